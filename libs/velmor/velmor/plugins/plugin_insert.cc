#include <thread>
#include <chrono>
#include <algorithm>
#include <cstring>
#include <ctime>

#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/backend/audioengine.h"
#include "velmor/control/automation_list.h"
#include "velmor/process/buffer.h"
#include "velmor/process/cycle_serial.h"
#include "velmor/session/session.h"
#include "velmor/plugins/lua_proc.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/plugins/side_chain.h"
#include "velmor/mixer/route.h"

using namespace VELMOR;

const std::string PluginInsert::state_node_name = "Processor";

namespace {
/* how finely playing automation splits a cycle (samples) */
const pframes_t automation_step = 32;
/* the least number of frames the insert's own buffers hold */
const pframes_t min_capacity = 256;
/* the most pins of a configuration that runs on the channels' buffers directly
 * (the pointers are gathered on the stack) */
const uint32_t max_direct_pins = 16;

int64_t
now_usec ()
{
	struct timespec ts;
	clock_gettime (CLOCK_MONOTONIC, &ts);
	return (int64_t) ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}
}

PluginInsert::PluginInsert (Session& s, std::shared_ptr<Plugin> p)
	: Processor (s, p ? p->name () : std::string ("Plugin"))
{
	_immediate.reset (new ZELT::RingBuffer<uint8_t> (4096));
	_immediate_buf.reset (new MidiBuffer (4096));
	if (p) {
		add_plugin (p);
	}
}

PluginInsert::~PluginInsert ()
{
	/* no cycle runs a processor that is going, and its session may be gone before it
	 * (a view can hold the route longer): nothing here may ask the session */
	RetiredVersions<RtConfig>::Due due;
	due.emplace_back (_rt.exchange (nullptr));
	_retired.take_all (due);
}

void
PluginInsert::add_plugin (std::shared_ptr<Plugin> p)
{
	if (!_plugins.empty ()) {
		return;
	}
	p->set_state_dir (_session.plugins_state_dir (id ()));
	_plugins.push_back (p);
	set_name (p->name ());
	make_controls (_session, *this);
	/* the controls start where the plug-in's defaults are */
	activate ();
}

std::shared_ptr<Plugin>
PluginInsert::plugin (uint32_t num) const
{
	if (num >= _plugins.size ()) {
		return _plugins.empty () ? std::shared_ptr<Plugin> () : _plugins.front ();
	}
	return _plugins[num];
}

PlugInsertBase::UIElements
PluginInsert::ui_elements () const
{
	if (is_channelstrip ()) {
		return NoGUIToolbar;
	}
	return has_midi_input () ? UIElements (AllUIElements | MIDIKeyboard) : AllUIElements;
}

std::shared_ptr<AutomationControl>
PluginInsert::plugin_control (uint32_t port) const
{
	auto i = _plugin_controls.find (port);
	return i == _plugin_controls.end () ? std::shared_ptr<AutomationControl> () : i->second;
}

std::string
PluginInsert::display_name () const
{
	return name ();
}

void
PluginInsert::set_block_size (pframes_t n)
{
	for (auto& p : _plugins) {
		p->set_block_size (n);
	}
	if (_configured) {
		publish_rt_config ();
	}
}

/* ---- configuration */

ChanCount
PluginInsert::natural_input_streams () const
{
	return _plugins.empty () ? ChanCount () : _plugins.front ()->input_streams ();
}

ChanCount
PluginInsert::natural_output_streams () const
{
	return _plugins.empty () ? ChanCount () : _plugins.front ()->output_streams ();
}

bool
PluginInsert::configure_for (ChanCount const& in, uint32_t& count, ChanCount& out) const
{
	if (_plugins.empty ()) {
		return false;
	}
	ChanCount nin = natural_input_streams ();
	ChanCount nout = natural_output_streams ();
	/* a Lua plug-in's pins follow the channels it is given */
	if (std::shared_ptr<LuaProc> lp = std::dynamic_pointer_cast<LuaProc> (_plugins.front ())) {
		LuaProc::IOConfig const& c = lp->config (lp->config_for (in.n_audio ()));
		nin = ChanCount (DataType::AUDIO, c.in);
		nin.set (DataType::MIDI, c.midi_in);
		nout = ChanCount (DataType::AUDIO, c.out);
	}
	count = 1;
	out = nout;
	if (_custom_cfg) {
		count = std::max<uint32_t> (1, _custom_count);
		out = _custom_out.n_total () ? _custom_out : ChanCount (DataType::AUDIO, nout.n_audio () * count);
	} else if (_preset_out.n_audio () > 0) {
		out.set_audio (std::min (_preset_out.n_audio (), nout.n_audio ()));
	} else if (nin.n_audio () == 0) {
		/* an instrument or a generator: its outputs as they are */
	} else if (nin.n_audio () == in.n_audio ()) {
		/* exactly what it takes */
	} else if (nin.n_audio () == nout.n_audio () && in.n_audio () > nin.n_audio () && in.n_audio () % nin.n_audio () == 0) {
		/* one instance per group of channels */
		count = in.n_audio () / nin.n_audio ();
		out.set_audio (in.n_audio ());
	} else if (in.n_audio () > nin.n_audio ()) {
		/* the channels it does not take pass by it */
		out.set_audio (std::max (nout.n_audio (), in.n_audio ()));
	}
	if (_strict_io && !_custom_cfg && in.n_audio () > 0) {
		out.set_audio (in.n_audio ());
	}
	/* MIDI goes around a plug-in that makes none, unless people set the MIDI outputs */
	if (nout.n_midi () == 0 && !(_custom_cfg && _custom_out.n_total ())) {
		out.set_midi (in.n_midi ());
	}
	return true;
}

bool
PluginInsert::can_support_io_configuration (ChanCount const& in, ChanCount& out)
{
	uint32_t count;
	return configure_for (in, count, out);
}

void
PluginInsert::make_plugins (uint32_t count)
{
	while (_plugins.size () > count) {
		_plugins.pop_back ();
	}
	while (_plugins.size () < count) {
		std::shared_ptr<Plugin> p = _plugins.front ()->clone ();
		if (!p) {
			ZELT::error << "cannot make another instance of \"" << _plugins.front ()->name () << "\"" << ZELT::endmsg;
			break;
		}
		_plugins.push_back (p);
	}
}

void
PluginInsert::make_default_maps (ChanCount const& in, ChanCount const& out)
{
	const ChanCount nin = natural_input_streams ();
	const ChanCount nout = natural_output_streams ();
	const uint32_t count = get_count ();
	_in_map.clear ();
	_out_map.clear ();
	_thru_map = ChanMapping ();
	std::vector<bool> written (out.n_audio (), false);
	const uint32_t sc_audio = sidechain_input () ? sidechain_input ()->n_ports ().n_audio () : 0;
	for (uint32_t k = 0; k < count; ++k) {
		ChanMapping im, om;
		uint32_t sc_pin = 0;
		for (uint32_t i = 0; i < nin.n_audio (); ++i) {
			if (sc_audio > 0 && _plugins.front ()->describe_io_port (DataType::AUDIO, true, i).is_sidechain) {
				/* side-chain pins hear the side-chain input, in order */
				im.set (DataType::AUDIO, i, in.n_audio () + (sc_pin++ % sc_audio));
				continue;
			}
			if (in.n_audio () == 0) {
				continue;
			}
			uint32_t ch = count > 1 ? k * nin.n_audio () + i : std::min (i, in.n_audio () - 1);
			if (ch < in.n_audio ()) {
				im.set (DataType::AUDIO, i, ch);
			}
		}
		for (uint32_t o = 0; o < nout.n_audio (); ++o) {
			const uint32_t ch = count > 1 ? k * nout.n_audio () + o : o;
			if (ch < out.n_audio ()) {
				om.set (DataType::AUDIO, o, ch);
				written[ch] = true;
			}
		}
		for (uint32_t i = 0; i < nin.n_midi () && i < in.n_midi (); ++i) {
			im.set (DataType::MIDI, i, i);
		}
		for (uint32_t o = 0; o < nout.n_midi () && o < out.n_midi (); ++o) {
			om.set (DataType::MIDI, o, o);
		}
		_in_map[k] = im;
		_out_map[k] = om;
	}
	for (uint32_t c = 0; c < out.n_audio (); ++c) {
		if (!written[c] && c < in.n_audio ()) {
			_thru_map.set (DataType::AUDIO, c, c);
		}
	}
}

/* ---- side-chain */

uint32_t
PluginInsert::sidechain_pins () const
{
	std::shared_ptr<Plugin> p = plugin ();
	if (!p) {
		return 0;
	}
	uint32_t n = 0;
	const uint32_t nin = p->input_streams ().n_audio ();
	for (uint32_t i = 0; i < nin; ++i) {
		if (p->describe_io_port (DataType::AUDIO, true, i).is_sidechain) {
			++n;
		}
	}
	return n;
}

std::shared_ptr<IO>
PluginInsert::sidechain_input () const
{
	return _sidechain ? _sidechain->input () : std::shared_ptr<IO> ();
}

bool
PluginInsert::add_sidechain (uint32_t n_audio, uint32_t n_midi)
{
	if (_sidechain) {
		return false;
	}
	if (n_audio == 0 && n_midi == 0) {
		n_audio = std::max<uint32_t> (1, sidechain_pins ());
	}
	/* the insert's id keeps the port names apart from every other insert's */
	std::shared_ptr<SideChain> sc (new SideChain (_session, "SC " + id ().to_s ()));
	ChanCount n;
	n.set_audio (n_audio);
	n.set_midi (n_midi);
	if (sc->input ()->ensure_io (n, false, this) != 0) {
		return false;
	}
	sc->input ()->set_pretty_name ("SC " + name ());
	adopt_sidechain (sc);
	remap_sidechain_pins (true);
	return true;
}

void
PluginInsert::adopt_sidechain (std::shared_ptr<SideChain> sc)
{
	/* a new one, or one restored from a session: it runs, and its port
	 * count changes configure the route again */
	sc->activate ();
	_sidechain = sc;
	_sidechain_connection.drop_connections ();
	sc->input ()->PortCountChanged.connect_same_thread (_sidechain_connection, [this] (ChanCount) { sidechain_ports_changed (); });
}

bool
PluginInsert::del_sidechain ()
{
	if (!_sidechain) {
		return false;
	}
	_sidechain_connection.drop_connections ();
	_sidechain->input ()->disconnect (this);
	/* the ports go with the last configuration that can read them (retired off the process thread) */
	_sidechain.reset ();
	remap_sidechain_pins (false);
	return true;
}

void
PluginInsert::remap_sidechain_pins (bool to_sidechain)
{
	/* maps that people made are kept; only the side-chain pins move: onto the
	 * side-chain's channels, or back onto the route's as the default maps have them */
	if (!_maps_from_user || _plugins.empty ()) {
		return;
	}
	const uint32_t in = _configured_input.n_audio ();
	const uint32_t nin = natural_input_streams ().n_audio ();
	const uint32_t nsc = to_sidechain && sidechain_input () ? sidechain_input ()->n_ports ().n_audio () : 0;
	const uint32_t count = get_count ();
	for (auto& m : _in_map) {
		uint32_t idx = 0;
		for (uint32_t i = 0; i < nin; ++i) {
			if (!_plugins.front ()->describe_io_port (DataType::AUDIO, true, i).is_sidechain) {
				continue;
			}
			if (nsc > 0) {
				m.second.set (DataType::AUDIO, i, in + (idx++ % nsc));
				continue;
			}
			bool valid;
			const uint32_t ch = m.second.get (DataType::AUDIO, i, &valid);
			if (valid && ch < in) {
				continue;
			}
			const uint32_t def = count > 1 ? m.first * nin + i : std::min (i, in > 0 ? in - 1 : 0);
			if (in > 0 && def < in) {
				m.second.set (DataType::AUDIO, i, def);
			} else {
				m.second.unset (DataType::AUDIO, i);
			}
		}
	}
}

bool
PluginInsert::sidechain_fed_by (std::shared_ptr<const IO> io) const
{
	std::shared_ptr<IO> in = sidechain_input ();
	return in && io && io->connected_to (std::shared_ptr<const IO> (in));
}

void
PluginInsert::sidechain_ports_changed ()
{
	/* a port added or removed: the route sizes its channels for the insert again */
	if (Route* r = dynamic_cast<Route*> (owner ())) {
		r->configure_processors (nullptr);
	} else if (_configured) {
		configure_io (_configured_input, _configured_output);
	}
	PluginConfigChanged ();
}

bool
PluginInsert::configure_io (ChanCount in, ChanCount out)
{
	uint32_t count;
	ChanCount natural_out;
	if (!configure_for (in, count, natural_out)) {
		return false;
	}
	const uint32_t old_count = get_count ();
	bool changed = in != _configured_input || out != _configured_output || count != old_count;
	make_plugins (count);
	if (get_count () != count) {
		return false;
	}
	for (std::shared_ptr<Plugin> const& p : _plugins) {
		if (std::shared_ptr<LuaProc> lp = std::dynamic_pointer_cast<LuaProc> (p)) {
			const ChanCount before = lp->input_streams ();
			lp->use_config (lp->config_for (in.n_audio ()));
			changed = changed || before != lp->input_streams ();
		}
	}
	Processor::configure_io (in, out);
	_configured_internal = in;
	if (std::shared_ptr<IO> sc = sidechain_input ()) {
		_configured_internal += sc->n_ports ();
	}
	_required_buffers = ChanCount::max (_configured_internal, out);
	bool fit = thru_fits (_thru_map) && _in_map.size () == count && _out_map.size () == count;
	for (auto const& m : _in_map) fit = fit && maps_fit (m.second, true);
	for (auto const& m : _out_map) fit = fit && maps_fit (m.second, false);
	if (_maps_from_user && !fit && _custom_cfg && count != old_count) {
		/* people changed the instance count of maps they drew: the instances that
		 * stay keep theirs, new ones start on their own channels */
		keep_drawn_maps (in, out);
		fit = true;
	}
	if (!_maps_from_user || !fit) {
		make_default_maps (in, out);
		_maps_from_user = false;
	}
	for (auto& p : _plugins) {
		p->set_block_size (_session.get_block_size ());
	}
	{
		/* what rest_tail tells the process thread from now on */
		const samplecnt_t own = _plugins.empty () ? 0 : _plugins.front ()->signal_tailtime ();
		samplecnt_t t = own > 0 ? own : (is_channelstrip () ? 0 : unknown_tail);
		_rest_tail.store (has_sidechain () ? unknown_tail : t, std::memory_order_relaxed);
	}
	publish_rt_config ();
	if (changed) {
		PluginIoReConfigure ();
	}
	return true;
}

void
PluginInsert::keep_drawn_maps (ChanCount const& in, ChanCount const& out)
{
	const std::map<uint32_t, ChanMapping> in_map = _in_map;
	const std::map<uint32_t, ChanMapping> out_map = _out_map;
	const ChanMapping thru = _thru_map;
	make_default_maps (in, out);
	const uint32_t count = get_count ();
	for (auto const& m : in_map) {
		if (m.first < count && maps_fit (m.second, true)) {
			_in_map[m.first] = m.second;
		}
	}
	for (auto const& m : out_map) {
		if (m.first < count && maps_fit (m.second, false)) {
			_out_map[m.first] = m.second;
		}
	}
	if (thru_fits (thru)) {
		_thru_map = thru;
	}
}

bool
PluginInsert::maps_fit (ChanMapping const& m, bool input) const
{
	for (auto const& tm : m.mappings ()) {
		for (auto const& e : tm.second) {
			const uint32_t lim = input ? _configured_internal.get (tm.first) : _configured_output.get (tm.first);
			if (e.second >= lim) {
				return false;
			}
		}
	}
	return true;
}

bool
PluginInsert::thru_fits (ChanMapping const& m) const
{
	for (auto const& tm : m.mappings ()) {
		for (auto const& e : tm.second) {
			if (e.first >= _configured_output.get (tm.first) || e.second >= _configured_input.get (tm.first)) {
				return false;
			}
		}
	}
	return true;
}

void
PluginInsert::publish_rt_config ()
{
	static std::atomic<uint64_t> next_id { 1 };
	RtConfig* c = new RtConfig;
	c->id = next_id.fetch_add (1, std::memory_order_relaxed);
	const ChanCount nin = natural_input_streams ();
	const ChanCount nout = natural_output_streams ();
	c->count = get_count ();
	c->in_pins = nin.n_audio ();
	c->out_pins = nout.n_audio ();
	c->midi_in_pins = nin.n_midi ();
	c->midi_out_pins = nout.n_midi ();
	c->in_channels = _configured_input.n_audio ();
	c->out_channels = _configured_output.n_audio ();
	if (std::shared_ptr<IO> sc = sidechain_input ()) {
		c->sc_io = sc;
		c->sc_channels = sc->n_ports ().n_audio ();
		c->sc_midi_channels = sc->n_ports ().n_midi ();
	}
	c->in_midi_channels = _configured_input.n_midi ();
	c->out_midi_channels = _configured_output.n_midi ();
	c->capacity = std::max<pframes_t> (min_capacity, _session.get_block_size ());
	for (auto const& p : _plugins) {
		c->plugins.push_back (p.get ());
		c->fixed_block = c->fixed_block || p->requires_fixed_block_length ();
	}
	const uint32_t npin_in = c->count * c->in_pins;
	const uint32_t npin_out = c->count * c->out_pins;
	c->in_src.assign (npin_in, -1);
	c->out_dst.assign (npin_out, -1);
	c->midi_in_src.assign (c->count * c->midi_in_pins, -1);
	c->midi_out_dst.assign (c->count * c->midi_out_pins, -1);
	for (uint32_t k = 0; k < c->count; ++k) {
		ChanMapping const im = input_map (k);
		ChanMapping const om = output_map (k);
		for (uint32_t i = 0; i < c->in_pins; ++i) {
			bool valid;
			const uint32_t ch = im.get (DataType::AUDIO, i, &valid);
			if (valid && ch < c->in_channels + c->sc_channels) c->in_src[k * c->in_pins + i] = (int32_t) ch;
		}
		for (uint32_t o = 0; o < c->out_pins; ++o) {
			bool valid;
			const uint32_t ch = om.get (DataType::AUDIO, o, &valid);
			if (valid && ch < c->out_channels) c->out_dst[k * c->out_pins + o] = (int32_t) ch;
		}
		for (uint32_t i = 0; i < c->midi_in_pins; ++i) {
			bool valid;
			const uint32_t ch = im.get (DataType::MIDI, i, &valid);
			if (valid && ch < c->in_midi_channels + c->sc_midi_channels) c->midi_in_src[k * c->midi_in_pins + i] = (int32_t) ch;
		}
		for (uint32_t o = 0; o < c->midi_out_pins; ++o) {
			bool valid;
			const uint32_t ch = om.get (DataType::MIDI, o, &valid);
			if (valid && ch < _configured_output.n_midi ()) c->midi_out_dst[k * c->midi_out_pins + o] = (int32_t) ch;
		}
	}
	c->out_src.assign (c->out_channels, -1);
	c->out_sum.assign (c->out_channels, 0);
	for (uint32_t j = 0; j < npin_out; ++j) {
		const int32_t ch = c->out_dst[j];
		if (ch < 0) continue;
		if (c->out_src[ch] < 0) {
			c->out_src[ch] = (int32_t) j;
		} else {
			c->out_sum[ch] = 1;
		}
	}
	/* MIDI outputs beyond the route's MIDI that no pin writes start empty every cycle */
	c->midi_unwritten.clear ();
	for (uint32_t ch = c->in_midi_channels; ch < c->out_midi_channels; ++ch) {
		if (std::find (c->midi_out_dst.begin (), c->midi_out_dst.end (), (int32_t) ch) == c->midi_out_dst.end ()) {
			c->midi_unwritten.push_back (ch);
		}
	}
	c->thru_src.assign (c->out_channels, -1);
	c->bypass_src.assign (c->out_channels, -1);
	for (uint32_t ch = 0; ch < c->out_channels; ++ch) {
		bool valid;
		const uint32_t s = _thru_map.get (DataType::AUDIO, ch, &valid);
		if (c->out_src[ch] < 0 && valid && s < c->in_channels) {
			c->thru_src[ch] = (int32_t) s;
		}
		if (c->in_channels > 0) {
			c->bypass_src[ch] = (int32_t) (ch < c->in_channels ? ch : ch % c->in_channels);
		}
	}
	/* The pins can be the route's buffers themselves when the pins in order read and
	 * write the channels in order (the first channel is the first pin's) and nothing
	 * passes around them. Pins beyond the channels (a stereo plug-in on a mono route)
	 * write nowhere: each runs in place on a buffer of its own, given its input first. */
	c->in_place = c->in_pins == c->out_pins && c->in_channels == c->out_channels && npin_out >= c->out_channels && c->midi_out_pins == 0;
	for (uint32_t ch = 0; c->in_place && ch < c->out_channels; ++ch) {
		c->in_place = c->out_src[ch] == (int32_t) ch && !c->out_sum[ch] && c->in_src[ch] == (int32_t) ch;
	}
	for (auto const& p : _plugins) {
		c->in_place = c->in_place && !p->inplace_broken ();
	}
	if (c->in_place) {
		for (uint32_t j = c->out_channels; j < npin_out; ++j) {
			c->inplace_extra.push_back (j);
		}
	}

	/* one block of memory for the scratch outputs, the pass-through and dry copies and silence */
	const size_t cap = c->capacity;
	c->storage.assign (cap * (npin_out + 2 * c->out_channels + 1), 0.f);
	float* m = c->storage.data ();
	c->silence = m;
	m += cap;
	for (uint32_t j = 0; j < npin_out; ++j, m += cap) c->scratch_out.push_back (m);
	for (uint32_t ch = 0; ch < 2 * c->out_channels; ++ch, m += cap) c->stash.push_back (m);
	if (c->sc_io) {
		c->sc_bufs.reset (new BufferSet ());
		ChanCount scn (DataType::AUDIO, std::max<uint32_t> (1, c->sc_channels));
		scn.set_midi (c->sc_midi_channels);
		c->sc_bufs->ensure_buffers (scn, cap);
		scn.set_audio (c->sc_channels);
		c->sc_bufs->set_count (scn);
	}
	c->midi_unwritten_any = !c->midi_unwritten.empty ();
	c->runnable = c->count > 0 && c->plugins.size () == c->count;
	c->first = c->plugins.empty () ? nullptr : c->plugins.front ();
	c->direct = c->runnable && c->in_place && npin_in <= max_direct_pins && c->midi_in_pins == 0 && c->midi_out_pins == 0 && !c->sc_io;
	if (c->direct) {
		/* (in place: the pins up to the channels are the channels; those beyond
		 * hear a channel below them or nothing) */
		c->scratch0 = c->scratch_out.empty () ? nullptr : c->scratch_out[0];
		c->n_extra = (uint32_t) c->inplace_extra.size ();
		for (uint32_t k = 0; k < c->n_extra; ++k) {
			const int32_t s = c->in_src[c->inplace_extra[k]];
			c->extra_src[k] = (int8_t) (s >= 0 && (uint32_t) s < c->in_channels ? s : -1);
		}
	}
	c->pin_in.assign (std::max<uint32_t> (1, npin_in), nullptr);
	c->pin_out.assign (std::max<uint32_t> (1, npin_out), nullptr);
	c->midi_in.assign (std::max<uint32_t> (1, c->count * c->midi_in_pins), nullptr);
	c->midi_out.assign (std::max<uint32_t> (1, c->count * c->midi_out_pins), nullptr);
	for (auto const& pc : _plugin_controls) {
		c->controls.push_back (pc.second.get ());
	}

	/* where the next runs read, for prefetch_run: the configuration, then the
	 * first instance (its start, where the call to its run looks first) and what
	 * it names (the others' follows from them as they run) */
	void const* mem[n_run_memory] = {};
	uint32_t nmem = 0;
	mem[nmem++] = c;
	mem[nmem++] = reinterpret_cast<char const*> (c) + 64;
	if (c->first) {
		mem[nmem++] = c->first;
		nmem += c->first->run_memory (mem + nmem, n_run_memory - nmem);
	}
	for (uint32_t k = 0; k < n_run_memory; ++k) {
		_run_memory[k].store (k < nmem ? mem[k] : nullptr, std::memory_order_relaxed);
	}

	RetiredVersions<RtConfig>::Due due;
	_retired.take_due (_session.engine (), due);
	_retired.replace (_rt, c, _session.engine ());
}

ChanMapping
PluginInsert::input_map (uint32_t num) const
{
	auto i = _in_map.find (num);
	return i == _in_map.end () ? ChanMapping () : i->second;
}

ChanMapping
PluginInsert::output_map (uint32_t num) const
{
	auto i = _out_map.find (num);
	return i == _out_map.end () ? ChanMapping () : i->second;
}

bool
PluginInsert::set_input_map (uint32_t num, ChanMapping m)
{
	if (num >= get_count () || !maps_fit (m, true)) {
		return false;
	}
	_in_map[num] = m;
	_maps_from_user = true;
	publish_rt_config ();
	PluginMapChanged ();
	return true;
}

bool
PluginInsert::set_output_map (uint32_t num, ChanMapping m)
{
	if (num >= get_count () || !maps_fit (m, false)) {
		return false;
	}
	_out_map[num] = m;
	_maps_from_user = true;
	publish_rt_config ();
	PluginMapChanged ();
	return true;
}

bool
PluginInsert::set_thru_map (ChanMapping m)
{
	if (!thru_fits (m)) {
		return false;
	}
	_thru_map = m;
	_maps_from_user = true;
	publish_rt_config ();
	PluginMapChanged ();
	return true;
}

bool
PluginInsert::reset_map (bool emit)
{
	make_default_maps (_configured_input, _configured_output);
	_maps_from_user = false;
	publish_rt_config ();
	if (emit) {
		PluginMapChanged ();
	}
	return true;
}

bool
PluginInsert::has_midi_bypass () const
{
	return natural_output_streams ().n_midi () == 0 && _configured_input.n_midi () > 0;
}

void
PluginInsert::set_strict_io (bool yn)
{
	if (yn != _strict_io) {
		_strict_io = yn;
		PluginConfigChanged ();
	}
}

void
PluginInsert::set_custom_cfg (bool yn)
{
	if (yn != _custom_cfg) {
		_custom_cfg = yn;
		if (yn) {
			_custom_count = get_count ();
			_custom_out = _configured_output;
		}
		PluginConfigChanged ();
	}
}

bool
PluginInsert::set_count (uint32_t num)
{
	if (num == 0) {
		return false;
	}
	_custom_count = num;
	_custom_out.set_audio (natural_output_streams ().n_audio () * num);
	PluginConfigChanged ();
	return true;
}

void
PluginInsert::set_outputs (ChanCount c)
{
	_custom_out = c;
	PluginConfigChanged ();
}

bool
PluginInsert::has_output_presets (ChanCount in, ChanCount out)
{
	/* plug-ins with more outputs than a stereo pair may be cut down to fewer */
	return natural_output_streams ().n_audio () > 2 && (in.n_midi () > 0 || natural_input_streams ().n_audio () == 0);
}

void
PluginInsert::set_preset_out (ChanCount c)
{
	if (c != _preset_out) {
		_preset_out = c;
		PluginConfigChanged ();
	}
}

bool
PluginInsert::pre_seed (ChanCount in, ChanCount out, ChanMapping const& im, ChanMapping const& om, ChanMapping const& tm)
{
	if (get_count () != 1) {
		return false;
	}
	_configured_input = in;
	_configured_output = out;
	_in_map[0] = im;
	_out_map[0] = om;
	_thru_map = tm;
	_maps_from_user = im != ChanMapping (in) || om != ChanMapping (out);
	return true;
}

/* ---- process thread */

void
PluginInsert::bypass (RtConfig const& c, BufferSet& bufs, pframes_t nframes)
{
	/* the outputs beyond the inputs carry copies of them */
	const uint32_t have = bufs.count ().n_audio ();
	for (uint32_t ch = c.in_channels; ch < c.out_channels && ch < bufs.available ().n_audio (); ++ch) {
		const int32_t s = c.bypass_src[ch];
		if (s >= 0 && (uint32_t) s < have) {
			bufs.get_audio (ch).read_from (bufs.get_audio (s).data (), nframes);
		} else {
			bufs.get_audio (ch).silence (nframes);
		}
	}
	set_midi_outputs (c, bufs, true);
	ChanCount n = bufs.count ();
	n.set_audio (c.out_channels);
	n.set_midi (std::min (c.out_midi_channels, bufs.available ().n_midi ()));
	bufs.set_count (n);
}

void
PluginInsert::set_midi_outputs (RtConfig const& c, BufferSet& bufs, bool bypassed) const
{
	/* a MIDI output of the insert's own that no pin writes (none does while it is
	 * bypassed) carries nothing: the buffer may hold another route's events */
	const uint32_t avail = bufs.available ().n_midi ();
	if (bypassed) {
		for (uint32_t ch = c.in_midi_channels; ch < c.out_midi_channels && ch < avail; ++ch) {
			bufs.get_midi (ch).clear ();
		}
		return;
	}
	if (!c.midi_unwritten_any) {
		return;
	}
	for (uint32_t ch : c.midi_unwritten) {
		if (ch < avail) {
			bufs.get_midi (ch).clear ();
		}
	}
}

void
PluginInsert::wait_for_process_cycle ()
{
	/* the cycle that may run this insert ends first, however long that takes (only
	 * an engine that stopped running is not waited for) */
	_session.engine ().wait_for_running_cycle ();
}

bool
PluginInsert::write_immediate_event (size_t size, uint8_t const* data)
{
	if (size == 0 || size > 255 || !data || !(data[0] & 0x80)) {
		return false;
	}
	if (_immediate->write_space () < size + 1) {
		return false;
	}
	/* the length and the bytes in one write: the process thread never sees a
	 * length whose bytes are still to come */
	uint8_t ev[256];
	ev[0] = (uint8_t) size;
	memcpy (ev + 1, data, size);
	_immediate->write (ev, size + 1);
	_immediate_pending.store (true, std::memory_order_release);
	return true;
}

bool
PluginInsert::has_midi_input () const
{
	std::shared_ptr<Plugin> p = plugin ();
	return p && p->input_streams ().n_midi () > 0;
}

bool
PluginInsert::take_immediate_events ()
{
	_immediate_buf->clear ();
	uint8_t ev[256];
	while (_immediate->read_space () > 0) {
		uint8_t n = 0;
		if (_immediate->read (&n, 1) != 1 || n == 0 || _immediate->read_space () < n) {
			break;
		}
		_immediate->read (ev, n);
		_immediate_buf->push_back (0, n, ev);
	}
	return !_immediate_buf->empty ();
}

void
PluginInsert::run_plugins (RtConfig const& c, BufferSet& bufs, PluginCycle const& cycle, pframes_t n, pframes_t offset)
{
	const uint32_t navail = bufs.available ().n_audio ();
	if (c.direct) {
		/* pin n is channel n, in place (run () saw that the route has as many
		 * channels): the plug-ins run on the buffers themselves, and one held out
		 * leaves them as they are, which is passing the input through */
		float* pins[max_direct_pins];
		const uint32_t nch = c.out_channels;
		for (uint32_t j = 0; j < nch; ++j) {
			pins[j] = bufs.get_audio (j).data (offset);
		}
		/* the pins beyond the channels, each given its input in its own buffer,
		 * every one before any instance runs */
		for (uint32_t k = 0; k < c.n_extra; ++k) {
			float* b = c.scratch0 + (size_t) (nch + k) * c.capacity + (offset % c.capacity);
			const int8_t s = c.extra_src[k];
			if (s >= 0) {
				memcpy (b, pins[s], n * sizeof (float));
			} else {
				memset (b, 0, n * sizeof (float));
			}
			pins[nch + k] = b;
		}
		for (uint32_t k = 0; k < c.count; ++k) {
			float* const* p = pins + k * c.in_pins;
			(k == 0 ? c.first : c.plugins[k])->run_pins (cycle, p, p, nullptr, nullptr, n);
		}
		return;
	}
	for (uint32_t j = 0; j < c.count * c.in_pins; ++j) {
		const int32_t s = c.in_src[j];
		if (s >= 0 && (uint32_t) s >= c.in_channels && c.sc_bufs) {
			/* a side-chain channel */
			const uint32_t k = (uint32_t) s - c.in_channels;
			c.pin_in[j] = k < c.sc_channels ? c.sc_bufs->get_audio (k).data (offset) : c.silence;
			continue;
		}
		c.pin_in[j] = (s >= 0 && (uint32_t) s < navail) ? bufs.get_audio (s).data (offset) : c.silence;
	}
	for (uint32_t j = 0; j < c.count * c.out_pins; ++j) {
		c.pin_out[j] = c.in_place ? c.pin_in[j] : c.scratch_out[j] + (offset % c.capacity);
	}
	/* in place, the pins that write nowhere are given their input in their own
	 * buffers, every one before any instance runs (they may read channels that
	 * another instance's pins write) */
	for (uint32_t j : c.inplace_extra) {
		float* b = c.scratch_out[j] + (offset % c.capacity);
		if (c.pin_in[j] == c.silence) {
			memset (b, 0, n * sizeof (float));
		} else {
			memcpy (b, c.pin_in[j], n * sizeof (float));
		}
		c.pin_in[j] = b;
		c.pin_out[j] = b;
	}
	for (uint32_t j = 0; j < c.count * c.midi_in_pins; ++j) {
		const int32_t s = c.midi_in_src[j];
		if (s >= 0 && (uint32_t) s >= c.in_midi_channels && c.sc_bufs) {
			/* a side-chain MIDI port */
			const uint32_t k = (uint32_t) s - c.in_midi_channels;
			c.midi_in[j] = k < c.sc_midi_channels ? &c.sc_bufs->get_midi (k) : nullptr;
		} else {
			c.midi_in[j] = (s >= 0 && (uint32_t) s < bufs.available ().n_midi ()) ? &bufs.get_midi (s) : nullptr;
		}
	}
	/* the immediate events of this cycle, once, to each instance's first MIDI
	 * input: with the route's events, or on their own where the route has none */
	if (_immediate_this_cycle && offset == 0) {
		for (uint32_t k = 0; k < c.count && c.midi_in_pins > 0; ++k) {
			MidiBuffer*& m = c.midi_in[k * c.midi_in_pins];
			if (!m) {
				m = _immediate_buf.get ();
			} else if (k == 0 || m != c.midi_in[0]) {
				m->merge_from (*_immediate_buf);
			}
		}
	} else if (_immediate_this_cycle) {
		/* later chunks: the events were heard */
		for (uint32_t k = 0; k < c.count && c.midi_in_pins > 0; ++k) {
			if (c.midi_in[k * c.midi_in_pins] == nullptr) {
				_immediate_buf->clear ();
				c.midi_in[k * c.midi_in_pins] = _immediate_buf.get ();
			}
		}
	}
	/* the programs the first instance is sent, for the editors */
	if (c.count > 0 && c.midi_in_pins > 0 && c.midi_in[0]) {
		c.plugins[0]->read_bank_patch (*c.midi_in[0]);
	}
	for (uint32_t j = 0; j < c.count * c.midi_out_pins; ++j) {
		const int32_t s = c.midi_out_dst[j];
		c.midi_out[j] = (s >= 0 && (uint32_t) s < bufs.available ().n_midi ()) ? &bufs.get_midi (s) : nullptr;
	}
	for (uint32_t k = 0; k < c.count; ++k) {
		float* const* in = c.pin_in.data () + k * c.in_pins;
		float* const* out = c.pin_out.data () + k * c.out_pins;
		if (!c.in_place) {
			/* some plug-ins leave outputs unwritten where they pass the input through
			 * (expecting to run in place): their pins start out as the input */
			for (uint32_t o = 0; o < c.out_pins && o < c.in_pins; ++o) {
				memcpy (out[o], in[o], n * sizeof (float));
			}
		}
		if (!c.plugins[k]->run_pins (cycle, in, out, c.midi_in.data () + k * c.midi_in_pins, c.midi_out.data () + k * c.midi_out_pins, n)) {
			/* held out for the moment (its state is being set): its pins pass through */
			if (!c.in_place) {
				for (uint32_t o = 0; o < c.out_pins; ++o) {
					if (o < c.in_pins) {
						memcpy (out[o], in[o], n * sizeof (float));
					} else {
						memset (out[o], 0, n * sizeof (float));
					}
				}
			}
		}
	}
}

void
PluginInsert::run_chunk (RtConfig const& c, BufferSet& bufs, PluginCycle const& cycle, pframes_t n, pframes_t offset, bool automation)
{
	/* pass-through channels are read before any output is written */
	if (!c.in_place) {
		for (uint32_t ch = 0; ch < c.out_channels; ++ch) {
			const int32_t s = c.thru_src[ch];
			if (s >= 0) {
				memcpy (c.stash[ch], bufs.get_audio (s).data (offset), n * sizeof (float));
			}
		}
	}
	if (!automation || c.fixed_block) {
		run_plugins (c, bufs, cycle, n, offset);
	} else {
		/* playing automation: the values change every few samples */
		for (pframes_t pos = 0; pos < n; pos += automation_step) {
			const pframes_t len = std::min<pframes_t> (automation_step, n - pos);
			for (PluginControl* pc : c.controls) {
				double v;
				if (pc->automation_value_at (cycle.start + offset + pos, v)) {
					for (Plugin* p : c.plugins) {
						p->set_parameter (pc->port (), (float) v);
					}
				}
			}
			PluginCycle sub = cycle;
			sub.start = cycle.start + offset + pos;
			sub.end = sub.start + len;
			/* the scratch pointers follow the offset (see run_plugins) */
			run_plugins (c, bufs, sub, len, offset + pos);
		}
	}
	if (c.in_place) {
		return;
	}
	for (uint32_t ch = 0; ch < c.out_channels; ++ch) {
		AudioBuffer& b = bufs.get_audio (ch);
		const int32_t src = c.out_src[ch];
		if (src >= 0) {
			memcpy (b.data (offset), c.scratch_out[src] + (offset % c.capacity), n * sizeof (float));
			if (c.out_sum[ch]) {
				for (uint32_t j = (uint32_t) src + 1; j < c.count * c.out_pins; ++j) {
					if (c.out_dst[j] == (int32_t) ch) {
						b.accumulate_from (c.scratch_out[j] + (offset % c.capacity), n, offset);
					}
				}
			}
		} else if (c.thru_src[ch] >= 0) {
			memcpy (b.data (offset), c.stash[ch], n * sizeof (float));
		} else {
			memset (b.data (offset), 0, n * sizeof (float));
		}
	}
}

void
PluginInsert::run (BufferSet& bufs, samplepos_t start, samplepos_t end, double speed, pframes_t nframes, bool)
{
	RtConfig const* cp = _rt.load (std::memory_order_acquire);
	if (!cp || !cp->runnable) {
		return;
	}
	RtConfig const& c = *cp;
	/* taken every cycle, bypassed or not, so that none is heard late */
	_immediate_this_cycle = _immediate_pending.load (std::memory_order_relaxed) && _immediate_pending.exchange (false, std::memory_order_acquire)
	                        && take_immediate_events () && c.midi_in_pins > 0;
	if (bufs.available ().n_audio () < c.out_channels) {
		/* (the route makes room before it runs a configuration) */
		return;
	}
	const float target = _pending_active.load (std::memory_order_relaxed) ? 1.f : 0.f;
	if (_wet == 0.f && target == 0.f) {
		bypass (c, bufs, nframes);
		return;
	}

	/* the controls' values (automation included) go to every instance: each
	 * cycle while any automation plays, else when a value changed or the
	 * instances are new (a set value reaches the plug-ins at once as well) */
	bool automation = false;
	const bool playing = AutomationList::lists_in_use () > 0;
	const uint32_t serial = controls_serial ();
	if (!controls_held () && (playing || serial != _pushed_serial || c.id != _pushed_config)) {
		if (playing) {
			automation_run (start, nframes);
		}
		for (PluginControl* pc : c.controls) {
			const float v = (float) pc->get_value ();
			for (Plugin* p : c.plugins) {
				p->set_parameter (pc->port (), v);
			}
			automation = automation || pc->automation_playback ();
		}
		_pushed_serial = serial;
		_pushed_config = c.id;
	}

	const bool timed = stat_due ();
	const int64_t t0 = timed ? now_usec () : 0;
	/* what is wanted is read again under the lock: a collection asked for
	 * meanwhile may have made smaller buffers */
	std::unique_lock<std::mutex> analysis (_analysis_lock, std::defer_lock);
	samplecnt_t want = 0;
	if (_analysis_wanted.load (std::memory_order_relaxed) > 0 && analysis.try_lock ()) {
		want = _analysis_wanted.load (std::memory_order_relaxed);
	}
	const bool collect = want > 0 && _analysis_in && _analysis_out && _analysis_have < want;
	if (collect) {
		const samplecnt_t n = std::min<samplecnt_t> (nframes, want - _analysis_have);
		for (uint32_t ch = 0; ch < _analysis_in->count ().n_audio () && ch < c.in_channels; ++ch) {
			_analysis_in->get_audio (ch).read_from (bufs.get_audio (ch).data (), n, _analysis_have);
		}
	}

	if (!c.direct && c.sc_bufs) {
		/* what feeds the side-chain this cycle (silence when a cycle is longer than the
		 * configuration was made for). The input may already have fewer ports than the
		 * configuration has buffers (a port just went): those buffers are cleared first,
		 * or their last events and samples would play again every cycle. */
		for (uint32_t k = 0; k < c.sc_channels; ++k) {
			c.sc_bufs->get_audio (k).silence (std::min<samplecnt_t> (nframes, c.capacity));
		}
		for (uint32_t k = 0; k < c.sc_midi_channels; ++k) {
			c.sc_bufs->get_midi (k).clear ();
		}
		if (nframes <= c.capacity) {
			c.sc_io->collect_input (*c.sc_bufs, nframes);
		}
	}

	const bool fading = _wet != target;
	const float wet0 = _wet;
	PluginCycle cycle;
	cycle.start = start;
	cycle.end = end;
	cycle.speed = speed;
	for (pframes_t offset = 0; offset < nframes;) {
		const pframes_t n = std::min<pframes_t> (c.capacity, nframes - offset);
		if (fading) {
			for (uint32_t ch = 0; ch < c.out_channels; ++ch) {
				const int32_t s = c.bypass_src[ch];
				float* dry = c.stash[c.out_channels + ch];
				if (s >= 0) {
					memcpy (dry, bufs.get_audio (s).data (offset), std::min<pframes_t> (n, c.capacity) * sizeof (float));
				} else {
					memset (dry, 0, std::min<pframes_t> (n, c.capacity) * sizeof (float));
				}
			}
		}
		run_chunk (c, bufs, cycle, n, offset, automation);
		if (fading) {
			/* a linear crossfade over the whole cycle */
			for (uint32_t ch = 0; ch < c.out_channels; ++ch) {
				float* out = bufs.get_audio (ch).data (offset);
				float const* dry = c.stash[c.out_channels + ch];
				for (pframes_t i = 0; i < n && i < c.capacity; ++i) {
					const float g = wet0 + (target - wet0) * (float) (offset + i + 1) / (float) nframes;
					out[i] = g * out[i] + (1.f - g) * dry[i];
				}
			}
		}
		offset += n;
	}
	_wet = target;

	if (silence_non_finite (c, bufs, nframes) && !_non_finite.load (std::memory_order_relaxed)) {
		_non_finite.store (true, std::memory_order_release);
	}

	set_midi_outputs (c, bufs, false);
	ChanCount cnt = bufs.count ();
	cnt.set_audio (c.out_channels);
	cnt.set_midi (std::min (c.out_midi_channels, bufs.available ().n_midi ()));
	bufs.set_count (cnt);

	if (collect) {
		const samplecnt_t n = std::min<samplecnt_t> (nframes, want - _analysis_have);
		for (uint32_t ch = 0; ch < _analysis_out->count ().n_audio () && ch < c.out_channels; ++ch) {
			_analysis_out->get_audio (ch).read_from (bufs.get_audio (ch).data (), n, _analysis_have);
		}
		_analysis_have += n;
		if (_analysis_have >= want) {
			_analysis_wanted.store (0, std::memory_order_relaxed);
			_analysis_ready.store (true, std::memory_order_release);
		}
	}
	if (analysis.owns_lock ()) {
		analysis.unlock ();
	}

	if (timed) {
		add_stat (now_usec () - t0);
	}

	const samplecnt_t l = c.first->signal_latency ();
	if (l != _rt_latency) {
		_rt_latency = l;
		_latency_changed.store (true, std::memory_order_release);
		_session.request_latency_update ();
	}
}

/* ---- non-real-time */

samplecnt_t
PluginInsert::signal_latency () const
{
	return _plugins.empty () ? 0 : _plugins.front ()->signal_latency ();
}

samplecnt_t
PluginInsert::signal_tailtime () const
{
	return _plugins.empty () ? 0 : _plugins.front ()->signal_tailtime ();
}

void
PluginInsert::controls_changed ()
{
	PlugInsertBase::controls_changed ();
	unsettle_route ();
}

samplecnt_t
PluginInsert::rest_tail () const
{
	const samplecnt_t t = _rest_tail.load (std::memory_order_relaxed);
	return t == unknown_tail ? unknown_tail : t + effective_latency ();
}

samplecnt_t
PluginInsert::rest_settle () const
{
	/* the longest hold and release of the console's sections, and five of
	 * their time constants for the envelope to come within a hundredth of a
	 * decibel: the gate's 1.5 s hold and 1.5 s release, the compressor's and
	 * de-esser's 0.5 s release; the denoiser's estimate and the tape stage's
	 * envelope move as slowly as the compressor */
	const samplecnt_t sr = _session.sample_rate ();
	switch (_strip_type) {
	case Gate:
		return 9 * sr;
	case Compressor:
	case DeEsser:
	case Denoiser:
	case InputStage:
	case Limiter:
		return 3 * sr;
	default:
		return 0;
	}
}

std::shared_ptr<Plugin>
PluginInsert::get_impulse_analysis_plugin ()
{
	return _plugins.empty () ? std::shared_ptr<Plugin> () : _plugins.front ()->clone ();
}

void
PluginInsert::collect_signal_for_analysis (samplecnt_t nframes)
{
	/* new buffers each time: the last ones may still be on their way to a
	 * listener, whose they are now */
	std::shared_ptr<BufferSet> in (new BufferSet);
	std::shared_ptr<BufferSet> out (new BufferSet);
	in->ensure_buffers (DataType::AUDIO, std::max<uint32_t> (1, _configured_input.n_audio ()), nframes);
	out->ensure_buffers (DataType::AUDIO, std::max<uint32_t> (1, _configured_output.n_audio ()), nframes);
	in->set_count (ChanCount (DataType::AUDIO, _configured_input.n_audio ()));
	out->set_count (ChanCount (DataType::AUDIO, _configured_output.n_audio ()));
	/* the process thread holds the lock for at most one run of the plug-in */
	std::lock_guard<std::mutex> lm (_analysis_lock);
	_analysis_wanted.store (0, std::memory_order_relaxed);
	_analysis_ready.store (false);
	_analysis_in.swap (in);
	_analysis_out.swap (out);
	_analysis_have = 0;
	_analysis_wanted.store (nframes, std::memory_order_relaxed);
}

void
PluginInsert::flush_buffers (samplecnt_t)
{
	for (auto const& p : _plugins) {
		p->flush_state ();
	}
	/* a plug-in that glides its settings from a reset settles on what comes next */
	unsettle_route ();
}

void
PluginInsert::prefetch_run () const
{
	/* the controls' count of changes and the statistics' phase, on lines of their own */
	prefetch_serial_and_stat ();
	for (uint32_t k = 0; k < n_run_memory; ++k) {
		if (void const* a = _run_memory[k].load (std::memory_order_relaxed)) {
			__builtin_prefetch (a);
		}
	}
}

bool
PluginInsert::silence_non_finite (RtConfig const& c, BufferSet& bufs, pframes_t nframes)
{
	bool found = false;
	for (uint32_t ch = 0; ch < c.out_channels; ++ch) {
		Sample* d = bufs.get_audio (ch).data ();
		/* NaN and the infinities are the floats whose exponent bits are all set:
		 * a test a sample without a branch, which the compiler vectorises */
		uint32_t bad = 0;
		for (pframes_t i = 0; i < nframes; ++i) {
			uint32_t b;
			memcpy (&b, d + i, sizeof (b));
			bad |= (uint32_t) ((b & 0x7f800000u) == 0x7f800000u);
		}
		if (bad) {
			memset (d, 0, nframes * sizeof (Sample));
			found = true;
		}
	}
	return found;
}

ZELT::Signal<void (std::string, std::string)> PluginInsert::NonFiniteOutput;

void
PluginInsert::deliver_process_notices ()
{
	if (!_non_finite_told && _non_finite.load (std::memory_order_acquire)) {
		_non_finite_told = true;
		const std::string route = owner () ? owner ()->name () : std::string ();
		ZELT::warning << "the plug-in \"" << name () << "\"" << (route.empty () ? std::string () : " on \"" + route + "\"")
		              << " puts out samples that are not numbers or are infinite; they are silenced" << ZELT::endmsg;
		NonFiniteOutput (name (), route);
	}
	/* (looked at before they are taken: a line the process thread writes is
	 * written here only when it told something) */
	if (_analysis_ready.load (std::memory_order_relaxed)) {
		/* the collected buffers go to the listeners; a collection asked for
		 * since (which clears the flag under the lock) is not handed on as
		 * this one */
		std::shared_ptr<BufferSet> in, out;
		{
			std::lock_guard<std::mutex> lm (_analysis_lock);
			if (_analysis_ready.exchange (false, std::memory_order_acq_rel)) {
				in.swap (_analysis_in);
				out.swap (_analysis_out);
			}
		}
		if (in && out) {
			AnalysisDataGathered (in, out);
		}
	}
	if (_latency_changed.load (std::memory_order_relaxed) && _latency_changed.exchange (false, std::memory_order_acq_rel)) {
		LatencyChanged ();
	}
	if (!_plugins.empty () && _plugins.front ()->take_queue_draw ()) {
		_plugins.front ()->QueueDraw ();
	}
	if (!_plugins.empty ()) {
		uint16_t const changed = _plugins.front ()->take_bank_patch_changes ();
		for (uint8_t chn = 0; chn < 16; ++chn) {
			if (changed & (1u << chn)) {
				_plugins.front ()->BankPatchChange (chn);
			}
		}
	}
}

void
PluginInsert::update_id (ZELT::ID id)
{
	set_id (id.to_s ());
	for (auto& p : _plugins) {
		p->set_state_dir (_session.plugins_state_dir (id));
	}
}

/* ---- state */

XMLNode&
PluginInsert::state () const
{
	XMLNode* node = new XMLNode (state_node_name);
	std::shared_ptr<Plugin> p = plugin ();
	node->set_property ("id", id ().to_s ());
	node->set_property ("name", name ());
	node->set_property ("type", p ? plugin_type_name (p->type ()) : std::string ("plugin"));
	node->set_property ("unique-id", p ? p->unique_id () : std::string ());
	node->set_property ("active", (bool) _pending_active);
	node->set_property ("user-latency", user_latency ());
	node->set_property ("use-user-latency", (bool) _use_user_latency);
	node->set_property ("count", get_count ());
	node->set_property ("custom", _custom_cfg);
	node->set_property ("strict-io", _strict_io);
	node->set_property ("channelstrip", (int) _strip_type);
	/* what the route gave and took (a stand-in keeps them when the plug-in is missing) */
	node->set_property ("configured-input", _configured_input.n_audio ());
	node->set_property ("configured-output", _configured_output.n_audio ());
	if (_custom_cfg) {
		node->set_property ("custom-audio-out", _custom_out.n_audio ());
		node->set_property ("custom-midi-out", _custom_out.n_midi ());
	}
	if (_preset_out.n_audio ()) {
		node->set_property ("preset-out", _preset_out.n_audio ());
	}
	if (_maps_from_user) {
		for (auto const& m : _in_map) {
			XMLNode* n = m.second.state ("InputMap");
			n->set_property ("instance", m.first);
			node->add_child_nocopy (*n);
		}
		for (auto const& m : _out_map) {
			XMLNode* n = m.second.state ("OutputMap");
			n->set_property ("instance", m.first);
			node->add_child_nocopy (*n);
		}
		node->add_child_nocopy (*_thru_map.state ("ThruMap"));
	}
	if (p) {
		node->add_child_nocopy (p->get_state ());
	}
	if (_sidechain) {
		node->add_child_nocopy (_sidechain->state ());
	}
	/* the controls keep their ids across a save and an open: the GUI keeps
	 * a processor lane's state (shown, height) under them */
	add_port_states (*node, true);
	return *node;
}

int
PluginInsert::set_state (XMLNode const& node, int version)
{
	Processor::set_state (node, version);
	node.get_property ("strict-io", _strict_io);
	node.get_property ("custom", _custom_cfg);
	int st = 0;
	if (node.get_property ("channelstrip", st)) {
		_strip_type = (ChannelStripType) st;
	}
	uint32_t n = 1;
	if (node.get_property ("count", n)) {
		_custom_count = std::max<uint32_t> (1, n);
	}
	uint32_t a = 0, m = 0;
	if (node.get_property ("custom-audio-out", a)) _custom_out.set_audio (a);
	if (node.get_property ("custom-midi-out", m)) _custom_out.set_midi (m);
	if (node.get_property ("preset-out", a)) _preset_out.set_audio (a);

	for (auto& p : _plugins) {
		p->set_state_dir (_session.plugins_state_dir (id ()));
	}
	std::shared_ptr<Plugin> p = plugin ();
	if (p) {
		if (XMLNode const* ps = node.child (p->get_state_node_name ().c_str ())) {
			for (auto& i : _plugins) {
				i->set_state (*ps, version);
			}
		}
	}
	set_port_states (node, version, true, [this] (uint32_t port, float v) {
		for (auto& pl : _plugins) {
			pl->set_parameter (port, v);
		}
	});
	if (XMLNode const* scn = node.child (SideChain::state_node_name.c_str ())) {
		if (!_sidechain) {
			std::string n;
			if (!scn->get_property ("name", n)) {
				n = "SC " + id ().to_s ();
			}
			std::shared_ptr<SideChain> sc (new SideChain (_session, n));
			sc->set_state (*scn, version);
			adopt_sidechain (sc);
		} else {
			_sidechain->set_state (*scn, version);
		}
	}
	/* maps as people set them, kept once the configuration is there */
	bool have_maps = false;
	for (auto const* c : node.children ("InputMap")) {
		uint32_t k = 0;
		c->get_property ("instance", k);
		_in_map[k] = ChanMapping (*c);
		have_maps = true;
	}
	for (auto const* c : node.children ("OutputMap")) {
		uint32_t k = 0;
		c->get_property ("instance", k);
		_out_map[k] = ChanMapping (*c);
		have_maps = true;
	}
	if (XMLNode const* t = node.child ("ThruMap")) {
		_thru_map = ChanMapping (*t);
	}
	_maps_from_user = have_maps;
	if (have_maps && _configured) {
		publish_rt_config ();
	}
	return 0;
}

void
PluginInsert::drop_references ()
{
	for (std::shared_ptr<Plugin> const& p : _plugins) {
		p->DropReferences ();
	}
	Processor::drop_references ();
}

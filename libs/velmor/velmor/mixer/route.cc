#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <chrono>
#include <set>
#include <thread>

#include "zelt/enumwriter.h"

#include "velmor/mixer/route.h"
#include "velmor/backend/audio_backend.h"
#include "velmor/backend/monitor_port.h"
#include "velmor/mixer/amp.h"
#include "velmor/mixer/meter.h"
#include "velmor/mixer/monitor_processor.h"
#include "velmor/mixer/delivery.h"
#include "velmor/mixer/export_tap.h"
#include "velmor/process/cycle_serial.h"
#include "velmor/process/process_thread.h"
#include "velmor/mixer/send.h"
#include "velmor/mixer/bus_send.h"
#include "velmor/mixer/surround_send.h"
#include "velmor/mixer/surround_pannable.h"
#include "velmor/mixer/surround_return.h"
#include "velmor/mixer/instrument_info.h"
#include "velmor/mixer/internal_return.h"
#include "velmor/mixer/port_insert.h"
#include "velmor/mixer/polarity_processor.h"
#include "velmor/mixer/delayline.h"
#include "velmor/mixer/return.h"
#include "velmor/mixer/pannable.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/route_pannables.h"
#include "velmor/session/session.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/backend/audioengine.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/mixer/vca.h"
#include "velmor/util/utils.h"
#include "velmor/mixer/track.h"
#include "velmor/media/disk_io.h"
#include "velmor/plugins/channel_strip.h"
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/plugin_info.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/lua_proc.h"
#include "velmor/plugins/plugin_load_failure.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/plugins/unknown_processor.h"
#include "velmor/scripting/script_hold.h"

using namespace VELMOR;

namespace VELMOR {
namespace Properties {
	ZELT::PropertyDescriptor<bool> musical_mode ("musical-mode");
	ZELT::PropertyDescriptor<bool> key_enforcement ("key-enforcement");
}
}

ZELT::Signal<void (std::weak_ptr<Route>)> Route::RemoveFromSession;
ZELT::Signal<int (std::shared_ptr<Route>, std::shared_ptr<PluginInsert>, int)> Route::PluginSetupOptions;
ZELT::Signal<void (std::shared_ptr<Route>, bool)> Route::FanOut;

Route::Route (Session& s, std::string const& name, PresentationInfo::Flag flag, DataType default_type)
	: Stripable (s, name, PresentationInfo (flag))
	, Muteable (s, name)
	, Automatable (s)
	, ScaleProvider (&s)
	, _active (true)
	, _default_type (default_type)
	, _pending_meter_point (MeterPostFader)
	, _meter_point (MeterPostFader)
	, _pending_meter_change (false)
	, _disk_io_point (DiskIOPreFader)
	, _strict_io (Config ? Config->get_strict_io () : true)
	, _denormal_protection (false)
	, _volume_applies_to_output (true)
	, _view_collapsed (false)
	, _route_group (nullptr)
	, _signal_latency (0)
	, _latency_compensation (0)
	, _pending_flush (false)
	, _in_configure_processors (false)
	, _initial_io_setup (false)
	, _block_size (0)
{
	_rt_block = new ProcessBlock;
}

Route::~Route ()
{
	_route_connections.drop_connections ();
	if (_intreturn) {
		_intreturn->clear_sends ();
	}
	{
		std::unique_lock<std::shared_mutex> lm (_processor_lock);
		_processors.clear ();
	}
	delete _rt_block.exchange (nullptr);
	delete _export_tap.exchange (nullptr);
	RetiredVersions<ProcessBlock>::Due retired;
	_retired_blocks.take_all (retired);
}

std::string
Route::ensure_track_or_route_name (std::string const& n)
{
	std::string name = legalize_io_name (n);
	/* a name never ends in white space */
	while (!name.empty () && (name.back () == ' ' || name.back () == '\t')) {
		name.pop_back ();
	}
	return name;
}

int
Route::init ()
{
	_input.reset (new IO (_session, name (), IO::Input, _default_type));
	_output.reset (new IO (_session, name (), IO::Output, _default_type));
	_input->changed.connect_same_thread (_route_connections, [this] (IOChange c, void* src) { input_change_handler (c, src); });
	_output->changed.connect_same_thread (_route_connections, [this] (IOChange c, void* src) { output_change_handler (c, src); });

	_gain_control.reset (new GainControl (_session, Noktal::Parameter (GainAutomation)));
	_trim_control.reset (new GainControl (_session, Noktal::Parameter (TrimAutomation)));
	_mute_control.reset (new MuteControl (_session, "mute", *this));
	_solo_control.reset (new SoloControl (_session, "solo", *this, *this));
	_solo_isolate_control.reset (new SoloIsolateControl (_session, "solo-iso", *this));
	_solo_safe_control.reset (new SoloSafeControl (_session, "solo-safe"));
	_phase_control.reset (new PhaseControl (_session, "phase"));
	add_control (_gain_control);
	add_control (_trim_control);
	add_control (_mute_control);
	add_control (_solo_control);
	add_control (_solo_isolate_control);
	add_control (_solo_safe_control);
	add_control (_phase_control);
	if (is_master ()) {
		_volume_control.reset (new GainControl (_session, Noktal::Parameter (MainOutVolume)));
		add_control (_volume_control);
	}
	if (is_master () || is_monitor () || is_auditioner ()) {
		_mute_master->set_solo_ignore (true);
	}

	_pannable.reset (new Pannable (_session));

	std::shared_ptr<Route> self = shared_route ();

	if (!is_track () && !is_auditioner ()) {
		/* busses receive internal sends */
		_intreturn.reset (new InternalReturn (_session, &_sends_fed_in));
		_intreturn->set_owner (this);
	}
	if (is_surround_master ()) {
		/* what the surround sends gathered is measured */
		_surround_return.reset (new SurroundReturn (_session));
		_surround_return->set_owner (this);
	}
	_trim.reset (new Amp (_session, "Trim", _trim_control, false));
	_trim->set_owner (this);
	_trim->activate ();
	_polarity.reset (new PolarityProcessor (_session, _phase_control));
	_polarity->set_owner (this);
	_meter.reset (new PeakMeter (_session, name ()));
	_meter->set_owner (this);
	_amp.reset (new Amp (_session, "Fader", _gain_control, true));
	_amp->set_owner (this);
	_amp->set_display_to_user (true);
	_amp->activate ();
	if (_volume_control) {
		_volume.reset (new Amp (_session, "Volume", _volume_control, false));
		_volume->set_owner (this);
		_volume->activate ();
	}
	_delayline.reset (new DelayLine (_session, name ()));
	_delayline->set_owner (this);
	if (is_monitor ()) {
		_monitor_processor.reset (new MonitorProcessor (_session));
		_monitor_processor->set_owner (this);
	}
	_main_outs.reset (new Delivery (_session, _output, _pannable, _mute_master, name (), Delivery::Main));
	_main_outs->set_owner (this);
	_main_outs->set_display_to_user (false);
	if (!(is_master () || is_monitor () || is_auditioner () || is_foldbackbus () || is_surround_master ())) {
		/* a console channel (or mix bus) is on the master bus until taken off it */
		Noktal::Parameter mp (MasterSendEnable);
		_master_send_enable_control.reset (new AutomationControl (_session, mp, ParameterDescriptor (mp), std::shared_ptr<AutomationList> (), "master-send-enable"));
		_master_send_enable_control->set_value_unchecked (1);
		add_control (_master_send_enable_control);
		_master_send_enable_control->Changed.connect_same_thread (_route_connections, [this] (bool, ZELT::Controllable::GroupControlDisposition) {
			if (_main_outs) {
				_main_outs->set_unassigned (_master_send_enable_control->get_value () < 0.5);
			}
		});
	}

	if (Config) {
		if (is_master ()) {
			_meter->set_meter_type (Config->get_meter_type_master ());
		} else if (is_track ()) {
			_meter->set_meter_type (Config->get_meter_type_track ());
		} else {
			_meter->set_meter_type (Config->get_meter_type_bus ());
		}
	}

	{
		std::unique_lock<std::shared_mutex> lm (_processor_lock);
		_processors.push_back (_amp);
		setup_invisible_processors ();
		configure_processors_unlocked (nullptr);
		publish_process_list ();
	}
	if (ChannelStrip::kind_for (*this) != ChannelStrip::NoStrip) {
		_strip.reset (new ChannelStrip (*this));
		_strip->CollapseViewChanged.connect_same_thread (_route_connections, [this] (Processor::ChannelStripType t) { CollapseViewChanged (t); });
		_strip->build ();
	}
	_solo_control->Changed.connect_same_thread (_route_connections, [this] (bool, ZELT::Controllable::GroupControlDisposition) { solo_changed_handler (); });
	/* the route's own controls and its pan; and a solo anywhere, which mutes the others */
	watch_controls (*this, _route_connections);
	watch_controls (*_pannable, _route_connections);
	_session.SoloChanged.connect_same_thread (_route_connections, [this] () { unsettle (); });
	/* the next routes' objects go where the heap grew for this one */
	back_heap_with_huge_pages ();
	return 0;
}

void
Route::solo_changed_handler ()
{
}

namespace {

/* the controls of something that goes tell those who hold them (the
 * automation watcher lets go of them) */
void
drop_control_references (Automatable const* a)
{
	if (!a) {
		return;
	}
	for (auto const& i : a->controls ()) {
		i.second->drop_references ();
	}
}

} // namespace

void
Route::drop_references ()
{
	SessionObject::drop_references ();
	drop_control_references (this);
	drop_control_references (_pannable.get ());
	_route_connections.drop_connections ();
	ProcessorList old;
	{
		std::unique_lock<std::shared_mutex> lm (_processor_lock);
		old.swap (_processors);
	}
	{
		std::unique_lock<std::shared_mutex> lm (_processor_lock);
		publish_process_list ();
	}
	_strip.reset ();
	_bus_sends.clear ();
	_surround_send.reset ();
	_surround_return.reset ();
	for (auto const& p : old) {
		std::shared_ptr<InternalSend> is = std::dynamic_pointer_cast<InternalSend> (p);
		if (is && is->target_route ()) {
			is->target_route ()->remove_send_from_internal_return (is.get ());
		}
		drop_control_references (p.get ());
		p->drop_references ();
	}
	if (_intreturn) {
		_intreturn->clear_sends ();
	}
	/* the port names are free again at once, even while views still hold the route */
	_input->drop_ports ();
	_output->drop_ports ();
	_amp.reset ();
	_trim.reset ();
	_volume.reset ();
	_meter.reset ();
	_main_outs.reset ();
	_intreturn.reset ();
	_monitor_send.reset ();
	_polarity.reset ();
	_delayline.reset ();
}

namespace {

/* the route's own IO of one side first, then every other one of its IO
 * processors on that side */
template <typename Side>
Route::IOVector
ios_of (std::shared_ptr<IO> const& own, ProcessorList const& processors, Side side)
{
	Route::IOVector v;
	v.push_back (own);
	for (auto const& p : processors) {
		std::shared_ptr<IOProcessor> iop = std::dynamic_pointer_cast<IOProcessor> (p);
		std::shared_ptr<IO> const io = iop ? side (*iop) : std::shared_ptr<IO> ();
		if (io && io != own) {
			v.push_back (io);
		}
	}
	return v;
}

} // namespace

Route::IOVector
Route::all_inputs () const
{
	std::shared_lock<std::shared_mutex> lm (_processor_lock);
	return ios_of (_input, _processors, [] (IOProcessor& p) { return p.input (); });
}

Route::IOVector
Route::all_outputs () const
{
	std::shared_lock<std::shared_mutex> lm (_processor_lock);
	return ios_of (_output, _processors, [] (IOProcessor& p) { return p.output (); });
}

void
Route::set_active (bool yn, void*)
{
	if (yn == _active) {
		return;
	}
	if (_route_group && _route_group->is_active () && _route_group->is_route_active ()) {
		auto const held = _route_group->route_list ();
		for (auto const& r : *held) {
			if (r.get () != this && r->_active != yn) {
				r->_active = yn;
				r->_input->set_active (yn);
				r->_output->set_active (yn);
				{
					std::unique_lock<std::shared_mutex> lm (r->_processor_lock);
					r->publish_process_list ();
				}
				r->active_changed ();
			}
		}
	}
	_active = yn;
	_input->set_active (yn);
	_output->set_active (yn);
	{
		std::unique_lock<std::shared_mutex> lm (_processor_lock);
		publish_process_list ();
	}
	active_changed ();
	_session.set_dirty ();
}

bool
Route::set_name (std::string const& str)
{
	if (str.empty ()) {
		return false;
	}
	if (str == name ()) {
		return true;
	}
	const std::string newname = ensure_track_or_route_name (str);
	if (newname.empty ()) {
		return false;
	}
	if (_session.route_by_name (newname)) {
		/* the name is taken */
		return false;
	}
	SessionObject::set_name (newname);
	_input->set_name (newname);
	_output->set_name (newname);
	if (_main_outs) {
		_main_outs->Processor::set_name (newname);
	}
	_session.set_dirty ();
	return true;
}

void
Route::set_name_in_state (XMLNode& node, std::string const& name, bool)
{
	node.set_property ("name", name);
	for (auto c : node.children ()) {
		if (c->name () == IO::state_node_name) {
			IO::set_name_in_state (*c, name);
		}
	}
}

void
Route::set_comment (std::string const& str, void* src)
{
	if (str == _comment) {
		return;
	}
	_comment = str;
	comment_changed (src);
	_session.set_dirty ();
}

bool
Route::set_strict_io (bool yn)
{
	if (yn == _strict_io) {
		return true;
	}
	_strict_io = yn;
	std::unique_lock<std::shared_mutex> lm (_processor_lock);
	configure_processors_unlocked (nullptr);
	publish_process_list ();
	lm.unlock ();
	processors_changed (RouteProcessorChange ());
	_session.set_dirty ();
	return true;
}

void
Route::set_denormal_protection (bool yn)
{
	if (yn != _denormal_protection) {
		_denormal_protection = yn;
		denormal_protection_changed ();
		_session.set_dirty ();
	}
}

/* ---- processors */

bool
Route::is_internal_processor (std::shared_ptr<Processor> p) const
{
	return p && (p == _intreturn || p == _trim || p == _polarity || p == _volume || p == _delayline || p == _main_outs || p == _monitor_processor || p == _monitor_send ||
	             (p == _meter && _meter_point != MeterCustom) || p->channel_strip_type () != Processor::NotChannelStrip || std::dynamic_pointer_cast<BusSend> (p) || p == _surround_send || p == _surround_return);
}

void
Route::setup_invisible_processors ()
{
	/* keep what the user sees in the user's order; put the fixed ones around it */
	ProcessorList user;
	for (auto const& p : _processors) {
		if (!is_internal_processor (p)) {
			user.push_back (p);
		}
	}
	if (std::find (user.begin (), user.end (), _amp) == user.end ()) {
		user.push_back (_amp);
	}
	if (_meter_point == MeterCustom && std::find (user.begin (), user.end (), _meter) == user.end ()) {
		user.insert (std::find (user.begin (), user.end (), _amp), _meter);
	}
	if (_meter_point != MeterCustom) {
		user.remove (_meter);
	}

	const bool pfl = Config && Config->get_listen_position () == PreFaderListen;
	/* where along the strip the listen send picks up: before or after the
	 * pre-fader processors (PFL), right after the fader or after the post-fader
	 * processors (AFL) */
	const bool pfl_early = pfl && Config->get_pfl_position () == PFLFromBeforeProcessors;
	const bool afl_early = !pfl && Config && Config->get_afl_position () == AFLFromBeforeProcessors;
	ProcessorList n;
	if (_intreturn) n.push_back (_intreturn);
	if (_surround_return) n.push_back (_surround_return);
	n.push_back (_trim);
	n.push_back (_polarity);
	if (_meter_point == MeterInput) n.push_back (_meter);
	if (_monitor_send && pfl_early) n.push_back (_monitor_send);
	/* the console processors come first; the master's limiter right after its fader */
	if (_strip) {
		for (auto const& p : _strip->pre_fader ()) n.push_back (p);
	}
	for (auto const& p : user) {
		if (p == _amp && _monitor_processor) n.push_back (_monitor_processor);
		if (p == _amp && _monitor_send && pfl && !pfl_early) n.push_back (_monitor_send);
		if (p == _amp && _meter_point == MeterPreFader) n.push_back (_meter);
		/* the console's bus sends pick up right before or right after the fader */
		if (p == _amp) {
			for (auto const& bs : _bus_sends) {
				if (bs && bs->pre_fader_point ()) n.push_back (bs);
			}
		}
		n.push_back (p);
		if (p == _amp && _monitor_send && afl_early) n.push_back (_monitor_send);
		if (p == _amp && _strip) {
			for (auto const& q : _strip->post_fader ()) n.push_back (q);
		}
		if (p == _amp) {
			for (auto const& bs : _bus_sends) {
				if (bs && !bs->pre_fader_point ()) n.push_back (bs);
			}
		}
		if (p == _amp && _meter_point == MeterPostFader) n.push_back (_meter);
	}
	/* the surround send takes what the strip made, after the fader */
	if (_surround_send) n.push_back (_surround_send);
	if (_monitor_send && !pfl && !afl_early) n.push_back (_monitor_send);
	if (_volume && !_volume_applies_to_output) n.push_back (_volume);
	n.push_back (_delayline);
	n.push_back (_main_outs);
	if (_meter_point == MeterOutput) n.push_back (_meter);
	if (_volume && _volume_applies_to_output) {
		/* the master's volume acts on what leaves, after the meter: put it before the outputs */
		ProcessorList::iterator mo = std::find (n.begin (), n.end (), _main_outs);
		n.insert (mo, _volume);
	}
	_processors = n;
	set_processor_positions ();
}

void
Route::set_processor_positions ()
{
	bool pre = true;
	for (auto const& p : _processors) {
		if (p == _amp) pre = false;
		std::shared_ptr<Delivery> d = std::dynamic_pointer_cast<Delivery> (p);
		if (d) {
			d->set_pre_fader (pre);
		}
		p->set_owner (this);
	}
}

struct Route::NoticeLists {
	std::vector<std::shared_ptr<PluginInsert>> inserts;
	std::vector<std::shared_ptr<Send>> sends;
};

void
Route::publish_process_list ()
{
	{
		/* the typed lists the butler's notices go through, made here and not
		 * each time it looks */
		std::shared_ptr<NoticeLists> l (new NoticeLists);
		for (auto const& p : _processors) {
			if (std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (p)) {
				l->inserts.push_back (pi);
			} else if (std::shared_ptr<Send> s = std::dynamic_pointer_cast<Send> (p)) {
				l->sends.push_back (s);
			}
		}
		_notice_lists = l;
	}
	watch_rest (_processors);
	ProcessBlock* b = new ProcessBlock;
	b->held.assign (_processors.begin (), _processors.end ());
	b->nprocs = (uint32_t) b->held.size ();
	ProcessBlock::Entry* e = b->inline_procs;
	if (b->nprocs > ProcessBlock::inline_entries) {
		b->more.resize (b->nprocs);
		e = b->more.data ();
		b->procs = e;
	}
	for (uint32_t i = 0; i < b->nprocs; ++i) {
		if (b->held[i] == _intreturn) {
			b->tap_at = i + 1;
		}
	}
	static std::atomic<uint64_t> serials { 0 };
	b->serial = ++serials;
	for (auto const& p : b->held) {
		/* (a bypassed plug-in insert still gives out the channels it was configured for) */
		*e++ = ProcessBlock::Entry { p.get (), p == _main_outs || p == _meter || dynamic_cast<PluginInsert*> (p.get ()) || dynamic_cast<UnknownProcessor*> (p.get ())
		                                     /* an inactive insert keeps its send silent from here */
		                                     || dynamic_cast<PortInsert*> (p.get ()), p->run_state () };
	}
	b->held_input = _input;
	b->input = _input.get ();
	b->held_pannable = _pannable;
	b->pannable = _pannable.get ();
	disk_processors (b->held_reader, b->held_writer);
	b->disk_reader = b->held_reader.get ();
	b->disk_writer = b->held_writer.get ();
	b->max_streams = _processor_max_streams;
	b->active = _active;
	b->main_outs = _main_outs.get ();
	b->outputs_read_after = !_processors.empty () && _processors.back () != _main_outs;

	/* the blocks retired before this call that no cycle can see any more go (the one
	 * replaced now stays at least until the next call) */
	RetiredVersions<ProcessBlock>::Due due;
	_retired_blocks.take_due (_session.engine (), due);
	_retired_blocks.replace (_rt_block, b, _session.engine ());
}

void
Route::suspend_process_list ()
{
	ProcessBlock* b = new ProcessBlock;
	b->active = false;
	RetiredVersions<ProcessBlock>::Due due;
	_retired_blocks.take_due (_session.engine (), due);
	_retired_blocks.replace (_rt_block, b, _session.engine ());
	/* a cycle that began before the swap may still run the processors: it ends first,
	 * however long a loaded machine (or a freewheeling export waiting for the disk)
	 * keeps it going; changing the processors under it could crash. Only an engine
	 * that stopped running is not waited for. */
	_session.engine ().wait_for_running_cycle ();
}

void
Route::resolve_send_targets ()
{
	std::unique_lock<std::shared_mutex> lm (_processor_lock);
	std::vector<std::shared_ptr<InternalSend>> sends;
	for (auto const& p : _processors) {
		if (std::shared_ptr<InternalSend> is = std::dynamic_pointer_cast<InternalSend> (p)) {
			sends.push_back (is);
		}
	}
	if (sends.empty ()) {
		return;
	}
	/* the sends change their targets and channels in place: a route that runs
	 * already pauses (the publish below ends the pause) */
	if (_rt_block.load (std::memory_order_relaxed)->nprocs != 0) {
		suspend_process_list ();
	}
	for (auto const& is : sends) {
		is->after_connect ();
	}
	configure_processors_unlocked (nullptr);
	publish_process_list ();
}

std::list<std::pair<ChanCount, ChanCount>>
Route::try_configure_processors_unlocked (ChanCount in, ProcessorStreams* err, ProcessorList const& list)
{
	std::list<std::pair<ChanCount, ChanCount>> configuration;
	uint32_t index = 0;
	for (auto const& p : list) {
		ChanCount out;
		if (!p->can_support_io_configuration (in, out)) {
			if (err) {
				err->index = index;
				err->count = in;
			}
			return std::list<std::pair<ChanCount, ChanCount>> ();
		}
		/* with strict I/O a processor may not add channels of its own (panning happens at the
		 * outputs), unless people configured the plug-in insert so themselves */
		std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (p);
		if (_strict_io && p != _main_outs && std::dynamic_pointer_cast<PortInsert> (p) == 0 && !(pi && pi->custom_cfg ()) && out.n_audio () > in.n_audio () && p->display_to_user () && in.n_audio () > 0) {
			out.set_audio (in.n_audio ());
		}
		configuration.push_back (std::make_pair (in, out));
		in = out;
		++index;
	}
	return configuration;
}

int
Route::configure_processors_unlocked (ProcessorStreams* err, bool for_real)
{
	if (_in_configure_processors) {
		return 0;
	}
	ChanCount in = _input->n_ports ();
	if (in.n_total () == 0) {
		/* without inputs the route still carries the default type's channels */
		in = _output->n_ports ().n_total () ? ChanCount (_default_type, std::max<uint32_t> (1, _output->n_ports ().get (_default_type))) : ChanCount (_default_type, 1);
	}
	auto configuration = try_configure_processors_unlocked (in, err, _processors);
	if (configuration.empty () && !_processors.empty ()) {
		return -1;
	}
	if (!for_real) {
		return 0;
	}
	/* the processors change their channels and buffers in place: while the published
	 * block still runs them, a cycle could be inside one of them. Whoever configures
	 * publishes the list again afterwards, which ends the pause. */
	if (_rt_block.load (std::memory_order_relaxed)->nprocs != 0) {
		suspend_process_list ();
	}
	_in_configure_processors = true;
	ChanCount max = in;
	auto c = configuration.begin ();
	for (auto const& p : _processors) {
		p->configure_io (c->first, c->second);
		max = ChanCount::max (max, ChanCount::max (c->first, c->second));
		++c;
	}
	max = ChanCount::max (max, _output->n_ports ());
	max = ChanCount::max (max, _input->n_ports ());
	_processor_max_streams = max;
	_processor_out_streams = configuration.empty () ? in : configuration.back ().second;
	_in_configure_processors = false;
	_session.ensure_buffers (max);
	return 0;
}

int
Route::configure_processors (ProcessorStreams* err)
{
	std::unique_lock<std::shared_mutex> lm (_processor_lock);
	const int r = configure_processors_unlocked (err);
	publish_process_list ();
	return r;
}

void
Route::input_change_handler (IOChange change, void*)
{
	if (change.type & IOChange::ConfigurationChanged) {
		{
			std::unique_lock<std::shared_mutex> lm (_processor_lock);
			/* the processors change their channels in place: no cycle may run them meanwhile */
			suspend_process_list ();
			configure_processors_unlocked (nullptr);
			publish_process_list ();
		}
		io_changed ();
		processors_changed (RouteProcessorChange ());
	}
	if (change.type & IOChange::ConnectionsChanged) {
		_session.port_connections_changed ();
	}
}

void
Route::output_change_handler (IOChange change, void*)
{
	if (change.type & IOChange::ConfigurationChanged) {
		{
			std::unique_lock<std::shared_mutex> lm (_processor_lock);
			suspend_process_list ();
			_main_outs->reset_panner ();
			configure_processors_unlocked (nullptr);
			publish_process_list ();
		}
		io_changed ();
	}
	if (change.type & IOChange::ConnectionsChanged) {
		_session.port_connections_changed ();
	}
}

bool
Route::input_port_count_changing (ChanCount)
{
	return false;
}

bool
Route::output_port_count_changing (ChanCount)
{
	return false;
}

std::shared_ptr<Processor>
Route::before_processor_for_placement (Placement p)
{
	std::shared_lock<std::shared_mutex> lm (_processor_lock);
	if (p == PreFader) {
		return _amp;
	}
	/* post-fader: after everything the user put after the fader */
	for (auto i = _processors.begin (); i != _processors.end (); ++i) {
		if (*i == _volume || *i == _delayline || *i == _main_outs) {
			return *i;
		}
	}
	return std::shared_ptr<Processor> ();
}

std::shared_ptr<Processor>
Route::before_processor_for_index (int index)
{
	if (index < 0) {
		return std::shared_ptr<Processor> ();
	}
	std::shared_lock<std::shared_mutex> lm (_processor_lock);
	int j = 0;
	for (auto const& p : _processors) {
		if (!p->display_to_user ()) {
			continue;
		}
		if (j == index) {
			return p;
		}
		++j;
	}
	return std::shared_ptr<Processor> ();
}

int
Route::add_processor (std::shared_ptr<Processor> proc, Placement placement, ProcessorStreams* err, bool activation_allowed)
{
	if (placement == PostFader) {
		/* at the end of what the user sees */
		return add_processor (proc, std::shared_ptr<Processor> (), err, activation_allowed);
	}
	return add_processor (proc, before_processor_for_placement (placement), err, activation_allowed);
}

int
Route::add_processor_by_index (std::shared_ptr<Processor> proc, int index, ProcessorStreams* err, bool activation_allowed)
{
	return add_processor (proc, before_processor_for_index (index), err, activation_allowed);
}

namespace {

/* What a new plug-in insert on the route needs the user to choose, as the bits
 * of the setup request: 1 it may replace the route's instrument, 2 it offers a
 * choice of output counts; 0 when there is nothing to ask. */
int
plugin_setup_options (Route const& route, std::shared_ptr<PluginInsert> const& pi)
{
	std::shared_ptr<Plugin> p = pi->plugin ();
	if (!p) {
		return 0;
	}
	int options = 0;
	std::shared_ptr<PluginInfo const> info = p->info ();
	/* each question only where the user wants to be asked it: unasked, a second
	 * instrument goes in beside the first, and the plug-in takes its own outputs */
	if (info && info->is_instrument () && route.the_instrument () && (!Config || Config->get_ask_replace_instrument ())) {
		options |= 1;
	}
	std::set<uint32_t> const outs = p->possible_output ();
	if ((outs.size () > 1 || outs.count (0)) && (!Config || Config->get_ask_setup_instrument ())) {
		options |= 2;
	}
	return options;
}

} // namespace

/* A new plug-in insert that needs a choice is first put to PluginSetupOptions
 * (answered on this thread: 0 add, 1 cancel, 2 replace, plus 4 to fan the
 * outputs out; without a handler it is added). A cancel returns 1 and leaves
 * the route as it was; a replace puts the insert where the old instrument was. */
int
Route::add_processor (std::shared_ptr<Processor> proc, std::shared_ptr<Processor> before, ProcessorStreams* err, bool activation_allowed)
{
	if (!proc) {
		return 1;
	}
	bool fan_out = false;
	std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (proc);
	if (pi && !pi->owner ()) {
		int const options = plugin_setup_options (*this, pi);
		if (options) {
			std::optional<int> const answer = PluginSetupOptions (shared_route (), pi, options);
			int const a = answer ? *answer : 0;
			switch (a & 3) {
			case 1:
				return 1;
			case 2:
				if (options & 1) {
					/* the new instrument takes the old one's place */
					std::shared_ptr<Processor> old = the_instrument ();
					if (old) {
						ProcessorList const pl = processors ();
						auto i = std::find (pl.begin (), pl.end (), old);
						before = (i != pl.end () && std::next (i) != pl.end ()) ? *std::next (i) : std::shared_ptr<Processor> ();
						if (remove_processor (old, err, true)) {
							return -1;
						}
					}
				}
				break;
			default:
				break;
			}
			fan_out = (a & 4) != 0;
		}
	}
	/* a new processor may not start: it comes in inactive (one that another
	 * route or a saved state made keeps its state) */
	bool const fresh = !proc->owner ();
	bool const was_active = proc->active ();
	if (fresh && !activation_allowed && was_active) {
		proc->deactivate ();
	}
	ProcessorList pl;
	pl.push_back (proc);
	const int r = add_processors (pl, before, err);
	if (r != 0 && fresh && !activation_allowed && was_active) {
		/* refused: handed back as it came */
		proc->activate ();
	}
	if (r == 0 && activation_allowed && !proc->active ()) {
		proc->activate ();
	}
	if (r == 0 && fan_out) {
		FanOut (shared_route (), false);
	}
	return r;
}

int
Route::add_processors (ProcessorList const& others, std::shared_ptr<Processor> before, ProcessorStreams* err)
{
	if (others.empty ()) {
		return 0;
	}
	/* the plug-in inserts new to any route: those with side-chain pins get their
	 * side-chain input at once where the user asks for that */
	std::vector<std::shared_ptr<PluginInsert>> fresh_inserts;
	if (Config && Config->get_setup_sidechain ()) {
		for (auto const& p : others) {
			std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (p);
			if (pi && !pi->owner () && !pi->has_sidechain () && pi->sidechain_pins () > 0) {
				fresh_inserts.push_back (pi);
			}
		}
	}
	{
		std::unique_lock<std::shared_mutex> lm (_processor_lock);
		for (auto const& p : others) {
			/* no nulls, nothing twice, nothing of ours */
			if (!p || std::find (_processors.begin (), _processors.end (), p) != _processors.end () || is_internal_processor (p) || p == _amp) {
				if (err) {
					err->index = 0;
					err->count = ChanCount ();
				}
				return -1;
			}
		}
		ProcessorList n = _processors;
		ProcessorList::iterator pos;
		if (before && std::find (n.begin (), n.end (), before) != n.end () && !(before == _intreturn || before == _trim || before == _polarity)) {
			pos = std::find (n.begin (), n.end (), before);
		} else {
			/* the end of the user's part: before volume, delay line and main outs */
			pos = std::find (n.begin (), n.end (), _volume ? std::static_pointer_cast<Processor> (_volume) : std::static_pointer_cast<Processor> (_delayline));
			if (pos == n.end ()) {
				pos = std::find (n.begin (), n.end (), _main_outs);
			}
		}
		n.insert (pos, others.begin (), others.end ());

		ChanCount in = _input->n_ports ().n_total () ? _input->n_ports () : ChanCount (_default_type, 1);
		auto configuration = try_configure_processors_unlocked (in, err, n);
		if (configuration.empty ()) {
			return -1;
		}
		ProcessorList old = _processors;
		_processors = n;
		for (auto const& p : others) {
			p->set_owner (this);
			std::shared_ptr<InternalSend> is = std::dynamic_pointer_cast<InternalSend> (p);
			(void) is;
		}
		setup_invisible_processors ();
		if (!configure_or_restore_unlocked (old, err)) {
			return -1;
		}
	}
	for (auto const& p : others) {
		watch_processor (p);
	}
	processors_changed (RouteProcessorChange ());
	_session.route_processors_changed (RouteProcessorChange ());
	_session.set_dirty ();
	for (auto const& pi : fresh_inserts) {
		/* (its ports are left for the user to connect: until then the pins hear silence) */
		add_remove_sidechain (pi, true);
	}
	return 0;
}

bool
Route::configure_or_restore_unlocked (ProcessorList const& old, ProcessorStreams* err)
{
	/* the processors change their channels in place: no cycle may run them meanwhile */
	suspend_process_list ();
	if (configure_processors_unlocked (err)) {
		_processors = old;
		configure_processors_unlocked (nullptr);
		publish_process_list ();
		return false;
	}
	publish_process_list ();
	return true;
}

int
Route::remove_processor (std::shared_ptr<Processor> proc, ProcessorStreams* err, bool)
{
	if (!proc || proc == _amp || is_internal_processor (proc) || proc == _meter) {
		/* the route's own processors stay */
		return -1;
	}
	{
		std::unique_lock<std::shared_mutex> lm (_processor_lock);
		auto i = std::find (_processors.begin (), _processors.end (), proc);
		if (i == _processors.end ()) {
			return 1;
		}
		ProcessorList old = _processors;
		_processors.erase (i);
		if (!configure_or_restore_unlocked (old, err)) {
			return -1;
		}
	}
	std::shared_ptr<InternalSend> is = std::dynamic_pointer_cast<InternalSend> (proc);
	if (is && is->target_route ()) {
		is->target_route ()->remove_send_from_internal_return (is.get ());
	}
	std::shared_ptr<IOProcessor> iop = std::dynamic_pointer_cast<IOProcessor> (proc);
	if (iop) {
		iop->disconnect ();
	}
	_processor_watches.erase (proc.get ());
	drop_control_references (proc.get ());
	proc->drop_references ();
	processors_changed (RouteProcessorChange ());
	_session.route_processors_changed (RouteProcessorChange ());
	_session.set_dirty ();
	return 0;
}

int
Route::remove_processors (ProcessorList const& list, ProcessorStreams* err)
{
	if (list.empty ()) {
		return 0;
	}
	{
		std::unique_lock<std::shared_mutex> lm (_processor_lock);
		for (auto const& p : list) {
			if (!p || p == _amp || p == _meter || is_internal_processor (p) || std::find (_processors.begin (), _processors.end (), p) == _processors.end ()) {
				return -1;
			}
		}
		ProcessorList old = _processors;
		for (auto const& p : list) {
			_processors.remove (p);
		}
		if (!configure_or_restore_unlocked (old, err)) {
			return -1;
		}
	}
	for (auto const& p : list) {
		std::shared_ptr<InternalSend> is = std::dynamic_pointer_cast<InternalSend> (p);
		if (is && is->target_route ()) {
			is->target_route ()->remove_send_from_internal_return (is.get ());
		}
		std::shared_ptr<IOProcessor> iop = std::dynamic_pointer_cast<IOProcessor> (p);
		if (iop) iop->disconnect ();
		_processor_watches.erase (p.get ());
		drop_control_references (p.get ());
		p->drop_references ();
	}
	processors_changed (RouteProcessorChange ());
	_session.route_processors_changed (RouteProcessorChange ());
	_session.set_dirty ();
	return 0;
}

bool
Route::processors_reorder_needs_configure (ProcessorList const&)
{
	return true;
}

int
Route::reorder_processors (ProcessorList const& new_order, ProcessorStreams* err)
{
	{
		std::unique_lock<std::shared_mutex> lm (_processor_lock);
		/* the new order must hold exactly what the user sees now */
		ProcessorList visible;
		for (auto const& p : _processors) {
			if (!is_internal_processor (p)) visible.push_back (p);
		}
		ProcessorList given;
		for (auto const& p : new_order) {
			if (p && !is_internal_processor (p)) given.push_back (p);
		}
		std::vector<Processor*> a, b;
		for (auto const& p : visible) a.push_back (p.get ());
		for (auto const& p : given) b.push_back (p.get ());
		std::sort (a.begin (), a.end ());
		std::sort (b.begin (), b.end ());
		if (a != b) {
			if (err) {
				err->index = 0;
				err->count = ChanCount ();
			}
			return -1;
		}
		ProcessorList old = _processors;
		ProcessorList n;
		if (_intreturn) n.push_back (_intreturn);
		n.push_back (_trim);
		n.push_back (_polarity);
		for (auto const& p : given) n.push_back (p);
		n.push_back (_delayline);
		n.push_back (_main_outs);
		_processors = n;
		setup_invisible_processors ();
		ChanCount in = _input->n_ports ().n_total () ? _input->n_ports () : ChanCount (_default_type, 1);
		if (try_configure_processors_unlocked (in, err, _processors).empty () || configure_processors_unlocked (err)) {
			_processors = old;
			configure_processors_unlocked (nullptr);
			publish_process_list ();
			return -1;
		}
		publish_process_list ();
	}
	processors_changed (RouteProcessorChange ());
	_session.route_processors_changed (RouteProcessorChange ());
	_session.set_dirty ();
	return 0;
}

void
Route::clear_processors (Placement p)
{
	ProcessorList to_remove;
	{
		std::shared_lock<std::shared_mutex> lm (_processor_lock);
		bool pre = true;
		for (auto const& proc : _processors) {
			if (proc == _amp) {
				pre = false;
				continue;
			}
			if (is_internal_processor (proc) || proc == _meter) continue;
			if ((p == PreFader) == pre) {
				to_remove.push_back (proc);
			}
		}
	}
	remove_processors (to_remove);
}

void
Route::all_visible_processors_active (bool yn)
{
	std::shared_lock<std::shared_mutex> lm (_processor_lock);
	for (auto const& p : _processors) {
		if (!p->display_to_user () || p == _amp || is_internal_processor (p)) continue;
		if (yn) p->activate ();
		else p->deactivate ();
	}
}

void
Route::ab_plugins (bool forward)
{
	ProcessorList const l = processors ();
	std::vector<std::weak_ptr<Processor>> ran;
	for (auto const& p : l) {
		std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (p);
		if (!pi || !pi->display_to_user () || pi->is_channelstrip ()) {
			continue;
		}
		if (forward) {
			if (pi->active ()) {
				ran.push_back (pi);
				pi->deactivate ();
			}
		} else if (std::any_of (_ab_ran.begin (), _ab_ran.end (), [&pi] (std::weak_ptr<Processor> const& w) { return w.lock () == pi; })) {
			pi->activate ();
		}
	}
	/* an A with nothing running (another view's A came first) keeps what
	 * that one remembered, for whichever B comes next */
	if (!forward || !ran.empty ()) {
		_ab_ran = ran;
	}
}

void
Route::foreach_processor (std::function<void (std::weak_ptr<Processor>)> method) const
{
	ProcessorList l = processors ();
	for (auto const& p : l) {
		method (std::weak_ptr<Processor> (p));
	}
}

ProcessorList
Route::processors () const
{
	std::shared_lock<std::shared_mutex> lm (_processor_lock);
	return _processors;
}

std::shared_ptr<Processor>
Route::nth_processor (uint32_t n)
{
	std::shared_lock<std::shared_mutex> lm (_processor_lock);
	for (auto const& p : _processors) {
		if (n-- == 0) return p;
	}
	return std::shared_ptr<Processor> ();
}

std::shared_ptr<Processor>
Route::processor_by_id (ZELT::ID id) const
{
	std::shared_lock<std::shared_mutex> lm (_processor_lock);
	for (auto const& p : _processors) {
		if (p->id () == id) return p;
	}
	return std::shared_ptr<Processor> ();
}

std::shared_ptr<Processor>
Route::nth_plugin (uint32_t n) const
{
	/* the plug-ins a user put there, in their order (not the console
	 * strip's own processors) */
	std::shared_lock<std::shared_mutex> lm (_processor_lock);
	for (auto const& p : _processors) {
		if (std::dynamic_pointer_cast<PluginInsert> (p) && p->display_to_user ()) {
			if (n-- == 0) {
				return p;
			}
		}
	}
	return std::shared_ptr<Processor> ();
}

std::shared_ptr<Processor>
Route::nth_send (uint32_t n) const
{
	std::shared_lock<std::shared_mutex> lm (_processor_lock);
	for (auto const& p : _processors) {
		std::shared_ptr<Send> s = std::dynamic_pointer_cast<Send> (p);
		if (s && s->display_to_user () && s != _main_outs) {
			if (n-- == 0) return p;
		}
	}
	return std::shared_ptr<Processor> ();
}

bool
Route::has_io_processor_named (std::string const& n)
{
	std::shared_lock<std::shared_mutex> lm (_processor_lock);
	for (auto const& p : _processors) {
		if (std::dynamic_pointer_cast<IOProcessor> (p) && p->name () == n) return true;
	}
	return false;
}

/* ---- metering */

void
Route::set_meter_point (MeterPoint p)
{
	if (p == _pending_meter_point) {
		return;
	}
	_pending_meter_point = p;
	{
		std::unique_lock<std::shared_mutex> lm (_processor_lock);
		if (p == MeterCustom && _meter_point != MeterCustom) {
			/* the meter keeps its place and becomes movable */
			_meter_point = MeterCustom;
			setup_invisible_processors ();
		} else {
			_meter_point = p;
			setup_invisible_processors ();
		}
		configure_processors_unlocked (nullptr);
		publish_process_list ();
	}
	meter_change ();
	processors_changed (RouteProcessorChange (RouteProcessorChange::MeterPointChange));
	_session.set_dirty ();
}

MeterType
Route::meter_type () const
{
	return _meter->meter_type ();
}

void
Route::set_meter_type (MeterType t)
{
	_meter->set_meter_type (t);
}

void
Route::set_volume_applies_to_output (bool yn)
{
	if (yn == _volume_applies_to_output || !_volume) {
		return;
	}
	_volume_applies_to_output = yn;
	{
		std::unique_lock<std::shared_mutex> lm (_processor_lock);
		setup_invisible_processors ();
		configure_processors_unlocked (nullptr);
		publish_process_list ();
	}
	volume_applies_to_output_changed ();
	processors_changed (RouteProcessorChange ());
}

/* ---- controls */

std::shared_ptr<AutomationControl> Route::pan_azimuth_control () const { return _pannable ? _pannable->pan_azimuth_control : std::shared_ptr<AutomationControl> (); }
std::shared_ptr<AutomationControl> Route::pan_width_control () const { return _pannable ? _pannable->pan_width_control : std::shared_ptr<AutomationControl> (); }
std::shared_ptr<AutomationControl> Route::pan_elevation_control () const { return std::shared_ptr<AutomationControl> (); }
std::shared_ptr<AutomationControl> Route::pan_frontback_control () const { return std::shared_ptr<AutomationControl> (); }
std::shared_ptr<AutomationControl> Route::pan_lfe_control () const { return std::shared_ptr<AutomationControl> (); }

std::shared_ptr<AutomationControl>
Route::automation_control_recurse (Noktal::Parameter const& p) const
{
	std::shared_ptr<const AutomationControl> c = Automatable::automation_control (p);
	if (c) {
		return std::const_pointer_cast<AutomationControl> (c);
	}
	if (_pannable) {
		std::shared_ptr<const AutomationControl> pc = static_cast<const Automatable*> (_pannable.get ())->automation_control (p);
		if (pc) return std::const_pointer_cast<AutomationControl> (pc);
	}
	std::shared_lock<std::shared_mutex> lm (_processor_lock);
	for (auto const& proc : _processors) {
		std::shared_ptr<const AutomationControl> pc = static_cast<const Automatable*> (proc.get ())->automation_control (p);
		if (pc) return std::const_pointer_cast<AutomationControl> (pc);
	}
	return std::shared_ptr<AutomationControl> ();
}

std::shared_ptr<AutomationControl>
Route::send_level_controllable (uint32_t n) const
{
	std::shared_ptr<Send> s = std::dynamic_pointer_cast<Send> (nth_send (n));
	return s ? s->gain_control () : std::shared_ptr<AutomationControl> ();
}

std::shared_ptr<AutomationControl>
Route::send_enable_controllable (uint32_t) const
{
	return std::shared_ptr<AutomationControl> ();
}

std::string
Route::send_name (uint32_t n) const
{
	std::shared_ptr<Processor> s = nth_send (n);
	return s ? s->display_name () : std::string ();
}

std::shared_ptr<VCA>
Route::vca_master (uint32_t n) const
{
	std::vector<std::shared_ptr<VCA>> m = masters (_session.vca_manager_ptr ());
	return n < m.size () ? m[n] : std::shared_ptr<VCA> ();
}

std::shared_ptr<Panner>
Route::panner () const
{
	return _main_outs ? _main_outs->panner () : std::shared_ptr<Panner> ();
}

std::shared_ptr<PannerShell>
Route::panner_shell () const
{
	return _main_outs ? _main_outs->panner_shell () : std::shared_ptr<PannerShell> ();
}

std::shared_ptr<SlavableAutomationControl>
Route::slavable_control (uint32_t t) const
{
	switch ((AutomationType) t) {
	case GainAutomation: return _gain_control;
	case SoloAutomation: return _solo_control;
	case MuteAutomation: return _mute_control;
	default: return std::shared_ptr<SlavableAutomationControl> ();
	}
}

/* ---- mute/solo */

bool
Route::can_be_muted_by_others () const
{
	return !(is_master () || is_monitor () || is_auditioner ());
}

bool
Route::muted_by_others_soloing () const
{
	if (!can_be_muted_by_others () || solo_isolated ()) {
		return false;
	}
	return _session.soloing () && !_solo_control->soloed ();
}

bool
Route::muted () const
{
	return _mute_control->muted ();
}

void
Route::act_on_mute ()
{
}

void
Route::push_solo_upstream (int32_t)
{
	_session.update_route_solo_state ();
}

void
Route::push_solo_isolate_upstream (int32_t)
{
	_session.route_solo_isolated_changed (std::weak_ptr<Route> ());
}

bool
Route::is_safe () const
{
	/* asked while the route is being set up, before its controls exist */
	return _solo_safe_control && _solo_safe_control->solo_safe ();
}

bool
Route::soloed () const
{
	return _solo_control->soloed ();
}

bool
Route::solo_isolated () const
{
	return _solo_isolate_control->solo_isolated ();
}

bool
Route::listening_via_monitor () const
{
	return _monitor_send && _monitor_send->active ();
}

void
Route::enable_monitor_send ()
{
	std::shared_ptr<Route> mon = _session.monitor_out ();
	if (!mon || _monitor_send || is_monitor () || is_master () || is_auditioner () || is_foldbackbus () || is_surround_master ()) {
		return;
	}
	std::shared_ptr<InternalSend> ms (new InternalSend (_session, _pannable, _mute_master, shared_route (), mon, Delivery::Listen));
	ms->set_owner (this);
	ms->set_display_to_user (false);
	/* heard only while this route is listened to */
	ms->deactivate ();
	{
		std::unique_lock<std::shared_mutex> lm (_processor_lock);
		_monitor_send = ms;
		setup_invisible_processors ();
		configure_processors_unlocked (nullptr);
		publish_process_list ();
	}
}

void
Route::remove_monitor_send ()
{
	if (!_monitor_send) {
		return;
	}
	{
		std::unique_lock<std::shared_mutex> lm (_processor_lock);
		_processors.remove (_monitor_send);
		_monitor_send.reset ();
		setup_invisible_processors ();
		configure_processors_unlocked (nullptr);
		publish_process_list ();
	}
}

void
Route::set_listen (bool yn)
{
	if (!_monitor_send || yn == _monitor_send->active ()) {
		return;
	}
	if (yn) {
		_monitor_send->activate ();
	} else {
		_monitor_send->deactivate ();
	}
}

MonitorState
Route::monitoring_state () const
{
	return MonitoringInput;
}

bool
Route::should_monitor () const
{
	return true;
}

/* ---- sends */

std::shared_ptr<InternalSend>
Route::internal_send_for (std::shared_ptr<const Route> target) const
{
	std::shared_lock<std::shared_mutex> lm (_processor_lock);
	for (auto const& p : _processors) {
		std::shared_ptr<InternalSend> s = std::dynamic_pointer_cast<InternalSend> (p);
		/* (the console's bus sends and the surround send are the route's own) */
		if (s && s->target_route () == target && !std::dynamic_pointer_cast<BusSend> (s) && s != _surround_send) {
			return s;
		}
	}
	return std::shared_ptr<InternalSend> ();
}

int
Route::add_aux_send (std::shared_ptr<Route> route, std::shared_ptr<Processor> before)
{
	if (!route || route.get () == this || !route->internal_return ()) {
		return -1;
	}
	if (internal_send_for (route)) {
		/* one send per target */
		return -1;
	}
	/* a send that would make a loop is refused */
	if (route->feeds (shared_route ())) {
		return -1;
	}
	std::shared_ptr<InternalSend> s (new InternalSend (_session, _pannable, _mute_master, shared_route (), route, Delivery::Aux));
	const int r = before ? add_processor (s, before) : add_processor (s, PostFader);
	if (r == 0) {
		_session.resort_routes ();
	}
	return r;
}

int
Route::add_foldback_send (std::shared_ptr<Route> route, bool post_fader)
{
	if (!route || route.get () == this || !route->is_foldbackbus () || internal_send_for (route)) {
		return -1;
	}
	std::shared_ptr<InternalSend> s (new InternalSend (_session, _pannable, _mute_master, shared_route (), route, Delivery::Foldback));
	const int r = add_processor (s, post_fader ? PostFader : PreFader);
	if (r == 0) {
		_session.resort_routes ();
	}
	return r;
}

void
Route::remove_aux_or_listen (std::shared_ptr<Route> route)
{
	std::shared_ptr<InternalSend> s = internal_send_for (route);
	if (s) {
		remove_processor (s);
		_session.resort_routes ();
	}
}

void
Route::add_internal_return ()
{
	if (!_intreturn) {
		_intreturn.reset (new InternalReturn (_session, &_sends_fed_in));
		_intreturn->set_owner (this);
		std::unique_lock<std::shared_mutex> lm (_processor_lock);
		setup_invisible_processors ();
		configure_processors_unlocked (nullptr);
		publish_process_list ();
	}
}

void
Route::add_send_to_internal_return (InternalSend* s)
{
	if (_intreturn) {
		_intreturn->add_send (s);
	}
}

void
Route::remove_send_from_internal_return (InternalSend* s)
{
	if (_intreturn) {
		_intreturn->remove_send (s);
	}
}

void
Route::listen_position_changed ()
{
	if (!_monitor_send) {
		return;
	}
	{
		std::unique_lock<std::shared_mutex> lm (_processor_lock);
		setup_invisible_processors ();
		configure_processors_unlocked (nullptr);
		publish_process_list ();
	}
	processors_changed (RouteProcessorChange ());
}

void
Route::watch_processor (std::shared_ptr<Processor> const& p)
{
	ZELT::ScopedConnectionList& c = _processor_watches[p.get ()];
	c.drop_connections ();
	/* switched on or off, or given a latency of the user's, it changes what the
	 * route delays (only active processors count): the compensation is computed
	 * again, or a bypassed plug-in's latency would still be made up for and the
	 * track play that much early */
	p->ActiveChanged.connect_same_thread (c, [this] () { _session.request_latency_update (); });
	p->LatencyChanged.connect_same_thread (c, [this] () { _session.request_latency_update (); });
	if (p != _amp && p != _meter && !is_internal_processor (p)) {
		/* a plug-in, send or insert of the user's switched on or off, however it came
		 * onto the route (added now or loaded with the session) */
		p->ActiveChanged.connect_same_thread (c, [this] () { _session.set_dirty (); });
	}
	/* a return given more or fewer inputs: its fader and meter are sized for
	 * its ports when the route configures, so the route configures again */
	std::shared_ptr<Return> ret = std::dynamic_pointer_cast<Return> (p);
	if (ret && ret->input ()) {
		ret->input ()->changed.connect_same_thread (c, [this] (IOChange change, void*) {
			if (!(change.type & IOChange::ConfigurationChanged)) {
				return;
			}
			{
				std::unique_lock<std::shared_mutex> lm (_processor_lock);
				suspend_process_list ();
				configure_processors_unlocked (nullptr);
				publish_process_list ();
			}
			processors_changed (RouteProcessorChange ());
		});
	}
	std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (p);
	if (!pi) {
		return;
	}
	/* a drawn pin map changes no processor of the route: views that show pin
	 * maps follow the insert itself, the others may ignore this change */
	pi->PluginMapChanged.connect_same_thread (c, [this] () {
		_session.set_dirty ();
		processors_changed (RouteProcessorChange (RouteProcessorChange::PinMapChange, false));
	});
}

void
Route::watch_rest (ProcessorList const& procs)
{
	/* The sends' levels (what ramps as a send runs): a processor switched on or
	 * off tells its route itself (Processor::activate), and so do a plug-in
	 * insert's controls; the fader, trim, polarity and mute are the route's own
	 * controls. (One connection a send: a session's sends are many.) */
	std::map<Processor const*, RestWatch> now;
	for (auto const& p : procs) {
		auto i = _rest_watches.find (p.get ());
		if (i != _rest_watches.end () && !i->second.of.owner_before (p) && !p.owner_before (i->second.of)) {
			now.emplace (p.get (), std::move (i->second));
			continue;
		}
		std::shared_ptr<Send> s = std::dynamic_pointer_cast<Send> (p);
		if (!s || !s->gain_control ()) {
			continue;
		}
		RestWatch w { p, std::unique_ptr<ZELT::ScopedConnectionList> (new ZELT::ScopedConnectionList) };
		s->gain_control ()->Changed.connect_same_thread (*w.connections, [this] (bool, ZELT::Controllable::GroupControlDisposition) { unsettle (); });
		now.emplace (p.get (), std::move (w));
	}
	/* (those left behind are dropped with their connections) */
	_rest_watches.swap (now);
}

void
Route::watch_controls (Automatable& a, ZELT::ScopedConnectionList& c)
{
	/* a value changed while the chain rests is what it starts from when sound
	 * comes: a fader's, mute's or send's ramp towards it is run on the silence now */
	for (auto const& i : a.controls ()) {
		i.second->Changed.connect_same_thread (c, [this] (bool, ZELT::Controllable::GroupControlDisposition) { unsettle (); });
	}
}

/* ---- graph */

bool
Route::direct_feeds_according_to_reality (std::shared_ptr<Route> other, bool* via_send_only) const
{
	if (!other || other.get () == this) {
		return false;
	}
	if (_output->connected_to (other->input ())) {
		if (via_send_only) *via_send_only = false;
		return true;
	}
	std::shared_lock<std::shared_mutex> lm (_processor_lock);
	for (auto const& p : _processors) {
		std::shared_ptr<InternalSend> is = std::dynamic_pointer_cast<InternalSend> (p);
		if (is) {
			if (is->feeds (other) && !is->allow_feedback ()) {
				if (via_send_only) *via_send_only = true;
				return true;
			}
			continue;
		}
		std::shared_ptr<IOProcessor> iop = std::dynamic_pointer_cast<IOProcessor> (p);
		if (iop && iop != _main_outs && iop->feeds (other)) {
			if (via_send_only) *via_send_only = true;
			return true;
		}
	}
	return false;
}

bool
Route::direct_feeds_according_to_graph (std::shared_ptr<Route> other, bool* via_send_only) const
{
	return direct_feeds_according_to_reality (other, via_send_only);
}

bool
Route::feeds (std::shared_ptr<Route> other, bool* via_send_only) const
{
	if (!other || other.get () == this) {
		return false;
	}
	const bool r = _session.route_feeds (this, other.get ());
	if (r && via_send_only) {
		*via_send_only = false;
		direct_feeds_according_to_reality (other, via_send_only);
	}
	return r;
}

std::set<std::shared_ptr<Route>>
Route::signal_sources (bool via_sends_only)
{
	std::set<std::shared_ptr<Route>> r;
	std::shared_ptr<RouteList const> all = _session.get_routes ();
	std::shared_ptr<Route> self = shared_route ();
	for (auto const& o : *all) {
		if (o == self) continue;
		bool vso = false;
		if (o->direct_feeds_according_to_reality (self, &vso)) {
			if (!via_sends_only || vso) r.insert (o);
		}
	}
	return r;
}

/* ---- latency */

samplecnt_t
Route::update_signal_latency (bool apply_to_delayline)
{
	samplecnt_t l = 0;
	{
		std::shared_lock<std::shared_mutex> lm (_processor_lock);
		for (auto const& p : _processors) {
			if (p->active ()) {
				l += p->effective_latency ();
			}
		}
	}
	if (l != _signal_latency) {
		_signal_latency = l;
		signal_latency_changed ();
	}
	(void) apply_to_delayline;
	return l;
}

void
Route::set_latency_compensation (samplecnt_t l)
{
	if (l < 0) l = 0;
	if (l != _latency_compensation) {
		_latency_compensation = l;
		if (_delayline) {
			_delayline->set_delay (l);
		}
	}
}

void
Route::apply_latency_compensation ()
{
	if (_delayline) {
		_delayline->set_delay (_latency_compensation);
	}
}

samplecnt_t
Route::playback_latency (bool incl_downstream) const
{
	if (incl_downstream) {
		return _signal_latency + _latency_compensation + _output->connected_latency (true);
	}
	return _signal_latency;
}

samplecnt_t
Route::set_private_port_latencies (bool playback) const
{
	return _signal_latency;
}

void
Route::set_public_port_latencies (samplecnt_t value, bool playback) const
{
	_input->set_public_port_latencies (value, playback);
	_output->set_public_port_latencies (value, playback);
}

/* ---- process thread */

void
Route::set_block_size (pframes_t n)
{
	_block_size = n;
	std::shared_lock<std::shared_mutex> lm (_processor_lock);
	for (auto const& p : _processors) {
		std::shared_ptr<InternalSend> is = std::dynamic_pointer_cast<InternalSend> (p);
		if (is) is->set_block_size (n);
		std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (p);
		if (pi) pi->set_block_size (n);
	}
}

bool
Route::inputs_fit (ProcessBlock const& b)
{
	/* The input gains ports before the route hears of it and reconfigures: until the
	 * block of the new configuration is published, a cycle would hand the processors
	 * more channels than they and the buffers were made for. */
	return b.input->n_ports () <= b.max_streams;
}

void
Route::fill_buffers_with_input (BufferSet& bufs, IO* io, pframes_t nframes)
{
	const ChanCount ins = io->n_ports ();
	bufs.set_count (ChanCount::max (ins, ChanCount (_default_type, ins.n_total () ? 0 : 1)));
	if (ins.n_total () == 0) {
		bufs.silence (nframes);
		return;
	}
	io->collect_input (bufs, nframes);
	/* MIDI buffers that the IO did not fill start empty */
	for (uint32_t i = ins.n_midi (); i < bufs.count ().n_midi (); ++i) {
		bufs.get_midi (i).clear ();
	}
}

namespace {

/* Input below -180 dBFS is silence: no converter gives it (a 24-bit one's last
 * bit is -144 dBFS), only what is left of a decay upstream reads so low. What a
 * chain gives counts as silence below -120 dBFS: the console's own noise floor
 * (its input stages' and the master's dither, -150 to -135 dBFS) and the last
 * of a filter's ring, which nothing plays out while the transport stands. */
const float input_floor = 1e-9f;
const float output_floor = 1e-6f;

bool
quiet (BufferSet const& bufs, pframes_t nframes, float floor)
{
	for (uint32_t i = 0; i < bufs.count ().n_midi (); ++i) {
		if (!bufs.get_midi (i).empty ()) {
			return false;
		}
	}
	for (uint32_t i = 0; i < bufs.count ().n_audio (); ++i) {
		/* (a NaN reads as sound) */
		if (!(compute_peak (bufs.get_audio (i).data (), nframes, 0.f) <= floor)) {
			return false;
		}
	}
	return true;
}

} // namespace

samplecnt_t
Route::rest_hold (ProcessBlock const& b, uint32_t from)
{
	samplecnt_t tails = 0, settle = 0;
	for (uint32_t i = from; i < b.nprocs; ++i) {
		const samplecnt_t t = b.procs[i].p->rest_tail ();
		if (t == Processor::unknown_tail) {
			return Processor::unknown_tail;
		}
		/* one after the other: a reverb's tail starts where the delay before it ends */
		tails += t;
		settle = std::max (settle, b.procs[i].p->rest_settle ());
	}
	return tails + settle;
}

bool
Route::chain_settled (ProcessBlock const& b, uint32_t from)
{
	for (uint32_t i = from; i < b.nprocs; ++i) {
		if (!b.procs[i].p->settled ()) {
			return false;
		}
	}
	return true;
}

void
Route::keep_outputs_silent (pframes_t nframes)
{
	AudioBackend* be = _session.engine ().cycle_backend ();
	if (!be || be != _outputs_silent_on || nframes > _outputs_silent_for) {
		_output->silence (nframes);
		_outputs_silent_on = be && be->keeps_port_buffers () ? be : nullptr;
		_outputs_silent_for = nframes;
	}
}

bool
Route::stays_at_rest (ProcessBlock const& b, pframes_t nframes)
{
	/* (what the chain's own look at its input would see, asked of the
	 * backend's silence marks instead: the return of the sends to the route,
	 * the one processor run before that look, adds nothing in a cycle in
	 * which no send gave anything) */
	if (!_resting.load (std::memory_order_relaxed) || _rest_unsettled.load (std::memory_order_relaxed) || b.serial != _rest_serial
	    || b.tap_at > 1 || _session.transport_speed () != 0 || _export_tap_users.load (std::memory_order_relaxed) != 0
	    || _sends_fed_in.load (std::memory_order_relaxed) == _session.cycle_count () || (is_monitor () && _session.listening ())) {
		return false;
	}
	/* (asked again only once a mark anywhere went or a connection changed) */
	AudioBackend* be = _session.engine ().cycle_backend ();
	const uint64_t g = be ? be->silence_generation () : 0;
	if (!g || g != _inputs_silent_at) {
		_inputs_silent_at = 0;
		if (!b.input->inputs_silent (nframes)) {
			return false;
		}
		_inputs_silent_at = g;
	}
	keep_outputs_silent (nframes);
	return true;
}

void
Route::process_output_buffers (BufferSet& bufs, samplepos_t start, samplepos_t end, pframes_t nframes, bool, bool)
{
	ProcessBlock const& b = *_rt_block.load (std::memory_order_acquire);
	/* Resting: a chain that hears only silence while the transport stands,
	 * and whose tails have all come out, gives silence without running. What
	 * an internal return brings is the route's input too: it runs first. */
	const bool may_rest = _session.transport_speed () == 0 && _export_tap_users.load (std::memory_order_relaxed) == 0;
	if (!may_rest || b.serial != _rest_serial) {
		_outputs_silent_on = nullptr;
		_rest_serial = b.serial;
		_silent_for = 0;
		_resting.store (false, std::memory_order_relaxed);
		run_processors (b, bufs, start, end, nframes);
		return;
	}
	const uint32_t from = std::min (b.tap_at, b.nprocs);
	run_processors (b, bufs, start, end, nframes, 0, from);
	if (!quiet (bufs, nframes, input_floor)) {
		_outputs_silent_on = nullptr;
		/* sound: the chain runs at once, from this cycle's first sample */
		_silent_for = 0;
		_resting.store (false, std::memory_order_relaxed);
		run_processors (b, bufs, start, end, nframes, from);
		return;
	}
	if (_resting.load (std::memory_order_relaxed) && !_rest_unsettled.load (std::memory_order_relaxed)) {
		/* what the chain would give: silence on the route's outputs (a
		 * processor that rests has none of its own) */
		keep_outputs_silent (nframes);
		return;
	}
	_outputs_silent_on = nullptr;
	/* silence, but not yet for long enough (or something unsettled the chain) */
	_silent_for += nframes;
	run_processors (b, bufs, start, end, nframes, from);
	const samplecnt_t hold = rest_hold (b, from);
	bool rest = hold != Processor::unknown_tail && _silent_for >= hold && quiet (bufs, nframes, output_floor);
	if (rest) {
		/* taken before the processors are asked: what unsettles the chain while
		 * they are is looked at in the next cycle */
		if (_rest_unsettled.load (std::memory_order_relaxed)) {
			_rest_unsettled.exchange (false, std::memory_order_acquire);
		}
		rest = chain_settled (b, from);
	}
	_resting.store (rest, std::memory_order_relaxed);
}

uint32_t
Route::n_export_tap_channels () const
{
	return std::max<uint32_t> (1, _input ? _input->n_ports ().n_audio () : 0);
}

void
Route::add_export_tap ()
{
	std::lock_guard<std::mutex> lm (_export_tap_lock);
	const uint32_t chans = n_export_tap_channels ();
	const pframes_t frames = std::max<pframes_t> (_session.get_block_size (), 8192);
	ExportTap* t = _export_tap.load (std::memory_order_acquire);
	if (_export_tap_users.load () == 0 && (!t || t->n_channels () != chans || t->capacity () < _session.get_block_size ())) {
		/* nothing reads the old one: a cycle still copying into it ends first */
		ExportTap* old = _export_tap.exchange (new ExportTap (chans, frames), std::memory_order_acq_rel);
		if (old) {
			_session.engine ().wait_for_running_cycle ();
			delete old;
		}
	}
	_export_tap_users.fetch_add (1, std::memory_order_acq_rel);
}

void
Route::remove_export_tap ()
{
	std::lock_guard<std::mutex> lm (_export_tap_lock);
	if (_export_tap_users.load () > 0) {
		_export_tap_users.fetch_sub (1, std::memory_order_acq_rel);
	}
}

Sample const*
Route::export_tap_channel (uint32_t c, pframes_t nframes) const
{
	if (_export_tap_users.load (std::memory_order_acquire) == 0) {
		return nullptr;
	}
	ExportTap const* t = _export_tap.load (std::memory_order_acquire);
	return t && nframes <= t->capacity () ? t->channel (c, _session.engine ().cycle_serial ()) : nullptr;
}

void
Route::run_processors (ProcessBlock const& b, BufferSet& bufs, samplepos_t start, samplepos_t end, pframes_t nframes, uint32_t from, uint32_t to)
{
	const double speed = _session.transport_speed ();
	ProcessBlock::Entry const* const procs = b.procs;
	/* told with the block it belongs to, so that it never runs with another block's order */
	if (b.main_outs) {
		b.main_outs->set_outputs_read_after (b.outputs_read_after);
	}
	const uint32_t n = std::min (to, b.nprocs);
	/* touch every processor first so that their memory arrives together */
	for (uint32_t i = from; i < n; ++i) {
		__builtin_prefetch (procs[i].p);
		__builtin_prefetch (&procs[i].p->_pending_active);
		if (procs[i].state) {
			/* (the line it names and the next: what prefetch_run reads may run on) */
			__builtin_prefetch (procs[i].state);
			__builtin_prefetch (static_cast<char const*> (procs[i].state) + 64);
		}
	}
	ExportTap* const tap = _export_tap_users.load (std::memory_order_acquire) > 0 ? _export_tap.load (std::memory_order_acquire) : nullptr;
	for (uint32_t i = from; i < n; ++i) {
		ProcessBlock::Entry const& e = procs[i];
		if (tap && i == b.tap_at) {
			tap->capture (bufs, nframes, _session.engine ().cycle_serial ());
		}
		if (i + 1 < n) {
			/* what the next one reads comes while this one runs */
			procs[i + 1].p->prefetch_run ();
		}
		if (!e.always && !e.p->active ()) {
			continue;
		}
		e.p->run (bufs, start, end, speed, nframes, true);
	}
	if (tap && n == b.nprocs && b.tap_at >= n) {
		tap->capture (bufs, nframes, _session.engine ().cycle_serial ());
	}
	if (n > b.tap_at) {
		/* (after they ran: what they told is seen with it) */
		_ran_since_notices.store (true, std::memory_order_release);
	}
}

int
Route::roll (pframes_t nframes, samplepos_t start, samplepos_t end, bool&)
{
	return no_roll (nframes, start, end, false);
}

int
Route::no_roll (pframes_t nframes, samplepos_t start, samplepos_t end, bool)
{
	ProcessBlock const& b = *_rt_block.load (std::memory_order_acquire);
	if (!b.active || !b.input) {
		silence (nframes);
		return 0;
	}
	if (!inputs_fit (b)) {
		silence (nframes);
		return 0;
	}
	if (stays_at_rest (b, nframes)) {
		Automatable::automation_run (start, nframes);
		b.pannable->automation_run (start, nframes);
		return 0;
	}
	BufferSet& bufs = _session.get_route_buffers (b.max_streams, false);
	fill_buffers_with_input (bufs, b.input, nframes);
	if (is_monitor () && _session.listening ()) {
		/* while something is listened to, the monitor hears only the listen sends
		 * and the hardware inputs listened to */
		for (uint32_t i = 0; i < bufs.count ().n_audio (); ++i) {
			bufs.get_audio (i).silence (nframes);
		}
		_session.engine ().monitor_port ().monitor (bufs, nframes);
	}
	Automatable::automation_run (start, nframes);
	b.pannable->automation_run (start, nframes);
	process_output_buffers (bufs, start, end, nframes, true, false);
	return 0;
}

int
Route::silent_roll (pframes_t nframes, samplepos_t, samplepos_t, bool&)
{
	silence (nframes);
	return 0;
}

void
Route::silence (samplecnt_t nframes)
{
	if (_output) {
		_output->silence (nframes);
	}
	ProcessBlock const& b = *_rt_block.load (std::memory_order_acquire);
	for (uint32_t i = 0; i < b.nprocs; ++i) {
		Processor* p = b.procs[i].p;
		p->silence (nframes, 0);
		if (InternalSend* is = dynamic_cast<InternalSend*> (p)) is->cycle_start (nframes);
	}
}

void
Route::flush_processors ()
{
	std::shared_lock<std::shared_mutex> lm (_processor_lock);
	for (auto const& p : _processors) p->flush_buffers (_session.get_block_size ());
}

void
Route::realtime_locate (bool for_loop_end)
{
	ProcessBlock const& b = *_rt_block.load (std::memory_order_acquire);
	for (uint32_t i = 0; i < b.nprocs; ++i) b.procs[i].p->realtime_locate (for_loop_end);
}

void
Route::realtime_handle_transport_stopped ()
{
	ProcessBlock const& b = *_rt_block.load (std::memory_order_acquire);
	for (uint32_t i = 0; i < b.nprocs; ++i) b.procs[i].p->realtime_handle_transport_stopped ();
}

void
Route::non_realtime_transport_stop (samplepos_t now, bool)
{
	Automatable::transport_stopped (now);
	for (auto const& p : processors ()) p->transport_stopped (now);
	foreach_route_pannable (*this, [now] (Automatable& a) { a.transport_stopped (now); });
}

void
Route::non_realtime_locate (samplepos_t pos)
{
	Automatable::transport_located (pos);
	_pannable->transport_located (pos);
	for (auto const& p : processors ()) p->transport_located (pos);
}

/* ---- groups */

void
Route::join_route_group (RouteGroup* rg)
{
	_route_group = rg;
	route_group_changed ();
}

void
Route::leave_route_group ()
{
	_route_group = nullptr;
	route_group_changed ();
}

/* ---- state */

void
Route::key_changed ()
{
	send_change (ZELT::PropertyChange (Properties::musical_mode));
	_session.set_dirty ();
}

void
Route::key_enforcement_policy_changed ()
{
	send_change (ZELT::PropertyChange (Properties::key_enforcement));
	_session.set_dirty ();
}

XMLNode&
Route::get_state () const
{
	return state (false);
}

XMLNode&
Route::state (bool save_template) const
{
	XMLNode* node = new XMLNode ("Route");
	node->set_property ("id", id ().to_s ());
	node->set_property ("name", name ());
	node->set_property ("default-type", std::string (_default_type.to_string ()));
	node->set_property ("strict-io", _strict_io);
	node->set_property ("active", _active);
	node->set_property ("denormal-protection", _denormal_protection);
	node->set_property ("meter-point", ZELT::enum_2_string (_pending_meter_point.load ()));
	node->set_property ("disk-io-point", (int) _disk_io_point);
	node->set_property ("meter-type", (int) _meter->meter_type ());
	node->set_property ("volume-applies-to-output", _volume_applies_to_output);
	if (_route_group) {
		node->set_property ("route-group", _route_group->name ());
	}
	node->add_child_nocopy (_presentation_info.get_state ());
	node->add_child_nocopy (_mute_master->get_state ());

	for (auto const& c : { std::static_pointer_cast<AutomationControl> (_gain_control), std::static_pointer_cast<AutomationControl> (_trim_control),
	                       std::static_pointer_cast<AutomationControl> (_mute_control), std::static_pointer_cast<AutomationControl> (_solo_control),
	                       std::static_pointer_cast<AutomationControl> (_solo_isolate_control), std::static_pointer_cast<AutomationControl> (_solo_safe_control),
	                       std::static_pointer_cast<AutomationControl> (_phase_control), std::static_pointer_cast<AutomationControl> (_volume_control),
	                       std::static_pointer_cast<AutomationControl> (_monitoring_control), _master_send_enable_control }) {
		if (c) {
			node->add_child_nocopy (c->get_state ());
		}
	}
	node->add_child_nocopy (_pannable->get_state ());
	node->add_child_nocopy (_input->get_state ());
	node->add_child_nocopy (_output->get_state ());

	{
		std::shared_lock<std::shared_mutex> lm (_processor_lock);
		for (auto const& p : _processors) {
			if (p == _monitor_send) {
				continue;
			}
			XMLNode& pn = p->get_state ();
			if (p == _amp) pn.set_property ("type", std::string ("amp"));
			else if (p == _trim) pn.set_property ("type", std::string ("trim"));
			else if (p == _meter) pn.set_property ("type", std::string ("meter"));
			else if (p == _main_outs) pn.set_property ("type", std::string ("main-outs"));
			else if (p == _volume) pn.set_property ("type", std::string ("main-volume"));
			else if (p == _intreturn) pn.set_property ("type", std::string ("intreturn"));
			else if (p == _polarity) pn.set_property ("type", std::string ("polarity"));
			else if (p == _delayline) pn.set_property ("type", std::string ("delay"));
			node->add_child_nocopy (pn);
		}
	}
	node->add_child_nocopy (Slavable::get_state ());
	if (own_key () || key_enforcement_policy () != NoKeyEnforcement) {
		node->add_child_nocopy (scale_state ());
	}
	if (_strip) {
		node->add_child_nocopy (_strip->get_state ());
	}
	if (_praxel_bus_number) {
		node->set_property ("praxel-bus-number", _praxel_bus_number);
	}
	if (!_comment.empty ()) {
		XMLNode* cmt = node->add_child ("Comment");
		cmt->add_content (_comment);
	}
	if (_extra_xml) {
		node->add_child_copy (*_extra_xml);
	}
	(void) save_template;
	return *node;
}

int
Route::set_state (XMLNode const& node, int version)
{
	if (node.name () != "Route") {
		return -1;
	}
	set_id (node);
	std::string s;
	bool yn;
	if (node.get_property ("name", s)) {
		SessionObject::set_name (s);
	}
	/* what its controls and processors cannot name themselves is said of the route */
	Session::LoadPlace place (_session, "route \"" + name () + "\"");
	if (node.get_property ("strict-io", yn)) {
		_strict_io = yn;
	}
	if (node.get_property ("denormal-protection", yn)) {
		_denormal_protection = yn;
	}
	if (node.get_property ("volume-applies-to-output", yn)) {
		_volume_applies_to_output = yn;
	}
	int di;
	if (node.get_property ("disk-io-point", di)) {
		if (di < DiskIOPreFader || di > DiskIOCustom) {
			_session.note_load_problem ("route \"" + name () + "\": its disk I/O point " + std::to_string (di) + " is not one there is; it records and plays before the fader");
			di = DiskIOPreFader;
		}
		_disk_io_point = (DiskIOPoint) di;
	}
	if (node.get_property ("comment", s)) {
		_comment = s;
	}
	node.get_property ("praxel-bus-number", _praxel_bus_number);

	bool had_input = false;
	bool had_output = false;
	for (auto c : node.children ()) {
		if (c->name () == PresentationInfo::state_node_name) {
			_presentation_info.set_state (*c, version);
		} else if (c->name () == "MuteMaster") {
			_mute_master->set_state (*c, version);
		} else if (c->name () == "Controllable") {
			std::string pn;
			if (!c->get_property ("parameter", pn)) continue;
			AutomationType t = automation_type_from_symbol (pn);
			std::shared_ptr<AutomationControl> ac;
			switch (t) {
			case GainAutomation: ac = _gain_control; break;
			case TrimAutomation: ac = _trim_control; break;
			case MuteAutomation: ac = _mute_control; break;
			case SoloAutomation: ac = _solo_control; break;
			case SoloIsolateAutomation: ac = _solo_isolate_control; break;
			case SoloSafeAutomation: ac = _solo_safe_control; break;
			case PhaseAutomation: ac = _phase_control; break;
			case MainOutVolume: ac = _volume_control; break;
			case MonitoringAutomation: ac = _monitoring_control; break;
			case MasterSendEnable: ac = _master_send_enable_control; break;
			default: break;
			}
			if (ac) {
				ac->set_state (*c, version);
			}
		} else if (c->name () == "Pannable") {
			_pannable->set_state (*c, version);
		} else if (c->name () == IO::state_node_name) {
			std::string dir;
			c->get_property ("direction", dir);
			if (dir == "Input") {
				_input->set_state (*c, version);
				had_input = true;
			} else {
				_output->set_state (*c, version);
				had_output = true;
			}
		} else if (c->name () == "Slavable") {
			Slavable::set_state (*c, version);
		} else if (c->name () == ScaleProvider::scale_state_node_name) {
			set_scale_state (*c);
		} else if (c->name () == "ChannelStrip") {
			/* the styles choose the inserts that the saved processors go into */
			if (_strip) {
				_strip->set_state (*c, version);
			}
		} else if (c->name () == "Comment") {
			_comment = c->content ();
			if (_comment.empty () && !c->children ().empty ()) {
				_comment = c->children ().front ()->content ();
			}
		} else if (c->name () == "Extra") {
			save_extra_xml (node);
		}
	}
	/* the mute master's saved state sets the control */
	_mute_control->Changed (false, ZELT::Controllable::NoGroup);
	if (_master_send_enable_control && _main_outs) {
		_main_outs->set_unassigned (_master_send_enable_control->get_value () < 0.5);
	}

	if (node.get_property ("meter-point", s)) {
		/* an unknown or out-of-range name meters after the fader */
		MeterPoint mp = MeterPostFader;
		try {
			mp = ZELT::string_2_enum (s, mp);
		} catch (ZELT::unknown_enumeration const&) {
		}
		if (mp < MeterInput || mp > MeterCustom) {
			mp = MeterPostFader;
		}
		_pending_meter_point = mp;
		_meter_point = mp;
	}
	if (node.get_property ("meter-type", di)) {
		/* one kind of meter, or several of them together */
		if (di <= 0 || di > 2 * MeterMCP - 1) {
			_session.note_load_problem ("route \"" + name () + "\": its meter type " + std::to_string (di) + " is not one there is; it meters peaks");
			di = MeterPeak;
		}
		_meter->set_meter_type ((MeterType) di);
	}
	if (!had_input || !had_output) {
		/* ports of its kind again, a stereo pair of audio (one MIDI port), for the user to connect */
		for (std::shared_ptr<IO> io : { _input, _output }) {
			if ((io == _input ? had_input : had_output) || !io || io->n_ports ().n_total () > 0) {
				continue;
			}
			const DataType t = io == _output && !dynamic_cast<MidiTrack*> (this) ? DataType (DataType::AUDIO) : io->default_type ();
			io->ensure_io (ChanCount (t, t == DataType::MIDI ? 1 : 2), false, this);
		}
		_session.note_load_problem ("route \"" + name () + "\": its " + (had_input ? "outputs" : had_output ? "inputs" : "inputs and outputs") +
		                            " are missing from the state; it was given new ones, not connected");
	}
	set_processor_state (node, version);
	if (node.get_property ("active", yn) && !yn) {
		set_active (false, this);
	}
	return 0;
}

XMLNode&
Route::get_processor_state ()
{
	XMLNode* node = new XMLNode ("Processors");
	std::shared_lock<std::shared_mutex> lm (_processor_lock);
	for (auto const& p : _processors) {
		node->add_child_nocopy (p->get_state ());
	}
	return *node;
}

void
Route::set_processor_state (XMLNode const& node, int version)
{
	ProcessorList n;
	std::vector<std::shared_ptr<BusSend>> bus_sends;
	std::shared_ptr<SurroundSend> surround;
	for (auto c : node.children ()) {
		if (c->name () != Processor::state_node_name) continue;
		std::string type;
		c->get_property ("type", type);
		std::shared_ptr<Processor> p;
		if (type == "surround-send") {
			/* the surround send goes where the route puts it; its target is found once
			 * every route exists */
			std::shared_ptr<SurroundSend> ss (new SurroundSend (_session, _mute_master, shared_route (), std::shared_ptr<Route> ()));
			ss->set_owner (this);
			ss->set_state (*c, version);
			surround = ss;
			continue;
		}
		if (type == "surround-return") {
			if (_surround_return) _surround_return->set_state (*c, version);
			continue;
		}
		if (type == "bus-send") {
			/* the route puts its bus sends where their pick-up point says */
			uint32_t bus = 0;
			c->get_property ("bus", bus);
			uint32_t index = 0;
			while (bus_for_send_index (index) != 0 && bus_for_send_index (index) != bus) ++index;
			if (bus == 0 || bus_for_send_index (index) != bus) continue;
			std::shared_ptr<BusSend> bs (new BusSend (_session, _pannable, _mute_master, shared_route (), bus));
			bs->set_state (*c, version);
			adopt_bus_send (bs);
			if (bus_sends.size () <= index) bus_sends.resize (index + 1);
			bus_sends[index] = bs;
			continue;
		}
		if (type == "amp") p = _amp;
		else if (type == "trim") p = _trim;
		else if (type == "meter") p = _meter;
		else if (type == "main-outs") p = _main_outs;
		else if (type == "main-volume") p = _volume;
		else if (type == "intreturn") p = _intreturn;
		else if (type == "polarity") p = _polarity;
		else if (type == "delay") p = _delayline;
		else if (type == "monitor") p = _monitor_processor;
		else if (type == "listen") {
			/* the listen send is made again when the monitor section exists */
			continue;
		} else if (type == "intsend" || type == "foldback") {
			Delivery::Role r = type == "foldback" ? Delivery::Foldback : Delivery::Aux;
			std::shared_ptr<InternalSend> is (new InternalSend (_session, _pannable, _mute_master, shared_route (), std::shared_ptr<Route> (), r, true));
			is->set_state (*c, version);
			p = is;
		} else if (type == "send") {
			std::shared_ptr<Send> snd (new Send (_session, _pannable, _mute_master, Delivery::Send, true));
			snd->set_state (*c, version);
			p = snd;
		} else if (type == "return") {
			std::shared_ptr<Return> ret (new Return (_session));
			ret->set_state (*c, version);
			p = ret;
		} else if (type == "port") {
			std::shared_ptr<PortInsert> pi (new PortInsert (_session, _pannable, _mute_master));
			pi->set_state (*c, version);
			p = pi;
		} else if (c->has_property ("channelstrip") && c->has_property ("unique-id")) {
			/* a console processor: the strip has it already and takes the values */
			if (_strip && _strip->adopt_state (*c, version)) {
				continue;
			}
			p = plugin_processor_from_state (*c, version);
		} else {
			p = plugin_processor_from_state (*c, version);
		}
		if (!p) continue;
		if (p == _amp || p == _trim || p == _meter || p == _main_outs || p == _volume || p == _intreturn || p == _polarity || p == _delayline || p == _monitor_processor) {
			p->set_state (*c, version);
		}
		p->set_owner (this);
		n.push_back (p);
	}
	if (n.empty ()) {
		return;
	}
	{
		std::unique_lock<std::shared_mutex> lm (_processor_lock);
		_processors = n;
		if (!bus_sends.empty ()) {
			bus_sends.resize (std::max (bus_sends.size (), _bus_sends.size ()));
			for (size_t i = 0; i < bus_sends.size (); ++i) {
				if (!bus_sends[i] && i < _bus_sends.size ()) bus_sends[i] = _bus_sends[i];
			}
			_bus_sends = bus_sends;
		}
		if (surround) {
			_surround_send = surround;
		}
		setup_invisible_processors ();
		configure_processors_unlocked (nullptr);
		publish_process_list ();
	}
	_processor_watches.clear ();
	for (auto const& p : n) {
		watch_processor (p);
	}
	processors_changed (RouteProcessorChange ());
}

std::shared_ptr<Processor>
Route::plugin_processor_from_state (XMLNode const& node, int version)
{
	std::string type, uid, pname;
	node.get_property ("type", type);
	node.get_property ("unique-id", uid);
	node.get_property ("name", pname);
	PluginType pt;
	std::string why;
	if (Session::get_disable_all_loaded_plugins ()) {
		/* safe mode, to open a session one of whose plug-ins fails: none is
		 * created (one that crashes while it starts would take the session down
		 * again); each stays as it was saved, inactive, and is saved back so */
		return std::shared_ptr<UnknownProcessor> (new UnknownProcessor (_session, node));
	}
	if (!plugin_type_from_name (type, pt)) {
		why = "its kind of plug-in (\"" + type + "\") is not one this program loads";
	} else if (uid.empty ()) {
		why = "the session does not say which plug-in it is";
	} else {
		PluginPtr plugin;
		PluginInfoPtr info;
		std::string script_why;
		std::string held;
		if (pt == Lua && ScriptHold::holding () && LuaProc::script_of_state (node, held) && ScriptHold::holds (held)) {
			/* its script waits for the user: kept as it was saved, inactive, not run */
			std::shared_ptr<UnknownProcessor> u (new UnknownProcessor (_session, node));
			u->hold_script (held);
			return u;
		}
		if (pt == Lua) {
			/* a scripted plug-in comes with its script: the session's own, not the folders' */
			PluginLoadFailure::clear ();
			plugin = LuaProc::from_state (_session, node);
			script_why = PluginLoadFailure::take ();
			if (plugin) {
				info = std::const_pointer_cast<PluginInfo> (plugin->info ());
			}
		}
		if (!plugin) {
			info = PluginManager::instance ().find_plugin (pt, uid);
			PluginLoadFailure::clear ();
			plugin = info ? info->load (_session) : PluginPtr ();
		}
		const std::string loader_why = PluginLoadFailure::take ();
		if (!info && !script_why.empty ()) {
			why = "its script cannot run: " + script_why;
		} else if (!info) {
			/* installed and broken is not the same as not there: the scan knows why */
			std::string where;
			const std::string scan_why = PluginManager::instance ().scan_failure (pt, uid, where);
			if (scan_why.empty ()) {
				why = "it is not installed here (no " + type + " plug-in \"" + uid + "\" was found)";
			} else {
				why = "it is installed (\"" + where + "\") but the plug-in scan left it out: " + scan_why;
			}
		} else if (!plugin) {
			why = "it is installed (\"" + info->path + "\") but could not be loaded or started";
			/* the loader's own words say what to look at */
			if (!loader_why.empty ()) {
				why += ": " + loader_why;
			}
		}
		if (plugin) {
			std::shared_ptr<PluginInsert> pi (new PluginInsert (_session, plugin));
			pi->set_state (node, version);
			/* a session opened with its plug-ins switched off (to find one that misbehaves) */
			if (Session::get_bypass_all_loaded_plugins ()) {
				pi->deactivate ();
			}
			return pi;
		}
	}
	/* a plug-in that cannot be had here (not installed, or failing): kept as it was
	 * saved, inactive, and saved back unchanged */
	_session.note_unknown_processor (pname.empty () ? type : pname, name (), why);
	std::shared_ptr<UnknownProcessor> u (new UnknownProcessor (_session, node));
	return u;
}

std::vector<std::shared_ptr<UnknownProcessor>>
Route::held_script_processors () const
{
	std::vector<std::shared_ptr<UnknownProcessor>> h;
	std::shared_lock<std::shared_mutex> lm (_processor_lock);
	for (auto const& p : _processors) {
		std::shared_ptr<UnknownProcessor> u = std::dynamic_pointer_cast<UnknownProcessor> (p);
		if (u && u->holds_script ()) {
			h.push_back (u);
		}
	}
	return h;
}

void
Route::run_held_scripts ()
{
	for (std::shared_ptr<UnknownProcessor> const& u : held_script_processors ()) {
		/* made as the session's reading would have made it, in the stand-in's place */
		const XMLNode saved (u->saved ());
		std::shared_ptr<Processor> p = plugin_processor_from_state (saved, Stateful::loading_state_version);
		if (!p || std::dynamic_pointer_cast<UnknownProcessor> (p)) {
			continue;
		}
		p->set_owner (this);
		bool active = true;
		saved.get_property ("active", active);
		if (add_processor (p, std::shared_ptr<Processor> (u), nullptr, active) == 0) {
			remove_processor (u);
		}
	}
}

/* ---- plug-in inserts as people configure them */

namespace {
/* what an insert's custom configuration was, to go back to when the route refuses it */
struct InsertConfig {
	bool custom;
	uint32_t count;
	ChanCount outs;
	ChanCount preset_out;
	explicit InsertConfig (PluginInsert const& pi) : custom (pi.custom_cfg ()), count (pi.get_count ()), outs (pi.custom_out ()), preset_out (pi.preset_out ()) {}
	void restore (PluginInsert& pi) const
	{
		pi.set_custom_cfg (false);
		pi.set_preset_out (preset_out);
		if (custom) {
			pi.set_custom_cfg (true);
			pi.set_count (count);
			pi.set_outputs (outs);
		}
	}
};
}

bool
Route::change_plugin_insert (std::shared_ptr<Processor> const& proc, InsertChange const& c)
{
	{
		std::unique_lock<std::shared_mutex> lm (_processor_lock);
		if (std::find (_processors.begin (), _processors.end (), proc) == _processors.end ()) {
			return false;
		}
		if (c.needed && !c.needed ()) {
			return true;
		}
		/* the insert changes its instances, pins or buffers in place: no cycle may run
		 * it meanwhile (every way out below publishes the list again) */
		suspend_process_list ();
		if (!c.apply ()) {
			publish_process_list ();
			return false;
		}
		if (configure_processors_unlocked (nullptr) != 0 && c.undo) {
			/* the route ran before without the change */
			c.undo ();
			configure_processors_unlocked (nullptr);
			publish_process_list ();
			return false;
		}
		if (c.configured) {
			c.configured ();
		}
		publish_process_list ();
	}
	processors_changed (RouteProcessorChange ());
	if (c.announced) {
		c.announced ();
	}
	_session.set_dirty ();
	return true;
}

bool
Route::customize_plugin_insert (std::shared_ptr<Processor> proc, uint32_t count, ChanCount outs, ChanCount sinks)
{
	std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (proc);
	if (!pi || count == 0 || pi->is_channelstrip ()) {
		return false;
	}
	/* the plug-ins hosted here have pins of their own that no host can change: an
	 * instance takes its own (or none given, which keeps them) and nothing else */
	if (sinks.n_total () > 0 && sinks != pi->natural_input_streams ()) {
		return false;
	}
	const InsertConfig old (*pi);
	InsertChange c;
	c.apply = [&] () {
		pi->set_custom_cfg (true);
		pi->set_count (count);
		pi->set_outputs (outs);
		return true;
	};
	c.undo = [&] () { old.restore (*pi); };
	return change_plugin_insert (proc, c);
}

bool
Route::add_remove_sidechain (std::shared_ptr<Processor> proc, bool add)
{
	std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (proc);
	if (!pi || pi->is_channelstrip ()) {
		return false;
	}
	InsertChange c;
	c.needed = [&] () { return add != pi->has_sidechain (); };
	c.apply = [&] () { return add ? pi->add_sidechain () : pi->del_sidechain (); };
	c.undo = [&] () { add ? pi->del_sidechain () : pi->add_sidechain (); };
	c.announced = [&] () { pi->PluginConfigChanged (); };
	return change_plugin_insert (proc, c);
}

bool
Route::sidechain_fed_by (std::shared_ptr<const IO> io) const
{
	if (!io) {
		return false;
	}
	std::shared_lock<std::shared_mutex> lm (_processor_lock);
	for (auto const& p : _processors) {
		std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (p);
		if (pi && pi->sidechain_fed_by (io)) {
			return true;
		}
	}
	return false;
}

bool
Route::reset_plugin_insert (std::shared_ptr<Processor> proc)
{
	std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (proc);
	if (!pi) {
		return false;
	}
	/* the insert's own configuration always stands: no undo */
	InsertChange c;
	c.apply = [&] () {
		pi->set_custom_cfg (false);
		pi->set_preset_out (ChanCount ());
		return true;
	};
	c.configured = [&] () { pi->reset_map (false); };
	return change_plugin_insert (proc, c);
}

bool
Route::plugin_preset_output (std::shared_ptr<Processor> proc, ChanCount outs)
{
	std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (proc);
	if (!pi || !pi->has_output_presets ()) {
		return false;
	}
	const InsertConfig old (*pi);
	InsertChange c;
	c.apply = [&] () {
		pi->set_preset_out (outs);
		return true;
	};
	c.undo = [&] () { old.restore (*pi); };
	return change_plugin_insert (proc, c);
}

/* ---- console strip */

std::shared_ptr<AutomationControl>
Route::strip_control (int id, int index) const
{
	return _strip ? _strip->control (id, index) : std::shared_ptr<AutomationControl> ();
}

std::shared_ptr<ReadOnlyControl>
Route::strip_meter (int id) const
{
	return _strip ? _strip->meter (id) : std::shared_ptr<ReadOnlyControl> ();
}

std::shared_ptr<AutomationControl>
Route::eq_type_control () const
{
	return _strip ? _strip->eq_type_control () : std::shared_ptr<AutomationControl> ();
}

std::shared_ptr<AutomationControl>
Route::comp_type_control () const
{
	return _strip ? _strip->comp_type_control () : std::shared_ptr<AutomationControl> ();
}

std::shared_ptr<AutomationControl>
Route::gate_type_control () const
{
	return _strip ? _strip->gate_type_control () : std::shared_ptr<AutomationControl> ();
}

bool
Route::view_collapsed (Processor::ChannelStripType t) const
{
	return _strip && _strip->view_collapsed (t);
}

void
Route::collapse_view (Processor::ChannelStripType t, bool yn)
{
	if (_strip) {
		_strip->collapse_view (t, yn);
	}
}

void
Route::set_praxel_bus_number (uint32_t n)
{
	if (n != _praxel_bus_number) {
		_praxel_bus_number = n;
		_session.set_dirty ();
	}
}

void
Route::channel_strip_changed ()
{
	{
		std::unique_lock<std::shared_mutex> lm (_processor_lock);
		setup_invisible_processors ();
		configure_processors_unlocked (nullptr);
		publish_process_list ();
	}
	processors_changed (RouteProcessorChange ());
	ChannelStripChanged ();
	_session.request_latency_update ();
}

void
Route::deliver_processor_notices ()
{
	/* the lists of the chain as last published, held while their notices go out
	 * (what they announce may change the chain; no cast or list is made here) */
	std::shared_ptr<NoticeLists const> l;
	/* what the inserts and sends announce comes only from their runs (the
	 * process thread's automation, analysis, latency, an inline display's
	 * redraw, a bank or patch change): none while the chain rests. (Looked
	 * at before it is taken: a resting route's line is only read.) */
	if (_ran_since_notices.load (std::memory_order_relaxed) && _ran_since_notices.exchange (false, std::memory_order_acquire)) {
		std::shared_lock<std::shared_mutex> lm (_processor_lock);
		l = _notice_lists;
	}
	if (l) {
		for (auto const& pi : l->inserts) {
			pi->deliver_automation_changes ();
			pi->deliver_process_notices ();
		}
		for (auto const& s : l->sends) {
			/* what automation moved on a send's own pan */
			std::shared_ptr<PannerShell> ps = s->panner_shell ();
			if (ps && ps->is_send () && !ps->is_linked_to_route () && ps->unlinked_pannable ()) {
				ps->unlinked_pannable ()->deliver_automation_changes ();
			}
		}
	}
	/* what automation moved on the surround send's pannables */
	if (std::shared_ptr<SurroundSend> ss = surround_send ()) {
		ss->deliver_automation_changes ();
		for (uint32_t i = 0; i < ss->n_pannables (); ++i) {
			ss->pannable (i)->deliver_automation_changes ();
		}
	}
}

int
Route::save_as_template (std::string const& path, std::string const& name, std::string const& description)
{
	XMLNode& node = state (true);
	node.set_property ("name", name);
	if (!description.empty ()) {
		XMLNode* d = node.add_child ("description");
		d->add_content (description);
	}
	XMLTree tree;
	tree.set_root (&node);
	return write_file_atomically (path, tree.write_buffer ()) ? 0 : -1;
}

bool
Route::has_external_redirects () const
{
	std::shared_lock<std::shared_mutex> lm (_processor_lock);
	for (auto const& p : _processors) {
		if (std::dynamic_pointer_cast<InternalSend> (p) || std::dynamic_pointer_cast<InternalReturn> (p)) {
			continue;
		}
		if (std::dynamic_pointer_cast<Send> (p) || std::dynamic_pointer_cast<PortInsert> (p) || std::dynamic_pointer_cast<Return> (p)) {
			return true;
		}
	}
	return false;
}

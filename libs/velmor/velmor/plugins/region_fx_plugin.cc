/*
 * Runs a plug-in over a region's audio in place, with a separate set of instances for each stream
 * of reads, so that filter and delay states stay apart. configure makes the instances and scratch
 * buffers, and run does nothing until it has succeeded once. run picks a stream by offset through
 * stream_for, cuts the read into chunks and passes them to run_chunk, which goes through _out and
 * back into the caller's buffers. The streams, _out and _silence are shared with no lock here, so
 * calls must not overlap.
 */
#include <functional>
#include <algorithm>
#include <thread>

#include "zelt/xml.h"

#include "velmor/plugins/region_fx_plugin.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/plugins/plugin_types.h"
#include "velmor/control/automation_list.h"
#include "velmor/session/session.h"

using namespace VELMOR;

const std::string RegionFxPlugin::state_node_name = "RegionFXPlugin";

namespace {
/* how finely playing automation splits a read (samples), as on a route's inserts */
const pframes_t automation_step = 32;

uint32_t
ins_of (Plugin const& p)
{
	return p.input_streams ().n_audio ();
}
}

RegionFxPlugin::RegionFxPlugin (Session& s, Temporal::TimeDomain td, std::shared_ptr<Plugin> p)
	: SessionObject (s, p ? p->name () : std::string ("Region Effect"))
	, Automatable (s)
	, _time_domain (td)
{
	// Controls need a plug-in to describe them; an effect made without one gets both in set_state.
	if (p) {
		_plugins.push_back (p);
		make_controls (s, *this);
	}
}

RegionFxPlugin::~RegionFxPlugin ()
{
	for (auto const& p : _plugins) {
		p->deactivate ();
	}
	// Starts at 1 because stream 0 holds the same instances as _plugins, which the loop above has
	// already deactivated.
	for (size_t i = 1; i < _streams.size (); ++i) {
		for (auto const& p : _streams[i].plugins) {
			p->deactivate ();
		}
	}
}

// Sizes everything for the channel count. A plug-in with one input and one output on a 2-channel
// region ends up with two instances; one with two inputs and two outputs stays at a single
// instance.
bool
RegionFxPlugin::configure (uint32_t channels)
{
	if (_plugins.empty () || channels == 0) {
		return false;
	}
	std::shared_ptr<Plugin> first = _plugins.front ();
	const uint32_t ins = first->input_streams ().n_audio ();
	const uint32_t outs = first->output_streams ().n_audio ();
	if (outs == 0) {
		return false;
	}
	/* a mono effect once per channel */
	const uint32_t count = (ins == 1 && outs == 1) ? channels : 1;
	while (_plugins.size () < count) {
		std::shared_ptr<Plugin> c = first->clone ();
		if (!c) {
			return false;
		}
		// The controls hold the current values, so a new instance starts out sounding like the
		// first.
		for (auto const& pc : _plugin_controls) {
			c->set_parameter (pc.first, (float) pc.second->get_value ());
		}
		_plugins.push_back (c);
	}
	_plugins.resize (count);
	_channels = channels;
	// run cuts reads to the length of _silence, so this is also the longest chunk. It is at least
	// automation_step: with a session block of 16 the buffers still hold 32 samples, enough for an
	// automated chunk.
	const size_t block = std::max<size_t> (_session.get_block_size (), automation_step);
	// One scratch buffer per output of each instance, found at k * outs + o in run_chunk. Two mono
	// instances need 2; a stereo effect on a mono region also needs 2, though only one is copied
	// back.
	_out.assign (std::max (outs * count, channels), std::vector<float> (block, 0.f));
	_silence.assign (block, 0.f);
	for (auto const& p : _plugins) {
		p->set_block_size ((pframes_t) block);
		p->activate ();
	}
	/* a plug-in tells its latency once it has run: a block of silence, then afresh */
	{
		// All inputs point at the same silent block.
		std::vector<float*> ins (std::max<uint32_t> (1, ins_of (*first)), _silence.data ());
		std::vector<float*> outs_p (std::max<uint32_t> (1, outs));
		for (uint32_t o = 0; o < outs; ++o) {
			outs_p[o] = _out[o].data ();
		}
		PluginCycle cycle;
		first->run_pins (cycle, ins.data (), outs_p.data (), nullptr, nullptr, (pframes_t) block);
		// Zeroed again in case the plug-in wrote into its inputs: run_chunk feeds this buffer to
		// inputs that have no channel.
		std::fill (_silence.begin (), _silence.end (), 0.f);
	}
	/* the other readers' instances follow the new count when they come again */
	for (size_t i = 1; i < _streams.size (); ++i) {
		for (auto const& p : _streams[i].plugins) {
			p->deactivate ();
		}
	}
	// The fresh stream has next_offset -1 and last_run 0, so the next run from offset 0 or later
	// matches nothing, and stream_for resets the instances. That also clears what the silent block
	// above left in them.
	_streams.assign (1, Stream ());
	_streams.front ().plugins = _plugins;
	return true;
}

// Returns null when there is no plug-in or it cannot be cloned. The copy has no streams yet, so it
// must be configured before its run has any effect.
std::shared_ptr<RegionFxPlugin>
RegionFxPlugin::copy () const
{
	std::shared_ptr<Plugin> p = _plugins.empty () ? std::shared_ptr<Plugin> () : _plugins.front ()->clone ();
	if (!p) {
		return std::shared_ptr<RegionFxPlugin> ();
	}
	std::shared_ptr<RegionFxPlugin> c (new RegionFxPlugin (_session, _time_domain, p));
	for (auto const& pc : _plugin_controls) {
		if (std::shared_ptr<AutomationControl> to = c->plugin_control (pc.first)) {
			if (pc.second->alist () && to->alist ()) {
				/* the automation too, through its saved form */
				XMLNode& ls = pc.second->alist ()->get_state ();
				to->alist ()->set_state (ls, Stateful::current_state_version);
				delete &ls;
			}
			/* then the value (taking the list's state may have moved it) */
			to->set_value_unchecked (pc.second->get_value ());
		}
	}
	return c;
}

samplecnt_t
RegionFxPlugin::latency () const
{
	return _plugins.empty () ? 0 : _plugins.front ()->signal_latency ();
}

samplecnt_t
RegionFxPlugin::signal_tailtime () const
{
	return _plugins.empty () ? 0 : _plugins.front ()->signal_tailtime ();
}

std::shared_ptr<AutomationControl>
RegionFxPlugin::plugin_control (uint32_t port) const
{
	auto i = _plugin_controls.find (port);
	return i == _plugin_controls.end () ? std::shared_ptr<AutomationControl> () : i->second;
}

// A control at 0.5 gets the points (0, 0.5) and (end, 0.5), a flat line that leaves the sound as
// it was. Lists that already have points are left alone.
void
RegionFxPlugin::set_default_automation (Temporal::timepos_t const& end)
{
	for (auto const& pc : _plugin_controls) {
		std::shared_ptr<AutomationList> l = pc.second->alist ();
		if (l && l->empty ()) {
			l->add (Temporal::timepos_t (0), pc.second->get_value ());
			l->add (end, pc.second->get_value ());
		}
	}
}

void
RegionFxPlugin::update_id (ZELT::ID id)
{
	set_id (id.to_s ());
}

void
RegionFxPlugin::maybe_emit_changed_signals ()
{
	deliver_automation_changes ();
}

// After a run of 256 samples at offset 1000, this is true for 1256 and false for 1000, unless
// another stream is due there.
bool
RegionFxPlugin::continues_at (samplepos_t offset) const
{
	for (auto const& st : _streams) {
		if (st.next_offset == offset) {
			return true;
		}
	}
	return false;
}

// The new set of instances is built in a local Stream and added only when all clones succeed, so a
// failure leaves _streams as it was. Adding one can move the vector's elements: references to
// streams taken earlier must not be used afterwards.
bool
RegionFxPlugin::add_stream ()
{
	if (_streams.empty () || _streams.size () >= max_streams) {
		return false;
	}
	Stream st;
	const pframes_t block = (pframes_t) _silence.size ();
	for (auto const& own : _plugins) {
		std::shared_ptr<Plugin> c = own->clone ();
		if (!c) {
			for (auto const& p : st.plugins) {
				p->deactivate ();
			}
			return false;
		}
		c->set_block_size (block);
		c->activate ();
		st.plugins.push_back (c);
	}
	_streams.push_back (std::move (st));
	return true;
}

RegionFxPlugin::Stream&
RegionFxPlugin::stream_for (samplepos_t offset)
{
	// Counted up before use, so a stream that has run has last_run of at least 1, and 0 marks one
	// that has never run.
	++_runs;
	// The offset alone decides here, whichever thread calls, and the instances are not reset:
	// their filters and delay lines carry on from the last chunk.
	for (auto& st : _streams) {
		if (st.next_offset == offset) {
			st.last_run = _runs;
			return st;
		}
	}
	/* a reader that moved (a locate, a loop) starts afresh on its own instances; a
	 * new one gets instances of its own while there is room, else the least lately
	 * used ones */
	const std::thread::id me = std::this_thread::get_id ();
	Stream* chosen = nullptr;
	for (auto& st : _streams) {
		if (st.reader == me) {
			chosen = &st;
			break;
		}
	}
	if (!chosen) {
		Stream* unused = nullptr;
		// The stream that configure leaves behind is unused at first, so the first reader gets the
		// effect's own instances and no clones are made for it.
		for (auto& st : _streams) {
			if (st.last_run == 0) {
				unused = &st;
				break;
			}
		}
		if (unused) {
			chosen = unused;
		} else if (add_stream ()) {
			chosen = &_streams.back ();
		} else {
			// The smallest last_run is the one used longest ago: with 9, 4, 7 and 12 the second
			// stream is taken.
			chosen = &_streams.front ();
			for (auto& st : _streams) {
				if (st.last_run < chosen->last_run) {
					chosen = &st;
				}
			}
		}
	}
	chosen->reader = me;
	// Turning the instances off and on drops what they still hold from the old position, so no
	// tail from there sounds at the new one.
	for (auto const& p : chosen->plugins) {
		p->deactivate ();
		p->activate ();
	}
	chosen->last_run = _runs;
	return *chosen;
}

void
RegionFxPlugin::run_chunk (std::vector<std::shared_ptr<Plugin>> const& plugins, float* const* bufs, uint32_t channels, samplepos_t offset, pframes_t n)
{
	PluginCycle cycle;
	cycle.start = offset;
	cycle.end = offset + n;
	cycle.speed = 1.0;
	const uint32_t count = (uint32_t) plugins.size ();
	for (uint32_t k = 0; k < count; ++k) {
		Plugin& p = *plugins[k];
		const uint32_t ins = p.input_streams ().n_audio ();
		const uint32_t outs = p.output_streams ().n_audio ();
		_in_ptrs.resize (std::max<uint32_t> (1, ins));
		_out_ptrs.resize (std::max<uint32_t> (1, outs));
		/* instance k of a mono effect takes channel k; one instance takes them all */
		const uint32_t base = count > 1 ? k : 0;
		for (uint32_t i = 0; i < ins; ++i) {
			// A stereo effect on a mono region reads channel 0 on its first input and silence on
			// its second.
			_in_ptrs[i] = (base + i < channels) ? bufs[base + i] : _silence.data ();
		}
		for (uint32_t o = 0; o < outs; ++o) {
			_out_ptrs[o] = _out[k * outs + o].data ();
			/* every stream runs into these: what a plug-in leaves unwritten (the pan
			 * and gain stage while it is silent) is silence, not another reader's
			 * audio or this one's from elsewhere in the region */
			std::fill (_out_ptrs[o], _out_ptrs[o] + n, 0.f);
		}
		if (!p.run_pins (cycle, _in_ptrs.data (), _out_ptrs.data (), nullptr, nullptr, n)) {
			continue; /* held out for now: the region sounds as it is */
		}
		// Copied back only after the plug-in has run, so it never has to work in place. Outputs
		// beyond the region's channels are dropped.
		for (uint32_t o = 0; o < outs && base + o < channels; ++o) {
			std::copy (_out_ptrs[o], _out_ptrs[o] + n, bufs[base + o]);
		}
	}
}

void
RegionFxPlugin::run (float* const* bufs, uint32_t channels, samplepos_t offset, pframes_t nframes)
{
	if (_plugins.empty () || _channels == 0 || _streams.empty ()) {
		return;
	}
	Stream& st = stream_for (offset);
	// Set before the work starts, so the reader's next call finds this stream again if it goes on
	// from here.
	st.next_offset = offset + nframes;
	// Channels beyond the configured count are left as they came.
	channels = std::min (channels, _channels);
	bool automation = false;
	for (auto const& pc : _plugin_controls) {
		automation = automation || pc.second->automation_playback ();
	}
	if (&st != &_streams.front ()) {
		/* the controls set the effect's own instances as they move; a copy takes
		 * their values as it runs */
		for (auto const& pc : _plugin_controls) {
			for (auto const& p : st.plugins) {
				p->set_parameter (pc.first, (float) pc.second->get_value ());
			}
		}
	}
	const pframes_t block = (pframes_t) _silence.size ();
	// With automation playing, a read of 100 samples runs as 32, 32, 32 and 4; without it the
	// chunks are as long as the scratch buffers.
	const pframes_t step = automation ? automation_step : block;
	std::vector<float*> at (channels);
	for (pframes_t pos = 0; pos < nframes; pos += step) {
		const pframes_t n = std::min<pframes_t> (step, nframes - pos);
		if (automation) {
			for (auto const& pc : _plugin_controls) {
				double v;
				// The value at the chunk's first sample holds for the whole chunk. Where there is
				// none, the parameter keeps what it had.
				if (pc.second->automation_value_at (offset + pos, v)) {
					for (auto const& p : st.plugins) {
						p->set_parameter (pc.first, (float) v);
					}
				}
			}
		}
		for (uint32_t c = 0; c < channels; ++c) {
			at[c] = bufs[c] + pos;
		}
		run_chunk (st.plugins, at.data (), channels, offset + pos, n);
	}
}

XMLNode&
RegionFxPlugin::get_state () const
{
	XMLNode* node = new XMLNode (state_node_name);
	node->set_property ("id", id ().to_s ());
	node->set_property ("name", name ());
	if (has_user_tailtime ()) {
		node->set_property ("user-tailtime", user_tailtime ());
	}
	// Only the first instance's state is written; set_state gives it to all of them.
	std::shared_ptr<Plugin> p = plugin ();
	if (p) {
		node->set_property ("type", plugin_type_name (p->type ()));
		node->set_property ("unique-id", p->unique_id ());
		node->set_property ("count", get_count ());
		node->add_child_nocopy (p->get_state ());
	}
	add_port_states (*node, false);
	return *node;
}

int
RegionFxPlugin::set_state (XMLNode const& node, int version)
{
	set_id (node);
	std::string s;
	if (node.get_property ("name", s)) {
		SessionObject::set_name (s);
	}
	samplecnt_t tail = 0;
	if (node.get_property ("user-tailtime", tail)) {
		set_user_tailtime (tail);
	} else {
		// A state without a tail time clears one set earlier, so the old value does not outlive
		// the load.
		unset_user_tailtime ();
	}
	// A plug-in is loaded only when there is none yet; otherwise the existing instances stay and
	// take the new state.
	if (_plugins.empty ()) {
		if (PluginPtr p = load_plugin_of_state (_session, node)) {
			_plugins.push_back (p);
		}
		if (_plugins.empty ()) {
			return -1;
		}
		make_controls (_session, *this);
	}
	/* every reader's instances take the state, not only the effect's own */
	auto each_instance = [this] (std::function<void (Plugin&)> const& f) {
		for (auto const& p : _plugins) {
			f (*p);
		}
		for (size_t i = 1; i < _streams.size (); ++i) {
			for (auto const& p : _streams[i].plugins) {
				f (*p);
			}
		}
	};
	if (XMLNode const* ps = node.child (_plugins.front ()->get_state_node_name ().c_str ())) {
		each_instance ([&] (Plugin& p) { p.set_state (*ps, version); });
		/* the controls follow what the state set: the readers' copies take their values */
		for (auto const& pc : _plugin_controls) {
			pc.second->follow_plugin (_plugins.front ()->get_parameter (pc.first));
		}
	}
	// Comes after the plug-in's own state, so a port value passed to the callback replaces what
	// that state set.
	set_port_states (node, version, false, [&] (uint32_t port, float v) { each_instance ([&] (Plugin& p) { p.set_parameter (port, v); }); });
	return 0;
}

void
RegionFxPlugin::drop_references ()
{
	for (std::shared_ptr<Plugin> const& p : _plugins) {
		p->DropReferences ();
	}
	SessionObject::drop_references ();
}

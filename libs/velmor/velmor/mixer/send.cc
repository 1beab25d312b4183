/*
 * Taps a route's signal and delivers a copy, with its own panning, level, polarity and mute,
 * either to output ports (Send) or to another route (InternalSend). Both work in buffers apart
 * from the route's own, so the signal in the chain goes on unchanged. An internal send leaves its
 * result in _mixbufs and stamps it with the session's cycle count, by which has_output () tells
 * fresh data from old. Its target is kept as a pointer and as an id: loading reads only the id,
 * and after_connect () later turns it into the route.
 */
#include <cmath>
#include <cstdio>

#include "velmor/mixer/send.h"
#include "velmor/mixer/internal_return.h"
#include "velmor/mixer/amp.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/meter.h"
#include "velmor/process/buffer.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/mixer/pannable.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"
#include "velmor/control/automation_control.h"

using namespace VELMOR;

namespace {

/* Process thread: the route runs its own pannable; a send unlinked from it
 * pans with one of its own, whose automation plays here. */
void
run_own_pan_automation (std::shared_ptr<PannerShell> const& ps, samplepos_t start, pframes_t nframes)
{
	if (ps && ps->is_send () && !ps->is_linked_to_route ()) {
		// Only a pannable that already exists is asked for, so none is created in the process
		// thread.
		if (Pannable* own = ps->made_unlinked_pannable ()) {
			own->automation_run (start, nframes);
		}
	}
}

} // namespace

ZELT::Signal<void (pframes_t)> InternalSend::CycleStart;

namespace {
// The next number to hand out, shared by all sends. It starts at 1 because 0 marks a send made
// with ignore_bitslot.
uint32_t next_send_slot = 1;
}

// Picks the number and builds the name from it: with the counter at 3, an aux send gets bitslot 3
// and the name "aux 3", and the counter goes to 4. A listen send uses up a number as well unless
// ignore_bitslot is set, though its name does not show it.
std::string
Send::name_and_id_new_send (Session&, Delivery::Role r, uint32_t& bitslot, bool ignore_bitslot)
{
	if (ignore_bitslot) {
		bitslot = 0;
	} else {
		bitslot = next_send_slot++;
	}
	char buf[64];
	switch (r) {
	case Delivery::Aux:
		snprintf (buf, sizeof (buf), "aux %u", bitslot);
		break;
	case Delivery::Listen:
		return "listen";
	case Delivery::Foldback:
		snprintf (buf, sizeof (buf), "foldback %u", bitslot);
		break;
	default:
		snprintf (buf, sizeof (buf), "send %u", bitslot);
		break;
	}
	return buf;
}

Send::Send (Session& s, std::shared_ptr<Pannable> p, std::shared_ptr<MuteMaster> mm, Delivery::Role r, bool ignore_bitslot)
	: Delivery (s, p, mm, name_and_id_new_send (s, r, _bitslot, ignore_bitslot), r)
	, _metering (false)
{
	/* the name above used _bitslot before construction; keep it */
	Noktal::Parameter param (BusSendLevel);
	// One control serves as both the send's own level and the gain of its amp; set_state () finds
	// it again by the BusSendLevel parameter.
	_gain_control.reset (new GainControl (s, param));
	add_control (_gain_control);
	_amp.reset (new Amp (s, "Fader", _gain_control, true));
	_amp->activate ();
	Noktal::Parameter const pp (PhaseAutomation);
	std::shared_ptr<AutomationControl> polarity (new AutomationControl (s, pp, ParameterDescriptor (pp), std::make_shared<AutomationList> (pp, ParameterDescriptor (pp)),
	                                                                 "polarity-invert", ZELT::Controllable::Toggle));
	add_control (polarity);
	set_polarity_control (polarity);
	_meter.reset (new PeakMeter (s, name ()));
	/* (a reset asked of it reaches the route the send is on) */
	_meter->set_owner (this);
	// Internal sends have no ports of their own; they follow the inputs of their target instead.
	if (_output) {
		_output->set_pretty_name (name ());
		/* more or fewer outputs: a panner that fits them (or none) */
		_output->changed.connect_same_thread (_output_change_connection, [this] (IOChange c, void*) {
			if (c.type & IOChange::ConfigurationChanged) {
				reset_panner ();
			}
		});
	}
}

Send::~Send ()
{
}

bool
Send::display_to_user () const
{
	/* listen and foldback sends live elsewhere in the strip */
	return _role != Delivery::Listen;
}

bool
Send::set_name (std::string const& n)
{
	return Delivery::set_name (n);
}

bool
Send::has_panner () const
{
	return _panshell && _panshell->panner ();
}

bool
Send::panner_linked_to_route () const
{
	return _panshell ? _panshell->is_linked_to_route () : false;
}

void
Send::set_panner_linked_to_route (bool yn)
{
	if (_panshell) {
		_panshell->set_linked_to_route (yn);
	}
}

// The send runs its amp and meter itself from run (), so they have to be switched on and off
// together with it.
void
Send::activate ()
{
	_amp->activate ();
	_meter->activate ();
	Processor::activate ();
}

void
Send::deactivate ()
{
	_amp->deactivate ();
	_meter->deactivate ();
	Processor::deactivate ();
}

samplecnt_t
Send::signal_latency () const
{
	return 0;
}

bool
Send::can_support_io_configuration (ChanCount const& in, ChanCount& out)
{
	out = in;
	return true;
}

bool
Send::configure_io (ChanCount in, ChanCount out)
{
	if (!Delivery::configure_io (in, out)) {
		return false;
	}
	// run () pans before it applies the level, so the amp and meter see the output channels, not
	// the input ones: a mono signal sent to two ports needs both set up for two.
	const ChanCount outs = _output ? _output->n_ports () : in;
	_amp->configure_io (outs, outs);
	_meter->configure_io (outs, outs);
	return true;
}

void
Send::run (BufferSet& bufs, samplepos_t start, samplepos_t end, double speed, pframes_t nframes, bool)
{
	// The ports are silenced even when the send is off, so that they do not go on with what an
	// earlier cycle left there.
	if (!_output || !_pending_active) {
		if (_output) _output->silence (nframes);
		return;
	}
	run_own_pan_automation (_panshell, start, nframes);
	/* an external send: pan to the outputs in the send's own buffers, apply level and mute */
	BufferSet& sb = _session.get_noinplace_buffers (ChanCount::max (bufs.count (), _output->n_ports ()));
	const ChanCount outs = _output->n_ports ();
	// Panning needs at least two audio outputs and a panner; otherwise the channels are copied
	// straight across.
	if (outs.n_audio () >= 2 && _panshell && _panshell->rt_panner ()) {
		sb.set_count (ChanCount (DataType::AUDIO, outs.n_audio ()));
		_panshell->run (bufs, sb, start, end, nframes);
	} else {
		sb.set_count (bufs.count ());
		sb.read_from (bufs, nframes);
	}
	_amp->run (sb, start, end, speed, nframes, true);
	apply_polarity (sb, nframes);
	// Mute is a ramp from the gain reached in the last cycle towards target_gain (). The gain it
	// ends on is kept for the next cycle; without that each cycle would start from a stale value
	// and click. The meter comes after it and so shows what is really sent.
	_current_gain = Amp::apply_gain (sb, _session.nominal_sample_rate (), nframes, _current_gain, target_gain (), false);
	if (_metering) {
		_meter->run (sb, start, end, speed, nframes, true);
	}
	_output->copy_to_outputs (sb, DataType::AUDIO, nframes, 0);
	_output->copy_to_outputs (sb, DataType::MIDI, nframes, 0);
}

// Flips the sign of each audio sample in place, 0.5 becoming -0.5, and leaves MIDI alone. Callers
// pass the send's working buffers, never the route's.
void
Send::apply_polarity (BufferSet& bufs, pframes_t nframes)
{
	if (!polarity_inverted ()) {
		return;
	}
	for (uint32_t c = 0; c < bufs.count ().n_audio (); ++c) {
		Sample* d = bufs.get_audio (c).data ();
		for (pframes_t i = 0; i < nframes; ++i) {
			d[i] = -d[i];
		}
	}
}

XMLNode&
Send::state () const
{
	XMLNode& node = Delivery::state ();
	node.set_property ("type", std::string (_role == Delivery::Aux ? "intsend" : (_role == Delivery::Foldback ? "foldback" : (_role == Delivery::Listen ? "listen" : "send"))));
	node.set_property ("bitslot", _bitslot);
	node.set_property ("metering", _metering);
	// Written only when set; set_state () takes a missing property as false.
	if (_remove_on_disconnect) {
		node.set_property ("remove-on-disconnect", true);
	}
	return node;
}

int
Send::set_state (XMLNode const& node, int version)
{
	Delivery::set_state (node, version);
	node.get_property ("bitslot", _bitslot);
	// Keeps the counter ahead of loaded numbers: after a send with bitslot 7 is read, the next new
	// one gets 8 at least.
	if (_bitslot >= next_send_slot) {
		next_send_slot = _bitslot + 1;
	}
	node.get_property ("metering", _metering);
	if (!node.get_property ("remove-on-disconnect", _remove_on_disconnect)) {
		_remove_on_disconnect = false;
	}
	for (auto c : node.children ()) {
		if (c->name () == "Controllable") {
			std::string pn;
			if (c->get_property ("parameter", pn) && automation_type_from_symbol (pn) == BusSendLevel) {
				_gain_control->set_state (*c, version);
			}
		}
	}
	return 0;
}

std::string
Send::value_as_string (std::shared_ptr<const AutomationControl> ac) const
{
	return ac ? ac->get_user_string () : std::string ();
}

/* ---- InternalSend */

InternalSend::InternalSend (Session& s, std::shared_ptr<Pannable> p, std::shared_ptr<MuteMaster> mm, std::shared_ptr<Route> sendfrom, std::shared_ptr<Route> sendto, Delivery::Role role, bool ignore_bitslot)
	: Send (s, p, mm, role, ignore_bitslot)
	, _send_from (sendfrom)
	, _mixbufs (new BufferSet)
	, _has_output (false)
	, _ran_in_cycle (0)
	, _allow_feedback (false)
{
	// Without a target the send stays silent until use_target () gives it one, directly or through
	// after_connect ().
	if (sendto) {
		use_target (sendto);
	}
}

InternalSend::~InternalSend ()
{
	// The target was given a plain pointer to this send, which must be withdrawn before the send
	// is gone.
	if (_send_to) {
		_send_to->remove_send_from_internal_return (this);
	}
	delete _mixbufs;
}

// Switches the send to another route, or to none when sendto is null. The old target is told and
// its signals are dropped before the new one is stored, otherwise its later changes would still
// reach this send. after_connect () passes false for update_name, so a send restored from a
// session keeps its saved name.
int
InternalSend::use_target (std::shared_ptr<Route> sendto, bool update_name)
{
	if (_send_to) {
		_send_to->remove_send_from_internal_return (this);
	}
	_target_connections.drop_connections ();
	_send_to = sendto;
	if (!sendto) {
		_send_to_id = ZELT::ID ((uint64_t) 0);
		return 0;
	}
	_send_to_id = sendto->id ();
	sendto->add_send_to_internal_return (this);
	if (update_name) {
		set_name (sendto->name ());
	}
	sendto->DropReferences.connect_same_thread (_target_connections, [this] () { send_to_going_away (); });
	sendto->input ()->changed.connect_same_thread (_target_connections, [this] (IOChange c, void*) {
		if (c.type & IOChange::ConfigurationChanged) {
			target_inputs_changed ();
		}
	});
	target_io_changed ();
	return 0;
}

void
InternalSend::target_io_changed ()
{
	// Before the first configure_io () there are no channel counts to repeat; the target is then
	// taken into account when that call comes.
	if (_configured) {
		configure_io (_configured_input, _configured_output);
	}
}

void
InternalSend::target_inputs_changed ()
{
	/* the sending route's cycle may be running this send: its route sizes the chain
	 * again, pausing it meanwhile */
	if (Route* r = dynamic_cast<Route*> (owner ())) {
		r->configure_processors (nullptr);
	} else {
		target_io_changed ();
	}
}

// Answers the target's DropReferences. The shared pointer has to be let go or this send would keep
// the route alive. The id is cleared too, so that state () does not save a target that was
// deleted, unlike one that merely could not be found on loading.
void
InternalSend::send_to_going_away ()
{
	_target_connections.drop_connections ();
	_send_to.reset ();
	_send_to_id = ZELT::ID ((uint64_t) 0);
}

void
InternalSend::send_from_going_away ()
{
	_send_from.reset ();
}

std::string
InternalSend::display_name () const
{
	return _send_to ? _send_to->name () : name ();
}

bool
InternalSend::set_name (std::string const& n)
{
	/* no ports of our own: only the processor's name changes */
	return Processor::set_name (n);
}

bool
InternalSend::feeds (std::shared_ptr<Route> other) const
{
	// The test for null matters: a send without a target would otherwise equal a null route and
	// claim to feed it.
	return other && _send_to == other;
}

void
InternalSend::set_allow_feedback (bool yn)
{
	if (yn != _allow_feedback) {
		_allow_feedback = yn;
		_session.resort_routes ();
	}
}

bool
InternalSend::can_support_io_configuration (ChanCount const& in, ChanCount& out)
{
	out = in;
	return true;
}

bool
InternalSend::configure_io (ChanCount in, ChanCount out)
{
	if (!Processor::configure_io (in, out)) {
		return false;
	}
	/* the target's channels decide the panning */
	ChanCount target = _send_to ? _send_to->n_inputs () : in;
	// A target without audio inputs takes the incoming audio count instead: two audio channels
	// sent to a route with one MIDI input give two audio buffers and one MIDI buffer.
	if (target.n_audio () == 0 && _send_to) {
		target.set_audio (in.n_audio ());
	}
	_mixbufs->ensure_buffers (ChanCount::max (target, in), std::max<size_t> (_session.get_block_size (), 8192));
	// run () reads its channel layout from this count, so it is here that a change of the target's
	// inputs takes effect.
	_mixbufs->set_count (target);
	_amp->configure_io (target, target);
	_meter->configure_io (target, target);
	if (_panshell) {
		_panshell->configure_io (in, ChanCount (DataType::AUDIO, target.n_audio ()));
	}
	return true;
}

int
InternalSend::set_block_size (pframes_t n)
{
	_mixbufs->ensure_buffers (_mixbufs->count (), n);
	return 0;
}

void
InternalSend::cycle_start (pframes_t nframes)
{
	_mixbufs->silence (nframes);
	_has_output = false;
}

void
InternalSend::run (BufferSet& bufs, samplepos_t start, samplepos_t end, double speed, pframes_t nframes, bool)
{
	// A target that is switched off counts like a send that is off: the buffers are emptied and
	// has_output () turns false.
	if (!_pending_active || !_send_to || !_send_to->active ()) {
		_mixbufs->silence (nframes);
		_has_output = false;
		return;
	}
	run_own_pan_automation (_panshell, start, nframes);
	BufferSet& mb = *_mixbufs;
	const ChanCount target = mb.count ();
	const uint32_t tn = target.n_audio ();
	const uint32_t sn = bufs.count ().n_audio ();
	if (tn >= 2 && _panshell && _panshell->rt_panner () && !_panshell->bypassed () && sn > 0) {
		_panshell->run (bufs, mb, start, end, nframes);
	} else {
		for (uint32_t i = 0; i < tn; ++i) {
			AudioBuffer& d = mb.get_audio (i);
			if (sn == 0) {
				d.silence (nframes);
			} else if (sn == tn) {
				d.read_from (bufs.get_audio (i).data (), nframes);
			} else {
				/* channel counts differ: spread or sum, channel i from i mod n */
				d.silence (nframes);
				// With 4 channels into 2, output 0 sums inputs 0 and 2, and output 1 sums 1 and 3.
				// With 1 into 2, both outputs get input 0. With 2 into 3, the third output gets
				// input 0 again. Sums are not scaled down.
				for (uint32_t k = i; k < std::max (sn, tn); k += tn) {
					d.accumulate_from (bufs.get_audio (k % sn).data (), nframes);
				}
			}
		}
	}
	for (uint32_t i = 0; i < target.n_midi () && i < bufs.count ().n_midi (); ++i) {
		mb.get_midi (i).read_from (bufs.get_midi (i));
	}
	_amp->run (mb, start, end, speed, nframes, true);
	apply_polarity (mb, nframes);
	_current_gain = Amp::apply_gain (mb, _session.nominal_sample_rate (), nframes, _current_gain, target_gain (), false);
	if (_metering) {
		_meter->run (mb, start, end, speed, nframes, true);
	}
	mark_output ();
}

bool
InternalSend::settled () const
{
	// With metering off nothing is left to run out; with it on, the meter decides.
	return !_metering || !_meter || _meter->settled ();
}

void
InternalSend::mark_output ()
{
	const uint64_t cycle = _session.cycle_count ();
	_has_output = true;
	_ran_in_cycle = cycle;
	// The target learns in which cycle a send last produced something, with the same number that
	// has_output () compares.
	if (Route* t = target ()) {
		t->note_internal_send_output (cycle);
	}
}

bool
InternalSend::has_output () const
{
	/* what a send made in an earlier cycle is never heard again */
	return _has_output && _ran_in_cycle == _session.cycle_count ();
}

XMLNode&
InternalSend::state () const
{
	XMLNode& node = Send::state ();
	if (_send_to) {
		node.set_property ("target", _send_to->id ().to_s ());
	} else if (_send_to_id.get () != 0) {
		/* a target that did not resolve when the session was loaded is kept */
		node.set_property ("target", _send_to_id.to_s ());
	}
	node.set_property ("allow-feedback", _allow_feedback);
	return node;
}

int
InternalSend::set_state (XMLNode const& node, int version)
{
	Send::set_state (node, version);
	std::string t;
	if (node.get_property ("target", t)) {
		// Only the id is stored, as the route it names may not be loaded yet; after_connect ()
		// looks it up.
		_send_to_id = ZELT::ID (t);
		if (_send_to_id.get () == 0) {
			/* not an id at all: no bus can be found by it */
			const std::string& where = _session.load_place ();
			_session.note_load_problem ((where.empty () ? std::string () : where + ", ") + "send \"" + name () + "\": the bus it sends to (\"" + t +
			                            "\") is not an id; the send stays silent");
		}
	}
	node.get_property ("allow-feedback", _allow_feedback);
	return 0;
}

int
InternalSend::after_connect ()
{
	// Does nothing when a target is already set or no id was read, so calling it again does no
	// harm. If the route is not found, _send_to_id is left as it is and state () writes it out
	// again.
	if (!_send_to && _send_to_id.get () != 0) {
		std::shared_ptr<Route> r = _session.route_by_id (_send_to_id);
		if (r) {
			use_target (r, false);
		} else {
			std::shared_ptr<Route> from = _send_from.lock ();
			_session.note_load_problem ((from ? "route \"" + from->name () + "\", " : std::string ()) + "send \"" + name () + "\": the bus it sends to (id " + _send_to_id.to_s () +
			                            ") is not in the session; the send stays silent and keeps that target");
		}
	}
	return 0;
}

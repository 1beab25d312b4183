/*
 * Mixes the signal arriving at a return's own input ports into the route's buffers, after its own
 * fader. The ports are collected into separate buffers, so the gain and the meter never touch what
 * the route already carries. Names are numbered from a counter shared by all returns, which
 * loading a saved state moves forward.
 */
#include <algorithm>
#include <cstdio>

#include "velmor/mixer/return.h"
#include "velmor/mixer/amp.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/meter.h"
#include "velmor/process/buffer.h"
#include "velmor/session/session.h"

using namespace VELMOR;

namespace {
uint32_t next_return_slot = 1;
}

std::string
Return::name_and_id_new_return (Session&, uint32_t& bitslot)
{
	bitslot = next_return_slot++;
	char buf[32];
	snprintf (buf, sizeof (buf), "return %u", bitslot);
	return buf;
}

// _bitslot is filled while the base is being built. It is left out of the initialisers because one
// there would run later and overwrite the number.
Return::Return (Session& s, bool internal)
	: IOProcessor (s, !internal, false, name_and_id_new_return (s, _bitslot), "", DataType::AUDIO, true)
	, _metering (false)
{
	Noktal::Parameter p (InsertReturnLevel);
	_gain_control.reset (new GainControl (s, p));
	add_control (_gain_control);
	_amp.reset (new Amp (s, "Fader", _gain_control, true));
	_amp->activate ();
	_meter.reset (new PeakMeter (s, name ()));
	activate ();
}

Return::~Return ()
{
}

bool
Return::can_support_io_configuration (ChanCount const& in, ChanCount& out)
{
	// A mono signal meeting a stereo return comes out as two channels; without an input the count
	// passes unchanged.
	out = ChanCount::max (in, _input ? _input->n_ports () : in);
	return true;
}

bool
Return::configure_io (ChanCount in, ChanCount out)
{
	if (!Processor::configure_io (in, out)) {
		return false;
	}
	// The amp and meter are sized for the return's ports, not for the route's channels, because
	// run hands them only the collected input.
	const ChanCount ins = _input ? _input->n_ports () : ChanCount ();
	_amp->configure_io (ins, ins);
	_meter->configure_io (ins, ins);
	return true;
}

void
Return::run (BufferSet& bufs, samplepos_t start, samplepos_t end, double speed, pframes_t nframes, bool)
{
	if (!_pending_active || !_input || _input->n_ports ().n_total () == 0) {
		return;
	}
	BufferSet& rb = _session.get_noinplace_buffers (_input->n_ports ());
	rb.set_count (_input->n_ports ());
	_input->collect_input (rb, nframes);
	_amp->run (rb, start, end, speed, nframes, true);
	if (_metering) {
		_meter->run (rb, start, end, speed, nframes, true);
	}
	// The smaller count keeps both buffer sets in range; only audio is added.
	const uint32_t na = std::min (rb.count ().n_audio (), bufs.count ().n_audio ());
	for (uint32_t i = 0; i < na; ++i) {
		bufs.get_audio (i).accumulate_from (rb.get_audio (i).data (), nframes);
	}
}

XMLNode&
Return::state () const
{
	XMLNode& node = IOProcessor::state ();
	// Route::set_processor_state recognises a saved return by this type.
	node.set_property ("type", std::string ("return"));
	node.set_property ("bitslot", _bitslot);
	return node;
}

int
Return::set_state (XMLNode const& node, int version)
{
	IOProcessor::set_state (node, version);
	node.get_property ("bitslot", _bitslot);
	// Keeps later names unique: loading number 7 while the counter is at 3 makes the next return
	// 8.
	if (_bitslot >= next_return_slot) next_return_slot = _bitslot + 1;
	return 0;
}

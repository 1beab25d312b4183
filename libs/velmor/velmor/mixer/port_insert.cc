/*
 * Sends the route's signal to output ports and puts what comes back on the input ports in its
 * place, with gain, polarity and optional metering on the way. configure_io sizes the ports and
 * the helpers that run then calls in order. Each cycle, run either lets the signal pass, measures
 * the round trip, flushes after a measurement, or does the normal send and return. Starting and
 * stopping a measurement steers run through _latency_detect and _latency_flush_samples.
 */
#include <cstdio>

#include "velmor/mixer/port_insert.h"
#include "velmor/mixer/amp.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/meter.h"
#include "velmor/mixer/polarity_processor.h"
#include "velmor/process/buffer.h"
#include "velmor/session/session.h"

using namespace VELMOR;

namespace {
// One counter for the whole process, not one per session; set_state moves it past the numbers it
// loads.
uint32_t next_insert_slot = 1;
}

std::string
PortInsert::name_and_id_new_insert (Session&, uint32_t& bitslot)
{
	bitslot = next_insert_slot++;
	char buf[32];
	snprintf (buf, sizeof (buf), "insert %u", bitslot);
	return buf;
}

PortInsert::PortInsert (Session& s, std::shared_ptr<Pannable> p, std::shared_ptr<MuteMaster> mm)
	: IOProcessor (s, true, true, name_and_id_new_insert (s, _bitslot), "", DataType::AUDIO, true)
	, _latency_detect (false)
	, _latency_flush_samples (0)
	, _measured_latency (0)
	, _metering (false)
	, _send_gain (1.f)
	, _return_gain (1.f)
{
	(void) p;
	(void) mm;
	_send_gain_control.reset (new GainControl (s, Noktal::Parameter (BusSendLevel)));
	_return_gain_control.reset (new GainControl (s, Noktal::Parameter (InsertReturnLevel)));
	add_control (_send_gain_control);
	add_control (_return_gain_control);
	_send_polarity_control.reset (new PhaseControl (s, "send polarity"));
	add_control (_send_polarity_control);
	// Run by the insert itself, between the send gain and the output ports.
	_send_polarity.reset (new PolarityProcessor (s, _send_polarity_control));
	_send_meter.reset (new PeakMeter (s, name () + " send"));
	_return_meter.reset (new PeakMeter (s, name () + " return"));
	activate ();
}

PortInsert::~PortInsert ()
{
}

samplecnt_t
PortInsert::latency () const
{
	// A measured value replaces the whole estimate. Without one, ports reporting 100 out and 120
	// back with a block of 256 give 100 + 120 + 256 = 476.
	if (_measured_latency > 0) {
		return _measured_latency;
	}
	/* what the ports say: out to the hardware and back, plus one cycle the backend holds it */
	return _output->connected_latency (true) + _input->connected_latency (false) + _session.get_block_size ();
}

samplecnt_t
PortInsert::signal_latency () const
{
	return latency ();
}

void
PortInsert::start_latency_detection ()
{
	_mtdm.reset (new MTDM ((int) _session.sample_rate ()));
	_latency_flush_samples = 0;
	// Set last, because run uses _mtdm as soon as it sees the flag.
	_latency_detect = true;
}

void
PortInsert::stop_latency_detection ()
{
	_latency_detect = false;
	// Covers the test signal still travelling round the loop. With a latency of 476 and blocks of
	// 256 this is 732, which run counts down to 476, 220 and 0, so three cycles send silence.
	_latency_flush_samples = latency () + _session.get_block_size ();
}

bool
PortInsert::can_support_io_configuration (ChanCount const& in, ChanCount& out)
{
	/* the returns decide what comes out; without them, what goes in */
	const ChanCount ins = _input->n_ports ();
	out = ins.n_total () ? ins : in;
	return true;
}

bool
PortInsert::configure_io (ChanCount in, ChanCount out)
{
	/* an insert sends as many channels as come in and returns as many as go out */
	if (_output->n_ports () != in) {
		_output->ensure_io (in, false, this);
	}
	if (_input->n_ports () != out) {
		_input->ensure_io (out, false, this);
	}
	// The polarity processor refuses unequal counts, so it gets the send count on both sides.
	_send_polarity->configure_io (in, in);
	_send_meter->configure_io (in, in);
	_return_meter->configure_io (out, out);
	return Processor::configure_io (in, out);
}

void
PortInsert::activate ()
{
	IOProcessor::activate ();
}

void
PortInsert::deactivate ()
{
	/* the process thread silences the send from its next cycle on (run ()):
	 * the send's buffers are the cycle's, not this thread's to write */
	IOProcessor::deactivate ();
}

void
PortInsert::flush_buffers (samplecnt_t nframes)
{
	if (_output) _output->silence (nframes);
}

void
PortInsert::run (BufferSet& bufs, samplepos_t start, samplepos_t end, double speed, pframes_t nframes, bool)
{
	if (_output->n_ports ().n_total () == 0) {
		return;
	}
	if (!_pending_active) {
		/* deactivated: the signal passes unchanged and nothing is sent */
		_output->silence (nframes);
		return;
	}
	// bufs is left alone here and during the flush, so the route carries on with the signal as it
	// came in. Only the first audio port each way takes part in the measurement.
	if (_latency_detect) {
		if (_input->n_ports ().n_audio () && _output->n_ports ().n_audio ()) {
			AudioBuffer& outbuf = _output->audio (0)->get_audio_buffer (nframes);
			Sample* in = _input->audio (0)->get_audio_buffer (nframes).data ();
			_mtdm->process (nframes, in, outbuf.data ());
		}
		return;
	} else if (_latency_flush_samples > 0) {
		_output->silence (nframes);
		_latency_flush_samples = std::max<samplecnt_t> (0, _latency_flush_samples - nframes);
		return;
	}
	const gain_t sg = _send_gain_control->effective_gain ();
	Amp::apply_gain (bufs, _session.nominal_sample_rate (), nframes, _send_gain, sg, false);
	// Remembered so that the next cycle ramps from where this one ended.
	_send_gain = sg;
	/* inverted on the way out only: the return replaces these buffers below */
	_send_polarity->run (bufs, start, end, speed, nframes, true);
	if (_metering) {
		_send_meter->run (bufs, start, end, speed, nframes, true);
	}
	_output->copy_to_outputs (bufs, DataType::AUDIO, nframes, 0);
	_output->copy_to_outputs (bufs, DataType::MIDI, nframes, 0);
	// Makes room for more returns than sends: with 1 channel in bufs and 2 return ports the count
	// becomes 2.
	bufs.set_count (ChanCount::max (bufs.count (), _input->n_ports ()));
	_input->collect_input (bufs, nframes);
	const gain_t rg = _return_gain_control->effective_gain ();
	Amp::apply_gain (bufs, _session.nominal_sample_rate (), nframes, _return_gain, rg, false);
	_return_gain = rg;
	if (_metering) {
		_return_meter->run (bufs, start, end, speed, nframes, true);
	}
}

XMLNode&
PortInsert::state () const
{
	XMLNode& node = IOProcessor::state ();
	node.set_property ("type", std::string ("port"));
	node.set_property ("bitslot", _bitslot);
	node.set_property ("latency", _measured_latency);
	return node;
}

int
PortInsert::set_state (XMLNode const& node, int version)
{
	IOProcessor::set_state (node, version);
	node.get_property ("bitslot", _bitslot);
	// Loading number 7 while the counter is at 3 moves it to 8, so that a new insert does not get
	// 7 again; a loaded number below the counter leaves it alone.
	if (_bitslot >= next_insert_slot) next_insert_slot = _bitslot + 1;
	node.get_property ("latency", _measured_latency);
	return 0;
}

/*
 * Owns the session's sync ports and runs MTC, MIDI clock, LTC and MMC input from one call a cycle.
 * That call first takes over the suspend request, then passes heard MMC to its receiver and lets
 * the generators fill the port buffers. A port that could not be registered stays null and its
 * part is skipped, while the others work on. LTC keeps its own record of the last cycle to tell
 * whether the signal may run on or has to start anew.
 */
#include "velmor/transport/sync_ports.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/port.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/process/buffer.h"
#include "velmor/session/session.h"
#include "velmor/transport/mmc_receiver.h"

using namespace VELMOR;

char const* const SyncPorts::mtc_output_name = "MTC out";
char const* const SyncPorts::midi_clock_output_name = "MIDI Clock out";
char const* const SyncPorts::mmc_output_name = "MMC out";
char const* const SyncPorts::mmc_input_name = "MMC in";
char const* const SyncPorts::ltc_output_name = "LTC out";

namespace {

// A failed registration ends as a warning and a null pointer, not an exception, so each user of a
// port has to test it.
template <typename T>
std::shared_ptr<T>
register_port (AudioEngine& e, DataType t, char const* name, bool input, bool async = false)
{
	try {
		std::shared_ptr<Port> p = input ? e.register_input_port (t, name, async) : e.register_output_port (t, name, async);
		return std::dynamic_pointer_cast<T> (p);
	} catch (std::exception const& x) {
		ZELT::warning << "The session has no port \"" << name << "\": " << x.what () << ZELT::endmsg;
	}
	return std::shared_ptr<T> ();
}

} // namespace

SyncPorts::SyncPorts (Session& s)
	: _session (s)
	, _mtc (s)
	, _ltc (48000, Timecode::timecode_30)
{
	AudioEngine& e = s.engine ();
	_mtc_out = register_port<MidiPort> (e, DataType::MIDI, mtc_output_name, false);
	_clock_out = register_port<MidiPort> (e, DataType::MIDI, midi_clock_output_name, false);
	_mmc_out = register_port<AsyncMIDIPort> (e, DataType::MIDI, mmc_output_name, false, true);
	_mmc_in = register_port<MidiPort> (e, DataType::MIDI, mmc_input_name, true);
	_ltc_out = register_port<AudioPort> (e, DataType::AUDIO, ltc_output_name, false);
	// Without the input port there is nothing to hear, so no receiver thread is started.
	if (_mmc_in) {
		_mmc_receiver.reset (new MMCReceiver (s));
	}
	_ltc_offset = s.timecode_offset_samples (s.config.get_timecode_generator_offset ());
	s.config.ParameterChanged.connect_same_thread (_config_connection, [this] (std::string const& key) {
		// The format matters too: the same offset in timecode is another number of samples at
		// another frame rate. The process thread only loads the finished number.
		if (key == "timecode-generator-offset" || key == "timecode-format") {
			_ltc_offset = _session.timecode_offset_samples (_session.config.get_timecode_generator_offset ());
		}
	});
}

SyncPorts::~SyncPorts ()
{
	// The receiver goes first: its destructor joins the thread, so no MMC command reaches the
	// session while the ports are being unregistered.
	_mmc_receiver.reset ();
	AudioEngine& e = _session.engine ();
	for (std::shared_ptr<Port> const& p : all_ports ()) {
		e.unregister_port (p);
	}
}

std::shared_ptr<MidiPort>
SyncPorts::mmc_output () const
{
	return _mmc_out;
}

// The destructor and the saving and restoring of state all go through this list, so a port left
// out of it would be neither unregistered nor saved.
std::vector<std::shared_ptr<Port>>
SyncPorts::all_ports () const
{
	std::vector<std::shared_ptr<Port>> v;
	for (std::shared_ptr<Port> p : { std::shared_ptr<Port> (_mtc_out), std::shared_ptr<Port> (_clock_out), std::shared_ptr<Port> (_mmc_out),
	                                 std::shared_ptr<Port> (_mmc_in), std::shared_ptr<Port> (_ltc_out) }) {
		if (p) {
			v.push_back (p);
		}
	}
	return v;
}

std::vector<uint8_t>
SyncPorts::mmc_locate_message (uint8_t device_id, Timecode::Time const& t, Timecode::TimecodeFormat f)
{
	uint8_t const rate = MTCGenerator::rate_code (f);
	/* a negative time cannot be told: the machines go to zero */
	bool const neg = t.negative;
	// This is the 13-byte form that MMCReceiver::parse() accepts. For all devices, 01:02:03:04 at
	// 25 fps ends in 21 02 03 04 00 F7, where 0x21 is rate 1 and hour 1.
	std::vector<uint8_t> m = { 0xf0, 0x7f, (uint8_t) (device_id & 0x7f), 0x06, 0x44, 0x06, 0x01,
	                           (uint8_t) ((rate << 5) | ((neg ? 0 : t.hours) & 0x1f)),
	                           (uint8_t) ((neg ? 0 : t.minutes) & 0x7f),
	                           (uint8_t) ((neg ? 0 : t.seconds) & 0x7f),
	                           (uint8_t) ((neg ? 0 : t.frames) & 0x7f),
	                           0x00, 0xf7 };
	return m;
}

bool
SyncPorts::send_mmc_locate (uint8_t device_id, Timecode::Time const& t, Timecode::TimecodeFormat f)
{
	if (!_mmc_out) {
		return false;
	}
	std::vector<uint8_t> const m = mmc_locate_message (device_id, t, f);
	// A message written only in part counts as not sent.
	return _mmc_out->write (m.data (), m.size ()) == m.size ();
}

void
SyncPorts::process (pframes_t nframes, samplepos_t start, double speed)
{
	// Copied once at the top, so that MTC and LTC fall silent in the same cycle even if the
	// request changes during it.
	_suspended.store (_suspend_requested.load (std::memory_order_acquire), std::memory_order_release);
	bool const suspended = _suspended.load (std::memory_order_relaxed);

	if (_mmc_in && _mmc_receiver) {
		_mmc_receiver->process (_mmc_in->get_midi_buffer (nframes));
	}
	if (_mtc_out) {
		bool const on = Config && Config->get_send_mtc () && !suspended;
		// The setting is in percent: 5 becomes 0.05, and a negative one counts as 0.
		double const tolerance = Config ? std::max (0, Config->get_mtc_qf_speed_tolerance ()) / 100.0 : 0.0;
		// Called even when off: the generator then forgets its place and begins with a full frame
		// once it is turned on again.
		_mtc.process (_mtc_out->get_midi_buffer (nframes), nframes, start, speed, on, tolerance);
	}
	if (_clock_out) {
		_clock.process (_clock_out->get_midi_buffer (nframes), nframes, start, speed, Config && Config->get_send_midi_clock ());
	}
	process_ltc (nframes, start, speed);
}

void
SyncPorts::process_ltc (pframes_t nframes, samplepos_t start, double speed)
{
	if (!_ltc_out) {
		return;
	}
	AudioBuffer& out = _ltc_out->get_audio_buffer (nframes);
	bool const on = Config && Config->get_send_ltc () && !_suspended.load (std::memory_order_relaxed);
	bool const standing = speed == 0;
	// Passing this test implies that Config is set, which the calls further down rely on. Rolling
	// backwards gives silence, as does standing still unless LTC is to be sent continuously.
	if (!on || (!standing && speed < 0) || (standing && !Config->get_ltc_send_continuously ())) {
		out.silence (nframes);
		// Makes the next audible cycle start the encoder anew.
		_ltc_next = -1;
		return;
	}
	samplecnt_t const rate = _session.sample_rate ();
	Timecode::TimecodeFormat const fmt = _session.config.get_timecode_format ();
	samplecnt_t const offset = _ltc_offset.load (std::memory_order_relaxed);
	// While none of these has changed the encoder carries on from the last cycle, which keeps the
	// signal unbroken across the border.
	if (rate != _ltc_rate || fmt != _ltc_format || start != _ltc_next || standing != _ltc_standing || offset != _ltc_offset_used) {
		/* the signal starts anew at the transport's place (no allocation: the
		 * encoder is a plain value) */
		_ltc = LTCEncoder ((double) rate, fmt);
		_ltc_rate = rate;
		_ltc_format = fmt;
		_ltc_standing = standing;
		_ltc_offset_used = offset;
		/* LTC has no negative time: an offset that reaches before zero sends zero */
		Timecode::Time tc;
		_session.sample_to_timecode (std::max<samplepos_t> (0, start + offset), tc, true, false);
		_ltc.set_timecode (tc);
	}
	/* standing: the same frame again and again, at the format's own rate */
	_ltc.set_hold (standing);
	// A standing transport has speed 0, but the held frame must still be played out, so it is
	// encoded at normal speed.
	_ltc.set_speed (standing ? 1.0 : speed);
	_ltc.set_amplitude (Config->get_ltc_output_volume ());
	_ltc.encode (out.data (), nframes);
	out.set_silent (false);
	// Standing, this is `start` itself, so a transport that stays put does not restart the signal
	// each cycle.
	_ltc_next = start + (samplecnt_t) llrint (nframes * speed);
}

XMLNode&
SyncPorts::get_state () const
{
	// Allocated here and not kept, so it is the caller's to free.
	XMLNode* n = new XMLNode ("SyncPorts");
	for (std::shared_ptr<Port> const& p : all_ports ()) {
		n->add_child_nocopy (p->get_state ());
	}
	return *n;
}

int
SyncPorts::set_state (XMLNode const& node, int version)
{
	AudioEngine& e = _session.engine ();
	for (XMLNode const* c : node.children ("Port")) {
		std::string name;
		if (!c->get_property ("name", name)) {
			continue;
		}
		// The saved name is made relative before comparing with the port's own; a saved port that
		// matches none is passed over.
		std::string const rel = e.make_port_name_relative (name);
		for (std::shared_ptr<Port> const& p : all_ports ()) {
			if (p->name () == rel) {
				p->set_state (*c, version);
				// Connections are made again only while the engine runs; otherwise just the port's
				// state is restored.
				if (e.running ()) {
					p->reconnect ();
				}
			}
		}
	}
	return 0;
}

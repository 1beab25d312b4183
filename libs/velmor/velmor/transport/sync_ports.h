#pragma once

/* The session's own synchronisation ports: MTC, MIDI clock and MMC outputs,
 * the MMC input and the LTC output. MMC commands are written from the GUI
 * thread and leave in the next cycle; what "MMC in" hears moves the
 * transport (`MMCReceiver`). In the process thread: MIDI time code
 * (`MTCGenerator`, with "send-mtc"), MIDI beat clock (`MidiClockGenerator`,
 * with "send-midi-clock") and LTC (with "send-ltc": while the transport rolls
 * forward, and the frame where it stands while stopped with
 * "ltc-send-continuously"). Timecode pauses while its transmission is
 * suspended (as during a playhead drag). The ports' connections are kept in
 * the session's "SyncPorts" node. */

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "zelt/signals.h"

#include "temporal/timecode.h"

#include "velmor/transport/ltc_encoder.h"
#include "velmor/transport/midi_clock_generator.h"
#include "velmor/transport/mtc_generator.h"
#include "velmor/util/types.h"

class XMLNode;

namespace VELMOR {

class AsyncMIDIPort;
class AudioPort;
class MidiPort;
class MMCReceiver;
class Port;
class Session;

class SyncPorts
{
public:
	/* registers the five ports with the engine */
	explicit SyncPorts (Session&);
	~SyncPorts ();

	std::shared_ptr<MidiPort> mtc_output () const { return _mtc_out; }
	std::shared_ptr<MidiPort> midi_clock_output () const { return _clock_out; }
	std::shared_ptr<MidiPort> mmc_output () const;
	std::shared_ptr<MidiPort> mmc_input () const { return _mmc_in; }
	std::shared_ptr<AudioPort> ltc_output () const { return _ltc_out; }

	/* the ports' engine names (relative to the engine's client) */
	static char const* const mtc_output_name;
	static char const* const midi_clock_output_name;
	static char const* const mmc_output_name;
	static char const* const mmc_input_name;
	static char const* const ltc_output_name;

	/* GUI thread: queues an MMC locate; false when it could not be queued */
	bool send_mmc_locate (uint8_t device_id, Timecode::Time const&, Timecode::TimecodeFormat);
	/* The MMC "locate" command (sysex, 13 bytes): all-call device 0x7f or the
	 * given one, the time with the frame rate in the hours byte (0: 24, 1: 25,
	 * 2: 30 drop, 3: 30 fps). */
	static std::vector<uint8_t> mmc_locate_message (uint8_t device_id, Timecode::Time const&, Timecode::TimecodeFormat);

	/* GUI thread asks, the process thread takes it at its next cycle */
	void request_timecode_suspension (bool yn) { _suspend_requested.store (yn, std::memory_order_release); }
	bool timecode_suspended () const { return _suspended.load (std::memory_order_acquire); }

	/* process thread, once a cycle after the transport moved: `start` is the
	 * cycle's first transport sample, `speed` the transport speed (0 stopped) */
	void process (pframes_t nframes, samplepos_t start, double speed);

	XMLNode& get_state () const;
	/* the connections come back when the ports reconnect */
	int set_state (XMLNode const&, int version);

private:
	Session& _session;
	std::shared_ptr<MidiPort> _mtc_out;
	std::shared_ptr<MidiPort> _clock_out;
	std::shared_ptr<AsyncMIDIPort> _mmc_out;
	std::shared_ptr<MidiPort> _mmc_in;
	std::shared_ptr<AudioPort> _ltc_out;
	std::vector<std::shared_ptr<Port>> all_ports () const;

	MTCGenerator _mtc;
	MidiClockGenerator _clock;
	std::unique_ptr<MMCReceiver> _mmc_receiver;

	std::atomic<bool> _suspend_requested { false };
	std::atomic<bool> _suspended { false };

	/* process thread: the LTC generator, made anew when the rate or format
	 * changes or the transport did not arrive where the signal went on to */
	LTCEncoder _ltc;
	samplecnt_t _ltc_rate = 0;
	Timecode::TimecodeFormat _ltc_format = Timecode::timecode_30;
	samplepos_t _ltc_next = -1;
	bool _ltc_standing = false;
	/* the session's "timecode-generator-offset" in samples, added to the
	 * transport's place in the LTC sent (set in the GUI thread) */
	std::atomic<int64_t> _ltc_offset { 0 };
	samplecnt_t _ltc_offset_used = 0;
	ZELT::ScopedConnection _config_connection;

	void process_ltc (pframes_t, samplepos_t start, double speed);
};

} // namespace VELMOR

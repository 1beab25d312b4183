#pragma once

/* MIDI time code as the session sends it: a full frame (the time in one
 * message) where the transport stands after a locate and when quarter
 * frames begin; quarter frames while the transport rolls forward within
 * "mtc-qf-speed-tolerance" percent of normal speed, four a frame, each run
 * of eight carrying the time of the frame its first one fell on. Nothing
 * while it rolls faster, slower or backwards. */

#include <array>
#include <cstdint>

#include "temporal/timecode.h"

#include "velmor/util/types.h"

namespace VELMOR {

class MidiBuffer;
class Session;

class MTCGenerator
{
public:
	explicit MTCGenerator (Session&);

	/* Process thread, once a cycle: this cycle's messages into `out`. `start`
	 * is the cycle's first transport sample, `speed` the transport's (0
	 * stopped); `on` is "send-mtc", `tolerance` the speed tolerance (0.05 for
	 * five percent). */
	void process (MidiBuffer& out, pframes_t nframes, samplepos_t start, double speed, bool on, double tolerance);

	/* The frame rate as MTC and MMC tell it: 0 24 fps, 1 25, 2 30 drop, 3 30. */
	static uint8_t rate_code (Timecode::TimecodeFormat);
	/* The full-frame message of a time: F0 7F 7F 01 01 hh mm ss ff F7, the
	 * rate in the hours byte. */
	static std::array<uint8_t, 10> full_frame (Timecode::Time const&, Timecode::TimecodeFormat);
	/* The data byte of quarter frame `piece` (0..7) of a time (after F1). */
	static uint8_t quarter_frame (Timecode::Time const&, Timecode::TimecodeFormat, int piece);

private:
	Session& _session;
	/* where the transport is expected next (-1: nothing sent yet) */
	samplepos_t _next = -1;
	bool _running = false;
	/* the run of eight quarter frames being sent, and its time */
	int64_t _run = -1;
	Timecode::Time _run_time;

	void send_full_frame (MidiBuffer&, samplepos_t where, Timecode::TimecodeFormat);
};

} // namespace VELMOR

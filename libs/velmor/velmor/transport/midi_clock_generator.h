#pragma once

/* MIDI beat clock, as a drum machine or sequencer following the session
 * expects it: 24 clocks per quarter note at the pace of the tempo map while
 * the transport rolls forward; Start when it starts from the session's zero,
 * otherwise the song position and Continue; Stop when it stops; the song
 * position when it moves while stopped; Stop, song position and Continue
 * when it jumps while rolling (a locate, a loop's return). */

#include <cstdint>

#include "temporal/beats.h"

#include "velmor/util/types.h"

namespace VELMOR {

class MidiBuffer;

class MidiClockGenerator
{
public:
	static const uint8_t clock = 0xf8;
	static const uint8_t start = 0xfa;
	static const uint8_t continue_ = 0xfb;
	static const uint8_t stop = 0xfc;
	static const uint8_t song_position_pointer = 0xf2;

	/* Process thread, once a cycle: this cycle's messages into `out`, at
	 * their offsets in the cycle. `start` is the cycle's first transport
	 * sample, `speed` the transport's (0 stopped); `on` is "send-midi-clock". */
	void process (MidiBuffer& out, pframes_t nframes, samplepos_t start, double speed, bool on);

	/* The song position of a place, in sixteenth notes (the pointer's unit),
	 * rounded down and held to the pointer's 14 bits. */
	static uint16_t song_position (Temporal::Beats const&);

private:
	bool _rolling = false;
	/* where the transport is expected next (-1: nothing sent yet) */
	samplepos_t _next = -1;
	/* the next clock to send, counted from the session's zero */
	int64_t _next_clock = 0;

	void send_position (MidiBuffer&, samplepos_t where);
};

} // namespace VELMOR

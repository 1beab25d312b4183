#pragma once

/* Reads linear timecode (LTC) from a stream of audio, one block at a time, as it
 * arrives at a port. Real-time safe: no allocation after construction. The bit
 * clock is found from the signal (any frame rate from 23.976 to 30 fps, also
 * played faster or slower by a good margin); frames are found by their sync word. */

#include <cstdint>

#include "velmor/util/types.h"

namespace VELMOR {

/* Reads linear timecode from audio, block by block, without allocating: real-time
 * safe (the LTC master runs it in the process thread). One reader at a time. */
class LTCDecoder
{
public:
	/* one decoded frame: its time code and where it lay in the signal */
	struct Frame {
		int hours;
		int minutes;
		int seconds;
		int frames;
		bool drop_frame;
		samplepos_t start; ///< time of the level change that starts the frame's first bit
		samplepos_t end;   ///< time of the level change that ends its last bit
	};

	/* @p fps_hint is where the bit-clock estimate starts. */
	explicit LTCDecoder (double sample_rate, double fps_hint = 25.0);

	/* Feeds @p n samples, the first of them at time @p when (any clock, e.g. the
	 * engine's sample time). Decoded frames queue up for pop(). */
	void decode (float const* data, pframes_t n, samplepos_t when);
	/* The oldest decoded frame not yet taken; false when there is none. */
	bool pop (Frame&);
	/* Forgets the signal (after a gap, or a change of source). */
	void reset ();

	/* The current estimate of one bit's length in samples. */
	double bit_length () const { return _bit_len; }

	/* The time code a frame's 80 bits (in the order sent) carry, unchecked. */
	static void read_fields (uint8_t const* bits, int& hours, int& minutes, int& seconds, int& frames, bool& drop_frame);

private:
	static const int queue_size = 16;

	double _rate;
	double _initial_bit_len;
	double _bit_len;
	float _envelope;
	int _level;
	bool _have_edge;
	samplepos_t _last_edge;
	bool _half_pending;
	samplepos_t _half_start;
	uint8_t _bits[80];
	samplepos_t _bit_start[80];
	int _nbits;
	uint16_t _last16;

	Frame _queue[queue_size];
	int _head;
	int _count;

	void push_bit (uint8_t, samplepos_t start, samplepos_t end);
	void restart_bits ();
};

} // namespace VELMOR

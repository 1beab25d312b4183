#pragma once

/* Writes linear timecode (LTC) as audio: 80-bit frames, biphase-mark coded,
 * with their sync word, one frame after another at a chosen speed. Used to
 * send timecode out of a port and by the tests of the LTC transport master. */

#include <cstdint>

#include "temporal/timecode.h"

#include "velmor/util/types.h"

namespace VELMOR {

/* Writes linear timecode as audio, block by block, without allocating: the
 * session's LTC output runs it in the process thread. One writer at a time. */
class LTCEncoder
{
public:
	/* the rate and the timecode format (frames per second, drop frame) of the signal */
	LTCEncoder (double sample_rate, Timecode::TimecodeFormat format);

	/* The frame that starts with the next sample written. */
	void set_timecode (Timecode::Time const&);
	Timecode::Time const& timecode () const { return _tc; }

	/* Frames per second of wall-clock time relative to the nominal rate: 1 plays
	 * at the format's rate, 1.05 five percent faster. Forward only (> 0). */
	void set_speed (double);
	double speed () const { return _speed; }
	void set_amplitude (float a) { _amplitude = a; }
	/* While held, every frame written is the same (a transport standing still). */
	void set_hold (bool yn) { _hold = yn; }

	/* Writes the next @p n samples of the signal. */
	void encode (float* dst, pframes_t n);

	/* Samples of one frame at the nominal speed. */
	double samples_per_frame () const { return _rate / _fps; }
	double fps () const { return _fps; }
	bool drop_frame () const { return _drop; }

	/* The 80 bits of a frame, bit 0 first (exposed for tests). */
	static void frame_bits (Timecode::Time const&, bool drop, int nominal_fps, uint8_t bits[80]);

private:
	double _rate;
	double _fps;
	bool _drop;
	int _nominal;
	double _speed;
	float _amplitude;
	bool _hold = false;
	Timecode::Time _tc;
	uint8_t _bits[80];
	double _bitpos; /* position inside the current frame, in bits */
	int _level;

	void load_frame ();
};

} // namespace VELMOR

#include <cmath>
#include <cstring>

#include "velmor/transport/ltc_encoder.h"

using namespace VELMOR;

namespace {

void
put (uint8_t* bits, int first, int count, unsigned value)
{
	for (int i = 0; i < count; ++i) {
		bits[first + i] = (value >> i) & 1;
	}
}

} // namespace

LTCEncoder::LTCEncoder (double sample_rate, Timecode::TimecodeFormat format)
	: _rate (sample_rate)
	, _fps (Timecode::timecode_to_frames_per_second (format))
	, _drop (Timecode::timecode_has_drop_frames (format))
	, _nominal ((int) lrint (_fps))
	, _speed (1.0)
	, _amplitude (0.5f)
	, _tc (_fps)
	, _bitpos (0)
	, _level (1)
{
	_tc.drop = _drop;
	load_frame ();
}

void
LTCEncoder::set_timecode (Timecode::Time const& tc)
{
	_tc = tc;
	_tc.rate = _fps;
	_tc.drop = _drop;
	_bitpos = 0;
	load_frame ();
}

void
LTCEncoder::set_speed (double s)
{
	if (s > 0) {
		_speed = s;
	}
}

void
LTCEncoder::frame_bits (Timecode::Time const& tc, bool drop, int nominal_fps, uint8_t bits[80])
{
	memset (bits, 0, 80);
	put (bits, 0, 4, tc.frames % 10);
	put (bits, 8, 2, tc.frames / 10);
	bits[10] = drop ? 1 : 0;
	put (bits, 16, 4, tc.seconds % 10);
	put (bits, 24, 3, tc.seconds / 10);
	put (bits, 32, 4, tc.minutes % 10);
	put (bits, 40, 3, tc.minutes / 10);
	put (bits, 48, 4, tc.hours % 10);
	put (bits, 56, 2, tc.hours / 10);
	/* the sync word, 0011 1111 1111 1101 in the order sent */
	static const uint8_t sync[16] = { 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1 };
	memcpy (bits + 64, sync, 16);
	/* the polarity bit makes the count of zeros even, so that every frame starts
	 * with the same level (bit 59 at 25 fps, bit 27 otherwise) */
	int ones = 0;
	for (int i = 0; i < 80; ++i) {
		ones += bits[i];
	}
	if (ones & 1) {
		bits[nominal_fps == 25 ? 59 : 27] = 1;
	}
}

void
LTCEncoder::load_frame ()
{
	frame_bits (_tc, _drop, _nominal, _bits);
}

void
LTCEncoder::encode (float* dst, pframes_t n)
{
	const double step = _fps * 80.0 * _speed / _rate; /* bits per sample */
	for (pframes_t i = 0; i < n; ++i) {
		dst[i] = _level * _amplitude;
		const double before = _bitpos;
		_bitpos += step;
		/* a one changes level in the middle of its bit */
		const int bit = (int) before;
		if (bit < 80 && _bits[bit] && before - bit < 0.5 && _bitpos - bit >= 0.5) {
			_level = -_level;
		}
		if ((int) _bitpos != bit) {
			/* every bit starts with a change of level */
			_level = -_level;
			if (_bitpos >= 80.0) {
				_bitpos -= 80.0;
				if (!_hold) {
					Timecode::increment (_tc, 0);
					load_frame ();
				}
			}
		}
	}
}

/*
 * Recovers timecode from biphase-mark audio. decode() finds level changes and sorts the time
 * between two of them into whole bits (a zero) and half bits (two make a one). push_bit() slides
 * the bits through an 80-bit window and queues a frame for pop() when the sync word ends it. This
 * state persists between calls, so a bit or frame may span blocks.
 */
#include <cmath>
#include <cstring>

#include "velmor/transport/ltc_decoder.h"

using namespace VELMOR;

namespace {

/* bits 64..79 as they arrive, the first in the lowest bit */
const uint16_t sync_word = 0xBFFC;

int
field (uint8_t const* bits, int first, int count)
{
	int v = 0;
	for (int i = 0; i < count; ++i) {
		v |= bits[first + i] << i;
	}
	return v;
}

} // namespace

void
LTCDecoder::read_fields (uint8_t const* bits, int& hours, int& minutes, int& seconds, int& frames, bool& drop_frame)
{
	// Units and tens are separate decimal digits: frame 24 has 4 in bits 0 to 3 and 2 in bits 8
	// and 9.
	frames = field (bits, 0, 4) + 10 * field (bits, 8, 2);
	drop_frame = bits[10];
	seconds = field (bits, 16, 4) + 10 * field (bits, 24, 3);
	minutes = field (bits, 32, 4) + 10 * field (bits, 40, 3);
	hours = field (bits, 48, 4) + 10 * field (bits, 56, 2);
}

LTCDecoder::LTCDecoder (double sample_rate, double fps_hint)
	: _rate (sample_rate)
	, _initial_bit_len (sample_rate / (fps_hint * 80.0))
{
	reset ();
}

void
LTCDecoder::reset ()
{
	_bit_len = _initial_bit_len;
	_envelope = 0;
	_level = 0;
	_have_edge = false;
	_last_edge = 0;
	_half_pending = false;
	_half_start = 0;
	_nbits = 0;
	_last16 = 0;
	_head = 0;
	_count = 0;
}

void
LTCDecoder::restart_bits ()
{
	_half_pending = false;
	_nbits = 0;
	_last16 = 0;
}

bool
LTCDecoder::pop (Frame& f)
{
	if (_count == 0) {
		return false;
	}
	f = _queue[_head];
	_head = (_head + 1) % queue_size;
	--_count;
	return true;
}

void
LTCDecoder::push_bit (uint8_t b, samplepos_t start, samplepos_t end)
{
	// A full window drops its oldest bit, so the sync word is found wherever in a frame the signal
	// began.
	if (_nbits == 80) {
		memmove (_bits, _bits + 1, 79);
		memmove (_bit_start, _bit_start + 1, 79 * sizeof (samplepos_t));
		_nbits = 79;
	}
	_bits[_nbits] = b;
	_bit_start[_nbits] = start;
	++_nbits;
	_last16 = (uint16_t) ((_last16 >> 1) | (b << 15));

	if (_nbits < 80 || _last16 != sync_word) {
		return;
	}
	Frame f;
	read_fields (_bits, f.hours, f.minutes, f.seconds, f.frames, f.drop_frame);
	f.start = _bit_start[0];
	f.end = end;
	_nbits = 0;
	// Four-bit units can reach 15, so misread bits may give numbers out of range.
	if (f.frames >= 30 || f.seconds >= 60 || f.minutes >= 60 || f.hours >= 24) {
		return;
	}
	if (_count == queue_size) {
		/* nobody took them: the oldest goes */
		_head = (_head + 1) % queue_size;
		--_count;
	}
	_queue[(_head + _count) % queue_size] = f;
	++_count;
}

void
LTCDecoder::decode (float const* data, pframes_t n, samplepos_t when)
{
	/* the level follows the signal's envelope (a slow decay over about a
	 * tenth of a second) with ten percent of it as hysteresis */
	const float decay = (float) exp (-10.0 / _rate);
	for (pframes_t i = 0; i < n; ++i) {
		const float x = data[i];
		const float ax = std::fabs (x);
		_envelope = ax > _envelope ? ax : _envelope * decay;
		// The floor keeps faint noise from flipping the level once the envelope has decayed.
		const float hyst = std::max (_envelope * 0.1f, 1e-4f);
		int nl = _level;
		if (x > hyst) {
			nl = 1;
		} else if (x < -hyst) {
			nl = -1;
		}
		if (nl == _level) {
			continue;
		}
		const samplepos_t t = when + i;
		_level = nl;
		if (!_have_edge) {
			_have_edge = true;
			_last_edge = t;
			continue;
		}
		const double interval = (double) (t - _last_edge);
		const samplepos_t edge = _last_edge;
		_last_edge = t;

		// At 48000 Hz and 25 fps a bit starts as 24 samples: 4.8 to 38.4 pass, and above 18 is a
		// whole bit.
		if (interval > _bit_len * 1.6 || interval < _bit_len * 0.2) {
			/* a gap or a glitch: start over */
			restart_bits ();
			// A shorter upset keeps the bit length learned so far.
			if (interval > _bit_len * 4) {
				_bit_len = _initial_bit_len;
			}
			continue;
		}
		if (interval > _bit_len * 0.75) {
			if (_half_pending) {
				/* a lone half bit: out of step, take this as a fresh zero */
				restart_bits ();
			}
			push_bit (0, edge, t);
			_bit_len = _bit_len * 0.9 + interval * 0.1;
		} else if (_half_pending) {
			_half_pending = false;
			push_bit (1, _half_start, t);
			// Both halves are measured together, so uneven halves do not skew the bit clock.
			_bit_len = _bit_len * 0.9 + (double) (t - _half_start) * 0.1;
		} else {
			_half_pending = true;
			_half_start = edge;
		}
	}
}

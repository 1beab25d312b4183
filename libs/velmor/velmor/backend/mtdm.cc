/*
 * Measures round-trip delay in two ways: by the phases of ten sines, and by system-exclusive
 * messages that carry their send time. For audio, process sends the tones and keeps smoothed
 * correlations of the input with each one; resolve turns these into a delay, an error figure and a
 * polarity. For MIDI, each cycle reads what came back, sends a message if one is due, then
 * advances the sample clock both steps count from.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include "velmor/backend/mtdm.h"
#include "velmor/process/buffer.h"

using namespace VELMOR;

namespace {

const uint32_t table_size = 8192;

std::vector<float> const&
sine_table ()
{
	static std::vector<float> t;
	if (t.empty ()) {
		t.resize (table_size);
		for (uint32_t i = 0; i < table_size; ++i) {
			t[i] = (float) sin (2.0 * M_PI * i / table_size);
		}
	}
	return t;
}

} // namespace

MTDM::MTDM (int sample_rate)
	: _del (0), _err (0), _wlp (1.f / 16384.f), _cnt (0), _inv (0), _peak (0), _rate (sample_rate)
{
	// Fills the table now, so that process finds it ready and does not allocate.
	sine_table ();
	for (int k = 0; k < ntones; ++k) {
		_tones[k].period = 16u << k;
		_tones[k].i = _tones[k].q = 0;
	}
}

int
MTDM::process (size_t len, float const* in, float* out)
{
	std::vector<float> const& tab = sine_table ();
	for (size_t n = 0; n < len; ++n) {
		const float x = in[n];
		const float ax = fabsf (x);
		if (ax > _peak) {
			_peak = ax;
		}
		float o = 0;
		for (int k = 0; k < ntones; ++k) {
			const uint32_t step = table_size / _tones[k].period;
			const uint32_t idx = ((uint32_t) _cnt * step) & (table_size - 1);
			const float s = tab[idx];
			const float c = tab[(idx + table_size / 4) & (table_size - 1)];
			o += s;
			_tones[k].i += _wlp * (x * c - _tones[k].i);
			_tones[k].q += _wlp * (x * s - _tones[k].q);
		}
		// Ten sines of amplitude 1 scaled by 0.08 stay within 0.8.
		out[n] = 0.08f * o;
		_cnt = (_cnt + 1) & 0x3fffffff;
	}
	return 0;
}

int
MTDM::resolve ()
{
	/* the finest tone must be there at all */
	const double a0 = 2.0 * sqrt (_tones[0].i * _tones[0].i + _tones[0].q * _tones[0].q) / 0.08;
	if (a0 < 0.001) {
		return -1;
	}
	double best_del = 0, best_err = 1e9;
	int best_inv = 0;
	// Both polarities are tried and the one whose tones agree better wins. With the wrong one, the
	// first two tones are shifted by 8 and 16 samples, which already gives an error of 1.
	for (int inverted = 0; inverted < 2; ++inverted) {
		double meas[ntones];
		for (int k = 0; k < ntones; ++k) {
			double ph = atan2 (-_tones[k].i, _tones[k].q);
			if (inverted) {
				ph += M_PI;
			}
			double d = ph / (2.0 * M_PI) * _tones[k].period;
			d = fmod (d, (double) _tones[k].period);
			if (d < 0) d += _tones[k].period;
			meas[k] = d;
		}
		// Each longer tone decides whether to add half its period. A delay of 100 reads 4 at
		// period 16, 4 at 32, 36 at 64 and 100 at 128, so d goes 4, 4, 36, 100. Delays repeat
		// after 8192 samples, the longest period.
		double d = meas[0];
		double err = 0;
		for (int k = 1; k < ntones; ++k) {
			const double P = _tones[k].period;
			const double half = _tones[k - 1].period;
			double best_c = d, best_dist = 1e9;
			for (int j = 0; j < 2; ++j) {
				const double c = d + j * half;
				double dist = fabs (fmod (c - meas[k] + 1.5 * P, P) - 0.5 * P);
				if (dist < best_dist) {
					best_dist = dist;
					best_c = c;
				}
			}
			d = best_c;
			err = std::max (err, best_dist / (half / 2.0));
		}
		if (err < best_err) {
			best_err = err;
			best_del = d;
			best_inv = inverted;
		}
	}
	_del = best_del;
	_err = best_err;
	_inv = best_inv;
	return 0;
}

/* ---- MIDI */

MIDIDM::MIDIDM (int sample_rate)
	: _rate (sample_rate), _cnt_total (0), _sent (0), _received (0), _avg (0), _var_m2 (0), _next_send (0)
{
}

double
MIDIDM::stddev () const
{
	return sqrt (variance ());
}

int
MIDIDM::process (pframes_t nframes, void* in_buf, void* out_buf)
{
	MidiBuffer* in = (MidiBuffer*) in_buf;
	MidiBuffer* out = (MidiBuffer*) out_buf;
	if (in) {
		for (auto ev : *in) {
			received_message (ev.buffer, ev.size, ev.time);
		}
	}
	if (out) {
		pframes_t off;
		uint8_t msg[8];
		size_t len;
		if (due (nframes, off, msg, len)) {
			out->push_back (off, (uint32_t) len, msg);
		}
	}
	// Last, because received_message and due both take _cnt_total as the start of this cycle.
	cycle_done (nframes);
	return 0;
}

bool
MIDIDM::due (pframes_t nframes, pframes_t& offset, uint8_t* msg, size_t& len)
{
	if (_next_send >= _cnt_total + nframes) {
		return false;
	}
	offset = _next_send > _cnt_total ? (pframes_t) (_next_send - _cnt_total) : 0;
	const uint64_t t = _cnt_total + offset;
	msg[0] = 0xf0;
	msg[1] = 0x7d;
	msg[2] = (t >> 21) & 0x7f;
	msg[3] = (t >> 14) & 0x7f;
	msg[4] = (t >> 7) & 0x7f;
	msg[5] = t & 0x7f;
	msg[6] = 0xf7;
	len = 7;
	++_sent;
	_next_send = t + std::max (1, _rate / 20);
	return true;
}

void
MIDIDM::received_message (uint8_t const* msg, size_t len, pframes_t offset)
{
	if (len != 7 || msg[0] != 0xf0 || msg[1] != 0x7d || msg[6] != 0xf7) {
		return;
	}
	// The stamp has 28 bits, so the subtraction is made modulo 2^28 and survives a wrap between
	// sending and return.
	const uint64_t mask = (1ull << 28) - 1;
	const uint64_t sent = ((uint64_t) msg[2] << 21) | ((uint64_t) msg[3] << 14) | ((uint64_t) msg[4] << 7) | msg[5];
	const uint64_t now = (_cnt_total + offset) & mask;
	const double d = (double) ((now - sent) & mask);
	++_received;
	const double delta = d - _avg;
	_avg += delta / _received;
	_var_m2 += delta * (d - _avg);
}

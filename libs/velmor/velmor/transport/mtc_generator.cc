/*
 * Writes one cycle of MIDI time code, choosing by the transport's speed between nothing, a full
 * frame and quarter frames. Between cycles it keeps the sample where the next one should start; a
 * start anywhere else counts as a locate and brings a full frame. Quarter frames lie on a grid
 * counted from sample zero, not from where rolling began, and the eight of a run share one stored
 * time so that their pieces fit together.
 */
#include "velmor/transport/mtc_generator.h"

#include <algorithm>
#include <cmath>

#include "velmor/process/buffer.h"
#include "velmor/session/session.h"

using namespace VELMOR;

MTCGenerator::MTCGenerator (Session& s)
	: _session (s)
{
}

uint8_t
MTCGenerator::rate_code (Timecode::TimecodeFormat f)
{
	// There are only four codes, so 23.976 goes out as 24 and 24.976 as 25; any format not listed
	// is told as 3.
	switch (f) {
	case Timecode::timecode_23976:
	case Timecode::timecode_24:
		return 0;
	case Timecode::timecode_24976:
	case Timecode::timecode_25:
		return 1;
	case Timecode::timecode_2997drop:
	case Timecode::timecode_2997000drop:
	case Timecode::timecode_30drop:
		return 2;
	default:
		return 3;
	}
}

std::array<uint8_t, 10>
MTCGenerator::full_frame (Timecode::Time const& t, Timecode::TimecodeFormat f)
{
	/* a time before zero cannot be told: zero */
	const bool neg = t.negative;
	return { { 0xf0, 0x7f, 0x7f, 0x01, 0x01, (uint8_t) ((rate_code (f) << 5) | ((neg ? 0 : t.hours) & 0x1f)),
	           (uint8_t) ((neg ? 0 : t.minutes) & 0x3f), (uint8_t) ((neg ? 0 : t.seconds) & 0x3f), (uint8_t) ((neg ? 0 : t.frames) & 0x1f), 0xf7 } };
}

uint8_t
MTCGenerator::quarter_frame (Timecode::Time const& t, Timecode::TimecodeFormat f, int piece)
{
	const bool neg = t.negative;
	const uint32_t fr = neg ? 0 : t.frames, se = neg ? 0 : t.seconds, mi = neg ? 0 : t.minutes, ho = neg ? 0 : t.hours;
	uint8_t v = 0;
	switch (piece & 7) {
	case 0: v = fr & 0xf; break;
	case 1: v = (fr >> 4) & 0x1; break;
	case 2: v = se & 0xf; break;
	case 3: v = (se >> 4) & 0x3; break;
	case 4: v = mi & 0xf; break;
	case 5: v = (mi >> 4) & 0x3; break;
	case 6: v = ho & 0xf; break;
	// The last piece shares its four bits between rate and the hour's top bit: hour 17 at 25 fps
	// gives 0x73.
	default: v = (uint8_t) ((rate_code (f) << 1) | ((ho >> 4) & 0x1)); break;
	}
	return (uint8_t) (((piece & 7) << 4) | v);
}

void
MTCGenerator::send_full_frame (MidiBuffer& out, samplepos_t where, Timecode::TimecodeFormat f)
{
	Timecode::Time t;
	_session.sample_to_timecode (std::max<samplepos_t> (0, where), t, true, false);
	const std::array<uint8_t, 10> m = full_frame (t, f);
	out.push_back (0, (uint32_t) m.size (), m.data ());
}

void
MTCGenerator::process (MidiBuffer& out, pframes_t nframes, samplepos_t start, double speed, bool on, double tolerance)
{
	if (!on) {
		_next = -1;
		_running = false;
		return;
	}
	const Timecode::TimecodeFormat fmt = _session.config.get_timecode_format ();
	// The small addition lets a speed exactly at the limit pass, as 1.05 - 1.0 comes out just
	// above 0.05 in floating point.
	const bool quarters = speed > 0 && std::fabs (speed - 1.0) <= tolerance + 1e-9;

	if (!quarters) {
		_running = false;
		if (speed == 0) {
			if (start != _next) {
				/* located (or just turned on) while stopped */
				send_full_frame (out, start, fmt);
			}
			_next = start;
		} else {
			/* out of the followers' reach: when it comes back, a full frame first */
			_next = -1;
		}
		return;
	}

	if (!_running || start != _next) {
		send_full_frame (out, start, fmt);
		_running = true;
		// Forces the run's time to be read again, even if the new place lies in the same run.
		_run = -1;
	}

	/* quarter frame q falls on sample q * rate / (4 * fps) */
	const double rate = (double) _session.sample_rate ();
	// At 48000 Hz and 25 fps this is 480 samples. A cycle of 1024 from sample 1000 then sends
	// quarter frames 3 and 4, at offsets 440 and 920; one falling exactly on `end` is left to the
	// next cycle.
	const double per_quarter = rate / (4.0 * Timecode::timecode_to_frames_per_second (fmt));
	const samplepos_t end = start + (samplecnt_t) llrint (nframes * speed);
	for (int64_t q = (int64_t) std::ceil ((double) std::max<samplepos_t> (0, start) / per_quarter);; ++q) {
		const double at_sample = q * per_quarter;
		if (at_sample >= (double) end) {
			break;
		}
		const int64_t run = q / 8;
		if (run != _run) {
			/* the run's time: that of its first frame (read at the frame's middle,
			 * out of reach of rounding at its edges) */
			_run = run;
			_session.sample_to_timecode ((samplepos_t) llrint ((run * 8 + 2) * per_quarter), _run_time, true, false);
		}
		const uint8_t m[2] = { 0xf1, quarter_frame (_run_time, fmt, (int) (q & 7)) };
		const uint32_t off = at_sample <= (double) start ? 0 : std::min<uint32_t> (nframes - 1, (uint32_t) ((at_sample - (double) start) / speed));
		out.push_back (off, 2, m);
	}
	// The next cycle's start must equal this rounded end, or it is taken for a locate.
	_next = end;
}

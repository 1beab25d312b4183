// Tap tempo: the beat period fitted by least squares over every tap of a
// run (tap index against seconds since the first tap). A tap whose interval
// strays from the fitted period by more than the tolerance (0.8 to 1.25)
// ends the run and starts a new one with itself as the first tap; there is
// no time-out, so a tap after a long pause does the same.
#pragma once

#include <cstdint>

// A member of the delay GUIs' tap button, GUI thread; fed the window
// event's time stamp of each press. The callers keep only tempi between 30
// and 240 beats per minute. The window's time stamps wrap every 500 s; a
// run across the wrap ends like one after a long pause.
struct TapTempo {
	bool active = false;
	uint32_t next = 0;    // index of the next tap, also the number of points once it is in
	uint32_t first = 0;   // time stamp of the first tap, ms
	double previous = 0;  // time of the previous tap, s since the first
	double sx = 0, sx2 = 0, st = 0, sxt = 0;   // the fit's sums of index, index^2, time, index*time

	// One tap at time stamp `ms` (unsigned, wrapping). Returns true and the
	// tempo in beats per minute when the tap kept the run going.
	bool tap(uint32_t ms, float* bpm)
	{
		bool fitted = false;
		if (active) {
			const double x = next, t = (uint32_t)(ms - first) * 0.001;
			st += t;
			sxt += x * t;
			sx += x;
			sx2 += x * x;
			const double period = (x * sxt - sx * st) / (x * sx2 - sx * sx);
			const double ratio = (t - previous) / period;
			if (ratio < 0.8 || ratio > 1.25) {
				active = false;
			} else {
				*bpm = (float)(60 / period);
				fitted = true;
				++next;
				previous = t;
			}
		}
		if (!active) {
			active = true;
			st = sxt = 0;
			sx = sx2 = 1;
			first = ms;
			next = 2;
			previous = 0;
		}
		return fitted;
	}
};

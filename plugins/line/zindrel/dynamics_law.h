// The static transfer law of the host's compressor and expander, shared by
// their processor and the transfer curve of their GUI: the output level in
// dB for an input level x, with a soft knee 6 K + 0.01 dB wide around the
// threshold T and the make-up gain G added.
#pragma once

namespace zindrel {

// x, threshold, gain and the result in dB; knee as its port gives it (K);
// ratio 1 and up. The compressor bends the level above the threshold, the
// expander below it. Pure arithmetic: the processor calls it on the audio
// thread for every detector step, the GUI for its transfer curve table.
inline float static_law(bool expander, float x, float knee, float ratio, float threshold, float gain)
{
	const double W = 6.0 * knee + 0.01, d = (double)x - threshold, R = ratio;
	double y;
	if (!expander) {
		if (2 * d < -W)
			y = x;
		else if (2 * d > W)
			y = threshold + d / R;
		else
			y = x + (1 / R - 1) * (d + W / 2) * (d + W / 2) / (2 * W);
	} else {
		if (2 * d < -W)
			y = threshold + R * d;
		else if (2 * d > W)
			y = x;
		else
			y = x + (1 - R) * (d - W / 2) * (d - W / 2) / (2 * W);
	}
	return (float)(y + gain);
}

} // namespace zindrel

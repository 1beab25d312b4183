// The instrument tuner's DSP ("one" and "two"): finds the fundamental of the
// input, reports level, frequency, note, octave, cents, accuracy and a
// strobe counter on control ports; variant two also sends its spectrum.
//
// Ports: 0 control (atom in), 1 notify (atom out), 2 audio in, 3 audio out,
// 4 mode, 5 tuning (A4 in Hz), 6 level dB, 7 frequency, 8 octave, 9 note,
// 10 cents, 11 accuracy, 12 strobe, 13-19 thresholds.
#pragma once

#include "dsp/plugin.h"

namespace meters {

// The tuner's rows of the pellorin library's catalogue.
std::vector<PluginInfo> tuner_plugins(const std::string& base, const std::string& gui);

// Fundamental of a signal by the normalised difference function (YIN):
// returns Hz (0 when none is found) and the aperiodicity in *aperiodicity.
// scratch is the caller's and is assigned 2 * (tau_max + 1) doubles, tau_max
// being min(n / 2, rate / fmin + 2): a caller on the audio thread must give
// it that capacity beforehand, or the call allocates.
double find_fundamental(const float* x, int n, double rate, double fmin, double fmax, double* aperiodicity,
                        std::vector<double>& scratch);

} // namespace meters

// A control moved after the processor has been at rest for a long time takes
// full effect: the output then matches an instance that ran at the new setting
// from the start (the processors keep their coefficients while a setting rests,
// and must notice every change, however small).
#include "host.h"

#include <gtest/gtest.h>

using namespace testhost;

namespace {

constexpr unsigned long rate = 48000;

// Bursts of a two-tone mix, loud for 60 ms then quiet for 140 ms, the right
// channel with its own mix, so that the dynamics open, close and release.
std::vector<std::vector<float>> bursts (double seconds)
{
	const size_t n = size_t (seconds * rate);
	std::vector<std::vector<float>> v (2, std::vector<float> (n));
	for (size_t i = 0; i < n; ++i) {
		const double t = double (i) / rate;
		const double a = std::fmod (t, 0.2) < 0.06 ? 0.5 : 0.003;
		v[0][i] = float (a * (0.6 * std::sin (2 * M_PI * 300 * t) + 0.4 * std::sin (2 * M_PI * 5200 * t)));
		v[1][i] = float (a * (0.3 * std::sin (2 * M_PI * 700 * t) + 0.7 * std::sin (2 * M_PI * 7300 * t)));
	}
	return v;
}

struct Setting {
	const char* name;
	float value;
};

struct Case {
	const char* what;
	unsigned long id;
	std::vector<Setting> setup;
	const char* control;
	float from, to;
	double tolerance_db; // how close the moved output comes to the fresh start
};

// Largest level difference in dB between a and b over 5 ms windows of the last
// `tail` samples (levels floored at -120 dB), so that quiet passages count as
// much as loud ones.
double level_difference_db (const std::vector<float>& a, const std::vector<float>& b, size_t tail)
{
	const size_t w = rate / 200;
	double worst = 0;
	for (size_t s = a.size () - tail; s + w <= a.size (); s += w)
		worst = std::max (worst, std::fabs (db (rms (a, s, s + w) + 1e-6) - db (rms (b, s, s + w) + 1e-6)));
	return worst;
}

double largest_sample_difference (const std::vector<float>& a, const std::vector<float>& b, size_t tail)
{
	double worst = 0;
	for (size_t i = a.size () - tail; i < a.size (); ++i) worst = std::max (worst, std::fabs (double (a[i]) - b[i]));
	return worst;
}

std::vector<std::vector<float>> run_case (const Case& c, bool moved, float final_value)
{
	Plugin p (c.id, rate);
	for (const Setting& s : c.setup) p.set (s.name, s.value);
	const auto in = bursts (3.0);
	p.set (c.control, moved ? c.from : final_value);
	auto first = p.process (in, 128);
	p.set (c.control, final_value);
	auto second = p.process (in, 128);
	return second;
}

const std::vector<Setting> deess = {{"Deess Enable", 1}, {"Threshold", -40}, {"Attack", 1}, {"Ess Depth", 12}, {"Ess Freq", 5000}, {"Hi Freq", 9000}, {"Hi Depth", 6}};
const std::vector<Setting> gate = {{"Gate Enable", 1}, {"Threshold", -30}, {"Depth", 40}, {"Attack", 1}, {"Release", 50}, {"Gate hold", 20}, {"SC Filter Enable", 1}, {"SC Filter Freq", 400}};
const std::vector<Setting> expander = {{"Gate Enable", 1}, {"Expander", 1}, {"Expander Ratio", 3}, {"Threshold", -30}, {"Depth", 40}};
const std::vector<Setting> comp = {{"Compressor Enable", 1}, {"Mode", 1}, {"Threshold", -30}, {"Ratio", 10}, {"Attack", 10}, {"Release", 50}, {"SC Filter Freq", 100}};
const std::vector<Setting> denoise = {{"Denoise Enable", 1}, {"Threshold", -30}, {"Low Depth", -12}, {"High Depth", -12}};

// The denoiser's corner tracking keeps a faint trace of where it came from for
// longer than the others settle, hence its wider tolerance.
const Case cases[] = {
	{"de-esser frequency", 9387, deess, "Ess Freq", 2500, 6000, 0.01},
	{"de-esser frequency, a hair", 9387, deess, "Ess Freq", 5000, 5001, 0.01},
	{"de-esser depth", 9387, deess, "Ess Depth", 12, 3, 0.01},
	{"de-esser high depth", 9387, deess, "Hi Depth", 6, 12, 0.01},
	{"de-esser attack", 9387, deess, "Attack", 1, 15, 0.01},
	{"de-esser threshold", 9387, deess, "Threshold", -40, -20, 0.01},
	{"gate side-chain frequency", 9385, gate, "SC Filter Freq", 400, 3000, 0.01},
	{"gate attack", 9385, gate, "Attack", 1, 8, 0.01},
	{"gate release", 9385, gate, "Release", 50, 400, 0.01},
	{"gate hold", 9385, gate, "Gate hold", 20, 120, 0.01},
	{"expander threshold", 9385, expander, "Threshold", -30, -15, 0.01},
	{"compressor side-chain frequency", 9380, comp, "SC Filter Freq", 100, 5000, 0.01},
	{"compressor release", 9380, comp, "Release", 50, 300, 0.01},
	{"denoiser low depth", 9388, denoise, "Low Depth", -12, -3, 0.2},
	{"denoiser high depth", 9388, denoise, "High Depth", -12, -18, 0.2},
};

} // namespace

TEST (SettledControls, AChangeAfterRestMatchesAFreshStartAtTheNewSetting)
{
	const size_t tail = rate; // the last second, long after the change settled
	for (const Case& c : cases) {
		const auto moved = run_case (c, true, c.to);
		const auto fresh = run_case (c, false, c.to);
		const auto stayed = run_case (c, false, c.from);
		for (int ch = 0; ch < 2; ++ch) {
			EXPECT_LT (level_difference_db (moved[ch], fresh[ch], tail), c.tolerance_db) << c.what << ", channel " << ch;
			// a missed change would leave the output exactly as if nothing moved
			EXPECT_GT (largest_sample_difference (moved[ch], stayed[ch], tail), 0.0) << c.what << ", channel " << ch;
		}
		// a real move is audible, so matching the fresh start says something
		if (std::fabs (c.to - c.from) > 1.0f)
			EXPECT_GT (std::max (level_difference_db (stayed[0], fresh[0], tail), level_difference_db (stayed[1], fresh[1], tail)), 0.04) << c.what;
	}
}

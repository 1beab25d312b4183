// The tuner's DSP with real signals: note and cents of sines and of a
// sawtooth (whose fundamental must win over its harmonics), the fixed
// modes and the tuning reference, silence and non-finite input.
#include "meters_host.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

using namespace meters_test;

namespace {

// Checks the numbers the tuner reports for generated signals, read back by port index after a run.
// A test builds a Processor for one variant and sample rate, sets the mode on port 4 and the
// tuning on port 5 where they matter, runs a signal and reads ports 6 to 12. The two parameterised
// suites take their signals and expected readings from the case tables at the end of each. The
// controls have to be set before run_signal, since the readings depend on them.
constexpr double kRate = 48000;

// Computes the phase from the sample index rather than by adding steps, so rounding does not build
// up over a second of signal. The samples run from -amp up to just below amp.
std::vector<float> sawtooth(double f, size_t n, double amp, double rate = kRate)
{
	std::vector<float> v(n);
	for (size_t i = 0; i < n; ++i) {
		const double ph = std::fmod(f * (double)i / rate, 1.0);
		v[i] = (float)(amp * (2 * ph - 1));
	}
	return v;
}

struct TunerCase {
	const char* name;
	double freq;
	bool saw;
	// A mode of 0 detects the note, a positive one is a fixed frequency in Hz and a negative one a
	// fixed note.
	float mode, tuning;
	int note, octave;
	double cents;
};
// Names the case in test listings (instead of its bytes).
void PrintTo(const TunerCase& c, std::ostream* os) { *os << c.name; }


class TunerReading : public ::testing::TestWithParam<TunerCase> {};

TEST_P(TunerReading, NoteOctaveAndCents)
{
	const TunerCase& c = GetParam();
	Processor p(tuner_uri("one"), kRate);
	ASSERT_TRUE(p.ok());
	p.set(4, c.mode);
	p.set(5, c.tuning);
	auto x = c.saw ? sawtooth(c.freq, (size_t)kRate, 0.3) : sine(c.freq, kRate, (size_t)kRate, 0.3);
	p.run_signal({x});
	// At 440 Hz this allows 0.88 Hz, about 3.5 cents, so the cents check below is the tighter one.
	EXPECT_NEAR(p.get(7), c.freq, c.freq * 0.002) << c.name;
	EXPECT_EQ((int)p.get(9), c.note) << c.name;
	EXPECT_EQ((int)p.get(8), c.octave) << c.name;
	EXPECT_NEAR(p.get(10), c.cents, 1.0) << c.name;
	EXPECT_GT(p.get(11), 50) << c.name; // accuracy of a clean periodic signal
	EXPECT_GT(p.get(12), 10) << c.name; // the strobe counter runs
	// Port 6 is the RMS level in dB: amplitude over sqrt(2) for a sine, over sqrt(3) for a
	// sawtooth. An amplitude of 0.3 gives about -13.5 dB and -15.2 dB.
	EXPECT_NEAR(p.get(6), 20 * std::log10(0.3 / (c.saw ? std::sqrt(3.0) : M_SQRT2)), 0.5) << c.name;
}

// Notes count semitones from C, so 9 is A and 4 is E. 446 Hz against 440 is about +23.5 cents.
// With the note fixed at A3 (220 Hz), 440 Hz reads a whole octave sharp, 1200 cents.
INSTANTIATE_TEST_SUITE_P(
    Signals, TunerReading,
    ::testing::Values(TunerCase{"440 Hz sine", 440, false, 0, 440, 9, 4, 0},
                      TunerCase{"446 Hz sine", 446, false, 0, 440, 9, 4, 1200 * std::log2(446.0 / 440)},
                      TunerCase{"110 Hz sawtooth", 110, true, 0, 440, 9, 2, 0},
                      TunerCase{"82.4 Hz sawtooth (low E)", 82.4069, true, 0, 440, 4, 2, 0},
                      TunerCase{"440 Hz with A4 at 442", 440, false, 0, 442, 9, 4, 1200 * std::log2(440.0 / 442)},
                      TunerCase{"fixed frequency 440, 446 Hz in", 446, false, 440, 440, 9, 4, 1200 * std::log2(446.0 / 440)},
                      TunerCase{"fixed note A3 (-58), 440 Hz in", 440, false, -58, 440, 9, 3, 1200}));

TEST(Tuner, SilenceAndNonFiniteInputReportNoSignalThenRecover)
{
	// One Processor takes all three signals without a reset, so a NaN left in its state would
	// spoil the last reading.
	Processor p(tuner_uri("two"), kRate);
	std::vector<float> silence((size_t)kRate / 2, 0.f);
	p.run_signal({silence});
	EXPECT_EQ(p.get(7), 0);
	std::vector<float> bad((size_t)kRate / 2, NAN);
	p.run_signal({bad});
	EXPECT_EQ(p.get(7), 0);
	for (uint32_t port = 6; port <= 12; ++port)
		EXPECT_TRUE(std::isfinite(p.get(port))) << port;
	auto x = sine(440, kRate, (size_t)kRate, 0.3);
	p.run_signal({x});
	EXPECT_NEAR(p.get(7), 440, 1);
}

struct TunerRateCase {
	double rate, freq;
	bool saw;
};
// Names the case in test listings (instead of its bytes).
void PrintTo(const TunerRateCase& c, std::ostream* os) { *os << c.freq << " Hz " << (c.saw ? "sawtooth" : "sine") << " at " << c.rate << " Hz"; }


class TunerAtRate : public ::testing::TestWithParam<TunerRateCase> {};

TEST_P(TunerAtRate, FindsTheFundamentalAtEveryCommonRate)
{
	const TunerRateCase& c = GetParam();
	Processor p(tuner_uri("one"), c.rate);
	ASSERT_TRUE(p.ok());
	const size_t n = (size_t)c.rate;
	auto x = c.saw ? sawtooth(c.freq, n, 0.3, c.rate) : sine(c.freq, c.rate, n, 0.3);
	// The second argument follows the rate, a hundredth of it: 441 at 44100, 220 at 22050.
	p.run_signal({x}, (uint32_t)(c.rate / 100));
	EXPECT_NEAR(p.get(7), c.freq, c.freq * 0.002) << c.freq << " Hz at " << c.rate;
	// The expected note and zero cents are fixed here, so a new case must use a frequency that is
	// an A at 440 tuning.
	EXPECT_EQ((int)p.get(9), 9) << c.rate; // A
	EXPECT_NEAR(p.get(10), 0, 1.0) << c.rate;
}

INSTANTIATE_TEST_SUITE_P(Rates, TunerAtRate,
                         ::testing::Values(TunerRateCase{44100, 440, false}, TunerRateCase{44100, 110, true},
                                           TunerRateCase{88200, 440, false}, TunerRateCase{96000, 110, true},
                                           TunerRateCase{192000, 440, false}, TunerRateCase{22050, 220, false}));

} // namespace

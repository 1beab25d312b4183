// The filter stage's designs measured on their coefficients.
#include "dsp/filter_stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace line_dsp;

namespace {
const double FS = 48000.0;

double db_at(const FilterStage& s, double f)
{
	return 20.0 * std::log10(stage_magnitude(s, f, FS));
}

FilterStage settled(int type, double gain, double freq, double q, double damping, bool matched)
{
	FilterStage s;
	s.init(type, gain, freq, q, damping, 1.0 / FS);
	if (matched)
		s.design();
	else
		s.design_bilinear();
	return s;
}
} // namespace

TEST(FilterStage, FlatBeforeAndAfterDesign)
{
	FilterStage s;
	s.init(STAGE_FLAT, 0, 1000, 1, -1.41213562, 1.0 / FS);
	EXPECT_EQ(s.process(0.5f, 0), 0.0f);   // silence until designed
	s.design();
	for (int i = 0; i < 10; ++i)
		EXPECT_FLOAT_EQ(s.process(0.25f * i, 0), 0.25f * i);
	s.type = 99;
	s.design();
	EXPECT_EQ(s.b0, 1.0);
}

TEST(FilterStage, MatchedDesignsAtTheirFrequencies)
{
	EXPECT_NEAR(db_at(settled(STAGE_LP6, 0, 1000, 1, 0, true), 1000), -3.01, 0.1);
	EXPECT_NEAR(db_at(settled(STAGE_LP6, 0, 1000, 1, 0, true), 10), 0.0, 0.01);
	FilterStage lp = settled(STAGE_LP12, 9, 2000, 5, 0, true);
	EXPECT_DOUBLE_EQ(lp.q, 0.7071);   // gain and Q are ignored
	EXPECT_NEAR(db_at(lp, 2000), -3.01, 0.1);
	FilterStage hp = settled(STAGE_HP12, 0, 100, 3, 0, true);
	EXPECT_DOUBLE_EQ(hp.q, 0.7071);
	EXPECT_NEAR(db_at(hp, 100), -3.01, 0.1);
	EXPECT_NEAR(db_at(hp, 20000), 0.0, 0.05);
	for (double g : {12.0, -12.0, 4.0})
		EXPECT_NEAR(db_at(settled(STAGE_BELL, g, 3000, 1.5, 0, true), 3000), g, 0.15) << g;
	EXPECT_NEAR(db_at(settled(STAGE_BELL, 0, 3000, 1.5, 0, true), 300), 0.0, 1e-6);
	EXPECT_NEAR(db_at(settled(STAGE_BAND_PASS, 6, 800, 4, 0, true), 800), 6.0, 0.3);
}

TEST(FilterStage, BilinearDesigns)
{
	// The bell is exact at its frequency and flat at DC and Nyquist.
	EXPECT_NEAR(db_at(settled(STAGE_BELL, 12, 1000, 1, 0, false), 1000), 12.0, 1e-6);
	EXPECT_NEAR(db_at(settled(STAGE_BELL, -12, 1000, 1, 0, false), 1000), -12.0, 1e-6);
	EXPECT_NEAR(db_at(settled(STAGE_BELL, 0, 1000, 1, 0, false), 50), 0.0, 1e-9);
	// Band-pass with gain: +6 peaks at +6, a cut gives a plain band-pass.
	EXPECT_NEAR(db_at(settled(STAGE_BAND_PASS, 6, 1000, 2, 0, false), 1000), 6.0, 1e-6);
	EXPECT_NEAR(db_at(settled(STAGE_BAND_PASS, -6, 1000, 2, 0, false), 1000), 0.0, 1e-6);
	// Low-pass set by the damping: -3 dB at f with d = -1.41213562.
	EXPECT_NEAR(db_at(settled(STAGE_LP12, 0, 1000, 7, -1.41213562, false), 1000), -3.0, 0.02);
	// Notch.
	EXPECT_LT(db_at(settled(STAGE_NOTCH, 0, 1000, 2, 0, false), 1000), -100.0);
}

TEST(FilterStage, ShelfFamily)
{
	const double d = 1.41213562;
	FilterStage s5 = settled(STAGE_LOW_SHELF, 6, 1000, 1, d, false);
	EXPECT_NEAR(stage_magnitude(s5, 0.0, FS), std::pow(10.0, 6.0 / 20.0), 1e-9);
	EXPECT_NEAR(stage_magnitude(s5, FS / 2, FS), 1.0, 1e-9);
	EXPECT_NEAR(db_at(s5, 1000), 3.97, 0.05);
	EXPECT_NEAR(stage_magnitude(settled(STAGE_LOW_SHELF, -6, 1000, 1, d, false), 0.0, FS), std::pow(10.0, -6.0 / 20.0),
	            1e-9);
	EXPECT_NEAR(db_at(settled(STAGE_LOW_SHELF_ZERO, 6, 1000, 1, d, false), 1000), 2.03, 0.05);
	EXPECT_NEAR(db_at(settled(STAGE_SYM_LOW_SHELF, 6, 1000, 1, d, false), 1000), 3.0, 0.05);
	FilterStage s6 = settled(STAGE_HIGH_SHELF, 6, 1000, 1, d, false);
	EXPECT_NEAR(stage_magnitude(s6, 0.0, FS), 1.0, 1e-9);
	EXPECT_NEAR(stage_magnitude(s6, FS / 2, FS), std::pow(10.0, 6.0 / 20.0), 1e-9);
	// Frequency limits: type 6 at least 100 Hz, type 8 at most 10 kHz, type 11 at most 0.45 fs.
	FilterStage a = settled(STAGE_HIGH_SHELF, 6, 50, 1, d, false), b = settled(STAGE_HIGH_SHELF, 6, 100, 1, d, false);
	EXPECT_DOUBLE_EQ(a.b0, b.b0);
	FilterStage c = settled(STAGE_HIGH_SHELF_ZERO, 6, 12000, 1, d, false),
	            e = settled(STAGE_HIGH_SHELF_ZERO, 6, 10000, 1, d, false);
	EXPECT_DOUBLE_EQ(c.b0, e.b0);
	FilterStage f = settled(STAGE_SYM_LOW_SHELF, 6, 30000, 1, d, false),
	            g = settled(STAGE_SYM_LOW_SHELF, 6, 21600, 1, d, false);
	EXPECT_NEAR(f.b0, g.b0, 1e-9);
	// Bounded terms keep an extreme shelf stable.
	FilterStage x = settled(STAGE_LOW_SHELF, 15, 23990, 1, d, false);
	EXPECT_TRUE(std::isfinite(x.b0) && std::fabs(x.a2) < 1.0);
}

// A shelf set low sounds the same at every rate: its gain well below the
// corner, at the corner and at 1 kHz match the 48 kHz design, including
// the deep cuts whose zero term sits far below the corner. At 48 kHz the
// terms' lower bound is the k of 15 Hz, 0.000981748019.
TEST(FilterStage, ShelvesSoundTheSameAtEveryRate)
{
	const double d = 1.41213562;
	struct Case {
		int type;
		double gain, freq;
	};
	const Case cases[] = {
		{STAGE_LOW_SHELF, 12, 20},       {STAGE_LOW_SHELF, -12, 20},      {STAGE_LOW_SHELF, 18, 25},
		{STAGE_LOW_SHELF_ZERO, 12, 20},  {STAGE_LOW_SHELF_ZERO, -12, 20}, {STAGE_LOW_SHELF_ZERO, -30, 100},
		{STAGE_LOW_SHELF_ZERO, -40, 100}, {STAGE_HIGH_SHELF, 12, 100},    {STAGE_HIGH_SHELF, -12, 100},
		{STAGE_HIGH_SHELF_ZERO, -12, 60},
	};
	auto design = [&](const Case& c, double rate) {
		FilterStage s;
		s.init(c.type, c.gain, c.freq, 1, d, 1.0 / rate);
		s.design_bilinear();
		return s;
	};
	for (const Case& c : cases) {
		const FilterStage ref = design(c, 48000);
		for (double rate : {44100.0, 96000.0, 192000.0})
			for (double probe : {5.0, c.freq, 1000.0}) {
				const double want = 20 * std::log10(stage_magnitude(ref, probe, 48000));
				const double got = 20 * std::log10(stage_magnitude(design(c, rate), probe, rate));
				EXPECT_NEAR(got, want, 0.05) << "type " << c.type << ", " << c.gain << " dB at " << c.freq << " Hz, "
				                             << rate << " Hz, probe " << probe << " Hz";
			}
	}
	// A +12 dB low shelf at 20 Hz gives its whole boost at DC at 96 kHz.
	FilterStage s;
	s.init(STAGE_LOW_SHELF, 12, 20, 1, d, 1.0 / 96000);
	s.design_bilinear();
	EXPECT_NEAR(20 * std::log10(stage_magnitude(s, 0, 96000)), 12.0, 1e-6);
	EXPECT_NEAR(std::tan(M_PI * FilterStage::SHELF_MIN_FREQ / 48000), 0.000981748019, 1e-12);
}

TEST(FilterStage, GlidesFivePercentPerDesign)
{
	FilterStage s;
	s.init(STAGE_BELL, 0, 100, 1, 0, 1.0 / FS);
	s.target_freq = 1000;
	s.design();
	EXPECT_NEAR(s.freq, 145.0, 1e-6);
	for (int i = 0; i < 200; ++i)
		s.design();
	EXPECT_NEAR(s.freq, 1000.0, 0.1);
}

TEST(FilterStage, ApproximateLog2)
{
	EXPECT_NEAR(approx_log2(1.0f), 0.0f, 1e-6f);
	EXPECT_NEAR(approx_log2(8.0f), 3.0f, 1e-5f);
	EXPECT_NEAR(approx_log2(0.25f), -2.0f, 1e-5f);
}

// Frequencies at or above Nyquist, Q of zero and targets that are not
// finite never give a stage coefficients that are not finite or unstable.
TEST(FilterStage, DesignsStayFiniteAndStableForAnyParameters)
{
	const double NAN_ = std::numeric_limits<double>::quiet_NaN(), INF = std::numeric_limits<double>::infinity();
	struct Case {
		double gain, freq, q;
	};
	const Case CASES[] = {{0, 20000, 1}, {6, 24000, 1}, {6, 40000, 0.7}, {12, 1e9, 1}, {6, 0, 1}, {6, -100, 1},
	                      {6, 1000, 0}, {6, 1000, -1}, {NAN_, 1000, 1}, {6, NAN_, 1}, {6, 1000, NAN_},
	                      {INF, 1000, 1}, {6, INF, 1}, {1e300, 1000, 1}};
	for (int type = STAGE_FLAT; type <= STAGE_NOTCH; ++type)
		for (bool matched : {true, false})
			for (const Case& c : CASES) {
				SCOPED_TRACE(::testing::Message() << "type " << type << (matched ? " matched " : " bilinear ")
				                                  << c.gain << " dB " << c.freq << " Hz Q " << c.q);
				FilterStage s;
				s.init(type, 0, 1000, 1, type == STAGE_LP12 || type == STAGE_HP12 ? -1.41213562 : 1.41213562,
				       1.0 / FS);
				s.target_gain = c.gain;
				s.target_freq = c.freq;
				s.target_q = c.q;
				for (int i = 0; i < 200; ++i)
					matched ? s.design() : s.design_bilinear();
				for (double v : {s.b0, s.b1, s.b2, s.a1, s.a2})
					ASSERT_TRUE(std::isfinite(v));
				// Poles inside the unit circle: |a2| < 1 and |a1| < 1 - a2.
				EXPECT_LT(std::fabs(s.a2), 1.0);
				EXPECT_LT(std::fabs(s.a1), 1.0 - s.a2 + 1e-12);
				float y = 0.0f;
				for (int i = 0; i < 4096; ++i)
					y = s.process(i & 1 ? 0.5f : -0.5f, 0);
				EXPECT_TRUE(std::isfinite(y));
			}
}

// Above Nyquist the designs use a frequency just below it: at 22.05 kHz a
// 20 kHz low-pass is the same as one at 0.49 of the rate.
TEST(FilterStage, FrequencyHeldBelowNyquist)
{
	const double fs = 22050.0;
	for (int type : {STAGE_LP12, STAGE_HP12, STAGE_BELL}) {
		FilterStage above, at_limit;
		above.init(type, 6, 20000, 1, -1.41213562, 1.0 / fs);
		at_limit.init(type, 6, 0.49 * fs, 1, -1.41213562, 1.0 / fs);
		above.design_bilinear();
		at_limit.design_bilinear();
		EXPECT_NEAR(stage_magnitude(above, 1000, fs), stage_magnitude(at_limit, 1000, fs), 1e-9) << type;
		EXPECT_DOUBLE_EQ(above.freq, 20000.0);   // the smoothed value itself is left alone
	}
}

// A design is skipped only while it would give the same coefficients: a
// stage redesigned every update with steady settings keeps exactly the
// coefficients a fresh design of the same settings gives, and any change of
// setting, type, damping or of the coefficients themselves designs again.
TEST(FilterStage, RepeatedDesignsGiveWhatAFreshDesignGives)
{
	struct Change {
		const char* what;
		void (*apply)(FilterStage&);
	};
	const Change changes[] = {
		{"nothing", [](FilterStage&) {}},
		{"gain", [](FilterStage& s) { s.target_gain += 3.0; }},
		{"frequency", [](FilterStage& s) { s.target_freq *= 1.5; }},
		{"q", [](FilterStage& s) { s.target_q *= 2.0; }},
		{"type", [](FilterStage& s) { s.type = s.type == STAGE_BELL ? STAGE_HIGH_SHELF : STAGE_BELL; }},
		{"damping", [](FilterStage& s) { s.damping = -s.damping * 0.5; }},
		{"coefficients set by hand", [](FilterStage& s) { s.b0 = 1.0; s.b1 = s.b2 = s.a1 = s.a2 = 0.0; }},
	};
	const int types[] = {STAGE_LP12, STAGE_HP12, STAGE_BELL, STAGE_LOW_SHELF, STAGE_HIGH_SHELF_ZERO, STAGE_NOTCH};
	for (bool matched : {true, false})
		for (int type : types)
			for (const Change& c : changes) {
				FilterStage s;
				s.init(type, 6.0, 1000.0, 0.8, -1.41213562, 1.0 / FS);
				s.target_gain = 4.0;
				for (int k = 0; k < 1500; ++k)   // long enough for every glide to come to rest
					matched ? s.design() : s.design_bilinear();
				c.apply(s);
				for (int k = 0; k < 3; ++k)
					matched ? s.design() : s.design_bilinear();
				// The same stage designed from scratch at the settings s holds
				// (before the design's own glide step).
				FilterStage fresh = s;
				fresh.designed_by = 0;
				matched ? s.design() : s.design_bilinear();
				matched ? fresh.design() : fresh.design_bilinear();
				const std::string at = std::string(c.what) + (matched ? " matched " : " bilinear ") + std::to_string(type);
				EXPECT_EQ(s.b0, fresh.b0) << at;
				EXPECT_EQ(s.b1, fresh.b1) << at;
				EXPECT_EQ(s.b2, fresh.b2) << at;
				EXPECT_EQ(s.a1, fresh.a1) << at;
				EXPECT_EQ(s.a2, fresh.a2) << at;
				EXPECT_EQ(s.q, fresh.q) << at;
			}
}

// ---------------------------------------------------------------- control glides

#include "dsp/control_glide.h"

// A glide reaches its target exactly, in about the steps its share gives,
// wherever the target lies, the last bits of a large value included (where
// a step of the share no longer changes the value), so the processor comes
// to rest; a value that is not finite is left for the target.
TEST(ControlGlide, ArrivesExactlyAndComesToRest)
{
	const struct {
		float from, to, near;
	} CASES[] = {
		{4.3219281f, 14.287712f, 1e-5f},   // octaves, 20 Hz to 20 kHz
		{14.287712f, 4.3219281f, 1e-5f},
		{-20, 20, 1e-3f},                  // dB
		{0.93f, 0.9981f, 1e-6f},           // a loop gain
		{0, 1e-30f, 1e-6f},
	};
	const float share = glide_share(48000, 0.025, 32);
	for (const auto& c : CASES) {
		SCOPED_TRACE(c.to);
		ControlGlide g;
		g.jump(c.from);
		g.target = c.to;
		int steps = 0;
		while (g.step(share, c.near) && steps < 100000)
			++steps;
		EXPECT_EQ(g.value, c.to);
		EXPECT_FALSE(g.moving());
		EXPECT_LT(steps, 1000);
	}
	ControlGlide bad;
	bad.jump(std::numeric_limits<float>::infinity());
	bad.target = 1;
	bad.step(share, 1e-6f);
	EXPECT_EQ(bad.value, 1.0f);
}

// The bar meters' DSP with real signals: K-system RMS, DR14 of a known
// signal, digital true peak with its handshake, and third-octave bands.
#include "meters_host.h"

#include <lv2/atom/forge.h>

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

using namespace meters_test;

namespace {

constexpr double kRate = 48000;

struct KCase {
	const char* plugin;
	double rms_dbfs;
	double k;
};
// Names the case in test listings (instead of its bytes).
void PrintTo(const KCase& c, std::ostream* os) { *os << c.plugin << " at " << c.rms_dbfs << " dBFS"; }


class KMeterRms : public ::testing::TestWithParam<KCase> {};

TEST_P(KMeterRms, SineAtTheReferenceReadsZeroOnItsScale)
{
	const KCase& c = GetParam();
	Processor p(meter_uri(c.plugin), kRate);
	// A sine whose RMS is the given dBFS: peak is 3.01 dB higher.
	auto x = sine(997, kRate, (size_t)(2 * kRate), std::pow(10, c.rms_dbfs / 20) * M_SQRT2);
	p.run_signal({x, x});
	const double reading = db(p.get(3)) + c.k; // the GUI's K-relative value
	EXPECT_NEAR(reading, c.rms_dbfs + c.k, 0.1) << c.plugin;
	const uint32_t hold = std::string(c.plugin).find("stereo") != std::string::npos ? 9 : 5;
	EXPECT_NEAR(db(p.get(hold)), c.rms_dbfs + 3.01, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Scales, KMeterRms,
                         ::testing::Values(KCase{"K14mono", -14, 14}, KCase{"K14stereo", -14, 14},
                                           KCase{"K20mono", -20, 20}, KCase{"K12stereo", -12, 12},
                                           KCase{"K20stereo", -30, 20}));

TEST(KMeter, AClickResetsThePeakHold)
{
	Processor p(meter_uri("K20mono"), kRate);
	auto loud = sine(1000, kRate, (size_t)kRate, 0.5);
	auto soft = sine(1000, kRate, (size_t)kRate, 0.05);
	p.run_signal({loud});
	p.run_signal({soft});
	EXPECT_NEAR(db(p.get(5)), db(0.5), 0.05);
	// The GUI's handshake (-3, -4), then clicks alternate -1 and -2.
	p.set(0, -3);
	p.run_signal({soft});
	p.set(0, -4);
	p.run_signal({soft});
	EXPECT_NEAR(db(p.get(5)), db(0.5), 0.05);
	p.set(0, -1);
	p.run_signal({soft});
	EXPECT_NEAR(db(p.get(5)), db(0.05), 0.05);
}

// Blocks of a steady sine with one full-scale click each: every block's
// peak is 0 dBFS and its RMS (DR14 convention: a sine reads its peak) is the
// sine's amplitude.
std::vector<float> dr_signal(double amp, int blocks)
{
	auto x = sine(440, kRate, (size_t)(3 * kRate * blocks), amp);
	for (int b = 0; b < blocks; ++b)
		x[(size_t)(b * 3 * kRate + kRate)] = 1.0f;
	return x;
}

struct DrCase {
	double amp;
	double dr;
};
// Names the case in test listings (instead of its bytes).
void PrintTo(const DrCase& c, std::ostream* os) { *os << "amplitude " << c.amp << " DR " << c.dr; }


class Dr14 : public ::testing::TestWithParam<DrCase> {};

TEST_P(Dr14, DynamicRangeOfAKnownSignal)
{
	const DrCase& c = GetParam();
	Processor p(meter_uri("dr14stereo"), kRate);
	auto x = dr_signal(c.amp, 10);
	p.run_signal({x, x});
	EXPECT_NEAR(p.get(10), c.dr, 0.1);
	EXPECT_NEAR(p.get(17), c.dr, 0.1);
	EXPECT_NEAR(p.get(18), std::nearbyint(c.dr), 0.01);
	EXPECT_NEAR(p.get(9), db(c.amp), 0.1); // top-20 RMS
	EXPECT_NEAR(p.get(3), 30.0, 0.01);     // integration time
}

INSTANTIATE_TEST_SUITE_P(Levels, Dr14, ::testing::Values(DrCase{0.25, 12.04}, DrCase{0.5, 6.02}, DrCase{0.1, 20}));

TEST(Dr14, ResetMessageStartsAgainAndHostTransportWaits)
{
	Processor p(meter_uri("dr14mono"), kRate);
	auto x = dr_signal(0.25, 2);
	p.run_signal({x});
	EXPECT_NEAR(p.get(3), 6.0, 0.01);
	std::vector<uint8_t> buf(64);
	LV2_Atom_Forge forge;
	lv2_atom_forge_init(&forge, World::get().urids().map_data());
	lv2_atom_forge_set_buffer(&forge, buf.data(), buf.size());
	LV2_Atom_Forge_Frame f;
	lv2_atom_forge_object(&forge, &f, 1, World::get().urids().map(meter_uri("dr14reset").c_str()));
	lv2_atom_forge_pop(&forge, &f);
	p.send((const LV2_Atom*)buf.data());
	p.run_signal({std::vector<float>(480, 0.f)}, 480);
	EXPECT_NEAR(p.get(3), 0.01, 0.001);
	EXPECT_FLOAT_EQ(p.get(10), 21); // no value yet
	p.set(1, 1); // use the host transport: none has rolled
	p.run_signal({x});
	EXPECT_LT(p.get(3), 0);
}

TEST(TruePeakMeter, HandshakeAndInterSamplePeak)
{
	Processor p(meter_uri("dBTPstereo"), kRate);
	auto x = sine(12000, kRate, (size_t)kRate, 0.5, M_PI / 4);
	for (size_t i = 0; i < 480; ++i)
		x[i] *= (float)(0.5 - 0.5 * std::cos(M_PI * i / 480.0));
	p.run_signal({x, x});
	EXPECT_NEAR(db(p.get(7)), db(0.5), 0.2); // maximum true peak of the left channel
	EXPECT_NEAR(db(p.get(8)), db(0.5), 0.2);
	EXPECT_NEAR(db(p.get(3)), db(0.5), 0.3);
	p.set(0, -3); // the GUI's handshake start
	p.run({x.data(), x.data()}, 256);
	EXPECT_LE(p.get(7), -500);
	p.run({x.data(), x.data()}, 256);
	EXPECT_GT(p.get(7), 0);
	std::vector<float> quiet(4800, 0.01f);
	p.run_signal({quiet, quiet});
	p.set(0, 1); // a click clears the maxima
	p.run_signal({quiet, quiet});
	EXPECT_NEAR(db(p.get(7)), db(0.01), 0.2);
}

TEST(ThirdOctave, SinePutsItsLevelInItsOwnBand)
{
	Processor p(meter_uri("spectr30mono"), kRate);
	auto x = sine(1000, kRate, (size_t)(3 * kRate), std::pow(10, -20 / 20.0));
	p.run_signal({x});
	EXPECT_NEAR(p.get(16), -20, 1.0); // 1 kHz band
	EXPECT_LT(p.get(14), -35);        // 630 Hz
	EXPECT_LT(p.get(18), -35);        // 1.6 kHz
	EXPECT_GE(p.get(30 + 16), p.get(16) - 0.01f); // the peak holds the level
}

TEST(LevelMetersBadInput, NonFiniteSamplesAreMeasuredAsSilence)
{
	for (const char* plugin : {"K14mono", "dBTPmono", "spectr30mono"}) {
		Processor p(meter_uri(plugin), kRate);
		std::vector<float> x(9600, NAN);
		p.run_signal({x});
		for (uint32_t port = 0; port < p.port_count(); ++port)
			if (p.is_control_output(port)) {
				EXPECT_TRUE(std::isfinite(p.get(port))) << plugin << " port " << port;
			}
		auto tone = sine(1000, kRate, (size_t)kRate, 0.25);
		p.run_signal({tone});
		EXPECT_GT(p.get(3), -100) << plugin;
	}
}

} // namespace

namespace {

struct BadCase {
	const char* plugin;
	double rms_db, rms_tolerance; // the DR14 form reads a sine's RMS at its peak
};
// Names the case in test listings (instead of its bytes).
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.plugin; }


class Dr14BadInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(Dr14BadInput, NonFiniteSamplesNeverReachTheReadings)
{
	const BadCase& c = GetParam();
	Processor p(meter_uri(c.plugin), kRate);
	std::vector<float> bad(9600, NAN);
	for (size_t i = 1; i < bad.size(); i += 2)
		bad[i] = i % 4 == 1 ? INFINITY : -INFINITY;
	p.run_signal({bad});
	p.run_signal({sine(1000, kRate, (size_t)(2 * kRate), 0.5)});
	for (uint32_t port = 0; port < p.port_count(); ++port)
		if (p.is_control_output(port)) {
			EXPECT_TRUE(std::isfinite(p.get(port))) << c.plugin << " port " << port;
		}
	EXPECT_NEAR(p.get(7), 20 * std::log10(0.5), 0.3) << c.plugin << ": true-peak maximum";
	EXPECT_NEAR(p.get(8), c.rms_db, c.rms_tolerance) << c.plugin << ": RMS";
}

INSTANTIATE_TEST_SUITE_P(Variants, Dr14BadInput,
                         ::testing::Values(BadCase{"dr14mono", 20 * std::log10(0.5), 0.6},
                                           BadCase{"TPnRMSmono", 20 * std::log10(0.5 / M_SQRT2), 0.5}));

} // namespace

namespace {

class LevelsAtRate : public ::testing::TestWithParam<double> {};

// K-meter RMS, true peak and the third-octave bands at every common rate;
// bands at or above half the rate stay quiet and finite.
TEST_P(LevelsAtRate, SineReadsAlikeAtEveryRate)
{
	const double rate = GetParam();
	const auto x = sine(1000, rate, (size_t)(3 * rate), 0.1);
	Processor k(meter_uri("K20mono"), rate);
	k.run_signal({x}, (uint32_t)(rate / 100));
	EXPECT_NEAR(20 * std::log10(k.get(3)), 20 * std::log10(0.1 / M_SQRT2), 0.2) << "K-20 RMS at " << rate;
	Processor s(meter_uri("spectr30mono"), rate);
	s.run_signal({x}, (uint32_t)(rate / 100));
	EXPECT_NEAR(s.get(16), -20, 1.0) << "1 kHz band at " << rate;
	// The bands are centred 25 Hz * 10^(b/10).
	for (int b = 0; b < 30; ++b) {
		EXPECT_TRUE(std::isfinite(s.get((uint32_t)b))) << "band " << b << " at " << rate;
		const double centre = 25 * std::pow(10, b / 10.0);
		if (centre > 0.45 * rate) {
			EXPECT_LT(s.get((uint32_t)b), -60) << "band " << b << " above half the rate " << rate;
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Rates, LevelsAtRate, ::testing::Values(22050.0, 44100.0, 48000.0, 96000.0, 192000.0));

} // namespace

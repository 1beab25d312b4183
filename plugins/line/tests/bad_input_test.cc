// Every processor of the line against bad input: bursts of values that are
// not finite in its audio, control values outside their ranges, at the
// rates hosts use. Nothing may stay in a filter, detector or delay line
// beyond the block where it arrived.
#include "lv2_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace line_test;

namespace {

const uint32_t BLOCK = 256;

bool finite(const std::vector<float>& x)
{
	for (float v : x)
		if (!std::isfinite(v))
			return false;
	return true;
}

double rms(const std::vector<float>& x, size_t from)
{
	double e = 0.0;
	for (size_t i = from; i < x.size(); ++i)
		e += (double)x[i] * x[i];
	return x.size() > from ? std::sqrt(e / (double)(x.size() - from)) : 0.0;
}

// Runs `blocks` blocks of a 1 kHz tone (samples [burst_from, burst_to) of
// the first block replaced by `burst`) into every audio input; returns the
// outputs.
std::vector<std::vector<float>> run_blocks(Processor& p, double rate, uint32_t blocks, size_t& phase,
                                           float burst = 0.0f, size_t burst_from = 0, size_t burst_to = 0)
{
	const size_t len = (size_t)blocks * BLOCK;
	std::vector<float> x(len);
	for (size_t i = 0; i < len; ++i)
		x[i] = (float)(0.3 * std::sin(2.0 * M_PI * 1000.0 * (double)(phase + i) / rate));
	for (size_t i = burst_from; i < burst_to && i < len; ++i)
		x[i] = burst;
	phase += len;
	std::vector<std::vector<float>> in(p.audio_inputs().size(), x), out;
	p.run(in, out, BLOCK);
	return out;
}

const float NOT_FINITE[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};

class EveryProcessor : public ::testing::TestWithParam<double> {};

} // namespace

TEST_P(EveryProcessor, BurstsThatAreNotFiniteLeaveNoTraceAfterTheirBlock)
{
	const double rate = GetParam();
	const auto uris = World::get().plugin_uris();
	ASSERT_FALSE(uris.empty());
	for (const std::string& u : uris) {
		SCOPED_TRACE(u + " at " + std::to_string((int)rate));
		Processor p(u, rate);
		ASSERT_TRUE(p.ok());
		p.activate();
		size_t phase = 0;
		for (const auto& ch : run_blocks(p, rate, 8, phase))
			ASSERT_TRUE(finite(ch)) << "defaults alone";
		for (float bad : NOT_FINITE) {
			SCOPED_TRACE(bad);
			run_blocks(p, rate, 1, phase, bad, 64, 128);
			// Everything after the block that carried the burst is finite,
			// delay lines included (up to 8192 samples of look-ahead).
			const uint32_t after = (uint32_t)(rate * 0.1 / BLOCK) + 40;
			for (const auto& ch : run_blocks(p, rate, after, phase))
				ASSERT_TRUE(finite(ch));
		}
		// And the processor still passes audio.
		const auto out = run_blocks(p, rate, (uint32_t)(rate * 0.3 / BLOCK), phase);
		EXPECT_GT(rms(out[0], out[0].size() / 2), 0.01);
	}
}

TEST_P(EveryProcessor, ControlValuesOutsideTheirRangesGiveFiniteAudio)
{
	const double rate = GetParam();
	const float EXTREMES[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
	                          -std::numeric_limits<float>::infinity(), 1e30f, -1e30f, 0.0f};
	for (const std::string& u : World::get().plugin_uris()) {
		SCOPED_TRACE(u + " at " + std::to_string((int)rate));
		for (float v : EXTREMES) {
			SCOPED_TRACE(v);
			Processor p(u, rate);
			ASSERT_TRUE(p.ok());
			p.activate();
			std::vector<float> defaults;
			for (uint32_t c : p.control_inputs()) {
				defaults.push_back(p.get(c));
				p.set(c, v);
			}
			size_t phase = 0;
			for (const auto& ch : run_blocks(p, rate, 12, phase))
				ASSERT_TRUE(finite(ch));
			// Back to sane settings, the processor recovers.
			size_t k = 0;
			for (uint32_t c : p.control_inputs())
				p.set(c, defaults[k++]);
			for (const auto& ch : run_blocks(p, rate, 4, phase))
				ASSERT_TRUE(finite(ch));
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Rates, EveryProcessor, ::testing::Values(8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0),
                         [](const ::testing::TestParamInfo<double>& i) { return std::to_string((int)i.param); });

// At 22.05 kHz the mastering EQ's low-pass default (20 kHz) lies above
// Nyquist: it is held below it, so the EQ is transparent with its defaults
// and the low-pass, switched in, still passes 1 kHz.
TEST(MasteringEq, LowPassAboveNyquistIsHeldBelowIt)
{
	for (float lp_in : {0.0f, 1.0f}) {
		SCOPED_TRACE(lp_in);
		Processor p(uri("/lv2/vq-me/mono"), 22050.0);
		ASSERT_TRUE(p.ok());
		p.set(1, lp_in);
		p.activate();
		const size_t n = 22050;
		std::vector<float> x = sine(1000.0, 22050.0, n);
		std::vector<std::vector<float>> out;
		p.run({x}, out);
		ASSERT_TRUE(finite(out[0]));
		const double g = db(tone_amplitude(out[0], n / 2, n / 2, 1000.0, 22050.0) /
		                    tone_amplitude(x, n / 2, n / 2, 1000.0, 22050.0));
		EXPECT_NEAR(g, 0.0, 0.5);
	}
}

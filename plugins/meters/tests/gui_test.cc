// Every meter GUI opened through suil in a GTK+ 2 window under Xvfb, wired
// to its working DSP; the drawn pixels are read back from the X server.
#include "meters_host.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>

using namespace meters_test;

namespace {

constexpr double kRate = 48000;

void shot(GuiSession& g, const std::string& name)
{
	mkdir(METERS_SHOT_DIR, 0755);
	g.save_png(std::string(METERS_SHOT_DIR) + "/" + name + ".png");
}

// A source that plays a sine of the given peak on every input.
std::function<void(std::vector<std::vector<float>>&, uint32_t)> tone(double amp, double f = 1000, int channels = 2)
{
	auto phase = std::make_shared<double>(0);
	return [=](std::vector<std::vector<float>>& in, uint32_t n) {
		in.assign((size_t)channels, std::vector<float>(n));
		for (uint32_t i = 0; i < n; ++i) {
			const float v = (float)(amp * std::sin(*phase));
			*phase += 2 * M_PI * f / kRate;
			for (auto& c : in)
				c[i] = v;
		}
	};
}

// Number of pixels that differ between two reads of a rectangle.
int changed_pixels(GuiSession& g, const std::vector<uint32_t>& before, int x0, int y0, int w, int h)
{
	int n = 0;
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w; ++x)
			if (g.pixel(x0 + x, y0 + y) != before[(size_t)(y * w + x)])
				++n;
	return n;
}

std::vector<uint32_t> grab(GuiSession& g, int x0, int y0, int w, int h)
{
	std::vector<uint32_t> v;
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w; ++x)
			v.push_back(g.pixel(x0 + x, y0 + y));
	return v;
}

TEST(NeedleGui, StereoVuOpensAtItsDefaultSizeAndTheNeedlesFollowTheSignal)
{
	Processor dsp(meter_uri("VUstereo"), kRate);
	GuiSession g(meter_uri("VUstereo"), &dsp);
	ASSERT_TRUE(g.ok());
	ASSERT_NE(g.gui_window(), 0u);
	EXPECT_EQ(g.width(), 600);
	EXPECT_EQ(g.height(), 170);
	EXPECT_GT(g.distinct_colours(), 20u);
	// Cream face of the VU meter in the left panel's window.
	auto cream = [&] {
		const uint32_t face = g.pixel(40, 30);
		return ((face >> 16) & 0xff) > 200 && ((face >> 8) & 0xff) > 200 && (face & 0xff) < 220;
	};
	EXPECT_TRUE(g.step_until(cream));
	const auto before = grab(g, 60, 20, 180, 100);
	g.set_source(tone(std::pow(10, -14 / 20.0)));
	g.step(60);
	EXPECT_GT(changed_pixels(g, before, 60, 20, 180, 100), 30);
	shot(g, "needle_vu_stereo");
}

TEST(NeedleGui, DraggingTheScrewWritesTheCalibrationInHalfDecibelSteps)
{
	Processor dsp(meter_uri("BBCM6"), kRate);
	GuiSession g(meter_uri("BBCM6"), &dsp);
	ASSERT_TRUE(g.ok());
	EXPECT_EQ(g.width(), 300);
	g.set_source(tone(0.1));
	g.step(20);
	g.writes.clear();
	g.drag(150, 153, 160, 153, 5);
	ASSERT_TRUE(g.step_until([&] { return !g.writes.empty() && g.writes.back().value == -17.f; }));
	EXPECT_EQ(g.writes.back().port, 0u);
	EXPECT_FLOAT_EQ(g.writes.back().value, dsp.get(0));
	EXPECT_FLOAT_EQ(g.writes.back().value, -18 + 1.0f); // 10 units right: +1 dB
	// The S+20 switch toggles port 7.
	g.writes.clear();
	g.click(1, 72, 153);
	ASSERT_TRUE(g.step_until([&] { return !g.writes.empty(); }));
	EXPECT_EQ(g.writes.back().port, 7u);
	EXPECT_FLOAT_EQ(g.writes.back().value, 1.f);
	g.step(10);
	shot(g, "needle_bbc_m6");
}

TEST(NeedleGui, NonFiniteLevelLightsTheNanLampUntilClicked)
{
	Processor dsp(meter_uri("DINmono"), kRate);
	GuiSession g(meter_uri("DINmono"), &dsp);
	ASSERT_TRUE(g.ok());
	const int lx = 150, ly = (2 * 170) / 3 - 5 + 10; // lamp centre
	auto dark_face = [&] { return g.pixel(lx + 20, ly) == 0x262626; };
	ASSERT_TRUE(g.step_until(dark_face));
	g.port_event(3, NAN);
	ASSERT_TRUE(g.step_until([&] { return ((g.pixel(lx + 20, ly) >> 16) & 0xff) > 200; }, 100));
	g.click(1, 40, 40);
	EXPECT_TRUE(g.step_until(dark_face, 100));
}

TEST(EburGui, LoudnessOfTheSignalLightsTheRingAndTheRadar)
{
	Processor dsp(meter_uri("EBUr128stereo"), kRate);
	GuiSession g(meter_uri("EBUr128stereo"), &dsp);
	ASSERT_TRUE(g.ok());
	EXPECT_GE(g.width(), 356);
	EXPECT_GE(g.height(), 412);
	// The GUI said it is on; the DSP answered with its settings.
	ASSERT_FALSE(g.messages.empty());
	g.set_source(tone(std::pow(10, -23 / 20.0)));
	// -23 LUFS lies at ring position 72 in the wide range: straight up;
	// position 90 (-14 LUFS) stays grey. Before the first levels arrive the
	// GUI shows 0 LUFS, which lights both.
	// The drawing area is centred above the wider control table.
	const int dx = (int)std::lround((g.width() - 356) * 0.5);
	auto tick = [&](int p) {
		const double a = M_PI / 2 + p * 2.5 * M_PI / 180;
		return g.pixel(dx + (int)std::lround(178.5 + 134.5 * std::cos(a)), (int)std::lround(196.5 + 134.5 * std::sin(a)));
	};
	auto green = [](uint32_t p) { return ((p >> 8) & 0xff) > 150 && ((p >> 16) & 0xff) < 100; };
	auto grey = [](uint32_t p) { return ((p >> 8) & 0xff) > 50 && ((p >> 8) & 0xff) < 100 && ((p >> 16) & 0xff) > 50; };
	EXPECT_TRUE(g.step_until([&] { return green(tick(70)) && grey(tick(90)); }, 600))
	    << std::hex << tick(70) << " " << tick(90);
	EXPECT_GT(g.distinct_colours(), 30u);
	g.step(30);
	shot(g, "ebur128");
}

} // namespace

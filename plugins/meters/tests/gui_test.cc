// Every meter GUI opened through suil in a GTK+ 2 window under Xvfb, wired
// to its working DSP; the drawn pixels are read back from the X server.
#include "meters_host.h"

#include "dsp/stereo_dsp.h"

#include <gtest/gtest.h>

#include <ostream>

#include <lv2/ui/ui.h>

#include <dlfcn.h>
#include <functional>
#include <unistd.h>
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

// Writes of the given value to a port, in order.
std::vector<float> writes_to(const GuiSession& g, uint32_t port)
{
	std::vector<float> v;
	for (const Write& w : g.writes)
		if (w.port == port)
			v.push_back(w.value);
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
	// The S+20 switch toggles port 7. The GUI handles its events in the
	// order they came, so once the switch's write is in, every move of the
	// drag has been handled (the drag passes -17 before its last move).
	g.click(1, 72, 153);
	ASSERT_TRUE(g.step_until([&] { return !writes_to(g, 7).empty(); }));
	ASSERT_FALSE(g.writes.empty());
	EXPECT_EQ(g.writes.back().port, 7u);
	EXPECT_EQ(writes_to(g, 7), std::vector<float>{1.f});
	const std::vector<float> screw = writes_to(g, 0);
	ASSERT_FALSE(screw.empty());
	for (float v : screw)
		EXPECT_FLOAT_EQ(v * 2, std::nearbyint(v * 2)) << "not a half-decibel step";
	EXPECT_FLOAT_EQ(screw.back(), dsp.get(0));
	EXPECT_FLOAT_EQ(screw.back(), -18 + 1.0f); // 10 units right: +1 dB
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

TEST(NeedleGui, ControlClickBringsTheWindowBackToItsDefaultSizeAndDrawingGoesOn)
{
	Processor dsp(meter_uri("DINmono"), kRate);
	GuiSession g(meter_uri("DINmono"), &dsp);
	ASSERT_TRUE(g.ok());
	ASSERT_EQ(g.width(), 300);
	g.resize_host(480, 272);
	ASSERT_TRUE(g.step_until([&] { return g.width() > 300 && g.height() > 170; }));
	g.click(1, 60, 60, 4 /* Control */);
	ASSERT_TRUE(g.step_until([&] { return g.width() == 300 && g.height() == 170; }))
	    << g.width() << "x" << g.height();
	// The meter keeps drawing at that size: a non-finite level lights the lamp.
	const int lx = 150, ly = (2 * 170) / 3 - 5 + 10;
	g.port_event(3, NAN);
	EXPECT_TRUE(g.step_until([&] { return ((g.pixel(lx + 20, ly) >> 16) & 0xff) > 200; }, 100))
	    << std::hex << g.pixel(lx + 20, ly);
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

TEST(DpmGui, TruePeakHandshakeAndBars)
{
	Processor dsp(meter_uri("dBTPstereo"), kRate);
	GuiSession g(meter_uri("dBTPstereo"), &dsp);
	ASSERT_TRUE(g.ok());
	EXPECT_EQ(g.width(), 116);
	EXPECT_EQ(g.height(), 396);
	g.set_source(tone(0.5));
	// The host's first report of port 0 starts the handshake (-3); the DSP
	// answers on the peak port and the GUI closes it (-4).
	ASSERT_TRUE(g.step_until([&] {
		const auto w = writes_to(g, 0);
		return w.size() >= 2 && w[0] == -3 && w[1] == -4;
	}));
	// -6 dBFS lights the bar up to about 68 % of its height: green there.
	const int y = (int)(396 - 37.5 - 0.5 * (293 + 161));
	EXPECT_TRUE(g.step_until([&] { return ((g.pixel(30 + 14, y) >> 8) & 0xff) > 150; }));
	g.click(1, 50, 200);
	ASSERT_TRUE(g.step_until([&] { return writes_to(g, 0).size() >= 3; }));
	EXPECT_FLOAT_EQ(writes_to(g, 0)[2], 1);
	shot(g, "dpm_true_peak");
}

TEST(DpmGui, SpectrumShowsTheToneInItsBandAndWritesTheControls)
{
	Processor dsp(meter_uri("spectr30stereo"), kRate);
	GuiSession g(meter_uri("spectr30stereo"), &dsp);
	ASSERT_TRUE(g.ok());
	g.set_source(tone(0.3, 1000));
	EXPECT_TRUE(g.step_until([&] { return g.distinct_colours() > 40; }));
	// Column of band 16 (1 kHz) is lit well above the neighbours.
	const int x16 = 30 + 13 * 16 + 6, x10 = 30 + 13 * 10 + 6, y = 396 - 60 - 150;
	EXPECT_TRUE(g.step_until([&] { return (g.pixel(x16, y) & 0xffff00) != 0 && g.pixel(x10, y) == 0; }))
	    << std::hex << g.pixel(x16, y) << " " << g.pixel(x10, y);
	shot(g, "dpm_spectrum");
}

TEST(DpmGui, SpectrumControlsGrowWithTheWindow)
{
	Processor dsp(meter_uri("spectr30mono"), kRate);
	GuiSession g(meter_uri("spectr30mono"), &dsp);
	ASSERT_TRUE(g.ok());
	const int w0 = g.width(), h0 = g.height();
	// Width of the offset slider's green trough on a row at a fifth of the
	// height, in the right-hand part where the controls are.
	auto trough = [&] {
		const int w = g.width(), y = g.height() / 5;
		int n = 0;
		for (int x = w * 6 / 10; x < w; ++x) {
			const uint32_t p = g.pixel(x, y);
			const int r = p >> 16 & 0xff, gr = p >> 8 & 0xff, b = p & 0xff;
			n += gr > r + 25 && gr > b + 25;
		}
		return n;
	};
	ASSERT_TRUE(g.step_until([&] { return trough() > 4; }));
	const int t0 = trough();
	shot(g, "dpm_spectrum_1x");
	g.resize_host(2 * w0, 2 * h0);
	ASSERT_TRUE(g.step_until([&] { return g.width() >= 2 * w0 && g.height() >= 2 * h0; }));
	// The controls are laid out at scale 2: the trough is twice as wide.
	EXPECT_TRUE(g.step_until([&] { return trough() >= 2 * t0 - 2; })) << trough() << " at first " << t0;
	shot(g, "dpm_spectrum_2x");
}

TEST(KmeterGui, FourteenDecibelRmsSineReachesTheK14Reference)
{
	Processor dsp(meter_uri("K14stereo"), kRate);
	GuiSession g(meter_uri("K14stereo"), &dsp);
	ASSERT_TRUE(g.ok());
	EXPECT_EQ(g.width(), 80);
	g.set_source(tone(std::pow(10, -14 / 20.0) * M_SQRT2));
	ASSERT_TRUE(g.step_until([&] {
		const auto w = writes_to(g, 0);
		return w.size() >= 2 && w[0] == -3 && w[1] == -4;
	}));
	// K-14 at 0 reads 273 px above the zero line (383.5): just below it the
	// bar is lit; between it and the peak line (the sine's peak, +3 on the
	// scale, 291 px) the trough is dark, and above the peak line too.
	const int x = 21 + 9;
	EXPECT_TRUE(g.step_until([&] {
		return g.pixel(x, 383 - 268) != 0 && g.pixel(x, 383 - 282) == 0 && g.pixel(x, 383 - 310) == 0;
	})) << std::hex << g.pixel(x, 383 - 268) << " " << g.pixel(x, 383 - 282);
	g.click(1, 40, 200, 4 /* Control */);
	ASSERT_TRUE(g.step_until([&] { return writes_to(g, 0).size() >= 3; }));
	EXPECT_FLOAT_EQ(writes_to(g, 0)[2], 4); // dBFS mode off: positive
	shot(g, "kmeter_k14");
}

TEST(Dr14GuiWindow, DynamicRangeOfTheSignalShowsInThePanel)
{
	Processor dsp(meter_uri("dr14stereo"), kRate);
	GuiSession g(meter_uri("dr14stereo"), &dsp);
	ASSERT_TRUE(g.ok());
	// A steady sine with a full-scale click every 3 s: DR 12 (yellow).
	auto pos = std::make_shared<size_t>(0);
	g.set_source([pos](std::vector<std::vector<float>>& in, uint32_t n) {
		in.assign(2, std::vector<float>(n));
		for (uint32_t i = 0; i < n; ++i, ++*pos) {
			float v = (float)(0.25 * std::sin(2 * M_PI * 440 * (double)*pos / kRate));
			if (*pos % 144000 == 48000)
				v = 1;
			for (auto& c : in)
				c[i] = v;
		}
	});
	// Run 6.5 s of signal (two blocks) quickly through the DSP first.
	for (int i = 0; i < 650; ++i) {
		std::vector<std::vector<float>> in;
		auto src = [&](uint32_t n) {
			in.assign(2, std::vector<float>(n));
			for (uint32_t k = 0; k < n; ++k, ++*pos) {
				float v = (float)(0.25 * std::sin(2 * M_PI * 440 * (double)*pos / kRate));
				if (*pos % 144000 == 48000)
					v = 1;
				in[0][k] = in[1][k] = v;
			}
		};
		src(480);
		dsp.run({in[0].data(), in[1].data()}, 480);
	}
	EXPECT_NEAR(dsp.get(18), 12, 0.01);
	g.step(20);
	// The overall DR number is drawn yellow in the panel (right of the meters).
	auto yellow_in_panel = [&] {
		for (int y = 190; y < 250; y += 2)
			for (int x = 104 + 6 + 30; x < 104 + 6 + 70; x += 2) {
				const uint32_t p = g.pixel(x, y);
				if (((p >> 16) & 0xff) > 180 && ((p >> 8) & 0xff) > 180 && (p & 0xff) < 60)
					return true;
			}
		return false;
	};
	EXPECT_TRUE(g.step_until(yellow_in_panel));
	shot(g, "dr14_stereo");
}

TEST(Dr14GuiWindow, TruePeakAndRmsClickSendsReset)
{
	Processor dsp(meter_uri("TPnRMSstereo"), kRate);
	GuiSession g(meter_uri("TPnRMSstereo"), &dsp);
	ASSERT_TRUE(g.ok());
	g.set_source(tone(0.5));
	g.step(40);
	g.messages.clear();
	g.click(1, 40, 200);
	EXPECT_TRUE(g.step_until([&] { return !g.messages.empty(); }));
	shot(g, "tp_rms_stereo");
}

struct GonioCase {
	const char* name;
	int relation; // 1 in phase, -1 anti-phase, 0 uncorrelated
	double correlation, tolerance;
};
// Names the case in test listings (instead of its bytes).
void PrintTo(const GonioCase& c, std::ostream* os) { *os << c.name; }


class GoniometerGui : public ::testing::TestWithParam<GonioCase> {};

// A pixel of the figure: yellow, or brightened further where the dashed
// axis is screened over it (the axis alone is a dim blue-grey).
bool figure_pixel(uint32_t p)
{
	const int r = (p >> 16) & 0xff, gr = (p >> 8) & 0xff, b = p & 0xff;
	return (r > 90 && gr > 90 && b < 80) || (r > 180 && gr > 180 && r > b + 30);
}

// Counts lit pixels of the scope along a line through its centre.
int lit_along(GuiSession& g, bool vertical)
{
	int n = 0;
	const int dx = (g.width() - 413) / 2; // the display is centred above the switch row
	for (int t = -150; t <= 150; t += 5) {
		const int x = dx + 40 + 186 + (vertical ? 0 : t), y = 186 + (vertical ? t : 0);
		for (int d = -2; d <= 2; ++d) {
			if (figure_pixel(g.pixel(x + (vertical ? d : 0), y + (vertical ? 0 : d)))) {
				++n;
				break;
			}
		}
	}
	return n;
}

TEST_P(GoniometerGui, FigureAndCorrelationFollowTheStereoRelation)
{
	const GonioCase& c = GetParam();
	Processor dsp(meter_uri("goniometer"), kRate);
	GuiSession g(meter_uri("goniometer"), &dsp);
	ASSERT_TRUE(g.ok());
	auto seed = std::make_shared<uint32_t>(7);
	const int relation = c.relation;
	g.set_source([seed, relation](std::vector<std::vector<float>>& in, uint32_t n) {
		in.assign(2, std::vector<float>(n));
		auto l = noise(n, 0.3, (*seed)++);
		auto r = relation == 0 ? noise(n, 0.3, (*seed) * 7919u) : l;
		for (uint32_t i = 0; i < n; ++i) {
			in[0][i] = l[i];
			in[1][i] = relation < 0 ? -r[i] : r[i];
		}
	});
	g.step(80);
	EXPECT_NEAR(dsp.get(5), c.correlation, c.tolerance) << c.name;
	const int vertical = lit_along(g, true), horizontal = lit_along(g, false);
	if (c.relation > 0) {
		EXPECT_GT(vertical, 20) << "in phase: straight up";
		EXPECT_LT(horizontal, 8);
	} else if (c.relation < 0) {
		EXPECT_GT(horizontal, 20) << "anti phase: across";
		EXPECT_LT(vertical, 8);
	} else {
		EXPECT_GT(vertical + horizontal, 20) << "uncorrelated: a cloud";
	}
	shot(g, std::string("goniometer_") + (c.relation > 0 ? "inphase" : c.relation < 0 ? "antiphase" : "noise"));
}

INSTANTIATE_TEST_SUITE_P(Relations, GoniometerGui,
                         ::testing::Values(GonioCase{"in phase", 1, 1.0, 0.01}, GonioCase{"anti phase", -1, -1.0, 0.01},
                                           GonioCase{"uncorrelated", 0, 0.0, 0.15}));

TEST(GoniometerGuiAccess, RefusedWithoutInstanceAccess)
{
	Processor dsp(meter_uri("goniometer"), kRate);
	GuiSession g(meter_uri("goniometer"), &dsp, true, false);
	EXPECT_FALSE(g.ok());
}

// Bright points of the picture (text, lines, lamps): where a moved or
// magnified copy shows, and the dark background does not decide.
struct PicturePoint {
	int x, y;
	uint32_t rgb;
};

std::vector<PicturePoint> bright_points(GuiSession& g)
{
	std::vector<PicturePoint> v;
	for (int y = 1; y < g.height(); y += 3)
		for (int x = 1; x < g.width(); x += 3) {
			const uint32_t p = g.pixel(x, y);
			if (std::max({(p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff}) > 110)
				v.push_back({x, y, p});
		}
	return v;
}

// The share of the points that reappear at k times their place moved by
// (dx, dy), each within a small error or next to such a pixel.
double picture_match(GuiSession& g, const std::vector<PicturePoint>& pts, double k, int dx, int dy)
{
	int same = 0;
	for (const PicturePoint& p : pts) {
		const int cx = dx + (int)(k * (p.x + 0.5)), cy = dy + (int)(k * (p.y + 0.5));
		bool found = false;
		for (int oy = -1; oy <= 1 && !found; ++oy)
			for (int ox = -1; ox <= 1 && !found; ++ox) {
				const uint32_t b = g.pixel(cx + ox, cy + oy);
				int d = 0;
				for (int s = 0; s < 24; s += 8)
					d = std::max(d, std::abs((int)((p.rgb >> s) & 0xff) - (int)((b >> s) & 0xff)));
				found = d < 50;
			}
		same += found;
	}
	return pts.empty() ? 0 : (double)same / pts.size();
}

class GoniometerWindow : public ::testing::TestWithParam<bool> {};

TEST_P(GoniometerWindow, HiddenSettingsScaleThePictureShownOnesKeepThePixelSize)
{
	const bool settings_shown = GetParam();
	Processor dsp(meter_uri("goniometer"), kRate);
	((meters::GonioDspInstance*)lilv_instance_get_handle(dsp.instance()))->show_settings = settings_shown;
	GuiSession g(meter_uri("goniometer"), &dsp);
	ASSERT_TRUE(g.ok());
	g.step(30);
	const int w0 = g.width(), h0 = g.height();
	const std::vector<PicturePoint> before = bright_points(g);
	ASSERT_GT(before.size(), 200u);
	// Half as large again (the window must stay on the screen to be read).
	const int w1 = w0 * 3 / 2, h1 = h0 * 3 / 2;
	ASSERT_LT(w1, 1280);
	ASSERT_LT(h1, 1024);
	g.resize_host(w1, h1);
	ASSERT_TRUE(g.step_until([&] { return g.width() == w1 && g.height() == h1; }, 200))
	    << g.width() << "x" << g.height();
	g.step(30);
	const double magnified = picture_match(g, before, (double)w1 / w0, 0, 0);
	const double centred = picture_match(g, before, 1, (w1 - w0) / 2, (h1 - h0) / 2);
	shot(g, settings_shown ? "goniometer_settings_grown" : "goniometer_grown");
	if (settings_shown) {
		EXPECT_GT(centred, 0.9) << "the widgets keep their pixel size";
		EXPECT_LT(magnified, 0.6);
	} else {
		EXPECT_GT(magnified, 0.9) << "the whole picture magnified";
		EXPECT_LT(centred, 0.6);
	}
}

INSTANTIATE_TEST_SUITE_P(Settings, GoniometerWindow, ::testing::Bool());

TEST(GoniometerWindow, SettingsButtonShowsTheSettingsAndHidesThemAgain)
{
	Processor dsp(meter_uri("goniometer"), kRate);
	meters::GonioDspInstance* shared = (meters::GonioDspInstance*)lilv_instance_get_handle(dsp.instance());
	shared->show_settings = 0;
	GuiSession g(meter_uri("goniometer"), &dsp);
	ASSERT_TRUE(g.ok());
	g.step(30);
	const int h0 = g.height();
	const std::vector<PicturePoint> before = bright_points(g);
	ASSERT_GT(before.size(), 200u);
	// "Settings" is the first button of the row under the display.
	g.click(1, 50, h0 - 10);
	ASSERT_TRUE(g.step_until([&] { return shared->show_settings == 1; }, 100));
	g.step(30);
	EXPECT_LT(picture_match(g, before, 1, 0, 0), 0.6) << "the settings take their room";
	shot(g, "goniometer_settings_opened");
	// Where the button is now depends on how the host placed the larger
	// panel; the DSP's copy of the flag shows it was pressed. Press it
	// through the picture: find it again by its lamp.
	const std::vector<PicturePoint> opened = bright_points(g);
	int bx = -1, by = -1;
	for (const PicturePoint& p : opened) {
		const int r = (p.rgb >> 16) & 0xff, gr = (p.rgb >> 8) & 0xff, b = p.rgb & 0xff;
		if (gr > 150 && r < 120 && b < 120 && p.x < g.width() / 3) {
			bx = p.x;
			by = p.y;
			break;
		}
	}
	ASSERT_GE(bx, 0) << "the Settings lamp is lit green";
	g.click(1, bx + 20, by);
	ASSERT_TRUE(g.step_until([&] { return shared->show_settings == 0; }, 100));
	g.step(30);
	shot(g, "goniometer_settings_closed");
	EXPECT_GT(picture_match(g, before, 1, 0, 0), 0.9) << "back to the picture it started with";
}

// Counts pixels in a rectangle that are neither black nor grey: plotted data.
int coloured_in(GuiSession& g, int x0, int y0, int w, int h) { return g.count_coloured(x0, y0, w, h, 60); }

std::function<void(std::vector<std::vector<float>>&, uint32_t)> stereo_tone(double al, double ar, double f = 1000)
{
	auto phase = std::make_shared<double>(0);
	return [=](std::vector<std::vector<float>>& in, uint32_t n) {
		in.assign(2, std::vector<float>(n));
		for (uint32_t i = 0; i < n; ++i) {
			const double s = std::sin(*phase);
			*phase += 2 * M_PI * f / kRate;
			in[0][i] = (float)(al * s);
			in[1][i] = (float)(ar * s);
		}
	};
}

TEST(PhaseWheelGui, InPhaseToneLandsAtTheTopAntiPhaseAtTheBottom)
{
	for (int sign : {1, -1}) {
		Processor dsp(meter_uri("phasewheel"), kRate);
		GuiSession g(meter_uri("phasewheel"), &dsp);
		ASSERT_TRUE(g.ok());
		g.set_source(stereo_tone(0.5, 0.5 * sign));
		g.step(60);
		const int cx = 165, cy = 165; // display is 330 x 330 at the top left
		const int top = coloured_in(g, cx - 30, 10, 60, cy - 20), bottom = coloured_in(g, cx - 30, cy + 10, 60, cy - 20);
		if (sign > 0) {
			EXPECT_GT(top, 0);
			EXPECT_EQ(bottom, 0);
		} else {
			EXPECT_GT(bottom, 0);
			EXPECT_EQ(top, 0);
		}
		EXPECT_NEAR(dsp.get(6), sign, 0.01);
		shot(g, sign > 0 ? "phasewheel_inphase" : "phasewheel_antiphase");
	}
}

TEST(StereoScopeGui, OneSidedToneDrawsTowardsItsChannel)
{
	for (int side : {-1, 1}) {
		Processor dsp(meter_uri("stereoscope"), kRate);
		GuiSession g(meter_uri("stereoscope"), &dsp);
		ASSERT_TRUE(g.ok());
		g.set_source(stereo_tone(side < 0 ? 0.5 : 0, side > 0 ? 0.5 : 0));
		// Each bin's level climbs from "no data" by a smoothing of 0.1 per
		// analysis, so the line shows after a few dozen analyses.
		const int W = g.width();
		const auto lit = [&] {
			return coloured_in(g, 40, 10, W / 2 - 50, 280) + coloured_in(g, W / 2 + 10, 10, W / 2 - 50, 280) > 5;
		};
		EXPECT_TRUE(g.step_until(lit, 600));
		g.step(20);
		const int left = coloured_in(g, 40, 10, W / 2 - 50, 280), right = coloured_in(g, W / 2 + 10, 10, W / 2 - 50, 280);
		if (side < 0) {
			EXPECT_GT(left, 5);
			EXPECT_EQ(right, 0);
		} else {
			EXPECT_GT(right, 5);
			EXPECT_EQ(left, 0);
		}
		shot(g, side < 0 ? "stereoscope_left" : "stereoscope_right");
	}
}

TEST(AnalysisGuis, HistogramBitMeterAndSurroundShowTheirSignal)
{
	struct Case {
		const char* plugin;
		int channels;
		const char* shot_name;
		bool white_bars; // the signal shows as white bars (bit meter), else as new colours
	};
	for (const Case& c : {Case{"SigDistHist", 1, "sdh", false}, Case{"BitMeter", 1, "bitmeter", true},
	                      Case{"surround5", 5, "surround5", false}}) {
		Processor dsp(meter_uri(c.plugin), kRate);
		GuiSession g(meter_uri(c.plugin), &dsp);
		ASSERT_TRUE(g.ok()) << c.plugin;
		const size_t idle = g.distinct_colours();
		const auto white_pixels = [&] { return g.count_colour(0xffffff); };
		const size_t idle_white = white_pixels();
		g.set_source(tone(0.4, 440, c.channels));
		if (c.white_bars)
			EXPECT_TRUE(g.step_until([&] { return white_pixels() > idle_white + 2000; }, 300)) << c.plugin;
		else
			EXPECT_TRUE(g.step_until([&] { return g.distinct_colours() > idle + 10; }, 300)) << c.plugin;
		g.step(20);
		shot(g, c.shot_name);
	}
}

TEST(MetersLibrary, ElevenGuisInTheirFixedOrder)
{
	void* lib = dlopen(METERS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
	ASSERT_TRUE(lib) << dlerror();
	auto get = (const LV2UI_Descriptor* (*)(uint32_t))dlsym(lib, "lv2ui_descriptor");
	ASSERT_TRUE(get);
	const char* fragments[11] = {"kmeterpellorin", "needle_gl", "phasewheelpellorin", "sdhmeterpellorin",
	                             "goniometerpellorin", "dr14meterpellorin", "stereoscopepellorin", "eburpellorin",
	                             "dpmpellorin", "bitmeterpellorin", "surmeterpellorin"};
	for (uint32_t i = 0; i < 11; ++i) {
		const LV2UI_Descriptor* d = get(i);
		ASSERT_TRUE(d) << i;
		EXPECT_EQ(std::string(d->URI), meter_uri(fragments[i]));
		ASSERT_TRUE(d->extension_data);
		EXPECT_TRUE(d->extension_data(LV2_UI__idleInterface));
		EXPECT_FALSE(d->extension_data(LV2_UI__showInterface));
	}
	EXPECT_FALSE(get(11));
	EXPECT_FALSE(get(1000));
	dlclose(lib);
}

TEST(MetersLibrary, InstantiationWithoutAParentFails)
{
	void* lib = dlopen(METERS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
	ASSERT_TRUE(lib);
	auto get = (const LV2UI_Descriptor* (*)(uint32_t))dlsym(lib, "lv2ui_descriptor");
	const LV2UI_Descriptor* d = get(1);
	const LV2_Feature* none[] = {nullptr};
	LV2UI_Widget w = nullptr;
	EXPECT_FALSE(d->instantiate(d, meter_uri("VUmono").c_str(), "", nullptr, nullptr, &w, none));
	dlclose(lib);
}

TEST(TunerGuiWindow, BothVariantsOpenAndShowTheNote)
{
	for (const char* variant : {"one", "two"}) {
		Processor dsp(tuner_uri(variant), kRate);
		GuiSession g(tuner_uri(variant), &dsp);
		ASSERT_TRUE(g.ok()) << variant;
		EXPECT_GE(g.width(), std::string(variant) == "two" ? 800 : 400);
		g.set_source(tone(0.3, 446, 1));
		// The cent bar runs right of the centre for +23 cents, red since it
		// is more than 5 cents off: sampled between the scale's ticks, up to
		// 20 cents (x 271.5).
		auto bar = [&] {
			for (int x : {208, 226, 244, 262}) {
				const uint32_t p = g.pixel(x, 160);
				const int r = (p >> 16) & 0xff, gr = (p >> 8) & 0xff;
				if (!(r > 130 && gr < 80))
					return false;
			}
			return true;
		};
		EXPECT_TRUE(g.step_until(bar, 300)) << variant;
		EXPECT_NEAR(dsp.get(10), 23.4, 1.0);
		g.step(20);
		shot(g, std::string("tuner_") + variant);
	}
}

TEST(TunerGuiWindow, PageButtonsSwapTheTuningAndThresholdRowsInPlace)
{
	Processor dsp(tuner_uri("two"), kRate);
	GuiSession g(tuner_uri("two"), &dsp);
	ASSERT_TRUE(g.ok());
	g.step(5);
	const int W = g.width(), H = g.height();
	// The page buttons' lamps sit in the controls' top row, Tuning's left of
	// Debug's; a lit one is green. (A taller page is shown scaled to fit.)
	const auto lit_in = [&](int x0, int x1) {
		for (int y = 4; y < 30; ++y)
			for (int x = x0; x < x1; ++x) {
				const uint32_t p = g.pixel(x, y);
				if ((p >> 8 & 0xff) > 150 && (p >> 16 & 0xff) < 120)
					return true;
			}
		return false;
	};
	const auto tuning_lit = [&] { return lit_in(W - 150, W - 100) && !lit_in(W - 100, W); };
	const auto debug_lit = [&] { return lit_in(W - 100, W) && !lit_in(W - 150, W - 100); };
	// White text of the controls' rows below the page buttons.
	const auto rows_text = [&] {
		int n = 0;
		for (int y = 40; y < H - 5; ++y)
			for (int x = W - 140; x < W; ++x) {
				const uint32_t p = g.pixel(x, y);
				n += (p >> 16 & 0xff) > 200 && (p >> 8 & 0xff) > 200 && (p & 0xff) > 200;
			}
		return n;
	};
	ASSERT_TRUE(tuning_lit()) << "the Tuning page is shown at opening";
	EXPECT_GT(rows_text(), 50);
	g.writes.clear();
	g.click(1, W - 35, 14);
	EXPECT_TRUE(g.step_until([&] { return debug_lit() && rows_text() > 50; }, 100))
	    << "the threshold rows are laid out below the page buttons";
	shot(g, "tuner_two_debug");
	g.click(1, W - 105, 14);
	EXPECT_TRUE(g.step_until([&] { return tuning_lit() && rows_text() > 50; }, 100));
	EXPECT_TRUE(g.writes.empty()) << "switching pages writes nothing";
}

// Brightness samples over a 12 x 12 grid of the window.
std::vector<int> grid_samples(GuiSession& g)
{
	std::vector<int> v;
	for (int j = 0; j < 12; ++j)
		for (int i = 0; i < 12; ++i) {
			const uint32_t p = g.pixel(g.width() * (2 * i + 1) / 24, g.height() * (2 * j + 1) / 24);
			v.push_back((int)((p >> 16 & 0xff) + (p >> 8 & 0xff) + (p & 0xff)));
		}
	return v;
}

double mean_of(const std::vector<int>& v)
{
	double s = 0;
	for (int x : v)
		s += x;
	return v.empty() ? 0 : s / v.size();
}

int samples_changed(const std::vector<int>& a, const std::vector<int>& b)
{
	int n = 0;
	for (size_t i = 0; i < a.size() && i < b.size(); ++i)
		n += std::abs(a[i] - b[i]) > 30;
	return n;
}

struct OverlayCase {
	const char* plugin;
	const char* shot;
	int x, y;             // a right click here opens the overlay
	int busy_x, busy_y;   // one here goes to a widget that takes presses
	bool display_on_top;  // the display's background at (w / 2, h / 8) stays put
};
// Names the case in test listings (instead of its bytes).
void PrintTo(const OverlayCase& c, std::ostream* os) { *os << c.plugin; }


class ScalingOverlay : public ::testing::TestWithParam<OverlayCase> {};

TEST_P(ScalingOverlay, RightClickOffersScalesAndAPickRescalesTheGui)
{
	const OverlayCase& c = GetParam();
	Processor dsp(meter_uri(c.plugin), kRate);
	GuiSession g(meter_uri(c.plugin), &dsp);
	ASSERT_TRUE(g.ok());
	g.step(20);
	const int w0 = g.width(), h0 = g.height();
	const std::vector<int> before = grid_samples(g);
	const double m0 = mean_of(before);
	ASSERT_GT(m0, 20);
	const uint32_t before_bg = g.pixel(w0 / 2, h0 / 8);
	// A right click on a widget with its own press handler opens nothing.
	g.click(3, c.busy_x, c.busy_y);
	g.step(20);
	EXPECT_GT(mean_of(grid_samples(g)), 0.9 * m0);
	g.click(3, c.x, c.y);
	// The overlay darkens everything (black at 0.6 over the panel).
	ASSERT_TRUE(g.step_until([&] { return mean_of(grid_samples(g)) < 0.75 * m0; }, 100));
	shot(g, std::string(c.shot) + "_scaling_overlay");
	// A press between the buttons keeps the overlay.
	g.click(1, w0 / 18, h0 / 10);
	g.step(20);
	const std::vector<int> overlay = grid_samples(g);
	EXPECT_LT(mean_of(overlay), 0.75 * m0);
	// "150%" is the second button of the second row: column 3, row 3 of a
	// 9 x 5 grid.
	g.click(1, (int)(w0 / 9.0 * 3.5), (int)(h0 / 5.0 * 3.5));
	// The overlay goes and the panel comes back at the new scale. The test
	// host keeps its size, so a taller or wider panel is shown scaled down.
	EXPECT_TRUE(g.step_until([&] { return samples_changed(grid_samples(g), overlay) > 40; }, 200));
	if (c.display_on_top) {
		// The whole panel is laid out: the display stays on top, its empty
		// background between the two outer rings where it was (a misplaced
		// control table would cover it).
		EXPECT_TRUE(g.step_until([&] { return g.pixel(w0 / 2, h0 / 8) == before_bg; }, 200))
		    << std::hex << g.pixel(w0 / 2, h0 / 8) << " for " << before_bg;
	}
	g.step(20);
	EXPECT_GT(samples_changed(grid_samples(g), before), 5) << "the larger widgets move the drawing";
	shot(g, std::string(c.shot) + "_scaled");
}

// The surround meter's display takes no presses, its zoom dial does; the
// third-octave meter's separator takes none, its meter area does (a click
// there clears the peaks).
INSTANTIATE_TEST_SUITE_P(Panels, ScalingOverlay,
                         ::testing::Values(OverlayCase{"surround5", "surround", 20, 20, 407, 424, true},
                                           OverlayCase{"spectr30mono", "dpm_spectrum", 453, 200, 200, 200, false}));

} // namespace

namespace {

// A host that embeds the X11 GUI the bundles declare but offers the
// external-UI features beside the parent window, as Carla does: the GUI is
// drawn inside the host's window, not in a hidden window of its own.
class EmbeddedBesideExternalUi : public ::testing::TestWithParam<const char*> {};

TEST_P(EmbeddedBesideExternalUi, TheGuiIsDrawnInTheHostsWindow)
{
	const std::string fragment = GetParam();
	const std::string uri = fragment == "tuner" ? tuner_uri("one") : meter_uri(fragment);
	Processor dsp(uri, kRate);
	ASSERT_TRUE(dsp.ok());
	GuiSession g(uri, &dsp, true, true, true);
	ASSERT_TRUE(g.ok());
	ASSERT_TRUE(g.step_until([&] { return g.gui_window() != 0; }, 300))
	    << "no GUI window inside the host's window";
	EXPECT_GT(g.width(), 50);
	EXPECT_GT(g.height(), 50);
	EXPECT_TRUE(g.step_until([&] { return g.distinct_colours() > 3; }, 300)) << "the embedded window stays blank";
	shot(g, "embedded-beside-external-" + fragment);
}

INSTANTIATE_TEST_SUITE_P(Guis, EmbeddedBesideExternalUi,
                         // one plug-in of each of the library's eleven GUIs, and the tuner
                         ::testing::Values("VUstereo", "EBUr128stereo", "dBTPstereo", "K20mono", "goniometer",
                                           "phasewheel", "stereoscope", "dr14stereo", "SigDistHist", "BitMeter",
                                           "surround5", "tuner"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

} // namespace

// Xlib last: its macros (Bool, Status) would shadow the names above
#include <X11/Xlib.h>

namespace {

// A mapped top-level window of this title under root, or 0.
Window mapped_window_titled(Display* dpy, Window root, const std::string& title)
{
	Window r, parent, *kids = nullptr;
	unsigned n = 0;
	Window found = 0;
	if (!XQueryTree(dpy, root, &r, &parent, &kids, &n))
		return 0;
	for (unsigned i = 0; i < n && !found; ++i) {
		char* name = nullptr;
		XWindowAttributes a;
		if (XFetchName(dpy, kids[i], &name) && name && title == name && XGetWindowAttributes(dpy, kids[i], &a) &&
		    a.map_state == IsViewable)
			found = kids[i];
		if (name)
			XFree(name);
		if (!found)
			found = mapped_window_titled(dpy, kids[i], title);
	}
	if (kids)
		XFree(kids);
	return found;
}

int closed_calls = 0;

} // namespace

// A host that gives no parent but the external-UI feature (a window of the
// GUI's own, as the external-UI hosts show one): the window carries the
// host's name for the plug-in, shows and hides when the host asks, and
// closing it hides it and tells the host at its next run.
TEST(MetersLibrary, AnExternalUiHostWithoutAParentGetsAWindowOfItsOwn)
{
	void* lib = dlopen(METERS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
	ASSERT_TRUE(lib) << dlerror();
	auto get = (const LV2UI_Descriptor* (*)(uint32_t))dlsym(lib, "lv2ui_descriptor");
	const LV2UI_Descriptor* d = get(1);
	ASSERT_TRUE(d);
	struct {
		void (*ui_closed)(LV2UI_Controller);
		const char* plugin_human_id;
	} host = {[](LV2UI_Controller) { ++closed_calls; }, "External host: VU"};
	LV2_Feature ext_host_f{"http://kxstudio.sf.net/ns/lv2ext/external-ui#Host", &host};
	const LV2_Feature* features[] = {&ext_host_f, nullptr};
	struct Widget {
		void (*run)(Widget*);
		void (*show)(Widget*);
		void (*hide)(Widget*);
	};
	LV2UI_Widget w = nullptr;
	closed_calls = 0;
	LV2UI_Handle h = d->instantiate(d, meter_uri("VUmono").c_str(), "", [](LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {},
	                                nullptr, &w, features);
	ASSERT_TRUE(h);
	ASSERT_TRUE(w);
	Widget* ext = (Widget*)w;
	Display* dpy = XOpenDisplay(nullptr);
	ASSERT_TRUE(dpy);
	const std::string title = host.plugin_human_id;
	auto until = [&](const std::function<bool()>& done) {
		for (int i = 0; i < 500; ++i) {
			ext->run(ext);
			if (done())
				return true;
			usleep(20000);
		}
		return false;
	};
	auto shown = [&] { return mapped_window_titled(dpy, DefaultRootWindow(dpy), title); };

	ext->show(ext);
	EXPECT_TRUE(until([&] { return shown() != 0; })) << "no window titled \"" << title << "\"";
	ext->hide(ext);
	EXPECT_TRUE(until([&] { return shown() == 0; })) << "the window stays after hide";
	ext->show(ext);
	ASSERT_TRUE(until([&] { return shown() != 0; }));

	// the user closes the window: the host hears it at its next run, once
	const Window win = shown();
	Atom protocols = XInternAtom(dpy, "WM_PROTOCOLS", False), del = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
	XEvent e = {};
	e.xclient.type = ClientMessage;
	e.xclient.window = win;
	e.xclient.message_type = protocols;
	e.xclient.format = 32;
	e.xclient.data.l[0] = (long)del;
	e.xclient.data.l[1] = CurrentTime;
	XSendEvent(dpy, win, False, NoEventMask, &e);
	XFlush(dpy);
	EXPECT_TRUE(until([&] { return closed_calls > 0; })) << "the host was not told the window closed";
	EXPECT_TRUE(until([&] { return shown() == 0; })) << "the closed window stays";
	EXPECT_EQ(closed_calls, 1);

	d->cleanup(h);
	XCloseDisplay(dpy);
	dlclose(lib);
}

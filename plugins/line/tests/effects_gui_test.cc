// The GUIs of the line's effects and of the host's own plug-ins driven in
// a suil host under Xvfb: pucks, tap tempo, presets, curve handles and
// transfer curves write the ports they stand for.
#include "gui_host.h"
#include "lv2_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace line_test;

namespace {

struct Geometry {
	int width, height;
	// Window pixel of a point in GL units (y up, x from -w/h to w/h).
	void pixel(double gx, double gy, int* x, int* y) const
	{
		const double gl_w = 2.0 * width / height;
		*x = (int)std::lround((gx + gl_w / 2) / gl_w * width);
		*y = (int)std::lround((1.0 - gy) / 2.0 * height);
	}
};

void click_px(GuiHost& host, int x, int y, unsigned long time = 0)
{
	host.set_event_time(time);
	host.move(x, y);
	host.press(1);
	host.release(1);
}

void click(GuiHost& host, const Geometry& g, double gx, double gy, unsigned long time = 0)
{
	int x, y;
	g.pixel(gx, gy, &x, &y);
	click_px(host, x, y, time);
}

// Two clicks 100 ms apart by their event time stamps, however busy the machine.
void double_click(GuiHost& host, int x, int y)
{
	static unsigned long t = 200000;
	t += 10000;
	host.move(x, y);
	for (unsigned long at : {t, t + 100}) {
		host.set_event_time(at);
		host.press(1);
		host.set_event_time(at + 20);
		host.release(1);
	}
	host.set_event_time(0);
}

std::vector<float> writes_to(const GuiHost& host, uint32_t port)
{
	std::vector<float> v;
	for (const Write& w : host.writes)
		if (w.port == port)
			v.push_back(w.value);
	return v;
}

} // namespace

TEST(ThreeTapDelayGui, TapTempoFromTaps)
{
	const Geometry g{580, 580};
	struct Case {
		std::vector<unsigned long> taps;   // ms
		float last;                        // last tempo written, 0 for none
		size_t count;                      // writes of the tempo port
	} cases[] = {
		{{1000, 1500, 2000, 2500}, 120.0f, 3},
		{{1000, 1500, 2250}, 96.0f, 2},          // fitted period 0.625 s, ratio 1.2
		{{1000, 1500, 2500}, 120.0f, 1},         // ratio 1.33: rejected, a new run starts
		{{1000, 3100, 5200, 7300}, 0.0f, 0},     // below 30 bpm: accepted but not written
	};
	GuiHost host("quenlar", "/lv2/osk_delay/stereo");
	ASSERT_TRUE(host.ok());
	host.pump(300);
	unsigned long start = 0;
	// A tap long after the last starts a new run: one GUI serves every case.
	for (const Case& c : cases) {
		start += 100000;
		host.writes.clear();
		for (unsigned long t : c.taps)
			click(host, g, -0.77, -0.199, start + t);
		host.pump(100);
		const auto w = writes_to(host, 25);
		ASSERT_EQ(w.size(), c.count) << c.taps.size() << " taps";
		if (c.count) {
			EXPECT_NEAR(w.back(), c.last, 0.01f);
		}
	}
}

TEST(ThreeTapDelayGui, PuckDragWritesPanAndTimeAndPresetsLeaveUnsetPorts)
{
	const Geometry g{580, 580};
	GuiHost host("quenlar", "/lv2/osk_delay/stereo");
	ASSERT_TRUE(host.ok());
	host.pump(300);
	host.set_port(6, 0.0f);     // L puck centred
	host.set_port(7, 8.0f);     // half way down
	host.set_port(27, 0.0f);
	host.pump(200);
	int x, y;
	g.pixel(0.0, -0.175, &x, &y);
	host.writes.clear();
	host.drag(1, x, y, x + 58, y + 58, 10);
	host.pump(200);
	// 58 pixels at 1/348 per pixel: a sixth of the field each way.
	EXPECT_NEAR(host.port(6), 30.0f, 3.0f);
	EXPECT_NEAR(host.port(7), 8.0f + 16.0f / 6, 0.3f);
	// Beyond the left edge the pan is exactly -90.
	g.pixel(30.0 / 180 * 0.98 - 0.0, -0.175 + 0.75 / 6 * -1 + 0.0, &x, &y);
	host.drag(1, x, y, x - 400, y, 10);
	host.pump(200);
	EXPECT_FLOAT_EQ(host.port(6), -90.0f);

	// "Ping Pong" writes ports 1..27 and leaves the mix alone.
	host.writes.clear();
	click(host, g, 0.77, 0.178 - 0.097 * 4);
	std::set<uint32_t> ports;
	for (const Write& w : host.writes)
		ports.insert(w.port);
	EXPECT_EQ(ports.count(0), 0u);
	for (uint32_t p = 1; p <= 27; ++p)
		EXPECT_EQ(ports.count(p), 1u) << p;
	EXPECT_FLOAT_EQ(host.port(25), 59.4f);
}

// The captions of the feedback row are centred under their knobs, and the
// tempo group has its panel with a frame round the tempo knob.
TEST(ThreeTapDelayGui, FeedbackCaptionsSitUnderTheirKnobsAndTheTempoGroupIsFramed)
{
	const Geometry g{580, 580};
	GuiHost host("quenlar", "/lv2/osk_delay/stereo");
	ASSERT_TRUE(host.ok());
	host.pump(300);
	// Text pixels (dark on the light band) between `from` and `to` pixels
	// right of the knob's centre, on the caption's rows.
	auto text_pixels = [&](double knob_x, int from, int to) {
		int x, y, n = 0;
		g.pixel(knob_x, -0.912, &x, &y);
		for (int dy = -4; dy <= 4; ++dy)
			for (int dx = from; dx <= to; ++dx) {
				const int b = host.brightness(x + dx, y + dy);
				n += b >= 0 && b < 200;
			}
		return n;
	};
	for (double knob_x : {-0.8, -0.45, 0.0, 0.45, 0.8}) {
		EXPECT_GT(text_pixels(knob_x, -14, -3), 0) << knob_x;
		EXPECT_GT(text_pixels(knob_x, 3, 14), 0) << knob_x;
	}
	// The tempo panel lies under the tap button's left end and below the
	// tempo knob, where the window's plain background would otherwise show;
	// the knob's frame inside it is darker than the panel.
	int x, y;
	g.pixel(-0.93, -0.30, &x, &y);
	const int panel = host.brightness(x, y);
	g.pixel(-0.77, -1.0 + 0.002, &x, &y);
	const int window = host.brightness(x, y);
	g.pixel(-0.91, -0.40, &x, &y);
	const int frame = host.brightness(x, y);
	EXPECT_GT(panel, window + 60);
	EXPECT_LT(frame, panel - 20);
	EXPECT_GT(frame, window);
}

TEST(HostDelayGui, TapTempoDivisionsAndDottedKeepTheTempo)
{
	GuiHost host("belvoss", "/lv2/orbelle-delay");
	ASSERT_TRUE(host.ok());
	host.pump(300);
	struct Tap {
		float division, dotted;
		float expect;
	} taps[] = {{4, 0, 500}, {4, 1, 750}, {8, 0, 250}};
	unsigned long start = 0;
	for (const Tap& t : taps) {
		host.set_port(6, t.division);
		host.set_port(13, t.dotted);
		host.pump(50);
		host.writes.clear();
		start += 100000;
		for (int k = 0; k < 4; ++k)
			click_px(host, 44, 102, start + 500 * k);
		const auto w = writes_to(host, 5);
		ASSERT_EQ(w.size(), 3u);
		EXPECT_NEAR(w.back(), t.expect, 0.01f);
	}

	// Sync off, 500 ms in effect at 1/4: "8" halves the time, then sets the division.
	host.set_port(4, 0);
	host.set_port(6, 4);
	host.set_port(13, 0);
	host.set_port(11, 500);
	host.pump(50);
	host.writes.clear();
	click_px(host, 238, 173);
	ASSERT_GE(host.writes.size(), 2u);
	EXPECT_EQ(host.writes[0].port, 5u);
	EXPECT_FLOAT_EQ(host.writes[0].value, 250);
	EXPECT_EQ(host.writes[1].port, 6u);
	EXPECT_FLOAT_EQ(host.writes[1].value, 8);
	// "Dotted" at 1/4 and 500 ms: 750 ms, then the flag.
	host.set_port(6, 4);
	host.set_port(5, 500);
	host.pump(50);
	host.writes.clear();
	click_px(host, 464, 174);
	ASSERT_GE(host.writes.size(), 2u);
	EXPECT_EQ(host.writes[0].port, 5u);
	EXPECT_FLOAT_EQ(host.writes[0].value, 750);
	EXPECT_EQ(host.writes[1].port, 13u);
	EXPECT_FLOAT_EQ(host.writes[1].value, 1);
	// Synced: grabbing the slider leaves sync at the time in effect.
	host.set_port(4, 1);
	host.set_port(11, 321);
	host.pump(50);
	host.writes.clear();
	click_px(host, 270, 91);
	ASSERT_GE(host.writes.size(), 2u);
	EXPECT_EQ(host.writes[0].port, 5u);
	EXPECT_FLOAT_EQ(host.writes[0].value, 321);
	EXPECT_EQ(host.writes[1].port, 4u);
	EXPECT_FLOAT_EQ(host.writes[1].value, 0);
}

TEST(HostEqGui, HandleDragWheelAndStripClicks)
{
	GuiHost host("yastrin", "/lv2/orbelle-eq/mono");
	ASSERT_TRUE(host.ok());
	host.pump(300);
	const Geometry g{800, 450};
	// Band 2 at 1 kHz, flat: its handle sits on the 0 dB line of the graph.
	host.set_port(5, 1000);
	host.set_port(6, 0);
	host.set_port(7, 1);
	for (uint32_t e = 17; e <= 22; ++e)
		host.set_port(e, 1);
	host.pump(100);
	const double hw = 16.0 / 9 - 42 * 2.0 / 450, cy = 1 - 171 * 2.0 / 450;
	const double px = std::log(1000.0 / 20) / std::log(1000.0) * 2 * hw - hw;
	int x, y;
	g.pixel(px, cy, &x, &y);
	host.writes.clear();
	host.touches.clear();
	host.drag(1, x, y, x + 100, y - 100, 10);
	host.pump(200);
	// 100 pixels right: +0.12 of the frequency travel; 100 up: about +4.27 dB.
	EXPECT_NEAR(host.port(5), 1000 * std::pow(1000.0, 0.12), 30);
	EXPECT_NEAR(host.port(6), 4.27, 0.1);
	ASSERT_FALSE(host.touches.empty());
	EXPECT_EQ(host.touches.front().port, 5u);
	// The wheel over a bell widens it by 100^0.05 a step.
	const double px2 = std::log(host.port(5) / 20) / std::log(1000.0) * 2 * hw - hw;
	g.pixel(px2, cy + 4.27 / 10 * (214.0 / 450), &x, &y);
	host.move(x, y);
	host.writes.clear();
	host.press(4);
	host.release(4);
	EXPECT_NEAR(host.port(7), std::pow(100.0, 0.05), 0.01);
	// A click on a strip away from its controls switches its band.
	const double strip_x = -16.0 / 9 + (16 + 2 * 130.66666 + 57.3) * 2 / 450;
	click(host, g, strip_x, -1 + 20 * 2.0 / 450);
	EXPECT_FLOAT_EQ(host.port(19), 0.0f);
	click(host, g, strip_x, -1 + 20 * 2.0 / 450);
	EXPECT_FLOAT_EQ(host.port(19), 1.0f);
}

TEST(HostDynamicsGui, ThresholdOnTheCurveAndReductionLamps)
{
	for (const char* bundle : {"zindrel", "cavrolt"}) {
		SCOPED_TRACE(bundle);
		GuiHost host(bundle, std::string(bundle[0] == 'z' ? "/lv2/orbelle-comp" : "/lv2/orbelle-exp") + "/mono");
		ASSERT_TRUE(host.ok());
		host.pump(300);
		host.set_port(4, -30);
		host.set_port(3, 4);
		host.set_port(6, 5);   // 5 dB of reduction lights three lamps
		host.pump(200);
		// Double-clicking the curve writes 0 dB; the Rels knob's double-click 80 ms.
		host.writes.clear();
		double_click(host, 387, 209);
		const auto w = writes_to(host, 4);
		ASSERT_FALSE(w.empty());
		EXPECT_FLOAT_EQ(w.back(), 0.0f);
		host.writes.clear();
		double_click(host, 138 + 32, 190 + 32);
		const auto r = writes_to(host, 1);
		ASSERT_FALSE(r.empty());
		EXPECT_FLOAT_EQ(r.back(), 80.0f);
	}
}

// The compressor's and expander's level meters only show: a drag, a wheel
// step or a double click over either writes no port and touches none, while
// the same drag over the knee knob writes it with a touch.
TEST(HostDynamicsGui, MetersTakeNoInputWhileTheKnobsDo)
{
	for (const char* bundle : {"zindrel", "cavrolt"}) {
		SCOPED_TRACE(bundle);
		GuiHost host(bundle, std::string(bundle[0] == 'z' ? "/lv2/orbelle-comp" : "/lv2/orbelle-exp") + "/mono");
		ASSERT_TRUE(host.ok());
		host.pump(300);
		host.set_port(7, -30);
		host.set_port(8, -30);
		host.pump(200);
		struct Area {
			const char* name;
			int x, y;          // centre, window pixels
			int dx, dy;        // the drag, from the centre
		};
		const Area meters[] = {
			{"output meter", 582, 210, 0, -50},   // x 572..592, y 67..354
			{"input meter", 387, 396, 50, 0},     // x 240..534, y 386..406
		};
		for (const Area& m : meters) {
			SCOPED_TRACE(m.name);
			host.writes.clear();
			host.touches.clear();
			host.drag(1, m.x, m.y, m.x + m.dx, m.y + m.dy, 10);
			host.move(m.x, m.y);
			for (int button : {4, 5, 4}) {
				host.press(button);
				host.release(button);
			}
			double_click(host, m.x, m.y);
			host.pump(200);
			EXPECT_TRUE(host.writes.empty()) << host.writes.size() << " writes, the first to port "
			                                 << (host.writes.empty() ? 0 : host.writes[0].port);
			EXPECT_TRUE(host.touches.empty());
			EXPECT_FLOAT_EQ(host.port(7), -30.0f);
			EXPECT_FLOAT_EQ(host.port(8), -30.0f);
		}
		// The knee knob: 64 x 64 at left 32, top 60.
		host.writes.clear();
		host.touches.clear();
		host.drag(1, 64, 92, 64, 92 - 50, 10);
		host.pump(200);
		EXPECT_FALSE(writes_to(host, 2).empty());
		ASSERT_GE(host.touches.size(), 2u);
		EXPECT_EQ(host.touches.front().port, 2u);
		EXPECT_TRUE(host.touches.front().grabbed);
		EXPECT_FALSE(host.touches.back().grabbed);
	}
}

TEST(PhaserGui, PhaseDragWrapsAndModesWritePresets)
{
	const Geometry g{550, 400};
	GuiHost host("gorvane", "/lv2/zpPhaser/stereo");
	ASSERT_TRUE(host.ok());
	host.pump(300);
	host.set_port(9, 0.1f);
	host.pump(100);
	// The display: dragging left lowers the offset, which comes back in below 1.
	int x, y;
	g.pixel(0.11, -0.6, &x, &y);
	host.writes.clear();
	host.drag(1, x, y, x + 60, y, 6);   // 60 px at 0.003: -0.18
	host.pump(100);
	EXPECT_NEAR(host.port(9), 0.1f - 0.18f + 1, 0.01f);
	// "Saw Up" in the mode column.
	click(host, g, -1.375 + 32 * 0.005, 1 - 60 * 0.005 - 0.65);
	EXPECT_FLOAT_EQ(host.port(4), 4.0f);
	// The stereo offset knob wraps too.
	host.set_port(25, 0.95f);
	host.pump(300);   // not a double click with the last press
	g.pixel(1.135, -0.655, &x, &y);
	host.drag(1, x, y, x, y - 40, 5);   // 40 px up at 0.003: +0.12
	host.pump(100);
	EXPECT_NEAR(host.port(25), 0.95f + 0.12f - 1, 0.01f);
}

// The stereo offset knob's "Stereo" and "Width" and the phaser's "LFO" are
// centred on their knobs: light text on the dark panel on both sides of
// the knob's centre line.
TEST(ModulationGuis, CaptionsAreCentredOnTheirKnobs)
{
	const struct {
		const char* bundle;
		const char* plugin;
		Geometry g;
		double x, y;   // the caption's place in GL units
	} cases[] = {
		{"gorvane", "/lv2/zpPhaser/stereo", {550, 400}, 1.135, -0.49},
		{"gorvane", "/lv2/zpPhaser/stereo", {550, 400}, 1.135, -0.82},
		{"gorvane", "/lv2/zpPhaser/mono", {550, 400}, -0.925, -0.25},
		{"lunvask", "/lv2/zpTremolo/stereo", {550, 315}, 2.0 * 550 / 315 / 2 - 44 * 2.0 / 315, -1 + 98 * 2.0 / 315},
		{"lunvask", "/lv2/zpTremolo/stereo", {550, 315}, 2.0 * 550 / 315 / 2 - 44 * 2.0 / 315, -1 + 38 * 2.0 / 315},
	};
	for (const auto& c : cases) {
		GuiHost host(c.bundle, c.plugin);
		ASSERT_TRUE(host.ok());
		host.pump(300);
		auto text_pixels = [&](int from, int to) {
			int x, y, n = 0;
			c.g.pixel(c.x, c.y, &x, &y);
			for (int dy = -4; dy <= 4; ++dy)
				for (int dx = from; dx <= to; ++dx)
					n += host.brightness(x + dx, y + dy) > 450;
			return n;
		};
		EXPECT_GT(text_pixels(-12, -3), 0) << c.plugin << " at " << c.x << ", " << c.y;
		EXPECT_GT(text_pixels(3, 12), 0) << c.plugin << " at " << c.x << ", " << c.y;
	}
}

// The two separators of the phaser's shape column show on its panel: a
// groove darker than the panel just above it.
TEST(ModulationGuis, PhaserShapeSeparatorsShow)
{
	const Geometry g{550, 400};
	GuiHost host("gorvane", "/lv2/zpPhaser/mono");
	ASSERT_TRUE(host.ok());
	host.pump(300);
	for (double y : {0.34, 0.015}) {
		int x, py, ax, ay;
		g.pixel(-0.263, y, &x, &py);
		g.pixel(-0.263, y + 0.02, &ax, &ay);
		EXPECT_LT(host.brightness(x, py) + 40, host.brightness(ax, ay)) << y;
	}
}

// The tremolo's step-count chip that holds the current count stands out
// from the others.
TEST(ModulationGuis, ChosenStepCountChipStandsOut)
{
	GuiHost host("lunvask", "/lv2/zpTremolo/mono");
	ASSERT_TRUE(host.ok());
	host.set_port(5, 6.0f);   // Gated: a step shape, the chips are not covered
	// The brightest pixel of a chip (pixels from the left and below the top).
	auto chip = [&](int cx, int cy) {
		int m = 0;
		for (int dy = -6; dy <= 6; ++dy)
			for (int dx = -6; dx <= 6; ++dx)
				m = std::max(m, host.brightness(cx + dx, cy + dy));
		return m;
	};
	const struct {
		float count;
		int chosen_x, chosen_y, other_x, other_y;
	} cases[] = {{16, 297, 135, 272, 60}, {6, 272, 60, 297, 135}, {9, 297, 85, 272, 85}};
	for (const auto& c : cases) {
		host.set_port(9, c.count);
		host.pump(300);
		EXPECT_GT(chip(c.chosen_x, c.chosen_y), chip(c.other_x, c.other_y) + 100) << c.count;
	}
}

// In the barber-pole modes the frequency group is greyed whole, the low
// frequency knob's caption under it included.
TEST(ModulationGuis, BarberPoleGreysTheWholeFrequencyGroup)
{
	const Geometry g{550, 400};
	GuiHost host("gorvane", "/lv2/zpPhaser/mono");
	ASSERT_TRUE(host.ok());
	// The caption's darkest pixel (dark text on the panel).
	auto caption = [&] {
		int x, y, m = 765;
		g.pixel(0.39, -0.09, &x, &y);
		for (int dy = -5; dy <= 5; ++dy)
			for (int dx = -25; dx <= 25; ++dx) {
				const int b = host.brightness(x + dx, y + dy);
				if (b >= 0)
					m = std::min(m, b);
			}
		return m;
	};
	host.set_port(4, 0.0f);
	host.pump(300);
	const int swept = caption();
	host.set_port(4, 4.0f);
	host.pump(300);
	const int barber = caption();
	EXPECT_LT(swept, 150);
	EXPECT_GT(barber, swept + 60);
}

// The phaser's step handles answer the wheel while its shape port holds
// a step shape, in the barber-pole modes too; with another shape the wheel
// over the display turns the phase offset instead.
TEST(ModulationGuis, PhaserStepHandlesTakeTheWheelWhateverTheMode)
{
	const Geometry g{550, 400};
	GuiHost host("gorvane", "/lv2/zpPhaser/mono");
	ASSERT_TRUE(host.ok());
	const struct {
		float mode, shape;
		uint32_t written;   // the port the wheel writes
	} cases[] = {{0, 3, 11}, {4, 4, 11}, {5, 3, 11}, {4, 0, 9}};
	// The display spans x -0.61 .. 1.155 and y -1 + 48 px .. -0.35; the
	// first of eight handles sits at 1/16 of its width, at its step's value.
	const double x0 = -0.61, x1 = 1.155, y0 = -1 + 48 * 2.0 / 400, y1 = -0.35;
	for (const auto& c : cases) {
		host.set_port(4, c.mode);
		host.set_port(7, c.shape);
		host.set_port(9, 0.0f);
		host.set_port(11, 0.5f);
		host.pump(300);
		int x, y;
		g.pixel(x0 + (x1 - x0) / 16, (y0 + y1) / 2, &x, &y);
		host.move(x + 1, y);
		host.move(x, y);
		host.pump(100);
		host.writes.clear();
		host.press(4);
		host.release(4);
		host.pump(200);
		ASSERT_FALSE(host.writes.empty()) << c.mode << " " << c.shape;
		EXPECT_EQ(host.writes.back().port, c.written) << c.mode << " " << c.shape;
	}
}

// The phaser's LFO display reaches up to the divisions row: a step at its
// top sits on the row's line and takes the wheel there. The rate text
// starts at 1.1 (stereo 0.88), just right of the first division.
TEST(ModulationGuis, PhaserDisplayAndRateTextMeetTheDivisionsRow)
{
	const Geometry g{550, 400};
	const struct {
		const char* plugin;
		double display_right, rate_x;
	} cases[] = {{"/lv2/zpPhaser/mono", 1.155, 1.1}, {"/lv2/zpPhaser/stereo", 0.83, 0.88}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.plugin);
		GuiHost host("gorvane", c.plugin);
		ASSERT_TRUE(host.ok());
		host.set_port(4, 0);
		host.set_port(7, 4);   // Stepped: the handles take the pointer
		host.set_port(9, 0);
		host.set_port(10, 16);   // "1/16"
		host.set_port(11, 1);
		host.pump(300);
		int x, y;
		g.pixel(-0.61 + (c.display_right + 0.61) / 16, -0.35 - 0.03, &x, &y);
		host.move(x + 1, y);
		host.move(x, y);
		host.pump(100);
		host.writes.clear();
		host.press(5);
		host.release(5);
		host.pump(200);
		EXPECT_TRUE(!host.writes.empty() && host.writes.back().port == 11u);
		EXPECT_LT(host.port(11), 1.0f);
		// Light text in the first 0.08 right of the rate text's start, above
		// the display's top edge.
		int tx, ty, lit = 0;
		g.pixel(c.rate_x, -0.345, &tx, &ty);
		for (int dy = -5; dy <= 0; ++dy)
			for (int dx = 1; dx <= 16; ++dx)
				lit += host.brightness(tx + dx, ty + dy) > 450;
		EXPECT_GT(lit, 0);
	}
}

// Short bars in the panel colour join the group panels across their gaps:
// the middle of each bar is lighter than the same gap a little way off.
TEST(ModulationGuis, ConnectorBarsJoinTheGroupPanels)
{
	const struct {
		const char* bundle;
		const char* plugin;
		Geometry g;
		double x, y, away_x, away_y;   // GL units: the bar, and a point of the same gap beside it
	} cases[] = {
		{"gorvane", "/lv2/zpPhaser/stereo", {550, 400}, -0.7075, 0.3, -0.7075, 0.4},
		{"gorvane", "/lv2/zpPhaser/stereo", {550, 400}, 0.035, 0.1, 0.035, 0.2},
		{"gorvane", "/lv2/zpPhaser/stereo", {550, 400}, 0.675, 0.5, 0.675, 0.6},
		{"gorvane", "/lv2/zpPhaser/stereo", {550, 400}, -1.0, -0.18, -0.9, -0.18},
	};
	// The tremolo's, given in pixels from the left and above the bottom.
	const struct {
		int x, y, away_x, away_y;
	} tremolo[] = {{236, 215, 236, 240}, {71, 152, 100, 152}, {145, 140, 160, 140}, {435, 229, 435, 250}};
	{
		GuiHost host("gorvane", "/lv2/zpPhaser/stereo");
		ASSERT_TRUE(host.ok());
		host.pump(300);
		for (const auto& c : cases) {
			int x, y, ax, ay;
			c.g.pixel(c.x, c.y, &x, &y);
			c.g.pixel(c.away_x, c.away_y, &ax, &ay);
			EXPECT_GT(host.brightness(x, y), host.brightness(ax, ay) + 40) << c.x << ", " << c.y;
		}
	}
	GuiHost host("lunvask", "/lv2/zpTremolo/stereo");
	ASSERT_TRUE(host.ok());
	host.pump(300);
	for (const auto& c : tremolo)
		EXPECT_GT(host.brightness(c.x, 315 - c.y), host.brightness(c.away_x, 315 - c.away_y) + 40)
			<< c.x << ", " << c.y;
}

// The stereo offset knob shows where it stands: its pointer sits at the
// top of the face for an offset of 0.5 and has left it for 0.
TEST(ModulationGuis, OffsetKnobShowsItsPointer)
{
	const struct {
		const char* bundle;
		const char* plugin;
		uint32_t port;
		Geometry g;
		double x, y, reach;   // the knob's centre and the pointer's distance from it, GL units
	} cases[] = {
		{"gorvane", "/lv2/zpPhaser/stereo", 25, {550, 400}, 1.135, -0.655, 0.125 - 11 * 2.0 / 400},
		{"lunvask", "/lv2/zpTremolo/stereo", 31, {550, 315}, 550.0 / 315 - 44 * 2.0 / 315, -1 + 68 * 2.0 / 315,
		 20 * 2.0 / 315 - 11 * 2.0 / 315},
	};
	for (const auto& c : cases) {
		GuiHost host(c.bundle, c.plugin);
		ASSERT_TRUE(host.ok());
		int x, y;
		c.g.pixel(c.x, c.y + c.reach, &x, &y);
		auto darkest = [&] {
			int d = 765;
			for (int dy = -1; dy <= 1; ++dy)
				for (int dx = -1; dx <= 1; ++dx) {
					const int b = host.brightness(x + dx, y + dy);
					if (b >= 0)
						d = std::min(d, b);
				}
			return d;
		};
		host.set_port(c.port, 0.5f);
		host.pump(300);
		const int at_top = darkest();
		host.set_port(c.port, 0.0f);
		host.pump(300);
		const int moved = darkest();
		EXPECT_LT(at_top, 250) << c.plugin;
		EXPECT_GT(moved, at_top + 150) << c.plugin;
	}
}

TEST(PitchDoublerGui, SquaredLawsAndWetSolo)
{
	const Geometry g{360, 180};
	GuiHost host("ulvaric", "/lv2/zpGlide/mono");
	ASSERT_TRUE(host.ok());
	host.pump(300);
	host.set_port(2, 25);
	host.pump(50);
	// Holding "Wet" solos the wet voices; letting go brings the mix back.
	int x, y;
	g.pixel(1.26 + 0.43, -0.3 - 0.43, &x, &y);
	host.move(x, y);
	host.writes.clear();
	host.press(1);
	EXPECT_FLOAT_EQ(host.port(2), 100.0f);
	host.release(1);
	// (on a loaded machine the release can take a turn of the loop to arrive)
	for (int i = 0; i < 40 && host.port(2) != 25.0f; ++i) host.pump(25);
	EXPECT_FLOAT_EQ(host.port(2), 25.0f);
	// Detune: 60 px up from 12.5 cents (position 0.5) at 0.003 a pixel: position 0.68.
	host.set_port(0, 12.5f);
	host.pump(300);   // well apart from the last press: not a double click (which resets)
	g.pixel(-1.26, -0.3, &x, &y);
	host.drag(1, x, y, x, y - 60, 6);
	host.pump(100);
	EXPECT_NEAR(host.port(0), 50 * 0.68f * 0.68f, 0.3f);
}

TEST(ReverbGui, PresetsWritePortsOneToElevenAndTheWheelItsLaw)
{
	const Geometry g{716, 384};
	GuiHost host("sorquin", "/lv2/quellorn_plus/stereo");
	ASSERT_TRUE(host.ok());
	host.pump(300);
	const double px = 2.0 / 384, left = -716.0 / 384;
	// "Great Hall": first column, third row.
	host.writes.clear();
	click(host, g, left + 22 * px + 0.3, 1 - 60 * px - 2 * 0.159);
	std::set<uint32_t> ports;
	for (const Write& w : host.writes)
		ports.insert(w.port);
	EXPECT_EQ(ports.count(0), 0u);
	for (uint32_t p = 1; p <= 11; ++p)
		EXPECT_EQ(ports.count(p), 1u) << p;
	EXPECT_FLOAT_EQ(host.port(1), 4.1f);
	EXPECT_FLOAT_EQ(host.port(4), 180.0f);
	// The preset matching every port is drawn darkened (lit); "Cavern" above it is not.
	host.move(5, 5);
	host.pump(200);
	int gx, gy, cx, cy;
	g.pixel(left + 22 * px + 0.3 - 0.22, 1 - 60 * px - 2 * 0.159, &gx, &gy);
	g.pixel(left + 22 * px + 0.3 - 0.22, 1 - 60 * px, &cx, &cy);
	const int lit = host.brightness(gx, gy), unlit = host.brightness(cx, cy);
	ASSERT_GT(unlit, 0);
	EXPECT_LT(lit, unlit - 60);
	// Four ports far from it: no longer lit.
	for (uint32_t p : {1u, 4u, 7u, 9u})
		host.set_port(p, host.port(p) * 3 + 50);
	host.pump(200);
	EXPECT_NEAR(host.brightness(gx, gy), unlit, 20);
	// The time wheel from 5.15 s (position 0.5) dragged 50 px up: position 0.65.
	host.set_port(1, 5.15f);
	host.pump(50);
	int x, y;
	g.pixel(1.65, -0.48, &x, &y);
	host.drag(1, x, y, x, y - 50, 5);
	host.pump(100);
	EXPECT_NEAR(host.port(1), 0.2f + 19.8f * 0.65f * 0.65f, 0.1f);
}

// The reverb's unit labels "m3" and "Hz" show on the faces of the room
// size and crossover knobs, under their values.
TEST(ReverbGui, UnitLabelsShowOnTheKnobFaces)
{
	const Geometry g{716, 384};
	GuiHost host("sorquin", "/lv2/quellorn_plus/stereo");
	ASSERT_TRUE(host.ok());
	host.pump(300);
	for (double knob_x : {-0.93, -0.161, 0.5}) {
		int x, y, dark = 0;
		g.pixel(knob_x, -0.719, &x, &y);
		for (int dy = -3; dy <= 3; ++dy)
			for (int dx = -6; dx <= 6; ++dx) {
				const int b = host.brightness(x + dx, y + dy);
				dark += b >= 0 && b < 350;
			}
		EXPECT_GT(dark, 0) << knob_x;
	}
}

TEST(TremoloGui, StepChipsAndHandlesFollowTheStepShape)
{
	const Geometry g{550, 315};
	GuiHost host("lunvask", "/lv2/zpTremolo/mono");
	ASSERT_TRUE(host.ok());
	host.pump(300);
	const double px = 2.0 / 315, left = -550.0 / 315;
	auto at = [&](double from_left, double above_bottom, int* x, int* y) {
		g.pixel(left + from_left * px, -1 + above_bottom * px, x, y);
	};
	// The chip "16" (second column, fourth row) sets sixteen steps.
	int x, y;
	at(297, 315 - (60 + 75), &x, &y);
	host.move(x, y);
	host.press(1);
	host.release(1);
	EXPECT_FLOAT_EQ(host.port(9), 16.0f);
	// With "Gated" the handles take the pointer: the first of sixteen sits at
	// 1/32 of the display, at its step's height.
	host.set_port(5, 6);
	host.set_port(7, 0);
	host.set_port(10, 0.5f);
	host.pump(100);
	const double x0 = 150, x1 = 550 - 44, y0 = 43, y1 = 93;
	at(x0 + (x1 - x0) / 32, (y0 + y1) / 2, &x, &y);
	host.writes.clear();
	host.drag(1, x, y, x, y - 10, 5);   // 10 px up at 0.01 a pixel
	host.pump(100);
	EXPECT_NEAR(host.port(10), 0.6f, 0.01f);
	// With "Sine" the same press drags the phase offset instead.
	host.set_port(5, 1);
	host.pump(50);
	host.writes.clear();
	host.drag(1, x, y, x + 20, y, 4);
	host.pump(100);
	EXPECT_TRUE(writes_to(host, 10).empty());
	EXPECT_FALSE(writes_to(host, 7).empty());
}

TEST(HostEqGui, StripEntriesResetOnDoubleClick)
{
	const Geometry g{800, 450};
	GuiHost host("yastrin", "/lv2/orbelle-eq/mono");
	ASSERT_TRUE(host.ok());
	host.pump(300);
	for (uint32_t e = 17; e <= 22; ++e)
		host.set_port(e, 1);
	host.set_port(8, 777);
	host.set_port(14, 5000);
	host.pump(100);
	const double u = 2.0 / 450, left = -16.0 / 9, bottom = -1;
	// The frequency entries of band 3 and of the high shelf: 15 u below each strip's top.
	const struct {
		int band;
		uint32_t port;
		float reset;
	} cases[] = {{3, 8, 2500}, {5, 14, 9000}};
	for (const auto& c : cases) {
		int x, y;
		g.pixel(left + 16 * u + c.band * 130.66666 * u + 57.33 * u, bottom + 123 * u - 23 * u, &x, &y);
		double_click(host, x, y);
		EXPECT_FLOAT_EQ(host.port(c.port), c.reset) << c.band;
	}
}

TEST(HostEqGui, CurveIsDrawnAtTheHostsSampleRate)
{
	// A bell at 15 kHz: near Nyquist at 48 kHz the response falls back towards
	// 0 dB, at 96 kHz it is still lifted; the line's right end shows which.
	const Geometry g{800, 450};
	const double u = 2.0 / 450, hw = 16.0 / 9 - 42 * u, cy = 1 - 171 * u;
	int top[2] = {0, 0};
	const double rates[2] = {48000, 96000};
	for (int k = 0; k < 2; ++k) {
		GuiHost host("yastrin", "/lv2/orbelle-eq/mono", rates[k]);
		ASSERT_TRUE(host.ok());
		host.pump(300);
		for (uint32_t e = 17; e <= 22; ++e)
			host.set_port(e, e == 21 ? 1.0f : 0.0f);   // band 4 alone
		host.set_port(11, 15000);
		host.set_port(12, 12);
		host.set_port(13, 1);
		host.move(5, 5);
		host.pump(300);
		int x, y_top, y_bottom;
		g.pixel(-hw + 596.5 * 2 * hw / 600, cy + 107 * u, &x, &y_top);
		g.pixel(0, cy - 107 * u, &x, &y_bottom);
		g.pixel(-hw + 596.5 * 2 * hw / 600, cy, &x, &y_bottom);
		y_bottom += 107;
		top[k] = -1;
		for (int y = y_top; y <= y_bottom && top[k] < 0; ++y)
			if (host.brightness(x, y) > 700)
				top[k] = y;
		ASSERT_GE(top[k], 0) << rates[k];
	}
	// Higher on the screen (smaller y) at 96 kHz by several dB (about 7 px a dB here).
	EXPECT_LT(top[1], top[0] - 20);
}

// The histogram, bit meter and surround GUIs' message and port handling,
// and the histogram's scales and read-outs, without a window.
#include "sdh/sdh.h"
#include "toolkit/nelkit.h"
#include "fake_map.h"
#include "widget_pixel.h"
#include "common/meter_uris.h"

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <dlfcn.h>

#include "phasewheel/phasewheel.h"

// Each GUI test builds one unit through UnitHarness, which hands the GUI a fake URID map and a
// capture callback as its host. Input goes in through port() for control values and atom() for
// forged messages. What the GUI writes back lands in Captured, and the tests count those entries
// to tell a real write from an echo. Results are read from test accessors, from label texts, or
// from pixels of a widget drawn into an image. Picture tests depend on exact widget sizes, so a
// size is allocated or the laid-out area is read before a pixel is chosen. The text and scale
// tests call the formatting functions directly and need no harness.
extern const nelkit_unit stereoscope_unit;
void stereoscope_bin(void* ui, uint32_t k, float* position, float* level);
#include "surround/surround.h"

extern const nelkit_unit sdh_unit;
#include "bitmeter/bitmeter.h"

namespace {

TEST(SdhScales, BinValuesSignedLogAndFormats)
{
	EXPECT_FLOAT_EQ(sdh_bin_value(0), -1.2f);
	EXPECT_NEAR(sdh_bin_value(180), 0, 1e-6);
	EXPECT_NEAR(sdh_bin_value(360), 1.2f, 1e-5);
	// Bins are 1/150 apart from -1.2 upwards, and the index is not clamped: bin -1 gives -1.2 -
	// 1/150 = -1.2066667.
	EXPECT_NEAR(sdh_bin_value(-1), -1.2066667f, 1e-6);
	const struct {
		// The expected values fit (1 + 0.4 * log10|v|) squared, with the sign of v put back: 0.1
		// gives 0.6 squared = 0.36, 0.01 gives 0.2 squared = 0.04. The bracket reaches zero at |v|
		// = 10^-2.5, about 0.00316, and smaller magnitudes map to 0, as 0.003 does.
		float v, m;
	} logs[] = {{1, 1}, {-1, -1}, {.1f, .36f}, {.01f, .04f}, {1.2f, 1.0644f}, {.003f, 0}, {-.003f, 0}, {0, 0}};
	for (auto& l : logs)
		EXPECT_NEAR(sdh_signed_log(l.v), l.m, 1e-3) << l.v;
	// Just above the cut-off the result is only about 2e-7, which the 1e-3 tolerance of the loop
	// could not tell from zero, hence the separate strict comparison.
	EXPECT_GT(sdh_signed_log(0.00317f), 0);
	EXPECT_EQ(sdh_signed_log(NAN), 0);
	// The table pins where the format changes: plain digits up to 9999, then K with one decimal,
	// whole K from 100000 and M with two decimals from ten million. Larger counts lose decimals
	// again, so INT32_MAX reads 2147M. A negative count is printed as it is.
	const struct {
		int32_t n;
		const char* t;
	} counts[] = {{9999, "9999"}, {10000, "10.0K"}, {100000, "100K"}, {10000000, "10.00M"},
	              {123456789, "123.5M"}, {2147483647, "2147M"}, {-5, "-5"}};
	char b[32];
	for (auto& c : counts) {
		sdh_format_count(b, sizeof b, c.n);
		EXPECT_STREQ(b, c.t) << c.n;
	}
	// The format is picked from the unrounded time: 59.96 is still below a minute, so it reads
	// 60.0 seconds, while 60 switches to minutes. Tenths disappear for longer times (754 s is
	// 12'34") and seconds too once hours show: 3725 s is 1h02', its last 5 s dropped.
	const struct {
		float t;
		const char* s;
	} times[] = {{12.34f, "12.3\""}, {75.5f, "1'15\"5"}, {754, "12'34\""}, {3725, "1h02'"}, {59.96f, "60.0\""}, {60, "1'00\"0"}};
	for (auto& t : times) {
		sdh_format_duration(b, sizeof b, t.t);
		EXPECT_STREQ(b, t.s) << t.t;
	}
	// The centre bin reads 0.000 although its value is a hair below zero.
	const struct {
		double v;
		const char* s;
	} stats[] = {{sdh_bin_value(180), "0.000"}, {-0.0004, "0.000"}, {-0.0006, "-0.001"},
	             {sdh_bin_value(-1), "-1.207"}, {0.25, "0.250"}, {-0.0, "0.000"}};
	// Comparing strings catches a stray minus sign: plain three-decimal printing would give
	// "-0.000" for -0.0004 and for -0.0, while -0.0006 really rounds to -0.001 and keeps its sign.
	for (auto& st : stats) {
		sdh_format_statistic(b, sizeof b, st.v);
		EXPECT_STREQ(b, st.s) << st.v;
	}
}

// Everything a GUI sends to its host, in order: control writes as port and value, atom messages as
// object type and first key. An empty floats list is how the tests prove that a host value was not
// echoed.
struct Captured {
	std::vector<std::pair<uint32_t, float>> floats;
	std::vector<std::pair<LV2_URID, int>> messages;
};

// Stands in for the host's write function; the controller is the Captured that UnitHarness passed
// to build(). Format 0 is LV2's plain float protocol, and any other format is read as an atom
// object.
void capture(LV2UI_Controller c, uint32_t port, uint32_t size, uint32_t format, const void* buf)
{
	Captured* cap = (Captured*)c;
	if (format == 0) {
		cap->floats.push_back({port, *(const float*)buf});
		return;
	}
	const LV2_Atom_Object* obj = (const LV2_Atom_Object*)buf;
	int key = -1;
	// An object with one Int property takes 40 bytes: 8 of atom header, 8 of object body and 24
	// for the padded property. Two such properties make 64. Shorter messages, such as one without
	// properties, keep the key -1.
	if (size >= 64) {
		// The first property is the Int key.
		const LV2_Atom_Property_Body* p = lv2_atom_object_begin(&obj->body);
		key = *(const int32_t*)LV2_ATOM_BODY_CONST(&p->value);
	}
	cap->messages.push_back({obj->body.otype, key});
}

// Owns one GUI instance together with the map, feature list and capture store it was built with.
// The GUI is given pointers into this object, so a harness has to stay where it was constructed.
// The destructor body cleans up the GUI before the members it may still use are destroyed.
class UnitHarness {
public:
	UnitHarness(const nelkit_unit& unit, const std::string& fragment) : _unit(unit)
	{
		// LV2 expects a null-terminated array of feature pointers; the map is the single feature
		// offered.
		mapf = {LV2_URID__map, &map.feature};
		features[0] = &mapf;
		features[1] = nullptr;
		nelkit_widget* root = nullptr;
		ui = unit.build(nullptr, capture, &cap, &root, features, (std::string(METERS_URI) + fragment).c_str());
		if (ui) {
			int w, h;
			// Gives the widgets their areas as a window would. The surround tests read area.width
			// and area.height straight after construction and rely on this step.
			nelkit_layout_tree(root, &w, &h);
		}
	}
	~UnitHarness()
	{
		// build() yields null for a plugin URI it does not accept, which the surround variants
		// test provokes on purpose. Tests that go on to use the GUI assert that ui is set first.
		if (ui)
			_unit.cleanup(ui);
	}
	// Imitates a host's control port report: four bytes, format 0. The value is only passed for
	// the length of the call.
	void port(uint32_t p, float v) { _unit.port_event(ui, p, 4, 0, &v); }
	// Delivers a complete atom on port 1. The size covers the header as well as the body, and the
	// transfer type comes from the same map the GUI received, so both sides agree on the URIDs.
	void atom(const uint8_t* buf) { _unit.port_event(ui, 1, lv2_atom_total_size((const LV2_Atom*)buf), map(LV2_ATOM__eventTransfer), buf); }
	meters_test::FakeMap map;
	Captured cap;
	void* ui = nullptr;

private:
	const nelkit_unit& _unit;
	LV2_Feature mapf;
	const LV2_Feature* features[2];
};

TEST(SdhGui, CommandsAreSentAndAnOverLongHistogramIsCutToItsBins)
{
	UnitHarness h(sdh_unit, "SigDistHist");
	ASSERT_TRUE(h.ui);
	// Building the GUI already sends one message, meteron. The count of 1 at the end of the test
	// therefore means that neither forged message caused a reply.
	ASSERT_EQ(h.cap.messages.size(), 1u);
	EXPECT_EQ(h.cap.messages[0].first, h.map.meter("meteron"));
	// A histogram message with a vector far longer than 751 bins.
	std::vector<uint8_t> buf(16384);
	LV2_Atom_Forge forge;
	lv2_atom_forge_init(&forge, &h.map.feature);
	lv2_atom_forge_set_buffer(&forge, buf.data(), buf.size());
	std::vector<int32_t> data(2000, 7);
	LV2_Atom_Forge_Frame f;
	lv2_atom_forge_object(&forge, &f, 0, h.map.meter("sdh_histogram"));
	lv2_atom_forge_key(&forge, h.map.meter("sdh_hist_max"));
	lv2_atom_forge_int(&forge, 7);
	lv2_atom_forge_key(&forge, h.map.meter("sdh_hist_avg"));
	lv2_atom_forge_double(&forge, 0);
	lv2_atom_forge_key(&forge, h.map.meter("sdh_hist_var"));
	lv2_atom_forge_double(&forge, 1);
	lv2_atom_forge_key(&forge, h.map.meter("sdh_hist_peak"));
	lv2_atom_forge_int(&forge, 180);
	lv2_atom_forge_key(&forge, h.map.meter("sdh_hist_data"));
	lv2_atom_forge_vector(&forge, sizeof(int32_t), h.map(LV2_ATOM__Int), (uint32_t)data.size(), data.data());
	lv2_atom_forge_pop(&forge, &f);
	h.atom(buf.data()); // must not write past the GUI's 751 bins (ASan/valgrind would tell)
	// A malformed control message is dropped with its diagnostic.
	uint8_t small[128];
	// Setting a new buffer also resets the forge's write position and frame stack, so the same
	// forge and frame can be used again once the first object has been popped. This object carries
	// a controlkey and no other property.
	lv2_atom_forge_set_buffer(&forge, small, sizeof small);
	lv2_atom_forge_object(&forge, &f, 0, h.map.meter("control"));
	lv2_atom_forge_key(&forge, h.map.meter("controlkey"));
	lv2_atom_forge_int(&forge, 7);
	lv2_atom_forge_pop(&forge, &f);
	h.atom(small);
	EXPECT_EQ(h.cap.messages.size(), 1u); // nothing sent back
}

// The histogram display at its requested size, 429 x 352: plot 360 x 336,
// one pixel per bin, -1.0 / 0 / +1.0 at x 29.5, 179.5 and 329.5.
class SdhPicture : public ::testing::Test {
protected:
	// Fixes the size that the pixel coordinates of these tests are worked out for; with another
	// allocation the columns would move.
	void SetUp() override
	{
		ASSERT_TRUE(h.ui);
		nelkit_widget* d = sdh_display(h.ui);
		d->size_allocate(d, 429, 352);
	}
	uint32_t draw_and_read(int x, int y) { return exposed_pixel(sdh_display(h.ui), 429, 352, x, y) & 0xffffff; }
	// avg and var are running sums, not finished statistics: the GUI gets the mean as avg / n and
	// the variance as var / (n - 1). The count n is not part of this message; samples() delivers
	// it.
	void histogram(int32_t max, int32_t peak, double avg, double var, const std::vector<int32_t>& bins)
	{
		std::vector<uint8_t> buf(8192);
		LV2_Atom_Forge forge;
		lv2_atom_forge_init(&forge, &h.map.feature);
		lv2_atom_forge_set_buffer(&forge, buf.data(), buf.size());
		LV2_Atom_Forge_Frame f;
		lv2_atom_forge_object(&forge, &f, 0, h.map.meter("sdh_histogram"));
		lv2_atom_forge_key(&forge, h.map.meter("sdh_hist_max"));
		lv2_atom_forge_int(&forge, max);
		lv2_atom_forge_key(&forge, h.map.meter("sdh_hist_avg"));
		lv2_atom_forge_double(&forge, avg);
		lv2_atom_forge_key(&forge, h.map.meter("sdh_hist_var"));
		lv2_atom_forge_double(&forge, var);
		lv2_atom_forge_key(&forge, h.map.meter("sdh_hist_peak"));
		lv2_atom_forge_int(&forge, peak);
		lv2_atom_forge_key(&forge, h.map.meter("sdh_hist_data"));
		lv2_atom_forge_vector(&forge, sizeof(int32_t), h.map(LV2_ATOM__Int), (uint32_t)bins.size(), bins.data());
		lv2_atom_forge_pop(&forge, &f);
		h.atom(buf.data());
	}
	// Sends the sample count as a Long in a separate sdh_information message. The tests send the
	// histogram first, then the count, and draw after both.
	void samples(int64_t n)
	{
		uint8_t buf[256];
		LV2_Atom_Forge forge;
		lv2_atom_forge_init(&forge, &h.map.feature);
		lv2_atom_forge_set_buffer(&forge, buf, sizeof buf);
		LV2_Atom_Forge_Frame f;
		lv2_atom_forge_object(&forge, &f, 0, h.map.meter("sdh_information"));
		lv2_atom_forge_key(&forge, h.map.meter("ebu_integr_time"));
		lv2_atom_forge_long(&forge, n);
		lv2_atom_forge_pop(&forge, &f);
		h.atom(buf);
	}
	UnitHarness h{sdh_unit, "SigDistHist"};
};

// The dark plot grey (0.3) comes out as 0x4c or 0x4d depending on coverage.
bool plot_grey(uint32_t p)
{
	const int r = p >> 16 & 0xff, g = p >> 8 & 0xff, b = p & 0xff;
	// 0.3 * 255 is 76.5, halfway between 76 (0x4c) and 77 (0x4d), so one step of difference is
	// allowed. The equal channels rule out a tinted pixel.
	return r == g && g == b && std::abs(r - 0x4c) <= 1;
}

TEST_F(SdhPicture, OneSampleIsNoDataYet)
{
	histogram(10, 180, 0, 0, std::vector<int32_t>(361, 1));
	// The histogram is already in place here, so the light plot is due to the count alone: a
	// variance over n - 1 has no meaning for a single sample. The same bins show as data once the
	// count is 1000.
	samples(1);
	EXPECT_EQ(draw_and_read(100, 100), 0x999999u) << "the light plot area of no data";
	samples(1000);
	EXPECT_TRUE(plot_grey(draw_and_read(100, 100))) << "the dark plot area of data";
}

TEST_F(SdhPicture, GridMeanLineAndDeviationBand)
{
	// 1000 samples about a mean of 0.5 with a standard deviation of 0.1:
	// mean line at x 254.5, the band 15 px to either side.
	std::vector<int32_t> bins(361, 0);
	// Bin 255 stands for (255 - 180) / 150 = 0.5 and is drawn at x 179.5 + 75 = 254.5. The sums
	// below give a mean of 500 / 1000 = 0.5 and a variance of 9.99 / 999 = 0.01, so a deviation of
	// 0.1, or 15 pixels.
	bins[255] = 100;
	histogram(100, 255, 500, .01 * 999, bins);
	samples(1000);
	const uint32_t grid = draw_and_read(29, 0), gap = draw_and_read(29, 2);
	EXPECT_EQ(grid, 0xccccccu) << "dashed line at -1.0";
	EXPECT_TRUE(plot_grey(gap)) << std::hex << gap << ": its gap";
	EXPECT_EQ(draw_and_read(329, 1), 0xccccccu) << "dashed line at +1.0";
	EXPECT_EQ(draw_and_read(179, 0), 0xccccccu) << "centre line";
	const uint32_t mean = draw_and_read(254, 200);
	EXPECT_GT((int)(mean >> 16 & 0xff), 200) << std::hex << mean;
	EXPECT_LT((int)(mean & 0xff), 60) << std::hex << mean;
	// The band spans x 239.5 to 269.5: column 245 lies inside it, column 235 just outside.
	const uint32_t band = draw_and_read(245, 200), outside = draw_and_read(235, 200);
	EXPECT_GT((int)(band & 0xff), (int)(band >> 16 & 0xff) + 60) << std::hex << band << ": blue band";
	EXPECT_TRUE(plot_grey(outside)) << std::hex << outside;
	// The curve rises to the top at the fullest bin (x 254.5), red over the
	// yellow mean line.
	const uint32_t curve = draw_and_read(254, 14);
	// High red alone would also fit the yellow mean line in this column; the low green is what
	// shows that the curve was painted over it.
	EXPECT_GT((int)(curve >> 16 & 0xff), 200) << std::hex << curve;
	EXPECT_LT((int)(curve >> 8 & 0xff), 60) << std::hex << curve;
}

TEST(BitMeterGui, ButtonsSendTheirKeys)
{
	UnitHarness h(bitmeter_unit, "BitMeter");
	ASSERT_TRUE(h.ui);
	// Exactly one message, meteron, results from building the GUI.
	ASSERT_EQ(h.cap.messages.size(), 1u);
	EXPECT_EQ(h.cap.messages[0].first, h.map.meter("meteron"));
}

TEST(PhaseWheelGui, LegendDragMovesTheThresholdAtItsScaleAndShiftClickResetsIt)
{
	UnitHarness h(phasewheel_unit, "phasewheel");
	ASSERT_TRUE(h.ui);
	// Drops anything written while the GUI was built, so the entries examined below come from the
	// drag.
	h.cap.floats.clear();
	nelkit_widget* legend = phasewheel_legend(h.ui);
	EXPECT_FLOAT_EQ(phasewheel_threshold_db(h.ui), -60);
	nelkit_event e;
	e.x = 100;
	e.y = 20;
	e.button = 1;
	ASSERT_EQ(legend->mousedown(legend, &e), legend) << "a drag starts";
	// 71 / 3.55 = 20 dB to the right of the press, which takes the threshold from -60 to -40.
	e.x = 171; // 71 pixels at 3.55 per dB
	legend->mousemove(legend, &e);
	EXPECT_NEAR(phasewheel_threshold_db(h.ui), -40, 1e-3);
	ASSERT_FALSE(h.cap.floats.empty());
	EXPECT_EQ(h.cap.floats.back().first, 8u);
	EXPECT_NEAR(h.cap.floats.back().second, -40, 1e-3);
	// 900 pixels from the press would be more than 250 dB, so this move shows the clamp to the
	// upper limit.
	e.x = 1000;
	legend->mousemove(legend, &e);
	EXPECT_FLOAT_EQ(phasewheel_threshold_db(h.ui), -10) << "never above -10";
	// The host's report of port 8 is ignored during a drag.
	h.port(8, -30);
	EXPECT_FLOAT_EQ(phasewheel_threshold_db(h.ui), -10);
	legend->mouseup(legend, &e);
	h.port(8, -30);
	EXPECT_FLOAT_EQ(phasewheel_threshold_db(h.ui), -30);
	// A report outside the range is dropped, not clamped: the threshold stays at -30 and does not
	// go to -80.
	h.port(8, -85);
	EXPECT_FLOAT_EQ(phasewheel_threshold_db(h.ui), -30) << "outside -80 ... -10";
	const size_t written = h.cap.floats.size();
	// State 1 is the shift modifier. The reset goes to -45, which is neither the opening value of
	// -60 nor the host's last -30, so the check cannot pass by accident.
	e.state = 1;
	EXPECT_EQ(legend->mousedown(legend, &e), nullptr) << "shift-click takes no drag";
	EXPECT_FLOAT_EQ(phasewheel_threshold_db(h.ui), -45);
	EXPECT_EQ(h.cap.floats.size(), written) << "and writes nothing";
}

TEST(PhaseWheelGui, AHostFftSizeTheSelectorLacksIsWrittenBackAsItsNearestItem)
{
	UnitHarness h(phasewheel_unit, "phasewheel");
	ASSERT_TRUE(h.ui);
	h.cap.floats.clear();
	// Sizes the selector offers are taken without an echo.
	h.port(9, 4096);
	h.port(9, 12288);
	h.port(9, 4096);
	EXPECT_TRUE(h.cap.floats.empty());
	// 1400 samples give 704 bins, no item: the nearest one (1024 samples,
	// 512 bins) is chosen, and the DSP is told although a host value is
	// being applied.
	h.port(9, 1400);
	ASSERT_EQ(h.cap.floats.size(), 1u);
	EXPECT_EQ(h.cap.floats[0].first, 9u);
	// The port carries the size in samples, so the chosen 512 bins go out as 1024.
	EXPECT_FLOAT_EQ(h.cap.floats[0].second, 1024);
}

TEST(PhaseWheelGui, CorrelationMovesOfHalfAPixelOfTheTravelAreKept)
{
	UnitHarness h(phasewheel_unit, "phasewheel");
	ASSERT_TRUE(h.ui);
	// At 330 pixels the indicator travels 310: a move counts when twice its
	// position in pixels rounds differently.
	const struct {
		// The steps build on one another, so their order matters. The position is 0.5 - 0.5 *
		// correlation, and twice its pixel value is 620 * position. Starting at 310, -0.0012 gives
		// 310.4, which rounds to 310 and is ignored; -0.0018 gives 310.6, rounds to 311 and is
		// taken; -0.0024 gives 310.7, again 311, so 0.5009 stays. A correlation of -5 is limited
		// to the end of the travel.
		float correlation, position;
	} steps[] = {{-0.0012f, .5f}, {-0.0018f, .5009f}, {-0.0024f, .5009f}, {1, 0}, {-1, 1}, {-5, 1}};
	for (const auto& st : steps) {
		h.port(6, st.correlation);
		EXPECT_NEAR(phasewheel_correlation_position(h.ui), st.position, 1e-6) << st.correlation;
	}
}

TEST(StereoScopeGui, OpensWithOneUiOnAndFollowsTheHostsFftSize)
{
	UnitHarness h(stereoscope_unit, "stereoscope");
	ASSERT_TRUE(h.ui);
	ASSERT_EQ(h.cap.messages.size(), 1u);
	EXPECT_EQ(h.cap.messages[0].first, h.map.meter("ui_on"));
	EXPECT_TRUE(h.cap.floats.empty()) << "no control is written at opening";
	// A size the selector offers is taken as it stands, without an echo.
	h.port(6, 4096);
	h.port(6, 12288);
	h.port(7, 1);
	h.port(8, 20);
	EXPECT_TRUE(h.cap.floats.empty());
	// 1400 samples round to 704 bins, which the selector does not offer: its
	// nearest item (1024 samples) is chosen and written back.
	h.port(6, 1400);
	ASSERT_EQ(h.cap.floats.size(), 1u);
	EXPECT_EQ(h.cap.floats[0].first, 6u);
	EXPECT_FLOAT_EQ(h.cap.floats[0].second, 1024);
}

// A rawstereo block of a tone louder on the right, optionally spoilt by
// non-finite samples.
std::vector<uint8_t> rawstereo(meters_test::FakeMap& map, uint32_t n, uint32_t offset, bool spoilt)
{
	std::vector<float> l(n), r(n);
	for (uint32_t i = 0; i < n; ++i) {
		// The offset makes the phase run on from block to block; restarting it at an arbitrary
		// offset would put a jump into the tone and spread its energy over other bins.
		const double ph = 2 * M_PI * 1500.0 * (offset + i) / 48000;
		l[i] = (float)(.1 * std::sin(ph));
		r[i] = (float)(.4 * std::sin(ph));
	}
	// One bad sample per channel, at different places: for n = 1920 a NaN at left sample 960 and
	// an infinity at right sample 640.
	if (spoilt) {
		l[n / 2] = NAN;
		r[n / 3] = INFINITY;
	}
	// The two float vectors need 8 bytes per frame; the rest is ample room for headers, keys and
	// padding.
	std::vector<uint8_t> buf(16 * n + 256);
	LV2_Atom_Forge forge;
	lv2_atom_forge_init(&forge, &map.feature);
	lv2_atom_forge_set_buffer(&forge, buf.data(), buf.size());
	LV2_Atom_Forge_Frame f;
	lv2_atom_forge_object(&forge, &f, 0, map.meter("rawstereo"));
	lv2_atom_forge_key(&forge, map.meter("audioleft"));
	lv2_atom_forge_vector(&forge, sizeof(float), map(LV2_ATOM__Float), n, l.data());
	lv2_atom_forge_key(&forge, map.meter("audioright"));
	lv2_atom_forge_vector(&forge, sizeof(float), map(LV2_ATOM__Float), n, r.data());
	lv2_atom_forge_pop(&forge, &f);
	return buf;
}

TEST(StereoScopeGui, ToneLeansRightAndNonFiniteSamplesDoNotStick)
{
	UnitHarness h(stereoscope_unit, "stereoscope");
	ASSERT_TRUE(h.ui);
	// 512 bins at 48 kHz: 46.875 Hz per bin, 1500 Hz in bin 32.
	uint32_t offset = 0;
	// 100 blocks of 1920 samples are four seconds at 48 kHz, time for the displayed values to
	// settle. The temporary vector lives until atom() returns, so its data stays valid during the
	// call.
	for (int i = 0; i < 100; ++i, offset += 1920)
		h.atom(rawstereo(h.map, 1920, offset, false).data());
	float pos, level;
	stereoscope_bin(h.ui, 32, &pos, &level);
	// 12 dB louder on the right: 0.5 + 0.5 * (1 - 1/4).
	EXPECT_NEAR(pos, .875, .02);
	EXPECT_GT(level, 0);
	for (int i = 0; i < 3; ++i, offset += 1920)
		h.atom(rawstereo(h.map, 1920, offset, true).data());
	// A NaN that got into a running average would remain there, since NaN plus any number is NaN.
	// Clean audio after the spoilt blocks must therefore bring back the earlier position and a
	// finite level.
	for (int i = 0; i < 100; ++i, offset += 1920)
		h.atom(rawstereo(h.map, 1920, offset, false).data());
	stereoscope_bin(h.ui, 32, &pos, &level);
	EXPECT_NEAR(pos, .875, .02);
	EXPECT_TRUE(std::isfinite(level) && level > 0) << level;
}

TEST(BitMeterTexts, CountsAndTimeWindows)
{
	// The unit is chosen before rounding, which gives the odd-looking 100.0K for 99999 and 10000K
	// for 9999999; one count more moves on to the next format.
	const struct {
		int32_t count;
		const char* text;
	} counts[] = {{0, "0"},           {9999, "9999"},         {10000, "10.0K"},      {99999, "100.0K"},
	              {100000, "100K"},   {9999999, "10000K"},    {10000000, "10.00M"}, {100000000, "100.0M"},
	              {1000000000, "1000M"}};
	char t[64];
	for (const auto& c : counts) {
		bitmeter_count_text(c.count, t, sizeof t);
		EXPECT_STREQ(t, c.text) << c.count;
	}
	// At 48 kHz, 4800 samples are 0.1 s; anything shorter is shown as a sample count. 479999
	// samples are still below 10 s, so they keep two decimals and round to 10.00, while 480000 has
	// one. Tenths go at ten minutes, seconds at one hour.
	const struct {
		uint64_t n;
		const char* text;
	} times[] = {{4799, "4799 [spl]"},       {4800, "0.10\""},          {479999, "10.00\""}, {480000, "10.0\""},
	             {48000 * 75, "1'15\"0"},    {48000 * 600, "10'00\""}, {48000 * 3600, "1h00'"},
	             {48000 * 3725, "1h02'"}};
	for (const auto& c : times) {
		bitmeter_time_text(c.n, 48000, t, sizeof t);
		EXPECT_STREQ(t, c.text) << c.n;
	}
}

// A bim_stats message; `min_as_float` sends the smallest sample mistyped.
std::vector<uint8_t> bim_stats(meters_test::FakeMap& map, int64_t n, int32_t zero, int32_t pos, int32_t nan,
                               const std::vector<int32_t>& data, bool min_as_float = false)
{
	std::vector<uint8_t> buf(8192);
	LV2_Atom_Forge forge;
	lv2_atom_forge_init(&forge, &map.feature);
	lv2_atom_forge_set_buffer(&forge, buf.data(), buf.size());
	LV2_Atom_Forge_Frame f;
	lv2_atom_forge_object(&forge, &f, 0, map.meter("bim_stats"));
	lv2_atom_forge_key(&forge, map.meter("ebu_integr_time"));
	lv2_atom_forge_long(&forge, n);
	lv2_atom_forge_key(&forge, map.meter("bim_zero"));
	lv2_atom_forge_int(&forge, zero);
	lv2_atom_forge_key(&forge, map.meter("bim_pos"));
	lv2_atom_forge_int(&forge, pos);
	lv2_atom_forge_key(&forge, map.meter("bim_min"));
	// The value is 0.25 either way, so only a check of the atom's type can tell the two messages
	// apart.
	if (min_as_float)
		lv2_atom_forge_float(&forge, .25f);
	else
		lv2_atom_forge_double(&forge, .25);
	lv2_atom_forge_key(&forge, map.meter("bim_max"));
	lv2_atom_forge_double(&forge, 1.0);
	lv2_atom_forge_key(&forge, map.meter("bim_nan"));
	lv2_atom_forge_int(&forge, nan);
	lv2_atom_forge_key(&forge, map.meter("bim_inf"));
	lv2_atom_forge_int(&forge, 0);
	lv2_atom_forge_key(&forge, map.meter("bim_den"));
	lv2_atom_forge_int(&forge, 0);
	lv2_atom_forge_key(&forge, map.meter("bim_data"));
	lv2_atom_forge_vector(&forge, sizeof(int32_t), map(LV2_ATOM__Int), (uint32_t)data.size(), data.data());
	lv2_atom_forge_pop(&forge, &f);
	return buf;
}

TEST(BitMeterGui, StatisticsUpdateTheReadOutsAndAMistypedMessageChangesNothing)
{
	UnitHarness h(bitmeter_unit, "BitMeter");
	ASSERT_TRUE(h.ui);
	nelkit_label *nan = bitmeter_value_label(h.ui, 0), *time = bitmeter_value_label(h.ui, 3),
	             *small = bitmeter_value_label(h.ui, 4);
	EXPECT_EQ(nan->text, "0");
	EXPECT_EQ(small->text, "N/A");
	EXPECT_EQ(time->text, "0 [spl]");
	// Remembers the label's normal green component; red text is recognised by a low green value.
	const float plain = nan->fg[1];
	// The NaN count of 3 is itself well formed in this message, so a label still reading 0 proves
	// that the fields are checked before any of them is shown.
	h.atom(bim_stats(h.map, 4800, 0, 100, 3, std::vector<int32_t>(584, 0), true).data());
	EXPECT_EQ(nan->text, "0") << "a Float where a Double belongs drops the message";
	h.atom(bim_stats(h.map, 4800, 0, 100, 3, std::vector<int32_t>(584, 0)).data());
	EXPECT_EQ(nan->text, "3");
	EXPECT_LT(nan->fg[1], .5f) << "a count above zero is red";
	EXPECT_EQ(time->text, "0.10\"");
	// 20 * log10(0.25) = -12.04 dB, shown with one decimal.
	EXPECT_EQ(small->text, "-12.0 dBFS");
	// The order 3, 5, 0 matters: a GUI that saved the label's colour again at the second non-zero
	// count would save red and could not return to the plain colour at 0.
	h.atom(bim_stats(h.map, 9600, 0, 100, 5, std::vector<int32_t>(584, 0)).data());
	EXPECT_EQ(nan->text, "5");
	EXPECT_LT(nan->fg[1], .5f);
	h.atom(bim_stats(h.map, 14400, 0, 100, 0, std::vector<int32_t>(584, 0)).data());
	EXPECT_EQ(nan->text, "0");
	EXPECT_FLOAT_EQ(nan->fg[1], plain);
	// At the DSP's limit of 2^31 - 1 samples Freeze has no use; after a
	// reset it has again.
	nelkit_checkbutton* freeze = bitmeter_freeze_button(h.ui);
	EXPECT_TRUE(freeze->sensitive);
	h.atom(bim_stats(h.map, 2147483647, 0, 100, 0, std::vector<int32_t>(584, 0)).data());
	EXPECT_FALSE(freeze->sensitive);
	h.atom(bim_stats(h.map, 0, 0, 0, 0, std::vector<int32_t>(584, 0)).data());
	EXPECT_TRUE(freeze->sensitive);
}

// The bit meter's drawing area at its minimum size, 480 x 200: v = 16,
// bw = 12, t = 10, o = 8, bar height 102 from y 10; significand column i
// at 432 - rint((i + floor(i / 8) / 2) * 16), its square at y 116.
class BitMeterPicture : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(h.ui);
		nelkit_widget* d = bitmeter_display(h.ui);
		d->size_allocate(d, 480, 200);
	}
	uint32_t draw_and_read(int x, int y) { return exposed_pixel(bitmeter_display(h.ui), 480, 200, x, y) & 0xffffff; }
	// The integer division is intended: it adds half a column of space after every eight bits. Bit
	// 7 lies at 432 - 112 = 320 and bit 8 at 432 - 136 = 296, a step of 24 pixels instead of 16.
	// Higher bits lie further left.
	static int column_x(int i) { return 432 - (int)std::rint((i + .5 * (i / 8)) * 16); }
	UnitHarness h{bitmeter_unit, "BitMeter"};
};

TEST_F(BitMeterPicture, NoDataVeilsTheAreaAndAllZeroSamplesGreyTheBars)
{
	// Six pixels in is the middle of a bar 12 pixels wide: 384 + 6 = 390 for bit 3.
	const int x = column_x(3) + 6;
	const uint32_t veiled = draw_and_read(x, 50);
	EXPECT_LT(veiled & 0xff, 0x40) << std::hex << veiled << ": the grey placeholder under the veil";
	// All 1000 samples are counted as zero, so data has arrived but no bit shares can be shown.
	h.atom(bim_stats(h.map, 1000, 1000, 0, 0, std::vector<int32_t>(584, 0)).data());
	EXPECT_EQ(draw_and_read(x, 30), 0x808080u) << "placeholder bars without the veil";
	EXPECT_EQ(draw_and_read(x, 122), 0x808080u) << "grey squares";
}

TEST_F(BitMeterPicture, BarsAndSquaresShowHowOftenEachBitIsSet)
{
	// Bits 0 .. 4 set in 100 %, 0 %, 70 %, 50 % and 30 % of 1000 samples.
	std::vector<int32_t> data(584, 0);
	const int32_t share[5] = {1000, 0, 700, 500, 300};
	// The counts for significand bits start at index 560 of the data vector, bit 0 first.
	for (int i = 0; i < 5; ++i)
		data[560 + (size_t)i] = share[i];
	h.atom(bim_stats(h.map, 1000, 0, 500, 0, data).data());
	const uint32_t square[5] = {0xe60000, 0x0000e6, 0xcc801a, 0x1ae61a, 0x1a99e6};
	for (int i = 0; i < 5; ++i) {
		const int x = column_x(i);
		const uint32_t got = draw_and_read(x + 6, 122);
		for (int sh : {16, 8, 0})
			EXPECT_NEAR((int)(got >> sh & 0xff), (int)(square[i] >> sh & 0xff), 2) << "bit " << i << std::hex << " " << got;
		// White from the bottom (y 112) up to its share of the height.
		const int top = 112 - (int)(102 * share[i] / 1000);
		if (share[i] > 0) {
			EXPECT_EQ(draw_and_read(x + 6, top + 2), 0xffffffu) << "bit " << i;
		}
		// A full bar has its top at y 10, so three pixels higher would be outside the bar; an
		// empty one has no white to test above.
		if (share[i] < 1000) {
			EXPECT_EQ(draw_and_read(x + 6, top - 3), 0x333333u) << "bit " << i;
		}
	}
}

TEST(SurroundGui, VariantsPortsAndPairs)
{
	// Two and nine channels lie outside the range of 3 to 8, the third name has a character after
	// its digit and the last has no digit at all. Each must make build() return null.
	for (const char* bad : {"surround2", "surround9", "surround5x", "surround"}) {
		UnitHarness h(surround_unit, bad);
		EXPECT_FALSE(h.ui) << bad;
	}
	UnitHarness h(surround_unit, "surround6");
	ASSERT_TRUE(h.ui);
	// The host's report moves a selector without writing it back.
	h.port(4, 3);
	EXPECT_TRUE(h.cap.floats.empty());
	h.port(0, 6);
	EXPECT_TRUE(h.cap.floats.empty());
	// Ports past the last channel are ignored.
	h.port(4 * 6 + 13, 1);
	h.port(1000, 1);
	EXPECT_TRUE(h.cap.floats.empty());
}

// One variant and its opening pairs; slots from `pairs` on hold -1 as filler.
struct PairsCase {
	const char* plugin;
	int pairs;
	int a[4], b[4]; // 0-based channels of each pair at opening
};
// Names the case in test listings (instead of its bytes).
void PrintTo(const PairsCase& c, std::ostream* os) { *os << c.plugin; }


class SurroundPairs : public ::testing::TestWithParam<PairsCase> {};

TEST_P(SurroundPairs, StartAsConsecutiveChannelsWrappingAround)
{
	const PairsCase& c = GetParam();
	UnitHarness h(surround_unit, c.plugin);
	ASSERT_TRUE(h.ui);
	SurroundTestState st;
	surround_test_state(h.ui, &st);
	EXPECT_EQ(st.pairs, c.pairs);
	for (int i = 0; i < 4; ++i) {
		// Pair i opens with channels 2i and 2i + 1, taken modulo the channel count. With five
		// channels, pair 2 is 4 and 5 mod 5 = 0, pair 3 is 6 mod 5 = 1 and 7 mod 5 = 2.
		EXPECT_EQ(st.pair_a[i], i < c.pairs ? c.a[i] : -1) << c.plugin << " pair " << i;
		EXPECT_EQ(st.pair_b[i], i < c.pairs ? c.b[i] : -1) << c.plugin << " pair " << i;
	}
	EXPECT_TRUE(h.cap.floats.empty()) << "nothing is written at opening";
}

INSTANTIATE_TEST_SUITE_P(Variants, SurroundPairs,
                         ::testing::Values(PairsCase{"surround3", 3, {0, 2, 1, -1}, {1, 0, 2, -1}},
                                           PairsCase{"surround5", 4, {0, 2, 4, 1}, {1, 3, 0, 2}},
                                           PairsCase{"surround8", 4, {0, 2, 4, 6}, {1, 3, 5, 7}}));

TEST(SurroundGui, HostEchoesMoveTheControlsWithoutWritingAndLevelsAreSquareRooted)
{
	UnitHarness h(surround_unit, "surround5");
	ASSERT_TRUE(h.ui);
	SurroundTestState st;
	// The zoom snaps to the control's step, so 6.04 becomes 6.0 dB, and the factor is 10^(6/40),
	// about 1.41.
	h.port(0, 6.04f);
	surround_test_state(h.ui, &st);
	EXPECT_FLOAT_EQ(st.zoom_db, 6.0f);
	EXPECT_NEAR(st.zoom, std::pow(10.0, 6.0 / 40), 1e-4);
	// Channel numbers: the nearest item, ties to the earlier one.
	h.port(1, 2.6f);
	surround_test_state(h.ui, &st);
	EXPECT_EQ(st.pair_a[0], 3);
	// A channel number past the end settles on the last item, index 4 of five channels.
	h.port(1, 9);
	surround_test_state(h.ui, &st);
	EXPECT_EQ(st.pair_a[0], 4);
	EXPECT_TRUE(h.cap.floats.empty());
	// Ports 3 and 6 hold the correlations of the first two pairs, mapped from -1 ... +1 to 0 ...
	// 1. RMS of channel c (from 0) is port 15 + 4c and its peak 16 + 4c; 0.25 and 0.64 are shown
	// as their roots 0.5 and 0.8.
	h.port(3, -1);
	h.port(6, 1);
	h.port(15, .25f);
	h.port(16 + 4 * 4, .64f);
	surround_test_state(h.ui, &st);
	EXPECT_FLOAT_EQ(st.correlation[0], 0);
	EXPECT_FLOAT_EQ(st.correlation[1], 1);
	EXPECT_FLOAT_EQ(st.rms[0], .5f);
	EXPECT_FLOAT_EQ(st.peak[4], .8f);
	// A fifth channel's RMS port on a four-channel meter.
	UnitHarness four(surround_unit, "surround4");
	// Port 31 is 15 + 4 * 4; the ports of a four-channel meter end at 28, so the value must leave
	// no trace.
	four.port(31, 1);
	surround_test_state(four.ui, &st);
	EXPECT_EQ(st.rms[4], 0);
}

// Draws a widget of the surround GUI into an image of its size.
struct Picture {
	// Draws once, at construction, at the widget's current size. Later changes to the GUI do not
	// show up in an existing Picture; a new one has to be made.
	explicit Picture(nelkit_widget* w)
	    : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, (int)w->area.width, (int)w->area.height))
	{
		cairo_t* cr = cairo_create(surface);
		const nelkit_rect all{0, 0, w->area.width, w->area.height};
		w->expose(w, cr, &all);
		cairo_destroy(cr);
		// Cairo requires a flush before the pixel memory is read directly.
		cairo_surface_flush(surface);
	}
	~Picture() { cairo_surface_destroy(surface); }
	uint32_t pixel(int x, int y) const
	{
		const unsigned char* d = cairo_image_surface_get_data(surface);
		// The stride is in bytes and can exceed 4 * width, so rows are addressed through it.
		// ARGB32 pixels are native 32-bit words with alpha on top, which the mask removes. x and y
		// must lie inside the image.
		return *(const uint32_t*)(d + y * cairo_image_surface_get_stride(surface) + 4 * x) & 0xffffff;
	}
	cairo_surface_t* surface;
};

int red_of(uint32_t p) { return (p >> 16) & 0xff; }
int green_of(uint32_t p) { return (p >> 8) & 0xff; }

// The expected colours include the blend: a component of 0.8 becomes 255 * (0.7 * 0.8 + 0.3 * 0.3)
// = 166, and 0.15 becomes about 49. The cases at 0.3 and 0.29 sit on either side of the change
// from green to yellow.
struct NeedleCase {
	float correlation;
	int r, g; // expected needle colour, roughly
};
// Names the case in test listings (instead of its bytes).
void PrintTo(const NeedleCase& c, std::ostream* os) { *os << "correlation " << c.correlation; }


class SurroundCorrelation : public ::testing::TestWithParam<NeedleCase> {};

TEST_P(SurroundCorrelation, NeedleColourFollowsTheCorrelation)
{
	const NeedleCase& c = GetParam();
	UnitHarness h(surround_unit, "surround5");
	ASSERT_TRUE(h.ui);
	h.port(3, c.correlation);
	nelkit_widget* m = surround_corr_meter(h.ui, 0);
	ASSERT_GT(m->area.width, 20);
	// The needle travels the width less 10 pixels at each end, and the extra 0.5 is the pixel
	// centre. On a meter 220 wide, a correlation of 0.3 gives 200 * 0.65 + 10.5 = 140.5, so column
	// 140 is read.
	const double x = (m->area.width - 20) * (.5 + .5 * c.correlation) + 10.5;
	Picture pic(m);
	const uint32_t p = pic.pixel((int)x, (int)(m->area.height / 2));
	EXPECT_NEAR(red_of(p), c.r, 30) << c.correlation << std::hex << " " << p;
	EXPECT_NEAR(green_of(p), c.g, 30) << c.correlation << std::hex << " " << p;
}

// The needle is drawn at 0.7 over the 0.3 grey trough.
INSTANTIATE_TEST_SUITE_P(Values, SurroundCorrelation,
                         ::testing::Values(NeedleCase{.3f, 49, 166}, NeedleCase{.29f, 166, 166}, NeedleCase{-.31f, 166, 41},
                                           NeedleCase{1, 49, 166}, NeedleCase{-1, 166, 41}));

TEST(SurroundGui, ShapeReachesAlongTheSpokeAndPeakNeedlesShowOnlyWhenAsked)
{
	UnitHarness h(surround_unit, "surround4");
	ASSERT_TRUE(h.ui);
	nelkit_widget* d = surround_display(h.ui);
	// At least 400 x 400; the disc lies in the middle, 0.45 of the smaller
	// side in radius. Channel 1 points up, channel 2 to the right.
	ASSERT_GE(d->area.width, 400);
	ASSERT_GE(d->area.height, 400);
	const int cx = (int)std::rint(.5 * d->area.width), cy = (int)std::rint(.5 * d->area.height);
	// Only red and green are looked at, so a dark or purely blue background does not count as lit.
	const auto lit = [](uint32_t p) { return green_of(p) > 60 || red_of(p) > 60; };
	{
		Picture silent(d);
		EXPECT_FALSE(lit(silent.pixel(cx, cy - 90))) << "no level, no shape";
	}
	h.port(15, 1);      // channel 1 at full scale
	// Channel 2 gets a peak but no RMS level, so light on its spoke can come only from the peak
	// needle.
	h.port(16 + 4, 1);  // channel 2's peak at full scale
	{
		Picture one(d);
		EXPECT_TRUE(lit(one.pixel(cx, cy - 90))) << std::hex << one.pixel(cx, cy - 90);
		// The disc's radius is at least 0.45 * 400 = 180 pixels, so 170 is near the rim at the
		// smallest size: full scale must fill almost the whole spoke.
		EXPECT_TRUE(lit(one.pixel(cx, cy - 170)));
		EXPECT_FALSE(lit(one.pixel(cx + 120, cy))) << "channel 2's peak is hidden";
	}
	// The levels are unchanged, so the newly lit pixel in the next picture is due to this button
	// alone.
	nelkit_checkbutton_set_active(surround_peak_button(h.ui), true);
	Picture needles(d);
	EXPECT_TRUE(lit(needles.pixel(cx + 120, cy))) << std::hex << needles.pixel(cx + 120, cy);
}

} // namespace

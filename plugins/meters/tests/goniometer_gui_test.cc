// The goniometer GUI against a DSP record of the test's own, without a
// window: settings loaded from and saved to the shared record, the gain on
// port 4, and the sample ring drained once per notification.
#include "common/uri_base.h"
#include "goniometer/goniometer.h"

#include <lv2/instance-access/instance-access.h>

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Drives the goniometer GUI through its setup, port event, update and expose calls while the test
// plays host and DSP. FakeDsp owns the shared record and ring, which gonio_setup receives through
// the instance-access feature; GonioGui collects the control values the GUI writes and renders the
// display widget into an image. Settings go into the record before open(), which loads them. After
// that a test acts through port events, ring pushes and exposes, and reads the outcome from the
// record, the writes or single pixels.
struct Write {
	uint32_t port;
	float value;
};

// A goniometer DSP record as the DSP leaves it, with its own ring.
struct FakeDsp {
	meters::GonioDspInstance rec{};
	meters::SampleRingBuffer ring{};
	// Both must hold as many samples as ring.length says. The ring keeps raw pointers into them,
	// so a copied FakeDsp would still point at the original's samples.
	std::vector<float> left = std::vector<float>(4096), right = std::vector<float>(4096);
	FakeDsp()
	{
		ring.left = left.data();
		ring.right = right.data();
		ring.read_index = 0;
		ring.write_index = 0;
		ring.length = 4096;
		rec.ring = &ring;
		rec.magic = meters::kGonioMagic;
		rec.version = meters::kGonioVersion;
		rec.sample_rate = 48000;
		rec.auto_gain = 1;
		rec.oversampling_factor = 4;
		rec.line_width = .75f;
		rec.point_size = 1.75f;
		rec.persistence = 33;
		rec.fps = 50;
		rec.attack = 54;
		rec.decay = 58;
		rec.target_zoom = 40;
		rec.rms_peak = 50;
	}
	// Writes the samples first and publishes the new index last. Free space is not checked: 4096
	// samples would bring the index back to where it started. The ring's length must not be 0,
	// because of the modulo.
	void push(size_t n, float l, float r)
	{
		uint64_t w = ring.write_index.load();
		for (size_t i = 0; i < n; ++i) {
			left[w] = l;
			right[w] = r;
			w = (w + 1) % ring.length;
		}
		ring.write_index = w;
	}
};

class GonioGui : public ::testing::Test {
protected:
	void open()
	{
		const LV2_Feature access{LV2_INSTANCE_ACCESS_URI, &dsp.rec};
		const LV2_Feature* features[] = {&access, nullptr};
		nelkit_widget* root = nullptr;
		ui = gonio_setup(nullptr, write, this, &root, features, METERS_URI "goniometer");
		// A failure here leaves only open(), not the test that called it.
		ASSERT_NE(ui, nullptr);
	}
	// Runs before the fixture's members are destroyed, so the record and ring are still there
	// while the GUI shuts down. ui is null when a test never opened it.
	void TearDown() override
	{
		if (ui)
			gonio_cleanup(ui);
	}
	static void write(LV2UI_Controller c, uint32_t port, uint32_t size, uint32_t format, const void* buf)
	{
		// Format 0 is LV2's plain float control value; messages in any other format are left out
		// of writes.
		if (format == 0 && size == sizeof(float))
			((GonioGui*)c)->writes.push_back({port, *(const float*)buf});
	}
	void port(uint32_t p, float v) { gonio_port_event(ui, p, sizeof(float), 0, &v); }
	// Draws the display widget (or a part of it) into `picture`.
	void expose(double x = 0, double y = 0, double w = 413, double h = 373)
	{
		// The default area is the whole picture: a meter strip 40 wide plus a 373 x 373 scope.
		// Tests pass one part to draw it alone.
		nelkit_widget* d = gonio_display(ui);
		cairo_t* cr = cairo_create(picture);
		const nelkit_rect area{x, y, w, h};
		d->expose(d, cr, &area);
		cairo_destroy(cr);
		// cairo requires a flush before the pixels are read directly, as pixel() does.
		cairo_surface_flush(picture);
	}
	uint32_t pixel(int x, int y) const
	{
		const unsigned char* data = cairo_image_surface_get_data(picture);
		// The stride is in bytes and a pixel takes 4. The mask drops alpha, leaving 0xRRGGBB.
		return *(const uint32_t*)(data + y * cairo_image_surface_get_stride(picture) + 4 * x) & 0xffffff;
	}
	cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 413, 373);
	~GonioGui() override { cairo_surface_destroy(picture); }
	FakeDsp dsp;
	void* ui = nullptr;
	std::vector<Write> writes;
};

TEST_F(GonioGui, RefusesARecordThatIsNoGoniometer)
{
	dsp.rec.magic = 0;
	const LV2_Feature access{LV2_INSTANCE_ACCESS_URI, &dsp.rec};
	const LV2_Feature* features[] = {&access, nullptr};
	nelkit_widget* root = nullptr;
	EXPECT_EQ(gonio_setup(nullptr, write, this, &root, features, METERS_URI "goniometer"), nullptr);
	// With the record valid again, the wrong plugin URI is the only reason left to refuse.
	dsp.rec.magic = meters::kGonioMagic;
	EXPECT_EQ(gonio_setup(nullptr, write, this, &root, features, METERS_URI "goniometerX"), nullptr);
}

struct LoadCase {
	const char* name;
	float fps;
	int32_t oversampling;
	float inflate;
	float fps_after;
	uint32_t samples_per_update;
	int32_t oversampling_after;
};
// Names the case in test listings (instead of its bytes).
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }


class GonioLoad : public GonioGui, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(GonioLoad, StoredSettingsAreClampedSnappedAndSavedBackCorrected)
{
	const LoadCase& c = GetParam();
	dsp.rec.fps = c.fps;
	dsp.rec.oversampling_factor = c.oversampling;
	dsp.rec.inflate = c.inflate;
	open();
	EXPECT_EQ(dsp.rec.fps, c.fps_after) << c.name;
	EXPECT_EQ(dsp.rec.samples_per_update, c.samples_per_update) << c.name;
	EXPECT_EQ(dsp.rec.oversampling_factor, c.oversampling_after) << c.name;
	EXPECT_EQ(dsp.rec.inflate, c.inflate) << c.name << ": inflate goes back unchanged";
}

// An fps of 7 is raised to 10 and 52 snaps to 50. Samples per update follow from the corrected
// rate: 48000 / 10 = 4800 and 48000 / 50 = 960. Oversampling 0 becomes 2, and 40 becomes 32.
INSTANTIATE_TEST_SUITE_P(Stored, GonioLoad,
                         ::testing::Values(LoadCase{"fps below the range", 7, 4, 0, 10, 4800, 4},
                                           LoadCase{"fps between steps", 52, 4, 12.5f, 50, 960, 4},
                                           LoadCase{"oversampling 0", 50, 0, 37.5f, 50, 960, 2},
                                           LoadCase{"oversampling above the range", 50, 40, 100, 50, 960, 32}));

TEST_F(GonioGui, OpeningWithAutoGainOffSendsUnityGain)
{
	dsp.rec.auto_gain = 0;
	open();
	ASSERT_FALSE(writes.empty());
	EXPECT_EQ(writes[0].port, 4u);
	EXPECT_NEAR(writes[0].value, 1.0, 0.01);
}

TEST_F(GonioGui, SpinBoxesKeepASpacerBeforeTheDialAndShowTheirValueRight)
{
	open();
	// FakeDsp gives line width and point size different values, .75 and 1.75, so the text shows
	// which of the two is displayed.
	const char* shown[3] = {"4", "1.75", "50"}; // point mode: the point size
	for (int i = 0; i < 3; ++i) {
		const nelkit_spin* s = gonio_spin(ui, i);
		EXPECT_FALSE(s->label_left->widget->hidden) << i;
		EXPECT_EQ(s->label_left->min_width, 12) << i;
		EXPECT_EQ(s->label_left->text, "") << i;
		EXPECT_FALSE(s->label_right->widget->hidden) << i;
		EXPECT_EQ(s->label_right->min_width, 32) << i;
		EXPECT_EQ(s->label_right->text, shown[i]) << i;
	}
}

TEST_F(GonioGui, OpeningWithAutoGainOnSendsNoGain)
{
	dsp.rec.auto_gain = 1;
	open();
	// Other ports may be written while opening; only the gain port must stay silent.
	for (const Write& w : writes)
		EXPECT_NE(w.port, 4u);
}

struct GainCase {
	float port4;
	float gain; // < 0: unchanged
};
// Names the case in test listings (instead of its bytes).
void PrintTo(const GainCase& c, std::ostream* os) { *os << "port 4 = " << c.port4; }


class GonioGain : public GonioGui, public ::testing::WithParamInterface<GainCase> {};

TEST_P(GonioGain, PortFourMovesTheScaleWithinItsRangeWithoutWritingBack)
{
	const GainCase& c = GetParam();
	dsp.rec.auto_gain = 0;
	open();
	const float before = gonio_gain(ui);
	// Opening with auto gain off has already sent a gain, which must not count as a reply to the
	// port event.
	writes.clear();
	port(4, c.port4);
	if (c.gain < 0)
		EXPECT_EQ(gonio_gain(ui), before) << c.port4;
	else
		EXPECT_NEAR(gonio_gain(ui), c.gain, c.gain * 0.01) << c.port4;
	EXPECT_TRUE(writes.empty()) << "a value from the host is not written back";
}

// 0.005 is accepted but ends at the bottom of the scale, 0.0978. 0.0005, 25 and NaN are ignored
// altogether, so the gain stays as it was.
INSTANTIATE_TEST_SUITE_P(Values, GonioGain,
                         ::testing::Values(GainCase{0.005f, 0.0978f}, GainCase{2.0f, 2.0f}, GainCase{0.5f, 0.5f},
                                           GainCase{25.f, -1}, GainCase{0.0005f, -1}, GainCase{NAN, -1}));

TEST_F(GonioGui, EachNotificationDrainsTheRingOnce)
{
	dsp.rec.oversample = 0;
	open();
	// The first display reads whatever waits; later ones only after the
	// notify counter on port 6 changed.
	dsp.push(1000, .3f, -.2f);
	EXPECT_EQ(gonio_update(ui), 1000u);
	EXPECT_EQ(dsp.ring.read_index.load(), 1000u);
	dsp.push(500, .1f, .1f);
	EXPECT_EQ(gonio_update(ui), 0u) << "no new notification";
	port(6, 1);
	// Picks up the 500 frames left waiting by the call before.
	EXPECT_EQ(gonio_update(ui), 500u);
	dsp.push(300, .1f, .1f);
	port(6, 1);
	EXPECT_EQ(gonio_update(ui), 0u) << "a repeated counter value is no news";
	port(6, 2);
	EXPECT_EQ(gonio_update(ui), 300u);
	// Fewer than 64 frames wait for a later notification.
	dsp.push(10, .1f, .1f);
	port(6, 3);
	EXPECT_EQ(gonio_update(ui), 0u);
	// 1000 + 500 + 300 frames were consumed; the last 10 are still in the ring.
	EXPECT_EQ(dsp.ring.read_index.load(), 1800u);
}

TEST_F(GonioGui, AnEmptyRingRecordIsHarmless)
{
	// Set before open(), so that setup meets the empty ring as well as update. push() cannot be
	// used in this state.
	dsp.ring.length = 0;
	open();
	port(6, 1);
	EXPECT_EQ(gonio_update(ui), 0u);
}

} // namespace

namespace {

// yellow and red differ only in the green channel; the wide thresholds tolerate blended edges.
bool yellow(uint32_t p) { return ((p >> 16) & 0xff) > 140 && ((p >> 8) & 0xff) > 140 && (p & 0xff) < 60; }
bool red(uint32_t p) { return ((p >> 16) & 0xff) > 140 && ((p >> 8) & 0xff) < 60 && (p & 0xff) < 60; }

struct IndicatorCase {
	float correlation;
	int top; // first row of the indicator box
};
// Names the case in test listings (instead of its bytes).
void PrintTo(const IndicatorCase& c, std::ostream* os) { *os << "correlation " << c.correlation; }


class GonioIndicator : public GonioGui, public ::testing::WithParamInterface<IndicatorCase> {};

TEST_P(GonioIndicator, BoxSitsAtItsCorrelationInTheTrough)
{
	const IndicatorCase& c = GetParam();
	open();
	port(5, c.correlation);
	// The meter strip alone: the scope's ring is not touched.
	dsp.push(1000, .2f, .2f);
	const uint64_t read_before = dsp.ring.read_index.load();
	// 40 is the strip's width, so the area stops where the scope begins.
	expose(0, 0, 40, 373);
	EXPECT_EQ(dsp.ring.read_index.load(), read_before);
	// Rows 2 and 7 below the top must lie in the box, the rows 2 above and 11 below it outside,
	// which checks both its place and its height.
	EXPECT_TRUE(yellow(pixel(29, c.top + 2))) << c.correlation;
	EXPECT_TRUE(yellow(pixel(29, c.top + 7))) << c.correlation;
	EXPECT_FALSE(yellow(pixel(29, c.top - 2))) << c.correlation;
	EXPECT_FALSE(yellow(pixel(29, c.top + 11))) << c.correlation;
	EXPECT_EQ(pixel(35, 200), 0x333333u) << "strip background";
}

// The position is linear, with 337 rows from correlation 1 at 13 to -1 at 350. Thus 0 gives 13 +
// 168.5, row 181, and .5 gives 13 + 84.25, row 97.
INSTANTIATE_TEST_SUITE_P(Positions, GonioIndicator,
                         ::testing::Values(IndicatorCase{1, 13}, IndicatorCase{0, 181}, IndicatorCase{-1, 350},
                                           IndicatorCase{.5f, 97}));

struct OverflowCase {
	const char* name;
	int redraws_before; // scope redraws between opening and the overflow
	bool quiet;         // ZY7_GONIOMETER_NO_WARN set
	bool warned;
};
// Names the case in test listings (instead of its bytes).
void PrintTo(const OverflowCase& c, std::ostream* os) { *os << c.name; }


class GonioOverflow : public GonioGui, public ::testing::WithParamInterface<OverflowCase> {};

TEST_P(GonioOverflow, WarningAfterTheGracePeriodUnlessSilenced)
{
	const OverflowCase& c = GetParam();
	// Set or removed explicitly, so the environment the tests run in has no say. It stays that way
	// from before open() until after the overflow redraw and is then removed for later tests.
	if (c.quiet)
		setenv("ZY7_GONIOMETER_NO_WARN", "", 1);
	else
		unsetenv("ZY7_GONIOMETER_NO_WARN");
	open();
	// Grace period and fading are stepped through by redraws alone; the test never waits.
	for (int i = 0; i < c.redraws_before; ++i)
		expose(40, 0, 373, 373);
	dsp.rec.overflow = 1;
	expose(40, 0, 373, 373);
	unsetenv("ZY7_GONIOMETER_NO_WARN");
	// Holds in the silenced and early cases too: the flag is consumed even when nothing is shown.
	EXPECT_EQ(dsp.rec.overflow, 0) << c.name << ": the flag is cleared";
	EXPECT_EQ(red(pixel(241, 354)), c.warned) << c.name;
	if (!c.warned)
		return;
	// The warning stays for a few redraws, then fades out.
	for (int i = 0; i < 40; ++i)
		expose(40, 0, 373, 373);
	EXPECT_FALSE(red(pixel(241, 354))) << c.name << ": faded";
}

INSTANTIATE_TEST_SUITE_P(Cases, GonioOverflow,
                         ::testing::Values(OverflowCase{"within the grace period", 10, false, false},
                                           OverflowCase{"after the grace period", 100, false, true},
                                           OverflowCase{"silenced", 100, true, false}));

} // namespace

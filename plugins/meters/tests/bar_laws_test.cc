// The digital peak and K-meter GUIs' deflection laws and read-out texts.
#include "dpm/dpm.h"
#include "kmeter/kmeter.h"
#include "common/uri_base.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Both variants are checked at one height and differ only in the spectrum flag. The scale has a
// floor of 2 pixels, which -67 and -100 both reach, and it runs on past 0 dB, where +10 expects
// 337 against 293.
TEST(DpmLaw, DeflectionAtTheDesignHeight)
{
	DpmGui tp;
	tp.spectrum = false;
	tp.height = 396;
	DpmGui sp;
	sp.spectrum = true;
	sp.height = 396;
	const struct {
		float db;
		int tp, sp;
	} table[] = {{0, 293, 289}, {-18, 161, 159}, {-40, 44, 43}, {-60, 7, 7}, {-67, 2, 2}, {-100, 2, 2}, {10, 337, 332}};
	for (auto& t : table) {
		EXPECT_EQ(dpm_deflect(&tp, t.db), t.tp) << t.db;
		EXPECT_EQ(dpm_deflect(&sp, t.db), t.sp) << t.db;
	}
}

TEST(DpmLaw, ReadoutTexts)
{
	// The number format is picked before rounding: -9.96 is still below ten in size, so it keeps
	// its decimal and becomes the wider "-10.0", while -12.3 loses it and gets a trailing blank.
	const struct {
		float v;
		const char* t;
	} table[] = {{5.04f, "+5.0"}, {-9.96f, "-10.0"}, {-12.3f, "-12 "}, {-99.95f, " -\u221e "}, {120, "++++"}};
	for (auto& t : table) {
		char b[32];
		dpm_readout_text(b, sizeof b, t.v);
		EXPECT_STREQ(b, t.t) << t.v;
	}
}

// The third-octave GUI's widget scale follows its window: tenths of the
// size it first had, from 1.0 to 2.0. The true-peak meter keeps its scale.
TEST(DpmSpectrumScale, WidgetScaleFollowsTheWindowInTenths)
{
	auto write = [](LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {};
	nelkit_widget* root = nullptr;
	void* ui = dpm_setup(nullptr, write, nullptr, &root, nullptr, METERS_URI "spectr30mono");
	ASSERT_TRUE(ui);
	ASSERT_TRUE(root);
	// The first layout gives the size that the factors below multiply, so it has to come before
	// any resize.
	int w = 0, h = 0;
	nelkit_layout_tree(root, &w, &h);
	EXPECT_FLOAT_EQ(root->widget_scale, 1.f);
	// Scales are cut down to a tenth and clamped: 1.55 gives 1.5, 0.8 gives 1 and 3 gives 2. The
	// rows go up and down because the scale must also shrink again.
	const struct {
		double factor;
		float scale;
	} table[] = {{2, 2.f}, {1.55, 1.5f}, {1, 1.f}, {0.8, 1.f}, {3, 2.f}, {1.19, 1.1f}};
	for (auto& t : table) {
		root->size_allocate(root, (int)(w * t.factor), (int)(h * t.factor));
		EXPECT_FLOAT_EQ(root->widget_scale, t.scale) << t.factor;
	}
	dpm_cleanup(ui);

	void* tp = dpm_setup(nullptr, write, nullptr, &root, nullptr, METERS_URI "dBTPmono");
	ASSERT_TRUE(tp);
	nelkit_layout_tree(root, &w, &h);
	root->size_allocate(root, 2 * w, 2 * h);
	EXPECT_FLOAT_EQ(root->widget_scale, 1.f);
	dpm_cleanup(tp);
}

// The variant is the first name the plug-in URI begins with; a URI that
// begins with none, or lies under another base, builds nothing.
TEST(KmeterGui, VariantIsChosenByTheNameTheUriBeginsWith)
{
	// Trailing text after a full name is accepted, but K12 alone stops short of one and builds
	// nothing.
	const struct {
		const char* uri;
		int k;
		unsigned bars;   // 0: no GUI
	} table[] = {{METERS_URI "K20mono", 20, 1},         {METERS_URI "K20monoX", 20, 1},
	             {METERS_URI "K14stereo#2", 14, 2},     {METERS_URI "K12stereo", 12, 2},
	             {METERS_URI "K12", 0, 0},              {METERS_URI "k20mono", 0, 0},
	             {METERS_URI "XK20mono", 0, 0},         {"urn:elsewhere:K20mono", 0, 0}};
	for (const auto& t : table) {
		nelkit_widget* root = nullptr;
		KMeterUi* ui = (KMeterUi*)kmeter_setup(nullptr, nullptr, nullptr, &root, nullptr, t.uri);
		if (!t.bars) {
			EXPECT_FALSE(ui) << t.uri;
			continue;
		}
		ASSERT_TRUE(ui) << t.uri;
		EXPECT_EQ(ui->kstandard, t.k) << t.uri;
		EXPECT_EQ(ui->num_meters, t.bars) << t.uri;
		EXPECT_TRUE(root) << t.uri;
		kmeter_cleanup(ui);
	}
}

// The K-20 rows from 0 to -60 fall by 5.5 pixels per dB: 358 - 20 * 5.5 = 248. Below that the law
// flattens, with -80 at 3 and -90 at 2.
TEST(KmeterLaw, DeflectionAtTheDesignHeight)
{
	const struct {
		int k;
		float db;
		int px;
	} table[] = {{20, 0, 358}, {20, -20, 248}, {20, -40, 138}, {20, -60, 28}, {20, -80, 3}, {20, -90, 2},
	             {14, -14, 273}, {12, -12, 283}, {12, 5, 358}};
	for (auto& t : table) {
		KMeterUi ui;
		ui.kstandard = t.k;
		ui.height = 396;
		EXPECT_EQ(kmeter_deflect(&ui, t.db), t.px) << "K-" << t.k << " at " << t.db;
	}
}

TEST(KmeterLaw, ReadoutInBothModes)
{
	KMeterUi ui;
	ui.kstandard = 20;
	// Outside dBFS mode the K standard is added to the held peak: -14.04 + 20 = 5.96, shown as
	// "+6.0". In dBFS mode the same peak shows as "-14 ".
	const struct {
		bool dbfs;
		float v;
		const char* t;
	} table[] = {{false, -14.04f, "+6.0"}, {false, 0, "+20 "}, {true, -14.04f, "-14 "}, {true, -90, " -\u221e "},
	             {true, 120, "++++"}};
	for (auto& t : table) {
		ui.show_dbfs = t.dbfs;
		ui.peak_hold_db = t.v;
		char b[32];
		kmeter_readout_text(&ui, b, sizeof b);
		EXPECT_STREQ(b, t.t) << t.v;
	}
}

} // namespace

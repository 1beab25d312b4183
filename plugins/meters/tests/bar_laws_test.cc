// The digital peak and K-meter GUIs' deflection laws and read-out texts.
#include "dpm/dpm.h"
#include "kmeter/kmeter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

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

// The tuner GUI's mode word and port handling without a window.
#include "tuner/tuner.h"
#include "fake_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Tests the tuner GUI first through its pure functions, for the mode word, meter deflection and
// bar length, then through whole GUIs built by tuner_unit. Those get a Writes object as controller
// and capture as write function, so whatever the GUI sends to the host is recorded. Port events
// then play the host's part, and the tests compare the GUI's state and the recorded writes. A GUI
// that was built is released with cleanup, after which only the Writes record is read.
TEST(TunerMode, WordsForTheSelectorStates)
{
	// The note rows fit -(12 * octave + note + 13): octave 4, note 9 gives -70 and octave -1, note
	// 0 gives -1. Octave 9, note 11 would give -132 and is held at -128.
	const struct {
		int mode;
		float freq;
		int octave, note;
		float word;
	} table[] = {{0, 440, 4, 9, 0}, {1, 1000, 4, 9, 1000}, {2, 440, 4, 9, -70}, {2, 440, -1, 0, -1}, {2, 440, 9, 11, -128}};
	for (auto& t : table)
		EXPECT_FLOAT_EQ(tuner_mode_word(t.mode, t.freq, t.octave, t.note), t.word);
}

TEST(TunerMeter, DeflectionMeetsItsBreakpoints)
{
	// Values between breakpoints are interpolated: -75 dB lies halfway between -80 (0) and -70
	// (5), hence 2.5.
	const struct {
		float db, d;
	} table[] = {{-70, 5},     {-60, 12.5f}, {-50, 22.5f}, {-40, 35},      {-30, 50},  {-20, 67.5f},
	             {0, 107.5f},  {1.25f, 110}, {1.9f, 111.3f}, {2, 110},     {40, 110},  {-120, 0},
	             {-80.5f, 0},  {-80, 0},     {-75, 2.5f}};
	for (auto& t : table)
		EXPECT_NEAR(tuner_meter_deflect(t.db), t.d, 1e-4) << t.db;
	// The level bar's pixels: nothing below 2 px, at least 4, at most 360.
	const struct {
		float db;
		int px;
	} bars[] = {{-71, 15}, {-68, 21}, {-79.5f, 0}, {-79, 4}, {-76, 7}, {6, 360}, {0, 352}};
	// The lengths fit deflection * 360 / 110, rounded. At -71 dB the deflection 4.5 gives 14.7, so
	// 15 px; at -79 dB 0.5 gives 1.6, which rounds to 2 and is raised to 4; at -79.5 dB 0.8 rounds
	// to 1 and is dropped.
	for (auto& b : bars)
		EXPECT_EQ(tuner_level_pixels(tuner_meter_deflect(b.db)), b.px) << b.db;
}

// Handed to build as the controller, so it must outlive the GUI: cleanup may still send a message.
struct Writes {
	std::vector<std::pair<uint32_t, float>> floats;
	int messages = 0;
};

void capture(LV2UI_Controller c, uint32_t port, uint32_t, uint32_t format, const void* buf)
{
	Writes* w = (Writes*)c;
	// In LV2 format 0 means the buffer holds one plain float; other formats are counted here
	// without looking at their contents.
	if (format == 0)
		w->floats.push_back({port, *(const float*)buf});
	else
		++w->messages;
}

TEST(TunerGui, ValuesFromTheDspAreNotWrittenBackAndVariantOneSendsNoMessages)
{
	for (const char* variant : {"one", "two"}) {
		meters_test::FakeMap map;
		const LV2_Feature mapf{LV2_URID__map, &map.feature};
		// LV2 feature arrays end with a null pointer.
		const LV2_Feature* features[] = {&mapf, nullptr};
		Writes w;
		nelkit_widget* root = nullptr;
		void* ui = tuner_unit.build(nullptr, capture, &w, &root, features, (std::string(TUNER_URI) + variant).c_str());
		ASSERT_TRUE(ui);
		int width, height;
		nelkit_layout_tree(root, &width, &height);
		EXPECT_EQ(w.messages, std::string(variant) == "two" ? 1 : 0);
		// Covers fixed frequencies, fixed notes, Auto and odd values such as 0.5, -0.5 and 10001.
		// Echoing one of them would send the host's own value back to it as if the user had
		// changed it.
		for (float v : {440.f, 0.5f, -70.f, -1.f, -128.f, -0.5f, 0.f, 10001.f}) {
			tuner_unit.port_event(ui, 4, 4, 0, &v);
		}
		float t = 442;
		tuner_unit.port_event(ui, 5, 4, 0, &t);
		float d = -60;
		tuner_unit.port_event(ui, 13, 4, 0, &d);
		EXPECT_TRUE(w.floats.empty());
		tuner_unit.cleanup(ui);
		// Variant two sends one message on opening and one more on cleanup.
		EXPECT_EQ(w.messages, std::string(variant) == "two" ? 2 : 0);
	}
	meters_test::FakeMap map;
	const LV2_Feature mapf{LV2_URID__map, &map.feature};
	const LV2_Feature* features[] = {&mapf, nullptr};
	nelkit_widget* root;
	// The controller is null here and capture would dereference it, so an unknown variant has to
	// be refused before anything is written.
	EXPECT_FALSE(tuner_unit.build(nullptr, capture, nullptr, &root, features, (std::string(TUNER_URI) + "three").c_str()));
}

// The variant is the one whose URI the plug-in's begins with: a longer URI
// still selects it (variant two tells itself by the message it sends on
// opening), a shorter or another one gives no GUI.
TEST(TunerGui, VariantIsChosenByTheUriThePluginsBeginsWith)
{
	const struct {
		const char* uri;
		int variant;  // 0: no GUI
	} table[] = {{TUNER_URI "one", 1},  {TUNER_URI "oneX", 1},          {TUNER_URI "two", 2},
	             {TUNER_URI "two#2", 2}, {TUNER_URI "on", 0},           {TUNER_URI "One", 0},
	             {TUNER_URI "Xtwo", 0},  {"urn:elsewhere:tuner#one", 0}, {TUNER_URI, 0}};
	for (const auto& t : table) {
		meters_test::FakeMap map;
		const LV2_Feature mapf{LV2_URID__map, &map.feature};
		const LV2_Feature* features[] = {&mapf, nullptr};
		Writes w;
		nelkit_widget* root = nullptr;
		void* ui = tuner_unit.build(nullptr, capture, &w, &root, features, t.uri);
		if (!t.variant) {
			// A refused build returns null and leaves nothing to clean up.
			EXPECT_FALSE(ui) << t.uri;
			continue;
		}
		ASSERT_TRUE(ui) << t.uri;
		EXPECT_TRUE(root) << t.uri;
		EXPECT_EQ(w.messages, t.variant == 2 ? 1 : 0) << t.uri;
		tuner_unit.cleanup(ui);
	}
}

// Values that are not numbers: on the mode port they select Auto (written
// nowhere), on the frequency port they mean no signal and the cent needle
// returns to its centre; on the smoothed ports they change nothing.
TEST(TunerGui, ValuesThatAreNotNumbers)
{
	meters_test::FakeMap map;
	const LV2_Feature mapf{LV2_URID__map, &map.feature};
	const LV2_Feature* features[] = {&mapf, nullptr};
	Writes w;
	nelkit_widget* root = nullptr;
	void* ui = tuner_unit.build(nullptr, capture, &w, &root, features, (std::string(TUNER_URI) + "one").c_str());
	ASSERT_TRUE(ui);
	int width, height;
	nelkit_layout_tree(root, &width, &height);
	auto event = [&](uint32_t port, float v) { tuner_unit.port_event(ui, port, 4, 0, &v); };
	const float nan = std::numeric_limits<float>::quiet_NaN();
	// Each mode must first move the selector off entry 0, otherwise the return to 0 would prove
	// nothing.
	for (float mode : {440.f, -70.f}) {
		event(4, mode);
		ASSERT_NE(tuner_mode_select(ui)->active, 0) << mode;
		event(4, nan);
		EXPECT_EQ(tuner_mode_select(ui)->active, 0) << mode;
	}
	event(7, 440);
	event(10, 20);
	EXPECT_FLOAT_EQ(tuner_pitch(ui).freq, 440);
	// One event moves the smoothed needle 0.4 of the way: from 0 towards 20 gives 8.
	EXPECT_NEAR(tuner_pitch(ui).cent, 8, 1e-4);
	event(10, nan);
	EXPECT_NEAR(tuner_pitch(ui).cent, 8, 1e-4);
	event(7, nan);
	// The NaN itself is kept as the frequency, and NaN never compares equal, hence isnan.
	EXPECT_TRUE(std::isnan(tuner_pitch(ui).freq));
	EXPECT_EQ(tuner_pitch(ui).cent, 0);
	EXPECT_TRUE(w.floats.empty());
	tuner_unit.cleanup(ui);
}

TEST(TunerGui, ThresholdRowsAlignLeftAndAChangeWritesAllSevenInPortOrder)
{
	meters_test::FakeMap map;
	const LV2_Feature mapf{LV2_URID__map, &map.feature};
	const LV2_Feature* features[] = {&mapf, nullptr};
	Writes w;
	nelkit_widget* root = nullptr;
	void* ui = tuner_unit.build(nullptr, capture, &w, &root, features, (std::string(TUNER_URI) + "two").c_str());
	ASSERT_TRUE(ui);
	int width, height;
	nelkit_layout_tree(root, &width, &height);
	for (int i = 0; i < 7; ++i)
		EXPECT_EQ(tuner_debug_spin(ui, i)->hbox->xalign, 0) << "threshold rows start at their column's left edge";
	// Row 3 belongs to port 16, as the rows map to ports 13 to 19 in order.
	nelkit_dial_set_value(tuner_debug_spin(ui, 3)->dial, 25);   // "1st over (fund)" by the user
	// Only entry 3 is the value just set; the others are what the GUI holds without having had a
	// port event.
	const float expected[7] = {-75, -45, -40, 25, 5, -30, -15};
	// Exactly seven also shows that opening and layout wrote no floats. It must be an ASSERT, as
	// the loop below indexes the vector.
	ASSERT_EQ(w.floats.size(), 7u);
	for (uint32_t i = 0; i < 7; ++i) {
		EXPECT_EQ(w.floats[i].first, 13 + i);
		EXPECT_FLOAT_EQ(w.floats[i].second, expected[i]) << i;
	}
	tuner_unit.cleanup(ui);
}

} // namespace

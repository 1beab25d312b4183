/* The text beside the pointer during the editor's drags, on a session of
 * the dummy backend: positions and lengths as the primary clock shows them
 * in each of its modes, its font and theme colour, and its offset. */

#include <gtest/gtest.h>

#include "temporal/tempo_map.h"

#include "velmor/session/session.h"

#include "canvas/text.h"

#include "shared_widgets/audio_clock.h"
#include "config/ui_config.h"
#include "utils/utils.h"

#include "app/ui/velmor_ui.h"
#include "editing/drags/drag_manager.h"
#include "editing/drags/verbose_cursor.h"
#include "editing/editor/editor.h"
#include "transport/main_clock.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"

namespace {

class VerboseCursorTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-verbose", "praxel-verbose-test", tmpdir, app, session));
		editor_test::reset_tempo_map ();
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	void SetUp () override
	{
		ASSERT_TRUE (app->primary ());
		mode = app->primary ()->mode ();
		vc = editor ()->drags ()->verbose_cursor ();
		ASSERT_TRUE (vc);
	}
	void TearDown () override { app->primary ()->set_mode (mode); }

	AudioClock::Mode mode = AudioClock::BBT;
	VerboseCursor* vc = nullptr;
};

} // namespace

/* Each mode of the primary clock writes positions and lengths its way. */
TEST_F (VerboseCursorTest, TimesAndLengthsFollowThePrimaryClock)
{
	const samplepos_t sr = session->sample_rate ();
	Temporal::TempoMap::SharedPtr tm = Temporal::TempoMap::use ();
	auto at = [&tm] (int bars, int beats, int ticks) { return tm->sample_at (Temporal::BBT_Argument (bars, beats, ticks)); };
	struct Case {
		AudioClock::Mode mode;
		bool duration;
		samplepos_t a, b;
		std::string text;
	};
	const Case cases[] = {
		{ AudioClock::Timecode, false, sr * 3661, 0, " 01:01:01:00" },
		{ AudioClock::Timecode, true, sr, sr * 3662, " 01:01:01:00" },
		{ AudioClock::BBT, false, at (1, 4, 0), 0, "01|04|00" },
		{ AudioClock::BBT, true, at (1, 4, 0), at (2, 1, 0), "00|01|00" },
		{ AudioClock::BBT, true, at (1, 1, 1900), at (1, 2, 20), "00|00|40" },
		{ AudioClock::BBT, true, at (1, 2, 0), at (3, 4, 960), "02|02|960" },
		{ AudioClock::MinSec, false, sr * 61 + sr / 2, 0, " 00:01:01.500" },
		{ AudioClock::MinSec, true, sr, 0, "-00:00:01.000" },
		{ AudioClock::Seconds, false, sr * 3 / 2, 0, "1.5" },
		{ AudioClock::Seconds, true, sr, sr * 5 / 2, "1.5" },
		{ AudioClock::Samples, false, 12345, 0, "12345" },
		{ AudioClock::Samples, true, 100, 0, "-100" },
	};
	for (Case const& c : cases) {
		app->primary ()->set_mode (c.mode);
		vc->set ("");
		if (c.duration) {
			vc->set_duration (c.a, c.b);
		} else {
			vc->set_time (c.a);
		}
		EXPECT_EQ (c.text, vc->text ()) << "mode " << c.mode << (c.duration ? " length" : " position") << " " << c.a << " " << c.b;
	}
}

/* The text stays on the canvas: no further right than 200 pixels from
 * its right edge, no lower than 50 from its bottom, never left of or above
 * its origin. */
TEST_F (VerboseCursorTest, KeptOnTheVisibleCanvas)
{
	Editor* ed = editor ();
	const double w = ed->visible_canvas_width ();
	const double h = ed->visible_canvas_height ();
	ASSERT_GT (w, 300);
	ASSERT_GT (h, 100);
	struct Case {
		double x, y;
		double ex, ey;
	};
	const Case cases[] = {
		{ 40, 30, 40, 30 },
		{ w + 100, 30, w - 200, 30 },
		{ 40, h + 100, 40, h - 50 },
		{ w - 10, h - 10, w - 200, h - 50 },
		{ -20, -5, 0, 0 },
	};
	for (Case const& c : cases) {
		vc->set_position (c.x, c.y);
		EXPECT_EQ (c.ex, vc->label ()->parent ()->position ().x) << c.x << ", " << c.y;
		EXPECT_EQ (c.ey, vc->label ()->parent ()->position ().y) << c.x << ", " << c.y;
	}
}

/* The text is in the larger bold font and the theme's colour, recoloured
 * when the theme changes; hiding puts the offset back to (10, 10). */
TEST_F (VerboseCursorTest, FontColourAndOffset)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	EXPECT_EQ (VELMOR_UI_UTILS::sanitized_font (ui.get_larger_bold_font_name ()).to_string (), vc->label ()->font_description ().to_string ());
	EXPECT_NE (UIConfiguration::missing_color, ui.color ("verbose canvas cursor")) << "the theme has the colour";
	EXPECT_EQ (ui.color_mod ("verbose canvas cursor", "verbose canvas cursor"), vc->label ()->color ());

	const std::string alias = ui.alias_table ().at ("verbose canvas cursor");
	ui.set_alias ("verbose canvas cursor", "alert:red");
	EXPECT_EQ (ui.color_mod ("alert:red", "verbose canvas cursor"), vc->label ()->color ()) << "a new theme recolours it at once";
	ui.set_alias ("verbose canvas cursor", alias);
	EXPECT_EQ (ui.color_mod ("verbose canvas cursor", "verbose canvas cursor"), vc->label ()->color ());

	vc->set_offset (VelmorCanvas::Duple (30, 40));
	vc->set ("x");
	vc->show ();
	EXPECT_TRUE (vc->visible ());
	vc->hide ();
	EXPECT_EQ (10, vc->offset ().x);
	EXPECT_EQ (10, vc->offset ().y);
}

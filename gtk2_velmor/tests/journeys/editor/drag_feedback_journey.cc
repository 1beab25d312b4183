/* What a drag tells on its way, as an editor works: the primary clock set
 * to "Samples" from its own menu, a region dragged along shows beside the
 * pointer where it would start, in samples, drawn on the canvas; Escape
 * ends the drag with the region where it was. With the stretch tool the
 * region's end dragged back shows the box of the span it would fill, over
 * the region's row, and the new length in samples; Escape takes the box
 * away without stretching anything. */

#include <cstdlib>
#include <string>

#include "canvas/rectangle.h"
#include "canvas/text.h"

#include "app/ui/velmor_ui.h"
#include "editing/drags/drag_manager.h"
#include "editing/drags/verbose_cursor.h"
#include "editing/editor/editor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "transport/main_clock.h"

#include "common_steps.h"
#include "editor_steps.h"
#include "journey.h"

using namespace journey;

namespace {

/* GUI thread: the text beside the pointer and where it is drawn ("" and
 * empty while none is shown) */
std::string
pointer_text ()
{
	VerboseCursor* vc = program_editor () && program_editor ()->drags () ? program_editor ()->drags ()->existing_verbose_cursor () : nullptr;
	return vc && vc->visible () ? vc->text () : std::string ();
}

Area
pointer_text_area ()
{
	VerboseCursor* vc = program_editor () && program_editor ()->drags () ? program_editor ()->drags ()->existing_verbose_cursor () : nullptr;
	if (!vc || !vc->visible ()) {
		return Area {};
	}
	VelmorCanvas::Rect const r = vc->label ()->item_to_window (vc->label ()->bounding_box ());
	return on_screen (editor_canvas (), Area { (int) r.x0, (int) r.y0, (int) r.width (), (int) r.height () });
}

/* GUI thread: the stretch box of the tone's row on the screen (empty while
 * it is hidden) */
Area
stretch_box_area ()
{
	RouteTimeAxisView* row = editor_row ("tone");
	VelmorCanvas::Rectangle* box = row ? row->timestretch_box () : nullptr;
	if (!box || !box->visible ()) {
		return Area {};
	}
	VelmorCanvas::Rect const r = box->item_to_window (box->get ());
	return on_screen (editor_canvas (), Area { (int) r.x0, (int) r.y0, (int) r.width (), (int) r.height () });
}

bool
all_digits (std::string const& s)
{
	return !s.empty () && s.find_first_not_of ("0123456789") == std::string::npos;
}

} // namespace

TEST (Journeys, DragsTellWhereAndHowLongInTheClocksModeAndShowTheStretchBox)
{
	JourneyHome home ("drag-feedback");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (tone_in_media (home));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "drags"));
		ASSERT_TRUE (tone_across_the_timeline (u));
		ASSERT_TRUE (the_splash_gone (u));

		/* the primary clock in samples, from its menu */
		ASSERT_TRUE (u.click (Look::named ("transport clock").in_main_window ().nth (0), 3));
		ASSERT_TRUE (u.popup_entry ({ "Samples" }));
		ASSERT_TRUE (u.wait_until ("the clock in samples", [&] { return u.gui ([] { return VELMOR_UI::theVelmorUI->primary ()->mode () == AudioClock::Samples; }); }));

		std::vector<PlacedRegion> const before = u.gui ([] { return first_track_regions (); });
		ASSERT_EQ (1u, before.size ());
		const long long spp = u.gui ([] { return (long long) program_editor ()->get_current_zoom (); });
		Point const grab = before[0].area.at (0.3, 0.6);

		/* a region dragged 120 pixels on: where it would start, in samples */
		std::string moving;
		Area moving_area;
		u.drag_points_holding (grab, Point { grab.x + 120, grab.y }, [&] {
			ASSERT_TRUE (u.wait_until ("the new start beside the pointer", [&] { return all_digits (u.gui ([] { return pointer_text (); })); }, 5000))
			        << "it reads \"" << u.gui ([] { return pointer_text (); }) << "\"";
			moving = u.gui ([] { return pointer_text (); });
			moving_area = u.gui ([] { return pointer_text_area (); });
			u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/drag-feedback-move.png");
			ASSERT_TRUE (u.key ("Escape"));
		});
		ASSERT_TRUE (all_digits (moving));
		EXPECT_LE (std::llabs (std::atoll (moving.c_str ()) - before[0].start - 120 * spp), 3 * spp) << moving;
		ASSERT_FALSE (moving_area.empty ());
		EXPECT_GT (u.drawn_fraction (moving_area), 0.0) << "the text is drawn";
		ASSERT_TRUE (u.wait_until ("the text gone", [&] { return u.gui ([] { return pointer_text (); }).empty (); }));
		std::vector<PlacedRegion> const after = u.gui ([] { return first_track_regions (); });
		ASSERT_EQ (1u, after.size ());
		EXPECT_EQ (before[0].start, after[0].start) << "Escape left the region where it was";

		/* the stretch tool: the end dragged back 150 pixels */
		ASSERT_TRUE (u.click (Look::tooltip ("Stretch Mode (time-stretch audio and midi regions, preserving pitch)").in_main_window ()));
		Point const end = before[0].area.at (0.9, 0.5);
		std::string length;
		Area box;
		u.drag_points_holding (end, Point { end.x - 150, end.y }, [&] {
			ASSERT_TRUE (u.wait_until ("the stretch box", [&] { return !u.gui ([] { return stretch_box_area (); }).empty (); }, 5000));
			box = u.gui ([] { return stretch_box_area (); });
			length = u.gui ([] { return pointer_text (); });
			u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/drag-feedback-stretch.png");
			ASSERT_TRUE (u.key ("Escape"));
		});
		ASSERT_FALSE (box.empty ());
		EXPECT_LE (std::abs (box.x - before[0].area.x), 2) << "the box starts with the region";
		EXPECT_LE (std::abs (box.x + box.width - (end.x - 150)), 3) << "and ends at the pointer";
		EXPECT_GE (box.height, before[0].area.height - 2) << "over the whole row of one layer";
		ASSERT_TRUE (all_digits (length)) << length;
		/* from the region's start to the pointer */
		EXPECT_LE (std::llabs (std::atoll (length.c_str ()) - (long long) (end.x - 150 - before[0].area.x) * spp), 3 * spp) << length;
		EXPECT_TRUE (u.wait_until ("the box gone", [&] { return u.gui ([] { return stretch_box_area (); }).empty (); }));
		EXPECT_FALSE (u.window_shown ("Time Stretch")) << "nothing stretched";
		EXPECT_EQ (before[0].length, u.gui ([] { return first_track_regions (); })[0].length);
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "drags" }, steps));
}

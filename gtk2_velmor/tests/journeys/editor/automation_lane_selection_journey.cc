/* A selected automation lane comes back with the selection it was part of:
 * the tone's track gets its fader lane from the "A" button, a click on the
 * lane's name selects the lane alone, a click on the track's name selects
 * the track; Editor > "Undo Selection Change" selects the lane again. And
 * saved with Ctrl+S and opened again, the lane is still the one selected
 * row. */

#include "editor_steps.h"
#include "journey.h"

#include "editing/automation/automation_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "editing/rows/route_time_axis_view.h"

using namespace journey;

namespace {

/* GUI thread: the fader lane is shown and is the one selected row */
bool
fader_lane_alone_selected ()
{
	std::shared_ptr<AutomationTimeAxisView> lane = first_track_fader_lane ();
	Selection const& s = program_editor ()->get_selection ();
	return lane && !lane->hidden () && s.tracks.size () == 1 && s.tracks.front () == lane.get ();
}

/* GUI thread: the fader lane is among the selected rows */
bool
fader_lane_selected ()
{
	std::shared_ptr<AutomationTimeAxisView> lane = first_track_fader_lane ();
	return lane && program_editor ()->get_selection ().selected (lane.get ());
}

} // namespace

TEST (Journeys, ASelectedAutomationLaneIsSelectedWhenTheSessionOpensAgain)
{
	JourneyHome home ("lane-selection");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (tone_in_media (home));

	Steps const selecting = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "mix"));
		ASSERT_TRUE (tone_across_the_timeline (u));
		ASSERT_TRUE (the_splash_gone (u));
		ASSERT_TRUE (show_first_track_fader_lane (u));
		Area const name = u.gui ([] {
			std::shared_ptr<AutomationTimeAxisView> lane = first_track_fader_lane ();
			return lane ? on_screen (GTK_WIDGET (lane->name_label.gobj ())) : Area ();
		});
		ASSERT_FALSE (name.empty ());
		u.click_point (name.centre ());
		ASSERT_TRUE (u.wait_until ("the lane alone selected", [&] { return u.gui ([] { return fader_lane_alone_selected (); }); }, 5000));

		/* the track instead, and that undone */
		Area const track_name = u.gui ([] { return first_track_row () ? on_screen (GTK_WIDGET (first_track_row ()->name_label.gobj ())) : Area (); });
		ASSERT_FALSE (track_name.empty ());
		u.click_point (track_name.centre ());
		ASSERT_TRUE (u.wait_until ("the track selected", [&] { return u.gui ([] { return !fader_lane_selected () && program_editor ()->get_selection ().selected (first_track_row ()); }); }, 5000));
		ASSERT_TRUE (u.menu ({ "Editor", "Undo Selection Change" }));
		EXPECT_TRUE (u.wait_until ("the lane selected again", [&] { return u.gui ([] { return fader_lane_selected (); }); }, 5000));
		/* the lane alone once more, for the session to keep */
		u.click_point (name.centre ());
		ASSERT_TRUE (u.wait_until ("the lane alone selected once more", [&] { return u.gui ([] { return fader_lane_alone_selected (); }); }, 5000));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "mix" }, selecting));

	Steps const reopening = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "mix"));
		EXPECT_TRUE (u.wait_until ("the lane selected again", [&] { return u.gui ([] { return fader_lane_alone_selected (); }); }, 10000));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { home.home () + "/mix" }, reopening));
}

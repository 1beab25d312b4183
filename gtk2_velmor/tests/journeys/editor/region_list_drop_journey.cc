/* A region dragged from the "Regions" list onto its track, as a user does
 * it: the tone imported, the bar grid chosen with snapping on, the list's
 * row dragged to a few pixels before the third bar on the tone's row and
 * let go there. The copy lands on the bar (snapped by the drag that
 * places it), the original stays where it was, and one undo step ("insert
 * region") is the whole drop: read from the saved session. */

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "journey.h"

#include "velmor/session/session.h"

#include "editing/context/editing.h"
#include "editing/editor/editor.h"
#include "editing/lists/editor_regions.h"

using namespace journey;

namespace {

/* GUI thread: where the region list's row of the region named `name` is */
Area
listed_region (std::string const& name)
{
	Editor* e = program_editor ();
	EditorRegions* l = e ? e->region_list () : nullptr;
	if (!l) {
		return Area ();
	}
	for (Gtk::TreeModel::Row row : l->model ()->children ()) {
		std::shared_ptr<VELMOR::Region> r = row[l->columns ().region];
		if (r && r->name () == name) {
			return row_on_screen (l->view (), l->model ()->get_path (row));
		}
	}
	return Area ();
}

} // namespace

TEST (Journeys, ARegionDroppedFromTheRegionListSnapsToTheBar)
{
	JourneyHome home ("regiondrop");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (tone_in_media (home));
	const long long rate = 48000;
	/* 120 beats a minute in 4/4: a bar every 2 seconds */
	const long long third_bar = 4 * rate;

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "regiondrop"));
		ASSERT_TRUE (import_the_tone (u));

		/* the bar grid, snapping on */
		ASSERT_TRUE (u.click (Look::text ("No Grid").in_main_window ()));
		ASSERT_TRUE (u.popup_entry ({ "Bar" }));
		ASSERT_TRUE (u.wait_until ("the bar grid", [&] { return u.gui ([] { return program_editor ()->grid_type () == Editing::GridTypeBar; }); }));
		if (u.gui ([] { return program_editor ()->snap_mode () == Editing::SnapOff; })) {
			ASSERT_TRUE (u.click (Look::text ("Snap").in_main_window ()));
		}
		ASSERT_TRUE (u.wait_until ("snapping on", [&] { return u.gui ([] { return program_editor ()->snap_mode () != Editing::SnapOff; }); }));

		/* the side pane's Regions page */
		ASSERT_TRUE (u.click (Look::text ("Right").in_main_window ()));
		Look const first = Look::named ("tab button").in_main_window ().nth (0);
		ASSERT_TRUE (u.wait_for (first));
		ASSERT_TRUE (u.click (first));
		ASSERT_TRUE (u.popup_entry ({ "Regions" }));
		ASSERT_TRUE (u.wait_until ("the tone listed", [&] { return !u.gui ([] { return listed_region ("tone"); }).empty (); }));
		ASSERT_TRUE (u.click_row (Look::named ("RegionList").in_main_window (), "tone"));
		/* the whole tone in what is left of the canvas beside the pane */
		ASSERT_TRUE (u.click (Look::tooltip ("Zoom to Session").in_main_window ()));

		/* dragged from its row to a little before the third bar on the tone's
		 * row (a few pixels: within the snap's reach) */
		const long long before_the_bar = third_bar - rate / 20;
		Point to;
		ASSERT_TRUE (u.wait_until ("the place on the canvas", [&] {
			to = u.gui ([&] { return on_editor_row ("tone", before_the_bar); });
			Area const canvas = u.gui ([] { return on_screen (editor_canvas ()); });
			return to.x > canvas.x && to.x < canvas.x + canvas.width - 10;
		}));
		u.drag_points (u.gui ([] { return listed_region ("tone"); }).centre (), to);
		ASSERT_TRUE (u.wait_until ("a second region on the track", [&] {
			return u.gui ([] { return first_track_regions (); }).size () == 2;
		}));
		EXPECT_EQ ("insert region", u.gui ([] { return program_session ()->next_undo (); }));
		ASSERT_TRUE (save_with_the_keys_by_title (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "regiondrop" }, steps));

	std::vector<long long> starts;
	for (std::string const& l : saved_region_lengths (home.home () + "/regiondrop/regiondrop.praxel")) {
		const std::string::size_type at = l.find ('@');
		ASSERT_NE (std::string::npos, at) << l;
		starts.push_back (samples_of (l.substr (at + 1)));
	}
	std::sort (starts.begin (), starts.end ());
	EXPECT_EQ ((std::vector<long long> { 0, third_bar }), starts) << "the original where it was, the copy on the bar";
}

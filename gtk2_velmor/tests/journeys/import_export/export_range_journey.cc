/* Exporting one range of the session from the Session menu, as a user does
 * who has marked the part to send: a range made with a Ctrl-drag on the
 * "Range Markers" bar over an imported tone, its marker clicked to select
 * it, then Session > Export > "Export Range": the range's export dialog
 * opens (the entry did nothing unless the range's own menu had been opened
 * before), and its Export writes a file as long as the range. */

#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "editor_steps.h"
#include "journey.h"

using namespace journey;

namespace {

/* GUI thread: the range the user made (name, start, end in samples; an
 * empty name while there is none) */
struct Range {
	std::string name;
	long long start = 0;
	long long end = 0;
};

Range
user_range ()
{
	for (VELMOR::Location* l : program_session ()->locations ()->list ()) {
		if (l->is_range_marker () && !l->is_session_range () && !l->is_auto_loop () && !l->is_auto_punch ()) {
			return Range { l->name (), (long long) l->start ().samples (), (long long) l->end ().samples () };
		}
	}
	return Range ();
}

} // namespace

TEST (Journeys, ARangeMarkerSelectedIsExportedFromTheSessionMenu)
{
	JourneyHome home ("export-range");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (tone_in_media (home));
	std::string const export_dir = home.home () + "/song/export";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (tone_across_the_timeline (u));

		/* a range from about 1 s to 3 s: Ctrl-drag on the "Range Markers" bar
		 * (from its end, so that the click on its start below is no double
		 * click with the drag's press) */
		Area const bar = u.area_of (Look::text ("Range Markers").in_main_window ());
		ASSERT_FALSE (bar.empty ()) << "the Range Markers bar is not shown";
		int const y = bar.y + bar.height / 2;
		u.drag_points (Point { u.gui ([] { return timeline_x (3 * 48000); }), y }, Point { u.gui ([] { return timeline_x (48000); }), y }, 1, "<Control>");
		ASSERT_TRUE (u.wait_until ("a range", [&] { return !u.gui ([] { return user_range (); }).name.empty (); }, 5000));
		Range const range = u.gui ([] { return user_range (); });
		ASSERT_GT (range.end, range.start);

		/* its marker clicked: the range is the one selected */
		Point const grip = u.gui ([&] { return marker_grip (range.name); });
		ASSERT_GE (grip.x, 0) << "the range's start marker is not on the screen";
		u.click_point (grip);
		ASSERT_TRUE (u.wait_until ("the range's marker selected", [&] {
			return u.gui ([&] {
				Selection& sel = program_editor ()->get_selection ();
				bool is_start = false;
				VELMOR::Location* l = sel.markers.empty () ? nullptr : program_editor ()->find_location_from_marker (sel.markers.front (), is_start);
				return l && l->name () == range.name;
			});
		}, 5000));

		ASSERT_TRUE (u.menu ({ "Session", "Export", "Export Range" }));
		ASSERT_TRUE (u.wait_for_window ("Export Range", 10000)) << "Export Range opened no dialog";
		ASSERT_TRUE (u.click (Look::text ("Export").is<Gtk::Button> ().in ("Export Range")));
		ASSERT_TRUE (u.wait_until ("the exported file", [&] { return !wav_files_in (export_dir).empty (); }, 60000));
		ASSERT_TRUE (u.wait_for_window_gone ("Export Range", 60000));

		/* the file is the range (read here: the steps run apart from the test's own process) */
		std::vector<std::string> const files = wav_files_in (export_dir);
		ASSERT_EQ (1u, files.size ());
		SoundFile const out = SoundFile::read (files.front ());
		ASSERT_TRUE (out.ok);
		EXPECT_EQ (2, out.channels);
		EXPECT_EQ (range.end - range.start, out.frames * 48000 / out.rate) << files.front ();
		ASSERT_EQ (2u, out.peak.size ());
		EXPECT_NEAR (0.5, out.peak[0], 0.01);
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}

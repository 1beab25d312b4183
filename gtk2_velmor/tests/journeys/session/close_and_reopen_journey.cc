/* Closing a session and opening it again in the same run, as a user does
 * between two takes: a track is selected with a click on its name, the
 * session saved and closed from the Session menu; the session dialog that
 * follows opens it again from its recent list, and the program goes on with
 * the session's rows, the saved selection shown on them, and they take a
 * click as before. */

#include <gtkmm/treeview.h>

#include "journey.h"

#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "editing/rows/time_axis_view.h"
#include "editor_steps.h"
#include "velmor/mixer/core_selection.h"
#include "velmor/session/session.h"

using namespace journey;

namespace {

/* GUI thread: how many rows the editor has selected */
size_t
selected_rows ()
{
	return program_editor ()->get_selection ().tracks.size ();
}

} // namespace

TEST (Journeys, ASessionClosedWithATrackSelectedOpensAgainFromTheSessionDialog)
{
	JourneyHome home ("reopen");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string track, other;

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (add_audio_track (u, other));
		ASSERT_TRUE (add_audio_track (u, track));
		ASSERT_TRUE (u.wait_for (track_row_name (track)));
		ASSERT_TRUE (u.click (track_row_name (track)));
		ASSERT_TRUE (u.wait_until ("the track selected", [&] { return u.gui ([] { return selected_rows (); }) == 1; }, 5000));
		ASSERT_TRUE (save_with_the_keys (u));

		/* closed: the rows go with the session, and the editor selects none */
		ASSERT_TRUE (u.menu ({ "Session", "Close" }));
		ASSERT_TRUE (u.wait_for_window ("Recent Sessions", 30000));
		EXPECT_EQ (0u, u.gui ([] { return selected_rows (); })) << "the editor still selects a row of the closed session";

		/* opened again from the list of recent sessions */
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in ("Recent Sessions"), "song", 2));
		ASSERT_TRUE (u.wait_for_window_gone ("Recent Sessions", 30000));
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (u.wait_for (track_row_name (track)));
		/* the track was saved selected: the session selects it again, and
		 * the editor shows as much */
		EXPECT_EQ (1u, u.gui ([] { return program_session ()->selection ().selected (); }));
		EXPECT_TRUE (u.wait_until ("the reopened track shown selected", [&] { return u.gui ([] { return selected_rows (); }) == 1; }, 5000));

		/* a click on the other track's name selects that one instead */
		ASSERT_TRUE (u.wait_for (track_row_name (other)));
		ASSERT_TRUE (u.click (track_row_name (other)));
		EXPECT_TRUE (u.wait_until ("the other track selected", [&] {
			return u.gui ([&] {
				Selection& sel = program_editor ()->get_selection ();
				return sel.tracks.size () == 1 && sel.tracks.front ()->name () == other;
			});
		}, 5000));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}

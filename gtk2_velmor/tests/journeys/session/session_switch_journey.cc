/* Windows of one session after the program has gone on to another: Session >
 * Properties opened in the first session and again in the second edits the
 * second one (its timecode rate changed there is the second session's, in its
 * saved file). */

#include <string>

#include <gtkmm/combobox.h>
#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/config/session_configuration.h"
#include "velmor/session/session.h"

using namespace journey;

namespace {

/* GUI thread: the topmost drop-down shown in the session properties (on the
 * "Timecode" page, its frames-per-second) */
Area
first_choice_shown ()
{
	Area top;
	for (GtkWidget* w : Look::of<Gtk::ComboBox> ().in ("Session Properties").find_all ()) {
		Area const a = on_screen (w);
		if (!a.empty () && (top.empty () || a.y < top.y)) {
			top = a;
		}
	}
	return top;
}

} // namespace

TEST (Journeys, SessionPropertiesOpenedAgainAfterASwitchEditTheNewSession)
{
	JourneyHome home ("props-switch");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "first"));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.menu ({ "Session", "Properties" }));
		ASSERT_TRUE (u.wait_for_window ("Session Properties"));
		ASSERT_TRUE (u.close_window ("Session Properties"));

		ASSERT_TRUE (switch_to_a_new_session (u, "second"));
		ASSERT_TRUE (u.menu ({ "Session", "Properties" }));
		ASSERT_TRUE (u.wait_for_window ("Session Properties"));
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in ("Session Properties"), "Timecode"));
		Area choice;
		ASSERT_TRUE (u.wait_until ("the frames-per-second choice", [&] {
			choice = u.gui ([] { return first_choice_shown (); });
			return !choice.empty ();
		}));
		/* "24" (the second row), or "25" (the fourth) where it is 24 already */
		bool const at_24 = u.gui ([] { return program_session ()->config.get_timecode_format () == Timecode::timecode_24; });
		Timecode::TimecodeFormat const wanted = at_24 ? Timecode::timecode_25 : Timecode::timecode_24;
		ASSERT_TRUE (pick_in_choice (u, choice, at_24 ? 3 : 1, "a frame rate"));
		ASSERT_TRUE (u.wait_until ("the second session's timecode rate changed", [&] {
			return u.gui ([&] { return program_session ()->name () == "second" && program_session ()->config.get_timecode_format () == wanted; });
		}, 5000));
		ASSERT_TRUE (u.close_window ("Session Properties"));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "first" }, steps));
	std::string const second = test_support::read_file (home.home () + "/second/second.praxel");
	std::string const first = test_support::read_file (home.home () + "/first/first.praxel");
	EXPECT_NE (saved_option (first, "timecode-format"), saved_option (second, "timecode-format"))
	        << "the second session was saved with the first one's timecode rate";
}

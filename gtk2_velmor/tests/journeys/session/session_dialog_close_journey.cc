/* The session dialog opened from a running session (Session > Open... with
 * Ctrl+O, Session > New... with Ctrl+N) and dismissed every way a user
 * dismisses a window: Escape, the window manager's close button, its own
 * Cancel. The session stays open and the program goes on, each time. */

#include <string>

#include <gtkmm/button.h>

#include "journey.h"

using namespace journey;

TEST (Journeys, TheSessionDialogDismissedAnyWayLeavesTheSessionOpen)
{
	JourneyHome home ("session-dialog-close");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	struct Opening {
		char const* keys;
		char const* title;
	} const openings[] = { { "<Control>o", "Recent Sessions" }, { "<Control>n", "Session Setup" } };
	enum Way { Escape, CloseBox, CancelButton };
	struct Closing {
		Way way;
		char const* what;
	} const closings[] = { { Escape, "Escape" }, { CloseBox, "the close box" }, { CancelButton, "Cancel" } };

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (save_with_the_keys (u));
		for (Opening const& o : openings) {
			for (Closing const& c : closings) {
				SCOPED_TRACE (std::string (o.keys) + ", then " + c.what);
				/* twice each: a dialog deleted twice dies at the first or a later one */
				for (int round = 0; round < 2; ++round) {
					ASSERT_TRUE (u.key (o.keys));
					ASSERT_TRUE (u.wait_for_window (o.title));
					switch (c.way) {
					case Escape:
						ASSERT_TRUE (u.key ("Escape", o.title));
						break;
					case CloseBox:
						ASSERT_TRUE (u.close_window (o.title));
						break;
					case CancelButton:
						ASSERT_TRUE (u.click (Look::text ("Cancel").is<Gtk::Button> ().in (o.title)));
						break;
					}
					ASSERT_TRUE (u.wait_for_window_gone (o.title));
					/* the dialog's deletion runs once the main loop is idle: the
					 * program answers after it, with its session */
					ASSERT_TRUE (u.wait_until ("the program after the dialog's end", [&] {
						return u.gui ([] { return true; }) && u.program_running ();
					}));
					ASSERT_TRUE (title_starts_with (u, "song"));
				}
			}
		}
		ASSERT_TRUE (u.quit ());
	};
	RunOptions o;
	o.limit_s = 90;
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps, o));
}

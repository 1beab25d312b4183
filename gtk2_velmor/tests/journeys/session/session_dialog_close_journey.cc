/* The session dialog opened from a running session (Session > Open... with
 * Ctrl+O, Session > New... with Ctrl+N) and dismissed every way a user
 * dismisses a window: Escape, the window manager's close button, its own
 * Cancel. The session stays open and the program goes on, each time. Its tab
 * buttons stand in one column with one line between neighbours. */

#include <string>

#include <gdk-pixbuf/gdk-pixbuf.h>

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

namespace {

/* the dark rows of the screen's column x from y0 to y1 (an edge line is dark
 * over the buttons' bodies) */
int
dark_rows (User& u, int x, int y0, int y1)
{
	GdkPixbuf* p = u.grab (Area { x, y0, 1, y1 - y0 });
	if (!p) {
		return -1;
	}
	guchar const* px = gdk_pixbuf_get_pixels (p);
	int const stride = gdk_pixbuf_get_rowstride (p);
	int n = 0;
	for (int y = 0; y < gdk_pixbuf_get_height (p); ++y) {
		guchar const* c = px + y * stride;
		n += (c[0] + c[1] + c[2]) / 3 < 0x20;
	}
	g_object_unref (p);
	return n;
}

} // namespace

TEST (Journeys, TheSessionDialogsTabButtonsShareOneLineBetweenNeighbours)
{
	JourneyHome home ("session-dialog-tabs");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (u.key ("<Control>o"));
		ASSERT_TRUE (u.wait_for_window ("Recent Sessions"));
		struct Pair {
			char const* upper;
			char const* lower;
		} const pairs[] = { { "RECENT", "OPEN" }, { "OPEN", "NEW" } };
		for (Pair const& p : pairs) {
			Look const upper = Look::text (p.upper).in ("Recent Sessions");
			Look const lower = Look::text (p.lower).in ("Recent Sessions");
			ASSERT_TRUE (u.wait_for (upper));
			ASSERT_TRUE (u.wait_for (lower));
			Area const a = u.area_of (upper);
			Area const b = u.area_of (lower);
			ASSERT_FALSE (a.empty ());
			ASSERT_FALSE (b.empty ());
			/* the two stand against each other: one line runs between them */
			ASSERT_LE (b.y - (a.y + a.height), 1) << p.upper << " and " << p.lower << " apart";
			int const x = a.x + a.width / 2;
			EXPECT_TRUE (u.wait_until (std::string ("one line between ") + p.upper + " and " + p.lower,
			                           [&] { return dark_rows (u, x, a.y + a.height - 4, b.y + 4) == 1; }, 3000))
			        << dark_rows (u, x, a.y + a.height - 4, b.y + 4) << " dark rows";
		}
		ASSERT_TRUE (u.key ("Escape", "Recent Sessions"));
		ASSERT_TRUE (u.wait_for_window_gone ("Recent Sessions"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}

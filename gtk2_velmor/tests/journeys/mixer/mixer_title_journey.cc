/* The mixer in a window of its own: its title names the session, marks
 * unsaved changes with "*" and says it is the mixer. */

#include <string>

#include <gtk/gtk.h>

#include "common_steps.h"
#include "journey.h"

#include "velmor/session/session.h"

#include "zedor2ezu/actions.h"

using namespace journey;

namespace {

/* GUI thread: the title of the shown top-level window whose title has
 * "Mixer" in it (empty while there is none) */
std::string
mixer_window_title ()
{
	std::string found;
	GList* top = gtk_window_list_toplevels ();
	for (GList* i = top; i; i = i->next) {
		GtkWindow* w = GTK_WINDOW (i->data);
		char const* t = gtk_window_get_title (w);
		if (t && gtk_widget_get_mapped (GTK_WIDGET (w)) && std::string (t).find ("Mixer") != std::string::npos) {
			found = t;
		}
	}
	g_list_free (top);
	return found;
}

} // namespace

TEST (Journeys, ADetachedMixersTitleNamesTheSessionAndItsUnsavedChanges)
{
	JourneyHome home ("mixtitle");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "desk"));
		/* the mixer in its own window */
		u.gui ([] { ActionManager::do_action ("Common", "detach-mixer"); return true; });
		ASSERT_TRUE (u.wait_until ("the mixer's window", [&] { return !u.gui ([] { return mixer_window_title (); }).empty (); }, 5000));
		std::string const clean = u.gui ([] { return mixer_window_title (); });
		EXPECT_EQ (clean.compare (0, 4, "desk"), 0) << clean;
		EXPECT_NE (clean.find ("Mixer"), std::string::npos) << clean;
		EXPECT_NE (clean.find ("Praxel"), std::string::npos) << clean;

		/* a change to the session: the title says so */
		u.gui ([] { program_session ()->set_dirty (); return true; });
		ASSERT_TRUE (u.wait_until ("the unsaved changes in the title", [&] { return u.gui ([] { return mixer_window_title (); }) == "*" + clean; }, 5000))
		        << u.gui ([] { return mixer_window_title (); });

		/* saved: clean again */
		u.gui ([] { program_session ()->save_state (); return true; });
		EXPECT_TRUE (u.wait_until ("the title without the mark", [&] { return u.gui ([] { return mixer_window_title (); }) == clean; }, 5000))
		        << u.gui ([] { return mixer_window_title (); });

		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "desk" }, steps));
}

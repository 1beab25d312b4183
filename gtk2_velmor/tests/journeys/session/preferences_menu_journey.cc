/* Preferences where users look for them: the last entry of the Edit menu
 * ("Editor"), which fits on the screen whole, and an entry of the Window
 * menu, both showing their key, Alt+O, which opens them too. */

#include <string>

#include <gtk/gtk.h>
#include <gtkmm/entry.h>

#include "journey.h"

using namespace journey;

namespace {

/* GUI thread: the key shown beside the shown menu entry "Preferences" */
std::string
key_shown_for_preferences ()
{
	GtkWidget* w = Look::text ("Preferences").find ();
	if (w && GTK_IS_BIN (w)) {
		/* the entry itself: its label */
		w = gtk_bin_get_child (GTK_BIN (w));
	}
	std::string key = w && GTK_IS_ACCEL_LABEL (w) && GTK_ACCEL_LABEL (w)->accel_string ? GTK_ACCEL_LABEL (w)->accel_string : "";
	/* (the toolkit puts spaces before it) */
	key.erase (0, key.find_first_not_of (' ') == std::string::npos ? key.size () : key.find_first_not_of (' '));
	return key;
}

} // namespace

TEST (Journeys, PreferencesAreInTheEditAndWindowMenusWithTheirKey)
{
	JourneyHome home ("prefs-menu");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Look const search = Look::named ("ShadedEntry").is<Gtk::Entry> ().in_main_window ();
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "prefs-menu"));
		Area const screen = u.gui ([] { return Area { 0, 0, gdk_screen_width (), gdk_screen_height () }; });

		/* the Edit menu, whole on the screen, ends with the preferences */
		ASSERT_TRUE (u.open_menu ("Editor"));
		Look const entry = Look::text ("Preferences");
		ASSERT_TRUE (u.wait_for (entry));
		Area const at = u.area_of (entry);
		EXPECT_LE (at.y + at.height, screen.height) << "Preferences lies below the screen";
		Area const menu = u.gui ([] {
			GtkWidget* w = Look::text ("Preferences").find ();
			GtkWidget* top = w ? gtk_widget_get_toplevel (w) : nullptr;
			return top ? on_screen (top) : Area ();
		});
		EXPECT_LE (menu.height, screen.height) << "the Edit menu is taller than the screen";
		EXPECT_EQ ("Alt+O", u.gui ([] { return key_shown_for_preferences (); }));
		ASSERT_TRUE (u.click (entry));
		ASSERT_TRUE (u.wait_for (search)) << "the preferences from the Edit menu";

		/* the Window menu has them too */
		ASSERT_TRUE (u.click (Look::action ("Common/show-editor").in_main_window ()));
		ASSERT_TRUE (u.wait_for_gone (search));
		ASSERT_TRUE (u.open_menu ("Window"));
		ASSERT_TRUE (u.wait_for (entry)) << "no Preferences in the Window menu";
		EXPECT_EQ ("Alt+O", u.gui ([] { return key_shown_for_preferences (); }));
		ASSERT_TRUE (u.key ("Escape"));
		ASSERT_TRUE (u.wait_for_gone (entry));

		/* ... and their key */
		ASSERT_TRUE (u.key ("<Alt>o"));
		ASSERT_TRUE (u.wait_for (search)) << "Alt+O opens no preferences";
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "prefs-menu" }, steps));
}

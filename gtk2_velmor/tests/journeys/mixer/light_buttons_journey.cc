/* Light buttons that a user turns on and off with a click, and what follows
 * them: in Mixer > Import Mixer Strips..., "Show all local tracks" lights up
 * and the pairs table lists a track made after the template was saved too, a
 * second click puts it out and the table shows the pairs alone; in the Plugin Manager, "Path" lights
 * up and puts out "File" and the list matches whole install paths, "File"
 * brings the file names back, never both lights on at once. */

#include <glibmm/miscutils.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/table.h>
#include <gtkmm/treeview.h>

#include "velmor/plugins/plugin_manager.h"

#include "pages/strip_import_export.h"
#include "plugins/selector/plugin_manager_ui.h"

#include "common_steps.h"
#include "journey.h"

using namespace journey;

namespace {

std::string const import = "Import Track/Bus State";
std::string const manager = "Plugin Manager";

StripImportDialog*
import_dialog ()
{
	GtkWidget* w = Look ().in (import).kind (GTK_TYPE_WINDOW).find ();
	return w ? dynamic_cast<StripImportDialog*> (Glib::wrap (GTK_WINDOW (w))) : nullptr;
}

PluginManagerUI*
manager_window ()
{
	GtkWidget* w = Look ().in (manager).kind (GTK_TYPE_WINDOW).find ();
	return w ? dynamic_cast<PluginManagerUI*> (Glib::wrap (GTK_WINDOW (w))) : nullptr;
}

/* GUI thread: the lights of "File" and "Path" and the rows listed */
struct Filter {
	bool file = false, path = false;
	size_t rows = 0;
	bool operator== (Filter const& o) const { return file == o.file && path == o.path && rows == o.rows; }
};

Filter
filter_shown ()
{
	Filter f;
	if (PluginManagerUI* m = manager_window ()) {
		f.file = m->filter_button ("File").get_active ();
		f.path = m->filter_button ("Path").get_active ();
		f.rows = m->rows ().size ();
	}
	return f;
}

/* GUI thread: whether the pairs table has a row for the local route `name` */
bool
listed (std::string const& name)
{
	StripImportDialog* d = import_dialog ();
	if (!d) {
		return false;
	}
	for (Gtk::Widget* w : d->table ().get_children ()) {
		guint left = 1;
		gtk_container_child_get (GTK_CONTAINER (d->table ().gobj ()), w->gobj (), "left-attach", &left, NULL);
		Gtk::Label* l = dynamic_cast<Gtk::Label*> (w);
		if (left == 0 && l && l->get_text () == name) {
			return true;
		}
	}
	return false;
}

} // namespace

TEST (Journeys, ShowAllLocalTracksAndTheFileAndPathFiltersFollowTheirClicks)
{
	JourneyHome home ("lights");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const shots = std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens";
	g_mkdir_with_parents (shots.c_str (), 0755);
	std::string const save = "Export Track/Bus State";
	std::string track, newer;

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (add_audio_track (u, track));

		/* the track saved as a template and opened again for import */
		ASSERT_TRUE (u.menu ({ "Mixer", "Save Mixer Strips..." }));
		ASSERT_TRUE (u.wait_for_window (save));
		ASSERT_TRUE (u.fill (Look::of<Gtk::Entry> ().in (save), "Band"));
		ASSERT_TRUE (u.click (Look::text ("OK").in (save)));
		ASSERT_TRUE (u.wait_for_window_gone (save));
		ASSERT_TRUE (add_audio_track (u, newer));
		ASSERT_NE (newer, track);
		ASSERT_TRUE (u.menu ({ "Mixer", "Import Mixer Strips..." }));
		ASSERT_TRUE (u.wait_for_window (import));
		ASSERT_TRUE (u.click (Look::text ("Local Strip Templates").in (import)));
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in (import), "Band"));
		ASSERT_TRUE (u.wait_for (Look::text ("Forward").in (import)));
		ASSERT_TRUE (u.click (Look::text ("Forward").in (import)));
		Look const show_all = Look::text ("Show all local tracks").in (import);
		ASSERT_TRUE (u.wait_for (show_all));
		/* the track is paired with itself; the newer one is not listed */
		ASSERT_TRUE (u.wait_until ("the pair listed", [&] { return u.gui ([&] { return listed (track); }); }));
		EXPECT_FALSE (u.gui ([] { return import_dialog ()->show_all_button ().get_active (); }));
		EXPECT_FALSE (u.gui ([&] { return listed (newer); }));

		for (bool const lit : { true, false, true }) {
			SCOPED_TRACE (lit ? "lit" : "out");
			ASSERT_TRUE (u.click (show_all));
			ASSERT_TRUE (u.wait_until (lit ? "the light on" : "the light out", [&] {
				return u.gui ([&] { return import_dialog ()->show_all_button ().get_active () == lit; });
			}));
			EXPECT_TRUE (u.wait_until (lit ? "every local route listed" : "the pairs alone", [&] { return u.gui ([&] { return listed (newer) == lit; }); }));
			if (lit) {
				u.save_screen (shots + "/show-all-local-tracks.png");
			}
			EXPECT_TRUE (u.gui ([&] { return listed (track); })) << "the pair stays";
			EXPECT_TRUE (u.gui ([&] { return import_dialog ()->show_all_button ().get_active () == lit; })) << "nothing turns it back";
		}
		ASSERT_TRUE (u.click (Look::text ("Cancel").in (import)));
		ASSERT_TRUE (u.wait_for_window_gone (import));

		/* the Plugin Manager, searched by a folder the plug-ins sit in */
		ASSERT_TRUE (u.menu ({ "Window", "Plugin Manager" }));
		ASSERT_TRUE (u.wait_for_window (manager));
		std::string folder;
		ASSERT_TRUE (u.wait_until ("a plug-in's folder", [&] {
			folder = u.gui ([] {
				/* the list shows file names; the engine knows where they lie */
				for (VELMOR::PluginInfoPtr const& i : VELMOR::PluginManager::instance ().ladspa_plugin_info ()) {
					std::string const dir = Glib::path_get_basename (Glib::path_get_dirname (i->path));
					if (Glib::path_is_absolute (i->path) && dir.size () > 3 && i->name.find (dir) == std::string::npos) {
						return dir;
					}
				}
				return std::string ();
			});
			return !folder.empty ();
		}));
		ASSERT_TRUE (u.fill (Look::of<Gtk::Entry> ().in (manager), folder));
		Filter by_file;
		ASSERT_TRUE (u.wait_until ("the search applied", [&] { by_file = u.gui (filter_shown); return by_file.file && !by_file.path; }));

		struct Click {
			char const* tip;
			bool file, path;
		} const clicks[] = {
			{ "Match complete file install path on disk", false, true },
			{ "Match File/ID", true, false },
			{ "Match File/ID", false, true },
			{ "Match complete file install path on disk", true, false },
		};
		for (Click const& c : clicks) {
			SCOPED_TRACE (c.tip);
			ASSERT_TRUE (u.click (Look::tooltip (c.tip).in (manager)));
			Filter now;
			EXPECT_TRUE (u.wait_until ("one light of the pair", [&] { now = u.gui (filter_shown); return now.file == c.file && now.path == c.path; }))
			        << "File " << now.file << ", Path " << now.path;
			if (c.path) {
				EXPECT_GT (now.rows, by_file.rows) << "the folder matches the whole paths";
				u.save_screen (shots + "/plugin-manager-path.png");
			} else {
				EXPECT_EQ (now.rows, by_file.rows) << "the file names again";
			}
		}
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}

/* The Plugin Manager's Ign column as a user meets it: a LADSPA library on
 * the ignore list shows its box ticked and reads "OK"; LADSPA and LV2 files
 * are neither put on the list nor taken off it there, so a click on an Ign
 * box leaves the ignore list on the disk as it was, every plug-in of the
 * clicked file listed (each row of one file showing the same box), and the
 * plug-in still offered by the plug-in selector. */

#include <gtkmm/label.h>
#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/plugins/plugin_manager.h"

#include "plugins/selector/plugin_manager_ui.h"

using namespace journey;

namespace {

std::string const title = "Plugin Manager";
std::string const eq = "QAV EQ (Mono)";

PluginManagerUI*
manager_window ()
{
	GtkWidget* w = Look ().in (title).kind (GTK_TYPE_WINDOW).find ();
	return w ? dynamic_cast<PluginManagerUI*> (Glib::wrap (GTK_WINDOW (w))) : nullptr;
}

std::vector<PluginManagerUI::Row>
manager_rows ()
{
	PluginManagerUI* m = manager_window ();
	return m ? m->rows () : std::vector<PluginManagerUI::Row> ();
}

/* GUI thread: where the cell of view column `column` (its header reads
 * `header`) of the list's first row is on the screen */
Area
first_row_cell (int column, std::string const& header)
{
	GtkWidget* w = Look::of<Gtk::TreeView> ().in (title).find ();
	Gtk::TreeView* v = w ? Glib::wrap (GTK_TREE_VIEW (w)) : nullptr;
	Gtk::TreeViewColumn* c = v ? v->get_column (column) : nullptr;
	Gtk::Label* l = c ? dynamic_cast<Gtk::Label*> (c->get_widget ()) : nullptr;
	return l && l->get_text () == header ? cell_on_screen (*v, Gtk::TreePath ("0"), column) : Area ();
}

/* the list narrowed by a search to the one row whose file or name is `what` */
::testing::AssertionResult
narrow_to (User& u, std::string const& search, std::string const& what)
{
	::testing::AssertionResult r = u.fill (Look::of<Gtk::Entry> ().in (title), search);
	if (!r) {
		return r;
	}
	return u.wait_until ("the list narrowed to " + what, [&] {
		return u.gui ([&] {
			std::vector<PluginManagerUI::Row> const rows = manager_rows ();
			return rows.size () == 1 && (rows[0].path == what || rows[0].name == what);
		});
	});
}

::testing::AssertionResult
click_cell (User& u, int column, std::string const& header)
{
	Area a;
	::testing::AssertionResult r = u.wait_until ("the " + header + " box on the screen", [&] {
		a = u.gui ([&] { return first_row_cell (column, header); });
		return !a.empty ();
	});
	if (r) {
		u.click_point (a.centre ());
	}
	return r;
}

bool
eq_is_favourite ()
{
	VELMOR::PluginManager& pm = VELMOR::PluginManager::instance ();
	for (VELMOR::PluginInfoPtr const& i : pm.lv2_plugin_info ()) {
		if (i->name == eq) {
			return pm.get_status (i) == VELMOR::PluginManager::Favorite;
		}
	}
	return false;
}

} // namespace

TEST (Journeys, ThePluginManagersIgnColumnShowsTheIgnoreListAndLeavesLadspaAndLv2FilesOnOrOffIt)
{
	LADSPAPathAs ladspa (PRAXEL_TEST_LADSPA_DIR);
	LV2PathAs lv2 (PRAXEL_TEST_LV2_DIR);
	JourneyHome home ("plugign");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	/* the user put the failing library on the ignore list earlier */
	std::string const failing = std::string (PRAXEL_TEST_LADSPA_DIR) + "/failing_ladspa.so";
	std::string const ignore_list = home.program_config () + "/plugin_blacklist";
	std::string const listed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PluginIgnoreList>\n  <Ignore type=\"LADSPA\" path=\"" + failing + "\"/>\n</PluginIgnoreList>\n";
	test_support::write_file (ignore_list, listed);
	ASSERT_EQ (test_support::read_file (ignore_list), listed);

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (the_plugin_scan_over (u));
		ASSERT_TRUE (u.menu ({ "Window", title }));
		ASSERT_TRUE (u.wait_for_window (title));

		/* the ignored library: its box ticked, nothing wrong with it */
		ASSERT_TRUE (narrow_to (u, "failing_ladspa", "failing_ladspa.so"));
		PluginManagerUI::Row const ignored = u.gui ([] { return manager_rows ().at (0); });
		EXPECT_TRUE (ignored.ignored) << "the library on the ignore list shows an empty Ign box";
		EXPECT_EQ (ignored.status, "OK");
		EXPECT_EQ (ignored.type, "LADSPA");
		/* a click does not take it off */
		ASSERT_TRUE (click_cell (u, 1, "Ign"));

		/* an LV2 plug-in: a click on its Ign box, then one on its Fav box,
		 * which shows when both clicks have been handled */
		ASSERT_TRUE (narrow_to (u, eq, eq));
		PluginManagerUI::Row const before = u.gui ([] { return manager_rows ().at (0); });
		EXPECT_FALSE (before.ignored);
		ASSERT_TRUE (click_cell (u, 1, "Ign"));
		ASSERT_TRUE (click_cell (u, 2, "Fav"));
		/* (the row is there to click only while its file is not ignored) */
		ASSERT_TRUE (u.wait_until ("the EQ a favourite", [&] { return u.gui ([] { return eq_is_favourite (); }); }))
		        << "the ignore list now:\n" << test_support::read_file (ignore_list);

		EXPECT_EQ (test_support::read_file (ignore_list).find (before.path), std::string::npos)
		        << "a click on the Ign box put the EQ's bundle on the ignore list:\n" << test_support::read_file (ignore_list);
		EXPECT_NE (test_support::read_file (ignore_list).find (failing), std::string::npos) << "the ignored library was taken off the list";

		/* every plug-in of the EQ's file listed, all showing the same box */
		ASSERT_TRUE (u.fill (Look::of<Gtk::Entry> ().in (title), ""));
		ASSERT_TRUE (u.wait_until ("the whole list", [&] { return u.gui ([] { return manager_rows ().size () > 2; }); }));
		std::vector<PluginManagerUI::Row> const all = u.gui ([] { return manager_rows (); });
		int of_the_file = 0;
		bool has_eq = false;
		for (PluginManagerUI::Row const& r : all) {
			if (r.path == before.path) {
				++of_the_file;
				has_eq = has_eq || r.name == eq;
				EXPECT_FALSE (r.ignored) << r.name;
				EXPECT_NE (r.name, "-") << "the file lists no plug-in any more";
			}
			if (r.path == "failing_ladspa.so") {
				EXPECT_TRUE (r.ignored);
			}
		}
		EXPECT_GE (of_the_file, 2) << "the EQ's file no longer lists its plug-ins";
		EXPECT_TRUE (has_eq);

		/* the selector still offers it */
		ASSERT_TRUE (u.close_window (title));
		std::string track;
		ASSERT_TRUE (add_audio_track (u, track));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the track's strip", [&] { return !u.gui ([&] { return processor_list_of (track); }).empty (); }));
		ASSERT_TRUE (open_plugin_selector (u, track));
		ASSERT_TRUE (insert_from_plugin_selector (u, eq, eq));
		ASSERT_TRUE (u.wait_until ("the EQ on the track", [&] { return u.gui ([&] { return (bool) plugin_on (track, eq); }); }));
		ASSERT_TRUE (save_with_the_keys_by_title (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}

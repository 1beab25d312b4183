/* The Plugin Manager's "Plugin Count" table as a user meets it, on a LADSPA
 * folder of a library and a file that is none: after the first scan both are
 * new and the table shows a "New" column but no "Err" or "Mis"; a second
 * discovery finds the broken file faulty ("Err", nothing new); once that
 * file is deleted, a discovery leaves it stale: only "Mis", in its own
 * column, and "Clear Stale Scan Log" can be clicked. */

#include <cstdlib>
#include <unistd.h>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <gtkmm/label.h>
#include <gtkmm/table.h>

#include "../../common/test_support.h"
#include "common_steps.h"
#include "journey.h"

#include "plugins/selector/plugin_manager_ui.h"

using namespace journey;

namespace {

std::string const title = "Plugin Manager";

PluginManagerUI*
manager_window ()
{
	GtkWidget* w = Look ().in (title).kind (GTK_TYPE_WINDOW).find ();
	return w ? dynamic_cast<PluginManagerUI*> (Glib::wrap (GTK_WINDOW (w))) : nullptr;
}

/* GUI thread: the texts of the count table's row that begins with `first`
 * ("Type" for the header), one per column, "" where a column holds nothing */
std::vector<std::string>
count_row (std::string const& first)
{
	std::vector<std::string> cells (5);
	PluginManagerUI* m = manager_window ();
	if (!m) {
		return cells;
	}
	Gtk::Table& t = m->count_table ();
	std::map<std::pair<int, int>, std::string> at;
	for (Gtk::Widget* w : t.get_children ()) {
		guint l = 0, top = 0;
		gtk_container_child_get (GTK_CONTAINER (t.gobj ()), w->gobj (), "left-attach", &l, "top-attach", &top, NULL);
		if (Gtk::Label* label = dynamic_cast<Gtk::Label*> (w)) {
			at[std::make_pair ((int) top, (int) l)] = label->get_text ();
		}
	}
	for (auto const& c : at) {
		if (c.first.second == 0 && c.second == first) {
			for (int col = 0; col < 5; ++col) {
				auto i = at.find (std::make_pair (c.first.first, col));
				cells[col] = i == at.end () ? std::string () : i->second;
			}
		}
	}
	return cells;
}

std::string
joined (std::vector<std::string> const& v)
{
	std::string s;
	for (std::string const& c : v) {
		s += "[" + c + "]";
	}
	return s;
}

bool
clear_log_sensitive ()
{
	PluginManagerUI* m = manager_window ();
	return m && m->clear_log_button ().get_sensitive ();
}

} // namespace

TEST (Journeys, ThePluginCountTableShowsTheErrMisAndNewColumnsOnlyWhileSomeTypeHasSuch)
{
	test_support::TempDir const folders ("plugcount");
	std::string const ladspa_dir = folders.path + "/ladspa";
	std::string const lv2_dir = folders.path + "/lv2";
	ASSERT_EQ (g_mkdir_with_parents (ladspa_dir.c_str (), 0755), 0);
	ASSERT_EQ (g_mkdir_with_parents (lv2_dir.c_str (), 0755), 0);
	/* a library that scans well (though it will not start) and a file that
	 * is no library at all */
	ASSERT_EQ (symlink ((std::string (PRAXEL_TEST_LADSPA_DIR) + "/failing_ladspa.so").c_str (), (ladspa_dir + "/good.so").c_str ()), 0);
	std::string const broken = ladspa_dir + "/broken.so";
	Glib::file_set_contents (broken, "not a library");
	LADSPAPathAs ladspa (ladspa_dir);
	LV2PathAs lv2 (lv2_dir);
	JourneyHome home ("plugcount");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (the_plugin_scan_over (u));
		ASSERT_TRUE (u.menu ({ "Window", title }));
		ASSERT_TRUE (u.wait_for_window (title));

		struct Step {
			char const* what;
			std::vector<std::string> head;
			std::vector<std::string> ladspa;
			bool clear_log;
		} const steps[] = {
			/* (the library holds several plug-ins, each counted: "all" is
			 * the row's total) */
			{ "the first scan: both files new", { "Type", "Total", "", "", "New" }, { "LADSPA", "", "", "", "all" }, false },
			{ "discovered again: the broken file faulty, nothing new", { "Type", "Total", "Err", "", "" }, { "LADSPA", "", "1", "", "" }, false },
			{ "the broken file deleted: only stale, in its own column", { "Type", "Total", "", "Mis", "" }, { "LADSPA", "", "", "1", "" }, true },
		};
		for (size_t n = 0; n < sizeof (steps) / sizeof (steps[0]); ++n) {
			Step const& s = steps[n];
			SCOPED_TRACE (s.what);
			if (n > 0) {
				if (n == 2) {
					ASSERT_EQ (g_unlink (broken.c_str ()), 0);
				}
				ASSERT_TRUE (u.click (Look::text ("Discover New/Updated").in (title)));
				ASSERT_TRUE (the_plugin_scan_over (u));
			}
			std::vector<std::string> head, row;
			EXPECT_TRUE (u.wait_until (s.what, [&] {
				u.gui ([&] {
					head = count_row ("Type");
					row = count_row ("LADSPA");
					return true;
				});
				std::vector<std::string> want = s.ladspa;
				want[1] = row[1];
				for (std::string& c : want) {
					c = c == "all" ? row[1] : c;
				}
				return head == s.head && row == want && atoi (row[1].c_str ()) > 1;
			})) << "header " << joined (head) << ", LADSPA " << joined (row);
			EXPECT_EQ (u.gui ([] { return clear_log_sensitive (); }), s.clear_log);
		}
		ASSERT_TRUE (u.close_window (title));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}

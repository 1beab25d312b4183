/* "Save As": a name is one folder inside the chosen one; a path or ".." is no
 * answer (OK stays insensitive). The folder chooser picks folders and starts
 * in the default folder for sessions. */

#include <algorithm>
#include <functional>
#include <string>

#include <glib.h>
#include <glib/gstdio.h>
#include <glibmm/miscutils.h>

#include <gtest/gtest.h>
#include <gtkmm/checkbutton.h>

#include "velmor/config/rc_configuration.h"

#include "dialogs/session/load_questions.h"

#include "../common/program_fixture.h"
#include "../common/test_support.h"
#include "dialogs_test_env.h"

TEST (SaveAsName, OnlyANameInsideTheChosenFolderIsAnAnswer)
{
	ASSERT_TRUE (dialogs_test::program ().app);
	SaveAsDialog d;
	struct Case {
		const char* name;
		bool ok;
	} const cases[] = {
		{ "second take", true },
		{ "", false },
		{ "../outside", false },
		{ "..", false },
		{ "sub/dir", false },
		{ "/etc/owned", false },
		{ "back\\slash", false },
	};
	for (auto const& c : cases) {
		d.name_entry ().set_text (c.name);
		EXPECT_EQ (d.ok_sensitive (), c.ok) << c.name;
	}
}

/* The options from the top: "Switch to newly-saved version", then "Newly-
 * saved session should be empty" with the two copy options indented under
 * it and greyed while it is set; a cleared name leaves OK insensitive. */
TEST (SaveAsName, TheOptionsHangUnderEmptyAndAClearedNameWaits)
{
	ASSERT_TRUE (dialogs_test::program ().app);
	SaveAsDialog d;
	std::vector<std::string> order;
	std::vector<int> depth;
	std::function<void (Gtk::Widget&, int)> walk = [&] (Gtk::Widget& w, int level) {
		if (Gtk::CheckButton* b = dynamic_cast<Gtk::CheckButton*> (&w)) {
			order.push_back (b->get_label ());
			depth.push_back (level);
			return;
		}
		if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
			for (Gtk::Widget* k : c->get_children ()) {
				walk (*k, level + 1);
			}
		}
	};
	walk (*d.get_vbox (), 0);
	ASSERT_EQ (order, (std::vector<std::string>{ "Switch to newly-saved version", "Newly-saved session should be empty", "Copy media to new session", "Copy external media into new session" }));
	EXPECT_EQ (depth[0], depth[1]);
	EXPECT_GT (depth[2], depth[1]) << "indented under \"empty\"";
	EXPECT_EQ (depth[2], depth[3]);
	EXPECT_TRUE (d.switch_to ());
	EXPECT_TRUE (d.copy_media ());
	EXPECT_FALSE (d.copy_external ());
	EXPECT_TRUE (d.include_media ());

	d.empty_button ().set_active (true);
	EXPECT_FALSE (d.include_media ());
	EXPECT_TRUE (d.copy_media ()) << "the greyed option keeps its state";
	d.empty_button ().set_active (false);

	d.name_entry ().set_text ("a name");
	ASSERT_TRUE (d.ok_sensitive ());
	d.clear_name ();
	EXPECT_EQ (d.new_name (), "");
	EXPECT_FALSE (d.ok_sensitive ());
}

/* The folder chooser picks folders and starts in the default folder for new
 * sessions, where the current session usually is: the current name is then
 * taken and OK waits. Another folder re-runs the check and keeps the name. */
TEST (SaveAsName, TheFolderChooserStartsInTheDefaultFolderForSessions)
{
	ASSERT_TRUE (dialogs_test::program ().app);
	std::string const was = VELMOR::Config->get_default_session_parent_dir ();
	test_support::TempDir const tmp ("praxel-saveas");
	ASSERT_FALSE (tmp.path.empty ());
	std::string const sessions = tmp.path;
	std::string const elsewhere = Glib::build_filename (sessions, "elsewhere");
	ASSERT_EQ (0, g_mkdir (Glib::build_filename (sessions, "gig").c_str (), 0755));
	ASSERT_EQ (0, g_mkdir (elsewhere.c_str (), 0755));
	VELMOR::Config->set_default_session_parent_dir (sessions);
	{
		SaveAsDialog d;
		EXPECT_EQ (Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER, static_cast<Gtk::FileChooser&> (d.folder ()).get_action ());
		EXPECT_TRUE (program_fixture::wait_for ([&d, &sessions] { return d.new_parent_folder () == sessions; }, 3000)) << d.new_parent_folder ();

		d.set_name ("gig");
		EXPECT_FALSE (d.ok_sensitive ()) << "a session of that name is in the folder";
		d.set_name ("gig two");
		EXPECT_TRUE (d.ok_sensitive ());

		d.set_name ("gig");
		d.folder ().set_current_folder (elsewhere);
		EXPECT_TRUE (program_fixture::wait_for ([&d] { return d.ok_sensitive (); }, 3000)) << "the other folder has no \"gig\"";
		EXPECT_EQ (elsewhere, d.new_parent_folder ());
		EXPECT_EQ ("gig", d.new_name ());
	}
	VELMOR::Config->set_default_session_parent_dir (was);
}

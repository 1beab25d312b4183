/* "Save As": a name is one folder inside the chosen one; a path or ".." is no
 * answer (OK stays insensitive). */

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>
#include <gtkmm/checkbutton.h>

#include "dialogs/session/load_questions.h"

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

/* The Keyboard Shortcuts window as a user sorts and searches it: a click on
 * the "Shortcut" header of one binding set's tab sorts by key, and the next
 * tab shown sorts the same way; a search typed into the field narrows the
 * list, and a click on the field's magnifier brings the whole list back. */

#include <gtkmm/entry.h>
#include <gtkmm/notebook.h>
#include <gtkmm/treesortable.h>
#include <gtkmm/window.h>

#include "app/shell/key_editor.h"

#include "journey.h"

using namespace journey;

namespace {

/* GUI thread: the shown key editor */
KeyEditor*
key_editor ()
{
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		if (KeyEditor* k = dynamic_cast<KeyEditor*> (w)) {
			if (k->get_visible ()) {
				return k;
			}
		}
	}
	return nullptr;
}

/* GUI thread: the model column the tab on show sorts by, -1 when none */
int
shown_tab_sort_column ()
{
	KeyEditor* k = key_editor ();
	KeyEditor::Tab* t = k ? k->current_tab () : nullptr;
	if (!t) {
		return -1;
	}
	Glib::RefPtr<Gtk::TreeSortable> m = Glib::RefPtr<Gtk::TreeSortable>::cast_dynamic (t->view_widget ().get_model ());
	int col = -1;
	Gtk::SortType order;
	return m && m->get_sort_column_id (col, order) ? col : -1;
}

/* GUI thread: the tab on show and the name of the tab after it */
std::string
shown_tab ()
{
	KeyEditor* k = key_editor ();
	KeyEditor::Tab* t = k ? k->current_tab () : nullptr;
	return t ? t->tab_name () : std::string ();
}

std::string
next_tab ()
{
	KeyEditor* k = key_editor ();
	if (!k) {
		return std::string ();
	}
	std::vector<KeyEditor::Tab*> const& tabs = k->tab_list ();
	for (size_t i = 0; i + 1 < tabs.size (); ++i) {
		if (tabs[i] == k->current_tab ()) {
			return tabs[i + 1]->tab_name ();
		}
	}
	return std::string ();
}

int
shown_rows ()
{
	KeyEditor* k = key_editor ();
	KeyEditor::Tab* t = k ? k->current_tab () : nullptr;
	return t ? t->visible_action_rows () : -1;
}

} // namespace

TEST (Journeys, TheKeyEditorsTabsSortAlikeAndItsMagnifierClearsTheSearch)
{
	JourneyHome home ("key-editor");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const window = "Keyboard Shortcuts";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "keys"));
		ASSERT_TRUE (u.menu ({ "Window", "Keyboard Shortcuts" }));
		ASSERT_TRUE (u.wait_for_window (window));
		ASSERT_TRUE (u.wait_until ("a tab on show", [&] { return !u.gui ([] { return shown_tab (); }).empty (); }));
		EXPECT_EQ (0, u.gui ([] { return shown_tab_sort_column (); })) << "the list starts sorted by the action's name";

		ASSERT_TRUE (u.click (Look::text ("Shortcut").in (window)));
		ASSERT_TRUE (u.wait_until ("sorted by key", [&] { return u.gui ([] { return shown_tab_sort_column (); }) == 1; }, 5000));
		std::string const next = u.gui ([] { return next_tab (); });
		ASSERT_FALSE (next.empty ()) << "one tab only";
		ASSERT_TRUE (u.click (Look::text (next).in (window)));
		ASSERT_TRUE (u.wait_until ("the next tab on show", [&] { return u.gui ([] { return shown_tab (); }) == next; }, 5000));
		EXPECT_TRUE (u.wait_until ("the next tab sorted by key too", [&] { return u.gui ([] { return shown_tab_sort_column (); }) == 1; }, 5000));

		/* a search narrows the list; the magnifier at the field's start clears it */
		int const all = u.gui ([] { return shown_rows (); });
		Look const field = Look::of<Gtk::Entry> ().in (window);
		ASSERT_TRUE (u.fill (field, "zzzz-no-such-action"));
		ASSERT_TRUE (u.wait_until ("nothing listed", [&] { return u.gui ([] { return shown_rows (); }) == 0; }, 5000));
		Area const a = u.area_of (field);
		ASSERT_FALSE (a.empty ());
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/key-editor-search.png");
		u.click_point (Point { a.x + 10, a.y + a.height / 2 });
		EXPECT_TRUE (u.wait_until ("the whole list back", [&] { return u.gui ([] { return shown_rows (); }) == all; }, 5000));
		EXPECT_TRUE (u.gui ([] { return key_editor ()->filter_string ().empty (); }));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/key-editor.png");
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "keys" }, steps));
}

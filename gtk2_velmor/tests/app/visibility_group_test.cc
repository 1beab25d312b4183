/*
 * Puts gtkmm labels under a VisibilityGroup and drives it through state strings, an XML node, its
 * button-3 menu and its list view. The checks compare which labels show, the comma-joined state
 * value and how often VisibilityUpdated fired. The fixture supplies three members and the signal
 * counter; the tests of overrides and of string editing do without it. The menu tests lend
 * GUIShell::shared_popup_menu a factory that captures a local pointer, so they clear it once the
 * menu is deleted.
 */
#include <memory>

#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/treeview.h>

#include "zelt/xml.h"

#include "app_hooks/gui_shell.h"
#include "app/support/visibility_group.h"

#include "../common/folders_test_env.h"

using std::string;

namespace {

// Members are destroyed in reverse order: the connection goes first, so no signal reaches a dead
// counter, then the group, and last the labels it points to.
struct Group : public ::testing::Test {
	Gtk::Label path, name, disk;
	VisibilityGroup group;
	int updates = 0;
	ZELT::ScopedConnection c;

	Group () : group ("status-bar")
	{
		group.add (&path, "Path", "Path to Session", true);
		group.add (&name, "Name", "Session Name", false);
		group.add (&disk, "Disk", "Disk Space", true);
		group.VisibilityUpdated.connect_same_thread (c, [this] () { ++updates; });
	}
};

} // namespace

TEST_F (Group, AddAloneChangesNothing)
{
	EXPECT_FALSE (path.get_visible ());
	EXPECT_EQ (updates, 0);
	EXPECT_EQ (group.get_state_name (), "status-bar");
	// The value comes from the members' own flags, not from the widgets: Path and Disk were added
	// as true though no label shows yet.
	EXPECT_EQ (group.get_state_value (), "Path,Disk");

	group.update ();
	EXPECT_TRUE (path.get_visible ());
	EXPECT_FALSE (name.get_visible ());
	EXPECT_TRUE (disk.get_visible ());
	EXPECT_EQ (updates, 1);
}

TEST_F (Group, StateStrings)
{
	// Ids match exactly, so "name" and " Name" select nothing, and the unknown "Foo" is dropped.
	// The value is rebuilt in the order of adding, without repeats: "Disk,Path,Disk" gives
	// "Path,Disk".
	struct Row {
		const char* list;
		bool path, name, disk;
		const char* value;
	} const rows[] = {
		{ "", false, false, false, "" },
		{ "Name,Foo", false, true, false, "Name" },
		{ "name", false, false, false, "" },
		{ " Name", false, false, false, "" },
		{ "Disk,Path,Disk", true, false, true, "Path,Disk" },
		{ "Path,Name,Disk", true, true, true, "Path,Name,Disk" },
	};
	for (auto const& r : rows) {
		group.set_state (string (r.list));
		EXPECT_EQ (path.get_visible (), r.path) << r.list;
		EXPECT_EQ (name.get_visible (), r.name) << r.list;
		EXPECT_EQ (disk.get_visible (), r.disk) << r.list;
		EXPECT_EQ (group.get_state_value (), r.value) << r.list;
	}
	// One signal per set_state, even when nothing changes: the fourth row finds no member
	// selected, selects none, and still counts.
	EXPECT_EQ (updates, 6);

	/* from a node: the property named by the state name, or nothing at all */
	XMLNode node ("UI");
	group.set_state (node);
	EXPECT_EQ (updates, 6);
	node.set_property ("status-bar", "Disk");
	group.set_state (node);
	EXPECT_EQ (group.get_state_value (), "Disk");
	EXPECT_EQ (updates, 7);
}

TEST (VisibilityGroupTest, NullWidgetsEmptyIdsAndOverrides)
{
	Gtk::Label forced;
	// Empty means no override. The lambda holds a reference, so the assignment further down takes
	// effect at the next update ().
	std::optional<bool> force;
	VisibilityGroup g ("x");
	g.add (nullptr, "", "Nothing", false);
	g.add (&forced, "Forced", "Forced", true, [&force] () { return force; });

	g.set_state (string (""));
	EXPECT_EQ (g.get_state_value (), "") << "the empty segment selects the member with the empty id";
	// The value would be empty too if no member were selected, so the flag itself has to be
	// checked.
	EXPECT_TRUE (g.members ()[0].visible);

	g.set_state (string ("Forced"));
	EXPECT_TRUE (forced.get_visible ());
	force = false;
	g.update ();
	EXPECT_FALSE (forced.get_visible ()) << "the override decides the widget";
	EXPECT_EQ (g.get_state_value (), "Forced") << "the state follows the member's own choice";
}

/* Members added while the menu is up (the status bar gains an indicator)
 * move the members; the menu's items still flip the members they show. */
TEST_F (Group, MenuItemsSurviveMembersAddedWhileOpen)
{
	Gtk::Menu* shown = nullptr;
	// Each call replaces the menu of the call before; the test owns the last one and deletes it
	// itself.
	GUIShell::shared_popup_menu = [&shown] () {
		delete shown;
		shown = new Gtk::Menu;
		return shown;
	};
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_PRESS;
	ev.button = 3;
	ASSERT_TRUE (group.button_press_event (&ev));
	ASSERT_NE (shown, nullptr);

	std::vector<std::unique_ptr<Gtk::Label>> more;
	for (int i = 0; i < 64; ++i) {
		more.emplace_back (new Gtk::Label);
		group.add (more.back ().get (), "More" + std::to_string (i), "More", false);
	}
	Gtk::CheckMenuItem* second = dynamic_cast<Gtk::CheckMenuItem*> (&shown->items ()[1]);
	ASSERT_NE (second, nullptr);
	second->activate ();
	EXPECT_TRUE (group.members ()[1].visible);
	EXPECT_TRUE (name.get_visible ());
	EXPECT_EQ (group.get_state_value (), "Path,Name,Disk");

	delete shown;
	GUIShell::shared_popup_menu = nullptr;
}

TEST_F (Group, MenuAndListView)
{
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_PRESS;
	ev.button = 1;
	EXPECT_FALSE (group.button_press_event (&ev));
	ev.button = 2;
	EXPECT_FALSE (group.button_press_event (&ev));

	Gtk::Menu* shown = nullptr;
	GUIShell::shared_popup_menu = [&shown] () {
		delete shown;
		shown = new Gtk::Menu;
		return shown;
	};
	ev.button = 3;
	EXPECT_TRUE (group.button_press_event (&ev));
	ASSERT_NE (shown, nullptr);
	ASSERT_EQ (shown->items ().size (), 3u);
	Gtk::CheckMenuItem* second = dynamic_cast<Gtk::CheckMenuItem*> (&shown->items ()[1]);
	ASSERT_NE (second, nullptr);
	EXPECT_FALSE (second->get_active ());
	second->activate ();
	EXPECT_TRUE (name.get_visible ());
	EXPECT_EQ (group.get_state_value (), "Path,Name,Disk");
	shown->popdown ();
	delete shown;
	GUIShell::shared_popup_menu = nullptr;

	/* list views: only the newest is refilled */
	Gtk::TreeView* old_view = group.list_view ();
	Gtk::TreeView* view = group.list_view ();
	Glib::RefPtr<Gtk::TreeModel> model = view->get_model ();
	ASSERT_EQ (model->children ().size (), 3u);

	Gtk::CellRendererToggle* toggle = dynamic_cast<Gtk::CellRendererToggle*> (view->get_column_cell_renderer (0));
	ASSERT_NE (toggle, nullptr);
	// The argument is the row's path as text: row 0 is Path, so "Path,Name,Disk" becomes
	// "Name,Disk".
	g_signal_emit_by_name (toggle->gobj (), "toggled", "0");
	EXPECT_FALSE (path.get_visible ());
	EXPECT_EQ (group.get_state_value (), "Name,Disk");
	// Starts as the opposite of the expected value, so a read that stores nothing cannot pass.
	bool first_visible = true;
	model->children ()[0]->get_value (0, first_visible);
	EXPECT_FALSE (first_visible);

	g_signal_emit_by_name (toggle->gobj (), "toggled", "7"); /* no such row */
	EXPECT_EQ (group.get_state_value (), "Name,Disk");

	bool old_first = false;
	old_view->get_model ()->children ()[0]->get_value (0, old_first);
	EXPECT_TRUE (old_first) << "an earlier list view keeps its old rows";

	delete old_view;
	delete view;
}

TEST (VisibilityGroupTest, EditingStateStrings)
{
	// Adding an id already in the list leaves it as it is, repeats included. Removing takes out
	// every occurrence, so "Path,Disk,Path" without "Path" is "Disk"; removing an absent id
	// changes nothing.
	struct Row {
		const char* list;
		const char* id;
		const char* added;
		const char* removed;
	} const rows[] = {
		{ "", "Disk", "Disk", "" },
		{ "Path", "Disk", "Path,Disk", "Path" },
		{ "Path,Disk", "Disk", "Path,Disk", "Path" },
		{ "Path,Disk,Path", "Path", "Path,Disk,Path", "Disk" },
		{ "Path", "Path", "Path", "" },
	};
	for (auto const& r : rows) {
		EXPECT_EQ (VisibilityGroup::add_element (r.list, r.id), r.added) << r.list;
		EXPECT_EQ (VisibilityGroup::remove_element (r.list, r.id), r.removed) << r.list;
	}
}

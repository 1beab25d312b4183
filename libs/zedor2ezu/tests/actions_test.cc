#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include <glibmm/markup.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubar.h>
#include <gtkmm/menuitem.h>

#include "zedor2ezu/actions.h"
#include "zedor2ezu/group_makers.h"
#include "zedor2ezu/menu_groups.h"

#include "gui_env.h"

using namespace Zedor2ezuTest;

namespace {

struct Counter {
	int n = 0;
	void bump() { ++n; }
};

} // namespace

TEST(Actions, RegisterLookupAndActivate)
{
	Counter plain, toggled;
	Glib::RefPtr<Gtk::ActionGroup> g = ActionManager::create_action_group(nullptr, "ActTestA");
	ActionManager::register_action(g, "menu-title", "Title");
	ActionManager::register_action(g, "plain", "Plain", sigc::mem_fun(plain, &Counter::bump));
	ActionManager::register_toggle_action(g, "tog", "Toggle", sigc::mem_fun(toggled, &Counter::bump));

	/* every spelling of the path finds the same action */
	Glib::RefPtr<Gtk::Action> a = ActionManager::get_action("ActTestA/plain");
	ASSERT_TRUE(a);
	EXPECT_EQ(a, ActionManager::get_action("ActTestA", "plain"));
	EXPECT_EQ(a, ActionManager::get_action(std::string("ActTestA"), std::string("plain"), true));
	EXPECT_EQ(a, ActionManager::get_action("<Actions>/ActTestA/plain"));
	EXPECT_EQ(ActionManager::get_action_group("ActTestA"), g);

	a->activate();
	EXPECT_EQ(plain.n, 1);
	EXPECT_TRUE(ActionManager::do_action("ActTestA", "plain"));
	EXPECT_EQ(plain.n, 2);
	EXPECT_FALSE(ActionManager::do_action("ActTestA", "nope"));

	/* a toggle's handler runs after its state changed, and only on a change */
	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action("ActTestA", "tog");
	ASSERT_TRUE(t);
	EXPECT_FALSE(t->get_active());
	EXPECT_TRUE(ActionManager::set_toggleaction_state("ActTestA/tog", true));
	EXPECT_TRUE(t->get_active());
	EXPECT_EQ(toggled.n, 1);
	ActionManager::check_toggleaction("ActTestA/tog");
	EXPECT_EQ(toggled.n, 1);
	ActionManager::uncheck_toggleaction("ActTestA/tog");
	EXPECT_FALSE(t->get_active());
	EXPECT_EQ(toggled.n, 2);
	EXPECT_FALSE(ActionManager::set_toggleaction_state("ActTestA/plain", true)) << "not a toggle action";
}

TEST(Actions, MissingActions)
{
	Glib::RefPtr<Gtk::ActionGroup> g = ActionManager::create_action_group(nullptr, "ActTestB");
	ActionManager::register_action(g, "here", "Here", [] {});

	EXPECT_THROW(ActionManager::get_action("ActTestB/absent"), ActionManager::MissingActionException);
	EXPECT_THROW(ActionManager::get_action("NoSuchGroup", "here", true), ActionManager::MissingActionException);
	EXPECT_THROW(ActionManager::get_action("no slash at all"), ActionManager::MissingActionException);
	EXPECT_FALSE(ActionManager::get_action("ActTestB/absent", false));
	EXPECT_FALSE(ActionManager::get_action("ActTestB", "absent", false));
	/* a plain action asked for as a toggle action counts as missing */
	EXPECT_THROW(ActionManager::get_toggle_action("ActTestB", "here", true), ActionManager::MissingActionException);
	EXPECT_FALSE(ActionManager::get_toggle_action("ActTestB", "here", false));
	try {
		ActionManager::get_action("ActTestB", "absent", true);
		FAIL();
	} catch (ActionManager::MissingActionException const& e) {
		EXPECT_EQ(e.path(), "ActTestB/absent");
		EXPECT_NE(std::string(e.what()).find("ActTestB/absent"), std::string::npos);
	}
}

TEST(Actions, RadioActions)
{
	Glib::RefPtr<Gtk::ActionGroup> g = ActionManager::create_action_group(nullptr, "ActTestRadio");
	Gtk::RadioAction::Group rg;
	std::vector<int> seen;
	ActionManager::register_radio_action(g, rg, "one", "One", [&] { seen.push_back(1); });
	ActionManager::register_radio_action(g, rg, "two", "Two", [&] { seen.push_back(2); });
	Gtk::RadioAction::Group rg2;
	int value_seen = -1;
	sigc::slot<void, GtkAction*, int> with_value = [&](GtkAction* act, int v) {
		if (gtk_toggle_action_get_active(GTK_TOGGLE_ACTION(act))) {
			value_seen = v;
		}
	};
	ActionManager::register_radio_action(g, rg2, "v1", "V1", with_value, 10);
	ActionManager::register_radio_action(g, rg2, "v2", "V2", with_value, 20);

	Glib::RefPtr<Gtk::RadioAction> one = ActionManager::get_radio_action("ActTestRadio", "one");
	Glib::RefPtr<Gtk::RadioAction> two = ActionManager::get_radio_action("ActTestRadio/two");
	ASSERT_TRUE(one && two);
	EXPECT_TRUE(one->get_active()) << "the first of a radio group starts active";
	two->set_active(true);
	EXPECT_FALSE(one->get_active());
	EXPECT_FALSE(seen.empty());
	ActionManager::get_radio_action("ActTestRadio", "v2")->set_active(true);
	EXPECT_EQ(value_seen, 20);
	ActionManager::get_radio_action("ActTestRadio", "v1")->set_active(true);
	EXPECT_EQ(value_seen, 10);
}

TEST(Actions, SensitivityOfListsGroupsAndAll)
{
	Glib::RefPtr<Gtk::ActionGroup> g = ActionManager::create_action_group(nullptr, "ActTestSens");
	std::vector<Glib::RefPtr<Gtk::Action> > list;
	list.push_back(ActionManager::register_action(g, "a", "A", [] {}));
	list.push_back(ActionManager::register_action(g, "b", "B", [] {}));
	Glib::RefPtr<Gtk::Action> c = ActionManager::register_action(g, "c", "C", [] {});

	ActionManager::set_sensitive(list, false);
	EXPECT_FALSE(list[0]->get_sensitive());
	EXPECT_FALSE(list[1]->get_sensitive());
	EXPECT_TRUE(c->get_sensitive());

	/* a group switch reaches each action, so one action can be switched back after it */
	ActionManager::set_sensitive(g, false);
	EXPECT_FALSE(c->get_sensitive());
	c->set_sensitive(true);
	EXPECT_TRUE(c->is_sensitive());

	/* lock: everything sensitive goes off and comes back, the rest stays as it was */
	ActionManager::set_sensitive(list, true);
	list[1]->set_sensitive(false);
	std::unique_ptr<ActionManager::ActionStates> record = ActionManager::disable_active_actions();
	EXPECT_FALSE(list[0]->get_sensitive());
	EXPECT_FALSE(c->get_sensitive());
	ActionManager::enable_active_actions(*record);
	EXPECT_TRUE(list[0]->get_sensitive());
	EXPECT_TRUE(c->get_sensitive());
	EXPECT_FALSE(list[1]->get_sensitive());
}

TEST(Actions, MenusFromDefinitionRunActions)
{
	Counter saved;
	Glib::RefPtr<Gtk::ActionGroup> g = ActionManager::create_action_group(nullptr, "ActTestMenu");
	ActionManager::register_action(g, "File", "File");
	ActionManager::register_action(g, "save", "Save", sigc::mem_fun(saved, &Counter::bump));
	ActionManager::ui_manager->add_ui_from_string(
		"<ui>"
		"  <menubar name='TestMain'>"
		"    <menu action='File'><menuitem action='save'/></menu>"
		"  </menubar>"
		"  <popup name='TestPopup'><menuitem action='save'/></popup>"
		"</ui>");
	ActionManager::ui_manager->ensure_update();

	EXPECT_TRUE(dynamic_cast<Gtk::MenuBar*>(ActionManager::get_widget("/TestMain")));
	EXPECT_TRUE(dynamic_cast<Gtk::Menu*>(ActionManager::get_widget("/TestPopup")));
	Gtk::MenuItem* item = dynamic_cast<Gtk::MenuItem*>(ActionManager::get_widget("/TestPopup/save"));
	ASSERT_TRUE(item);
	item->activate();
	EXPECT_EQ(saved.n, 1);
	EXPECT_EQ(ActionManager::get_widget("/NotThere"), nullptr);
}

TEST(Actions, LaterGroupOfTheSameNameWins)
{
	Counter first, second;
	Glib::RefPtr<Gtk::ActionGroup> g1 = ActionManager::create_action_group(nullptr, "ActTestSame");
	ActionManager::register_action(g1, "go", "Go", sigc::mem_fun(first, &Counter::bump));
	Glib::RefPtr<Gtk::ActionGroup> g2 = ActionManager::create_action_group(nullptr, "ActTestSame");
	ActionManager::register_action(g2, "go", "Go", sigc::mem_fun(second, &Counter::bump));
	ActionManager::do_action("ActTestSame", "go");
	EXPECT_EQ(first.n, 0);
	EXPECT_EQ(second.n, 1);
	/* dropping the newer group uncovers the older one, in the menus too */
	ActionManager::drop_action_group(g2);
	ActionManager::do_action("ActTestSame", "go");
	EXPECT_EQ(first.n, 1);
	std::vector<Glib::RefPtr<Gtk::ActionGroup> > in_menus = ActionManager::ui_manager->get_action_groups();
	EXPECT_NE(std::find(in_menus.begin(), in_menus.end(), g1), in_menus.end());
	EXPECT_EQ(std::find(in_menus.begin(), in_menus.end(), g2), in_menus.end());
	/* dropping a shadowed group is quiet and leaves the newest in place */
	Glib::RefPtr<Gtk::ActionGroup> g3 = ActionManager::create_action_group(nullptr, "ActTestSame");
	ActionManager::drop_action_group(g1);
	EXPECT_EQ(ActionManager::get_action_group("ActTestSame"), g3);
}


/* Groups are told apart by their names' bytes, as the toolkit tells them
 * apart: names that a collation takes for one (the same letter composed and
 * decomposed, a ligature and its letters) are two groups, each with its own
 * actions, and neither takes the other's place in the menus. */
TEST(Actions, GroupsOfNamesThatCollateAlikeAreApart)
{
	struct Pair {
		const char* one;
		const char* other;
	};
	const Pair pairs[] = {
		{ "ActTestCaf\xc3\xa9", "ActTestCafe\xcc\x81" },   /* e-acute composed, then e and the combining accent */
		{ "ActTest\xef\xac\x81lters", "ActTestfilters" }, /* the fi ligature, then f and i */
	};
	for (Pair const& p : pairs) {
		Counter one, other;
		Glib::RefPtr<Gtk::ActionGroup> g1 = ActionManager::create_action_group(nullptr, p.one);
		ActionManager::register_action(g1, "go", "Go", sigc::mem_fun(one, &Counter::bump));
		Glib::RefPtr<Gtk::ActionGroup> g2 = ActionManager::create_action_group(nullptr, p.other);
		ActionManager::register_action(g2, "go", "Go", sigc::mem_fun(other, &Counter::bump));
		EXPECT_EQ(ActionManager::get_action_group(p.one), g1) << p.one;
		EXPECT_EQ(ActionManager::get_action_group(p.other), g2) << p.other;
		EXPECT_TRUE(ActionManager::do_action(p.one, "go"));
		EXPECT_EQ(one.n, 1) << p.one;
		EXPECT_EQ(other.n, 0) << p.other;
		std::vector<Glib::RefPtr<Gtk::ActionGroup> > in_menus = ActionManager::ui_manager->get_action_groups();
		EXPECT_NE(std::find(in_menus.begin(), in_menus.end(), g1), in_menus.end()) << p.one;
		EXPECT_NE(std::find(in_menus.begin(), in_menus.end(), g2), in_menus.end()) << p.other;
		ActionManager::drop_action_group(g2);
		ActionManager::drop_action_group(g1);
	}
}
TEST(Actions, GroupKeptOutOfTheMenusLeavesThemToTheOneBefore)
{
	Counter menus, own;
	Glib::RefPtr<Gtk::ActionGroup> served = ActionManager::create_action_group(nullptr, "ActTestServed");
	ActionManager::register_action(served, "ActTestMenuTop", "Top");
	ActionManager::register_action(served, "act-test-step", "Step", sigc::mem_fun(menus, &Counter::bump));
	ActionManager::ui_manager->add_ui_from_string(
		"<ui><popup name='ActTestKeptOut'><menuitem action='act-test-step'/></popup></ui>");
	/* a later window's own group with an action of the same name */
	Glib::RefPtr<Gtk::ActionGroup> copy = ActionManager::create_action_group(nullptr, "ActTestCopy");
	ActionManager::register_action(copy, "act-test-step", "Step", sigc::mem_fun(own, &Counter::bump));
	ActionManager::keep_out_of_menus(copy);
	ActionManager::ui_manager->ensure_update();

	Gtk::MenuItem* item = dynamic_cast<Gtk::MenuItem*>(ActionManager::get_widget("/ActTestKeptOut/act-test-step"));
	ASSERT_TRUE(item);
	item->activate();
	EXPECT_EQ(menus.n, 1) << "the menu item left the group it served";
	EXPECT_EQ(own.n, 0);
	std::vector<Glib::RefPtr<Gtk::ActionGroup> > in_menus = ActionManager::ui_manager->get_action_groups();
	EXPECT_EQ(std::find(in_menus.begin(), in_menus.end(), copy), in_menus.end());
	/* kept out, the group still works by its name */
	ActionManager::do_action("ActTestCopy", "act-test-step");
	EXPECT_EQ(own.n, 1);

	/* of two groups of one name, keeping the newer out brings the older back; dropping
	 * the newer then puts nothing back twice */
	Glib::RefPtr<Gtk::ActionGroup> older = ActionManager::create_action_group(nullptr, "ActTestTwice");
	Glib::RefPtr<Gtk::ActionGroup> newer = ActionManager::create_action_group(nullptr, "ActTestTwice");
	ActionManager::keep_out_of_menus(newer);
	in_menus = ActionManager::ui_manager->get_action_groups();
	EXPECT_EQ(std::count(in_menus.begin(), in_menus.end(), older), 1);
	EXPECT_EQ(std::count(in_menus.begin(), in_menus.end(), newer), 0);
	ActionManager::drop_action_group(newer);
	in_menus = ActionManager::ui_manager->get_action_groups();
	EXPECT_EQ(std::count(in_menus.begin(), in_menus.end(), older), 1);
	/* and an older group kept out is not put back when the newer one goes */
	Glib::RefPtr<Gtk::ActionGroup> latest = ActionManager::create_action_group(nullptr, "ActTestTwice");
	ActionManager::keep_out_of_menus(older);
	ActionManager::drop_action_group(latest);
	in_menus = ActionManager::ui_manager->get_action_groups();
	EXPECT_EQ(std::count(in_menus.begin(), in_menus.end(), older), 0);
}

TEST(Actions, AllActionsListedInParallel)
{
	Glib::RefPtr<Gtk::ActionGroup> g = ActionManager::create_action_group(nullptr, "ActTestAll");
	ActionManager::register_action(g, "zeta", "Zeta", [] {});
	ActionManager::register_action(g, "alpha", "Alpha", [] {});
	std::vector<std::string> paths, labels, tips, keys;
	std::vector<Glib::RefPtr<Gtk::Action> > acts;
	ActionManager::get_all_actions(paths, labels, tips, keys, acts);
	ASSERT_EQ(paths.size(), labels.size());
	ASSERT_EQ(paths.size(), keys.size());
	ASSERT_EQ(paths.size(), acts.size());
	auto alpha = std::find(paths.begin(), paths.end(), "<Actions>/ActTestAll/alpha");
	auto zeta = std::find(paths.begin(), paths.end(), "<Actions>/ActTestAll/zeta");
	ASSERT_NE(alpha, paths.end());
	ASSERT_NE(zeta, paths.end());
	EXPECT_LT(alpha, zeta) << "sorted by name within a group";
	size_t const n = alpha - paths.begin();
	EXPECT_EQ(labels[n], "Alpha");
	EXPECT_EQ(keys[n], ActionManager::unbound_string);
	EXPECT_EQ(acts[n]->get_name(), "alpha");
}

/* A menus file may name actions that are registered later, or not in this
 * build: their items are left out, the items after them are still built, the
 * builder does not complain at each rebuild, and the real action takes the
 * item over once it exists. */
TEST(Actions, ItemsOfMissingActionsAreLeftOut)
{
	Counter ran;
	Glib::RefPtr<Gtk::ActionGroup> g = ActionManager::create_action_group(nullptr, "ActTestLate");
	ActionManager::register_action(g, "LateMenu", "Late");
	ActionManager::register_action(g, "present", "Present", sigc::mem_fun(ran, &Counter::bump));
	ActionManager::register_action(g, "also-present", "Also Present", sigc::mem_fun(ran, &Counter::bump));

	testing::internal::CaptureStderr();
	ActionManager::add_menus(
		"<ui>"
		"  <menubar name='LateMain'>"
		"    <menu action='LateMenu'>"
		"      <menuitem action='not-yet'/>"
		"      <menuitem action='present'/>"
		"      <menu action='NoSuchSubmenu'><menuitem action='also-present'/></menu>"
		"      <menuitem action='registered-later'/>"
		"      <menuitem action='also-present'/>"
		"    </menu>"
		"  </menubar>"
		"</ui>");
	ActionManager::ui_manager->ensure_update();
	/* each new group makes the builder look at every item again */
	for (int i = 0; i < 3; ++i) {
		ActionManager::create_action_group(nullptr, "ActTestLateExtra" + std::to_string(i));
		ActionManager::ui_manager->ensure_update();
	}
	std::string const said = testing::internal::GetCapturedStderr();
	EXPECT_EQ(said.find("missing action"), std::string::npos) << said;
	EXPECT_EQ(ActionManager::actions_missing_in_menus(), (std::set<std::string>{ "not-yet", "NoSuchSubmenu", "registered-later" }));
	EXPECT_THROW(ActionManager::add_menus("<ui><menubar name='Broken'>"), Glib::MarkupError);
	/* the stand-ins are nobody's actions: no group but the stand-ins holds them */
	EXPECT_FALSE(ActionManager::in_menu_builder("not-yet"));
	EXPECT_FALSE(ActionManager::in_menu_builder("NoSuchSubmenu"));
	EXPECT_TRUE(ActionManager::in_menu_builder("present"));
	EXPECT_FALSE(ActionManager::get_action("ActTestLate", "not-yet", false));

	/* a window showing all it holds leaves them out of sight */
	if (Gtk::Widget* bar = ActionManager::get_widget("/LateMain")) {
		bar->show_all();
		if (Gtk::MenuItem* top = dynamic_cast<Gtk::MenuItem*>(ActionManager::get_widget("/LateMain/LateMenu"))) {
			ASSERT_TRUE(top->get_submenu());
			top->get_submenu()->show_all();
		}
	}
	auto shown = [](char const* path) {
		Gtk::Widget* w = ActionManager::get_widget(path);
		return w && w->get_visible();
	};
	auto item = [](char const* path) { return dynamic_cast<Gtk::MenuItem*>(ActionManager::get_widget(path)); };
	EXPECT_FALSE(shown("/LateMain/LateMenu/not-yet"));
	EXPECT_FALSE(shown("/LateMain/LateMenu/NoSuchSubmenu"));
	EXPECT_FALSE(shown("/LateMain/LateMenu/registered-later"));
	/* the items after a missing one are built and work */
	for (char const* path : { "/LateMain/LateMenu/present", "/LateMain/LateMenu/also-present" }) {
		ASSERT_TRUE(item(path)) << path;
		EXPECT_TRUE(shown(path)) << path;
		item(path)->activate();
	}
	EXPECT_EQ(ran.n, 2);

	/* registered later in a group of its own, the action takes its item over */
	Glib::RefPtr<Gtk::ActionGroup> later = ActionManager::create_action_group(nullptr, "ActTestLater");
	ActionManager::register_action(later, "registered-later", "Registered Later", sigc::mem_fun(ran, &Counter::bump));
	ActionManager::ui_manager->ensure_update();
	ASSERT_TRUE(item("/LateMain/LateMenu/registered-later"));
	EXPECT_TRUE(shown("/LateMain/LateMenu/registered-later"));
	item("/LateMain/LateMenu/registered-later")->activate();
	EXPECT_EQ(ran.n, 3);
}

/* A group made when first needed: a look-up of the group or of one of its
 * actions runs its maker once; while makers are held off (key bindings
 * being tied) nothing is made; an empty maker removes one. */
TEST(Actions, GroupMakersRunOnTheFirstLookUp)
{
	int made = 0;
	auto maker = [&made](std::string const& name) {
		return [&made, name]() {
			++made;
			Glib::RefPtr<Gtk::ActionGroup> g = ActionManager::create_action_group(nullptr, name);
			ActionManager::register_action(g, "go", "Go", sigc::slot<void>([] {}));
			/* a look-up of its own group while it is being made finds what is there */
			EXPECT_TRUE(ActionManager::get_action_group(name));
		};
	};

	ActionManager::set_group_maker("ActTestMade", maker("ActTestMade"));
	bool const was = ActionManager::set_group_makers_enabled(false);
	EXPECT_TRUE(was);
	EXPECT_FALSE(ActionManager::get_action("ActTestMade", "go", false));
	EXPECT_EQ(made, 0);
	ActionManager::set_group_makers_enabled(true);

	struct Case {
		const char* what;
		std::function<bool()> look;
	};
	ActionManager::set_group_maker("ActTestMade2", maker("ActTestMade2"));
	const Case cases[] = {
		{ "an action", [] { return (bool) ActionManager::get_action("ActTestMade", "go", false); } },
		{ "an action by path", [] { return (bool) ActionManager::get_action("ActTestMade/go", false); } },
		{ "the group", [] { return (bool) ActionManager::get_action_group("ActTestMade2"); } },
	};
	for (Case const& c : cases) {
		EXPECT_TRUE(c.look()) << c.what;
	}
	EXPECT_EQ(made, 2) << "each maker runs once";
	EXPECT_TRUE(ActionManager::get_action("ActTestMade", "go", false));
	EXPECT_EQ(made, 2);

	/* a removed maker makes nothing */
	ActionManager::set_group_maker("ActTestNeverMade", maker("ActTestNeverMade"));
	ActionManager::set_group_maker("ActTestNeverMade", std::function<void()>());
	EXPECT_FALSE(ActionManager::get_action_group("ActTestNeverMade"));
	EXPECT_EQ(made, 2);
}

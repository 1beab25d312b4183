/* The group-tab strip's gestures, menu, group operations and colours, on a
 * strip of plain rows (one route per row, fixed heights) with real widgets
 * and events, over a session of the dummy backend. */

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/window.h>

#include "velmor/mixer/track.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/session/session.h"

#include "zedor2ezu/colors.h"
#include "zedor2ezu/keyboard.h"

#include "app/ui/velmor_ui.h"
#include "config/gui_object_state.h"
#include "dialogs/routes/route_group_colors.h"
#include "editing/lists/group_tabs.h"
#include "utils/utils.h"
#include "dialogs/routes/route_group_dialog.h"

#include "../../common/program_fixture.h"
#include "../../common/test_support.h"

using namespace VELMOR;
using Zedor2ezu::Keyboard;

namespace {

std::string home;
VELMOR_UI* app = nullptr;
Session* session = nullptr;

/* a vertical strip over rows of 20 pixels each */
class RowTabs : public GroupTabs
{
public:
	std::vector<std::shared_ptr<Route>> rows;
	RouteList selection;
	static constexpr int row_height = 20;

	double visible_extent () const override { return get_height (); }
	double primary_coordinate (double, double y) const override { return y + offset (); }
	std::vector<Row> strip_rows () const
	{
		std::vector<Row> v;
		for (std::shared_ptr<Route> const& r : rows) {
			v.push_back ({ r, row_height });
		}
		return v;
	}
	TabList compute_tabs () const override { return tabs_of_rows (strip_rows ()); }
	RouteList routes_for_tab (Tab const* t) const override { return routes_centred_in (t, strip_rows ()); }
	RouteList selected_routes () const override { return selection; }

protected:
	void draw_tab (Cairo::RefPtr<Cairo::Context> const& cr, Tab const& t) override
	{
		cr->rectangle (0, t.start - offset (), get_width (), t.end - t.start);
		cr->fill ();
	}
};

std::vector<std::string>
labels (Gtk::Menu& m)
{
	std::vector<std::string> v;
	for (Gtk::MenuItem& i : m.items ()) {
		Gtk::Label* l = dynamic_cast<Gtk::Label*> (i.get_child ());
		v.push_back (l ? std::string (l->get_text ()) : std::string ());
	}
	return v;
}

Gtk::MenuItem*
item (Gtk::Menu& m, std::string const& label)
{
	for (Gtk::MenuItem& i : m.items ()) {
		Gtk::Label* l = dynamic_cast<Gtk::Label*> (i.get_child ());
		if (l && l->get_text () == label) {
			return &i;
		}
	}
	return nullptr;
}

} // namespace

class GroupTabsTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::start_with_session ("praxel-group-tabs", "praxel-group-tabs-test", home, app, session));
	}
	static void TearDownTestSuite () { program_fixture::unload_and_remove_home (app, home); }

protected:
	void SetUp () override
	{
		AudioTrackList tl = session->new_audio_track (1, 2, nullptr, 5, "Row", PresentationInfo::max_order, Normal, false);
		ASSERT_EQ (tl.size (), 5u);
		for (std::shared_ptr<AudioTrack> const& t : tl) {
			_tabs.rows.push_back (t);
		}
		_tabs.set_session (session);
		_window.add (_tabs);
		_window.set_default_size (20, 5 * RowTabs::row_height + 40);
		_window.show_all ();
		ASSERT_TRUE (program_fixture::wait_for ([this] { return _tabs.get_mapped () && _tabs.get_height () >= 5 * RowTabs::row_height; }, 5000));
	}
	void TearDown () override
	{
		for (RouteGroup* g : std::list<RouteGroup*> (session->route_groups ())) {
			session->remove_route_group (g);
		}
		std::shared_ptr<RouteList> rl (new RouteList (_tabs.rows.begin (), _tabs.rows.end ()));
		session->remove_routes (rl);
		for (std::shared_ptr<VCA> const& v : session->vca_manager ().vcas ()) {
			session->vca_manager ().remove_vca (v);
		}
		program_fixture::iterate_for (20);
	}

	bool send (GdkEventType type, double y, guint button = 1, guint state = 0) { return test_support::send_pointer (_tabs, type, 2, y, button, state); }
	void click (double y)
	{
		send (GDK_BUTTON_PRESS, y);
		send (GDK_BUTTON_RELEASE, y);
	}
	void drag (double from, double to)
	{
		send (GDK_BUTTON_PRESS, from);
		for (int i = 1; i <= 4; ++i) {
			send (GDK_MOTION_NOTIFY, from + (to - from) * i / 4);
		}
		ASSERT_NE (_tabs.dragging (), nullptr);
		send (GDK_BUTTON_RELEASE, to);
		EXPECT_EQ (_tabs.dragging (), nullptr);
	}
	RouteGroup* group_of (int rows_from, int rows_to, std::string const& name)
	{
		RouteGroup* g = session->new_route_group (name);
		for (int i = rows_from; i < rows_to; ++i) {
			g->add (_tabs.rows[i]);
		}
		_tabs.queue_draw ();
		program_fixture::iterate_for (20);
		return g;
	}
	/* the open new-group dialog answered: a name and OK, or Cancel */
	void answer (std::string const& name, bool ok = true)
	{
		RouteGroupDialog* d = _tabs.new_group_dialog ();
		ASSERT_NE (d, nullptr) << "a new-group dialog";
		d->name_entry ().set_text (name);
		d->response (ok ? Gtk::RESPONSE_OK : Gtk::RESPONSE_CANCEL);
		program_fixture::iterate_for (20);
		EXPECT_EQ (_tabs.new_group_dialog (), nullptr);
	}

	Gtk::Window _window;
	RowTabs _tabs;
};

/* a click (press and release in place) switches the group; a click on empty
 * strip makes no group and asks nothing */
TEST_F (GroupTabsTest, AClickSwitchesTheGroupOnlyOnATab)
{
	RouteGroup* g = group_of (1, 3, "Drums");
	ASSERT_TRUE (g->is_active ());
	click (30);
	EXPECT_FALSE (g->is_active ());
	click (30);
	EXPECT_TRUE (g->is_active ());
	click (90);
	EXPECT_EQ (_tabs.new_group_dialog (), nullptr);
	EXPECT_EQ (session->route_groups ().size (), 1u);
	/* a middle button does nothing */
	send (GDK_BUTTON_PRESS, 30, 2);
	EXPECT_EQ (_tabs.dragging (), nullptr);
	send (GDK_BUTTON_RELEASE, 30, 2);
	EXPECT_TRUE (g->is_active ());
}

/* a drag where no tab is makes a group of the rows whose middles it holds;
 * a cancelled dialog adds nothing */
TEST_F (GroupTabsTest, ADragOverEmptyStripMakesAGroupOfItsRows)
{
	drag (5, 55);
	answer ("Strings", false);
	EXPECT_TRUE (session->route_groups ().empty ()) << "cancelled";

	drag (5, 55);
	answer ("Strings");
	ASSERT_EQ (session->route_groups ().size (), 1u);
	RouteGroup* g = session->route_groups ().front ();
	EXPECT_EQ (g->name (), "Strings");
	for (int i = 0; i < 5; ++i) {
		EXPECT_EQ (_tabs.rows[i]->route_group () == g, i < 3) << "row " << i;
	}
	/* a drag that holds no row's middle asks nothing */
	drag (62, 68);
	EXPECT_EQ (_tabs.new_group_dialog (), nullptr);
}

/* a new tab stops at its neighbour's edge and at the ends of the strip; a
 * tab dragged past its anchor turns round */
TEST_F (GroupTabsTest, ADraggedTabStaysBetweenItsNeighbours)
{
	group_of (2, 3, "Mid");
	struct Case {
		double from, to;
		double start, end;
	} const cases[] = {
		{ 10, 70, 10, 40 },   /* down into the tab below: stops at its start */
		{ 30, -50, 0, 30 },   /* up past the top: stops at 0, turned round */
		{ 85, 900, 85, -1 },  /* down past the end: the extent (-1) */
	};
	for (Case const& c : cases) {
		send (GDK_BUTTON_PRESS, c.from);
		send (GDK_MOTION_NOTIFY, c.to);
		ASSERT_NE (_tabs.dragging (), nullptr);
		EXPECT_TRUE (_tabs.drag_is_new ());
		EXPECT_DOUBLE_EQ (_tabs.dragging ()->start, c.start) << c.from << " to " << c.to;
		EXPECT_DOUBLE_EQ (_tabs.dragging ()->end, c.end < 0 ? _tabs.extent () : c.end) << c.from << " to " << c.to;
		/* back to where it began: a click, which makes nothing */
		send (GDK_MOTION_NOTIFY, c.from);
		send (GDK_BUTTON_RELEASE, c.from);
		if (_tabs.new_group_dialog ()) {
			answer ("x", false);
		}
	}
	EXPECT_EQ (session->route_groups ().size (), 1u);
}

/* growing a tab adds the row it then covers; shrinking it takes away only
 * the rows it covered at the press; shrinking it to nothing changes nothing */
TEST_F (GroupTabsTest, DraggingATabsEndChangesItsGroupsRows)
{
	RouteGroup* g = group_of (1, 3, "Keys");
	/* a member outside the tab's rows (not shown beside it) stays */
	std::shared_ptr<AudioTrack> other = session->new_audio_track (1, 2, nullptr, 1, "Elsewhere", PresentationInfo::max_order, Normal, false).front ();
	g->add (other);
	drag (58, 78);
	EXPECT_EQ (_tabs.rows[3]->route_group (), g) << "grown by a row";
	drag (22, 45);
	EXPECT_EQ (_tabs.rows[1]->route_group (), nullptr) << "its first row left";
	EXPECT_EQ (_tabs.rows[2]->route_group (), g);
	EXPECT_EQ (other->route_group (), g) << "not covered at the press: stays";
	const size_t members = g->size ();
	drag (78, 41);
	EXPECT_EQ (g->size (), members) << "no row left under the tab: nothing changes";
	EXPECT_TRUE (g->is_active ()) << "a drag is not a click";
	std::shared_ptr<RouteList> rl (new RouteList { other });
	session->remove_routes (rl);
}

/* a press at a tab's end is not on it (it is on the next tab when that one
 * starts there); a press at its start is */
TEST_F (GroupTabsTest, APressAtATabsEndFindsTheNextTab)
{
	RouteGroup* a = group_of (0, 2, "A");
	RouteGroup* b = group_of (2, 4, "B");
	click (40);
	EXPECT_TRUE (a->is_active ());
	EXPECT_FALSE (b->is_active ());
	click (0);
	EXPECT_FALSE (a->is_active ());
}

/* the right button: with the tertiary modifier alone the group goes, with
 * the primary one its dialog opens, otherwise the menu */
TEST_F (GroupTabsTest, TheRightButtonsModifiersChooseWhatHappens)
{
	RouteGroup* g = group_of (0, 2, "Brass");
	send (GDK_BUTTON_PRESS, 10, 3, Keyboard::PrimaryModifier);
	RouteGroupDialog* edit = nullptr;
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		if (RouteGroupDialog* d = dynamic_cast<RouteGroupDialog*> (w)) {
			edit = d->get_visible () && d->group () == g ? d : edit;
		}
	}
	ASSERT_NE (edit, nullptr) << "the group's dialog";
	edit->response (Gtk::RESPONSE_OK);
	program_fixture::iterate_for (20);

	send (GDK_BUTTON_PRESS, 10, 3, Keyboard::PrimaryModifier | Keyboard::TertiaryModifier);
	ASSERT_NE (_tabs.menu (), nullptr) << "any other combination: the menu";
	EXPECT_NE (item (*_tabs.menu (), "Remove Group"), nullptr);
	_tabs.menu ()->popdown ();
	EXPECT_EQ (session->route_groups ().size (), 1u);

	send (GDK_BUTTON_PRESS, 10, 3, Keyboard::TertiaryModifier);
	EXPECT_TRUE (session->route_groups ().empty ()) << "removed at once";
	EXPECT_EQ (_tabs.rows[0]->route_group (), nullptr);
}

/* a dialog of the strip is deleted once whatever ends it: a second answer
 * before it is gone, or its group removed and then its close box; a new
 * group taken by the session stays the session's */
TEST_F (GroupTabsTest, ItsDialogsGoOnceWhateverEndsThem)
{
	auto shown = [] () -> RouteGroupDialog* {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			if (RouteGroupDialog* d = dynamic_cast<RouteGroupDialog*> (w)) {
				if (d->get_visible ()) {
					return d;
				}
			}
		}
		return nullptr;
	};
	auto count_deletes = [] (RouteGroupDialog& d, int& deletes) {
		d.add_destroy_notify_callback (&deletes, [] (void* p) -> void* { ++*static_cast<int*> (p); return nullptr; });
	};

	/* New, then Cancel before the dialog is gone */
	RouteList const two { _tabs.rows[0], _tabs.rows[1] };
	_tabs.run_new_group_dialog (&two, false);
	RouteGroupDialog* d = _tabs.new_group_dialog ();
	ASSERT_NE (d, nullptr);
	int deletes = 0;
	count_deletes (*d, deletes);
	d->name_entry ().set_text ("Strings");
	d->response (Gtk::RESPONSE_OK);
	d->response (Gtk::RESPONSE_CANCEL);
	program_fixture::iterate_for (20);
	EXPECT_EQ (deletes, 1);
	RouteGroup* g = session->route_group_by_name ("Strings");
	ASSERT_NE (g, nullptr) << "the session keeps the group";
	EXPECT_EQ (_tabs.rows[0]->route_group (), g);

	/* the edit dialog: its group removed, then its close box */
	_tabs.edit_group (g);
	d = shown ();
	ASSERT_NE (d, nullptr);
	ASSERT_EQ (d->group (), g);
	deletes = 0;
	count_deletes (*d, deletes);
	_tabs.remove_group (g);
	EXPECT_EQ (d->group (), nullptr);
	d->response (Gtk::RESPONSE_DELETE_EVENT);
	program_fixture::iterate_for (20);
	EXPECT_EQ (deletes, 1);
	EXPECT_EQ (shown (), nullptr);
	EXPECT_EQ (session->route_group_by_name ("Strings"), nullptr);
}

/* the menu's shape: on the strip the new-group submenus follow the group's
 * items, for a list they come first; a group without a master offers the
 * VCA submenu, one with a master the item that drops it */
TEST_F (GroupTabsTest, TheMenuFollowsWhereItWasAskedFor)
{
	RouteGroup* g = group_of (0, 2, "Choir");
	std::vector<std::string> const on_tab = labels (*_tabs.get_menu (g, true));
	std::vector<std::string> const expected { "Edit Group...", "Collect Group", "Remove Group", "", "Assign Group to VCA...", "", "Add New Subgroup Bus",
		                                      "Add New Aux Bus (pre-fader)", "Add New Aux Bus (post-fader)", "", "Create New Group From...",
		                                      "Create New Group with Master From...", "", "Assign Selection to VCA...", "Assign Record Enabled to VCA...",
		                                      "Assign Soloed to VCA...", "", "Enable All Groups", "Disable All Groups" };
	EXPECT_EQ (on_tab, expected);
	std::vector<std::string> const in_list = labels (*_tabs.get_menu (g, false));
	ASSERT_GE (in_list.size (), 3u);
	EXPECT_EQ (in_list[0], "Create New Group From...");
	EXPECT_EQ (in_list[1], "Create New Group with Master From...");
	EXPECT_EQ (in_list[2], "");
	std::vector<std::string> const empty = labels (*_tabs.get_menu (nullptr, true));
	EXPECT_EQ (std::find (empty.begin (), empty.end (), "Edit Group..."), empty.end ());
	EXPECT_EQ (empty.front (), "Create New Group From...");

	/* an unnamed master is listed by its number */
	std::shared_ptr<VCA> v = session->vca_manager ().create_vca (1).front ();
	v->set_name ("");
	Gtk::MenuItem* assign = item (*_tabs.get_menu (g, true), "Assign Group to VCA...");
	ASSERT_TRUE (assign && assign->get_submenu ());
	std::vector<std::string> const masters = labels (*assign->get_submenu ());
	EXPECT_EQ (masters, (std::vector<std::string> { "New", "VCA " + std::to_string (v->number ()) }));
	/* assigned: the master takes the group's name, the menu offers to drop it */
	_tabs.assign_group_to_master (g, v->number (), true);
	EXPECT_EQ (v->name (), "Choir");
	std::vector<std::string> const slaved = labels (*_tabs.get_menu (g, true));
	EXPECT_NE (std::find (slaved.begin (), slaved.end (), "Drop Group from VCA..."), slaved.end ());
	EXPECT_EQ (std::find (slaved.begin (), slaved.end (), "Assign Group to VCA..."), slaved.end ());
	item (*_tabs.get_menu (g, true), "Drop Group from VCA...")->activate ();
	EXPECT_FALSE (g->slaved ());
}

/* "New" of the selection's VCA submenu: a master named "Selection" over
 * the selected routes; with none selected a master with the engine's name
 * and no member. "Create New Group From..." "Selection..." with nothing
 * selected opens no dialog. */
TEST_F (GroupTabsTest, TheSelectionGoesToANewMaster)
{
	_tabs.selection = RouteList { _tabs.rows[0], _tabs.rows[2], _tabs.rows[4] };
	_tabs.assign_selection_to_master (0);
	ASSERT_EQ (session->vca_manager ().vcas ().size (), 1u);
	std::shared_ptr<VCA> v = session->vca_manager ().vcas ().back ();
	EXPECT_EQ (v->name (), "Selection");
	for (int i = 0; i < 5; ++i) {
		EXPECT_EQ (_tabs.rows[i]->assigned_to (&session->vca_manager (), v), i % 2 == 0) << "row " << i;
	}
	_tabs.selection.clear ();
	_tabs.assign_selection_to_master (0);
	ASSERT_EQ (session->vca_manager ().vcas ().size (), 2u);
	EXPECT_NE (session->vca_manager ().vcas ().back ()->name (), "Selection");

	_tabs.new_from_selection (false);
	EXPECT_EQ (_tabs.new_group_dialog (), nullptr);
}

/* The groups and masters made from what is armed or soloed: exactly the
 * armed tracks, exactly the soloed routes (a bus among them, the master
 * bus never), through the menu's items; with a master the new group goes
 * to a new VCA named after it. */
TEST_F (GroupTabsTest, ArmedAndSoloedRoutesMakeGroupsAndGoToMasters)
{
	RouteList buses = session->new_audio_route (2, 2, nullptr, 1, "Bus", PresentationInfo::AudioBus, PresentationInfo::max_order);
	ASSERT_EQ (buses.size (), 1u);
	std::shared_ptr<Route> bus = buses.front ();
	for (int i : { 1, 3 }) {
		_tabs.rows[i]->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
	}
	_tabs.rows[2]->solo_control ()->set_value (1, ZELT::Controllable::NoGroup);
	bus->solo_control ()->set_value (1, ZELT::Controllable::NoGroup);
	ASSERT_TRUE (program_fixture::wait_for (
	    [this, bus] { return _tabs.rows[1]->rec_enable_control ()->get_value () != 0 && _tabs.rows[3]->rec_enable_control ()->get_value () != 0 && bus->soloed (); },
	    5000));
	RouteList const armed { _tabs.rows[1], _tabs.rows[3] };
	RouteList const soloed { _tabs.rows[2], bus };
	auto names = [] (RouteList const& rl) {
		std::vector<std::string> v;
		for (std::shared_ptr<Route> const& r : rl) {
			v.push_back (r->name ());
		}
		std::sort (v.begin (), v.end ());
		return v;
	};
	EXPECT_EQ (names (_tabs.get_rec_enabled ()), names (armed));
	EXPECT_EQ (names (_tabs.get_soloed ()), names (soloed)) << "the master bus, soloed by what feeds it or not, is not listed";

	struct Case {
		const char* submenu;
		const char* item;
		RouteList const& routes;
		bool with_master;
	};
	const Case cases[] = {
		{ "Create New Group From...", "Record Enabled...", armed, false },
		{ "Create New Group From...", "Soloed...", soloed, false },
		{ "Create New Group with Master From...", "Record Enabled...", armed, true },
		{ "Create New Group with Master From...", "Soloed...", soloed, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::string (c.submenu) + " " + c.item);
		const size_t groups = session->route_groups ().size ();
		const size_t masters = session->vca_manager ().vcas ().size ();
		Gtk::MenuItem* sub = item (*_tabs.get_menu (nullptr, true), c.submenu);
		ASSERT_TRUE (sub && sub->get_submenu ());
		Gtk::MenuItem* from = item (*sub->get_submenu (), c.item);
		ASSERT_TRUE (from);
		from->activate ();
		const std::string name = std::string (c.item, std::string (c.item).find ('.')) + (c.with_master ? " mastered" : "");
		answer (name);
		ASSERT_EQ (session->route_groups ().size (), groups + 1);
		RouteGroup* g = session->route_groups ().back ();
		EXPECT_EQ (g->name (), name);
		EXPECT_EQ (names (*g->route_list ()), names (c.routes));
		if (c.with_master) {
			ASSERT_EQ (session->vca_manager ().vcas ().size (), masters + 1);
			std::shared_ptr<VCA> v = session->vca_manager ().vcas ().back ();
			EXPECT_EQ (v->name (), name);
			EXPECT_TRUE (g->slaved ());
		} else {
			EXPECT_EQ (session->vca_manager ().vcas ().size (), masters);
		}
		session->remove_route_group (g);
	}

	/* a cancelled dialog adds nothing */
	const size_t groups = session->route_groups ().size ();
	item (*item (*_tabs.get_menu (nullptr, true), "Create New Group From...")->get_submenu (), "Soloed...")->activate ();
	answer ("never", false);
	EXPECT_EQ (session->route_groups ().size (), groups);

	/* "Assign ... to VCA...": "New" makes a master of exactly those routes,
	 * an existing master takes them beside its own */
	for (std::shared_ptr<VCA> const& v : session->vca_manager ().vcas ()) {
		session->vca_manager ().remove_vca (v);
	}
	std::shared_ptr<VCA> existing = session->vca_manager ().create_vca (1, "Existing").front ();
	_tabs.rows[0]->assign (existing);
	std::vector<std::shared_ptr<Route>> all (_tabs.rows.begin (), _tabs.rows.end ());
	all.push_back (bus);
	struct Assign {
		const char* submenu;
		RouteList const& routes;
	};
	const Assign assigns[] = { { "Assign Record Enabled to VCA...", armed }, { "Assign Soloed to VCA...", soloed } };
	for (Assign const& a : assigns) {
		SCOPED_TRACE (a.submenu);
		Gtk::MenuItem* sub = item (*_tabs.get_menu (nullptr, true), a.submenu);
		ASSERT_TRUE (sub && sub->get_submenu ());
		const size_t masters = session->vca_manager ().vcas ().size ();
		item (*sub->get_submenu (), "New")->activate ();
		ASSERT_EQ (session->vca_manager ().vcas ().size (), masters + 1);
		std::shared_ptr<VCA> made = session->vca_manager ().vcas ().back ();
		for (std::shared_ptr<Route> const& r : all) {
			const bool listed = std::find (a.routes.begin (), a.routes.end (), r) != a.routes.end ();
			EXPECT_EQ (r->assigned_to (&session->vca_manager (), made), listed) << r->name ();
		}
		sub = item (*_tabs.get_menu (nullptr, true), a.submenu);
		item (*sub->get_submenu (), "Existing")->activate ();
		for (std::shared_ptr<Route> const& r : all) {
			const bool listed = std::find (a.routes.begin (), a.routes.end (), r) != a.routes.end ();
			EXPECT_EQ (r->assigned_to (&session->vca_manager (), existing), listed || r == _tabs.rows[0]) << r->name ();
		}
		for (std::shared_ptr<Route> const& r : a.routes) {
			r->unassign (existing);
		}
	}
	EXPECT_FALSE (session->master_out ()->assigned_to (&session->vca_manager (), existing));

	for (int i : { 1, 3 }) {
		_tabs.rows[i]->rec_enable_control ()->set_value (0, ZELT::Controllable::NoGroup);
	}
	_tabs.rows[2]->solo_control ()->set_value (0, ZELT::Controllable::NoGroup);
	bus->solo_control ()->set_value (0, ZELT::Controllable::NoGroup);
	session->remove_routes (std::shared_ptr<RouteList> (new RouteList (buses)));
}

/* collecting puts a group's members one after the other from its first */
TEST_F (GroupTabsTest, CollectMovesTheMembersTogether)
{
	struct Case {
		std::vector<int> members;
		std::vector<int> orders; /* of the five rows, afterwards, relative to the first */
	} const cases[] = {
		{ { 1, 3 }, { 0, 1, 3, 2, 4 } },
		{ { 0, 2, 4 }, { 0, 3, 1, 4, 2 } },
	};
	for (Case const& c : cases) {
		/* the rows in order first */
		for (int i = 0; i < 5; ++i) {
			_tabs.rows[i]->set_presentation_order (100 + i);
		}
		RouteGroup* g = session->new_route_group ("C");
		for (int m : c.members) {
			g->add (_tabs.rows[m]);
		}
		const int base = _tabs.rows[0]->presentation_info ().order ();
		_tabs.collect (g);
		for (int i = 0; i < 5; ++i) {
			EXPECT_EQ ((int) _tabs.rows[i]->presentation_info ().order () - base, c.orders[i]) << "row " << i;
		}
		session->remove_route_group (g);
	}
}

/* a group's colour: its own when it has one; else one kept by an older
 * session in the GUI state (moved into the group), else the palette's */
TEST_F (GroupTabsTest, AGroupsColourComesFromItselfTheGuiStateOrThePalette)
{
	GUIObjectState* gs = app->gui_state ();
	ASSERT_NE (gs, nullptr);
	RouteGroup* own = session->new_route_group ("Own");
	own->set_rgba (0x11223344);
	EXPECT_EQ (RouteGroupColors::group_color (own), 0x11223344u);

	RouteGroup* kept = session->new_route_group ("Kept");
	kept->set_rgba (0);
	/* members that share the group's colour show their own until then */
	kept->set_color (true);
	kept->add (_tabs.rows[0]);
	_tabs.rows[0]->presentation_info ().set_color (0x10203040);
	const std::string id = RouteGroupColors::group_gui_id (kept);
	EXPECT_EQ (id, "route_group " + kept->id ().to_s ());
	gs->set_property (id, "color", std::string ("65535:32768:0"));
	int told = 0;
	ZELT::ScopedConnection heard;
	kept->PropertyChanged.connect_same_thread (heard, [&told] (ZELT::PropertyChange const&) { ++told; });
	EXPECT_EQ (RouteGroupColors::group_color (kept), 0xff8000ffu);
	EXPECT_EQ (kept->rgba (), 0xff8000ffu);
	/* the colour moved in is the one the group was already shown in: no one
	 * is told of a change, the members keep theirs */
	EXPECT_EQ (told, 0);
	EXPECT_EQ (_tabs.rows[0]->presentation_info ().color (), 0x10203040u);
	bool missing = false;
	gs->get_string (id, "color", &missing);
	EXPECT_TRUE (missing) << "the node is gone";
	EXPECT_EQ (RouteGroupColors::group_color (kept), 0xff8000ffu);

	/* two groups with no colour anywhere take the palette's next two */
	RouteGroup* first = session->new_route_group ("First");
	RouteGroup* second = session->new_route_group ("Second");
	first->set_rgba (0);
	second->set_rgba (0);
	const uint32_t next = Zedor2ezu::gdk_color_to_rgba (VELMOR_UI_UTILS::round_robin_palette_color (true));
	EXPECT_EQ (RouteGroupColors::group_color (first), next);
	const uint32_t after = Zedor2ezu::gdk_color_to_rgba (VELMOR_UI_UTILS::round_robin_palette_color (true));
	EXPECT_EQ (RouteGroupColors::group_color (second), after);
	EXPECT_EQ (RouteGroupColors::group_color (first), next) << "a group's colour, once given, stays";

	/* a value that cannot be read: a palette colour, and the node goes */
	RouteGroup* bad = session->new_route_group ("Bad");
	bad->set_rgba (0);
	gs->set_property (RouteGroupColors::group_gui_id (bad), "color", std::string ("12:x"));
	EXPECT_NE (RouteGroupColors::group_color (bad), 0u);
	gs->get_string (RouteGroupColors::group_gui_id (bad), "color", &missing);
	EXPECT_TRUE (missing);
}

/* The editor's group tabs on a session of the dummy backend: one tab per
 * run of displayed rows of a group (a hidden row neither takes room nor
 * splits a tab, an ungrouped one ends it), the routes whose rows' middles a
 * tab covers, the routes of the selected rows, a click switching a group,
 * the menu's "Fit to Window", the strip scrolling with the rows and shown
 * as the session's option says. */

#include <algorithm>
#include <string>
#include <vector>

#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtest/gtest.h>

#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/session/session.h"

#include "zedor2ezu/actions.h"

#include "app/ui/velmor_ui.h"
#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "dialogs/routes/route_group_colors.h"
#include "editing/lists/editor_group_tabs.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/vca_time_axis_view.h"

#include "../../common/program_fixture.h"
#include "../../common/test_support.h"
#include "../editor_test_util.h"

using namespace VELMOR;
using editor_test::editor;
using editor_test::row_of;

namespace {

std::string tmpdir;
VELMOR_UI* app = nullptr;
Session* session = nullptr;

const char* const names[] = { "T1", "T2", "T3", "T4" };

EditorGroupTabs&
tabs ()
{
	return *editor ()->group_tabs ();
}

std::vector<GroupTabs::Tab>
computed ()
{
	GroupTabs::TabList const l = tabs ().compute_tabs ();
	return std::vector<GroupTabs::Tab> (l.begin (), l.end ());
}

std::vector<std::string>
labels (Gtk::Menu& m)
{
	std::vector<std::string> out;
	for (Gtk::MenuItem& i : m.items ()) {
		Gtk::Label* l = dynamic_cast<Gtk::Label*> (i.get_child ());
		out.push_back (l ? std::string (l->get_text ()) : std::string ());
	}
	return out;
}

std::vector<std::string>
route_names (RouteList const& rl)
{
	std::vector<std::string> out;
	for (auto const& r : rl) {
		out.push_back (r->name ());
	}
	return out;
}

class EditorGroupTabsTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-egrouptabs", "praxel-egrouptabs-test", tmpdir, app, session));
		for (const char* n : names) {
			ASSERT_EQ (1u, session->new_audio_track (1, 2, 0, 1, n, PresentationInfo::max_order).size ());
		}
		ASSERT_TRUE (editor_test::wait_for ([] {
			for (const char* n : names) {
				if (!row_of (n)) {
					return false;
				}
			}
			return true;
		}));
		ASSERT_TRUE (editor ()->group_tabs ());
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	void SetUp () override
	{
		for (RouteGroup* g : std::list<RouteGroup*> (session->route_groups ())) {
			session->remove_route_group (g);
		}
		for (const char* n : names) {
			RouteTimeAxisView* r = row_of (n);
			editor ()->show_track_in_display (r);
			r->set_height (TimeAxisView::preset_height (TimeAxisView::HeightNormal));
		}
		editor ()->get_selection ().clear_tracks ();
		editor ()->vertical_adjustment.set_value (0);
		editor ()->redisplay_tracks_now ();
		ASSERT_TRUE (editor_test::settle ());
	}

	std::shared_ptr<Route> route (int i) { return row_of (names[i])->route (); }
	int height (int i) { return (int) row_of (names[i])->effective_height (); }
	/* where the row starts along the strip (rows laid out from the first shown one) */
	double top (int i) { return row_of (names[i])->y_position (); }
};

} // namespace

/* The rows' groups, and which rows are hidden, give the tabs: start and end
 * in rows laid end to end from the first displayed one. */
TEST_F (EditorGroupTabsTest, TabsFollowTheDisplayedRowsOfEachGroup)
{
	RouteGroup* a = session->new_route_group ("A");
	RouteGroup* b = session->new_route_group ("B");
	ASSERT_TRUE (a && b);
	struct Case {
		const char* what;
		/* per row: 'a', 'b', '-' (no group) or 'h' (hidden, no group) */
		const char* rows;
		/* the tabs expected: group and the rows they cover, first and last */
		std::vector<std::tuple<char, int, int>> expected;
	} const cases[] = {
		{ "a hidden row between two of a group", "aha-", { { 'a', 0, 2 } } },
		{ "two groups side by side", "aabb", { { 'a', 0, 1 }, { 'b', 2, 3 } } },
		{ "a group, an ungrouped row, the group again", "a-a-", { { 'a', 0, 0 }, { 'a', 2, 2 } } },
		{ "no groups", "----", {} },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		for (int i = 0; i < 4; ++i) {
			RouteTimeAxisView* r = row_of (names[i]);
			if (RouteGroup* g = route (i)->route_group ()) {
				g->remove (route (i));
			}
			if (c.rows[i] == 'a') {
				a->add (route (i));
			} else if (c.rows[i] == 'b') {
				b->add (route (i));
			}
			if (c.rows[i] == 'h') {
				editor ()->hide_track_in_display (r);
			} else {
				editor ()->show_track_in_display (r);
			}
		}
		editor ()->redisplay_tracks_now ();
		ASSERT_TRUE (editor_test::settle ());
		std::vector<GroupTabs::Tab> const t = computed ();
		ASSERT_EQ (t.size (), c.expected.size ());
		for (size_t k = 0; k < t.size (); ++k) {
			const int first = std::get<1> (c.expected[k]);
			const int last = std::get<2> (c.expected[k]);
			EXPECT_EQ (t[k].group, std::get<0> (c.expected[k]) == 'a' ? a : b) << "tab " << k;
			EXPECT_DOUBLE_EQ (t[k].start, top (first)) << "tab " << k;
			EXPECT_DOUBLE_EQ (t[k].end, top (last) + height (last)) << "tab " << k;
			EXPECT_EQ (t[k].color, RouteGroupColors::group_color (t[k].group));
		}
		editor ()->show_track_in_display (row_of (names[1]));
	}
}

/* A tab covers the routes whose rows have their middle strictly inside it;
 * the routes of the selection come in selection order, and a selected VCA
 * row gives none. */
TEST_F (EditorGroupTabsTest, RoutesUnderATabAndOfTheSelection)
{
	const int h0 = height (0), h1 = height (1);
	const double y0 = top (0);
	ASSERT_DOUBLE_EQ (top (1), y0 + h0);
	GroupTabs::Tab t;
	/* from the first row's middle on: it is not under it */
	t.start = y0 + (h0 >> 1);
	t.end = y0 + h0 + h1;
	EXPECT_EQ (route_names (tabs ().routes_for_tab (&t)), (std::vector<std::string> { "T2" }));
	t.start = y0 + (h0 >> 1) - 1;
	EXPECT_EQ (route_names (tabs ().routes_for_tab (&t)), (std::vector<std::string> { "T1", "T2" }));
	/* ending on the second row's middle leaves it out */
	t.end = y0 + h0 + (h1 >> 1);
	EXPECT_EQ (route_names (tabs ().routes_for_tab (&t)), (std::vector<std::string> { "T1" }));

	editor ()->get_selection ().set (row_of ("T3"));
	editor ()->get_selection ().add (row_of ("T1"));
	EXPECT_EQ (route_names (tabs ().selected_routes ()), (std::vector<std::string> { "T3", "T1" }));

	VCAList vl = session->vca_manager ().create_vca (1, "Level");
	ASSERT_EQ (vl.size (), 1u);
	VCATimeAxisView* vrow = nullptr;
	ASSERT_TRUE (editor_test::wait_for ([&] {
		for (TimeAxisView* tv : editor ()->get_track_views ()) {
			if (VCATimeAxisView* v = dynamic_cast<VCATimeAxisView*> (tv)) {
				vrow = v;
			}
		}
		return vrow != nullptr;
	}));
	editor ()->get_selection ().set (vrow);
	EXPECT_TRUE (tabs ().selected_routes ().empty ());
	editor ()->get_selection ().clear_tracks ();
	session->vca_manager ().remove_vca (vl.front ());
	ASSERT_TRUE (editor_test::wait_for ([&] {
		for (TimeAxisView* tv : editor ()->get_track_views ()) {
			if (dynamic_cast<VCATimeAxisView*> (tv)) {
				return false;
			}
		}
		return true;
	}));
}

/* A click on a tab switches its group off; the group menu on a tab offers
 * "Fit to Window", which makes the group's rows share the visible height;
 * the menu of the empty strip has no group items. */
TEST_F (EditorGroupTabsTest, AClickSwitchesAGroupAndTheMenuFitsItsRows)
{
	RouteGroup* g = session->new_route_group ("Pair");
	g->add (route (1));
	g->add (route (2));
	editor ()->redisplay_tracks_now ();
	ASSERT_TRUE (editor_test::settle ());
	ASSERT_TRUE (editor_test::wait_for ([] { return tabs ().get_mapped () && tabs ().get_height () > 1; }));
	std::vector<GroupTabs::Tab> t = computed ();
	ASSERT_EQ (t.size (), 1u);
	EXPECT_DOUBLE_EQ (t[0].start, top (1));

	ASSERT_TRUE (g->is_active ());
	const double mid = (t[0].start + t[0].end) / 2;
	test_support::send_pointer (tabs (), GDK_BUTTON_PRESS, 2, mid, 1);
	test_support::send_pointer (tabs (), GDK_BUTTON_RELEASE, 2, mid, 1);
	EXPECT_FALSE (g->is_active ());
	test_support::send_pointer (tabs (), GDK_BUTTON_PRESS, 2, mid, 1);
	test_support::send_pointer (tabs (), GDK_BUTTON_RELEASE, 2, mid, 1);
	EXPECT_TRUE (g->is_active ());

	Gtk::Menu* menu = tabs ().get_menu (g, true);
	ASSERT_TRUE (menu);
	std::vector<std::string> l = labels (*menu);
	auto fit = std::find (l.begin (), l.end (), "Fit to Window");
	ASSERT_NE (fit, l.end ());
	const int before = height (1);
	Gtk::MenuItem* item = nullptr;
	int k = 0;
	for (Gtk::MenuItem& i : menu->items ()) {
		if (k++ == fit - l.begin ()) {
			item = &i;
		}
	}
	ASSERT_TRUE (item);
	item->activate ();
	ASSERT_TRUE (editor_test::settle ());
	EXPECT_EQ (height (1), height (2)) << "the two rows share the height";
	EXPECT_GT (height (1), before);
	EXPECT_NE (row_of ("T2")->current_height (), (uint32_t) TimeAxisView::preset_height (TimeAxisView::HeightNormal));

	l = labels (*tabs ().get_menu (nullptr, true));
	EXPECT_EQ (std::find (l.begin (), l.end (), "Fit to Window"), l.end ());
	EXPECT_EQ (std::find (l.begin (), l.end (), "Remove Group"), l.end ());
}

/* The strip scrolls with the rows, and shows while the session's option
 * "show-group-tabs" is on, with its tooltip. */
TEST_F (EditorGroupTabsTest, StripScrollsWithTheRowsAndFollowsTheOption)
{
	for (const char* n : names) {
		row_of (n)->set_height (TimeAxisView::preset_height (TimeAxisView::HeightLargest));
	}
	editor ()->redisplay_tracks_now ();
	ASSERT_TRUE (editor_test::settle ());
	editor ()->vertical_adjustment.set_value (60);
	EXPECT_DOUBLE_EQ (tabs ().offset (), editor ()->vertical_adjustment.get_value ());
	EXPECT_DOUBLE_EQ (tabs ().primary_coordinate (5, 10), 10 + tabs ().offset ());
	editor ()->vertical_adjustment.set_value (0);
	EXPECT_DOUBLE_EQ (tabs ().offset (), 0);

	EXPECT_EQ (tabs ().get_tooltip_text (), "Groups: click to (de)activate\nContext-click for other operations");
	session->config.set_show_group_tabs (false);
	EXPECT_TRUE (editor_test::wait_for ([] { return !tabs ().get_visible (); }));
	Glib::RefPtr<Gtk::ToggleAction> act = ActionManager::get_toggle_action ("Editor", "ToggleGroupTabs", false);
	ASSERT_TRUE (act);
	EXPECT_FALSE (act->get_active ());
	act->set_active (true);
	EXPECT_TRUE (editor_test::wait_for ([] { return tabs ().get_visible (); }));
	EXPECT_TRUE (session->config.get_show_group_tabs ());
}

/* The editor's "Track & Bus Groups" and "Arrangement" pages on a session of
 * the dummy backend. Groups: one row per group in the session's order,
 * following every change of a group; presses on the cells (sent to the
 * list's own window) flip the group's properties, a hidden group hides its
 * tracks' rows, the colour chooser's Cancel changes nothing, the buttons
 * add and remove, renaming to the same name does nothing. Sections: one
 * row per section, rebuilt once per idle pass, picking a row selects the
 * section's time and a time selection marks its row, BackSpace removes a
 * section with its time, and dropping a dragged row moves or copies the
 * section where it was dropped. The tracks list: the m, s and r keys, the
 * active cell, the context menu by kind of row, an
 * armed track's name, the analyser cell; the pane toggles' tooltips. The
 * sources list: a source's take id and dropouts. */

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/colorselection.h>
#include <gtkmm/menu.h>
#include <gtkmm/notebook.h>
#include <gtkmm/toggleaction.h>
#include <gtest/gtest.h>

#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/media/source.h"
#include "velmor/media/source_take.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/route_group.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/plugin_info.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/colors.h"

#include "app/ui/velmor_ui.h"
#include "dialogs/routes/route_group_dialog.h"
#include "config/ui_config.h"
#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "dialogs/routes/route_group_colors.h"
#include "editing/lists/editor_group_tabs.h"
#include "editing/lists/editor_route_groups.h"
#include "editing/lists/editor_routes.h"
#include "editing/lists/editor_sections.h"
#include "editing/lists/editor_sources.h"
#include "editing/rows/route_time_axis_view.h"
#include "export/rta_manager.h"

#include "../../common/program_fixture.h"
#include "../../common/test_support.h"
#include "../editor_test_util.h"

using namespace VELMOR;
using editor_test::editor;
using editor_test::row_of;
using editor_test::wait_for;
using Temporal::timepos_t;

namespace {

std::string tmpdir;
VELMOR_UI* app = nullptr;
Session* session = nullptr;

/* a press of `button` (of `type`) on the cell of row `row`, view column
 * `col`, sent to the view's own list window as the server sends it */
bool
press_cell (Gtk::TreeView& v, Gtk::TreeModel::Path const& row, int col, guint button = 1, GdkEventType type = GDK_BUTTON_PRESS)
{
	Gdk::Rectangle r;
	v.get_cell_area (row, *v.get_column (col), r);
	GdkEvent* e = gdk_event_new (type);
	e->button.window = GDK_WINDOW (g_object_ref (v.get_bin_window ()->gobj ()));
	e->button.send_event = TRUE;
	e->button.button = button;
	e->button.x = r.get_x () + r.get_width () / 2;
	e->button.y = r.get_y () + r.get_height () / 2;
	e->button.time = GDK_CURRENT_TIME;
	const bool handled = gtk_widget_event (GTK_WIDGET (v.gobj ()), e);
	gdk_event_free (e);
	return handled;
}

/* a press at (x, y) of the view's list window */
bool
press_at (Gtk::TreeView& v, double x, double y, guint button)
{
	GdkEvent* e = gdk_event_new (GDK_BUTTON_PRESS);
	e->button.window = GDK_WINDOW (g_object_ref (v.get_bin_window ()->gobj ()));
	e->button.send_event = TRUE;
	e->button.button = button;
	e->button.x = x;
	e->button.y = y;
	e->button.time = GDK_CURRENT_TIME;
	const bool handled = gtk_widget_event (GTK_WIDGET (v.gobj ()), e);
	gdk_event_free (e);
	return handled;
}

bool
key_to (Gtk::Widget& w, guint keyval)
{
	GdkEvent* e = gdk_event_new (GDK_KEY_PRESS);
	e->key.window = GDK_WINDOW (g_object_ref (w.get_window ()->gobj ()));
	e->key.send_event = TRUE;
	e->key.keyval = keyval;
	e->key.time = GDK_CURRENT_TIME;
	const bool handled = gtk_widget_event (GTK_WIDGET (w.gobj ()), e);
	gdk_event_free (e);
	return handled;
}

/* shows the side pane on the page whose tab reads `tab` */
void
show_page (const char* tab)
{
	editor ()->show_editor_list (true);
	Gtk::Notebook& nb = editor ()->editor_list_notebook ();
	for (int i = 0; i < nb.get_n_pages (); ++i) {
		if (nb.get_tab_label_text (*nb.get_nth_page (i)) == tab) {
			nb.set_current_page (i);
		}
	}
	program_fixture::iterate_for (50);
}

class EditorSideListsTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-sidelists", "praxel-sidelists-test", tmpdir, app, session, 1400, 900));
		ASSERT_TRUE (editor_test::import_stereo_track (tmpdir, "Tone", (int) session->sample_rate ()));
		ASSERT_EQ (2u, session->new_audio_track (1, 2, 0, 2, "Row", PresentationInfo::max_order).size ());
		ASSERT_TRUE (wait_for ([] { return row_of ("Row 2") != nullptr; }));
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	void SetUp () override
	{
		for (RouteGroup* g : std::list<RouteGroup*> (session->route_groups ())) {
			session->remove_route_group (g);
		}
		editor ()->get_selection ().clear ();
		ASSERT_TRUE (editor_test::settle ());
	}

	EditorRouteGroups& groups () { return *editor ()->route_groups_page (); }
	EditorSections& sections () { return *editor ()->sections_page (); }

	std::vector<std::string> group_rows ()
	{
		std::vector<std::string> v;
		for (Gtk::TreeModel::Row row : groups ().model ()->children ()) {
			v.push_back (row[groups ().columns ().group_name]);
		}
		return v;
	}
	Gtk::TreeModel::Path group_row (RouteGroup* g)
	{
		for (Gtk::TreeModel::iterator i = groups ().model ()->children ().begin (); i != groups ().model ()->children ().end (); ++i) {
			if ((*i)[groups ().columns ().row_group] == g) {
				return groups ().model ()->get_path (i);
			}
		}
		return Gtk::TreeModel::Path ();
	}
	RouteGroup* grouped (const char* name, std::vector<const char*> const& routes)
	{
		RouteGroup* g = session->new_route_group (name);
		for (const char* r : routes) {
			g->add (session->route_by_name (r));
		}
		return g;
	}
};

} // namespace

/* The rows are the session's groups in its order, and follow them: a
 * property change, a rename, a reorder, a removal; a new group without a
 * name shows "unnamed" with its name open for editing. */
TEST_F (EditorSideListsTest, GroupRowsFollowTheSessionsGroups)
{
	show_page ("Track & Bus Groups");
	EXPECT_EQ (12u, groups ().view ().get_columns ().size ());
	EXPECT_EQ ("EditGroupList", groups ().view ().get_name ());
	RouteGroup* a = grouped ("A", { "Row 1" });
	RouteGroup* b = grouped ("B", { "Row 2" });
	ASSERT_TRUE (wait_for ([&] { return group_rows () == std::vector<std::string> { "A", "B" }; }));

	EditorRouteGroups::Columns const& c = groups ().columns ();
	auto row = [&] (RouteGroup* g) { return *groups ().model ()->get_iter (group_row (g)); };
	EXPECT_EQ (a->is_gain (), (bool) row (a)[c.share_gain]);
	a->set_gain (!a->is_gain ());
	EXPECT_TRUE (wait_for ([&] { return (bool) row (a)[c.share_gain] == a->is_gain (); }));
	a->set_name ("Drums");
	EXPECT_TRUE (wait_for ([&] { return group_rows () == std::vector<std::string> { "Drums", "B" }; }));
	EXPECT_EQ (RouteGroupColors::group_color (a), Zedor2ezu::gdk_color_to_rgba (row (a)[c.colour])) << "the tab's colour";

	session->reorder_route_groups ({ b, a });
	EXPECT_TRUE (wait_for ([&] { return group_rows () == std::vector<std::string> { "B", "Drums" }; }));
	EXPECT_EQ ((std::list<RouteGroup*> { b, a }), session->route_groups ()) << "remaking the rows leaves the session's order";

	session->remove_route_group (b);
	EXPECT_TRUE (wait_for ([&] { return group_rows () == std::vector<std::string> { "Drums" }; }));

	RouteGroup* nameless = session->new_route_group ("");
	ASSERT_TRUE (wait_for ([&] { return group_rows ().size () == 2; }));
	EXPECT_EQ ("unnamed", group_rows ().back ());
	Gtk::TreeModel::Path cursor;
	Gtk::TreeViewColumn* column = nullptr;
	groups ().view ().get_cursor (cursor, column);
	EXPECT_EQ (group_row (nameless), cursor);
	EXPECT_EQ (groups ().view ().get_column (1), column) << "its name cell, open";
	EXPECT_EQ ("", nameless->name ()) << "the text shown is not given to the group";
}

/* A press on each check-box cell flips its property on the group and no
 * other, and a second press flips it back; the row follows. */
TEST_F (EditorSideListsTest, APressOnACellFlipsTheGroupsProperty)
{
	show_page ("Track & Bus Groups");
	RouteGroup* g = grouped ("G", { "Row 1" });
	ASSERT_TRUE (wait_for ([&] { return !group_row (g).empty (); }));
	struct Cell {
		int column;
		const char* header;
		std::function<bool ()> value;
	};
	const Cell cells[] = {
		{ 3, "On", [g] { return g->is_active (); } },
		{ 4, "G", [g] { return g->is_gain (); } },
		{ 5, "Rel", [g] { return g->is_relative (); } },
		{ 6, "M", [g] { return g->is_mute (); } },
		{ 7, "S", [g] { return g->is_solo (); } },
		{ 8, "Rec", [g] { return g->is_recenable (); } },
		{ 9, "Mon", [g] { return g->is_monitoring (); } },
		{ 10, "Sel", [g] { return g->is_select (); } },
		{ 11, "A", [g] { return g->is_route_active (); } },
	};
	for (Cell const& cell : cells) {
		SCOPED_TRACE (cell.header);
		Gtk::Label* header = dynamic_cast<Gtk::Label*> (groups ().view ().get_column (cell.column)->get_widget ());
		ASSERT_TRUE (header);
		EXPECT_EQ (cell.header, header->get_text ());
		std::vector<bool> before;
		for (Cell const& o : cells) {
			before.push_back (o.value ());
		}
		const bool was = cell.value ();
		EXPECT_TRUE (press_cell (groups ().view (), group_row (g), cell.column));
		EXPECT_NE (was, cell.value ());
		for (size_t i = 0; i < sizeof (cells) / sizeof (cells[0]); ++i) {
			if (cells[i].column != cell.column) {
				EXPECT_EQ (before[i], cells[i].value ()) << "only its own: " << cells[i].header;
			}
		}
		EXPECT_TRUE (wait_for ([&] {
			Gtk::TreeModel::iterator i = groups ().model ()->get_iter (group_row (g));
			return i && (bool) (*i)[groups ().columns ().share_gain] == g->is_gain () && (bool) (*i)[groups ().columns ().enabled] == g->is_active ();
		}));
		EXPECT_TRUE (press_cell (groups ().view (), group_row (g), cell.column));
		EXPECT_EQ (was, cell.value ());
		program_fixture::iterate_for (20);
	}
}

/* "V" of a visible group hides the group and its tracks' rows; a second
 * press shows them again. Rows of tracks outside the group stay. */
TEST_F (EditorSideListsTest, HidingAGroupHidesItsTracksRows)
{
	show_page ("Track & Bus Groups");
	RouteGroup* g = grouped ("H", { "Row 1", "Row 2" });
	ASSERT_TRUE (wait_for ([&] { return !group_row (g).empty (); }));
	ASSERT_FALSE (g->is_hidden ());
	EXPECT_TRUE (press_cell (groups ().view (), group_row (g), 2));
	EXPECT_TRUE (g->is_hidden ());
	EXPECT_TRUE (wait_for ([] { return !row_of ("Row 1")->marked_for_display () && !row_of ("Row 2")->marked_for_display (); }));
	EXPECT_TRUE (row_of ("Tone")->marked_for_display ());
	EXPECT_TRUE (press_cell (groups ().view (), group_row (g), 2));
	EXPECT_FALSE (g->is_hidden ());
	EXPECT_TRUE (wait_for ([] { return row_of ("Row 1")->marked_for_display () && row_of ("Row 2")->marked_for_display (); }));
}

/* The colour: Cancel leaves the group's colour; OK gives it the chosen one. */
TEST_F (EditorSideListsTest, TheColourChooserChangesTheColourOnlyOnOK)
{
	show_page ("Track & Bus Groups");
	RouteGroup* g = grouped ("C", { "Row 1" });
	ASSERT_TRUE (wait_for ([&] { return !group_row (g).empty (); }));
	const uint32_t before = RouteGroupColors::group_color (g);
	Gtk::ColorSelectionDialog& d = groups ().colour_dialog ();
	struct Case {
		const char* what;
		Gtk::Button* button;
		bool changes;
	} const cases[] = {
		{ "Cancel", d.get_cancel_button (), false },
		{ "OK", d.get_ok_button (), true },
	};
	Gdk::Color chosen;
	chosen.set_rgb (0x1200, 0x3400, 0xab00);
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		/* once the chooser is up, a colour is picked and the button pressed */
		sigc::connection shown = d.signal_map ().connect ([&d, &chosen, &c] {
			Glib::signal_idle ().connect_once ([&d, &chosen, &c] {
				d.get_colorsel ()->set_current_color (chosen);
				c.button->clicked ();
			});
		});
		EXPECT_TRUE (press_cell (groups ().view (), group_row (g), 0));
		shown.disconnect ();
		EXPECT_FALSE (d.get_visible ());
		if (c.changes) {
			EXPECT_EQ (Zedor2ezu::gdk_color_to_rgba (chosen) & 0xffffff00, RouteGroupColors::group_color (g) & 0xffffff00);
		} else {
			EXPECT_EQ (before, RouteGroupColors::group_color (g));
		}
	}
}

/* The context menu is the group tabs' (none for a group below the rows); a
 * left press below the rows clears the selection; the edit gesture on the
 * name is taken, a plain press left to the view. */
TEST_F (EditorSideListsTest, PressesBelowTheRowsAndOnTheName)
{
	show_page ("Track & Bus Groups");
	RouteGroup* g = grouped ("M", { "Row 1" });
	ASSERT_TRUE (wait_for ([&] { return !group_row (g).empty (); }));
	Gtk::TreeView& v = groups ().view ();
	Gdk::Rectangle r;
	v.get_cell_area (group_row (g), *v.get_column (1), r);
	const double below = r.get_y () + 4 * r.get_height ();

	v.get_selection ()->select (group_row (g));
	EXPECT_TRUE (press_at (v, r.get_x () + 4, below, 1));
	EXPECT_EQ (0, v.get_selection ()->count_selected_rows ());

	EXPECT_TRUE (press_at (v, r.get_x () + 4, below, 3));
	Gtk::Menu* m = editor ()->group_tabs ()->menu ();
	ASSERT_TRUE (m);
	EXPECT_TRUE (wait_for ([m] { return m->get_visible (); }));
	m->popdown ();

	/* a plain press on the name is the view's: it picks the row */
	v.get_selection ()->unselect_all ();
	press_cell (v, group_row (g), 1);
	EXPECT_TRUE (v.get_selection ()->is_selected (group_row (g)));
}

/* "+" opens the group tabs' new-group dialog; "-" removes the selected
 * group, and nothing without a selection; renaming to the same name changes
 * nothing, to another name renames. */
TEST_F (EditorSideListsTest, ButtonsAndRenaming)
{
	show_page ("Track & Bus Groups");
	RouteGroup* g = grouped ("Keep", { "Row 1" });
	ASSERT_TRUE (wait_for ([&] { return !group_row (g).empty (); }));

	groups ().view ().get_selection ()->unselect_all ();
	groups ().remove_button ().clicked ();
	program_fixture::iterate_for (50);
	EXPECT_EQ (1u, session->route_groups ().size ()) << "no selection: nothing removed";

	bool renamed = false;
	ZELT::ScopedConnection watch;
	g->PropertyChanged.connect_same_thread (watch, [&renamed] (ZELT::PropertyChange const&) { renamed = true; });
	groups ().name_edit (group_row (g).to_string (), "Keep");
	EXPECT_FALSE (renamed);
	groups ().name_edit (group_row (g).to_string (), "Kept");
	EXPECT_EQ ("Kept", g->name ());
	EXPECT_TRUE (wait_for ([&] { return group_rows () == std::vector<std::string> { "Kept" }; }));

	groups ().add_button ().clicked ();
	EXPECT_TRUE (wait_for ([] { return editor ()->group_tabs ()->new_group_dialog () != nullptr; }));
	editor ()->group_tabs ()->new_group_dialog ()->response (Gtk::RESPONSE_CANCEL);
	EXPECT_TRUE (wait_for ([] { return editor ()->group_tabs ()->new_group_dialog () == nullptr; }));
	EXPECT_EQ (1u, session->route_groups ().size ()) << "cancelled: no group";

	watch.disconnect ();
	groups ().view ().get_selection ()->select (group_row (g));
	groups ().remove_button ().clicked ();
	EXPECT_TRUE (session->route_groups ().empty ());
	EXPECT_TRUE (wait_for ([&] { return group_rows ().empty (); }));
}

namespace {

/* the material the Tone row's pieces are cut from (kept for the suite) */
std::map<RouteTimeAxisView*, std::shared_ptr<Region>> material;

class ArrangementPageTest : public EditorSideListsTest
{
public:
	void SetUp () override
	{
		EditorSideListsTest::SetUp ();
		sec = session->sample_rate ();
		Locations* locs = session->locations ();
		for (Location* l : locs->list_copy ()) {
			if (l->is_section () || l->name () == "plain") {
				locs->remove (l);
			}
		}
		session->set_session_extents (timepos_t (0), timepos_t (4 * sec));
		for (int k = 1; k <= 3; ++k) {
			locs->add (new Location (*session, timepos_t (k * sec), timepos_t (k * sec), "S" + std::to_string (k), Location::Flags (Location::IsMark | Location::IsSection)));
		}
		/* one piece of material inside each section, a quarter second in,
		 * each cut from its own place of the material (k/8 s) */
		std::vector<std::shared_ptr<Region>> first = editor_test::refill (row_of ("Tone"), material, { std::make_pair (sec / 4, sec / 2) });
		ASSERT_EQ (1u, first.size ());
		std::shared_ptr<Playlist> pl = row_of ("Tone")->playlist ();
		for (int k = 1; k < 4; ++k) {
			editor_test::add_cut (pl, material[row_of ("Tone")], k * sec / 8, sec / 2, k * sec + sec / 4);
		}
		ASSERT_EQ ((std::vector<std::string> { "0@1", "1@5", "2@9", "3@13" }), pieces ());
		ASSERT_TRUE (wait_for ([this] { return section_names ().size () == 4; }));
		show_page ("Arrangement");
	}

	Temporal::samplecnt_t sec = 0;

	std::vector<std::string> section_names ()
	{
		std::vector<std::string> v;
		for (Gtk::TreeModel::Row row : sections ().model ()->children ()) {
			v.push_back (row[sections ().columns ().name]);
		}
		return v;
	}
	Gtk::TreeModel::Path section_row (std::string const& name)
	{
		for (Gtk::TreeModel::iterator i = sections ().model ()->children ().begin (); i != sections ().model ()->children ().end (); ++i) {
			if (std::string ((*i)[sections ().columns ().name]) == name) {
				return sections ().model ()->get_path (i);
			}
		}
		return Gtk::TreeModel::Path ();
	}
	Location* mark (std::string const& name)
	{
		for (Location* l : session->locations ()->list_copy ()) {
			if (l->name () == name) {
				return l;
			}
		}
		return nullptr;
	}
	/* what the Tone row holds, in time order: "k@q" for the piece cut from
	 * k/8 s of the material, at q quarter seconds */
	std::vector<std::string> pieces ()
	{
		std::vector<std::pair<long, std::string>> v;
		for (std::shared_ptr<Region> const& r : row_of ("Tone")->playlist ()->region_list ()) {
			const long q = (long) (r->position ().samples () * 4 / sec);
			v.push_back (std::make_pair (q, std::to_string ((long) (r->start ().samples () * 8 / sec)) + "@" + std::to_string (q)));
		}
		std::sort (v.begin (), v.end ());
		std::vector<std::string> out;
		for (auto const& p : v) {
			out.push_back (p.second);
		}
		return out;
	}
};

} // namespace

/* The rows are the sections with their bounds; a section's rename shows,
 * a marker that is no section changes nothing, and a burst of flag changes
 * makes the rows once. */
TEST_F (ArrangementPageTest, RowsAreTheSectionsAndFollowThem)
{
	std::vector<std::string> names = section_names ();
	ASSERT_EQ (4u, names.size ());
	EXPECT_EQ ((std::vector<std::string> { "S1", "S2", "S3" }), std::vector<std::string> (names.begin () + 1, names.end ()));
	const char* const headers[] = { "Name", "Start", "End" };
	for (int c = 0; c < 3; ++c) {
		EXPECT_EQ (headers[c], sections ().view ().get_column (c)->get_title ());
	}
	Gtk::TreeModel::iterator s2 = sections ().model ()->get_iter (section_row ("S2"));
	EXPECT_EQ (2 * sec, timepos_t ((*s2)[sections ().columns ().start_position]).samples ());
	EXPECT_EQ (3 * sec, timepos_t ((*s2)[sections ().columns ().end_position]).samples ());
	std::string const shown = (*s2)[sections ().columns ().start];
	EXPECT_FALSE (shown.empty ());
	EXPECT_EQ (std::string::npos, shown.find ('(')) << shown << ": the plain form";

	mark ("S2")->set_name ("Verse");
	EXPECT_TRUE (wait_for ([this] { return !section_row ("Verse").empty (); }));

	Location* plain = new Location (*session, timepos_t (sec / 2), timepos_t (sec / 2), "plain", Location::IsMark);
	session->locations ()->add (plain);
	ASSERT_TRUE (wait_for ([this] { return !sections ().redisplay_pending (); }));
	program_fixture::iterate_for (50);
	unsigned const before = sections ().redisplays ();
	plain->set_name ("plain");
	plain->set_start (timepos_t (sec / 3), true);
	program_fixture::iterate_for (100);
	EXPECT_EQ (before, sections ().redisplays ()) << "a marker that is no section";

	for (int i = 0; i < 10; ++i) {
		mark ("S1")->set_hidden (i % 2 == 0, this);
	}
	EXPECT_TRUE (wait_for ([this, before] { return sections ().redisplays () > before && !sections ().redisplay_pending (); }));
	program_fixture::iterate_for (100);
	EXPECT_EQ (before + 1, sections ().redisplays ()) << "one rebuild for the burst";
	mark ("Verse")->set_name ("S2");
}

/* Picking a row makes exactly the section the editor's time selection; a
 * time selection equal to a section marks its row, one that differs marks
 * none. */
TEST_F (ArrangementPageTest, PickingARowSelectsTheSectionsTimeAndBack)
{
	Selection& sel = editor ()->get_selection ();
	sel.set (row_of ("Row 1"));
	sections ().view ().get_selection ()->select (section_row ("S2"));
	ASSERT_FALSE (sel.time.empty ());
	EXPECT_EQ (2 * sec, sel.time.start_time ().samples ());
	EXPECT_EQ (3 * sec, sel.time.end_time ().samples ());
	EXPECT_TRUE (sel.tracks.empty ()) << "its other selections cleared";
	EXPECT_TRUE (editor ()->current_mouse_mode () == Editing::MouseRange || editor ()->get_smart_mode ());

	struct Case {
		Temporal::samplepos_t start, end;
		const char* row;
	} const cases[] = {
		{ sec, 2 * sec, "S1" },
		{ 3 * sec, 4 * sec, "S3" },
		{ sec, 2 * sec + 1, nullptr },
		{ sec + 1, 2 * sec, nullptr },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.row ? c.row : "none");
		sel.set (timepos_t (c.start), timepos_t (c.end));
		std::vector<Gtk::TreeModel::Path> rows = sections ().view ().get_selection ()->get_selected_rows ();
		if (c.row) {
			ASSERT_EQ (1u, rows.size ());
			EXPECT_EQ (section_row (c.row), rows.front ());
		} else {
			EXPECT_TRUE (rows.empty ());
		}
	}
	sel.clear ();
}

/* BackSpace with one section picked removes it and its time (one undo
 * step), and clears the editor's selection; with none picked the key goes
 * on. */
TEST_F (ArrangementPageTest, BackSpaceRemovesTheSectionWithItsTime)
{
	sections ().view ().get_selection ()->unselect_all ();
	EXPECT_FALSE (key_to (sections ().view (), GDK_BackSpace)) << "no section picked";
	EXPECT_EQ ((std::vector<std::string> { "0@1", "1@5", "2@9", "3@13" }), pieces ());

	sections ().view ().get_selection ()->select (section_row ("S2"));
	const uint32_t undo = session->undo_depth ();
	EXPECT_TRUE (key_to (sections ().view (), GDK_BackSpace));
	EXPECT_EQ (undo + 1, session->undo_depth ());
	EXPECT_EQ ((std::vector<std::string> { "0@1", "1@5", "3@9" }), pieces ()) << "its material gone, what followed a section earlier";
	EXPECT_TRUE (editor ()->get_selection ().time.empty ());
	EXPECT_EQ (3u, section_names ().size ());
	session->undo (1);
}

/* A dropped row moves its section to where it was dropped on the timeline
 * as the user sees it (copies it, when the drag copies); the engine's cut
 * makes room. A drop whose data names no section does nothing. */
TEST_F (ArrangementPageTest, DroppedRowsMoveOrCopyTheirSection)
{
	struct Case {
		const char* what;
		const char* dragged;
		const char* onto; /* none: below the last row */
		Gtk::TreeViewDropPosition pos;
		bool move;
		std::vector<std::string> after; /* as pieces () gives them */
		bool changed;
	} const cases[] = {
		{ "S1 after S3", "S1", "S3", Gtk::TREE_VIEW_DROP_AFTER, true, { "0@1", "2@5", "3@9", "1@13" }, true },
		{ "S1 below the rows", "S1", nullptr, Gtk::TREE_VIEW_DROP_AFTER, true, { "0@1", "2@5", "3@9", "1@13" }, true },
		{ "S3 before S1", "S3", "S1", Gtk::TREE_VIEW_DROP_BEFORE, true, { "0@1", "3@5", "1@9", "2@13" }, true },
		{ "S3 into S1", "S3", "S1", Gtk::TREE_VIEW_DROP_INTO_OR_AFTER, true, { "0@1", "3@5", "1@9", "2@13" }, true },
		{ "S2 onto itself", "S2", "S2", Gtk::TREE_VIEW_DROP_AFTER, true, { "0@1", "1@5", "2@9", "3@13" }, false },
		{ "S1 copied after itself", "S1", "S1", Gtk::TREE_VIEW_DROP_AFTER, false, { "0@1", "1@5", "1@9", "2@13", "3@17" }, true },
	};
	std::vector<std::string> const before { "0@1", "1@5", "2@9", "3@13" };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ASSERT_EQ (before, pieces ());
		const uint32_t undo = session->undo_depth ();
		EXPECT_TRUE (sections ().drop_section (mark (c.dragged)->id ().to_s (), c.onto ? section_row (c.onto) : Gtk::TreeModel::Path (), c.pos, c.move));
		EXPECT_EQ (c.after, pieces ());
		if (c.changed) {
			EXPECT_EQ (undo + 1, session->undo_depth ());
			session->undo (1);
		}
		ASSERT_TRUE (editor_test::settle ());
		ASSERT_TRUE (wait_for ([this] { return !sections ().redisplay_pending () && section_names ().size () == 4; }));
	}
	for (const char* junk : { "", "12345678901234567890", "0x7ffd1234" }) {
		EXPECT_FALSE (sections ().drop_section (junk, section_row ("S1"), Gtk::TREE_VIEW_DROP_AFTER, true)) << junk;
	}
	EXPECT_EQ (before, pieces ());
}

/* The tracks list: the m, s and r keys act on the selected row's route (r
 * passing on), an armed track's name cannot be edited there until it is
 * disarmed, and ticking the analyser cell opens the analyser. The pane
 * toggles say which pane they show. */
TEST_F (EditorSideListsTest, TracksListKeysArmingAndTheAnalyser)
{
	show_page ("Tracks & Busses");
	EditorRoutes& routes = *editor ()->routes_page ();
	RouteListBase::ModelColumns const& c = routes.columns ();
	auto row_iter = [&] (const char* name) {
		for (Gtk::TreeModel::iterator i = routes.store ()->children ().begin (); i != routes.store ()->children ().end (); ++i) {
			if (std::string ((*i)[c.label_text]) == name) {
				return i;
			}
		}
		return Gtk::TreeModel::iterator ();
	};
	std::shared_ptr<Route> one = session->route_by_name ("Row 1");
	std::shared_ptr<Route> two = session->route_by_name ("Row 2");
	routes.view ().get_selection ()->unselect_all ();
	routes.view ().get_selection ()->select (row_iter ("Row 1"));

	struct Key {
		guint keyval;
		bool taken;
		std::function<bool (Route&)> on;
	} const keys[] = {
		{ GDK_m, true, [] (Route& r) { return r.mute_control ()->muted (); } },
		{ GDK_s, true, [] (Route& r) { return r.solo_control ()->self_soloed (); } },
		{ GDK_r, false, [] (Route& r) { return r.rec_enable_control ()->get_value () != 0.0; } },
	};
	for (Key const& k : keys) {
		SCOPED_TRACE (gdk_keyval_name (k.keyval));
		EXPECT_FALSE (k.on (*one));
		EXPECT_EQ (k.taken, key_to (routes.widget (), k.keyval));
		EXPECT_TRUE (wait_for ([&] { return k.on (*one); }));
		EXPECT_FALSE (k.on (*two)) << "only the selected row's route";
		EXPECT_EQ (k.taken, key_to (routes.widget (), k.keyval));
		EXPECT_TRUE (wait_for ([&] { return !k.on (*one); }));
	}
	EXPECT_FALSE (key_to (routes.widget (), GDK_M)) << "only the lower-case keys";
	EXPECT_FALSE (one->mute_control ()->muted ());

	/* armed: the name is not to be edited in the list */
	EXPECT_TRUE ((bool) (*row_iter ("Row 1"))[c.name_editable]);
	one->rec_enable_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (wait_for ([&] { return !(bool) (*row_iter ("Row 1"))[c.name_editable]; }));
	EXPECT_TRUE ((bool) (*row_iter ("Row 2"))[c.name_editable]);
	one->rec_enable_control ()->set_value (0.0, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (wait_for ([&] { return (bool) (*row_iter ("Row 1"))[c.name_editable]; }));

	/* the analyser: attached and its window shown; a second tick detaches */
	Glib::RefPtr<Gtk::ToggleAction> rta = ActionManager::get_toggle_action ("Window", "toggle-rtawindow", false);
	ASSERT_TRUE (rta);
	rta->set_active (false);
	const std::string path = routes.store ()->get_string (row_iter ("Row 2"));
	routes.on_tv_rta_enable_toggled (path);
	EXPECT_TRUE (RTAManager::instance ()->attached (two));
	EXPECT_TRUE (rta->get_active ());
	routes.on_tv_rta_enable_toggled (path);
	EXPECT_FALSE (RTAManager::instance ()->attached (two));
	rta->set_active (false);
	program_fixture::iterate_for (50);

	struct Pane {
		const char* action;
		const char* tooltip;
	} const panes[] = {
		{ "show-editor-list", "Show/Hide Right Panel" },
		{ "show-editor-mixer", "Show/Hide Left Panel" },
		{ "show-editor-props", "Show/Hide Bottom Panel" },
	};
	for (Pane const& p : panes) {
		Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Editor", p.action, false);
		ASSERT_TRUE (a) << p.action;
		EXPECT_EQ (p.tooltip, a->get_tooltip ()) << p.action;
	}
}

/* The sources list shows the take id of a source and the number of
 * dropouts recorded into it. */
TEST_F (EditorSideListsTest, TheSourcesListShowsTheTakeIdAndTheDropouts)
{
	EditorSources* sources = editor ()->source_list ();
	ASSERT_TRUE (sources);
	std::shared_ptr<Region> r = row_of ("Tone")->playlist ()->region_list ().front ();
	ASSERT_TRUE (r);
	std::shared_ptr<Source> src = r->source (0);
	set_take_id (*src, "2021-01-19 02:34:03");
	src->set_captured_xruns ({ 100, 2000, 30000 });
	sources->redisplay ();
	bool found = false;
	RegionListBase::Columns const& c = sources->columns ();
	std::function<void (Gtk::TreeModel::Children const&)> walk = [&] (Gtk::TreeModel::Children const& rows) {
		for (Gtk::TreeModel::Row row : rows) {
			std::shared_ptr<Region> shown = row[c.region];
			if (shown && shown->source (0) == src) {
				found = true;
				EXPECT_EQ ("2021-01-19 02:34:03", std::string (row[c.take_id]));
				EXPECT_EQ (3ul, (unsigned long) row[c.xruns]);
			}
			walk (row.children ());
		}
	};
	walk (sources->model ()->children ());
	EXPECT_TRUE (found) << "the source's row";
	set_take_id (*src, std::string ());
	src->set_captured_xruns ({});
}

/* A time selection of two ranges that together span a section marks the
 * section's row and stays two ranges: the page does not hand the editor
 * back the section it marked. */
TEST_F (ArrangementPageTest, MarkingARowLeavesTheEditorsSelectionAsItIs)
{
	Selection& sel = editor ()->get_selection ();
	sel.set (timepos_t (sec), timepos_t (sec + sec / 4));
	sel.add (timepos_t (sec + sec / 2), timepos_t (2 * sec));
	ASSERT_EQ (2u, sel.time.size ());
	std::vector<Gtk::TreeModel::Path> rows = sections ().view ().get_selection ()->get_selected_rows ();
	ASSERT_EQ (1u, rows.size ());
	EXPECT_EQ (section_row ("S1"), rows.front ());
	EXPECT_EQ (2u, sel.time.size ()) << "the two ranges kept";
	sel.clear ();
}

/* The tracks list's active cell and its context menu. A press on a row's
 * "A" cell makes that route inactive (and active again), the others stay
 * as they are, and the cell follows the route. The menu, opened by a right
 * press on the list, shows and hides the rows by kind; the last item shows
 * only the tracks with a region under the playhead. */
TEST_F (EditorSideListsTest, TracksListActiveCellAndMenuByKind)
{
	show_page ("Tracks & Busses");
	EditorRoutes& routes = *editor ()->routes_page ();
	RouteListBase::ModelColumns const& c = routes.columns ();
	MidiTrackList keys = session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), false, PluginInfoPtr (), nullptr, nullptr, 1,
	                                              "Keys", PresentationInfo::max_order, Normal, false, false);
	ASSERT_EQ (keys.size (), 1u);
	RouteList buses = session->new_audio_route (2, 2, nullptr, 1, "Bus", PresentationInfo::AudioBus, PresentationInfo::max_order);
	ASSERT_EQ (buses.size (), 1u);
	std::shared_ptr<VCA> vca = session->vca_manager ().create_vca (1, "Master V").front ();
	auto row_iter = [&] (std::string const& name) {
		for (Gtk::TreeModel::iterator i = routes.store ()->children ().begin (); i != routes.store ()->children ().end (); ++i) {
			if (std::string ((*i)[c.label_text]) == name) {
				return i;
			}
		}
		return Gtk::TreeModel::iterator ();
	};
	auto listed = [&] {
		std::string v;
		for (Gtk::TreeModel::Row row : routes.store ()->children ()) {
			v += std::string (row[c.label_text]) + "|";
		}
		return v;
	};
	ASSERT_TRUE (wait_for ([&] { return row_iter (keys.front ()->name ()) && row_iter (buses.front ()->name ()) && row_iter (vca->name ()); })) << listed ();

	/* the active cell, pressed as the server sends it */
	Gtk::TreeView& v = routes.view ();
	Gtk::Label* title = dynamic_cast<Gtk::Label*> (v.get_column (3)->get_widget ());
	ASSERT_TRUE (title);
	ASSERT_EQ ("A", std::string (title->get_text ()));
	std::shared_ptr<Route> one = session->route_by_name ("Row 1");
	std::shared_ptr<Route> two = session->route_by_name ("Row 2");
	ASSERT_TRUE (one->active () && two->active ());
	press_cell (v, routes.store ()->get_path (row_iter ("Row 2")), 3);
	EXPECT_TRUE (wait_for ([&] { return !two->active (); }));
	EXPECT_TRUE (one->active ()) << "only the pressed row's route";
	EXPECT_TRUE (wait_for ([&] { return !(bool) (*row_iter ("Row 2"))[c.route_active]; })) << "the cell follows";
	EXPECT_TRUE ((bool) (*row_iter ("Row 1"))[c.route_active]);
	press_cell (v, routes.store ()->get_path (row_iter ("Row 2")), 3);
	EXPECT_TRUE (wait_for ([&] { return two->active (); }));
	EXPECT_TRUE (wait_for ([&] { return (bool) (*row_iter ("Row 2"))[c.route_active]; }));
	/* and when the route changes elsewhere */
	one->set_active (false, this);
	EXPECT_TRUE (wait_for ([&] { return !(bool) (*row_iter ("Row 1"))[c.route_active]; }));
	one->set_active (true, this);
	EXPECT_TRUE (wait_for ([&] { return (bool) (*row_iter ("Row 1"))[c.route_active]; }));

	/* the menu comes with a right press on a row */
	press_cell (v, routes.store ()->get_path (row_iter ("Row 1")), 0, 3);
	ASSERT_TRUE (routes.menu ());
	routes.menu ()->popdown ();
	auto run = [&] (std::string const& label) {
		for (Gtk::MenuItem& i : routes.menu ()->items ()) {
			Gtk::Label* l = dynamic_cast<Gtk::Label*> (i.get_child ());
			if (l && l->get_text () == label) {
				i.activate ();
				program_fixture::iterate_for (50);
				return true;
			}
		}
		return false;
	};

	std::vector<std::shared_ptr<Stripable>> all;
	for (const char* n : { "Tone", "Row 1", "Row 2" }) {
		all.push_back (session->route_by_name (n));
	}
	all.push_back (keys.front ());
	all.push_back (buses.front ());
	all.push_back (vca);
	enum { Audio = 1, Midi = 2, Bus = 4, Vca = 8, Every = 15 };
	auto kind = [] (std::shared_ptr<Stripable> const& s) -> int {
		if (std::dynamic_pointer_cast<VCA> (s)) {
			return Vca;
		}
		if (std::dynamic_pointer_cast<AudioTrack> (s)) {
			return Audio;
		}
		if (std::dynamic_pointer_cast<MidiTrack> (s)) {
			return Midi;
		}
		return Bus;
	};
	struct Case {
		const char* before; /* run first */
		const char* item;
		int hidden;         /* the kinds hidden afterwards */
	};
	const Case cases[] = {
		{ "Show All", "Hide All Busses", Bus },
		{ "Show All", "Hide All Audio Tracks", Audio },
		{ "Show All", "Hide All Midi Tracks", Midi },
		{ "Show All", "Hide All", Every },
		{ "Hide All", "Show All Audio Tracks", Midi | Bus | Vca },
		{ "Hide All", "Show All Midi Tracks", Audio | Bus | Vca },
		{ "Hide All", "Show All Busses", Audio | Midi | Vca },
		{ "Hide All", "Show All", 0 },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (std::string (k.before) + ", then " + k.item);
		ASSERT_TRUE (run (k.before));
		ASSERT_TRUE (run (k.item));
		for (std::shared_ptr<Stripable> const& s : all) {
			const bool hidden = (k.hidden & kind (s)) != 0;
			EXPECT_TRUE (wait_for ([&] { return s->presentation_info ().hidden () == hidden; })) << s->name () << " should be " << (hidden ? "hidden" : "shown");
			EXPECT_EQ (!hidden, (bool) (*row_iter (s->name ()))[c.shown]) << s->name () << ": its row's cell";
		}
	}

	/* with the playhead inside the imported region only its track stays */
	session->request_locate ((samplepos_t) (session->sample_rate () / 2));
	ASSERT_TRUE (wait_for ([] { return session->transport_sample () == (samplepos_t) (session->sample_rate () / 2); }));
	ASSERT_TRUE (run ("Show All"));
	ASSERT_TRUE (run ("Only Show Tracks with Regions Under Playhead"));
	for (std::shared_ptr<Stripable> const& s : all) {
		const bool hidden = s->name () != "Tone";
		EXPECT_TRUE (wait_for ([&] { return s->presentation_info ().hidden () == hidden; })) << s->name ();
	}
	ASSERT_TRUE (run ("Show All"));
	session->request_locate (0);
	ASSERT_TRUE (wait_for ([] { return session->transport_sample () == 0; }));

	const std::string keys_name = keys.front ()->name (), bus_name = buses.front ()->name ();
	session->vca_manager ().remove_vca (vca);
	RouteList gone (buses);
	gone.push_back (keys.front ());
	session->remove_routes (std::shared_ptr<RouteList> (new RouteList (gone)));
	EXPECT_TRUE (wait_for ([&] { return !row_iter (keys_name) && !row_iter (bus_name); })) << listed ();
}

/* The master bus has a row of its own in the tracks list, without the
 * solo, solo-isolate, solo-safe and active cells; its visible cell sets and
 * clears the master's hidden flag (which the mixer's master strip follows),
 * for the master alone, and follows it. */
TEST_F (EditorSideListsTest, TheMasterBusHasARowWithoutSoloOrActiveCells)
{
	show_page ("Tracks & Busses");
	EditorRoutes& routes = *editor ()->routes_page ();
	RouteListBase::ModelColumns const& c = routes.columns ();
	std::shared_ptr<Route> master = session->master_out ();
	ASSERT_TRUE (master);
	auto master_row = [&] {
		for (Gtk::TreeModel::iterator i = routes.store ()->children ().begin (); i != routes.store ()->children ().end (); ++i) {
			if (std::shared_ptr<Stripable> ((*i)[c.stripable_ref]) == master) {
				return i;
			}
		}
		return Gtk::TreeModel::iterator ();
	};
	ASSERT_TRUE (master_row ()) << "the master bus has a row";
	int rows_of_master = 0;
	for (Gtk::TreeModel::Row row : routes.store ()->children ()) {
		rows_of_master += std::shared_ptr<Stripable> (row[c.stripable_ref]) == master ? 1 : 0;
	}
	EXPECT_EQ (rows_of_master, 1);

	Gtk::TreeModel::Row row = *master_row ();
	EXPECT_EQ (std::string (row[c.label_text]), master->name ());
	EXPECT_TRUE ((bool) row[c.every_row]) << "its name, visible and mute cells";
	EXPECT_FALSE ((bool) row[c.solo_shown]);
	EXPECT_FALSE ((bool) row[c.isolate_and_safe_shown]);
	EXPECT_FALSE ((bool) row[c.active_shown]);
	EXPECT_FALSE ((bool) row[c.track_row]);
	EXPECT_FALSE ((bool) row[c.midi_row]);
	/* an ordinary track's row keeps every cell */
	for (Gtk::TreeModel::Row r : routes.store ()->children ()) {
		if (std::string (r[c.label_text]) == "Row 1") {
			EXPECT_TRUE ((bool) r[c.solo_shown] && (bool) r[c.active_shown] && (bool) r[c.isolate_and_safe_shown]);
		}
	}

	/* the visible cell, pressed as the server sends it */
	Gtk::TreeView& v = routes.view ();
	Gtk::Label* title = dynamic_cast<Gtk::Label*> (v.get_column (1)->get_widget ());
	ASSERT_TRUE (title);
	ASSERT_EQ ("V", std::string (title->get_text ()));
	ASSERT_FALSE (master->presentation_info ().hidden ());
	press_cell (v, routes.store ()->get_path (master_row ()), 1);
	EXPECT_TRUE (wait_for ([&] { return master->presentation_info ().hidden (); }));
	EXPECT_TRUE (wait_for ([&] { return !(bool) (*master_row ())[c.shown]; })) << "the cell follows";
	EXPECT_FALSE (session->route_by_name ("Row 1")->presentation_info ().hidden ()) << "only the master";
	press_cell (v, routes.store ()->get_path (master_row ()), 1);
	EXPECT_TRUE (wait_for ([&] { return !master->presentation_info ().hidden (); }));
	EXPECT_TRUE (wait_for ([&] { return (bool) (*master_row ())[c.shown]; }));
	/* and when the flag changes elsewhere */
	master->presentation_info ().set_hidden (true);
	EXPECT_TRUE (wait_for ([&] { return !(bool) (*master_row ())[c.shown]; }));
	master->presentation_info ().set_hidden (false);
	EXPECT_TRUE (wait_for ([&] { return (bool) (*master_row ())[c.shown]; }));
}

/* The editor's "Regions" and "Sources" pages on a session of the dummy
 * backend: rows coming and going with regions and sources, renaming in
 * place through the cell editor, the selection shared with the timeline
 * (without echo), the removal questions answered through their dialogs,
 * files dropped on the sources page, inserting the picked source, the
 * models left alone while a split of many regions is under way, and a list
 * not on screen filled only when first shown. */

#include <set>

#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtk/gtk.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/window.h>

#include <gtest/gtest.h>

#include "temporal/tempo.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/source.h"
#include "velmor/session/session.h"
#include "velmor/mixer/track.h"
#include "velmor/util/utils.h"
#include "velmor/util/velmor.h"
#include "velmor/media/disk_io.h"
#include "velmor/backend/audioengine.h"

#include "canvas/canvas.h"
#include "canvas/container.h"
#include "canvas/rectangle.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/keyboard.h"

#include "program/actions.h"
#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "editing/editor/editor.h"
#include "editing/lists/editor_regions.h"
#include "editing/lists/editor_sources.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/editor/public_editor.h"
#include "editing/rows/stream_view.h"
#include "transport/main_clock.h"

#include "../../common/program_fixture.h"
#include "../../common/test_support.h"
#include "../editor_suite.h"

using namespace Temporal;
using test_support::find_toplevel;
using test_support::make_temp_dir;
using test_support::remove_tree;

namespace {

/* the regions the list shows, in model order */
std::vector<std::shared_ptr<VELMOR::Region>>
listed (RegionListBase& l)
{
	std::vector<std::shared_ptr<VELMOR::Region>> out;
	for (Gtk::TreeModel::Row row : l.model ()->children ()) {
		out.push_back (row[l.columns ().region]);
	}
	return out;
}

bool
lists (RegionListBase& l, std::shared_ptr<VELMOR::Region> const& r)
{
	const std::vector<std::shared_ptr<VELMOR::Region>> v = listed (l);
	return std::find (v.begin (), v.end (), r) != v.end ();
}

/* selects exactly the rows of the regions in the list's view */
void
select_rows (RegionListBase& l, std::vector<std::shared_ptr<VELMOR::Region>> const& rs)
{
	l.view ().get_selection ()->unselect_all ();
	for (std::shared_ptr<VELMOR::Region> const& r : rs) {
		Gtk::TreeModel::iterator i = l.row_of (r);
		ASSERT_TRUE (i) << r->name ();
		l.view ().get_selection ()->select (i);
	}
}

/* Answers the next modal dialog titled `title` with `response` once it
 * shows; `seen` tells whether it came. */
struct DialogAnswer {
	DialogAnswer (std::string const& title, int response)
	{
		_poll = Glib::signal_timeout ().connect (
		        [this, title, response] () {
			        Gtk::Dialog* d = find_toplevel<Gtk::Dialog> ([&title] (Gtk::Dialog* d) { return d->get_title () == title && d->is_visible (); });
			        if (!d) {
				        return true;
			        }
			        seen = true;
			        d->response (response);
			        return false;
		        },
		        20);
	}
	~DialogAnswer () { _poll.disconnect (); }
	bool seen = false;
	sigc::connection _poll;
};

class EditorRegionListsTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		/* what the splash is told while the program starts */
		VELMOR::BootMessage.connect_same_thread (boot_heard, [] (std::string const& m) { boot_messages.push_back (m); });
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-regionlists", "praxel-regionlists-test", tmpdir, app, session));
		for (const char* name : { "Lists", "Other" }) {
			ASSERT_TRUE (editor_test::import_stereo_track (tmpdir, name, session->sample_rate ()));
		}
		ASSERT_TRUE (editor ()->region_list () && editor ()->source_list ());
	}
	static void TearDownTestSuite ()
	{
		boot_heard.disconnect ();
		program_fixture::stop_and_remove_home (tmpdir);
	}

	static ZELT::ScopedConnection boot_heard;
	static std::vector<std::string> boot_messages;

	void SetUp () override
	{
		sr = session->sample_rate ();
		rtv = row_of ("Lists");
		other = row_of ("Other");
		ASSERT_TRUE (rtv && other);
		pl = rtv->playlist ();
		if (!material) {
			ASSERT_FALSE (pl->region_list ().empty ());
			material = pl->region_list ().front ();
			other_material = other->playlist ()->region_list ().front ();
		}
		editor ()->get_selection ().clear ();
		regions ().view ().get_selection ()->unselect_all ();
		sources ().view ().get_selection ()->unselect_all ();
		pl->clear ();
		ASSERT_TRUE (wait_for ([this] { return rtv->view ()->region_views ().empty (); }));
	}

	EditorRegions& regions () { return *editor ()->region_list (); }
	EditorSources& sources () { return *editor ()->source_list (); }

	std::shared_ptr<VELMOR::Region> cut (samplepos_t start, samplecnt_t len, samplepos_t at, std::string const& name = "piece")
	{
		ZELT::PropertyList plist;
		plist.add (VELMOR::Properties::start, timepos_t (start));
		plist.add (VELMOR::Properties::length, timecnt_t (len));
		plist.add (VELMOR::Properties::name, name);
		std::shared_ptr<VELMOR::Region> r = VELMOR::RegionFactory::create (material, plist, true);
		pl->add_region (r, timepos_t (at));
		return r;
	}

	RegionView* view_of (std::shared_ptr<VELMOR::Region> const& r) { return editor_test::view_in (*rtv->view (), r); }

	/* the whole-file region of the material's first source */
	std::shared_ptr<VELMOR::Region> whole_of (std::shared_ptr<VELMOR::Region> const& m)
	{
		return VELMOR::RegionFactory::get_whole_region_for_source (m->source (0));
	}

	samplecnt_t sr = 0;
	RouteTimeAxisView* rtv = nullptr;
	RouteTimeAxisView* other = nullptr;
	std::shared_ptr<VELMOR::Playlist> pl;
	static std::shared_ptr<VELMOR::Region> material;
	static std::shared_ptr<VELMOR::Region> other_material;
};

std::shared_ptr<VELMOR::Region> EditorRegionListsTest::material;
std::shared_ptr<VELMOR::Region> EditorRegionListsTest::other_material;
ZELT::ScopedConnection EditorRegionListsTest::boot_heard;
std::vector<std::string> EditorRegionListsTest::boot_messages;

/* While the editor builds its canvas the splash says so. */
TEST_F (EditorRegionListsTest, TheSplashToldOfTheCanvasBeingSetUp)
{
	EXPECT_NE (boot_messages.end (), std::find (boot_messages.begin (), boot_messages.end (), "Setting up Editor Canvas"))
	        << boot_messages.size () << " messages heard";
}

/* The two pages are in the side pane under their names. */
TEST_F (EditorRegionListsTest, ThePagesAreInTheSidePane)
{
	Gtk::Notebook& nb = editor ()->editor_list_notebook ();
	std::set<std::string> tabs;
	for (int i = 0; i < nb.get_n_pages (); ++i) {
		tabs.insert (nb.get_tab_label_text (*nb.get_nth_page (i)));
	}
	EXPECT_TRUE (tabs.count ("Regions"));
	EXPECT_TRUE (tabs.count ("Sources"));
	EXPECT_EQ ("RegionList", regions ().view ().get_name ());
	/* the regions page: name, # Ch, # Fx, tags, start, length, L, M, O */
	EXPECT_EQ (9u, regions ().view ().get_columns ().size ());
	/* the sources page: name, # Ch, captured for, xruns, tags, take, orig pos, path */
	EXPECT_EQ (8u, sources ().view ().get_columns ().size ());
}

/* A region on a playlist gets a row in the regions page and loses it when
 * it leaves every playlist; its file's whole-file region is in the sources
 * page only, and an imported file adds one there. */
TEST_F (EditorRegionListsTest, RowsComeAndGoWithRegionsAndSources)
{
	std::shared_ptr<VELMOR::Region> a = cut (0, sr / 2, sr, "listed-a");
	ASSERT_TRUE (wait_for ([&] { return lists (regions (), a); }));
	EXPECT_FALSE (lists (sources (), a)) << "a region that is not whole-file is not a source row";

	std::shared_ptr<VELMOR::Region> whole = whole_of (material);
	ASSERT_TRUE (whole);
	EXPECT_TRUE (whole->whole_file ());
	EXPECT_TRUE (lists (sources (), whole));
	EXPECT_FALSE (lists (regions (), whole)) << "a whole-file region is not a region row";

	/* the row shows the region: name, channels, position text */
	Gtk::TreeModel::Row row = *regions ().row_of (a);
	EXPECT_EQ ("listed-a", std::string (row[regions ().columns ().name]));
	EXPECT_EQ (2, int (row[regions ().columns ().channels]));
	EXPECT_EQ (timepos_t (sr), timepos_t (row[regions ().columns ().position]));

	/* a property change updates the row */
	a->set_muted (true);
	EXPECT_TRUE (wait_for ([&] { return bool ((*regions ().row_of (a))[regions ().columns ().muted]); }));

	pl->remove_region (a);
	/* the next property change of a region on no active playlist drops it */
	a->set_muted (false);
	EXPECT_TRUE (wait_for ([&] { return !lists (regions (), a); }));

	/* a new file brings a new source row */
	const size_t before = sources ().n_rows ();
	ASSERT_TRUE (editor_test::import_stereo_track (tmpdir, "Fresh", sr));
	EXPECT_TRUE (wait_for ([&] { return sources ().n_rows () == before + 1; }));
}

/* Removing a source from the session takes away every row of a whole-file
 * region that uses it, and leaves the other rows as they were. */
TEST_F (EditorRegionListsTest, ARemovedSourceLosesItsRows)
{
	ASSERT_TRUE (editor_test::import_stereo_track (tmpdir, "Gone", sr));
	RouteTimeAxisView* gone = row_of ("Gone");
	ASSERT_TRUE (gone);
	std::shared_ptr<VELMOR::Region> gm = gone->playlist ()->region_list ().front ();
	std::shared_ptr<VELMOR::Region> whole = whole_of (gm);
	ASSERT_TRUE (whole && wait_for ([&] { return lists (sources (), whole); }));
	/* a second whole-file region over the same sources */
	ZELT::PropertyList plist;
	plist.add (VELMOR::Properties::whole_file, true);
	plist.add (VELMOR::Properties::name, std::string ("gone-twin"));
	std::shared_ptr<VELMOR::Region> twin = VELMOR::RegionFactory::create (whole->sources (), plist, true);
	ASSERT_TRUE (wait_for ([&] { return lists (sources (), twin); }));
	const std::vector<std::shared_ptr<VELMOR::Region>> before = listed (sources ());

	session->remove_source (gm->source (0), false);
	ASSERT_TRUE (wait_for ([&] { return !lists (sources (), whole) && !lists (sources (), twin); }));
	std::vector<std::shared_ptr<VELMOR::Region>> expected;
	for (std::shared_ptr<VELMOR::Region> const& r : before) {
		if (r != whole && r != twin) {
			expected.push_back (r);
		}
	}
	EXPECT_EQ (expected, listed (sources ()));
}

/* Typing a new name into a row's name cell renames its region; on the
 * sources page it also marks the session modified. */
TEST_F (EditorRegionListsTest, RenamingInPlace)
{
	std::shared_ptr<VELMOR::Region> a = cut (0, sr / 2, sr, "to-rename");
	ASSERT_TRUE (wait_for ([&] { return lists (regions (), a); }));
	editor ()->show_editor_list (true);

	struct Case {
		const char* what;
		RegionListBase* list;
		std::shared_ptr<VELMOR::Region> region;
		const char* new_name;
		bool marks_dirty;
	};
	const Case cases[] = {
		{ "region row", &regions (), a, "renamed region", false },
		{ "source row", &sources (), whole_of (other_material), "renamed source", true },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		Gtk::Notebook& nb = editor ()->editor_list_notebook ();
		nb.set_current_page (nb.page_num (k.list->widget ()));
		program_fixture::iterate_for (100);
		session->set_clean ();
		Gtk::TreeModel::iterator i = k.list->row_of (k.region);
		ASSERT_TRUE (i);
		Gtk::TreeModel::Path path = k.list->model ()->get_path (i);
		k.list->view ().set_cursor (path, *k.list->view ().get_column (0), true);
		Gtk::Window* top = dynamic_cast<Gtk::Window*> (k.list->view ().get_toplevel ());
		ASSERT_TRUE (top);
		Gtk::Entry* entry = nullptr;
		ASSERT_TRUE (wait_for ([&] { return (entry = dynamic_cast<Gtk::Entry*> (top->get_focus ())) != nullptr; }));
		EXPECT_EQ ("RegionNameEditorEntry", entry->get_name ());
		EXPECT_EQ (k.region->name (), entry->get_text ());
		entry->set_text (k.new_name);
		entry->activate ();
		EXPECT_TRUE (wait_for ([&] { return k.region->name () == k.new_name; }));
		EXPECT_EQ (k.new_name, std::string ((*k.list->row_of (k.region))[k.list->columns ().name]));
		EXPECT_EQ (k.marks_dirty, session->dirty ());
	}
}

/* Rows picked in the regions page select every view of their regions on
 * the timeline and nothing else; selecting on the timeline picks the rows,
 * and neither side answers the other's change back. */
TEST_F (EditorRegionListsTest, SelectionIsSharedBothWaysWithoutEcho)
{
	std::shared_ptr<VELMOR::Region> a = cut (0, sr / 2, 0, "sel-a");
	std::shared_ptr<VELMOR::Region> b = cut (sr / 2, sr / 2, sr, "sel-b");
	std::shared_ptr<VELMOR::Region> c = cut (sr, sr / 2, 2 * sr, "sel-c");
	ASSERT_TRUE (wait_for ([&] { return view_of (a) && view_of (b) && view_of (c) && lists (regions (), c); }));

	/* list to timeline */
	select_rows (regions (), { a, c });
	program_fixture::iterate_for (50);
	Selection& sel = editor ()->get_selection ();
	EXPECT_EQ (2u, sel.regions.size ());
	EXPECT_TRUE (sel.selected (view_of (a)));
	EXPECT_TRUE (sel.selected (view_of (c)));
	EXPECT_FALSE (sel.selected (view_of (b)));
	/* the list kept both rows: the editor did not redo them */
	EXPECT_EQ (2, regions ().view ().get_selection ()->count_selected_rows ());
	EXPECT_TRUE (editor ()->region_list_follows_selection);

	/* timeline to list: the row of b only */
	sel.set (view_of (b));
	program_fixture::iterate_for (50);
	EXPECT_EQ (1, regions ().view ().get_selection ()->count_selected_rows ());
	EXPECT_TRUE (regions ().view ().get_selection ()->is_selected (regions ().row_of (b)));
	EXPECT_EQ (1u, sel.regions.size ()) << "the list's change did not come back";
	EXPECT_EQ (b, regions ().get_single_selection ());

	/* picking a source row selects every region that uses its first source */
	regions ().view ().get_selection ()->unselect_all ();
	select_rows (sources (), { whole_of (material) });
	program_fixture::iterate_for (50);
	EXPECT_EQ (3u, sel.regions.size ());
	sel.clear_regions ();
}

/* "Remove selected Sources" asks three ways: nothing, only the regions on
 * the timeline that use the sources, or those and the sources themselves
 * (each once, even when two rows share one). Delete is not BackSpace. */
TEST_F (EditorRegionListsTest, RemovingSourcesAsksThreeWays)
{
	struct Case {
		const char* what;
		int answer;
		bool regions_go;
		bool sources_go;
	};
	const Case cases[] = {
		{ "No, do nothing.", 0, false, false },
		{ "closing the window", -4, false, false },
		{ "Only remove the Regions that use these Sources.", 1, true, false },
		{ "Yes, remove the Regions and Sources (cannot be undone!)", 2, true, true },
	};
	int n = 0;
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		const std::string name = "Rm" + std::to_string (n++);
		ASSERT_TRUE (editor_test::import_stereo_track (tmpdir, name, sr));
		RouteTimeAxisView* row = row_of (name);
		ASSERT_TRUE (row);
		std::shared_ptr<VELMOR::Region> on_track = row->playlist ()->region_list ().front ();
		std::shared_ptr<VELMOR::Region> whole = whole_of (on_track);
		ASSERT_TRUE (whole && wait_for ([&] { return lists (sources (), whole) && editor_test::view_in (*row->view (), on_track); }));
		const ZELT::ID left = on_track->source (0)->id (), right = on_track->source (1)->id ();
		select_rows (sources (), { whole });

		/* Delete leaves everything alone */
		GdkEventKey del = {};
		del.type = GDK_KEY_PRESS;
		del.keyval = GDK_Delete;
		EXPECT_FALSE (sources ().key_press (&del));

		DialogAnswer answer ("Remove selected Sources", k.answer);
		GdkEventKey bs = {};
		bs.type = GDK_KEY_PRESS;
		bs.keyval = GDK_BackSpace;
		EXPECT_TRUE (sources ().key_press (&bs));
		EXPECT_TRUE (answer.seen);
		program_fixture::iterate_for (50);
		EXPECT_EQ (k.regions_go, row->playlist ()->region_list ().empty ());
		EXPECT_EQ (k.sources_go, !session->source_by_id (left));
		EXPECT_EQ (k.sources_go, !session->source_by_id (right));
		EXPECT_EQ (k.sources_go, !wait_for ([&] { return lists (sources (), whole); }, k.sources_go ? 1000 : 0));
	}
}

/* A file dropped from outside onto the sources page becomes a source row:
 * copied into the session when only copying is asked for, used where it
 * lies otherwise (the row then shows the file's path). */
TEST_F (EditorRegionListsTest, DroppedFilesBecomeSources)
{
	UIConfiguration& ui = UIConfiguration::instance ();
	const bool only_copy = ui.get_only_copy_imported_files ();
	struct Case {
		const char* what;
		bool only_copy;
		GdkDragAction actions;
		bool copied;
	};
	const Case cases[] = {
		{ "copy asked for", false, GDK_ACTION_COPY, true },
		{ "only copying allowed", true, GdkDragAction (GDK_ACTION_COPY | GDK_ACTION_MOVE), true },
		{ "a plain drop embeds", false, GdkDragAction (GDK_ACTION_COPY | GDK_ACTION_MOVE), false },
	};
	int n = 0;
	const std::string outside = make_temp_dir ("praxel-dropped");
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		ui.set_only_copy_imported_files (k.only_copy);
		const std::string file = Glib::build_filename (outside, "dropped" + std::to_string (n++) + ".wav");
		ASSERT_TRUE (editor_test::write_stereo_wav (file, sr, 0.5, 0.25, 0.25));
		const std::string uri = Glib::filename_to_uri (file) + "\r\n";

		GdkDragContext* ctx = gdk_drag_context_new ();
		ctx->protocol = GDK_DRAG_PROTO_NONE;
		ctx->actions = k.actions;
		ctx->suggested_action = GDK_ACTION_COPY;
		GtkSelectionData sd = {};
		sd.selection = gdk_atom_intern ("XdndSelection", FALSE);
		sd.target = gdk_atom_intern ("text/uri-list", FALSE);
		sd.display = gdk_display_get_default ();
		gtk_selection_data_set (&sd, sd.target, 8, (const guchar*) uri.c_str (), (gint) uri.size ());
		const size_t before = sources ().n_rows ();
		g_signal_emit_by_name (sources ().view ().gobj (), "drag-data-received", ctx, 10, 10, &sd, 0u, 0u);
		g_free (sd.data);
		g_object_unref (ctx);

		ASSERT_TRUE (wait_for ([&] { return sources ().n_rows () == before + 1; }, 10000));
		std::shared_ptr<VELMOR::AudioFileSource> found;
		for (std::shared_ptr<VELMOR::Region> const& r : listed (sources ())) {
			std::shared_ptr<VELMOR::AudioFileSource> afs = std::dynamic_pointer_cast<VELMOR::AudioFileSource> (r->source (0));
			if (afs && afs->path ().find ("dropped" + std::to_string (n - 1)) != std::string::npos) {
				found = afs;
				const std::string shown = (*sources ().row_of (r))[sources ().columns ().path];
				EXPECT_EQ (k.copied ? afs->name () : afs->path (), shown);
			}
		}
		ASSERT_TRUE (found);
		EXPECT_EQ (k.copied, found->path () != file) << found->path ();
	}
	ui.set_only_copy_imported_files (only_copy);
	remove_tree (outside);
}

/* The picked source goes onto the selected track at the edit point as one
 * undo step; the command is usable only while a source row is picked. */
TEST_F (EditorRegionListsTest, TheSelectedSourceIsInsertedAtTheEditPoint)
{
	Glib::RefPtr<Gtk::Action> act = ActionManager::get_action ("Region", "insert-region-from-source-list", false);
	ASSERT_TRUE (act);
	const Editing::EditPoint ep = editor ()->edit_point ();
	editor ()->set_edit_point_preference (Editing::EditAtPlayhead, true);
	session->request_locate (sr);
	ASSERT_TRUE (wait_for ([&] { return session->audible_sample () == sr && !session->locate_pending (); }));
	editor ()->get_selection ().set (rtv);
	program_fixture::iterate_for (50);
	EXPECT_FALSE (act->get_sensitive ()) << "no source row picked";
	EXPECT_FALSE (editor ()->source_list ()->get_single_selection ());

	std::shared_ptr<VELMOR::Region> whole = whole_of (other_material);
	select_rows (sources (), { whole });
	editor ()->get_selection ().set (rtv);
	program_fixture::iterate_for (50);
	EXPECT_EQ (whole, sources ().get_single_selection ());
	EXPECT_TRUE (act->get_sensitive ());

	const uint32_t depth = session->undo_depth ();
	ASSERT_TRUE (ActionManager::do_action ("Region", "insert-region-from-source-list"));
	ASSERT_EQ (1u, pl->region_list ().size ());
	std::shared_ptr<VELMOR::Region> put = pl->region_list ().front ();
	EXPECT_EQ (sr, put->position_sample ());
	EXPECT_EQ (whole->length_samples (), put->length_samples ());
	EXPECT_TRUE (put->uses_source (whole->source (0)));
	EXPECT_EQ (depth + 1, session->undo_depth ());
	session->undo (1);
	EXPECT_TRUE (pl->region_list ().empty ());

	/* two rows picked: no single source */
	select_rows (sources (), { whole, whole_of (material) });
	EXPECT_FALSE (sources ().get_single_selection ());
	editor ()->set_edit_point_preference (ep, true);
}

/* While a split of several regions runs, the lists' models are detached
 * from their views: no row is added where the view could see it, and the
 * pieces are all listed once it is over. */
TEST_F (EditorRegionListsTest, ASplitOfManyRegionsFreezesTheModels)
{
	std::vector<std::shared_ptr<VELMOR::Region>> rs;
	for (int i = 0; i < 4; ++i) {
		rs.push_back (cut (0, sr / 4, i * sr / 4 + sr, "split-me"));
	}
	ASSERT_TRUE (wait_for ([&] { return lists (regions (), rs.back ()) && view_of (rs.back ()); }));
	int inserted_while_shown = 0, inserted = 0;
	sigc::connection watch = regions ().model ()->signal_row_inserted ().connect ([&] (Gtk::TreeModel::Path const&, Gtk::TreeModel::iterator const&) {
		++inserted;
		if (regions ().view ().get_model ()) {
			++inserted_while_shown;
		}
	});
	std::list<std::shared_ptr<VELMOR::Region>> to_split;
	for (std::shared_ptr<VELMOR::Region> const& r : rs) {
		to_split.push_back (r);
	}
	/* one point inside one of them: the others are left as they are */
	editor ()->split_regions_at (timepos_t (sr + sr / 8), to_split);
	ASSERT_TRUE (wait_for ([&] { return regions ().view ().get_model () && !regions ().frozen () && inserted >= 2; }));
	program_fixture::iterate_for (100);
	watch.disconnect ();
	EXPECT_EQ (0, inserted_while_shown);
	EXPECT_EQ (5u, pl->region_list ().size ());
	for (std::shared_ptr<VELMOR::Region> const& r : pl->region_list ()) {
		EXPECT_TRUE (lists (regions (), r)) << r->name ();
	}
	/* the view shows the model again, sorted as before */
	int col = 0;
	Gtk::SortType type;
	regions ().model ()->get_sort_column_id (col, type);
	EXPECT_EQ (0, col);
}

/* "Remove unused regions" does nothing when declined; accepted, the session
 * forgets regions no playlist uses and the list is rebuilt once. */
TEST_F (EditorRegionListsTest, RemovingUnusedRegionsAsksFirst)
{
	std::shared_ptr<VELMOR::Region> used = cut (0, sr / 2, 0, "used");
	std::shared_ptr<VELMOR::Region> unused = cut (sr / 2, sr / 2, sr, "unused");
	ASSERT_TRUE (wait_for ([&] { return lists (regions (), unused); }));
	const ZELT::ID unused_id = unused->id ();
	pl->remove_region (unused);
	unused.reset ();
	for (int answer : { 0, 1 }) {
		SCOPED_TRACE (answer);
		DialogAnswer a ("Remove unused regions", answer);
		editor ()->cleanup_regions ();
		EXPECT_TRUE (a.seen);
		EXPECT_EQ (answer == 1, !VELMOR::RegionFactory::region_by_id (unused_id));
		EXPECT_FALSE (regions ().redisplay_suspended ());
		EXPECT_TRUE (lists (regions (), used));
	}
}

/* The region list's own commands: "Audition" plays the selected row's
 * region and stops it when run again, "Remove Unused" asks before the
 * session forgets regions no playlist uses. */
TEST_F (EditorRegionListsTest, RegionListCommandsAct)
{
	Glib::RefPtr<Gtk::Action> audition = ActionManager::get_action ("RegionList", "rlAudition", false);
	Glib::RefPtr<Gtk::Action> remove = ActionManager::get_action ("RegionList", "removeUnusedRegions", false);
	ASSERT_TRUE (audition);
	ASSERT_TRUE (remove);
	EXPECT_EQ ("Audition", audition->get_label ());
	EXPECT_EQ ("Remove Unused", remove->get_label ());
	const ActionManager::ActionList& sens = ActionManager::region_list_selection_sensitive_actions;
	EXPECT_NE (sens.end (), std::find (sens.begin (), sens.end (), audition));

	std::shared_ptr<VELMOR::Region> a = cut (0, sr / 2, 0, "rl-aud");
	ASSERT_TRUE (wait_for ([&] { return lists (regions (), a); }));
	/* nothing selected: nothing to audition */
	audition->activate ();
	program_fixture::iterate_for (100);
	EXPECT_FALSE (session->is_auditioning ());
	select_rows (regions (), { a });
	audition->activate ();
	EXPECT_TRUE (wait_for ([] { return session->is_auditioning (); }));
	audition->activate ();
	EXPECT_TRUE (wait_for ([] { return !session->is_auditioning (); }));

	std::shared_ptr<VELMOR::Region> unused = cut (sr / 2, sr / 2, sr, "rl-unused");
	ASSERT_TRUE (wait_for ([&] { return lists (regions (), unused); }));
	const ZELT::ID unused_id = unused->id ();
	pl->remove_region (unused);
	unused.reset ();
	for (int answer : { 0, 1 }) {
		SCOPED_TRACE (answer);
		DialogAnswer d ("Remove unused regions", answer);
		remove->activate ();
		EXPECT_TRUE (d.seen);
		EXPECT_EQ (answer == 1, !VELMOR::RegionFactory::region_by_id (unused_id));
		EXPECT_TRUE (lists (regions (), a));
	}
}

/* Regions dragged out of the list go by id: all selected regions of the
 * first one's kind for the many-regions target, the first alone for the
 * one-region target, nothing for another target. */
TEST_F (EditorRegionListsTest, RegionsAreDraggedOutById)
{
	std::shared_ptr<VELMOR::Region> a = cut (0, sr / 2, 0, "drag-a");
	std::shared_ptr<VELMOR::Region> b = cut (sr / 2, sr / 2, sr, "drag-b");
	ASSERT_TRUE (wait_for ([&] { return lists (regions (), a) && lists (regions (), b); }));
	EXPECT_EQ (2, PublicEditor::zeltid_dragged_dt) << "no drag under way";
	select_rows (regions (), { a, b });
	Glib::RefPtr<Gdk::DragContext> none;
	regions ().drag_begin (none);
	EXPECT_EQ (0, PublicEditor::zeltid_dragged_dt) << "audio";
	/* the rows' order (by name) decides the order of the ids */
	struct Case {
		const char* target;
		std::string expected;
	};
	const Case cases[] = {
		{ "x-velmor/region.zeltids", a->id ().to_s () + "," + b->id ().to_s () },
		{ "x-velmor/region.zeltid", a->id ().to_s () },
		{ "text/plain", "" },
	};
	for (Case const& k : cases) {
		EXPECT_EQ (k.expected, regions ().drag_text (k.target)) << k.target;
	}
	regions ().drag_end (none);
	EXPECT_EQ (2, PublicEditor::zeltid_dragged_dt);
}

namespace {

/* A drag begun by the program itself from `source`, offering `targets`
 * with `actions`, as a press and move there starts one: the canvas sees
 * it as coming from this program. Ends when the button is let go. */
struct OwnDrag {
	OwnDrag (Gtk::Widget& source, std::vector<std::string> const& targets, GdkDragAction actions)
	{
		GtkTargetList* tl = gtk_target_list_new (nullptr, 0);
		for (std::string const& t : targets) {
			gtk_target_list_add (tl, gdk_atom_intern (t.c_str (), FALSE), 0, 0);
		}
		_ended = g_signal_connect (source.gobj (), "drag-end", G_CALLBACK (+[] (GtkWidget*, GdkDragContext*, gpointer p) { *(bool*) p = true; }), &ended);
		_source = &source;
		context = gtk_drag_begin (source.gobj (), tl, actions, 1, nullptr);
		gtk_target_list_unref (tl);
		if (context) {
			/* what the source offers, as its first motion tells the place under it */
			context->actions = actions;
			context->suggested_action = actions & GDK_ACTION_COPY ? GDK_ACTION_COPY : actions;
		}
	}
	~OwnDrag ()
	{
		if (context) {
			/* the button let go away from any place that takes drops */
			GdkEvent* ev = gdk_event_new (GDK_BUTTON_RELEASE);
			ev->button.window = GDK_WINDOW (g_object_ref (editor ()->get_canvas ()->get_window ()->gobj ()));
			ev->button.button = 1;
			ev->button.time = GDK_CURRENT_TIME;
			gtk_main_do_event (ev);
			gdk_event_free (ev);
			wait_for ([this] { return ended; });
		}
		g_signal_handler_disconnect (_source->gobj (), _ended);
	}
	/* what the canvas answers to the drag moving over its window's (x, y) */
	std::pair<bool, GdkDragAction> over_canvas (double x, double y)
	{
		context->action = GdkDragAction (GDK_ACTION_PRIVATE);
		gboolean taken = FALSE;
		g_signal_emit_by_name (GTK_WIDGET (editor ()->get_canvas ()->gobj ()), "drag-motion", context, (gint) x, (gint) y, 0u, &taken);
		return std::make_pair ((bool) taken, context->action);
	}
	GdkDragContext* context = nullptr;
	bool ended = false;
	Gtk::Widget* _source = nullptr;
	gulong _ended = 0;
};

} // namespace

/* While regions or files are dragged over the canvas it tells the source
 * what a drop there would do: regions go only onto track rows of their
 * own kind, or below the rows (onto new tracks) while their kind is
 * known; nothing goes onto a bus. Files are copied, or linked in place
 * when imports need not copy and the source offers more than a copy. */
TEST_F (EditorRegionListsTest, TheCanvasAnswersADragByWhatADropWouldDo)
{
	Editor* ed = editor ();
	VELMOR::MidiTrackList mt = session->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), true,
	                                                    std::shared_ptr<VELMOR::PluginInfo> (), nullptr, nullptr, 1, "Notes", VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (1u, mt.size ());
	std::shared_ptr<VELMOR::RouteList> made (new VELMOR::RouteList);
	made->push_back (mt.front ());
	for (auto const& b : session->new_audio_route (2, 2, 0, 1, "Sum", VELMOR::PresentationInfo::AudioBus, VELMOR::PresentationInfo::max_order)) {
		made->push_back (b);
	}
	ASSERT_EQ (2u, made->size ());
	RouteTimeAxisView* notes = nullptr;
	RouteTimeAxisView* bus = nullptr;
	ASSERT_TRUE (wait_for ([&] { return (notes = row_of ("Notes")) && (bus = row_of ("Sum")); }));
	ASSERT_TRUE (editor_test::settle ());
	ed->vertical_adjustment.set_value (0);
	ASSERT_TRUE (editor_test::settle ());
	auto window_y = [ed] (TimeAxisView* tv) { return tv->y_position () - ed->vertical_adjustment.get_value () + ed->ruler_height () + 5; };
	double bottom = 0;
	for (TimeAxisView* tv : ed->get_track_views ()) {
		bottom = std::max (bottom, tv->y_position () + tv->effective_height ());
	}
	const double below = bottom - ed->vertical_adjustment.get_value () + ed->ruler_height () + 20;
	ASSERT_FALSE (ed->trackview_by_y_position (below, false).first) << "below the rows";
	ASSERT_EQ (notes, ed->trackview_by_y_position (window_y (notes), false).first);
	ASSERT_EQ (bus, ed->trackview_by_y_position (window_y (bus), false).first);

	Gtk::Window holder (Gtk::WINDOW_POPUP);
	Gtk::EventBox source;
	holder.add (source);
	gtk_widget_realize (GTK_WIDGET (holder.gobj ()));
	gtk_widget_realize (GTK_WIDGET (source.gobj ()));
	const GdkDragAction none = GdkDragAction (0);
	struct RegionCase {
		const char* target;
		int dragged;
		TimeAxisView* row;
		GdkDragAction answer;
	};
	const RegionCase region_cases[] = {
		{ "x-velmor/region.zeltid", 0, rtv, GDK_ACTION_COPY },
		{ "x-velmor/region.zeltids", 0, rtv, GDK_ACTION_COPY },
		{ "x-velmor/region.zeltids", 1, notes, GDK_ACTION_COPY },
		{ "x-velmor/region.zeltids", 1, rtv, none },
		{ "x-velmor/region.zeltid", 0, notes, none },
		{ "x-velmor/region.zeltids", 0, bus, none },
		{ "x-velmor/region.zeltids", 2, rtv, none },
		{ "x-velmor/region.zeltid", 0, nullptr, GDK_ACTION_COPY },
		{ "x-velmor/region.zeltids", 1, nullptr, GDK_ACTION_COPY },
		{ "x-velmor/region.zeltids", 2, nullptr, none },
	};
	for (RegionCase const& k : region_cases) {
		SCOPED_TRACE (std::string (k.target) + " kind " + std::to_string (k.dragged) + " over " + (k.row ? k.row->name () : std::string ("the space below")));
		OwnDrag drag (source, { k.target }, GDK_ACTION_COPY);
		ASSERT_TRUE (drag.context);
		PublicEditor::zeltid_dragged_dt = k.dragged;
		const std::pair<bool, GdkDragAction> a = drag.over_canvas (10, k.row ? window_y (k.row) : below);
		EXPECT_EQ (k.answer, a.second);
		EXPECT_EQ (k.answer != none, a.first);
		/* the canvas is framed while a drop there would be taken */
		ASSERT_TRUE (ed->drop_highlight ());
		EXPECT_EQ (k.answer != none, ed->drop_highlight ()->visible ());
	}
	PublicEditor::zeltid_dragged_dt = 2;

	/* the frame lies just inside the canvas, over everything drawn, and goes when the drag leaves */
	{
		OwnDrag drag (source, { "x-velmor/region.zeltid" }, GDK_ACTION_COPY);
		ASSERT_TRUE (drag.context);
		PublicEditor::zeltid_dragged_dt = 0;
		ASSERT_TRUE (drag.over_canvas (10, window_y (rtv)).first);
		VelmorCanvas::Rectangle* frame = ed->drop_highlight ();
		ASSERT_TRUE (frame->visible ());
		Gtk::Allocation const al = ed->get_canvas ()->get_allocation ();
		EXPECT_EQ (VelmorCanvas::Rect (1, 1, al.get_width () - 1, al.get_height () - 1), frame->item_to_window (frame->get ()));
		EXPECT_FALSE (frame->fill ());
		EXPECT_TRUE (frame->outline ());
		EXPECT_EQ (frame->parent (), ed->get_canvas ()->root ()->items ().back ()) << "its layer is the top one";
		EXPECT_EQ (UIConfiguration::instance ().color ("selection"), frame->outline_color ());
		/* it shows on the canvas: along its edges, and there only */
		Cairo::RefPtr<Cairo::ImageSurface> framed = editor_test::render (*ed->get_canvas (), al.get_width (), al.get_height ());
		g_signal_emit_by_name (GTK_WIDGET (ed->get_canvas ()->gobj ()), "drag-leave", drag.context, 0u);
		EXPECT_FALSE (frame->visible ());
		Cairo::RefPtr<Cairo::ImageSurface> plain = editor_test::render (*ed->get_canvas (), al.get_width (), al.get_height ());
		for (std::pair<int, int> const& at : std::vector<std::pair<int, int>> { { al.get_width () / 2, 1 }, { 1, al.get_height () / 2 }, { al.get_width () - 2, al.get_height () / 2 } }) {
			EXPECT_NE (editor_test::rgb_at (framed, at.first, at.second), editor_test::rgb_at (plain, at.first, at.second)) << at.first << "," << at.second;
		}
		EXPECT_EQ (editor_test::rgb_at (framed, al.get_width () / 2, al.get_height () / 2), editor_test::rgb_at (plain, al.get_width () / 2, al.get_height () / 2));
		PublicEditor::zeltid_dragged_dt = 2;
	}

	UIConfiguration& ui (UIConfiguration::instance ());
	const bool only_copy = ui.get_only_copy_imported_files ();
	struct FileCase {
		bool only_copy;
		GdkDragAction offered;
		TimeAxisView* row;
		GdkDragAction answer;
	};
	const FileCase file_cases[] = {
		{ true, GdkDragAction (GDK_ACTION_COPY | GDK_ACTION_MOVE), rtv, GDK_ACTION_COPY },
		{ false, GdkDragAction (GDK_ACTION_COPY | GDK_ACTION_MOVE), rtv, GDK_ACTION_LINK },
		{ false, GdkDragAction (GDK_ACTION_COPY | GDK_ACTION_MOVE), nullptr, GDK_ACTION_LINK },
		{ false, GDK_ACTION_COPY, rtv, GDK_ACTION_COPY },
		{ false, GdkDragAction (GDK_ACTION_COPY | GDK_ACTION_MOVE), bus, none },
	};
	for (FileCase const& k : file_cases) {
		SCOPED_TRACE (std::string (k.only_copy ? "only copying" : "linking allowed") + ", offered " + std::to_string ((int) k.offered) + " over "
		              + (k.row ? k.row->name () : std::string ("the space below")));
		ui.set_only_copy_imported_files (k.only_copy);
		OwnDrag drag (source, { "text/uri-list" }, k.offered);
		ASSERT_TRUE (drag.context);
		const std::pair<bool, GdkDragAction> a = drag.over_canvas (10, k.row ? window_y (k.row) : below);
		EXPECT_EQ (k.answer, a.second);
		EXPECT_EQ (k.answer != none, a.first);
	}
	ui.set_only_copy_imported_files (only_copy);

	/* a file manager's drop onto a window: taken as files are */
	{
		OwnDrag drag (source, { "application/x-rootwin-drop" }, GDK_ACTION_COPY);
		ASSERT_TRUE (drag.context);
		const std::pair<bool, GdkDragAction> a = drag.over_canvas (10, window_y (rtv));
		EXPECT_TRUE (a.first);
		EXPECT_EQ (GDK_ACTION_COPY, a.second);
	}
	/* the canvas takes regions first, then file lists, text and window drops */
	{
		std::vector<std::string> order;
		GtkTargetList* tl = gtk_drag_dest_get_target_list (GTK_WIDGET (ed->get_canvas ()->gobj ()));
		ASSERT_TRUE (tl);
		for (GList* i = tl->list; i; i = i->next) {
			gchar* name = gdk_atom_name (((GtkTargetPair*) i->data)->target);
			order.push_back (name);
			g_free (name);
		}
		const std::vector<std::string> wanted = { "x-velmor/region.zeltids", "text/uri-list", "text/plain", "application/x-rootwin-drop" };
		std::vector<std::string> seen;
		for (std::string const& t : order) {
			if (std::find (wanted.begin (), wanted.end (), t) != wanted.end ()) {
				seen.push_back (t);
			}
		}
		EXPECT_EQ (wanted, seen);
	}

	/* nothing the canvas takes: no answer at all */
	{
		OwnDrag drag (source, { "application/x-something-else" }, GDK_ACTION_COPY);
		ASSERT_TRUE (drag.context);
		const std::pair<bool, GdkDragAction> a = drag.over_canvas (10, window_y (rtv));
		EXPECT_FALSE (a.first);
		EXPECT_EQ (GDK_ACTION_PRIVATE, a.second) << "left unanswered";
	}

	session->remove_routes (made);
	ASSERT_TRUE (editor_test::settle ());
}

/* Region ids dropped on the canvas become copies on the track row under
 * the pointer, one after another from the drop time, as one undo step;
 * unknown ids are skipped and a drop with none changes nothing. */
TEST_F (EditorRegionListsTest, RegionsDroppedOnARowAreCopiedThere)
{
	std::shared_ptr<VELMOR::Region> a = cut (0, sr / 2, 0, "drop-a");
	std::shared_ptr<VELMOR::Region> b = cut (sr / 2, sr / 4, sr, "drop-b");
	Editor* ed = editor ();
	ed->horizontal_adjustment.set_value (0);
	const double y = other->y_position () - ed->vertical_adjustment.get_value () + ed->ruler_height () + 5;
	std::shared_ptr<VELMOR::Playlist> target = other->playlist ();
	/* the region list's drag of audio regions is under way */
	PublicEditor::zeltid_dragged_dt = 0;
	struct Case {
		const char* target;
		std::string data;
		std::vector<std::shared_ptr<VELMOR::Region>> expected;
	};
	const Case cases[] = {
		{ "x-velmor/region.zeltid", a->id ().to_s (), { a } },
		{ "x-velmor/region.zeltids", a->id ().to_s () + ",," + b->id ().to_s (), { a, b } },
		{ "x-velmor/region.zeltids", "987654321," + b->id ().to_s (), { b } },
		{ "x-velmor/region.zeltid", "987654321", {} },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.data);
		const VELMOR::RegionList old = target->region_list ();
		const size_t before = old.size ();
		const uint32_t depth = session->undo_depth ();
		GdkDragContext* ctx = gdk_drag_context_new ();
		ctx->protocol = GDK_DRAG_PROTO_NONE;
		ctx->actions = GDK_ACTION_COPY;
		ctx->suggested_action = GDK_ACTION_COPY;
		GtkSelectionData sd = {};
		sd.selection = gdk_atom_intern ("XdndSelection", FALSE);
		sd.target = gdk_atom_intern (k.target, FALSE);
		sd.display = gdk_display_get_default ();
		gtk_selection_data_set (&sd, sd.target, 8, (const guchar*) k.data.c_str (), (gint) k.data.size ());
		g_signal_emit_by_name (GTK_WIDGET (ed->get_canvas ()->gobj ()), "drag-data-received", ctx, 0, (gint) y, &sd, 0u, 0u);
		g_free (sd.data);
		g_object_unref (ctx);

		ASSERT_EQ (before + k.expected.size (), target->region_list ().size ());
		std::vector<std::shared_ptr<VELMOR::Region>> placed;
		for (std::shared_ptr<VELMOR::Region> const& r : target->region_list ()) {
			if (std::find (old.begin (), old.end (), r) == old.end ()) {
				placed.push_back (r);
			}
		}
		EXPECT_EQ (k.expected.empty () ? depth : depth + 1, session->undo_depth ());
		if (k.expected.empty ()) {
			continue;
		}
		EXPECT_EQ ("insert region", session->next_undo ());
		std::sort (placed.begin (), placed.end (), [] (std::shared_ptr<VELMOR::Region> const& l, std::shared_ptr<VELMOR::Region> const& r) {
			return l->position () < r->position ();
		});
		timepos_t at (0);
		for (size_t i = 0; i < k.expected.size (); ++i) {
			/* a copy, not the region itself, starting where the one before ends */
			EXPECT_NE (k.expected[i], placed[i]);
			EXPECT_EQ (k.expected[i]->length (), placed[i]->length ());
			EXPECT_EQ (k.expected[i]->start (), placed[i]->start ());
			EXPECT_EQ (at, placed[i]->position ());
			at = at + placed[i]->length ();
		}
		EXPECT_TRUE (wait_for ([&] { return lists (regions (), a); })) << "the originals stay where they were";
		session->undo (1);
		EXPECT_EQ (before, target->region_list ().size ());
	}
	PublicEditor::zeltid_dragged_dt = 2;
}

/* A region dropped from the list lands where it was dropped, or on the
 * grid nearby while snapping; in ripple mode the regions after it on the
 * track move on by its length. One undo step takes back the copy and the
 * ripple together. */
TEST_F (EditorRegionListsTest, ADroppedRegionSnapsAndRipples)
{
	Editor* ed = editor ();
	std::shared_ptr<VELMOR::Region> a = cut (0, sr / 2, 0, "dropped");
	std::shared_ptr<VELMOR::Region> later = cut (sr, sr / 4, 4 * sr, "later");
	const Editing::GridType was_grid = ed->grid_type ();
	ed->set_samples_per_pixel (sr / 100);
	ed->reset_x_origin (0);
	ed->set_grid_type (Editing::GridTypeBar);
	ASSERT_TRUE (editor_test::settle ());
	const VELMOR::EditMode was_edit = VELMOR::Config->get_edit_mode ();
	const VELMOR::RippleMode was_ripple = VELMOR::Config->get_ripple_mode ();
	const Editing::SnapMode was_snap = ed->snap_mode ();
	const samplepos_t bar = Temporal::TempoMap::use ()->sample_at (Temporal::BBT_Argument (Temporal::BBT_Time (2, 1, 0)));
	ASSERT_GT (bar, 1.9 * sr) << "the first bar ends before the drop: the nearest bar is not the second";
	/* 1.9 seconds in (a few pixels before the bar), on the "Lists" row */
	const double x = 1.9 * sr / (double) ed->samples_per_pixel () - ed->horizontal_adjustment.get_value ();
	const double y = rtv->y_position () - ed->vertical_adjustment.get_value () + ed->ruler_height () + 5;
	struct Case {
		const char* what;
		Editing::SnapMode snap;
		bool ripple;
		samplepos_t lands;
		samplepos_t later_at;
	};
	const Case cases[] = {
		{ "no snap", Editing::SnapOff, false, (samplepos_t) (1.9 * sr), 4 * sr },
		{ "snapped to the bar", Editing::SnapNormal, false, bar, 4 * sr },
		{ "rippled", Editing::SnapNormal, true, bar, 4 * sr + sr / 2 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ed->set_snap_mode (c.snap);
		ASSERT_TRUE (editor_test::settle ());
		VELMOR::Config->set_edit_mode (c.ripple ? VELMOR::Ripple : VELMOR::Slide);
		VELMOR::Config->set_ripple_mode (VELMOR::RippleAll);
		const uint32_t depth = session->undo_depth ();
		const VELMOR::RegionList old = pl->region_list ();
		ed->drop_region (a->id (), x, y);
		ASSERT_EQ (old.size () + 1, pl->region_list ().size ());
		std::shared_ptr<VELMOR::Region> copy;
		for (std::shared_ptr<VELMOR::Region> const& r : pl->region_list ()) {
			if (std::find (old.begin (), old.end (), r) == old.end ()) {
				copy = r;
			}
		}
		ASSERT_TRUE (copy);
		EXPECT_EQ (c.lands, copy->position_sample ());
		EXPECT_EQ (c.later_at, later->position_sample ());
		EXPECT_EQ (0, a->position_sample ()) << "the region dropped moved";
		EXPECT_EQ (depth + 1, session->undo_depth ());
		session->undo (1);
		EXPECT_EQ (old.size (), pl->region_list ().size ());
		EXPECT_EQ (4 * sr, later->position_sample ()) << "the ripple was not undone";
	}
	ed->set_snap_mode (was_snap);
	ed->set_grid_type (was_grid);
	VELMOR::Config->set_edit_mode (was_edit);
	VELMOR::Config->set_ripple_mode (was_ripple);
}

/* Regions that are the channels of one recording (the same place and
 * length, as many channels as the track has inputs) dropped together on
 * a track become one region of all their sources, named after the first
 * and placed by the insert drag at the drop; channels that do not make up
 * the track's inputs, or differ in length, go in one after another. */
TEST_F (EditorRegionListsTest, TheChannelsOfOneRecordingDropAsOneRegion)
{
	Editor* ed = editor ();
	ed->set_snap_mode (Editing::SnapOff);
	ed->horizontal_adjustment.set_value (0);
	ASSERT_TRUE (editor_test::settle ());
	ASSERT_EQ (2u, rtv->route ()->n_inputs ().n_audio ()) << "a stereo track";
	auto mono = [&] (uint32_t channel, samplecnt_t len, std::string const& name) {
		ZELT::PropertyList plist;
		plist.add (VELMOR::Properties::start, timepos_t ((samplepos_t) 0));
		plist.add (VELMOR::Properties::length, timecnt_t (len));
		plist.add (VELMOR::Properties::name, name);
		return VELMOR::RegionFactory::create (VELMOR::Region::SourceList (1, material->source (channel)), plist, true);
	};
	std::shared_ptr<VELMOR::Region> left = mono (0, sr / 2, "take-L");
	std::shared_ptr<VELMOR::Region> right = mono (1, sr / 2, "take-R");
	std::shared_ptr<VELMOR::Region> shorter = mono (1, sr / 4, "take-short");
	const double x = (double) sr / (double) ed->samples_per_pixel ();
	const double y = rtv->y_position () - ed->vertical_adjustment.get_value () + ed->ruler_height () + 5;
	PublicEditor::zeltid_dragged_dt = 0;
	struct Case {
		const char* what;
		std::vector<std::shared_ptr<VELMOR::Region>> dropped;
		/* channels of each region placed, in time order */
		std::vector<uint32_t> placed_channels;
	};
	const Case cases[] = {
		{ "both channels", { left, right }, { 2 } },
		{ "not the same length", { left, shorter }, { 1, 1 } },
		{ "one channel short of the inputs", { left, left, right }, { 1, 1, 1 } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		std::vector<ZELT::ID> ids;
		for (std::shared_ptr<VELMOR::Region> const& r : c.dropped) {
			ids.push_back (r->id ());
		}
		const uint32_t depth = session->undo_depth ();
		ed->drop_regions (ids, x, y);
		const VELMOR::RegionList now = pl->region_list ();
		std::vector<std::shared_ptr<VELMOR::Region>> placed (now.begin (), now.end ());
		std::sort (placed.begin (), placed.end (), [] (std::shared_ptr<VELMOR::Region> const& l, std::shared_ptr<VELMOR::Region> const& r) {
			return l->position () < r->position ();
		});
		ASSERT_EQ (c.placed_channels.size (), placed.size ());
		samplepos_t at = sr;
		for (size_t i = 0; i < placed.size (); ++i) {
			EXPECT_EQ (c.placed_channels[i], placed[i]->n_channels ());
			EXPECT_EQ (at, placed[i]->position_sample ()) << "at the drop, each after the one before";
			at += placed[i]->length_samples ();
		}
		if (c.placed_channels.size () == 1) {
			EXPECT_EQ (left->source (0), placed[0]->source (0));
			EXPECT_EQ (right->source (0), placed[0]->source (1));
			/* the first's name without its channel (bumped while taken) */
			const std::string base = VELMOR::region_name_from_path (left->name (), true, false, 0, 0);
			EXPECT_EQ (0u, placed[0]->name ().find (base)) << placed[0]->name ();
			EXPECT_EQ (std::string::npos, placed[0]->name ().find ("-L")) << placed[0]->name ();
		}
		EXPECT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ ("insert region", session->next_undo ());
		session->undo (1);
		EXPECT_TRUE (pl->region_list ().empty ());
	}
	PublicEditor::zeltid_dragged_dt = 2;
}

/* A region dropped below the last row gets a track of its own named after
 * it, with the region at the drop; several get one track each, all at the
 * same place. */
TEST_F (EditorRegionListsTest, RegionsDroppedBelowTheRowsGetTracksOfTheirOwn)
{
	Editor* ed = editor ();
	ed->set_snap_mode (Editing::SnapOff);
	ed->horizontal_adjustment.set_value (0);
	std::shared_ptr<VELMOR::Region> a = cut (0, sr / 2, 0, "below-a");
	std::shared_ptr<VELMOR::Region> b = cut (sr / 2, sr / 4, sr, "below-b");
	ASSERT_TRUE (editor_test::settle ());
	const double x = 0.5 * sr / (double) ed->samples_per_pixel ();
	/* (a little below the last row, which each drop moves down) */
	auto below_the_rows = [ed] () {
		double bottom = 0;
		for (TimeAxisView* tv : ed->get_track_views ()) {
			bottom = std::max (bottom, tv->y_position () + tv->effective_height ());
		}
		return bottom - ed->vertical_adjustment.get_value () + ed->ruler_height () + 20;
	};
	double y = below_the_rows ();
	ASSERT_FALSE (ed->trackview_by_y_position (y, false).first) << "below the rows";
	auto tracks_named = [] (std::string const& prefix) {
		std::vector<std::shared_ptr<VELMOR::Track>> out;
		for (std::shared_ptr<VELMOR::Route> const& r : *session->get_routes ()) {
			std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (r);
			if (t && t->name ().compare (0, prefix.size (), prefix) == 0) {
				out.push_back (t);
			}
		}
		return out;
	};
	PublicEditor::zeltid_dragged_dt = 0;
	ed->drop_region (a->id (), x, y);
	ASSERT_TRUE (wait_for ([&] { return tracks_named ("below-a").size () == 1; })) << [] {
		std::string names;
		for (std::shared_ptr<VELMOR::Route> const& r : *session->get_routes ()) {
			names += " '" + r->name () + "'";
		}
		return names;
	}();
	std::shared_ptr<VELMOR::Track> ta = tracks_named ("below-a").front ();
	ASSERT_EQ (1u, ta->playlist ()->region_list ().size ());
	EXPECT_EQ (sr / 2, ta->playlist ()->region_list ().front ()->position_sample ());
	EXPECT_EQ (a->length (), ta->playlist ()->region_list ().front ()->length ());

	ASSERT_TRUE (editor_test::settle ());
	y = below_the_rows ();
	ASSERT_FALSE (ed->trackview_by_y_position (y, false).first) << "below the rows";
	ed->drop_regions ({ a->id (), b->id () }, x, y);
	ASSERT_TRUE (wait_for ([&] { return tracks_named ("below-a").size () == 2 && tracks_named ("below-b").size () == 1; }));
	for (std::shared_ptr<VELMOR::Track> const& t : { tracks_named ("below-a").back (), tracks_named ("below-b").front () }) {
		SCOPED_TRACE (t->name ());
		ASSERT_EQ (1u, t->playlist ()->region_list ().size ());
		EXPECT_EQ (sr / 2, t->playlist ()->region_list ().front ()->position_sample ());
	}
	PublicEditor::zeltid_dragged_dt = 2;
	std::shared_ptr<VELMOR::RouteList> gone (new VELMOR::RouteList);
	for (std::string const& n : { "below-a", "below-b" }) {
		for (std::shared_ptr<VELMOR::Track> const& t : tracks_named (n)) {
			gone->push_back (t);
		}
	}
	session->remove_routes (gone);
	ASSERT_TRUE (editor_test::settle ());
}

/* The position and length texts follow the primary clock's mode; the
 * original position keeps the mode of the row's last full update. */
TEST_F (EditorRegionListsTest, PositionsFollowThePrimaryClock)
{
	std::shared_ptr<VELMOR::Region> a = cut (0, sr / 2, 3 * sr, "clocked");
	ASSERT_TRUE (wait_for ([&] { return lists (regions (), a); }));
	MainClock* clock = app->primary ();
	ASSERT_TRUE (clock);
	const AudioClock::Mode mode = clock->mode ();
	clock->set_mode (AudioClock::Samples);
	program_fixture::iterate_for (50);
	Gtk::TreeModel::Row row = *regions ().row_of (a);
	EXPECT_EQ (std::to_string (3 * sr), std::string (row[regions ().columns ().start]));
	EXPECT_EQ (std::to_string (sr / 2), std::string (row[regions ().columns ().length]));
	const std::string natural = row[regions ().columns ().natural_pos];
	clock->set_mode (AudioClock::Seconds);
	program_fixture::iterate_for (50);
	EXPECT_EQ ("3.0", std::string (row[regions ().columns ().start]));
	EXPECT_EQ ("0.5", std::string (row[regions ().columns ().length]));
	EXPECT_EQ (natural, std::string (row[regions ().columns ().natural_pos]));
	clock->set_mode (mode);
}

/* A region's change reaches its row in one write of the cells it changed:
 * a move rewrites the position, a rename the name; a change that leaves
 * what the row shows writes nothing. Sorted by position, a moved row still
 * takes its new place. */
TEST_F (EditorRegionListsTest, AChangeWritesOnlyTheCellsItChanged)
{
	std::shared_ptr<VELMOR::Region> a = cut (0, sr / 2, 3 * sr, "cells-a");
	std::shared_ptr<VELMOR::Region> b = cut (0, sr / 2, 5 * sr, "cells-b");
	ASSERT_TRUE (wait_for ([&] { return lists (regions (), a) && lists (regions (), b); }));
	program_fixture::iterate_for (50);
	RegionListBase::Columns const& cols = regions ().columns ();
	Glib::RefPtr<Gtk::TreeStore> model = regions ().model ();
	int writes = 0;
	sigc::connection counting = model->signal_row_changed ().connect (
	        [&] (Gtk::TreeModel::Path const&, Gtk::TreeModel::iterator const& i) {
		        const std::shared_ptr<VELMOR::Region> r = (*i)[cols.region];
		        writes += r == a ? 1 : 0;
	        });
	int sort_col = 0;
	Gtk::SortType sort_type = Gtk::SORT_ASCENDING;
	model->get_sort_column_id (sort_col, sort_type);
	model->set_sort_column (4, Gtk::SORT_ASCENDING);
	auto order = [&] () { return listed (regions ()); };
	auto before = [&] (std::shared_ptr<VELMOR::Region> const& x, std::shared_ptr<VELMOR::Region> const& y) {
		const std::vector<std::shared_ptr<VELMOR::Region>> v = order ();
		return std::find (v.begin (), v.end (), x) < std::find (v.begin (), v.end (), y);
	};
	ASSERT_TRUE (before (a, b));

	Gtk::TreeModel::Row row = *regions ().row_of (a);
	const std::string start = row[cols.start];
	const std::string length = row[cols.length];

	a->set_position (timepos_t (6 * sr));
	program_fixture::iterate_for (50);
	row = *regions ().row_of (a);
	EXPECT_EQ (writes, 1);
	EXPECT_NE (std::string (row[cols.start]), start);
	EXPECT_EQ (std::string (row[cols.length]), length);
	const timepos_t listed_at = row[cols.position];
	EXPECT_EQ (listed_at, timepos_t (6 * sr));
	EXPECT_TRUE (before (b, a));

	a->set_name ("cells-renamed");
	program_fixture::iterate_for (50);
	EXPECT_EQ (writes, 2);
	EXPECT_EQ (std::string ((*regions ().row_of (a))[cols.name]), "cells-renamed");

	/* announced as moved and trimmed, but where it was */
	a->PropertyChanged (ZELT::PropertyChange (VELMOR::Properties::length));
	program_fixture::iterate_for (50);
	EXPECT_EQ (writes, 2);

	counting.disconnect ();
	model->set_sort_column (sort_col, sort_type);
}

/* A middle click on a row auditions its region and a second one stops it;
 * with the primary modifier held it does nothing. Tab moves to the next
 * row, Tab with the tertiary modifier to the previous one. */
TEST_F (EditorRegionListsTest, MiddleClickAuditionsAndTabSteps)
{
	std::shared_ptr<VELMOR::Region> a = cut (0, sr / 2, 0, "aud-a");
	std::shared_ptr<VELMOR::Region> b = cut (sr / 2, sr / 2, sr, "aud-b");
	ASSERT_TRUE (wait_for ([&] { return lists (regions (), a) && lists (regions (), b); }));
	editor ()->show_editor_list (true);
	Gtk::Notebook& nb = editor ()->editor_list_notebook ();
	nb.set_current_page (nb.page_num (regions ().widget ()));
	program_fixture::iterate_for (200);
	Gdk::Rectangle cell;
	regions ().view ().get_cell_area (regions ().model ()->get_path (regions ().row_of (a)), *regions ().view ().get_column (0), cell);
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_PRESS;
	ev.button = 2;
	ev.x = cell.get_x () + 4;
	ev.y = cell.get_y () + cell.get_height () / 2;
	ev.window = regions ().view ().get_bin_window ()->gobj ();

	ev.state = Zedor2ezu::Keyboard::PrimaryModifier;
	EXPECT_TRUE (regions ().button_press (&ev));
	program_fixture::iterate_for (100);
	EXPECT_FALSE (session->is_auditioning ()) << "with the primary modifier";

	ev.state = 0;
	EXPECT_TRUE (regions ().button_press (&ev));
	EXPECT_TRUE (wait_for ([] { return session->is_auditioning (); }));
	EXPECT_TRUE (regions ().button_press (&ev));
	EXPECT_TRUE (wait_for ([] { return !session->is_auditioning (); }));

	/* below the last row: left to the view */
	ev.y = cell.get_y () + 20 * cell.get_height ();
	EXPECT_FALSE (regions ().button_press (&ev));

	/* Tab goes on from the row with the cursor, editing the next name */
	regions ().view ().set_cursor (regions ().model ()->get_path (regions ().row_of (a)));
	GdkEventKey tab = {};
	tab.type = GDK_KEY_PRESS;
	tab.keyval = GDK_Tab;
	EXPECT_TRUE (regions ().key_press (&tab));
	EXPECT_EQ (b, regions ().get_single_selection ());
	tab.state = Zedor2ezu::Keyboard::TertiaryModifier;
	EXPECT_TRUE (regions ().key_press (&tab));
	EXPECT_EQ (a, regions ().get_single_selection ());
	EXPECT_EQ ("aud-b", b->name ()) << "the edit that Tab ended kept the name";
}

/* A recording pass brings its file as a source row, marked with the track
 * it was recorded for, and its take as a region row. */
TEST_F (EditorRegionListsTest, ARecordingAddsItsSourceAndTake)
{
	const size_t before = sources ().n_rows ();
	session->request_locate (0, false, VELMOR::MustStop);
	ASSERT_TRUE (wait_for ([] { return session->transport_sample () == 0; }));
	rtv->track ()->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
	session->maybe_enable_record ();
	session->request_roll ();
	ASSERT_TRUE (wait_for ([this] { return session->transport_sample () > sr / 2; }, 10000));
	session->request_stop ();
	ASSERT_TRUE (wait_for ([] { return !session->transport_rolling (); }, 5000));
	ASSERT_TRUE (rtv->track ()->disk_writer ()->wait_until_finished (10000));
	rtv->track ()->rec_enable_control ()->set_value (0, ZELT::Controllable::NoGroup);
	session->disable_record (false, true);

	ASSERT_TRUE (wait_for ([this] { return !pl->region_list ().empty (); }, 10000));
	std::shared_ptr<VELMOR::Region> take = pl->region_list ().front ();
	EXPECT_TRUE (wait_for ([&] { return lists (regions (), take); }));
	std::shared_ptr<VELMOR::Region> whole = whole_of (take);
	ASSERT_TRUE (whole);
	ASSERT_TRUE (wait_for ([&] { return lists (sources (), whole); }));
	EXPECT_EQ (before + 1, sources ().n_rows ());
	EXPECT_EQ ("Lists", std::string ((*sources ().row_of (whole))[sources ().columns ().captured_for]));
}

/* Closing the session lets go of every row (the rows would keep its
 * regions alive); opening it again lists them anew. */
TEST_F (EditorRegionListsTest, TheListsFollowTheSessionAway)
{
	std::shared_ptr<VELMOR::Region> kept = cut (0, sr / 2, sr, "kept");
	ASSERT_TRUE (wait_for ([&] { return lists (regions (), kept); }));
	const ZELT::ID kept_id = kept->id ();
	const size_t sources_before = sources ().n_rows ();
	ASSERT_GT (sources_before, 0u);
	ASSERT_EQ (0, session->save_state (""));
	const std::string path = session->path ();
	std::weak_ptr<VELMOR::Region> gone (kept);
	kept.reset ();
	pl.reset ();
	material.reset ();
	other_material.reset ();
	app->unload_session (false, true);
	program_fixture::iterate_for (200);
	EXPECT_EQ (0u, regions ().n_rows ());
	EXPECT_EQ (0u, sources ().n_rows ());
	EXPECT_TRUE (wait_for ([&] { return gone.expired (); })) << "a row kept the region";

	session = new VELMOR::Session (*VELMOR::AudioEngine::instance (), path, "sess");
	app->set_session (session);
	ASSERT_TRUE (wait_for ([] { return editor ()->session () == session; }));
	EXPECT_TRUE (wait_for ([&] { return sources ().n_rows () == sources_before; }));
	bool found = false;
	for (std::shared_ptr<VELMOR::Region> const& r : listed (regions ())) {
		found = found || r->id () == kept_id;
	}
	EXPECT_TRUE (found);
}

} // namespace

/* A list that is not on screen when its session comes makes no rows until
 * it shows (a large session opens without rows nobody sees): shown, it lists
 * every region, one made meanwhile too, with the editor's selection picked;
 * neither the region made nor the selection filled it before. */
TEST_F (EditorRegionListsTest, AListNotShownFillsWhenFirstShown)
{
	std::shared_ptr<VELMOR::Region> a = cut (0, sr / 2, 0, "unseen-a");
	ASSERT_TRUE (wait_for ([&] { return view_of (a) && lists (regions (), a); }));
	Gtk::Notebook& nb = editor ()->editor_list_notebook ();
	editor ()->show_editor_list (false);
	ASSERT_TRUE (wait_for ([&] { return !regions ().widget ().get_mapped (); }));
	regions ().set_session (nullptr);
	regions ().set_session (session);
	EXPECT_TRUE (regions ().unfilled ()) << "not shown, the list waits";

	std::shared_ptr<VELMOR::Region> b = cut (sr / 2, sr / 2, sr, "unseen-b");
	ASSERT_TRUE (wait_for ([&] { return view_of (b) != nullptr; }));
	editor ()->get_selection ().set (view_of (b));
	program_fixture::iterate_for (50);
	EXPECT_TRUE (regions ().unfilled ()) << "a new region and a selection leave it waiting";

	editor ()->show_editor_list (true);
	nb.set_current_page (nb.page_num (regions ().widget ()));
	ASSERT_TRUE (wait_for ([&] { return regions ().widget ().get_mapped (); }));
	EXPECT_FALSE (regions ().unfilled ()) << "shown, it is filled";
	EXPECT_TRUE (lists (regions (), a));
	EXPECT_TRUE (lists (regions (), b));
	EXPECT_EQ (std::vector<std::shared_ptr<VELMOR::Region>> ({ b }), regions ().selected_regions ()) << "the editor's selection shows";
	EXPECT_EQ (1u, editor ()->get_selection ().regions.size ()) << "and the list did not answer it back";

	/* from then on it follows as before, shown or not */
	editor ()->show_editor_list (false);
	std::shared_ptr<VELMOR::Region> c = cut (sr, sr / 2, 2 * sr, "unseen-c");
	ASSERT_TRUE (wait_for ([&] { return view_of (c) != nullptr; }));
	program_fixture::iterate_for (50);
	EXPECT_FALSE (regions ().unfilled ());
	EXPECT_TRUE (lists (regions (), c));
}

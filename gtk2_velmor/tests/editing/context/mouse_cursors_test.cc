/* The editors' cursor set: 25 icon and 10 stock cursors in the list plus the
 * two bitmaps, a set's hot-spot file, a reload in place, and a set that lacks
 * an image (in the default set too) taking a stock cursor instead. */

#include <gtest/gtest.h>

#include <fstream>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/label.h>
#include <gtkmm/paned.h>
#include <gtkmm/window.h>

#include "zedor2ezu/cursor_info.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "editing/context/mouse_cursors.h"
#include "editing/context/editing_context.h"
#include "editing/editor/public_editor.h"

#include "../../common/test_support.h"
#include "../../dialogs/dialogs_test_env.h"

namespace {

int
non_null_members (MouseCursors const& m)
{
	Gdk::Cursor* const all[] = {
		m.cross_hair, m.scissors, m.slip_contents, m.trim_right, m.anchored_trim_right, m.trim_left, m.anchored_trim_left,
		m.trim_right_left_only, m.trim_left_right_only, m.fade_in, m.fade_out, m.i_beam, m.grabber, m.grabber_note,
		m.zoom_in, m.zoom_out, m.time_fx, m.fader, m.pencil, m.center_pointer, m.sizing, m.draped_box, m.up_down, m.wait,
		m.ruler, m.transparent, m.resize_left, m.resize_top_left, m.resize_top, m.resize_top_right, m.resize_right,
		m.resize_bottom_right, m.resize_bottom, m.resize_bottom_left, m.move, m.expand_left_right, m.expand_up_down
	};
	int n = 0;
	for (auto c : all) {
		n += c != nullptr;
	}
	return n;
}

void
copy_file (std::string const& from, std::string const& to)
{
	std::ifstream i (from, std::ios::binary);
	std::ofstream o (to, std::ios::binary);
	o << i.rdbuf ();
}

/* the data folder of the build tree, first on the search path */
std::string
data_icons ()
{
	return std::string (PRAXEL_BUILD_DIR) + "/share/praxel/icons";
}

} // namespace

TEST (MouseCursorsTest, TheDefaultSetAndAReloadInPlace)
{
	ASSERT_TRUE (dialogs_test::program ().app);
	MouseCursors m;
	for (std::string const set : { "default", "" }) {
		SCOPED_TRACE (set);
		m.set_cursor_set (set);
		EXPECT_EQ (m.cursor_list ().size (), 35u);
		EXPECT_EQ (non_null_members (m), 37);
		EXPECT_TRUE (m.fallbacks ().empty ()) << m.fallbacks ().front ();
	}
	std::vector<Gdk::Cursor*> first = m.cursor_list ();
	m.set_cursor_set ("default");
	EXPECT_EQ (m.cursor_list ().size (), 35u);
	EXPECT_EQ (non_null_members (m), 37);

	EXPECT_EQ (m.from_gdk_cursor (m.grabber->gobj ()), m.grabber);
	EXPECT_EQ (m.from_gdk_cursor (m.up_down->gobj ()), m.up_down);
	EXPECT_EQ (m.from_gdk_cursor (m.fader->gobj ()), nullptr);
	EXPECT_EQ (m.from_gdk_cursor (m.transparent->gobj ()), nullptr);
	Gdk::Cursor outside (Gdk::BOAT); /* the toolkit shares stock cursors of one type: one the set has not */
	EXPECT_EQ (m.from_gdk_cursor (outside.gobj ()), nullptr);

	EXPECT_EQ (MouseCursors::invalid_cursor (), MouseCursors::invalid_cursor ());
	EXPECT_NE (MouseCursors::invalid_cursor (), nullptr);

	/* the shared set follows the option */
	MouseCursors& s = MouseCursors::shared ();
	std::string const was = UIConfiguration::instance ().get_icon_set ();
	UIConfiguration::instance ().set_icon_set ("none-such");
	EXPECT_EQ (s.cursor_set_name (), "none-such");
	EXPECT_EQ (non_null_members (s), 37) << "a set that is not there takes the default set's images";
	EXPECT_TRUE (s.fallbacks ().empty ());
	UIConfiguration::instance ().set_icon_set (was);
	EXPECT_EQ (s.cursor_set_name (), was);
}

/* The editors hold the process's one set: made by the first editing
 * context, loaded, and the same object the option reloads in place. */
TEST (MouseCursorsTest, TheEditingContextsHoldTheSharedSet)
{
	ASSERT_TRUE (dialogs_test::program ().app);
	ASSERT_TRUE (PublicEditor::instance ()) << "the program has its editor, an editing context";
	ASSERT_NE (EditingContext::_cursors, nullptr);
	EXPECT_EQ (EditingContext::_cursors, &MouseCursors::shared ());
	EXPECT_EQ (EditingContext::_cursors->cursor_set_name (), UIConfiguration::instance ().get_icon_set ());
	EXPECT_EQ (non_null_members (*EditingContext::_cursors), 37);
}

TEST (MouseCursorsTest, ASetsHotSpotsAndAMissingImageFallingBackToAStockCursor)
{
	ASSERT_TRUE (dialogs_test::program ().app);
	std::string const dir = test_support::make_temp_dir ("praxel-cursors");
	ASSERT_FALSE (dir.empty ());
	/* a data folder whose default set lacks "grabber_note" and whose set
	 * "mine" has its own "grabber" hot spot */
	std::string const icons = dir + "/icons";
	g_mkdir_with_parents ((icons + "/mine").c_str (), 0755);
	Glib::Dir d (data_icons ());
	for (std::string const& n : std::vector<std::string> (d.begin (), d.end ())) {
		if (n.size () > 4 && n.substr (n.size () - 4) == ".png" && n != "grabber_note.png") {
			copy_file (data_icons () + "/" + n, icons + "/" + n);
		}
	}
	std::ofstream (icons + "/mine/hotspots") << "# mine\ngrabber 7 9\n";

	std::string const old_path = g_getenv ("VELMOR_DATA_PATH") ? g_getenv ("VELMOR_DATA_PATH") : "";
	g_setenv ("VELMOR_DATA_PATH", dir.c_str (), 1);
	{
		MouseCursors m;
		m.set_cursor_set ("mine");
		ASSERT_EQ (m.fallbacks ().size (), 1u);
		EXPECT_EQ (m.fallbacks ().front (), "grabber_note");
		EXPECT_NE (m.grabber_note, nullptr) << "a stock cursor instead";
		EXPECT_EQ (m.cursor_list ().size (), 35u);
		EXPECT_EQ (non_null_members (m), 37);
		Zedor2ezu::CursorInfo* g = Zedor2ezu::CursorInfo::lookup_cursor_info ("grabber");
		ASSERT_NE (g, nullptr);
		EXPECT_EQ (g->x, 7);
		EXPECT_EQ (g->y, 9);
		EXPECT_EQ (Zedor2ezu::CursorInfo::lookup_cursor_info ("trim_left_cursor"), nullptr) << "the others keep their defaults";
	}
	g_setenv ("VELMOR_DATA_PATH", old_path.c_str (), 1);
	test_support::remove_tree (dir);
}

/* Pane dividers around a widget show the set's expand cursors: side by side
 * the left-right one, stacked the up-down one; after a reload of the set and
 * after the toolkit resets a divider's cursor (its pane greyed and back). */
TEST (MouseCursorsTest, PaneDividersShowTheSetsExpandCursors)
{
	ASSERT_TRUE (dialogs_test::program ().app);
	MouseCursors m;
	m.set_cursor_set ("default");

	Gtk::Window w;
	Gtk::HPaned side;
	Gtk::VPaned stacked;
	Gtk::Label top ("top"), bottom ("bottom"), right ("right");
	stacked.pack1 (top);
	stacked.pack2 (bottom);
	side.pack1 (stacked);
	side.pack2 (right);
	w.add (side);
	m.dress_pane_dividers (top);
	w.show_all ();
	ASSERT_TRUE (test_support::run_main_loop_until ([&] { return side.get_realized () && stacked.get_realized (); }, 2000));

	auto shown = [] (Gtk::Paned& p) { return gdk_window_get_cursor (gtk_paned_get_handle_window (p.gobj ())); };
	EXPECT_EQ (shown (side), m.expand_left_right->gobj ());
	EXPECT_EQ (shown (stacked), m.expand_up_down->gobj ());

	m.set_cursor_set ("");
	EXPECT_EQ (shown (side), m.expand_left_right->gobj ()) << "the reloaded set's cursor";
	EXPECT_EQ (shown (stacked), m.expand_up_down->gobj ());

	side.set_sensitive (false);
	side.set_sensitive (true);
	EXPECT_EQ (shown (side), m.expand_left_right->gobj ()) << "the toolkit's own cursor is replaced again";
	EXPECT_EQ (shown (stacked), m.expand_up_down->gobj ());

	/* asking again adds nothing twice; a pane that goes is forgotten */
	m.dress_pane_dividers (bottom);
	w.remove ();
}

/* The arrangement sections on the editor's canvas, through the canvas's
 * own event dispatch on a session of the dummy backend: the section box
 * over the rows at a time range picked alone (placed, shown and hidden,
 * its press moving the playhead, its context menu and the section
 * commands run from it), and the section tints on the arrangement bar
 * (a click locates, a double click edits, the context menu adds a
 * boundary or selects the section, the hover colour). */

#include <algorithm>
#include <functional>
#include <vector>

#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/dialog.h>
#include <gtkmm/menu.h>
#include <gtkmm/window.h>

#include <gtest/gtest.h>

#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "canvas/container.h"
#include "canvas/rectangle.h"

#include "zedor2ezu/colors.h"
#include "zedor2ezu/keyboard.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/editor/editor_cursor.h"
#include "editing/markers/location_edit_dialog.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/markers/section_box.h"
#include "editing/context/selection.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"

using namespace Temporal;
using VELMOR::Location;
using VelmorCanvas::Duple;

namespace {

samplecnt_t sr = 48000;

guint32 event_time = 1000;

GdkEvent
button_event (GdkEventType type, Duple const& w, guint button, guint state)
{
	GdkEvent ev = {};
	ev.button.type = type;
	ev.button.time = (event_time += 500);
	ev.button.x = w.x;
	ev.button.y = w.y;
	ev.button.button = button;
	ev.button.state = state;
	return ev;
}

/* a press, as the canvas widget hands it to the item under the pointer */
void
press (Duple const& w, guint button = 1, guint state = 0, GdkEventType type = GDK_BUTTON_PRESS)
{
	GdkEvent ev = button_event (type, w, button, state);
	editor ()->get_canvas ()->handle_event (&ev);
}

void
release (Duple const& w, guint button = 1, guint state = 0)
{
	GdkEvent ev = button_event (GDK_BUTTON_RELEASE, w, button, state | (button == 1 ? GDK_BUTTON1_MASK : GDK_BUTTON3_MASK));
	editor ()->get_canvas ()->handle_event (&ev);
}

/* the labels of the menu's items; separators are empty */
std::vector<std::string>
labels_of (Gtk::Menu* m)
{
	return m ? Editor::menu_labels (m) : std::vector<std::string> ();
}

/* activates the item of the menu with that label */
bool
activate (Gtk::Menu* m, std::string const& label)
{
	if (!m) {
		return false;
	}
	const std::vector<std::string> l = labels_of (m);
	for (size_t i = 0; i < l.size (); ++i) {
		if (l[i] == label) {
			m->popdown ();
			m->items ()[i].activate ();
			return true;
		}
	}
	return false;
}

/* the context menu opened by a right-button release at `w` */
Gtk::Menu*
context_menu_at (Duple const& w)
{
	if (Gtk::Menu* m = editor ()->section_context_menu ()) {
		m->items ().clear ();
	}
	release (w, 3);
	Gtk::Menu* m = editor ()->section_context_menu ();
	if (m && m->items ().empty ()) {
		return nullptr;
	}
	return m;
}

Location*
add_location (samplepos_t s, samplepos_t e, std::string const& name, Location::Flags f)
{
	Location* l = new Location (*session, timepos_t (s), timepos_t (e), name, f);
	session->locations ()->add (l);
	return l;
}

bool
located_at (samplepos_t s)
{
	return program_fixture::wait_for ([s] { return session->transport_sample () == s; }, 5000);
}

/* the summed length of the regions on a row's playlist */
samplecnt_t
material_on (RouteTimeAxisView* rtv)
{
	samplecnt_t n = 0;
	for (std::shared_ptr<VELMOR::Region> const& r : rtv->playlist ()->region_list ()) {
		n += r->length ().samples ();
	}
	return n;
}

class EditorSectionsTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-sections", "praxel-sections-test", tmpdir, app, session, 1600, 900));
		sr = session->sample_rate ();
		const std::string path = Glib::build_filename (tmpdir, "Sect.wav");
		ASSERT_TRUE (editor_test::write_stereo_wav (path, sr, 4.0, 0.25, 0.25));
		editor ()->do_import (std::vector<std::string> (1, path), Editing::ImportAsTrack, nullptr, timepos_t ());
		ASSERT_TRUE (program_fixture::wait_for ([] { return row_of ("Sect") && !row_of ("Sect")->playlist ()->region_list ().empty (); }, 5000));
		session->set_session_extents (timepos_t ((samplepos_t) 0), timepos_t ((samplepos_t) (6 * sr)));
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	void SetUp () override
	{
		Editor& e = *editor ();
		e.set_grid_type (Editing::GridTypeNone);
		e.temporal_zoom (100);
		e.reset_x_origin (0);
		e.get_selection ().clear ();
		ASSERT_TRUE (program_fixture::wait_for ([&] { return e.samples_per_pixel () == 100; }, 5000));
		program_fixture::iterate_for (50);
	}
};

} // namespace

TEST_F (EditorSectionsTest, SectionBoxEdgesMoveOnlyWhenTheyChangeAPixel)
{
	Editor& e = *editor ();
	SectionBox box (e, e.get_canvas ()->root ());
	EXPECT_FALSE (box.visible ());
	EXPECT_TRUE (std::isinf (box.get ().y1) || box.get ().y1 >= VelmorCanvas::COORD_MAX);
	struct Step {
		samplepos_t start, end;
		double x0, x1;
	} const steps[] = {
		/* 0 lands on the pixel the new box already shows */
		{ 0, 48000, 0.0, 480.5 },
		{ 1020, 48000, 10.7, 480.5 },
		/* a move within the same pixel leaves the edge */
		{ 1080, 48010, 10.7, 480.5 },
		/* the stored edge carries its half pixel: 10.4 rounds to 10, the
		 * stored 10.7 to 11, so the edge is set again */
		{ 1040, 48010, 10.9, 480.5 },
		{ 2000, 96000, 20.5, 960.5 },
	};
	for (Step const& s : steps) {
		SCOPED_TRACE (s.start);
		box.set_position (s.start, s.end);
		EXPECT_DOUBLE_EQ (s.x0, box.get ().x0);
		EXPECT_DOUBLE_EQ (s.x1, box.get ().x1);
	}
}

TEST_F (EditorSectionsTest, SectionBoxShowsATimeRangeSelectedWithoutRowsOrRegions)
{
	Editor& e = *editor ();
	Selection& sel = e.get_selection ();
	RouteTimeAxisView* row = row_of ("Sect");
	ASSERT_TRUE (row);
	SectionBox* box = e.section_box ();
	ASSERT_TRUE (box);
	/* over the rows, never over the rulers */
	EXPECT_DOUBLE_EQ (e.ruler_height (), box->position ().y);

	struct Case {
		char const* what;
		std::function<void ()> select;
		bool shown;
	} const cases[] = {
		{ "a range alone", [&] { sel.set (timepos_t ((samplepos_t) 48000), timepos_t ((samplepos_t) 144000)); }, true },
		{ "a range on a row", [&] { sel.set (timepos_t ((samplepos_t) 48000), timepos_t ((samplepos_t) 144000)); sel.set (row); }, false },
		{ "a region", [&] { sel.set (row->view ()->region_views ().front ()); }, false },
		{ "nothing", [&] { sel.clear (); }, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		sel.clear ();
		c.select ();
		program_fixture::iterate_for (20);
		EXPECT_EQ (c.shown, box->visible ());
		if (c.shown) {
			EXPECT_DOUBLE_EQ (480.5, box->get ().x0);
			EXPECT_DOUBLE_EQ (1440.5, box->get ().x1);
		}
	}
	/* the box follows the zoom */
	sel.clear ();
	sel.set (timepos_t ((samplepos_t) 48000), timepos_t ((samplepos_t) 144000));
	e.temporal_zoom (200);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return e.samples_per_pixel () == 200 && box->get ().x1 == 720.5; }, 5000));
	EXPECT_DOUBLE_EQ (240.5, box->get ().x0);
	EXPECT_TRUE (box->visible ());
	sel.clear ();
}

TEST_F (EditorSectionsTest, SectionBoxPressMovesThePlayheadAndItsMenuRunsTheSectionCommands)
{
	Editor& e = *editor ();
	Selection& sel = e.get_selection ();
	RouteTimeAxisView* row = row_of ("Sect");
	ASSERT_TRUE (row);
	sel.set (timepos_t ((samplepos_t) sr), timepos_t ((samplepos_t) (3 * sr)));
	program_fixture::iterate_for (20);
	SectionBox* box = e.section_box ();
	ASSERT_TRUE (box && box->visible ());
	/* a point inside the box, over the row */
	const double bx = (box->get ().x0 + box->get ().x1) / 2;
	const Duple inside = box->item_to_window (Duple (bx, row->y_position () + 10));

	/* with the primary modifier the box leaves the press to what is under it */
	{
		GdkEvent ev = button_event (GDK_BUTTON_PRESS, inside, 1, Zedor2ezu::Keyboard::PrimaryModifier);
		EXPECT_FALSE (e.canvas_section_box_event (&ev));
		GdkEvent other = button_event (GDK_BUTTON_PRESS, inside, 2, 0);
		EXPECT_TRUE (e.canvas_section_box_event (&other));
		EXPECT_FALSE (e.drags ()->active ());
	}
	/* a plain press drags the playhead; it lands where the button is let go */
	press (inside);
	EXPECT_TRUE (e.drags ()->active ());
	release (inside);
	EXPECT_FALSE (e.drags ()->active ());
	const samplepos_t at = (samplepos_t) (bx * e.samples_per_pixel ());
	EXPECT_TRUE (program_fixture::wait_for ([&] { return std::abs (e.playhead_cursor ()->current_sample () - at) <= e.samples_per_pixel (); }, 5000));

	/* the context menu: the section commands, then the short list of the range's */
	const std::vector<std::string> want = { "Copy/Paste Range Section to Playhead", "Cut/Paste Range Section to Playhead", "Delete Range Section", "",
		                                    "Play Range", "Loop Range", "", "Zoom to Range", "", "Separate", "",
		                                    "Set Loop from Selection", "Set Punch from Selection", "Set Session Start/End from Selection", "",
		                                    "Export Range..." };
	EXPECT_EQ (want, labels_of (context_menu_at (inside)));
	EXPECT_EQ ("VelmorContextMenu", e.section_context_menu ()->get_name ());
	e.section_context_menu ()->popdown ();
	/* a release of the first button is no menu */
	{
		GdkEvent ev = button_event (GDK_BUTTON_RELEASE, inside, 1, GDK_BUTTON1_MASK);
		EXPECT_FALSE (e.canvas_section_box_event (&ev));
	}

	/* a mark where the range starts: the playhead can go there, and the
	 * mark be edited */
	Location* mark = add_location (sr, sr, "verse", Location::Flags (Location::IsMark | Location::IsSection));
	ASSERT_TRUE (program_fixture::wait_for ([&] { return e.find_location_markers (mark) != nullptr; }, 5000));
	Gtk::Menu* m = context_menu_at (inside);
	const std::vector<std::string> with_mark = labels_of (m);
	ASSERT_GE (with_mark.size (), 7u);
	EXPECT_EQ ("", with_mark[3]);
	EXPECT_EQ ("Move Playhead to Marker", with_mark[4]);
	EXPECT_EQ ("Edit...", with_mark[5]);
	EXPECT_EQ ("", with_mark[6]);
	session->request_locate (5 * sr);
	ASSERT_TRUE (located_at (5 * sr));
	ASSERT_TRUE (activate (m, "Move Playhead to Marker"));
	EXPECT_TRUE (located_at (sr));

	/* deleting the section takes its two seconds out of the track, as one
	 * undo step */
	const samplecnt_t before = material_on (row);
	EXPECT_EQ (4 * sr, before);
	const uint32_t depth = session->undo_depth ();
	ASSERT_TRUE (activate (context_menu_at (inside), "Delete Range Section"));
	EXPECT_TRUE (program_fixture::wait_for ([&] { return material_on (row) == 2 * sr; }, 5000));
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_FALSE (box->visible ()) << "the deleted range is no longer selected";
	e.undo ();
	EXPECT_TRUE (program_fixture::wait_for ([&] { return material_on (row) == before; }, 5000));
	session->locations ()->remove (mark);
	sel.clear ();
}

TEST_F (EditorSectionsTest, SectionTintsLocateEditAndOfferTheirMenu)
{
	Editor& e = *editor ();
	Location* marks[] = {
		add_location (sr, sr, "intro", Location::Flags (Location::IsMark | Location::IsSection)),
		add_location (2 * sr, 2 * sr, "verse", Location::Flags (Location::IsMark | Location::IsSection)),
		add_location (3 * sr, 3 * sr, "chorus", Location::Flags (Location::IsMark | Location::IsSection)),
	};
	/* the arrangement bar shown, where the tints are */
	e.ruler_action (Editor::RulerArrangement)->set_active (true);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return e.ruler_visible (Editor::RulerArrangement); }, 5000));
	program_fixture::iterate_for (50);
	VelmorCanvas::Rectangle* verse = nullptr;
	ASSERT_TRUE (program_fixture::wait_for ([&] {
		for (VelmorCanvas::Item* i : e.section_group ()->items ()) {
			if (i->name == "section verse") {
				verse = dynamic_cast<VelmorCanvas::Rectangle*> (i);
			}
		}
		return verse != nullptr;
	}, 5000));
	const Duple on = verse->item_to_window (Duple ((verse->get ().x0 + verse->get ().x1) / 2, (verse->get ().y0 + verse->get ().y1) / 2));

	/* a click locates to the section's start; with the primary modifier
	 * the tint lets the press go */
	session->request_locate (5 * sr);
	ASSERT_TRUE (located_at (5 * sr));
	press (on);
	release (on);
	EXPECT_TRUE (located_at (2 * sr));
	{
		GdkEvent ev = button_event (GDK_BUTTON_PRESS, on, 1, Zedor2ezu::Keyboard::PrimaryModifier);
		EXPECT_FALSE (e.section_rect_event (&ev, marks[1], verse, "arrangement rect"));
	}

	/* a double click opens the section's marker for editing */
	std::string seen;
	sigc::connection closer = Glib::signal_timeout ().connect ([&] () {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			Gtk::Dialog* d = dynamic_cast<Gtk::Dialog*> (w);
			if (d && d->get_mapped () && d->get_title () == LocationEditDialog::title_for (*marks[1], true)) {
				seen = d->get_title ();
				d->response (Gtk::RESPONSE_CANCEL);
				return false;
			}
		}
		return true;
	}, 50);
	press (on, 1, 0, GDK_2BUTTON_PRESS);
	closer.disconnect ();
	EXPECT_EQ (LocationEditDialog::title_for (*marks[1], true), seen);
	EXPECT_EQ ("verse", marks[1]->name ());

	/* the context menu: a new boundary where the pointer is, or the
	 * section as the time selection */
	Gtk::Menu* m = context_menu_at (on);
	const std::vector<std::string> want = { "New Arrangement Marker", "Select Arrangement Section" };
	EXPECT_EQ (want, labels_of (m));
	ASSERT_TRUE (activate (m, "Select Arrangement Section"));
	Selection& sel = e.get_selection ();
	EXPECT_TRUE (sel.tracks.empty ());
	EXPECT_TRUE (sel.regions.empty ());
	ASSERT_FALSE (sel.time.empty ());
	EXPECT_EQ (2 * sr, sel.time.start_time ().samples ());
	EXPECT_EQ (3 * sr, sel.time.end_time ().samples ());
	EXPECT_TRUE (e.section_box ()->visible ());

	GdkEvent where_ev = button_event (GDK_BUTTON_RELEASE, on, 3, GDK_BUTTON3_MASK);
	const samplepos_t where = e.canvas_event_time (&where_ev).samples ();
	EXPECT_GT (where, 2 * sr);
	EXPECT_LT (where, 3 * sr);
	const uint32_t depth = session->undo_depth ();
	ASSERT_TRUE (activate (context_menu_at (on), "New Arrangement Marker"));
	Location* added = session->locations ()->mark_at (timepos_t (where));
	ASSERT_TRUE (added);
	EXPECT_TRUE (added->is_section ());
	EXPECT_TRUE (added->is_mark ());
	EXPECT_EQ (depth + 1, session->undo_depth ());
	/* the new boundary splits the verse in two tints */
	EXPECT_TRUE (program_fixture::wait_for ([&] { return e.section_group ()->items ().size () == 5; }, 5000));
	e.undo ();
	EXPECT_TRUE (program_fixture::wait_for ([&] { return e.section_group ()->items ().size () == 4; }, 5000));

	/* hovering lightens a tint only while the option asks for it */
	verse = nullptr;
	for (VelmorCanvas::Item* i : e.section_group ()->items ()) {
		if (i->name == "section verse") {
			verse = dynamic_cast<VelmorCanvas::Rectangle*> (i);
		}
	}
	ASSERT_TRUE (verse);
	const uint32_t plain = verse->fill_color ();
	GdkEvent enter = {};
	enter.crossing.type = GDK_ENTER_NOTIFY;
	enter.crossing.detail = GDK_NOTIFY_ANCESTOR;
	GdkEvent leave = enter;
	leave.crossing.type = GDK_LEAVE_NOTIFY;
	UIConfiguration& ui = UIConfiguration::instance ();
	const bool prelight = ui.get_widget_prelight ();
	const std::string colour = verse->fill_color () == e.section_tint ("arrangement rect") ? "arrangement rect" : "arrangement rect alt";
	ui.set_widget_prelight (true);
	EXPECT_TRUE (e.section_rect_event (&enter, marks[1], verse, colour));
	EXPECT_EQ (e.section_tint (colour, true), verse->fill_color ());
	EXPECT_NE (plain, verse->fill_color ());
	EXPECT_TRUE (e.section_rect_event (&leave, marks[1], verse, colour));
	EXPECT_EQ (plain, verse->fill_color ());
	ui.set_widget_prelight (false);
	EXPECT_FALSE (e.section_rect_event (&enter, marks[1], verse, colour));
	EXPECT_EQ (plain, verse->fill_color ());
	ui.set_widget_prelight (prelight);

	for (Location* l : marks) {
		session->locations ()->remove (l);
	}
	sel.clear ();
}

/* A marker's line down the canvas is the marker's: with View > "Show Marker
 * Lines" on, each mark's line is drawn in its colour, a click on the line far
 * below the bar selects that mark, and the selected mark's line takes the
 * selected colour (the theme may give both the same). */

#include <string>
#include <vector>

#include <cstdlib>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "../../common/test_support.h"

#include "common_steps.h"
#include "editor_steps.h"
#include "journey.h"

#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "canvas/line.h"

#include "config/ui_config.h"

#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "editing/markers/velmor_marker.h"

using namespace journey;

namespace {

/* GUI thread: the names of the session's plain marks */
std::vector<std::string>
mark_names ()
{
	std::vector<std::string> names;
	for (VELMOR::Location* l : program_session ()->locations ()->list ()) {
		if (l->is_mark () && !l->is_section () && !l->is_cue_marker ()) {
			names.push_back (l->name ());
		}
	}
	return names;
}

/* GUI thread: the start marker of the location named `name` */
VelmorMarker*
start_marker_of (std::string const& name)
{
	Editor* e = program_editor ();
	for (VelmorMarker* m : e->location_markers ()) {
		bool is_start = false;
		VELMOR::Location* l = e->find_location_from_marker (m, is_start);
		if (l && l->name () == name && is_start) {
			return m;
		}
	}
	return nullptr;
}

/* GUI thread: a point of the mark's line on the screen, four fifths of the
 * way down the canvas, where no bar and no row is ({-1, -1} while the line
 * is not drawn) */
Point
on_the_line (std::string const& name)
{
	VelmorMarker* m = start_marker_of (name);
	if (!m || !m->line () || !m->line ()->visible ()) {
		return Point { -1, -1 };
	}
	GtkWidget* canvas = editor_canvas ();
	Area const c = on_screen (canvas);
	if (c.empty ()) {
		return Point { -1, -1 };
	}
	VelmorCanvas::Duple const at = m->line ()->item_to_window (VelmorCanvas::Duple (m->line ()->x0 (), 0));
	Area const a = on_screen (canvas, Area { (int) at.x, canvas->allocation.height * 4 / 5, 1, 1 });
	return a.empty () ? Point { -1, -1 } : Point { a.x, a.y };
}

/* GUI thread: whether the start marker of `name` is the one selected marker */
bool
only_selected_marker_is (std::string const& name)
{
	MarkerSelection const& sel = program_editor ()->get_selection ().markers;
	return sel.size () == 1 && sel.front () == start_marker_of (name);
}

/* the screen's colour at a point, as 0xRRGGBB (-1 when it cannot be read) */
long
colour_at (User& u, Point p)
{
	GdkPixbuf* pb = u.grab (Area { p.x, p.y, 1, 1 });
	if (!pb) {
		return -1;
	}
	guchar const* px = gdk_pixbuf_get_pixels (pb);
	long const c = ((long) px[0] << 16) | ((long) px[1] << 8) | px[2];
	g_object_unref (pb);
	return c;
}

/* whether two colours (0xRRGGBB, the second 0xRRGGBBAA) match in every channel */
bool
near (long have, uint32_t want_rgba)
{
	if (have < 0) {
		return false;
	}
	for (int shift : { 16, 8, 0 }) {
		int const a = (have >> shift) & 0xff;
		int const b = (want_rgba >> (shift + 8)) & 0xff;
		if (std::abs (a - b) > 24) {
			return false;
		}
	}
	return true;
}

} // namespace

TEST (Journeys, AClickOnAMarkersLineSelectsItAndTheLineShowsIt)
{
	JourneyHome home ("marker-line");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "marker-line"));
		ASSERT_TRUE (u.menu ({ "View", "Show Marker Lines" }));

		/* two marks added with clicks on the bar */
		Area const bar = u.area_of (Look::text ("Location Markers").in_main_window ());
		ASSERT_FALSE (bar.empty ()) << "the Location Markers bar is not shown";
		int const y = bar.y + bar.height / 2;
		u.click_point (Point { u.gui ([] { return timeline_x (2 * 48000); }), y });
		ASSERT_TRUE (u.wait_until ("one mark", [&] { return u.gui ([] { return mark_names (); }).size () == 1; }, 5000));
		std::string const first = u.gui ([] { return mark_names (); }).front ();
		u.click_point (Point { u.gui ([] { return timeline_x (6 * 48000); }), y });
		ASSERT_TRUE (u.wait_until ("two marks", [&] { return u.gui ([] { return mark_names (); }).size () == 2; }, 5000));
		ASSERT_TRUE (u.wait_until ("the first mark not selected", [&] { return u.gui ([&] { return !only_selected_marker_is (first); }); }, 5000));

		/* its line drawn down the canvas in the mark's own colour */
		Point at { -1, -1 };
		ASSERT_TRUE (u.wait_until ("the first mark's line drawn", [&] { return (at = u.gui ([&] { return on_the_line (first); })).x >= 0; }, 5000));
		std::string const key = u.gui ([&] { return start_marker_of (first)->color_key (); });
		uint32_t const plain = u.gui ([&] { return UIConfiguration::instance ().color (key); });
		uint32_t const selected = u.gui ([] { return UIConfiguration::instance ().color ("entered marker"); });
		EXPECT_TRUE (u.wait_until ("the line in the mark's colour", [&] { return near (colour_at (u, at), plain); }, 5000))
		        << std::hex << "drawn " << colour_at (u, at) << ", the mark's colour " << plain;

		/* a click on the line, far below the bar, selects that mark and adds none */
		u.click_point (at);
		ASSERT_TRUE (u.wait_until ("the first mark selected", [&] { return u.gui ([&] { return only_selected_marker_is (first); }); }, 5000));
		EXPECT_EQ (2u, u.gui ([] { return mark_names (); }).size ()) << "a click on a mark's line added a mark";
		EXPECT_TRUE (u.wait_until ("the line in the selected colour", [&] { return near (colour_at (u, at), selected); }, 5000))
		        << std::hex << "drawn " << colour_at (u, at) << ", the selected colour " << selected;

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "marker-line" }, steps));
	EXPECT_NE (std::string::npos, test_support::read_file (home.home () + "/marker-line/marker-line.praxel").find ("IsMark"));
}

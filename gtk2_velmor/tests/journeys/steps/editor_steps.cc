#include "editor_steps.h"

#include <algorithm>

#include <glib/gstdio.h>

#include "velmor/media/region.h"

#include "canvas/canvas.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"

#include "common_steps.h"
#include "journey_home.h"
#include "look.h"
#include "sound_file.h"
#include "user.h"

namespace journey {

Editor*
program_editor ()
{
	return dynamic_cast<Editor*> (PublicEditor::instance ());
}

GtkWidget*
editor_canvas ()
{
	Editor* e = program_editor ();
	return e && e->get_canvas () ? GTK_WIDGET (e->get_canvas ()->gobj ()) : nullptr;
}

int
timeline_x (long long sample)
{
	Area const c = on_screen (editor_canvas ());
	return c.x + (int) ((sample - (long long) program_editor ()->leftmost_sample ()) / (long long) program_editor ()->get_current_zoom ());
}

RegionView*
only_region_view ()
{
	for (TimeAxisView* tv : program_editor ()->get_track_views ()) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (rtv && rtv->view () && rtv->is_track () && rtv->view ()->region_views ().size () == 1) {
			return rtv->view ()->region_views ().front ();
		}
	}
	return nullptr;
}

std::vector<PlacedRegion>
first_track_regions ()
{
	std::vector<PlacedRegion> out;
	for (TimeAxisView* tv : program_editor ()->get_track_views ()) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (!rtv || !rtv->view () || !rtv->is_track ()) {
			continue;
		}
		for (RegionView* rv : rtv->view ()->region_views ()) {
			PlacedRegion p;
			p.start = rv->region ()->position ().samples ();
			p.length = rv->region ()->length ().samples ();
			/* the region's own frame (its group's box holds its name too) */
			p.area = region_view_area (rv);
			out.push_back (p);
		}
		break;
	}
	std::sort (out.begin (), out.end (), [] (PlacedRegion const& a, PlacedRegion const& b) { return a.start < b.start; });
	return out;
}

Area
region_view_area (RegionView* rv)
{
	if (!rv) {
		return Area {};
	}
	VelmorCanvas::Rect const r = rv->get_canvas_group ()->item_to_window (VelmorCanvas::Rect (0, 0, rv->width (), rv->height ()));
	return on_screen (GTK_WIDGET (program_editor ()->get_canvas ()->gobj ()), Area { (int) r.x0, (int) r.y0, (int) r.width (), (int) r.height () });
}

Area
ruler_bar (Editor::RulerRow row)
{
	Editor* e = program_editor ();
	GtkWidget* c = editor_canvas ();
	if (!e || !e->ruler_visible (row) || !c) {
		return Area ();
	}
	const double y = e->ruler_row_y (row);
	if (y < 0) {
		return Area ();
	}
	return on_screen (c, Area { 0, (int) y + 2, c->allocation.width, (int) Editor::timebar_height - 4 });
}

bool
tone_in_media (JourneyHome const& home)
{
	return write_stereo_tone (home.media () + "/tone.wav", 4.0, 440, 0.5, 0.5);
}

::testing::AssertionResult
import_the_tone (User& u)
{
	::testing::AssertionResult r = import_files (u, "media", { "tone.wav" });
	if (r) {
		r = u.wait_until ("the region", [&] {
			return u.gui ([] {
				RouteTimeAxisView* row = editor_row ("tone");
				return row && row->view () && !row->view ()->region_views ().empty ();
			});
		});
	}
	return r;
}

::testing::AssertionResult
tone_across_the_timeline (User& u)
{
	::testing::AssertionResult r = import_files (u, "media", { "tone.wav" });
	if (r) {
		r = u.wait_until ("the region", [&] { return u.gui ([] { return first_track_regions (); }).size () == 1; });
	}
	if (r) {
		r = u.click (Look::tooltip ("Zoom to Session").in_main_window ());
	}
	if (r) {
		r = u.wait_until ("the region across the timeline", [&] {
			std::vector<PlacedRegion> const regions = u.gui ([] { return first_track_regions (); });
			return regions.size () == 1 && regions[0].area.width > 400;
		});
	}
	return r;
}

} // namespace journey

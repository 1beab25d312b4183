/*
 * Reads the running editor's rows, regions, automation points and time selection, and turns their
 * canvas positions into screen areas that a simulated user can click. The plain readers touch GUI
 * objects directly, so the steps that take a User call them through its gui function. Those steps
 * then act by clicks and menu entries, wait until the editor shows the outcome, and hand back the
 * first failure. Readers keep nothing between calls: each looks the editor and its rows up again,
 * so a result describes only the moment it was taken.
 */
#include "editor_steps.h"

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <sstream>

#include <glib/gstdio.h>

#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/media/region.h"
#include "velmor/mixer/route.h"
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "canvas/container.h"
#include "canvas/rectangle.h"
#include "editing/automation/automation_line.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/automation/control_point.h"
#include "editing/context/selection.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"
#include "widgets/velmor_dropdown.h"
#include "mixer/window/mixer_strip.h"

#include "common_steps.h"
#include "journey_home.h"
#include "look.h"
#include "sound_file.h"
#include "user.h"

namespace journey {

bool
editor_strip_shown ()
{
	Editor* e = program_editor ();
	return e && e->editor_mixer_strip () && e->editor_mixer_strip ()->get_mapped ();
}

::testing::AssertionResult
hide_the_editors_strip (User& u)
{
	::testing::AssertionResult shown = u.wait_until ("the editor's strip", [&] { return u.gui ([] { return editor_strip_shown (); }); });
	// The switch is clicked only once the strip is known to be up, so that the click takes it from
	// shown to hidden.
	if (!shown) {
		return shown;
	}
	::testing::AssertionResult r = u.click (Look::action ("Editor/show-editor-mixer").in_main_window ());
	if (!r) {
		return r;
	}
	return u.wait_until ("the editor's strip hidden", [&] { return u.gui ([] { return !editor_strip_shown (); }); });
}

Editor*
program_editor ()
{
	// The cast gives null both when there is no instance and when the instance is not an Editor.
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
	// The zoom is in samples per pixel: with the canvas at x 100, leftmost sample 48000 and zoom
	// 1000, sample 96000 lies at 100 + 48 = 148. The signed casts let a sample left of the view
	// give a negative offset. The result is not clipped to the canvas.
	return c.x + (int) ((sample - (long long) program_editor ()->leftmost_sample ()) / (long long) program_editor ()->get_current_zoom ());
}

RegionView*
only_region_view ()
{
	for (TimeAxisView* tv : program_editor ()->get_track_views ()) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		// Tracks with no region or with several are passed over, so the view found need not be on
		// the first track.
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
		// Stops after the first track that has a view, even if it holds no regions, so regions of
		// different tracks are never mixed.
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
	// The rectangle starts at 0, 0 because it is in the group's own coordinates; item_to_window
	// places it in the canvas window, and on_screen then adds the window's place on the screen.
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
	// Two pixels are left out at the top and at the bottom to stay off the bar's edges: a bar 20
	// high at y 40 gives y 42 and height 16.
	return on_screen (c, Area { 0, (int) y + 2, c->allocation.width, (int) Editor::timebar_height - 4 });
}

RouteTimeAxisView*
first_track_row ()
{
	for (TimeAxisView* tv : program_editor ()->get_track_views ()) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (rtv && rtv->is_track () && rtv->view ()) {
			return rtv;
		}
	}
	return nullptr;
}

std::shared_ptr<AutomationTimeAxisView>
first_track_fader_lane ()
{
	RouteTimeAxisView* row = first_track_row ();
	return row ? row->gain_automation_row () : std::shared_ptr<AutomationTimeAxisView> ();
}

::testing::AssertionResult
click_first_track_automation_button (User& u)
{
	Area a_button;
	::testing::AssertionResult shown = u.wait_until ("the track's automation button", [&] {
		// The area is kept from the last poll, so the click below uses the place that ended the
		// wait.
		a_button = u.gui ([] { return first_track_row () ? on_screen (GTK_WIDGET (first_track_row ()->automation_button.gobj ())) : Area (); });
		return !a_button.empty ();
	});
	if (!shown) {
		return shown;
	}
	u.click_point (a_button.centre ());
	// Success means that the button was found and clicked, not that its menu opened; callers learn
	// that from the popup_entry that follows.
	return ::testing::AssertionSuccess ();
}

::testing::AssertionResult
show_first_track_fader_lane (User& u, int height)
{
	::testing::AssertionResult r = click_first_track_automation_button (u);
	if (!r) {
		return r;
	}
	r = u.popup_entry ({ "Fader" });
	if (!r) {
		return r;
	}
	// The comparison is strict: with a height of 30, a lane of exactly 30 pixels keeps waiting and
	// one of 31 ends it.
	return u.wait_until ("the fader lane", [&] { return u.gui ([] { return lane_area (first_track_fader_lane ()); }).height > height; });
}

Area
lane_area (std::shared_ptr<AutomationTimeAxisView> const& lane)
{
	if (!lane || lane->hidden () || !lane->marked_for_display () || lane->current_height () == 0) {
		return Area ();
	}
	VelmorCanvas::Duple const top = program_editor ()->get_trackview_group ()->item_to_window (VelmorCanvas::Duple (0, lane->y_position ()));
	// The width is a fixed 2000 pixels, whatever the canvas's width, so x positions should not be
	// derived from this area; lane_point takes only its y and height.
	return on_screen (editor_canvas (), Area { 0, (int) top.y, 2000, (int) lane->current_height () });
}

Point
lane_point (std::shared_ptr<AutomationTimeAxisView> const& lane, samplepos_t when, double from_top)
{
	Area const a = lane_area (lane);
	if (a.empty () || !lane->line ()) {
		// A point at -1, -1 stands for no place, so callers have to test for it before clicking.
		return Point { -1, -1 };
	}
	const double x = (double) when / (double) program_editor ()->get_current_zoom ();
	// The x goes through the line's own group, while the y comes from the lane's area: with
	// from_top 0.25, a lane 80 high at y 300 gives y 320.
	VelmorCanvas::Duple const w = lane->line ()->canvas_group ()->item_to_window (VelmorCanvas::Duple (x, 0));
	Area const at = on_screen (editor_canvas (), Area { (int) w.x, 0, 1, 1 });
	return Point { at.x, a.y + (int) (from_top * a.height) };
}

ControlPoint*
fader_point_near (samplepos_t when)
{
	std::shared_ptr<AutomationTimeAxisView> lane = first_track_fader_lane ();
	std::shared_ptr<AutomationLine> line = lane ? lane->line () : std::shared_ptr<AutomationLine> ();
	ControlPoint* best = 0;
	for (uint32_t n = 0; line && n < line->npoints (); ++n) {
		ControlPoint* cp = line->nth (n);
		// There is no limit on the distance, so the nearest point may be far from the time asked
		// for. On a tie the earlier index stays: points at 0 and 1000 asked for 500 give the one
		// at 0.
		if (!best || std::llabs (cp->model ()->when.samples () - when) < std::llabs (best->model ()->when.samples () - when)) {
			best = cp;
		}
	}
	return best;
}

bool
fader_point_drawn (samplepos_t when)
{
	ControlPoint* cp = fader_point_near (when);
	return cp && cp->visible ();
}

Area
fader_point_square (samplepos_t when)
{
	ControlPoint* cp = fader_point_near (when);
	if (!cp || !cp->item ()) {
		return Area ();
	}
	VelmorCanvas::Rect const r = cp->item ()->item_to_window (cp->item ()->get ());
	return on_screen (editor_canvas (), Area { (int) r.x0, (int) r.y0, (int) (r.x1 - r.x0), (int) (r.y1 - r.y0) });
}

Area
around_fader_point (samplepos_t when, int side)
{
	ControlPoint* cp = fader_point_near (when);
	if (!cp) {
		return Area ();
	}
	// A point was found, so the lane and its line exist here. The point's own coordinates are used
	// rather than its canvas item, so this works for a point without an item too.
	VelmorCanvas::Duple const w = first_track_fader_lane ()->line ()->canvas_group ()->item_to_window (VelmorCanvas::Duple (cp->get_x (), cp->get_y ()));
	return on_screen (editor_canvas (), Area { (int) w.x - side / 2, (int) w.y - side / 2, side, side });
}

std::vector<samplepos_t>
fader_times ()
{
	std::vector<samplepos_t> out;
	if (RouteTimeAxisView* row = first_track_row ()) {
		// Reads the route's gain list, not the lane, so the times are available even while no lane
		// has been made.
		for (auto const* e : *row->route ()->gain_control ()->alist ()) {
			out.push_back (e->when.samples ());
		}
	}
	return out;
}

std::vector<samplepos_t>
selected_point_times ()
{
	std::vector<samplepos_t> out;
	for (ControlPoint* cp : program_editor ()->get_selection ().points) {
		// A point without a model event counts as -1, which keeps the number of entries equal to
		// the number of selected points and sorts first.
		out.push_back (cp->model () ? cp->model ()->when.samples () : -1);
	}
	std::sort (out.begin (), out.end ());
	return out;
}

std::pair<long long, long long>
selected_time ()
{
	Selection& sel = program_editor ()->get_selection ();
	if (sel.time.empty ()) {
		return { 0, 0 };
	}
	return { (long long) sel.time.start_sample (), (long long) sel.time.end_sample () };
}

std::vector<std::pair<samplepos_t, double>>
saved_fader_events (std::string const& saved)
{
	// The events element must directly follow the tag carrying the gain id. Every such list in the
	// text matches, so the events of several routes come out one list after another.
	std::regex const gain_events ("automation-id=\"gain\"[^>]*>\\s*<events>([^<]*)</events>");
	std::vector<std::pair<samplepos_t, double>> out;
	for (std::sregex_iterator i (saved.begin (), saved.end (), gain_events), end; i != end; ++i) {
		std::istringstream events ((*i)[1].str ());
		std::string when;
		double v;
		// Tokens are read in pairs of time and value; a leftover time without a value ends the
		// list. A pair whose time does not parse is dropped and reading goes on.
		while (events >> when >> v) {
			Temporal::timepos_t t;
			if (t.string_to (when)) {
				out.push_back (std::make_pair (t.samples (), v));
			}
		}
	}
	return out;
}

std::vector<samplepos_t>
saved_fader_times (std::string const& saved)
{
	std::vector<samplepos_t> out;
	for (auto const& e : saved_fader_events (saved)) {
		out.push_back (e.first);
	}
	return out;
}

bool
tone_in_media (JourneyHome const& home)
{
	return write_stereo_tone (home.media () + "/tone.wav", 4.0, 440, 0.5, 0.5);
}

bool
put_lv2_plugin_on (std::string const& track, char const* uri)
{
	RouteTimeAxisView* row = editor_row (track);
	if (!row || !program_session ()) {
		return false;
	}
	// The scan runs only when the first lookup misses; the lookup below then sees the refreshed
	// list.
	if (!VELMOR::PluginManager::instance ().find_plugin (VELMOR::LV2, uri)) {
		VELMOR::PluginManager::instance ().refresh ();
	}
	VELMOR::PluginInfoPtr info = VELMOR::PluginManager::instance ().find_plugin (VELMOR::LV2, uri);
	VELMOR::PluginPtr plugin = info ? info->load (*program_session ()) : VELMOR::PluginPtr ();
	if (!plugin) {
		return false;
	}
	std::shared_ptr<VELMOR::PluginInsert> insert (new VELMOR::PluginInsert (*program_session (), plugin));
	return row->route ()->add_processor (insert, VELMOR::PreFader) == 0;
}

RouteTimeAxisView::AutomatableParameter
first_plugin_parameter (std::string const& track)
{
	RouteTimeAxisView* rtv = editor_row (track);
	if (rtv) {
		std::vector<RouteTimeAxisView::AutomatableParameter> const ps = rtv->automatable_parameters ();
		for (RouteTimeAxisView::AutomatableParameter const& p : ps) {
			// An empty group marks the track's own parameters. With an ungrouped "Fader" and a
			// plug-in group holding "Fader" and "Gain", "Gain" is returned.
			const bool owns_name = std::any_of (ps.begin (), ps.end (), [&p] (RouteTimeAxisView::AutomatableParameter const& o) { return o.group.empty () && o.name == p.name; });
			if (!p.group.empty () && !owns_name) {
				return p;
			}
		}
	}
	return RouteTimeAxisView::AutomatableParameter ();
}

::testing::AssertionResult
put_plugin_parameter_lane_in (User& u, std::string const& track, VELMOR::AutoState state)
{
	/* the selector's items */
	struct Entry {
		VELMOR::AutoState state;
		char const* name;
	};
	static Entry const list[] = { { VELMOR::Off, "Manual" }, { VELMOR::Play, "Play" }, { VELMOR::Write, "Write" }, { VELMOR::Touch, "Touch" }, { VELMOR::Latch, "Latch" } };
	Entry const* const entry = std::find_if (std::begin (list), std::end (list), [state] (Entry const& e) { return e.state == state; });
	// A state that the table lacks fails here, before anything is clicked.
	if (entry == std::end (list)) {
		return ::testing::AssertionFailure () << "no entry of the automation mode selector for state " << (int) state;
	}
	// Copied out of the GUI thread so that its group and name can serve as menu labels below. The
	// button clicked next is the first track's, whatever `track` says, so both must mean the same
	// row.
	RouteTimeAxisView::AutomatableParameter const p = u.gui ([&track] { return first_plugin_parameter (track); });
	::testing::AssertionResult r = click_first_track_automation_button (u);
	// From here each action runs only while r still holds success, so the first failure is the one
	// returned.
	if (r) {
		r = u.popup_entry ({ "Processor automation" });
	}
	if (r) {
		r = u.popup_entry ({ p.group, p.name });
	}
	/* the lane's drop-down, told from the other header buttons by its tip */
	Look selector = Look::of<VelmorWidgets::VelmorDropdown> ().in_main_window ();
	selector.want_name = "route button";
	selector.want_tip = "automation state";
	if (r) {
		r = u.wait_for (selector);
	}
	if (r) {
		r = u.click (selector);
	}
	if (r) {
		r = u.popup_entry ({ entry->name });
	}
	if (!r) {
		return r;
	}
	return u.wait_until (std::string ("the parameter in ") + entry->name, [&] {
		// The parameter is looked up afresh and its control asked, so the wait ends on the state
		// itself and not on the selector's label.
		return u.gui ([&track, state] { return first_plugin_parameter (track).control->automation_state () == state; });
	});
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
		// Exactly one region has to be there, so the first track must be empty before the import.
		r = u.wait_until ("the region", [&] { return u.gui ([] { return first_track_regions (); }).size () == 1; });
	}
	if (r) {
		r = u.click (Look::tooltip ("Zoom to Session").in_main_window ());
	}
	if (r) {
		r = u.wait_until ("the region across the timeline", [&] {
			std::vector<PlacedRegion> const regions = u.gui ([] { return first_track_regions (); });
			// The size is tested first because it guards regions[0]; the width is polled because
			// the click can return before the new zoom is laid out.
			return regions.size () == 1 && regions[0].area.width > 400;
		});
	}
	return r;
}

} // namespace journey

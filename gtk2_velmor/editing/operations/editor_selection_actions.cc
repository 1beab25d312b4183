/* The editor's selection and range commands: selecting what lies in the
 * loop, punch or edit range, turning ranges into a time selection and
 * back into loop, punch and session ranges, separating and fading over a
 * range, and the actions that reach them. */

#include <algorithm>
#include <list>
#include <memory>

#include "velmor/media/audioregion.h"
#include "velmor/media/playlist.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "program/actions.h"
#include "text/i18n.h"
#include "editing/editor/editor.h"
#include "editing/context/lazy_command.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/rows/stream_view.h"

using namespace Temporal;
using namespace Editing;

// Turns time ranges into selections and edits: the edit range and given spans become the time
// selection, and the selected, punch or loop range drives separating and fading. Most commands
// return without effect when there is no session or their range is missing. Selection changes made
// through ranges are wrapped in a reversible selection operation, while fading records the changed
// regions in a command. The auto punch command keeps its progress in the session's punch settings,
// so its result depends on the calls before it. Registration at the end binds these methods, and
// others of the editor, to named actions.
void
Editor::select_range_between ()
{
	if (!_session) {
		return;
	}
	/* the range runs from the playhead to the edit point, in either
	 * order; it is read before the old time selection goes */
	const timepos_t playhead (_session->audible_sample ());
	const timepos_t edit = _get_preferred_edit_position (EDIT_IGNORE_PHEAD, false, false);
	// A playhead at 96000 and an edit point at 48000 give the range 48000 to 96000.
	const timepos_t start = std::min (playhead, edit);
	const timepos_t end = std::max (playhead, edit);
	const bool had_time = !selection->time.empty ();
	// An empty range with no old time selection changes nothing, so no operation is opened. If
	// there was an old one, the empty range still clears it below.
	if (start == end && !had_time) {
		return;
	}
	// A range is about to appear, so the mouse goes to range mode, except in object mode with
	// smart mode on, which is left as it is.
	if (start != end && (current_mouse_mode () != MouseObject || !get_smart_mode ())) {
		set_mouse_mode (MouseRange, false);
	}
	begin_reversible_selection_op (X_("Select Range Between"));
	if (had_time) {
		selection->clear_time (true);
	}
	if (start != end) {
		selection->set (start, end);
	}
	commit_reversible_selection_op ();
}

void
Editor::select_range (timepos_t const& start, timepos_t const& end)
{
	begin_reversible_selection_op (X_("Select Range"));
	// The row is added inside the operation, so undoing the selection takes back the row and the
	// range together.
	if (_clicked_axisview) {
		selection->add (_clicked_axisview);
	}
	/* the span replaces every range; only its own arrival is announced */
	selection->clear_time (false);
	selection->set (start, end);
	commit_reversible_selection_op ();
}

void
Editor::select_topmost_track ()
{
	// The scroll offset is the canvas position of the top edge of the view, so the row that covers
	// it is the topmost one in sight, even if partly scrolled away. If no shown row covers it, the
	// selection stays as it was.
	const double top = vertical_adjustment.get_value ();
	for (TimeAxisView* tv : track_views) {
		if (tv->hidden ()) {
			continue;
		}
		if (tv->covers_y_position (top).first) {
			selection->set (tv);
			return;
		}
	}
}

// Steps through punch in, punch out and off, one step per call, with the two punch settings as its
// memory. With the session end at 480000, a first call at 96000 sets 96000 to 480000 and punch in;
// a second at 192000 shortens that to 96000 to 192000 and sets punch out; a third turns both off
// and removes the range.
void
Editor::set_auto_punch_range ()
{
	if (!_session) {
		return;
	}
	VELMOR::SessionConfiguration& cfg = _session->config;
	VELMOR::Location* punch = transport_punch_location ();
	const timepos_t playhead (_session->audible_sample ());
	const timepos_t end (_session->current_end_sample ());
	if (!cfg.get_punch_in ()) {
		set_punch_range (playhead, end, _("Auto Punch In"));
		cfg.set_punch_in (true);
	} else if (!cfg.get_punch_out ()) {
		if (!punch) {
			// Punch in is on but its range is gone, so the sequence falls back to its start.
			cfg.set_punch_in (false);
		} else if (playhead < punch->start ()) {
			// A playhead before the range cannot end it. The range starts anew from there and
			// punch out stays off, so the next call can still set the end.
			set_punch_range (playhead, end, _("Auto Punch In/Out"));
		} else {
			set_punch_range (punch->start (), playhead, _("Auto Punch In/Out"));
			cfg.set_punch_out (true);
		}
	} else {
		cfg.set_punch_out (false);
		cfg.set_punch_in (false);
		if (punch) {
			/* the range goes as an edit that undo brings back */
			locations_command (_("Auto Punch In/Out"), [this, punch] () { _session->locations ()->remove (punch); });
		}
	}
}

void
Editor::separate_region_from_selection ()
{
	if (!_session || selection->time.empty ()) {
		return;
	}
	/* a copy: the separation may clear the time selection */
	const TimeSelection ranges = selection->time;
	separate_regions_between (ranges);
}

void
Editor::separate_region_from_punch ()
{
	// A missing session and a missing punch range both give a null location, and then nothing is
	// separated.
	if (VELMOR::Location* loc = _session ? _session->locations ()->auto_punch_location () : nullptr) {
		separate_regions_using_location (*loc);
	}
}

void
Editor::separate_region_from_loop ()
{
	if (VELMOR::Location* loc = _session ? _session->locations ()->auto_loop_location () : nullptr) {
		separate_regions_using_location (*loc);
	}
}

void
Editor::fade_range ()
{
	if (!_session || selection->time.empty ()) {
		return;
	}
	TrackViewList rows = selection->tracks;
	LazyCommand cmd (_session, _("fade range"));
	// Rows that share a playlist are reduced to one, since fading it once for each row would apply
	// the fade again.
	for (TimeAxisView* tv : rows.filter_to_unique_playlists ()) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		std::shared_ptr<VELMOR::Playlist> pl = rtv ? rtv->playlist () : std::shared_ptr<VELMOR::Playlist> ();
		if (!pl) {
			continue;
		}
		std::list<VELMOR::TimelineRange> ranges (selection->time.begin (), selection->time.end ());
		// A copy of the list as it stands before the fade. The same regions are cleared of old
		// changes first and looked through afterwards, so what changed () reports comes from this
		// fade.
		const VELMOR::RegionList regions = pl->region_list ();
		for (std::shared_ptr<VELMOR::Region> const& r : regions) {
			r->clear_changes ();
		}
		pl->fade_range (ranges);
		for (std::shared_ptr<VELMOR::Region> const& r : regions) {
			// Regions the ranges did not alter stay out of the undo record.
			if (r->changed ()) {
				cmd.add (r);
			}
		}
	}
}

void
Editor::register_selection_actions ()
{
	Glib::RefPtr<Gtk::ActionGroup> g = _editor_actions;
	reg_sens (g, "select-loop-range", _("Set Range to Loop Range"), sigc::mem_fun (*this, &Editor::set_selection_from_loop));
	reg_sens (g, "select-punch-range", _("Set Range to Punch Range"), sigc::mem_fun (*this, &Editor::set_selection_from_punch));
	reg_sens (g, "select-from-regions", _("Set Range to Selected Regions"), sigc::mem_fun (*this, &Editor::set_selection_from_region));
	// The first bound value picks the side of the edit point: true for after, false for before.
	reg_sens (g, "alternate-select-all-after-edit-cursor", _("Select All After Edit Point"), sigc::bind (sigc::mem_fun (*this, &Editor::select_all_selectables_using_edit), true, false));
	reg_sens (g, "alternate-select-all-before-edit-cursor", _("Select All Before Edit Point"), sigc::bind (sigc::mem_fun (*this, &Editor::select_all_selectables_using_edit), false, false));
	// The bound value tells the two apart: false takes what overlaps the edit range, true only
	// what lies inside it.
	reg_sens (g, "select-all-between-cursors", _("Select All Overlapping Edit Range"), sigc::bind (sigc::mem_fun (*this, &Editor::select_all_selectables_between), false));
	reg_sens (g, "select-all-within-cursors", _("Select All Inside Edit Range"), sigc::bind (sigc::mem_fun (*this, &Editor::select_all_selectables_between), true));
	reg_sens (g, "select-range-between-cursors", _("Select Edit Range"), sigc::mem_fun (*this, &Editor::select_range_between));
	reg_sens (g, "select-all-in-punch-range", _("Select All in Punch Range"), sigc::mem_fun (*this, &Editor::select_all_selectables_using_punch));
	reg_sens (g, "select-all-in-loop-range", _("Select All in Loop Range"), sigc::mem_fun (*this, &Editor::select_all_selectables_using_loop));
	reg_sens (g, "set-loop-from-edit-range", _("Set Loop from Selection"), sigc::bind (sigc::mem_fun (*this, &Editor::set_loop_from_selection), false));
	reg_sens (g, "set-punch-from-edit-range", _("Set Punch from Selection"), sigc::mem_fun (*this, &Editor::set_punch_from_selection));
	reg_sens (g, "set-session-from-edit-range", _("Set Session Start/End from Selection"), sigc::mem_fun (*this, &Editor::set_session_extents_from_selection));
	reg_sens (g, "set-auto-punch-range", _("Set Auto Punch In/Out from Playhead"), sigc::mem_fun (*this, &Editor::set_auto_punch_range));
	reg_sens (g, "select-topmost", _("Select Topmost Track"), sigc::mem_fun (*this, &Editor::select_topmost_track));
	reg_sens (g, "multi-duplicate", _("Multi-Duplicate..."), sigc::bind (sigc::mem_fun (*this, &Editor::duplicate_range), true));
	Glib::RefPtr<Gtk::Action> act = reg_sens (g, "editor-separate", _("Separate"), sigc::mem_fun (*this, &Editor::separate_region_from_selection));
	// The action is also listed among those that need the pointer on the canvas when the edit
	// point is the mouse.
	ActionManager::mouse_edit_point_requires_canvas_actions.push_back (act);
	reg_sens (g, "separate-from-punch", _("Separate Using Punch Range"), sigc::mem_fun (*this, &Editor::separate_region_from_punch));
	reg_sens (g, "separate-from-loop", _("Separate Using Loop Range"), sigc::mem_fun (*this, &Editor::separate_region_from_loop));
	reg_sens (g, "editor-fade-range", _("Fade Range Selection"), sigc::mem_fun (*this, &Editor::fade_range));
}

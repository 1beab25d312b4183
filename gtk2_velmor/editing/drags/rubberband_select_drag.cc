/*
 * Draws a rectangle from the press point to the pointer and, on release, hands its time span and
 * height to select_things(), which derived bands can replace. Motion only redraws the band;
 * finished() works out the span again from the grab and release positions. A release without
 * movement goes to the click function and then, if that allows it, to deselect_things().
 */
#include <algorithm>

#include "canvas/container.h"
#include "canvas/rectangle.h"

#include "velmor/mixer/core_selection.h"
#include "velmor/media/region.h"

#include "zedor2ezu/keyboard.h"

#include "app/shell/keyboard.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "editing/drags/drag_manager.h"
#include "editing/context/editing_context.h"
#include "editing/regions/region_view.h"
#include "editing/drags/rubberband_select_drag.h"
#include "editing/context/selection.h"
#include "editing/rows/stream_view.h"
#include "editing/rows/time_axis_view.h"

using namespace Temporal;

RubberbandSelectDrag::RubberbandSelectDrag (EditingContext& e, VelmorCanvas::Item* i, ClickFunctor f)
	: Drag (e, i, e.time_domain (), e.get_trackview_group (), true)
	, _click_functor (f)
{
	_rect = new VelmorCanvas::Rectangle (e.get_trackview_group ());
	_rect->set_name ("rubberband");
	_rect->set_fill_color (UIConfiguration::instance ().color_mod ("rubber band rect", "selection rect"));
	_rect->set_outline_color (UIConfiguration::instance ().color ("rubber band rect"));
	// The band is raised above the rows under the pointer, so it must not take the events meant
	// for them.
	_rect->set_ignore_events (true);
	_rect->hide ();
}

RubberbandSelectDrag::~RubberbandSelectDrag ()
{
	delete _rect;
}

timepos_t
RubberbandSelectDrag::pointer_time (GdkEvent const* e) const
{
	return adjusted_current_time (e, UIConfiguration::instance ().get_rubberbanding_snaps_to_grid ());
}

void
RubberbandSelectDrag::start_grab (GdkEvent* e, Gdk::Cursor*)
{
	Drag::start_grab (e, 0);
	show_verbose_cursor_time (pointer_time (e));
}

void
RubberbandSelectDrag::motion (GdkEvent* e, bool)
{
	const timepos_t pf = pointer_time (e);
	timepos_t grab = _unsnapped_grab_time;
	if (UIConfiguration::instance ().get_rubberbanding_snaps_to_grid ()) {
		grab = _grab_time;
		// Snapping writes into its argument, so it gets the local copy and _grab_time keeps its
		// value for the release.
		_editing_context.snap_to_with_modifier (grab, e, RoundNearest, SnapToGrid_Scaled, false);
	}
	const timepos_t start = std::min (pf, grab);
	const timepos_t end = std::max (pf, grab);
	double y1 = std::min (current_pointer_y (), _grab_y);
	double y2 = std::max (current_pointer_y (), _grab_y);
	// Skipped only when there is no extent in either direction; a flat or purely vertical sweep is
	// still drawn.
	if (y1 == y2 && start == end) {
		return;
	}
	const double x1 = _editing_context.time_to_pixel (start);
	// At least 2 px keeps a thin band visible: with x1 at 100 and the end at 100.5, x2 becomes
	// 102. A vertical-only band ignores the end and gets 110.
	const double x2 = _vertical_only ? x1 + 10 : std::max (_editing_context.time_to_pixel (end), x1 + 2);
	y2 = std::max (y2, y1 + 2);
	_rect->set (VelmorCanvas::Rect (x1, y1, x2, y2));
	_rect->show ();
	_rect->raise_to_top ();
	show_verbose_cursor_time (pf);
}

void
RubberbandSelectDrag::select_things (guint state, timepos_t const& start, timepos_t const& end, double top, double bottom)
{
	/* what the band touches on every row: regions and automation points,
	 * as one step of the selection history */
	_editing_context.begin_reversible_selection_op (X_("rubberband selection"));
	// The modifiers held at the release, not at the press, choose the selection operation.
	_editing_context.select_all_within (start, end, top, bottom, _editing_context.selectable_owners (), (VELMOR::SelectionOperation) VelmorKeyboard::selection_type (state), false);
	_editing_context.commit_reversible_selection_op ();
}

void
RubberbandSelectDrag::deselect_things ()
{
	Selection& sel = _editing_context.get_selection ();
	// One operation spans all the clears, so they form a single step of the selection history.
	_editing_context.begin_reversible_selection_op (X_("Clear Selection (rubberband)"));
	sel.clear_tracks (true);
	sel.clear_regions (true);
	sel.clear_points (true);
	sel.clear_lines (true);
	sel.clear_midi_notes (true);
	_editing_context.commit_reversible_selection_op ();
}

void
RubberbandSelectDrag::finished (GdkEvent* e, bool movement_occurred)
{
	if (movement_occurred) {
		motion (e, false);
		const bool snaps = UIConfiguration::instance ().get_rubberbanding_snaps_to_grid ();
		timepos_t grab = snaps ? _grab_time : _unsnapped_grab_time;
		const timepos_t moving = snaps ? pointer_time (e) : adjusted_current_time (e, false);
		const timepos_t start = std::min (grab, moving);
		const timepos_t end = std::max (grab, moving);
		const double upper = std::min (current_pointer_y (), _grab_y);
		const double lower = std::max (current_pointer_y (), _grab_y);
		// The end passed on lies just before the band's right edge, so the edge position itself is
		// left out.
		select_things (e->button.state, start, end.decrement (), upper, lower);
	} else {
		// Without a click function the result counts as true. Clearing needs that true and neither
		// modifier among those held, so a function returning false keeps the selection.
		const bool r = _click_functor ? _click_functor (e, _grab_time) : true;
		if (!Zedor2ezu::Keyboard::modifier_state_contains (e->button.state, Zedor2ezu::Keyboard::PrimaryModifier)
		    && !Zedor2ezu::Keyboard::modifier_state_contains (e->button.state, Zedor2ezu::Keyboard::TertiaryModifier) && r) {
			deselect_things ();
		}
	}
	_rect->hide ();
}

void
RubberbandSelectDrag::aborted (bool)
{
	_rect->hide ();
}

/*
 * Makes a temporary view for the region and lets the inherited motion move it as the drag's only
 * view. The release takes the row and position that motion left behind and adds the region to that
 * row's playlist. The view belongs to this drag, so the abort and every way out of the release go
 * through drop_view.
 */
#include "editing/drags/region_insert_drag.h"

#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/mixer/track.h"
#include "velmor/session/operations.h"
#include "velmor/session/session.h"

#include "canvas/container.h"

#include "editing/editor/editor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"

using namespace Temporal;

RegionInsertDrag::RegionInsertDrag (Editor& e, std::shared_ptr<VELMOR::Region> r, RouteTimeAxisView* row, timepos_t const& pos, TimeDomain td)
	: RegionMotionDrag (e, 0, 0, std::list<RegionView*> (), td)
	, _region (r)
{
	// Without a row or a view _primary stays null, and the release then adds nothing.
	StreamView* sv = row ? row->view () : 0;
	_primary = sv ? sv->create_region_view (r, false, false) : 0;
	if (!_primary) {
		return;
	}
	_primary->get_canvas_group ()->show ();
	_primary->set_position (pos, 0);
	_views.push_back (DraggingView (_primary, this, row));
	/* the view starts where it was dropped, not where the region's source lay */
	_views.back ().initial_position = pos;
	_views.back ().initial_end = pos + r->length ();
	// The base was built without a primary view, so the positions that motion measures its shift
	// from have to be set here.
	_current_position = pos;
	_primary_initial_position = pos;
	_item = _primary->get_canvas_group ();
}

void
RegionInsertDrag::drop_view ()
{
	/* the row's stream view shows the region with a view of its own */
	RegionView* v = _primary;
	// Forgotten before the delete, so that nothing run by the view's destruction still finds it in
	// the drag.
	_primary = 0;
	_views.clear ();
	delete v;
}

void
RegionInsertDrag::finished (GdkEvent* ev, bool)
{
	VELMOR::Session* s = _editor.session ();
	if (!_primary || _views.empty () || !s) {
		drop_view ();
		return;
	}
	const int row = _views.front ().row;
	// Motion leaves an index outside the rows when the pointer is beyond them: with 4 rows, index
	// 4 gives no destination, and the region is not added.
	RouteTimeAxisView* dest = row >= 0 && row < (int) _axis_views.size () ? dynamic_cast<RouteTimeAxisView*> (_axis_views[row]) : 0;
	std::shared_ptr<VELMOR::Track> track = dest ? dest->track () : std::shared_ptr<VELMOR::Track> ();
	std::shared_ptr<VELMOR::Playlist> pl = track ? track->playlist () : std::shared_ptr<VELMOR::Playlist> ();
	// A null dest also leaves pl null, so the first test guards the call on dest.
	if (!pl || !dest->view ()) {
		drop_view ();
		return;
	}
	/* back from above the rows into the row's regions */
	VelmorCanvas::Container* c = dest->view ()->region_container ();
	if (_primary->get_canvas_group ()->parent () != c) {
		_primary->get_canvas_group ()->reparent (c);
	}
	_primary->set_y (0);

	_editor.begin_reversible_command (VELMOR::Operations::insert_region);
	// Older changes are cleared first, so that the diff taken below holds just this insertion and
	// its ripple.
	pl->clear_changes ();
	pl->clear_owned_changes ();
	// Snapped before the add, because the ripple must start from the very position the region was
	// given.
	_editor.snap_to_with_modifier (_current_position, ev, RoundNearest, SnapToAny_Visual, false);
	pl->add_region (_region, _current_position, 1.0, false);
	if (_editor.should_ripple ()) {
		pl->ripple (_current_position, _region->length (), _region);
	}
	pl->rdiff_and_add_command (s);
	_editor.commit_reversible_command ();
	drop_view ();
}

void
RegionInsertDrag::aborted (bool)
{
	drop_view ();
}

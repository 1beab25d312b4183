/*
 * Keeps the views being dragged beside a flat list of rows, and turns vertical movement into steps
 * through that list. Derived drags read and change both, so a view's row is an index that is valid
 * only against this drag's own list. Views may die in the middle of a gesture; the going-away
 * handler then takes them out, which can leave _views empty and _primary null.
 */
#include <algorithm>

#include "zelt/stateful_diff_command.h"

#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/session/session.h"

#include "canvas/container.h"

#include "editing/editor/editor.h"
#include "editing/drags/region_drag.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"

using namespace Temporal;

DraggingView::DraggingView (RegionView* v, RegionDrag* parent, TimeAxisView* itav)
	: view (v)
	, row (parent->find_time_axis_view (&v->get_time_axis_view ()))
	, layer (v->region ()->layer ())
	, initial_y (v->get_canvas_group ()->position ().y)
	, initial_position (v->region ()->position ())
	, initial_end (v->region ()->end_position ())
	, fade_length (0)
	, initial_playlist (v->region ()->playlist ())
	, initial_row_view (itav)
{
}

RegionDrag::RegionDrag (Editor& e, VelmorCanvas::Item* i, RegionView* p, std::list<RegionView*> const& v, TimeDomain td, bool hides_snapped_cursor)
	: EditorDrag (e, i, td, e.get_trackview_group (), hides_snapped_cursor)
	, _primary (p)
	, _source_track_count (0)
{
	/* the rows in presentation order, each followed by its child rows */
	TrackViewList rows = e.get_track_views ();
	rows.sort ([] (TimeAxisView* a, TimeAxisView* b) { return a->y_position () < b->y_position (); });
	for (TimeAxisView* tv : rows) {
		_axis_views.push_back (tv);
		for (std::shared_ptr<TimeAxisView> const& c : tv->get_child_list ()) {
			_axis_views.push_back (c.get ());
		}
	}
	// The rows must be complete by now, since each DraggingView searches them for its index and
	// would store -1 if its row were not there yet.
	for (RegionView* rv : v) {
		_views.push_back (DraggingView (rv, this, &rv->get_time_axis_view ()));
	}
	RegionView::RegionViewGoingAway.connect_same_thread (death_connection, [this] (RegionView* rv) { region_going_away (rv); });
}

void
RegionDrag::region_going_away (RegionView* v)
{
	if (_item == v->get_canvas_group ()) {
		/* the grabbed view went (its region was removed under the drag):
		 * the canvas dropped the grab with it */
		_item = 0;
	}
	for (auto i = _views.begin (); i != _views.end (); ++i) {
		if (i->view == v) {
			_views.erase (i);
			// The erase made the iterator invalid, so the loop must not go on to advance it.
			break;
		}
	}
	if (_primary == v) {
		_primary = 0;
	}
}

int
RegionDrag::find_time_axis_view (TimeAxisView* t) const
{
	for (size_t i = 0; i < _axis_views.size (); ++i) {
		if (_axis_views[i] == t) {
			return (int) i;
		}
	}
	return -1;
}

int
RegionDrag::apply_track_delta (int start, int delta, int skip, bool distance_only) const
{
	if (delta == 0) {
		return start;
	}
	const int n = (int) _axis_views.size ();
	const int step = delta > 0 ? 1 : -1;
	// The target moves one row further for each row passed that takes no regions. With a track at
	// 0, hidden rows at 1 and 2 and a track at 3, start 0 and delta 1 aim at 1, then 2, then 3.
	// With distance_only the walk stops after delta rows, here at row 1, and returns 2.
	int target = start + delta - skip;
	int current = start;
	while (current >= 0 && current != target) {
		current += step;
		// Past the last row nothing more is skipped and the target is returned unclamped: of 3
		// rows, start 2 and delta 2 give 4.
		if (step > 0 && current >= n) {
			break;
		}
		if (step < 0 && current < 0) {
			break;
		}
		// A walk up from below the rows passes through indices that have no row; they count as
		// plain steps.
		if (current < 0 || current >= n) {
			continue;
		}
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (_axis_views[current]);
		if (!rtv || rtv->hidden () || !rtv->is_track ()) {
			/* rows that take no regions do not count */
			target += step;
		}
		if (distance_only && current == start + delta) {
			break;
		}
	}
	return target;
}

void
RegionDrag::setup_video_offset ()
{
	_preview_video = true;
	if (_views.empty ()) {
		return;
	}
	timepos_t earliest = timepos_t::max (_views.front ().view->region ()->position ().time_domain ());
	for (DraggingView const& dv : _views) {
		earliest = std::min (earliest, dv.view->region ()->sync_position ());
	}
	// Added to the dragged position this gives the earliest sync point: a grab at 10, a pointer
	// offset of 2 and a sync point at 9 give 1, so position 8 leads to 9.
	_video_offset = _unsnapped_grab_time.distance (earliest) + _pointer_offset;
}

void
RegionDrag::add_stateful_diff_commands_for_playlists (std::set<std::shared_ptr<VELMOR::Playlist>> const& playlists)
{
	VELMOR::Session* s = _editor.session ();
	for (std::shared_ptr<VELMOR::Playlist> const& p : playlists) {
		ZELT::StatefulDiffCommand* c = new ZELT::StatefulDiffCommand (p);
		if (c->empty ()) {
			// A playlist that did not change adds no command. The session takes over the ones it
			// is given, so only the other branches delete.
			delete c;
		} else if (s) {
			s->add_command (c);
		} else {
			delete c;
		}
	}
}

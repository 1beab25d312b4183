#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "velmor/media/playlist.h"
#include "velmor/media/region.h"

#include "canvas/container.h"

#include "zedor2ezu/keyboard.h"

#include "editing/context/selection.h"
#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/drags/region_motion_drag.h"
#include "editing/markers/velmor_marker.h"
#include "editing/midi/midi_stream_view.h"
#include "editing/notes/midi_view.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"
#include "editing/rows/time_axis_view.h"

using namespace Temporal;
using VelmorCanvas::Duple;

RegionMotionDrag::RegionMotionDrag (Editor& e, VelmorCanvas::Item* i, RegionView* p, std::list<RegionView*> const& v, TimeDomain td)
	: RegionDrag (e, i, p, v, td, false)
	, _move_video_locked (false)
	, _current_position (p ? p->region ()->position () : timepos_t (td))
	, _primary_initial_position (p ? p->region ()->position () : timepos_t (td))
	, _total_dx (0)
	, _pointer_row (0)
	, _in_drop_zone (0)
	, _drop_zone_rows (0)
	, _drop_zone_entry (0)
{
}

bool
RegionMotionDrag::view_moves (DraggingView const& dv) const
{
	std::shared_ptr<VELMOR::Region> r = dv.view->region ();
	return !r->locked () && (!r->video_locked () || _move_video_locked);
}

void
RegionMotionDrag::start_grab (GdkEvent* e, Gdk::Cursor* c)
{
	Drag::start_grab (e, c);
	setup_snap_delta (_current_position);
	show_verbose_cursor_time (_current_position);
	/* the video where the earliest dragged sync point is */
	show_view_preview (_current_position + _video_offset);

	if (_editor.should_ripple () && _primary) {
		if (std::shared_ptr<VELMOR::Playlist> pl = _primary->region ()->playlist ()) {
			/* not before the start of the region ahead of it */
			std::shared_ptr<VELMOR::Region> prev = pl->find_next_region (_primary->region ()->position (), VELMOR::Start, -1);
			if (prev && prev != _primary->region ()) {
				_earliest_limit = prev->position ();
			}
		}
	}

	std::pair<TimeAxisView*, double> const r = _editor.trackview_by_y_position (current_pointer_y ());
	if (r.first) {
		_pointer_row = find_time_axis_view (r.first);
	}
	if (Zedor2ezu::Keyboard::modifier_state_equals (e->button.state, Zedor2ezu::Keyboard::TertiaryModifier)) {
		_move_video_locked = true;
	}
	if (_editor.should_ripple ()) {
		_y_constrained = true;
	}
}

bool
RegionMotionDrag::y_movement_allowed (int delta, int skip) const
{
	if (_y_constrained) {
		return false;
	}
	const int n = (int) _axis_views.size ();
	for (DraggingView const& dv : _views) {
		if ((dv.row < 0 || dv.row >= n) && delta >= 0) {
			/* below the rows already, and going no higher */
			continue;
		}
		const int r = apply_track_delta (dv.row, delta, skip);
		if (r < 0) {
			/* above the first row */
			return false;
		}
		if (r >= n) {
			/* into the zone below the rows: a new track */
			continue;
		}
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (_axis_views[r]);
		if (!rtv || rtv->hidden () || !rtv->is_track ()) {
			return false;
		}
		/* audio onto audio tracks only */
		if (rtv->is_midi_track () != (dv.view->region ()->data_type () == VELMOR::DataType::MIDI)) {
			return false;
		}
	}
	return true;
}

double
RegionMotionDrag::compute_x_delta (GdkEvent const* e, timepos_t& pending)
{
	if (_x_constrained) {
		pending = _current_position;
		return 0;
	}
	pending = adjusted_current_time (e, false);

	if (_primary) {
		std::shared_ptr<VELMOR::Region> pr = _primary->region ();
		int dir = 0;
		const timecnt_t sync = pr->sync_offset (dir);
		const timecnt_t sd = snap_delta (e->button.state);
		if (dir >= 0 || pending >= timepos_t (sync)) {
			timepos_t cand = (dir > 0 ? pending + sync : pending.earlier (sync)) + sd;
			_editor.snap_to_with_modifier (cand, e, RoundNearest, SnapToAny_Visual, false);
			if (sync.is_zero () && sd.is_zero ()) {
				pending = cand;
			} else {
				cand = cand.earlier (sd);
				pending = dir > 0 ? cand.earlier (sync) : cand + sync;
			}
		} else {
			pending = _current_position;
		}
		if (pending > timepos_t::max (pending.time_domain ()).earlier (pr->length ())) {
			pending = _current_position;
		}
	}

	if (!_earliest_limit.is_zero () && pending <= _earliest_limit) {
		pending = _earliest_limit;
	}

	/* no region of the drag before zero: the earliest one stops there */
	const timecnt_t shift = _primary_initial_position.distance (pending);
	for (DraggingView const& dv : _views) {
		if (!view_moves (dv)) {
			continue;
		}
		const timepos_t np = dv.initial_position + shift;
		if (np.is_negative ()) {
			pending = pending + timecnt_t (-np.samples ());
		}
	}
	if (pending.time_domain () != _current_position.time_domain ()) {
		TempoMapScope scope (_editor);
		pending.set_time_domain (_current_position.time_domain ());
	}

	double dx = 0;
	if (pending != _current_position) {
		dx = _editor.time_to_pixel_unrounded (pending) - _editor.time_to_pixel_unrounded (_current_position);
	}
	_editor.set_snapped_cursor_position (pending);
	return dx;
}

void
RegionMotionDrag::expand (StreamView* sv)
{
	if (!sv || sv->layer_display () != StreamView::Stacked) {
		return;
	}
	/* the row lays out every view it holds, the travelling ones too: those
	 * over this row take its new bands, the others stay as they were */
	std::vector<std::pair<Duple, double>> was;
	for (DraggingView& dv : _views) {
		was.push_back (std::make_pair (dv.view->get_canvas_group ()->canvas_origin (), dv.view->height ()));
	}
	sv->set_layer_display (StreamView::Expanded);
	_expanded.push_back (sv);
	VelmorCanvas::Container* tvg = _editor.get_trackview_group ();
	const double top = sv->region_container ()->canvas_origin ().y;
	size_t n = 0;
	for (DraggingView& dv : _views) {
		VelmorCanvas::Container* g = dv.view->get_canvas_group ();
		if (g->parent () == tvg) {
			const bool here = dv.row >= 0 && dv.row < (int) _axis_views.size () && _axis_views[dv.row]->view () == sv;
			if (here) {
				dv.view->set_height (sv->child_height ());
				g->set_position (Duple (was[n].first.x, top + layer_y (*sv, dv.layer)) - tvg->canvas_origin ());
			} else {
				dv.view->set_height (was[n].second);
				g->set_position (was[n].first - tvg->canvas_origin ());
			}
		}
		++n;
	}
}

void
RegionMotionDrag::collapse_expanded ()
{
	for (StreamView* sv : _expanded) {
		if (sv->layer_display () == StreamView::Expanded) {
			sv->set_layer_display (StreamView::Stacked);
		}
	}
	_expanded.clear ();
}

double
RegionMotionDrag::layer_y (StreamView const& sv, double layer)
{
	const double ch = sv.child_height ();
	const double layers = sv.layers ();
	switch (sv.layer_display ()) {
	case StreamView::Stacked:
		return (layers - layer - 1) * ch;
	case StreamView::Expanded:
		return (2 * (layers - layer) - 1) * ch;
	default:
		return 0;
	}
}

void
RegionMotionDrag::motion (GdkEvent* e, bool first_move)
{
	if (first_move) {
		/* the views in the order of their rows: below the rows, the zone's
		 * new tracks stand in that order */
		_views.sort ([] (DraggingView const& a, DraggingView const& b) { return a.row < b.row; });
		std::set<int> rows;
		for (DraggingView const& dv : _views) {
			rows.insert (dv.row);
		}
		_source_track_count = (int) rows.size ();
	}

	const double y = current_pointer_y ();
	std::pair<TimeAxisView*, double> under = _editor.trackview_by_y_position (y);
	/* a stacked row shows the gaps between its layers while regions pass over it */
	if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (under.first)) {
		if (rtv->is_track () && rtv->view () && rtv->view ()->layer_display () == StreamView::Stacked) {
			expand (rtv->view ());
			under = _editor.trackview_by_y_position (y);
		}
	}

	const int n = (int) _axis_views.size ();
	const double bottom = rows_bottom ();
	const bool below_rows = !under.first && y >= 0;
	RouteTimeAxisView* over = dynamic_cast<RouteTimeAxisView*> (under.first);
	const bool over_lane = over && over->view ();
	int d = 0;
	int current_row = -1;
	if (over_lane) {
		current_row = find_time_axis_view (over);
		if (over->is_track () && current_row >= 0) {
			/* from a row, or back up from below the rows */
			d = _pointer_row >= 0 ? current_row - _pointer_row : current_row - n + _drop_zone_entry - _drop_zone_rows;
		}
	} else if (below_rows) {
		if (_pointer_row >= 0) {
			/* into the zone below the rows: the rows between count, the
			 * hidden ones do not */
			d = n - _pointer_row;
			_drop_zone_entry = d - (apply_track_delta (_pointer_row, d, 0, true) - n);
		} else {
			/* further down (or up) in the zone, one new track's height at a
			 * time, and no further than one new track per source track */
			const double h = TimeAxisView::preset_height (TimeAxisView::HeightNormal);
			const int dz = (int) std::floor (std::max (0.0, y + 1 - bottom) / h) + _drop_zone_entry;
			if (dz > _drop_zone_rows && _in_drop_zone < _source_track_count) {
				d = dz - _drop_zone_rows;
			} else if (dz < _drop_zone_rows) {
				d = _in_drop_zone > 0 ? dz - _drop_zone_rows : 0;
			}
		}
	}

	timepos_t pending;
	const double dx = compute_x_delta (e, pending);
	const timepos_t was = _current_position;
	_current_position = pending;

	/* the rows the pointer's way skips, which each view's own way skips again */
	int k = 0;
	if (_pointer_row >= 0) {
		k = apply_track_delta (_pointer_row, d, 0, true) - d - _pointer_row;
	} else if (_drop_zone_rows == 0) {
		k = apply_track_delta (n, d, 0, true) - d - n;
	} else if (d < 0 && -d >= _drop_zone_rows - _drop_zone_entry) {
		const int t = d + _drop_zone_rows - _drop_zone_entry;
		k = apply_track_delta (n, t, 0, true) - t - n;
	}
	if (d != 0 && !y_movement_allowed (d, k)) {
		d = 0;
		k = 0;
	}

	/* up and down within a row that shows its layers stacked: between the layers */
	std::vector<double> layer_dys;
	if (d == 0 && over_lane && _in_drop_zone == 0 && !_y_constrained) {
		layer_motion (over, current_row, under.second, layer_dys);
	}

	if (dx == 0 && d == 0 && !first_move && layer_dys.empty ()) {
		return;
	}

	VelmorCanvas::Container* tvg = _editor.get_trackview_group ();
	/* below the rows, one new track per playlist the regions come from,
	 * each as high as the first view placed in it */
	std::map<std::shared_ptr<VELMOR::Playlist>, double> zone_y;
	double zone_bottom = tvg->canvas_origin ().y + bottom;
	_in_drop_zone = 0;
	size_t nth = 0;
	for (DraggingView& dv : _views) {
		const double layer_dy = nth < layer_dys.size () ? layer_dys[nth] : 0;
		++nth;
		if (!view_moves (dv)) {
			continue;
		}
		VelmorCanvas::Container* g = dv.view->get_canvas_group ();
		if (first_move) {
			/* above every row while it travels */
			dv.view->set_dragging (true);
			const Duple o = g->canvas_origin ();
			g->reparent (tvg);
			g->set_position (o - tvg->canvas_origin ());
			g->raise_to_top ();
		}
		const bool was_outside = dv.row < 0 || dv.row >= n;
		const int r = apply_track_delta (dv.row, d, k);
		/* a region in beat time keeps its musical place: it moves by the
		 * beats the primary one moved, whatever tempo lies between */
		const double vdx = dv.initial_position.time_domain () == BeatTime
		                           ? _editor.time_to_pixel_unrounded (moved_position (dv, _current_position)) - _editor.time_to_pixel_unrounded (moved_position (dv, was))
		                           : dx;
		MidiView* mv = dynamic_cast<MidiView*> (dv.view);
		double dy = 0;
		if (r < 0 || r >= n) {
			dv.row = r;
			if (mv) {
				/* no lane to take a range from: an octave from middle C */
				const double h = y >= 0 ? TimeAxisView::preset_height (TimeAxisView::HeightNormal) : dv.view->height ();
				mv->show_own_note_range (60, 71, h - TimeAxisViewItem::NAME_HIGHLIGHT_SIZE - 2);
			}
			if (y >= 0) {
				dv.view->set_height (TimeAxisView::preset_height (TimeAxisView::HeightNormal));
				++_in_drop_zone;
				auto z = zone_y.find (dv.initial_playlist);
				if (z == zone_y.end ()) {
					z = zone_y.insert (std::make_pair (dv.initial_playlist, zone_bottom)).first;
					const VelmorCanvas::Rect bb = g->bounding_box ();
					zone_bottom += bb ? bb.height () : dv.view->height ();
				}
				dy = z->second - g->canvas_origin ().y;
			}
			g->move (Duple (vdx, dy));
			continue;
		}
		if (d != 0 || was_outside) {
			RouteTimeAxisView* dest = dynamic_cast<RouteTimeAxisView*> (_axis_views[r]);
			if (dest && dest->view ()) {
				expand (dest->view ());
				/* a region changing tracks lands on the bottom layer */
				dv.layer = 0;
				const double target = dest->view ()->region_container ()->canvas_origin ().y + layer_y (*dest->view (), 0);
				dy = target - g->canvas_origin ().y;
				dv.view->set_height (dest->view ()->child_height ());
				dv.row = r;
				if (mv) {
					/* over another MIDI row the notes take that row's range */
					MidiStreamView* msv = dynamic_cast<MidiStreamView*> (dest->view ());
					if (msv && dest != &dv.view->get_time_axis_view ()) {
						mv->show_own_note_range (msv->lowest_visible_note (), msv->highest_visible_note (), msv->contents_height ());
					} else {
						mv->clear_own_note_range ();
					}
				}
			}
		}
		g->move (Duple (vdx, dy + layer_dy));
	}

	if (first_move && _item) {
		/* moving the views to another parent let go of the canvas grab */
		_item->grab ();
	}
	if (dx != 0) {
		move_rippled_markers ();
	}
	_total_dx += dx;
	if (dx != 0 || first_move) {
		show_verbose_cursor_time (_current_position);
	}
	if (dx != 0) {
		show_view_preview (_current_position + _video_offset);
	}

	/* where the pointer is now, counted as the views were moved */
	if (under.first) {
		if (_pointer_row >= 0) {
			_pointer_row += d;
		} else {
			if (d < 0) {
				_drop_zone_rows = std::max (0, _drop_zone_rows - (_drop_zone_entry - d));
			}
			if (d != 0 && _drop_zone_rows == 0) {
				_pointer_row = current_row;
			}
		}
	} else if (below_rows) {
		_drop_zone_rows += d - k;
		_pointer_row = -1;
	}
	if (d != 0) {
		/* layers count from where the pointer came into the new row */
		_pointer_layer = (over_lane && over->view ()->layer_display () != StreamView::Overlaid) ? under.second : -1;
	}
}

bool
RegionMotionDrag::layer_motion (RouteTimeAxisView* rtv, int current_row, double pl, std::vector<double>& dys)
{
	StreamView* sv = rtv->view ();
	if (!sv || !rtv->is_track () || sv->layer_display () == StreamView::Overlaid || current_row < 0) {
		_pointer_layer = -1;
		return false;
	}
	if (_pointer_layer < 0) {
		/* first over this row: where the pointer is, nothing moves yet */
		_pointer_layer = pl;
		return false;
	}
	const double dl = pl - _pointer_layer;
	if (dl == 0) {
		return false;
	}
	const double layers = sv->layers ();
	for (DraggingView const& dv : _views) {
		if (dv.row == current_row && (dv.layer + dl < -0.5 || dv.layer + dl >= layers)) {
			/* one of them would leave the row's layers: none moves */
			return false;
		}
	}
	const double top = sv->region_container ()->canvas_origin ().y;
	for (DraggingView& dv : _views) {
		double dy = 0;
		if (dv.row == current_row && view_moves (dv)) {
			dv.layer += dl;
			dy = top + layer_y (*sv, dv.layer) - dv.view->get_canvas_group ()->canvas_origin ().y;
		}
		dys.push_back (dy);
	}
	_pointer_layer = pl;
	return true;
}

timepos_t
RegionMotionDrag::moved_position (DraggingView const& dv, timepos_t const& primary_at) const
{
	if (dv.initial_position.time_domain () != BeatTime) {
		return dv.initial_position + _primary_initial_position.distance (primary_at);
	}
	TempoMapScope scope (_editor);
	return timepos_t (dv.initial_position.beats () + (primary_at.beats () - _primary_initial_position.beats ()));
}

double
RegionMotionDrag::rows_bottom () const
{
	double b = 0;
	for (TimeAxisView* tv : _axis_views) {
		if (!tv->hidden ()) {
			b = std::max (b, tv->y_position () + tv->current_height ());
		}
	}
	return b;
}

void
RegionMotionDrag::restore_views ()
{
	collapse_expanded ();
	for (DraggingView& dv : _views) {
		VelmorCanvas::Container* g = dv.view->get_canvas_group ();
		TimeAxisView& own = dv.view->get_time_axis_view ();
		if (StreamView* sv = own.view ()) {
			if (g->parent () != sv->region_container ()) {
				g->reparent (sv->region_container ());
			}
			dv.view->set_height (sv->child_height ());
		}
		g->set_position (Duple (g->position ().x, dv.initial_y));
		dv.view->set_position (dv.view->region ()->position (), 0);
		dv.view->set_dragging (false);
		if (MidiView* mv = dynamic_cast<MidiView*> (dv.view)) {
			mv->clear_own_note_range ();
		}
		dv.row = find_time_axis_view (&own);
	}
	_in_drop_zone = 0;
}

void
RegionMotionDrag::finished (GdkEvent*, bool)
{
	restore_views ();
	/* the markers go where the session's ripple puts them, if it does */
	restore_rippled_markers ();
}

void
RegionMotionDrag::aborted (bool)
{
	restore_views ();
	restore_rippled_markers ();
	_total_dx = 0;
}

void
RegionMotionDrag::collect_ripple_views ()
{
	if (!_primary) {
		return;
	}
	const timepos_t from = _primary->region ()->position ();
	RegionSelection after;
	_editor.get_regionviews_at_or_after (from, after);
	const bool all = _editor.should_ripple_all ();
	std::set<TimeAxisView*> rows;
	if (!all) {
		for (RegionView* rv : _editor.get_selection ().regions) {
			rows.insert (&rv->get_time_axis_view ());
		}
		rows.insert (&_primary->get_time_axis_view ());
	}
	for (auto i = after.rbegin (); i != after.rend (); ++i) {
		RegionView* rv = *i;
		if (!all && !rows.count (&rv->get_time_axis_view ())) {
			continue;
		}
		bool already = false;
		for (DraggingView const& dv : _views) {
			already = already || dv.view == rv;
		}
		if (!already) {
			_views.push_back (DraggingView (rv, this, &rv->get_time_axis_view ()));
		}
	}
	if (all) {
		std::vector<VelmorMarker*> markers;
		_editor.get_markers_to_ripple (_primary->region ()->playlist (), from, markers);
		for (VelmorMarker* m : markers) {
			_markers_to_ripple.push_back (RippledMarker { m, m->position () });
		}
		/* a marker whose location goes meanwhile is not touched again */
		VelmorMarker::CatchDeletion.connect_same_thread (_marker_death, [this] (VelmorMarker* gone) {
			_markers_to_ripple.erase (std::remove_if (_markers_to_ripple.begin (), _markers_to_ripple.end (), [gone] (RippledMarker const& m) { return m.marker == gone; }),
			                          _markers_to_ripple.end ());
		});
	}
}

void
RegionMotionDrag::move_rippled_markers ()
{
	const timecnt_t moved = _primary_initial_position.distance (_current_position);
	for (RippledMarker const& m : _markers_to_ripple) {
		timepos_t p = m.position + moved;
		if (p.is_negative ()) {
			p = timepos_t (p.time_domain ());
		}
		m.marker->set_position (p);
	}
}

void
RegionMotionDrag::restore_rippled_markers ()
{
	for (RippledMarker const& m : _markers_to_ripple) {
		m.marker->set_position (m.position);
	}
}

/*
 * Keeps one row's lane of region views in step with the track's current playlist, and draws the
 * boxes that grow while it records. display_track() rebuilds the views through
 * playlist_switched(), which also ties the playlist's signals to the handlers that add, remove and
 * restack views. Vertical placement follows from _layers and _layer_display through
 * child_height(), so _layers has to be current before the lane is laid out. Overlaid lanes depend
 * on canvas stacking order and name limits, the other modes on bands. Views far off screen are
 * unrealised, and a rapid timer extends the newest recording box.
 */
#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "zelt/event_loop.h"

#include "velmor/control/controls.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "canvas/container.h"
#include "canvas/rectangle.h"

#include "event_loop/timers.h"
#include "config/ui_config.h"

#include "editing/editor/public_editor.h"
#include "editing/context/region_selection.h"
#include "editing/automation/control_point.h"
#include "editing/regions/audio_region_view.h"
#include "editing/regions/region_fx_line.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"

using namespace VelmorCanvas;
using namespace Temporal;

namespace {

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3. A recording box starting
// at sample 1050, drawn at 100 samples per pixel, falls on 10.5 and so on pixel 11.
inline double
round_away (double x)
{
	return x < 0 ? -std::floor (-x + 0.5) : std::floor (x + 0.5);
}

} // namespace

// Sorts a view into 0 (near), 1 (between) or 2 (far) for update_realised(). Both axes are measured
// in pages so that one set of limits serves both; an axis on which the view touches the screen
// counts as 0.
int
StreamView::screen_distance (RegionView const* rv) const
{
	PublicEditor& ed = _trackview.editor ();
	if (_trackview.hidden ()) {
		/* a row not shown, or not yet laid out */
		return 2;
	}
	/* in pages beyond the screen's edges, the larger of across and up or down */
	const double page_h = std::max (1.0, ed.visible_canvas_height ());
	const double top = ed.get_y_origin ();
	const double y0 = _trackview.y_position ();
	const double y1 = y0 + std::max (1u, _trackview.effective_height ());
	const double dy = y1 < top ? (top - y1) / page_h : (y0 > top + page_h ? (y0 - top - page_h) / page_h : 0);

	const double page = (double) std::max<samplecnt_t> (1, ed.current_page_samples ());
	const double left = (double) ed.leftmost_sample ();
	const double s0 = (double) rv->region ()->position_sample ();
	const double s1 = s0 + (double) rv->region ()->length_samples ();
	const double dx = s1 < left ? (left - s1) / page : (s0 > left + page ? (s0 - left - page) / page : 0);

	const double d = std::max (dx, dy);
	// With 48000 samples to a page and the left edge at 96000, a region ending at 24000 is 72000
	// samples off, or 1.5 pages, which gives 1.
	return d <= 1.0 ? 0 : (d <= 3.0 ? 1 : 2);
}

void
StreamView::update_realised (RegionView* rv)
{
	switch (screen_distance (rv)) {
	case 0:
		rv->set_realised (true);
		break;
	case 2:
		/* a selected view stays whole: it may be dragged or edited from afar */
		if (!rv->selected ()) {
			rv->set_realised (false);
		}
		break;
	// From one to three pages off, a view keeps whatever state it has. Without this gap, small
	// scrolls back and forth over one limit would build and drop the same views again and again.
	default:
		break;
	}
}

void
StreamView::update_realised ()
{
	for (RegionView* rv : _region_views) {
		update_realised (rv);
	}
}

void
StreamView::update_realised (PublicEditor& ed)
{
	for (TimeAxisView* tv : ed.get_track_views ()) {
		if (StreamView* sv = tv->view ()) {
			sv->update_realised ();
		}
	}
}

// For callers that need the view whole wherever it lies. The state is not pinned: a later
// update_realised() drops it again if the view is far off and not selected.
RegionView*
StreamView::find_realised_view (std::shared_ptr<VELMOR::Region const> region)
{
	RegionView* rv = find_view (region);
	if (rv) {
		rv->set_realised (true);
	}
	return rv;
}

// Sets up the lane's group and background only; the views come later, through attach().
// _new_rec_layer_time starts at the largest sample position, which stands for "no layer change
// pending".
StreamView::StreamView (RouteTimeAxisView& tv, Container* group)
	: _trackview (tv)
	, _canvas_group (group ? group : new Container (tv.canvas_display ()))
	, _samples_per_pixel (tv.editor ().get_current_zoom ())
	, rec_updating (false)
	, rec_active (false)
	, region_color (0x808080ff)
	, stream_base_color (0xFFFFFFFF)
	, _layers (1)
	, _layer_display (Overlaid)
	, _height (tv.current_height ())
	, last_rec_data_sample (0)
	, _new_rec_layer_time (std::numeric_limits<samplepos_t>::max ())
{
	_canvas_group->set_name ("SV canvas group " + tv.name ());
	canvas_rect = new Rectangle (_canvas_group);
	canvas_rect->set_name ("SV canvas rectangle " + tv.name ());
	canvas_rect->set (Rect (0, 0, COORD_MAX, _height));
	canvas_rect->set_outline (false);
	canvas_rect->set_fill (true);
	canvas_rect->Event.connect (sigc::bind (sigc::mem_fun (tv.editor (), &PublicEditor::canvas_stream_view_event), canvas_rect, &tv));

	// A row without a track has nothing to record, so it gets none of the recording connections.
	if (std::shared_ptr<VELMOR::Track> t = tv.track ()) {
		ZELT::EventLoop* loop = ZELT::EventLoop::get_event_loop_for_thread ();
		if (t->rec_enable_control ()) {
			t->rec_enable_control ()->Changed.connect (*this, ZELT::invalidator (*this), [this] (bool, ZELT::Controllable::GroupControlDisposition) { setup_rec_box (); }, loop);
		}
		VELMOR::Session& s (t->session ());
		s.TransportStateChange.connect (*this, ZELT::invalidator (*this), [this] () { setup_rec_box (); }, loop);
		s.TransportLooped.connect (*this, ZELT::invalidator (*this), [this] () { transport_looped (); }, loop);
		s.RecordStateChanged.connect (*this, ZELT::invalidator (*this), [this] () { setup_rec_box (); }, loop);
	}
}

StreamView::~StreamView ()
{
	// The timer goes first, because its callback, update_rec_box(), uses this object and the boxes
	// deleted below.
	screen_update_connection.disconnect ();
	undisplay_track ();
	for (RecordBox& r : rec_rects) {
		delete r.rectangle;
	}
	delete canvas_rect;
}

void
StreamView::attach ()
{
	if (std::shared_ptr<VELMOR::Track> t = _trackview.track ()) {
		display_track (t);
	}
}

// Shows the track's current playlist at once, then follows later switches. Dropping the old
// connection first keeps a previously shown track from refilling the lane. The handler holds the
// track weakly, so the connection doesn't keep it alive.
void
StreamView::display_track (std::shared_ptr<VELMOR::Track> tr)
{
	playlist_switched_connection.disconnect ();
	std::weak_ptr<VELMOR::Track> wt (tr);
	playlist_switched (wt);
	tr->PlaylistChanged.connect (playlist_switched_connection, ZELT::invalidator (*this), [this, wt] () { playlist_switched (wt); },
	                             ZELT::EventLoop::get_event_loop_for_thread ());
}

void
StreamView::undisplay_track ()
{
	std::list<RegionView*> copy;
	// The list is emptied before any view is deleted, so code that runs from a view's destructor
	// and looks at _region_views finds no half-deleted entries.
	copy.swap (_region_views);
	for (RegionView* rv : copy) {
		delete rv;
	}
}

// Replaces the whole lane. Signals of the old playlist are dropped before its views go, so none of
// them can reach the lane while it is rebuilt. With no playlist the lane stays empty and
// unconnected.
void
StreamView::playlist_switched (std::weak_ptr<VELMOR::Track> wt)
{
	std::shared_ptr<VELMOR::Track> tr = wt.lock ();
	if (!tr) {
		return;
	}
	playlist_connections.drop_connections ();
	undisplay_track ();
	std::shared_ptr<VELMOR::Playlist> pl = tr->playlist ();
	if (!pl) {
		return;
	}
	pl->freeze ();
	redisplay_track ();
	pl->thaw (false);
	// Layers count from zero, so a top layer of 2 means three bands. This has to precede
	// update_contents_height(), which divides the height by it.
	_layers = pl->top_layer () + 1;
	update_contents_height ();
	update_coverage_frame ();

	ZELT::EventLoop* loop = ZELT::EventLoop::get_event_loop_for_thread ();
	pl->LayeringChanged.connect (playlist_connections, ZELT::invalidator (*this), [this, wt] () { playlist_layered (wt); }, loop);
	pl->RegionAdded.connect (playlist_connections, ZELT::invalidator (*this), [this] (std::weak_ptr<VELMOR::Region> r) { add_region_view (r); }, loop);
	pl->RegionRemoved.connect (playlist_connections, ZELT::invalidator (*this), [this] (std::weak_ptr<VELMOR::Region> r) { remove_region_view (r); }, loop);
	pl->ContentsChanged.connect (playlist_connections, ZELT::invalidator (*this), [this] () { update_coverage_frame (); }, loop);
}

void
StreamView::playlist_layered (std::weak_ptr<VELMOR::Track> wt)
{
	std::shared_ptr<VELMOR::Track> tr = wt.lock ();
	if (tr && tr->playlist ()) {
		_layers = tr->playlist ()->top_layer () + 1;
	}
	if (_layer_display == Stacked) {
		update_contents_height ();
		update_coverage_frame ();
	} else {
		layer_regions ();
	}
}

void
StreamView::update_coverage_frame ()
{
	for (RegionView* rv : _region_views) {
		rv->update_coverage_frame (_layer_display);
	}
}

int
StreamView::width () const
{
	// COORD_MAX may be beyond what an int can hold, and converting such a double to int is
	// undefined, so it is clamped first.
	return COORD_MAX > (double) std::numeric_limits<int>::max () ? std::numeric_limits<int>::max () : (int) COORD_MAX;
}

double
StreamView::y_position () const
{
	return _trackview.y_position ();
}

void
StreamView::parameter_changed (std::string const& key)
{
	if (key == "show-region-name") {
		for (RegionView* rv : _region_views) {
			rv->update_visibility ();
		}
	}
}

// Works out when a recording region would run into the top layer, for check_record_layers() to act
// on. This matters only when stacked; in other modes, or when nothing is in the way, the time
// stays at its maximum and no change follows.
void
StreamView::setup_new_rec_layer_time (std::shared_ptr<VELMOR::Region> region)
{
	_new_rec_layer_time = std::numeric_limits<samplepos_t>::max ();
	if (_layer_display != Stacked) {
		return;
	}
	std::shared_ptr<VELMOR::Track> t = _trackview.track ();
	std::shared_ptr<VELMOR::Playlist> pl = t ? t->playlist () : std::shared_ptr<VELMOR::Playlist> ();
	if (!pl || !region) {
		return;
	}
	/* the first place at or after the region's start that a region of the
	 * top layer covers */
	const uint32_t top = pl->top_layer ();
	const samplepos_t from = region->position_sample ();
	for (std::shared_ptr<VELMOR::Region> const& r : pl->region_list ()) {
		if (r == region || r->layer () != top) {
			continue;
		}
		const samplepos_t end = r->position_sample () + r->length_samples ();
		if (end <= from) {
			continue;
		}
		// A region already under way at the start counts from the start itself. With a start of
		// 1000 and top-layer regions at 200 to 900 and 4000 to 5000, the first is skipped and the
		// result is 4000.
		_new_rec_layer_time = std::min (_new_rec_layer_time, std::max (from, r->position_sample ()));
	}
}

// Called with how far the recording has got. Up to and including the stored time nothing happens;
// past it the region moves up, once, since the time is then reset to its maximum.
void
StreamView::check_record_layers (std::shared_ptr<VELMOR::Region> region, samplepos_t to)
{
	if (_new_rec_layer_time >= to) {
		return;
	}
	/* a band of its own above every layer the playlist has */
	_new_rec_layer_time = std::numeric_limits<samplepos_t>::max ();
	// The old count is the first free layer number: with three layers, 0 to 2, the region gets 3
	// and the count becomes 4. The bands then shrink from a third to a quarter of the height,
	// hence the new layout.
	region->set_layer (_layers);
	++_layers;
	update_contents_height ();
}

void
StreamView::add_region_view (std::weak_ptr<VELMOR::Region> wr)
{
	std::shared_ptr<VELMOR::Region> r (wr.lock ());
	if (!r) {
		return;
	}
	RegionView* rv = add_region_view_internal (r, true, false);
	/* Thousands come one after another when a region is cut into pieces:
	 * where the new view changes nothing for the others (its layer within
	 * the bands there are; overlaid, every view on the one layer), it alone
	 * is placed, else the whole lane is laid out again. */
	const VELMOR::layer_t l = r->layer ();
	if (_layer_display == Stacked || _layer_display == Expanded) {
		if (rv && l < _layers) {
			const double h = child_height ();
			rv->set_y (height () - h * (_layer_display == Stacked ? l + 1 : 2 * l + 2));
			rv->set_height (h);
		} else {
			update_contents_height ();
		}
	} else if (rv && _one_layer && l == _the_layer && _region_views.front () == rv) {
		/* on top of the views of its layer; nothing lies above it, and it
		 * covers nothing of a layer below */
		rv->get_canvas_group ()->raise_to_top ();
		// -1 means the name has no limit, the same value update_name_limits() gives when nothing
		// lies above.
		rv->set_name_limit (-1);
	} else {
		layer_regions ();
	}
}

// Takes out the region's view and any recording state tied to it. The recording timer may still
// run after the boxes are gone; update_rec_box() returns when there are none.
void
StreamView::remove_region_view (std::weak_ptr<VELMOR::Region> weak_r)
{
	std::shared_ptr<VELMOR::Region> r (weak_r.lock ());
	if (!r) {
		return;
	}
	/* a recorded region that goes ends what the lane showed of the
	 * recording: every recording box goes with it */
	bool was_recorded = false;
	for (auto i = rec_regions.begin (); i != rec_regions.end ();) {
		if (i->first == r) {
			i = rec_regions.erase (i);
			was_recorded = true;
		} else {
			++i;
		}
	}
	if (was_recorded) {
		for (RecordBox& b : rec_rects) {
			delete b.rectangle;
		}
		rec_rects.clear ();
	}
	for (auto i = _region_views.begin (); i != _region_views.end (); ++i) {
		if ((*i)->region () == r) {
			RegionView* rv = *i;
			// Unlinked before it is deleted, so the list never holds a dangling pointer while the
			// destructor runs.
			_region_views.erase (i);
			delete rv;
			break;
		}
	}
	/* the names the region covered show whole again (on a lane of one
	 * layer it covered none) */
	if (_layer_display == Overlaid && !_one_layer) {
		update_name_limits ();
	}
	RegionViewRemoved (); /* EMIT SIGNAL */
}

RegionView*
StreamView::find_view (std::shared_ptr<VELMOR::Region const> region) const
{
	for (RegionView* rv : _region_views) {
		if (rv->region () == region) {
			return rv;
		}
	}
	return 0;
}

uint32_t
StreamView::num_selected_regionviews () const
{
	uint32_t cnt = 0;
	for (RegionView* rv : _region_views) {
		if (rv->selected ()) {
			++cnt;
		}
	}
	return cnt;
}

// Walks the live list, so the slot must not add or remove views of this lane; removing the current
// one would invalidate the iterator.
void
StreamView::foreach_regionview (sigc::slot<void, RegionView*> slot)
{
	for (RegionView* rv : _region_views) {
		slot (rv);
	}
}

// Matches by region, not by view pointer, so a selected view of the same region in another lane
// selects the view here too. Views with no match are deselected.
void
StreamView::set_selected_regionviews (RegionSelection& regions)
{
	for (RegionView* rv : _region_views) {
		bool selected = false;
		for (RegionView* s : regions) {
			if (s->region () == rv->region ()) {
				selected = true;
				break;
			}
		}
		rv->set_selected (selected);
	}
}

// Only the start position counts: a region that begins before pos and runs across it is left out.
// Results come in the order of _region_views, not by time.
void
StreamView::get_regionviews_at_or_after (timepos_t const& pos, RegionSelection& rvs)
{
	for (RegionView* rv : _region_views) {
		if (rv->region ()->position () >= pos) {
			rvs.push_back (rv);
		}
	}
}

void
StreamView::get_selectables (timepos_t const& start, timepos_t const& end, double top, double bottom, std::list<Selectable*>& results, bool within)
{
	VELMOR::layer_t min_layer = 0;
	VELMOR::layer_t max_layer = 0;
	// Turns the vertical band into a range of layers, with the highest layer at the top of the
	// row. With 4 layers of 25 pixels and a band from 10 to 30 below the row's top, 3.6 and 2.8
	// give layers 3 and 2.
	if (_layer_display == Stacked) {
		const double c = child_height ();
		const double y = _trackview.y_position ();
		const double mx = _layers + (y - top) / c;
		const double mn = _layers + (y - bottom) / c;
		max_layer = mx > _layers ? _layers - 1 : (VELMOR::layer_t) std::max (0.0, mx);
		min_layer = mn < 0 ? 0 : (VELMOR::layer_t) std::min (mn, 4e9);
	}
	for (RegionView* rv : _region_views) {
		if (_layer_display == Stacked) {
			const VELMOR::layer_t l = rv->region ()->layer ();
			if (l < min_layer || l > max_layer) {
				continue;
			}
		}
		/* the region covers [position, end_position): its last sample counts */
		const OverlapType ot = coverage_exclusive_ends (rv->region ()->position (), rv->region ()->end_position (), start, end);
		// With within set, the range has to enclose the whole region; otherwise any overlap is
		// enough.
		const bool hit = within ? ot == OverlapExternal : ot != OverlapNone;
		if (!hit) {
			continue;
		}
		if (!_trackview.editor ().internal_editing ()) {
			results.push_back (rv);
			continue;
		}
		/* editing inside regions: the points of an audio region's line in
		 * the band, not the region */
		AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv);
		std::shared_ptr<RegionFxLine> line = arv ? arv->get_fx_line () : std::shared_ptr<RegionFxLine> ();
		if (line && (line->visibility () & AutomationLine::Line)) {
			line_points_in (*line, start, end, top, bottom, results);
		}
	}
}

void
StreamView::line_points_in (AutomationLine& line, timepos_t const& start, timepos_t const& end, double top, double bottom,
                            std::list<Selectable*>& results) const
{
	/* y as the row's: the line sits in its region view, wherever that is
	 * in the lane */
	const double y0 = _trackview.y_position () + line.canvas_group ()->item_to_canvas (Duple (0, 0)).y
	                  - _canvas_group->item_to_canvas (Duple (0, 0)).y;
	for (uint32_t n = 0; n < line.npoints (); ++n) {
		ControlPoint* p = line.nth (n);
		if (!p || !p->model ()) {
			continue;
		}
		const timepos_t when = line.session_position (p->model ()->when);
		// Both ends of the time range are inclusive, as are top and bottom below, so a point
		// exactly on an edge is picked.
		if (when < start || when > end) {
			continue;
		}
		const double y = y0 + p->get_y ();
		if (y < top || y > bottom) {
			continue;
		}
		results.push_back (p);
	}
}

// Accepts 10 to 2500 inclusive. Outside that it returns -1 and changes nothing; an unchanged
// height returns 0 without a new layout or a ContentsHeightChanged signal.
int
StreamView::set_height (double h)
{
	if (h < 10.0 || h > 2500.0) {
		return -1;
	}
	if (_height == h) {
		return 0;
	}
	_height = h;
	canvas_rect->set_y1 (h);
	update_contents_height ();
	return 0;
}

// Rejects anything under one sample per pixel with -1. Recording boxes are placed again from their
// stored samples rather than by scaling old pixels, so rounding errors don't add up over many
// zooms.
int
StreamView::set_samples_per_pixel (double fpp)
{
	if (fpp < 1.0) {
		return -1;
	}
	if (fpp == _samples_per_pixel) {
		return 0;
	}
	_samples_per_pixel = fpp;
	for (RegionView* rv : _region_views) {
		rv->set_samples_per_pixel (fpp);
	}
	const double z = _trackview.editor ().get_current_zoom ();
	for (RecordBox& r : rec_rects) {
		r.rectangle->set_x0 (round_away (r.start / z));
		r.rectangle->set_x1 (round_away ((r.start + r.length) / z));
	}
	update_coverage_frame ();
	return 0;
}

// Stacking order is not kept up while regions are added in the banded modes, so going back to
// overlaid sorts the views afresh. The name limits come last because they depend on the mode: the
// banded modes clear them.
void
StreamView::set_layer_display (LayerDisplay d)
{
	_layer_display = d;
	if (_layer_display == Overlaid) {
		layer_regions ();
	}
	update_contents_height ();
	update_coverage_frame ();
	update_name_limits ();
}

// Height of one view. Three layers in a lane of 120 give 40 each when stacked. Expanded, a lane of
// 140 has 2 * 3 + 1 = 7 bands of 20: one per layer, a free one above each, and one at the bottom.
double
StreamView::child_height () const
{
	switch (_layer_display) {
	case Overlaid:
		return _height;
	case Stacked:
		return _height / _layers;
	case Expanded:
		return _height / (uint32_t) (_layers * 2 + 1);
	}
	return _height;
}

int
StreamView::contents_height () const
{
	return (int) (child_height () - TimeAxisViewItem::NAME_HIGHLIGHT_SIZE - 2);
}

// Places the views from the bottom up. In the lanes worked out at child_height(), layer 0 sits at
// y = 80 stacked and y = 100 expanded, and layer 2 at 0 and 20.
void
StreamView::update_contents_height ()
{
	const double h = child_height ();
	for (RegionView* rv : _region_views) {
		const VELMOR::layer_t l = rv->region ()->layer ();
		switch (_layer_display) {
		case Overlaid:
			rv->set_y (0);
			break;
		case Stacked:
			rv->set_y (height () - h * (l + 1));
			break;
		case Expanded:
			rv->set_y (height () - h * (2 * l + 2));
			break;
		}
		rv->set_height (h);
	}
	// In banded modes the boxes take the topmost band: the top layer's when stacked, the free one
	// above it when expanded.
	for (RecordBox& r : rec_rects) {
		if (_layer_display == Overlaid) {
			r.rectangle->set_y1 (height ());
		} else {
			r.rectangle->set_y0 (0);
			r.rectangle->set_y1 (h);
		}
	}
	ContentsHeightChanged (); /* EMIT SIGNAL */
}

// Puts the canvas order in line with the layers, and drops views that are no longer valid. It also
// renews _one_layer and _the_layer, on which the short path in add_region_view() relies.
void
StreamView::layer_regions ()
{
	std::list<RegionView*> copy;
	for (auto i = _region_views.begin (); i != _region_views.end ();) {
		if (!(*i)->is_valid ()) {
			delete *i;
			i = _region_views.erase (i);
			continue;
		}
		RegionView* rv = *i;
		const VELMOR::layer_t l = rv->region ()->layer ();
		// Builds copy in ascending layer order; the two ends are tried first to spare a walk.
		// Layers 2, 0, 1 give [2], [0, 2], then [0, 1, 2]. On a lane of one layer each view goes
		// to the front, so the first of _region_views is raised last and ends on top.
		if (copy.empty () || l <= copy.front ()->region ()->layer ()) {
			copy.push_front (rv);
		} else if (l >= copy.back ()->region ()->layer ()) {
			copy.push_back (rv);
		} else {
			auto j = copy.begin ();
			while (j != copy.end () && (*j)->region ()->layer () < l) {
				++j;
			}
			copy.insert (j, rv);
		}
		++i;
	}
	for (RegionView* rv : copy) {
		rv->get_canvas_group ()->raise_to_top ();
	}
	// Since copy is sorted, equal layers at both ends prove that all are equal. An empty lane
	// gives false, so the next region added in overlaid mode runs this in full.
	_one_layer = !copy.empty () && copy.front ()->region ()->layer () == copy.back ()->region ()->layer ();
	_the_layer = _one_layer ? copy.front ()->region ()->layer () : 0;
	update_name_limits ();
}

// Gives each view the first sample, at or after its start, where a region of a higher layer covers
// it, or -1 if none does. The region's own start as a limit means that it is covered from the
// beginning.
void
StreamView::update_name_limits ()
{
	struct Span {
		samplepos_t start;
		samplepos_t end;
	};
	std::vector<std::pair<RegionView*, Span>> views;
	views.reserve (_region_views.size ());
	bool one_layer = true;
	for (RegionView* rv : _region_views) {
		VELMOR::Region const& r = *rv->region ();
		const samplepos_t s0 = r.position_sample ();
		views.push_back ({ rv, Span { s0, s0 + r.length_samples () } });
		one_layer = one_layer && r.layer () == _region_views.front ()->region ()->layer ();
	}
	if (_layer_display != Overlaid || one_layer) {
		/* nothing lies above another */
		for (auto const& v : views) {
			v.first->set_name_limit (-1);
		}
		return;
	}
	/* each layer's regions by where they start: within a layer regions do
	 * not overlap, so of those above a region only the one starting last at
	 * or before it and the one starting first after it can begin to cover
	 * it first */
	std::map<VELMOR::layer_t, std::vector<Span>> by_layer;
	for (auto const& v : views) {
		by_layer[v.first->region ()->layer ()].push_back (v.second);
	}
	auto before = [] (Span const& a, Span const& b) { return a.start != b.start ? a.start < b.start : a.end < b.end; };
	bool apart = true;
	for (auto& l : by_layer) {
		std::sort (l.second.begin (), l.second.end (), before);
		for (size_t i = 1; i < l.second.size (); ++i) {
			apart = apart && l.second[i - 1].end <= l.second[i].start;
		}
	}
	for (auto const& v : views) {
		const VELMOR::layer_t layer = v.first->region ()->layer ();
		const samplepos_t s0 = v.second.start;
		const samplepos_t e0 = v.second.end;
		samplepos_t limit = -1;
		auto take = [&limit] (samplepos_t from) { limit = limit < 0 ? from : std::min (limit, from); };
		if (apart) {
			// Only strictly higher layers are looked at, and the search stops once the limit is
			// the region's start, as nothing can be earlier. For a region from 1000 to 5000, a
			// layer above with 0 to 800 and 3000 to 4000 gives 3000; a further one starting at
			// 2000 lowers that to 2000.
			for (auto l = by_layer.upper_bound (layer); l != by_layer.end () && limit != s0; ++l) {
				std::vector<Span> const& spans = l->second;
				auto next = std::upper_bound (spans.begin (), spans.end (), s0, [] (samplepos_t t, Span const& o) { return t < o.start; });
				if (next != spans.begin ()) {
					Span const& o = *(next - 1);
					if (o.end > s0 && o.start < e0) {
						take (std::max (o.start, s0));
					}
				}
				if (next != spans.end () && next->start < e0) {
					take (next->start);
				}
			}
		} else {
			/* (layers not yet settled: every pair) */
			for (auto const& o : views) {
				if (o.first == v.first || o.first->region ()->layer () <= layer) {
					continue;
				}
				if (o.second.end <= s0 || o.second.start >= e0) {
					continue;
				}
				take (std::max (o.second.start, s0));
			}
		}
		v.first->set_name_limit (limit);
	}
}

void
StreamView::apply_color (uint32_t color, ColorTarget target)
{
	switch (target) {
	case RegionColor:
		region_color = color;
		for (RegionView* rv : _region_views) {
			rv->set_color (color);
		}
		break;
	case BackgroundColor:
		stream_base_color = color;
		canvas_rect->set_fill_color (color);
		break;
	}
}

// Adds an empty box and starts the timer that extends it. The width passed in only holds until the
// first update_rec_box(), which sets both edges from samples.
void
StreamView::create_rec_box (samplepos_t sample_pos, double width)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	const double z = _trackview.editor ().get_current_zoom ();
	const double xstart = round_away (sample_pos / z);

	Rectangle* rec_rect = new Rectangle (_canvas_group);
	rec_rect->set (Rect (xstart, 0, xstart + width, child_height ()));
	rec_rect->set_outline_what (Rectangle::What (0));
	rec_rect->set_outline_color (ui.color ("recording rect"));
	rec_rect->set_fill_color (ui.color_mod ("recording rect", "recording_rect"));
	rec_rect->set_name ("recording box");
	rec_rect->lower_to_bottom ();
	// The background goes down after the box; in the other order it would end up above the box and
	// cover it.
	canvas_rect->lower_to_bottom ();

	VELMOR::Session& s (*_trackview.session ());
	RecordBox info;
	info.rectangle = rec_rect;
	// Only the first box starts at the session's record location; later ones begin where the
	// transport is now.
	info.start = rec_rects.empty () ? s.record_location () : s.transport_sample ();
	info.length = 0;
	rec_rects.push_back (info);

	// Any earlier timer is dropped first, so that several boxes still share one timer.
	screen_update_connection.disconnect ();
	screen_update_connection = Timers::rapid_connect (sigc::mem_fun (*this, &StreamView::update_rec_box));
	rec_updating = true;
	rec_active = true;
}

// Timer callback. It extends the last box only, so boxes of earlier loop passes keep their extent.
void
StreamView::update_rec_box ()
{
	if (!rec_active || rec_rects.empty ()) {
		return;
	}
	std::shared_ptr<VELMOR::Track> t = _trackview.track ();
	if (!t) {
		return;
	}
	const samplepos_t at = t->current_capture_end ();
	RecordBox& rect = rec_rects.back ();
	const double z = _trackview.editor ().get_current_zoom ();
	rect.length = at - rect.start;
	rect.rectangle->set_x0 (round_away (rect.start / z));
	rect.rectangle->set_x1 (round_away (at / z));
	update_rec_regions ();
}

void
StreamView::transport_looped ()
{
	/* each pass of the loop gets a box of its own */
	rec_active = false;
	setup_rec_box ();
}

// Ends all display of the recording. The timer stops before the boxes are deleted, since its
// callback would otherwise use them.
void
StreamView::cleanup_rec_box ()
{
	if (rec_rects.empty () && rec_regions.empty ()) {
		return;
	}
	screen_update_connection.disconnect ();
	rec_data_ready_connections.drop_connections ();
	rec_updating = false;
	rec_active = false;
	std::list<std::pair<std::shared_ptr<VELMOR::Region>, RegionView*>> copy;
	// The list is swapped out before references are dropped: if that leads back into
	// remove_region_view(), it finds rec_regions empty instead of erasing from the list being
	// walked. The copy also keeps the regions alive until the loop is done.
	copy.swap (rec_regions);
	for (auto& r : copy) {
		r.first->drop_references ();
	}
	for (RecordBox& r : rec_rects) {
		delete r.rectangle;
	}
	rec_rects.clear ();
}

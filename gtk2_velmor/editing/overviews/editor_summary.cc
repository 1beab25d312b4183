/*
 * Draws the whole session scaled down, with the editor's view and the playhead over it, and turns
 * pointer, wheel and key input on that picture into scrolling, zooming and locating. Rows, regions
 * and the session range live in a cached image; change signals mark the image or single playlists
 * as stale, and the next render repairs it before the overlays are drawn. Samples and pixels are
 * converted with _overview_start and _pixels_per_sample, set while rendering, so input is read at
 * the scale last drawn. Drags either move the editor at once or collect in _pending_x until the
 * button is released, as the user's setting says.
 */
#include "editing/overviews/editor_summary.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtkmm/accelmap.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include "zelt/event_loop.h"

#include "velmor/backend/audioengine.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/mixer/presentation_info.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "canvas/container.h"

#include "zedor2ezu/colors.h"
#include "zedor2ezu/keyboard.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "editing/context/mouse_cursors.h"

#include "editing/editor/editor.h"
#include "editing/editor/editor_cursor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/rows/stream_view.h"
#include "editing/rows/time_axis_view.h"

using Zedor2ezu::Keyboard;
using Zedor2ezu::set_source_rgb_a;
using Zedor2ezu::set_source_rgba;

namespace {

// The starting value of _seen_start: a real left edge lies below it, so the first render after a
// reset takes the edge of the current view.
const int64_t max_sample = std::numeric_limits<int64_t>::max ();

/* rounding half away from zero */
double
round_away (double x)
{
	// Negative values are mirrored first: -2.5 becomes -3, as 2.5 becomes 3, where a plain floor
	// (x + 0.5) would give -2.
	return x < 0 ? -std::floor (-x + 0.5) : std::floor (x + 0.5);
}

// Decides which rows get a band. The scale, the vertical mapping and both ways of drawing the rows
// must ask the same question, or the bands would shift against each other.
bool
row_shown (TimeAxisView const* tv)
{
	return !tv->hidden ();
}

} // namespace

// The start values are usable before the first render: the scale is 1.0, so a division by it is
// defined, and the background counts as stale, so the first render with a session draws it.
EditorSummary::EditorSummary (Editor& e)
	: EditorComponent (e)
	, _overview_start (0)
	, _overview_end (1)
	, _seen_start (max_sample)
	, _seen_end (0)
	, _pixels_per_sample (1.0)
	, _row_height (16.0)
	, _last_playhead_x (-1.0)
	, _press_view_x (0, 0)
	, _press_mouse (0, 0)
	, _press_position (BESIDE_VIEW)
	, _moving (false)
	, _playhead_color (0)
	, _base_color (0)
	, _row_base_color (0)
	, _session_range_color (0)
	, _view_rect_color (0)
	, _last_x (0)
	, _last_y (0)
	, _last_dx (0)
	, _last_dy (0)
	, _zoom_steps_taken (0)
	, _view_rect_x (0, 0)
	, _view_rect_y (0, 0)
	, _pending_x (0, 0)
	, _pending_y (0, 0)
	, _pending_changed (false)
	, _trimming (false)
	, _trim_edge (BESIDE_VIEW)
	, _saved_follow_playhead (false)
	, _background_dirty (true)
	, _child_width (0)
	, _child_height (0)
	, _background_renders (0)
	, _row_renders (0)
{
	/* a window of its own: the cursor set on it is the pane's alone */
	set_visible_window (true);
	add_events (Gdk::POINTER_MOTION_MASK | Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK
	            | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::SCROLL_MASK);
	// Without this the grab_focus on entering would have no effect and the key handlers would get
	// no keys.
	set_flags (Gtk::CAN_FOCUS);
	UIConfiguration::instance ().ParameterChanged.connect (sigc::mem_fun (*this, &EditorSummary::parameter_changed));
	set_colors ();
}

EditorSummary::~EditorSummary ()
{
	_playhead_connection.disconnect ();
	_region_selection_connection.disconnect ();
	_colors_connection.disconnect ();
	_region_property_connections.drop_connections ();
	drop_connections ();
}

// Drops the links to the old session before the base class takes the new one. With a null session
// just the colours are connected again, and render draws nothing.
void
EditorSummary::set_session (VELMOR::Session* s)
{
	_playhead_connection.disconnect ();
	_region_selection_connection.disconnect ();
	_region_property_connections.drop_connections ();
	_presentation_info_connection.disconnect ();
	SessionHandlePtr::set_session (s);
	set_dirty ();

	if (_session) {
		ZELT::EventLoop* loop = ZELT::EventLoop::get_event_loop_for_thread ();
		VELMOR::Region::RegionsPropertyChanged.connect (_region_property_connections, ZELT::invalidator (*this),
		                                                [this] (std::shared_ptr<VELMOR::Region> r, ZELT::PropertyChange const& what) { region_changed (r, what); },
		                                                loop);
		VELMOR::PresentationInfo::Change.connect (_presentation_info_connection, ZELT::invalidator (*this),
		                                          [this] (ZELT::PropertyChange const&) { set_background_dirty (); }, loop);
		if (EditorCursor* pc = _editor.playhead_cursor ()) {
			_playhead_connection = pc->PositionChanged.connect ([this] (samplepos_t p) { playhead_position_changed (p); });
		}
		_session->StartTimeChanged.connect (_session_connections, ZELT::invalidator (*this), [this] (samplepos_t) { set_background_dirty (); }, loop);
		_session->EndTimeChanged.connect (_session_connections, ZELT::invalidator (*this), [this] (samplepos_t) { set_background_dirty (); }, loop);
		_region_selection_connection = _editor.get_selection ().RegionsChanged.connect ([this] () { set_background_dirty (); });
	}

	// This runs for each session set, so the old link goes first; otherwise set_colors would be
	// called once more per session.
	_colors_connection.disconnect ();
	_colors_connection = UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &EditorSummary::set_colors));
	set_colors ();
	// Emptying the seen range also renews the image: the next render finds the view outside it and
	// marks the background as stale.
	_seen_start = max_sample;
	_seen_end = 0;
}

void
EditorSummary::set_colors ()
{
	UIConfiguration& ui (UIConfiguration::instance ());
	_playhead_color = ui.color ("play head");
	_base_color = ui.color ("summary: base");
	_row_base_color = ui.color_mod ("summary: track base", "summary track alpha");
	_session_range_color = ui.color ("location session");
	_view_rect_color = ui.color_mod ("summary: view rect", "summary view rect alpha");
}

void
EditorSummary::parameter_changed (std::string const& p)
{
	if (p == "color-regions-using-track-color" || p == "extra-ui-extents-time") {
		set_background_dirty ();
	}
}

// Follows the colour of each new row's route and, for tracks, a switch to another playlist. The
// connections are kept in the widget itself, and the destructor drops them.
void
EditorSummary::routes_added (std::list<RouteTimeAxisView*> const& rows)
{
	ZELT::EventLoop* loop = ZELT::EventLoop::get_event_loop_for_thread ();
	for (RouteTimeAxisView* r : rows) {
		std::shared_ptr<VELMOR::Route> route = r->route ();
		if (!route) {
			continue;
		}
		route->PropertyChanged.connect (*this, ZELT::invalidator (*this), [this] (ZELT::PropertyChange const& c) { route_gui_changed (c); }, loop);
		if (std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (route)) {
			t->PlaylistChanged.connect (*this, ZELT::invalidator (*this), [this] () { set_background_dirty (); }, loop);
		}
	}
	set_background_dirty ();
}

void
EditorSummary::route_gui_changed (ZELT::PropertyChange const& c)
{
	if (c.contains (VELMOR::Properties::color)) {
		set_background_dirty ();
	}
}

// Marks the playlist of a changed region as stale, so that its rows alone need drawing again. An
// empty set of changes says nothing about what changed and is therefore let through.
void
EditorSummary::region_changed (std::shared_ptr<VELMOR::Region> const& r, ZELT::PropertyChange const& what)
{
	/* a band shows where a region lies, its fill (muted, opaque) and which
	 * of its row's regions is drawn over which: a rename, a lock or a new
	 * tag leaves the overview as it is */
	if (!what.empty () && !what.contains (VELMOR::Properties::length) && !what.contains (VELMOR::Properties::start)
	    && !what.contains (VELMOR::Properties::muted) && !what.contains (VELMOR::Properties::opaque)
	    && !what.contains (VELMOR::Properties::layer)) {
		return;
	}
	if (_background_dirty) {
		return; /* (all of it is drawn anyway) */
	}
	std::shared_ptr<VELMOR::Playlist> pl = r ? r->playlist () : std::shared_ptr<VELMOR::Playlist> ();
	if (!pl) {
		return; /* in no row */
	}
	// The first playlist to go into the empty set asks for the redraw; those that follow before it
	// happens are served by the same one. The pointers serve as keys for comparing.
	if (_dirty_playlists.insert (pl.get ()).second && _dirty_playlists.size () == 1) {
		set_dirty ();
	}
}

// Makes the next render draw the whole image. If it is stale already, the redraw has been asked
// for, and a burst of signals costs one render. The marked playlists are forgotten because a whole
// render covers them.
void
EditorSummary::set_background_dirty ()
{
	if (_background_dirty) {
		return;
	}
	_background_dirty = true;
	_dirty_playlists.clear ();
	set_dirty ();
}

// Asks for a repaint without marking the image as stale: render reuses it and draws the view and
// the playhead anew.
void
EditorSummary::set_overlays_dirty ()
{
	set_dirty ();
}

void
EditorSummary::set_overlays_dirty_rect (int x, int y, int w, int h)
{
	cairo_rectangle_t r;
	r.x = x;
	r.y = y;
	r.width = w;
	r.height = h;
	set_dirty (&r);
}

void
EditorSummary::on_size_request (Gtk::Requisition* req)
{
	CairoWidget::on_size_request (req);
	req->width = -1;
	req->height = -1;
	if (Gtk::Widget* c = get_child ()) {
		// The height follows the navigation buttons, less one pixel: buttons of 24 ask for 23.
		req->height = c->size_request ().height - 1;
	}
}

// Notes the size of the buttons, which get_variable_width and get_position need, and drops the
// image, since its scale and row height come from the widget's size.
void
EditorSummary::on_size_allocate (Gtk::Allocation& a)
{
	CairoWidget::on_size_allocate (a);
	if (Gtk::Widget* c = get_child ()) {
		Gtk::Requisition r = c->size_request ();
		_child_width = r.width;
		_child_height = r.height;
	}
	set_background_dirty ();
}

/* ---- mapping */

double
EditorSummary::playhead_sample_to_position (int64_t sample) const
{
	// The half puts a one pixel wide line on the middle of a pixel, so it is not smeared over two.
	// At 0.01 pixels per sample from an overview start of 0, sample 1234 gives 12.34, then 12,
	// then 12.5.
	return round_away ((sample - _overview_start) * _pixels_per_sample) + 0.5;
}

// The width the timeline may use. Once the widget is more than one and a half times as high as the
// buttons, the timeline runs above them at full width; otherwise it ends beside them. With buttons
// 100 wide and 24 high in a widget 800 wide, a height of 36 gives 701 and a height of 37 gives
// 800.
int
EditorSummary::get_variable_width ()
{
	const int h = get_height ();
	if (h > (3 * _child_height) / 2) {
		return get_width ();
	}
	return get_width () - _child_width + 1;
}

// Walks down the shown rows, since their heights in the editor differ while their bands here are
// equal. With rows of 60 and 100 and bands of 16, y = 110 leaves 50 in the second row: 16 + 50 *
// 16 / 100 = 24. Below the last row the result stays at the end of the bands.
double
EditorSummary::editor_y_to_summary (double y) const
{
	double r = 0;
	for (TimeAxisView* tv : _editor.get_track_views ()) {
		if (!row_shown (tv)) {
			continue;
		}
		const double e = tv->effective_height ();
		if (y < e) {
			return r + (e > 0 ? y * _row_height / e : 0);
		}
		y -= e;
		r += _row_height;
	}
	return r;
}

// Gives the view's extent in overview pixels, from the editor or, during a drag that holds its
// updates back, from the pending values. y may be null when the horizontal part is enough.
void
EditorSummary::get_editor (std::pair<double, double>* x, std::pair<double, double>* y) const
{
	if (suspending_editor_updates ()) {
		*x = _pending_x;
		if (y) {
			*y = _pending_y;
		}
		return;
	}
	x->first = (_editor.leftmost_sample () - _overview_start) * _pixels_per_sample;
	x->second = x->first + _editor.current_page_samples () * _pixels_per_sample;
	if (y) {
		const double v = _editor.vertical_adjustment.get_value ();
		VelmorCanvas::Container* g = _editor.get_trackview_group ();
		const double origin = g ? g->canvas_origin ().y : _editor.ruler_height ();
		y->first = editor_y_to_summary (v);
		y->second = editor_y_to_summary (v + _editor.visible_canvas_height () - origin);
	}
}

// True during a drag while the user's setting keeps the editor still until release. The answer
// changes with _moving and _trimming, so code that sets or clears them must mind what it reads
// before and after.
bool
EditorSummary::suspending_editor_updates () const
{
	return !UIConfiguration::instance ().get_update_editor_during_summary_drag () && (_moving || _trimming);
}

// True from the moment a scroll or zoom waits in the editor's idle handler until it is done;
// visual_change_running is the narrower test, for the time the handler is at work.
bool
EditorSummary::visual_change_queued () const
{
	Editor::VisualChange const& vc = _editor.pending_visual_change_record ();
	return vc.idle_handler_id >= 0;
}

bool
EditorSummary::visual_change_running () const
{
	Editor::VisualChange const& vc = _editor.pending_visual_change_record ();
	return vc.idle_handler_id >= 0 && vc.being_handled;
}

/* ---- drawing */

void
EditorSummary::compute_extents_and_scale ()
{
	const std::pair<Temporal::timepos_t, Temporal::timepos_t> ext = _editor.session_gui_extents (true);
	const int64_t es = ext.first.samples ();
	const int64_t ee = ext.second.samples ();
	// The overview covers the session and each view seen since the last reset, so the view's
	// rectangle stays within it. A session from 48000 to 480000 with views seen from 0 to 960000
	// gives 0 to 960000.
	_overview_start = std::max<int64_t> (0, std::min (_seen_start, es));
	_overview_end = std::max (_seen_end, ee);
	const int64_t span = _overview_end - _overview_start;
	if (span > 0) {
		_pixels_per_sample = get_variable_width () / (double) span;
	} else {
		_pixels_per_sample = 1.0;
	}
	// A widget narrower than its buttons can give a width of zero or less. The scale is divided by
	// elsewhere and must stay positive.
	if (_pixels_per_sample <= 0) {
		_pixels_per_sample = 1.0;
	}

	int n = 0;
	for (TimeAxisView* tv : _editor.get_track_views ()) {
		if (row_shown (tv)) {
			++n;
		}
	}
	// The shown rows share the height: 100 pixels and six rows give 102 / 6 = 17 each.
	_row_height = n ? (get_height () + 2) / (double) n : 16.0;
}

// Adds the region's line to the current path without stroking it; render_row does that. Ends
// before the overview's start are pulled to x = 0, so a region wholly before it shrinks to a
// point.
void
EditorSummary::render_region (RegionView* rv, Cairo::RefPtr<Cairo::Context> const& cr, double y) const
{
	std::shared_ptr<VELMOR::Region> r = rv->region ();
	const int64_t p = r->position ().samples ();
	const int64_t l = r->length ().samples ();
	if (p > _overview_start) {
		cr->move_to ((p - _overview_start) * _pixels_per_sample, y);
	} else {
		cr->move_to (0, y);
	}
	if (p + l > _overview_start) {
		cr->line_to ((p - _overview_start + l) * _pixels_per_sample, y);
	} else {
		cr->line_to (0, y);
	}
}

void
EditorSummary::render_row (TimeAxisView* tv, Cairo::RefPtr<Cairo::Context> const& cr, double yc, double w) const
{
	// Bands of 4 pixels or less get no ground of their own, just their regions. At 16 the ground
	// is 15 thick and the regions 12.8.
	if (_row_height > 4.0) {
		cr->set_line_width (_row_height - 1);
		set_source_rgba (cr, _row_base_color);
		cr->move_to (0, yc);
		cr->line_to (w, yc);
		cr->stroke ();
	}
	if (StreamView* sv = tv->view ()) {
		/* the regions one after another in the same colour are one stroke */
		cr->set_line_width (_row_height * 0.8);
		bool open = false;
		uint32_t colour = 0;
		for (RegionView* rv : sv->region_views ()) {
			const uint32_t c = rv->get_fill_color ();
			// Cairo uses the colour that is set when the stroke is made, so the lines gathered so
			// far must be stroked before the next colour is set.
			if (open && c != colour) {
				cr->stroke ();
				open = false;
			}
			if (!open) {
				set_source_rgb_a (cr, c, 1.0);
				colour = c;
				open = true;
			}
			render_region (rv, cr, yc);
		}
		if (open) {
			cr->stroke ();
		}
	}
}

void
EditorSummary::render_session_range (Cairo::RefPtr<Cairo::Context> const& cr, double h) const
{
	if (!_session) {
		return;
	}
	cr->set_line_width (1.0);
	set_source_rgba (cr, _session_range_color);
	// Rounded like the playhead, so that both lie on the same pixel when they stand on the same
	// sample.
	const double ps = round_away ((_session->current_start_sample () - _overview_start) * _pixels_per_sample) + 0.5;
	const double pe = round_away ((_session->current_end_sample () - _overview_start) * _pixels_per_sample) + 0.5;
	cr->move_to (ps, 0);
	cr->line_to (ps, h);
	cr->move_to (pe, 0);
	cr->line_to (pe, h);
	cr->stroke ();
}

void
EditorSummary::render_background_image ()
{
	// At least one pixel each way, so there is a surface to draw on even before the widget has a
	// size.
	const int w = std::max (1, get_width ());
	const int h = std::max (1, get_height ());
	_image = Cairo::ImageSurface::create (Cairo::FORMAT_RGB24, w, h);
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (_image);
	++_background_renders;
	_dirty_playlists.clear ();

	set_source_rgba (cr, _base_color);
	cr->paint ();

	// Must come before the rows: their bands and regions are placed by the scale it sets.
	compute_extents_and_scale ();

	double y = 0;
	for (TimeAxisView* tv : _editor.get_track_views ()) {
		if (!row_shown (tv)) {
			continue;
		}
		// Lines are centred one pixel above the middle of the band: with bands of 16 at 7, 23, 39
		// and so on.
		render_row (tv, cr, y + _row_height * 0.5 - 1, w);
		y += _row_height;
	}
	render_session_range (cr, h);
	_image->flush ();
}

// Repaints just the rows of the marked playlists into the existing image. Returns false when that
// is not enough, and render then draws the whole image.
bool
EditorSummary::render_dirty_rows ()
{
	const int w = _image->get_width ();
	const int h = _image->get_height ();
	if (w != std::max (1, get_width ()) || h != std::max (1, get_height ())) {
		return false;
	}
	const int64_t start = _overview_start;
	const int64_t end = _overview_end;
	const double pps = _pixels_per_sample;
	const double rh = _row_height;
	compute_extents_and_scale ();
	// A changed region can lengthen the session, which moves the regions of the other rows as
	// well. The new scale is already stored at this point; the whole render that follows works it
	// out again.
	if (start != _overview_start || end != _overview_end || pps != _pixels_per_sample || rh != _row_height) {
		return false;
	}

	/* A row's lines reach from a pixel above its band to its band's end
	 * (they are centred a pixel above the band's middle). The whole pixel
	 * rows under a changed row's lines are painted afresh, with every row
	 * whose lines cross them, in the order of a whole render: inside them
	 * the image is as a whole render makes it. */
	std::vector<std::pair<int, int>> spans;
	std::vector<std::pair<TimeAxisView*, double>> rows;
	double y = 0;
	for (TimeAxisView* tv : _editor.get_track_views ()) {
		if (!row_shown (tv)) {
			continue;
		}
		rows.push_back (std::make_pair (tv, y));
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		std::shared_ptr<VELMOR::Playlist> pl = rtv ? rtv->playlist () : std::shared_ptr<VELMOR::Playlist> ();
		if (pl && _dirty_playlists.count (pl.get ())) {
			// With bands of 16 a changed second row gives the pixel rows 15 to 32. If the third
			// row changed too, its span starts at 31, which touches the first, and both become 15
			// to 48.
			const int a = std::max (0, (int) std::floor (y - 1));
			const int b = std::min (h, (int) std::ceil (y + _row_height));
			if (!spans.empty () && a <= spans.back ().second) {
				spans.back ().second = std::max (spans.back ().second, b);
			} else if (a < b) {
				spans.push_back (std::make_pair (a, b));
			}
		}
		y += _row_height;
	}
	_dirty_playlists.clear ();
	// The marked playlists belong to no shown row, so the image is still right as it is.
	if (spans.empty ()) {
		return true;
	}
	++_row_renders;

	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (_image);
	for (std::pair<int, int> const& span : spans) {
		cr->save ();
		cr->rectangle (0, span.first, w, span.second - span.first);
		cr->clip ();
		set_source_rgba (cr, _base_color);
		cr->paint ();
		for (std::pair<TimeAxisView*, double> const& row : rows) {
			// Neighbours are drawn too when their lines reach into the span, because the base
			// colour has just painted over that part of them.
			if (row.second - 1 < span.second && row.second + _row_height > span.first) {
				render_row (row.first, cr, row.second + _row_height * 0.5 - 1, w);
			}
		}
		// The session's start and end lines cross the rows, so the piece inside the span has to be
		// put back. The clip keeps the rest of the image untouched.
		render_session_range (cr, h);
		cr->restore ();
	}
	_image->flush ();
	return true;
}

// Brings the image up to date, then draws the view, the frame and the playhead over it. The seen
// range is widened first, because a view outside it changes the scale of the whole image.
void
EditorSummary::render (Cairo::RefPtr<Cairo::Context> const& cr, cairo_rectangle_t*)
{
	if (!_session) {
		return;
	}

	const int64_t left = _editor.leftmost_sample ();
	const int64_t right = left + _editor.current_page_samples ();
	if (left < _seen_start) {
		_seen_start = left;
		_background_dirty = true;
	}
	if (right > _seen_end) {
		_seen_end = right;
		_background_dirty = true;
	}

	// The order of the tests matters: rows are repaired just when there is an image and it is not
	// wholly stale.
	if (!_image || _background_dirty || (!_dirty_playlists.empty () && !render_dirty_rows ())) {
		render_background_image ();
		_background_dirty = false;
	}

	const double w = get_width ();
	const double h = get_height ();

	// Painted off screen and put down in one go, so the half-drawn state is not seen.
	cr->push_group ();
	cr->rectangle (0, 0, w, h);
	cr->set_source (_image, 0, 0);
	cr->fill ();

	// While a scroll or zoom waits in the editor, its values are about to change, so the rectangle
	// stays where it was last drawn.
	if (!visual_change_queued ()) {
		get_editor (&_view_rect_x, &_view_rect_y);
	}

	const double x1 = _view_rect_x.first;
	const double x2 = _view_rect_x.second;
	const double vw = std::trunc (x2 - x1);
	cr->rectangle (x1, 0, vw, h);
	set_source_rgba (cr, _view_rect_color);
	cr->fill ();

	/* the frame */
	cr->set_line_width (1.5);
	cr->set_source_rgb (0, 0, 0);
	cr->rectangle (0, 0, w, h);
	cr->stroke ();

	/* the view rectangle's rounded outline */
	{
		const double rx = x1, ry = 2, rw = vw, rh = h - 4, r = 4;
		cr->begin_new_sub_path ();
		cr->arc (rx + rw - r, ry + r, r, -M_PI / 2, 0);
		cr->arc (rx + rw - r, ry + rh - r, r, 0, M_PI / 2);
		cr->arc (rx + r, ry + rh - r, r, M_PI / 2, M_PI);
		cr->arc (rx + r, ry + r, r, M_PI, 3 * M_PI / 2);
		cr->close_path ();
		cr->set_line_width (1);
		set_source_rgb_a (cr, _view_rect_color, 0.5);
		cr->stroke ();
	}

	/* the playhead */
	const samplepos_t ph = _editor.playhead_cursor () ? _editor.playhead_cursor ()->current_sample () : 0;
	const double px = playhead_sample_to_position (ph);
	cr->set_line_width (1);
	set_source_rgb_a (cr, _playhead_color, 1.0);
	cr->move_to (px, 0);
	cr->line_to (px, h);
	cr->stroke ();

	cr->pop_group_to_source ();
	cr->paint ();
	// Kept so that playhead_position_changed knows which line on the screen it has to wipe out.
	_last_playhead_x = px;
}

// Asks for a repaint when the playhead reaches another whole pixel, and then just for the strip
// holding the old and the new line.
void
EditorSummary::playhead_position_changed (int64_t sample)
{
	if (!_session) {
		return;
	}
	const int o = (int) _last_playhead_x;
	const int n = (int) playhead_sample_to_position (sample);
	if (o == n) {
		return;
	}
	const int a = std::max (2, std::min (o, n));
	const int b = std::max (o, n);
	// Two pixels are added on either side for the width of the line: from 100 to 103 the strip
	// starts at 98 and is 7 wide.
	set_overlays_dirty_rect (a - 2, 0, b - a + 4, get_height ());
}

/* ---- interaction */

EditorSummary::SummaryPosition
EditorSummary::get_position (double x, double) const
{
	// Works on the rectangle as last drawn. The grip at its edges is a quarter of its width, held
	// between 1 and 8 pixels: a view of 20 has grips of 5, a view of 100 has grips of 8.
	const double x1 = _view_rect_x.first;
	const double x2 = _view_rect_x.second;
	int e = (int) ((x2 - x1) * 0.25);
	e = std::max (1, std::min (8, e));

	int px = 0, py = 0;
	// The buttons come first, as they lie over the timeline. They are tested against the pointer's
	// present place, not the position passed in.
	const_cast<EditorSummary*> (this)->get_pointer (px, py);
	if (px >= get_width () - _child_width && py >= get_height () - _child_height) {
		return OVER_CHILD;
	}
	// The grip reaches to both sides of the edge. In a very narrow view, where both grips cover x,
	// the left edge wins.
	if (std::fabs (x - x1) < e) {
		return AT_LEFT_EDGE;
	}
	if (std::fabs (x - x2) < e) {
		return AT_RIGHT_EDGE;
	}
	if (x > x1 && x < x2) {
		return IN_VIEW;
	}
	return BESIDE_VIEW;
}

void
EditorSummary::set_cursor (SummaryPosition p)
{
	Glib::RefPtr<Gdk::Window> win = get_window ();
	if (!win) {
		return;
	}
	switch (p) {
	case AT_LEFT_EDGE:
		MouseCursors::show (win, _editor.cursors ().resize_left);
		break;
	case AT_RIGHT_EDGE:
		MouseCursors::show (win, _editor.cursors ().resize_right);
		break;
	case IN_VIEW:
	case BESIDE_VIEW:
		MouseCursors::show (win, _editor.cursors ().move);
		break;
	default:
		win->set_cursor ();
		break;
	}
}

std::pair<double, double>
EditorSummary::current_view_x () const
{
	if (suspending_editor_updates ()) {
		return _pending_x;
	}
	std::pair<double, double> x;
	get_editor (&x, nullptr);
	return x;
}

// Moves the view and keeps its width. During a held back drag just the pending rectangle moves,
// and a repaint shows it.
void
EditorSummary::set_editor_x (double x)
{
	x = std::max (x, 0.0);
	if (!suspending_editor_updates ()) {
		_editor.reset_x_origin ((samplepos_t) (_overview_start + x / _pixels_per_sample));
	} else {
		const double w = _pending_x.second - _pending_x.first;
		_pending_x = std::make_pair (x, x + w);
		_pending_changed = true;
		set_dirty ();
	}
}

// Sets both edges, which means a new origin and, if the width differs, a new zoom. A right edge
// below zero is replaced by one a pixel from the left.
void
EditorSummary::set_editor_x (std::pair<double, double> x)
{
	if (x.first < 0) {
		x.first = 0;
	}
	if (x.second < 0) {
		x.second = x.first + 1;
	}
	if (!suspending_editor_updates ()) {
		_editor.reset_x_origin ((samplepos_t) (_overview_start + x.first / _pixels_per_sample));
		// The new zoom is the rectangle's length in samples spread over the canvas. 100 pixels at
		// 0.001 pixels per sample are 100000 samples, which on a canvas of 1000 pixels makes 100
		// samples per pixel.
		const double spp = _editor.samples_per_pixel ();
		const double canvas_px = std::round (_editor.current_page_samples () / spp);
		if (canvas_px > 0) {
			/* a rectangle as wide as the view gives back the zoom it came
			 * from, whatever the rounding of the division */
			const samplecnt_t z = (samplecnt_t) ((x.second - x.first) / (_pixels_per_sample * canvas_px) + 1e-6);
			if (z != _editor.samples_per_pixel ()) {
				_editor.reset_zoom (z);
			}
		}
	} else {
		_pending_x = x;
		_pending_changed = true;
		set_dirty ();
	}
}

// A plain move is dropped just while the editor is carrying out a change; one that merely waits
// does not stop it.
void
EditorSummary::set_editor (double x)
{
	if (visual_change_running ()) {
		return;
	}
	set_editor_x (x);
}

// Stricter than the move above, since the new zoom is worked out from the editor's current one,
// which a waiting change may be about to replace. A negative left edge means there is nothing to
// set.
void
EditorSummary::set_editor (std::pair<double, double> x)
{
	if (x.first >= 0 && !visual_change_queued ()) {
		set_editor_x (x);
	}
}

// Moves both edges by amount: a negative one zooms in, a positive one out. A view of 20 pixels
// with -4 becomes 12; one of 9 would become 1 and is left alone, as a view keeps at least 2.
void
EditorSummary::summary_zoom_step (int amount)
{
	std::pair<double, double> x = current_view_x ();
	x.first -= amount;
	x.second += amount;
	if (amount < 0 && x.second - x.first < 2) {
		return;
	}
	set_overlays_dirty ();
	set_editor_x (x);
}

// Keeps the width and holds the view inside the timeline. A view of 100 in a timeline of 700,
// clicked at 680, would run from 630 to 730 and is put at 600 instead.
void
EditorSummary::centre_on_click (GdkEventButton* ev)
{
	const std::pair<double, double> v = current_view_x ();
	const double w = v.second - v.first;
	double x = ev->x - w / 2;
	if (x < 0) {
		x = 0;
	} else if (x + w > get_variable_width ()) {
		x = get_variable_width () - w;
	}
	set_editor (x);
}

// Forgets the views seen so far, so that the overview can shrink back to the session and the view
// now shown.
void
EditorSummary::reset_to_extents ()
{
	_seen_start = max_sample;
	_seen_end = 0;
	_editor.temporal_zoom_extents ();
	set_background_dirty ();
}

void
EditorSummary::locate_to_x (double x)
{
	if (!_session) {
		return;
	}
	_session->request_locate (_overview_start + (int64_t) (x / _pixels_per_sample), false, VELMOR::RollIfAppropriate, VELMOR::TRS_UI);
}

bool
EditorSummary::on_button_press_event (GdkEventButton* ev)
{
	// Noted for whichever button is pressed, because the release puts it back without asking which
	// button it was.
	_saved_follow_playhead = _editor.follow_playhead ();

	if (ev->button == 3) {
		Gtk::Menu* m = VELMOR_UI_UTILS::shared_popup_menu ();
		Gtk::MenuItem* item = Gtk::manage (new Gtk::MenuItem (_("Reset Summary to Extents")));
		item->signal_activate ().connect (sigc::mem_fun (*this, &EditorSummary::reset_to_extents));
		m->append (*item);
		m->show_all ();
		m->popup (ev->button, ev->time);
		return true;
	}
	if (ev->button != 1) {
		return true;
	}

	// A drag is worked out from these values rather than from the last event, so rounding errors
	// do not add up.
	_press_view_x = current_view_x ();
	_press_mouse = std::make_pair (ev->x, ev->y);
	_press_position = get_position (ev->x, ev->y);

	if (_press_position == IN_VIEW || _press_position == BESIDE_VIEW) {
		if (Keyboard::modifier_state_equals (ev->state, Keyboard::SecondaryModifier)) {
			locate_to_x (ev->x);
		} else if (Keyboard::modifier_state_equals (ev->state, Keyboard::TertiaryModifier)) {
			centre_on_click (ev);
		} else {
			// Read before _moving is set: afterwards get_editor may hand back the pending values
			// themselves instead of the editor's.
			get_editor (&_pending_x, &_pending_y);
			_pending_changed = false;
			// A rolling playhead that the view follows would pull against the drag; the release
			// restores the user's choice.
			_editor.set_follow_playhead (false, true);
			_moving = true;
			_last_x = (int) ev->x;
			_last_y = (int) ev->y;
			_last_dx = 0;
			_last_dy = 0;
			_zoom_steps_taken = 0;
			if (get_window ()) {
				MouseCursors::show (get_window (), _editor.cursors ().expand_left_right);
			}
		}
	} else {
		_trim_edge = get_position (ev->x, ev->y);
		_trimming = true;
		_editor.set_follow_playhead (false, true);
		if (!UIConfiguration::instance ().get_update_editor_during_summary_drag ()) {
			get_editor (&_pending_x, &_pending_y);
			_pending_changed = false;
		}
	}
	return true;
}

bool
EditorSummary::on_motion_notify_event (GdkEventMotion* ev)
{
	if (_moving) {
		const int ex = (int) ev->x;
		const int ey = (int) ev->y;
		const int dx = (int) (ev->x - _last_x);
		const int dy = (int) (ev->y - _last_y);
		// One zoom step for every two pixels of vertical way since the press.
		const int steps = ((int) (_press_mouse.second - ev->y)) / 2;

		// Zooms when neither this event nor the last one moved sideways, so a slanted drag does
		// not zoom by accident. Two pixels down add 6 pixels to both sides of the view, two up
		// take 6 off. The press values are then taken afresh, so that a later sideways move starts
		// from the new width.
		if (dx == 0 && _last_dx == 0 && steps != _zoom_steps_taken) {
			summary_zoom_step ((int) (dy * 3.0));
			_press_view_x = current_view_x ();
			_press_mouse.first = ev->x;
			_zoom_steps_taken = steps;
		}
		if (dx != 0) {
			const double x = std::max (0.0, _press_view_x.first + ev->x - _press_mouse.first);
			const std::pair<double, double> v = current_view_x ();
			// A move past the right end is dropped rather than cut short; on the left the position
			// is held at 0.
			if (x + (v.second - v.first) < get_variable_width ()) {
				set_editor (x);
			}
		}
		_last_x = ex;
		_last_y = ey;
		_last_dx = dx;
		_last_dy = dy;
		return true;
	}
	if (_trimming) {
		double x1 = _press_view_x.first;
		double x2 = _press_view_x.second;
		const double d = ev->x - _press_mouse.first;
		if (_trim_edge == AT_RIGHT_EDGE) {
			if (x2 + d < get_variable_width ()) {
				x2 += d;
			}
		} else if (_trim_edge == AT_LEFT_EDGE) {
			// The left edge stops at the right one. If it goes below zero, set_editor ignores the
			// whole step.
			x1 = std::min (x1 + d, x2);
		} else {
			// Neither edge was caught, as with a press over the buttons: the negative value makes
			// set_editor do nothing.
			x1 = -1;
		}
		set_overlays_dirty ();
		set_cursor (_trim_edge);
		set_editor (std::make_pair (x1, x2));
		return true;
	}
	set_cursor (get_position (ev->x, ev->y));
	return true;
}

bool
EditorSummary::on_button_release_event (GdkEventButton* ev)
{
	// Asked before the two flags are cleared, since the answer depends on them. Once they are
	// cleared, set_editor reaches the editor itself instead of the pending values.
	const bool deferred = suspending_editor_updates ();
	_moving = false;
	_trimming = false;
	_editor.set_follow_playhead (_saved_follow_playhead, false);
	// A press and release without a move leaves _pending_changed false, and the editor is not
	// touched.
	if (deferred && _pending_changed) {
		set_editor (_pending_x);
	}
	set_cursor (get_position (ev->x, ev->y));
	return true;
}

// Up and down zoom by 4 pixels on both sides, left and right scroll. The left edge is noted first,
// so that a zoom from the sideways wheel can put it back.
bool
EditorSummary::on_scroll_event (GdkEventScroll* ev)
{
	const double x = current_view_x ().first;
	GdkScrollDirection dir = ev->direction;
	bool fine_allowed = true;
	// The horizontal modifier turns up and down into left and right. The one pixel steps are then
	// switched off, so they need a wheel that really moves sideways.
	if (Keyboard::modifier_state_equals (ev->state, Keyboard::ScrollHorizontalModifier)) {
		if (dir == GDK_SCROLL_UP) {
			dir = GDK_SCROLL_LEFT;
		} else if (dir == GDK_SCROLL_DOWN) {
			dir = GDK_SCROLL_RIGHT;
		}
		fine_allowed = false;
	}

	switch (dir) {
	case GDK_SCROLL_UP:
		summary_zoom_step (-4);
		break;
	case GDK_SCROLL_DOWN:
		summary_zoom_step (4);
		break;
	case GDK_SCROLL_LEFT:
		if (Keyboard::modifier_state_equals (ev->state, Keyboard::ScrollZoomHorizontalModifier)) {
			_editor.temporal_zoom_step (false);
			set_editor (x);
		} else if (Keyboard::modifier_state_contains (ev->state, Keyboard::SecondaryModifier)) {
			set_editor (x - 64);
		} else if (fine_allowed && Keyboard::modifier_state_contains (ev->state, Keyboard::TertiaryModifier)) {
			set_editor (x - 1);
		} else {
			_editor.scroll_left_step ();
		}
		break;
	case GDK_SCROLL_RIGHT:
		if (Keyboard::modifier_state_equals (ev->state, Keyboard::ScrollZoomHorizontalModifier)) {
			_editor.temporal_zoom_step (true);
			set_editor (x);
		} else if (Keyboard::modifier_state_contains (ev->state, Keyboard::SecondaryModifier)) {
			set_editor (x + 64);
		} else if (fine_allowed && Keyboard::modifier_state_contains (ev->state, Keyboard::TertiaryModifier)) {
			set_editor (x + 1);
		} else {
			_editor.scroll_right_step ();
		}
		break;
	default:
		set_editor (x);
		break;
	}
	return true;
}

// Looks up the key now bound to the action, so a binding changed by the user works here too.
// Modifiers outside the relevant mask are left out of the comparison.
bool
EditorSummary::is_set_playhead_key (GdkEventKey* ev) const
{
	Gtk::AccelKey set_playhead;
	if (!Gtk::AccelMap::lookup_entry ("<Actions>/Editor/set-playhead", set_playhead)) {
		return false;
	}
	const guint mods = ev->state & Keyboard::RelevantModifierKeyMask;
	return ev->keyval == set_playhead.get_key () && (Gdk::ModifierType) mods == set_playhead.get_mod ();
}

// Over the overview this key locates to the pointer's place in it. Returning true ends the
// handling of the event here.
bool
EditorSummary::on_key_press_event (GdkEventKey* ev)
{
	if (_session && is_set_playhead_key (ev)) {
		int x = 0, y = 0;
		get_pointer (x, y);
		locate_to_x (x);
		return true;
	}
	return false;
}

// The release of the same key is taken as well, so that it is not handled elsewhere without its
// press.
bool
EditorSummary::on_key_release_event (GdkEventKey* ev)
{
	return is_set_playhead_key (ev);
}

// Takes the keyboard while the pointer is over the overview, so the set-playhead key arrives here;
// leaving gives up the Keyboard's focus hold again.
bool
EditorSummary::on_enter_notify_event (GdkEventCrossing*)
{
	grab_focus ();
	Keyboard::magic_widget_grab_focus ();
	return false;
}

bool
EditorSummary::on_leave_notify_event (GdkEventCrossing*)
{
	Keyboard::magic_widget_drop_focus ();
	return false;
}

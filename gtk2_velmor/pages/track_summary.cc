/*
 * Draws one track's regions, running takes and playhead by mapping samples to pixels with (sample
 * - _start) * _x_scale. Signals from the track, its playlist and the session either mark the
 * widget dirty or go to maybe_setup_rec_box, which opens and ends takes and starts or stops the
 * timer. That timer calls update_rec_box to stretch the newest take, and render then paints from
 * the current state. Playhead moves take a shorter path that dirties a narrow strip, relying on
 * the x that render last stored.
 */
#include "pages/track_summary.h"

#include <cmath>

#include "zedor2ezu/colors.h"

#include "velmor/control/controls.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "event_loop/gui_loop.h"
#include "event_loop/timers.h"
#include "config/ui_config.h"

using namespace VELMOR;

TrackRecordAxis::TrackSummary::TrackSummary (std::shared_ptr<Route> r)
	: _track (std::dynamic_pointer_cast<Track> (r))
	, _start (0)
	, _end (480000)
	, _x_scale (1.0)
	, _last_playhead (0.0)
	, _rec_updating (false)
	, _rec_active (false)
{
	// Without a track nothing is connected, and the other methods test _track before using it.
	if (!_track) {
		return;
	}
	_track->PlaylistChanged.connect (_connections, ZELT::invalidator (*this), [this] () { playlist_changed (); }, gui_loop ());
	// This connection is kept apart from _connections so that playlist_changed can drop it alone
	// when the track switches playlists.
	if (std::shared_ptr<Playlist> pl = _track->playlist ()) {
		pl->ContentsChanged.connect (_playlist_connection, ZELT::invalidator (*this), [this] () { playlist_contents_changed (); }, gui_loop ());
	}
	_track->PropertyChanged.connect (_connections, ZELT::invalidator (*this), [this] (ZELT::PropertyChange const& c) { property_changed (c); }, gui_loop ());
	_track->rec_enable_control ()->Changed.connect (_connections, ZELT::invalidator (*this), [this] (bool, ZELT::Controllable::GroupControlDisposition) { maybe_setup_rec_box (); }, gui_loop ());
	Session& s (_track->session ());
	s.TransportStateChange.connect (_connections, ZELT::invalidator (*this), [this] () { maybe_setup_rec_box (); }, gui_loop ());
	s.TransportLooped.connect (_connections, ZELT::invalidator (*this), [this] () { maybe_setup_rec_box (); }, gui_loop ());
	s.RecordStateChanged.connect (_connections, ZELT::invalidator (*this), [this] () { maybe_setup_rec_box (); }, gui_loop ());
}

TrackRecordAxis::TrackSummary::~TrackSummary ()
{
	_rec_active = false;
	if (_rec_updating) {
		_screen_update_connection.disconnect ();
	}
}

void
TrackRecordAxis::TrackSummary::on_size_request (Gtk::Requisition* r)
{
	r->width = 200;
	r->height = 16;
}

void
TrackRecordAxis::TrackSummary::on_size_allocate (Gtk::Allocation& a)
{
	CairoWidget::on_size_allocate (a);
	// An empty or reversed span keeps the previous scale, which avoids a division by zero. For
	// example, 800 pixels over 480000 samples give 1/600 pixel per sample.
	if (_end > _start) {
		_x_scale = a.get_width () / (double) (_end - _start);
	}
}

void
TrackRecordAxis::TrackSummary::set_gui_extents (samplepos_t start, samplepos_t end)
{
	if (start == _start && end == _end) {
		return;
	}
	_start = start;
	_end = end;
	if (_end > _start) {
		_x_scale = get_width () / (double) (_end - _start);
	}
	set_dirty ();
}

bool
TrackRecordAxis::TrackSummary::rec_extent (samplepos_t& start, samplepos_t& end) const
{
	// The arguments are input as well as output, so the caller must set them first: 1000 to 5000
	// with a take from 500 to 7000 becomes 500 to 7000. With no takes they stay untouched.
	for (auto const& r : _rec_rects) {
		start = std::min (start, r.first);
		end = std::max (end, r.second);
	}
	return !_rec_rects.empty ();
}

void
TrackRecordAxis::TrackSummary::playlist_changed ()
{
	_playlist_connection.disconnect ();
	if (_track) {
		if (std::shared_ptr<Playlist> pl = _track->playlist ()) {
			pl->ContentsChanged.connect (_playlist_connection, ZELT::invalidator (*this), [this] () { playlist_contents_changed (); }, gui_loop ());
		}
	}
	set_dirty ();
}

void
TrackRecordAxis::TrackSummary::playlist_contents_changed ()
{
	set_dirty ();
}

void
TrackRecordAxis::TrackSummary::property_changed (ZELT::PropertyChange const& what)
{
	if (what.contains (Properties::color)) {
		set_dirty ();
	}
}

void
TrackRecordAxis::TrackSummary::maybe_setup_rec_box ()
{
	if (!_track) {
		return;
	}
	Session& s (_track->session ());
	if (s.transport_stopped_or_stopping () || (!s.transport_rolling () && s.record_status () <= Session::Disabled)) {
		// Testing this flag is enough to find leftover takes, because the path that adds one also
		// sets it.
		if (_rec_updating) {
			_rec_rects.clear ();
			_screen_update_connection.disconnect ();
			_rec_updating = false;
			_rec_active = false;
			set_dirty ();
		}
		return;
	}
	// Disarming the track or leaving record while the transport rolls ends the take but keeps its
	// bar. The timer runs on idly, and recording again adds a new take.
	if (_track->rec_enable_control ()->get_value () == 0 || s.record_status () != Session::Recording) {
		_rec_active = false;
		return;
	}
	if (!_rec_active) {
		// The take starts with zero length, which render skips until the timer has given it an
		// end.
		const samplepos_t c = _track->current_capture_start ();
		_rec_rects.push_back (std::make_pair (c, c));
	}
	_rec_active = true;
	if (!_rec_updating) {
		_screen_update_connection.disconnect ();
		_screen_update_connection = Timers::rapid_connect (sigc::mem_fun (*this, &TrackSummary::update_rec_box));
		_rec_updating = true;
	}
}

void
TrackRecordAxis::TrackSummary::update_rec_box ()
{
	if (_rec_active && !_rec_rects.empty () && _track) {
		// Only the newest take follows the capture positions; earlier ones keep their last extent.
		_rec_rects.back () = std::make_pair (_track->current_capture_start (), _track->current_capture_end ());
		set_dirty ();
	}
}

void
TrackRecordAxis::TrackSummary::render_region (std::shared_ptr<Region> r, Cairo::RefPtr<Cairo::Context> const& cr, double y)
{
	const samplepos_t p = r->position_sample ();
	const samplecnt_t n = r->length_samples ();
	if (p + n <= _start) {
		return;
	}
	// A region that began before the span is cut at the left edge. With _start 48000, scale 0.001,
	// position 24000 and length 48000, the bar runs from 0 to 24.
	const double x0 = p > _start ? (p - _start) * _x_scale : 0.0;
	const double x1 = (p + n - _start) * _x_scale;
	cr->move_to (x0, y);
	cr->line_to (x1, y);
	cr->stroke ();
}

void
TrackRecordAxis::TrackSummary::render (Cairo::RefPtr<Cairo::Context> const& cr, cairo_rectangle_t* r)
{
	const double w = get_width ();
	const double h = get_height ();
	if (r) {
		cr->rectangle (r->x, r->y, r->width, r->height);
		cr->clip ();
	}
	if (!_track) {
		return;
	}
	UIConfiguration& ui (UIConfiguration::instance ());
	uint32_t color = _track->presentation_info ().color ();
	if (RouteGroup* g = _track->route_group ()) {
		if (g->is_color ()) {
			color = g->rgba ();
		}
	}
	// One thick line forms the bar: at height 16 it is 14 wide and centred on 8, so it covers 1 to
	// 15 and leaves room for the border lines.
	const double y = (h - 2) / 2 + 1;
	cr->set_line_width (std::max (1.0, h - 2));
	Zedor2ezu::set_source_rgba (cr, color);
	if (std::shared_ptr<Playlist> pl = _track->playlist ()) {
		for (auto const& reg : pl->region_list ()) {
			render_region (reg, cr, y);
		}
	}
	if (!_rec_rects.empty ()) {
		Zedor2ezu::set_source_rgba (cr, ui.color_mod ("recording rect", "recording_rect"));
		for (auto const& rr : _rec_rects) {
			if (rr.second <= rr.first) {
				continue;
			}
			cr->move_to ((rr.first - _start) * _x_scale, y);
			cr->line_to ((rr.second - _start) * _x_scale, y);
			cr->stroke ();
		}
	}
	Zedor2ezu::set_source_rgba (cr, ui.color ("neutral:backgroundest"));
	cr->set_line_width (1);
	cr->move_to (0, 0.5);
	cr->line_to (w, 0.5);
	cr->stroke ();
	cr->move_to (0, h);
	cr->line_to (w, h);
	cr->stroke ();

	Zedor2ezu::set_source_rgba (cr, ui.color ("play head"));
	const double x = _x_scale * (_track->session ().audible_sample () - _start);
	// The half-pixel offset makes the one-pixel line fill a single column instead of blurring over
	// two.
	cr->move_to (floor (x) + 0.5, 0);
	cr->line_to (floor (x) + 0.5, h);
	cr->stroke ();
	// Stored at drawing time, so the next partial redraw also covers the line actually on screen,
	// even after several moves.
	_last_playhead = x;
}

void
TrackRecordAxis::TrackSummary::playhead_position_changed (samplepos_t pos)
{
	const int nx = (int) (_x_scale * (pos - _start));
	const int ox = (int) _last_playhead;
	if (nx == ox) {
		return;
	}
	// The strip gets a margin of two pixels on each side, and the lower bound of 2 keeps rect.x
	// from going negative. Moving from 100 to 103 redraws 98 to 105.
	const int lo = std::max (std::min (nx, ox), 2);
	const int hi = std::max (nx, ox);
	cairo_rectangle_t rect;
	rect.x = lo - 2;
	rect.y = 0;
	rect.width = hi - lo + 4;
	rect.height = get_height ();
	set_dirty (&rect);
}

bool
TrackRecordAxis::TrackSummary::on_button_press_event (GdkEventButton* ev)
{
	if (!_track) {
		return false;
	}
	Session& s (_track->session ());
	if (s.record_status () == Session::Recording) {
		return false;
	}
	// At least 1, since the width divides below. In an 800-pixel widget showing 0 to 480000, a
	// click at x 200 locates to sample 120000.
	const double w = std::max (1, get_width ());
	s.request_locate ((samplepos_t) (_start + ev->x * (double) (_end - _start) / w), false, RollIfAppropriate, TRS_UI);
	return true;
}

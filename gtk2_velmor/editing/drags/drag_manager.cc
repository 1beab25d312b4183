#include <algorithm>
#include <cmath>

#include <glibmm/main.h>

#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "canvas/item.h"

#include "config/ui_config.h"
#include "editing/drags/drag_manager.h"
#include "editing/context/editing_context.h"
#include "editing/drags/verbose_cursor.h"

DragManager::DragManager (EditingContext* e)
	: _editing_context (e)
	, _ending (false)
	, _current_pointer_x (0)
	, _current_pointer_y (0)
	, _verbose_cursor (0)
	, _window_x (0)
	, _window_y (0)
	, _state (0)
	, _scroll_horiz (false)
	, _scroll_vert (false)
{
}

DragManager::~DragManager ()
{
	stop_autoscroll ();
	abort ();
	delete _verbose_cursor;
}

VerboseCursor*
DragManager::verbose_cursor ()
{
	if (!_verbose_cursor && _editing_context->get_canvas ()) {
		_verbose_cursor = new VerboseCursor (*_editing_context, *_editing_context->get_canvas ());
	}
	return _verbose_cursor;
}

void
DragManager::record_pointer (GdkEvent const* e)
{
	/* events arrive in window coordinates: the drags work on the canvas,
	 * scrolled as the rows are wherever the pointer is (also beyond the
	 * last row, where no scrolled item lies) */
	double x = 0, y = 0;
	if (!gdk_event_get_coords (const_cast<GdkEvent*> (e), &x, &y)) {
		return;
	}
	const VelmorCanvas::Duple sp = _editing_context->drag_scroll_offset ();
	x += sp.x;
	y += sp.y;
	_current_pointer_x = x;
	_current_pointer_y = y;
	const samplepos_t s = (samplepos_t) ((x - _editing_context->timeline_origin ()) * _editing_context->samples_per_pixel ());
	_current_pointer_time = Temporal::timepos_t (std::max<samplepos_t> (0, s));
}

void
DragManager::set (Drag* d, GdkEvent* e, Gdk::Cursor* c)
{
	d->set_manager (this);
	_drags.push_back (d);
	start_grab (e, c);
}

void
DragManager::add (Drag* d)
{
	d->set_manager (this);
	_drags.push_back (d);
}

void
DragManager::start_grab (GdkEvent* e, Gdk::Cursor* c)
{
	record_pointer (e);
	for (Drag* d : _drags) {
		if (!d->started ()) {
			d->start_grab (e, c);
		}
	}
}

bool
DragManager::motion_handler (GdkEvent* e, bool from_autoscroll)
{
	record_pointer (e);
	bool r = false;
	/* a drag may end the whole gesture from its motion (an abort): walk a copy */
	std::list<Drag*> drags (_drags);
	for (Drag* d : drags) {
		if (std::find (_drags.begin (), _drags.end (), d) == _drags.end ()) {
			continue;
		}
		r = d->motion_handler (e, from_autoscroll) || r;
	}
	return r;
}

namespace {

/* how far into the edge zone the pointer is: negative left or up */
double
edge_push (double p, double lo, double hi)
{
	const double inset = 10;
	if (p < lo + inset) {
		return p - (lo + inset);
	}
	if (p > hi - inset) {
		return p - (hi - inset);
	}
	return 0;
}

} // namespace

void
DragManager::maybe_autoscroll (GdkEvent const* e, bool allow_horiz, bool allow_vert)
{
	VelmorCanvas::GtkCanvas* c = _editing_context->get_canvas ();
	if (!c || !e) {
		return;
	}
	if (_editing_context->has_own_autoscroll ()) {
		double x, y;
		guint state = 0;
		if (gdk_event_get_coords (const_cast<GdkEvent*> (e), &x, &y)) {
			gdk_event_get_state (const_cast<GdkEvent*> (e), (GdkModifierType*) &state);
			_editing_context->note_autoscroll_pointer (*c, x, y, state);
		}
		_editing_context->maybe_autoscroll (allow_horiz, allow_vert, false);
		return;
	}
	if (!UIConfiguration::instance ().get_autoscroll_editor ()) {
		/* the user does not want the canvas to move by itself */
		stop_autoscroll ();
		return;
	}
	double x, y;
	if (!gdk_event_get_coords (const_cast<GdkEvent*> (e), &x, &y)) {
		return;
	}
	guint state = 0;
	gdk_event_get_state (const_cast<GdkEvent*> (e), (GdkModifierType*) &state);
	_window_x = x;
	_window_y = y;
	_state = state;
	const Gtk::Allocation a = c->get_allocation ();
	/* only toward where the view can go: at the timeline's start, or with
	 * the rows' top or end in view, the pointer there is an ordinary
	 * position and the drag follows it (left of the timeline's origin is a
	 * header, the piano roll's keyboard) */
	const double h = edge_push (x, _editing_context->timeline_origin (), a.get_width ());
	_scroll_horiz = allow_horiz && (h > 0 || (h < 0 && _editing_context->horizontal_position () > 0));
	Gtk::Adjustment& v = _editing_context->vertical_adjustment;
	const double vp = edge_push (y, 0, a.get_height ());
	_scroll_vert = allow_vert && ((vp < 0 && v.get_value () > v.get_lower ()) || (vp > 0 && v.get_value () < v.get_upper () - v.get_page_size ()));
	if (!_scroll_horiz && !_scroll_vert) {
		stop_autoscroll ();
		return;
	}
	if (!_autoscroll.connected ()) {
		_autoscroll = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &DragManager::autoscroll_tick), 30);
	}
}

void
DragManager::stop_autoscroll ()
{
	_autoscroll.disconnect ();
	_editing_context->stop_canvas_autoscroll ();
}

bool
DragManager::autoscroll_active () const
{
	return _autoscroll.connected () || _editing_context->autoscroll_active ();
}

bool
DragManager::autoscroll_tick ()
{
	VelmorCanvas::GtkCanvas* c = _editing_context->get_canvas ();
	if (!c || _drags.empty ()) {
		return false;
	}
	const Gtk::Allocation a = c->get_allocation ();
	bool moved = false;
	if (_scroll_horiz) {
		/* faster the further out the pointer is */
		const double push = edge_push (_window_x, _editing_context->timeline_origin (), a.get_width ());
		const double step = std::max (1.0, std::fabs (push)) * (push < 0 ? -1 : 1) * 2;
		const double now = _editing_context->horizontal_position ();
		const double to = std::max (0.0, now + step);
		if (to != now) {
			_editing_context->set_horizontal_position (to);
			/* (the context may hold the view where it is) */
			moved = _editing_context->horizontal_position () != now;
		}
	}
	if (_scroll_vert) {
		Gtk::Adjustment& v = _editing_context->vertical_adjustment;
		const double push = edge_push (_window_y, 0, a.get_height ());
		const double step = std::max (1.0, std::fabs (push)) * (push < 0 ? -1 : 1) * 2;
		const double to = std::min (std::max (v.get_lower (), v.get_value () + step), std::max (v.get_lower (), v.get_upper () - v.get_page_size ()));
		if (to != v.get_value ()) {
			v.set_value (to);
			moved = true;
		}
	}
	/* the pointer stays; what is under it changed */
	GdkEvent ev = {};
	ev.motion.type = GDK_MOTION_NOTIFY;
	ev.motion.x = _window_x;
	ev.motion.y = _window_y;
	ev.motion.state = _state;
	if (!moved) {
		/* the view reached the timeline's start or the rows' end: the
		 * scrolling ends, the drag catches up with the pointer and real
		 * motion moves it again from here on */
		stop_autoscroll ();
		motion_handler (&ev, true);
		return false;
	}
	motion_handler (&ev, true);
	return true;
}

bool
DragManager::end_grab (GdkEvent* e)
{
	_ending = true;
	stop_autoscroll ();
	record_pointer (e);
	bool r = false;
	for (auto i = _drags.begin (); i != _drags.end ();) {
		Drag* d = *i;
		if (d->grab_button () == (int) e->button.button) {
			i = _drags.erase (i);
			r = d->end_grab (e) || r;
			delete d;
		} else {
			++i;
		}
	}
	_ending = false;
	return r;
}

void
DragManager::abort ()
{
	_ending = true;
	stop_autoscroll ();
	std::list<Drag*> drags;
	drags.swap (_drags);
	for (Drag* d : drags) {
		d->abort ();
		delete d;
	}
	if (VELMOR::Session* s = _editing_context->session ()) {
		s->abort_reversible_command ();
	}
	_ending = false;
}

bool
DragManager::mid_drag_key_event (GdkEventKey* k)
{
	for (Drag* d : _drags) {
		if (d->mid_drag_key_event (k)) {
			return true;
		}
	}
	return false;
}

void
DragManager::mark_double_click ()
{
	for (Drag* d : _drags) {
		d->set_double_click (true);
	}
}

bool
DragManager::have_item (VelmorCanvas::Item* i) const
{
	for (Drag* d : _drags) {
		if (d->item () == i) {
			return true;
		}
	}
	return false;
}

bool
DragManager::preview_video () const
{
	for (Drag* d : _drags) {
		if (d->preview_video ()) {
			return true;
		}
	}
	return false;
}

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <shared_mutex>

#include "zelt/event_loop.h"

#include "zedor2ezu/gtk_ui.h"

#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/control/automation_types.h"
#include "velmor/util/utils.h"

#include "canvas/container.h"
#include "canvas/poly_line.h"
#include "canvas/rectangle.h"

#include "config/ui_config.h"
#include "editing/automation_line.h"
#include "editing/control_point.h"
#include "editing/public_editor.h"
#include "editing/time_axis_view.h"

using namespace VelmorCanvas;

ZELT::Signal<void (ControlPoint*)> ControlPoint::CatchDeletion;

ControlPoint::ControlPoint (AutomationLine* line, uint32_t index, Noktal::ControlEvent* ev)
	: _line (line)
	, _view_index (index)
	, _model (ev)
	, _item (0)
	, _x (0)
	, _y (0)
	, _can_slide (true)
{
	if (_line && _line->canvas_group ()) {
		_item = new Rectangle (_line->canvas_group ());
		_item->set_data ("control_point", this);
		_item->set_outline_width (1.0);
		set_color ();
	}
}

ControlPoint::~ControlPoint ()
{
	CatchDeletion (this); /* EMIT SIGNAL */
	delete _item;
}

void
ControlPoint::reset (double x, double y, double size)
{
	_x = x;
	_y = y;
	if (_item) {
		const double half = std::round (size / 2.0);
		_item->set (Rect (x - half, y - half, x + half, y + half));
	}
}

void
ControlPoint::show ()
{
	if (_item) {
		_item->show ();
	}
}

void
ControlPoint::hide ()
{
	if (_item) {
		_item->hide ();
	}
}

bool
ControlPoint::visible () const
{
	return _item && _item->visible ();
}

void
ControlPoint::set_selected (bool yn)
{
	Selectable::set_selected (yn);
	set_color ();
}

void
ControlPoint::set_color ()
{
	if (!_item) {
		return;
	}
	UIConfiguration& c = UIConfiguration::instance ();
	/* a selected point is filled, the others are hollow */
	_item->set_outline_color (c.color ("control point outline"));
	_item->set_fill_color (selected () ? c.color ("control point fill") : (c.color ("control point fill") & 0xffffff00));
}

/* ---------------------------------------------------------------------- */

AutomationLine::AutomationLine (std::string const& name, TimeAxisView* tv, Container& parent,
                                std::shared_ptr<VELMOR::AutomationList> list, std::shared_ptr<VELMOR::AutomationControl> control)
	: _name (name)
	, _trackview (tv)
	, _list (list)
	, _control (control)
	, _group (new Container (&parent))
	, _line (0)
	, _points ()
	, _height (0)
	, _samples_per_pixel (tv ? tv->editor ().get_current_zoom () : 1024.0)
	, _visible (Line)
	, _desc (control ? control->desc () : VELMOR::ParameterDescriptor (list->parameter ()))
	, _contiguous_points_built (false)
	, _drag_fraction (0)
	, _drag_target_value (0)
	, _update_pending (false)
{
	_group->set_name ("automation line group");
	_line = new PolyLine (_group);
	_line->set_name ("automation line");
	_line->set_outline_color (UIConfiguration::instance ().color ("automation line"));
	_line->set_outline_width (1.5);

	/* The list tells of every edit; the line follows in the GUI thread. An
	 * edit made in the GUI thread (an undo, say) is followed at once: until
	 * then the points would still hold the events the edit freed, and the
	 * next press on one would read them. */
	_list->Dirty.connect (_dirty_connection, ZELT::invalidator (*this), [this] () {
		if (!_update_pending) {
			reset ();
		}
	}, ZELT::EventLoop::get_event_loop_for_thread ());
	_list->Dirty.connect_same_thread (_dirty_now_connection, [this] () {
		Zedor2ezu::UI* ui = Zedor2ezu::UI::instance ();
		if (ui && ui->caller_is_ui_thread () && !_update_pending) {
			reset ();
		}
	});
}

AutomationLine::~AutomationLine ()
{
	_dirty_connection.disconnect ();
	_dirty_now_connection.disconnect ();
	for (ControlPoint* p : _points) {
		delete p;
	}
	_points.clear ();
	delete _group;
}

ControlPoint*
AutomationLine::nth (uint32_t index) const
{
	return index < _points.size () ? _points[index] : 0;
}

double
AutomationLine::model_to_view_fraction (double v) const
{
	Noktal::ParameterDescriptor const& d = _list->descriptor ();
	if (_list->parameter ().type () == VELMOR::GainAutomation) {
		return VELMOR::gain_to_slider_position_with_max (std::max (0.0, v), d.upper);
	}
	if (d.upper <= d.lower) {
		return 0;
	}
	if (shown_in_dB ()) {
		const double lo = 20.0 * log10 (d.lower), hi = 20.0 * log10 (d.upper);
		return std::max (0.0, std::min (1.0, (20.0 * log10 (std::max ((double) d.lower, v)) - lo) / (hi - lo)));
	}
	return std::max (0.0, std::min (1.0, (v - d.lower) / (d.upper - d.lower)));
}

double
AutomationLine::view_to_model_fraction (double f) const
{
	Noktal::ParameterDescriptor const& d = _list->descriptor ();
	f = std::max (0.0, std::min (1.0, f));
	if (_list->parameter ().type () == VELMOR::GainAutomation) {
		return VELMOR::slider_position_to_gain_with_max (f, d.upper);
	}
	if (shown_in_dB () && d.upper > d.lower) {
		const double lo = 20.0 * log10 (d.lower), hi = 20.0 * log10 (d.upper);
		return pow (10.0, 0.05 * (lo + f * (hi - lo)));
	}
	return d.lower + f * (d.upper - d.lower);
}

bool
AutomationLine::shown_in_dB () const
{
	/* a trim (and any gain whose range stops short of silence) moves evenly in dB */
	const uint32_t t = _list->parameter ().type ();
	return (t == VELMOR::TrimAutomation || t == VELMOR::BusSendLevel || t == VELMOR::InsertReturnLevel || t == VELMOR::MainOutVolume) &&
	       _list->descriptor ().lower > 0;
}

void
AutomationLine::set_samples_per_pixel (double spp)
{
	if (spp > 0 && spp != _samples_per_pixel) {
		_samples_per_pixel = spp;
		reset ();
	}
}

void
AutomationLine::set_height (uint32_t h)
{
	if (h == _height) {
		return;
	}
	_height = h;
	reset ();
}

void
AutomationLine::reset ()
{
	/* The points are kept and moved where the list still has an event at
	 * their index: a selection (which holds the points) stays valid across
	 * an edit elsewhere on the line. Only points past the list's end go. */
	const double h = std::max (1.0, (double) _height - 4.0);
	const double size = _height > 60 ? 10.0 : (_height > 30 ? 8.0 : 6.0);
	Points pts;
	{
		std::shared_lock<std::shared_mutex> lm (_list->lock ());
		uint32_t i = 0;
		for (Noktal::ControlEvent* ev : _list->events ()) {
			const double x = x_of_time (ev->when);
			const double y = 2.0 + std::round ((1.0 - model_to_view_fraction (ev->value)) * h);
			if (i < _points.size ()) {
				_points[i]->set_model (ev);
			} else {
				_points.push_back (new ControlPoint (this, i, ev));
			}
			_points[i]->reset (x, y, size);
			_points[i]->set_drag_when (ev->when);
			pts.push_back (Duple (x, y));
			++i;
		}
		while (_points.size () > i) {
			delete _points.back ();
			_points.pop_back ();
		}
	}
	if (pts.empty () && _control) {
		/* no automation yet: the line shows the control's own value */
		const double y = 2.0 + std::round ((1.0 - model_to_view_fraction (_control->get_value ())) * h);
		pts.push_back (Duple (0, y));
		pts.push_back (Duple (COORD_MAX, y));
	} else if (!pts.empty ()) {
		/* the first value holds from the start, the last to the end */
		if (pts.front ().x > 0) {
			pts.insert (pts.begin (), Duple (0, pts.front ().y));
		}
		pts.push_back (Duple (COORD_MAX, pts.back ().y));
	}
	_line->set_steps (is_stepped ());
	_line->set (pts);
	update_visibility ();
}

void
AutomationLine::set_visibility (unsigned int v)
{
	if (v != _visible) {
		_visible = v;
		update_visibility ();
	}
}

void
AutomationLine::add_visibility (unsigned int v)
{
	set_visibility (_visible | v);
}

void
AutomationLine::remove_visibility (unsigned int v)
{
	set_visibility (_visible & ~v);
}

void
AutomationLine::update_visibility ()
{
	if (_visible & Line) {
		_line->show ();
	} else {
		_line->hide ();
	}
	for (ControlPoint* p : _points) {
		/* selected points stay visible with the line's points hidden */
		if ((_visible & ControlPoints) || ((_visible & Line) && p->selected ())) {
			p->show ();
		} else {
			p->hide ();
		}
	}
}

void
AutomationLine::set_selected_points (PointSelection const& ps)
{
	for (ControlPoint* p : _points) {
		const bool yn = std::find (ps.begin (), ps.end (), p) != ps.end ();
		if (p->selected () != yn) {
			p->set_selected (yn);
		}
	}
	update_visibility ();
}

double
AutomationLine::x_of_time (Temporal::timepos_t const& t) const
{
	return std::round (t.samples () / _samples_per_pixel);
}

double
AutomationLine::y_of_fraction (double f) const
{
	const double h = std::max (1.0, (double) _height - 4.0);
	return 2.0 + (1.0 - f) * h;
}

double
AutomationLine::fraction_of_y (double y) const
{
	const double h = std::max (1.0, (double) _height - 4.0);
	return 1.0 - (y - 2.0) / h;
}

bool
AutomationLine::is_stepped () const
{
	return _desc.toggled || _list->interpolation () == Noktal::ControlList::Discrete;
}

bool
AutomationLine::uses_gain_mapping () const
{
	switch (_list->parameter ().type ()) {
	case VELMOR::GainAutomation:
	case VELMOR::TrimAutomation:
	case VELMOR::BusSendLevel:
	case VELMOR::InsertReturnLevel:
	case VELMOR::MainOutVolume:
		return true;
	default:
		return false;
	}
}

double
AutomationLine::point_value (ControlPoint const& cp) const
{
	return view_to_model_fraction (fraction_of_y (cp.get_y ()));
}

void
AutomationLine::apply_delta (double& v, double delta) const
{
	/* a value at zero has nothing to scale: it takes the pointer's value */
	if (v == 0 && delta >= 1 && !_desc.is_linear ()) {
		v = _drag_target_value;
	} else {
		v = _desc.apply_delta (v, delta);
	}
}

void
AutomationLine::move_point (ControlPoint& cp, double x, double y)
{
	const double size = _height > 60 ? 10.0 : (_height > 30 ? 8.0 : 6.0);
	cp.reset (x, y, size);
}

void
AutomationLine::redraw_line_from_points ()
{
	Points pts;
	for (ControlPoint* p : _points) {
		pts.push_back (Duple (p->get_x (), p->get_y ()));
	}
	if (pts.empty ()) {
		return;
	}
	if (pts.front ().x > 0) {
		pts.insert (pts.begin (), Duple (0, pts.front ().y));
	}
	pts.push_back (Duple (COORD_MAX, pts.back ().y));
	_line->set_steps (is_stepped ());
	_line->set (pts);
}

/* ---- drags */

AutomationLine::ContiguousControlPoints::ContiguousControlPoints (AutomationLine& l)
	: _line (l)
	, _before_x (Temporal::timepos_t (l._list->time_domain ()))
	, _after_x (Temporal::timepos_t::max (l._list->time_domain ()))
{
}

void
AutomationLine::ContiguousControlPoints::compute_x_bounds ()
{
	if (empty () || _line.npoints () <= size ()) {
		return;
	}
	/* never closer than 64 samples to the points around the run */
	const uint32_t first = front ()->view_index ();
	const uint32_t last = back ()->view_index ();
	if (first > 0) {
		if (ControlPoint* p = _line.nth (first - 1)) {
			_before_x = p->model ()->when + Temporal::timecnt_t ((samplepos_t) 64);
		}
	}
	if (last + 1 < _line.npoints ()) {
		if (ControlPoint* p = _line.nth (last + 1)) {
			_after_x = p->model ()->when.earlier (Temporal::timecnt_t ((samplepos_t) 64));
		}
	}
}

Temporal::timecnt_t
AutomationLine::ContiguousControlPoints::clamp_dt (Temporal::timecnt_t const& dt, Temporal::timepos_t const& limit) const
{
	if (empty ()) {
		return dt;
	}
	ControlPoint* ref = dt.is_positive () ? back () : front ();
	const Temporal::timepos_t from = ref->model ()->when;
	Temporal::timepos_t t = from + dt;
	const Temporal::timepos_t zero (from.time_domain ());
	if (t < zero) {
		t = zero;
	}
	Temporal::timepos_t before_limit = limit.decrement ();
	if (before_limit < zero) {
		before_limit = zero;
	}
	if (t > before_limit) {
		t = before_limit;
	}
	/* the neighbours win */
	if (t < _before_x) {
		t = _before_x;
	}
	if (t > _after_x) {
		t = _after_x;
	}
	return from.distance (t);
}

void
AutomationLine::ContiguousControlPoints::move (Temporal::timecnt_t const& dt, double delta)
{
	for (ControlPoint* cp : *this) {
		double v = cp->model ()->value;
		_line.apply_delta (v, delta);
		const Temporal::timepos_t when = cp->model ()->when + dt;
		cp->set_drag_when (when);
		_line.move_point (*cp, _line.x_of_time (when), _line.y_of_fraction (_line.model_to_view_fraction (v)));
	}
}

void
AutomationLine::start_drag_single (ControlPoint* cp, double, float fraction)
{
	_drag_points.clear ();
	_drag_points.push_back (cp);
	if (cp->selected ()) {
		for (ControlPoint* p : _points) {
			if (p != cp && p->selected ()) {
				_drag_points.push_back (p);
			}
		}
	}
	start_drag_common (fraction);
}

void
AutomationLine::start_drag_line (uint32_t i1, uint32_t i2, float fraction)
{
	_drag_points.clear ();
	for (uint32_t i = i1; i <= i2 && i < _points.size (); ++i) {
		_drag_points.push_back (_points[i]);
	}
	start_drag_common (fraction);
}

void
AutomationLine::start_drag_multiple (std::list<ControlPoint*> const& points, float fraction)
{
	_drag_points = points;
	start_drag_common (fraction);
}

void
AutomationLine::start_drag_common (float fraction)
{
	_drag_fraction = fraction;
	_contiguous_points_built = false;
	_contiguous_points.clear ();
	_drag_points.sort ([] (ControlPoint const* a, ControlPoint const* b) { return a->view_index () < b->view_index (); });
	_drag_points.unique ();
}

std::list<ControlPoint*>
AutomationLine::pushed_points () const
{
	std::list<ControlPoint*> r;
	for (size_t n = 0; n < _contiguous_points.size (); ++n) {
		const uint32_t from = _contiguous_points[n]->back ()->view_index () + 1;
		const uint32_t to = (n + 1 < _contiguous_points.size ()) ? _contiguous_points[n + 1]->front ()->view_index () : npoints ();
		for (uint32_t i = from; i < to; ++i) {
			if (_points[i]->can_slide ()) {
				r.push_back (_points[i]);
			}
		}
	}
	return r;
}

std::pair<float, float>
AutomationLine::drag_motion (Temporal::timecnt_t dt, float fraction, bool ignore_x, bool with_push)
{
	if (_drag_points.empty ()) {
		return std::make_pair (fraction, _desc.is_linear () ? 0.f : 1.f);
	}
	if (ignore_x) {
		dt = Temporal::timecnt_t (dt.time_domain ());
	}
	if (!_contiguous_points_built) {
		std::shared_ptr<ContiguousControlPoints> run;
		uint32_t prev = 0;
		for (ControlPoint* cp : _drag_points) {
			if (!run || cp->view_index () != prev + 1) {
				run.reset (new ContiguousControlPoints (*this));
				_contiguous_points.push_back (run);
			}
			run->push_back (cp);
			prev = cp->view_index ();
		}
		for (auto const& r : _contiguous_points) {
			r->compute_x_bounds ();
		}
		_contiguous_points_built = true;
	}
	if (!_drag_points.front ()->can_slide () || !_drag_points.back ()->can_slide ()) {
		dt = Temporal::timecnt_t ((samplepos_t) 0);
	}
	if (dt.is_negative () || (dt.is_positive () && !with_push)) {
		const Temporal::timepos_t limit = Temporal::timepos_t::max (_list->time_domain ());
		for (auto const& r : _contiguous_points) {
			dt = r->clamp_dt (dt, limit);
		}
	}

	/* one delta for every point, reduced so that none leaves the range */
	const float dy = fraction - _drag_fraction;
	const double from = view_to_model_fraction (_drag_fraction);
	const double to = view_to_model_fraction (_drag_fraction + dy);
	double delta = _desc.compute_delta (from, to);
	_drag_target_value = to;
	if (dy > 0 && delta == 0) {
		delta = _desc.is_linear () ? 0 : 1;
	}
	for (ControlPoint* cp : _drag_points) {
		const double v = cp->model ()->value;
		double nv = v;
		apply_delta (nv, delta);
		if (nv < _desc.lower) {
			delta = _desc.compute_delta (v, _desc.lower);
		} else if (nv > _desc.upper) {
			delta = _desc.compute_delta (v, _desc.upper);
		}
	}
	_drag_dt = dt;
	for (auto const& r : _contiguous_points) {
		r->move (dt, delta);
	}
	if (with_push) {
		for (ControlPoint* cp : pushed_points ()) {
			const Temporal::timepos_t when = cp->model ()->when + dt;
			cp->set_drag_when (when);
			move_point (*cp, x_of_time (when), cp->get_y ());
		}
	}
	redraw_line_from_points ();

	ControlPoint* first = _drag_points.front ();
	double nv = first->model ()->value;
	apply_delta (nv, delta);
	const double m = first->model ()->value;
	const double d = _desc.compute_delta (m, nv);
	return std::make_pair (fraction, (d == 0 && m == 0 && nv > 0) ? std::numeric_limits<float>::infinity () : (float) d);
}

void
AutomationLine::end_drag (bool with_push)
{
	if (!_contiguous_points_built) {
		_drag_points.clear ();
		return;
	}
	std::list<ControlPoint*> written = _drag_points;
	if (with_push) {
		for (ControlPoint* cp : pushed_points ()) {
			written.push_back (cp);
		}
	}
	/* the new values and times, by event, before any of them changes */
	std::vector<std::pair<Noktal::ControlEvent*, std::pair<Temporal::timepos_t, double>>> changes;
	for (ControlPoint* cp : written) {
		changes.push_back (std::make_pair (cp->model (), std::make_pair (cp->drag_when (), point_value (*cp))));
	}
	_update_pending = true;
	_list->freeze ();
	for (auto const& c : changes) {
		for (auto i = _list->begin (); i != _list->end (); ++i) {
			if (*i == c.first) {
				_list->modify (i, c.second.first, c.second.second);
				break;
			}
		}
	}
	_list->thaw ();
	_update_pending = false;
	_drag_points.clear ();
	_contiguous_points.clear ();
	_contiguous_points_built = false;
	reset ();
}

bool
AutomationLine::control_points_adjacent (double sample, uint32_t& before, uint32_t& after) const
{
	if (_points.empty ()) {
		return false;
	}
	const double x = std::trunc (sample) / _samples_per_pixel;
	bool have_before = false;
	double bx = 0;
	for (uint32_t i = 0; i < _points.size (); ++i) {
		const double px = _points[i]->get_x ();
		if (px <= x) {
			if (!have_before || px > bx) {
				before = i;
				bx = px;
				have_before = true;
			}
		} else {
			after = i;
			return have_before;
		}
	}
	return false;
}

void
AutomationLine::end_drag_aborted ()
{
	_drag_points.clear ();
	_contiguous_points.clear ();
	_contiguous_points_built = false;
	reset ();
}

#include <algorithm>
#include <cmath>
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
	_list->Dirty.connect (_dirty_connection, ZELT::invalidator (*this), [this] () { reset (); },
	                      ZELT::EventLoop::get_event_loop_for_thread ());
	_list->Dirty.connect_same_thread (_dirty_now_connection, [this] () {
		Zedor2ezu::UI* ui = Zedor2ezu::UI::instance ();
		if (ui && ui->caller_is_ui_thread ()) {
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
			const double x = std::round (ev->when.samples () / _samples_per_pixel);
			const double y = 2.0 + std::round ((1.0 - model_to_view_fraction (ev->value)) * h);
			if (i < _points.size ()) {
				_points[i]->set_model (ev);
			} else {
				_points.push_back (new ControlPoint (this, i, ev));
			}
			_points[i]->reset (x, y, size);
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

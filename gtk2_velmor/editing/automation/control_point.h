#pragma once

/* A point of an automation line: one event of the line's list, drawn as a
 * small square. A point says when it goes away so that selections drop it.
 * The square is made when the point is first shown. */

#include <cstdint>

#include "zelt/signals.h"
#include "temporal/timeline.h"

#include "selection/selectable.h"

namespace Noktal {
struct ControlEvent;
}
namespace VelmorCanvas {
class Rectangle;
}

class AutomationLine;

/* One point of an automation line as the editor shows it: a small square on the
 * canvas over one event of the line's list. Owned by its line (which makes and
 * drops its points as the list changes); GUI thread. */
class ControlPoint : public Selectable
{
public:
	/* A whole square centred on the point, or only the half of it inside a
	 * line that starts (Start: the point is its left edge) or ends there. */
	enum ShapeType {
		Full = 0,
		Start = 1,
		End = 2,
	};

	/* the point of event `ev`, the `index`-th the line shows; its square is made in the
	 * line's group */
	ControlPoint (AutomationLine* line = 0, uint32_t index = 0, Noktal::ControlEvent* ev = 0);
	~ControlPoint () override;

	/* the line it belongs to, its place among the line's points, the event it shows
	 * and its square (null once released) */
	AutomationLine* line () const { return _line; }
	uint32_t view_index () const { return _view_index; }
	void set_view_index (uint32_t i) { _view_index = i; }
	Noktal::ControlEvent* model () const { return _model; }
	void set_model (Noktal::ControlEvent* ev) { _model = ev; }
	VelmorCanvas::Rectangle* item () const { return _item; }

	/* Places the point at x, y of its line's group, `size` pixels wide, with
	 * the square's shape around it. */
	void reset (double x, double y, double size, ShapeType shape = Full);
	void move_to (double x, double y, ShapeType shape);
	void move_to (double x, double y) { move_to (x, y, _shape); }
	void set_size (double);
	double size () const { return _size; }
	ShapeType shape () const { return _shape; }
	void show ();
	void hide ();
	bool visible () const;
	/* Forgets the square without deleting it (its container goes as a whole). */
	void forget_item () { _item = 0; }
	/* The y the line worked out for a value at a height: false (and y set)
	 * when it is the one cached, true when it must be worked out again. */
	bool cached_y (double value, double h, double& y) const
	{
		if (value == _cached_value && h == _cached_h) {
			y = _cached_y;
			return false;
		}
		return true;
	}
	void cache_y (double value, double h, double y)
	{
		_cached_value = value;
		_cached_h = h;
		_cached_y = y;
	}
	double get_x () const { return _x; }
	double get_y () const { return _y; }

	/* Whether a drag may move the point in time. */
	bool can_slide () const { return _can_slide; }
	void set_can_slide (bool yn) { _can_slide = yn; }
	/* Where a drag has taken the point in time (its model time otherwise). */
	Temporal::timepos_t const& drag_when () const { return _drag_when; }
	void set_drag_when (Temporal::timepos_t const& t) { _drag_when = t; }
	/* The value a drag has given the point (its model value otherwise). */
	double drag_value () const { return _drag_value; }
	void set_drag_value (double v) { _drag_value = v; }

	/* Selecting does not recolour: set_color draws the point in the selected
	 * colours, in its line's colours, or in the points' own. */
	void set_selected (bool) override;
	void set_color ();

	/* announced as a point is destroyed, for selections that hold it */
	static ZELT::Signal<void (ControlPoint*)> CatchDeletion;

private:
	AutomationLine* _line;
	uint32_t _view_index;
	Noktal::ControlEvent* _model;
	VelmorCanvas::Rectangle* _item;
	double _x;
	double _y;
	double _size;
	ShapeType _shape = Full;
	double _cached_value;
	double _cached_h;
	double _cached_y;
	bool _can_slide;
	Temporal::timepos_t _drag_when;
	double _drag_value = 0;
	/* whether the square stands where the point is (a hidden one is moved
	 * only when it shows again) */
	bool _item_placed = false;
	void place_item ();
	/* Drops the square (the point stays, with its place). */
	void release_item ();
};

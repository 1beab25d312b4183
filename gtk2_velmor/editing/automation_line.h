/* A line through the points of an automation list, drawn in a group of the
 * canvas (an automation row's display), with one control point per event.
 * Values are shown as a vertical fraction of the line's height: the fader
 * through the fader law, trims evenly in dB, everything else linearly
 * within its range. */
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include <sigc++/trackable.h>

#include "zelt/signals.h"

class ControlPoint;
typedef std::list<ControlPoint*> PointSelection;
class TimeAxisView;

namespace VELMOR {
class AutomationControl;
class AutomationList;
}
namespace VelmorCanvas {
class Container;
class PolyLine;
}

class AutomationLine : public sigc::trackable
{
public:
	enum VisibleAspects {
		Line = 0x1,
		ControlPoints = 0x2,
	};

	AutomationLine (std::string const& name, TimeAxisView* tv, VelmorCanvas::Container& parent,
	                std::shared_ptr<VELMOR::AutomationList>, std::shared_ptr<VELMOR::AutomationControl> = std::shared_ptr<VELMOR::AutomationControl> ());
	virtual ~AutomationLine ();

	std::string const& name () const { return _name; }
	std::shared_ptr<VELMOR::AutomationList> the_list () const { return _list; }
	std::shared_ptr<VELMOR::AutomationControl> control () const { return _control; }
	TimeAxisView* trackview () const { return _trackview; }
	VelmorCanvas::Container* canvas_group () const { return _group; }

	/* The point at `index`, or none past the end. */
	ControlPoint* nth (uint32_t index) const;
	uint32_t npoints () const { return (uint32_t) _points.size (); }

	/* Rebuilds the points from the list. */
	void reset ();
	void set_height (uint32_t);
	uint32_t height () const { return _height; }
	void set_samples_per_pixel (double);

	void set_visibility (unsigned int);
	void add_visibility (unsigned int);
	void remove_visibility (unsigned int);
	void hide () { remove_visibility (Line); }
	unsigned int visibility () const { return _visible; }

	/* Shows as selected the points of this line that are in `ps`. */
	void set_selected_points (PointSelection const&);

	/* The vertical fraction (0 bottom, 1 top) of a model value and back. */
	double model_to_view_fraction (double value) const;
	double view_to_model_fraction (double fraction) const;

private:
	void update_visibility ();
	bool shown_in_dB () const;

	std::string _name;
	TimeAxisView* _trackview;
	std::shared_ptr<VELMOR::AutomationList> _list;
	std::shared_ptr<VELMOR::AutomationControl> _control;
	VelmorCanvas::Container* _group;
	VelmorCanvas::PolyLine* _line;
	std::vector<ControlPoint*> _points;
	uint32_t _height;
	double _samples_per_pixel;
	unsigned int _visible;
	ZELT::ScopedConnection _dirty_connection;
	ZELT::ScopedConnection _dirty_now_connection;
};

/* An automation line shown in the editor, in an automation row. */
class EditorAutomationLine : public AutomationLine
{
public:
	using AutomationLine::AutomationLine;
};

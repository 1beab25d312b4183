#pragma once

/* Raising or lowering the automation inside the time selection's ranges
 * of an automation lane by dragging up or down: on the first move the
 * shape outside the ranges is kept with guard points at and 64 samples
 * inside both ends of every range (at the middle of a shorter range), then
 * every point strictly inside a range follows the pointer's height. One
 * undo step, "automation range move"; an abort leaves the lists as they
 * were. */

#include <list>
#include <memory>

#include "velmor/util/timeline_range.h"
#include "velmor/util/types.h"

#include "editing/drags/drag.h"

class AutomationLine;
class AutomationTimeAxisView;
class ControlPoint;
class RegionView;
class XMLNode;

/* Started by a first-button press on the time selection over an automation
 * lane outside Range mode (there the range tool moves the ranges instead),
 * or by the draw tool's press on the time selection over regions: their
 * gain lines (audio) or lines (automation regions) move together, the
 * pointer's height taken in the band from `band_top` down `band_height`
 * in `band`'s coordinates (the row or the layer pressed). */
class AutomationRangeDrag : public Drag
{
public:
	AutomationRangeDrag (EditingContext&, AutomationTimeAxisView*, float empty_value, std::list<VELMOR::TimelineRange> const&);
	AutomationRangeDrag (EditingContext&, std::list<RegionView*> const&, std::list<VELMOR::TimelineRange> const&, VelmorCanvas::Item* band,
	                     double band_top, double band_height);
	~AutomationRangeDrag () override;

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override;
	bool x_motion_relevant () const override { return false; }

	/* the pointer's height as a fraction of the lane (1 top, 0 bottom; not limited) */
	double y_fraction (GdkEvent*) const;

private:
	/* A lane's line with its points inside the ranges and the list's state at
	 * the start, for the undo step. */
	struct DraggedLine {
		std::shared_ptr<AutomationLine> line;
		std::list<ControlPoint*> grabbed_points;
		/* the part of the timeline the line covers (samples) */
		samplepos_t extent_start = 0;
		samplepos_t extent_end = 0;
		XMLNode* saved_state = nullptr;
	};

	/* the lines that a range touches */
	void setup (std::list<std::shared_ptr<AutomationLine>> const&);
	double value (DraggedLine const&, samplepos_t) const;
	void add_guard_points ();

	std::list<VELMOR::TimelineRange> _time_ranges;
	std::list<DraggedLine> _line_entries;
	bool _no_points;
	/* the values of automation regions' lines are whole numbers */
	bool _integer_values = false;
	float _empty_value;
	bool _command_open;
	/* regions' lines: an empty list stands for its normal value */
	bool _empty_is_normal = false;
	VelmorCanvas::Item* _band = nullptr;
	double _band_top = 0;
	double _band_height = 0;
};

#pragma once

/* Raising or lowering automation inside the time selection's ranges by
 * dragging up or down: an automation lane's lines, or the lines of region
 * views (an audio region's gain line, an automation region's line). On the
 * first move the shape outside the ranges is kept with guard points at and
 * 64 samples inside both ends of every range (at the middle of a shorter
 * range), then every point strictly inside a range follows the pointer's
 * height within the lane (or the region's band). One undo step,
 * "automation range move"; an abort, or a drag that found no point to
 * move, leaves the lists as they were. */

#include <list>
#include <memory>
#include <utility>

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
 * or over region views in the draw tool. */
class AutomationRangeDrag : public Drag
{
public:
	/* the lane's lines; `empty_value` stands for a list without points */
	AutomationRangeDrag (EditingContext&, AutomationTimeAxisView*, float empty_value, std::list<VELMOR::TimelineRange> const&);
	/* the lines of the region views, over the band from `band_top` (from
	 * the top of the rows) `band_height` pixels down: the height of the
	 * views' row, or of the layer pressed in a stacked row */
	AutomationRangeDrag (EditingContext&, std::list<RegionView*> const&, std::list<VELMOR::TimelineRange> const&, double band_top, double band_height);
	~AutomationRangeDrag () override;

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override;
	bool x_motion_relevant () const override { return false; }

	/* a height (from the top of the rows) as a fraction of the band: 1 at
	 * its top, 0 at its bottom; not limited */
	double y_fraction (double y) const;
	/* how many lines the ranges touch (those the drag works on) */
	size_t lines () const { return _line_entries.size (); }
	/* values are whole numbers (an automation region's MIDI controller) */
	bool integer_values () const { return _integer_values; }

private:
	/* A line that some range touches, the part of the timeline it covers,
	 * its points inside the ranges, its list's state at the grab (what an
	 * abort goes back to) and once the guard points are in (where the
	 * drag's own undo record starts). */
	struct DraggedLine {
		std::shared_ptr<AutomationLine> line;
		std::list<ControlPoint*> grabbed_points;
		std::pair<Temporal::timepos_t, Temporal::timepos_t> extent;
		XMLNode* saved_state = nullptr;
		XMLNode* guarded_state = nullptr;
	};

	void setup (std::list<std::shared_ptr<AutomationLine>> const&);
	double value (DraggedLine const&, Temporal::timepos_t const& model_time) const;
	void add_guard_points ();

	std::list<VELMOR::TimelineRange> _time_ranges;
	std::list<DraggedLine> _line_entries;
	double _band_top;
	double _band_height;
	bool _no_points;
	bool _integer_values;
	/* the value of a list without points, when the creator gave one; else
	 * the line's own default */
	bool _have_empty_value;
	float _empty_value;
	bool _command_open;
};

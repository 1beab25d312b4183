#pragma once

/* Drags the segment of an automation line (an automation row's, or a
 * region's gain or effect line) under the pointer up or down: the two
 * points around the press move through the line's own point drag, by the
 * same amount, inside its range, never in time; a click that does not move
 * calls the creator's click action. A line without a point on each side of
 * the press does not start a drag. The release records the list's change
 * as one undo step ("automation range move"); an abort puts it back. */

#include <cstdint>
#include <functional>
#include <memory>

#include "temporal/timeline.h"

#include "editing/drags/drag.h"

class AutomationLine;
class XMLNode;

namespace VELMOR {
class AutomationList;
}

/* Made by a lane's press on its line, or by a press on a selected audio
 * region's gain line; it starts only when setup () finds a segment. */
class LineDrag : public Drag
{
public:
	/* what a click on an automation line does: the event, the time and the
	 * canvas y of the press */
	typedef std::function<void (GdkEvent*, Temporal::timepos_t const&, double)> ClickFunctor;

	LineDrag (EditingContext&, VelmorCanvas::Item*, AutomationLine*, ClickFunctor);
	~LineDrag () override;

	/* false: no segment under the press (nothing to drag) */
	bool setup (GdkEvent*);
	/* the automation line's points around the press */
	uint32_t before_point () const { return _before_point; }
	uint32_t after_point () const { return _after_point; }
	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override;
	bool x_motion_relevant () const override { return false; }

private:
	std::shared_ptr<VELMOR::AutomationList> _list;
	XMLNode* _before;

	void line_motion (GdkEvent*, bool first_move);
	AutomationLine* _line;
	ClickFunctor _click;
	uint32_t _before_point;
	uint32_t _after_point;
	double _fixed_grab_y;
	double _cumulative_y_drag;
};

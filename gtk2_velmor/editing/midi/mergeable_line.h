#pragma once

/* What a view hands to the freehand automation draw so that the drawn points
 * join the automation list behind its line as one undoable edit: the line,
 * the control behind it and three optional callbacks. Lives for one merge. */

#include <functional>
#include <memory>

#include "noktal/control_list.h"
#include "temporal/timeline.h"
#include "velmor/util/types.h"

class AutomationLine;
class EditingContext;
namespace VELMOR {
class AutomationControl;
class Session;
}

/* Made by a LineMerger's make_merger () for one drawn line; the draw drag
 * deletes it. */
class MergeableLine
{
public:
	typedef std::function<Temporal::timepos_t (Temporal::timepos_t const&)> TimeConverter;
	typedef std::function<void (VELMOR::AutoState)> StateSetter;
	typedef std::function<void ()> AutoHideCanceller;

	MergeableLine (std::shared_ptr<AutomationLine>, std::shared_ptr<VELMOR::AutomationControl>,
	               TimeConverter tc = TimeConverter (), StateSetter ss = StateSetter (), AutoHideCanceller ahc = AutoHideCanceller ());
	virtual ~MergeableLine ();

	/* The points come with a y in canvas units down from the top of the
	 * line's area and leave with model values (times through the converter).
	 * Added to the list (thinned when asked) under "draw automation", whose
	 * points in the drawn range become the selection. Nothing happens for no
	 * points, no line, or while the list records a write pass. */
	void merge_drawn_line (EditingContext&, VELMOR::Session&, Noktal::ControlList::OrderedPoints&, bool thin);

private:
	std::shared_ptr<AutomationLine> _line;
	std::shared_ptr<VELMOR::AutomationControl> _control;
	TimeConverter _time_converter;
	StateSetter _state_setter;
	AutoHideCanceller _auto_hide_canceller;
};

#pragma once

/* The canvas widget of a track's column of clip slots on the cue page: a
 * fitted canvas (a nominal height scaled with the GUI) on the theme's
 * background whose one item is the column of the box it is given. */

#include <memory>
#include <vector>

#include "shared_widgets/fitted_canvas_widget.h"

namespace VELMOR {
class Session;
class TriggerBox;
}

class TriggerBoxUI;
class TriggerEntry;

// Made by its trigger strip and managed by it; GUI thread only.
class TriggerBoxWidget : public FittedCanvasWidget
{
public:
	TriggerBoxWidget (VELMOR::Session*, float width, float height);

	/* a new column for the box (none: an empty widget) */
	void set_triggerbox (std::shared_ptr<VELMOR::TriggerBox>);
	TriggerBoxUI* column () const { return _column; }
	/* the column's slots, top to bottom (none without a box) */
	std::vector<TriggerEntry*> const& entries () const;

private:
	VELMOR::Session* _session;
	TriggerBoxUI* _column;
};

#pragma once

/* A point of an automation line as the selection sees it. The lines and
 * their points are drawn by the automation lanes; a point says when it
 * goes away so that selections drop it. */

#include "zelt/signals.h"

#include "editing/selectable.h"

class AutomationLine;

class ControlPoint : public Selectable
{
public:
	ControlPoint (AutomationLine* line = 0, uint32_t index = 0) : _line (line), _view_index (index) {}
	~ControlPoint () override { CatchDeletion (this); }

	AutomationLine* line () const { return _line; }
	uint32_t view_index () const { return _view_index; }
	void show () {}

	static ZELT::Signal<void (ControlPoint*)> CatchDeletion;

private:
	AutomationLine* _line;
	uint32_t _view_index;
};

#pragma once

/* Drags one point of an automation line: its value follows the pointer up
 * and down, its time follows it sideways between its neighbours. The list
 * changes as the pointer moves; the release records the change as one
 * undo step, an abort puts the list back as it was. A click selects the
 * point. */

#include <memory>

#include "editing/editor_drag.h"

class XMLNode;
class ControlPoint;

namespace VELMOR {
class AutomationList;
}

class ControlPointDrag : public EditorDrag
{
public:
	ControlPointDrag (Editor&, ControlPoint*);
	~ControlPointDrag () override;

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override;

private:
	ControlPoint* _point;
	std::shared_ptr<VELMOR::AutomationList> _list;
	XMLNode* _before;
	double _grab_value_fraction;
	double _grab_point_x;
	double _grab_point_y;
	bool _frozen;
};

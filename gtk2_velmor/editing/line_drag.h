#pragma once

/* Drags the segment of a region's gain line under the pointer up or down:
 * the two envelope points around the press move by the same amount. A
 * line without a point on each side of the press does not start a drag.
 * The release records the envelope's change as one undo step; an abort
 * puts it back. */

#include <memory>

#include "editing/editor_drag.h"

class AudioRegionView;
class XMLNode;

namespace VELMOR {
class AutomationList;
}

class LineDrag : public EditorDrag
{
public:
	LineDrag (Editor&, VelmorCanvas::Item*, AudioRegionView*);
	~LineDrag () override;

	/* false: no segment under the press (nothing to drag) */
	bool setup (GdkEvent*);
	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override;
	bool x_motion_relevant () const override { return false; }

	/* the envelope's value at a fraction of the view's height and back */
	static double fraction_of (double value);
	static double value_of (double fraction);

private:
	AudioRegionView* _view;
	std::shared_ptr<VELMOR::AutomationList> _list;
	XMLNode* _before;
	size_t _before_index;
	double _f0;
	double _f1;
	bool _frozen;
};

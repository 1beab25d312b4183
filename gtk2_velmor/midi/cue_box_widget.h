#pragma once

/* The cue column as a widget: a canvas of the given size (scaled with the
 * GUI) holding the cue box, to which it hands the session. */

#include "velmor/session/session_handle.h"

#include "shared_widgets/fitted_canvas_widget.h"

class CueBoxUI;

// Made by the cue page beside its trigger strips (and by the cue box window);
// GUI thread. The cue box is a canvas item owned by the widget's canvas.
class CueBoxWidget : public FittedCanvasWidget, public VELMOR::SessionHandlePtr
{
public:
	CueBoxWidget (float width, float height);

	void set_session (VELMOR::Session*) override;
	CueBoxUI* cue_box () const { return _cue_box; }

private:
	CueBoxUI* _cue_box;
};

/*
 * Puts a CueBoxUI on the root of its own canvas, over the theme's background colour, and passes a
 * session on to it.
 */
#include "config/ui_config.h"

#include "midi/cue_box_ui.h"
#include "midi/cue_box_widget.h"

CueBoxWidget::CueBoxWidget (float w, float h)
	: FittedCanvasWidget (w, h, true)
	, _cue_box (new CueBoxUI (root ()))
{
	set_background_color (UIConfiguration::instance ().color ("theme:bg"));
}

void
CueBoxWidget::set_session (VELMOR::Session* s)
{
	SessionHandlePtr::set_session (s);
	if (s) {
		_cue_box->set_session (s);
	}
}

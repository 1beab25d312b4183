// The tap button of the delay GUIs.
#pragma once

#include "framework/GLView.h"
#include "widgets/TapTempo.h"

// A button that takes a tempo from the user's taps: each press feeds the
// tap fit with the window event's time stamp and hands a fitted tempo
// between 30 and 240 beats per minute to Tapped; the button keeps the
// pointer while it is held. The delay GUI deriving from it draws it and
// turns the tempo into its port's value. GUI thread.
class GLView_TapButton : public GLView {
public:
	void MouseDown(GLPoint, GLPoint) override
	{
		float bpm;
		if (_taps.tap(EventTimestamp(), &bpm) && bpm > 30 && bpm < 240)
			Tapped(bpm);
		SetMouseFocus(true);
	}
	void MouseUp(GLPoint p) override
	{
		SetMouseFocus(false);
		GLView::MouseUp(p);
	}

protected:
	virtual void Tapped(float bpm) = 0;

	TapTempo _taps;
};

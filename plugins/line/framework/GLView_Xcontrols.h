// Extra framework controls: half-round knob, ball knob and preset lamp.
#pragma once

#include "framework/GLStandardViews.h"

// A half-round knob whose pointer sweeps 180 degrees, its name (the
// decorator) under it. Binding, drag and echo as GLView_Knob.
class GLView_Xknob : public GLView_Knob {
public:
	GLView_Xknob(float min, float max);
	void DrawBase() override;
	void DrawWidget() override;
	void DrawTransient() override;
	// Pointer angle in degrees for a position (limited to -90..90 before mirroring).
	float pointer_angle(float p) const;
	int32_t _mirror;   // 1: the sweep mirrored (360 - angle); 0 by default
};

// A ball knob with a pointer over 270 degrees, shaded by which half of the
// travel it is in; binding, drag and echo as GLView_Knob.
class GLView_KnobblyKnob : public GLView_Knob {
public:
	GLView_KnobblyKnob(float min, float max);
	void DrawBase() override;
	void DrawWidget() override;
	void DrawTransient() override;
};

// A preset button that lights while the host's values are its own, so a
// row of them reads as a choice (the effects' modes and divisions). Its
// caption (the decorator, to the right) is hit too.
class GLView_PresetToggle : public GLView_PresetButton {
public:
	GLView_PresetToggle();
	// True while every stored port equals the current value exactly, so a
	// value the host rounds or smooths leaves the lamp dark.
	bool is_active();
	bool ContainsPoint(GLPoint p) override;
	void DrawBase() override;
	void DrawWidget() override;
	void DrawTransient() override;
};

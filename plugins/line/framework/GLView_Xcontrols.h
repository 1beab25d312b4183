// Extra framework controls: half-round knob, ball knob and preset lamp.
#pragma once

#include "framework/GLStandardViews.h"

class GLView_Xknob : public GLView_Knob {
public:
	GLView_Xknob(float min, float max);
	void DrawBase() override;
	void DrawWidget() override;
	void DrawTransient() override;
	// Pointer angle in degrees for a position (limited to -90..90 before mirroring).
	float pointer_angle(float p) const;
	int32_t _mirror;
};

class GLView_KnobblyKnob : public GLView_Knob {
public:
	GLView_KnobblyKnob(float min, float max);
	void DrawBase() override;
	void DrawWidget() override;
	void DrawTransient() override;
};

class GLView_PresetToggle : public GLView_PresetButton {
public:
	GLView_PresetToggle();
	// True while every stored port equals the current value exactly.
	bool is_active();
	bool ContainsPoint(GLPoint p) override;
	void DrawBase() override;
	void DrawWidget() override;
	void DrawTransient() override;
};

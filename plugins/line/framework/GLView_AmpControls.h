// Amplifier-style knob with a rotating 0-to-10 number ring.
#pragma once

#include "framework/GLStandardViews.h"

class GLView_AmpKnob : public GLView_Knob {
public:
	GLView_AmpKnob(float min, float max);
	void DrawBase() override;
	void DrawWidget() override;
	void DrawTransient() override;
	static float ring_angle(float p);
};

// Amplifier-style knob with a rotating 0-to-10 number ring.
#pragma once

#include "framework/GLStandardViews.h"

// The knob turns its number ring under a fixed mark instead of a pointer;
// binding, drag and echo as GLView_Knob.
class GLView_AmpKnob : public GLView_Knob {
public:
	GLView_AmpKnob(float min, float max);
	void DrawBase() override;
	void DrawWidget() override;
	void DrawTransient() override;
	// The ring's turn in degrees for a position 0..1: 0 down to -300.
	static float ring_angle(float p);
};

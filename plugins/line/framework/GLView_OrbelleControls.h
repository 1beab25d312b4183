// Darker control set for the GUIs of the host's own plug-ins.
#pragma once

#include "framework/GLStandardViews.h"

// The root of the host plug-ins' GUIs (EQ, compressor and expander,
// delay): the host's background colour with a dark band across the top
// holding the title and the logo, in place of the line's textured panel.
// Same ownership and threads as GLView_BaseView.
class GLView_OrbelleBaseView : public GLView_BaseView {
public:
	GLView_OrbelleBaseView(const char* title, float width, float height);
	void DrawBaseBase() override;
	// The children, in a matrix of their own.
	void DrawWidget() override;
	// Control values are kept, each asking for the controls' layer again;
	// anything else the host sends is ignored.
	void PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) override;
};

// A round switch with its caption (the decorator) to the right; the
// caption is hit too, so a press on the words switches it.
class GLView_OrbelleToggle : public GLView_Toggle {
public:
	bool ContainsPoint(GLPoint p) override;
	void DrawBase() override;
	void DrawWidget() override;
	void DrawTransient() override;
};

// A value field dragged sideways: a 0..1 slider showing its value tip (no
// unit) in a box, on a plate with its name (the decorator) underneath.
class GLView_OrbelleEntry : public GLView_Slider {
public:
	GLView_OrbelleEntry();
	void DrawBase() override;
	void DrawWidget() override;
	void DrawTransient() override;
};

// A knob with a ring of 18 dots lit up to its position and a pointer
// over 270 degrees; it glows while hovered or dragged, and shows drag
// arrows in place of the pointer while pressed.
class GLView_OrbelleKnob : public GLView_Knob {
public:
	GLView_OrbelleKnob(float min, float max);
	// A white knob added to parent (which owns it) and bound to port, named
	// (label and tooltip) and with its unit; p2v and v2p its value law (null
	// for linear), reset the double click's value. The caller places it.
	static GLView_OrbelleKnob* Add(GLView* parent, const Gui* gui, uint32_t port, const char* name, float min,
	                               float max, const char* unit, float reset, float (*p2v)(float),
	                               float (*v2p)(float));
	// Number of lit dots of the value ring for a position (0..18).
	static int lit_dots(float p);
	void DrawBase() override;
	void DrawWidget() override;
	void DrawTransient() override;
};

// A slider in a flat well (square in the host's boxy theme).
class GLView_OrbelleSlider : public GLView_Slider {
public:
	GLView_OrbelleSlider(float min, float max, bool horizontal);
	void DrawBase() override;
};

// A bar drawn from the bottom (or left) to its position, each display
// pass: a slider bound to a level output, so it shows what the host sends.
// It only shows: a press, drag, double click or wheel on it writes nothing,
// touches nothing and takes no mouse focus (it still catches the press, so
// nothing behind it gets it).
class GLView_OrbelleMeter : public GLView_OrbelleSlider {
public:
	GLView_OrbelleMeter(float min, float max, bool horizontal);
	void DrawWidget() override;
	void DrawTransient() override;
	void MouseDown(GLPoint gl, GLPoint pixel) override;
	void MouseUp(GLPoint p) override;
	void MouseMoved(GLPoint pixel) override;
	void WheelMoved(float delta) override;
};

// A framed panel in the still layer behind a group of controls.
class GLView_OrbelleDecorator : public GLView {
public:
	void DrawBase() override;
};

// A lamp that reads a port (not bound for writing) each time the controls'
// layer is drawn: lit while the port's value, smoothed, is above -threshold
// (the compressor's row of lamps lights one per 2 dB of reduction).
class GLView_LED : public GLView {
public:
	GLView_LED();
	// The port read (a control output, as a rule).
	virtual void SetIndex(int port);
	virtual void SetThresh(float threshold);
	// One smoothing step with the port reading v; returns whether the lamp is lit.
	bool update(float v);
	void DrawWidget() override;
	bool _smoothing;     // off: _level holds, so the lamp keeps its state
	float _threshold;
	float _level;        // minus the smoothed reading; readings under 0.01 count as 0
	int32_t _port;
};

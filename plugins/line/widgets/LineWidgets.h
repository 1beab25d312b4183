// Widgets shared between plug-ins of the line: the trim fader, the Q slider
// and the graphic-EQ band slider.
#pragma once

#include "framework/GLStandardViews.h"

// Horizontal trim fader whose fill grows from its centre (0 dB). Binding,
// drag and echo as GLView_Knob; range in dB, linear travel.
class GLView_TrimSlider : public GLView_Slider {
public:
	GLView_TrimSlider(float min, float max) : GLView_Slider(min, max, true) {}
	void DrawBase() override;
	void DrawWidget() override;
};

// Horizontal Q slider with a logarithmic scale from 0.1 to 10. Binding,
// drag and echo as GLView_Knob.
class GLView_QSlider : public GLView_Slider {
public:
	explicit GLView_QSlider(bool glow = true);
	// The travel's mapping: 0 at Q 0.1, 0.5 at 1, 1 at 10 (not clamped here;
	// value_to_percent clamps).
	static float q_to_percent(float q);
	static float percent_to_q(float p);
	void DrawBase() override;
	void DrawWidget() override;
	bool _glow;   // the handle pulses while hovered
};

// Invisible vertical band slider of the graphic equalisers: painting across
// the bands with the left button, clearing with the right, smoothing with Shift.
// Made by GLView_GraphEqView::add_band, owned by the tree; GUI thread. A
// slider takes no mouse focus: the pointer's moves reach whichever slider
// is under it (FollowMouseFocus), which writes its band at the pointer's
// height, so one drag sets every band it crosses. Its hit box is a little
// larger than the slider, so no gap between bands drops a stroke. Values
// are written to the host and shown when it echoes them, as for any knob.
class GLView_EQSlider : public GLView_Slider {
public:
	GLView_EQSlider(float min, float max);
	// Forgets itself as the touched or current slider.
	~GLView_EQSlider() override;
	// Gain in dB against the travel: -15 dB at 0, +15 at 1.
	static float gain_to_percent(float v);
	static float percent_to_gain(float p);
	void MouseDown(GLPoint gl, GLPoint pixel) override;
	void MouseUp(GLPoint p) override;
	void FollowMouseFocus(GLPoint p) override;
	bool ContainsPoint(GLPoint p) override;
	void DrawBase() override;
	void DrawWidget() override;
	void DrawTransient() override;

	// Touch bracketing across a painting drag: the slider being written is
	// grabbed; the previous one is released; the release of the button ends it.
	void begin_touch();
	static void end_touch();
	static GLView_EQSlider* _touched;

	uint32_t _first_port, _last_port;   // the band ports, for Shift's smoothing with the neighbours
	bool _label_above, _label_below;
	float _display_scale;   // the display's zoom: pointer height to value, as the curve is drawn
	// The slider last written by the pointer, null between strokes; the
	// view lights its band.
	static GLView_EQSlider* _current;
};

// Draws a response curve centred on the current origin: the fill from the
// zero line (brightest at 70 % of the height) and the line on top, clipped
// one pixel inside the half height H. Heights are curve[i] / z. W is the
// half width the count points are spread over. Inside a draw pass (GL
// context current, GUI thread), as are the clipping calls below.
void draw_filled_curve(const float* curve, int count, float W, float H, float z, float px, const GLColor& colour,
                       float line_width);

// Clips drawing to one pixel inside +-hh around the current origin's y,
// until unclip_half_height().
void clip_to_half_height(float hh, float px);
void unclip_half_height();

// Places a view of w x h pixels whose top-left corner lies `left` pixels
// right of and `top` pixels below the top-left corner of a window of
// win_w x win_h pixels (the layouts of the host-plug-in GUIs are given so).
// Placement is rounded so that the view's edges fall on whole pixels of
// the design size (no blurred borders).
void place_px(GLView* v, float left, float top, float w, float h, float win_w, float win_h);

// The "Dry" and "Wet" solo buttons (36 by 22 pixels) of a GUI's mix, added
// to parent, which owns them: held down they write 0 or wet_value to port.
void AddSoloButtons(GLView* parent, const Gui* gui, unsigned port, float wet_value, GLPoint dry, GLPoint wet);

// Draws an equaliser's drag handle of radius r centred on the current
// origin: a ring in the given colour around a black disc with the label.
void draw_eq_handle(GLDrawingUtils* du, float r, float px, const GLColor& ring, const char* label);

// One step of the mastering display's auto zoom: the target is the largest
// |1.2 x band gain| / 15 (at least 0.4); the zoom moves 30 % of the way per
// pass, never shrinks while hold is set, and stays within 0.1..10. changed
// tells that the scale moved (the static layer must be redrawn).
float graph_zoom_step(float zoom, const float* gains, int count, bool hold, bool* changed);

// Widgets shared by the dynamics plug-ins of the line: the tall master
// threshold slider with its dB scale, the level bar beside it, the gain
// reduction bar that grows down from its top and the sidechain toggle that
// also switches sidechain listen off.
#pragma once

#include "framework/GLStandardViews.h"

#include <initializer_list>

// Slider position (0..1) to threshold (-60..0 dB) and back (not clamped).
float thresh_percent_to_val(float p);
float thresh_val_to_percent(float db);
// A linear gain (1 = no reduction) to the reduction bar's fill (0..1) on a
// scale of range_db: the first dB spread wider than a linear scale would.
float redux_val_to_percent(float gain, float range_db);

// The reduction scale of one plug-in: marks in dB (0 first, -range last)
// and their labels.
struct ReduxScale {
	float range_db;
	int count;
	const float* marks;
	const char* const* labels;
};
extern const ReduxScale REDUX_SCALE_15;   // the console compressor's
extern const ReduxScale REDUX_SCALE_60;   // the expander/gate's

// The tall vertical threshold fader of the dynamics GUIs; bound and set up
// by setup_threshold_slider. Binding, drag, touch and echo as GLView_Knob.
class CGLView_MasterThreshSlider : public GLView_Slider {
public:
	CGLView_MasterThreshSlider() : GLView_Slider(-20, 20, false) {}
	void DrawBase() override;
	void DrawWidget() override;

protected:
	// The slider's well with a tick at each threshold mark, labelled beside
	// the well (side 1 to its right, -1 to its left) in text label_px pixels high.
	void DrawScale(int side, float label_px);
};

// The detector's level as a bar beside the threshold fader, on the same
// 60 dB scale, so the level reads against the threshold. The owning root
// writes `value` from the processor's level output as port_event brings it
// (GUI thread); the bar is drawn each display pass. Takes no input.
class CGLView_MasterThreshMeter : public GLView {
public:
	void DrawBase() override;
	void DrawTransient() override;
	float value = 0.0f;   // detector level, linear amplitude (0..1)
};

// The gain reduction as a bar growing down from its top, marked on the
// plug-in's reduction scale. `value` is written by the owning root from the
// processor's gain output (port_event, GUI thread); drawn each display pass.
class CGLView_ReduxMeter : public GLView {
public:
	// scale is kept by reference: one of the REDUX_SCALE constants.
	explicit CGLView_ReduxMeter(const ReduxScale& scale) : _scale(scale) {}
	void DrawBase() override;
	void DrawTransient() override;
	float value = 1.0f;   // gain now applied, linear (1 = no reduction)
	const ReduxScale& _scale;
};

// A toggle that, switched on, also writes 0 to the plug-in's listen port.
// It tells on from off by the host's value before the press, as the echo
// of its own write comes later; a host that echoes inside the write call
// would turn that round.
class GLView_SidechainToggle : public GLView_Toggle {
public:
	explicit GLView_SidechainToggle(uint32_t listen_port) : _listen_port(listen_port) {}
	void MouseDown(GLPoint gl, GLPoint pixel) override;
	uint32_t _listen_port;
};

// Text drawn at (x, y) of the current origin, scaled by (sx, sy).
void draw_text_at(GLDrawingUtils* du, float x, float y, float sx, float sy, const char* text, int align);
inline void draw_text_at(GLDrawingUtils* du, float x, float y, float scale, const char* text, int align = 1)
{
	draw_text_at(du, x, y, scale, scale, text, align);
}

// The momentary button in the root's top right corner (right_px from the
// right edge, 22 pixels down) that holds the given port values while it
// is pressed; tooltip may be null.
struct PortValue {
	uint32_t port;
	float value;
};
GLView_MomentaryButton* add_corner_button(GLView* root, const Gui* gui, std::initializer_list<PortValue> values,
                                          const char* tooltip, float right_px = 23);

// The hit test of a display that takes no clicks itself: true when one of
// its children (its handles) contains the point, which may lie up to
// margin outside the display's own edges.
bool children_contain(GLView* display, GLPoint p, float margin);

// The owner's set-up of a master-threshold slider bound to port: the
// threshold mapping (the travel writes -60 to 0 dB, the threshold ports'
// range; the -20..20 given to Init is not used while the mapping is set),
// its tooltip, size, colour and double-click reset to 0 dB.
void setup_threshold_slider(CGLView_MasterThreshSlider* s, const Gui* gui, uint32_t port);

// A knob or slider of the dynamics GUIs added to parent (which owns it)
// and bound to port: tooltip, label where deco is given, size, colour and
// place in GL units, and the fine drag of these GUIs (0.003 a pixel).
template <class Knob>
Knob* add_dynamics_control(GLView* parent, Knob* k, const Gui* gui, uint32_t port, const char* tip, const char* deco,
                           GLColor colour, float w, float h, float x, float y)
{
	parent->AddChild(k);
	k->Bind(gui, port);
	k->SetTooltip(tip);
	if (deco)
		k->SetDecorator(deco);
	k->SetSize(w, h);
	k->SetColor(colour);
	k->SetLocation(x, y);
	k->SetSensitivity(0.003f);
	return k;
}

// The same with a double click resetting it to def (the compressor's and
// the expander/gate's).
template <class Knob>
Knob* add_dynamics_value(GLView* parent, Knob* k, const Gui* gui, uint32_t port, const char* tip, const char* deco,
                         GLColor colour, float w, float h, float x, float y, float def)
{
	add_dynamics_control(parent, k, gui, port, tip, deco, colour, w, h, x, y);
	k->_reset_on_double_click = true;
	k->_default_value = def;
	return k;
}

// A toggle of the same GUIs (0.07 across), added to parent and bound to port.
GLView_Toggle* add_dynamics_toggle(GLView* parent, GLView_Toggle* t, const Gui* gui, uint32_t port, const char* tip,
                                   GLColor colour, float x, float y);

// A round handle's face on the current origin, its rim in the colour
// applied: the rim of half-size hw + px round a black face, the decorator
// (may be null) in white at 8 pixels, the reflection over it; leaves white
// applied.
void draw_handle_face(GLDrawingUtils* du, float hw, float px, const char* decorator);

// A shaded well under round LEDs and knobs: darker above, lighter below
// (half-size x, on the current origin).
void draw_bezel_shading(GLDrawingUtils* du, float x);

// A lamp lit while its value is above its threshold (or, inverted, at or
// below it). It takes no clicks and no hover.
class GLView_LimLed : public GLView {
public:
	bool lit() const { return _invert ? _value <= _threshold : _value > _threshold; }
	void SetColor(GLColor c) override { _led_colour = c; }
	bool ContainsPoint(GLPoint) override { return false; }
	void DrawBase() override;
	void DrawTransient() override;

	GLColor _led_colour = OPAQUE_WHITE;
	bool _invert = false;
	float _value = 0.0f;
	float _threshold = 0.0f;
};

// Standard controls of the framework: knob, sliders, toggles and buttons,
// menus, captions, decorator boxes and the 60 dB level meter.
#pragma once

#include "framework/GLBaseView.h"
#include "framework/GLView.h"

#include <lv2/ui/ui.h>

#include <string>

struct Gui;

// A linear factor in dB and back; 0 gives -inf, and dB at or below -122
// give 0 (the meters' floor).
float co_to_db(float c);
float db_to_co(float db);
// Holds *value within low..high (a value that is not a number is left).
void clamp_to_range(float* value, float low, float high);

// The host's touch callback (LV2UI_Touch::touch): grabbed true when a drag
// of the port starts, false when it ends, so the host can record automation
// as a gesture.
typedef void (*GLTouchFunction)(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed);

// A rotary control bound to one control port, the base of every knob and
// slider of the line. Made by a plug-in's root view (new, then AddChild;
// the tree owns it); GUI thread only. It never moves by itself: a drag or
// the wheel writes the new value to the host, and the knob's position
// follows when the value comes back through port_event (PortValueChanged),
// so what it shows is what the host last sent. A drag touches the port at
// the press and releases it at the release. Positions are 0..1 along the
// travel; values are in the port's units (min..max, mapped linearly unless
// _percent_to_value / _value_to_percent say otherwise).
class GLView_Knob : public GLView {
public:
	static const float NO_CLAMP;       // _clamp_low: none
	// The port of the knob being dragged, -1 while none: one for the whole
	// library, so views can light a knob's handle during its drag.
	static int32_t _dragging_index;

	GLView_Knob();
	GLView_Knob(float min, float max);
	// Sets the range and puts the other settings back to their defaults
	// (port 0, controller and touch cleared, no clamp, no reset, sensitivity
	// 0.003 per pixel) but keeps the write function: call it before Bind.
	void Init(float min, float max);
	// Binds the control to a port with the GUI record's write function and touch interface.
	void Bind(const Gui* gui, uint32_t port);

	virtual float percent_to_value(float position);
	// Share of the travel per pixel of drag (Shift or Ctrl: a tenth of it).
	virtual void SetSensitivity(float s);
	// The drag's anchor moves to the last pointer position, so the next move
	// counts from where the value now is (called when the host's value comes).
	virtual void apply_mouse_pos_x();
	virtual void apply_mouse_pos_y();

	void PortValueChanged(uint32_t port) override;
	void DrawBase() override;
	void DrawWidget() override;
	void DrawTransient() override;
	void MouseDown(GLPoint gl, GLPoint pixel) override;
	void MouseUp(GLPoint p) override;
	void MouseMoved(GLPoint pixel) override;
	void WheelMoved(float delta) override;
	void SetColor(GLColor c) override;

	// Straight to the host (nothing while unbound); the knob itself does
	// not change until the host echoes the value.
	void write(uint32_t port, float value);
	void touch(bool grabbed);
	// Clamped to 0..1.
	float value_to_percent(float v);

	LV2UI_Write_Function _write_function;   // the host's, borrowed; null until Bind
	LV2UI_Controller _controller;
	uint32_t _port;
	uint32_t _companion_port;   // written 1 with every drag step (e.g. a band's "on"); 129: none
	GLTouchFunction _touch_function;        // null when the host offers no touch
	LV2UI_Feature_Handle _touch_handle;
	uint32_t _touch_port;       // the port named in touch calls (Bind: _port)
	float (*_percent_to_value)(float);      // a non-linear travel; null: linear
	float (*_value_to_percent)(float);
	bool _reset_on_double_click;            // a double click writes _default_value
	float _default_value;
	GLPoint _drag_anchor;       // window pixels
	GLPoint _last_mouse;
	GLColor _knob_color;
	float _min, _max;
	float _clamp_low, _clamp_high;          // a narrower range a drag may write, NO_CLAMP: none
	float _position;            // 0..1, from the last value the host sent
	bool _horizontal;           // drags count x (right: up) instead of y (up: up)
	bool _percent_display;      // value tip as a percentage (value 0..1)
	bool _db_display;           // value tip in dB of a linear value
	bool _show_unit;            // value tip carries _unit_text
	float _sensitivity;

private:
	void reset_members();
};

// A knob drawn as a straight travel with a round handle: the same
// binding, drag and echo rules. Only its own box is hit (children are not).
class GLView_Slider : public GLView_Knob {
public:
	GLView_Slider(float min, float max, bool horizontal);
	virtual void DrawBaseHorizontal();
	virtual void DrawWidgetHorizontal();
	virtual void DrawTransientHorizontal();
	bool ContainsPoint(GLPoint p) override;
	void DrawBase() override;
	void DrawWidget() override;
	void DrawTransient() override;
	// Horizontal bar: 0 filled from the left to the handle, 2 from the
	// handle to the right, other values unfilled.
	int32_t _fill_mode;
};

// A slider shown as its value tip in a plate, with arrows while hovered:
// dragged like the others, for values read better as a number.
class GLView_TextSlider : public GLView_Slider {
public:
	GLView_TextSlider(int horizontal, float min, float max);
	void DrawBase() override;
	void DrawWidget() override;
	void DrawTransient() override;
};

// An on/off switch bound to a toggled port: a press writes the opposite of
// the value the host last sent (0 or 1) and touches the port until the
// release. Like the knob it shows the host's value, not its own guess.
// Made and owned like a knob; GUI thread only.
class GLView_Toggle : public GLView {
public:
	GLView_Toggle();
	void Bind(const Gui* gui, uint32_t port);
	// A hook for subclasses; the base does nothing and nothing in the
	// framework calls it (the state is the port's value).
	virtual void set_state(bool on);
	// The host's value of the port is not 0.
	virtual bool get_state();
	virtual void SetCaption(const char* caption);
	void MouseDown(GLPoint gl, GLPoint pixel) override;
	void MouseUp(GLPoint p) override;
	void DrawBase() override;
	void DrawWidget() override;
	void DrawTransient() override;

	LV2UI_Write_Function _write_function;
	LV2UI_Controller _controller;
	uint32_t _port;
	GLTouchFunction _touch_function;
	LV2UI_Feature_Handle _touch_handle;
	uint32_t _touch_port;
	std::string _caption;
};

// A button that writes a set of port values at the press: a preset of a
// few controls, or one choice of a row. No touch is sent (a preset is not
// a gesture). Ports 0..127; made and owned like a knob; GUI thread only.
class GLView_PresetButton : public GLView {
public:
	static const float UNUSED;    // a port the button leaves alone
	GLView_PresetButton();
	void Bind(const Gui* gui);
	// Ports past 127 are ignored; a second pair for a port replaces the first.
	virtual void add_value_pair(uint32_t port, float value);
	// The label is the decorator (copied).
	virtual void SetLabel(const char* label);
	// A hook for subclasses; the base does nothing and nothing calls it.
	virtual void pre_button_event();
	void MouseDown(GLPoint gl, GLPoint pixel) override;
	void MouseUp(GLPoint p) override;
	void DrawBase() override;
	void DrawWidget() override;
	void DrawTransient() override;
	void write(uint32_t port, float value);

	LV2UI_Write_Function _write_function;   // the host's, borrowed; null until Bind
	LV2UI_Controller _controller;
	float _values[128];           // by port; UNUSED where the button writes nothing
};

// A preset button held down: the press writes its values, the release
// writes back what the host had before the press (a bypass to listen while
// held). Only the release puts the values back.
class GLView_MomentaryButton : public GLView_PresetButton {
public:
	GLView_MomentaryButton();
	void MouseDown(GLPoint gl, GLPoint pixel) override;
	void MouseUp(GLPoint p) override;
	void DrawBase() override;
	void DrawWidget() override;
	void DrawTransient() override;
	float _saved[128];            // the host's values at the press
};

// One line of a GLView_Menu, made and owned by the menu: a press (and the
// release that ends a drag onto it) writes its value to its port through
// the root and closes the menu.
class GLView_Menu_Item : public GLView {
public:
	GLView_Menu_Item();
	void DrawWidget() override;
	void DrawTransient() override;
	void MouseDown(GLPoint gl, GLPoint pixel) override;
	void MouseUp(GLPoint p) override;
	int32_t _port;
	float _value;
	const char* _label;    // not copied: a string that outlives the menu (a literal)
};

// A pop-up list shown as a dialog, the member of a GLView_MenuSelector.
// Items stack downward from the menu's location, one 18-pixel line each;
// a press outside every item is not the menu's, so the root pops it.
class GLView_Menu : public GLView_Dialog {
public:
	GLView_Menu();
	// label is kept, not copied (see GLView_Menu_Item); port is a port number.
	void AddItem(const char* label, float port, float value);
	bool ContainsPoint(GLPoint p) override;
	void DrawWidget() override;
	float _next_offset;    // GL units below the first item where the next goes
};

// A labelled plate that opens its menu on a press, for a choice port with
// more values than fit as buttons. The menu is a member, shown over the
// page with PushDialog.
class GLView_MenuSelector : public GLView {
public:
	GLView_MenuSelector();
	~GLView_MenuSelector() override;
	// The menu opens where the selector stood when the last item was added,
	// so items are added after the selector is in the tree and placed;
	// width is the menu's, in GL units.
	void AddItem(const char* label, float port, float value, float width);
	void DrawBase() override;
	void DrawWidget() override;
	void DrawTransient() override;
	void MouseDown(GLPoint gl, GLPoint pixel) override;
	GLView_Menu _menu;
};

// A line of text (its decorator) in its colour; never hit, so a caption
// over a control leaves the control its pointer.
class GLView_Caption : public GLView {
public:
	GLView_Caption();
	void SetScale(float s) override;
	void SetTextScale(float s) override;
	void DrawWidget() override;
	bool ContainsPoint(GLPoint) override { return false; }
	// ALIGN_START (the default), ALIGN_CENTER or ALIGN_END of the drawing utilities.
	virtual void SetAlignment(int align);
	// A caption of text in colour at the given text scale, placed at `at`
	// and added to parent, which owns it.
	static GLView_Caption* Add(GLView* parent, const char* text, const GLColor& colour, float text_scale, GLPoint at,
	                           int align);
	int _alignment;
};

// A rounded panel in the still layer behind a group of controls; its
// children's still layers are drawn over it.
class GLView_DecoratorBox : public GLView {
public:
	GLView_DecoratorBox();
	void DrawBase() override;
	// Rounded corners: 0 all, 1 top, 2 bottom, 3 right, 4 left, other values
	// no panel.
	int32_t _style;
};

// A vertical bar meter over 60 dB with marks at 0, -3, -6, -12 ... -60 dB.
// The owning view writes _level from the meter port's values as they come
// (port_event); the bar is drawn each display pass, with no ballistics of
// its own.
class GLView_DB60Meter : public GLView {
public:
	GLView_DB60Meter();
	void DrawBase() override;
	void DrawTransient() override;
	// Fill of the bar (0..1) for a linear level: 0 at -60 dB and below, 1 at
	// 0 dB and above.
	static float fill_of(float level);
	float _level;    // linear
};

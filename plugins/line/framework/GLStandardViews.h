// Standard controls of the framework: knob, sliders, toggles and buttons,
// menus, captions, decorator boxes and the 60 dB level meter.
#pragma once

#include "framework/GLBaseView.h"
#include "framework/GLView.h"

#include <lv2/ui/ui.h>

#include <string>

struct Gui;

float co_to_db(float c);
float db_to_co(float db);
void clamp_to_range(float* value, float low, float high);

typedef void (*GLTouchFunction)(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed);

class GLView_Knob : public GLView {
public:
	static const float NO_CLAMP;
	static int32_t _dragging_index;

	GLView_Knob();
	GLView_Knob(float min, float max);
	void Init(float min, float max);
	// Binds the control to a port with the GUI record's write function and touch interface.
	void Bind(const Gui* gui, uint32_t port);

	virtual float percent_to_value(float position);
	virtual void SetSensitivity(float s);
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

	void write(uint32_t port, float value);
	void touch(bool grabbed);
	float value_to_percent(float v);

	LV2UI_Write_Function _write_function;
	LV2UI_Controller _controller;
	uint32_t _port;
	uint32_t _companion_port;
	GLTouchFunction _touch_function;
	LV2UI_Feature_Handle _touch_handle;
	uint32_t _touch_port;
	float (*_percent_to_value)(float);
	float (*_value_to_percent)(float);
	bool _reset_on_double_click;
	float _default_value;
	GLPoint _drag_anchor;
	GLPoint _last_mouse;
	GLColor _knob_color;
	float _min, _max;
	float _clamp_low, _clamp_high;
	float _position;
	bool _horizontal;
	bool _percent_display;
	bool _db_display;
	bool _show_unit;
	float _sensitivity;

private:
	void reset_members();
};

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
	int32_t _fill_mode;
};

class GLView_TextSlider : public GLView_Slider {
public:
	GLView_TextSlider(int horizontal, float min, float max);
	void DrawBase() override;
	void DrawWidget() override;
	void DrawTransient() override;
};

class GLView_Toggle : public GLView {
public:
	GLView_Toggle();
	void Bind(const Gui* gui, uint32_t port);
	virtual void set_state(bool on);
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

class GLView_PresetButton : public GLView {
public:
	static const float UNUSED;
	GLView_PresetButton();
	void Bind(const Gui* gui);
	virtual void add_value_pair(uint32_t port, float value);
	virtual void SetLabel(const char* label);
	virtual void pre_button_event();
	void MouseDown(GLPoint gl, GLPoint pixel) override;
	void MouseUp(GLPoint p) override;
	void DrawBase() override;
	void DrawWidget() override;
	void DrawTransient() override;
	void write(uint32_t port, float value);

	LV2UI_Write_Function _write_function;
	LV2UI_Controller _controller;
	float _values[128];
};

class GLView_MomentaryButton : public GLView_PresetButton {
public:
	GLView_MomentaryButton();
	void MouseDown(GLPoint gl, GLPoint pixel) override;
	void MouseUp(GLPoint p) override;
	void DrawBase() override;
	void DrawWidget() override;
	void DrawTransient() override;
	float _saved[128];
};

class GLView_Menu_Item : public GLView {
public:
	GLView_Menu_Item();
	void DrawWidget() override;
	void DrawTransient() override;
	void MouseDown(GLPoint gl, GLPoint pixel) override;
	void MouseUp(GLPoint p) override;
	int32_t _port;
	float _value;
	const char* _label;
};

class GLView_Menu : public GLView_Dialog {
public:
	GLView_Menu();
	void AddItem(const char* label, float port, float value);
	bool ContainsPoint(GLPoint p) override;
	void DrawWidget() override;
	float _next_offset;
};

class GLView_MenuSelector : public GLView {
public:
	GLView_MenuSelector();
	~GLView_MenuSelector() override;
	void AddItem(const char* label, float port, float value, float width);
	void DrawBase() override;
	void DrawWidget() override;
	void DrawTransient() override;
	void MouseDown(GLPoint gl, GLPoint pixel) override;
	GLView_Menu _menu;
};

class GLView_Caption : public GLView {
public:
	GLView_Caption();
	void SetScale(float s) override;
	void SetTextScale(float s) override;
	void DrawWidget() override;
	bool ContainsPoint(GLPoint) override { return false; }
	virtual void SetAlignment(int align);
	int _alignment;
};

class GLView_DecoratorBox : public GLView {
public:
	GLView_DecoratorBox();
	void DrawBase() override;
	int32_t _style;
};

class GLView_DB60Meter : public GLView {
public:
	GLView_DB60Meter();
	void DrawBase() override;
	void DrawTransient() override;
	// Fill of the bar (0..1) for a linear level.
	static float fill_of(float level);
	float _level;
};

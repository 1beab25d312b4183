// Root view of every GUI of the line and the modal dialogs it shows.
#pragma once

#include "framework/GLAnimator.h"
#include "framework/GLView.h"
#include "framework/gl.h"

#include <lv2/ui/ui.h>

#include <string>

struct Gui;

class GLView_Dialog : public GLView {
public:
	GLView_Dialog();
	void Show() override;
	float _fade;
	GLAnimator_Translator _translator;
};

class GLView_MessageDialog : public GLView_Dialog {
public:
	void DrawWidget() override;
	// A press that no child of the dialog takes dismisses it.
	void MouseDown(GLPoint gl, GLPoint pixel) override;
	std::string _lines[5];
};

class GLView_BaseView : public GLView {
public:
	enum { PORT_COUNT = 128 };

	GLView_BaseView(const char* title, float width, float height);
	~GLView_BaseView() override;

	// Process-wide host settings of the library (set during instantiation).
	static void SetBackgroundColor(uint32_t rgba);
	static void SetContrastColor(uint32_t rgba);
	static void SetHostTheme(bool flat, bool boxy);
	static GLColor mHostColor;
	static GLColor mHostContrastColor;
	static bool mHostBoxyTheme;
	static bool mHostFlatTheme;

	// The host's port write (from the GUI record); WritePort goes through it.
	void BindHost(const Gui* gui);
	void WritePort(uint32_t port, float value) override;
	LV2UI_Write_Function _host_write;
	LV2UI_Controller _host_controller;

	virtual void DrawBaseBase();
	virtual void PortEvent(uint32_t port, uint32_t buffer_size, uint32_t format, const void* buffer) = 0;
	virtual void set_value(uint32_t port, float value, bool redraw);

	// Entry points of the GUI glue.
	void onReshape(float width, float height);
	void SetSampleRate(float rate) { _sample_rate = rate; }
	void onMotion(float x, float y);
	void onMouse(int button, bool press, int x, int y);
	void onKeyboard(bool press, unsigned key);
	void onSpecial(bool press, unsigned key);
	void onDisplay();
	void SetupGL();
	void SetEventTimestamp(uint32_t ms) { _timestamp = ms; }
	void SetModifierState(uint32_t mods) { _modifiers = mods; }
	// Releases the GL objects (with the window's context current).
	void ReleaseGL();
	// Converts a window pixel (after the letterbox offset) to GL units.
	GLPoint PixelToGL(GLPoint pixel);

	GLView* Page() override { return this; }
	float get_current_value(uint32_t port) override;
	bool ContainsPoint(GLPoint) override { return true; }
	void MouseDown(GLPoint gl, GLPoint pixel) override;
	void MouseUp(GLPoint gl) override;
	void MouseMoved(GLPoint pixel) override;
	void WheelMoved(float delta) override;
	void KeyDown(unsigned char key) override;
	bool DoubleClick() override { return _double_click; }
	uint32_t EventTimestamp() override { return _timestamp; }
	void SetHighlight(bool) override;
	GLView* HighlightControl() override { return _highlight; }
	GLView* KeyFocusControl() override { return _key_focus; }
	GLView* MouseFocusControl() override { return _mouse_focus; }
	void SetHighlightControl(GLView* v) override { _highlight = v; }
	void SetKeyFocusControl(GLView* v) override { _key_focus = v; }
	void SetMouseFocusControl(GLView* v) override;
	uint32_t GetModifiers() override { return _modifiers; }
	uint32_t GetButtons() override { return _buttons; }
	GLDrawingUtils* DrawingUtils() override { return _utils; }
	float WindowWidth() override { return (float)_window_width; }
	float WindowHeight() override { return (float)_window_height; }
	float OnePixel() override { return _one_pixel; }
	float GL_Width() override { return _gl_width; }
	float GL_Right() override { return _gl_right; }
	float GL_Left() override { return _gl_left; }
	float GL_Top() override { return _gl_top; }
	float GL_Btm() override { return _gl_bottom; }
	GLColor HostColor() override { return mHostColor; }
	GLColor ContrastColor() override { return mHostContrastColor; }
	bool BoxyTheme() override { return mHostBoxyTheme; }
	bool FlatTheme() override { return mHostFlatTheme; }
	void PushMessageDialog(const char* l1, const char* l2, const char* l3, const char* l4, const char* l5) override;
	void PushDialog(GLView_Dialog* d) override;
	void PopDialog(bool outside) override;

	GLDrawingUtils* _utils;
	GLView* _highlight;
	GLView* _key_focus;
	GLView* _mouse_focus;
	int32_t _window_width, _window_height;
	int32_t _rendered_width, _rendered_height;
	int32_t _design_width, _design_height;
	std::string _title;
	uint32_t _modifiers;
	uint32_t _buttons;
	uint32_t _timestamp;
	bool _double_click;
	uint32_t _last_press;
	float _one_pixel;
	float _gl_width, _gl_right, _gl_left, _gl_top, _gl_bottom;
	GLView_MessageDialog _message_dialog;
	GLView_Dialog* _dialog;
	float _port_values[PORT_COUNT];
	float _letterbox_x, _letterbox_y;
	GLuint _framebuffer, _base_texture, _widget_texture;
	int _frames;   // display passes so far

private:
	void render_layer_quad(GLuint texture);
	void update_letterbox(int* vx, int* vy, int* vw, int* vh);
};

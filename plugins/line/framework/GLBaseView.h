// Root view of every GUI of the line and the modal dialogs it shows.
//
// Threads: the host's GUI thread only. The GUI glue (gui.cc) makes the root
// in instantiate (each plug-in's SetBaseView), feeds it port values from the
// host's port_event, and calls its entry points (display, reshape, pointer,
// keys) from the window's callbacks, which run inside the host's idle call;
// display and reshape run with the window's GL context current.
#pragma once

#include "framework/GLAnimator.h"
#include "framework/GLView.h"
#include "framework/gl.h"

#include <lv2/ui/ui.h>

#include <string>

struct Gui;

// A view shown over the page by PushDialog; the root draws it after the
// page and sends it the presses. Not a child of the root: whoever pushes a
// dialog owns it (the root's own message dialog is a member).
class GLView_Dialog : public GLView {
public:
	GLView_Dialog();
	// Starts the fade-in again from clear each time it is pushed.
	void Show() override;
	float _fade;                        // 0..1, advanced by the dialog's own drawing
	GLAnimator_Translator _translator;  // the slide the dialog may animate in with
};

// The root's notice of up to five centred lines over a darkened page
// (PushMessageDialog). A member of the root; its lines are copies.
class GLView_MessageDialog : public GLView_Dialog {
public:
	void DrawWidget() override;
	// A press that no child of the dialog takes dismisses it.
	void MouseDown(GLPoint gl, GLPoint pixel) override;
	std::string _lines[5];
};

// The page: the root of a plug-in's view tree and the one view that talks
// to the glue. It owns its child views (deleted with it), the drawing
// utilities, the off-screen framebuffer and its two layer textures (made at
// the first display, in the window's GL context) and the port values the
// host sent. The host's write function and controller are borrowed from the
// GUI record for the GUI's lifetime. The glue deletes the root at clean-up,
// after ReleaseGL in the window's context.
class GLView_BaseView : public GLView {
public:
	enum { PORT_COUNT = 128 };

	GLView_BaseView(const char* title, float width, float height);
	~GLView_BaseView() override;

	// Host settings shared by every GUI of the library in the process (the
	// glue sets them at each instantiation, before SetBaseView: the last
	// instantiation's settings hold for all).
	// Colours as the host's options give them, 0xRRGGBBAA; a colour that is
	// not opaque is ignored (the last opaque one, or the default, holds).
	static void SetBackgroundColor(uint32_t rgba);
	static void SetContrastColor(uint32_t rgba);
	static void SetHostTheme(bool flat, bool boxy);
	static GLColor mHostColor;
	static GLColor mHostContrastColor;
	static bool mHostBoxyTheme;
	static bool mHostFlatTheme;

	// The host's port write (from the GUI record); WritePort goes through it.
	// Every root view binds in its constructor; until then writes are dropped.
	void BindHost(const Gui* gui);
	void WritePort(uint32_t port, float value) override;
	LV2UI_Write_Function _host_write;
	LV2UI_Controller _host_controller;

	// The panel under the page's own still layer (colour, texture, logo, title).
	virtual void DrawBaseBase();
	// What the host's port_event brings (buffer never null), on the GUI
	// thread between display passes: each plug-in reads control values and
	// display messages here, mostly into set_value.
	virtual void PortEvent(uint32_t port, uint32_t buffer_size, uint32_t format, const void* buffer) = 0;
	// Keeps a port's value (ports below PORT_COUNT), asks for the controls'
	// layer again when redraw is set, and tells the tree (PortValueChanged).
	virtual void set_value(uint32_t port, float value, bool redraw);

	// Entry points of the GUI glue, called from the window's callbacks during
	// idle. Pointer input is ignored until the first display has made the
	// drawing utilities. onDisplay draws the three passes, under the
	// library's drawing lock (the glue holds it) with the context current.
	// The window's new size in pixels; the layers are drawn anew at the next
	// display, and the page keeps its design aspect, letterboxed.
	void onReshape(float width, float height);
	void SetSampleRate(float rate) { _sample_rate = rate; }
	void onMotion(float x, float y);
	void onMouse(int button, bool press, int x, int y);
	void onKeyboard(bool press, unsigned key);
	void onSpecial(bool press, unsigned key);
	void onDisplay();
	// Projection of the page in GL units and the framework's blending.
	void SetupGL();
	void SetEventTimestamp(uint32_t ms) { _timestamp = ms; }
	void SetModifierState(uint32_t mods) { _modifiers = mods; }
	// Releases the GL objects and the drawing utilities; the glue calls it at
	// clean-up with the window's context current, before deleting the root
	// (the destructor without a context only forgets the texture names).
	void ReleaseGL();
	// Converts a window pixel (after the letterbox offset) to GL units.
	GLPoint PixelToGL(GLPoint pixel);

	GLView* Page() override { return this; }
	// 0 for a port the host has not sent yet, and for ports past PORT_COUNT.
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

	// Owned: made at the first display, freed by ReleaseGL or the destructor.
	GLDrawingUtils* _utils;
	// Not owned: views of the tree (or the shown dialog) the root points at.
	GLView* _highlight;
	GLView* _key_focus;
	GLView* _mouse_focus;
	int32_t _window_width, _window_height;       // pixels, from the last reshape
	int32_t _rendered_width, _rendered_height;   // the size the still layer was drawn at
	int32_t _design_width, _design_height;       // the plug-in's size; fixes the aspect
	std::string _title;
	uint32_t _modifiers;
	uint32_t _buttons;
	uint32_t _timestamp;
	bool _double_click;
	uint32_t _last_press;        // ms of the last press, for the double click
	float _one_pixel;            // GL units per pixel of the design size
	float _gl_width, _gl_right, _gl_left, _gl_top, _gl_bottom;
	GLView_MessageDialog _message_dialog;
	GLView_Dialog* _dialog;      // the shown dialog, not owned; null: none
	float _port_values[PORT_COUNT];   // the host's last value of each port (0 until sent)
	float _letterbox_x, _letterbox_y; // pixels of border on each side of the page (sideways, up and down)
	GLuint _framebuffer, _base_texture, _widget_texture;
	int _frames;   // display passes so far

private:
	void render_layer_quad(GLuint texture);
	void update_letterbox(int* vx, int* vy, int* vw, int* vh);
};

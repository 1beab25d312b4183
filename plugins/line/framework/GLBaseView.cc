/*
 * Draws a plugin window in cached layers and routes input to its child views and dialogs.
 * onDisplay paints the background into one texture when the window size changes, copies it under
 * the widgets into a second when a redraw is pending, and puts the second on screen each frame,
 * with transient drawing and the open dialog on top. Mouse positions lose the letterbox offset
 * found by the last onDisplay before they are routed. Port values come in through set_value and go
 * out through WritePort.
 */
#include "framework/GLBaseView.h"

#include "framework/GLDrawingUtils.h"
#include "framework/gui.h"

#include <cstdio>
#include <cstring>

// Static, so one theme is shared by all windows of this class in the process.
GLColor GLView_BaseView::mHostColor(0.8f, 0.8f, 0.7f, 1.0f);
GLColor GLView_BaseView::mHostContrastColor(0.75f, 0.45f, 0.1f, 1.0f);
bool GLView_BaseView::mHostBoxyTheme = false;
bool GLView_BaseView::mHostFlatTheme = false;

// ------------------------------------------------------------ dialogs

GLView_Dialog::GLView_Dialog() : _fade(0.0f) {}

void GLView_Dialog::Show()
{
	GLView::Show();
	_fade = 0.0f;
	_translator.Reset();
}

void GLView_MessageDialog::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	if (!du)
		return;
	const float px = OnePixel();
	// The fade advances per drawn frame, not by the clock: about 20 frames take it from clear to
	// opaque.
	if (_fade < 1.0f)
		_fade += 0.05f;
	glColor4f(0, 0, 0, _fade);
	du->DrawRect(GL_Right(), GL_Top());
	// The slide is not popped here: panel, text and children move with it, and the push and pop
	// around DrawWidget in onDisplay confine it.
	_translator.ApplyGL();
	HostColor().Apply();
	du->DrawRect(GL_Right(), GL_Top());
	glPushMatrix();
	glScalef(9 * px, 9 * px, 1);
	const float ys[5] = {7.2f, 4.2f, 2.4f, 0.6f, -1.2f};
	const float alphas[5] = {0.9f, 0.7f, 0.8f, 0.8f, 0.8f};
	for (int i = 0; i < 5; ++i) {
		glPushMatrix();
		glTranslatef(0, ys[i], 0);
		glColor4f(1, 1, 1, alphas[i]);
		du->DrawText(_lines[i].c_str(), ALIGN_CENTER);
		glPopMatrix();
	}
	glPopMatrix();
	DrawChildren();
}

void GLView_MessageDialog::MouseDown(GLPoint gl, GLPoint pixel)
{
	GLPoint local = gl;
	// Children are placed in the dialog's own coordinates, so the point is converted before they
	// are tested.
	TranslatePointIn(local);
	for (GLView* v = _first_child; v; v = v->_next)
		if (v->ContainsPoint(local)) {
			v->MouseDown(local, pixel);
			return;
		}
	PopDialog(false);
}

// ---------------------------------------------------------- root view

GLView_BaseView::GLView_BaseView(const char* title, float width, float height)
	: _host_write(nullptr), _host_controller(nullptr), _utils(nullptr), _highlight(nullptr), _key_focus(nullptr), _mouse_focus(nullptr),
	  _window_width((int32_t)width), _window_height((int32_t)height), _rendered_width(0), _rendered_height(0),
	  _design_width((int32_t)width), _design_height((int32_t)height), _title(title ? title : ""), _modifiers(0),
	  _buttons(0), _timestamp(0), _double_click(false), _last_press(0), _dialog(nullptr), _letterbox_x(0.0f),
	  _letterbox_y(0.0f), _framebuffer(0), _base_texture(0), _widget_texture(0), _frames(0)
{
	// GL space is 2 units high for any design size: a 400 x 200 design spans x from -2 to 2, and
	// one design pixel is 0.01.
	_one_pixel = 2.0f / height;
	_gl_width = 2.0f * width / height;
	_gl_right = _gl_width / 2.0f;
	_gl_left = -_gl_width / 2.0f;
	_gl_top = 1.0f;
	_gl_bottom = -1.0f;
	std::memset(_port_values, 0, sizeof _port_values);
	_message_dialog._parent = this;
}

GLView_BaseView::~GLView_BaseView()
{
	if (_utils) {
		// Without the window's context the texture names cannot be released
		// safely here; forget them (the context's destruction frees them).
		std::memset(_utils->_images, 0, sizeof _utils->_images);
		for (auto& g : _utils->_glyphs)
			g.texture = 0;
		delete _utils;
	}
	_message_dialog._parent = nullptr;
}

void GLView_BaseView::BindHost(const Gui* gui)
{
	_host_write = gui->write_function;
	_host_controller = gui->controller;
}

void GLView_BaseView::WritePort(uint32_t port, float value)
{
	// Nothing is sent until BindHost has supplied a write function. Protocol 0 is LV2's plain
	// float control write; the copy in _port_values is not touched.
	if (_host_write)
		_host_write(_host_controller, port, sizeof(float), 0, &value);
}

void GLView_BaseView::ReleaseGL()
{
	// Needs the window's GL context to be current, unlike the destructor. With _utils null, mouse
	// input is ignored until the next onDisplay.
	delete _utils;
	_utils = nullptr;
	if (_framebuffer)
		glDeleteFramebuffers(1, &_framebuffer);
	GLuint tex[2] = {_base_texture, _widget_texture};
	glDeleteTextures(2, tex);
	_framebuffer = _base_texture = _widget_texture = 0;
}

static GLColor color_from_rgba(uint32_t rgba)
{
	// The layout is 0xRRGGBBAA, and alpha is fixed at 1: 0xFF8000FF gives red 1, green about 0.5
	// and blue 0.
	return GLColor(((rgba >> 24) & 255) / 255.0f, ((rgba >> 16) & 255) / 255.0f, ((rgba >> 8) & 255) / 255.0f, 1.0f);
}

void GLView_BaseView::SetBackgroundColor(uint32_t rgba)
{
	// Only a fully opaque colour is accepted; with any other alpha byte the previous colour stays.
	if ((rgba & 0xFF) == 0xFF)
		mHostColor = color_from_rgba(rgba);
}

void GLView_BaseView::SetContrastColor(uint32_t rgba)
{
	if ((rgba & 0xFF) == 0xFF)
		mHostContrastColor = color_from_rgba(rgba);
}

void GLView_BaseView::SetHostTheme(bool flat, bool boxy)
{
	mHostFlatTheme = flat;
	mHostBoxyTheme = boxy;
}

float GLView_BaseView::get_current_value(uint32_t port)
{
	return port < PORT_COUNT ? _port_values[port] : 0.0f;
}

void GLView_BaseView::set_value(uint32_t port, float value, bool redraw)
{
	// A pending redraw is kept even if this call asks for none; onDisplay clears it. The value is
	// stored before PortValueChanged runs, so an override reads the new one.
	_redraw = _redraw || redraw;
	if (port < PORT_COUNT)
		_port_values[port] = value;
	PortValueChanged(port);
}

void GLView_BaseView::SetupGL()
{
	glMatrixMode(GL_PROJECTION);
	glLoadIdentity();
	glOrtho(_gl_left, _gl_right, _gl_bottom, _gl_top, -1.0, 1.0);
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
	glEnable(GL_BLEND);
	glBlendEquation(GL_FUNC_ADD);
	glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	glEnable(GL_TEXTURE_2D);
}

void GLView_BaseView::onReshape(float width, float height)
{
	_window_width = (int32_t)width;
	_window_height = (int32_t)height;
}

void GLView_BaseView::update_letterbox(int* vx, int* vy, int* vw, int* vh)
{
	// Finds the largest centred rectangle with the design's proportions: a 400 x 200 design in a
	// 600 x 600 window gets 600 x 300, with 150 pixels left above and below.
	const float a = (float)_design_width / (float)_design_height;
	int w, h;
	if ((float)_window_width / (float)_window_height <= a) {
		w = _window_width;
		h = (int)(_window_width / a);
	} else {
		w = (int)(a * _window_height);
		h = _window_height;
	}
	_letterbox_x = (_window_width - w) / 2.0f;
	_letterbox_y = (_window_height - h) / 2.0f;
	*vx = (int)_letterbox_x;
	*vy = (int)_letterbox_y;
	*vw = w;
	*vh = h;
}

GLPoint GLView_BaseView::PixelToGL(GLPoint p)
{
	// p is already relative to the letterbox. Pixel y grows downwards and GL y upwards, hence the
	// negative factor: in the 600 x 300 area above, pixel (300, 75) becomes (0, 0.5).
	const float x = _gl_left + p.x / ((_window_width - 2.0f * _letterbox_x) / (_gl_right - _gl_left));
	const float y = _gl_top + p.y / ((_window_height - 2.0f * _letterbox_y) * -0.5f);
	return GLPoint(x, y);
}

void GLView_BaseView::render_layer_quad(GLuint texture)
{
	// With blending off the layer replaces what lies below, alpha included, instead of mixing with
	// it.
	glDisable(GL_BLEND);
	glColor4f(1, 1, 1, 1);
	glBindTexture(GL_TEXTURE_2D, texture);
	glBegin(GL_QUADS);
	glTexCoord2f(0, 0);
	glVertex2f(_gl_left, _gl_bottom);
	glTexCoord2f(1, 0);
	glVertex2f(_gl_right, _gl_bottom);
	glTexCoord2f(1, 1);
	glVertex2f(_gl_right, _gl_top);
	glTexCoord2f(0, 1);
	glVertex2f(_gl_left, _gl_top);
	glEnd();
	glEnable(GL_BLEND);
}

static void make_layer_texture(GLuint tex, int w, int h)
{
	glBindTexture(GL_TEXTURE_2D, tex);
	// GL's default minifying filter expects mipmaps, which these textures do not have.
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
}

static void check_framebuffer()
{
	if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
		std::printf("ERROR::FRAMEBUFFER:: Framebuffer is not complete!\n");
}

void GLView_BaseView::onDisplay()
{
	if (!_utils) {
		_utils = new GLDrawingUtils(_one_pixel);
		glGenFramebuffers(1, &_framebuffer);
		GLuint tex[2];
		glGenTextures(2, tex);
		_base_texture = tex[0];
		_widget_texture = tex[1];
	}
	// The layers are twice the design size whatever the window measures; the final quad scales
	// them to fit.
	const int lw = 2 * _design_width, lh = 2 * _design_height;
	bool widget_layer = _redraw;
	if (_window_width != _rendered_width || _window_height != _rendered_height) {
		glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
		make_layer_texture(_base_texture, lw, lh);
		make_layer_texture(_widget_texture, lw, lh);
		_rendered_width = _window_width;
		_rendered_height = _window_height;
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _base_texture, 0);
		check_framebuffer();
		SetupGL();
		glViewport(0, 0, lw, lh);
		DrawBaseBase();
		glPushMatrix();
		DrawBase();
		glPopMatrix();
		// The widget layer starts as a copy of the base, so a new base forces it to be painted
		// again.
		widget_layer = true;
	}
	if (widget_layer) {
		glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _widget_texture, 0);
		check_framebuffer();
		SetupGL();
		glViewport(0, 0, lw, lh);
		render_layer_quad(_base_texture);
		// Colours still mix by source alpha, but alpha now adds up. Under SetupGL's blending, a
		// half-transparent widget over an opaque base would lower the layer's alpha to 0.5 * 0.5 +
		// 0.5 * 1 = 0.75.
		glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
		glPushMatrix();
		DrawWidget();
		glPopMatrix();
		_redraw = false;
	}
	// From here on the window itself is drawn, every frame, so transient drawing and dialogs can
	// change without repainting the layers.
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	glDrawBuffer(GL_BACK);
	glDisable(GL_DEPTH_TEST);
	SetupGL();
	int vx, vy, vw, vh;
	update_letterbox(&vx, &vy, &vw, &vh);
	glViewport(vx, vy, vw, vh);
	render_layer_quad(_widget_texture);
	glPushMatrix();
	DrawTransient();
	glPopMatrix();
	if (_dialog) {
		glPushMatrix();
		_dialog->DrawWidget();
		glPopMatrix();
		glPushMatrix();
		_dialog->DrawTransient();
		glPopMatrix();
	}
	++_frames;
}

void GLView_BaseView::DrawBaseBase()
{
	const float px = _one_pixel;
	glClearColor(mHostColor.r, mHostColor.g, mHostColor.b, 1.0f);
	glClear(GL_COLOR_BUFFER_BIT);
	glPushMatrix();
	glScalef(_scale, _scale, 1);
	PANEL_CREAM.Apply();
	_utils->DrawRect(_gl_right, _gl_top);
	glPushMatrix();
	OPAQUE_WHITE.ApplyWithAlphaMod(0.2f);
	glScalef(4, 1, 1);
	_utils->SubtractTexture(201);
	glPopMatrix();
	glPushMatrix();
	DrawBase();
	glPopMatrix();
	glPushMatrix();
	OPAQUE_WHITE.Apply();
	glTranslatef(_gl_left + 27 * px, _gl_top - 22 * px, 0);
	glScalef(15 * px, 15 * px, 1);
	_utils->DrawLogo();
	glPopMatrix();
	glPushMatrix();
	glColor4f(0, 0, 0, 0.8f);
	glTranslatef(_gl_left + 48 * px, _gl_top - 22 * px, 0);
	glScalef(10 * px, 10 * px, 1);
	_utils->DrawText(_title.c_str(), ALIGN_START);
	glPopMatrix();
	// Texturing is off so that the plain vertex colours show: a black shade that fades from the
	// bottom edge to nothing at the top.
	glDisable(GL_TEXTURE_2D);
	glBegin(GL_QUADS);
	glColor4f(0, 0, 0, 0.3f);
	glVertex2f(_gl_left, -_half_height);
	glColor4f(0, 0, 0, 0.25f);
	glVertex2f(_gl_right, -_half_height);
	glColor4f(0, 0, 0, 0.0f);
	glVertex2f(_gl_right, _half_height);
	glVertex2f(_gl_left, _half_height);
	glEnd();
	glEnable(GL_TEXTURE_2D);
	glPopMatrix();
}

void GLView_BaseView::onMotion(float x, float y)
{
	// The letterbox offsets are first worked out in onDisplay, which also creates _utils, so
	// earlier events are dropped.
	if (!_utils)
		return;
	MouseMoved(GLPoint(x - _letterbox_x, y - _letterbox_y));
}

void GLView_BaseView::onMouse(int button, bool press, int x, int y)
{
	if (!_utils)
		return;
	_buttons = (uint32_t)button;
	const GLPoint pixel((float)(int)(x - _letterbox_x), (float)(int)(y - _letterbox_y));
	const GLPoint gl = PixelToGL(pixel);
	if (press) {
		// A press 1 to 199 timestamp units after the last one is a double click; the flag holds
		// only during MouseDown. The unsigned difference stays right when the timestamp wraps.
		const uint32_t diff = _timestamp - _last_press;
		_double_click = diff >= 1 && diff <= 199;
		MouseDown(gl, pixel);
		_double_click = false;
		_last_press = _timestamp;
	} else {
		MouseUp(gl);
	}
}

void GLView_BaseView::onKeyboard(bool, unsigned key)
{
	KeyDown((unsigned char)(key & 0xFF));
}

void GLView_BaseView::onSpecial(bool, unsigned)
{
	std::printf("GLView_BaseView::KeyDown, doing nothing\n");
}

void GLView_BaseView::KeyDown(unsigned char)
{
	std::printf("GLView_BaseView::KeyDown, doing nothing\n");
}

void GLView_BaseView::MouseDown(GLPoint gl, GLPoint pixel)
{
	// An open dialog is modal: a press outside it closes it and is used up, so no child below sees
	// it.
	if (_dialog) {
		if (_dialog->ContainsPoint(gl))
			_dialog->MouseDown(gl, pixel);
		else
			PopDialog(true);
		return;
	}
	for (GLView* v = _first_child; v; v = v->_next)
		if (v->ContainsPoint(gl)) {
			v->MouseDown(gl, pixel);
			return;
		}
}

void GLView_BaseView::MouseUp(GLPoint gl)
{
	_buttons = 0;
	// The control with the mouse focus gets the release wherever it happens, so a drag may end
	// outside it.
	if (_mouse_focus)
		_mouse_focus->MouseUp(gl);
	else if (_dialog)
		_dialog->MouseUp(gl);
	else
		SetMouseFocus(false);
}

void GLView_BaseView::MouseMoved(GLPoint pixel)
{
	// Here the dialog comes before the mouse focus, the reverse of MouseUp. A focused control
	// receives pixels, not GL units.
	if (_dialog) {
		const GLPoint gl = PixelToGL(pixel);
		if (_dialog->ContainsPoint(gl)) {
			_dialog->FollowMouseFocus(gl);
		} else {
			SetHighlight(true);
			SetTooltip("");
			SetValtip("");
		}
	} else if (_mouse_focus) {
		_mouse_focus->MouseMoved(pixel);
	} else {
		const GLPoint gl = PixelToGL(pixel);
		SetTooltip("");
		SetValtip("");
		FollowMouseFocus(gl);
	}
}

void GLView_BaseView::WheelMoved(float delta)
{
	// The wheel goes to the highlighted view without a test of the pointer's position.
	if (_highlight)
		_highlight->WheelMoved(delta);
}

void GLView_BaseView::SetHighlight(bool)
{
	_highlight = nullptr;
}

void GLView_BaseView::SetMouseFocusControl(GLView* v)
{
	_mouse_focus = v;
	_redraw = true;
}

void GLView_BaseView::PushMessageDialog(const char* l1, const char* l2, const char* l3, const char* l4,
                                        const char* l5)
{
	const char* lines[5] = {l1, l2, l3, l4, l5};
	// All five lines are overwritten, null ones with an empty text, so nothing of an earlier
	// message remains.
	for (int i = 0; i < 5; ++i)
		_message_dialog._lines[i] = lines[i] ? lines[i] : "";
	PushDialog(&_message_dialog);
}

void GLView_BaseView::PushDialog(GLView_Dialog* d)
{
	// Dialogs do not stack: the open one is popped first. Pushing the same dialog again restarts
	// its fade and slide through Show.
	if (_dialog)
		PopDialog(false);
	d->_parent = this;
	d->SetHighlight(true);
	d->Show();
	_dialog = d;
}

void GLView_BaseView::PopDialog(bool)
{
	if (_dialog)
		_dialog->SetHighlight(false);
	// The dialog is let go but not deleted, so it can be pushed again.
	_dialog = nullptr;
}

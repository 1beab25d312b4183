/*
 * Implements the controls of the GUIs: knobs, sliders, toggles, buttons, menus, captions and a
 * level meter. Input travels in a loop: a mouse handler writes a value through the host's write
 * function, and a knob or slider moves only once PortValueChanged brings the value back as
 * _position and a formatted text. Drawing is split into DrawBase, DrawWidget and DrawTransient,
 * which work from _location, paint back to front and leave restoring the matrix to the caller. A
 * knob, toggle or preset button needs Bind before input, since it sends nothing without a write
 * function.
 */
#include "framework/GLStandardViews.h"

#include "framework/GLDrawingUtils.h"
#include "framework/gui.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

// A coefficient of 0.5 gives about -6 dB. 0 gives minus infinity and a negative one NaN, so a
// caller that needs a finite number must keep c above 0.
float co_to_db(float c)
{
	return 20.0f * std::log10(c);
}

// At -122 dB and below the result is exactly 0, so the bottom of a gain range is real silence and
// not a tiny factor; -20 gives 0.1. NaN fails the comparison and gives 0 too.
float db_to_co(float db)
{
	return db > -122.0f ? std::pow(10.0f, db * 0.05f) : 0.0f;
}

// NaN passes through unchanged, since both comparisons are false for it.
void clamp_to_range(float* value, float low, float high)
{
	if (*value < low)
		*value = low;
	else if (*value > high)
		*value = high;
}

namespace {
inline float pulse()
{
	return GLDrawingUtils::TimeMultiplier(1000);
}

// Leaves both outputs alone when the host offers no touch feature, so they must be null beforehand
// for the touch reports to be skipped.
void touch_from(const Gui* gui, GLTouchFunction* fn, LV2UI_Feature_Handle* handle)
{
	if (gui && gui->touch) {
		*fn = gui->touch->touch;
		*handle = gui->touch->handle;
	}
}

// The olive plate behind a horizontal control of half size hw x hh, with
// its label underneath; nothing for a control without a label.
void draw_label_plate(GLDrawingUtils* du, const char* label, float text_scale, float px, float hw, float hh)
{
	if (!label)
		return;
	glPushMatrix();
	// Moved 10 px down and made 16 px taller on each side, the plate reaches 6 px above the
	// control and 26 px below it. The next move puts the text 13 px under the control's lower
	// edge, midway in that strip.
	glTranslatef(0, -10 * px, 0);
	PANEL_OLIVE.Apply();
	du->DrawRoundRect(hw + 6 * px, hh + 16 * px, hh + 3 * px);
	glTranslatef(0, -hh - 3 * px, 0);
	glScalef(px * text_scale, px * text_scale, 1);
	glColor4f(0, 0, 0, 0.8f);
	du->DrawText(label, ALIGN_CENTER);
	glPopMatrix();
}
} // namespace

// ------------------------------------------------------------------ knob

const float GLView_Knob::NO_CLAMP = FLT_MAX;
// Port of the knob under the mouse, -1 for none. It is static, so all knobs and sliders share it.
int32_t GLView_Knob::_dragging_index = -1;

GLView_Knob::GLView_Knob() : _write_function(nullptr), _knob_color(OPAQUE_WHITE)
{
	_min = 0.0f;
	_max = 1.0f;
	reset_members();
}

GLView_Knob::GLView_Knob(float min, float max) : _write_function(nullptr), _knob_color(OPAQUE_WHITE)
{
	_min = min;
	_max = max;
	reset_members();
}

// Leaves the range, the write function and the colour to the callers. It clears the controller,
// the port and the touch data, so Init has to come before Bind, and before any other setting that
// should last.
void GLView_Knob::reset_members()
{
	_controller = nullptr;
	_port = 0;
	// 129 stands for no companion port; MouseMoved tests for this very number.
	_companion_port = 129;
	_touch_function = nullptr;
	_touch_handle = nullptr;
	_touch_port = 0;
	_percent_to_value = nullptr;
	_value_to_percent = nullptr;
	_reset_on_double_click = false;
	_default_value = 0.0f;
	_clamp_low = _clamp_high = NO_CLAMP;
	_position = 0.0f;
	_horizontal = false;
	_percent_display = false;
	_db_display = false;
	_show_unit = true;
	// Share of the range per pixel of drag: at 0.003 the full range takes about 333 pixels, or ten
	// times that with a fine-adjustment modifier held.
	_sensitivity = 0.003f;
	_dragging_index = -1;
}

void GLView_Knob::Init(float min, float max)
{
	_min = min;
	_max = max;
	reset_members();
}

// gui must not be null. Touch reports go out under the same port number as the values.
void GLView_Knob::Bind(const Gui* gui, uint32_t port)
{
	_write_function = gui->write_function;
	_controller = gui->controller;
	_port = port;
	_touch_port = port;
	touch_from(gui, &_touch_function, &_touch_handle);
}

// Without a mapping function the range is linear: -20 to 20 at 0.75 gives 10. A custom mapping
// needs both functions, each the inverse of the other, or the position coming back from the host
// would differ from the one the drag asked for.
float GLView_Knob::percent_to_value(float p)
{
	return _percent_to_value ? _percent_to_value(p) : _min + (_max - _min) * p;
}

// The linear form needs _min and _max to differ, as it divides by their distance. A reversed range
// works: from 10 down to 0, the value 2 gives 0.8. Values outside the range stop at its ends.
float GLView_Knob::value_to_percent(float v)
{
	float p = _value_to_percent ? _value_to_percent(v) : (v - _min) / (_max - _min);
	clamp_to_range(&p, 0.0f, 1.0f);
	return p;
}

void GLView_Knob::SetSensitivity(float s) { _sensitivity = s; }
void GLView_Knob::apply_mouse_pos_x() { _drag_anchor.x = _last_mouse.x; }
void GLView_Knob::apply_mouse_pos_y() { _drag_anchor.y = _last_mouse.y; }
void GLView_Knob::SetColor(GLColor c) { _knob_color.Assign(c); }

// Format 0 with the size of a float is LV2's plain control value. _position is not touched here;
// it follows in PortValueChanged.
void GLView_Knob::write(uint32_t port, float value)
{
	if (_write_function)
		_write_function(_controller, port, sizeof(float), 0, &value);
}

void GLView_Knob::touch(bool grabbed)
{
	if (_touch_function)
		_touch_function(_touch_handle, _touch_port, grabbed);
}

void GLView_Knob::PortValueChanged(uint32_t port)
{
	GLView::PortValueChanged(port);
	if (port != _port)
		return;
	const float v = get_current_value(port);
	_position = value_to_percent(v);
	const char* unit = _show_unit ? _unit_text : "";
	// The first matching form wins: decibels, percent, thousands, whole numbers, one decimal. In
	// decibels 0.5 shows as -6dB and 0.8 as -1.9dB, the decimal being kept within 3 dB of unity.
	// Otherwise 1500 with the unit Hz shows as 1.5kHz.
	if (_db_display) {
		const float d = 20.0f * std::log10(v);
		std::snprintf(_valtip, sizeof _valtip, std::fabs(d) < 3.0f ? "%3.1f%s" : "%3.0f%s", d, "dB");
	} else if (_percent_display) {
		std::snprintf(_valtip, sizeof _valtip, "%2.0f%s", v * 100.0f, "%");
	} else if (std::fabs(v) >= 1000.0f) {
		std::snprintf(_valtip, sizeof _valtip, "%3.1fk%s", v / 1000.0f, unit);
	} else if (std::fabs(v) >= 10.0f) {
		std::snprintf(_valtip, sizeof _valtip, "%3.0f%s", v, unit);
	} else {
		std::snprintf(_valtip, sizeof _valtip, "%3.1f%s", v, unit);
	}
	if (GLView* page = Page())
		page->SetValtip(_valtip);
	// _position now contains the movement up to _last_mouse, so the anchor moves there as well.
	// With the old anchor the next MouseMoved would add the same distance a second time.
	if (_horizontal)
		apply_mouse_pos_x();
	else
		apply_mouse_pos_y();
}

void GLView_Knob::MouseDown(GLPoint gl, GLPoint pixel)
{
	// Children are tested in this view's own coordinates. A child that is hit takes the whole
	// press: the knob then neither grabs the mouse nor reports a touch.
	TranslatePointIn(gl);
	for (GLView* v = _first_child; v; v = v->_next)
		if (v->ContainsPoint(gl)) {
			v->MouseDown(gl, pixel);
			return;
		}
	_drag_anchor = _last_mouse = pixel;
	SetMouseFocus(true);
	// The touch is reported before the default value is written, so the host sees the change as
	// part of the gesture.
	touch(true);
	if (DoubleClick() && _reset_on_double_click)
		write(_port, _default_value);
	_dragging_index = (int32_t)_port;
}

void GLView_Knob::MouseMoved(GLPoint pixel)
{
	float s = _sensitivity;
	if (GetModifiers() & 3u)
		s *= 0.1f;
	// The new position counts from the last one reported and the anchor, not from the previous
	// mouse event. Smaller pixel y raises the value: at 0.5, a drag from y 200 to 150 gives 0.5 +
	// 0.003 * 50 = 0.65. If the host has not answered yet, position and anchor are both old and
	// the sum still holds.
	float n = _horizontal ? _position + s * (pixel.x - _drag_anchor.x) : _position - s * (pixel.y - _drag_anchor.y);
	// Past either end _last_mouse stays at the last point inside the range. The pointer must
	// therefore come back to that point before the value leaves the limit.
	if (n < 0.0f)
		n = 0.0f;
	else if (n > 1.0f)
		n = 1.0f;
	else
		_last_mouse = pixel;
	float value = percent_to_value(n);
	// The limits are in port units, so they apply after the mapping. Only the low one is tested
	// for NO_CLAMP: a high limit takes effect only together with a low one, while a low one alone
	// leaves the top open.
	if (_clamp_low != NO_CLAMP)
		clamp_to_range(&value, _clamp_low, _clamp_high);
	write(_port, value);
	// The companion port gets 1 after each value the drag writes, not before it.
	if (_companion_port != 129)
		write(_companion_port, 1.0f);
}

void GLView_Knob::MouseUp(GLPoint)
{
	touch(false);
	SetMouseFocus(false);
	_dragging_index = -1;
}

void GLView_Knob::WheelMoved(float delta)
{
	// One wheel unit moves a fiftieth of the range, or a tenth of that with a modifier: from 0.5 a
	// delta of 3 goes to 0.56.
	const float step = (GetModifiers() & 3u) ? 0.002f : 0.02f;
	float n = _position + step * delta;
	clamp_to_range(&n, 0.0f, 1.0f);
	write(_port, percent_to_value(n));
}

void GLView_Knob::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hw = _half_width, hh = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	glPushMatrix();
	// The soft shadow lies down and to the right, inside its own push and pop so that the body
	// stays centred.
	glTranslatef(0.08f * hw, -0.08f * hw, 0);
	glColor4f(0, 0, 0, 0.2f);
	du->DrawOval(hw + 2 * px, hw + 3 * px);
	glPopMatrix();
	OPAQUE_BLACK.Apply();
	du->DrawOval(hw + 2 * px, hw + 2 * px);
	du->DrawSphere(hw, hh, PANEL_OLIVE);
	// The black oval is one pixel larger than the cream face drawn over it, which leaves a thin
	// ring around the face.
	OPAQUE_BLACK.Apply();
	du->DrawOval(hw - 4 * px, hh - 4 * px);
	if (IsHighlighted())
		PANEL_CREAM.Apply();
	else
		PANEL_CREAM.ApplyWithSaturationMod(0.9f);
	du->DrawOval(hw - 5 * px, hw - 5 * px);
	du->DrawSphericalReflection(0.95f * hw, 0.95f * hw);
	if (_decorator) {
		glPushMatrix();
		glTranslatef(0, -12 * px - hw, 0);
		glScalef(px * _decorator_text_scale, px * _decorator_text_scale, 1);
		glColor4f(0, 0, 0, 0.7f);
		du->DrawText(_decorator, ALIGN_CENTER);
		glPopMatrix();
	}
}

void GLView_Knob::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hw = _half_width;
	glTranslatef(_location.x, _location.y, 0);
	// The pointer sweeps 270 degrees with the middle at the top: position 0 gives +135 (lower
	// left, as GL turns anticlockwise), 0.5 gives 0 and 1 gives -135.
	const float angle = -(_position * 270.0f - 135.0f);
	const float offsets[3] = {0.8f * px, 0.0f, -0.8f * px};
	for (int i = 0; i < 3; ++i) {
		glPushMatrix();
		// The small shift comes before the rotation, so the dark copy stays above and the light
		// one below whichever way the pointer turns. After the rotation the shifts would turn with
		// it and the engraved look would be lost.
		glTranslatef(0, offsets[i], 0);
		glRotatef(angle, 0, 0, 1);
		glTranslatef(0, hw - 11 * px, 0);
		if (i == 0)
			glColor4f(0, 0, 0, 0.5f);
		else if (i == 1)
			OPAQUE_BLACK.Apply();
		else
			glColor4f(1, 1, 1, 0.5f);
		du->DrawTriangle(8 * px, 0);
		glPopMatrix();
	}
	glPushMatrix();
	glScalef(px * _text_scale, px * _text_scale, 1);
	glColor4f(0, 0, 0, 0.8f);
	du->DrawText(_valtip, ALIGN_CENTER);
	glPopMatrix();
}

void GLView_Knob::DrawTransient()
{
	// Neither place nor colour is set here, so the oval relies on BeginHoverGlow for both.
	if (!BeginHoverGlow(0.2f))
		return;
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hw = _half_width;
	du->DrawOval(hw - 5 * px, hw - 5 * px);
}

// ---------------------------------------------------------------- slider

GLView_Slider::GLView_Slider(float min, float max, bool horizontal) : GLView_Knob(min, max), _fill_mode(0)
{
	_horizontal = horizontal;
}

// A disabled slider takes no mouse. Comparing squares tests both signs at once, so the area is the
// full rectangle without its edges.
bool GLView_Slider::ContainsPoint(GLPoint p)
{
	TranslatePointIn(p);
	if (!_enabled)
		return false;
	return p.x * p.x < _half_width * _half_width && p.y * p.y < _half_height * _half_height;
}

void GLView_Slider::DrawBase()
{
	if (_horizontal) {
		DrawBaseHorizontal();
		return;
	}
	const float px = OnePixel();
	glTranslatef(_location.x, _location.y, 0);
	DrawingUtils()->DrawInsetRect(_half_width + 2 * px, _half_height + 8 * px, OPAQUE_BLACK, 8 * px);
}

void GLView_Slider::DrawWidget()
{
	if (_horizontal) {
		DrawWidgetHorizontal();
		return;
	}
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hw = _half_width, hh = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	// b is half the bar's length, and shifting the centre by b - hh keeps the lower end fixed.
	// With hh 50 px and position 0.25, b is 12.5 px and the centre -37.5 px; with the 7 px margin
	// the bar runs from -57 to -18 px.
	const float b = hh * _position;
	glPushMatrix();
	glTranslatef(0, b - hh, 0);
	_knob_color.ApplyWithSaturationMod(0.9f);
	du->DrawRoundRect(hw, b + 7 * px, 6 * px);
	// The sheen is plain coloured geometry: two quads meeting in the middle, their alpha running
	// from 0 at the sides to 0.3 at the centre line. Texturing must be off for them and on again
	// for the textured shapes that follow.
	glDisable(GL_TEXTURE_2D);
	glBegin(GL_QUADS);
	glColor4f(1, 1, 1, 0.0f);
	glVertex2f(-hw, -(b + 7 * px));
	glColor4f(1, 1, 1, 0.3f);
	glVertex2f(0, -(b + 7 * px));
	glVertex2f(0, b + 7 * px);
	glColor4f(1, 1, 1, 0.0f);
	glVertex2f(-hw, b + 7 * px);
	glColor4f(1, 1, 1, 0.3f);
	glVertex2f(0, -(b + 7 * px));
	glColor4f(1, 1, 1, 0.0f);
	glVertex2f(hw, -(b + 7 * px));
	glVertex2f(hw, b + 7 * px);
	glColor4f(1, 1, 1, 0.3f);
	glVertex2f(0, b + 7 * px);
	glEnd();
	glEnable(GL_TEXTURE_2D);
	du->DrawRectangularReflection(hw, b + 7 * px, 6 * px, true);
	glPopMatrix();
	du->DrawRectangularReflection(hw + 2 * px, hh + 8 * px, 8 * px, true);
}

void GLView_Slider::DrawTransient()
{
	if (_horizontal) {
		DrawTransientHorizontal();
		return;
	}
	if (!BeginHoverGlow(0.2f))
		return;
	const float px = OnePixel();
	DrawingUtils()->DrawRoundRect(_half_width + px, _half_height + 7 * px, 7 * px);
}

void GLView_Slider::DrawBaseHorizontal()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hw = _half_width, hh = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	draw_label_plate(du, _decorator, _decorator_text_scale, px, hw, hh);
	OPAQUE_BLACK.Apply();
	du->DrawRoundRect(hw + 2 * px, hh + 2 * px, hh + 2 * px);
}

void GLView_Slider::DrawWidgetHorizontal()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hw = _half_width, hh = _half_height, p = _position;
	// Travel of the round handle, whose centre stays hh away from both ends. With hw 50, hh 10 and
	// p 0.25 the travel is 80 and the handle sits at 10 + 20 - 50 = -20.
	const float c = 2 * hw - 2 * hh;
	glTranslatef(_location.x, _location.y, 0);
	_knob_color.Apply();
	// Mode 0 fills from the left end to the handle, mode 2 from the handle to the right end; other
	// modes draw no bar. In the numbers above and with px 1, mode 0 has its centre at -30 and half
	// width 15, so it spans -45 to -15.
	if (_fill_mode == 0) {
		glPushMatrix();
		glTranslatef((c * p - c) / 2, 0, 0);
		du->DrawSuppository(hh - 5 * px + std::fabs(c * p) / 2, hh - 5 * px);
		glPopMatrix();
	} else if (_fill_mode == 2) {
		const float g = (1 - p) * c;
		glPushMatrix();
		glTranslatef((c - g) / 2, 0, 0);
		du->DrawSuppository(hh - 5 * px + std::fabs(g) / 2, hh - 5 * px);
		glPopMatrix();
	}
	glPushMatrix();
	glTranslatef(hh + c * p - hw, 0, 0);
	OPAQUE_BLACK.Apply();
	du->DrawOval(hh - 2 * px, hh - 2 * px);
	_knob_color.Apply();
	du->DrawOval(hh - 3 * px, hh - 3 * px);
	glPopMatrix();
	glPushMatrix();
	// The value stands in the half the handle is not in, so the two do not collide.
	const bool right_side = p > 0.5f;
	glTranslatef(right_side ? -(hw - hh / 2) : hw - hh / 2, 0, 0);
	glScalef(px * _text_scale, px * _text_scale, 1);
	// In modes 0 and 2 this is true when the text lies on the filled part, which takes dark text;
	// on the black well it is light.
	const bool dark = (_fill_mode == 0) == right_side;
	if (dark)
		glColor4f(0, 0, 0, 0.8f);
	else
		glColor4f(1, 1, 1, 0.6f);
	du->DrawText(_valtip, right_side ? ALIGN_START : ALIGN_END);
	glPopMatrix();
	du->DrawSuppositoryReflection(hw + px, hh + px);
}

void GLView_Slider::DrawTransientHorizontal()
{
	if (!BeginHoverGlow(0.2f))
		return;
	const float px = OnePixel();
	DrawingUtils()->DrawRoundRect(_half_width, _half_height, 8 * px);
}

GLView_TextSlider::GLView_TextSlider(int horizontal, float min, float max) : GLView_Slider(min, max, horizontal != 0) {}

// Empty on purpose of the override: the slider's black well must not show behind the plain text
// field.
void GLView_TextSlider::DrawBase() {}

void GLView_TextSlider::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	glTranslatef(_location.x, _location.y, 0);
	PANEL_CREAM.ApplyWithAlphaMod(0.2f);
	du->DrawRoundRect(_half_width, _half_height, 6 * px);
	glPushMatrix();
	glScalef(px * _text_scale, px * _text_scale, 1);
	glColor4f(0, 0, 0, 0.7f);
	du->DrawText(_valtip, ALIGN_CENTER);
	glPopMatrix();
}

void GLView_TextSlider::DrawTransient()
{
	if (!IsHighlighted())
		return;
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	glTranslatef(_location.x, _location.y, 0);
	glColor4f(0, 0, 0, IsPressed() ? 0.9f : 0.7f);
	const float d = _horizontal ? _half_width + 4 * px : _half_height + 4 * px;
	const float base_angle = _horizontal ? 0.0f : 90.0f;
	for (int i = 0; i < 2; ++i) {
		glPushMatrix();
		// Rotating before moving sends each copy of the same glyph outwards in its own direction,
		// right and left or up and down, to 4 px beyond the edge.
		glRotatef(base_angle + 180.0f * i, 0, 0, 1);
		glTranslatef(d, 0, 0);
		glScalef(6 * px, 9 * px, 1);
		du->DrawText(">", ALIGN_START);
		glPopMatrix();
	}
}

// ---------------------------------------------------------------- toggle

GLView_Toggle::GLView_Toggle()
	: _write_function(nullptr), _controller(nullptr), _port(0), _touch_function(nullptr), _touch_handle(nullptr),
	  _touch_port(0)
{
	_color = OPAQUE_GREEN;
	_decorator_text_scale = 10.0f;
}

void GLView_Toggle::Bind(const Gui* gui, uint32_t port)
{
	_write_function = gui->write_function;
	_controller = gui->controller;
	_port = port;
	_touch_port = port;
	touch_from(gui, &_touch_function, &_touch_handle);
}

void GLView_Toggle::set_state(bool) {}
// The port value is the only state: anything but 0 counts as on, so a change made by the host
// shows without further bookkeeping.
bool GLView_Toggle::get_state() { return get_current_value(_port) != 0.0f; }
void GLView_Toggle::SetCaption(const char* caption) { _caption = caption ? caption : ""; }

void GLView_Toggle::MouseDown(GLPoint, GLPoint)
{
	// The switch flips on the press, not on the release. The touch opens before the write and
	// closes in MouseUp, so the change falls inside the gesture.
	float v = get_state() ? 0.0f : 1.0f;
	if (_touch_function)
		_touch_function(_touch_handle, _touch_port, true);
	if (_write_function)
		_write_function(_controller, _port, sizeof(float), 0, &v);
	SetMouseFocus(true);
}

void GLView_Toggle::MouseUp(GLPoint)
{
	SetMouseFocus(false);
	if (_touch_function)
		_touch_function(_touch_handle, _touch_port, false);
}

void GLView_Toggle::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hw = _half_width, hh = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	glPushMatrix();
	du->DrawInsetOval(hw + 2 * px, hw + 2 * px, OPAQUE_BLACK);
	glPopMatrix();
	if (_decorator) {
		glPushMatrix();
		const float s = px * _decorator_text_scale;
		glTranslatef(0, -hh - 0.7f * s, 0);
		glScalef(s, s, 1);
		OPAQUE_BLACK.Apply();
		du->DrawText(_decorator, ALIGN_CENTER);
		glPopMatrix();
	}
}

void GLView_Toggle::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hw = _half_width, hh = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	// Shrinks the switch by one pixel on each side while held; both half sizes must be nonzero.
	if (IsPressed())
		glScalef((hw - px) / hw, (hh - px) / hh, 1);
	const bool on = get_state();
	if (on) {
		// Four translucent ovals of falling size overlap, so the light builds up towards the
		// centre.
		_color.ApplyWithAlphaMod(0.4f);
		du->DrawOval(0.8f * hw, 0.8f * hh);
		du->DrawOval(0.7f * hw, 0.6f * hh);
		du->DrawOval(0.6f * hw, 0.5f * hh);
		du->DrawOval(0.5f * hw, 0.4f * hh);
	}
	// Works on a copy, as ModAlpha changes the colour it is called on and _color would fade a
	// little more with each draw.
	GLColor c = _color;
	c.ModAlpha(0.3f);
	du->DrawSphere(0.9f * hw, 0.9f * hh, c);
	if (!_caption.empty()) {
		glPushMatrix();
		glScalef(px * _text_scale, px * _text_scale, 1);
		if (on)
			glColor4f(0, 0, 0, 0.7f);
		else
			glColor4f(1, 1, 1, 0.4f);
		du->DrawText(_caption.c_str(), ALIGN_CENTER);
		glPopMatrix();
	}
	du->DrawSphericalReflection(hw, hw);
}

void GLView_Toggle::DrawTransient()
{
	if (!BeginHoverGlow(0.2f))
		return;
	const float px = OnePixel();
	DrawingUtils()->DrawOval(_half_width + 2 * px, _half_width + 2 * px);
}

// ---------------------------------------------------------- preset buttons

const float GLView_PresetButton::UNUSED = FLT_MAX;

// Slots are indexed by port number. UNUSED marks a port the button leaves alone, so 0 remains a
// value that can be sent.
GLView_PresetButton::GLView_PresetButton() : _write_function(nullptr), _controller(nullptr)
{
	for (float& v : _values)
		v = UNUSED;
}

void GLView_PresetButton::Bind(const Gui* gui)
{
	_write_function = gui->write_function;
	_controller = gui->controller;
}

// Ports from 128 up are ignored, and a second value for the same port replaces the first.
void GLView_PresetButton::add_value_pair(uint32_t port, float value)
{
	if (port < 128)
		_values[port] = value;
}

void GLView_PresetButton::SetLabel(const char* label) { SetDecorator(label); }
void GLView_PresetButton::pre_button_event() {}

void GLView_PresetButton::write(uint32_t port, float value)
{
	if (_write_function)
		_write_function(_controller, port, sizeof(float), 0, &value);
}

void GLView_PresetButton::MouseDown(GLPoint, GLPoint)
{
	SetMouseFocus(true);
	for (uint32_t p = 0; p < 128; ++p)
		if (_values[p] != UNUSED)
			write(p, _values[p]);
	// Cleared after the writes, since a knob told of its new value puts its own text there.
	if (GLView* page = Page())
		page->SetValtip("");
}

void GLView_PresetButton::MouseUp(GLPoint)
{
	SetMouseFocus(false);
}

void GLView_PresetButton::DrawBase()
{
	glTranslatef(_location.x, _location.y, 0);
	DrawingUtils()->DrawInsetSuppository(_half_width, _half_height, OPAQUE_BLACK);
}

void GLView_PresetButton::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hw = _half_width, hh = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	if (IsPressed())
		glScalef((hw - px) / hw, (hh - px) / hh, 1);
	PANEL_CREAM.Apply();
	du->DrawSuppository(hw - 2 * px, hh - 2 * px);
	if (_decorator) {
		glPushMatrix();
		glScalef(px * _decorator_text_scale, px * _decorator_text_scale, 1);
		glColor4f(0, 0, 0, 0.8f);
		du->DrawText(_decorator, ALIGN_CENTER);
		glPopMatrix();
	}
	du->DrawSuppositoryReflection(hw, hh);
}

void GLView_PresetButton::DrawTransient()
{
	if (!BeginHoverGlow(0.1f))
		return;
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hw = _half_width, hh = _half_height;
	du->DrawSuppository(hw, hh);
	du->DrawSuppository(hw - 2 * px, hh - 2 * px);
	du->DrawSuppository(hw - 4 * px, hh - 4 * px);
}

GLView_MomentaryButton::GLView_MomentaryButton()
{
	for (float& v : _saved)
		v = 0.0f;
}

void GLView_MomentaryButton::MouseDown(GLPoint, GLPoint)
{
	SetMouseFocus(true);
	// All values are read before the first write. In a single loop, a write that changes another
	// port of the set would get into the saved values.
	for (uint32_t p = 0; p < 128; ++p)
		if (_values[p] != UNUSED)
			_saved[p] = get_current_value(p);
	for (uint32_t p = 0; p < 128; ++p)
		if (_values[p] != UNUSED)
			write(p, _values[p]);
	if (GLView* page = Page())
		page->SetValtip("");
}

void GLView_MomentaryButton::MouseUp(GLPoint)
{
	// Puts back what MouseDown saved: a port at 0.3 with a button value of 1 goes to 1 while held
	// and to 0.3 on release.
	for (uint32_t p = 0; p < 128; ++p)
		if (_values[p] != UNUSED)
			write(p, _saved[p]);
	SetMouseFocus(false);
}

void GLView_MomentaryButton::DrawBase()
{
	const float px = OnePixel();
	glTranslatef(_location.x, _location.y, 0);
	OPAQUE_BLACK.Apply();
	DrawingUtils()->DrawRoundRect(_half_width + px, _half_height + px, 3 * px);
}

void GLView_MomentaryButton::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hw = _half_width, hh = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	if (IsPressed())
		glScalef((hw - px) / hw, (hh - px) / hh, 1);
	_color.Apply();
	du->DrawRoundRect(hw - px, hh - px, 2 * px);
	glPushMatrix();
	if (_decorator) {
		glScalef(px * _decorator_text_scale, px * _decorator_text_scale, 1);
		glColor4f(0, 0, 0, 0.8f);
		du->DrawText(_decorator, ALIGN_CENTER);
	} else {
		glTranslatef(0, px, 0);
		glScalef(12 * px, 12 * px, 1);
		// The push and pop give both texts the same origin, so the circle lands in the gap between
		// the dashes.
		glPushMatrix();
		du->DrawEtchedText("- -", ALIGN_CENTER);
		glPopMatrix();
		du->DrawEtchedText("o", ALIGN_CENTER);
	}
	glPopMatrix();
}

void GLView_MomentaryButton::DrawTransient()
{
	if (!BeginHoverGlow(0.1f))
		return;
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hw = _half_width, hh = _half_height;
	du->DrawRoundRect(hw, hh, 2 * px);
	du->DrawRoundRect(hw - 2 * px, hh - 2 * px, px);
}

// ------------------------------------------------------------------ menus

GLView_Menu_Item::GLView_Menu_Item() : _port(0), _value(0.0f), _label("") {}

void GLView_Menu_Item::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	glTranslatef(_location.x, _location.y, 0);
	glColor4f(0, 0, 0, 0.9f);
	du->DrawRoundRect(_half_width, _half_height, 4 * px);
	glPushMatrix();
	glScalef(8 * px, 8 * px, 1);
	glColor4f(1, 1, 1, 0.9f);
	du->DrawText(_label, ALIGN_CENTER);
	glPopMatrix();
	if (IsHighlighted()) {
		// The highlight's alpha swings between 0.1 and 0.3 once per period of pulse().
		glColor4f(1, 1, 1, 0.1f + 0.2f * pulse());
		du->DrawRoundRect(_half_width, _half_height, 4 * px);
	}
}

void GLView_Menu_Item::DrawTransient() {}

void GLView_Menu_Item::MouseDown(GLPoint, GLPoint)
{
	WritePort((uint32_t)_port, _value);
	PopDialog(false);
}

void GLView_Menu_Item::MouseUp(GLPoint)
{
	SetMouseFocus(false);
	WritePort((uint32_t)_port, _value);
	PopDialog(false);
}

GLView_Menu::GLView_Menu() : _next_offset(0.0f)
{
	SetTooltip("Menu");
}

// Rows are 18 px apart and stack upwards from the menu's location. Width and pixel size are read
// now, so both must be right before the first item. The item keeps the label pointer, not a copy:
// the string must outlive the menu.
void GLView_Menu::AddItem(const char* label, float port, float value)
{
	GLView_Menu_Item* item = new GLView_Menu_Item();
	const float px = OnePixel();
	item->SetSize(2.0f * _half_width, 18.0f * px);
	item->_port = (int32_t)port;
	item->_value = value;
	item->_label = label;
	item->SetTooltip(label);
	item->SetLocation(0.0f, _next_offset);
	AddChild(item);
	_next_offset += 18.0f * px;
}

bool GLView_Menu::ContainsPoint(GLPoint p)
{
	// Only the items count as the menu, so a point on the dimmed background is outside it.
	TranslatePointIn(p);
	for (GLView* v = _first_child; v; v = v->_next)
		if (v->ContainsPoint(p))
			return true;
	return false;
}

void GLView_Menu::DrawWidget()
{
	// The backdrop darkens by a step per draw, about thirty draws from 0 to 0.6. It is drawn
	// before the translation because it covers the window, not the menu.
	if (_fade < 0.6f)
		_fade += 0.02f;
	glColor4f(0, 0, 0, _fade);
	DrawingUtils()->DrawRect(GL_Right(), GL_Top());
	glTranslatef(_location.x, _location.y, 0);
	DrawChildren();
}

GLView_MenuSelector::GLView_MenuSelector() {}

GLView_MenuSelector::~GLView_MenuSelector()
{
	// The menu is a member and is destroyed after this body, so it is cut off from the page first.
	_menu._parent = nullptr;
}

void GLView_MenuSelector::AddItem(const char* label, float port, float value, float width)
{
	// The order matters: the new item takes its width and pixel size from the menu. The selector
	// itself must already be in its page and at its final place, as both are read here.
	_menu._parent = Page();
	_menu.SetWidth(width);
	_menu.SetLocation(ConvertToScreen(GLPoint(0.0f, 0.0f)));
	_menu.AddItem(label, port, value);
}

void GLView_MenuSelector::MouseDown(GLPoint, GLPoint)
{
	PushDialog(&_menu);
}

void GLView_MenuSelector::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hw = _half_width, hh = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	draw_label_plate(du, _decorator, _decorator_text_scale, px, hw, hh);
	OPAQUE_BLACK.Apply();
	du->DrawSuppository(hw + 2 * px, hh + 2 * px);
}

void GLView_MenuSelector::DrawWidget()
{
	const float px = OnePixel();
	glTranslatef(_location.x, _location.y, 0);
	DrawingUtils()->DrawRectangularReflection(_half_width + 2 * px, _half_height + 8 * px, 8 * px, true);
}

void GLView_MenuSelector::DrawTransient()
{
	if (!BeginHoverGlow(0.2f))
		return;
	const float px = OnePixel();
	DrawingUtils()->DrawSuppository(_half_width + px, _half_height + px);
}

// ------------------------------------------------- captions, boxes, meter

GLView_Caption::GLView_Caption() : _alignment(ALIGN_START) {}
void GLView_Caption::SetScale(float s) { GLView::SetScale(s); }
void GLView_Caption::SetTextScale(float s) { GLView::SetTextScale(s); }
void GLView_Caption::SetAlignment(int align) { _alignment = align; }

GLView_Caption* GLView_Caption::Add(GLView* parent, const char* text, const GLColor& colour, float text_scale,
                                    GLPoint at, int align)
{
	GLView_Caption* c = new GLView_Caption();
	parent->AddChild(c);
	c->SetDecorator(text);
	c->SetColor(colour);
	c->SetTextScale(text_scale);
	c->SetAlignment(align);
	c->SetLocation(at.x, at.y);
	return c;
}

void GLView_Caption::DrawWidget()
{
	const float px = OnePixel();
	glTranslatef(_location.x, _location.y, 0);
	glScalef(px * _text_scale, px * _text_scale, 1);
	_color.Apply();
	DrawingUtils()->DrawText(_decorator, _alignment);
}

GLView_DecoratorBox::GLView_DecoratorBox() : _style(0) {}

void GLView_DecoratorBox::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float r = 12 * OnePixel(), hw = _half_width, hh = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	_color.Apply();
	switch (_style) {
	case 0: du->DrawRoundRect(hw, hh, r); break;
	case 1: du->DrawTopRoundRect(hw, hh, r); break;
	case 2: du->DrawBtmRoundRect(hw, hh, r); break;
	case 3: du->DrawRightRoundRect(hw, hh, r); break;
	case 4: du->DrawLeftRoundRect(hw, hh, r); break;
	// An unknown style draws no box, but the children still follow, in the box's coordinates and
	// on top of it.
	default: break;
	}
	DrawChildrenBase();
}

GLView_DB60Meter::GLView_DB60Meter() : _level(0.0f) {}

float GLView_DB60Meter::fill_of(float level)
{
	// Maps -60..0 dB linearly to 0..1, since log10(level) / 3 equals dB / 60: level 1 gives 1 and
	// 0.1 (-20 dB) about 0.667. The tiny addend keeps the logarithm finite at level 0, which then
	// clamps to 0.
	float f = (float)(std::log10(level + 1e-10) * 0.333332 + 1.0);
	clamp_to_range(&f, 0.0f, 1.0f);
	return f;
}

void GLView_DB60Meter::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hw = _half_width, hh = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	glPushMatrix();
	du->DrawInsetRect(hw, hh + 6 * px, OPAQUE_BLACK, 4 * px);
	glPopMatrix();
	const float marks[9] = {0, -3, -6, -12, -20, -30, -40, -50, -60};
	glColor4f(1, 1, 1, 0.3f);
	for (float db : marks) {
		glPushMatrix();
		// Same scale as fill_of, so marks and bar agree: 0 dB lies at hh, -30 at the centre and
		// -60 at -hh.
		glTranslatef(0, hh * 2 * (db + 60) / 60 - hh, 0);
		du->DrawRect(5 * px, px);
		glPopMatrix();
	}
}

void GLView_DB60Meter::DrawTransient()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hw = _half_width, hh = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	const float f = fill_of(_level);
	glPushMatrix();
	// The half height hh * f and the matching shift keep the bar's foot at -hh; at f 0.667 its top
	// is at hh / 3, on the -20 dB mark.
	glTranslatef(0, hh * f - hh, 0);
	glColor4f(0.8f, 0.9f, 0.0f, 0.6f);
	du->DrawRect(5 * px, hh * f);
	glPopMatrix();
	du->DrawRectangularReflection(hw, hh + 6 * px, 4 * px, true);
}

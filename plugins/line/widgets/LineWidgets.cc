/*
 * Draws and operates the sliders for trim, Q and equaliser bands, and supplies drawing and layout
 * helpers for EQ views. The band sliders work as a group: a drag can pass from one to the next,
 * and two static pointers record which slider is being painted and which one holds the open touch.
 * Values reach the host through write, after begin_touch has moved the touch to the slider
 * concerned. The curve helpers rely on the caller's matrix and change GL state that they, or a
 * matching call, put back.
 */
#include "widgets/LineWidgets.h"

#include "framework/GLDrawingUtils.h"

#include <cmath>

void GLView_TrimSlider::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hw = _half_width, hh = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	glPushMatrix();
	du->DrawInsetSuppository(hw + 2 * px, hh + 2 * px, OPAQUE_BLACK);
	glPopMatrix();
	OPAQUE_WHITE.ApplyWithAlphaMod(0.3f);
	const char* labels[7] = {"-15", "-10", "-5", "0", "5", "10", "15"};
	for (int i = 0; i < 7; ++i) {
		glPushMatrix();
		// The seven labels stand at eighths of the width, which fits a range of -20 to 20: the
		// first is at 0.125, and -20 + 40 * 0.125 is -15.
		glTranslatef(2 * hw * 0.125f * (i + 1) - hw, 0, 0);
		glScalef(px * _text_scale, px * _text_scale, 1);
		du->DrawText(labels[i], ALIGN_CENTER);
		glPopMatrix();
	}
}

void GLView_TrimSlider::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hw = _half_width, hh = _half_height, p = _position;
	// The knob's centre travels the width less one knob diameter, so the knob stays inside the
	// track at both ends.
	const float c = 2 * hw - 2 * hh;
	glTranslatef(_location.x, _location.y, 0);
	const float x = (p - 0.5f) * c;
	glPushMatrix();
	// The bar runs from the middle of the track to the knob, so it is centred halfway between them
	// and |x|/2 is added to its half-length. At position 0.75, x is c/4, the bar's centre is at
	// c/8 and c/8 is added to the end radius.
	glTranslatef(x / 2, 0, 0);
	_knob_color.Apply();
	du->DrawSuppository(hh - 5 * px + std::fabs(x) / 2, hh - 5 * px);
	glPopMatrix();
	glPushMatrix();
	glTranslatef(hh + c * p - hw, 0, 0);
	OPAQUE_BLACK.Apply();
	du->DrawOval(hh - 2 * px, hh - 2 * px);
	_knob_color.Apply();
	du->DrawOval(hh - 3 * px, hh - 3 * px);
	du->DrawSphericalReflection(hh - 4 * px, hh - 4 * px);
	glPopMatrix();
	du->DrawRectangularReflection(hw + px, hh + px, hh + px, true);
}

GLView_QSlider::GLView_QSlider(bool glow) : GLView_Slider(0.1f, 10.0f, true), _glow(glow)
{
	_value_to_percent = q_to_percent;
	_percent_to_value = percent_to_q;
}

float GLView_QSlider::q_to_percent(float q)
{
	return std::log(q / 0.1f) / 4.6051702f;
}

float GLView_QSlider::percent_to_q(float p)
{
	return 0.1f * std::exp(4.6051702f * p);
}

void GLView_QSlider::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), w = _half_width, h = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	glPushMatrix();
	du->DrawInsetSuppository(w + 2 * px, h + 2 * px, GLColor(0, 0, 0, 1));
	glPopMatrix();
	OPAQUE_WHITE.ApplyWithAlphaMod(0.3f);
	const struct {
		// The number places the text and need not equal the value it names. At its true place ".1"
		// would be centred on the very end of the track; 0.15 moves it in to about 0.09 of the
		// width.
		const char* text;
		float v;
	} labels[4] = {{".1", 0.15f}, {".5", 0.4f}, {"2", 2.0f}, {"10", 6.0f}};
	for (const auto& l : labels) {
		glPushMatrix();
		glTranslatef(2 * w * q_to_percent(l.v) - w, 0, 0);
		glScalef(8 * px, 8 * px, 1);
		du->DrawText(l.text, ALIGN_CENTER);
		glPopMatrix();
	}
}

void GLView_QSlider::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), w = _half_width, h = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	glPushMatrix();
	glTranslatef(h + (2 * w - 2 * h) * _position - w, 0, 0);
	OPAQUE_BLACK.Apply();
	du->DrawOval(h - 2 * px, h - 2 * px);
	_knob_color.Apply();
	du->DrawOval(h - 3 * px, h - 3 * px);
	du->DrawSphericalReflection(h - 4 * px, h - 4 * px);
	if (_glow && IsHighlighted()) {
		OPAQUE_WHITE.ApplyWithAlphaMod(0.2f + 0.05f * GLDrawingUtils::TimeMultiplier(1000));
		du->DrawOval(h, h);
		du->DrawOval(h - 4 * px, h - 4 * px);
	}
	OPAQUE_BLACK.Apply();
	glScalef(10 * px, 10 * px, 1);
	du->DrawText("Q", ALIGN_CENTER);
	glPopMatrix();
	du->DrawRectangularReflection(w + px, h + px, h + px, true);
}

// Shared by all band sliders, whichever view they belong to. They are plain pointers, so the
// destructor has to clear them.
GLView_EQSlider* GLView_EQSlider::_current = nullptr;
GLView_EQSlider* GLView_EQSlider::_touched = nullptr;

// Keeps at most one touch open: the previous slider's is closed before this one's is opened, and
// repeated calls during a drag over the same slider do nothing.
void GLView_EQSlider::begin_touch()
{
	if (_touched == this)
		return;
	if (_touched)
		_touched->touch(false);
	touch(true);
	_touched = this;
}

void GLView_EQSlider::end_touch()
{
	if (_touched)
		_touched->touch(false);
	_touched = nullptr;
}

GLView_EQSlider::GLView_EQSlider(float min, float max)
	: GLView_Slider(min, max, false), _first_port(5), _last_port(35), _label_above(false), _label_below(false),
	  _display_scale(1.0f)
{
	_value_to_percent = gain_to_percent;
	_percent_to_value = percent_to_gain;
}

GLView_EQSlider::~GLView_EQSlider()
{
	if (_touched == this)
		_touched = nullptr;
	if (_current == this)
		_current = nullptr;
}

// The scale is fixed at -15 to 15 dB whatever range the constructor was given, so 7.5 dB maps to
// 0.75.
float GLView_EQSlider::gain_to_percent(float v)
{
	return (v + 15.0f) / 30.0f;
}

float GLView_EQSlider::percent_to_gain(float p)
{
	float v = 30.0f * p - 15.0f;
	// A drag can run past the slider's top or bottom, which gives a fraction outside 0..1; the
	// clamp holds the gain at the limit.
	clamp_to_range(&v, -15.0f, 15.0f);
	return v;
}

// A plain press opens the touch but writes no value; painting happens in FollowMouseFocus. Only a
// double click (reset) or button 3 (clear to 0) writes here.
void GLView_EQSlider::MouseDown(GLPoint, GLPoint)
{
	_current = this;
	begin_touch();
	if (DoubleClick() && _reset_on_double_click)
		write(_port, _default_value);
	else if (GetButtons() == 3)
		write(_port, 0.0f);
	SetHighlight(false);
}

void GLView_EQSlider::MouseUp(GLPoint)
{
	_current = nullptr;
	end_touch();
	SetMouseFocus(false);
}

void GLView_EQSlider::FollowMouseFocus(GLPoint p)
{
	_current = nullptr;
	const uint32_t buttons = GetButtons(), mods = GetModifiers();
	bool wrote = true;
	float value = 0.0f;
	if (buttons == 3) {
		// Smoothing moves the band 3 percent towards each neighbour in turn, again on every event.
		// A band at 10 between neighbours at 0 goes to 9.7 and then to 9.409. The first and last
		// bands have just one neighbour to blend with.
		value = 0.0f;
	} else if (buttons == 1 && mods == 1) {
		value = get_current_value(_port);
		// Port numbers are unsigned, so port 0 minus 1 would wrap to a huge number and pass the
		// first test; the second test rules that out.
		if (_port - 1 >= _first_port && _port >= 1)
			value = (float)(0.97 * value + 0.03 * get_current_value(_port - 1));
		if (_port + 1 <= _last_port)
			value = (float)(0.97 * value + 0.03 * get_current_value(_port + 1));
	} else if (buttons == 1) {
		GLPoint q = p;
		TranslatePointIn(q);
		// The pointer's height is multiplied by the display scale, so a zoomed view paints the
		// gain shown under the pointer. With a scale of 0.5 the top edge gives 0.5 * 0.5 + 0.5 =
		// 0.75, or 7.5 dB.
		value = percent_to_value(q.y * _display_scale / (2 * _half_height) + 0.5f);
	} else {
		wrote = false;
		GLView::FollowMouseFocus(p);
	}
	if (wrote) {
		// The touch is opened before the write, so the new value arrives inside it. This is also
		// where a drag hands the touch over from the previous slider.
		begin_touch();
		_current = this;
		write(_port, value);
	}
	if (GLView* page = Page())
		page->SetTooltip(_tooltip);
}

bool GLView_EQSlider::ContainsPoint(GLPoint p)
{
	if (!_enabled)
		return false;
	TranslatePointIn(p);
	// The factors apply to squares, so the hit area reaches about 1.22 half-widths and 1.1
	// half-heights from the centre.
	return p.x * p.x < 1.5f * _half_width * _half_width && p.y * p.y < 1.2f * _half_height * _half_height;
}

void GLView_EQSlider::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	glTranslatef(_location.x, _location.y, 0);
	PANEL_SAGE.Apply();
	for (int i = 0; i < 2; ++i) {
		if ((i == 0 && !_label_above) || (i == 1 && !_label_below) || !_decorator)
			continue;
		glPushMatrix();
		glTranslatef(0, i == 0 ? _half_height - 15 * px : 15 * px - _half_height, 0);
		glScalef(8 * px, 8 * px, 1);
		du->DrawText(_decorator, ALIGN_CENTER);
		glPopMatrix();
	}
}

void GLView_EQSlider::DrawWidget() {}

void GLView_EQSlider::DrawTransient()
{
	if (!IsHighlighted())
		return;
	const float px = OnePixel();
	glTranslatef(_location.x, _location.y, 0);
	OPAQUE_WHITE.ApplyWithAlphaMod(0.2f);
	DrawingUtils()->DrawRoundRect(_half_width, _half_height - 2 * px, _half_width * 0.5f);
}

// Converts a box in window pixels, measured from the top left, to view units, where the height
// runs from -1 to 1 and the centre is 0. In an 800 by 400 window a pixel is 0.005, so a box at
// left 100, top 40, sized 50 by 20, is centred at (-1.375, 0.75) and measures 0.25 by 0.1.
void place_px(GLView* v, float left, float top, float w, float h, float win_w, float win_h)
{
	const float px = 2.0f / win_h, right = win_w / win_h;
	v->SetLocation(-right + (left + w / 2) * px, 1 - (top + h / 2) * px);
	v->SetSize(w * px, h * px);
}

void AddSoloButtons(GLView* parent, const Gui* gui, unsigned port, float wet_value, GLPoint dry, GLPoint wet)
{
	const float px = parent->OnePixel();
	for (int side = 0; side < 2; ++side) {
		GLView_MomentaryButton* b = new GLView_MomentaryButton();
		parent->AddChild(b);
		b->Bind(gui);
		// Both buttons drive the same port: Dry holds it at 0 and Wet at wet_value.
		b->add_value_pair(port, side ? wet_value : 0.0f);
		b->SetLabel(side ? "Wet" : "Dry");
		b->SetTooltip(side ? "Wet Solo" : "Dry Solo");
		b->SetDecoratorTextScale(8);
		const GLPoint c = side ? wet : dry;
		b->SetLocation(c.x, c.y);
		b->SetSize(36 * px, 22 * px);
	}
}

void clip_to_half_height(float hh, float px)
{
	// Each plane keeps the points where a*x + b*y + c*z + d is at least 0, here y up to hh - px
	// and, below, y down to -(hh - px). OpenGL fixes a plane with the modelview matrix current at
	// the call, so the matrix must already be centred on the display. Clipping stays on until
	// unclip_half_height.
	const double top[4] = {0.0, -1.0, 0.0, hh - px};
	const double bottom[4] = {0.0, 1.0, 0.0, hh - px};
	glClipPlane(GL_CLIP_PLANE4, top);
	glClipPlane(GL_CLIP_PLANE5, bottom);
	glEnable(GL_CLIP_PLANE4);
	glEnable(GL_CLIP_PLANE5);
}

void unclip_half_height()
{
	glDisable(GL_CLIP_PLANE4);
	glDisable(GL_CLIP_PLANE5);
}

void draw_eq_handle(GLDrawingUtils* du, float r, float px, const GLColor& ring, const char* label)
{
	ring.Apply();
	// The ring is drawn as a larger disc with a black one over it, leaving a band 3 pixels wide
	// around the label.
	du->DrawOval(r + px, r + px);
	OPAQUE_BLACK.Apply();
	du->DrawOval(r - 2 * px, r - 2 * px);
	glPushMatrix();
	OPAQUE_WHITE.Apply();
	glScalef(8 * px, 8 * px, 1);
	du->DrawText(label, ALIGN_CENTER);
	glPopMatrix();
	du->DrawSphericalReflection(r + 4 * px, r + 4 * px);
}

void draw_filled_curve(const float* curve, int count, float W, float H, float z, float px, const GLColor& colour,
                       float line_width)
{
	clip_to_half_height(H, px);
	glDisable(GL_TEXTURE_2D);
	const float e = 2 * W / count;
	// Points sit in the middle of count equal slots across the width 2 * W, so the first and last
	// are half a slot in from the edges.
	auto x_of = [&](int i) { return e / 2 - W + i * e; };
	glBegin(GL_QUADS);
	for (int i = 0; i + 1 < count; ++i) {
		// Two quads per segment share an edge at 70 percent of the curve's height. The colour is
		// strong on that edge and pale at the zero line and at the curve, and OpenGL blends
		// between the vertices. Negative values work the same way below the line.
		const float y0 = curve[i] / z, y1 = curve[i + 1] / z;
		colour.ApplyWithSaturationMod(0.3f);
		glVertex2f(x_of(i), 0);
		glVertex2f(x_of(i + 1), 0);
		colour.ApplyWithSaturationMod(1.5f);
		glVertex2f(x_of(i + 1), 0.7f * y1);
		glVertex2f(x_of(i), 0.7f * y0);
		glVertex2f(x_of(i), 0.7f * y0);
		glVertex2f(x_of(i + 1), 0.7f * y1);
		colour.ApplyWithSaturationMod(0.3f);
		glVertex2f(x_of(i + 1), y1);
		glVertex2f(x_of(i), y0);
	}
	glEnd();
	glLineWidth(line_width);
	OPAQUE_WHITE.Apply();
	glBegin(GL_LINE_STRIP);
	for (int i = 0; i < count; ++i)
		glVertex2f(x_of(i), curve[i] / z);
	glEnd();
	glLineWidth(1);
	glEnable(GL_TEXTURE_2D);
	unclip_half_height();
}

float graph_zoom_step(float zoom, const float* gains, int count, bool hold, bool* changed)
{
	float z = 0.4f;
	for (int i = 0; i < count; ++i) {
		// The target zoom leaves 20 percent of headroom over the largest gain, relative to 15 dB:
		// a gain of 10 gives 0.8. The starting value of 0.4 is the floor, reached at 5 dB.
		const float v = (float)(std::fabs(1.2 * (double)gains[i]) / 15.0);
		if (v > z)
			z = v;
	}
	*changed = false;
	if (std::fabs(z - zoom) >= 0.01f) {
		// While a button is held the view may zoom out but not in, so the scale does not tighten
		// under the pointer during a drag.
		if (z <= zoom && hold) {
			z = zoom;
		} else if (z != zoom) {
			// Moves 30 percent of the way per call: from 0.4 towards 0.8 the first step gives
			// 0.52. A set changed flag tells the caller that the zoom is still moving; once the
			// gap is under 0.01 the target itself is returned and the flag stays false.
			z = 0.3f * z + 0.7f * zoom;
			*changed = true;
		}
	}
	clamp_to_range(&z, 0.1f, 10.0f);
	return z;
}

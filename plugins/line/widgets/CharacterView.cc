/*
 * Draws and operates a two-band EQ whose horizontal axis is a ratio to a detected note instead of
 * a frequency. The handles turn drags and wheel steps into ratio, gain and Q values and write them
 * to their ports. Port events store the incoming values and mark the response curve stale, and the
 * next draw rebuilds it from those stored values. The level line is drawn separately from per-note
 * meter ports, shifted so that the detected note falls on ratio 1. Handles, curve, grid and level
 * line must share one scale: logarithmic ratio across, -12 to 12 dB upwards.
 */
#include "widgets/CharacterView.h"

#include "dsp/character_eq.h"
#include "framework/GLDrawingUtils.h"
#include "framework/gui.h"

#include <cmath>
#include <cstring>

using namespace line_dsp;

namespace {
// Half width and half height of the EQ display. The constructor and DrawWidget repeat them as
// 1.27, 2.54, 0.62 and 1.24, so these have to change together.
const float W = 1.27f, H = 0.62f;

// Maps -12 to 12 dB onto 0 to 1 and clamps beyond: 6 dB gives 18 / 24 = 0.75.
float gain_to_p(float g)
{
	float p = (g + 12.0f) / 24.0f;
	clamp_to_range(&p, 0.0f, 1.0f);
	return p;
}
} // namespace

// ------------------------------------------------------------ handles

GLView_CharacterEqGrabber::GLView_CharacterEqGrabber(const CharacterLayout* layout, uint32_t ratio_port)
	: GLView_Slider(0.5f, 16.0f, false), _layout(layout)
{
	_port = ratio_port;
	// Any port other than the Clarity ratio selects the Body band's gain and Q.
	_gain_port = ratio_port == CHAR_CLAR_RATIO ? CHAR_CLAR_GAIN : CHAR_BODY_GAIN;
	_q_port = ratio_port == CHAR_CLAR_RATIO ? CHAR_CLAR_Q : CHAR_BODY_Q;
}

// Places a ratio on a logarithmic axis on which 0.5 gives 0. For the right end to be 1, ratio_log
// has to be the natural logarithm of twice max_ratio. In the bass layout, ratio 2 gives 1.386 /
// 3.697, about 0.375.
float GLView_CharacterEqGrabber::R(float ratio) const
{
	return std::log(2.0f * ratio) / _layout->ratio_log;
}

bool GLView_CharacterEqGrabber::handle_position(float* x, float* y)
{
	*x = 2 * W * R(get_current_value(_port)) - W;
	*y = 2 * H * gain_to_p(get_current_value(_gain_port)) - H;
	return true;
}

// Tests the round handle where its port values put it, not the slider's own rectangle.
bool GLView_CharacterEqGrabber::ContainsPoint(GLPoint p)
{
	TranslatePointIn(p);
	float x, y;
	handle_position(&x, &y);
	const float dx = p.x - x, dy = p.y - y;
	return std::sqrt(dx * dx + dy * dy) < _half_width;
}

// A relative drag: the new position is the stored port value's position plus the scaled distance
// from _drag_anchor, so gripping the handle off centre does not make it jump. PortEvent calls
// apply_mouse_pos_x or apply_mouse_pos_y when a ratio or gain value arrives.
void GLView_CharacterEqGrabber::MouseMoved(GLPoint p)
{
	float s = _sensitivity;
	if (GetModifiers() & 3u)
		s *= 0.1f;
	// In a window 1200 wide kx is 0.5, so a drag across the same share of the window has the same
	// effect at any size.
	const double kx = _layout->window_scaled_drag ? 600.0 / WindowWidth() : 1.0;
	const double ky = _layout->window_scaled_drag ? 400.0 / WindowHeight() : 1.0;
	const double gy = _layout->window_scaled_drag ? 1.3 : 1.0;
	float n = (float)(R(get_current_value(_port)) + s * (p.x - _drag_anchor.x) * 0.6 * kx);
	// At a limit _last_mouse is left alone; it follows the pointer only while the value is inside
	// the range. The vertical axis below does the same.
	if (n < 0.0f)
		n = 0.0f;
	else if (n > 1.0f)
		n = 1.0f;
	else
		_last_mouse.x = p.x;
	// Undoes R: n = 0 gives ratio 0.5, and n = 1 gives the layout's largest ratio.
	write(_port, 0.5f * std::exp(_layout->ratio_log * n));
	float m = (float)(gain_to_p(get_current_value(_gain_port)) - gy * s * (p.y - _drag_anchor.y) * ky);
	if (m < 0.0f)
		m = 0.0f;
	else if (m > 1.0f)
		m = 1.0f;
	else
		_last_mouse.y = p.y;
	write(_gain_port, 24.0f * m - 12.0f);
}

void GLView_CharacterEqGrabber::WheelMoved(float d)
{
	// Steps are taken on the Q slider's 0 to 1 scale, so 20 plain steps or 200 fine ones cross the
	// whole range.
	const float step = (GetModifiers() & 3u) ? 0.005f : 0.05f;
	float n = GLView_QSlider::q_to_percent(get_current_value(_q_port)) + step * d;
	clamp_to_range(&n, 0.0f, 1.0f);
	write(_q_port, GLView_QSlider::percent_to_q(n));
}

void GLView_CharacterEqGrabber::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), r = _half_width;
	float x, y;
	handle_position(&x, &y);
	glTranslatef(x, y, 0);
	draw_eq_handle(du, r, px, PANEL_OCHRE, _decorator);
}

void GLView_CharacterEqGrabber::DrawTransient()
{
	if (!IsHighlighted())
		return;
	const float px = OnePixel(), r = _half_width;
	float x, y;
	handle_position(&x, &y);
	glTranslatef(x, y, 0);
	OPAQUE_WHITE.ApplyWithAlphaMod(0.1f + 0.2f * GLDrawingUtils::TimeMultiplier(1000));
	DrawingUtils()->DrawOval(r + px, r + px);
}

// ---------------------------------------------------------- root view

float GLView_CharacterBaseView::G(float gain)
{
	return gain_to_p(gain);
}

GLView_CharacterBaseView::GLView_CharacterBaseView(Gui* gui, const CharacterLayout& layout, HandleMaker make_handle)
	: GLView_BaseView(layout.title, 600, 420), _layout(layout)
{
	BindHost(gui);
	const float px = OnePixel();
	// A half-cosine fade from 1 at index 0 through 0.5 at 128 to almost 0 at 255, used by
	// draw_level_line to blend neighbouring notes.
	for (int i = 0; i < 256; ++i)
		_fade[i] = (float)((std::cos(i * M_PI / 256.0) + 1.0) / 2.0);
	// Sixteen positions are prepared, so the layout's harmonics count must not exceed 16.
	for (int n = 1; n <= 16; ++n)
		_harmonic_x[n - 1] = R((float)n) * 2.54f - 1.27f;
	SetCurveFrequencies(_point_count, 0.5f, layout.max_ratio);
	std::memset(_curve, 0, sizeof _curve);
	_curve_recompute = true;
	const float row = layout.row_y;

	GLView_MomentaryButton* bypass = new GLView_MomentaryButton();
	bypass->Bind(gui);
	bypass->add_value_pair(CHAR_BODY_IN, 0.0f);
	bypass->add_value_pair(CHAR_CLAR_IN, 0.0f);
	bypass->SetLocation(GL_Right() - 23 * px, GL_Top() - 22 * px);
	bypass->SetSize(26 * px, 26 * px);
	bypass->SetTooltip("Momentary Bypass");
	AddChild(bypass);

	auto toggle = [&](uint32_t port, float x, const char* tip, bool yellow) {
		GLView_Toggle* t = new GLView_Toggle();
		t->Bind(gui, port);
		t->SetLocation(x, row);
		t->SetSize(0.12f, 0.12f);
		t->SetTooltip(tip);
		if (yellow)
			t->SetColor(OPAQUE_YELLOW);
		AddChild(t);
	};
	auto qslider = [&](uint32_t port, float x) {
		GLView_QSlider* q = new GLView_QSlider(layout.q_glow);
		q->Bind(gui, port);
		q->SetLocation(x, row);
		q->SetSize(0.6f, 0.12f);
		q->SetTooltip("Q");
		q->SetColor(GLColor(0.4f, 0.4f, 0.3f, 1.0f));
		q->SetSensitivity(0.003f);
		q->_reset_on_double_click = true;
		q->_default_value = 0.7f;
		AddChild(q);
	};
	auto handle = [&](GLView* display, uint32_t port, const char* label) {
		// Without a maker, the handle points at this view's own copy of the layout, so that copy
		// has to outlive it.
		GLView_CharacterEqGrabber* g = make_handle ? make_handle(port) : new GLView_CharacterEqGrabber(&_layout, port);
		g->Bind(gui, port);
		g->SetSize(0.12f, 0.12f);
		g->SetDecorator(label);
		g->SetSensitivity(0.003f);
		display->AddChild(g);
		return g;
	};

	toggle(CHAR_BODY_IN, -1.27f, "In", false);
	toggle(CHAR_BODY_BELL, -0.8f, "Bell shape", true);
	qslider(CHAR_BODY_Q, -0.38f);
	GLView* display = new GLView();
	display->SetLocation(0.0f, layout.display_y);
	display->SetSize(2.54f, 1.24f);
	AddChild(display);
	_body = handle(display, CHAR_BODY_RATIO, "B");
	toggle(CHAR_CLAR_IN, 1.27f, "In", false);
	toggle(CHAR_CLAR_BELL, 0.8f, "Bell shape", true);
	qslider(CHAR_CLAR_Q, 0.38f);
	_clarity = handle(display, CHAR_CLAR_RATIO, "C");
}

void GLView_CharacterBaseView::PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
	if (format != 0 || size < sizeof(float))
		return;
	const float v = *(const float*)buffer;
	// The note levels and the detected note do not shape the EQ curve, so their frequent updates
	// leave it valid.
	const bool meter = port >= CHAR_PORTS && port <= _layout.note_port;
	set_value(port, v, !meter);
	if (!meter)
		_curve_recompute = true;
	if (port == CHAR_BODY_GAIN)
		_body->apply_mouse_pos_y();
	else if (port == CHAR_BODY_RATIO)
		_body->apply_mouse_pos_x();
	else if (port == CHAR_CLAR_GAIN)
		_clarity->apply_mouse_pos_y();
	else if (port == CHAR_CLAR_RATIO)
		_clarity->apply_mouse_pos_x();
}

void GLView_CharacterBaseView::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), row = _layout.row_y;
	glPushMatrix();
	glTranslatef(0, _layout.display_y, 0);
	OPAQUE_BLACK.Apply();
	du->DrawRoundRect(1.37f, 0.72f, 12 * px);
	glPopMatrix();
	for (int side = -1; side <= 1; side += 2) {
		glPushMatrix();
		glTranslatef(side * 0.7f, row, 0);
		PANEL_OLIVE.Apply();
		du->DrawSuppository(_layout.pill_w, 0.1f);
		glPopMatrix();
		glPushMatrix();
		glTranslatef(side * 1.04f, row, 0);
		OPAQUE_BLACK.ApplyWithAlphaMod(0.8f);
		glScalef(10 * px, 10 * px, 1);
		du->DrawText(side < 0 ? "Body" : "Clarity", ALIGN_CENTER);
		glPopMatrix();
		glPushMatrix();
		glTranslatef(side * 0.72f, row, 0);
		OPAQUE_BLACK.Apply();
		du->DrawRect(0.03f, 0.02f);
		glPopMatrix();
	}
	DrawChildrenBase();
}

void GLView_CharacterBaseView::draw_curve()
{
	const int count = _point_count;
	if (_curve_recompute) {
		// Both bands add into one array, so it is cleared first; a band that is switched off adds
		// nothing. The shelves take no Q, so Q matters only in bell shape.
		_curve_recompute = false;
		ClearCurve(_curve);
		if (get_current_value(CHAR_BODY_IN) != 0.0f) {
			if (get_current_value(CHAR_BODY_BELL) == 0.0f)
				AddLowShelfMixCurve(_curve, get_current_value(CHAR_BODY_RATIO), get_current_value(CHAR_BODY_GAIN), 1.0f);
			else
				AddPeakCurve(_curve, get_current_value(CHAR_BODY_RATIO), get_current_value(CHAR_BODY_GAIN),
				             get_current_value(CHAR_BODY_Q), 1.0f);
		}
		if (get_current_value(CHAR_CLAR_IN) != 0.0f) {
			if (get_current_value(CHAR_CLAR_BELL) == 0.0f)
				AddHighShelfMixCurve(_curve, get_current_value(CHAR_CLAR_RATIO), get_current_value(CHAR_CLAR_GAIN), 1.0f);
			else
				AddPeakCurve(_curve, get_current_value(CHAR_CLAR_RATIO), get_current_value(CHAR_CLAR_GAIN),
				             get_current_value(CHAR_CLAR_Q), 1.0f);
		}
		// Converts dB to display units, so 12 dB becomes H. This belongs inside the rebuild: the
		// array keeps its scaled values between draws, and scaling on every draw would shrink the
		// curve each time.
		for (int i = 0; i < count; ++i)
			_curve[i] *= H / 12.0f;
	}
	draw_filled_curve(_curve, count, W, H, 1.0f, OnePixel(), PANEL_OCHRE, 6.0f);
}

void GLView_CharacterBaseView::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), dy = _layout.display_y, row = _layout.row_y;
	const GLColor& lines = _layout.sage_grid ? PANEL_SAGE : OPAQUE_WHITE;
	glDisable(GL_TEXTURE_2D);
	lines.ApplyWithAlphaMod(0.6f);
	glBegin(GL_QUADS);
	for (int g : {12, 9, 6, 3, -3, -6, -9, -12}) {
		const float y = g * 0.62f / 12.0f + dy;
		glVertex2f(-1.27f, y - 2 * px);
		glVertex2f(1.27f, y - 2 * px);
		glVertex2f(1.27f, y);
		glVertex2f(-1.27f, y);
	}
	for (int n = 1; n <= _layout.harmonics; ++n) {
		const float x = _harmonic_x[n - 1];
		glVertex2f(x - 2 * px, dy - 0.496f / n);
		glVertex2f(x, dy - 0.496f / n);
		glVertex2f(x, dy + 0.496f / n);
		glVertex2f(x - 2 * px, dy + 0.496f / n);
	}
	glEnd();
	glPushMatrix();
	glTranslatef(0, dy, 0);
	draw_curve();
	glPopMatrix();
	glDisable(GL_TEXTURE_2D);
	// Black fading to transparent over the outer 0.2 units softens both ends of the curve, so it
	// has to be drawn after it.
	glBegin(GL_QUADS);
	for (int side = -1; side <= 1; side += 2) {
		glColor4f(0, 0, 0, 1);
		glVertex2f(side * 1.27f, dy - 0.67f);
		glVertex2f(side * 1.27f, dy + 0.67f);
		glColor4f(0, 0, 0, 0);
		glVertex2f(side * 1.07f, dy + 0.67f);
		glVertex2f(side * 1.07f, dy - 0.67f);
	}
	glEnd();
	glEnable(GL_TEXTURE_2D);
	if (_layout.sage_grid)
		PANEL_SAGE.Apply();
	else
		OPAQUE_WHITE.ApplyWithAlphaMod(0.8f);
	const char* labels[6] = {"9", "6", "3", "3", "6", "9"};
	const int gains[6] = {9, 6, 3, -3, -6, -9};
	for (int i = 0; i < 6; ++i) {
		glPushMatrix();
		glTranslatef(-1.24f, gains[i] * 0.62f / 12.0f + dy, 0);
		glScalef(8 * px, 8 * px, 1);
		du->DrawText(labels[i], ALIGN_CENTER);
		glPopMatrix();
	}
	glPushMatrix();
	DrawChildren();
	glPopMatrix();
	for (int side = 0; side < 2; ++side) {
		// Where port 1 (left) or port 6 (right) reads 0, a half-transparent pill dims that side's
		// Q slider. It has to follow DrawChildren to lie on top.
		if (get_current_value(side ? 6 : 1) != 0.0f)
			continue;
		glPushMatrix();
		glTranslatef(side ? 0.38f : -0.38f, row, 0);
		PANEL_OLIVE.ApplyWithAlphaMod(0.5f);
		du->DrawSuppository(0.31f, 0.08f);
		glPopMatrix();
	}
	glPushMatrix();
	glTranslatef(0, dy, 0);
	du->DrawRectangularReflection(1.37f, 0.72f, 12 * px, true);
	glPopMatrix();
}

void GLView_CharacterBaseView::draw_level_line()
{
	const float px = OnePixel();
	const int count = _point_count, notes = _layout.notes;
	clip_to_half_height(H, px);
	glDisable(GL_TEXTURE_2D);
	glLineWidth(4);
	OPAQUE_RED.Apply();
	const int g0 = (int)(R(1.0f) * notes);
	const int N = (int)get_current_value(_layout.note_port);
	const float e = 2 * W / count;
	glBegin(GL_LINE_STRIP);
	for (int i = 0; i + 1 < count; ++i) {
		const float m = (float)i * notes / count;
		// Shifts the notes so that the detected note N is read at g0, the position of ratio 1.
		// With N = 30 and g0 = 12, the point at m = 20 reads note 38.
		const int k = (int)(N + ((int)m - g0));
		const float frac = m - std::floor(m);
		// The fraction between two notes picks the fade: 0.25 gives index 64 and a weight of about
		// 0.85 for the lower note.
		const int j = (int)(frac * 256.0f) & 255;
		// Beyond either end both indices settle on the first or last note, so the line runs on
		// flat and no port outside the level block is read.
		int k0 = k < 0 ? 0 : (k > notes - 1 ? notes - 1 : k);
		int k1 = k < 0 ? 0 : (k + 1 > notes - 1 ? notes - 1 : k + 1);
		const float y0 = 2 * H * G(get_current_value(CHAR_PORTS + k0)) - H;
		const float y1 = 2 * H * G(get_current_value(CHAR_PORTS + k1)) - H;
		glVertex2f(e / 2 - W + i * e, _fade[j] * y0 + (1 - _fade[j]) * y1);
	}
	glEnd();
	// Line width, texturing and clipping are put back for the children drawn next.
	glLineWidth(1);
	glEnable(GL_TEXTURE_2D);
	unclip_half_height();
}

void GLView_CharacterBaseView::DrawTransient()
{
	glPushMatrix();
	draw_level_line();
	glPopMatrix();
	DrawChildrenTransient();
}

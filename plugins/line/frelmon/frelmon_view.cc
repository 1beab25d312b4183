// Drum character GUI: the master threshold with its meter, the attack and
// tail equaliser panels, the hit-envelope display with the two window
// handles, the output trim, a reset button and presets.
#include "framework/GLDrawingUtils.h"
#include "framework/gui.h"
#include "frelmon/frelmon_ports.h"
#include "widgets/DisplayMessage.h"
#include "widgets/MessagingView.h"
#include "widgets/DynamicsWidgets.h"
#include "widgets/LineWidgets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

// The macro expands to two adjacent string literals, so a suffix such as "#id" or "/gui" can be
// appended to it at compile time, with no run-time string building.
#define KEYS LINE_URI_BASE FRELMON_PATH

const char* const GUI_URI = KEYS "/gui";
const char* const GUI_NAME = frelmon::INFO.name;
// The same 600 by 475 is passed to the view's constructor further down, so a change to the size
// has to be made in both places.
const int PLUGIN_GUI_WIDTH = 600;
const int PLUGIN_GUI_HEIGHT = 475;

// Maps 5..700 ms to 0..1. The upper end is the longest attack (200) plus the longest tail (500),
// so the tail handle, placed at their sum, stays on the display. An attack of 40 ms gives 35 /
// 695, about 0.05.
float time_val_to_percent(float ms) { return (ms - 5) / 695; }
float time_percent_to_val(float p) { return 695 * p + 5; }

namespace {

using namespace frelmon;

// The divisor is ln(10000 / 20), so the band ports' 20..10000 Hz becomes 0..1 on a logarithmic
// scale: 200 Hz gives ln(10) / 6.2146, about 0.37. Raising f to at least 1 keeps the logarithm
// finite for zero or negative input. The result is not clamped, so anything under 20 Hz comes out
// negative and callers clamp where it matters.
float freq_val_to_percent(float f) { return std::log(std::max(f, 1.0f) / 20) / 6.214608f; }
float freq_percent_to_val(float p) { return 20 * std::exp(6.214608f * p); }
// Puts 0 dB at exactly 0.5, the middle of the display, and pins gains beyond 12 dB either way to
// the edge.
float gain_val_to_percent(float g) { return std::clamp<float>((g + 12) / 24, 0, 1); }
float gain_percent_to_val(float p) { return 24 * p - 12; }
// The divisor is ln(100), for the Q range 0.1..10. A Q of 0.7 gives ln(7) / 4.605, about 0.42.
float q_val_to_percent(float q) { return std::log(std::max(q, 0.01f) / 0.1f) / 4.6051702f; }
float q_percent_to_val(float p) { return 0.1f * std::exp(4.6051702f * p); }

float modifier_sensitivity(GLView* v, float s)
{
	// Either of the two lowest modifier bits slows a drag to a tenth. The wheel handlers test the
	// same bits for their own finer steps.
	return (v->GetModifiers() & 3u) ? s * 0.1f : s;
}

// These two tables are read with the same index, so an entry added to one needs its partner in the
// other. The labels leave out the minus sign.
const float THRESH_MARKS[9] = {0, -3, -6, -12, -20, -30, -40, -50, -60};
const char* const THRESH_LABELS[9] = {"0", "3", "6", "12", "20", "30", "40", "50", "60"};

// The dynamics widgets with ticks twice as high, and the meter's dot while a window is open.
class DrumThreshSlider : public CGLView_MasterThreshSlider {
public:
	void DrawBase() override
	{
		GLDrawingUtils* du = DrawingUtils();
		const float px = OnePixel(), hw = _half_width, hh = _half_height;
		glTranslatef(_location.x, _location.y, 0);
		du->DrawInsetRect(hw + 2 * px, hh + 8 * px, OPAQUE_BLACK, 8 * px);
		for (int m = 0; m < 9; ++m) {
			glPushMatrix();
			// The mark's fraction of 0..1 is stretched over the full height 2 * hh and shifted so
			// that 0 lands on the bottom edge, -hh.
			glTranslatef(0, 2 * hh * thresh_val_to_percent(THRESH_MARKS[m]) - hh, 0);
			OPAQUE_WHITE.ApplyWithAlphaMod(0.3f);
			du->DrawRect(5 * px, 2 * px);
			OPAQUE_BLACK.ApplyWithAlphaMod(0.7f);
			// This move starts from the tick just drawn, so the label lines up with it to the
			// right of the slider. The push and pop around each pass stop the offsets and the text
			// scale from adding up.
			glTranslatef(14 * px + hw, 0, 0);
			glScalef(9 * px, 9 * px, 1);
			du->DrawText(THRESH_LABELS[m], ALIGN_CENTER);
			glPopMatrix();
		}
	}
};

class DrumThreshMeter : public CGLView_MasterThreshMeter {
public:
	void DrawBase() override
	{
		GLDrawingUtils* du = DrawingUtils();
		const float px = OnePixel(), hw = _half_width, hh = _half_height;
		glTranslatef(_location.x, _location.y, 0);
		du->DrawInsetRect(hw, hh + 6 * px, OPAQUE_BLACK, 4 * px);
		for (float m : THRESH_MARKS) {
			glPushMatrix();
			glTranslatef(0, 2 * hh * thresh_val_to_percent(m) - hh, 0);
			OPAQUE_WHITE.ApplyWithAlphaMod(0.3f);
			du->DrawRect(5 * px, 2 * px);
			glPopMatrix();
		}
	}
	void DrawTransient() override
	{
		GLDrawingUtils* du = DrawingUtils();
		const float px = OnePixel(), hw = _half_width, hh = _half_height;
		glTranslatef(_location.x, _location.y, 0);
		glPushMatrix();
		// Three decades of linear peak fill the meter: 0.001 (-60 dB) is empty, 0.1 is about two
		// thirds and 1 is full. The tiny addend keeps log10 finite on silence, which then clamps
		// to 0.
		const float a = std::clamp<float>((float)(std::log10((double)value + 1e-24) * 0.333332 + 1.0), 0, 1), h = hh * a;
		// The bar's centre rises by the same h that sets its size, so its foot stays at the bottom
		// while the top moves.
		glTranslatef(0, h - hh, 0);
		glColor4f(0.8f, 0.9f, 0.0f, 0.6f);
		du->DrawRect(5 * px, h);
		glPopMatrix();
		// The window port runs to 2, the number of open windows, and the clamp puts the dot at the
		// top for 1 and 2 alike. At 0 no dot is drawn.
		if (_window > 0.001f) {
			glPushMatrix();
			glTranslatef(0, 2 * hh * std::clamp<float>(_window, 0, 1) - hh, 0);
			OPAQUE_WHITE.Apply();
			du->DrawOval(5 * px, 5 * px);
			glPopMatrix();
		}
		du->DrawRectangularReflection(hw, hh + 6 * px, 4 * px, true);
	}
	// Written by the main view's PortEvent from the window port, and read only when the transient
	// layer is drawn.
	float _window = 0.0f;
};

// This plug-in's Q slider look.
class DrumQSlider : public GLView_Slider {
public:
	DrumQSlider() : GLView_Slider(0.1f, 10, true) {}
	void DrawBase() override
	{
		const float px = OnePixel();
		glTranslatef(_location.x, _location.y, 0);
		DrawingUtils()->DrawInsetSuppository(_half_width + 2 * px, _half_height + 2 * px, OPAQUE_BLACK);
	}
	void DrawWidget() override
	{
		GLDrawingUtils* du = DrawingUtils();
		const float px = OnePixel(), hw = _half_width, hh = _half_height;
		glTranslatef(_location.x, _location.y, 0);
		du->DrawInsetSuppository(hw + 2 * px, hh + 2 * px, OPAQUE_BLACK);
		OPAQUE_WHITE.ApplyWithAlphaMod(0.3f);
		// The end labels are placed at the positions for 0.15 and 6 instead of 0.1 and 10, which
		// brings them in from the rounded ends of the track.
		draw_text_at(du, 2 * hw * q_val_to_percent(0.15f) - hw, 0, 6 * px, ".1");
		draw_text_at(du, 2 * hw * q_val_to_percent(6) - hw, 0, 6 * px, "10");
		glPushMatrix();
		// The knob's centre travels from hh - hw to hw - hh, one knob radius short of each end, so
		// it never sticks out of the track.
		glTranslatef(hh + (2 * hw - 2 * hh) * _position - hw, 0, 0);
		OPAQUE_BLACK.Apply();
		du->DrawOval(hh - 2 * px, hh - 2 * px);
		_knob_color.Apply();
		du->DrawOval(hh - 3 * px, hh - 3 * px);
		du->DrawSphericalReflection(hh - 4 * px, hh - 4 * px);
		OPAQUE_BLACK.Apply();
		draw_text_at(du, 0, 0, 6 * px, "Q");
		glPopMatrix();
		du->DrawRectangularReflection(hw + px, hh + px, hh + px, true);
	}
};

// Expects a band's frequency port, the one a band handle is bound to. The tail bands' are 15 and
// 19; every other port gets the attack colour.
GLColor band_colour(uint32_t freq_port)
{
	return freq_port == P_BAND0 + 9 || freq_port == P_BAND0 + 13 ? PANEL_SAGE : PANEL_OCHRE;
}

// One equaliser display for two neighbouring bands. The offset is 0 for the attack panel and 8 for
// the tail panel, and the eight ports from 6 + offset are gain, frequency, Q and bell for band 1,
// then the same for band 2.
class GLView_DrumEQ : public GLView {
public:
	enum { POINTS = 320 };
	explicit GLView_DrumEQ(int offset) : _offset(offset)
	{
		_point_count = POINTS;
		SetCurveFrequencies(POINTS, 20, 10000);
		// The curve is scaled by the view's height, which is set only after construction, so the
		// work is left to the first DrawWidget.
		_curve_recompute = true;
	}
	void PortValueChanged(uint32_t port) override
	{
		// The first test has to come before the subtraction, which is unsigned and would wrap for
		// lower ports. With offset 8 this accepts ports 14 to 21. A change only marks the curve,
		// so a preset that moves many ports costs one recompute at the next draw.
		if (port >= (uint32_t)_offset + 6 && port - _offset - 6 < 8)
			_curve_recompute = true;
		GLView::PortValueChanged(port);
	}
	// Sums both bands' responses in dB into _curve, then converts them to display height. With the
	// bell off, band 1 is a low shelf and band 2 a high shelf, and their Q is not used; with it
	// on, both are peaks.
	void recompute()
	{
		ClearCurve(_curve);
		const int o = _offset;
		// A band at 0 dB is flat whatever its other settings, so it adds nothing and is skipped.
		if (get_current_value(o + 6) != 0.0f) {
			if (get_current_value(o + 9) == 0.0f)
				AddLowShelfMixCurve(_curve, get_current_value(o + 7), get_current_value(o + 6), 1);
			else
				AddPeakCurve(_curve, get_current_value(o + 7), get_current_value(o + 6), get_current_value(o + 8), 1);
		}
		if (get_current_value(o + 10) != 0.0f) {
			if (get_current_value(o + 13) == 0.0f)
				AddHighShelfMixCurve(_curve, get_current_value(o + 11), get_current_value(o + 10), 1);
			else
				AddPeakCurve(_curve, get_current_value(o + 11), get_current_value(o + 10), get_current_value(o + 12), 1);
		}
		// 12 dB becomes the half height. Two boosted bands can add up to more than that, which is
		// why DrawWidget clips before it draws the curve.
		for (float& v : _curve)
			v *= _half_height / 12;
		_curve_recompute = false;
	}
	void DrawBase() override
	{
		glTranslatef(_location.x, _location.y, 0);
		glPushMatrix();
		glTranslatef(0, -0.03f, 0);
		OPAQUE_BLACK.Apply();
		DrawingUtils()->DrawRoundRect(_half_width + 0.07f, _half_height + 0.08f, 0.06f);
		glPopMatrix();
		DrawChildrenBase();
	}
	void DrawWidget() override;
	bool ContainsPoint(GLPoint p) override { return children_contain(this, p, 0.08f); }
	int _offset;
	float _curve[POINTS] = {};
};

void GLView_DrumEQ::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hw = _half_width, hh = _half_height;
	const GLColor c = _offset ? PANEL_SAGE : PANEL_OCHRE;
	glTranslatef(_location.x, _location.y, 0);
	glDisable(GL_TEXTURE_2D);
	PANEL_SAGE.ApplyWithAlphaMod(0.7f);
	glBegin(GL_QUADS);
	// Grid lines stand every 3 dB, with none at 0. Each is a thin quad hanging 2 pixels down from
	// its level.
	for (float v : {12.0f, 9.0f, 6.0f, 3.0f, -3.0f, -6.0f, -9.0f, -12.0f}) {
		const float y = v * hh / 12;
		glVertex2f(-hw, y);
		glVertex2f(hw, y);
		glVertex2f(hw, y - 2 * px);
		glVertex2f(-hw, y - 2 * px);
	}
	glEnd();
	if (_curve_recompute)
		recompute();
	clip_to_half_height(hh, px);
	glDisable(GL_TEXTURE_2D);
	// b is the width of one point's column. Points sit at column centres, so the curve starts at
	// -hw + b / 2 and ends b / 2 short of the right edge.
	const float b = 2 * hw / POINTS;
	glBegin(GL_QUADS);
	// Each step between neighbouring points is filled with two quads, one from the zero line to
	// 0.7 of the curve and one from there to the curve. The colour is strongest where they meet
	// and fades both ways. The loop stops one short of POINTS because it reads _curve[i + 1].
	for (int i = 0; i < POINTS - 1; ++i) {
		const float x0 = -hw + b / 2 + i * b, x1 = x0 + b, y0 = _curve[i], y1 = _curve[i + 1];
		c.ApplyWithSaturationMod(0.3f), glVertex2f(x0, 0);
		c.ApplyWithSaturationMod(1.5f), glVertex2f(x0, 0.7f * y0), glVertex2f(x1, 0.7f * y1);
		c.ApplyWithSaturationMod(0.3f), glVertex2f(x1, 0);
		c.ApplyWithSaturationMod(1.5f), glVertex2f(x0, 0.7f * y0);
		c.ApplyWithSaturationMod(0.3f), glVertex2f(x0, y0), glVertex2f(x1, y1);
		c.ApplyWithSaturationMod(1.5f), glVertex2f(x1, 0.7f * y1);
	}
	glEnd();
	glLineWidth(4);
	OPAQUE_WHITE.Apply();
	glBegin(GL_LINE_STRIP);
	for (int i = 0; i < POINTS; ++i)
		glVertex2f(-hw + b / 2 + i * b, _curve[i]);
	glEnd();
	// Line width is global GL state, so it goes back to 1 before anything else draws lines.
	glLineWidth(1);
	unclip_half_height();
	glDisable(GL_TEXTURE_2D);
	glBegin(GL_QUADS);
	// Narrow shades on the left and right edges go from opaque black to clear over 0.02 units.
	// They are drawn after the clip is lifted because they reach 0.05 above and below the curve
	// area.
	for (int side = 0; side < 2; ++side) {
		const float edge = side ? hw : -hw, inner = side ? hw - 0.02f : -hw + 0.02f;
		glColor4f(0, 0, 0, 1), glVertex2f(edge, -(hh + 0.05f)), glVertex2f(edge, hh + 0.05f);
		glColor4f(0, 0, 0, 0), glVertex2f(inner, hh + 0.05f), glVertex2f(inner, -(hh + 0.05f));
	}
	glEnd();
	glEnable(GL_TEXTURE_2D);
	PANEL_SAGE.Apply();
	// Labels and heights share an index; the labels carry no sign, so the lower half mirrors the
	// upper.
	const char* labels[8] = {"12", "9", "6", "3", "3", "6", "9", "12"};
	const float ys[8] = {12, 9, 6, 3, -3, -6, -9, -12};
	for (int k = 0; k < 8; ++k) {
		draw_text_at(du, -hw - 0.005f, ys[k] * hh / 12, 6 * px, labels[k], ALIGN_END);
		draw_text_at(du, hw + 0.005f, ys[k] * hh / 12, 6 * px, labels[k], ALIGN_START);
	}
	// The handles are drawn last, so they lie over the curve, and unclipped, since their stems and
	// frequency readouts hang below the display.
	DrawChildren();
	du->DrawRectangularReflection(hw + 0.07f, hh + 0.05f, 0.06f, true);
}

// A band handle: frequency across, gain up and down, Q on the wheel.
class GLView_zpDrumGrabber : public GLView_Knob {
public:
	GLView_zpDrumGrabber() : GLView_Knob(0.5f, 16) {}
	// The handle is bound to its band's frequency port and finds the other two as neighbours:
	// bound to 7, it uses 6 for gain and 8 for Q. This holds only while the port table keeps the
	// order gain, frequency, Q.
	uint32_t gain_port() const { return _port - 1; }
	uint32_t q_port() const { return _port + 1; }
	// Works out the handle's place in the display's coordinates from the current port values on
	// each call. Drawing and hit testing both use it, so the handle follows a preset or host
	// change without being moved.
	GLPoint at()
	{
		const float W = _parent->_half_width, H = _parent->_half_height;
		return {2 * W * freq_val_to_percent(get_current_value(_port)) - W,
		        2 * H * gain_val_to_percent(get_current_value(gain_port())) - H};
	}
	void PortValueChanged(uint32_t port) override
	{
		if (port == _port)
			apply_mouse_pos_x();
		if (port == gain_port())
			apply_mouse_pos_y();
		_redraw = true;
	}
	// A handle moves with its ports, so it leaves nothing in the base layer, which is not redrawn
	// for a port change.
	void DrawBase() override {}
	void DrawWidget() override
	{
		GLDrawingUtils* du = DrawingUtils();
		const float px = OnePixel(), hw = _half_width, H = _parent->_half_height;
		const GLPoint p = at();
		glDisable(GL_TEXTURE_2D);
		OPAQUE_WHITE.ApplyWithAlphaMod(0.7f);
		glBegin(GL_QUADS);
		glVertex2f(p.x, p.y), glVertex2f(p.x + px, p.y), glVertex2f(p.x + px, -0.02f - H), glVertex2f(p.x, -0.02f - H);
		glEnd();
		glEnable(GL_TEXTURE_2D);
		const GLColor c = band_colour(_port);
		char text[32];
		std::snprintf(text, sizeof text, "%3.0f", get_current_value(_port));
		c.Apply();
		draw_text_at(du, p.x, -0.06f - H, 7 * px, text);
		glTranslatef(p.x, p.y, 0);
		c.Apply();
		du->DrawOval(hw + px, hw + px);
		OPAQUE_BLACK.Apply();
		du->DrawOval(hw - 2 * px, hw - 2 * px);
		OPAQUE_WHITE.Apply();
		if (_decorator)
			draw_text_at(du, 0, 0, 8 * px, _decorator);
		du->DrawSphericalReflection(hw + 4 * px, hw + 4 * px);
	}
	void DrawTransient() override
	{
		if (!IsHighlighted())
			return;
		const GLPoint p = at();
		glTranslatef(p.x, p.y, 0);
		// The highlight's strength varies with time, so it belongs in the transient layer and not
		// with the handle itself.
		OPAQUE_WHITE.ApplyWithAlphaMod(0.2f + 0.2f * GLDrawingUtils::TimeMultiplier(1000));
		DrawingUtils()->DrawOval(_half_height, _half_height);
		DrawingUtils()->DrawOval(_half_height - 4 * OnePixel(), _half_height - 4 * OnePixel());
	}
	bool ContainsPoint(GLPoint p) override
	{
		// The target is a circle slightly larger than the handle, centred on its computed place
		// and not on the view's own location.
		const GLPoint a = at();
		return std::hypot(p.x - a.x, p.y - a.y) < _half_width + 0.01f;
	}
	void MouseMoved(GLPoint pixel) override
	{
		const float s = modifier_sensitivity(this, _sensitivity);
		// The drag is relative: the pointer's movement since _last_mouse is added to the position
		// the port gives now, so grabbing the handle off centre does not make it jump.
		float p = s * (pixel.x - _last_mouse.x) * 0.6f * (1200 / WindowWidth()) +
		          freq_val_to_percent(get_current_value(_port));
		// The reference point moves on only while the result is in range. Once the port is at its
		// limit the reference stays put, and the pointer has to come back past it before the value
		// leaves the limit. The vertical axis works the same way.
		if (p >= 0 && p <= 1)
			_last_mouse.x = pixel.x;
		write(_port, freq_percent_to_val(std::clamp<float>(p, 0, 1)));
		// The minus sign makes a smaller pixel.y, higher on the screen, raise the gain.
		p = gain_val_to_percent(get_current_value(gain_port())) + s * (pixel.y - _last_mouse.y) * (-1.3f) * (800 / WindowHeight());
		if (p >= 0 && p <= 1)
			_last_mouse.y = pixel.y;
		const float g = gain_percent_to_val(std::clamp<float>(p, 0, 1));
		write(gain_port(), g);
		char tip[TEXT_LEN];
		std::snprintf(tip, sizeof tip, "%3.1f%.16s", g, _unit_text);
		SetValtip(tip);
		if (GLView* page = Page())
			page->SetValtip(tip);
	}
	// Steps are taken on the logarithmic scale, so each notch multiplies Q by the same factor:
	// about 1.26 for a delta of 1, so 0.7 becomes 0.88, or about 1.02 with a modifier held. The
	// clamp keeps Q within 0.1..10.
	void WheelMoved(float delta) override
	{
		const float step = (GetModifiers() & 3u) ? 0.005f : 0.05f;
		write(q_port(), q_percent_to_val(std::clamp<float>(q_val_to_percent(get_current_value(q_port())) + step * delta, 0, 1)));
	}
};

// The backdrop of one equaliser panel. Both draw methods have to pass the call on to the children,
// or the display, bell switches and Q sliders inside would not appear.
class GLView_DrumEQView : public GLView {
public:
	void DrawBase() override
	{
		glTranslatef(_location.x, _location.y, 0);
		PANEL_OLIVE.Apply();
		DrawingUtils()->DrawTopRoundRect(_half_width, _half_height, 0.09f);
		DrawChildrenBase();
	}
	void DrawWidget() override
	{
		glTranslatef(_location.x, _location.y, 0);
		DrawChildren();
	}
};

// Builds a panel's children once it is in the tree (its controls need the root).
void build_panel(GLView_DrumEQView* panel, const Gui* gui, int offset)
{
	GLView_DrumEQ* display = new GLView_DrumEQ(offset);
	panel->AddChild(display);
	display->SetLocation(0, 0.09f);
	display->SetSize(0.82f, 0.475f);
	for (int b = 0; b < 2; ++b) {
		GLView_zpDrumGrabber* g = new GLView_zpDrumGrabber();
		display->AddChild(g);
		// The handle gets the frequency port, from which it derives gain and Q: 7 and 11 for the
		// attack panel, 15 and 19 for the tail.
		g->Bind(gui, offset + 7 + 4 * b);
		g->SetDecorator(b ? "2" : "1");
		g->SetTooltip(b ? "Band2" : "Band1");
		g->SetUnitText("dB");
		g->SetSize(0.08f, 0.08f);
		g->SetSensitivity(0.003f);
	}
	for (int b = 0; b < 2; ++b) {
		GLView_Toggle* bell = new GLView_Toggle();
		panel->AddChild(bell);
		// The bell ports are 9 and 13 for the attack panel, 17 and 21 for the tail.
		bell->Bind(gui, offset + 9 + 4 * b);
		bell->SetLocation(b ? 0.41f : -0.41f, -0.33f);
		bell->SetSize(0.08f, 0.08f);
		bell->SetTooltip(b ? "Band2: Bell shape" : "Band1: Bell shape");
		bell->SetColor(OPAQUE_YELLOW);
		DrumQSlider* q = new DrumQSlider();
		panel->AddChild(q);
		q->Bind(gui, offset + 8 + 4 * b);
		// Replacing both mappings puts the slider on the same logarithmic scale as its end labels
		// and the handle's wheel, which changes the same Q port. The two must stay inverses of
		// each other.
		q->_percent_to_value = q_percent_to_val;
		q->_value_to_percent = q_val_to_percent;
		q->SetColor(GLColor(0.6f, 0.6f, 0.3f, 1));
		q->SetSensitivity(0.003f);
		q->_reset_on_double_click = true;
		// The port table's default Q, repeated here by hand.
		q->_default_value = 0.7f;
		q->SetTooltip(b ? "Band2 Q" : "Band1 Q");
		q->SetLocation(b ? 0.18f : -0.18f, -0.33f);
		q->SetSize(0.28f, 0.08f);
	}
}

class GLView_DrumTimeDisplay : public GLView {
public:
	enum { POINTS = 500 };
	// Turns a received capture into a display shape with its peak at 1. Points past a short
	// capture keep their earlier values, and an empty one changes nothing.
	void SetData(const float* values, uint32_t count)
	{
		// The processor's capture has 512 points and the display 500, so the last 12 are not
		// shown.
		const uint32_t n = count < (uint32_t)POINTS ? count : (uint32_t)POINTS;
		// A NaN or infinity would spread through the smoothing and the peak search below, so it
		// becomes 0 first.
		for (uint32_t i = 0; i < n; ++i)
			_data[i] = std::isfinite(values[i]) ? values[i] : 0.0f;
		// Rises pass unchanged, while a fall moves only a fifth of the way to the new value: 1, 0,
		// 0 becomes 1, 0.8, 0.64. The loop has to run forwards, since each step uses the smoothed
		// value before it.
		for (uint32_t i = 1; i < n; ++i)
			if (_data[i - 1] > _data[i])
				_data[i] = 0.2f * _data[i] + 0.8f * _data[i - 1];
		float m = 0.0f;
		for (uint32_t i = 0; i < n; ++i)
			m = _data[i] > m ? _data[i] : m;
		// A nearly silent capture is left as it is, which avoids dividing by zero and blowing
		// faint noise up to full height.
		if (m > 1e-5f)
			for (uint32_t i = 0; i < n; ++i)
				_data[i] /= m;
	}
	void DrawBase() override
	{
		glTranslatef(_location.x, _location.y, 0);
		OPAQUE_BLACK.Apply();
		DrawingUtils()->DrawRoundRect(_half_width + 0.05f, _half_height + 0.05f, 0.06f);
		DrawChildrenBase();
	}
	void DrawTransient() override;
	bool ContainsPoint(GLPoint p) override { return children_contain(this, p, 0.08f); }
	float _data[POINTS] = {};
};

void GLView_DrumTimeDisplay::DrawTransient()
{
	const float px = OnePixel(), hw = _half_width, hh = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	clip_to_half_height(hh, px);
	glDisable(GL_TEXTURE_2D);
	// The x position where the attack window ends. Columns that start left of it take the attack
	// colour and the rest the tail colour, so dragging the attack handle recolours the curve at
	// once.
	const float xA = 2 * hw * time_val_to_percent(get_current_value(P_ATTACK)) - hw, b = 2 * hw / POINTS;
	glBegin(GL_QUADS);
	for (int i = 0; i < POINTS - 1; ++i) {
		const float x0 = -hw + b / 2 + i * b, x1 = x0 + b;
		(x0 < xA ? PANEL_OCHRE : PANEL_SAGE).ApplyWithSaturationMod(1);
		glVertex2f(x0, -hh), glVertex2f(x0, 2 * hh * _data[i] - hh), glVertex2f(x1, 2 * hh * _data[i + 1] - hh),
			glVertex2f(x1, -hh);
	}
	glEnd();
	glLineWidth(4);
	OPAQUE_WHITE.Apply();
	glBegin(GL_LINE_STRIP);
	for (int i = 0; i < POINTS; ++i)
		glVertex2f(-hw + b / 2 + i * b, 2 * hh * _data[i] - hh);
	glEnd();
	glLineWidth(1);
	// A black shade, opaque at the foot and clear 0.28 units up, darkens the lower part of the
	// envelope.
	glBegin(GL_QUADS);
	glColor4f(0, 0, 0, 1), glVertex2f(-hw - 0.01f, -hh - 0.01f), glVertex2f(hw + 0.01f, -hh - 0.01f);
	glColor4f(0, 0, 0, 0), glVertex2f(hw + 0.01f, -hh + 0.28f), glVertex2f(-hw - 0.01f, -hh + 0.28f);
	glEnd();
	glEnable(GL_TEXTURE_2D);
	unclip_half_height();
	// The handles come after the curve and the clip's end, so they lie on top and the tail
	// handle's dark cover can dim the envelope beneath it.
	DrawChildrenTransient();
	DrawingUtils()->DrawRectangularReflection(hw + 0.05f, hh + 0.05f, 0.06f, true);
}

// A window handle on the envelope display: the end of the attack window
// or of the tail window after it.
class GLView_zpTimeGrabber : public GLView_Knob {
public:
	GLView_zpTimeGrabber() : GLView_Knob(0.5f, 16) {}
	GLPoint at()
	{
		const float W = _parent->_half_width, H = _parent->_half_height;
		// The tail window starts where the attack ends, so its handle stands at the sum: with 40
		// and 120 ms it is at 160, or 155 / 695, about 0.22 of the width. Moving the attack handle
		// therefore carries the tail handle along.
		float v = get_current_value(_port);
		if (_port == P_TAIL)
			v += get_current_value(P_ATTACK);
		return {2 * W * time_val_to_percent(v) - W, H - 0.02f};
	}
	void PortValueChanged(uint32_t port) override
	{
		if (port == _port)
			apply_mouse_pos_x();
		_redraw = true;
	}
	void DrawBase() override {}
	// The envelope is painted in the transient layer, so a handle drawn any earlier would be
	// hidden under it.
	void DrawWidget() override {}
	void DrawTransient() override
	{
		GLDrawingUtils* du = DrawingUtils();
		const float px = OnePixel(), hw = _half_width, W = _parent->_half_width, H = _parent->_half_height;
		const GLPoint p = at();
		glDisable(GL_TEXTURE_2D);
		// Only the tail handle darkens the display, from the end of its window to the right edge.
		// This uses display coordinates, so it has to come before the move to the handle's own
		// position.
		if (_port == P_TAIL) {
			OPAQUE_BLACK.ApplyWithAlphaMod(0.7f);
			glBegin(GL_QUADS);
			glVertex2f(p.x, H), glVertex2f(p.x, -H), glVertex2f(W, -H), glVertex2f(W, H);
			glEnd();
		}
		glTranslatef(p.x, p.y, 0);
		OPAQUE_WHITE.ApplyWithAlphaMod(0.7f);
		glBegin(GL_QUADS);
		glVertex2f(-px, 0), glVertex2f(px, 0), glVertex2f(px, -0.5f), glVertex2f(-px, -0.5f);
		glEnd();
		glEnable(GL_TEXTURE_2D);
		(_port == P_ATTACK ? PANEL_OCHRE : PANEL_SAGE).Apply();
		du->DrawOval(hw + px, hw + px);
		OPAQUE_BLACK.Apply();
		du->DrawOval(hw - 2 * px, hw - 2 * px);
		OPAQUE_WHITE.Apply();
		if (_decorator)
			draw_text_at(du, 0, 0, 7 * px, _decorator);
		if (IsHighlighted()) {
			OPAQUE_WHITE.ApplyWithAlphaMod(0.2f + 0.2f * GLDrawingUtils::TimeMultiplier(1000));
			du->DrawOval(_half_height, _half_height);
			du->DrawOval(_half_height - 4 * px, _half_height - 4 * px);
		}
		du->DrawSphericalReflection(hw + 4 * px, hw + 4 * px);
	}
	bool ContainsPoint(GLPoint p) override
	{
		const GLPoint a = at();
		return std::hypot(p.x - a.x, p.y - a.y) < _half_width + 0.01f;
	}
	void MouseMoved(GLPoint pixel) override
	{
		const float s = modifier_sensitivity(this, _sensitivity);
		// For the tail this works on the tail's length alone, though the handle is drawn at attack
		// plus tail. The scale is linear, so the same shift applies to both: 0.01 is 6.95 ms
		// either way.
		float p = s * (pixel.x - _last_mouse.x) * 0.6f * (400 / WindowWidth()) +
		          time_val_to_percent(get_current_value(_port));
		if (p >= 0 && p <= 1)
			_last_mouse.x = pixel.x;
		p = std::clamp<float>(p, 0, 1);
		// The limits repeat the port table's ranges, 5..200 ms for the attack and 20..500 ms for
		// the tail. The display's scale is wider than either, so clamping p alone is not enough.
		const float v = _port == P_ATTACK ? std::clamp<float>(time_percent_to_val(p), 5, 200) : std::clamp<float>(time_percent_to_val(p), 20, 500);
		write(_port, v);
	}
	// The wheel moves the window within the drag limits.
	void WheelMoved(float delta) override
	{
		// A notch is 0.02 of 695 ms, about 13.9 ms, or 1.39 ms with a modifier held. p may leave
		// 0..1 here because the value is clamped afterwards.
		const float step = (GetModifiers() & 3u) ? 0.002f : 0.02f;
		const float p = time_val_to_percent(get_current_value(_port)) + step * delta;
		write(_port, _port == P_ATTACK ? std::clamp<float>(time_percent_to_val(p), 5, 200) : std::clamp<float>(time_percent_to_val(p), 20, 500));
	}
};

struct Preset {
	const char* name;
	// Horizontal position of the preset's button.
	float x;
	float values[18];   // ports 3, 4, 6..21
};
// In each row the two windows come first, then gain, frequency, Q and bell for the four bands.
// "Huge Kick" starts with a 60 ms attack and a 120 ms tail, then 6 dB at 160 Hz with the bell off,
// a low shelf on the attack. Threshold and trim are not part of a preset.
const Preset PRESETS[4] = {
	{"Huge Kick", -0.542f, {60, 120, 6, 160, 0.7f, 0, 4, 800, 0.7f, 2, 9, 325, 0.7f, 0, -4, 1200, 0.7f, 2}},
	{"Tom Control", -0.042f, {40, 420, 0, 400, 0.7f, 1, 0, 800, 0.7f, 2, -9, 400, 0.7f, 0, 0, 800, 0.7f, 0}},
	{"Fat Snare", 0.458f, {35, 115, 0, 400, 0.7f, 0, 0, 800, 0.7f, 0, 9, 140, 0.9f, 1, 0, 1400, 0.9f, 1}},
	{"Lean Snare", 0.958f, {35, 115, 0, 400, 0.7f, 1, 3, 2000, 0.7f, 0, -6, 400, 0.7f, 0, 0, 800, 0.7f, 0}},
};

// The whole window. The constructor builds the controls and binds them to ports; PortEvent then
// receives both the processor's capture messages and plain control values, and hands them to the
// display, the meter and the bound controls.
class GLView_zpDrumView : public GLView_MessagingView {
public:
	explicit GLView_zpDrumView(Gui* gui);
	void DrawBase() override;
	void DrawWidget() override;
	void PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) override;

	LV2_URID _id, _samplerate, _data0, _data1;
	// Both are children added in the constructor, kept here so that PortEvent can reach them.
	DrumThreshMeter* _meter;
	GLView_DrumTimeDisplay* _display;
};

GLView_zpDrumView::GLView_zpDrumView(Gui* gui) : GLView_MessagingView("VQ-DC Drum Character", 600, 475)
{
	BindHost(gui);
	// The message helper has to be set up before the urid calls below, which go through it.
	_msg.init(gui, KEYS);
	_id = _msg.urid(KEYS "#id");
	_samplerate = _msg.urid(KEYS "#samplerate");
	_data0 = _msg.urid(KEYS "#data0");
	_data1 = _msg.urid(KEYS "#data1");

	// The pairs are port and value: the reset puts the trim and the four band gains to 0 and
	// leaves threshold, windows, frequencies, Q and bells alone.
	add_corner_button(this, gui, {{5, 0}, {6, 0}, {10, 0}, {14, 0}, {18, 0}}, nullptr);

	DrumThreshSlider* thr = new DrumThreshSlider();
	AddChild(thr);
	setup_threshold_slider(thr, gui, P_THRESHOLD);
	thr->SetLocation(GL_Left() + 0.15f, 0);
	_meter = new DrumThreshMeter();
	AddChild(_meter);
	_meter->SetSize(0.05f, 1.513f);
	_meter->SetLocation(GL_Left() + 0.336f, 0);
	_meter->SetColor(PANEL_SAGE);

	for (int k = 0; k < 2; ++k) {
		GLView_DrumEQView* panel = new GLView_DrumEQView();
		// The panel has to join the view before build_panel runs, because the controls made there
		// bind to ports as they are added.
		AddChild(panel);
		panel->SetLocation(k ? 0.7f : -0.35f, 0.39f);
		panel->SetSize(1.0f, 0.8f);
		build_panel(panel, gui, 8 * k);
	}
	_display = new GLView_DrumTimeDisplay();
	AddChild(_display);
	_display->SetLocation(0.069f, -0.471f);
	_display->SetSize(1.732f, 0.525f);
	for (uint32_t port : {(uint32_t)P_ATTACK, (uint32_t)P_TAIL}) {
		GLView_zpTimeGrabber* g = new GLView_zpTimeGrabber();
		_display->AddChild(g);
		g->Bind(gui, port);
		g->SetTooltip(port == P_ATTACK ? "Attack Window" : "Tail Window");
		g->SetUnitText("ms");
		g->SetDecorator(port == P_ATTACK ? "A" : "T");
		g->SetSize(0.08f, 0.08f);
		g->SetSensitivity(0.003f);
	}
	GLView_Slider* trim = new GLView_Slider(-18, 6, false);
	AddChild(trim);
	trim->Bind(gui, P_TRIM);
	trim->SetLocation(1.101f, -0.471f);
	trim->SetSize(0.1f, 0.442f);
	trim->SetTooltip("Output Trim");
	trim->SetUnitText("dB");
	trim->SetColor(PANEL_SAGE);
	trim->SetSensitivity(0.003f);
	trim->_reset_on_double_click = true;
	trim->_default_value = 0.0f;
	for (const Preset& pr : PRESETS) {
		GLView_PresetButton* b = new GLView_PresetButton();
		AddChild(b);
		b->Bind(gui);
		b->SetLabel(pr.name);
		b->SetLocation(pr.x, -0.88f);
		b->SetSize(0.46f, 0.09f);
		b->SetColor(PANEL_CREAM);
		b->SetTextScale(8);
		b->add_value_pair(P_ATTACK, pr.values[0]);
		b->add_value_pair(P_TAIL, pr.values[1]);
		// Entry 2 + k goes to port 6 + k, sixteen in all, which relies on the preset rows and the
		// band ports having the same order.
		for (int k = 0; k < 16; ++k)
			b->add_value_pair(P_BAND0 + k, pr.values[2 + k]);
	}
}

void GLView_zpDrumView::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	OPAQUE_BLACK.ApplyWithAlphaMod(0.8f);
	draw_text_at(du, 1.101f, -0.765f, 8 * px, "Trim");
	glPushMatrix();
	glTranslatef(1.194f, -0.337f, 0);
	du->DrawTriangle(9 * px, 90);
	glPopMatrix();
	// The two tabs use the same horizontal centres as the panels placed in the constructor, so
	// moving a panel means changing both.
	for (int k = 0; k < 2; ++k) {
		glPushMatrix();
		glTranslatef(k ? 0.7f : -0.35f, -0.064f, 0);
		PANEL_OLIVE.Apply();
		du->DrawBtmRoundRect(0.5f, 10 * px, 10 * px);
		OPAQUE_BLACK.ApplyWithAlphaMod(0.8f);
		draw_text_at(du, 0, 0, 8 * px, k ? "Tail" : "Attack");
		glPopMatrix();
	}
	OPAQUE_BLACK.ApplyWithAlphaMod(0.8f);
	draw_text_at(du, -0.99f, -0.88f, 10 * px, "Presets:");
	glPushMatrix();
	DrawChildrenBase();
	glPopMatrix();
}

// The trim's value follows the port, so it is drawn with the widgets: the
// base layer is drawn again only when the window changes size.
void GLView_zpDrumView::DrawWidget()
{
	char text[32];
	// The text comes from the port and not from the slider, so it also follows the host and the
	// reset button.
	std::snprintf(text, sizeof text, "%1.1f dB", get_current_value(P_TRIM));
	OPAQUE_BLACK.ApplyWithAlphaMod(0.8f);
	draw_text_at(DrawingUtils(), 1.101f, -0.178f, 7 * OnePixel(), text);
	glPushMatrix();
	DrawChildren();
	glPopMatrix();
}

void GLView_zpDrumView::PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
	if (_msg.is_message(format)) {
		const LV2_URID keys[3] = {_samplerate, _data0, _data1};
		const LV2_Atom* values[3] = {};
		if (!_msg.read(buffer, size, _id, keys, values, 3))
			return;
		int32_t rate, fresh;
		uint32_t n;
		const float* data = _msg.floats(values[2], &n);
		// The rate and the flag are decoded but not used further; a message that lacks either one,
		// or the float data, leaves the display as it was.
		if (_msg.integer(values[0], &rate) && _msg.integer(values[1], &fresh) && data)
			_display->SetData(data, n);
		// A message ends here even when it was incomplete, so its bytes are never read as a
		// control value below.
		return;
	}
	// Format 0 is LV2's plain float control value. The size is checked before the buffer is read
	// as one.
	if (format != 0 || size < sizeof(float))
		return;
	const float v = *(const float*)buffer;
	set_value(port, v, port != P_IN_LEVEL && port != P_OUT_LEVEL && port != P_WINDOW);
	// Only the input level drives the meter, as a linear peak that the meter converts to its
	// logarithmic scale when it draws.
	if (port == P_IN_LEVEL)
		_meter->value = v;
	else if (port == P_WINDOW)
		_meter->_window = v;
}

} // namespace

// The view class is in the unnamed namespace and cannot be named from other source files, so this
// function is the way in to create it.
int SetBaseView(Gui* gui)
{
	return make_base_view<GLView_zpDrumView>(gui);
}

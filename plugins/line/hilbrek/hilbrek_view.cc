// De-esser GUI: the sibilance band on a response display whose two edges
// and depths can be dragged there or set with knobs, solo switches and an
// "Auto Solo" mode that solos the band while a band control is held, and
// the input, sibilance and threshold meters.
#include "framework/GLDrawingUtils.h"
#include "framework/GLView_Xcontrols.h"
#include "framework/gui.h"
#include "hilbrek/hilbrek_ports.h"
#include "widgets/DynamicsWidgets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Built by joining adjacent string literals during preprocessing, so HILBREK_PATH has to remain a
// macro holding a literal; a constexpr pointer would not join.
const char* const GUI_URI = LINE_URI_BASE HILBREK_PATH "/gui";
const char* const GUI_NAME = hilbrek::INFO.name;
// The GLView_DeEsser2BaseView constructor passes the same 555 and 440 as plain numbers, so a
// change of window size has to be made in both places.
const int PLUGIN_GUI_WIDTH = 555;
const int PLUGIN_GUI_HEIGHT = 440;

// Fraction of the display's logarithmic axis: 5.2983174 is ln(200), so 100 Hz gives 0 and 20000 Hz
// gives 1. For example 4000 Hz gives ln(40)/ln(200) = 0.696 and 9000 Hz gives 0.849. Equal steps
// are equal frequency ratios. The max() keeps zero or negative input out of the logarithm; the
// result itself is not limited to 0..1, so callers clamp.
float deess_freq_val_to_percent(float f) { return std::log(std::max(f, 1.0f) / 100.0f) / 5.2983174f; }
float deess_freq_percent_to_val(float p) { return 100.0f * std::exp(5.2983174f * p); }
// These scales work the same way over shorter ranges: ln(40) spans 200 to 8000 Hz, ln(6) spans
// 2000 to 12000 Hz and ln(100) spans 0.2 to 20 ms. Each pair must share its constants, or a value
// would shift on a round trip.
float ess_freq_val_to_percent(float f) { return std::log(std::max(f, 1.0f) / 200.0f) / 3.6888795f; }
float ess_freq_percent_to_val(float p) { return 200.0f * std::exp(3.6888795f * p); }
float hi_freq_val_to_percent(float f) { return std::log(std::max(f, 1.0f) / 2000.0f) / 1.7917595f; }
float hi_freq_percent_to_val(float p) { return 2000.0f * std::exp(1.7917595f * p); }
float attack_val_to_percent(float t) { return std::log(std::max(t, 0.01f) / 0.2f) / 4.6051702f; }
float attack_percent_to_val(float p) { return 0.2f * std::exp(4.6051702f * p); }
// Depth is linear in dB: 3 dB is 0.25 and 12 dB is 1.
float depth_val_to_percent(float d) { return d / 12.0f; }
float depth_percent_to_val(float p) { return 12.0f * p; }

namespace {

using namespace hilbrek;

const GLColor PANEL(0.5f, 0.5f, 0.41f, 1);
const GLColor SAGE(0.5f, 0.75f, 0.5f, 1);
const GLColor KNOB(0.65f, 0.8f, 0.85f, 1);
// Each value is 2 sin(a) for a = 7.5, 22.5, 37.5, 52.5, 67.5 and 82.5 degrees, the section
// dampings of a 12th-order Butterworth response. AddDeEssCurve relies on the set as a whole: with
// all six, its D factors multiply out to wc^24 + om^24, which makes a smooth shelf.
const double SHELF_DAMPING[6] = {0.261052384, 0.765366865, 1.217522858, 1.586706681, 1.847759065, 1.982889723};

// Fine adjustment: with either of the two low modifier bits set, a drag moves a tenth as far. The
// wheel handlers test the same mask and shrink their own step by ten.
float modifier_sensitivity(GLView* v, float s)
{
	return (v->GetModifiers() & 3u) ? s * 0.1f : s;
}

// Limits of the two band edges, and the gap they keep on the axis.
const float ESS_MIN = 200, ESS_MAX = 8000, HIGH_MIN = 2000, HIGH_MAX = 12000;

class GLView_DeEsser2BaseView;

// Writes through the host like every control (format 0).
void write_port(GLView_Knob* k, uint32_t port, float v)
{
	// Without a host write function the edit is dropped silently; nothing is stored in the view
	// either.
	if (k->_write_function)
		k->_write_function(k->_controller, port, sizeof(float), 0, &v);
}

// Keeps the band at least 0.05 of the axis wide after one edge moved.
void keep_gap(GLView_Knob* k, bool moved_ess)
{
	const float pe = deess_freq_val_to_percent(k->get_current_value(P_ESS_FREQ));
	const float ph = deess_freq_val_to_percent(k->get_current_value(P_HIGH_FREQ));
	if (moved_ess && ph < pe + 0.05f)
		write_port(k, P_HIGH_FREQ, std::clamp<float>(deess_freq_percent_to_val(pe + 0.05f), HIGH_MIN, HIGH_MAX));
	if (!moved_ess && pe > ph - 0.05f)
		write_port(k, P_ESS_FREQ, std::clamp<float>(deess_freq_percent_to_val(ph - 0.05f), ESS_MIN, ESS_MAX));
}

// The state lives only in this view: it has no port, is not sent to the host and starts off with
// each new view. The band controls read it through get() when they are pressed and released.
class GLView_AutoSoloToggle : public GLView {
public:
	// Goes through _redraw because the lamp is painted in DrawWidget, unlike the highlight, which
	// DrawTransient paints.
	void set(bool on) { _on = on; _redraw = true; }
	bool get() const { return _on; }
	void MouseDown(GLPoint, GLPoint) override { set(!_on); }
	void DrawBase() override
	{
		GLDrawingUtils* du = DrawingUtils();
		const float px = OnePixel();
		glTranslatef(_location.x, _location.y, 0);
		PANEL.Apply();
		du->DrawSuppository(_half_width + 11 * px, _half_height + 11 * px);
		du->DrawInsetSuppository(_half_width + 2 * px, _half_height + 2 * px, OPAQUE_BLACK);
	}
	void DrawWidget() override
	{
		GLDrawingUtils* du = DrawingUtils();
		const float px = OnePixel();
		glTranslatef(_location.x, _location.y, 0);
		// The branch also leaves the current colour for the label below it: black on the lit lamp,
		// yellow on the dark inset.
		if (_on) {
			OPAQUE_YELLOW.ApplyWithAlphaMod(0.7f);
			du->DrawSuppository(_half_width - 2 * px, _half_height - 2 * px);
			OPAQUE_BLACK.Apply();
		} else
			OPAQUE_YELLOW.ApplyWithAlphaMod(0.7f);
		// The scale is for the text alone and is popped before the reflection, whose size is given
		// in unscaled units.
		glPushMatrix();
		glScalef(10 * px, 10 * px, 1);
		du->DrawText("Auto Solo", ALIGN_CENTER);
		glPopMatrix();
		if (!FlatTheme())
			du->DrawSuppositoryReflection(_half_width + px, _half_height + px);
	}
	void DrawTransient() override
	{
		if (!IsHighlighted())
			return;
		glTranslatef(_location.x, _location.y, 0);
		OPAQUE_WHITE.ApplyWithAlphaMod(0.3f);
		DrawingUtils()->DrawSuppository(_half_width, _half_height);
	}
	bool _on = false;
};

// Auto Solo on press and release of a band control (see the table of
// rules): high is a control on the High crossover while HF In is on.
void auto_solo_press(GLView_Knob* k, const GLView_AutoSoloToggle* solo, bool high, bool width)
{
	if (!solo || !solo->get())
		return;
	if (high) {
		write_port(k, P_SOLO_HI, 1.0f);
		write_port(k, P_SOLO_ESS, 0.0f);
	} else {
		write_port(k, P_SOLO_ESS, 1.0f);
		if (width || k->_port == P_ESS_FREQ || k->_port == P_HIGH_FREQ)
			write_port(k, P_SOLO_HI, 0.0f);
	}
}

// Clears just the switch of its own side and restores nothing: a solo that was on by hand before
// the press is off after the release. The toggle is read again here, so the release writes nothing
// if Auto Solo has gone off in the meantime.
void auto_solo_release(GLView_Knob* k, const GLView_AutoSoloToggle* solo, bool high)
{
	if (!solo || !solo->get())
		return;
	write_port(k, high ? P_SOLO_HI : P_SOLO_ESS, 0.0f);
}

// The response display, itself draggable: sideways moves the whole band, up and down sets Ess
// Depth, and the wheel changes the width. It keeps copies of the port values, filled by the base
// view's PortEvent, and two cached curves that are rebuilt when next drawn. The two edge handles
// are its children and work in its coordinates.
class GLView_DeEsser2View : public GLView_Knob {
public:
	enum { POINTS = 512 };
	GLView_DeEsser2View()
	{
		_point_count = POINTS;
		// Spaces the points evenly on the axis: 0.010348276 is ln(200)/512. Point 0 is 100 Hz and
		// point 511 is just under 20000 Hz. If POINTS changes, this factor has to change with it,
		// or curves and handles no longer line up.
		for (int i = 0; i < POINTS; ++i)
			_frequencies[i] = 100.0f * std::exp(0.010348276f * i);
	}
	void AddDeEssCurve(float* curve, float f1, float f2, float g1, float g2, float w);
	void UpdateStaticCurve();
	void UpdateActivityCurve();
	void DrawBase() override
	{
		glTranslatef(_location.x, _location.y, 0);
		const float px = OnePixel();
		DrawingUtils()->DrawInsetRect(_half_width + 8 * px, _half_height + 32 * px, OPAQUE_BLACK, 12 * px);
		DrawChildrenBase();
	}
	// Nothing goes here because the curves, grid and scales are all painted in DrawTransient.
	void DrawWidget() override {}
	void DrawTransient() override;
	bool ContainsPoint(GLPoint p) override
	{
		TranslatePointIn(p);
		const float px = OnePixel();
		// Reaches past the plot by 12 pixels at the sides and 20 above and below, so the frequency
		// labels 14 pixels over the top edge belong to the display too.
		return std::fabs(p.y) - 20 * px < _half_height && std::fabs(p.x) - 12 * px < _half_width;
	}
	void MouseDown(GLPoint gl, GLPoint pixel) override;
	void MouseUp(GLPoint p) override;
	void MouseMoved(GLPoint pixel) override;
	void WheelMoved(float delta) override;
	float axis_x(float f) const { return 2 * _half_width * deess_freq_val_to_percent(f) - _half_width; }
	void draw_depth_scale(float x, float depth);

	// Different units: _static holds finished y positions, while _activity_curve holds offsets
	// from the top edge, zero or below for a cut, to which DrawTransient adds the half height.
	float _static[POINTS] = {}, _activity_curve[POINTS] = {};
	float _ess = 1000, _high = 10000, _ess_depth = 8, _hi_depth = 4, _activity = 0;
	int _hf_in = 1, _solo_ess = 0, _solo_hi = 0;
	bool _static_dirty = true, _activity_dirty = true;
	GLView_AutoSoloToggle* _auto_solo = nullptr;
};

// Adds, in dB, two high shelves in series: g1 dB above f1 and a further g2 dB above f2. It
// accumulates into the curve, so callers clear it first. The blend w mixes the shelves' power
// response with a flat one: w = 0 gives 0 dB everywhere, w = 1 the full cut. Keep w within 0..1 so
// that the logarithm's argument stays positive.
void GLView_DeEsser2View::AddDeEssCurve(float* curve, float f1, float f2, float g1, float g2, float w)
{
	const float fj[2] = {f1, f2}, gj[2] = {g1, g2};
	for (int i = 0; i < POINTS; ++i) {
		const double om = 2 * M_PI * _frequencies[i], om2 = om * om;
		double P = 1.0;
		for (int j = 0; j < 2; ++j) {
			const double w0 = 2 * M_PI * fj[j];
			// The exponent is |g|/240, and the power gain well above the edge is A to the 24th, or
			// 10^(|g|/10), exactly g dB. For 10 dB, A is about 1.10, so an edge at 4000 Hz makes
			// its whole transition between 4000 and about 4400 Hz.
			const double A = std::pow(10.0, std::fabs(gj[j] * 0.166666666) * 0.025);
			// The sign picks which corner comes first. For a boost the numerator's corner wb is
			// the lower one and the gain rises from w0 to w0 * A; for a cut the roles swap and it
			// falls over the same span.
			const double wa = gj[j] >= 0 ? w0 * A : w0, wb = gj[j] >= 0 ? w0 : w0 * A;
			// Squared magnitude of a second-order section at this point's frequency. Working with
			// squared values avoids complex numbers, and is why the result is turned into dB with
			// 10 and not 20 times the logarithm.
			auto D = [om2](double wc, double d) {
				const double a = wc * wc - om2;
				return a * a + (d * wc) * (d * wc) * om2;
			};
			for (double d : SHELF_DAMPING)
				P *= (wa * wa * wa * wa) / (wb * wb * wb * wb) * D(wb, d) / D(wa, d);
		}
		curve[i] += (float)(10.0 * std::log10(w * P + 1.0 - w));
	}
}

void GLView_DeEsser2View::UpdateStaticCurve()
{
	ClearCurve(_static);
	// The second shelf starts from the cut left by the first. With depths 10 and 3 and HF In on,
	// it adds 7 dB, so the response is -10 dB in the band and -3 dB above it. With HF In off it
	// adds the full 10 and the top returns to 0 dB.
	const float g2 = _hf_in ? _ess_depth - _hi_depth : _ess_depth;
	AddDeEssCurve(_static, _ess, _high, -_ess_depth, g2, 1.0f);
	for (float& v : _static)
		v = _half_height + 2 * _half_height * v / 12.0f;
	_static_dirty = false;
}

void GLView_DeEsser2View::UpdateActivityCurve()
{
	ClearCurve(_activity_curve);
	// Solo shows what is being listened to in place of the cut: both solos together are everything
	// above Ess, Solo Ess is the range between the two edges, and Solo Hi is everything above
	// High. Without solo it is the static response scaled by the current activity.
	if (_solo_ess && _solo_hi)
		AddHighPass24Curve(_activity_curve, _ess);
	else if (_solo_ess) {
		AddLowPass24Curve(_activity_curve, _high);
		AddHighPass24Curve(_activity_curve, _ess);
	} else if (_solo_hi)
		AddHighPass24Curve(_activity_curve, _high);
	else
		AddDeEssCurve(_activity_curve, _ess, _high, -_ess_depth, _hf_in ? _ess_depth - _hi_depth : _ess_depth,
		              _activity);
	for (float& v : _activity_curve)
		v = 2 * _half_height * std::max(v, -12.0f) / 12.0f;
	_activity_dirty = false;
}

void GLView_DeEsser2View::draw_depth_scale(float x, float depth)
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hh = _half_height;
	const char* labels[7] = {"0", "2", "4", "6", "8", "10", "12"};
	glPushMatrix();
	glTranslatef(x, 0, 0);
	for (int k = 0; k < 7; ++k) {
		const float m = -2.0f * k;
		// Marks every 2 dB that is strictly less than the depth: a depth of 10 shows 0 to 8, and a
		// depth of 0 shows none.
		if (!(-m < depth))
			continue;
		glPushMatrix();
		glTranslatef(0, hh + 2 * hh * m / 12.0f, 0);
		glPushMatrix();
		glTranslatef(-2 * px, 2 * px, 0);
		OPAQUE_BLACK.ApplyWithAlphaMod(0.4f);
		du->DrawOval(13 * px, 14 * px);
		glPopMatrix();
		OPAQUE_BLACK.Apply();
		du->DrawOval(12 * px, 12 * px);
		SAGE.ApplyWithAlphaMod(0.75f);
		for (float side : {12.0f, -12.0f}) {
			glPushMatrix();
			glTranslatef(side * px, 0, 0);
			du->DrawRect(4 * px, px);
			glPopMatrix();
		}
		glScalef(9 * px, 9 * px, 1);
		du->DrawText(labels[k], ALIGN_CENTER);
		glPopMatrix();
	}
	glPopMatrix();
}

void GLView_DeEsser2View::DrawTransient()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hw = _half_width, hh = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	if (IsHighlighted()) {
		const float T = GLDrawingUtils::TimeMultiplier(1000);
		SAGE.ApplyWithSaturationMod(0.5f * T + 0.5f);
		du->DrawRoundRect(hw + 6 * px, hh + 30 * px, 11 * px);
		SAGE.ApplyWithSaturationMod(0.2f * T + 0.2f);
		du->DrawRoundRect(hw + 4 * px, hh + 28 * px, 11 * px);
	}
	OPAQUE_BLACK.Apply();
	du->DrawRoundRect(hw + 2 * px, hh + 26 * px, 11 * px);
	// Port events only set the flags, so several changes arriving between two frames cost one
	// recalculation, done here before either curve is used.
	if (_static_dirty)
		UpdateStaticCurve();
	if (_activity_dirty)
		UpdateActivityCurve();
	const float step = 2 * hw / POINTS;
	const GLColor red(0.9f, 0.19f, 0.19f, 1);
	// The quads and the line below carry no texture coordinates, so texturing is off while they
	// are drawn and on again for the text and shapes that follow.
	glDisable(GL_TEXTURE_2D);
	glBegin(GL_QUADS);
	// Two quads per step, from the top edge to 70 percent of the cut and from there to the curve.
	// The shared edge at 70 percent has the strong colour, which gives a glowing band that follows
	// the activity.
	for (int i = 0; i < POINTS - 2; ++i) {
		const float x0 = -hw + step / 2 + i * step, x1 = x0 + step;
		const float a0 = _activity_curve[i], a1 = _activity_curve[i + 1];
		red.ApplyWithSaturationMod(0.4f);
		glVertex2f(x0, hh);
		glVertex2f(x1, hh);
		red.ApplyWithSaturationMod(1.5f);
		glVertex2f(x1, hh + 0.7f * a1);
		glVertex2f(x0, hh + 0.7f * a0);
		glVertex2f(x0, hh + 0.7f * a0);
		glVertex2f(x1, hh + 0.7f * a1);
		red.ApplyWithSaturationMod(0.4f);
		glVertex2f(x1, hh + a1);
		glVertex2f(x0, hh + a0);
	}
	glEnd();
	glEnable(GL_TEXTURE_2D);
	// This is the midpoint between the two edges on the axis; the second scale sits midway between
	// High and the right end at 20000 Hz.
	draw_depth_scale(hw * (deess_freq_val_to_percent(_ess) + deess_freq_val_to_percent(_high)) - hw,
	                 get_current_value(P_ESS_DEPTH));
	draw_depth_scale(hw * (deess_freq_val_to_percent(_high) + deess_freq_val_to_percent(20000)) - hw,
	                 get_current_value(P_HI_DEPTH));
	const float grid[9] = {100, 200, 400, 800, 1500, 3000, 6000, 12000, 20000};
	const char* labels[9] = {"100", "", "400", "", "1.5k", "", "6k", "", "20k"};
	for (int k = 0; k < 9; ++k) {
		glPushMatrix();
		glTranslatef(axis_x(grid[k]), 0, 0);
		glPushMatrix();
		glTranslatef(0, -6 * px, 0);
		SAGE.ApplyWithAlphaMod(0.4f);
		du->DrawRect(px, hh + 12 * px);
		glPopMatrix();
		SAGE.ApplyWithAlphaMod(0.7f);
		glTranslatef(0, hh + 14 * px, 0);
		glScalef(9 * px, 9 * px, 1);
		// The first and last labels are aligned inwards because their grid lines lie on the plot's
		// side edges.
		du->DrawText(labels[k], k == 0 ? ALIGN_START : (k == 8 ? ALIGN_END : ALIGN_CENTER));
		glPopMatrix();
	}
	glDisable(GL_TEXTURE_2D);
	glLineWidth(4);
	OPAQUE_WHITE.Apply();
	glBegin(GL_LINE_STRIP);
	for (int i = 0; i < POINTS; ++i)
		glVertex2f(-hw + step / 2 + i * step, _static[i]);
	glEnd();
	// Line width is GL state that outlasts this call, so it goes back to 1 for whatever is drawn
	// next.
	glLineWidth(1);
	glEnable(GL_TEXTURE_2D);
	DrawChildrenTransient();
	du->DrawRectangularReflection(hw + 8 * px, hh + 32 * px, 12 * px, true);
}

void GLView_DeEsser2View::MouseDown(GLPoint gl, GLPoint pixel)
{
	GLPoint p = gl;
	TranslatePointIn(p);
	// The children get the point in display coordinates. The first child that contains it takes
	// the press alone; the display then neither solos nor starts its own drag.
	for (GLView* v = _first_child; v; v = v->_next)
		if (v->ContainsPoint(p)) {
			v->MouseDown(p, pixel);
			return;
		}
	// Only Solo Ess is written, as the whole band is being dragged. Solo Hi stays as it is, so
	// with it already on, everything above Ess is heard.
	if (_auto_solo && _auto_solo->get())
		write_port(this, P_SOLO_ESS, 1.0f);
	GLView_Knob::MouseDown(gl, pixel);
}

void GLView_DeEsser2View::MouseUp(GLPoint p)
{
	if (_auto_solo && _auto_solo->get())
		write_port(this, P_SOLO_ESS, 0.0f);
	GLView_Knob::MouseUp(p);
}

void GLView_DeEsser2View::MouseMoved(GLPoint pixel)
{
	const float s = modifier_sensitivity(this, _sensitivity);
	// Both edges shift by the same part of the axis, which keeps their ratio. dx is positive for a
	// move to the left, hence the subtraction.
	const float dx = (_drag_anchor.x - pixel.x) * s * 0.2f;
	const float e = deess_freq_percent_to_val(deess_freq_val_to_percent(get_current_value(P_ESS_FREQ)) - dx);
	const float h = deess_freq_percent_to_val(deess_freq_val_to_percent(get_current_value(P_HIGH_FREQ)) - dx);
	// Both edges move or neither does, so the drag cannot squeeze the band against a limit. From
	// 4000 and 9000 the upward drag ends as High nears 12000, with Ess near 5330. A frequency stop
	// does not hold back the depth, which is handled separately below.
	if (e > ESS_MIN && e < ESS_MAX && h > HIGH_MIN && h < HIGH_MAX) {
		write_port(this, P_ESS_FREQ, e);
		write_port(this, P_HIGH_FREQ, h);
		_last_mouse.x = pixel.x;
	}
	float p = depth_val_to_percent(get_current_value(P_ESS_DEPTH)) + s * (pixel.y - _drag_anchor.y);
	if (p >= 0 && p <= 1)
		_last_mouse.y = pixel.y;
	else
		p = std::clamp<float>(p, 0, 1);
	write_port(this, P_ESS_DEPTH, std::clamp<float>(depth_percent_to_val(p), 0, 12));
}

void GLView_DeEsser2View::WheelMoved(float delta)
{
	const float step = (GetModifiers() & 3u) ? 0.005f : 0.05f;
	const float pe = deess_freq_val_to_percent(get_current_value(P_ESS_FREQ));
	const float ph = deess_freq_val_to_percent(get_current_value(P_HIGH_FREQ));
	// Each edge moves by the step, so a delta of -1 closes the gap by 0.1 with the coarse step. At
	// 4000 and 9000 the gap is 0.153: one such turn leaves 0.053 and the next is refused. Widening
	// is not refused, only clamped at each edge.
	if (delta < 0 && ph - pe < 0.1f)
		return;
	write_port(this, P_ESS_FREQ, std::clamp<float>(deess_freq_percent_to_val(pe - step * delta), ESS_MIN, ESS_MAX));
	write_port(this, P_HIGH_FREQ, std::clamp<float>(deess_freq_percent_to_val(ph + step * delta), HIGH_MIN, HIGH_MAX));
}

// One edge of the band, dragged on the display (with the depth of its side).
class GLView_XoverSlider : public GLView_Slider {
public:
	// Needs a display that is valid for the slider's whole life: position, hit test and auto solo
	// all read it.
	GLView_XoverSlider(GLView_DeEsser2View* display, bool high)
		: GLView_Slider(20, 20000, true), _display(display), _high(high)
	{
	}
	uint32_t depth_port() const { return _high ? P_HI_DEPTH : P_ESS_DEPTH; }
	// With HF In off there is no separate cut above High, so the High edge then counts as the
	// upper end of the sibilance band and auto solo uses Solo Ess.
	bool high_side() { return _high && get_current_value(P_HF_IN) != 0.0f; }
	// Position in display coordinates, taken afresh from the ports, so the handle follows knobs
	// and host automation too. Depth 0 is the top edge and 12 dB the bottom; 3 dB puts the handle
	// halfway between the top and the middle.
	GLPoint handle()
	{
		const float W = _display->_half_width, H = _display->_half_height;
		return {2 * W * deess_freq_val_to_percent(get_current_value(_port)) - W,
		        H - 2 * H * get_current_value(depth_port()) / 12.0f};
	}
	// Only the horizontal distance counts, so a press anywhere in the column above or below the
	// handle grabs it.
	bool ContainsPoint(GLPoint p) override { return std::fabs(p.x - handle().x) < _half_width; }
	void DrawBase() override {}
	void DrawWidget() override {}
	void MouseDown(GLPoint gl, GLPoint pixel) override
	{
		GLView_Knob::MouseDown(gl, pixel);
		auto_solo_press(this, _display->_auto_solo, high_side(), false);
	}
	void MouseUp(GLPoint p) override
	{
		GLView_Knob::MouseUp(p);
		auto_solo_release(this, _display->_auto_solo, high_side());
	}
	void MouseMoved(GLPoint pixel) override
	{
		const float s = modifier_sensitivity(this, _sensitivity);
		// The new position is the port's current value plus the pointer's distance from the drag
		// anchor, not a running total kept here. A move to the right raises the frequency and a
		// move down deepens the cut.
		const float p = std::clamp<float>(deess_freq_val_to_percent(get_current_value(_port)) + s * (pixel.x - _drag_anchor.x) * 0.6f,
		                       0, 1);
		// The axis runs from 100 to 20000 Hz, wider than either edge may go, so the frequency is
		// clamped once more to the limits of this edge.
		write(_port, std::clamp<float>(percent_to_value(p), _high ? HIGH_MIN : ESS_MIN, _high ? HIGH_MAX : ESS_MAX));
		const float q = std::clamp<float>(depth_val_to_percent(get_current_value(depth_port())) + s * (pixel.y - _drag_anchor.y),
		                       0, 1);
		write(depth_port(), 12.0f * q);
		_last_mouse = pixel;
		keep_gap(this, !_high);
	}
	void WheelMoved(float delta) override
	{
		const float step = (GetModifiers() & 3u) ? 0.002f : 0.02f;
		// The wheel changes depth only: a delta of 1 takes off 0.24 dB, or 0.024 dB with a
		// modifier, which moves the handle up.
		write(depth_port(), 12.0f * std::clamp<float>(get_current_value(depth_port()) / 12.0f - step * delta, 0, 1));
	}
	void DrawTransient() override;

	GLView_DeEsser2View* _display;
	bool _high;
};

void GLView_XoverSlider::DrawTransient()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hw = _half_width;
	const GLPoint at = handle();
	const float v = get_current_value(_port);
	char text[32];
	// Examples: 250 reads "250" and 4000 reads "4.0k".
	if (v < 1000)
		std::snprintf(text, sizeof text, "%3.0f", v);
	else
		std::snprintf(text, sizeof text, "%3.1fk", v / 1000);
	glPushMatrix();
	glTranslatef(at.x, at.y - 22 * px, 0);
	OPAQUE_BLACK.ApplyWithAlphaMod(0.7f);
	du->DrawSuppository(16 * px, 10 * px);
	SAGE.Apply();
	glScalef(9 * px, 9 * px, 1);
	du->DrawText(text, ALIGN_CENTER);
	glPopMatrix();
	glPushMatrix();
	glTranslatef(at.x, at.y, 0);
	SAGE.Apply();
	du->DrawOval(hw + px, hw + px);
	OPAQUE_BLACK.Apply();
	du->DrawOval(hw - 2 * px, hw - 2 * px);
	if (_decorator) {
		OPAQUE_WHITE.Apply();
		glPushMatrix();
		glScalef(8 * px, 8 * px, 1);
		du->DrawText(_decorator, ALIGN_CENTER);
		glPopMatrix();
	}
	du->DrawSphericalReflection(hw + 4 * px, hw + 4 * px);
	if (IsHighlighted()) {
		OPAQUE_WHITE.ApplyWithAlphaMod(0.6f * GLDrawingUtils::TimeMultiplier(1000));
		du->DrawOval(hw + px, hw + px);
	}
	glPopMatrix();
}

// A frequency knob of one edge: up raises it.
class GLView_XFreqKnob : public GLView_Xknob {
public:
	// Takes the address of the toggle pointer, because the base view creates the knobs before the
	// toggle. The pointer is null at this time and is read at each press and release.
	GLView_XFreqKnob(float mn, float mx, bool high, GLView_AutoSoloToggle** solo)
		: GLView_Xknob(mn, mx), _high(high), _solo(solo)
	{
	}
	bool high_side() { return _high && get_current_value(P_HF_IN) != 0.0f; }
	void MouseDown(GLPoint gl, GLPoint pixel) override
	{
		GLView_Knob::MouseDown(gl, pixel);
		auto_solo_press(this, *_solo, high_side(), false);
	}
	void MouseUp(GLPoint p) override
	{
		GLView_Knob::MouseUp(p);
		auto_solo_release(this, *_solo, high_side());
	}
	// The percentage is on the display's 100 to 20000 Hz axis, not the knob's own dial scale, so
	// both frequency knobs and the handles move by the same ratio for the same travel. The gap is
	// checked after the write and may move the other edge.
	void set_edge(float p)
	{
		write(_port, std::clamp<float>(deess_freq_percent_to_val(p), _high ? HIGH_MIN : ESS_MIN, _high ? HIGH_MAX : ESS_MAX));
		keep_gap(this, !_high);
	}
	void MouseMoved(GLPoint pixel) override
	{
		const float s = modifier_sensitivity(this, _sensitivity);
		set_edge(deess_freq_val_to_percent(get_current_value(_port)) - 0.6f * s * (pixel.y - _drag_anchor.y));
		_last_mouse = pixel;
	}
	void WheelMoved(float delta) override
	{
		// 0.02 of the axis is a ratio of about 1.11, so a delta of 1 takes 4000 Hz to about 4450
		// Hz.
		const float step = (GetModifiers() & 3u) ? 0.002f : 0.02f;
		set_edge(deess_freq_val_to_percent(get_current_value(_port)) + step * delta);
	}
	bool _high;
	GLView_AutoSoloToggle** _solo;
};

// Widens or narrows the band symmetrically on the axis; shows no value.
class GLView_XWidthKnob : public GLView_Slider {
public:
	explicit GLView_XWidthKnob(GLView_AutoSoloToggle** solo) : GLView_Slider(20, 20000, false), _solo(solo) {}
	void DrawBase() override
	{
		const float px = OnePixel(), hw = _half_width;
		glTranslatef(_location.x - px, _location.y + px, 0);
		OPAQUE_BLACK.ApplyWithAlphaMod(0.4f);
		DrawingUtils()->DrawOval(hw + 3 * px, hw + 3 * px);
	}
	void DrawWidget() override
	{
		GLDrawingUtils* du = DrawingUtils();
		const float px = OnePixel(), hw = _half_width, hh = _half_height;
		glTranslatef(_location.x, _location.y, 0);
		_knob_color.Apply();
		du->DrawOval(hw, hw);
		OPAQUE_BLACK.Apply();
		du->DrawOval(0.4f * hw, 0.4f * hh);
		du->DrawSphericalReflection(0.5f * hw, 0.5f * hh);
		du->DrawSphericalReflection(1.2f * hw, 1.16f * hh);
		if (_decorator) {
			OPAQUE_BLACK.ApplyWithAlphaMod(0.7f);
			glTranslatef(0, -12 * px - hw, 0);
			glScalef(9 * px, 9 * px, 1);
			du->DrawText(_decorator, ALIGN_CENTER);
		}
	}
	void DrawTransient() override
	{
		if (!IsHighlighted())
			return;
		glTranslatef(_location.x, _location.y, 0);
		OPAQUE_WHITE.ApplyWithAlphaMod(0.1f * GLDrawingUtils::TimeMultiplier(1000) + 0.1f);
		DrawingUtils()->DrawOval(_half_width + 2 * OnePixel(), _half_width + 2 * OnePixel());
	}
	void MouseDown(GLPoint gl, GLPoint pixel) override
	{
		GLView_Knob::MouseDown(gl, pixel);
		auto_solo_press(this, *_solo, false, true);
	}
	void MouseUp(GLPoint p) override
	{
		GLView_Knob::MouseUp(p);
		auto_solo_release(this, *_solo, false);
	}
	// Reads both edges before writing either, then clamps each on its own. Once one edge is at its
	// limit the other goes on moving, so the centre or the width drifts there: raising 4000 and
	// 9000 by 0.2 ends at 8000 and 12000, a gap of 0.077 instead of 0.153.
	void move_edges(float de, float dh)
	{
		const float pe = deess_freq_val_to_percent(get_current_value(P_ESS_FREQ));
		const float ph = deess_freq_val_to_percent(get_current_value(P_HIGH_FREQ));
		write(P_ESS_FREQ, std::clamp<float>(deess_freq_percent_to_val(pe + de), ESS_MIN, ESS_MAX));
		write(P_HIGH_FREQ, std::clamp<float>(deess_freq_percent_to_val(ph + dh), HIGH_MIN, HIGH_MAX));
	}
	// Stops narrowing below 0.1, before the 0.05 that keep_gap enforces for single edges. A wheel
	// delta of -1 closes 0.04, so from just above 0.1 it still leaves more than 0.06.
	bool narrow_limit()
	{
		return deess_freq_val_to_percent(get_current_value(P_HIGH_FREQ)) -
		           deess_freq_val_to_percent(get_current_value(P_ESS_FREQ)) <
		       0.1f;
	}
	void MouseMoved(GLPoint pixel) override
	{
		// A downward drag gives a positive d, which raises Ess and lowers High and so narrows the
		// band. Widening passes the check below even when the band is already narrow.
		const float d = (pixel.y - _drag_anchor.y) * modifier_sensitivity(this, _sensitivity) * 0.6f;
		if (d > 0 && narrow_limit())
			return;
		move_edges(d, -d);
		_last_mouse = pixel;
	}
	void WheelMoved(float delta) override
	{
		const float step = (GetModifiers() & 3u) ? 0.002f : 0.02f;
		if (delta < 0 && narrow_limit())
			return;
		move_edges(-step * delta, step * delta);
	}
	GLView_AutoSoloToggle** _solo;
};

// Moves the whole band along the axis.
class GLView_XCenterKnob : public GLView_XWidthKnob {
public:
	using GLView_XWidthKnob::GLView_XWidthKnob;
	void MouseDown(GLPoint gl, GLPoint pixel) override
	{
		// Calls the knob's handler directly, not the width knob's, so that Solo Hi is left alone.
		// The inherited MouseUp clears Solo Ess again.
		GLView_Knob::MouseDown(gl, pixel);
		if (*_solo && (*_solo)->get())
			write(P_SOLO_ESS, 1.0f);
	}
	void MouseMoved(GLPoint pixel) override
	{
		const float d = 0.6f * modifier_sensitivity(this, _sensitivity) * (pixel.y - _drag_anchor.y);
		// One shift for both edges: dragging up raises the band. No gap check is needed, as only
		// the limits in move_edges can change the width.
		move_edges(-d, -d);
		_last_mouse = pixel;
	}
	void WheelMoved(float delta) override
	{
		const float step = (GetModifiers() & 3u) ? 0.002f : 0.02f;
		move_edges(step * delta, step * delta);
	}
};

class GLView_MultiSlider : public GLView_Slider {
public:
	GLView_MultiSlider() : GLView_Slider(-20, 20, true) {}
	void DrawBase() override
	{
		GLDrawingUtils* du = DrawingUtils();
		const float px = OnePixel(), hw = _half_width, hh = _half_height;
		glTranslatef(_location.x, _location.y, 0);
		glPushMatrix();
		glTranslatef(0, -10 * px, 0);
		PANEL.Apply();
		du->DrawRoundRect(hw + 6 * px, hh + 16 * px, hh + 3 * px);
		if (_decorator) {
			OPAQUE_BLACK.ApplyWithAlphaMod(0.8f);
			glTranslatef(0, -hh - 3 * px, 0);
			glScalef(9 * px, 9 * px, 1);
			du->DrawText(_decorator, ALIGN_CENTER);
		}
		glPopMatrix();
		OPAQUE_BLACK.Apply();
		du->DrawRoundRect(hw + 2 * px, hh + 2 * px, hh + 2 * px);
	}
	void DrawWidget() override
	{
		GLDrawingUtils* du = DrawingUtils();
		const float px = OnePixel(), hw = _half_width, hh = _half_height;
		// L is the thumb's travel, the track less one rounded end on each side, so the thumb stays
		// inside the track at positions 0 and 1.
		const float L = 2 * hw - 2 * hh, p = _position;
		glTranslatef(_location.x, _location.y, 0);
		glPushMatrix();
		glTranslatef((L * p - L) / 2, 0, 0);
		_knob_color.Apply();
		// Half the travelled distance goes into the width and half into the shift above, which
		// pins the bar's left end and puts its right end under the thumb.
		du->DrawSuppository(hh - 5 * px + std::fabs(L * p) / 2, hh - 5 * px);
		glPopMatrix();
		glPushMatrix();
		// The value is written in the half the thumb is not in: light on the empty track at the
		// right, or dark on the filled bar at the left. An attack of 1 ms sits at 0.35, so its
		// text is on the right.
		if (p <= 0.5f) {
			glTranslatef(hw - hh / 2, 0, 0);
			OPAQUE_WHITE.ApplyWithAlphaMod(0.6f);
		} else {
			glTranslatef(-(hw - hh / 2), 0, 0);
			OPAQUE_BLACK.ApplyWithAlphaMod(0.8f);
		}
		glScalef(9 * px, 9 * px, 1);
		du->DrawText(_valtip, p <= 0.5f ? ALIGN_END : ALIGN_START);
		glPopMatrix();
		glPushMatrix();
		glTranslatef(hh + L * p - hw, 0, 0);
		OPAQUE_BLACK.Apply();
		du->DrawOval(hh - 2 * px, hh - 2 * px);
		_knob_color.Apply();
		du->DrawOval(hh - 3 * px, hh - 3 * px);
		glPopMatrix();
		if (!FlatTheme())
			du->DrawSuppositoryReflection(hw + px, hh + px);
	}
};

// The threshold slider with its labels to the left, towards the meter.
class GLView_DeEssThreshSlider : public CGLView_MasterThreshSlider {
public:
	void DrawBase() override { DrawScale(-1, 9); }
};

// Owns the flow of values: controls write to the host, and PortEvent spreads what comes back to
// the knobs, the handles and the display's copies. A new control that changes the response needs a
// case there, or the curves stay as they were.
class GLView_DeEsser2BaseView : public GLView_BaseView {
public:
	explicit GLView_DeEsser2BaseView(Gui* gui);
	void DrawBase() override;
	void DrawWidget() override
	{
		glPushMatrix();
		DrawChildren();
		glPopMatrix();
	}
	void PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) override;

	GLView_DB60Meter *_in_meter, *_ess_meter;
	GLView_DeEsser2View* _display;
	GLView_XoverSlider *_ess_handle, *_high_handle;
	GLView_Knob *_ess_freq, *_hi_freq, *_ess_depth, *_hi_depth, *_width, *_center;
	GLView_AutoSoloToggle* _auto_solo = nullptr;

private:
	template <class K>
	K* add(GLView* parent, K* k, const Gui* gui, uint32_t port, const char* tip, const char* deco, float w, float h,
	       float x, float y, GLColor colour)
	{
		return add_dynamics_control(parent, k, gui, port, tip, deco, colour, w, h, x, y);
	}
	// Takes plain values that repeat the defaults in the COMMON port table; nothing ties the two,
	// so change both together. The width and centre knobs and the display get none, since each of
	// them edits more than one port.
	template <class K>
	void default_of(K* k, float v)
	{
		k->_reset_on_double_click = true;
		k->_default_value = v;
	}
};

GLView_DeEsser2BaseView::GLView_DeEsser2BaseView(Gui* gui) : GLView_BaseView("VQ-DS De-Esser", 555, 440)
{
	BindHost(gui);
	const float px = OnePixel();
	// With both depths at 0 dB the two shelves are flat, so these two values amount to a bypass of
	// the cut.
	add_corner_button(this, gui, {{P_ESS_DEPTH, 0.0f}, {P_HI_DEPTH, 0.0f}}, "Momentary Bypass");

	_in_meter = new GLView_DB60Meter();
	AddChild(_in_meter);
	_in_meter->SetSize(0.05f, 1.513f);
	_in_meter->SetLocation(GL_Left() + 0.1f, 0);
	_in_meter->SetColor(SAGE);
	GLView_DeEssThreshSlider* thr = new GLView_DeEssThreshSlider();
	AddChild(thr);
	setup_threshold_slider(thr, gui, P_THRESHOLD);
	thr->SetLocation(GL_Left() + 0.29f, 0);
	_ess_meter = new GLView_DB60Meter();
	AddChild(_ess_meter);
	_ess_meter->SetSize(0.05f, 1.513f);
	_ess_meter->SetLocation(GL_Left() + 0.416f, 0);
	_ess_meter->SetColor(SAGE);

	_display = add(this, new GLView_DeEsser2View(), gui, P_ESS_FREQ, "", nullptr, 1.83f, 0.63f,
	               (_half_width - 0.915f) + 0.1f + 0.02f, (_half_height - 0.315f) - 48 * px - 0.165f + 0.01f, SAGE);
	_display->_percent_to_value = deess_freq_percent_to_val;
	_display->_value_to_percent = deess_freq_val_to_percent;
	_ess_handle = add(_display, new GLView_XoverSlider(_display, false), gui, P_ESS_FREQ, "Ess Crossover Freq (Hz)",
	                  "S", 0.08f, 2.0f, 0, 0, SAGE);
	_high_handle = add(_display, new GLView_XoverSlider(_display, true), gui, P_HIGH_FREQ,
	                   "High Crossover Freq (Hz)", "H", 0.08f, 2.0f, 0, 0, SAGE);
	// MouseMoved turns a fraction of the display's axis into Hz through percent_to_value, so the
	// handles need this axis mapping and not the shorter scales of the frequency knobs.
	for (GLView_XoverSlider* h : {_ess_handle, _high_handle}) {
		h->SetUnitText("Hz");
		h->_percent_to_value = deess_freq_percent_to_val;
		h->_value_to_percent = deess_freq_val_to_percent;
	}
	default_of(_ess_handle, 4000);
	default_of(_high_handle, 9000);

	GLView_MultiSlider* attack = add(this, new GLView_MultiSlider(), gui, P_ATTACK, "Attack Time (ms)",
	                                 "Attack (ms)", 0.54f, 0.1f, -0.465f, -0.62f, KNOB);
	attack->_percent_to_value = attack_percent_to_val;
	attack->_value_to_percent = attack_val_to_percent;
	default_of(attack, 1.0f);

	const GLPoint left = {0.1f, -0.555f}, right = {0.953f, -0.555f};
	_ess_freq = add(this, new GLView_XFreqKnob(400, 8000, false, &_auto_solo), gui, P_ESS_FREQ, "Ess Freq (Hz)",
	                "Ess Freq", 0.25f, 0.25f, left.x, left.y + 0.22f, KNOB);
	_ess_freq->_percent_to_value = ess_freq_percent_to_val;
	_ess_freq->_value_to_percent = ess_freq_val_to_percent;
	default_of(_ess_freq, 4000);
	_ess_depth = add(this, new GLView_Xknob(0, 12), gui, P_ESS_DEPTH, "Ess Depth (dB)", "Ess Depth", 0.25f, 0.25f,
	                 left.x, left.y - 0.16f, SAGE);
	_ess_depth->_percent_to_value = depth_percent_to_val;
	_ess_depth->_value_to_percent = depth_val_to_percent;
	default_of(_ess_depth, 10);
	_width = add(this, new GLView_XWidthKnob(&_auto_solo), gui, P_ESS_FREQ, "Width", "Ess Width", 0.25f, 0.25f,
	             0.514f, -0.7f, KNOB);
	_center = add(this, new GLView_XCenterKnob(&_auto_solo), gui, P_ESS_FREQ, "Center", "Ess Center", 0.25f, 0.25f,
	              0.514f, -0.305f, KNOB);
	_hi_freq = add(this, new GLView_XFreqKnob(4000, 12000, true, &_auto_solo), gui, P_HIGH_FREQ, "Hi Freq (Hz)",
	               "Hi Freq", 0.25f, 0.25f, right.x, right.y + 0.22f, KNOB);
	_hi_freq->_percent_to_value = hi_freq_percent_to_val;
	_hi_freq->_value_to_percent = hi_freq_val_to_percent;
	default_of(_hi_freq, 9000);
	_hi_depth = add(this, new GLView_Xknob(0, 12), gui, P_HI_DEPTH, "Hi Depth (dB)", "Hi Depth", 0.25f, 0.25f,
	                right.x, right.y - 0.16f, SAGE);
	_hi_depth->_percent_to_value = depth_percent_to_val;
	_hi_depth->_value_to_percent = depth_val_to_percent;
	default_of(_hi_depth, 3);
	// The offsets from the two panel centres are repeated in DrawBase, which paints a round
	// backing behind each toggle; move a toggle and its backing together.
	const struct {
		uint32_t port;
		const char* tip;
		GLPoint at;
		GLColor colour;
	} toggles[3] = {
		{P_HF_IN, "HF In", {right.x + 0.2f, right.y - 0.16f}, OPAQUE_GREEN},
		{P_SOLO_ESS, "Solo Ess", {left.x - 0.2f, left.y + 0.22f}, OPAQUE_YELLOW},
		{P_SOLO_HI, "Solo Hi", {right.x + 0.2f, right.y + 0.22f}, OPAQUE_YELLOW},
	};
	for (const auto& t : toggles) {
		GLView_Toggle* v = new GLView_Toggle();
		AddChild(v);
		v->Bind(gui, t.port);
		v->SetTooltip(t.tip);
		v->SetSize(0.07f, 0.07f);
		v->SetLocation(t.at.x, t.at.y);
		v->SetColor(t.colour);
	}
	_auto_solo = new GLView_AutoSoloToggle();
	AddChild(_auto_solo);
	_auto_solo->SetSize(0.4f, 0.07f);
	_auto_solo->SetLocation(-0.5f, -0.335f);
	_auto_solo->SetColor(OPAQUE_GREEN);
	// The display holds a plain copy of the pointer, so it has to be set after the toggle exists.
	// The knobs look through the address of the member and need no such step.
	_display->_auto_solo = _auto_solo;
}

void GLView_DeEsser2BaseView::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	PANEL.Apply();
	for (float x : {0.1f, 0.953f}) {
		glPushMatrix();
		glTranslatef(x, -0.555f, 0);
		du->DrawRoundRect(0.2f, 0.39f, 12 * px);
		glPopMatrix();
	}
	// Positions are taken from the knobs, so the backings follow if a knob is moved, but the 0.2
	// offset must match the toggles' table.
	for (GLPoint at : {GLPoint{_ess_freq->_location.x - 0.2f, _ess_freq->_location.y},
	                   GLPoint{_hi_freq->_location.x + 0.2f, _hi_freq->_location.y},
	                   GLPoint{_hi_depth->_location.x + 0.2f, _hi_depth->_location.y}}) {
		glPushMatrix();
		glTranslatef(at.x, at.y, 0);
		du->DrawOval(0.08f, 0.08f);
		glPopMatrix();
	}
	glPushMatrix();
	glTranslatef(-1.183f, -0.845f, 0);
	OPAQUE_BLACK.ApplyWithAlphaMod(0.7f);
	glScalef(10 * px, 9 * px, 1);
	du->DrawText("In       Ess", ALIGN_START);
	glPopMatrix();
	glPushMatrix();
	DrawChildrenBase();
	glPopMatrix();
}

void GLView_DeEsser2BaseView::PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
	// Accepts only plain float values, format 0, and checks the size before the buffer is read.
	if (format != 0 || size < sizeof(float))
		return;
	const float v = *(const float*)buffer;
	GLView_DeEsser2View* d = _display;
	switch (port) {
	case P_ACTIVITY:
		d->_activity = std::clamp<float>(v, 0, 1);
		// Activity only scales the filled curve; the white static line does not depend on it, so
		// its cache stays valid. The meter ports also return early and never reach set_value.
		d->_activity_dirty = true;
		return;
	case P_RESERVED:
		return;
	case P_ESS_LEVEL:
		_ess_meter->_level = std::clamp<float>(v, 0, 1);
		return;
	case P_IN_LEVEL:
		_in_meter->_level = std::clamp<float>(v, 0, 1);
		return;
	default:
		break;
	}
	set_value(port, v, true);
	// The drag handlers measure from _drag_anchor and record the pointer in _last_mouse, so the
	// apply_mouse_pos calls belong here, where the new value has arrived. The display uses y for
	// depth and x for frequency, as its drags do.
	switch (port) {
	case P_ESS_DEPTH:
	case P_HI_DEPTH: {
		const bool ess = port == P_ESS_DEPTH;
		(ess ? d->_ess_depth : d->_hi_depth) = std::clamp<float>(v, 0, 12);
		(ess ? _ess_depth : _hi_depth)->apply_mouse_pos_y();
		(ess ? (GLView_Knob*)_ess_handle : _high_handle)->apply_mouse_pos_y();
		d->apply_mouse_pos_y();
		break;
	}
	case P_HF_IN: d->_hf_in = (int)v; break;
	case P_SOLO_ESS: d->_solo_ess = (int)v; break;
	case P_SOLO_HI: d->_solo_hi = (int)v; break;
	case P_ESS_FREQ:
	case P_HIGH_FREQ: {
		const bool ess = port == P_ESS_FREQ;
		(ess ? d->_ess : d->_high) = std::clamp<float>(v, 20, 20000);
		(ess ? _ess_freq : _hi_freq)->apply_mouse_pos_x();
		(ess ? (GLView_Knob*)_ess_handle : _high_handle)->apply_mouse_pos_x();
		d->apply_mouse_pos_x();
		// Both knobs are dragged vertically and edit both edges, so an event for either crossover
		// goes to each of them.
		_width->apply_mouse_pos_y();
		_center->apply_mouse_pos_y();
		break;
	}
	default:
		// Threshold and attack have no part in the curves, so they leave before the flags are set.
		return;
	}
	d->_static_dirty = d->_activity_dirty = true;
}

} // namespace

// Stays outside the unnamed namespace so that other translation units can link to it, while the
// view classes remain private to this one.
int SetBaseView(Gui* gui)
{
	return make_base_view<GLView_DeEsser2BaseView>(gui);
}

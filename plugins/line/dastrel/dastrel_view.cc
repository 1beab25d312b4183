// Multiband compressor GUI: a display of the four bands with the static
// response of their full depths and the reduction now applied, crossover
// handles that also set the depth of the band above them, a panel per band
// (threshold offset with its level, In, Solo) that follows its band, the
// master threshold with the input meter, five sliders, presets and a
// momentary bypass.
#include "dastrel/dastrel_ports.h"
#include "framework/GLDrawingUtils.h"
#include "framework/gui.h"
#include "widgets/DynamicsWidgets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

const char* const GUI_URI = LINE_URI_BASE DASTREL_PATH "/gui";
const char* const GUI_NAME = dastrel::INFO.name;
const int PLUGIN_GUI_WIDTH = 608;
const int PLUGIN_GUI_HEIGHT = 540;

namespace {

using namespace dastrel;

const GLColor GREEN(0.5f, 0.75f, 0.5f, 1);
const GLColor RED(0.9f, 0.19f, 0.19f, 1);
// Half the display's height of 0.844 set in the base view's constructor. The two must agree, or
// the lines of the crossover handles no longer start at the display's top edge.
const float DISPLAY_HALF_HEIGHT = 0.422f;

// Places a frequency on the logarithmic axis: 6.90775 is ln(1000), so 20 Hz gives 0, 200 Hz a
// third and 20 kHz 1. The floor of 1e-3 keeps the logarithm finite at zero. lexp() is the inverse.
float lnorm(float f) { return std::log(std::max(f, 1e-3f) / 20.0f) / 6.90775f; }
float lexp(float q) { return 20.0f * std::exp(6.90775f * q); }
float depth_v2p(float v) { return v / 12.0f; }
float depth_p2v(float p) { return 12.0f * p; }

float pulse() { return 0.5f + 0.5f * GLDrawingUtils::TimeMultiplier(1000); }

// The span of band b (0..3) on the frequency axis, from the port table.
void band_span(GLView* v, int b, float* lo, float* hi)
{
	const float xo[3] = {v->get_current_value(P_LOW_XOVER), v->get_current_value(P_MID_XOVER),
	                     v->get_current_value(P_HIGH_XOVER)};
	*lo = b == 0 ? 20.0f : xo[b - 1];
	*hi = b == 3 ? 20000.0f : xo[b];
}

// Either of the two lowest modifier bits slows a drag to a tenth.
float modifier_sensitivity(GLView* v, float s)
{
	return (v->GetModifiers() & 3u) ? s * 0.1f : s;
}

// A crossover handle: moves its crossover along x and the depth of the
// band above it along y, keeping the crossovers apart.
class GLView_XoverSlider : public GLView_Slider {
public:
	GLView_XoverSlider() : GLView_Slider(20, 20000, true) {}
	// The low crossover carries the depth of band 2, the mid one that of band 3 and the high one
	// that of band 4: port 17 leads to port 10.
	uint32_t depth_port() const { return _port - P_LOW_XOVER + P_DEPTH1 + 1; }
	GLPoint Location() override
	{
		const float W = _parent->_half_width, H = _parent->_half_height;
		// The depth is measured down from the top edge: 0 dB lies at the top, 6 in the middle and
		// 12 at the bottom, on the same scale as the response curve.
		return {lnorm(get_current_value(_port)) * 2 * W - W, H - 2 * H * get_current_value(depth_port()) / 12.0f};
	}
	bool ContainsPoint(GLPoint p) override
	{
		const GLPoint at = Location();
		return std::fabs(p.x - at.x) < _half_width && std::fabs(p.y - at.y) < _half_height;
	}
	void DrawBase() override {}
	void DrawWidget() override {}
	void MouseMoved(GLPoint pixel) override;
	void WheelMoved(float delta) override
	{
		const float step = (GetModifiers() & 3u) ? 0.005f : 0.05f;
		// The wheel changes only the depth, by 0.6 dB a notch or 0.06 with a modifier. The step is
		// subtracted, so a positive delta reduces the depth and raises the handle.
		write(depth_port(), 12.0f * std::clamp<float>(get_current_value(depth_port()) / 12.0f - step * delta, 0, 1));
	}
	void DrawTransient() override;
};

// The same ranges as the three crossovers have in the port table; a change there has to be
// repeated here.
const float CLAMP_LO[3] = {50, 145, 1000}, CLAMP_HI[3] = {400, 2500, 8000};

// Writes the dragged crossover and its band's depth first, then moves the neighbours out of the
// way. Each neighbour is written only if it stands too close, so an ordinary drag leaves the other
// two ports alone.
void GLView_XoverSlider::MouseMoved(GLPoint pixel)
{
	const float s = modifier_sensitivity(this, _sensitivity);
	const int k = (int)(_port - P_LOW_XOVER);
	float q = _position + 0.6f * s * (pixel.x - _drag_anchor.x);
	if (q >= 0 && q <= 1)
		_last_mouse.x = pixel.x;
	q = std::clamp<float>(q, 0, 1);
	write(_port, std::clamp<float>(lexp(q), CLAMP_LO[k], CLAMP_HI[k]));
	float r = get_current_value(depth_port()) / 12.0f + s * (pixel.y - _drag_anchor.y);
	if (r >= 0 && r <= 1)
		_last_mouse.y = pixel.y;
	write(depth_port(), std::clamp<float>(12.0f * std::clamp<float>(r, 0, 1), 0, 12));
	// Read back from the port rather than taken from q, because q runs over the whole axis while
	// the port is held to this crossover's own range.
	const float L = lnorm(get_current_value(_port));
	auto push = [this](int j, float at) { write(P_LOW_XOVER + j, std::clamp<float>(lexp(at), CLAMP_LO[j], CLAMP_HI[j])); };
	const float l0 = lnorm(get_current_value(P_LOW_XOVER)), l1 = lnorm(get_current_value(P_MID_XOVER)),
	            l2 = lnorm(get_current_value(P_HIGH_XOVER));
	// Neighbours stay at least 0.15 of the axis apart, a factor of about 2.82, and the outer two
	// twice that, about 7.94. With the low crossover at 200 Hz, the mid one is pushed up to at
	// least 564 Hz and the high one to 1589 Hz. The port ranges leave room for this: a mid
	// crossover at its minimum of 145 Hz asks for a low one of 51 Hz, still above 50.
	if (k == 0) {
		if (l1 < L + 0.15f)
			push(1, L + 0.15f);
		if (l2 < L + 0.3f)
			push(2, L + 0.3f);
	} else if (k == 1) {
		if (l0 > L - 0.15f)
			push(0, L - 0.15f);
		if (l2 < L + 0.15f)
			push(2, L + 0.15f);
	} else {
		if (l0 > L - 0.3f)
			push(0, L - 0.3f);
		if (l1 > L - 0.15f)
			push(1, L - 0.15f);
	}
}

void handle_colour(GLView* v)
{
	if (v->IsHighlighted())
		OPAQUE_WHITE.ApplyWithSaturationMod(pulse());
	else
		GREEN.Apply();
}

void GLView_XoverSlider::DrawTransient()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hw = _half_width;
	const GLPoint at = Location();
	handle_colour(this);
	glPushMatrix();
	// d is the distance from the display's top edge down to the handle. The line is centred
	// halfway along it and has half of it as its half height, so it hangs from the top and ends at
	// the handle however deep the band is set.
	const float d = DISPLAY_HALF_HEIGHT - at.y;
	glTranslatef(at.x, DISPLAY_HALF_HEIGHT - 0.5f * d + 10 * px, 0);
	du->DrawRect(px, 0.5f * d - px);
	glPopMatrix();
	glPushMatrix();
	glTranslatef(at.x, DISPLAY_HALF_HEIGHT + 12 * px, 0);
	du->DrawOval(4 * px, 4 * px);
	glPopMatrix();
	glPushMatrix();
	glTranslatef(at.x, at.y - 22 * px, 0);
	const float f = get_current_value(_port);
	char text[32];
	// Frequencies from 1000 Hz up are shown in thousands with one decimal, so 2500 reads 2.5k.
	if (f >= 1000)
		std::snprintf(text, sizeof text, "%3.1fk", f / 1000);
	else
		std::snprintf(text, sizeof text, "%3.0f", f);
	OPAQUE_BLACK.ApplyWithAlphaMod(0.7f);
	du->DrawSuppository(16 * px, 12 * px);
	glScalef(9 * px, 9 * px, 1);
	GREEN.Apply();
	du->DrawText(text, ALIGN_CENTER);
	glPopMatrix();
	glTranslatef(at.x, at.y, 0);
	handle_colour(this);
	draw_handle_face(du, hw, px, _decorator);
}

// The lowest band's depth handle, at the left edge of the display.
class GLView_DepthGrabber : public GLView_Knob {
public:
	GLPoint Location() override
	{
		const float W = _parent->_half_width, H = _parent->_half_height;
		// The lowest band has no crossover below it to carry its depth, so its handle takes the
		// middle of a narrow 20 to 24 Hz span, about 1% in from the left edge.
		float lo = 20, hi = 24;
		if (_port != P_DEPTH1)
			band_span(this, (int)(_port - P_DEPTH1), &lo, &hi);
		return {(lnorm(lo) + lnorm(hi)) / 2 * 2 * W - W, H - 2 * H * _position};
	}
	bool ContainsPoint(GLPoint p) override
	{
		const GLPoint at = Location();
		return std::fabs(p.x - at.x) < _half_width && std::fabs(p.y - at.y) < _half_height;
	}
	void DrawBase() override {}
	void DrawWidget() override {}
	void MouseMoved(GLPoint pixel) override
	{
		const float s = modifier_sensitivity(this, _sensitivity);
		float q = _horizontal ? _position + s * (pixel.x - _drag_anchor.x) : _position + s * (pixel.y - _drag_anchor.y);
		if (q >= 0 && q <= 1)
			_last_mouse = pixel;
		write(_port, percent_to_value(std::clamp<float>(q, 0, 1)));
	}
	// Reversed because a larger position stands lower on the display here.
	void WheelMoved(float delta) override { GLView_Knob::WheelMoved(-delta); }
	void DrawTransient() override
	{
		GLDrawingUtils* du = DrawingUtils();
		const float px = OnePixel(), hw = _half_width, hh = _half_height;
		const GLPoint at = Location();
		glTranslatef(at.x, at.y, 0);
		glPushMatrix();
		handle_colour(this);
		du->DrawOval(hw + px, hw + px);
		OPAQUE_BLACK.Apply();
		du->DrawOval(hw - 2 * px, hw - 2 * px);
		OPAQUE_WHITE.Apply();
		if (_decorator) {
			glScalef(8 * px, 8 * px, 1);
			du->DrawText(_decorator, ALIGN_CENTER);
		}
		glPopMatrix();
		du->DrawSphericalReflection(hw + 4 * px, hh + 4 * px);
	}
};

// A button with three looks: dimmed when off, steady when on, and pulsing when on with _blink set,
// as the Solo buttons have it.
class GLView_MultiToggle : public GLView_Toggle {
public:
	void DrawBase() override {}
	void DrawWidget() override {}
	void DrawTransient() override
	{
		GLDrawingUtils* du = DrawingUtils();
		const float px = OnePixel(), hw = _half_width, hh = _half_height;
		glTranslatef(_location.x, _location.y, 0);
		if (IsHighlighted())
			OPAQUE_WHITE.ApplyWithAlphaMod(pulse());
		else
			GREEN.Apply();
		du->DrawRoundRect(hw, hh, 4 * px);
		OPAQUE_BLACK.Apply();
		du->DrawRoundRect(hw - 2 * px, hh - 2 * px, 4 * px);
		du->DrawRectangularReflection(hw - 2 * px, hh - 2 * px, 6 * px, true);
		glPushMatrix();
		if (!get_state())
			_color.ApplyWithSaturationMod(0.4f);
		else if (!_blink)
			_color.Apply();
		else
			_color.ApplyWithAlphaMod(0.3f + 0.7f * GLDrawingUtils::TimeMultiplier(800));
		glScalef(10 * px, 10 * px, 1);
		if (_decorator)
			du->DrawText(_decorator, ALIGN_CENTER);
		glPopMatrix();
	}
	bool _blink = false;
};

// A band's threshold offset with the band level beside its +-20 dB scale.
class GLView_MeteredSlider : public GLView_Slider {
public:
	GLView_MeteredSlider() : GLView_Slider(-20, 20, false) {}
	void DrawBase() override {}
	void DrawWidget() override {}
	void DrawTransient() override;
	float _level = 0.0f;
};

// Draws the frame, the scale, the level bar and the knob in one coordinate system where the bottom
// is -20 dB, the centre 0 and the top +20. Bar and knob can therefore be compared directly: the
// band reaches its own threshold where the bar meets the middle of the knob.
void GLView_MeteredSlider::DrawTransient()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hw = _half_width, hh = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	glPushMatrix();
	if (IsHighlighted())
		OPAQUE_WHITE.ApplyWithSaturationMod(pulse());
	else
		GREEN.ApplyWithAlphaMod(0.9f);
	glTranslatef(-hw, 0, 0);
	du->DrawRect(px, hh + 0.035f);
	glTranslatef(2 * hw, 0, 0);
	du->DrawRect(px, hh + 0.035f);
	glTranslatef(-hw, hh + 0.035f, 0);
	du->DrawRect(hw, px);
	glPopMatrix();
	const char* labels[9] = {"20", "15", "10", "5", "0", "5", "10", "15", "20"};
	for (int k = 0; k < 9; ++k) {
		const float m = 20.0f - 5.0f * k;
		glPushMatrix();
		// Spreads the marks over the slider's travel: +20 lands at +hh, 0 at the centre and -20 at
		// -hh, where the knob stands for the same offsets.
		glTranslatef(0, 2 * hh * (m + 20) / 40 - hh, 0);
		GREEN.ApplyWithAlphaMod(0.9f);
		du->DrawRect(5 * px, px);
		GREEN.ApplyWithAlphaMod(0.8f);
		glTranslatef(7 * px, 0, 0);
		glScalef(9 * px, 9 * px, 1);
		du->DrawText(labels[k], ALIGN_START);
		glPopMatrix();
	}
	// The bar is hidden while another band is soloed, since this band is then not heard.
	const int own = (int)_port - P_OFFSET1;
	bool other_solo = false;
	for (int b = 0; b < 4; ++b)
		other_solo = other_solo || (b != own && get_current_value(P_SOLO1 + b) != 0.0f);
	if (!other_solo) {
		const float theta = get_current_value(P_THRESHOLD);
		// The level is shown relative to the master threshold, with 40 dB filling the scale. At a
		// master threshold of -20 dB, a level of -10 dB gives a = 0.75, which ends the bar at the
		// +10 mark; an offset of +10 puts the band's threshold at just that level. The 1e-24 turns
		// a zero level into -480 dB, which the clamp makes an empty bar.
		const float l = 20.0f * std::log10(_level + 1e-24f);
		const float a = std::clamp<float>((l - theta) * 0.025f + 0.5f, 0, 1), h = hh * a;
		glPushMatrix();
		// The rectangle is placed by its centre and half height, so this shift keeps its foot at
		// the bottom of the scale while the top moves.
		glTranslatef(0, h - hh, 0);
		glColor4f(0.8f, 0.9f, 0.0f, 0.6f);
		du->DrawRect(5 * px, h);
		glPopMatrix();
	}
	GLColor c = GREEN;
	if (IsHighlighted()) {
		const float v = pulse();
		c = GLColor(v, v, v, 1);
	}
	glPushMatrix();
	glTranslatef(-22 * px, 2 * hh * _position - hh, 0);
	glTranslatef(14 * px, 0, 0);
	OPAQUE_BLACK.Apply();
	du->DrawTriangle(26 * px, 270);
	c.Apply();
	du->DrawTriangle(18 * px, 270);
	glTranslatef(-14 * px, 0, 0);
	du->DrawOval(14 * px, 14 * px);
	OPAQUE_BLACK.Apply();
	du->DrawOval(11 * px, 11 * px);
	OPAQUE_WHITE.Apply();
	if (_decorator) {
		glPushMatrix();
		glScalef(8 * px, 8 * px, 1);
		du->DrawText(_decorator, ALIGN_CENTER);
		glPopMatrix();
	}
	du->DrawSphericalReflection(17 * px, 17 * px);
	glPopMatrix();
}

// A panel that stands centred over its band as the crossovers move.
class GLView_MovingBand : public GLView {
public:
	explicit GLView_MovingBand(int band) : _band(band) {}
	float band_half_width()
	{
		float lo, hi;
		band_span(this, _band, &lo, &hi);
		// The band's width in window units, less 4 pixels, halved. It only sets how long the rules
		// beside the panel are; the controls keep their size in a narrow band.
		return ((lnorm(hi) - lnorm(lo)) * 1.83f - 4 * OnePixel()) / 2;
	}
	GLPoint Location() override
	{
		float lo, hi;
		band_span(this, _band, &lo, &hi);
		// 1.83 is the display's width and -0.77 its left edge, 0.145 - 0.915, both set in the base
		// view's constructor; moving or resizing the display means changing them here too. A band
		// from 100 to 1000 Hz has its middle at 0.400 of the axis, so its panel stands at x =
		// -0.039.
		return {(lnorm(lo) + lnorm(hi)) / 2 * 1.83f - 0.77f, _location.y};
	}
	void TranslatePointIn(GLPoint& p) override
	{
		const GLPoint at = Location();
		p.x -= at.x;
		p.y -= at.y;
	}
	bool ContainsPoint(GLPoint p) override
	{
		// p is a copy, so moving it into the panel's coordinates does not disturb the caller. Only
		// the children count as hits; the gaps between them stay free for other views, which
		// matters when narrow bands make panels overlap.
		TranslatePointIn(p);
		for (GLView* v = _first_child; v; v = v->_next)
			if (v->ContainsPoint(p))
				return true;
		return false;
	}
	void DrawBase() override {}
	void DrawWidget() override {}
	void DrawTransient() override
	{
		GLDrawingUtils* du = DrawingUtils();
		const float px = OnePixel(), w = band_half_width();
		const GLPoint at = Location();
		glTranslatef(at.x, at.y, 0);
		glPushMatrix();
		glTranslatef(0, -0.216f, 0);
		GREEN.ApplyWithAlphaMod(0.9f);
		// Each rule runs from the band's edge to 0.09 from the centre, leaving a gap for the
		// controls. In a band with a half width below 0.09 there is no room and none is drawn.
		const float a = (w - 0.09f) / 2;
		if (a > 0) {
			glTranslatef(-0.09f - a, 0, 0);
			du->DrawRect(a, px);
			glTranslatef(2 * a + 0.18f, 0, 0);
			du->DrawRect(a, px);
		}
		glPopMatrix();
		DrawChildrenTransient();
	}
	int _band;
};

// The display: the static response of the full depths and the reduction now applied.
class GLView_MultibandView : public GLView {
public:
	enum { POINTS = 512 };
	GLView_MultibandView()
	{
		for (int i = 0; i < POINTS; ++i)
			_freq[i] = 20.0f * std::exp(0.01349171f * i);
	}
	void DrawBase() override {}
	void DrawWidget() override {}
	void DrawTransient() override;
	bool ContainsPoint(GLPoint p) override { return children_contain(this, p, 0.08f); }
	double band_power(int b, double w) const;
	void recompute();

	float _freq[POINTS];
	float _static[POINTS] = {}, _dynamic[POINTS] = {};
	// Reduction amounts change only the dynamic curve and leave the static flag alone, which saves
	// the larger part of the work while the meters run.
	bool _static_dirty = true, _dynamic_dirty = true;
	float _xover[3] = {100, 1000, 10000};
	float _depth[4] = {2, 0, 8, 4};
	int _in[4] = {1, 1, 1, 1};
	int _solo[4] = {0, 0, 0, 0};
	float _amount[4] = {0, 0, 0, 0};
};

// Damping terms of the second-order sections, in magnitude, for the sixth-order shelves and the
// fourth-order band filters. The formulas below square them or take them in products, so their
// order plays no part.
const double K6[3] = {0.51763809, 1.931851653, 1.414213562};
const double K4[2] = {0.76536686, 1.84775907};

// Power response, not dB, of a sixth-order shelf of G dB at F Hz, computed as three sections of
// G/3 dB. Each section's poles and zeros lie a factor g apart: for G = -6, g = 10^(-0.05) = 0.891,
// and g^4 = 0.631 is -2 dB of power per section, -6 dB for the three.
double shelf_power(bool high, double F, double G, double w)
{
	const double g = std::pow(10.0, -std::fabs(G / 3) * 0.025), O = 2 * M_PI * F;
	double wp, wz;
	if (!high) {
		wp = G >= 0 ? O * g : O;
		wz = G >= 0 ? O : O * g;
	} else {
		wp = G >= 0 ? O : O * g;
		wz = G >= 0 ? O * g : O;
	}
	double P = 1.0;
	for (double k : K6) {
		const double nz = (wz * wz - w * w) * (wz * wz - w * w) + (k * wz * w) * (k * wz * w);
		const double np = (wp * wp - w * w) * (wp * wp - w * w) + (k * wp * w) * (k * wp * w);
		P *= nz / np;
	}
	// The product tends to 1 at high frequencies. That is right for a low shelf; for a high shelf
	// the factor shifts the curve so that it is 1 at low frequencies and reaches the full gain at
	// the top.
	return high ? std::pow(wp / wz, 12) * P : P;
}

// Response in dB of the fourth-order filter used for a soloed band. At the corner, w = O, D comes
// to twice O^8, which gives the usual -3 dB.
double butterworth_db(bool high, double F, double w)
{
	const double O = 2 * M_PI * F;
	double D = 1.0;
	for (double k : K4)
		D *= (O * O - w * w) * (O * O - w * w) + (k * O * w) * (k * O * w);
	return 10.0 * std::log10((high ? std::pow(w, 8) : std::pow(O, 8)) / D);
}

// Builds each band from the same shelves as the processor's update(): the middle bands from two
// low shelves of opposite gain, the outer ones from a single shelf. A change to the shelves there
// has to be made here as well, or the display no longer shows what is heard.
double GLView_MultibandView::band_power(int b, double w) const
{
	switch (b) {
	case 0: return shelf_power(false, _xover[0], -_depth[0], w);
	case 1: return shelf_power(false, _xover[0], _depth[1], w) * shelf_power(false, _xover[1], -_depth[1], w);
	case 2: return shelf_power(false, _xover[1], _depth[2], w) * shelf_power(false, _xover[2], -_depth[2], w);
	default: return shelf_power(true, _xover[2], -_depth[3], w);
	}
}

void GLView_MultibandView::recompute()
{
	const float H = _half_height;
	// The first soloed band decides what the dynamic curve shows: with a solo, that band's filter
	// response; without one, the reduction of all bands that are in.
	int solo = -1;
	for (int b = 0; b < 4 && solo < 0; ++b)
		if (_solo[b])
			solo = b;
	for (int i = 0; i < POINTS; ++i) {
		const double w = 2 * M_PI * _freq[i];
		if (_static_dirty) {
			double R = 0;
			for (int b = 0; b < 4; ++b)
				if (_in[b])
					R += 10 * std::log10(band_power(b, w));
			// An absolute height: 0 dB at the top edge, -12 dB at the bottom. _dynamic, by
			// contrast, holds the distance from the top edge, which the fill scales to place its
			// colour steps.
			_static[i] = (float)(H + R * 2 * H / 12);
		}
		if (_dynamic_dirty) {
			double R = 0;
			switch (solo) {
			case 0: R = butterworth_db(false, _xover[0], w); break;
			case 1: R = butterworth_db(false, _xover[1], w) + butterworth_db(true, _xover[0], w); break;
			case 2: R = butterworth_db(false, _xover[2], w) + butterworth_db(true, _xover[1], w); break;
			case 3: R = butterworth_db(true, _xover[2], w); break;
			default:
				for (int b = 0; b < 4; ++b)
					if (_in[b])
						R += 10 * std::log10(_amount[b] * band_power(b, w) + 1 - _amount[b]);
			}
			_dynamic[i] = (float)(std::max(R, -12.0) * 2 * H / 12);
		}
	}
	_static_dirty = _dynamic_dirty = false;
}

void GLView_MultibandView::DrawTransient()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), W = _half_width, H = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	// Runs before anything reads the curves; both flags start out true, so the first frame
	// computes them.
	if (_static_dirty || _dynamic_dirty)
		recompute();
	const float step = 2 * W / POINTS;
	glDisable(GL_TEXTURE_2D);
	glBegin(GL_QUADS);
	auto vertex = [](float x, float y, float s) {
		RED.ApplyWithSaturationMod(s);
		glVertex2f(x, y);
	};
	for (int i = 0; i < POINTS - 2; ++i) {
		// The values are negative or zero, so H + v lies below the top edge and H - 0.3v above it.
		// The fill is brightest at 70% of the reduction and fades both ways; the last two strips
		// are a darker, shorter mirror image above the edge.
		const float x0 = step / 2 - W + i * step, x1 = x0 + step, v0 = _dynamic[i], v1 = _dynamic[i + 1];
		vertex(x0, H, 0.4f), vertex(x0, H + 0.7f * v0, 1.5f), vertex(x1, H + 0.7f * v1, 1.5f), vertex(x1, H, 0.4f);
		vertex(x0, H + 0.7f * v0, 1.5f), vertex(x0, H + v0, 0.4f), vertex(x1, H + v1, 0.4f),
			vertex(x1, H + 0.7f * v1, 1.5f);
		vertex(x0, H, 0.4f), vertex(x0, H - 0.3f * v0, 0.2f), vertex(x1, H - 0.3f * v1, 0.2f), vertex(x1, H, 0.4f);
		vertex(x0, H - 0.3f * v0, 0.2f), vertex(x0, H - 0.4f * v0, 0), vertex(x1, H - 0.4f * v1, 0),
			vertex(x1, H - 0.3f * v1, 0.2f);
	}
	glEnd();
	glEnable(GL_TEXTURE_2D);
	const char* labels[6] = {"-2", "-4", "-6", "-8", "-10", "-12"};
	for (int b = 0; b < 4; ++b) {
		float lo, hi;
		band_span(this, b, &lo, &hi);
		glPushMatrix();
		glTranslatef((lnorm(lo) + lnorm(hi)) / 2 * 2 * W - W, 0, 0);
		for (int k = 0; k < 6; ++k) {
			const float m = -2.0f * (k + 1);
			// Marks only the values above the band's depth handle: a depth of 6 shows -2 and -4
			// but not -6, where the handle stands.
			if (!(-m < get_current_value(P_DEPTH1 + b)))
				continue;
			glPushMatrix();
			glTranslatef(0, H + m * 2 * H / 12, 0);
			GREEN.ApplyWithAlphaMod(0.75f);
			glTranslatef(21 * px, 0, 0);
			du->DrawRect(5 * px, px);
			glTranslatef(-42 * px, 0, 0);
			du->DrawRect(5 * px, px);
			glTranslatef(21 * px, 0, 0);
			glTranslatef(-2 * px, 2 * px, 0);
			OPAQUE_BLACK.ApplyWithAlphaMod(0.4f);
			du->DrawOval(13 * px, 14 * px);
			glTranslatef(2 * px, -2 * px, 0);
			OPAQUE_BLACK.Apply();
			du->DrawOval(12 * px, 12 * px);
			glScalef(9 * px, 9 * px, 1);
			GREEN.ApplyWithAlphaMod(0.75f);
			du->DrawText(labels[k], ALIGN_CENTER);
			glPopMatrix();
		}
		glPopMatrix();
	}
	GREEN.Apply();
	glPushMatrix();
	// The labels at the two ends sit 21 pixels below the curve and follow the depths of the outer
	// bands, so the curve does not run through them.
	glTranslatef(-W, H - 2 * H * get_current_value(P_DEPTH1) / 12 - 21 * px, 0);
	glScalef(9 * px, 9 * px, 1);
	du->DrawText("20Hz", ALIGN_START);
	glPopMatrix();
	glPushMatrix();
	glTranslatef(W, H - 2 * H * get_current_value(P_DEPTH1 + 3) / 12 - 21 * px, 0);
	glScalef(9 * px, 9 * px, 1);
	du->DrawText("20k", ALIGN_END);
	glPopMatrix();
	glDisable(GL_TEXTURE_2D);
	glLineWidth(4);
	OPAQUE_WHITE.Apply();
	glBegin(GL_LINE_STRIP);
	for (int i = 0; i < POINTS; ++i)
		glVertex2f(step / 2 - W + i * step, _static[i]);
	glEnd();
	glLineWidth(1);
	glEnable(GL_TEXTURE_2D);
	// Drawn last so that the handles lie over the curve and the fill.
	DrawChildrenTransient();
}

// The input meter: the shared threshold meter, with its reflection drawn in the base pass.
class GLView_InputMeter : public CGLView_MasterThreshMeter {
public:
	void DrawBase() override
	{
		CGLView_MasterThreshMeter::DrawBase();
		DrawingUtils()->DrawRectangularReflection(_half_width, _half_height + 6 * OnePixel(), 4 * OnePixel(), true);
	}
	void DrawTransient() override
	{
		const float px = OnePixel(), hh = _half_height;
		glTranslatef(_location.x, _location.y, 0);
		// Covers 60 dB, the range of the master threshold: a value of 1 fills the bar, 0.1 (-20
		// dB) fills two thirds and 0.001 or less leaves it empty. The 1e-24 keeps the logarithm
		// finite at zero.
		float a = (float)(std::log10((double)value + 1e-24) * 0.333332 + 1.0);
		a = std::clamp<float>(a, 0, 1);
		const float h = hh * a;
		glTranslatef(0, h - hh, 0);
		glColor4f(0.8f, 0.9f, 0.0f, 0.6f);
		DrawingUtils()->DrawRect(5 * px, h);
	}
};

// Crossovers in Hz, attack and release in ms, the rest in dB. The master threshold is not part of
// a preset, so choosing one leaves it as the user set it.
struct Preset {
	const char* name;
	float xover[3], depth[4], offset[4], attack, release, knee, makeup, lf_trim;
};
const Preset PRESETS[4] = {
	{"Mix Comp", {100, 600, 3600}, {3, 3, 3, 3}, {0, 0, 0, 0}, 0.796f, 8.452f, 14.961f, 0, 0},
	{"Bass Control", {50, 250.986f, 1000}, {5.964f, 4.104f, 0, 0}, {-13.68f, -6.6f, 0, 0}, 0.458f, 5, 24.069f, 1.044f, 0},
	{"Dialog Cleanup", {50, 125.985f, 7675.202f}, {8.004f, 7.992f, 3.952f, 7.976f}, {-6.84f, -7.2f, 0, -8.76f}, 0.458f, 5,
	 24.069f, 1.044f, -3},
	{"Smooth Vocal", {50, 125.655f, 7999.999f}, {5.964f, 4.032f, 3.952f, 3.944f}, {-3.72f, 0, -1.56f, 0}, 10.257f,
	 90.986f, 24.069f, 0, 0},
};

// The root view. It builds the widgets and binds each to its port, and PortEvent() passes host
// values on to those that need more than their own port: the display's copies, the handles, the
// band levels and the input meter. The pointers kept here are for that use.
class GLView_MultibandBaseView : public GLView_BaseView {
public:
	explicit GLView_MultibandBaseView(Gui* gui);
	void DrawBase() override;
	void PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) override;

	LV2UI_Write_Function _write_function;
	LV2UI_Controller _controller;
	GLView_InputMeter* _meter;
	GLView_MultibandView* _display;
	GLView_XoverSlider* _xover[3];
	GLView_MeteredSlider* _band_threshold[4];
};

template <class K>
K* configure(GLView* parent, K* k, const Gui* gui, uint32_t port, float x, float y, float w, float h)
{
	parent->AddChild(k);
	k->Bind(gui, port);
	k->SetLocation(x, y);
	k->SetSize(w, h);
	// A default for all callers; the band sliders set a coarser 0.01 after this returns, so their
	// call has to stay behind configure().
	k->SetSensitivity(0.003f);
	return k;
}

template <class K>
void with_default(K* k, float v)
{
	k->_reset_on_double_click = true;
	k->_default_value = v;
}

GLView_MultibandBaseView::GLView_MultibandBaseView(Gui* gui)
	: GLView_BaseView("VQ-MC Multiband Compressor", 608, 540)
{
	BindHost(gui);
	_write_function = gui->write_function;
	_controller = gui->controller;
	// Pairs of port number and value: makeup, the four depths and the low band trim, all at 0.
	// With those at zero every shelf is flat, which bypasses the processing without a bypass port.
	// The numbers are those of the Port enum and have to follow it.
	add_corner_button(this, gui, {{23, 0}, {9, 0}, {10, 0}, {11, 0}, {12, 0}, {24, 0}}, "Momentary Bypass");

	CGLView_MasterThreshSlider* thr = new CGLView_MasterThreshSlider();
	AddChild(thr);
	setup_threshold_slider(thr, gui, P_THRESHOLD);
	thr->SetColor(GREEN);
	thr->SetSize(0.1f, 1.413f);
	thr->SetLocation(GL_Left() + 0.1f, 0.122f);
	_meter = new GLView_InputMeter();
	AddChild(_meter);
	_meter->SetSize(0.05f, 1.413f);
	_meter->SetLocation(GL_Left() + 0.266f, 0.122f);
	_meter->SetColor(GREEN);

	for (int b = 0; b < 4; ++b) {
		GLView_MovingBand* panel = new GLView_MovingBand(b);
		AddChild(panel);
		panel->SetLocation(0, 0.537f);
		panel->SetSize(0.12f, 0.6f);
		char text[64];
		GLView_MeteredSlider* s = configure(panel, new GLView_MeteredSlider(), gui, P_OFFSET1 + b, 0, 0, 0.18f, 0.36f);
		// The two conversions must be exact inverses, since one places the knob for a value and
		// the other turns a drag back into a value. -20 maps to 0, 0 to 0.5 and 20 to 1.
		s->_percent_to_value = [](float p) { return 40 * p - 20; };
		s->_value_to_percent = [](float v) { return (v + 20) / 40; };
		static const char* numbers[4] = {"1", "2", "3", "4"};
		s->SetDecorator(numbers[b]);
		std::snprintf(text, sizeof text, "Band %d Threshold Offset(dB)", b + 1);
		s->SetTooltip(text);
		s->SetUnitText("dB");
		s->SetSensitivity(0.01f);
		s->SetColor(GREEN);
		with_default(s, 0.0f);
		_band_threshold[b] = s;
		GLView_MultiToggle* in = new GLView_MultiToggle();
		panel->AddChild(in);
		in->Bind(gui, P_IN1 + b);
		in->SetLocation(-0.0795f, 0.26f);
		in->SetSize(0.07f, 0.07f);
		std::snprintf(text, sizeof text, "Band %d In", b + 1);
		in->SetTooltip(text);
		in->SetDecorator("In");
		in->SetColor(GREEN);
		GLView_MultiToggle* solo = new GLView_MultiToggle();
		panel->AddChild(solo);
		solo->Bind(gui, P_SOLO1 + b);
		solo->_blink = true;
		solo->SetLocation(0.041f, 0.26f);
		solo->SetSize(0.16f, 0.07f);
		std::snprintf(text, sizeof text, "Band %d Solo", b + 1);
		solo->SetTooltip(text);
		solo->SetDecorator("Solo");
		solo->SetColor(GLColor(0.72f, 0.65f, 0.2f, 1));
	}

	_display = new GLView_MultibandView();
	AddChild(_display);
	_display->SetLocation(0.145f, -0.143f);
	_display->SetSize(1.83f, 0.844f);
	const char* decos[3] = {"2", "3", "4"};
	const char* tips[3] = {"Low Crossover Freq (Hz)", "Mid Crossover Freq (Hz)", "High Crossover Freq (Hz)"};
	for (int k = 0; k < 3; ++k) {
		// The handle is 2.0 high, more than twice the display's 0.844, so the whole column at the
		// crossover can be grabbed, not only the knob. Its decorator is the number of the band
		// whose depth it sets.
		GLView_XoverSlider* h = configure(_display, new GLView_XoverSlider(), gui, P_LOW_XOVER + k, 0, 0, 0.08f, 2.0f);
		h->_percent_to_value = lexp;
		h->_value_to_percent = lnorm;
		h->_clamp_low = CLAMP_LO[k];
		h->_clamp_high = CLAMP_HI[k];
		h->SetDecorator(decos[k]);
		h->SetTooltip(tips[k]);
		h->SetUnitText("Hz");
		_xover[k] = h;
	}
	GLView_DepthGrabber* low = configure(_display, new GLView_DepthGrabber(), gui, P_DEPTH1, 0, 0, 0.08f, 0.08f);
	low->_percent_to_value = depth_p2v;
	low->_value_to_percent = depth_v2p;
	low->SetTooltip("Low Band Depth");
	low->SetDecorator("1");

	const struct {
		uint32_t port;
		float x;
		// Plain function pointers, so the lambdas in the table must not capture anything.
		float (*p2v)(float);
		float (*v2p)(float);
		const char *tip, *deco;
		GLColor colour;
		float def;
	} sliders[5] = {
		{P_LF_TRIM, -0.886f, [](float p) { return 20 * p - 10; }, [](float v) { return (v + 10) / 20; },
		 "Low Band Trim", "LF Trim (dB)", GLColor(0.5f, 0.2f, 0.2f, 1), 0},
		{P_ATTACK, -0.443f, [](float p) { return 0.2f * std::exp(4.60517f * p); },
		 [](float v) { return std::log(std::max(v, 0.2f) / 0.2f) / 4.60517f; }, "Attack Time (ms)", "Attack (ms)",
		 GLColor(0.65f, 0.8f, 0.85f, 1), 5},
		{P_RELEASE, 0.0f, [](float p) { return 2 * std::exp(4.60517f * p); },
		 [](float v) { return std::log(std::max(v, 2.0f) / 2) / 4.60517f; }, "Release Time (ms)", "Release (ms)",
		 GLColor(0.65f, 0.8f, 0.85f, 1), 5},
		{P_KNEE, 0.443f, [](float p) { return 23 * p + 3; }, [](float v) { return (v - 3) / 23; }, "Knee (dB)",
		 "Knee (dB)", GREEN, 12},
		{P_MAKEUP, 0.886f, [](float p) { return 12 * p; }, [](float v) { return v / 12; }, "Makeup Gain (dB)",
		 "Makeup (dB)", GLColor(0.8f, 0.8f, 0.8f, 1), 0},
	};
	// Attack and release use 4.60517 = ln(100), which spreads 0.2 to 20 ms and 2 to 200 ms evenly
	// over the travel: the middle is 2 ms and 20 ms. The other sliders are linear over their
	// port's range.
	for (const auto& sd : sliders) {
		GLView_Slider* s = configure(this, new GLView_Slider(-20, 20, true), gui, sd.port, sd.x, -0.745f, 0.375f, 0.08f);
		s->_percent_to_value = sd.p2v;
		s->_value_to_percent = sd.v2p;
		s->SetTooltip(sd.tip);
		s->SetDecorator(sd.deco);
		s->SetColor(sd.colour);
		with_default(s, sd.def);
	}
	const float xs[4] = {-0.542f, -0.102f, 0.338f, 0.778f};
	for (int i = 0; i < 4; ++i) {
		const Preset& pr = PRESETS[i];
		GLView_PresetButton* b = new GLView_PresetButton();
		AddChild(b);
		b->Bind(gui);
		b->SetLabel(pr.name);
		b->SetLocation(xs[i], -0.93f);
		b->SetSize(0.42f, 0.07f);
		b->SetColor(GLColor(0.8f, 0.8f, 0.7f, 1));
		b->SetTextScale(8);
		for (int k = 0; k < 3; ++k)
			b->add_value_pair(P_LOW_XOVER + k, pr.xover[k]);
		for (int k = 0; k < 4; ++k) {
			b->add_value_pair(P_DEPTH1 + k, pr.depth[k]);
			b->add_value_pair(P_OFFSET1 + k, pr.offset[k]);
			// A preset also switches every band in and every solo off, so it sounds the same
			// whatever was set before.
			b->add_value_pair(P_IN1 + k, 1);
			b->add_value_pair(P_SOLO1 + k, 0);
		}
		b->add_value_pair(P_ATTACK, pr.attack);
		b->add_value_pair(P_RELEASE, pr.release);
		b->add_value_pair(P_KNEE, pr.knee);
		b->add_value_pair(P_MAKEUP, pr.makeup);
		b->add_value_pair(P_LF_TRIM, pr.lf_trim);
	}
}

void GLView_MultibandBaseView::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	glPushMatrix();
	glTranslatef(-0.89f, -0.93f, 0);
	glScalef(10 * px, 10 * px, 1);
	OPAQUE_BLACK.ApplyWithAlphaMod(0.8f);
	du->DrawText("Presets:", ALIGN_CENTER);
	glPopMatrix();
	glPushMatrix();
	glTranslatef(0.145f, 0.097f, 0);
	// The dark backdrop goes in before the children, whose base parts would otherwise be covered
	// by it.
	OPAQUE_BLACK.Apply();
	du->DrawRoundRect(0.915f + 6 * px, 0.732f + 6 * px, 16 * px);
	glPopMatrix();
	glPushMatrix();
	DrawChildrenBase();
	glPopMatrix();
	glPushMatrix();
	glTranslatef(-0.959f, -0.648f, 0);
	OPAQUE_BLACK.ApplyWithAlphaMod(0.7f);
	glScalef(10 * px, 9 * px, 1);
	du->DrawText("Threshold", ALIGN_CENTER);
	glPopMatrix();
}

void GLView_MultibandBaseView::PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
	// Format 0 is the plain float protocol of LV2 control ports; other formats and short buffers
	// are ignored before the buffer is read.
	if (format != 0 || size < sizeof(float))
		return;
	const float v = *(const float*)buffer;
	set_value(port, v, port <= P_LF_TRIM);
	GLView_MultibandView* d = _display;
	if (port >= P_IN1 && port < P_IN1 + 4) {
		d->_in[port - P_IN1] = (int)v;
		d->_static_dirty = d->_dynamic_dirty = true;
	} else if (port >= P_DEPTH1 && port < P_DEPTH1 + 4) {
		d->_depth[port - P_DEPTH1] = std::clamp<float>(v, 0, 12);
		d->_static_dirty = d->_dynamic_dirty = true;
		// Band 1 has its own depth handle. The other depths belong to the crossover handle below
		// the band, the reverse of depth_port(): port 10 goes to handle 0.
		if (port > P_DEPTH1)
			_xover[port - P_DEPTH1 - 1]->apply_mouse_pos_y();
	} else if (port >= P_SOLO1 && port < P_SOLO1 + 4) {
		// Soloing one band unsoloes the others.
		if ((int)v != 0)
			for (uint32_t j = P_SOLO1; j < P_SOLO1 + 4; ++j)
				if (j != port) {
					d->_solo[j - P_SOLO1] = 0;
					const float off = 0.0f;
					// Checked before set_value() clears the port, so the host is told only about
					// solos that were really on. Turning on band 2 while band 1 is soloed writes 0
					// to port 13. A value of 0 coming back does not enter this loop, so the
					// exchange ends there.
					if (_write_function && get_current_value(j) != 0.0f)
						_write_function(_controller, j, sizeof(float), 0, &off);
					set_value(j, 0.0f, true);
				}
		d->_solo[port - P_SOLO1] = (int)v;
		d->_static_dirty = d->_dynamic_dirty = true;
	} else if (port >= P_LOW_XOVER && port <= P_HIGH_XOVER) {
		d->_xover[port - P_LOW_XOVER] = std::clamp<float>(v, 20, 20000);
		d->_static_dirty = d->_dynamic_dirty = true;
	} else if (port >= P_AMOUNT1 && port < P_AMOUNT1 + 4) {
		d->_amount[port - P_AMOUNT1] = std::clamp<float>(v, 0, 1);
		d->_dynamic_dirty = true;
	} else if (port >= P_LEVEL1 && port < P_LEVEL1 + 4) {
		// The level arrives as a sine's peak, which is what the slider compares with the threshold
		// in dB. Its bar is worked out at each draw, so no dirty flag is needed.
		_band_threshold[port - P_LEVEL1]->_level = std::clamp<float>(v, 0, 1);
	} else if (port == P_IN_LEVEL) {
		_meter->value = std::clamp<float>(v, 0, 1);
	}
}

} // namespace

int SetBaseView(Gui* gui)
{
	return make_base_view<GLView_MultibandBaseView>(gui);
}

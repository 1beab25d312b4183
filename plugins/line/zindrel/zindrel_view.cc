// GUI of the host's compressor (and, built with DYN_EXPANDER, of its
// expander): six knobs, the sidechain switch, level meters, a row of
// reduction lamps and the transfer curve, which is also the threshold's
// slider.
#include "framework/GLDrawingUtils.h"
#include "framework/GLView_OrbelleControls.h"
#include "framework/gui.h"
#include "widgets/DynamicsWidgets.h"
#include "widgets/LineWidgets.h"
#include "zindrel/dynamics_law.h"
#ifdef DYN_EXPANDER
#include "cavrolt/cavrolt_ports.h"
const char* const GUI_URI = LINE_URI_BASE CAVROLT_PATH "/gui";
const char* const GUI_NAME = "QAV Expander";
#else
#include "zindrel/zindrel_ports.h"
const char* const GUI_URI = LINE_URI_BASE ZINDREL_PATH "/gui";
const char* const GUI_NAME = "QAV Compressor";
#endif

#include <cmath>
#include <cstdio>

// Pixel positions in this file are laid out against this 616 by 448 window; place() converts a
// left/top position with them, while captions and lamps count from the right and bottom edges.
const int PLUGIN_GUI_WIDTH = 616;
const int PLUGIN_GUI_HEIGHT = 448;

namespace {

using namespace zindrel;

#ifdef DYN_EXPANDER
// Fixed at build time by the same macro as the processor's flag, so the curve takes the branch of
// static_law() that the audio takes.
const bool EXPANDER = true;
#else
const bool EXPANDER = false;
#endif

float clamp01(float p) { return p < 0 ? 0.0f : (p > 1 ? 1.0f : p); }
// Knob and slider travel 0..1 onto -60..0 dB: two thirds of the way gives -20 dB. Only the inverse
// clamps, so a value beyond the range rests at an end stop.
float thresh_percent_to_val(float p) { return 60 * p - 60; }
float thresh_val_to_percent(float v) { return clamp01((v + 60) / 60); }
// Nearly a square law, which spreads the low end of a range over more of the travel. For the ratio
// (lo 1, span 19), half way gives about 1 + 19 * 0.25 = 5.75 rather than 10.5.
float power_law(float p, float lo, float span) { return (float)(lo + span * std::pow((double)clamp01(p), 1.9999f)); }
// Undoes power_law(): 0.500025 is 1 / 1.9999 rounded, so change both exponents together or a
// control will shift when its value is read back. Values outside the range are pinned first, which
// keeps a negative base away from pow().
float power_inverse(float v, float lo, float span)
{
	return v < lo ? 0.0f : (v > lo + span ? 1.0f : (float)std::pow(((double)v - lo) / span, 0.500025f));
}
float attk_percent_to_val(float p) { return power_law(p, 0.1f, 99.9f); }
float attk_val_to_percent(float v) { return power_inverse(v, 0.1f, 99.9f); }
float rels_percent_to_val(float p) { return power_law(p, 1, 1999); }
float rels_val_to_percent(float v) { return power_inverse(v, 1, 1999); }
float ratio_percent_to_val(float p) { return power_law(p, 1, 19); }
float ratio_val_to_percent(float v) { return power_inverse(v, 1, 19); }

void place(GLView* v, float left, float top, float w, float h)
{
	place_px(v, left, top, w, h, PLUGIN_GUI_WIDTH, PLUGIN_GUI_HEIGHT);
}

// A slider on the threshold port that also plots the law. Its drawing is split in three:
// DrawBase() has the grid and labels, DrawWidget() the curve and threshold line, DrawTransient()
// the moving level dot and the highlight. Each shifts the origin to the plot's centre and leaves
// the matrix shifted, so the caller has to restore it.
class GLView_Curve : public GLView_Slider {
public:
	enum { POINTS = 320 };
	GLView_Curve(float min, float max, bool horizontal) : GLView_Slider(min, max, horizontal) {}
	// Both axes span 70 dB, -60 to +10, over the plot's full width or height. 0 dB therefore falls
	// at 120/70 - 1 = 0.714 of the half width right of centre, not at the edge.
	float x_of(float v) const { return 2 * _half_width * (v + 60) / 70 - _half_width; }
	float y_of(float v) const { return 2 * _half_height * (v + 60) / 70 - _half_height; }
	void PortValueChanged(uint32_t port) override
	{
		// Relies on knee, ratio, threshold and gain being consecutive port numbers (2 to 5). A new
		// port that shapes the law must fall in this range or be tested here, or the plotted curve
		// goes stale.
		if (port >= P_KNEE && port <= P_GAIN)
			_dirty = true;
		GLView_Slider::PortValueChanged(port);
	}
	void DrawCurve(float w, float h)
	{
		// The law is evaluated again only after one of its settings has changed; other redraws
		// reuse the table. Points lie 70 / 320 = 0.21875 dB apart, so entry 160 holds the output
		// for -25 dB.
		if (_dirty) {
			const float K = get_current_value(P_KNEE), R = get_current_value(P_RATIO),
			            T = get_current_value(P_THRESHOLD), G = get_current_value(P_GAIN);
			for (int i = 0; i < POINTS; ++i)
				_table[i] = static_law(EXPANDER, (float)(-60 + 70 * (double)(i / (float)POINTS)), K, R, T, G);
			_dirty = false;
		}
		// The curve can leave the plot: with 30 dB of makeup and ratio 1, an input of -10 dB comes
		// out at 20 dB, 10 dB above the top of the scale.
		clip_to_half_height(h, OnePixel());
		glDisable(GL_TEXTURE_2D);
		glLineWidth(4);
		OPAQUE_WHITE.Apply();
		glBegin(GL_LINE_STRIP);
		for (int i = 0; i < POINTS; ++i)
			glVertex2f(-w + (i + 0.5f) * 2 * w / POINTS, y_of(_table[i]));
		glEnd();
		glLineWidth(1);
		glEnable(GL_TEXTURE_2D);
		unclip_half_height();
	}
	void DrawBase() override
	{
		static const float ticks[6] = {0, -10, -20, -30, -40, -50};
		static const char* const texts[6] = {"0", "-10", "-20", "-30", "-40", "-50"};
		GLDrawingUtils* du = DrawingUtils();
		const float px = OnePixel(), w = _half_width, h = _half_height, r = (BoxyTheme() ? 0 : 4) * px;
		glTranslatef(_location.x, _location.y, 0);
		OPAQUE_WHITE.ApplyWithSaturationMod(0.7f);
		du->DrawRoundRect(w + 2 * px, h + 2 * px, r);
		glColor4f(0, 0, 0, 0.9f);
		du->DrawRoundRect(w, h, r);
		glDisable(GL_TEXTURE_2D);
		OPAQUE_WHITE.ApplyWithSaturationMod(0.3f);
		for (float v : ticks) {
			// The 0 dB lines are drawn twice as thick as the others.
			const float t = (v == 0 ? 2 : 1) * px;
			glRectf(-w, y_of(v) - t, w, y_of(v) + t);
			glRectf(x_of(v) - t, -h, x_of(v) + t, h);
		}
		glEnable(GL_TEXTURE_2D);
		OPAQUE_WHITE.ApplyWithSaturationMod(0.8f);
		for (int k = 0; k < 6; ++k) {
			draw_text_at(du, w + 16 * px, y_of(ticks[k]), 8 * px, texts[k], ALIGN_CENTER);
			draw_text_at(du, x_of(ticks[k]), -h - 15 * px, 8 * px, texts[k], ALIGN_CENTER);
		}
		DrawChildrenBase();
	}
	void DrawWidget() override
	{
		GLDrawingUtils* du = DrawingUtils();
		const float px = OnePixel(), w = _half_width, h = _half_height;
		glTranslatef(_location.x, _location.y, 0);
		DrawCurve(w, h);
		const float T = get_current_value(P_THRESHOLD), m = x_of(T);
		glDisable(GL_TEXTURE_2D);
		OPAQUE_WHITE.Apply();
		glLineWidth(IsPressed() ? 8 : 5);
		glBegin(GL_LINES);
		glVertex2f(m, h);
		glVertex2f(m, -h);
		glEnd();
		glLineWidth(1);
		glEnable(GL_TEXTURE_2D);
		char text[32];
		std::snprintf(text, sizeof text, "%3.1f", T);
		draw_text_at(du, m, h + 12 * px, 9 * px, text, ALIGN_CENTER);
		glPushMatrix();
		glTranslatef(m, h - 5 * px, 0);
		du->DrawTriangle(13 * px, 180);
		glPopMatrix();
		DrawChildren();
	}
	void DrawTransient() override
	{
		GLDrawingUtils* du = DrawingUtils();
		const float px = OnePixel(), w = _half_width, h = _half_height;
		glTranslatef(_location.x, _location.y, 0);
		// Each plane keeps the points where ax + by + cz + d is not negative, so the first keeps x
		// >= -w. OpenGL fixes a plane with the matrix current at the glClipPlane call, so these
		// must follow the translation above, and the dot's own translation below does not move
		// them.
		const double planes[4][4] = {{1, 0, 0, w}, {-1, 0, 0, w}, {0, 1, 0, h}, {0, -1, 0, h}};
		for (int i = 0; i < 4; ++i) {
			glClipPlane(GL_CLIP_PLANE0 + i, planes[i]);
			glEnable(GL_CLIP_PLANE0 + i);
		}
		// At ratio 1 the law is a straight line plus makeup in both builds, and the dot is left
		// out.
		if (get_current_value(P_RATIO) > 1) {
			// Smoothing goes by redraw, not by time: from -60 towards -10 dB the dot shows -15,
			// then -10.5. The output level includes the smoothed reduction, so the dot strays from
			// the static curve during attack and release.
			_in = 0.9f * get_current_value(P_IN_LEVEL) + 0.1f * _in;
			_out = 0.9f * get_current_value(P_OUT_LEVEL) + 0.1f * _out;
			glPushMatrix();
			glTranslatef(x_of(_in), y_of(_out), 0);
			OPAQUE_BLACK.Apply();
			du->DrawOval(10 * px, 10 * px);
			ContrastColor().Apply();
			du->DrawOval(8 * px, 8 * px);
			glPopMatrix();
		}
		// The planes are switched off before the highlight, which reaches 2 pixels beyond the plot
		// and would lose its rim.
		for (int i = 0; i < 4; ++i)
			glDisable(GL_CLIP_PLANE0 + i);
		if (IsHighlighted() || GLView_Knob::_dragging_index == (int32_t)_port) {
			glColor4f(1, 1, 1, 0.1f + 0.2f * GLDrawingUtils::TimeMultiplier(1000));
			du->DrawRoundRect(w + 2 * px, h + 2 * px, 7 * px);
		}
	}

	// Starts true so that the first DrawCurve() fills the table before reading it.
	bool _dirty = true;
	float _table[POINTS] = {};
	float _in = 0, _out = 0;
};

class GLView_aView : public GLView_OrbelleBaseView {
public:
	explicit GLView_aView(Gui* gui);
	void DrawBase() override;
	GLView_OrbelleMeter* _in_meter;
	GLView_LED* _leds[10];
};

// Builds the whole panel. Table rows carry a control's range, reset value and position, plus a
// pair of mapping functions that must be inverses of each other; the ranges repeat those of the
// port table and have to be kept equal to them.
GLView_aView::GLView_aView(Gui* gui) : GLView_OrbelleBaseView(GUI_NAME, PLUGIN_GUI_WIDTH, PLUGIN_GUI_HEIGHT)
{
	BindHost(gui);
	const float W = PLUGIN_GUI_WIDTH, H = PLUGIN_GUI_HEIGHT, p = OnePixel(), right = GL_Right();
	const struct {
		const char* name;
		unsigned port;
		float min, max;
		const char* unit;
		float reset, top, left;
		float (*p2v)(float);
		float (*v2p)(float);
	} knobs[6] = {
		{"Knee", P_KNEE, 0, 8, "dB", 2, 60, 32, nullptr, nullptr},
		{"Ratio", P_RATIO, 1, 20, "", 2, 60, 138, ratio_percent_to_val, ratio_val_to_percent},
		{"Attk", P_ATTACK, 0.1f, 100, "ms", 10, 190, 32, attk_percent_to_val, attk_val_to_percent},
		{"Rels", P_RELEASE, 1, 2000, "ms", 80, 190, 138, rels_percent_to_val, rels_val_to_percent},
		{"Thresh", P_THRESHOLD, -60, 0, "dB", 0, 320, 32, thresh_percent_to_val, thresh_val_to_percent},
		{"Gain", P_GAIN, 0, 30, "dB", 0, 320, 138, nullptr, nullptr},
	};
	for (const auto& k : knobs) {
		GLView_OrbelleKnob* knob =
			GLView_OrbelleKnob::Add(this, gui, k.port, k.name, k.min, k.max, k.unit, k.reset, k.p2v, k.v2p);
		place(knob, k.left, k.top, 64, 64);
	}
	// The switch goes under the In/Out caption band rather than on it, where
	// the band would cover it and its text would run into the caption's.
	GLView_OrbelleToggle* sc = new GLView_OrbelleToggle();
	AddChild(sc);
	sc->Bind(gui, P_SIDECHAIN);
	sc->SetDecorator("Ext Sidechain");
	sc->SetColor(OPAQUE_WHITE);
	place(sc, 62 - 4, H - 10 - 4, 8, 8);

	const char* const groups[3] = {"Strength", "Time", "In/Out"};
	for (int g = 0; g < 3; ++g) {
		GLView_OrbelleDecorator* d = new GLView_OrbelleDecorator();
		AddChild(d);
		d->SetDecorator(groups[g]);
		d->SetTextScale(8);
		place(d, 35, 150 + 130.0f * g, 165, 18);
	}
	GLView_Curve* curve = new GLView_Curve(-60, 0, true);
	AddChild(curve);
	curve->Bind(gui, P_THRESHOLD);
	// The same mapping pair as the Thresh knob, which is bound to the same port, so both show one
	// value at the same share of their travel.
	curve->_value_to_percent = thresh_val_to_percent;
	curve->_percent_to_value = thresh_percent_to_val;
	curve->_reset_on_double_click = true;
	curve->_default_value = 0;
	curve->SetTextScale(8);
	place(curve, 240, 67, W - 82 - 240, H - 96 - 67);

	auto caption = [&](const char* text, float from_right, float from_bottom, int align) {
		GLView_Caption* c = new GLView_Caption();
		AddChild(c);
		c->SetDecorator(text);
		c->SetColor(OPAQUE_WHITE);
		c->SetAlignment(align);
		c->SetLocation(right - from_right * p, -1 + from_bottom * p);
	};
	caption("Out", 33, 76, ALIGN_CENTER);
	GLView_OrbelleMeter* out = new GLView_OrbelleMeter(-60, 10, false);
	AddChild(out);
	out->Bind(gui, P_OUT_LEVEL);
	out->SetColor(OPAQUE_WHITE);
	place(out, W - 44, 67, 20, H - 94 - 67);
	caption("In", 72, 52, ALIGN_START);
	_in_meter = new GLView_OrbelleMeter(-60, 10, true);
	AddChild(_in_meter);
	_in_meter->Bind(gui, P_IN_LEVEL);
	_in_meter->SetColor(OPAQUE_WHITE);
	// Same left edge, width (294 pixels) and -60..10 dB range as the curve, so the meter lines up
	// with the plot's input axis.
	place(_in_meter, 240, H - 62, W - 82 - 240, 20);
	caption("Reduction", 72, 25, ALIGN_START);
	for (int k = 0; k < 10; ++k) {
		GLView_LED* led = new GLView_LED();
		AddChild(led);
		char text[8];
		std::snprintf(text, sizeof text, "%d", -2 * k);
		led->SetDecorator(k == 0 ? "0.1" : text);
		led->SetIndex(P_REDUCTION);
		led->SetThresh(-2.0f * k - 0.01f);
		led->_smoothing = true;
		led->_level = 0;
		led->SetColor(OPAQUE_RED);
		led->SetSize(24 * p, 16 * p);
		// Lamps run from right to left, 29 pixels apart, so higher reductions sit further left.
		led->SetLocation(1.042f - (23.5f + 29 * k) * p, -1 + 25 * p);
		_leds[k] = led;
	}
}

// The dark panel is painted before the children so that they land on top of it. Its position and
// size come from the input meter, so moving or resizing that meter changes the panel too.
void GLView_aView::DrawBase()
{
	const float px = OnePixel();
	glPushMatrix();
	glTranslatef(_in_meter->_location.x, _in_meter->_location.y - 24 * px, 0);
	glColor4f(0, 0, 0, 0.9f);
	DrawingUtils()->DrawRoundRect(_in_meter->_half_width, _in_meter->_half_height + 4 * px, (BoxyTheme() ? 1 : 5) * px);
	glPopMatrix();
	glPushMatrix();
	DrawChildrenBase();
	glPopMatrix();
}

} // namespace

// Kept outside the unnamed namespace so that it has external linkage and other source files can
// call it.
int SetBaseView(Gui* gui)
{
	return make_base_view<GLView_aView>(gui);
}

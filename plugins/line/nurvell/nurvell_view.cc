// Tom gate GUI: the spectrum window (the live input against the learned tom
// and spill profiles) with the two "Learn" buttons, the trigger threshold
// with the detector score, and the gate effect panel (hold, release, depth
// and the gain reduction).
#include "framework/GLDrawingUtils.h"
#include "framework/gui.h"
#include "nurvell/nurvell_ports.h"
#include "widgets/DisplayMessage.h"
#include "widgets/MessagingView.h"
#include "widgets/DynamicsWidgets.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

// Kept as a macro of string literals so that KEYS "#spectrum" joins at compile time. The processor
// maps the same suffixes on the same path; a suffix changed on one side leaves its messages
// unrecognised.
#define KEYS LINE_URI_BASE NURVELL_PATH

const char* const GUI_URI = KEYS "/gui";
const char* const GUI_NAME = nurvell::INFO.name;
// The view's constructor passes the same 400 by 475 to its base as plain numbers, so change both
// places together.
const int PLUGIN_GUI_WIDTH = 400;
const int PLUGIN_GUI_HEIGHT = 475;

namespace {

using namespace nurvell;

// The colours carry meaning: a profile's curve and its Learn button share one, and the score dot
// switches from SPILL to TOM at the threshold.
const GLColor TOM(0.65f, 0.8f, 0.65f, 1);
const GLColor SPILL(0.8f, 0.5f, 0.5f, 1);


// Where a band value (log2 of band power; 3 v is close to dB) is drawn.
float spectrum_y(float v)
{
	// Shows 60 dB: v = -20 gives p = 0 and the bottom, -0.763; v = -10 gives the middle, 0; v = 0
	// and above stop at the top, 0.763. The -9999 of a freshly cleared profile lands on the
	// bottom.
	const float p = (3 * v + 60) / 60;
	return p < 0 ? -0.763f : 1.526f * std::min(p, 1.0f) - 0.763f;
}
// Centres 16 bands on the window: band 0 at -0.28125, band 15 at +0.28125.
float band_x(int i) { return -0.28125f + 0.0375f * i; }

// The detector score: a dot on the threshold slider, tom-coloured above it.
class ScoreMeter : public CGLView_MasterThreshMeter {
public:
	// Never claims the pointer, which leaves it to the threshold slider placed on the same spot.
	bool ContainsPoint(GLPoint) override { return false; }
	void DrawBase() override {}
	void DrawTransient() override
	{
		const float px = OnePixel();
		glTranslatef(_location.x, _location.y, 0);
		// The score port reaches 10 but the slider ends at 1, so the dot stops at 0.9. A score of
		// 0.1 or less clamps to 0.1, fails the test below and draws no dot.
		const float b = std::clamp<float>(value, 0.1f, 0.9f);
		if (b > 0.101f) {
			glTranslatef(0, 2 * _half_height * b - _half_height, 0);
			(b < get_current_value(P_THRESHOLD) ? SPILL : TOM).Apply();
			DrawingUtils()->DrawOval(5 * px, 5 * px);
		}
	}
};

// The reduction on a linear 60 dB scale.
class GateReduxMeter : public GLView {
public:
	void DrawBase() override
	{
		GLDrawingUtils* du = DrawingUtils();
		const float px = OnePixel(), hw = _half_width, hh = _half_height;
		const float marks[6] = {0, -5, -10, -20, -40, -60};
		const char* labels[6] = {"0", "5", "10", "20", "40", "60"};
		glTranslatef(_location.x, _location.y, 0);
		du->DrawInsetRect(hw, hh + 6 * px, OPAQUE_BLACK, 4 * px);
		for (int k = 0; k < 6; ++k) {
			glPushMatrix();
			// 0 dB sits at the top (hh), -20 dB at hh / 3 and -60 dB at the bottom (-hh).
			glTranslatef(0, 2 * hh * ((marks[k] + 60) / 60) - hh, 0);
			OPAQUE_WHITE.ApplyWithAlphaMod(0.3f);
			du->DrawRect(5 * px, px);
			glTranslatef(17 * px, 0, 0);
			OPAQUE_BLACK.ApplyWithAlphaMod(0.7f);
			glScalef(9 * px, 9 * px, 1);
			du->DrawText(labels[k], ALIGN_CENTER);
			glPopMatrix();
		}
	}
	void DrawTransient() override
	{
		GLDrawingUtils* du = DrawingUtils();
		const float px = OnePixel(), hw = _half_width, hh = _half_height;
		// The float's bits divided by 2^23, less 127, approximate log2. Cubing first and doubling
		// afterwards gives 6 * log2(g), close to dB, with a third of the error of taking log2(g)
		// times 6. For g = 0.5, g3 = 0.125 reads as -3, so d = -6 dB. A gain of 0 reads as -254
		// and is caught by the clamp.
		const float g = value > 0 ? value : 0, g3 = g * g * g;
		int32_t bits;
		std::memcpy(&bits, &g3, sizeof bits);
		const float d = 2 * ((float)bits * 1.192092896e-7f - 127);
		// The share of the scale to fill: -12 dB gives 0.2, no reduction gives 0, and -60 dB or
		// lower gives 1.
		const float a = std::clamp<float>(1 - (d + 60) / 60, 0, 1), h = hh * a;
		glTranslatef(_location.x, _location.y, 0);
		glPushMatrix();
		// Centring the bar at hh - h keeps its top edge at 0 dB, so it grows downwards with the
		// reduction.
		glTranslatef(0, hh - h, 0);
		glColor4f(1, 0, 0, 0.6f);
		du->DrawRect(4 * px, h);
		glPopMatrix();
		du->DrawRectangularReflection(hw, hh + 6 * px, 4 * px, true);
	}
	// Unity gain, so the meter stays empty until the processor reports its gain.
	float value = 1.0f;
};

// Learn is on exactly while the button is held.
class CGLView_LearnToggle : public GLView_Toggle {
public:
	// A press discards the old profile: when the processor sees the switch go on it resets all
	// bands, then keeps each band's maximum until the release.
	void MouseDown(GLPoint, GLPoint) override
	{
		// Focus is held while the button is down, because only MouseUp writes the 0 that ends
		// learning.
		SetMouseFocus(true);
		write(1.0f);
	}
	void MouseUp(GLPoint) override
	{
		write(0.0f);
		ClearFocus();
	}
	// Format 0 is LV2's plain float for a control port. The host's write function may be null, and
	// then nothing is sent.
	void write(float v)
	{
		if (_write_function)
			_write_function(_controller, _port, sizeof(float), 0, &v);
	}
	bool ContainsPoint(GLPoint p) override { return GLView::ContainsPoint(p); }
	// Both passes are emptied because DrawWidget paints the whole button.
	void DrawBase() override {}
	void DrawTransient() override {}
	void DrawWidget() override
	{
		GLDrawingUtils* du = DrawingUtils();
		const float px = OnePixel(), hw = _half_width, hh = _half_height;
		const bool pressed = IsPressed();
		glTranslatef(_location.x, _location.y, 0);
		if (IsHighlighted()) {
			if (pressed)
				OPAQUE_WHITE.Apply();
			else
				_color.ApplyWithSaturationMod(0.4f);
			// The larger shape goes first; the opaque black face then covers all but a 3 pixel
			// rim.
			du->DrawRoundRect(hw + 3 * px, hh + 3 * px, 0.03f);
			OPAQUE_BLACK.Apply();
		} else
			OPAQUE_BLACK.ApplyWithAlphaMod(0.4f);
		du->DrawRoundRect(hw, hh, 0.02f);
		if (pressed)
			OPAQUE_WHITE.Apply();
		else
			_color.ApplyWithAlphaMod(1.0f);
		// From here offsets are in scaled units: 0.8 is 0.032 in the view, and -1.6 puts the
		// second line as far below the centre as the first is above it.
		glScalef(0.04f, 0.04f, 1);
		glTranslatef(0, 0.8f, 0);
		du->DrawText("Learn", ALIGN_CENTER);
		glTranslatef(0, -1.6f, 0);
		if (_decorator)
			du->DrawText(_decorator, ALIGN_CENTER);
	}
};

// PortEvent stores what the processor sends, and DrawTransient redraws the spectrum from those
// copies; DrawBase paints the parts that do not depend on them.
class GLView_TomGateView : public GLView_MessagingView {
public:
	explicit GLView_TomGateView(Gui* gui);
	void DrawBase() override;
	void DrawTransient() override;
	void PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) override;

	LV2_URID _samplerate, _spectrum, _spectrum_input, _spectrum_tom, _spectrum_spill;
	float _input[BANDS] = {}, _tom[BANDS] = {}, _spill[BANDS] = {};
	// PortEvent writes straight into these two meters, so the constructor has to create them.
	ScoreMeter* _score;
	GateReduxMeter* _redux;
};

GLView_TomGateView::GLView_TomGateView(Gui* gui) : GLView_MessagingView("VQ-TG Tom Gate", 400, 475)
{
	BindHost(gui);
	_msg.init(gui, KEYS);
	_samplerate = _msg.urid(KEYS "#samplerate");
	_spectrum = _msg.urid(KEYS "#spectrum");
	_spectrum_input = _msg.urid(KEYS "#spectrum_input");
	_spectrum_tom = _msg.urid(KEYS "#spectrum_tom");
	_spectrum_spill = _msg.urid(KEYS "#spectrum_spill");

	// At a depth of 0 dB the processor's floor gain is 1, so a closed gate passes the tom at full
	// level.
	add_corner_button(this, gui, {{P_DEPTH, 0.0f}}, nullptr);
	_score = new ScoreMeter();
	AddChild(_score);
	// Keep this centre and height equal to the slider's below, or the dot can no longer be read
	// against the threshold.
	_score->SetLocation(0.03f, -0.087f);
	_score->SetSize(0.05f, 1.286f);
	GLView_Slider* thr = new GLView_Slider(0, 1, false);
	AddChild(thr);
	thr->Bind(gui, P_THRESHOLD);
	thr->SetLocation(0.03f, -0.087f);
	thr->SetSize(0.07f, 1.286f);
	thr->SetTooltip("Trigger Threshold");
	thr->SetDecorator("Threshold");
	thr->SetUnitText("");
	thr->SetSensitivity(0.003f);
	thr->SetColor(TOM);
	thr->_reset_on_double_click = true;
	thr->_default_value = 0.5f;
	// The defaults repeat those of the port table. The hold and release knobs start at 50 ms
	// although the ports accept 0 and 1 ms, so a host can set values below the knobs' range.
	const struct {
		uint32_t port;
		float x, y, size, lo, hi, def;
		const char *tip, *deco;
	} knobs[3] = {{P_HOLD, 0.36f, 0.41f, 0.28f, 50, 300, 150, "Hold Time", "Hold (ms)"},
	              {P_RELEASE, 0.36f, -0.08f, 0.28f, 50, 500, 150, "Release Time", "Release (ms)"},
	              {P_DEPTH, 0.45f, -0.63f, 0.3f, 0, 48, 12, "Depth", "Depth (dB)"}};
	for (const auto& k : knobs) {
		GLView_Knob* knob = new GLView_Knob(k.lo, k.hi);
		AddChild(knob);
		knob->Bind(gui, k.port);
		knob->SetLocation(k.x, k.y);
		knob->SetSize(k.size, k.size);
		knob->SetTooltip(k.tip);
		knob->SetDecorator(k.deco);
		knob->SetSensitivity(0.003f);
		knob->SetColor(TOM);
		knob->_reset_on_double_click = true;
		knob->_default_value = k.def;
	}
	_redux = new GateReduxMeter();
	AddChild(_redux);
	_redux->SetLocation(0.61f, 0.14f);
	_redux->SetSize(0.05f, 1.0f);
	_redux->SetColor(OPAQUE_RED);
	const struct {
		uint32_t port;
		float x, w;
		const char* name;
		GLColor colour;
	} learn[2] = {{P_LEARN_TOMS, -0.55f, 0.29f, "Toms", TOM}, {P_LEARN_SPILL, -0.22f, 0.27f, "Spill", SPILL}};
	for (const auto& l : learn) {
		CGLView_LearnToggle* t = new CGLView_LearnToggle();
		AddChild(t);
		t->Bind(gui, l.port);
		t->SetLocation(l.x, 0.626f);
		t->SetSize(l.w, 0.135f);
		t->SetTooltip(l.name);
		t->SetDecorator(l.name);
		t->SetColor(l.colour);
	}
}

void GLView_TomGateView::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	auto plate = [&](float x, float y, float w, float h, float r) {
		glPushMatrix();
		glTranslatef(x, y, 0);
		PANEL_OLIVE.Apply();
		du->DrawRoundRect(w, h, r);
		glPopMatrix();
	};
	plate(0.45f, -0.05f, 0.31f, 0.87f, 12 * px);
	// The plate leaves its olive as the current colour, so each title sets its own again.
	OPAQUE_BLACK.ApplyWithAlphaMod(0.8f);
	draw_text_at(du, 0.4674f, 0.7684f, 8 * px, "Gate Effect");
	plate(-0.39f, -0.055f, 0.37f, 0.873f, 12 * px);
	OPAQUE_BLACK.ApplyWithAlphaMod(0.8f);
	draw_text_at(du, -0.39f, 0.776f, 8 * px, "Spectrum");
	plate(0.01f, -0.087f, 20 * px, 0.698f, 12 * px);
	glPushMatrix();
	glTranslatef(-0.39f, -0.085f, 0);
	du->DrawInsetRect(0.35f, 0.813f, OPAQUE_BLACK, 8 * px);
	glPopMatrix();
	glPushMatrix();
	DrawChildrenBase();
	glPopMatrix();
}

void GLView_TomGateView::DrawTransient()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	glPushMatrix();
	// Moves the origin to the centre of the spectrum window, which band_x and spectrum_y are
	// relative to; DrawBase places the window's frame at the same point.
	glTranslatef(-0.39f, -0.085f, 0);
	glDisable(GL_TEXTURE_2D);
	OPAQUE_WHITE.ApplyWithSaturationMod(0.8f);
	glBegin(GL_QUADS);
	// Sixteen bands make 15 quads, which keeps i + 1 inside the array. Their base at -0.783 lies
	// just below the scale's floor, so a silent band still shows a thin strip.
	for (int i = 0; i < BANDS - 1; ++i)
		glVertex2f(band_x(i), -0.783f), glVertex2f(band_x(i), spectrum_y(_input[i])),
			glVertex2f(band_x(i + 1), spectrum_y(_input[i + 1])), glVertex2f(band_x(i + 1), -0.783f);
	glEnd();
	glEnable(GL_TEXTURE_2D);
	auto dots = [&](const float* v) {
		for (int i = 0; i < BANDS; ++i) {
			glPushMatrix();
			glTranslatef(band_x(i), spectrum_y(v[i]), 0);
			du->DrawOval(0.01f, 0.01f);
			glPopMatrix();
		}
	};
	auto line = [&](const float* v) {
		glDisable(GL_TEXTURE_2D);
		glLineWidth(2);
		glBegin(GL_LINE_STRIP);
		for (int i = 0; i < BANDS; ++i)
			glVertex2f(band_x(i), spectrum_y(v[i]));
		glEnd();
		glEnable(GL_TEXTURE_2D);
	};
	dots(_input);
	TOM.ApplyWithSaturationMod(0.8f);
	dots(_tom);
	line(_tom);
	glDisable(GL_TEXTURE_2D);
	// The order of painting matters: this dark mask goes over the input and the tom curve, dimming
	// what lies below the spill profile. What stays bright is the excess over the spill, the part
	// the detector sums.
	OPAQUE_BLACK.ApplyWithAlphaMod(0.8f);
	glBegin(GL_QUADS);
	// Carries the mask one band's width past band 0, at that band's height; the last quad does the
	// same after band 15.
	glVertex2f(-0.31875f, -0.783f), glVertex2f(-0.31875f, spectrum_y(_spill[0])),
		glVertex2f(band_x(0), spectrum_y(_spill[0])), glVertex2f(band_x(0), -0.783f);
	for (int i = 0; i < BANDS - 1; ++i)
		glVertex2f(band_x(i), -0.783f), glVertex2f(band_x(i), spectrum_y(_spill[i])),
			glVertex2f(band_x(i + 1), spectrum_y(_spill[i + 1])), glVertex2f(band_x(i + 1), -0.783f);
	glVertex2f(band_x(15), -0.783f), glVertex2f(band_x(15), spectrum_y(_spill[15])),
		glVertex2f(band_x(15) + 0.0375f, spectrum_y(_spill[15])), glVertex2f(band_x(15) + 0.0375f, -0.783f);
	glEnd();
	glEnable(GL_TEXTURE_2D);
	SPILL.ApplyWithSaturationMod(0.8f);
	dots(_spill);
	line(_spill);
	glDisable(GL_TEXTURE_2D);
	glBegin(GL_QUADS);
	// A colour per pair of vertices makes a gradient, clear at the top and black at the base.
	OPAQUE_BLACK.ApplyWithAlphaMod(0.0f);
	glVertex2f(-0.3f, -0.6936f), glVertex2f(0.3f, -0.6936f);
	OPAQUE_BLACK.ApplyWithAlphaMod(1.3f);
	glVertex2f(0.3f, -0.783f), glVertex2f(-0.3f, -0.783f);
	glEnd();
	// Line width is state of the GL context, so the 2 set by the curves is put back.
	glLineWidth(1);
	glEnable(GL_TEXTURE_2D);
	du->DrawRectangularReflection(0.35f, 0.813f, 8 * px, true);
	glPopMatrix();
	glPushMatrix();
	DrawChildrenTransient();
	glPopMatrix();
}

void GLView_TomGateView::PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
	if (_msg.is_message(format)) {
		// The values come back in the order of the keys: the rate at 0, the spectrum at 1.
		const LV2_URID keys[2] = {_samplerate, _spectrum};
		const LV2_Atom* values[2] = {};
		float* target = nullptr;
		// The arrays decay to pointers in these pairs, so target points at the member that the
		// drawing reads.
		for (const auto& kind : {std::make_pair(_spectrum_input, _input), std::make_pair(_spectrum_tom, _tom),
		                         std::make_pair(_spectrum_spill, _spill)})
			if (_msg.read(buffer, size, kind.first, keys, values, 2))
				target = kind.second;
		if (!target)
			return;
		int32_t rate;
		uint32_t n;
		const float* v = _msg.floats(values[1], &n);
		// A message without an integer rate or with other than 16 floats leaves the old curve
		// standing. A value that is not finite becomes -9999 and draws at the bottom, so no NaN
		// reaches the vertices.
		if (_msg.integer(values[0], &rate) && v && n == BANDS)
			for (int k = 0; k < BANDS; ++k)
				target[k] = std::isfinite(v[k]) ? v[k] : -9999.0f;
		return;
	}
	// Past this point the buffer is read as one float, so other formats and short buffers have to
	// be turned away first.
	if (format != 0 || size < sizeof(float))
		return;
	const float v = *(const float*)buffer;
	if (port == P_GAIN)
		_redux->value = v;
	else if (port == P_SCORE)
		_score->value = v;
	else
		set_value(port, v, true);
}

} // namespace

// Outside the unnamed namespace, so that it has external linkage.
int SetBaseView(Gui* gui)
{
	return make_base_view<GLView_TomGateView>(gui);
}

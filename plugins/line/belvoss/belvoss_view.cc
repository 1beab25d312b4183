// GUI of the host's delay: the time as milliseconds or as a note division
// with a dotted flag, a Sync toggle between the two, tap tempo, and the
// feedback and output groups; the slider shows the time in effect.
#include "belvoss/belvoss_ports.h"
#include "framework/GLDrawingUtils.h"
#include "framework/GLView_OrbelleControls.h"
#include "framework/GLView_Xcontrols.h"
#include "framework/gui.h"
#include "widgets/DynamicsWidgets.h"
#include "widgets/LineWidgets.h"
#include "widgets/TapButton.h"

#include <cmath>
#include <cstdio>

const char* const GUI_URI = LINE_URI_BASE BELVOSS_PATH "/gui";
const char* const GUI_NAME = "QAV Delay";
// The layout's size in pixels; the positions in the view's constructor are measured against it.
const int PLUGIN_GUI_WIDTH = 535;
const int PLUGIN_GUI_HEIGHT = 346;

namespace {

using namespace belvoss;

// Logarithmic time scale: exp(8.987197) is 8000, so 0 gives 1 ms, 0.5 about 89 ms and 1 gives 8000
// ms.
float ms_percent_to_val(float p) { return std::exp(8.987197f * p); }
// Inverse of the above without limits: values under 1 ms come out negative and 0 gives minus
// infinity, so the slider's drawing has to guard against both.
float ms_val_to_percent(float v) { return std::log(v) / 8.987197f; }
// exp(6.9077554) is 1000, so the knob spans 20 Hz to 20 kHz with about 632 Hz in the middle. The
// inverse clamps first, which keeps the logarithm finite.
float freq_percent_to_val(float p) { return 20 * std::exp(6.9077554f * p); }
float freq_val_to_percent(float v) { return std::log(std::min(std::max(v, 20.0f), 20000.0f) / 20) / 6.9077554f; }
// Linear in dB over the port's 80 dB range; 0 dB sits at 0.75.
float gain_percent_to_val(float p) { return 80 * p - 60; }
float gain_val_to_percent(float v) { return std::min(std::max((v + 60) / 80, 0.0f), 1.0f); }

void place(GLView* v, float left, float top, float w, float h)
{
	place_px(v, left, top, w, h, PLUGIN_GUI_WIDTH, PLUGIN_GUI_HEIGHT);
}

// Held to the port's range of 1 to 48, so callers can divide by the result.
int division(GLView* v)
{
	const float d = std::floor(v->get_current_value(P_DIVISION));
	return (int)std::min(std::max(d, 1.0f), 48.0f);
}
float dotted_factor(GLView* v) { return v->get_current_value(P_DOTTED) != 0.0f ? 1.5f : 1.0f; }
bool synced(GLView* v) { return v->get_current_value(P_SYNC) != 0.0f; }

// Sends one float to a port; format 0 is LV2's plain float protocol. Without a write function it
// does nothing.
void write_to(LV2UI_Write_Function f, LV2UI_Controller c, uint32_t port, float v)
{
	if (f)
		f(c, port, sizeof(float), 0, &v);
}

// One note division. With Sync off the processor ignores the division and uses Time alone, so a
// click has to rewrite Time as well for the button to be heard.
class GLView_DivisorButton : public GLView_PresetToggle {
public:
	bool ContainsPoint(GLPoint p) override { return GLView::ContainsPoint(p); }
	void DrawBase() override {}
	void MouseDown(GLPoint gl, GLPoint pixel) override
	{
		if (!synced(this)) {
			// Keep the tempo: the new division gets the time of the same beat.
			const float T = get_current_value(P_EFFECTIVE), d = (float)division(this), dn = _values[P_DIVISION];
			// The tempo implied by the time in effect is 240000 / (T * d); the rest turns it into
			// a time for the new division. From 500 ms at 1/4 the tempo is 120, and 1/8 gives 60 /
			// (8 * 120 / 4000) = 250 ms. A dotted factor is already inside T and carries over. The
			// processor caps the result at 8000 ms.
			write_to(_write_function, _controller, P_TIME, 60 / (dn * (240000 / (T * d)) / 4000));
		}
		// Last, because the calculation above needs the division as it was before the click.
		GLView_PresetToggle::MouseDown(gl, pixel);
	}
	void DrawWidget() override
	{
		GLDrawingUtils* du = DrawingUtils();
		const float px = OnePixel(), w = _half_width, h = _half_height;
		glTranslatef(_location.x, _location.y, 0);
		if (IsPressed())
			glScalef((w - px) / w, (h - px) / h, 1);
		const bool current = is_active();
		(current ? OPAQUE_BLACK : OPAQUE_WHITE).ApplyWithSaturationMod(0.8f);
		du->DrawRect(w, h);
		(current ? GLColor(0.8f, 0.8f, 0.8f, 1) : GLColor(0, 0, 0, 0.8f)).Apply();
		draw_text_at(du, 0, 0, 9 * px, _decorator ? _decorator : "", ALIGN_CENTER);
	}
	void DrawTransient() override
	{
		if (!BeginHoverGlow(0.2f))
			return;
		DrawingUtils()->DrawRect(_half_width, _half_height);
	}
};

class GLView_DottedToggle : public GLView_OrbelleToggle {
public:
	void MouseDown(GLPoint gl, GLPoint pixel) override
	{
		if (!synced(this)) {
			const float T = get_current_value(P_EFFECTIVE), d = (float)division(this);
			// The tempo under the present dotted state, here 120 for 500 ms at a plain 1/4.
			const float B = 240000 * dotted_factor(this) / (T * d);
			// The factor as it will be after the click, so it is the opposite of the present
			// state: switching on takes 500 ms to 750, switching off takes 750 back to 500. The
			// base class is therefore called only afterwards.
			const float f = get_current_value(P_DOTTED) == 0.0f ? 1.5f : 1.0f;
			write_to(_write_function, _controller, P_TIME, 240000 * f / (B * d));
		}
		GLView_OrbelleToggle::MouseDown(gl, pixel);
	}
};

const char* division_name(int d)
{
	switch (d) {
	case 1: return "1/1";
	case 2: return "1/2";
	case 4: return "1/4";
	case 6: return "1/6";
	case 8: return "1/8";
	case 12: return "1/12";
	case 16: return "1/16";
	case 24: return "1/24";
	case 32: return "1/32";
	case 48: return "1/48";
	default: return "???";
	}
}

// Bound to Time but drawn from the time in effect, so it also moves when Sync derives the delay
// from the host's tempo.
class GLView_DelaySlider : public GLView_Slider {
public:
	GLView_DelaySlider() : GLView_Slider(0, 8000, true) {}
	void DrawBase() override {}
	void MouseDown(GLPoint gl, GLPoint pixel) override
	{
		if (synced(this)) {
			// Grabbing the slider leaves Sync. The time in effect is copied to Time first: with
			// Sync off first, a block run between the two writes would jump to whatever Time held
			// before.
			write(P_TIME, get_current_value(P_EFFECTIVE));
			write(P_SYNC, 0.0f);
		}
		GLView_Slider::MouseDown(gl, pixel);
	}
	void DrawWidget() override
	{
		GLDrawingUtils* du = DrawingUtils();
		const float px = OnePixel(), w = _half_width, h = _half_height;
		const float L = 2 * w - 16 * px;
		float T = get_current_value(P_EFFECTIVE);
		// Not finite when the time in effect is 0, hence the checks where q is used.
		const float q = ms_val_to_percent(T);
		const bool sync = synced(this);
		const float r = BoxyTheme() ? 0.0f : 4.0f;
		glTranslatef(_location.x, _location.y, 0);
		OPAQUE_WHITE.ApplyWithSaturationMod(0.7f);
		du->DrawRoundRect(w + 2 * px, h + 2 * px, (r + 1) * px);
		glColor4f(0, 0, 0, 0.9f);
		du->DrawRoundRect(w, h, r * px);
		// Below 1 ms the bar keeps its least length.
		const float qb = std::isfinite(q) ? std::min(std::max(q, 0.0f), 1.0f) : 0.0f;
		glPushMatrix();
		// Centre and half length both grow with L * qb / 2, so the left end stays at -L / 2 - 5 px
		// while the right end moves.
		glTranslatef(L * qb / 2 - L / 2, -h + 9 * px, 0);
		(sync ? _knob_color : GLColor(0.8f, 0.8f, 0.8f, 1)).Apply();
		du->DrawSuppository(5 * px + std::fabs(L * qb) / 2, 5 * px);
		glPopMatrix();
		if (!std::isfinite(T))
			T = 1;
		// The readout starts at 1 ms, which also keeps the division in the next step away from
		// zero.
		clamp_to_range(&T, 1, 8000);
		// The processor's formula turned round: 500 ms at a plain 1/4 reads 120 BPM.
		const float bpm = std::min(std::max(240000 * dotted_factor(this) / (T * division(this)), 0.1f), 220000.0f);
		// The text follows the bar's end, but between 10 % and 87 % of its travel, so the centred
		// lines keep clear of the slider's edges.
		const float x = -w + 16 * px + L * std::min(std::max(std::isfinite(q) ? q : 0.0f, 0.1f), 0.87f);
		char text[64];
		glColor4f(1, 1, 1, 0.8f);
		std::snprintf(text, sizeof text, "= %3.1f ms", T);
		draw_text_at(du, x, -h + 28 * px, 8 * px, text, ALIGN_CENTER);
		std::snprintf(text, sizeof text, "@ %3.1f  BPM", bpm);
		// Only the tempo line takes the knob colour while synced; white is set again for the
		// division below.
		if (sync)
			_knob_color.Apply();
		draw_text_at(du, x, -h + 44 * px, 8 * px, text, ALIGN_CENTER);
		glColor4f(1, 1, 1, 0.8f);
		std::snprintf(text, sizeof text, "%s %s", division_name((int)std::floor(get_current_value(P_DIVISION))),
		              get_current_value(P_DOTTED) != 0.0f ? "(dotted)" : "");
		draw_text_at(du, x, -h + 60 * px, 8 * px, text, ALIGN_CENTER);
	}
	void DrawTransient() override
	{
		if (!BeginHoverGlow(0.2f))
			return;
		const float px = OnePixel();
		DrawingUtils()->DrawRoundRect(_half_width + px, _half_height + px, 4 * px);
	}
};

// Tap tempo: the fitted beat becomes a delay time of the current division.
class GLView_TapToggle : public GLView_TapButton {
public:
	void Tapped(float bpm) override
	{
		// The processor's sync formula written out: 120 BPM at 1/4 gives 60 / (120 * 4 / 4000) =
		// 500 ms. Dotted divides the tempo by 1.5 to 80 and gives 750 ms. With Sync on the
		// processor does not read Time, so a tap then changes nothing heard.
		const float d = (float)division(this);
		const float B = get_current_value(P_DOTTED) != 0.0f ? bpm / 1.5f : bpm;
		write_to(_write_function, _controller, P_TIME, 60 / (B * d / 4000));
	}
	void DrawWidget() override
	{
		GLDrawingUtils* du = DrawingUtils();
		const float px = OnePixel(), w = _half_width, h = _half_height;
		glTranslatef(_location.x, _location.y, 0);
		du->DrawInsetRect(w, h, OPAQUE_BLACK, 0.04f);
		OPAQUE_WHITE.ApplyWithSaturationMod(0.8f);
		if (IsPressed())
			glScalef((w - px) / w, (h - px) / h, 1);
		du->DrawRoundRect(w - 2 * px, h - 2 * px, 0.04f - 2 * px);
		glColor4f(0, 0, 0, 0.8f);
		glPushMatrix();
		glScalef(9 * px, 9 * px, 1);
		du->DrawEtchedText("Tap", ALIGN_CENTER);
		glPopMatrix();
		du->DrawRectangularReflection(w, h, 0.04f - 2 * px, true);
	}
	void DrawTransient() override
	{
		if (synced(this) || !BeginHoverGlow(0.1f))
			return;
		const float px = OnePixel();
		for (int k = 0; k < 3; ++k)
			DrawingUtils()->DrawRoundRect(_half_width - 2 * k * px, _half_height - 2 * k * px, 0.04f - 2 * px);
	}
	// Filled in by the view's constructor, since this button is not bound to a port there; until
	// then a tap writes nothing.
	LV2UI_Write_Function _write_function = nullptr;
	LV2UI_Controller _controller = nullptr;
};

class GLView_aView : public GLView_OrbelleBaseView {
public:
	explicit GLView_aView(Gui* gui);
	void DrawBase() override;
	void DrawWidget() override;
	// Kept so that DrawWidget can find the button's place and size for its cover.
	GLView_TapToggle* _tap;
};

GLView_aView::GLView_aView(Gui* gui) : GLView_OrbelleBaseView(GUI_NAME, PLUGIN_GUI_WIDTH, PLUGIN_GUI_HEIGHT)
{
	BindHost(gui);
	const float px = OnePixel(), right = GL_Right();
	// Takes pixels from the left and top edges: x runs from -right to right in view units, and the
	// top edge is at 1.
	auto caption = [&](const char* text, float left, float below) {
		GLView_Caption::Add(this, text, OPAQUE_WHITE, 9, GLPoint(-right + left * px, 1 - below * px), ALIGN_START);
	};
	caption("Divisions:", 15, 172);
	// These three arrays run in parallel, one entry per button. A new division also needs a case
	// in division_name.
	static const float divisors[10] = {1, 2, 4, 6, 8, 12, 16, 24, 32, 48};
	static const char* const labels[10] = {"1", "2", "4", "6", "8", "12", "16", "24", "32", "48"};
	static const float lefts[10] = {92, 125, 158, 191, 224, 257, 295, 333, 371, 409};
	for (int i = 0; i < 10; ++i) {
		GLView_DivisorButton* b = new GLView_DivisorButton();
		AddChild(b);
		b->Bind(gui);
		b->add_value_pair(P_DIVISION, divisors[i]);
		b->SetDecorator(labels[i]);
		b->SetColor(OPAQUE_WHITE);
		// Labels from "12" on have two digits and get wider buttons; the left edges step by 33 and
		// then 38 px, which keeps a gap of 4 px throughout.
		place(b, lefts[i], 164, i < 5 ? 29.0f : 34.0f, 18);
	}
	GLView_DottedToggle* dotted = new GLView_DottedToggle();
	AddChild(dotted);
	dotted->Bind(gui, P_DOTTED);
	dotted->SetColor(OPAQUE_WHITE);
	dotted->SetDecorator("Dotted");
	dotted->SetTextScale(9);
	place(dotted, 458, 168, 12, 12);
	caption("Tempo:", 17, 64);

	_tap = new GLView_TapToggle();
	_tap->_write_function = gui->write_function;
	_tap->_controller = gui->controller;
	_tap->SetColor(OPAQUE_WHITE);
	_tap->SetTextScale(9);
	AddChild(_tap);
	place(_tap, 16, 76, 56, 52);

	GLView_DelaySlider* slider = new GLView_DelaySlider();
	AddChild(slider);
	slider->Bind(gui, P_TIME);
	// The pair must stay inverse to each other, or a value would shift between being drawn and
	// being dragged.
	slider->_value_to_percent = ms_val_to_percent;
	slider->_percent_to_value = ms_percent_to_val;
	slider->SetColor(ContrastColor());
	slider->SetSensitivity(0.0005f);
	place(slider, 86, 55, 454 - 86, 72);

	GLView_OrbelleToggle* sync = new GLView_OrbelleToggle();
	AddChild(sync);
	sync->Bind(gui, P_SYNC);
	sync->SetColor(ContrastColor());
	sync->SetDecorator("Sync");
	sync->SetTextScale(7);
	place(sync, 469, 112, 11, 11);

	// Ranges and reset values repeat the port table's ranges and defaults, so a change there has
	// to be made here too. A null pair means no mapping function is supplied.
	const struct {
		const char* name;
		unsigned port;
		float min, max;
		const char* unit;
		float left, reset;
		float (*p2v)(float);
		float (*v2p)(float);
	} knobs[4] = {
		{"Amount", P_FEEDBACK, 0, 100, "%", 56, 20, nullptr, nullptr},
		{"LPF", P_LPF, 20, 20000, "Hz", 162, 6000, freq_percent_to_val, freq_val_to_percent},
		{"Gain", P_GAIN, -60, 20, "dB", 310, 0, gain_percent_to_val, gain_val_to_percent},
		{"Wet", P_WET, 0, 100, "%", 416, 50, nullptr, nullptr},
	};
	for (const auto& k : knobs) {
		GLView_OrbelleKnob* knob =
			GLView_OrbelleKnob::Add(this, gui, k.port, k.name, k.min, k.max, k.unit, k.reset, k.p2v, k.v2p);
		place(knob, k.left, PLUGIN_GUI_HEIGHT - 122, 64, 64);
	}
	// Each label spans the two knobs above it: 59 to 224 under Amount and LPF, 314 to 478 under
	// Gain and Wet.
	const struct {
		const char* name;
		float left, right_edge;
	} groups[2] = {{"Feedback", 59, 224}, {"Output", 314, 478}};
	for (const auto& g : groups) {
		GLView_OrbelleDecorator* d = new GLView_OrbelleDecorator();
		AddChild(d);
		d->SetDecorator(g.name);
		d->SetTextScale(8);
		place(d, g.left, PLUGIN_GUI_HEIGHT - 34, g.right_edge - g.left, 18);
	}
	GLView_OrbelleToggle* invert = new GLView_OrbelleToggle();
	AddChild(invert);
	invert->Bind(gui, P_INVERT);
	invert->SetColor(OPAQUE_WHITE);
	invert->SetDecorator("Invert");
	place(invert, 237, 290, 12, 12);
}

void GLView_aView::DrawBase()
{
	const float px = OnePixel(), l = GL_Left(), r = GL_Right();
	// Texturing is off so that the bands show their plain vertex colours, and on again before the
	// children draw.
	glDisable(GL_TEXTURE_2D);
	// Two quads: a faint light strip, then an 8 px shadow under it that fades to nothing. The
	// first band lies behind the tap button and slider, the second behind the division buttons.
	auto band = [&](float top, float bottom) {
		glBegin(GL_QUADS);
		glColor4f(1, 1, 1, 0.05f);
		glVertex2f(l, 1 - top * px);
		glVertex2f(r, 1 - top * px);
		glVertex2f(r, 1 - bottom * px);
		glVertex2f(l, 1 - bottom * px);
		glColor4f(0, 0, 0, 0.3f);
		glVertex2f(l, 1 - bottom * px);
		glVertex2f(r, 1 - bottom * px);
		glColor4f(0, 0, 0, 0);
		glVertex2f(r, 1 - (bottom + 8) * px);
		glVertex2f(l, 1 - (bottom + 8) * px);
		glEnd();
	};
	band(0, 137);
	band(158, 188);
	glEnable(GL_TEXTURE_2D);
	glPushMatrix();
	DrawChildrenBase();
	glPopMatrix();
}

void GLView_aView::DrawWidget()
{
	GLView_OrbelleBaseView::DrawWidget();
	// While synced, taps have no audible effect, so a 70 % cover in the host's colour, 4 px larger
	// on each side, dims the button. It is drawn after the base class so that it lands on top.
	if (synced(this)) {
		const float px = OnePixel();
		glPushMatrix();
		glTranslatef(_tap->_location.x, _tap->_location.y, 0);
		HostColor().ApplyWithAlphaMod(0.7f);
		DrawingUtils()->DrawRoundRect(_tap->_half_width + 4 * px, _tap->_half_height + 4 * px, 6 * px);
		glPopMatrix();
	}
}

} // namespace

int SetBaseView(Gui* gui)
{
	return make_base_view<GLView_aView>(gui);
}

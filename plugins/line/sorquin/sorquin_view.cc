// Reverb GUI: twenty presets lit by how near the current settings are to
// each, the room, reflection, decay and crossover knobs, input filters,
// predelay, damping, the time wheel and the mix.
#include "framework/GLDrawingUtils.h"
#include "framework/gui.h"
#include "sorquin/sorquin_ports.h"
#include "widgets/DynamicsWidgets.h"
#include "widgets/LineWidgets.h"

#include <cmath>

// Lays out and draws a control panel whose widgets are bound to ports by number. The constructor
// builds the preset buttons, then knobs and sliders from a table, then the time wheel, and gives
// those with uneven travel a pair of functions between knob position and port value. An arriving
// port value goes through PortEvent(), which stores it and then has the preset buttons recount
// their differences from the current settings; DrawWidget() shades each button by its count.
const char* const GUI_URI = LINE_URI_BASE SORQUIN_PATH "/gui";
const char* const GUI_NAME = sorquin::INFO.name;
const int PLUGIN_GUI_WIDTH = 716;
const int PLUGIN_GUI_HEIGHT = 384;

namespace {

using namespace sorquin;

float clamp01(float p) { return p < 0 ? 0.0f : (p > 1 ? 1.0f : p); }
// Squaring gives short times more of the wheel's travel: half way is 0.2 + 19.8 * 0.25 = 5.15 s.
// The function below is its inverse, so the two have to be changed together.
float tail_percent_to_val(float p) { return 0.2f + 19.8f * p * p; }
float tail_val_to_percent(float v) { return clamp01(std::sqrt(std::max(v - 0.2f, 0.0f) / 19.8f)); }
float size_percent_to_val(float p) { return 10 + 230 * p * p; }
// The port takes sizes up to 250 but this curve ends at 240, so the Cavern preset's 243.22 would
// come out at about 1.007 without clamp01().
float size_val_to_percent(float v) { return clamp01(std::sqrt(std::max(v - 10, 0.0f) / 230)); }
// The power of 3.5 spreads out the low frequencies: half way is about 40 + 3960 * 0.088 = 390 Hz.
// The inverse uses 2/7, which is 1 / 3.5. The max() calls matter because std::pow() of a negative
// base with a fractional exponent is NaN.
float xover_percent_to_val(float p) { return 40 + 3960 * std::pow(std::max(p, 0.0f), 3.5f); }
float xover_val_to_percent(float v) { return clamp01(std::pow(std::max(v - 40, 0.0f) / 3960, 2.0f / 7)); }
float in_hp_percent_to_val(float p) { return 20 + 980 * std::pow(std::max(p, 0.0f), 3.5f); }
float in_hp_val_to_percent(float v) { return clamp01(std::pow(std::max(v - 20, 0.0f) / 980, 2.0f / 7)); }
// The curve runs between the two converted end values rather than in dB. In the inverse, the early
// return also keeps a trim under -30 from giving std::pow() a negative base.
float wet_percent_to_val(float p)
{
	if (p <= 0)
		return -30;
	return co_to_db(db_to_co(-30) + std::pow(std::min(p, 1.0f), 3.5f) * (db_to_co(6) - db_to_co(-30)));
}
float wet_val_to_percent(float v)
{
	if (v <= -30)
		return 0;
	return clamp01(std::pow((db_to_co(v) - db_to_co(-30)) / (db_to_co(6) - db_to_co(-30)), 2.0f / 7));
}

struct Preset {
	const char* name;
	float v[11];   // ports 1..11
};
// Columns follow the port numbers, so the high crossover stands before the low one: Cathedral has
// 100.982 Hz high, 40.597 Hz low, a 60 Hz high-pass, 10 ms predelay and -3 dB trim. The mix, port
// 0, is not part of a preset.
const Preset PRESETS[20] = {
	{"Cavern", {7.5f, 0.163f, 0.145f, 243.22f, 0.348f, 0.907f, 100.577f, 100, 90, 20, -6}},
	{"Cathedral", {2.356f, 0.493f, 0.178f, 243.22f, 0.636f, 0.89f, 100.982f, 40.597f, 60, 10, -3}},
	{"Great Hall", {4.1f, 0.8f, 0.5f, 180, 0.4f, 0.1f, 40, 40, 40, 0, -5}},
	{"So-So Hall", {2.195f, 0.686f, 0.389f, 188.403f, 0.421f, 0.5f, 155.171f, 65.488f, 40, 0, 0}},
	{"Small Hall", {2.765f, 0.253f, 0.815f, 140.528f, 0.525f, -0.493f, 47.741f, 40.584f, 20, 0, 0}},
	{"Sanctuary", {1.55f, 0.73f, 0.102f, 187.407f, 0.538f, -0.241f, 611.509f, 90.325f, 40, 0, 2}},
	{"Chamber", {2.042f, 0.913f, 0.316f, 120.63f, 0.668f, -0.594f, 103.482f, 47.048f, 40, 0, 0}},
	{"Studio A", {0.847f, 0.837f, 0.02f, 200.537f, 0.203f, -0.273f, 77.938f, 42.103f, 20, 0, 0}},
	{"Studio B", {1.567f, 0.937f, 0.01f, 16.52f, 0.285f, -0.66f, 40.043f, 842.239f, 20, 0, -3}},
	{"Iso Booth", {0.2f, 0.83f, 0.046f, 14.984f, 0.845f, -1, 120.002f, 100.187f, 20, 0, 0}},
	{"Arena", {2.468f, 0.023f, 0.191f, 194.353f, 0.69f, 0.48f, 131.268f, 106.126f, 90, 50, 0}},
	{"Large Room", {0.424f, 0, 0.162f, 98.48f, 0.696f, 0.14f, 301.979f, 330.261f, 30, 3, -0.326f}},
	{"Small Room", {0.366f, 0.936f, 0.5f, 69.821f, 0.764f, -0.66f, 152.109f, 106.111f, 20, 0, 0}},
	{"Small Tiled", {0.613f, 0.157f, 0.844f, 15.005f, 0.216f, -0.087f, 78.936f, 1000, 20, 0, -12}},
	{"Fast Plate", {4.5f, 0.02f, 1, 67.39f, 0.2f, 0.64f, 300, 64, 40, 5, -8}},
	{"Full Bloom", {3.4f, 0.3f, 0.683f, 71, 0.22f, 0.6f, 40, 4000, 60, 9, -15}},
	{"Crystal Space", {2.619f, 0.01f, 0.475f, 163.487f, 0.326f, 0.493f, 300.273f, 50.694f, 20, 0, -2}},
	{"Solar Choir", {19.982f, 0.853f, 0.475f, 163.487f, 0.633f, 0.493f, 527.273f, 50.694f, 20, 0, -7}},
	{"Lush Guitar", {8.99f, 0.58f, 0.327f, 113.321f, 0.497f, -0.034f, 171.932f, 108.332f, 30, 0, -7}},
	{"Tighty Brighty", {1.503f, 0.336f, 0.911f, 51.869f, 0.339f, 0.693f, 444.916f, 448.399f, 100, 10, -12}},
};

class ReverbPresetButton : public GLView_PresetButton {
public:
	void add_value_pair(uint32_t port, float value) override
	{
		if (port < 128)
			_values[port] = value;
	}
	// Ports 1..11 whose current value is more than 30 % away from the preset's.
	void check_highlight()
	{
		_mismatches = 0;
		// The tolerance is 30 % of the current value, not of the preset's: a current size of 100
		// matches presets from 70 to 130, while a current 0 matches only 0. Counting stops at 5,
		// which DrawWidget() shows as no match.
		for (uint32_t p = 1; p <= 11 && _mismatches < 5; ++p) {
			const float v = get_current_value(p);
			if (std::fabs(_values[p] - v) > std::fabs(0.3f * v))
				++_mismatches;
		}
	}
	void DrawBase() override
	{
		glTranslatef(_location.x, _location.y, 0);
		DrawingUtils()->DrawInsetSuppository(_half_width, _half_height, OPAQUE_BLACK);
	}
	void DrawWidget() override
	{
		GLDrawingUtils* du = DrawingUtils();
		const float px = OnePixel(), w = _half_width, h = _half_height;
		const float shrink = (IsPressed() ? 3 : 2) * px;
		glTranslatef(_location.x, _location.y, 0);
		glColor4f(0.8f, 0.8f, 0.7f, 1);
		du->DrawSuppository(w - shrink, h - shrink);
		glColor4f(0, 0, 0, 0.8f);
		draw_text_at(du, 0, 0, _text_scale * px, _decorator ? _decorator : "", ALIGN_CENTER);
		// No mismatch gives 1, three give 0.4 and four give 0.2, so up to three darken the button,
		// more strongly the fewer there are; from four on it gets the plain reflection.
		const float c = 1 - _mismatches / 5.0f;
		if (c > 0.25f) {
			OPAQUE_BLACK.ApplyWithAlphaMod(c * 0.25f);
			du->DrawSuppository(w - shrink, h - shrink);
			du->DrawSuppositoryReflectionDown(w - shrink, h - shrink);
		} else {
			du->DrawSuppositoryReflection(w - shrink, h - shrink);
		}
	}
	void DrawTransient() override
	{
		if (!BeginHoverGlow(0.1f))
			return;
		const float px = OnePixel();
		for (int k = 0; k < 3; ++k)
			DrawingUtils()->DrawSuppository(_half_width - 2 * k * px, _half_height - 2 * k * px);
	}
	// Starts at the highest count, so a button is drawn unlit until a port event makes it compare.
	int _mismatches = 5;
};

class TailKnob : public GLView_Knob {
public:
	TailKnob() : GLView_Knob(0.2f, 20) {}
	void DrawBase() override
	{
		const float px = OnePixel();
		glTranslatef(_location.x, _location.y, 0);
		OPAQUE_BLACK.Apply();
		DrawingUtils()->DrawRoundRect(_half_width + 6 * px, _half_height + 6 * px, 6 * px);
	}
	void DrawWidget() override
	{
		GLDrawingUtils* du = DrawingUtils();
		const float px = OnePixel(), w = _half_width, h = _half_height;
		glTranslatef(_location.x, _location.y, 0);
		// The wheel's picture slides from -0.7 to 0.7 of the half height as the position goes from
		// 0 to 1. Clipping cuts off what hangs over the face, and has to end before the
		// reflection, which reaches 6 pixels past it.
		clip_to_half_height(h + px, px);
		glPushMatrix();
		glTranslatef(0, (2 * _position - 1) * h * 0.7f, 0);
		glScalef(w + 5 * px, 3.4f * h, 1);
		glColor4f(1, 1, 1, 1);
		du->DrawIcon(2);
		glPopMatrix();
		unclip_half_height();
		glDisable(GL_TEXTURE_2D);
		const float top = IsHighlighted() ? 0.85f : 1.0f;
		// Two quads shade the face like a cylinder: black fades out from the top edge to 0.3 h and
		// in again from -0.1 h to the bottom, with a clear band between. A colour holds until the
		// next glColor4f(), so the transparent one serves the inner edges of both quads.
		glBegin(GL_QUADS);
		glColor4f(0, 0, 0, top);
		glVertex2f(-w, h);
		glVertex2f(w, h);
		glColor4f(0, 0, 0, 0);
		glVertex2f(w, 0.3f * h);
		glVertex2f(-w, 0.3f * h);
		glVertex2f(-w, -0.1f * h);
		glVertex2f(w, -0.1f * h);
		glColor4f(0, 0, 0, 1);
		glVertex2f(w, -h);
		glVertex2f(-w, -h);
		glEnd();
		glEnable(GL_TEXTURE_2D);
		du->DrawRectangularReflection(w + 6 * px, h + 6 * px, 6 * px, false);
	}
	void DrawTransient() override
	{
		if (!BeginHoverGlow(0.1f))
			return;
		const float px = OnePixel();
		DrawingUtils()->DrawRoundRect(_half_width + 3 * px, _half_height + 3 * px, 6 * px);
	}
};

class GLView_QuellornBaseView : public GLView_BaseView {
public:
	explicit GLView_QuellornBaseView(Gui* gui);
	void DrawBase() override;
	void DrawWidget() override
	{
		glPushMatrix();
		DrawChildren();
		glPopMatrix();
	}
	void PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) override
	{
		// Format 0 is LV2's plain float control value; another format, or a buffer too short for a
		// float, is dropped before it is read.
		if (format != 0 || size < sizeof(float))
			return;
		set_value(port, *(const float*)buffer, true);
		for (int k = 0; k <= _last; ++k)
			_presets[k]->check_highlight();
	}
	ReverbPresetButton* _presets[20];
	// The last valid index, not a count. PRESETS, _presets, the constructor's loop and this have
	// to change together when a preset is added.
	int _last = 19;
};

// 716 by 384 repeats PLUGIN_GUI_WIDTH and PLUGIN_GUI_HEIGHT, so a new window size has to be set in
// both places.
GLView_QuellornBaseView::GLView_QuellornBaseView(Gui* gui) : GLView_BaseView(INFO.name, 716, 384)
{
	BindHost(gui);
	const float px = OnePixel(), left = GL_Left();
	for (int k = 0; k < 20; ++k) {
		ReverbPresetButton* b = new ReverbPresetButton();
		AddChild(b);
		b->Bind(gui);
		for (uint32_t p = 1; p <= 11; ++p)
			b->add_value_pair(p, PRESETS[k].v[p - 1]);
		b->SetLabel(PRESETS[k].name);
		b->SetTextScale(7);
		b->SetLocation(left + 22 * px + 0.3f + 0.657f * (k / 5), 1 - 60 * px - 0.159f * (k % 5));
		b->SetSize(0.6f, 0.125f);
		_presets[k] = b;
	}
	// For an entry with curves, min and max have to be what p2v gives at 0 and 1, as 10 and 10 +
	// 230 = 240 for the size; p2v and v2p are either both set or both null.
	struct Control {
		bool knob;
		unsigned port;
		float min, max, x, y, w, h, text;
		const char* decorator;
		const char* tooltip;
		const char* unit;
		GLColor colour;
		float (*p2v)(float);
		float (*v2p)(float);
		bool percent;
	};
	const Control controls[] = {
		{false, P_IN_LPF, 0.01f, 1, left + 12 * px + 0.295f, -0.25f, 0.55f, 0.125f, 6, "Input LPF", "Input LPF", "",
		 softer_blue, nullptr, nullptr, true},
		{false, P_IN_HPF, 20, 1000, left + 12 * px + 0.295f, -0.742f, 0.55f, 0.125f, 6, "Input HPF (Hz)",
		 "Input HPF", "", softer_blue, in_hp_percent_to_val, in_hp_val_to_percent, false},
		{true, P_SIZE, 10, 240, -0.93f, -0.65f, 0.31f, 0.31f, 8, "Room Size", "Room Size", "", softer_yellow,
		 size_percent_to_val, size_val_to_percent, false},
		{true, P_REFLECTIONS, 0.05f, 1, -0.53f, -0.3f, 0.31f, 0.31f, 8, "Reflections", "Early / Tail Mix", "",
		 softer_green, nullptr, nullptr, false},
		{true, P_XOVER_LOW, 40, 4000, -0.161f, -0.65f, 0.31f, 0.31f, 8, "Xover Low", "Xover Low", "", softer_blue,
		 xover_percent_to_val, xover_val_to_percent, false},
		{true, P_DECAY, -1, 1, 0.15f, -0.3f, 0.31f, 0.31f, 8, "Decay", "Low/High Mix", "", softer_yellow, nullptr,
		 nullptr, false},
		{true, P_XOVER_HIGH, 40, 4000, 0.5f, -0.65f, 0.31f, 0.31f, 8, "Xover High", "Xover High", "", softer_blue,
		 xover_percent_to_val, xover_val_to_percent, false},
		{false, P_PREDELAY, 0, 150, 1.1f, -0.25f, 0.55f, 0.125f, 6, "Predelay (ms)", "Predelay", "", softer_blue,
		 nullptr, nullptr, false},
		{false, P_DAMPING, 0, 1, 1.1f, -0.742f, 0.55f, 0.125f, 6, "Damping", "Damping", "", softer_blue, nullptr,
		 nullptr, true},
		{true, P_MIX, 0, 1, 1.368f, 0.55f, 0.44f, 0.44f, 8, nullptr, "Dry/Wet Mix", "", OPAQUE_WHITE, nullptr,
		 nullptr, true},
		{false, P_TRIM, -30, 6, 1.368f, 0.14f, 0.65f, 0.125f, 6, "Wet Level Trim", "Wet Level Trim", "dB",
		 softer_green, wet_percent_to_val, wet_val_to_percent, false},
	};
	for (const Control& c : controls) {
		GLView_Knob* k = c.knob ? new GLView_Knob(c.min, c.max) : new GLView_Slider(c.min, c.max, true);
		AddChild(k);
		k->Bind(gui, c.port);
		k->SetLocation(c.x, c.y);
		k->SetSize(c.w, c.h);
		k->SetTextScale(c.text);
		if (c.decorator)
			k->SetDecorator(c.decorator);
		k->SetTooltip(c.tooltip);
		k->SetUnitText(c.unit);
		k->SetColor(c.colour);
		k->_percent_to_value = c.p2v;
		k->_value_to_percent = c.v2p;
		k->_percent_display = c.percent;
	}
	TailKnob* tail = new TailKnob();
	AddChild(tail);
	tail->Bind(gui, P_TIME);
	tail->_percent_to_value = tail_percent_to_val;
	tail->_value_to_percent = tail_val_to_percent;
	tail->SetUnitText("s");
	tail->SetTooltip("Reverb Time");
	tail->SetLocation(1.65f, -0.48f);
	tail->SetSize(0.22f, 0.58f);
	// TailKnob draws no text of its own, so its label is a separate caption under it.
	GLView_Caption* time = new GLView_Caption();
	AddChild(time);
	time->SetDecorator("Time");
	time->SetColor(GLColor(0, 0, 0, 0.8f));
	time->SetTextScale(8);
	time->SetLocation(1.65f, -0.86f);
	// The two points are the lower corners of the mix knob, 0.22 being half its 0.44 size, and
	// have to move with it.
	AddSoloButtons(this, gui, P_MIX, 1, GLPoint(1.368f - 0.22f, 0.55f - 0.22f),
	               GLPoint(1.368f + 0.22f, 0.55f - 0.22f));
}

void GLView_QuellornBaseView::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), left = GL_Left();
	glColor4f(0.62f, 0.62f, 0.56f, 1);
	du->DrawRect(GL_Right(), 1);
	glColor4f(0, 0, 0, 0.7f);
	draw_text_at(du, 0.16f, -0.583f, 8 * px, "Blend", ALIGN_CENTER);
	// Mirrored bars (125 is 180 - 55) lean from the two crossover knobs up to the Decay knob. Like
	// the panels and curved labels below, they repeat the constructor's coordinates by hand, so
	// moving a knob means moving its artwork too.
	const struct {
		float x, angle;
	} bars[2] = {{-0.005f, 55}, {0.323f, 125}};
	for (const auto& b : bars) {
		glPushMatrix();
		glTranslatef(b.x, -0.47f, 0);
		glRotatef(b.angle, 0, 0, 1);
		glColor4f(0, 0, 0, 0.3f);
		du->DrawRoundRect(0.3f, 6 * px, 6 * px);
		glPopMatrix();
	}
	const struct {
		float x, y, hw, hh;
	} panels[2] = {{left + 269 * px, 0.373f, 257 * px, 0.427f}, {1.368f, 0.373f, 0.425f, 0.427f}};
	for (const auto& p : panels) {
		glPushMatrix();
		glTranslatef(p.x, p.y, 0);
		glColor4f(0.45f, 0.45f, 0.4f, 1);
		du->DrawRoundRect(p.hw, p.hh, 10 * px);
		glPopMatrix();
	}
	glPushMatrix();
	glTranslatef(1.46f, -0.48f, 0);
	OPAQUE_BLACK.Apply();
	du->DrawTriangle(9 * px, 270);
	glPopMatrix();
	const struct {
		float x, angle;
		const char* text;
	} rounds[4] = {{-0.53f, 82, "Early"}, {-0.53f, 298, "Late"}, {0.15f, 82, "Low"}, {0.15f, 293, "High"}};
	glColor4f(0, 0, 0, 0.8f);
	for (const auto& r : rounds) {
		glPushMatrix();
		glTranslatef(r.x, -0.3f, 0);
		glRotatef(r.angle, 0, 0, 1);
		du->DrawRoundText(r.text, 0.22f, 8);
		glPopMatrix();
	}
	// A child's DrawBase(), such as the preset button's, moves the origin without restoring it
	// itself; this pair brings it back for the unit labels.
	glPushMatrix();
	DrawChildrenBase();
	glPopMatrix();
	// The units sit on the knobs' faces under their values, so after the
	// faces, which the knobs draw in this pass.
	glColor4f(0, 0, 0, 0.7f);
	draw_text_at(du, -0.93f, -0.719f, 6 * px, "m3", ALIGN_CENTER);
	draw_text_at(du, -0.161f, -0.719f, 6 * px, "Hz", ALIGN_CENTER);
	draw_text_at(du, 0.5f, -0.719f, 6 * px, "Hz", ALIGN_CENTER);
}

} // namespace

int SetBaseView(Gui* gui)
{
	return make_base_view<GLView_QuellornBaseView>(gui);
}

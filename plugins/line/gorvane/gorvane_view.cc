// Phaser GUI: mode and sweep controls, mix and regeneration with the
// limiter lamp, the LFO's rate, sync and shape, and the LFO display drawn
// with the processor's own LFO function, with its eight step handles.
#include "dsp/lfo.h"
#include "framework/GLDrawingUtils.h"
#include "framework/GLView_Xcontrols.h"
#include "framework/gui.h"
#include "gorvane/gorvane_ports.h"
#include "widgets/DynamicsWidgets.h"
#include "widgets/LfoWidgets.h"
#include "widgets/LineWidgets.h"

#include <cmath>
#include <cstring>
#include <string>

const char* const GUI_URI = LINE_URI_BASE GORVANE_PATH "/gui";
const char* const GUI_NAME = gorvane::INFO.name;
const int PLUGIN_GUI_WIDTH = 550;
const int PLUGIN_GUI_HEIGHT = 400;

namespace {

using namespace gorvane;

const GLColor PANEL(0.28f, 0.3f, 0.33f, 1), TEXT(0.85f, 0.85f, 0.8f, 1), LAMP(1, 0.35f, 0.2f, 1),
	HIGHLIGHT(1, 0.85f, 0.4f, 1), STEP(0.65f, 0.8f, 0.85f, 1), CURVE(0.65f, 0.8f, 0.65f, 1), KNOB(0.8f, 0.8f, 0.7f, 1),
	BACKGROUND(0.16f, 0.17f, 0.19f, 1);

float lofreq_percent_to_val(float x) { return 40 + 960 * std::pow(std::max(x, 0.0f), 2.6f); }
float lofreq_val_to_percent(float v) { return std::pow(std::max((v - 40) / 960, 0.0f), 0.3846154f); }

// A bar between two group panels, its corners in GL units.
struct Connector {
	float x0, y0, x1, y1;
};

// A lamp: shows its port, takes no clicks.
class GLView_Lamp : public GLView_PresetToggle {
public:
	bool ContainsPoint(GLPoint) override { return false; }
};

class GLView_zpPhaserView : public GLView_BaseView, public LfoSource {
public:
	explicit GLView_zpPhaserView(Gui* gui);
	void DrawBase() override;
	void DrawWidget() override;
	void PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) override;

	bool swept() { return get_current_value(P_MODE) < 4; }
	float lfo_at(double t, float extra) override { return line_dsp::lfo_value(_lfo, t, extra); }
	bool step_shape() override { return swept() && steps_take_pointer(); }
	bool steps_take_pointer() override
	{
		const float s = get_current_value(P_SHAPE);
		return s == 3 || s == 4;
	}
	bool hidden() override { return swept() && get_current_value(P_SHAPE) == 5; }
	float marker() override
	{
		const float p = get_current_value(P_PHASE);
		return swept() ? p : 8 * p - std::floor(8 * p);
	}
	int steps() override { return 8; }
	bool phaser_look() override { return true; }

	template <class K>
	K* add(K* k, const Gui* gui, unsigned port, float x, float y, float size)
	{
		AddChild(k);
		k->Bind(gui, port);
		k->SetLocation(x, y);
		k->SetSize(size);
		return k;
	}

	bool _stereo;
	line_dsp::PhaserLfo _lfo;
	GLView_DecoratorBox *_freq_panel, *_shape_panel, *_rate_panel;
	GLView_Slider* _bias;
	GLView_Knob *_regen, *_range, *_bpm;
	float _rate_x;
	Connector _connectors[4];
};

GLView_zpPhaserView::GLView_zpPhaserView(Gui* gui) : GLView_BaseView(INFO.name, 550, 400)
{
	BindHost(gui);
	std::memset(&_lfo, 0, sizeof _lfo);
	_lfo.period = 4;
	const std::string stereo_uri = std::string(LINE_URI_BASE GORVANE_PATH) + "/stereo";
	_stereo = gui->plugin_uri && std::strncmp(gui->plugin_uri, stereo_uri.c_str(), stereo_uri.size()) == 0;
	const float px = OnePixel(), left = GL_Left();
	const float col_mode = left + 32 * px, col_shape = left + 171 * px, first = 1 - 60 * px;
	const LfoColours colours = {PANEL, HIGHLIGHT, STEP, CURVE};

	// Panels behind the groups, first so they lie under everything.
	auto panel = [&](float x0, float y0, float x1, float y1) {
		GLView_DecoratorBox* d = new GLView_DecoratorBox();
		AddChild(d);
		d->SetLocation((x0 + x1) / 2, (y0 + y1) / 2);
		d->SetSize(x1 - x0, y1 - y0);
		d->SetColor(PANEL);
		return d;
	};

	GLView_Knob* mix = add(new GLView_Knob(0, 100), gui, P_MIX, 0.988f, 0.54f, 0.35f);
	mix->SetTooltip("Wet/Dry Mix");
	mix->SetUnitText("%");
	mix->SetTextScale(7);
	mix->SetColor(KNOB);
	AddSoloButtons(this, gui, P_MIX, 100, GLPoint(0.988f - 0.175f, 0.54f - 0.175f),
	               GLPoint(0.988f + 0.175f, 0.54f - 0.175f));
	_regen = add(new GLView_Knob(0, 1), gui, P_REGEN, 0.988f, -0.03f, 0.35f);
	_regen->SetTooltip("Regeneration");
	_regen->_percent_display = true;
	_regen->_reset_on_double_click = true;
	_regen->_default_value = 0.5f;
	_regen->SetColor(KNOB);
	GLView_Lamp* lamp = new GLView_Lamp();
	AddChild(lamp);
	lamp->add_value_pair(P_LIMIT, 1);
	lamp->SetColor(LAMP);
	lamp->SetLocation(1.255f, 0.17f);
	lamp->SetSize(0.08f);
	if (_stereo) {
		CGLView_OffsetKnob* off = add(new CGLView_OffsetKnob(colours, false), gui, P_STEREO_OFFSET, 1.135f, -0.655f, 0.25f);
		off->_default_value = 0.5f;
		off->SetColor(KNOB);
		CGLView_OffsetKnob::AddCaptions(this, TEXT, GLPoint(1.135f, -0.49f), GLPoint(1.135f, -0.82f));
	}
	GLView_Xknob* lofreq = add(new GLView_Xknob(40, 1000), gui, P_LOFREQ, left + 328 * px + 0.125f,
	                           1 - 157 * px - 0.125f, 0.25f);
	lofreq->SetDecorator("Lo Freq (Hz)");
	lofreq->SetTooltip("Low Frequency");
	lofreq->_percent_to_value = lofreq_percent_to_val;
	lofreq->_value_to_percent = lofreq_val_to_percent;
	lofreq->_reset_on_double_click = true;
	lofreq->_default_value = 200;
	lofreq->SetColor(KNOB);
	_range = add(new GLView_Xknob(0, 4), gui, P_RANGE, left + 328 * px + 0.125f, 1 - 60 * px - 0.125f, 0.25f);
	_range->SetDecorator("Range (Oct)");
	_range->SetTooltip("Frequency Range (Octaves)");
	static_cast<GLView_Xknob*>(_range)->_mirror = 1;
	_range->_reset_on_double_click = true;
	_range->_default_value = 2;
	_range->SetColor(KNOB);

	auto toggle = [&](unsigned port, float value, const char* label, float x, float y, float size) {
		GLView_PresetToggle* t = new GLView_PresetToggle();
		AddChild(t);
		t->Bind(gui);
		t->add_value_pair(port, value);
		if (label)
			t->SetDecorator(label);
		t->SetDecoratorTextScale(7);
		t->SetColor(HIGHLIGHT);
		t->SetLocation(x, y);
		t->SetSize(size);
		return t;
	};
	const char* const modes[6] = {"Vintage", "Wide", "Tight", "Sprung", "Saw Up", "Saw Down"};
	const float mode_y[6] = {0, 0.13f, 0.26f, 0.39f, 0.65f, 0.78f};
	for (int k = 0; k < 6; ++k)
		toggle(P_MODE, (float)k, modes[k], col_mode, first - mode_y[k], 0.09f);
	const char* const shapes[6] = {"Sine", "Triangle", "Tri-Saw", "Freeform", "Stepped", "Manual"};
	const float shape_values[6] = {0, 2, 1, 3, 4, 5};
	const float shape_y[6] = {0, 0.13f, 0.26f, 0.455f, 0.585f, 0.78f};
	for (int k = 0; k < 6; ++k)
		toggle(P_SHAPE, shape_values[k], shapes[k], col_shape, first - shape_y[k], 0.09f);
	const char* const syncs[3] = {"Free Run", "Sync Play", "Host Sync"};
	const float sync_values[3] = {0, 2, 1};
	for (int k = 0; k < 3; ++k)
		toggle(P_SYNC, sync_values[k], syncs[k], col_mode, -0.61f - 0.12f * k, 0.08f);
	_bpm = add(new GLView_Knob(40, 208), gui, P_BPM, -0.91f, -0.42f, 0.25f);
	_bpm->SetTooltip("BPM");
	_bpm->SetColor(KNOB);
	// At the top of the LFO panel, above the BPM knob: lower down it would lie
	// on the knob's light cap, under its value, and not be read.
	GLView_Caption::Add(this, "LFO", TEXT, 9, GLPoint(-0.925f, -0.25f), ALIGN_CENTER);

	const float divisions[11] = {0.25f, 0.33333f, 0.5f, 0.66666f, 1, 1.5f, 2, 4, 8, 12, 16};
	const float row_x = _stereo ? 0.805f : 1.03f;
	for (int k = 0; k < 11; ++k)
		toggle(P_PERIOD, divisions[k], nullptr, row_x - 0.1f * k, -0.35f, 0.07f);
	GLView_Caption::Add(this, "Divisions:", TEXT, 7, GLPoint(row_x - 1.05f, -0.35f), ALIGN_END);
	_rate_x = _stereo ? 0.88f : 1.1f;

	// Up to the divisions row, which sits on the display's top edge.
	const float dx0 = -0.61f, dx1 = _stereo ? 0.83f : 1.155f, dy0 = -1 + 48 * px, dy1 = -0.35f;
	AddLfoDisplay(this, this, colours, _stereo ? P_STEREO_OFFSET : 0, gui, P_OFFSET, P_STEP, 8, GLPoint(dx0, dy0),
	              GLPoint(dx1, dy1), 0.1f);
	_bias = add(new GLView_Slider(0, 1, false), gui, P_BIAS, -0.015f, 0.43f + 0.22f, 0.08f);
	_bias->SetSize(0.08f, 0.44f);
	SetUpBiasSlider(_bias, KNOB);

	panel(col_mode - 0.1f, first - 0.86f, col_mode + 0.42f, first + 0.08f);
	_shape_panel = panel(col_shape - 0.1f, first - 0.86f, col_shape + 0.42f, first + 0.08f);
	// Down to below the low-frequency knob's caption, so that the cover of
	// the barber-pole modes greys the whole group.
	_freq_panel = panel(0.17f, -0.17f, 0.61f, 0.83f);
	panel(0.74f, -0.28f, 1.33f, 0.83f);
	_rate_panel = panel(-1.33f, -0.97f, -0.66f, -0.2f);
	// Mode to shape column, shape column to the frequency knobs, those to
	// the mix, and the mode column down to the LFO-rate panel; each bar
	// reaches a little into the panels it joins.
	const float bar = 5 * px, mode_right = col_mode + 0.42f, shape_left = col_shape - 0.1f;
	_connectors[0] = {mode_right - bar, 0.3f - bar, shape_left + bar, 0.3f + bar};
	_connectors[1] = {col_shape + 0.42f - bar, 0.1f - bar, 0.17f + bar, 0.1f + bar};
	_connectors[2] = {0.61f - bar, 0.5f - bar, 0.74f + bar, 0.5f + bar};
	_connectors[3] = {-1.0f - bar, -0.2f - bar, -1.0f + bar, first - 0.86f + bar};
}

void GLView_zpPhaserView::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	BACKGROUND.Apply();
	du->DrawRect(GL_Right(), 1);
	// Short bars joining the group panels across their gaps.
	PANEL.Apply();
	for (const Connector& c : _connectors) {
		glPushMatrix();
		glTranslatef((c.x0 + c.x1) / 2, (c.y0 + c.y1) / 2, 0);
		du->DrawRect((c.x1 - c.x0) / 2, (c.y1 - c.y0) / 2);
		glPopMatrix();
	}
	TEXT.ApplyWithAlphaMod(0.7f);
	draw_text_at(du, -1.155f, -0.425f, 7 * px, "BPM:", ALIGN_CENTER);
	glPushMatrix();
	DrawChildrenBase();
	glPopMatrix();
	// Over the panels, which are children: the regeneration scale and the
	// faint disc round its knob.
	glPushMatrix();
	glTranslatef(0.988f, -0.03f, 0);
	glColor4f(1, 1, 1, 0.2f);
	du->DrawOval(0.16f, 0.16f);
	TEXT.ApplyWithAlphaMod(0.8f);
	glRotatef(60, 0, 0, 1);
	du->DrawRoundText("Tickle.....Stun..........Kill", 0.23f, 8);
	glPopMatrix();
	// The separators in the shape column, in the window's colour: a groove
	// between the sine-like shapes, the step shapes and Manual.
	BACKGROUND.Apply();
	for (float y : {0.34f, 0.015f}) {
		glPushMatrix();
		glTranslatef(-0.263f, y, 0);
		du->DrawRect(0.155f, 1.5f * px);
		glPopMatrix();
	}
}

void GLView_zpPhaserView::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	glPushMatrix();
	DrawChildren();
	glPopMatrix();
	auto cover = [&](GLView* v, bool round) { CoverUnused(v, PANEL, round); };
	const float shape = get_current_value(P_SHAPE);
	if (!swept()) {
		cover(_freq_panel, false);
		cover(_shape_panel, false);
	} else {
		if (shape == 5)
			cover(_range, true);
		if (shape == 3 || shape == 4 || shape == 5)
			cover(_bias, false);
	}
	if (swept() && shape == 5)
		cover(_rate_panel, false);
	else if (get_current_value(P_SYNC) == 1)
		cover(_bpm, true);
	const char* text = LfoDivisionText(get_current_value(P_PERIOD));
	TEXT.ApplyWithAlphaMod(0.8f);
	draw_text_at(du, _rate_x, -0.345f, 8 * px, text, ALIGN_START);
}

void GLView_zpPhaserView::PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
	if (!TakeLfoPortEvent(this, P_PHASE, port, size, format, buffer))
		return;
	const float mode = get_current_value(P_MODE);
	_lfo.shape = mode == 5 ? 7 : (mode == 4 ? 6 : (int)get_current_value(P_SHAPE));
	_lfo.bias = std::min(std::max(get_current_value(P_BIAS), 0.0f), 1.0f);
	_lfo.offset = mode < 4 ? std::min(std::max(std::fmod(get_current_value(P_OFFSET), 1.0f), 0.0f), 1.0f) : 0.0f;
	_lfo.period = 4;
	for (int k = 0; k < 8; ++k)
		_lfo.steps[k] = get_current_value(P_STEP + k);
}

} // namespace

int SetBaseView(Gui* gui)
{
	return make_base_view<GLView_zpPhaserView>(gui);
}

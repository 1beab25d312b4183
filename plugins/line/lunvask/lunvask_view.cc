// Tremolo/panner GUI: depth with solo buttons, LFO shape, bias and step
// count, the modulation path, tempo and sync, the division row and the LFO
// display with sixteen step handles.
#include "dsp/lfo.h"
#include "framework/GLDrawingUtils.h"
#include "framework/gui.h"
#include "lunvask/lunvask_ports.h"
#include "widgets/DynamicsWidgets.h"
#include "widgets/LfoWidgets.h"
#include "widgets/LineWidgets.h"

#include <cmath>
#include <cstring>
#include <string>

const char* const GUI_URI = LINE_URI_BASE LUNVASK_PATH "/gui";
const char* const GUI_NAME = lunvask::INFO.name;
const int PLUGIN_GUI_WIDTH = 550;
const int PLUGIN_GUI_HEIGHT = 315;

namespace {

using namespace lunvask;

const GLColor PANEL(0.28f, 0.3f, 0.33f, 1), TEXT(0.85f, 0.85f, 0.8f, 1), HIGHLIGHT(1, 0.85f, 0.4f, 1),
	STEP(0.65f, 0.8f, 0.85f, 1), CURVE(0.65f, 0.8f, 0.65f, 1), KNOB(0.8f, 0.8f, 0.7f, 1);

// Square law for the knob: travel x from 0 to 1 gives x squared in percent, so low mixes get more
// of the turn. Half travel gives 100 * 0.5 * 0.5 = 25, the port's default.
float mix_percent_to_val(float x) { return 100 * x * x; }
// Inverse of mix_percent_to_val: 25 gives sqrt(0.25) = 0.5. The max keeps a negative value out of
// the square root. Change the two functions together or the knob will jump when its value is read
// back.
float mix_val_to_percent(float v) { return std::sqrt(std::max(v, 0.0f) / 100); }

// The shapes that use the step levels: 4 Swells, 5 Linear, 6 Gated. The comparison is exact, which
// suits the whole numbers that the shape toggles write.
bool is_step_shape(float s)
{
	return s == 4 || s == 5 || s == 6;
}

class GLView_zpTremoloView : public GLView_BaseView, public LfoSource {
public:
	explicit GLView_zpTremoloView(Gui* gui);
	void DrawBase() override;
	void DrawWidget() override;
	void PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) override;

	// Evaluates _lfo with the function from dsp/lfo.h. The curve therefore shows what PortEvent
	// last copied into _lfo, not the port values directly.
	float lfo_at(double t, float extra) override { return line_dsp::tremolo_lfo_value(_lfo, t, extra); }
	bool step_shape() override { return is_step_shape(get_current_value(P_SHAPE)); }
	bool hidden() override { return false; }
	float marker() override { return get_current_value(P_PHASE); }
	// The 0.1 keeps a value such as 7.9999 from being floored to 7. The clamp to 1..16 matters
	// because PortEvent uses the result as its loop limit over the sixteen step ports.
	int steps() override { return std::min(std::max((int)std::floor(get_current_value(P_STEPS) + 0.1f), 1), 16); }
	bool phaser_look() override { return false; }

	// A point given in pixels from the left and from the bottom.
	GLPoint at(float left, float above_bottom)
	{
		const float px = OnePixel();
		return GLPoint(GL_Left() + left * px, GL_Btm() + above_bottom * px);
	}
	// Flips the vertical origin: 86 pixels below the top is 315 - 86 = 229 above the bottom.
	GLPoint at_top(float left, float below_top) { return at(left, PLUGIN_GUI_HEIGHT - below_top); }
	template <class K>
	K* add(K* k, const Gui* gui, unsigned port, GLPoint c, float size_px)
	{
		AddChild(k);
		k->Bind(gui, port);
		k->SetLocation(c.x, c.y);
		k->SetSize(size_px * OnePixel());
		return k;
	}

	// True for both variants with a stereo output, since each has the Offset port; it selects the
	// narrower layout that leaves room for that knob.
	bool _stereo;
	line_dsp::TremoloLfo _lfo;
	GLView_Knob* _bpm;
	GLView_Slider* _bias;
	// Pixels from the right edge to the division text; set in the constructor and read by
	// DrawWidget.
	float _rate_from_right;
};

GLView_zpTremoloView::GLView_zpTremoloView(Gui* gui) : GLView_BaseView(INFO.name, 550, 315)
{
	BindHost(gui);
	// Gives the step levels, bias and offset defined values, because the display may ask for the
	// curve before the first port event.
	std::memset(&_lfo, 0, sizeof _lfo);
	// The display is drawn with a fixed period of 4, here and in PortEvent, so the Period control
	// changes the division text but not the drawn curve.
	_lfo.period = 4;
	_lfo.step_count = 8;
	const std::string base = LINE_URI_BASE LUNVASK_PATH;
	const char* u = gui->plugin_uri ? gui->plugin_uri : "";
	// Prefix comparisons: 7 and 12 are the lengths of "/stereo" and "/mono_stereo". Plain "/mono"
	// matches neither, so it gets the mono layout. Adjust the lengths if a suffix changes.
	_stereo = std::strncmp(u, (base + "/stereo").c_str(), base.size() + 7) == 0 ||
	          std::strncmp(u, (base + "/mono_stereo").c_str(), base.size() + 12) == 0;
	const float px = OnePixel(), W = PLUGIN_GUI_WIDTH;
	const LfoColours colours = {PANEL, HIGHLIGHT, STEP, CURVE};

	GLView_Knob* depth = add(new GLView_Knob(0, 100), gui, P_DEPTH, at_top(W - 69, 86), 60);
	depth->SetTooltip("Wet/Dry Mix");
	depth->SetUnitText("%");
	depth->_percent_to_value = mix_percent_to_val;
	depth->_value_to_percent = mix_val_to_percent;
	depth->_reset_on_double_click = true;
	depth->_default_value = 25;
	depth->SetTextScale(7);
	depth->SetColor(KNOB);
	AddSoloButtons(this, gui, P_DEPTH, 100, at_top(W - 69 - 30, 86 + 36), at_top(W - 69 + 30, 86 + 36));
	if (_stereo) {
		CGLView_OffsetKnob* off = add(new CGLView_OffsetKnob(colours, true), gui, P_STEREO_OFFSET, at(W - 44, 68), 40);
		off->_default_value = 0;
		off->SetColor(KNOB);
		CGLView_OffsetKnob::AddCaptions(this, TEXT, at(W - 44, 98), at(W - 44, 38));
	}
	// Makes a button that sets one port to one value. A null label leaves out both caption and
	// tooltip, as the division row needs.
	auto toggle = [&](unsigned port, float value, const char* label, GLPoint c, float size_px) {
		GLView_PresetToggle* t = new GLView_PresetToggle();
		AddChild(t);
		t->Bind(gui);
		t->add_value_pair(port, value);
		if (label) {
			t->SetDecorator(label);
			t->SetTooltip(label);
		}
		t->SetDecoratorTextScale(7);
		t->SetColor(HIGHLIGHT);
		t->SetLocation(c.x, c.y);
		t->SetSize(size_px * px);
		return t;
	};
	const char* const shapes[7] = {"Swell", "Sine", "Triangle", "Tri-Saw", "Swells", "Linear", "Gated"};
	// Shapes 0 to 3 fill the left column and 4 to 6 the right, where k % 4 restarts the rows: k =
	// 5 lands at x = 185, y = 255 - 25 = 230.
	for (int k = 0; k < 7; ++k)
		toggle(P_SHAPE, (float)k, shapes[k], at(k < 4 ? 32 : 185, 255 - 25.0f * (k % 4)), 14);
	_bias = new GLView_Slider(0, 1, false);
	AddChild(_bias);
	_bias->Bind(gui, P_BIAS);
	const GLPoint bc = at(142, 218);
	_bias->SetLocation(bc.x, bc.y);
	_bias->SetSize(14 * px, 76 * px);
	SetUpBiasSlider(_bias, KNOB);
	// Above the chips: left of them it would run into the second shape column.
	GLView_Caption::Add(this, "Steps:", TEXT, 7, at_top(284, 42), ALIGN_START);
	const int counts[8] = {6, 7, 8, 9, 10, 11, 12, 16};
	// Two columns, filled row by row: k = 5 (count 11) is odd, so x = 297, and its row is 5 / 2 =
	// 2, so it lies 60 + 50 = 110 pixels below the top.
	for (int k = 0; k < 8; ++k) {
		GLView_StepChooser* s = new GLView_StepChooser(HIGHLIGHT);
		AddChild(s);
		s->Bind(gui);
		s->add_value_pair(P_STEPS, (float)counts[k]);
		char label[8];
		std::snprintf(label, sizeof label, "%d", counts[k]);
		s->SetDecorator(label);
		const GLPoint c = at_top(k % 2 ? 297 : 272, 60 + 25.0f * (k / 2));
		s->SetLocation(c.x, c.y);
		s->SetSize(16 * px);
	}
	const char* const paths[4] = {"Cut Lows", "Cut Highs", "Cut Hi/Low", "Cut ALL"};
	for (int k = 0; k < 4; ++k)
		toggle(P_PATH, (float)k, paths[k], at_top(336, 60 + 25.0f * k), 14);
	_bpm = add(new GLView_Knob(40, 208), gui, P_BPM, at(91, 115), 50);
	_bpm->SetTooltip("BPM");
	_bpm->SetColor(KNOB);
	const char* const syncs[3] = {"Free Run", "Sync Play", "Host Sync"};
	// The buttons are not in the order of the port's values: the second one writes 2 and the third
	// writes 1, so the index cannot serve as the value.
	const float sync_values[3] = {0, 2, 1};
	for (int k = 0; k < 3; ++k)
		toggle(P_SYNC, sync_values[k], syncs[k], at(32, 80 - 25.0f * k), 14);
	const float divisions[11] = {0.25f, 0.33333f, 0.5f, 0.66666f, 1, 1.5f, 2, 4, 8, 12, 16};
	// Centre of the rightmost division button: 446 in the stereo layout, 476 in mono. The row runs
	// leftwards, shortest period first, so the last button in stereo sits at 446 - 210 = 236.
	const float first = W - (_stereo ? 80 : 50) - 24;
	for (int k = 0; k < 11; ++k)
		toggle(P_PERIOD, divisions[k], nullptr, at(first - 21 * k, 130), 13);
	GLView_Caption::Add(this, "Divisions:", TEXT, 7, at(first - 21 * 10 - 14, 130), ALIGN_END);
	_rate_from_right = _stereo ? 90 : 56;

	const GLPoint d0 = at(150, 43), d1 = at(W - (_stereo ? 104 : 44), 93);
	// The mono variant has no Offset port, so 0 is passed in its place.
	AddLfoDisplay(this, this, colours, _stereo ? P_STEREO_OFFSET : 0, gui, P_OFFSET, P_STEP, 16, d0, d1, 12 * px);
	const struct {
		float l, b, r, t;
	} boxes[3] = {{12, 160, 232, 280}, {240, 150, 420, 280}, {12, 10, 130, 145}};
	for (const auto& bx : boxes) {
		GLView_DecoratorBox* d = new GLView_DecoratorBox();
		AddChild(d);
		// The boxes are listed as edges, while a widget is placed by its centre and full size.
		const GLPoint a = at(bx.l, bx.b), b = at(bx.r, bx.t);
		d->SetLocation((a.x + b.x) / 2, (a.y + b.y) / 2);
		d->SetSize(b.x - a.x, b.y - a.y);
		d->SetColor(PANEL);
	}
}

void GLView_zpTremoloView::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	glColor4f(0.16f, 0.17f, 0.19f, 1);
	du->DrawRect(GL_Right(), 1);
	// Four short bars joining the groups across their gaps (pixels from the
	// left and above the bottom): shapes to steps and path, shapes down to
	// the tempo, shapes down to the LFO display beside the division caption,
	// and steps and path across to the depth knob.
	const struct {
		float x0, y0, x1, y1;
	} bars[4] = {{228, 210, 244, 220}, {66, 141, 76, 164}, {140, 113, 150, 164}, {416, 224, 452, 234}};
	PANEL.Apply();
	for (const auto& r : bars) {
		const GLPoint a = at(r.x0, r.y0), c = at(r.x1, r.y1);
		glPushMatrix();
		glTranslatef((a.x + c.x) / 2, (a.y + c.y) / 2, 0);
		// DrawRect takes half extents around the current origin, hence the move to the bar's
		// centre first.
		du->DrawRect((c.x - a.x) / 2, (c.y - a.y) / 2);
		glPopMatrix();
	}
	glPushMatrix();
	DrawChildrenBase();
	glPopMatrix();
	TEXT.ApplyWithAlphaMod(0.7f);
	const GLPoint b = at(42, 115);
	draw_text_at(du, b.x, b.y, 7 * px, "BPM:", ALIGN_CENTER);
}

void GLView_zpTremoloView::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	glPushMatrix();
	DrawChildren();
	glPopMatrix();
	// With Host Sync the BPM knob is covered; Free Run and Sync Play leave it visible.
	if (get_current_value(P_SYNC) == 1)
		CoverUnused(_bpm, PANEL, true);
	// Shapes without steps get a translucent cover over the step chips. It has to come after
	// DrawChildren to lie on top of them.
	if (!step_shape()) {
		GLColor dim = PANEL;
		dim.ModAlpha(0.7f);
		dim.Apply();
		glPushMatrix();
		const GLPoint c = at_top(285, 97);
		glTranslatef(c.x, c.y, 0);
		du->DrawRightRoundRect(26 * px, 53 * px, 8 * px);
		glPopMatrix();
	}
	const char* text = LfoDivisionText(get_current_value(P_PERIOD));
	TEXT.ApplyWithAlphaMod(0.8f);
	const GLPoint t = at(PLUGIN_GUI_WIDTH - _rate_from_right, 132);
	draw_text_at(du, t.x, t.y, 8 * px, text, ALIGN_START);
}

void GLView_zpTremoloView::PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
	if (!TakeLfoPortEvent(this, P_PHASE, port, size, format, buffer))
		return;
	_lfo.shape = (int)get_current_value(P_SHAPE);
	_lfo.bias = std::min(std::max(get_current_value(P_BIAS), 0.0f), 1.0f);
	// The offset is cyclic, so 1.25 becomes 0.25 and 1 becomes 0. fmod keeps the sign, so a
	// negative offset ends up at 0.
	_lfo.offset = std::min(std::max(std::fmod(get_current_value(P_OFFSET), 1.0f), 0.0f), 1.0f);
	_lfo.period = 4;
	_lfo.step_count = steps();
	// Only the steps in use are copied. A larger count is read just above, so the added steps are
	// filled in the same pass.
	for (int k = 0; k < _lfo.step_count; ++k)
		_lfo.steps[k] = get_current_value(P_STEP + k);
}

} // namespace

int SetBaseView(Gui* gui)
{
	return make_base_view<GLView_zpTremoloView>(gui);
}

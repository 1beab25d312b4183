// Expander/gate GUI: threshold slider with its level meter and the 60 dB
// reduction meter, a scrolling history of the detector level and the gain,
// depth, gate (hysteresis, hold) and expander (mode, ratio, knee) panels,
// time sliders, lookahead lamps, the sidechain switches with the filter's Q
// and frequency, and a momentary bypass.
#include "framework/GLDrawingUtils.h"
#include "framework/GLView_Xcontrols.h"
#include "framework/gui.h"
#include "kembrol/kembrol_ports.h"
#include "widgets/DisplayMessage.h"
#include "widgets/MessagingView.h"
#include "widgets/DynamicsHistory.h"
#include "widgets/DynamicsWidgets.h"

#include <cmath>
#include <stdexcept>

// The processor maps the same #kembrol, #audio, #redux and #samplerate suffixes, so a suffix
// changed on one side must be changed on the other or the messages are no longer recognised. It
// has to stay a chain of string literals, because the lines below append to it by adjacency.
#define KEYS LINE_URI_BASE KEMBROL_PATH

const char* const GUI_URI = KEYS "/gui";
const char* const GUI_NAME = kembrol::INFO.name;
// The view's constructor repeats this size as literals, so change both together.
const int PLUGIN_GUI_WIDTH = 600;
const int PLUGIN_GUI_HEIGHT = 475;

namespace {

using namespace kembrol;

const GLColor KNOB_COLOUR(0.65f, 0.8f, 0.85f, 1);
const GLColor GATE_KNOB_COLOUR(0.67f, 0.6f, 0.43f, 1);
const GLColor DEPTH_COLOUR(0.65f, 0.8f, 0.65f, 1);
const GLColor SIDECHAIN_COLOUR(0.8f, 0.8f, 0.8f, 1);
const GLColor LEVEL_COLOUR(0.5f, 0.75f, 0.5f, 1);
// Centres of the gate and expander panels. The knobs are placed relative to them and DrawBase
// draws the panels at them, so moving one moves a panel with its controls.
const GLPoint G = {-0.054f, -0.1f};
const GLPoint EX = {0.816f, -0.1f};

// Logarithmic travel: 5.0106354 is ln(150), so position 0 gives 10 ms, 0.5 about 122 ms and 1
// gives 1500 ms.
float hold_p2v(float p) { return 10.0f * std::exp(p * 5.0106354f); }
// Inverse of hold_p2v. The port allows 0, whose logarithm is not finite, so anything below 10 ms
// is shown at position 0; 50 ms lands at about 0.32.
float hold_v2p(float v) { return std::log(std::max(v, 10.0f) / 10.0f) / 5.0106354f; }
// The factor is ln(100), so the travel runs from 0.2 to 20 ms with 2 ms in the middle; the inverse
// raises the port's lower values to 0.2 first.
float attack_p2v(float p) { return 0.2f * std::exp(p * 4.6051702f); }
float attack_v2p(float v) { return std::log(std::max(v, 0.2f) / 0.2f) / 4.6051702f; }
// The factor is ln(750), for 2 to 1500 ms; the default of 100 ms sits at about 0.59.
float release_p2v(float p) { return 2.0f * std::exp(p * 6.6200733f); }
float release_v2p(float v) { return std::log(std::max(v, 2.0f) * 0.5f) / 6.6200733f; }
// Two decades from 20 to 2000 Hz, which puts the default of 200 Hz at position 0.5.
float freq_p2v(float p) { return 20.0f * std::exp(p * 4.6051702f); }
float freq_v2p(float v) { return std::log(std::max(v, 20.0f) / 20.0f) / 4.6051702f; }

// Listen switches without touch and without taking the mouse.
class GLView_ListenToggle : public GLView_Toggle {
public:
	// Sends the opposite of the present state to the port and does not change the state here.
	void MouseDown(GLPoint, GLPoint) override
	{
		const float v = get_state() ? 0.0f : 1.0f;
		if (_write_function)
			_write_function(_controller, _port, sizeof(float), 0, &v);
	}
};

class LookaheadSelector : public GLView_PresetToggle {
public:
	// Replaces the inherited release handling: letting go only gives up the mouse focus.
	void MouseUp(GLPoint) override { SetMouseFocus(false); }
};

// The detector level (green) and the gain (red) of the last 8 s on the
// 60 dB scale.
class GLView_ExpGateView : public GLView_DynamicsHistory {
public:
	GLView_ExpGateView() : GLView_DynamicsHistory(2, START, 60.0f)
	{
		// Trace 0 is the level; the order is that of START and of the array in setReduxandMeter.
		_trace[0].colour = LEVEL_COLOUR;
		_trace[0].saturation = 1.0f;
	}
	void setReduxandMeter(const float* level, const float* gain, uint32_t n, float rate)
	{
		const float* values[2] = {level, gain};
		add_values(values, n, rate);
	}
	// A black plate reaching 14 pixels beyond the plot on each side.
	void DrawBase() override
	{
		const float px = OnePixel();
		glTranslatef(_location.x, _location.y, 0);
		OPAQUE_BLACK.Apply();
		DrawingUtils()->DrawRoundRect(_half_width + 14 * px, _half_height + 14 * px, 12 * px);
	}
	// The level starts on the top edge (its slots read "no level" as 0 dB
	// until filled, like the gain reads "no reduction" on the bottom).
	static const float START[2];
};
const float GLView_ExpGateView::START[2] = {0.0f, 1.0f};

// The constructor builds the child widgets and ties them to ports. PortEvent then feeds them:
// block messages go to the history, the two meter ports to the meters and other ports to
// set_value. DrawBase paints the panels and captions, while DrawWidget paints the children and
// then whatever depends on current port values, such as the veils.
class GLView_ExpGateBaseView : public GLView_MessagingView {
public:
	explicit GLView_ExpGateBaseView(Gui* gui);
	void DrawBase() override;
	void DrawWidget() override;
	void PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) override;

	LV2_URID _key, _audio_key, _redux_key, _samplerate_key;
	CGLView_MasterThreshSlider* _threshold;
	CGLView_MasterThreshMeter* _level;
	CGLView_ReduxMeter* _meter;
	GLView_ExpGateView* _history;
	GLView_Knob *_hysteresis, *_hold, *_ratio, *_knee;
	GLView_Slider *_q, *_freq;
	GLView_Toggle *_filter, *_external, *_listen;
	LookaheadSelector* _lookahead[3];
};

GLView_ExpGateBaseView::GLView_ExpGateBaseView(Gui* gui) : GLView_MessagingView("VI-VI Revivura / Voro", 600, 475)
{
	BindHost(gui);
	// Comes before the urid calls, which go through the same messenger.
	_msg.init(gui, KEYS);
	_key = _msg.urid(KEYS "#kembrol");
	_audio_key = _msg.urid(KEYS "#audio");
	_redux_key = _msg.urid(KEYS "#redux");
	_samplerate_key = _msg.urid(KEYS "#samplerate");

	// Bypasses through depth rather than the processing switch: at 0 dB neither the gate nor the
	// expander has any reduction to apply, so the gain settles at 1.
	add_corner_button(this, gui, {{P_DEPTH, 0.0f}}, "Momentary Bypass");

	_threshold = new CGLView_MasterThreshSlider();
	AddChild(_threshold);
	setup_threshold_slider(_threshold, gui, P_THRESHOLD);
	_threshold->SetLocation(GL_Left() + 0.15f, 0);

	_level = new CGLView_MasterThreshMeter();
	AddChild(_level);
	_level->SetWidth(0.05f);
	_level->SetHeight(1.513f);
	_level->SetColor(PANEL_SAGE);
	_level->SetLocation(GL_Left() + 0.366f, 0);

	_meter = new CGLView_ReduxMeter(REDUX_SCALE_60);
	AddChild(_meter);
	_meter->SetSize(0.05f, 0.59f);
	_meter->SetLocation(-0.787f, 0.46f);

	_history = new GLView_ExpGateView();
	AddChild(_history);
	_history->SetSize(1.71f, 0.504f);
	_history->SetLocation(0.255f, 0.46f);

	// The last argument here and in the calls below equals the port's default in the port table.
	GLView_Xknob* depth = add_dynamics_value(this, new GLView_Xknob(0, 60), gui, P_DEPTH, "Depth", "Depth (dB)",
	                                         DEPTH_COLOUR, 0.3f, 0.3f, -0.63f, -0.06f, 12);
	depth->SetTextScale(9);
	_hysteresis = add_dynamics_value(this, new GLView_Xknob(0, 12), gui, P_HYSTERESIS, "Gate Hysteresis", "Hysteresis",
	                                 GATE_KNOB_COLOUR, 0.25f, 0.25f, G.x + 0.18f, G.y + 0.04f, 4);
	_hold = add_dynamics_value(this, new GLView_Xknob(10, 1500), gui, P_HOLD, "Gate Hold", "Hold (ms)",
	                           GATE_KNOB_COLOUR, 0.25f, 0.25f, G.x - 0.18f, G.y + 0.04f, 50);
	// The two conversions are inverses and must be replaced as a pair, or the knob's position and
	// its value would disagree.
	_hold->_percent_to_value = hold_p2v;
	_hold->_value_to_percent = hold_v2p;
	add_dynamics_toggle(this, new GLView_Toggle(), gui, P_MODE, "Expander Mode", OPAQUE_GREEN, EX.x - 0.35f,
	                    EX.y + 0.15f);
	_ratio = add_dynamics_value(this, new GLView_Xknob(1, 6), gui, P_RATIO, "Expander Ratio", "Ratio", KNOB_COLOUR,
	                            0.25f, 0.25f, EX.x - 0.18f, EX.y + 0.04f, 2);
	_knee = add_dynamics_value(this, new GLView_Xknob(0, 20), gui, P_KNEE, "Expander Knee", "Knee (dB)", KNOB_COLOUR,
	                           0.25f, 0.25f, EX.x + 0.18f, EX.y + 0.04f, 3);
	GLView_Slider* attack = add_dynamics_value(this, new GLView_Slider(0.2f, 20, true), gui, P_ATTACK,
	                                           "Attack Time (ms)", "Attack (ms)", KNOB_COLOUR, 0.52f, 0.1f, -0.49f,
	                                           -0.4f, 1);
	attack->_percent_to_value = attack_p2v;
	attack->_value_to_percent = attack_v2p;
	GLView_Slider* release = add_dynamics_value(this, new GLView_Slider(2, 1500, true), gui, P_RELEASE,
	                                            "Release Time (ms)", "Release (ms)", KNOB_COLOUR, 0.65f, 0.1f, 0.1945f,
	                                            -0.4f, 100);
	release->_percent_to_value = release_p2v;
	release->_value_to_percent = release_v2p;
	// The port is continuous from 0 to 40 ms, but only three settings are offered here. The
	// processor caps the delay at 2047 samples: 20 ms is 1920 samples at 96 kHz, but 3840 at 192
	// kHz, which is held at 2047.
	const struct {
		float value, x;
		const char* tip;
	} lamps[3] = {{0.0f, 0.689f, "No Lookahead"}, {5.0f, 0.879f, "5ms Lookahead"}, {20.0f, 1.069f, "20ms Lookahead"}};
	for (int i = 0; i < 3; ++i) {
		LookaheadSelector* b = new LookaheadSelector();
		AddChild(b);
		b->Bind(gui);
		b->add_value_pair(P_LOOKAHEAD, lamps[i].value);
		b->SetTooltip(lamps[i].tip);
		b->SetSize(0.1f, 0.1f);
		b->SetColor(KNOB_COLOUR);
		b->SetLocation(lamps[i].x, -0.4f);
		_lookahead[i] = b;
	}
	_filter = add_dynamics_toggle(this, new GLView_SidechainToggle(P_LISTEN), gui, P_FILTER_ON, "Sidechain In",
	                              OPAQUE_GREEN, -0.715f, -0.67f);
	_external = add_dynamics_toggle(this, new GLView_SidechainToggle(P_LISTEN), gui, P_EXTERNAL, "Ext Sidechain",
	                                OPAQUE_GREEN, 0.577f, -0.67f);
	// With listen on, the processor fades the output from the gated audio to the detector signal,
	// after the filter if that is on.
	_listen = add_dynamics_toggle(this, new GLView_ListenToggle(), gui, P_LISTEN, "Sidechain Listen", OPAQUE_YELLOW,
	                              -0.177f, -0.67f);
	// Width and centre are worked out from the two ends, 0.75 and 1.141, leaving room for the "Q:"
	// caption that DrawBase ends at 0.728. The frequency slider does the same with -0.324 and
	// 0.623.
	_q = add_dynamics_value(this, new GLView_Slider(0.5f, 10, true), gui, P_FILTER_Q, "Sidechain Q", nullptr,
	                        SIDECHAIN_COLOUR, 1.141f - 0.75f, 0.1f, (0.75f + 1.141f) / 2, -0.85f, 1);
	_freq = add_dynamics_value(this, new GLView_Slider(20, 2000, true), gui, P_FILTER_FREQ, "Sidechain Freq", nullptr,
	                           SIDECHAIN_COLOUR, 0.623f + 0.324f, 0.1f, (0.623f - 0.324f) / 2, -0.85f, 200);
	_freq->_percent_to_value = freq_p2v;
	_freq->_value_to_percent = freq_v2p;
}

void GLView_ExpGateBaseView::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	// Runs a drawing step with its origin at (x, y) and restores the matrix afterwards, so that no
	// step shifts the next.
	auto at = [&](float x, float y, auto draw) {
		glPushMatrix();
		glTranslatef(x, y, 0);
		draw();
		glPopMatrix();
	};
	at(G.x, G.y, [&] { PANEL_OLIVE.Apply(); du->DrawRoundRect(0.35f, 0.19f, 12 * px); });
	at(EX.x, EX.y, [&] { PANEL_OLIVE.Apply(); du->DrawRoundRect(0.35f, 0.19f, 12 * px); });
	// The rim behind the mode toggle, using the same offsets from EX as the constructor.
	at(EX.x - 0.35f, EX.y + 0.15f, [&] { PANEL_OLIVE.Apply(); du->DrawOval(0.08f, 0.08f); });
	at(EX.x - 0.394f, EX.y + 0.065f, [&] {
		glRotatef(90, 0, 0, 1);
		glColor4f(0.5f, 0.5f, 0.35f, 0.8f);
		glScalef(8.3f * px, 10 * px, 1);
		du->DrawText("Expander", ALIGN_END);
	});
	OPAQUE_BLACK.ApplyWithAlphaMod(0.7f);
	draw_text_at(du, -1.025f, -0.845f, 10 * px, 9 * px, "Input", ALIGN_CENTER);
	for (GLView* t : {(GLView*)_filter, (GLView*)_listen, (GLView*)_external})
		at(t->_location.x, t->_location.y, [&] { PANEL_OLIVE.Apply(); du->DrawOval(0.08f, 0.08f); });
	at(0.198f, -0.77f, [&] { PANEL_OLIVE.Apply(); du->DrawRoundRect(0.975f, 0.165f, 12 * px); });
	// Centred on the middle lamp and wide enough for its neighbours, which lie 0.19 to either
	// side.
	at(_lookahead[1]->_location.x, _lookahead[1]->_location.y - 10 * px, [&] {
		PANEL_OLIVE.Apply();
		du->DrawRoundRect(0.26f + 6 * px, 0.05f + 16 * px, 0.05f + 3 * px);
		OPAQUE_BLACK.ApplyWithAlphaMod(0.8f);
		glTranslatef(0, -0.05f - 3 * px, 0);
		glScalef(7 * px, 7 * px, 1);
		du->DrawText("Lookahead", ALIGN_CENTER);
	});
	// Set again because the panels drawn since have changed the current colour.
	OPAQUE_BLACK.ApplyWithAlphaMod(0.7f);
	draw_text_at(du, -1.025f, -0.92f, 10 * px, 9 * px, "Thresh", ALIGN_CENTER);
	draw_text_at(du, -0.65f, -0.672f, 8 * px, 8 * px, "SC Filter", ALIGN_START);
	draw_text_at(du, -0.126f, -0.672f, 8 * px, 8 * px, "Sidechain Listen", ALIGN_START);
	draw_text_at(du, 0.627f, -0.672f, 8 * px, 8 * px, "External SC", ALIGN_START);
	draw_text_at(du, 0.728f, -0.85f, 8 * px, 8 * px, "Q:", ALIGN_END);
	draw_text_at(du, -0.35f, -0.85f, 8 * px, 8 * px, "Frequency:", ALIGN_END);
	glPushMatrix();
	// Follows the panels so that the children's bases lie on top of them.
	DrawChildrenBase();
	glPopMatrix();
	du->DrawRectangularReflection(_half_width + 14 * px, _half_height + 14 * px, 12 * px, true);
}

void GLView_ExpGateBaseView::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	glPushMatrix();
	// Comes before the veils, which have to cover the finished knobs and sliders.
	DrawChildren();
	glPopMatrix();
	// Paint only: nothing here disables the control underneath.
	auto veil = [&](GLView* v) {
		glPushMatrix();
		glTranslatef(v->_location.x, v->_location.y, 0);
		PANEL_OLIVE.ApplyWithAlphaMod(0.6f);
		du->DrawOval(0.14f, 0.14f);
		glPopMatrix();
	};
	// The knobs of the law that is not in use are veiled.
	if (get_current_value(P_MODE) != 0.0f) {
		veil(_hysteresis);
		veil(_hold);
	}
	// Shows the switch, not the signal in use: the processor also needs the sidechain input to be
	// connected.
	if (get_current_value(P_EXTERNAL) != 0.0f) {
		OPAQUE_RED.ApplyWithAlphaMod(0.6f);
		draw_text_at(du, -0.619f, 0.697f, 9 * px, 9 * px, "Ext SC", ALIGN_START);
	}
	if (get_current_value(P_MODE) == 0.0f) {
		veil(_knee);
		veil(_ratio);
	}
	if (get_current_value(P_FILTER_ON) == 0.0f)
		for (GLView* s : {(GLView*)_freq, (GLView*)_q}) {
			glPushMatrix();
			glTranslatef(s->_location.x, s->_location.y, 0);
			PANEL_OLIVE.ApplyWithAlphaMod(0.6f);
			du->DrawRoundRect(s->_half_width, s->_half_height, 12 * px);
			glPopMatrix();
		}
}

// Limits to 0..1, so 1.7 gives 1 and -0.2 gives 0. A NaN fails the first comparison and gives 0
// too.
float clamp01(float v)
{
	return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

void GLView_ExpGateBaseView::PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
	if (_msg.is_message(format)) {
		// The positions here fix the meaning of values[0] to values[2] below.
		const LV2_URID keys[3] = {_samplerate_key, _audio_key, _redux_key};
		const LV2_Atom* values[3] = {};
		if (!_msg.read(buffer, size, _key, keys, values, 3))
			return;
		// Left unset: the condition below reads rate only after integer() has succeeded, and the
		// two lengths only once both pointers are known to be non-null.
		int32_t rate;
		uint32_t na, ng;
		const float* level = _msg.floats(values[1], &na);
		const float* gain = _msg.floats(values[2], &ng);
		// Both vectors come from the same block: one of another length is ignored.
		if (_msg.integer(values[0], &rate) && rate > 0 && level && gain && na == ng)
			_history->setReduxandMeter(level, gain, na, (float)rate);
		// Also reached by a message that was ignored, so an atom is never taken for a plain float
		// below.
		return;
	}
	// Format 0 is the plain float of a control port; other formats and short buffers are dropped
	// before the read.
	if (format != 0 || size < sizeof(float))
		return;
	const float v = *(const float*)buffer;
	if (port == P_GAIN)
		_meter->value = clamp01(v);
	else if (port == P_PEAK)
		_level->value = clamp01(v);
	else
		set_value(port, v, true);
}

} // namespace

// Outside the unnamed namespace, so that it can be linked from other source files.
int SetBaseView(Gui* gui)
{
	return make_base_view<GLView_ExpGateBaseView>(gui);
}

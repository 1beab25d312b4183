// Console compressor GUI: threshold slider with its level meter and the
// reduction meter, a scrolling reduction history fed by the DSP's display
// messages, the knobs and time sliders, the sidechain switches and its
// one-band equaliser with a draggable handle, presets and a momentary bypass.
#include "framework/GLDrawingUtils.h"
#include "framework/GLView_Xcontrols.h"
#include "framework/gui.h"
#include "morvick/morvick_ports.h"
#include "widgets/DisplayMessage.h"
#include "widgets/MessagingView.h"
#include "widgets/DynamicsHistory.h"
#include "widgets/DynamicsWidgets.h"
#include "widgets/ParametricEQ.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

// Must give the same strings as the processor's LINE_URI(MORVICK_KEYS), or the view will not
// recognise its messages.
#define KEYS LINE_URI_BASE MORVICK_KEYS

const char* const GUI_URI = LINE_URI_BASE MORVICK_PATH "/gui";
const char* const GUI_NAME = morvick::INFO.name;
const int PLUGIN_GUI_WIDTH = 600;
const int PLUGIN_GUI_HEIGHT = 475;

namespace {

using namespace morvick;

const GLColor KNOB_COLOUR(0.65f, 0.8f, 0.85f, 1);
const GLColor GAIN_KNOB_COLOUR(0.65f, 0.8f, 0.65f, 1);
// Centres of the ratio and knee panel (P1) and of the attack and release panel (P2). The
// constructor places the controls from them and DrawBase the backgrounds, so both move together.
const GLPoint P1 = {0.51f, 0.145f};
const GLPoint P2 = {-0.21f, 0.055f};

// 4.6051702 is ln 100, so travel 0..1 covers 1..100. Squaring p spreads out the low ratios: half
// travel gives exp(0.25 * 4.605) = 3.16.
float ratio_p2v(float p) { return std::exp(p * p * 4.6051702f); }
// Inverse of ratio_p2v. Holding v at 1 or more keeps the logarithm from going negative under the
// square root.
float ratio_v2p(float v) { return std::sqrt(std::log(std::max(v, 1.0f)) / 4.6051702f); }
// Covers 1 to 30 dB, as 3.4011974 is ln 30; half travel is 5.48. The port also takes 0, which
// knee_v2p shows at the bottom of the travel.
float knee_p2v(float p) { return std::exp(p * 3.4011974f); }
float knee_v2p(float v) { return std::log(std::max(v, 1.0f)) / 3.4011974f; }
// Covers 0.1 to 100 ms in equal ratios, with 3.16 in the middle. An attack of 0 from the host is
// shown at the lowest position.
float attack_p2v(float p) { return 0.1f * std::exp(p * 6.9077554f); }
float attack_v2p(float v) { return std::log(std::max(v, 0.1f) / 0.1f) / 6.9077554f; }
// Covers 5 to 500 ms in equal ratios; half travel is 50.
float release_p2v(float p) { return 5.0f * std::exp(p * 4.6051702f); }
float release_v2p(float v) { return std::log(std::max(v, 5.0f) / 5.0f) / 4.6051702f; }

// The reduction of the last 8 s; grid lines at the reduction meter's marks.
class GLView_ReduxView : public GLView_DynamicsHistory {
public:
	GLView_ReduxView() : GLView_DynamicsHistory(1, START, 15.0f) {}
	// The base class takes an array of traces, so the single pointer is passed as an array of one.
	void setReduxandMeter(const float* values, uint32_t n, float rate) { add_values(&values, n, rate); }
	void DrawBase() override;
	static const float START[1];
};

const float GLView_ReduxView::START[1] = {1.0f};   // the trace starts on the bottom edge

void GLView_ReduxView::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hw = _half_width, hh = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	OPAQUE_BLACK.Apply();
	du->DrawRoundRect(hw + 8 * px, hh + 8 * px, 12 * px);
	for (float d : {0.0f, -3.0f, -6.0f, -9.0f, -15.0f}) {
		glPushMatrix();
		glTranslatef(0, hh - 2 * hh * redux_val_to_percent(db_to_co(d), 15.0f), 0);
		OPAQUE_WHITE.ApplyWithAlphaMod(0.2f);
		du->DrawRect(hw - 4 * px, px);
		glPopMatrix();
	}
}

// The one-band sidechain equaliser: its response over 20 Hz..20 kHz at
// +-12 dB, with a grid, and its handle as the only child.
class GLView_SidechainEQ : public GLView {
public:
	enum { POINTS = 800 };
	explicit GLView_SidechainEQ(uint32_t base) : _base(base)
	{
		_point_count = POINTS;
		// These frequencies must match the scale in curve_at and in the handle's position(): 20 Hz
		// to 20 kHz, logarithmic. Otherwise the handle would leave the curve.
		SetCurveFrequencies(POINTS, 20, 20000);
	}
	void PortValueChanged(uint32_t port) override;
	void DrawBase() override;
	void DrawWidget() override;
	bool ContainsPoint(GLPoint p) override;
	void recompute();
	// The curve in display units at frequency f.
	float curve_at(float f) const;

	// The EQ's on/off port. Type, gain, frequency and Q follow it at +1 to +4, so those five ports
	// must stay consecutive in the port list.
	uint32_t _base;
	// Set by a change of an EQ port and cleared by recompute, so several changes between two
	// frames cost one calculation.
	bool _dirty = true;
	float _curve[POINTS] = {};
};

// The handle that sets gain and frequency by dragging and Q by the wheel. It is bound to the EQ's
// on/off port and reaches the others as _port + 2 to _port + 4. Its place is worked out from the
// display's curve, so it stores no position of its own.
class GLView_SidechainEQGrabber : public GLView_Knob {
public:
	explicit GLView_SidechainEQGrabber(GLView_SidechainEQ* display) : _display(display) {}
	GLPoint position();
	bool ContainsPoint(GLPoint p) override;
	void MouseMoved(GLPoint pixel) override;
	void WheelMoved(float delta) override;
	void PortValueChanged(uint32_t) override { _redraw = true; }
	void DrawBase() override {}
	void DrawWidget() override;
	void DrawTransient() override;
	GLView_SidechainEQ* _display;
};

void GLView_SidechainEQ::PortValueChanged(uint32_t port)
{
	if (port >= _base && port <= _base + 4)
		_dirty = true;
	// Children receive changes of all ports, not just the EQ's five, since they decide for
	// themselves what concerns them.
	for (GLView* v = _first_child; v; v = v->_next)
		v->PortValueChanged(port);
}

void GLView_SidechainEQ::recompute()
{
	_dirty = false;
	float* c = _curve;
	// Cleared before the on/off test, so a switched-off EQ leaves a flat curve rather than the
	// last one.
	ClearCurve(c);
	if (get_current_value(_base) == 0.0f)
		return;
	const int type = (int)(get_current_value(_base + 1) + 0.1f);
	const float g = get_current_value(_base + 2), f = get_current_value(_base + 3), q = get_current_value(_base + 4);
	// The helpers add to the cleared curve in dB. A type without a case leaves it flat; none of
	// those is offered in the view's menu.
	switch (type) {
	case 1: AddLowPass6Curve(c, f); break;
	case 2: AddHighPass6Curve(c, f); break;
	case 3: AddLowPass12Curve(c, f); break;
	case 4: AddHighPass12Curve(c, f); break;
	case 5: AddLowShelf12Curve(c, f, g); break;
	case 6: AddHighShelf12Curve(c, f, g); break;
	case 9: AddPeakCurve(c, f, g, q, 1.0f); break;
	case 10: AddBandPassCurve(c, f, g, q); break;
	case 12: AddNotchCurve(c, f, q); break;
	default: break;
	}
	// Turns dB into display units: 12 dB becomes the half height, the same scale as the grid
	// lines.
	for (float& v : _curve)
		v *= _half_height / 12.0f;
}

float GLView_SidechainEQ::curve_at(float f) const
{
	// Index on the logarithmic scale: 1 kHz gives ln(50) / 6.9078 * 800 = 453. The clamp to 0..799
	// is needed because 20 kHz itself would give 800, one past the end.
	float i = std::log(std::max(f, 1.0f) / 20.0f) / 6.9077554f * POINTS;
	i = i < 0 ? 0 : (i > POINTS - 1 ? POINTS - 1 : i);
	return _curve[(int)i];
}

void GLView_SidechainEQ::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	glTranslatef(_location.x, _location.y, 0);
	glPushMatrix();
	// The backdrop is shifted down, leaving 16 pixels above the display and 28 below, where the
	// handle writes its frequency.
	glTranslatef(0, -6 * px, 0);
	OPAQUE_BLACK.Apply();
	du->DrawRoundRect(_half_width + 20 * px, _half_height + 22 * px, 12 * px);
	glPopMatrix();
	DrawChildrenBase();
}

void GLView_SidechainEQ::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hw = _half_width, hh = _half_height;
	// Has to precede DrawChildren, because the handle reads its height from the curve.
	if (_dirty)
		recompute();
	glTranslatef(_location.x, _location.y, 0);
	const char* labels[5] = {"12", "6", "0", "6", "12"};
	// Signed positions for the lines; the labels beside them show the amounts without a sign.
	const float dbs[5] = {12, 6, 0, -6, -12};
	for (int k = 0; k < 5; ++k) {
		const float y = dbs[k] * hh / 12.0f;
		glPushMatrix();
		glTranslatef(0, y, 0);
		PANEL_SAGE.ApplyWithAlphaMod(0.7f);
		du->DrawRect(hw, px);
		for (int side = 0; side < 2; ++side) {
			glPushMatrix();
			glTranslatef(side ? hw + 0.005f : -hw - 0.005f, 0, 0);
			glScalef(6 * px, 6 * px, 1);
			du->DrawText(labels[k], side ? ALIGN_START : ALIGN_END);
			glPopMatrix();
		}
		glPopMatrix();
	}
	if (get_current_value(_base) != 0.0f) {
		glLineWidth(6);
		glDisable(GL_TEXTURE_2D);
		OPAQUE_WHITE.Apply();
		glBegin(GL_LINE_STRIP);
		// Each point is drawn in the middle of its own column, so the line starts and ends half a
		// step inside the edges.
		const float step = 2 * hw / POINTS;
		for (int i = 0; i < POINTS; ++i) {
			float y = _curve[i];
			// Stops steep curves just past the display's top and bottom, so they run along the
			// edge instead of over the neighbouring controls.
			y = y > hh + 2 * px ? hh + 2 * px : (y < -hh - 2 * px ? -hh - 2 * px : y);
			glVertex2f(-hw + step / 2 + i * step, y);
		}
		glEnd();
		glLineWidth(1);
	}
	glDisable(GL_TEXTURE_2D);
	glBegin(GL_QUADS);
	for (int side = 0; side < 2; ++side) {
		// Black strips that fade to transparent towards the inside, so the curve's ends dissolve
		// at the sides. They are drawn after the curve to cover it and before the handle to leave
		// that clear.
		const float edge = side ? hw : -hw, inner = side ? hw - 0.02f : -hw + 0.02f;
		glColor4f(0, 0, 0, 1);
		glVertex2f(edge, -hh - 0.05f);
		glVertex2f(edge, hh + 0.05f);
		glColor4f(0, 0, 0, 0);
		glVertex2f(inner, hh + 0.05f);
		glVertex2f(inner, -hh - 0.05f);
	}
	glEnd();
	DrawChildren();
	// The same shift as the backdrop in DrawBase, so the reflection lines up with it.
	glTranslatef(0, -6 * px, 0);
	du->DrawRectangularReflection(hw + 16 * px, hh + 22 * px, 8 * px, true);
}

bool GLView_SidechainEQ::ContainsPoint(GLPoint p)
{
	// A quick rejection with a margin of 0.08, which leaves room for a handle that overlaps the
	// edge.
	if (std::fabs(p.x - _location.x) > _half_width + 0.08f || std::fabs(p.y - _location.y) > _half_height + 0.08f)
		return false;
	// Children are placed relative to the display's centre, so the point is converted first. Only
	// a hit on a child counts: empty parts of the display do not claim the mouse.
	GLPoint q = {p.x - _location.x, p.y - _location.y};
	for (GLView* v = _first_child; v; v = v->_next)
		if (v->ContainsPoint(q))
			return true;
	return false;
}

// Horizontal place from the frequency, vertical from the curve rather than the gain port, so the
// handle also sits on the line for types without gain. At 1 kHz, x is 2 * W * 0.566 - W = 0.13 *
// W.
GLPoint GLView_SidechainEQGrabber::position()
{
	const float W = _display->_half_width, H = _display->_half_height;
	// Guards the logarithm below and keeps the handle from leaving the left edge.
	const float f = std::max(get_current_value(_port + 3), 20.0f);
	float y = _display->curve_at(f);
	y = y > H ? H : (y < -H ? -H : y);
	return {2 * W * std::log(f / 20.0f) / 6.9077554f - W, y};
}

bool GLView_SidechainEQGrabber::ContainsPoint(GLPoint p)
{
	// With the EQ off the handle is neither drawn nor available to the mouse.
	if (get_current_value(_port) == 0.0f)
		return false;
	const GLPoint at = position();
	return std::fabs(p.x - at.x) <= _half_width + 0.01f && std::fabs(p.y - at.y) <= _half_width + 0.01f;
}

void GLView_SidechainEQGrabber::MouseMoved(GLPoint pixel)
{
	// With a modifier from the mask held, a drag moves both values at a tenth of the speed.
	float s = _sensitivity;
	if (GetModifiers() & 3u)
		s *= 0.1f;
	float f = get_current_value(_port + 3);
	// Works on the 0..1 logarithmic travel: the current frequency's place plus the mouse movement.
	// Dividing by the window width keeps a drag in proportion when the window is resized.
	float q = s * (pixel.x - _last_mouse.x) * 0.6f * 1200.0f / WindowWidth() +
	          std::log(std::max(f, 20.0f) / 20.0f) / 6.9077554f;
	// The reference point advances only while the result is in range. Past an end the frequency
	// stays at its limit, and it moves again only once the pointer is back beyond the last
	// in-range place.
	if (q >= 0 && q <= 1) {
		_last_mouse.x = pixel.x;
		f = 20.0f * std::exp(q * 6.9077554f);
	} else
		f = q < 0 ? 20.0f : 20000.0f;
	write(_port + 3, f);
	float g = get_current_value(_port + 2);
	// Maps -12..12 dB to 0..1, so 0 dB is 0.5.
	float base = (g + 12) / 24;
	base = base < 0 ? 0 : (base > 1 ? 1 : base);
	// The factor is negative because pixel rows count downwards: dragging up must raise the gain.
	// The reference point for y follows the same range rule as the one for x.
	q = base + s * (pixel.y - _last_mouse.y) * (-1.3f) * 800.0f / WindowHeight();
	if (q >= 0 && q <= 1) {
		_last_mouse.y = pixel.y;
		g = 24 * q - 12;
	} else
		g = q < 0 ? -12.0f : 12.0f;
	write(_port + 2, g);
	char tip[TEXT_LEN];
	std::snprintf(tip, sizeof tip, "%3.1f%.16s", g, _unit_text);
	SetValtip(tip);
}

void GLView_SidechainEQGrabber::WheelMoved(float delta)
{
	const float step = (GetModifiers() & 3u) ? -0.005f : -0.05f;
	const float Q = std::max(get_current_value(_port + 4), 0.1f);
	// Q moves on a logarithmic scale from 0.1 to 10. The step is negative and subtracted, so a
	// positive delta raises Q: one unit multiplies it by exp(0.05 * 4.605) = 1.26, or by 1.02 with
	// a modifier.
	float q = std::log(Q / 0.1f) / 4.6051702f - step * delta;
	q = q < 0 ? 0 : (q > 1 ? 1 : q);
	write(_port + 4, 0.1f * std::exp(q * 4.6051702f));
}

void GLView_SidechainEQGrabber::DrawWidget()
{
	if (get_current_value(_port) == 0.0f)
		return;
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hw = _half_width;
	const GLPoint at = position();
	glPushMatrix();
	glTranslatef(at.x, at.y, 0);
	OPAQUE_WHITE.Apply();
	// Needs the origin at the handle's centre, hence the translation around it.
	draw_handle_face(du, hw, px, _decorator);
	glPopMatrix();
	char text[32];
	std::snprintf(text, sizeof text, "%3.0f", get_current_value(_port + 3));
	glPushMatrix();
	// The frequency is written below the display, directly under the handle, whatever the handle's
	// height.
	glTranslatef(at.x, -0.06f - _display->_half_height, 0);
	glScalef(7 * px, 7 * px, 1);
	OPAQUE_WHITE.Apply();
	du->DrawText(text, ALIGN_CENTER);
	glPopMatrix();
}

void GLView_SidechainEQGrabber::DrawTransient()
{
	if (!IsHighlighted() || get_current_value(_port) == 0.0f)
		return;
	GLDrawingUtils* du = DrawingUtils();
	const GLPoint at = position();
	glTranslatef(at.x, at.y, 0);
	OPAQUE_WHITE.ApplyWithAlphaMod(0.2f + 0.2f * GLDrawingUtils::TimeMultiplier(1000));
	du->DrawOval(_half_height, _half_height);
	du->DrawOval(_half_height - 4 * OnePixel(), _half_height - 4 * OnePixel());
}

// One preset button: its caption, size and horizontal place, then a value for each control port in
// port order. values[k] goes to port 2 + k, so a new port in that range means a new entry in every
// preset.
struct Preset {
	const char* label;
	float w, h, x;
	float values[17];   // ports 2 to 18
};

// Read in port order, Drum Pump is threshold -20, ratio 10, knee 3, depth 3, attack 10, release
// 188, makeup 3, then the switches and the EQ. All four presets end in 0, 0 and so turn the
// external sidechain and listening off.
const Preset PRESETS[4] = {
	{"Vocal/Instr", 0.4f, 0.09f, -0.6f,
	 {-10, 1.977f, 5.958f, 7.485f, 5, 100, 0, 1, 1, 1, 1, 9, 3.96f, 1564.589f, 0.5f, 0, 0}},
	{"Drum Pump (3dB)", 0.5f, 0.08f, -0.1f, {-20, 10, 3, 3, 10, 188, 3, 1, 1, 1, 1, 5, 10, 90.529f, 0.5f, 0, 0}},
	{"Mix Comp (10dB)", 0.5f, 0.08f, 0.45f,
	 {-30, 10, 20, 10, 5, 30, 6, 1, 1, 1, 1, 9, -3.922f, 2006.321f, 0.5f, 0, 0}},
	{"Mix Max (3dB)", 0.4f, 0.09f, 0.95f, {-16, 100, 3, 3, 1, 5, 3, 1, 1, 1, 0, 9, 0.019f, 2703.961f, 0.5f, 0, 0}},
};

class GLView_ConsoleCompBaseView : public GLView_MessagingView {
public:
	explicit GLView_ConsoleCompBaseView(Gui* gui);
	void DrawBase() override;
	void DrawWidget() override;
	void PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) override;

	LV2_URID _key, _redux_key, _samplerate_key;
	CGLView_MasterThreshSlider* _threshold;
	CGLView_MasterThreshMeter* _level;
	CGLView_ReduxMeter* _meter;
	GLView_ReduxView* _history;
	GLView_Toggle* _program;
	GLView_Toggle* _sc_eq;
	GLView_Toggle* _listen;
	GLView_Toggle* _external;
	GLView_SidechainEQ* _eq;
};

GLView_ConsoleCompBaseView::GLView_ConsoleCompBaseView(Gui* gui)
	: GLView_MessagingView("VA-ZE Zadodoz Ovizavozev", 600, 475)
{
	BindHost(gui);
	_msg.init(gui, KEYS);
	// These identifiers have to be mapped before a message arrives, as PortEvent passes them to
	// the reader.
	_key = _msg.urid(KEYS "#morvick");
	_msg.urid(KEYS "#audio");
	_redux_key = _msg.urid(KEYS "#redux");
	_samplerate_key = _msg.urid(KEYS "#samplerate");
	const float px = OnePixel();

	// A depth of 0 caps the reduction at none and a makeup of 0 dB adds no gain. The processing
	// switch stays as it is, and so does the lookahead, so the timing does not shift.
	add_corner_button(this, gui, {{P_DEPTH, 0.0f}, {P_MAKEUP, 0.0f}}, "Momentary Bypass");

	_threshold = new CGLView_MasterThreshSlider();
	AddChild(_threshold);
	setup_threshold_slider(_threshold, gui, P_THRESHOLD);
	_threshold->SetLocation(GL_Left() + 0.15f, 0);

	_level = new CGLView_MasterThreshMeter();
	_level->SetWidth(0.05f);
	_level->SetHeight(1.513f);
	_level->SetColor(PANEL_SAGE);
	_level->SetLocation(GL_Left() + 0.366f, 0);
	AddChild(_level);

	// Meter and history are laid out from their top and bottom edges; the height is the difference
	// and the centre the mean.
	const float meter_top = GL_Top() - 58 * px, meter_btm = 0.42f;
	_meter = new CGLView_ReduxMeter(REDUX_SCALE_15);
	_meter->SetWidth(0.05f);
	_meter->SetHeight(meter_top - meter_btm);
	_meter->SetLocation(-0.787f, (meter_top + meter_btm) / 2);
	AddChild(_meter);

	const float hist_top = GL_Top() - 46 * px - 0.05f, hist_btm = 0.47f - 10 * px;
	_history = new GLView_ReduxView();
	_history->SetWidth(1.71f);
	_history->SetHeight(hist_top - hist_btm);
	_history->SetLocation(0.255f, (hist_top + hist_btm) / 2);
	AddChild(_history);

	add_dynamics_value(this, new GLView_Xknob(0, 15), gui, P_DEPTH, "Depth", "Depth (dB)", GAIN_KNOB_COLOUR, 0.25f,
	                   0.25f, GL_Left() + 109 * px + 0.125f, 0.15f, 7.5f);
	add_dynamics_value(this, new GLView_Xknob(0, 12), gui, P_MAKEUP, "Makeup Gain", "Makeup", GAIN_KNOB_COLOUR, 0.25f,
	                   0.25f, GL_Right() - 24 * px - 0.125f, 0.15f, 0.0f);
	GLView_Xknob* ratio = add_dynamics_value(this, new GLView_Xknob(1, 100), gui, P_RATIO, "Ratio", "Ratio",
	                                         KNOB_COLOUR, 0.25f, 0.25f, P1.x - 0.15f, P1.y + 0.035f, 3.0f);
	// The curve functions replace the control's own mapping between travel and value, and must be
	// set as a pair. The same holds for knee, attack and release below.
	ratio->_percent_to_value = ratio_p2v;
	ratio->_value_to_percent = ratio_v2p;
	ratio->SetTextScale(8);
	GLView_Xknob* knee = add_dynamics_value(this, new GLView_Xknob(1, 30), gui, P_KNEE, "Knee", "Knee (dB)",
	                                        KNOB_COLOUR, 0.25f, 0.25f, P1.x + 0.15f, P1.y + 0.035f, 5.0f);
	knee->_percent_to_value = knee_p2v;
	knee->_value_to_percent = knee_v2p;
	knee->SetTextScale(8);
	_program = add_dynamics_toggle(this, new GLView_Toggle(), gui, P_PROGRAM, "Program Dependent", OPAQUE_GREEN,
	                               P2.x - 0.3f, P2.y - 0.295f);
	// The slider begins at 0.1 ms because its logarithmic scale cannot include 0, although the
	// port accepts it.
	GLView_Slider* attack = add_dynamics_value(this, new GLView_Slider(0.1f, 100, true), gui, P_ATTACK,
	                                           "Attack Time (ms)", "Attack (ms)", KNOB_COLOUR, 0.52f, 0.1f, P2.x,
	                                           P2.y + 0.16f, 5.0f);
	attack->_percent_to_value = attack_p2v;
	attack->_value_to_percent = attack_v2p;
	attack->SetTextScale(8);
	GLView_Slider* release = add_dynamics_value(this, new GLView_Slider(5, 500, true), gui, P_RELEASE,
	                                            "Release Time (ms)", "Release (ms)", KNOB_COLOUR, 0.52f, 0.1f, P2.x,
	                                            P2.y - 0.09f, 100.0f);
	release->_percent_to_value = release_p2v;
	release->_value_to_percent = release_v2p;
	_sc_eq = add_dynamics_toggle(this, new GLView_SidechainToggle(P_LISTEN), gui, P_EQ_ON, "Sidechain EQ", OPAQUE_GREEN,
	                             0.24f, -0.292f);
	_listen = add_dynamics_toggle(this, new GLView_Toggle(), gui, P_LISTEN, "SC Listen", OPAQUE_YELLOW, 0.712f,
	                              -0.137f);
	_external = add_dynamics_toggle(this, new GLView_SidechainToggle(P_LISTEN), gui, P_EXTERNAL, "External SC",
	                                OPAQUE_RED, 0.24f, -0.137f);

	GLView_ParametricEQSelector* menu = new GLView_ParametricEQSelector(P_EQ_TYPE);
	AddChild(menu);
	menu->SetTooltip("EQ Shape");
	menu->SetSize(0.45f, 0.07f);
	menu->SetLocation(0.91f, -0.292f);
	// The value is the port's type number, not the place in the menu: Bell is the sixth item and
	// writes 9.
	const struct {
		const char* label;
		float value;
	} items[7] = {{"LP 6dB/oct", 1}, {"LP 12dB/oct", 3}, {"HP 12dB/oct", 4}, {"Low Shelf", 5},
	              {"Hi Shelf", 6},   {"Bell", 9},        {"Search", 10}};
	for (const auto& it : items)
		menu->AddItem(it.label, (float)P_EQ_TYPE, it.value, 0.45f);

	const float eq_left = -0.695f, eq_right = GL_Right() - 52 * px;
	const float eq_btm = GL_Btm() + 68 * px + 0.051f, eq_top = -0.45f;
	// Given the first of the five EQ ports; the display finds the others by counting on from it.
	_eq = new GLView_SidechainEQ(P_EQ_ON);
	_eq->SetSize(eq_right - eq_left, eq_top - eq_btm);
	_eq->SetLocation((eq_left + eq_right) / 2, (eq_top + eq_btm) / 2);
	AddChild(_eq);
	GLView_SidechainEQGrabber* handle = new GLView_SidechainEQGrabber(_eq);
	// The handle belongs to the display, not to this view, since its coordinates are relative to
	// the display's centre.
	_eq->AddChild(handle);
	handle->Init(20, 20000);
	// Binding to the on/off port is what makes the handle's port offsets right; bound to the gain
	// or frequency port, it would write to the wrong controls.
	handle->Bind(gui, P_EQ_ON);
	handle->SetUnitText("dB");
	handle->SetSize(22 * px, 22 * px);
	handle->SetSensitivity(0.003f);

	for (const Preset& pr : PRESETS) {
		GLView_PresetButton* b = new GLView_PresetButton();
		AddChild(b);
		b->Bind(gui);
		b->SetLabel(pr.label);
		b->SetSize(pr.w, pr.h);
		b->SetLocation(pr.x, -0.92f);
		// One click writes all seventeen controls, ports 2 to 18, so nothing of the previous
		// setting remains.
		for (int k = 0; k < 17; ++k)
			b->add_value_pair(2 + k, pr.values[k]);
	}
}

void GLView_ConsoleCompBaseView::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	// Takes edges and converts them to the centre and half sizes that the drawing call needs.
	auto panel = [&](float left, float right, float btm, float top, float r) {
		glPushMatrix();
		glTranslatef((left + right) / 2, (btm + top) / 2, 0);
		PANEL_OLIVE.Apply();
		du->DrawRoundRect((right - left) / 2, (top - btm) / 2, r);
		glPopMatrix();
	};
	panel(P2.x - 0.3f, P2.x + 0.3f, P2.y - 0.295f, P2.y + 0.295f, 12 * px);
	glPushMatrix();
	// A round bulge on the panel's lower left corner, behind the program toggle, which the
	// constructor places at this same point.
	glTranslatef(P2.x - 0.3f, P2.y - 0.295f, 0);
	PANEL_OLIVE.Apply();
	du->DrawOval(0.07f, 0.07f);
	glPopMatrix();
	OPAQUE_BLACK.ApplyWithAlphaMod(0.7f);
	draw_text_at(du, _program->_location.x - 20 * px, _program->_location.y, 8 * px, 8 * px, "Pgm:", ALIGN_END);
	panel(P1.x - 0.35f, P1.x + 0.35f, P1.y - 0.205f, P1.y + 0.205f, 12 * px);
	// Taken from the history's own geometry, so the panel grows with it.
	const float hist_top = _history->_location.y + _history->_half_height;
	panel(-0.813f, GL_Right() - 18 * px, -0.836f, hist_top + 28 * px, 12 * px);
	panel(0.168f, GL_Right() - 18 * px, -0.42f, -0.22f, 20 * px);
	OPAQUE_BLACK.ApplyWithAlphaMod(0.7f);
	draw_text_at(du, -1.025f, -0.845f, 10 * px, 9 * px, "Input", ALIGN_CENTER);
	draw_text_at(du, -1.025f, -0.92f, 10 * px, 9 * px, "Thresh", ALIGN_CENTER);
	draw_text_at(du, _sc_eq->_location.x + 12 * px, _sc_eq->_location.y, 8 * px, 8 * px, "Sidechain EQ", ALIGN_START);
	OPAQUE_BLACK.ApplyWithAlphaMod(0.4f);
	draw_text_at(du, _listen->_location.x + 12 * px, _listen->_location.y, 8 * px, 8 * px, "SC Listen", ALIGN_START);
	draw_text_at(du, _external->_location.x + 12 * px, _external->_location.y, 8 * px, 8 * px, "External SC", ALIGN_START);
	glPushMatrix();
	DrawChildrenBase();
	glPopMatrix();
	// Comes after the children's base layer so that the reflection covers the whole panel.
	du->DrawRectangularReflection(_half_width + 14 * px, _half_height + 14 * px, 12 * px, true);
}

void GLView_ConsoleCompBaseView::DrawWidget()
{
	glPushMatrix();
	DrawChildren();
	glPopMatrix();
	// A reminder that the External switch is on. It follows the switch alone and does not show
	// whether a sidechain is connected.
	if (get_current_value(P_EXTERNAL) != 0.0f) {
		OPAQUE_RED.ApplyWithAlphaMod(0.6f);
		draw_text_at(DrawingUtils(), -0.619f, 0.697f, 8 * OnePixel(), 8 * OnePixel(), "Ext SC", ALIGN_START);
	}
}

float clamp01(float v)
{
	// Written so that NaN also ends at 0: it fails the first comparison.
	return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

void GLView_ConsoleCompBaseView::PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
	if (_msg.is_message(format)) {
		// Keys and values are parallel: values[0] receives the sample rate and values[1] the
		// reduction samples.
		const LV2_URID keys[2] = {_samplerate_key, _redux_key};
		const LV2_Atom* values[2] = {};
		if (!_msg.read(buffer, size, _key, keys, values, 2))
			return;
		int32_t rate;
		uint32_t n;
		const float* redux = _msg.floats(values[1], &n);
		// The block is added only if both parts have the expected type; the rate must be positive
		// because the history needs it to place the samples in time.
		if (_msg.integer(values[0], &rate) && redux && rate > 0)
			_history->setReduxandMeter(redux, n, (float)rate);
		return;
	}
	// Format 0 marks a plain float port value. Any other format, or a buffer too short for a
	// float, is dropped before the read below.
	if (format != 0 || size < sizeof(float))
		return;
	const float v = *(const float*)buffer;
	// The two meter ports go straight to their widgets, limited to 0..1; all other ports are
	// stored through set_value.
	if (port == P_REDUX)
		_meter->value = clamp01(v);
	else if (port == P_LEVEL)
		_level->value = clamp01(v);
	else
		set_value(port, v, true);
}

} // namespace

int SetBaseView(Gui* gui)
{
	return make_base_view<GLView_ConsoleCompBaseView>(gui);
}

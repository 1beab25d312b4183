// Three-tap delay GUI: send, output and fine knobs per tap, input filters,
// the feedback matrix, modulation, tempo with tap tempo, nine factory
// presets, and the delay field in which each tap is a puck placed by its
// pan (across) and its time in sixteenths (down).
#include "framework/GLDrawingUtils.h"
#include "framework/GLView_Xcontrols.h"
#include "framework/gui.h"
#include "quenlar/quenlar_ports.h"
#include "widgets/DynamicsWidgets.h"
#include "widgets/LineWidgets.h"
#include "widgets/TapButton.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Builds the delay's window from framework widgets bound to plugin ports and paints the panels
// behind them. Mouse actions become port writes, and incoming values come back through PortEvent,
// which stores them and passes pan, time, snap, host tempo and meter levels on to the parts that
// show them. A puck stands for two ports at once, so it does its own writing and placing instead
// of using the knob's single value. Painting runs in base, widget and transient passes, and the
// pucks appear in the last. Many coordinates stand both in the constructor and in DrawBase, so a
// control and its panel must be moved together.
const char* const GUI_URI = LINE_URI_BASE QUENLAR_PATH "/gui";
const char* const GUI_NAME = quenlar::INFO.name;
const int PLUGIN_GUI_WIDTH = 580;
const int PLUGIN_GUI_HEIGHT = 580;

namespace {

using namespace quenlar;

const GLColor GREEN(0.65f, 0.8f, 0.65f, 1), BLUE(0.65f, 0.8f, 0.85f, 1), CREAM(0.8f, 0.8f, 0.7f, 1),
	FRAME(0.5f, 0.5f, 0.41f, 1);

// Maps travel 0..1 to 500..18000 Hz with a power of 3.5, which gives the low frequencies most of
// the slider: 0.5 yields 500 + 17500 * 0.0884, about 2047 Hz. The clamp at zero matters because a
// negative base with a fractional exponent gives NaN.
float freq_hi_percent_to_val(float p) { return 500 + 17500 * std::pow(std::max(p, 0.0f), 3.5f); }
// Undoes the law above, 2/7 being 1/3.5, so 2047 Hz returns to 0.5. The two must change together
// or the thumb would jump when its value is read back.
float freq_hi_val_to_percent(float v) { return std::pow(std::max((v - 500) / 17500, 0.0f), 2.0f / 7); }
// The same curve over 100..5000 Hz; half travel gives about 533 Hz.
float freq_lo_percent_to_val(float p) { return 100 + 4900 * std::pow(std::max(p, 0.0f), 3.5f); }
float freq_lo_val_to_percent(float v) { return std::pow(std::max((v - 100) / 4900, 0.0f), 2.0f / 7); }

// A 1024-entry law of positions to values, with its exact inverse.
struct Table {
	// Entries have to rise with the index, because inverse looks for the first one above its value
	// and divides by the gap before it.
	float t[1024];
	float forward(float p) const
	{
		p = std::max(0.0f, std::min(1.0f, p));
		// The 1024 entries span 1023 steps, so p = 0.25 gives b = 255.75 and a result three
		// quarters of the way from entry 255 to entry 256. At p = 1 both indices are 1023, which
		// keeps the lookup inside the array.
		const float b = 1023 * p;
		const int i = (int)std::floor(b), j = (int)std::ceil(b);
		return i == j ? t[i] : t[i] + (b - i) * (t[j] - t[i]);
	}
	float inverse(float v) const
	{
		// Linear search for the first entry above v; v then lies between entries i - 1 and i, and
		// the return at the end interpolates between them.
		int i = 1;
		while (i <= 1022 && !(t[i] > v))
			++i;
		// The two ends are flat: a value below t[1] reads as 0, and one at or above t[1022] reads
		// as 1.
		if (i == 1)
			return 0.0f;
		if (i > 1022)
			return 1.0f;
		return ((i - 1) + (v - t[i - 1]) / (t[i] - t[i - 1])) / 1023;
	}
};

const Table& level_table()
{
	// Built on the first call and kept for the life of the program, so later lookups pay only for
	// the table access.
	static const Table table = [] {
		Table l;
		// The first quarter climbs from -70 to -10 dB. Equal ratios of gain are equal steps in dB,
		// so entry 128 is -40 dB.
		const float g0 = db_to_co(-70), g1 = db_to_co(-10);
		for (int i = 0; i < 256; ++i)
			l.t[i] = co_to_db(g0 * std::pow(g1 / g0, i / 256.0f));
		// The other three quarters cover the range around unity more finely, 20 dB over 768 steps.
		// 0 dB is entry 640, about 0.626 of the travel, and the last entry is 9.97 dB.
		for (int i = 256; i < 1024; ++i)
			l.t[i] = -10 + 20.0f * (i - 256) / 768;
		return l;
	}();
	return table;
}
float level_percent_to_val(float p) { return level_table().forward(p); }
float level_val_to_percent(float v) { return level_table().inverse(v); }

const Table& fbk_table()
{
	static const Table table = [] {
		Table l;
		// Unlike the level table this one holds plain gains, not dB. The ratio is the 512th root
		// of the whole span, so 512 equal multiplications lead from -90 dB to -10 dB, reached at
		// half travel.
		const float g0 = db_to_co(-90), ratio = std::pow(db_to_co(-10) / g0, 1.0f / 512);
		for (int i = 0; i < 512; ++i)
			l.t[i] = g0 * std::pow(ratio, (float)i);
		// The upper half rises to -10 + 9.99 * 511 / 512, about -0.03 dB, so the top of the knob
		// gives a gain near 0.997, just under unity.
		for (int i = 512; i < 1024; ++i)
			l.t[i] = db_to_co(-10 + 9.99f * (i - 512) / 512);
		return l;
	}();
	return table;
}
float fbk_percent_to_val(float p) { return fbk_table().forward(p); }
float fbk_val_to_percent(float v) { return fbk_table().inverse(v); }

// The delay field and its pucks.
const float AREA_W = 0.49f, AREA_H = 0.375f;

// A draggable disc that edits a pan port and a time port together. It keeps both as fractions of
// the field and derives its drawing position from them.
class DelayPuck : public GLView_Knob {
public:
	DelayPuck(const char* label, unsigned time_port, unsigned pan_port)
		: _time_port(time_port), _pan_port(pan_port), _y(0.5f), _x(0.5f), _level(0), _snap(false), _label(label)
	{
	}
	// The base and widget passes are left empty since the puck is painted by DrawTransient, and
	// the wheel is ignored because one movement could not say which of the two ports to change.
	void DrawBase() override {}
	void DrawWidget() override {}
	void WheelMoved(float) override {}
	void MouseMoved(GLPoint p) override
	{
		// Either of the two lowest modifier bits slows the drag tenfold.
		const float s = _sensitivity * ((GetModifiers() & 3) ? 0.1f : 1.0f);
		// With the sensitivity of 1/348 set by the view, 87 units of movement add 0.25, which
		// takes a centred puck to pan 45.
		const float px = _x + s * (p.x - _drag_anchor.x);
		float pan = px < 0 ? -90.0f : (px > 1 ? 90.0f : px * 180 - 90);
		// Past an edge the port value is pinned to its limit and this axis's last mouse coordinate
		// stays where it was; the two axes are treated separately.
		if (px >= 0 && px <= 1)
			_last_mouse.x = p.x;
		const float py = _y + s * (p.y - _drag_anchor.y);
		// The full height stands for 16 sixteenths, so a fraction of 0.25 is a time of 4.
		float time = py < 0 ? 0.0f : (py > 1 ? 16.0f : py * 16);
		if (py >= 0 && py <= 1)
			_last_mouse.y = p.y;
		// Both ports are written on each movement, even when one axis has not changed.
		write(_pan_port, pan);
		write(_time_port, time);
	}
	void MouseUp(GLPoint p) override
	{
		// On release the stored fraction takes the snapped place the puck is drawn at, so the next
		// drag starts from there: 0.33 * 16 = 5.28 becomes 5/16. The time port is not written by
		// this step.
		if (_snap)
			_y = std::trunc(16 * _y) / 16;
		GLView_Knob::MouseUp(p);
	}
	void SetLevel(float level) { _level = level; }
	void SetSnap(bool on)
	{
		_snap = on;
		// Placing again at once makes the switch visible without a new time value. _y itself is
		// untouched, so turning snap off brings back the finer position it holds.
		place_y();
	}
	void SetPan(float v)
	{
		// Turns -90..90 into 0..1 and then into the field's own coordinates: pan 45 gives 0.75 and
		// x = 0.245.
		_x = (v + 90) / 180;
		_location.x = AREA_W * 2 * _x - AREA_W;
		apply_mouse_pos_x();
	}
	void SetTime(float t)
	{
		_y = t / 16;
		place_y();
		apply_mouse_pos_y();
	}
	// Paints the level halo behind the puck. DelayArea calls it for its pucks one after another,
	// so the matrix is saved and restored here.
	void DrawLevel()
	{
		GLDrawingUtils* du = DrawingUtils();
		const float grow = 16 * OnePixel() * _level;
		glPushMatrix();
		glTranslatef(_location.x, _location.y, 0);
		// Red is level - 1, and OpenGL clamps a negative component to 0: the halo is green up to
		// level 1 and turns yellow as the level nears 2.
		glColor4f(_level - 1, 1, 0, 0.3f);
		du->DrawOval(_half_width + grow, _half_height + grow);
		glPopMatrix();
	}
	void DrawTransient() override
	{
		GLDrawingUtils* du = DrawingUtils();
		const float px = OnePixel();
		glTranslatef(_location.x, _location.y, 0);
		(IsHighlighted() ? GLColor(1, 1, 0.8f, 1) : GLColor(0.4f, 0.4f, 0.35f, 1)).ApplyWithAlphaMod(0.5f);
		du->DrawOval(_half_width + 2 * px, _half_height + 2 * px);
		CREAM.ApplyWithSaturationMod(IsPressed() ? 1.0f : 0.7f);
		du->DrawOval(_half_width, _half_height);
		glColor4f(0, 0, 0, 0.8f);
		draw_text_at(du, 0, 0, 9 * px, _label, ALIGN_CENTER);
		du->DrawSphericalReflection(_half_width, _half_height);
	}

	unsigned _time_port, _pan_port;
	// _x and _y are fractions of the field, 0 being left and top; _y keeps the time unsnapped
	// while a drag is going on.
	float _y, _x, _level;
	bool _snap;
	// Not owned: the text has to outlive the puck, as the literals given by the view do.
	const char* _label;

private:
	void place_y()
	{
		// Snap rounds down to a whole sixteenth, and the clamp keeps the disc's centre in the
		// field for times outside 0..16. Time 5.7 is drawn at 5/16, y = 0.375 - 0.75 * 0.3125 =
		// 0.1406. Only the drawn place changes, not _y.
		float q = _snap ? std::floor(_y * 16) / 16 : _y;
		q = std::max(0.0f, std::min(1.0f, q));
		_location.y = AREA_H - 2 * AREA_H * q;
	}
};

// The field behind the pucks: it draws the time grid, clips the halos and decides what counts as
// inside. Its children must all be DelayPuck objects, because DrawTransient casts them without a
// check.
class DelayArea : public GLView {
public:
	DelayArea() : _snap(false) {}
	void SetSnap(bool on) { _snap = on; }
	bool ContainsPoint(GLPoint p) override
	{
		// The children are tested in the field's own coordinates, and before the rectangle, so
		// that a puck at the border can still be grabbed by the part that hangs outside.
		TranslatePointIn(p);
		for (GLView* v = _first_child; v; v = v->_next)
			if (v->ContainsPoint(p))
				return true;
		const float px = OnePixel();
		return std::fabs(p.x) < AREA_W + 8 * px && std::fabs(p.y) < AREA_H + 8 * px;
	}
	void DrawBase() override
	{
		GLDrawingUtils* du = DrawingUtils();
		const float px = OnePixel();
		glTranslatef(_location.x, _location.y, 0);
		glColor4f(0.12f, 0.13f, 0.12f, 1);
		du->DrawRoundRect(AREA_W + 16 * px, AREA_H + 16 * px, 16 * px);
		// Sixteen lines from the bottom upwards, 0.046875 apart, one for each sixteenth; the top
		// edge, time 0, gets none. As 16 is a multiple of 4, counting from the bottom marks the
		// same quarters as counting from the top.
		for (int i = 0; i < 16; ++i) {
			const bool quarter = i % 4 == 0;
			glPushMatrix();
			glTranslatef(0, -AREA_H + i * AREA_H / 8, 0);
			(quarter ? OPAQUE_WHITE : softer_green).ApplyWithAlphaMod(_snap ? (quarter ? 0.7f : 0.6f) : 0.3f);
			du->DrawRect(AREA_W - 0.01f, px / 2);
			glPopMatrix();
		}
		OPAQUE_WHITE.ApplyWithAlphaMod(0.4f);
		draw_text_at(du, -0.497f, 0.372f, 8 * px, "L", ALIGN_CENTER);
		draw_text_at(du, 0.497f, 0.372f, 8 * px, "R", ALIGN_CENTER);
		du->DrawRectangularReflection(AREA_W + 16 * px, AREA_H + 16 * px, 16 * px, false);
	}
	void DrawTransient() override
	{
		glTranslatef(_location.x, _location.y, 0);
		// Each row is a half-plane a*x + b*y + d >= 0; together they keep x within AREA_W and y
		// within AREA_H. OpenGL transforms a plane by the matrix current at the call, so the
		// translation has to come first.
		const double planes[4][4] = {{1, 0, 0, AREA_W}, {-1, 0, 0, AREA_W}, {0, 1, 0, AREA_H}, {0, -1, 0, AREA_H}};
		for (int i = 0; i < 4; ++i) {
			glClipPlane(GL_CLIP_PLANE0 + i, planes[i]);
			glEnable(GL_CLIP_PLANE0 + i);
		}
		for (GLView* v = _first_child; v; v = v->_next)
			static_cast<DelayPuck*>(v)->DrawLevel();
		// Clipping ends before the pucks are drawn, so halos are cut at the border while the discs
		// may overlap it.
		for (int i = 0; i < 4; ++i)
			glDisable(GL_CLIP_PLANE0 + i);
		DrawChildrenTransient();
	}
	bool _snap;
};

// Tap tempo: a least-squares fit of the tap times against the tap count;
// a tap whose interval strays more than the tolerance starts a new run.
class GLView_TapToggle : public GLView_TapButton {
public:
	// Copies the write function and controller out of the Gui, so both must be set there before
	// the button is built.
	GLView_TapToggle(const Gui* gui, unsigned port)
		: _write_function(gui->write_function), _controller(gui->controller), _port(port)
	{
		SetTooltip("Tap to set BPM");
	}
	void Tapped(float tempo) override
	{
		// Protocol 0 in LV2 means a plain float control value, hence the size of one float.
		if (_write_function)
			_write_function(_controller, _port, sizeof(float), 0, &tempo);
	}
	void DrawWidget() override
	{
		GLDrawingUtils* du = DrawingUtils();
		const float px = OnePixel(), hw = _half_width, hh = _half_height;
		glTranslatef(_location.x, _location.y, 0);
		du->DrawInsetRect(hw, hh, OPAQUE_BLACK, 0.04f);
		const float shrink = IsPressed() ? 3 * px : 2 * px;
		CREAM.Apply();
		du->DrawRoundRect(hw - shrink, hh - shrink, 0.04f);
		glColor4f(0, 0, 0, 0.8f);
		glPushMatrix();
		glScalef(9 * px, 9 * px, 1);
		du->DrawEtchedText("Tap", ALIGN_CENTER);
		glPopMatrix();
		du->DrawRectangularReflection(hw, hh, 0.04f, false);
	}
	void DrawTransient() override
	{
		if (!IsHighlighted())
			return;
		GLDrawingUtils* du = DrawingUtils();
		const float px = OnePixel();
		glTranslatef(_location.x, _location.y, 0);
		glColor4f(1, 1, 0.8f, 0.1f + 0.1f * GLDrawingUtils::TimeMultiplier(1000));
		// Three nested translucent shapes, each 2 pixels smaller per side, add up to a glow that
		// is strongest in the middle.
		for (int k = 0; k < 3; ++k)
			du->DrawRoundRect(_half_width - 2 * k * px, _half_height - 2 * k * px, 0.04f);
	}

	LV2UI_Write_Function _write_function;
	LV2UI_Controller _controller;
	unsigned _port;
};

// Indexes the columns of PRESETS, so names and columns must stay in the same order.
const char* const PRESET_NAMES[9] = {"Flange", "Double", "Chorus", "Slapback", "Ping Pong",
                                     "Dot 8th", "Syncopate", "Pentode", "Rock Echo"};
const float NA = NAN;   // not written by that preset
// One row per port 0..27, one column per preset.
const float PRESETS[28][9] = {
	{50, 50, 50, 50, NA, NA, NA, NA, NA},
	{0, 0, 0, 0, 0, 0, 0, 0, -15},
	{18000, 6600, 18000, 18000, 18000, 6600.28f, 900, 6600.28f, 18000},
	{100, 100, 100, 100, 100, 114.646f, 150, 114.646f, 111.964f},
	{0, 0, 0, 0, -2.8f, 0, -0.2f, 0, -32},
	{0, 0, 0, 0, 0, 0, 0, 0, 0},
	{-90, 90, -15, -90, -90, -45, 60, -16.172f, -90},
	{0, 0, 0, 0, 2, 3, 1, 5, 0},
	{0.3f, 10, 59, 90, 11, 0, 0, 0, 15.02f},
	{0, 0, 0, -90, -70, -50, -0.2f, -17.2f, 0},
	{0, -1, 0, 0, 0, -30, 0, 0, -40},
	{0, 0, 0, 0, 0, 0, 0, 0, -0.586f},
	{0, 0, 0, 0, 0, 6, 5, 10, 2.5f},
	{0, 15, 60, 0, 0, 0, 7, 0, 0},
	{0, 0, 0, 0, -70, -6, -0.1f, -6, -32},
	{0, 0, 0, 0, 0, 0, 0, 0, 0},
	{90, -90, 15, 90, 90, 45, -60, 13.828f, 90},
	{0, 0, 0, 0, 2, 3, 3, 15, 0},
	{0.4f, 11, 61, 91, 7, 0, 0, 0, 10},
	{-0.2f, -90, -3, -20, -17.3f, -10, 0, 5, 5},
	{10, 0, 16, 0, 0, 6.2f, 17.4f, 6.2f, 3.6f},
	{0, 0, 1, 0, -0.04f, 0, 0, 0, -1},
	{-90, -90, -3, -90, 5, -90, -90, -90, 5},
	{0.998f, 0.42f, 0.5f, 0, 0.9f, 1, 0.81f, 0.82f, 0.74f},
	{0.5f, 0.2f, 0.9f, 0, 0, 0.2f, 0.18f, 0.2f, 0.15f},
	{NA, NA, NA, NA, 59.4f, 176.7f, 120, 176.7f, 135},
	{NA, NA, NA, NA, 0, 1, 1, 1, 0},
	{NA, NA, NA, NA, 1, 1, 1, 1, 0},
};

class GLView_DelayBaseView : public GLView_BaseView {
public:
	explicit GLView_DelayBaseView(Gui* gui);
	void DrawBase() override;
	void DrawWidget() override;
	void PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) override;

	// Shared set-up for the rotary controls. It returns the concrete type, so callers can go on to
	// set fields such as the value law.
	template <class K>
	K* knob(K* k, const Gui* gui, unsigned port, float x, float y, float size, const char* tip, const char* unit,
	        GLColor colour)
	{
		AddChild(k);
		k->Bind(gui, port);
		k->SetLocation(x, y);
		k->SetSize(size);
		k->SetTooltip(tip);
		k->SetUnitText(unit);
		k->SetColor(colour);
		return k;
	}

	// In the order left, centre, right. PortEvent uses the distance from P_METER_L as an index
	// here, so the meter ports must follow the same order.
	DelayPuck* _pucks[3];
	DelayArea* _area;
	// Text shown beside the host switch; it reads 120 until a host tempo arrives.
	char _host_tempo[32];
};

GLView_DelayBaseView::GLView_DelayBaseView(Gui* gui) : GLView_BaseView(INFO.name, 580, 580)
{
	BindHost(gui);
	std::strcpy(_host_tempo, "120");

	GLView_Knob* mix = knob(new GLView_Knob(0, 100), gui, P_MIX, 0.709f, 0.695f, 0.24f, "Wet/Dry Mix", "%", GREEN);
	mix->SetTextScale(8);
	mix->SetDecoratorTextScale(7);
	AddSoloButtons(this, gui, P_MIX, 100, GLPoint(0.709f - 0.12f, 0.695f - 0.12f),
	               GLPoint(0.709f + 0.12f, 0.695f - 0.12f));

	struct Slider {
		unsigned port;
		float min, max, x, y, w;
		const char* decorator;
		const char* tip;
		float (*p2v)(float);
		float (*v2p)(float);
	} sliders[3] = {
		{P_TRIM, -24, 24, 0.709f, 0.47f, 0.35f, "Wet Level Trim (dB)", "Output Trim", nullptr, nullptr},
		{P_HICUT, 500, 18000, -0.709f, 0.725f, 0.37f, "Input High Cut (Hz)", "Input High Cut",
		 freq_hi_percent_to_val, freq_hi_val_to_percent},
		{P_LOCUT, 100, 5000, -0.709f, 0.47f, 0.37f, "Input Low Cut (Hz)", "Input Low Cut", freq_lo_percent_to_val,
		 freq_lo_val_to_percent},
	};
	for (const Slider& s : sliders) {
		GLView_Slider* k = new GLView_Slider(s.min, s.max, true);
		AddChild(k);
		k->Bind(gui, s.port);
		k->SetLocation(s.x, s.y);
		k->SetSize(s.w, 0.08f);
		k->SetDecorator(s.decorator);
		k->SetTooltip(s.tip);
		k->SetColor(GREEN);
		k->_percent_to_value = s.p2v;
		k->_value_to_percent = s.v2p;
		if (s.port == P_TRIM) {
			k->_reset_on_double_click = true;
			k->_default_value = 0;
		}
	}

	const char* const names[3] = {"Left", "Center", "Right"};
	// One column per tap, at x = -0.34, 0 and 0.34; the port is the tap's base plus the row's
	// offset.
	for (int t = 0; t < 3; ++t) {
		const float x = -0.34f + 0.34f * t;
		const unsigned base = TAP_BASE[t];
		char tip[64];
		const struct {
			unsigned off;
			float y;
			const char* what;
		} rows[3] = {{T_IN, 0.789f, "Input"}, {T_OUT, 0.599f, "Output"}, {T_FINE, 0.409f, "Fine"}};
		for (const auto& r : rows) {
			std::snprintf(tip, sizeof tip, "%s %s", names[t], r.what);
			// Input and output knobs run from -70 to 10 dB through the level table, while the fine
			// knob runs from 0 to 100 without it.
			const bool level = r.off != T_FINE;
			GLView_Xknob* k = knob(new GLView_Xknob(level ? -70.0f : 0.0f, level ? 10.0f : 100.0f), gui,
			                       base + r.off, x, r.y, 0.16f, tip, "", level ? GREEN : BLUE);
			if (level) {
				k->_percent_to_value = level_percent_to_val;
				k->_value_to_percent = level_val_to_percent;
			}
			k->_reset_on_double_click = true;
			// Zero serves all three rows: unity gain on the level knobs and no offset on the fine
			// knob.
			k->_default_value = 0;
		}
	}

	const struct {
		unsigned port;
		float min, max, x, y, size;
		const char* tip;
		const char* unit;
		const char* caption;
	} fb[5] = {
		{P_LCR, -1, 1, -0.8f, -0.8f, 0.16f, "LCR Fbk", "", "LR>C<LR"},
		{P_CROSS, -40, 5, -0.45f, -0.8f, 0.16f, "L<>R Fbk", "dB", "L<>R"},
		{P_GLOBAL, 0, 1, 0, -0.77f, 0.26f, "Global Fbk", "", "FEEDBACK"},
		{P_FBK, -40, 5, 0.45f, -0.8f, 0.16f, "Taps Fbk", "dB", "Linear"},
		{P_DAMP, 0, 20, 0.8f, -0.8f, 0.16f, "Taps Damp", "", "Damping"},
	};
	for (const auto& f : fb) {
		GLView_KnobblyKnob* k =
			knob(new GLView_KnobblyKnob(f.min, f.max), gui, f.port, f.x, f.y, f.size, f.tip, f.unit, CREAM);
		// The overall feedback port carries a gain of 0..1, so it gets the table of gains and a dB
		// readout; the neighbours marked dB carry dB already.
		if (f.port == P_GLOBAL) {
			k->_percent_to_value = fbk_percent_to_val;
			k->_value_to_percent = fbk_val_to_percent;
			k->_db_display = true;
			k->SetSensitivity(0.005f);
		}
		// This range is -1..1 with its neutral point in the middle, which is hard to hit by
		// dragging, hence the double click to 0.
		if (f.port == P_LCR) {
			k->_reset_on_double_click = true;
			k->_default_value = 0;
		}
		GLView_Caption::Add(this, f.caption, GLColor(0, 0, 0, 0.8f), 8, GLPoint(f.x, -0.912f), ALIGN_CENTER);
	}

	GLView_Xknob* mod = knob(new GLView_Xknob(0, 1), gui, P_MOD, -0.77f, 0.092f, 0.2f, "Modulation", "", BLUE);
	mod->SetTextScale(8);
	mod->_percent_display = true;
	knob(new GLView_KnobblyKnob(30, 240), gui, P_BPM, -0.77f, -0.381f, 0.18f, "Plugin BPM", "", CREAM);
	const struct {
		unsigned port;
		float x, y;
		const char* tip;
	} toggles[2] = {{P_USE_HOST, -0.77f, -0.516f, "Use Host BPM"}, {P_SNAP, -0.559f, -0.619f, "Snap to 16ths"}};
	for (const auto& t : toggles) {
		GLView_Toggle* g = new GLView_Toggle();
		AddChild(g);
		g->Bind(gui, t.port);
		g->SetLocation(t.x, t.y);
		g->SetSize(0.07f);
		g->SetTooltip(t.tip);
		g->SetColor(GREEN);
	}
	// Drives the same port as the tempo knob above.
	GLView_TapToggle* tap = new GLView_TapToggle(gui, P_BPM);
	AddChild(tap);
	tap->SetLocation(-0.77f, -0.199f);
	tap->SetSize(0.32f, 0.09f);

	_area = new DelayArea();
	AddChild(_area);
	_area->SetLocation(0, -0.175f);
	_area->SetSize(2 * AREA_W, 2 * AREA_H);
	const char* const labels[3] = {"L", "C", "R"};
	for (int t = 0; t < 3; ++t) {
		// The puck is told both port numbers here, since Bind below takes just one.
		DelayPuck* p = new DelayPuck(labels[t], TAP_BASE[t] + T_TIME, TAP_BASE[t] + T_PAN);
		_area->AddChild(p);
		p->Bind(gui, TAP_BASE[t] + T_TIME);
		p->_port = 200;   // placed by PortEvent from both of its ports, not by the knob
		p->SetSize(0.07f);
		p->SetSensitivity(1.0f / 348);
		// The middle of the field, matching the puck's initial fractions of 0.5, until values
		// arrive.
		p->SetLocation(0, 0);
		_pucks[t] = p;
	}

	for (int k = 0; k < 9; ++k) {
		GLView_PresetButton* b = new GLView_PresetButton();
		AddChild(b);
		b->Bind(gui);
		// NaN compares unequal even to itself, so isnan is the test to use. A skipped port keeps
		// its present value: Flange, for one, leaves ports 25 to 27 alone.
		for (unsigned port = 0; port < 28; ++port)
			if (!std::isnan(PRESETS[port][k]))
				b->add_value_pair(port, PRESETS[port][k]);
		b->SetLabel(PRESET_NAMES[k]);
		b->SetDecoratorTextScale(8);
		b->SetLocation(0.77f, 0.178f - 0.097f * k);
		b->SetSize(0.315f, 0.08f);
	}
	// y0 and y1 are the lower and upper edges; the first box thus has its centre at -0.213 and a
	// height of 0.918.
	const struct {
		float x, y0, y1;
	} boxes[2] = {{0.77f, -0.672f, 0.246f}, {-0.77f, -0.056f, 0.241f}};
	for (const auto& b : boxes) {
		GLView_DecoratorBox* d = new GLView_DecoratorBox();
		AddChild(d);
		d->SetLocation(b.x, (b.y0 + b.y1) / 2);
		d->SetSize(0.36f, b.y1 - b.y0);
		d->SetColor(FRAME);
	}
}

// Paints from back to front: background, panels and lettering, then the children, which would be
// covered if they came earlier.
void GLView_DelayBaseView::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	glColor4f(0.25f, 0.26f, 0.24f, 1);
	du->DrawRect(GL_Right(), 1);
	OPAQUE_WHITE.ApplyWithAlphaMod(0.8f);
	draw_text_at(du, 0.77f, 0.27f, 9 * px, "Presets", ALIGN_CENTER);
	draw_text_at(du, -0.77f, -0.106f, 9 * px, "Tempo", ALIGN_CENTER);
	draw_text_at(du, -0.77f, 0.27f, 9 * px, "Modulation", ALIGN_CENTER);
	FRAME.Apply();
	for (float x : {-0.709f, 0.709f}) {
		glPushMatrix();
		glTranslatef(x, 0.6f, 0);
		du->DrawRoundRect(0.22f, 0.26f, 20 * px);
		glPopMatrix();
	}
	// The same three heights as the knob rows in the constructor.
	for (float y : {0.789f, 0.599f, 0.409f}) {
		glPushMatrix();
		glTranslatef(0, y, 0);
		du->DrawRoundRect(0.42f, 0.025f, 0.02f);
		glPopMatrix();
	}
	OPAQUE_WHITE.ApplyWithAlphaMod(0.8f);
	const char* row[3] = {"In", "Out", "Fine"};
	const float ys[3] = {0.789f, 0.599f, 0.409f};
	for (int r = 0; r < 3; ++r) {
		draw_text_at(du, -0.172f, ys[r], 8 * px, row[r], ALIGN_CENTER);
		draw_text_at(du, 0.172f, ys[r], 8 * px, r == 2 ? "(ms)" : "(dB)", ALIGN_CENTER);
	}
	// The letters stand 0.076 left of their knob columns: -0.34 - 0.076 = -0.416.
	draw_text_at(du, -0.416f, 0.325f, 8 * px, "L", ALIGN_CENTER);
	draw_text_at(du, -0.076f, 0.325f, 8 * px, "C", ALIGN_CENTER);
	draw_text_at(du, 0.264f, 0.325f, 8 * px, "R", ALIGN_CENTER);
	FRAME.Apply();
	glPushMatrix();
	glTranslatef(0, -0.175f, 0);
	// Four pixels wider on each side than the panel DelayArea paints, which leaves a thin rim.
	du->DrawRoundRect(AREA_W + 20 * px, AREA_H + 20 * px, 20 * px);
	glPopMatrix();
	// The tempo group: its panel, the frame round the tempo knob and the
	// frames of the host tempo and snap switches.
	glPushMatrix();
	glTranslatef(-0.77f, -0.344f, 0);
	du->DrawRoundRect(0.18f, 0.21f, 12 * px);
	glPopMatrix();
	glColor4f(0, 0, 0, 0.25f);
	glPushMatrix();
	glTranslatef(-0.77f, -0.359f, 0);
	du->DrawRoundRect(0.15f, 0.102f, 8 * px);
	glPopMatrix();
	for (const GLPoint& at : {GLPoint(-0.77f, -0.516f), GLPoint(-0.559f, -0.619f)}) {
		glPushMatrix();
		glTranslatef(at.x, at.y, 0);
		du->DrawRoundRect(0.05f, 0.05f, 3 * px);
		glPopMatrix();
	}
	OPAQUE_WHITE.ApplyWithAlphaMod(0.8f);
	draw_text_at(du, -0.637f, -0.619f, 8 * px, "16th Snap:", ALIGN_END);
	FRAME.Apply();
	glPushMatrix();
	glTranslatef(0, -0.79f, 0);
	du->DrawRoundRect(0.95f, 0.09f, 0.04f);
	// This offset adds to the previous one: -0.79 - 0.122 = -0.912, the height of the feedback
	// captions.
	glTranslatef(0, -0.122f, 0);
	du->DrawRoundRect(0.95f, 0.04f, 0.02f);
	glPopMatrix();
	glPushMatrix();
	glTranslatef(0, -0.77f, 0);
	du->DrawOval(0.1f, 0.1f);
	glPopMatrix();
	glPushMatrix();
	DrawChildrenBase();
	glPopMatrix();
}

void GLView_DelayBaseView::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	const bool host = get_current_value(P_USE_HOST) != 0.0f;
	OPAQUE_WHITE.ApplyWithAlphaMod(0.8f);
	draw_text_at(du, -0.82f, -0.516f, 8 * px, "Host", ALIGN_END);
	OPAQUE_WHITE.ApplyWithAlphaMod(host ? 0.8f : 0.4f);
	draw_text_at(du, -0.72f, -0.516f, 8 * px, _host_tempo, ALIGN_START);
	glPushMatrix();
	DrawChildren();
	glPopMatrix();
	// Drawn after the children so that the veil dims the tap button and the tempo knob while the
	// host tempo is in use. It ends above the host switch and takes no part in mouse handling.
	if (host) {
		glPushMatrix();
		glTranslatef(-0.77f, -0.306f, 0);
		glColor4f(0.25f, 0.26f, 0.24f, 0.6f);
		du->DrawRoundRect(0.17f, 0.16f, 0.05f);
		glPopMatrix();
	}
}

void GLView_DelayBaseView::PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
	// Accepts plain float values only; the size check keeps the read below inside the buffer.
	if (format != 0 || size < sizeof(float))
		return;
	const float v = *(const float*)buffer;
	const bool puck_port = port == P_L_PAN || port == P_L_TIME || port == P_C_PAN || port == P_C_TIME ||
	                       port == P_R_PAN || port == P_R_TIME;
	set_value(port, v, !puck_port && port < P_METER_L);
	// A port matches at most one coordinate of one puck; other ports pass through without effect.
	for (DelayPuck* p : _pucks) {
		if (port == p->_pan_port)
			p->SetPan(v);
		else if (port == p->_time_port)
			p->SetTime(v);
	}
	// The pucks need the switch to place themselves, the area to brighten its grid lines.
	if (port == P_SNAP) {
		for (DelayPuck* p : _pucks)
			p->SetSnap(v != 0.0f);
		_area->SetSnap(v != 0.0f);
	} else if (port == P_HOST_BPM) {
		std::snprintf(_host_tempo, sizeof _host_tempo, "%3.1f", v);
	} else if (port >= P_METER_L && port <= P_METER_R) {
		_pucks[port - P_METER_L]->SetLevel(v);
	}
}

} // namespace

int SetBaseView(Gui* gui)
{
	return make_base_view<GLView_DelayBaseView>(gui);
}

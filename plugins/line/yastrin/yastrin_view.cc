// GUI of the host's EQ: the response of its six bands drawn from the same
// model the processor runs (yastrin_model.h), at the host's sample rate,
// with a handle per band on the total line and a strip of entries per band.
#include "framework/GLDrawingUtils.h"
#include "framework/GLView_OrbelleControls.h"
#include "framework/gui.h"
#include "widgets/DynamicsWidgets.h"
#include "widgets/LineWidgets.h"
#include "yastrin/yastrin_model.h"
#include "yastrin/yastrin_ports.h"

#include <cmath>
#include <cstdio>
#include <cstring>

const char* const GUI_URI = LINE_URI_BASE YASTRIN_PATH "/gui";
const char* const GUI_NAME = "QAV EQ";
// The root view's layout adds up to this width: a 16 unit margin plus six strips at a pitch of
// 130.67 make 800, so a new width needs a new pitch.
const int PLUGIN_GUI_WIDTH = 800;
const int PLUGIN_GUI_HEIGHT = 450;

namespace {

using namespace yastrin;

// Rows 0 to 5 of the response hold one band each, row 6 the product of the enabled bands, row 7
// that of the enabled shelves; ROWS has to stay BANDS + 2.
enum { POINTS = 600, ROWS = 8, ROW_ALL = 6, ROW_SHELVES = 7 };

float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
// The axis is logarithmic: 0 gives 20 Hz, 0.5 about 632 Hz, 1 gives 20000 Hz.
float freq_percent_to_val(float p) { return 20 * std::exp(6.9077554f * p); }
// Clamping before the logarithm keeps zero and negative values out of it and the result within 0
// to 1.
float freq_val_to_percent(float f) { return std::log(clampf(f, 20, 20000) / 20) / 6.9077554f; }
float gain_percent_to_val(float p) { return 40 * p - 20; }
float gain_val_to_percent(float g) { return clampf((g + 20) / 40, 0, 1); }
// Also logarithmic, 0.1 to 10 octaves, with 1 octave in the middle at 0.5.
float bw_percent_to_val(float p) { return 0.1f * std::exp(4.6051702f * clampf(p, 0, 1)); }
// Unlike the frequency map this one does not clamp, so b has to be above zero.
float bw_val_to_percent(float b) { return std::log(b / 0.1f) / 4.6051702f; }

// Enable port of the band whose handle or strip is under the pointer, -1 for none.
int entered_band = -1;

// Takes frequency ports only. The bells' ports lie three apart from 2, so 8 gives (8 - 2) / 3 + 1
// = band 3; this is the inverse of freq_port.
int band_of_port(unsigned freq)
{
	return freq == 0 ? 0 : (freq == 14 ? 5 : (int)(freq - 2) / 3 + 1);
}

// The model's state: the port values each band was last computed from.
struct Zueq {
	float srate;
	BandCoefficients band[BANDS];
	float gain[BANDS], bw[BANDS], freq[BANDS];
};

class GLView_Curve : public GLView {
public:
	GLView_Curve() : _response(nullptr), _dirty(true)
	{
		std::memset(&_eq, 0, sizeof _eq);
		_eq.srate = 48000;
		for (int i = 0; i < POINTS; ++i)
			_freqs[i] = 20 * std::exp(i * 0.011512926f);
	}
	void PortValueChanged(uint32_t p) override
	{
		// Ports 0 to 22 are the controls, the audio ports come after. The switches need no more
		// than this mark, since CalcCurveAt reads them afresh.
		if (p <= 22)
			_dirty = true;
		if (p <= 15) {
			// Here any port of a band may come in, not just its frequency: 13 gives (13 - 2) / 3 +
			// 1 = band 4, whose three ports start at 11.
			const int b = p <= 1 ? 0 : (p >= 14 ? 5 : (int)(p - 2) / 3 + 1);
			const unsigned fp = freq_port(b);
			_eq.freq[b] = get_current_value(fp);
			_eq.gain[b] = get_current_value(fp + 1);
			// A shelf has no bandwidth port. Two past its frequency lies another control: band 1's
			// frequency for the low shelf, the master gain for the high one.
			_eq.bw[b] = kind_of(b) == BELL ? get_current_value(fp + 2) : 1.0f;
			compute(b);
		}
		GLView::PortValueChanged(p);
	}
	// The curve follows the host's rate when the host gave it.
	void use_rate()
	{
		const GuiHostSettings& s = gui_host_settings();
		// Without a rate from the host, or with one of 1000 or less, the curve is computed for
		// 48000 Hz.
		const float rate = s.has_sample_rate && s.sample_rate > 1000 ? s.sample_rate : 48000.0f;
		if (rate != _eq.srate) {
			_eq.srate = rate;
			for (int b = 0; b < BANDS; ++b)
				compute(b);
			_dirty = true;
		}
	}
	// Picks the half height of the plot in dB from the largest gain among the enabled bands: 8 dB
	// gives 10, 12 dB gives 15, 14 dB and up gives 20. DrawEQ compares the result with == to
	// choose its ticks, so a new range needs a case there too.
	float GetGainRange()
	{
		float m = 0;
		for (int b = 0; b < BANDS; ++b)
			if (get_current_value(P_ENABLE + b) != 0.0f)
				m = std::max(m, std::fabs(get_current_value(freq_port(b) + 1)));
		return m < 9 ? 10.0f : (m < 14 ? 15.0f : 20.0f);
	}
	// Fills column i of all rows with linear magnitudes. The bands run in series, so their
	// magnitudes multiply; a band that is off still gets its own row but stays out of both
	// products.
	void CalcCurveAt(float f, int i)
	{
		float all = 1, shelves = 1;
		for (int b = 0; b < BANDS; ++b) {
			const float v = (float)band_magnitude(_eq.band[b], f, _eq.srate);
			_response[b * POINTS + i] = v;
			if (get_current_value(P_ENABLE + b) != 0.0f) {
				all *= v;
				if (b == 0 || b == 5)
					shelves *= v;
			}
		}
		_response[ROW_ALL * POINTS + i] = all;
		_response[ROW_SHELVES * POINTS + i] = shelves;
	}
	void DrawCurve(float hw, float hh)
	{
		const float R = GetGainRange(), u = OnePixel();
		// Has to come before the test of _dirty, because a changed rate sets it.
		use_rate();
		if (_dirty) {
			for (int i = 0; i < POINTS; ++i)
				CalcCurveAt(_freqs[i], i);
			// Turns the magnitudes into heights in place: 2 is 6.02 dB, which on a 10 dB range
			// lies at 0.602 of the half height. It may run only on freshly filled rows, or it
			// would take the logarithm of heights. The floor of 1e-12 keeps log10 from zero. The
			// range is baked in, so whatever changes it has to set _dirty, as the gain and switch
			// ports do.
			for (int k = 0; k < ROWS * POINTS; ++k)
				_response[k] = 20 * std::log10(std::max(_response[k], 1e-12f)) * hh / R;
			_dirty = false;
		}
		// The range follows single bands, but the total can exceed it: two bells of 9 dB at one
		// frequency reach 18 dB on a 15 dB plot.
		clip_to_half_height(hh, u);
		glDisable(GL_TEXTURE_2D);
		const float step = 2 * hw / POINTS;
		const struct {
			int row;
			float width;
			GLColor colour;
		} lines[2] = {{ROW_SHELVES, 5, ContrastColor()}, {ROW_ALL, 8, OPAQUE_WHITE}};
		// The total comes second, so it lies over the shelves' line where they meet.
		for (const auto& l : lines) {
			glLineWidth(l.width);
			l.colour.Apply();
			glBegin(GL_LINE_STRIP);
			for (int i = 0; i < POINTS - 1; ++i)
				glVertex2f(-hw + (i + 0.5f) * step, _response[l.row * POINTS + i]);
			glEnd();
		}
		glLineWidth(1);
		glEnable(GL_TEXTURE_2D);
		unclip_half_height();
	}
	void DrawEQ()
	{
		static const float ticks[13] = {20, 16, 12, 9, 6, 3, 0, -3, -6, -9, -12, -16, -20};
		static const char* const texts[13] = {"20", "16", "12", "9", "6", "3", "0", "3", "6", "9", "12", "16", "20"};
		const float hw = _half_width, hh = _half_height, u = OnePixel(), R = GetGainRange();
		// The table is symmetric, so skipping as many ticks at both ends fits the range: 15 dB
		// starts at index 2 and runs from 12 to -12, 10 dB starts at index 3 and runs from 9 to
		// -9.
		const int first = R == 20 ? 0 : (R == 15 ? 2 : 3), last = 12 - first;
		const GLColor C(0.8f, 0.8f, 0.7f, 1);
		glDisable(GL_TEXTURE_2D);
		C.ApplyWithAlphaMod(0.4f);
		for (int t = first; t <= last; ++t) {
			const float y = ticks[t] * hh / R, s = ticks[t] == 0 ? 2.0f : 1.0f;
			glRectf(-hw, y - u * s, hw, y + u * s);
		}
		// Drawn between the grid and the labels, and before DrawChildren, so the handles find the
		// heights of this frame.
		DrawCurve(hw, hh);
		glEnable(GL_TEXTURE_2D);
		C.Apply();
		GLDrawingUtils* du = DrawingUtils();
		for (int t = first; t <= last; ++t) {
			const float y = ticks[t] * hh / R;
			draw_text_at(du, -hw - 3 * u, y, 8 * u, texts[t], ALIGN_END);
			draw_text_at(du, hw + 3 * u, y, 8 * u, texts[t], ALIGN_START);
		}
	}
	// Only the handles count as a hit. The margin of 0.08 keeps those at the plot's edge within
	// reach. A point inside the margin but on no handle clears entered_band; one farther out
	// returns first and leaves a value that a strip has set.
	bool ContainsPoint(GLPoint p) override
	{
		TranslatePointIn(p);
		if (std::fabs(p.y) - 0.08f > _half_height || std::fabs(p.x) - 0.08f > _half_width)
			return false;
		for (GLView* v = _first_child; v; v = v->_next)
			if (v->ContainsPoint(p))
				return true;
		entered_band = -1;
		return false;
	}
	void DrawBase() override
	{
		glTranslatef(_location.x, _location.y, 0);
		DrawChildrenBase();
	}
	void DrawWidget() override
	{
		glTranslatef(_location.x, _location.y, 0);
		DrawEQ();
		DrawChildren();
	}
	void DrawTransient() override
	{
		glTranslatef(_location.x, _location.y, 0);
		DrawChildrenTransient();
	}

	Zueq _eq;
	float _freqs[POINTS];
	// ROWS times POINTS floats, row after row, borrowed from the root view, which sets the pointer
	// after construction and before anything is drawn.
	float* _response;
	bool _dirty;

private:
	// Reads the stored settings, so the callers update those, or the rate, first.
	void compute(int b)
	{
		_eq.band[b] = band_coefficients(kind_of(b), _eq.freq[b], _eq.gain[b], _eq.bw[b], _eq.srate);
	}
};

std::string note_name(float f)
{
	static const char* const notes[12] = {"A", "Bb", "B", "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab"};
	// Raises the frequency by a quarter tone, which puts the border between two notes halfway: 440
	// Hz becomes about 453, above note 69 but below note 70 at 466, and gives A4.
	const double fp = f * 1.029302236643492;
	int n = 21;
	// Runs one past 108 so that higher frequencies end on 109 and get no name; low ones stay at 21
	// and get none either.
	for (int m = 21; m <= 109; ++m) {
		if (440 * std::pow(2.0, (m - 69) / 12.0) < fp)
			n = m;
		else
			break;
	}
	if (n < 22 || n > 108)
		return "";
	char text[16];
	// Octaves change at C: note 60 gives (60 - 24) / 12 + 1 = 4. Notes 22 and 23 need the case of
	// their own, as the division rounds toward zero and would put them in octave 1.
	std::snprintf(text, sizeof text, "%s%d", notes[(n - 21) % 12], n < 24 ? 0 : (n - 24) / 12 + 1);
	return text;
}

// A handle that writes the frequency port it is bound to and the gain port after it when dragged,
// and a bell's bandwidth port, two further on, when the wheel turns.
class GLView_CurveGrabber : public GLView_Knob {
public:
	GLView_CurveGrabber(const Gui* gui, unsigned freq, float* response)
		: GLView_Knob(20, 20000), _response(response), _band(band_of_port(freq))
	{
		Bind(gui, freq);
	}
	// The cast is unchecked: a handle must be a child of a GLView_Curve and of nothing else.
	GLView_Curve* curve() { return static_cast<GLView_Curve*>(_parent); }
	// The handle rides on the total curve, not at its band's own gain. 1000 Hz is 0.566 of the
	// axis, hence index 339; 20000 Hz would give 600 and is held at 599. The height is clamped to
	// the plot, where the line is clipped too.
	GLPoint point()
	{
		const float hw = curve()->_half_width, hh = curve()->_half_height;
		const float p = freq_val_to_percent(get_current_value(_port));
		const int i = std::max(0, std::min(POINTS - 1, (int)std::floor(p * POINTS)));
		return GLPoint(p * 2 * hw - hw, clampf(_response[ROW_ALL * POINTS + i], -hh, hh));
	}
	bool shelf() const { return _band == 0 || _band == 5; }
	bool enabled() { return get_current_value(P_ENABLE + _band) != 0.0f; }
	void PortValueChanged(uint32_t port) override
	{
		if (port == _port)
			apply_mouse_pos_x();
		else if (port == _port + 1)
			apply_mouse_pos_y();
	}
	// The hit area is a circle around the point on the curve, in the parent's coordinates, as the
	// handle has no fixed place of its own.
	bool ContainsPoint(GLPoint p) override
	{
		TranslatePointIn(p);
		const GLPoint c = point();
		return std::hypot(p.x - c.x, p.y - c.y) < _half_width + 0.01f;
	}
	void SetHighlight(bool on) override
	{
		GLView_Knob::SetHighlight(on);
		// Stores the enable port rather than the band, the same value the strip stores, so handle
		// and strip light up together.
		entered_band = on ? (int)(P_ENABLE + _band) : -1;
	}
	void MouseMoved(GLPoint pt) override
	{
		// Either of the two lowest modifier bits makes the drag ten times finer.
		const float s = (GetModifiers() & 3) ? 0.0003f : 0.003f;
		float p = freq_val_to_percent(get_current_value(_port)) +
		          s * (pt.x - _drag_anchor.x) * 0.5f * (640 / WindowWidth());
		if (p >= 0 && p <= 1)
			_last_mouse.x = pt.x;
		p = clampf(p, 0, 1);
		write(_port, freq_percent_to_val(p));
		// Subtracted because the gain grows as pt.y falls.
		float q = gain_val_to_percent(get_current_value(_port + 1)) -
		          s * (pt.y - _drag_anchor.y) * 0.5f * (320 / WindowHeight());
		if (q >= 0 && q <= 1)
			_last_mouse.y = pt.y;
		q = clampf(q, 0, 1);
		const float gain = gain_percent_to_val(q);
		write(_port + 1, gain);
		std::snprintf(_valtip, sizeof _valtip, "%3.1f%.32s", gain, _unit_text);
		if (GLView* page = Page())
			page->SetValtip(_valtip);
	}
	void WheelMoved(float d) override
	{
		// For a shelf, two ports further on lies a control of something else, which the wheel
		// would overwrite.
		if (shelf())
			return;
		const float step = (GetModifiers() & 3) ? 0.005f : 0.05f;
		// Steps evenly on the logarithmic axis: from 1 octave, one step of 0.05 goes from 0.5 to
		// 0.55, about 1.26 octaves.
		const float p = clampf(bw_val_to_percent(get_current_value(_port + 2)) + step * d, 0, 1);
		write(_port + 2, bw_percent_to_val(p));
	}
	void DrawBase() override {}
	void DrawWidget() override
	{
		if (!enabled())
			return;
		GLDrawingUtils* du = DrawingUtils();
		const float u = OnePixel(), hh_c = curve()->_half_height;
		const GLPoint c = point();
		const GLColor colour = shelf() ? ContrastColor() : OPAQUE_WHITE;
		glDisable(GL_TEXTURE_2D);
		colour.Apply();
		glRectf(c.x, c.y, c.x + u, -hh_c - 3 * u);
		glEnable(GL_TEXTURE_2D);
		char text[32];
		std::snprintf(text, sizeof text, "%3.0f", clampf(get_current_value(_port), 20, 20000));
		draw_text_at(du, c.x, -hh_c - 9 * u, 7 * u, text, ALIGN_CENTER);
		draw_text_at(du, c.x, -hh_c - 9 * u - 11.9f * u, 7 * u, note_name(get_current_value(_port)).c_str(),
		             ALIGN_CENTER);
		glPushMatrix();
		glTranslatef(c.x, c.y, 0);
		// A black shape over a larger one leaves a ring 2 units wide; shelves get a rounded
		// square, bells a circle.
		if (shelf()) {
			colour.Apply();
			du->DrawRoundRect(11 * u, 11 * u, 3 * u);
			OPAQUE_BLACK.Apply();
			du->DrawRoundRect(9 * u, 9 * u, 3 * u);
		} else {
			OPAQUE_WHITE.Apply();
			du->DrawOval(13 * u, 13 * u);
			OPAQUE_BLACK.Apply();
			du->DrawOval(11 * u, 11 * u);
		}
		OPAQUE_WHITE.Apply();
		draw_text_at(du, 0, 0, 8 * u, _decorator ? _decorator : "", ALIGN_CENTER);
		glPopMatrix();
	}
	void DrawTransient() override
	{
		// entered_band may come from the strip as well, so pointing at a strip shows which handle
		// belongs to it.
		if (!enabled() || entered_band != (int)(P_ENABLE + _band))
			return;
		const GLPoint c = point();
		glPushMatrix();
		glTranslatef(c.x, c.y, 0);
		glColor4f(1, 1, 1, 0.4f);
		DrawingUtils()->DrawOval(_half_height, _half_height);
		glPopMatrix();
	}

	float* _response;
	int _band;
};

class GLView_ZuEQ_Band : public GLView_Toggle {
public:
	// Lays out the children from the strip's half sizes, so SetSize has to come first. It adds
	// children on each call and is meant to run once per strip.
	void Populate(const Gui* gui, int b)
	{
		_band = b;
		const float u = OnePixel(), hw = _half_width, hh = _half_height;
		static const char* const names[6] = {"Low Shelf", "Band 1", "Band 2", "Band 3", "Band 4", "High Shelf"};
		// Double-click values of the bells, indexed by b - 1. These and the shelves' 160 and 9000
		// repeat the defaults in yastrin_ports.h and have to be changed along with them.
		static const float defaults[4] = {300, 1000, 2500, 6000};
		const bool shelf = b == 0 || b == 5;
		const GLColor colour = shelf ? ContrastColor() : GLColor(0.9f, 0.9f, 0.9f, 1);
		char tip[64];
		GLView_OrbelleToggle* t = new GLView_OrbelleToggle();
		AddChild(t);
		t->Bind(gui, P_ENABLE + b);
		std::snprintf(tip, sizeof tip, "%s: On", names[b]);
		t->SetTooltip(tip);
		t->SetColor(shelf ? ContrastColor() : OPAQUE_WHITE);
		t->SetSize(12 * u, 12 * u);
		t->SetLocation(-hw + 10 * u, -hh + 20 * u);
		const unsigned fp = freq_port(b);
		const struct {
			unsigned port;
			const char* what;
			const char* unit;
			float reset;
			float (*p2v)(float);
			float (*v2p)(float);
			float top;
		} rows[3] = {
			{fp, "Freq", "Hz", b == 0 ? 160.0f : (b == 5 ? 9000.0f : defaults[std::max(0, b - 1) % 4]),
			 freq_percent_to_val, freq_val_to_percent, 15},
			{fp + 1, "Gain", "dB", 0, gain_percent_to_val, gain_val_to_percent, 40},
			{fp + 2, "Bandwidth", "Oct", 1, bw_percent_to_val, bw_val_to_percent, 65},
		};
		// Shelves stop after two rows, since the third row's port is not theirs.
		for (int r = 0; r < (shelf ? 2 : 3); ++r) {
			GLView_OrbelleEntry* e = new GLView_OrbelleEntry();
			AddChild(e);
			e->Bind(gui, rows[r].port);
			// A shelf's tip joins both strings, as in "Low Shelf Gain"; a bell's format uses the
			// first only, which is then the row's own word, and the spare argument is ignored.
			std::snprintf(tip, sizeof tip, shelf ? "%s %s" : "%s", shelf ? names[b] : rows[r].what, rows[r].what);
			e->SetTooltip(tip);
			e->SetUnitText(rows[r].unit);
			e->_percent_to_value = rows[r].p2v;
			e->_value_to_percent = rows[r].v2p;
			e->_reset_on_double_click = true;
			e->_default_value = rows[r].reset;
			e->SetColor(colour);
			e->SetTextScale(8);
			e->SetSize(78 * u, 16 * u);
			// The 8 is half the entry's height, so top is the distance from the strip's upper edge
			// to the entry's: the first row spans 15 to 31.
			e->SetLocation(0, hh - (rows[r].top + 8) * u);
			if (r < 2)
				e->SetSensitivity(0.0005f);
		}
	}
	// A hit test with a side effect: a hit records this band, a miss clears entered_band whichever
	// view set it.
	bool ContainsPoint(GLPoint p) override
	{
		const bool in = GLView::ContainsPoint(p);
		entered_band = in ? (int)(P_ENABLE + _band) : -1;
		return in;
	}
	void MouseDown(GLPoint gl, GLPoint pixel) override
	{
		// The copy is moved into local coordinates for the children, while the toggle still gets
		// the point as it came.
		GLPoint q = gl;
		TranslatePointIn(q);
		for (GLView* v = _first_child; v; v = v->_next)
			if (v->ContainsPoint(q)) {
				v->MouseDown(q, pixel);
				return;
			}
		GLView_Toggle::MouseDown(gl, pixel);
	}
	void DrawBase() override
	{
		GLDrawingUtils* du = DrawingUtils();
		const float u = OnePixel(), hw = _half_width, hh = _half_height, r = BoxyTheme() ? 0.0f : 4.0f;
		glTranslatef(_location.x, _location.y, 0);
		OPAQUE_WHITE.ApplyWithSaturationMod(0.7f);
		du->DrawRoundRect(hw, hh, (r + 1) * u);
		glPushMatrix();
		// Raised by 8 and 10 shorter in half height, the dark panel leaves 18 units free at the
		// bottom, and the name sits in their middle at 9.
		glTranslatef(0, 8 * u, 0);
		glColor4f(0, 0, 0, 0.9f);
		du->DrawRoundRect(hw - 2 * u, hh - 10 * u, r * u);
		glPopMatrix();
		OPAQUE_BLACK.Apply();
		draw_text_at(du, 0, -hh + 9 * u, 9 * u, _decorator ? _decorator : "", ALIGN_CENTER);
		DrawChildrenBase();
	}
	void DrawWidget() override
	{
		const float u = OnePixel();
		glTranslatef(_location.x, _location.y, 0);
		DrawChildren();
		// Shades the same area as the dark panel after the children are drawn, so the entries of a
		// band that is off look dim and its name does not.
		if (get_current_value(P_ENABLE + _band) == 0.0f) {
			glTranslatef(0, 8 * u, 0);
			glColor4f(0, 0, 0, 0.5f);
			DrawingUtils()->DrawRoundRect(_half_width - 2 * u, _half_height - 10 * u, 4 * u);
		}
	}
	void DrawTransient() override
	{
		const float u = OnePixel();
		glTranslatef(_location.x, _location.y, 0);
		DrawChildrenTransient();
		if (entered_band == (int)(P_ENABLE + _band)) {
			glColor4f(1, 1, 1, 0.2f);
			DrawingUtils()->DrawRoundRect(_half_width + 2 * u, _half_height + 2 * u, 6 * u);
		}
	}
	int _band = 0;
};

class GLView_aView : public GLView_OrbelleBaseView {
public:
	explicit GLView_aView(Gui* gui) : GLView_OrbelleBaseView(GUI_NAME, PLUGIN_GUI_WIDTH, PLUGIN_GUI_HEIGHT)
	{
		BindHost(gui);
		// Zero is the height of 0 dB, so a handle asked for its place before the first curve lies
		// on the middle line.
		std::memset(_response, 0, sizeof _response);
		const float u = OnePixel(), left = GL_Left(), right = GL_Right(), top = GL_Top(), bottom = GL_Btm();
		_curve = new GLView_Curve();
		AddChild(_curve);
		_curve->_response = _response[0];
		_curve->SetLocation(0, top - 171 * u);
		_curve->SetSize(2 * right - 84 * u, 214 * u);
		static const char* const names[6] = {"Low Shelf", "1", "2", "3", "4", "High Shelf"};
		const float width = 114.66666f * u;
		for (int b = 0; b < BANDS; ++b) {
			GLView_ZuEQ_Band* s = new GLView_ZuEQ_Band();
			AddChild(s);
			s->Bind(gui, P_ENABLE + b);
			s->_touch_function = nullptr;   // a click on the strip itself is not a touch
			s->SetDecorator(names[b]);
			// Shelf strips end 16 units higher, as they lack the bandwidth row: 91 units tall
			// against 107 for the bells.
			const float t = bottom + 123 * u, bt = bottom + ((b == 0 || b == 5) ? 32 : 16) * u;
			s->SetLocation(left + 16 * u + b * 130.66666f * u + width / 2, (t + bt) / 2);
			s->SetSize(width, t - bt);
			s->Populate(gui, b);
		}
		GLView_Caption* c = new GLView_Caption();
		AddChild(c);
		c->SetDecorator("Master:");
		c->SetColor(OPAQUE_WHITE);
		c->SetTextScale(7);
		c->SetAlignment(ALIGN_START);
		c->SetLocation(right - 128 * u, bottom + 20 * u);
		GLView_OrbelleEntry* master = new GLView_OrbelleEntry();
		AddChild(master);
		master->Bind(gui, P_MASTER);
		master->_value_to_percent = gain_val_to_percent;
		master->_percent_to_value = gain_percent_to_val;
		master->SetLocation(right - 48 * u, bottom + 20 * u);
		master->SetSize(60 * u, 16 * u);
		master->SetTextScale(7);
		master->SetUnitText("dB");
		master->_reset_on_double_click = true;
		master->_default_value = 0;
		master->SetColor(OPAQUE_WHITE);
		const struct {
			unsigned port;
			const char* label;
			const char* tip;
		} handles[6] = {{0, "L", "Low Shelf"}, {14, "H", "High Shelf"}, {2, "1", "Band1"},
		                {5, "2", "Band2"},     {8, "3", "Band3"},       {11, "4", "Band4"}};
		for (const auto& h : handles) {
			// The port must be a frequency port, as the handle derives its band from it. All
			// handles read the buffer the curve fills.
			GLView_CurveGrabber* g = new GLView_CurveGrabber(gui, h.port, _response[0]);
			_curve->AddChild(g);
			g->SetDecorator(h.label);
			g->SetTooltip(h.tip);
			g->SetUnitText("dB");
			g->SetSize(24 * u, 24 * u);
		}
	}
	void DrawBase() override
	{
		const float u = OnePixel(), r = BoxyTheme() ? 0.0f : 4.0f;
		GLDrawingUtils* du = DrawingUtils();
		glPushMatrix();
		// The frame reaches from 40 to 314 units below the top, the plot only from 64 to 278; the
		// rest below holds the frequency and note under each handle.
		glTranslatef(0, GL_Top() - 177 * u, 0);
		OPAQUE_WHITE.ApplyWithSaturationMod(0.7f);
		du->DrawRoundRect(GL_Right() - 16 * u, 137 * u, (r + 1) * u);
		glColor4f(0, 0, 0, 0.9f);
		du->DrawRoundRect(GL_Right() - 18 * u, 135 * u, r * u);
		glPopMatrix();
		glPushMatrix();
		DrawChildrenBase();
		glPopMatrix();
	}

	GLView_Curve* _curve;
	// Filled by the curve and read by the handles through plain pointers, so it has to live as
	// long as they do.
	float _response[ROWS][POINTS];
};

} // namespace

int SetBaseView(Gui* gui)
{
	return make_base_view<GLView_aView>(gui);
}

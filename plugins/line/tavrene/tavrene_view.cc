// Console EQ GUI: curve display with grabbers and spectrogram, eight band
// strips, two section strips, meters, trim, presets and bypass-compare.
#include "tavrene/tavrene_ports.h"
#include "framework/GLDrawingUtils.h"
#include "framework/gui.h"
#include "widgets/LineWidgets.h"
#include "widgets/DisplayMessage.h"
#include "widgets/MessagingView.h"
#include "widgets/ParametricEQ.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

#define ZAVU_URI LINE_URI_BASE TAVRENE_PATH

const char* const GUI_URI = ZAVU_URI "/gui";
const char* const GUI_NAME = tavrene::INFO.name;
const int PLUGIN_GUI_WIDTH = 1000;
const int PLUGIN_GUI_HEIGHT = 600;

namespace {

// Maps -18 to 18 dB onto 0 to 1, with 0 dB at 0.5; values outside are held at the ends.
float gain_v2p(float v)
{
	float p = (v + 18.0f) / 36.0f;
	clamp_to_range(&p, 0.0f, 1.0f);
	return p;
}
float gain_p2v(float p) { return 36.0f * p - 18.0f; }
// 6.9077554 is the natural log of 1000, the ratio of 100 to 0.1, so Q runs logarithmically:
// halfway along is about 3.16. The frequency pair below shares the factor, as 20000 to 20 is also
// 1000. The value must be above 0.
float q_v2p(float v) { return std::log(v / 0.1f) / 6.9077554f; }
float q_p2v(float p) { return 0.1f * std::exp(6.9077554f * p); }
float freq_v2p(float v) { return std::log(v / 20.0f) / 6.9077554f; }
float freq_p2v(float p) { return 20.0f * std::exp(6.9077554f * p); }
// Sections end at 15000 Hz, a ratio of 750 to 20 Hz, hence the other factor (its natural log). The
// band pair would put 15000 Hz short of the slider's end.
float sfreq_v2p(float v) { return std::log(v / 20.0f) / 6.6200733f; }
float sfreq_p2v(float p) { return 20.0f * std::exp(6.6200733f * p); }

// Presets: per group (bands 1-8, section A, section B) on, type, frequency, gain, Q/width.
struct PresetGroup {
	// The order differs from the ports, where gain comes before frequency; the constructor does
	// the swap.
	float on, type, freq, gain, q;
};
struct Preset {
	const char* label;
	PresetGroup g[10];
};

// type follows the group's own numbering: 9 is a bell in the eight bands but a 12 dB/oct high
// shelf in the two sections. Groups that are off carry values too, and the preset buttons take
// those in as well.
const Preset PRESETS[6] = {
	{"Dialog",
	 {{1, 9, 191.629f, 3.384f, 0.725f}, {0, 9, 310.234f, -7.008f, 26.268f}, {0, 9, 416.86f, -5.424f, 26.268f},
	  {0, 9, 530.225f, -4.608f, 21.676f}, {0, 9, 683.989f, -4.224f, 24.39f}, {0, 9, 930.382f, -4.944f, 24.393f},
	  {0, 9, 1241.741f, -6.48f, 26.245f}, {1, 9, 2257.665f, 3.072f, 0.661f}, {1, 16, 90.94f, -9.24f, 1},
	  {1, 9, 5114.81f, -3.36f, 1}}},
	{"Hot Pocket",
	 {{1, 2, 284.563f, -0.936f, 0.725f}, {0, 9, 478.992f, -7.104f, 25.972f}, {0, 9, 627.811f, -8.208f, 25.972f},
	  {0, 9, 832.339f, -8.832f, 24.707f}, {0, 9, 1048.214f, -9.192f, 24.427f}, {0, 9, 3738.852f, -6.024f, 17.876f},
	  {0, 9, 1291.076f, -8.928f, 23.992f}, {0, 9, 1584.669f, -9.528f, 18.576f}, {1, 4, 63.567f, -0.336f, 1},
	  {1, 8, 2029.687f, -8.184f, 1}}},
	{"60Hz Buzz Kill",
	 {{1, 12, 119.545f, 0, 12.183f}, {1, 12, 179.622f, 0, 14.462f}, {1, 12, 240.458f, -2.16f, 14.462f},
	  {1, 12, 299.89f, 0, 17.619f}, {1, 12, 359.79f, 0, 20.016f}, {1, 12, 419.616f, 0, 22.277f},
	  {1, 12, 480.286f, 0, 26.245f}, {1, 12, 520.093f, 0, 33.9f}, {1, 17, 60.5f, 0, 6.853f},
	  {0, 9, 2462.121f, -3, 1}}},
	{"Push+Pull Tone",
	 {{1, 5, 74.298f, 12.12f, 0.725f}, {0, 9, 423.806f, -6.127f, 25.972f}, {0, 9, 613.917f, -7.704f, 25.972f},
	  {0, 9, 832.339f, -8.832f, 24.707f}, {0, 9, 1154.967f, -9.744f, 24.427f}, {0, 9, 1585.397f, -10.824f, 17.876f},
	  {0, 9, 2242.387f, -12.024f, 23.177f}, {1, 9, 3171.415f, 4.488f, 0.854f}, {1, 13, 170.746f, -12.12f, 0.242f},
	  {1, 9, 5043.254f, -6.288f, 1}}},
	{"Kick",
	 {{1, 9, 419.428f, -9, 0.91f}, {0, 9, 423.806f, -6.127f, 25.972f}, {0, 9, 613.917f, -7.704f, 25.972f},
	  {0, 9, 832.339f, -8.832f, 24.707f}, {0, 9, 1154.967f, -9.744f, 24.427f}, {0, 9, 1585.397f, -10.824f, 17.876f},
	  {0, 9, 2242.387f, -12.024f, 23.177f}, {1, 9, 3078.184f, 12.168f, 1.563f}, {1, 14, 101.286f, 7.2f, 0.242f},
	  {1, 9, 5005.786f, -10.128f, 1}}},
	{"Snare",
	 {{1, 9, 194.508f, 10.68f, 3.1f}, {1, 6, 316.816f, -4.327f, 0.657f}, {0, 9, 600.33f, -7.224f, 0.657f},
	  {0, 9, 832.339f, -8.832f, 24.707f}, {0, 9, 1154.967f, -9.744f, 24.427f}, {0, 9, 1585.397f, -10.824f, 17.876f},
	  {1, 6, 2081.185f, 3.576f, 23.177f}, {1, 9, 4888.514f, 5.688f, 3.196f}, {1, 2, 129.56f, 7.68f, 0.242f},
	  {1, 9, 3014.058f, 5.472f, 1}}},
};

// Strip background that tells the rest of the view which band the pointer is on, through an index
// it shares with the curve grabbers.
class GLView_BandDecorator : public GLView_DecoratorBox {
public:
	GLView_BandDecorator(int index, int32_t* highlighted) : _index(index), _highlighted(highlighted) {}
	// A hit test with a side effect: it stores the strip's index on a hit and -1 on a miss.
	// Children are asked first and the search stops at the first hit; after that the strip's own
	// box, measured from its centre, counts if the strip is enabled.
	bool ContainsPoint(GLPoint p) override
	{
		TranslatePointIn(p);
		bool inside = false;
		for (GLView* v = _first_child; v && !inside; v = v->_next)
			inside = v->ContainsPoint(p);
		if (!inside && _enabled)
			inside = p.x * p.x < _half_width * _half_width && p.y * p.y < _half_height * _half_height;
		*_highlighted = inside ? _index : -1;
		return inside;
	}
	void DrawTransient() override
	{
		const float px = OnePixel();
		glTranslatef(_location.x, _location.y, 0);
		if (*_highlighted == _index) {
			glPushMatrix();
			// In a strip 192 pixels high this is 80 above the centre, the spot where add_strip
			// puts the toggle, so the highlight is centred on it.
			glTranslatef(0, _half_height - 16 * px, 0);
			OPAQUE_WHITE.ApplyWithAlphaMod(0.2f);
			DrawingUtils()->DrawOval(15 * px, 15 * px);
			glPopMatrix();
		}
		DrawChildrenTransient();
	}
	int32_t _index;
	int32_t* _highlighted;
};

class GLView_zadEqView : public GLView_MessagingView {
public:
	explicit GLView_zadEqView(Gui* gui);
	void DrawBase() override;
	void PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) override;
	bool file_message(const void* atom, uint32_t size);

	int32_t _highlighted_band;
	LV2_URID _key, _samplerate, _plot_id, _plot_array;
	GLView_MomentaryButton* _bypass;
	GLView_DB60Meter* _meter_in;
	GLView_DB60Meter* _meter_out;
	GLView_ParametricEQ* _display;
	ParametricEQCurves _curves;

private:
	// Converts pixels counted from the view's top left corner to GL units; gy subtracts because
	// GL's y grows upwards.
	float gx(float x) { return GL_Left() + x * OnePixel(); }
	float gy(float y) { return GL_Top() - y * OnePixel(); }
	void add_strip(Gui* gui, int index, float left, float width);
};

GLView_zadEqView::GLView_zadEqView(Gui* gui)
	: GLView_MessagingView("VA-RI Rudovoz AD", 1000, 600), _highlighted_band(-1)
{
	BindHost(gui);
	// Has to come before the urid calls below. The suffixes match those the processor writes; if
	// one differed, file_message would not find its field.
	_msg.init(gui, ZAVU_URI);
	_key = _msg.urid(ZAVU_URI "#tavrene");
	_samplerate = _msg.urid(ZAVU_URI "#samplerate");
	_plot_id = _msg.urid(ZAVU_URI "#plot_id");
	_plot_array = _msg.urid(ZAVU_URI "#plot_array");
	// A byte-wise clear, so ParametricEQCurves has to stay plain data: a member with its own
	// constructor or a virtual method would be overwritten.
	std::memset(&_curves, 0, sizeof _curves);
	const float px = OnePixel();

	_bypass = new GLView_MomentaryButton();
	_bypass->Bind(gui);
	_bypass->SetDecoratorTextScale(7.0f);
	// The on switches of sections A and B and of bands 1 to 8, then trim: with these at 0 no
	// filter is switched on and the trim is 0 dB.
	for (uint32_t p : {42u, 47u, 2u, 7u, 12u, 17u, 22u, 27u, 32u, 37u, 52u})
		_bypass->add_value_pair(p, 0.0f);
	_bypass->SetLocation(GL_Right() - 23 * px, GL_Top() - 22 * px);
	_bypass->SetSize(26 * px, 26 * px);
	AddChild(_bypass);

	_display = new GLView_ParametricEQ();
	_display->_curves = &_curves;
	_curves.mark_all();
	_display->SetLocation(gx(500), gy(161));
	_display->SetSize(920 * px, 178 * px);
	AddChild(_display);
	const char* labels[10] = {"1", "2", "3", "4", "5", "6", "7", "8", "A", "B"};
	for (int i = 0; i < 10; ++i) {
		GLView_ParametricEQGrabber* g = new GLView_ParametricEQGrabber();
		// First port of the group, which is its on switch: index 3 gives 17, 8 gives 42 and 9
		// gives 47.
		const uint32_t port = i < 8 ? 2 + 5 * i : (i == 8 ? 42 : 47);
		g->_index = i;
		g->Bind(gui, port);
		g->SetDecorator(labels[i]);
		g->SetUnitText("dB");
		g->SetSize(22 * px, 22 * px);
		g->SetSensitivity(0.003f);
		g->_curves = &_curves;
		g->_highlighted = &_highlighted_band;
		_display->AddChild(g);
	}

	// The pitch is 87 pixels for strips 81 wide, with 15 more between bands 4 and 5: band 4 ends
	// at 467 and band 5 starts at 488.
	for (int k = 0; k < 8; ++k)
		add_strip(gui, k, 125.0f + 87.0f * k + (k >= 4 ? 15.0f : 0.0f), 81.0f);
	add_strip(gui, 8, 16.0f, 90.0f);
	add_strip(gui, 9, 848.0f, 90.0f);

	_meter_in = new GLView_DB60Meter();
	_meter_in->SetLocation(gx(956), gy(471));
	_meter_in->SetSize(16 * px, 170 * px);
	AddChild(_meter_in);
	_meter_out = new GLView_DB60Meter();
	_meter_out->SetLocation(gx(980), gy(471));
	_meter_out->SetSize(16 * px, 170 * px);
	AddChild(_meter_out);

	// The limits repeat the port's range in tavrene_ports.h and have to change with it.
	GLView_TrimSlider* trim = new GLView_TrimSlider(-20.0f, 20.0f);
	trim->Bind(gui, 52);
	trim->_reset_on_double_click = true;
	trim->_default_value = 0.0f;
	trim->SetTooltip("Output Trim: ");
	trim->SetUnitText("dB");
	trim->SetTextScale(7.0f);
	trim->SetColor(PANEL_CREAM);
	trim->SetSensitivity(0.003f);
	trim->_fill_mode = 0;
	trim->SetLocation(gx(889), gy(580));
	trim->SetSize(198 * px, 16 * px);
	AddChild(trim);

	for (int i = 0; i < 2; ++i) {
		GLView_Caption* c = new GLView_Caption();
		c->SetColor(GLColor(0, 0, 0, 0.8f));
		c->SetSize(12 * px, 12 * px);
		c->SetTextScale(8.0f);
		c->SetDecorator(i ? "Presets:" : "Trim:");
		c->SetAlignment(i ? ALIGN_START : ALIGN_END);
		c->SetLocation(i ? gx(10) : gx(779), gy(580));
		AddChild(c);
	}

	for (int n = 0; n < 6; ++n) {
		GLView_PresetButton* b = new GLView_PresetButton();
		b->Bind(gui);
		b->SetDecoratorTextScale(7.0f);
		b->SetLabel(PRESETS[n].label);
		b->SetSize(106 * px, 16 * px);
		// 66 + 111 n is the button's left edge and 53 half its width, as locations are centres;
		// the gaps are 5 pixels.
		b->SetLocation(gx(66 + 111 * n + 53), gy(580));
		for (int g = 0; g < 10; ++g) {
			const PresetGroup& pg = PRESETS[n].g[g];
			// Ten groups of five and the trim below make 51 values, ports 2 to 52, so a preset
			// covers the full set of controls and keeps nothing of the former settings.
			const uint32_t base = g < 8 ? 2 + 5 * g : (g == 8 ? 42 : 47);
			b->add_value_pair(base, pg.on);
			b->add_value_pair(base + 1, pg.type);
			b->add_value_pair(base + 2, pg.gain);
			b->add_value_pair(base + 3, pg.freq);
			b->add_value_pair(base + 4, pg.q);
		}
		b->add_value_pair(52, 0.0f);
		AddChild(b);
	}
}

// Builds the strip for a band (index 0 to 7) or a section (8 and 9). Positions of the controls
// inside are offsets from the strip's centre, because they become its children.
void GLView_zadEqView::add_strip(Gui* gui, int index, float left, float width)
{
	const float px = OnePixel();
	const bool section = index >= 8;
	GLView_BandDecorator* strip = new GLView_BandDecorator(index, &_highlighted_band);
	strip->SetColor(PANEL_OLIVE);
	strip->_style = 0;
	strip->SetLocation(gx(left + width / 2), gy(466));
	strip->SetSize(width * px, 192 * px);
	AddChild(strip);
	const uint32_t base = section ? (index == 8 ? 42 : 47) : 2 + 5 * index;
	static const char* captions[10] = {"1", "2", "3", "4", "5", "6", "7", "8", "A", "B"};

	GLView_Toggle* t = new GLView_Toggle();
	t->Bind(gui, base);
	t->SetCaption(captions[index]);
	t->SetColor(section ? PANEL_ORANGE : GLColor(0.5f, 0.9f, 0.65f, 1));
	t->SetSize(0.07f, 0.07f);
	t->SetLocation(0, 80 * px);
	strip->AddChild(t);

	// The conversion pair has to suit mn and mx, since the factor in the pair fixes the range by
	// itself: 20 to 20000 goes with freq_v2p, 20 to 15000 with sfreq_v2p.
	auto text_slider = [&](int horizontal, float mn, float mx, uint32_t port, float (*v2p)(float),
	                       float (*p2v)(float), const char* unit, float sens, GLColor colour, float y) {
		GLView_TextSlider* s = new GLView_TextSlider(horizontal, mn, mx);
		s->Bind(gui, port);
		s->_value_to_percent = v2p;
		s->_percent_to_value = p2v;
		s->SetUnitText(unit);
		s->SetTextScale(7.0f);
		s->SetSensitivity(sens);
		s->SetColor(colour);
		s->SetSize(48 * px, 22 * px);
		s->SetLocation(0, y);
		strip->AddChild(s);
	};
	text_slider(0, -18, 18, base + 2, gain_v2p, gain_p2v, "dB", 0.003f, GLColor(0.65f, 0.8f, 0.65f, 1), 40 * px);
	text_slider(0, 0.1f, 100, base + 4, q_v2p, q_p2v, " ", 0.003f, GLColor(0.67f, 0.6f, 0.43f, 1), 0);
	if (section)
		text_slider(1, 20, 15000, base + 3, sfreq_v2p, sfreq_p2v, "Hz", 0.0005f, PANEL_SKY, -40 * px);
	else
		text_slider(1, 20, 20000, base + 3, freq_v2p, freq_p2v, "Hz", 0.0005f, PANEL_SKY, -40 * px);

	GLView_MenuSelector* sel;
	if (section) {
		GLView_ParametricFilterSelector* f = new GLView_ParametricFilterSelector(base + 1);
		f->SetSize((width - 16) * px, 16 * px);
		sel = f;
	} else {
		GLView_ParametricEQSelector* e = new GLView_ParametricEQSelector(base + 1);
		e->SetSize(0.16f, 16 * px);
		sel = e;
	}
	sel->SetTooltip("EQ Shape");
	sel->SetLocation(0, -80 * px);
	strip->AddChild(sel);
	const float port = (float)(base + 1);
	// Values are the port's type codes, not menu positions, so Bell is 9 and Notch 12. Flat, the
	// zero and symmetric shelves and Search have no entry here, though the port can carry their
	// numbers.
	if (!section) {
		const struct {
			const char* label;
			float value;
		} items[8] = {{"LP 6dB/oct", 1},  {"HP 6dB/oct", 2}, {"LP 12dB/oct", 3}, {"HP 12dB/oct", 4},
		              {"Lo Shelf", 5},    {"Hi Shelf", 6},   {"Bell", 9},        {"Notch", 12}};
		for (const auto& it : items)
			sel->AddItem(it.label, port, it.value, 110 * px);
	} else {
		sel->AddItem("Wide Notch", port, 17, 130 * px);
		// Section A offers high-passes and low shelves, B low-passes and high shelves; the
		// processor handles the full set for either.
		if (index == 8) {
			const char* names[8] = {"HP 12dB/oct",       "HP 24dB/oct",       "HP 36dB/oct",       "HP 48dB/oct",
			                        "Lo Shelf 12dB/oct", "Lo Shelf 24dB/oct", "Lo Shelf 36dB/oct", "Lo Shelf 48dB/oct"};
			const float values[8] = {1, 2, 3, 4, 13, 14, 15, 16};
			for (int i = 0; i < 8; ++i)
				sel->AddItem(names[i], port, values[i], 130 * px);
		} else {
			const char* names[8] = {"LP 12dB/oct",       "LP 24dB/oct",       "LP 36dB/oct",       "LP 48dB/oct",
			                        "Hi Shelf 12dB/oct", "Hi Shelf 24dB/oct", "Hi Shelf 36dB/oct", "Hi Shelf 48dB/oct"};
			for (int i = 0; i < 8; ++i)
				sel->AddItem(names[i], port, (float)(5 + i), 130 * px);
		}
	}
}

void GLView_zadEqView::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	// Keeps transforms made while drawing the children from shifting the labels that follow.
	glPushMatrix();
	DrawChildrenBase();
	glPopMatrix();
	OPAQUE_BLACK.ApplyWithAlphaMod(0.8f);
	const struct {
		const char* text;
		float x;
	} labels[2] = {{"In", GL_Right() - 45 * px}, {"Out", GL_Right() - 22 * px}};
	for (const auto& l : labels) {
		glPushMatrix();
		glTranslatef(l.x, GL_Btm() + 228 * px, 0);
		glScalef(7 * px, 7 * px, 1);
		du->DrawText(l.text, ALIGN_CENTER);
		glPopMatrix();
	}
}

// Takes in one spectrum row. The order of keys fixes which slot of values holds what, so the two
// must change together. A message that fails a check, or brings fewer floats than BANDS, is
// dropped before the display sees it; a longer array passes.
bool GLView_zadEqView::file_message(const void* atom, uint32_t size)
{
	const LV2_URID keys[3] = {_samplerate, _plot_id, _plot_array};
	const LV2_Atom* values[3] = {};
	if (!_msg.read(atom, size, _key, keys, values, 3))
		return false;
	int32_t rate, row;
	uint32_t count;
	const float* array = _msg.floats(values[2], &count);
	if (!_msg.integer(values[0], &rate) || !_msg.integer(values[1], &row) || !array)
		return false;
	if (count < GLView_ParametricEQ::BANDS)
		return false;
	return _display->file_row(row, array);
}

void GLView_zadEqView::PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
	// Format 0 is LV2's plain float control value, so the size is checked before the buffer is
	// read as one.
	if (format == 0) {
		if (size < sizeof(float))
			return;
		const float v = *(const float*)buffer;
		set_value(port, v, true);
		// The level ports carry a mean square (power); the meters read an
		// amplitude, so they show its square root (anything not above 0,
		// NaN included, reads as silence).
		if (port == 53 || port == 54) {
			const float amplitude = v > 0.0f ? std::sqrt(v) : 0.0f;
			(port == 53 ? _meter_in : _meter_out)->_level = amplitude;
		}
	} else if (_msg.is_message(format)) {
		file_message(buffer, size);
	}
}

} // namespace

int SetBaseView(Gui* gui)
{
	return make_base_view<GLView_zadEqView>(gui);
}

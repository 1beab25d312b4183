// Spectral compressor GUI: the master threshold with the input peak meter,
// lamps for the frequency range and the compression span, the output trim,
// the spectral display (the reduction hanging from the top, the input and
// output band levels below) and the six band group depths.
#include "framework/GLDrawingUtils.h"
#include "framework/GLView_Xcontrols.h"
#include "framework/gui.h"
#include "jorvelt/jorvelt_ports.h"
#include "widgets/DisplayMessage.h"
#include "widgets/MessagingView.h"
#include "widgets/DynamicsWidgets.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

// Has to spell the same URI as the processor's LINE_URI(JORVELT_PATH), because the messages are
// matched by the ids mapped from it.
#define KEYS LINE_URI_BASE JORVELT_PATH

const char* const GUI_URI = KEYS "/gui";
const char* const GUI_NAME = jorvelt::INFO.name;
// The view's constructor passes 640 and 400 as literals, so a new size has to be set there too.
const int PLUGIN_GUI_WIDTH = 640;
const int PLUGIN_GUI_HEIGHT = 400;

namespace {

using namespace jorvelt;

const GLColor GREEN(0.5f, 0.75f, 0.5f, 1);
const GLColor OLIVE(0.5f, 0.5f, 0.41f, 1);
const GLColor RED(0.9f, 0.19f, 0.19f, 1);
// Half width and half height of the plot; the constructor gives the display twice these, 1.89 by
// 0.8.
const float W = 0.945f, H = 0.4f;


const char* const CAPTIONS[6][6] = {
	{"15-25", "25-42", "42-70", "70-115", "115-190", "190-312"},
	{"12-32", "32-83", "83-215", "215-557", "557-1.4k", "1.4k-3.7k"},
	{"150-265", "265-468", "468-825", "825-1.4k", "1.4k-2.5k", "2.5k-4.5k"},
	{"137-290", "290-616", "616-1.3k", "1.3k-2.7k", "2.7k-5.8k", "5.8k-12k"},
	{"3.5k-4.5k", "4.5k-5.8k", "5.8k-7.5k", "7.5k-9.6k", "9.6k-12k", "12k-16k"},
	{"12-35", "35-110", "110-340", "340-1k", "1k-3.2k", "3.2k-10k"},
};

// The master threshold with its labels at 8 pixels.
class SpectThreshSlider : public CGLView_MasterThreshSlider {
public:
	void DrawBase() override { DrawScale(1, 8); }
};

// The input peak in dB.
class SpectInputMeter : public CGLView_MasterThreshMeter {
public:
	void DrawBase() override
	{
		CGLView_MasterThreshMeter::DrawBase();
		DrawingUtils()->DrawRectangularReflection(_half_width, _half_height + 6 * OnePixel(), 4 * OnePixel(), true);
	}
	void DrawTransient() override
	{
		const float px = OnePixel(), hh = _half_height;
		glTranslatef(_location.x, _location.y, 0);
		// A non-finite value would pass through the clamp as NaN, so it is shown as an empty bar.
		// The scale is 60 dB: -30 gives a = 0.5.
		const float a = std::isfinite(value) ? std::clamp<float>(value / 60 + 1, 0, 1) : 0.0f, h = hh * a;
		// Sinks the bar's centre so that its foot stays on the bottom edge: at a = 0.5 the centre
		// is at -hh / 2 and the bar runs from -hh to 0.
		glTranslatef(0, h - hh, 0);
		glColor4f(0.8f, 0.9f, 0.0f, 0.6f);
		DrawingUtils()->DrawRect(3.5f * px, h);
	}
};

// Slider for one group's depth, with the cut printed as a positive number. The scale is fixed to
// -24..0 and must agree with the Init() call and the port's limits.
class CGLView_BandThreshSlider : public CGLView_MasterThreshSlider {
public:
	void DrawBase() override
	{
		GLDrawingUtils* du = DrawingUtils();
		const float px = OnePixel(), hw = _half_width, hh = _half_height;
		const char* labels[9] = {"0", "3", "6", "9", "12", "15", "18", "21", "24"};
		glTranslatef(_location.x, _location.y, 0);
		du->DrawInsetRect(hw + 2 * px, hh + 8 * px, OPAQUE_BLACK, 8 * px);
		for (int k = 0; k < 9; ++k) {
			const float m = std::clamp<float>(-3.0f * k, -24, 0);
			glPushMatrix();
			// Maps 0 dB to the top edge and -24 to the bottom: k = 4 gives m = -12, the middle.
			glTranslatef(0, 2 * hh * (m / 24 + 1) - hh, 0);
			OPAQUE_WHITE.ApplyWithAlphaMod(0.3f);
			du->DrawRect(5 * px, px);
			OPAQUE_BLACK.ApplyWithAlphaMod(0.7f);
			draw_text_at(du, 4 * px + hw, 0, 8 * px, labels[k], ALIGN_START);
			glPopMatrix();
		}
	}
};

class GLView_SpectralView : public GLView {
public:
	enum { COLUMNS = 480 };
	void DrawBase() override;
	void DrawTransient() override;
	void rebuild();
	// Latest band values as PortEvent() stores them: cut in dB, and level as the processor's power
	// value. rebuild() turns them into the curves below on each transient draw.
	float _reductions[BANDS] = {}, _levels[BANDS] = {};
	// Heights per column, from -H to 0. _input and _output are drawn from the middle line down,
	// _reduction is added to the top edge H.
	float _output[COLUMNS] = {}, _reduction[COLUMNS] = {}, _input[COLUMNS] = {};
};

// A staircase of the 18 band values smoothed forwards and backwards (no shift).
void smooth_curve(const float* v, float a, float* c)
{
	float S[GLView_SpectralView::COLUMNS], F[GLView_SpectralView::COLUMNS], B[GLView_SpectralView::COLUMNS];
	const int n = GLView_SpectralView::COLUMNS;
	// A band is about 26.7 columns wide: column 26 still reads band 0, column 27 reads band 1, and
	// column 479 reads band 17, the last.
	for (int i = 0; i < n; ++i)
		S[i] = v[18 * i / n];
	// Both passes start from the end value itself, so the curve does not ramp up from zero at the
	// edges.
	F[0] = S[0];
	for (int i = 1; i < n; ++i)
		F[i] = a * F[i - 1] + (1 - a) * S[i];
	B[n - 1] = S[n - 1];
	for (int i = n - 2; i >= 0; --i)
		B[i] = a * B[i + 1] + (1 - a) * S[i];
	// The forward pass lags to the right and the backward pass to the left, so their mean stays
	// centred. With a = 0.92, a step from 0 to 1 between wide levels gives 0.46 just before it and
	// 0.54 just after.
	for (int i = 0; i < n; ++i)
		c[i] = (F[i] + B[i]) / 2;
}

float level_db(float power)
{
	// Zero must not become minus infinity, which the recursive smoothing would carry over the rest
	// of the curve. -200 lies far below the 90 dB scale and ends up on the floor.
	return power > 0 ? 20.0f * std::log10(power) : -200.0f;
}

void GLView_SpectralView::rebuild()
{
	float v[BANDS];
	// Values count downwards from 0 dB, so the cut is added to the negated level: a level of -30
	// with 6 dB of cut gives 36, drawn at -0.4 * 36 / 90 = -0.16.
	for (int k = 0; k < BANDS; ++k)
		v[k] = _reductions[k] - level_db(_levels[k]);
	smooth_curve(v, 0.92f, _output);
	for (float& c : _output)
		c = -H * std::clamp<float>(c, 0, 90) / 90;
	// Less smoothing and a scale of its own: 12 dB fills the upper half, and deeper cuts stay
	// pinned there.
	smooth_curve(_reductions, 0.85f, _reduction);
	for (float& c : _reduction)
		c = -H * std::clamp<float>(c, 0, 12) / 12;
	for (int k = 0; k < BANDS; ++k)
		v[k] = -level_db(_levels[k]);
	smooth_curve(v, 0.92f, _input);
	for (float& c : _input)
		c = -H * std::clamp<float>(c, 0, 90) / 90;
}

void GLView_SpectralView::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	glTranslatef(_location.x, _location.y, 0);
	OLIVE.Apply();
	du->DrawRoundRect(W + 18 * px, H + 18 * px, 12 * px);
	OPAQUE_BLACK.Apply();
	du->DrawRoundRect(W + 14 * px, H + 14 * px, 11 * px);
	const float rd[5] = {1, 3, 6, 9, 12};
	const char* rl[5] = {"-1", "-3", "-6", "-9", "-12"};
	const float lv[4] = {20, 40, 60, 80};
	const char* ll[4] = {"-20", "-40", "-60", "-80"};
	// The inner push moves the line alone, keeping it clear of the label; the outer one undoes the
	// shift in y, so marks do not pile up.
	auto mark = [&](float y, const char* label, const GLColor& c, float line_alpha, float text_alpha) {
		glPushMatrix();
		glTranslatef(0, y, 0);
		glPushMatrix();
		c.ApplyWithAlphaMod(line_alpha);
		glTranslatef(-0.045f, 0, 0);
		du->DrawRect(W - 0.055f, px);
		glPopMatrix();
		c.ApplyWithAlphaMod(text_alpha);
		draw_text_at(du, W - 0.07f, 0, 7 * px, label, ALIGN_START);
		glPopMatrix();
	};
	// The divisors 12 and 90 repeat the scales in rebuild() and have to change with them. The -6
	// mark falls at H / 2, the -40 mark at -0.178.
	for (int k = 0; k < 5; ++k)
		mark(H - H * rd[k] / 12, rl[k], OPAQUE_RED, 0.35f, 0.55f);
	for (int k = 0; k < 4; ++k)
		mark(-H * lv[k] / 90, ll[k], OPAQUE_YELLOW, 0.35f, 0.35f);
	DrawChildrenBase();
	du->DrawRectangularReflection(W + 14 * px, H + 14 * px, 11 * px, true);
}

void GLView_SpectralView::DrawTransient()
{
	const float px = OnePixel();
	glTranslatef(_location.x, _location.y, 0);
	rebuild();
	// Leaves 0.11 free at the right edge for the labels that DrawBase() writes there.
	const float s = (2 * W - 0.11f) / COLUMNS;
	auto x = [s](int i) { return -W + s / 2 + i * s; };
	// What follows is plain coloured geometry; texturing is turned back on at the end for whatever
	// is drawn next.
	glDisable(GL_TEXTURE_2D);
	glLineWidth(1);
	// The colour is set before the vertex because OpenGL attaches the current colour to it and
	// blends between the corners.
	auto vertex = [](float vx, float vy, float m) {
		RED.ApplyWithSaturationMod(m);
		glVertex2f(vx, vy);
	};
	glBegin(GL_QUADS);
	// Two quads per column share an edge at 70% of the depth, where the red is strongest; it
	// weakens towards the top and towards the curve.
	for (int i = 0; i < COLUMNS - 1; ++i) {
		const float r0 = _reduction[i], r1 = _reduction[i + 1];
		vertex(x(i), H, 0.4f), vertex(x(i), H + 0.7f * r0, 1.5f), vertex(x(i + 1), H + 0.7f * r1, 1.5f),
			vertex(x(i + 1), H, 0.4f);
		vertex(x(i), H + 0.7f * r0, 1.5f), vertex(x(i), H + r0, 0.4f), vertex(x(i + 1), H + r1, 0.4f),
			vertex(x(i + 1), H + 0.7f * r1, 1.5f);
	}
	glEnd();
	glLineWidth(2);
	glBegin(GL_LINES);
	for (int i = 0; i < COLUMNS - 1; ++i) {
		// The outline turns transparent where the reduction has hit the end of its scale, with
		// alpha set per end so that it fades across one column.
		OPAQUE_WHITE.ApplyWithAlphaMod(_reduction[i] <= -H ? 0.0f : 1.0f);
		glVertex2f(x(i), H + _reduction[i]);
		OPAQUE_WHITE.ApplyWithAlphaMod(_reduction[i + 1] <= -H ? 0.0f : 1.0f);
		glVertex2f(x(i + 1), H + _reduction[i + 1]);
	}
	glEnd();
	// The input area is filled from the floor first; the next pass darkens the part between the
	// output and input curves, which is what the cuts remove. Swapping the two would cover the
	// shading.
	OPAQUE_YELLOW.ApplyWithSaturationMod(0.4f);
	glBegin(GL_QUADS);
	for (int i = 0; i < COLUMNS - 1; ++i)
		glVertex2f(x(i), -H), glVertex2f(x(i), _input[i]), glVertex2f(x(i + 1), _input[i + 1]), glVertex2f(x(i + 1), -H);
	glEnd();
	const float S = get_current_value(P_SPAN);
	// A shorter span shades more heavily: 6 dB gives an alpha of about 0.8, 12 dB about 0.6 and 24
	// dB about 0.2.
	OPAQUE_BLACK.ApplyWithAlphaMod(((S - 5.9f) / (-18.0f) + 1) * 0.6f + 0.2f);
	glBegin(GL_QUADS);
	for (int i = 0; i < COLUMNS - 1; ++i)
		glVertex2f(x(i), _output[i]), glVertex2f(x(i), _input[i]), glVertex2f(x(i + 1), _input[i + 1]),
			glVertex2f(x(i + 1), _output[i + 1]);
	glEnd();
	auto polyline = [&](const float* c) {
		glBegin(GL_LINE_STRIP);
		for (int i = 0; i < COLUMNS; ++i)
			glVertex2f(x(i), c[i]);
		glEnd();
	};
	// Without reduction both curves coincide, and the yellow one, drawn last, hides the red.
	OPAQUE_RED.Apply();
	polyline(_output);
	OPAQUE_YELLOW.Apply();
	polyline(_input);
	glLineWidth(1);
	glBegin(GL_QUADS);
	// Emits vertices only, so it has to be called between glBegin(GL_QUADS) and glEnd().
	auto strip = [](float x0, float y0, float x1, float y1, bool vertical_fade, bool fade_at_end) {
		// Opaque black on the outer side, transparent on the inner one.
		const float outer = 1, inner = 0;
		if (vertical_fade) {
			glColor4f(0, 0, 0, fade_at_end ? outer : inner), glVertex2f(x0, y0), glVertex2f(x1, y0);
			glColor4f(0, 0, 0, fade_at_end ? inner : outer), glVertex2f(x1, y1), glVertex2f(x0, y1);
		} else {
			glColor4f(0, 0, 0, outer), glVertex2f(x0, y0), glVertex2f(x0, y1);
			glColor4f(0, 0, 0, inner), glVertex2f(x1, y1), glVertex2f(x1, y0);
		}
	};
	strip(-W - 2 * px, -H - 2 * px, 4 * px - W, H + 2 * px, false, false);
	strip(-W - 2 * px, -H - 2 * px, W + 2 * px, 2 * px - H, true, true);
	strip(-W - 2 * px, H + 2 * px, W + 2 * px, H - 2 * px, true, true);
	glEnd();
	glEnable(GL_TEXTURE_2D);
}

class GLView_SpectCompView : public GLView_MessagingView {
public:
	explicit GLView_SpectCompView(Gui* gui);
	void DrawBase() override;
	void DrawWidget() override;
	void PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) override;

	LV2_URID _id, _data0, _data1, _data2;
	SpectInputMeter* _meter;
	GLView_SpectralView* _display;
};

GLView_SpectCompView::GLView_SpectCompView(Gui* gui) : GLView_MessagingView("VQ-SC Spectral Compressor", 640, 400)
{
	BindHost(gui);
	_msg.init(gui, KEYS);
	_id = _msg.urid(KEYS "#id");
	_data0 = _msg.urid(KEYS "#data0");
	_data1 = _msg.urid(KEYS "#data1");
	_data2 = _msg.urid(KEYS "#data2");

	// Sets threshold, trim and the six depths to 0, which leaves the cuts flat while the
	// look-ahead delay still runs. The port numbers are literals and have to follow the Port enum.
	add_corner_button(this, gui, {{9, 0}, {11, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}}, "Momentary Bypass", 28);

	SpectThreshSlider* thr = new SpectThreshSlider();
	AddChild(thr);
	setup_threshold_slider(thr, gui, P_THRESHOLD);
	thr->SetColor(GREEN);
	thr->SetSize(0.1f, 1.565f);
	thr->SetLocation(-1.475f, -0.0325f);

	_display = new GLView_SpectralView();
	AddChild(_display);
	_display->SetLocation(0.485f, 0.3f);
	_display->SetSize(1.89f, 0.8f);

	_meter = new SpectInputMeter();
	AddChild(_meter);
	_meter->SetSize(0.05f, 1.565f);
	_meter->SetLocation(-1.25f, -0.0325f);
	_meter->SetColor(GREEN);
	// Far below the scale, so the meter stays empty until the first message arrives.
	_meter->value = -200.0f;

	for (int g = 0; g < GROUPS; ++g) {
		CGLView_BandThreshSlider* s = new CGLView_BandThreshSlider();
		AddChild(s);
		// Limits and the default of -6 repeat the port table. The x step of 0.32 is used again for
		// the captions in DrawWidget().
		s->Init(-24, 0);
		s->Bind(gui, P_DEPTH1 + g);
		s->SetTooltip("Band Depth (dB)");
		s->SetUnitText("dB");
		s->SetColor(GREEN);
		s->SetSensitivity(0.006f);
		s->_reset_on_double_click = true;
		s->_default_value = -6;
		s->SetLocation(-0.42f + 0.32f * g, -0.535f);
		s->SetSize(0.1f, 0.5f);
	}
	// The row number is the value sent to P_RANGE, so the order must match RANGE_TABLE in the
	// processor and CAPTIONS here.
	const struct {
		const char *deco, *tip;
		float y;
	} ranges[6] = {{"Low", "Low (15-300 Hz)", 0.155f},        {"Low Mid", "Low Mid (12-3.7k Hz)", 0.255f},
	               {"Mid", "Mid (150-4.5k Hz)", 0.355f},      {"Hi Mid", "Hi Mid (137-12k Hz)", 0.455f},
	               {"Hi", "Hi (3.5k-16k Hz)", 0.555f},        {"Full Range", "Full Range (12-10k Hz)", 0.705f}};
	for (int r = 0; r < 6; ++r) {
		GLView_PresetToggle* t = new GLView_PresetToggle();
		AddChild(t);
		t->Bind(gui);
		t->add_value_pair(P_RANGE, (float)r);
		t->SetDecorator(ranges[r].deco);
		t->SetTooltip(ranges[r].tip);
		t->SetSize(0.07f, 0.07f);
		t->SetLocation(-1.075f, ranges[r].y);
		t->SetColor(OPAQUE_GREEN);
	}
	// span is how many dB above the threshold a band reaches its full depth, so the smallest value
	// acts hardest.
	const struct {
		float span;
		const char *deco, *tip;
		float y;
	} spans[4] = {{24, "Soft", "Compression: Soft", -0.075f},
	              {20, "Moderate", "Compression: Moderate", -0.195f},
	              {12, "Hard", "Compression: Hard", -0.315f},
	              {6, "Brutal", "Compression: Brutal", -0.435f}};
	for (const auto& sp : spans) {
		GLView_PresetToggle* t = new GLView_PresetToggle();
		AddChild(t);
		t->Bind(gui);
		t->add_value_pair(P_SPAN, sp.span);
		t->SetDecorator(sp.deco);
		t->SetTooltip(sp.tip);
		t->SetSize(0.07f, 0.07f);
		t->SetLocation(-1.075f, sp.y);
		t->SetColor(OPAQUE_GREEN);
	}
	GLView_Xknob* trim = new GLView_Xknob(-10, 10);
	AddChild(trim);
	trim->Bind(gui, P_TRIM);
	trim->_mirror = 0;
	trim->SetLocation(-0.885f, -0.71f);
	trim->SetSize(0.28f, 0.28f);
	trim->SetTooltip("Output Trim (dB)");
	trim->SetDecorator("Out Trim (dB)");
	trim->SetColor(GLColor(0.65f, 0.8f, 0.65f, 1));
	trim->SetSensitivity(0.003f);
	trim->_reset_on_double_click = true;
	trim->_default_value = 0;
}

void GLView_SpectCompView::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	// Each pair is a panel's centre and half height: 0.06 to 0.795 behind the range lamps, -0.515
	// to 0.005 behind the span lamps. They are drawn before the children so the lamps lie on top.
	for (const auto& panel : {std::make_pair(0.4275f, 0.3675f), std::make_pair(-0.255f, 0.26f)}) {
		glPushMatrix();
		glTranslatef(-0.885f, panel.first, 0);
		OLIVE.Apply();
		du->DrawRoundRect(0.28f, panel.second, 12 * px);
		glPopMatrix();
	}
	OPAQUE_BLACK.ApplyWithAlphaMod(0.8f);
	draw_text_at(du, -1.355f, -0.915f, 9 * px, "Thresh");
	glPushMatrix();
	DrawChildrenBase();
	glPopMatrix();
}

void GLView_SpectCompView::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	// The 0.01 rescues a float just under a whole number, such as 2.9999, from the floor; the
	// clamp keeps the index inside CAPTIONS.
	const int r = (int)std::clamp<float>(std::floor(get_current_value(P_RANGE) + 0.01f), 0, 5);
	OPAQUE_BLACK.ApplyWithAlphaMod(0.8f);
	// The captions change with the range, so they are drawn here and not in DrawBase().
	for (int j = 0; j < GROUPS; ++j)
		draw_text_at(du, -0.42f + 0.32f * j, -0.915f, 8 * OnePixel(), CAPTIONS[r][j]);
	glPushMatrix();
	DrawChildren();
	glPopMatrix();
}

void GLView_SpectCompView::PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
	if (_msg.is_message(format)) {
		const LV2_URID keys[3] = {_data0, _data1, _data2};
		const LV2_Atom* v[3] = {};
		float peak;
		// The order of the tests matters: the atoms in v are looked at after read() has succeeded,
		// and both must be vectors before floats() is called on them.
		if (!_msg.read(buffer, size, _id, keys, v, 3) || !_msg.number(v[0], &peak) ||
		    v[1]->type != _msg.atom_Vector || v[2]->type != _msg.atom_Vector)
			return;
		_meter->value = peak > 0 ? 20.0f * std::log10(peak) : -200.0f;
		uint32_t n;
		// A vector with fewer than 18 values is ignored and the old ones stay. Non-finite entries
		// become 0, because one of them would spread through smooth_curve() into other bands.
		if (const float* r = _msg.floats(v[1], &n))
			if (n >= BANDS)
				for (int k = 0; k < BANDS; ++k)
					_display->_reductions[k] = std::isfinite(r[k]) ? r[k] : 0.0f;
		if (const float* l = _msg.floats(v[2], &n))
			if (n >= BANDS)
				for (int k = 0; k < BANDS; ++k)
					_display->_levels[k] = std::isfinite(l[k]) ? l[k] : 0.0f;
		return;
	}
	// Format 0 is the LV2 convention for a single float from a control port; the size is checked
	// before the buffer is read.
	if (format == 0 && size >= sizeof(float))
		set_value(port, *(const float*)buffer, true);
}

} // namespace

int SetBaseView(Gui* gui)
{
	return make_base_view<GLView_SpectCompView>(gui);
}

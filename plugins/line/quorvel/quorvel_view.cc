// Mastering equaliser GUI: 31 band sliders painted over a self-zooming
// response display, trim, and high-pass and low-pass sliders with switches.
#include "quorvel/quorvel_ports.h"
#include "framework/GLDrawingUtils.h"
#include "framework/gui.h"
#include "quorvel/quorvel_bands.h"
#include "widgets/GraphicEqView.h"

#include <cmath>
#include <cstring>

// Lays out the equaliser's window and draws its response curve, grid and filter sliders on top of
// a shared graphic EQ base view. Values of the four filter ports are kept in members by
// port_changed, while the band gains are read from the stored port values when the zoom is worked
// out. A single zoom factor ties the grid, the band sliders and the curve together, so it is
// updated before they are painted. The curve is computed in dB, cached at the scale of the plot
// and reused until a recompute is requested.
#define ME_URI LINE_URI_BASE QUORVEL_PATH

const char* const GUI_URI = ME_URI "/gui";
const char* const GUI_NAME = quorvel::INFO.name;
const int PLUGIN_GUI_WIDTH = 920;
const int PLUGIN_GUI_HEIGHT = 420;

namespace {

const int POINTS = 600;
const line_dsp::ShelfLayout<quorvel::STAGES>& GEOMETRY = quorvel::BAND_LAYOUT;
// The 5 is the port of the first band; the border frequency, step and dampings are those the
// processor uses, so the drawn bands meet where the audible ones do.
const GLView_GraphEqView::Layout LAYOUT = {quorvel::BANDS, 5, GEOMETRY.f0, GEOMETRY.step, quorvel::STAGES, GEOMETRY.damping};
// Indexed by band, in the order of ports 5 to 35.
const char* BAND_LABELS[31] = {"20",   "25",  "32",    "40",   "50",  "63",  "80",   "100",  "125",  "160", "200",
                               "250",  "315", "400",   "500",  "630", "800", "1k",   "1.25k", "1.6k", "2k",  "2.5k",
                               "3.15k", "4k", "5k",    "6.3k", "8k",  "10k", "12.5", "16k",  "20k "};

// Travel 0..1 becomes 20..1200 Hz, with finer control at the bottom: 0.5 gives 1180 * 0.165 + 20,
// about 215 Hz. p must not be negative, since pow would return NaN.
float hpf_p2v(float p) { return 1180.0f * std::pow(p, 2.6f) + 20.0f; }
// The exponent is 1/2.6, the inverse of the law above; the clamp makes a value under 20 Hz read as
// 0.
float hpf_v2p(float v) { return std::pow(std::max(0.0f, (v - 20.0f) / 1180.0f), 0.3846154f); }
// The same shape over 315..20000 Hz with power 2.9: half travel gives about 2952 Hz. The inverse
// below uses 1/2.9.
float lpf_p2v(float p) { return 19685.0f * std::pow(p, 2.9f) + 315.0f; }
float lpf_v2p(float v) { return std::pow(std::max(0.0f, (v - 315.0f) / 19685.0f), 0.3448276f); }

// A pill-shaped slider whose filled part covers the frequencies being cut: left of the thumb for
// the high-pass, right of it for the low-pass.
class GLView_FilterSlider : public GLView_Slider {
public:
	GLView_FilterSlider(float min, float max, bool lowpass) : GLView_Slider(min, max, true), _lowpass(lowpass) {}
	void DrawBase() override;
	void DrawWidget() override;
	void DrawTransient() override;
	bool _lowpass;
};

void GLView_FilterSlider::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	// t is the distance the thumb's centre can travel, the full width less one radius at each end.
	const float px = OnePixel(), w = _half_width, h = _half_height, t = 2 * w - 2 * h;
	glTranslatef(_location.x, _location.y, 0);
	glPushMatrix();
	du->DrawInsetSuppository(w + 2 * px, h + 2 * px, OPAQUE_BLACK);
	glPopMatrix();
	OPAQUE_WHITE.ApplyWithAlphaMod(0.3f);
	// Marks both ends of that travel, h - w and w - h.
	for (float x : {h - w, h - w + t}) {
		glPushMatrix();
		glTranslatef(x, 0, 0);
		du->DrawRect(px, h - 4 * px);
		glPopMatrix();
	}
}

void GLView_FilterSlider::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), w = _half_width, h = _half_height, t = 2 * w - 2 * h, p = _position;
	glTranslatef(_location.x, _location.y, 0);
	// The thumb's centre runs from h - w at position 0 to w - h at 1. With w = 1.265 and h = 0.06,
	// t is 2.41 and position 0.25 puts it at -0.6025.
	const float thumb = h + t * p - w;
	// Length and middle of the fill between the thumb and the end being cut. In the example above
	// the high-pass fill is 0.6025 long and centred at -0.904.
	const float f = _lowpass ? (1 - p) * t : t * p;
	const float centre = _lowpass ? (thumb + (w - h)) / 2 : ((h - w) + thumb) / 2;
	glPushMatrix();
	glTranslatef(centre, 0, 0);
	PANEL_SAGE.Apply();
	du->DrawSuppository(h - 6 * px + f / 2, h - 6 * px);
	glPopMatrix();
	du->DrawSuppositoryReflection(w + 2 * px, h + 2 * px);
	glPushMatrix();
	glTranslatef(thumb, 0, 0);
	_knob_color.ApplyWithSaturationMod(1.2f);
	du->DrawOval(h, h);
	const float angle = _lowpass ? 180.0f : 0.0f;
	// The pointer is aimed at the graph: downwards from the low-pass slider at the top of the
	// window, upwards from the high-pass at the bottom.
	const float ay = _lowpass ? -1.25f * h : 1.25f * h;
	glPushMatrix();
	// A dark copy shifted two pixels right and down serves as the pointer's shadow and must be
	// painted before it.
	glTranslatef(2 * px, ay - 2 * px, 0);
	OPAQUE_BLACK.ApplyWithAlphaMod(0.4f);
	du->DrawTriangle(1.2f * h, angle);
	glPopMatrix();
	glPushMatrix();
	glTranslatef(0, ay, 0);
	_knob_color.Apply();
	du->DrawTriangle(1.2f * h, angle);
	glPopMatrix();
	OPAQUE_BLACK.Apply();
	du->DrawOval(h - 2 * px, h - 2 * px);
	_knob_color.Apply();
	du->DrawOval(h - 4 * px, h - 4 * px);
	du->DrawSphericalReflection(h - 4 * px, h - 4 * px);
	glPopMatrix();
}

void GLView_FilterSlider::DrawTransient()
{
	if (!IsHighlighted())
		return;
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	glTranslatef(_location.x, _location.y, 0);
	OPAQUE_WHITE.ApplyWithAlphaMod(0.2f + 0.05f * GLDrawingUtils::TimeMultiplier(1000));
	du->DrawSuppository(_half_width, _half_height);
	du->DrawSuppository(_half_width - 4 * px, _half_height - 4 * px);
}

class GLView_GraphEqBaseView : public GLView_GraphEqView {
public:
	explicit GLView_GraphEqBaseView(Gui* gui);
	bool port_changed(uint32_t port, float v) override;
	void DrawBase() override;
	void DrawWidget() override;
	void DrawTransient() override;
	virtual void DrawCurve(float W, float H, float z);
	void update_zoom();

	// Copies of ports 1 to 4, kept for DrawCurve; the starting values match the port defaults.
	bool _lp_on, _hp_on;
	float _lp_freq, _hp_freq;
	float _zoom;
	// Plot heights rather than dB once DrawCurve has run.
	float _curve[POINTS];
};

GLView_GraphEqBaseView::GLView_GraphEqBaseView(Gui* gui)
	: GLView_GraphEqView(gui, "VQ-ME Mastering Equalizer", 920, 420, LAYOUT), _lp_on(false), _hp_on(false),
	  _lp_freq(20000.0f), _hp_freq(20.0f), _zoom(1.0f)
{
	_point_count = POINTS;
	// Points are evenly spaced in log frequency from 17.8 Hz, half a band below 20 Hz, to about
	// 22.1 kHz. The 600 steps make 3.1 decades, 31 bands of a tenth of a decade each.
	for (int j = 0; j < POINTS; ++j)
		_frequencies[j] = 17.782793f * std::exp(0.011896689f * j);
	std::memset(_curve, 0, sizeof _curve);

	// The trim and the two filter switches.
	add_bypass(gui, {0, 1, 3});
	add_trim(gui, 0, GLPoint(-1.284f, 0.72f), 1.05f, "Output Trim: ");

	GLView_Toggle* hp_in = new GLView_Toggle();
	hp_in->Bind(gui, 3);
	hp_in->SetLocation(0.61f, -0.84f);
	hp_in->SetSize(0.12f, 0.12f);
	hp_in->SetTooltip("HPF In");
	AddChild(hp_in);

	GLView_FilterSlider* hp = new GLView_FilterSlider(20.0f, 1200.0f, false);
	hp->Bind(gui, 4);
	hp->SetLocation(-0.8f, -0.84f);
	hp->SetSize(2.53f, 0.12f);
	hp->SetTooltip("HPF Frequency: ");
	hp->SetUnitText("Hz");
	hp->SetColor(PANEL_CREAM);
	hp->SetSensitivity(0.002f);
	hp->_percent_to_value = hpf_p2v;
	hp->_value_to_percent = hpf_v2p;
	hp->_reset_on_double_click = true;
	// The bottom of the range, where the high-pass takes away least; the low-pass resets to its
	// top for the same reason.
	hp->_default_value = 20.0f;
	hp->_companion_port = 3;
	AddChild(hp);

	GLView_Toggle* lp_in = new GLView_Toggle();
	lp_in->Bind(gui, 1);
	lp_in->SetLocation(-0.61f, 0.72f);
	lp_in->SetSize(0.12f, 0.12f);
	lp_in->SetTooltip("LPF In");
	AddChild(lp_in);

	GLView_FilterSlider* lp = new GLView_FilterSlider(315.0f, 20000.0f, true);
	lp->Bind(gui, 2);
	lp->SetLocation(0.8f, 0.72f);
	lp->SetSize(2.53f, 0.12f);
	lp->SetTooltip("LPF Frequency: ");
	lp->SetUnitText("Hz");
	lp->SetColor(PANEL_CREAM);
	lp->SetSensitivity(0.002f);
	lp->_percent_to_value = lpf_p2v;
	lp->_value_to_percent = lpf_v2p;
	lp->_reset_on_double_click = true;
	lp->_default_value = 20000.0f;
	lp->_companion_port = 1;
	AddChild(lp);

	// The spacing is the curve's width of 4.04 divided by 31, and the first slider sits half a
	// step in from -2.02. Each slider therefore stands under its own band of the curve, with band
	// 15 at x = 0.
	for (int k = 0; k < 31; ++k)
		add_band(gui, k, GLPoint(-1.9548386f + 0.13032258f * k, -0.06f), GLPoint(0.11f, 1.308f), 0.05f,
		         BAND_LABELS[k], (k % 2) == 0, (k % 2) == 1);
}

bool GLView_GraphEqBaseView::port_changed(uint32_t port, float v)
{
	if (port == 1)
		_lp_on = v != 0.0f;
	else if (port == 2)
		_lp_freq = v;
	else if (port == 3)
		_hp_on = v != 0.0f;
	else if (port == 4)
		_hp_freq = v;
	else
		return false;
	return true;
}

void GLView_GraphEqBaseView::update_zoom()
{
	// Ports 5 to 35 land in entries 0 to 30.
	float gains[31];
	for (uint32_t p = 5; p <= 35; ++p)
		gains[p - 5] = get_current_value(p);
	bool changed = false;
	_zoom = graph_zoom_step(_zoom, gains, 31, _hold, &changed);
	if (changed)
		_rendered_width = -1;   // the static layer carries the zoomed scale
	// The sliders take the same scale as the grid and the curve, otherwise a thumb would no longer
	// sit at its own dB line.
	for (GLView_EQSlider* s : _bands)
		s->_display_scale = _zoom;
}

void GLView_GraphEqBaseView::DrawCurve(float W, float H, float z)
{
	// The costly part runs only on request; otherwise the stored points are drawn as they are.
	if (_curve_recompute) {
		_curve_recompute = false;
		ClearCurve(_curve);
		add_band_response(_curve);
		const double two_pi = 6.283185307179586;
		for (int j = 0; j < POINTS; ++j) {
			const double w = two_pi * _frequencies[j];
			if (_lp_on) {
				const double wc = two_pi * _lp_freq;
				// Squared magnitude of an analogue second-order Butterworth filter. d reduces to
				// wc^4 + w^4, so the low-pass is 3 dB down at its cutoff and 10 * log10(1/17),
				// about -12.3 dB, one octave above.
				const double d = (wc * wc - w * w) * (wc * wc - w * w) + 2 * wc * wc * w * w;
				_curve[j] = (float)(_curve[j] + 10.0 * std::log10(wc * wc * wc * wc / d));
			}
			if (_hp_on) {
				const double wc = two_pi * _hp_freq;
				const double d = (wc * wc - w * w) * (wc * wc - w * w) + 2 * wc * wc * w * w;
				// The high-pass differs in the numerator alone, so it falls towards low
				// frequencies instead.
				_curve[j] = (float)(_curve[j] + 10.0 * std::log10(w * w * w * w / d));
			}
		}
		// Brings dB to plot units, 15 dB being the half-height H: 6 dB becomes 0.2616 for H =
		// 0.654. The result is cached with this H, while z goes to the drawing call, so a zoom
		// step needs no recompute.
		for (float& c : _curve)
			c *= H / 15.0f;
	}
	draw_filled_curve(_curve, POINTS, W, H, z, OnePixel(), PANEL_SAGE, 4.0f);
}

void GLView_GraphEqBaseView::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	draw_trim_plate(GLPoint(-1.424f, 0.72f), 0.695f);
	draw_paint_hint(GLPoint(1.41f, -0.8f), true);
	PANEL_OLIVE.Apply();
	for (const float* at : {(const float[2]){-0.7f, -0.84f}, (const float[2]){0.7f, 0.72f}}) {
		glPushMatrix();
		glTranslatef(at[0], at[1], 0);
		du->DrawSuppository(1.4f, 0.09f);
		glPopMatrix();
	}
	// Sockets for the two switches, at the positions given in the constructor.
	for (const float* at : {(const float[2]){0.61f, -0.84f}, (const float[2]){-0.61f, 0.72f}}) {
		glPushMatrix();
		glTranslatef(at[0], at[1], 0);
		du->DrawInsetSuppository(0.07f, 0.07f, OPAQUE_BLACK);
		glPopMatrix();
	}
	glPushMatrix();
	glTranslatef(0, -0.06f, 0);
	OPAQUE_BLACK.Apply();
	du->DrawRoundRect(2.12f, 0.654f, 12 * px);
	glPopMatrix();
	draw_zero_labels(2.03f, -0.06f);
	glPushMatrix();
	DrawChildrenBase();
	glPopMatrix();
	// The gloss goes on after the children so that it lies over them.
	glPushMatrix();
	glTranslatef(0, -0.06f, 0);
	du->DrawRectangularReflection(2.12f, 0.654f, 12 * px, true);
	glPopMatrix();
}

void GLView_GraphEqBaseView::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	// Comes first because the grid lines, the sliders and the curve below read the zoom.
	update_zoom();
	// The lines are plain colour, so texturing is off while they are drawn and has to return
	// before the labels.
	glDisable(GL_TEXTURE_2D);
	glLineWidth(6);
	PANEL_SAGE.ApplyWithAlphaMod(0.7f);
	glBegin(GL_LINES);
	for (int v = 2; v <= 16; v += 2) {
		const float d = v * 0.654f / (15.0f * _zoom);
		// Lines in the outer fifth of the half-height are left out, 0.5232 being 0.8 * 0.654. At
		// zoom 1 the 10 dB line is at 0.436 and is drawn, the 14 dB line at 0.6104 is not; a zoom
		// of 0.5 puts 4 dB at 0.3488.
		if (d >= 0.5232f)
			continue;
		for (float y : {d - 0.06f, -d - 0.06f}) {
			glVertex2f(-2.01f, y);
			glVertex2f(2.01f, y);
		}
	}
	glEnd();
	glLineWidth(1);
	glEnable(GL_TEXTURE_2D);
	// A second pass, since matrix changes are not allowed between glBegin and glEnd. It must use
	// the same spacing and limit as the lines. Boost and cut carry the same unsigned number, at
	// both sides.
	for (int v = 2; v <= 16; v += 2) {
		const float d = v * 0.654f / (15.0f * _zoom);
		if (d >= 0.5232f)
			continue;
		char label[8];
		std::snprintf(label, sizeof label, "%d", v);
		for (float y : {d - 0.06f, -d - 0.06f})
			for (int side = 0; side < 2; ++side) {
				glPushMatrix();
				glTranslatef(side ? 2.03f : -2.03f, y, 0);
				glScalef(8 * px, 8 * px, 1);
				du->DrawText(label, side ? ALIGN_START : ALIGN_END);
				glPopMatrix();
			}
	}
	glPushMatrix();
	DrawChildren();
	glPopMatrix();
	// The curve is drawn round zero, so it is moved to the plot's centre, and it comes after the
	// children to lie over the sliders.
	glPushMatrix();
	glTranslatef(0, -0.06f, 0);
	DrawCurve(2.02f, 0.654f, _zoom);
	glPopMatrix();
}

void GLView_GraphEqBaseView::DrawTransient()
{
	// Refreshed in this pass too, so the sliders have the current scale before their transient
	// parts are painted.
	update_zoom();
	DrawChildrenTransient();
}

} // namespace

int SetBaseView(Gui* gui)
{
	return make_base_view<GLView_GraphEqBaseView>(gui);
}

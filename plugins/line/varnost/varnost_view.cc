// Sustain shaper GUI: one large "Sustain" knob ringed by reduction and
// boost LEDs, a threshold pointer on an input meter and an output trim.
#include "framework/GLDrawingUtils.h"
#include "framework/gui.h"
#include "varnost/varnost_ports.h"
#include "widgets/DynamicsWidgets.h"

#include <cmath>
#include <cstdio>

const char* const GUI_URI = LINE_URI_BASE VARNOST_PATH "/gui";
const char* const GUI_NAME = varnost::INFO.name;
// The constructor passes the same 380 by 250 to GLView_BaseView as literals, so a size change has
// to be made in both places.
const int PLUGIN_GUI_WIDTH = 380;
const int PLUGIN_GUI_HEIGHT = 250;

namespace {

using namespace varnost;

const GLColor SAGE(0.5f, 0.75f, 0.5f, 1);
const GLColor PANEL(0.5f, 0.5f, 0.41f, 1);

// Turns a linear level into a 0 to 1 position on a 60 dB scale. The floor of 1e-12 keeps zero and
// negative input away from log10, and the clamp then puts them at 0. A level of 0.1 is -20 dB and
// gives 40 / 60, about 0.67; levels above 1 stay at 1.
float meter_val_to_percent(float v)
{
	const float d = 20.0f * std::log10(std::max(v, 1e-12f));
	return (std::max(-60.0f, std::min(0.0f, d)) + 60.0f) / 60.0f;
}
// Inverses of each other, and they must stay so because the knob uses both. Sustain -1, 0 and 1
// map to 0, 0.5 and 1, which puts 0 at the top of the dial.
float sus_v2p(float v) { return (v + 1) / 2; }
float sus_p2v(float p) { return 2 * p - 1; }

// The input meter: a slider showing port 5 that passes hits to its child,
// the threshold pointer.
class CGLView_MasterThreshMeter : public GLView_Slider {
public:
	CGLView_MasterThreshMeter() : GLView_Slider(-60, 0, false) {}
	// Moves the point into the meter's own coordinates, then asks the children until one claims
	// it. The meter's own area never counts as a hit, so the level display cannot be dragged.
	bool ContainsPoint(GLPoint p) override
	{
		TranslatePointIn(p);
		for (GLView* v = _first_child; v; v = v->_next)
			if (v->ContainsPoint(p))
				return true;
		return false;
	}
	void DrawBase() override
	{
		GLDrawingUtils* du = DrawingUtils();
		const float px = OnePixel(), hw = _half_width, hh = _half_height;
		const char* labels[7] = {"0", "10", "20", "30", "40", "50", "60"};
		// This move is not undone here, so it still applies in DrawChildrenBase and places the
		// children relative to the meter's centre.
		glTranslatef(_location.x, _location.y, 0);
		du->DrawInsetRect(hw, hh + 6 * px, OPAQUE_BLACK, 4 * px);
		for (int k = 0; k < 7; ++k) {
			// Spreads the marks evenly downwards: k = 0 gives hh (0 dB), k = 3 gives 0 (-30 dB)
			// and k = 6 gives -hh (-60 dB). The scale has to match meter_val_to_percent.
			const float y = 2 * hh * (1.0f - k / 6.0f) - hh;
			glPushMatrix();
			glTranslatef(0, y, 0);
			OPAQUE_WHITE.ApplyWithAlphaMod(0.3f);
			du->DrawRect(5 * px, px);
			glTranslatef(-9 * px - hw, 0, 0);
			OPAQUE_BLACK.ApplyWithAlphaMod(0.7f);
			glScalef(7 * px, 7 * px, 1);
			du->DrawText(labels[k], ALIGN_END);
			glPopMatrix();
		}
		DrawChildrenBase();
	}
	void DrawWidget() override {}
	void DrawTransient() override
	{
		GLDrawingUtils* du = DrawingUtils();
		const float px = OnePixel(), hw = _half_width, hh = _half_height;
		const float p = std::max(0.0f, std::min(1.0f, _position));
		glTranslatef(_location.x, _location.y, 0);
		glPushMatrix();
		// The rectangle is drawn from its centre with half sizes, so both depend on p to hold the
		// bottom at -hh. At p = 0.5 the bar is centred at -0.5 hh and reaches from -hh to 0.
		glTranslatef(0, hh * p - hh, 0);
		glColor4f(0.5f, 0.75f, 0.5f, 0.9f);
		du->DrawRect(5 * px, hh * p);
		glPopMatrix();
		du->DrawRectangularReflection(hw, hh + 6 * px, 4 * px, true);
		DrawChildrenTransient();
	}
};

// The threshold: a pointer beside the meter.
class CGLView_MasterThreshSlider : public GLView_Slider {
public:
	CGLView_MasterThreshSlider() : GLView_Slider(-60, 0, false) {}
	void DrawBase() override {}
	void DrawWidget() override {}
	void DrawTransient() override
	{
		GLDrawingUtils* du = DrawingUtils();
		const float px = OnePixel(), hw = _half_width, hh = _half_height;
		glTranslatef(_location.x, _location.y, 0);
		glPushMatrix();
		glTranslatef(8 * px, 2 * hh * _position - hh, 0);
		// Painted in order: a light copy shifted up and left, a larger dark one shifted down and
		// right, then the face over both, so only the rims show.
		const struct {
			float size, dx, dy;
			GLColor colour;
		} layers[3] = {{12, -1, 1, GLColor(1, 1, 1, 0.3f)}, {13, 1, -1, GLColor(0, 0, 0, 0.8f)}, {12, 0, 0, PANEL}};
		for (const auto& l : layers) {
			glPushMatrix();
			glTranslatef(l.dx * px, l.dy * px, 0);
			l.colour.Apply();
			du->DrawTriangle(l.size * px, 90);
			glPopMatrix();
		}
		glPopMatrix();
		if (IsHighlighted()) {
			OPAQUE_WHITE.ApplyWithAlphaMod(0.2f * GLDrawingUtils::TimeMultiplier(1000) + 0.1f);
			du->DrawRoundRect(hw + px, hh + 7 * px, 7 * px);
		}
	}
};

class GLView_SusKnob : public GLView_Knob {
public:
	GLView_SusKnob() : GLView_Knob(-1, 1) {}
	void DrawBase() override
	{
		GLDrawingUtils* du = DrawingUtils();
		const float px = OnePixel(), r = _half_width + 3 * px;
		glTranslatef(_location.x, _location.y, 0);
		const struct {
			float dx, dy;
			GLColor colour;
		} shadows[2] = {{-1, 1, GLColor(0, 0, 0, 0.4f)}, {1, -1, GLColor(1, 1, 1, 0.6f)}};
		for (const auto& s : shadows) {
			glPushMatrix();
			glTranslatef(s.dx * px, s.dy * px, 0);
			s.colour.Apply();
			du->DrawOval(r, r);
			glPopMatrix();
		}
		OPAQUE_BLACK.Apply();
		du->DrawOval(r, r);
		glColor4f(0.8f, 0.8f, 0.7f, 1);
		du->DrawOval(_half_width, _half_width);
	}
	void DrawWidget() override
	{
		GLDrawingUtils* du = DrawingUtils();
		const float hw = _half_width, hh = _half_height;
		// Positive angles turn counterclockwise, so position 0 points 120 degrees left of the top,
		// 0.5 straight up and 1 to 120 degrees right. The later offset of 0.65 hw follows the
		// rotation and so carries the triangle round the centre.
		float angle = 120.0f - 240.0f * _position;
		angle = std::max(-120.0f, std::min(120.0f, angle));
		glTranslatef(_location.x, _location.y, 0);
		OPAQUE_BLACK.Apply();
		glPushMatrix();
		glRotatef(angle, 0, 0, 1);
		glTranslatef(0, 0.65f * hw, 0);
		du->DrawTriangle(0.4f * hw, 0);
		glPopMatrix();
		OPAQUE_BLACK.Apply();
		du->DrawOval(0.4f * hw, 0.4f * hh);
		du->DrawSphericalReflection(0.5f * hw, 0.5f * hh);
		du->DrawSphericalReflection(1.2f * hw, 1.16f * hh);
	}
};

class GLView_SustainBaseView : public GLView_BaseView {
public:
	explicit GLView_SustainBaseView(Gui* gui);
	void DrawBase() override;
	void DrawWidget() override;
	void PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) override;

	GLView_Slider* _trim;
	// Filled in pairs: even indices are reduction lamps, odd ones boost lamps.
	GLView_LimLed* _leds[14];
};

GLView_SustainBaseView::GLView_SustainBaseView(Gui* gui) : GLView_BaseView("VQ-DM Kelvast", 380, 250)
{
	BindHost(gui);
	const float px = OnePixel();
	add_corner_button(this, gui, {{P_SUSTAIN, 0.0f}, {P_TRIM, 0.0f}}, nullptr, 28);

	CGLView_MasterThreshMeter* meter = new CGLView_MasterThreshMeter();
	AddChild(meter);
	meter->Bind(gui, P_IN_LEVEL);
	meter->_value_to_percent = meter_val_to_percent;
	meter->SetTooltip("InMeter");
	meter->SetSize(20 * px, 1 + 4 * px);
	meter->SetLocation(-1.15f, -0.1f);
	meter->SetTextScale(7);
	CGLView_MasterThreshSlider* thr = new CGLView_MasterThreshSlider();
	// The pointer is a child of the meter, not of the view, because the meter's hit test looks
	// only at its children; location (0, 0) then means the meter's centre.
	meter->AddChild(thr);
	thr->Bind(gui, P_THRESHOLD);
	thr->_reset_on_double_click = true;
	thr->_default_value = -20;
	thr->SetTooltip("Thresh");
	thr->SetSize(meter->_half_width * 2 + 8 * px, meter->_half_height * 2 + 8 * px);
	thr->SetLocation(0, 0);
	thr->SetColor(SAGE);
	thr->SetSensitivity(0.003f);

	_trim = new GLView_Slider(-10, 10, false);
	AddChild(_trim);
	_trim->Bind(gui, P_TRIM);
	_trim->_reset_on_double_click = true;
	_trim->_default_value = 0;
	_trim->SetTooltip("Output Trim");
	_trim->SetUnitText("dB");
	_trim->SetColor(SAGE);
	_trim->SetLocation(1.15f, -0.1f);
	_trim->SetSize(19 * px, 1.0f);
	_trim->SetSensitivity(0.003f);

	GLView_SusKnob* knob = new GLView_SusKnob();
	AddChild(knob);
	knob->Bind(gui, P_SUSTAIN);
	knob->_value_to_percent = sus_v2p;
	knob->_percent_to_value = sus_p2v;
	knob->_reset_on_double_click = true;
	knob->_default_value = 0;
	knob->SetLocation(0, -0.2f);
	knob->SetSize(0.85f, 0.85f);
	knob->SetTextScale(6);
	knob->SetColor(GLColor(0.65f, 0.8f, 0.85f, 1));
	knob->SetSensitivity(0.003f);

	for (int k = 1; k <= 7; ++k) {
		// Angles run clockwise from the top in steps of 110 / 6 degrees, offset by half a step:
		// about 9.2 degrees for k = 1 and 119.2 for k = 7. Side 0 mirrors them to the left.
		const double th = 110.0 * (k - 0.5) / 6.0 * M_PI / 180.0;
		for (int side = 0; side < 2; ++side) {
			GLView_LimLed* led = new GLView_LimLed();
			AddChild(led);
			led->_invert = side == 0;
			// Lamp k has its threshold at 2k dB, from 2 to 14 dB of reduction on the left and of
			// boost on the right. The starting value 1 is unity gain, which lies between the two
			// innermost thresholds.
			led->_threshold = db_to_co(side == 0 ? -2.0f * k : 2.0f * k);
			led->_value = 1.0f;
			led->SetColor(side == 0 ? GLColor(1, 0, 0, 0.9f) : GLColor(0, 1, 0, 0.9f));
			led->SetSize(15 * px, 15 * px);
			led->SetLocation((float)((side == 0 ? -1 : 1) * std::sin(th) * 0.65), (float)(std::cos(th) * 0.65 - 0.2));
			_leds[(k - 1) * 2 + side] = led;
		}
	}
}

void GLView_SustainBaseView::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	OPAQUE_BLACK.ApplyWithAlphaMod(0.8f);
	draw_text_at(du, 0, 0.573f, 8 * px, "0", ALIGN_CENTER);
	draw_text_at(du, 0.608f, 0.244f, 8 * px, "6", ALIGN_START);
	draw_text_at(du, -0.608f, 0.244f, 8 * px, "-6", ALIGN_END);
	draw_text_at(du, 0.688f, -0.46f, 8 * px, "12", ALIGN_START);
	draw_text_at(du, -0.688f, -0.46f, 8 * px, "-12", ALIGN_END);
	draw_text_at(du, -1.2f, -0.77f, 8 * px, "Threshold", ALIGN_CENTER);
	draw_text_at(du, 0, -0.9f, 8 * px, "Sustain", ALIGN_CENTER);
	draw_text_at(du, _trim->_location.x, -0.77f, 8 * px, "Out Trim", ALIGN_CENTER);
	glPushMatrix();
	// Marks the slider's centre height, which is 0 dB because the trim range runs from -10 to 10.
	glTranslatef(_trim->_location.x + 16 * px, _trim->_location.y, 0);
	du->DrawTriangle(9 * px, 90);
	glPopMatrix();
	draw_text_at(du, 1.36f, _trim->_location.y, 7 * px, "0", ALIGN_CENTER);
	glPushMatrix();
	glTranslatef(0, -0.15f, 0);
	draw_bezel_shading(du, 0.68f);
	glPopMatrix();
	glPushMatrix();
	DrawChildrenBase();
	glPopMatrix();
}

void GLView_SustainBaseView::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	char text[32];
	std::snprintf(text, sizeof text, "%1.1f dB", get_current_value(P_TRIM));
	OPAQUE_BLACK.ApplyWithAlphaMod(0.8f);
	draw_text_at(du, _trim->_location.x, 0.55f, 7 * OnePixel(), text, ALIGN_CENTER);
	glPushMatrix();
	DrawChildren();
	glPopMatrix();
}

void GLView_SustainBaseView::PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
	// Format 0 is LV2's plain float control value. Other formats, and buffers too short for a
	// float, are dropped before the pointer is read.
	if (format != 0 || size < sizeof(float))
		return;
	const float v = *(const float*)buffer;
	set_value(port, v, port != P_IN_LEVEL && port != P_GAIN);
	// All lamps get the same gain; each differs only in its own threshold and direction.
	if (port == P_GAIN)
		for (GLView_LimLed* led : _leds)
			led->_value = v;
}

} // namespace

int SetBaseView(Gui* gui)
{
	return make_base_view<GLView_SustainBaseView>(gui);
}

// Lookahead compressor GUI: an arc of input-level LEDs with a threshold
// needle, an arc of gain-reduction LEDs, a ratio knob and sliders for the
// output gain and the knee, under a panel picture.
#include "framework/GLDrawingUtils.h"
#include "framework/GLView_Xcontrols.h"
#include "framework/gui.h"
#include "welkran/welkran_ports.h"
#include "widgets/DynamicsWidgets.h"

#include <cmath>

const char* const GUI_URI = LINE_URI_BASE WELKRAN_PATH "/gui";
const char* const GUI_NAME = welkran::INFO.name;
const int PLUGIN_GUI_WIDTH = 400;
const int PLUGIN_GUI_HEIGHT = 300;

// A taper close to a square root, which gives low ratios more of the knob's travel; 18.99 is the
// span from 1.01 to 20. Ratio 2 gives 0.99 / 18.99 and ends up at about 0.23. The early returns
// also keep pow from a negative base, whose result would not be a number.
float ratio_val_to_percent(float v)
{
	if (v < 1.01f)
		return 0.0f;
	if (v > 20.0f)
		return 1.0f;
	return std::pow((v - 1.01f) / 18.99f, 0.500025f);
}

// The inverse taper: 1.9999 is the reciprocal of 0.500025, so a new exponent or range has to go
// into both functions. Half travel gives a ratio of about 5.76.
float ratio_percent_to_val(float p)
{
	const float c = p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
	return std::pow(c, 1.9999f) * 18.99f + 1.01f;
}

namespace {

using namespace welkran;

// The common centre of both lamp arcs and of the needle's swing, which keeps the needle's angle in
// step with the input lamps.
const GLPoint PIVOT = {0.0f, -1.4f};

// The threshold area: a slider with no look of its own, shown by the
// panel's highlight picture while the pointer is over it.
class GLView_InvisiSlider : public GLView_Slider {
public:
	GLView_InvisiSlider(float mn, float mx, bool horizontal) : GLView_Slider(mn, mx, horizontal) {}
	void DrawBase() override {}
	void DrawWidget() override {}
	void DrawTransient() override
	{
		if (!IsHighlighted())
			return;
		glPushMatrix();
		OPAQUE_WHITE.Apply();
		glScalef(4.0f / 3.0f, 1, 1);
		DrawingUtils()->DrawIcon(4);
		glPopMatrix();
	}
};

// This library's look of the LEDs.
class GLView_ArcLed : public GLView_LimLed {
public:
	void DrawBase() override
	{
		GLDrawingUtils* du = DrawingUtils();
		const float hw = _half_width;
		glTranslatef(_location.x, _location.y, 0);
		if (!FlatTheme()) {
			glPushMatrix();
			glRotatef(180, 0, 0, 1);
			du->DrawSphericalReflection(1.5f * hw, 1.5f * hw);
			glPopMatrix();
		}
		du->DrawInsetOval(hw, hw, OPAQUE_BLACK);
	}
	void DrawTransient() override
	{
		GLDrawingUtils* du = DrawingUtils();
		// Smaller than the disc of the base layer, so the dark inset stays visible as a rim.
		const float r = 0.8f * _half_width;
		glTranslatef(_location.x, _location.y, 0);
		if (lit())
			_led_colour.Apply();
		else
			_led_colour.ApplyWithAlphaMod(0.3f);
		du->DrawOval(r, r);
		du->DrawSphericalReflection(r, r);
	}
};

class GLView_zpSoftLimView : public GLView_BaseView {
public:
	explicit GLView_zpSoftLimView(Gui* gui);
	void DrawBase() override;
	void DrawWidget() override;
	void DrawTransient() override;
	void PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) override;

	GLView_InvisiSlider* _threshold_area;
	GLView_ArcLed* _input[32];
	GLView_ArcLed* _redux[18];
	// Held in dB; it starts at the threshold's default so that the needle has a place before the
	// first port event.
	float _needle = -12.0f;
};

GLView_zpSoftLimView::GLView_zpSoftLimView(Gui* gui) : GLView_BaseView("VQ-LC Lookahead Compressor", 400, 300)
{
	BindHost(gui);
	add_corner_button(this, gui, {{P_THRESHOLD, 0.0f}, {P_RATIO, 1.01f}, {P_OUTPUT, 0.0f}, {P_KNEE, 6.0f}}, nullptr);

	auto setup = [&](GLView_Knob* k, uint32_t port, float def, float w, float h, float x, float y) {
		AddChild(k);
		k->Bind(gui, port);
		k->_reset_on_double_click = true;
		k->_default_value = def;
		k->SetSize(w, h);
		k->SetLocation(x, y);
		k->SetSensitivity(0.003f);
	};
	GLView_Xknob* ratio = new GLView_Xknob(1.01f, 20);
	setup(ratio, P_RATIO, 2, 0.5f, 0.5f, 0, -0.25f);
	ratio->_value_to_percent = ratio_val_to_percent;
	ratio->_percent_to_value = ratio_percent_to_val;
	ratio->SetColor(GLColor(0.65f, 0.8f, 0.85f, 1));
	_threshold_area = new GLView_InvisiSlider(-64, 0, true);
	setup(_threshold_area, P_THRESHOLD, -12, 2.4f, 0.7f, 0, 0.1f);
	// Replaces the 0.003 that setup has just written, so it has to follow that call.
	_threshold_area->SetSensitivity(0.004f);
	GLView_Slider* output = new GLView_Slider(0, 15, true);
	setup(output, P_OUTPUT, 0, 0.68f, 0.17f, -0.85f, -0.82f);
	output->SetColor(GLColor(0.65f, 0.8f, 0.65f, 1));
	GLView_Slider* knee = new GLView_Slider(1, 20, true);
	setup(knee, P_KNEE, 6, 0.68f, 0.17f, 0.85f, -0.82f);
	knee->SetColor(GLColor(0.65f, 0.8f, 0.85f, 1));

	for (int i = 0; i < 32; ++i) {
		GLView_ArcLed* led = new GLView_ArcLed();
		AddChild(led);
		led->_threshold = db_to_co(-2.0f * (i + 1));
		led->_value = 0.0f;
		led->SetColor(GLColor(0, 0.7f, 0, 1));
		led->SetSize(0.07f, 0.07f);
		// Lamp 0 (-2 dB) sits 40 degrees right of the top and lamp 31 (-64 dB) 40 degrees left, so
		// louder levels are further to the right.
		const double th = (40.0 - 80.0 * i / 31.0) * M_PI / 180.0;
		led->SetLocation((float)(1.8 * std::sin(th)), (float)(1.8 * std::cos(th) + PIVOT.y));
		_input[i] = led;
	}
	for (int i = 0; i < 18; ++i) {
		GLView_ArcLed* led = new GLView_ArcLed();
		AddChild(led);
		// The extra 0.01 dB puts the first threshold just below unity, so a gain of exactly 1 has
		// not yet crossed it. The others follow in 2 dB steps down to -34.01 dB.
		led->_threshold = db_to_co(-2.0f * i - 0.01f);
		led->_invert = true;
		led->_value = 1.0f;
		led->SetColor(GLColor(1, 0, 0, 1));
		led->SetSize(0.07f, 0.07f);
		const double th = (40.0 - 60.0 * i / 17.0) * M_PI / 180.0;
		led->SetLocation((float)(1.6 * std::sin(th)), (float)(1.6 * std::cos(th) + PIVOT.y));
		_redux[i] = led;
	}
}

void GLView_zpSoftLimView::DrawBase()
{
	// The children's base layer goes first because the panel picture is laid over it.
	glPushMatrix();
	DrawChildrenBase();
	glPopMatrix();
	OPAQUE_WHITE.Apply();
	glPushMatrix();
	glScalef(4.0f / 3.0f, 1, 1);
	DrawingUtils()->DrawIcon(3);
	glPopMatrix();
}

void GLView_zpSoftLimView::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	glPushMatrix();
	glTranslatef(0, -0.05f, 0);
	glEnable(GL_TEXTURE_2D);
	glBindTexture(GL_TEXTURE_2D, du->_oval);
	// Draws the lower half of the round texture with alpha rising from 0 at its top edge to 0.5 at
	// the bottom. The children are drawn later, so this soft patch lies behind the ratio knob.
	glBegin(GL_QUADS);
	OPAQUE_WHITE.ApplyWithAlphaMod(0.0f);
	glTexCoord2f(0, 0.5f);
	glVertex2f(-0.5f, -0.05f);
	glTexCoord2f(1, 0.5f);
	glVertex2f(0.5f, -0.05f);
	OPAQUE_WHITE.ApplyWithAlphaMod(0.5f);
	glTexCoord2f(1, 0);
	glVertex2f(0.5f, -0.5f);
	glTexCoord2f(0, 0);
	glVertex2f(-0.5f, -0.5f);
	glEnd();
	glPopMatrix();
	glPushMatrix();
	glTranslatef(PIVOT.x, PIVOT.y, 0);
	// Maps -64 to 0 dB onto +40 to -40 degrees, and positive turns counterclockwise, so the low
	// end is on the left. At -12 dB the angle is 40 - 80 * 52 / 64 = -25. The move of 1.71 that
	// follows puts the needle between the arcs at 1.6 and 1.8.
	glRotatef(40.0f - 80.0f * (_needle + 64.0f) / 64.0f, 0, 0, 1);
	glTranslatef(0, 1.71f, 0);
	const struct {
		float out;
		GLColor colour;
	} layers[3] = {{0, GLColor(0, 0, 0, 0.3f)}, {2 * px, GLColor(1, 1, 1, 0.3f)}, {0, GLColor(0, 0, 0, 0.9f)}};
	for (const auto& l : layers) {
		glPushMatrix();
		glTranslatef(0, l.out, 0);
		l.colour.Apply();
		du->DrawTriangle(0.1f, 0);
		glPopMatrix();
	}
	glPopMatrix();
	glPushMatrix();
	DrawChildren();
	glPopMatrix();
}

void GLView_zpSoftLimView::DrawTransient()
{
	if (_threshold_area->IsHighlighted()) {
		glPushMatrix();
		OPAQUE_WHITE.ApplyWithAlphaMod(0.4f);
		glScalef(4.0f / 3.0f, 1, 1);
		DrawingUtils()->DrawIcon(4);
		glPopMatrix();
	}
	glPushMatrix();
	DrawChildrenTransient();
	glPopMatrix();
}

void GLView_zpSoftLimView::PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
	if (format != 0 || size < sizeof(float))
		return;
	const float v = *(const float*)buffer;
	set_value(port, v, port != P_IN_LEVEL && port != P_REDUX);
	// The needle is drawn by this view and not by a child, so the threshold has to be kept here as
	// well as passed to set_value.
	if (port == P_THRESHOLD)
		_needle = v;
	else if (port == P_IN_LEVEL)
		for (GLView_ArcLed* led : _input)
			led->_value = v;
	else if (port == P_REDUX)
		for (GLView_ArcLed* led : _redux)
			led->_value = v;
}

} // namespace

int SetBaseView(Gui* gui)
{
	return make_base_view<GLView_zpSoftLimView>(gui);
}

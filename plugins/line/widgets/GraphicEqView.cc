/*
 * Keeps a copy of the host's band gains, sums them into a response curve and builds the controls
 * that write them. Host values enter through PortEvent, which stores them and marks the curve
 * stale; add_band_response reads the stored gains back when a curve is computed. Presses and
 * releases update _hold before the base class handles them. The remaining methods create bound
 * child widgets or paint decorations in view coordinates.
 */
#include "widgets/GraphicEqView.h"

#include "framework/GLDrawingUtils.h"

#include <cmath>

GLView_GraphEqView::GLView_GraphEqView(Gui* gui, const char* name, int width, int height, const Layout& layout)
	: GLView_BaseView(name, width, height), _layout(layout), _borders(layout.bands + 1), _hold(false)
{
	BindHost(gui);
	// Neighbouring borders differ by the constant factor exp(border_step). There is one more
	// border than there are bands, because add_band_response indexes up to _borders[bands].
	for (int i = 0; i <= layout.bands; ++i)
		_borders[i] = layout.border0 * std::exp(layout.border_step * i);
	_curve_recompute = true;
}

void GLView_GraphEqView::PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
	if (format != 0 || size < sizeof(float))
		return;
	const float v = *(const float*)buffer;
	set_value(port, v, true);
	// The value is stored first, so a port_changed override that reads the port back gets the new
	// value. A band port settles the test by itself, and port_changed is not called for it.
	if ((port >= _layout.first_port && port < _layout.first_port + _layout.bands) || port_changed(port, v))
		_curve_recompute = true;
}

bool GLView_GraphEqView::port_changed(uint32_t, float)
{
	return false;
}

void GLView_GraphEqView::MouseDown(GLPoint gl, GLPoint pixel)
{
	_hold = true;
	GLView_BaseView::MouseDown(gl, pixel);
}

void GLView_GraphEqView::MouseUp(GLPoint gl)
{
	_hold = false;
	GLView_BaseView::MouseUp(gl);
	// A painting drag can end on a different slider from the one that was pressed, so the shared
	// touch is closed here whichever slider holds it. If it is closed already, this does nothing.
	GLView_EQSlider::end_touch();
}

void GLView_GraphEqView::add_bypass(Gui* gui, std::initializer_list<uint32_t> also)
{
	const float px = OnePixel();
	GLView_MomentaryButton* bypass = new GLView_MomentaryButton();
	bypass->Bind(gui);
	for (int k = 0; k < _layout.bands; ++k)
		bypass->add_value_pair(_layout.first_port + k, 0.0f);
	for (uint32_t p : also)
		bypass->add_value_pair(p, 0.0f);
	bypass->SetLocation(GL_Right() - 23 * px, GL_Top() - 22 * px);
	bypass->SetSize(26 * px, 26 * px);
	bypass->SetTooltip("Momentary Bypass");
	AddChild(bypass);
}

void GLView_GraphEqView::add_trim(Gui* gui, uint32_t port, GLPoint at, float width, const char* tooltip)
{
	GLView_TrimSlider* trim = new GLView_TrimSlider(-20.0f, 20.0f);
	trim->Bind(gui, port);
	trim->SetLocation(at.x, at.y);
	trim->SetSize(width, 0.12f);
	trim->SetTextScale(9.0f);
	trim->SetTooltip(tooltip);
	trim->SetUnitText("dB");
	trim->SetColor(PANEL_CREAM);
	trim->SetSensitivity(0.003f);
	trim->_reset_on_double_click = true;
	trim->_default_value = 0.0f;
	AddChild(trim);
}

GLView_EQSlider* GLView_GraphEqView::add_band(Gui* gui, int k, GLPoint at, GLPoint size, float sensitivity,
                                               const char* label, bool label_above, bool label_below)
{
	GLView_EQSlider* s = new GLView_EQSlider(-15.0f, 15.0f);
	s->Bind(gui, _layout.first_port + k);
	s->SetLocation(at.x, at.y);
	s->SetSize(size.x, size.y);
	s->SetTooltip("Band Gain: ");
	s->SetUnitText("dB");
	s->SetSensitivity(sensitivity);
	s->_reset_on_double_click = true;
	s->_default_value = 0.0f;
	s->_first_port = _layout.first_port;
	// The last port is inclusive: 31 bands from port 5 end at 35. Smoothing uses both limits to
	// avoid mixing in a neighbouring port that is not a band.
	s->_last_port = _layout.first_port + _layout.bands - 1;
	s->_label_above = label_above;
	s->_label_below = label_below;
	s->SetDecorator(label);
	AddChild(s);
	_bands.push_back(s);
	return s;
}

void GLView_GraphEqView::add_band_response(float* curve)
{
	const int n = _layout.bands;
	auto gain = [this, n](int i) { return i < n ? get_current_value(_layout.first_port + i) : 0.0f; };
	for (int i = 0; i <= n; ++i) {
		const float gi = gain(i), gn = gain(i + 1);
		// A low shelf lifts what lies below its border, so each border carries only the difference
		// between the bands on its two sides, split evenly over the stages. The differences add up
		// to the band gains: for two bands at 6 and 2 dB the borders get 4, 2 and 0, giving 6
		// below the first border, 2 between the first two and 0 above.
		const float g = (gi - gn) / (float)_layout.stages;
		for (int s = 0; s < _layout.stages; ++s)
			AddLowShelfSectionCurve(curve, _borders[i], g, _layout.damping[s]);
	}
}

void GLView_GraphEqView::draw_trim_plate(GLPoint at, float half_width)
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	glPushMatrix();
	glTranslatef(at.x, at.y, 0);
	PANEL_OLIVE.Apply();
	du->DrawSuppository(half_width, 0.09f);
	// This offset is in view units, so it has to come before the scaling to text size.
	glTranslatef(-0.55f, 0, 0);
	OPAQUE_BLACK.ApplyWithAlphaMod(0.8f);
	glScalef(10 * px, 10 * px, 1);
	du->DrawText("Trim:", ALIGN_CENTER);
	glPopMatrix();
}

void GLView_GraphEqView::draw_paint_hint(GLPoint at, bool smoothing)
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	glPushMatrix();
	glTranslatef(at.x, at.y, 0);
	OPAQUE_BLACK.ApplyWithAlphaMod(0.5f);
	glScalef(9 * px, 9 * px, 1);
	du->DrawText("Left-drag to draw,  Right-drag to clear.", ALIGN_CENTER);
	if (smoothing) {
		// The matrix is already scaled to 9 pixels per unit, so this moves the second line down by
		// 18 pixels.
		glTranslatef(0, -2.0f, 0);
		du->DrawText("Shift+drag to smooth.", ALIGN_CENTER);
	}
	glPopMatrix();
}

void GLView_GraphEqView::draw_zero_labels(float x_end, float y)
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	PANEL_SAGE.Apply();
	for (int side = 0; side < 2; ++side) {
		glPushMatrix();
		glTranslatef(side ? x_end : -x_end, y, 0);
		glScalef(8 * px, 8 * px, 1);
		du->DrawText("0", side ? ALIGN_START : ALIGN_END);
		glPopMatrix();
	}
}

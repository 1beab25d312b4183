// Graphic equaliser GUI: ten band columns painted over the response display.
#include "framework/GLDrawingUtils.h"
#include "framework/gui.h"
#include "widgets/LineWidgets.h"

#include <cmath>
#include <cstring>

#define EQ_URI LINE_URI_BASE "/lv2/vq-eq"

const char* const GUI_URI = EQ_URI "/gui";
const char* const GUI_NAME = "VQ-EQ Equalizer";
const int PLUGIN_GUI_WIDTH = 600;
const int PLUGIN_GUI_HEIGHT = 420;

namespace {

const char* BAND_LABELS[10] = {"31", "63", "125", "250", "500", "1k", "2k", "4k", "8k", "16k"};
const int POINTS = 400;

class GLView_GraphEqBaseView : public GLView_BaseView {
public:
	explicit GLView_GraphEqBaseView(Gui* gui);
	void PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) override;
	void MouseDown(GLPoint gl, GLPoint pixel) override;
	void MouseUp(GLPoint gl) override;
	void DrawBase() override;
	void DrawWidget() override;
	virtual void DrawCurve(float W, float H, float z);

	float _borders[11];
	float _gains[10];
	float _curve[POINTS];
	bool _hold;
	GLView_EQSlider* _bands[10];
};

GLView_GraphEqBaseView::GLView_GraphEqBaseView(Gui* gui)
	: GLView_BaseView("VQ-EQ Equalizer", 600, 420), _hold(false)
{
	BindHost(gui);
	const float px = OnePixel();
	_point_count = POINTS;
	for (int j = 0; j < POINTS; ++j)
		_frequencies[j] = 22.097086f * std::exp(0.0173287f * j);
	for (int i = 0; i < 11; ++i)
		_borders[i] = 44.19417f * std::exp(0.6931472f * i);
	for (float& g : _gains)
		g = 0.0f;
	std::memset(_curve, 0, sizeof _curve);
	_curve_recompute = true;

	GLView_MomentaryButton* bypass = new GLView_MomentaryButton();
	bypass->Bind(gui);
	for (uint32_t p = 1; p <= 10; ++p)
		bypass->add_value_pair(p, 0.0f);
	bypass->add_value_pair(0, 0.0f);
	bypass->SetLocation(GL_Right() - 23 * px, GL_Top() - 22 * px);
	bypass->SetSize(26 * px, 26 * px);
	bypass->SetTooltip("Momentary Bypass");
	AddChild(bypass);

	GLView_TrimSlider* trim = new GLView_TrimSlider(-20.0f, 20.0f);
	trim->Bind(gui, 0);
	trim->SetLocation(-0.545f, -0.84f);
	trim->SetSize(1.065f, 0.12f);
	trim->SetTextScale(9.0f);
	trim->SetTooltip("Trim: ");
	trim->SetUnitText("dB");
	trim->SetColor(PANEL_CREAM);
	trim->SetSensitivity(0.003f);
	trim->_reset_on_double_click = true;
	trim->_default_value = 0.0f;
	AddChild(trim);

	for (int k = 0; k < 10; ++k) {
		GLView_EQSlider* s = new GLView_EQSlider(-15.0f, 15.0f);
		s->Bind(gui, 1 + k);
		s->SetLocation(-1.143f + 0.254f * k, 0.041f);
		s->SetSize(0.24f, 1.44f);
		s->SetTooltip("Band Gain: ");
		s->SetUnitText("dB");
		s->SetSensitivity(0.005f);
		s->_reset_on_double_click = true;
		s->_default_value = 0.0f;
		s->_first_port = 1;
		s->_last_port = 10;
		s->_label_above = s->_label_below = true;
		s->SetDecorator(BAND_LABELS[k]);
		AddChild(s);
		_bands[k] = s;
	}
}

void GLView_GraphEqBaseView::PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
	if (format != 0 || size < sizeof(float))
		return;
	const float v = *(const float*)buffer;
	set_value(port, v, true);
	if (port >= 1 && port <= 10) {
		_gains[port - 1] = v;
		_curve_recompute = true;
	}
}

void GLView_GraphEqBaseView::MouseDown(GLPoint gl, GLPoint pixel)
{
	_hold = true;
	GLView_BaseView::MouseDown(gl, pixel);
}

void GLView_GraphEqBaseView::MouseUp(GLPoint gl)
{
	_hold = false;
	GLView_BaseView::MouseUp(gl);
	GLView_EQSlider::end_touch();
}

void GLView_GraphEqBaseView::DrawCurve(float W, float H, float z)
{
	if (_curve_recompute) {
		_curve_recompute = false;
		ClearCurve(_curve);
		for (int i = 0; i < 10; ++i) {
			const float g = (_gains[i] - (i + 1 < 10 ? _gains[i + 1] : 0.0f)) * 0.5f;
			AddLowShelfSectionCurve(_curve, _borders[i], g, 0.76536685f);
			AddLowShelfSectionCurve(_curve, _borders[i], g, 1.8477591f);
		}
		AddLowShelfSectionCurve(_curve, _borders[10], 0.0f, 0.76536685f);
		AddLowShelfSectionCurve(_curve, _borders[10], 0.0f, 1.8477591f);
		for (float& c : _curve)
			c *= H / 15.0f;
	}
	draw_filled_curve(_curve, POINTS, W, H, z, OnePixel(), PANEL_SAGE, 6.0f);
}

void GLView_GraphEqBaseView::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	glPushMatrix();
	glTranslatef(-0.685f, -0.84f, 0);
	PANEL_OLIVE.Apply();
	du->DrawSuppository(0.675f + 5 * px, 0.09f);
	glTranslatef(-0.55f, 0, 0);
	OPAQUE_BLACK.ApplyWithAlphaMod(0.8f);
	glScalef(10 * px, 10 * px, 1);
	du->DrawText("Trim:", ALIGN_CENTER);
	glPopMatrix();
	glPushMatrix();
	glTranslatef(0.7f, -0.89f, 0);
	OPAQUE_BLACK.ApplyWithAlphaMod(0.5f);
	glScalef(9 * px, 9 * px, 1);
	du->DrawText("Left-drag to draw,  Right-drag to clear.", ALIGN_CENTER);
	glPopMatrix();
	glPushMatrix();
	glTranslatef(0, 0.041f, 0);
	OPAQUE_BLACK.Apply();
	du->DrawRoundRect(1.37f, 0.72f, 12 * px);
	glPopMatrix();
	PANEL_SAGE.Apply();
	for (int side = 0; side < 2; ++side) {
		glPushMatrix();
		glTranslatef(side ? 1.28f : -1.28f, 0.041f, 0);
		glScalef(8 * px, 8 * px, 1);
		du->DrawText("0", side ? ALIGN_START : ALIGN_END);
		glPopMatrix();
	}
	DrawChildrenBase();
}

void GLView_GraphEqBaseView::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	for (GLView_EQSlider* s : _bands)
		s->_display_scale = 0.9f;
	glDisable(GL_TEXTURE_2D);
	PANEL_SAGE.Apply();
	glBegin(GL_QUADS);
	for (int v = 2; v <= 10; v += 2) {
		const float d = v * 0.72f / 13.5f;
		for (float y : {0.041f + d, 0.041f - d}) {
			glVertex2f(-1.26f, y - px);
			glVertex2f(1.26f, y - px);
			glVertex2f(1.26f, y + px);
			glVertex2f(-1.26f, y + px);
		}
	}
	glEnd();
	glEnable(GL_TEXTURE_2D);
	const char* labels[5] = {"2", "4", "6", "8", "10"};
	for (int i = 0; i < 5; ++i) {
		const float d = (2 * i + 2) * 0.72f / 13.5f;
		for (float y : {0.041f + d, 0.041f - d})
			for (int side = 0; side < 2; ++side) {
				glPushMatrix();
				glTranslatef(side ? 1.28f : -1.28f, y, 0);
				glScalef(8 * px, 8 * px, 1);
				du->DrawText(labels[i], side ? ALIGN_START : ALIGN_END);
				glPopMatrix();
			}
	}
	glPushMatrix();
	glTranslatef(0, 0.041f, 0);
	DrawCurve(1.27f, 0.72f, 0.9f);
	du->DrawRectangularReflection(1.37f, 0.72f, 12 * px, true);
	glPopMatrix();
	glPushMatrix();
	DrawChildren();
	glPopMatrix();
}

} // namespace

int SetBaseView(Gui* gui)
{
	try {
		gui->view = new GLView_GraphEqBaseView(gui);
		return 0;
	} catch (...) {
		return -1;
	}
}

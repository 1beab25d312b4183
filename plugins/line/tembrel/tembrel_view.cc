// Graphic equaliser GUI: ten band columns painted over the response display.
#include "tembrel/tembrel_ports.h"
#include "framework/GLDrawingUtils.h"
#include "framework/gui.h"
#include "tembrel/tembrel_bands.h"
#include "widgets/GraphicEqView.h"

#include <cmath>
#include <cstring>

#define EQ_URI LINE_URI_BASE TEMBREL_PATH

const char* const GUI_URI = EQ_URI "/gui";
const char* const GUI_NAME = tembrel::INFO.name;
const int PLUGIN_GUI_WIDTH = 600;
const int PLUGIN_GUI_HEIGHT = 420;

namespace {

const char* BAND_LABELS[10] = {"31", "63", "125", "250", "500", "1k", "2k", "4k", "8k", "16k"};
const line_dsp::ShelfLayout<tembrel::STAGES>& GEOMETRY = tembrel::BAND_LAYOUT;
const GLView_GraphEqView::Layout LAYOUT = {tembrel::BANDS, 1, GEOMETRY.f0, GEOMETRY.step, tembrel::STAGES, GEOMETRY.damping};
const int POINTS = 400;

class GLView_GraphEqBaseView : public GLView_GraphEqView {
public:
	explicit GLView_GraphEqBaseView(Gui* gui);
	void DrawBase() override;
	void DrawWidget() override;
	virtual void DrawCurve(float W, float H, float z);

	float _curve[POINTS];
};

GLView_GraphEqBaseView::GLView_GraphEqBaseView(Gui* gui) : GLView_GraphEqView(gui, "VQ-EQ Equalizer", 600, 420, LAYOUT)
{
	_point_count = POINTS;
	// Forty points make an octave, since 40 * 0.0173287 = 0.69315 = ln 2. The first point, 22.1
	// Hz, lies one octave below the first border of 44.19 Hz, and point 399 comes to about 22.2
	// kHz. The 400 points therefore cover ten octaves, one per band; changing POINTS alone would
	// shift the right-hand end of the curve off the columns.
	for (int j = 0; j < POINTS; ++j)
		_frequencies[j] = 22.097086f * std::exp(0.0173287f * j);
	std::memset(_curve, 0, sizeof _curve);

	add_bypass(gui, {0});
	add_trim(gui, 0, GLPoint(-0.545f, -0.84f), 1.065f, "Trim: ");
	// The column centres run from -1.143 to 1.143 in steps of 0.254, so the outer edges fall at
	// -1.27 and 1.27. That is the half-width DrawWidget gives DrawCurve, which keeps a column over
	// its own octave.
	for (int k = 0; k < 10; ++k)
		add_band(gui, k, GLPoint(-1.143f + 0.254f * k, 0.041f), GLPoint(0.24f, 1.44f), 0.005f, BAND_LABELS[k], true,
		         true);
}

void GLView_GraphEqBaseView::DrawCurve(float W, float H, float z)
{
	// The scaling to screen units belongs inside this branch: _curve persists between frames, and
	// scaling it on each draw would shrink it again and again. A value of 15 ends up at H.
	if (_curve_recompute) {
		_curve_recompute = false;
		ClearCurve(_curve);
		add_band_response(_curve);
		for (float& c : _curve)
			c *= H / 15.0f;
	}
	draw_filled_curve(_curve, POINTS, W, H, z, OnePixel(), PANEL_SAGE, 6.0f);
}

void GLView_GraphEqBaseView::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	draw_trim_plate(GLPoint(-0.685f, -0.84f), 0.675f + 5 * px);
	draw_paint_hint(GLPoint(0.7f, -0.89f), false);
	glPushMatrix();
	glTranslatef(0, 0.041f, 0);
	OPAQUE_BLACK.Apply();
	du->DrawRoundRect(1.37f, 0.72f, 12 * px);
	glPopMatrix();
	draw_zero_labels(1.28f, 0.041f);
	DrawChildrenBase();
}

void GLView_GraphEqBaseView::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	for (GLView_EQSlider* s : _bands)
		s->_display_scale = 0.9f;
	// Texturing is off so that the lines take the plain colour, and it has to come back on after
	// glEnd, because glEnable is not allowed between glBegin and glEnd.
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
		// Must stay the same formula as for the lines above, or the labels leave them: i = 4 gives
		// 10 and d = 0.533 in both.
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
	// The shift puts the origin at the middle of the display for the curve and the reflection. It
	// is undone before DrawChildren, which draws last and so on top.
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
	return make_base_view<GLView_GraphEqBaseView>(gui);
}

/*
 * Draws the threshold fader, level bar, reduction bar and lamps of the dynamics GUIs, and creates
 * and places their controls. Two mappings hold the scales together: the thresh pair, linear in dB,
 * and redux_val_to_percent, which is curved; each bar's ticks must follow the same law as its
 * moving part. Wells and ticks are painted in DrawBase, what moves in DrawWidget or DrawTransient.
 * These methods shift the origin to the view's location and leave it there, so the matrix has to
 * be restored between views.
 */
#include "widgets/DynamicsWidgets.h"

#include "framework/GLDrawingUtils.h"
#include "framework/gui.h"

#include <cmath>

// Exact inverse of thresh_val_to_percent; change both together. Half travel is -30 dB, and -20 dB
// sits at 0.667.
float thresh_percent_to_val(float p)
{
	return 60.0f * p - 60.0f;
}

float thresh_val_to_percent(float db)
{
	return (db + 60.0f) / 60.0f;
}

float redux_val_to_percent(float gain, float range_db)
{
	// The tiny offset keeps log10 finite at gain 0: it gives -480 dB, which the range limit below
	// then catches.
	float d = (float)(20.0 * std::log10((double)gain + 1e-24));
	if (d > 0.0f)
		d = -0.00001f;
	if (d < -range_db)
		d = -range_db;
	// Squaring the distance from the far end widens the first dB: -6 dB on the 15 dB scale gives t
	// = 0.6 and a fill of 0.64, where a linear scale would give 0.4.
	const float t = d / range_db + 1.0f;
	return 1.0f - t * t;
}

namespace {

// Marks and labels are parallel arrays, and the loops that draw this pair have the 9 written in.
const float THRESH_MARKS[9] = {0, -3, -6, -12, -20, -30, -40, -50, -60};
const char* const THRESH_LABELS[9] = {"0", "3", "6", "12", "20", "30", "40", "50", "60"};
const float MARKS_15[5] = {0, -3, -6, -9, -15};
const char* const LABELS_15[5] = {"0", "3", "6", "9", "15"};
const float MARKS_60[6] = {0, -5, -10, -20, -30, -60};
const char* const LABELS_60[6] = {"0", "5", "10", "20", "30", "60"};

// A tick: a bar ten pixels wide and two high on the current origin.
void tick(GLDrawingUtils* du, float px)
{
	du->DrawRect(5 * px, px);
}

float clamp01(float v)
{
	return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

} // namespace

// The counts are given by hand and must match the arrays above, since the meter reads marks and
// labels up to count.
const ReduxScale REDUX_SCALE_15 = {15.0f, 5, MARKS_15, LABELS_15};
const ReduxScale REDUX_SCALE_60 = {60.0f, 6, MARKS_60, LABELS_60};

void CGLView_MasterThreshSlider::DrawScale(int side, float label_px)
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hw = _half_width, hh = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	du->DrawInsetRect(hw + 2 * px, hh + 8 * px, OPAQUE_BLACK, 8 * px);
	for (int m = 0; m < 9; ++m) {
		glPushMatrix();
		// Puts 0 dB at +hh, -30 dB at the centre and -60 dB at -hh.
		glTranslatef(0, 2 * hh * thresh_val_to_percent(THRESH_MARKS[m]) - hh, 0);
		OPAQUE_WHITE.ApplyWithAlphaMod(0.3f);
		tick(du, px);
		OPAQUE_BLACK.ApplyWithAlphaMod(0.7f);
		draw_text_at(du, side * (14 * px + hw), 0, label_px * px, THRESH_LABELS[m], ALIGN_CENTER);
		glPopMatrix();
	}
}

void CGLView_MasterThreshSlider::DrawBase()
{
	DrawScale(1, 9);
}

void CGLView_MasterThreshSlider::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hw = _half_width, hh = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	glPushMatrix();
	_knob_color.ApplyWithSaturationMod(0.9f);
	// c is half the distance from the top to the position. With the centre at hh - c and a half
	// height of 7 px + c, the top edge stays at hh + 7 px while the lower edge ends 7 px below the
	// value's mark, so the face stretches down as the threshold falls and stays inside the well's
	// 8 px margin.
	const float c = (float)((1.0 - _position) * 2.0 * hh * 0.5);
	glTranslatef(0, hh - c, 0);
	const float s = 7 * px + c;
	du->DrawRoundRect(hw, s, 6 * px);
	glDisable(GL_TEXTURE_2D);
	glBegin(GL_QUADS);
	// Two quads share the edge at x = 0, where the white is strongest, and fade to nothing on both
	// sides, giving a soft vertical highlight left of centre.
	OPAQUE_WHITE.ApplyWithAlphaMod(0.0f);
	glVertex2f(-16 * px, -s);
	glVertex2f(-16 * px, s);
	OPAQUE_WHITE.ApplyWithAlphaMod(0.3f);
	glVertex2f(0, s);
	glVertex2f(0, -s);
	glVertex2f(0, -s);
	glVertex2f(0, s);
	OPAQUE_WHITE.ApplyWithAlphaMod(0.0f);
	glVertex2f(8 * px, s);
	glVertex2f(8 * px, -s);
	glEnd();
	du->DrawRectangularReflection(hw, s, 6 * px, true);
	glPopMatrix();
	du->DrawRectangularReflection(hw + 2 * px, hh + 8 * px, 8 * px, true);
}

void CGLView_MasterThreshMeter::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hw = _half_width, hh = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	du->DrawInsetRect(hw, hh + 6 * px, OPAQUE_BLACK, 4 * px);
	for (int m = 0; m < 9; ++m) {
		glPushMatrix();
		glTranslatef(0, 2 * hh * thresh_val_to_percent(THRESH_MARKS[m]) - hh, 0);
		OPAQUE_WHITE.ApplyWithAlphaMod(0.3f);
		tick(du, px);
		glPopMatrix();
	}
}

void CGLView_MasterThreshMeter::DrawTransient()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hw = _half_width, hh = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	glPushMatrix();
	// 0.333332 is just under 1/3, so three decades of amplitude span the bar: 1.0 fills it, 0.1
	// (-20 dB) gives 0.667 as on the fader, and 0.001 or less leaves it empty.
	const float a = clamp01((float)(std::log10((double)value + 1e-24) * 0.333332 + 1.0));
	const float h = hh * a;
	// DrawRect takes half sizes, so a centre at h - hh keeps the bar's foot at -hh.
	glTranslatef(0, h - hh, 0);
	glColor4f(0.8f, 0.9f, 0.0f, 0.6f);
	du->DrawRect(5 * px, h);
	glPopMatrix();
	du->DrawRectangularReflection(hw, hh + 6 * px, 4 * px, true);
}

void CGLView_ReduxMeter::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hw = _half_width, hh = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	du->DrawInsetRect(hw, hh + 6 * px, OPAQUE_BLACK, 4 * px);
	for (int m = 0; m < _scale.count; ++m) {
		glPushMatrix();
		// Marks go from dB to linear gain and through the bar's own curve, so a tick lies exactly
		// where the bar ends at that reduction; -6 on the 15 dB scale lands at -0.28 hh.
		glTranslatef(0, hh - 2 * hh * redux_val_to_percent(db_to_co(_scale.marks[m]), _scale.range_db), 0);
		OPAQUE_WHITE.ApplyWithAlphaMod(0.3f);
		tick(du, px);
		glTranslatef(17 * px, 0, 0);
		OPAQUE_BLACK.ApplyWithAlphaMod(0.7f);
		// The inner push confines the text scaling to the label.
		glPushMatrix();
		glScalef(9 * px, 9 * px, 1);
		du->DrawText(_scale.labels[m], ALIGN_CENTER);
		glPopMatrix();
		glPopMatrix();
	}
}

void CGLView_ReduxMeter::DrawTransient()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hw = _half_width, hh = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	glPushMatrix();
	const float a = clamp01(redux_val_to_percent(value, _scale.range_db));
	const float h = hh * a;
	// The centre is h below the top edge, so the bar hangs from hh and lengthens downward.
	glTranslatef(0, hh - h, 0);
	glColor4f(1.0f, 0.0f, 0.0f, 0.6f);
	du->DrawRect(4 * px, h);
	glPopMatrix();
	du->DrawRectangularReflection(hw, hh + 6 * px, 4 * px, true);
}

void GLView_SidechainToggle::MouseDown(GLPoint gl, GLPoint pixel)
{
	GLView_Toggle::MouseDown(gl, pixel);
	// Switching the sidechain off leaves the listen port as it is. Format 0 marks a plain float
	// control value.
	if (!get_state() && _write_function) {
		const float off = 0.0f;
		_write_function(_controller, _listen_port, sizeof(float), 0, &off);
	}
}

void setup_threshold_slider(CGLView_MasterThreshSlider* s, const Gui* gui, uint32_t port)
{
	s->Init(-20, 20);
	s->Bind(gui, port);
	// The scale and level meter call thresh_val_to_percent directly, so another mapping set only
	// here would part the handle from its ticks.
	s->_percent_to_value = thresh_percent_to_val;
	s->_value_to_percent = thresh_val_to_percent;
	s->SetTooltip("Master Threshold (dB)");
	s->SetUnitText("dB");
	s->SetSize(0.1f, 1.513f);
	s->SetColor(PANEL_SAGE);
	s->SetSensitivity(0.003f);
	s->_reset_on_double_click = true;
	s->_default_value = 0.0f;
}

void draw_handle_face(GLDrawingUtils* du, float hw, float px, const char* decorator)
{
	// Uses the colour the caller applied, so that must be set beforehand. The black face then
	// covers all but a 3 px rim.
	du->DrawOval(hw + px, hw + px);
	OPAQUE_BLACK.Apply();
	du->DrawOval(hw - 2 * px, hw - 2 * px);
	// Applied outside the test so that the reflection is drawn in white even without a decorator.
	OPAQUE_WHITE.Apply();
	if (decorator) {
		glPushMatrix();
		glScalef(8 * px, 8 * px, 1);
		du->DrawText(decorator, ALIGN_CENTER);
		glPopMatrix();
	}
	du->DrawSphericalReflection(hw + 4 * px, hw + 4 * px);
}

// Two quads, each showing half of the oval texture, meet at y = 0, where both have zero alpha, so
// the change from black to white leaves no seam. On return the oval is still bound, texturing is
// on and a faint white is applied; callers must set their own colour.
void draw_bezel_shading(GLDrawingUtils* du, float x)
{
	glEnable(GL_TEXTURE_2D);
	glBindTexture(GL_TEXTURE_2D, du->_oval);
	glBegin(GL_QUADS);
	OPAQUE_BLACK.ApplyWithAlphaMod(0.3f);
	glTexCoord2f(0, 1);
	glVertex2f(-x, x);
	glTexCoord2f(1, 1);
	glVertex2f(x, x);
	OPAQUE_BLACK.ApplyWithAlphaMod(0.0f);
	glTexCoord2f(1, 0.5f);
	glVertex2f(x, 0);
	glTexCoord2f(0, 0.5f);
	glVertex2f(-x, 0);
	OPAQUE_WHITE.ApplyWithAlphaMod(0.0f);
	glTexCoord2f(0, 0.5f);
	glVertex2f(-x, 0);
	glTexCoord2f(1, 0.5f);
	glVertex2f(x, 0);
	OPAQUE_WHITE.ApplyWithAlphaMod(0.3f);
	glTexCoord2f(1, 0);
	glVertex2f(x, -x);
	glTexCoord2f(0, 0);
	glVertex2f(-x, -x);
	glEnd();
}

void GLView_LimLed::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	glTranslatef(_location.x, _location.y, 0);
	// Drawn first and 4 px wider than the lamp, so that it shows as a ring round the black inset.
	draw_bezel_shading(du, _half_width + 4 * OnePixel());
	du->DrawInsetOval(_half_width, _half_width, OPAQUE_BLACK);
}

void GLView_LimLed::DrawTransient()
{
	GLDrawingUtils* du = DrawingUtils();
	// Only the width is used, so the lamp is round whatever its height. The 2 px gap leaves an
	// edge of the inset visible.
	const float r = _half_width - 2 * OnePixel();
	glTranslatef(_location.x, _location.y, 0);
	if (lit())
		_led_colour.Apply();
	else
		_led_colour.ApplyWithAlphaMod(0.3f);
	du->DrawOval(r, r);
	if (!FlatTheme())
		du->DrawSphericalReflection(r, r);
}

void draw_text_at(GLDrawingUtils* du, float x, float y, float sx, float sy, const char* text, int align)
{
	glPushMatrix();
	// Translating before scaling keeps x and y in the caller's units.
	glTranslatef(x, y, 0);
	glScalef(sx, sy, 1);
	du->DrawText(text, align);
	glPopMatrix();
}

GLView_MomentaryButton* add_corner_button(GLView* root, const Gui* gui, std::initializer_list<PortValue> values,
                                          const char* tooltip, float right_px)
{
	// Pixel sizes become GL units once, at the root's pixel size when the button is made.
	const float px = root->OnePixel();
	GLView_MomentaryButton* b = new GLView_MomentaryButton();
	root->AddChild(b);
	b->Bind(gui);
	for (const PortValue& v : values)
		b->add_value_pair(v.port, v.value);
	if (tooltip)
		b->SetTooltip(tooltip);
	b->SetSize(26 * px, 26 * px);
	b->SetLocation(root->GL_Right() - right_px * px, root->GL_Top() - 22 * px);
	return b;
}

bool children_contain(GLView* display, GLPoint p, float margin)
{
	// p is a copy, so the caller's point is unchanged; the children are tested in the display's
	// own coordinates.
	display->TranslatePointIn(p);
	// With a half width of 0.5 and a margin of 0.05, x = 0.54 goes on to the handles and 0.56 is
	// refused.
	if (std::fabs(p.y) - margin > display->_half_height || std::fabs(p.x) - margin > display->_half_width)
		return false;
	for (GLView* v = display->_first_child; v; v = v->_next)
		if (v->ContainsPoint(p))
			return true;
	return false;
}

// The caller makes the toggle, so a subclass such as GLView_SidechainToggle can be passed; it must
// be allocated with new, as parent takes it over.
GLView_Toggle* add_dynamics_toggle(GLView* parent, GLView_Toggle* t, const Gui* gui, uint32_t port, const char* tip,
                                   GLColor colour, float x, float y)
{
	parent->AddChild(t);
	t->Bind(gui, port);
	t->SetTooltip(tip);
	t->SetSize(0.07f, 0.07f);
	t->SetColor(colour);
	t->SetLocation(x, y);
	return t;
}

/*
 * Draws three controls with fixed-function OpenGL: two knobs that turn a position into a rotation,
 * and a lamp button that compares its stored port values with the current ones. Each control draws
 * in up to three passes: the fixed base, the moving widget and a highlight shown only while
 * highlighted. A pass first moves the origin to _location and leaves that translation in place, so
 * the caller has to restore the matrix between passes. Sizes are fractions of the half width or
 * half height, while thin edges and text are measured in OnePixel() units so they keep their size
 * on screen.
 */
#include "framework/GLView_Xcontrols.h"

#include "framework/GLDrawingUtils.h"

#include <cmath>

namespace {
// Expects the origin at the knob's centre and puts the text 12 pixels below the lower edge at -w.
// The matrix is restored, so the caller can go on drawing from the centre. A null decorator draws
// nothing.
void knob_label(GLView* v, GLDrawingUtils* du, float w)
{
	if (!v->_decorator)
		return;
	const float px = v->OnePixel();
	glPushMatrix();
	glTranslatef(0, -w - 12 * px, 0);
	glScalef(px * v->_decorator_text_scale, px * v->_decorator_text_scale, 1);
	OPAQUE_BLACK.ApplyWithAlphaMod(0.7f);
	du->DrawText(v->_decorator, ALIGN_CENTER);
	glPopMatrix();
}
} // namespace

GLView_Xknob::GLView_Xknob(float min, float max) : GLView_Knob(min, max), _mirror(0) {}

// Positions 0, 0.5 and 1 give 90, 0 and -90, and the clamp holds anything outside 0..1 at the
// ends. Mirrored, 0.75 gives 360 + 45 = 405, which rotates the same as 45.
float GLView_Xknob::pointer_angle(float p) const
{
	float a = 90.0f - 180.0f * p;
	clamp_to_range(&a, -90.0f, 90.0f);
	return _mirror == 1 ? 360.0f - a : a;
}

void GLView_Xknob::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), w = _half_width;
	glTranslatef(_location.x, _location.y, 0);
	// A dark disc shifted up and left and a light one shifted down and right are covered by a
	// centred black disc of equal size, so only a thin rim of each shows.
	glPushMatrix();
	glTranslatef(-px, px, 0);
	OPAQUE_BLACK.ApplyWithAlphaMod(0.4f);
	du->DrawOval(w + 3 * px, w + 3 * px);
	glPopMatrix();
	glPushMatrix();
	glTranslatef(px, -px, 0);
	OPAQUE_WHITE.ApplyWithAlphaMod(0.6f);
	du->DrawOval(w + 3 * px, w + 3 * px);
	glPopMatrix();
	OPAQUE_BLACK.Apply();
	du->DrawOval(w + 3 * px, w + 3 * px);
	knob_label(this, du, w);
}

void GLView_Xknob::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), w = _half_width, h = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	const float a = pointer_angle(_position);
	glPushMatrix();
	// The pointer angle below adds to this turn. Positions 0, 0.5 and 1 therefore point down, left
	// and up, or down, right and up when mirrored.
	glRotatef(_mirror == 1 ? 270.0f : 90.0f, 0, 0, 1);
	_knob_color.Apply();
	glPushMatrix();
	glTranslatef(0, 0.5f * w, 0);
	du->DrawTopRoundRect(w, 0.5f * w, w);
	glPopMatrix();
	glPushMatrix();
	glTranslatef(0.69f * w, -0.15f * w, 0);
	du->DrawBtmRoundRect(0.31f * w, 0.15f * w, 0.31f * w);
	// Steps back twice 0.69 w from the first foot, which lands on -0.69 w for the matching one.
	glTranslatef(-1.38f * w, 0, 0);
	du->DrawBtmRoundRect(0.31f * w, 0.15f * w, 0.31f * w);
	glPopMatrix();
	OPAQUE_BLACK.Apply();
	glPushMatrix();
	glRotatef(a, 0, 0, 1);
	glTranslatef(0, 0.7f * w, 0);
	du->DrawTriangle(0.4f * w, 0);
	glPopMatrix();
	glPushMatrix();
	OPAQUE_BLACK.Apply();
	du->DrawOval(0.4f * w, 0.4f * h);
	glPopMatrix();
	glPopMatrix();
	// Drawn after the body's rotation is popped, so the reflection stays put whichever way the
	// knob faces.
	du->DrawSphericalReflection(1.2f * w, 1.35f * h);
	glTranslatef(_mirror == 1 ? 0.1f * w : -0.1f * w, 0, 0);
	glScalef(px * _text_scale, px * _text_scale, 1);
	_knob_color.ApplyWithAlphaMod(0.7f);
	du->DrawText(_valtip, _mirror == 1 ? ALIGN_END : ALIGN_START);
}

void GLView_Xknob::DrawTransient()
{
	if (!IsHighlighted())
		return;
	const float px = OnePixel();
	glTranslatef(_location.x, _location.y, 0);
	OPAQUE_WHITE.ApplyWithAlphaMod(0.1f + 0.1f * GLDrawingUtils::TimeMultiplier(1000));
	DrawingUtils()->DrawOval(_half_width + 2 * px, _half_width + 2 * px);
}

GLView_KnobblyKnob::GLView_KnobblyKnob(float min, float max) : GLView_Knob(min, max) {}

void GLView_KnobblyKnob::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), w = _half_width;
	glTranslatef(_location.x, _location.y, 0);
	glPushMatrix();
	du->DrawInsetOval(0.61f * w + 2 * px, 0.61f * w + 2 * px, OPAQUE_BLACK);
	glPopMatrix();
	knob_label(this, du, w);
}

void GLView_KnobblyKnob::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), w = _half_width, h = _half_height, p = _position;
	// Positions 0, 0.25, 0.5 and 1 give 135, 67.5, 0 and -135 degrees. Nothing is clamped here, so
	// the sweep relies on _position staying within 0..1.
	const float th = 135.0f - 270.0f * p;
	glTranslatef(_location.x, _location.y, 0);
	glPushMatrix();
	// Turning out, moving along the radius and turning back puts the text beside the pointer but
	// keeps it upright.
	glRotatef(th, 0, 0, 1);
	glTranslatef(0, 0.9f * w, 0);
	glRotatef(-th, 0, 0, 1);
	glColor4f(0, 0, 0, 0.7f);
	glScalef(px * _text_scale, px * _text_scale, 1);
	if (p >= 0.5f) {
		// The text scale is already applied, so it is divided out: at a scale of 1.5 the shift is
		// 2 units, which is 3 pixels on screen. The scale must not be zero.
		glTranslatef(3 * px / (px * _text_scale), 0, 0);
		du->DrawText(_valtip, ALIGN_START);
	} else {
		glTranslatef(-3 * px / (px * _text_scale), 0, 0);
		du->DrawText(_valtip, ALIGN_END);
	}
	glPopMatrix();
	glPushMatrix();
	// Shifting before the rotation keeps the shadow down and to the right at every angle.
	glTranslatef(2 * px, -2 * px, 0);
	glRotatef(th, 0, 0, 1);
	glTranslatef(0, px + 0.47f * w, 0);
	glColor4f(0, 0, 0, 0.3f);
	du->DrawOval(0.2f * w, 0.2f * w);
	glPopMatrix();
	glPushMatrix();
	glRotatef(th, 0, 0, 1);
	glTranslatef(0, 0.47f * w, 0);
	OPAQUE_BLACK.Apply();
	du->DrawOval(0.2f * w + 2 * px, 0.2f * w + 2 * px);
	glRotatef(-th, 0, 0, 1);
	du->DrawSphere(0.2f * w, 0.2f * w, PANEL_CREAM);
	du->DrawSphericalReflection(0.2f * w + 3 * px, 0.2f * w + 3 * px);
	glPopMatrix();
	// The body goes over the small ball, which reaches 0.47 w + 0.2 w = 0.67 w, so only what lies
	// beyond 0.61 w sticks out.
	du->DrawSphere(0.61f * w, 0.61f * h, PANEL_CREAM);
	OPAQUE_BLACK.Apply();
	du->DrawOval(0.61f * w - 4 * px, 0.61f * h - 4 * px);
	PANEL_CREAM.Apply();
	du->DrawOval(0.61f * w - 6 * px, 0.61f * h - 6 * px);
	const float offs[3][2] = {{-0.8f * px, 0.8f * px}, {0, 0}, {0.8f * px, -0.8f * px}};
	for (int i = 0; i < 3; ++i) {
		glPushMatrix();
		glTranslatef(offs[i][0], offs[i][1], 0);
		glRotatef(th, 0, 0, 1);
		glTranslatef(0, 0.44f * h, 0);
		if (i == 0)
			OPAQUE_BLACK.ApplyWithAlphaMod(0.2f);
		else if (i == 1)
			OPAQUE_BLACK.Apply();
		else
			OPAQUE_WHITE.ApplyWithAlphaMod(0.2f);
		du->DrawOval(0.12f * h, 0.12f * h);
		glPopMatrix();
	}
}

void GLView_KnobblyKnob::DrawTransient()
{
	if (!IsHighlighted())
		return;
	glTranslatef(_location.x, _location.y, 0);
	OPAQUE_WHITE.ApplyWithAlphaMod(0.1f + 0.1f * GLDrawingUtils::TimeMultiplier(1000));
	DrawingUtils()->DrawOval(0.7f * _half_width, 0.7f * _half_height);
}

GLView_PresetToggle::GLView_PresetToggle() {}

bool GLView_PresetToggle::is_active()
{
	// UNUSED entries are skipped, so a toggle that stores no values counts as active.
	for (uint32_t p = 0; p < 128; ++p)
		if (_values[p] != UNUSED && get_current_value(p) != _values[p])
			return false;
	return true;
}

bool GLView_PresetToggle::ContainsPoint(GLPoint p)
{
	if (_decorator) {
		const float t = GLDrawingUtils::TextWidth(_decorator, 32767);
		// The hit test uses a copy in the control's own coordinates, because the fallback below
		// needs the untouched point. With w = 10 and a scaled text width of 20, the caption is hit
		// from x = 10 to 36.
		GLPoint q = p;
		TranslatePointIn(q);
		const float w = _half_width, h = _half_height;
		if (-h <= q.y && q.y <= h && w <= q.x && q.x <= w + 1.3f * t * OnePixel() * _decorator_text_scale)
			return true;
	}
	return GLView::ContainsPoint(p);
}

void GLView_PresetToggle::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), w = _half_width;
	glTranslatef(_location.x, _location.y, 0);
	du->DrawSwitchWell(w, px);
	if (_decorator) {
		OPAQUE_BLACK.ApplyWithSaturationMod(0.7f);
		glTranslatef(w + 4 * px, 0, 0);
		glScalef(px * _decorator_text_scale, px * _decorator_text_scale, 1);
		du->DrawText(_decorator, ALIGN_START);
	}
}

void GLView_PresetToggle::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), w = _half_width, h = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	glPushMatrix();
	// Shrinks the lamp by one pixel per half size, so 20 pixels become 19. Both half sizes must be
	// nonzero.
	if (IsPressed())
		glScalef((w - px) / w, (h - px) / h, 1);
	// Checked again at each draw, so the lamp follows the current values without being told of a
	// change. The smaller ovals overlap, which makes the glow strongest in the middle.
	if (is_active()) {
		_color.ApplyWithAlphaMod(0.4f);
		du->DrawOval(0.8f * w, 0.8f * h);
		du->DrawOval(0.7f * w, 0.6f * h);
		du->DrawOval(0.6f * w, 0.5f * h);
		du->DrawOval(0.5f * w, 0.4f * h);
	}
	// Works on a copy, since ModAlpha on _color itself would fade the lamp further with each
	// frame.
	GLColor c = _color;
	c.ModAlpha(0.3f);
	du->DrawSphere(0.9f * w, 0.9f * h, c);
	du->DrawSphericalReflection(w, w);
	glPopMatrix();
}

void GLView_PresetToggle::DrawTransient()
{
	if (!IsHighlighted())
		return;
	const float px = OnePixel();
	glTranslatef(_location.x, _location.y, 0);
	OPAQUE_WHITE.ApplyWithAlphaMod(0.3f);
	DrawingUtils()->DrawOval(_half_width + 2 * px, _half_width + 2 * px);
}

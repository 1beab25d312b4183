/*
 * Paints an amplifier-style knob whose number ring turns under a fixed mark, on top of the value
 * handling inherited from GLView_Knob. The still layer holds the shadow, rim, body and caption;
 * the controls' layer holds what follows _position, which ring_angle turns into one rotation
 * shared by the numbers, dots and icon. Both layers paint from back to front, so the order of the
 * calls decides what stays visible. The methods leave their move and scale on the GL matrix, so
 * the caller has to save and restore it.
 */
#include "framework/GLView_AmpControls.h"

#include "framework/GLDrawingUtils.h"

#include <cstdio>

GLView_AmpKnob::GLView_AmpKnob(float min, float max) : GLView_Knob(min, max) {}

float GLView_AmpKnob::ring_angle(float p)
{
	// Negative angles turn clockwise, which brings the higher numbers, laid out counterclockwise,
	// up to the mark. Position 0.5 gives -150 degrees; a position outside 0..1 stops at the end of
	// the range.
	float c = -300.0f * p;
	clamp_to_range(&c, -300.0f, 0.0f);
	return c;
}

void GLView_AmpKnob::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), w = _half_width, h = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	glScalef(_scale, _scale, 1);
	glPushMatrix();
	glTranslatef(0.08f * w, -0.08f * w, 0);
	OPAQUE_BLACK.ApplyWithAlphaMod(0.2f);
	du->DrawOval(w + 10 * px, w + 12 * px);
	glPopMatrix();
	OPAQUE_BLACK.Apply();
	du->DrawOval(w + 9 * px, w + 9 * px);
	PANEL_OLIVE.ApplyWithSaturationMod(1.0f);
	du->DrawOval(w + 7 * px, h + 7 * px);
	if (_decorator) {
		glPushMatrix();
		glTranslatef(0, w + 36 * px, 0);
		glScalef(10 * px, 10 * px, 1);
		glTranslatef(0, -0.7f, 0);
		OPAQUE_BLACK.ApplyWithAlphaMod(0.8f);
		du->DrawText(_decorator, ALIGN_CENTER);
		glPopMatrix();
	}
	OPAQUE_WHITE.Apply();
	du->DrawSphericalReflection(1.45f * w, 1.45f * h);
	glPushMatrix();
	glRotatef(25, 0, 0, 1);
	glTranslatef(0, 0.3f * w, 0);
	OPAQUE_WHITE.ApplyWithAlphaMod(0.08f);
	du->DrawOval(0.5f * w, 0.8f * h);
	glPopMatrix();
}

void GLView_AmpKnob::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), w = _half_width, h = _half_height;
	const float c = ring_angle(_position);
	glTranslatef(_location.x, _location.y, 0);
	glScalef(_scale, _scale, 1);
	auto numbers = [&]() {
		for (int i = 0; i <= 10; ++i) {
			const float phi = i < 10 ? 27.5f * i : 280.0f;
			char text[8];
			std::snprintf(text, sizeof text, "%d", i);
			glPushMatrix();
			glRotatef(phi, 0, 0, 1);
			glTranslatef(0, 0.88f * w, 0);
			glScalef(9 * px, 9 * px, 1);
			du->DrawText(text, ALIGN_CENTER);
			glPopMatrix();
		}
	};
	glPushMatrix();
	glPushMatrix();
	// The offset comes before the rotation, so the white edge stays at the upper left of the
	// digits however far the ring has turned.
	glTranslatef(-px, px, 0);
	glRotatef(c, 0, 0, 1);
	OPAQUE_WHITE.ApplyWithAlphaMod(0.6f);
	numbers();
	glPopMatrix();
	glPushMatrix();
	glRotatef(c, 0, 0, 1);
	OPAQUE_BLACK.ApplyWithAlphaMod(0.9f);
	numbers();
	glPopMatrix();
	glPushMatrix();
	// Shades the lower part of the ring only: with h equal to w the oval spans y from -1.15w to
	// 0.45w, clear of the number under the mark at 0.88w.
	glTranslatef(0, -0.35f * w, 0);
	OPAQUE_BLACK.ApplyWithAlphaMod(0.15f);
	du->DrawOval(w, 0.8f * h);
	glPopMatrix();
	glPopMatrix();
	glPushMatrix();
	glTranslatef(px, -0.08f * w, 0);
	OPAQUE_BLACK.ApplyWithAlphaMod(0.5f);
	du->DrawOval(0.6f * w, 0.6f * h);
	glPopMatrix();
	auto dots = [&]() {
		for (int k = 0; k < 18; ++k) {
			glPushMatrix();
			glRotatef(20.0f * k, 0, 0, 1);
			glTranslatef(0, 0.52f * w, 0);
			du->DrawOval(3 * px, 3 * px);
			glPopMatrix();
		}
	};
	glPushMatrix();
	glPushMatrix();
	glTranslatef(0, 1.5f * px, 0);
	glRotatef(c, 0, 0, 1);
	OPAQUE_WHITE.ApplyWithAlphaMod(0.8f);
	dots();
	glPopMatrix();
	glPushMatrix();
	glRotatef(c, 0, 0, 1);
	PANEL_CREAM.Apply();
	dots();
	glPopMatrix();
	// This disc reaches 0.54w and covers the inner part of the dots centred at 0.52w, so just
	// their outer edges show, as a scalloped rim.
	PANEL_CREAM.Apply();
	du->DrawOval(0.54f * w, 0.54f * h);
	OPAQUE_BLACK.ApplyWithAlphaMod(0.7f);
	du->DrawOval(0.495f * w, 0.495f * h);
	glPushMatrix();
	glRotatef(180, 0, 0, 1);
	du->DrawSphericalReflection(0.585f * w, 0.585f * h);
	glPopMatrix();
	PANEL_OLIVE.ApplyWithAlphaMod(0.8f);
	du->DrawOval(0.416f * w, 0.416f * h);
	glPopMatrix();
	glPushMatrix();
	glScalef(w + 8 * px, w + 8 * px, 1);
	glRotatef(c, 0, 0, 1);
	PANEL_OLIVE.ApplyWithSaturationMod(0.8f);
	du->DrawIcon(202);
	glPopMatrix();
	glPushMatrix();
	OPAQUE_BLACK.ApplyWithAlphaMod(0.7f);
	// The ring's rotation has been popped by now, which is what keeps the mark still.
	glTranslatef(0, w + 15 * px, 0);
	du->DrawTriangle(10 * px, 180);
	glPopMatrix();
}

void GLView_AmpKnob::DrawTransient()
{
	if (!IsHighlighted())
		return;
	const float px = OnePixel(), w = _half_width;
	glTranslatef(_location.x, _location.y, 0);
	glScalef(_scale, _scale, 1);
	DrawingUtils()->DrawSphericalReflection(1.25f * w + 8 * px, 1.25f * w + 8 * px);
}

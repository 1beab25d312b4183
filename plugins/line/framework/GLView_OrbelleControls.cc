/*
 * Draws the darker control set and its root view, which paints the background and title band and
 * takes in port values. Values reach the widgets through the root: PortEvent stores them, the
 * slider and knob classes draw from the _position and _valtip they inherit, and the lamp reads its
 * port while drawing. Wells, plates and captions go into the still layer, values into the
 * controls' layer, and hover effects and meter bars into the transient pass. Most drawing methods
 * move the GL matrix without restoring it, so they count on the caller to save it.
 */
#include "framework/GLView_OrbelleControls.h"

#include "framework/GLDrawingUtils.h"

namespace {
const GLColor GREY(0.7f, 0.7f, 0.7f, 1.0f);
inline float pulse()
{
	return GLDrawingUtils::TimeMultiplier(1000);
}
} // namespace

GLView_OrbelleBaseView::GLView_OrbelleBaseView(const char* title, float width, float height)
	: GLView_BaseView(title, width, height)
{
}

void GLView_OrbelleBaseView::DrawWidget()
{
	// Keeps whatever the children do to the matrix from reaching later drawing.
	glPushMatrix();
	DrawChildren();
	glPopMatrix();
}

void GLView_OrbelleBaseView::PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
	// The size is tested before the buffer is read, so a value shorter than a float is never
	// dereferenced.
	if (format == 0 && size >= sizeof(float))
		set_value(port, *(const float*)buffer, true);
}

void GLView_OrbelleBaseView::DrawBaseBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	glClearColor(mHostColor.r, mHostColor.g, mHostColor.b, 1.0f);
	glClear(GL_COLOR_BUFFER_BIT);
	glPushMatrix();
	DrawBase();
	glPopMatrix();
	// The band is plain blended colour, so texturing is off while it is drawn. Its alpha runs from
	// 0 at 32 pixels below the top to 0.8 at the edge, and it comes after DrawBase, so it darkens
	// anything the views painted there; the logo and title follow to stay bright on it.
	glDisable(GL_TEXTURE_2D);
	glBegin(GL_QUADS);
	glColor4f(0, 0, 0, 0.0f);
	glVertex2f(GL_Left(), _half_height - 32 * px);
	glVertex2f(GL_Right(), _half_height - 32 * px);
	glColor4f(0, 0, 0, 0.8f);
	glVertex2f(GL_Right(), _half_height);
	glVertex2f(GL_Left(), _half_height);
	glEnd();
	glEnable(GL_TEXTURE_2D);
	glPushMatrix();
	OPAQUE_WHITE.Apply();
	glTranslatef(GL_Right() - 27 * px, GL_Top() - 22 * px, 0);
	glScalef(14 * px, 14 * px, 1);
	du->DrawLogo();
	glPopMatrix();
	glPushMatrix();
	OPAQUE_WHITE.Apply();
	glTranslatef(GL_Left() + 16 * px, GL_Top() - 22 * px, 0);
	glScalef(11 * px, 11 * px, 1);
	du->DrawText(_title.c_str(), ALIGN_START);
	glPopMatrix();
}

bool GLView_OrbelleToggle::ContainsPoint(GLPoint p)
{
	if (_decorator) {
		const float t = GLDrawingUtils::TextWidth(_decorator, 32767);
		// Works on a copy, because the base class's test below still needs p in the parent's
		// units.
		GLPoint q = p;
		TranslatePointIn(q);
		const float w = _half_width, h = _half_height;
		// The box starts at the switch's right edge, so the gap before the words is hit too. Its
		// width is the text width at the 8-pixel scale DrawBase uses, plus 30 percent: a width of
		// 10 gives 104 pixels. Change the two scales together.
		if (-h <= q.y && q.y <= h && w <= q.x && q.x <= w + 1.3f * 8 * OnePixel() * t)
			return true;
	}
	return GLView::ContainsPoint(p);
}

void GLView_OrbelleToggle::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), w = _half_width;
	glTranslatef(_location.x, _location.y, 0);
	du->DrawSwitchWell(w, px);
	if (_decorator) {
		OPAQUE_WHITE.ApplyWithSaturationMod(0.9f);
		glTranslatef(w + 7 * px, 0, 0);
		glScalef(8 * px, 8 * px, 1);
		du->DrawText(_decorator, ALIGN_START);
	}
}

void GLView_OrbelleToggle::DrawWidget()
{
	const float px = OnePixel(), w = _half_width, h = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	// While pressed, the lamp shrinks by one pixel on every side; with a half width of 10 pixels
	// the factor is 0.9. When the switch is off nothing is drawn here and the empty well of the
	// still layer shows.
	if (IsPressed())
		glScalef((w - px) / w, (h - px) / h, 1);
	if (get_state()) {
		_color.Apply();
		DrawingUtils()->DrawSuppository(w, h);
	}
}

void GLView_OrbelleToggle::DrawTransient()
{
	if (!BeginHoverGlow(0.2f))
		return;
	const float px = OnePixel();
	DrawingUtils()->DrawOval(_half_width + 2 * px, _half_width + 2 * px);
}

GLView_OrbelleEntry::GLView_OrbelleEntry() : GLView_Slider(0.0f, 1.0f, true)
{
	_fill_mode = 0;
	// The unit stays out of the value tip because DrawWidget prints it as a text of its own.
	_show_unit = false;
}

void GLView_OrbelleEntry::DrawBase()
{
	if (!_decorator)
		return;
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), w = _half_width, h = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	glPushMatrix();
	// Lowering the plate by 10 pixels while adding 16 to its half height leaves a 6-pixel border
	// above the field and a 26-pixel strip below. The caption, 13 pixels under the field, sits in
	// the middle of that strip.
	glTranslatef(0, -10 * px, 0);
	PANEL_OLIVE.Apply();
	du->DrawRoundRect(w + 6 * px, h + 16 * px, h + 3 * px);
	OPAQUE_BLACK.ApplyWithAlphaMod(0.8f);
	glTranslatef(0, -h - 3 * px, 0);
	glScalef(8 * px, 8 * px, 1);
	du->DrawText(_decorator, ALIGN_CENTER);
	glPopMatrix();
}

void GLView_OrbelleEntry::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), w = _half_width;
	glTranslatef(_location.x, _location.y, 0);
	_knob_color.Apply();
	glPushMatrix();
	// The value ends 2 pixels left of a fixed point and the unit starts 2 pixels right of it, so
	// the unit does not shift as the number gets longer or shorter.
	glTranslatef(w / 10 - 2 * px, 0, 0);
	glScalef(px * _text_scale, px * _text_scale, 1);
	du->DrawText(_valtip, ALIGN_END);
	glPopMatrix();
	glPushMatrix();
	glTranslatef(w / 10 + 2 * px, 0, 0);
	glScalef(px * _text_scale, px * _text_scale, 1);
	du->DrawText(_unit_text, ALIGN_START);
	glPopMatrix();
}

void GLView_OrbelleEntry::DrawTransient()
{
	if (!IsHighlighted())
		return;
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), w = _half_width;
	glTranslatef(_location.x, _location.y, 0);
	_knob_color.Apply();
	for (int i = 0; i < 2; ++i) {
		glPushMatrix();
		glTranslatef(i ? -w : w, 0, 0);
		glScalef(px * (_text_scale - 2), px * _text_scale, 1);
		du->DrawText(i ? "<<" : ">>", ALIGN_CENTER);
		glPopMatrix();
	}
}

GLView_OrbelleKnob::GLView_OrbelleKnob(float min, float max) : GLView_Knob(min, max) {}

GLView_OrbelleKnob* GLView_OrbelleKnob::Add(GLView* parent, const Gui* gui, uint32_t port, const char* name, float min,
                                            float max, const char* unit, float reset, float (*p2v)(float),
                                            float (*v2p)(float))
{
	GLView_OrbelleKnob* knob = new GLView_OrbelleKnob(min, max);
	// Joining the tree first lets later queries reach the root, provided parent is in a tree
	// itself; outside one they give defaults such as 0.
	parent->AddChild(knob);
	knob->Bind(gui, port);
	knob->SetDecorator(name);
	knob->SetTooltip(name);
	knob->SetUnitText(unit);
	knob->SetColor(OPAQUE_WHITE);
	knob->_percent_to_value = p2v;
	knob->_value_to_percent = v2p;
	knob->_reset_on_double_click = true;
	knob->_default_value = reset;
	return knob;
}

int GLView_OrbelleKnob::lit_dots(float p)
{
	int n = 0;
	// The comparison is strict: position 0 lights nothing, 0.5 lights dots 0 to 8, nine in all,
	// and 1 lights all 18. DrawWidget repeats this test for its dots, so the two must change
	// together.
	for (int i = 0; i < 18; ++i)
		if ((float)i / 18.0f < p)
			++n;
	return n;
}

void GLView_OrbelleKnob::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), w = _half_width;
	glTranslatef(_location.x, _location.y, 0);
	GREY.Apply();
	du->DrawOval(w + 5 * px, w + 5 * px);
	if (_decorator) {
		glPushMatrix();
		GREY.Apply();
		glTranslatef(0, -w, 0);
		du->DrawRect(0.9f * w, 18 * px);
		glPopMatrix();
		glPushMatrix();
		glTranslatef(0, -w - 9 * px, 0);
		glScalef(8 * px, 8 * px, 1);
		OPAQUE_BLACK.ApplyWithAlphaMod(0.9f);
		du->DrawText(_decorator, ALIGN_CENTER);
		glPopMatrix();
	}
	// Drawn last so that the well covers the caption tab where it runs under the knob.
	du->DrawInsetOval(w + 3 * px, w + 3 * px, GLColor(0, 0, 0, 0.9f));
}

void GLView_OrbelleKnob::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), w = _half_width;
	glTranslatef(_location.x, _location.y, 0);
	// The dots run clockwise from the lower left; 17 steps of 14.85 degrees put the last one at
	// -127.45.
	float phi = 125.0f;
	for (int i = 0; i < 18; ++i) {
		glPushMatrix();
		glRotatef(phi, 0, 0, 1);
		glTranslatef(0, w + 9 * px, 0);
		if ((float)i / 18.0f < _position) {
			OPAQUE_WHITE.Apply();
			du->DrawOval(3 * px, 3 * px);
		}
		glPopMatrix();
		phi -= 14.85f;
	}
	glPushMatrix();
	glScalef(px * _text_scale, px * _text_scale, 1);
	OPAQUE_WHITE.ApplyWithAlphaMod(0.8f);
	du->DrawText(_valtip, ALIGN_CENTER);
	glPopMatrix();
}

void GLView_OrbelleKnob::DrawTransient()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), w = _half_width;
	glTranslatef(_location.x, _location.y, 0);
	if (IsHighlighted() || _dragging_index == (int32_t)_port) {
		OPAQUE_WHITE.ApplyWithAlphaMod(0.1f + 0.2f * pulse());
		du->DrawOval(w - px, w - px);
	}
	_knob_color.Apply();
	if (IsPressed()) {
		// Rotating by 90 and 270 degrees puts the same arrows at the top pointing up and at the
		// bottom pointing down.
		for (float a : {90.0f, 270.0f}) {
			glPushMatrix();
			glRotatef(a, 0, 0, 1);
			glTranslatef(w - 4 * px, 0, 0);
			glScalef(6 * px, 9 * px, 1);
			du->DrawText(">>", ALIGN_END);
			glPopMatrix();
		}
	} else {
		// Position 0 points to the lower left (135 degrees), 0.5 straight up and 1 to the lower
		// right (-135).
		const float th = 135.0f - 270.0f * _position;
		glPushMatrix();
		glTranslatef(0, -0.8f * px, 0);
		glRotatef(th, 0, 0, 1);
		OPAQUE_WHITE.ApplyWithSaturationMod(0.9f);
		glTranslatef(0, w - 8 * px, 0);
		du->DrawTriangle(9 * px, 0);
		glPopMatrix();
	}
}

GLView_OrbelleSlider::GLView_OrbelleSlider(float min, float max, bool horizontal)
	: GLView_Slider(min, max, horizontal)
{
}

void GLView_OrbelleSlider::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), w = _half_width, h = _half_height;
	const float r = BoxyTheme() ? 0.0f : 4.0f;
	glTranslatef(_location.x, _location.y, 0);
	GREY.Apply();
	// The black well painted over this is 2 pixels smaller on every side, which leaves a grey
	// frame of that width.
	du->DrawRoundRect(w + 4 * px, h + 4 * px, (r + 1) * px);
	OPAQUE_BLACK.ApplyWithAlphaMod(0.9f);
	du->DrawRoundRect(w + 2 * px, h + 2 * px, r * px);
}

GLView_OrbelleMeter::GLView_OrbelleMeter(float min, float max, bool horizontal)
	: GLView_OrbelleSlider(min, max, horizontal)
{
	_knob_color = OPAQUE_GREEN;
}

// Empty so that nothing inherited is painted in the controls' layer; the bar follows its level
// without that layer being redrawn.
void GLView_OrbelleMeter::DrawWidget() {}
void GLView_OrbelleMeter::MouseDown(GLPoint, GLPoint) {}
void GLView_OrbelleMeter::MouseUp(GLPoint) {}
void GLView_OrbelleMeter::MouseMoved(GLPoint) {}
void GLView_OrbelleMeter::WheelMoved(float) {}

void GLView_OrbelleMeter::DrawTransient()
{
	const float px = OnePixel(), w = _half_width, h = _half_height, p = _position;
	glTranslatef(_location.x, _location.y, 0);
	glDisable(GL_TEXTURE_2D);
	_knob_color.Apply();
	glBegin(GL_QUADS);
	if (_horizontal) {
		glTranslatef(-w, 0, 0);
		const float x0 = -w + 3 * px, x1 = -w + 2 * p * (w - 3 * px);
		glVertex2f(x0, 3 * px - h);
		glVertex2f(x1 > x0 ? x1 : x0, 3 * px - h);
		glVertex2f(x1 > x0 ? x1 : x0, h - 3 * px);
		glVertex2f(x0, h - 3 * px);
	} else {
		// Near zero the computed top falls below the bottom edge and is raised to it, giving an
		// empty bar instead of an inverted one. With h at 53 pixels and p at 0.02, y1 is -51
		// against a y0 of -50.
		const float y0 = -h + 3 * px, y1 = -h + 2 * p * (h - 3 * px);
		glVertex2f(3 * px - w, y0);
		glVertex2f(w - 3 * px, y0);
		glVertex2f(w - 3 * px, y1 > y0 ? y1 : y0);
		glVertex2f(3 * px - w, y1 > y0 ? y1 : y0);
	}
	glEnd();
	glEnable(GL_TEXTURE_2D);
}

// Since children are drawn in reverse order, a panel has to be added after the sibling controls it
// should lie behind.
void GLView_OrbelleDecorator::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	const float r = BoxyTheme() ? 1.0f : 5.0f;
	glTranslatef(_location.x, _location.y, 0);
	GREY.Apply();
	du->DrawBtmRoundRect(_half_width, _half_height, r * px);
	OPAQUE_BLACK.Apply();
	glScalef(px * _text_scale, px * _text_scale, 1);
	du->DrawText(_decorator, ALIGN_CENTER);
}

GLView_LED::GLView_LED() : _smoothing(true), _threshold(0.0f), _level(0.0f), _port(0) {}
void GLView_LED::SetIndex(int port) { _port = port; }
void GLView_LED::SetThresh(float threshold) { _threshold = threshold; }

bool GLView_LED::update(float v)
{
	// The level settles at minus the reading: a steady 2 gives -1.9, then -1.995. Back at 0, it
	// goes to about -0.1 and then snaps to 0, so a lamp with threshold 0 goes dark instead of
	// fading endlessly. Negative readings end at 0 as well.
	if (_smoothing) {
		_level = 0.05f * _level - 0.95f * v;
		if (_level > -0.01f)
			_level = 0.0f;
	}
	return _level < _threshold;
}

void GLView_LED::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	glTranslatef(_location.x, _location.y, 0);
	// Every call to update advances the smoothing by one step, so it is called once per draw and
	// the lamp's speed follows the redraws, not the clock.
	const bool lit = update(get_current_value((uint32_t)_port));
	if (lit)
		_color.Apply();
	else
		_color.ApplyWithAlphaMod(0.4f);
	glPushMatrix();
	du->DrawRect(_half_width, _half_height);
	OPAQUE_BLACK.Apply();
	glScalef(px * _decorator_text_scale, px * _decorator_text_scale, 1);
	du->DrawText(_decorator, ALIGN_CENTER);
	glPopMatrix();
}

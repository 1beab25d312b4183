/*
 * Draws an LFO as a curve with draggable step handles and turns pointer drags into port writes,
 * alongside the offset knob, step chips and small helpers used with them. Curve, marker and mode
 * come from the LfoSource, while offsets and step values are read from the view's port copies at
 * the time of use. Drags work from the value saved at the press and the pixel anchor, not from the
 * previous move, so rounding does not build up. AddLfoDisplay ties the parts together, making the
 * handles children of the display so that their positions are relative to its centre.
 */
#include "widgets/LfoWidgets.h"

#include "framework/GLDrawingUtils.h"
#include "widgets/DynamicsWidgets.h"

#include <cmath>

namespace {

// These two are inverses of each other. The clamp keeps a slightly negative percentage from
// turning into NaN in the square root.
float bias_percent_to_val(float x) { return std::sqrt(std::max(x, 0.0f)); }
float bias_val_to_percent(float v) { return v * v; }

} // namespace

float wrap_unit(float v)
{
	if (v < 0)
		v += 1;
	if (v > 1)
		v -= 1;
	return v;
}

CGLView_Osc::CGLView_Osc(LfoSource* source, const LfoColours& colours, unsigned stereo_port)
	: GLView_Knob(0, 1), _source(source), _colours(colours), _stereo_port(stereo_port), _start(0)
{
	_horizontal = true;
}

void CGLView_Osc::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), w = _half_width, h = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	_colours.panel.Apply();
	du->DrawRoundRect(w + 24 * px, h + 24 * px, 8 * px);
	// With the phaser look the backdrop and the reflection are left to DrawWidget, where hidden()
	// can drop the backdrop and the reflection falls over the curve.
	if (!_source->phaser_look()) {
		glColor4f(1, 1, 1, 0.1f);
		du->DrawRect(w, h);
		du->DrawRectangularReflection(w + 24 * px, h + 24 * px, 8 * px, false);
	}
	DrawChildrenBase();
}

void CGLView_Osc::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), w = _half_width, h = _half_height;
	const bool phaser = _source->phaser_look();
	glTranslatef(_location.x, _location.y, 0);
	if (!(phaser && _source->hidden())) {
		if (phaser) {
			glColor4f(1, 1, 1, 0.1f);
			du->DrawRect(w - 10 * px, h - 10 * px);
		}
		// Texturing is switched off so that the plain lines are not coloured by whatever texture
		// is bound, and switched on again after them for the textured drawing that follows.
		glDisable(GL_TEXTURE_2D);
		glLineWidth(6);
		// Pass 0 is the curve with the stereo offset and is skipped when there is no stereo port.
		// It goes first so that the main curve lies on top where the two cross.
		for (int pass = _stereo_port ? 0 : 1; pass < 2; ++pass) {
			const float extra = pass == 0 ? get_current_value(_stereo_port) : 0.0f;
			_colours.curve.ApplyWithAlphaMod(pass == 0 ? (phaser ? 0.3f : 0.8f) : 1.0f);
			glBegin(GL_LINE_STRIP);
			// The 200 points step by 1/50 beat, so the display spans four beats. Each point sits
			// in the middle of its slot, and an LFO value of 0.5 falls on the centre line, 0 on
			// the bottom edge and 1 on the top.
			for (int i = 0; i < 200; ++i)
				glVertex2f(-w + w / 200 + i * 2 * w / 200, (_source->lfo_at(i / 50.0, extra) - 0.5f) * 2 * h);
			glEnd();
		}
		glLineWidth(1);
		glEnable(GL_TEXTURE_2D);
	}
	if (phaser)
		du->DrawRectangularReflection(w + 24 * px, h + 24 * px, 8 * px, false);
	DrawChildren();
}

void CGLView_Osc::DrawTransient()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), w = _half_width, h = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	if (!(_source->phaser_look() && _source->hidden())) {
		glPushMatrix();
		// A marker of 0 stands at the left edge and 1 at the right; 0.25 gives -w/2.
		glTranslatef(-w + 2 * w * _source->marker(), 0, 0);
		OPAQUE_WHITE.ApplyWithAlphaMod(0.8f);
		du->DrawRect(px, h - px);
		glPopMatrix();
	}
	if (IsHighlighted() && _source->step_shape()) {
		OPAQUE_WHITE.ApplyWithAlphaMod(0.6f);
		draw_text_at(du, -w, -h - 12 * px, 8 * px, "<<", ALIGN_START);
		draw_text_at(du, w, -h - 12 * px, 8 * px, ">>", ALIGN_END);
	}
	DrawChildrenTransient();
}

bool CGLView_Osc::ContainsPoint(GLPoint p)
{
	TranslatePointIn(p);
	const float m = 12 * OnePixel();
	return std::fabs(p.x) < _half_width + m && std::fabs(p.y) < _half_height + m;
}

void CGLView_Osc::MouseDown(GLPoint gl, GLPoint pixel)
{
	// Handles come before the display's own drag. The children expect coordinates relative to the
	// display, hence the translated copy, while the pixel position is passed on unchanged because
	// drags are measured in pixels. After a hit the display takes neither focus nor touch, so only
	// the handle's port is edited.
	if (_source->step_shape()) {
		GLPoint q = gl;
		TranslatePointIn(q);
		for (GLView* v = _first_child; v; v = v->_next)
			if (v->ContainsPoint(q)) {
				v->MouseDown(q, pixel);
				return;
			}
	}
	_start = get_current_value(_port);
	_drag_anchor = _last_mouse = pixel;
	SetMouseFocus(true);
	touch(true);
}

void CGLView_Osc::MouseMoved(GLPoint p)
{
	// Either of the two lowest modifier bits slows the drag to a tenth.
	const float s = _sensitivity * ((GetModifiers() & 3) ? 0.1f : 1.0f);
	// Dragging right lowers the offset. GLView_Stepper::Location subtracts the offset, so the
	// handles move the same way as the pointer.
	write(_port, wrap_unit(_start - s * (p.x - _drag_anchor.x)));
}

GLView_Stepper::GLView_Stepper(CGLView_Osc* osc, int index, unsigned offset_port)
	: GLView_Knob(0, 1), _osc(osc), _index(index), _offset_port(offset_port), _start(0)
{
	SetSensitivity(0.01f);
}

GLPoint GLView_Stepper::Location()
{
	const int n = _osc->_source->steps();
	const float W = _osc->_half_width, H = _osc->_half_height;
	// This test also keeps a step count of 0 from reaching the division below, since indices start
	// at 0.
	if (_index >= n)
		return GLPoint(0, 700);
	// Handles stand in the middle of their step, shifted left by the offset and wrapped. With 4
	// steps, index 0 and offset 0.25, u is 0.125 - 0.25 = -0.125, which wraps to 0.875 and gives x
	// = 0.75 W. One addition is enough while the offset stays within 0..1.
	float u = (_index + 0.5f) / n - get_current_value(_offset_port);
	if (u < 0)
		u += 1;
	return GLPoint(2 * W * u - W, (2 * get_current_value(_port) - 1) * H);
}

bool GLView_Stepper::ContainsPoint(GLPoint p)
{
	// This asks steps_take_pointer rather than step_shape, since a source may let the handles
	// answer hovering while the display keeps presses to itself.
	if (!_osc->_source->steps_take_pointer())
		return false;
	const GLPoint c = Location();
	return std::fabs(p.x - c.x) <= _half_width && std::fabs(p.y - c.y) <= _half_height;
}

void GLView_Stepper::MouseDown(GLPoint, GLPoint pixel)
{
	_start = get_current_value(_port);
	_drag_anchor = _last_mouse = pixel;
	SetMouseFocus(true);
	touch(true);
}

void GLView_Stepper::MouseMoved(GLPoint p)
{
	const float s = _sensitivity * ((GetModifiers() & 3) ? 0.1f : 1.0f);
	float v = _start + s * (_drag_anchor.y - p.y);
	// A step's value stops at the ends, unlike the phase offset, which wraps.
	v = v < 0 ? 0.0f : (v > 1 ? 1.0f : v);
	write(_port, v);
}

void GLView_Stepper::DrawTransient()
{
	GLDrawingUtils* du = DrawingUtils();
	const GLPoint c = Location();
	const float px = OnePixel(), w = _half_width;
	glPushMatrix();
	glTranslatef(c.x, c.y, 0);
	(IsHighlighted() ? _osc->_colours.highlight : _osc->_colours.step).Apply();
	du->DrawOval(w, w);
	_osc->_colours.panel.Apply();
	du->DrawOval(w - 2 * px, w - 2 * px);
	glPopMatrix();
}

CGLView_OffsetKnob::CGLView_OffsetKnob(const LfoColours& colours, bool tremolo)
	: GLView_Knob(0, 1), _colours(colours), _tremolo(tremolo), _start(0)
{
	// At this sensitivity a full turn takes about 333 pixels, before any speed factor in
	// MouseMoved.
	SetSensitivity(0.003f);
	SetTooltip("Offset");
	_percent_display = true;
	_reset_on_double_click = true;
}

void CGLView_OffsetKnob::AddCaptions(GLView* parent, const GLColor& colour, GLPoint stereo_at, GLPoint width_at)
{
	GLView_Caption::Add(parent, "Stereo", colour, 7, stereo_at, ALIGN_CENTER);
	GLView_Caption::Add(parent, "Width", colour, 7, width_at, ALIGN_CENTER);
}

void CGLView_OffsetKnob::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), w = _half_width, h = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	du->DrawSphere(w, h, _colours.panel);
	glColor4f(0.15f, 0.15f, 0.15f, 1);
	du->DrawOval(w - 4 * px, w - 4 * px);
	_knob_color.ApplyWithAlphaMod(!_tremolo && IsHighlighted() ? 1.0f : 0.9f);
	du->DrawOval(w - 5 * px, w - 5 * px);
	du->DrawSphericalReflection(0.95f * w, 0.95f * h);
}

// The face above hides the knob's own pointer, so it is drawn here, at
// the knob's angle for the offset.
void CGLView_OffsetKnob::DrawTransient()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel();
	glPushMatrix();
	glTranslatef(_location.x, _location.y, 0);
	// Position 0 turns the pointer 135 degrees to the left, 0.5 leaves it upright and 1 turns it
	// 135 degrees to the right, a sweep of 270 degrees.
	glRotatef(-(_position * 270.0f - 135.0f), 0, 0, 1);
	glTranslatef(0, _half_width - 11 * px, 0);
	glColor4f(0, 0, 0, 0.8f);
	du->DrawTriangle(8 * px, 0);
	// The matrix is restored here so that the base class starts from the one this method was
	// entered with.
	glPopMatrix();
	GLView_Knob::DrawTransient();
}

void CGLView_OffsetKnob::MouseDown(GLPoint gl, GLPoint pixel)
{
	_start = get_current_value(_port);
	GLView_Knob::MouseDown(gl, pixel);
}

void CGLView_OffsetKnob::MouseMoved(GLPoint p)
{
	const float s = _sensitivity * ((GetModifiers() & 3) ? 0.1f : 1.0f);
	// The tremolo knob moves fastest when the drag starts at 0.5 and slowest at the ends: the
	// factor is 2.9 from 0.5, 1.65 from 0.25 and 0.4 from 0 or 1. It depends on the starting
	// value, so it stays constant through one drag.
	const float k = _tremolo ? (1 - 2 * std::fabs(0.5f - _start)) * 2.5f + 0.4f : 1.0f;
	write(_port, wrap_unit(_start - s * k * (p.y - _drag_anchor.y)));
}

void GLView_StepChooser::DrawBase()
{
	const float px = OnePixel(), w = _half_width;
	glTranslatef(_location.x, _location.y, 0);
	// A dark well of the highlight colour: under a chip drawn in the full
	// colour the well would hide whether the chip is lit (0.4) or chosen (1).
	GLColor well = _highlight;
	well.ModSaturation(0.3f);
	DrawingUtils()->DrawInsetOval(w + 2 * px, w + 2 * px, well);
}

void GLView_StepChooser::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), w = _half_width, h = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	// A highlighted chip shrinks by one pixel on each side, and its label shrinks with it.
	if (IsHighlighted())
		glScalef((w - px) / w, (h - px) / h, 1);
	_highlight.ApplyWithAlphaMod(is_active() ? 1.0f : 0.4f);
	du->DrawOval(w, h);
	glColor4f(0, 0, 0, 0.8f);
	draw_text_at(du, 0, 0, 7 * px, _decorator ? _decorator : "", ALIGN_CENTER);
}

CGLView_Osc* AddLfoDisplay(GLView* parent, LfoSource* source, const LfoColours& colours, unsigned stereo_port,
                           const Gui* gui, unsigned offset_port, unsigned first_step_port, int steps, GLPoint lo,
                           GLPoint hi, float step_size)
{
	CGLView_Osc* osc = new CGLView_Osc(source, colours, stereo_port);
	parent->AddChild(osc);
	osc->Bind(gui, offset_port);
	osc->SetTooltip("LFO Phase");
	osc->SetLocation((lo.x + hi.x) / 2, (lo.y + hi.y) / 2);
	osc->SetSize(hi.x - lo.x, hi.y - lo.y);
	for (int k = 0; k < steps; ++k) {
		GLView_Stepper* s = new GLView_Stepper(osc, k, offset_port);
		// Each handle joins the tree before it is bound, as the display itself does above. Handle
		// k gets the k-th port from first_step_port.
		osc->AddChild(s);
		s->Bind(gui, first_step_port + k);
		s->SetSize(step_size);
	}
	return osc;
}

void SetUpBiasSlider(GLView_Slider* bias, const GLColor& colour)
{
	bias->SetDecorator("Bias");
	bias->SetTooltip("LFO Bias");
	bias->_percent_to_value = bias_percent_to_val;
	bias->_value_to_percent = bias_val_to_percent;
	bias->_percent_display = true;
	bias->_reset_on_double_click = true;
	// In the eased display this default reads as about 61 percent, since 0.78 squared is 0.6084.
	bias->_default_value = 0.78f;
	bias->SetColor(colour);
}

const char* LfoDivisionText(float period)
{
	const char* text = "4";
	const struct {
		float at;
		const char* text;
	} rates[] = {{0.3f, "3"},  {0.5f, "2"}, {0.6f, "3/2"}, {1, "1"},   {1.5f, "2/3"}, {2, "1/2"},
	             {4, "1/4"}, {8, "1/8"}, {12, "1/12"},  {16, "1/16"}};
	// The table must stay in ascending order, because the last entry reached wins: a period of 3
	// passes 2 but not 4 and gives "1/2". The first entry is compared strictly, so a period of
	// exactly 0.3 still gives "4".
	for (const auto& r : rates)
		if (r.at == 0.3f ? period > r.at : period >= r.at)
			text = r.text;
	return text;
}

bool TakeLfoPortEvent(GLView_BaseView* view, uint32_t phase_port, uint32_t port, uint32_t size, uint32_t format,
                      const void* buffer)
{
	// False covers both a message that is not a single float, which is dropped, and the LFO phase,
	// which is stored. A caller cannot tell the two apart from the result.
	if (format != 0 || size < sizeof(float))
		return false;
	const float v = *(const float*)buffer;
	if (port == phase_port) {
		view->set_value(port, v, false);
		return false;
	}
	view->set_value(port, v, true);
	return true;
}

// Has to be called after the control is drawn, with the matrix still in the parent's coordinates,
// because it places itself by the control's own location. The matrix is restored, so several
// controls can be covered in a row.
void CoverUnused(GLView* v, const GLColor& panel, bool round)
{
	GLDrawingUtils* du = v->DrawingUtils();
	GLColor dim = panel;
	dim.ModAlpha(0.7f);
	glPushMatrix();
	glTranslatef(v->_location.x, v->_location.y, 0);
	dim.Apply();
	if (round)
		du->DrawOval(v->_half_width, v->_half_height);
	else
		du->DrawRoundRect(v->_half_width, v->_half_height, 12 * v->OnePixel());
	glPopMatrix();
}

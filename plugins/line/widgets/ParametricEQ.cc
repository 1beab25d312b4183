/*
 * Draws the parametric EQ's panel and turns pointer gestures on its handles into port writes. Port
 * changes set flags in the shared ParametricEQCurves; the panel's DrawWidget has recompute rebuild
 * the flagged curves and their sum, then draws its children, so the grabbers' handles sit on a
 * total that is already up to date. Grabbers change nothing in the curves themselves: they write
 * ports, and the curve moves once the changed value comes back through PortValueChanged. Drawing
 * and hit testing share handle_position, and the hit test records the hovered group that
 * DrawTransient highlights.
 */
#include "widgets/ParametricEQ.h"

#include "framework/GLDrawingUtils.h"
#include "widgets/LineWidgets.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Three decades. Besides 20 Hz to 20 kHz it serves the wheel's Q scale, 0.1 to 100, which has the
// same ratio of 1000.
const float LOG_RANGE = 6.9077554f;   // ln(20000 / 20)

// Turns a port's float into a menu code. The 0.1 absorbs values that arrive slightly under an
// integer: 8.95 gives 9, where plain truncation would give 8.
inline int code_of(float v)
{
	return (int)(v + 0.1f);
}

// First port of a group of five: on, type, gain, frequency, Q at +0 to +4. Band 3 starts at 17,
// section 8 at 42, section 9 at 47. PortValueChanged and recompute spell out the same layout and
// must change with it.
inline uint32_t group_base(int index)
{
	return index < 8 ? 2u + 5u * (uint32_t)index : (index == 8 ? 42u : 47u);
}

inline float pulse()
{
	return GLDrawingUtils::TimeMultiplier(1000);
}

} // namespace

// Finds the highest semitone m (69 is A at 440 Hz) lying below freq raised by a quarter tone,
// which rounds to the nearest note. For 440 Hz, 69 passes and 70 (466.2 Hz) fails against 452.9,
// so n is 69, names[72 % 12] is "A" and the octave is 45 / 12 + 1 = 4.
void note_name_of(float freq, char* out, size_t size)
{
	static const char* names[12] = {"A", "Bb", "B", "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab"};
	int n = 0;
	for (int m = 1; m <= 134; ++m)
		if (440.0 * std::pow(2.0, (m - 69) / 12.0) < freq * 1.0293022)
			n = m;
	if (n < 1 || n >= 123) {
		// With a size of 0 there is no room even for the terminator, so out is left untouched.
		if (size)
			out[0] = 0;
		return;
	}
	std::snprintf(out, size, "%s%d", names[(n + 3) % 12], (n - 24) / 12 + 1);
}

// ------------------------------------------------------------- panel

GLView_ParametricEQ::GLView_ParametricEQ() : _newest(0), _curves(nullptr), _bands(8)
{
	// -120 dB is far below the -40 dB at which DrawTransient's alpha reaches zero, so rows not
	// filed yet stay invisible.
	for (auto& row : _rows)
		for (float& v : row)
			v = -120.0f;
	_point_count = POINTS;
	SetCurveFrequencies(POINTS, 20.0f, 20000.0f);
}

bool GLView_ParametricEQ::file_row(int index, const float* values)
{
	if (index < 0 || index >= ROWS)
		return false;
	// The copy length is that of a whole row, so values must hold BANDS floats; nothing here can
	// check that.
	std::memcpy(_rows[index], values, sizeof _rows[index]);
	// DrawTransient walks backwards from this index, so rows show in order of age only if they are
	// filed at ascending indices that wrap at ROWS.
	_newest = index;
	return true;
}

// Only flags what is stale; the work waits for the next recompute, so many changes between two
// drawings cost one pass. Port 19 gives (19 - 2) / 5 = band 3. The two sections share one flag.
void GLView_ParametricEQ::PortValueChanged(uint32_t port)
{
	if (_curves) {
		if (port >= 2 && port <= 41)
			_curves->band_changed[(port - 2) / 5] = 1;
		else if (port >= 42 && port <= 51)
			_curves->sections_changed = 1;
	}
	GLView::PortValueChanged(port);
}

// Rebuilds flagged curves from the current port values, then sums all ten. Unflagged curves are
// reused as they stand, so whatever changes a port that shapes a curve must also set its flag.
void GLView_ParametricEQ::recompute(float hh)
{
	ParametricEQCurves* c = _curves;
	if (!c)
		return;
	bool any = c->sections_changed != 0;
	for (int k = 0; k < 8; ++k) {
		if (!c->band_changed[k])
			continue;
		any = true;
		float* curve = c->band[k];
		// The Add...Curve calls come after a clear, so a group that is off, or a type that adds
		// nothing such as 0, leaves a flat 0 dB curve that does not affect the sum.
		ClearCurve(curve);
		const uint32_t base = 2 + 5 * k;
		if (get_current_value(base) == 0.0f)
			continue;
		const int t = code_of(get_current_value(base + 1));
		const float g = get_current_value(base + 2), f = get_current_value(base + 3), q = get_current_value(base + 4);
		switch (t) {
		case 1: AddLowPass6Curve(curve, f); break;
		case 2: AddHighPass6Curve(curve, f); break;
		case 3: AddLowPass12Curve(curve, f); break;
		case 4: AddHighPass12Curve(curve, f); break;
		case 5: AddLowShelf12Curve(curve, f, g); break;
		case 6: AddHighShelf12Curve(curve, f, g); break;
		case 9: AddPeakCurve(curve, f, g, q, 1.0f); break;
		case 10: AddBandPassCurve(curve, f, g, q); break;
		case 12: AddNotchCurve(curve, f, q); break;
		default: break;
		}
	}
	// Either section's change rebuilds both, because there is no flag to tell them apart.
	if (c->sections_changed) {
		for (int s = 0; s < 2; ++s) {
			float* curve = c->section[s];
			ClearCurve(curve);
			const uint32_t base = s ? 47 : 42;
			if (get_current_value(base) == 0.0f)
				continue;
			const int shape = code_of(get_current_value(base + 1));
			const float g = get_current_value(base + 2), f = get_current_value(base + 3),
			            w = get_current_value(base + 4);
			switch (shape) {
			case 1: AddHighPass12Curve(curve, f); break;
			case 2: AddHighPass24Curve(curve, f); break;
			case 3: AddHighPass36Curve(curve, f); break;
			case 4: AddHighPass48Curve(curve, f); break;
			case 5: AddLowPass12Curve(curve, f); break;
			case 6: AddLowPass24Curve(curve, f); break;
			case 7: AddLowPass36Curve(curve, f); break;
			case 8: AddLowPass48Curve(curve, f); break;
			case 9: AddHighShelf12Curve(curve, f, g); break;
			case 10: AddHighShelf24Curve(curve, f, g); break;
			case 11: AddHighShelf36Curve(curve, f, g); break;
			case 12: AddHighShelf48Curve(curve, f, g); break;
			case 13: AddLowShelf12Curve(curve, f, g); break;
			case 14: AddLowShelf24Curve(curve, f, g); break;
			case 15: AddLowShelf36Curve(curve, f, g); break;
			case 16: AddLowShelf48Curve(curve, f, g); break;
			case 17: AddNotchCurve(curve, f, w); break;
			default: break;
			}
		}
	}
	// With nothing flagged, total keeps its values from the last pass.
	if (!any)
		return;
	for (int i = 0; i < POINTS; ++i) {
		float t = c->section[0][i] + c->section[1][i];
		for (int k = 0; k < 8; ++k)
			t += c->band[k][i];
		// Scales dB so that 18 dB reaches hh: +6 dB lands at hh / 3. The grid in DrawWidget uses
		// the same 18, and hh is baked into the stored values.
		c->total[i] = t * hh / 18.0f;
	}
	// Cleared only after the sum, so a flag stays set until its curve is in total.
	for (auto& f : c->band_changed)
		f = 0;
	c->sections_changed = 0;
}

// Accepts a point only if a child does. The search stops at the first hit, so where handles
// overlap the earlier child wins, and as later siblings are not asked, it also keeps the highlight
// its hit test set.
bool GLView_ParametricEQ::ContainsPoint(GLPoint p)
{
	TranslatePointIn(p);
	// The margins let through points outside the panel, since the grabbers' tabs hang below its
	// lower edge.
	if (std::fabs(p.y) - 0.28f > _half_height || std::fabs(p.x) - 0.08f > _half_width)
		return false;
	for (GLView* v = _first_child; v; v = v->_next)
		if (v->ContainsPoint(p))
			return true;
	return false;
}

void GLView_ParametricEQ::DrawBase()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hw = _half_width, hh = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	glPushMatrix();
	glTranslatef(0, -40 * px, 0);
	OPAQUE_BLACK.Apply();
	du->DrawRoundRect(hw + 32 * px, hh + 72 * px, 8 * px);
	glPopMatrix();
	// Twelve semitones of 7.685 px span the same width as seven white keys, hence the factor 12 /
	// 7. The 70 white keys and 120 semitones below therefore both cover ten octaves and stay
	// aligned.
	const float white_w = 3 * px * 12.0f / 7.0f, step = 7.685f * px * 12.0f / 7.0f;
	for (int k = 0; k < 70; ++k) {
		glPushMatrix();
		glTranslatef(step / 2 - hw - 5 * px + k * step, -hh - 68 * px, 0);
		OPAQUE_WHITE.ApplyWithSaturationMod(0.65f);
		du->DrawRect(white_w, 10 * px);
		OPAQUE_WHITE.ApplyWithSaturationMod(0.5f);
		du->DrawRect(white_w - 1.5f * px, 10 * px - 1.5f * px);
		glPopMatrix();
	}
	for (int s = 0; s < 120; ++s) {
		const int m = s % 12;
		// Semitones are counted from the keyboard's left end, which is an Eb, close to the scale's
		// 20 Hz start. Offsets 0, 3, 5, 7 and 10 are then Eb, F#, Ab, Bb and C#, the black keys.
		if (m != 0 && m != 3 && m != 5 && m != 7 && m != 10)
			continue;
		glPushMatrix();
		glTranslatef(1.75f * px - hw - 5 * px + s * 7.685f * px, -hh - 63 * px, 0);
		OPAQUE_WHITE.ApplyWithSaturationMod(0.15f);
		du->DrawRect(3.5f * px, 5 * px);
		OPAQUE_BLACK.Apply();
		du->DrawRect(2 * px, 3.5f * px);
		glPopMatrix();
	}
	DrawChildrenBase();
}

void GLView_ParametricEQ::DrawWidget()
{
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hw = _half_width, hh = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	glDisable(GL_TEXTURE_2D);
	OPAQUE_WHITE.ApplyWithAlphaMod(0.4f);
	const float grid[12] = {18, 15, 12, 9, 6, 3, -3, -6, -9, -12, -15, -18};
	glBegin(GL_QUADS);
	for (float db : grid) {
		const float y = db * hh / 18.0f;
		glVertex2f(-hw, y - 2 * px);
		glVertex2f(hw, y - 2 * px);
		glVertex2f(hw, y);
		glVertex2f(-hw, y);
	}
	glEnd();
	// The summed response.
	recompute(hh);
	if (_curves) {
		const float* t = _curves->total;
		clip_to_half_height(hh, px);
		const float step = 2 * hw / POINTS;
		glBegin(GL_QUADS);
		for (int i = 0; i + 1 < POINTS; ++i) {
			// Points sit in the middle of their cells, so the first is half a step inside the left
			// edge.
			const float x0 = (i + 0.5f) * step - hw, x1 = (i + 1.5f) * step - hw;
			// Two quads per step: from the zero line up to 70 % of the height, getting brighter,
			// then on to the curve, getting darker again. Negative values mirror this downwards.
			PANEL_SAGE.ApplyWithSaturationMod(0.3f);
			glVertex2f(x0, 0);
			glVertex2f(x1, 0);
			PANEL_SAGE.ApplyWithSaturationMod(1.5f);
			glVertex2f(x1, 0.7f * t[i + 1]);
			glVertex2f(x0, 0.7f * t[i]);
			glVertex2f(x0, 0.7f * t[i]);
			glVertex2f(x1, 0.7f * t[i + 1]);
			PANEL_SAGE.ApplyWithSaturationMod(0.3f);
			glVertex2f(x1, t[i + 1]);
			glVertex2f(x0, t[i]);
		}
		glEnd();
		glLineWidth(6);
		OPAQUE_WHITE.Apply();
		glBegin(GL_LINE_STRIP);
		for (int i = 0; i < POINTS - 1; ++i)
			glVertex2f((i + 0.5f) * step - hw, t[i]);
		glEnd();
		glLineWidth(1);
		unclip_half_height();
	}
	// Vignette.
	glBegin(GL_QUADS);
	// Each pass draws one side strip fading over 0.02 and one band fading from the top or bottom
	// edge to half way to the centre. It comes after the curve so that it darkens the curve too.
	for (int side = -1; side <= 1; side += 2) {
		glColor4f(0, 0, 0, 1);
		glVertex2f(side * hw, -(hh + 0.05f));
		glVertex2f(side * hw, hh + 0.05f);
		glColor4f(0, 0, 0, 0);
		glVertex2f(side * (hw - 0.02f), hh + 0.05f);
		glVertex2f(side * (hw - 0.02f), -(hh + 0.05f));
		glColor4f(0, 0, 0, 1);
		glVertex2f(-hw, side * (hh + 0.01f));
		glVertex2f(hw, side * (hh + 0.01f));
		glColor4f(0, 0, 0, 0);
		glVertex2f(hw, side * (hh + 0.01f) / 2);
		glVertex2f(-hw, side * (hh + 0.01f) / 2);
	}
	glEnd();
	glEnable(GL_TEXTURE_2D);
	OPAQUE_WHITE.ApplyWithAlphaMod(0.6f);
	const char* labels[12] = {"18", "15", "12", "9", "6", "3", "3", "6", "9", "12", "15", "18"};
	for (int i = 0; i < 12; ++i) {
		const float y = grid[i] * hh / 18.0f;
		for (int side = 0; side < 2; ++side) {
			glPushMatrix();
			glTranslatef(side ? hw + 6 * px : -hw - 6 * px, y, 0);
			glScalef(8 * px, 8 * px, 1);
			du->DrawText(labels[i], side ? ALIGN_START : ALIGN_END);
			glPopMatrix();
		}
	}
	glPushMatrix();
	// Children are drawn after recompute has run, because the grabbers read their height from
	// total.
	DrawChildren();
	glPopMatrix();
	glPushMatrix();
	glTranslatef(0, -40 * px, 0);
	OPAQUE_BLACK.Apply();
	du->DrawRectangularReflection(hw + 32 * px, hh + 72 * px, 8 * px, true);
	glPopMatrix();
}

// Draws the spectrogram as one line strip per row, newest at the bottom and older rows stacked
// upwards, then fades out the oldest.
void GLView_ParametricEQ::DrawTransient()
{
	const float px = OnePixel(), hw = _half_width, hh = _half_height;
	glTranslatef(_location.x, _location.y, 0);
	glDisable(GL_TEXTURE_2D);
	const float slot = 2 * hw / BANDS;
	for (int r = 0; r < 48; ++r) {
		// The mask wraps negative indices, which is why ROWS must be a power of two: with _newest
		// 5 and r 10, -5 & 127 is 123.
		const float* row = _rows[(_newest - r) & (ROWS - 1)];
		const float y = -hh - 56 * px + r * 0.92f * px;
		// Line width cannot be changed between glBegin and glEnd, so it is set before each strip.
		glLineWidth(r == 0 ? 2.0f : 1.0f);
		glBegin(GL_LINE_STRIP);
		for (int j = 0; j < BANDS - 2; ++j) {
			// Maps -40 dB to transparent and 0 dB to opaque; -20 dB gives 0.5.
			float a = row[j] / 40.0f + 1.0f;
			if (a < 0)
				a = 0;
			glColor4f(1, 1, 1, a);
			glVertex2f(hw / BANDS - hw + j * slot, y);
		}
		glEnd();
	}
	glLineWidth(1);
	glBegin(GL_QUADS);
	// The 48th row lies about 13 px below the panel, so this fade from black at 12 px to clear at
	// 22 px dissolves the oldest rows.
	glColor4f(0, 0, 0, 1);
	glVertex2f(-hw, -hh - 12 * px);
	glVertex2f(hw, -hh - 12 * px);
	glColor4f(0, 0, 0, 0);
	glVertex2f(hw, -hh - 22 * px);
	glVertex2f(-hw, -hh - 22 * px);
	glEnd();
	glEnable(GL_TEXTURE_2D);
	DrawChildrenTransient();
}

// ----------------------------------------------------------- grabbers

GLView_ParametricEQGrabber::GLView_ParametricEQGrabber()
	: GLView_Slider(20.0f, 20000.0f, false), _index(0), _saved_type(-1), _saved_gain(0.0f), _curves(nullptr),
	  _highlighted(nullptr)
{
	std::memset(_saved_on, 0, sizeof _saved_on);
}

// Frequency maps to x on a log scale: 200 Hz gives p = 1/3 and x = -hwp / 3. The height is read
// from total at that place, index 266 here. When it returns false, x and y are not written.
bool GLView_ParametricEQGrabber::handle_position(float* x, float* y)
{
	const uint32_t base = group_base(_index);
	if (get_current_value(base) == 0.0f || !_parent)
		return false;
	const float hwp = _parent->_half_width, hhp = _parent->_half_height;
	const float f = get_current_value(base + 3);
	const float p = std::log(f / 20.0f) / LOG_RANGE;
	*x = 2 * hwp * p - hwp;
	// 800 is the panel's POINTS. The clamp keeps the index inside the computed values, as p
	// reaches 1 at 20 kHz.
	float fi = 800.0f * p;
	clamp_to_range(&fi, 1.0f, 798.0f);
	float yy = _curves ? _curves->total[(int)fi] : 0.0f;
	clamp_to_range(&yy, -hhp, hhp);
	*y = yy;
	return true;
}

// MouseMoved adds the pointer's distance from _drag_anchor to the current value, so anchor and
// value have to advance together or a distance would count twice. Frequency and gain come back on
// separate ports, so each axis is settled on its own.
void GLView_ParametricEQGrabber::PortValueChanged(uint32_t port)
{
	GLView::PortValueChanged(port);
	const uint32_t base = group_base(_index);
	if (port == base + 3)
		apply_mouse_pos_x();
	else if (port == base + 2)
		apply_mouse_pos_y();
}

bool GLView_ParametricEQGrabber::ContainsPoint(GLPoint p)
{
	TranslatePointIn(p);
	float x, y;
	// handle_position also fails without a parent, so it has to succeed before _parent is read
	// below.
	if (!_enabled || !handle_position(&x, &y))
		return false;
	const float px = OnePixel(), hw = _half_width, hhp = _parent->_half_height;
	const float dx = p.x - x, dy = p.y - y;
	bool hit = std::sqrt(dx * dx + dy * dy) < hw + 0.01f;
	// The second target is the tab: a strip centred 44 px below the panel, where DrawTransient
	// puts the triangle.
	if (!hit && p.y > -hhp - 54 * px && p.y < -hhp - 34 * px && std::fabs(p.x - x) < hw + 0.01f)
		hit = true;
	if (hit && _highlighted)
		*_highlighted = _index;
	return hit;
}

void GLView_ParametricEQGrabber::MouseDown(GLPoint gl, GLPoint pixel)
{
	GLPoint p = gl;
	TranslatePointIn(p);
	const float px = OnePixel(), hhp = _parent ? _parent->_half_height : 0.0f;
	// ContainsPoint translates the point itself, so it gets the original gl and not p.
	if (p.y > -hhp - 48 * px && p.y < -hhp - 36 * px && ContainsPoint(gl)) {
		const uint32_t base = group_base(_index);
		// A value of 0 or more marks the solo as running: MouseMoved then slows down and leaves
		// the gain alone, and MouseUp restores the groups.
		_saved_type = (int32_t)std::floor(get_current_value(base + 1));
		if (!is_section()) {
			const int t = _saved_type;
			// 9, 10 and 12 are bell, band-pass and notch in recompute's switch; they become 10,
			// the band-pass.
			write(base + 1, (t == 9 || t == 10 || t == 12) ? 10.0f : (float)t);
			_saved_gain = get_current_value(base + 2);
			write(base + 2, 10.0f);
		}
		// Each on state is read before its port is written, or the saved state could be the solo's
		// own zero. Soloing band 2 zeroes 42, 47 and the seven other bands' ports, leaving port 12
		// as it was.
		_saved_on[8] = get_current_value(42) != 0.0f;
		if (_index != 8)
			write(42, 0.0f);
		_saved_on[9] = get_current_value(47) != 0.0f;
		if (_index != 9)
			write(47, 0.0f);
		for (int j = 0; j < 8; ++j) {
			if (j == _index)
				continue;
			_saved_on[j] = get_current_value(2 + 5 * j) != 0.0f;
			write(2 + 5 * j, 0.0f);
		}
	}
	GLView_Knob::MouseDown(gl, pixel);
}

void GLView_ParametricEQGrabber::MouseUp(GLPoint p)
{
	// A press that started no solo left this at -1, so its release writes none of these ports.
	if (_saved_type >= 0) {
		const uint32_t base = group_base(_index);
		if (!is_section()) {
			write(base + 1, (float)_saved_type);
			write(base + 2, _saved_gain);
		}
		for (int j = 0; j < 8; ++j)
			if (j != _index)
				write(2 + 5 * j, _saved_on[j] ? 1.0f : 0.0f);
		if (_index != 8)
			write(42, _saved_on[8] ? 1.0f : 0.0f);
		if (_index != 9)
			write(47, _saved_on[9] ? 1.0f : 0.0f);
		_saved_type = -1;
	}
	GLView_Knob::MouseUp(p);
}

// Works on the 0 to 1 travel of each axis, taking the host's current value as the start and adding
// the pointer's distance from the anchor. The two slowdowns multiply: solo with a modifier gives
// 0.025 of the normal speed.
void GLView_ParametricEQGrabber::MouseMoved(GLPoint pixel)
{
	const uint32_t base = group_base(_index);
	float s = _sensitivity;
	if (_saved_type >= 0)
		s *= 0.25f;
	if (GetModifiers() & 3u)
		s *= 0.1f;
	const float f = get_current_value(base + 3);
	// Dividing by the window width ties the travel to the share of the window crossed: at 2400 px
	// a pixel moves half as far as at 1200.
	float d = s * (pixel.x - _drag_anchor.x) * 0.3f * (1200.0f / WindowWidth()) + std::log(f / 20.0f) / LOG_RANGE;
	if (d < 0.0f)
		d = 0.0f;
	else if (d > 1.0f)
		d = 1.0f;
	else
		_last_mouse.x = pixel.x;
	float nf = 20.0f * std::exp(LOG_RANGE * d);
	if (is_section() && nf > 15000.0f)
		nf = 15000.0f;
	write(base + 3, nf);
	// During a solo the gain port of a band holds the temporary 10 dB, and MouseUp puts the saved
	// gain back, so a vertical move must not write it.
	if (_saved_type >= 0)
		return;
	float n = (get_current_value(base + 2) + 18.0f) / 36.0f;
	clamp_to_range(&n, 0.0f, 1.0f);
	// -18 to +18 dB becomes 0 to 1, so 6 dB is 0.667. Subtracting makes a growing pixel.y lower
	// the gain.
	const float n2 = n - (800.0f / WindowHeight()) * s * (pixel.y - _drag_anchor.y);
	if (n2 < 0.0f) {
		write(base + 2, -18.0f);
	} else if (n2 > 1.0f) {
		write(base + 2, 18.0f);
	} else {
		_last_mouse.y = pixel.y;
		write(base + 2, n2 * 36.0f - 18.0f);
	}
}

// Steps Q by a ratio, not an amount: one unit of delta multiplies it by about 1.41, or 1.035 with
// a modifier, so Q 1 goes to 1.41. The result stays within 0.1 to 100.
void GLView_ParametricEQGrabber::WheelMoved(float delta)
{
	const uint32_t base = group_base(_index);
	const float step = (GetModifiers() & 3u) ? 0.005f : 0.05f;
	float p = std::log(get_current_value(base + 4) / 0.1f) / LOG_RANGE + step * delta;
	clamp_to_range(&p, 0.0f, 1.0f);
	write(base + 4, 0.1f * std::exp(LOG_RANGE * p));
}

void GLView_ParametricEQGrabber::DrawWidget()
{
	float x, y;
	if (!handle_position(&x, &y))
		return;
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hw = _half_width;
	// Moves by the handle's position in the panel, not by _location. The radius hw is also the one
	// the hit test uses, plus 0.01.
	glTranslatef(x, y, 0);
	draw_eq_handle(du, hw, px, is_section() ? PANEL_ORANGE : PANEL_SAGE, _decorator);
}

void GLView_ParametricEQGrabber::DrawTransient()
{
	float x, y;
	if (!handle_position(&x, &y))
		return;
	GLDrawingUtils* du = DrawingUtils();
	const float px = OnePixel(), hh = _half_height, hhp = _parent->_half_height;
	const GLColor& colour = is_section() ? PANEL_ORANGE : PANEL_SAGE;
	// All grabbers compare against one shared index, so at most one group shows the halo, stem and
	// readout.
	if (_highlighted && *_highlighted == _index) {
		glPushMatrix();
		glTranslatef(x, y, 0);
		OPAQUE_WHITE.ApplyWithAlphaMod(0.2f * pulse() + 0.2f);
		du->DrawOval(hh, hh);
		du->DrawOval(hh - 4 * px, hh - 4 * px);
		glPopMatrix();
		glDisable(GL_TEXTURE_2D);
		colour.ApplyWithAlphaMod(0.7f);
		glBegin(GL_QUADS);
		glVertex2f(x - 0.5f * px, -hhp - 36 * px);
		glVertex2f(x + 0.5f * px, -hhp - 36 * px);
		glVertex2f(x + 0.5f * px, y);
		glVertex2f(x - 0.5f * px, y);
		glEnd();
		glEnable(GL_TEXTURE_2D);
		const float f = get_current_value(group_base(_index) + 3);
		char note[16], freq[32];
		note_name_of(f, note, sizeof note);
		std::snprintf(freq, sizeof freq, "%3.0f", f);
		glPushMatrix();
		glTranslatef(x, -hhp - 88 * px, 0);
		glScalef(7 * px, 7 * px, 1);
		OPAQUE_WHITE.Apply();
		du->DrawText(note, ALIGN_CENTER);
		// Still under the 7 px scale, so 1.7 units put the frequency about 12 px below the note.
		glTranslatef(0, -1.7f, 0);
		du->DrawText(freq, ALIGN_CENTER);
		glPopMatrix();
	}
	glPushMatrix();
	glTranslatef(x, -hhp - 44 * px, 0);
	colour.Apply();
	du->DrawTriangle(18 * px, 180);
	OPAQUE_BLACK.Apply();
	du->DrawTriangle(12 * px, 180);
	glPopMatrix();
}

// ---------------------------------------------------------- selectors

const char* GLView_ParametricEQSelector::short_name(float value)
{
	// Indexed by the type code, so the order must match recompute's switch and the codes tested in
	// MouseDown: 9 is the bell, 10 the band-pass, 12 the notch.
	static const char* names[13] = {"Flat", "LP 6", "HP 6", "LP 12", "HP 12", "Lo Sh", "Hi Sh",
	                                "Lsh2", "Hsh2", "Bell", "Search", "SymLsh", "Notch"};
	// The 0.01 keeps a value just under an integer from showing the previous name: 8.995 reads as
	// 9. The clamps then keep the index inside the table.
	int i = (int)std::floor(value + 0.01f);
	if (i < 0) i = 0;
	if (i > 12) i = 12;
	return names[i];
}

const char* GLView_ParametricFilterSelector::short_name(float value)
{
	// Same order as the section switch in recompute: 1 to 4 high-pass, 5 to 8 low-pass, 9 to 12
	// high shelf, 13 to 16 low shelf, 17 notch.
	static const char* names[18] = {"Flat", "HP 12", "HP 24", "HP 36", "HP 48", "LP 12", "LP 24", "LP 36", "LP 48",
	                                "Hi Sh 12", "Hi Sh 24", "Hi Sh 36", "Hi Sh 48", "Lo Sh 12", "Lo Sh 24",
	                                "Lo Sh 36", "Lo Sh 48", "Wd Notch"};
	int i = (int)std::floor(value + 0.01f);
	if (i < 0) i = 0;
	if (i > 17) i = 17;
	return names[i];
}

namespace {
void draw_selector(GLView* v, const char* name)
{
	GLDrawingUtils* du = v->DrawingUtils();
	const float px = v->OnePixel();
	glTranslatef(v->_location.x, v->_location.y, 0);
	glPushMatrix();
	OPAQUE_WHITE.ApplyWithAlphaMod(0.8f);
	glScalef(8 * px, 8 * px, 1);
	du->DrawText(name, ALIGN_CENTER);
	// Popped before the reflection, whose size is already in view units and must not take the
	// text's scale.
	glPopMatrix();
	du->DrawSuppositoryReflection(v->_half_width + 2 * px, v->_half_height + 2 * px);
}
} // namespace

void GLView_ParametricEQSelector::DrawWidget()
{
	draw_selector(this, short_name(get_current_value((uint32_t)_port)));
}

void GLView_ParametricFilterSelector::DrawWidget()
{
	draw_selector(this, short_name(get_current_value((uint32_t)_port)));
}

/*
 * Keeps the tree of views under a plug-in window and computes the dB curves they plot. Points and
 * drawing go down the tree, each view converting from its parent's coordinates to its own, while
 * requests about focus, ports, window size or dialogs climb through Page() to the root. Highlight,
 * key focus and mouse focus are therefore single slots shared by the whole tree. The curve
 * functions share one frequency table: fill it with SetCurveFrequencies, zero an array with
 * ClearCurve, then let the Add... calls sum their dB into it.
 */
#include "framework/GLView.h"

#include "framework/GLBaseView.h"
#include "framework/GLDrawingUtils.h"
#include "framework/gl.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
const double TWO_PI = 6.283185307179586;

// dst must hold TEXT_LEN bytes; a longer text is cut to TEXT_LEN - 1 and the terminator is always
// written. Null counts as an empty text.
void copy_text(char* dst, const char* src)
{
	if (!src)
		src = "";
	const size_t n = strnlen(src, GLView::TEXT_LEN - 1);
	std::memcpy(dst, src, n);
	dst[n] = 0;
}
} // namespace

GLView::GLView()
	: _next(nullptr), _first_child(nullptr), _parent(nullptr), _curve_recompute(false), _point_count(420),
	  _lowest_frequency(20.0f), _highest_frequency(20000.0f), _text_scale(7.0f), _decorator_text_scale(8.0f),
	  _color(PANEL_CREAM), _redraw(true), _enabled(true), _decorator(nullptr), _location(0.0f, 0.0f),
	  _scale(1.0f), _half_width(1.0f), _half_height(1.0f), _sample_rate(32000.0f)
{
	_tooltip[0] = _valtip[0] = _unit_text[0] = 0;
	// A positive filler, because the curves divide by the squared frequency or take logarithms of
	// ratios built from it, and a 0 would give infinities.
	for (int i = 0; i < MAX_CURVE_POINTS; ++i)
		_frequencies[i] = 1.0f;
}

GLView::~GLView()
{
	DeleteChildren();
	std::free(_decorator);
}

void GLView::SetLocation(float x, float y) { _location = GLPoint(x, y); }
void GLView::SetLocation(GLPoint p) { _location = p; }
void GLView::SetScale(float s) { _scale = s; }
// Half extents are kept in the view's own units, before _scale: a width of 3 at scale 2 covers 6
// units of the parent.
void GLView::SetWidth(float w) { _half_width = w * 0.5f; }
void GLView::SetHeight(float h) { _half_height = h * 0.5f; }
void GLView::SetSize(float w, float h)
{
	SetWidth(w);
	SetHeight(h);
}
void GLView::SetSize(float s)
{
	SetWidth(s);
	SetHeight(s);
}
GLPoint GLView::Location() { return _location; }

// Climbs parent by parent until a view with its own Page() answers. A topmost view that still uses
// this version gives null, which the forwarding methods below turn into a neutral value or a
// dropped request.
GLView* GLView::Page()
{
	if (_parent)
		return _parent->Page();
	std::printf("Page() called with no parent.  crash.\n");
	return nullptr;
}

// Appends, so the order of the calls is the order of hit testing: an earlier child gets the
// pointer first. Null is ignored, and a child already in the list is not linked twice, which would
// make the list circular or cut it short.
void GLView::AddChild(GLView* child)
{
	if (!child)
		return;
	if (!_first_child) {
		_first_child = child;
	} else {
		GLView* v = _first_child;
		for (;;) {
			if (v == child)
				return;
			if (!v->_next)
				break;
			v = v->_next;
		}
		v->_next = child;
	}
	child->_parent = this;
}

// Unlinks without deleting, so the caller becomes responsible for the view. A child that is not in
// the list changes nothing.
void GLView::RemoveChild(GLView* child)
{
	// Points at the link rather than the view, so the first child needs no special case.
	GLView** link = &_first_child;
	while (*link) {
		if (*link == child) {
			*link = child->_next;
			child->_next = nullptr;
			return;
		}
		link = &(*link)->_next;
	}
}

// Deletes the children, and through their destructors the whole subtree. They must come from new;
// a view that is a member of another object has to be taken out with RemoveChild first.
void GLView::DeleteChildren()
{
	GLView* v = _first_child;
	// Emptied before the first delete, so nothing that runs in a child's destructor can walk this
	// list into freed views.
	_first_child = nullptr;
	while (v) {
		GLView* next = v->_next;
		delete v;
		v = next;
	}
}

int GLView::CountChildren()
{
	int n = 0;
	for (GLView* v = _first_child; v; v = v->_next)
		++n;
	return n;
}

// Forwarding to the root; a view outside a tree answers neutral values.
#define PAGE_OR(value) \
	GLView* page = Page(); \
	if (!page) \
		return value

// Here and in the other forwarding methods the root needs its own version: if its Page() returns
// itself, this version would call itself without end.
void GLView::WritePort(uint32_t port, float value)
{
	GLView* page = Page();
	if (page)
		page->WritePort(port, value);
}

// Reaches the children whether enabled or not, so a disabled control still follows its port. An
// override in a view with children has to pass the call on itself.
void GLView::PortValueChanged(uint32_t port)
{
	for (GLView* v = _first_child; v; v = v->_next)
		v->PortValueChanged(port);
}

float GLView::get_current_value(uint32_t port)
{
	PAGE_OR(0.0f);
	return page->get_current_value(port);
}

void GLView::Show()
{
	for (GLView* v = _first_child; v; v = v->_next)
		v->Show();
}

void GLView::Hide() {}
void GLView::InitGL() {}

// Changes the current matrix and does not restore it; the push and pop around each child in
// reverse_children do that. Whoever starts a pass at the top must save the matrix itself. The same
// holds for the other two passes.
void GLView::DrawBase()
{
	glTranslatef(_location.x, _location.y, 0.0f);
	glScalef(_scale, _scale, 1.0f);
	DrawChildrenBase();
}

void GLView::DrawWidget()
{
	glTranslatef(_location.x, _location.y, 0.0f);
	glScalef(_scale, _scale, 1.0f);
	DrawChildren();
}

void GLView::DrawTransient()
{
	glTranslatef(_location.x, _location.y, 0.0f);
	glScalef(_scale, _scale, 1.0f);
	DrawChildrenTransient();
}

namespace {
// Children are drawn last to first, so the first child ends up on top.
template <typename F>
void reverse_children(GLView* first, F draw)
{
	// The links run one way only, so the views are collected first and then drawn from the end. At
	// most 512 children are drawn per parent.
	GLView* stack[512];
	int n = 0;
	for (GLView* v = first; v && n < 512; v = v->_next)
		stack[n++] = v;
	while (n-- > 0) {
		glPushMatrix();
		draw(stack[n]);
		glPopMatrix();
	}
}
} // namespace

void GLView::DrawChildrenBase()
{
	reverse_children(_first_child, [](GLView* v) { v->DrawBase(); });
}

void GLView::DrawChildren()
{
	reverse_children(_first_child, [](GLView* v) { v->DrawWidget(); });
}

void GLView::DrawChildrenTransient()
{
	reverse_children(_first_child, [](GLView* v) { v->DrawTransient(); });
}

// Takes a point in this view's own coordinates and applies its own placement first, then each
// ancestor's. ConvertFromScreen undoes this in the opposite order, ancestors first; swapping
// either order gives wrong points as soon as a parent is scaled.
GLPoint GLView::ConvertToScreen(GLPoint p)
{
	TranslatePointOut(p);
	if (_parent)
		return _parent->ConvertToScreen(p);
	return p;
}

GLPoint GLView::ConvertFromScreen(GLPoint p)
{
	if (_parent)
		p = _parent->ConvertFromScreen(p);
	TranslatePointIn(p);
	return p;
}

// The point is in the parent's coordinates. Children are asked first, so a child that reaches
// outside this box is still hit, and a disabled view can be hit through an enabled child. The
// comparison is strict: a view of zero size is never hit itself. At x 10, scale 2 and half width
// 1, it covers parent x above 8 and below 12.
bool GLView::ContainsPoint(GLPoint p)
{
	TranslatePointIn(p);
	for (GLView* v = _first_child; v; v = v->_next)
		if (v->ContainsPoint(p))
			return true;
	if (!_enabled)
		return false;
	return p.x * p.x < _half_width * _half_width && p.y * p.y < _half_height * _half_height;
}

// Descends to the deepest view under the pointer, which takes the highlight from its former holder
// and sends its tips to the root, empty ones included.
void GLView::FollowMouseFocus(GLPoint p)
{
	TranslatePointIn(p);
	for (GLView* v = _first_child; v; v = v->_next)
		if (v->ContainsPoint(p)) {
			v->FollowMouseFocus(p);
			return;
		}
	SetHighlight(true);
	GLView* page = Page();
	if (page) {
		page->SetTooltip(_tooltip);
		page->SetValtip(_valtip);
	}
}

// Only gl is converted on the way down; pixel stays in window pixels, so drag distances do not
// depend on the scale of the views. A press that hits no child does nothing here.
void GLView::MouseDown(GLPoint gl, GLPoint pixel)
{
	TranslatePointIn(gl);
	for (GLView* v = _first_child; v; v = v->_next)
		if (v->ContainsPoint(gl)) {
			v->MouseDown(gl, pixel);
			return;
		}
}

void GLView::MouseUp(GLPoint p)
{
	TranslatePointIn(p);
	for (GLView* v = _first_child; v; v = v->_next)
		if (v->ContainsPoint(p)) {
			v->MouseUp(p);
			return;
		}
	// Reached when the release is over no child. It frees the mouse focus whichever view holds it,
	// since SetMouseFocus also releases another holder.
	SetMouseFocus(false);
}

void GLView::MouseMoved(GLPoint) {}
void GLView::WheelMoved(float) {}
void GLView::KeyDown(unsigned char) {}

bool GLView::DoubleClick()
{
	PAGE_OR(false);
	return page->DoubleClick();
}

uint32_t GLView::EventTimestamp()
{
	PAGE_OR(0u);
	return page->EventTimestamp();
}

void GLView::SetDecorator(const char* text)
{
	// Copied before the old text is freed, so text may point into the current decorator. Null
	// removes the decorator.
	char* copy = text ? strdup(text) : nullptr;
	std::free(_decorator);
	_decorator = copy;
}

void GLView::SetTooltip(const char* text) { copy_text(_tooltip, text); }
void GLView::SetValtip(const char* text) { copy_text(_valtip, text); }
void GLView::SetUnitText(const char* text) { copy_text(_unit_text, text); }

void GLView::ClearFocus()
{
	if (GLView* v = HighlightControl())
		v->SetHighlight(false);
	if (GLView* v = KeyFocusControl())
		v->SetKeyFocus(false);
	if (GLView* v = MouseFocusControl())
		v->SetMouseFocus(false);
}

// The former holder is released through its own SetKeyFocus(false), so an override there learns of
// the loss; it finds itself as holder, which ends the recursion after one step. With on false the
// slot ends up empty even if another view held it. Mouse focus and highlight work the same way.
void GLView::SetKeyFocus(bool on)
{
	GLView* cur = KeyFocusControl();
	if (cur && cur != this)
		cur->SetKeyFocus(false);
	SetKeyFocusControl(on ? this : nullptr);
}

void GLView::SetMouseFocus(bool on)
{
	GLView* cur = MouseFocusControl();
	if (cur && cur != this)
		cur->SetMouseFocus(false);
	SetMouseFocusControl(on ? this : nullptr);
}

void GLView::SetHighlight(bool on)
{
	GLView* cur = HighlightControl();
	if (cur && cur != this)
		cur->SetHighlight(false);
	SetHighlightControl(on ? this : nullptr);
}

// Overwrites the flag of the whole subtree: enabling a parent also enables a child that had been
// disabled on its own. Only the highlight is given up here, not the key or mouse focus.
void GLView::SetEnabled(bool e)
{
	_enabled = e;
	if (!e && HighlightControl() == this)
		SetHighlight(false);
	for (GLView* v = _first_child; v; v = v->_next)
		v->SetEnabled(e);
}

GLView* GLView::HighlightControl()
{
	PAGE_OR(nullptr);
	return page->HighlightControl();
}
GLView* GLView::KeyFocusControl()
{
	PAGE_OR(nullptr);
	return page->KeyFocusControl();
}
GLView* GLView::MouseFocusControl()
{
	PAGE_OR(nullptr);
	return page->MouseFocusControl();
}
uint32_t GLView::GetModifiers()
{
	PAGE_OR(0u);
	return page->GetModifiers();
}
uint32_t GLView::GetButtons()
{
	PAGE_OR(0u);
	return page->GetButtons();
}
GLDrawingUtils* GLView::DrawingUtils()
{
	PAGE_OR(nullptr);
	return page->DrawingUtils();
}
float GLView::WindowWidth()
{
	// 1 rather than 0 outside a tree, so a ratio to the window size stays finite.
	PAGE_OR(1.0f);
	return page->WindowWidth();
}
float GLView::WindowHeight()
{
	PAGE_OR(1.0f);
	return page->WindowHeight();
}
// True only while highlighted, and then the matrix is already moved to the view's location
// (without its scale) and a translucent white is set, so the caller just draws its shape. On false
// nothing was changed and the caller should draw no glow.
bool GLView::BeginHoverGlow(float swing)
{
	if (!IsHighlighted())
		return false;
	glTranslatef(_location.x, _location.y, 0);
	glColor4f(1, 1, 1, 0.1f + swing * GLDrawingUtils::TimeMultiplier(1000));
	return true;
}

float GLView::OnePixel()
{
	PAGE_OR(0.0f);
	return page->OnePixel();
}
float GLView::GL_Width()
{
	PAGE_OR(2.0f);
	return page->GL_Width();
}
float GLView::GL_Right()
{
	PAGE_OR(1.0f);
	return page->GL_Right();
}
float GLView::GL_Left()
{
	PAGE_OR(-1.0f);
	return page->GL_Left();
}
float GLView::GL_Top()
{
	PAGE_OR(1.0f);
	return page->GL_Top();
}
float GLView::GL_Btm()
{
	PAGE_OR(-1.0f);
	return page->GL_Btm();
}
GLColor GLView::HostColor()
{
	PAGE_OR(PANEL_CREAM);
	return page->HostColor();
}
GLColor GLView::ContrastColor()
{
	PAGE_OR(PANEL_ORANGE);
	return page->ContrastColor();
}
bool GLView::BoxyTheme()
{
	PAGE_OR(false);
	return page->BoxyTheme();
}
bool GLView::FlatTheme()
{
	PAGE_OR(false);
	return page->FlatTheme();
}

void GLView::SetTextScale(float s) { _text_scale = s; }
void GLView::SetDecoratorTextScale(float s) { _decorator_text_scale = s; }
void GLView::SetColor(GLColor c) { _color.Assign(c); }

void GLView::PushMessageDialog(const char* l1, const char* l2, const char* l3, const char* l4, const char* l5)
{
	GLView* page = Page();
	if (page)
		page->PushMessageDialog(l1, l2, l3, l4, l5);
}
void GLView::PushDialog(GLView_Dialog* d)
{
	GLView* page = Page();
	if (page)
		page->PushDialog(d);
}
void GLView::PopDialog(bool outside)
{
	GLView* page = Page();
	if (page)
		page->PopDialog(outside);
}
void GLView::SetHighlightControl(GLView* v)
{
	GLView* page = Page();
	if (page)
		page->SetHighlightControl(v);
}
void GLView::SetKeyFocusControl(GLView* v)
{
	GLView* page = Page();
	if (page)
		page->SetKeyFocusControl(v);
}
void GLView::SetMouseFocusControl(GLView* v)
{
	GLView* page = Page();
	if (page)
		page->SetMouseFocusControl(v);
}

// The inverse of TranslatePointOut; _scale must not be 0. With location 10 and scale 2, an outer
// 16 becomes 3, and 3 goes back out as 16.
void GLView::TranslatePointIn(GLPoint& p)
{
	p.x = (p.x - _location.x) / _scale;
	p.y = (p.y - _location.y) / _scale;
}

void GLView::TranslatePointOut(GLPoint& p)
{
	p.x = p.x * _scale + _location.x;
	p.y = p.y * _scale + _location.y;
}

// ------------------------------------------------------------- curves

void GLView::SetCurveFrequencies(int count, float lowest, float highest)
{
	if (count > MAX_CURVE_POINTS)
		count = MAX_CURVE_POINTS;
	// Equal steps in the logarithm; lowest must be above 0. The table starts at lowest and stops
	// one step short of highest: 420 points over 20..20000 Hz end near 19674 Hz.
	const float step = std::log(highest / lowest) / (float)count;
	for (int i = 0; i < count; ++i)
		_frequencies[i] = lowest * std::exp((float)i * step);
	// Points past count that the curves still visit lose the values of an earlier, longer table.
	for (int i = count; i < _point_count && i < MAX_CURVE_POINTS; ++i)
		_frequencies[i] = 1.0f;
	_lowest_frequency = lowest;
	_highest_frequency = highest;
}

void GLView::ClearCurve(float* curve)
{
	for (int i = 0; i < _point_count; ++i)
		curve[i] = 0.0f;
}

// The inverse of the table's spacing, right only if the table was filled with count equal to
// _point_count. With 420 points over 20..20000 Hz, 1000 Hz gives 237.86, cut to 237, whose entry
// is about 986 Hz. The result can lie outside the table, so callers check it before indexing.
int GLView::centre_index(float freq)
{
	const float c = (float)_point_count * std::log(freq / _lowest_frequency) /
	                std::log(_highest_frequency / _lowest_frequency);
	return (int)c;
}

namespace {
// 1/Q squared for each second-order section. Each row multiplies to 2, which puts every order at
// -3 dB at its cutoff.
const double Q2_2[] = {2.0};
const double Q2_4[] = {0.5857864376269049, 3.414213562373095};
const double Q2_6[] = {0.26794919243112286, 2.0, 3.7320508075688767};
const double Q2_8[] = {0.15224093497742608, 1.2346331352698208, 2.76536686473018, 3.8477590650225735};

const double* sections_of(int order)
{
	switch (order) {
	case 2: return Q2_2;
	case 4: return Q2_4;
	case 6: return Q2_6;
	// Any other order gets the four values of order 8, so callers must not pass more than 8: they
	// read order / 2 entries.
	default: return Q2_8;
	}
}

// Squared magnitude of a second-order denominator at w. It tends to wc^4 far below wc and to w^4
// far above, and is wc^4 * invq2 at wc itself.
inline double section_d(double wc, double w, double invq2)
{
	const double a = wc * wc - w * w;
	return a * a + wc * wc * w * w * invq2;
}
} // namespace

void GLView::AddLowPass6Curve(float* curve, float freq)
{
	const double w0 = TWO_PI * freq;
	for (int i = 0; i < _point_count; ++i) {
		const double w = TWO_PI * _frequencies[i];
		// h is a power ratio, hence 10 and not 20 times the logarithm. At the cutoff it is 1/2, or
		// -3 dB; at three times the cutoff 1/10, or -10 dB.
		curve[i] = (float)(curve[i] + 10.0 * std::log10(1.0 / (1.0 + w * w / (w0 * w0))));
	}
}

void GLView::AddHighPass6Curve(float* curve, float freq)
{
	const double w0 = TWO_PI * freq;
	for (int i = 0; i < _point_count; ++i) {
		const double w = TWO_PI * _frequencies[i];
		curve[i] = (float)(curve[i] + 10.0 * std::log10(1.0 / (1.0 + w0 * w0 / (w * w))));
	}
}

void GLView::add_butterworth(float* curve, float freq, int order, bool high)
{
	const double w0 = TWO_PI * freq;
	const double* q = sections_of(order);
	for (int i = 0; i < _point_count; ++i) {
		const double w = TWO_PI * _frequencies[i];
		double h = 1.0;
		for (int k = 0; k < order / 2; ++k) {
			// The numerator matches the denominator's limit on the passband side, so each section
			// tends to 0 dB there and falls by 12 dB per octave on the other.
			const double num = high ? w * w * w * w : w0 * w0 * w0 * w0;
			h *= num / section_d(w0, w, q[k]);
		}
		curve[i] = (float)(curve[i] + 10.0 * std::log10(h));
	}
}

void GLView::AddLowPass12Curve(float* c, float f) { add_butterworth(c, f, 2, false); }
void GLView::AddLowPass24Curve(float* c, float f) { add_butterworth(c, f, 4, false); }
void GLView::AddLowPass36Curve(float* c, float f) { add_butterworth(c, f, 6, false); }
void GLView::AddLowPass48Curve(float* c, float f) { add_butterworth(c, f, 8, false); }
void GLView::AddHighPass12Curve(float* c, float f) { add_butterworth(c, f, 2, true); }
void GLView::AddHighPass24Curve(float* c, float f) { add_butterworth(c, f, 4, true); }
void GLView::AddHighPass36Curve(float* c, float f) { add_butterworth(c, f, 6, true); }
void GLView::AddHighPass48Curve(float* c, float f) { add_butterworth(c, f, 8, true); }

// Each of the order / 2 sections supplies gain * split dB, so split has to be 2 / order for the
// shelf to reach gain: +12 dB at order 4 is two sections of 6 dB.
void GLView::add_shelf(float* curve, float freq, float gain, int order, float split, bool high)
{
	const float gs = gain * split;
	const double A = std::pow(10.0, std::fabs(gs) * 0.05);
	const double w0 = TWO_PI * freq;
	double wn, wd;
	if (!high) {
		if (gain >= 0.0f) {
			// Far below the corner a section's ratio is (wn / wd)^4, here A squared, which is the
			// section's gain in dB. For a cut the roles of wn and wd swap, so the curve is the
			// mirror image of the boost.
			wn = w0 * std::sqrt(A);
			wd = w0;
		} else {
			wn = w0;
			wd = w0 * std::sqrt(A);
		}
	} else {
		if (gain >= 0.0f) {
			wn = w0 / std::sqrt(A);
			wd = w0;
		} else {
			wn = w0;
			wd = w0 / std::sqrt(A);
		}
	}
	const double* q = sections_of(order);
	// Without this factor a high shelf would rest at 0 dB above the corner and be shifted below
	// it. It moves the low end to 0 dB and leaves the gain at the high end.
	const double scale = high ? (wd * wd * wd * wd) / (wn * wn * wn * wn) : 1.0;
	for (int i = 0; i < _point_count; ++i) {
		const double w = TWO_PI * _frequencies[i];
		double h = 1.0;
		for (int k = 0; k < order / 2; ++k)
			h *= scale * section_d(wn, w, q[k]) / section_d(wd, w, q[k]);
		curve[i] = (float)(curve[i] + 10.0 * std::log10(h));
	}
}

void GLView::AddLowShelf12Curve(float* c, float f, float g) { add_shelf(c, f, g, 2, 1.0f, false); }
void GLView::AddLowShelf24Curve(float* c, float f, float g) { add_shelf(c, f, g, 4, 0.5f, false); }
void GLView::AddLowShelf36Curve(float* c, float f, float g) { add_shelf(c, f, g, 6, 0.3333f, false); }
void GLView::AddLowShelf48Curve(float* c, float f, float g) { add_shelf(c, f, g, 8, 0.25f, false); }
void GLView::AddHighShelf12Curve(float* c, float f, float g) { add_shelf(c, f, g, 2, 1.0f, true); }
void GLView::AddHighShelf24Curve(float* c, float f, float g) { add_shelf(c, f, g, 4, 0.5f, true); }
void GLView::AddHighShelf36Curve(float* c, float f, float g) { add_shelf(c, f, g, 6, 0.333f, true); }
void GLView::AddHighShelf48Curve(float* c, float f, float g) { add_shelf(c, f, g, 8, 0.25f, true); }

// Adds a bell and returns the curve's new value at its centre, or 0 when the centre is outside the
// table. q must not be 0.
float GLView::AddPeakCurve(float* curve, float freq, float gain, float q, float scale)
{
	if (_point_count <= 0)
		return 0.0f;
	const int c = centre_index(freq);
	const bool has_centre = c >= 0 && c < _point_count;
	const float before = has_centre ? curve[c] : 0.0f;
	const double A = std::pow(10.0, std::fabs(gain) * 0.05);
	// The two forms meet at A = sqrt(3), about 4.8 dB, where the root is 1, so the width does not
	// jump as the gain changes. The first form also keeps a negative number out of the root at
	// small gains.
	const double k = A <= 1.732050808 ? 0.5 / q : std::sqrt(A * A - 2.0) * 0.5 / q;
	const double w0 = TWO_PI * freq;
	double an, ad;
	if (gain >= 0.0f) {
		// At the centre d is 0 and h is (an / ad) squared, that is A squared for a boost and its
		// inverse for a cut: exactly gain dB when scale is 1.
		an = 2.0 * k * w0;
		ad = 2.0 * k * w0 / A;
	} else {
		an = 2.0 * k * w0 / A;
		ad = 2.0 * k * w0;
	}
	const float s10 = 10.0f * scale;
	for (int i = 0; i < _point_count; ++i) {
		const double w = TWO_PI * _frequencies[i];
		const double d = w0 * w0 - w * w;
		const double h = (d * d + an * an * w * w) / (d * d + ad * ad * w * w);
		curve[i] = (float)(curve[i] + s10 * std::log10(h));
	}
	if (!has_centre)
		return 0.0f;
	// The nearest table point may miss the top of a narrow bell, so it is set to the full gain
	// over what was there before; the drawn peak then keeps its height while freq moves between
	// points.
	curve[c] = before + gain;
	return curve[c];
}

// The band's shape is 0 dB at its centre and gain lifts the whole of it, skirts included. The
// centre point and the return value follow the rule of AddPeakCurve.
float GLView::AddBandPassCurve(float* curve, float freq, float gain, float q)
{
	if (_point_count <= 0)
		return 0.0f;
	const int c = centre_index(freq);
	const bool has_centre = c >= 0 && c < _point_count;
	const float before = has_centre ? curve[c] : 0.0f;
	const double w0 = TWO_PI * freq;
	for (int i = 0; i < _point_count; ++i) {
		const double w = TWO_PI * _frequencies[i];
		const double d = w0 * w0 - w * w;
		const double b = w0 * w / q;
		curve[i] = (float)(curve[i] + 10.0 * std::log10(b * b / (d * d + b * b)) + gain);
	}
	if (!has_centre)
		return 0.0f;
	curve[c] = before + gain;
	return curve[c];
}

void GLView::AddNotchCurve(float* curve, float freq, float q)
{
	if (_point_count <= 0)
		return;
	const double w0 = TWO_PI * freq;
	for (int i = 0; i < _point_count; ++i) {
		const double w = TWO_PI * _frequencies[i];
		const double d = w0 * w0 - w * w;
		const double h = d * d / (d * d + w0 * w0 * w * w / ((double)q * q));
		curve[i] = (float)(curve[i] + 10.0 * std::log10(h));
	}
	const int c = centre_index(freq);
	// Replaces the sum instead of adding to it, since the exact centre would be minus infinity.
	// Curves added earlier are lost at this point, while later ones add to -120, so the order of
	// the calls matters here.
	if (c >= 0 && c < _point_count)
		curve[c] = -120.0f;
}

void GLView::AddLowShelfMixCurve(float* curve, float freq, float gain, float mix)
{
	if (_point_count <= 0)
		return;
	// The fourth power of 1 / D is the shelf's power gain, because h tends to (a / b)^4 far below
	// the corner.
	const double D = std::pow(10.0, -std::fabs(gain) * 0.025);
	const double W = TWO_PI * freq;
	const double a = gain >= 0.0f ? W : W * D;
	const double b = gain >= 0.0f ? W * D : W;
	for (int i = 0; i < _point_count; ++i) {
		const double w = TWO_PI * _frequencies[i];
		const double na = 1.414213562 * a, nb = 1.414213562 * b;
		const double h = (na * na * w * w + (a * a - w * w) * (a * a - w * w)) /
		                 (nb * nb * w * w + (b * b - w * w) * (b * b - w * w));
		// Blends powers, not dB: mix 0 leaves the curve alone and 1 gives the full shelf. At +12
		// dB, h is 15.85 at the low end, and a mix of 0.5 gives 8.42, or about 9.3 dB.
		curve[i] = (float)(curve[i] + 10.0 * std::log10(mix * h + 1.0 - mix));
	}
}

void GLView::AddHighShelfMixCurve(float* curve, float freq, float gain, float mix)
{
	if (_point_count <= 0)
		return;
	const double D = std::pow(10.0, -std::fabs(gain) * 0.025);
	const double W = TWO_PI * freq;
	const double a = gain >= 0.0f ? W * D : W;
	const double b = gain >= 0.0f ? W : W * D;
	// Brings the low end to 0 dB and the high end to gain, as scale does in add_shelf.
	const double s = (b * b * b * b) / (a * a * a * a);
	for (int i = 0; i < _point_count; ++i) {
		const double w = TWO_PI * _frequencies[i];
		const double na = 1.414213562 * a, nb = 1.414213562 * b;
		const double h = s * (na * na * w * w + (a * a - w * w) * (a * a - w * w)) /
		                 (nb * nb * w * w + (b * b - w * w) * (b * b - w * w));
		curve[i] = (float)(curve[i] + 10.0 * std::log10(mix * h + 1.0 - mix));
	}
}

// Unlike the shelves above, this is the response of a digital section, so its shape depends on
// _sample_rate. damping is the middle coefficient of both numerator and denominator.
void GLView::AddLowShelfSectionCurve(float* curve, float freq, float gain, float damping)
{
	const double fs = _sample_rate > 0.0f ? _sample_rate : 48000.0;
	const double T = 1.0 / fs;
	const double A = std::pow(10.0, std::fabs(gain) * 0.0125);
	// The tangent below grows without bound at half the sample rate, so the corner stops at 0.45
	// of the rate.
	const double f = freq < 0.45 * fs ? freq : 0.45 * fs;
	const double k = std::tan(M_PI * T * f);
	// At zero frequency the amplitude gain is (kz / kp)^2, or A^4 for a boost. For +12 dB, A is
	// 1.41 and A^4 is 3.98, which is 12 dB. At half the sample rate the gain is 1.
	const double kz = gain >= 0.0f ? A * k : k / A;
	const double kp = gain >= 0.0f ? k / A : A * k;
	const double d = damping;
	const double n = 1.0 / (kp * kp + d * kp + 1.0);
	const double b0 = (kz * kz + d * kz + 1.0) * n, b1 = (2.0 * kz * kz - 2.0) * n, b2 = (kz * kz - d * kz + 1.0) * n;
	const double a1 = (2.0 * kp * kp - 2.0) * n, a2 = (kp * kp - d * kp + 1.0) * n;
	for (int j = 0; j < _point_count; ++j) {
		const double w = TWO_PI * T * _frequencies[j];
		const double c = std::cos(w), s = std::sin(w);
		// Double-angle formulas give the cosine and sine of 2w for the two-sample delay without
		// two more library calls per point.
		const double c2 = c * c - s * s, s2 = 2.0 * c * s;
		const double nr = b0 + b1 * c + b2 * c2, ni = -(b1 * s + b2 * s2);
		const double dr = 1.0 + a1 * c + a2 * c2, di = -(a1 * s + a2 * s2);
		const double h = (nr * nr + ni * ni) / (dr * dr + di * di);
		curve[j] = (float)(curve[j] + 10.0 * std::log10(h));
	}
}

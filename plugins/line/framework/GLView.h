// Widget base of the line's GUIs: a tree of views with three draw passes,
// hit testing, hover and focus tracking, and the curve axis with the
// analogue response operations used by the EQ displays.
//
// Threads: the host's GUI thread only. Every call reaches a view from the
// GUI glue (gui.cc) through the root view: drawing and input from inside the
// idle call (the window's events are processed there, with the GL context
// current while drawing), port values from the host's port_event. Views take
// no locks of their own; none is ever touched from the audio thread.
//
// Ownership: a view owns its children (AddChild takes one over, the
// destructor deletes them) and its decorator text. The root view
// (GLView_BaseView) owns the drawing utilities and the GL objects; a view
// holds no GL state of its own and draws only within a pass the root starts.
#pragma once

#include "framework/GLStandardColors.h"

#include <cstdint>

// A point in GL units: the page is 2 units high (y from -1 at the bottom
// to 1 at the top) and as wide as its aspect makes it, x 0 at its centre.
struct GLPoint {
	float x, y;
	GLPoint() : x(0.0f), y(0.0f) {}
	GLPoint(float xx, float yy) : x(xx), y(yy) {}
};

class GLDrawingUtils;
class GLView_Dialog;

// Every widget of the line's GUIs derives from this: a node of the view
// tree with a place and size in its parent's units, the three draw passes,
// hit testing and the focus calls that the root keeps on its behalf. The
// base draws nothing and takes no input itself; it passes passes, presses
// and port changes on to its children. A view not (yet) in a tree answers
// the queries that go through the root with a harmless default (no focus,
// no drawing utilities, a value of 0).
class GLView {
public:
	enum { MAX_CURVE_POINTS = 3072, TEXT_LEN = 256 };

	GLView();
	virtual ~GLView();

	// Geometry: the location is the view's centre in its parent's units, the
	// size its full width and height (kept as halves); the scale multiplies
	// everything inside it, children included. A view's own drawing and its
	// children's locations are in units around its centre.
	virtual void SetLocation(float x, float y);
	virtual void SetLocation(GLPoint p);
	virtual void SetScale(float s);
	virtual void SetWidth(float w);
	virtual void SetHeight(float h);
	virtual void SetSize(float w, float h);
	virtual void SetSize(float s);   // a square of side s
	virtual GLPoint Location();
	// The root view of the tree (nullptr, with a line on standard output,
	// for a view outside any tree).
	virtual GLView* Page();
	// Appends a child, which this view then owns and deletes; a child
	// already in the list is not added twice. Children are drawn in reverse
	// order and hit in order: the first added is on top.
	virtual void AddChild(GLView* child);
	// Unlinks a child without deleting it: the caller owns it again.
	virtual void RemoveChild(GLView* child);
	// Deletes every child (and with them their own children).
	virtual void DeleteChildren();
	virtual int CountChildren();
	// A control's new value, passed up to the root, which hands it to the
	// host's write function (the host forwards it to the DSP).
	virtual void WritePort(uint32_t port, float value);
	// Told, from port_event through the root's set_value, that a port's value
	// changed; the base passes it to every child.
	virtual void PortValueChanged(uint32_t port);
	// The port's last value stored by the root's set_value (what the host
	// sent), read through the root.
	virtual float get_current_value(uint32_t port);
	// Called on the root once the GUI is instantiated (and by a dialog when
	// pushed); the base shows every child. Hide is called at the GUI's
	// clean-up, before the tree is deleted.
	virtual void Show();
	virtual void Hide();
	virtual void InitGL();
	// The three passes, in the root's display call with the context current:
	// DrawBase paints the still layer (again only when the window's size
	// changes), DrawWidget the controls' layer (again when the root's
	// _redraw is set), DrawTransient what changes every frame (meters,
	// hover), drawn on each display pass.
	virtual void DrawBase();
	virtual void DrawWidget();
	virtual void DrawTransient();
	virtual void DrawChildrenBase();
	virtual void DrawChildren();
	virtual void DrawChildrenTransient();
	// A point between this view's units and the page's, through every
	// parent's location and scale.
	virtual GLPoint ConvertToScreen(GLPoint p);
	virtual GLPoint ConvertFromScreen(GLPoint p);
	// p in the parent's units. True inside the view's box (when enabled) or
	// inside any child, so a child may reach outside its parent.
	virtual bool ContainsPoint(GLPoint p);
	// Hover: highlights the innermost view under p and shows its tooltip and
	// value tip on the page. Called by the root as the pointer moves while
	// no view holds the mouse focus, buttons down or not (the graphic EQs'
	// band sliders paint through it).
	virtual void FollowMouseFocus(GLPoint p);
	// Pointer and key handlers, dispatched by the root from the window's
	// events during idle: a press goes to the shown dialog, else to the child
	// that contains it; once a view takes the mouse focus, the release (and,
	// without a dialog, the moves) go to it alone.
	// gl is in the parent's units, pixel the window pixel (for drags that
	// count pixels). MouseMoved gets window pixels; WheelMoved one wheel
	// step (up: +1), sent to the highlighted view only.
	virtual void MouseDown(GLPoint gl, GLPoint pixel);
	virtual void MouseUp(GLPoint p);
	virtual void MouseMoved(GLPoint pixel);
	virtual void WheelMoved(float delta);
	virtual void KeyDown(unsigned char key);
	// Whether the press being handled came within 200 ms of the one before
	// (a double click), and the window event's time in ms; both read from
	// the root, meaningful only inside a handler.
	virtual bool DoubleClick();
	virtual uint32_t EventTimestamp();
	// Texts are copied: the decorator (a caption drawn with the view; null
	// clears it) to the heap, tooltip, value tip and unit text into fixed
	// buffers, cut at TEXT_LEN - 1 bytes.
	virtual void SetDecorator(const char* text);
	virtual void SetTooltip(const char* text);
	virtual void SetValtip(const char* text);
	virtual void SetUnitText(const char* text);
	// Focus: the root holds one highlighted (hovered), one key-focus and one
	// mouse-focus (pressed, taking the drag) view; a view taking one takes it
	// from whichever view had it, which is told first. ClearFocus drops all
	// three.
	virtual void ClearFocus();
	virtual void SetKeyFocus(bool on);
	virtual void SetMouseFocus(bool on);
	virtual void SetHighlight(bool on);
	// A disabled view (and, with it, its children) is not hit and loses
	// the highlight; it is still drawn, and a view that should look
	// disabled reads _enabled in its own drawing.
	virtual void SetEnabled(bool e);
	virtual GLView* HighlightControl();
	virtual GLView* KeyFocusControl();
	virtual GLView* MouseFocusControl();
	virtual uint32_t GetModifiers();
	virtual uint32_t GetButtons();
	// Null before the root's first display and outside a tree.
	virtual GLDrawingUtils* DrawingUtils();
	// The window in pixels, one pixel and the page's edges in GL units,
	// as the root's last reshape set them.
	virtual float WindowWidth();
	virtual float WindowHeight();
	virtual float OnePixel();
	virtual float GL_Width();
	virtual float GL_Right();
	virtual float GL_Left();
	virtual float GL_Top();
	virtual float GL_Btm();
	// The host's colours and theme, from the GUI's options (see
	// GLView_BaseView::SetBackgroundColor).
	virtual GLColor HostColor();
	virtual GLColor ContrastColor();
	virtual bool BoxyTheme();
	virtual bool FlatTheme();
	virtual void SetTextScale(float s);
	virtual void SetDecoratorTextScale(float s);
	virtual void SetColor(GLColor c);
	// The root's own dialog of up to five lines (null or empty: no line).
	virtual void PushMessageDialog(const char* l1, const char* l2, const char* l3, const char* l4, const char* l5);
	// Shows a dialog over the page (forwarded to the root). The root does not
	// own it: the caller keeps it alive while shown and deletes it. One at a
	// time: a push while another is shown pops that one first.
	virtual void PushDialog(GLView_Dialog* d);
	// Hides the shown dialog (nothing when none); outside tells whether a
	// press outside it sent it away, which the root treats alike.
	virtual void PopDialog(bool outside);
	virtual void SetHighlightControl(GLView* v);
	virtual void SetKeyFocusControl(GLView* v);
	virtual void SetMouseFocusControl(GLView* v);
	// One step between the parent's units and this view's (location, scale).
	virtual void TranslatePointIn(GLPoint& p);
	virtual void TranslatePointOut(GLPoint& p);

	// Curve axis and analogue response operations (values in dB, added to the curve).
	// A curve is an array of _point_count values, one per frequency of
	// _frequencies, log-spaced from lowest to highest (Hz). The owner sets
	// _point_count (at most MAX_CURVE_POINTS) before SetCurveFrequencies.
	// Frequencies, gains and Q as the ports give them; the responses are
	// those of the analogue prototypes, not of the processor's sections
	// (but for AddLowShelfSectionCurve), so a display drawn from them
	// departs from what is heard near Nyquist.
	// Peak and band-pass return the value they leave at freq's point (its
	// exact gain, where the sampled axis would miss the tip), 0 when freq
	// is off the axis; the notch sets its point to -120 dB.
	void SetCurveFrequencies(int count, float lowest, float highest);
	void ClearCurve(float* curve);
	void AddLowPass6Curve(float* curve, float freq);
	void AddLowPass12Curve(float* curve, float freq);
	void AddLowPass24Curve(float* curve, float freq);
	void AddLowPass36Curve(float* curve, float freq);
	void AddLowPass48Curve(float* curve, float freq);
	void AddHighPass6Curve(float* curve, float freq);
	void AddHighPass12Curve(float* curve, float freq);
	void AddHighPass24Curve(float* curve, float freq);
	void AddHighPass36Curve(float* curve, float freq);
	void AddHighPass48Curve(float* curve, float freq);
	void AddLowShelf12Curve(float* curve, float freq, float gain);
	void AddLowShelf24Curve(float* curve, float freq, float gain);
	void AddLowShelf36Curve(float* curve, float freq, float gain);
	void AddLowShelf48Curve(float* curve, float freq, float gain);
	void AddHighShelf12Curve(float* curve, float freq, float gain);
	void AddHighShelf24Curve(float* curve, float freq, float gain);
	void AddHighShelf36Curve(float* curve, float freq, float gain);
	void AddHighShelf48Curve(float* curve, float freq, float gain);
	// scale multiplies the peak's dB (a band drawn at a share of its gain).
	float AddPeakCurve(float* curve, float freq, float gain, float q, float scale);
	float AddBandPassCurve(float* curve, float freq, float gain, float q);
	void AddNotchCurve(float* curve, float freq, float q);
	// A shelf mixed with the dry signal: mix 0 flat, 1 the whole shelf.
	void AddLowShelfMixCurve(float* curve, float freq, float gain, float mix);
	void AddHighShelfMixCurve(float* curve, float freq, float gain, float mix);
	// One digital symmetric low-shelf section at the view's sample rate.
	void AddLowShelfSectionCurve(float* curve, float freq, float gain, float damping);

	// Public state (widgets of the plug-in views read and set these directly,
	// on the GUI thread only). _next, _first_child and _parent are the tree's
	// links, kept by AddChild and RemoveChild (PushDialog sets a dialog's
	// _parent without making it a child). _redraw set on the root asks for
	// the controls' layer to be drawn again.
	GLView* _next;
	GLView* _first_child;
	GLView* _parent;
	float _frequencies[MAX_CURVE_POINTS];
	bool _curve_recompute;     // set by a view's port changes, cleared when it draws its curve anew
	int32_t _point_count;      // points of this view's curves (420 unless the view sets it)
	float _lowest_frequency;
	float _highest_frequency;
	float _text_scale;         // text height, in the drawing utilities' units
	float _decorator_text_scale;
	GLColor _color;
	bool _redraw;
	bool _enabled;
	char* _decorator;          // owned (strdup), null when none
	char _tooltip[TEXT_LEN];
	char _valtip[TEXT_LEN];
	char _unit_text[TEXT_LEN];
	GLPoint _location;
	float _scale;
	float _half_width;
	float _half_height;
	float _sample_rate;        // Hz, for the digital section curves; 32000 until a view sets it

	float HalfWidth() const { return _half_width; }
	float HalfHeight() const { return _half_height; }
	bool IsHighlighted() { return HighlightControl() == this; }
	bool IsPressed() { return MouseFocusControl() == this; }
	// The start of a control's hover glow in DrawTransient: where the control
	// is highlighted, moves to its place and applies white at 0.1 plus swing
	// times the one-second pulse, and returns true; false, with nothing done,
	// where it is not.
	bool BeginHoverGlow(float swing);

private:
	void add_butterworth(float* curve, float freq, int order, bool high);
	void add_shelf(float* curve, float freq, float gain, int order, float split, bool high);
	int centre_index(float freq);
};

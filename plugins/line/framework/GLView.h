// Widget base of the line's GUIs: a tree of views with three draw passes,
// hit testing, hover and focus tracking, and the curve axis with the
// analogue response operations used by the EQ displays.
#pragma once

#include "framework/GLStandardColors.h"

#include <cstdint>

struct GLPoint {
	float x, y;
	GLPoint() : x(0.0f), y(0.0f) {}
	GLPoint(float xx, float yy) : x(xx), y(yy) {}
};

class GLDrawingUtils;
class GLView_Dialog;

class GLView {
public:
	enum { MAX_CURVE_POINTS = 3072, TEXT_LEN = 256 };

	GLView();
	virtual ~GLView();

	virtual void SetLocation(float x, float y);
	virtual void SetLocation(GLPoint p);
	virtual void SetScale(float s);
	virtual void SetWidth(float w);
	virtual void SetHeight(float h);
	virtual void SetSize(float w, float h);
	virtual void SetSize(float s);
	virtual GLPoint Location();
	virtual GLView* Page();
	virtual void AddChild(GLView* child);
	virtual void RemoveChild(GLView* child);
	virtual void DeleteChildren();
	virtual int CountChildren();
	virtual void WritePort(uint32_t port, float value);
	virtual void PortValueChanged(uint32_t port);
	virtual float get_current_value(uint32_t port);
	virtual void Show();
	virtual void Hide();
	virtual void InitGL();
	virtual void DrawBase();
	virtual void DrawWidget();
	virtual void DrawTransient();
	virtual void DrawChildrenBase();
	virtual void DrawChildren();
	virtual void DrawChildrenTransient();
	virtual GLPoint ConvertToScreen(GLPoint p);
	virtual GLPoint ConvertFromScreen(GLPoint p);
	virtual bool ContainsPoint(GLPoint p);
	virtual void FollowMouseFocus(GLPoint p);
	virtual void MouseDown(GLPoint gl, GLPoint pixel);
	virtual void MouseUp(GLPoint p);
	virtual void MouseMoved(GLPoint pixel);
	virtual void WheelMoved(float delta);
	virtual void KeyDown(unsigned char key);
	virtual bool DoubleClick();
	virtual uint32_t EventTimestamp();
	virtual void SetDecorator(const char* text);
	virtual void SetTooltip(const char* text);
	virtual void SetValtip(const char* text);
	virtual void SetUnitText(const char* text);
	virtual void ClearFocus();
	virtual void SetKeyFocus(bool on);
	virtual void SetMouseFocus(bool on);
	virtual void SetHighlight(bool on);
	virtual void SetEnabled(bool e);
	virtual GLView* HighlightControl();
	virtual GLView* KeyFocusControl();
	virtual GLView* MouseFocusControl();
	virtual uint32_t GetModifiers();
	virtual uint32_t GetButtons();
	virtual GLDrawingUtils* DrawingUtils();
	virtual float WindowWidth();
	virtual float WindowHeight();
	virtual float OnePixel();
	virtual float GL_Width();
	virtual float GL_Right();
	virtual float GL_Left();
	virtual float GL_Top();
	virtual float GL_Btm();
	virtual GLColor HostColor();
	virtual GLColor ContrastColor();
	virtual bool BoxyTheme();
	virtual bool FlatTheme();
	virtual void SetTextScale(float s);
	virtual void SetDecoratorTextScale(float s);
	virtual void SetColor(GLColor c);
	virtual void PushMessageDialog(const char* l1, const char* l2, const char* l3, const char* l4, const char* l5);
	virtual void PushDialog(GLView_Dialog* d);
	virtual void PopDialog(bool outside);
	virtual void SetHighlightControl(GLView* v);
	virtual void SetKeyFocusControl(GLView* v);
	virtual void SetMouseFocusControl(GLView* v);
	virtual void TranslatePointIn(GLPoint& p);
	virtual void TranslatePointOut(GLPoint& p);

	// Curve axis and analogue response operations (values in dB, added to the curve).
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
	float AddPeakCurve(float* curve, float freq, float gain, float q, float scale);
	float AddBandPassCurve(float* curve, float freq, float gain, float q);
	void AddNotchCurve(float* curve, float freq, float q);
	void AddLowShelfMixCurve(float* curve, float freq, float gain, float mix);
	void AddHighShelfMixCurve(float* curve, float freq, float gain, float mix);
	// One digital symmetric low-shelf section at the view's sample rate.
	void AddLowShelfSectionCurve(float* curve, float freq, float gain, float damping);

	// Public state (widgets of the plug-in views read and set these directly).
	GLView* _next;
	GLView* _first_child;
	GLView* _parent;
	float _frequencies[MAX_CURVE_POINTS];
	bool _curve_recompute;
	int32_t _point_count;
	float _lowest_frequency;
	float _highest_frequency;
	float _text_scale;
	float _decorator_text_scale;
	GLColor _color;
	bool _redraw;
	bool _enabled;
	char* _decorator;
	char _tooltip[TEXT_LEN];
	char _valtip[TEXT_LEN];
	char _unit_text[TEXT_LEN];
	GLPoint _location;
	float _scale;
	float _half_width;
	float _half_height;
	float _sample_rate;

	float HalfWidth() const { return _half_width; }
	float HalfHeight() const { return _half_height; }
	bool IsHighlighted() { return HighlightControl() == this; }
	bool IsPressed() { return MouseFocusControl() == this; }

private:
	void add_butterworth(float* curve, float freq, int order, bool high);
	void add_shelf(float* curve, float freq, float gain, int order, float split, bool high);
	int centre_index(float freq);
};

// Darker control set for the GUIs of the host's own plug-ins.
#pragma once

#include "framework/GLStandardViews.h"

class GLView_OrbelleBaseView : public GLView_BaseView {
public:
	GLView_OrbelleBaseView(const char* title, float width, float height);
	void DrawBaseBase() override;
};

class GLView_OrbelleToggle : public GLView_Toggle {
public:
	bool ContainsPoint(GLPoint p) override;
	void DrawBase() override;
	void DrawWidget() override;
	void DrawTransient() override;
};

class GLView_OrbelleEntry : public GLView_Slider {
public:
	GLView_OrbelleEntry();
	void DrawBase() override;
	void DrawWidget() override;
	void DrawTransient() override;
};

class GLView_OrbelleKnob : public GLView_Knob {
public:
	GLView_OrbelleKnob(float min, float max);
	// Number of lit dots of the value ring for a position.
	static int lit_dots(float p);
	void DrawBase() override;
	void DrawWidget() override;
	void DrawTransient() override;
};

class GLView_OrbelleSlider : public GLView_Slider {
public:
	GLView_OrbelleSlider(float min, float max, bool horizontal);
	void DrawBase() override;
};

class GLView_OrbelleMeter : public GLView_OrbelleSlider {
public:
	GLView_OrbelleMeter(float min, float max, bool horizontal);
	void DrawWidget() override;
	void DrawTransient() override;
};

class GLView_OrbelleDecorator : public GLView {
public:
	void DrawBase() override;
};

class GLView_LED : public GLView {
public:
	GLView_LED();
	virtual void SetIndex(int port);
	virtual void SetThresh(float threshold);
	// One smoothing step with the port reading v; returns whether the lamp is lit.
	bool update(float v);
	void DrawWidget() override;
	bool _smoothing;
	float _threshold;
	float _level;
	int32_t _port;
};

// The LFO display and step controls of the modulation GUIs (phaser and
// tremolo/panner): CGLView_Osc draws the LFO by evaluating the plug-in's own
// LFO function on the view's copy of its parameters and lets the user drag
// its phase offset; GLView_Stepper is a step handle inside it;
// CGLView_OffsetKnob a wrapping knob (the stereo offset); GLView_StepChooser
// a chip choosing the step count. What differs between the two GUIs comes
// from the view through LfoSource.
#pragma once

#include "framework/GLStandardViews.h"
#include "framework/GLView_Xcontrols.h"

// What the display asks of the GUI it sits in.
class LfoSource {
public:
	virtual ~LfoSource() = default;
	// The LFO value (0..1) at time t beats with the extra (stereo) offset.
	virtual float lfo_at(double t, float extra) = 0;
	// A step shape is chosen: the steppers take the pointer.
	virtual bool step_shape() = 0;
	// Neither curve nor marker is drawn (the phaser's manual sweep).
	virtual bool hidden() = 0;
	// Position of the marker, 0..1, from the reported LFO phase.
	virtual float marker() = 0;
	// Steps in use.
	virtual int steps() = 0;
	// The phaser's look (the tremolo/panner's otherwise).
	virtual bool phaser_look() = 0;
};

struct LfoColours {
	GLColor panel, highlight, step, curve;
};

class CGLView_Osc : public GLView_Knob {
public:
	// Port is the phase offset; stereo_port the right channel's offset (0 for none).
	CGLView_Osc(LfoSource* source, const LfoColours& colours, unsigned stereo_port);
	void DrawBase() override;
	void DrawWidget() override;
	void DrawTransient() override;
	bool ContainsPoint(GLPoint p) override;
	void MouseDown(GLPoint gl, GLPoint pixel) override;
	void MouseMoved(GLPoint pixel) override;

	LfoSource* _source;
	LfoColours _colours;
	unsigned _stereo_port;
	float _start;   // offset at the press
};

class GLView_Stepper : public GLView_Knob {
public:
	GLView_Stepper(CGLView_Osc* osc, int index, unsigned offset_port);
	GLPoint Location() override;
	void DrawBase() override {}
	void DrawWidget() override {}
	void DrawTransient() override;
	bool ContainsPoint(GLPoint p) override;
	void MouseDown(GLPoint gl, GLPoint pixel) override;
	void MouseMoved(GLPoint pixel) override;

	CGLView_Osc* _osc;
	int _index;
	unsigned _offset_port;
	float _start;
};

class CGLView_OffsetKnob : public GLView_Knob {
public:
	// tremolo: the speed follows the distance from 0.5 (the tremolo/panner's copy).
	// The knob shows percent, carries its tooltip and resets on double click.
	CGLView_OffsetKnob(const LfoColours& colours, bool tremolo);
	// The "Stereo" and "Width" captions above and below the knob, on parent.
	static void AddCaptions(GLView* parent, const GLColor& colour, GLPoint stereo_at, GLPoint width_at);
	void DrawWidget() override;
	void MouseDown(GLPoint gl, GLPoint pixel) override;
	void MouseMoved(GLPoint pixel) override;

	LfoColours _colours;
	bool _tremolo;
	float _start;
};

class GLView_StepChooser : public GLView_PresetToggle {
public:
	explicit GLView_StepChooser(const GLColor& highlight) : _highlight(highlight) {}
	// The label is drawn inside the chip: only the chip takes the pointer.
	bool ContainsPoint(GLPoint p) override { return GLView::ContainsPoint(p); }
	void DrawBase() override;
	void DrawWidget() override;
	void DrawTransient() override {}
	GLColor _highlight;
};

// A value dragged past either end of 0..1 comes back in at the other.
float wrap_unit(float v);

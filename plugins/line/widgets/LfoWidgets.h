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

// What the display asks of the GUI it sits in: the root view implements it
// and outlives the display, which only borrows it. Asked on the GUI thread
// during drawing and presses, so the answers come from the root's copy of
// the port values, never from the processor.
class LfoSource {
public:
	virtual ~LfoSource() = default;
	// The LFO value (0..1) at time t beats with the extra (stereo) offset.
	virtual float lfo_at(double t, float extra) = 0;
	// A step shape is chosen and in use: the display hands presses to the steppers.
	virtual bool step_shape() = 0;
	// The steppers answer the pointer (hover, wheel): the phaser's whenever
	// its shape port holds a step shape, whatever the mode.
	virtual bool steps_take_pointer() { return step_shape(); }
	// Neither curve nor marker is drawn (the phaser's manual sweep).
	virtual bool hidden() = 0;
	// Position of the marker, 0..1, from the reported LFO phase.
	virtual float marker() = 0;
	// Steps in use.
	virtual int steps() = 0;
	// The phaser's look (the tremolo/panner's otherwise).
	virtual bool phaser_look() = 0;
};

// The palette of one GUI's LFO widgets, copied into each.
struct LfoColours {
	GLColor panel, highlight, step, curve;
};

// A knob on the LFO's phase offset drawn as the LFO's curve (200 points per
// redraw of the controls' layer, the right channel's curve first, fainter)
// with a marker at the phase the processor reports. A sideways drag moves
// the offset, wrapping round 0..1; while a step shape is chosen a press on
// a step handle goes to the handle instead. Made by the modulation GUIs'
// root views, owned by the tree; GUI thread. Touch brackets the drag.
class CGLView_Osc : public GLView_Knob {
public:
	// Port is the phase offset; stereo_port the right channel's offset (0 for none).
	CGLView_Osc(LfoSource* source, const LfoColours& colours, unsigned stereo_port);
	void DrawBase() override;
	void DrawWidget() override;
	void DrawTransient() override;
	// Hit 12 pixels beyond the display's edges, so the steps at its border
	// stay easy to grab.
	bool ContainsPoint(GLPoint p) override;
	void MouseDown(GLPoint gl, GLPoint pixel) override;
	void MouseMoved(GLPoint pixel) override;

	LfoSource* _source;   // borrowed: the root view
	LfoColours _colours;
	unsigned _stereo_port;
	float _start;   // offset at the press
};

// The handle of step `index` of the stepped and freeform shapes, a child of
// the display it sits in. Bound to the step's port (0..1, dragged
// vertically at 0.01 per pixel); it stands at its step's place along the
// display, moved by the phase offset. It is hit only while a step shape is
// chosen (it is drawn either way), and stands far off the display, out of
// sight, while its index is past the steps in use.
class GLView_Stepper : public GLView_Knob {
public:
	// osc borrowed (the parent); offset_port the display's phase offset.
	GLView_Stepper(CGLView_Osc* osc, int index, unsigned offset_port);
	// Worked out from the host's values at each call, not from SetLocation.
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
	float _start;     // the step's value at the press
};

// The stereo offset knob (0..1, shown as a percentage): a vertical drag
// that wraps round past either end instead of stopping, so the right
// channel's phase can be turned round the whole cycle. Binding, touch and
// echo as GLView_Knob.
class CGLView_OffsetKnob : public GLView_Knob {
public:
	// tremolo: the speed follows the distance from 0.5 (the tremolo/panner's copy).
	// The knob shows percent, carries its tooltip and resets on double click.
	CGLView_OffsetKnob(const LfoColours& colours, bool tremolo);
	// The "Stereo" and "Width" captions above and below the knob, on parent.
	static void AddCaptions(GLView* parent, const GLColor& colour, GLPoint stereo_at, GLPoint width_at);
	void DrawWidget() override;
	// The pointer over the face, then the knob's hover glow.
	void DrawTransient() override;
	void MouseDown(GLPoint gl, GLPoint pixel) override;
	void MouseMoved(GLPoint pixel) override;

	LfoColours _colours;
	bool _tremolo;
	float _start;     // the offset at the press
};

// One chip of the row that chooses the step count: a preset toggle writing
// its count, lit while the host's value is it.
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

// The parts both modulation GUIs build alike, each added as a child of
// parent (the root view, which owns them) on the GUI thread while it is
// built. Positions are in GL units.

// The LFO display bound to offset_port, with `steps` handles on the step
// ports from first_step_port on, filling the box from lo (bottom left) to
// hi (top right); each handle step_size across.
CGLView_Osc* AddLfoDisplay(GLView* parent, LfoSource* source, const LfoColours& colours, unsigned stereo_port,
                           const Gui* gui, unsigned offset_port, unsigned first_step_port, int steps, GLPoint lo,
                           GLPoint hi, float step_size);

// Shows the LFO bias in percent, eased (the law the processors use), reset
// to 0.78 on double click.
void SetUpBiasSlider(GLView_Slider* bias, const GLColor& colour);

// The text shown beside the division row for the LFO period in beats
// ("1/4" for 4, "3" for a third of a beat, ...).
const char* LfoDivisionText(float period);

// A control value the host sent a modulation GUI, kept by view: the
// reported LFO phase (phase_port) only moves the marker and asks for no new
// controls' layer. True when it was another control, whose change the
// view's copy of the LFO takes next.
bool TakeLfoPortEvent(GLView_BaseView* view, uint32_t phase_port, uint32_t port, uint32_t size, uint32_t format,
                      const void* buffer);

// Greys out a control (or panel) that does nothing in the present mode: the
// panel colour, faded, over its oval (round) or rounded box. Controls' layer.
void CoverUnused(GLView* v, const GLColor& panel, bool round);

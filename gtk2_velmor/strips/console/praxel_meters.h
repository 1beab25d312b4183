#pragma once

/* The console strip's meters, all polled by their sections on the GUI's
 * 40 ms timer and redrawn only on a visible change: the level bar on the
 * fader law (mono or stereo, held peaks turning red over the threshold),
 * lamps lit by a meter control against a threshold, gain-reduction lamps
 * (threshold or graded range, one or two sources), the needle meter (K-14 or
 * plain law, eased) and the correlation bar. GUI thread only. */

#include <memory>

#include "strips/console/praxel_widget.h"

// The fader section's level bar; its section feeds it, it reads no meter itself.
class PraxelMeterBar : public PraxelWidget
{
public:
	PraxelMeterBar (VelmorCanvas::Item* parent);
	/* levels and held peaks in dB; `over_enable` false clears the over flags */
	// (mono: the right values are kept as they were); a peak at or over the
	// meter-peak option lights the over lamp
	void meter (float left, float right, float left_peak, float right_peak, bool stereo, bool over_enable);
	void update_display () override {}
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;

	/* a level in dB as a position on the bar (0 to 1) */
	// on the fader's law, capped at +6 dB; 0 below -80 dB, the -60 dB floor
	// between -80 and -60 dB
	static float position (float db);

	// bar positions (0 to 1) as last drawn, and the over lamps (0 or 1)
	float left_level, right_level, left_peak, right_peak;
	float left_over, right_over;
	bool stereo;
};

// A lamp lit while a meter control's value is at or over threshold (or under
// it, with lights_below); meter() polls the control.
class PraxelMeterDot : public PraxelWidget
{
public:
	PraxelMeterDot (VelmorCanvas::Item* parent);
	// the meter control (a plugin's output), read by meter(); not connected to
	void set_controllable (std::shared_ptr<VELMOR::Stripable>, std::shared_ptr<VELMOR::ReadOnlyControl>);
	// reads the control; redraws only when the lamp changes
	virtual void meter ();
	void update_display () override {}
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;

	// in the control's own units
	float threshold;
	bool lights_below;
	bool lit;
	// RGBA
	uint32_t lit_color;
	uint32_t unlit_color;
};

// A gain-reduction lamp: plain threshold lamp, or with a range its brightness
// in ten steps of the reduction in dB between range start and end.
class PraxelReduxDot : public PraxelMeterDot
{
public:
	PraxelReduxDot (VelmorCanvas::Item* parent);
	/* The lit colour; the unlit one is the same at a tenth of its alpha. */
	void set_color (uint32_t rgba);
	// dB; start == end: threshold mode
	void set_range (float start, float end);
	void meter () override;
	/* the brightness step shown in range mode (-1 before the first) */
	int step_index () const { return _last_step; }
	/* the step a value in dB falls on, 0 to 10 */
	int step_for (float db) const;

protected:
	uint32_t _base_color;
	float _range_start;
	float _range_end;
	// a tenth of the range, dB
	float _step;
	int _last_step;
};

// Lit while the smaller of two meter controls is under threshold (a stereo
// pair of reductions).
class PraxelRedux2Dot : public PraxelReduxDot
{
public:
	PraxelRedux2Dot (VelmorCanvas::Item* parent) : PraxelReduxDot (parent) {}
	/* Lit while the lower of the two gain factors is below the threshold,
	 * i.e. while either band reduces (the fader section's de-esser and
	 * denoiser lamps); unlit and idle until both are bound. */
	void set_controllables (std::shared_ptr<VELMOR::Stripable>, std::shared_ptr<VELMOR::ReadOnlyControl>, std::shared_ptr<VELMOR::ReadOnlyControl>);
	void clear_connections () override;
	void meter () override;

private:
	std::shared_ptr<VELMOR::ReadOnlyControl> _second;
};

/* A needle meter (the bus section's tape saturation, the K-meter, the
 * surround master's binaural loudness). The section's 40 ms poll calls
 * meter (); the needle eases toward its target, 70 % of the way per call, and
 * redraws only when it moves. Made by the section, owned by it. */
class PraxelPointerMeter : public PraxelWidget
{
public:
	// k14: a K-14 (RMS) scale; else a plain dB law
	PraxelPointerMeter (VelmorCanvas::Item* parent, bool k14);
	void set_controllable (std::shared_ptr<VELMOR::Stripable>, std::shared_ptr<VELMOR::ReadOnlyControl>);
	// moves the needle toward position (0 to 1), eased; ignores NaN
	void meter (float position);
	// reads the bound meter control (a gain coefficient) through target()
	void meter ();
	/* the target position of a meter value by the meter's law */
	float target (float value) const;
	void update_display () override {}
	void render_bg_top (Cairo::RefPtr<Cairo::Context>, bool) const override;
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;

	// 0 to 1
	float needle_position () const { return _needle; }

private:
	float _needle;
	bool _k14;
};

// The correlation bar: one or two readings from -1 (out of phase) to +1.
class PraxelPhaseMeter : public PraxelWidget
{
public:
	PraxelPhaseMeter (VelmorCanvas::Item* parent);
	~PraxelPhaseMeter () override;
	/* The two correlation readings; meter () reads nothing until both are
	 * bound. */
	void set_controllable (std::shared_ptr<VELMOR::Stripable>, std::shared_ptr<VELMOR::ReadOnlyControl>, std::shared_ptr<VELMOR::ReadOnlyControl>);
	void meter ();
	/* the same with two readings (-1 to +1) */
	void meter (float first, float second);
	void update_display () override {}
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool) const override;
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;

	float first_position () const { return _first_pos; }
	float second_position () const { return _second_pos; }

private:
	std::shared_ptr<VELMOR::ReadOnlyControl> _first;
	std::shared_ptr<VELMOR::ReadOnlyControl> _second;
	float _first_pos;
	float _second_pos;
};

#pragma once

/* The console strip's meters, all polled by their sections on the GUI's
 * 40 ms timer and redrawn only on a visible change: the level bar on the
 * fader law (mono or stereo, held peaks turning red over the threshold),
 * lamps lit by a meter control against a threshold, gain-reduction lamps
 * (threshold or graded range, one or two sources), the needle meter (K-14 or
 * plain law, eased) and the correlation bar. GUI thread only. */

#include <memory>

#include "strips/console/praxel_widget.h"

class PraxelMeterBar : public PraxelWidget
{
public:
	PraxelMeterBar (VelmorCanvas::Item* parent);
	/* levels and held peaks in dB; `over_enable` false clears the over flags */
	void meter (float left, float right, float left_peak, float right_peak, bool stereo, bool over_enable);
	void update_display () override {}
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;

	/* a level in dB as a position on the bar (0 to 1) */
	static float position (float db);

	float left_level, right_level, left_peak, right_peak;
	float left_over, right_over;
	bool stereo;
};

class PraxelMeterDot : public PraxelWidget
{
public:
	PraxelMeterDot (VelmorCanvas::Item* parent);
	void set_controllable (std::shared_ptr<VELMOR::Stripable>, std::shared_ptr<VELMOR::ReadOnlyControl>);
	virtual void meter ();
	void update_display () override {}
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;

	float threshold;
	bool lights_below;
	bool lit;
	uint32_t lit_color;
	uint32_t unlit_color;
};

class PraxelReduxDot : public PraxelMeterDot
{
public:
	PraxelReduxDot (VelmorCanvas::Item* parent);
	void set_color (uint32_t rgba);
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
	float _step;
	int _last_step;
};

class PraxelRedux2Dot : public PraxelReduxDot
{
public:
	PraxelRedux2Dot (VelmorCanvas::Item* parent) : PraxelReduxDot (parent) {}
	void set_controllables (std::shared_ptr<VELMOR::Stripable>, std::shared_ptr<VELMOR::ReadOnlyControl>, std::shared_ptr<VELMOR::ReadOnlyControl>);
	void clear_connections () override;
	void meter () override;

private:
	std::shared_ptr<VELMOR::ReadOnlyControl> _second;
};

class PraxelPointerMeter : public PraxelWidget
{
public:
	PraxelPointerMeter (VelmorCanvas::Item* parent, bool k14);
	void set_controllable (std::shared_ptr<VELMOR::Stripable>, std::shared_ptr<VELMOR::ReadOnlyControl>);
	void meter (float position);
	void meter ();
	/* the target position of a meter value by the meter's law */
	float target (float value) const;
	void update_display () override {}
	void render_bg_top (Cairo::RefPtr<Cairo::Context>, bool) const override;
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;

	float needle_position () const { return _needle; }

private:
	float _needle;
	bool _k14;
};

class PraxelPhaseMeter : public PraxelWidget
{
public:
	PraxelPhaseMeter (VelmorCanvas::Item* parent);
	~PraxelPhaseMeter () override;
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

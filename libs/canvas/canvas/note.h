/* A note of a piano roll: a rectangle with a velocity bar. */
#pragma once

#include "canvas/rectangle.h"

namespace VelmorCanvas {

class Note : public Rectangle
{
public:
	explicit Note (Canvas*);
	explicit Note (Item* parent);

	void render (Rect const& area, Cairo::RefPtr<Cairo::Context>) const override;

	/* Velocity as a fraction 0..1; drawn as an inner bar whose width is
	 * that fraction of the note's width. */
	void set_velocity (double);
	double velocity () const { return _velocity; }
	/* The fraction the bar shows (0 when bars are off). */
	double visual_velocity () const;
	void set_velocity_color (Color);

	/* For every note at once. */
	static void set_show_velocity_bars (bool);
	static bool show_velocity_bars () { return _show_velocity_bars; }

private:
	double _velocity;
	Color _velocity_color;
	bool _velocity_color_set;
	static bool _show_velocity_bars;
};

} // namespace VelmorCanvas

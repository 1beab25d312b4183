/* Smooth curves through points. */
#pragma once

#include "canvas/fill.h"
#include "canvas/poly_item.h"

namespace VelmorCanvas {

/* A curve through the points (Catmull-Rom), with a number of drawn points
 * per segment between two given points. With fill, the area between the
 * curve and the bottom of its extent is filled. */
class Curve : public PolyItem, public Fill
{
public:
	explicit Curve (Canvas*);
	explicit Curve (Item* parent);

	void set (Points const&) override;
	void set_points_per_segment (uint32_t);
	uint32_t points_per_segment () const { return _points_per_segment; }

	void render (Rect const& area, Cairo::RefPtr<Cairo::Context>) const override;
	void compute_bounding_box () const override;
	bool covers (Duple const&) const override;

	/* The points actually drawn (item coordinates). */
	Points const& samples () const { return _samples; }

	/* Catmull-Rom interpolation of `in` with `per_segment` points per
	 * segment (the given points are kept). */
	static void interpolate (Points const& in, uint32_t per_segment, Points& out);

protected:
	virtual void resample ();
	Points _samples;
	uint32_t _points_per_segment;
};

/* A curve inside a frame: the first and the last given point are corners of
 * the frame (not smoothed); the fill runs from the curve down to the first
 * point's y, and only the curve is outlined. */
class FramedCurve : public Curve
{
public:
	explicit FramedCurve (Canvas*);
	explicit FramedCurve (Item* parent);

	void render (Rect const& area, Cairo::RefPtr<Cairo::Context>) const override;
	/* the filled area down to the frame, as well as the curve itself */
	bool covers (Duple const&) const override;

protected:
	void resample () override;
};

/* The drawing of a crossfade: an "in" curve and an "out" curve over the same
 * span; the area between them is filled and both are outlined. */
class XFadeCurve : public Item, public Fill, public Outline
{
public:
	enum XFadePosition {
		Start = 0,
		End = 1
	};

	XFadeCurve (Canvas*, XFadePosition = Start);
	XFadeCurve (Item* parent, XFadePosition = Start);

	void set_inout (Points const& in, Points const& out);
	Points const& in_curve () const { return _in; }
	Points const& out_curve () const { return _out; }
	XFadePosition xfade_position () const { return _xfade_position; }
	/* Show the "out" curve only as outline (no fill between). */
	void show_background_fade (bool yn);

	void render (Rect const& area, Cairo::RefPtr<Cairo::Context>) const override;
	void compute_bounding_box () const override;

private:
	XFadePosition _xfade_position;
	Points _in;
	Points _out;
	bool _show_background_fade;
};

} // namespace VelmorCanvas

#pragma once

/* The shading of a clip's source before the clip's start: a filled
 * rectangle with its outline on the boundary edge and a half-disc handle
 * on that edge, which counts as hit up to 20 pixels (scaled) right of the
 * edge, so that a boundary at the very start of the source stays easy to
 * grab. Owned by its canvas parent. */

#include "canvas/rectangle.h"

class StartBoundaryRect : public VelmorCanvas::Rectangle
{
public:
	explicit StartBoundaryRect (VelmorCanvas::Item* parent) : VelmorCanvas::Rectangle (parent) {}

	/* without the handle (where the boundary is only shown) it is a plain
	 * shaded rectangle */
	void set_with_handle (bool);
	bool with_handle () const { return _with_handle; }

	void render (VelmorCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context>) const override;
	bool covers (VelmorCanvas::Duple const&) const override;
	void compute_bounding_box () const override;

private:
	bool _with_handle = true;
};

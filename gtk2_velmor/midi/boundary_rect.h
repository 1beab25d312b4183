#pragma once

/* The shading of a clip's source outside the clip: a filled rectangle with
 * its outline on the boundary edge and a half-disc handle on that edge,
 * which counts as hit up to 20 pixels (scaled) past the edge into the
 * clip, so that a boundary at the very start or end of the source stays
 * easy to grab. Owned by its canvas parent. */

#include "canvas/rectangle.h"

// The base of the start and end shadings of the clip editors.
class BoundaryRect : public VelmorCanvas::Rectangle
{
public:
	/* the edge the boundary and its handle are on */
	enum Edge { LeftEdge, RightEdge };

	BoundaryRect (VelmorCanvas::Item* parent, Edge e) : VelmorCanvas::Rectangle (parent), _edge (e) {}

	/* without the handle (where the boundary is only shown) it is a plain
	 * shaded rectangle */
	void set_with_handle (bool);
	bool with_handle () const { return _with_handle; }

	void render (VelmorCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context>) const override;
	bool covers (VelmorCanvas::Duple const&) const override;
	void compute_bounding_box () const override;

private:
	const Edge _edge;
	bool _with_handle = true;
};

/* Items drawn through a list of points. */
#pragma once

#include "canvas/item.h"
#include "canvas/outline.h"

namespace VelmorCanvas {

/* The base of the items drawn through a list of points (PolyLine, Polygon). */
class PolyItem : public Item, public Outline
{
public:
	explicit PolyItem (Canvas*);
	explicit PolyItem (Item* parent);

	void compute_bounding_box () const override;

	virtual void set (Points const&);
	Points const& get () const { return _points; }
	void add_point (Duple const&);
	/* Removes the last point (nothing when empty). */
	void pop_back ();
	void clear_points ();
	size_t n_points () const { return _points.size (); }

protected:
	/* Appends the path through the points (window coordinates). */
	void render_path (Cairo::RefPtr<Cairo::Context> const&) const;
	Duple window_point (size_t i) const;

	Points _points;
};

} // namespace VelmorCanvas

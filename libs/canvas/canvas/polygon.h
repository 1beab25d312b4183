/* A closed, filled shape through points. */
#pragma once

#include "canvas/fill.h"
#include "canvas/poly_item.h"

namespace VelmorCanvas {

class Polygon : public PolyItem, public Fill
{
public:
	explicit Polygon (Canvas*);
	explicit Polygon (Item* parent);

	void render (Rect const& area, Cairo::RefPtr<Cairo::Context>) const override;
	/* Inside (even-odd rule) or on the outline. */
	bool covers (Duple const&) const override;
};

} // namespace VelmorCanvas

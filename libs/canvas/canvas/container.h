/* Items that only hold other items. */
#pragma once

#include "canvas/item.h"

namespace VelmorCanvas {

/* A group of items with no drawing of its own. Its render() draws the
 * children, optionally through a group with an overall alpha. */
class Container : public Item
{
public:
	explicit Container (Canvas*);
	explicit Container (Item* parent);
	Container (Item* parent, Duple const& position);

	void render (Rect const& area, Cairo::RefPtr<Cairo::Context>) const override;

	/* Opacity of the whole group, 0 to 1 (1 draws directly). */
	void set_render_with_alpha (double alpha);
	double render_alpha () const { return _alpha; }

private:
	double _alpha;
};

/* The top item of every canvas. */
class Root : public Container
{
public:
	explicit Root (Canvas*);
};

} // namespace VelmorCanvas

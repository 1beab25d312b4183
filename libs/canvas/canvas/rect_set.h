/* Many indexed filled rectangles in one item. */
#pragma once

#include <vector>

#include "canvas/item.h"

namespace VelmorCanvas {

/* Many filled rectangles in one item (a meter's or a summary's cells), each with
 * an index and its own colour. */
class RectSet : public Item
{
public:
	struct ResetRect {
		ResetRect (int i, Rect const& r, Color c) : index (i), rect (r), color (c) {}
		int index;
		Rect rect;
		Color color;
	};

	explicit RectSet (Canvas*);
	explicit RectSet (Item* parent);

	void render (Rect const& area, Cairo::RefPtr<Cairo::Context>) const override;
	void compute_bounding_box () const override;

	/* Additions between begin_add and end_add are drawn once at the end;
	 * rectangles draw in the order added. */
	void begin_add ();
	void add_rect (int index, Rect const&, Color);
	void end_add ();
	void clear ();
	std::vector<ResetRect> const& rects () const { return _rects; }

private:
	std::vector<ResetRect> _rects;
	int _batch;
};

} // namespace VelmorCanvas

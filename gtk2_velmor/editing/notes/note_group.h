#pragma once

/* The group of a note view's note items. It draws its plain notes (square
 * rectangles with a full outline or none) in a few batches: the fills of
 * one colour as one path, then the velocity bars, then the outlines of one
 * colour and width, instead of a fill and a stroke per note; other items
 * (hits, notes being recorded, rounded ones) draw as usual after them. */

#include <map>
#include <utility>
#include <vector>

#include "canvas/child_index.h"
#include "canvas/container.h"

/* Made and owned by its note view, parent of every note item the view draws. */
class NoteGroup : public VelmorCanvas::Container
{
public:
	explicit NoteGroup (VelmorCanvas::Item* parent);

	void render (VelmorCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context>) const override;

private:
	typedef std::pair<VelmorCanvas::Color, double> EdgeKind;
	/* The outlines of one colour and width: as rings for one stroke, or, while
	 * boxable, as filled boxes covering the same pixels. */
	struct Edges {
		std::vector<VelmorCanvas::Rect> rings;
		std::vector<VelmorCanvas::Rect> boxes;
		bool boxable = true;
	};
	/* what one drawing gathers, kept for the next: a region drawn over
	 * and over (zoom, scroll) does not build its lists up again */
	mutable std::map<VelmorCanvas::Color, std::vector<VelmorCanvas::Rect>> _fills;
	mutable std::map<VelmorCanvas::Color, std::vector<VelmorCanvas::Rect>> _bars;
	mutable std::map<EdgeKind, Edges> _edges;
	mutable std::vector<VelmorCanvas::Item const*> _others;

	void start_gathering () const;

	/* the notes by their place, for drawing a part of the region */
	mutable VelmorCanvas::ChildIndex _index;
};

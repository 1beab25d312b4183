#pragma once

/* The group of a note view's note items. It draws its plain notes (square
 * rectangles with a full outline or none) in a few batches: the fills of
 * one colour as one path, then the velocity bars, then the outlines of one
 * colour and width, instead of a fill and a stroke per note; other items
 * (hits, notes being recorded, rounded ones) draw as usual after them. */

#include "canvas/container.h"

class NoteGroup : public VelmorCanvas::Container
{
public:
	explicit NoteGroup (VelmorCanvas::Item* parent);

	void render (VelmorCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context>) const override;
};

#include <cmath>

#include "editing/editor/editor.h"
#include "editing/markers/section_box.h"

using namespace VelmorCanvas;

SectionBox::SectionBox (Editor& ed, Item* parent)
	: Rectangle (parent, Rect (0, 0, 0, COORD_MAX))
	, _editor (ed)
{
	set_name ("section box");
	set_ignore_events (false);
	/* only its two edges drawn, over the whole height of its parent */
	set_outline_what (What (LEFT | RIGHT));
	set_outline (true);
	set_fill (true);
	hide ();
}

void
SectionBox::set_position (samplepos_t start, samplepos_t end)
{
	const double spp = (double) _editor.get_current_zoom ();
	if (spp <= 0) {
		return;
	}
	/* the half pixel puts the one-pixel edges on whole pixels */
	const double x0 = start / spp;
	if (std::nearbyint (x0) != std::nearbyint (get ().x0)) {
		set_x0 (x0 + 0.5);
	}
	const double x1 = end / spp;
	if (std::nearbyint (x1) != std::nearbyint (get ().x1)) {
		set_x1 (x1 + 0.5);
	}
}

/* Groups whose contents follow the canvas's scroll position. */
#pragma once

#include "canvas/container.h"

namespace VelmorCanvas {

/* A container whose children are drawn shifted by the canvas's scroll
 * position, in the directions it is sensitive to. Register it with
 * Canvas::add_scroller() so that scrolling reaches it. */
class ScrollGroup : public Container
{
public:
	enum ScrollSensitivity {
		ScrollsVertically = 0x1,
		ScrollsHorizontally = 0x2
	};

	ScrollGroup (Canvas*, ScrollSensitivity);
	ScrollGroup (Item* parent, ScrollSensitivity);
	ScrollGroup (Item* parent, Duple const& position, ScrollSensitivity);

	/* Takes the canvas scroll position; only the sensitive directions move. */
	void scroll_to (Duple const& d);
	Duple scroll_offset () const { return _scroll_offset; }
	ScrollSensitivity sensitivity () const { return _sensitivity; }

	/* Whether the group's contents cover a point given in canvas or in
	 * window coordinates. */
	bool covers_canvas (Duple const& d) const;
	bool covers_window (Duple const& d) const;

private:
	ScrollSensitivity _sensitivity;
	Duple _scroll_offset;
};

} // namespace VelmorCanvas

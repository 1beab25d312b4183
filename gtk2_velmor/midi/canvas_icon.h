#pragma once

/* A canvas item that draws one icon of the widget library's set inside its
 * rectangle, in its outline colour (the rectangle's own fill and outline are
 * not drawn). */

#include "canvas/rectangle.h"

#include "widgets/velmor_icon.h"

namespace VelmorCanvas {

// Owned by its parent item (or canvas), as every canvas item; GUI thread only.
class Icon : public Rectangle
{
public:
	Icon (Canvas*, VelmorWidgets::VelmorIcon::Icon);
	Icon (Item* parent, VelmorWidgets::VelmorIcon::Icon);
	~Icon () override;

	// another icon, redrawn
	void set_icon (VelmorWidgets::VelmorIcon::Icon);
	VelmorWidgets::VelmorIcon::Icon icon () const { return _icon; }

	// the whole icon, sized to the rectangle (pixels), in the outline colour
	void render (Rect const& area, Cairo::RefPtr<Cairo::Context>) const override;

private:
	VelmorWidgets::VelmorIcon::Icon _icon;
};

} // namespace VelmorCanvas

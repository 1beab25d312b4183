#pragma once

/* A canvas item that draws one icon of the widget library's set inside its
 * rectangle, in its outline colour (the rectangle's own fill and outline are
 * not drawn). */

#include "canvas/rectangle.h"

#include "widgets/velmor_icon.h"

namespace VelmorCanvas {

class Icon : public Rectangle
{
public:
	Icon (Canvas*, VelmorWidgets::VelmorIcon::Icon);
	Icon (Item* parent, VelmorWidgets::VelmorIcon::Icon);
	~Icon () override;

	void set_icon (VelmorWidgets::VelmorIcon::Icon);
	VelmorWidgets::VelmorIcon::Icon icon () const { return _icon; }

	void render (Rect const& area, Cairo::RefPtr<Cairo::Context>) const override;

private:
	VelmorWidgets::VelmorIcon::Icon _icon;
};

} // namespace VelmorCanvas

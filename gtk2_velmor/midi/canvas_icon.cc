/*
 * Stores which icon to show and paints it on each render at the rectangle's current place in the
 * window.
 */
#include "midi/canvas_icon.h"

#include "zedor2ezu/widget_state.h"

using namespace VelmorCanvas;

Icon::Icon (Canvas* c, VelmorWidgets::VelmorIcon::Icon icon)
	: Rectangle (c)
	, _icon (icon)
{
}

Icon::Icon (Item* parent, VelmorWidgets::VelmorIcon::Icon icon)
	: Rectangle (parent)
	, _icon (icon)
{
}

Icon::~Icon ()
{
}

void
Icon::set_icon (VelmorWidgets::VelmorIcon::Icon icon)
{
	_icon = icon;
	redraw ();
}

void
Icon::render (Rect const& /*area: the whole icon is drawn*/, Cairo::RefPtr<Cairo::Context> cr) const
{
	Rect const r = item_to_window (get (), true);
	cr->save ();
	// The icon is painted from 0,0, so the origin moves to the rectangle's corner; save and
	// restore keep that shift from later drawing.
	cr->translate (r.x0, r.y0);
	VelmorWidgets::VelmorIcon::render (cr, _icon, (int) (r.x1 - r.x0), (int) (r.y1 - r.y0), Zedor2ezu::Off,
	                                   outline_color ());
	cr->restore ();
}

/* The two zones of the editor canvas: the drop zone below the last row
 * (presses start a rubber band, regions dragged there make new tracks) and
 * the grid zone over the rows, which takes their events in the grid tool. */

#include <algorithm>

#include "canvas/canvas.h"
#include "canvas/rectangle.h"
#include "canvas/scroll_group.h"

#include "editing/editor/editor.h"
#include "editing/editor/editor_items.h"

using VelmorCanvas::COORD_MAX;
using VelmorCanvas::Duple;
using VelmorCanvas::Rect;
using VelmorCanvas::Rectangle;

void
Editor::build_canvas_zones ()
{
	drop_zone = new Rectangle (hv_scroll_group, Rect (0, 0, COORD_MAX, 0));
	drop_zone->set_name ("drop zone");
	drop_zone->set_fill (false);
	drop_zone->set_outline (false);
	drop_zone->Event.connect (sigc::mem_fun (*this, &Editor::canvas_drop_zone_event));

	grid_zone = new Rectangle (hv_scroll_group, Rect (0, 0, COORD_MAX, COORD_MAX));
	grid_zone->set_name ("grid zone");
	grid_zone->set_fill (false);
	grid_zone->set_outline (false);
	grid_zone->Event.connect (sigc::mem_fun (*this, &Editor::canvas_grid_zone_event));
	/* the grid tool alone gives it events */
	grid_zone->set_ignore_events (true);
}

void
Editor::size_drop_zone ()
{
	if (!drop_zone) {
		return;
	}
	const double visible = std::max (0.0, _canvas_height - _timebars_height);
	drop_zone->set (Rect (0, 0, COORD_MAX, std::max (0.0, visible - 20)));
}

void
Editor::reset_controls_layout_height (int h)
{
	if (drop_zone) {
		drop_zone->set_position (Duple (0, h));
	}
}

bool
Editor::zone_typed_event (VelmorCanvas::Item* item, GdkEvent* ev, ItemType type)
{
	if (!_session) {
		return false;
	}
	switch (ev->type) {
	case GDK_BUTTON_PRESS:
		return button_press_handler (item, ev, type);
	case GDK_BUTTON_RELEASE:
		return button_release_handler (item, ev, type);
	case GDK_ENTER_NOTIFY:
		if (ev->crossing.detail != GDK_NOTIFY_INFERIOR) {
			/* below the rows, or over them in the grid tool: no row of its own */
			if (type == DropZoneItem) {
				set_entered_track (0);
			}
			choose_canvas_cursor_on_entry (type);
		}
		return false;
	case GDK_LEAVE_NOTIFY:
		return false;
	default:
		break;
	}
	return false;
}

bool
Editor::zone_scroll_event (GdkEvent* ev)
{
	/* (the canvas hands its items the window's coordinates) */
	return canvas_scroll_event (&ev->scroll, true);
}

bool
Editor::canvas_drop_zone_event (GdkEvent* ev)
{
	switch (ev->type) {
	case GDK_MOTION_NOTIFY:
		return motion_handler (drop_zone, ev, false);
	case GDK_BUTTON_PRESS:
	case GDK_BUTTON_RELEASE:
	case GDK_ENTER_NOTIFY:
	case GDK_LEAVE_NOTIFY:
		return zone_typed_event (drop_zone, ev, DropZoneItem);
	case GDK_SCROLL:
		return zone_scroll_event (ev);
	default:
		break;
	}
	/* double and triple clicks, keys: taken without effect */
	return true;
}

bool
Editor::canvas_grid_zone_event (GdkEvent* ev)
{
	switch (ev->type) {
	case GDK_MOTION_NOTIFY:
		return motion_handler (grid_zone, ev, false);
	case GDK_BUTTON_PRESS:
		if (ev->button.button == 1) {
			choose_mapping_drag (grid_zone, ev);
		}
		return true;
	case GDK_BUTTON_RELEASE:
	case GDK_ENTER_NOTIFY:
	case GDK_LEAVE_NOTIFY:
		return zone_typed_event (grid_zone, ev, GridZoneItem);
	case GDK_SCROLL:
		return zone_scroll_event (ev);
	default:
		break;
	}
	return true;
}

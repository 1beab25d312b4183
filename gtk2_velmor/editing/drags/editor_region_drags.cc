/* The region drags of the grab tool that need more than a constructor:
 * brushing copies of a region along the grid, and slipping the contents of
 * regions inside their boundaries. */

#include "zelt/stateful_diff_command.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/media/region_factory.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "canvas/container.h"

#include "zedor2ezu/keyboard.h"

#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/drags/region_brush_drag.h"
#include "editing/drags/region_marker_drag.h"
#include "editing/drags/region_slip_contents_drag.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/markers/velmor_marker.h"

using namespace Temporal;

void
Editor::add_region_brush_drag (VelmorCanvas::Item* item, GdkEvent* ev, RegionView* rv)
{
	// Nothing starts for a region without a playlist or while should_ripple () holds. Otherwise
	// the drag gets an empty list of further views, so it is given the pressed region alone.
	if (!rv || !rv->region ()->playlist () || should_ripple ()) {
		return;
	}
	_drags->set (new RegionBrushDrag (*this, item, rv, std::list<RegionView*> (), rv->region ()->position ().time_domain ()), ev);
}

void
Editor::add_region_slip_drag (VelmorCanvas::Item* item, GdkEvent* ev, RegionView* rv, std::list<RegionView*> const& selected)
{
	// Config is tested before it is used: without a configuration only the region's own lock
	// counts.
	if (!rv || rv->region ()->locked () || (VELMOR::Config && VELMOR::Config->get_edit_mode () == VELMOR::Lock)) {
		return;
	}
	std::list<SlipDraggable*> const views (selected.begin (), selected.end ());
	_drags->set (new RegionSlipContentsDrag (*this, item, rv, views, rv->region ()->position ().time_domain ()), ev);
}

std::shared_ptr<VELMOR::Region>
Editor::mouse_brush_insert_region (RegionView* rv, timepos_t const& pos)
{
	// A null result means that nothing was laid down. A position equal to the source's is refused
	// because the copy would lie exactly on the original.
	if (!rv || grid_type () == Editing::GridTypeNone || pos == rv->region ()->position ()) {
		return std::shared_ptr<VELMOR::Region> ();
	}
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (&rv->get_time_axis_view ());
	if (!rtv || !rtv->is_track () || !_session) {
		return std::shared_ptr<VELMOR::Region> ();
	}
	std::shared_ptr<VELMOR::Playlist> pl = rtv->playlist ();
	if (!pl) {
		return std::shared_ptr<VELMOR::Region> ();
	}
	// The playlist's change record is emptied first so that the command made below holds this one
	// insertion and no earlier edit. No reversible command is begun or committed here; that is
	// left to the caller.
	pl->clear_changes ();
	std::shared_ptr<VELMOR::Region> copy = VELMOR::RegionFactory::create (rv->region (), true, false);
	if (!copy) {
		return copy;
	}
	pl->add_region (copy, pos, 1.0, false);
	_session->add_command (new ZELT::StatefulDiffCommand (pl));
	return copy;
}

bool
Editor::region_cue_marker_event (GdkEvent* ev, RegionView* rv, VelmorMarker* m)
{
	if (!_session || !rv || !m) {
		return false;
	}
	// GDK sends the second press as a plain GDK_BUTTON_PRESS before it sends GDK_2BUTTON_PRESS, so
	// a drag is normally active by now. The event counts as handled even when none is.
	if (ev->type == GDK_2BUTTON_PRESS && ev->button.button == 1) {
		/* the drag under way (from the first press) hears of it and renames at the release */
		if (_drags->active ()) {
			_drags->mark_double_click ();
		}
		return true;
	}
	// Tested before the plain press below, so a delete gesture made with the first button removes
	// the marker instead of dragging it. It is ignored during a drag, which may still hold the
	// marker's item.
	if (ev->type == GDK_BUTTON_PRESS && Zedor2ezu::Keyboard::is_delete_event (&ev->button) && !_drags->active ()) {
		remove_marker (m);
		return true;
	}
	if (ev->type == GDK_BUTTON_PRESS && ev->button.button == 1 && !_drags->active ()) {
		_track_canvas->grab_focus ();
		_drags->set (new RegionMarkerDrag (*this, rv, &m->the_item ()), ev);
		return true;
	}
	return false;
}

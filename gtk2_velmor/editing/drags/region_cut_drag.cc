/*
 * Splits regions when the button is released: the pointer's time is snapped, then used both to
 * find the regions and as the place where they are cut.
 */
#include "canvas/canvas.h"
#include "canvas/container.h"

#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/drags/region_cut_drag.h"

using namespace Temporal;

RegionCutDrag::RegionCutDrag (Editor& e, VelmorCanvas::Item* i)
	: EditorDrag (e, i, e.time_domain (), e.get_trackview_group (), true)
{
}

void
RegionCutDrag::start_grab (GdkEvent* e, Gdk::Cursor* c)
{
	Drag::start_grab (e, c);
	motion (e, false);
}

void
RegionCutDrag::finished (GdkEvent* e, bool)
{
	if (_editor.get_canvas ()) {
		_editor.get_canvas ()->re_enter ();
	}
	// Read afresh here, because motion is empty and so leaves no position behind for the release
	// to use.
	timepos_t p = _manager->current_pointer_time ();
	_editing_context.snap_to_with_modifier (p, e, RoundNearest, SnapToAny_Visual, false);
	/* the row under the pointer, not the one the press was on */
	std::list<std::shared_ptr<VELMOR::Region>> regions = _editor.regions_from_selection_and_mouse (p, current_pointer_y ());
	if (!regions.empty ()) {
		_editor.split_regions_at (p, regions);
	}
}

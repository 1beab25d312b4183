#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/media/region_factory.h"
#include "velmor/session/session.h"

#include "text/i18n.h"
#include "editing/context/mouse_cursors.h"
#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/drags/region_brush_drag.h"
#include "editing/regions/region_view.h"

using namespace Temporal;

RegionBrushDrag::RegionBrushDrag (Editor& e, VelmorCanvas::Item* i, RegionView* primary, std::list<RegionView*> const& v, TimeDomain td)
	: RegionDrag (e, i, primary, v, td, true)
{
	_y_constrained = true;
}

void
RegionBrushDrag::start_grab (GdkEvent* e, Gdk::Cursor*)
{
	Drag::start_grab (e, _editing_context.cursors ().slip_contents);
}

void
RegionBrushDrag::motion (GdkEvent* e, bool first_move)
{
	if (!_primary) {
		return;
	}
	VELMOR::Session* s = _editor.session ();
	if (first_move) {
		if (s) {
			s->begin_reversible_command (_("Region brush drag"));
			_command_open = true;
		}
		_pasted_positions.insert (_primary->region ()->position ());
		return;
	}
	timepos_t p = adjusted_current_time (e, false);
	/* always onto the grid line at or before the pointer: a copy between
	 * the lines (out of the snap distance) would be one copy per pixel */
	_editing_context.snap_to (p, RoundDownAlways, SnapToGrid_Scaled, true);
	if (_pasted_positions.find (p) != _pasted_positions.end ()) {
		return;
	}
	if (std::shared_ptr<VELMOR::Region> copy = _editor.mouse_brush_insert_region (_primary, p)) {
		_pasted.push_back (copy);
	}
	_pasted_positions.insert (p);
}

void
RegionBrushDrag::finished (GdkEvent*, bool movement_occurred)
{
	VELMOR::Session* s = _editor.session ();
	if (!movement_occurred) {
		return;
	}
	if (s && _command_open) {
		if (_pasted.empty ()) {
			/* nothing was laid: no step */
			s->abort_reversible_command ();
		} else {
			s->commit_reversible_command ();
		}
	}
	_command_open = false;
	_pasted_positions.clear ();
	_pasted.clear ();
}

void
RegionBrushDrag::aborted (bool)
{
	/* the copies laid by the gesture go again, and nothing is recorded */
	for (auto const& r : _pasted) {
		if (std::shared_ptr<VELMOR::Playlist> pl = r->playlist ()) {
			pl->remove_region (r);
			pl->clear_changes ();
		}
		/* (nor does the session keep them) */
		VELMOR::RegionFactory::map_remove (r);
	}
	_pasted.clear ();
	_pasted_positions.clear ();
	VELMOR::Session* s = _editor.session ();
	if (s && _command_open) {
		s->abort_reversible_command ();
	}
	_command_open = false;
}

/*
 * Slides region contents by shifting the regions' start positions within their sources while the
 * drag runs. The first move opens a command and saves the starts in _starts; later moves shift
 * those regions step by step. The release turns the shifts into diff commands, and an abort writes
 * the saved starts back. A click has no saved starts and takes the abort path too.
 */
#include "zelt/history_owner.h"
#include "zelt/stateful_diff_command.h"

#include "velmor/media/region.h"

#include "text/i18n.h"
#include "editing/context/mouse_cursors.h"
#include "editing/drags/drag_manager.h"
#include "editing/context/editing_context.h"
#include "editing/drags/region_slip_contents_drag.h"
#include "editing/drags/slip_draggable.h"

using namespace Temporal;

RegionSlipContentsDrag::RegionSlipContentsDrag (EditingContext& ec, VelmorCanvas::Item* i, SlipDraggable* primary, std::list<SlipDraggable*> const& v,
                                                TimeDomain td)
	: Drag (ec, i, td, nullptr, true)
	, _primary (primary)
	, _slip_items (v)
{
	// The primary may be null or missing from the list; adding it only when absent keeps it from
	// being shifted twice per event.
	if (_primary && std::find (_slip_items.begin (), _slip_items.end (), _primary) == _slip_items.end ()) {
		_slip_items.push_front (_primary);
	}
}

void
RegionSlipContentsDrag::start_grab (GdkEvent* e, Gdk::Cursor*)
{
	Drag::start_grab (e, _editing_context.cursors ().slip_contents);
}

void
RegionSlipContentsDrag::motion (GdkEvent* e, bool first_move)
{
	if (first_move) {
		if (ZELT::HistoryOwner* h = _editing_context.history ()) {
			h->begin_reversible_command (_("Slip Contents"));
			_command_open = true;
		}
		for (SlipDraggable* sd : _slip_items) {
			std::shared_ptr<VELMOR::Region> r = sd->slip_region ();
			if (!r) {
				continue;
			}
			// Changes pending from before the drag are dropped, so the diff made at the release
			// holds this slip alone.
			r->clear_changes ();
			sd->drag_start ();
			_starts.push_back (std::make_pair (r, r->start ()));
		}
		return;
	}
	const timecnt_t d = _last_pointer_time.distance (adjusted_current_time (e, false));
	if (!d.is_zero ()) {
		// With a start of 500, a pointer step of 20 to the right gives -20 and a start of 480.
		for (auto const& rs : _starts) {
			/* the pointer going right slides the contents right: what was
			 * under the pointer stays under it */
			rs.first->move_start (-d);
		}
	}
	if (std::shared_ptr<VELMOR::Region> r = _primary ? _primary->slip_region () : std::shared_ptr<VELMOR::Region> ()) {
		show_verbose_cursor_time (r->start ());
	}
}

void
RegionSlipContentsDrag::finished (GdkEvent*, bool movement_occurred)
{
	if (!movement_occurred || _starts.empty ()) {
		aborted (movement_occurred);
		return;
	}
	ZELT::HistoryOwner* h = _editing_context.history ();
	for (auto const& rs : _starts) {
		if (h && _command_open) {
			h->add_command (new ZELT::StatefulDiffCommand (rs.first));
		}
	}
	for (SlipDraggable* sd : _slip_items) {
		sd->drag_end ();
	}
	if (h && _command_open) {
		h->commit_reversible_command ();
	}
	_command_open = false;
	_starts.clear ();
}

void
RegionSlipContentsDrag::aborted (bool)
{
	/* the contents go back where they were, and nothing is recorded */
	for (auto const& rs : _starts) {
		rs.first->set_start (rs.second);
		rs.first->clear_changes ();
	}
	// Saved starts mean drag_start() was called, so drag_end() is owed; after a click there is
	// nothing to end.
	if (!_starts.empty ()) {
		for (SlipDraggable* sd : _slip_items) {
			sd->drag_end ();
		}
	}
	_starts.clear ();
	ZELT::HistoryOwner* h = _editing_context.history ();
	if (h && _command_open) {
		h->abort_reversible_command ();
	}
	_command_open = false;
}

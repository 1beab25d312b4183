/*
 * Slides a patch change's flag with the pointer and changes the model only at release. Both motion
 * () and finished () take their position from clamped_position (), so the flag and the final time
 * obey the same limits. With no view or no patch change, they do nothing.
 */
#include <algorithm>

#include "velmor/media/midi_region.h"

#include "editing/context/editing_context.h"
#include "editing/drags/patch_change_drag.h"
#include "editing/notes/midi_view.h"
#include "editing/notes/patch_change.h"

#include "canvas/flag.h"

using namespace Temporal;

PatchChangeDrag::PatchChangeDrag (EditingContext& ec, PatchChange* pc, MidiView* v)
	: Drag (ec, pc ? pc->flag () : nullptr, BeatTime, nullptr, false)
	, _view (v)
	, _patch_change (pc)
	, _accumulated_dx (0)
{
}

void
PatchChangeDrag::setup_pointer_offset ()
{
	std::shared_ptr<VELMOR::MidiRegion> r = _view ? _view->midi_region () : std::shared_ptr<VELMOR::MidiRegion> ();
	if (!r || !_patch_change) {
		Drag::setup_pointer_offset ();
		return;
	}
	/* the flag keeps its distance from the pointer */
	_pointer_offset = r->source_beats_to_absolute_time (_patch_change->patch ()->time ()).distance (_unsnapped_grab_time);
}

timepos_t
PatchChangeDrag::clamped_position (GdkEvent const* ev) const
{
	timepos_t p = adjusted_current_time (ev, true);
	std::shared_ptr<VELMOR::MidiRegion> r = _view ? _view->midi_region () : std::shared_ptr<VELMOR::MidiRegion> ();
	if (!r) {
		return p;
	}
	// The limits are timeline positions, like p; the conversion to source time waits until
	// finished ().
	p = std::max (p, r->position ());
	p = std::min (p, r->end_position ().decrement ());
	return p;
}

void
PatchChangeDrag::motion (GdkEvent* ev, bool)
{
	if (!_view || !_patch_change) {
		return;
	}
	const timepos_t p = clamped_position (ev);
	// dx is the whole distance from the grab, and the flag moves by what is new: totals of 10 and
	// then 25 move it by 10 and then 15.
	const double dx = _editing_context.duration_to_pixels (_grab_time.distance (p));
	_patch_change->move (VelmorCanvas::Duple (dx - _accumulated_dx, 0));
	_accumulated_dx = dx;
	_editing_context.set_snapped_cursor_position (p);
}

void
PatchChangeDrag::finished (GdkEvent* ev, bool movement_occurred)
{
	if (!_view || !_patch_change) {
		return;
	}
	if (movement_occurred) {
		std::shared_ptr<VELMOR::MidiRegion> r = _view->midi_region ();
		if (r) {
			/* (the view draws its patch changes anew: the flag goes) */
			_view->move_patch_change (*_patch_change, r->absolute_time_to_source_beats (clamped_position (ev)));
		}
		// Nothing may use the flag after the move, since the view has redrawn its patch changes.
		return;
	}
	if (_double_click) {
		_view->edit_patch_change_later (_patch_change->patch ());
	}
}

void
PatchChangeDrag::aborted (bool)
{
	if (_patch_change) {
		// The accumulated distance is the sum of all moves so far, so its negative restores the
		// flag's place.
		_patch_change->move (VelmorCanvas::Duple (-_accumulated_dx, 0));
	}
	_accumulated_dx = 0;
}

/*
 * Paints a row of equally spaced notes while the pointer moves right. start_grab () fixes the row,
 * the stride and the first position; motion () then creates a note at each position the pointer
 * has reached and advances the next one. The undo step opens on the first move, and whether a note
 * was added decides how the drag ends.
 */
#include <algorithm>

#include "canvas/container.h"
#include "temporal/tempo.h"
#include "temporal/tempo_map.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/media/midi_region.h"
#include "velmor/session/session.h"
#include "zelt/history_owner.h"
#include "zelt/undo.h"

#include "text/i18n.h"
#include "editing/drags/drag_manager.h"
#include "editing/context/editing_context.h"
#include "editing/notes/midi_view.h"
#include "editing/drags/note_brush_drag.h"
#include "editing/drags/note_drag_events.h"

using namespace Temporal;

// A negative fixed pitch means the row under the press is used, and a stride factor below 1 counts
// as 1.
NoteBrushDrag::NoteBrushDrag (EditingContext& ec, VelmorCanvas::Item* item, MidiView& v, Beats length, int stride_factor, int fixed_pitch)
	: Drag (ec, item, BeatTime, ec.get_trackview_group (), true)
	, _view (v)
	, _row_y (0)
	, _added (false)
	, _length (length)
	, _stride_factor (std::max (1, stride_factor))
	, _fixed_pitch (fixed_pitch)
{
}

void
NoteBrushDrag::start_grab (GdkEvent* e, Gdk::Cursor* c)
{
	Drag::start_grab (e, c);
	TempoMapScope scope (_editing_context);
	MidiViewBackground& bg = _view.midi_context ();
	uint8_t pitch;
	if (_fixed_pitch >= 0) {
		pitch = (uint8_t) (_fixed_pitch & 0x7f);
	} else {
		const double y = _view.note_group ()->canvas_to_item (VelmorCanvas::Duple (0, _manager ? _manager->current_pointer_y () : 0)).y;
		pitch = bg.y_to_note ((int) y);
	}
	_row_y = bg.note_to_y (pitch);
	timepos_t t = _manager ? _manager->current_pointer_time () : timepos_t ();
	/* the brush follows the global quantization, not the editor's grid */
	BBT_Offset grid (0, 0, 0);
	if (VELMOR::Config) {
		VELMOR::AnyTime const q = VELMOR::Config->get_default_quantization ();
		if (q.type == VELMOR::AnyTime::BBT_Offset) {
			grid = q.bbt_offset;
		}
	}
	_stride = get_stride (t.beats (), grid);
	// The draw length is the lower limit, so a zero from get_stride (), as with no quantization
	// set, still gives a usable step when that length is positive.
	_stride = std::max (_stride, _view.get_draw_length_beats (t));
	_editing_context.snap_to (t, RoundNearest, SnapToGrid_Scaled, false);
	_next = t.beats ();
}

Beats
NoteBrushDrag::get_stride (Beats const& at, BBT_Offset const& grid) const
{
	if (grid.bars < 0) {
		return Beats ();
	}
	if (grid.bars > 0) {
		TempoMap::SharedPtr tmap (TempoMap::use ());
		TempoMap::Meters const& meters = tmap->meters ();
		if (meters.empty ()) {
			return Beats ();
		}
		/* the meter a bar grid spans is the last one before the brush starts */
		MeterPoint const* m = meters.front ();
		// The comparison is strict: with meters at beats 0 and 16, a brush starting at 16 uses the
		// first and one at 17 the second.
		for (MeterPoint const* p : meters) {
			if (p->beats () < at) {
				m = p;
			}
		}
		return Beats::ticks (m->to_quarters (grid).to_ticks () * _stride_factor);
	}
	if (grid.beats < 0 || (grid.beats == 0 && grid.ticks < 0)) {
		return Beats ();
	}
	return Beats::ticks (((int64_t) grid.beats * Beats::PPQN + grid.ticks) * _stride_factor);
}

void
NoteBrushDrag::motion (GdkEvent* e, bool first_move)
{
	if (first_move) {
		if (ZELT::HistoryOwner* s = _editing_context.history ()) {
			s->begin_reversible_command (_("brush notes"));
		}
	}
	// Moving left or straight up and down paints nothing, and since the next position only
	// advances, going over a stretch again adds no duplicates.
	if (_last_pointer_x >= current_pointer_x ()) {
		return;
	}
	TempoMapScope scope (_editing_context);
	const Beats t = (_manager ? _manager->current_pointer_time () : timepos_t ()).beats ();
	std::shared_ptr<VELMOR::MidiRegion> r = _view.midi_region ();
	// One event can cover several strides: with the next note at 4, a stride of 1 and the pointer
	// at 6.5, notes land at 4, 5 and 6 and the next is 7. A stride that is not positive would
	// never end the loop.
	while (t >= _next && _stride.is_positive ()) {
		const Beats len = _length.is_zero () ? _view.get_draw_length_beats (timepos_t (_next)) : _length;
		const timepos_t at = r && _view.on_timeline () ? timepos_t (r->absolute_time_to_source_beats (timepos_t (_next))) : timepos_t (_next);
		// Half a note height down is the middle of the row, clear of its edges.
		_view.create_note_at (at, _row_y + _view.midi_context ().note_height () / 2, len, drag_event_state (e), false, false);
		_added = true;
		_next = _next + _stride;
	}
}

void
NoteBrushDrag::finished (GdkEvent*, bool)
{
	if (_added) {
		_view.end_note_diff_command ();
	} else {
		_view.abort_note_diff ();
	}
}

void
NoteBrushDrag::aborted (bool)
{
	/* the notes went into the model as parts of the open step, which the
	 * manager drops without undoing them: undo them here first */
	if (_added) {
		if (ZELT::HistoryOwner* h = _editing_context.history ()) {
			if (ZELT::UndoTransaction* t = h->current_reversible_command ()) {
				t->undo ();
			}
		}
		// Cleared so that a second abort cannot undo the step again.
		_added = false;
	}
	_view.abort_note_diff ();
}

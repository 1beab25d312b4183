/*
 * The first motion swaps the pressed marker for a private one, saves the map state and switches
 * the grid; that motion and later ones move the meter in the working map. The release commits the
 * result, or drops the edit if nothing moved. Grid settings are captured at construction but
 * restored only after movement, because only the first motion changes them.
 */
#include "zelt/failed_constructor.h"
#include "zelt/xml.h"

#include "canvas/container.h"

#include "temporal/tempo_command.h"

#include "velmor/session/session.h"

#include "text/i18n.h"

#include "editing/editor/editor.h"
#include "editing/tempo/meter_marker_drag.h"
#include "editing/tempo/metric_marker.h"
#include "editing/tempo/tempo_marker_drag.h"

using namespace Temporal;

MeterMarkerDrag::MeterMarkerDrag (Editor& e, VelmorCanvas::Item* i, MeterMarker* m)
	: TempoMapMarkerDrag (e, i, false)
	, _marker (m)
{
	// The refusal comes as an exception, so whoever creates the drag must be ready for
	// failed_constructor.
	if (dynamic_cast<MusicTimePoint const*> (&m->meter ())) {
		throw failed_constructor ();
	}
	_old_grid_type = e.grid_type ();
	_old_snap_mode = e.snap_mode ();
	_movable = !TempoMap::use ()->is_initial (m->meter ());
}

MeterMarkerDrag::~MeterMarkerDrag ()
{
	drop_own_marker ();
}

void
MeterMarkerDrag::drop_own_marker ()
{
	if (!_own_marker) {
		return;
	}
	// After the swap the drag's grabbed item belongs to the private marker, so it is ungrabbed and
	// forgotten before the delete, or _item would dangle. Clearing _own_marker makes a later call,
	// such as the destructor's after a release, do nothing.
	if (_item == &_own_marker->the_item ()) {
		_item->ungrab ();
		_item = nullptr;
	}
	delete _own_marker;
	_own_marker = nullptr;
}

timepos_t
MeterMarkerDrag::grabbed_point_time () const
{
	return _marker->meter ().time ();
}

void
MeterMarkerDrag::start_grab (GdkEvent* e, Gdk::Cursor* c)
{
	TempoMapMarkerDrag::start_grab (e, c);
	show_verbose_cursor_time (adjusted_current_time (e, true));
}

void
MeterMarkerDrag::motion (GdkEvent* e, bool first_move)
{
	if (first_move && _editor.meter_group ()) {
		/* the drag holds a marker of its own: the bar's markers may be
		 * made again from the map while it is edited */
		MeterPoint const& m = _marker->meter ();
		_own_marker = new MeterMarker (_editor, *_editor.meter_group (), "meter marker", MeterMarker::label_for (m), m);
		_marker = _own_marker;
		swap_grab (&_own_marker->the_item (), nullptr, m.time ());
		_own_marker->hide ();
	}
	if (first_move) {
		keep_state_before ();
		// The grid changes before the position is computed below, so the first move already uses
		// bars.
		_editor.set_grid_type (Editing::GridTypeBar);
		_editor.set_snap_mode (Editing::SnapMagnetic);
	}
	// This return follows the first-move setup, so restoring the grid at the end is also right for
	// an immovable meter.
	if (!_movable) {
		return;
	}
	const timepos_t pos = adjusted_current_time (e, false);
	if (_map->move_meter (_marker->meter (), pos, false)) {
		_editor.mid_tempo_change (Editor::MeterEdit);
		// The time shown is where the meter landed in the map, not where the pointer is.
		show_verbose_cursor_time (_marker->meter ().time ());
		_editor.set_snapped_cursor_position (timepos_t (superclock_to_samples (_marker->meter ().sclock (), (int) _editor.session ()->sample_rate ())));
	}
}

void
MeterMarkerDrag::restore_grid ()
{
	_editor.set_grid_type (_old_grid_type);
	_editor.set_snap_mode (_old_snap_mode);
}

void
MeterMarkerDrag::finished (GdkEvent*, bool movement_occurred)
{
	if (!movement_occurred) {
		// The position is copied before the edit is dropped; the meter to open is then looked up
		// in the map in use, not taken from the abandoned one.
		const superclock_t at = _marker->meter ().sclock ();
		_editor.abort_tempo_map_edit ();
		if (_double_click) {
			_editor.edit_meter_section (TempoMap::use ()->meter_at (at));
		}
		return;
	}
	restore_grid ();
	tempo_drag_commit (_editor, _map, _before_state.get (), _("move time signature"), _("move time signature"), false);
	drop_own_marker ();
}

void
MeterMarkerDrag::aborted (bool movement_occurred)
{
	TempoMapMarkerDrag::aborted (movement_occurred);
	// This must precede drop_own_marker, because _marker may be the private marker deleted there.
	_marker->set_position (_marker->meter ().time ());
	if (movement_occurred) {
		restore_grid ();
		drop_own_marker ();
	}
}

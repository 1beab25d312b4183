/*
 * Pointer steps add up to a speed offset, and on each motion the map recomputes the twist for the
 * focus tempo's initial speed plus that offset. The initial speed is taken in the constructor,
 * before the edit, so the target never builds on a tempo that an earlier motion has already
 * changed.
 */
#include "zelt/xml.h"

#include "canvas/container.h"

#include "temporal/tempo_command.h"

#include "velmor/session/session.h"

#include "text/i18n.h"

#include "editing/editor/editor.h"
#include "editing/tempo/mapping_twist_drag.h"
#include "editing/tempo/tempo_marker_drag.h"

using namespace Temporal;

// The three points are kept as addresses, so they must stay alive while the drag runs; the before
// state is copied and need not.
MappingTwistDrag::MappingTwistDrag (Editor& e, VelmorCanvas::Item* i, TempoMap::WritableSharedPtr& map, TempoPoint const& prev,
                                    TempoPoint const& focus, TempoPoint const& next, XMLNode const& before, bool ramped)
	: EditorDrag (e, i, BeatTime, e.get_trackview_group (), true)
	, _prev (&prev)
	, _focus (&focus)
	, _next (&next)
	, _map (map)
	, _delta (0)
	, _initial_focus_bpm (tempo_drag_npm (focus.superclocks_per_note_type ()))
	, _before_state (new XMLNode (before))
	, _do_ramp (ramped)
{
}

MappingTwistDrag::~MappingTwistDrag ()
{
}

void
MappingTwistDrag::setup_pointer_offset ()
{
	_pointer_offset = tempo_drag_grid_offset (_editor, _unsnapped_grab_time);
}

void
MappingTwistDrag::motion (GdkEvent*, bool)
{
	// Only the step since the last event is added: 75 pixels left at 100 samples per pixel is 7500
	// / 3750 = 2, so a focus of 120 becomes 122.
	_delta += (_last_pointer_x - current_pointer_x ()) * _editor.samples_per_pixel () * (1.0 / 3750.0);
	const double bpm = _initial_focus_bpm + _delta;
	if (_do_ramp) {
		_map->ramped_twist_tempi (*_prev, *_focus, *_next, bpm);
	} else {
		_map->constant_twist_tempi (*_prev, *_focus, *_next, bpm);
	}
	_editor.mid_tempo_change (Editor::MappingEdit);
}

void
MappingTwistDrag::finished (GdkEvent*, bool)
{
	mapping_drag_commit (_editor, _map, *_before_state, _("twist tempo"));
}

void
MappingTwistDrag::aborted (bool)
{
	_editor.session ()->abort_reversible_command ();
	_editor.abort_tempo_mapping ();
}

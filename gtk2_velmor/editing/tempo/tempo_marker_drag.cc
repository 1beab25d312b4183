/*
 * Moves a tempo marker or changes its speed on a writable copy of the map, and holds the
 * arithmetic and commit steps shared with other tempo drags. The grab opens the copy, the first
 * motion keeps its state, and later motions edit it and refresh the editor. The release hands both
 * states to tempo_drag_commit, which publishes the copy or drops it.
 */
#include <cmath>
#include <cstdio>

#include "zelt/failed_constructor.h"
#include "zelt/xml.h"

#include "canvas/container.h"

#include "temporal/tempo_command.h"

#include "velmor/session/session.h"

#include "zedor2ezu/keyboard.h"

#include "text/i18n.h"

#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/tempo/metric_marker.h"
#include "editing/tempo/tempo_marker_drag.h"

using namespace Temporal;

// Divides the superclock ticks of a minute by those of one note: a note lasting half a second
// gives 120. The argument must not be zero.
double
tempo_drag_npm (superclock_t scpnt)
{
	return (double) superclock_ticks_per_second () * 60.0 / (double) scpnt;
}

timecnt_t
tempo_drag_grid_offset (Editor& e, timepos_t const& grab)
{
	// With four divisions to the beat, a grab at beat 2.6 rounds down to 2.5 and the offset is
	// 0.1. A grid without beat divisions falls back to four.
	Beats b = grab.beats ();
	if (b < Beats ()) {
		b = Beats ();
	}
	const int div = e.get_grid_beat_divisions (e.grid_type ());
	b = b.round_to_subdivision (div > 0 ? div : 4, RoundDownAlways);
	return timepos_t (b).distance (grab);
}

Tempo
tempo_drag_tempo (double npm, int note_type)
{
	// Start and end get the same speed and the same rounded tick count, which makes the tempo
	// constant. npm is a divisor and must be above zero.
	const superclock_t sc = (superclock_t) std::llround ((double) superclock_ticks_per_second () * 60.0 / npm);
	return Tempo (npm, npm, sc, sc, note_type, false, false);
}

std::string
tempo_drag_text (double npm)
{
	char buf[64];
	snprintf (buf, sizeof (buf), "%.3f", npm);
	return std::string (_("Tempo: ")) + buf;
}

void
tempo_drag_commit (Editor& editor, TempoMap::WritableSharedPtr& map, XMLNode const* before, std::string const& op,
                   std::string const& command, bool with_update)
{
	std::unique_ptr<XMLNode> after (&map->get_state ());
	if (!before || *after == *before) {
		editor.abort_tempo_map_edit ();
		return;
	}
	VELMOR::Session* s = editor.session ();
	editor._commit_tempo_map_edit (map, with_update);
	s->begin_reversible_command (op);
	s->add_command (new TempoCommand (command, before, after.get ()));
	s->commit_reversible_command ();
}

void
mapping_drag_commit (Editor& editor, TempoMap::WritableSharedPtr& map, XMLNode const& before, std::string const& command)
{
	// Opens no undo step of its own: the caller must have begun one, which is closed here on both
	// paths.
	VELMOR::Session* s = editor.session ();
	std::unique_ptr<XMLNode> after (&map->get_state ());
	if (*after == before) {
		editor.abort_tempo_mapping ();
		s->abort_reversible_command ();
		return;
	}
	s->add_command (new TempoCommand (command, &before, after.get ()));
	editor.commit_tempo_mapping (map);
	s->commit_reversible_command ();
}

TempoMarkerDrag::TempoMarkerDrag (Editor& e, VelmorCanvas::Item* i, TempoMarker* m)
	: TempoMapMarkerDrag (e, i, true)
	, _marker (m)
{
	// The tempo of a bars-and-beats point is refused by throwing, so creating this drag can fail.
	if (dynamic_cast<MusicTimePoint const*> (&m->tempo ())) {
		throw failed_constructor ();
	}
	_movable = !TempoMap::use ()->is_initial (m->tempo ());
	_grab_bpm = tempo_drag_npm (m->tempo ().superclocks_per_note_type ());
}

timepos_t
TempoMarkerDrag::grabbed_point_time () const
{
	return _marker->tempo ().time ();
}

void
TempoMarkerDrag::start_grab (GdkEvent* e, Gdk::Cursor* c)
{
	TempoMapMarkerDrag::start_grab (e, c);
	show_verbose_cursor_time (adjusted_current_time (e, true));
}

void
TempoMarkerDrag::motion (GdkEvent* e, bool first_move)
{
	if (first_move) {
		keep_state_before ();
	}
	/* the marker points into the writable copy now */
	TempoPoint const& t (_marker->tempo ());
	if (Zedor2ezu::Keyboard::modifier_state_equals (e->motion.state, Zedor2ezu::Keyboard::PrimaryModifier)) {
		// Works from the speed and pointer position at the grab, so repeated motions do not add
		// up: grabbed at 120, a pointer 10 pixels to the left gives 122.
		const double bpm = std::max (1.5, _grab_bpm + (_grab_x - current_pointer_x ()) * 0.2);
		_map->change_tempo (t, tempo_drag_tempo (bpm, t.note_type ()));
		_editor.mid_tempo_change (Editor::TempoEdit);
		show_verbose_cursor_text (tempo_drag_text (bpm));
		return;
	}
	// The initial tempo stays in place, though the branch above can still change its speed.
	if (!_movable) {
		return;
	}
	const timepos_t pos = adjusted_current_time (e, true);
	if (_map->move_tempo (t, pos, false)) {
		_editor.mid_tempo_change (Editor::TempoEdit);
		show_verbose_cursor_time (_marker->tempo ().time ());
	}
}

void
TempoMarkerDrag::finished (GdkEvent*, bool movement_occurred)
{
	if (!movement_occurred) {
		// The position is read before the abort because the marker's tempo belongs to the copy;
		// the section to edit is then looked up again in the current map.
		const superclock_t at = _marker->tempo ().sclock ();
		_editor.abort_tempo_map_edit ();
		if (_double_click) {
			TempoMap::SharedPtr map (TempoMap::use ());
			_editor.edit_tempo_section (map->tempo_at (at));
		}
		return;
	}
	/* (the initial tempo does not move: nothing to record) */
	tempo_drag_commit (_editor, _map, _before_state.get (), _("move tempo mark"), _("move tempo"), false);
}

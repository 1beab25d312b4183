/*
 * A drag works on a writable copy of the tempo map that start_grab takes from the editor. Each
 * motion rewrites one tempo in that copy and lets the editor redraw; the release either commits
 * the copy with an undo command or gives it up.
 */
#include <algorithm>

#include "zelt/xml.h"

#include "canvas/container.h"

#include "temporal/tempo_command.h"

#include "velmor/session/session.h"

#include "text/i18n.h"

#include "editing/editor/editor.h"
#include "editing/tempo/tempo_curve_drag.h"
#include "editing/tempo/tempo_marker_drag.h"

using namespace Temporal;

TempoCurveDrag::TempoCurveDrag (Editor& e, VelmorCanvas::Item* i, TempoPoint const* t)
	: EditorDrag (e, i, BeatTime, e.get_trackview_group (), true)
	, _tempo_at (t ? t->sclock () : 0)
	, _have_tempo (t != 0)
	, _tempo (0)
	, _grab_bpm (0)
{
}

TempoCurveDrag::~TempoCurveDrag ()
{
}

void
TempoCurveDrag::start_grab (GdkEvent* e, Gdk::Cursor* c)
{
	Drag::start_grab (e, c);
	_map = _editor.begin_tempo_map_edit ();
	/* the tempo of the writable copy: the point at the curve's start */
	_tempo = _have_tempo ? &_map->tempo_at (_tempo_at) : &_map->tempo_at (_unsnapped_grab_time);
	_grab_bpm = tempo_drag_npm (_tempo->superclocks_per_note_type ());
}

void
TempoCurveDrag::motion (GdkEvent*, bool first_move)
{
	if (first_move) {
		// Taken before the first change_tempo, so that undo has the untouched map; the unique_ptr
		// takes over the node.
		_before_state.reset (&_map->get_state ());
	}
	// Always reckoned from the tempo at the grab, so steps do not add up: grabbed at 120, a
	// pointer 50 pixels to the left gives 130.
	const double bpm = std::max (1.5, _grab_bpm + (_grab_x - current_pointer_x ()) * 0.2);
	_map->change_tempo (*_tempo, tempo_drag_tempo (bpm, _tempo->note_type ()));
	show_verbose_cursor_text (tempo_drag_text (bpm));
	_editor.mid_tempo_change (Editor::TempoEdit);
}

void
TempoCurveDrag::finished (GdkEvent*, bool movement_occurred)
{
	std::unique_ptr<XMLNode> after;
	if (movement_occurred) {
		after.reset (&_map->get_state ());
	}
	// A drag brought back to its starting tempo leaves equal states, so it ends without an undo
	// step.
	if (!movement_occurred || !_before_state || *after == *_before_state) {
		_editor.abort_tempo_map_edit ();
		if (!movement_occurred) {
			/* a click, on the bar or on a curve: a new tempo there */
			timepos_t where (std::max<samplepos_t> (0, _grab_time.samples ()));
			_editor.snap_to (where, RoundNearest, SnapToAny_Visual);
			_editor.mouse_add_new_tempo_event (where);
		}
		return;
	}
	VELMOR::Session* s = _editor.session ();
	_editor._commit_tempo_map_edit (_map, false);
	s->begin_reversible_command (_("change tempo"));
	s->add_command (new TempoCommand (_("change tempo"), _before_state.get (), after.get ()));
	s->commit_reversible_command ();
}

void
TempoCurveDrag::aborted (bool)
{
	_editor.abort_tempo_map_edit ();
}

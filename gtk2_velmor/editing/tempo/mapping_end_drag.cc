/*
 * Each motion computes one speed from the pointer's total distance to the grab point, writes it
 * into the writable map as a constant tempo and reports the change through mid_tempo_change. The
 * speed at the grab is read once in start_grab, before any motion alters that tempo. The state
 * passed to the constructor is copied, so that the release can hand it to mapping_drag_commit
 * beside the edited map.
 */
#include <algorithm>
#include <cstdio>

#include "zelt/xml.h"

#include "canvas/container.h"

#include "temporal/tempo_command.h"

#include "velmor/session/session.h"

#include "text/i18n.h"

#include "editing/editor/editor.h"
#include "editing/tempo/mapping_end_drag.h"
#include "editing/tempo/tempo_marker_drag.h"

using namespace Temporal;

MappingEndDrag::MappingEndDrag (Editor& e, VelmorCanvas::Item* i, TempoMap::WritableSharedPtr& map, TempoPoint const& tempo,
                                TempoPoint const& other, XMLNode const& before)
	: EditorDrag (e, i, BeatTime, e.get_trackview_group (), true)
	, _tempo (&tempo)
	, _other_tempo (&other)
	, _grab_bpm (0)
	, _map (map)
	, _before_state (new XMLNode (before))
{
}

MappingEndDrag::~MappingEndDrag ()
{
}

void
MappingEndDrag::setup_pointer_offset ()
{
	_pointer_offset = tempo_drag_grid_offset (_editor, _unsnapped_grab_time);
}

void
MappingEndDrag::start_grab (GdkEvent* e, Gdk::Cursor* c)
{
	Drag::start_grab (e, c);
	_grab_bpm = tempo_drag_npm (_tempo->superclocks_per_note_type ());
	char buf[128];
	std::string text;
	TempoPoint const* prev = _map->previous_tempo (*_tempo);
	// The end speed belongs to the previous section, so it needs a predecessor as well as a
	// continuing tempo.
	if (_tempo->continuing () && prev) {
		snprintf (buf, sizeof (buf), "%.3f", prev->end_note_types_per_minute ());
		text = std::string (_("end: ")) + buf + "\n";
	}
	snprintf (buf, sizeof (buf), "%.3f", _grab_bpm);
	text += std::string (_("start: ")) + buf;
	show_verbose_cursor_text (text);
}

void
MappingEndDrag::motion (GdkEvent*, bool)
{
	// With a grab at 120 and the pointer 50 pixels to the left at 1000 samples per pixel, 50 *
	// 1000 * 0.0004 adds 20 and gives 140. Measuring from _grab_x means that overshooting a limit
	// leaves no residue when the pointer comes back.
	double bpm = _grab_bpm + (_grab_x - current_pointer_x ()) * _editor.samples_per_pixel () * 0.0004;
	bpm = std::min (300.0, std::max (3.0, bpm));
	const Tempo t (tempo_drag_tempo (bpm, _tempo->note_type ()));
	_map->change_tempo (*_tempo, t);
	// Both pointers may name the same point; comparing superclocks avoids changing it twice.
	if (_other_tempo->sclock () != _tempo->sclock ()) {
		_map->change_tempo (*_other_tempo, t);
	}
	_editor.mid_tempo_change (Editor::MappingEdit);
}

void
MappingEndDrag::finished (GdkEvent*, bool)
{
	/* (nothing stretched: no step) */
	mapping_drag_commit (_editor, _map, *_before_state, _("stretch tempo"));
}

void
MappingEndDrag::aborted (bool)
{
	_editor.session ()->abort_reversible_command ();
	_editor.abort_tempo_mapping ();
}

/*
 * Opens an edit of the tempo map at the grab and drops it on abort; committing is left to the
 * derived drags.
 */
#include "zelt/xml.h"

#include "canvas/container.h"

#include "editing/editor/editor.h"
#include "editing/tempo/tempo_map_marker_drag.h"

TempoMapMarkerDrag::TempoMapMarkerDrag (Editor& e, VelmorCanvas::Item* i, bool hides_snapped_cursor)
	: TimelinePointDrag (e, i, Temporal::BeatTime, e.get_trackview_group (), hides_snapped_cursor)
{
}

TempoMapMarkerDrag::~TempoMapMarkerDrag ()
{
}

void
TempoMapMarkerDrag::start_grab (GdkEvent* e, Gdk::Cursor* c)
{
	Drag::start_grab (e, c);
	_map = _editor.begin_tempo_map_edit ();
}

// Needs the copy that start_grab took, and must run before the first change to it.
void
TempoMapMarkerDrag::keep_state_before ()
{
	_before_state.reset (&_map->get_state ());
}

void
TempoMapMarkerDrag::aborted (bool)
{
	_editor.abort_tempo_map_edit ();
}

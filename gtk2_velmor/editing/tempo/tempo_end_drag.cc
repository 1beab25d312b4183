/*
 * Shows the speeds that meet at a tempo marker while it is held, with the curves they belong to
 * highlighted. The constructor opens a map edit and takes the marker's tempo from the copy. After
 * that start_grab decides whether the drag is valid and highlights, motion refreshes the text, and
 * both endings remove the highlight and drop the edit.
 */
#include <cstdio>

#include "zelt/xml.h"

#include "canvas/container.h"

#include "velmor/session/session.h"

#include "text/i18n.h"

#include "editing/editor/editor.h"
#include "editing/tempo/metric_marker.h"
#include "editing/tempo/tempo_end_drag.h"

using namespace Temporal;

namespace {

/* the tempo in force one sample before a point */
TempoPoint const&
tempo_before (TempoMap const& map, TempoPoint const& t, samplecnt_t sr)
{
	// Steps back one sample so that a tempo starting exactly at the point is left out: at 48000 Hz
	// a point at 2 s is sample 96000, and the search runs at 95999. With no earlier tempo the
	// map's first is returned, so the map must hold at least one.
	const samplepos_t s = superclock_to_samples (t.sclock (), (int) sr) - 1;
	const superclock_t sc = samples_to_superclock (s, (int) sr);
	TempoPoint const* last = map.tempos ().front ();
	for (TempoPoint const* p : map.tempos ()) {
		if (p->sclock () < sc) {
			last = p;
		}
	}
	return *last;
}

} // namespace

TempoEndDrag::TempoEndDrag (Editor& e, VelmorCanvas::Item* i, TempoMarker* m)
	: TimelinePointDrag (e, i, BeatTime, e.get_trackview_group (), true)
	, _drag_valid (true)
	, _highlighted (false)
{
	_map = e.begin_tempo_map_edit ();
	/* the marker now points into the copy */
	_tempo = &m->tempo ();
	_grab_qn = _tempo->beats ();
}

timepos_t
TempoEndDrag::grabbed_point_time () const
{
	return timepos_t (_grab_qn);
}

std::string
TempoEndDrag::text () const
{
	char buf[64];
	std::string t;
	if (_map->previous_tempo (*_tempo)) {
		snprintf (buf, sizeof (buf), "%.3f", tempo_before (*_map, *_tempo, _editor.session ()->sample_rate ()).end_note_types_per_minute ());
		t = std::string (_("end: ")) + buf + "\n";
	}
	if (_tempo->continuing ()) {
		snprintf (buf, sizeof (buf), "%.3f", _tempo->note_types_per_minute ());
		t += std::string (_("start: ")) + buf;
	}
	return t;
}

void
TempoEndDrag::start_grab (GdkEvent* e, Gdk::Cursor* c)
{
	Drag::start_grab (e, c);
	// A marker locked to a meter gets no highlight and no text, and motion then does nothing.
	if (_tempo->locked_to_meter ()) {
		_drag_valid = false;
		return;
	}
	if (TempoPoint const* p = _map->previous_tempo (*_tempo)) {
		_editor.tempo_curve_selected (p, true);
		_highlighted = true;
	}
	if (_tempo->continuing ()) {
		_editor.tempo_curve_selected (_tempo, true);
		_highlighted = true;
	}
	show_verbose_cursor_text (text ());
}

void
TempoEndDrag::motion (GdkEvent*, bool first_move)
{
	if (!_drag_valid) {
		return;
	}
	if (first_move && !_map->previous_tempo (*_tempo)) {
		_drag_valid = false;
		return;
	}
	_editor.mid_tempo_change (Editor::TempoEdit);
	show_verbose_cursor_text (text ());
}

// Must run before the edit is dropped, since _tempo points into the copy; the flag makes a second
// call do nothing.
void
TempoEndDrag::unhighlight ()
{
	if (!_highlighted) {
		return;
	}
	_highlighted = false;
	if (TempoPoint const* p = _map->previous_tempo (*_tempo)) {
		_editor.tempo_curve_selected (p, false);
	}
	_editor.tempo_curve_selected (_tempo, false);
}

void
TempoEndDrag::finished (GdkEvent*, bool)
{
	/* the drag shows the speeds and changes none: nothing to record */
	unhighlight ();
	_editor.abort_tempo_map_edit ();
}

void
TempoEndDrag::aborted (bool)
{
	unhighlight ();
	_editor.abort_tempo_map_edit ();
}

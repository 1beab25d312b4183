/* Events on the note items of the editor's note views: a button-1 press on
 * a note starts the note drag, or the resize drag when the note is wide
 * enough and the pointer is near one of its ends; the motion and release of
 * the grabbed note feed and end the drag; a button-3 release opens the
 * note's menu, and the delete click removes the note. And the editor's cut, copy,
 * delete and paste of notes. */

#include "canvas/item.h"
#include "zedor2ezu/keyboard.h"
#include "velmor/session/operations.h"
#include "velmor/session/session.h"

#include "text/i18n.h"
#include "editing/context/paste_context.h"
#include "editing/notes/midi_cut_buffer.h"
#include "editing/midi/midi_region_view.h"
#include "editing/midi/midi_stream_view.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/context/selection.h"

#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/notes/note_base.h"
#include "editing/drags/note_drag.h"
#include "editing/drags/note_resize_drag.h"

bool
Editor::canvas_note_event (GdkEvent* ev, VelmorCanvas::Item* item)
{
	if (internal_editing () && item && !_drags->active () && (ev->type == GDK_BUTTON_PRESS || ev->type == GDK_BUTTON_RELEASE)
	    && Zedor2ezu::Keyboard::is_delete_event (&ev->button)) {
		/* the delete click: taken at the press, the note goes at the release */
		if (ev->type == GDK_BUTTON_RELEASE) {
			remove_midi_note (item, ev);
		}
		return true;
	}
	return EditingContext::canvas_note_event (ev, item);
}

void
Editor::remove_midi_note (VelmorCanvas::Item* item, GdkEvent*)
{
	NoteBase* note = item ? static_cast<NoteBase*> (item->get_data ("notebase")) : nullptr;
	if (!note) {
		return;
	}
	note->midi_view ().delete_note (note->note ());
}

namespace {

/* the MIDI region views of every visible MIDI row, in row order */
std::vector<MidiRegionView*>
note_views_of (TrackViewList const& rows)
{
	std::vector<MidiRegionView*> views;
	for (TimeAxisView* tv : rows) {
		MidiTimeAxisView* mtv = dynamic_cast<MidiTimeAxisView*> (tv);
		if (!mtv || tv->hidden () || !mtv->midi_view ()) {
			continue;
		}
		for (RegionView* rv : mtv->midi_view ()->region_views ()) {
			if (MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv)) {
				views.push_back (mrv);
			}
		}
	}
	return views;
}

/* the selected MIDI regions and the views showing a note selection */
std::vector<MidiRegionView*>
selected_note_views (TrackViewList const& rows, Selection const& sel)
{
	std::vector<MidiRegionView*> views;
	for (MidiRegionView* v : note_views_of (rows)) {
		if (!v->selection ().empty () || sel.selected (v)) {
			views.push_back (v);
		}
	}
	return views;
}

} /* namespace */

void
Editor::delete_selected_notes ()
{
	/* each deleting its notes in a step of its own */
	for (MidiRegionView* v : selected_note_views (track_views, *selection)) {
		v->delete_selection ();
	}
}

void
Editor::cut_copy_midi (Editing::CutCopyOp op)
{
	if (!_session) {
		return;
	}
	Temporal::timepos_t earliest = Temporal::timepos_t::max (Temporal::BeatTime);
	const std::vector<MidiRegionView*> views = selected_note_views (track_views, *selection);
	for (MidiRegionView* v : views) {
		for (NoteBase* nb : v->selection ()) {
			/* the earliest selected note's time on the timeline */
			earliest = std::min (earliest, v->source_beats_to_timeline (nb->note ()->time ()));
		}
		v->cut_copy_clear (op);
		_last_cut_copy_source_track = &v->get_time_axis_view ();
	}
	if (!selection->points.empty ()) {
		cut_copy_points (op, earliest == Temporal::timepos_t::max (Temporal::BeatTime) ? Temporal::timepos_t (Temporal::BeatTime) : earliest);
		if (op == Editing::Delete || op == Editing::Cut) {
			selection->clear_points ();
		}
	}
}

bool
Editor::paste_notes (Temporal::timepos_t const& where, float times)
{
	if (!_session || !internal_editing () || cut_buffer->midi_notes.empty ()) {
		return false;
	}
	/* into the selected MIDI region views, else those showing a note selection */
	std::vector<MidiRegionView*> views;
	for (MidiRegionView* v : note_views_of (track_views)) {
		if (selection->selected (v)) {
			views.push_back (v);
		}
	}
	if (views.empty ()) {
		for (MidiRegionView* v : note_views_of (track_views)) {
			if (!v->selection ().empty ()) {
				views.push_back (v);
			}
		}
	}
	if (views.empty ()) {
		return false;
	}
	Temporal::timepos_t pos = where;
	if (pos == Temporal::timepos_t::max (pos.time_domain ())) {
		pos = region_op_position ();
	}
	if (pos != _last_paste_pos) {
		_paste_count = 0;
		_last_paste_pos = pos;
	}
	PasteContext ctx (_paste_count, times, ItemCounts (), false);
	_session->begin_reversible_command (VELMOR::Operations::paste);
	bool pasted = false;
	for (MidiRegionView* v : views) {
		pasted = v->paste (pos, *cut_buffer, ctx) || pasted;
	}
	_session->commit_reversible_command ();
	if (pasted) {
		++_paste_count;
	}
	return true;
}

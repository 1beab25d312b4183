/*
 * Turns notes played into a track, or sent by the step-entry window, into notes of one MIDI
 * region, and keeps the insert point they go to. start_step_editing() takes the edit point, finds
 * or makes the region and then works out the insert point, in that order because each step uses
 * the result of the one before. Notes from either source meet in step_add_note(), which writes
 * through the region's view and then advances or, in chord mode, stays put. step_entry_done()
 * tells the track that entry is over; stop_step_editing() hides window and cursor and drops the
 * region.
 */
#include "temporal/tempo_map.h"

#include "zelt/event_loop.h"

#include "velmor/media/midi_region.h"
#include "velmor/media/playlist.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "editing/editor/public_editor.h"
#include "editing/midi/midi_region_view.h"
#include "editing/midi/midi_stream_view.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/midi_tools/step_editor.h"
#include "editing/midi_tools/step_entry.h"

using namespace Temporal;

StepEditor::StepEditor (PublicEditor& e, std::shared_ptr<VELMOR::MidiTrack> t, MidiTimeAxisView& row)
	: _insert_pos (Beats ())
	, _edit_region_view (nullptr)
	, _triplet_countdown (0)
	, _chord_mode (false)
	, _editor (e)
	, _track (t)
	, _row (row)
{
	_event_buffer.reserve (32);
	_track->PlaylistChanged.connect (*this, ZELT::invalidator (*this), [this] () { playlist_changed (); }, ZELT::EventLoop::get_event_loop_for_thread ());
	// The signal reports later changes only, so the playlist the track already has is hooked up by
	// hand.
	playlist_changed ();
}

StepEditor::~StepEditor ()
{
	// Cut first: forget_step_editor() hides the window, and the hide signal would otherwise run
	// step_entry_done() on an object being destroyed.
	_entry_delete_connection.disconnect ();
	_entry_hide_connection.disconnect ();
	/* the window lets go of this editor without calling back into it: its
	 * row and track are going */
	if (StepEntry* se = StepEntry::existing ()) {
		se->forget_step_editor (this);
	}
}

std::string
StepEditor::name () const
{
	return _track->name ();
}

void
StepEditor::take_edit_point ()
{
	timepos_t p = _editor.get_preferred_edit_position (Editing::EDIT_IGNORE_NONE, false, true);
	// Rebuilt from beats so that the insert position is kept in musical time, whatever time domain
	// the editor answers in.
	_insert_pos = timepos_t (p.beats ());
}

MidiRegionView*
StepEditor::view ()
{
	/* looked up each time: the lane makes and deletes its views on its own
	 * (a view kept from before may be gone, as at the session's end) */
	_edit_region_view = nullptr;
	if (_edit_region) {
		if (MidiStreamView* msv = _row.midi_view ()) {
			_edit_region_view = dynamic_cast<MidiRegionView*> (msv->find_view (_edit_region));
		}
	}
	return _edit_region_view;
}

void
StepEditor::move_cursor ()
{
	if (MidiRegionView* v = view ()) {
		v->move_step_edit_cursor (_beat_pos);
	}
}

// Sets no upper limit, unlike move_step_edit_beat_pos(), so entry can run past the region's
// present end.
void
StepEditor::advance (Beats d)
{
	_beat_pos += d;
	move_cursor ();
}

// Expects _insert_pos to be fresh from take_edit_point(). A top region that isn't MIDI fails the
// cast and counts as none, so a new region is made over it. If no region lies at the point, an
// _edit_region still set is kept, which is why start_step_editing() clears it first.
void
StepEditor::prepare_step_edit_region ()
{
	std::shared_ptr<VELMOR::Playlist> pl = _track->playlist ();
	if (std::shared_ptr<VELMOR::Region> r = pl ? pl->top_region_at (_insert_pos) : std::shared_ptr<VELMOR::Region> ()) {
		_edit_region = std::dynamic_pointer_cast<VELMOR::MidiRegion> (r);
	}
	if (!_edit_region) {
		/* a bar's divisions, in beats, from the insert point */
		const int divisions = TempoMap::use ()->meter_at (_insert_pos).divisions_per_bar ();
		// In 4/4 this is four beats.
		const timecnt_t length (Beats (divisions, 0), _insert_pos);
		_edit_region = _row.add_region (_insert_pos, length, true);
	}
	_edit_region_view = nullptr;
	view ();
}

void
StepEditor::reset_step_edit_beat_pos ()
{
	if (!_edit_region) {
		return;
	}
	const timepos_t ep = _editor.get_preferred_edit_position (Editing::EDIT_IGNORE_NONE, false, false);
	// An edit point before the region would give a negative distance, so entry starts at the
	// region's first beat instead.
	if (ep <= _edit_region->position ()) {
		_beat_pos = Beats ();
	} else {
		_beat_pos = _edit_region->region_distance_to_region_beats (_edit_region->position ().distance (ep));
	}
	move_cursor ();
}

void
StepEditor::start_step_editing ()
{
	_triplet_countdown = 0;
	_chord_mode = false;
	_chord_length = Beats ();
	_last_note_pos = Beats ();
	// Dropped so that prepare_step_edit_region() looks at the new edit point and can't fall back
	// on the region of an earlier run.
	_edit_region.reset ();
	_edit_region_view = nullptr;
	_live_notes.reset ();
	_chord_notes.reset ();

	take_edit_point ();
	prepare_step_edit_region ();
	reset_step_edit_beat_pos ();

	StepEntry* se = StepEntry::instance ();
	// If the window served another track, this call ends that track's step editing before the
	// signals are connected here.
	se->set_step_editor (this);
	// On a restart the stored connections would be overwritten, leaving the old links in force
	// with no handle to cut them.
	_entry_delete_connection.disconnect ();
	_entry_hide_connection.disconnect ();
	_entry_delete_connection = se->signal_delete_event ().connect (sigc::mem_fun (*this, &StepEditor::step_entry_hidden), true);
	_entry_hide_connection = se->signal_hide ().connect (sigc::mem_fun (*this, &StepEditor::step_entry_done));

	if (MidiRegionView* v = view ()) {
		v->show_step_edit_cursor (_beat_pos);
		v->set_step_edit_cursor_width (se->note_length ());
	}
	se->present ();
}

void
StepEditor::stop_step_editing ()
{
	if (StepEntry* se = StepEntry::existing ()) {
		// When another track has taken the window over, it must stay up for that track.
		if (se->step_editor () == this) {
			se->hide ();
		}
	}
	// Must come before the region is dropped, because view() finds the view through _edit_region.
	if (MidiRegionView* v = view ()) {
		v->hide_step_edit_cursor ();
	}
	_edit_region.reset ();
	_edit_region_view = nullptr;
}

bool
StepEditor::step_entry_hidden (GdkEventAny*)
{
	step_entry_done ();
	return true; /* the window stays, hidden */
}

void
StepEditor::step_entry_done ()
{
	// Cut before the track is told, so that a window hidden in response doesn't call back into
	// this method.
	_entry_delete_connection.disconnect ();
	_entry_hide_connection.disconnect ();
	_track->set_step_editing (false);
}

// Empties the ring in one go. Each event updates _live_notes before it is filtered, so that the
// set of held keys is right when a release is judged. Note messages are three bytes long; others
// are tracked and then passed over. For a chord of three keys, the three note-ons stack at one
// point, the first two releases do nothing, and the third empties _live_notes and moves the insert
// point once.
void
StepEditor::check_step_edit ()
{
	VELMOR::MidiEventRing& ring = _track->step_edit_ring_buffer ();
	int64_t time;
	uint32_t type;
	for (;;) {
		const VELMOR::MidiEventRing::ReadResult r = ring.read (time, type, _event_buffer, max_event_size);
		if (r == VELMOR::MidiEventRing::Empty) {
			break;
		}
		if (r == VELMOR::MidiEventRing::Skipped) {
			continue;
		}
		uint8_t const* b = _event_buffer.data ();
		const size_t size = _event_buffer.size ();
		_live_notes.track (b, size);
		if (size != 3) {
			continue;
		}
		const uint8_t status = b[0] & 0xf0;
		// In MIDI a note-on with velocity 0 is a release, so it belongs to the branch below.
		if (status == 0x90 && b[2] != 0) {
			step_add_note (b[0] & 0x0f, b[1] & 0x7f, b[2] & 0x7f, Beats ());
		} else if ((status == 0x80 || status == 0x90) && _live_notes.empty () && view () && _chord_mode) {
			/* the chord's keys are all up: the next note comes after it */
			advance (_chord_length);
			_chord_notes.reset ();
		}
	}
}

int
StepEditor::step_add_note (uint8_t channel, uint8_t note, uint8_t velocity, Beats length)
{
	StepEntry* se = StepEntry::instance ();
	// Happens when the region was removed during entry, or when entry was never started; the
	// insert point is then taken anew from the edit point.
	if (!_edit_region) {
		take_edit_point ();
		prepare_step_edit_region ();
		reset_step_edit_beat_pos ();
		if (MidiRegionView* v = view ()) {
			v->show_step_edit_cursor (_beat_pos);
			v->set_step_edit_cursor_width (se->note_length ());
		}
	}
	MidiRegionView* v = view ();
	// Without a view there is nothing to write through, so the note is dropped and the insert
	// point stays.
	if (!_edit_region || !v) {
		return 0;
	}
	if (length == Beats ()) {
		length = se->note_length ();
	}
	channel &= 0x0f;
	note &= 0x7f;
	velocity &= 0x7f;

	if (MidiStreamView* msv = _row.midi_view ()) {
		if (note < msv->lowest_visible_note () || note > msv->highest_visible_note ()) {
			msv->maybe_extend_note_range (note);
			msv->set_note_visibility_range_style (MidiViewBackground::DataNoteRange);
		}
	}

	/* keep the note's end in sight */
	const samplepos_t end = _edit_region->region_beats_to_absolute_time (_beat_pos + length).samples ();
	const samplecnt_t page = _editor.current_page_samples ();
	if (end >= _editor.leftmost_sample () + page) {
		// Leaves the note's end a quarter page from the left edge. With a page of 48000 samples
		// and an end at 100000, the view starts at 88000.
		_editor.reset_x_origin (std::max<samplepos_t> (0, end - page / 4));
	}

	// Any move of the insert point starts a new chord, so pitches used at the old point may be
	// entered again.
	if (_beat_pos != _last_note_pos) {
		_chord_notes.reset ();
		_last_note_pos = _beat_pos;
	}

	// In chord mode a pitch already in the chord on this channel isn't written twice at the same
	// point. Outside chord mode each note is written.
	if (!_chord_mode || !_chord_notes.active (note, channel)) {
		/* the view counts notes from the start of the region's source */
		v->step_add_note (channel, note, velocity, _beat_pos + _edit_region->start ().beats (), length);
	}
	if (_chord_mode) {
		_chord_notes.add (note, channel);
	}

	// Runs 3, 2, 1 and then back to 3, never resting at 0, so step_edit_within_triplet() stays
	// true over any number of triplets until the mode is turned off.
	if (_triplet_countdown != 0 && --_triplet_countdown == 0) {
		_triplet_countdown = 3;
	}

	if (_chord_mode) {
		_chord_length = std::max (_chord_length, length);
	} else {
		advance (length);
	}
	v->set_step_edit_cursor_width (se->note_length ());
	return 0;
}

int
StepEditor::step_add_bank_change (uint8_t, uint8_t)
{
	return 0;
}

int
StepEditor::step_add_program_change (uint8_t, uint8_t)
{
	return 0;
}

void
StepEditor::step_edit_sustain (Beats length)
{
	if (MidiRegionView* v = view ()) {
		v->step_sustain (length);
	}
}

// Nothing is written to the region: a rest is just the insert point moving on. If a zero length is
// asked for and the grid has no length in beats, nothing moves.
void
StepEditor::step_edit_rest (Beats length)
{
	if (length == Beats ()) {
		bool ok = false;
		length = _editor.get_draw_length_as_beats (ok, _insert_pos);
		if (!ok) {
			return;
		}
	}
	if (view ()) {
		advance (length);
	}
}

void
StepEditor::move_step_edit_beat_pos (Beats offset)
{
	if (!view ()) {
		return;
	}
	if (offset > Beats ()) {
		// Keeps the point between zero and the region's length. Going back 2 beats from 1.5 gives
		// 0, not -0.5.
		_beat_pos = std::min (_beat_pos + offset, _edit_region->length ().beats ());
	} else if (offset < Beats ()) {
		const Beats back = -offset;
		_beat_pos = _beat_pos > back ? _beat_pos - back : Beats ();
	}
	move_cursor ();
}

void
StepEditor::step_edit_beat_sync ()
{
	_beat_pos = _beat_pos.round_up_to_beat ();
	move_cursor ();
}

void
StepEditor::step_edit_bar_sync ()
{
	if (!_row.session () || !view () || !_edit_region) {
		return;
	}
	TempoMap::SharedPtr tmap = TempoMap::use ();
	// Bars belong to the timeline, so the point goes from region beats to absolute time, up to the
	// bar, and back by taking off the region's start. In 4/4 with a region at beat 4, a point at
	// 1.5 lies at 5.5; the next bar is at 8, giving 4.
	const timepos_t at = _edit_region->region_beats_to_absolute_time (_beat_pos);
	const BBT_Argument here = tmap->bbt_at (at);
	const BBT_Time bar = tmap->meter_at (at).round_up_to_bar (here);
	const Beats q = tmap->quarters_at (BBT_Argument (here.reference (), bar));
	const Beats start = _edit_region->position ().beats ();
	_beat_pos = (q > start ? q - start : Beats ()).round_up_to_beat ();
	move_cursor ();
}

void
StepEditor::resync_step_edit_to_edit_point ()
{
	take_edit_point ();
	// Keeps the present region even if the edit point now lies elsewhere; a point before the
	// region becomes its start.
	if (_edit_region) {
		reset_step_edit_beat_pos ();
	}
}

void
StepEditor::resync_step_edit_position ()
{
	take_edit_point ();
}

void
StepEditor::set_step_edit_cursor_width (Beats w)
{
	if (MidiRegionView* v = view ()) {
		v->set_step_edit_cursor_width (w);
	}
}

void
StepEditor::step_edit_toggle_chord ()
{
	if (_chord_mode) {
		if (view ()) {
			advance (_chord_length);
			_chord_notes.reset ();
		}
		_chord_mode = false;
		_chord_length = Beats ();
	} else {
		// Chord and triplet modes exclude each other; step_edit_toggle_triplet() does the same the
		// other way round.
		_triplet_countdown = 0;
		_chord_mode = true;
		_chord_notes.reset ();
	}
}

void
StepEditor::step_to_next_chord ()
{
	if (view () && _chord_mode) {
		advance (_chord_length);
		_chord_notes.reset ();
	}
}

void
StepEditor::step_edit_toggle_triplet ()
{
	if (_triplet_countdown) {
		_triplet_countdown = 0;
	} else {
		_chord_mode = false;
		_triplet_countdown = 3;
	}
}

void
StepEditor::playlist_changed ()
{
	// The old playlist must be let go first, or removals from it would still be reported. A track
	// without a playlist stays unconnected.
	_region_removed_connection.disconnect ();
	if (std::shared_ptr<VELMOR::Playlist> pl = _track->playlist ()) {
		pl->RegionRemoved.connect (_region_removed_connection, ZELT::invalidator (*this),
		                           [this] (std::weak_ptr<VELMOR::Region> wr) { region_removed (wr); }, ZELT::EventLoop::get_event_loop_for_thread ());
	}
}

void
StepEditor::region_removed (std::weak_ptr<VELMOR::Region> wr)
{
	std::shared_ptr<VELMOR::Region> r = wr.lock ();
	// Other regions' removals are ignored. The lock can't fail for the edit region, since
	// _edit_region itself keeps it alive.
	if (r && r == _edit_region) {
		_edit_region.reset ();
		_edit_region_view = nullptr;
		// Marks that there is no insert point; step_add_note() sets a real one when it prepares
		// the next region.
		_beat_pos = Beats (-1, 0);
	}
}

/*
 * Keeps the clipboard's notes and stamps shifted copies of them into a caller's note diff; set
 * replaces the notes under the write lock, and paste_into reads them under the read lock.
 */
#include <algorithm>
#include <cmath>

#include "velmor/control/event_type_map.h"

#include "editing/notes/midi_cut_buffer.h"
#include "editing/notes/note_diff.h"

using Temporal::Beats;

MidiCutBuffer::MidiCutBuffer ()
	: Noktal::Sequence<Beats> (VELMOR::EventTypeMap::instance ())
{
}

MidiCutBuffer::~MidiCutBuffer ()
{
}

void
MidiCutBuffer::set (Notes const& notes)
{
	auto lm = write_lock ();
	set_notes (notes);
}

Beats
MidiCutBuffer::paste_into (NoteDiff& diff, Beats paste_start, unsigned paste_count, float times, Beats grid) const
{
	Beats last_end;
	auto lm = read_lock ();
	if (notes ().empty ()) {
		return last_end;
	}
	if (grid <= Beats ()) {
		grid = Beats (1, 0);
	}
	const Beats first = (*notes ().begin ())->time ();
	const Beats last = (*notes ().rbegin ())->end_time ();
	const int64_t g = grid.to_ticks ();
	/* at least one grid: material shorter than half a grid would round to
	 * nothing and every copy would land on the one before */
	const Beats span = Beats::ticks (std::max<int64_t> (g, (((last - first).to_ticks () + (g + 1) / 2) / g) * g));
	// With a grid of 1 beat, notes from beat 2 to 4.5 last 2.5 beats and round to a span of 3.
	// Pasting at beat 10 with paste_count 1 gives an offset of 11, so the first copy starts at 13.
	Beats offset = paste_start - first + Beats::ticks (span.to_ticks () * paste_count);

	const int reps = (int) std::floor (times);
	for (int k = 0; k < reps; ++k) {
		for (auto const& n : notes ()) {
			NotePtr c (new Noktal::Note<Beats> (*n));
			c->set_id (Noktal::next_event_id ());
			c->set_time (n->time () + offset);
			diff.add_note (c, true, false);
			last_end = c->end_time ();
		}
		offset = offset + span;
	}
	return last_end;
}

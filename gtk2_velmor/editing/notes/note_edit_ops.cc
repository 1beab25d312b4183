/*
 * Turns a list of notes and a wanted change into note-diff edits, and works out values for notes
 * about to be drawn. A whole edit tests the request, opens a command with diff.start, records into
 * it and applies it. Tests that can refuse the edit come before start, because start also begins a
 * reversible step that then has to be closed. drop_notes leaves that closing to its caller, while
 * add_shifted_copies and record_resize record into a command the caller has opened. Existing notes
 * change through the command; only a copying drop sets its notes directly.
 */
#include <algorithm>
#include <cstdio>
#include <limits>

#include "text/i18n.h"

#include "editing/notes/note_edit_ops.h"

using namespace VELMOR;
using Temporal::Beats;
typedef MidiModel::NoteDiffCommand Cmd;

namespace NoteEditOps {

bool
change_velocities (NoteDiff& diff, Notes const& sel, bool up, bool fine, bool allow_smush, bool all_together)
{
	if (sel.empty ()) {
		return false;
	}
	int step = fine ? 1 : 10;
	if (!up) {
		step = -step;
	}
	// Without smushing, one note that would leave the range refuses the whole edit, so the
	// differences between the notes survive: 125 stepped up by 10 would be 135, and nothing is
	// changed.
	if (!allow_smush) {
		for (auto const& n : sel) {
			const int v = n->velocity () + step;
			if (v < 0 || v > 127) {
				return false;
			}
		}
	}
	if (!diff.start (_("change velocities"), true)) {
		return false;
	}
	const int first_new = std::max (0, std::min (127, sel.front ()->velocity () + step));
	bool first = true;
	for (auto const& n : sel) {
		// The first note takes the step and the others take its resulting velocity, which
		// first_new holds with the same clamp as the recorder. Stepping 60, 80 and 100 up by 10
		// together gives 70 for each.
		if (all_together && !first) {
			diff.change_note_velocity (n, (int8_t) first_new, false);
		} else {
			diff.change_note_velocity (n, (int8_t) step, true);
		}
		first = false;
	}
	diff.apply (false, false, sel);
	return true;
}

bool
transpose (NoteDiff& diff, Notes const& sel, bool up, bool fine, bool allow_smush, int& lowest, int& highest)
{
	if (sel.empty ()) {
		return false;
	}
	int step = fine ? 1 : 12;
	if (!up) {
		step = -step;
	}
	if (!allow_smush) {
		for (auto const& n : sel) {
			const int v = n->note () + step;
			if ((up && v > 127) || (!up && v < 1)) {
				return false;
			}
		}
	}
	if (!diff.start (_("transpose"), true)) {
		return false;
	}
	for (auto const& n : sel) {
		const int nn = diff.change_note_note (n, (int8_t) step, true);
		// lowest and highest are only widened here, so the caller has to give them start values.
		// They take the numbers after clamping.
		lowest = std::min (lowest, nn);
		highest = std::max (highest, nn);
	}
	diff.apply (false, false, sel);
	return true;
}

void
change_note_lengths (NoteDiff& diff, Notes const& sel, Beats delta, bool start, bool end)
{
	if (!diff.start (_("change note lengths"), true)) {
		return;
	}
	for (auto const& n : sel) {
		if (start) {
			// A positive delta lengthens at either edge, hence the minus for the front. With delta
			// 0.25 and both edges, a note at beat 2 of length 1 gets start 1.75 and length 3 +
			// 0.25 - 1.75 = 1.5.
			diff.trim_note (n, -delta, end ? delta : Beats ());
		} else if (end) {
			diff.trim_note (n, Beats (), delta);
		}
	}
	diff.apply (false, false, sel);
}

bool
nudge_notes (NoteDiff& diff, Notes const& sel, Beats step)
{
	// The order matters: start is reached only with notes and a step that is not zero, so a
	// refused nudge begins no undo step.
	if (sel.empty () || step.is_zero () || !diff.start (_("nudge"), true)) {
		return false;
	}
	for (auto const& n : sel) {
		diff.change_note_time (n, step, true);
	}
	diff.apply (false, false, sel);
	return true;
}

bool
delete_notes (NoteDiff& diff, Notes const& sel, std::string const& name)
{
	if (!diff.start (name, true)) {
		return false;
	}
	for (auto const& n : sel) {
		diff.remove_note (n);
	}
	/* the deleted notes are no longer selected */
	diff.apply (false, false);
	return true;
}

bool
set_velocities_for_notes (NoteDiff& diff, Notes const& notes, std::vector<int> const& velocities)
{
	if (!diff.start (_("draw velocities"), true)) {
		return false;
	}
	bool changed = false;
	// Notes and velocities are paired by index, and the shorter list ends the loop.
	for (size_t i = 0; i < notes.size () && i < velocities.size (); ++i) {
		const int d = velocities[i] - notes[i]->velocity ();
		if (d != 0) {
			diff.change_note_velocity (notes[i], (int8_t) d, true);
			changed = true;
		}
	}
	// Applied as a part, so apply leaves the reversible step open and the next line commits it.
	// This happens even when no velocity differed, since start has begun the step by then.
	diff.apply (true, false, notes);
	diff.history ().commit_reversible_command ();
	return changed;
}

bool
set_velocity (NoteDiff& diff, Notes const& sel, NotePtr const& which, int velocity)
{
	if (sel.empty () || !which || which->velocity () == velocity) {
		return false;
	}
	// The change of this one note is given to the whole selection, each note clamped by itself.
	// Taking it from 64 to 80 makes the delta 16, so a note at 100 goes to 116 and one at 120
	// stops at 127.
	const int8_t delta = (int8_t) (velocity - which->velocity ());
	if (!diff.start (_("set velocities"), true)) {
		return false;
	}
	for (auto const& n : sel) {
		diff.change_note_velocity (n, delta, true);
	}
	diff.apply (false, false, sel);
	return true;
}

/* ---- chords */

bool
chord_is_selected (Notes const& sel)
{
	if (sel.size () < 3) {
		return false;
	}
	// Each start is compared with the first note's, not with its neighbour's, so the list needs no
	// order by time.
	const int64_t t0 = sel.front ()->time ().to_ticks ();
	for (auto const& n : sel) {
		if (std::llabs (n->time ().to_ticks () - t0) > chord_tolerance_ticks) {
			return false;
		}
	}
	return true;
}

namespace {

// Null for an empty list; among equal pitches the first in the list wins. highest_of keeps the
// same rules.
NotePtr
lowest_of (Notes const& sel)
{
	NotePtr r;
	for (auto const& n : sel) {
		if (!r || n->note () < r->note ()) {
			r = n;
		}
	}
	return r;
}

NotePtr
highest_of (Notes const& sel)
{
	NotePtr r;
	for (auto const& n : sel) {
		if (!r || n->note () > r->note ()) {
			r = n;
		}
	}
	return r;
}

bool
in_range (int n)
{
	return n >= 0 && n <= 127;
}

} /* namespace */

// The new note takes everything but its pitch from the lowest selected one: interval 7 over a
// lowest note of 60 gives 67. inside_open_command speaks of a reversible step the caller has open,
// not of a note-diff command, because start refuses while one of those is open. Null comes back
// when nothing was added.
NotePtr
add_semitone_interval (NoteDiff& diff, Notes const& sel, int interval, bool inside_open_command)
{
	if (sel.empty () || !diff.model ()) {
		return NotePtr ();
	}
	NotePtr base = lowest_of (sel);
	const int nn = base->note () + interval;
	if (!in_range (nn)) {
		return NotePtr ();
	}
	NotePtr note (new Noktal::Note<Beats> (base->channel (), base->time (), base->length (), (uint8_t) nn, base->velocity ()));
	{
		// The read lock covers just this look-up and is released before the command is applied.
		auto lm = diff.model ()->read_lock ();
		if (diff.model ()->contains (note)) {
			return NotePtr ();
		}
	}
	if (!diff.start (_("add interval"), !inside_open_command)) {
		return NotePtr ();
	}
	diff.add_note (note, true, false);
	diff.apply (inside_open_command, false, sel);
	return note;
}

bool
invert_selected_chord (NoteDiff& diff, Notes const& sel, bool up)
{
	if (!chord_is_selected (sel)) {
		return false;
	}
	NotePtr lo = lowest_of (sel);
	NotePtr hi = highest_of (sel);
	// Enough octaves to carry the moved note past the other end of the chord. For 60, 64, 67 the
	// span 7 gives 7 / 12 + 1 = 1, so up moves 60 to 72 and down moves 67 to 55. A span of 16
	// gives 2 octaves, and 60 moves to 84, above 76.
	const int octaves = std::abs (hi->note () - lo->note ()) / 12 + 1;
	const int nn = up ? lo->note () + 12 * octaves : hi->note () - 12 * octaves;
	/* an inversion that would leave the MIDI range is refused */
	if (!in_range (nn)) {
		return false;
	}
	if (!diff.start (up ? _("invert chord (up)") : _("invert chord (down)"), true)) {
		return false;
	}
	diff.add_change (up ? lo : hi, Cmd::NoteNumber, (uint8_t) nn);
	diff.apply (false, false, sel);
	return true;
}

bool
drop_selected_chord (NoteDiff& diff, Notes const& sel, std::vector<int> const& positions)
{
	if (!chord_is_selected (sel) || positions.empty ()) {
		return false;
	}
	Notes sorted (sel);
	// Positions count from the top, 0 being the highest note: in 60, 64, 67, 71 position 1 is 67,
	// which drops to 55. A copy is sorted, so the caller's order stays.
	std::sort (sorted.begin (), sorted.end (), [] (NotePtr const& a, NotePtr const& b) { return a->note () > b->note (); });
	// All positions are checked before the command is opened, so a bad one leaves the chord whole.
	for (int p : positions) {
		if (p < 0 || p >= (int) sorted.size () || !in_range (sorted[p]->note () - 12)) {
			return false;
		}
	}
	if (!diff.start (_("drop notes"), true)) {
		return false;
	}
	for (int p : positions) {
		diff.add_change (sorted[p], Cmd::NoteNumber, (uint8_t) (sorted[p]->note () - 12));
	}
	diff.apply (false, false, sel);
	return true;
}

bool
replace_chord (NoteDiff& diff, Notes const& sel, std::vector<int> const& intervals)
{
	if (!chord_is_selected (sel)) {
		return false;
	}
	// Intervals count from the lowest note, whose channel, time, length and velocity all the new
	// notes take. With a root of 60, the intervals 0, 4, 7 give 60, 64, 67; the root survives only
	// when 0 is among them.
	NotePtr root = lowest_of (sel);
	for (int i : intervals) {
		if (!in_range (root->note () + i)) {
			return false;
		}
	}
	if (!diff.start (_("replace chord"), true)) {
		return false;
	}
	for (auto const& n : sel) {
		diff.remove_note (n);
	}
	for (int i : intervals) {
		// Added straight to the command, without a selection mark: the select-all flag that apply
		// raises for its redisplay covers the new notes.
		diff.command ()->add (NotePtr (new Noktal::Note<Beats> (root->channel (), root->time (), root->length (), (uint8_t) (root->note () + i), root->velocity ())));
	}
	diff.apply (false, false, sel);
	return true;
}

/* ---- joining and duplicating */

void
join_notes_on_channel (NoteDiff& diff, Notes const& sel, int channel)
{
	struct Joined {
		// Starts at the greatest time, so the first note of a pitch sets it through std::min.
		Beats start = Beats::max ();
		Beats end;
		float velocity = 0;
		float off_velocity = 0;
		int count = 0;
	};
	Joined j[128];
	for (auto const& n : sel) {
		if (n->channel () != channel) {
			continue;
		}
		// One entry for each pitch gathers the outer edges and the velocity sums. Notes of one
		// pitch at beats 1 to 2 and 3 to 5 with velocities 80 and 101 become one note at 1 of
		// length 4, the gap filled, with velocity 181 / 2 cut to 90.
		Joined& r (j[n->note ()]);
		r.start = std::min (r.start, n->time ());
		r.end = std::max (r.end, n->end_time ());
		r.velocity += n->velocity ();
		r.off_velocity += n->off_velocity ();
		++r.count;
	}
	if (!diff.start (_("join notes"), true)) {
		return;
	}
	for (auto const& n : sel) {
		// A pitch that occurs once on the channel has nothing to join and keeps its note.
		if (n->channel () == channel && j[n->note ()].count >= 2) {
			diff.remove_note (n);
		}
	}
	for (int nn = 0; nn < 128; ++nn) {
		Joined const& r (j[nn]);
		if (r.count < 2 || r.end.is_zero ()) {
			continue;
		}
		NotePtr note (new Noktal::Note<Beats> ((uint8_t) channel, r.start, r.end - r.start, (uint8_t) nn, (uint8_t) (int) (r.velocity / r.count)));
		note->set_off_velocity ((uint8_t) std::min (127, (int) (r.off_velocity / r.count)));
		diff.add_note (note, true, true);
	}
	diff.apply (false, false, sel);
}

void
join_notes (NoteDiff& diff, Notes const& sel)
{
	// Channel by channel, so notes of equal pitch on different channels are not joined with each
	// other.
	for (int c = 0; c < 16; ++c) {
		join_notes_on_channel (diff, sel, c);
	}
}

// The latest end need not belong to the last note: 0 to 8 with 4 to 5 gives 0 and 8. An empty list
// leaves both results untouched.
bool
selection_extent (Notes const& sel, Beats& earliest, Beats& latest)
{
	if (sel.empty ()) {
		return false;
	}
	earliest = Beats::max ();
	latest = Beats ();
	for (auto const& n : sel) {
		earliest = std::min (earliest, n->time ());
		latest = std::max (latest, n->end_time ());
	}
	return true;
}

Notes
add_shifted_copies (NoteDiff& diff, Notes const& sel, Beats offset)
{
	Notes copies;
	if (!diff.open ()) {
		return copies;
	}
	for (auto const& n : sel) {
		NotePtr c (new Noktal::Note<Beats> (*n));
		// The copy gets an id of its own before it is recorded, to be told apart from its source.
		c->set_id (Noktal::next_event_id ());
		c->set_time (n->time () + offset);
		diff.command ()->add (c);
		copies.push_back (c);
	}
	return copies;
}

/* ---- dragging and resizing */

DropResult
drop_notes (NoteDiff& diff, Notes const& notes, Beats dt, int dnote, bool copy, MusicalKey const* key, KeyEnforcementPolicy policy)
{
	DropResult r;
	int high = 0;
	for (auto const& n : notes) {
		high = std::max (high, (int) n->note ());
	}
	if (!diff.start (copy ? _("copy notes") : _("move notes"), true)) {
		return r;
	}
	// Upwards the notes stop together, which keeps their intervals: with the highest at 120, a
	// dnote of 12 becomes 7 for all of them.
	if (high + dnote > 127) {
		dnote = 127 - high;
	}
	for (auto const& n : notes) {
		const Beats new_start = n->time () + dt;
		// A note that would start before zero is left out of the drop: a moved one stays where it
		// was, a copy is not added. The same goes for a pitch below 0.
		if (new_start.is_negative ()) {
			continue;
		}
		int pitch = n->note () + dnote;
		if (key) {
			pitch = key->conform_midi_note (pitch, policy);
		}
		if (pitch < 0) {
			continue;
		}
		pitch &= 0x7f;
		r.max_end = std::max (r.max_end, new_start + n->length ());
		if (copy) {
			// Set directly, not through the command, so for a copy the list must hold fresh notes
			// that are not in the model yet.
			n->set_time (new_start);
			n->set_note ((uint8_t) pitch);
			diff.add_note (n, true, false);
			r.added.push_back (n);
		} else {
			if (new_start != n->time ()) {
				diff.add_change (n, MidiModel::NoteDiffCommand::StartTime, new_start);
			}
			if (pitch != n->note ()) {
				diff.add_change (n, MidiModel::NoteDiffCommand::NoteNumber, (uint8_t) pitch);
			}
		}
		r.low = std::min (r.low, pitch);
		r.high = std::max (r.high, pitch);
	}
	// Applied as a part: the reversible step begun above is still open on return, and applied
	// tells the caller that there is one to commit.
	diff.apply (true, copy, copy ? Notes () : notes);
	r.applied = true;
	return r;
}

void
record_resize (NoteDiff& diff, NotePtr const& n, bool at_front, Beats t, Beats snap)
{
	if (!at_front) {
		// The length is never below one tick, however far left the pointer goes. For a note at
		// beat 2, t 3.25 and snap 0.25 give length 1.
		Beats len = t - n->time () - snap;
		if (len < Beats::ticks (1)) {
			len = Beats::ticks (1);
		}
		diff.add_change (n, MidiModel::NoteDiffCommand::Length, len);
		return;
	}
	if (t >= n->end_time ()) {
		return;
	}
	// Start and length are recorded as a pair to hold the end in place: for a note from 2 to 4, t
	// 2.75 and snap 0.25 give start 2.5 and length 1.5.
	const Beats start = std::max (Beats (), t - snap);
	diff.add_change (n, MidiModel::NoteDiffCommand::StartTime, start);
	const Beats len = n->end_time () - start;
	if (!len.is_zero ()) {
		diff.add_change (n, MidiModel::NoteDiffCommand::Length, len);
	}
}

std::string
resize_length_text (NotePtr const& n, bool at_front, Beats t, Beats snap)
{
	Beats len;
	if (at_front) {
		len = t >= n->end_time () ? Beats::ticks (128) : n->end_time () - t + snap;
	} else {
		len = t < n->time () ? Beats::ticks (128) : t - n->time () - snap;
	}
	// The text shows no less than 128 ticks, so a zero or negative length does not appear in it.
	if (len < Beats::ticks (129)) {
		len = Beats::ticks (128);
	}
	char buf[64];
	snprintf (buf, sizeof (buf), _("%.3f beats"), (double) len.to_ticks () / Beats::PPQN);
	return buf;
}

/* ---- drawing */

uint8_t
channel_for_add (MidiModel const* m, Beats t, int visible_channel, int draw_channel, uint8_t preferred)
{
	if (!m) {
		return 0;
	}
	if (visible_channel >= 0) {
		return (uint8_t) visible_channel;
	}
	if (draw_channel != -1) {
		return (uint8_t) draw_channel;
	}
	// Held until the return, because the iterators below point into the model's notes.
	auto lm = m->read_lock ();
	auto const& notes = m->notes ();
	if (!notes.empty ()) {
		auto i = m->note_lower_bound (t);
		// Before the first note or after the last, the nearest note decides the channel; with
		// notes on both sides, or none at all, it is the preferred one.
		if (i == notes.begin ()) {
			return (*i)->channel ();
		}
		if (i == notes.end ()) {
			return (*notes.rbegin ())->channel ();
		}
	}
	return preferred;
}

uint8_t
velocity_for_add (MidiModel const* m, Beats t, int draw_velocity)
{
	if (!m) {
		return 0;
	}
	if (draw_velocity != -1) {
		return (uint8_t) draw_velocity;
	}
	auto lm = m->read_lock ();
	auto const& notes = m->notes ();
	if (notes.size () < 2) {
		return 64;
	}
	auto i = m->note_lower_bound (t);
	if (i == notes.begin ()) {
		return (*i)->velocity ();
	}
	if (i == notes.end ()) {
		return (*notes.rbegin ())->velocity ();
	}
	auto prev = std::prev (i);
	const double tp = (*prev)->time ().to_double ();
	const double tn = (*i)->time ().to_double ();
	const double vp = (*prev)->velocity ();
	const double vn = (*i)->velocity ();
	// Two notes at the same time would make the division below divide by zero.
	if (tn == tp) {
		return (uint8_t) vn;
	}
	// A straight line between the neighbours, cut to a whole number: with 60 at beat 1 and 100 at
	// beat 3, beat 2 gives 1 * 40 / 2 + 60 = 80.
	return (uint8_t) (int) ((t.to_double () - tp) * (vn - vp) / (tn - tp) + vp);
}

std::string
beats_and_ticks (Beats b)
{
	char buf[64];
	snprintf (buf, sizeof (buf), "%lld:%d", (long long) b.get_beats (), (int) b.get_ticks ());
	return buf;
}

Notes
chord_notes (uint8_t channel, Beats start, Beats length, std::vector<int> const& numbers, uint8_t velocity, bool arpeggiate)
{
	Notes out;
	for (int number : numbers) {
		// A number outside the MIDI range is skipped before the start moves on, so it leaves no
		// gap in an arpeggio. 60, 64, 67 from beat 0 with length 0.5 start at 0, 0.5 and 1.
		if (number < 0 || number > 127) {
			continue;
		}
		out.push_back (NotePtr (new Noktal::Note<Beats> (channel, start, length, (uint8_t) number, velocity)));
		if (arpeggiate) {
			start += length;
		}
	}
	return out;
}

} /* namespace NoteEditOps */

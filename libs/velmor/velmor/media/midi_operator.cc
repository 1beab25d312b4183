/*
 * Turns selected notes into note diff commands, one algorithm per operator. Each call operator
 * asks the model for a new command, walks the note sets region by region, records property changes
 * with change(), and ends in done_or_null. The notes keep their old values while the loops run,
 * because a command only gathers changes until it is applied, so a look at a neighbouring note
 * sees the state before the edit. Transform works through a value stack in its Context, which
 * Operation::eval fills and reduces.
 */
#include <algorithm>
#include <cmath>
#include <map>

#include "velmor/media/midi_operator.h"

using namespace VELMOR;
using Temporal::Beats;

typedef MidiModel::NoteDiffCommand NDC;

// An empty command is deleted here, so after a null result the caller has nothing to free or
// apply.
static ZELT::Command*
done_or_null (NDC* cmd)
{
	if (cmd->empty ()) {
		delete cmd;
		return 0;
	}
	return cmd;
}

/* ---- Quantize */

Quantize::Quantize (bool snap_start, bool snap_end, Beats start_grid, Beats end_grid, float strength, float swing, Beats threshold)
	: _snap_start (snap_start)
	, _snap_end (snap_end)
	, _start_grid (start_grid)
	, _end_grid (end_grid)
	, _strength (std::max (0.f, std::min (1.f, strength)))
	, _swing (std::max (0.f, std::min (1.f, swing)))
	, _threshold (threshold)
{
}

// Finds the nearest point on the straight grid first and applies swing after that. With a grid of
// 480 ticks, 700 gives index 1 and target 480; a swing of 0.5 adds 0.5 * 480 / 3 = 80, so 560.
// Full swing pushes odd points late by a third of a step.
Beats
Quantize::snap (Beats t, Beats grid) const
{
	const int64_t g = grid.to_ticks ();
	// A zero grid leaves the time alone and must not reach the division below.
	if (g <= 0) {
		return t;
	}
	const int64_t tt = t.to_ticks ();
	int64_t idx = (int64_t) floor ((double) tt / g + 0.5);
	int64_t target = idx * g;
	/* swing: every second grid point moves later */
	if (_swing > 0 && (idx & 1)) {
		target += (int64_t) llrint (_swing * g / 3.0);
	}
	return Beats::ticks (target);
}

ZELT::Command*
Quantize::operator() (std::shared_ptr<MidiModel> model, Beats position, std::vector<Notes>& seqs)
{
	NDC* cmd = model->new_note_diff_command ("quantize");
	for (auto& seq : seqs) {
		for (auto const& n : seq) {
			Beats start = n->time ();
			Beats end = n->end_time ();
			bool changed = false;
			if (_snap_start) {
				// The grid is absolute but note times count from the model's start, so only the
				// difference is carried back. With position 100, start 400 and grid 480, the
				// absolute 500 snaps to 480; the delta of -20 at strength 0.5 makes the start 390.
				const Beats abs = position + start;
				const Beats target = snap (abs, _start_grid);
				const int64_t delta = (target - abs).to_ticks ();
				if (delta != 0 && std::llabs (delta) >= _threshold.to_ticks ()) {
					start = start + Beats::ticks ((int64_t) llrint (delta * _strength));
					changed = true;
				}
			}
			if (_snap_end) {
				const Beats abs = position + end;
				const Beats target = snap (abs, _end_grid);
				const int64_t delta = (target - abs).to_ticks ();
				if (delta != 0 && std::llabs (delta) >= _threshold.to_ticks ()) {
					end = end + Beats::ticks ((int64_t) llrint (delta * _strength));
					changed = true;
				}
			}
			// Notes that neither snap moved skip the corrections below, which could otherwise
			// alter their length.
			if (!changed) {
				continue;
			}
			if (start < Beats ()) {
				start = Beats ();
			}
			// Both ends can land on one grid point: 470..490 on a 480 grid becomes 480..480, so
			// the note is given one end-grid step, or a single tick without an end grid.
			if (end <= start) {
				end = start + (_end_grid.to_ticks () > 0 ? _end_grid : Beats::ticks (1));
			}
			if (start != n->time ()) {
				cmd->change (n, NDC::StartTime, start);
			}
			// When only the start snaps, the end stays in place and the length takes up the
			// difference: 500..700 with its start moved to 480 goes from length 200 to 220.
			if (end - start != n->length ()) {
				cmd->change (n, NDC::Length, end - start);
			}
		}
	}
	return done_or_null (cmd);
}

/* ---- Transpose */

ZELT::Command*
Transpose::operator() (std::shared_ptr<MidiModel> model, Beats, std::vector<Notes>& seqs)
{
	NDC* cmd = model->new_note_diff_command ("transpose");
	for (auto& seq : seqs) {
		for (auto const& n : seq) {
			// Computed as int so that the limits apply before narrowing to uint8_t: note 5 moved
			// by -12 gives -7, then 0.
			const int nn = std::max (0, std::min (127, (int) n->note () + _semitones));
			if (nn != n->note ()) {
				cmd->change (n, NDC::NoteNumber, (uint8_t) nn);
			}
		}
	}
	return done_or_null (cmd);
}

/* ---- Legatize */

ZELT::Command*
Legatize::operator() (std::shared_ptr<MidiModel> model, Beats, std::vector<Notes>& seqs)
{
	NDC* cmd = model->new_note_diff_command (name ());
	for (auto& seq : seqs) {
		for (auto i = seq.begin (); i != seq.end (); ++i) {
			/* the next note that starts later */
			auto next = std::next (i);
			// Notes of one chord are passed over, or they would get length zero. With starts 0, 0
			// and 480, both chord notes get length 480.
			while (next != seq.end () && (*next)->time () == (*i)->time ()) {
				++next;
			}
			// With no later start, the remaining notes share this start too, so all of them keep
			// their lengths.
			if (next == seq.end ()) {
				break;
			}
			const Beats new_len = (*next)->time () - (*i)->time ();
			if (new_len == (*i)->length ()) {
				continue;
			}
			if (_shrink_only && new_len > (*i)->length ()) {
				continue;
			}
			cmd->change (*i, NDC::Length, new_len);
		}
	}
	return done_or_null (cmd);
}

/* ---- Strum */

ZELT::Command*
Strum::operator() (std::shared_ptr<MidiModel> model, Beats, std::vector<Notes>& seqs)
{
	NDC* cmd = model->new_note_diff_command ("strum");
	const Beats step = Beats::ticks (_fine ? Beats::PPQN / 128 : Beats::PPQN / 32);
	for (auto& seq : seqs) {
		std::map<Beats, std::vector<MidiModel::NotePtr>> chords;
		for (auto const& n : seq) {
			chords[n->time ()].push_back (n);
		}
		for (auto& c : chords) {
			std::vector<MidiModel::NotePtr>& v = c.second;
			if (v.size () < 2) {
				continue;
			}
			std::sort (v.begin (), v.end (), [this] (MidiModel::NotePtr const& a, MidiModel::NotePtr const& b) {
				return _forward ? a->note () < b->note () : a->note () > b->note ();
			});
			// The first note stays put. With a step of 60 ticks, the third note of a chord starts
			// 120 later and a length of 480 becomes 360; a note no longer than its offset keeps
			// one tick.
			for (size_t k = 1; k < v.size (); ++k) {
				const Beats off = step * (int) k;
				const Beats len = v[k]->length () > off ? v[k]->length () - off : Beats::ticks (1);
				cmd->change (v[k], NDC::StartTime, c.first + off);
				cmd->change (v[k], NDC::Length, len);
			}
		}
	}
	return done_or_null (cmd);
}

/* ---- Transform */

Variant
Transform::Value::eval (Context const& ctx) const
{
	switch (source) {
	case THIS_NOTE:
		return ctx.this_note ? NDC::get_value (ctx.this_note, prop) : Variant ();
	case PREV_NOTE:
		// The first note of a region has no predecessor and stands in for it.
		return ctx.prev_note ? NDC::get_value (ctx.prev_note, prop) : (ctx.this_note ? NDC::get_value (ctx.this_note, prop) : Variant ());
	case INDEX:
		return Variant ((double) ctx.index);
	case N_NOTES:
		return Variant ((double) ctx.n_notes);
	case LITERAL:
		return value;
	case RANDOM: {
		std::uniform_real_distribution<double> u (0.0, 1.0);
		return Variant (u (*ctx.rng));
	}
	default:
		return Variant ();
	}
}

void
Transform::Operation::eval (Context& ctx) const
{
	if (op == PUSH) {
		Variant v = arg.eval (ctx);
		// A value of type NOTHING is not pushed, so a later operator may find too few operands and
		// return early.
		if (v.type () != Variant::NOTHING) {
			ctx.stack.push_back (v);
		}
		return;
	}
	if (ctx.stack.size () < 2) {
		return; /* a malformed program changes nothing more */
	}
	// The value pushed last is the right operand: pushing 10, then 3, then SUB leaves 7.
	const Variant rhs = ctx.stack.back ();
	ctx.stack.pop_back ();
	const Variant lhs = ctx.stack.back ();
	ctx.stack.pop_back ();
	/* Beats count in ticks; the result keeps the left operand's type. A
	 * factor or divisor is a count (in beats when given as beats), so that
	 * "length * 0.5" halves a length; a plain number added to a time (a
	 * random value, a ramp, an index) is in beats, as is a plain result. */
	const bool lhs_beats = lhs.type () == Variant::BEATS;
	const bool rhs_beats = rhs.type () == Variant::BEATS;
	const double a = lhs.to_double ();
	double b = rhs.to_double ();
	if (op == MULT || op == DIV) {
		if (rhs_beats) {
			b /= Beats::PPQN;
		}
	} else if (lhs_beats && !rhs_beats) {
		b *= Beats::PPQN;
	} else if (!lhs_beats && rhs_beats) {
		b /= Beats::PPQN;
	}
	double r = a;
	switch (op) {
	case ADD: r = a + b; break;
	case SUB: r = a - b; break;
	case MULT: r = a * b; break;
	// A zero divisor leaves the left operand unchanged, here and for MOD.
	case DIV: r = b != 0 ? a / b : a; break;
	case MOD: r = b != 0 ? fmod (a, b) : a; break;
	default: break;
	}
	ctx.stack.push_back (lhs.type () == Variant::BEATS ? Variant (Variant::BEATS, r) : Variant (r));
}

ZELT::Command*
Transform::operator() (std::shared_ptr<MidiModel> model, Beats, std::vector<Notes>& seqs)
{
	NDC* cmd = model->new_note_diff_command ("transform");
	std::mt19937 rng (std::random_device {} ());
	for (auto& seq : seqs) {
		// A new context per region restarts the index at 0 and forgets the previous note; the
		// random generator is shared by all regions.
		Context ctx;
		ctx.index = 0;
		ctx.n_notes = seq.size ();
		ctx.rng = &rng;
		for (auto const& n : seq) {
			ctx.stack.clear ();
			ctx.this_note = n;
			for (auto const& op : _prog.ops) {
				op.eval (ctx);
			}
			if (!ctx.stack.empty ()) {
				Variant v = ctx.stack.back ();
				if (NDC::value_type (_prog.prop) == Variant::BEATS && v.type () != Variant::BEATS) {
					/* plain numbers are beats */
					v = Variant (Variant::BEATS, v.to_double () * Beats::PPQN);
				}
				const Variant cur = NDC::get_value (n, _prog.prop);
				// The rounded result is compared, so 64.3 for a velocity of 64 records no change.
				if (llrint (v.to_double ()) != cur.get_long ()) {
					cmd->change (n, _prog.prop, v);
				}
			}
			// The previous note still has its old values, so "previous velocity + 5" does not
			// build up: 60, 60, 60 becomes 65, 65, 65.
			ctx.prev_note = n;
			++ctx.index;
		}
	}
	return done_or_null (cmd);
}

#pragma once

#include <list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "temporal/beats.h"
#include "zelt/command.h"

#include "velmor/media/midi_model.h"
#include "velmor/util/variant.h"

namespace VELMOR {

/* An operation on selected notes: returns the diff command that does it
 * (not yet applied), or null when it changes nothing. `position` is where
 * the model's time zero lies, in beats (grids are absolute). `seqs` holds the
 * selected notes, one set per region. */
class MidiOperator
{
public:
	typedef Noktal::Sequence<Temporal::Beats>::Notes Notes;
	virtual ~MidiOperator () {}
	/* GUI thread; the caller owns the command it gets and applies it through the model */
	virtual ZELT::Command* operator() (std::shared_ptr<MidiModel>, Temporal::Beats position, std::vector<Notes>& seqs) = 0;
	/* the name of its undo step */
	virtual std::string name () const = 0;
};

/* Moves note starts (and ends) towards a grid. */
class Quantize : public MidiOperator
{
public:
	/* `strength` (0..1) how far a note moves towards its grid point, `swing` (0..1)
	 * how far every second grid point is pushed late; notes nearer than `threshold`
	 * stay where they are */
	Quantize (bool snap_start, bool snap_end, Temporal::Beats start_grid, Temporal::Beats end_grid, float strength, float swing, Temporal::Beats threshold);
	ZELT::Command* operator() (std::shared_ptr<MidiModel>, Temporal::Beats position, std::vector<Notes>&) override;
	std::string name () const override { return "quantize"; }

	bool snap_start () const { return _snap_start; }
	bool snap_end () const { return _snap_end; }

private:
	Temporal::Beats snap (Temporal::Beats t, Temporal::Beats grid) const;
	bool _snap_start;
	bool _snap_end;
	Temporal::Beats _start_grid;
	Temporal::Beats _end_grid;
	float _strength;
	float _swing;
	Temporal::Beats _threshold;
};

/* Moves the notes by semitones, kept within 0..127. */
class Transpose : public MidiOperator
{
public:
	Transpose (int semitones) : _semitones (semitones) {}
	ZELT::Command* operator() (std::shared_ptr<MidiModel>, Temporal::Beats position, std::vector<Notes>&) override;
	std::string name () const override { return "transpose"; }

private:
	int _semitones;
};

/* Each note lasts until the next one starts (shrink_only: only overlaps are cut). */
class Legatize : public MidiOperator
{
public:
	Legatize (bool shrink_only = false) : _shrink_only (shrink_only) {}
	ZELT::Command* operator() (std::shared_ptr<MidiModel>, Temporal::Beats position, std::vector<Notes>&) override;
	std::string name () const override { return _shrink_only ? "remove overlap" : "legatize"; }

private:
	bool _shrink_only;
};

/* Spreads the notes of each chord in time, low to high (forward) or high to low. */
class Strum : public MidiOperator
{
public:
	/* each next note of a chord starts a 32nd of a beat later (a 128th when `fine`),
	 * keeping its end */
	Strum (bool forward, bool fine) : _forward (forward), _fine (fine) {}
	ZELT::Command* operator() (std::shared_ptr<MidiModel>, Temporal::Beats position, std::vector<Notes>&) override;
	std::string name () const override { return "strum"; }

private:
	bool _forward;
	bool _fine;
};

/* Sets one property of every note from a small stack program. */
class Transform : public MidiOperator
{
public:
	struct Context;

	/* an operand: a literal, a property of this or the previous note, the note's
	 * index, the count of notes, or a random number */
	struct Value {
		enum Source { NOWHERE = 0, THIS_NOTE = 1, PREV_NOTE = 2, INDEX = 3, N_NOTES = 4, LITERAL = 5, RANDOM = 6 };
		Value () : source (NOWHERE), prop (MidiModel::NoteDiffCommand::Velocity) {}
		Value (Variant const& v) : source (LITERAL), value (v), prop (MidiModel::NoteDiffCommand::Velocity) {}
		Value (double v) : source (LITERAL), value (v), prop (MidiModel::NoteDiffCommand::Velocity) {}
		Variant eval (Context const&) const;

		Source source;
		Variant value;
		MidiModel::NoteDiffCommand::Property prop;
	};

	/* PUSH puts its value on the stack; the others combine it with the top of the stack */
	struct Operation {
		enum Operator { PUSH = 0, ADD = 1, SUB = 2, MULT = 3, DIV = 4, MOD = 5 };
		void eval (Context&) const;

		Operator op;
		Value arg;
	};

	/* the property it sets and the operations whose result it takes */
	struct Program {
		MidiModel::NoteDiffCommand::Property prop;
		std::list<Operation> ops;
	};

	struct Context {
		std::vector<Variant> stack;
		size_t index;
		size_t n_notes;
		MidiModel::NotePtr this_note;
		MidiModel::NotePtr prev_note;
		std::mt19937* rng;
	};

	Transform (Program const& p) : _prog (p) {}
	ZELT::Command* operator() (std::shared_ptr<MidiModel>, Temporal::Beats position, std::vector<Notes>&) override;
	std::string name () const override { return "transform"; }

private:
	Program _prog;
};

} /* namespace VELMOR */

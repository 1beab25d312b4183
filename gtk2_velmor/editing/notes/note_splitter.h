#pragma once

/* Splitting selected notes into equal pieces, by the grid or one piece more
 * or fewer at a time. The notes are recorded when splitting starts, and every
 * step re-splits those recorded notes (the pieces of the step before are what
 * is selected then, and are removed): each step is its own undo step. The
 * split lasts until the selection changes other than by a split. */

#include <string>
#include <vector>

#include "temporal/beats.h"

#include "editing/notes/note_edit_ops.h"

/* One per note view, kept for its life. */
class NoteSplitter
{
public:
	/* A recorded note, as the pieces of every step are cut from it. */
	struct SplitInfo {
		Temporal::Beats time;
		Temporal::Beats length;
		int note;
		int channel;
		int velocity;
		int off_velocity;
	};

	NoteSplitter () : _split_count (0), _split_running (false), _split_active (false) {}

	void start (NoteEditOps::Notes const& selection);
	/* every selection change ends it, except those a split makes */
	void end ();

	/* "split notes": pieces of one grid step (the first note's length in
	 * steps); nothing when the first note is shorter than a step */
	bool split_grid (NoteDiff&, NoteEditOps::Notes const& selection, Temporal::Beats grid);
	/* "split notes more" / "split notes less" */
	bool split_more (NoteDiff&, NoteEditOps::Notes const& selection);
	bool split_less (NoteDiff&, NoteEditOps::Notes const& selection);

	/* the pieces of every recorded note, into the open command */
	void add_split_notes (NoteDiff&);

	/* "Split 1:960 into 3" */
	std::string split_text () const;

	bool active () const { return _split_active; }
	bool running () const { return _split_running; }
	int count () const { return _split_count; }
	std::vector<SplitInfo> const& info () const { return _split_info; }

private:
	bool resplit (NoteDiff&, NoteEditOps::Notes const& selection, std::string const& name);

	std::vector<SplitInfo> _split_info;
	int _split_count;
	bool _split_running;
	bool _split_active;
};

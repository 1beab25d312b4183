/*
 * Cuts recorded notes into equal pieces and puts these in place of the selection passed in, one
 * named command per step. The split functions record the selection through start () if nothing is
 * recorded yet, pick _split_count and hand over to resplit (). Because the pieces are cut from the
 * recording and not from earlier pieces, rounding does not build up over the steps. _split_running
 * is set during a step so that end () keeps the recording.
 */
#include <algorithm>
#include <cstdio>

#include "text/i18n.h"

#include "editing/notes/note_splitter.h"
#include "zelt/unwinder.h"

using Temporal::Beats;
using namespace NoteEditOps;


void
NoteSplitter::start (Notes const& sel)
{
	_split_active = true;
	_split_info.clear ();
	for (auto const& n : sel) {
		_split_info.push_back (SplitInfo { n->time (), n->length (), n->note (), n->channel (), n->velocity (), n->off_velocity () });
	}
	// One piece is the unsplit note: the first split_more () makes two.
	_split_count = 1;
}

void
NoteSplitter::end ()
{
	if (_split_running) {
		return;
	}
	_split_info.clear ();
	_split_active = false;
}

void
NoteSplitter::add_split_notes (NoteDiff& diff)
{
	if (_split_info.empty () || _split_count == 0) {
		return;
	}
	for (auto const& si : _split_info) {
		// Whole ticks, rounded down: 1000 ticks in 3 give pieces of 333 at 0, 333 and 666, ending
		// at 999.
		const Beats piece = Beats::ticks (si.length.to_ticks () / _split_count);
		for (int i = 0; i < _split_count; ++i) {
			NotePtr n (new Noktal::Note<Beats> ((uint8_t) si.channel, si.time + Beats::ticks (piece.to_ticks () * i), piece, (uint8_t) si.note, (uint8_t) si.velocity));
			n->set_off_velocity ((uint8_t) std::min (si.off_velocity, 127));
			diff.add_note (n, true, true);
		}
	}
}

bool
NoteSplitter::resplit (NoteDiff& diff, Notes const& sel, std::string const& name)
{
	if (!diff.start (name, true)) {
		return false;
	}
	for (auto const& n : sel) {
		diff.remove_note (n);
	}
	add_split_notes (diff);
	/* the pieces replace the selection */
	diff.apply (false, false);
	return true;
}

bool
NoteSplitter::split_grid (NoteDiff& diff, Notes const& sel, Beats grid)
{
	ZELT::Unwinder<bool> r (_split_running, true);
	if (_split_info.empty ()) {
		start (sel);
		if (_split_info.empty ()) {
			return false;
		}
	}
	// A grid of zero or less counts as one beat, which also keeps the division below from dividing
	// by zero.
	if (grid <= Beats ()) {
		grid = Beats (1, 0);
	}
	// The first note sets the count for all: 1920 ticks on a grid of 480 give 4, and a second note
	// of 960 is then cut into 4 pieces of 240.
	_split_count = (int) (_split_info.front ().length.to_ticks () / grid.to_ticks ());
	if (_split_count < 1) {
		return false;
	}
	return resplit (diff, sel, _("split notes"));
}

bool
NoteSplitter::split_more (NoteDiff& diff, Notes const& sel)
{
	ZELT::Unwinder<bool> r (_split_running, true);
	if (_split_info.empty ()) {
		start (sel);
		if (_split_info.empty ()) {
			return false;
		}
	}
	++_split_count;
	return resplit (diff, sel, _("split notes more"));
}

bool
NoteSplitter::split_less (NoteDiff& diff, Notes const& sel)
{
	ZELT::Unwinder<bool> r (_split_running, true);
	if (_split_info.empty ()) {
		start (sel);
		if (_split_info.empty ()) {
			return false;
		}
	}
	if (_split_count < 2) {
		return false;
	}
	--_split_count;
	return resplit (diff, sel, _("split notes less"));
}

std::string
NoteSplitter::split_text () const
{
	if (_split_info.empty ()) {
		return std::string ();
	}
	char buf[64];
	snprintf (buf, sizeof (buf), _("Split %s into %d"), beats_and_ticks (_split_info.front ().length).c_str (), _split_count);
	return buf;
}

#pragma once

/* What one paste operation has used of the cut buffer so far, so that
 * rows of the same kind take the buffer's items in turn. */

#include <map>

#include "noktal/parameter.h"

/* Kept for one paste across the rows it reaches. */
struct ItemCounts {
	/* lists of each parameter already pasted; a missing key counts 0 */
	std::map<Noktal::Parameter, unsigned> automation;

	unsigned n_lines (Noktal::Parameter const& p) const
	{
		auto i = automation.find (p);
		return i == automation.end () ? 0 : i->second;
	}
	void increase_n_lines (Noktal::Parameter const& p) { ++automation[p]; }
};

/* The state of one paste, made by the editor's paste and handed to each
 * row in turn. */
struct PasteContext {
	PasteContext (unsigned count_, float times_, ItemCounts const& counts_, bool greedy_)
		: count (count_)
		, times (times_)
		, counts (counts_)
		, greedy (greedy_)
	{
	}

	unsigned count;   /* how many times the same material was pasted in a row */
	float times;
	ItemCounts counts;
	/* a row with nothing of its own kind in the buffer takes a lone item */
	bool greedy;
	/* the next of the buffer's MIDI note sets a MIDI lane takes */
	size_t midi_index = 0;
};

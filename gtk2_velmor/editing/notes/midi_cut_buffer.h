#pragma once

/* Notes on the editor's clipboard: copies of the notes a note view cut or
 * copied, in time order, with an origin time (zero unless set). The clipboard
 * owns it once added. */

#include "noktal/sequence.h"
#include "temporal/beats.h"

class NoteDiff;

/* Made by a note view's cut or copy, then added to the editor's clipboard. */
class MidiCutBuffer : public Noktal::Sequence<Temporal::Beats>
{
public:
	MidiCutBuffer ();
	~MidiCutBuffer () override;

	/* replaces the notes */
	void set (Notes const&);

	Temporal::Beats origin () const { return _origin; }
	void set_origin (Temporal::Beats o) { _origin = o; }

	/* Adds to the open command copies of the notes (new ids), repeated
	 * `times` (truncated) times from `paste_start`, each repetition and each
	 * earlier paste (`paste_count`) one span later, the span being the notes'
	 * extent rounded to whole `grid`s, one grid at least; every copy marked
	 * for selection.
	 * Returns the end of the copy added last (zero when none). */
	Temporal::Beats paste_into (NoteDiff&, Temporal::Beats paste_start, unsigned paste_count, float times, Temporal::Beats grid) const;

private:
	Temporal::Beats _origin;
};

#pragma once

/* Rubber bands over the notes of one note view. The rubber band selects the
 * notes inside it while it is dragged (the timeline's band takes over when
 * no note is inside); a click selects the region view alone. The vertical
 * band (the range tool) selects the notes whose rows lie in its height,
 * whatever their time. GUI thread only. */

#include "editing/drags/rubberband_select_drag.h"

class MidiView;

/* Started by a note view's press in Internal Edit mode; install () hands
 * the note views the maker. */
class MidiRubberbandSelectDrag : public RubberbandSelectDrag
{
public:
	MidiRubberbandSelectDrag (EditingContext&, MidiView&, ClickFunctor = ClickFunctor ());

	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;

	/* the drags the note views start for selecting */
	static void install ();

protected:
	void select_things (guint state, Temporal::timepos_t const& start, Temporal::timepos_t const& end, double top, double bottom) override;
	void deselect_things () override {}

private:
	bool select_in_band (guint state, bool in_progress);

	MidiView& _view;
};

/* Started by a note view's press with the range tool. */
class MidiVerticalSelectDrag : public RubberbandSelectDrag
{
public:
	MidiVerticalSelectDrag (EditingContext&, MidiView&);

	void motion (GdkEvent*, bool first_move) override;

protected:
	void select_things (guint state, Temporal::timepos_t const& start, Temporal::timepos_t const& end, double top, double bottom) override;
	void deselect_things () override {}

private:
	MidiView& _view;
};

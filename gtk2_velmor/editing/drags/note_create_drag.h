#pragma once

/* Draws one note into a note view: a translucent rectangle follows the
 * pointer along the pitch row where the button went down; the release
 * creates a note of the drawn length (a click: of the view's draw length),
 * as the view's own undo step "add note". In beat time, in the draw and
 * content mouse modes. GUI thread only. */

#include "temporal/timeline.h"

#include "editing/drags/drag.h"

class MidiView;
namespace VelmorCanvas {
class Rectangle;
}

/* Started by a note view's press with the draw tool (or in Internal Edit
 * with the insert-note modifier) when its notes are sustained; install ()
 * hands the note views the maker. */
class NoteCreateDrag : public Drag
{
public:
	NoteCreateDrag (EditingContext&, VelmorCanvas::Item*, MidiView&);
	~NoteCreateDrag () override;

	void start_grab (GdkEvent*, Gdk::Cursor* cursor = 0) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override {}
	bool active (Editing::MouseMode m) override { return m == Editing::MouseDraw || m == Editing::MouseContent; }
	bool autoscrolls_vertically () const override { return false; }
	bool y_motion_relevant () const override { return false; }

	/* the note drawn so far (view time, beats) */
	Temporal::timepos_t note_start () const { return _note_start; }
	Temporal::timepos_t note_end () const { return _note_end; }

	/* the drags the note views start for drawing (NoteCreateDrag, HitCreateDrag) */
	static void install ();

private:
	double pixel_of (Temporal::timepos_t const&) const;

	MidiView& _view;
	VelmorCanvas::Rectangle* _rect;
	int _row_y;
	Temporal::timepos_t _note_start;
	Temporal::timepos_t _note_end;
};

/* Places one hit (a note one tick long) where a click lands. */
class HitCreateDrag : public Drag
{
public:
	HitCreateDrag (EditingContext&, VelmorCanvas::Item*, MidiView&);

	void start_grab (GdkEvent*, Gdk::Cursor* cursor = 0) override;
	void motion (GdkEvent*, bool) override {}
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override {}
	bool active (Editing::MouseMode m) override { return m == Editing::MouseDraw || m == Editing::MouseContent; }
	bool y_motion_relevant () const override { return false; }

private:
	MidiView& _view;
	int _row_y;
};

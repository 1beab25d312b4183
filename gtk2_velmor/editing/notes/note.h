#pragma once

/* A sustained note of a note view: a rectangle with a velocity bar. */

#include "canvas/rectangle.h"

#include "editing/notes/note_base.h"

namespace VelmorCanvas {
class Note;
}

// Made by its MidiView (add_note) in the view's note group; it owns its canvas
// note and deletes it. GUI thread only.
class Note : public NoteBase
{
public:
	Note (MidiView&, VelmorCanvas::Item* parent, std::shared_ptr<NoteType> const&, bool with_events = true);
	~Note () override;

	void show () override;
	void hide () override;
	// moves the rectangle by dx, dy pixels
	void move_event (double dx, double dy) override;
	void set_outline_color (uint32_t) override;
	void set_fill_color (uint32_t) override;
	void set_ignore_events (bool) override;
	// the rectangle's edges in the note group's coordinates (pixels)
	double x0 () const override;
	double y0 () const override;
	double x1 () const override;
	double y1 () const override;
	// the velocity the bar shows, 0..1 (velocity / 127)
	void set_velocity (double) override;
	double visual_velocity () const override;

	// the rectangle in the note group's coordinates (pixels)
	void set (VelmorCanvas::Rect const&);
	void set_x0 (double);
	void set_y0 (double);
	void set_x1 (double);
	void set_y1 (double);
	// which edges are outlined (a note still being recorded has no right edge)
	void set_outline_what (VelmorCanvas::Rectangle::What);
	void set_outline_all ();
	VelmorCanvas::Rectangle::What outline_what () const;
	VelmorCanvas::Note* canvas_note () const { return _note_item; }

private:
	VelmorCanvas::Note* _note_item;
};

#pragma once

/* A percussive note of a note view: a diamond placed by its centre. */

#include "canvas/types.h"

#include "editing/notes/note_base.h"

namespace VelmorCanvas {
class Polygon;
}

// Made by its MidiView (add_note, in percussive mode) in the view's note
// group; it owns its polygon and deletes it. GUI thread only.
class Hit : public NoteBase
{
public:
	// `size`: the diamond's width and height in pixels
	Hit (MidiView&, VelmorCanvas::Item* parent, double size, std::shared_ptr<NoteType> const&, bool with_events = true);
	~Hit () override;

	void show () override;
	void hide () override;
	void move_event (double dx, double dy) override;
	void set_outline_color (uint32_t) override;
	void set_fill_color (uint32_t) override;
	void set_ignore_events (bool) override;
	// the diamond's bounding box, from its centre and size
	double x0 () const override;
	double y0 () const override;
	double x1 () const override;
	double y1 () const override;
	// a hit shows no velocity bar
	double visual_velocity () const override { return 0.0; }
	// a hit has no length to trim, however wide it is drawn
	bool big_enough_to_trim () const override { return false; }

	// the centre, in the note group's coordinates (pixels)
	void set_position (VelmorCanvas::Duple const& centre);
	VelmorCanvas::Duple position () const;
	// a new width and height for the diamond
	void set_height (double size);
	double size () const { return _size; }
	VelmorCanvas::Polygon* polygon () const { return _polygon; }

private:
	void setup_points ();

	VelmorCanvas::Polygon* _polygon;
	double _size;
};

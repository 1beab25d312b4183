#pragma once

/* One button of the cue column: a rectangle with a filled circle at its
 * left and the cue's name over it; the rows are shaded in pairs, and the
 * circles turn red while cues are recorded. Pressing and hovering light
 * it. What a click does is the cue box's. GUI thread only. */

#include <cstdint>
#include <string>

#include "zelt/signals.h"

#include "canvas/rectangle.h"

namespace VelmorCanvas {
class Circle;
class Text;
}

// Made by the cue box, one per row, and owned by it as a canvas child.
class CueEntry : public VelmorCanvas::Rectangle
{
public:
	// Made by the cue box for each cue row (0-based `cue_index`), as a child item
	// of `parent` that the canvas owns.
	CueEntry (VelmorCanvas::Item* parent, uint64_t cue_index);

	uint64_t cue_index () const { return _cue_index; }
	bool pressed () const { return _pressed; }
	VelmorCanvas::Circle* circle () const { return _circle; }
	VelmorCanvas::Text* name_text () const { return _name_text; }

	// Lights the entry on press and hover and resets it on release and leave;
	// returns false so the cue box still sees the event.
	bool event_handler (GdkEvent*);
	// the shading of its row pair and the circle (red while cues are recorded)
	void set_default_colors ();
	void rec_state_changed ();
	// recolours on a change of the colour file
	void ui_parameter_changed (std::string const& key);

protected:
	void _size_allocate (VelmorCanvas::Rect const&) override;

private:
	VelmorCanvas::Circle* _circle;
	VelmorCanvas::Text* _name_text;
	ZELT::ScopedConnectionList _connections;
	uint64_t _cue_index;
	bool _pressed;
};

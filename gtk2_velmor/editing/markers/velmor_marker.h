#pragma once

/* A marker on one of the editor's marker bars: a flag with its name at a
 * position, and a line down through the rows while it is shown. */

#include <string>

#include "zelt/signals.h"

#include "temporal/timeline.h"

namespace VelmorCanvas {
class Container;
class Item;
class Line;
class Polygon;
class Text;
}

class EditingContext;

// Made by the editor for each location's start and end (and by region views
// for their cue markers, by the editor's tempo display for tempo and meter
// marks), and deleted by whoever made it; it announces its end through
// CatchDeletion. GUI thread only.
class VelmorMarker : public sigc::trackable
{
public:
	// what the marker stands for; it decides the label's side
	enum Type {
		Mark = 0,
		Tempo = 1,
		Meter = 2,
		BBTPosition = 3,
		SessionStart = 4,
		SessionEnd = 5,
		Section = 6,
		RangeStart = 7,
		RangeEnd = 8,
		LoopStart = 9,
		LoopEnd = 10,
		PunchIn = 11,
		PunchOut = 12,
		RegionCue = 13,
		Cue = 14,
		SelectionStart = 15,
		SelectionEnd = 16
	};

	// `parent`: the bar (canvas group) the marker is drawn in; colour RGBA
	VelmorMarker (EditingContext&, VelmorCanvas::Item& parent, uint32_t color, std::string const& name, Type,
	              Temporal::timepos_t const& position);
	virtual ~VelmorMarker ();

	// moves the flag (and line) to the position at the editor's zoom
	void set_position (Temporal::timepos_t const&);
	Temporal::timepos_t position () const { return _position; }
	// the label text
	void set_name (std::string const&);
	/* the cue a Cue marker stands for: its label shows that cue's name, or
	 * nothing for the cue that stops all cues (INT32_MAX); -1 until set */
	void set_cue_index (int32_t);
	int32_t cue_index () const { return _cue_index; }
	/* what the label reads */
	std::string label_text () const;
	/* a range's end draws its label on the left of its mark */
	bool label_on_left () const;
	/* the room (pixels) on that side of the mark, less the mark's own
	 * width; a label drawn on that side is cut to fit */
	void set_left_label_limit (double);
	void set_right_label_limit (double);
	double left_label_limit () const { return _left_label_limit; }
	double right_label_limit () const { return _right_label_limit; }
	/* the label's width as drawn now; it starts 3 pixels after the flag */
	double label_width () const;
	// the flag's width in pixels
	static const double mark_width;
	// entered or selected markers take the theme's colours, others their own
	void set_entered (bool);
	bool entered () const { return _entered; }
	// the bar the marker is drawn in; reparent moves it (and its line) to another
	VelmorCanvas::Item* parent_group () const;
	void reparent (VelmorCanvas::Item& new_parent);
	std::string name () const { return _name; }
	Type type () const { return _type; }
	// the flag's own colour (RGBA), shown when neither selected nor entered
	void set_color (uint32_t);
	uint32_t color () const { return _color; }
	void set_selected (bool);
	bool selected () const { return _selected; }
	// how far down the line reaches, in pixels
	void set_line_height (double);
	// the line down through the rows (made on first use)
	void set_show_line (bool);
	void show ();
	void hide ();
	// x again from the position at the current zoom
	void reposition ();
	VelmorCanvas::Container& the_item () const { return *group; }

	// emitted from the destructor
	static ZELT::Signal<void (VelmorMarker*)> CatchDeletion;

private:
	EditingContext& editor;
	// owned by the parent bar; the marker deletes it
	VelmorCanvas::Container* group;
	VelmorCanvas::Polygon* mark;
	VelmorCanvas::Text* name_item;
	VelmorCanvas::Line* line;
	std::string _name;
	Type _type;
	int32_t _cue_index;
	Temporal::timepos_t _position;
	uint32_t _color;
	bool _selected;
	bool _entered;
	// pixels; at most 3 hides the label
	double _left_label_limit;
	double _right_label_limit;

	// the label cut to its side's limit, placed beside the flag
	void setup_name_display ();
};

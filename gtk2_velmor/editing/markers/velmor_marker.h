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

class VelmorMarker : public sigc::trackable
{
public:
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

	VelmorMarker (EditingContext&, VelmorCanvas::Item& parent, uint32_t color, std::string const& name, Type,
	              Temporal::timepos_t const& position);
	virtual ~VelmorMarker ();

	void set_position (Temporal::timepos_t const&);
	Temporal::timepos_t position () const { return _position; }
	void set_name (std::string const&);
	/* a range's end draws its label on the left of its mark */
	bool label_on_left () const;
	/* the room (pixels) on that side of the mark, less the mark's own
	 * width; a label drawn on that side is cut to fit */
	void set_left_label_limit (double);
	void set_right_label_limit (double);
	double left_label_limit () const { return _left_label_limit; }
	double right_label_limit () const { return _right_label_limit; }
	/* the label's width as drawn now */
	double label_width () const;
	void set_entered (bool);
	bool entered () const { return _entered; }
	VelmorCanvas::Item* parent_group () const;
	void reparent (VelmorCanvas::Item& new_parent);
	std::string name () const { return _name; }
	Type type () const { return _type; }
	void set_color (uint32_t);
	void set_selected (bool);
	bool selected () const { return _selected; }
	void set_line_height (double);
	void set_show_line (bool);
	void show ();
	void hide ();
	void reposition ();
	VelmorCanvas::Container& the_item () const { return *group; }

	static ZELT::Signal<void (VelmorMarker*)> CatchDeletion;

private:
	EditingContext& editor;
	VelmorCanvas::Container* group;
	VelmorCanvas::Polygon* mark;
	VelmorCanvas::Text* name_item;
	VelmorCanvas::Line* line;
	std::string _name;
	Type _type;
	Temporal::timepos_t _position;
	uint32_t _color;
	bool _selected;
	bool _entered;
	double _left_label_limit;
	double _right_label_limit;

	void setup_name_display ();
	static const double mark_width;
};

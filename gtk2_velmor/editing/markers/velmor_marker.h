#pragma once

/* A marker on one of the editor's marker bars or inside a region view: a
 * small shape whose kind says what it stands for, its name beside it (on a
 * coloured flag for most kinds), and a line down through the rows while it
 * is selected or asked to show one. */

#include <string>

#include <pangomm/fontdescription.h>

#include "zelt/signals.h"

#include "temporal/timeline.h"

#include "canvas/types.h"

namespace VelmorCanvas {
class Circle;
class Container;
class Item;
class Line;
class Polygon;
class Rectangle;
class Text;
}

class PublicEditor;
class RegionView;

// Made by the editor for each location's start and end (and by region views
// for their cue markers, by the editor's tempo display for tempo and meter
// marks), and deleted by whoever made it; it announces its end through
// CatchDeletion. GUI thread only.
class VelmorMarker : public sigc::trackable
{
public:
	// what the marker stands for; it decides the shape and the label's side
	enum Type {
		Mark = 0,
		Tempo = 1,
		Meter = 2,
		MusicTimeMark = 3,
		SessionStart = 4,
		SessionEnd = 5,
		ArrangementSection = 6,
		RangeStart = 7,
		RangeEnd = 8,
		LoopStart = 9,
		LoopEnd = 10,
		PunchIn = 11,
		PunchOut = 12,
		RegionCueMark = 13,
		CueMark = 14,
		SelectionStart = 15,
		SelectionEnd = 16
	};

	/* `parent`: the bar (canvas group) the marker is drawn in; `color_key`
	 * a colour of the theme; with `handle_events` the marker's presses go
	 * to the editor's marker handler; `rv` the region view a region cue
	 * marker belongs to; with `use_tooltip` its name is its tooltip. */
	VelmorMarker (PublicEditor&, VelmorCanvas::Item& parent, std::string const& color_key, std::string const& name, Type,
	              Temporal::timepos_t const& position, bool handle_events = false, RegionView* rv = nullptr, bool use_tooltip = true);
	virtual ~VelmorMarker ();

	/* The height of every marker made from now on: the ruler bar's height
	 * `h` less 2 pixels. The editor calls it before it makes its markers. */
	static void setup_sizes (double h);
	static double marker_height () { return _marker_height; }

	/* A theme colour with the modifier of the same name applied. */
	static uint32_t color (std::string const& key);

	// moves the shape (and line) to the position at the editor's zoom
	virtual void set_position (Temporal::timepos_t const&);
	Temporal::timepos_t position () const { return _position; }
	// x again from the position at the current zoom
	virtual void reposition ();

	/* the label text; `tooltip` (or else the name) the label's tooltip */
	void set_name (std::string const&, std::string const& tooltip = std::string ());
	std::string name () const { return _name; }
	Type type () const { return _type; }
	/* what the label reads: a cue marker its cue's name (nothing for the
	 * cue that stops all cues), any other its name */
	std::string label_text () const;

	/* a range's end draws its label on the left of its mark */
	bool label_on_left () const;
	/* the room (pixels) on that side of the mark, less the marker's own
	 * height; a label drawn on that side is cut to fit */
	void set_left_label_limit (double);
	void set_right_label_limit (double);
	double left_label_limit () const { return _left_label_limit; }
	double right_label_limit () const { return _right_label_limit; }
	/* the label's width as drawn now (0 while it is hidden), and where it
	 * starts in the marker's own coordinates (0 at its position) */
	double label_width () const;
	double label_x () const;

	/* a cue marker's cue (INT32_MAX: the cue that stops all cues; -1 until
	 * set): its label shows that cue's name from then on */
	void set_cue_index (int32_t);
	int32_t cue_index () const { return _cue_index; }
	RegionView* region_view () const { return _region_view; }

	// entered or selected markers take the "entered marker" colour, others their own
	void set_entered (bool);
	bool entered () const { return _entered; }
	void set_selected (bool);
	bool selected () const { return _selected; }
	/* the shape's and label flag's colour key; the same key changes nothing */
	void set_color (std::string const& key);
	std::string const& color_key () const { return _color_key; }
	/* the colour that key names (RGBA), the flag's own when neither
	 * selected nor entered, before the key's modifier */
	uint32_t color () const;
	/* the shape alone in that colour, without the key's modifier */
	void set_points_color (std::string const& key);

	// the bar the marker is drawn in; reparent moves it to another
	VelmorCanvas::Item* parent_group () const;
	void reparent (VelmorCanvas::Item& new_parent);

	/* how far down the line reaches, in pixels (0 or less: to the bottom) */
	void set_line_height (double);
	/* the line down through the rows (shown while the marker is shown and
	 * this is set, or it is selected; made on first use) */
	void set_show_line (bool);
	/* shows, places or hides the line where the marker is now */
	void setup_line ();
	VelmorCanvas::Line* line () const { return _line; }
	void show ();
	void hide ();
	bool shown () const { return _shown; }

	VelmorCanvas::Container& the_item () const { return *group; }
	/* the drawn parts, for those who look at them */
	VelmorCanvas::Polygon& mark () const { return *_mark; }
	VelmorCanvas::Circle& circle () const { return *_circle; }
	VelmorCanvas::Rectangle* name_flag () const { return _name_flag; }
	VelmorCanvas::Text& label () const { return *_label; }

	// emitted from the destructor
	static ZELT::Signal<void (VelmorMarker*)> CatchDeletion;

protected:
	PublicEditor& editor;

private:
	static double _marker_height;

	Pango::FontDescription _label_font;
	VelmorCanvas::Item* _parent;
	// owned by the marker: everything but the line is drawn in it
	VelmorCanvas::Container* group;
	/* the shapes and the label, moved left by the shift so that the
	 * group's origin is the marker's position */
	VelmorCanvas::Container* _shape;
	VelmorCanvas::Circle* _circle;
	VelmorCanvas::Polygon* _mark;
	VelmorCanvas::Text* _label;
	VelmorCanvas::Points _points;
	VelmorCanvas::Line* _line;
	VelmorCanvas::Rectangle* _name_flag;
	std::string _name;
	double _unit_position;
	Temporal::timepos_t _position;
	/* pixels from the shape's origin to its point at the position */
	double _shift;
	Type _type;
	int _label_height;
	int _label_descent;
	bool _selected;
	bool _entered;
	bool _shown;
	bool _line_shown;
	bool _use_tooltip;
	std::string _color_key;
	std::string _points_color_key;
	double _left_label_limit;
	double _right_label_limit;
	double _label_offset;
	double _line_height;
	RegionView* _region_view;
	int32_t _cue_index;

	void apply_color ();
	void color_handler ();
	// the label cut to its side's limit, placed beside the shape, its flag behind it
	void setup_name_display ();
	bool has_name_flag () const;
	bool is_end () const { return label_on_left (); }
};

/*
 * Draws a marker as a canvas group whose origin is the marker's position, holding a shape, a label
 * and, for some types, a flag behind the label; a vertical line is made on demand. Changes of text
 * or room go through setup_name_display, changes of colour through apply_color, and changes of
 * position, selection or visibility through setup_line, each working from the stored fields. The
 * height and the measured label font are shared by the markers, and a shape is built from them
 * once, in the constructor, so setup_sizes has to run before markers are made for their shapes to
 * follow it.
 */
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include <gtkmm/label.h>
#include <pangomm/layout.h>

#include "canvas/circle.h"
#include "canvas/container.h"
#include "canvas/line.h"
#include "canvas/polygon.h"
#include "canvas/rectangle.h"
#include "canvas/text.h"

#include "zedor2ezu/colors.h"
#include "zedor2ezu/utils.h"

#include "velmor/cues/trigger.h"

#include "config/ui_config.h"
#include "utils/utils.h"

#include "editing/editor/public_editor.h"
#include "editing/markers/velmor_marker.h"

using namespace VelmorCanvas;

ZELT::Signal<void (VelmorMarker*)> VelmorMarker::CatchDeletion;

/* until the editor says: a ruler bar of 17 pixels */
double VelmorMarker::_marker_height = 15.0;

namespace {

// Rounds to whole pixels but never goes below `at_least`: 3 at a scale of 1.25 is 3.75 and gives
// 4.
double
scaled (double px, double at_least)
{
	return std::max (std::rint (px * UIConfiguration::instance ().get_ui_scale ()), at_least);
}

/* the label's margin */
double
label_margin ()
{
	return scaled (2, 2);
}

/* the labels' font of the theme's style, with the ink height and descent
 * of "Hg" in it: looked up once (a style lookup makes a window), again
 * when the sizes are set up */
struct LabelFont {
	// setup_sizes clears this and label_font sets it; the other fields are current only while it
	// is true.
	bool ready = false;
	Pango::FontDescription font;
	int height = 0;
	int descent = 0;
};

LabelFont&
label_font ()
{
	static LabelFont f;
	if (!f.ready) {
		f.font = VELMOR_UI_UTILS::get_font_for_style ("MarkerText");
		/* the ink's height, and how far below the layout's top it ends */
		Gtk::Label l;
		Glib::RefPtr<Pango::Layout> layout = l.create_pango_layout ("Hg");
		layout->set_font_description (f.font);
		const Pango::Rectangle ink = layout->get_pixel_ink_extents ();
		f.height = ink.get_height ();
		// Ink that starts 3 pixels down and is 11 high gives 14, so this counts from the layout's
		// top and not from the baseline.
		f.descent = ink.get_y () + ink.get_height ();
		f.ready = true;
	}
	return f;
}

} // namespace

void
VelmorMarker::setup_sizes (double h)
{
	// A bar of 17.8 pixels gives 17 - 2 = 15.
	_marker_height = std::floor (h) - 2;
	label_font ().ready = false;
}

uint32_t
VelmorMarker::color (std::string const& key)
{
	return UIConfiguration::instance ().color_mod (key, key);
}

VelmorMarker::VelmorMarker (PublicEditor& ed, Item& parent, std::string const& color_key, std::string const& name, Type type,
                            Temporal::timepos_t const& pos, bool handle_events, RegionView* rv, bool use_tooltip)
	: editor (ed)
	, _label_font (label_font ().font)
	, _parent (&parent)
	, _line (nullptr)
	, _name_flag (nullptr)
	, _name (name)
	, _unit_position (0)
	, _position (pos)
	, _shift (0)
	, _type (type)
	, _label_height (0)
	, _label_descent (0)
	, _selected (false)
	, _entered (false)
	, _shown (false)
	, _line_shown (false)
	, _use_tooltip (use_tooltip)
	, _color_key (color_key)
	, _points_color_key (color_key)
	, _left_label_limit (DBL_MAX)
	, _right_label_limit (DBL_MAX)
	, _label_offset (0)
	, _line_height (-1)
	, _region_view (rv)
	, _cue_index (-1)
{
	const double s = UIConfiguration::instance ().get_ui_scale ();
	const double M = _marker_height;
	const double H = M - 0.5;
	const double W6 = scaled (6, 2);
	const double W3 = scaled (3, 1);
	const double W5 = scaled (5, 1);
	const double W10 = scaled (10, 2);

	/* the shape, what of it stands at the position, and where its label goes */
	switch (_type) {
	// The tip at (W3, H) marks the place: at scale 1 it is drawn at x = 3 and the shape sits 3 to
	// the left, so the tip lands on the position.
	case Mark:
	case MusicTimeMark:
	case RegionCueMark:
		_points = { Duple (0, 0), Duple (W6, 0), Duple (W6, 0.4 * H), Duple (W3, H), Duple (0, 0.4 * H), Duple (0, 0) };
		_shift = 3 * s;
		_label_offset = 8 * s;
		break;
	case Tempo:
	case Meter:
		_points = { Duple (W5, 0), Duple (W10, 0.6 * H), Duple (W10, H), Duple (0, H), Duple (0, 0.6 * H), Duple (W5, 0) };
		_shift = 5 * s;
		_label_offset = 12 * s;
		break;
	case SessionStart:
	case RangeStart:
	case LoopStart:
	case PunchIn:
		_points = { Duple (0, 0), Duple (W6 + 0.5, H / 2), Duple (0, H), Duple (0, 0) };
		_shift = 0;
		_label_offset = 8 * s;
		break;
	// The mirror of the start shapes: the straight right edge at W6 stands on the position, and
	// the label goes to the left of the shape.
	case SessionEnd:
	case RangeEnd:
	case LoopEnd:
	case PunchOut:
		_points = { Duple (W6, 0), Duple (W6, H), Duple (0, H / 2), Duple (W6, 0) };
		_shift = W6;
		_label_offset = 0;
		break;
	case ArrangementSection:
		_points = { Duple (0, 0), Duple (W6 + 0.5, H / 2), Duple (0, H), Duple (0, 0) };
		_shift = 0;
		_label_offset = 4 * s;
		break;
	case CueMark:
		_points = { Duple (s, s), Duple (H - 2 * s, s), Duple (H - 2 * s, H - 2 * s), Duple (s, H - 2 * s), Duple (s, s) };
		_shift = H / 2;
		_label_offset = 2 * s;
		break;
	case SelectionStart:
		_points = { Duple (0, 0), Duple (0.75 * H, 0), Duple (0, 0.75 * H), Duple (0, 0) };
		break;
	// The shift stays 0 for the selection corners, so this one uses negative x to lie left of its
	// position.
	case SelectionEnd:
		_points = { Duple (-0.75 * H, 0), Duple (0, 0), Duple (0, 0.75 * H), Duple (-0.75 * H, 0) };
		break;
	}

	/* the group's origin is the position; what is drawn sits the shift to
	 * its left, so that its point at the position stands there */
	_unit_position = editor.time_to_pixel (_position);
	group = new Container (&parent, Duple (_unit_position, 1));
	group->set_name ("Marker::group for " + name);
	_shape = new Container (group, Duple (-_shift, 0));

	if (has_name_flag ()) {
		/* below everything else */
		_name_flag = new VelmorCanvas::Rectangle (_shape);
		_name_flag->set_name ("Marker::_name_flag for " + name);
	}
	_circle = new Circle (_shape);
	_mark = new Polygon (_shape);
	_mark->set_name ("Marker::mark for " + name);
	_mark->set (_points);

	if (_type == CueMark) {
		_circle->set_fill (true);
		_circle->set_outline (false);
		_circle->set_center (Duple (H / 2, H / 2));
		_circle->set_radius (H / 2);
		_circle->show ();
		_mark->hide ();
		// A cue has a flag but keeps it hidden; apply_color still goes by its presence when it
		// picks the label's colour.
		_name_flag->hide ();
	} else {
		_circle->hide ();
		_mark->show ();
	}

	_label_height = label_font ().height;
	_label_descent = label_font ().descent;
	_label = new Text (_shape);
	_label->set_name ("VelmorMarker::_name_item for " + name);
	_label->set_font_description (_label_font);
	_label->set_color (0x000000ff);
	// With a height of 15 and a descent of 11 this is 3. A section's label sits at 3, the others
	// at 3 - 2 = 1 at scale 1, in step with their flags, which end a margin higher.
	const double below = std::floor ((M - _label_descent) / 2.0) + 1;
	_label->set_position (Duple (_label_offset, _type == ArrangementSection ? below : below - label_margin ()));

	// This and set_name use the circle, the polygon and the label without a test, so both must
	// come after those are made.
	apply_color ();
	set_name (name);

	for (Item* i : { (Item*) group, (Item*) _mark, (Item*) _circle, (Item*) _label }) {
		/* a press anywhere on it (its label too) is the marker's, never the bar's behind it */
		i->set_data ("marker", this);
	}
	// A subclass that passes false connects its own handler, as SelectionMarker does.
	if (handle_events) {
		group->Event.connect ([this] (GdkEvent* ev) { return editor.canvas_marker_event (ev, group, this); });
	}
	UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &VelmorMarker::color_handler));
}

VelmorMarker::~VelmorMarker ()
{
	// Sent while the canvas items still exist, so that listeners can let go of the pointer first.
	CatchDeletion (this); /* EMIT SIGNAL */
	// The line usually hangs under another parent than the group, so it is deleted by itself, and
	// before the group because a region cue's line is the group's child.
	delete _line;
	delete group;
}

std::string
VelmorMarker::label_text () const
{
	if (_type == CueMark && _cue_index >= 0) {
		return VELMOR::cue_marker_name (_cue_index);
	}
	return _name;
}

void
VelmorMarker::set_cue_index (int32_t i)
{
	if (i == _cue_index) {
		return;
	}
	_cue_index = i;
	setup_name_display ();
}

uint32_t
VelmorMarker::color () const
{
	return UIConfiguration::instance ().color (_color_key);
}

// These types take their room from the left limit in setup_name_display, all others from the right
// one.
bool
VelmorMarker::label_on_left () const
{
	return _type == SessionEnd || _type == RangeEnd || _type == LoopEnd || _type == PunchOut;
}

bool
VelmorMarker::has_name_flag () const
{
	return _type != Tempo && _type != Meter && _type != RegionCueMark && _type != SelectionStart && _type != SelectionEnd;
}

void
VelmorMarker::apply_color ()
{
	// Entering lights up everything, while selecting alone lights the shape and the line and
	// leaves the flag in its own colour. The label contrasts with c1 because the flag is what lies
	// behind it.
	const uint32_t c1 = color (_entered ? "entered marker" : _color_key);
	const uint32_t c2 = color ((_selected || _entered) ? "entered marker" : _color_key);
	_circle->set_fill_color (c2);
	_mark->set_fill_color (c2);
	_mark->set_outline_color (c2);
	if (_line) {
		_line->set_outline_color (c2);
	}
	_label->set_color (_name_flag ? Zedor2ezu::contrasting_text_color (c1) : 0xffffffff);
	if (_name_flag) {
		_name_flag->set_fill (true);
		_name_flag->set_fill_color (c1);
		_name_flag->set_outline (false);
	}
}

void
VelmorMarker::color_handler ()
{
	apply_color ();
	// apply_color fills the circle and the polygon as well, so the points' colour has to be set
	// after it.
	set_points_color (_points_color_key);
}

void
VelmorMarker::set_points_color (std::string const& key)
{
	_points_color_key = key;
	const uint32_t c = UIConfiguration::instance ().color (key);
	_circle->set_fill_color (c);
	_mark->set_fill_color (c);
	_mark->set_outline_color (c);
}

void
VelmorMarker::set_color (std::string const& key)
{
	if (key == _color_key) {
		return;
	}
	_color_key = key;
	apply_color ();
}

void
VelmorMarker::set_name (std::string const& n, std::string const& tooltip)
{
	_name = n;
	if (_use_tooltip) {
		_circle->set_tooltip (n);
		_mark->set_tooltip (n);
		if (_name_flag) {
			_name_flag->set_tooltip (n);
		}
		_label->set_tooltip (tooltip.empty () ? n : tooltip);
	}
	setup_name_display ();
}

void
VelmorMarker::setup_name_display ()
{
	const double s = UIConfiguration::instance ().get_ui_scale ();
	const double M = _marker_height;
	const double p = label_margin ();
	const double limit = label_on_left () ? _left_label_limit : _right_label_limit;

	int w = 0, h = 0;
	Zedor2ezu::pixel_size (_name, _label_font, w, h);
	// With a margin of 2 and a text 40 wide, N is 42; a limit of 25.6 cuts it to 25, and a limit
	// of 0 hides the label.
	const double N = std::trunc (std::min (limit, p + w));

	if (_name_flag) {
		_name_flag->set_y0 (0);
		_name_flag->set_y1 (M - p);
	}
	if (N <= 0) {
		_label->hide ();
		return;
	}
	_label->show ();
	if (is_end ()) {
		// With N at 42 the label runs from -42 to 0, ending where the shape begins.
		_label->set_position (Duple (-N, _label->position ().y));
	}
	_label->clamp_width (_type == CueMark ? 2 * N : N);

	if (_type == CueMark) {
		if (_cue_index == INT32_MAX) {
			/* the cue that stops all cues: the square, no text */
			_label->set (std::string ());
			_circle->hide ();
			_mark->show ();
		} else {
			// The text is set first because its measured size decides where it is placed.
			_label->set (label_text ());
			/* the cue's letter in the middle of the circle */
			const double cw = 2 * _circle->radius ();
			const double ch = cw;
			const int tw = (int) _label->text_width ();
			const int th = (int) _label->text_height ();
			// For a circle 14.5 across, a text 8 wide at scale 1 starts at 7.25 - (1 + 4) = 2.25.
			_label->set_position (Duple (cw / 2 - (s + tw / 2), ch / 2 - (s + th / 2)));
			_circle->show ();
			_mark->hide ();
		}
	} else {
		_label->set (label_text ());
	}

	if (_name_flag) {
		const double L = _label->position ().x;
		switch (_type) {
		case Mark:
			// The flag starts at the tip: at scale 1, a label at 8 with N at 42 gives a flag from
			// 3 to 8 + 42 + 2 = 52.
			_name_flag->set_x0 (scaled (3, 1));
			_name_flag->set_x1 (L + N + p);
			break;
		case SessionEnd:
		case RangeEnd:
		case LoopEnd:
		case PunchOut:
			_name_flag->set_x0 (L - p);
			// With the label at -42, N at 42 and a shift of 6 the flag ends at 6, the shape's
			// right edge and so the position itself.
			_name_flag->set_x1 (L + N + _shift);
			break;
		case ArrangementSection:
			_name_flag->set_x0 (0);
			_name_flag->set_x1 (L + N + p);
			// Replaces the height set above: a section's flag covers the full marker height
			// without the margin.
			_name_flag->set_y1 (M + 0.5);
			break;
		case CueMark:
			_name_flag->set_x0 (scaled (3, 1));
			_name_flag->set_x1 (L + N + p + s);
			break;
		default:
			_name_flag->set_x0 (0);
			_name_flag->set_x1 (L + N + p);
			break;
		}
	}
}

// A room of 50 with a marker height of 15 leaves 35; a room of 10 leaves 0, for which
// setup_name_display hides the label.
void
VelmorMarker::set_left_label_limit (double px)
{
	/* the shape itself takes a marker's height of the room */
	const double l = std::max (0.0, px - _marker_height);
	if (l == _left_label_limit) {
		return;
	}
	_left_label_limit = l;
	// The limit is stored for either kind, but only a label on this side needs to be laid out
	// again.
	if (label_on_left ()) {
		setup_name_display ();
	}
}

void
VelmorMarker::set_right_label_limit (double px)
{
	/* the shape itself takes a marker's height of the room */
	const double l = std::max (0.0, px - _marker_height);
	if (l == _right_label_limit) {
		return;
	}
	_right_label_limit = l;
	if (!label_on_left ()) {
		setup_name_display ();
	}
}

double
VelmorMarker::label_width () const
{
	// The narrower of the text and its clamp is what shows; a hidden label takes no room.
	return _label->visible () ? std::min (_label->text_width (), _label->clamped_width ()) : 0;
}

double
VelmorMarker::label_x () const
{
	// Turns the label's place in the shape into one relative to the marker's position: -42 with a
	// shift of 6 gives -48.
	return _label->position ().x - _shift;
}

void
VelmorMarker::set_entered (bool yn)
{
	if (yn == _entered) {
		return;
	}
	_entered = yn;
	apply_color ();
}

void
VelmorMarker::set_selected (bool yn)
{
	if (yn == _selected) {
		return;
	}
	_selected = yn;
	// Selection alone is enough to show the line, so it may be made here; apply_color then colours
	// it with the rest.
	setup_line ();
	apply_color ();
}

Item*
VelmorMarker::parent_group () const
{
	return _parent;
}

void
VelmorMarker::reparent (Item& new_parent)
{
	if (_parent == &new_parent) {
		return;
	}
	group->reparent (&new_parent);
	_parent = &new_parent;
	group->redraw ();
	// The line is placed from the group's canvas origin and may fall back on _parent, so both must
	// be changed before this.
	setup_line ();
}

void
VelmorMarker::reposition ()
{
	set_position (_position);
}

void
VelmorMarker::set_position (Temporal::timepos_t const& pos)
{
	_position = pos;
	_unit_position = editor.time_to_pixel (pos);
	// The group has to move first, since setup_line reads the line's x from it.
	group->set_x_position (_unit_position);
	setup_line ();
}

void
VelmorMarker::set_line_height (double h)
{
	_line_height = h;
	setup_line ();
}

void
VelmorMarker::set_show_line (bool yn)
{
	_line_shown = yn;
	setup_line ();
}

void
VelmorMarker::setup_line ()
{
	// A line no longer wanted is hidden and kept for the next time, not deleted.
	if (!(_shown && (_selected || _line_shown))) {
		if (_line) {
			_line->hide ();
		}
		return;
	}
	/* a region's cue line runs down its region view, every other down the
	 * whole canvas from its top */
	Item* line_parent = group;
	if (_type != RegionCueMark) {
		line_parent = editor.get_cursor_scroll_group ();
		if (!line_parent) {
			line_parent = _parent;
		}
	}
	if (!_line) {
		_line = new Line (line_parent);
		_line->set_name ("Marker::line for " + _name);
		/* the line is the marker's as its shape is */
		_line->set_data ("marker", this);
		// Events on the line are passed to the group's signal, so whichever handler the marker has
		// gets them too.
		_line->Event.connect ([this] (GdkEvent* ev) { return group->Event (ev); });
	} else if (_line->parent () != line_parent) {
		_line->reparent (line_parent);
	}
	const Duple origin = group->canvas_origin ();
	// For an origin at (120, 30) a region cue's line starts at canvas y 30 and any other at y 0,
	// both at x 120, converted to the line parent's own coordinates.
	const Duple top = line_parent->canvas_to_item (_type == RegionCueMark ? origin : Duple (origin.x, 0));
	const double y1 = _line_height > 0 ? top.y + _line_height : COORD_MAX;
	_line->set (Duple (top.x, top.y), Duple (top.x, y1));
	_line->set_outline_color (UIConfiguration::instance ().color (_selected ? "entered marker" : _color_key));
	_line->raise_to_top ();
	_line->show ();
}

void
VelmorMarker::show ()
{
	_shown = true;
	group->show ();
	setup_line ();
}

void
VelmorMarker::hide ()
{
	// Must be cleared before setup_line, which reads it; hiding the group alone would leave a line
	// under another parent visible.
	_shown = false;
	group->hide ();
	setup_line ();
}

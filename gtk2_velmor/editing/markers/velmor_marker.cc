#include <algorithm>

#include "canvas/container.h"
#include "canvas/line.h"
#include "canvas/polygon.h"
#include "canvas/text.h"

#include "zedor2ezu/colors.h"

#include "velmor/cues/trigger.h"

#include "config/ui_config.h"

#include "editing/context/editing_context.h"
#include "editing/regions/time_axis_view_item.h"
#include "editing/markers/velmor_marker.h"

using namespace VelmorCanvas;

ZELT::Signal<void (VelmorMarker*)> VelmorMarker::CatchDeletion;

const double VelmorMarker::mark_width = 6.0;

VelmorMarker::VelmorMarker (EditingContext& ed, Item& parent, uint32_t color, std::string const& name, Type type, Temporal::timepos_t const& pos)
	: editor (ed)
	, line (0)
	, _name (name)
	, _type (type)
	, _cue_index (-1)
	, _position (pos)
	, _color (color)
	, _selected (false)
	, _entered (false)
	, _left_label_limit (COORD_MAX)
	, _right_label_limit (COORD_MAX)
{
	group = new Container (&parent);
	group->set_name ("marker " + name);
	group->set_data ("marker", this);
	mark = new Polygon (group);
	const double h = 13;
	Points pts;
	if (_type == SelectionStart) {
		/* a right-angled corner whose upright stands at the position */
		pts.push_back (Duple (0, 0));
		pts.push_back (Duple (0.75 * h, 0));
		pts.push_back (Duple (0, 0.75 * h));
		pts.push_back (Duple (0, 0));
	} else if (_type == SelectionEnd) {
		pts.push_back (Duple (-0.75 * h, 0));
		pts.push_back (Duple (0, 0));
		pts.push_back (Duple (0, 0.75 * h));
		pts.push_back (Duple (-0.75 * h, 0));
	} else if (label_on_left ()) {
		/* an end: the flag points back into its range */
		pts.push_back (Duple (0, 0));
		pts.push_back (Duple (-mark_width, 0));
		pts.push_back (Duple (-mark_width, h - 4));
		pts.push_back (Duple (0, h));
	} else {
		pts.push_back (Duple (0, 0));
		pts.push_back (Duple (mark_width, 0));
		pts.push_back (Duple (mark_width, h - 4));
		pts.push_back (Duple (0, h));
	}
	mark->set (pts);
	mark->set_fill_color (color);
	mark->set_outline_color (0x000000ff);
	mark->set_data ("marker", this);
	name_item = new Text (group);
	name_item->set_font_description (TimeAxisViewItem::NAME_FONT);
	name_item->set_position (Duple (9, 0));
	name_item->set_color (UIConfiguration::instance ().color ("ruler text"));
	/* the label is part of the marker: a click on it acts on the marker, as
	 * one on the flag does, never on the bar behind it */
	name_item->set_data ("marker", this);
	name_item->set (label_text ());
	setup_name_display ();
	reposition ();
}

std::string
VelmorMarker::label_text () const
{
	if (_type == Cue && _cue_index >= 0) {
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
	name_item->set (label_text ());
	setup_name_display ();
}

bool
VelmorMarker::label_on_left () const
{
	return _type == SessionEnd || _type == RangeEnd || _type == LoopEnd || _type == PunchOut;
}

void
VelmorMarker::setup_name_display ()
{
	const double limit = label_on_left () ? _left_label_limit : _right_label_limit;
	name_item->clamp_width (limit >= COORD_MAX ? COORD_MAX : std::max (0.0, limit - 3));
	if (label_on_left ()) {
		/* text_width is the clamped width: the label ends at the mark */
		name_item->set_position (Duple (-mark_width - 3 - name_item->text_width (), 0));
	} else {
		name_item->set_position (Duple (mark_width + 3, 0));
	}
	/* no room at all: no label */
	name_item->set_visible (limit > 3);
}

void
VelmorMarker::set_left_label_limit (double px)
{
	const double l = px >= COORD_MAX ? COORD_MAX : std::max (0.0, px - mark_width);
	if (l == _left_label_limit) {
		return;
	}
	_left_label_limit = l;
	if (label_on_left ()) {
		setup_name_display ();
	}
}

void
VelmorMarker::set_right_label_limit (double px)
{
	const double l = px >= COORD_MAX ? COORD_MAX : std::max (0.0, px - mark_width);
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
	return name_item->visible () ? name_item->text_width () : 0;
}

void
VelmorMarker::set_entered (bool yn)
{
	_entered = yn;
	set_color (_color);
}

Item*
VelmorMarker::parent_group () const
{
	return group->parent ();
}

void
VelmorMarker::reparent (Item& new_parent)
{
	if (group->parent () == &new_parent) {
		return;
	}
	group->reparent (&new_parent);
	if (line) {
		line->reparent (&new_parent);
	}
}

VelmorMarker::~VelmorMarker ()
{
	CatchDeletion (this); /* EMIT SIGNAL */
	delete group;
	delete line;
}

void
VelmorMarker::reposition ()
{
	group->set_x_position (editor.time_to_pixel (_position));
	if (line) {
		line->set_x0 (editor.time_to_pixel (_position));
		line->set_x1 (editor.time_to_pixel (_position));
	}
}

void
VelmorMarker::set_position (Temporal::timepos_t const& pos)
{
	_position = pos;
	reposition ();
}

void
VelmorMarker::set_name (std::string const& n)
{
	_name = n;
	name_item->set (label_text ());
	setup_name_display ();
}

void
VelmorMarker::set_color (uint32_t c)
{
	_color = c;
	mark->set_fill_color (_selected ? UIConfiguration::instance ().color ("selected marker")
	                                : (_entered ? UIConfiguration::instance ().color ("entered marker") : c));
}

void
VelmorMarker::set_selected (bool yn)
{
	_selected = yn;
	set_color (_color);
}

void
VelmorMarker::set_line_height (double h)
{
	if (line) {
		line->set_y1 (h);
	}
}

void
VelmorMarker::set_show_line (bool yn)
{
	if (yn && !line) {
		line = new Line (group->parent ());
		line->set (Duple (group->position ().x, 0), Duple (group->position ().x, COORD_MAX));
		line->set_outline_color (_color);
	}
	if (line) {
		line->set_visible (yn);
	}
}

void
VelmorMarker::show ()
{
	group->show ();
}

void
VelmorMarker::hide ()
{
	group->hide ();
	if (line) {
		line->hide ();
	}
}

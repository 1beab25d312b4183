#include <cstdio>

#include "canvas/canvas.h"
#include "canvas/container.h"
#include "canvas/rectangle.h"
#include "canvas/text.h"

#include "velmor/session/session.h"

#include "config/ui_config.h"
#include "editing/context/editing_context.h"
#include "editing/regions/time_axis_view_item.h"
#include "editing/drags/verbose_cursor.h"

using namespace VelmorCanvas;

VerboseCursor::VerboseCursor (EditingContext& e, Canvas& c)
	: _editor (e)
	, _canvas (c)
	, _visible (false)
{
	_group = new Container (c.root ());
	_group->set_name ("verbose cursor");
	_group->set_ignore_events (true);
	_background = new Rectangle (_group, Rect (0, 0, 10, 10));
	_background->set_fill_color (UIConfiguration::instance ().color_mod (0xffffd0ff, "verbose canvas cursor"));
	_background->set_outline_color (0x000000ff);
	_background->set_ignore_events (true);
	_label = new Text (_group);
	_label->set_font_description (TimeAxisViewItem::NAME_FONT);
	_label->set_color (0x000000ff);
	_label->set_position (Duple (3, 1));
	_label->set_ignore_events (true);
	_group->hide ();
}

VerboseCursor::~VerboseCursor ()
{
	delete _group;
}

std::string
VerboseCursor::clock_text (VELMOR::samplecnt_t s, VELMOR::samplecnt_t rate)
{
	if (rate <= 0) {
		rate = 48000;
	}
	const bool negative = s < 0;
	if (negative) {
		s = -s;
	}
	const long msecs_total = (long) (s * 1000 / rate);
	const long hrs = msecs_total / 3600000;
	const long mins = (msecs_total / 60000) % 60;
	const long secs = (msecs_total / 1000) % 60;
	const long msecs = msecs_total % 1000;
	char buf[64];
	snprintf (buf, sizeof (buf), "%s%02ld:%02ld:%02ld.%03ld", negative ? "-" : "", hrs, mins, secs, msecs);
	return buf;
}

void
VerboseCursor::set (std::string const& t)
{
	_text = t;
	_label->set (t);
	const Rect r = _label->bounding_box ();
	_background->set (Rect (0, 0, r.width () + 6, r.height () + 2));
}

void
VerboseCursor::set_time (VELMOR::samplepos_t s)
{
	set (clock_text (s, _editor.session () ? _editor.session ()->sample_rate () : 0));
}

void
VerboseCursor::set_duration (VELMOR::samplepos_t start, VELMOR::samplepos_t end)
{
	set (clock_text (end - start, _editor.session () ? _editor.session ()->sample_rate () : 0));
}

void
VerboseCursor::set_position (double x, double y)
{
	/* on the canvas even near its right and bottom edges */
	const double w = _editor.visible_canvas_width ();
	if (w > 0 && x > w - 200) {
		x = w - 200;
	}
	if (x < 0) {
		x = 0;
	}
	if (y < 0) {
		y = 0;
	}
	_group->set_position (Duple (x, y));
}

void
VerboseCursor::show ()
{
	const Duple p = _canvas.last_pointer ();
	set_position (p.x + 10, p.y + 10);
	_group->raise_to_top ();
	_group->show ();
	_visible = true;
}

void
VerboseCursor::hide ()
{
	_group->hide ();
	_visible = false;
}

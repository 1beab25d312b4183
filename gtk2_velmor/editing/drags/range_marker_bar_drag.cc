#include <algorithm>

#include "canvas/container.h"
#include "canvas/rectangle.h"

#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "editing/editor/editor.h"
#include "editing/drags/range_marker_bar_drag.h"

using namespace Temporal;

RangeMarkerBarDrag::RangeMarkerBarDrag (Editor& e, VelmorCanvas::Item* i, Operation op)
	: EditorDrag (e, i, e.time_domain (), 0, true)
	, _op (op)
	, _rect (0)
{
	if (e.range_marker_group ()) {
		_rect = new VelmorCanvas::Rectangle (e.range_marker_group ()->parent ());
		_rect->set_name ("range drag");
		_rect->set_outline (false);
		_rect->set_fill_color ((UIConfiguration::instance ().color ("location range") & 0xffffff00) | 0x80);
		_rect->set_ignore_events (true);
		_rect->hide ();
	}
}

RangeMarkerBarDrag::~RangeMarkerBarDrag ()
{
	delete _rect;
}

void
RangeMarkerBarDrag::start_grab (GdkEvent* e, Gdk::Cursor* c)
{
	Drag::start_grab (e, c);
	_start = _end = _grab_time;
	show_verbose_cursor_time (_grab_time);
}

void
RangeMarkerBarDrag::motion (GdkEvent* e, bool)
{
	const timepos_t p = adjusted_current_time (e);
	_start = std::min (_grab_time, p);
	_end = std::max (_grab_time, p);
	if (_rect && _editor.range_marker_group ()) {
		const double y0 = _editor.range_marker_group ()->position ().y - 2;
		_rect->set (VelmorCanvas::Rect (_editor.time_to_pixel (_start), y0, _editor.time_to_pixel (_end), y0 + 16));
		_rect->show ();
		_rect->raise_to_top ();
	}
	show_verbose_cursor_duration (_start, _end);
}

void
RangeMarkerBarDrag::finished (GdkEvent* e, bool movement_occurred)
{
	if (_rect) {
		_rect->hide ();
	}
	if (!movement_occurred) {
		return;
	}
	motion (e, false);
	VELMOR::Session* s = _editor.session ();
	if (!s || !(_end > _start)) {
		return;
	}
	VELMOR::Session* session = s;
	const timepos_t start = _start;
	const timepos_t end = _end;
	const bool skip = _op == NewSkipRange;
	std::string name;
	s->locations ()->next_available_name (name, skip ? _("skip") : _("range"));
	const VELMOR::Location::Flags flags = skip ? VELMOR::Location::Flags (VELMOR::Location::IsRangeMarker | VELMOR::Location::IsSkip) : VELMOR::Location::IsRangeMarker;
	_editor.locations_command (skip ? _("new skip marker") : _("new range marker"), [session, start, end, name, flags] () {
		session->locations ()->add (new VELMOR::Location (*session, start, end, name, flags, 0), true);
	});
}

void
RangeMarkerBarDrag::aborted (bool)
{
	if (_rect) {
		_rect->hide ();
	}
}

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "zelt/memento_command.h"

#include "noktal/control_list.h"

#include "velmor/control/automation_list.h"
#include "velmor/media/audioregion.h"
#include "velmor/session/session.h"

#include "canvas/container.h"

#include "config/i18n.h"
#include "editing/audio_region_view.h"
#include "editing/drag_manager.h"
#include "editing/editor.h"
#include "editing/line_drag.h"

using namespace Temporal;

LineDrag::LineDrag (Editor& e, VelmorCanvas::Item* i, AudioRegionView* v)
	: EditorDrag (e, i, AudioTime, 0, true)
	, _view (v)
	, _list (v->audio_region ()->envelope ())
	, _before (0)
	, _before_index (0)
	, _f0 (0)
	, _f1 (0)
	, _frozen (false)
{
}

LineDrag::~LineDrag ()
{
	delete _before;
}

double
LineDrag::fraction_of (double v)
{
	v = std::max (0.0, std::min (2.0, v));
	return v <= 1.0 ? v * 0.8 : 0.8 + (v - 1.0) * 0.2;
}

double
LineDrag::value_of (double f)
{
	f = std::max (0.0, std::min (1.0, f));
	return f <= 0.8 ? f / 0.8 : 1.0 + (f - 0.8) / 0.2;
}

bool
LineDrag::setup (GdkEvent* e)
{
	if (!_list) {
		return false;
	}
	const samplepos_t at = std::max<samplepos_t> (0, _editor.window_event_sample (e)) - _view->region ()->position_sample ();
	size_t i = 0;
	size_t n = 0;
	bool found = false;
	for (auto const& ev : _list->events ()) {
		if (ev->when.samples () <= at) {
			i = n;
			found = true;
		}
		++n;
	}
	/* a point before the press and one after it */
	if (!found || i + 1 >= n) {
		return false;
	}
	_before_index = i;
	return true;
}

void
LineDrag::start_grab (GdkEvent* e, Gdk::Cursor* c)
{
	Drag::start_grab (e, c);
	_before = &_list->get_state ();
	auto it = std::next (_list->begin (), _before_index);
	_f0 = fraction_of ((*it)->value);
	_f1 = fraction_of ((*std::next (it))->value);
}

void
LineDrag::motion (GdkEvent*, bool first_move)
{
	if (first_move) {
		_list->freeze ();
		_frozen = true;
	}
	const double h = std::max (1.0, _view->content_height () - 2);
	/* up is louder */
	double df = -(current_pointer_y () - _grab_y) / h;
	/* both points stay inside the line's range */
	df = std::min (df, 1.0 - std::max (_f0, _f1));
	df = std::max (df, -std::min (_f0, _f1));
	auto it = std::next (_list->begin (), _before_index);
	auto next = std::next (it);
	const timepos_t t0 = (*it)->when;
	const timepos_t t1 = (*next)->when;
	_list->modify (it, t0, value_of (_f0 + df));
	_list->modify (std::next (_list->begin (), _before_index + 1), t1, value_of (_f1 + df));
	char buf[64];
	snprintf (buf, sizeof (buf), "%.1f dB", 20.0 * std::log10 (std::max (1e-6, value_of (_f0 + df))));
	show_verbose_cursor_text (buf);
}

void
LineDrag::finished (GdkEvent*, bool movement_occurred)
{
	if (_frozen) {
		_list->thaw ();
		_frozen = false;
	}
	VELMOR::Session* s = _editor.session ();
	if (!movement_occurred || !s || !_before) {
		return;
	}
	s->begin_reversible_command (_("automation range move"));
	s->add_command (new ZELT::MementoCommand<VELMOR::AutomationList> (*_list, _before, &_list->get_state ()));
	_before = 0;
	s->commit_reversible_command ();
}

void
LineDrag::aborted (bool)
{
	if (_frozen) {
		_list->thaw ();
		_frozen = false;
	}
	if (_before) {
		_list->set_state (*_before, 0);
	}
}

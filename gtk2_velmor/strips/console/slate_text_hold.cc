/*
 * Puts a passing text on the slate and notes when it went up; a repeating timer call brings the
 * route's name back once that text has stood long enough. A later text simply restarts the wait.
 */
#include "strips/console/slate_text_hold.h"

#include <utility>

#include <glib.h>

#include "velmor/mixer/route.h"

#include "event_loop/timers.h"
#include "strips/console/praxel_spill_slate.h"

using namespace VELMOR;

SlateTextHold::SlateTextHold (std::function<PraxelStripSlateCanvas* ()> slate, std::function<std::shared_ptr<Route> ()> route)
	: _slate (std::move (slate))
	, _route (std::move (route))
{
	_timer = Timers::rapid_connect (sigc::mem_fun (*this, &SlateTextHold::reset));
}

SlateTextHold::~SlateTextHold ()
{
	stop ();
}

void
SlateTextHold::stop ()
{
	_timer.disconnect ();
}

void
SlateTextHold::show (std::string const& text)
{
	PraxelStripSlateCanvas* s = _slate ();
	if (text.empty () || !s) {
		return;
	}
	_time = g_get_monotonic_time ();
	_shown = true;
	s->display_slate_text (text);
}

void
SlateTextHold::reset ()
{
	if (!_shown) {
		return;
	}
	std::shared_ptr<Route> r = _route ();
	PraxelStripSlateCanvas* s = _slate ();
	// The flag stays set here, so a later tick tries again once both are there.
	if (!r || !s) {
		return;
	}
	if (g_get_monotonic_time () > _time + 1000000) {
		s->display_slate_text (r->name ());
		_shown = false;
	}
}

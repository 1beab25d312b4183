/*
 * Mirrors a controllable's user string as the dropdown text and lets presets and the scroll wheel
 * change its value. Only a weak reference is kept, so every path locks it first and does nothing
 * once the controllable is gone. Each edit made here ends in controllable_changed(), which
 * refreshes the text.
 */
#include "widgets/velmor_display.h"

#include <algorithm>

#include "zelt/controllable.h"
#include "zelt/event_loop.h"

namespace VelmorWidgets {

VelmorDisplay::VelmorDisplay (Element e)
	: VelmorDropdown (e)
{
}

VelmorDisplay::~VelmorDisplay ()
{
}

void
VelmorDisplay::set_controllable (std::shared_ptr<ZELT::Controllable> c)
{
	// Drops the old subscription first, so a previous controllable can't update this text, even
	// when c is null.
	_watch.disconnect ();
	_controllable = c;
	VelmorButton::set_controllable (c);
	if (!c) {
		return;
	}
	c->Changed.connect (_watch, ZELT::invalidator (*this),
	                    [this] (bool, ZELT::Controllable::GroupControlDisposition) { controllable_changed (); },
	                    ZELT::EventLoop::get_event_loop_for_thread ());
	controllable_changed ();
}

void
VelmorDisplay::controllable_changed ()
{
	if (std::shared_ptr<ZELT::Controllable> c = _controllable.lock ()) {
		set_text (c->get_user_string ());
	}
}

void
VelmorDisplay::add_controllable_preset (std::string const& caption, float value)
{
	std::weak_ptr<ZELT::Controllable> wc = _controllable;
	add_menu_elem (caption, [this, value] {
		if (std::shared_ptr<ZELT::Controllable> c = _controllable.lock ()) {
			c->set_value (value, ZELT::Controllable::NoGroup);
			// item_chosen() has just set the text to the caption; this replaces it with the
			// controllable's own string.
			controllable_changed ();
		}
	});
}

bool
VelmorDisplay::on_scroll_event (GdkEventScroll* ev)
{
	std::shared_ptr<ZELT::Controllable> c = _controllable.lock ();
	if (!c) {
		return false;
	}
	const float step = 0.05f;
	float v = c->get_interface (true);
	if (ev->direction == GDK_SCROLL_UP) {
		v += step;
	} else if (ev->direction == GDK_SCROLL_DOWN) {
		v -= step;
	} else {
		return false;
	}
	// Clamped to 0..1: 0.98 plus one step is 1.03, stored as 1.
	c->set_interface (std::max (0.f, std::min (1.f, v)), true, ZELT::Controllable::NoGroup);
	controllable_changed ();
	return true;
}

} // namespace VelmorWidgets

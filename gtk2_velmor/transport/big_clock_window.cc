#include <algorithm>

#include <gtkmm/box.h>

#include "app/ui/velmor_ui.h"
#include "config/i18n.h"
#include "config/utils.h"
#include "config/audio_clock.h"
#include "config/work_area.h"
#include "transport/big_clock_window.h"

BigClockWindow::BigClockWindow (AudioClock& c)
	: VelmorWindow (_("Big Clock"))
	, _clock (c)
{
	VELMOR_UI::Clock.connect (sigc::bind (sigc::mem_fun (_clock, &AudioClock::set), false, false));
	_clock.set_corner_radius (0);
	set_keep_above (true);
	set_border_width (0);
	add (_clock);
	/* the clock, not the window: the window opens when it is asked for,
	 * at its size */
	_clock.show_all ();
	_default_size = _clock.size_request ();
	_clock.signal_size_allocate ().connect (sigc::mem_fun (*this, &BigClockWindow::clock_size_reallocated), true);
	/* at its natural size the clock is as small as the transport bar's: the
	 * window opens several times that, in the clock's proportions, and
	 * within half the screen's work area */
	if (_default_size.width > 0 && _default_size.height > 0) {
		Gdk::Rectangle const area = WorkArea::of (*this);
		double const k = std::max (1.0, std::min ({ 6.0, 0.5 * area.get_width () / _default_size.width, 0.5 * area.get_height () / _default_size.height }));
		set_default_size ((int) (k * _default_size.width), (int) (k * _default_size.height));
	}
}

void
BigClockWindow::clock_size_reallocated (Gtk::Allocation& a)
{
	if (_default_size.width > 0 && _default_size.height > 0) {
		_clock.set_scale ((double) a.get_width () / _default_size.width, (double) a.get_height () / _default_size.height);
	}
}

void
BigClockWindow::on_realize ()
{
	VelmorWindow::on_realize ();
	get_window ()->set_decorations (Gdk::WMDecoration (30));
	if (_default_size.height > 0) {
		Gdk::Geometry g;
		g.min_width = -1;
		g.min_height = -1;
		g.min_aspect = g.max_aspect = (double) ((float) _default_size.width / (float) _default_size.height);
		set_geometry_hints (*this, g, Gdk::WindowHints (18));
	}
}

void
BigClockWindow::on_unmap ()
{
	VelmorWindow::on_unmap ();
	if (VELMOR_UI::theVelmorUI) {
		VELMOR_UI::theVelmorUI->reset_focus (this);
	}
}

bool
BigClockWindow::on_key_press_event (GdkEventKey* ev)
{
	return VELMOR_UI_UTILS::relay_key_press (ev, this);
}

BigTransportWindow::BigTransportWindow ()
	: VelmorWindow (_("Transport Controls"))
{
	_transport_ctrl.setup (VELMOR_UI::theVelmorUI, true);
	_transport_ctrl.map_actions ();
	set_keep_above (true);
	Gtk::VBox* box = Gtk::manage (new Gtk::VBox (false, 0));
	box->pack_start (_transport_ctrl, true, true, 0);
	add (*box);
	box->show_all ();
}

void
BigTransportWindow::set_session (VELMOR::Session* s)
{
	VelmorWindow::set_session (s);
	/* a session going away is not handed on: the row drops it with the session itself */
	if (s) {
		_transport_ctrl.set_session (s);
	}
}

void
BigTransportWindow::on_unmap ()
{
	VelmorWindow::on_unmap ();
	if (VELMOR_UI::theVelmorUI) {
		VELMOR_UI::theVelmorUI->reset_focus (this);
	}
}

bool
BigTransportWindow::on_key_press_event (GdkEventKey* ev)
{
	return VELMOR_UI_UTILS::relay_key_press (ev, this);
}

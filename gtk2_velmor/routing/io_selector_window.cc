/*
 * Wraps one routing grid in a window: the constructor builds the grid and sets the title, mapping
 * refills the lists, showing fits the size, and closing emits the grid's `Finished`.
 */
#include "routing/io_selector_window.h"

#include "zelt/compose.h"

#include "velmor/mixer/io.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "utils/utils.h"

using namespace VELMOR;
using namespace VELMOR_UI_UTILS;

IOSelectorWindow::IOSelectorWindow (Session* session, std::shared_ptr<IO> io, bool)
	: VelmorWindow (_("I/O selector"))
	, _selector (this, session, io)
{
	set_session (session);
	set_name ("IOSelectorWindow2");

	add (_selector);

	// Called directly for the first title; the argument is ignored.
	io_name_changed (this);

	show_all ();

	signal_delete_event ().connect (sigc::mem_fun (*this, &IOSelectorWindow::wm_delete), true);
}

bool
IOSelectorWindow::wm_delete (GdkEventAny*)
{
	_selector.Finished (IOSelector::Accepted);
	// False leaves the event unhandled, so closing goes on as usual.
	return false;
}

void
IOSelectorWindow::on_map ()
{
	// Refilled before the base class maps the window, so it does not come up with old lists.
	_selector.setup_all_ports ();
	VelmorWindow::on_map ();
}

void
IOSelectorWindow::on_show ()
{
	VelmorWindow::on_show ();
	// The size is asked for after the base class has shown the window, and with the grid's current
	// contents.
	std::pair<uint32_t, uint32_t> const pm_max = _selector.max_size_in (*this);
	resize_window_to_proportion_of_monitor (this, pm_max.first, pm_max.second);
}

void
IOSelectorWindow::io_name_changed (void*)
{
	ensure_gui_thread ("IOSelectorWindow::io_name_changed");
	std::string const title = _selector.io ()->direction () == IO::Output ? ZELT::string_compose (_("%1 output"), _selector.io ()->name ())
	                                                                      : ZELT::string_compose (_("%1 input"), _selector.io ()->name ());
	set_title (title);
}

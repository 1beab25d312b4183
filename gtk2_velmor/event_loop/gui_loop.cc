/*
 * Looks the GUI's loop up afresh at each call; the thread check passes while there is none, and
 * otherwise prints and aborts.
 */
#include "event_loop/gui_loop.h"

#include <cstdlib>
#include <iostream>

#include "zelt/event_loop.h"

#include "zedor2ezu/gtk_ui.h"

ZELT::EventLoop*
gui_loop ()
{
	return Zedor2ezu::UI::instance ();
}

void
ensure_gui_thread (char const* what)
{
	ZELT::EventLoop* l = gui_loop ();
	if (l && !l->caller_is_self ()) {
		std::cerr << "programming error: " << what << " called outside the GUI thread" << std::endl;
		std::abort ();
	}
}

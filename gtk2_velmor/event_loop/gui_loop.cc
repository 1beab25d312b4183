#include "event_loop/gui_loop.h"

#include "zedor2ezu/gtk_ui.h"

ZELT::EventLoop*
gui_loop ()
{
	return Zedor2ezu::UI::instance ();
}

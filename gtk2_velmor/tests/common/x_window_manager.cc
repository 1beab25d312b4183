/*
 * Asks the server who owns WM_S0; a null display gives false.
 */
#include "x_window_manager.h"

#include <X11/Xlib.h>

namespace test_support {

bool
window_manager_runs (Display* dpy)
{
	return dpy && XGetSelectionOwner (dpy, XInternAtom (dpy, "WM_S0", False)) != None;
}

} // namespace test_support

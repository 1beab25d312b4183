#pragma once

/* What another program does to the program's X windows, over an X connection
 * of its own: destroying a window (as when a plug-in's GUI that dies takes
 * its window along, or another program kills it). Returns once the server
 * has done it. */

#include <gdk/gdk.h>

namespace XOutside {

void destroy_window (GdkWindow*);

} // namespace XOutside

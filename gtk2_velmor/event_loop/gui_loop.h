#pragma once

/* The GUI's event loop, as the engine's signals name it for their handlers. */

namespace ZELT {
class EventLoop;
}

/* The GUI event loop engine signals are delivered through (null before the
 * GUI's loop exists: then handlers are called where the signal is emitted). */
ZELT::EventLoop* gui_loop ();

/* First call of a handler that must run in the GUI thread: from any other
 * thread it is a programming error, named by `what`, that ends the program. */
void ensure_gui_thread (char const* what);

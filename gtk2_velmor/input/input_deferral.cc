/*
 * Reroutes GDK's single event handler for the lifetime of the object: input events pile up as
 * copies, everything else goes straight to GTK. The destructor restores normal handling and puts
 * the pile back on GDK's queue.
 */
#include "input/input_deferral.h"

#include <gtk/gtk.h>

InputDeferral::InputDeferral ()
{
	gdk_event_handler_set (&InputDeferral::filter, this, nullptr);
}

InputDeferral::~InputDeferral ()
{
	/* what the window system has queued meanwhile comes after the held input */
	while (GdkEvent* ev = gdk_event_get ()) {
		_held.push_back (ev);
	}
	// Null data: the handler that stays installed keeps no pointer to this object.
	gdk_event_handler_set (&InputDeferral::deliver, nullptr, nullptr);
	for (GdkEvent* ev : _held) {
		gdk_event_put (ev);
		// gdk_event_put queues its own copy, so the held one is released here.
		gdk_event_free (ev);
	}
}

bool
InputDeferral::is_input (GdkEventType t)
{
	switch (t) {
	case GDK_MOTION_NOTIFY:
	case GDK_BUTTON_PRESS:
	case GDK_2BUTTON_PRESS:
	case GDK_3BUTTON_PRESS:
	case GDK_BUTTON_RELEASE:
	case GDK_KEY_PRESS:
	case GDK_KEY_RELEASE:
	case GDK_ENTER_NOTIFY:
	case GDK_LEAVE_NOTIFY:
	case GDK_SCROLL:
	case GDK_PROXIMITY_IN:
	case GDK_PROXIMITY_OUT:
		return true;
	default:
		return false;
	}
}

void
InputDeferral::deliver (GdkEvent* ev, gpointer)
{
	/* the toolkit's own handling */
	gtk_main_do_event (ev);
}

void
InputDeferral::filter (GdkEvent* ev, gpointer data)
{
	InputDeferral* self = static_cast<InputDeferral*> (data);
	if (is_input (ev->type)) {
		self->_held.push_back (gdk_event_copy (ev));
		return;
	}
	gtk_main_do_event (ev);
}

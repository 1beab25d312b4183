#pragma once

/* What the note drags read off the events and items they are given: the
 * modifier state of an event, and the note a canvas item draws. */

#include <gdk/gdk.h>

#include "canvas/item.h"

#include "editing/notes/note_base.h"

/* the modifier state of the event; none for no event */
inline guint
drag_event_state (GdkEvent* e)
{
	GdkModifierType st = GdkModifierType (0);
	if (e) {
		gdk_event_get_state (e, &st);
	}
	return (guint) st;
}

/* the note the item draws (its "notebase" data); null for none or no item */
inline NoteBase*
drag_note_of (VelmorCanvas::Item* item)
{
	return item ? static_cast<NoteBase*> (item->get_data ("notebase")) : nullptr;
}

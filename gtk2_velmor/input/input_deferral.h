#pragma once

#include <vector>

#include <gdk/gdk.h>

/* While an InputDeferral lives, the user's input (buttons, keys, the wheel,
 * pointer motion and crossings) is held back, while everything else (drawing,
 * mapping, requests of the window system) goes on being handled: a notice
 * shown while the GUI thread works can be drawn without taking the clicks and
 * keys meant for the windows behind it. When it goes, the held input is
 * delivered in the order it came, ahead of whatever came after it. Only one
 * lives at a time, in the GUI thread. */
class InputDeferral
{
public:
	InputDeferral ();
	~InputDeferral ();

	InputDeferral (InputDeferral const&) = delete;
	InputDeferral& operator= (InputDeferral const&) = delete;

	/* how many events are held so far */
	size_t held () const { return _held.size (); }

	/* whether an event of this type is the user's input */
	static bool is_input (GdkEventType);

private:
	// copies of the held events, in order (owned until delivered)
	std::vector<GdkEvent*> _held;
	// the toolkit's event handler while the deferral lives: input is copied into
	// _held, the rest handled as usual
	static void filter (GdkEvent*, gpointer);
	static void deliver (GdkEvent*, gpointer);
};

/*
 * Puts made-up GDK events in the queue of a shown window and compares the order in which the
 * window sees them while an InputDeferral lives and after it is destroyed. Input is held and
 * counted, other events pass at once. Each check needs the main loop pumped first, since nothing
 * reaches the window until the loop runs.
 */
#include <vector>

#include <gdk/gdk.h>
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include "input/input_deferral.h"

#include "../common/folders_test_env.h"

namespace {

/* A shown window that notes the type of each event it is given. */
struct Watched {
	Gtk::Window w;
	std::vector<GdkEventType> seen;

	Watched ()
	{
		w.add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK | Gdk::SCROLL_MASK);
		w.set_default_size (80, 60);
		w.signal_event ().connect ([this] (GdkEvent* ev) {
			// These come from showing and drawing the window, at times the test does not control,
			// so they are left out of the comparison.
			if (ev->type != GDK_EXPOSE && ev->type != GDK_CONFIGURE && ev->type != GDK_MAP && ev->type != GDK_VISIBILITY_NOTIFY
			    && ev->type != GDK_PROPERTY_NOTIFY && ev->type != GDK_WINDOW_STATE && ev->type != GDK_UNMAP) {
				seen.push_back (ev->type);
			}
			// False lets the window's normal handling of the event go on.
			return false;
		});
		w.show ();
		pump ();
		seen.clear ();
	}

	/* an event for the window, queued as the window system would */
	void put (GdkEventType t)
	{
		GdkEvent* ev = gdk_event_new (t);
		// gdk_event_free drops a reference to the event's window, so the event must own one of its
		// own.
		ev->any.window = GDK_WINDOW (g_object_ref (w.get_window ()->gobj ()));
		ev->any.send_event = TRUE;
		switch (t) {
		case GDK_BUTTON_PRESS:
		case GDK_BUTTON_RELEASE:
			ev->button.button = 1;
			ev->button.x = ev->button.y = 10;
			ev->button.device = gdk_device_get_core_pointer ();
			break;
		case GDK_SCROLL:
			ev->scroll.direction = GDK_SCROLL_DOWN;
			ev->scroll.device = gdk_device_get_core_pointer ();
			break;
		case GDK_KEY_PRESS:
			ev->key.keyval = GDK_a;
			break;
		case GDK_FOCUS_CHANGE:
			ev->focus_change.in = TRUE;
			break;
		default:
			break;
		}
		// The queue takes a copy, which is why the original is freed here.
		gdk_event_put (ev);
		gdk_event_free (ev);
	}

	static void pump ()
	{
		while (gtk_events_pending ()) {
			gtk_main_iteration_do (FALSE);
		}
	}
};

} // namespace

TEST (InputDeferral, HoldsTheUsersInputAndDeliversItInOrderWhenItGoes)
{
	struct Case {
		const char* what;
		std::vector<GdkEventType> given;   /* while the deferral lives */
		std::vector<GdkEventType> meanwhile; /* what is handled at once */
		size_t held;
	};
	const Case cases[] = {
		{ "a click", { GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE }, {}, 2 },
		{ "a key and the wheel", { GDK_KEY_PRESS, GDK_SCROLL }, {}, 2 },
		{ "a click with a focus change between", { GDK_BUTTON_PRESS, GDK_FOCUS_CHANGE, GDK_BUTTON_RELEASE }, { GDK_FOCUS_CHANGE }, 2 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		// Made before the deferral, so that showing it is over by then, and outliving it to
		// receive what was held.
		Watched win;
		{
			InputDeferral deferral;
			for (GdkEventType t : c.given) {
				win.put (t);
			}
			Watched::pump ();
			// In the third case the window has seen only the focus change, and the press and
			// release are the 2 held.
			EXPECT_EQ (win.seen, c.meanwhile);
			EXPECT_EQ (deferral.held (), c.held);
		}
		Watched::pump ();
		// What passed at once comes first, then the input in its given order: focus change, press,
		// release in the third case.
		std::vector<GdkEventType> expected (c.meanwhile);
		for (GdkEventType t : c.given) {
			if (InputDeferral::is_input (t)) {
				expected.push_back (t);
			}
		}
		EXPECT_EQ (win.seen, expected);
	}
}

TEST (InputDeferral, WhatIsStillQueuedWhenItGoesComesAfterTheHeldInput)
{
	Watched win;
	{
		InputDeferral deferral;
		win.put (GDK_BUTTON_PRESS);
		Watched::pump ();
		ASSERT_EQ (deferral.held (), 1u);
		/* queued, not yet handled, when the deferral ends */
		win.put (GDK_FOCUS_CHANGE);
		win.put (GDK_BUTTON_RELEASE);
	}
	// Ending the deferral delivers nothing by itself; the held press arrives with the next pump.
	EXPECT_TRUE (win.seen.empty ());
	Watched::pump ();
	const std::vector<GdkEventType> expected { GDK_BUTTON_PRESS, GDK_FOCUS_CHANGE, GDK_BUTTON_RELEASE };
	EXPECT_EQ (win.seen, expected);

	/* and the toolkit's own handling is back: input goes straight through */
	win.seen.clear ();
	win.put (GDK_KEY_PRESS);
	Watched::pump ();
	EXPECT_EQ (win.seen, std::vector<GdkEventType> { GDK_KEY_PRESS });
}

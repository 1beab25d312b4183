/*
 * Tests how a canvas in a real GTK window passes events to its items, and how it handles tooltips,
 * drawing, embedded widgets and scrolling. The fixture builds GDK events by hand and sends them
 * through the canvas widget; recorders attached to items write what they receive to one shared
 * log. A test clears that log, sends events and compares the joined text, so the order of
 * deliveries across items is checked along with their kind. The tests need a display, and main ()
 * starts GTK before the first of them runs.
 */
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <gdk/gdkkeysyms.h>

#include "canvas/button.h"
#include "canvas/canvas.h"
#include "canvas/container.h"
#include "canvas/rectangle.h"
#include "canvas/scroll_group.h"
#include "canvas/text.h"
#include "canvas/widget.h"

#include <sstream>
#include <string>

using namespace VelmorCanvas;

namespace {

void
flush ()
{
	// Passing false keeps iteration () from blocking. The loop ends once nothing is pending, so a
	// timeout that is not yet due is not waited for.
	while (Gtk::Main::events_pending ()) {
		Gtk::Main::iteration (false);
	}
}

/* A canvas in a shown window, with helpers that send synthetic events
 * through the widget as GTK would. */
struct CanvasWindow : public ::testing::Test {
	CanvasWindow ()
	{
		window.set_default_size (300, 200);
		window.add (canvas);
		canvas.set_background_color (0xffffffff);
		window.show_all ();
		// Lets GTK handle the events from showing the window before a test begins. The canvas must
		// have its GDK window by then, since send () dereferences it.
		flush ();
	}

	bool send (GdkEvent& ev)
	{
		// The event borrows the window pointer without taking a reference. That fits an event on
		// the stack, which is not passed to gdk_event_free () and so gives no reference back.
		ev.any.window = canvas.get_window ()->gobj ();
		ev.any.send_event = TRUE;
		// The result tells whether a handler took the event, which is what the tests read from
		// button ().
		return gtk_widget_event (GTK_WIDGET (canvas.gobj ()), &ev);
	}

	bool motion (double x, double y, guint state = 0)
	{
		GdkEvent ev;
		// Clears the whole union, so that fields not set here, such as the time, are zero and not
		// leftovers from the stack.
		memset (&ev, 0, sizeof (ev));
		ev.motion.type = GDK_MOTION_NOTIFY;
		ev.motion.x = x;
		ev.motion.y = y;
		ev.motion.state = state;
		return send (ev);
	}

	bool button (GdkEventType type, double x, double y, guint b = 1)
	{
		GdkEvent ev;
		memset (&ev, 0, sizeof (ev));
		ev.button.type = type;
		ev.button.x = x;
		ev.button.y = y;
		ev.button.button = b;
		return send (ev);
	}

	bool crossing (GdkEventType type, double x, double y)
	{
		GdkEvent ev;
		memset (&ev, 0, sizeof (ev));
		ev.crossing.type = type;
		ev.crossing.x = x;
		ev.crossing.y = y;
		// Describes the pointer crossing the canvas window as a whole. The details the recorders
		// log for items are worked out by the canvas.
		ev.crossing.detail = GDK_NOTIFY_NONLINEAR;
		return send (ev);
	}

	bool key (guint keyval)
	{
		GdkEvent ev;
		memset (&ev, 0, sizeof (ev));
		ev.key.type = GDK_KEY_PRESS;
		ev.key.keyval = keyval;
		return send (ev);
	}

	Gtk::Window window;
	// Declared after window, so it is destroyed before the window that holds it.
	GtkCanvas canvas;
};

/* Records what an item's event signal sees. */
struct Recorder {
	Recorder (Item* i, std::string const& n, bool consume_buttons = false)
		: name (n), consume (consume_buttons)
	{
		// The slot keeps the recorder's address, so a recorder must stay where it was built for as
		// long as its item may send events.
		i->Event.connect (sigc::mem_fun (*this, &Recorder::on_event));
	}

	bool on_event (GdkEvent* ev)
	{
		std::ostringstream s;
		switch (ev->type) {
		case GDK_ENTER_NOTIFY:
			s << name << ":enter:" << detail (ev->crossing.detail);
			break;
		case GDK_LEAVE_NOTIFY:
			s << name << ":leave:" << detail (ev->crossing.detail);
			break;
		case GDK_BUTTON_PRESS:
			s << name << ":press";
			break;
		case GDK_BUTTON_RELEASE:
			s << name << ":release";
			break;
		case GDK_MOTION_NOTIFY:
			s << name << ":motion";
			break;
		case GDK_KEY_PRESS:
			s << name << ":key";
			break;
		default:
			s << name << ":other";
		}
		log->push_back (s.str ());
		// Crossings are reported as not taken even by a consuming recorder; consume applies to
		// buttons, motion, keys and the rest.
		return consume && ev->type != GDK_ENTER_NOTIFY && ev->type != GDK_LEAVE_NOTIFY;
	}

	static std::string detail (GdkNotifyType d)
	{
		switch (d) {
		case GDK_NOTIFY_INFERIOR: return "inferior";
		case GDK_NOTIFY_ANCESTOR: return "ancestor";
		case GDK_NOTIFY_VIRTUAL: return "virtual";
		case GDK_NOTIFY_NONLINEAR: return "nonlinear";
		case GDK_NOTIFY_NONLINEAR_VIRTUAL: return "nonlinear-virtual";
		default: return "?";
		}
	}

	std::string name;
	bool consume;
	// All recorders point at the same list, so the log shows the order between items and not just
	// within one. It outlives a single test, which is why tests clear it before they look.
	std::vector<std::string>* log = &shared_log ();
	static std::vector<std::string>& shared_log ()
	{
		static std::vector<std::string> l;
		return l;
	}
};

std::string
joined (std::vector<std::string> const& v)
{
	std::string s;
	for (auto const& e : v) {
		if (!s.empty ()) {
			s += " ";
		}
		s += e;
	}
	return s;
}

std::vector<std::string>&
events ()
{
	return Recorder::shared_log ();
}

} // namespace

TEST_F (CanvasWindow, CrossingEventsCarryTheirDetail)
{
	Rectangle* parent = new Rectangle (canvas.root (), Rect (10, 10, 110, 110));
	Rectangle* child = new Rectangle (parent, Rect (20, 20, 40, 40));
	Rectangle* other = new Rectangle (canvas.root (), Rect (150, 10, 200, 60));
	Recorder rp (parent, "P"), rc (child, "C"), ro (other, "O");
	events ().clear ();

	// The point (5, 5) lies outside all three rectangles, so this logs nothing and the first entry
	// comes from the motion after it.
	crossing (GDK_ENTER_NOTIFY, 5, 5);
	motion (15, 15);
	EXPECT_EQ (joined (events ()), "P:enter:nonlinear P:motion");
	events ().clear ();

	motion (30, 30);
	EXPECT_EQ (joined (events ()), "P:leave:inferior C:enter:ancestor C:motion P:motion") << "motion propagates to the parent";
	events ().clear ();

	motion (15, 15);
	EXPECT_EQ (joined (events ()), "C:leave:ancestor P:enter:inferior P:motion");
	events ().clear ();

	motion (30, 30);
	events ().clear ();
	// The pointer goes from the child straight to an unrelated item. The child had the pointer and
	// leaves as nonlinear; the parent was only passed through on the way out, so its leave is the
	// virtual kind.
	motion (160, 20);
	EXPECT_EQ (joined (events ()), "C:leave:nonlinear P:leave:nonlinear-virtual O:enter:nonlinear O:motion");
	events ().clear ();

	// x = 400 is beyond the 300 wide window: the pointer has left the canvas, and no item may
	// remain current.
	crossing (GDK_LEAVE_NOTIFY, 400, 20);
	EXPECT_EQ (joined (events ()), "O:leave:nonlinear");
	EXPECT_EQ (canvas.current_item (), nullptr);
}

TEST_F (CanvasWindow, ButtonsPropagateUntilConsumed)
{
	Container* group = new Container (canvas.root ());
	Rectangle* r = new Rectangle (group, Rect (10, 10, 50, 50));
	Text* label = new Text (group);
	label->set ("label");
	label->set_position (Duple (12, 12));
	Recorder rg (group, "G", true), rr (r, "R", false), rl (label, "L", false);
	events ().clear ();
	// No motion came before, so the press itself has to pick the item, and the enter events
	// precede it. The rectangle returns false, the group consumes, and button () therefore returns
	// true. The point is below the label.
	EXPECT_TRUE (button (GDK_BUTTON_PRESS, 45, 45));
	EXPECT_EQ (joined (events ()), "G:enter:nonlinear-virtual R:enter:nonlinear R:press G:press") << "the group saw a press its rectangle did not take";
	events ().clear ();

	/* the label is on top: it gets the press first */
	button (GDK_BUTTON_PRESS, 14, 14);
	// Stops the test here if the log is too short, as size () - 2 is unsigned and would wrap round
	// to a huge index. Only the last two entries matter, since crossings may come before them.
	ASSERT_GE (events ().size (), 2u);
	EXPECT_EQ (events ()[events ().size () - 2], "L:press");
	EXPECT_EQ (events ().back (), "G:press");

	/* items that ignore events are passed over by picking */
	label->set_ignore_events (true);
	events ().clear ();
	button (GDK_BUTTON_PRESS, 14, 14);
	EXPECT_EQ (events ().back (), "G:press");
	// With the label skipped, the rectangle below it becomes current, although the label still
	// covers the point.
	EXPECT_EQ (canvas.current_item (), r);

	events ().clear ();
	EXPECT_FALSE (button (GDK_BUTTON_PRESS, 250, 150)) << "nothing under the pointer";
}

TEST_F (CanvasWindow, GrabSendsEverythingToTheGrabbedItem)
{
	Rectangle* a = new Rectangle (canvas.root (), Rect (10, 10, 50, 50));
	Rectangle* b = new Rectangle (canvas.root (), Rect (100, 10, 150, 50));
	Recorder ra (a, "A"), rb (b, "B");
	// Grabs and ungrabs from within event delivery, as a drag would. Returning false leaves the
	// event free to travel on.
	a->Event.connect ([a] (GdkEvent* ev) {
		if (ev->type == GDK_BUTTON_PRESS) {
			a->grab ();
		} else if (ev->type == GDK_BUTTON_RELEASE) {
			a->ungrab ();
		}
		return false;
	});
	motion (20, 20);
	button (GDK_BUTTON_PRESS, 20, 20);
	EXPECT_EQ (canvas.grabbed_item (), a);
	events ().clear ();

	// Both points lie over B, yet A gets the motions for as long as it holds the grab.
	motion (120, 20);
	motion (130, 30);
	EXPECT_EQ (joined (events ()), "A:motion A:motion") << "no crossing into B while grabbed";

	events ().clear ();
	button (GDK_BUTTON_RELEASE, 130, 30);
	// The release reaches A first, because A still holds the grab then; its handler ungrabs, and
	// the crossing from A to B follows.
	EXPECT_EQ (joined (events ()), "A:release A:leave:nonlinear B:enter:nonlinear") << "ungrab finds the item under the pointer";
	EXPECT_EQ (canvas.grabbed_item (), nullptr);
	EXPECT_EQ (canvas.current_item (), b);
}

TEST_F (CanvasWindow, GrabbedItemDeletedDuringGrab)
{
	Rectangle* a = new Rectangle (canvas.root (), Rect (10, 10, 50, 50));
	Rectangle* b = new Rectangle (canvas.root (), Rect (100, 10, 150, 50));
	Recorder rb (b, "B");
	motion (20, 20);
	a->grab ();
	motion (120, 20);
	// The pointer is over B at this moment. The canvas must drop its pointers to the deleted item
	// at once, but B is not entered until the next motion picks it.
	delete a;
	EXPECT_EQ (canvas.grabbed_item (), nullptr);
	EXPECT_EQ (canvas.current_item (), nullptr);
	events ().clear ();
	motion (121, 20);
	EXPECT_EQ (joined (events ()), "B:enter:nonlinear B:motion");
}

TEST_F (CanvasWindow, RemovedOrHiddenItemsLoseGrabAndPointer)
{
	Container* g = new Container (canvas.root ());
	Rectangle* a = new Rectangle (g, Rect (10, 10, 50, 50));
	Rectangle* under = new Rectangle (canvas.root (), Rect (0, 0, 100, 100));
	// Created last, it would be on top and take the pointer from the start, so it is moved below
	// the group.
	under->lower_to_bottom ();
	Recorder ru (under, "U");
	motion (20, 20);
	EXPECT_EQ (canvas.current_item (), a);
	a->grab ();
	// Removing an item does not delete it: a is still a valid object that belongs to the test,
	// which deletes it further down.
	g->remove (a);
	EXPECT_EQ (canvas.grabbed_item (), nullptr) << "an item out of the tree cannot hold the grab";
	EXPECT_EQ (canvas.current_item (), nullptr);
	events ().clear ();
	motion (21, 20);
	EXPECT_EQ (joined (events ()), "U:enter:nonlinear U:motion") << "the item below takes over";
	delete a;

	Rectangle* b = new Rectangle (canvas.root (), Rect (10, 10, 50, 50));
	motion (22, 20);
	EXPECT_EQ (canvas.current_item (), b);
	b->hide ();
	// Runs whatever is queued in the main loop before the check. No motion is sent, so the new
	// current item has to come from the canvas picking again by itself.
	flush ();
	EXPECT_EQ (canvas.current_item (), under) << "picked again after hiding";
}

TEST_F (CanvasWindow, HandlerMayDeleteItsItem)
{
	Container* g = new Container (canvas.root ());
	Rectangle* r = new Rectangle (g, Rect (10, 10, 50, 50));
	Recorder rg (g, "G");
	r->Event.connect ([r] (GdkEvent* ev) {
		if (ev->type == GDK_BUTTON_PRESS) {
			// Deleting the item also ends the signal that holds this handler, so nothing after
			// this line may use r or the capture. The constant false lets the press go on to the
			// group.
			delete r;
		}
		return false;
	});
	motion (20, 20);
	events ().clear ();
	button (GDK_BUTTON_PRESS, 20, 20);
	EXPECT_EQ (joined (events ()), "G:press") << "the parent still gets the event";
	EXPECT_EQ (canvas.current_item (), nullptr);
	// The deleted rectangle must also have taken itself out of its parent's list.
	EXPECT_TRUE (g->items ().empty ());
}

TEST_F (CanvasWindow, ReEnterSendsAFreshEnter)
{
	Rectangle* a = new Rectangle (canvas.root (), Rect (10, 10, 50, 50));
	Recorder ra (a, "A");
	motion (20, 20);
	events ().clear ();
	// The qualified name calls Canvas's own version directly. The pointer has not moved, so an
	// enter is expected without a leave before it.
	canvas.Canvas::re_enter ();
	EXPECT_EQ (joined (events ()), "A:enter:nonlinear");
}

TEST_F (CanvasWindow, KeysGoToTheFocusedItem)
{
	Rectangle* a = new Rectangle (canvas.root (), Rect (10, 10, 50, 50));
	Rectangle* b = new Rectangle (canvas.root (), Rect (100, 10, 150, 50));
	Recorder ra (a, "A"), rb (b, "B");
	motion (20, 20);
	// Focus goes to B while the pointer stays over A, so the two possible receivers of a key
	// differ.
	b->grab_focus ();
	events ().clear ();
	key (GDK_a);
	EXPECT_EQ (joined (events ()), "B:key");
	// Deleting the focused item must clear the focus as well, or the next key would go to an
	// object that is gone.
	delete b;
	events ().clear ();
	key (GDK_a);
	EXPECT_EQ (joined (events ()), "A:key") << "without focus keys go to the item under the pointer";
}

TEST_F (CanvasWindow, TooltipShowsAfterTimeout)
{
	// The timeout belongs to the class and not to this canvas, so it stays in force for tests that
	// run later in the same process.
	Canvas::set_tooltip_timeout (20);
	Rectangle* a = new Rectangle (canvas.root (), Rect (10, 10, 50, 50));
	a->set_tooltip ("Volume");
	motion (20, 20);
	EXPECT_FALSE (canvas.tooltip_showing ());
	// Polls every 5 ms and stops as soon as the tip shows, so the 50 rounds, at least 250 ms of
	// sleep, are spent in full only when it fails to appear.
	for (int i = 0; i < 50 && !canvas.tooltip_showing (); ++i) {
		g_usleep (5000);
		flush ();
	}
	EXPECT_TRUE (canvas.tooltip_showing ());
	EXPECT_EQ (canvas.tooltip_text (), "Volume");
	button (GDK_BUTTON_PRESS, 20, 20);
	EXPECT_FALSE (canvas.tooltip_showing ()) << "a press hides it";
	// Moves to a spot with no item and waits again, to show that no tip comes up late for the item
	// left behind.
	motion (200, 150);
	g_usleep (40000);
	flush ();
	EXPECT_FALSE (canvas.tooltip_showing ());
}

TEST_F (CanvasWindow, ExposeDrawsTheDamagedItems)
{
	Rectangle* a = new Rectangle (canvas.root (), Rect (10, 10, 50, 50));
	a->set_fill_color (0xff0000ff);
	// Without an outline the sampled pixels can only be fill or background.
	a->set_outline (false);

	/* Read back from an offscreen window: other test programs share the X
	 * display, and their windows may cover an on-screen one. */
	window.remove ();
	GtkWidget* offscreen = gtk_offscreen_window_new ();
	gtk_window_set_default_size (GTK_WINDOW (offscreen), 300, 200);
	gtk_container_add (GTK_CONTAINER (offscreen), GTK_WIDGET (canvas.gobj ()));
	gtk_widget_show_all (offscreen);
	flush ();

	auto grab_pixel = [offscreen] (int x, int y) {
		// The call returns a new reference, and passing false lets the wrapper adopt it instead of
		// adding one that nobody would release.
		Glib::RefPtr<Gdk::Pixbuf> pb = Glib::wrap (gtk_offscreen_window_get_pixbuf (GTK_OFFSCREEN_WINDOW (offscreen)), false);
		if (!pb || x >= pb->get_width () || y >= pb->get_height ()) {
			// No packed colour is negative, so -1 matches nothing and wait_for () keeps trying.
			return -1;
		}
		const guint8* p = pb->get_pixels () + y * pb->get_rowstride () + x * pb->get_n_channels ();
		return (p[0] << 16) | (p[1] << 8) | p[2];
	};
	/* the X server maps and exposes in its own time: wait for the drawing */
	auto wait_for = [&] (int x, int y, int colour) {
		for (int i = 0; i < 200; ++i) {
			// Carries out the pending redraws now, waits for the X server to work through its
			// requests, then handles the events that come back. Up to 200 rounds with 5 ms pauses
			// allow at least a second.
			gdk_window_process_all_updates ();
			gdk_flush ();
			flush ();
			if (grab_pixel (x, y) == colour) {
				return true;
			}
			g_usleep (5000);
		}
		return false;
	};
	EXPECT_TRUE (wait_for (30, 30, 0xff0000));
	// The rectangle ends at x = 50, so (60, 30) has to show the white background.
	EXPECT_EQ (grab_pixel (60, 30), 0xffffff);

	a->set_fill_color (0x0000ffff);
	EXPECT_TRUE (wait_for (30, 30, 0x0000ff)) << "a change is drawn";

	canvas.use_intermediate_surface (true);
	// Widening the rectangle to 80 puts (70, 30) inside it, where there was background before,
	// while (85, 30) stays outside.
	a->set_x1 (80);
	EXPECT_TRUE (wait_for (70, 30, 0x0000ff)) << "through the intermediate surface";
	EXPECT_EQ (grab_pixel (85, 30), 0xffffff);

	// The canvas is a member of the fixture. It has to leave the offscreen window first, because
	// destroying a GTK container destroys the children it still holds.
	gtk_container_remove (GTK_CONTAINER (offscreen), GTK_WIDGET (canvas.gobj ()));
	gtk_widget_destroy (offscreen);
}

TEST_F (CanvasWindow, CanvasButtonClicks)
{
	VelmorCanvas::Button* b = new VelmorCanvas::Button (canvas.root (), "Clear");
	b->set_position (Duple (10, 10));
	int clicks = 0;
	b->signal_clicked.connect ([&clicks] { ++clicks; });
	motion (15, 15);
	button (GDK_BUTTON_PRESS, 15, 15);
	button (GDK_BUTTON_RELEASE, 15, 15);
	EXPECT_EQ (clicks, 1);
	button (GDK_BUTTON_PRESS, 15, 15);
	// The press was on the button, but the pointer leaves before the release, so the count must
	// stay at 1.
	motion (250, 150);
	button (GDK_BUTTON_RELEASE, 250, 150);
	EXPECT_EQ (clicks, 1) << "released outside: no click";
}

TEST_F (CanvasWindow, WidgetItemPlacesItsWidget)
{
	Gtk::Button gb ("Hello");
	Container* g = new Container (canvas.root (), Duple (40, 30));
	VelmorCanvas::Widget* w = new VelmorCanvas::Widget (g, gb);
	// The allocation is in the item's own coordinates. With the group at (40, 30), the widget
	// should land there in the window, 80 wide.
	w->size_allocate (Rect (0, 0, 80, 24));
	gb.show ();
	flush ();
	gdk_window_process_all_updates ();
	flush ();
	Gtk::Allocation a = gb.get_allocation ();
	EXPECT_EQ (a.get_x (), 40);
	EXPECT_EQ (a.get_y (), 30);
	EXPECT_EQ (a.get_width (), 80);
	EXPECT_TRUE (gb.get_mapped ());
	// Nothing touches the widget directly here. The redraw after the move renders the item, which
	// notices its new window rectangle and moves the widget from 40 to 50.
	g->move (Duple (10, 0));
	gdk_window_process_all_updates ();
	flush ();
	EXPECT_EQ (gb.get_allocation ().get_x (), 50);

	/* placing the widget does not keep the canvas redrawing */
	int renders = 0;
	canvas.PreRender.connect ([&renders] { ++renders; });
	for (int i = 0; i < 10; ++i) {
		gdk_window_process_all_updates ();
		flush ();
		g_usleep (2000);
	}
	// If each render moved the child again, that could ask for another redraw, and the count would
	// grow with the ten rounds. Two leave room for redraws still owed from the move.
	EXPECT_LE (renders, 2);
	// The group takes the widget item with it, and that item's destructor removes gb from the
	// canvas. This has to happen while gb, a local, still exists.
	delete g;
	EXPECT_EQ (gb.get_parent (), nullptr) << "the widget leaves the canvas with its item";
}

TEST_F (CanvasWindow, PickingFollowsScrolling)
{
	// Combining two enumerators with | gives an int, so the result has to be converted back to the
	// enum.
	ScrollGroup* hv = new ScrollGroup (canvas.root (), ScrollGroup::ScrollSensitivity (ScrollGroup::ScrollsVertically | ScrollGroup::ScrollsHorizontally));
	ScrollGroup* h = new ScrollGroup (canvas.root (), ScrollGroup::ScrollsHorizontally);
	canvas.add_scroller (*hv);
	canvas.add_scroller (*h);
	Rectangle* region = new Rectangle (hv, Rect (400, 100, 500, 150));
	Rectangle* marker = new Rectangle (h, Rect (400, 0, 410, 20));
	Recorder rr (region, "R"), rm (marker, "M");
	events ().clear ();
	button (GDK_BUTTON_PRESS, 150, 40);
	EXPECT_TRUE (events ().empty ()) << "nothing there before scrolling";

	canvas.scroll_to (300, 80);
	events ().clear ();
	// The same window point as before now means (150 + 300, 40 + 80) = (450, 120) on the canvas,
	// which is inside the region.
	button (GDK_BUTTON_PRESS, 150, 40);
	ASSERT_FALSE (events ().empty ());
	EXPECT_EQ (events ().back (), "R:press");
	EXPECT_EQ (canvas.window_to_canvas (Duple (150, 40)), Duple (450, 120));
	Duple in_region = region->window_to_item (Duple (150, 40));
	// The result equals the canvas point: an item's coordinates are not shifted by the corner of
	// its rectangle.
	EXPECT_EQ (in_region, Duple (450, 120));

	events ().clear ();
	// Sideways the point becomes 105 + 300 = 405, within the marker's 400 to 410. Its y stays 10;
	// with the vertical scroll added it would be 90 and miss the marker, which ends at 20.
	button (GDK_BUTTON_PRESS, 105, 10);
	ASSERT_FALSE (events ().empty ());
	EXPECT_EQ (events ().back (), "M:press") << "the ruler group moved only sideways";
}

TEST (CanvasViewport, AdjustmentsScrollTheCanvas)
{
	// The arguments are value, lower, upper, step, page step and page size, so values run up to
	// 1000 - 100 = 900. Setting them is enough to scroll; no window is shown.
	Gtk::Adjustment h (0, 0, 1000, 1, 10, 100);
	Gtk::Adjustment v (0, 0, 1000, 1, 10, 100);
	GtkCanvasViewport vp (h, v);
	ScrollGroup* sg = new ScrollGroup (vp.canvas ()->root (), ScrollGroup::ScrollsHorizontally);
	vp.canvas ()->add_scroller (*sg);
	Rectangle* r = new Rectangle (sg, Rect (300, 0, 310, 10));
	h.set_value (250);
	EXPECT_EQ (sg->scroll_offset (), Duple (250, 0));
	// Scrolling by 250 brings canvas x 300 to window x 50.
	EXPECT_EQ (r->item_to_window (Duple (300, 0)), Duple (50, 0));
	v.set_value (20);
	EXPECT_EQ (sg->scroll_offset (), Duple (250, 0)) << "not vertically sensitive";
}

int
main (int argc, char** argv)
{
	// GTK must be running before any fixture creates a widget, and it takes its own options out of
	// argv before GoogleTest reads the rest. A test defined below main () runs too, since tests
	// register themselves during static initialisation.
	Gtk::Main kit (argc, argv);
	::testing::InitGoogleTest (&argc, argv);
	return RUN_ALL_TESTS ();
}

/* A closed gate keeps every event from the items, crossings too, and the
 * current item stays what the items last heard of; opened again, the first
 * motion enters the item under the pointer, which takes what comes. */
TEST_F (CanvasWindow, AClosedGateKeepsEventsFromTheItems)
{
	Rectangle* r = new Rectangle (canvas.root (), Rect (10, 10, 110, 110));
	Recorder rr (r, "R", true);
	bool open = false;
	// The gate reads open by reference, so changing the variable opens or closes it without
	// setting it again.
	canvas.set_event_gate ([&open] { return open; });
	events ().clear ();

	crossing (GDK_ENTER_NOTIFY, 5, 5);
	motion (30, 30);
	EXPECT_FALSE (button (GDK_BUTTON_PRESS, 30, 30)) << "nobody took the press";
	button (GDK_BUTTON_RELEASE, 30, 30);
	key (GDK_KEY_a);
	EXPECT_EQ (joined (events ()), "");
	EXPECT_EQ (canvas.current_item (), nullptr) << "no item was told it was entered";

	open = true;
	motion (31, 31);
	// True because this recorder consumes; the same press returned false while the gate was
	// closed.
	EXPECT_TRUE (button (GDK_BUTTON_PRESS, 31, 31));
	EXPECT_EQ (joined (events ()), "R:enter:nonlinear R:motion R:press");
	EXPECT_EQ (canvas.current_item (), r);

	/* entered, then the gate closes and the pointer leaves: the item hears
	 * of it once the gate opens again */
	open = false;
	events ().clear ();
	motion (160, 150);
	crossing (GDK_LEAVE_NOTIFY, 400, 20);
	EXPECT_EQ (joined (events ()), "");
	EXPECT_EQ (canvas.current_item (), r);
	open = true;
	// No item lies at (250, 150), so the overdue leave is all that gets logged and the motion adds
	// nothing.
	crossing (GDK_ENTER_NOTIFY, 250, 150);
	motion (250, 150);
	EXPECT_EQ (joined (events ()), "R:leave:nonlinear");
	EXPECT_EQ (canvas.current_item (), nullptr);

	// The gate refers to a local variable, so it has to be taken off before the test ends and the
	// fixture is torn down.
	canvas.set_event_gate (nullptr);
	EXPECT_TRUE (canvas.items_take_events ());
}

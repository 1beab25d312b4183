/*
 * Exercises the widget library with real GTK widgets, most of them shown in windows, so a display
 * is needed. TestControl plays the engine's control, the send_ helpers hand made-up events
 * straight to a widget, the dispatch_ helpers send them through GTK's own event handling, and draw
 * with pixel inspects what a widget paints. Layout and deferred work happen in the main loop, so
 * tests call flush, or poll with short sleeps, before checking such results. main sets up GTK
 * before any test builds a widget.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include <gtkmm/main.h>
#include <gtkmm/notebook.h>
#include <gtkmm/toggleaction.h>
#include <gtkmm/window.h>
#include <gdk/gdkkeysyms.h>

#include "widgets/containers.h"
#include "widgets/dialogs.h"
#include "widgets/fastmeter.h"
#include "widgets/misc_widgets.h"
#include "widgets/slider_controller.h"
#include "widgets/tabbable.h"
#include "widgets/velmor_button.h"
#include "widgets/velmor_ctrl_base.h"
#include "widgets/velmor_display.h"
#include "widgets/velmor_dropdown.h"
#include "widgets/velmor_icon.h"
#include "zelt/controllable.h"

using namespace VelmorWidgets;

namespace {

/* A control that keeps a value between lower and upper and announces every
 * change, as the engine's controls do. */
class TestControl : public ZELT::Controllable
{
public:
	// The value starts at normal as given, without the clamp of set_value and without counting as
	// a write.
	TestControl (std::string const& n, double lo = 0, double hi = 1, double normal = 0, Flag f = Flag (0))
		: Controllable (n, f), _v (normal), _lo (lo), _hi (hi), _normal (normal) {}

	void set_value (double v, GroupControlDisposition gcd) override
	{
		// Clamping comes before the comparison, so pushing against a bound already reached neither
		// counts nor announces: at 1 with an upper bound of 1, writing 1.05 does nothing. The
		// value is stored before Changed is emitted, so handlers that read it back get the new
		// one.
		v = std::max (_lo, std::min (_hi, v));
		if (v != _v) {
			_v = v;
			++writes;
			Changed (true, gcd);
		}
	}
	double get_value () const override { return _v; }
	double lower () const override { return _lo; }
	double upper () const override { return _hi; }
	double normal () const override { return _normal; }

	// Counts changes of the value, not calls of set_value.
	int writes = 0;

private:
	double _v, _lo, _hi, _normal;
};

void
flush ()
{
	// Runs what is pending now and does not block. Answers that the X server or a timer delivers
	// later are not waited for, which is why some tests sleep and flush in a loop.
	while (Gtk::Main::events_pending ()) {
		Gtk::Main::iteration (false);
	}
}

/* A widget shown in a window, so that it is realized and allocated. */
struct Shown {
	// The size is the window's default, so a widget that requests more can end up larger. The
	// flush lets the window be mapped and laid out before the test goes on.
	explicit Shown (Gtk::Widget& w, int width = 100, int height = 30)
	{
		win.set_default_size (width, height);
		win.add (w);
		win.show_all ();
		flush ();
	}
	// Declare a Shown after the widget it holds: locals are destroyed in reverse order, so the
	// window goes while the widget still exists.
	Gtk::Window win;
};

// The widget must be realized, since its window is dereferenced. gtk_widget_event goes straight to
// the widget, with no regard to grabs or to whether the point lies inside it, so tests may drag to
// coordinates beyond its edge.
bool
send_button (Gtk::Widget& w, GdkEventType type, double x, double y, guint button = 1, guint state = 0)
{
	GdkEvent ev;
	memset (&ev, 0, sizeof (ev));
	ev.button.type = type;
	// The window is borrowed without a reference. That is fine for an event on the stack that is
	// never passed to gdk_event_free.
	ev.button.window = w.get_window ()->gobj ();
	ev.button.send_event = TRUE;
	ev.button.x = x;
	ev.button.y = y;
	ev.button.button = button;
	ev.button.state = state;
	return gtk_widget_event (w.gobj (), &ev);
}

bool
send_motion (Gtk::Widget& w, double x, double y, guint state = 0)
{
	GdkEvent ev;
	memset (&ev, 0, sizeof (ev));
	ev.motion.type = GDK_MOTION_NOTIFY;
	ev.motion.window = w.get_window ()->gobj ();
	ev.motion.send_event = TRUE;
	ev.motion.x = x;
	ev.motion.y = y;
	ev.motion.state = state;
	return gtk_widget_event (w.gobj (), &ev);
}

// The pointer position stays at 0, 0; just the direction and the modifiers are given.
bool
send_scroll (Gtk::Widget& w, GdkScrollDirection d, guint state = 0)
{
	GdkEvent ev;
	memset (&ev, 0, sizeof (ev));
	ev.scroll.type = GDK_SCROLL;
	ev.scroll.window = w.get_window ()->gobj ();
	ev.scroll.send_event = TRUE;
	ev.scroll.direction = d;
	ev.scroll.state = state;
	return gtk_widget_event (w.gobj (), &ev);
}

void
click (Gtk::Widget& w, double x, double y, guint state = 0)
{
	// Both events share one point and one state, so the widget sees a click without movement.
	send_button (w, GDK_BUTTON_PRESS, x, y, 1, state);
	send_button (w, GDK_BUTTON_RELEASE, x, y, 1, state);
}

/* Draws a cairo widget into an image at its current allocation size. */
Cairo::RefPtr<Cairo::ImageSurface>
draw (CairoWidget& w)
{
	// Needs an allocation but no window, so a widget that was merely given a size can be drawn
	// too. The white ground makes unpainted places tell apart from dark ones.
	auto s = Cairo::ImageSurface::create (Cairo::FORMAT_RGB24, w.get_width (), w.get_height ());
	auto cr = Cairo::Context::create (s);
	cr->set_source_rgb (1, 1, 1);
	cr->paint ();
	cairo_rectangle_t r = { 0, 0, (double) w.get_width (), (double) w.get_height () };
	w.render (cr, &r);
	// Cairo requires a flush before the pixel memory is read directly.
	s->flush ();
	return s;
}

uint32_t
pixel (Cairo::RefPtr<Cairo::ImageSurface> const& s, int x, int y)
{
	// An RGB24 pixel is a 32-bit word in native byte order whose top byte is unused; masking it
	// off leaves 0xRRGGBB. The stride is in bytes and may exceed four times the width, so rows
	// must be stepped by it.
	return *reinterpret_cast<uint32_t*> (s->get_data () + y * s->get_stride () + x * 4) & 0xffffff;
}

} // namespace

/* ---------------------------------------------------------------- buttons */

TEST (VelmorButtonTest, LedToggleFollowsAndWritesItsControl)
{
	auto c = std::make_shared<TestControl> ("mute");
	VelmorButton b ("Mute", VelmorButton::led_default_elements, true);
	Shown s (b);
	b.set_controllable (c);
	b.watch ();
	EXPECT_EQ (b.active_state (), Zedor2ezu::Off);

	// No flush follows, so the button has to take over the value within this very call.
	c->set_value (1, ZELT::Controllable::NoGroup);
	EXPECT_EQ (b.active_state (), Zedor2ezu::ExplicitActive) << "follows the control";

	// The control stands at 1, so the first click must bring 0 and the second 1 again. Checking
	// both directions shows a toggle rather than a fixed write.
	click (b, 10, 10);
	EXPECT_EQ (c->get_value (), 0) << "a click toggles the control";
	EXPECT_EQ (b.active_state (), Zedor2ezu::Off);
	click (b, 10, 10);
	EXPECT_EQ (c->get_value (), 1);

	/* released outside: nothing */
	send_button (b, GDK_BUTTON_PRESS, 10, 10);
	// Far to the right of a button in a window about 100 wide. Had the release counted as a click,
	// the value would have dropped to 0.
	send_button (b, GDK_BUTTON_RELEASE, 500, 10);
	EXPECT_EQ (c->get_value (), 1);

	/* a distinct LED click only signals */
	int led_clicks = 0;
	b.set_distinct_led_click (true);
	b.signal_led_clicked.connect ([&led_clicks] (GdkEventButton*) { ++led_clicks; });
	// Asked for after the window is laid out, since the LED's place depends on the button's size.
	// The click lands two pixels inside its corner.
	Gdk::Rectangle lr = b.led_rect ();
	click (b, lr.get_x () + 2, lr.get_y () + 2);
	EXPECT_EQ (led_clicks, 1);
	EXPECT_EQ (c->get_value (), 1) << "the LED click does not toggle";
}

TEST (VelmorButtonTest, RelatedToggleActionDrivesTheButton)
{
	Glib::RefPtr<Gtk::ToggleAction> a = Gtk::ToggleAction::create ("toggle-x", "X");
	VelmorButton b ("X");
	Shown s (b);
	// With a related action the button needs no control: the action's active state shows on the
	// button, a click activates the action, and sensitivity follows it.
	b.set_related_action (a);
	EXPECT_TRUE (b.is_toggle ());
	a->set_active (true);
	EXPECT_EQ (b.active_state (), Zedor2ezu::ExplicitActive);
	click (b, 5, 5);
	EXPECT_FALSE (a->get_active ()) << "a click activates the action";
	EXPECT_EQ (b.active_state (), Zedor2ezu::Off);
	a->set_sensitive (false);
	EXPECT_FALSE (b.is_sensitive ());
	a->set_sensitive (true);
	EXPECT_TRUE (b.is_sensitive ());

	int clicks = 0;
	VelmorButton plain ("P");
	Shown s2 (plain);
	plain.signal_clicked.connect ([&clicks] { ++clicks; });
	click (plain, 5, 5);
	EXPECT_EQ (clicks, 1);

	/* the keyboard clicks a focused button */
	plain.set_can_focus (true);
	// The key event below goes directly to the button, not through the window's focus handling. No
	// key release is sent, so the press alone must count as the click.
	plain.grab_focus ();
	GdkEvent kev;
	memset (&kev, 0, sizeof (kev));
	kev.key.type = GDK_KEY_PRESS;
	kev.key.window = plain.get_window ()->gobj ();
	kev.key.keyval = GDK_space;
	gtk_widget_event (GTK_WIDGET (plain.gobj ()), &kev);
	EXPECT_EQ (clicks, 2);
}

TEST (VelmorButtonTest, ExposeDrawsTheSameThroughAnImageSurface)
{
	// Paints a fresh button by one of the two drawing routes and returns one pixel of its body as
	// 0xRRGGBB.
	auto shot = [] (bool image) {
		/* Drawn into an offscreen window: other test programs share the X
		 * display, and their windows may cover an on-screen one. */
		VelmorButton b ("X");
		b.set_fixed_colors (0xff0000ff, 0x0000ffff);
		b.use_image_surface (image);
		GtkWidget* win = gtk_offscreen_window_new ();
		gtk_window_set_default_size (GTK_WINDOW (win), 60, 30);
		gtk_container_add (GTK_CONTAINER (win), GTK_WIDGET (b.gobj ()));
		gtk_widget_show_all (win);
		uint32_t px = 0;
		// Painting finishes at an unknown time, so the pixel is read up to 200 times, 5 ms apart,
		// until its blue part exceeds 0xa0. If that never happens, the last pixel read is returned
		// and the expectation on it fails.
		for (int i = 0; i < 200; ++i) {
			gdk_window_process_all_updates ();
			gdk_flush ();
			flush ();
			Gtk::Allocation a = b.get_allocation ();
			// The function returns a new reference, so the wrapper is told not to take another;
			// otherwise each round would leak a pixbuf.
			Glib::RefPtr<Gdk::Pixbuf> pb = Glib::wrap (gtk_offscreen_window_get_pixbuf (GTK_OFFSCREEN_WINDOW (win)), false);
			// The size is checked before the pixel is addressed, because an early snapshot may be
			// smaller than the place to sample. The sample lies four pixels in from the left at
			// half height, away from the centre.
			if (pb && pb->get_width () > a.get_x () + 4 && pb->get_height () > a.get_y () + a.get_height () / 2) {
				const guint8* p = pb->get_pixels () + (a.get_y () + a.get_height () / 2) * pb->get_rowstride () + (a.get_x () + 4) * pb->get_n_channels ();
				px = (p[0] << 16) | (p[1] << 8) | p[2];
				if ((px & 0xff) > 0xa0) {
					break;
				}
			}
			g_usleep (5000);
		}
		// The button is a C++ local, so it is taken out before the C window is destroyed; the
		// window would otherwise destroy the button's GTK object along with itself.
		gtk_container_remove (GTK_CONTAINER (win), GTK_WIDGET (b.gobj ()));
		gtk_widget_destroy (win);
		return px;
	};
	const uint32_t direct = shot (false);
	const uint32_t through_image = shot (true);
	EXPECT_GT (direct & 0xff, 0xa0u) << "the inactive body is blue";
	EXPECT_EQ (direct, through_image);
}

/* A side in the border mask has no edge line: the body runs to that side, so
 * that buttons stacked against each other share one line. */
TEST (VelmorButtonTest, TheBorderMaskLeavesOutTheEdgeOfItsSides)
{
	struct Case {
		int mask;
		bool left, right, top, bottom; /* edge line drawn */
	};
	// The mask bits as the rows show them: 1 left, 2 right, 4 top, 8 bottom. The last row combines
	// two bits, as for a button in the middle of a vertical stack.
	Case const cases[] = {
		{ 0, true, true, true, true },
		{ 1, false, true, true, true },
		{ 2, true, false, true, true },
		{ 4, true, true, false, true },
		{ 8, true, true, true, false },
		{ 4 | 8, true, true, false, false },
	};
	for (Case const& c : cases) {
		VelmorButton b ("", VelmorButton::Element (VelmorButton::Edge | VelmorButton::Body));
		// Both colours are the same blue, so the active state cannot matter. The flat tweak and
		// the zero corner mask keep shading and rounding out of the pixels compared.
		b.set_fixed_colors (0x0000ffff, 0x0000ffff);
		b.set_tweaks (VelmorButton::ForceFlat);
		b.set_corner_mask (0);
		b.set_border_mask (c.mask);
		EXPECT_EQ (b.border_mask (), c.mask);
		Gtk::Allocation a (0, 0, 40, 20);
		// Allocated by hand without a window, so the size is exactly 40 by 20 whatever the button
		// would request.
		b.size_allocate (a);
		Cairo::RefPtr<Cairo::ImageSurface> s = draw (b);
		/* the black edge, or the blue body where there is no edge */
		auto edge_at = [&s] (int x, int y) { return (pixel (s, x, y) & 0xff) < 0x60; };
		// Columns 0 and 39 and rows 0 and 19 are the outermost ones. A black edge has a blue part
		// near 0 and the body one near 0xff, so the threshold of 0x60 separates them.
		EXPECT_EQ (edge_at (0, 10), c.left) << "mask " << c.mask;
		EXPECT_EQ (edge_at (39, 10), c.right) << "mask " << c.mask;
		EXPECT_EQ (edge_at (20, 0), c.top) << "mask " << c.mask;
		EXPECT_EQ (edge_at (20, 19), c.bottom) << "mask " << c.mask;
		EXPECT_FALSE (edge_at (20, 10)) << "mask " << c.mask;
	}
}

TEST (VelmorButtonTest, SizeFollowsElementsAndTweaks)
{
	VelmorButton b ("Solo");
	Gtk::Requisition plain = b.size_request ();
	b.set_elements (VelmorButton::led_default_elements);
	Gtk::Requisition led = b.size_request ();
	EXPECT_GT (led.width, plain.width) << "room for the LED";
	b.set_tweaks (VelmorButton::Square);
	Gtk::Requisition sq = b.size_request ();
	EXPECT_EQ (sq.width, sq.height);
	// Square is taken off again before the width is compared, so the growth comes from the sizing
	// text alone. The label itself remains "Solo".
	b.set_tweaks (VelmorButton::Tweaks (0));
	b.set_sizing_text ("A much longer text than Solo");
	EXPECT_GT (b.size_request ().width, led.width);
}

/* Turned text (a name on a narrow column) runs across the button's width: an
 * 18-pixel button shows the same glyphs, the ellipsis's dots on the baseline
 * too, as one wide enough to leave room around them. */
TEST (VelmorButtonTest, TurnedTextIsDrawnWholeInANarrowButton)
{
	// Counts the light pixels of the turned label for a given angle and button size.
	auto text_pixels = [] (int angle, int width, int height) {
		VelmorButton b ("Audio 1", VelmorButton::Element (VelmorButton::Edge | VelmorButton::Body | VelmorButton::Text));
		b.set_fixed_colors (0x000000ff, 0x000000ff);
		// A fixed font keeps the glyphs the same from call to call, so counts from buttons of
		// different widths can be compared.
		b.set_layout_font (Pango::FontDescription ("Sans 10"));
		b.set_text_ellipsize (Pango::ELLIPSIZE_END);
		// Pango measures in units of 1/PANGO_SCALE, so this is 48 pixels. Turned text runs along
		// the button's height of 51, not its width.
		b.set_layout_ellipsize_width (48 * PANGO_SCALE);
		b.set_angle (angle);
		b.set_alignment (-1.0, 0.5);
		Gtk::Allocation a (0, 0, width, height);
		b.size_allocate (a);
		Cairo::RefPtr<Cairo::ImageSurface> s = draw (b);
		int n = 0;
		for (int y = 0; y < height; ++y) {
			for (int x = 0; x < width; ++x) {
				/* the text is light on the black body; the white around the
				 * rounded corners is left out by the middle of the button */
				const uint32_t p = pixel (s, x, y);
				const bool light = ((p >> 16) & 0xff) > 0x60;
				const bool corner = (x < 3 || x >= width - 3) && (y < 3 || y >= height - 3);
				// The outermost line of pixels and a three-pixel square at each corner are left
				// out, since edge and background there could count as light.
				if (light && !corner && x > 0 && y > 0 && x < width - 1 && y < height - 1) {
					++n;
				}
			}
		}
		return n;
	};
	// The 40-pixel button leaves room around the text, so its count is the reference for the
	// 18-pixel one.
	const int wide = text_pixels (-90, 40, 51);
	// Without this floor, two buttons that drew no text at all would agree with each other and
	// pass.
	ASSERT_GT (wide, 60) << "the turned text is drawn";
	// The tolerance is 2 percent plus two pixels: a reference count of 150 allows a difference of
	// 3 + 2 = 5.
	EXPECT_NEAR (text_pixels (-90, 18, 51), wide, wide / 50 + 2) << "nothing of the text cut off by a narrow button";
	EXPECT_NEAR (text_pixels (90, 18, 51), text_pixels (90, 40, 51), wide / 50 + 2) << "turned the other way too";
}

TEST (VelmorIconTest, EveryIconDraws)
{
	auto s = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, 32, 32);
	// NoIcon ends the enumeration, so an icon added before it is tested without a change here.
	for (int i = 0; i < VelmorIcon::NoIcon; ++i) {
		auto cr = Cairo::Context::create (s);
		// The surface is shared by all rounds. Clearing sets alpha to 0 as well, so ink of the
		// previous icon is not counted for the next.
		cr->set_operator (Cairo::OPERATOR_CLEAR);
		cr->paint ();
		cr->set_operator (Cairo::OPERATOR_OVER);
		EXPECT_TRUE (VelmorIcon::render (cr, VelmorIcon::Icon (i), 32, 32, Zedor2ezu::Off, 0xffffffff)) << i;
		s->flush ();
		int inked = 0;
		for (int y = 0; y < 32; ++y) {
			for (int x = 0; x < 32; ++x) {
				// The top byte of an ARGB32 word is alpha; anything above 0 counts as drawn,
				// whatever its colour.
				if (*reinterpret_cast<uint32_t*> (s->get_data () + y * s->get_stride () + x * 4) >> 24) {
					++inked;
				}
			}
		}
		EXPECT_GT (inked, 10) << "icon " << i << " draws something";
	}
	auto cr = Cairo::Context::create (s);
	// A number past the enumeration must be refused through the return value.
	EXPECT_FALSE (VelmorIcon::render (cr, VelmorIcon::Icon (999), 32, 32, Zedor2ezu::Off, 0xffffffff));
}

/* ---------------------------------------------------------------- knob */

TEST (VelmorKnobTest, FollowsItsControlAndWritesBackOnDrag)
{
	// With a range of 0 to 1, the knob's position and the control's value can be compared
	// directly. The normal value of 0.5 differs from both ends, so a reset cannot be mistaken for
	// clamping.
	auto c = std::make_shared<TestControl> ("gain", 0, 1, 0.5);
	VelmorKnob k (VelmorKnob::default_elements, VelmorCtrlBase::NoFlags);
	Shown s (k, 40, 40);
	k.set_controllable (c);
	EXPECT_FLOAT_EQ (k.value (), 0.5f);
	c->set_value (0.25, ZELT::Controllable::NoGroup);
	EXPECT_FLOAT_EQ (k.value (), 0.25f) << "follows";

	int starts = 0, stops = 0;
	bool touching_during_drag = false;
	k.StartGesture.connect ([&] { ++starts; });
	k.StopGesture.connect ([&] { ++stops; });
	k.set_drag_span (200);
	send_button (k, GDK_BUTTON_PRESS, 20, 100);
	// Read between press and release, the time in which the control must count as touched.
	touching_during_drag = c->touching ();
	send_motion (k, 20, 60); /* 40 px up = +0.2 */
	send_button (k, GDK_BUTTON_RELEASE, 20, 60);
	// Starting from 0.25, 40 pixels of a 200-pixel span add 0.2. The tolerance covers the knob's
	// float arithmetic.
	EXPECT_NEAR (c->get_value (), 0.45, 1e-6) << "a drag writes the control";
	EXPECT_TRUE (touching_during_drag);
	EXPECT_FALSE (c->touching ());
	EXPECT_EQ (starts, 1);
	EXPECT_EQ (stops, 1);

	send_scroll (k, GDK_SCROLL_UP);
	EXPECT_NEAR (c->get_value (), 0.50, 1e-6);
	// Thirty steps of 0.05 add up to 1.5, well past the end from 0.5, so the value must stop at
	// exactly 1.
	for (int i = 0; i < 30; ++i) {
		send_scroll (k, GDK_SCROLL_UP);
	}
	EXPECT_EQ (c->get_value (), 1.0) << "clamped at the top";

	/* a click with the primary modifier resets to normal */
	send_button (k, GDK_BUTTON_PRESS, 20, 20, 1, GDK_CONTROL_MASK);
	// Released where it was pressed, with no motion in between, so it counts as a click and
	// resets.
	send_button (k, GDK_BUTTON_RELEASE, 20, 20, 1, GDK_CONTROL_MASK);
	EXPECT_EQ (c->get_value (), 0.5);

	k.set_tooltip_prefix ("Level: ");
	EXPECT_EQ (k.tooltip_text ().substr (0, 7), "Level: ");
}

TEST (VelmorKnobTest, DetentHoldsAtNormal)
{
	auto c = std::make_shared<TestControl> ("pan", 0, 1, 0.5);
	VelmorKnob k (VelmorKnob::default_elements, VelmorCtrlBase::Detent);
	Shown s (k, 40, 40);
	k.set_controllable (c);
	k.set_drag_span (100);
	c->set_value (0.4, ZELT::Controllable::NoGroup);
	send_button (k, GDK_BUTTON_PRESS, 20, 100);
	// Twenty pixels of a 100-pixel span are 0.2. From 0.4 that would reach 0.6, but the step
	// crosses 0.5 and stops there.
	send_motion (k, 20, 80); /* +0.2 would cross 0.5 */
	EXPECT_EQ (c->get_value (), 0.5) << "stops at the detent";
	send_motion (k, 20, 79); /* +0.01: still held */
	EXPECT_EQ (c->get_value (), 0.5);
	// Four more pixels bring the held travel to 0.01 + 0.04 = 0.05. That is beyond the 0.02 of the
	// detent, so the value moves on to about 0.55.
	send_motion (k, 20, 75); /* further: leaves the detent */
	EXPECT_GT (c->get_value (), 0.5);
	send_button (k, GDK_BUTTON_RELEASE, 20, 75);
}

/* ---------------------------------------------------------------- faders */

TEST (SliderControllerTest, OwnAdjustmentFollowsAndWritesTheControl)
{
	// The adjustment runs from 0 to 1 while the control runs from 0 to 2, so the control's start
	// value of 1 must show as 0.5.
	auto c = std::make_shared<TestControl> ("fader", 0, 2, 1);
	HSliderController f (c, 200, 20);
	Shown s (f, 200, 20);
	EXPECT_NEAR (f.get_adjustment ().get_value (), 0.5, 1e-6);
	c->set_value (2, ZELT::Controllable::NoGroup);
	EXPECT_NEAR (f.get_adjustment ().get_value (), 1.0, 1e-6) << "follows";

	int starts = 0;
	f.StartGesture.connect ([&] (int) { ++starts; });
	send_button (f, GDK_BUTTON_PRESS, 150, 10);
	// 99 of about 200 pixels to the left take roughly half the range off, from 2 down to about 1.
	// The wide tolerance below allows for the part of the width that is not travel.
	send_motion (f, 51, 10); /* about half the width to the left */
	send_button (f, GDK_BUTTON_RELEASE, 51, 10);
	EXPECT_EQ (starts, 1);
	EXPECT_NEAR (c->get_value (), 1.0, 0.05) << "a drag writes the control";

	/* scroll steps by the page increment */
	const double before = c->get_value ();
	// The drag left the control near the middle, so there is room for a step upwards.
	send_scroll (f, GDK_SCROLL_UP);
	EXPECT_GT (c->get_value (), before);
	f.set_tweaks (FaderWidget::NoVerticalScroll);
	// Taken again after the step, so that the next scroll is compared with the value it starts
	// from.
	const double now = c->get_value ();
	send_scroll (f, GDK_SCROLL_UP);
	EXPECT_EQ (c->get_value (), now) << "vertical scrolling off";
}

TEST (SliderControllerTest, ExternalAdjustmentIsLeftToItsOwner)
{
	// The test owns this adjustment and the fader gets a pointer to it, so it must outlive the
	// fader; being declared first ensures that.
	Gtk::Adjustment adj (0.0, 0.0, 1.0, 0.01, 0.1, 0);
	auto c = std::make_shared<TestControl> ("x");
	VSliderController f (&adj, c, 100, 20);
	Shown s (f, 20, 100);
	send_button (f, GDK_BUTTON_PRESS, 10, 90);
	// 50 pixels up on a fader about 100 long is near half the range. The check asks just for more
	// than 0.4, leaving room for the handle's size.
	send_motion (f, 10, 40);
	send_button (f, GDK_BUTTON_RELEASE, 10, 40);
	EXPECT_GT (adj.get_value (), 0.4) << "vertical: up increases";
	EXPECT_EQ (c->writes, 0) << "the owner of the adjustment writes the control";

	/* primary-modifier click goes back to the default */
	f.set_default_value (0.25);
	send_button (f, GDK_BUTTON_PRESS, 10, 50, 1, GDK_CONTROL_MASK);
	send_button (f, GDK_BUTTON_RELEASE, 10, 50, 1, GDK_CONTROL_MASK);
	EXPECT_EQ (adj.get_value (), 0.25);
}

namespace {
// Supplies a label that depends on the adjustment, so the test can tell whether refresh_label asks
// for it anew.
struct LabelledBar : public BarController {
	LabelledBar (Gtk::Adjustment& a) : BarController (a) {}
	std::string get_label (double& xpos) override
	{
		xpos = 0.5;
		// Rounded rather than cut off, because a product such as 0.29 * 100 comes out just below
		// 29 in floating point.
		return "value " + std::to_string ((int) std::lround (slider ().get_adjustment ().get_value () * 100));
	}
};
}

TEST (SliderControllerTest, BarControllerShowsItsLabel)
{
	Gtk::Adjustment adj (0.5, 0.0, 1.0, 0.01, 0.1, 0);
	LabelledBar bar (adj);
	Shown s (bar, 120, 20);
	bar.refresh_label ();
	EXPECT_EQ (bar.slider ().get_text (), "value 50");
	adj.set_value (0.75);
	// Called by hand after each change, so the test does not depend on when the bar would redraw
	// itself.
	bar.refresh_label ();
	EXPECT_EQ (bar.slider ().get_text (), "value 75");
	bar.set_tweaks (FaderWidget::NoVerticalScroll);
	EXPECT_EQ (bar.tweaks (), FaderWidget::NoVerticalScroll);

	/* a double click offers a numeric entry; Enter writes it */
	send_button (bar.slider (), GDK_2BUTTON_PRESS, 10, 5);
	EXPECT_TRUE (bar.showing_spinner ());
	Gtk::SpinButton& spin = bar.slider ().get_spin_button ();
	EXPECT_EQ (spin.get_value (), 0.75);
	spin.set_text ("0.3");
	// Stands for pressing Enter in the entry. The value is checked at once, the return to the bar
	// after a flush.
	spin.activate ();
	EXPECT_NEAR (adj.get_value (), 0.3, 1e-9);
	flush ();
	EXPECT_FALSE (bar.showing_spinner ()) << "back to the bar";
	bar.refresh_label ();
	EXPECT_EQ (bar.slider ().get_text (), "value 30");
}

namespace {

/* The window the X server gives a widget's pointer events in: its own, or
 * the input-only one of a widget drawn into its parent's. */
GdkWindow*
input_window_of (Gtk::Widget& w)
{
	GdkWindow* drawn = w.get_window ()->gobj ();
	// The list belongs to GDK and is not freed here.
	for (GList* c = gdk_window_peek_children (drawn); c; c = c->next) {
		gpointer owner = nullptr;
		// GTK stores the owning widget as a window's user data, which tells this widget's input
		// window from those of its siblings under the same parent window.
		gdk_window_get_user_data (GDK_WINDOW (c->data), &owner);
		if (owner == w.gobj ()) {
			return GDK_WINDOW (c->data);
		}
	}
	// A widget without such a child window receives its events in the window it draws in.
	return drawn;
}

/* An event through the toolkit's own dispatch (grabs and focus as for a
 * user's), to the widget's window. */
void
dispatch_button (Gtk::Widget& w, GdkEventType type, double x, double y)
{
	// Unlike send_button, this goes through gtk_main_do_event, so an active grab can redirect the
	// event just as it would a user's.
	GdkEvent ev;
	memset (&ev, 0, sizeof (ev));
	ev.button.type = type;
	ev.button.window = input_window_of (w);
	ev.button.send_event = TRUE;
	ev.button.x = x;
	ev.button.y = y;
	ev.button.button = 1;
	gtk_main_do_event (&ev);
}

/* A key as the keyboard gives it to the window with the focus. */
void
dispatch_key (Gtk::Window& win, guint keyval)
{
	GdkEvent* ev = gdk_event_new (GDK_KEY_PRESS);
	// gdk_event_free drops a reference on the window and frees the string, so the event needs a
	// reference and a heap copy of its own.
	ev->key.window = GDK_WINDOW (g_object_ref (win.get_window ()->gobj ()));
	ev->key.send_event = TRUE;
	ev->key.keyval = keyval;
	/* the toolkit's key bindings (Return's activation) go by the key's code */
	GdkKeymapKey* keys = nullptr;
	gint n_keys = 0;
	// Uses the first key of the layout that gives this symbol. If there is none, code and group
	// keep the zeros of the new event.
	if (gdk_keymap_get_entries_for_keyval (gdk_keymap_get_default (), keyval, &keys, &n_keys) && n_keys > 0) {
		ev->key.hardware_keycode = (guint16) keys[0].keycode;
		ev->key.group = (guint8) keys[0].group;
	}
	g_free (keys);
	gunichar const c = gdk_keyval_to_unicode (keyval);
	// The buffer starts zeroed, and a character takes at most six bytes in UTF-8, so the text
	// stays terminated. A key without a character leaves it empty.
	char text[8] = { 0 };
	if (c) {
		g_unichar_to_utf8 (c, text);
	}
	ev->key.string = g_strdup (text);
	ev->key.length = (gint) strlen (text);
	gtk_main_do_event (ev);
	// The same event is sent again as the release, so its fields must stay valid until it is freed
	// below.
	ev->type = GDK_KEY_RELEASE;
	gtk_main_do_event (ev);
	gdk_event_free (ev);
	flush ();
}

} // namespace

/* A double click as the toolkit delivers it (press, release, press, double
 * press, release): the numeric entry that takes the bar's place takes the
 * keys typed into it, and Return sets the value. */
TEST (SliderControllerTest, TheEntryOfADoubleClickTakesTypedValues)
{
	Gtk::Adjustment adj (0.5, 0.0, 1.0, 0.01, 0.1, 0);
	BarController bar (adj);
	Shown s (bar, 120, 20);
	Gtk::Widget& slider = bar.slider ();
	dispatch_button (slider, GDK_BUTTON_PRESS, 10, 5);
	dispatch_button (slider, GDK_BUTTON_RELEASE, 10, 5);
	dispatch_button (slider, GDK_BUTTON_PRESS, 10, 5);
	// GTK reports the double press after the second ordinary press and before its release. The
	// fader therefore already holds a grab when the entry replaces it.
	dispatch_button (slider, GDK_2BUTTON_PRESS, 10, 5);
	flush ();
	ASSERT_TRUE (bar.showing_spinner ());
	Gtk::SpinButton& spin = bar.slider ().get_spin_button ();
	/* the release lands where the pointer is: on the entry now */
	ASSERT_TRUE (spin.get_realized ());
	dispatch_button (spin, GDK_BUTTON_RELEASE, 10, 5);
	flush ();
	EXPECT_EQ (s.win.get_focus (), &spin) << "the entry has the window's focus";
	// Had the fader kept its grab, it would go on taking events meant for the entry.
	EXPECT_FALSE (gtk_grab_get_current ()) << "the fader still holds the pointer";
	/* select what it shows, then type over it */
	spin.select_region (0, -1);
	// Typed key by key through the window, so the digits arrive only if the entry really has the
	// focus.
	for (guint k : { GDK_0, GDK_period, GDK_3 }) {
		dispatch_key (s.win, k);
	}
	EXPECT_EQ ("0.3", spin.get_text ());
	dispatch_key (s.win, GDK_Return);
	EXPECT_NEAR (adj.get_value (), 0.3, 1e-9);
	flush ();
	EXPECT_FALSE (bar.showing_spinner ()) << "back to the bar";
}

/* ---------------------------------------------------------------- meter */

TEST (FastMeterTest, DrawsLevelZonesAndHoldsPeaks)
{
	// The first argument is the number of updates a peak is held, here three. The meter is 10 wide
	// and 102 high, with colours chosen so that a single pixel tells the zone.
	FastMeter m (3, 10, FastMeter::Vertical, 102,
	             0x00ff00ff, 0x00ff00ff, 0x00ff00ff, 0x00ff00ff, 0xffff00ff, 0xffff00ff, 0xffff00ff, 0xffff00ff, 0xff0000ff, 0xff0000ff,
	             0x000000ff, 0x000000ff, 0x991122ff, 0x551111ff, 55.f, 77.5f, 92.5f, 100.f, 1);
	Shown s (m, 10, 102);
	ASSERT_EQ (m.get_height (), 102);
	m.set (0.5);
	auto img = draw (m);
	// At a level of 0.5 the bar fills the lower half: row 90 is near the bottom and inside it, row
	// 30 lies above it.
	EXPECT_EQ (pixel (img, 5, 90), 0x00ff00u) << "bar in the lowest zone";
	EXPECT_EQ (pixel (img, 5, 30), 0x000000u) << "background above the level";
	// 0.95 lies above the stop at 92.5 and is red; 0.7 lies between 55 and 77.5 and is yellow.
	EXPECT_EQ (m.color_at (0.95f), 0xff0000ffu) << "top zone above the last stop";
	EXPECT_EQ (m.color_at (0.7f), 0xffff00ffu);

	/* peak hold: three updates, then falls */
	m.set (0.9);
	EXPECT_FLOAT_EQ (m.get_peak (), 0.9f);
	// Three low updates use up the hold. The fourth lets the peak fall to the present level.
	m.set (0.1);
	m.set (0.1);
	m.set (0.1);
	EXPECT_FLOAT_EQ (m.get_peak (), 0.9f) << "held";
	m.set (0.1);
	EXPECT_FLOAT_EQ (m.get_peak (), 0.1f) << "released after the hold count";

	m.set_highlight (true);
	img = draw (m);
	// Row 5 is near the top, far above the level of 0.1, so the pixel shows background and not the
	// bar.
	EXPECT_NE (pixel (img, 5, 5), 0x000000u) << "highlight background";
	m.clear ();
	EXPECT_EQ (m.get_level (), 0);
}

/* ---------------------------------------------------------------- dropdowns */

TEST (DropdownTest, ItemsScrollAndPresets)
{
	VelmorDropdown d;
	Shown s (d);
	int changed = 0;
	std::string ran;
	d.signal_changed.connect ([&] { ++changed; });
	d.append_text_item ("Slide");
	d.add_menu_elem ("Ripple", [&] { ran = "ripple"; });
	d.append_text_item ("Lock");
	EXPECT_EQ (d.n_items (), 3u);
	// Shows the item without emitting signal_changed: after the scroll step below, the count
	// stands at 1 and not at 2.
	d.set_active ("Slide");
	// One step down goes to the next item, which shows its text, runs its slot and announces the
	// change.
	send_scroll (d, GDK_SCROLL_DOWN);
	EXPECT_EQ (d.get_text (), "Ripple");
	EXPECT_EQ (ran, "ripple") << "stepping runs the item";
	EXPECT_EQ (changed, 1);
	d.disable_scrolling ();
	send_scroll (d, GDK_SCROLL_DOWN);
	EXPECT_EQ (d.get_text (), "Ripple");

	std::vector<Gtk::Widget*> items = d.menu ().get_children ();
	ASSERT_EQ (items.size (), 3u);
	// Activating the menu item stands for choosing it in the open menu. It still works although
	// scrolling has been turned off.
	static_cast<Gtk::MenuItem*> (items[2])->activate ();
	EXPECT_EQ (d.get_text (), "Lock");

	/* ready-made elements: their own slot runs and their label shows */
	int elem_ran = 0;
	d.add_menu_elem (Gtk::Menu_Helpers::MenuElem ("Grid", [&elem_ran] { ++elem_ran; }));
	// Puts "Lock" back, so that a scroll step, if it were still allowed, would land on "Grid" and
	// run its slot.
	d.set_active ("Lock");
	send_scroll (d, GDK_SCROLL_DOWN);
	EXPECT_EQ (elem_ran, 0) << "scrolling is off";
	d.menu ().items ().back ().activate ();
	EXPECT_EQ (elem_ran, 1);
	EXPECT_EQ (d.get_text (), "Grid");
	d.clear_items ();
	EXPECT_EQ (d.n_items (), 0u);
	EXPECT_TRUE (d.menu ().get_children ().empty ());

	auto c = std::make_shared<TestControl> ("dim", -60, 0, 0);
	VelmorDisplay disp;
	disp.set_controllable (c);
	// Presets are given in the control's own units, here within -60 to 0, and not as a position
	// between 0 and 1.
	disp.add_controllable_preset ("-6 dB", -6);
	disp.add_controllable_preset ("OFF", -60);
	std::vector<Gtk::Widget*> presets = disp.menu ().get_children ();
	static_cast<Gtk::MenuItem*> (presets[0])->activate ();
	EXPECT_EQ (c->get_value (), -6);
	// Compared with the control's own text rather than a fixed string, since the formatting is the
	// control's affair.
	EXPECT_EQ (disp.get_text (), c->get_user_string ()) << "shows the control's value";
	c->set_value (-12, ZELT::Controllable::NoGroup);
	EXPECT_EQ (disp.get_text (), c->get_user_string ());
}

TEST (DropdownTest, MetaButtonChoosesPages)
{
	MetaButton m;
	std::vector<int> ran;
	m.add_item ("tracks", "Tracks", [&] { ran.push_back (0); });
	m.add_item ("sources", "Sources", [&] { ran.push_back (1); });
	m.add_item ("arrange", "Arrange", [&] { ran.push_back (2); });
	// The first item added becomes current by itself, but its slot does not run: after the
	// set_index below, just one run is recorded.
	EXPECT_EQ (m.get_text (), "Tracks");
	EXPECT_EQ (m.item_names (), (std::vector<std::string> { "tracks", "sources", "arrange" })) << "the names, not the texts, in order";
	m.set_index (2);
	EXPECT_EQ (m.index (), 2u);
	EXPECT_EQ (m.get_text (), "Arrange");
	ASSERT_EQ (ran.size (), 1u);
	// Finds the item by its name, shows it and runs nothing, in contrast to set_index.
	m.set_active ("sources");
	EXPECT_EQ (m.index (), 1u);
	EXPECT_EQ (ran.size (), 1u) << "set_active shows without running";
	// Three items have the indexes 0 to 2, so 7 must leave the choice as it was.
	m.set_index (7);
	EXPECT_EQ (m.index (), 1u) << "out of range is ignored";
}

/* A button labelled by name shows the chosen item's name however it was
 * chosen (added first, from its menu, by index, by name or by text) and is
 * as wide as its longest name; one labelled by text as wide as its texts. */
TEST (DropdownTest, MetaButtonLabelledByNameShowsTheChosenName)
{
	MetaButton by_name, by_text;
	by_name.set_label_by_name (true);
	// Both buttons get the same items, so differences in text and width come from the labelling
	// mode alone.
	for (MetaButton* m : { &by_name, &by_text }) {
		m->add_item ("Tracks", "Track & Bus Visibility", [] {});
		m->add_item ("Groups", "Track & Bus Groups", [] {});
		m->add_item ("Strip FX", "Channel Strip / Track Templates", [] {});
	}
	EXPECT_EQ (by_name.get_text (), "Tracks");
	EXPECT_EQ (by_text.get_text (), "Track & Bus Visibility");
	std::vector<Gtk::Widget*> const items = by_name.menu ().get_children ();
	static_cast<Gtk::MenuItem*> (items[2])->activate ();
	EXPECT_EQ (by_name.get_text (), "Strip FX") << "chosen from the menu";
	by_name.set_index (1);
	EXPECT_EQ (by_name.get_text (), "Groups");
	// set_active accepts the text as well as the name; either way the label shown is the name.
	by_name.set_active ("Track & Bus Visibility");
	EXPECT_EQ (by_name.get_text (), "Tracks") << "made current by its text";
	by_name.set_active ("Strip FX");
	EXPECT_EQ (by_name.get_text (), "Strip FX");
	// The longest name is much shorter than the longest text, so the button labelled by name must
	// be narrower.
	EXPECT_LT (by_name.size_request ().width, by_text.size_request ().width);

	/* turned off again: the texts */
	by_name.set_label_by_name (false);
	// The choice survives the change of mode: "Strip FX" is still current and now appears by its
	// text.
	EXPECT_EQ (by_name.get_text (), "Channel Strip / Track Templates");
	EXPECT_EQ (by_name.size_request ().width, by_text.size_request ().width);
}

/* ---------------------------------------------------------------- dialogs */

TEST (DialogTest, PrompterResult)
{
	Prompter p (true, true);
	p.add_button ("Rename", Gtk::RESPONSE_ACCEPT);
	p.set_prompt ("New name:");
	p.set_initial_text ("  Audio 1  ", false);
	std::string r;
	// With true, blanks around the text are stripped; with false, it is returned as typed.
	p.get_result (r, true);
	EXPECT_EQ (r, "Audio 1");
	p.get_result (r, false);
	EXPECT_EQ (r, "  Audio 1  ");
	p.entry ().set_text ("");
	// An empty entry with no default gives an empty result. Once a default text is set below, the
	// same empty entry returns that instead.
	p.get_result (r);
	EXPECT_EQ (r, "");
	p.set_default_text ("untitled");
	p.get_result (r);
	EXPECT_EQ (r, "untitled");

	int answered = 0;
	p.signal_response ().connect ([&answered] (int id) { answered = id; });
	p.set_default_text ("");
	p.entry ().set_text ("x");
	// Stands for Enter in the entry, which must answer the dialog with the accepting response.
	p.entry ().activate ();
	EXPECT_EQ (answered, Gtk::RESPONSE_ACCEPT) << "Enter accepts";
}

TEST (DialogTest, PathsDialogSerializes)
{
	// The empty entry and the second /a are dropped, and the rest keep the order in which they
	// first appear. The paths of the last argument do not show up in the result.
	PathsDialog d ("Folders", "/a:/b::/a:/c", "/x:/y");
	EXPECT_EQ (d.get_serialized_paths (), "/a:/b:/c") << "duplicates and empty entries dropped";
	d.add_path ("/d");
	EXPECT_EQ (d.get_serialized_paths (), "/a:/b:/c:/d");
	// Leading, trailing and doubled separators yield no empty paths.
	EXPECT_EQ (split_paths ("::/q::"), std::vector<std::string> { "/q" });
}

/* ---------------------------------------------------------------- containers */

TEST (ContainerTest, PaneDividers)
{
	HPane p;
	Gtk::Label a ("A"), b ("B");
	p.add (a);
	p.add (b);
	Shown s (p, 402, 50);
	// 402 pixels less a divider of 2 leave 400 to share. A quarter is 100, and the second child
	// starts behind the divider at 102.
	p.set_divider (0, 0.25f);
	flush ();
	EXPECT_NEAR (a.get_allocation ().get_width (), 100, 1);
	EXPECT_NEAR (b.get_allocation ().get_x () - p.get_allocation ().get_x (), 102, 1);
	p.set_absolute_divider (0, 2, 60);
	flush ();
	EXPECT_EQ (a.get_allocation ().get_width (), 60);
	s.win.resize (602, 50);
	flush ();
	// The resize is answered by the X server in its own time, so the width is polled for up to 100
	// ms.
	for (int i = 0; i < 10 && p.get_allocation ().get_width () != 602; ++i) {
		g_usleep (10000);
		flush ();
	}
	EXPECT_EQ (a.get_allocation ().get_width (), 60) << "absolute size kept on resize";
	// A size of -1 lifts the absolute setting, and the fraction counts again: half of 602 - 2 is
	// 300.
	p.set_absolute_divider (0, 2, -1);
	p.set_divider (0, 0.5f);
	flush ();
	EXPECT_NEAR (a.get_allocation ().get_width (), 300, 1);
	p.remove (b);
	EXPECT_EQ (p.n_children (), 1u);
}

/* A pane destroyed with the box it is in: each child destroyed takes its
 * divider along, and the toolkit is never handed a divider that is gone. */
TEST (ContainerTest, PaneDestroyedWithItsChildren)
{
	struct Criticals {
		int n = 0;
		// Static, because GLib calls a plain C function; the struct itself arrives through the
		// user data pointer.
		static void count (const gchar*, GLogLevelFlags, const gchar*, gpointer me) { ++static_cast<Criticals*> (me)->n; }
	} criticals;
	// The handler holds a pointer to a local, so it must be removed before that local goes out of
	// scope.
	const guint handler = g_log_set_handler ("Gtk", GLogLevelFlags (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING), &Criticals::count, &criticals);
	{
		Gtk::VBox box;
		// A managed widget is owned by its container, so the box destroys the pane and the pane
		// its two managed labels. The label named own is a local and is taken out by hand.
		VPane* p = Gtk::manage (new VPane);
		Gtk::Label own ("a member, as the editor's rows are");
		p->add (own);
		p->add (*Gtk::manage (new Gtk::Label ("overview")));
		p->add (*Gtk::manage (new Gtk::Label ("third")));
		box.pack_start (*p);
		Shown s (box, 100, 300);
		/* the member goes first; then the box takes the pane and the rest */
		p->remove (own);
		EXPECT_EQ (2u, p->n_children ());
	}
	// Removed after the block has ended, so that messages from the destruction of box and pane are
	// counted too.
	g_log_remove_handler ("Gtk", handler);
	EXPECT_EQ (0, criticals.n) << "the toolkit complained while the pane went";
}

/* The session overview under the editor's rows: a pane whose last child is
 * hidden gives all its room to the child before, and with the divider
 * position checked the last child keeps the height it asks for even when the
 * divider is set nearly at the far end. */
TEST (ContainerTest, PaneHiddenLastChildAndCheckedDivider)
{
	VPane p;
	Gtk::Label top ("rows"), bottom ("overview");
	bottom.set_size_request (-1, 40);
	p.add (top);
	p.add (bottom);
	p.set_check_divider_position (true);
	// Without the check, the last child would get less than one pixel of the 402. With it, the
	// divider is held back until the child has its 40.
	p.set_divider (0, 0.999f);
	Shown s (p, 100, 402);
	// Polls for up to 200 ms and reports nothing itself; the expectation after each call decides
	// whether the layout was reached.
	auto settle = [&] (std::function<bool ()> done) {
		for (int i = 0; i < 20 && !done (); ++i) {
			g_usleep (10000);
			flush ();
		}
	};
	settle ([&] { return bottom.get_allocation ().get_height () >= 40; });
	EXPECT_EQ (bottom.get_allocation ().get_height (), 40) << "the overview is squeezed below what it asks for";
	EXPECT_EQ (top.get_allocation ().get_height () + p.divider_width () + 40, 402);

	bottom.hide ();
	settle ([&] { return top.get_allocation ().get_height () == 402; });
	// The full 402 shows that the divider disappears together with the hidden child.
	EXPECT_EQ (top.get_allocation ().get_height (), 402) << "a hidden last child leaves a gap";

	bottom.show ();
	settle ([&] { return top.get_allocation ().get_height () < 402; });
	// Shown again, the child gets back the height it asks for, and the divider its own.
	EXPECT_EQ (top.get_allocation ().get_height (), 402 - p.divider_width () - 40);

	/* an absolute size larger than the room left is held back the same way */
	p.set_absolute_divider (0, 2, 1000);
	settle ([&] { return bottom.get_allocation ().get_height () == 40; });
	EXPECT_EQ (bottom.get_allocation ().get_height (), 40);
	// 100 pixels fit beside the other child, so this size is taken exactly and not held back.
	p.set_absolute_divider (0, 2, 100);
	settle ([&] { return top.get_allocation ().get_height () == 100; });
	EXPECT_EQ (top.get_allocation ().get_height (), 100);
}

/* A divider moved while the pane is laid out but not shown (on a page of a
 * notebook that is not the current one) places the children once the page
 * is shown, though the pane keeps its size. */
TEST (ContainerTest, PaneDividerSetWhileItsPageIsHidden)
{
	Gtk::Notebook nb;
	Gtk::Label front ("front");
	HPane p;
	Gtk::Label a ("A"), b ("B");
	p.add (a);
	p.add (b);
	p.set_divider (0, 0.25f);
	nb.append_page (front);
	nb.append_page (p);
	// Without tabs and border, the page gets the notebook's full width of 402, which the figures
	// below rely on.
	nb.set_show_tabs (false);
	nb.set_show_border (false);
	Shown s (nb, 402, 50);
	// The case is worth testing just while the page already has its size but no windows yet, so
	// both are required here.
	ASSERT_FALSE (p.get_realized ()) << "the hidden page is realized: the case is not what it was meant to be";
	ASSERT_EQ (p.get_allocation ().get_width (), 402);

	// The pane stays 402 wide when its page is shown. No change of size forces a new layout, so
	// the new divider has to take effect by itself: three quarters of 400 are 300.
	p.set_divider (0, 0.75f);
	nb.set_current_page (1);
	flush ();
	for (int i = 0; i < 10 && !p.get_mapped (); ++i) {
		g_usleep (10000);
		flush ();
	}
	ASSERT_TRUE (p.get_mapped ());
	EXPECT_EQ (p.get_allocation ().get_width (), 402);
	EXPECT_NEAR (a.get_allocation ().get_width (), 300, 1) << "the divider set while the page was hidden was not applied";
}

TEST (ContainerTest, TabbableAttachDetachAndState)
{
	Gtk::Window main_window;
	Gtk::Notebook nb;
	main_window.add (nb);
	Gtk::Label content ("content");
	// The layout offers a right pane and a bottom attachment but no left one, which the attachment
	// checks below depend on.
	Tabbable t ("Mixer", "mixer", &content, true, Tabbable::PaneLayout (Tabbable::PaneRight | Tabbable::AttBottom));
	int changes = 0;
	t.StateChange.connect ([&changes] (Tabbable&) { ++changes; });
	t.add_to_notebook (nb);
	main_window.show_all ();
	flush ();
	EXPECT_TRUE (t.tabbed ());
	EXPECT_FALSE (t.window_visible ());
	EXPECT_EQ (t.current_toplevel (), &main_window);

	t.make_invisible ();
	// A hidden page is neither tabbed nor in a window, so tabbed_by_default is what tells where
	// make_visible will put it.
	EXPECT_FALSE (t.tabbed ()) << "hidden";
	EXPECT_TRUE (t.tabbed_by_default ()) << "hidden, attached by default";
	t.make_visible ();
	EXPECT_TRUE (t.tabbed ());

	t.detach ();
	flush ();
	EXPECT_FALSE (t.tabbed ());
	EXPECT_FALSE (t.tabbed_by_default ()) << "detached";
	// Must not be null, because the checks further down call through this pointer.
	ASSERT_NE (t.get (false), nullptr);
	EXPECT_TRUE (t.window_visible ());
	EXPECT_EQ (t.current_toplevel (), t.get (false));
	EXPECT_EQ (nb.get_n_pages (), 0);

	t.make_invisible ();
	EXPECT_FALSE (t.window_visible ()) << "detached and hidden";
	EXPECT_FALSE (t.tabbed ());
	t.make_visible ();
	EXPECT_TRUE (t.window_visible ());

	t.attach ();
	flush ();
	EXPECT_TRUE (t.tabbed ());
	EXPECT_TRUE (t.tabbed_by_default ());
	EXPECT_FALSE (t.get (false)->get_visible ());
	EXPECT_GE (changes, 2);

	/* attachments */
	EXPECT_TRUE (t.att_right_visible ());
	t.att_right_button_toggled ();
	EXPECT_FALSE (t.att_right_visible ());
	t.showhide_att_left (true);
	EXPECT_FALSE (t.att_left_visible ()) << "not offered by this layout";

	// get_state returns a reference to a heap node that the caller has to delete, hence the owning
	// pointer.
	std::unique_ptr<XMLNode> state (&t.get_state ());
	// Both start with the opposite of what is expected, so a property that was not written into
	// them would be noticed.
	bool tabbed = false, right = true;
	EXPECT_TRUE (state->get_property ("tabbed", tabbed));
	EXPECT_TRUE (tabbed);
	EXPECT_TRUE (state->get_property ("att-right", right));
	EXPECT_FALSE (right);

	// Turned on again first, so that the hidden pane seen afterwards can come only from the
	// restored state.
	t.showhide_att_right (true);
	t.set_state (*state, 0);
	EXPECT_FALSE (t.att_right_visible ()) << "restored from state";

	Gtk::Notebook* own = t.tab_root_drop ();
	// Dropping the tab outside the notebooks must give a notebook to take it, and the content then
	// sits in the tab's own window.
	ASSERT_NE (own, nullptr);
	EXPECT_EQ (content.get_toplevel (), t.get (false));
}

/* A state applied to a page puts it where the state says only when it is
 * not there already, and never makes it the current tab: a page moved
 * back out of its window takes its place among the tabs while the tab
 * shown stays shown; a state applied again changes nothing. */
TEST (ContainerTest, TabbableStateMovesThePageWithoutBringingItForward)
{
	Gtk::Window main_window;
	Gtk::Notebook nb;
	main_window.add (nb);
	Gtk::Label shown_content ("shown"), content ("content");
	Tabbable shown ("Editor", "editor", &shown_content);
	Tabbable t ("Recorder", "recorder", &content);
	shown.add_to_notebook (nb);
	t.add_to_notebook (nb);
	main_window.show_all ();
	// The other page is made current, so that any step that brings the tested page forward is
	// noticed.
	nb.set_current_page (nb.page_num (shown.contents ()));
	flush ();
	int changes = 0;
	t.StateChange.connect ([&changes] (Tabbable&) { ++changes; });

	// Builds a state that is always visible and differs just in where the page belongs.
	auto state = [] (bool tabbed) {
		XMLNode* n = new XMLNode ("Window");
		n->set_property ("name", "recorder");
		n->set_property ("visible", true);
		n->set_property ("tabbed", tabbed);
		return std::unique_ptr<XMLNode> (n);
	};
	// The order matters, as each step starts from what the one before left. Repeating a state
	// checks that applying it twice moves nothing.
	struct Step {
		const char* what;
		bool tabbed;   /* the state's */
		bool moves;    /* the page changes its place */
	} const steps[] = {
		{ "tabbed, as it is", true, false },
		{ "in a window of its own", false, true },
		{ "in its window again", false, false },
		{ "back among the tabs", true, true },
		{ "among the tabs again", true, false },
	};
	for (Step const& st : steps) {
		SCOPED_TRACE (st.what);
		const int before = changes;
		// The node lives until the end of this statement, so set_state has to read what it needs
		// during the call.
		t.set_state (*state (st.tabbed), 0);
		flush ();
		EXPECT_EQ (t.tabbed (), st.tabbed);
		EXPECT_EQ (t.window_visible (), !st.tabbed);
		EXPECT_EQ (nb.get_current_page (), nb.page_num (shown.contents ())) << "the page came to the front";
		// A move may announce itself more than once; a step without a move must not announce
		// anything.
		EXPECT_EQ (changes > before, st.moves);
	}
	EXPECT_TRUE (t.tabbed_by_default ());
	/* asked for, it does come to the front */
	t.make_visible ();
	EXPECT_EQ (nb.get_current_page (), nb.page_num (t.contents ()));
}

TEST (ContainerTest, TearOffState)
{
	Gtk::Window w;
	Gtk::Label l ("monitor");
	TearOff t (l);
	w.add (t);
	w.show_all ();
	flush ();
	int detached = 0, attached = 0;
	t.Detach.connect ([&] { ++detached; });
	t.Attach.connect ([&] { ++attached; });
	t.tear_it_off ();
	EXPECT_TRUE (t.torn_off ());
	EXPECT_EQ (detached, 1);
	EXPECT_EQ (l.get_toplevel (), &t.tearoff_window ());
	XMLNode n ("monitor-section");
	// Saved while torn off. The widget is then put back, so that set_state alone has to tear it
	// off again.
	t.add_state (n);
	t.put_it_back ();
	EXPECT_FALSE (t.torn_off ());
	EXPECT_EQ (attached, 1);
	EXPECT_EQ (l.get_toplevel (), &w);
	t.set_state (n);
	EXPECT_TRUE (t.torn_off ()) << "the saved state tears it off again";
	// Hides the separate window while the content stays torn off; put_it_back then returns the
	// content to the main window.
	t.hide_visible ();
	EXPECT_FALSE (t.tearoff_window ().get_visible ());
	t.put_it_back ();
}

TEST (ContainerTest, SearchBarAnnouncesText)
{
	SearchBar sb ("Search...");
	Shown s (sb, 200, 24);
	std::vector<std::string> seen;
	sb.signal_search_string_updated.connect ([&seen] (std::string const& t) { seen.push_back (t); });
	EXPECT_EQ (sb.search_string (), "") << "the placeholder is not a search";
	sb.grab_focus ();
	flush ();
	sb.set_text ("kick");
	// Has to hold before back is called, which is undefined on an empty vector.
	ASSERT_FALSE (seen.empty ());
	EXPECT_EQ (seen.back (), "kick");
	EXPECT_EQ (sb.search_string (), "kick");
	sb.reset ();
	EXPECT_EQ (seen.back (), "");
	EXPECT_EQ (sb.search_string (), "");
}

TEST (ContainerTest, SearchBarIconClickResets)
{
	GdkEventButton click = {};
	click.type = GDK_BUTTON_RELEASE;
	click.button = 1;
	// Runs once with the reset switched on and once with it switched off, on a fresh search bar
	// each time.
	for (bool resets : { true, false }) {
		SCOPED_TRACE (resets ? "icon click resets" : "icon click ignored");
		SearchBar sb ("Search...", resets);
		Shown s (sb, 200, 24);
		sb.grab_focus ();
		flush ();
		sb.set_text ("snare");
		// Connected after the text is set, so the list holds just what the icon click announces:
		// one empty string, or nothing.
		std::vector<std::string> seen;
		sb.signal_search_string_updated.connect ([&seen] (std::string const& t) { seen.push_back (t); });
		// Emits the entry's own signal, so the test need not know where the icon is drawn.
		g_signal_emit_by_name (sb.gobj (), "icon-release", GTK_ENTRY_ICON_PRIMARY, &click);
		EXPECT_EQ (sb.search_string (), resets ? "" : "snare");
		EXPECT_EQ (seen, resets ? std::vector<std::string> { "" } : std::vector<std::string> ());
	}
}

TEST (ContainerTest, AutoSpinAndClickBox)
{
	Gtk::Adjustment adj (5, 0, 10, 1, 5);
	AutoSpin spin (adj);
	spin.adjust_value (3);
	EXPECT_EQ (adj.get_value (), 8);
	// 8 + 3 would be 11, so the value stops at the upper bound of 10, and the return value says
	// that the bound was reached.
	EXPECT_TRUE (spin.adjust_value (3)) << "reaches the bound";
	EXPECT_EQ (adj.get_value (), 10);
	spin.set_wrap (true);
	// With wrapping on, one step up from 10 goes to the lower bound instead of staying.
	spin.adjust_value (1);
	EXPECT_EQ (adj.get_value (), 0) << "wraps";

	ClickBox box (&adj, "box");
	// The printer writes into a buffer of n bytes, so it must use a bounded function. It returns
	// true after filling the buffer.
	box.set_printer ([] (char* buf, size_t n, Gtk::Adjustment& a) {
		snprintf (buf, n, "%d bars", (int) a.get_value ());
		return true;
	});
	adj.set_value (4);
	EXPECT_EQ (box.text (), "4 bars");
	Shown s (box);
	send_button (box, GDK_BUTTON_PRESS, 5, 5, 3);
	send_button (box, GDK_BUTTON_RELEASE, 5, 5, 3);
	// One step of the adjustment is 1, so 4 becomes 5. A single step also shows that the press did
	// not repeat.
	EXPECT_EQ (adj.get_value (), 5) << "button 3 steps up";
	// A box still spinning after the release would go on changing the value from the main loop.
	EXPECT_FALSE (box.spinning ());
}

TEST (MiscWidgetTest, FrameSpacersPopupBracelet)
{
	Frame f;
	Gtk::Label inner ("inner");
	f.add (inner);
	f.set_label ("Comments");
	f.set_padding (6);
	Shown s (f, 200, 100);
	Gtk::Allocation fa = f.get_allocation ();
	Gtk::Allocation ia = inner.get_allocation ();
	// The padding of 6 applies at both sides. At the top, the label takes room in addition, so
	// that distance must be larger than 6.
	EXPECT_GE (ia.get_x (), fa.get_x () + 6);
	EXPECT_GT (ia.get_y (), fa.get_y () + 6) << "below the label";
	EXPECT_LE (ia.get_x () + ia.get_width (), fa.get_x () + fa.get_width () - 6);

	VelmorVSpacer v (1.0f);
	VelmorHSpacer h (0.5f);
	EXPECT_GT (v.size_request ().height, h.size_request ().width);

	PopUp* p = new PopUp (Gtk::WIN_POS_MOUSE, 10, false);
	p->set_text ("Saved view 1");
	p->touch ();
	EXPECT_TRUE (p->get_visible ());
	// The popup hides from the main loop, so its state is polled for up to 250 ms. The test still
	// reads the popup afterwards and deletes it itself.
	for (int i = 0; i < 50 && p->get_visible (); ++i) {
		g_usleep (5000);
		flush ();
	}
	EXPECT_FALSE (p->get_visible ()) << "hides itself after its time";
	delete p;

	Bracelet b (8);
	b.set_mark (2, true);
	// Eight marks leave 9 out of range: setting it must do nothing, and reading it gives false.
	b.set_mark (9, true);
	EXPECT_TRUE (b.mark (2));
	EXPECT_FALSE (b.mark (9));
	EXPECT_EQ (b.n (), 8);

	Gtk::Label tip ("x");
	set_tooltip (tip, "Hello");
	EXPECT_EQ (tip.get_tooltip_text (), "Hello");
	// An empty text takes the tooltip away instead of showing an empty one.
	set_tooltip (tip, "");
	EXPECT_FALSE (tip.get_has_tooltip ());
	/* mark-up is shown as such, never as its tags; a text that is no
	 * mark-up is shown as it is */
	struct {
		char const* given;
		char const* shown;
		char const* markup;
	} const tips[] = {
		{ "<b>Solo</b> this track", "Solo this track", "<b>Solo</b> this track" },
		{ "level &lt; 0 dB", "level < 0 dB", "level &lt; 0 dB" },
		{ "R&B < pop", "R&B < pop", "R&amp;B &lt; pop" },
	};
	// The third text is not valid mark-up, because of its bare ampersand and angle bracket, so it
	// must be escaped and shown literally.
	for (auto const& t : tips) {
		set_tooltip (tip, t.given);
		EXPECT_EQ (tip.get_tooltip_text (), t.shown) << t.given;
		EXPECT_EQ (tip.get_tooltip_markup (), t.markup) << t.given;
	}
}

TEST (BindingProxyTest, BindClickStartsLearning)
{
	auto c = std::make_shared<TestControl> ("cc");
	VelmorKnob k;
	Shown s (k, 30, 30);
	k.set_controllable (c);
	int learning = 0;
	// StartLearning is shared by all controls, and the handler refers to a local counter, so the
	// connection has to end with this scope.
	ZELT::ScopedConnection conn;
	ZELT::Controllable::StartLearning.connect_same_thread (conn, [&learning] (std::weak_ptr<ZELT::Controllable>) { ++learning; });
	// The proxy does not take this press, so it starts an ordinary drag, which the release ends.
	send_button (k, GDK_BUTTON_PRESS, 10, 10, 2, 0);
	send_button (k, GDK_BUTTON_RELEASE, 10, 10, 2, 0);
	EXPECT_EQ (learning, 0) << "a plain middle click is no bind click";
	send_button (k, GDK_BUTTON_PRESS, 10, 10, 2, GDK_CONTROL_MASK);
	// The proxy consumes the press with the modifier held and starts learning. No grab begins, so
	// no release is needed.
	EXPECT_EQ (learning, 1);
	// Ends the learning state that the click began, before the knob and its control are destroyed.
	c->LearningFinished ();
	flush ();
}

int
main (int argc, char** argv)
{
	// Must exist before any widget is created. It takes GTK's own options out of the arguments
	// before the test framework reads the rest.
	Gtk::Main kit (argc, argv);
	::testing::InitGoogleTest (&argc, argv);
	return RUN_ALL_TESTS ();
}

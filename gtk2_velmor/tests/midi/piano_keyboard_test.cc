#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "../common/test_support.h"
#include "shared_widgets/piano_keyboard.h"

namespace {

class Environment : public ::testing::Environment
{
public:
	void SetUp () override { ASSERT_TRUE (test_support::init_gtk_main ("gtk2_velmor_midi_tests")); }
};

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment (new Environment);

bool
run_until (std::function<bool ()> done)
{
	/* a bound for a test that fails, generous for a loaded machine */
	gint64 const end = g_get_monotonic_time () + 10 * G_USEC_PER_SEC;
	while (!done ()) {
		if (g_get_monotonic_time () > end) {
			return false;
		}
		while (Gtk::Main::events_pending ()) {
			Gtk::Main::iteration (false);
		}
		if (!done ()) {
			g_usleep (2000);
		}
	}
	return true;
}

/* The keyboard alone in a window at its requested size (730 x 70), every
 * signal written to a log as one word each: "on 60 100", "off 60", "rest",
 * "sustain 1", "bend 8192 1", "velocity 64", "octave 1". */
class PianoKeyboardTest : public ::testing::Test
{
protected:
	void SetUp () override
	{
		kb = std::make_unique<APianoKeyboard> ();
		win = std::make_unique<Gtk::Window> ();
		win->add (*kb);
		kb->NoteOn.connect ([this] (int n, int v) { add ("on " + std::to_string (n) + " " + std::to_string (v)); });
		kb->NoteOff.connect ([this] (int n) { add ("off " + std::to_string (n)); });
		kb->Rest.connect ([this] () { add ("rest"); });
		kb->SustainChanged.connect ([this] (bool on) { add (std::string ("sustain ") + (on ? "1" : "0")); });
		kb->PitchBend.connect ([this] (int v, bool glide) { add ("bend " + std::to_string (v) + (glide ? " 1" : " 0")); });
		kb->SetVelocity.connect ([this] (int v) { add ("velocity " + std::to_string (v)); });
		kb->SwitchOctave.connect ([this] (bool up) { add (std::string ("octave ") + (up ? "1" : "0")); });
		win->show_all ();
		ASSERT_TRUE (run_until ([this] () {
			return kb->get_realized () && kb->get_allocation ().get_width () == 730 && kb->get_allocation ().get_height () == 70;
		})) << "the keyboard never got its size";
	}

	void TearDown () override
	{
		win.reset ();
		kb.reset ();
		test_support::drain_events ();
	}

	void add (std::string const& s)
	{
		if (!log.empty ()) {
			log += ", ";
		}
		log += s;
	}

	std::string take ()
	{
		std::string s;
		s.swap (log);
		return s;
	}

	bool button (GdkEventType type, int x, int y, guint state = 0, guint which = 1)
	{
		GdkEventButton ev = {};
		ev.type = type;
		ev.window = kb->get_window ()->gobj ();
		ev.send_event = TRUE;
		ev.time = GDK_CURRENT_TIME;
		ev.x = x + 0.7; /* truncated to whole pixels */
		ev.y = y + 0.7;
		ev.x_root = ev.x;
		ev.y_root = ev.y;
		ev.state = state;
		ev.button = which;
		ev.device = gdk_device_get_core_pointer ();
		return gtk_widget_event (GTK_WIDGET (kb->gobj ()), (GdkEvent*) &ev);
	}

	bool press (int x, int y, guint which = 1) { return button (GDK_BUTTON_PRESS, x, y, 0, which); }
	bool release (int x, int y, guint which = 1) { return button (GDK_BUTTON_RELEASE, x, y, GDK_BUTTON1_MASK, which); }

	bool motion (int x, int y, guint state = GDK_BUTTON1_MASK)
	{
		GdkEventMotion ev = {};
		ev.type = GDK_MOTION_NOTIFY;
		ev.window = kb->get_window ()->gobj ();
		ev.send_event = TRUE;
		ev.time = GDK_CURRENT_TIME;
		ev.x = x;
		ev.y = y;
		ev.x_root = x;
		ev.y_root = y;
		ev.state = state;
		ev.device = gdk_device_get_core_pointer ();
		return gtk_widget_event (GTK_WIDGET (kb->gobj ()), (GdkEvent*) &ev);
	}

	/* a key as the X server sends it: the key value and its hardware code in
	 * the display's key map */
	bool key (guint keyval, bool down, guint state = 0)
	{
		GdkKeymapKey* keys = nullptr;
		gint n = 0;
		EXPECT_TRUE (gdk_keymap_get_entries_for_keyval (gdk_keymap_get_default (), keyval, &keys, &n) && n > 0)
		        << "no key for " << gdk_keyval_name (keyval);
		GdkEventKey ev = {};
		ev.type = down ? GDK_KEY_PRESS : GDK_KEY_RELEASE;
		ev.window = kb->get_window ()->gobj ();
		ev.send_event = TRUE;
		ev.time = GDK_CURRENT_TIME;
		ev.state = state;
		ev.keyval = keyval;
		ev.hardware_keycode = n > 0 ? keys[0].keycode : 0;
		ev.group = 0;
		g_free (keys);
		return gtk_widget_event (GTK_WIDGET (kb->gobj ()), (GdkEvent*) &ev);
	}

	bool key_down (guint keyval, guint state = 0) { return key (keyval, true, state); }
	bool key_up (guint keyval, guint state = 0) { return key (keyval, false, state); }

	/* a point on a key: white keys below the black ones */
	int key_x (int note)
	{
		Gdk::Rectangle const r = kb->key_rect (note);
		return r.get_x () + r.get_width () / 2;
	}
	int white_y () { return 60; }
	int black_y () { return 20; }

	/* pixel colours (0xRRGGBB) of a rectangle of the keyboard's window,
	 * once what is queued has been drawn; row by row */
	std::vector<guint32> grab (int x, int y, int w, int h)
	{
		test_support::drain_events ();
		gdk_window_process_all_updates ();
		test_support::drain_events ();
		std::vector<guint32> px;
		GdkPixbuf* pb = gdk_pixbuf_get_from_drawable (0, kb->get_window ()->gobj (), 0, x, y, 0, 0, w, h);
		EXPECT_NE (pb, nullptr);
		if (!pb) {
			return px;
		}
		int const stride = gdk_pixbuf_get_rowstride (pb);
		int const nch = gdk_pixbuf_get_n_channels (pb);
		guchar const* data = gdk_pixbuf_get_pixels (pb);
		for (int j = 0; j < h; ++j) {
			for (int i = 0; i < w; ++i) {
				guchar const* q = data + j * stride + i * nch;
				px.push_back ((q[0] << 16) | (q[1] << 8) | q[2]);
			}
		}
		g_object_unref (pb);
		return px;
	}

	guint32 pixel (int x, int y)
	{
		std::vector<guint32> const px = grab (x, y, 1, 1);
		return px.empty () ? 0xdeadbeef : px[0];
	}

	std::unique_ptr<APianoKeyboard> kb;
	std::unique_ptr<Gtk::Window> win;
	std::string log;
};

bool
near (guint32 got, double r, double g, double b)
{
	auto ch = [] (guint32 v, int shift) { return int ((v >> shift) & 0xff); };
	return std::abs (ch (got, 16) - int (r * 255 + 0.5)) <= 2 && std::abs (ch (got, 8) - int (g * 255 + 0.5)) <= 2
	       && std::abs (ch (got, 0) - int (b * 255 + 0.5)) <= 2;
}

std::string
hex (guint32 v)
{
	std::ostringstream s;
	s << std::hex << v;
	return s.str ();
}

TEST_F (PianoKeyboardTest, FreshKeyboardShowsAllNotesAndItsRequestFollowsTheLabels)
{
	EXPECT_EQ (kb->min_note (), 0);
	EXPECT_EQ (kb->max_note (), 127);
	EXPECT_EQ (kb->octave (), 4);
	EXPECT_EQ (kb->octave_range (), 7);

	struct Case {
		bool layout, octave;
		int height;
	} const cases[] = { { false, false, 70 }, { true, false, 86 }, { false, true, 94 }, { true, true, 110 } };
	for (auto const& c : cases) {
		kb->set_annotate_layout (c.layout);
		kb->set_annotate_octave (c.octave);
		/* the flags queue a redraw only: the owner resizes */
		kb->queue_resize ();
		Gtk::Requisition const r = kb->size_request ();
		EXPECT_EQ (r.width, 730);
		EXPECT_EQ (r.height, c.height) << c.layout << c.octave;
	}
}

TEST_F (PianoKeyboardTest, OctaveAndRangeChooseTheShownNotes)
{
	struct Case {
		int octave, range;
		int stored_octave, stored_range, min, max;
	} const cases[] = {
		{ 4, 7, 4, 7, 21, 108 }, /* a grand piano */
		{ 4, 2, 4, 2, 60, 84 },
		{ -1, 2, -1, 2, 0, 24 },
		{ 7, 3, 7, 3, 91, 127 },
		{ 4, 11, 4, 11, 0, 127 },
		{ 4, 4, 4, 4, 48, 96 },
		{ 4, 6, 4, 6, 33, 108 },
		{ 0, 7, 0, 7, 0, 84 },
		{ 7, 7, 7, 7, 43, 127 },
		{ -5, 2, -1, 2, 0, 24 }, /* clamped */
		{ 9, 3, 7, 3, 91, 127 },
		{ 4, 1, 4, 2, 60, 84 },
		{ 4, 12, 4, 11, 0, 127 },
	};
	for (auto const& c : cases) {
		kb->set_octave (c.octave);
		kb->set_octave_range (c.range);
		EXPECT_EQ (kb->octave (), c.stored_octave) << c.octave << "/" << c.range;
		EXPECT_EQ (kb->octave_range (), c.stored_range) << c.octave << "/" << c.range;
		EXPECT_EQ (kb->min_note (), c.min) << c.octave << "/" << c.range;
		EXPECT_EQ (kb->max_note (), c.max) << c.octave << "/" << c.range;
	}
}

TEST_F (PianoKeyboardTest, KeyGeometrySplitsTheWidthIntoWhiteKeys)
{
	kb->set_octave_range (7); /* 21..108: 52 white keys in 730 pixels */

	struct Case {
		int note, x, width, height;
	} const cases[] = {
		{ 21, 1, 14, 70 },               /* A0 after one pixel of pad */
		{ 23, 15, 14, 70 },              /* B0 */
		/* a black key's left edge: the boundary less the part of its 11
		 * pixels left of it, the whole truncated toward zero */
		{ 22, 11, 11, 46 },              /* A#0: a third of its width left of the boundary at 15 (11.33) */
		{ 24, 29, 14, 70 },              /* C1 */
		{ 25, 35, 11, 46 },              /* C#1: two thirds left of 43 (35.67) */
		{ 27, 53, 11, 46 },              /* D#1: a third left of 57 (53.33) */
		{ 32, 93, 11, 46 },              /* G#1: half left of 99 (93.5) */
		{ 30, 85 - 8, 11, 46 },          /* F#1: two thirds left of 85 (77.67) */
		{ 108, 1 + 51 * 14, 14, 70 },    /* C8, the last */
		{ 20, -4, 11, 46 },              /* G#0, not shown: left of the keyboard (-4.5) */
	};
	for (auto const& c : cases) {
		Gdk::Rectangle const r = kb->key_rect (c.note);
		EXPECT_EQ (r.get_x (), c.x) << c.note;
		EXPECT_EQ (r.get_width (), c.width) << c.note;
		EXPECT_EQ (r.get_height (), c.height) << c.note;
		EXPECT_EQ (r.get_y (), 0) << c.note;
	}
}

TEST_F (PianoKeyboardTest, HitTestFindsBlackKeysAboveAndWhiteKeysBelow)
{
	kb->set_octave_range (7);
	int const h = 70;
	struct Case {
		int x, y, note;
	} const cases[] = {
		{ key_x (61), 10, 61 },          /* on a black key */
		{ key_x (61), (2 * h) / 3, 61 }, /* its lowest row */
		{ key_x (61), (2 * h) / 3 + 1, 60 }, /* below it: the white key to its left... */
		{ kb->key_rect (61).get_x () + kb->key_rect (61).get_width (), 60, 62 }, /* ...or right */
		{ key_x (60), 60, 60 },
		{ 0, 60, -1 },   /* the pad column */
		{ kb->key_rect (60).get_x (), 60, 59 }, /* a shared edge: the lower note */
	};
	for (auto const& c : cases) {
		EXPECT_EQ (kb->get_note_for_xy (c.x, c.y), c.note) << c.x << "," << c.y;
	}
}

/* A point left of the first shown key must not find the unshown note whose
 * right edge lies there. */
TEST_F (PianoKeyboardTest, HitTestNeverFindsAnUnshownKey)
{
	kb->set_octave (4);
	kb->set_octave_range (2); /* 60..84: 15 white keys, 48 wide, 5 pixels of pad */
	ASSERT_EQ (kb->key_rect (60).get_x (), 5);
	EXPECT_EQ (kb->get_note_for_xy (5, 60), 60);
	EXPECT_EQ (kb->get_note_for_xy (4, 60), -1);
	EXPECT_EQ (kb->get_note_for_xy (3, 20), -1);
	press (4, 60);
	release (4, 60);
	EXPECT_EQ (take (), "");
}

TEST_F (PianoKeyboardTest, MouseVelocityFollowsTheHeightOfTheClick)
{
	kb->set_octave_range (7);
	struct Case {
		int min, max, note, y, velocity;
	} const cases[] = {
		{ 1, 127, 60, 0, 1 },
		{ 1, 127, 60, 70, 127 },
		{ 1, 127, 60, 35, 1 + 126 * 35 / 70 },
		{ 1, 127, 61, 46, 127 },
		{ 1, 127, 61, 23, 1 + 126 * 23 / 46 },
		{ 40, 90, 60, 0, 40 },
		{ 40, 90, 60, 69, 40 + 50 * 69 / 70 },
		{ 40, 90, 60, 200, 127 }, /* clamped */
		{ 40, 90, -1, 10, 0 },
	};
	for (auto const& c : cases) {
		kb->set_velocities (c.min, c.max, 100);
		EXPECT_EQ (kb->get_velocity_for_note_at_y (c.note, c.y), c.velocity) << c.note << "@" << c.y;
	}

	/* a real click at the bottom of a white key */
	kb->set_velocities (1, 127, 100);
	press (key_x (60), 69);
	release (key_x (60), 69);
	EXPECT_EQ (take (), "on 60 " + std::to_string (1 + 126 * 69 / 70) + ", off 60");
}

TEST_F (PianoKeyboardTest, InvalidVelocitiesAreIgnoredPartByPart)
{
	struct Case {
		int min, max, key;
		int want_min, want_max, want_key;
	} const cases[] = {
		{ 0, 100, 0, 1, 127, 100 },
		{ 10, 5, 64, 1, 127, 64 },
		{ 10, 120, 0, 10, 120, 64 },
		{ 20, 128, 128, 10, 120, 64 },
		{ 127, 127, 1, 127, 127, 1 },
	};
	for (auto const& c : cases) {
		kb->set_velocities (c.min, c.max, c.key);
		EXPECT_EQ (kb->min_velocity (), c.want_min) << c.min << "," << c.max << "," << c.key;
		EXPECT_EQ (kb->max_velocity (), c.want_max) << c.min << "," << c.max << "," << c.key;
		EXPECT_EQ (kb->key_velocity (), c.want_key) << c.min << "," << c.max << "," << c.key;
	}
}

TEST_F (PianoKeyboardTest, MouseButtonOnePlaysAndDragsAcrossKeys)
{
	kb->set_octave_range (7);
	kb->set_velocities (1, 127, 100);

	EXPECT_TRUE (press (key_x (60), 69, 3)); /* other buttons: handled, no effect */
	EXPECT_TRUE (button (GDK_2BUTTON_PRESS, key_x (60), 69));
	EXPECT_EQ (take (), "");

	press (key_x (60), 50);
	EXPECT_TRUE (kb->note_pressed (60));
	motion (key_x (60), 60); /* the same key: nothing */
	motion (key_x (62), 35);
	motion (key_x (62) + 200, 35, 0); /* button up: motion ignored */
	release (key_x (62), 35);
	EXPECT_EQ (take (), "on 60 91, off 60, on 62 64, off 62");

	/* a black key under a white key's upper part */
	press (kb->key_rect (63).get_x () + 1, 10);
	release (kb->key_rect (63).get_x () + 1, 10);
	EXPECT_EQ (take (), "on 63 28, off 63");

	/* a release away from every key still ends the mouse's note */
	press (key_x (64), 50);
	release (0, 50);
	EXPECT_EQ (take (), "on 64 91, off 64");

	/* the release arriving over another key than the last motion showed */
	press (key_x (65), 50);
	release (key_x (67), 50);
	EXPECT_EQ (take (), "on 65 91, off 65");
	for (int n = 0; n < 128; ++n) {
		EXPECT_FALSE (kb->note_sounding (n)) << n;
	}
}

TEST_F (PianoKeyboardTest, ComputerKeysPlayTheKeyOctave)
{
	kb->set_velocities (1, 127, 90);
	EXPECT_TRUE (key_down (GDK_z));
	EXPECT_TRUE (key_down (GDK_z)); /* auto-repeat */
	EXPECT_TRUE (key_down (GDK_z));
	EXPECT_TRUE (key_up (GDK_z));
	EXPECT_EQ (take (), "on 60 90, off 60");

	/* Shift does not change the key */
	EXPECT_TRUE (key_down (GDK_Q, GDK_SHIFT_MASK));
	EXPECT_TRUE (key_up (GDK_Q, GDK_SHIFT_MASK));
	EXPECT_EQ (take (), "on 72 90, off 72");

	/* an octave change while held ends the note the press started */
	key_down (GDK_x);
	kb->set_octave (2);
	key_up (GDK_x);
	key_down (GDK_p);
	key_up (GDK_p);
	EXPECT_EQ (take (), "on 62 90, off 62, on 64 90, off 64");

	/* as does a layout change */
	kb->set_octave (4);
	key_down (GDK_q);
	kb->set_keyboard_layout (PianoKeyBindings::QWERTYSingle);
	EXPECT_TRUE (key_up (GDK_q));
	EXPECT_EQ (take (), "on 72 90, off 72");
	key_down (GDK_a);
	key_up (GDK_a);
	EXPECT_EQ (take (), "on 60 90, off 60");

	/* no keys: nothing handled */
	kb->set_keyboard_layout (PianoKeyBindings::NoKeys);
	EXPECT_FALSE (key_down (GDK_a));
	EXPECT_FALSE (key_up (GDK_a));
	EXPECT_EQ (take (), "");
}

TEST_F (PianoKeyboardTest, FixedAndSpecialKeys)
{
	struct Case {
		guint keyval;
		bool down;
		bool handled;
		char const* signals;
	} const cases[] = {
		{ GDK_Left, true, true, "octave 0" },
		{ GDK_Left, false, false, "" },
		{ GDK_Right, true, true, "octave 1" },
		{ GDK_Up, true, true, "bend 16383 1" },
		{ GDK_Up, false, true, "bend 8192 1" },
		{ GDK_Down, true, true, "bend 0 1" },
		{ GDK_Down, false, true, "bend 8192 1" },
		{ GDK_F1, true, true, "bend 0 0" },
		{ GDK_F1, false, false, "bend 8192 0" },
		{ GDK_F2, true, true, "bend 4096 0" },
		{ GDK_F3, true, true, "bend 12288 0" },
		{ GDK_F4, true, true, "bend 16383 0" },
		{ GDK_F4, false, false, "bend 8192 0" },
		{ GDK_F5, true, true, "velocity 32" },
		{ GDK_F6, true, true, "velocity 64" },
		{ GDK_F7, true, true, "velocity 96" },
		{ GDK_F8, true, true, "velocity 127" },
		{ GDK_F8, false, false, "" },
		{ GDK_space, true, false, "" }, /* the rest key acts on release */
		{ GDK_space, false, true, "rest" },
		{ GDK_Tab, true, true, "sustain 1" },
		{ GDK_Tab, true, true, "" }, /* repeat */
		{ GDK_Tab, false, true, "sustain 0" },
		{ GDK_a, true, true, "" }, /* silent keys are swallowed */
		{ GDK_a, false, true, "" },
		{ GDK_8, true, true, "" },
		{ GDK_l, true, false, "" }, /* unbound */
		{ GDK_l, false, false, "" },
		{ GDK_F9, true, false, "" },
	};
	for (auto const& c : cases) {
		EXPECT_EQ (key (c.keyval, c.down), c.handled) << gdk_keyval_name (c.keyval) << (c.down ? " down" : " up");
		EXPECT_EQ (take (), c.signals) << gdk_keyval_name (c.keyval) << (c.down ? " down" : " up");
	}
}

TEST_F (PianoKeyboardTest, PrimaryModifierKeysPassThrough)
{
	for (guint k : { GDK_z, GDK_Left, GDK_Up, GDK_F5, GDK_Tab, GDK_a }) {
		EXPECT_FALSE (key_down (k, GDK_CONTROL_MASK)) << gdk_keyval_name (k);
		EXPECT_FALSE (key_up (k, GDK_CONTROL_MASK)) << gdk_keyval_name (k);
	}
	EXPECT_EQ (take (), "");

	/* a note whose key went down before the modifier still ends */
	key_down (GDK_z);
	EXPECT_FALSE (key_up (GDK_z, GDK_CONTROL_MASK));
	EXPECT_EQ (take (), "on 60 100, off 60");
	key_up (GDK_z);
	EXPECT_EQ (take (), "");
}

TEST_F (PianoKeyboardTest, MouseAndKeyOnOneNoteSoundItOnce)
{
	kb->set_octave_range (7);
	press (key_x (60), 50);
	key_down (GDK_z);
	release (key_x (60), 50);
	key_up (GDK_z);
	EXPECT_EQ (take (), "on 60 91, off 60");

	key_down (GDK_z);
	press (key_x (60), 50);
	key_up (GDK_z);
	release (key_x (60), 50);
	EXPECT_EQ (take (), "on 60 100, off 60");
}

TEST_F (PianoKeyboardTest, SustainHoldsReleasedNotesUntilItEnds)
{
	kb->set_octave_range (7);
	key_down (GDK_Tab);
	key_down (GDK_z);
	key_up (GDK_z);
	press (key_x (67), 50);
	release (key_x (67), 50);
	EXPECT_EQ (take (), "sustain 1, on 60 100, on 67 91");
	EXPECT_TRUE (kb->note_sounding (60));
	EXPECT_FALSE (kb->note_pressed (60));

	/* a key held across the sustain's end keeps sounding until released */
	key_down (GDK_c);
	key_up (GDK_Tab);
	EXPECT_EQ (take (), "on 64 100, off 60, off 67, sustain 0");
	EXPECT_TRUE (kb->note_sounding (64)) << "64 is still held by its key";
	key_up (GDK_c);
	EXPECT_EQ (take (), "off 64");

	kb->sustain_release (); /* no sustain: nothing */
	EXPECT_EQ (take (), "");
}

TEST_F (PianoKeyboardTest, MonophonicWithSustainLeavesOneKeyLit)
{
	kb->set_octave_range (7);
	kb->set_monophonic (true);
	kb->sustain_press ();
	take ();

	press (key_x (60), 50);
	release (key_x (60), 50);
	EXPECT_EQ (take (), "on 60 91");
	EXPECT_TRUE (kb->note_sounding (60));

	press (key_x (62), 50);
	release (key_x (62), 50);
	EXPECT_EQ (take (), "off 60, on 62 91");
	int lit = 0;
	for (int n = 0; n < 128; ++n) {
		lit += kb->note_sounding (n);
	}
	EXPECT_EQ (lit, 1);
	EXPECT_TRUE (kb->note_sounding (62));

	/* monophonic without sustain: the held note ends when another starts */
	kb->reset ();
	take ();
	key_down (GDK_z);
	key_down (GDK_x);
	key_up (GDK_z);
	key_up (GDK_x);
	EXPECT_EQ (take (), "on 60 100, off 60, on 62 100, off 62");
}

TEST_F (PianoKeyboardTest, ResetEndsEverySoundingNoteOnce)
{
	kb->set_octave_range (7);
	kb->set_note_on (70); /* shown as pressed */
	key_down (GDK_Tab);
	key_down (GDK_z);
	key_up (GDK_z);   /* 60 held by the sustain only */
	key_down (GDK_c); /* 64 held by its key (and the sustain) */
	EXPECT_EQ (take (), "sustain 1, on 60 100, on 64 100");

	kb->reset ();
	EXPECT_EQ (take (), "off 60, sustain 0, off 64, off 70");
	for (int n = 0; n < 128; ++n) {
		EXPECT_FALSE (kb->note_sounding (n)) << n;
	}
	EXPECT_FALSE (kb->sustain_pressed ());

	/* a key held across the reset emits nothing on release */
	key_up (GDK_c);
	EXPECT_EQ (take (), "");
	key_down (GDK_c); /* and plays again */
	EXPECT_EQ (take (), "on 64 100");
}

TEST_F (PianoKeyboardTest, ShownNotesEmitNothing)
{
	kb->set_note_on (60);
	kb->set_note_on (60);
	EXPECT_TRUE (kb->note_pressed (60));
	kb->set_note_off (60);
	kb->set_note_off (60);
	EXPECT_FALSE (kb->note_sounding (60));
	kb->set_note_on (-1);
	kb->set_note_off (128);
	EXPECT_EQ (take (), "");
}

TEST_F (PianoKeyboardTest, KeysAreDrawnByState)
{
	kb->set_octave_range (11); /* 0..127: keys outside the grand piano grey */
	int const wy = 65, by = 20;
	struct Probe {
		int note, y;
		double r, g, b;
	} const silent[] = {
		{ 12, wy, 0.7, 0.7, 0.7 },  /* below 21: grey white key */
		{ 13, by, 0.3, 0.3, 0.3 },  /* grey black key */
		{ 60, wy, 1, 1, 1 },
		{ 61, by, 0, 0, 0 },
		{ 120, wy, 0.7, 0.7, 0.7 },
	};
	for (auto const& p : silent) {
		guint32 const got = pixel (key_x (p.note), p.y);
		EXPECT_TRUE (near (got, p.r, p.g, p.b)) << "note " << p.note << ": " << hex (got);
	}

	kb->set_note_on (60);
	kb->set_note_on (13);
	EXPECT_TRUE (near (pixel (key_x (60), wy), 0.7, 0.5, 0.5)) << hex (pixel (key_x (60), wy));
	EXPECT_TRUE (near (pixel (key_x (13), by), 0.6, 0.4, 0.4)) << hex (pixel (key_x (13), by));
	/* the black neighbour stays on top of the repainted white key */
	EXPECT_TRUE (near (pixel (key_x (61), by), 0, 0, 0)) << hex (pixel (key_x (61), by));

	kb->set_note_off (60);
	EXPECT_TRUE (near (pixel (key_x (60), wy), 1, 1, 1)) << hex (pixel (key_x (60), wy));

	/* without the highlight nothing is grey */
	kb->set_grand_piano_highlight (false);
	EXPECT_TRUE (near (pixel (key_x (12), wy), 1, 1, 1)) << hex (pixel (key_x (12), wy));

	/* the default grand-piano range greys nothing because it shows nothing outside it */
	kb->set_grand_piano_highlight (true);
	kb->set_octave_range (7);
	EXPECT_TRUE (near (pixel (key_x (21), wy), 1, 1, 1)) << hex (pixel (key_x (21), wy));
	EXPECT_TRUE (near (pixel (key_x (108), wy), 1, 1, 1)) << hex (pixel (key_x (108), wy));
}

TEST_F (PianoKeyboardTest, LabelsAreDrawnOnTheKeys)
{
	kb->set_octave_range (2); /* wide keys: 60..84 */
	/* count the non-white pixels in the lower third of C4 and D4 */
	auto ink = [this] (int note) {
		Gdk::Rectangle const r = kb->key_rect (note);
		int const y0 = (2 * r.get_height ()) / 3 + 1;
		int count = 0;
		for (guint32 p : grab (r.get_x () + 2, y0, r.get_width () - 4, r.get_height () - 1 - y0)) {
			count += p != 0xffffff;
		}
		return count;
	};
	int const plain = ink (62);
	EXPECT_EQ (plain, 0);
	kb->set_annotate_layout (true);
	EXPECT_GT (ink (62), 5) << "the label \"X\" on D4";
	kb->set_keyboard_layout (PianoKeyBindings::NoKeys);
	EXPECT_EQ (ink (62), 0);
}

} // namespace

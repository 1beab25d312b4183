/* The virtual MIDI keyboard window: the bytes it sends for keys, held keys
 * while the transposition changes, transposed notes out of range, the
 * controllers and their tooltips, panic, velocity wheel steps, the octave
 * keys, the bend slider springing back and its saved settings. */

#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include <gtkmm/main.h>

#include "midi/virtual_keyboard_window.h"

namespace {

/* a wheel step over a widget, as the toolkit delivers it */
void
wheel (Gtk::Widget& wd, GdkEventScroll& ev)
{
	gboolean handled = FALSE;
	g_signal_emit_by_name (wd.gobj (), "scroll-event", &ev, &handled);
}

typedef std::tuple<int, int, int, uint32_t> Sent; /* three bytes and the time stamp */

struct VirtualKeyboardTest : public ::testing::Test {
	VirtualKeyboardWindow w;
	std::vector<Sent> sent;

	void SetUp () override
	{
		w.set_writer ([this] (uint8_t const* b, size_t n, uint32_t t) {
			ASSERT_EQ (3u, n);
			sent.emplace_back (b[0], b[1], b[2], t);
		});
	}
};

} // namespace

TEST_F (VirtualKeyboardTest, KeysSendNotesOnTheChannel)
{
	w.piano ().NoteOn (60, 100);
	w.piano ().NoteOff (60);
	w.channel_selector ().set_active ("10");
	w.piano ().NoteOn (64, 100);
	w.piano ().NoteOff (64);
	const std::vector<Sent> want = { { 0x90, 60, 100, 0 }, { 0x80, 60, 0, 1 }, { 0x99, 64, 100, 0 }, { 0x89, 64, 0, 1 } };
	EXPECT_EQ (want, sent);
}

/* However the transposition changes while keys are held, each release ends
 * the note its press started; notes transposed out of 0..127 send nothing,
 * pressed or released. */
TEST_F (VirtualKeyboardTest, HeldKeysEndTheirOwnNotesAcrossTranspositions)
{
	struct Step {
		const char* transpose; /* before the step, or null */
		bool press;
		int key;
	};
	const Step steps[] = {
		{ "0", true, 60 },    { "12", true, 62 },  { "-5", false, 60 }, { nullptr, true, 60 }, { "7", false, 62 },
		{ "12", false, 60 },  { "12", true, 120 }, { nullptr, false, 120 }, { "-12", true, 5 }, { "0", false, 5 },
		{ "3", true, 126 },   { "-3", false, 126 },
	};
	std::vector<int> on (128, 0);
	for (Step const& s : steps) {
		if (s.transpose) {
			w.transpose_selector ().set_active (s.transpose);
		}
		if (s.press) {
			w.piano ().NoteOn (s.key, 90);
		} else {
			w.piano ().NoteOff (s.key);
		}
	}
	for (Sent const& m : sent) {
		const int st = std::get<0> (m) & 0xf0, note = std::get<1> (m);
		ASSERT_LE (note, 127);
		if (st == 0x90) {
			++on[note];
		} else if (st == 0x80) {
			ASSERT_GT (on[note], 0) << "a note-off for note " << note << " that sounds not";
			--on[note];
		}
	}
	for (int n = 0; n < 128; ++n) {
		EXPECT_EQ (0, on[n]) << "note " << n << " hangs";
	}
	/* 60, 74, 55 sounded and ended; 132, -7 and 129 never went out, nor their releases */
	const std::vector<Sent> want = { { 0x90, 60, 90, 0 }, { 0x90, 74, 90, 0 }, { 0x80, 60, 0, 1 },
		                         { 0x90, 55, 90, 0 }, { 0x80, 74, 0, 1 }, { 0x80, 55, 0, 1 } };
	EXPECT_EQ (want, sent);
}

TEST_F (VirtualKeyboardTest, ControllersPanicAndVelocityWheel)
{
	w.cc_adjustment (0).set_value (64);
	w.cc_selector (0).set_active ("74");
	w.cc_adjustment (0).set_value (10);
	w.modwheel_adjustment ().set_value (5);
	w.pitch_adjustment ().set_value (0);
	w.send_panic ();
	const std::vector<Sent> want = { { 0xb0, 7, 64, 0 }, { 0xb0, 74, 10, 0 }, { 0xb0, 1, 5, 0 }, { 0xe0, 0, 0, 0 },
		                         { 0xb0, 64, 0, 0 }, { 0xb0, 123, 0, 0 }, { 0xb0, 121, 0, 0 } };
	EXPECT_EQ (want, sent);

	/* the wheel steps one by one, within 1..127 */
	w.show_all ();
	GdkEventScroll ev = {};
	ev.type = GDK_SCROLL;
	ev.window = w.velocity_selector ().get_window () ? w.velocity_selector ().get_window ()->gobj () : nullptr;
	ev.direction = GDK_SCROLL_DOWN;
	for (int i = 0; i < 26; ++i) {
		wheel (w.velocity_selector (), ev);
	}
	EXPECT_EQ ("126", w.velocity_selector ().get_text ());
	for (int i = 0; i < 10; ++i) {
		wheel (w.velocity_selector (), ev);
	}
	EXPECT_EQ ("127", w.velocity_selector ().get_text ());
	ev.direction = GDK_SCROLL_UP;
	w.velocity_selector ().set_active ("2");
	for (int i = 0; i < 3; ++i) {
		wheel (w.velocity_selector (), ev);
	}
	EXPECT_EQ ("1", w.velocity_selector ().get_text ());
	w.hide ();
}

/* Each controller's tooltip names its number and where it stands. */
TEST_F (VirtualKeyboardTest, ControllerTooltipsShowNumberAndValue)
{
	const char* defaults[] = { "CC-7: 127", "CC-8: 127", "CC-91: 127", "CC-93: 127" };
	for (int k = 0; k < 4; ++k) {
		EXPECT_EQ (defaults[k], w.cc_slider (k).get_tooltip_text ()) << "knob " << k;
	}
	/* as the dropdown announces a choice from its menu */
	w.cc_selector (0).set_active ("74");
	w.cc_selector (0).signal_changed ();
	EXPECT_EQ ("CC-74: 127", w.cc_slider (0).get_tooltip_text ());
	w.cc_adjustment (0).set_value (30);
	EXPECT_EQ ("CC-74: 30", w.cc_slider (0).get_tooltip_text ());
	EXPECT_EQ ("CC-8: 127", w.cc_slider (1).get_tooltip_text ());
}

/* The octave keys step the octave shown and played, no further than -1 and 7. */
TEST_F (VirtualKeyboardTest, OctaveKeysStopAtTheEnds)
{
	struct Case {
		bool up;
		int presses;
		const char* shown;
	};
	const Case cases[] = { { true, 2, "6" }, { true, 1, "7" }, { true, 5, "7" }, { false, 8, "-1" }, { false, 3, "-1" }, { true, 1, "0" } };
	for (Case const& c : cases) {
		for (int i = 0; i < c.presses; ++i) {
			w.piano ().SwitchOctave (c.up);
		}
		EXPECT_EQ (c.shown, w.octave_selector ().get_text ()) << (c.up ? "up " : "down ") << c.presses;
	}
}

/* A drag of the bend slider springs back to the middle when let go; a turn
 * of the wheel over it leaves the bend where it took it. */
TEST_F (VirtualKeyboardTest, BendSpringsBackAfterADragNotAfterTheWheel)
{
	w.show_all ();
	while (Gtk::Main::events_pending ()) {
		Gtk::Main::iteration ();
	}
	Gtk::VScale& slider = w.pitch_slider ();
	ASSERT_TRUE (slider.get_window ());
	const Gtk::Allocation a = slider.get_allocation ();

	GdkEventButton bev = {};
	bev.window = slider.get_window ()->gobj ();
	bev.button = 1;
	bev.x = a.get_x () + a.get_width () / 2;
	bev.y = a.get_y () + 2;
	bev.type = GDK_BUTTON_PRESS;
	gboolean handled = FALSE;
	g_signal_emit_by_name (slider.gobj (), "button-press-event", &bev, &handled);
	/* the drag has bent it up */
	w.pitch_adjustment ().set_value (12000);
	bev.type = GDK_BUTTON_RELEASE;
	g_signal_emit_by_name (slider.gobj (), "button-release-event", &bev, &handled);
	EXPECT_EQ (8192, (int) w.pitch_adjustment ().get_value ());
	ASSERT_FALSE (sent.empty ());
	EXPECT_EQ (Sent (0xe0, 0, 64, 0), sent.back ()) << "the return to the middle goes out";

	sent.clear ();
	GdkEventScroll sev = {};
	sev.type = GDK_SCROLL;
	sev.window = slider.get_window ()->gobj ();
	sev.x = bev.x;
	sev.y = a.get_y () + a.get_height () / 2;
	sev.direction = GDK_SCROLL_UP;
	wheel (slider, sev);
	while (Gtk::Main::events_pending ()) {
		Gtk::Main::iteration ();
	}
	const int bent = (int) w.pitch_adjustment ().get_value ();
	EXPECT_NE (8192, bent);
	ASSERT_FALSE (sent.empty ());
	EXPECT_EQ (Sent (0xe0, bent & 0x7f, (bent >> 7) & 0x7f, 0), sent.back ());
	w.hide ();
}

/* The settings as saved, and read back; values no keyboard plays are not taken. */
TEST_F (VirtualKeyboardTest, SettingsRoundTripAndBadValuesAreIgnored)
{
	w.channel_selector ().set_active ("3");
	w.transpose_selector ().set_active ("-2");
	w.cc_selector (2).set_active ("11");
	XMLNode& n = w.get_state ();
	EXPECT_EQ ("VirtualKeyboard", n.name ());
	VirtualKeyboardWindow other;
	other.set_state (n);
	EXPECT_EQ ("3", other.channel_selector ().get_text ());
	EXPECT_EQ ("-2", other.transpose_selector ().get_text ());
	EXPECT_EQ ("11", other.cc_selector (2).get_text ());

	n.set_property ("Channel", std::string ("17"));
	n.set_property ("CC-2", std::string ("121"));
	n.set_property ("Transpose", std::string ("300"));
	other.set_state (n);
	EXPECT_EQ ("3", other.channel_selector ().get_text ());
	EXPECT_EQ ("11", other.cc_selector (2).get_text ());
	EXPECT_EQ ("12", other.transpose_selector ().get_text ());
	delete &n;
}

/* The virtual MIDI keyboard window: the bytes it sends for keys, held keys
 * while the transposition changes, transposed notes out of range, the
 * controllers, panic, velocity wheel steps and its saved settings. */

#include <tuple>
#include <vector>

#include <gtest/gtest.h>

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

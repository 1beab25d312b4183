/* The virtual MIDI keyboard window: the bytes it sends for keys, held keys
 * while the transposition changes, transposed notes out of range, the
 * controller knobs and their tooltips, the sliders' sizes and persistent
 * tooltips at the interface's scale, panic (also without a session),
 * velocity wheel steps, the octave keys, the bend slider springing back,
 * the bend keys' glide and jumps, and its saved settings. */

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/main.h>

#include "config/ui_config.h"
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

void
iterate ()
{
	while (Gtk::Main::events_pending ()) {
		Gtk::Main::iteration ();
	}
}

/* runs the main loop until `cond` holds or `ms` pass */
bool
wait_for (std::function<bool ()> const& cond, int ms = 5000)
{
	bool timed_out = false;
	sigc::connection t = Glib::signal_timeout ().connect ([&] { timed_out = true; return false; }, ms);
	while (!cond () && !timed_out) {
		Gtk::Main::iteration (true);
	}
	t.disconnect ();
	return cond ();
}

/* a key pressed or released in a window, as the toolkit delivers it (the
 * key value and its hardware code in the display's key map) */
void
key (Gtk::Window& w, guint keyval, bool press)
{
	GdkKeymapKey* keys = nullptr;
	gint n = 0;
	gdk_keymap_get_entries_for_keyval (gdk_keymap_get_default (), keyval, &keys, &n);
	GdkEventKey ev = {};
	ev.type = press ? GDK_KEY_PRESS : GDK_KEY_RELEASE;
	ev.window = w.get_window () ? w.get_window ()->gobj () : nullptr;
	ev.keyval = keyval;
	ev.hardware_keycode = n > 0 ? keys[0].keycode : 0;
	ev.send_event = TRUE;
	g_free (keys);
	gboolean handled = FALSE;
	g_signal_emit_by_name (w.gobj (), press ? "key-press-event" : "key-release-event", &ev, &handled);
}

/* the bends of the pitch-bend messages sent */
std::vector<int>
bends_of (std::vector<Sent> const& sent)
{
	std::vector<int> b;
	for (Sent const& m : sent) {
		if ((std::get<0> (m) & 0xf0) == 0xe0) {
			b.push_back (std::get<1> (m) | (std::get<2> (m) << 7));
		}
	}
	return b;
}

/* a glide from `from` to `target`: each step covers 51 % of the distance
 * left (35 % back to the middle), the last one lands on the target */
std::vector<int>
glide (int from, int target)
{
	const float f = target == 8192 ? 0.35f : 0.51f;
	std::vector<int> steps;
	int cur = from;
	do {
		int next = (int) std::nearbyint (cur + f * (float) (target - cur));
		if (!steps.empty () && std::abs (next - target) < 2) {
			next = target;
		}
		steps.push_back (next);
		cur = next;
	} while (cur != target);
	return steps;
}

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
	w.cc_control (0)->set_value (64, ZELT::Controllable::NoGroup);
	w.cc_selector (0).set_active ("74");
	w.cc_control (0)->set_value (10, ZELT::Controllable::NoGroup);
	/* the same value again sends nothing */
	w.cc_control (0)->set_value (10, ZELT::Controllable::NoGroup);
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

/* Each controller is a knob of the program's look, sized at the interface's
 * scale; its tooltip names its number and where it stands, and a turn of it
 * sends its controller. The sliders are the program's faders, not taking
 * the focus, with tooltips that stay up while they are dragged. */
TEST_F (VirtualKeyboardTest, ControllerKnobsAndSliders)
{
	const char* defaults[] = { "CC-7: 127", "CC-8: 127", "CC-91: 127", "CC-93: 127" };
	for (int k = 0; k < 4; ++k) {
		EXPECT_EQ (defaults[k], w.cc_knob (k).tooltip_text ()) << "knob " << k;
		EXPECT_EQ ("monitor section knob", w.cc_knob (k).get_name ());
		EXPECT_EQ (w.cc_control (k), w.cc_knob (k).get_controllable ());
		EXPECT_EQ (127, w.cc_control (k)->get_value ());
	}
	/* as the dropdown announces a choice from its menu */
	w.cc_selector (0).set_active ("74");
	w.cc_selector (0).signal_changed ();
	EXPECT_EQ ("CC-74: 127", w.cc_knob (0).tooltip_text ());
	EXPECT_TRUE (sent.empty ()) << "nothing goes out before a knob turns";

	/* a wheel step down over the knob */
	w.show_all ();
	iterate ();
	ASSERT_TRUE (w.cc_knob (0).get_window ());
	GdkEventScroll ev = {};
	ev.type = GDK_SCROLL;
	ev.window = w.cc_knob (0).get_window ()->gobj ();
	ev.direction = GDK_SCROLL_DOWN;
	wheel (w.cc_knob (0), ev);
	const int v = (int) w.cc_control (0)->get_value ();
	EXPECT_LT (v, 127);
	ASSERT_FALSE (sent.empty ());
	EXPECT_EQ (Sent (0xb0, 74, v, 0), sent.back ());
	EXPECT_EQ ("CC-74: " + w.cc_control (0)->get_user_string (), w.cc_knob (0).tooltip_text ());
	EXPECT_EQ ("CC-8: 127", w.cc_knob (1).tooltip_text ());

	/* the knobs at 21 pixels and the sliders 15 wide, scaled, never smaller */
	UIConfiguration& ui (UIConfiguration::instance ());
	const int32_t was = ui.get_font_scale ();
	for (float scale : { 1.0f, 1.5f, 0.75f }) {
		SCOPED_TRACE (scale);
		ui.set_font_scale ((int32_t) (102400 * scale));
		VirtualKeyboardWindow sized;
		const int knob = std::max ((int) std::lround (21 * scale), 21);
		int kw = 0, kh = 0;
		sized.cc_knob (2).get_size_request (kw, kh);
		EXPECT_EQ (knob, kw);
		EXPECT_EQ (knob, kh);
		EXPECT_EQ (std::max ((int) std::lround (15 * scale), 15), sized.pitch_slider ().size_request ().width);
		EXPECT_EQ (std::max ((int) std::lround (15 * scale), 15), sized.modwheel_slider ().size_request ().width);
	}
	ui.set_font_scale (was);

	EXPECT_FALSE (w.pitch_slider ().get_can_focus ());
	EXPECT_FALSE (w.modwheel_slider ().get_can_focus ());
	EXPECT_FALSE (w.panic_button ().get_can_focus ());
	EXPECT_EQ ("Pitchbend: 0\nUse mouse-drag for sprung mode,\nmouse-wheel for persistent bends.\nF1-F4 and arrow-up/down keys jump\nto select values.", w.pitch_slider_tooltip ().tip ());
	EXPECT_EQ ("Modulation: 0", w.modwheel_slider_tooltip ().tip ());
	w.pitch_adjustment ().set_value (8192 + 100);
	w.modwheel_adjustment ().set_value (42);
	EXPECT_EQ (0u, w.pitch_slider_tooltip ().tip ().find ("Pitchbend: 100\n"));
	EXPECT_EQ ("Modulation: 42", w.modwheel_slider_tooltip ().tip ());
	EXPECT_EQ (8292, w.pitchbend_control ()->get_value ());
	EXPECT_EQ (42, w.modwheel_control ()->get_value ());
	w.hide ();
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
	iterate ();
	VelmorWidgets::VSliderController& slider = w.pitch_slider ();
	ASSERT_TRUE (slider.get_window ());
	const Gtk::Allocation a = slider.get_allocation ();
	ASSERT_GT (a.get_height (), 20);

	/* pressed in the middle, dragged up, let go */
	GdkEventButton bev = {};
	bev.window = slider.get_window ()->gobj ();
	bev.button = 1;
	bev.x = a.get_width () / 2;
	bev.y = a.get_height () / 2;
	bev.type = GDK_BUTTON_PRESS;
	gboolean handled = FALSE;
	g_signal_emit_by_name (slider.gobj (), "button-press-event", &bev, &handled);
	GdkEventMotion mev = {};
	mev.type = GDK_MOTION_NOTIFY;
	mev.window = bev.window;
	mev.x = bev.x;
	mev.state = GDK_BUTTON1_MASK;
	for (int i = 1; i <= 5; ++i) {
		mev.y = bev.y - 2 * i;
		g_signal_emit_by_name (slider.gobj (), "motion-notify-event", &mev, &handled);
	}
	EXPECT_GT ((int) w.pitch_adjustment ().get_value (), 8192) << "the drag bends it up";
	EXPECT_FALSE (bends_of (sent).empty ());
	bev.type = GDK_BUTTON_RELEASE;
	bev.y = mev.y;
	g_signal_emit_by_name (slider.gobj (), "button-release-event", &bev, &handled);
	EXPECT_EQ (8192, (int) w.pitch_adjustment ().get_value ());
	ASSERT_FALSE (sent.empty ());
	EXPECT_EQ (Sent (0xe0, 0, 64, 0), sent.back ()) << "the return to the middle goes out";

	sent.clear ();
	GdkEventScroll sev = {};
	sev.type = GDK_SCROLL;
	sev.window = slider.get_window ()->gobj ();
	sev.x = bev.x;
	sev.y = a.get_height () / 2;
	sev.direction = GDK_SCROLL_UP;
	wheel (slider, sev);
	iterate ();
	const int bent = (int) w.pitch_adjustment ().get_value ();
	EXPECT_NE (8192, bent);
	ASSERT_FALSE (sent.empty ());
	EXPECT_EQ (Sent (0xe0, bent & 0x7f, (bent >> 7) & 0x7f, 0), sent.back ());
	w.hide ();
}

/* Arrow up held glides the bend to the top in steps of half the distance
 * left, let go it glides back to the middle in smaller steps, each step
 * sent; arrow down likewise to the bottom. F1 jumps to the bottom at once,
 * ending a glide under way, and its release jumps back to the middle. */
TEST_F (VirtualKeyboardTest, BendKeysGlideAndJump)
{
	w.show_all ();
	iterate ();
	struct Case {
		const char* what;
		guint keyval;
		bool press;
		int target;
	};
	const Case glides[] = {
		{ "up held", GDK_Up, true, 16383 },
		{ "up let go", GDK_Up, false, 8192 },
		{ "down held", GDK_Down, true, 0 },
		{ "down let go", GDK_Down, false, 8192 },
	};
	for (Case const& c : glides) {
		SCOPED_TRACE (c.what);
		sent.clear ();
		const int from = (int) w.pitch_adjustment ().get_value ();
		key (w, c.keyval, c.press);
		ASSERT_TRUE (wait_for ([&] { return !w.pitch_bend_gliding (); }));
		EXPECT_EQ (c.target, (int) w.pitch_adjustment ().get_value ());
		EXPECT_EQ (glide (from, c.target), bends_of (sent));
	}

	/* F1 during a glide up: at the bottom at once, and it stays there */
	sent.clear ();
	key (w, GDK_Up, true);
	ASSERT_TRUE (w.pitch_bend_gliding ());
	key (w, GDK_F1, true);
	EXPECT_FALSE (w.pitch_bend_gliding ());
	EXPECT_EQ (0, (int) w.pitch_adjustment ().get_value ());
	ASSERT_FALSE (sent.empty ());
	EXPECT_EQ (Sent (0xe0, 0, 0, 0), sent.back ());
	const size_t after_jump = sent.size ();
	iterate ();
	EXPECT_EQ (after_jump, sent.size ()) << "no glide step after the jump";
	key (w, GDK_F1, false);
	EXPECT_EQ (8192, (int) w.pitch_adjustment ().get_value ());
	EXPECT_EQ (Sent (0xe0, 0, 64, 0), sent.back ());
	EXPECT_FALSE (w.pitch_bend_gliding ());
	w.hide ();
}

/* Without a session (and nothing else to write to), Panic releases the
 * keys held on the keyboard and sends nothing; a key played sends nothing
 * either, though the keyboard shows it. */
TEST (VirtualKeyboardWithoutASession, PanicOnlyResetsTheKeyboard)
{
	VirtualKeyboardWindow w;
	std::vector<int> released;
	w.piano ().NoteOff.connect ([&] (int n) { released.push_back (n); });
	w.show_all ();
	iterate ();
	/* "a" is C of the key octave on the default layout */
	key (w, GDK_KEY_a, true);
	ASSERT_TRUE (w.piano ().note_pressed (60)) << "the key plays C4";
	ASSERT_TRUE (w.panic_button ().get_window ());
	GdkEventButton bev = {};
	bev.window = w.panic_button ().get_window ()->gobj ();
	bev.button = 1;
	bev.x = 2;
	bev.y = 2;
	gboolean handled = FALSE;
	bev.type = GDK_BUTTON_PRESS;
	g_signal_emit_by_name (w.panic_button ().gobj (), "button-press-event", &bev, &handled);
	bev.type = GDK_BUTTON_RELEASE;
	g_signal_emit_by_name (w.panic_button ().gobj (), "button-release-event", &bev, &handled);
	EXPECT_FALSE (w.piano ().note_pressed (60));
	EXPECT_EQ (std::vector<int> { 60 }, released);
	/* the release of the key afterwards ends nothing more */
	key (w, GDK_KEY_a, false);
	EXPECT_EQ (std::vector<int> { 60 }, released);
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

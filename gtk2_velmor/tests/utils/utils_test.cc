/*
 * Checks the interface's helper functions, from text formatting and key filtering to colours,
 * drops, window geometry and prompts. The pure ones run through tables of input and expected
 * result. Helpers that ask for the clock mode or the main window get them from GUIShell hooks,
 * which a test sets for its own duration and clears again. Where a helper opens a dialog, a 20 ms
 * timer connected beforehand answers it from inside the main loop, as the test would otherwise
 * wait for a user.
 */
#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <vector>

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/menu.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include "temporal/timeline.h"

#include "zedor2ezu/colors.h"

#include "app_hooks/gui_shell.h"
#include "config/ui_config.h"
#include "input/add_channels_click.h"
#include "utils/loop_libraries.h"
#include "utils/utils.h"

#include "../common/folders_test_env.h"

using namespace TestFolders;
using namespace VELMOR_UI_UTILS;
using std::string;

// The texts are compared exactly, so trailing zeros must go: 44100 gives 44.1 and 48000 gives 48,
// with no decimal point.
TEST (HelperTest, Rates)
{
	struct Row {
		float rate;
		const char* text;
	} const rows[] = { { 44100, "44.1 kHz" }, { 48000, "48 kHz" }, { 22050, "22.05 kHz" }, { 96000, "96 kHz" }, { 88200, "88.2 kHz" } };
	for (auto const& r : rows) {
		EXPECT_EQ (rate_as_string (r.rate), r.text) << r.rate;
	}
}

TEST (HelperTest, Durations)
{
	// The unit follows the length and the decimals shrink as the number grows: 240 samples at 48
	// kHz are 5.000 ms, 24000 are 500.0 ms, 20 s reads 20.00 s and 120 s is already in minutes.
	// With show_samples the 500 samples stay a count instead of becoming 10.42 ms. A rate of zero
	// or below gives dashes, as there is nothing to divide by.
	struct Row {
		int64_t samples;
		float rate;
		bool show_samples;
		const char* text;
	} const rows[] = {
		{ 0, 48000, false, "0" },
		{ 500, 48000, true, "500 spl" },
		{ 500, 48000, false, "10.42 ms" },
		{ 24, 48000, false, "500 \u00B5s" },
		{ 240, 48000, false, "5.000 ms" },
		{ 24000, 48000, false, "500.0 ms" },
		{ 96000, 48000, false, "2.000 s" },
		{ 48000 * 20, 48000, false, "20.00 s" },
		{ 48000 * 120, 48000, false, "'2m0.0" },
		{ 48000 * 170, 48000, false, "'2m50.0" },
		{ 1234, 0, false, "--" },
		{ 1234, -1, true, "--" },
	};
	for (auto const& r : rows) {
		EXPECT_EQ (samples_as_time_string (r.samples, r.rate, r.show_samples), r.text) << r.samples;
	}
}

TEST (HelperTest, MidiChannels)
{
	// Channels count from 1 and bits from 0, so { 1, 2, 4 } gives 1 + 2 + 8 = 11 and channel 16
	// sets the top bit.
	auto mask = [] (std::initializer_list<int> chans) {
		uint16_t m = 0;
		for (int c : chans) {
			m |= 1 << (c - 1);
		}
		return m;
	};
	// Three or more neighbours become a range, while two stay apart: 1, 2, 3, 5 reads 1-3,5 but 15
	// and 16 keep their comma.
	struct Row {
		uint16_t mask;
		const char* text;
	} const rows[] = {
		{ 0, "none" },
		{ mask ({ 16 }), "16" },
		{ mask ({ 1, 2 }), "1,2" },
		{ mask ({ 1, 2, 3, 5 }), "1-3,5" },
		{ mask ({ 1, 2, 4 }), "1,2,4" },
		{ mask ({ 1, 2, 3, 5, 6, 7 }), "1-3,5-7" },
		{ 0xffff, "1-16" },
		{ mask ({ 3, 9, 15, 16 }), "3,9,15,16" },
	};
	for (auto const& r : rows) {
		EXPECT_EQ (midi_channels_as_string (r.mask), r.text) << r.mask;
	}
}

TEST (HelperTest, TextHelpers)
{
	// GTK labels can take a single underscore as the mark of a mnemonic; a doubled one is shown as
	// one.
	EXPECT_EQ (escape_underscores ("a_b"), "a__b");
	EXPECT_EQ (escape_underscores ("__"), "____");
	std::vector<string> v = { "ab", "cd", "e" };
	// Two entries are equally long here, and the earlier one wins.
	EXPECT_EQ (longest (v), "ab");
	std::vector<string> none;
	// With no entries there is no first element to start from, so the helper must not read one.
	EXPECT_EQ (longest (none), "");
	EXPECT_EQ (guess_default_ui_scale (), 100);
}

TEST (HelperTest, NumericEntryKeys)
{
	/* the decimal separator of the C locale is a full stop */
	setlocale (LC_NUMERIC, "C");
	for (guint k : { GDK_0, GDK_9, GDK_plus, GDK_minus, GDK_period, GDK_decimalpoint, GDK_BackSpace, GDK_Return, GDK_Home,
	                 GDK_Left, GDK_Right, GDK_End, GDK_KP_Enter, GDK_KP_Add, GDK_KP_Separator, GDK_KP_Subtract, GDK_KP_Decimal,
	                 GDK_KP_0, GDK_KP_9, GDK_Delete }) {
		EXPECT_TRUE (key_is_legal_for_numeric_entry (k)) << k;
	}
	// The comma fails because the separator is the full stop set above. Left, Right, Home and End
	// are accepted, but Up, Down and Page_Up are not.
	for (guint k : { GDK_comma, GDK_a, GDK_Tab, GDK_Up, GDK_Down, GDK_Escape, GDK_Page_Up, GDK_space }) {
		EXPECT_FALSE (key_is_legal_for_numeric_entry (k)) << k;
	}
}

namespace {

// Sets the primary clock's mode for one scope. The destructor clears the hook and does not bring
// back an earlier one, so two of these must not be nested.
struct ClockMode {
	explicit ClockMode (int m) { GUIShell::primary_clock_mode = [m] () { return m; }; }
	~ClockMode () { GUIShell::primary_clock_mode = nullptr; }
};

// Formats a position given in samples, with no session. The text depends on the clock mode in
// force, so the caller keeps a ClockMode alive around the call; with plain false the text comes in
// parentheses.
string
position (int64_t samples, bool plain = true)
{
	char buf[64];
	format_position (nullptr, Temporal::timepos_t::from_samples (samples, Temporal::most_recent_engine_sample_rate ()), buf, sizeof (buf), plain);
	return buf;
}

} // namespace

TEST (HelperTest, Positions)
{
	// Positions are built from the engine's current rate, not from a fixed one, so that they stand
	// for the same times at another rate: sr * 3 / 2 is 1.5 s, or 72000 samples at 48 kHz.
	int64_t const sr = Temporal::most_recent_engine_sample_rate ();
	{
		ClockMode m (GUIShell::ClockSamples);
		EXPECT_EQ (position (1000), "1000");
		EXPECT_EQ (position (1000, false), "(1000)");
	}
	{
		ClockMode m (GUIShell::ClockSeconds);
		EXPECT_EQ (position (sr * 3 / 2), "1.5");
		EXPECT_EQ (position (sr * 3 / 2, false), "(1.5)");
	}
	{
		ClockMode m (GUIShell::ClockMinSec);
		EXPECT_EQ (position (sr * 61 + sr / 4), "00:01:01.250");
		/* long positions keep their milliseconds */
		int64_t const long_pos = sr * (3 * 3600 + 25 * 60 + 7) + sr * 123 / 1000;
		// At 48 kHz this is sample 590741904. A single-precision float has steps of 64 samples
		// there, more than a millisecond, so the conversion needs a wider type.
		EXPECT_EQ (position (long_pos), "03:25:07.123");
		EXPECT_EQ (position (long_pos, false), "(03:25:07.123)");
		// At 48 kHz the remainder is 48 * 999 = 47952 samples, which must stay .999 and not round
		// up into the next second.
		EXPECT_EQ (position (sr * 600 + sr / 1000 * 999), "00:10:00.999");
	}
	{
		// A negative position must do both: give a text the user can read and report an error.
		Messages messages;
		ClockMode m (GUIShell::ClockSamples);
		EXPECT_EQ (position (-5), "invalid");
		EXPECT_TRUE (messages.any_error_contains ("negative timecode position"));
	}
	{
		/* the text is cut to the buffer */
		ClockMode m (GUIShell::ClockSamples);
		// Four bytes hold three digits and the terminator, so 123456 ends up as 123.
		char small[4];
		format_position (nullptr, Temporal::timepos_t::from_samples (123456, sr), small, sizeof (small), true);
		EXPECT_STREQ (small, "123");
	}
}

TEST (HelperTest, PaletteColours)
{
	// The configuration file has to be written before the first use of UIConfiguration, which
	// reads it only then.
	Folders folders;
	folders.write (folders.config_path, "default_ui_config", option_file ({ { "stripable-color-palette", "#FF0000:#00FF00:#0000FF" } }));
	/* the program's store reads its files once, here */
	UIConfiguration::instance ();
	// Another test may have made the store already, and then the file above is not read; setting
	// the palette directly covers that case.
	UIConfiguration::instance ().set_stripable_color_palette ("#FF0000:#00FF00:#0000FF");

	// With true the helper only peeks at the next colour; with false, as in the loop below, it
	// hands the colour out and moves on.
	Gdk::Color const p1 = round_robin_palette_color (true);
	Gdk::Color const p2 = round_robin_palette_color (true);
	EXPECT_EQ (p1.to_string (), p2.to_string ()) << "peeking does not move on";

	std::vector<string> seen;
	for (int i = 0; i < 4; ++i) {
		Gdk::Color const c = round_robin_palette_color (false);
		// The packed form is red, green, blue, alpha, so opaque red is 0xff0000ff. Whatever is
		// neither red nor green counts as b.
		seen.push_back (Zedor2ezu::gdk_color_to_rgba (c) == 0xff0000ff ? "r" : Zedor2ezu::gdk_color_to_rgba (c) == 0x00ff00ff ? "g" : "b");
	}
	/* three colours, then round again */
	EXPECT_EQ (seen[3], seen[0]);
	EXPECT_NE (seen[0], seen[1]);
	EXPECT_NE (seen[1], seen[2]);

	std::list<Gdk::Color> used;
	// The helper appends its choice to the list it is given, so each call has to avoid the results
	// of those before it.
	for (int i = 0; i < 12; ++i) {
		unique_random_color (used);
	}
	ASSERT_EQ (used.size (), 12u);
	for (auto a = used.begin (); a != used.end (); ++a) {
		for (auto b = std::next (a); b != used.end (); ++b) {
			double const dr = (double) a->get_red () - b->get_red ();
			double const dg = (double) a->get_green () - b->get_green ();
			double const db = (double) a->get_blue () - b->get_blue ();
			// Gdk colour channels have 16 bits and 257 scales up from 8 bits (255 * 257 = 65535),
			// so the limit is a distance of 25 in 8-bit steps.
			EXPECT_GT (sqrt (dr * dr + dg * dg + db * db), 25.0 * 257) << "every new colour differs visibly from all used ones";
		}
	}
	/* a crowded list still gives a colour, after a bounded search */
	std::list<Gdk::Color> crowded;
	// The grid has 16 levels per channel, 4369 = 17 * 257 apart. No colour lies further than about
	// 14.7 8-bit steps from a grid point (half the diagonal of a cell), which is below the 25
	// asked for above. A search that insisted on that distance would never end.
	for (int r = 0; r < 16; ++r) {
		for (int g = 0; g < 16; ++g) {
			for (int b = 0; b < 16; ++b) {
				Gdk::Color c;
				c.set_rgb (r * 4369, g * 4369, b * 4369);
				crowded.push_back (c);
			}
		}
	}
	unique_random_color (crowded);
	EXPECT_EQ (crowded.size (), 16u * 16 * 16 + 1);
}

namespace {

// Builds the data of a drop as the toolkit would deliver it. With uris set, text is a single URI
// and target gives way to text/uri-list.
Gtk::SelectionData
selection (string const& target, string const& text, bool uris)
{
	/* filled on the stack, copied by the toolkit into data it owns */
	GtkSelectionData sd = {};
	sd.target = gdk_atom_intern (target.c_str (), FALSE);
	if (uris) {
		gchar* list[] = { (gchar*) text.c_str (), nullptr };
		// The target must be set first: gtk_selection_data_set_uris looks at it and stores nothing
		// for a target that is not a URI list.
		sd.target = gdk_atom_intern ("text/uri-list", FALSE);
		gtk_selection_data_set_uris (&sd, list);
	} else {
		// The 8 is the number of bits per unit, which makes the length a count of bytes.
		gtk_selection_data_set (&sd, gdk_atom_intern (target.c_str (), FALSE), 8, (const guchar*) text.c_str (), text.size ());
	}
	// The true asks for a copy with its own data, so the buffer that GTK allocated in sd is still
	// ours and is freed next.
	Gtk::SelectionData d (&sd, true);
	g_free (sd.data);
	return d;
}

} // namespace

TEST (HelperTest, Drops)
{
	std::vector<string> paths;
	// Bare paths are not taken, even as plain text; a line needs the file scheme.
	EXPECT_FALSE (convert_drop_to_paths (paths, selection ("text/plain", "/tmp/a.wav\n/tmp/b.wav\n", false)));
	EXPECT_TRUE (paths.empty ());

	EXPECT_FALSE (convert_drop_to_paths (paths, selection ("text/plain", "# file:///tmp/comment.wav\n", false)));

	// Blanks and the carriage return are trimmed and %20 is decoded. The http line is passed over
	// without failing the drop, since one path was found.
	EXPECT_TRUE (convert_drop_to_paths (paths, selection ("text/plain", "  file:///tmp/one%20two.wav  \r\nhttp://x/y\n", false)));
	ASSERT_EQ (paths.size (), 1u);
	EXPECT_EQ (paths[0], "/tmp/one two.wav");

	// The assignment empties the vector and passes it on, so no older path can make the result
	// true. The URI is good; the target alone is the reason to refuse.
	EXPECT_FALSE (convert_drop_to_paths (paths = {}, selection ("application/other", "file:///tmp/x", false)));

	/* a malformed URI is skipped, not thrown out of the drop handler */
	paths.clear ();
	Messages messages;
	// The bad line comes first, so finding the second path shows that the conversion went on.
	EXPECT_TRUE (convert_drop_to_paths (paths, selection ("text/plain", "file://host%zz/bad\nfile:///tmp/good.wav\n", false)));
	ASSERT_EQ (paths.size (), 1u);
	EXPECT_EQ (paths[0], "/tmp/good.wav");

	/* a file of another machine is no local path; this machine's is */
	paths.clear ();
	// Dropping the host would turn the first URI into a file of the same name on this machine.
	EXPECT_TRUE (convert_drop_to_paths (paths, selection ("text/plain", "file://elsewhere/etc/passwd\nfile://localhost/tmp/here.wav\n", false)));
	ASSERT_EQ (paths.size (), 1u);
	EXPECT_EQ (paths[0], "/tmp/here.wav");

	/* paths already there count */
	std::vector<string> pre = { "/x" };
	// The result says whether the vector holds anything afterwards, not whether this drop added to
	// it. A caller that reuses a vector has to clear it to learn about the new drop.
	EXPECT_TRUE (convert_drop_to_paths (pre, selection ("text/plain", "nothing useful", false)));
	EXPECT_EQ (pre.size (), 1u);
}

/* The click on a page's empty area that asks for new tracks, busses or
 * VCAs: the release of a context click (not its press, so the menu-less
 * area does not act before the button is let go), or a double click of the
 * first button; a single click selects nothing and asks nothing. */
TEST (HelperTest, AddChannelsClick)
{
	// The state is the one just before the event, so the release of button 3 still carries that
	// button's own mask. The check must disregard it and yet turn down a real modifier such as
	// Control.
	struct Row {
		GdkEventType type;
		guint button;
		guint state;
		bool asks;
	} const rows[] = {
		{ GDK_BUTTON_RELEASE, 3, 0, true },
		{ GDK_BUTTON_RELEASE, 3, GDK_BUTTON3_MASK, true }, /* as the server sends the release */
		{ GDK_BUTTON_PRESS, 3, 0, false },
		{ GDK_2BUTTON_PRESS, 1, 0, true },
		{ GDK_BUTTON_PRESS, 1, 0, false },
		{ GDK_BUTTON_RELEASE, 1, GDK_BUTTON1_MASK, false },
		{ GDK_3BUTTON_PRESS, 1, 0, false },
		{ GDK_2BUTTON_PRESS, 3, 0, false },
		{ GDK_BUTTON_RELEASE, 2, 0, false },
		{ GDK_BUTTON_RELEASE, 3, GDK_CONTROL_MASK, false }, /* a modified right click is no context click */
	};
	for (Row const& r : rows) {
		GdkEventButton ev = {};
		ev.type = r.type;
		ev.button = r.button;
		ev.state = r.state;
		EXPECT_EQ (is_add_channels_click (&ev), r.asks) << "type " << r.type << ", button " << r.button << ", state " << r.state;
	}
}

TEST (HelperTest, SourceTree)
{
	// The answer comes from the themes path in the environment; an installed path and an unset
	// variable both mean no.
	g_setenv ("VELMOR_THEMES_PATH", "/src/praxel/gtk2_velmor/themes", 1);
	EXPECT_TRUE (running_from_source_tree ());
	g_setenv ("VELMOR_THEMES_PATH", "/usr/share/praxel/themes", 1);
	EXPECT_FALSE (running_from_source_tree ());
	g_unsetenv ("VELMOR_THEMES_PATH");
	EXPECT_FALSE (running_from_source_tree ());
}

TEST (HelperTest, Windows)
{
	Gtk::Window a, b;
	EXPECT_FALSE (windows_overlap (&a, nullptr));
	EXPECT_FALSE (windows_overlap (nullptr, &b));

	a.move (0, 0);
	a.resize (100, 100);
	b.move (100, 0);
	b.resize (100, 100);
	a.show ();
	b.show ();
	// Moves and sizes go through the window system, so the main loop has to run before the
	// positions can be compared.
	run_main_loop (100);
	EXPECT_FALSE (windows_overlap (&a, &b)) << "touching at an edge is no overlap";
	b.move (50, 50);
	run_main_loop (100);
	EXPECT_TRUE (windows_overlap (&a, &b));

	Gtk::Window c;
	// The request is granted up to four fifths of the monitor in each direction: 2000 x 2000 on a
	// 1920 x 1080 screen gives 1536 x 864, while 300 x 200 further down fits and is kept.
	resize_window_to_proportion_of_monitor (&c, 2000, 2000);
	int w, h;
	c.get_size (w, h);
	Gdk::Rectangle mon;
	c.get_screen ()->get_monitor_geometry (0, mon);
	EXPECT_EQ (w, (int) (mon.get_width () * 0.8));
	EXPECT_EQ (h, (int) (mon.get_height () * 0.8));
	resize_window_to_proportion_of_monitor (&c, 300, 200);
	c.get_size (w, h);
	EXPECT_EQ (w, 300);
	EXPECT_EQ (h, 200);

	// The window is hidden by the helper itself; the event may be null, and false reports it as
	// not handled.
	EXPECT_FALSE (just_hide_it (nullptr, &a));
	EXPECT_FALSE (a.get_visible ());
}

TEST (HelperTest, KeyEmulationAndRelay)
{
	EXPECT_FALSE (emulate_key_event (GDK_space)) << "no main window yet";

	Gtk::Window main_window;
	main_window.show ();
	run_main_loop (50);
	std::vector<std::pair<GdkEventType, guint>> seen;
	GUIShell::main_window = [&main_window] () { return &main_window; };
	// Only the press is claimed as handled, which lets the next check tell which of the two events
	// decides the result.
	GUIShell::key_event_handler = [&seen] (GdkEventKey* ev, Gtk::Window*) {
		seen.push_back (std::make_pair (ev->type, ev->keyval));
		return ev->type == GDK_KEY_PRESS;
	};

	// One call sends a press and then a release, and returns what became of the release, although
	// the press was handled.
	EXPECT_FALSE (emulate_key_event (GDK_space)) << "the release is not handled";
	ASSERT_EQ (seen.size (), 2u);
	EXPECT_EQ (seen[0].first, GDK_KEY_PRESS);
	EXPECT_EQ (seen[1].first, GDK_KEY_RELEASE);
	EXPECT_EQ (seen[0].second, (guint) GDK_space);

	seen.clear ();
	// No key on the keyboard produces this value, so there is no hardware key to send and the
	// handler is never reached.
	EXPECT_FALSE (emulate_key_event (0xfffffe)) << "a key the keyboard cannot type";
	EXPECT_TRUE (seen.empty ());

	// Both hooks refer to local variables of this test and must be cleared before those go away.
	GUIShell::main_window = nullptr;
	GUIShell::key_event_handler = nullptr;
}

TEST (HelperTest, SharedPopupMenuAndSensitivity)
{
	Gtk::Menu* a = shared_popup_menu ();
	Gtk::Menu* b = shared_popup_menu ();
	ASSERT_NE (b, nullptr);
	EXPECT_TRUE (b->items ().empty ()) << "a fresh, empty menu each time";
	(void) a;

	using namespace Gtk::Menu_Helpers;
	// The helper appends, so the items are found at 0 and 1 in the order of the calls.
	add_item_with_sensitivity (b->items (), MenuElem ("On"), true);
	add_item_with_sensitivity (b->items (), MenuElem ("Off"), false);
	ASSERT_EQ (b->items ().size (), 2u);
	EXPECT_TRUE (b->items ()[0].is_sensitive ());
	EXPECT_FALSE (b->items ()[1].is_sensitive ());
}

TEST (HelperTest, EngineGuardWarnsOncePerEpisode)
{
	Folders folders;
	int warnings = 0;
	std::vector<Gtk::WindowPosition> placed;
	std::vector<size_t> buttons;

	/* placed as every message box is: by the user's choice of position */
	UIConfiguration& ui (UIConfiguration::instance ());
	// The configuration is shared by the whole process, so the old position is kept and put back
	// below.
	Gtk::WindowPosition const was = ui.get_default_window_position ();
	ui.set_default_window_position (Gtk::WIN_POS_CENTER);

	/* answer every warning box that shows up */
	sigc::connection answer = Glib::signal_timeout ().connect ([&warnings, &placed, &buttons] () {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			Gtk::MessageDialog* md = dynamic_cast<Gtk::MessageDialog*> (w);
			if (md && md->get_visible ()) {
				++warnings;
				placed.push_back (md->property_window_position ().get_value ());
				buttons.push_back (md->get_action_area ()->get_children ().size ());
				md->response (Gtk::RESPONSE_CANCEL);
			}
		}
		// True keeps the timer going, so that a second box for the same episode would be answered
		// and counted too.
		return true;
	}, 20);

	// Three calls without a turn of the main loop make up one episode: each returns false, and
	// together they lead to a single box.
	EXPECT_FALSE (engine_is_running ());
	EXPECT_FALSE (engine_is_running ());
	EXPECT_FALSE (engine_is_running ());
	EXPECT_EQ (warnings, 0) << "the warning comes later, from the main loop";

	run_main_loop (500);
	EXPECT_EQ (warnings, 1) << "one warning, not one per call";

	// The first box has been answered by now, which ends the episode and lets this call ask for a
	// new one.
	EXPECT_FALSE (engine_is_running ());
	run_main_loop (500);
	EXPECT_EQ (warnings, 2) << "a later failure warns again";
	// The timer writes to local variables, so it must not outlive them.
	answer.disconnect ();
	ui.set_default_window_position (was);

	for (Gtk::WindowPosition p : placed) {
		EXPECT_EQ (p, Gtk::WIN_POS_CENTER) << "the warning follows the default window position";
	}
	for (size_t n : buttons) {
		EXPECT_EQ (n, 1u) << "only Cancel: there is no audio/MIDI set-up window to open";
	}
}

TEST (HelperTest, OverwritePrompt)
{
	Folders folders;
	Gtk::Window parent;
	for (int response : { Gtk::RESPONSE_ACCEPT, Gtk::RESPONSE_CANCEL }) {
		string title;
		// The prompt does not return before it is answered, so the timer has to be in place first;
		// it then fires in the dialog's own loop. Matching the title keeps other open windows out
		// of it.
		sigc::connection answer = Glib::signal_timeout ().connect ([&title, response] () {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				Gtk::Dialog* d = dynamic_cast<Gtk::Dialog*> (w);
				if (d && d->get_visible () && d->get_title () == "Replace?") {
					title = d->get_title ();
					d->response (response);
				}
			}
			return true;
		}, 20);
		bool const r = overwrite_file_dialog (parent, "Replace?", "A file of that name exists.");
		answer.disconnect ();
		EXPECT_EQ (title, "Replace?");
		// Only the accepting answer may permit the overwrite; Cancel must come back as false.
		EXPECT_EQ (r, response == Gtk::RESPONSE_ACCEPT);
	}
}

/* The file choosers of clips offer the loop libraries as shortcuts where
 * the system has them: a missing one is left out, the ones after it still
 * come; one the toolkit refuses (here: offered twice) ends the list. */
TEST (HelperTest, LoopLibraryShortcutsOnlyWhereTheyExist)
{
	Folders folders;
	const std::string a = folders.root + "/Loops A", b = folders.root + "/Loops B";
	ASSERT_EQ (g_mkdir_with_parents (a.c_str (), 0755), 0);
	ASSERT_EQ (g_mkdir_with_parents (b.c_str (), 0755), 0);
	Gtk::FileChooserDialog d ("loops", Gtk::FILE_CHOOSER_ACTION_OPEN);
	// The missing folder stands between two that exist, so b shows that the list went on past it.
	add_loop_library_shortcuts (d, { a, folders.root + "/no such library", b });
	auto listed = [&] {
		const std::vector<Glib::ustring> shown = d.list_shortcut_folders ();
		std::vector<std::string> out (shown.begin (), shown.end ());
		/* (the toolkit lists each as it has looked at it, in no order of ours) */
		std::sort (out.begin (), out.end ());
		return out;
	};
	/* the chooser takes a folder in once it has looked at it */
	ASSERT_TRUE (run_main_loop_until ([&] { return listed ().size () >= 2; }, 5000)) << listed ().size ();
	// A folder listed by mistake could arrive after the two expected ones, so the loop runs a
	// little longer before the exact comparison.
	run_main_loop (50);
	EXPECT_EQ (listed (), (std::vector<std::string> { a, b }));

	Gtk::FileChooserDialog again ("loops", Gtk::FILE_CHOOSER_ACTION_OPEN);
	// GTK refuses a shortcut folder that is already there. The second a therefore stops the
	// adding, and b, though it exists, is never offered.
	add_loop_library_shortcuts (again, { a, a, b });
	ASSERT_TRUE (run_main_loop_until ([&] { return !std::vector<Glib::ustring> (again.list_shortcut_folders ()).empty (); }, 5000));
	run_main_loop (50);
	const std::vector<Glib::ustring> kept = again.list_shortcut_folders ();
	EXPECT_EQ (std::vector<std::string> (kept.begin (), kept.end ()), std::vector<std::string> { a }) << "the refused one ends the list";
}

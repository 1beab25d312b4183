/* Session Properties in the running program: every keyed row, changed
 * through its own widget, writes its key of the session's options at once,
 * and Ctrl+S on the main window saves each of them with the session. */

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glibmm/miscutils.h>
#include <gtest/gtest.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>

#include "../common/program_fixture.h"
#include "../common/test_support.h"
#include "../common/widget_events.h"

#include "velmor/config/session_configuration.h"
#include "velmor/session/search_path_list.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"

#include "preferences/editor/option_editor_page.h"
#include "preferences/options/bool_option.h"
#include "preferences/options/clock_option.h"
#include "preferences/options/entry_option.h"
#include "preferences/session/search_path_option.h"
#include "preferences/session/session_option_editor.h"

#include "session_option_row.h"

using program_fixture::iterate_for;
using program_fixture::wait_for;

namespace {

// Runs one table of rows against a single session in the started program. The suite setup fills
// these three variables, and the helpers and the test read them. For each row the test finds the
// option in the editor, reads its key as text, lets the row's own function work the widget, and
// reads the key again. The texts gathered on the way are then looked up in the state file that
// Ctrl+S writes. Nothing is put back between rows, so their changes add up.
std::string tmpdir;
VELMOR_UI* app = nullptr;
VELMOR::Session* session = nullptr;

Option*
row_of (SessionOptionEditor& e, std::string const& page, std::string const& id)
{
	return preferences_test::session_option_row (e, page, id);
}

// Reading by key name gives text for switches, enums, clocks and names alike, so one comparison
// serves the whole table. An unknown key marks the test failed but does not stop it.
std::string
option_text (std::string const& key)
{
	std::string v;
	EXPECT_TRUE (session->config.get_option_as_string (key, v)) << key;
	return v;
}

/* how a user changes each kind of row */
void
flip_check (Option& o)
{
	// A cast to a reference throws std::bad_cast when the row has another kind of widget, so a
	// wrong pairing in the table cannot pass unnoticed.
	Gtk::CheckButton& b = dynamic_cast<Gtk::CheckButton&> (o.tip_widget ());
	b.set_active (!b.get_active ());
}

void
next_choice (Option& o)
{
	Gtk::ComboBox& c = dynamic_cast<Gtk::ComboBox&> (o.tip_widget ());
	int const n = c.get_model ()->children ().size ();
	// Steps to the following row and wraps: with 3 choices and row 2 active, (2 + 1) % 3 gives 0.
	// No active row is reported as -1, taken as 0, and so row 1 is chosen. The list needs at least
	// two choices, or the value stays as it was.
	c.set_active ((std::max (0, c.get_active_row_number ()) + 1) % n);
}

// Twice the sample rate is two seconds at any rate, for example 96000 samples at 48 kHz. The cast
// is unchecked, so only clock rows may use this.
void
clock_two_seconds (Option& o)
{
	AudioClock& clock = static_cast<ClockOption&> (o).clock ();
	/* what the clock does when an edit is committed: it shows the time and says so */
	clock.set (Temporal::timepos_t (session->sample_rate () * 2), true);
	clock.ValueChanged ();
}

void
type_take_name (Option& o)
{
	Gtk::Entry& e = dynamic_cast<Gtk::Entry&> (o.tip_widget ());
	e.set_text ("Overdub.2");
	e.activate ();
}

void
add_folder (Option& o)
{
	// Hands over the folder directly, without a chooser dialog. The colon matters because it also
	// separates the folders of a stored list.
	static_cast<SearchPathOption&> (o).path_chosen ("/media/more:takes");
}

// The key serves three times: as the option's id on its page, as the name in the configuration,
// and as the name looked for in the saved file.
struct Row {
	char const* page;
	char const* key;
	std::function<void (Option&)> change;
};

// Order counts, since later rows meet the state left by earlier ones: track-name-take, for one,
// decides whether the take-name entry is sensitive.
Row const rows[] = {
	{ "Timecode", "timecode-format", next_choice },
	{ "Timecode", "video-pullup", next_choice },
	{ "Timecode", "slave-timecode-offset", clock_two_seconds },
	{ "Timecode", "timecode-generator-offset", clock_two_seconds },
	{ "Timecode", "jack-time-master", flip_check },
	{ "Sync", "use-video-file-fps", flip_check },
	{ "Sync", "videotimeline-pullup", flip_check },
	{ "Fades", "use-transport-fades", flip_check },
	{ "Fades", "use-monitor-fades", flip_check },
	{ "Fades", "use-region-fades", flip_check },
	{ "Fades", "show-region-fades", flip_check },
	{ "Media", "native-file-data-format", next_choice },
	{ "Media", "native-file-header-format", next_choice },
	{ "Locations", "audio-search-path", add_folder },
	{ "Locations", "midi-search-path", add_folder },
	{ "Filenames", "track-name-number", flip_check },
	{ "Filenames", "track-name-take", flip_check },
	{ "Filenames", "take-name", type_take_name },
	{ "Monitoring", "auto-input", flip_check },
	{ "Monitoring", "triggerbox-overrides-disk-monitoring", flip_check },
	{ "Meterbridge", "show-midi-on-meterbridge", flip_check },
	{ "Meterbridge", "show-busses-on-meterbridge", flip_check },
	{ "Meterbridge", "show-master-on-meterbridge", flip_check },
	{ "Meterbridge", "show-rec-on-meterbridge", flip_check },
	{ "Meterbridge", "show-mute-on-meterbridge", flip_check },
	{ "Meterbridge", "show-solo-on-meterbridge", flip_check },
	{ "Meterbridge", "show-monitor-on-meterbridge", flip_check },
	{ "Meterbridge", "show-fader-on-meterbridge", flip_check },
	{ "Meterbridge", "show-name-on-meterbridge", flip_check },
	{ "MIDI", "draw-opaque-midi-regions", flip_check },
	{ "MIDI", "midi-copy-is-fork", flip_check },
	{ "MIDI", "insert-merge-policy", next_choice },
	{ "Misc", "default-time-domain", next_choice },
	{ "Misc", "count-in", flip_check },
	{ "Misc", "show-master-bus-comment-on-load", flip_check },
};

/* Ctrl+S as the keyboard gives it to the main window */
void
press_control_s ()
{
	Gtk::Window& w = app->main_window_ref ();
	guint16 const code = test_support::keycode_of (GDK_KEY_s);
	for (GdkEventType t : { GDK_KEY_PRESS, GDK_KEY_RELEASE }) {
		GdkEvent* ev = gdk_event_new (t);
		// gdk_event_free drops a reference on the event's window, so one is taken here for each
		// event; otherwise the main window's GdkWindow would lose a reference it still needs.
		ev->key.window = GDK_WINDOW (g_object_ref (w.get_window ()->gobj ()));
		ev->key.send_event = TRUE;
		ev->key.keyval = GDK_KEY_s;
		ev->key.state = GDK_CONTROL_MASK;
		ev->key.hardware_keycode = code;
		ev->key.time = GDK_CURRENT_TIME;
		// Dispatches at once, the way the main loop would, so the window's own key handling runs
		// before this returns.
		gtk_main_do_event (ev);
		gdk_event_free (ev);
	}
}

class SessionPropertiesRows : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::start_with_session ("praxel-session-rows", "praxel-session-rows-test", tmpdir, app, session));
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }
};

} // namespace

TEST_F (SessionPropertiesRows, EachRowWritesItsKeyAndCtrlSSavesIt)
{
	/* the main window is up: Ctrl+S reaches its bindings */
	ASSERT_TRUE (wait_for ([] { return app->main_window_ref ().get_window () && app->main_window_ref ().get_visible (); }, 5000));
	std::unique_ptr<SessionOptionEditor> e (new SessionOptionEditor (session));
	e->show_all ();
	iterate_for (20);

	std::vector<std::pair<std::string, std::string>> expected;
	for (Row const& r : rows) {
		SCOPED_TRACE (r.key);
		Option* o = row_of (*e, r.page, r.key);
		// Stops the test here, because the change below dereferences the row.
		ASSERT_NE (o, nullptr) << r.page;
		std::string const before = option_text (r.key);
		r.change (*o);
		// No main loop turn lies between the change and this read, so a row that wrote its key
		// later, from an idle or timeout, would fail.
		std::string const after = option_text (r.key);
		EXPECT_NE (after, before) << "the row's change did not reach the session's options";
		// Holds the text as it stood right after this row; if a later row altered the same key,
		// the search in the saved file would miss.
		expected.push_back ({ r.key, after });
	}
	/* a few values as the rows gave them */
	EXPECT_EQ (session->config.get_take_name (), "Overdub2") << "the dot was kept";
	// The new folder is expected last in the list, and whole: split at its colon, the last item
	// would be just "takes".
	EXPECT_EQ (VELMOR::split_search_path_list (session->config.get_audio_search_path ()).back (), "/media/more:takes");
	EXPECT_EQ (option_text ("slave-timecode-offset"), option_text ("timecode-generator-offset"));
	e->hide ();

	std::string const state = Glib::build_filename (session->path (), session->name () + ".praxel");
	// A missing file counts as empty text, so both a first save and a rewrite show up as a
	// difference.
	std::string const before_save = test_support::exists (state) ? test_support::read_file (state) : std::string ();
	press_control_s ();
	ASSERT_TRUE (wait_for ([&] { return test_support::exists (state) && test_support::read_file (state) != before_save; }, 5000)) << "Ctrl+S saved nothing";
	std::string const saved = test_support::read_file (state);
	for (auto const& k : expected) {
		SCOPED_TRACE (k.first);
		/* the text as the state file writes it: markup characters escaped */
		std::string value;
		// Works character by character on the original text, so the ampersands it inserts are not
		// escaped a second time.
		for (char ch : k.second) {
			value += ch == '&' ? std::string ("&amp;") : ch == '<' ? std::string ("&lt;") : ch == '>' ? std::string ("&gt;") : ch == '"' ? std::string ("&quot;") : std::string (1, ch);
		}
		// Name and value must stand side by side in this order, as in name="take-name"
		// value="Overdub2"; the closing quote keeps a longer value from matching.
		EXPECT_NE (saved.find ("name=\"" + k.first + "\" value=\"" + value + "\""), std::string::npos);
	}
}

/* The option editor and its rows with real widgets: every row kind writes its
 * option to the store and to the option file, follows a change made
 * elsewhere, and announces nothing when it writes what is stored; bad
 * entries keep the stored value; the keyword search. */

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/toggleaction.h>
#include <gtkmm/window.h>
#include <gtest/gtest.h>

#include "../common/program_fixture.h"
#include "../common/test_support.h"
#include "../common/wav_bytes.h"

#include "zelt/configuration.h"
#include "zelt/xml.h"

#include "velmor/backend/audioengine.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/session/session.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/util/utils.h"

#include "config/ui_config.h"
#include "import/sound_file_chooser.h"

#include "preferences/editor/option_editor_container.h"
#include "preferences/editor/option_editor_page.h"
#include "preferences/options/bool_combo_option.h"
#include "preferences/options/bool_option.h"
#include "preferences/options/check_option.h"
#include "preferences/options/clock_option.h"
#include "preferences/options/combo_option.h"
#include "preferences/options/combo_string_option.h"
#include "preferences/options/directory_option.h"
#include "preferences/options/entry_option.h"
#include "preferences/options/fader_option.h"
#include "preferences/options/hslider_option.h"
#include "preferences/options/option_editor_blank.h"
#include "preferences/options/option_editor_heading.h"
#include "preferences/options/option_editor_mini_page.h"
#include "preferences/options/rc_action_button.h"
#include "preferences/options/rc_config_display.h"
#include "preferences/options/spin_option.h"
#include "preferences/options/widget_option.h"
#include "preferences/rc/buffering_options.h"
#include "preferences/rc/click_options.h"
#include "preferences/rc/clip_level_options.h"
#include "preferences/rc/colum_visibility_option.h"
#include "preferences/rc/trigger_port_select_option.h"
#include "preferences/rc/undo_options.h"
#include "preferences/rc/video_timeline_options.h"
#include "waveview/wave_view.h"

using program_fixture::iterate_for;
using program_fixture::wait_for;

namespace {

// Temporary folder of the suite, filled in by start_bare_session and handed back to
// stop_bare_session. Tests put their own folders, sound files and scripts below it.
std::string tmpdir;
// One session serves every test in the suite, and so do the two option stores. Values set by one
// test are still there in the next, so a test sets the keys it depends on first and puts back the
// ones that could disturb others.
VELMOR::Session* session = nullptr;

UIConfiguration&
ui ()
{
	return UIConfiguration::instance ();
}

/* the value an option file holds for a key ("" when it holds none) */
std::string
value_in_file (std::string const& path, std::string const& key)
{
	XMLTree tree;
	// An unreadable file, a file without a root and a missing key all give the same empty text, so
	// a caller can only tell "found with a value" from "not found".
	if (!tree.read (path) || !tree.root ()) {
		return std::string ();
	}
	// Held in a std::function because the lambda calls itself by name, which a lambda declared
	// with auto cannot do. The search goes depth first and takes the first match in document
	// order.
	std::function<std::string (XMLNode const&)> find = [&] (XMLNode const& n) -> std::string {
		std::string name, value;
		// The value is fetched only after the name has matched. An option stored with an empty
		// value returns "" here, and the loop of the level above then goes on searching as if
		// nothing had been found.
		if (n.name () == "Option" && n.get_property ("name", name) && name == key && n.get_property ("value", value)) {
			return value;
		}
		for (XMLNode const* c : n.children ()) {
			std::string v = find (*c);
			if (!v.empty ()) {
				return v;
			}
		}
		return std::string ();
	};
	return find (*tree.root ());
}

/* texts that are the same, or the same number written two ways */
bool
same_value (std::string const& a, std::string const& b)
{
	// Plain equality comes first, so words, paths and two empty texts are settled without being
	// read as numbers.
	if (a == b) {
		return true;
	}
	// strtod leaves these at the first character it could not use. Only when both stand on the
	// closing zero was the whole text a number: "0.75" and "0.750000" match, while "1" and "1x" do
	// not.
	char* ea = nullptr;
	char* eb = nullptr;
	double const da = strtod (a.c_str (), &ea);
	double const db = strtod (b.c_str (), &eb);
	// The empty checks are needed because strtod reads "" as 0 and leaves the end pointer on the
	// closing zero, so "" would otherwise equal "0".
	return !a.empty () && !b.empty () && *ea == '\0' && *eb == '\0' && std::abs (da - db) < 1e-6;
}

std::string
ui_file ()
{
	return Glib::build_filename (VELMOR::user_config_directory (), "ui_config");
}

/* counts the announcements of one key by both stores */
struct Announcements {
	// Both handlers compare against this one key and raise the same counter, so a test need not
	// know which store owns the key.
	std::string key;
	int count = 0;
	// A plain sigc connection stays connected when it is destroyed, so the destructor has to end
	// it by hand.
	sigc::connection ui_connection;
	ZELT::ScopedConnection rc_connection;
	explicit Announcements (std::string const& k)
		: key (k)
	{
		// The handler keeps a pointer to this object, so the object must stay where it was built
		// while it is connected; a copy would leave the count going to the first one.
		ui_connection = ui ().ParameterChanged.connect ([this] (std::string const& p) { if (p == key) ++count; });
		VELMOR::Config->ParameterChanged.connect_same_thread (rc_connection, [this] (std::string p) { if (p == key) ++count; });
	}
	// Without this, the GUI store, which lives longer than the test, would call a handler whose
	// object is gone.
	~Announcements () { ui_connection.disconnect (); }
};

/* One row kind in the shape every keyed row shares. */
struct RowCase {
	// Tells check_rows which store to save and which file to look in afterwards; the row itself
	// does not see it.
	enum Store { Gui, Engine, Session };
	// Used for the trace text and for the name of the page, so it should differ between the cases
	// of one table.
	char const* kind;
	// Must be the key the row really writes. Rows such as ClipLevelOptions take no key when built,
	// so nothing but the file lookup and the announcement count shows a mismatch.
	char const* key;
	Store store;
	// Returns a new row that nobody owns yet; check_rows hands it to the editor at once. The other
	// functions cast the base pointer back to this very kind, so the types in one case have to
	// agree.
	std::function<OptionEditorComponent* ()> make;
	/* the user's change, through the widget */
	std::function<void (OptionEditorComponent*)> user_change;
	/* what the store holds after it, as text */
	std::function<std::string ()> stored;
	// Also ends the wait after the user's change, so it has to differ from what the store holds
	// before that change, or the wait would prove nothing.
	std::string expected_stored;
	/* a change made elsewhere, and what the widget then shows */
	std::function<void ()> outside_change;
	// Reads the widget and not the store, so a row that missed an outside change is found out even
	// though the store is right.
	std::function<std::string (OptionEditorComponent*)> shown;
	std::string expected_shown;
};

std::string
session_file ()
{
	// Built on each call from the session's present path and snapshot name, so it follows the
	// session if either changes.
	return Glib::build_filename (session->path (), session->snap_name () + VELMOR::statefile_suffix);
}

class OptionRows : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		// Both paths are set before the session is started, so that the start already finds them;
		// the last argument replaces values inherited from the environment.
		setenv ("VELMOR_CONFIG_PATH", PRAXEL_BUILD_DIR "/etc/praxel", 1);
		setenv ("VELMOR_DATA_PATH", PRAXEL_BUILD_DIR "/share/praxel", 1);
		// A failed start leaves this function here, before the metadata is built on top of it.
		ASSERT_TRUE (program_fixture::start_bare_session ("praxel-option-rows", "option_rows_tests", "praxel-option-rows-test", tmpdir, session));
		UIConfiguration::build_metadata ();
	}

	static void TearDownTestSuite () { program_fixture::stop_bare_session (tmpdir, session); }

protected:
	void SetUp () override
	{
		// Window and editor are new for every test, so pages and rows do not carry over, while the
		// stored options do.
		window.reset (new Gtk::Window);
		editor.reset (new OptionEditorContainer (VELMOR::Config));
		// The editor is told of GUI keys by this connection, standing in for the program's window.
		// The engine's store was handed to its constructor, and session keys are not forwarded
		// here: a test that needs them makes its own connection.
		ui_connection = ui ().ParameterChanged.connect ([this] (std::string const& p) { editor->parameter_changed (p); });
		window->add (*editor);
		window->show_all ();
	}

	void TearDown () override
	{
		// The order matters. The handler uses the editor, so it goes first; then the editor leaves
		// the window, which does not own it; only then are the two destroyed.
		ui_connection.disconnect ();
		window->remove ();
		editor.reset ();
		window.reset ();
	}

	/* the row added to a page of its own and shown */
	template <typename R>
	R* add (R* row, std::string const& page = "Rows")
	{
		// The row belongs to the editor from here on. The pointer stays good until TearDown
		// destroys the editor, and a test must not delete it.
		editor->add_option (page, row);
		// The window was shown in SetUp, before this row existed, and show_all reaches only the
		// widgets present when it is called.
		window->show_all ();
		// Lets the main loop work off what adding and showing the row has queued, so that a test
		// starts from a settled widget.
		iterate_for (10);
		return row;
	}

	/* each row on a page of its own: the user's change reaches the store and
	 * its file, a change made elsewhere shows, a reload announces nothing */
	void check_rows (std::vector<RowCase>& cases)
	{
		// The steps of one case build on each other: the user's change, the saved file, the
		// outside change, then the reload of that last value. A failure early on can therefore
		// show again further down.
		for (RowCase& c : cases) {
			SCOPED_TRACE (c.kind);
			// The row's own page keeps rows of other kinds from sharing its table.
			OptionEditorComponent* row = add (c.make (), std::string ("Kind ") + c.kind);

			c.user_change (row);
			/* some widgets answer from the main loop (a folder chooser) */
			wait_for ([&] { return c.stored () == c.expected_stored; }, 2000);
			// The result of the wait is dropped on purpose: after a timeout this comparison fails
			// and prints both texts.
			EXPECT_EQ (c.stored (), c.expected_stored);

			/* the option file holds it once the store is saved */
			switch (c.store) {
			case RowCase::Gui:
				// The comparison allows another spelling of the same number, since the file and
				// std::to_string need not write equally many digits.
				ui ().save_state ();
				EXPECT_TRUE (same_value (value_in_file (ui_file (), c.key), c.stored ())) << value_in_file (ui_file (), c.key);
				break;
			case RowCase::Engine:
				VELMOR::Config->save_state ();
				// Only presence is checked, because stored() need not give the text of the file.
				// For the fader it gives decibels, "-6.0", while the option itself is a gain of
				// about 0.501.
				EXPECT_FALSE (value_in_file (VELMOR::Config->user_config_file (), c.key).empty ());
				break;
			case RowCase::Session:
				// A failed save would leave an older file to be read, so the check below makes
				// sense only after a return value of 0.
				ASSERT_EQ (session->save_state (""), 0);
				EXPECT_TRUE (same_value (value_in_file (session_file (), c.key), c.stored ())) << value_in_file (session_file (), c.key);
				break;
			}

			c.outside_change ();
			/* engine announcements reach the rows through the GUI loop */
			EXPECT_TRUE (wait_for ([&] { return c.shown (row) == c.expected_shown; }, 2000)) << c.shown (row);

			// Created after the outside change has arrived in the widget, so the announcement of
			// that change is not counted against the reload.
			Announcements a (c.key);
			row->set_state_from_config ();
			// A write made by the reload may be announced later from the main loop, so the count
			// is read only after some turns of it.
			iterate_for (50);
			EXPECT_EQ (a.count, 0) << "reloading a row writes nothing new";
		}
	}

	// Declared before the editor, so that even without TearDown the members would be destroyed
	// editor first and window last.
	std::unique_ptr<Gtk::Window> window;
	std::unique_ptr<OptionEditorContainer> editor;
	sigc::connection ui_connection;
};

} // namespace

/* One row of each kind: the user's change reaches the store and the file, an
 * outside change shows in the widget, and reloading the row (which hands the
 * setter what is stored) announces nothing. */
TEST_F (OptionRows, EveryKindWritesFollowsAndKeepsQuietOnEqualValues)
{
	// In each case the outside value differs from what the user's change left, so a widget that
	// does not follow is noticed. The first case flips the box and expects "0", which needs region
	// names to be on at the start. The gradient depths 0.75 and 0.25 are exact as floats, so their
	// texts can be compared directly.
	std::vector<RowCase> cases = {
		{ "BoolOption", "show-region-name", RowCase::Gui,
		  [] { return new BoolOption ("show-region-name", "Show Region Names", [] { return ui ().get_show_region_name (); }, [] (bool v) { return ui ().set_show_region_name (v); }); },
		  [] (OptionEditorComponent* c) { static_cast<BoolOption*> (c)->tip_widget ().set_active (!ui ().get_show_region_name ()); },
		  [] { return std::string (ui ().get_show_region_name () ? "1" : "0"); }, "0",
		  [] { ui ().set_show_region_name (true); },
		  [] (OptionEditorComponent* c) { return std::string (static_cast<BoolOption*> (c)->tip_widget ().get_active () ? "1" : "0"); }, "1" },
		{ "EntryOption", "freesound-dir", RowCase::Gui,
		  [] { return new EntryOption ("freesound-dir", "Cache", [] { return ui ().get_freesound_dir (); }, [] (std::string v) { return ui ().set_freesound_dir (v); }); },
		  [] (OptionEditorComponent* c) {
			  Gtk::Entry& e = static_cast<EntryOption*> (c)->tip_widget ();
			  e.set_text ("/tmp/sounds");
			  // Typing alone is not the commit for this row; activate sends the signal that Enter
			  // sends.
			  e.activate ();
		  },
		  [] { return ui ().get_freesound_dir (); }, "/tmp/sounds",
		  [] { ui ().set_freesound_dir ("/tmp/other"); },
		  [] (OptionEditorComponent* c) { return std::string (static_cast<EntryOption*> (c)->tip_widget ().get_text ()); }, "/tmp/other" },
		{ "ComboOption", "vertical-region-gap", RowCase::Gui,
		  [] {
			  ComboOption<unsigned int>* co = new ComboOption<unsigned int> ("vertical-region-gap", "Gap", [] { return ui ().get_vertical_region_gap (); }, [] (unsigned int v) { return ui ().set_vertical_region_gap (v); });
			  // The values differ from their positions, which tells the two apart: choosing
			  // position 1 must store 2, not 1.
			  co->add (0, "None");
			  co->add (2, "Small");
			  co->add (4, "Large");
			  return co;
		  },
		  [] (OptionEditorComponent* c) { static_cast<ComboOption<unsigned int>*> (c)->tip_widget ().set_active (1); },
		  [] { return std::to_string (ui ().get_vertical_region_gap ()); }, "2",
		  [] { ui ().set_vertical_region_gap (0); },
		  [] (OptionEditorComponent* c) { return std::string (static_cast<ComboOption<unsigned int>*> (c)->tip_widget ().get_active_text ()); }, "None" },
		{ "ComboStringOption", "vkeybd-layout", RowCase::Gui,
		  [] {
			  ComboStringOption* co = new ComboStringOption ("vkeybd-layout", "Layout", [] { return ui ().get_vkeybd_layout (); }, [] (std::string v) { return ui ().set_vkeybd_layout (v); });
			  // Position 1 of this list is "AZERTY", which the user's change picks; the outside
			  // change then goes back to position 0.
			  co->set_popdown_strings ({ "QWERTY", "AZERTY", "QWERTY Single" });
			  return co;
		  },
		  [] (OptionEditorComponent* c) { static_cast<ComboStringOption*> (c)->tip_widget ().set_active (1); },
		  [] { return ui ().get_vkeybd_layout (); }, "AZERTY",
		  [] { ui ().set_vkeybd_layout ("QWERTY"); },
		  [] (OptionEditorComponent* c) { return std::string (static_cast<ComboStringOption*> (c)->tip_widget ().get_active_text ()); }, "QWERTY" },
		{ "BoolComboOption", "show-region-gain", RowCase::Gui,
		  [] { return new BoolComboOption ("show-region-gain", "Gain", "in all modes", "only in Draw mode", [] { return ui ().get_show_region_gain (); }, [] (bool v) { return ui ().set_show_region_gain (v); }); },
		  [] (OptionEditorComponent* c) { static_cast<BoolComboOption*> (c)->tip_widget ().set_active (1); },
		  [] { return std::string (ui ().get_show_region_gain () ? "1" : "0"); }, "1",
		  [] { ui ().set_show_region_gain (false); },
		  [] (OptionEditorComponent* c) { return std::string (static_cast<BoolComboOption*> (c)->tip_widget ().get_active_text ()); }, "only in Draw mode" },
		{ "SpinOption", "snap-threshold", RowCase::Gui,
		  [] { return new SpinOption<unsigned int> ("snap-threshold", "Snap", [] { return ui ().get_snap_threshold (); }, [] (unsigned int v) { return ui ().set_snap_threshold (v); }, 10, 200, 1, 10, "", 1, 0); },
		  [] (OptionEditorComponent* c) { static_cast<SpinOption<unsigned int>*> (c)->tip_widget ().set_value (77); },
		  [] { return std::to_string (ui ().get_snap_threshold ()); }, "77",
		  [] { ui ().set_snap_threshold (150); },
		  [] (OptionEditorComponent* c) { return std::to_string (static_cast<SpinOption<unsigned int>*> (c)->tip_widget ().get_value_as_int ()); }, "150" },
		{ "HSliderOption", "timeline-item-gradient-depth", RowCase::Gui,
		  [] { return new HSliderOption ("timeline-item-gradient-depth", "Depth", [] { return ui ().get_timeline_item_gradient_depth (); }, [] (float v) { return ui ().set_timeline_item_gradient_depth (v); }, 0, 1, 0.05, 10, 1, false); },
		  [] (OptionEditorComponent* c) { static_cast<HSliderOption*> (c)->adjustment ().set_value (0.75); },
		  [] { return std::to_string (ui ().get_timeline_item_gradient_depth ()); }, std::to_string (0.75f),
		  [] { ui ().set_timeline_item_gradient_depth (0.25f); },
		  [] (OptionEditorComponent* c) { return std::to_string (float (static_cast<HSliderOption*> (c)->adjustment ().get_value ())); }, std::to_string (0.25f) },
		{ "FaderOption", "solo-mute-gain", RowCase::Engine,
		  [] { return new FaderOption ("solo-mute-gain", "Cut", [] { return VELMOR::Config->get_solo_mute_gain (); }, [] (float v) { return VELMOR::Config->set_solo_mute_gain (v); }); },
		  [] (OptionEditorComponent* c) {
			  Gtk::Entry& e = static_cast<FaderOption*> (c)->db_display ();
			  // The entry takes decibels and the option holds a gain: -6 becomes 10^(-6/20), about
			  // 0.501, and stored() turns it back with 20*log10. The other way round, the gain 0.1
			  // set elsewhere has to show as -20.00.
			  e.set_text ("-6");
			  e.activate ();
		  },
		  [] { char b[32]; snprintf (b, sizeof b, "%.1f", 20 * log10 (VELMOR::Config->get_solo_mute_gain ())); return std::string (b); }, "-6.0",
		  [] { VELMOR::Config->set_solo_mute_gain (0.1f); },
		  [] (OptionEditorComponent* c) { return std::string (static_cast<FaderOption*> (c)->db_display ().get_text ()); }, "-20.00" },
	};

	check_rows (cases);
}

/* Entries that are no value keep the stored value, and show it again. */
TEST_F (OptionRows, BadEntriesKeepTheStoredValue)
{
	// A gain of 0.5 is 20*log10(0.5), about -6.02 dB, which is the text the fader must show again
	// after a bad entry.
	VELMOR::Config->set_solo_mute_gain (0.5f);
	FaderOption* fader = add (new FaderOption ("solo-mute-gain", "Cut", [] { return VELMOR::Config->get_solo_mute_gain (); }, [] (float v) { return VELMOR::Config->set_solo_mute_gain (v); }));

	session->config.set_slave_timecode_offset (" 00:00:01:00");
	ClockOption* clock = new ClockOption ("slave-timecode-offset", "Offset", [] { return session->config.get_slave_timecode_offset (); }, [] (std::string v) { return session->config.set_slave_timecode_offset (v); });
	// The clock is given its session before the row is added, the order used for every clock row
	// in these tests.
	clock->set_session (session);
	add (clock);
	// Read back from the widget instead of being worked out, so that the later comparison does not
	// depend on the session's sample rate.
	VELMOR::samplepos_t const one_second = clock->clock ().last_when ().samples ();
	// With 0 as the starting point, a clock that had been reset to zero could not be told from one
	// that kept its time.
	ASSERT_GT (one_second, 0);

	/* a stored gain of 0 under a logarithmic slider */
	VELMOR::Config->set_ltc_output_volume (0.f);
	// The slider runs from -50 to 0 and stores 10 to the power of position times 0.05. A stored 0
	// has no logarithm, so the row must settle on its lower end instead of passing an infinite
	// value to the adjustment.
	HSliderOption* slider = add (new HSliderOption ("ltcvol", "LTC", [] { return VELMOR::Config->get_ltc_output_volume (); }, [] (float v) { return VELMOR::Config->set_ltc_output_volume (v); }, -50, 0, .5, 5, .05, true));

	struct Case {
		char const* what;
		std::function<void ()> enter;
		// For the entries typed into the fader this looks at store and display together: refusing
		// the text is not enough, the old number must also come back.
		std::function<bool ()> old_value_stays;
	};
	// "abc" has no number at all, while "3x" begins with one, so a reader that stops at the first
	// odd character would accept 3.
	std::vector<Case> cases = {
		{ "fader abc", [&] { fader->db_display ().set_text ("abc"); fader->db_display ().activate (); },
		  [&] { return VELMOR::Config->get_solo_mute_gain () == 0.5f && fader->db_display ().get_text () == "-6.02"; } },
		{ "fader 12dB and more", [&] { fader->db_display ().set_text ("3x"); fader->db_display ().activate (); },
		  [&] { return VELMOR::Config->get_solo_mute_gain () == 0.5f && fader->db_display ().get_text () == "-6.02"; } },
		{ "unparsable timecode", [&] { session->config.set_slave_timecode_offset ("garbage"); },
		  [&] { return clock->clock ().last_when ().samples () == one_second; } },
		{ "stored 0 under a log slider", [&] { slider->set_state_from_config (); },
		  [&] { return std::isfinite (slider->adjustment ().get_value ()) && slider->adjustment ().get_value () == -50; } },
	};
	for (Case& c : cases) {
		SCOPED_TRACE (c.what);
		c.enter ();
		iterate_for (50);
		EXPECT_TRUE (c.old_value_stays ());
	}
	/* the slider, moved, writes a level again */
	slider->adjustment ().set_value (-20);
	// Position -20 times 0.05 is -1, and 10^-1 is 0.1. The earlier stored 0 must not have left the
	// row unable to write.
	EXPECT_NEAR (VELMOR::Config->get_ltc_output_volume (), 0.1f, 1e-4);
}

TEST_F (OptionRows, StructureRowsAndNotes)
{
	OptionEditorHeading* h = new OptionEditorHeading ("Heading");
	// The note is set before the row is added, because adding the row is what lays the note out in
	// the table.
	h->set_note ("a note");
	add (h, "Structure");
	OptionEditorPage* page = editor->pages ().at ("Structure");
	/* the blank line, the heading and the note */
	EXPECT_EQ (page->table.property_n_rows (), 4u);

	RcConfigDisplay* d = add (new RcConfigDisplay ("x", "Paths", [] { return std::string ("a:b:c"); }, ':'), "Structure");
	// With ':' as separator each part goes on a line of its own.
	EXPECT_EQ (d->text (), "a\nb\nc");
	// A zero character means that there is no separator, so the same text stays on one line.
	RcConfigDisplay* plain = add (new RcConfigDisplay ("x", "Paths", [] { return std::string ("a:b:c"); }, '\0'), "Structure");
	EXPECT_EQ (plain->text (), "a:b:c");

	int pressed = 0;
	RcActionButton* b = add (new RcActionButton ("Press", [&] { ++pressed; }), "Structure");
	// clicked() runs the handler before it returns, so the counter can be read without turning the
	// main loop.
	b->button ().clicked ();
	EXPECT_EQ (pressed, 1);
	/* rows without a frame do nothing when highlighted */
	b->highlight ();
	EXPECT_FALSE (b->highlighted ());
}

TEST_F (OptionRows, BoolOptionRefusedByItsSetterTurnsBack)
{
	bool stored = true;
	// The getter goes on saying true and the setter refuses everything, so nothing but the row
	// itself can bring the tick back.
	BoolOption* bo = add (new BoolOption ("x", "X", [&] { return stored; }, [] (bool) { return false; }));
	ASSERT_TRUE (bo->tip_widget ().get_active ());
	// The toggle handler runs inside this call. When it returns, the row has already asked the
	// setter, been refused and shown the stored value again.
	bo->tip_widget ().set_active (false);
	EXPECT_TRUE (bo->tip_widget ().get_active ());
}

TEST_F (OptionRows, EntryFiltersCharacters)
{
	std::string stored;
	EntryOption* e = add (new EntryOption ("n", "Note", [&] { return stored; }, [&] (std::string s) { stored = s; return true; }));
	// The filter tells upper from lower case: of "c#4x" the small c and the x are dropped, and
	// "#4" is left.
	e->set_valid_chars ("ABCDEFG#1234567890");
	// insert_text takes the position by reference and moves it past what was inserted, so it must
	// be a variable and is set back to 0 before the next entry is filled.
	int pos = 0;
	e->tip_widget ().insert_text ("c#4x", 4, pos);
	EXPECT_EQ (e->tip_widget ().get_text (), "#4");
	EntryOption* take = add (new EntryOption ("t", "Take", [&] { return stored; }, [&] (std::string s) { stored = s; return true; }));
	// The opposite filter: everything is let through except the listed characters, so "a.b.c"
	// becomes "abc".
	take->set_invalid_chars (".");
	pos = 0;
	take->tip_widget ().insert_text ("a.b.c", 5, pos);
	EXPECT_EQ (take->tip_widget ().get_text (), "abc");
}

TEST_F (OptionRows, PageTreeAndCurrentPage)
{
	std::string v;
	// The subpage is added before its parent has a page. The setter returns false since nothing in
	// this test is to be stored.
	add (new EntryOption ("a", "A", [&] { return v; }, [&] (std::string) { return false; }), "Appearance/Editor");
	add (new EntryOption ("b", "B", [&] { return v; }, [&] (std::string) { return false; }), "Appearance");
	/* the parent row made for the subpage gets the parent's page */
	editor->set_current_page ("Appearance");
	EXPECT_EQ (editor->current_page (), "Appearance");
	// Compares the page that the notebook really shows with the box of the expected page; the name
	// alone could change while the old page stays visible.
	EXPECT_EQ (editor->notebook ().get_nth_page (editor->notebook ().get_current_page ()), &editor->pages ().at ("Appearance")->box);
	editor->set_current_page ("Appearance/Editor");
	// current_page gives the last part of the path, while set_current_page takes the whole path.
	EXPECT_EQ (editor->current_page (), "Editor");
	/* a path no page has changes nothing */
	editor->set_current_page ("Nowhere");
	// An unknown path must neither clear the name nor move to another page.
	EXPECT_EQ (editor->current_page (), "Editor");
}

/* The keyword search: all terms must be found, results in the byte order of
 * the page paths, Enter again cycles, nothing found greys the entry. */
TEST_F (OptionRows, KeywordSearchFindsCyclesAndGreys)
{
	// The word lists are static so that they outlive the rows, whatever the rows keep of them.
	static std::vector<std::string> midi_kw = { "MIDI", "PORT" };
	static std::vector<std::string> meter_kw = { "METER", "PEAK" };
	static std::vector<std::string> both_kw = { "MIDI", "METER" };
	std::string v;
	auto row = [&] (std::vector<std::string> const& kw) {
		EntryOption* e = new EntryOption ("k", "K", [&] { return v; }, [&] (std::string) { return false; });
		e->set_metadata (kw);
		return e;
	};
	// The pages are filled in the order B, A, C, so results that came in the order of adding would
	// differ from the expected order of the paths.
	OptionEditorComponent* b_midi = add (row (midi_kw), "B");
	OptionEditorComponent* a_both = add (row (both_kw), "A");
	OptionEditorComponent* c_meter = add (row (meter_kw), "C");
	// The heading's text would match the search, but it has no keywords. The visits below leave it
	// out, so a heading must not turn up as a result.
	add (new OptionEditorHeading ("MIDI"), "A");

	struct Case {
		char const* text;
		// The row that must be highlighted after each search in turn, with the text left unchanged
		// in between.
		std::vector<OptionEditorComponent*> visits;
	};
	// Terms match inside a keyword and in either case: "mid" is found in MIDI and "eak" in PEAK.
	// For "mid" the third search is back at page A after B; "midi meter" has a single result, so
	// the next search stays on it.
	std::vector<Case> cases = {
		{ "mid", { a_both, b_midi, a_both } },
		{ "midi meter", { a_both, a_both } },
		{ "eak", { c_meter } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.text);
		editor->search_entry ().set_text (c.text);
		for (OptionEditorComponent* expected : c.visits) {
			// Called directly in place of Enter. The first call for a new text starts a search,
			// and further calls step through its results.
			editor->search ();
			EXPECT_EQ (editor->highlighted (), expected);
			// Checked at once, without turning the main loop, while the highlight has just been
			// set.
			EXPECT_TRUE (expected->highlighted ());
		}
	}

	editor->search_entry ().set_text ("nothing-like-it");
	editor->search ();
	// A search that finds nothing leaves no result list behind, not an empty one.
	EXPECT_EQ (editor->search_results (), nullptr);
	EXPECT_FALSE (editor->search_entry ().get_sensitive ());
	// The entry is greyed for a short while only; the main loop has to run for it to come back.
	EXPECT_TRUE (wait_for ([&] { return editor->search_entry ().get_sensitive (); }, 2000));
	// The text stays, so that the user can correct it instead of typing it again.
	EXPECT_EQ (editor->search_entry ().get_text (), "nothing-like-it");
}

/* The rows with widgets of their own kind, in the shape every keyed row
 * shares: a folder chooser, a timecode clock, the clip level, one check box
 * per column, and the trigger input's port list. */
TEST_F (OptionRows, ChooserClockAndCompoundRowsWriteFollowAndKeepQuiet)
{
	/* the session's options reach the rows as the session window hands them on */
	ZELT::ScopedConnection session_connection;
	// Without this connection the clock row would not hear of an offset set elsewhere, because
	// SetUp forwards GUI keys only.
	session->config.ParameterChanged.connect_same_thread (session_connection, [this] (std::string p) { editor->parameter_changed (p); });

	std::string const folder_a = Glib::build_filename (tmpdir, "sessions-a");
	std::string const folder_b = Glib::build_filename (tmpdir, "sessions-b");
	// Both folders must exist before the chooser is asked to select one or to show one as its
	// current folder.
	g_mkdir_with_parents (folder_a.c_str (), 0755);
	g_mkdir_with_parents (folder_b.c_str (), 0755);

	/* the dummy backend's MIDI input, the one port the trigger list offers */
	static std::string chosen_port;
	// With clipping off the clip level row is greyed, as the end of this test shows, so it is
	// turned on before that row is used.
	ui ().set_show_waveform_clipping (true);

	// The time cases work in whole seconds. Two seconds of samples must be stored as "
	// 00:00:02:00", with the leading blank; the offset of five seconds is read back as samples
	// divided by the sample rate, giving "5".
	std::vector<RowCase> cases = {
		{ "DirectoryOption", "default-session-parent-dir", RowCase::Engine,
		  [] { return new DirectoryOption ("default-session-parent-dir", "Sessions", [] { return VELMOR::Config->get_default_session_parent_dir (); }, [] (std::string v) { return VELMOR::Config->set_default_session_parent_dir (v); }); },
		  [&] (OptionEditorComponent* c) { static_cast<DirectoryOption*> (c)->tip_widget ().select_filename (folder_a); },
		  [] { return VELMOR::Config->get_default_session_parent_dir (); }, folder_a,
		  [&] { VELMOR::Config->set_default_session_parent_dir (folder_b); },
		  [] (OptionEditorComponent* c) { return std::string (static_cast<DirectoryOption*> (c)->tip_widget ().get_current_folder ()); }, folder_b },
		{ "ClockOption", "slave-timecode-offset", RowCase::Session,
		  [] {
			  ClockOption* co = new ClockOption ("slave-timecode-offset", "Offset", [] { return session->config.get_slave_timecode_offset (); }, [] (std::string v) { return session->config.set_slave_timecode_offset (v); });
			  co->set_session (session);
			  return co;
		  },
		  [] (OptionEditorComponent* c) {
			  /* what the clock does when an edit is committed: it shows the time and says so */
			  AudioClock& clock = static_cast<ClockOption*> (c)->clock ();
			  clock.set (Temporal::timepos_t (session->sample_rate () * 2), true);
			  clock.ValueChanged ();
		  },
		  [] { return session->config.get_slave_timecode_offset (); }, " 00:00:02:00",
		  [] { session->config.set_slave_timecode_offset (" 00:00:05:00"); },
		  [] (OptionEditorComponent* c) { return std::to_string (static_cast<ClockOption*> (c)->clock ().last_when ().samples () / session->sample_rate ()); }, "5" },
		{ "ClipLevelOptions", "waveform-clip-level", RowCase::Gui,
		  [] { return new ClipLevelOptions (); },
		  [] (OptionEditorComponent* c) { static_cast<ClipLevelOptions*> (c)->adjustment ().set_value (-3); },
		  [] { char b[32]; snprintf (b, sizeof b, "%.1f", ui ().get_waveform_clip_level ()); return std::string (b); }, "-3.0",
		  [] { ui ().set_waveform_clip_level (-6); },
		  /* the slider, and every waveform's clip level */
		  [] (OptionEditorComponent* c) {
			  char b[64];
			  // Puts the slider's level and the level shared by all wave views into one text, so
			  // the case passes only when both have reached -6.
			  snprintf (b, sizeof b, "%.1f %.1f", static_cast<ClipLevelOptions*> (c)->adjustment ().get_value (), VelmorWaveView::WaveView::clip_level ());
			  return std::string (b);
		  }, "-6.0 -6.0" },
		{ "ColumVisibilityOption", "action-table-columns", RowCase::Gui,
		  [] { ui ().set_action_table_columns (0); return new ColumVisibilityOption ("action-table-columns", "Columns", 6, [] { return ui ().get_action_table_columns (); }, [] (uint32_t v) { return ui ().set_action_table_columns (v); }); },
		  [] (OptionEditorComponent* c) {
			  auto const& b = static_cast<ColumVisibilityOption*> (c)->buttons ();
			  // Every box stands for one bit. Box 0 sets 1, box 2 sets 4 and takes it back, and
			  // box 5 sets 32, so 33 remains. The step back shows that clearing a box removes its
			  // own bit and no other.
			  b.at (0)->set_active (true);
			  b.at (2)->set_active (true);
			  b.at (2)->set_active (false);
			  b.at (5)->set_active (true);
		  },
		  [] { return std::to_string (ui ().get_action_table_columns ()); }, std::to_string (1 | 32),
		  [] { ui ().set_action_table_columns (2 | 8); },
		  [] (OptionEditorComponent* c) {
			  std::string on;
			  // The text is in box order, lowest bit first: 2 | 8 ticks boxes 1 and 3 and gives
			  // "010100".
			  for (Gtk::CheckButton* b : static_cast<ColumVisibilityOption*> (c)->buttons ()) {
				  on += b->get_active () ? "1" : "0";
			  }
			  return on;
		  }, "010100" },
		{ "TriggerPortSelectOption", "default-trigger-input-port", RowCase::Engine,
		  [] { VELMOR::Config->set_default_trigger_input_port (""); return new TriggerPortSelectOption (VELMOR::Config, nullptr); },
		  [] (OptionEditorComponent* c) {
			  TriggerPortSelectOption* t = static_cast<TriggerPortSelectOption*> (c);
			  ASSERT_GE (t->port_names ().size (), 2u) << "\"Disconnected\" and the dummy MIDI input";
			  // The first entry stands for no port and has the empty name, so choosing a real port
			  // means position 1 or later.
			  EXPECT_EQ (t->port_names ().front (), "");
			  // The port's name is learnt here while the test runs. stored() gives the fixed word
			  // "chosen" when the option equals it, so the table of cases can be written without
			  // knowing the name.
			  chosen_port = t->port_names ().at (1);
			  t->tip_widget ().set_active (1);
		  },
		  [] { return VELMOR::Config->get_default_trigger_input_port () == chosen_port ? std::string ("chosen") : VELMOR::Config->get_default_trigger_input_port (); }, "chosen",
		  /* a port that is not listed is added and shown; none shows "Disconnected" */
		  [] { VELMOR::Config->set_default_trigger_input_port ("elsewhere:midi in"); },
		  [] (OptionEditorComponent* c) { return static_cast<TriggerPortSelectOption*> (c)->active_port (); }, "elsewhere:midi in" },
	};
	check_rows (cases);

	/* clipping not shown: its level cannot be set */
	ClipLevelOptions* clip = add (new ClipLevelOptions ());
	clip->set_state_from_config ();
	EXPECT_TRUE (clip->tip_widget ().is_sensitive ());
	// The GUI store announces the change within this call and the connection made in SetUp passes
	// it on, so the next line needs no wait.
	ui ().set_show_waveform_clipping (false);
	EXPECT_FALSE (clip->tip_widget ().is_sensitive ());
	ui ().set_show_waveform_clipping (true);
	EXPECT_TRUE (clip->tip_widget ().is_sensitive ());
	// The case above left a port here that does not exist. The engine's options are shared by the
	// suite, so the choice is emptied again.
	VELMOR::Config->set_default_trigger_input_port ("");
}

/* A check box mirrors its toggle action both ways, and says nothing when
 * either side is set to what it already shows. */
TEST_F (OptionRows, CheckOptionMirrorsItsActionBothWays)
{
	Glib::RefPtr<Gtk::ToggleAction> act = Gtk::ToggleAction::create ("test-monitor-section", "Monitor");
	// Set before the counter is connected, so that only the toggles of the steps below are
	// counted.
	act->set_active (false);
	int action_toggles = 0;
	act->signal_toggled ().connect ([&] { ++action_toggles; });
	// The row takes its state from the action and has no getter or setter; its key plays no part
	// here.
	CheckOption* co = add (new CheckOption ("unused", "Use the <i>monitor</i>", act));
	Gtk::CheckButton& b = co->tip_widget ();
	EXPECT_FALSE (b.get_active ());

	struct Step {
		char const* what;
		// Inside the struct this name hides the action of the same name. The steps below are
		// written outside it and capture the action itself.
		std::function<void ()> act;
		bool expected;
		// The count since the test began, not the count of the one step.
		int toggles;
	};
	// Steps 1 to 3 change the state, once from the box and twice from the action, for a count of
	// 3. Ticking a box that is already ticked must leave it at 3. An echo between box and action
	// would show up as a higher count.
	std::vector<Step> const steps = {
		{ "the box ticked", [&] { b.set_active (true); }, true, 1 },
		{ "the action off", [&] { act->set_active (false); }, false, 2 },
		{ "the action on", [&] { act->set_active (true); }, true, 3 },
		{ "the box ticked again", [&] { b.set_active (true); }, true, 3 },
		{ "the box cleared", [&] { b.set_active (false); }, false, 4 },
	};
	for (Step const& s : steps) {
		SCOPED_TRACE (s.what);
		s.act ();
		EXPECT_EQ (b.get_active (), s.expected);
		EXPECT_EQ (act->get_active (), s.expected);
		EXPECT_EQ (action_toggles, s.toggles);
	}
	/* the label is markup */
	Gtk::Label* l = dynamic_cast<Gtk::Label*> (b.get_child ());
	// A button built without a label has no child, and l would be null in the next line.
	ASSERT_NE (l, nullptr);
	// get_text gives the text without its tags; had the label been set as plain text, "<i>" would
	// still be in it.
	EXPECT_EQ (std::string (l->get_text ()), "Use the monitor");
}

/* The undo-history row: the limit switch sets 16 or 0, the spin buttons
 * write their numbers, and every one of its keys changed elsewhere shows. */
TEST_F (OptionRows, UndoOptionsWriteAndFollowTheirThreeKeys)
{
	// A depth of 0 means no limit, so the limit box starts unticked and its spin button greyed.
	VELMOR::Config->set_history_depth (0);
	VELMOR::Config->set_save_history (false);
	VELMOR::Config->set_save_history_depth (20);
	UndoOptions* u = add (new UndoOptions (VELMOR::Config));
	u->set_state_from_config ();
	EXPECT_FALSE (u->limit_undo_button ().get_active ());
	EXPECT_FALSE (u->limit_undo_spin ().is_sensitive ());
	EXPECT_FALSE (u->save_undo_button ().get_active ());
	EXPECT_FALSE (u->save_undo_spin ().is_sensitive ());
	// The saved depth is shown even while its spin button is greyed, so switching saving on does
	// not change the number.
	EXPECT_EQ (u->save_undo_spin ().get_value_as_int (), 20);

	// The whole state expected after a step, not just what the step changes. The steps run on the
	// same row, and each starts from what the one before left.
	struct Step {
		char const* what;
		std::function<void ()> act;
		int depth;
		bool save;
		int save_depth;
		// The limit box is expected to be ticked exactly when the depth is not 0; its spin button
		// is usable in the same cases.
		bool limit_shown, limit_spin_sensitive, save_shown;
	};
	// Ticking the limit goes from 0 to its starting value 16, spinning makes it 40, and clearing
	// goes back to 0 and greys the spin button. A depth of 8 set elsewhere must then tick the box
	// again and keep 8, not start over at 16.
	std::vector<Step> const steps = {
		{ "limit ticked", [&] { u->limit_undo_button ().set_active (true); }, 16, false, 20, true, true, false },
		{ "limit spun", [&] { u->limit_undo_spin ().set_value (40); }, 40, false, 20, true, true, false },
		{ "save ticked", [&] { u->save_undo_button ().set_active (true); }, 40, true, 20, true, true, true },
		{ "save spun", [&] { u->save_undo_spin ().set_value (100); }, 40, true, 100, true, true, true },
		{ "limit cleared", [&] { u->limit_undo_button ().set_active (false); }, 0, true, 100, false, false, true },
		/* made elsewhere, shown through the window */
		{ "depth set elsewhere", [&] { VELMOR::Config->set_history_depth (8); }, 8, true, 100, true, true, true },
		{ "saving off elsewhere", [&] { VELMOR::Config->set_save_history (false); }, 8, false, 100, true, true, false },
		{ "saved depth elsewhere", [&] { VELMOR::Config->set_save_history_depth (7); }, 8, false, 7, true, true, false },
	};
	for (Step const& s : steps) {
		SCOPED_TRACE (s.what);
		s.act ();
		/* announcements of the engine's keys come back through the GUI loop */
		wait_for ([&] {
			// The wait covers the switches, the saved depth and which spin buttons are usable. Its
			// result is dropped, since the comparisons that follow name the exact one that
			// differs.
			return u->limit_undo_button ().get_active () == s.limit_shown && u->save_undo_button ().get_active () == s.save_shown
			       && u->save_undo_spin ().get_value_as_int () == s.save_depth && u->limit_undo_spin ().is_sensitive () == s.limit_spin_sensitive
			       && u->save_undo_spin ().is_sensitive () == s.save;
		}, 2000);
		EXPECT_EQ (u->limit_undo_button ().get_active (), s.limit_shown);
		EXPECT_EQ (u->save_undo_button ().get_active (), s.save_shown);
		EXPECT_EQ (u->save_undo_spin ().get_value_as_int (), s.save_depth);
		EXPECT_EQ (VELMOR::Config->get_history_depth (), s.depth);
		EXPECT_EQ (VELMOR::Config->get_save_history (), s.save);
		EXPECT_EQ (VELMOR::Config->get_save_history_depth (), s.save_depth);
		EXPECT_EQ (u->limit_undo_spin ().is_sensitive (), s.limit_spin_sensitive);
		EXPECT_EQ (u->save_undo_spin ().is_sensitive (), s.save);
		// Without a limit the greyed spin button's number has no meaning, so it is compared only
		// while a limit is set.
		if (s.limit_shown) {
			EXPECT_EQ (u->limit_undo_spin ().get_value_as_int (), s.depth);
		}
	}
	Announcements a ("history-depth");
	u->set_state_from_config ();
	iterate_for (50);
	EXPECT_EQ (a.count, 0);
}

/* The buffering presets: only "Custom" lets the sliders move; a stored
 * preset that no row stands for leaves the list and the sliders as they
 * were, while the sliders still follow their own keys. */
TEST_F (OptionRows, BufferingPresetsGateTheSliders)
{
	// Starts from a preset other than "Custom", so that the first step really has to free the
	// sliders.
	VELMOR::Config->set_buffering_preset (VELMOR::SmallSessionBuffering);
	BufferingOptions* b = add (new BufferingOptions (VELMOR::Config));
	b->set_state_from_config ();
	/* the preset's label is styled as every row's label */
	{
		// Walks the widget tree depth first, since the label lies inside containers the test has
		// no accessor for.
		std::function<Gtk::Label* (Gtk::Widget&)> find = [&] (Gtk::Widget& w) -> Gtk::Label* {
			if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (&w)) {
				// Any other label gives null, on which the loops above go on to the next child.
				return l->get_text () == "Preset:" ? l : nullptr;
			}
			if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
				for (Gtk::Widget* k : c->get_children ()) {
					if (Gtk::Label* l = find (*k)) {
						return l;
					}
				}
			}
			return nullptr;
		};
		Gtk::Label* preset = find (*window);
		ASSERT_NE (preset, nullptr);
		// GTK's resource files can pick widgets by name, so the name decides which style the label
		// gets.
		EXPECT_EQ (std::string (preset->get_name ()), "OptionsLabel");
	}
	auto sliders_sensitive = [b] { return b->playback ().tip_widget ().is_sensitive () && b->capture ().tip_widget ().is_sensitive (); };
	// Not simply the opposite of the test above: with one slider usable and the other greyed,
	// neither of the two holds and the step fails.
	auto sliders_insensitive = [b] { return !b->playback ().tip_widget ().is_sensitive () && !b->capture ().tip_widget ().is_sensitive (); };

	struct Step {
		char const* what;
		std::function<void ()> act;
		int shown;
		bool sensitive;
	};
	// The rows are numbered from 0, with "Custom" as row 3. The unknown presets 7 and -1 are
	// stored once with the sliders free and once with them greyed, to show that they keep either
	// state instead of forcing one.
	std::vector<Step> const steps = {
		{ "Custom chosen", [b] { b->presets ().set_active (3); }, 3, true },
		{ "a preset unknown here, stored elsewhere", [] { VELMOR::Config->set_buffering_preset (VELMOR::BufferingPreset (7)); }, 3, true },
		{ "Large chosen", [b] { b->presets ().set_active (2); }, 2, false },
		{ "unknown again", [] { VELMOR::Config->set_buffering_preset (VELMOR::BufferingPreset (-1)); }, 2, false },
		{ "Medium stored elsewhere", [] { VELMOR::Config->set_buffering_preset (VELMOR::MediumSessionBuffering); }, 1, false },
	};
	for (Step const& s : steps) {
		SCOPED_TRACE (s.what);
		s.act ();
		// After an unknown preset the expected state is already there, so this wait can end at
		// once.
		EXPECT_TRUE (wait_for ([&] { return b->presets ().get_active_row_number () == s.shown && (s.sensitive ? sliders_sensitive () : sliders_insensitive ()); }, 2000));
		// Gives a late announcement time to move the list or the sliders; the two checks that
		// follow would then fail.
		iterate_for (20);
		EXPECT_EQ (b->presets ().get_active_row_number (), s.shown);
		EXPECT_EQ (s.sensitive ? sliders_sensitive () : sliders_insensitive (), true);
	}
	/* the sliders follow their keys whatever the preset */
	VELMOR::Config->set_buffering_preset (VELMOR::BufferingPreset (7));
	VELMOR::Config->set_audio_playback_buffer_seconds (17);
	EXPECT_TRUE (wait_for ([b] { return b->playback ().adjustment ().get_value () == 17; }, 2000));
	// Put back to a known preset, because the engine's options stay for the tests that follow.
	VELMOR::Config->set_buffering_preset (VELMOR::SmallSessionBuffering);
}

/* The video row: a blank line between the server's part and the monitor's
 * heading; the server's entries are written as they are typed and again on
 * Enter (nothing new to announce then), and only count with the advanced
 * set-up on. */
TEST_F (OptionRows, VideoTimelineRowsLayoutAndEntries)
{
	VELMOR::Config->set_video_advanced_setup (false);
	VideoTimelineOptions* v = add (new VideoTimelineOptions (VELMOR::Config));
	v->set_state_from_config ();

	/* what stands on each line of the row's table, by its top edge */
	std::map<int, std::vector<Gtk::Widget*>> lines;
	for (Gtk::Widget* w : v->table.get_children ()) {
		int top = -1;
		// The position is a property of the table's child, asked for through the C call; the list
		// of names must end with NULL.
		gtk_container_child_get (GTK_CONTAINER (v->table.gobj ()), w->gobj (), "top-attach", &top, NULL);
		// Widgets that start on the same row come together; one that spans several rows is listed
		// under its first row only.
		lines[top].push_back (w);
	}
	ASSERT_EQ (lines.size (), 8u);
	// The spacer must stand alone on its line, or the gap would not be empty.
	ASSERT_EQ (lines[4].size (), 1u);
	Gtk::Label* spacer = dynamic_cast<Gtk::Label*> (lines[4].front ());
	ASSERT_NE (spacer, nullptr);
	EXPECT_EQ (std::string (spacer->get_text ()), "");
	// Started at values that fail both checks, so a call that filled in nothing cannot pass. The
	// right edge is the column after the last one covered: 0 to 4 is the whole width.
	guint left = 9, right = 0;
	gtk_container_child_get (GTK_CONTAINER (v->table.gobj ()), GTK_WIDGET (spacer->gobj ()), "left-attach", &left, "right-attach", &right, NULL);
	EXPECT_EQ (left, 0u);
	EXPECT_EQ (right, 4u);
	Gtk::Label* heading = dynamic_cast<Gtk::Label*> (lines[5].front ());
	ASSERT_NE (heading, nullptr);
	EXPECT_EQ (std::string (heading->get_text ()), "Video Monitor");

	// The advanced set-up was turned off above, so the server's entries are greyed to begin with.
	EXPECT_FALSE (v->video_server_url_entry ().is_sensitive ());
	v->video_advanced_setup_button ().set_active (true);
	EXPECT_TRUE (wait_for ([v] { return v->video_server_url_entry ().is_sensitive () && v->video_server_docroot_entry ().is_sensitive (); }, 2000));

	Gtk::Entry& url = v->video_server_url_entry ();
	// Emptied first, so that the text expected after each insertion does not depend on the stored
	// address.
	url.set_text ("");
	int pos = 0;
	url.insert_text ("h", 1, pos);
	EXPECT_EQ (VELMOR::Config->get_video_server_url (), "h") << "written at the first keystroke";
	// pos is 1 after the first insertion, so these 15 characters go behind the "h" and complete
	// the address.
	url.insert_text ("ttp://box:1554/", 15, pos);
	EXPECT_EQ (VELMOR::Config->get_video_server_url (), "http://box:1554/");
	// Lets the announcements of the two insertions pass before the counter below is connected.
	iterate_for (20);
	{
		Announcements a ("video-server-url");
		// The address is already stored from the typing, so Enter hands over an equal value and
		// nothing may be announced.
		url.activate ();
		iterate_for (20);
		EXPECT_EQ (a.count, 0);
	}
	v->custom_quivara_path ().set_text ("");
	EXPECT_EQ (VELMOR::Config->get_quivara_binary (), "");

	/* off again: greyed, the values kept */
	v->video_advanced_setup_button ().set_active (false);
	EXPECT_TRUE (wait_for ([v] { return !v->video_server_url_entry ().is_sensitive () && !v->video_server_docroot_entry ().is_sensitive (); }, 2000));
	// Greying the entries must not reset the option: the address is still there when the advanced
	// set-up is turned on again.
	EXPECT_EQ (VELMOR::Config->get_video_server_url (), "http://box:1554/");
}

namespace {

/* a short 16-bit mono WAV file */
void
write_wav (std::string const& path)
{
	test_support::write_file (path, test_support::silent_wav_bytes (480));
}

} // namespace

/* The metronome row: the built-in sounds lock the two paths; "Browse..."
 * opens the sound-file chooser, whose chosen file becomes the sound; a
 * chooser closed, or confirmed on no file, leaves the sound as it was. */
TEST_F (OptionRows, ClickSoundsFromTheSoundFileChooser)
{
	// Two empty paths stand for the built-in sounds, so the row has to come up with that box
	// ticked.
	VELMOR::Config->set_click_sound ("");
	VELMOR::Config->set_click_emphasis_sound ("");
	ClickOptions* co = add (new ClickOptions (VELMOR::Config));
	co->set_state_from_config ();
	EXPECT_TRUE (co->use_default_click ().get_active ());
	for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*> { &co->click_path_entry (), &co->click_emphasis_path_entry (), &co->click_browse_button (), &co->click_emphasis_browse_button () }) {
		EXPECT_FALSE (w->is_sensitive ());
	}
	// Whether there is an emphasis does not depend on where the sounds come from, so this box
	// stays usable.
	EXPECT_TRUE (co->use_emphasis ().is_sensitive ());
	// Unlocks the paths and the browse buttons. The cases below need this, since a greyed button
	// could not open the chooser.
	co->use_default_click ().set_active (false);
	EXPECT_TRUE (co->click_browse_button ().is_sensitive ());

	std::string const sounds = Glib::build_filename (tmpdir, "clicks");
	g_mkdir_with_parents (sounds.c_str (), 0755);
	std::string const tick = Glib::build_filename (sounds, "tick.wav");
	std::string const tock = Glib::build_filename (sounds, "tock.wav");
	// The files must be there before the chooser is sent to them.
	write_wav (tick);
	write_wav (tock);

	/* what the user does in the chooser once it is up */
	struct Case {
		char const* what;
		Gtk::Button* browse;
		std::function<void (SoundFileChooser&)> in_chooser;
		std::string click, emphasis;
	};
	std::vector<Case> const cases = {
		{ "a file chosen for the click", &co->click_browse_button (), [&] (SoundFileChooser& c) {
			  c.chooser.set_filename (tick);
			  // The chooser takes up the file name only as the main loop runs. Pressing the import
			  // button before a path is reported would confirm with no file selected.
			  ASSERT_TRUE (wait_for ([&c] { return !c.get_paths ().empty (); }, 5000));
			  c.import_button.clicked ();
		  }, tick, "" },
		{ "a file chosen for the emphasis", &co->click_emphasis_browse_button (), [&] (SoundFileChooser& c) {
			  // The click sound chosen before must stay: this button writes the emphasis path
			  // alone.
			  c.chooser.set_filename (tock);
			  ASSERT_TRUE (wait_for ([&c] { return !c.get_paths ().empty (); }, 5000));
			  c.import_button.clicked ();
		  }, tick, tock },
		{ "the chooser closed", &co->click_browse_button (), [&] (SoundFileChooser& c) { c.do_something (Gtk::RESPONSE_CLOSE); }, tick, tock },
		{ "confirmed on a folder", &co->click_browse_button (), [&] (SoundFileChooser& c) {
			  c.chooser.set_current_folder (tmpdir);
			  iterate_for (100);
			  // A folder is not a sound file, so the chooser is confirmed here with nothing to
			  // hand back.
			  c.do_something (Gtk::RESPONSE_OK);
		  }, tick, tock },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		bool seen = false;
		// The timer is set before the button is pressed, because clicked() returns only once the
		// chooser is done; anything written after it would come too late to work the chooser.
		Glib::signal_timeout ().connect ([&] () {
			SoundFileChooser* sfc = test_support::find_toplevel<SoundFileChooser> ([] (SoundFileChooser* w) { return w->get_visible (); });
			if (!sfc) {
				// Returning true keeps the timer going, so it looks again after another 50 ms
				// until the chooser is visible.
				return true;
			}
			seen = true;
			c.in_chooser (*sfc);
			// Returning false removes the timer. It holds references to this turn's variables and
			// must not run again in a later one.
			return false;
		}, 50);
		c.browse->clicked ();
		// Read right after the click. Without it, a button that opened nothing would pass the
		// cases that expect no change.
		EXPECT_TRUE (seen);
		// Both paths are compared every time, so writing a sound to the wrong one of the two is
		// noticed.
		EXPECT_TRUE (wait_for ([&] { return co->click_path_entry ().get_text () == c.click && co->click_emphasis_path_entry ().get_text () == c.emphasis; }, 2000));
		EXPECT_EQ (VELMOR::Config->get_click_sound (), c.click);
		EXPECT_EQ (VELMOR::Config->get_click_emphasis_sound (), c.emphasis);
	}

	/* Enter in a path writes it as typed; the built-in sounds empty both */
	co->click_path_entry ().set_text ("/no/such/click.wav");
	co->click_path_entry ().activate ();
	// The path is stored as it was typed; the row does not ask whether the file exists.
	EXPECT_EQ (VELMOR::Config->get_click_sound (), "/no/such/click.wav");
	co->use_default_click ().set_active (true);
	EXPECT_EQ (VELMOR::Config->get_click_sound (), "");
	// The emphasis still held the second sound from the cases above, so this shows that one box
	// empties both paths.
	EXPECT_EQ (VELMOR::Config->get_click_emphasis_sound (), "");
	EXPECT_TRUE (wait_for ([co] { return co->click_path_entry ().get_text ().empty (); }, 2000));
}

namespace {

/* a mini page filled by its row, as the compound rows fill theirs */
class TwoLabelMiniPage : public OptionEditorMiniPage
{
public:
	TwoLabelMiniPage ()
	{
		// Filled in the constructor, so the table already has its children when the page is added
		// to the editor.
		table.resize (1, 2);
		table.attach (first, 0, 1, 0, 1);
		table.attach (second, 1, 2, 0, 1);
	}
	// This row has no option behind it, so there is nothing to follow here and nothing to fill
	// below.
	void parameter_changed (std::string const&) override {}
	void set_state_from_config () override {}
	// Declared below the constructor yet built before its body runs, so attaching both labels
	// there is in order.
	Gtk::Label first { "first" };
	Gtk::Label second { "second" };
};

/* where a widget is attached in a page's table */
struct Attach {
	// Edges count from 0, and the right one is the column after the last: left 1 and right 3 cover
	// columns 1 and 2.
	guint left = 0, right = 0, top = 0;
};

Attach
attach_of (Gtk::Table& t, Gtk::Widget& w)
{
	Attach a;
	// Only a direct child of the table has these properties. A widget inside a frame must first be
	// traced to its cell with cell_of.
	gtk_container_child_get (GTK_CONTAINER (t.gobj ()), GTK_WIDGET (w.gobj ()), "left-attach", &a.left, "right-attach", &a.right, "top-attach", &a.top, nullptr);
	return a;
}

/* the child of the table that holds `w` */
Gtk::Widget*
cell_of (Gtk::Table& t, Gtk::Widget& w)
{
	Gtk::Widget* c = &w;
	// Climbs until the parent is the table. A widget that is not in this table ends at the top
	// with null, which callers check before they ask for its position.
	while (c && c->get_parent () != &t) {
		c = c->get_parent ();
	}
	return c;
}

} // namespace

/* The structure rows: a caller's widget spans the label and control columns
 * in a highlight frame, its label unshown; a blank is one pixel high in the
 * control column; a mini page spans the whole width; a note under a row
 * spans both columns in italics and opens its link's target. */
TEST_F (OptionRows, WidgetBlankMiniPageAndANotesLink)
{
	// Managed, so the container that takes it in destroys it along with the row.
	Gtk::Button* mine = Gtk::manage (new Gtk::Button ("Mine"));
	WidgetOption* wo = add (new WidgetOption ("widget", "Unshown label", *mine), "Structure rows");
	OptionEditorPage* page = editor->pages ().at ("Structure rows");
	Gtk::Table& t = page->table;
	EXPECT_EQ (&wo->tip_widget (), mine);
	// The result is the outermost widget around the button within the table. If that were the
	// button itself, there would be no frame to highlight.
	Gtk::Widget* cell = cell_of (t, *mine);
	ASSERT_NE (cell, nullptr);
	EXPECT_NE (cell, mine) << "the widget is not in a highlight frame";
	Attach const wa = attach_of (t, *cell);
	EXPECT_EQ (wa.left, 1u);
	EXPECT_EQ (wa.right, 3u);
	wo->highlight ();
	EXPECT_TRUE (wo->highlighted ());
	wo->end_highlight ();
	EXPECT_FALSE (wo->highlighted ());
	// Looks through nested containers as well, so a label hidden away inside the frame would be
	// found too.
	std::function<bool (Gtk::Widget&)> shows_label = [&] (Gtk::Widget& w) {
		if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (&w)) {
			if (l->get_text () == "Unshown label") {
				return true;
			}
		}
		if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
			for (Gtk::Widget* k : c->get_children ()) {
				if (shows_label (*k)) {
					return true;
				}
			}
		}
		return false;
	};
	EXPECT_FALSE (shows_label (t));

	OptionEditorBlank* blank = add (new OptionEditorBlank (), "Structure rows");
	// Asked for the widget itself and not for a cell, so this also shows that a blank lies in the
	// table without a frame.
	Attach const ba = attach_of (t, blank->tip_widget ());
	EXPECT_EQ (ba.left, 2u);
	EXPECT_EQ (ba.right, 3u);
	// Each further row has to stand directly under the one before, with no table line left empty.
	EXPECT_EQ (ba.top, wa.top + 1);
	int bw = 0, bh = 0;
	blank->tip_widget ().get_size_request (bw, bh);
	// Only the height is fixed by the request; the width is read along with it and not checked.
	EXPECT_EQ (bh, 1);
	blank->highlight ();
	EXPECT_FALSE (blank->highlighted ());

	TwoLabelMiniPage* mini = add (new TwoLabelMiniPage (), "Structure rows");
	Attach const ma = attach_of (t, mini->box);
	EXPECT_EQ (ma.left, 0u);
	EXPECT_EQ (ma.right, 3u);
	EXPECT_EQ (ma.top, ba.top + 1);
	// The table lists the child attached last first, so the tip goes on the second label although
	// the first was attached before it.
	EXPECT_EQ (&mini->tip_widget (), &mini->second) << "the tip widget is not the first of its table's children";
	mini->highlight ();
	EXPECT_FALSE (mini->highlighted ());

	/* a note with a link: two table rows, the note in italics spanning both
	 * columns; its link opens through the program's opener */
	std::string const opened = Glib::build_filename (tmpdir, "opened-uri");
	std::string const opener = Glib::build_filename (tmpdir, "opener.sh");
	// The script writes its first argument to a file, without a newline, so the content can be
	// compared with the link as it stands.
	test_support::write_file (opener, "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened + "'\n");
	// The script can be started as a program only with its execute bit set.
	ASSERT_EQ (g_chmod (opener.c_str (), 0755), 0);
	char const* old_opener = getenv ("PRAXEL_URI_OPENER");
	// Copied now, because the text getenv points to may be gone once the variable is set again.
	// The pointer itself is still used below to tell "not set" from "set to nothing".
	std::string const saved_opener = old_opener ? old_opener : "";
	setenv ("PRAXEL_URI_OPENER", opener.c_str (), 1);

	// The number of table rows is also the index of the next free one, counting from 0: the new
	// row lands here and its note one below.
	guint const rows_before = t.property_n_rows ();
	bool on = false;
	BoolOption* noted = new BoolOption ("noted", "Noted", [&] { return on; }, [&] (bool v) { on = v; return true; });
	// Set before the row is added; the end of this test shows that a note set later gets no line.
	noted->set_note ("See <a href=\"https://example.org/manual/noted\">the manual</a>.");
	add (noted, "Structure rows");
	EXPECT_EQ (t.property_n_rows (), rows_before + 2);
	Gtk::Label* note = nullptr;
	for (Gtk::Widget* k : t.get_children ()) {
		Gtk::Label* l = dynamic_cast<Gtk::Label*> (k);
		// get_text leaves out the tags and the link's address, so the note is recognised by what
		// the user reads.
		if (l && l->get_text () == "See the manual.") {
			note = l;
		}
	}
	ASSERT_NE (note, nullptr);
	// Searching backwards from position 0 can match only at the very start, so this asks whether
	// the markup begins with the italics tag.
	EXPECT_EQ (note->get_label ().rfind ("<i>", 0), 0u) << note->get_label ();
	Attach const na = attach_of (t, *note);
	EXPECT_EQ (na.left, 1u);
	EXPECT_EQ (na.right, 3u);
	EXPECT_EQ (na.top, rows_before + 1);
	gboolean handled = FALSE;
	// Sends the signal a click on the link would send. A true answer tells GTK that the link has
	// been dealt with, so its own opener is not used as well.
	g_signal_emit_by_name (note->gobj (), "activate-link", "https://example.org/manual/noted", &handled);
	EXPECT_TRUE (handled);
	// The opener runs in a process of its own, so the test waits. It compares the content too,
	// because the file exists for a moment before it is filled.
	EXPECT_TRUE (wait_for ([&] { return test_support::exists (opened) && test_support::read_file (opened) == "https://example.org/manual/noted"; }, 5000))
	        << (test_support::exists (opened) ? test_support::read_file (opened) : std::string ("(not opened)"));

	/* a note set after the row was added shows nothing */
	guint const rows_late = t.property_n_rows ();
	BoolOption* late = add (new BoolOption ("late", "Late", [] { return false; }, [] (bool) { return true; }), "Structure rows");
	late->set_note ("too late");
	// One line for the row and none for its note.
	EXPECT_EQ (t.property_n_rows (), rows_late + 1);

	// A variable that was not set is removed again instead of being set to empty, which a later
	// reader could take for a value.
	if (old_opener) {
		setenv ("PRAXEL_URI_OPENER", saved_opener.c_str (), 1);
	} else {
		unsetenv ("PRAXEL_URI_OPENER");
	}
}

/* The typed rows' edges: which entry a stored value selects (none for an
 * unmatched value, the first of two equal ones, a missing getter read as the
 * type's zero), and how a spin value is truncated and scaled on its way to
 * the option. */
TEST_F (OptionRows, ComboAndSpinRowsAtTheirEdges)
{
	struct ComboCase {
		char const* what;
		std::function<float ()> get;
		std::vector<float> values;
		// Position of the selected choice, or -1 when none is selected.
		int active;
	};
	// Values are compared exactly: 0.99999 does not select 1. Of two equal choices the earlier one
	// wins, so 2 in the list 1, 2, 2 gives position 1. With no getter the row looks for 0, which
	// is at position 1 of the first list.
	std::vector<ComboCase> const combos = {
		{ "no getter reads 0", nullptr, { 1.f, 0.f, 2.f }, 1 },
		{ "the first of two equal values", [] { return 2.f; }, { 1.f, 2.f, 2.f }, 1 },
		{ "a value near but not equal", [] { return 0.99999f; }, { 1.f, 2.f }, -1 },
		{ "no choices", [] { return 1.f; }, {}, -1 },
	};
	// Runs on through both loops, so every row gets a page of its own.
	int n = 0;
	for (ComboCase const& c : combos) {
		SCOPED_TRACE (c.what);
		std::vector<float> written;
		ComboOption<float>* co = new ComboOption<float> ("combo", "Combo", c.get, [&written] (float v) { written.push_back (v); return true; });
		for (float v : c.values) {
			// The choices are put in before the row is added, so the first filling of the row can
			// already find the stored value among them.
			co->add (v, std::to_string (v));
		}
		add (co, "Combo edges " + std::to_string (n++));
		EXPECT_EQ (co->tip_widget ().get_active_row_number (), c.active);
	}

	struct SpinCase {
		char const* what;
		std::function<OptionEditorComponent* (std::vector<double>&)> make;
		// Each number type makes a different row class, so the case itself casts to the right one
		// and hands out the common spin button.
		std::function<Gtk::SpinButton& (OptionEditorComponent*)> spin;
		double shown;
		double typed;
		double written;
	};
	// The value is cut towards zero, so -2.7 gives -2 and not -3. It is cut before it is scaled:
	// with scale 1000, 2.5 becomes 2 and then 2000, not 2500. Reading divides, so 1500 shows as
	// 1.5. With no getter the value is 0, which the range 3 to 10 lifts to 3.
	std::vector<SpinCase> const spins = {
		{ "int, scale 1: 2.7 writes 2",
		  [] (std::vector<double>& w) { return new SpinOption<int> ("spin", "Spin", [] { return 1; }, [&w] (int v) { w.push_back (v); return true; }, -10, 10, 1, 5); },
		  [] (OptionEditorComponent* c) -> Gtk::SpinButton& { return static_cast<SpinOption<int>*> (c)->tip_widget (); }, 1, 2.7, 2 },
		{ "int, scale 1: -2.7 writes -2",
		  [] (std::vector<double>& w) { return new SpinOption<int> ("spin", "Spin", [] { return 1; }, [&w] (int v) { w.push_back (v); return true; }, -10, 10, 1, 5); },
		  [] (OptionEditorComponent* c) -> Gtk::SpinButton& { return static_cast<SpinOption<int>*> (c)->tip_widget (); }, 1, -2.7, -2 },
		{ "unsigned, scale 1000, one digit: 1500 shows 1.5, 2.5 writes 2000",
		  [] (std::vector<double>& w) { return new SpinOption<unsigned int> ("spin", "Spin", [] { return 1500u; }, [&w] (unsigned int v) { w.push_back (v); return true; }, 0, 10, 1, 5, "s", 1000, 1); },
		  [] (OptionEditorComponent* c) -> Gtk::SpinButton& { return static_cast<SpinOption<unsigned int>*> (c)->tip_widget (); }, 1.5, 2.5, 2000 },
		{ "no getter reads 0, clamped to the lower bound",
		  [] (std::vector<double>& w) { return new SpinOption<double> ("spin", "Spin", nullptr, [&w] (double v) { w.push_back (v); return true; }, 3, 10, 1, 5); },
		  [] (OptionEditorComponent* c) -> Gtk::SpinButton& { return static_cast<SpinOption<double>*> (c)->tip_widget (); }, 3, 4, 4 },
	};
	for (SpinCase const& c : spins) {
		SCOPED_TRACE (c.what);
		std::vector<double> written;
		OptionEditorComponent* row = add (c.make (written), "Spin edges " + std::to_string (n++));
		Gtk::SpinButton& sb = c.spin (row);
		EXPECT_DOUBLE_EQ (sb.get_value (), c.shown);
		// Drops whatever was recorded before the user's change, so the list holds just the answer
		// to the value typed next.
		written.clear ();
		sb.set_value (c.typed);
		// Taking the last element of an empty list is undefined, so the test must stop here if
		// nothing was written.
		ASSERT_FALSE (written.empty ());
		EXPECT_DOUBLE_EQ (written.back (), c.written);
	}
}

/* The action-column row: its name is a page heading with the blank line the
 * other headings have, and the boxes stand indented, in a highlight frame,
 * as every row does. */
TEST_F (OptionRows, ColumnBoxesUnderAPageHeading)
{
	// 5 is 1 + 4, so boxes 0 and 2 start ticked and box 1 does not, as checked further down.
	uint32_t mask = 5;
	ColumVisibilityOption* cv = add (new ColumVisibilityOption ("cols", "Display Action-Buttons", 6, [&] { return mask; }, [&] (uint32_t v) { mask = v; return true; }),
	                                 "Column rows");
	Gtk::Table& t = editor->pages ().at ("Column rows")->table;
	Gtk::Label* heading = nullptr;
	Gtk::Label* spacer = nullptr;
	for (Gtk::Widget* w : t.get_children ()) {
		if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (w)) {
			if (l->get_text () == "Display Action-Buttons") {
				heading = l;
			} else if (l->get_text ().empty ()) {
				spacer = l;
			}
		}
	}
	ASSERT_NE (heading, nullptr);
	ASSERT_NE (spacer, nullptr) << "no blank line above the heading";
	Attach const ha = attach_of (t, *heading);
	Attach const sa = attach_of (t, *spacer);
	EXPECT_EQ (sa.top + 1, ha.top);
	EXPECT_EQ (ha.left, 0u);
	// The heading covers all three columns, while the boxes below start at column 1 and so stand
	// indented.
	EXPECT_EQ (ha.right, 3u);

	Gtk::Widget* cell = cell_of (t, cv->tip_widget ());
	ASSERT_NE (cell, nullptr);
	EXPECT_NE (cell, &cv->tip_widget ()) << "the boxes are not in a highlight frame";
	Attach const ba = attach_of (t, *cell);
	EXPECT_EQ (ba.top, ha.top + 1);
	EXPECT_EQ (ba.left, 1u);
	EXPECT_EQ (ba.right, 3u);
	ASSERT_EQ (cv->buttons ().size (), 6u);
	EXPECT_TRUE (cv->buttons ()[0]->get_active ());
	EXPECT_FALSE (cv->buttons ()[1]->get_active ());
	EXPECT_TRUE (cv->buttons ()[2]->get_active ());
	cv->buttons ()[0]->set_active (false);
	// Clearing box 0 takes 1 away from 5; the bit of box 2 has to stay.
	EXPECT_EQ (mask, 4u);
}

/* Filling a row from the store is not the user's change: no row kind hands
 * its setter anything while it is filled, even where the widget cannot show
 * the stored value (a slider or a spin button clamps it, a fader tops out at
 * its maximum gain), and the widget still follows the store. */
TEST_F (OptionRows, FillingARowWritesNothingBack)
{
	// A small store for one row, with a field for each type of option. It makes no announcements,
	// so the row learns of a new value only when it is filled again.
	struct Stored {
		bool b = false;
		int i = 0;
		float f = 0;
		std::string s;
		// Raised by every call of a setter, even one that hands over the value already stored.
		int writes = 0;
	};
	struct FillCase {
		char const* kind;
		// The setters also store what they are given, so a write-back would not just be counted
		// but would replace the value as well.
		std::function<Option* (Stored&)> make;
		/* the value put in the store before the row is filled again */
		std::function<void (Stored&)> store;
		/* what the widget shows afterwards, as text */
		std::function<std::string (Option*)> shown;
		std::string expected_shown;
	};
	std::string const folder = Glib::build_filename (tmpdir, "fill-folder");
	g_mkdir_with_parents (folder.c_str (), 0755);

	// Some stored values lie outside the widget's range: 5 shows as 10 and -0.0933967 as -0.5. On
	// the logarithmic slider 0.001 is -3, shown as the lower end -2. The fader, given four times
	// the maximum gain, stops at 18.06 dB, a gain of about 8.
	std::vector<FillCase> const cases = {
		{ "BoolOption",
		  [] (Stored& st) { return new BoolOption ("fill-bool", "Bool", [&st] { return st.b; }, [&st] (bool v) { ++st.writes; st.b = v; return true; }); },
		  [] (Stored& st) { st.b = true; },
		  [] (Option* o) { return std::string (static_cast<BoolOption*> (o)->tip_widget ().get_active () ? "on" : "off"); }, "on" },
		{ "BoolComboOption",
		  [] (Stored& st) { return new BoolComboOption ("fill-bool-combo", "Bool", "yes", "no", [&st] { return st.b; }, [&st] (bool v) { ++st.writes; st.b = v; return true; }); },
		  [] (Stored& st) { st.b = true; },
		  [] (Option* o) { return std::string (static_cast<BoolComboOption*> (o)->tip_widget ().get_active_text ()); }, "yes" },
		{ "ComboOption",
		  [] (Stored& st) {
			  ComboOption<int>* co = new ComboOption<int> ("fill-combo", "Combo", [&st] { return st.i; }, [&st] (int v) { ++st.writes; st.i = v; return true; });
			  co->add (0, "zero");
			  // The value 4 stands at position 1, so a row that took the value for a position
			  // would not show "four".
			  co->add (4, "four");
			  return co;
		  },
		  [] (Stored& st) { st.i = 4; },
		  [] (Option* o) { return std::string (static_cast<ComboOption<int>*> (o)->tip_widget ().get_active_text ()); }, "four" },
		{ "ComboStringOption",
		  [] (Stored& st) {
			  ComboStringOption* co = new ComboStringOption ("fill-combo-string", "Combo", [&st] { return st.s; }, [&st] (std::string v) { ++st.writes; st.s = v; return true; });
			  co->set_popdown_strings ({ "QWERTY", "AZERTY" });
			  return co;
		  },
		  [] (Stored& st) { st.s = "AZERTY"; },
		  [] (Option* o) { return std::string (static_cast<ComboStringOption*> (o)->tip_widget ().get_active_text ()); }, "AZERTY" },
		{ "SpinOption below its range",
		  [] (Stored& st) { return new SpinOption<int> ("fill-spin", "Spin", [&st] { return st.i; }, [&st] (int v) { ++st.writes; st.i = v; return true; }, 10, 200, 1, 10); },
		  [] (Stored& st) { st.i = 5; },
		  [] (Option* o) { return std::to_string (static_cast<SpinOption<int>*> (o)->tip_widget ().get_value_as_int ()); }, "10" },
		{ "HSliderOption above its range",
		  [] (Stored& st) { return new HSliderOption ("fill-slider", "Slider", [&st] { return st.f; }, [&st] (float v) { ++st.writes; st.f = v; return true; }, -50, -0.5, 0.1, 1); },
		  [] (Stored& st) { st.f = -0.0933967f; },
		  [] (Option* o) { char b[16]; snprintf (b, sizeof b, "%.1f", static_cast<HSliderOption*> (o)->adjustment ().get_value ()); return std::string (b); }, "-0.5" },
		{ "HSliderOption, logarithmic",
		  [] (Stored& st) { return new HSliderOption ("fill-log-slider", "Slider", [&st] { return st.f; }, [&st] (float v) { ++st.writes; st.f = v; return true; }, -2, 0, 0.1, 1, 1, true); },
		  [] (Stored& st) { st.f = 0.001f; },
		  [] (Option* o) { char b[16]; snprintf (b, sizeof b, "%.1f", static_cast<HSliderOption*> (o)->adjustment ().get_value ()); return std::string (b); }, "-2.0" },
		{ "FaderOption above its maximum gain",
		  [] (Stored& st) { return new FaderOption ("fill-fader", "Fader", [&st] { return st.f; }, [&st] (float v) { ++st.writes; st.f = v; return true; }); },
		  [] (Stored& st) { st.f = 4.f * float (VELMOR::Config->get_max_gain ()); },
		  [] (Option* o) { return std::string (static_cast<FaderOption*> (o)->db_display ().get_text ()); }, "18.06" },
		{ "EntryOption",
		  [] (Stored& st) { return new EntryOption ("fill-entry", "Entry", [&st] { return st.s; }, [&st] (std::string v) { ++st.writes; st.s = v; return true; }); },
		  [] (Stored& st) { st.s = "typed elsewhere"; },
		  [] (Option* o) { return std::string (static_cast<EntryOption*> (o)->tip_widget ().get_text ()); }, "typed elsewhere" },
		{ "DirectoryOption",
		  [] (Stored& st) { return new DirectoryOption ("fill-folder", "Folder", [&st] { return st.s; }, [&st] (std::string v) { ++st.writes; st.s = v; return true; }); },
		  [&folder] (Stored& st) { st.s = folder; },
		  [] (Option* o) { return std::string (static_cast<DirectoryOption*> (o)->tip_widget ().get_current_folder ()); }, folder },
		{ "ClockOption",
		  [] (Stored& st) {
			  ClockOption* co = new ClockOption ("fill-clock", "Offset", [&st] { return st.s; }, [&st] (std::string v) { ++st.writes; st.s = v; return true; });
			  co->set_session (session);
			  return co;
		  },
		  [] (Stored& st) { st.s = " 00:00:03:00"; },
		  [] (Option* o) { return std::to_string (static_cast<ClockOption*> (o)->clock ().last_when ().samples () / session->sample_rate ()); }, "3" },
	};

	int n = 0;
	for (FillCase const& c : cases) {
		SCOPED_TRACE (c.kind);
		/* each row's store outlives the row, which the editor owns */
		Stored* st = new Stored;
		Option* row = add (c.make (*st), "Fill " + std::to_string (n++));
		// A first filling with the starting values, so that the second has to move the widget,
		// which is when an unwanted write would happen.
		row->set_state_from_config ();
		c.store (*st);
		// Nothing has announced the new value, so whatever the widget shows afterwards comes from
		// this call.
		row->set_state_from_config ();
		/* some widgets answer from the main loop (a folder chooser) */
		EXPECT_TRUE (wait_for ([&] { return c.shown (row) == c.expected_shown; }, 2000)) << c.shown (row);
		// A folder chooser may report its new folder later from the main loop; the count is read
		// after that has had time to arrive.
		iterate_for (50);
		EXPECT_EQ (st->writes, 0) << "filling the row wrote its option";
	}
}

/* The waveform clip level's default lies above its slider's range: opening
 * its row keeps the stored level, in the store and in the option file. */
TEST_F (OptionRows, ClipLevelAboveTheSliderIsKeptWhenShown)
{
	/* the default, which the option file leaves out (it is saved by way of
	 * another level, so that the store has something to save) */
	ui ().set_waveform_clip_level (-3);
	ui ().set_waveform_clip_level (-0.0933967);
	ui ().save_state ();
	// Taken after the save, to compare with the same lookup at the end. It is empty when the file
	// holds no entry for the level.
	std::string const before = value_in_file (ui_file (), "waveform-clip-level");

	// Connected after the level has been set above, so that those two changes are not counted.
	Announcements a ("waveform-clip-level");
	ClipLevelOptions* clip = add (new ClipLevelOptions ());
	clip->set_state_from_config ();
	iterate_for (50);
	// -0.0933967 is above the top of the slider, so the slider stands at -0.5 while the store
	// keeps its own number. The two are meant to differ here.
	EXPECT_NEAR (clip->adjustment ().get_value (), -0.5, 1e-9) << "the slider shows its top";
	EXPECT_DOUBLE_EQ (ui ().get_waveform_clip_level (), -0.0933967);
	EXPECT_EQ (a.count, 0);
	ui ().save_state ();
	// Saved again with the row open: a level written back by the row would now appear in the file
	// as another value.
	EXPECT_EQ (value_in_file (ui_file (), "waveform-clip-level"), before);
}

/* The undo rows filled from what the configuration holds write nothing back:
 * not the 16 a ticked limit starts at, nor a depth their spin buttons (up to
 * 512) cannot show. */
TEST_F (OptionRows, UndoRowsFilledWriteNothingBack)
{
	struct Stored {
		char const* what;
		int depth;
		bool save;
		int save_depth;
	};
	// With 100 stored the limit box has to be ticked, and the tick's starting value of 16 must not
	// replace the 100. 1000 and 900 are beyond 512, so a spin button writing back what it shows
	// would lower both.
	std::vector<Stored> const cases = {
		{ "a limit the box turns on for", 100, true, 20 },
		{ "depths beyond the spin buttons", 1000, true, 900 },
		{ "no limit", 0, false, 7 },
	};
	int n = 0;
	for (Stored const& c : cases) {
		SCOPED_TRACE (c.what);
		VELMOR::Config->set_history_depth (c.depth);
		VELMOR::Config->set_save_history (c.save);
		VELMOR::Config->set_save_history_depth (c.save_depth);
		// Lets the announcements of the three settings pass before the counters are connected.
		iterate_for (20);
		// One counter for each key; they go away at the end of the turn, before the next case
		// changes the same keys.
		Announcements depth ("history-depth"), save ("save-history"), save_depth ("save-history-depth");
		UndoOptions* u = add (new UndoOptions (VELMOR::Config), "Undo fill " + std::to_string (n++));
		u->set_state_from_config ();
		iterate_for (50);
		EXPECT_EQ (VELMOR::Config->get_history_depth (), c.depth);
		EXPECT_EQ (VELMOR::Config->get_save_history (), c.save);
		EXPECT_EQ (VELMOR::Config->get_save_history_depth (), c.save_depth);
		// A count cannot be negative, so a sum of 0 means that none of the three keys was
		// announced.
		EXPECT_EQ (depth.count + save.count + save_depth.count, 0);
		// The limit box has no option of its own; it is on whenever the stored depth is not 0.
		EXPECT_EQ (u->limit_undo_button ().get_active (), c.depth != 0);
		EXPECT_EQ (u->save_undo_button ().get_active (), c.save);
	}
	// The same starting values as in the other undo test, so the large depths do not stay in the
	// configuration that the tests share.
	VELMOR::Config->set_history_depth (0);
	VELMOR::Config->set_save_history (false);
	VELMOR::Config->set_save_history_depth (20);
}

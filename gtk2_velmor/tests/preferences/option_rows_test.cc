/* The option editor and its rows with real widgets: every row kind writes its
 * option to the store and to the option file, follows a change made
 * elsewhere, and announces nothing when it writes what is stored; bad
 * entries keep the stored value; the keyword search. */

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/window.h>
#include <gtest/gtest.h>

#include "../common/program_fixture.h"
#include "../common/test_support.h"

#include "zelt/configuration.h"
#include "zelt/xml.h"

#include "velmor/backend/audioengine.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/util/utils.h"

#include "config/ui_config.h"

#include "preferences/editor/option_editor_container.h"
#include "preferences/editor/option_editor_page.h"
#include "preferences/options/bool_combo_option.h"
#include "preferences/options/bool_option.h"
#include "preferences/options/clock_option.h"
#include "preferences/options/combo_option.h"
#include "preferences/options/combo_string_option.h"
#include "preferences/options/entry_option.h"
#include "preferences/options/fader_option.h"
#include "preferences/options/hslider_option.h"
#include "preferences/options/option_editor_heading.h"
#include "preferences/options/rc_action_button.h"
#include "preferences/options/rc_config_display.h"
#include "preferences/options/spin_option.h"

using program_fixture::iterate_for;
using program_fixture::wait_for;

namespace {

std::string tmpdir;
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
	if (!tree.read (path) || !tree.root ()) {
		return std::string ();
	}
	std::function<std::string (XMLNode const&)> find = [&] (XMLNode const& n) -> std::string {
		std::string name, value;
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
	if (a == b) {
		return true;
	}
	char* ea = nullptr;
	char* eb = nullptr;
	double const da = strtod (a.c_str (), &ea);
	double const db = strtod (b.c_str (), &eb);
	return !a.empty () && !b.empty () && *ea == '\0' && *eb == '\0' && std::abs (da - db) < 1e-6;
}

std::string
ui_file ()
{
	return Glib::build_filename (VELMOR::user_config_directory (), "ui_config");
}

/* counts the announcements of one key by both stores */
struct Announcements {
	std::string key;
	int count = 0;
	sigc::connection ui_connection;
	ZELT::ScopedConnection rc_connection;
	explicit Announcements (std::string const& k)
		: key (k)
	{
		ui_connection = ui ().ParameterChanged.connect ([this] (std::string const& p) { if (p == key) ++count; });
		VELMOR::Config->ParameterChanged.connect_same_thread (rc_connection, [this] (std::string p) { if (p == key) ++count; });
	}
	~Announcements () { ui_connection.disconnect (); }
};

class OptionRows : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::make_home ("praxel-option-rows", tmpdir));
		setenv ("VELMOR_CONFIG_PATH", PRAXEL_BUILD_DIR "/etc/praxel", 1);
		setenv ("VELMOR_DATA_PATH", PRAXEL_BUILD_DIR "/share/praxel", 1);
		test_support::init_gtk_main ("option_rows_tests");
		ASSERT_TRUE (program_fixture::init_libraries ());
		VELMOR::AudioEngine* engine = nullptr;
		ASSERT_TRUE (program_fixture::start_dummy_engine ("praxel-option-rows-test", engine));
		session = program_fixture::new_session (tmpdir);
		UIConfiguration::build_metadata ();
	}

	static void TearDownTestSuite ()
	{
		delete session;
		session = nullptr;
		program_fixture::stop_and_remove_home (tmpdir);
	}

protected:
	void SetUp () override
	{
		window.reset (new Gtk::Window);
		editor.reset (new OptionEditorContainer (VELMOR::Config));
		ui_connection = ui ().ParameterChanged.connect ([this] (std::string const& p) { editor->parameter_changed (p); });
		window->add (*editor);
		window->show_all ();
	}

	void TearDown () override
	{
		ui_connection.disconnect ();
		window->remove ();
		editor.reset ();
		window.reset ();
	}

	/* the row added to a page of its own and shown */
	template <typename R>
	R* add (R* row, std::string const& page = "Rows")
	{
		editor->add_option (page, row);
		window->show_all ();
		iterate_for (10);
		return row;
	}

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
	struct Case {
		char const* kind;
		char const* key;
		bool gui_store;
		std::function<OptionEditorComponent* ()> make;
		/* the user's change, through the widget */
		std::function<void (OptionEditorComponent*)> user_change;
		/* what the store holds after it, as text */
		std::function<std::string ()> stored;
		std::string expected_stored;
		/* a change made elsewhere, and what the widget then shows */
		std::function<void ()> outside_change;
		std::function<std::string (OptionEditorComponent*)> shown;
		std::string expected_shown;
	};

	std::vector<Case> cases = {
		{ "BoolOption", "show-region-name", true,
		  [] { return new BoolOption ("show-region-name", "Show Region Names", [] { return ui ().get_show_region_name (); }, [] (bool v) { return ui ().set_show_region_name (v); }); },
		  [] (OptionEditorComponent* c) { static_cast<BoolOption*> (c)->tip_widget ().set_active (!ui ().get_show_region_name ()); },
		  [] { return std::string (ui ().get_show_region_name () ? "1" : "0"); }, "0",
		  [] { ui ().set_show_region_name (true); },
		  [] (OptionEditorComponent* c) { return std::string (static_cast<BoolOption*> (c)->tip_widget ().get_active () ? "1" : "0"); }, "1" },
		{ "EntryOption", "freesound-dir", true,
		  [] { return new EntryOption ("freesound-dir", "Cache", [] { return ui ().get_freesound_dir (); }, [] (std::string v) { return ui ().set_freesound_dir (v); }); },
		  [] (OptionEditorComponent* c) {
			  Gtk::Entry& e = static_cast<EntryOption*> (c)->tip_widget ();
			  e.set_text ("/tmp/sounds");
			  e.activate ();
		  },
		  [] { return ui ().get_freesound_dir (); }, "/tmp/sounds",
		  [] { ui ().set_freesound_dir ("/tmp/other"); },
		  [] (OptionEditorComponent* c) { return std::string (static_cast<EntryOption*> (c)->tip_widget ().get_text ()); }, "/tmp/other" },
		{ "ComboOption", "vertical-region-gap", true,
		  [] {
			  ComboOption<unsigned int>* co = new ComboOption<unsigned int> ("vertical-region-gap", "Gap", [] { return ui ().get_vertical_region_gap (); }, [] (unsigned int v) { return ui ().set_vertical_region_gap (v); });
			  co->add (0, "None");
			  co->add (2, "Small");
			  co->add (4, "Large");
			  return co;
		  },
		  [] (OptionEditorComponent* c) { static_cast<ComboOption<unsigned int>*> (c)->tip_widget ().set_active (1); },
		  [] { return std::to_string (ui ().get_vertical_region_gap ()); }, "2",
		  [] { ui ().set_vertical_region_gap (0); },
		  [] (OptionEditorComponent* c) { return std::string (static_cast<ComboOption<unsigned int>*> (c)->tip_widget ().get_active_text ()); }, "None" },
		{ "ComboStringOption", "vkeybd-layout", true,
		  [] {
			  ComboStringOption* co = new ComboStringOption ("vkeybd-layout", "Layout", [] { return ui ().get_vkeybd_layout (); }, [] (std::string v) { return ui ().set_vkeybd_layout (v); });
			  co->set_popdown_strings ({ "QWERTY", "AZERTY", "QWERTY Single" });
			  return co;
		  },
		  [] (OptionEditorComponent* c) { static_cast<ComboStringOption*> (c)->tip_widget ().set_active (1); },
		  [] { return ui ().get_vkeybd_layout (); }, "AZERTY",
		  [] { ui ().set_vkeybd_layout ("QWERTY"); },
		  [] (OptionEditorComponent* c) { return std::string (static_cast<ComboStringOption*> (c)->tip_widget ().get_active_text ()); }, "QWERTY" },
		{ "BoolComboOption", "show-region-gain", true,
		  [] { return new BoolComboOption ("show-region-gain", "Gain", "in all modes", "only in Draw mode", [] { return ui ().get_show_region_gain (); }, [] (bool v) { return ui ().set_show_region_gain (v); }); },
		  [] (OptionEditorComponent* c) { static_cast<BoolComboOption*> (c)->tip_widget ().set_active (1); },
		  [] { return std::string (ui ().get_show_region_gain () ? "1" : "0"); }, "1",
		  [] { ui ().set_show_region_gain (false); },
		  [] (OptionEditorComponent* c) { return std::string (static_cast<BoolComboOption*> (c)->tip_widget ().get_active_text ()); }, "only in Draw mode" },
		{ "SpinOption", "snap-threshold", true,
		  [] { return new SpinOption<unsigned int> ("snap-threshold", "Snap", [] { return ui ().get_snap_threshold (); }, [] (unsigned int v) { return ui ().set_snap_threshold (v); }, 10, 200, 1, 10, "", 1, 0); },
		  [] (OptionEditorComponent* c) { static_cast<SpinOption<unsigned int>*> (c)->tip_widget ().set_value (77); },
		  [] { return std::to_string (ui ().get_snap_threshold ()); }, "77",
		  [] { ui ().set_snap_threshold (150); },
		  [] (OptionEditorComponent* c) { return std::to_string (static_cast<SpinOption<unsigned int>*> (c)->tip_widget ().get_value_as_int ()); }, "150" },
		{ "HSliderOption", "timeline-item-gradient-depth", true,
		  [] { return new HSliderOption ("timeline-item-gradient-depth", "Depth", [] { return ui ().get_timeline_item_gradient_depth (); }, [] (float v) { return ui ().set_timeline_item_gradient_depth (v); }, 0, 1, 0.05, 10, 1, false); },
		  [] (OptionEditorComponent* c) { static_cast<HSliderOption*> (c)->adjustment ().set_value (0.75); },
		  [] { return std::to_string (ui ().get_timeline_item_gradient_depth ()); }, std::to_string (0.75f),
		  [] { ui ().set_timeline_item_gradient_depth (0.25f); },
		  [] (OptionEditorComponent* c) { return std::to_string (float (static_cast<HSliderOption*> (c)->adjustment ().get_value ())); }, std::to_string (0.25f) },
		{ "FaderOption", "solo-mute-gain", false,
		  [] { return new FaderOption ("solo-mute-gain", "Cut", [] { return VELMOR::Config->get_solo_mute_gain (); }, [] (float v) { return VELMOR::Config->set_solo_mute_gain (v); }); },
		  [] (OptionEditorComponent* c) {
			  Gtk::Entry& e = static_cast<FaderOption*> (c)->db_display ();
			  e.set_text ("-6");
			  e.activate ();
		  },
		  [] { char b[32]; snprintf (b, sizeof b, "%.1f", 20 * log10 (VELMOR::Config->get_solo_mute_gain ())); return std::string (b); }, "-6.0",
		  [] { VELMOR::Config->set_solo_mute_gain (0.1f); },
		  [] (OptionEditorComponent* c) { return std::string (static_cast<FaderOption*> (c)->db_display ().get_text ()); }, "-20.00" },
	};

	for (Case& c : cases) {
		SCOPED_TRACE (c.kind);
		OptionEditorComponent* row = add (c.make (), std::string ("Kind ") + c.kind);

		c.user_change (row);
		iterate_for (20);
		EXPECT_EQ (c.stored (), c.expected_stored);

		/* the option file holds it once the store is saved */
		if (c.gui_store) {
			ui ().save_state ();
			EXPECT_TRUE (same_value (value_in_file (ui_file (), c.key), c.stored ())) << value_in_file (ui_file (), c.key);
		} else {
			VELMOR::Config->save_state ();
			EXPECT_FALSE (value_in_file (VELMOR::Config->user_config_file (), c.key).empty ());
		}

		c.outside_change ();
		/* engine announcements reach the rows through the GUI loop */
		EXPECT_TRUE (wait_for ([&] { return c.shown (row) == c.expected_shown; }, 2000)) << c.shown (row);

		Announcements a (c.key);
		row->set_state_from_config ();
		iterate_for (20);
		EXPECT_EQ (a.count, 0) << "reloading a row writes nothing new";
	}
}

/* Entries that are no value keep the stored value, and show it again. */
TEST_F (OptionRows, BadEntriesKeepTheStoredValue)
{
	VELMOR::Config->set_solo_mute_gain (0.5f);
	FaderOption* fader = add (new FaderOption ("solo-mute-gain", "Cut", [] { return VELMOR::Config->get_solo_mute_gain (); }, [] (float v) { return VELMOR::Config->set_solo_mute_gain (v); }));

	session->config.set_slave_timecode_offset (" 00:00:01:00");
	ClockOption* clock = new ClockOption ("slave-timecode-offset", "Offset", [] { return session->config.get_slave_timecode_offset (); }, [] (std::string v) { return session->config.set_slave_timecode_offset (v); });
	clock->set_session (session);
	add (clock);
	VELMOR::samplepos_t const one_second = clock->clock ().last_when ().samples ();
	ASSERT_GT (one_second, 0);

	/* a stored gain of 0 under a logarithmic slider */
	VELMOR::Config->set_ltc_output_volume (0.f);
	HSliderOption* slider = add (new HSliderOption ("ltcvol", "LTC", [] { return VELMOR::Config->get_ltc_output_volume (); }, [] (float v) { return VELMOR::Config->set_ltc_output_volume (v); }, -50, 0, .5, 5, .05, true));

	struct Case {
		char const* what;
		std::function<void ()> enter;
		std::function<bool ()> old_value_stays;
	};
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
	EXPECT_NEAR (VELMOR::Config->get_ltc_output_volume (), 0.1f, 1e-4);
}

TEST_F (OptionRows, StructureRowsAndNotes)
{
	OptionEditorHeading* h = new OptionEditorHeading ("Heading");
	h->set_note ("a note");
	add (h, "Structure");
	OptionEditorPage* page = editor->pages ().at ("Structure");
	/* the blank line, the heading and the note */
	EXPECT_EQ (page->table.property_n_rows (), 4u);

	RcConfigDisplay* d = add (new RcConfigDisplay ("x", "Paths", [] { return std::string ("a:b:c"); }, ':'), "Structure");
	EXPECT_EQ (d->text (), "a\nb\nc");
	RcConfigDisplay* plain = add (new RcConfigDisplay ("x", "Paths", [] { return std::string ("a:b:c"); }, '\0'), "Structure");
	EXPECT_EQ (plain->text (), "a:b:c");

	int pressed = 0;
	RcActionButton* b = add (new RcActionButton ("Press", [&] { ++pressed; }), "Structure");
	b->button ().clicked ();
	EXPECT_EQ (pressed, 1);
	/* rows without a frame do nothing when highlighted */
	b->highlight ();
	EXPECT_FALSE (b->highlighted ());
}

TEST_F (OptionRows, BoolOptionRefusedByItsSetterTurnsBack)
{
	bool stored = true;
	BoolOption* bo = add (new BoolOption ("x", "X", [&] { return stored; }, [] (bool) { return false; }));
	ASSERT_TRUE (bo->tip_widget ().get_active ());
	bo->tip_widget ().set_active (false);
	EXPECT_TRUE (bo->tip_widget ().get_active ());
}

TEST_F (OptionRows, EntryFiltersCharacters)
{
	std::string stored;
	EntryOption* e = add (new EntryOption ("n", "Note", [&] { return stored; }, [&] (std::string s) { stored = s; return true; }));
	e->set_valid_chars ("ABCDEFG#1234567890");
	int pos = 0;
	e->tip_widget ().insert_text ("c#4x", 4, pos);
	EXPECT_EQ (e->tip_widget ().get_text (), "#4");
	EntryOption* take = add (new EntryOption ("t", "Take", [&] { return stored; }, [&] (std::string s) { stored = s; return true; }));
	take->set_invalid_chars (".");
	pos = 0;
	take->tip_widget ().insert_text ("a.b.c", 5, pos);
	EXPECT_EQ (take->tip_widget ().get_text (), "abc");
}

TEST_F (OptionRows, PageTreeAndCurrentPage)
{
	std::string v;
	add (new EntryOption ("a", "A", [&] { return v; }, [&] (std::string) { return false; }), "Appearance/Editor");
	add (new EntryOption ("b", "B", [&] { return v; }, [&] (std::string) { return false; }), "Appearance");
	/* the parent row made for the subpage gets the parent's page */
	editor->set_current_page ("Appearance");
	EXPECT_EQ (editor->current_page (), "Appearance");
	EXPECT_EQ (editor->notebook ().get_nth_page (editor->notebook ().get_current_page ()), &editor->pages ().at ("Appearance")->box);
	editor->set_current_page ("Appearance/Editor");
	EXPECT_EQ (editor->current_page (), "Editor");
	/* a path no page has changes nothing */
	editor->set_current_page ("Nowhere");
	EXPECT_EQ (editor->current_page (), "Editor");
}

/* The keyword search: all terms must be found, results in the byte order of
 * the page paths, Enter again cycles, nothing found greys the entry. */
TEST_F (OptionRows, KeywordSearchFindsCyclesAndGreys)
{
	static std::vector<std::string> midi_kw = { "MIDI", "PORT" };
	static std::vector<std::string> meter_kw = { "METER", "PEAK" };
	static std::vector<std::string> both_kw = { "MIDI", "METER" };
	std::string v;
	auto row = [&] (std::vector<std::string> const& kw) {
		EntryOption* e = new EntryOption ("k", "K", [&] { return v; }, [&] (std::string) { return false; });
		e->set_metadata (kw);
		return e;
	};
	OptionEditorComponent* b_midi = add (row (midi_kw), "B");
	OptionEditorComponent* a_both = add (row (both_kw), "A");
	OptionEditorComponent* c_meter = add (row (meter_kw), "C");
	add (new OptionEditorHeading ("MIDI"), "A");

	struct Case {
		char const* text;
		std::vector<OptionEditorComponent*> visits;
	};
	std::vector<Case> cases = {
		{ "mid", { a_both, b_midi, a_both } },
		{ "midi meter", { a_both, a_both } },
		{ "eak", { c_meter } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.text);
		editor->search_entry ().set_text (c.text);
		for (OptionEditorComponent* expected : c.visits) {
			editor->search ();
			EXPECT_EQ (editor->highlighted (), expected);
			EXPECT_TRUE (expected->highlighted ());
		}
	}

	editor->search_entry ().set_text ("nothing-like-it");
	editor->search ();
	EXPECT_EQ (editor->search_results (), nullptr);
	EXPECT_FALSE (editor->search_entry ().get_sensitive ());
	EXPECT_TRUE (wait_for ([&] { return editor->search_entry ().get_sensitive (); }, 2000));
	EXPECT_EQ (editor->search_entry ().get_text (), "nothing-like-it");
}

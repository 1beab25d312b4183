/* Session Properties on a real session: its pages, the file-format rule of
 * FLAC, the take name, the pull-up row, the search paths (edits kept when
 * the window closes, folders named with ':'), and what "Use these settings
 * as defaults" writes. */

#include <memory>
#include <string>
#include <vector>

#include <glibmm/miscutils.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>
#include <gtest/gtest.h>

#include "../common/program_fixture.h"
#include "../common/test_support.h"

#include "velmor/backend/audioengine.h"
#include "velmor/config/session_configuration.h"
#include "velmor/session/search_path_list.h"
#include "velmor/session/session.h"
#include "velmor/util/filesystem_paths.h"

#include "preferences/editor/option_editor_page.h"
#include "editing/dialogs/scale_box.h"
#include "velmor/music/musical_mode.h"
#include "widgets/velmor_dropdown.h"
#include "preferences/options/bool_option.h"
#include "preferences/options/combo_option.h"
#include "preferences/options/entry_option.h"
#include "preferences/session/search_path_option.h"
#include "preferences/session/session_option_editor.h"

#include "session_option_row.h"

using program_fixture::iterate_for;
using program_fixture::wait_for;

namespace {

std::string tmpdir;
VELMOR::Session* session = nullptr;

template <typename T>
T*
row_of (SessionOptionEditor& e, std::string const& page, std::string const& id)
{
	return preferences_test::session_option_row<T> (e, page, id);
}

class SessionProperties : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::start_bare_session ("praxel-session-props", "session_properties_tests", "praxel-session-props-test", tmpdir, session));
	}

	static void TearDownTestSuite () { program_fixture::stop_bare_session (tmpdir, session); }

protected:
	std::unique_ptr<SessionOptionEditor> open ()
	{
		std::unique_ptr<SessionOptionEditor> e (new SessionOptionEditor (session));
		e->show_all ();
		iterate_for (20);
		return e;
	}
};

} // namespace

TEST_F (SessionProperties, PagesInOrderAndTimecodeFirst)
{
	std::unique_ptr<SessionOptionEditor> e = open ();
	EXPECT_EQ (e->current_page (), "Timecode");
	std::vector<std::string> names;
	for (Gtk::TreeModel::Row r : e->treeview ().get_model ()->children ()) {
		Glib::ustring n;
		r.get_value (0, n);
		names.push_back (n);
	}
	EXPECT_EQ (names, (std::vector<std::string>{ "Timecode", "Sync", "Fades", "Media", "Locations", "Filenames", "Monitoring", "Meterbridge", "MIDI", "Scale & Tuning", "Misc" }));
}

/* A FLAC session never keeps floating-point samples; other file types offer
 * them again. */
TEST_F (SessionProperties, FlacOffersIntegerFormatsOnly)
{
	session->config.set_native_file_header_format (VELMOR::HeaderFormat (1));
	session->config.set_native_file_data_format (VELMOR::SampleFormat (0));
	std::unique_ptr<SessionOptionEditor> e = open ();
	ComboOption<VELMOR::SampleFormat>* sf = e->sample_format_option ();
	ASSERT_NE (sf, nullptr);
	EXPECT_EQ (sf->choices ().size (), 3u);

	struct Case {
		int header;
		int stored_before;
		int stored_after;
		size_t choices;
	};
	for (Case const& c : std::vector<Case>{ { 9, 0, 1, 2 }, { 1, 1, 1, 3 }, { 9, 2, 2, 2 } }) {
		session->config.set_native_file_data_format (VELMOR::SampleFormat (c.stored_before));
		session->config.set_native_file_header_format (VELMOR::HeaderFormat (c.header));
		EXPECT_TRUE (wait_for ([&] { return sf->choices ().size () == c.choices; }, 2000)) << c.header;
		EXPECT_TRUE (wait_for ([&] { return int (session->config.get_native_file_data_format ()) == c.stored_after; }, 2000)) << c.header;
		/* the row shows the stored format among its choices */
		EXPECT_TRUE (wait_for ([&] {
			int const r = sf->tip_widget ().get_active_row_number ();
			return r >= 0 && int (sf->choices ()[r]) == c.stored_after;
		}, 2000)) << c.header;
	}
	session->config.set_native_file_header_format (VELMOR::HeaderFormat (1));
}

TEST_F (SessionProperties, TakeNameFollowsItsSwitchAndDropsDots)
{
	session->config.set_track_name_take (false);
	std::unique_ptr<SessionOptionEditor> e = open ();
	EntryOption* take = e->take_name_option ();
	ASSERT_NE (take, nullptr);
	EXPECT_FALSE (take->tip_widget ().get_sensitive ());
	session->config.set_track_name_take (true);
	EXPECT_TRUE (wait_for ([&] { return take->tip_widget ().get_sensitive (); }, 2000));
	int pos = 0;
	take->tip_widget ().set_text ("");
	take->tip_widget ().insert_text ("a.b.c", 5, pos);
	take->tip_widget ().activate ();
	EXPECT_EQ (session->config.get_take_name (), "abc");
}

TEST_F (SessionProperties, PullUpIsRightFromTheStart)
{
	/* the engine's own transport is the master and external sync is on:
	 * the row is greyed out as soon as the window is built */
	session->config.set_external_sync (true);
	std::unique_ptr<SessionOptionEditor> e = open ();
	ASSERT_NE (e->pullup_option (), nullptr);
	EXPECT_FALSE (e->pullup_option ()->tip_widget ().get_sensitive ());
	session->config.set_external_sync (false);
	EXPECT_TRUE (wait_for ([&] { return e->pullup_option ()->tip_widget ().get_sensitive (); }, 2000));
}

/* A folder edited in its line is kept when the window closes; a folder
 * named with ':' is one folder when read back. */
TEST_F (SessionProperties, SearchPathEditsAreKeptAndColonsSurvive)
{
	session->config.set_audio_search_path (VELMOR::join_search_path_list ({ "/data/one", "/data/two" }));
	{
		std::unique_ptr<SessionOptionEditor> e = open ();
		e->set_current_page ("Locations");
		SearchPathOption* sp = row_of<SearchPathOption> (*e, "Locations", "audio-search-path");
		ASSERT_NE (sp, nullptr);
		ASSERT_EQ (sp->paths ().size (), 2u);
		SearchPathOption::PathEntry* second = sp->paths ().back ();
		second->grab_focus ();
		second->set_text ("/data/edited");
		/* the focus goes elsewhere, then the window closes */
		sp->paths ().front ()->grab_focus ();
		iterate_for (20);
		e->hide ();
	}
	EXPECT_EQ (VELMOR::split_search_path_list (session->config.get_audio_search_path ()), (std::vector<std::string>{ "/data/one", "/data/edited" }));

	{
		std::unique_ptr<SessionOptionEditor> e = open ();
		SearchPathOption* sp = row_of<SearchPathOption> (*e, "Locations", "audio-search-path");
		ASSERT_NE (sp, nullptr);
		sp->path_chosen ("/media/Take:1");
		/* an empty answer of the chooser adds nothing */
		sp->path_chosen ("");
		EXPECT_EQ (sp->paths ().size (), 3u);
	}
	std::vector<std::string> const back = VELMOR::split_search_path_list (session->config.get_audio_search_path ());
	EXPECT_EQ (back, (std::vector<std::string>{ "/data/one", "/data/edited", "/media/Take:1" }));

	{
		/* the window reads it back as three folders */
		std::unique_ptr<SessionOptionEditor> e = open ();
		SearchPathOption* sp = row_of<SearchPathOption> (*e, "Locations", "audio-search-path");
		ASSERT_EQ (sp->paths ().size (), 3u);
		EXPECT_EQ (std::string (sp->paths ().back ()->get_text ()), "/media/Take:1");
	}
	/* and the engine searches that folder */
	bool searched = false;
	for (std::string const& d : session->source_search_path (VELMOR::DataType::AUDIO)) {
		searched = searched || d == "/media/Take:1";
	}
	EXPECT_TRUE (searched);

	/* lists written before keep reading as they did */
	EXPECT_EQ (VELMOR::split_search_path_list ("/a:/b"), (std::vector<std::string>{ "/a", "/b" }));
	EXPECT_TRUE (VELMOR::split_search_path_list ("").empty ());
	for (std::vector<std::string> const& v : std::vector<std::vector<std::string>>{ { "a\\", "b" }, { "c:\\d", "e" }, { "x\\:y" } }) {
		EXPECT_EQ (VELMOR::split_search_path_list (VELMOR::join_search_path_list (v)), v);
	}
}

TEST_F (SessionProperties, TimecodeFormatReachesTheSession)
{
	std::unique_ptr<SessionOptionEditor> e = open ();
	ComboOption<Timecode::TimecodeFormat>* tc = row_of<ComboOption<Timecode::TimecodeFormat>> (*e, "Timecode", "timecode-format");
	ASSERT_NE (tc, nullptr);
	EXPECT_EQ (tc->choices ().size (), 10u);
	tc->tip_widget ().set_active (3); /* 25 */
	EXPECT_EQ (session->config.get_timecode_format (), Timecode::timecode_25);
	EXPECT_DOUBLE_EQ (session->timecode_frames_per_second (), 25.0);
}

/* The "Scale & Tuning" page opens with the session's key; "Use this scale"
 * makes the editor's key the session's. */
TEST_F (SessionProperties, UseThisScaleSetsTheSessionsKey)
{
	std::vector<std::string> modes;
	for (auto const& m : VELMOR::MusicalMode::modes_by_tuning ()) {
		if (m.first == VELMOR::TwelveTone) {
			modes.push_back (m.second.name ());
		}
	}
	ASSERT_GE (modes.size (), 2u);
	const VELMOR::MusicalKey d_minor (2, modes[1]);
	session->set_key (&d_minor);
	std::unique_ptr<SessionOptionEditor> e = open ();
	ASSERT_TRUE (e->scale_box ());
	EXPECT_EQ (e->scale_box ()->root_row (), ScaleBox::row_of_pitch_class (2));
	EXPECT_EQ (e->scale_box ()->mode_dropdown ().get_text (), modes[1]);
	EXPECT_FALSE (e->scale_box ()->remove_button ()) << "the session's editor has no remove button";
	/* G, the first mode, then the button */
	e->scale_box ()->choose_root_row (ScaleBox::row_of_pitch_class (7));
	e->scale_box ()->choose_mode_row (0);
	EXPECT_EQ (session->key ()->root (), 2.f) << "nothing changes before the button";
	Gtk::Button* use = nullptr;
	for (Gtk::Widget* w : e->scale_box ()->get_children ()) {
		if (Gtk::Button* b = dynamic_cast<Gtk::Button*> (w)) {
			if (b->get_label () == "Use this scale") {
				use = b;
			}
		}
	}
	ASSERT_TRUE (use);
	use->clicked ();
	ASSERT_TRUE (session->key ());
	EXPECT_EQ (session->key ()->root (), 7.f);
	EXPECT_EQ (session->key ()->mode_name (), modes[0]);
	session->set_key (nullptr);
}

/* "Use these settings as defaults" writes the session's options as the
 * defaults of new sessions: what the rows set is in the defaults file, and a
 * new configuration reads it back; pressed again after a change, the file
 * follows. The session's own search paths stay out. */
TEST_F (SessionProperties, UseTheseSettingsAsDefaultsWritesTheSessionsOptions)
{
	std::unique_ptr<SessionOptionEditor> e = open ();
	BoolOption* count_in = row_of<BoolOption> (*e, "Misc", "count-in");
	ASSERT_NE (count_in, nullptr);
	Gtk::Button* defaults = nullptr;
	for (OptionEditorComponent* c : e->pages ().at ("Misc")->components) {
		Gtk::Button* b = dynamic_cast<Gtk::Button*> (&c->tip_widget ());
		if (b && b->get_label () == "Use these settings as defaults") {
			defaults = b;
		}
	}
	ASSERT_NE (defaults, nullptr);
	session->config.set_audio_search_path ("/only/this/session");
	std::string const file = Glib::build_filename (VELMOR::user_config_directory (), "session.rc");

	for (bool const on : { true, false }) {
		SCOPED_TRACE (on);
		count_in->tip_widget ().set_active (on);
		EXPECT_EQ (session->config.get_count_in (), on);
		defaults->clicked ();
		ASSERT_TRUE (test_support::exists (file));
		VELMOR::SessionConfiguration fresh;
		fresh.set_count_in (!on);
		ASSERT_TRUE (fresh.load_state ());
		EXPECT_EQ (fresh.get_count_in (), on);
		EXPECT_EQ (test_support::read_file (file).find ("/only/this/session"), std::string::npos);
	}
	session->config.set_audio_search_path ("");
}

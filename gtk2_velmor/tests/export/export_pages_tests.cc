/* The export dialog's pages worked as a user works them: the file-name
 * selector's components and folder checks, the time-span selectors' texts,
 * order, per-range realtime and renaming, the stem page's selection
 * actions, and a region exported raw or with its fades. */

#include <cmath>
#include <functional>
#include <map>

#include <algorithm>

#include <gtest/gtest.h>

#include <gtkmm/comboboxentry.h>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <sndfile.h>

#include "zelt/properties.h"

#include "velmor/backend/port.h"
#include "velmor/config/session_configuration.h"
#include "velmor/export/export_channel_configuration.h"
#include "velmor/export/export_filename.h"
#include "velmor/export/export_handler.h"
#include "velmor/export/export_profile_manager.h"
#include "velmor/export/export_status.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/import_status.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/delivery.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/mixer/track.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "editing/editor/public_editor.h"
#include "export/export_channel_selector.h"
#include "export/export_dialog.h"
#include "export/export_file_notebook.h"
#include "export/export_filename_selector.h"
#include "export/export_format_dialog.h"
#include "export/export_format_selector.h"
#include "export/export_preset_selector.h"
#include "export/export_timespan_selector.h"

#include "../common/program_fixture.h"
#include "../transport/transport_test_env.h"

using namespace VELMOR;

namespace {

Session* session () { return transport_test::session (); }

/* a stereo track playing a steady signal of one second from sample 0 */
std::shared_ptr<AudioTrack>
track_of_dc (std::string const& name, float level = 0.5f)
{
	return transport_test::track_playing (std::vector<float> (48000, level), name, Temporal::timepos_t (), true);
}

std::shared_ptr<ExportProfileManager>
manager (std::string const& node)
{
	std::shared_ptr<ExportProfileManager> m (new ExportProfileManager (*session (), ExportProfileManager::RegularExport, node));
	m->load_profile ();
	return m;
}

} // namespace

TEST (ExportFilenameSelectorTest, ComponentsFolderAndTheTimeSpanRule)
{
	std::shared_ptr<ExportProfileManager> m = manager ("FilenameTestExport");
	ExportProfileManager::FilenameStatePtr st = m->get_filenames ().front ();
	ExportFilenamePtr fn = st->filename;
	ExportFilenameSelector sel;
	std::vector<std::string> messages;
	sel.MessageRunner = [&] (std::string const& t) { messages.push_back (t); };
	int changes = 0;
	sel.set_state (st, session ());
	sel.CriticalSelectionChanged.connect ([&] () { ++changes; });

	/* the label: its flag follows whether there is one */
	sel.label_entry_widget ().set_text ("x");
	EXPECT_TRUE (fn->include_label);
	sel.label_entry_widget ().set_text ("");
	EXPECT_FALSE (fn->include_label);
	EXPECT_EQ (fn->get_label (), "");
	/* the session part */
	struct Choice {
		int row;
		bool session;
		bool snapshot;
	};
	for (Choice const& c : { Choice { 2, true, true }, Choice { 1, true, false }, Choice { 0, false, false } }) {
		sel.session_choice ().set_active (c.row);
		EXPECT_EQ (fn->include_session, c.session) << c.row;
		EXPECT_EQ (fn->use_session_snapshot_name, c.snapshot) << c.row;
	}
	/* the revision: its number only while it is included */
	sel.revision_check ().set_active (true);
	EXPECT_TRUE (sel.revision_spin ().get_sensitive ());
	sel.revision_spin ().set_value (7);
	EXPECT_EQ (fn->revision, 7u);
	sel.revision_check ().set_active (false);
	EXPECT_FALSE (fn->include_revision);
	EXPECT_FALSE (sel.revision_spin ().get_sensitive ());
	EXPECT_EQ (fn->revision, 7u);
	/* date and time formats */
	sel.date_combo ().set_active (1);
	EXPECT_TRUE (fn->include_date);
	EXPECT_EQ (fn->date_format, ExportFilename::D_ISO);
	sel.date_combo ().set_active (0);
	EXPECT_FALSE (fn->include_date);
	sel.time_combo ().set_active (2);
	EXPECT_EQ (fn->time_format, ExportFilename::T_Delim);
	EXPECT_TRUE (fn->include_time);
	sel.time_combo ().set_active (0);

	/* no other component: the time span's name is forced, whatever the check says */
	sel.timespan_check ().set_active (false);
	EXPECT_FALSE (fn->include_timespan);
	sel.require_timespan (false);
	EXPECT_TRUE (sel.timespan_check ().get_inconsistent ());
	EXPECT_TRUE (fn->include_timespan);
	/* a label again: the check's own state comes back */
	sel.label_entry_widget ().set_text ("mix");
	sel.require_timespan (false);
	EXPECT_FALSE (sel.timespan_check ().get_inconsistent ());
	EXPECT_FALSE (fn->include_timespan);
	/* several time spans: forced again */
	sel.require_timespan (true);
	EXPECT_TRUE (sel.timespan_check ().get_inconsistent ());
	EXPECT_TRUE (fn->include_timespan);
	EXPECT_GT (changes, 0);

	/* Enter on a path where nothing is: the message names it, the entry holds its folder */
	const std::string dir = transport_test::home () + "/names";
	ASSERT_EQ (g_mkdir_with_parents (dir.c_str (), 0755), 0);
	sel.folder_entry_widget ().set_text (dir + "/song.wav");
	sel.check_folder ();
	ASSERT_EQ (messages.size (), 1u);
	EXPECT_EQ (messages[0].find (dir + "/song.wav: this is only the directory/folder name, not the filename."), 0u) << messages[0];
	EXPECT_EQ (sel.folder_entry_widget ().get_text (), dir);
	EXPECT_EQ (fn->get_folder (), dir);
	/* an existing folder passes silently */
	sel.check_folder ();
	EXPECT_EQ (messages.size (), 1u);
	/* "Open Folder" on a path where nothing is says so */
	sel.folder_entry_widget ().set_text (dir + "/missing");
	sel.open_folder ();
	ASSERT_EQ (messages.size (), 2u);
	EXPECT_EQ (messages[1], dir + "/missing: this is not a valid directory/folder.");
	/* Browse cancelled: the folder stays, and the change is still announced */
	sel.folder_entry_widget ().set_text (dir);
	const int before = changes;
	sel.ChooserRunner = [] () { return std::string (); };
	sel.open_browse_dialog ();
	EXPECT_EQ (fn->get_folder (), dir);
	EXPECT_EQ (changes, before + 1);

	/* the example: markup made from plain text */
	sel.set_example_filename ("a&b <c>.wav");
	EXPECT_EQ (sel.example_text (), "Current (approximate) filename: \"a&b <c>.wav\"");
	sel.set_example_filename ("");
	EXPECT_EQ (sel.example_text (), "Sorry, no example filename can be shown at the moment");
}

TEST (ExportTimespanSelectorTest, TextsOrderRealtimeAndRenaming)
{
	Location* late = new Location (*session (), Temporal::timepos_t (48000 * 10), Temporal::timepos_t (48000 * 100), "late", Location::IsRangeMarker);
	Location* early = new Location (*session (), Temporal::timepos_t (0), Temporal::timepos_t (48000 * 90), "early", Location::IsRangeMarker);
	session ()->locations ()->add (late);
	session ()->locations ()->add (early);
	session ()->set_session_extents (Temporal::timepos_t (48000 * 20), Temporal::timepos_t (48000 * 30));
	session ()->config.set_realtime_export (false);

	std::shared_ptr<ExportProfileManager> m = manager ("TimespanTestExport");
	ExportTimespanSelectorMultiple ts (session (), m);
	int changes = 0;
	ts.CriticalSelectionChanged.connect ([&] () { ++changes; });
	ts.sync_with_manager ();
	/* the session range first, the others by their start */
	std::vector<std::string> names;
	for (auto const& row : ts.range_list->children ()) {
		names.push_back ((std::string) row[ts.range_cols.name]);
	}
	ASSERT_GE (names.size (), 3u);
	Location* srange = session ()->locations ()->session_range_location ();
	ASSERT_TRUE (srange);
	EXPECT_EQ (names[0], srange->name ());
	EXPECT_LT (std::find (names.begin (), names.end (), "early"), std::find (names.begin (), names.end (), "late"));

	/* the texts of the range from 0 to 90 s */
	auto row_of = [&] (Location* l) {
		for (auto const& row : ts.range_list->children ()) {
			if ((Location*) row[ts.range_cols.location] == l) {
				return row;
			}
		}
		return *ts.range_list->children ().begin ();
	};
	ts.time_format_combo ().set_active (1); /* "Minutes:Seconds" */
	EXPECT_EQ ((std::string) row_of (early)[ts.range_cols.time_span_text], "00:00:00.000 to 00:01:30.000");
	EXPECT_EQ ((std::string) row_of (early)[ts.range_cols.length_text], "00:01:30.000");
	EXPECT_EQ (ts.ms_str (48000 * 3600 + 48000 - 1), "01:00:01.000");
	ts.time_format_combo ().set_active (0); /* "Timecode" */
	EXPECT_EQ ((std::string) row_of (early)[ts.range_cols.time_span_text], "00:00:00:00 to 00:01:30:00");
	EXPECT_NE (((std::string) row_of (early)[ts.range_cols.length_text]).find ("0:1:30:0.0 @"), std::string::npos);
	ts.time_format_combo ().set_active (2); /* "Bars:Beats" */
	EXPECT_EQ (((std::string) row_of (early)[ts.range_cols.time_span_text]).substr (0, 13), "001|01|0000 t");
	/* a format change rewrites the texts only */
	EXPECT_EQ (changes, 1);

	/* two ranges ticked, realtime allowed, one of them in real time */
	const int before = changes;
	ts.select_range (early, true);
	ts.select_range (late, true);
	ts.select_range (srange, false);
	ts.allow_realtime_export (true);
	ts.set_row_realtime (late, true);
	EXPECT_GT (changes, before);
	ExportProfileManager::TimespanStatePtr st = m->get_timespans ().front ();
	ASSERT_EQ (st->timespans->size (), 2u);
	for (auto const& t : *st->timespans) {
		EXPECT_EQ (t->realtime (), t->name () == "late") << t->name ();
	}
	/* the rows disagree with each other: the toggle looks mixed */
	EXPECT_TRUE (ts.realtime_toggle.get_inconsistent ());
	/* not allowed: nothing in real time, the column hidden */
	ts.allow_realtime_export (false);
	for (auto const& t : *st->timespans) {
		EXPECT_FALSE (t->realtime ());
	}
	EXPECT_FALSE (ts.range_view ().get_column (1)->get_visible ());
	ts.allow_realtime_export (true);
	/* the toggle sets every row, and what is exported follows at once */
	ts.realtime_toggle.set_inconsistent (false);
	ts.realtime_toggle.set_active (!ts.realtime_toggle.get_active ());
	const bool now = session ()->config.get_realtime_export ();
	for (auto const& t : *st->timespans) {
		EXPECT_EQ (t->realtime (), now);
	}

	/* a range renamed in place: the session's location and the time span */
	Gtk::TreeModel::Path path = ts.range_list->get_path (row_of (late));
	ts.update_range_name (path.to_string (), "later");
	EXPECT_EQ (late->name (), "later");
	bool found = false;
	for (auto const& t : *st->timespans) {
		found = found || t->name () == "later";
	}
	EXPECT_TRUE (found);

	/* Select All, then Deselect All: nothing exported, both announced */
	const int c0 = changes;
	ts.set_selection_state_of_all_timespans (true);
	ts.set_selection_state_of_all_timespans (false);
	EXPECT_TRUE (st->timespans->empty ());
	EXPECT_EQ (changes, c0 + 2);

	session ()->config.set_realtime_export (false);
	session ()->locations ()->remove (late);
	session ()->locations ()->remove (early);
}

/* The single selector of the range, selection and region exports: its one
 * row is always exported; its RT switch leads the dialog's toggle. */
TEST (ExportTimespanSelectorTest, SingleShowsItsOneRangeAndTheSelection)
{
	Location* verse = new Location (*session (), Temporal::timepos_t (48000 * 4), Temporal::timepos_t (48000 * 12), "verse", Location::IsRangeMarker);
	session ()->locations ()->add (verse);
	session ()->config.set_realtime_export (false);

	struct Case {
		const char* what;
		std::function<std::string (ExportProfileManager&)> id; /* the range id the dialog passes */
		std::string name;     /* the row's and the time span's name, "" for none */
		std::string range_id; /* the time span's range id */
	};
	const Case cases[] = {
		{ "a range marker", [&] (ExportProfileManager&) { return verse->id ().to_s (); }, "verse", verse->id ().to_s () },
		{ "the editor's selection", [] (ExportProfileManager& m) { m.set_selection_range (48000, 48000 * 3); return std::string ("selection"); }, "selection", "selection" },
		{ "a range no one offers", [] (ExportProfileManager&) { return std::string ("4242424242"); }, "", "" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		std::shared_ptr<ExportProfileManager> m = manager ("SingleTimespanTestExport");
		const std::string id = c.id (*m);
		ExportTimespanSelectorSingle ts (session (), m, id);
		int changes = 0;
		ts.CriticalSelectionChanged.connect ([&] () { ++changes; });
		ts.sync_with_manager ();
		EXPECT_EQ (changes, 1) << "the sync is a critical change";
		changes = 0;
		ExportProfileManager::TimespanStatePtr st = m->get_timespans ().front ();
		if (c.name.empty ()) {
			EXPECT_EQ (ts.range_list->children ().size (), 0u);
			EXPECT_TRUE (st->timespans->empty ());
			continue;
		}
		ASSERT_EQ (ts.range_list->children ().size (), 1u);
		Gtk::TreeModel::Row row = *ts.range_list->children ().begin ();
		EXPECT_EQ ((std::string) row[ts.range_cols.name], c.name);
		EXPECT_TRUE ((bool) row[ts.range_cols.selected]);
		EXPECT_FALSE ((bool) row[ts.range_cols.realtime]) << "the row's RT is the session's option";
		ASSERT_EQ (st->timespans->size (), 1u);
		EXPECT_EQ (st->timespans->front ()->name (), c.name);
		EXPECT_EQ (st->timespans->front ()->range_id (), c.range_id);
		EXPECT_FALSE (st->timespans->front ()->realtime ());
		/* no tick box: the headers start at "RT" */
		ASSERT_TRUE (ts.range_view ().get_column (0));
		EXPECT_EQ (ts.range_view ().get_column (0)->get_title (), "RT");

		/* the row switched to real time: the toggle and the session's option follow it,
		 * and the time span is made in real time; nothing critical changed */
		ts.allow_realtime_export (true);
		EXPECT_TRUE (ts.range_view ().get_column (0)->get_visible ());
		ts.set_row_realtime ((Location*) row[ts.range_cols.location], true);
		EXPECT_TRUE (session ()->config.get_realtime_export ());
		EXPECT_TRUE (ts.realtime_toggle.get_active ());
		EXPECT_FALSE (ts.realtime_toggle.get_inconsistent ());
		ASSERT_EQ (st->timespans->size (), 1u);
		EXPECT_TRUE (st->timespans->front ()->realtime ());
		EXPECT_EQ (changes, 0);
		/* not allowed: hidden, and nothing in real time */
		ts.allow_realtime_export (false);
		EXPECT_FALSE (ts.range_view ().get_column (0)->get_visible ());
		ASSERT_EQ (st->timespans->size (), 1u);
		EXPECT_FALSE (st->timespans->front ()->realtime ());
		session ()->config.set_realtime_export (false);
	}
	session ()->locations ()->remove (verse);
}

/* the preset row: Save and Remove act on the preset the text stands for
 * (the one last chosen, saved or made while the text still names it), New
 * takes a name no preset has; typing loads nothing; Remove asks first */
TEST (ExportPresetSelectorTest, ButtonsFollowTheTextAndRemovingAsks)
{
	std::shared_ptr<ExportProfileManager> m = manager ("PresetSelectorTestExport");
	ExportPresetSelector sel (false);
	sel.set_manager (m);
	int loads = 0;
	sel.CriticalSelectionChanged.connect ([&] () { ++loads; });
	auto buttons = [&] () {
		return std::string (sel.save_button ().get_sensitive () ? "S" : "-") + (sel.remove_button ().get_sensitive () ? "R" : "-") + (sel.new_button ().get_sensitive () ? "N" : "-");
	};

	/* an empty text: nothing to do; a new name: only New */
	sel.entry ().set_text ("");
	EXPECT_EQ (buttons (), "---");
	sel.entry ().set_text ("mastering");
	EXPECT_EQ (buttons (), "--N");
	sel.new_button ().clicked ();
	ASSERT_TRUE (sel.current ());
	EXPECT_EQ (sel.current ()->name (), "mastering");
	EXPECT_EQ (buttons (), "SR-") << "the new preset is the one Save and Remove act on";
	EXPECT_EQ (loads, 1) << "a preset made is loaded";

	/* a second one; then the first typed letter by letter: an existing
	 * preset that was not the last one chosen gives nothing to do, and
	 * typing it loads nothing */
	sel.entry ().set_text ("stems");
	sel.new_button ().clicked ();
	ASSERT_TRUE (sel.current ());
	EXPECT_EQ (loads, 2);
	const size_t presets = m->get_presets ().size ();
	std::string typed;
	for (char c : std::string ("mastering")) {
		typed += c;
		sel.entry ().set_text (typed);
	}
	EXPECT_EQ (buttons (), "---");
	EXPECT_FALSE (sel.current ());
	EXPECT_EQ (loads, 2) << "typing a name loaded its preset";
	/* the last one's name again: Save and Remove come back */
	sel.entry ().set_text ("stems");
	EXPECT_EQ (buttons (), "SR-");

	/* chosen from the list: loaded, announced, and the one acted on; again
	 * the same row counts as a choice again */
	ASSERT_TRUE (sel.select ("mastering"));
	EXPECT_EQ (loads, 3);
	ASSERT_TRUE (sel.current ());
	EXPECT_EQ (sel.current ()->name (), "mastering");
	EXPECT_EQ (m->current_preset (), sel.current ());
	ASSERT_TRUE (sel.select ("mastering"));
	EXPECT_EQ (loads, 4);

	/* Remove answered No changes nothing; Yes removes the chosen one */
	std::vector<std::string> asked;
	sel.QuestionRunner = [&] (std::string const& q) { asked.push_back (q); return false; };
	sel.remove_button ().clicked ();
	EXPECT_EQ (asked, std::vector<std::string> { "Do you really want to remove this preset?" });
	EXPECT_EQ (m->get_presets ().size (), presets);
	EXPECT_EQ (sel.entry ().get_text (), "mastering");
	sel.QuestionRunner = [&] (std::string const&) { return true; };
	sel.remove_button ().clicked ();
	EXPECT_EQ (m->get_presets ().size (), presets - 1);
	for (auto const& p : m->get_presets ()) {
		EXPECT_NE (p->name (), "mastering");
	}
	EXPECT_EQ (sel.entry ().get_text (), "");
	EXPECT_EQ (buttons (), "---");

	/* leave no presets behind for other tests */
	ASSERT_TRUE (sel.select ("stems"));
	sel.remove_button ().clicked ();
}

/* A preset made with New or saved with Save is then loaded, as one chosen
 * from the list is: the manager takes its settings afresh from it, the owner
 * is told, and choosing its row straight after loads it once more. */
TEST (ExportPresetSelectorTest, APresetMadeOrSavedIsLoadedAgain)
{
	std::shared_ptr<ExportProfileManager> m = manager ("PresetSelectorReloadExport");
	ExportPresetSelector sel (false);
	sel.set_manager (m);
	int loads = 0;
	sel.CriticalSelectionChanged.connect ([&] () { ++loads; });
	sel.QuestionRunner = [] (std::string const&) { return true; };

	struct Step {
		char const* what;
		std::function<void ()> click;
	} const steps[] = {
		{ "New", [&] () { sel.entry ().set_text ("reloaded mix"); sel.new_button ().clicked (); } },
		{ "Save", [&] () { sel.save_button ().clicked (); } },
	};
	VELMOR::ExportPresetPtr made;
	for (Step const& s : steps) {
		SCOPED_TRACE (s.what);
		ASSERT_FALSE (m->get_formats ().empty ());
		ASSERT_FALSE (m->get_filenames ().empty ());
		ExportProfileManager::FormatStatePtr const format_before = m->get_formats ().front ();
		ExportProfileManager::FilenameStatePtr const filename_before = m->get_filenames ().front ();
		int const loads_before = loads;
		s.click ();
		ASSERT_TRUE (sel.current ());
		EXPECT_EQ (sel.current ()->name (), "reloaded mix");
		if (made) {
			EXPECT_EQ (sel.current (), made) << "saved into the same preset";
		}
		made = sel.current ();
		EXPECT_EQ (loads, loads_before + 1) << "the preset was loaded and the owner told";
		EXPECT_EQ (m->current_preset (), made);
		EXPECT_NE (m->get_formats ().front (), format_before) << "the formats read again from the preset";
		EXPECT_NE (m->get_filenames ().front (), filename_before) << "the file names read again from the preset";
		EXPECT_EQ (sel.entry ().get_text (), "reloaded mix");
		EXPECT_TRUE (sel.save_button ().get_sensitive ());
		EXPECT_TRUE (sel.remove_button ().get_sensitive ());
		EXPECT_FALSE (sel.new_button ().get_sensitive ());
		/* its row chosen again straight after is a choice again */
		ASSERT_TRUE (sel.select ("reloaded mix"));
		EXPECT_EQ (loads, loads_before + 2);
	}

	/* leave no presets behind for other tests */
	sel.remove_button ().clicked ();
	for (auto const& p : m->get_presets ()) {
		EXPECT_NE (p->name (), "reloaded mix");
	}
}

/* The presets are listed by name whatever order the manager keeps them in;
 * the read-only selector is a plain list with no text and no buttons, and
 * choosing a row there loads it and announces it. */
TEST (ExportPresetSelectorTest, ListedByNameAndReadOnlyOnlyChooses)
{
	std::shared_ptr<ExportProfileManager> m = manager ("PresetSelectorOrderExport");
	ExportPresetSelector sel (false);
	sel.set_manager (m);
	for (const char* name : { "zeta mix", "alpha stems", "mid bounce" }) {
		sel.entry ().set_text (name);
		sel.new_button ().clicked ();
		ASSERT_TRUE (sel.current ()) << name;
	}
	/* a preset renamed where it stands: the manager keeps its place, the
	 * list puts it by its new name */
	for (auto const& p : m->get_presets ()) {
		if (p->name () == "alpha stems") {
			ASSERT_TRUE (p->set_name ("zz alpha stems"));
		}
	}
	std::vector<std::string> in_manager;
	for (auto const& p : m->get_presets ()) {
		in_manager.push_back (p->name ());
	}
	auto ours = [] (std::vector<std::string> const& names) {
		std::vector<std::string> out;
		for (auto const& n : names) {
			if (n == "zeta mix" || n == "zz alpha stems" || n == "mid bounce") {
				out.push_back (n);
			}
		}
		return out;
	};
	ASSERT_EQ (ours (in_manager), (std::vector<std::string> { "zz alpha stems", "mid bounce", "zeta mix" }));
	sel.sync_with_manager ();
	const std::vector<std::string> listed = sel.listed ();
	EXPECT_EQ (ours (listed), (std::vector<std::string> { "mid bounce", "zeta mix", "zz alpha stems" }));
	EXPECT_TRUE (std::is_sorted (listed.begin (), listed.end ()));
	EXPECT_EQ (listed.size (), m->get_presets ().size ());

	/* read-only: a list without a text entry or buttons */
	ExportPresetSelector chooser (true);
	EXPECT_FALSE (dynamic_cast<Gtk::ComboBoxEntry*> (&chooser.combo ()));
	EXPECT_FALSE (chooser.save_button ().get_parent ());
	EXPECT_FALSE (chooser.remove_button ().get_parent ());
	EXPECT_FALSE (chooser.new_button ().get_parent ());
	int loads = 0;
	chooser.CriticalSelectionChanged.connect ([&] () { ++loads; });
	chooser.set_manager (m);
	EXPECT_EQ (loads, 0) << "listing the presets announced a load";
	EXPECT_EQ (ours (chooser.listed ()), (std::vector<std::string> { "mid bounce", "zeta mix", "zz alpha stems" }));
	/* the manager's current preset (the last made) is the chosen row */
	ASSERT_TRUE (chooser.combo ().get_active ());
	EXPECT_EQ (chooser.current ()->name (), "mid bounce");
	ASSERT_TRUE (chooser.select ("zeta mix"));
	EXPECT_EQ (loads, 1);
	ASSERT_TRUE (m->current_preset ());
	EXPECT_EQ (m->current_preset ()->name (), "zeta mix");
	ASSERT_TRUE (chooser.combo ().get_active ());
	EXPECT_EQ (chooser.current (), m->current_preset ());

	/* leave no presets behind for other tests */
	sel.QuestionRunner = [] (std::string const&) { return true; };
	for (const char* name : { "zeta mix", "zz alpha stems", "mid bounce" }) {
		ASSERT_TRUE (sel.select (std::string (name)));
		sel.remove_button ().clicked ();
	}
	EXPECT_TRUE (ours (sel.listed ()).empty ());
}

TEST (ExportTrackSelectorTest, SelectionActionsAndNames)
{
	std::shared_ptr<AudioTrack> a = track_of_dc ("stem one");
	std::shared_ptr<AudioTrack> b = track_of_dc ("stem two");
	b->mute_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	std::shared_ptr<ExportProfileManager> m (new ExportProfileManager (*session (), ExportProfileManager::StemExport, "StemTestExport"));
	m->load_profile ();
	TrackExportChannelSelector sel (session (), m);
	sel.sync_with_manager ();
	/* the rows in the mixer's order */
	std::vector<std::string> rows = sel.row_labels ();
	EXPECT_LT (std::find (rows.begin (), rows.end (), "stem one"), std::find (rows.begin (), rows.end (), "stem two"));
	EXPECT_EQ (std::count (rows.begin (), rows.end (), "Master"), 0);

	/* (an empty list of configurations is one the manager refuses to hand out) */
	auto configs = [&] () {
		std::vector<std::string> out;
		try {
			for (auto const& st : m->get_channel_configs ()) {
				out.push_back (st->config->name ());
			}
		} catch (std::runtime_error const&) {
		}
		return out;
	};
	/* muted tracks are left out while "Exclude Muted" is on (the default) */
	sel.select_none ();
	EXPECT_TRUE (configs ().empty ());
	sel.select_tracks (1);
	std::vector<std::string> c = configs ();
	EXPECT_NE (std::find (c.begin (), c.end (), "stem one"), c.end ());
	EXPECT_EQ (std::find (c.begin (), c.end (), "stem two"), c.end ());
	sel.exclude_muted_item ().set_active (false);
	sel.select_tracks (3);
	c = configs ();
	EXPECT_NE (std::find (c.begin (), c.end (), "stem two"), c.end ());
	/* with processing: one port channel per output of each track */
	sel.track_output_check ().set_active (true);
	ASSERT_TRUE (sel.track_output ());
	for (auto const& st : m->get_channel_configs ()) {
		EXPECT_EQ (st->config->get_n_chans (), 2u);
		EXPECT_TRUE (std::dynamic_pointer_cast<PortExportChannel> (st->config->get_channels ().front ()));
	}
	/* named with their track numbers when the session asks for it */
	session ()->config.set_track_name_number (true);
	sel.select_tracks (3);
	bool numbered = false;
	for (auto const& n : configs ()) {
		numbered = numbered || (n.find ("-stem one") != std::string::npos && isdigit (n[0]));
	}
	EXPECT_TRUE (numbered);
	session ()->config.set_track_name_number (false);
	sel.select_none ();
	EXPECT_TRUE (configs ().empty ());
	/* a sync with nothing chosen (a preset loaded, the dialog refreshed) keeps the rows */
	sel.sync_with_manager ();
	EXPECT_TRUE (configs ().empty ());
	b->mute_control ()->set_value (0.0, ZELT::Controllable::NoGroup);
}

/* "Select audio tracks" and "Select busses" check only their kind; "Exclude
 * Hidden" (off at first) leaves hidden routes out, "Exclude Muted" muted
 * ones; rows are never unchecked by them; the master bus is not listed. */
TEST (ExportTrackSelectorTest, BussesAndHiddenOrMutedRoutesByTheSelectionActions)
{
	std::shared_ptr<AudioTrack> shown = track_of_dc ("sel shown");
	std::shared_ptr<AudioTrack> hidden = track_of_dc ("sel hidden");
	hidden->presentation_info ().set_hidden (true);
	RouteList busses = session ()->new_audio_route (2, 2, nullptr, 2, "sel bus", PresentationInfo::AudioBus, PresentationInfo::max_order);
	ASSERT_EQ (busses.size (), 2u);
	std::shared_ptr<Route> bus = busses.front ();
	std::shared_ptr<Route> muted_bus = busses.back ();
	muted_bus->mute_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	std::shared_ptr<ExportProfileManager> m (new ExportProfileManager (*session (), ExportProfileManager::StemExport, "StemSelectTestExport"));
	m->load_profile ();
	TrackExportChannelSelector sel (session (), m);
	sel.sync_with_manager ();
	std::vector<std::string> const rows = sel.row_labels ();
	EXPECT_EQ (std::count (rows.begin (), rows.end (), "Master"), 0);
	ASSERT_NE (std::find (rows.begin (), rows.end (), bus->name ()), rows.end ()) << "busses are listed";

	struct Case {
		char const* what;
		bool exclude_hidden, exclude_muted, busses;
		bool shown, hidden, bus, muted_bus;
	};
	for (Case const& c : { Case { "tracks", false, true, false, true, true, false, false },
	                       Case { "tracks, not hidden", true, true, false, true, false, false, false },
	                       Case { "busses, not muted", false, true, true, false, false, true, false },
	                       Case { "busses, muted too", false, false, true, false, false, true, true } }) {
		SCOPED_TRACE (c.what);
		sel.select_none ();
		sel.exclude_hidden_item ().set_active (c.exclude_hidden);
		sel.exclude_muted_item ().set_active (c.exclude_muted);
		if (c.busses) {
			sel.select_busses ();
		} else {
			sel.select_tracks (1);
		}
		EXPECT_EQ (sel.route_selected (shown), c.shown);
		EXPECT_EQ (sel.route_selected (hidden), c.hidden);
		EXPECT_EQ (sel.route_selected (bus), c.bus);
		EXPECT_EQ (sel.route_selected (muted_bus), c.muted_bus);
	}
	/* an action adds to what is checked: busses after tracks keep the tracks */
	sel.select_none ();
	sel.exclude_hidden_item ().set_active (false);
	sel.exclude_muted_item ().set_active (true);
	sel.select_tracks (1);
	sel.select_busses ();
	EXPECT_TRUE (sel.route_selected (shown));
	EXPECT_TRUE (sel.route_selected (bus));
	/* one configuration per checked route, named after it */
	std::vector<std::string> names;
	for (auto const& st : m->get_channel_configs ()) {
		names.push_back (st->config->name ());
	}
	EXPECT_NE (std::find (names.begin (), names.end (), bus->name ()), names.end ());
	EXPECT_NE (std::find (names.begin (), names.end (), "sel shown"), names.end ());
	EXPECT_EQ (std::find (names.begin (), names.end (), muted_bus->name ()), names.end ());
	sel.select_none ();
	session ()->remove_route (muted_bus);
	session ()->remove_route (bus);
	session ()->remove_route (hidden);
	session ()->remove_route (shown);
}

TEST (ExportTrackSelectorTest, AMidiOnlyTrackWithProcessingGivesMidiChannelsAndAnAudioTrackNever)
{
	std::shared_ptr<AudioTrack> audio = track_of_dc ("stem audio");
	MidiTrackList mt = session ()->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), true, std::shared_ptr<PluginInfo> (), nullptr, nullptr, 1, "stem keys", PresentationInfo::max_order);
	ASSERT_EQ (mt.size (), 1u);
	std::shared_ptr<MidiTrack> keys = mt.front ();
	std::shared_ptr<ExportProfileManager> m (new ExportProfileManager (*session (), ExportProfileManager::StemExport, "StemMidiTestExport"));
	m->load_profile ();
	TrackExportChannelSelector sel (session (), m);
	sel.sync_with_manager ();
	sel.select_none ();
	sel.track_output_check ().set_active (true);
	sel.select_route (audio, true);
	sel.select_route (keys, true);
	std::map<std::string, ExportChannelConfigPtr> by_name;
	for (auto const& st : m->get_channel_configs ()) {
		by_name[st->config->name ()] = st->config;
	}
	ASSERT_TRUE (by_name.count ("stem keys"));
	ASSERT_TRUE (by_name.count ("stem audio"));
	ExportChannelConfigPtr k = by_name["stem keys"];
	ASSERT_EQ (k->get_n_chans (), 1u);
	std::shared_ptr<PortExportMIDI> pm = std::dynamic_pointer_cast<PortExportMIDI> (k->get_channels ().front ());
	ASSERT_TRUE (pm);
	EXPECT_EQ (pm->port (), keys->output ()->midi (0));
	EXPECT_TRUE (k->is_midi ());
	for (auto const& ch : by_name["stem audio"]->get_channels ()) {
		EXPECT_FALSE (ch->is_midi ());
	}
	/* a fresh page over the manager's list (nothing selected elsewhere) checks
	 * the MIDI track again */
	sel.select_none ();
	sel.select_route (keys, true);
	TrackExportChannelSelector again (session (), m);
	again.sync_with_manager ();
	EXPECT_TRUE (again.route_selected (keys));
	EXPECT_FALSE (again.route_selected (audio));
	sel.select_none ();
	session ()->remove_route (keys);
}

TEST (ExportRegionSelectorTest, RawContentsOrWithFadesAndGain)
{
	std::shared_ptr<AudioTrack> t = track_of_dc ("region source", 0.5f);
	std::shared_ptr<AudioRegion> r = std::dynamic_pointer_cast<AudioRegion> (t->playlist ()->region_list ().front ());
	ASSERT_TRUE (r);
	r->set_fade_in (FadeLinear, 4800);
	r->set_fade_in_active (true);
	r->set_scale_amplitude (0.5f);
	const std::string folder = transport_test::home () + "/region-export";
	ASSERT_EQ (g_mkdir_with_parents (folder.c_str (), 0755), 0);
	ExportDialog::ErrorNotifier = [] (std::string const& e) { ADD_FAILURE () << e; };

	struct Case {
		bool raw;
		char const* label;
	};
	for (Case const& c : { Case { true, "raw" }, Case { false, "faded" } }) {
		SCOPED_TRACE (c.label);
		ExportRegionDialog d (*PublicEditor::instance (), *r, *t);
		d.set_session (session ());
		RegionExportChannelSelector* ch = dynamic_cast<RegionExportChannelSelector*> (d.channel_selector ());
		ASSERT_TRUE (ch);
		EXPECT_EQ (ch->raw_choice ().get_label (), "Region contents without fades nor region gain (channels: 2)");
		/* the default: with fades and gain */
		EXPECT_TRUE (ch->fades_choice ().get_active ());
		if (c.raw) {
			ch->raw_choice ().set_active (true);
		}
		ExportChannelConfigPtr cc = d.profile_manager ()->get_channel_configs ().front ()->config;
		EXPECT_EQ (cc->get_n_chans (), 2u);
		EXPECT_EQ (cc->region_processing_type (), c.raw ? 1 : 2);
		ExportFileNotebook* nb = d.file_notebook ();
		nb->pages ()[0]->format_selector ().edit (true, [] (ExportFormatDialog& fd) {
			EXPECT_TRUE (fd.select_format ("WAV"));
			EXPECT_TRUE (fd.select_sample_rate ("Session rate"));
			EXPECT_TRUE (fd.select_sample_format ("float"));
			return (int) Gtk::RESPONSE_APPLY;
		});
		nb->pages ()[0]->filename_selector ().set_folder (folder);
		nb->pages ()[0]->filename_selector ().set_label (c.label);
		d.do_export ();
		std::list<std::string> files = session ()->get_export_handler ().exported_files ();
		ASSERT_EQ (files.size (), 1u);
		SF_INFO info = {};
		SNDFILE* sf = sf_open (files.front ().c_str (), SFM_READ, &info);
		ASSERT_TRUE (sf);
		std::vector<float> v (info.frames * info.channels);
		sf_readf_float (sf, v.data (), info.frames);
		sf_close (sf);
		ASSERT_EQ (info.frames, 48000);
		/* raw: the file's level from the first sample; faded: rising from
		 * silence over the fade, then the level times the region's gain */
		if (c.raw) {
			EXPECT_NEAR (v[2 * 10], 0.5f, 1e-4);
			EXPECT_NEAR (v[2 * 24000], 0.5f, 1e-4);
		} else {
			EXPECT_LT (v[2 * 10], 0.01f);
			EXPECT_GT (v[2 * 2400], 0.05f);
			EXPECT_LT (v[2 * 2400], 0.2f);
			EXPECT_NEAR (v[2 * 24000], 0.25f, 1e-4);
		}
	}
	ExportDialog::ErrorNotifier = sigc::slot<void, std::string const&> ();
	t->playlist ()->clear ();
}

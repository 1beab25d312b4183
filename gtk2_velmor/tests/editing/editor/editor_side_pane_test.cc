/* The editor's command table and its side pane on a session of the dummy
 * backend: every command a menu, key binding or clock names exists; the mode
 * radios and toggles follow their settings both ways; the fit, quantize and
 * solo-isolate commands do what they say; the two page selectors stay
 * independent; the "Tracks & Busses" list acts on and follows the routes;
 * the locations list adds and removes undoably and never keeps a location
 * that has gone; snapshot names that are no single file name are refused
 * with a reason; a read-only session greys only the commands that write. */

#include <set>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/notebook.h>

#include <gtest/gtest.h>

#include "zelt/file_utils.h"
#include "zelt/search_path.h"
#include "zelt/xml.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "zedor2ezu/actions.h"

#include "widgets/velmor_dropdown.h"

#include "program/actions.h"
#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "canvas/canvas.h"
#include "velmor/control/automation_list.h"
#include "editing/automation/automation_line.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "editing/lists/editor_regions.h"
#include "editing/lists/editor_routes.h"
#include "velmor/media/playlist.h"
#include "editing/lists/editor_snapshots.h"
#include "editing/locations/editor_locations.h"
#include "editing/locations/location_ui.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"
#include "editing/regions/region_view.h"
#include "transport/main_clock.h"

#include "../../common/program_fixture.h"
#include "../../common/test_support.h"
#include "../editor_suite.h"

namespace {

/* an action of that name in any group */
bool
registered_anywhere (std::string const& name)
{
	for (Glib::RefPtr<Gtk::ActionGroup> const& g : ActionManager::get_action_groups ()) {
		if (g->get_action (name)) {
			return true;
		}
	}
	return false;
}

Glib::RefPtr<Gtk::Action>
act (const char* group, const char* name)
{
	return ActionManager::get_action (group, name, false);
}

Glib::RefPtr<Gtk::ToggleAction>
toggle (const char* group, const char* name)
{
	return ActionManager::get_toggle_action (group, name, false);
}

class EditorSidePaneTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-sidepane", "praxel-sidepane-test", tmpdir, app, session, 1400, 900));
		ASSERT_EQ (3u, session->new_audio_track (1, 2, 0, 3, "Row", VELMOR::PresentationInfo::max_order).size ());
		ASSERT_TRUE (wait_for ([] { return row_of ("Row 3") != nullptr; }));
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	void SetUp () override
	{
		editor ()->get_selection ().clear ();
		program_fixture::iterate_for (20);
	}

	std::shared_ptr<VELMOR::Route> route (const char* name) { return session->route_by_name (name); }

	void select_row (const char* name)
	{
		editor ()->get_selection ().clear ();
		RouteTimeAxisView* r = row_of (name);
		ASSERT_TRUE (r) << name;
		editor ()->get_selection ().set (r);
		program_fixture::iterate_for (20);
	}
};

} // namespace

/* The converse of the shell's reachability check: what the menus file, the
 * key bindings, the clock's buttons and the tables' lookups name is there. */
TEST_F (EditorSidePaneTest, EveryNamedCommandIsRegistered)
{
	std::set<std::string> missing;
	for (std::string const& name : program_fixture::config_attribute_values ("velmor.menus", "action")) {
		if (!registered_anywhere (name)) {
			missing.insert ("menu: " + name);
		}
	}
	for (std::string const& path : program_fixture::config_attribute_values ("velmor.keys", "action")) {
		const std::string::size_type slash = path.find ('/');
		if (slash == std::string::npos || !act (path.substr (0, slash).c_str (), path.substr (slash + 1).c_str ())) {
			missing.insert ("key: " + path);
		}
	}
	struct Named {
		const char* group;
		const char* name;
	};
	const Named named[] = {
		{ "Editor", "edit-current-tempo" },        { "Editor", "edit-current-meter" },       { "Editor", "toggle-skip-playback" },
		{ "Editor", "sound-midi-notes" },          { "Editor", "fit_2_tracks" },             { "Editor", "zoom_1_min" },
		{ "Editor", "ToggleSummary" },             { "Editor", "ToggleVerticalSummary" },    { "Editor", "ToggleGroupTabs" },
		{ "Editor", "export-audio" },              { "Editor", "export-range" },             { "Editor", "addExternalAudioToRegionList" },
		{ "Editor", "set-edit-lock" },             { "Editor", "set-ripple-interview" },     { "Editor", "edit-at-selected-marker" },
		{ "MarkerClickBehavior", "marker-click-locate" }, { "Rulers", "toggle-bbt-ruler" }, { "RegionList", "rlAudition" },
		{ "LuaAction", "script-32" },              { "Window", "toggle-locations" },        { "Editor", "quantize" },
	};
	for (Named const& n : named) {
		if (!act (n.group, n.name)) {
			missing.insert (std::string (n.group) + "/" + n.name);
		}
	}
	std::string list;
	for (std::string const& m : missing) {
		list += m + "\n";
	}
	EXPECT_TRUE (missing.empty ()) << list;
	EXPECT_FALSE (act ("LuaAction", "script-0"));
	EXPECT_FALSE (act ("LuaAction", "script-33"));
	EXPECT_FALSE (act ("Editor", "fit_2_track")) << "the fit commands are plural";

	/* the clock's tempo and meter buttons run the editor's commands */
	MainClock* clock = app->primary ();
	ASSERT_TRUE (clock);
	EXPECT_EQ (act ("Editor", "edit-current-tempo"), clock->_left_info_button.get_related_action ());
	EXPECT_EQ (act ("Editor", "edit-current-meter"), clock->_right_info_button.get_related_action ());
}

/* The labels the commands show; "Lock" twice for two different commands. */
TEST_F (EditorSidePaneTest, LabelsAreTheCommandsOwn)
{
	struct Label {
		const char* group;
		const char* name;
		const char* label;
	};
	const Label labels[] = {
		{ "Editor", "lock", "Lock" },
		{ "Editor", "set-edit-lock", "Lock" },
		{ "Editor", "set-ripple-interview", "Interview" },
		{ "Editor", "fit_16_tracks", "Fit 16 Tracks" },
		{ "Editor", "quantize", "Quantize" },
		{ "Editor", "zoom_10_ms", "Zoom to 10 ms" },
		{ "MarkerClickBehavior", "marker-click-locate-when-stopped", "Locate To Marker When Transport Is Not Rolling " },
		{ "Editor", "set-global-quantization-onetwentyeighth-note", "1/128 Note" },
		{ "Editor", "addExternalAudioToRegionList", "Import to Source List..." },
	};
	for (Label const& l : labels) {
		Glib::RefPtr<Gtk::Action> a = act (l.group, l.name);
		ASSERT_TRUE (a) << l.name;
		EXPECT_EQ (l.label, a->property_label ().get_value ()) << l.name;
	}
}

/* A binding to the plural fit commands fits that many tracks. */
TEST_F (EditorSidePaneTest, FitCommandsFitTheirCount)
{
	struct Fit {
		const char* name;
		int count;
	};
	const Fit fits[] = { { "fit_1_track", 1 }, { "fit_2_tracks", 2 }, { "fit_4_tracks", 4 }, { "fit_32_tracks", 32 }, { "fit_all_tracks", 0 } };
	for (Fit const& f : fits) {
		act ("Editor", f.name)->activate ();
		program_fixture::iterate_for (20);
		EXPECT_EQ (f.count, editor ()->get_visible_track_count ()) << f.name;
	}
}

/* The global quantization radios set the engine's default quantization, one
 * grid each, and follow it when it is changed elsewhere. */
TEST_F (EditorSidePaneTest, GlobalQuantizationFollowsTheEngineBothWays)
{
	struct Row {
		const char* action;
		Editing::GridType grid;
		int bars, beats, ticks;
	};
	const Row rows[] = {
		{ "set-global-quantization-sixteenth-note", Editing::GridTypeBeatDiv4, 0, 0, 480 },
		{ "set-global-quantization-1-bar", Editing::GridTypeBar, 1, 0, 0 },
		{ "set-global-quantization-quarter-note", Editing::GridTypeBeat, 0, 1, 0 },
		{ "set-global-quantization-onetwentyeighth-note", Editing::GridTypeBeatDiv32, 0, 0, 60 },
	};
	for (Row const& r : rows) {
		SCOPED_TRACE (r.action);
		Glib::RefPtr<Gtk::RadioAction> ra = Glib::RefPtr<Gtk::RadioAction>::cast_dynamic (act ("Editor", r.action));
		ASSERT_TRUE (ra);
		EXPECT_EQ (ra, editor ()->global_quantization_action (r.grid)) << "one radio per grid";
		ra->set_active (true);
		VELMOR::AnyTime q = VELMOR::Config->get_default_quantization ();
		EXPECT_EQ (VELMOR::AnyTime::BBT_Offset, q.type);
		EXPECT_EQ (r.bars, q.bbt_offset.bars);
		EXPECT_EQ (r.beats, q.bbt_offset.beats);
		EXPECT_EQ (r.ticks, q.bbt_offset.ticks);
	}
	/* changed elsewhere: the radio follows */
	VELMOR::Config->set_default_quantization (VELMOR::AnyTime (Temporal::BBT_Offset (0, 0, 240)));
	EXPECT_TRUE (wait_for ([] { return editor ()->global_quantization_action (Editing::GridTypeBeatDiv8)->get_active (); }));
	/* a triplet grid has no radio: the radios stay as they are */
	VELMOR::Config->set_default_quantization (VELMOR::AnyTime (Temporal::BBT_Offset (0, 0, 640)));
	program_fixture::iterate_for (50);
	EXPECT_TRUE (editor ()->global_quantization_action (Editing::GridTypeBeatDiv8)->get_active ());
	EXPECT_FALSE (editor ()->global_quantization_action (Editing::GridTypeBeatDiv3));

	Editing::GridType g = Editing::GridTypeNone;
	EXPECT_TRUE (editor ()->bbt_to_grid (Temporal::BBT_Offset (0, 0, 69), g));
	EXPECT_EQ (Editing::GridTypeBeatDiv28, g);
	EXPECT_FALSE (editor ()->bbt_to_grid (Temporal::BBT_Offset (0, 0, 68), g));
	EXPECT_FALSE (editor ()->bbt_to_grid (Temporal::BBT_Offset (2, 0, 0), g));
}

/* Toggles and their settings follow each other, whichever side moves. */
TEST_F (EditorSidePaneTest, TogglesAndSettingsFollowEachOther)
{
	struct Follow {
		const char* action;
		std::function<bool ()> get;
		std::function<void (bool)> set;
	};
	const Follow follows[] = {
		{ "sound-midi-notes", [] { return UIConfiguration::instance ().get_sound_midi_notes (); },
		  [] (bool v) { UIConfiguration::instance ().set_sound_midi_notes (v); } },
		{ "toggle-skip-playback", [] { return VELMOR::Config->get_skip_playback (); }, [] (bool v) { VELMOR::Config->set_skip_playback (v); } },
		{ "ToggleSummary", [] { return session->config.get_show_summary (); }, [] (bool v) { session->config.set_show_summary (v); } },
		{ "ToggleVerticalSummary", [] { return session->config.get_show_vertical_summary (); },
		  [] (bool v) { session->config.set_show_vertical_summary (v); } },
	};
	for (Follow const& f : follows) {
		SCOPED_TRACE (f.action);
		Glib::RefPtr<Gtk::ToggleAction> t = toggle ("Editor", f.action);
		ASSERT_TRUE (t);
		const bool was = f.get ();
		EXPECT_EQ (was, t->get_active ());
		t->set_active (!was);
		EXPECT_EQ (!was, f.get ()) << "the toggle writes the setting";
		f.set (was);
		EXPECT_TRUE (wait_for ([&] { return t->get_active () == was; })) << "the setting moves the toggle";
	}
	/* the edit point and marker click radios follow the editor */
	editor ()->set_edit_point_preference (Editing::EditAtMouse);
	EXPECT_TRUE (Glib::RefPtr<Gtk::RadioAction>::cast_dynamic (act ("Editor", "edit-at-mouse"))->get_active ());
	Glib::RefPtr<Gtk::RadioAction>::cast_dynamic (act ("Editor", "edit-at-playhead"))->set_active (true);
	EXPECT_EQ (Editing::EditAtPlayhead, editor ()->edit_point ());
	act ("MarkerClickBehavior", "marker-click-select-only")->activate ();
	EXPECT_EQ (Editing::MarkerClickSelectOnly, editor ()->marker_click_behavior ());
	act ("Editor", "cycle-marker-click-behavior")->activate ();
	EXPECT_EQ (Editing::MarkerClickLocate, editor ()->marker_click_behavior ());
	EXPECT_TRUE (Glib::RefPtr<Gtk::RadioAction>::cast_dynamic (act ("MarkerClickBehavior", "marker-click-locate"))->get_active ());
	/* the edit mode commands */
	act ("Editor", "set-edit-ripple")->activate ();
	EXPECT_EQ (VELMOR::Ripple, VELMOR::Config->get_edit_mode ());
	act ("Editor", "set-ripple-all")->activate ();
	EXPECT_EQ (VELMOR::RippleAll, VELMOR::Config->get_ripple_mode ());
	act ("Editor", "set-edit-slide")->activate ();
	EXPECT_EQ (VELMOR::Slide, VELMOR::Config->get_edit_mode ());
}

/* Which commands are usable in which state. */
TEST_F (EditorSidePaneTest, SensitivityFollowsTheSelection)
{
	struct Case {
		const char* state;
		std::function<void ()> make;
		const char* action;
		bool sensitive;
	};
	EditorSidePaneTest* self = this;
	const std::function<void ()> time = [] {
		editor ()->get_selection ().clear ();
		editor ()->get_selection ().set (Temporal::timepos_t ((VELMOR::samplepos_t) session->sample_rate ()),
		                                 Temporal::timepos_t ((VELMOR::samplepos_t) (2 * session->sample_rate ())));
	};
	const Case cases[] = {
		{ "nothing selected", [] { editor ()->get_selection ().clear (); }, "insert-time", false },
		{ "nothing selected", [] { editor ()->get_selection ().clear (); }, "track-solo-isolate-toggle", false },
		{ "nothing selected", [] { editor ()->get_selection ().clear (); }, "editor-crop", false },
		{ "nothing selected", [] { editor ()->get_selection ().clear (); }, "crop", true },
		{ "a track selected", [self] { self->select_row ("Row 1"); }, "insert-time", true },
		{ "a track selected", [self] { self->select_row ("Row 1"); }, "track-solo-isolate-toggle", true },
		{ "a track selected", [self] { self->select_row ("Row 1"); }, "fit_selected_tracks", true },
		{ "a track selected", [self] { self->select_row ("Row 1"); }, "editor-crop", false },
		{ "nothing selected", [] { editor ()->get_selection ().clear (); }, "editor-consolidate", false },
		{ "nothing selected", [] { editor ()->get_selection ().clear (); }, "set-tempo-from-edit-range", false },
		{ "nothing selected", [] { editor ()->get_selection ().clear (); }, "quantize", true },
		{ "a time selection", time, "editor-crop", true },
		{ "a time selection", time, "editor-consolidate", true },
		{ "a time selection", time, "editor-consolidate-with-processing", true },
		{ "a time selection", time, "editor-analyze-loudness", true },
		{ "a time selection", time, "set-tempo-from-edit-range", true },
		{ "a time selection", time, "crop", true },
		{ "a time selection", time, "track-solo-isolate-toggle", false },
		{ "the time selection cleared", [] { editor ()->get_selection ().clear_time (); }, "editor-crop", false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::string (c.state) + ": " + c.action);
		c.make ();
		program_fixture::iterate_for (20);
		Glib::RefPtr<Gtk::Action> a = act ("Editor", c.action);
		ASSERT_TRUE (a);
		EXPECT_EQ (c.sensitive, a->get_sensitive ());
	}
}

/* Without a session the commands that work on one are greyed, whatever
 * list they are also in; a session loaded again makes them usable. */
TEST_F (EditorSidePaneTest, WithoutASessionTheSessionCommandsAreGreyed)
{
	struct Command {
		const char* group;
		const char* name;
	};
	const Command commands[] = {
		{ "Editor", "quantize" },     { "Editor", "export-audio" },     { "Editor", "addExternalAudioToRegionList" }, { "Editor", "crop" },
		{ "Editor", "fit_2_tracks" }, { "Editor", "edit-current-tempo" }, { "Editor", "zoom_1_min" },
		/* the tempo, time-signature and range bars' buttons */
		{ "Editor", "add-tempo-from-playhead" }, { "Editor", "add-meter-from-playhead" }, { "Editor", "add-range-marker-from-selection" },
	};
	for (Command const& c : commands) {
		ASSERT_TRUE (act (c.group, c.name)) << c.name;
		EXPECT_TRUE (act (c.group, c.name)->get_sensitive ()) << c.name << " with a session";
	}
	const std::string path = session->path ();
	const std::string snapshot = session->snap_name ();
	ASSERT_EQ (0, session->save_state (""));
	ASSERT_EQ (0, app->unload_session (false, true));
	session = nullptr;
	program_fixture::iterate_for (50);
	for (Command const& c : commands) {
		EXPECT_FALSE (act (c.group, c.name)->get_sensitive ()) << c.name << " without a session";
	}
	ASSERT_EQ (0, app->load_session (path, snapshot));
	session = app->session ();
	ASSERT_TRUE (session);
	ASSERT_TRUE (wait_for ([] { return row_of ("Row 3") != nullptr; }));
	for (Command const& c : commands) {
		EXPECT_TRUE (act (c.group, c.name)->get_sensitive ()) << c.name << " with the session loaded again";
	}
}

/* A session whose folder its user cannot write opens read-only, says so, and
 * greys exactly the commands that would write to it: importing, bringing
 * media in, the loudness assistant's gain. Exporting and editing stay
 * usable. Opened again from a folder that can be written, they come back.
 * Root writes anywhere, so when the tests run as root the load is made with
 * an ordinary user's identity, the one the folder's check is made for. */
TEST_F (EditorSidePaneTest, AReadOnlySessionGreysOnlyTheCommandsThatWrite)
{
	struct Command {
		const char* group;
		const char* name;
		bool writable;  /* sensitive in a writable session */
		bool read_only; /* sensitive in a read-only one */
	};
	const Command commands[] = {
		{ "Editor", "addExternalAudioToRegionList", true, false },
		{ "Editor", "LoudnessAssistant", true, false },
		{ "Editor", "bring-into-session", true, false },
		{ "Common", "addExistingAudioFiles", true, false },
		/* no reader of that format is built in: never usable */
		{ "Editor", "addExistingPTFiles", false, false },
		{ "Editor", "export-audio", true, true },
		{ "Editor", "export-range", true, true },
		{ "Editor", "quantize", true, true },
		{ "Editor", "crop", true, true },
		{ "Editor", "zoom_1_min", true, true },
	};
	auto check = [&commands] (bool writable, const char* state) {
		for (Command const& c : commands) {
			Glib::RefPtr<Gtk::Action> a = act (c.group, c.name);
			ASSERT_TRUE (a) << c.group << "/" << c.name;
			EXPECT_EQ (writable ? c.writable : c.read_only, a->get_sensitive ()) << c.group << "/" << c.name << " " << state;
		}
	};
	ASSERT_TRUE (session->writable ());
	check (true, "in a writable session");

	const std::string path = session->path ();
	const std::string snapshot = session->snap_name ();
	auto reload = [&path, &snapshot] (bool as_someone_else) {
		ASSERT_EQ (0, app->unload_session (false, true));
		session = nullptr;
		program_fixture::iterate_for (50);
		uid_t was = getuid ();
		if (as_someone_else && was == 0) {
			struct passwd* nobody = getpwnam ("nobody");
			/* only the real user changes: the effective one still reads everything */
			ASSERT_EQ (0, setresuid (nobody ? nobody->pw_uid : 65534, (uid_t) -1, (uid_t) -1));
		}
		std::string told;
		sigc::connection answer = Glib::signal_timeout ().connect (
		        [&told] {
			        for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				        Gtk::MessageDialog* m = dynamic_cast<Gtk::MessageDialog*> (w);
				        /* other notes (the wait while peaks load) may come and go meanwhile */
				        if (m && m->get_visible () && m->get_title () == "Read-only Session") {
					        told = m->property_text ().get_value ();
					        m->response (Gtk::RESPONSE_OK);
				        }
			        }
			        return true;
		        },
		        100);
		const int loaded = app->load_session (path, snapshot);
		answer.disconnect ();
		if (getuid () != was) {
			ASSERT_EQ (0, setresuid (was, (uid_t) -1, (uid_t) -1));
		}
		ASSERT_EQ (0, loaded);
		session = app->session ();
		ASSERT_TRUE (session);
		ASSERT_TRUE (wait_for ([] { return row_of ("Row 3") != nullptr; }));
		program_fixture::iterate_for (50);
		if (as_someone_else) {
			EXPECT_EQ ("This session has been opened in read-only mode.\n\nYou will not be able to record or save.", told);
		} else {
			EXPECT_EQ ("", told) << "a writable session is not said to be read-only";
		}
	};

	ASSERT_EQ (0, session->save_state (""));
	ASSERT_EQ (0, ::chmod (path.c_str (), 0555));
	reload (true);
	::chmod (path.c_str (), 0755);
	ASSERT_TRUE (session);
	EXPECT_FALSE (session->writable ());
	check (false, "in a read-only session");
	EXPECT_NE (0, session->save_state ("")) << "a read-only session is not saved";

	reload (false);
	ASSERT_TRUE (session);
	EXPECT_TRUE (session->writable ());
	check (true, "in the session opened writable again");
}

/* "track-solo-isolate-toggle" isolates the selected tracks and lets them go. */
TEST_F (EditorSidePaneTest, SoloIsolateToggleIsolatesTheSelection)
{
	select_row ("Row 2");
	std::shared_ptr<VELMOR::Route> r = route ("Row 2");
	ASSERT_TRUE (r && r->solo_isolate_control ());
	ASSERT_EQ (0.0, r->solo_isolate_control ()->get_value ());
	act ("Editor", "track-solo-isolate-toggle")->activate ();
	EXPECT_TRUE (wait_for ([&] { return r->solo_isolate_control ()->get_value () != 0.0; }));
	EXPECT_EQ (0.0, route ("Row 1")->solo_isolate_control ()->get_value ()) << "only the selection";
	act ("Editor", "track-solo-isolate-toggle")->activate ();
	EXPECT_TRUE (wait_for ([&] { return r->solo_isolate_control ()->get_value () == 0.0; }));
}

/* The two page selectors both show the page shown, whichever of them
 * chose it (with the tab's text, not the item's name), and follow a page
 * shown by other means. */
TEST_F (EditorSidePaneTest, PageSelectorsBothShowThePageShown)
{
	Gtk::Notebook& nb = editor ()->editor_list_notebook ();
	VelmorWidgets::MetaButton& first = editor ()->editor_list_selector (1);
	VelmorWidgets::MetaButton& second = editor ()->editor_list_selector (2);
	std::set<std::string> tabs;
	for (int i = 0; i < nb.get_n_pages (); ++i) {
		tabs.insert (nb.get_tab_label_text (*nb.get_nth_page (i)));
	}
	for (const char* t : { "Tracks & Busses", "Sources", "Regions", "Snapshots", "Ranges & Marks", "MIDI Tools" }) {
		EXPECT_TRUE (tabs.count (t)) << t;
	}
	auto shown = [&nb] { return nb.get_tab_label_text (*nb.get_nth_page (nb.get_current_page ())); };
	auto index_of = [&nb] (const char* tab) {
		for (int i = 0; i < nb.get_n_pages (); ++i) {
			if (nb.get_tab_label_text (*nb.get_nth_page (i)) == tab) {
				return (uint32_t) i;
			}
		}
		return 0u;
	};
	struct {
		VelmorWidgets::MetaButton* by;
		const char* tab;
	} const choices[] = { { &first, "Regions" }, { &second, "Ranges & Marks" }, { &first, "Regions" }, { &second, "Snapshots" } };
	for (auto const& c : choices) {
		SCOPED_TRACE (std::string (c.by == &first ? "first: " : "second: ") + c.tab);
		c.by->set_index (index_of (c.tab));
		EXPECT_EQ (c.tab, shown ());
		EXPECT_EQ (c.tab, first.get_text ());
		EXPECT_EQ (c.tab, second.get_text ());
		EXPECT_EQ (Zedor2ezu::ExplicitActive, first.active_state ());
		EXPECT_EQ (Zedor2ezu::ExplicitActive, second.active_state ());
	}
	/* a page shown by other means: both take it */
	nb.set_current_page (index_of ("Sources"));
	EXPECT_EQ ("Sources", first.get_text ());
	EXPECT_EQ ("Sources", second.get_text ());
}

/* The "Tracks & Busses" list: one row per route in presentation order, cells
 * that act on the row's route, a reorder written back, the route's changes
 * shown. */
TEST_F (EditorSidePaneTest, TracksListActsOnAndFollowsTheRoutes)
{
	EditorRoutes* routes = editor ()->routes_page ();
	ASSERT_TRUE (routes);
	RouteListBase::ModelColumns const& c = routes->columns ();
	auto names = [routes, &c] {
		std::vector<std::string> v;
		for (Gtk::TreeModel::Row row : routes->store ()->children ()) {
			v.push_back (row[c.label_text]);
		}
		return v;
	};
	auto path_of = [routes, &c] (std::string const& name) {
		for (Gtk::TreeModel::iterator i = routes->store ()->children ().begin (); i != routes->store ()->children ().end (); ++i) {
			if (std::string ((*i)[c.label_text]) == name) {
				return routes->store ()->get_string (i);
			}
		}
		return Glib::ustring ();
	};
	std::vector<std::string> rows = names ();
	auto pos = [&rows] (const char* n) { return std::find (rows.begin (), rows.end (), n) - rows.begin (); };
	ASSERT_LT (pos ("Row 3"), (long) rows.size ());
	EXPECT_LT (pos ("Row 1"), pos ("Row 2"));
	EXPECT_LT (pos ("Row 2"), pos ("Row 3"));
	EXPECT_EQ (12u, routes->view ().get_columns ().size ()) << "the name and eleven cells";

	/* the state cells act on the route of their row only, and follow it */
	struct Cell {
		const char* what;
		void (RouteListBase::*click) (std::string const&);
		std::function<std::shared_ptr<VELMOR::AutomationControl> (VELMOR::Route&)> control;
	};
	const Cell cells[] = {
		{ "mute", &RouteListBase::on_tv_mute_enable_toggled, [] (VELMOR::Route& r) -> std::shared_ptr<VELMOR::AutomationControl> { return r.mute_control (); } },
		{ "solo", &RouteListBase::on_tv_solo_enable_toggled, [] (VELMOR::Route& r) -> std::shared_ptr<VELMOR::AutomationControl> { return r.solo_control (); } },
		{ "record", &RouteListBase::on_tv_rec_enable_changed,
		  [] (VELMOR::Route& r) -> std::shared_ptr<VELMOR::AutomationControl> { return r.rec_enable_control (); } },
		{ "isolate", &RouteListBase::on_tv_solo_isolate_toggled,
		  [] (VELMOR::Route& r) -> std::shared_ptr<VELMOR::AutomationControl> { return r.solo_isolate_control (); } },
	};
	for (Cell const& cell : cells) {
		SCOPED_TRACE (cell.what);
		std::shared_ptr<VELMOR::AutomationControl> ctl = cell.control (*route ("Row 2"));
		ASSERT_TRUE (ctl);
		(routes->*cell.click) (path_of ("Row 2"));
		EXPECT_TRUE (wait_for ([&] { return ctl->get_value () != 0.0; }));
		EXPECT_EQ (0.0, cell.control (*route ("Row 1"))->get_value ());
		(routes->*cell.click) (path_of ("Row 2"));
		EXPECT_TRUE (wait_for ([&] { return ctl->get_value () == 0.0; }));
	}
	route ("Row 2")->mute_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (wait_for ([&] {
		Gtk::TreeModel::iterator i = routes->store ()->get_iter (path_of ("Row 2"));
		return i && (*i)[c.mute_icon] == 1u;
	})) << "the cell follows the route";
	route ("Row 2")->mute_control ()->set_value (0.0, ZELT::Controllable::NoGroup);

	/* moving the last row to the front reorders the routes */
	{
		Gtk::TreeModel::iterator three = routes->store ()->get_iter (path_of ("Row 3"));
		Gtk::TreeModel::iterator one = routes->store ()->get_iter (path_of ("Row 1"));
		routes->store ()->move (three, one);
	}
	EXPECT_TRUE (wait_for ([&] {
		return route ("Row 3")->presentation_info ().order () < route ("Row 1")->presentation_info ().order ()
		       && route ("Row 1")->presentation_info ().order () < route ("Row 2")->presentation_info ().order ();
	}));
	/* and a reorder elsewhere reorders the rows */
	route ("Row 1")->set_presentation_order (0);
	route ("Row 2")->set_presentation_order (1);
	route ("Row 3")->set_presentation_order (2);
	EXPECT_TRUE (wait_for ([&] {
		rows = names ();
		return pos ("Row 1") < pos ("Row 2") && pos ("Row 2") < pos ("Row 3");
	}));

	/* a rename shows; hiding through the cell hides the route */
	route ("Row 3")->set_name ("Third");
	EXPECT_TRUE (wait_for ([&] { return !path_of ("Third").empty (); }));
	routes->on_tv_visible_changed (path_of ("Third"));
	EXPECT_TRUE (wait_for ([&] { return route ("Third")->presentation_info ().hidden (); }));
	routes->on_tv_visible_changed (path_of ("Third"));
	EXPECT_TRUE (wait_for ([&] { return !route ("Third")->presentation_info ().hidden (); }));
	route ("Third")->set_name ("Row 3");
	program_fixture::iterate_for (50);
}

/* The "Ranges & Marks" list: "New Marker" and "New Range" add one undo step
 * each; a row's remove button removes in a later idle step by id, so an undo
 * in between leaves nothing to remove and nothing dangling. */
TEST_F (EditorSidePaneTest, LocationsListAddsAndRemovesUndoably)
{
	EditorLocations* page = editor ()->locations_page ();
	ASSERT_TRUE (page);
	LocationUI& list = page->location_list ();
	VELMOR::Locations* locs = session->locations ();
	auto markers = [locs] {
		int n = 0;
		for (VELMOR::Location* l : locs->list_copy ()) {
			n += l->is_mark () ? 1 : 0;
		}
		return n;
	};
	const int before = markers ();
	list.add_marker_button ().clicked ();
	EXPECT_TRUE (wait_for ([&] { return markers () == before + 1; }));
	VELMOR::Location* added = 0;
	for (VELMOR::Location* l : locs->list_copy ()) {
		if (l->is_mark () && l->name ().find ("mark") == 0) {
			added = l;
		}
	}
	ASSERT_TRUE (added);
	EXPECT_TRUE (wait_for ([&] { return list.row_of (added) != nullptr; })) << "its row comes";

	/* removal asked, then the marker taken away by an undo before the idle step */
	LocationEditRow* row = list.row_of (added);
	ASSERT_TRUE (row);
	row->remove_button ().signal_clicked ();
	session->undo (1);
	EXPECT_TRUE (wait_for ([&] { return markers () == before; }));
	program_fixture::iterate_for (100);
	EXPECT_EQ (before, markers ()) << "the pending removal found nothing and did nothing";
	for (Gtk::Widget* w : list.marker_rows ().get_children ()) {
		LocationEditRow* r = dynamic_cast<LocationEditRow*> (w);
		ASSERT_TRUE (r);
		bool still = false;
		for (VELMOR::Location* l : locs->list_copy ()) {
			still = still || l == r->location ();
		}
		EXPECT_TRUE (still) << "no row keeps a location that has gone";
	}

	/* a range, then removed through its row: one step each */
	list.add_range_button ().clicked ();
	VELMOR::Location* range = 0;
	EXPECT_TRUE (wait_for ([&] {
		for (VELMOR::Location* l : locs->list_copy ()) {
			if (l->is_range_marker () && l->name ().find ("unnamed") == 0) {
				range = l;
			}
		}
		return range && list.row_of (range);
	}));
	ASSERT_TRUE (range);
	EXPECT_EQ (range->start (), range->end ()) << "a range of length zero";
	const ZELT::ID id = range->id ();
	list.row_of (range)->remove_button ().signal_clicked ();
	EXPECT_TRUE (wait_for ([&] { return !locs->get_location_by_id (id); }));
	EXPECT_TRUE (wait_for ([&] { return list.range_rows ().get_children ().empty () || !list.row_of (range); }));
	session->undo (1);
	EXPECT_TRUE (wait_for ([&] { return locs->get_location_by_id (id) != nullptr; })) << "undo brings it back";
	session->undo (1);
	EXPECT_TRUE (wait_for ([&] { return !locs->get_location_by_id (id); })) << "undo of the addition";

	/* the clock mode is kept in the page's state */
	XMLNode node ("EditorLocations");
	node.set_property ("clock-mode", std::string ("BBT"));
	EXPECT_EQ (0, page->set_state (node));
	EXPECT_EQ (AudioClock::BBT, list.clock_mode ());
	EXPECT_EQ (-1, page->set_state (XMLNode ("LocationUI"))) << "a node of another name";
	XMLNode bad ("EditorLocations");
	bad.set_property ("clock-mode", std::string ("Furlongs"));
	EXPECT_EQ (-1, page->set_state (bad));
	EXPECT_EQ (AudioClock::BBT, list.clock_mode ());
}

/* A location row writes every edit into its location. */
TEST_F (EditorSidePaneTest, LocationRowEditsItsLocation)
{
	VELMOR::Location* cd = new VELMOR::Location (*session, Temporal::timepos_t (48000), Temporal::timepos_t (96000), "cd range",
	                                             VELMOR::Location::Flags (VELMOR::Location::IsRangeMarker | VELMOR::Location::IsCDMarker));
	session->locations ()->add (cd, false);
	{
		LocationEditRow row (session, cd);
		row.name_entry ().set_text ("renamed");
		EXPECT_EQ ("renamed", cd->name ());
		EXPECT_TRUE (row.cd_details_box ().get_parent ()) << "a CD range shows its details";
		row.isrc_entry ().set_text ("ABCDEFGHIJKLMNOP");
		EXPECT_EQ ("ABCDEFGHIJKL", cd->cd_info["isrc"]) << "at most 12 characters";
		row.isrc_entry ().set_text ("");
		EXPECT_FALSE (cd->cd_info.count ("isrc"));
		row.scms_check ().set_active (true);
		EXPECT_EQ ("on", cd->cd_info["scms"]);
		row.scms_check ().set_active (false);
		EXPECT_FALSE (cd->cd_info.count ("scms"));
		EXPECT_FALSE (row.section_check ().get_sensitive ()) << "a CD marker is no section";
		row.cd_check ().set_active (false);
		EXPECT_FALSE (cd->is_cd_marker ());
		EXPECT_FALSE (row.cd_details_box ().get_parent ());
		row.lock_check ().set_active (true);
		EXPECT_TRUE (cd->locked ());
		EXPECT_TRUE (wait_for ([&] { return !row.start_clock ().editable (); })) << "a locked location's clocks take no edits";
		row.lock_check ().set_active (false);
		EXPECT_FALSE (cd->locked ());
		EXPECT_TRUE (wait_for ([&] { return row.start_clock ().editable (); }));
		cd->set_name ("from elsewhere");
		EXPECT_TRUE (wait_for ([&] { return row.name_entry ().get_text () == "from elsewhere"; }));
	}
	/* the CD details are saved with the location */
	cd->cd_info["performer"] = "Someone";
	XMLNode& state = cd->get_state ();
	VELMOR::Location back (*session, state);
	EXPECT_EQ ("Someone", back.cd_info["performer"]);
	delete &state;
	session->locations ()->remove (cd);
}

/* The list's two top rows are the session's loop and punch ranges: they
 * take the ranges as they come, edit them, and are left empty when a range
 * goes; their remove buttons remove nothing. */
TEST_F (EditorSidePaneTest, LoopAndPunchRowsEditTheSessionsRanges)
{
	EditorLocations* page = editor ()->locations_page ();
	ASSERT_TRUE (page);
	LocationUI& list = page->location_list ();
	VELMOR::Locations* locs = session->locations ();
	const VELMOR::samplecnt_t sr = session->sample_rate ();
	ASSERT_FALSE (locs->auto_loop_location ());
	ASSERT_FALSE (locs->auto_punch_location ());
	EXPECT_FALSE (list.loop_row ().location ());
	EXPECT_FALSE (list.punch_row ().location ());

	VELMOR::Location* loop = new VELMOR::Location (*session, Temporal::timepos_t (sr), Temporal::timepos_t (4 * sr), "Loop", VELMOR::Location::IsAutoLoop);
	VELMOR::Location* punch = new VELMOR::Location (*session, Temporal::timepos_t (5 * sr), Temporal::timepos_t (7 * sr), "Punch", VELMOR::Location::IsAutoPunch);
	locs->add (loop, false);
	locs->add (punch, false);
	EXPECT_TRUE (wait_for ([&] { return list.loop_row ().location () == loop; }));
	EXPECT_TRUE (wait_for ([&] { return list.punch_row ().location () == punch; }));
	EXPECT_EQ (nullptr, list.row_of (loop)) << "no second row in the range list";
	EXPECT_EQ (nullptr, list.row_of (punch));

	/* the loop row's start clock edited: the session's loop starts there */
	AudioClock& start = list.loop_row ().start_clock ();
	start.set (Temporal::timepos_t (2 * sr), true);
	start.ValueChanged ();
	EXPECT_TRUE (wait_for ([&] { return locs->auto_loop_location () && locs->auto_loop_location ()->start ().samples () == 2 * sr; }));
	EXPECT_EQ (4 * sr, loop->end ().samples ()) << "the end stays";
	/* and the clock follows the range when it moves elsewhere */
	loop->set_start (Temporal::timepos_t (3 * sr), false);
	EXPECT_TRUE (wait_for ([&] { return start.last_when ().samples () == 3 * sr; }));

	/* the punch row's remove button does not remove the punch range */
	list.punch_row ().remove_button ().signal_clicked ();
	program_fixture::iterate_for (100);
	EXPECT_EQ (punch, locs->auto_punch_location ());
	EXPECT_EQ (punch, list.punch_row ().location ());

	/* the punch range removed: its row is left with no location, the loop row keeps its own */
	locs->remove (punch);
	EXPECT_TRUE (wait_for ([&] { return list.punch_row ().location () == nullptr; }));
	EXPECT_EQ (loop, list.loop_row ().location ());
	locs->remove (loop);
	EXPECT_TRUE (wait_for ([&] { return list.loop_row ().location () == nullptr; }));
}

/* Snapshot names must name one file of the session folder as they stand;
 * renaming never replaces another snapshot; each refusal says why. */
TEST_F (EditorSidePaneTest, HostileSnapshotNamesAreRefusedWithAReason)
{
	ASSERT_EQ (0, session->save_state ("keep", false, false));
	ASSERT_EQ (0, session->save_state ("other", false, false));
	const std::string outside = Glib::build_filename (Glib::path_get_dirname (session->path ()), "outside.praxel");
	struct Bad {
		const char* old_name;
		const char* new_name;
	};
	const Bad bads[] = {
		{ "keep", "../outside" }, { "keep", "a/b" }, { "keep", ".hidden" }, { "keep", "a\\b" }, { "keep", "tab\tname" },
		{ "keep", "" },           { "keep", "other" }, { "missing", "fresh" }, { "../keep", "fresh" },
	};
	for (Bad const& b : bads) {
		SCOPED_TRACE (std::string (b.old_name) + " -> " + b.new_name);
		std::string why;
		EXPECT_FALSE (session->rename_state (b.old_name, b.new_name, &why));
		EXPECT_FALSE (why.empty ());
	}
	EXPECT_FALSE (Glib::file_test (outside, Glib::FILE_TEST_EXISTS));
	EXPECT_TRUE (Glib::file_test (Glib::build_filename (session->path (), std::string ("other") + VELMOR::statefile_suffix), Glib::FILE_TEST_EXISTS));
	for (const char* bad : { "a/b", "../keep", "" }) {
		std::string why;
		EXPECT_FALSE (session->remove_state (bad, &why)) << bad;
		EXPECT_FALSE (why.empty ());
	}
	std::string why;
	EXPECT_FALSE (session->remove_state (session->snap_name (), &why)) << "the snapshot in use stays";

	/* through the snapshot page: the reason comes back, the list is refilled */
	EditorSnapshots* page = editor ()->snapshots_page ();
	ASSERT_TRUE (page);
	EXPECT_FALSE (page->rename_snapshot ("keep", "x/y", why));
	EXPECT_NE (std::string::npos, why.find ("x/y"));
	EXPECT_TRUE (page->rename_snapshot ("keep", "kept", why)) << why;
	EXPECT_TRUE (page->remove_snapshot ("kept", why)) << why;
	EXPECT_TRUE (page->remove_snapshot ("other", why)) << why;
	for (Gtk::TreeModel::Row row : page->model ()->children ()) {
		const std::string name = row[page->columns ().snapshot_name];
		EXPECT_NE ("kept", name);
		EXPECT_NE ("other", name);
	}
}

/* Automation from the keyboard on the lane under the pointer: the one
 * selected point is raised and lowered by a tenth of its control's range
 * (clamped), moved a grid step, each one undo step; with the pointer off the
 * lane nothing changes. */
TEST_F (EditorSidePaneTest, KeyboardMovesTheSelectedAutomationPoint)
{
	RouteTimeAxisView* row = row_of ("Row 1");
	ASSERT_TRUE (row);
	std::shared_ptr<VELMOR::Route> r = route ("Row 1");
	row->show_automation (r->gain_control (), true);
	std::shared_ptr<AutomationTimeAxisView> lane = row->gain_automation_row ();
	ASSERT_TRUE (lane && lane->line ());
	std::shared_ptr<VELMOR::AutomationList> list = r->gain_control ()->alist ();
	list->clear ();
	const Temporal::timepos_t at (session->sample_rate ());
	list->add (at, r->gain_control ()->interface_to_internal (0.5), false, false);
	ASSERT_TRUE (wait_for ([&] { return lane->line ()->npoints () == 1; }));
	auto fraction = [&] { return r->gain_control ()->internal_to_interface (list->front ()->value); };

	/* the pointer over the lane, in the canvas */
	VelmorCanvas::GtkCanvas* canvas = editor ()->get_canvas ();
	ASSERT_TRUE (canvas && canvas->get_window ());
	int lane_y = -1;
	for (int y = 0; y < canvas->get_height (); ++y) {
		if (editor ()->trackview_by_y_position (y, false).first == lane.get ()) {
			lane_y = y + 2;
			break;
		}
	}
	ASSERT_GE (lane_y, 0) << "the lane is not on the canvas";
	int ox, oy;
	canvas->get_window ()->get_origin (ox, oy);
	gdk_display_warp_pointer (gdk_display_get_default (), gdk_screen_get_default (), ox + 40, oy + lane_y);
	ASSERT_TRUE (wait_for ([&] { return editor ()->row_under_pointer () == lane.get (); }));
	/* the automation keys work once the editor has seen the pointer come into the lane */
	ASSERT_TRUE (wait_for ([&] { return editor ()->entered_track () == lane.get (); }));
	ASSERT_TRUE (act ((editor ()->editor_name () + "Automation").c_str (), "raise-points")->is_sensitive ());

	editor ()->get_selection ().set (lane->line ()->nth (0));
	struct Step {
		const char* action;
		double fraction;
	};
	const Step steps[] = { { "raise-points", 0.6 }, { "raise-points", 0.7 }, { "lower-points", 0.6 } };
	for (Step const& s : steps) {
		SCOPED_TRACE (s.action);
		ASSERT_TRUE (act ((editor ()->editor_name () + "Automation").c_str (), s.action));
		act ((editor ()->editor_name () + "Automation").c_str (), s.action)->activate ();
		EXPECT_NEAR (s.fraction, fraction (), 1e-6);
		EXPECT_EQ (at, list->front ()->when) << "the time stays";
	}
	/* clamped at the top */
	for (int i = 0; i < 6; ++i) {
		editor ()->automation_raise_points ();
	}
	EXPECT_NEAR (1.0, fraction (), 1e-6);
	/* one undo step each */
	session->undo (1);
	EXPECT_NEAR (1.0, fraction (), 1e-6) << "the last raise changed nothing, but is a step";
	for (int i = 0; i < 4; ++i) {
		session->undo (1);
	}
	EXPECT_NEAR (0.7, fraction (), 1e-6);
	/* a grid step later and back */
	editor ()->automation_move_points_later ();
	EXPECT_GT (list->front ()->when, at);
	editor ()->automation_move_points_earlier ();
	EXPECT_EQ (at, list->front ()->when);
	/* a new point at the edit point (the playhead here), on the line as it
	 * runs there, as one undo step; at an existing point none is added */
	const Editing::EditPoint edit_point = editor ()->edit_point ();
	editor ()->set_edit_point_preference (Editing::EditAtPlayhead);
	const Temporal::timepos_t two ((VELMOR::samplepos_t) 2 * session->sample_rate ());
	session->request_locate (two.samples ());
	ASSERT_TRUE (wait_for ([&] { return session->transport_sample () == two.samples (); }));
	const double flat = list->front ()->value;
	const uint32_t depth = session->undo_depth ();
	const std::string automation = editor ()->editor_name () + "Automation";
	act (automation.c_str (), "create-point")->activate ();
	EXPECT_TRUE (wait_for ([&] { return lane->line ()->npoints () == 2; }));
	EXPECT_TRUE (list->has_event_at (two));
	EXPECT_NEAR (flat, list->back ()->value, 1e-6) << "the value the line has there";
	EXPECT_EQ (depth + 1, session->undo_depth ());
	session->request_locate (at.samples ());
	ASSERT_TRUE (wait_for ([&] { return session->transport_sample () == at.samples (); }));
	act (automation.c_str (), "create-point")->activate ();
	program_fixture::iterate_for (50);
	EXPECT_EQ (2u, lane->line ()->npoints ()) << "no second point at the same time";
	EXPECT_EQ (depth + 1, session->undo_depth ());
	act (automation.c_str (), "end-edit")->activate ();
	program_fixture::iterate_for (20);
	session->undo (1);
	EXPECT_TRUE (wait_for ([&] { return lane->line ()->npoints () == 1; })) << "undone";
	EXPECT_FALSE (list->has_event_at (two));
	editor ()->set_edit_point_preference (edit_point);
	/* two points selected: nothing */
	list->add (Temporal::timepos_t (3 * session->sample_rate ()), r->gain_control ()->interface_to_internal (0.2), false, false);
	ASSERT_TRUE (wait_for ([&] { return lane->line ()->npoints () == 2; }));
	editor ()->get_selection ().set (lane->line ()->nth (0));
	editor ()->get_selection ().add (lane->line ()->nth (1));
	const double before = fraction ();
	editor ()->automation_raise_points ();
	EXPECT_NEAR (before, fraction (), 1e-6);
	/* the pointer off the lane: nothing */
	gdk_display_warp_pointer (gdk_display_get_default (), gdk_screen_get_default (), 0, 0);
	ASSERT_TRUE (wait_for ([&] { return editor ()->row_under_pointer () == nullptr; }));
	editor ()->get_selection ().set (lane->line ()->nth (0));
	editor ()->automation_raise_points ();
	EXPECT_NEAR (before, fraction (), 1e-6);
	editor ()->get_selection ().clear ();
	list->clear ();
	row->show_automation (r->gain_control (), false);
}

/* A file imported as a track shows on the "Regions" page, as a row of the
 * page's view. */
TEST_F (EditorSidePaneTest, AnImportedRegionIsListed)
{
	ASSERT_TRUE (editor_test::import_stereo_track (tmpdir, "Imported", session->sample_rate ()));
	RouteTimeAxisView* row = row_of ("Imported");
	ASSERT_TRUE (row && row->playlist ());
	ASSERT_TRUE (wait_for ([&] { return !row->playlist ()->region_list ().empty (); }));
	std::shared_ptr<VELMOR::Region> r = row->playlist ()->region_list ().front ();
	EditorRegions& regions = *editor ()->region_list ();
	EXPECT_TRUE (wait_for ([&] { return (bool) regions.row_of (r); })) << "the region has a row";
	EXPECT_EQ ((void*) regions.model ()->gobj (), (void*) regions.view ().get_model ()->gobj ()) << "the view shows the model";
	EXPECT_FALSE (regions.frozen ());
}

/* One command of each family changes what the session saves, as one undo
 * step: a marker at the playhead, the loop from the time selection, a range
 * deleted from a track's region, a region muted. Each change is read back
 * from the saved file. */
TEST_F (EditorSidePaneTest, OneCommandPerFamilyIsOneUndoStepAndIsSaved)
{
	ASSERT_TRUE (editor_test::import_stereo_track (tmpdir, "Family", session->sample_rate ()));
	const VELMOR::samplepos_t sr = session->sample_rate ();
	RouteTimeAxisView* row = row_of ("Family");
	ASSERT_TRUE (row && row->view ());
	ASSERT_TRUE (wait_for ([row] { return !row->view ()->region_views ().empty (); }));
	const std::string file = Glib::build_filename (session->path (), session->snap_name () + VELMOR::statefile_suffix);

	/* what the saved file holds: its locations' flags and the regions of the playlists */
	struct Saved {
		std::vector<std::string> location_flags;
		int playlist_regions = 0;
		int muted_regions = 0;
	};
	auto saved = [&file] {
		Saved s;
		XMLTree tree;
		EXPECT_TRUE (tree.read (file)) << file;
		std::vector<std::pair<XMLNode const*, bool>> todo { { tree.root (), false } };
		while (!todo.empty ()) {
			XMLNode const* n = todo.back ().first;
			const bool in_playlist = todo.back ().second;
			todo.pop_back ();
			std::string v;
			if (n->name () == "Location" && n->get_property ("flags", v)) {
				s.location_flags.push_back (v);
			}
			if (in_playlist && n->name () == "Region") {
				++s.playlist_regions;
				if (n->get_property ("muted", v) && (v == "1" || v == "yes" || v == "true")) {
					++s.muted_regions;
				}
			}
			for (XMLNode const* c : n->children ()) {
				todo.push_back ({ c, in_playlist || n->name () == "Playlist" });
			}
		}
		return s;
	};
	auto count_with = [] (std::vector<std::string> const& flags, const char* flag) {
		return (int) std::count_if (flags.begin (), flags.end (), [flag] (std::string const& f) { return f.find (flag) != std::string::npos; });
	};

	struct Case {
		const char* family;
		const char* group;
		const char* action;
		std::function<void ()> before;
		std::function<bool (Saved const& was, Saved const& now)> changed;
	};
	auto time_on_family = [row, sr] {
		editor ()->get_selection ().clear ();
		editor ()->get_selection ().set (row);
		editor ()->get_selection ().set (Temporal::timepos_t (sr / 2), Temporal::timepos_t (sr));
	};
	const Case cases[] = {
		{ "marker", "Common", "add-location-from-playhead",
		  [sr] {
			  editor ()->get_selection ().clear ();
			  session->request_locate (sr);
			  wait_for ([sr] { return session->transport_sample () == sr; });
		  },
		  [&count_with] (Saved const& was, Saved const& now) { return count_with (now.location_flags, "IsMark") == count_with (was.location_flags, "IsMark") + 1; } },
		{ "range", "Editor", "set-loop-from-edit-range", time_on_family,
		  [&count_with] (Saved const& was, Saved const& now) {
			  return count_with (was.location_flags, "IsAutoLoop") == 0 && count_with (now.location_flags, "IsAutoLoop") == 1;
		  } },
		{ "editing operation", "Editing", "editor-delete", time_on_family,
		  [] (Saved const& was, Saved const& now) { return now.playlist_regions == was.playlist_regions + 1; } },
		{ "region", "Region", "toggle-region-mute",
		  [row] {
			  editor ()->get_selection ().clear ();
			  editor ()->get_selection ().set (row->view ()->region_views ().front ());
		  },
		  [] (Saved const& was, Saved const& now) { return now.muted_regions == was.muted_regions + 1; } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.family);
		c.before ();
		program_fixture::iterate_for (20);
		ASSERT_EQ (0, session->save_state (""));
		const Saved was = saved ();
		const uint32_t depth = session->undo_depth ();
		Glib::RefPtr<Gtk::Action> a = act (c.group, c.action);
		ASSERT_TRUE (a) << c.group << "/" << c.action;
		ASSERT_TRUE (a->get_sensitive ());
		a->activate ();
		program_fixture::iterate_for (50);
		EXPECT_EQ (depth + 1, session->undo_depth ()) << "one undo step";
		ASSERT_EQ (0, session->save_state (""));
		EXPECT_TRUE (c.changed (was, saved ())) << "the saved file has the change";
	}
	editor ()->get_selection ().clear ();
}

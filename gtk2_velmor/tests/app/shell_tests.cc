/* The application object in process: a real engine on the dummy backend, a
 * new session, the main window with its pages, actions and key bindings. */

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/notebook.h>
#include <gtkmm/treesortable.h>
#include <gtkmm/toggleaction.h>
#include <gtkmm/uimanager.h>
#include <gtkmm/window.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>


#include "../common/program_fixture.h"
#include "windows/velmor_message_dialog.h"
#include "../common/test_support.h"
#include "../common/message_answers.h"

#include "zelt/file_utils.h"
#include "zelt/pthread_utils.h"
#include "zelt/strutils.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "zedor2ezu/visibility_tracker.h"

#include "velmor/backend/audioengine.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/util/revision.h"
#include "program/program.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/config/runtime_profile.h"
#include "velmor/session/location.h"
#include "velmor/backend/port.h"
#include "velmor/mixer/core_selection.h"
#include "velmor/control/controls.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/session/route_states.h"
#include "editing/context/selection.h"
#include "velmor/session/session.h"
#include "velmor/control/automation_control.h"
#include "velmor/session/session_directory.h"
#include "velmor/mixer/track.h"
#include "velmor/media/disk_io.h"
#include "velmor/plugins/ladspa_plugin.h"
#include "velmor/plugins/lv2_plugin.h"
#include "velmor/plugins/lua_proc.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/scripting/script_hold.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/transport/ltc_encoder.h"
#include "velmor/transport/timecode_transport_master.h"
#include "velmor/transport/transport_master.h"
#include "velmor/transport/transport_master_manager.h"
#include "velmorcp/control_protocol.h"
#include "velmor/process/process_thread.h"

#include "temporal/tempo_map.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/util/velmor.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/bindings.h"
#include "zedor2ezu/keyboard.h"

#include "config/ui_config.h"
#include "windows/window_manager.h"

#include "program/actions.h"
#include "program/command_line.h"
#include "app/startup/gtk_velmor_enums.h"
#include "app/shell/key_editor.h"
#include "app/shell/keyboard.h"
#include "app/shell/shell_pages.h"
#include "app/ui/velmor_ui.h"

#include "dialogs/routes/add_route_dialog.h"
#include "dialogs/library_download_dialog.h"
#include "scripting/lua_window.h"
#include "dialogs/routes/duplicate_route_dialog.h"
#include "editing/editor/editor.h"
#include "plugins/selector/instrument_selector.h"
#include "editing/editor/editor_cursor.h"
#include "editing/locations/location_ui.h"
#include "editing/locations/location_ui_window.h"
#include "editing/properties/route_properties_box.h"
#include "mixer/window/mixer_strip.h"
#include "shared_widgets/audio_clock.h"
#include "strips/meters/velmor_meter.h"
#include "strips/meters/level_meter.h"
#include "pages/meter_strip.h"
#include "pages/meterbridge.h"
#include "pages/midi_tracer.h"
#include "pages/strip_import_export.h"
#include "mixer/window/mixer_ui.h"
#include "strips/buses/monitor_section.h"
#include "widgets/containers.h"
#include "preferences/rc/rc_option_editor.h"
#include "strips/console/praxel_widget.h"
#include "widgets/fastmeter.h"
#include "waveview/wave_view.h"

/* last: the X headers' macros (None, Status) clash with names above */
#include <gdk/gdkx.h>
#include <X11/Xlib.h>

using namespace std;
using Zedor2ezu::Bindings;
using Zedor2ezu::KeyboardKey;

namespace {

std::string tmpdir;
VELMOR_UI* app = nullptr;
VELMOR::Session* session = nullptr;
/* the editor's region commands as the program's start left them, before any
 * session: how many there were, and those usable */
size_t region_commands_at_start = 0;
std::vector<std::string> region_commands_usable_at_start;

using program_fixture::iterate_for;

template <typename F>
bool
wait_for (F cond, int msecs = 10000)
{
	return program_fixture::wait_for (cond, msecs);
}

/* A request for `count` audio tracks named from `name`. */
VELMOR_UI::AddRouteRequest
audio_tracks (int count, std::string const& name)
{
	VELMOR_UI::AddRouteRequest r;
	r.type = VELMOR_UI::AddRouteRequest::AudioTrack;
	r.count = count;
	r.name_template = name;
	return r;
}

/* Answers the next modal dialog that appears with `response`. */
void
answer_next_dialog (int response)
{
	Glib::signal_timeout ().connect ([response] () {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			Gtk::Dialog* d = dynamic_cast<Gtk::Dialog*> (w);
			if (d && d->get_visible () && d->get_modal ()) {
				d->response (response);
				return false;
			}
		}
		return true;
	}, 50);
}

/* Answers the next modal dialogs one after the other with `responses`, and
 * keeps the texts of their labels (primary and secondary texts too). */
struct DialogAnswers {
	std::vector<int> responses;
	std::vector<std::string> texts;
	size_t answered = 0;
	Gtk::Dialog* last = nullptr;
};

void
collect_label_texts (Gtk::Widget* w, std::vector<std::string>& out)
{
	if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (w)) {
		out.push_back (l->get_text ());
	}
	if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (w)) {
		for (Gtk::Widget* child : c->get_children ()) {
			collect_label_texts (child, out);
		}
	}
}

void
answer_dialogs (std::shared_ptr<DialogAnswers> a)
{
	Glib::signal_timeout ().connect ([a] () {
		if (a->answered >= a->responses.size ()) {
			return false;
		}
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			Gtk::Dialog* d = dynamic_cast<Gtk::Dialog*> (w);
			if (d && d != a->last && d->get_visible () && d->get_modal ()) {
				collect_label_texts (d, a->texts);
				a->last = d;
				d->response (a->responses[a->answered++]);
				return a->answered < a->responses.size ();
			}
		}
		return true;
	}, 50);
}

class Shell : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::make_home ("praxel-shell", tmpdir));
		ASSERT_TRUE (program_fixture::start_program ("praxel-shell-test", app));
		ASSERT_EQ (0, app->exit_status ());
		if (Glib::RefPtr<Gtk::ActionGroup> region = ActionManager::get_action_group ("Region")) {
			for (Glib::RefPtr<Gtk::Action> const& a : region->get_actions ()) {
				++region_commands_at_start;
				if (a->get_sensitive ()) {
					region_commands_usable_at_start.push_back (a->get_name ());
				}
			}
		}

		session = program_fixture::new_session (tmpdir, app);
		iterate_for (200);
	}

	static void TearDownTestSuite ()
	{
		program_fixture::stop_and_remove_home (tmpdir);
	}
};

GdkEventKey*
key_event (Gtk::Window& w, guint keyval, guint state, GdkEventType type = GDK_KEY_PRESS)
{
	GdkEvent* ev = gdk_event_new (type);
	ev->key.window = GDK_WINDOW (g_object_ref (w.get_window ()->gobj ()));
	ev->key.send_event = TRUE;
	ev->key.time = GDK_CURRENT_TIME;
	ev->key.keyval = keyval;
	ev->key.state = state;
	GdkKeymapKey* keys = nullptr;
	gint n = 0;
	if (gdk_keymap_get_entries_for_keyval (gdk_keymap_get_default (), keyval, &keys, &n) && n > 0) {
		ev->key.hardware_keycode = keys[0].keycode;
		g_free (keys);
	}
	return &ev->key;
}

} // namespace

TEST_F (Shell, MainWindowHasTheFivePagesAndTheStatusRow)
{
	Gtk::Notebook& nb (app->tabs ());
	EXPECT_FALSE (nb.get_show_tabs ());
	for (auto n : { "editor", "mixer", "recorder", "trigger", "preferences" }) {
		EXPECT_NE (nullptr, app->tabbable_by_name (n)) << n;
	}
	EXPECT_EQ (5, nb.get_n_pages ());
	EXPECT_EQ ("editor", app->current_tab_name ());
	EXPECT_TRUE (wait_for ([] { return app->main_window_ref ().get_mapped (); }));
	/* the wall clock is driven (it would otherwise stay empty) */
	EXPECT_FALSE (app->status_label ("WallClock").get_text ().empty ());
	EXPECT_NE (std::string::npos, app->main_window_ref ().get_title ().find ("sess"));
}

TEST_F (Shell, StatusRowShowsEngineFigures)
{
	VELMOR::AudioEngine* engine = VELMOR::AudioEngine::instance ();
	app->update_sample_rate ();
	std::string rate = app->status_label ("Audio").get_text ();
	EXPECT_NE (std::string::npos, rate.find ("kHz")) << rate;
	EXPECT_NE (std::string::npos, rate.find (std::to_string (engine->sample_rate () / 1000))) << rate;
	EXPECT_NE (std::string::npos, rate.find ("ms")) << rate;

	app->update_cpu_load ();
	EXPECT_NE (std::string::npos, app->status_label ("DSP").get_text ().find ("%"));

	app->update_disk_space ();
	std::string disk = app->status_label ("Disk").get_text ();
	EXPECT_TRUE (disk.find ("Rec") != std::string::npos) << disk;

	app->update_format ();
	EXPECT_NE (std::string::npos, app->status_label ("Format").get_text ().find ("File"));
	app->update_path_label ();
	EXPECT_NE (std::string::npos, app->status_label ("Path").get_text ().find (tmpdir));
	app->update_timecode_format ();
	EXPECT_NE (std::string::npos, app->status_label ("TCFormat").get_text ().find ("TC"));
	app->session_latency_updated (true);
	EXPECT_NE (std::string::npos, app->status_label ("PDC").get_text ().find ("PDC"));

	/* the default status-bar choice */
	std::string shown = app->status_bar_visibility_group ().get_state_value ();
	EXPECT_NE (std::string::npos, shown.find ("Audio"));
	EXPECT_NE (std::string::npos, shown.find ("DSP"));
	EXPECT_EQ (std::string::npos, shown.find ("Path"));
}

/* The record time left is the room where the recordings go: the session's
 * sound folder, which may lie on another disk than the session itself. */
TEST_F (Shell, RecordTimeIsTheRoomWhereRecordingsGo)
{
	const std::string sounds = session->session_directory ().sound_path ();
	struct stat here;
	struct stat shm;
	ASSERT_EQ (0, ::stat (sounds.c_str (), &here));
	if (::stat ("/dev/shm", &shm) != 0 || shm.st_dev == here.st_dev) {
		GTEST_SKIP () << "no second file system to put the sound folder on";
	}
	std::shared_ptr<VELMOR::RouteList> const tracks = session->get_tracks ();
	for (auto const& r : *tracks) {
		if (std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (r)) {
			t->rec_enable_control ()->set_value (0.0, ZELT::Controllable::NoGroup);
		}
	}

	char elsewhere_tmpl[] = "/dev/shm/praxel-sounds-XXXXXX";
	ASSERT_TRUE (mkdtemp (elsewhere_tmpl));
	const std::string elsewhere = elsewhere_tmpl;
	const std::string kept = sounds + ".kept";
	ASSERT_EQ (0, ::rename (sounds.c_str (), kept.c_str ()));
	/* the session's own sound folder comes back however the test ends */
	struct PutBack {
		std::string sounds, kept, elsewhere;
		~PutBack ()
		{
			::unlink (sounds.c_str ());
			::rename (kept.c_str (), sounds.c_str ());
			ZELT::remove_directory (elsewhere);
		}
	} const put_back { sounds, kept, elsewhere };
	ASSERT_EQ (0, ::symlink (elsewhere.c_str (), sounds.c_str ()));

	/* seconds of room in a folder, at the session's rate and sample size */
	auto room = [] (std::string const& folder) {
		struct statvfs st;
		if (::statvfs (folder.c_str (), &st) != 0) {
			return -1.0;
		}
		int bytes = 4;
		switch (session->config.get_native_file_data_format ()) {
			case VELMOR::FormatInt24: bytes = 3; break;
			case VELMOR::FormatInt16: bytes = 2; break;
			default: break;
		}
		return (double) st.f_bavail * (double) st.f_frsize / bytes / (double) session->sample_rate ();
	};
	const double where_recordings_go = room (elsewhere);
	const double beside_the_session = room (session->path ());

	app->update_disk_space ();
	const std::string tip = app->status_label ("Disk").get_tooltip_text ();
	int h = -1, m = -1, sec = -1;
	const char* colon = strchr (tip.c_str (), ':');
	ASSERT_TRUE (colon) << tip;
	ASSERT_EQ (3, sscanf (colon + 1, " %dh:%dm:%ds", &h, &m, &sec)) << tip;
	const double shown = h * 3600.0 + m * 60.0 + sec;

	if (std::abs (where_recordings_go - beside_the_session) < 0.05 * std::max (where_recordings_go, beside_the_session)) {
		GTEST_SKIP () << "the two file systems have about the same room";
	}
	EXPECT_NEAR (where_recordings_go, shown, 0.01 * where_recordings_go + 60) << tip << " (beside the session: " << beside_the_session << " s)";
}

/* An input whose latency is a range (fed through paths of different
 * latency) leaves a recording nothing to align by: the I/O latency reads
 * "ambiguous" in white on red in place of a figure, and the figure comes
 * back once the latency is one again. */
TEST_F (Shell, IoLatencyIndicatorTellsOfAmbiguousLatency)
{
	VELMOR::AudioEngine* engine = VELMOR::AudioEngine::instance ();
	std::shared_ptr<VELMOR::AudioBackend> be = engine->port_engine ();
	ASSERT_TRUE (be);
	VELMOR::PortHandle in = be->get_port_by_name ("system:capture_1");
	ASSERT_TRUE (in);
	const VELMOR::LatencyRange was = be->get_latency_range (in, false);
	/* an input of ours that listens to it */
	std::shared_ptr<VELMOR::Port> ours = engine->register_input_port (VELMOR::DataType::AUDIO, "latency-probe");
	ASSERT_TRUE (ours);
	ASSERT_EQ (0, ours->connect ("system:capture_1"));
	Gtk::Label& io = app->status_label ("Latency");

	app->session_latency_updated (true);
	ASSERT_FALSE (engine->check_for_ambiguous_latency ());
	EXPECT_EQ (std::string::npos, io.get_label ().find ("ambiguous")) << io.get_label ();
	EXPECT_EQ (0u, io.get_text ().find ("I/O Latency: ")) << io.get_text ();

	VELMOR::LatencyRange range;
	range.min = 64;
	range.max = 256;
	be->set_latency_range (in, false, range);
	app->session_latency_updated (true);
	EXPECT_EQ ("I/O Latency: <span background=\"red\" foreground=\"white\">ambiguous</span>", io.get_label ());
	EXPECT_EQ ("I/O Latency: ambiguous", io.get_text ());
	/* the other direction's update leaves the indicator as it is */
	be->set_latency_range (in, false, was);
	app->session_latency_updated (false);
	EXPECT_EQ ("I/O Latency: ambiguous", io.get_text ());

	app->session_latency_updated (true);
	EXPECT_EQ (std::string::npos, io.get_label ().find ("ambiguous")) << io.get_label ();
	EXPECT_EQ (std::string::npos, io.get_label ().find ("red")) << io.get_label ();
	EXPECT_EQ (0u, io.get_text ().find ("I/O Latency: ")) << io.get_text ();
	ours->disconnect_all ();
	engine->unregister_port (ours);
}

TEST_F (Shell, EveryActionTheMenusFileNamesExists)
{
	std::string path;
	ASSERT_TRUE (ZELT::find_file (VELMOR::velmor_config_search_path (), "velmor.menus", path));
	XMLTree tree;
	ASSERT_TRUE (tree.read (path));
	std::vector<XMLNode const*> todo { tree.root () };
	std::set<std::string> actions;
	while (!todo.empty ()) {
		XMLNode const* n = todo.back ();
		todo.pop_back ();
		std::string a;
		if (n->get_property ("action", a)) {
			actions.insert (a);
		}
		for (auto c : n->children ()) {
			todo.push_back (c);
		}
	}
	ASSERT_GT (actions.size (), 50u);

	/* the UI manager found an action for every item: its widgets exist */
	EXPECT_NE (nullptr, ActionManager::get_widget ("/Main"));
	EXPECT_NE (nullptr, ActionManager::get_widget ("/ui/Main/Session/Quit"));
	EXPECT_NE (nullptr, ActionManager::get_widget ("/ui/editorTabbableButtonMenu"));

	std::vector<std::string> paths, labels, tooltips, keys;
	std::vector<Glib::RefPtr<Gtk::Action>> all;
	ActionManager::get_all_actions (paths, labels, tooltips, keys, all);
	std::set<std::string> names;
	for (auto const& a : all) {
		names.insert (a->get_name ());
	}
	for (auto const& a : actions) {
		EXPECT_TRUE (names.count (a)) << "menus file names a missing action: " << a;
	}
	/* so no item of the shipped menus is left out */
	EXPECT_TRUE (ActionManager::actions_missing_in_menus ().empty ()) << *ActionManager::actions_missing_in_menus ().begin ();
}

namespace {

/* a widget other than a menu item drives the action (a button, a toggle) */
bool
has_button (Glib::RefPtr<Gtk::Action> const& act)
{
	for (GSList* p = gtk_action_get_proxies (act->gobj ()); p; p = p->next) {
		if (!GTK_IS_MENU_ITEM (p->data)) {
			return true;
		}
	}
	return false;
}

} // namespace

/* Commands of these groups are reached by the menu bar, a key binding or a button. The
 * allow-list holds those reached only otherwise: menus built in code, canvas gestures,
 * other actions' handlers. */
TEST_F (Shell, EveryUserCommandIsReachable)
{
	std::set<std::string> const in_menus = program_fixture::config_attribute_values ("velmor.menus", "action");
	std::set<std::string> const bound = program_fixture::config_attribute_values ("velmor.keys", "action");
	ASSERT_FALSE (in_menus.empty ());
	ASSERT_FALSE (bound.empty ());

	/* Commands that no menu of the shipped menus file, no shipped key binding and no button
	 * carries yet. Some are reached by menus built in code (clock modes, ruler and region
	 * context menus) or by alternate bindings a user sets; the rest still wait for a place in
	 * the menus. A command leaves this list when it gets a menu entry; one that loses its
	 * entry is not here and fails the test. */
	std::set<std::string> const reached_otherwise {
		"Common/Hide",
		"Common/ToggleMaximalEditor",
		"Common/ToggleMaximalMixer",
		"Common/ToggleRecordEnableTrack1",
		"Common/ToggleRecordEnableTrack10",
		"Common/ToggleRecordEnableTrack11",
		"Common/ToggleRecordEnableTrack12",
		"Common/ToggleRecordEnableTrack13",
		"Common/ToggleRecordEnableTrack14",
		"Common/ToggleRecordEnableTrack15",
		"Common/ToggleRecordEnableTrack16",
		"Common/ToggleRecordEnableTrack17",
		"Common/ToggleRecordEnableTrack18",
		"Common/ToggleRecordEnableTrack19",
		"Common/ToggleRecordEnableTrack2",
		"Common/ToggleRecordEnableTrack20",
		"Common/ToggleRecordEnableTrack21",
		"Common/ToggleRecordEnableTrack22",
		"Common/ToggleRecordEnableTrack23",
		"Common/ToggleRecordEnableTrack24",
		"Common/ToggleRecordEnableTrack25",
		"Common/ToggleRecordEnableTrack26",
		"Common/ToggleRecordEnableTrack27",
		"Common/ToggleRecordEnableTrack28",
		"Common/ToggleRecordEnableTrack29",
		"Common/ToggleRecordEnableTrack3",
		"Common/ToggleRecordEnableTrack30",
		"Common/ToggleRecordEnableTrack31",
		"Common/ToggleRecordEnableTrack32",
		"Common/ToggleRecordEnableTrack4",
		"Common/ToggleRecordEnableTrack5",
		"Common/ToggleRecordEnableTrack6",
		"Common/ToggleRecordEnableTrack7",
		"Common/ToggleRecordEnableTrack8",
		"Common/ToggleRecordEnableTrack9",
		"Common/alt-finish-range",
		"Common/alt-start-range",
		"Common/alternate-add-location-from-playhead",
		"Common/alternate-jump-backward-to-mark",
		"Common/alternate-jump-forward-to-mark",
		"Common/alternate-remove-location-from-playhead",
		"Common/attach-preferences",
		"Common/change-editor-visibility",
		"Common/change-mixer-visibility",
		"Common/change-preferences-visibility",
		"Common/change-recorder-visibility",
		"Common/change-trigger-visibility",
		"Common/hide-preferences",
		/* the twins of "menu-show-preferences" (in the Edit and Window menus,
		 * with its key), which show the same page */
		"Common/key-change-preferences-visibility",
		"Common/show-preferences",
		"Common/nudge-next-backward",
		"Common/nudge-next-forward",
		"Common/show-ui-prefs",
		"Main/MonitorMenu",
		"Main/Scripting",
		"Rulers/show-all-markers",
		"Rulers/show-all-ranges",
		"Rulers/show-cd-markers",
		"Rulers/show-cue-markers",
		"Rulers/show-location-markers",
		"Rulers/show-loop-range",
		"Rulers/show-other-ranges",
		"Rulers/show-punch-range",
		"Rulers/show-scene-markers",
		"Rulers/show-session-range",
		"Transport/ForwardFast",
		"Transport/ForwardSlow",
		"Transport/RewindFast",
		"Transport/RewindSlow",
		"Transport/alternate-GotoStart",
		"Transport/alternate-ToggleRoll",
		"Transport/alternate-numpad-decimal",
		"Transport/alternate-record-roll",
		"Transport/primary-clock-bbt",
		"Transport/primary-clock-minsec",
		"Transport/primary-clock-samples",
		"Transport/primary-clock-seconds",
		"Transport/primary-clock-timecode",
		"Transport/secondary-clock-bbt",
		"Transport/secondary-clock-minsec",
		"Transport/secondary-clock-samples",
		"Transport/secondary-clock-seconds",
		"Transport/secondary-clock-timecode",
		/* Editor and Region: second bindings of a command already in a menu, set by the user */
		"Editor/alternate-delete-section",
		"Editor/alternate-select-all-after-edit-cursor",
		"Editor/alternate-select-all-before-edit-cursor",
		"Editor/alternate-tab-to-transient-backwards",
		"Editor/alternate-tab-to-transient-forwards",
		"Region/alternate-nudge-backward",
		"Region/alternate-nudge-forward",
		"Region/alternate-set-fade-in-length",
		"Region/alternate-set-fade-out-length",
		/* Editor and Region: items of the region context menu built in code */
		"Region/choose-top-region-context-menu",
		"Region/insert-patch-change-context",
	};

	std::set<std::string> unreached;
	unsigned checked = 0;
	for (char const* g : { "Main", "Common", "Editor", "Region", "RegionList", "Rulers", "Transport" }) {
		Glib::RefPtr<Gtk::ActionGroup> group = ActionManager::get_action_group (g);
		if (!group) {
			/* the region list registers its group only once its page exists */
			continue;
		}
		for (Glib::RefPtr<Gtk::Action> const& act : group->get_actions ()) {
			std::string const name = act->get_name ();
			std::string const path = std::string (g) + "/" + name;
			++checked;
			if (in_menus.count (name) || bound.count (path) || has_button (act) || reached_otherwise.count (path)) {
				continue;
			}
			unreached.insert (path);
		}
	}
	EXPECT_GT (checked, 200u);
	std::string list;
	for (auto const& p : unreached) {
		list += p + "\n";
	}
	EXPECT_TRUE (unreached.empty ()) << unreached.size () << " commands no menu, key or button reaches:\n" << list;

	/* the allow-list names only commands that exist */
	for (auto const& p : reached_otherwise) {
		std::string::size_type slash = p.find ('/');
		EXPECT_TRUE (ActionManager::get_action (p.substr (0, slash).c_str (), p.substr (slash + 1).c_str (), false)) << p;
	}
}

/* The editor's region commands all start greyed, and a session opened
 * with nothing selected leaves those greyed that need a region: none has
 * one to act on. */
TEST_F (Shell, RegionCommandsStartGreyed)
{
	EXPECT_GT (region_commands_at_start, 90u) << "the editor's region commands were not there before the session";
	EXPECT_EQ (std::vector<std::string> (), region_commands_usable_at_start);
	/* with the session open and nothing selected, those that act on the
	 * selected regions or the one under the pointer stay greyed */
	iterate_for (100);
	for (const char* name : { "remove-region", "play-selected-regions", "rename-region", "raise-region", "toggle-region-mute" }) {
		Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Region", name, false);
		ASSERT_TRUE (a) << name;
		EXPECT_FALSE (a->get_sensitive ()) << name << " usable with nothing to act on";
	}
}

TEST_F (Shell, GlobalActionGroupsAndCounts)
{
	for (auto g : { "Main", "Main Menu", "Common", "Monitor Section", "Transport", "ShuttleActions", "Options", "MIDI", "Window" }) {
		EXPECT_TRUE (ActionManager::get_action_group (g)) << g;
	}
	EXPECT_TRUE (ActionManager::get_action ("Common", "ToggleRecordEnableTrack1", false));
	EXPECT_TRUE (ActionManager::get_action ("Common", "ToggleRecordEnableTrack32", false));
	EXPECT_FALSE (ActionManager::get_action ("Common", "ToggleRecordEnableTrack0", false));
	EXPECT_FALSE (ActionManager::get_action ("Common", "ToggleRecordEnableTrack33", false));
	EXPECT_EQ ("Toggle Record Enable Track 7", ActionManager::get_action ("Common", "ToggleRecordEnableTrack7")->property_label ().get_value ());
	EXPECT_EQ ("Scripting", ActionManager::get_action ("Main", "Scripting")->property_label ().get_value ());
	EXPECT_EQ ("In", ActionManager::get_action ("Transport", "TogglePunchIn")->property_short_label ().get_value ());
	EXPECT_FALSE (ActionManager::get_action ("Main", "CloseVideo")->get_sensitive ());
	/* session-bound actions follow the session (a window entry only once its window exists) */
	EXPECT_TRUE (ActionManager::get_action ("Transport", "Roll")->get_sensitive ());
	EXPECT_EQ (app->has_window ("transport-masters"), ActionManager::get_action ("Window", "toggle-transport-masters")->get_sensitive ());

	/* both peak-reset actions reach every meter */
	int resets = 0;
	ZELT::ScopedConnection c;
	VelmorMeter::ResetAllPeakDisplays.connect_same_thread (c, [&resets] () { ++resets; });
	ActionManager::get_action ("Main", "ResetAllPeakDisplays")->activate ();
	ActionManager::get_action ("Main", "ResetMeterPeakHold")->activate ();
	EXPECT_EQ (2, resets);
}

TEST_F (Shell, MissingActionInAHandlerIsReportedNotFatal)
{
	EXPECT_NO_THROW (ActionManager::toggle_config_state ("Transport", "NoSuchToggle",
	                                                    &VELMOR::RCConfiguration::set_clicking,
	                                                    &VELMOR::RCConfiguration::get_clicking));
	EXPECT_NO_THROW (ActionManager::toggle_config_state_foo ("Nowhere", "nothing", sigc::slot<bool, bool> (), sigc::slot<bool> ()));
	EXPECT_NO_THROW (ActionManager::map_some_state ("Nowhere", "nothing", &VELMOR::RCConfiguration::get_clicking));
}

TEST_F (Shell, OptionTogglesFollowTheOptions)
{
	Glib::RefPtr<Gtk::ToggleAction> click = ActionManager::get_toggle_action ("Transport", "ToggleClick");
	const bool was = VELMOR::Config->get_clicking ();
	click->set_active (!was);
	EXPECT_EQ (!was, VELMOR::Config->get_clicking ());

	/* options changed elsewhere reach the action through the GUI loop */
	VELMOR::Config->set_send_midi_clock (true);
	EXPECT_TRUE (wait_for ([] { return ActionManager::get_toggle_action ("Options", "SendMidiClock")->get_active (); }));
	VELMOR::Config->set_send_midi_clock (false);
	EXPECT_TRUE (wait_for ([] { return !ActionManager::get_toggle_action ("Options", "SendMidiClock")->get_active (); }));

	/* the combined punch switch sets both halves */
	ActionManager::get_toggle_action ("Transport", "TogglePunch")->set_active (true);
	EXPECT_TRUE (session->config.get_punch_in ());
	EXPECT_TRUE (session->config.get_punch_out ());
	session->config.set_punch_in (false);
	EXPECT_TRUE (wait_for ([] { return !ActionManager::get_toggle_action ("Transport", "TogglePunch")->get_active (); }));
	EXPECT_TRUE (session->config.get_punch_out ());

	click->set_active (was);
}

/* Following the engine's own transport is refused, with a message that
 * says why, while a vari-speed is set (the switch goes back off), and
 * offered only while no pull-up is set, whichever window changes it. With
 * neither, the switch sets the session's option. */
TEST_F (Shell, ExternalSyncIsRefusedWhileAVariSpeedOrAPullUpIsSet)
{
	std::shared_ptr<VELMOR::TransportMaster> tm = VELMOR::TransportMasterManager::instance ().current ();
	ASSERT_TRUE (tm && tm->type () == VELMOR::Engine) << "the session follows another master";
	Glib::RefPtr<Gtk::ToggleAction> ext = ActionManager::get_toggle_action ("Transport", "ToggleExternalSync");
	ASSERT_FALSE (session->config.get_external_sync ());
	auto said = [] (std::vector<std::string> const& texts, std::string const& text) {
		return texts.size () == 1 && texts.front ().find (text) != std::string::npos;
	};

	session->request_default_play_speed (1.5);
	ASSERT_TRUE (wait_for ([] { return session->default_play_speed () == 1.5; }));
	{
		test_support::MessageAnswers answers;
		ext->set_active (true);
		EXPECT_TRUE (wait_for ([&] { return !ext->get_active (); })) << "the switch shows a sync the session does not follow";
		EXPECT_TRUE (said (answers.texts, "when the vari-speed is enabled.")) << answers.texts.size () << " messages";
	}
	EXPECT_FALSE (session->config.get_external_sync ());
	session->request_default_play_speed (1.0);
	ASSERT_TRUE (wait_for ([] { return session->default_play_speed () == 1.0; }));

	/* a pull-up set in the session's properties takes the switch away */
	session->config.set_video_pullup (0.5f);
	EXPECT_TRUE (wait_for ([&] { return !ext->get_sensitive (); })) << "offered with a pull-up";
	{
		test_support::MessageAnswers answers;
		app->toggle_external_sync ();
		EXPECT_TRUE (said (answers.texts, "when the pull up/down setting is non-zero."));
	}
	EXPECT_FALSE (session->config.get_external_sync ());
	session->config.set_video_pullup (0.0f);
	EXPECT_TRUE (wait_for ([&] { return ext->get_sensitive (); }));

	ext->set_active (true);
	EXPECT_TRUE (session->config.get_external_sync ());
	ext->set_active (false);
	EXPECT_FALSE (session->config.get_external_sync ());
}

/* The waveform options reach the waveform views' settings, at start-up and
 * on every change. */
TEST_F (Shell, WaveformOptionsReachTheWaveformViews)
{
	using VelmorWaveView::WaveView;
	UIConfiguration& ui = UIConfiguration::instance ();
	EXPECT_EQ (ui.get_waveform_cache_size () << 20, WaveView::image_cache_size ()) << "from the stored options";
	EXPECT_EQ ((int) ui.get_waveform_scale () == 1, WaveView::global_logscaled ());

	const uint64_t cache = ui.get_waveform_cache_size ();
	const VELMOR::WaveformScale scale = ui.get_waveform_scale ();
	const VELMOR::WaveformShape shape = ui.get_waveform_shape ();
	const float depth = ui.get_waveform_gradient_depth ();
	const bool clipping = ui.get_show_waveform_clipping ();

	ui.set_waveform_cache_size (7);
	EXPECT_EQ (7u << 20, WaveView::image_cache_size ());
	ui.set_waveform_scale (VELMOR::WaveformScale (0));
	EXPECT_FALSE (WaveView::global_logscaled ());
	ui.set_waveform_scale (VELMOR::WaveformScale (1));
	EXPECT_TRUE (WaveView::global_logscaled ());
	ui.set_waveform_shape (VELMOR::WaveformShape (1));
	EXPECT_EQ (WaveView::Rectified, WaveView::global_shape ());
	ui.set_waveform_shape (VELMOR::WaveformShape (0));
	EXPECT_EQ (WaveView::Normal, WaveView::global_shape ());
	ui.set_waveform_gradient_depth (0.5f);
	EXPECT_DOUBLE_EQ (0.5, WaveView::global_gradient_depth ());
	ui.set_show_waveform_clipping (!clipping);
	EXPECT_EQ (!clipping, WaveView::global_show_waveform_clipping ());

	ui.set_waveform_cache_size (cache);
	ui.set_waveform_scale (scale);
	ui.set_waveform_shape (shape);
	ui.set_waveform_gradient_depth (depth);
	ui.set_show_waveform_clipping (clipping);
}

/* A Window menu entry is offered exactly when it opens a window: the
 * windows of parts of the program not built yet leave their entries
 * insensitive, with or without a session, instead of doing nothing. The
 * status indicators for the session properties open nothing and promise
 * nothing then. */
TEST_F (Shell, WindowEntriesAreOfferedOnlyWithAWindow)
{
	ASSERT_TRUE (session);
	int offered = 0, withheld = 0;
	for (WM::ProxyBase* p : WM::Manager::instance ().proxies ()) {
		Glib::RefPtr<Gtk::Action> act = ActionManager::get_action ("Window", p->action_name (), false);
		if (!act) {
			continue;
		}
		SCOPED_TRACE (p->name ());
		const bool can = p->get (true) != nullptr;
		EXPECT_EQ (can, act->get_sensitive ());
		EXPECT_EQ (can, app->has_window (p->name ()));
		(can ? offered : withheld)++;
	}
	EXPECT_GT (offered, 0);
	EXPECT_GT (withheld, 0);

	if (!app->has_window ("session-options-editor")) {
		Gtk::Label& format = app->status_label ("Format");
		EXPECT_EQ ("", format.get_tooltip_text ());
		GdkEventButton ev = {};
		ev.type = GDK_2BUTTON_PRESS;
		ev.button = 1;
		ev.window = format.get_parent ()->get_window () ? format.get_parent ()->get_window ()->gobj () : nullptr;
		const size_t before = Gtk::Window::list_toplevels ().size ();
		format.get_parent ()->event ((GdkEvent*) &ev);
		iterate_for (50);
		EXPECT_EQ (before, Gtk::Window::list_toplevels ().size ()) << "no window comes up";
	}
}

/* A theme or scaling change reaches what the engine gives plug-in GUIs. */
TEST_F (Shell, ThemeChangesReachThePluginGuiSettings)
{
	UIConfiguration& ui = UIConfiguration::instance ();
	VELMOR::LV2Plugin::_ui_background_color = 0;
	VELMOR::LV2Plugin::_ui_foreground_color = 0;
	VELMOR::LV2Plugin::_ui_contrasting_color = 0;
	ui.ColorsChanged ();
	EXPECT_EQ (ui.color ("gtk_background"), VELMOR::LV2Plugin::_ui_background_color);
	EXPECT_EQ (ui.color ("gtk_foreground"), VELMOR::LV2Plugin::_ui_foreground_color);
	EXPECT_EQ (ui.color ("theme:contrasting clock"), VELMOR::LV2Plugin::_ui_contrasting_color);
	EXPECT_EQ (ui.get_flat_buttons (), VELMOR::LV2Plugin::_ui_style_flat);
	EXPECT_EQ (ui.get_boxy_buttons (), VELMOR::LV2Plugin::_ui_style_boxy);

	const int32_t scale = ui.get_font_scale ();
	ui.set_font_scale (scale * 3 / 2);
	ui.reset_dpi ();
	EXPECT_FLOAT_EQ (ui.get_ui_scale (), VELMOR::global_ui_scale_factor ());
	EXPECT_FLOAT_EQ (1.5f * scale / 102400.f, VELMOR::global_ui_scale_factor ());
	ui.set_font_scale (scale);
	ui.reset_dpi ();
	EXPECT_FLOAT_EQ (ui.get_ui_scale (), VELMOR::global_ui_scale_factor ());
}

/* The GUI thread has buffers of its own for engine processing it runs
 * itself, apart from the process thread's. */
TEST_F (Shell, TheGuiThreadGetsProcessBuffersOfItsOwn)
{
	EXPECT_EQ (nullptr, VELMOR::ProcessThread::thread_buffers ());
	app->get_process_buffers ();
	VELMOR::ProcessThread::Buffers* b = VELMOR::ProcessThread::thread_buffers ();
	EXPECT_NE (nullptr, b);
	std::thread other ([] { EXPECT_EQ (nullptr, VELMOR::ProcessThread::thread_buffers ()) << "only the GUI thread's"; });
	other.join ();
	app->drop_process_buffers ();
	EXPECT_EQ (nullptr, VELMOR::ProcessThread::thread_buffers ());
}

TEST_F (Shell, TransportActionsMoveTheEnginesTransport)
{
	ASSERT_FALSE (session->transport_rolling ());
	ActionManager::get_action ("Transport", "Roll")->activate ();
	EXPECT_TRUE (wait_for ([] { return session->transport_rolling (); }, 5000));
	EXPECT_TRUE (wait_for ([] { return session->transport_sample () > 0; }, 5000));

	ActionManager::get_action ("Transport", "Stop")->activate ();
	EXPECT_TRUE (wait_for ([] { return !session->transport_rolling (); }, 5000));

	ActionManager::get_action ("Transport", "GotoZero")->activate ();
	EXPECT_TRUE (wait_for ([] { return session->transport_sample () == 0; }, 5000));

	/* the space bar's toggle goes through the global key bindings */
	GdkEventKey* ev = key_event (app->main_window_ref (), GDK_KEY_space, 0);
	app->key_event_handler (ev, &app->main_window_ref ());
	gdk_event_free ((GdkEvent*) ev);
	EXPECT_TRUE (wait_for ([] { return session->transport_rolling (); }, 5000));
	ActionManager::get_action ("Transport", "ToggleRoll")->activate ();
	EXPECT_TRUE (wait_for ([] { return !session->transport_rolling (); }, 5000));

	/* fast forward asks for a speed above 1 */
	ActionManager::get_action ("Transport", "Forward")->activate ();
	EXPECT_TRUE (wait_for ([] { return session->transport_rolling (); }, 5000));
	ActionManager::get_action ("Transport", "Forward")->activate ();
	EXPECT_TRUE (wait_for ([] { return session->transport_speed () > 1.0; }, 5000)) << session->transport_speed ();
	ActionManager::get_action ("Transport", "Stop")->activate ();
	EXPECT_TRUE (wait_for ([] { return !session->transport_rolling (); }, 5000));

	/* the main clocks follow */
	EXPECT_FALSE (app->primary ()->text ().empty ());
}

/* Fast forward and rewind stop at the maximum transport speed, however far
 * the shuttle control's own maximum goes. */
TEST_F (Shell, ShuttleStopsAtTheMaximumTransportSpeed)
{
	const float was_max = VELMOR::Config->get_max_transport_speed ();
	const float was_shuttle = VELMOR::Config->get_shuttle_max_speed ();
	VELMOR::Config->set_max_transport_speed (3.f);
	VELMOR::Config->set_shuttle_max_speed (8.f);

	struct {
		double from;
		const char* action;
		double want;
	} const cases[] = {
		{ 2.9, "Forward", 3.0 },   /* 2.9 a semitone up would be 3.07 */
		{ 3.0, "Forward", 3.0 },
		{ -2.95, "Rewind", -3.0 },
		{ 2.0, "Forward", 2.0 * 1.0594631 }, /* under the limit the ladder goes on */
	};
	for (auto const& c : cases) {
		session->request_transport_speed (c.from, VELMOR::TRS_UI);
		ASSERT_TRUE (wait_for ([&] { return session->transport_rolling () && std::fabs (session->actual_speed () - c.from) < 1e-4; }, 5000))
			<< c.from << ": " << session->actual_speed ();
		ActionManager::get_action ("Transport", c.action)->activate ();
		wait_for ([&] { return std::fabs (session->actual_speed () - c.want) < 1e-4; }, 3000);
		iterate_for (100);
		EXPECT_NEAR (session->actual_speed (), c.want, 1e-4) << c.action << " from " << c.from;
	}

	ActionManager::get_action ("Transport", "Stop")->activate ();
	EXPECT_TRUE (wait_for ([] { return !session->transport_rolling (); }, 5000));
	VELMOR::Config->set_max_transport_speed (was_max);
	VELMOR::Config->set_shuttle_max_speed (was_shuttle);
}

/* While an outside transport master drives the transport, none of the roll
 * commands asks the engine to roll; with the engine's own clock they do. */
TEST_F (Shell, RollCommandsLeaveAnOutsideTransportMasterAlone)
{
	ASSERT_TRUE (wait_for ([] { return !session->transport_rolling (); }, 5000));
	const VELMOR::SyncSource was = VELMOR::Config->get_sync_source ();
	VELMOR::Config->set_sync_source (VELMOR::MTC);
	session->config.set_external_sync (true);
	ASSERT_TRUE (app->transport_master_in_charge ());

	for (auto name : { "Roll", "ToggleRoll", "TransitionToRoll", "TransitionToReverse" }) {
		ActionManager::get_action ("Transport", name)->activate ();
		iterate_for (300);
		EXPECT_FALSE (session->transport_rolling ()) << name;
		session->request_stop (false, false, VELMOR::TRS_UI);
		wait_for ([] { return !session->transport_rolling (); }, 2000);
	}

	/* the engine's own clock again: the same command rolls */
	session->config.set_external_sync (false);
	VELMOR::Config->set_sync_source (was);
	EXPECT_FALSE (app->transport_master_in_charge ());
	ActionManager::get_action ("Transport", "TransitionToRoll")->activate ();
	EXPECT_TRUE (wait_for ([] { return session->transport_rolling (); }, 5000));
	ActionManager::get_action ("Transport", "Stop")->activate ();
	EXPECT_TRUE (wait_for ([] { return !session->transport_rolling (); }, 5000));
	ActionManager::get_action ("Transport", "GotoZero")->activate ();
}

/* The meterbridge opens with a meter strip per route and follows the
 * program's peak resets: a held peak is gone after either reset action. */
TEST_F (Shell, MeterbridgeOpensAndPeakResetsClearHeldPeaks)
{
	ActionManager::get_action ("Common", "toggle-meterbridge")->activate ();
	ASSERT_TRUE (Meterbridge::exists ());
	Meterbridge* mb = Meterbridge::instance ();
	EXPECT_TRUE (wait_for ([mb] { return mb->get_mapped (); }));
	ASSERT_FALSE (mb->strips ().empty ());
	MeterStrip* master = mb->strips ().back ().strip;
	EXPECT_EQ (master->route (), session->master_out ());
	ASSERT_NE (master->level_meter (), nullptr);
	ASSERT_EQ (master->level_meter ()->n_bars_packed (), 2u);

	for (auto action : { "ResetAllPeakDisplays", "ResetMeterPeakHold" }) {
		VelmorWidgets::FastMeter* m = master->level_meter ()->bar (1);
		ASSERT_NE (m, nullptr);
		m->set (0.9f);
		m->set (0.1f);
		ASSERT_FLOAT_EQ (m->get_peak (), 0.9f) << "the peak is held";
		ActionManager::get_action ("Main", action)->activate ();
		/* the strips hear the reset and clear at their next meter frame; the bar
		 * then shows the engine's level again: the silence of the master */
		EXPECT_TRUE (wait_for ([&] { mb->update_meters (); return m->get_peak () == 0.f && m->get_level () < 1e-3f; }, 3000)) << action << " " << m->get_peak () << " " << m->get_level ();
	}

	/* a new track gets its strip while the window is shown */
	const size_t before = mb->strips ().size ();
	app->session_add_audio_route (true, 1, 2, VELMOR::Normal, nullptr, 1, "Bridge", false, VELMOR::PresentationInfo::max_order, false);
	EXPECT_TRUE (wait_for ([&] { return mb->strips ().size () == before + 1; }, 3000));

	/* silence at the bottom; the engine's over (input that was not finite reads as
	 * +inf) and anything past +6 dB at the top, not shown as silence */
	for (auto c : { std::make_pair (-INFINITY, 0.f), std::make_pair (-200.f, 0.f), std::make_pair (6.f, 1.f), std::make_pair (40.f, 1.f),
	                std::make_pair (INFINITY, 1.f), std::make_pair (NAN, 1.f) }) {
		EXPECT_EQ (Meterbridge::meter_deflection (c.first), c.second) << c.first << " dB";
	}
	EXPECT_LT (Meterbridge::meter_deflection (-20.f), Meterbridge::meter_deflection (-10.f));

	/* shown, and no page window over it: the action hides it. "Shown" is the window
	 * manager's word when it tracks visibility, and in a parallel run other test programs'
	 * windows on the same display may cover the bridge (it is then rightly brought
	 * forward instead, and the test failed now and then): here shown means mapped. */
	struct MappedMeansShown {
		bool was = Zedor2ezu::VisibilityTracker::use_window_manager_visibility ();
		MappedMeansShown () { Zedor2ezu::VisibilityTracker::set_use_window_manager_visibility (false); }
		~MappedMeansShown () { Zedor2ezu::VisibilityTracker::set_use_window_manager_visibility (was); }
	} mapped_means_shown;
	ActionManager::get_action ("Common", "toggle-meterbridge")->activate ();
	EXPECT_TRUE (wait_for ([mb] { return !mb->get_visible (); }));
}

/* The meterbridge shows the strips its options ask for: busses, the master
 * and MIDI tracks each by their session option, never an inactive route; the
 * window manager's close hides it, and it comes back with its strips. */
TEST_F (Shell, MeterbridgeFollowsItsShowOptions)
{
	/* opened as the user opens it */
	if (!Meterbridge::exists () || !Meterbridge::instance ()->get_visible ()) {
		ActionManager::get_action ("Common", "toggle-meterbridge")->activate ();
	}
	ASSERT_TRUE (Meterbridge::exists ());
	Meterbridge* mb = Meterbridge::instance ();
	ASSERT_TRUE (wait_for ([mb] { return mb->get_mapped (); }));
	VELMOR::AudioTrackList tl = session->new_audio_track (1, 2, nullptr, 1, "Bridged", VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (tl.size (), 1u);
	std::shared_ptr<VELMOR::Route> track = tl.front ();
	VELMOR::RouteList bl = session->new_audio_route (2, 2, nullptr, 1, "Bridge Bus", VELMOR::PresentationInfo::AudioBus, VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (bl.size (), 1u);
	std::shared_ptr<VELMOR::Route> bus = bl.front ();
	auto shows = [mb] (std::shared_ptr<VELMOR::Route> r) {
		for (auto const& s : mb->strips ()) {
			if (s.strip->route () == r) {
				return s.visible;
			}
		}
		return false;
	};
	VELMOR::SessionConfiguration& cfg (session->config);
	const bool busses = cfg.get_show_busses_on_meterbridge ();
	const bool master = cfg.get_show_master_on_meterbridge ();

	struct Row {
		bool busses, master;
	} rows[] = { { false, true }, { true, true }, { true, false }, { false, false } };
	for (auto const& r : rows) {
		cfg.set_show_busses_on_meterbridge (r.busses);
		cfg.set_show_master_on_meterbridge (r.master);
		EXPECT_TRUE (wait_for ([&] { return shows (bus) == r.busses && shows (session->master_out ()) == r.master; }, 3000))
		        << "busses " << r.busses << " master " << r.master;
		EXPECT_TRUE (shows (track));
	}
	cfg.set_show_master_on_meterbridge (true);
	EXPECT_TRUE (wait_for ([&] { return !mb->strips ().empty () && mb->strips ().back ().strip->route () == session->master_out (); }, 3000)) << "the master is last";

	/* the names follow their option */
	cfg.set_show_name_on_meterbridge (false);
	EXPECT_TRUE (wait_for ([&] { return !mb->strips ().empty () && !mb->strips ().front ().strip->name_box ().get_visible (); }, 3000));
	cfg.set_show_name_on_meterbridge (true);
	EXPECT_TRUE (wait_for ([&] { return !mb->strips ().empty () && mb->strips ().front ().strip->name_box ().get_visible (); }, 3000));

	track->set_active (false, nullptr);
	EXPECT_TRUE (wait_for ([&] { return !shows (track); }, 3000)) << "an inactive track has no strip";
	track->set_active (true, nullptr);
	EXPECT_TRUE (wait_for ([&] { return shows (track); }, 3000));

	/* the window manager's close: hidden, not destroyed; shown again with its strips */
	GdkEvent* del = gdk_event_new (GDK_DELETE);
	del->any.window = GDK_WINDOW (g_object_ref (mb->get_window ()->gobj ()));
	gtk_main_do_event (del);
	gdk_event_free (del);
	EXPECT_TRUE (wait_for ([mb] { return !mb->get_visible (); }));
	ASSERT_TRUE (Meterbridge::exists ());
	const size_t n = mb->strips ().size ();
	mb->show_window ();
	EXPECT_TRUE (wait_for ([mb] { return mb->get_mapped (); }));
	EXPECT_EQ (mb->strips ().size (), n);
	EXPECT_TRUE (shows (track));
	mb->hide_window ();

	cfg.set_show_busses_on_meterbridge (busses);
	cfg.set_show_master_on_meterbridge (master);
	std::shared_ptr<VELMOR::RouteList> gone (new VELMOR::RouteList);
	gone->push_back (track);
	gone->push_back (bus);
	session->remove_routes (gone);
}

/* Messages from the engine return at once; several can be open together and
 * each goes away when answered. */
TEST_F (Shell, EnginePopupsDoNotBlockAndCloseThemselves)
{
	auto popup = [] (std::string const& text) {
		return test_support::find_toplevel<VelmorMessageDialog> ([text] (VelmorMessageDialog* d) {
			return d->get_visible () && Glib::ustring (d->property_text ()).raw () == text;
		});
	};
	/* a LADSPA plug-in's request comes from the engine's thread */
	std::thread ([] { VELMOR::LadspaPlugin::RequestPopup ("first engine message"); }).join ();
	app->request_popup ("second engine message");
	ASSERT_TRUE (wait_for ([&popup] { return popup ("first engine message"); }, 3000));
	VelmorMessageDialog* first = popup ("first engine message");
	ASSERT_TRUE (first);
	ASSERT_TRUE (popup ("second engine message"));
	EXPECT_FALSE (first->get_modal ());

	first->response (Gtk::RESPONSE_OK);
	EXPECT_TRUE (wait_for ([&popup] { return !popup ("first engine message"); }, 3000));
	VelmorMessageDialog* second = popup ("second engine message");
	ASSERT_TRUE (second);
	second->response (Gtk::RESPONSE_OK);
	EXPECT_TRUE (wait_for ([&popup] { return !popup ("second engine message"); }, 3000));
}

/* Whether top-level window `a` is stacked above `b` on the screen (no
 * window manager: the program's windows are the root's own children,
 * bottom first). */
static bool
stacked_above (Gtk::Window& a, Gtk::Window& b)
{
	if (!a.get_window () || !b.get_window ()) {
		return false;
	}
	Display* dpy = GDK_WINDOW_XDISPLAY (a.get_window ()->gobj ());
	::Window const xa = GDK_WINDOW_XID (a.get_window ()->gobj ());
	::Window const xb = GDK_WINDOW_XID (b.get_window ()->gobj ());
	::Window root, parent;
	::Window* kids = nullptr;
	unsigned int n = 0;
	int at_a = -1, at_b = -1;
	if (XQueryTree (dpy, DefaultRootWindow (dpy), &root, &parent, &kids, &n)) {
		for (unsigned int i = 0; i < n; ++i) {
			at_a = kids[i] == xa ? (int) i : at_a;
			at_b = kids[i] == xb ? (int) i : at_b;
		}
		XFree (kids);
	}
	return at_a >= 0 && at_b >= 0 && at_a > at_b;
}

/* How many top-level windows of kind T there are, shown or not. */
template <typename T>
static size_t
windows_of_kind ()
{
	size_t n = 0;
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		n += dynamic_cast<T*> (w) != nullptr;
	}
	return n;
}

/* The scripting window and the library downloader open from their commands;
 * asked for again while up under another window, the same window comes
 * forward (none is made again), and once closed the command shows it again. */
TEST_F (Shell, ToolWindowsAlreadyShownComeForwardNotAgain)
{
	auto shown = [] (Gtk::Window* w) { return w && w->get_visible () && w->get_mapped (); };
	struct Case {
		char const* name;
		std::function<void ()> command;
		std::function<Gtk::Window* ()> window;
		std::function<size_t ()> count;
	};
	Case const cases[] = {
		{ "scripting", [] { app->show_lua_window (); }, [] () -> Gtk::Window* { return LuaWindow::instance (); },
		  windows_of_kind<LuaWindow> },
		{ "library downloader", [] { app->show_library_download_window (); },
		  [] () -> Gtk::Window* { return test_support::find_toplevel<LibraryDownloadDialog> (); },
		  windows_of_kind<LibraryDownloadDialog> },
	};
	Gtk::Window& main = app->main_window_ref ();
	/* the downloader, unable to fetch its list here, says so as it opens */
	test_support::MessageAnswers const answers;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		c.command ();
		ASSERT_TRUE (wait_for ([&] { return shown (c.window ()); }));
		Gtk::Window* const first = c.window ();
		EXPECT_TRUE (wait_for ([&] { return stacked_above (*first, main); })) << "a new window opens in front";

		/* the main window in front of it; the command again */
		main.present ();
		ASSERT_TRUE (wait_for ([&] { return stacked_above (main, *first); }));
		c.command ();
		EXPECT_TRUE (wait_for ([&] { return stacked_above (*first, main); })) << "brought forward";
		EXPECT_EQ (first, c.window ());
		EXPECT_EQ (1u, c.count ()) << "one window, not a second";
		EXPECT_TRUE (shown (first));

		/* closed, then asked for: the same window shows again */
		first->hide ();
		ASSERT_TRUE (wait_for ([&] { return !first->get_mapped (); }));
		c.command ();
		EXPECT_TRUE (wait_for ([&] { return shown (first); })) << "shown again after it was closed";
		EXPECT_EQ (1u, c.count ());
		first->hide ();
		ASSERT_TRUE (wait_for ([&] { return !first->get_mapped (); }));
	}
}

/* A first run of a new major version where an older one's configuration
 * is: the question names both versions; "No" copies nothing, "Yes" copies
 * the files into this version's folder, marks this version as set up there
 * and says to restart. The versions are the program's own. */
/* The runtime profile from the environment: a narrow screen by request, and
 * the product edition when "PRAXEL" is set (to anything). */
TEST_F (Shell, TheRuntimeProfileFollowsTheEnvironment)
{
	struct Case {
		const char* narrow;
		const char* product;
		bool small_screen;
		bool is_product;
	};
	Case const cases[] = {
		{ nullptr, nullptr, false, false },
		{ "1", nullptr, true, false },
		{ nullptr, "", false, true },
		{ "", "yes", true, true },
	};
	bool const small_was = VELMOR::Profile->get_small_screen ();
	bool const product_was = VELMOR::Profile->get_product ();
	for (Case const& c : cases) {
		VELMOR::Profile->set_small_screen (false);
		VELMOR::Profile->set_product (false);
		c.narrow ? setenv ("VELMOR_NARROW_SCREEN", c.narrow, 1) : unsetenv ("VELMOR_NARROW_SCREEN");
		c.product ? setenv ("PRAXEL", c.product, 1) : unsetenv ("PRAXEL");
		app->setup_profile ();
		/* the tests' screen is wide: only the switch makes it small */
		EXPECT_EQ (VELMOR::Profile->get_small_screen (), c.small_screen) << (c.narrow ? c.narrow : "-") << " " << (c.product ? c.product : "-");
		EXPECT_EQ (VELMOR::Profile->get_product (), c.is_product) << (c.narrow ? c.narrow : "-") << " " << (c.product ? c.product : "-");
	}
	unsetenv ("VELMOR_NARROW_SCREEN");
	unsetenv ("PRAXEL");
	VELMOR::Profile->set_small_screen (small_was);
	VELMOR::Profile->set_product (product_was);
}

TEST_F (Shell, OlderConfigurationIsTakenOnlyWhenTheUserSaysYes)
{
	const std::string base = getenv ("XDG_CONFIG_HOME");
	ASSERT_FALSE (base.empty ());
	const int running = PROGRAM_MAJOR_VERSION;
	const std::string now = base + "/praxel" + std::to_string (running);
	const std::string old = base + "/praxel" + std::to_string (running - 1);
	const std::string kept = now + ".kept";
	/* this run's own folder steps aside: the version is then run for the first time */
	test_support::remove_tree (kept);
	test_support::remove_tree (old);
	ASSERT_EQ (0, ::rename (now.c_str (), kept.c_str ()));
	struct PutBack {
		std::string now, kept, old;
		~PutBack ()
		{
			test_support::remove_tree (now);
			test_support::remove_tree (old);
			::rename (kept.c_str (), now.c_str ());
		}
	} put_back { now, kept, old };
	ASSERT_EQ (0, g_mkdir_with_parents (old.c_str (), 0755));
	test_support::write_file (old + "/ui_config", "<Praxel/>");
	const std::string marker = now + "/.a" + std::to_string (running);

	/* answers each message that comes up (modal or not) in turn, keeping its text */
	struct Answers {
		std::vector<int> responses;
		std::vector<std::string> texts;
	};
	auto answer = [] (std::shared_ptr<Answers> a) {
		Glib::signal_timeout ().connect ([a] () {
			if (a->texts.size () >= a->responses.size ()) {
				return false;
			}
			VelmorMessageDialog* d = test_support::find_toplevel<VelmorMessageDialog> ([] (VelmorMessageDialog* m) { return m->get_visible (); });
			if (d) {
				a->texts.push_back (Glib::ustring (d->property_text ()).raw ());
				d->response (a->responses[a->texts.size () - 1]);
			}
			return true;
		}, 50);
	};

	ASSERT_TRUE (VELMOR::check_for_old_configuration_files ());
	auto no = std::make_shared<Answers> ();
	no->responses = { Gtk::RESPONSE_NO };
	answer (no);
	EXPECT_FALSE (app->take_old_configuration ());
	ASSERT_EQ (1u, no->texts.size ());
	EXPECT_EQ (ZELT::string_compose ("Praxel %1.x has discovered configuration files from Praxel %2.x.\n\n"
	                                 "Would you like these files to be copied and used for Praxel %1.x?\n\n"
	                                 "(This will require you to restart Praxel.)",
	                                 running, running - 1),
	           no->texts[0]);
	EXPECT_FALSE (test_support::exists (now));

	ASSERT_TRUE (VELMOR::check_for_old_configuration_files ());
	auto yes = std::make_shared<Answers> ();
	yes->responses = { Gtk::RESPONSE_YES, Gtk::RESPONSE_OK };
	answer (yes);
	EXPECT_TRUE (app->take_old_configuration ());
	ASSERT_EQ (2u, yes->texts.size ());
	EXPECT_EQ ("Your configuration files were copied. You can now restart Praxel.", yes->texts[1]);
	EXPECT_EQ ("<Praxel/>", test_support::read_file (now + "/ui_config"));
	EXPECT_TRUE (test_support::exists (marker)) << "no first-run wizard after the restart";
	EXPECT_EQ (marker, VELMOR::been_here_before_path (-1));

	/* asked once a run */
	EXPECT_FALSE (app->take_old_configuration ());
}

/* The disk falling behind a recording or a playback (reported by the
 * butler's thread) reaches the user: one message at a time, a new one once
 * it was closed. */
TEST_F (Shell, DiskOverrunsAndUnderrunsAreShown)
{
	auto shown = [] (std::string const& part) {
		return test_support::find_toplevel<VelmorMessageDialog> ([part] (VelmorMessageDialog* d) {
			return d->get_visible () && Glib::ustring (d->property_text ()).raw ().find (part) != std::string::npos;
		});
	};
	auto count_shown = [] () {
		int n = 0;
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			VelmorMessageDialog* d = dynamic_cast<VelmorMessageDialog*> (w);
			if (d && d->get_visible () && Glib::ustring (d->property_text ()).raw ().find ("was not able to keep up with") != std::string::npos) {
				++n;
			}
		}
		return n;
	};
	std::thread butler ([] {
		VELMOR::DiskWriter::Overrun (nullptr);
		VELMOR::DiskWriter::Overrun (nullptr);
	});
	butler.join ();
	ASSERT_TRUE (wait_for ([&] { return shown ("failed to write data to disk") != nullptr; }, 3000));
	iterate_for (100);
	EXPECT_EQ (1, count_shown ()) << "one message at a time";
	VelmorMessageDialog* d = shown ("failed to write data to disk");
	EXPECT_FALSE (d->get_modal ());
	d->response (Gtk::RESPONSE_OK);
	EXPECT_TRUE (wait_for ([&] { return count_shown () == 0; }, 3000));

	std::thread reader ([] { VELMOR::DiskReader::Underrun (nullptr); });
	reader.join ();
	ASSERT_TRUE (wait_for ([&] { return shown ("failed to read data from disk") != nullptr; }, 3000));
	shown ("failed to read data from disk")->response (Gtk::RESPONSE_OK);
	EXPECT_TRUE (wait_for ([&] { return count_shown () == 0; }, 3000));
}

/* A configured interval of zero between safety backups: the GUI's autosave
 * keeps to the engine's rule (at least ten seconds) instead of rewriting the
 * session's pending state without pause while the session is dirty. The
 * writes are counted as files written into the session folder. */
TEST_F (Shell, AZeroSafetyBackupIntervalDoesNotWriteWithoutPause)
{
	const uint32_t old_interval = VELMOR::Config->get_periodic_safety_backup_interval ();
	const bool old_backups = VELMOR::Config->get_periodic_safety_backups ();
	VELMOR::Config->set_periodic_safety_backups (true);
	VELMOR::Config->set_periodic_safety_backup_interval (0);
	EXPECT_EQ (10u, VELMOR::Session::safety_backup_interval ());

	const int fd = inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
	ASSERT_GE (fd, 0);
	ASSERT_GE (inotify_add_watch (fd, session->path ().c_str (), IN_CLOSE_WRITE | IN_MOVED_TO), 0);
	session->set_dirty ();
	int writes = 0;
	const int64_t end = ZELT::get_microseconds () + 600000;
	while (ZELT::get_microseconds () < end) {
		iterate_for (20);
		char buf[4096] __attribute__ ((aligned (__alignof__ (struct inotify_event))));
		ssize_t n;
		while ((n = read (fd, buf, sizeof (buf))) > 0) {
			for (char* p = buf; p < buf + n;) {
				struct inotify_event* e = reinterpret_cast<struct inotify_event*> (p);
				if (e->mask & IN_MOVED_TO) {
					++writes;
				}
				p += sizeof (struct inotify_event) + e->len;
			}
		}
	}
	close (fd);
	VELMOR::Config->set_periodic_safety_backup_interval (old_interval);
	VELMOR::Config->set_periodic_safety_backups (old_backups);
	/* the engine's own backup may fall into the window once */
	EXPECT_LE (writes, 1);
}

/* A MIDI tracer lists what passes the port it traces; a second request
 * reuses a hidden tracer. */
TEST_F (Shell, MidiTracerListsTheMessagesOfItsPort)
{
	ActionManager::get_action ("Common", "NewMIDITracer")->activate ();
	MidiTracer* t = test_support::find_toplevel<MidiTracer> ([] (MidiTracer* m) { return m->get_visible (); });
	ASSERT_TRUE (t);

	std::shared_ptr<VELMOR::AsyncMIDIPort> port = session->vkbd_output_port ();
	ASSERT_TRUE (port);
	EXPECT_FALSE (t->trace_port ("no such port"));

	/* pick the port from the tracer's own list, where it shows by its pretty name */
	t->refill_ports ();
	t->port_combo ().set_active_text (port->pretty_name ());
	EXPECT_EQ (t->traced_port (), port->name ());

	const uint8_t on[] = { 0x90, 60, 100 };
	const uint8_t cc[] = { 0xb3, 7, 64 };
	port->write (on, 3);
	port->write (cc, 3);
	EXPECT_TRUE (wait_for ([t] { return t->text ().find ("      Controller chn  4 07 40\n") != std::string::npos; }, 3000)) << t->text ();
	EXPECT_NE (t->text ().find ("          NoteOn chn  1 3c 64\n"), std::string::npos) << t->text ();

	/* paused: nothing more arrives */
	t->enable_button ().set_active (false);
	t->clear ();
	port->write (on, 3);
	iterate_for (300);
	EXPECT_EQ (t->text (), "");

	struct Case {
		std::vector<uint8_t> bytes;
		const char* text;
	};
	for (Case const& c : std::vector<Case>{ { { 0x80, 61, 0 }, "         NoteOff chn  1 3d 00" },
	                                        { { 0xe0, 0, 64 }, "      Pitch Bend chn  1 00 40" },
	                                        { { 0xcf, 5 }, "  Program Change chn 16 05" },
	                                        { { 0xf0, 1, 2, 3, 0xf7 }, "           Sysex (5) = [f0 01 02 03 f7]" },
	                                        { { 0xf8 }, "           Clock" } }) {
		EXPECT_EQ (MidiTracer::describe (c.bytes.data (), c.bytes.size ()), c.text);
	}

	t->hide ();
	ActionManager::get_action ("Common", "NewMIDITracer")->activate ();
	EXPECT_TRUE (t->get_visible ());
	t->hide ();
}

/* A hidden tracer traces nothing: what its port passes meanwhile never
 * shows, nor any notice of lines lost. Choosing a port traces it even while
 * "Enabled" is off; switching "Enabled" off again pauses it. */
TEST_F (Shell, MidiTracerHiddenTracesNothingAndAChosenPortIsTraced)
{
	ActionManager::get_action ("Common", "NewMIDITracer")->activate ();
	MidiTracer* t = test_support::find_toplevel<MidiTracer> ([] (MidiTracer* m) { return m->get_visible (); });
	ASSERT_TRUE (t);
	std::shared_ptr<VELMOR::AsyncMIDIPort> port = session->vkbd_output_port ();
	ASSERT_TRUE (port);
	t->refill_ports ();
	t->port_combo ().set_active_text (port->pretty_name ());
	ASSERT_EQ (t->traced_port (), port->name ());

	const uint8_t shown[] = { 0xb1, 7, 1 };
	port->write (shown, 3);
	ASSERT_TRUE (wait_for ([t] { return t->text ().find ("Controller chn  2 07 01\n") != std::string::npos; }, 3000)) << t->text ();

	t->hide ();
	const size_t dropped = t->dropped ();
	for (int i = 0; i < 64; ++i) {
		const uint8_t hidden[] = { 0xb5, 9, (uint8_t) i };
		port->write (hidden, 3);
	}
	iterate_for (300);
	ActionManager::get_action ("Common", "NewMIDITracer")->activate ();
	ASSERT_TRUE (t->get_visible ());
	EXPECT_EQ (t->traced_port (), port->name ()) << "the port chosen stays chosen";
	const uint8_t again[] = { 0xb2, 7, 2 };
	port->write (again, 3);
	ASSERT_TRUE (wait_for ([t] { return t->text ().find ("Controller chn  3 07 02\n") != std::string::npos; }, 3000)) << t->text ();
	EXPECT_EQ (t->text ().find ("chn  6"), std::string::npos) << t->text ();
	EXPECT_EQ (t->text ().find ("messages came faster"), std::string::npos) << t->text ();
	EXPECT_EQ (t->dropped (), dropped);

	/* paused, then a row chosen: that port is traced, "Enabled" stays off */
	t->enable_button ().set_active (false);
	t->clear ();
	const std::vector<std::string> names = t->port_names ();
	const auto row = std::find (names.begin (), names.end (), port->name ());
	ASSERT_NE (row, names.end ());
	ASSERT_GT (names.size (), 1u);
	const int other = row == names.begin () ? 1 : 0;
	t->port_combo ().set_active (other);
	EXPECT_EQ (t->traced_port (), names[other]);
	t->port_combo ().set_active ((int) (row - names.begin ()));
	EXPECT_EQ (t->traced_port (), port->name ());
	EXPECT_FALSE (t->enable_button ().get_active ());
	const uint8_t chosen[] = { 0xb3, 7, 3 };
	port->write (chosen, 3);
	EXPECT_TRUE (wait_for ([t] { return t->text ().find ("Controller chn  4 07 03\n") != std::string::npos; }, 3000)) << t->text ();

	/* "Enabled" toggled on and off again pauses it */
	t->enable_button ().set_active (true);
	t->enable_button ().set_active (false);
	t->clear ();
	port->write (chosen, 3);
	iterate_for (300);
	EXPECT_EQ (t->text (), "");
	t->hide ();
}

/* Files that hold no strips offer nothing to import and make nothing. */
TEST_F (Shell, MixerStripFilesWithoutStripsAreRefused)
{
	const size_t before = session->get_routes ()->size ();
	struct Case {
		const char* name;
		const char* text;
	};
	for (Case const& c : std::vector<Case>{ { "bad.rsx", "<RouteStates><Route" }, { "empty.rsx", "<RouteStates/>" }, { "other.xml", "<Other/>" }, { "missing.rsx", nullptr } }) {
		if (c.text) {
			std::ofstream (tmpdir + "/" + c.name) << c.text;
		}
		StripImportDialog bad (session);
		bad.parse_route_state (tmpdir + "/" + c.name);
		EXPECT_TRUE (bad.source_routes ().empty ()) << c.name;
		EXPECT_FALSE (bad.forward_button ().get_sensitive ()) << c.name;
		bad.maybe_switch_to_import_page ();
		EXPECT_FALSE (bad.on_mapping_page ()) << c.name;
	}
	EXPECT_EQ (session->get_routes ()->size (), before);
}

/* With nothing selected the whole session is saved as a strip template. */
TEST_F (Shell, MixerStripsSaveTheVisibleStrips)
{
	PublicEditor::instance ()->get_selection ().clear_tracks ();
	if (!session->route_by_name ("StripSrc")) {
		app->session_add_audio_route (true, 1, 2, VELMOR::Normal, nullptr, 1, "StripSrc", false, VELMOR::PresentationInfo::max_order, false);
	}
	std::vector<std::string> names;
	for (auto const& r : *session->get_routes ()) {
		names.push_back (r->name ());
	}

	ASSERT_TRUE (PublicEditor::instance ());
	StripExportDialog d (*PublicEditor::instance (), session);
	d.name_entry ().set_text ("saved");
	std::string const folder = d.path ();
	ASSERT_FALSE (folder.empty ());
	d.export_strips ();
	XMLTree saved;
	ASSERT_TRUE (saved.read (folder + "/saved" + VELMOR::routestate_suffix));
	std::vector<std::string> saved_names;
	for (XMLNode const* c : saved.root ()->children ()) {
		std::string name;
		EXPECT_TRUE (c->get_property ("name", name));
		saved_names.push_back (name);
	}
	std::sort (names.begin (), names.end ());
	std::sort (saved_names.begin (), saved_names.end ());
	EXPECT_EQ (saved_names, names);
}

/* Loading saved strips back as new tracks makes copies with their settings. */
TEST_F (Shell, MixerStripsLoadBackAsCopies)
{
	app->session_add_audio_route (true, 1, 2, VELMOR::Normal, nullptr, 1, "StripCopySrc", false, VELMOR::PresentationInfo::max_order, false);
	std::shared_ptr<VELMOR::Route> src = session->route_by_name ("StripCopySrc");
	ASSERT_TRUE (src);
	src->gain_control ()->set_value (0.5, ZELT::Controllable::NoGroup);
	std::shared_ptr<VELMOR::RouteList> one (new VELMOR::RouteList);
	one->push_back (src);
	std::string const folder = tmpdir + "/copies";
	ASSERT_TRUE (VELMOR::export_route_state (*session, one, folder, false));
	const size_t before = session->get_routes ()->size ();
	StripImportDialog in (session);
	in.parse_route_state (folder + "/copies" + VELMOR::routestate_suffix);
	in.maybe_switch_to_import_page ();
	ASSERT_TRUE (in.on_mapping_page ());
	in.import_all_strips (false);
	ASSERT_EQ (in.mapping ().size (), 1u);
	EXPECT_EQ (in.do_import (), 0);
	ASSERT_EQ (session->get_routes ()->size (), before + 1);
	std::shared_ptr<VELMOR::Route> copy;
	for (auto const& r : *session->get_routes ()) {
		if (r->name ().compare (0, 12, "StripCopySrc") == 0 && r != src) {
			copy = r;
		}
	}
	ASSERT_TRUE (copy);
	EXPECT_NE (copy->name (), src->name ());
	EXPECT_NE (copy->id (), src->id ());
	EXPECT_FLOAT_EQ (copy->gain_control ()->get_value (), 0.5f);
	session->remove_route (copy);
	session->remove_route (src);
}

/* Strips loaded from a file reach the pages once, after the last of them:
 * while they come the editor holds its rows and the mixer packs none of
 * them; afterwards each is packed, and the mixer's lists follow the user
 * again. */
TEST_F (Shell, LoadedStripsReachThePagesOnceAfterTheLast)
{
	/* the mixer's strips exist (they are made when the mixer is first needed) */
	Mixer_UI* mixer = Mixer_UI::instance ();
	ASSERT_TRUE (mixer);
	std::shared_ptr<VELMOR::RouteList> sources (new VELMOR::RouteList);
	for (const char* n : { "LoadOnceA", "LoadOnceB", "LoadOnceC" }) {
		app->session_add_audio_route (true, 1, 2, VELMOR::Normal, nullptr, 1, n, false, VELMOR::PresentationInfo::max_order, false);
		std::shared_ptr<VELMOR::Route> r = session->route_by_name (n);
		ASSERT_TRUE (r) << n;
		sources->push_back (r);
	}
	std::string const folder = tmpdir + "/load-once";
	ASSERT_TRUE (VELMOR::export_route_state (*session, sources, folder, false));
	std::string const file = folder + "/load-once" + VELMOR::routestate_suffix;

	struct Arrival {
		std::shared_ptr<VELMOR::Route> route;
		bool editor_held;
		bool strip_packed;
		bool groups_deaf;
	};
	std::vector<Arrival> arrivals;
	/* how often each new strip was packed into the strip row */
	std::map<VELMOR::Route*, int> packs;
	std::vector<sigc::connection> pack_watch;
	ZELT::ScopedConnection added;
	/* after the pages' own handlers, which make the rows and strips */
	session->RouteAdded.connect_same_thread (added, [&arrivals, &packs, &pack_watch, mixer] (VELMOR::RouteList& rl) {
		for (auto const& r : rl) {
			MixerStrip* ms = mixer->strip_by_route (r);
			if (ms) {
				VELMOR::Route* const route = r.get ();
				pack_watch.push_back (ms->signal_parent_changed ().connect ([&packs, ms, route] (Gtk::Widget*) {
					if (ms->get_parent ()) {
						++packs[route];
					}
				}));
			}
			/* the group list filled again while strips come, as a group
			 * they bring has it filled */
			mixer->route_groups_changed ();
			arrivals.push_back (Arrival { r, PublicEditor::instance ()->track_list_suspended (), ms && ms->get_parent (), mixer->group_rebuild_in_progress () });
		}
	});
	/* the user picks the file and loads every strip as a new track */
	bool accepted = false;
	Glib::signal_timeout ().connect ([&accepted, file] () {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			StripImportDialog* d = dynamic_cast<StripImportDialog*> (w);
			if (d && d->get_visible ()) {
				d->parse_route_state (file);
				d->maybe_switch_to_import_page ();
				d->import_all_strips (false);
				accepted = true;
				d->response (Gtk::RESPONSE_ACCEPT);
				return false;
			}
		}
		return true;
	}, 50);
	app->import_strips ();
	added.disconnect ();
	for (sigc::connection& c : pack_watch) {
		c.disconnect ();
	}

	ASSERT_TRUE (accepted);
	ASSERT_EQ (arrivals.size (), sources->size ());
	for (Arrival const& a : arrivals) {
		SCOPED_TRACE (a.route->name ());
		EXPECT_TRUE (a.editor_held) << "the editor was free to lay out its rows while strips came";
		EXPECT_FALSE (a.strip_packed) << "the mixer packed a strip while strips came";
		EXPECT_TRUE (a.groups_deaf) << "the route group list took its rows' changes as the user's while strips came";
		MixerStrip* ms = mixer->strip_by_route (a.route);
		ASSERT_TRUE (ms);
		EXPECT_TRUE (ms->get_parent ()) << "the strip was never packed";
		/* the strip list is redisplayed twice after the last strip */
		EXPECT_EQ (packs[a.route.get ()], 2) << "the strip was not packed by both redisplays after the load";
	}
	EXPECT_FALSE (PublicEditor::instance ()->track_list_suspended ());
	EXPECT_FALSE (mixer->track_list_redisplay_suppressed ());
	EXPECT_FALSE (mixer->track_reorder_ignored ());
	EXPECT_FALSE (mixer->group_rebuild_in_progress ()) << "the route group list is left deaf to the user";

	for (Arrival const& a : arrivals) {
		session->remove_route (a.route);
	}
	for (auto const& r : *sources) {
		session->remove_route (r);
	}
}

/* The editor's toolbar gets its tooltips with the rest of the program's,
 * when the application sets its tooltips. */
TEST_F (Shell, TheEditorsToolbarTooltipsComeWithTheProgramsTooltips)
{
	Editor* ed = dynamic_cast<Editor*> (PublicEditor::instance ());
	ASSERT_TRUE (ed);
	struct Tip {
		Gtk::Widget* widget;
		const char* text;
	};
	Tip const tips[] = {
		{ &ed->nudge_forward_button (), "Nudge Region/Selection Later" },
		{ &ed->nudge_backward_button (), "Nudge Region/Selection Earlier" },
		{ &ed->touched_automation_button (), "Show Automationon on touch" },
		{ &ed->visible_tracks_dropdown (), "Number of visible tracks" },
		{ &ed->zoom_preset_dropdown (), "Zoom to Time Scale" },
		{ &ed->expand_tracks_button (), "Expand Tracks" },
		{ &ed->shrink_tracks_button (), "Shrink Tracks" },
		{ &ed->nudge_clock (), "Nudge Clock\n(controls distance used to nudge regions and selections)" },
	};
	for (Tip const& t : tips) {
		/* as the program started */
		EXPECT_EQ (std::string (t.widget->get_tooltip_text ()), t.text);
		t.widget->set_tooltip_text ("");
	}
	app->setup_tooltips ();
	for (Tip const& t : tips) {
		EXPECT_EQ (std::string (t.widget->get_tooltip_text ()), t.text);
	}
}

TEST_F (Shell, NumpadEntry)
{
	ActionManager::get_action ("Transport", "numpad-decimal")->activate ();
	EXPECT_TRUE (app->numpad_entry_is_active ());
	ActionManager::get_action ("Transport", "numpad-1")->activate ();
	ActionManager::get_action ("Transport", "numpad-2")->activate ();
	EXPECT_EQ (12, app->numpad_marker ());
	EXPECT_FALSE (session->transport_rolling ()); /* digits did not run commands */
	ActionManager::get_action ("Transport", "numpad-decimal")->activate ();
	EXPECT_FALSE (app->numpad_entry_is_active ());

	/* more digits than fit: the number stays at the largest, never wraps
	 * round to a negative or small one (which would name a marker) */
	ActionManager::get_action ("Transport", "numpad-decimal")->activate ();
	for (int i = 0; i < 12; ++i) {
		ActionManager::get_action ("Transport", "numpad-9")->activate ();
		EXPECT_GT (app->numpad_marker (), 0) << i + 1 << " digits";
	}
	EXPECT_EQ (std::numeric_limits<int32_t>::max (), app->numpad_marker ());
	const VELMOR::samplepos_t here = session->transport_sample ();
	ActionManager::get_action ("Transport", "numpad-decimal")->activate ();
	EXPECT_FALSE (app->numpad_entry_is_active ());
	iterate_for (50);
	EXPECT_EQ (here, session->transport_sample ()) << "no marker of that number";

	/* the entry ends by itself after two seconds */
	ActionManager::get_action ("Transport", "numpad-decimal")->activate ();
	EXPECT_TRUE (wait_for ([] { return !app->numpad_entry_is_active (); }, 3000));

	/* a digit outside an entry runs its command: 7 flips the metronome */
	const bool was = ActionManager::get_toggle_action ("Transport", "ToggleClick")->get_active ();
	ActionManager::get_action ("Transport", "numpad-7")->activate ();
	EXPECT_NE (was, ActionManager::get_toggle_action ("Transport", "ToggleClick")->get_active ());
	ActionManager::get_action ("Transport", "numpad-7")->activate ();
}

/* The editor's commands on marks, ranges, the playhead and the selection,
 * reached through their global actions. */

namespace {

void
act (const char* group, std::string const& name)
{
	Glib::RefPtr<Gtk::Action> a = ActionManager::get_action (group, name.c_str (), false);
	ASSERT_TRUE (a) << group << "/" << name;
	a->activate ();
}

bool
locate_and_wait (VELMOR::samplepos_t pos)
{
	session->request_locate (pos, false, VELMOR::MustStop, VELMOR::TRS_UI);
	return wait_for ([pos] { return session->transport_sample () == pos && !session->transport_rolling (); }, 5000);
}

/* Runs an action and waits for the playhead to settle at `expected`. */
::testing::AssertionResult
lands_at (const char* group, std::string const& name, VELMOR::samplepos_t expected)
{
	act (group, name);
	if (wait_for ([expected] { return session->transport_sample () == expected; }, 3000)) {
		return ::testing::AssertionSuccess ();
	}
	return ::testing::AssertionFailure () << group << "/" << name << ": playhead at " << session->transport_sample () << ", expected " << expected;
}

std::vector<VELMOR::Location*>
user_marks ()
{
	std::vector<VELMOR::Location*> v;
	for (VELMOR::Location* l : session->locations ()->list ()) {
		if (l->is_mark () && !l->is_session_range ()) {
			v.push_back (l);
		}
	}
	return v;
}

} // namespace

/* The big clock is lit while something is being recorded: a transport in
 * record with no track armed records nothing and leaves it dark. */
TEST_F (Shell, TheBigClockLightsOnlyWhileATrackRecords)
{
	ASSERT_TRUE (locate_and_wait (0));
	std::shared_ptr<VELMOR::RouteList> const tracks = session->get_tracks ();
	for (auto const& r : *tracks) {
		if (std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (r)) {
			t->rec_enable_control ()->set_value (0.0, ZELT::Controllable::NoGroup);
		}
	}
	session->maybe_enable_record (false);
	session->request_roll (VELMOR::TRS_UI);
	ASSERT_TRUE (wait_for ([] { return session->actively_recording (); }, 5000));
	/* what the session tells of the start of the take is heard first */
	iterate_for (500);
	app->record_state_changed ();
	EXPECT_EQ (Zedor2ezu::Off, app->big ()->active_state ());

	VELMOR::AudioTrackList tl = session->new_audio_track (1, 1, nullptr, 1, "Take", VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (1u, tl.size ());
	/* a track armed while the session records lights it */
	tl.front ()->rec_enable_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (wait_for ([] { return app->big ()->active_state () == Zedor2ezu::ExplicitActive; }, 5000));
	EXPECT_TRUE (session->have_rec_enabled_track ());

	session->request_stop (true, false, VELMOR::TRS_UI);
	ASSERT_TRUE (wait_for ([] { return !session->transport_rolling (); }, 5000));
	session->disable_record (false, true);
	tl.front ()->rec_enable_control ()->set_value (0.0, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (wait_for ([] { return app->big ()->active_state () == Zedor2ezu::Off; }, 5000));
	session->remove_route (tl.front ());
	ASSERT_TRUE (locate_and_wait (0));
}

/* The XML parser's complaints reach the error log, each as a message of its
 * own: the generic ones as the parser words them, the structured ones with
 * the file and line when the parser knows them. */
TEST_F (Shell, XmlParserErrorsReachTheErrorLog)
{
	{
		test_support::Messages log;
		xmlGenericError (xmlGenericErrorContext, "praxel generic complaint %d\n", 7);
		EXPECT_TRUE (log.any_error_contains ("praxel generic complaint 7")) << log.error.size ();
	}
	{
		test_support::Messages log;
		const char broken[] = "<Session><Unclosed></Session>";
		xmlDocPtr doc = xmlReadMemory (broken, sizeof (broken) - 1, "broken.xml", nullptr, 0);
		EXPECT_EQ (nullptr, doc);
		if (doc) {
			xmlFreeDoc (doc);
		}
		ASSERT_FALSE (log.error.empty ());
		EXPECT_TRUE (log.any_error_contains ("XML error: ")) << log.error.front ();
		EXPECT_TRUE (log.any_error_contains (" in broken.xml at line 1")) << log.error.front ();
		for (std::string const& m : log.error) {
			EXPECT_EQ (std::string::npos, m.find ('\n')) << m;
		}
	}
}

/* The locate commands bring the place they go to into the editor's view,
 * whether or not the editor follows the playhead. */
TEST_F (Shell, LocateCommandsBringTheirPlaceIntoTheEditorsView)
{
	PublicEditor* ed = PublicEditor::instance ();
	ASSERT_TRUE (ed);
	ASSERT_TRUE (locate_and_wait (0));
	const VELMOR::samplepos_t sr = session->sample_rate ();
	const bool followed = ed->follow_playhead ();
	ed->set_follow_playhead (false, false);
	/* an hour-long session seen at a zoom of a few seconds a page */
	session->set_session_extents (Temporal::timepos_t (VELMOR::samplepos_t (10 * sr)), Temporal::timepos_t (VELMOR::samplepos_t (3600 * sr)));
	ed->reset_zoom (64);
	ed->reset_x_origin (20 * 60 * sr);
	ASSERT_TRUE (wait_for ([&] { return ed->leftmost_sample () == 20 * 60 * sr && ed->samples_per_pixel () == 64; }, 5000));

	auto in_view = [ed] (VELMOR::samplepos_t where) {
		return where >= ed->leftmost_sample () && where < ed->leftmost_sample () + ed->current_page_samples ();
	};
	struct Case {
		const char* action;
		VELMOR::samplepos_t where;
	} const cases[] = {
		{ "GotoEnd", 3600 * sr },
		{ "GotoStart", 10 * sr },
		{ "GotoZero", 0 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.action);
		ed->reset_x_origin (20 * 60 * sr);
		ASSERT_TRUE (wait_for ([&] { return ed->leftmost_sample () == 20 * 60 * sr; }, 5000));
		ASSERT_FALSE (in_view (c.where));
		ActionManager::get_action ("Transport", c.action)->activate ();
		EXPECT_TRUE (wait_for ([&] { return session->transport_sample () == c.where; }, 5000)) << session->transport_sample ();
		EXPECT_TRUE (wait_for ([&] { return in_view (c.where); }, 5000)) << ed->leftmost_sample ();
	}
	/* to zero: the view starts there */
	EXPECT_EQ (0, ed->leftmost_sample ());

	ed->set_follow_playhead (followed, false);
	session->set_session_extents (Temporal::timepos_t (VELMOR::samplepos_t (0)), Temporal::timepos_t (VELMOR::samplepos_t (4 * sr)));
}

/* While the playhead is dragged, and until the locate its drag ended with
 * is done, the main clocks are not pulled back to the transport's place. */
TEST_F (Shell, ClocksHoldStillWhileThePlayheadIsDragged)
{
	Editor* ed = dynamic_cast<Editor*> (PublicEditor::instance ());
	ASSERT_TRUE (ed);
	int ticks = 0;
	sigc::connection c = VELMOR_UI::Clock.connect ([&ticks] (Temporal::timepos_t) { ++ticks; });

	app->update_clocks ();
	EXPECT_EQ (1, ticks);

	ed->set_dragging_playhead (true);
	app->update_clocks ();
	EXPECT_EQ (1, ticks);
	ed->set_dragging_playhead (false);

	ed->set_pending_locate_request (true);
	app->update_clocks ();
	EXPECT_EQ (1, ticks);
	ed->set_pending_locate_request (false);

	app->update_clocks ();
	EXPECT_EQ (2, ticks);
	c.disconnect ();
}

TEST_F (Shell, EditorActionsMakeMarksAndJumpBetweenThem)
{
	const VELMOR::samplepos_t sr = session->sample_rate ();
	session->locations ()->clear_markers ();

	/* nine numbered locate actions, registered with the session actions */
	for (int n = 1; n <= 9; ++n) {
		EXPECT_TRUE (ActionManager::get_action ("Transport", ("goto-mark-" + std::to_string (n)).c_str (), false)) << n;
	}
	EXPECT_FALSE (ActionManager::get_action ("Transport", "goto-mark-0", false));
	EXPECT_FALSE (ActionManager::get_action ("Transport", "goto-mark-10", false));
	EXPECT_TRUE (ActionManager::get_action ("Main", "ExportAudio")->get_sensitive ());
	EXPECT_FALSE (ActionManager::get_action ("Main", "SurroundExport")->get_sensitive ());

	/* marks at 1 s and 3 s, an arrangement mark at 2 s, each one undo step */
	const uint32_t undo_before = session->undo_depth ();
	ASSERT_TRUE (locate_and_wait (sr));
	act ("Common", "add-location-from-playhead");
	ASSERT_TRUE (locate_and_wait (3 * sr));
	act ("Common", "add-location-from-playhead");
	ASSERT_TRUE (locate_and_wait (2 * sr));
	act ("Common", "add-section-from-playhead");
	EXPECT_EQ (undo_before + 3, session->undo_depth ());

	std::vector<VELMOR::Location*> marks = user_marks ();
	ASSERT_EQ (3u, marks.size ());
	int sections = 0;
	for (VELMOR::Location* l : marks) {
		if (l->flags () == VELMOR::Location::Flags (0x1001)) {
			++sections;
			EXPECT_EQ (2 * sr, l->start_sample ());
		} else {
			EXPECT_EQ (VELMOR::Location::IsMark, l->flags ());
		}
	}
	EXPECT_EQ (1, sections);

	/* plain jumps visit every mark; flagged jumps only their kind */
	ASSERT_TRUE (locate_and_wait (0));
	EXPECT_TRUE (lands_at ("Common", "jump-forward-to-mark", sr));
	EXPECT_TRUE (lands_at ("Common", "alternate-jump-forward-to-mark", 2 * sr));
	EXPECT_TRUE (lands_at ("Common", "jump-backward-to-mark", sr));
	EXPECT_TRUE (lands_at ("Common", "jump-forward-to-location-mark", 3 * sr));
	EXPECT_TRUE (lands_at ("Common", "jump-backward-to-location-mark", sr));
	EXPECT_TRUE (lands_at ("Common", "jump-forward-to-section-mark", 2 * sr));
	ASSERT_TRUE (locate_and_wait (3 * sr));
	EXPECT_TRUE (lands_at ("Common", "jump-backward-to-section-mark", 2 * sr));

	/* numbered marks count in time order, from one */
	EXPECT_TRUE (lands_at ("Transport", "goto-mark-3", 3 * sr));
	EXPECT_TRUE (lands_at ("Transport", "goto-mark-1", sr));
	act ("Transport", "goto-mark-9"); /* there is no ninth mark */
	iterate_for (100);
	EXPECT_EQ (sr, session->transport_sample ());

	/* the numeric keypad's marker jump: ". 2 ." goes to the second mark */
	act ("Transport", "numpad-decimal");
	act ("Transport", "numpad-2");
	EXPECT_TRUE (lands_at ("Transport", "numpad-decimal", 2 * sr));

	/* removing and toggling at the playhead; undo brings a mark back */
	ASSERT_TRUE (locate_and_wait (3 * sr));
	act ("Common", "remove-location-from-playhead");
	EXPECT_EQ (2u, user_marks ().size ());
	act ("Common", "toggle-location-at-playhead");
	EXPECT_EQ (3u, user_marks ().size ());
	act ("Common", "toggle-location-at-playhead");
	EXPECT_EQ (2u, user_marks ().size ());
	session->undo (1);
	EXPECT_EQ (3u, user_marks ().size ());
	/* nothing at the playhead: removing changes nothing */
	ASSERT_TRUE (locate_and_wait (sr / 2));
	act ("Common", "remove-location-from-playhead");
	EXPECT_EQ (3u, user_marks ().size ());

	session->locations ()->clear_markers ();
}

TEST_F (Shell, EditorActionsSetRangesNudgeAndSelect)
{
	const VELMOR::samplepos_t sr = session->sample_rate ();

	/* session range from the playhead */
	ASSERT_TRUE (locate_and_wait (sr / 2));
	act ("Common", "set-session-start-from-playhead");
	ASSERT_TRUE (locate_and_wait (4 * sr));
	act ("Common", "set-session-end-from-playhead");
	ASSERT_TRUE (session->locations ()->session_range_location ());
	EXPECT_EQ (sr / 2, session->current_start_sample ());
	EXPECT_EQ (4 * sr, session->current_end_sample ());
	/* an end before the start is refused */
	ASSERT_TRUE (locate_and_wait (sr / 4));
	act ("Common", "set-session-end-from-playhead");
	EXPECT_EQ (4 * sr, session->current_end_sample ());

	/* loop and punch ranges from the edit point (the playhead) */
	Editor* editor_tab = dynamic_cast<Editor*> (PublicEditor::instance ());
	ASSERT_TRUE (editor_tab);
	const Editing::EditPoint was = editor_tab->edit_point ();
	editor_tab->set_edit_point_preference (Editing::EditAtPlayhead, true);
	ASSERT_TRUE (locate_and_wait (sr));
	act ("Common", "start-loop-range");
	ASSERT_TRUE (locate_and_wait (3 * sr));
	act ("Common", "finish-loop-range");
	VELMOR::Location* loop = session->locations ()->auto_loop_location ();
	ASSERT_TRUE (loop);
	EXPECT_EQ (sr, loop->start_sample ());
	EXPECT_EQ (3 * sr, loop->end_sample ());
	EXPECT_TRUE (lands_at ("Common", "jump-to-loop-start", sr));
	EXPECT_TRUE (lands_at ("Common", "jump-to-loop-end", 3 * sr));

	ASSERT_TRUE (locate_and_wait (2 * sr));
	act ("Common", "start-punch-range");
	VELMOR::Location* punch = session->locations ()->auto_punch_location ();
	ASSERT_TRUE (punch);
	EXPECT_EQ (2 * sr, punch->start_sample ());
	ASSERT_TRUE (locate_and_wait (sr / 2 * 5));
	act ("Common", "finish-punch-range");
	EXPECT_EQ (sr / 2 * 5, punch->end_sample ());
	editor_tab->set_edit_point_preference (was, true);

	/* nudges move the playhead; one back past the session's start goes to
	 * that start; grid steps go by the grid shown, here beats */
	ASSERT_TRUE (locate_and_wait (0));
	const VELMOR::samplepos_t nudge = (VELMOR::samplepos_t) (Editor::nudge_seconds * sr);
	ASSERT_LT (session->current_start_sample (), nudge);
	EXPECT_TRUE (lands_at ("Common", "nudge-playhead-forward", nudge));
	EXPECT_TRUE (lands_at ("Common", "nudge-playhead-forward", 2 * nudge));
	EXPECT_TRUE (lands_at ("Common", "nudge-playhead-backward", nudge));
	EXPECT_TRUE (lands_at ("Common", "nudge-playhead-backward", session->current_start_sample ()));
	EXPECT_TRUE (lands_at ("Common", "nudge-playhead-backward", session->current_start_sample ()));
	const VELMOR::samplepos_t beat = Temporal::TempoMap::use ()->sample_at (Temporal::Beats (1, 0));
	ASSERT_GT (beat, 0);
	const Editing::GridType grid_was = editor_tab->grid_type ();
	editor_tab->set_grid_type (Editing::GridTypeBeat);
	/* the steps start where the playhead is drawn */
	auto drawn_at = [editor_tab] (VELMOR::samplepos_t s) {
		return wait_for ([editor_tab, s] { return editor_tab->playhead_cursor ()->current_sample () == s; }, 3000);
	};
	ASSERT_TRUE (locate_and_wait (0));
	ASSERT_TRUE (drawn_at (0));
	EXPECT_TRUE (lands_at ("Common", "playhead-forward-to-grid", beat));
	ASSERT_TRUE (drawn_at (beat));
	EXPECT_TRUE (lands_at ("Common", "playhead-forward-to-grid", 2 * beat));
	ASSERT_TRUE (locate_and_wait (beat + beat / 2));
	ASSERT_TRUE (drawn_at (beat + beat / 2));
	EXPECT_TRUE (lands_at ("Common", "playhead-backward-to-grid", beat));
	editor_tab->set_grid_type (grid_was);

	/* selection: tracks, inversion, and a time range from the playhead */
	VELMOR_UI::AddRouteRequest r = audio_tracks (2, "Sel");
	ASSERT_TRUE (app->add_routes (r));
	PublicEditor* ed = PublicEditor::instance ();
	ASSERT_TRUE (ed);
	act ("Common", "select-all-tracks");
	EXPECT_EQ (session->ntracks (), ed->selected_stripables ().size ());
	act ("Common", "invert-selection");
	for (auto const& s : ed->selected_stripables ()) {
		EXPECT_FALSE (std::dynamic_pointer_cast<VELMOR::Track> (s)) << s->name ();
	}
	act ("Common", "deselect-all");
	EXPECT_TRUE (ed->selected_stripables ().empty ());

	ASSERT_TRUE (locate_and_wait (2 * sr));
	act ("Common", "start-range-from-playhead");
	ASSERT_TRUE (locate_and_wait (sr));
	act ("Common", "finish-range-from-playhead");
	ASSERT_EQ (1u, ed->time_selection ().size ());
	EXPECT_EQ (sr, ed->time_selection ().front ().first);
	EXPECT_EQ (2 * sr, ed->time_selection ().front ().second);
	/* a range started with nothing selected selects every lane shown: the
	 * tracks and the master bus's row */
	EXPECT_EQ (session->ntracks () + 1, ed->selected_stripables ().size ()) << [ed] {
		std::string n;
		for (auto const& s : ed->selected_stripables ()) {
			n += s->name () + " ";
		}
		return n;
	}();
	VELMOR::StripableList const lanes = ed->selected_stripables ();
	EXPECT_NE (lanes.end (), std::find (lanes.begin (), lanes.end (), session->master_out ()));
	/* Escape ends both selections */
	act ("Main", "Escape");
	EXPECT_TRUE (wait_for ([ed] { return ed->time_selection ().empty () && ed->selected_stripables ().empty (); }));

	/* the transition actions roll the transport */
	act ("Transport", "TransitionToRoll");
	EXPECT_TRUE (wait_for ([] { return session->transport_rolling (); }, 5000));
	act ("Transport", "Stop");
	EXPECT_TRUE (wait_for ([] { return !session->transport_rolling (); }, 5000));
	act ("Common", "deselect-all");
}

namespace {

struct KeyFixture {
	Gtk::Window window;
	Gtk::VBox box;
	Gtk::Entry entry;
	Gtk::Entry other;
	Glib::RefPtr<Gtk::ActionGroup> group;
	Bindings widget_set;
	Bindings page_set;
	std::vector<std::string> ran;

	KeyFixture ()
		: widget_set ("KeyTestWidget")
		, page_set ("KeyTestPage")
	{
		group = ActionManager::create_action_group (nullptr, "KeyTest");
		for (auto n : { "widget", "page", "global" }) {
			std::string name (n);
			ActionManager::register_action (group, name, name, [this, name] () { ran.push_back (name); });
		}
		box.pack_start (entry);
		box.pack_start (other);
		window.add (box);
		window.show_all ();
		wait_for ([this] { return window.get_mapped (); });
	}
	~KeyFixture () { ActionManager::drop_action_group (group); }

	bool press (guint keyval, guint state, std::vector<Bindings*>* page)
	{
		GdkEventKey* ev = key_event (window, keyval, state);
		bool r = app->key_press_focus_accelerator_handler (window, ev, page);
		gdk_event_free ((GdkEvent*) ev);
		return r;
	}
};

} // namespace

TEST_F (Shell, KeyPressesReachWidgetsPagesAndGlobalInOrder)
{
	KeyFixture f;
	ASSERT_NE (nullptr, app->global_bindings);
	const guint ctrl = Zedor2ezu::Keyboard::PrimaryModifier;

	/* bind Ctrl+j at every level, Ctrl+u only on the page and globally, Ctrl+y only globally */
	f.widget_set.add (KeyboardKey (ctrl, GDK_KEY_j), Bindings::Press, "KeyTest/widget");
	f.page_set.add (KeyboardKey (ctrl, GDK_KEY_j), Bindings::Press, "KeyTest/page");
	f.page_set.add (KeyboardKey (ctrl, GDK_KEY_u), Bindings::Press, "KeyTest/page");
	app->global_bindings->add (KeyboardKey (ctrl, GDK_KEY_j), Bindings::Press, "KeyTest/global");
	app->global_bindings->add (KeyboardKey (ctrl, GDK_KEY_u), Bindings::Press, "KeyTest/global");
	app->global_bindings->add (KeyboardKey (ctrl, GDK_KEY_y), Bindings::Press, "KeyTest/global");
	app->global_bindings->add (KeyboardKey (0, GDK_KEY_z), Bindings::Press, "KeyTest/global");
	for (Bindings* b : { &f.widget_set, &f.page_set, app->global_bindings }) {
		b->associate ();
	}
	Zedor2ezu::set_widget_bindings (f.box, f.widget_set, "velmor-bindings");
	std::vector<Bindings*> page { &f.page_set };

	f.window.set_focus (f.entry);

	/* a focused text entry takes plain keys first: the global binding of "z" does not run */
	EXPECT_TRUE (f.press (GDK_KEY_z, 0, &page));
	EXPECT_EQ ("z", f.entry.get_text ());
	EXPECT_TRUE (f.ran.empty ());

	/* with a modifier the bindings come first: the focused widget's ancestors before the page */
	EXPECT_TRUE (f.press (GDK_KEY_j, ctrl, &page));
	ASSERT_EQ (1u, f.ran.size ());
	EXPECT_EQ ("widget", f.ran.back ());

	/* the page before the global set */
	EXPECT_TRUE (f.press (GDK_KEY_u, ctrl, &page));
	EXPECT_EQ ("page", f.ran.back ());

	/* the global set last */
	EXPECT_TRUE (f.press (GDK_KEY_y, ctrl, &page));
	EXPECT_EQ ("global", f.ran.back ());

	/* while a session loads only the global set is asked */
	f.ran.clear ();
	app->session_loading = true;
	EXPECT_TRUE (f.press (GDK_KEY_j, ctrl, &page));
	app->session_loading = false;
	ASSERT_EQ (1u, f.ran.size ());
	EXPECT_EQ ("global", f.ran.back ());

	/* key releases are not dispatched */
	GdkEventKey* rel = key_event (f.window, GDK_KEY_j, ctrl, GDK_KEY_RELEASE);
	EXPECT_FALSE (app->key_event_handler (rel, &f.window));
	gdk_event_free ((GdkEvent*) rel);

	for (guint k : { GDK_KEY_j, GDK_KEY_u, GDK_KEY_y }) {
		app->global_bindings->remove (KeyboardKey (ctrl, k), Bindings::Press, false);
	}
	app->global_bindings->remove (KeyboardKey (0, GDK_KEY_z), Bindings::Press, false);
}

TEST_F (Shell, MainWindowUsesTheCurrentPagesBindings)
{
	/* a key bound in the editor page's set runs only while the editor is the current page */
	Bindings* editor = Bindings::get_bindings ("Editor");
	ASSERT_NE (nullptr, editor);
	int hits = 0;
	Glib::RefPtr<Gtk::ActionGroup> g = ActionManager::create_action_group (nullptr, "PageTest");
	ActionManager::register_action (g, "hit", "hit", [&hits] () { ++hits; });
	const KeyboardKey k (Zedor2ezu::Keyboard::PrimaryModifier, GDK_KEY_F5);
	editor->add (k, Bindings::Press, "PageTest/hit");
	editor->associate ();

	ActionManager::get_action ("Common", "show-mixer")->activate ();
	EXPECT_EQ ("mixer", app->current_tab_name ());
	GdkEventKey* ev = key_event (app->main_window_ref (), GDK_KEY_F5, Zedor2ezu::Keyboard::PrimaryModifier);
	EXPECT_TRUE (app->key_event_handler (ev, &app->main_window_ref ()));
	EXPECT_EQ (0, hits);

	ActionManager::get_action ("Common", "show-editor")->activate ();
	EXPECT_EQ ("editor", app->current_tab_name ());
	EXPECT_TRUE (app->key_event_handler (ev, &app->main_window_ref ()));
	gdk_event_free ((GdkEvent*) ev);
	EXPECT_EQ (1, hits);

	editor->remove (k, Bindings::Press, false);
	ActionManager::drop_action_group (g);
}

/* The recording page, the cue page and the preferences are made when first
 * needed: by an action that shows them, by stepping to them, by a look-up of
 * their own actions. Made, each takes its place in the notebook's order, gets
 * the session and its saved state. */
TEST_F (Shell, PagesAreMadeWhenFirstNeeded)
{
	Gtk::Notebook& nb (app->tabs ());
	for (auto n : { "recorder", "trigger", "preferences" }) {
		EXPECT_EQ (nullptr, app->page_by_name (n, false)) << n;
		/* a tab once made: it can be shown, not attached */
		EXPECT_TRUE (ActionManager::get_action ("Common", std::string ("show-") + n)->get_sensitive ()) << n;
		EXPECT_FALSE (ActionManager::get_action ("Common", std::string ("attach-") + n)->get_sensitive ()) << n;
	}
	ASSERT_NE (nullptr, app->page_by_name ("editor", false));
	ShellPage* mixer = app->page_by_name ("mixer", false);
	ASSERT_NE (nullptr, mixer);
	EXPECT_EQ (2, nb.get_n_pages ());

	/* the mixer's strips come when it is first shown */
	std::function<int (Gtk::Widget*)> strips = [&] (Gtk::Widget* w) {
		int n = dynamic_cast<MixerStrip*> (w) ? 1 : 0;
		if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (w)) {
			for (Gtk::Widget* child : c->get_children ()) {
				n += strips (child);
			}
		}
		return n;
	};
	EXPECT_EQ (0, strips (&mixer->contents ()));
	{
		/* a route pane given the session (as the editor's is when a
		 * session opens) leaves them waiting */
		RoutePropertiesBox pane (true);
		pane.set_session (session);
		EXPECT_EQ (0, strips (&mixer->contents ()));
		pane.set_session (nullptr);
	}
	ActionManager::get_action ("Common", "show-mixer")->activate ();
	EXPECT_TRUE (wait_for ([&] { return mixer->contents ().get_mapped (); }));
	EXPECT_GE (strips (&mixer->contents ()), 1) << "the master's strip";

	/* the recording page left in a window of its own: it comes back there */
	XMLNode saved ("Recorder");
	XMLNode* w = saved.add_child ("Window");
	w->set_property ("name", "recorder");
	w->set_property ("tabbed", false);
	w->set_property ("visible", true);
	session->add_instant_xml (saved, false);

	struct Case {
		const char* page;
		std::function<void ()> need;
		bool tabbed;
	};
	const Case cases[] = {
		/* a look-up of one of its actions (a key binding, a script) */
		{ "trigger", [] { EXPECT_TRUE (ActionManager::get_action ("Cues", "trigger-cue-0", false)); }, true },
		{ "preferences", [] { ActionManager::get_action ("Common", "show-preferences")->activate (); }, true },
		{ "recorder", [] { ActionManager::get_action ("Common", "show-recorder")->activate (); }, false },
	};
	for (Case const& c : cases) {
		c.need ();
		ShellPage* p = app->page_by_name (c.page, false);
		ASSERT_NE (nullptr, p) << c.page;
		EXPECT_EQ (c.tabbed, p->tabbed ()) << c.page;
		EXPECT_EQ (session, p->session ()) << c.page;
		EXPECT_EQ (!c.tabbed, ActionManager::get_action ("Common", std::string ("attach-") + c.page)->get_sensitive ()) << c.page;
	}
	EXPECT_EQ ("preferences", app->current_tab_name ());
	ShellPage* recorder = app->page_by_name ("recorder", false);
	EXPECT_TRUE (wait_for ([&] { return recorder->window_visible (); })) << "the recording page's own window";

	/* the notebook keeps the pages' order whenever they were made */
	const char* order[] = { "preferences", "mixer", "editor", "trigger" };
	ASSERT_EQ (4, nb.get_n_pages ());
	for (int i = 0; i < 4; ++i) {
		EXPECT_EQ (&app->page_by_name (order[i], false)->contents (), nb.get_nth_page (i)) << order[i];
	}
	ActionManager::get_action ("Common", "attach-recorder")->activate ();
	EXPECT_TRUE (recorder->tabbed ());
	EXPECT_EQ (5, nb.get_n_pages ());
	/* made once: a second look-up finds the same page */
	EXPECT_EQ (recorder, app->page_by_name ("recorder"));
}

/* Stepping through the tabs steps onto pages not made yet, making them. */
TEST_F (Shell, PageActionsStepAndFollowPageStates)
{
	ActionManager::get_action ("Common", "show-editor")->activate ();
	ASSERT_EQ ("editor", app->current_tab_name ());
	/* order: recorder, editor, mixer, trigger, preferences */
	ActionManager::get_action ("Common", "next-tab")->activate ();
	EXPECT_EQ ("mixer", app->current_tab_name ());
	ActionManager::get_action ("Common", "previous-tab")->activate ();
	ActionManager::get_action ("Common", "previous-tab")->activate ();
	EXPECT_EQ ("recorder", app->current_tab_name ());
	ActionManager::get_action ("Common", "previous-tab")->activate ();
	EXPECT_EQ ("preferences", app->current_tab_name ());
	ActionManager::get_action ("Common", "toggle-editor-and-mixer")->activate ();
	EXPECT_EQ ("mixer", app->current_tab_name ());
	ActionManager::get_action ("Common", "toggle-editor-and-mixer")->activate ();
	EXPECT_EQ ("editor", app->current_tab_name ());

	/* an attached page: attach off, the others on */
	EXPECT_FALSE (ActionManager::get_action ("Common", "attach-mixer")->get_sensitive ());
	EXPECT_TRUE (ActionManager::get_action ("Common", "detach-mixer")->get_sensitive ());
}

/* A page's tab dropped where no notebook is (the notebook's "create-window")
 * puts the page into a window of its own, opened where it was dropped; the
 * page actions follow, and the page goes back into the main window. */
TEST_F (Shell, APageDroppedOutsideTheWindowOpensInItsOwnWindow)
{
	ShellPage* mixer = app->page_by_name ("mixer");
	ASSERT_TRUE (mixer);
	ASSERT_TRUE (mixer->tabbed ());
	GtkNotebook* got = nullptr;
	g_signal_emit_by_name (app->tabs ().gobj (), "create-window", GTK_WIDGET (mixer->contents ().gobj ()), 200, 150, &got);

	EXPECT_FALSE (mixer->tabbed ());
	Gtk::Window* own = mixer->get (false);
	ASSERT_TRUE (own);
	EXPECT_TRUE (wait_for ([own] { return own->get_mapped (); }, 5000));
	EXPECT_EQ (own, dynamic_cast<Gtk::Window*> (mixer->contents ().get_toplevel ()));
	EXPECT_TRUE (wait_for ([own] {
		int x = -1, y = -1;
		own->get_position (x, y);
		return x == 200 && y == 150;
	}, 5000));
	EXPECT_TRUE (ActionManager::get_action ("Common", "attach-mixer")->get_sensitive ());
	EXPECT_FALSE (ActionManager::get_action ("Common", "detach-mixer")->get_sensitive ());
	/* the main window's notebook no longer holds the page */
	EXPECT_EQ (-1, app->tabs ().page_num (mixer->contents ()));

	/* a widget that is no page's is left to the toolkit */
	Gtk::Label stray;
	got = reinterpret_cast<GtkNotebook*> (1);
	g_signal_emit_by_name (app->tabs ().gobj (), "create-window", GTK_WIDGET (stray.gobj ()), 10, 10, &got);
	EXPECT_EQ (nullptr, got);

	ActionManager::get_action ("Common", "attach-mixer")->activate ();
	EXPECT_TRUE (mixer->tabbed ());
	EXPECT_NE (-1, app->tabs ().page_num (mixer->contents ()));
}

/* Every main page in a window of its own wears the program's frame, once:
 * its style name, the page's name in the title and the window class, the
 * menu accelerators, the page's keys, and the program's key handling,
 * connected once (the space bar rolls the transport from the
 * mixer's window). */
TEST_F (Shell, PageWindowsWearTheProgramsFrame)
{
	struct Case {
		const char* page;
		const char* name;
		const char* style;
	} const cases[] = {
		{ "editor", "Editor", "EditorWindow" },
		{ "mixer", "Mixer", "MixerWindow" },
		{ "recorder", "Recorder", "RecorderWindow" },
		{ "trigger", "Cues", "TriggerWindow" },
		{ "preferences", "Preferences", "PreferencesWindow" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.page);
		const std::string page (c.page);
		ShellPage* p = app->page_by_name (page);
		ASSERT_TRUE (p);
		ActionManager::get_action ("Common", "detach-" + page)->activate ();
		Gtk::Window* own = p->get (false);
		ASSERT_TRUE (own);
		EXPECT_TRUE (wait_for ([own] { return own->get_mapped (); }, 5000));

		EXPECT_EQ (c.style, own->get_name ());
		ASSERT_TRUE (own->gobj ()->wmclass_name);
		EXPECT_EQ ("praxel_" + ZELT::downcase (std::string (c.name)), std::string (own->gobj ()->wmclass_name));
		EXPECT_EQ ("Praxel", std::string (own->gobj ()->wmclass_class ? own->gobj ()->wmclass_class : ""));
		const std::string title = own->get_title ();
		EXPECT_NE (title.find ("Praxel"), std::string::npos) << title;
		EXPECT_NE (title.find (c.name), std::string::npos) << title;
		GSList* groups = gtk_accel_groups_from_object (G_OBJECT (own->gobj ()));
		EXPECT_NE (g_slist_find (groups, ActionManager::ui_manager->get_accel_group ()->gobj ()), nullptr);
		/* one key handler: a window set up twice would handle each key twice */
		const guint press = g_signal_lookup ("key-press-event", GTK_TYPE_WIDGET);
		std::vector<gulong> handlers;
		while (gulong h = g_signal_handler_find (own->gobj (), GSignalMatchType (G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_UNBLOCKED), press, 0, nullptr, nullptr, nullptr)) {
			handlers.push_back (h);
			g_signal_handler_block (own->gobj (), h);
		}
		for (gulong h : handlers) {
			g_signal_handler_unblock (own->gobj (), h);
		}
		EXPECT_EQ (1u, handlers.size ()) << "the window was not set up once";
		if (!p->bindings ().empty ()) {
			Zedor2ezu::BindingSet const* keys = Zedor2ezu::get_widget_bindings (*own, "velmor-bindings");
			ASSERT_TRUE (keys) << "the page's keys work in its window";
			EXPECT_EQ (*keys, p->bindings ());
		}

		if (page == "mixer") {
			ASSERT_TRUE (wait_for ([] { return !session->transport_rolling (); }, 5000));
			own->unset_focus ();
			GdkEventKey* ev = key_event (*own, GDK_KEY_space, 0);
			gtk_widget_event (GTK_WIDGET (own->gobj ()), (GdkEvent*) ev);
			gdk_event_free ((GdkEvent*) ev);
			EXPECT_TRUE (wait_for ([] { return session->transport_rolling (); }, 5000)) << "the space bar in the mixer's window";
			ActionManager::get_action ("Transport", "Stop")->activate ();
			EXPECT_TRUE (wait_for ([] { return !session->transport_rolling (); }, 5000));
		}

		ActionManager::get_action ("Common", "attach-" + page)->activate ();
		EXPECT_TRUE (p->tabbed ());
	}
	ActionManager::get_action ("Common", "show-editor")->activate ();
}

TEST_F (Shell, KeyEditorListsBindsAndSearches)
{
	WM::ProxyBase* p = app->window_proxy ("key-editor");
	ASSERT_NE (nullptr, p);
	KeyEditor* ke = dynamic_cast<KeyEditor*> (p->get (true));
	ASSERT_NE (nullptr, ke);
	ke->show_all ();
	iterate_for (100);

	KeyEditor::Tab* global = nullptr;
	for (auto t : ke->tab_list ()) {
		if (t->tab_name () == "Global") {
			global = t;
		}
	}
	ASSERT_NE (nullptr, global);
	EXPECT_FALSE (global->key_text_of ("Common/Quit").empty ());

	/* "k:" searches keys, "p:" paths, anything else names; menu actions never show */
	ke->set_search_text ("p:common/quit");
	EXPECT_EQ (1, global->visible_action_rows ());
	ke->set_search_text ("k:   ");
	const int all = global->visible_action_rows ();
	ke->set_search_text ("");
	EXPECT_EQ (all, global->visible_action_rows ());
	ke->set_search_text ("p:mainmenu");
	EXPECT_EQ (0, global->visible_action_rows ());
	ke->set_search_text ("");

	/* binding a key that is taken asks; "Replace" moves the key */
	ASSERT_TRUE (global->select_path ("Transport/GotoWallClock"));
	ke->confirm_replace = [] (std::string const&) { return true; };
	GdkEventKey* rel = key_event (*ke, GDK_KEY_q, Zedor2ezu::Keyboard::PrimaryModifier, GDK_KEY_RELEASE);
	global->bind (rel, GDK_KEY_q);
	gdk_event_free ((GdkEvent*) rel);
	std::string path;
	EXPECT_TRUE (app->global_bindings->is_bound (KeyboardKey (Zedor2ezu::Keyboard::PrimaryModifier, GDK_KEY_q), Bindings::Press, &path));
	EXPECT_NE (std::string::npos, path.find ("GotoWallClock"));
	EXPECT_TRUE (global->key_text_of ("Common/Quit").empty ());

	/* declining leaves everything as it was */
	ASSERT_TRUE (global->select_path ("Transport/GotoZero"));
	ke->confirm_replace = [] (std::string const&) { return false; };
	rel = key_event (*ke, GDK_KEY_q, Zedor2ezu::Keyboard::PrimaryModifier, GDK_KEY_RELEASE);
	global->bind (rel, GDK_KEY_q);
	gdk_event_free ((GdkEvent*) rel);
	EXPECT_TRUE (app->global_bindings->is_bound (KeyboardKey (Zedor2ezu::Keyboard::PrimaryModifier, GDK_KEY_q), Bindings::Press, &path));
	EXPECT_NE (std::string::npos, path.find ("GotoWallClock"));

	/* give Quit its key back */
	ASSERT_TRUE (global->select_path ("Common/Quit"));
	ke->confirm_replace = [] (std::string const&) { return true; };
	rel = key_event (*ke, GDK_KEY_q, Zedor2ezu::Keyboard::PrimaryModifier, GDK_KEY_RELEASE);
	global->bind (rel, GDK_KEY_q);
	gdk_event_free ((GdkEvent*) rel);
	EXPECT_FALSE (global->key_text_of ("Common/Quit").empty ());

	/* the printed page escapes what it writes */
	EXPECT_EQ (std::string::npos, KeyEditor::bindings_html ().find ("<Actions>"));
	ke->hide ();
}

/* A header click in one tab of the key editor sorts every tab that way
 * once it is shown; the search field's icon empties the search. */
TEST_F (Shell, KeyEditorTabsShareTheirSortAndTheSearchIconResets)
{
	KeyEditor* ke = dynamic_cast<KeyEditor*> (app->window_proxy ("key-editor")->get (true));
	ASSERT_NE (nullptr, ke);
	ke->show_all ();
	iterate_for (100);
	ASSERT_GE (ke->tab_list ().size (), 2u);
	KeyEditor::Tab* first = ke->tab_list ()[0];
	KeyEditor::Tab* second = ke->tab_list ()[1];
	Gtk::Notebook* nb = dynamic_cast<Gtk::Notebook*> (first->get_parent ());
	ASSERT_NE (nullptr, nb);
	auto show = [&] (KeyEditor::Tab* t) {
		nb->set_current_page (nb->page_num (*t));
		iterate_for (50);
	};
	auto sort_of = [] (KeyEditor::Tab* t) {
		Glib::RefPtr<Gtk::TreeSortable> m = Glib::RefPtr<Gtk::TreeSortable>::cast_dynamic (t->view_widget ().get_model ());
		int col = -1;
		Gtk::SortType order = Gtk::SORT_ASCENDING;
		if (m) {
			m->get_sort_column_id (col, order);
		}
		return std::make_pair (col, order);
	};
	show (first);
	EXPECT_EQ (std::make_pair (0, Gtk::SORT_ASCENDING), sort_of (first));

	/* the "Shortcut" header: by key, then by key downwards */
	first->view_widget ().get_column (1)->clicked ();
	EXPECT_EQ (1, ke->sort_column ());
	show (second);
	EXPECT_EQ (std::make_pair (1, ke->sort_type ()), sort_of (second)) << "the other tab kept its own order";
	second->view_widget ().get_column (1)->clicked ();
	const Gtk::SortType down = ke->sort_type ();
	EXPECT_EQ (std::make_pair (1, down), sort_of (second));
	show (first);
	EXPECT_EQ (std::make_pair (1, down), sort_of (first));
	first->view_widget ().get_column (0)->clicked ();
	EXPECT_EQ (0, ke->sort_column ());

	/* the magnifier starts the field and resets the search */
	VelmorWidgets::SearchBar& bar = ke->search_bar ();
	EXPECT_TRUE (bar.get_icon_pixbuf (Gtk::ENTRY_ICON_PRIMARY));
	EXPECT_EQ ("Click to reset search string", bar.get_icon_tooltip_text (Gtk::ENTRY_ICON_PRIMARY));
	const int all = first->visible_action_rows ();
	ke->set_search_text ("p:common/quit");
	EXPECT_EQ (1, first->visible_action_rows ());
	GdkEvent* release = gdk_event_new (GDK_BUTTON_RELEASE);
	release->button.button = 1;
	g_signal_emit_by_name (bar.gobj (), "icon-release", GTK_ENTRY_ICON_PRIMARY, release);
	gdk_event_free (release);
	EXPECT_TRUE (ke->filter_string ().empty ());
	EXPECT_EQ (all, first->visible_action_rows ());

	/* a tab of one group keeps it open, after a search too */
	for (KeyEditor::Tab* t : ke->tab_list ()) {
		if (t->view_widget ().get_model ()->children ().size () != 1) {
			continue;
		}
		show (t);
		EXPECT_TRUE (t->view_widget ().row_expanded (Gtk::TreePath ("0"))) << t->tab_name ();
		ke->set_search_text ("zzzz-no-such-action");
		ke->set_search_text ("");
		EXPECT_TRUE (t->view_widget ().row_expanded (Gtk::TreePath ("0"))) << t->tab_name () << " closed by a search";
		break;
	}
	ke->hide ();
}

TEST_F (Shell, EditModifiersJoinTheRelevantMask)
{
	using Zedor2ezu::Keyboard;
	VelmorKeyboard::set_push_points_modifier (GDK_MOD5_MASK);
	EXPECT_TRUE (Keyboard::RelevantModifierKeyMask & GDK_MOD5_MASK);
	VelmorKeyboard::set_push_points_modifier (Keyboard::PrimaryModifier | Keyboard::Level4Modifier);

	/* saved modifiers come back; a text that is no number leaves the modifier */
	XMLNode node ("Keyboard");
	node.set_property ("constraint-modifier", std::string ("8"));
	node.set_property ("trim-overlap-modifier", std::string ("bogus"));
	const uint32_t overlap = VelmorKeyboard::trim_overlap_modifier ();
	app->the_keyboard ()->set_state (node, 0);
	EXPECT_EQ (8u, VelmorKeyboard::constraint_modifier ());
	EXPECT_EQ (overlap, VelmorKeyboard::trim_overlap_modifier ());
	XMLNode& out = app->the_keyboard ()->get_state ();
	std::string v;
	EXPECT_TRUE (out.get_property ("constraint-modifier", v));
	EXPECT_EQ ("8", v);
	delete &out;
	VelmorKeyboard::set_constraint_modifier (Keyboard::PrimaryModifier);
}

TEST_F (Shell, ErrorAlertLevelAndTitle)
{
	auto say = [] (std::string const& prefix) {
		app->display_message (prefix.c_str (), (gint) prefix.size (), Glib::RefPtr<Gtk::TextBuffer::Tag> (),
		                      Glib::RefPtr<Gtk::TextBuffer::Tag> (), "text");
	};
	GdkEventButton b {};
	b.type = GDK_BUTTON_RELEASE;
	b.button = 1;
	app->error_alert_press (&b); /* acknowledge whatever came before */
	EXPECT_EQ (0, app->error_alert_level ());

	say ("[ERROR]:"); /* not the prefix: no level */
	EXPECT_EQ (0, app->error_alert_level ());
	say ("[WARNING]: ");
	say ("[INFO]: ");
	EXPECT_EQ (2, app->error_alert_level ());
	say ("[ERROR]: ");
	EXPECT_EQ (3, app->error_alert_level ());

	b.button = 3;
	EXPECT_FALSE (app->error_alert_press (&b));
	EXPECT_EQ (3, app->error_alert_level ());
	b.button = 1;
	app->error_alert_press (&b);
	EXPECT_EQ (0, app->error_alert_level ());
	app->hide_errors ();

	/* the title and the snapshot label follow the dirty state */
	session->set_dirty ();
	EXPECT_TRUE (wait_for ([] { return app->main_window_ref ().get_title ().find ("*sess") == 0; }));
	EXPECT_NE (std::string::npos, app->main_window_ref ().get_title ().find ("Praxel"));
	EXPECT_NE (std::string::npos, app->status_label ("Name").get_text ().find ("*sess"));
	session->set_clean ();
	EXPECT_TRUE (wait_for ([] { return app->main_window_ref ().get_title ().find ("sess") == 0; }));
}

TEST_F (Shell, BindingFileChoice)
{
	/* a style name gets the keyboard layout and the suffix; a missing file falls back to the default set */
	std::string dir = tmpdir + "/keys";
	g_mkdir_with_parents (dir.c_str (), 0755);
	std::string defaults;
	ASSERT_TRUE (ZELT::find_file (VELMOR::velmor_config_search_path (), "velmor.keys", defaults));
	std::string text = Glib::file_get_contents (defaults);
	Glib::file_set_contents (dir + "/mystyle-de.keys", text);
	Glib::file_set_contents (dir + "/mystyle-us.keys", text);
	const std::string old_path = getenv ("VELMOR_CONFIG_PATH") ? getenv ("VELMOR_CONFIG_PATH") : "";
	setenv ("VELMOR_CONFIG_PATH", (dir + ":" + old_path).c_str (), 1);

	struct Case {
		const char* k;
		const char* layout;
		std::string expect;
	};
	const Case cases[] = {
		{ "mystyle", "de", dir + "/mystyle-de.keys" },
		{ "mystyle", nullptr, dir + "/mystyle-us.keys" },
		{ "mystyle", "", dir + "/mystyle-us.keys" },
		{ "nosuchstyle", nullptr, defaults },
		{ "/no/such/file.keys", nullptr, defaults },
	};
	for (auto const& c : cases) {
		VELMOR_COMMAND_LINE::keybindings_path = c.k;
		if (c.layout) {
			setenv ("VELMOR_KEYBOARD_LAYOUT", c.layout, 1);
		} else {
			unsetenv ("VELMOR_KEYBOARD_LAYOUT");
		}
		app->the_keyboard ()->setup_keybindings ();
		EXPECT_EQ (c.expect, VelmorKeyboard::loaded_binding_file ()) << c.k << " " << (c.layout ? c.layout : "-");
	}
	/* without -k the user's own file wins when there is one */
	VELMOR_COMMAND_LINE::keybindings_path.clear ();
	const std::string user_file = VelmorKeyboard::user_keybindings_file_name (VELMOR::revision);
	std::string user_path = Glib::build_filename (VELMOR::user_config_directory (), user_file);
	Glib::file_set_contents (user_path, text);
	app->the_keyboard ()->setup_keybindings ();
	EXPECT_EQ (user_path, VelmorKeyboard::loaded_binding_file ());
	EXPECT_TRUE (Zedor2ezu::Keyboard::binding_files.count ("your own"));
	::unlink (user_path.c_str ());
	app->the_keyboard ()->setup_keybindings ();
	EXPECT_EQ (defaults, VelmorKeyboard::loaded_binding_file ());

	/* every binding file found is offered by its name */
	EXPECT_TRUE (Zedor2ezu::Keyboard::binding_files.count ("mystyle-de"));
	EXPECT_TRUE (Zedor2ezu::Keyboard::binding_files.count ("velmor"));

	VELMOR_COMMAND_LINE::keybindings_path.clear ();
	unsetenv ("VELMOR_KEYBOARD_LAYOUT");
	setenv ("VELMOR_CONFIG_PATH", old_path.c_str (), 1);
	app->the_keyboard ()->setup_keybindings ();
	Zedor2ezu::Bindings::associate_all ();
	app->global_bindings = Bindings::get_bindings ("Global");
}

TEST_F (Shell, AddingTracksBussesAndVcas)
{
	const uint32_t tracks = session->ntracks ();
	const size_t routes = session->get_routes ()->size ();

	VELMOR_UI::AddRouteRequest r = audio_tracks (2, "Voice");
	EXPECT_TRUE (app->add_routes (r));
	EXPECT_EQ (tracks + 2, session->ntracks ());

	/* a custom channel setup asks; Cancel adds nothing */
	r.count = 1;
	r.audio_channels = 0;
	answer_next_dialog (Gtk::RESPONSE_CANCEL);
	EXPECT_FALSE (app->add_routes (r));
	EXPECT_EQ (tracks + 2, session->ntracks ());
	answer_next_dialog (Gtk::RESPONSE_OK);
	EXPECT_TRUE (app->add_routes (r));
	EXPECT_EQ (tracks + 3, session->ntracks ());

	r.type = VELMOR_UI::AddRouteRequest::AudioBus;
	r.audio_channels = 2;
	r.name_template = "Bus";
	EXPECT_TRUE (app->add_routes (r));
	EXPECT_EQ (routes + 4, session->get_routes ()->size ());

	const size_t vcas = session->vca_manager ().vcas ().size ();
	r.type = VELMOR_UI::AddRouteRequest::VCAMaster;
	r.count = 2;
	EXPECT_TRUE (app->add_routes (r));
	EXPECT_EQ (vcas + 2, session->vca_manager ().vcas ().size ());

	/* the numbered record-enable actions reach the tracks: the first route in
	   remote-control order that is a track toggles */
	r.count = 0;
	EXPECT_FALSE (app->add_routes (r));
	session->set_clean ();
}

/* A route template made elsewhere may carry a Lua DSP plug-in: the tracks
 * added from it hold its script, and the user is asked whether it may run,
 * as for a session's; "Don't Run" leaves it held. */
TEST_F (Shell, ALuaPluginOfARouteTemplateWaitsForTheUser)
{
	const std::string script = "velmor { [\"type\"] = \"DSP\", name = \"Templated Lua Gain\", author = \"Tests\" }\n"
	                           "function dsp_run (ins, outs, n)\n"
	                           "  local a, b = ins[1], outs[1]\n"
	                           "  for i = 1, n do b[i] = a[i] * 0.5 end\n"
	                           "end\n";
	const std::string path = Glib::build_filename (tmpdir, "lua-gain" + std::string (VELMOR::template_suffix));
	{
		VELMOR::AudioTrackList tl = session->new_audio_track (1, 2, 0, 1, "Template Maker", VELMOR::PresentationInfo::max_order);
		ASSERT_EQ (tl.size (), 1u);
		std::shared_ptr<VELMOR::Route> maker = tl.front ();
		std::shared_ptr<VELMOR::PluginInsert> pi (new VELMOR::PluginInsert (*session, std::shared_ptr<VELMOR::Plugin> (new VELMOR::LuaProc (*session, nullptr, script))));
		ASSERT_EQ (maker->add_processor (pi, VELMOR::PreFader), 0);
		ASSERT_EQ (maker->save_as_template (path, "Lua Gain", ""), 0);
		std::shared_ptr<VELMOR::RouteList> rl (new VELMOR::RouteList);
		rl->push_back (maker);
		session->remove_routes (rl);
	}
	ASSERT_TRUE (session->held_scripts ().empty ());

	auto answers = std::make_shared<DialogAnswers> ();
	answers->responses = { Gtk::RESPONSE_REJECT };
	answer_dialogs (answers);
	VELMOR_UI::AddRouteRequest r = audio_tracks (1, "From Template");
	r.template_path = path;
	const uint32_t tracks = session->ntracks ();
	EXPECT_TRUE (app->add_routes (r));
	EXPECT_EQ (tracks + 1, session->ntracks ());
	EXPECT_EQ (answers->answered, 1u) << "not asked";
	const bool named = std::any_of (answers->texts.begin (), answers->texts.end (), [] (std::string const& t) { return t.find ("Templated Lua Gain") != std::string::npos; });
	EXPECT_TRUE (named);
	/* not run: held */
	const std::vector<VELMOR::HeldScript> held = session->held_scripts ();
	ASSERT_EQ (held.size (), 1u) << "the template's plug-in ran without asking";
	EXPECT_EQ (held.front ().kind, VELMOR::HeldScript::DSPPlugin);
	EXPECT_EQ (held.front ().text, script);
	answers->answered = answers->responses.size ();

	std::shared_ptr<VELMOR::RouteList> added (new VELMOR::RouteList);
	for (auto const& rt : *session->get_routes ()) {
		if (rt->name ().find ("From Template") == 0 || rt->name ().find ("Lua Gain") == 0) {
			added->push_back (rt);
		}
	}
	session->remove_routes (added);
	session->set_clean ();
}

/* A foldback bus added shows the mixer's foldback strip, and one added
 * while the strip is up leaves it up. */
TEST_F (Shell, AddingAFoldbackBusShowsTheFoldbackStrip)
{
	Glib::RefPtr<Gtk::ToggleAction> strip = ActionManager::get_toggle_action ("Mixer", "ToggleFoldbackStrip", false);
	ASSERT_TRUE (strip);
	/* the mixer up, with its strips */
	ActionManager::get_action ("Common", "show-mixer")->activate ();
	ASSERT_EQ ("mixer", app->current_tab_name ());
	std::vector<std::shared_ptr<VELMOR::Route>> added;
	for (const char* name : { "Cue Mix", "Drummer Mix" }) {
		SCOPED_TRACE (name);
		VELMOR_UI::AddRouteRequest r;
		r.type = VELMOR_UI::AddRouteRequest::FoldbackBus;
		r.name_template = name;
		r.name_template_is_default = false;
		ASSERT_TRUE (app->add_routes (r));
		ASSERT_TRUE (wait_for ([name] { return session->route_by_name (name) != nullptr; }, 5000));
		added.push_back (session->route_by_name (name));
		/* the mixer has its foldback strip */
		ASSERT_TRUE (wait_for ([&] { return strip->get_sensitive (); }, 5000));
		iterate_for (200);
		EXPECT_TRUE (strip->get_active ());
	}
	for (auto const& r : added) {
		session->remove_route (r);
	}
	ActionManager::get_action ("Common", "show-editor")->activate ();
	session->set_clean ();
}

TEST_F (Shell, AddTrackDialogAddsWhatItIsAskedFor)
{
	act ("Main", "AddTrackBus");
	AddRouteDialog* d = test_support::find_toplevel<AddRouteDialog> ();
	ASSERT_TRUE (d);
	EXPECT_TRUE (d->get_visible ());

	/* the kind brings its default name while the user has not typed one */
	d->type_chooser ().set_active (AddRouteDialog::MidiTrack);
	EXPECT_EQ ("MIDI", d->name_template ());
	EXPECT_TRUE (d->name_template_is_default ());
	EXPECT_EQ (1u, d->channels ().n_midi ());
	EXPECT_EQ (0u, d->channels ().n_audio ());

	/* "Add selected items (and leave dialog open)" */
	const uint32_t tracks = session->ntracks ();
	d->count_entry ().set_value (2);
	d->response (0);
	EXPECT_EQ (tracks + 2, session->ntracks ());
	EXPECT_TRUE (d->get_visible ());

	/* a typed name sticks through a change of kind and names the routes */
	d->name_entry ().set_text ("Keys");
	EXPECT_TRUE (d->name_edited_by_user ());
	d->type_chooser ().set_active (AddRouteDialog::AudioTrack);
	EXPECT_EQ ("Keys", d->name_template ());
	EXPECT_FALSE (d->name_template_is_default ());
	d->channel_chooser ().set_active (0); /* mono */
	d->count_entry ().set_value (1);
	d->response (1); /* "Add and Close" */
	EXPECT_EQ (tracks + 3, session->ntracks ());
	EXPECT_FALSE (d->get_visible ());
	std::shared_ptr<VELMOR::Route> keys;
	for (auto const& r : *session->get_routes ()) {
		if (r->name ().find ("Keys") == 0) {
			keys = r;
		}
	}
	ASSERT_TRUE (keys);
	EXPECT_EQ (1u, keys->n_inputs ().n_audio ());

	/* Close adds nothing; a VCA needs no channels */
	act ("Main", "AddTrackBus");
	EXPECT_TRUE (d->get_visible ());
	d->response (Gtk::RESPONSE_CLOSE);
	EXPECT_FALSE (d->get_visible ());
	EXPECT_EQ (tracks + 3, session->ntracks ());
	d->type_chooser ().set_active (AddRouteDialog::VCAMaster);
	EXPECT_EQ (0u, d->channels ().n_total ());
	const size_t vcas = session->vca_manager ().vcas ().size ();
	d->count_entry ().set_value (1);
	d->response (0);
	EXPECT_EQ (vcas + 1, session->vca_manager ().vcas ().size ());
	d->type_chooser ().set_active (AddRouteDialog::AudioTrack);
	session->set_clean ();
}

TEST_F (Shell, DuplicateTracksOfTheSelection)
{
	ASSERT_TRUE (app->add_routes (audio_tracks (1, "Dup")));
	std::shared_ptr<VELMOR::Route> dup = session->route_by_name ("Dup");
	ASSERT_TRUE (dup);

	/* nothing selected: nothing to duplicate, the action is off */
	act ("Common", "deselect-all");
	EXPECT_FALSE (ActionManager::get_action ("Main", "duplicate-routes")->get_sensitive ());

	/* the selected routes, three copies each, sharing their playlists */
	act ("Common", "select-all-tracks");
	/* the strip commands follow the selection as the program's loop delivers it */
	EXPECT_TRUE (wait_for ([] { return ActionManager::get_action ("Main", "duplicate-routes")->get_sensitive (); }, 5000));
	PublicEditor* ed = PublicEditor::instance ();
	const size_t selected = ed->selected_stripables ().size ();
	ASSERT_GT (selected, 0u);
	act ("Main", "duplicate-routes");
	DuplicateRouteDialog* d = test_support::find_toplevel<DuplicateRouteDialog> ();
	ASSERT_TRUE (d);
	EXPECT_TRUE (d->get_visible ());
	const size_t routes = session->get_routes ()->size ();
	d->count_entry ().set_value (3);
	d->share_playlists_button ().set_active (true);
	EXPECT_EQ (VELMOR::SharePlaylist, d->playlist_disposition ());
	d->response (Gtk::RESPONSE_OK);

	EXPECT_FALSE (d->get_visible ());
	EXPECT_EQ (routes + 3 * selected, session->get_routes ()->size ());
	int shared = 0;
	std::shared_ptr<VELMOR::Track> src = std::dynamic_pointer_cast<VELMOR::Track> (dup);
	for (auto const& rt : *session->get_routes ()) {
		std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (rt);
		if (t && t != src && src && t->playlist () == src->playlist ()) {
			++shared;
		}
	}
	EXPECT_EQ (3, shared);

	/* Cancel makes nothing */
	act ("Main", "duplicate-routes");
	d->response (Gtk::RESPONSE_CANCEL);
	EXPECT_EQ (routes + 3 * selected, session->get_routes ()->size ());
	act ("Common", "deselect-all");
	EXPECT_EQ (-1, d->restart (session));
	session->set_clean ();
}

TEST_F (Shell, RoutesFromTemplatesAndAroundTheSelection)
{
	PublicEditor* ed = PublicEditor::instance ();
	ASSERT_TRUE (ed);

	ASSERT_TRUE (app->add_routes (audio_tracks (1, "Anchor")));
	std::shared_ptr<VELMOR::Route> anchor = session->route_by_name ("Anchor");
	ASSERT_TRUE (anchor);

	/* a route template file makes copies of the route it was saved from */
	const std::string tpl = tmpdir + "/anchor.template";
	ASSERT_EQ (0, anchor->save_as_template (tpl, "Anchor", "a test template"));
	const uint32_t tracks = session->ntracks ();
	VELMOR_UI::AddRouteRequest t;
	t.count = 2;
	t.template_path = tpl;
	t.name_template = "Copy";
	t.name_template_is_default = false;
	EXPECT_TRUE (app->add_routes (t));
	EXPECT_EQ (tracks + 2, session->ntracks ());
	/* a template that cannot be read adds nothing */
	t.template_path = tmpdir + "/missing.template";
	EXPECT_FALSE (app->add_routes (t));
	EXPECT_EQ (tracks + 2, session->ntracks ());
	/* script templates need script bindings: refused, nothing added */
	t.template_path = "urn:velmor:" + tmpdir + "/none.lua";
	EXPECT_FALSE (app->add_routes (t));

	/* insert positions follow the editor's selection */
	act ("Common", "deselect-all");
	EXPECT_EQ (0u, app->translate_order (VELMOR_UI::AddRouteRequest::First));
	EXPECT_EQ (VELMOR::PresentationInfo::max_order, app->translate_order (VELMOR_UI::AddRouteRequest::BeforeSelection));
	act ("Common", "select-all-tracks");
	const VELMOR::StripableList sel = ed->selected_stripables ();
	ASSERT_FALSE (sel.empty ());
	EXPECT_EQ (sel.front ()->presentation_info ().order (), app->translate_order (VELMOR_UI::AddRouteRequest::BeforeSelection));
	EXPECT_EQ (sel.back ()->presentation_info ().order () + 1, app->translate_order (VELMOR_UI::AddRouteRequest::AfterSelection));
	EXPECT_EQ (VELMOR::PresentationInfo::max_order, app->translate_order (VELMOR_UI::AddRouteRequest::Last));
	act ("Common", "deselect-all");

	/* a VCA's row at either end of the selection places nothing: its order
	 * counts among the VCAs; new routes go at the end */
	VELMOR::VCAList vcas = session->vca_manager ().create_vca (1, "Placer");
	ASSERT_EQ (1u, vcas.size ());
	std::shared_ptr<VELMOR::Stripable> vca = vcas.front ();
	ASSERT_TRUE (wait_for ([&] { return ed->time_axis_view_from_stripable (vca) != nullptr; }, 5000));
	session->selection ().select_stripable_and_maybe_group (vca, VELMOR::SelectionSet, false, false);
	ASSERT_TRUE (wait_for ([&] {
		VELMOR::StripableList const s = ed->selected_stripables ();
		return s.size () == 1 && s.front () == vca;
	}, 5000));
	EXPECT_EQ (VELMOR::PresentationInfo::max_order, app->translate_order (VELMOR_UI::AddRouteRequest::BeforeSelection));
	EXPECT_EQ (VELMOR::PresentationInfo::max_order, app->translate_order (VELMOR_UI::AddRouteRequest::AfterSelection));
	act ("Common", "deselect-all");
	session->vca_manager ().remove_vca (std::dynamic_pointer_cast<VELMOR::VCA> (vca));
	session->set_clean ();
}

TEST_F (Shell, ActionListHtmlIsEscaped)
{
	Glib::RefPtr<Gtk::ActionGroup> g = ActionManager::create_action_group (nullptr, "HtmlTest");
	ActionManager::register_action (g, "evil", "<script>alert(1)</script> & co", [] () {});
	std::string html = VELMOR_UI::menu_actions_html ();
	EXPECT_EQ (std::string::npos, html.find ("<script>"));
	EXPECT_NE (std::string::npos, html.find ("&lt;script&gt;"));
	EXPECT_NE (std::string::npos, html.find ("<h2>Menu actions</h2>"));
	ActionManager::drop_action_group (g);
}

TEST_F (Shell, AWindowMoveIsAlwaysSaved)
{
	/* one configure event alone leads to a GUI-state save half a second later */
	std::string instant = Glib::build_filename (VELMOR::user_config_directory (), "instant.xml");
	::unlink (instant.c_str ());
	GdkEventConfigure ev {};
	app->configure_handler (&ev);
	EXPECT_FALSE (Glib::file_test (instant, Glib::FILE_TEST_EXISTS));
	EXPECT_TRUE (wait_for ([&] { return Glib::file_test (instant, Glib::FILE_TEST_EXISTS); }, 3000));
}

/* The scripting window's moves and resizes lead to a GUI-state save, as
 * the main window's do; without one nothing is saved. */
TEST_F (Shell, AMoveOfTheScriptingWindowIsSavedToo)
{
	app->show_lua_window ();
	LuaWindow* w = LuaWindow::instance ();
	ASSERT_TRUE (wait_for ([w] { return w->get_mapped (); }));
	/* what showing it brought is over and saved */
	iterate_for (1000);
	std::string instant = Glib::build_filename (VELMOR::user_config_directory (), "instant.xml");
	::unlink (instant.c_str ());
	iterate_for (800);
	EXPECT_FALSE (Glib::file_test (instant, Glib::FILE_TEST_EXISTS)) << "saved with no move";

	int configured = 0;
	sigc::connection seen = w->signal_configure_event ().connect ([&configured] (GdkEventConfigure*) { ++configured; return false; }, false);
	int x = 0, y = 0;
	w->get_position (x, y);
	w->move (x + 20, y + 20);
	w->resize (w->get_width () + 30, w->get_height () + 30);
	EXPECT_TRUE (wait_for ([&] { return configured > 0; }, 3000)) << "no configure event";
	seen.disconnect ();
	EXPECT_TRUE (wait_for ([&] { return Glib::file_test (instant, Glib::FILE_TEST_EXISTS); }, 4000));
	w->hide ();
	ASSERT_TRUE (wait_for ([w] { return !w->get_mapped (); }));
}

TEST_F (Shell, SaveStateWritesTheSessionWithItsGuiState)
{
	app->save_state ("", false);
	std::string state = Glib::build_filename (session->path (), "sess.praxel");
	ASSERT_TRUE (Glib::file_test (state, Glib::FILE_TEST_EXISTS));
	std::string text = Glib::file_get_contents (state);
	EXPECT_NE (std::string::npos, text.find ("GUIObjectState"));
	EXPECT_NE (std::string::npos, text.find ("key-editor"));
}

/* The locations window's clock mode is kept, once the window exists, in
 * the session's and the user's instant state, where the list looks for
 * it when it gets the session. */
TEST_F (Shell, TheLocationsWindowsClockModeIsSavedOnceTheWindowExists)
{
	WM::ProxyBase* p = app->window_proxy ("locations");
	ASSERT_TRUE (p);
	if (!p->get (false)) {
		app->save_state ("", false);
		EXPECT_FALSE (session->instant_xml ("LocationUI")) << "saved for a window never made";
	}
	LocationUIWindow* w = dynamic_cast<LocationUIWindow*> (p->get (true));
	ASSERT_TRUE (w);
	XMLNode mode ("LocationUI");
	mode.set_property ("clock-mode", std::string ("MinSec"));
	ASSERT_EQ (0, w->location_list ().set_state (mode));

	app->save_state ("", false);
	for (XMLNode* n : { session->instant_xml ("LocationUI"), VELMOR::Config->instant_xml ("LocationUI") }) {
		ASSERT_TRUE (n);
		std::string m;
		EXPECT_TRUE (n->get_property ("clock-mode", m));
		EXPECT_EQ ("MinSec", m);
	}
	LocationUI again ("LocationUI");
	again.set_session (session);
	EXPECT_EQ (AudioClock::MinSec, again.clock_mode ());
}

/* The instant states, the session's and the user's, take the main window,
 * the pages with the meter bridge among them, the clock modes, then the
 * windows that exist and the analysers, in one order: the locations window,
 * the analyser window, the virtual keyboard (with its window's state), the
 * analysers. */
TEST_F (Shell, GuiStateStoresPagesWindowsAndAnalysersInOneOrder)
{
	for (char const* name : { "locations", "rtawindow", "virtual-keyboard" }) {
		WM::ProxyBase* p = app->window_proxy (name);
		ASSERT_TRUE (p) << name;
		ASSERT_TRUE (p->get (true)) << name;
	}
	Glib::RefPtr<Gtk::Action> bridge = ActionManager::get_action ("Common", "toggle-meterbridge");
	ASSERT_TRUE (bridge);
	if (!Meterbridge::exists () || !Meterbridge::instance ()->get_visible ()) {
		bridge->activate ();
	}
	ASSERT_TRUE (wait_for ([] { return Meterbridge::exists () && Meterbridge::instance ()->get_mapped (); }));
	bridge->activate ();
	iterate_for (100);

	app->save_velmor_state ();

	std::vector<std::string> const order = { "Main", "Meterbridge", "ClockModes", "LocationUI", "RTAWindow", "VirtualKeyboard", "RTAManager" };
	for (std::string const& dir : { session->path (), VELMOR::user_config_directory () }) {
		SCOPED_TRACE (dir);
		XMLTree tree;
		ASSERT_TRUE (tree.read_buffer (Glib::file_get_contents (Glib::build_filename (dir, "instant.xml"))));
		ASSERT_TRUE (tree.root ());
		std::vector<std::string> names;
		for (XMLNode const* c : tree.root ()->children ()) {
			if (std::find (order.begin (), order.end (), c->name ()) != order.end ()) {
				names.push_back (c->name ());
			}
		}
		EXPECT_EQ (order, names);
		XMLNode const* vk = tree.root ()->child ("VirtualKeyboard");
		ASSERT_TRUE (vk);
		EXPECT_FALSE (vk->children ().empty ()) << "with its window's state";
	}
}

TEST_F (Shell, SaveAndCloseKeepsTheSessionWhenSavingFails)
{
	/* a session whose folder cannot be written: "Save and close" must not lose it */
	if (geteuid () == 0) {
		/* root writes anywhere: make the state file a folder instead */
		std::string sf = Glib::build_filename (session->path (), "sess.praxel");
		std::string cmd = "rm -f " + sf + " && mkdir -p " + sf + "/x";
		ASSERT_EQ (0, system (cmd.c_str ()));
		std::string bak = sf + ".bak";
		cmd = "rm -rf " + bak + " && mkdir -p " + bak + "/x";
		(void) system (cmd.c_str ());
		std::string tmp = sf + ".tmp";
		cmd = "rm -rf " + tmp + " && mkdir -p " + tmp + "/x";
		(void) system (cmd.c_str ());
	} else {
		chmod (session->path ().c_str (), 0555);
	}
	session->set_dirty ();
	ASSERT_TRUE (session->dirty ());

	answer_next_dialog (Gtk::RESPONSE_ACCEPT); /* "Save and close" */
	answer_next_dialog (Gtk::RESPONSE_OK);     /* the failure message */
	int r = app->unload_session (false, false);

	if (geteuid () != 0) {
		chmod (session->path ().c_str (), 0755);
	} else {
		std::string sf = Glib::build_filename (session->path (), "sess.praxel");
		std::string cmd = "rm -rf " + sf + " " + sf + ".bak " + sf + ".tmp";
		(void) system (cmd.c_str ());
	}

	EXPECT_EQ (1, r);
	EXPECT_EQ (session, app->session ());
	EXPECT_TRUE (ActionManager::get_action ("Transport", "Roll")->get_sensitive ());
	session->set_clean ();
}

TEST_F (Shell, CleanUpMovesUnusedMediaAndFlushDeletesIt)
{
	VELMOR::SessionDirectory sdir (session->path ());
	ASSERT_EQ (0, g_mkdir_with_parents (sdir.sound_path ().c_str (), 0755));
	const std::string stray = Glib::build_filename (sdir.sound_path (), "stray.wav");
	{
		std::ofstream f (stray);
		f << std::string (512, 'x');
	}
	Glib::RefPtr<Gtk::Action> flush = ActionManager::get_action ("Main", "FlushWastebasket");
	ASSERT_TRUE (flush->get_sensitive ());

	/* Cancel in the question changes nothing */
	auto cancel = std::make_shared<DialogAnswers> ();
	cancel->responses = { Gtk::RESPONSE_CANCEL };
	answer_dialogs (cancel);
	act ("Main", "CleanupUnusedSources");
	EXPECT_EQ (1u, cancel->answered);
	EXPECT_TRUE (Glib::file_test (stray, Glib::FILE_TEST_EXISTS));
	EXPECT_TRUE (flush->get_sensitive ());

	/* accepted: the file moves to the dead folder, the results say so in
	 * the singular with its size, and flushing waits for a restart */
	auto accept = std::make_shared<DialogAnswers> ();
	accept->responses = { Gtk::RESPONSE_ACCEPT, Gtk::RESPONSE_CLOSE };
	answer_dialogs (accept);
	act ("Main", "CleanupUnusedSources");
	EXPECT_EQ (2u, accept->answered);
	EXPECT_FALSE (Glib::file_test (stray, Glib::FILE_TEST_EXISTS));
	const std::string dead = Glib::build_filename (sdir.dead_path (), "stray.wav");
	EXPECT_TRUE (Glib::file_test (dead, Glib::FILE_TEST_EXISTS));
	EXPECT_FALSE (flush->get_sensitive ());
	bool summary = false;
	for (auto const& t : accept->texts) {
		if (t.find ("The following file was not in use") != std::string::npos) {
			summary = true;
			EXPECT_NE (std::string::npos, t.find ("512 bytes")) << t;
		}
	}
	EXPECT_TRUE (summary);

	/* nothing left to clean: the "no files" message */
	auto none = std::make_shared<DialogAnswers> ();
	none->responses = { Gtk::RESPONSE_ACCEPT, Gtk::RESPONSE_OK };
	answer_dialogs (none);
	act ("Main", "CleanupUnusedSources");
	EXPECT_EQ (2u, none->answered);
	EXPECT_NE (std::find (none->texts.begin (), none->texts.end (), "No files were ready for clean-up"), none->texts.end ());

	/* flushing deletes what lies in the dead folder */
	auto flushed = std::make_shared<DialogAnswers> ();
	flushed->responses = { Gtk::RESPONSE_CLOSE };
	answer_dialogs (flushed);
	flush->set_sensitive (true);
	flush->activate ();
	EXPECT_EQ (1u, flushed->answered);
	EXPECT_FALSE (Glib::file_test (dead, Glib::FILE_TEST_EXISTS));
}

/* The timecode indicator shows the session's format; while a timecode
 * master (here LTC on the first input) hears another format, in white on
 * red, refreshed by the second timer. */
TEST_F (Shell, TimecodeIndicatorWarnsWhileTheMasterHearsAnotherFormat)
{
	VELMOR::DummyBackend* dummy = dynamic_cast<VELMOR::DummyBackend*> (VELMOR::AudioEngine::instance ()->current_backend ().get ());
	ASSERT_TRUE (dummy);
	VELMOR::TransportMasterManager& tmm = VELMOR::TransportMasterManager::instance ();
	std::shared_ptr<VELMOR::TransportMaster> was = tmm.current ();
	std::shared_ptr<VELMOR::TransportMaster> ltc = tmm.master_by_type (VELMOR::LTC);
	ASSERT_TRUE (ltc && ltc->port ());
	const Timecode::TimecodeFormat session_format = session->config.get_timecode_format ();

	auto encoder = std::make_shared<VELMOR::LTCEncoder> ((double) session->sample_rate (), Timecode::timecode_25);
	encoder->set_timecode (Timecode::Time (false, 1, 0, 0, 0, 0, 25, false));
	dummy->set_capture_feed (0, [encoder] (VELMOR::Sample* b, VELMOR::pframes_t n, VELMOR::samplepos_t) { encoder->encode (b, n); });
	ASSERT_EQ (0, ltc->port ()->connect ("system:capture_1"));
	ASSERT_EQ (0, tmm.set_current (ltc));

	Gtk::Label& tc = app->status_label ("TCFormat");
	const std::string red = "background=\"red\" foreground=\"white\"";
	auto shows = [&tc] (std::string const& part) { return tc.get_label ().find (part) != std::string::npos; };
	session->config.set_timecode_format (Timecode::timecode_30);
	EXPECT_TRUE (wait_for ([&] { return shows (red) && shows (">30<"); }, 5000)) << tc.get_label ();
	/* the same format as the master's: no warning */
	session->config.set_timecode_format (Timecode::timecode_25);
	EXPECT_TRUE (wait_for ([&] { return !shows (red) && shows (">25<"); }, 5000)) << tc.get_label ();
	/* another format, but the master hears nothing: nothing to warn of */
	dummy->set_capture_feed (0, nullptr);
	session->config.set_timecode_format (Timecode::timecode_30);
	EXPECT_TRUE (wait_for ([&] { return !ltc->locked (); }, 5000));
	EXPECT_TRUE (wait_for ([&] { return !shows (red) && shows (">30<"); }, 5000)) << tc.get_label ();

	ltc->port ()->disconnect_all ();
	tmm.set_current (was);
	session->config.set_timecode_format (session_format);
	session->set_clean ();
}

/* The punch buttons work only with a punch range to record in: none, or
 * one that ends where it starts, leaves them insensitive; they follow the
 * range as it changes. */
TEST_F (Shell, PunchActionsNeedAPunchRangeToRecordIn)
{
	auto sensitive = [] () {
		return ActionManager::get_action ("Transport", "TogglePunchIn")->get_sensitive () &&
		       ActionManager::get_action ("Transport", "TogglePunchOut")->get_sensitive ();
	};
	auto insensitive = [] () {
		return !ActionManager::get_action ("Transport", "TogglePunchIn")->get_sensitive () &&
		       !ActionManager::get_action ("Transport", "TogglePunchOut")->get_sensitive ();
	};
	VELMOR::Locations* locs = session->locations ();
	ASSERT_TRUE (locs);
	if (VELMOR::Location* old = locs->auto_punch_location ()) {
		locs->remove (old);
	}
	EXPECT_TRUE (wait_for (insensitive));

	const VELMOR::samplepos_t sr = session->sample_rate ();
	VELMOR::Location* punch = new VELMOR::Location (*session, Temporal::timepos_t (sr), Temporal::timepos_t (sr), "Punch", VELMOR::Location::IsAutoPunch);
	locs->add (punch);
	iterate_for (200);
	EXPECT_TRUE (insensitive ()) << "a punch range of no length";
	punch->set_end (Temporal::timepos_t (3 * sr));
	EXPECT_TRUE (wait_for (sensitive));
	punch->set_end (Temporal::timepos_t (sr));
	EXPECT_TRUE (wait_for (insensitive));
	locs->remove (punch);
	EXPECT_TRUE (wait_for (insensitive));
	session->set_clean ();
}

/* The preference shortcuts and a right click on the metronome button open
 * the preferences at their page; a left click is the button's own. */
TEST_F (Shell, PreferenceShortcutsOpenThePreferencesAtTheirPage)
{
	GdkEventButton press {};
	press.type = GDK_BUTTON_PRESS;
	press.button = 3;
	struct Case {
		const char* what;
		std::function<void ()> open;
		const char* page;
	} const cases[] = {
		{ "show_ui_prefs", [] { app->show_ui_prefs (); }, "Appearance" },
		{ "show_mixer_prefs", [] { app->show_mixer_prefs (); }, "Signal Flow" },
		{ "show_plugin_prefs", [] { app->show_plugin_prefs (); }, "Plugins" },
		{ "the action show-ui-prefs", [] { act ("Common", "show-ui-prefs"); }, "Appearance" },
		{ "a right click on the metronome", [&press] { EXPECT_TRUE (app->click_button_clicked (&press)); }, "Metronome" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		act ("Common", "show-editor");
		iterate_for (50);
		c.open ();
		iterate_for (100);
		RCOptionEditor* rc = dynamic_cast<RCOptionEditor*> (app->page_by_name ("preferences", false));
		ASSERT_TRUE (rc);
		EXPECT_EQ (app->tabs ().page_num (rc->contents ()), app->tabs ().get_current_page ()) << "the preferences are shown";
		EXPECT_EQ (c.page, rc->current_page ());
	}
	press.button = 1;
	EXPECT_FALSE (app->click_button_clicked (&press));
	act ("Common", "show-editor");
	iterate_for (50);
}

/* A control surface scrolling the editor: the main clocks, and the big
 * clock once its window is made, show where the scroll goes (their own
 * timer, which shows the transport's position, stopped meanwhile). */
TEST_F (Shell, ClocksFollowAControlSurfacesScroll)
{
	ASSERT_TRUE (locate_and_wait (0));
	act ("Window", "toggle-big-clock");
	ASSERT_TRUE (wait_for ([] { return app->window_proxy ("big-clock")->get (false); }));
	/* the clocks' own timer would show the transport's position at once */
	app->stop_clocking ();
	Editor* ed = dynamic_cast<Editor*> (PublicEditor::instance ());
	ASSERT_TRUE (ed);
	VELMOR::ControlProtocol::ScrollTimeline (0.5f);
	ASSERT_TRUE (wait_for ([&] { return ed->control_scroll_target () > 0; }));
	const VELMOR::samplepos_t target = ed->control_scroll_target ();
	EXPECT_TRUE (wait_for ([&] {
		return app->primary ()->last_when ().samples () == target && app->secondary ()->last_when ().samples () == target &&
		       app->big ()->last_when ().samples () == target;
	}));
	/* the transport follows a moment later */
	EXPECT_TRUE (wait_for ([&] { return session->transport_sample () == target; }, 5000));
	app->start_clocking ();
	act ("Window", "toggle-big-clock");
	ASSERT_TRUE (locate_and_wait (0));
}

/* A time typed into the big clock moves the session there, as one typed
 * into the main clock does. */
TEST_F (Shell, TimeTypedIntoTheBigClockLocatesTheSession)
{
	ASSERT_TRUE (locate_and_wait (0));
	act ("Window", "toggle-big-clock");
	Gtk::Window* w = nullptr;
	ASSERT_TRUE (wait_for ([&w] { return (w = app->window_proxy ("big-clock")->get (false)) && w->get_mapped (); }));
	AudioClock* big = app->big ();
	const AudioClock::Mode was = big->mode ();
	big->set_mode (AudioClock::Samples);
	app->stop_clocking ();

	auto type = [w] (std::string const& keys) {
		for (char c : keys) {
			guint const k = c == '\n' ? GDK_KEY_Return : (guint) (GDK_KEY_0 + (c - '0'));
			for (GdkEventType t : { GDK_KEY_PRESS, GDK_KEY_RELEASE }) {
				GdkEventKey* ev = key_event (*w, k, 0, t);
				gtk_main_do_event ((GdkEvent*) ev);
				gdk_event_free ((GdkEvent*) ev);
			}
		}
	};
	big->focus ();
	type ("96000\n");
	EXPECT_TRUE (wait_for ([] { return session->transport_sample () == 96000; }, 5000)) << session->transport_sample ();

	app->start_clocking ();
	big->set_mode (was);
	act ("Window", "toggle-big-clock");
	ASSERT_TRUE (locate_and_wait (0));
}

/* The strip-scale check at the end of start-up: with strips scaled above
 * what the screen suggests it asks; OK takes the suggestion in steps of
 * 0.05 and "Never ask" turns the question off; at the suggested scale
 * nothing is asked. */
TEST_F (Shell, MixerStripScaleQuestion)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	ScreenSizer* sizer = ScreenSizer::instance ();
	const float suggested = sizer->scale;
	const double scale = ui.get_praxel_strip_scale ();
	const bool warn = ui.get_praxel_screen_height_warning ();

	/* answers the question when it comes; notes its title and its buttons */
	struct Seen {
		std::string title;
		std::vector<std::string> texts;
	};
	auto answer = [] (int response, std::shared_ptr<Seen> seen) {
		return Glib::signal_timeout ().connect ([response, seen] () {
			Gtk::Dialog* d = test_support::find_toplevel<Gtk::Dialog> ([] (Gtk::Dialog* w) { return w->get_visible () && w->get_modal (); });
			if (!d) {
				return true;
			}
			seen->title = d->get_title ();
			collect_label_texts (d, seen->texts);
			d->response (response);
			return false;
		}, 50);
	};
	auto has = [] (Seen const& s, std::string const& part) {
		return std::any_of (s.texts.begin (), s.texts.end (), [&part] (std::string const& t) { return t.find (part) != std::string::npos; });
	};

	sizer->scale = 0.83f;
	ui.set_praxel_strip_scale (1.0);
	ui.set_praxel_screen_height_warning (true);
	auto ok = std::make_shared<Seen> ();
	sigc::connection c = answer (Gtk::RESPONSE_OK, ok);
	app->praxel_screensizing ();
	c.disconnect ();
	EXPECT_EQ ("Mixer Strip Scale", ok->title);
	EXPECT_TRUE (has (*ok, "might be too tall for your monitor resolution"));
	EXPECT_TRUE (has (*ok, "OK, Select an appropriate mixer\nscale for me."));
	EXPECT_TRUE (has (*ok, "Never ask me about this again;"));
	EXPECT_NEAR (0.8, ui.get_praxel_strip_scale (), 1e-6);
	EXPECT_TRUE (ui.get_praxel_screen_height_warning ());

	ui.set_praxel_strip_scale (1.0);
	auto never = std::make_shared<Seen> ();
	c = answer (Gtk::RESPONSE_CANCEL, never);
	app->praxel_screensizing ();
	c.disconnect ();
	EXPECT_EQ ("Mixer Strip Scale", never->title);
	EXPECT_NEAR (1.0, ui.get_praxel_strip_scale (), 1e-6);
	EXPECT_FALSE (ui.get_praxel_screen_height_warning ());
	/* not asked again */
	auto again = std::make_shared<Seen> ();
	c = answer (Gtk::RESPONSE_OK, again);
	app->praxel_screensizing ();
	iterate_for (200);
	c.disconnect ();
	EXPECT_TRUE (again->title.empty ());

	/* strips no taller than the screen suggests: nothing asked */
	ui.set_praxel_screen_height_warning (true);
	sizer->scale = 0.7f;
	ui.set_praxel_strip_scale (0.7);
	auto fits = std::make_shared<Seen> ();
	c = answer (Gtk::RESPONSE_OK, fits);
	app->praxel_screensizing ();
	iterate_for (200);
	c.disconnect ();
	EXPECT_TRUE (fits->title.empty ());
	EXPECT_NEAR (0.7, ui.get_praxel_strip_scale (), 1e-6);

	sizer->scale = suggested;
	ui.set_praxel_strip_scale (scale);
	ui.set_praxel_screen_height_warning (warn);
}

/* The monitor section's tear-off is saved with the GUI state and read back
 * through tearoff_settings: a missing "UI", "Tearoffs" or named node gives
 * nothing. */
TEST_F (Shell, TearOffSettingsKeepTheMonitorSectionsState)
{
	XMLNode* ui = VELMOR::Config->extra_xml ("UI");
	std::unique_ptr<XMLNode> kept (ui ? new XMLNode (*ui) : nullptr);
	VELMOR::Config->add_extra_xml (*new XMLNode ("UI"));
	EXPECT_EQ (nullptr, app->tearoff_settings ("monitor-section")) << "no Tearoffs";

	app->save_velmor_state ();
	XMLNode* ms = app->tearoff_settings ("monitor-section");
	ASSERT_TRUE (ms);
	bool torn = true;
	EXPECT_TRUE (ms->get_property ("tornoff", torn)) << "filled by the monitor section's tear-off";
	EXPECT_EQ (Mixer_UI::instance ()->monitor_section ().tearoff ().torn_off (), torn);
	EXPECT_EQ (nullptr, app->tearoff_settings ("no-such-tear-off"));

	if (kept) {
		VELMOR::Config->add_extra_xml (*kept.release ());
	}
}

/* The transport toggles, the solo light and the monitor section's
 * switches explain themselves: the monitor section's actions exist by the
 * time the tooltips are given. */
TEST_F (Shell, GlobalActionsCarryTheirTooltips)
{
	struct Tip {
		const char* group;
		const char* name;
		const char* tip;
	};
	const Tip tips[] = {
		{ "Transport", "TogglePunchIn", "Start recording at auto-punch start" },
		{ "Transport", "TogglePunchOut", "Stop recording at auto-punch end" },
		{ "Transport", "ToggleAutoReturn", "Return to last playback start when stopped" },
		{ "Transport", "ToggleFollowEdits", "Playhead follows Range tool clicks, and Range selections" },
		{ "Main", "cancel-solo", "When active, something is soloed.\nClick to de-solo everything" },
		{ "Monitor Section", "monitor-dim-all", "Monitor section dim output" },
		{ "Monitor Section", "monitor-mono", "Monitor section mono output" },
		{ "Monitor Section", "monitor-cut-all", "Monitor section mute output" },
	};
	for (Tip const& t : tips) {
		SCOPED_TRACE (std::string (t.group) + "/" + t.name);
		Glib::RefPtr<Gtk::Action> act = ActionManager::get_action (t.group, t.name, false);
		ASSERT_TRUE (act);
		EXPECT_EQ (t.tip, act->property_tooltip ().get_value ());
	}
}

/* Saving the GUI state writes the mixer's favourites in their order too,
 * also when the list was not reordered since the last start. */
TEST_F (Shell, GuiStateSavesThePluginOrderFile)
{
	Mixer_UI* mx = Mixer_UI::instance ();
	const Mixer_UI::PluginListMode was = mx->plugin_list_mode ();
	mx->set_plugin_list_mode (Mixer_UI::FavoritePlugins);
	const std::string order = Glib::build_filename (VELMOR::user_config_directory (), "plugin_order");
	::unlink (order.c_str ());

	app->save_velmor_state ();
	EXPECT_TRUE (Glib::file_test (order, Glib::FILE_TEST_EXISTS));
	mx->set_plugin_list_mode (was);
}

TEST_F (Shell, ZQuitSavesGuiStateAndKeyBindings)
{
	/* runs last (by name): the Quit action ends the session and the loop */
	Zedor2ezu::Keyboard::set_can_save_keybindings (true);
	session->set_clean ();
	std::string config = Glib::build_filename (VELMOR::user_config_directory (), "config");
	::unlink (config.c_str ());
	::unlink (Zedor2ezu::Keyboard::user_keybindings_path.c_str ());

	ActionManager::get_action ("Common", "Quit")->activate ();

	EXPECT_EQ (nullptr, app->session ());
	EXPECT_EQ (0, app->exit_status ());
	ASSERT_TRUE (Glib::file_test (config, Glib::FILE_TEST_EXISTS));
	std::string text = Glib::file_get_contents (config);
	EXPECT_NE (std::string::npos, text.find ("status-bar"));
	EXPECT_NE (std::string::npos, text.find ("Keyboard"));
	EXPECT_TRUE (Glib::file_test (Zedor2ezu::Keyboard::user_keybindings_path, Glib::FILE_TEST_EXISTS));
	std::string instant = Glib::build_filename (VELMOR::user_config_directory (), "instant.xml");
	ASSERT_TRUE (Glib::file_test (instant, Glib::FILE_TEST_EXISTS));
	EXPECT_NE (std::string::npos, Glib::file_get_contents (instant).find ("current-tab"));
}

TEST_F (Shell, StatusIndicatorsNeverWidenTheWindow)
{
	Gtk::Window& w = app->main_window_ref ();
	ASSERT_TRUE (wait_for ([&] { return w.get_mapped (); }));
	iterate_for (200);
	const int width = w.get_width ();
	/* drawn: the widget and every parent up to the window are mapped */
	auto drawn = [] (Gtk::Widget& l) {
		for (Gtk::Widget* p = &l; p; p = p->get_parent ()) {
			if (!p->get_mapped ()) {
				return false;
			}
		}
		return true;
	};

	/* a session path far longer than the row has room for, shown */
	VisibilityGroup& shown = app->status_bar_visibility_group ();
	const std::string before = shown.get_state_value ();
	Gtk::Label& path = app->status_label ("Path");
	path.set_text (std::string (400, 'p'));
	shown.set_state (VisibilityGroup::add_element (before, "Path"));
	ASSERT_TRUE (path.get_visible ());
	iterate_for (300);

	EXPECT_EQ (width, w.get_width ()) << "the indicators widened the window";
	/* the indicator that does not fit is left out whole; those at the right stay */
	EXPECT_FALSE (drawn (path));
	EXPECT_TRUE (wait_for ([&] { return drawn (app->status_label ("DSP")) && drawn (app->status_label ("WallClock")); }));

	/* with a short path it fits again and is drawn */
	path.set_text ("p");
	EXPECT_TRUE (wait_for ([&] { return drawn (path); }));
	shown.set_state (before);
}

/* An indicator whose font has a taller line than the menus' (the DSP load's
 * monospace face may) leaves the window's height to the pages: the row is
 * as high as its menus, and the indicator is still drawn in it. */
TEST_F (Shell, StatusIndicatorsNeverHeightenTheMenuRow)
{
	Gtk::Window& w = app->main_window_ref ();
	ASSERT_TRUE (wait_for ([&] { return w.get_mapped (); }));
	Gtk::Label& dsp = app->status_label ("DSP");
	ASSERT_TRUE (wait_for ([&] { return dsp.get_mapped (); }));
	const int height = w.size_request ().height;
	const int line = dsp.size_request ().height;
	/* measured in one go: the load's next update writes the label again */
	dsp.set_markup ("DSP: <span face=\"monospace\" size=\"xx-large\">99%</span>");
	ASSERT_GT (dsp.size_request ().height, line + 10) << "the taller line";
	EXPECT_EQ (height, w.size_request ().height) << "the indicator made the window ask for more height";
	iterate_for (100);
	EXPECT_TRUE (dsp.get_mapped ());
	EXPECT_GT (dsp.get_allocation ().get_height (), 0);
	app->update_cpu_load ();
}

/* Every engine option, then every GUI option, is applied once while the
 * editor's rows are held (many options touch them: they are laid out once,
 * afterwards); a hold someone else keeps outlasts the mapping. */
TEST_F (Shell, OptionsAreMappedWithTheEditorsRowsHeld)
{
	PublicEditor* ed = PublicEditor::instance ();
	ASSERT_TRUE (ed);
	ASSERT_FALSE (ed->track_list_suspended ());

	std::vector<std::string> order;
	std::vector<std::string> unheld;
	auto seen = [&order] (std::string const& k) { return std::find (order.begin (), order.end (), k) - order.begin (); };
	app->map_all_parameters ([&] (std::string p) {
		order.push_back (p);
		if (!ed->track_list_suspended ()) {
			unheld.push_back (p);
		}
	});
	EXPECT_TRUE (unheld.empty ()) << "applied with the rows free: " << ::testing::PrintToString (unheld);
	EXPECT_FALSE (ed->track_list_suspended ()) << "the rows are let go afterwards";
	ASSERT_LT (seen ("sync-source"), (long) order.size ()) << "an engine option";
	ASSERT_LT (seen ("preview-video-frame-on-drag"), (long) order.size ()) << "a GUI option";
	EXPECT_LT (seen ("sync-source"), seen ("preview-video-frame-on-drag")) << "the engine's options first";
	EXPECT_EQ (1, std::count (order.begin (), order.end (), "sync-source"));

	/* inside another hold: still held when the mapping ends */
	ed->enter_track_list_suspension ();
	app->map_all_parameters ([] (std::string) {});
	EXPECT_TRUE (ed->track_list_suspended ());
	ed->leave_track_list_suspension ();
	EXPECT_FALSE (ed->track_list_suspended ());
}

/* The application object's end tells the instrument selectors still open
 * to let go of the plug-ins they list, before the plug-in manager and the
 * engine go (in a program of its own: the object is gone afterwards). */
TEST_F (Shell, ItsEndTellsInstrumentSelectorsToLetGo)
{
	GTEST_FLAG_SET (death_test_style, "threadsafe");
	EXPECT_EXIT (
	    {
		    /* kept past the object's end, as a dialog still open would be */
		    InstrumentSelector* sel = new InstrumentSelector (InstrumentSelector::ListWithNone);
		    const bool listed = !sel->texts ().empty ();
		    int told = 0;
		    InstrumentSelector::DropPluginInfoPtr.connect ([&told] { ++told; });
		    delete app;
		    std::cerr << "listed " << listed << " told " << told << " left " << sel->texts ().size () << std::endl;
		    _exit (listed && told == 1 && sel->texts ().empty () ? 0 : 1);
	    },
	    ::testing::ExitedWithCode (0), "listed 1 told 1 left 0");
}

#pragma once

/* The program's one application object: the GUI thread's event loop, the
 * holder of the current session, the owner of the main window with its pages,
 * status row, clocks, tool-window proxies, keyboard handler and global key
 * bindings, and the home of the global commands.
 *
 * The operations are spread over several files of this folder:
 *   velmor_ui.cc            construction, tool-window proxies
 *   velmor_ui_finish.cc     quitting, teardown, delayed GUI-state saves
 *   velmor_ui_engine.cc     engine attachment and engine/session events
 *   velmor_ui_status.cc     status-row indicators and periodic updates
 *   velmor_ui_binding.cc    binding a session to the GUI and unloading it
 *   velmor_ui_save.cc       saving sessions, autosave, templates
 *   velmor_ui_transport.cc  transport commands and main clocks
 *   velmor_ui_windows.cc    main window, pages, tool windows
 *   velmor_ui_keys.cc       key dispatch and the numeric keypad
 *   velmor_ui_actions.cc    the global action groups
 *   velmor_ui_menubar.cc    menu bar, status row, tooltips
 *   velmor_ui_gui_state.cc  saving the GUI state
 *   velmor_ui_cues.cc       cue commands
 *   velmor_ui_options.cc    option toggles and option changes
 *   velmor_ui_routes.cc     adding tracks and busses, clean-up
 *   velmor_ui_video.cc      video server and video commands
 * The session lifecycle (start-up, loading, creating, snapshots, save-as,
 * archive, the questions asked while loading) lives in the files
 * velmor_ui_startup*.cc and velmor_ui_session*.cc. */

#include <cstdint>
#include <functional>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <glibmm/refptr.h>
#include <gtkmm/actiongroup.h>
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/menubar.h>
#include <gtkmm/notebook.h>
#include <gtkmm/sizegroup.h>
#include <gtkmm/tooltips.h>
#include <gtkmm/window.h>
#include <sigc++/connection.h>

#include "zelt/signals.h"
#include "zelt/xml.h"

#include "temporal/timeline.h"
#include "temporal/types.h"

#include "velmor/process/data_type.h"
#include "velmor/session/session_handle.h"
#include "velmor/util/types.h"

#include "zedor2ezu/gtk_ui.h"
#include "zedor2ezu/visibility_tracker.h"

#include "widgets/velmor_button.h"

#include "app/support/visibility_group.h"
#include "windows/window_manager.h"

#include "shared_widgets/audio_clock.h"
#include "transport/main_clock.h"
#include "transport/transport_control.h"

namespace Gtk {
class Menu;
class ProgressBar;
}

namespace Zedor2ezu {
class Bindings;
}

namespace VelmorWidgets {
class Tabbable;
class Prompter;
}

namespace VELMOR {
class Session;
class PluginInfo;
struct PresetRecord;
struct BusProfile;
class ProcessThread;
class Location;
struct CleanupReport;
class Route;
class RouteGroup;
}

class GUIObjectState;
class RegionUISettingsManager;
class VelmorKeyboard;
class ShellPage;
class AddRouteDialog;
class DuplicateRouteDialog;
class KeyEditor;
class HttpVideoServer;
class SessionDialog;
class EngineControl;
class StartupFSM;
class NSM_Client;
class SaveAsDialog;
class SaveTemplateDialog;
class VelmorMessageDialog;

/* Pages and windows of other parts of the program. Until they exist the
 * pointers stay null and the stand-in pages of shell_pages.h fill the tabs. */
class PublicEditor;
namespace AAF {
struct aafLog;
}
class Mixer_UI;
class RecorderUI;
class TriggerPage;
class RCOptionEditor;
class Meterbridge;
class MidiTracer;
class VideoTimeLine;
class AddVideoDialog; /* video */
class BasicUI;        /* cue commands */

/* Made once by the program's main (theVelmorUI), in the GUI thread, and alive
 * until the main loop ends; every call below is the GUI thread's. It owns the
 * main window, the pages and the tool windows; the session it holds is its own
 * (made, loaded and closed here). */
class VELMOR_UI : public Zedor2ezu::UI, public VELMOR::SessionHandlePtr, public TransportControlProvider
{
public:
	VELMOR_UI (int* argcp, char** argvp[], const char* localedir);
	~VELMOR_UI () override;

	static VELMOR_UI* theVelmorUI;
	/* the per-object GUI state (route views keep their properties in it) */
	GUIObjectState* gui_state () const { return gui_object_state; }

	/* Every dialog closes or hides itself. */
	static sigc::signal<void>& CloseAllDialogs;
	/* The position the main clocks show. */
	static sigc::signal<void, Temporal::timepos_t> Clock;

	/* true while a session loads (the pages hold back work that a load redoes) */
	bool session_loading;

	/* Emitted once the windows and their actions exist. */
	ZELT::Signal<void ()> UIActionsReady;
	/* UIActionsReady was emitted: what is made later (a page made when it is
	 * first shown) sets its actions up at once. */
	bool ui_actions_are_ready () const { return _ui_actions_ready; }
	/* Emitted by the "Escape" action. */
	ZELT::Signal<void ()> Escape;

	Glib::RefPtr<Gtk::SizeGroup> button_height_size_group;

	Gtk::Notebook& tabs () { return tab_notebook; }
	Gtk::Window& main_window_ref () { return main_window; }
	VelmorKeyboard* the_keyboard () const { return keyboard; }
	MainClock* primary () const { return primary_clock; }
	MainClock* secondary () const { return secondary_clock; }
	AudioClock* big () const { return big_clock; }
	ShellPage* editor_tab () const { return editor_page; }

	/* ---- start-up (the event loop calls `starting` once) */
	int starting () override;
	/* start-up could not go on: the splash goes, an error message says why
	 * (the latest errors), then the program ends */
	void start_failed () override;
	void startup_splash ();
	void hide_splash ();
	/* A first run of this version where an older one's configuration is:
	 * asks whether to copy it (ask_about_configuration_copy, the engine's
	 * question callback); when it was copied, marks this version as set up,
	 * says so and answers true (the program then ends for a restart that
	 * reads the files). */
	bool take_old_configuration ();
	static bool ask_about_configuration_copy (std::string const& old_folder, std::string const& new_folder, int old_version);
	void setup_profile ();
	void check_announcements ();
	void check_memory_locking ();
	bool first_idle ();
	void startup_done ();
	void use_config ();
	void load_from_application_api (std::string const& path);

	/* The saved GUI state of each part: the session's node (its "instant.xml"),
	 * without a session the user's configuration's (the keyboard's always the
	 * configuration's); an empty node when nothing was saved. Never null. */
	XMLNode* keyboard_settings () const;
	XMLNode* main_window_settings () const;
	XMLNode* preferences_settings () const;
	XMLNode* mixer_settings () const;
	XMLNode* editor_settings () const;
	/* the per-object GUI state kept with the session (rows' heights, ...) */
	GUIObjectState* gui_object_state_object () const { return gui_object_state; }
	/* the clip editors' settings of every region ("rus.xml" of the session) */
	RegionUISettingsManager& region_ui_settings ();
	XMLNode* recorder_settings () const;
	XMLNode* trigger_page_settings () const;
	XMLNode* clock_mode_settings () const;

	/* ---- session lifecycle */
	/* Loads the snapshot of the session folder `path`, closing the current session
	 * first (asking about unsaved changes): -1 when a load is already under way or the
	 * user kept the current session. With the engine stopped the engine dialog comes
	 * first and the load goes on when it is answered (then 0). */
	int load_session (std::string const& path, std::string const& snapshot, std::string mix_template = std::string ());
	/* Makes a new session there (from the template when given), closing the current
	 * one first; the engine is set up first when it needs to be. */
	int build_session (std::string const& path, std::string const& snapshot, std::string const& session_template,
	                   VELMOR::BusProfile const&, bool from_startup, bool unnamed,
	                   Temporal::TimeDomain domain = Temporal::AudioTime);
	// "New", "Open" and "Recent": each shows a new session dialog (not modal)
	// whose answer session_dialog_response_handler acts on. start_session_load
	// first closes a dirty session (non-zero when the user kept it); "Open"
	// wants a running engine.
	int start_session_load (bool create_new);
	void open_session ();
	void open_recent_session ();
	/* closes the session (asking about unsaved changes) and offers the session dialog;
	 * non-zero when the user kept the session */
	int close_session ();
	void snapshot_session (bool switch_to_it);
	void quick_snapshot_session (bool switch_to_it);
	void save_session_as ();
	void archive_session ();
	void rename_session (bool for_unnamed);
	/* asks what to do with unsaved changes, with three buttons (keep, discard or close,
	 * save): -1 for the first or no answer; the others as unload_session reads them */
	int ask_about_saving_session (std::vector<std::string> const& actions);
	bool ask_about_loading_existing_session (std::string const& session_path);
	void save_session_at_its_request (std::string snapshot_name);
	bool autosave_session ();
	/* false (after telling the user) while no backend runs */
	bool check_audioengine (Gtk::Window& parent);

	/* ---- session lifecycle: start-up machine, session manager, two-stage load and build */
	EngineControl* engine_control (bool create = true);
	void sfsm_response (int result);
	int load_session_from_startup_fsm ();
	int nsm_init ();
	int load_session_stage_two (std::string path, std::string snapshot, std::string mix_template);
	void audio_midi_setup_reconfigure_done (int response, std::string path, std::string snapshot, std::string mix_template);
	int build_session_stage_two (std::string path, std::string snapshot, std::string session_template,
	                             VELMOR::BusProfile bus_profile, bool unnamed, Temporal::TimeDomain domain,
	                             VELMOR::samplecnt_t sample_rate);
	void audio_midi_setup_for_new_session_done (int response, std::string path, std::string snapshot,
	                                            std::string session_template, uint32_t master_channels, bool unnamed,
	                                            Temporal::TimeDomain domain);
	int build_session_from_dialog (SessionDialog&, std::string const& path, std::string const& snapshot,
	                               std::string const& session_template, Temporal::TimeDomain domain);
	/* opens or makes what the dialog chose (unpacking an archive or importing
	 * an AAF file first); Cancel closes the dialog, which is deleted when idle */
	void session_dialog_response_handler (int response, SessionDialog* dialog);
	int new_session_from_aaf (std::string const& aaf, std::string const& target_dir, std::string& path, std::string& snapshot);
	/* why the last AAF import failed (the reader's reason when the file could
	 * not be read), for the message its caller shows; empty after a success */
	std::string const& aaf_import_failure () const { return _aaf_failure; }
	/* the AAF reader's messages into the error, warning and info channels
	 * (joining their pending text; the next complete message takes them) */
	static void aaf_import_log_callback (AAF::aafLog* log, void* ctxdata, int lib, int type, const char* srcfile, const char* srcfunc,
	                                     int lineno, const char* msg, void* user);
	bool process_snapshot_session_prompter (VelmorWidgets::Prompter&, bool switch_to_it);
	/* the copy's progress in the "Save As" window; runs pending GUI events */
	bool save_as_progress_update (float fraction, int64_t cnt, int64_t total, Gtk::Label* label, Gtk::ProgressBar* bar);
	/* runs a template's set-up script on the new session: sandboxed unless it
	 * is one of the script folders' or the user allows it */
	void meta_session_setup (std::string const& script_path);
	StartupFSM* startup_machine () const { return startup_fsm; }
	NSM_Client* nsm_client () const { return _nsm; }
	/* why the session manager's last open request was not followed (empty when it was) */
	std::string const& nsm_open_failure () const { return _nsm_open_failure; }

	/* questions asked while a session loads */
	void session_format_mismatch (std::string, std::string);
	int sr_mismatch_dialog (VELMOR::samplecnt_t session_rate, VELMOR::samplecnt_t engine_rate);
	void sr_mismatch_message (VELMOR::samplecnt_t session_rate, VELMOR::samplecnt_t engine_rate);
	int missing_file (VELMOR::Session*, std::string path, VELMOR::DataType type);
	int ambiguous_file (std::string file, std::vector<std::string> hits);

	/* ---- binding a session (the session handle's virtual) */
	void set_session (VELMOR::Session*) override;
	void explain_save_sensitivity (VELMOR::Session*);
	void handle_locations_change (VELMOR::Location*);
	/* lets go of the session (asking about unsaved changes unless forced): 0 when it
	 * went, 1 when the user kept it */
	int unload_session (bool hide_stuff = false, bool force_unload = false);
	/* the windows built for one session (its properties, its bundles, its
	 * speakers, adding its video) go with it, to be built for the next */
	void drop_session_windows ();

	/* ---- saving */
	/* a save that fails says why (show_save_failure) and leaves the session modified */
	void save_state (std::string const& snapshot_name = std::string (), bool switch_to_it = false);
	/* saves the session with the GUI's state put into it first (and the clip
	 * editors' settings) and the GUI state: 0, or the engine's failure code.
	 * Every save of the user's work goes through here. */
	int save_state_canfail (std::string snapshot_name = std::string (), bool switch_to_it = false);
	/* Tells the user that the session could not be saved, and why (`reason`,
	 * the engine's, empty for its last). One message at a time: a failure
	 * while it is up (the periodic backup's) updates it. */
	void show_save_failure (std::string const& reason = std::string ());
	/* why the last save failed, as the engine says it */
	std::string last_save_failure () const;
	/* the periodic backup failed (it is written from two places, each
	 * period: one report a period) */
	void autosave_failed (std::string const& reason);
	void save_velmor_state ();
	/* the saved state of a tear-off ("monitor-section") in the engine
	 * configuration's "UI" node; null when there is none */
	XMLNode* tearoff_settings (const char* name) const;
	void session_dirty_changed ();
	void update_autosave ();
	void ask_about_scratch_deletion ();
	void save_template ();
	void manage_templates ();
	void edit_metadata ();
	void import_metadata ();
	void set_transport_controllable_state (XMLNode const&);
	XMLNode& get_transport_controllable_state ();
	/* The session-folder path of the scratch session that may be deleted. */
	static bool is_deletable_scratch_folder (std::string const& folder, std::string const& session_name);

	/* ---- quitting */
	/* quits: saves what must be saved (on a termination signal the pending state, without
	 * asking), closes the session and ends the main loop; queue_finish does it from an
	 * idle call. Asked from inside a loop that waits (a dialog's, the copy of a Save As),
	 * it runs once the program is back in its main loop: the dialogs go, a copy is
	 * given a few seconds more to end. */
	void finish ();
	void queue_finish ();
	/* finish has begun: the program is on its way out */
	bool finishing () const { return _finishing; }
	bool configure_handler (GdkEventConfigure*);
	void gui_idle_handler ();
	/* The exit status the process ends with after the main loop (non-zero
	 * when start-up failed after the loop had started). */
	int exit_status () const { return _exit_status; }
	/* logs the message, shows it (unless PRAXEL_NO_FAILURE_DIALOGS is set) and
	 * leaves the main loop with a non-zero exit status */
	void fail_and_quit (std::string const& message);

	/* ---- engine */
	/* follows the engine's running, stopping and halting (the status row, dialogs) */
	void attach_to_engine ();
	void post_engine ();
	/* hands every engine option, then every GUI option, to pc once, with
	 * the editor's rows held until the end */
	void map_all_parameters (std::function<void (std::string)> pc);
	void engine_running (uint32_t cnt);
	void show_engine_running ();
	void engine_stopped ();
	void engine_halted (const char* reason, bool free_reason);
	void disk_overrun_handler ();
	/* recording stopped because a track's files could not be written (why: the file system's words) */
	void disk_write_failed (std::string const& track, std::string const& why);
	VelmorMessageDialog* _write_failure_dialog = nullptr;
	/* a disk reader could not keep up with playback (from the engine, through
	 * the GUI loop) */
	void disk_underrun_handler ();
	void show_disk_speed_dialog (std::string const& text);
	/* a message the session asks to be shown, modally */
	void session_dialog (std::string msg);
	/* "Crash Recovery", asked by the session while it loads (in the loading
	 * thread, the GUI's): 1 to recover the pending state, 0 to ignore it */
	int pending_state_dialog ();
	/* a dropout at `where` (a negative position shows nothing); when the
	 * session stopped recording because of it, the user is told why, once */
	void xrun_handler (VELMOR::samplepos_t where);
	void halt_on_xrun_message ();
	static std::string menu_actions_html ();

	/* ---- status row */
	/* The status row's indicators, each redrawn from the session and the engine. */
	void update_sample_rate ();
	void update_cpu_load ();
	void update_disk_space ();
	void format_disk_space_label (float seconds);
	void update_timecode_format ();
	void session_latency_updated (bool);
	void update_peak_thread_work ();
	void update_format ();
	void update_path_label ();
	void update_wall_clock ();
	void every_second ();
	/* every tenth of a second while a session is loaded: the editor's snap
	 * points (region boundaries) gathered again when they changed */
	void every_point_one_seconds ();
	void set_fps_timeout_connection ();
	static unsigned int fps_interval_for (double timecode_fps, double actual_rate, double nominal_rate);

	/* ---- transport */
	void transport_goto_start ();
	void transport_goto_zero ();
	void transport_goto_wallclock ();
	void transport_goto_end ();
	void transport_stop ();
	bool trx_record_enable_all_tracks ();
	void transport_record (bool roll);
	void transport_roll ();
	void toggle_roll (bool with_abort, bool roll_out_of_bounded_mode);
	/* the session follows an outside transport master, which then drives
	 * the transport: the roll commands leave it alone */
	bool transport_master_in_charge () const;
	void toggle_session_auto_loop ();
	void transport_play_selection ();
	void transport_play_preroll ();
	void transport_rec_preroll ();
	void transport_rec_count_in ();
	void transport_rewind ();
	void transport_forward ();
	void transport_ffwd_rewind (bool forward);
	static double shuttle_speed (double current, bool forward, bool tape_decks, double max_speed);
	void toggle_record_enable (uint16_t rid);
	void map_transport_state ();
	void blink_handler (bool);
	void update_clocks ();
	void start_clocking ();
	void stop_clocking ();
	unsigned int clock_signal_interval () const;
	void focus_on_clock ();

	/* ---- key dispatch */
	bool key_event_handler (GdkEventKey*, Gtk::Window* window);
	void log_window_made (Gtk::Window&) override;
	bool key_press_focus_accelerator_handler (Gtk::Window& window, GdkEventKey* ev, std::vector<Zedor2ezu::Bindings*>* bindings);
	void transport_numpad_event (int num);
	void transport_numpad_decimal ();
	bool transport_numpad_timeout ();
	bool numpad_entry_is_active () const { return numpad_entry_active; }
	int numpad_marker () const { return numpad_marker_number; }

	/* ---- main window and pages */
	/* makes the main window, its notebook and the pages made at start; 0, or -1 when
	 * the pages could not be made */
	int setup_windows ();
	void we_have_dependents ();
	void connect_dependents_to_session (VELMOR::Session*);
	void apply_window_settings (bool with_size);
	void size_main_window_for_screen (bool centre);
	/* the main window's size on this screen's primary monitor (9/10 of it) */
	bool main_window_size_for_screen (int& w, int& h);
	void tabbable_state_change (VelmorWidgets::Tabbable&);
	void step_up_through_tabs ();
	void step_through_tabs (int direction);
	void step_down_through_tabs ();
	void toggle_editor_and_mixer ();
	void toggle_mixer_space ();
	void toggle_editing_space ();
	void maximise_editing_space ();
	void restore_editing_space ();
	/* A page's space is its window (the main window while it is a tab) made full-screen. */
	void maximise_page_space (ShellPage*, bool yn);
	void key_change_tabbable_visibility (VelmorWidgets::Tabbable*);
	void button_change_tabbable_visibility (VelmorWidgets::Tabbable*);
	void show_tabbable (VelmorWidgets::Tabbable*);
	void hide_tabbable (VelmorWidgets::Tabbable*);
	void attach_tabbable (VelmorWidgets::Tabbable*);
	void detach_tabbable (VelmorWidgets::Tabbable*);
	bool main_window_delete_event (GdkEventAny*);
	bool idle_ask_about_quit ();
	void praxel_screensizing ();
	void setup_toplevel_window (Gtk::Window&, std::string const& name, void* owner);
	/* The page with a menu name ("editor", "mixer", "recorder", "trigger",
	 * "preferences"), or null. */
	VelmorWidgets::Tabbable* tabbable_by_name (std::string const& menu_name) const;
	/* The page of a menu name, made now when it was not made yet and `make`
	 * is true; null when no page has that name (or it is not made). The
	 * editor's and the mixer's pages are made at start; the recording page,
	 * the cue page and the preferences when they are first needed. */
	ShellPage* page_by_name (std::string const& menu_name, bool make = true);
	/* the notebook's "create-window": a page's tab dropped outside any notebook */
	GtkNotebook* tab_window_root_drop (GtkNotebook*, GtkWidget* page, gint x, gint y, void*);
	/* The menu name of the notebook's current page, or "" when none of the five. */
	std::string current_tab_name () const;
	bool tabbable_visibility_button_press (GdkEventButton*, std::string const& tabbable_name);

	/* ---- tool windows */
	/* The tool windows, each shown (made on first use) or hidden by its action. */
	void toggle_meterbridge ();
	void new_midi_tracer_window ();
	/* The preferences shown at one of their pages: "Appearance", "Signal
	 * Flow" (where the master bus's output gain control is switched on),
	 * "Plugins"; show_preferences_at at the page of that (translated) name. */
	void show_ui_prefs ();
	void show_mixer_prefs ();
	void show_plugin_prefs ();
	void show_preferences_at (std::string const& page);
	void hide_application ();
	void launch_chat ();
	void launch_tutorial ();
	void launch_reference ();
	void launch_videos ();
	void launch_tracker ();
	void launch_website ();
	void launch_website_dev ();
	void launch_forums ();
	void launch_howto_report ();
	void export_strips ();
	void import_strips ();
	void show_plugin_manager ();
	void show_lua_window ();
	void show_realtime_analyzer ();
	void show_library_download_window ();
	void request_popup (std::string msg);
	Gtk::Menu* shared_popup_menu ();

	/* ---- cue commands (the cue page's "Cues" actions): through the session's
	 * control-surface base; nothing happens without a session */
	void trigger_slot (int column, int row);
	void trigger_cue_row (int row);
	void stop_all_cues (bool immediately);
	void stop_cues (int column, bool immediately);
	/* the control-surface base of the current session (none before the first session) */
	BasicUI* control_surface_base () const { return basic_ui.get (); }

	/* ---- actions */
	/* The global action groups: made once at start (install_dependent_actions once
	 * the pages exist, then UIActionsReady). */
	void install_actions ();
	void install_dependent_actions ();
	void install_editor_actions (Glib::RefPtr<Gtk::ActionGroup> main_actions, Glib::RefPtr<Gtk::ActionGroup> common,
	                             Glib::RefPtr<Gtk::ActionGroup> transport_actions);
	void escape ();
	void close_current_dialog ();
	void setup_action_tooltips ();
	void build_menu_bar ();
	void use_menubar_as_top_menubar ();
	void on_theme_changed ();
	void set_flat_buttons ();
	void cancel_solo ();
	void midi_panic ();
	/* GUI code that runs engine processing in the GUI thread (an analysis, a
	 * clip audition) takes buffers of the GUI thread's own first */
	void get_process_buffers ();
	void drop_process_buffers ();

	/* ---- option toggles and option changes */
	/* an engine option (or a session option) changed: the toggles and indicators follow */
	void parameter_changed (std::string);
	void session_parameter_changed (std::string);
	void setup_session_options ();
	void toggle_session_monitoring_in ();
	void toggle_session_monitoring_disk ();
	void punch_in_action_toggled ();
	void punch_out_action_toggled ();
	void punch_action_toggled ();
	void click_action_toggled ();
	void click_on_rec_action_toggled ();
	void auto_input_action_toggled ();
	void auto_play_action_toggled ();
	void auto_return_action_toggled ();
	void follow_edits_action_toggled ();
	void toggle_video_sync ();
	void toggle_time_master ();
	void toggle_external_sync ();
	void toggle_send_mtc ();
	void toggle_send_mmc ();
	void toggle_use_mmc ();
	void toggle_send_midi_clock ();
	void toggle_latency_switch ();
	void toggle_praxel_lookahead ();
	/* external sync is offered while the engine's transport can be followed */
	void synchronize_sync_source_and_video_pullup ();
	/* both main clocks to the audible position (0 without a session) */
	void reset_main_clocks ();

	/* ---- transport area and messages */
	void display_message (const char* prefix, gint prefix_len,
	                      Glib::RefPtr<Gtk::TextBuffer::Tag> ptag,
	                      Glib::RefPtr<Gtk::TextBuffer::Tag> mtag,
	                      const char* msg) override;
	void error_blink (bool);
	bool error_alert_press (GdkEventButton*);
	int error_alert_level () const { return error_alert_state; }
	/* 3 error, 2 warning, 1 information, 0 other, by a message's prefix */
	static int message_level (std::string const& prefix);
	void setup_transport ();
	/* a time the user gave the big clock: the session goes there */
	void big_clock_value_changed ();
	void setup_tooltips ();
	void reset_focus (Gtk::Widget*);
	void update_title ();
	void record_state_changed ();
	/* the main clocks (and the big clock, once its window is made) and the
	 * video monitor at a position the editor goes to */
	void update_transport_clocks (VELMOR::samplepos_t);
	void set_punch_sensitivity ();
	bool click_button_clicked (GdkEventButton*) override;

	/* ---- adding tracks and busses, clean-up */

	/* What the add-track dialog asks for. */
	struct AddRouteRequest {
		enum TypeWanted { AudioTrack = 0, MidiTrack = 1, AudioBus = 2, MidiBus = 3, VCAMaster = 4, FoldbackBus = 5 };
		enum InsertAt { First = 0, BeforeSelection = 1, AfterSelection = 2, Last = 3 };
		TypeWanted type = AudioTrack;
		int count = 1;
		uint32_t audio_channels = 2; /* 0: the user is asked ("Custom Channel") */
		uint32_t midi_channels = 0;
		std::string name_template;
		std::string template_path; /* a route template file, or "urn:velmor:" + a route-template script */
		bool name_template_is_default = true;
		bool strict_io = false;
		bool show_on_cue_page = false;
		InsertAt insert_at = Last;
		VELMOR::TrackMode mode = VELMOR::Normal;
		VELMOR::RouteGroup* group = nullptr; /* the group the new routes join */
		std::shared_ptr<VELMOR::PluginInfo> instrument; /* the MIDI routes' instrument (none: no plug-in) */
	};
	/* Adds the routes of a request (the dialog's answer); false when nothing was added. */
	bool add_routes (AddRouteRequest const&);
	/* ---- Lua route templates (lua) */
	/* The settings a route-template script declares ("route_setup"): key to value as text. */
	std::map<std::string, std::string> route_setup_info (std::string const& script_path);
	/* Runs a route-template script's "factory" with the request's answers; false when it did not run to the end. */
	bool meta_route_setup (std::string const& script_path, AddRouteRequest const&);
	/* ---- end of Lua route templates */
	void add_route_dialog_response (int);
	/* The channel count for a custom channel setup; false when the user cancelled. */
	bool ask_custom_channel_count (bool for_track, uint32_t& count);
	void session_add_audio_route (bool track, int inputs, int outputs, VELMOR::TrackMode, VELMOR::RouteGroup*, uint32_t how_many,
	                              std::string const& name_template, bool strict_io, uint32_t order, bool trigger_visibility);
	void session_add_midi_route (bool track, VELMOR::RouteGroup*, uint32_t how_many, std::string const& name_template,
	                             bool strict_io, uint32_t order, bool trigger_visibility,
	                             std::shared_ptr<VELMOR::PluginInfo> instrument = std::shared_ptr<VELMOR::PluginInfo> (),
	                             VELMOR::PresetRecord* preset = nullptr);
	void session_add_foldback_bus (int channels, uint32_t how_many, std::string const& name_template);
	uint32_t translate_order (AddRouteRequest::InsertAt);
	void display_insufficient_ports_message ();
	void add_route ();
	void start_duplicate_routes ();
	void cleanup ();
	void cleanup_peakfiles ();
	void display_cleanup_results (VELMOR::CleanupReport const&, const char* list_title, bool msg_delete);
	void flush_trash ();
	/* asks again to run the scripts the session holds */
	void run_session_scripts ();

	/* ---- video */
	void add_video (Gtk::Window* float_window);
	void remove_video ();
	void export_video (bool range);
	bool start_video_server (Gtk::Window* float_window, bool popup_msg);
	void stop_video_server (bool ask_confirm = false);
	void flush_videotimeline_cache (bool localcacheonly = false);
	/* The command line of the video server for a set of settings, or false
	 * (with the reason) when the settings are not safe: the document root
	 * must be an existing folder other than a file-system or drive root, and
	 * the server listens on the loopback address unless the user allowed
	 * other addresses. */
	static bool video_server_command (std::string const& executable, std::string const& docroot,
	                                  std::string const& listen_address, int port, int cache_size,
	                                  bool user_allows_remote, std::vector<std::string>& argv, std::string& why);

	/* ---- video timeline: the session's video timeline (the editor
	 * hands over the one it makes; the video commands make one when there is
	 * none) and the add-video dialog of the "add-video" window proxy */
	VideoTimeLine* get_video_timeline ();
	void set_video_timeline (VideoTimeLine*);
	/* the one in use, none made when there is none */
	VideoTimeLine* current_video_timeline () const { return video_timeline; }
	AddVideoDialog* create_add_video_dialog ();
	HttpVideoServer* launched_video_server () const { return video_server_process; }

	/* State reachable for tests and the session lifecycle. */
	Gtk::Label& status_label (std::string const& which);
	VisibilityGroup& status_bar_visibility_group () { return status_bar_visibility; }
	WM::ProxyBase* window_proxy (std::string const& name);

protected:
	/* members of the session lifecycle */
	StartupFSM* startup_fsm;
	NSM_Client* _nsm;
	std::string _announce_string;
	bool _session_stage_loading;
	bool _session_stage_building;
	sigc::connection _load_connection;
	SaveAsDialog* save_as_dialog;
	EngineControl* _engine_control = nullptr;
	bool _plugin_scan_done = false;

	/* quitting */
	bool idle_finish ();
	bool configure_timeout ();

private:
	friend class VelmorKeyboard;

	/* the GUI state of objects and pages */
	GUIObjectState* gui_object_state;
	RegionUISettingsManager* _region_ui_settings = nullptr;
	MainClock* primary_clock;
	MainClock* secondary_clock;
	AudioClock* big_clock;
	VideoTimeLine* video_timeline;
	bool ignore_dual_punch;

	Gtk::Window main_window;
	void popup_info (std::string const& msg, Gtk::Window* parent = nullptr); /* non-modal, deletes itself when answered */
	Zedor2ezu::VisibilityTracker* main_window_visibility;
	Gtk::VBox main_vpacker;
	Gtk::Notebook tab_notebook;

	PublicEditor* editor;
	Mixer_UI* mixer;
	RecorderUI* recorder;
	TriggerPage* trigger_page;
	/* cue commands: made anew for each session by set_session, dropped by unload_session */
	struct BasicUIDeleter {
		void operator() (BasicUI*) const;
	};
	std::unique_ptr<BasicUI, BasicUIDeleter> basic_ui;
	RCOptionEditor* rc_option_editor;
	Meterbridge* meterbridge;
	/* MIDI tracer windows: only added, a hidden one is reused */
	std::list<MidiTracer*> _midi_tracer_windows;

	/* The five pages as they appear in the notebook. */
	ShellPage* editor_page;
	ShellPage* mixer_page;
	ShellPage* recorder_page;
	ShellPage* trigger_page_tab;
	ShellPage* preferences_page;

	Gtk::Tooltips tooltips;
	bool nsm_last_dirty;
	std::string _nsm_open_failure;
	/* the last AAF import's failure, and the reader's last error during it */
	std::string _aaf_failure;
	std::string _aaf_reader_error;
	Gtk::Menu* _shared_popup_menu;

	Gtk::VBox top_packer;
	sigc::connection clock_signal_connection;
	std::list<Gtk::Window*> midi_tracer_windows;

	VelmorWidgets::VelmorButton error_alert_button;
	Gtk::MenuBar* menu_bar;
	Gtk::EventBox menu_bar_base;
	Gtk::HBox menu_hbox;

	Gtk::Label wall_clock_label;
	Gtk::Label disk_space_label;
	Gtk::Label timecode_format_label;
	Gtk::Label latency_info_label;
	Gtk::Label pdc_info_label;
	Gtk::Label dsp_load_label;
	Gtk::Label peak_thread_work_label;
	Gtk::Label sample_rate_label;
	Gtk::Label format_label;
	Gtk::Label session_path_label;
	Gtk::Label snapshot_name_label;

	sigc::connection second_connection;
	sigc::connection point_one_second_connection;
	sigc::connection blink_connection;
	sigc::connection wall_clock_connection;

	bool numpad_entry_active;
	int numpad_marker_number;
	sigc::connection numpad_timeout_connection;

	HttpVideoServer* video_server_process;

	bool _configure_pending;
	int64_t last_configure_time;
	sigc::connection _configure_timeout_connection;

	bool have_disk_speed_dialog_displayed;
	VelmorMessageDialog* _disk_speed_dialog;
	VelmorMessageDialog* _save_failure_dialog = nullptr;
	std::string _last_autosave_failure;
	int64_t _last_autosave_failure_time = 0;
	void disk_speed_dialog_gone (int ignored_response, VelmorMessageDialog*);

	Glib::RefPtr<Gtk::ActionGroup> common_actions;

	ZELT::ScopedConnectionList lifetime_connections;
	ZELT::ScopedConnection halt_connection;

	VisibilityGroup status_bar_visibility;

	VelmorKeyboard* keyboard;
	VELMOR::ProcessThread* process_thread;

	int error_alert_state;
	bool _last_error_blink;
	uint32_t rec_enabled_streams;
	int _last_wall_clock_minute;

	sigc::connection autosave_connection;
	ZELT::ScopedConnectionList clock_connections;
	sigc::connection clock_timer_connection;

	int _exit_status;
	bool _finishing;
	/* a quit waits for the program to be back in its main loop (0: none), since */
	int64_t _quit_deferred_since = 0;
	void defer_finish ();
	/* a quit was asked long enough ago that a copy under way is given up */
	bool quit_waits_for_copy_too_long () const;
	bool quit_deferred () const { return _quit_deferred_since != 0; }

	/* The 26 tool-window proxies, in declaration order. */
	std::vector<WM::ProxyBase*> _proxies;
	AddRouteDialog* _add_route_dialog = nullptr;
	sigc::connection _add_route_response;
	/* made on first use and kept */
	DuplicateRouteDialog* duplicate_routes_dialog = nullptr;
	void make_proxies ();
	WM::ProxyBase* proxy (char const* name) const;
	/* proxies of windows that other parts of the program do not build yet:
	 * their menu entries stay insensitive until a window is given them */
	std::set<std::string> _windowless;
	void set_window_action_sensitive (std::string const& proxy_name, bool);

	void count_recenabled_streams (VELMOR::Route&);
	void update_autosave_unlocked ();
	void save_template_dialog_response (int response, SaveTemplateDialog*);
	std::string status_markup_caption (std::string const& caption, bool trailing_blank = true) const;

	/* path/double click handlers of the status row */
	bool xrun_button_press (GdkEventButton*);
	bool xrun_button_release (GdkEventButton*);
	bool path_button_press (GdkEventButton*);
	bool audio_button_press (GdkEventButton*);
	bool format_button_press (GdkEventButton*);
	bool present_on_double_click (GdkEventButton*, const char* proxy_name, bool needs_session);
public:
	/* the proxy of that name can show a window (one is there, or it can make one) */
	bool has_window (std::string const& proxy_name) const;
private:
	bool timecode_button_press (GdkEventButton*);

	void flip_toggle_action (char const* group, char const* name);
	/* shows the tool window of a proxy through its toggle action in "Window" */
	void show_window_of (std::string const& proxy_name);
	int create_pages ();
	/* makes one of the pages made on demand: its saved state, its place in
	 * the notebook, its session; false when it could not be made */
	bool make_page (std::string const& menu_name);
	void add_page_to_notebook (ShellPage*);
	bool _ui_actions_ready = false;
	bool _pages_in_notebook = false;
	void register_page_actions ();
	ShellPage* page_for_contents (Gtk::Widget*) const;
	std::vector<ShellPage*> pages () const;
};

namespace VELMOR_UI_SUPPORT {
/* The text of a DSP load, xrun count and the colour rule of the status row. */
std::string dsp_load_markup (float load, uint32_t xruns, bool engine_freewheeling);
/* The size a clean-up freed, in whole units ("", "kilo", "mega", "giga") of 1000. */
void cleanup_size (uint64_t bytes, uint64_t& value, std::string& unit);
/* The text over the clean-up results (markup). */
std::string cleanup_summary (size_t files, bool deleted, std::string const& dead_folder, uint64_t bytes);
/* The seconds of recording time of a room without limit: the largest
 * duration the session reports, taken as seconds (2 to the power 63). */
constexpr float unlimited_record_seconds = (float) std::numeric_limits<VELMOR::samplecnt_t>::max ();
/* The remaining recording time as markup (caption + value) and tooltip. */
void disk_space_texts (float seconds, bool flac_session, std::string& markup, std::string& tooltip);
/* Writes `html` into a new temporary file made from `templ` (ending in
 * "XXXXXX.html") and opens it in the browser; false when that did not work
 * (reported). */
bool publish_html (std::string const& html, std::string templ);
}

/*
 * Builds the application's GTK actions: named entries that menus, buttons and key bindings can
 * fire, each with a label and, unless it only titles a menu, a handler. The work has two stages.
 * The first creates the groups and the actions served by the application object itself. The second
 * finds those groups again by name and adds the page and editor actions, so it must run after the
 * first. On the way, many actions are also put on shared lists, one per condition such as an open
 * session or a writable one, through which they can be enabled or disabled as a set. Handlers that
 * need a page or the editor look it up when they run and keep no pointer to it.
 */
#include <functional>

#include <gtkmm/toggleaction.h>

#include "zelt/compose.h"

#include "velmor/process/process_thread.h"
#include "velmor/session/location.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/keyboard.h"

#include "config/actions.h"
#include "app/shell/key_editor.h"
#include "config/program.h"
#include "app/shell/shell_pages.h"
#include "app/ui/velmor_ui.h"
#include "scripting/luainstance.h"

#include "editing/editor/public_editor.h"
#include "strips/meters/velmor_meter.h"

using namespace std;
using namespace ActionManager;

namespace {

typedef Glib::RefPtr<Gtk::Action> Act;

// Puts one action on several lists, so a registration and its conditions fit in one statement.
// Each list gets its own counted reference to the same action, not a copy of it. Nothing tests for
// duplicates: registering twice would leave two entries on a list.
void
lists (Act const& act, std::initializer_list<ActionList*> l)
{
	// The braces at a call make an array of pointers to the lists, so push_back here changes the
	// application's own lists.
	for (ActionList* a : l) {
		a->push_back (act);
	}
}

} // namespace

// The call inside differs from this method's name by its capital E. C++ names are case-sensitive,
// so this is no recursion; spelling the inner name in lower case would make it endless.
void
VELMOR_UI::escape ()
{
	Escape ();
}

// The qualified name is needed: an unqualified close_current_dialog () would find this method
// first and call itself without end.
void
VELMOR_UI::close_current_dialog ()
{
	Zedor2ezu::Keyboard::close_current_dialog ();
}

// Does nothing when no session is open. The test is made here as well as through the session list
// the action is on, so a direct call from other code does not depend on the action being disabled.
void
VELMOR_UI::cancel_solo ()
{
	if (_session) {
		_session->cancel_all_solo ();
	}
}

// Bound to "panic" in the MIDI group. Like cancel_solo it tests for a session itself, and is a
// quiet no-op without one.
void
VELMOR_UI::midi_panic ()
{
	if (_session) {
		_session->midi_panic ();
	}
}

// The counterpart of drop_process_buffers: a caller that takes the buffers here gives them back
// there. Neither method tests process_thread, so it must exist before the first call and until
// after the last.
void
VELMOR_UI::get_process_buffers ()
{
	process_thread->get_buffers ();
}

void
VELMOR_UI::drop_process_buffers ()
{
	process_thread->drop_buffers ();
}

// First stage of the set-up. The primary and secondary clocks must exist already, because their
// mode actions bind to the clock objects below. The groups made here are found by name in
// install_dependent_actions, so renaming "Main", "Common" or "Transport" has to be done in both
// places.
void
VELMOR_UI::install_actions ()
{
	// Read once and passed to each group made here. A later change of global_bindings does not
	// reach groups that already exist.
	void* owner = global_bindings;
	// The short names are pointers to the member lists, kept brief because they close nearly every
	// registration below. An action on no list, such as "Open", is not touched when a list is
	// switched and so stays usable with no session.
	ActionList* S = &session_sensitive_actions;
	ActionList* W = &write_sensitive_actions;
	ActionList* R = &rec_sensitive_actions;
	ActionList* T = &transport_sensitive_actions;
	ActionList* RS = &route_selection_sensitive_actions;

	// The local handles only serve the registrations below. The second stage has no access to them
	// and asks for the group by its name.
	Glib::RefPtr<Gtk::ActionGroup> main_actions = create_action_group (owner, X_("Main"));
	// Nearly all entries of this group are registered without a handler: they give a submenu its
	// name and label and have nothing to run.
	Glib::RefPtr<Gtk::ActionGroup> main_menu_actions = create_action_group (owner, X_("Main Menu"));
	/* the action-script slots "script-1" ... "script-32" */
	LuaInstance::instance ()->register_actions ();

	// Escape and the closing of a dialog are on no list, since both have to work before a session
	// is open.
	register_action (main_actions, X_("Escape"), _("Escape (deselect all)"), sigc::mem_fun (*this, &VELMOR_UI::escape));
	register_action (main_actions, X_("close-current-dialog"), _("Close Current Dialog"), sigc::mem_fun (*this, &VELMOR_UI::close_current_dialog));

	register_action (main_menu_actions, X_("Session"), _("Session"));
	// The one title in this group that goes on a list: the whole clean-up submenu follows the
	// write condition, in addition to the lists its entries join in install_editor_actions.
	lists (register_action (main_menu_actions, X_("Cleanup"), _("Clean-up")), { W });
	register_action (main_menu_actions, X_("Sync"), _("Sync"));
	register_action (main_menu_actions, X_("TransportOptions"), _("Options"));
	register_action (main_menu_actions, X_("WindowMenu"), _("Window"));
	register_action (main_menu_actions, X_("MixerMenu"), _("Mixer"));
	register_action (main_menu_actions, X_("EditorMenu"), _("Editor"));
	register_action (main_menu_actions, X_("PrefsMenu"), _("Preferences"));
	register_action (main_menu_actions, X_("RecorderMenu"), _("Recorder"));
	register_action (main_menu_actions, X_("TriggerMenu"), _("Cue Grid"));
	register_action (main_menu_actions, X_("DetachMenu"), _("Detach"));
	register_action (main_menu_actions, X_("Help"), _("Help"));
	register_action (main_menu_actions, X_("KeyMouseActions"), _("Misc. Shortcuts"));
	register_action (main_menu_actions, X_("AudioFileFormat"), _("Audio File Format"));
	register_action (main_menu_actions, X_("AudioFileFormatHeader"), _("File Type"));
	register_action (main_menu_actions, X_("AudioFileFormatData"), _("Sample Format"));
	register_action (main_menu_actions, X_("ControlSurfaces"), _("Control Surfaces"));
	register_action (main_menu_actions, X_("Plugins"), _("Plugins"));
	register_action (main_menu_actions, X_("Metering"), _("Metering"));
	register_action (main_menu_actions, X_("MeteringFallOffRate"), _("Fall Off Rate"));
	register_action (main_menu_actions, X_("MeteringHoldTime"), _("Hold Time"));
	register_action (main_menu_actions, X_("Denormals"), _("Denormal Handling"));

	// An action's handler takes no argument and returns nothing. bind supplies the argument true,
	// and hide_return, outermost, discards the result of start_session_load; without it the slot
	// types would not match.
	register_action (main_actions, X_("New"), _("New..."), sigc::hide_return (sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::start_session_load), true)));
	register_action (main_actions, X_("Open"), _("Open..."), sigc::mem_fun (*this, &VELMOR_UI::open_session));
	register_action (main_actions, X_("Recent"), _("Recent..."), sigc::mem_fun (*this, &VELMOR_UI::open_recent_session));
	lists (register_action (main_actions, X_("Close"), _("Close"), sigc::hide_return (sigc::mem_fun (*this, &VELMOR_UI::close_session))), { S });
	// On three lists: adding a track depends on an open session, on being able to write to it and
	// on the recording state. Leaving one out would keep the action enabled when that condition
	// alone fails.
	lists (register_action (main_actions, X_("AddTrackBus"), _("Add New Track, Bus, VCA or Foldback..."), sigc::mem_fun (*this, &VELMOR_UI::add_route)), { S, W, R });
	// Also on the route selection list, the only action here that is: without selected routes
	// there is nothing to duplicate.
	lists (register_action (main_actions, X_("duplicate-routes"), _("Duplicate Tracks/Busses..."), sigc::mem_fun (*this, &VELMOR_UI::start_duplicate_routes)), { S, W, RS });
	lists (register_action (main_actions, X_("cancel-solo"), _("Cancel Solo"), sigc::mem_fun (*this, &VELMOR_UI::cancel_solo)), { S, W });
	// With S_ the text before the bar is context for the translator and is not displayed, so the
	// label reads "Scripting". Both parts belong to the key in the translation catalogue: changing
	// the context loses the existing translations.
	lists (register_action (main_actions, X_("Scripting"), S_("Session|Scripting")), { S });
	// bind stores its arguments by their own type, so the cast makes it hold a null window pointer
	// of the type the method is declared with instead of a bare nullptr.
	lists (register_action (main_actions, X_("OpenVideo"), _("Open Video..."), sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::add_video), (Gtk::Window*) nullptr)), { S });
	// Starts disabled and is on no list, so opening a session does not enable it: whether there is
	// a video to remove is a separate condition. Adding it to the session list would enable it for
	// sessions without video.
	register_action (main_actions, X_("CloseVideo"), _("Remove Video"), sigc::mem_fun (*this, &VELMOR_UI::remove_video))->set_sensitive (false);
	lists (register_action (main_actions, X_("ExportVideo"), _("Export to Video File..."), sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::export_video), false)), { S });
	// The bound flag separates the two forms of a snapshot: false stays on the current version,
	// true switches to the new one. The quick pair below uses the same convention.
	lists (register_action (main_actions, X_("SnapshotStay"), _("Snapshot (& keep working on current version) ..."), sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::snapshot_session), false)), { S });
	lists (register_action (main_actions, X_("SnapshotSwitch"), _("Snapshot (& switch to new version) ..."), sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::snapshot_session), true)), { S });
	lists (register_action (main_actions, X_("QuickSnapshotStay"), _("Quick Snapshot (& keep working on current version) ..."), sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::quick_snapshot_session), false)), { S });
	// Unlike the other three snapshot actions, this one is on the write list too.
	lists (register_action (main_actions, X_("QuickSnapshotSwitch"), _("Quick Snapshot (& switch to new version) ..."), sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::quick_snapshot_session), true)), { S, W });
	lists (register_action (main_actions, X_("SaveAs"), _("Save Session Copy As..."), sigc::mem_fun (*this, &VELMOR_UI::save_session_as)), { S });
	lists (register_action (main_actions, X_("Archive"), _("Archive..."), sigc::mem_fun (*this, &VELMOR_UI::archive_session)), { S, R });
	lists (register_action (main_actions, X_("Rename"), _("Rename..."), sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::rename_session), false)), { S, W, R });
	lists (register_action (main_actions, X_("SaveTemplate"), _("Create Session Template..."), sigc::mem_fun (*this, &VELMOR_UI::save_template)), { S });
	lists (register_action (main_actions, X_("ManageTemplates"), _("Templates"), sigc::mem_fun (*this, &VELMOR_UI::manage_templates)), { S });
	lists (register_action (main_actions, X_("ExportStrips"), _("Save Mixer Strips..."), sigc::mem_fun (*this, &VELMOR_UI::export_strips)), { S, W, R });
	lists (register_action (main_actions, X_("ImportStrips"), _("Import Mixer Strips..."), sigc::mem_fun (*this, &VELMOR_UI::import_strips)), { S, W, R });
	lists (register_action (main_actions, X_("Metadata"), _("Metadata")), { S });
	lists (register_action (main_actions, X_("EditMetadata"), _("Edit Metadata..."), sigc::mem_fun (*this, &VELMOR_UI::edit_metadata)), { S });
	lists (register_action (main_actions, X_("ImportMetadata"), _("Import Metadata..."), sigc::mem_fun (*this, &VELMOR_UI::import_metadata)), { S });
	lists (register_action (main_actions, X_("Export"), _("Export")), { S });
	lists (register_action (main_actions, X_("RunSessionScripts"), _("Run the Session's Scripts..."), sigc::mem_fun (*this, &VELMOR_UI::run_session_scripts)), { S });
	register_action (main_actions, X_("FlushWastebasket"), _("Flush Wastebasket"), sigc::mem_fun (*this, &VELMOR_UI::flush_trash));
	// A plain function pointer, as KeyEditor::print is called without an object: the shortcuts can
	// be printed when no key editor window has been made.
	lists (register_action (main_actions, X_("PrintKeyBindings"), _("Print Keyboard Shortcuts"), sigc::ptr_fun (&KeyEditor::print)), { W, S });

	// Kept in a member, unlike the other groups here, so the handle outlives this method. The
	// second stage still fetches the group by name, and takes its absence as a sign that this
	// stage has not run.
	common_actions = create_action_group (owner, X_("Common"));
	register_action (common_actions, X_("Quit"), _("Quit"), sigc::mem_fun (*this, &VELMOR_UI::finish));
	register_action (common_actions, X_("Hide"), _("Hide"), sigc::mem_fun (*this, &VELMOR_UI::hide_application));
	register_action (common_actions, X_("show-ui-prefs"), _("Show more UI preferences"), sigc::mem_fun (*this, &VELMOR_UI::show_ui_prefs));
	register_action (common_actions, X_("toggle-meterbridge"), S_("Window|Meterbridge"), sigc::mem_fun (*this, &VELMOR_UI::toggle_meterbridge));
	lists (register_action (common_actions, X_("NewMIDITracer"), _("MIDI Tracer"), sigc::mem_fun (*this, &VELMOR_UI::new_midi_tracer_window)), { S });
	register_action (common_actions, X_("chat"), _("Chat"), sigc::mem_fun (*this, &VELMOR_UI::launch_chat));
	register_action (common_actions, X_("tutorial"), S_("Help|Manual"), sigc::mem_fun (*this, &VELMOR_UI::launch_tutorial));
	register_action (common_actions, X_("reference"), _("Support"), sigc::mem_fun (*this, &VELMOR_UI::launch_reference));
	register_action (common_actions, X_("videos"), _("Videos"), sigc::mem_fun (*this, &VELMOR_UI::launch_videos));
	register_action (common_actions, X_("tracker"), _("Report a Bug"), sigc::mem_fun (*this, &VELMOR_UI::launch_tracker));
	register_action (common_actions, X_("website"), _("Website"), sigc::mem_fun (*this, &VELMOR_UI::launch_website));
	register_action (common_actions, X_("website-dev"), _("Development"), sigc::mem_fun (*this, &VELMOR_UI::launch_website_dev));
	register_action (common_actions, X_("forums"), _("User Forums"), sigc::mem_fun (*this, &VELMOR_UI::launch_forums));
	register_action (common_actions, X_("howto-report"), _("How to Report a Bug"), sigc::mem_fun (*this, &VELMOR_UI::launch_howto_report));
	// bind fills in both arguments, so this handler saves with fixed settings. The string is
	// constructed explicitly to make bind hold a std::string and not a character pointer. Being on
	// the write list, Save is switched off with it, while "SaveAs" depends on the session list
	// alone.
	lists (register_action (common_actions, X_("Save"), _("Save"), sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::save_state), std::string (), false)), { S, W });

	// Created empty and its handle dropped: the group exists from here on, and whatever adds to it
	// has to find it by this name.
	create_action_group (owner, X_("Monitor Section"));

	Glib::RefPtr<Gtk::ActionGroup> transport_actions = create_action_group (owner, X_("Transport"));

	register_action (transport_actions, X_("Transport"), _("Transport"));
	lists (register_action (transport_actions, X_("Stop"), _("Stop"), sigc::mem_fun (*this, &VELMOR_UI::transport_stop)), { S, T });
	lists (register_action (transport_actions, X_("Roll"), _("Roll"), sigc::mem_fun (*this, &VELMOR_UI::transport_roll)), { S, T });
	// toggle_roll gets two flags. The first is true only for "ToggleRollForgetCapture", which
	// throws the take away; the second only for "ToggleRollMaybe", which may continue instead of
	// stopping. The plain start/stop passes false for both. Swapping them would turn a harmless
	// key into one that discards a recording.
	lists (register_action (transport_actions, X_("ToggleRoll"), _("Start/Stop"), sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::toggle_roll), false, false)), { S, T });
	// The same call and label under a second name. A key is assigned to an action, so a second
	// name allows a second key for the same function. The other "alternate-" actions work alike,
	// and a change to one of a pair has to be made to both.
	lists (register_action (transport_actions, X_("alternate-ToggleRoll"), _("Start/Stop"), sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::toggle_roll), false, false)), { S, T });
	lists (register_action (transport_actions, X_("ToggleRollMaybe"), _("Start/Continue/Stop"), sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::toggle_roll), false, true)), { S, T });
	lists (register_action (transport_actions, X_("ToggleRollForgetCapture"), _("Stop and Forget Capture"), sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::toggle_roll), true, false)), { S, T });
	lists (register_action (transport_actions, X_("Loop"), _("Play Loop Range"), sigc::mem_fun (*this, &VELMOR_UI::toggle_session_auto_loop)), { S, T });
	lists (register_action (transport_actions, X_("PlaySelection"), _("Play Selection"), sigc::mem_fun (*this, &VELMOR_UI::transport_play_selection)), { S, T });
	lists (register_action (transport_actions, X_("PlayPreroll"), _("Play w/Preroll"), sigc::mem_fun (*this, &VELMOR_UI::transport_play_preroll)), { S, T });
	lists (register_action (transport_actions, X_("RecordPreroll"), _("Record w/Preroll"), sigc::mem_fun (*this, &VELMOR_UI::transport_rec_preroll)), { S, W });
	lists (register_action (transport_actions, X_("RecordCountIn"), _("Record w/Count-In"), sigc::mem_fun (*this, &VELMOR_UI::transport_rec_count_in)), { S, W });
	// The flag tells arming from starting: false here only enables recording, true in
	// "record-roll" below also sets the transport rolling. That is why "record-roll" and its
	// alternate are on the transport list as well, and this one is not.
	lists (register_action (transport_actions, X_("Record"), _("Enable Record"), sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::transport_record), false)), { S, W });
	lists (register_action (transport_actions, X_("record-roll"), _("Start Recording"), sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::transport_record), true)), { S, W, T });
	lists (register_action (transport_actions, X_("alternate-record-roll"), _("Start Recording"), sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::transport_record), true)), { S, W, T });
	lists (register_action (transport_actions, X_("Rewind"), _("Rewind"), sigc::mem_fun (*this, &VELMOR_UI::transport_rewind)), { S, T });
	lists (register_action (transport_actions, X_("RewindSlow"), _("Rewind (Slow)"), sigc::mem_fun (*this, &VELMOR_UI::transport_rewind)), { S, T });
	lists (register_action (transport_actions, X_("RewindFast"), _("Rewind (Fast)"), sigc::mem_fun (*this, &VELMOR_UI::transport_rewind)), { S, T });
	lists (register_action (transport_actions, X_("Forward"), _("Forward"), sigc::mem_fun (*this, &VELMOR_UI::transport_forward)), { S, T });
	lists (register_action (transport_actions, X_("ForwardSlow"), _("Forward (Slow)"), sigc::mem_fun (*this, &VELMOR_UI::transport_forward)), { S, T });
	lists (register_action (transport_actions, X_("ForwardFast"), _("Forward (Fast)"), sigc::mem_fun (*this, &VELMOR_UI::transport_forward)), { S, T });
	lists (register_action (transport_actions, X_("GotoZero"), _("Go to Zero"), sigc::mem_fun (*this, &VELMOR_UI::transport_goto_zero)), { S, T });
	lists (register_action (transport_actions, X_("GotoStart"), _("Go to Start"), sigc::mem_fun (*this, &VELMOR_UI::transport_goto_start)), { S, T });
	lists (register_action (transport_actions, X_("alternate-GotoStart"), _("Go to Start"), sigc::mem_fun (*this, &VELMOR_UI::transport_goto_start)), { S, T });
	lists (register_action (transport_actions, X_("GotoEnd"), _("Go to End"), sigc::mem_fun (*this, &VELMOR_UI::transport_goto_end)), { S, T });
	lists (register_action (transport_actions, X_("GotoWallClock"), _("Go to Wall Clock"), sigc::mem_fun (*this, &VELMOR_UI::transport_goto_wallclock)), { S, T });
	lists (register_action (transport_actions, X_("numpad-decimal"), _("Begin/End Numpad Marker Jump"), sigc::mem_fun (*this, &VELMOR_UI::transport_numpad_decimal)), { S, T });
	lists (register_action (transport_actions, X_("alternate-numpad-decimal"), _("Begin/End Numpad Marker Jump"), sigc::mem_fun (*this, &VELMOR_UI::transport_numpad_decimal)), { S, T });
	lists (register_action (transport_actions, X_("focus-on-clock"), _("Focus On Clock"), sigc::mem_fun (*this, &VELMOR_UI::focus_on_clock)), { S, T });

	// The ten digit keys share one handler, which receives just the digit. The labels are fixed
	// text and do not control anything: what a digit does, including its use after
	// "numpad-decimal" has begun a marker jump, is decided in transport_numpad_event. A change of
	// meaning there needs its label changed here.
	lists (register_action (transport_actions, X_("numpad-0"), _("Toggle Roll"), sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::transport_numpad_event), 0)), { S, T });
	lists (register_action (transport_actions, X_("numpad-1"), _("Rewind"), sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::transport_numpad_event), 1)), { S, T });
	lists (register_action (transport_actions, X_("numpad-2"), _("Fast Forward"), sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::transport_numpad_event), 2)), { S, T });
	lists (register_action (transport_actions, X_("numpad-3"), _("Record Enable"), sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::transport_numpad_event), 3)), { S, T });
	lists (register_action (transport_actions, X_("numpad-4"), _("Toggle Auto Loop"), sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::transport_numpad_event), 4)), { S, T });
	lists (register_action (transport_actions, X_("numpad-5"), _("Stop Recording & Loop"), sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::transport_numpad_event), 5)), { S, T });
	lists (register_action (transport_actions, X_("numpad-6"), _("Toggle Punch"), sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::transport_numpad_event), 6)), { S, T });
	lists (register_action (transport_actions, X_("numpad-7"), _("Toggle Metronome"), sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::transport_numpad_event), 7)), { S, T });
	lists (register_action (transport_actions, X_("numpad-8"), _("Toggle Auto Return"), sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::transport_numpad_event), 8)), { S, T });
	lists (register_action (transport_actions, X_("numpad-9"), _("Toggle Follow Edits"), sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::transport_numpad_event), 9)), { S, T });

	// One row per display mode: the end of the action's name, its label and the value handed to
	// the clock.
	struct ClockMode {
		const char* suffix;
		const char* label;
		AudioClock::Mode mode;
	};
	// N_ only marks the labels for the translation catalogue; the text stays English in the table
	// and is translated by _() at registration. Using _() on a variable without marking the
	// literals would leave them out of the catalogue.
	const ClockMode modes[] = {
		{ "timecode", N_("Timecode"), AudioClock::Timecode },
		{ "bbt", N_("Bars & Beats"), AudioClock::BBT },
		{ "minsec", N_("Minutes & Seconds"), AudioClock::MinSec },
		{ "seconds", N_("Seconds"), AudioClock::Seconds },
		{ "samples", N_("Samples"), AudioClock::Samples },
	};
	// Two clocks times five modes make ten actions. Both pointers are dereferenced when the slots
	// are made, so neither may be null here.
	for (MainClock* clock : { primary_clock, secondary_clock }) {
		// For example, the secondary clock and the "bbt" row give "secondary-clock-bbt". Saved key
		// bindings and menus refer to such composed names, so a suffix is not free to change.
		const char* prefix = (clock == primary_clock) ? "primary" : "secondary";
		for (auto const& m : modes) {
			// bind copies the mode into the slot, so the local table may vanish when this method
			// returns. The clock itself is held by reference, not copied.
			lists (register_action (transport_actions, string_compose ("%1-clock-%2", prefix, m.suffix), _(m.label),
			                        sigc::bind (sigc::mem_fun (*clock, &AudioClock::set_mode), m.mode)),
			       { S });
		}
	}

	// One handle, reused for the toggles that need a short label: each is registered, given its
	// short text and put on its lists before the next replaces it.
	Glib::RefPtr<Gtk::Action> act;
	// A GTK toggle action runs its handler whenever its state changes, also when code sets it and
	// not just on a click. The handler gets no argument, so it has to read the new state from the
	// action.
	act = register_toggle_action (transport_actions, X_("SessionMonitorIn"), _("All Input"), sigc::mem_fun (*this, &VELMOR_UI::toggle_session_monitoring_in));
	act->set_short_label (_("All In"));
	lists (act, { S });
	act = register_toggle_action (transport_actions, X_("SessionMonitorDisk"), _("All Disk"), sigc::mem_fun (*this, &VELMOR_UI::toggle_session_monitoring_disk));
	act->set_short_label (_("All Disk"));
	lists (act, { S });
	act = register_toggle_action (transport_actions, X_("TogglePunchIn"), _("Punch In"), sigc::mem_fun (*this, &VELMOR_UI::punch_in_action_toggled));
	// "In" alone is ambiguous for a translator; the context before the bar says which one is
	// meant. Only "In" is shown.
	act->set_short_label (S_("Punch|In"));
	lists (act, { S, T });
	act = register_toggle_action (transport_actions, X_("TogglePunchOut"), _("Punch Out"), sigc::mem_fun (*this, &VELMOR_UI::punch_out_action_toggled));
	act->set_short_label (S_("Punch|Out"));
	lists (act, { S, T });
	act = register_toggle_action (transport_actions, X_("TogglePunch"), _("Punch In/Out"), sigc::mem_fun (*this, &VELMOR_UI::punch_action_toggled));
	act->set_short_label (_("In/Out"));
	lists (act, { S, T });
	lists (register_toggle_action (transport_actions, X_("ToggleClick"), _("Click"), sigc::mem_fun (*this, &VELMOR_UI::click_action_toggled)), { S, T });
	lists (register_toggle_action (transport_actions, X_("ToggleClickOnRec"), _("Click when Recording"), sigc::mem_fun (*this, &VELMOR_UI::click_on_rec_action_toggled)), { S, T });
	lists (register_toggle_action (transport_actions, X_("ToggleAutoInput"), _("Auto Input"), sigc::mem_fun (*this, &VELMOR_UI::auto_input_action_toggled)), { S, T });
	lists (register_toggle_action (transport_actions, X_("ToggleAutoPlay"), _("Auto Play"), sigc::mem_fun (*this, &VELMOR_UI::auto_play_action_toggled)), { S, T });
	lists (register_toggle_action (transport_actions, X_("ToggleAutoReturn"), _("Auto Return"), sigc::mem_fun (*this, &VELMOR_UI::auto_return_action_toggled)), { S, T });
	lists (register_toggle_action (transport_actions, X_("ToggleFollowEdits"), _("Follow Range"), sigc::mem_fun (*this, &VELMOR_UI::follow_edits_action_toggled)), { S, T });

	// The label is worded in the negative, so a tick reads as compensation being off. The
	// look-ahead action below is worded the same way; keep this in mind when matching the state of
	// either to a setting.
	lists (register_toggle_action (main_actions, X_("ToggleLatencyCompensation"), _("Disable Latency Compensation"), sigc::mem_fun (*this, &VELMOR_UI::toggle_latency_switch)), { S });
	lists (register_toggle_action (main_actions, X_("TogglePraxelLookahead"), _("Disable Praxel Gate/Limiter Lookahead"), sigc::mem_fun (*this, &VELMOR_UI::toggle_praxel_lookahead)), { S });
	// Registered as a toggle, but the handler ignores the state: turning it on and turning it off
	// both reset the peaks, so each activation counts.
	lists (register_toggle_action (main_actions, X_("ResetAllPeakDisplays"), _("Reset Mixer Meter Peaks"), [] () { VelmorMeter::ResetAllPeakDisplays (); }), { S });
	lists (register_toggle_action (main_actions, X_("ResetMeterPeakHold"), _("Reset All Meter Peak Hold"), [] () {
		       VelmorMeter::ResetAllPeakDisplays ();
		       // Nothing here registers this action, so it is looked up at the moment of use. The
		       // last argument, false, makes a missing action an acceptable result, and the test
		       // then skips it; the mixer's peaks have been reset by then in either case.
		       if (Glib::RefPtr<Gtk::Action> a = get_action (X_("Recorder"), X_("reset-input-peak-hold"), false)) {
			       a->activate ();
		       }
	       }),
	       { S });
	lists (register_action (main_actions, X_("MonitorMenu"), _("Monitor Section")), { S });

	lists (register_toggle_action (transport_actions, X_("ToggleVideoSync"), _("Sync Startup to Video"), sigc::mem_fun (*this, &VELMOR_UI::toggle_video_sync)), { S });
	lists (register_toggle_action (transport_actions, X_("ToggleTimeMaster"), _("Time Master"), sigc::mem_fun (*this, &VELMOR_UI::toggle_time_master)), { S });
	lists (register_toggle_action (transport_actions, X_("ToggleExternalSync"), _("Use External Positional Sync Source"), sigc::mem_fun (*this, &VELMOR_UI::toggle_external_sync)), { S });

	// Names and labels count from 1, the handler from 0: i = 1 gives "ToggleRecordEnableTrack1"
	// with argument 0, and i = 32 gives argument 31. The cast makes bind store the 16-bit type and
	// not an int.
	for (int i = 1; i <= 32; ++i) {
		lists (register_action (common_actions, string_compose ("ToggleRecordEnableTrack%1", i),
		                        string_compose (_("Toggle Record Enable Track %1"), i),
		                        sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::toggle_record_enable), (uint16_t) (i - 1))),
		       { S });
	}

	// These two are created and added with gtkmm directly instead of through register_action, so
	// they are on no list. The handlers test Config on each run, because the settings object may
	// not exist when the action fires.
	Glib::RefPtr<Gtk::ActionGroup> shuttle_actions = create_action_group (owner, X_("ShuttleActions"));
	shuttle_actions->add (Gtk::Action::create (X_("SetShuttleUnitsPercentage"), _("Percentage"), ""),
	                      [] () { if (VELMOR::Config) VELMOR::Config->set_shuttle_units (VELMOR::Percentage); });
	shuttle_actions->add (Gtk::Action::create (X_("SetShuttleUnitsSemitones"), _("Semitones"), ""),
	                      [] () { if (VELMOR::Config) VELMOR::Config->set_shuttle_units (VELMOR::Semitones); });

	Glib::RefPtr<Gtk::ActionGroup> option_actions = create_action_group (owner, X_("Options"));
	lists (register_toggle_action (option_actions, X_("SendMTC"), _("Send MTC"), sigc::mem_fun (*this, &VELMOR_UI::toggle_send_mtc)), { S });
	lists (register_toggle_action (option_actions, X_("SendMMC"), _("Send MMC"), sigc::mem_fun (*this, &VELMOR_UI::toggle_send_mmc)), { S });
	lists (register_toggle_action (option_actions, X_("UseMMC"), _("Use MMC"), sigc::mem_fun (*this, &VELMOR_UI::toggle_use_mmc)), { S });
	lists (register_toggle_action (option_actions, X_("SendMidiClock"), _("Send MIDI Clock"), sigc::mem_fun (*this, &VELMOR_UI::toggle_send_midi_clock)), { S });

	Glib::RefPtr<Gtk::ActionGroup> midi_actions = create_action_group (owner, X_("MIDI"));
	// Panic is on the transport list too, so it is switched with the transport controls as well as
	// with the session.
	lists (register_action (midi_actions, X_("panic"), _("Panic (Send MIDI all-notes-off)"), sigc::mem_fun (*this, &VELMOR_UI::midi_panic)), { S, T });
}

// Second stage, to be called after install_actions. It adds to groups made there and creates none.
// Its own page actions go on no list, so pages can be shown, hidden and detached without a
// session.
void
VELMOR_UI::install_dependent_actions ()
{
	Glib::RefPtr<Gtk::ActionGroup> common = get_action_group (X_("Common"));
	// Without "Common" there is nowhere to put the page actions: it returns quietly, with no
	// message, and none of the actions below exist.
	if (!common) {
		return;
	}

	Glib::RefPtr<Gtk::ActionGroup> main_actions = get_action_group (X_("Main"));
	Glib::RefPtr<Gtk::ActionGroup> transport_actions = get_action_group (X_("Transport"));
	// The editor actions spread over all three groups, so they are installed together or not at
	// all. The page actions further down need just "Common" and are registered either way.
	if (main_actions && transport_actions) {
		install_editor_actions (main_actions, common, transport_actions);
	}

	/* the pages are looked up when an action runs: a page not made yet is
	 * made then */
	const char* const words[] = { "editor", "mixer", "preferences", "recorder", "trigger" };
	// Turns a method that takes a page into a handler that takes nothing. on_page
	// (&VELMOR_UI::hide_tabbable, "mixer") gives a closure that calls hide_tabbable (page_by_name
	// ("mixer")) on each run. The word is captured as a string copy, since the parameter is gone
	// by the time the action fires.
	auto on_page = [this] (void (VELMOR_UI::*fn) (VelmorWidgets::Tabbable*), std::string const& word) {
		return [this, fn, word] () { (this->*fn) (page_by_name (word)); };
	};

	// Does the same as "show-preferences" below; it exists for its label, which names the page,
	// where the other just says "Show".
	register_action (common, X_("menu-show-preferences"), _("Preferences"), on_page (&VELMOR_UI::show_tabbable, "preferences"));
	// Each word serves twice, in the action's name and as the key for page_by_name: "trigger"
	// gives "hide-trigger" and finds the page "trigger". Altering a word therefore changes five
	// action names and the lookup at once, and it must remain a name page_by_name knows.
	for (const char* w : words) {
		register_action (common, string_compose ("hide-%1", w), _("Hide"), on_page (&VELMOR_UI::hide_tabbable, w));
	}
	for (const char* w : words) {
		register_action (common, string_compose ("attach-%1", w), _("Attach"), on_page (&VELMOR_UI::attach_tabbable, w));
	}
	for (const char* w : words) {
		register_action (common, string_compose ("detach-%1", w), _("Detach"), on_page (&VELMOR_UI::detach_tabbable, w));
	}
	// The show actions are written out and not looped over because their labels differ: the
	// "trigger" page, for instance, is called "Cues" for the user.
	register_action (common, X_("show-editor"), _("Show Editor"), on_page (&VELMOR_UI::show_tabbable, "editor"));
	register_action (common, X_("show-mixer"), _("Show Mixer"), on_page (&VELMOR_UI::show_tabbable, "mixer"));
	register_action (common, X_("show-preferences"), _("Show"), on_page (&VELMOR_UI::show_tabbable, "preferences"));
	register_action (common, X_("show-recorder"), _("Show Recorder"), on_page (&VELMOR_UI::show_tabbable, "recorder"));
	register_action (common, X_("show-trigger"), _("Show Cues"), on_page (&VELMOR_UI::show_tabbable, "trigger"));
	// Two families with similar names: "change-editor-visibility" goes to the handler for buttons,
	// "key-change-editor-visibility" to the one for keys. Binding a key to the first would give it
	// the button's behaviour.
	for (const char* w : words) {
		register_action (common, string_compose ("change-%1-visibility", w), _("Change"), on_page (&VELMOR_UI::button_change_tabbable_visibility, w));
	}
	for (const char* w : words) {
		register_action (common, string_compose ("key-change-%1-visibility", w), _("Change"), on_page (&VELMOR_UI::key_change_tabbable_visibility, w));
	}
	// Previous means a step up through the tabs, next a step down.
	register_action (common, X_("previous-tab"), _("Previous Tab"), sigc::mem_fun (*this, &VELMOR_UI::step_up_through_tabs));
	register_action (common, X_("next-tab"), _("Next Tab"), sigc::mem_fun (*this, &VELMOR_UI::step_down_through_tabs));
	register_action (common, X_("toggle-editor-and-mixer"), _("Toggle Editor & Mixer"), sigc::mem_fun (*this, &VELMOR_UI::toggle_editor_and_mixer));
	register_toggle_action (common, X_("ToggleMaximalEditor"), _("Maximise Editor Space"), sigc::mem_fun (*this, &VELMOR_UI::toggle_editing_space));
	register_toggle_action (common, X_("ToggleMaximalMixer"), _("Maximise Mixer Space"), sigc::mem_fun (*this, &VELMOR_UI::toggle_mixer_space));
}

// Registers the actions whose work is mostly done by the editor, in groups the caller has already
// found to exist. The groups come as counted handles passed by value, so additions go to the
// shared groups. Two local helpers carry the pattern: ed wraps the work, reg registers it and
// fills the lists.
void
VELMOR_UI::install_editor_actions (Glib::RefPtr<Gtk::ActionGroup> main_actions, Glib::RefPtr<Gtk::ActionGroup> common,
                                   Glib::RefPtr<Gtk::ActionGroup> transport_actions)
{
	ActionList* S = &session_sensitive_actions;
	ActionList* W = &write_sensitive_actions;
	ActionList* T = &transport_sensitive_actions;

	// The marker jumps below pass plain numbers as flag sets. C++ does not convert an int to an
	// enum by itself, so each is cast with F (...).
	typedef VELMOR::Location::Flags F;
	/* the editor is looked up when the action runs: it goes away before the actions do */
	auto ed = [this] (std::function<void (PublicEditor&)> f) {
		// f is captured by copy: it is a parameter of ed and gone once ed returns, while the
		// closure lives as long as the action.
		return [this, f] () {
			// With no editor the action quietly does nothing. The member is read afresh on each
			// run, so an editor made after registration is found too.
			if (editor) {
				f (*editor);
			}
		};
	};
	// The slot parameter lets one helper take both the closures from ed and the mem_fun handlers.
	// reg returns nothing and takes the name as a character pointer, so an action whose handle is
	// needed afterwards, or whose name is composed as a string, calls register_action directly.
	auto reg = [] (Glib::RefPtr<Gtk::ActionGroup> g, const char* name, std::string const& label, sigc::slot<void> const& sl,
	               std::initializer_list<ActionList*> l) {
		lists (register_action (g, name, label, sl), l);
	};

	/* an outside transport master drives the transport: rolling is its business */
	reg (transport_actions, X_("TransitionToRoll"), _("Transition to Roll"), ed ([this] (PublicEditor& e) { if (!transport_master_in_charge ()) e.transition_to_rolling (true); }), { S, T });
	// The flag is the direction: true rolls forward in the action above, false in reverse here.
	// The transport master is asked at each run, because it can take charge after the action was
	// registered.
	reg (transport_actions, X_("TransitionToReverse"), _("Transition to Reverse"), ed ([this] (PublicEditor& e) { if (!transport_master_in_charge ()) e.transition_to_rolling (false); }), { S, T });
	reg (common, X_("jump-backward-to-mark"), _("Jump to Previous Mark"), ed ([] (PublicEditor& e) { e.jump_backward_to_mark (); }), { S });
	reg (common, X_("jump-forward-to-mark"), _("Jump to Next Mark"), ed ([] (PublicEditor& e) { e.jump_forward_to_mark (); }), { S });
	// The jumps by kind take three flag sets, and it matters which position a value is in: the
	// location and arrangement jumps fill the third, the range jumps the first. Each backward
	// action must use the same sets as its forward partner, or the two keys would step through
	// different markers.
	reg (common, X_("jump-backward-to-location-mark"), _("Jump to Previous Location Mark"), ed ([] (PublicEditor& e) { e.jump_backward_to_mark_flagged (F (0), F (0), F (0x1)); }), { S });
	reg (common, X_("jump-forward-to-location-mark"), _("Jump to Next Location Mark"), ed ([] (PublicEditor& e) { e.jump_forward_to_mark_flagged (F (0), F (0), F (0x1)); }), { S });
	reg (common, X_("jump-backward-to-range"), _("Jump to Previous Range"), ed ([] (PublicEditor& e) { e.jump_backward_to_mark_flagged (F (0x60), F (0), F (0)); }), { S });
	reg (common, X_("jump-forward-to-range"), _("Jump to Next Range"), ed ([] (PublicEditor& e) { e.jump_forward_to_mark_flagged (F (0x60), F (0), F (0)); }), { S });
	// 0x1001 contains the bit 0x1 that the location jumps pass, plus one more, in the same third
	// position.
	reg (common, X_("jump-backward-to-section-mark"), _("Jump to Previous Arrangement Mark"), ed ([] (PublicEditor& e) { e.jump_backward_to_mark_flagged (F (0), F (0), F (0x1001)); }), { S });
	reg (common, X_("jump-forward-to-section-mark"), _("Jump to Next Arrangement Mark"), ed ([] (PublicEditor& e) { e.jump_forward_to_mark_flagged (F (0), F (0), F (0x1001)); }), { S });

	// Marks are numbered from 1 for the user and from 0 for the editor: "goto-mark-1" asks for
	// marker 0, "goto-mark-9" for marker 8.
	for (int n = 1; n <= 9; ++n) {
		// n is captured by value, so each action keeps its own number; by reference, all nine
		// would refer to a loop variable that no longer exists.
		lists (register_action (transport_actions, string_compose (X_("goto-mark-%1"), n), string_compose (_("Locate to Mark %1"), n),
		                        ed ([n] (PublicEditor& e) { e.goto_nth_marker (n - 1); })),
		       { S });
	}

	// True jumps to the start of the loop, false to its end.
	reg (common, X_("jump-to-loop-start"), _("Jump to Loop Start"), ed ([] (PublicEditor& e) { e.jump_to_loop_marker (true); }), { S });
	reg (common, X_("jump-to-loop-end"), _("Jump to Loop End"), ed ([] (PublicEditor& e) { e.jump_to_loop_marker (false); }), { S });
	reg (common, X_("addExistingAudioFiles"), _("Import Audio/MIDI files..."), ed ([] (PublicEditor& e) { e.external_audio_dialog (); }), { S, W });
	reg (main_actions, X_("StemExport"), _("Stem export..."), ed ([] (PublicEditor& e) { e.stem_export (); }), { S });
	reg (main_actions, X_("QuickExport"), _("Quick Audio Export..."), ed ([] (PublicEditor& e) { e.quick_export (); }), { S });
	/* enabled by the mixer for sessions that can be exported immersively */
	register_action (main_actions, X_("SurroundExport"), _("Export Immersive (ADM)"), ed ([] (PublicEditor& e) { e.surround_export (); }))->set_sensitive (false);
	reg (main_actions, X_("ExportAudio"), _("Export to Audio File(s)..."), ed ([] (PublicEditor& e) { e.export_audio (); }), { S });
	// This one and "CleanupPeakFiles" call the application object directly, so they are not
	// wrapped in ed and run even when there is no editor. The clean-up of regions between them is
	// the editor's work and does need one.
	reg (main_actions, X_("CleanupUnusedSources"), _("Clean-up Unused Sources..."), sigc::mem_fun (*this, &VELMOR_UI::cleanup), { S, W });
	reg (main_actions, X_("CleanupUnusedRegions"), _("Clean-up Unused Regions..."), ed ([] (PublicEditor& e) { e.cleanup_regions (); }), { S, W });
	reg (main_actions, X_("CleanupPeakFiles"), _("Rebuild Peak Files"), sigc::mem_fun (*this, &VELMOR_UI::cleanup_peakfiles), { S, W });
	// Second names for the two mark jumps near the top, with the arguments unchanged, so that
	// another key can be given to each.
	reg (common, X_("alternate-jump-forward-to-mark"), _("Jump to Next Mark"), ed ([] (PublicEditor& e) { e.jump_forward_to_mark (); }), { S });
	reg (common, X_("alternate-jump-backward-to-mark"), _("Jump to Previous Mark"), ed ([] (PublicEditor& e) { e.jump_backward_to_mark (); }), { S });
	reg (common, X_("set-session-start-from-playhead"), _("Set Session Start from Playhead"), ed ([] (PublicEditor& e) { e.set_session_start_from_playhead (); }), { S });
	reg (common, X_("set-session-end-from-playhead"), _("Set Session End from Playhead"), ed ([] (PublicEditor& e) { e.set_session_end_from_playhead (); }), { S });
	reg (common, X_("toggle-location-at-playhead"), _("Toggle Mark at Playhead"), ed ([] (PublicEditor& e) { e.toggle_location_at_playhead_cursor (); }), { S });
	reg (common, X_("add-location-from-playhead"), _("Add Mark from Playhead"), ed ([] (PublicEditor& e) { e.add_location_from_playhead_cursor (); }), { S });
	reg (common, X_("alternate-add-location-from-playhead"), _("Add Mark from Playhead"), ed ([] (PublicEditor& e) { e.add_location_from_playhead_cursor (); }), { S });
	reg (common, X_("remove-location-from-playhead"), _("Remove Mark at Playhead"), ed ([] (PublicEditor& e) { e.remove_location_at_playhead_cursor (); }), { S });
	reg (common, X_("alternate-remove-location-from-playhead"), _("Remove Mark at Playhead"), ed ([] (PublicEditor& e) { e.remove_location_at_playhead_cursor (); }), { S });
	reg (common, X_("add-section-from-playhead"), _("Add Arrangement Mark at Playhead"), ed ([] (PublicEditor& e) { e.add_section_from_playhead (); }), { S });
	reg (common, X_("add-bbt-from-playhead"), _("Add BBT Marker from Playhead"), ed ([] (PublicEditor& e) { e.add_bbt_marker_at_playhead_cursor (); }), { S });
	// The two flags choose what moves: (true, false) is the nudge of what comes next, (false,
	// true) the nudge of the playhead. The method, forward or backward, gives the direction.
	reg (common, X_("nudge-next-forward"), _("Nudge Next Later"), ed ([] (PublicEditor& e) { e.nudge_forward (true, false); }), { S });
	reg (common, X_("nudge-next-backward"), _("Nudge Next Earlier"), ed ([] (PublicEditor& e) { e.nudge_backward (true, false); }), { S });
	reg (common, X_("nudge-playhead-forward"), _("Nudge Playhead Forward"), ed ([] (PublicEditor& e) { e.nudge_forward (false, true); }), { S });
	reg (common, X_("nudge-playhead-backward"), _("Nudge Playhead Backward"), ed ([] (PublicEditor& e) { e.nudge_backward (false, true); }), { S });
	reg (common, X_("playhead-forward-to-grid"), _("Playhead to Next Grid"), ed ([] (PublicEditor& e) { e.playhead_forward_to_grid (); }), { S });
	reg (common, X_("playhead-backward-to-grid"), _("Playhead to Previous Grid"), ed ([] (PublicEditor& e) { e.playhead_backward_to_grid (); }), { S });
	// A range is made by two actions, begin and finish. This pair ignores the mouse when it picks
	// its point, while "start-range" and "finish-range" below ignore nothing. Both halves of a
	// pair must pass the same choice, or the two ends would be measured by different rules.
	reg (common, X_("start-range-from-playhead"), _("Start Range from Playhead"), ed ([] (PublicEditor& e) { e.keyboard_selection_begin (Editing::EDIT_IGNORE_MOUSE); }), { S });
	reg (common, X_("finish-range-from-playhead"), _("Finish Range from Playhead"), ed ([] (PublicEditor& e) { e.keyboard_selection_finish (false, Editing::EDIT_IGNORE_MOUSE); }), { S });
	reg (common, X_("start-range"), _("Start Range"), ed ([] (PublicEditor& e) { e.keyboard_selection_begin (Editing::EDIT_IGNORE_NONE); }), { S });
	reg (common, X_("finish-range"), _("Finish Range"), ed ([] (PublicEditor& e) { e.keyboard_selection_finish (false, Editing::EDIT_IGNORE_NONE); }), { S });
	// The punch and loop ranges are set one end at a time from the edit point, not from the
	// playhead as the session start and end are above.
	reg (common, X_("start-punch-range"), _("Start Punch Range"), ed ([] (PublicEditor& e) { e.set_punch_start_from_edit_point (); }), { S });
	reg (common, X_("finish-punch-range"), _("Finish Punch Range"), ed ([] (PublicEditor& e) { e.set_punch_end_from_edit_point (); }), { S });
	reg (common, X_("start-loop-range"), _("Start Loop Range"), ed ([] (PublicEditor& e) { e.set_loop_start_from_edit_point (); }), { S });
	reg (common, X_("finish-loop-range"), _("Finish Loop Range"), ed ([] (PublicEditor& e) { e.set_loop_end_from_edit_point (); }), { S });
	// The same calls as "start-range" and "finish-range"; here the prefix for a second name is
	// "alt-", not "alternate-", so a search for the longer one misses this pair.
	reg (common, X_("alt-start-range"), _("Start Range"), ed ([] (PublicEditor& e) { e.keyboard_selection_begin (Editing::EDIT_IGNORE_NONE); }), { S });
	reg (common, X_("alt-finish-range"), _("Finish Range"), ed ([] (PublicEditor& e) { e.keyboard_selection_finish (false, Editing::EDIT_IGNORE_NONE); }), { S });
	reg (common, X_("select-all-visible-lanes"), _("Select All Visible Lanes"), ed ([] (PublicEditor& e) { e.select_all_visible_lanes (); }), { S });
	reg (common, X_("select-all-tracks"), _("Select All Tracks"), ed ([] (PublicEditor& e) { e.select_all_tracks (); }), { S });
	reg (common, X_("deselect-all"), _("Deselect All"), ed ([] (PublicEditor& e) { e.deselect_all (); }), { S });
	reg (common, X_("invert-selection"), _("Invert Selection"), ed ([] (PublicEditor& e) { e.invert_selection (); }), { S });
	// The only action at this end of the list that goes to the "Transport" group: it plays, so it
	// is on the transport list as well.
	reg (transport_actions, X_("solo-selection"), _("Solo Selection"), ed ([] (PublicEditor& e) { e.play_solo_selection (true); }), { S, T });
}

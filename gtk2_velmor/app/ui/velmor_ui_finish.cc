#include <cstdlib>

#include <glibmm/main.h>
#include <glibmm/timer.h>
#include <gtk/gtk.h>
#include <gtkmm/dialog.h>
#include <gtkmm/window.h>

#include "zelt/compose.h"
#include "zelt/pthread_utils.h"
#include "zelt/transmitter.h"

#include "zedor2ezu/application.h"
#include "zedor2ezu/group_makers.h"

#include "velmor/control/automation_watch.h"
#include "velmor/process/process_thread.h"
#include "velmor/backend/audioengine.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/session.h"

#include "config/gui_object_state.h"
#include "editing/regions/region_ui_settings.h"
#include "app_hooks/gui_shell.h"
#include "config/ui_config.h"
#include "app/support/screensaver.h"
#include "pages/meterbridge.h"
#include "video/video_timeline.h"
#include "pages/midi_tracer.h"
#include "pages/recorder_ui.h"
#include "plugins/selector/instrument_selector.h"
#include "windows/velmor_message_dialog.h"

#include "app/shell/key_editor.h"
#include "app/shell/keyboard.h"
#include "program/program.h"
#include "app/shell/shell_pages.h"
#include "app/ui/velmor_ui.h"

#include "dialogs/routes/duplicate_route_dialog.h"
#include "editing/editor/public_editor.h"

using namespace std;

void
VELMOR_UI::queue_finish ()
{
	Glib::signal_idle ().connect (sigc::mem_fun (*this, &VELMOR_UI::idle_finish), Glib::PRIORITY_DEFAULT_IDLE);
}

namespace {

/* Every dialog that waits for an answer in a loop of its own (a run dialog
 * is modal while it runs) goes, as if the user had closed it; its loop ends
 * and hands its caller "no answer". */
void
close_waiting_dialogs ()
{
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		Gtk::Dialog* d = dynamic_cast<Gtk::Dialog*> (w);
		if (d && d->get_visible () && d->get_modal ()) {
			d->hide ();
		}
	}
}

} // namespace

bool
VELMOR_UI::idle_finish ()
{
	if (g_main_depth () > 1) {
		/* A quit (a termination signal, or the user's) while a dialog waits
		 * for an answer, or while a long task keeps the windows alive:
		 * quitting from inside that loop would pull the session from under
		 * its caller. The dialogs go; the quit runs once the program is back
		 * in its main loop. */
		defer_finish ();
		return false;
	}
	_quit_deferred_since = 0;
	finish ();
	return false;
}

void
VELMOR_UI::defer_finish ()
{
	if (_quit_deferred_since == 0) {
		_quit_deferred_since = ZELT::get_microseconds ();
	}
	close_waiting_dialogs ();
	Glib::signal_timeout ().connect (sigc::mem_fun (*this, &VELMOR_UI::idle_finish), 50);
}

bool
VELMOR_UI::quit_waits_for_copy_too_long () const
{
	/* what a copy under way is given to end once a quit was asked */
	return _quit_deferred_since != 0 && ZELT::get_microseconds () - _quit_deferred_since > 10 * 1000000;
}

void
VELMOR_UI::fail_and_quit (std::string const& message)
{
	/* A failure after the main loop started: tell the user, then leave the
	 * loop; the process ends with a non-zero status. */
	ZELT::error << message << endmsg;
	if (_exit_status == 0) {
		_exit_status = 1;
	}
	hide_splash ();
	if (!getenv ("PRAXEL_NO_FAILURE_DIALOGS")) {
		VelmorMessageDialog msg (message, false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
		msg.run ();
	}
	Glib::signal_idle ().connect_once ([this] () { quit (); });
}

void
VELMOR_UI::finish ()
{
	if (g_main_depth () > 1) {
		/* the quit key in a dialog, or in the window of a copy under way */
		if (_quit_deferred_since == 0) {
			defer_finish ();
		}
		return;
	}

	bool delete_unnamed_session = false;

	if (_session && video_timeline) {
		video_timeline->sync_session_state ();
	}

	const bool by_signal = Zedor2ezu::Application::instance ()->quit_requested_by_signal ();
	if (_session && by_signal) {
		/* A termination signal: nobody may be at the screen to answer. A take
		 * under way ends as a stop ends it, and what is not saved goes into
		 * the pending state, which the next start offers to recover. */
		if (!_session->transport_stopped ()) {
			_session->request_stop ();
			for (int i = 0; i < 500 && (!_session->transport_stopped () || _session->capture_in_progress ()); ++i) {
				Glib::usleep (10000);
			}
		}
		if (_session->dirty () || _session->unnamed ()) {
			if (_session->save_state ("", true)) {
				ZELT::error << string_compose (_("The session could not be saved for recovery before quitting: %1"), last_save_failure ()) << endmsg;
			}
		}
		second_connection.disconnect ();
		point_one_second_connection.disconnect ();
	} else if (_session) {
		const bool unnamed = _session->unnamed ();

		if (unnamed || _session->dirty ()) {
			std::vector<std::string> actions;
			actions.push_back (_("Don't quit"));
			if (unnamed) {
				actions.push_back (_("Discard session"));
				actions.push_back (_("Name session and quit"));
			} else {
				actions.push_back (_("Just quit"));
				actions.push_back (_("Save and quit"));
			}

			switch (ask_about_saving_session (actions)) {
				case -1:
					return;
				case 1:
					if (unnamed) {
						rename_session (true);
					}
					if (save_state_canfail ("", false)) {
						VelmorMessageDialog msg (main_window,
						                         string_compose (_("%1 was unable to save your session: %2.\n\n"
						                                           "If you still wish to quit, please use the\n\n"
						                                           "\"Just quit\" option."),
						                                         PROGRAM_NAME, last_save_failure ()));
						msg.run ();
						return;
					}
					break;
				case 0:
					if (unnamed) {
						delete_unnamed_session = true;
					}
					break;
				default:
					break;
			}
		}

		second_connection.disconnect ();
		point_one_second_connection.disconnect ();
	}

	_finishing = true;

	save_velmor_state ();

	if (WM::ProxyBase* ke = proxy ("key-editor")) {
		if (KeyEditor* k = dynamic_cast<KeyEditor*> (ke->get (false))) {
			k->disconnect ();
		}
	}

	CloseAllDialogs ();

	if (_session) {
		if (delete_unnamed_session) {
			ask_about_scratch_deletion ();
		}
		_session->set_clean ();
		stop_clocking ();
		blink_connection.disconnect ();
		VELMOR::Session* s = _session;
		_session = nullptr;
		_session_connections.drop_connections ();
		VELMOR::AutomationWatch::instance ()->set_session (nullptr);
		delete s;
	}

	/* the video timeline belongs to its own part of the program */
	video_timeline = nullptr;

	stop_video_server (false);

	halt_connection.disconnect ();

	if (VELMOR::AudioEngine::instance ()) {
		VELMOR::AudioEngine::instance ()->stop (false);
	}

	quit ();
}

bool
VELMOR_UI::configure_handler (GdkEventConfigure*)
{
	/* Every move or resize counts, the first one too: the state is saved
	 * half a second after the last one. */
	last_configure_time = ZELT::get_microseconds ();
	if (!_configure_pending) {
		_configure_pending = true;
		_configure_timeout_connection = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &VELMOR_UI::configure_timeout), 100);
	}
	return false;
}

bool
VELMOR_UI::configure_timeout ()
{
	if (ZELT::get_microseconds () - last_configure_time < 500000) {
		return true;
	}
	_configure_pending = false;
	save_velmor_state ();
	return false;
}

void
VELMOR_UI::gui_idle_handler ()
{
	/* never a blocking iteration: what made the toolkit report pending
	 * events may be gone by the time the iteration looks, and a blocking one
	 * would then wait for the next event */
	int timeout = 30;
	while (gtk_events_pending () && --timeout) {
		gtk_main_iteration_do (false);
	}
}

VELMOR_UI::~VELMOR_UI ()
{
	/* A plug-in scan still under way tells this event loop's windows of its
	 * progress and its end: it is cancelled and waited for before they and
	 * the loop go (a quit in the first seconds of a first start meets one). */
	VELMOR::PluginManager::instance ().end_scan ();

	UIConfiguration::instance ().save_state ();

	ShellSupport::inhibit_screensaver (false);

	stop_video_server (false);

	/* the recording page's rows listen to the engine's ports: they go first */
	if (RecorderUI* r = dynamic_cast<RecorderUI*> (recorder_page)) {
		r->cleanup ();
	}

	/* instrument choices still open let go of the plug-ins they list before
	 * the plug-in manager and the engine go */
	InstrumentSelector::DropPluginInfoPtr ();

	if (getenv ("VELMOR_RUNNING_UNDER_VALGRIND")) {
		delete big_clock;
		big_clock = nullptr;
		delete primary_clock;
		primary_clock = nullptr;
		delete secondary_clock;
		secondary_clock = nullptr;
		delete process_thread;
		process_thread = nullptr;
		delete gui_object_state;
		delete _region_ui_settings;
		_region_ui_settings = nullptr;
		gui_object_state = nullptr;
		delete main_window_visibility;
		main_window_visibility = nullptr;
		delete meterbridge;
		meterbridge = nullptr;
	}

	/* the tracers' ports stop reporting to them */
	for (MidiTracer* t : _midi_tracer_windows) {
		delete t;
	}
	_midi_tracer_windows.clear ();

	_configure_timeout_connection.disconnect ();
	numpad_timeout_connection.disconnect ();
	autosave_connection.disconnect ();
	wall_clock_connection.disconnect ();

	/* proxies, from the last to the first */
	for (auto i = _proxies.rbegin (); i != _proxies.rend (); ++i) {
		delete *i;
	}
	_proxies.clear ();

	/* pages not made by now are not made any more */
	for (char const* g : { "Recorder", "Cues" }) {
		ActionManager::set_group_maker (g, std::function<void ()> ());
	}
	for (ShellPage* p : pages ()) {
		delete p;
	}
	editor_page = mixer_page = recorder_page = trigger_page_tab = preferences_page = nullptr;
	delete duplicate_routes_dialog;
	duplicate_routes_dialog = nullptr;
	delete editor;
	editor = nullptr;

	delete keyboard;
	keyboard = nullptr;

	GUIShell::key_event_handler = nullptr;
	GUIShell::shared_popup_menu = nullptr;
	GUIShell::main_window = nullptr;
	GUIShell::editor_exists = nullptr;
	GUIShell::primary_clock_mode = nullptr;

	if (theVelmorUI == this) {
		theVelmorUI = nullptr;
	}
}

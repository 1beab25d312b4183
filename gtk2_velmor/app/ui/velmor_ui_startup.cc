/* The application object's start-up: the start-up hook, the start-up
 * machine's result, the session manager's start, documents handed over by
 * the system, the first idle pass, the saved GUI state accessors and the
 * questions asked while a session loads. */

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>

#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>
#include <gtkmm/toggleaction.h>

#include "zelt/file_utils.h"
#include "zelt/failed_constructor.h"
#include "zelt/transmitter.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/application.h"
#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/utils.h"

#include "velmor/plugins/plugin_manager.h"
#include "velmor/backend/audio_backend.h"
#include "velmor/backend/audioengine.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/config/runtime_profile.h"
#include "velmor/media/file_source.h"
#include "velmor/session/session.h"
#include "velmor/util/velmor.h"

#include "text/i18n.h"
#include "program/program.h"
#include "windows/velmor_dialog.h"
#include "windows/velmor_message_dialog.h"
#include "windows/window_manager.h"

#include "program/command_line.h"
#include "dialogs/engine/engine_dialog.h"
#include "dialogs/session/load_questions.h"
#include "network/http_get.h"
#include "app/support/nsmclient.h"
#include "dialogs/session/oskerl_news.h"
#include "dialogs/session/session_dialog.h"
#include "plugins/selector/plugin_scan_dialog.h"
#include "app/startup/splash.h"
#include "app/startup/startup_fsm.h"
#include "app/ui/velmor_ui.h"

using namespace VELMOR;
using ZELT::string_compose;
using std::string;

namespace {

// Carries the program from its start-up hook to a loaded session and answers the questions that
// loading raises. starting() sets up the engine and its window, then either lets a session manager
// drive through nsm_init() or runs the start-up machine, whose results come back through
// sfsm_response(). Paths handed over by the system enter at load_from_application_api(), which
// picks its route from the shared members startup_fsm, _nsm and _session and from the command
// line's session name. The engine window has to exist before a start-up machine is built, because
// the machine is constructed on it. The small settings accessors read saved GUI state and hand
// back an empty node where none was saved.
XMLNode*
instant_node (Session* s, string const& name, bool fall_back_to_global)
{
	XMLNode* node = 0;
	if (s) {
		node = s->instant_xml (name);
		if (!node && !fall_back_to_global) {
			return new XMLNode (name);
		}
	}
	if (!node && Config) {
		node = Config->instant_xml (name);
	}
	if (!node) {
		node = new XMLNode (name);
	}
	return node;
}

} /* namespace */

// Gives the one engine window, building it on the first call with create set. Without create the
// result may be null. If the constructor throws, the member stays null, so a later call tries
// again and the exception reaches the caller.
EngineControl*
VELMOR_UI::engine_control (bool create)
{
	if (!_engine_control && create) {
		_engine_control = new EngineControl;
		if (WM::ProxyBase* p = window_proxy ("audio-midi-setup")) {
			p->use_window (*_engine_control);
			/* the menu entry has its window now */
			_windowless.erase ("audio-midi-setup");
			set_window_action_sensitive ("audio-midi-setup", true);
		}
	}
	return _engine_control;
}

// Returns 0 when the start may go on and -1 when it can't. A result of 0 doesn't mean a session is
// loaded: the start-up machine may still be waiting for the user, and sfsm_response() then
// finishes the job.
int
VELMOR_UI::starting ()
{
	Zedor2ezu::Application* app = Zedor2ezu::Application::instance ();
	// Connected before ready() below, so a path emitted during or after that call finds its
	// handler.
	app->ShouldLoad.connect (sigc::mem_fun (*this, &VELMOR_UI::load_from_application_api));

	/* a media file found in several folders of the search path is asked
	 * about while the session loads, before anything can load one */
	FileSource::AmbiguousFileName.connect_same_thread (lifetime_connections,
	                                                   [this] (string f, std::vector<string> hits) { return ambiguous_file (f, hits); });

	if (VELMOR_COMMAND_LINE::check_announcements && Config && Config->get_oskerl_news_enable ()) {
		check_announcements ();
	}

	app->ready ();

	ZELT::info << _("Detecting Audio/MIDI Devices") << ZELT::endmsg;
	BootMessage (_("Detecting Audio/MIDI Devices..."));

	// The monotonic clock counts microseconds and isn't moved by changes to the system time.
	// Dividing the difference by 1000 gives the milliseconds logged below: 2500000 apart is
	// reported as 2500.
	int64_t const t0 = g_get_monotonic_time ();
	try {
		if (!AudioEngine::instance ()) {
			AudioEngine::create ();
		}
		// Built inside the try block because the start-up machine below dereferences
		// _engine_control. A failure of the engine or of its window ends the start here.
		engine_control (true);
	} catch (...) {
		std::cerr << "audio-midi engine setup failed." << std::endl;
		return -1;
	}
	int64_t const t1 = g_get_monotonic_time ();
	ZELT::info << string_compose (_("Audio/MIDI Devices detection complete. Elapsed time: %1 ms"), (t1 - t0) / 1000) << ZELT::endmsg;

	BootMessage (_("Continuing Startup..."));

	if (nsm_init ()) {
		return -1;
	}
	// nsm_init() also returns 0 when it goes on without a manager, so _nsm is what tells the two
	// cases apart. With a manager the session is already open and no start-up machine is made.
	if (_nsm) {
		Splash::drop ();
		return 0;
	}

	startup_fsm = new StartupFSM (*_engine_control);
	// Connected before start(), since the machine may give its result while start() is still
	// running.
	startup_fsm->signal_response ().connect ([this] (StartupFSM::Result r) { sfsm_response ((int) r); });

	if (startup_fsm->state () != StartupFSM::NotWaiting) {
		startup_fsm->start ();
		// Handlers can run inside start(), so both the pointer and the state are read afresh. A
		// machine that still waits is kept, and its signal continues the start later.
		if (startup_fsm && startup_fsm->state () != StartupFSM::NotWaiting) {
			return 0;
		}
	}
	if (startup_fsm && startup_fsm->state () == StartupFSM::NotWaiting) {
		/* finished within start(): the machine is no longer needed */
		StartupFSM* f = startup_fsm;
		startup_fsm = 0;
		// The member is cleared at once, so other methods see no machine, while the object itself
		// lives until the main loop is idle. Returning false makes the idle handler run a single
		// time.
		Glib::signal_idle ().connect ([f] () { delete f; return false; });
	}
	return 0;
}

// Acts on the start-up machine's result, which comes as an int and is matched against StartupFSM's
// values. Results without a case of their own are ignored.
void
VELMOR_UI::sfsm_response (int r)
{
	switch (r) {
	case StartupFSM::LoadSession:
		if (load_session_from_startup_fsm () == 0) {
			startup_done ();
		} else if (startup_fsm) {
			// The load failed, so the machine is reset rather than the program ended. The pointer
			// is tested because loading may have changed it.
			startup_fsm->reset ();
		}
		break;
	case StartupFSM::SessionReady:
		startup_done ();
		break;
	case StartupFSM::StartupFailed: {
		std::ostringstream errors;
		dump_errors (errors, 10);
		// The message is shown as markup, so the collected error text is escaped. A stray < or &
		// in it would otherwise break the parsing of the whole text.
		string const msg = string_compose (_("<span font_size=\"large\" font_weight=\"bold\">Something went seriously wrong. %1 cannot continue.</span>\n\nHere are a few hints at what might be wrong:\n\n%2"),
		                                   PROGRAM_NAME, Zedor2ezu::markup_escape_text (errors.str ()));
		VelmorMessageDialog dialog (msg, true, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
		dialog.set_title (string_compose (_("%1: Unrecoverable Error"), PROGRAM_NAME));
		dialog.run ();
		queue_finish ();
		break;
	}
	case StartupFSM::ExitProgram:
		queue_finish ();
		break;
	default:
		break;
	}
}

// Turns the machine's answers into a new or an existing session. 0 means success; a failed build
// is reported as -1, while load_session()'s own code is passed on unchanged. startup_fsm must not
// be null here.
int
VELMOR_UI::load_session_from_startup_fsm ()
{
	string const path = startup_fsm->session_path_value ();
	string const name = startup_fsm->session_name_value ();
	string const templ = startup_fsm->session_template_value ();

	if (startup_fsm->session_is_new_value ()) {
		BusProfile bp;
		bp.master_out_channels = (uint32_t) startup_fsm->bus_profile_channels ();
		// A new session counts as unnamed only if the user left the proposed name alone and the
		// command line gave none. Editing the name, or passing one at launch, is enough to make
		// this false.
		bool const unnamed = !startup_fsm->session_name_edited_value () && VELMOR_COMMAND_LINE::session_name.empty ();
		if (build_session (path, name, templ, bp, true, unnamed, startup_fsm->session_domain_value ())) {
			return -1;
		}
		return 0;
	}
	return load_session (path, name, templ);
}

// Last step of a start made through the start-up machine. Until it runs, this class hasn't tied
// the application's quit signal to queue_finish().
void
VELMOR_UI::startup_done ()
{
	Zedor2ezu::Application::instance ()->ShouldQuit.connect (sigc::mem_fun (*this, &VELMOR_UI::queue_finish));
	use_config ();
	WM::Manager::instance ().show_visible ();
	status_bar_visibility_group ().update ();
	BootMessage (string_compose (_("%1 is ready for use"), PROGRAM_NAME));
	praxel_screensizing ();
	if (startup_fsm) {
		// The machine is told last, after the windows are shown and the configuration is applied.
		startup_fsm->set_complete ();
	}
}

// Opens a path given from outside. In order: it is dropped if a session name is already set,
// passed to a machine that is still waiting, or loaded here. Under a session manager the engine is
// prepared first, and a path that doesn't exist yet becomes a new session; without a manager such
// a path does nothing.
void
VELMOR_UI::load_from_application_api (string const& path)
{
	if (!VELMOR_COMMAND_LINE::session_name.empty ()) {
		return;
	}
	if (startup_fsm && startup_fsm->state () != StartupFSM::NotWaiting) {
		startup_fsm->handle_path (path);
		return;
	}

	if (_nsm) {
		// Emptied at the start of a request, so a reason found here afterwards belongs to this
		// request and not to an earlier one.
		_nsm_open_failure.clear ();
		/* what the manager is answered, and the log shows */
		auto failed = [this] (string const& why) {
			ZELT::error << why << ZELT::endmsg;
			_nsm_open_failure = why;
		};
		/* the manager switches sessions: unsaved work is never thrown away without asking */
		if (unload_session (false, false)) {
			failed (_("NSM: the current session was kept; the session manager's open request was not followed."));
			return;
		}
		AudioEngine* engine = AudioEngine::instance ();
		if (!engine->set_backend ("JACK", VELMOR_COMMAND_LINE::backend_client_name, "")) {
			failed (_("NSM: The JACK backend is mandatory and can not be loaded."));
			return;
		}
		// An engine that already runs keeps its rate. Otherwise the rate stored in the session is
		// set before start(), so that the engine comes up matching the files.
		if (!engine->running ()) {
			if (Glib::file_test (path, Glib::FILE_TEST_IS_DIR)) {
				float sr;
				SampleFormat fmt;
				string version;
				// The state file is looked up under the folder's own name: /music/Song gives
				// /music/Song/Song followed by statefile_suffix. If it can't be read, the
				// backend's rate is left as it is.
				string const sf = Glib::build_filename (path, ZELT::basename_nosuffix (path) + statefile_suffix);
				if (Session::get_info_from_path (sf, sr, fmt, version) == 0) {
					engine->current_backend ()->set_sample_rate (sr);
				}
			}
			if (engine->start ()) {
				failed (string_compose (_("NSM: %1 cannot connect to the JACK server. Please start jackd first."), PROGRAM_NAME));
				return;
			}
		}
		if (!_plugin_scan_done) {
			/* the plug-ins known before the session's are looked for (no
			 * start-up machine does it here): the index as it is where the
			 * user scans only when asking for it, as any start does; else
			 * the index and what changed since */
			if ((Config && Config->get_discover_plugins_on_start ()) || !VELMOR::PluginManager::instance ().read_cache ()) {
				PluginScanDialog scan (true, false, 0);
				scan.start ();
			}
			/* the windows are built once, also when the program was attached
			 * to the engine before the manager asked for a session */
			attach_to_engine ();
			_plugin_scan_done = true;
		}
	}

	if (Glib::file_test (path, Glib::FILE_TEST_EXISTS)) {
		VELMOR_COMMAND_LINE::session_name = path;
		// load_session() takes a folder and a name. A state file is therefore split into its
		// directory and its name without suffix, while a folder serves as both.
		string const folder = Glib::file_test (path, Glib::FILE_TEST_IS_DIR) ? path : Glib::path_get_dirname (path);
		// An existing _session counts as success even if the call returned an error, so the
		// fallback below runs only when there is no session at all.
		if (load_session (folder, ZELT::basename_nosuffix (path), "") == 0 || _session) {
			if (_nsm && _session) {
				_session->set_session_manager (_nsm->is_active ());
			}
			return;
		}
		// The name was set before the attempt. Left in place, it would make the first test of this
		// method drop later paths and would make load_session_from_startup_fsm() treat a new
		// session as named.
		VELMOR_COMMAND_LINE::session_name.clear ();
		try {
			// The new machine below needs the engine window, which may not have been built yet.
			engine_control (true);
		} catch (...) {
			std::cerr << "audio-midi engine setup failed." << std::endl;
			return;
		}
		delete startup_fsm;
		startup_fsm = new StartupFSM (*_engine_control);
		startup_fsm->signal_response ().connect ([this] (StartupFSM::Result r) { sfsm_response ((int) r); });
		try {
			// The splash is optional here: whatever it throws is swallowed and the machine starts
			// without it.
			Splash::instance ();
		} catch (...) {
		}
		startup_fsm->start ();
		return;
	}

	// Reached only when the path doesn't exist. The session gets two master channels, no template
	// and the path's last part as its name. Success is judged by _session, not by the return
	// value.
	if (_nsm) {
		BusProfile bp;
		bp.master_out_channels = 2;
		build_session (path, ZELT::basename_nosuffix (path), "", bp, true, false, Temporal::AudioTime);
		if (_session) {
			_session->set_session_manager (_nsm->is_active ());
		}
	}
}

// Returns false so that, as an idle handler, it runs once.
bool
VELMOR_UI::first_idle ()
{
	if (_session) {
		// Dropouts counted up to now, while the session was loading, are cleared from the total
		// the user sees.
		_session->reset_xrun_count ();
		_session->allow_auto_play (true);
	}
	Glib::signal_timeout ().connect ([] () { Splash::drop (); return false; }, 1000);
	Zedor2ezu::Keyboard::set_can_save_keybindings (true);
	return false;
}

// Shows the announcement text cached on disk, then asks for a newer copy to be written to the same
// path. The text is therefore one start behind.
void
VELMOR_UI::check_announcements ()
{
	string const path = Glib::build_filename (user_config_directory (-1), string ("Praxel_announcements_osx_") + PRAXEL_VERSION);
	_announce_string.clear ();
	ZELT::read_file (path, _announce_string);
	SessionDialog::announcement = _announce_string;
	/* refreshed in the background for the next start; this run shows what was cached */
	if (!VelmorCurl::news_fetcher) {
		VelmorCurl::news_fetcher = &OskerlNews::get_news;
	}
	VELMOR::pingback (PRAXEL_VERSION, path);
}

// Sets profile flags from the screen and the environment. Flags are only switched on here, so none
// of the tests undoes another.
void
VELMOR_UI::setup_profile ()
{
	/* the transport bar drops its secondary clock column on a narrow screen */
	if (Gdk::Screen::get_default () && Gdk::Screen::get_default ()->get_width () < 1200) {
		VELMOR::Profile->set_small_screen (true);
	}
	// Only the variable's presence counts, not its value: even VELMOR_NARROW_SCREEN=0 turns the
	// small layout on.
	if (getenv ("VELMOR_NARROW_SCREEN")) {
		VELMOR::Profile->set_small_screen (true);
	}
	if (getenv ("PRAXEL")) {
		VELMOR::Profile->set_product (true);
	}
}

// Only failed_constructor is caught; other exceptions pass to the caller.
void
VELMOR_UI::startup_splash ()
{
	try {
		Splash::instance ();
	} catch (failed_constructor&) {
		/* no picture: start without a splash screen */
	}
}

void
VELMOR_UI::hide_splash ()
{
	Splash::drop ();
}

// Handed to handle_old_configuration_files() as its callback. The two paths aren't used in the
// question. Closing the dialog without an answer counts as no, as only the Yes response gives
// true.
bool
VELMOR_UI::ask_about_configuration_copy (std::string const&, std::string const&, int old_version)
{
	VelmorMessageDialog msg (string_compose (_("%1 %2.x has discovered configuration files from %1 %3.x.\n\n"
	                                           "Would you like these files to be copied and used for %1 %2.x?\n\n"
	                                           "(This will require you to restart %1.)"),
	                                         PROGRAM_NAME, PROGRAM_MAJOR_VERSION, old_version),
	                         false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_YES_NO, true);
	msg.set_default_response (Gtk::RESPONSE_YES);
	return msg.run () == Gtk::RESPONSE_YES;
}

// Returns true only if files were copied, in which case the user has been told to restart. Zero
// and negative results both give false, and nothing is marked or shown.
bool
VELMOR_UI::take_old_configuration ()
{
	if (VELMOR::handle_old_configuration_files (&VELMOR_UI::ask_about_configuration_copy) <= 0) {
		return false;
	}
	/* this version counts as set up: no first-run wizard after the restart */
	int const fd = ::open (VELMOR::been_here_before_path (-1).c_str (), O_CREAT | O_TRUNC | O_RDWR, 0666);
	if (fd >= 0) {
		::close (fd);
	}
	VelmorMessageDialog msg (string_compose (_("Your configuration files were copied. You can now restart %1."), PROGRAM_NAME), true,
	                         Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
	msg.run ();
	return true;
}

// Restores the transport controllables from the configuration. With no configuration or no saved
// node, their current state stays.
void
VELMOR_UI::use_config ()
{
	XMLNode* node = Config ? Config->extra_xml ("TransportControllables") : 0;
	if (node) {
		set_transport_controllable_state (*node);
	}
}

void
VELMOR_UI::check_memory_locking ()
{
	/* nothing to check on this platform */
}

// Read from the configuration alone, so the bindings don't depend on the loaded session. The
// result isn't null: without a saved node an empty one of the same name is made.
XMLNode*
VELMOR_UI::keyboard_settings () const
{
	XMLNode* node = Config ? Config->extra_xml ("Keyboard") : 0;
	if (!node) {
		node = new XMLNode ("Keyboard");
	}
	return node;
}

// With false, a session that has no such node yields an empty one instead of the global state. The
// global configuration is consulted only while no session is loaded. The accessors below work
// alike, except for the last.
XMLNode* VELMOR_UI::main_window_settings () const { return instant_node (_session, "Main", false); }
XMLNode* VELMOR_UI::preferences_settings () const { return instant_node (_session, "Preferences", false); }
XMLNode* VELMOR_UI::mixer_settings () const { return instant_node (_session, "Mixer", false); }
XMLNode* VELMOR_UI::editor_settings () const { return instant_node (_session, "Editor", false); }
XMLNode* VELMOR_UI::recorder_settings () const { return instant_node (_session, "Recorder", false); }
XMLNode* VELMOR_UI::trigger_page_settings () const { return instant_node (_session, "TriggerPage", false); }
// Clock modes pass true: a session without its own node takes the global one, and an empty node
// comes only when that is missing too.
XMLNode* VELMOR_UI::clock_mode_settings () const { return instant_node (_session, "ClockModes", true); }

/* ---- session manager */

namespace {

/* The name the session manager starts the program again by (it looks it up
 * on PATH): this executable's own name when PATH finds this executable by
 * it, else the name the program is installed under. */
std::string
nsm_process_name ()
{
	// If the variable is set, its value is used unchecked and the search below is skipped.
	if (const char* self = getenv ("VELMOR_SELF")) {
		return self;
	}
	// Resolving the link under /proc gives the real path of the running executable, which the loop
	// compares with each candidate.
	std::string const exe = ZELT::canonical_path ("/proc/self/exe");
	std::string const name = Glib::path_get_basename (exe);
	std::string const path = getenv ("PATH") ? getenv ("PATH") : "";
	std::string::size_type from = 0;
	while (!name.empty () && from <= path.size ()) {
		// The last entry has no colon after it, so find() gives npos and min() cuts it to the
		// length. For "/usr/bin:/bin" the entries end at 8 and 13; from then becomes 14, past the
		// size, and the loop ends.
		std::string::size_type const to = std::min (path.find (':', from), path.size ());
		std::string const dir = path.substr (from, to - from);
		// Both sides are canonical paths, so an entry that reaches the executable through a
		// symbolic link still matches. Empty entries are skipped.
		if (!dir.empty () && ZELT::canonical_path (Glib::build_filename (dir, name)) == exe) {
			return name;
		}
		from = to + 1;
	}
	return PACKAGE;
}

} // namespace

// Blocks in the error dialog until the user answers, and only then asks the program to end.
void
VELMOR_UI::start_failed ()
{
	/* nothing is left to wait for: the splash goes, the user hears why, and
	 * the program ends */
	Splash::drop ();
	std::ostringstream errors;
	dump_errors (errors, 10);
	string const msg = string_compose (_("<span font_size=\"large\" font_weight=\"bold\">Something went seriously wrong. %1 cannot continue.</span>\n\nHere are a few hints at what might be wrong:\n\n%2"),
	                                   PROGRAM_NAME, Zedor2ezu::markup_escape_text (errors.str ()));
	VelmorMessageDialog dialog (msg, true, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, false);
	dialog.set_title (string_compose (_("%1: Unrecoverable Error"), PROGRAM_NAME));
	dialog.run ();
	queue_finish ();
}

// Connects to a session manager if NSM_URL is set. It returns -1 when the start has to be given
// up. With 0, _nsm tells the outcome: null means going on without a manager, non-null means an
// active one with a client ID and an open session. Each failing exit deletes the client and clears
// the pointer.
int
VELMOR_UI::nsm_init ()
{
	const char* nsm_url = getenv ("NSM_URL");
	if (!nsm_url) {
		return 0;
	}

	_nsm = new NSM_Client;
	if (_nsm->init (nsm_url)) {
		// Copied into a string before the client is deleted, because the reason is logged
		// afterwards.
		string const why = _nsm->init_failure ();
		delete _nsm;
		_nsm = 0;
		ZELT::error << _("NSM: initialization failed") << ZELT::endmsg;
		ZELT::error << string_compose (_("NSM: %1"), why) << ZELT::endmsg;
		return -1;
	}

	_nsm->announce (PROGRAM_NAME, ":dirty:switch:", nsm_process_name ().c_str ());

	// Polls for the manager's answer with growing pauses of 0, 1, 2 and so on up to 4999
	// microseconds. They add up to about 12.5 seconds at least before the program goes on without
	// a manager.
	for (unsigned int i = 0; i < 5000; ++i) {
		_nsm->check (0);
		if (_nsm->is_active ()) {
			break;
		}
		usleep (i);
	}
	if (!_nsm->is_active ()) {
		ZELT::error << _("NSM server did not announce itself. Continuing without NSM.") << ZELT::endmsg;
		delete _nsm;
		_nsm = 0;
		return 0;
	}

	// The manager is active but may not have sent the client ID yet. Here the pause is a steady
	// millisecond, so giving up takes at least 5 seconds, and this time it ends the start.
	for (unsigned int i = 0; i < 5000; ++i) {
		_nsm->check (0);
		if (_nsm->client_id ()) {
			break;
		}
		usleep (1000);
	}
	if (!_nsm->client_id ()) {
		ZELT::error << _("NSM: no client ID provided") << ZELT::endmsg;
		delete _nsm;
		_nsm = 0;
		return -1;
	}
	// Nothing in this method opens a session itself, so one must already exist by the time the
	// client ID is known.
	if (!_session) {
		ZELT::error << _("NSM: no session created") << ZELT::endmsg;
		delete _nsm;
		_nsm = 0;
		return -1;
	}

	/* the manager decides where the session's files live (copying on import
	 * is compulsory, for one) */
	_session->set_session_manager (_nsm->is_active ());

	// With a manager in charge, the user can't switch, rename or close the session from the menu.
	// An action that isn't registered is skipped.
	for (char const* a : { "SaveAs", "Rename", "New", "Open", "Recent", "Close" }) {
		Glib::RefPtr<Gtk::Action> act = ActionManager::get_action ("Main", a, false);
		if (act) {
			act->set_sensitive (false);
		}
	}
	return 0;
}

/* ---- questions while loading */

int
VELMOR_UI::missing_file (Session* s, string str, DataType type)
{
	MissingFileDialog dialog (&main_window_ref (), s, str, type);
	dialog.show ();
	dialog.present ();
	int const result = dialog.run ();
	dialog.hide ();
	// Only OK passes on the action chosen in the dialog. Cancelling or closing the window gives 1.
	if (result == Gtk::RESPONSE_OK) {
		return dialog.get_action ();
	}
	return 1;
}

// Answers FileSource's signal, connected in starting(). The response of run() isn't looked at, so
// closing the dialog returns whatever choice get_which() holds at that moment.
int
VELMOR_UI::ambiguous_file (string file, std::vector<string> hits)
{
	AmbiguousFileDialog dialog (file, hits);
	dialog.show ();
	dialog.present ();
	dialog.run ();
	return dialog.get_which ();
}

void
VELMOR_UI::session_format_mismatch (string xml_path, string backup_path)
{
	// The tags come in as arguments 4 to 7, which keeps them out of the translated text. The two
	// paths are escaped because a folder name may contain & or <, which markup would misread.
	string const msg = string_compose (_("%4This is a session from an older version of %3%5\n\n%3 has copied the old session file\n\n%6%1%7\n\nto\n\n%6%2%7\n\nFrom now on, use the backup copy with older versions of %3"),
	                                   Zedor2ezu::markup_escape_text (xml_path), Zedor2ezu::markup_escape_text (backup_path),
	                                   PROGRAM_NAME, "<span size=\"x-large\" weight=\"bold\">", "</span>", "<tt>", "</tt>");
	VelmorMessageDialog dialog (msg, true, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
	dialog.run ();
}

// Asks what to do when the session's rate, desired, differs from the engine's, actual, for example
// 48000 against 44100. Returns 0 to load anyway, 1 not to load, and -1 when the engine was
// reconfigured and is running again.
int
VELMOR_UI::sr_mismatch_dialog (samplecnt_t desired, samplecnt_t actual)
{
	VelmorDialog dialog (_("Sample Rate Mismatch"), true, false);
	Gtk::Label message (string_compose (_("This session was created with a sample rate of %1 Hz, but %2 is currently running at %3 Hz. If you load this session, audio will be resampled, which reduces quality.\n"),
	                                    desired, PROGRAM_NAME, actual));
	Gtk::Image image (Gtk::Stock::DIALOG_WARNING, Gtk::ICON_SIZE_DIALOG);
	Gtk::HBox hbox;
	image.set_alignment (Gtk::ALIGN_CENTER, Gtk::ALIGN_TOP);
	hbox.pack_start (image, true, false, 12);
	hbox.pack_end (message, Gtk::PACK_EXPAND_PADDING, 12);
	dialog.get_vbox ()->pack_start (hbox, Gtk::PACK_EXPAND_PADDING, 6);
	message.set_line_wrap (true);

	// The reconfigure button appears only if the engine reports that it needs setup, so the Yes
	// response can't come from a button otherwise.
	if (AudioEngine::instance ()->setup_required ()) {
		dialog.add_button (_("Reconfigure Engine"), Gtk::RESPONSE_YES);
	}
	dialog.add_button (_("Do not load session"), Gtk::RESPONSE_REJECT);
	dialog.add_button (_("Load session anyway"), Gtk::RESPONSE_ACCEPT);
	dialog.set_default_response (Gtk::RESPONSE_ACCEPT);
	dialog.set_position (Gtk::WIN_POS_CENTER);
	message.show ();
	image.show ();
	hbox.show ();

	switch (dialog.run ()) {
	case Gtk::RESPONSE_YES: {
		// The engine is stopped before its window is run for new settings. If it isn't running
		// when the window closes, the answer is the same as refusing to load.
		AudioEngine::instance ()->stop (false);
		EngineControl* ec = engine_control (true);
		ec->run ();
		ec->hide ();
		return AudioEngine::instance ()->running () ? -1 : 1;
	}
	case Gtk::RESPONSE_ACCEPT:
		return 0;
	// Covers the reject button as well as closing the dialog: without a clear yes, the session
	// isn't loaded.
	default:
		return 1;
	}
}

// Tells of the mismatch without offering a choice. It returns nothing and blocks until the message
// is dismissed.
void
VELMOR_UI::sr_mismatch_message (samplecnt_t desired, samplecnt_t actual)
{
	VelmorMessageDialog msg (string_compose (_("This session was created with a sample rate of %1 Hz, but %2 is currently running at %3 Hz.\nAudio is resampled for both playback and recording to match the sampling rate, which reduces quality. Reconfigure the Audio Engine in Menu > Window > Audio/Midi Setup"),
	                                         desired, PROGRAM_NAME, actual),
	                         true, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_OK, false);
	msg.run ();
}

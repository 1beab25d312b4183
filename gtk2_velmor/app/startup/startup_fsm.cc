/*
 * Runs start-up as a state machine that ends by emitting one Result on _signal_response. start
 * acts on the state the constructor chose; from then on each show function sets _state, opens its
 * dialog and binds the dialog's response to dialog_response_handler, which picks the next step
 * from the state and the DialogID. The session step fills the session members, either from the
 * command line's path or from the session dialog, and the engine step then reads the sample rate
 * and engine hints found there. Once the engine runs, the plug-in step follows, and its answer
 * leads to the result. A single current_dialog_connection serves the dialogs in turn, so it has to
 * be cut before the next one takes it over.
 */
#include <cstdlib>
#include <iostream>

#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>
#include <gtkmm/toggleaction.h>

#include "zelt/failed_constructor.h"
#include "zelt/file_utils.h"
#include "zelt/transmitter.h"

#include "zedor2ezu/application.h"
#include "zedor2ezu/keyboard.h"

#include "velmor/backend/audio_backend.h"
#include "velmor/backend/audioengine.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/session.h"
#include "velmor/session/session_archive.h"
#include "velmor/session/template_utils.h"
#include "velmor/util/velmor.h"

#include "text/i18n.h"
#include "windows/velmor_dialog.h"
#include "windows/velmor_message_dialog.h"

#include "program/command_line.h"
#include "dialogs/engine/engine_dialog.h"
#include "dialogs/session/damaged_state_dialog.h"
#include "dialogs/session/new_user_wizard.h"
#include "dialogs/session/session_dialog.h"
#include "plugins/selector/plugin_scan_dialog.h"
#include "program/session_names.h"
#include "app/startup/startup_fsm.h"
#include "utils/utils.h"
#include "app/ui/velmor_ui.h"
#include "praxel_version.h"

using namespace VELMOR;
using VELMOR_UI_UTILS::delete_when_idle;
using ZELT::string_compose;
using std::string;

namespace {

// A file of this name in the user's configuration folder suppresses the pre-release note; only its
// existence is tested, not its content.
char const* const pre_release_marker = ".i_swear_that_i_will_heed_the_guidelines_stated_in_the_pre_release_dialog";

} /* namespace */

char const*
StartupFSM::state_name (MainState s)
{
	switch (s) {
	case NotWaiting: return "NotWaiting";
	case WaitingForPreRelease: return "WaitingForPreRelease";
	case WaitingForNewUser: return "WaitingForNewUser";
	case WaitingForSessionPath: return "WaitingForSessionPath";
	case WaitingForEngineParams: return "WaitingForEngineParams";
	case WaitingForPlugins: return "WaitingForPlugins";
	}
	// Reached only by a value outside the enumeration, since each enumerator returns above.
	return "?";
}

StartupFSM::StartupFSM (EngineControl& amd)
	: StartupFSM (amd, PRAXEL_VERSION)
{
}

// The first state follows from new_user, which is asked once here and kept. The header declares
// new_user, new_session_required and _state in that order, and members are initialised in
// declaration order, so moving them there would make these initialisers read unset values.
StartupFSM::StartupFSM (EngineControl& amd, string const& version)
	: session_domain (default_session_time_domain ())
	, session_existing_sample_rate (0)
	, _engine_hints ("EngineHints")
	, session_is_new (false)
	, session_name_edited (false)
	, session_loaded (false)
	, bus_profile (0)
	, new_user (NewUserWizard::required ())
	, new_session_required (new_user || VELMOR_COMMAND_LINE::new_session)
	, _state (new_user ? WaitingForNewUser : WaitingForSessionPath)
	, audiomidi_dialog (amd)
	, new_user_dialog (0)
	, session_dialog (0)
	, pre_release_dialog (0)
	, plugin_scan_dialog (0)
	, _version (version)
{
	// A version such as "9.0.pre0.5" contains ".pre0" and puts the note first, replacing the state
	// chosen above. The first-run wizard is not lost by that: the handler asks
	// NewUserWizard::required again once the note is answered.
	if (version.find (".pre0") != string::npos &&
	    !Glib::file_test (Glib::build_filename (user_config_directory (-1), pre_release_marker), Glib::FILE_TEST_EXISTS)) {
		_state = WaitingForPreRelease;
	}

	quit_connection = Zedor2ezu::Application::instance ()->ShouldQuit.connect (sigc::mem_fun (*this, &StartupFSM::queue_finish));
	hide_connection = Zedor2ezu::Keyboard::HideMightMeanQuit.connect (sigc::mem_fun (*this, &StartupFSM::dialog_hidden));
}

StartupFSM::~StartupFSM ()
{
	// The connections go first, so that a dialog hiding while it is destroyed cannot call back
	// into this half-destroyed object. Pointers of dialogs already ended are null, which delete
	// accepts, and the engine dialog is only a reference and stays with its owner.
	current_dialog_connection.disconnect ();
	quit_connection.disconnect ();
	hide_connection.disconnect ();
	delete session_dialog;
	delete pre_release_dialog;
	delete plugin_scan_dialog;
	delete new_user_dialog;
}

void
StartupFSM::dialog_hidden (Gtk::Window*)
{
	_signal_response (ExitProgram);
}

void
StartupFSM::queue_finish ()
{
	_signal_response (ExitProgram);
}

void
StartupFSM::start ()
{
	switch (_state) {
	case WaitingForPreRelease:
		show_pre_release_dialog ();
		break;
	case WaitingForNewUser:
		show_new_user_dialog ();
		break;
	case WaitingForSessionPath:
		handle_waiting_for_session_path ();
		break;
	case WaitingForEngineParams:
		start_audio_midi_setup ();
		break;
	// NotWaiting and WaitingForPlugins are no starting points: there is no dialog to show for
	// them, so the program stops here with the state's name on stderr and in the log.
	default: {
		string const msg = string_compose (_("Programming error: %1"),
		                                   string_compose ("impossible starting state in StartupFSM (%1)", state_name (_state)));
		std::cerr << msg << std::endl;
		ZELT::fatal << msg << ZELT::endmsg;
		abort ();
	}
	}
}

void
StartupFSM::reset ()
{
	show_session_dialog (new_session_required);
}

void
StartupFSM::set_complete ()
{
	// Only the two quit signals are cut here. A late response from a dialog can still arrive, but
	// dialog_response_handler does nothing in NotWaiting.
	quit_connection.disconnect ();
	hide_connection.disconnect ();
	_state = NotWaiting;
}

void
StartupFSM::handle_path (string const& path)
{
	// The first path wins: once a name is set, from the command line or an earlier call, later
	// ones are dropped.
	if (!VELMOR_COMMAND_LINE::session_name.empty ()) {
		return;
	}
	// Stored before the handler is called, because the handler reads the path from there. If the
	// pre-release note is still up, the handler ignores the call, but the stored name is picked up
	// by handle_waiting_for_session_path when the note is answered and no first-run window is
	// needed.
	VELMOR_COMMAND_LINE::session_name = path;
	dialog_response_handler (Gtk::RESPONSE_OK, ApplicationPseudoDialog);
}

// Takes the member pointer by reference and nulls it, so later checks and the destructor see no
// dialog and nothing is deleted twice. A null pointer is accepted and leaves the current
// connection alone.
template <typename T>
void
StartupFSM::end_dialog (T*& d)
{
	if (!d) {
		return;
	}
	d->hide ();
	current_dialog_connection.disconnect ();
	// This usually runs inside the dialog's own response signal; deleting it at once would destroy
	// the object while it is still emitting, so that waits for the main loop to be idle.
	delete_when_idle (d);
	d = 0;
}

void
StartupFSM::dialog_response_handler (int response, DialogID dialog_id)
{
	// The session and engine dialogs may answer with OK or ACCEPT; the first-run and plug-in steps
	// below accept RESPONSE_OK alone.
	bool const ok = response == Gtk::RESPONSE_OK || response == Gtk::RESPONSE_ACCEPT;

	switch (_state) {
	case WaitingForPreRelease:
		// Any response of the note itself moves on, closing it included, as there is nothing to
		// choose. A path handed over by the desktop must not dismiss it.
		if (dialog_id == ApplicationPseudoDialog) {
			return;
		}
		end_dialog (pre_release_dialog);
		if (NewUserWizard::required ()) {
			show_new_user_dialog ();
		} else {
			handle_waiting_for_session_path ();
		}
		break;

	case WaitingForNewUser:
		if (dialog_id != NewUserDialog) {
			return;
		}
		if (response == Gtk::RESPONSE_OK) {
			end_dialog (new_user_dialog);
			/* a first run goes on to the session dialog, to make a new
			 * session, whatever the command line named */
			show_session_dialog (new_session_required);
		} else {
			_signal_response (ExitProgram);
		}
		break;

	case WaitingForSessionPath:
		// The path comes from handle_path. Passing false means an existing session is taken
		// without asking whether to open it; if the path is refused, the machine goes on waiting
		// in this state.
		if (dialog_id == ApplicationPseudoDialog) {
			if (get_session_parameters_from_path (VELMOR_COMMAND_LINE::session_name, string (), false)) {
				start_audio_midi_setup ();
			}
			return;
		}
		if (dialog_id != NewSessionDialog) {
			return;
		}
		if (ok) {
			// 0 means the session members are filled and the engine is next. 1 means the user can
			// try again, so the dialog is kept with its entries. Anything else, such as -1 for a
			// state file that cannot be read, ends start-up.
			switch (check_session_parameters (new_session_required)) {
			case 0:
				end_dialog (session_dialog);
				start_audio_midi_setup ();
				break;
			case 1:
				if (session_dialog) {
					session_dialog->present ();
				}
				break;
			default:
				_signal_response (StartupFailed);
				break;
			}
		} else {
			_signal_response (ExitProgram);
		}
		break;

	case WaitingForEngineParams:
		if (dialog_id != AudioMIDISetup) {
			return;
		}
		if (ok) {
			// An OK while the engine is not running changes nothing: the state and the dialog
			// stay, and the user can try other settings.
			if (AudioEngine::instance ()->running ()) {
				audiomidi_dialog.set_ui_sensitive (false);
				audiomidi_dialog.hide ();
				current_dialog_connection.disconnect ();
				engine_running ();
			}
		} else {
			_signal_response (ExitProgram);
		}
		break;

	case WaitingForPlugins:
		if (dialog_id != PluginDialog) {
			return;
		}
		if (plugin_scan_dialog && plugin_scan_dialog->in_background ()) {
			/* it goes by itself when its scan has ended */
			current_dialog_connection.disconnect ();
			plugin_scan_dialog = 0;
		} else {
			end_dialog (plugin_scan_dialog);
		}
		if (response != Gtk::RESPONSE_OK) {
			_signal_response (ExitProgram);
			return;
		}
		if (VELMOR_UI::theVelmorUI && VELMOR_UI::theVelmorUI->finishing ()) {
			/* the user quit meanwhile (from a session the AAF import had
			 * opened already, while the plug-ins were looked at): the engine
			 * was stopped on the way out, and nothing is left to start */
			return;
		}
		// session_loaded is set by an AAF import, which has already opened its session, so the
		// result is SessionReady; every other choice still has to be loaded. The engine is tested
		// again because it may have stopped since the plug-in step began.
		if (AudioEngine::instance ()->running ()) {
			_signal_response (session_loaded ? SessionReady : LoadSession);
		} else {
			VelmorMessageDialog msg (_("The audio/MIDI engine has stopped running unexpectedly.\nSomething is probably wrong with your audio/MIDI device settings."));
			msg.set_position (Gtk::WIN_POS_CENTER);
			msg.run ();
			// Sets the state back to WaitingForEngineParams, so an OK there runs engine_running
			// and the plug-in step once more.
			show_audiomidi_dialog ();
		}
		break;

	case NotWaiting:
	default:
		break;
	}
}

void
StartupFSM::show_pre_release_dialog ()
{
	_state = WaitingForPreRelease;
	pre_release_dialog = new VelmorDialog (_("Pre-Release Warning"), true, false);
	pre_release_dialog->add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);

	Gtk::Label* label = Gtk::manage (new Gtk::Label);
	// Gtk::manage hands the label to the box it is packed into, so it goes away with the dialog.
	label->set_markup (string_compose (_("<span size=\"x-large\" weight=\"bold\">Welcome to this very-much-not-ready build of %1 %2</span>\n\n"
	                                     "<span size=\"large\">This build is a work in progress: features that used to work may be broken, "
	                                     "and MIDI clip editing on the cue page is still evolving.\n\n"
	                                     "1. Do not expect this build to be stable.\n"
	                                     "2. Wait for a write-up of the new features before asking about them.\n"
	                                     "3. Do not report issues about it on the forums.\n"
	                                     "4. Do not file bugs against development versions.\n"
	                                     "5. Join the project's chat (Help > Chat) to discuss it.\n"
	                                     "6. Submit patches only after discussing them there.\n\n"
	                                     "The support page of the project has more.</span>"),
	                                   PROGRAM_NAME, _version));
	pre_release_dialog->get_vbox ()->set_border_width (12);
	pre_release_dialog->get_vbox ()->pack_start (*label, false, false, 12);
	pre_release_dialog->get_vbox ()->show_all ();

	// The signal supplies the response number and bind appends the DialogID as second argument;
	// this is how one handler tells the dialogs apart. The other show functions connect in the
	// same way.
	current_dialog_connection = pre_release_dialog->signal_response ().connect (
	    sigc::bind (sigc::mem_fun (*this, &StartupFSM::dialog_response_handler), PreReleaseDialog));
	pre_release_dialog->set_position (Gtk::WIN_POS_CENTER);
	pre_release_dialog->present ();
}

void
StartupFSM::show_new_user_dialog ()
{
	_state = WaitingForNewUser;
	try {
		new_user_dialog = new NewUserWizard;
	} catch (failed_constructor const&) {
		/* without the program's icons there is no first-run window: the
		 * folders keep their defaults and the session comes next */
		ZELT::error << _("The first-run window cannot be shown: the program's icons are missing.") << ZELT::endmsg;
		new_user_dialog = 0;
		_state = WaitingForSessionPath;
		handle_waiting_for_session_path ();
		return;
	}
	current_dialog_connection = new_user_dialog->signal_response ().connect (
	    sigc::bind (sigc::mem_fun (*this, &StartupFSM::dialog_response_handler), NewUserDialog));
	new_user_dialog->set_position (Gtk::WIN_POS_CENTER);
	new_user_dialog->present ();
}

void
StartupFSM::handle_waiting_for_session_path ()
{
	// Cleared first, so that a message shown below belongs to this attempt. It also stays empty
	// when the user declines to open an existing session, and then the session dialog comes
	// without an error.
	_refusal.clear ();
	if (!VELMOR_COMMAND_LINE::session_name.empty () &&
	    get_session_parameters_from_path (VELMOR_COMMAND_LINE::session_name, VELMOR_COMMAND_LINE::load_template, new_session_required)) {
		if (!new_session_required && session_existing_sample_rate > 0) {
			audiomidi_dialog.set_desired_sample_rate (session_existing_sample_rate);
		}
		start_audio_midi_setup ();
		return;
	}
	show_session_dialog (new_session_required);
	if (!_refusal.empty () && session_dialog) {
		/* the session named on the command line was refused: say why, over the session
		 * dialog that offers the other ways on (modal over it, so that it can be answered
		 * while that dialog holds the pointer, but without a loop of its own) */
		VelmorMessageDialog* msg = new VelmorMessageDialog (*session_dialog, _refusal, false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
		msg->set_title (_("Session not loaded"));
		// The message deletes itself from an idle call, since its own response signal is still
		// running here; returning false makes that call happen once.
		msg->signal_response ().connect ([msg] (int) { Glib::signal_idle ().connect ([msg] () { delete msg; return false; }); msg->hide (); });
		msg->show ();
	}
}

void
StartupFSM::show_session_dialog (bool required)
{
	_state = WaitingForSessionPath;
	// A session dialog that is already up is replaced, not reused. Its connection is cut before
	// the new one is stored, because overwriting a sigc::connection does not disconnect the old
	// slot.
	if (session_dialog) {
		current_dialog_connection.disconnect ();
		delete_when_idle (session_dialog);
		session_dialog = 0;
	}
	session_dialog = new SessionDialog (required ? SessionDialog::New : SessionDialog::Recent, session_name, session_path,
	                                    session_template, false);
	current_dialog_connection = session_dialog->signal_response ().connect (
	    sigc::bind (sigc::mem_fun (*this, &StartupFSM::dialog_response_handler), NewSessionDialog));
	session_dialog->set_position (Gtk::WIN_POS_CENTER);
	session_dialog->present ();
}

int
StartupFSM::read_session_info ()
{
	float sr;
	SampleFormat fmt;
	string program_version;
	// With session_path "/music/song" and session_name "song" this is the file "song" plus
	// statefile_suffix inside "/music/song". Both members must be set before this method is
	// called.
	string const statefile_path = Glib::build_filename (session_path, session_name + statefile_suffix);
	// Starts from an empty node, so hints of a session tried before cannot be compared with the
	// devices for this one.
	_engine_hints = XMLNode ("EngineHints");
	string why;
	int rv = Session::get_info_from_path (statefile_path, sr, fmt, program_version, &_engine_hints, &why);
	if (rv == -2) {
		/* there and damaged, with a backup that reads: offered in its place; declined,
		 * the session dialog comes again */
		int const backup = DamagedStateDialog::offer_backup (session_dialog, statefile_path, why);
		// 0 means the user declined. Above 0 the backup has taken the damaged file's place and the
		// same path is read again, which may still fail. A negative answer leaves rv at -2 and
		// goes on to the error below.
		if (backup == 0) {
			return 1;
		}
		if (backup > 0) {
			rv = Session::get_info_from_path (statefile_path, sr, fmt, program_version, &_engine_hints, &why);
		}
	}
	if (rv == 0) {
		session_existing_sample_rate = (int) sr;
		return 0;
	}
	report_session_info_error (rv, statefile_path);
	// Kept for handle_waiting_for_session_path, which shows it when the session came from the
	// command line.
	_refusal = string_compose (_("The session \"%1\" cannot be opened: %2."), Glib::build_filename (session_path, session_name), why);
	if (rv == -2 && session_dialog) {
		/* chosen in the session dialog: said now, and the dialog comes again (a damaged
		 * file is no reason to end the program) */
		Gtk::Window* over = session_dialog->get_visible () ? session_dialog : 0;
		VelmorMessageDialog msg (over, _refusal, false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
		msg.set_title (_("Session not loaded"));
		msg.set_position (over ? Gtk::WIN_POS_CENTER_ON_PARENT : Gtk::WIN_POS_CENTER);
		msg.run ();
		return 1;
	}
	return -1;
}

// Turns the session dialog's entries into the session members and returns 0, 1 or -1 as
// read_session_info does. The order matters: imports come first because they supply their own path
// and name, then the name is cut down to a plain one, and only then is the folder looked for.
int
StartupFSM::check_session_parameters (bool must_be_new)
{
	bool requested_new = false;

	// An earlier attempt in the same dialog may have imported a session; without this reset the
	// next choice would be reported as already loaded.
	session_loaded = false;
	session_name = session_dialog->session_name (requested_new);
	session_path = session_dialog->session_folder ();
	session_domain = session_dialog->session_domain ();
	session_name_edited = session_dialog->new_name_was_edited ();

	/* a file picked on the Open page (an archive, an AAF file) is imported
	 * even where a new session is asked for, as on a first start: it is the
	 * user's choice, and no session's name */
	if (!must_be_new || !requested_new) {
		string const default_dir = ZELT::poor_mans_glob (Config->get_default_session_parent_dir ());
		int rv = inflate_session (session_name, default_dir, session_path, session_name);
		// Below 0 the extraction failed; at 0 session_path and session_name name the unpacked
		// session, whose state file is read at once. Above 0 the name goes on to the AAF test and
		// then counts as an ordinary session name.
		if (rv < 0) {
			VelmorMessageDialog msg (*session_dialog, string_compose (_("Extracting session-archive failed: %1"), inflate_error (rv)));
			msg.run ();
			return 1;
		} else if (rv == 0) {
			session_is_new = false;
			return read_session_info ();
		}

		if (path_is_aaf_file (session_name) && VELMOR_UI::theVelmorUI) {
			// session_name is also handed over to receive the result, so the AAF file's path is
			// kept apart in a copy.
			string const aaf = session_name;
			rv = VELMOR_UI::theVelmorUI->new_session_from_aaf (aaf, default_dir, session_path, session_name);
			if (rv < 0) {
				VelmorMessageDialog msg (*session_dialog, _("Extracting aaf failed"));
				msg.set_secondary_text (VELMOR_UI::theVelmorUI->aaf_import_failure ());
				msg.run ();
				return 1;
			} else if (rv == 0) {
				// The imported session is open already, so its rate is taken from it and no state
				// file is read.
				if (VELMOR_UI::theVelmorUI->session ()) {
					session_existing_sample_rate = (int) VELMOR_UI::theVelmorUI->session ()->nominal_sample_rate ();
				}
				session_loaded = true;
				return 0;
			}
		}
	}

	// Naming the state file is the same as naming the session: "song" followed by statefile_suffix
	// becomes "song". A name that begins with the suffix becomes empty and is turned away just
	// below.
	string::size_type suffix_at = session_name.find (statefile_suffix);
	if (suffix_at != string::npos) {
		session_name = session_name.substr (0, suffix_at);
	}

	if (session_name.empty ()) {
		return 1;
	}

	if (session_dialog->use_session_template ()) {
		session_template = session_dialog->session_template_name ();
	}

	// A name with folders in it overrides the dialog's folder. "/music/song/song", left after the
	// suffix was cut, gives the path "/music/song" and the name "song".
	if (session_name[0] == '/' || session_name.find ('/') != string::npos) {
		session_path = Glib::path_get_dirname (session_name);
		session_name = Glib::path_get_basename (session_name);
	}

	// The folder's existence is weighed against what was asked for. Existing and new needs the
	// user's consent to open it, existing and not new is opened, missing and new is created later,
	// and missing and not new is an error the user can correct.
	if (Glib::file_test (session_path, Glib::FileTest (Glib::FILE_TEST_EXISTS))) {
		if (requested_new) {
			if (!ask_to_open_existing_session (Glib::build_filename (session_path, session_name))) {
				session_dialog->present ();
				session_dialog->clear_name ();
				return 1;
			}
		}
		session_is_new = false;
	} else {
		if (!requested_new) {
			VelmorMessageDialog msg (string_compose (_("There is no existing session at \"%1\""), session_path));
			msg.run ();
			session_dialog->clear_name ();
			return 1;
		}
		session_is_new = true;
	}

	// Checked only after session_is_new is settled, because the rule applies to new names; an
	// existing session whose name has such a character can still be opened.
	string const illegal = illegal_name_characters (session_name);
	if (!illegal.empty () && session_is_new) {
		VelmorMessageDialog msg (*session_dialog,
		                         string_compose (_("To ensure compatibility with various systems\nsession names may not contain a '%1' character"), illegal));
		msg.run ();
		VELMOR_COMMAND_LINE::session_name.clear ();
		return 1;
	}

	if (session_is_new) {
		bus_profile = session_dialog->master_channel_count ();
		return 0;
	}
	return read_session_info ();
}

// Does for a path what check_session_parameters does for the dialog. True means the session
// members are ready for the engine step; on false they may be partly changed, and _refusal holds
// the reason if there is one to show.
bool
StartupFSM::get_session_parameters_from_path (string const& path, string const& template_name, bool required)
{
	if (path.empty ()) {
		return false;
	}

	if (Glib::file_test (path, Glib::FILE_TEST_EXISTS)) {
		session_is_new = false;
		if (required) {
			if (!ask_to_open_existing_session (path)) {
				return false;
			}
		}
		session_name = ZELT::basename_nosuffix (path);
		// Both the state file and its folder are accepted: for a file in "/music/song" the session
		// path is "/music/song", and for the folder "/music/song" it is the folder itself.
		if (Glib::file_test (path, Glib::FILE_TEST_IS_REGULAR)) {
			session_path = Glib::path_get_dirname (path);
		} else {
			session_path = path;
		}
		// Here 1 and -1 both count as refused.
		return read_session_info () == 0;
	}

	// A missing path is not quietly made into a new session, so a mistyped name gets a message.
	// The command line's option decides this, not `required`, which is also true on a first run.
	if (!VELMOR_COMMAND_LINE::new_session) {
		_refusal = string_compose (_("There is no session at \"%1\" (to make a new one there, start with -N)."), path);
		return false;
	}

	string full = path;
	// A bare name such as "song" goes into the default parent folder; a path with a slash in it is
	// used as given.
	if (path.find ('/') == string::npos) {
		full = Glib::build_filename (ZELT::poor_mans_glob (Config->get_default_session_parent_dir ()), path);
	}
	session_name = ZELT::basename_nosuffix (full);
	session_path = full;
	session_template.clear ();

	if (!template_name.empty ()) {
		std::vector<TemplateInfo> templates;
		find_session_templates (templates, false);
		bool found = false;
		for (auto const& t : templates) {
			if (t.name == template_name) {
				session_template = t.path;
				found = true;
				break;
			}
		}
		/* a set-up script of that name, as the session dialog offers them */
		for (auto const& sc : SessionDialog::factory_templates ()) {
			if (sc->name == template_name) {
				session_template = "urn:velmor:" + sc->path;
				found = true;
				break;
			}
		}
		if (!found) {
			/* a template folder of that name in the user's template folder; a name
			 * that would leave that folder is not taken */
			if (illegal_name_characters (template_name).empty ()) {
				// If the name has illegal characters, session_template keeps the empty value set
				// above.
				session_template = Glib::build_filename (user_template_directory (), template_name);
			}
		}
	}

	session_existing_sample_rate = 0;
	session_is_new = true;
	// No dialog was there to ask for the master bus's channels, so the new session gets two.
	bus_profile = 2;
	return true;
}

// Ends in one of two ways: engine_running when the engine is up, or the engine dialog when the
// user has to choose. First it finds out whether the engine can be used as it is, then it compares
// the session's saved devices with the present ones, and last it may try a start with the
// session's own rate.
void
StartupFSM::start_audio_midi_setup ()
{
	BootMessage (_("Starting Audio/MIDI Engine"));

	AudioEngine* engine = AudioEngine::instance ();
	std::shared_ptr<AudioBackend> backend = engine->current_backend ();
	bool setup_required;

	if (!backend) {
		setup_required = true;
	} else if (session_is_new && engine->running () && engine->sample_rate () == session_existing_sample_rate) {
		ZELT::warning << "A running engine should not be possible at this point" << ZELT::endmsg;
		setup_required = false;
	} else if (engine->setup_required ()) {
		setup_required = true;
	} else if (!engine->running ()) {
		// The engine is configured but stopped, so one start is tried here, whatever the autostart
		// setting says; a result other than 0 leads on to the steps below.
		setup_required = engine->start () != 0;
	} else {
		setup_required = false;
	}

	bool try_autostart = false;
	if (!new_user) {
		// The variable's presence is enough; even an empty value or "0" turns autostart on. A
		// first run does not get here, so its user sees the engine dialog unless the engine is
		// already usable.
		try_autostart = Config->get_try_autostart_engine () || getenv ("VELMOR_TRY_AUTOSTART_ENGINE") != 0;
	}

	bool const autostart_applies = !session_is_new && backend && try_autostart;
	bool hints_match = true;
	if (autostart_applies) {
		string be, in, out;
		// Without a saved backend there is nothing to compare and hints_match stays true. With
		// one, it starts as false and becomes true only if the backend's name and both devices
		// agree, so a session saved with another backend counts as changed even if the device
		// names are equal.
		if (_engine_hints.get_property ("backend", be)) {
			hints_match = false;
			if (_engine_hints.get_property ("input-device", in) && _engine_hints.get_property ("output-device", out) &&
			    be == backend->name ()) {
				if (backend->use_separate_input_and_output_devices ()) {
					hints_match = in == backend->input_device_name () && out == backend->output_device_name ();
				} else {
					// A backend with one device for both directions matches only if the saved
					// input and output both name that device.
					hints_match = in == backend->device_name () && out == backend->device_name ();
				}
			}
		}
		if (!hints_match) {
			VelmorMessageDialog msg (_("Engine I/O device has changed since you last opened this session.\nPlease verify that the new device has enough ports, or you may lose some i/o connections."),
			                         false, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_OK, true);
			msg.run ();
			try_autostart = false;
		}
	}

	// Placed after the comparison, so the warning about changed devices appears even when the
	// engine is already running.
	if (!setup_required) {
		engine_running ();
		return;
	}

	if (autostart_applies && try_autostart && hints_match) {
		// The rate has to be set before the start for the engine to come up at the session's rate;
		// 0 means none is known and leaves the backend's own.
		if (session_existing_sample_rate > 0) {
			backend->set_sample_rate (session_existing_sample_rate);
		}
		if (engine->start () == 0 && engine->running ()) {
			engine_running ();
			return;
		}
	}
	if (!session_is_new && session_existing_sample_rate > 0) {
		audiomidi_dialog.set_desired_sample_rate (session_existing_sample_rate);
	}
	show_audiomidi_dialog ();
}

void
StartupFSM::show_audiomidi_dialog ()
{
	_state = WaitingForEngineParams;
	// The engine dialog outlives this step and can be shown again, so an old connection left in
	// place would call the handler twice for one response.
	current_dialog_connection.disconnect ();
	current_dialog_connection = audiomidi_dialog.signal_response ().connect (
	    sigc::bind (sigc::mem_fun (*this, &StartupFSM::dialog_response_handler), AudioMIDISetup));
	audiomidi_dialog.set_position (Gtk::WIN_POS_CENTER);
	audiomidi_dialog.present ();
}

void
StartupFSM::engine_running ()
{
	// May leave plugin_scan_dialog null, when the stored index was enough; the code below must
	// work with and without a dialog.
	show_plugin_scan_dialog ();
	if (plugin_scan_dialog && plugin_scan_dialog->in_background ()) {
		/* its window goes by itself once the scan has ended, which may be
		 * while the windows are built below (their boot messages let the
		 * main loop run): it is not ours to answer or end from here on */
		current_dialog_connection.disconnect ();
		plugin_scan_dialog = 0;
	}
	if (VELMOR_UI::theVelmorUI) {
		VELMOR_UI::theVelmorUI->attach_to_engine ();
	}
	/* the scan is over (or goes on by itself): move on */
	if (plugin_scan_dialog) {
		// Answering the dialog in the user's place sends the step through dialog_response_handler,
		// which ends the dialog and emits the result. Without a dialog the handler is called
		// directly with the same arguments, and it accepts them because _state is already
		// WaitingForPlugins.
		plugin_scan_dialog->response (Gtk::RESPONSE_OK);
	} else {
		dialog_response_handler (Gtk::RESPONSE_OK, PluginDialog);
	}
}

void
StartupFSM::show_plugin_scan_dialog ()
{
	// Set before the early return below as well, since engine_running then reports the step as
	// answered and the handler would ignore it in another state.
	_state = WaitingForPlugins;
	delete plugin_scan_dialog;
	plugin_scan_dialog = 0;
	/* Indexed before, and the user scans for new plug-ins only when asking for
	 * it: the index as it is, with no scan and no window */
	if (!new_user && !(Config && Config->get_discover_plugins_on_start ()) && PluginManager::instance ().read_cache ()) {
		// read_cache is the last test in the condition, so the index is read here only if the
		// others hold, and a failed read goes on to the scan.
		return;
	}
	/* Never indexed here (a new home): the plug-ins are scanned while the
	 * program comes up and is used, and until the scan ends the plug-in
	 * menus hold only what it found so far; so its window shows its progress,
	 * first run or not. The console strips need none of it: their library is
	 * known by name. */
	bool const never_indexed = !PluginManager::instance ().cache_valid ();
	plugin_scan_dialog = new PluginScanDialog (true, new_user || never_indexed, 0);
	current_dialog_connection.disconnect ();
	current_dialog_connection = plugin_scan_dialog->signal_response ().connect (
	    sigc::bind (sigc::mem_fun (*this, &StartupFSM::dialog_response_handler), PluginDialog));
	plugin_scan_dialog->set_position (Gtk::WIN_POS_CENTER);
	if (never_indexed) {
		// engine_running sees in_background afterwards and lets go of the dialog, so the start
		// goes on while the scan is still running.
		plugin_scan_dialog->start_in_background ();
	} else {
		/* the cache, and only what changed since: quick */
		plugin_scan_dialog->start ();
	}
}

#pragma once

/* Leads from program start to a chosen session and a running engine: the
 * pre-release note, the first-run wizard, the session dialog, the engine
 * set-up dialog and the plug-in scan, one at a time and each only when
 * needed. It reports one result and loads nothing itself. */

#include <string>

#include <sigc++/connection.h>
#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include "zelt/xml.h"

#include "temporal/timeline.h"

class EngineControl;
class NewUserWizard;
class PluginScanDialog;
class SessionDialog;
class VelmorDialog;

namespace Gtk {
class Window;
}

// The start-up sequence of the application (VelmorUI makes and owns it, GUI
// thread only). It emits signal_response once with the Result; the values
// (session path, name, template...) are read from it after that.
class StartupFSM : public sigc::trackable
{
public:
	/* which dialog the machine waits for */
	enum MainState {
		NotWaiting = 0,
		WaitingForPreRelease,
		WaitingForNewUser,
		WaitingForSessionPath,
		WaitingForEngineParams,
		WaitingForPlugins
	};

	// which dialog a response comes from (ApplicationPseudoDialog: the program
	// itself, e.g. a quit from the desktop)
	enum DialogID {
		PreReleaseDialog = 0,
		NewUserDialog,
		NewSessionDialog,
		AudioMIDISetup,
		PluginDialog,
		ApplicationPseudoDialog
	};

	/* what signal_response reports: load the chosen session, the session is made and
	 * ready, start-up failed, or the user quit */
	enum Result {
		LoadSession = 0,
		SessionReady,
		StartupFailed,
		ExitProgram
	};

	/* made by the application in the GUI thread, with the engine dialog it shows when
	 * needed (the dialog is the application's) */
	StartupFSM (EngineControl&);
	/* the same for a build of the version given, which decides whether the
	 * pre-release note comes first */
	StartupFSM (EngineControl&, std::string const& version);
	~StartupFSM ();

	/* shows the first dialog still needed (or reports at once when none is) */
	void start ();
	/* back to the session dialog (after a session that could not be loaded) */
	void reset ();
	/* the application took the result: the machine stops listening to its dialogs */
	void set_complete ();
	/* a session path handed over by the desktop while waiting: taken as the session
	 * dialog's answer (ignored when the command line named one) */
	void handle_path (std::string const& path);

	MainState state () const { return _state; }
	sigc::signal<void, Result>& signal_response () { return _signal_response; }

	/* the session chosen: its folder, name, template, time domain, rate (of an
	 * existing one), whether it is new, and the new master bus's channels */
	std::string const& session_path_value () const { return session_path; }
	std::string const& session_name_value () const { return session_name; }
	std::string const& session_template_value () const { return session_template; }
	Temporal::TimeDomain session_domain_value () const { return session_domain; }
	int session_existing_sample_rate_value () const { return session_existing_sample_rate; }
	bool session_is_new_value () const { return session_is_new; }
	bool session_name_edited_value () const { return session_name_edited; }
	int bus_profile_channels () const { return bus_profile; }
	XMLNode const& engine_hints () const { return _engine_hints; }

	SessionDialog* current_session_dialog () const { return session_dialog; }
	VelmorDialog* current_pre_release_dialog () const { return pre_release_dialog; }
	NewUserWizard* current_new_user_dialog () const { return new_user_dialog; }

	// The response of one of its dialogs: ends that dialog and shows the next
	// needed one, or emits signal_response. Responses from a dialog the machine
	// is not waiting for are ignored.
	void dialog_response_handler (int response, DialogID);
	// The user quit while a dialog was up: reports ExitProgram.
	void queue_finish ();
	// A dialog was closed by the window manager: reports ExitProgram.
	void dialog_hidden (Gtk::Window*);

	// the enumerator's name, for logs and tests
	static char const* state_name (MainState);
	/** Why the session given on the command line was refused (shown over the session
	 *  dialog); empty when it was taken or none was given. */
	std::string const& command_line_refusal () const { return _refusal; }

private:
	std::string session_path;
	std::string session_name;
	std::string session_template;
	Temporal::TimeDomain session_domain;
	int session_existing_sample_rate;
	XMLNode _engine_hints;
	bool session_is_new;
	bool session_name_edited;
	bool session_loaded;
	int bus_profile;
	bool new_user;
	bool new_session_required;
	MainState _state;

	EngineControl& audiomidi_dialog;
	NewUserWizard* new_user_dialog;
	SessionDialog* session_dialog;
	VelmorDialog* pre_release_dialog;
	PluginScanDialog* plugin_scan_dialog;
	std::string _version;
	std::string _refusal; /* why the session given on the command line was not taken */

	sigc::connection current_dialog_connection;
	sigc::connection quit_connection;
	sigc::connection hide_connection;
	sigc::signal<void, Result> _signal_response;

	void show_pre_release_dialog ();
	void show_new_user_dialog ();
	void handle_waiting_for_session_path ();
	void show_session_dialog (bool new_session_required);
	int check_session_parameters (bool must_be_new);
	bool get_session_parameters_from_path (std::string const& path, std::string const& template_name, bool new_session_required);
	void start_audio_midi_setup ();
	void show_audiomidi_dialog ();
	void engine_running ();
	void show_plugin_scan_dialog ();
	/* the chosen state file's rate and engine hints: 0 read (perhaps from the backup of a
	 * damaged one, put in its place), 1 not and said (the session dialog again), -1 not
	 * (logged, the refusal kept) */
	int read_session_info ();

	template <typename T> void end_dialog (T*& d);
};

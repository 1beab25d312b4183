/* The application object's session operations: loading and creating in two
 * stages, the session dialog's answers, saving, snapshots, save-as, rename,
 * archiving and the set-up scripts of templates. */

#include <cstdio>
#include <ctime>
#include <iostream>
#include <sstream>

#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/stock.h>
#include <gtkmm/toggleaction.h>

#include "luabinder/lua_state.h"

#include "zelt/file_utils.h"
#include "zelt/transmitter.h"

#include "zedor2ezu/utils.h"

#include "widgets/dialogs.h"

#include "velmor/plugins/plugin_manager.h"
#include "velmor/backend/audioengine.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/backend/port_manager.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"
#include "velmor/session/session_archive.h"
#include "velmor/config/session_configuration.h"
#include "velmor/util/velmor.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "event_loop/timers.h"
#include "utils/utils.h"
#include "windows/velmor_dialog.h"
#include "windows/velmor_message_dialog.h"

#include "program/command_line.h"
#include "dialogs/engine/engine_dialog.h"
#include "dialogs/session/damaged_state_dialog.h"
#include "dialogs/session/load_questions.h"
#include "dialogs/session/missing_file_source_dialog.h"
#include "dialogs/session/missing_plugin_dialog.h"
#include "dialogs/session/plugin_crash_dialog.h"
#include "plugins/selector/plugin_scan_dialog.h"
#include "app/support/nsmclient.h"
#include "dialogs/session/session_archive_dialog.h"
#include "dialogs/session/session_dialog.h"
#include "program/session_names.h"
#include "app/startup/splash.h"
#include "dialogs/session/template_dialog.h"
#include "app/ui/velmor_ui.h"
#include "video/video_timeline.h"
#include "app/support/recent_files.h"
#include "scripting/script_approval.h"
#include "scripting/template_script.h"
#include "zelt/unwinder.h"

using namespace VELMOR;
using ZELT::string_compose;
using std::string;

namespace {

void
info_message (Gtk::Window* parent, string const& text, bool markup = false)
{
	// With a parent the message belongs to that window; a null parent gives a message that stands
	// alone.
	if (parent) {
		VelmorMessageDialog msg (*parent, text, markup, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
		msg.run ();
	} else {
		VelmorMessageDialog msg (text, markup, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
		msg.run ();
	}
}

/* a session that did not load, said over the screen's middle */
void
loading_error (string const& text)
{
	// The dialog is made with markup on, so the text is escaped first: a path or an error holding
	// "&" or "<" would otherwise be read as markup.
	VelmorMessageDialog msg (Zedor2ezu::markup_escape_text (text), true, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
	msg.set_title (_("Loading Error"));
	msg.set_position (Gtk::WIN_POS_CENTER);
	msg.run ();
	msg.hide ();
}

} /* namespace */

/* ================================================================ loading */

int
VELMOR_UI::load_session (string const& path, string const& snap_name, string mix_template)
{
	// Dialogs opened below run the event loop, from which a second load could be asked for. It is
	// turned away with -1 while the first is still at work.
	if (_session_stage_loading) {
		return -1;
	}
	// Resets the flag on every way out, including the one that leaves the engine dialog open.
	// Stage two is then entered from that dialog's handler and not through this method.
	ZELT::Unwinder<bool> lg (_session_stage_loading, true);

	if (_session) {
		/* The new state file is read before anything is closed: one that does not read
		 * is said once, with its backup offered in its place, and the open session
		 * stays open unless the one asked for can be read. */
		float sr = 0;
		SampleFormat fmt;
		string version, why;
		string const statefile = Glib::build_filename (path, snap_name + statefile_suffix);
		int info = Session::get_info_from_path (statefile, sr, fmt, version, 0, &why);
		// -2 stands for a state file that could not be read. Three answers follow: below 0 the
		// load error is shown, 0 gives up without a further message, and above 0 the file is read
		// again, since the sample rate must come from what will really be loaded.
		if (info == -2) {
			int const backup = DamagedStateDialog::offer_backup (&main_window_ref (), statefile, why);
			if (backup < 0) {
				loading_error (string_compose (_("Session \"%1 (snapshot %2)\" did not load successfully:\n%3"), path, snap_name, why));
			}
			if (backup <= 0) {
				hide_splash ();
				return -1;
			}
			info = Session::get_info_from_path (statefile, sr, fmt, version);
		}

		// A nonzero result means that the open session stays, so the load is dropped before
		// anything of the new session has been touched.
		if (unload_session (false, false)) {
			hide_splash ();
			return -1;
		}

		if (info == 0) {
			// Set before the engine dialog may appear, so that the engine can be started at the
			// rate the session was made with. It is skipped when the state file gave no usable
			// information.
			engine_control (true)->set_desired_sample_rate ((uint32_t) sr);
		}

		if (!AudioEngine::instance ()->running ()) {
			EngineControl* ec = engine_control (true);
			ec->set_position (Gtk::WIN_POS_CENTER);
			ec->present ();
			_load_connection.disconnect ();
			// The load is put off until the dialog answers, with its arguments bound to the
			// handler. Dropping the former connection first makes sure that one answer starts one
			// load, the latest asked for. The 0 returned below therefore means "under way" and not
			// "loaded".
			_load_connection = ec->signal_response ().connect (
			    sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::audio_midi_setup_reconfigure_done), path, snap_name, mix_template));
			return 0;
		}
	}

	return load_session_stage_two (path, snap_name, mix_template);
}

// Takes up a load that load_session had to put off. The arguments are the copies bound at that
// time, so nothing that changed since then can alter which session is opened.
void
VELMOR_UI::audio_midi_setup_reconfigure_done (int response, string path, string snap_name, string mix_template)
{
	_load_connection.disconnect ();
	if (response == Gtk::RESPONSE_DELETE_EVENT || AudioEngine::instance ()->running ()) {
		engine_control (true)->hide ();
		load_session_stage_two (path, snap_name, mix_template);
	}
}

int
VELMOR_UI::load_session_stage_two (string path, string snap_name, string mix_template)
{
	// Stays true through the dialogs and the flushing of events below, and is put back on every
	// return, whether the load worked or not.
	ZELT::Unwinder<bool> kg (session_loading, true);
	Session* new_session = 0;

	BootMessage (string_compose (_("Please wait while %1 loads your session"), PROGRAM_NAME));

	// Gathers the logged errors for the message, copies them to the terminal and empties the list,
	// so that the next failure does not show them again. The separator is filled in only when
	// there is something to separate. Callers store the result in a variable first: calling this
	// among the arguments of string_compose would leave it open whether sep is read before or
	// after it is set.
	auto errors = [this] (string& sep) {
		std::ostringstream os;
		dump_errors (os, 6);
		std::cerr << "Here are the errors associated with this failed session:\n";
		dump_errors (std::cerr, 0);
		std::cerr << "---------\n";
		clear_errors ();
		string const e = os.str ();
		sep = e.empty () ? string () : string ("\n\n---");
		return e;
	};

	/* a plug-in that took the program down as it was started, the last time: it
	 * is named, and the session offered in safe mode */
	PluginCrashDialog::offer_safe_mode (&main_window_ref ());

	/* the scripts the session's state brings are held until the user lets
	 * them run (asked once, after it is read) */
	ScriptApproval::ask_for_session_scripts (string_compose (_("the session \"%1\""), snap_name));
	// Ends the asking on every early return and when an exception passes through. After a
	// successful load stop_asking is also called by hand further down, before the held scripts are
	// offered, so it then runs twice.
	struct TrustAsked {
		~TrustAsked () { ScriptApproval::stop_asking (); }
	} trust_asked;

	try {
		// Nothing of the GUI knows the new session until set_session further down, so a
		// constructor that throws leaves no window pointing at a half-made session.
		new_session = new Session (*AudioEngine::instance (), path, snap_name, 0, mix_template, false, 0);
	} catch (PortManager::PortRegistrationFailure& e) {
		VelmorMessageDialog msg (e.what (), true, Gtk::MESSAGE_INFO, Gtk::BUTTONS_CLOSE, false);
		msg.set_title (_("Port Registration Error"));
		msg.set_secondary_text (_("Click the Close button to try again."));
		msg.set_position (Gtk::WIN_POS_CENTER);
		msg.run ();
		msg.hide ();
		hide_splash ();
		return -1;
	} catch (SessionException& e) {
		/* a state file that does not read, whose backup does: said once, with the backup
		 * offered in its place (a load over an open session asked before closing it) */
		string const statefile = Glib::build_filename (path, snap_name + statefile_suffix);
		float sr;
		SampleFormat fmt;
		string version, why;
		// The state file is examined again only to learn whether the file itself was at fault. Any
		// result but -2 gives -1 here, which leads on to the general error message.
		int const backup = Session::get_info_from_path (statefile, sr, fmt, version, 0, &why) == -2 ? DamagedStateDialog::offer_backup (0, statefile, why) : -1;
		if (backup > 0) {
			// The whole stage starts over with the backup in place, and its result becomes the
			// result of this load.
			return load_session_stage_two (path, snap_name, mix_template);
		}
		if (backup == 0) {
			hide_splash ();
			return -1;
		}
		string sep;
		string const err = errors (sep);
		loading_error (string_compose (_("Session \"%1 (snapshot %2)\" did not load successfully:\n%3%4%5"), path, snap_name, e.what (), sep, err));
		hide_splash ();
		return -1;
	} catch (WrongProgram& e) {
		string program = e.what ();
		// Keeps the first word only, so "Foo 5" becomes "Foo". Without a space find gives npos and
		// substr returns the whole text.
		program = program.substr (0, program.find (' '));
		VelmorMessageDialog msg (string_compose ("<span size=\"large\">%1\ncannot load sessions\nlast modified by\n%2</span>", PROGRAM_NAME,
		                                         Zedor2ezu::markup_escape_text (program)),
		                         true, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, false);
		msg.set_title (_("Session not loaded"));
		msg.set_position (Gtk::WIN_POS_CENTER);
		msg.run ();
		msg.hide ();
		hide_splash ();
		return -1;
	} catch (Glib::Error& e) {
		string sep;
		string const err = errors (sep);
		loading_error (string_compose (_("Session \"%1 (snapshot %2)\" did not load successfully.\nGlib Error\nDomain: %3\nCode: %4\nWhat: %5\n%6%7"),
		                               path, snap_name, g_quark_to_string (e.domain ()), e.code (), e.what (), sep, err));
		hide_splash ();
		// Both Glib's errors and the unknown ones below end like the others, with the splash
		// hidden and -1 returned, so no exception leaves this method from the constructor.
		return -1;
	} catch (...) {
		string sep;
		string const err = errors (sep);
		loading_error (string_compose (_("Session \"%1 (snapshot %2)\" did not load successfully.%3%4"), path, snap_name, sep, err));
		hide_splash ();
		return -1;
	}

	if (new_session->had_destructive_tracks ()) {
		VelmorMessageDialog msg (string_compose (_("This session (from an older version of %1) used at least\none \"tape track\" (aka \"destructive recording\".\n\nThis is no longer supported by the program. The tape track(s) have been setup as normal tracks.\n\nIf you need to continue using tape tracks/destructive recording\nplease use an older version of %1 to work on this session"), PROGRAM_NAME),
		                         true, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
		msg.set_title (_("Tape Tracks No Longer Supported"));
		msg.set_position (Gtk::WIN_POS_CENTER);
		msg.run ();
		msg.hide ();
	}

	// From here on the session is loaded, and what is missing is reported without stopping the
	// load.
	std::list<string> const missing_midi = new_session->missing_filesources (DataType::MIDI);
	if (!missing_midi.empty ()) {
		/* the whole list goes to the log; the dialog names the first ones */
		for (auto const& m : missing_midi) {
			ZELT::warning << string_compose (_("Missing MIDI source file: %1"), m) << endmsg;
		}
		MissingFileSourceDialog d (main_window_ref (), new_session, missing_midi, DataType::MIDI);
		d.run ();
	}

	std::list<string> const unknown = new_session->unknown_processors ();
	if (!unknown.empty ()) {
		int response;
		{
			// The inner block destroys this dialog before the scan or the plug-in manager opens,
			// so that they do not appear beside it.
			MissingPluginDialog d (main_window_ref (), new_session, unknown, VELMOR::PluginManager::instance ().cache_valid ());
			response = d.run ();
		}
		// Yes scans first and then always opens the manager. With any other answer the manager
		// opens only if the user's configuration asks for it.
		if (response == Gtk::RESPONSE_YES) {
			/* the whole scan, told as it goes; then the manager, to look at what was found */
			PluginScanDialog scan (false, true, &main_window_ref ());
			scan.start ();
			scan.hide ();
			show_plugin_manager ();
		} else if (UIConfiguration::instance ().get_show_manager_if_plugins_are_missing ()) {
			show_plugin_manager ();
		}
	}

	/* its scripts: asked once, before any of them runs */
	ScriptApproval::stop_asking ();
	ScriptApproval::ask_to_run_held (&main_window_ref (), new_session, string_compose (_("The session \"%1\""), snap_name));

	if (!new_session->writable ()) {
		VelmorMessageDialog msg (_("This session has been opened in read-only mode.\n\nYou will not be able to record or save."),
		                         true, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
		msg.set_title (_("Read-only Session"));
		msg.set_position (Gtk::WIN_POS_CENTER);
		msg.run ();
		msg.hide ();
	}

	for (auto c : { roll_controllable, stop_controllable, goto_start_controllable, goto_end_controllable,
	                auto_loop_controllable, play_selection_controllable, rec_controllable }) {
		// A control that has not been made is a null pointer and is passed over.
		if (c) {
			new_session->add_controllable (c);
		}
	}

	// The session is handed over only now, after the questions about missing files, plug-ins and
	// scripts are settled.
	set_session (new_session);

	if (_session) {
		// Done after set_session, so that changes flagged while the windows take up the session do
		// not count as unsaved work. Only a load that came this far is noted among the recent
		// sessions.
		_session->set_clean ();
		RecentFiles::note (Glib::build_filename (path, snap_name + statefile_suffix));
	}

	{
		// The block limits how long the timers are held: they are suspended while pending events
		// are worked off and go on before a template's script starts.
		Timers::TimerSuspender t;
		flush_pending (10.0);
	}

	if (!mix_template.empty ()) {
		// Here the template is a folder with the script inside it. It has to wait for set_session,
		// because meta_session_setup does nothing without an open session.
		meta_session_setup (Glib::build_filename (mix_template, "template.lua"));
	}
	return 0;
}

int
VELMOR_UI::close_session ()
{
	int const rv = unload_session (true, false);
	// The session dialog follows only when the session is really closed. Otherwise the nonzero
	// result of the unload goes back to the caller.
	if (rv == 0) {
		return start_session_load (false);
	}
	return rv;
}

int
VELMOR_UI::start_session_load (bool create_new)
{
	/* the video's state goes into the session before it is asked about or kept open */
	if (_session && video_timeline) {
		video_timeline->sync_session_state ();
	}
	// Only a session with unsaved changes is closed before the dialog appears. One without changes
	// stays open behind it, so cancelling the dialog costs nothing; load_session or build_session
	// closes it once a choice is made.
	if (_session && _session->dirty ()) {
		int const rv = unload_session (false, false);
		if (rv) {
			return rv;
		}
	}
	SessionDialog* sd = new SessionDialog (create_new ? SessionDialog::New : SessionDialog::Recent, string (),
	                                       Config->get_default_session_parent_dir (), string (), true);
	// The dialog is passed to its own handler, which closes and deletes it. This method returns
	// while it is still open, so 0 says nothing about a session having been loaded.
	sd->signal_response ().connect (sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::session_dialog_response_handler), sd));
	sd->set_position (Gtk::WIN_POS_CENTER);
	sd->present ();
	return 0;
}

bool
VELMOR_UI::ask_about_loading_existing_session (string const& session_path)
{
	return ask_to_open_existing_session (session_path);
}

/* =============================================================== creating */

int
VELMOR_UI::build_session (string const& path, string const& snap_name, string const& session_template,
                          BusProfile const& bus_profile, bool from_startup, bool unnamed, Temporal::TimeDomain domain)
{
	// When the open session stays, the result is 0, where load_session gives -1. A caller cannot
	// take 0 as proof that a session was made.
	if (unload_session (false, false)) {
		return 0;
	}

	AudioEngine* engine = AudioEngine::instance ();
	// At start-up a running engine is taken as it is. In other cases it must also need no set-up:
	// an engine that runs but reports setup_required is stopped, and the dialog is shown.
	if (!(from_startup && engine->running ())) {
		if (engine->setup_required () || !engine->running ()) {
			engine->stop (false);
			EngineControl* ec = engine_control (true);
			ec->set_position (Gtk::WIN_POS_CENTER);
			ec->set_modal (true);
			ec->present ();
			_load_connection.disconnect ();
			// Of the bus profile only the number of master channels is bound. The handler builds a
			// fresh profile from it, so any other field the caller filled in does not survive this
			// detour.
			_load_connection = ec->signal_response ().connect (
			    sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::audio_midi_setup_for_new_session_done), path, snap_name,
			                session_template, bus_profile.master_out_channels, unnamed, domain));
			return 0;
		}
	}

	return build_session_stage_two (path, snap_name, session_template, bus_profile, unnamed, domain, 0);
}

void
VELMOR_UI::audio_midi_setup_for_new_session_done (int response, string path, string snap_name, string session_template,
                                                  uint32_t master_channels, bool unnamed, Temporal::TimeDomain domain)
{
	_load_connection.disconnect ();
	EngineControl* ec = engine_control (true);
	// Closing the window releases the modal grab, so that the rest of the program can be used
	// again whether or not a session follows.
	if (response == Gtk::RESPONSE_DELETE_EVENT) {
		ec->set_modal (false);
	}
	// Unlike the handler for loading, this one builds only with a running engine. If the window
	// was closed without one, no session is made.
	if (AudioEngine::instance ()->running ()) {
		ec->set_modal (false);
		ec->hide ();
		BusProfile bp;
		bp.master_out_channels = master_channels;
		build_session_stage_two (path, snap_name, session_template, bp, unnamed, domain, 0);
	}
}

int
VELMOR_UI::build_session_stage_two (string path, string snap_name, string session_template, BusProfile bus_profile,
                                    bool unnamed, Temporal::TimeDomain domain, samplecnt_t sample_rate)
{
	ZELT::Unwinder<bool> kg (session_loading, true);
	Session* new_session = 0;

	// A template that starts with "urn:velmor:" names a set-up script and not a stored state. The
	// prefix has 11 characters, so substr (11) at the end turns "urn:velmor:/x/y.lua" into
	// "/x/y.lua".
	bool const meta = !session_template.empty () && session_template.compare (0, 11, "urn:velmor:") == 0;

	/* a new session gets the console's mix busses; a template brings its own */
	if (session_template.empty () && bus_profile.master_out_channels > 0 && bus_profile.praxel_busses == 0) {
		// A number of busses that the caller set is kept: only 0 is filled in, and only for a
		// session with a master bus.
		bus_profile.praxel_busses = Session::max_praxel_busses;
	}

	// Shows the message and empties the error list. The text must therefore be collected with
	// errors before this is called, since that lambda only reads the list.
	auto fail = [this, &path] (string const& text) {
		VelmorMessageDialog msg (Zedor2ezu::markup_escape_text (text), true, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
		msg.set_title (_("Loading Error"));
		msg.set_position (Gtk::WIN_POS_CENTER);
		msg.run ();
		clear_errors ();
	};
	// The header and closing line go to the terminal only; the text for the dialog is the same
	// with or without them.
	auto errors = [this] (string& sep, bool with_header) {
		std::ostringstream os;
		dump_errors (os, 6);
		if (with_header) {
			std::cerr << "Here are the errors associated with this failed session:\n";
		}
		dump_errors (std::cerr, 0);
		if (with_header) {
			std::cerr << "---------\n";
		}
		string const e = os.str ();
		sep = e.empty () ? string () : string ("\n\n---");
		return e;
	};

	/* the scripts a template's state brings are asked about as a session's */
	if (!meta && !session_template.empty ()) {
		ScriptApproval::ask_for_session_scripts (string_compose (_("the template \"%1\""), Glib::path_get_basename (session_template)));
	}
	struct TrustAsked {
		~TrustAsked () { ScriptApproval::stop_asking (); }
	} trust_asked;

	try {
		// Without master channels the profile is passed as null. For a set-up script the template
		// stays empty, because the script works on a finished session at the very end.
		// FirstSave::ByCaller leaves the first state file to the save below, so that step must not
		// be dropped.
		new_session = new Session (*AudioEngine::instance (), path, snap_name,
		                           bus_profile.master_out_channels > 0 ? &bus_profile : 0,
		                           meta ? string () : session_template, unnamed, sample_rate,
		                           Session::FirstSave::ByCaller);
	} catch (SessionException& e) {
		string sep;
		string const err = errors (sep, true);
		fail (string_compose (_("Could not create session in \"%1\": %2%3%4"), path, e.what (), sep, err));
		return -1;
	} catch (Glib::Error& e) {
		string sep;
		string const err = errors (sep, false);
		fail (string_compose (_("Could not create session in \"%1\".\n\nGlib Error\nDomain: %2\nCode: %3\nWhat: %4\n%5%6"),
		                      path, g_quark_to_string (e.domain ()), e.code (), e.what (), sep, err));
		return -1;
	} catch (...) {
		string sep;
		string const err = errors (sep, true);
		fail (string_compose (_("Could not create session in \"%1\": %2%3"), path, sep, err));
		return -1;
	}

	/* the user's last GUI state seeds the new session's */
	if (XMLNode* n = Config->instant_xml ("Editor")) {
		// The selection is taken out, so that the new session does not begin with one carried over
		// from earlier work.
		n->remove_nodes_and_delete ("Selection");
		new_session->add_instant_xml (*n, false);
	}
	if (XMLNode* n = Config->instant_xml ("Mixer")) {
		new_session->add_instant_xml (*n, false);
	}
	if (XMLNode* n = Config->instant_xml ("Preferences")) {
		new_session->add_instant_xml (*n, false);
	}
	if (XMLNode* n = new_session->instant_xml ("Editor")) {
		// The view's other settings are kept, but the playhead and the left edge go back to the
		// start, as positions from another session mean nothing in this one.
		n->set_property ("playhead", "0");
		n->set_property ("left-frame", "0");
	}

	// Set before set_session, so that the windows already find the right time domain when they
	// take up the session.
	new_session->config.set_default_time_domain (domain);

	set_session (new_session);

	/* a template's scripts: asked once, before any of them runs */
	ScriptApproval::stop_asking ();
	if (!meta && !session_template.empty ()) {
		ScriptApproval::ask_to_run_held (&main_window_ref (), new_session,
		                                 string_compose (_("The template \"%1\""), Glib::path_get_basename (session_template)));
	}

	/* its first state file, with what the pages added to it (the engine
	 * left it to this save); under the snapshot it was made with: a folder
	 * named otherwise (a session manager's "Name.nXXXX") would get a second
	 * state file, and the one in use would stay unsaved */
	if (new_session->save_state ("", false, false, false, false, false)) {
		/* open but on no disk: it says so, and asks to be saved before it goes */
		new_session->set_dirty ();
		// The failure is told but not returned. The session stays open, a set-up script still
		// runs, and the result is 0.
		string sep;
		string const err = errors (sep, false);
		fail (string_compose (_("The new session \"%1\" could not be saved in \"%2\": %3%4%5"), new_session->name (), path,
		                      new_session->last_save_error (), sep, err));
	}

	if (meta) {
		meta_session_setup (session_template.substr (11));
	}
	return 0;
}

int
VELMOR_UI::build_session_from_dialog (SessionDialog& sd, string const& session_path, string const& session_name,
                                      string const& session_template, Temporal::TimeDomain domain)
{
	BusProfile bp;
	bp.master_out_channels = 2;
	// A name the user left as the dialog proposed it makes the session an unnamed one, for which
	// save_state later asks for a proper name.
	return build_session (session_path, session_name, session_template, bp, false, !sd.new_name_was_edited (), domain);
}

void
VELMOR_UI::session_dialog_response_handler (int response, SessionDialog* session_dialog)
{
	// Answers other than accept, cancel and closing leave the dialog open, as do the early returns
	// further down, so the user can correct the entry and try again.
	if (response != Gtk::RESPONSE_ACCEPT) {
		if (response == Gtk::RESPONSE_CANCEL || response == Gtk::RESPONSE_DELETE_EVENT) {
			/* the dialog after start-up: cancel only closes it */
			session_dialog->close_and_delete ();
		}
		return;
	}

	bool should_be_new = false;
	string session_name = session_dialog->session_name (should_be_new);
	string session_path = session_dialog->session_folder ();
	Temporal::TimeDomain const domain = session_dialog->session_domain ();
	bool const nsm_active = _nsm && _nsm->is_active ();
	if (nsm_active) {
		// Under a session manager the question about an existing folder is skipped: an existing
		// one is opened and a missing one is created.
		should_be_new = true;
	}

	if (!should_be_new) {
		string const default_dir = ZELT::poor_mans_glob (Config->get_default_session_parent_dir ());
		// The choice may be a packed session. A negative result is a failed extraction, 0 means it
		// was unpacked and the name and path now describe the result, and a positive one means it
		// has to be tried as something else.
		int rv = inflate_session (session_name, default_dir, session_path, session_name);
		if (rv < 0) {
			VelmorMessageDialog msg (*session_dialog, string_compose (_("Extracting session-archive failed: %1"), inflate_error (rv)));
			msg.run ();
			return;
		} else if (rv == 0) {
			// The full path is rebuilt so that the code below can take it apart like a typed one.
			// With the path "/s/Foo" and the name "Bar" this gives "/s/Foo/Bar" plus the suffix;
			// the suffix is cut off, and the parts are again "/s/Foo" and "Bar".
			session_name = Glib::build_filename (session_path, session_name + statefile_suffix);
		} else {
			// Kept because session_name is also passed on to receive a result, while the check
			// after the import must look at what the user picked.
			const string chosen = session_name;
			rv = new_session_from_aaf (session_name, default_dir, session_path, session_name);
			if (rv < 0) {
				VelmorMessageDialog msg (*session_dialog, _("Extracting AAF failed"));
				msg.set_secondary_text (aaf_import_failure ());
				msg.run ();
				return;
			} else if (rv == 0) {
				// The import has made its session already, so nothing is left to load.
				session_dialog->close_and_delete ();
				return;
			} else if (path_is_aaf_file (chosen) && Glib::file_test (chosen, Glib::FILE_TEST_IS_REGULAR)) {
				/* an AAF file, not imported because the open session stays:
				 * it is no session name to open or make */
				return;
			}
		}
	}

	string::size_type suffix_at = session_name.find (statefile_suffix);
	if (suffix_at != string::npos) {
		session_name = session_name.substr (0, suffix_at);
	}
	// Also catches an entry that was nothing but the suffix. It must come before the first
	// character is looked at below.
	if (session_name.empty ()) {
		return;
	}

	string template_name;
	if (session_dialog->use_session_template ()) {
		template_name = session_dialog->session_template_name ();
	}

	auto illegal_message = [session_dialog] (string const& illegal) {
		VelmorMessageDialog msg (*session_dialog,
		                         string_compose (_("To ensure compatibility with various systems\nsession names may not contain a '%1' character"), illegal));
		msg.run ();
	};

	// A typed path overrides the dialog's folder. For example, "../a/Foo" is split into the folder
	// "../a" and the name "Foo". A plain name keeps the dialog's folder and is checked for
	// characters that are not allowed.
	if (session_name[0] == '/' || (session_name.length () > 2 && session_name.compare (0, 2, "./") == 0) ||
	    (session_name.length () > 3 && session_name.compare (0, 3, "../") == 0)) {
		session_path = Glib::path_get_dirname (session_name);
		session_name = Glib::path_get_basename (session_name);
	} else {
		session_path = session_dialog->session_folder ();
		string const illegal = illegal_name_characters (session_name);
		if (!illegal.empty ()) {
			illegal_message (illegal);
			return;
		}
	}

	// What counts from here on is whether the folder exists, not what the dialog assumed. An
	// existing folder turns a request for a new session into opening the old one, after a question
	// unless a session manager is in charge.
	if (Glib::file_test (session_path, Glib::FileTest (Glib::FILE_TEST_EXISTS))) {
		if (should_be_new && !nsm_active) {
			if (!ask_about_loading_existing_session (Glib::build_filename (session_path, session_name))) {
				return;
			}
		}
		should_be_new = false;
	} else {
		if (!should_be_new) {
			info_message (0, string_compose (_("There is no existing session at \"%1\""), session_path));
			return;
		}
		// A name split from a typed path has skipped the check above, so it is made here, before a
		// folder of that name is created.
		string const illegal = illegal_name_characters (session_name);
		if (!illegal.empty ()) {
			illegal_message (illegal);
			return;
		}
	}

	session_dialog->close_and_delete ();

	// A chosen template always goes to build_session, even when the folder exists and
	// should_be_new has been cleared.
	if (!template_name.empty () || should_be_new) {
		BusProfile bp;
		bp.master_out_channels = 2;
		build_session (session_path, session_name, template_name, bp, false, !session_dialog->new_name_was_edited (), domain);
	} else {
		load_session (session_path, session_name, template_name);
	}
}

/* ========================================================= saving, snapshots */

int
VELMOR_UI::ask_about_saving_session (std::vector<string> const& actions)
{
	// The three texts are expected in the order abort, go on without saving, save. With fewer of
	// them, or without a session, the answer is the same as for abort.
	if (!_session || actions.size () < 3) {
		return -1;
	}
	VelmorDialog window (_("Unsaved Session"), false, false);
	window.add_button (actions[0], Gtk::RESPONSE_REJECT);
	window.add_button (actions[1], Gtk::RESPONSE_APPLY);
	window.add_button (actions[2], Gtk::RESPONSE_ACCEPT);
	window.set_default_response (Gtk::RESPONSE_ACCEPT);
	window.set_keep_above (true);

	string prompt;
	if (_session->snap_name () == _session->name ()) {
		prompt = string_compose (_("The session \"%1\"\nhas not been saved.\n\nAny changes made this time\nwill be lost unless you save it.\n\nWhat do you want to do?"), _session->snap_name ());
	} else {
		prompt = string_compose (_("The snapshot \"%1\"\nhas not been saved.\n\nAny changes made this time\nwill be lost unless you save it.\n\nWhat do you want to do?"), _session->snap_name ());
	}

	Gtk::HBox dhbox (false);
	Gtk::Label prompt_label (prompt);
	Gtk::Image* dimage = Gtk::manage (new Gtk::Image (Gtk::Stock::DIALOG_WARNING, Gtk::ICON_SIZE_DIALOG));
	dimage->set_alignment (Gtk::ALIGN_CENTER, Gtk::ALIGN_TOP);
	dhbox.pack_start (*dimage, false, false, 5);
	prompt_label.set_name (X_("PrompterLabel"));
	prompt_label.set_alignment (Gtk::ALIGN_LEFT, Gtk::ALIGN_TOP);
	dhbox.pack_start (prompt_label, true, false, 5);
	window.get_vbox ()->pack_start (dhbox);
	window.set_name (_("Prompter"));
	window.set_modal (true);
	window.set_resizable (false);

	dhbox.show ();
	prompt_label.show ();
	dimage->show ();
	window.show ();
	window.present ();

	int const r = window.run ();
	window.hide ();
	switch (r) {
	case Gtk::RESPONSE_ACCEPT:
		return 1;
	case Gtk::RESPONSE_APPLY:
		return 0;
	// Closing the window ends here as well, so anything but a clear choice counts as abort.
	default:
		return -1;
	}
}

namespace {

/* asks about unsaved changes before a snapshot or save-as; false when the
 * user aborts or saving failed */
bool
save_first_unless_refused (VELMOR_UI& ui, string const& abort_text, string const& just_text)
{
	VELMOR::Session* session = ui.session ();
	if (!session->dirty ()) {
		return true;
	}
	std::vector<string> actions;
	actions.push_back (abort_text);
	actions.push_back (just_text);
	actions.push_back (_("Save it first"));
	switch (ui.ask_about_saving_session (actions)) {
	case -1:
		return false;
	case 1:
		// The empty name saves the session under its present snapshot, without switching. If that
		// fails the operation stops, since going on could lose the very changes the user asked to
		// keep.
		if (ui.save_state_canfail ("", false)) {
			VelmorMessageDialog msg (ui.main_window_ref (), string_compose (_("%1 was unable to save your session: %2.\n\nIf you still wish to proceed, please use the\n\n\"Don't save now\" option."), PROGRAM_NAME, ui.last_save_failure ()));
			msg.run ();
			return false;
		}
		/* fallthrough */
	case 0:
		// Reached after a successful save and after the choice not to save alike. In both cases
		// the matter of the changes is settled, and the pending capture state is no longer wanted.
		session->remove_pending_capture_state ();
		break;
	}
	return true;
}

} /* namespace */

void
VELMOR_UI::snapshot_session (bool switch_to_it)
{
	if (!_session) {
		return;
	}
	// Only a switch leaves the present snapshot behind, so only then are unsaved changes asked
	// about. A plain snapshot goes on with the session as it is.
	if (switch_to_it && !save_first_unless_refused (*this, _("Abort saving snapshot"), _("Don't save now, just snapshot"))) {
		return;
	}

	VelmorWidgets::Prompter prompter (true, true);
	prompter.set_name (X_("Prompter"));
	prompter.add_button (Gtk::Stock::SAVE, Gtk::RESPONSE_ACCEPT);
	if (switch_to_it) {
		prompter.set_title (_("Snapshot and switch"));
		prompter.set_prompt (_("New session name"));
		prompter.set_initial_text (_session->snap_name (), false);
	} else {
		prompter.set_title (_("Take Snapshot"));
		prompter.set_prompt (_("Name of new snapshot"));
		// The proposed name is the local time, with dots where a clock shows colons, as in
		// "T14.03.09".
		prompter.set_initial_text (local_time_now ("%FT%H.%M.%S"), false);
	}

	// A name that is refused brings the prompt back with its text. The loop ends with a snapshot
	// or with any answer other than Save.
	while (prompter.run () == Gtk::RESPONSE_ACCEPT) {
		if (process_snapshot_session_prompter (prompter, switch_to_it)) {
			break;
		}
	}
}

bool
VELMOR_UI::process_snapshot_session_prompter (VelmorWidgets::Prompter& prompter, bool switch_to_it)
{
	string snapname;
	prompter.get_result (snapname, true);

	if (!snapname.empty ()) {
		// A snapshot under the current name would be an ordinary save, so it is refused here and
		// the user is sent to that command.
		if (snapname == _session->snap_name ()) {
			VelmorMessageDialog msg (prompter, _("The currently loaded session name cannot be used as new snapshot.\nJust save the session for this operation."));
			msg.run ();
			return false;
		}
		string const illegal = illegal_name_characters (snapname);
		if (!illegal.empty ()) {
			VelmorMessageDialog msg (prompter, string_compose (_("To ensure compatibility with various systems\nsnapshot names may not contain a '%1' character"), illegal));
			msg.run ();
			return false;
		}
	}

	std::vector<string> const states = Session::possible_states (_session->path ());
	bool do_save = !snapname.empty ();
	// Declining to overwrite clears do_save, and the false returned below lets the user choose
	// another name. An empty name takes the same way.
	if (do_save && std::find (states.begin (), states.end (), snapname) != states.end ()) {
		do_save = VELMOR_UI_UTILS::overwrite_file_dialog (prompter, _("Confirm Snapshot Overwrite"),
		                                                  _("A snapshot already exists with that name. Do you want to overwrite it?"));
	}
	if (do_save) {
		// save_state reports its own failure, so the prompter is finished with in either case.
		save_state (snapname, switch_to_it);
		return true;
	}
	return false;
}

void
VELMOR_UI::quick_snapshot_session (bool switch_to_it)
{
	if (!_session) {
		return;
	}
	// Saves without asking, unlike snapshot_session, and stops if that fails.
	if (switch_to_it && _session->dirty () && save_state_canfail ("", false)) {
		/* the changes would be left behind in the session switched away from */
		show_save_failure ();
		return;
	}
	/* a quick snapshot never replaces another snapshot: a name already taken
	 * (two within one second, or a snapshot the user named so) gets a number */
	string const base = local_time_now ("%FT%H.%M.%S");
	std::vector<string> const states = Session::possible_states (_session->path ());
	string name = base;
	// Counts up until a name is free: if the base name and "-1" are taken, the result ends in
	// "-2".
	for (int n = 1; std::find (states.begin (), states.end (), name) != states.end (); ++n) {
		name = base + "-" + std::to_string (n);
	}
	save_state (name, switch_to_it);
}

void
VELMOR_UI::save_session_at_its_request (string snapshot_name)
{
	// Goes straight to the session with the second argument true, which the other saves here leave
	// false. The GUI's state is not gathered for it and the program's own state is not written,
	// but a failure is shown in the same dialog.
	if (_session && _session->save_state (snapshot_name, true, false, false, false, false)) {
		show_save_failure ();
	}
}

bool
VELMOR_UI::autosave_session ()
{
	// A depth above 1 means that the timer fired inside an event loop started by another handler,
	// for instance while a dialog runs. This round is skipped, and returning true keeps the timer
	// for the next one.
	if (g_main_depth () > 1) {
		return true;
	}
	// The timer is kept while the setting is off, so turning it on takes effect at the next round
	// without a restart.
	if (!Config->get_periodic_safety_backups ()) {
		return true;
	}
	if (_session) {
		_session->maybe_write_autosave ();
	}
	return true;
}

void
VELMOR_UI::open_session ()
{
	if (!check_audioengine (main_window_ref ())) {
		return;
	}
	SessionDialog* sd = new SessionDialog (SessionDialog::Open, string (), Config->get_default_session_parent_dir (), string (), true);
	sd->signal_response ().connect (sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::session_dialog_response_handler), sd));
	sd->present ();
}

void
VELMOR_UI::open_recent_session ()
{
	SessionDialog* sd = new SessionDialog (SessionDialog::Recent, string (), Config->get_default_session_parent_dir (), string (), true);
	sd->signal_response ().connect (sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::session_dialog_response_handler), sd));
	sd->present ();
}

/* ======================================================== save-as, rename */

bool
VELMOR_UI::save_as_progress_update (float fraction, int64_t cnt, int64_t total, Gtk::Label* label, Gtk::ProgressBar* bar)
{
	char buf[256];
	// The casts match "%lld" on platforms where int64_t is a plain long.
	snprintf (buf, sizeof (buf), _("Copied %lld of %lld"), (long long) cnt, (long long) total);
	label->set_text (buf);
	bar->set_fraction (fraction);
	// The copy blocks the main loop, so the waiting events are worked off here. Without this the
	// bar would not be redrawn and the quit key would go unnoticed until the end.
	while (Gtk::Main::events_pending ()) {
		Gtk::Main::iteration (false);
	}
	// The return value steers the copy: false gives it up, true lets it go on.
	if (quit_waits_for_copy_too_long ()) {
		ZELT::warning << string_compose (_("The program quits: the copy of the session was given up after %1 of %2 files"), cnt, total) << endmsg;
		return false;
	}
	return true;
}

void
VELMOR_UI::save_session_as ()
{
	if (!_session) {
		return;
	}
	// A session without a name of its own is named first: save_state asks for one, and no copy is
	// made.
	if (_session->unnamed ()) {
		save_state ("", false);
		return;
	}
	if (!save_first_unless_refused (*this, _("Abort save-as"), _("Don't save now, just save-as"))) {
		return;
	}

	// Made once and kept, so it is given the current session's name each time before it is shown.
	if (!save_as_dialog) {
		save_as_dialog = new SaveAsDialog;
	}
	save_as_dialog->set_name (_session->name ());
	int const response = save_as_dialog->run ();
	save_as_dialog->hide ();
	if (response != Gtk::RESPONSE_OK) {
		return;
	}

	Session::SaveAs sa;
	sa.new_parent_folder = save_as_dialog->new_parent_folder ();
	sa.new_name = save_as_dialog->new_name ();
	sa.switch_to = save_as_dialog->switch_to ();
	sa.copy_media = save_as_dialog->copy_media ();
	sa.copy_external = save_as_dialog->copy_external ();
	sa.include_media = save_as_dialog->include_media ();

	VelmorDialog progress (_("Save As"), true, false);
	// Declared after the progress window and therefore destroyed before it: the callback is
	// disconnected while the label and bar it points to still exist.
	ZELT::ScopedConnection c;
	// Only copied media take long enough to be followed. In the other cases the progress window is
	// never shown.
	if (sa.include_media && sa.copy_media) {
		Gtk::Label* label = Gtk::manage (new Gtk::Label);
		Gtk::ProgressBar* bar = Gtk::manage (new Gtk::ProgressBar);
		progress.get_vbox ()->pack_start (*label);
		progress.get_vbox ()->pack_start (*bar);
		label->show ();
		bar->show ();
		sa.Progress.connect_same_thread (c, [this, label, bar] (float f, int64_t n, int64_t t) {
			return save_as_progress_update (f, n, t, label, bar);
		});
		/* the window has the keys while the copy runs: the quit key still quits
		 * (once the copy is over) */
		progress.signal_key_press_event ().connect (sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::key_event_handler), &progress), false);
		progress.show_all ();
		progress.present ();
	}

	if (_session->save_as (sa)) {
		// During the copy the user may have asked to quit, and save_as_progress_update may have
		// given the copy up for that reason.
		if (quit_deferred ()) {
			/* nobody waits for an answer: the program is on its way out */
			ZELT::error << string_compose (_("Save As failed: %1"), sa.failure_message) << endmsg;
			return;
		}
		VelmorMessageDialog msg (string_compose (_("Save As failed: %1"), sa.failure_message));
		msg.run ();
		return;
	}

	// The copy worked, but a program that is about to quit must not begin to load another session.
	if (quit_deferred ()) {
		return;
	}

	// Without media the switch is made here by loading the copy. The folder comes from sa, where
	// save_as has put the final one.
	if (!sa.include_media && sa.switch_to) {
		/* the user may keep the current session when asked about it: then nothing is switched */
		if (unload_session (false, false)) {
			return;
		}
		load_session (sa.final_session_folder_name, sa.new_name, "");
	}
}

void
VELMOR_UI::rename_session (bool for_unnamed)
{
	if (!_session) {
		return;
	}
	VelmorWidgets::Prompter prompter (true, false);
	prompter.set_name (X_("Prompter"));
	prompter.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	prompter.add_button (Gtk::Stock::SAVE, Gtk::RESPONSE_ACCEPT);
	if (for_unnamed) {
		prompter.set_title (_("Name Session"));
		prompter.set_prompt (_("Session name"));
	} else {
		prompter.set_title (_("Rename Session"));
		prompter.set_prompt (_("New session name"));
	}

	for (;;) {
		// Cancelling leaves the session under its old name and nothing is reported back.
		// save_state, which calls this for an unnamed session, goes on to save in any case.
		if (prompter.run () != Gtk::RESPONSE_ACCEPT) {
			return;
		}
		string name;
		prompter.get_result (name, true);
		if (name.empty ()) {
			return;
		}
		string const illegal = illegal_name_characters (name);
		if (!illegal.empty ()) {
			VelmorMessageDialog msg (string_compose (_("To ensure compatibility with various systems\nsession names may not contain a '%1' character"), illegal));
			msg.run ();
			continue;
		}
		switch (_session->rename (name)) {
		case 0:
			return;
		case -1: {
			VelmorMessageDialog msg (_("That name is already in use by another directory/folder. Please try again."));
			msg.run ();
			// Belongs to the for loop around the switch: a name that is taken brings the prompt
			// back, whereas any other failure ends the attempt, since the renaming may have been
			// done in part.
			continue;
		}
		default: {
			VelmorMessageDialog msg (_("Renaming this session failed.\nThings could be seriously messed up at this point"));
			msg.run ();
			return;
		}
		}
	}
}

/* ================================================================ archive */

void
VELMOR_UI::archive_session ()
{
	if (!_session) {
		return;
	}
	SessionArchiveDialog sad;
	// The time is added to the proposed name, so that archiving twice does not propose the same
	// file.
	sad.set_name (_session->name () + local_time_now ("_%F_%H%M%S"));

	int const response = sad.run ();
	if (response != Gtk::RESPONSE_OK) {
		sad.hide ();
		return;
	}

	/* the dialog stays up as the archive's progress: the windows go on
	 * drawing while it works, but take no other command until it is done
	 * (run () left the dialog as it was made, not modal) */
	sad.set_modal (true);
	// The dialog is passed along to receive the progress, so it must stay alive and visible until
	// this call returns.
	int const rv = _session->archive_session (sad.target_folder (), sad.name (), sad.encode_option (), sad.compression_level (),
	                                          sad.only_used_sources (), &sad);
	sad.set_modal (false);
	string msg;
	switch (rv) {
	case 0:
		break;
	case -2: msg = _("Session Archiving failed.\nCannot create archive file in destination folder."); break;
	case -3: msg = _("Session Archiving failed.\nCannot write archive. Disk full or file size exceeded."); break;
	case -4: msg = _("Session Archiving failed.\nCannot setup LZMA compression."); break;
	case -5: msg = _("Session Archiving failed.\nCannot setup initialze streaming archive."); break;
	default: msg = _("Session Archiving failed. See Log window for further info."); break;
	}
	// An empty text stands for success; each other result has set one above.
	if (!msg.empty ()) {
		VelmorMessageDialog m (msg);
		m.run ();
	}
}

/* ====================================================== set-up scripts */

void
VELMOR_UI::meta_session_setup (string const& script_path)
{
	if (!_session) {
		return;
	}
	/* sandboxed as "sandbox-all-lua-scripts" says when the script is of the
	 * script folders (the program's, the user's); one that came with a
	 * template only once the user allowed it */
	bool sandbox = true;
	std::string text;
	bool asked = false;
	// With the setting on, each script is sandboxed and nothing is asked.
	if (!UIConfiguration::instance ().get_sandbox_all_lua_scripts ()) {
		if (ScriptApproval::in_script_folders (script_path)) {
			sandbox = false;
		} else {
			// A script that cannot be read was not shown to the user: it keeps the sandbox, and
			// asked stays false.
			if (Glib::file_test (script_path, Glib::FILE_TEST_IS_REGULAR) && ZELT::read_file (script_path, text, 1 << 20)) {
				asked = true;
				const string folder = Glib::path_get_basename (Glib::path_get_dirname (script_path));
				// The inverted answer means that a refusal does not stop the script but runs it
				// inside the sandbox.
				sandbox = !ScriptApproval::may_run_unsandboxed (nullptr, Glib::path_get_basename (script_path),
				                                                string_compose (_("the template \"%1\""), folder), text);
			}
		}
	}
	// When the user was asked, the text he agreed to is passed along with the path, so that a file
	// changed in the meantime does not run in its place.
	const TemplateScriptResult res = run_template_script (script_path, _session, editor, sandbox, [] (LuaState& lua) {
		lua_State* L = lua.state ();
		lua_getglobal (L, "factory");
		if (!lua_isfunction (L, -1)) {
			lua_pop (L, 1);
			return;
		}
		// The first call runs "factory" and leaves the one value it returns on the stack; the
		// second calls that value, which is the set-up itself. A script without a "factory"
		// function is left alone, with the stack as it was found.
		lua.call (0, 1);
		lua.call (0, 0);
	}, asked ? &text : nullptr);
	if (res == TemplateScriptResult::NativeError) {
		display_insufficient_ports_message ();
	}
}

/* ====================================================== template manager */

void
VELMOR_UI::manage_templates ()
{
	TemplateDialog td (0);
	td.set_position (Gtk::WIN_POS_MOUSE);
	td.run ();
}

void
VELMOR_UI::run_session_scripts ()
{
	if (!_session) {
		return;
	}
	// The message is for a session that has nothing to offer. If the user was asked and declined,
	// the scripts are still held, the list is not empty and no message follows.
	if (!ScriptApproval::ask_to_run_held (&main_window_ref (), _session, string_compose (_("The session \"%1\""), _session->snap_name ()))
	    && _session->held_scripts ().empty ()) {
		VelmorMessageDialog msg (&main_window_ref (), _("The session holds no Lua scripts waiting to run."), false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
		msg.set_title (_("Run Lua Scripts"));
		msg.run ();
	}
}

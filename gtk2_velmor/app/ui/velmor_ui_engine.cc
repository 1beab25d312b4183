/*
 * Ties the GUI to the audio engine. Attaching subscribes to the engine's signals and runs the
 * set-up step, which builds the windows and then either publishes an HTML list and exits or
 * applies the configuration options. From then on the engine's signals refresh the status row and
 * switch two opposite groups of actions, and a halt also raises a message. The rest turns disk
 * trouble, dropouts and crash recovery into dialogs: some block in a loop of their own, others
 * stay open while work goes on. Because events still arrive while a dialog is up, flags and a
 * visibility check keep repeated reports from stacking windows.
 */
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <unistd.h>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "zelt/compose.h"
#include "zelt/openuri.h"
#include "zelt/transmitter.h"

#include "velmor/backend/audioengine.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/session/location.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/media/audiosource.h"
#include "velmor/util/revision.h"
#include "velmor/session/session.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/bindings.h"
#include "zedor2ezu/utils.h"

#include "config/ui_config.h"
#include "windows/velmor_dialog.h"
#include "windows/velmor_message_dialog.h"

#include "program/actions.h"
#include "program/command_line.h"
#include "program/program.h"
#include "editing/editor/public_editor.h"
#include "app/ui/velmor_ui.h"

using namespace std;

namespace {

// Set at the very end of attach_to_engine, so an attempt that found no engine or failed to set up
// the windows does not count as attached.
bool attached = false;

} // namespace

// templ must end in XXXXXX followed by a five-character suffix such as ".html": mkstemps is told
// to leave the last 5 characters alone and replaces the six before them. On success the file stays
// in the temporary directory, since the program that opens it may read it after this returns.
bool
VELMOR_UI_SUPPORT::publish_html (std::string const& html, std::string templ)
{
	std::string path = Glib::build_filename (Glib::get_tmp_dir (), templ);
	// mkstemps writes the chosen name back into its argument, so it needs a writable,
	// null-terminated copy rather than the string itself.
	std::vector<char> buf (path.begin (), path.end ());
	buf.push_back ('\0');
	int fd = mkstemps (buf.data (), 5);
	if (fd < 0) {
		ZELT::error << string_compose (_("Could not open temporary file to print bindings (%1)"), strerror (errno)) << endmsg;
		return false;
	}
	path = buf.data ();
	ssize_t n = write (fd, html.data (), html.size ());
	// Kept before close, which may set errno itself.
	int err = errno;
	close (fd);
	// A short write counts as a failure too: half a page is removed rather than opened.
	if (n != (ssize_t) html.size ()) {
		::unlink (path.c_str ());
		ZELT::error << string_compose (_("Could not save bindings to file (%1)"), strerror (err)) << endmsg;
		return false;
	}
	ZELT::open_uri (string_compose ("file:///%1", path));
	return true;
}

void
VELMOR_UI::attach_to_engine ()
{
	if (attached) {
		return;
	}

	VELMOR::AudioEngine* engine = VELMOR::AudioEngine::instance ();
	if (!engine) {
		return;
	}

	engine->Running.connect (lifetime_connections, ZELT::MISSING_INVALIDATOR, [this] (uint32_t n) { engine_running (n); }, this);

	post_engine ();
	// fail_and_quit has set this when the windows could not be built. The status row must not be
	// touched then, and the quit is already queued.
	if (_exit_status) {
		return;
	}

	show_engine_running ();

	attached = true;
}

// A count of 0 goes through the whole set-up in post_engine again; any other count just refreshes
// what is displayed.
void
VELMOR_UI::engine_running (uint32_t cnt)
{
	if (cnt == 0) {
		post_engine ();
	}
	show_engine_running ();
}

/* The status row and the engine-dependent actions follow a running engine. */
void
VELMOR_UI::show_engine_running ()
{
	update_disk_space ();
	update_cpu_load ();
	update_sample_rate ();
	update_timecode_format ();
	session_latency_updated (true);
	update_peak_thread_work ();
	// The two groups are each other's opposite and must be switched together; engine_stopped and
	// engine_halted set them the other way round.
	ActionManager::set_sensitive (ActionManager::engine_sensitive_actions, true);
	ActionManager::set_sensitive (ActionManager::engine_opposite_sensitive_actions, false);
}

void
VELMOR_UI::engine_stopped ()
{
	ActionManager::set_sensitive (ActionManager::engine_sensitive_actions, false);
	ActionManager::set_sensitive (ActionManager::engine_opposite_sensitive_actions, true);
	update_sample_rate ();
	update_cpu_load ();
}

// May be called from any thread. With free_reason true, reason must come from malloc and is
// released here; with false it stays the caller's, as with the Halted handler, whose string lives
// just as long as that call.
void
VELMOR_UI::engine_halted (const char* reason, bool free_reason)
{
	if (!caller_is_ui_thread ()) {
		/* rerun in the GUI thread with a copy of the reason */
		char* copy = strdup (reason ? reason : "");
		// The copy belongs to the queued call, which frees it because it passes true. The caller's
		// own text may be gone by the time that call runs.
		call_slot (ZELT::MISSING_INVALIDATOR, [this, copy] () { engine_halted (copy, true); });
		return;
	}

	ActionManager::set_sensitive (ActionManager::engine_sensitive_actions, false);
	ActionManager::set_sensitive (ActionManager::engine_opposite_sensitive_actions, true);
	update_sample_rate ();

	std::string msg;
	// A null and an empty reason both get the general text. The rerun from another thread turns
	// null into "", so the two must be treated alike.
	if (reason && strlen (reason)) {
		msg = string_compose (_("The audio backend was shutdown because:\n\n%1"), reason);
	} else {
		msg = string_compose (_("The audio backend has either been shutdown or it\n"
		                        "disconnected %1 because %1\n"
		                        "was not fast enough. Try to restart\n"
		                        "the audio backend and save the session."),
		                      PROGRAM_NAME);
	}

	// Not before this point: msg was composed from reason above and now holds its own text.
	if (free_reason) {
		free ((char*) reason);
	}

	VelmorMessageDialog m (main_window, msg);
	m.run ();
}

std::string
VELMOR_UI::menu_actions_html ()
{
	std::vector<std::string> paths;
	std::vector<std::string> labels;
	std::vector<std::string> tooltips;
	std::vector<std::string> keys;
	std::vector<Glib::RefPtr<Gtk::Action>> actions;
	ActionManager::get_all_actions (paths, labels, tooltips, keys, actions);

	std::string ver (VELMOR::revision);
	// Keeps the part before the first dash: "1.2-34-gabc" becomes "1.2", and a revision without a
	// dash is used whole.
	std::string::size_type pos = ver.find ('-');
	if (pos != std::string::npos) {
		ver = ver.substr (0, pos);
	}

	std::stringstream ss;
	ss << "\n<h2>Menu actions</h2>" << endl;
	ss << "<p>\n  Every single menu item in " << PROGRAM_NAME << "'s GUI is accessible by control" << endl;
	ss << "  surfaces or scripts.\n</p>\n" << endl;
	ss << "<p>\n  The list below shows all available values of <em>action-name</em> as of" << endl;
	ss << "  " << PROGRAM_NAME << " " << ver << ". You can get the current list at any" << endl;
	ss << "  time by running " << PROGRAM_NAME << " with the -A flag.\n</p>\n" << endl;
	ss << "<table class=\"dl\">\n  <thead>" << endl;
	ss << "      <tr><th>Action Name</th><th>Menu Name</th></tr>" << endl;
	ss << "  </thead>\n  <tbody>" << endl;

	// The vectors run in parallel: entry n of each describes the same action.
	for (size_t n = 0; n < paths.size (); ++n) {
		/* names and labels come from translations and scripts: escaped */
		ss << " <tr><th><kbd class=\"osc\">" << Zedor2ezu::markup_escape_text (paths[n])
		   << "</kbd></th><td>" << Zedor2ezu::markup_escape_text (labels[n]) << "</td></tr>" << endl;
	}

	ss << "  </tbody>\n  </table>" << endl;
	return ss.str ();
}

void
VELMOR_UI::post_engine ()
{
	VELMOR::AudioEngine* engine = VELMOR::AudioEngine::instance ();

	const std::string au_crash = Glib::build_filename (VELMOR::user_cache_directory (), "au_crash");
	// The file's existence is the whole message. It is deleted once reported, so the next start
	// does not report the same crash again.
	if (Glib::file_test (au_crash, Glib::FILE_TEST_EXISTS)) {
		popup_error (_("Indexing Audio Unit Plugin Failed.\n"
		               "Automatic AU scanning has been disabled\n"
		               "(check with 'auval', then re-enable scanning the in preferences)."));
		::g_unlink (au_crash.c_str ());
	}

	if (engine) {
		engine->Stopped.connect (lifetime_connections, ZELT::MISSING_INVALIDATOR, [this] () { engine_stopped (); }, this);
		engine->SampleRateChanged.connect (lifetime_connections, ZELT::MISSING_INVALIDATOR, [this] (VELMOR::samplecnt_t) { update_sample_rate (); }, this);
		engine->BufferSizeChanged.connect (lifetime_connections, ZELT::MISSING_INVALIDATOR, [this] (VELMOR::pframes_t) { update_sample_rate (); }, this);
		// Dropped before connecting again, so a repeated run leaves one halt handler and one halt
		// shows one message.
		halt_connection.disconnect ();
		engine->Halted.connect (halt_connection, ZELT::MISSING_INVALIDATOR,
		                        [this] (std::string reason) { engine_halted (reason.c_str (), false); }, this);
	}

	/* A failure to build the windows inside the running loop: shown, and the
	 * program ends with a non-zero status. */
	int r = -1;
	std::string why;
	// r starts at -1, so an exception ends in the same failure branch as a non-zero result. Just a
	// std::exception has a text to add to the message.
	try {
		r = setup_windows ();
	} catch (std::exception& e) {
		why = e.what ();
	} catch (...) {
	}
	if (r != 0) {
		fail_and_quit (string_compose (_("%1 could not set up its windows.%2"), PROGRAM_NAME, why.empty () ? std::string () : std::string ("\n\n") + why));
		// fail_and_quit returns after queueing the quit in the idle loop, so the steps below,
		// which need the windows, have to be skipped here.
		return;
	}

	XMLNode* n = VELMOR::Config ? VELMOR::Config->extra_xml ("UI") : nullptr;
	if (n) {
		status_bar_visibility.set_state (*n);
	}

	check_memory_locking ();

	if (VELMOR_COMMAND_LINE::show_key_actions) {
		std::stringstream sstr;
		Zedor2ezu::Bindings::save_all_bindings_as_html (sstr, true);
		if (!sstr.str ().empty () && VELMOR_UI_SUPPORT::publish_html (sstr.str (), "praxel-keybindingsXXXXXX.html")) {
			// Disconnected before the engine is stopped, so that this deliberate stop cannot bring
			// up the halt message.
			halt_connection.disconnect ();
			if (engine) {
				engine->stop (false);
			}
			// Ends the process at once, without running destructors or exit handlers.
			_exit (0);
		}
	} else if (VELMOR_COMMAND_LINE::show_actions) {
		if (VELMOR_UI_SUPPORT::publish_html (menu_actions_html (), "list-of-menu-actionsXXXXXX.html")) {
			halt_connection.disconnect ();
			if (engine) {
				engine->stop (false);
			}
			_exit (0);
		}
	} else {
		VELMOR::AudioSource::_build_peakfiles = true;
		VELMOR::AudioSource::_build_missing_peakfiles = true;
		if (primary_clock) {
			primary_clock->set_mode (AudioClock::BBT);
		}
		if (secondary_clock) {
			secondary_clock->set_mode (AudioClock::Timecode);
		}
		if (VELMOR::Config) {
			VELMOR::Config->ParameterChanged.connect (lifetime_connections, ZELT::MISSING_INVALIDATOR,
			                                         [this] (std::string p) { parameter_changed (p); }, this);
		}
		// Runs each option through the same function that hears later changes, so the starting
		// state and a later edit are applied by one path.
		map_all_parameters ([this] (std::string p) { parameter_changed (p); });
	}
}

void
VELMOR_UI::map_all_parameters (std::function<void (std::string)> pc)
{
	/* every option is applied once here, many of them touching the
	 * editor's rows: the rows are redisplayed once, afterwards */
	PublicEditor::TrackListSuspension rows_held;
	if (VELMOR::Config) {
		VELMOR::Config->map_parameters (pc);
	}
	// Must stay in the scope of rows_held, like the pass above, or the rows would be redisplayed
	// during it.
	UIConfiguration::instance ().map_parameters (pc);
}

/* One disk-speed message at a time; it goes away with its response. */
void
VELMOR_UI::show_disk_speed_dialog (std::string const& text)
{
	// Overrun and underrun share this flag: an underrun reported while the overrun message is up
	// is dropped.
	if (have_disk_speed_dialog_displayed) {
		return;
	}
	have_disk_speed_dialog_displayed = true;
	// On the heap because show returns at once and the dialog outlives this call. The pointer
	// bound to the response lets disk_speed_dialog_gone delete it.
	VelmorMessageDialog* msg = new VelmorMessageDialog (main_window, text);
	msg->signal_response ().connect (sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::disk_speed_dialog_gone), msg));
	msg->show ();
}

void
VELMOR_UI::disk_overrun_handler ()
{
	show_disk_speed_dialog (string_compose (_("The disk system on your computer\n"
	                                          "was not able to keep up with %1.\n\n"
	                                          "Specifically, it failed to write data to disk\n"
	                                          "quickly enough to keep up with recording.\n"),
	                                        PROGRAM_NAME));
}

void
VELMOR_UI::disk_write_failed (std::string const& track, std::string const& why)
{
	/* the engine has stopped the transport; the take so far stays in the session */
	if (_session && !_session->transport_stopped ()) {
		_session->request_stop ();
	}
	/* the reason ends the sentence: a full stop of its own would be a second one */
	std::string reason = why;
	// "Disk full.\n" becomes "Disk full", and the sentence below adds its own full stop.
	while (!reason.empty () && (reason.back () == '.' || reason.back () == ' ' || reason.back () == '\n')) {
		reason.pop_back ();
	}
	std::string const text = string_compose (_("Recording stopped: the recording of track \"%1\" could not be written to the disk: %2.\n\n"
	                                           "What was recorded until then is kept in the session. Free some space "
	                                           "before recording again, then save the session."),
	                                         track, reason);
	// Built at the first failure and then kept: OK hides it, and a later failure fills in a new
	// text and presents it again.
	if (!_write_failure_dialog) {
		_write_failure_dialog = new VelmorMessageDialog (main_window, _("Recording stopped"), false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK);
		_write_failure_dialog->set_title (_("Recording stopped"));
		/* over the window the user works in, where the eye is */
		_write_failure_dialog->set_position (Gtk::WIN_POS_CENTER_ON_PARENT);
		_write_failure_dialog->signal_response ().connect ([this] (int) { _write_failure_dialog->hide (); });
	} else if (_write_failure_dialog->is_visible ()) {
		/* one message for the tracks that failed together */
		return;
	}
	_write_failure_dialog->set_secondary_text (text);
	_write_failure_dialog->present ();
}

void
VELMOR_UI::disk_underrun_handler ()
{
	show_disk_speed_dialog (string_compose (_("The disk system on your computer\n"
	                                          "was not able to keep up with %1.\n\n"
	                                          "Specifically, it failed to read data from disk\n"
	                                          "quickly enough to keep up with playback.\n"),
	                                        PROGRAM_NAME));
}

void
VELMOR_UI::disk_speed_dialog_gone (int /*ignored_response*/, VelmorMessageDialog* msg)
{
	have_disk_speed_dialog_displayed = false;
	delete msg;
}

void
VELMOR_UI::session_dialog (std::string msg)
{
	VelmorMessageDialog d (msg, false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
	d.run ();
}

int
VELMOR_UI::pending_state_dialog ()
{
	VelmorDialog dialog (_("Crash Recovery"), true, false);
	Gtk::HBox hbox;
	// Managed, so the box that holds it deletes it; the label and the box live on the stack and
	// last as long as the dialog runs.
	Gtk::Image* image = Gtk::manage (new Gtk::Image (Gtk::Stock::DIALOG_QUESTION, Gtk::ICON_SIZE_DIALOG));
	Gtk::Label message (string_compose (_("This session appears to have been modified\n"
	                                      "without being saved or in the middle of recording\n"
	                                      "when %1 or the computer was shutdown.\n\n"
	                                      "%1 can recover any changes for\n"
	                                      "you or it can ignore them.\n"),
	                                    PROGRAM_NAME));
	image->set_alignment (Gtk::ALIGN_CENTER, Gtk::ALIGN_TOP);
	hbox.pack_start (*image, Gtk::PACK_EXPAND_WIDGET, 12);
	hbox.pack_end (message, Gtk::PACK_EXPAND_PADDING, 12);
	dialog.get_vbox ()->pack_start (hbox, Gtk::PACK_EXPAND_PADDING, 6);
	dialog.add_button (_("Ignore crash data"), Gtk::RESPONSE_REJECT);
	dialog.add_button (_("Recover from crash"), Gtk::RESPONSE_ACCEPT);
	dialog.set_default_response (Gtk::RESPONSE_ACCEPT);
	dialog.set_position (Gtk::WIN_POS_CENTER);
	// Running a dialog shows the dialog itself, not what was packed into it.
	message.show ();
	image->show ();
	hbox.show ();

	hide_splash ();

	// 1 means recover. Closing the window without choosing gives 0, the same as ignoring the crash
	// data.
	return dialog.run () == Gtk::RESPONSE_ACCEPT ? 1 : 0;
}

namespace {

bool xrun_stop_shown = false;

} // namespace

void
VELMOR_UI::xrun_handler (VELMOR::samplepos_t where)
{
	/* the session itself marks the place of a dropout in a take (its butler adds the
	 * marker) and stops the recording when asked to, in the engine's thread: by now
	 * it has stopped, so what the session noted at the dropout tells whether the
	 * user is to be told why (once: the dropouts before the stop come too) */
	if (!_session) {
		return;
	}
	// Asked ahead of the checks below, so the session's notice is taken even for a report with a
	// negative position.
	const bool stopped = _session->take_xrun_stop_notice ();
	if (where < 0 || !VELMOR::Config) {
		return;
	}
	// The message runs a loop of its own, in which further dropouts can reach this handler; the
	// flag keeps them from opening a second message on top.
	if (stopped && !xrun_stop_shown) {
		xrun_stop_shown = true;
		halt_on_xrun_message ();
		xrun_stop_shown = false;
	}
}

void
VELMOR_UI::halt_on_xrun_message ()
{
	VelmorMessageDialog msg (main_window, _("Recording was stopped because your system could not keep up."));
	msg.run ();
}

// True when an engine exists and is running. Otherwise it blocks on a message over parent and
// returns false once that is answered; it does not try to start the engine.
bool
VELMOR_UI::check_audioengine (Gtk::Window& parent)
{
	if (VELMOR::AudioEngine::instance () && VELMOR::AudioEngine::instance ()->running ()) {
		return true;
	}
	VelmorMessageDialog msg (parent, string_compose (_("%1 is not connected to any audio backend.\n"
	                                                   "You cannot open sessions in this condition"),
	                                                 PROGRAM_NAME));
	msg.run ();
	return false;
}

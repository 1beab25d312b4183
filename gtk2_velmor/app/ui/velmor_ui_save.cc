/*
 * Saves the open session together with the state of the GUI, tells the user when a save fails, and
 * keeps the autosave timer in step with the session's dirty flag. save_state wraps
 * save_state_canfail and turns a nonzero result into the error dialog; callers that must stop on a
 * failure use save_state_canfail themselves. A change of the dirty flag arrives in
 * session_dirty_changed, which restarts or stops the timer and refreshes the title. The rest
 * decides the fate of a session that was never named, stores templates, opens the metadata dialogs
 * and carries the transport controls' ids to and from XML.
 */
#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/stock.h>

#include "zelt/compose.h"
#include "zelt/file_utils.h"
#include "zelt/transmitter.h"

#include "velmor/session/filename_extensions.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"
#include "velmor/session/session_metadata.h"
#include "velmor/util/utils.h"

#include "config/gui_object_state.h"
#include "utils/utils.h"
#include "editing/regions/region_ui_settings.h"
#include "config/ui_config.h"
#include "windows/velmor_message_dialog.h"
#include "windows/window_manager.h"

#include "preferences/session/session_metadata_dialog.h"

#include "program/program.h"
#include "app/ui/velmor_ui.h"
#include "scripting/luainstance.h"
#include "dialogs/session/save_template_dialog.h"

using namespace std;

void
VELMOR_UI::save_state (std::string const& name, bool switch_to_it)
{
	if (!_session || _session->deletion_in_progress ()) {
		return;
	}

	// The name is asked for before the save, so that the state is written under the new name.
	// Cancelling the prompt does not cancel the save: it then goes on under the name the session
	// already has.
	if (_session->unnamed ()) {
		rename_session (true);
	}

	if (save_state_canfail (name, switch_to_it)) {
		show_save_failure ();
	}
}

std::string
VELMOR_UI::last_save_failure () const
{
	// Falls back to a general phrase, because show_save_failure puts the result in the middle of a
	// sentence and an empty reason would leave a gap there.
	std::string why = _session ? _session->last_save_error () : std::string ();
	return why.empty () ? std::string (_("the reason is not known")) : why;
}

void
VELMOR_UI::autosave_failed (std::string const& reason)
{
	int64_t const now = g_get_monotonic_time ();
	// The interval is in seconds and the monotonic clock in microseconds, so an interval of 120
	// gives a period of 120000000.
	int64_t const period = (int64_t) VELMOR::Session::safety_backup_interval () * 1000000;
	// The same reason is shown at most once per period, while a different reason is shown at once.
	// A suppressed call leaves the stored time alone; if it moved the time on, a failure that
	// keeps repeating would never be shown again.
	if (reason == _last_autosave_failure && now - _last_autosave_failure_time < period) {
		return;
	}
	_last_autosave_failure = reason;
	_last_autosave_failure_time = now;
	show_save_failure (reason);
}

void
VELMOR_UI::show_save_failure (std::string const& reason)
{
	// Callers that have just seen a save fail pass no reason, and the session's own last error is
	// used.
	std::string why = reason.empty () ? last_save_failure () : reason;
	/* the reason ends the sentence: a full stop of its own would be a second one */
	while (!why.empty () && (why.back () == '.' || why.back () == ' ' || why.back () == '\n')) {
		why.pop_back ();
	}
	std::string const name = _session ? _session->snap_name () : std::string ();
	/* a save of a session without changes fails as well (its state could
	 * not be written again): then there is nothing unsaved to speak of */
	std::string const kept = _session && !_session->dirty ()
	                                 ? _("It has no unsaved changes: the session as last saved and its backup are as they were.")
	                                 : _("Its changes are still here, unsaved; the session as last saved and its backup are as they were.");
	std::string const text = string_compose (_("The session \"%1\" was not saved: %2.\n\n"
	                                          "%3 Free some space or make the "
	                                          "session folder writable and save again, or keep a copy elsewhere "
	                                          "with Session > Save Session Copy As..."),
	                                        name, why, kept);
	/* the title keeps its mark of unsaved changes */
	update_title ();
	if (!_save_failure_dialog) {
		_save_failure_dialog = new VelmorMessageDialog (main_window, _("The session could not be saved."), false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK);
		_save_failure_dialog->set_title (_("Session not saved"));
		/* over the window the user works in, where the eye is */
		_save_failure_dialog->set_position (Gtk::WIN_POS_CENTER_ON_PARENT);
		// OK only hides the dialog. It is made once and reused, so a further failure replaces the
		// text in the window instead of stacking up a second one.
		_save_failure_dialog->signal_response ().connect ([this] (int) { _save_failure_dialog->hide (); });
	}
	_save_failure_dialog->set_secondary_text (text);
	_save_failure_dialog->present ();
}

int
VELMOR_UI::save_state_canfail (std::string name, bool switch_to_it)
{
	if (_session) {
		/* The GUI's state goes into the session first, whichever way the user
		 * saves (the keys, a snapshot, on quitting, on closing): the windows,
		 * the rows' heights, the lanes shown as they are now, not as they were
		 * at the last save */
		XMLNode* node = new XMLNode (X_("UI"));
		WM::Manager::instance ().add_state (*node);
		node->add_child_nocopy (gui_object_state->get_state ());
		// This has to come before save_state below, or the file would be written with the GUI
		// state of the save before.
		_session->add_extra_xml (*node);

		int ret = _session->save_state (name, false, switch_to_it, false, false, false);
		// A failed save ends here with the session's own error code, so neither the region
		// settings nor the program's state is written for it.
		if (ret) {
			return ret;
		}
		region_ui_settings ().save (Glib::build_filename (_session->path (), RegionUISettingsManager::file_name));
	}
	// Reached without a session too: then only the program's own state is saved and the result is
	// 0.
	save_velmor_state ();
	return 0;
}

RegionUISettingsManager&
VELMOR_UI::region_ui_settings ()
{
	// Made at the first request, so use this method rather than the pointer, which may still be
	// null.
	if (!_region_ui_settings) {
		_region_ui_settings = new RegionUISettingsManager;
	}
	return *_region_ui_settings;
}

void
VELMOR_UI::session_dirty_changed ()
{
	update_autosave ();
	update_title ();
}

void
VELMOR_UI::update_autosave ()
{
	if (_session && _session->dirty ()) {
		// The old timer goes first, so there is never more than one. A call while the session is
		// dirty therefore starts the waiting time afresh.
		autosave_connection.disconnect ();
		/* the engine's rule: a configured zero must not rewrite the state without pause */
		const unsigned int interval = VELMOR::Session::safety_backup_interval ();
		// Seconds become milliseconds here. The timer repeats for as long as autosave_session
		// returns true.
		autosave_connection = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &VELMOR_UI::autosave_session), interval * 1000);
	} else {
		autosave_connection.disconnect ();
	}
}

bool
VELMOR_UI::is_deletable_scratch_folder (std::string const& folder, std::string const& session_name)
{
	/* Only the folder the engine made for the session: named after it and
	 * holding its state file; never "/", the home folder or a parent. */
	if (folder.empty () || session_name.empty ()) {
		return false;
	}
	std::string f = folder;
	// Trailing slashes would spoil the comparisons below: "/tmp/Foo//" becomes "/tmp/Foo". The
	// size check keeps a lone "/" from shrinking to nothing, so that the next test can refuse it.
	while (f.size () > 1 && f.back () == '/') {
		f.pop_back ();
	}
	if (f == "/" || f == Glib::get_home_dir () || !Glib::path_is_absolute (f)) {
		return false;
	}
	if (Glib::path_get_basename (f) != session_name) {
		return false;
	}
	return Glib::file_test (Glib::build_filename (f, session_name + VELMOR::statefile_suffix), Glib::FILE_TEST_IS_REGULAR);
}

void
VELMOR_UI::ask_about_scratch_deletion ()
{
	if (!_session) {
		return;
	}

	const std::string path = _session->path ();

	VelmorMessageDialog msg (main_window, _("DANGER!"), true, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_NONE, true);
	msg.set_secondary_text (string_compose (_("You have not named this session yet.\n"
	                                          "You can continue to use it as\n\n"
	                                          "%1\n\n"
	                                          "or it will be deleted.\n\n"
	                                          "Deletion is permanent and irreversible."),
	                                        _session->name ()));
	msg.set_title (_("SCRATCH SESSION - DANGER!"));
	msg.add_button (_("Delete this session (IRREVERSIBLE!)"), Gtk::RESPONSE_OK);
	msg.add_button (_("Do not delete"), Gtk::RESPONSE_CANCEL);
	msg.set_default_response (Gtk::RESPONSE_CANCEL);
	msg.set_position (UIConfiguration::instance ().get_default_window_position ());

	// Only the delete button leads to deletion. Closing the window counts as "Do not delete", and
	// the session then stops being an unnamed one.
	if (msg.run () == Gtk::RESPONSE_OK) {
		std::string folder = path;
		// Without this, path_get_dirname of "/tmp/Foo/" would give "/tmp/Foo", the folder itself,
		// and not its parent "/tmp".
		while (folder.size () > 1 && folder.back () == '/') {
			folder.pop_back ();
		}
		if (is_deletable_scratch_folder (folder, _session->name ())) {
			ZELT::remove_directory (folder, Glib::path_get_dirname (folder));
		} else {
			ZELT::error << string_compose (_("\"%1\" is not the folder of session \"%2\": nothing was deleted"), folder, _session->name ()) << endmsg;
		}
	} else {
		_session->end_unnamed_status ();
	}
}

void
VELMOR_UI::save_template ()
{
	if (!_session) {
		return;
	}
	SaveTemplateDialog* d = new SaveTemplateDialog (_session->name (), VELMOR::SessionMetadata::Metadata ()->description ());
	// The dialog is not run in a loop of its own: it outlives this method, and the response
	// handler bound to it disposes of it.
	d->signal_response ().connect (sigc::bind (sigc::mem_fun (*this, &VELMOR_UI::save_template_dialog_response), d));
	d->show ();
}

void
VELMOR_UI::save_template_dialog_response (int response, SaveTemplateDialog* d)
{
	if (response == Gtk::RESPONSE_ACCEPT && _session) {
		std::string const name = VELMOR::legalize_for_universal_path (d->get_template_name ());
		std::string const description = d->get_description ();
		// The first try refuses to overwrite, and -2 reports that the name is taken. Only after
		// the user agrees is the same call repeated with overwriting on.
		if (_session->save_template (name, description, false) == -2) {
			if (!VELMOR_UI_UTILS::overwrite_file_dialog (*d, _("Confirm Template Overwrite"),
			                                             _("A template already exists with that name. Do you want to overwrite it?"))) {
				/* another name, perhaps: the dialog stays, its next answer comes here */
				d->show ();
				return;
			}
			_session->save_template (name, description, true);
		}
	}
	// The dialog is still emitting the signal that led here, so it must not be deleted before this
	// handler has returned.
	VELMOR_UI_UTILS::delete_when_idle (d);
}

void
VELMOR_UI::edit_metadata ()
{
	SessionMetadataEditor dialog;
	dialog.set_session (_session);
	dialog.grab_focus ();
	dialog.run ();
}

void
VELMOR_UI::import_metadata ()
{
	SessionMetadataImporter dialog;
	dialog.set_session (_session);
	dialog.run ();
}

void
VELMOR_UI::set_transport_controllable_state (XMLNode const& node)
{
	std::string str;
	// A property that is missing leaves that control's id as it is. The names must match those
	// written by get_transport_controllable_state, or an id is lost between saving and loading.
	if (node.get_property ("roll", str)) roll_controllable->set_id (str);
	if (node.get_property ("stop", str)) stop_controllable->set_id (str);
	if (node.get_property ("goto-start", str)) goto_start_controllable->set_id (str);
	if (node.get_property ("goto-end", str)) goto_end_controllable->set_id (str);
	if (node.get_property ("auto-loop", str)) auto_loop_controllable->set_id (str);
	if (node.get_property ("play-selection", str)) play_selection_controllable->set_id (str);
	if (node.get_property ("rec", str)) rec_controllable->set_id (str);
}

XMLNode&
VELMOR_UI::get_transport_controllable_state ()
{
	// The node is made on the heap and returned by reference, so whoever receives it takes over
	// its disposal.
	XMLNode* node = new XMLNode (X_("TransportControllables"));
	node->set_property (X_("roll"), roll_controllable->id ().to_s ());
	node->set_property (X_("stop"), stop_controllable->id ().to_s ());
	node->set_property (X_("goto-start"), goto_start_controllable->id ().to_s ());
	node->set_property (X_("goto-end"), goto_end_controllable->id ().to_s ());
	node->set_property (X_("auto-loop"), auto_loop_controllable->id ().to_s ());
	node->set_property (X_("play-selection"), play_selection_controllable->id ().to_s ());
	node->set_property (X_("rec"), rec_controllable->id ().to_s ());
	return *node;
}

/*
 * Shows the session's saved states in a table and lets the user load, remove or rename them. The
 * table is refilled from the session when one is set, after each save and after each attempt to
 * remove or rename. button_press sends a right click to the context menu and a double click to the
 * load dialog. The menu's actions ask first, then go through remove_snapshot or rename_snapshot,
 * which hand back a reason for the caller to show if the change was refused.
 */
#include <ctime>

#include <glibmm/miscutils.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "zelt/compose.h"

#include "velmor/session/filename_extensions.h"
#include "velmor/session/session.h"

#include "widgets/dialogs.h"

#include "app/ui/velmor_ui.h"
#include "text/i18n.h"
#include "utils/utils.h"
#include "windows/velmor_dialog.h"
#include "windows/velmor_message_dialog.h"
#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "utils/utils.h"
#include "windows/velmor_dialog.h"
#include "windows/velmor_message_dialog.h"

#include "editing/lists/editor_snapshots.h"

#include <sys/stat.h>

EditorSnapshots::EditorSnapshots ()
{
	_model = Gtk::ListStore::create (_columns);
	_display.set_model (_model);
	_display.append_column ("", _columns.current);
	_display.append_column (_("Snapshot (dbl-click to load)"), _columns.display_name);
	_display.append_column (_("Modified Date"), _columns.modified);
	_display.set_size_request (75, -1);
	_display.set_headers_visible (true);
	_display.set_reorderable (false);
	_scroller.add (_display);
	_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	// Connected ahead of the view's own handler, so a true return keeps the press from the view.
	_display.signal_button_press_event ().connect (sigc::mem_fun (*this, &EditorSnapshots::button_press), false);
}

void
EditorSnapshots::set_session (VELMOR::Session* s)
{
	SessionHandlePtr::set_session (s);
	if (s) {
		// The name that comes with the signal is not used; the whole list of states is read again.
		s->StateSaved.connect (_session_connections, ZELT::invalidator (*this), [this] (std::string) { redisplay (); }, gui_loop ());
	}
	redisplay ();
}

void
EditorSnapshots::redisplay ()
{
	if (!_session) {
		return;
	}
	std::vector<std::string> states = _session->possible_states ();
	if (states.empty ()) {
		return;
	}
	// Cleared only after both checks, so the rows stay when there is nothing to replace them with.
	_model->clear ();
	for (std::string const& name : states) {
		Gtk::TreeModel::Row row = *(_model->append ());
		if (name == _session->snap_name ()) {
			_display.get_selection ()->select (row);
			row[_columns.current] = "\u25B6";
		} else {
			row[_columns.current] = "";
		}
		row[_columns.display_name] = name;
		// This column, not the displayed name, is what the handlers pass to the session, so the
		// shown text could change without affecting them.
		row[_columns.snapshot_name] = name;
		/* the state file's time, local; left empty when it cannot be read */
		const std::string file = Glib::build_filename (_session->path (), name + VELMOR::statefile_suffix);
		struct stat st;
		std::string when;
		if (::stat (file.c_str (), &st) == 0) {
			char buf[64];
			struct tm tm;
			// localtime_r gives null when it fails and strftime gives 0 when the text does not
			// fit; either way the date stays empty.
			if (localtime_r (&st.st_mtime, &tm) && strftime (buf, sizeof (buf), "%F %H:%M", &tm) > 0) {
				when = buf;
			}
		}
		row[_columns.modified] = when;
	}
}

bool
EditorSnapshots::button_press (GdkEventButton* ev)
{
	if (!_session) {
		return false;
	}
	Gtk::TreeModel::Path path;
	Gtk::TreeViewColumn* col = 0;
	int cx, cy;
	const bool on_row = _display.get_path_at_pos ((int) ev->x, (int) ev->y, path, col, cx, cy);
	if (ev->button == 3) {
		if (!on_row) {
			return false;
		}
		Gtk::TreeModel::iterator i = _model->get_iter (path);
		if (!i) {
			return false;
		}
		// Selected by hand, because returning true below keeps the view from doing it for this
		// press.
		_display.get_selection ()->select (i);
		popup_context_menu (ev->button, ev->time, (*i)[_columns.snapshot_name]);
		return true;
	}
	if (ev->type != GDK_2BUTTON_PRESS || !on_row) {
		return false;
	}
	Gtk::TreeModel::iterator i = _model->get_iter (path);
	if (!i) {
		return false;
	}
	// A copy, since the dialog runs a main loop of its own, in which a save can refill the table
	// and end this row.
	const std::string snapshot = (*i)[_columns.snapshot_name];
	if (snapshot.empty () || snapshot == _session->snap_name ()) {
		return false;
	}
	VelmorDialog d (_("Load Snapshot?"), true, false);
	Gtk::Label label (ZELT::string_compose ("%1\n%2", _("Do you want to load this snapshot?"), snapshot));
	d.get_vbox ()->pack_start (label, true, true);
	d.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	d.add_button (_("Yes, Load It"), Gtk::RESPONSE_ACCEPT);
	d.show_all ();
	if (d.run () != Gtk::RESPONSE_ACCEPT) {
		return false;
	}
	// The dialog object lives until the function returns, so it has to be hidden to be off the
	// screen during the load.
	d.hide ();
	// The path is copied before the load, which may replace the session it comes from.
	const std::string folder = _session->path ();
	// Keeps further clicks off the table until the load has returned.
	_display.set_sensitive (false);
	if (VELMOR_UI::theVelmorUI) {
		VELMOR_UI::theVelmorUI->load_session (folder, snapshot);
	}
	_display.set_sensitive (true);
	return true;
}

void
EditorSnapshots::popup_context_menu (int button, int32_t time, std::string const& snapshot)
{
	using namespace Gtk::Menu_Helpers;
	MenuList& items (_menu.items ());
	items.clear ();
	// The current state, the one named after the session and a sole remaining one cannot be
	// changed. In a session "Song" with the states Song, take1 and take2, and take1 current, only
	// take2 can be removed or renamed.
	const bool modification_allowed = _session && snapshot != _session->snap_name () && snapshot != _session->name () && _model->children ().size () > 1;
	// The name is captured by value because popup returns at once and the caller's string may be
	// gone when an item is chosen. The menu is a member for the same reason.
	VELMOR_UI_UTILS::add_item_with_sensitivity (items, MenuElem (_("Remove"), [this, snapshot] () { remove (snapshot); }), modification_allowed);
	VELMOR_UI_UTILS::add_item_with_sensitivity (items, MenuElem (_("Rename..."), [this, snapshot] () { rename (snapshot); }), modification_allowed);
	_menu.popup (button, time);
}

void
EditorSnapshots::remove (std::string const& snapshot)
{
	if (!_session) {
		return;
	}
	std::vector<std::string> choices;
	choices.push_back (_("No, do nothing."));
	choices.push_back (_("Yes, remove it."));
	const std::string prompt = ZELT::string_compose (_("Do you really want to remove snapshot \"%1\" ?\n(which cannot be undone)"), snapshot);
	VelmorWidgets::Choice prompter (_("Remove snapshot"), prompt, choices, true);
	// The result is the index into the choices: 0 is the refusal and 1 the removal, so their order
	// above matters. Any other result also leaves the snapshot alone.
	if (prompter.run () == 1) {
		std::string why;
		if (!remove_snapshot (snapshot, why)) {
			VelmorMessageDialog msg (ZELT::string_compose (_("The snapshot \"%1\" was not removed: %2"), snapshot, why), false, Gtk::MESSAGE_ERROR,
			                         Gtk::BUTTONS_OK, true);
			msg.run ();
		}
	}
}

bool
EditorSnapshots::remove_snapshot (std::string const& snapshot, std::string& why)
{
	if (!_session) {
		why = _("no session is loaded");
		return false;
	}
	// The result is held while the table is refilled, so the caller sees fresh rows before it
	// shows an error.
	const bool done = _session->remove_state (snapshot, &why);
	redisplay ();
	return done;
}

bool
EditorSnapshots::rename_snapshot (std::string const& snapshot, std::string const& new_name, std::string& why)
{
	if (!_session) {
		why = _("no session is loaded");
		return false;
	}
	const bool done = _session->rename_state (snapshot, new_name, &why);
	redisplay ();
	return done;
}

void
EditorSnapshots::rename (std::string const& snapshot)
{
	if (!_session) {
		return;
	}
	VelmorWidgets::Prompter prompter (true, true);
	prompter.set_name ("Prompter");
	prompter.set_title (_("Rename Snapshot"));
	prompter.add_button (Gtk::Stock::SAVE, Gtk::RESPONSE_ACCEPT);
	prompter.set_prompt (_("New name of snapshot"));
	prompter.set_initial_text (snapshot, false);
	if (prompter.run () == Gtk::RESPONSE_ACCEPT) {
		std::string new_name;
		prompter.get_result (new_name, true);
		std::string why;
		// An empty name ends the rename without a message: the test comes first, so the session is
		// not asked.
		if (!new_name.empty () && !rename_snapshot (snapshot, new_name, why)) {
			VelmorMessageDialog msg (ZELT::string_compose (_("The snapshot \"%1\" was not renamed: %2"), snapshot, why), false, Gtk::MESSAGE_ERROR,
			                         Gtk::BUTTONS_OK, true);
			msg.run ();
		}
	}
}

#pragma once

/* The "Script Manager" window: the 32 action slots, the hooks and the
 * session's scripts, one page each. It keeps nothing of its own: changes go
 * to the script host or the session, and the lists follow their change
 * signals. */

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/liststore.h>
#include <gtkmm/notebook.h>
#include <gtkmm/treeview.h>

#include "zelt/id.h"
#include "zelt/signals.h"

#include "windows/velmor_window.h"
#include "scripting/lua_signal.h"

/* The window that lists the scripts in use: action scripts by slot, the callback
 * hooks of the editor, and the session's scripts; each can be set, edited, called
 * or removed. GUI thread; the scripts themselves are the session's and the program's. */
class LuaScriptManager : public VelmorWindow
{
public:
	// Made on first show by VELMOR_UI's window proxy "script-manager"; the action
	// and hook lists follow LuaInstance's ActionSlotChanged and HookChanged.
	LuaScriptManager ();

	// Lists the session's scripts and follows their Changed signal (in the GUI
	// thread).
	void set_session (VELMOR::Session*) override;
	// Drops the session's list and hides the window.
	void session_going_away () override;

	/* for tests */
	Gtk::Notebook& notebook () { return _notebook; }
	Gtk::TreeView& action_view () { return _a_view; }
	Gtk::TreeView& hook_view () { return _c_view; }
	Gtk::TreeView& session_view () { return _s_view; }
	Gtk::Button& set_action_button () { return _a_set_button; }
	Gtk::Button& remove_action_button () { return _a_del_button; }
	Gtk::Button& edit_action_button () { return _a_edit_button; }
	Gtk::Button& call_action_button () { return _a_call_button; }
	Gtk::Button& remove_hook_button () { return _c_del_button; }
	Gtk::Button& load_button () { return _s_add_button; }
	Gtk::Button& remove_session_script_button () { return _s_del_button; }

	// An action slot per row.
	class LuaActionScriptModelColumns : public Gtk::TreeModelColumnRecord
	{
	public:
		LuaActionScriptModelColumns ()
		{
			add (id);
			add (action);
			add (name);
			add (enabled);
		}
		// the slot, 0 .. LuaInstance::max_actions - 1
		Gtk::TreeModelColumn<int> id;
		// "Action N", counted from 1
		Gtk::TreeModelColumn<std::string> action;
		// the script's name, or "Unset"
		Gtk::TreeModelColumn<std::string> name;
		// a script is set in the slot (Remove, Edit and Call are offered)
		Gtk::TreeModelColumn<bool> enabled;
	};

	// A hook per row.
	class LuaCallbackScriptModelColumns : public Gtk::TreeModelColumnRecord
	{
	public:
		LuaCallbackScriptModelColumns ()
		{
			add (id);
			add (name);
			add (signals);
		}
		/* the hook's id as its text */
		Gtk::TreeModelColumn<std::string> id;
		// the hook's name
		Gtk::TreeModelColumn<std::string> name;
		// its signals' names, comma-separated
		Gtk::TreeModelColumn<std::string> signals;
	};

	LuaActionScriptModelColumns action_columns;
	LuaCallbackScriptModelColumns callback_columns;

private:
	Gtk::Notebook _notebook;

	Gtk::Button _a_set_button;
	Gtk::Button _a_del_button;
	Gtk::Button _a_edit_button;
	Gtk::Button _a_call_button;
	Glib::RefPtr<Gtk::ListStore> _a_store;
	Gtk::TreeView _a_view;

	Glib::RefPtr<Gtk::ListStore> _c_store;
	Gtk::TreeView _c_view;
	Gtk::Button _c_add_button;
	Gtk::Button _c_del_button;

	Glib::RefPtr<Gtk::ListStore> _s_store;
	Gtk::TreeView _s_view;
	Gtk::Button _s_add_button;
	Gtk::Button _s_del_button;

	ZELT::ScopedConnection _session_script_connection;

	void setup_actions ();
	void setup_callbacks ();
	void setup_session_scripts ();

	// A slot's name changed (empty: cleared); the row follows.
	void set_action_script_name (int, std::string const&);
	// A hook was added (name given) or removed (name empty).
	void set_callback_script_name (ZELT::ID, std::string const&, HookSignalSet const&);

	void action_selection_changed ();
	void callback_selection_changed ();
	void session_script_selection_changed ();

	// Set asks for an action script for the selected slot, Remove clears it, Edit
	// opens its text in the scripting window, Call runs it, all through
	// LuaInstance.
	void set_action_btn_clicked ();
	void del_action_btn_clicked ();
	void edit_action_btn_clicked ();
	void call_action_btn_clicked ();
	// New Hook asks for a hook script, Remove unregisters the selected one.
	void add_callback_btn_clicked ();
	void del_callback_btn_clicked ();
	// Load asks for a session script, Remove unregisters the selected one (a
	// failure is shown in a message).
	void add_sess_btn_clicked ();
	void del_sess_btn_clicked ();

	// One notebook page: the list, the buttons beside it and a description.
	Gtk::VBox* page (Gtk::TreeView&, std::vector<Gtk::Button*> const&, std::string const& description);
};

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

#include "config/velmor_window.h"
#include "scripting/lua_signal.h"

/* The window that lists the scripts in use: action scripts by slot, the callback
 * hooks of the editor, and the session's scripts; each can be set, edited, called
 * or removed. GUI thread; the scripts themselves are the session's and the program's. */
class LuaScriptManager : public VelmorWindow
{
public:
	LuaScriptManager ();

	void set_session (VELMOR::Session*) override;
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
		Gtk::TreeModelColumn<int> id;
		Gtk::TreeModelColumn<std::string> action;
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<bool> enabled;
	};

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
		Gtk::TreeModelColumn<std::string> name;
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

	void set_action_script_name (int, std::string const&);
	void set_callback_script_name (ZELT::ID, std::string const&, HookSignalSet const&);

	void action_selection_changed ();
	void callback_selection_changed ();
	void session_script_selection_changed ();

	void set_action_btn_clicked ();
	void del_action_btn_clicked ();
	void edit_action_btn_clicked ();
	void call_action_btn_clicked ();
	void add_callback_btn_clicked ();
	void del_callback_btn_clicked ();
	void add_sess_btn_clicked ();
	void del_sess_btn_clicked ();

	Gtk::VBox* page (Gtk::TreeView&, std::vector<Gtk::Button*> const&, std::string const& description);
};

#pragma once

/* Choosing one script of a type from the script index: its name from a
 * list, then its type, author and description shown below. Add answers
 * with the accept response. */

#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/table.h>

#include "velmor/scripting/lua_script_info.h"

#include "windows/velmor_dialog.h"

// A modal dialog its caller makes on the stack and runs (LuaInstance's
// interactive adding); GUI thread only.
class ScriptSelector : public VelmorDialog
{
public:
	// Lists the scripts of `type` from the script index; for action scripts a
	// "Shortcut" row and a separator come first.
	ScriptSelector (Gtk::Window& parent, std::string const& title, VELMOR::LuaScriptInfo::ScriptType);

	/* the chosen script, or none */
	VELMOR::LuaScriptInfoPtr script () const { return _script; }

	// the combo's separator row
	bool script_separator (Glib::RefPtr<Gtk::TreeModel> const&, Gtk::TreeModel::iterator const&);

	/* for tests */
	Gtk::ComboBoxText& script_list () { return _script_combo; }
	Gtk::Button& accept_button () { return *_add; }
	Gtk::Label& description () { return _description; }
	Gtk::Label& type () { return _type; }
	Gtk::Label& author () { return _author; }
	// Rescans the script folders and fills the list again; nothing is chosen (and
	// Add is off) until a row is picked.
	void refresh ();

private:
	Gtk::ComboBoxText _script_combo;
	Gtk::Label _type_label;
	Gtk::Label _type;
	Gtk::Label _author_label;
	Gtk::Label _author;
	Gtk::Label _description;
	Gtk::Frame _desc_frame;
	Gtk::Table _table;
	// offered only when the chosen script's file exists
	Gtk::Button* _add;
	VELMOR::LuaScriptList _scripts;
	VELMOR::LuaScriptInfoPtr _script;
	VELMOR::LuaScriptInfo::ScriptType _script_type;
	sigc::connection _combo_changed_connection;

	void setup_list ();
	void script_combo_changed ();
};

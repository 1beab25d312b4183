#pragma once

/* Asking for the name of a new script instance and the values of the
 * parameters its script declares. The dialog writes into the caller's
 * parameter records; Add answers with the accept response and is sensitive
 * only while the name and the values are acceptable. */

#include <string>
#include <vector>

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/table.h>

#include "velmor/scripting/lua_script_info.h"

#include "windows/velmor_dialog.h"

// Run modally on the stack by the script host when a script is added or its
// parameters are changed.
class ScriptParameterDialog : public VelmorDialog
{
public:
	ScriptParameterDialog (std::string const& title, VELMOR::LuaScriptInfoPtr const&, std::vector<std::string> const& reserved,
	                       VELMOR::LuaScriptParamList&);

	std::string name () const { return _name_entry.get_text (); }
	/* the parameters are not acceptable as they are, or one must be given */
	bool need_interaction () const;
	bool parameters_ok () const;

	/* for tests */
	Gtk::Entry& name_entry () { return _name_entry; }
	Gtk::Button& accept_button () { return *_add; }
	Gtk::Entry* value_entry (size_t i) { return i < _entries.size () ? _entries[i] : nullptr; }
	Gtk::CheckButton* check_button (size_t i) { return i < _checks.size () ? _checks[i] : nullptr; }

private:
	Gtk::Entry _name_entry;
	Gtk::Table _table;
	Gtk::Button* _add;
	std::vector<std::string> const& _reserved;
	VELMOR::LuaScriptParamList& _params;
	std::vector<Gtk::Entry*> _entries;
	std::vector<Gtk::CheckButton*> _checks;

	void update_sensitivity ();
	void active_changed (size_t, Gtk::CheckButton*, Gtk::Entry*);
	void value_changed (size_t, Gtk::Entry*);
};

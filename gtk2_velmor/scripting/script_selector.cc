/*
 * Fills a combo box with the names of the indexed scripts of one type and shows the details of the
 * picked one. The row's text, not its number, is looked up in _scripts, so the extra rows for
 * action scripts need no index arithmetic. Both the constructor and refresh go through setup_list,
 * which ends by running the selection handler itself; refresh must clear the old choice before
 * that.
 */
#include <glibmm/fileutils.h>
#include <gtkmm/stock.h>

#include <string>
#include <vector>

#include "velmor/scripting/lua_scripting.h"

#include "text/i18n.h"

#include "scripting/script_selector.h"

using namespace VELMOR;

namespace {

// script_separator recognises the separator row by this text, so the row must be added with the
// same constant.
const char* const separator_text = "--separator--";
const char* const shortcut_text = "Shortcut";

} // namespace

ScriptSelector::ScriptSelector (Gtk::Window& parent, std::string const& title, LuaScriptInfo::ScriptType type)
	: VelmorDialog (parent, title, true, false)
	, _type_label ("<b>Type:</b>", Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER)
	, _type ("", Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)
	, _author_label ("<b>Author:</b>", Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER)
	, _author ("", Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)
	, _description ("", Gtk::ALIGN_LEFT, Gtk::ALIGN_START)
	, _desc_frame (_("Description"))
	, _table (3, 2, false)
	, _scripts (LuaScripting::instance ().scripts (type))
	, _script_type (type)
{
	_type_label.set_use_markup ();
	_author_label.set_use_markup ();
	_description.set_padding (5, 5);
	_description.set_line_wrap ();
	_desc_frame.add (_description);

	_table.set_row_spacings (6);
	_table.set_col_spacings (6);
	const Gtk::AttachOptions EF = Gtk::EXPAND | Gtk::FILL;
	_table.attach (_type_label, 0, 1, 0, 1, EF, Gtk::SHRINK);
	_table.attach (_type, 1, 2, 0, 1, EF, Gtk::SHRINK);
	_table.attach (_author_label, 0, 1, 1, 2, EF, Gtk::SHRINK);
	_table.attach (_author, 1, 2, 1, 2, EF, Gtk::SHRINK);
	_table.attach (_desc_frame, 0, 2, 2, 3, EF, EF);

	get_vbox ()->set_spacing (6);
	get_vbox ()->pack_start (_script_combo, false, false);
	get_vbox ()->pack_start (_table, true, true);

	Gtk::Button* refresh = Gtk::manage (new Gtk::Button (Gtk::Stock::REFRESH));
	get_action_area ()->pack_start (*refresh, true, true);
	refresh->signal_clicked ().connect (sigc::mem_fun (*this, &ScriptSelector::refresh));

	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	_add = add_button (Gtk::Stock::ADD, Gtk::RESPONSE_ACCEPT);
	set_default_response (Gtk::RESPONSE_ACCEPT);
	// Stays off until script_combo_changed finds a script whose file exists.
	_add->set_sensitive (false);

	_script_combo.set_row_separator_func (sigc::mem_fun (*this, &ScriptSelector::script_separator));
	_combo_changed_connection = _script_combo.signal_changed ().connect (sigc::mem_fun (*this, &ScriptSelector::script_combo_changed));

	setup_list ();
	show_all ();
	// Run again after setup_list because show_all has just shown the type and author labels, which
	// must be hidden for the "Shortcut" script.
	script_combo_changed ();
}

bool
ScriptSelector::script_separator (Glib::RefPtr<Gtk::TreeModel> const& m, Gtk::TreeModel::iterator const& i)
{
	/* the text column of the combo's own model */
	Glib::ustring text;
	i->get_value (0, text);
	(void) m;
	return text == separator_text;
}

void
ScriptSelector::setup_list ()
{
	// Clearing, appending and selecting can each emit the changed signal. Blocking it keeps the
	// handler from running on a half-filled list; it is called once by hand when the list is
	// complete.
	_combo_changed_connection.block ();
	const bool actions = _script_type == LuaScriptInfo::EditorAction;
	std::vector<std::string> names;
	for (auto const& s : _scripts) {
		/* an action script called "Shortcut" is the row at the top */
		if (actions && s->name == shortcut_text) {
			continue;
		}
		names.push_back (s->name);
	}
	_script_combo.clear_items ();
	if (actions) {
		_script_combo.append_text (shortcut_text);
		_script_combo.append_text (separator_text);
	}
	for (auto const& n : names) {
		_script_combo.append_text (n);
	}
	_script_combo.set_active (0);
	script_combo_changed ();
	_combo_changed_connection.unblock ();
}

void
ScriptSelector::script_combo_changed ()
{
	const std::string name = _script_combo.get_active_text ();
	/* of several scripts with the name the last is taken; with none the
	 * choice stays */
	for (auto const& s : _scripts) {
		if (s->name == name) {
			_script = s;
		}
	}
	// Reached with no script when no row has matched so far, for instance with an empty list or a
	// "Shortcut" row that no script backs.
	if (!_script) {
		return;
	}
	if (_script->name != shortcut_text) {
		_type_label.show ();
		_type.show ();
		_author_label.show ();
		_author.show ();
		_type.set_text (LuaScriptInfo::type2str (_script->type));
		_author.set_text (_script->author);
	} else {
		_type_label.hide ();
		_type.hide ();
		_author_label.hide ();
		_author.hide ();
	}
	_description.set_text (_script->description);
	// The file may have gone since the index was made, so it is looked for at each selection.
	_add->set_sensitive (Glib::file_test (_script->path, Glib::FILE_TEST_EXISTS));
}

void
ScriptSelector::refresh ()
{
	LuaScripting::instance ().refresh (false);
	/* nothing chosen until a row names a script again */
	_script.reset ();
	_add->set_sensitive (false);
	_scripts = LuaScripting::instance ().scripts (_script_type);
	setup_list ();
}

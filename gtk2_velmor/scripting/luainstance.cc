#include <algorithm>

#include <gtkmm/dialog.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stock.h>
#include <gtkmm/treeview.h>

#include "zelt/compose.h"
#include "zelt/file_utils.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/session/session.h"
#include "velmor/util/filesystem_paths.h"

#include "zedor2ezu/actions.h"

#include "luabinder/lua_state.h"
#include "luabinder/luabinder.h"

#include "config/i18n.h"
#include "config/ui_config.h"
#include "editing/editor/public_editor.h"

#include "scripting/lua_bindings.h"
#include "scripting/lua_scripting.h"
#include "scripting/luainstance.h"

namespace {

/* VM instructions one run of an action may take (calls into the engine are
 * not counted): a runaway loop ends instead of hanging the program */
const uint64_t action_work_limit = 200000000;
/* action scripts are small */
const size_t action_max_size = 1 << 20;

} // namespace

void
LuaInstance::register_classes (lua_State* L, bool sandbox)
{
	VELMOR::LuaBindings::stddef (L);
	VELMOR::LuaBindings::common (L);
	VELMOR::LuaBindings::non_rt (L);
	VELMOR::LuaBindings::osc (L);

	luabinder::Namespace (L, "VelmorUI")
		/* the editor is handed to scripts as the global "Editor"; none of its
		 * operations are scriptable yet */
		.begin_class<PublicEditor> ("Editor").end_class ()
		.begin_namespace ("InsertAt")
			.add_constant ("First", 0)
			.add_constant ("BeforeSelection", 1)
			.add_constant ("AfterSelection", 2)
			.add_constant ("Last", 3)
		.end_namespace ();

	/* Starting processes ("os" "execute" and "forkexec") is for scripts the
	 * user runs on purpose; no interpreter gets it yet, sandboxed or not. */
	(void) sandbox;
}

LuaInstance*
LuaInstance::instance ()
{
	static LuaInstance* the_instance = new LuaInstance;
	return the_instance;
}

LuaInstance::LuaInstance ()
	: _actions (max_actions)
{
}

void
LuaInstance::set_session (VELMOR::Session* s)
{
	SessionHandlePtr::set_session (s);
	for (int i = 0; i < max_actions; ++i) {
		if (!_actions[i].name.empty ()) {
			set_action (i, std::string (), std::string ());
		}
	}
	if (!s) {
		return;
	}
	if (XMLNode* ui = s->extra_xml ("UI", false)) {
		if (XMLNode* as = ui->child ("ActionScript")) {
			set_action_state (*as);
		}
	}
}

bool
LuaInstance::lua_action_name (int slot, std::string& name) const
{
	if (slot < 0 || slot >= max_actions || _actions[slot].name.empty ()) {
		return false;
	}
	name = _actions[slot].name;
	return true;
}

void
LuaInstance::render_action_icon (void*, int, int, unsigned int, void*)
{
	/* nothing: lua_action_has_icon () answers false for every slot */
}

bool
LuaInstance::add_lua_action (int slot, std::string const& path)
{
	if (slot < 0 || slot >= max_actions) {
		return false;
	}
	LuaScriptInfo info;
	if (!read_lua_script_info (path, info) || info.type != "EditorAction") {
		ZELT::warning << ZELT::string_compose (_("'%1' is no editor action script"), path) << ZELT::endmsg;
		return false;
	}
	if (!info.factory) {
		ZELT::warning << ZELT::string_compose (_("The action script '%1' has no factory function"), info.name) << ZELT::endmsg;
		return false;
	}
	std::string code;
	if (!ZELT::read_file (path, code, action_max_size)) {
		return false;
	}
	set_action (slot, info.name, code);
	if (_session) {
		_session->set_dirty ();
	}
	return true;
}

void
LuaInstance::remove_lua_action (int slot)
{
	if (slot < 0 || slot >= max_actions) {
		return;
	}
	set_action (slot, std::string (), std::string ());
	if (_session) {
		_session->set_dirty ();
	}
}

void
LuaInstance::set_action (int slot, std::string const& name, std::string const& script)
{
	_actions[slot].name = name;
	_actions[slot].script = script;
	update_action (slot);
	ActionChanged (slot, name);
}

void
LuaInstance::update_action (int slot)
{
	Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("LuaAction", ZELT::string_compose ("script-%1", slot + 1), false);
	if (!a) {
		return;
	}
	ActionScript const& s = _actions[slot];
	if (s.name.empty ()) {
		a->set_label (ZELT::string_compose (_("Unset #%1"), slot + 1));
		a->set_tooltip (_("No action bound\nRight-click to assign"));
		a->set_sensitive (false);
	} else {
		a->set_label (s.name);
		a->set_tooltip (ZELT::string_compose (_("%1\n\nClick to run\nRight-click to re-assign\nShift+right-click to unassign"), s.name));
		a->set_sensitive (true);
	}
}

void
LuaInstance::register_actions ()
{
	Glib::RefPtr<Gtk::ActionGroup> g = ActionManager::create_action_group (this, "LuaAction");
	for (int i = 0; i < max_actions; ++i) {
		ActionManager::register_action (g, ZELT::string_compose ("script-%1", i + 1), ZELT::string_compose (_("Unset #%1"), i + 1),
		                                [this, i] () { call_lua_action (i); });
		update_action (i);
	}
}

bool
LuaInstance::call_lua_action (int slot)
{
	if (slot < 0 || slot >= max_actions || _actions[slot].name.empty ()) {
		return false;
	}
	ActionScript const s = _actions[slot];
	const bool sandbox = UIConfiguration::instance ().get_sandbox_all_lua_scripts ();
	LuaState lua (true, sandbox);
	lua.set_print ([] (std::string const& line) { ZELT::info << "LuaInstance: " << line << ZELT::endmsg; });
	lua.set_work_limit (action_work_limit);
	lua_State* L = lua.state ();
	try {
		register_classes (L, sandbox);
		VELMOR::LuaBindings::set_session (L, _session);
		if (PublicEditor* e = PublicEditor::instance ()) {
			luabinder::Stack<PublicEditor*>::push (L, e);
		} else {
			lua_pushnil (L);
		}
		lua_setglobal (L, "Editor");
		lua.do_command ("function velmor () end");
		if (luaL_loadbufferx (L, s.script.data (), s.script.size (), ("=" + s.name).c_str (), "t") != LUA_OK) {
			const std::string e = lua_tostring (L, -1) ? lua_tostring (L, -1) : "cannot load the script";
			lua_pop (L, 1);
			throw luabinder::LuaException (e);
		}
		lua.call (0, 0);
		lua_getglobal (L, "factory");
		if (!lua_isfunction (L, -1)) {
			lua_pop (L, 1);
			throw luabinder::LuaException ("the script has no factory function");
		}
		/* the action's parameters: none are asked for yet */
		lua_newtable (L);
		lua.call (1, 1);
		if (lua_isfunction (L, -1)) {
			lua.call (0, 0);
		} else {
			lua_pop (L, 1);
		}
	} catch (luabinder::LuaException const& e) {
		ZELT::error << ZELT::string_compose (_("Action script '%1' failed: %2"), s.name, e.what ()) << ZELT::endmsg;
		return false;
	} catch (std::exception const& e) {
		ZELT::error << ZELT::string_compose (_("Action script '%1' failed: %2"), s.name, e.what ()) << ZELT::endmsg;
		return false;
	}
	return true;
}

void
LuaInstance::interactive_add (Gtk::Window& parent, ScriptType type, int slot)
{
	if (type != EditorAction || slot < 0 || slot >= max_actions) {
		return;
	}
	/* the editor actions of the script folders, by name */
	std::vector<LuaScriptInfo> scripts = lua_scripts_of_type ("EditorAction", VELMOR::lua_search_path ());
	std::sort (scripts.begin (), scripts.end (), [] (LuaScriptInfo const& a, LuaScriptInfo const& b) { return a.name < b.name; });

	Gtk::Dialog d (ZELT::string_compose (_("Add Lua Script (slot %1)"), slot + 1), parent, true);
	struct Cols : public Gtk::TreeModelColumnRecord {
		Cols () { add (name); add (description); add (path); }
		Gtk::TreeModelColumn<std::string> name, description, path;
	} cols;
	Glib::RefPtr<Gtk::ListStore> model = Gtk::ListStore::create (cols);
	for (LuaScriptInfo const& s : scripts) {
		Gtk::TreeModel::Row r = *model->append ();
		r[cols.name] = s.name;
		r[cols.description] = s.description;
		r[cols.path] = s.path;
	}
	Gtk::TreeView view (model);
	view.append_column (_("Name"), cols.name);
	view.append_column (_("Description"), cols.description);
	Gtk::ScrolledWindow sw;
	sw.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	sw.set_size_request (-1, 240);
	sw.add (view);
	d.get_vbox ()->pack_start (sw, true, true);
	d.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	Gtk::Button* add = d.add_button (Gtk::Stock::ADD, Gtk::RESPONSE_ACCEPT);
	add->set_sensitive (false);
	view.get_selection ()->signal_changed ().connect ([&] () { add->set_sensitive ((bool) view.get_selection ()->get_selected ()); });
	d.show_all ();
	if (d.run () != Gtk::RESPONSE_ACCEPT) {
		return;
	}
	if (Gtk::TreeModel::iterator it = view.get_selection ()->get_selected ()) {
		add_lua_action (slot, (*it)[cols.path]);
	}
}

XMLNode&
LuaInstance::get_action_state () const
{
	XMLNode* node = new XMLNode ("ActionScript");
	for (int i = 0; i < max_actions; ++i) {
		if (_actions[i].name.empty ()) {
			continue;
		}
		XMLNode* c = node->add_child ("Script");
		c->set_property ("slot", i);
		c->set_property ("name", _actions[i].name);
		c->add_content (_actions[i].script);
	}
	return *node;
}

void
LuaInstance::set_action_state (XMLNode const& node)
{
	for (XMLNode const* c : node.children ("Script")) {
		int slot = -1;
		std::string name;
		if (!c->get_property ("slot", slot) || slot < 0 || slot >= max_actions || !c->get_property ("name", name) || name.empty ()) {
			continue;
		}
		set_action (slot, name, c->content ());
	}
}

bool
LuaInstance::call_named_action (std::string const& name, std::string const& argument)
{
	std::string path;
	for (LuaScriptInfo const& info : lua_scripts_of_type ("EditorAction", VELMOR::lua_search_path ())) {
		if (info.name == name && info.factory) {
			path = info.path;
			break;
		}
	}
	std::string code;
	if (path.empty () || !ZELT::read_file (path, code, action_max_size)) {
		ZELT::error << ZELT::string_compose (_("There is no action script '%1'"), name) << ZELT::endmsg;
		return false;
	}
	const bool sandbox = UIConfiguration::instance ().get_sandbox_all_lua_scripts ();
	LuaState lua (true, sandbox);
	lua.set_print ([] (std::string const& line) { ZELT::info << "LuaInstance: " << line << ZELT::endmsg; });
	lua.set_work_limit (action_work_limit);
	lua_State* L = lua.state ();
	try {
		register_classes (L, sandbox);
		VELMOR::LuaBindings::set_session (L, _session);
		if (PublicEditor* e = PublicEditor::instance ()) {
			luabinder::Stack<PublicEditor*>::push (L, e);
		} else {
			lua_pushnil (L);
		}
		lua_setglobal (L, "Editor");
		lua.do_command ("function velmor () end");
		if (luaL_loadbufferx (L, code.data (), code.size (), ("=" + name).c_str (), "t") != LUA_OK) {
			const std::string e = lua_tostring (L, -1) ? lua_tostring (L, -1) : "cannot load the script";
			lua_pop (L, 1);
			throw luabinder::LuaException (e);
		}
		lua.call (0, 0);
		lua_getglobal (L, "factory");
		if (!lua_isfunction (L, -1)) {
			lua_pop (L, 1);
			throw luabinder::LuaException ("the script has no factory function");
		}
		lua_pushlstring (L, argument.data (), argument.size ());
		lua.call (1, 1);
		if (lua_isfunction (L, -1)) {
			lua.call (0, 0);
		} else {
			lua_pop (L, 1);
		}
	} catch (luabinder::LuaException const& e) {
		ZELT::error << ZELT::string_compose (_("Action script '%1' failed: %2"), name, e.what ()) << ZELT::endmsg;
		return false;
	} catch (std::exception const& e) {
		ZELT::error << ZELT::string_compose (_("Action script '%1' failed: %2"), name, e.what ()) << ZELT::endmsg;
		return false;
	}
	return true;
}

/*
 * Keeps an index of script files, built by running each script in a fresh interpreter with a work
 * limit and reading back the descriptor it hands to velmor. The first listing goes from scripts to
 * scan, then to file_info and script_info for each file; refresh scans again on demand. One mutex
 * guards the index and its scanned flag, and scan expects its caller to hold it. try_compile and
 * get_factory_bytecode work on script text alone and leave the index untouched.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "zelt/file_utils.h"

#include "luabinder/lua_state.h"
#include "luabinder/luabinder.h"

#include "velmor/scripting/lua_scripting.h"
#include "velmor/util/filesystem_paths.h"

using namespace VELMOR;

namespace {

/* a descriptor is read by running the script's top level: a little work only */
const uint64_t descriptor_work_limit = 1000000;
/* a test compile may run the factory too */
const uint64_t compile_work_limit = 10000000;
/* scripts are small */
const size_t script_max_size = 1 << 20;

// Reads from the table on top of the stack; anything but a string, a number included, counts as
// empty.
std::string
string_field (lua_State* L, char const* key)
{
	lua_getfield (L, -1, key);
	std::string v;
	if (lua_type (L, -1) == LUA_TSTRING) {
		v = lua_tostring (L, -1);
	}
	lua_pop (L, 1);
	return v;
}

/* loads and runs a text chunk; false on any error */
bool
run_text (LuaState& lua, std::string const& code, std::string const& chunkname)
{
	lua_State* L = lua.state ();
	// Mode "t" refuses precompiled chunks, so only source text is run.
	if (luaL_loadbufferx (L, code.data (), code.size (), chunkname.c_str (), "t") != LUA_OK) {
		lua_pop (L, 1);
		return false;
	}
	try {
		lua.call (0, 0);
	} catch (...) {
		return false;
	}
	return true;
}

bool
global_is_function (lua_State* L, char const* name)
{
	lua_getglobal (L, name);
	const bool f = lua_isfunction (L, -1);
	lua_pop (L, 1);
	return f;
}

} // namespace

LuaScripting&
LuaScripting::instance ()
{
	static LuaScripting* the_index = new LuaScripting;
	return *the_index;
}

std::string
LuaScripting::user_script_dir ()
{
	const std::string dir = user_config_directory () + "/scripts";
	ZELT::make_directories (dir);
	return dir;
}

ZELT::Searchpath
LuaScripting::search_path ()
{
	ZELT::Searchpath sp;
	sp.add_directory (user_config_directory () + "/scripts");
	sp += lua_search_path ();
	return sp;
}

LuaScriptInfoPtr
LuaScripting::script_info (std::string const& script)
{
	LuaState lua (true, true);
	lua.set_print ([] (std::string const&) {});
	lua.set_work_limit (descriptor_work_limit);
	lua_State* L = lua.state ();
	// The descriptor is caught in a global of its own; if a script calls velmor twice, the later
	// table replaces the earlier.
	if (lua.do_command ("function velmor (entry) velmor_script_descriptor = entry end") != 0) {
		return LuaScriptInfoPtr ();
	}
	if (!run_text (lua, script, "=descriptor")) {
		return LuaScriptInfoPtr ();
	}
	lua_getglobal (L, "velmor_script_descriptor");
	if (!lua_istable (L, -1)) {
		lua_pop (L, 1);
		return LuaScriptInfoPtr ();
	}
	LuaScriptInfoPtr info (new LuaScriptInfo);
	info->type = LuaScriptInfo::str2type (string_field (L, "type"));
	info->name = string_field (L, "name");
	info->author = string_field (L, "author");
	info->license = string_field (L, "license");
	info->category = string_field (L, "category");
	info->description = string_field (L, "description");
	info->unique_id = string_field (L, "unique_id");
	lua_pop (L, 1);
	info->factory = global_is_function (L, "factory");
	if (global_is_function (L, "route_setup")) {
		info->subtype |= LuaScriptInfo::RouteSetup;
	}
	if (global_is_function (L, "session_setup")) {
		info->subtype |= LuaScriptInfo::SessionSetup;
	}
	// A missing or unknown type reads as Invalid, so such a script, like one without a name,
	// yields null and stays out of the index.
	if (info->type == LuaScriptInfo::Invalid || info->name.empty ()) {
		return LuaScriptInfoPtr ();
	}
	return info;
}

LuaScriptInfoPtr
LuaScripting::file_info (std::string const& path)
{
	std::string code;
	if (!ZELT::is_regular_file (path) || !ZELT::read_file (path, code, script_max_size)) {
		return LuaScriptInfoPtr ();
	}
	LuaScriptInfoPtr info = script_info (code);
	if (info) {
		info->path = path;
	}
	return info;
}

void
LuaScripting::scan ()
{
	LuaScriptList found;
	for (std::string const& dir : search_path ()) {
		std::vector<std::string> files;
		ZELT::find_files_matching_pattern (files, ZELT::Searchpath (dir), "*.lua");
		std::sort (files.begin (), files.end ());
		for (std::string const& f : files) {
			if (LuaScriptInfoPtr info = file_info (f)) {
				found.push_back (info);
			}
		}
	}
	_scripts.swap (found);
	_scanned = true;
}

void
LuaScripting::refresh (bool run_signal)
{
	{
		// The lock ends with this scope, before the signal: a handler calling scripts would
		// otherwise wait for a mutex its own thread holds.
		std::lock_guard<std::mutex> lm (_lock);
		scan ();
	}
	if (run_signal) {
		scripts_changed ();
	}
}

LuaScriptList
LuaScripting::scripts (LuaScriptInfo::ScriptType type)
{
	std::lock_guard<std::mutex> lm (_lock);
	if (!_scanned) {
		scan ();
	}
	LuaScriptList l;
	for (auto const& s : _scripts) {
		if (s->type == type) {
			l.push_back (s);
		}
	}
	return l;
}

LuaScriptInfoPtr
LuaScripting::by_name (std::string const& name, LuaScriptInfo::ScriptType type)
{
	// The first match in index order wins, so search directory order, then sorted file names,
	// decides between duplicates.
	for (auto const& s : scripts (type)) {
		if (s->name == name) {
			return s;
		}
	}
	return LuaScriptInfoPtr ();
}

// Orders by name without regard to case, then by exact name, then by path, so scripts tie only
// when name and path both match. "Beta" comes before "beta", and both come before "Delta".
bool
LuaScripting::Sorter::operator() (LuaScriptInfoPtr const& a, LuaScriptInfoPtr const& b) const
{
	auto folded = [] (std::string s) {
		for (char& c : s) {
			c = (char) std::tolower ((unsigned char) c);
		}
		return s;
	};
	const std::string fa = folded (a->name);
	const std::string fb = folded (b->name);
	if (fa != fb) {
		return fa < fb;
	}
	if (a->name != b->name) {
		return a->name < b->name;
	}
	return a->path < b->path;
}

// A script passes only when its factory, called with the argument table, returns a function; a
// syntax or runtime error fails it.
bool
LuaScripting::try_compile (std::string const& script, LuaScriptParamList const& params)
{
	LuaState lua (true, true);
	lua.set_print ([] (std::string const&) {});
	lua.set_work_limit (compile_work_limit);
	lua_State* L = lua.state ();
	if (lua.do_command ("function velmor () end") != 0 || !run_text (lua, script, "=script")) {
		return false;
	}
	lua_getglobal (L, "factory");
	if (!lua_isfunction (L, -1)) {
		lua_pop (L, 1);
		return false;
	}
	lua_newtable (L);
	for (auto const& p : params) {
		// Left out of the table, so the factory reads nil for an unset optional parameter.
		if (p->optional && !p->is_set) {
			continue;
		}
		lua_pushstring (L, p->value.c_str ());
		lua_setfield (L, -2, p->name.c_str ());
	}
	try {
		lua.call (1, 1);
	} catch (...) {
		return false;
	}
	const bool ok = lua_isfunction (L, -1);
	lua_pop (L, 1);
	return ok;
}

// The result is source text, not bytecode: a Lua assignment of the whole script, as a quoted
// string, to var. A script that fails to run or lacks fn gives an assignment of an empty string,
// while an unusable var gives an empty result.
std::string
LuaScripting::get_factory_bytecode (std::string const& script, std::string const& fn, std::string const& var)
{
	std::string source;
	{
		LuaState lua (true, true);
		lua.set_print ([] (std::string const&) {});
		lua.set_work_limit (descriptor_work_limit);
		if (lua.do_command ("function velmor () end") == 0 && run_text (lua, script, "=script") && global_is_function (lua.state (), fn.c_str ())) {
			source = script;
		}
	}
	/* only a plain name can be assigned to */
	bool name_ok = !var.empty () && !isdigit ((unsigned char) var[0]);
	for (char c : var) {
		name_ok = name_ok && (isalnum ((unsigned char) c) || c == '_');
	}
	if (!name_ok) {
		return std::string ();
	}
	/* the text quoted the way Lua reads it back */
	std::string quoted = "\"";
	for (unsigned char c : source) {
		if (c == '"' || c == '\\') {
			quoted += '\\';
			quoted += (char) c;
		} else if (c == '\n') {
			quoted += "\\n";
		} else if (c == '\r') {
			quoted += "\\r";
		} else if (c < 32 || c == 127) {
			char buf[8];
			// Padded to three digits because Lua reads up to three: byte 1 followed by the
			// character 2 becomes \0012, whereas \12 would mean byte 12.
			snprintf (buf, sizeof buf, "\\%03d", c);
			quoted += buf;
		} else {
			quoted += (char) c;
		}
	}
	quoted += "\"";
	return var + " = " + quoted;
}

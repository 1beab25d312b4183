/*
 * Runs a template's Lua file in a fresh interpreter and then hands that interpreter to the
 * caller's function, so it can use what the script defined. The interpreter ends with the call, so
 * body must copy out what it wants to keep; template_script_settings does this for a table on top
 * of the stack. The result tells a missing file, a script error and a native error apart.
 */
#include <glibmm/fileutils.h>

#include "zelt/file_utils.h"
#include "zelt/transmitter.h"

#include "luabinder/lua_state.h"
#include "luabinder/luabinder.h"

#include "editing/editor/public_editor.h"

#include "velmor/scripting/lua_bindings.h"
#include "scripting/luainstance.h"
#include "scripting/template_script.h"

namespace {

/* VM instructions a template script may run (calls into the engine are not
 * counted); far beyond what setting up routes takes */
const uint64_t template_work_limit = 50000000;
/* template scripts are small */
const size_t template_max_size = 1 << 20;

} // namespace

TemplateScriptResult
run_template_script (std::string const& path, VELMOR::Session* session, PublicEditor* editor, std::function<void (LuaState&)> const& body)
{
	// Callers that do not say otherwise get the sandbox.
	return run_template_script (path, session, editor, true, body);
}

TemplateScriptResult
run_template_script (std::string const& path, VELMOR::Session* session, PublicEditor* editor, bool sandbox, std::function<void (LuaState&)> const& body,
                     std::string const* allowed_text)
{
	if (path.empty () || !Glib::file_test (path, Glib::FILE_TEST_IS_REGULAR)) {
		return TemplateScriptResult::Missing;
	}
	std::string code;
	if (!ZELT::read_file (path, code, template_max_size)) {
		ZELT::warning << "LuaException: cannot read " << path << ZELT::endmsg;
		return TemplateScriptResult::LuaError;
	}
	/* the rights were given to a text: a file changed since runs sandboxed */
	if (allowed_text && *allowed_text != code) {
		sandbox = true;
	}

	LuaState lua (true, sandbox);
	lua.set_print ([] (std::string const& s) { ZELT::info << "LuaTemplate: " << s << ZELT::endmsg; });
	lua.set_work_limit (template_work_limit);
	lua_State* L = lua.state ();
	try {
		LuaInstance::register_classes (L, sandbox);
		VELMOR::LuaBindings::set_session (L, session);
		LuaInstance::set_editor_global (L, editor);
		// An empty function takes any arguments, so a script that calls velmor at its top level
		// loads without an error.
		lua.do_command ("function velmor () end");

		// The "t" mode accepts source text and refuses precompiled chunks. The "@" marks the chunk
		// name as a file name, so Lua's messages show the path.
		if (luaL_loadbufferx (L, code.data (), code.size (), ("@" + path).c_str (), "t") != LUA_OK) {
			// Copied before the pop, after which Lua may free the string.
			const std::string e = lua_tostring (L, -1) ? lua_tostring (L, -1) : "cannot load the script";
			lua_pop (L, 1);
			throw luabinder::LuaException (e);
		}
		// Runs the top level, which defines the script's functions; body can call them afterwards,
		// and its exceptions reach the same handlers.
		lua.call (0, 0);
		body (lua);
	} catch (luabinder::LuaException const& e) {
		ZELT::warning << "LuaException: " << e.what () << ZELT::endmsg;
		return TemplateScriptResult::LuaError;
	} catch (std::exception const& e) {
		ZELT::error << e.what () << ZELT::endmsg;
		return TemplateScriptResult::NativeError;
	} catch (...) {
		return TemplateScriptResult::NativeError;
	}
	return TemplateScriptResult::Done;
}

std::map<std::string, std::string>
template_script_settings (LuaState& lua)
{
	std::map<std::string, std::string> m;
	lua_State* L = lua.state ();
	// The value on top is popped on both ways out, so the stack ends one lower.
	if (!lua_istable (L, -1)) {
		lua_pop (L, 1);
		return m;
	}
	lua_pushnil (L);
	while (lua_next (L, -2)) {
		const int vt = lua_type (L, -1);
		// The key's type is checked first because lua_tolstring would turn a number key into a
		// string in place and confuse lua_next. For example { name = "Bus", count = 2, on = true,
		// 7 } gives "Bus", "2" and "true"; the 7 has a number key and is left out.
		if (lua_type (L, -2) == LUA_TSTRING && (vt == LUA_TSTRING || vt == LUA_TNUMBER || vt == LUA_TBOOLEAN)) {
			size_t kl = 0;
			char const* k = lua_tolstring (L, -2, &kl);
			size_t vl = 0;
			char const* v = luaL_tolstring (L, -1, &vl);
			m[std::string (k, kl)] = std::string (v, vl);
			// Removes the string that luaL_tolstring pushed; the pop after it removes the value
			// and leaves the key for lua_next.
			lua_pop (L, 1);
		}
		lua_pop (L, 1);
	}
	lua_pop (L, 1);
	return m;
}

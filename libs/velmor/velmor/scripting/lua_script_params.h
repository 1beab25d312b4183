#pragma once

/* The parameters scripts declare for their instances, and the argument
 * tables they are handed as. A script declares them with a function that
 * returns a table by parameter name:
 *
 *   function action_params ()
 *     return { ["gain"] = { title = "Gain", default = "0.5", optional = false } }
 *   end
 *
 * (a "preseeded" entry gives a value the caller needs not ask for). */

#include <map>
#include <string>

extern "C" {
#include <lua.h>
}

#include "velmor/scripting/lua_script_info.h"

namespace VELMOR {

class LuaScriptParams
{
public:
	/* The parameters the script text declares through its function `fn`
	 * ("action_params", "sess_params"), by name; none when it has no such
	 * function or it fails (read sandboxed and bounded). */
	static LuaScriptParamList script_params (std::string const& script, std::string const& fn);
	/* ... of the script file of an index entry */
	static LuaScriptParamList script_params (LuaScriptInfoPtr const&, std::string const& fn);

	/* The argument table: every parameter but an optional one left unset, by
	 * name, as text. */
	static std::map<std::string, std::string> params_to_map (LuaScriptParamList const&);
	/* ... pushed as a new Lua table */
	static void params_to_ref (lua_State*, LuaScriptParamList const&);
	/* Takes the values of the table at `idx` into the parameters of the same
	 * name (an optional one found there is set, one missing is unset). */
	static void ref_to_params (LuaScriptParamList&, lua_State*, int idx);
	static void map_to_params (LuaScriptParamList&, std::map<std::string, std::string> const&);
};

} // namespace VELMOR

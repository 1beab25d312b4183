/*
 * Translates script types to and from their text names by searching one table, so both directions
 * agree; a type missing there gives "Invalid", and text that matches no name exactly, case
 * included, gives the Invalid type.
 */
#include "velmor/scripting/lua_script_info.h"

using namespace VELMOR;

namespace {

struct TypeName {
	LuaScriptInfo::ScriptType type;
	char const* name;
};

const TypeName type_names[] = {
	{ LuaScriptInfo::DSP, "DSP" },
	{ LuaScriptInfo::Session, "Session" },
	{ LuaScriptInfo::EditorHook, "EditorHook" },
	{ LuaScriptInfo::EditorAction, "EditorAction" },
	{ LuaScriptInfo::Snippet, "Snippet" },
	{ LuaScriptInfo::SessionInit, "SessionInit" },
};

} // namespace

std::string
LuaScriptInfo::type2str (ScriptType t)
{
	for (auto const& n : type_names) {
		if (n.type == t) {
			return n.name;
		}
	}
	return "Invalid";
}

LuaScriptInfo::ScriptType
LuaScriptInfo::str2type (std::string const& s)
{
	for (auto const& n : type_names) {
		if (s == n.name) {
			return n.type;
		}
	}
	return Invalid;
}

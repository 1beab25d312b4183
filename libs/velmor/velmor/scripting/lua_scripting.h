#pragma once

/* The script index: the Lua scripts of the script folders (the user's own
 * first, then the installed ones), each known by its descriptor, the call
 * `velmor { ["type"] = "EditorAction", name = "...", ... }` at the top of
 * the file. Also the checks a script's text goes through before it is kept
 * anywhere. Scripts are always compiled from text, never from byte code. */

#include <map>
#include <mutex>
#include <string>

#include "zelt/search_path.h"
#include "zelt/signals.h"

#include "velmor/scripting/lua_script_info.h"

namespace VELMOR {

class LuaScripting
{
public:
	static LuaScripting& instance ();

	/* The scripts of a type, folder by folder in search order, by file name
	 * within a folder (the index is read on first use). */
	LuaScriptList scripts (LuaScriptInfo::ScriptType);
	/* Reads the folders again; `run_signal`: then announce it (scripts_changed). */
	void refresh (bool run_signal = false);
	/* The first script of the type with that name, or none. */
	LuaScriptInfoPtr by_name (std::string const& name, LuaScriptInfo::ScriptType);

	/* The order lists of scripts are offered in: by name, case aside, then
	 * by name and by file, so that equal names keep one order. */
	struct Sorter {
		bool operator() (LuaScriptInfoPtr const& a, LuaScriptInfoPtr const& b) const;
	};

	/* The descriptor of a script text, or none when it has no valid one (the
	 * descriptor is read in a sandboxed, bounded interpreter). */
	static LuaScriptInfoPtr script_info (std::string const& script);
	/* ... of a file (`path` is filled in); none when it cannot be read */
	static LuaScriptInfoPtr file_info (std::string const& path);

	/* True when the text compiles, defines "factory" and the factory, called
	 * with the parameters, gives a function (all sandboxed and bounded). */
	static bool try_compile (std::string const& script, LuaScriptParamList const&);

	/* A chunk that sets the global `var` to the compiled form of the script's
	 * function `fn` as a text, or to an empty text when the script has none.
	 * The compiled form is the script's own source text, which is compiled
	 * again wherever it is used: no byte code leaves this function. */
	static std::string get_factory_bytecode (std::string const& script, std::string const& fn = "factory", std::string const& var = "f");

	/* The folder the user's own scripts are saved into (made when missing). */
	static std::string user_script_dir ();
	/* Where scripts are looked for: the user's folder, then lua_search_path (). */
	static ZELT::Searchpath search_path ();

	/* The index was read again (refresh with run_signal). */
	ZELT::Signal<void ()> scripts_changed;

private:
	LuaScripting () {}
	void scan ();

	std::mutex _lock;
	bool _scanned = false;
	LuaScriptList _scripts;
};

} // namespace VELMOR

#pragma once

/* Running the Lua scripts of route templates and session set-up templates:
 * one fresh interpreter per run, with the program's bindings, the session
 * (global "Session") and the editor (global "Editor"). */

#include <functional>
#include <map>
#include <string>

namespace VELMOR {
class Session;
}
class PublicEditor;
class LuaState;

enum class TemplateScriptResult {
	Missing,    /* not a regular file: nothing ran */
	Done,       /* the script and `body` ran to the end */
	LuaError,   /* a script error, written to the warning channel as "LuaException: ..." */
	NativeError /* the engine threw while the script called it */
};

/* Loads and runs the script file, then `body` (which calls into the script
 * through the interpreter, luabinder::call). The script's "print" goes to
 * the information channel prefixed "LuaTemplate: ". Such scripts come with
 * templates, archives and downloads: they run sandboxed (no files,
 * processes or modules) and are stopped after a bounded amount of work. */
TemplateScriptResult run_template_script (std::string const& path, VELMOR::Session*, PublicEditor*,
                                          std::function<void (LuaState&)> const& body);
/* The same, without the sandbox unless `sandbox` (for a script of the user's
 * script folders, or one the user allowed: then `allowed_text` is the text
 * allowed, and a file that holds another runs sandboxed). */
TemplateScriptResult run_template_script (std::string const& path, VELMOR::Session*, PublicEditor*, bool sandbox,
                                          std::function<void (LuaState&)> const& body, std::string const* allowed_text = nullptr);

/* The string, number and boolean entries with string keys of the table at
 * the top of the interpreter's stack, as text (Lua's tostring); pops it. */
std::map<std::string, std::string> template_script_settings (LuaState&);

#pragma once

/* The user's approval of scripts that come with a session or a template.
 * Such scripts run sandboxed (no files, no programs) until the user lets
 * one have more: once per text of the script, remembered by the SHA-256 of
 * the text in the user's own configuration ("lua_approvals"), never in the
 * session. A changed text is another script and is asked about again. */

#include <string>

namespace Gtk {
class Window;
}

// Static functions only; the main window asks it before it runs a session's
// or a template's script without the sandbox. GUI thread only, as it may ask
// the user.
class ScriptApproval
{
public:
	/* the text's SHA-256, in lower-case hexadecimal */
	static std::string hash (std::string const& text);
	/* the user let this text have files and programs before */
	static bool approved (std::string const& text);
	/* Keeps the approval of the text (with its name and origin, for the
	 * user's reading). False when the store could not be written. */
	static bool approve (std::string const& name, std::string const& origin, std::string const& text);

	/* True when the script may run without the sandbox: the GUI option
	 * "sandbox-all-lua-scripts" is off and the text is approved, asking the
	 * user first when it is not. `origin` says where it came from ("the
	 * session \"x\"", "the template \"y\""). The answer "Allow" is kept. */
	static bool may_run_unsandboxed (Gtk::Window* parent, std::string const& name, std::string const& origin, std::string const& text);

	/* From now on the scripts of a session's state being read have files
	 * and programs when may_run_unsandboxed says so (asking the user about
	 * those not approved; `origin` as there); until stop_asking. */
	static void ask_for_session_scripts (std::string const& origin);
	static void stop_asking ();

	/* The file lies in one of the script folders (the user's, the
	 * program's): a script the user chose, not one that came along. */
	static bool in_script_folders (std::string const& path);

	/* the store: "lua_approvals" in the user's configuration folder */
	static std::string store_path ();
};

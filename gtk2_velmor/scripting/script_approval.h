#pragma once

/* The user's approval of scripts that come with a session or a template.
 * Such scripts do not run at all until the user lets them (asked once for
 * all a session holds, after it is read), and then run sandboxed (no files,
 * no programs) unless the user lets them have more. Both answers are kept
 * per text of the script, by the SHA-256 of the text in the user's own
 * configuration ("lua_approvals"), never in the session. A changed text is
 * another script and is asked about again. */

#include <string>

namespace Gtk {
class Window;
}
namespace VELMOR {
class Session;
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
	/* the user let this text run before (with files and programs or not) */
	static bool run_approved (std::string const& text);
	/* Keeps the approval of the text (with its name and origin, for the
	 * user's reading): to run, and with `files` to have files and programs.
	 * False when the store could not be written. */
	static bool approve (std::string const& name, std::string const& origin, std::string const& text, bool files = true);

	/* True when the script may run without the sandbox: the GUI option
	 * "sandbox-all-lua-scripts" is off and the text is approved, asking the
	 * user first when it is not. `origin` says where it came from ("the
	 * session \"x\"", "the template \"y\""). The answer "Allow" is kept. */
	static bool may_run_unsandboxed (Gtk::Window* parent, std::string const& name, std::string const& origin, std::string const& text);

	/* From now on, until stop_asking, the scripts of a session's state being
	 * read are held (VELMOR::ScriptHold) unless their text was let run before;
	 * those let run have files and programs when they were let have them
	 * (and "sandbox-all-lua-scripts" is off). Nothing is asked here. */
	static void ask_for_session_scripts (std::string const& origin);
	static void stop_asking ();

	/* Shows the scripts the session holds (its session scripts and Lua DSP
	 * plug-ins, by name and track) and asks once whether they may run: "Run"
	 * starts them and keeps the answer, "Don't Run" leaves them loaded and
	 * held (they are saved as they came; Window > Run the Session's Scripts
	 * asks again). With "sandbox-all-lua-scripts" off it offers to let them
	 * have files and programs too. True when they run; false (nothing asked)
	 * when the session holds none. */
	static bool ask_to_run_held (Gtk::Window* parent, VELMOR::Session*, std::string const& origin);

	/* The file lies in one of the script folders (the user's, the
	 * program's): a script the user chose, not one that came along. */
	static bool in_script_folders (std::string const& path);

	/* the store: "lua_approvals" in the user's configuration folder */
	static std::string store_path ();
};

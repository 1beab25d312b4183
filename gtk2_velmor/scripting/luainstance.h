#pragma once

/* The program's script host: the bindings scripts see (the engine's groups
 * first, then the names of the GUI, "VelmorUI"), and the action scripts the
 * user binds to the numbered "LuaAction" actions, kept with the session. */

#include <string>
#include <vector>

#include <sigc++/signal.h>

extern "C" {
#include <lua.h>
}

#include "velmor/session/session_handle.h"

class XMLNode;

namespace Gtk {
class Window;
}

class LuaInstance : public VELMOR::SessionHandlePtr
{
public:
	/* The kinds of script the script index knows; the application bar asks
	 * for editor actions. */
	enum ScriptType {
		EditorAction = 4,
	};

	/* Action slots "script-1" to "script-32". */
	static constexpr int max_actions = 32;

	/* The one host, made on first use. */
	static LuaInstance* instance ();

	/* Fills a new interpreter. `sandbox` leaves out everything that starts
	 * processes. */
	static void register_classes (lua_State*, bool sandbox);

	/* The session whose action scripts the slots hold (read from its "UI"
	 * state); none empties every slot. */
	void set_session (VELMOR::Session*) override;

	/* True, with the script's name, when the slot holds a script. */
	bool lua_action_name (int slot, std::string& name) const;
	/* Scripts' icons are not drawn here: a slot shows its script's initial. */
	bool lua_action_has_icon (int) const { return false; }
	static void render_action_icon (void* cairo, int width, int height, unsigned int state, void* data);

	/* Chooses an editor action script of the script folders in a dialog and
	 * puts it into the slot. */
	void interactive_add (Gtk::Window&, ScriptType, int slot);
	/* Puts the script file's action into the slot; false (and the slot as it
	 * was) when the file is no editor action script or has no "factory". */
	bool add_lua_action (int slot, std::string const& path);
	/* Empties the slot. */
	void remove_lua_action (int slot);
	/* Runs the slot's script: its "factory" is called and the function it
	 * returns is run. False when the slot is empty or the script failed
	 * (the failure is logged). */
	bool call_lua_action (int slot);
	/* Runs the editor action script of the script folders called `name` in
	 * a fresh interpreter (sandboxed as the option says): its "factory" is
	 * called with `argument` and the function it returns is run. False when
	 * there is no such script or it failed (the failure is logged, never
	 * thrown). */
	bool call_named_action (std::string const& name, std::string const& argument);

	/* The "LuaAction" group's actions "script-1" ... "script-32", each running
	 * its slot (insensitive while empty). */
	void register_actions ();

	/* The slots' scripts, for the session's "UI" state. */
	XMLNode& get_action_state () const;
	void set_action_state (XMLNode const&);

	/* A slot was set (its script's name) or emptied (an empty name). */
	sigc::signal<void, int, std::string> ActionChanged;

private:
	LuaInstance ();

	struct ActionScript {
		std::string name;
		std::string script;
	};
	std::vector<ActionScript> _actions;

	void set_action (int slot, std::string const& name, std::string const& script);
	void update_action (int slot);
};

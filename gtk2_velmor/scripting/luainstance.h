#pragma once

/* The program's script host. It keeps one interpreter for the user's action
 * scripts, which sit in 32 numbered slots (the "LuaAction" actions
 * "script-1" ... "script-32" and the application bar's buttons run them),
 * and the callback hooks, each a LuaCallback with an interpreter of its own.
 * Both are the user's own and are kept in the per-user file "ui_scripts",
 * read when a session is attached. It also gives hooks four signals of its
 * own: a one-second tick, a tenth-of-a-second tick, a session-attached
 * signal and an editor-selection signal.
 *
 * Stored scripts are kept as their text and compiled from it: "ui_scripts"
 * is read as data, never run. */

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sigc++/connection.h>
#include <sigc++/signal.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "zelt/id.h"
#include "zelt/signals.h"

#include "velmor/scripting/lua_script_info.h"
#include "velmor/session/session_handle.h"

#include "scripting/lua_signal.h"

class XMLNode;
class PublicEditor;
class LuaState;
class LuaCallback;
typedef struct _cairo cairo_t;

namespace Gtk {
class Window;
}

// One for the program, made on first use by instance (); GUI thread only:
// scripts, hooks and their timers all run there, so a script never runs
// concurrently with another.
class LuaInstance : public ZELT::ScopedConnectionList, public VELMOR::SessionHandlePtr
{
public:
	typedef VELMOR::LuaScriptInfo::ScriptType ScriptType;
	static const ScriptType EditorAction = VELMOR::LuaScriptInfo::EditorAction;
	static const ScriptType EditorHook = VELMOR::LuaScriptInfo::EditorHook;
	static const ScriptType SessionScript = VELMOR::LuaScriptInfo::Session;

	/* action slots 0 ... 31 ("script-1" ... "script-32") */
	static constexpr int max_actions = 32;

	/* The one host, made on first use (after the editor exists). */
	static LuaInstance* instance ();
	/* deletes the host: its interpreters and hooks go */
	static void destroy_instance ();
	~LuaInstance ();

	/* Fills an interpreter with everything GUI scripts see: the engine's
	 * bindings, then the GUI's ("VelmorUI", "Editing", "Keyboard", the GUI
	 * options). Without `sandbox` also "os.execute" and "os.forkexec". */
	static void register_classes (lua_State*, bool sandbox);
	/* the global "Editor" of an interpreter: `editor`, or nil for none */
	static void set_editor_global (lua_State*, PublicEditor* editor);
	/* "C" and "Cairo": number arrays, the drawing context, off-screen
	 * images and text layouts (LuaCairo::bind, lua_drawing/lua_cairo.h) */
	static void bind_cairo (lua_State*);
	/* "LuaDialog": message boxes and progress windows */
	static void bind_dialog (lua_State*);
	/* the hook signals: the table "LuaSignal" and its class "Set" */
	static void register_hooks (lua_State*);

	/* reads the user's scripts ("ui_scripts") and hands the session to them; SetSession follows */
	void set_session (VELMOR::Session*) override;
	void session_going_away () override;

	/* ---- the state file "ui_scripts" */
	int load_state ();
	/* writes "ui_scripts" (the action slots and the hooks): -1 without a session or
	 * when it cannot be written; set_state takes a saved "UIScripts" node (a hook that
	 * cannot be read back is skipped) */
	int save_state ();
	int set_state (XMLNode const&);
	XMLNode& get_action_state ();
	XMLNode& get_hook_state ();
	/* restores the action slots from an "ActionScript" node */
	void set_action_state (XMLNode const&);
	/* saves the state and marks the session modified (with a session) */
	void set_dirty ();

	/* ---- action scripts */
	bool set_lua_action (int slot, std::string const& name, std::string const& script, VELMOR::LuaScriptParamList const&);
	/* the script file's action (its declared parameters as they are) */
	bool add_lua_action (int slot, std::string const& path);
	/* empties a slot: false for a slot out of range or one whose action runs now */
	bool remove_lua_action (int slot);
	/* runs the slot's action; a failing one empties its slot */
	void call_action (int slot);
	/* the same, true when the slot held an action that ran to its end */
	bool call_lua_action (int slot);
	/* what a slot holds: its name, the names of all slots, its script and declared
	 * parameters (false for an empty slot), and whether it paints an icon */
	bool lua_action_name (int slot, std::string& name) const;
	std::vector<std::string> lua_action_names () const;
	bool lua_action (int slot, std::string& name, std::string& script, VELMOR::LuaScriptParamList&);
	bool lua_action_has_icon (int slot) const;
	/* paints slot (data: the slot number) with the script's icon painter */
	static void render_action_icon (cairo_t*, int width, int height, uint32_t colour, void* data);
	void render_icon (int slot, cairo_t*, int width, int height, uint32_t colour);
	/* Runs the editor action script of the script folders called `name` in
	 * a fresh interpreter (sandboxed as the option says): its "factory" is
	 * called with `argument` and the function it returns is run. False when
	 * there is no such script or it failed (the failure is logged, never
	 * thrown). */
	bool call_named_action (std::string const& name, std::string const& argument);

	/* Lets the user choose a script of the type and its parameters and adds
	 * it: an action into `slot`, a hook or a session script. */
	bool interactive_add (Gtk::Window&, ScriptType, int slot);
	/* puts three installed example actions into the first slots (those installed) */
	void pre_seed_scripts ();
	void pre_seed_script (std::string const& name, int& slot);

	/* the "LuaAction" group: "script-1" ... "script-32" */
	void register_actions ();

	/* ---- hooks */
	bool register_lua_slot (std::string const& name, std::string const& script, VELMOR::LuaScriptParamList const&);
	/* The hooks by id: remove one (false for an unknown id), list them and read one. */
	bool unregister_lua_slot (ZELT::ID const&);
	std::vector<ZELT::ID> lua_slots () const;
	bool lua_slot_name (ZELT::ID const&, std::string&) const;
	std::vector<std::string> lua_slot_names () const;
	bool lua_slot (ZELT::ID const&, std::string& name, std::string& script, HookSignalSet&, VELMOR::LuaScriptParamList&);

	/* an action slot was filled (its name) or emptied (an empty name) */
	sigc::signal<void, int, std::string> ActionSlotChanged;
	/* a hook was added, or removed (an empty name and set) */
	sigc::signal<void, ZELT::ID, std::string, HookSignalSet> HookChanged;

	/* the hook signals of the host: every second, every tenth of a second, a session
	 * set, the editor's selection changed */
	static ZELT::Signal<void ()> LuaTimerS;
	static ZELT::Signal<void ()> LuaTimerDS;
	static ZELT::Signal<void ()> SetSession;
	static ZELT::Signal<void ()> SelectionChanged;

	void every_second ();
	void every_point_one_seconds ();
	void selection_changed ();

	/* the user's state file */
	static std::string state_file_path ();

	/* Ends the program (a programming error naming `who`) when called
	 * outside the GUI thread. */
	static void ensure_gui_thread (char const* who);

private:
	LuaInstance ();
	void init ();
	void bind_editor ();
	/* the editor, its rows and items, markers and the selection */
	static void bind_gui_classes (lua_State*);
	/* "Keyboard", "Editing", the enumerations and free functions of
	 * "VelmorUI"; sandboxed interpreters fetch nothing from the net and
	 * take mixer screenshots into the session's folder only */
	static void bind_gui_functions (lua_State*, bool sandbox);

	static LuaInstance* _instance;

	// An action slot: the script's name, text and arguments, the registry
	// references of its function and icon painter (LUA_NOREF while
	// unset), and whether it is running now (so that a script cannot
	// start itself again).
	struct Slot {
		std::string name;
		std::string script;
		std::map<std::string, std::string> args;
		int action = LUA_NOREF; /* the function the factory gave */
		int icon = LUA_NOREF;   /* the painter the icon factory gave */
		bool running = false;
	};

	std::unique_ptr<LuaState> _lua;
	Slot _slots[max_actions];
	std::map<ZELT::ID, std::shared_ptr<LuaCallback>> _callbacks;
	ZELT::ScopedConnectionList _slotcon;
	sigc::connection _second_connection;
	sigc::connection _point_one_second_connection;
	std::vector<sigc::connection> _selection_connections;
	bool _loading = false;

	void install (int slot, std::string const& name, std::string const& script, std::map<std::string, std::string> const& args);
	void clear_slot (int slot);
	void restore_actions (std::string const& text);
	std::string save_actions () const;
	void add_callback (std::shared_ptr<LuaCallback>);
};

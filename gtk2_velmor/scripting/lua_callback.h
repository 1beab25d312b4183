#pragma once

/* One callback hook: a user script whose "factory" gives a function that is
 * called, in the GUI thread, whenever one of the hook signals it chose is
 * emitted (with the signal's number, a reference object and the signal's
 * arguments). Each hook has an interpreter of its own. A hook whose
 * function fails asks to be dropped (DropRequested); so does every hook when
 * its session goes away: the host builds them again for the next one. */

#include <map>
#include <memory>
#include <string>

#include <sigc++/trackable.h>

#include "zelt/id.h"
#include "zelt/signals.h"

#include "velmor/scripting/lua_script_info.h"
#include "velmor/session/session_handle.h"

#include "scripting/lua_script_env.h"
#include "scripting/lua_signal.h"

class XMLNode;
class LuaState;

// Made by the script host when a hook is added or restored and shared by it;
// deleted when the host drops it.
class LuaCallback : public VELMOR::SessionHandlePtr, public sigc::trackable
{
public:
	/* throw ZELT::failed_constructor when the script cannot be installed */
	LuaCallback (VELMOR::Session*, std::string const& name, std::string const& script, HookSignalSet const&, VELMOR::LuaScriptParamList const&);
	LuaCallback (VELMOR::Session*, XMLNode const&);
	~LuaCallback ();

	LuaCallback (LuaCallback const&) = delete;
	LuaCallback& operator= (LuaCallback const&) = delete;

	XMLNode& get_state ();
	bool lua_slot (std::string& name, std::string& script, HookSignalSet&, VELMOR::LuaScriptParamList&);

	void set_session (VELMOR::Session*) override;
	void session_going_away () override;

	ZELT::ID const& id () const { return _id; }
	std::string const& name () const { return _name; }
	HookSignalSet const& signals () const { return _signals; }

	/* the hook function failed, is missing, or the session went away */
	ZELT::Signal<void ()> DropRequested;

	/* for tests: calls of the hook function so far */
	unsigned int calls () const { return _calls; }

private:
	std::unique_ptr<LuaState> _lua;
	ZELT::ID _id;
	std::string _name;
	std::string _script;
	std::map<std::string, std::string> _args;
	HookSignalSet _signals;
	LuaScriptEnv::Instance _inst;
	ZELT::ScopedConnectionList _connections;
	unsigned int _calls = 0;
	bool _dropped = false;

	void init ();
	void install ();
	void reconnect ();
	void connect_signal (int);
	/* calls the hook function with the signal's number, the reference object
	 * (pushed by `push_ref`) and the arguments (pushed by `push_args`, their
	 * count returned) */
	template <class R, class A>
	void deliver (int signal, R push_ref, A push_args);
	void drop ();
};

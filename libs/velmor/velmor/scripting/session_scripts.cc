/*
 * Runs a session's Lua scripts in the process cycle and keeps the list of them that the rest of
 * the program sees. A script is first compiled or tried in an interpreter of its own, then travels
 * as a Command through _to_rt; run installs its function in the shared interpreter and calls it in
 * each cycle. Commands come back through _from_rt to drop_returned, which frees them and strikes
 * failed scripts from the list. Callers therefore work on _entries under _lock, while _live and
 * the running interpreter are left to the process thread.
 */
#include <algorithm>
#include <cstring>
#include <stdexcept>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include "zelt/compose.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "luabinder/lua_state.h"
#include "luabinder/luabinder.h"

#include "velmor/scripting/lua_bindings.h"
#include "velmor/scripting/lua_memory_pool.h"
#include "velmor/scripting/lua_script_params.h"
#include "velmor/scripting/lua_scripting.h"
#include "velmor/scripting/script_hold.h"
#include "velmor/scripting/session_scripts.h"
#include "velmor/session/session.h"

using namespace VELMOR;

namespace {

/* VM instructions one script may take in one cycle (calls into the engine
 * not counted): enough for real work, not for a loop that never ends */
const uint64_t cycle_work_limit = 2000000;
/* what the check of a script the user adds may take in the GUI thread */
const size_t check_memory_limit = 64 << 20;
const double check_time_limit = 1.0;
/* the share of a cycle's time the scripts may take together */
const double cycle_time_share = 0.5;

} // namespace

std::function<bool (std::string const&, std::string const&)> SessionScripts::TrustRequest;

// One object serves as the request and later as its own receipt: the Add that brings a script in
// stays in _live while the script runs and goes back when it ends, so reporting a failure needs no
// allocation in the process thread. Ownership travels with the pointer, and the process thread
// never deletes one.
struct SessionScripts::Command {
	enum Op { Add, Remove, Failed } op;
	std::string name;
	std::string script;
	std::map<std::string, std::string> args;
	bool files_and_programs;
	/* written by the process thread */
	char why[256];
	bool ok;
};

SessionScripts::SessionScripts (Session& s, size_t pool_size)
	: _session (s)
	, _pool (new LuaMemoryPool (pool_size))
	, _lua (new LuaState (&LuaMemoryPool::lalloc, _pool.get (), true, true))
	, _to_rt (256)
	, _from_rt (512)
{
	// rt_add refuses a script beyond max_scripts, so with this reserve its push_back never has to
	// allocate in the process thread.
	_live.reserve (max_scripts);
	/* print in the process thread: nowhere */
	_lua->set_print ([] (std::string const&) {});
	lua_State* L = _lua->state ();
	LuaBindings::stddef (L);
	LuaBindings::common (L);
	LuaBindings::rt (L);
	LuaBindings::set_session (L, &_session);
	// Scripts open with a velmor { ... } call that describes them. This empty function lets that
	// call pass when the chunk runs; without it the chunk would stop there, calling a nil value.
	_lua->do_command ("function velmor () end");
	/* the libraries the sandbox took, kept aside for the scripts that may
	 * have them; out of the loaded-module table again */
	luaL_requiref (L, "io", luaopen_io, 0);
	_io = luaL_ref (L, LUA_REGISTRYINDEX);
	luaL_requiref (L, "os", luaopen_os, 0);
	_os = luaL_ref (L, LUA_REGISTRYINDEX);
	lua_getfield (L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
	if (lua_istable (L, -1)) {
		// luaL_requiref records a library in the loaded-module table even when it sets no global,
		// and require would find it there by name. Setting both to nil leaves the registry
		// references as the way to them.
		for (char const* m : { "io", "os" }) {
			lua_pushnil (L);
			lua_setfield (L, -2, m);
		}
	}
	lua_pop (L, 1);
	_lua->set_work_limit (cycle_work_limit);
	_lua->collect_garbage ();
}

SessionScripts::~SessionScripts ()
{
	/* no cycle runs any more: everything queued either way goes */
	Command* c;
	while (_to_rt.read (&c, 1) == 1) {
		delete c;
	}
	while (_from_rt.read (&c, 1) == 1) {
		delete c;
	}
	for (auto& l : _live) {
		delete l.cmd;
	}
	_live.clear ();
	// The interpreter must go before the pool, since closing it gives its memory back through the
	// pool's lalloc.
	_lua.reset ();
	_pool.reset ();
}

// Takes over the command whether it succeeds or not: when the queue has no room the command is
// deleted and the call throws. Returned commands are drained first, which can take _lock, so a
// caller must not hold _lock here.
void
SessionScripts::send (Command* c)
{
	drop_returned ();
	if (_to_rt.write (&c, 1) != 1) {
		delete c;
		throw std::runtime_error ("too many script changes at once");
	}
}

void
SessionScripts::test_compile (std::string const& script, std::map<std::string, std::string> const& args, bool files_and_programs, bool run_it) const
{
	/* the same as the process thread will do, first in an interpreter of its
	 * own here, so that the caller hears of a script that cannot run */
	LuaState lua (true, true);
	lua.set_memory_limit (check_memory_limit);
	// Without run_it nothing of the script executes. The load finds syntax errors only; a missing
	// factory shows when the process thread runs the chunk, and is then announced through Failed.
	if (!run_it) {
		lua_State* L = lua.state ();
		// The mode "t" accepts source text only, so a precompiled chunk is refused here as it is
		// in rt_add.
		if (luaL_loadbufferx (L, script.data (), script.size (), "=session script", "t") != LUA_OK) {
			// The message is copied before the throw because its characters belong to the local
			// interpreter, which is destroyed as the exception leaves.
			const std::string e = lua_tostring (L, -1) ? lua_tostring (L, -1) : "cannot load the script";
			throw luabinder::LuaException (e);
		}
		return;
	}
	if (files_and_programs) {
		lua_State* S = lua.state ();
		// Here the libraries can be plain globals, as this interpreter serves one script. In the
		// shared one they go into the script's own environment instead.
		luaL_requiref (S, "io", luaopen_io, 1);
		luaL_requiref (S, "os", luaopen_os, 1);
		lua_pop (S, 2);
	}
	lua.set_print ([] (std::string const&) {});
	lua.set_work_limit (cycle_work_limit);
	lua.set_time_limit (check_time_limit);
	lua_State* L = lua.state ();
	LuaBindings::stddef (L);
	LuaBindings::common (L);
	LuaBindings::rt (L);
	LuaBindings::set_session (L, &_session);
	lua.do_command ("function velmor () end");
	if (luaL_loadbufferx (L, script.data (), script.size (), "=session script", "t") != LUA_OK) {
		const std::string e = lua_tostring (L, -1) ? lua_tostring (L, -1) : "cannot load the script";
		throw luabinder::LuaException (e);
	}
	lua.call (0, 0);
	lua_getglobal (L, "factory");
	if (!lua_isfunction (L, -1)) {
		throw luabinder::LuaException ("the script has no factory function");
	}
	lua_newtable (L);
	// Each argument reaches the factory as a string, numbers included: an argument gain of 0.5
	// arrives as the text "0.5".
	for (auto const& kv : args) {
		lua_pushlstring (L, kv.second.data (), kv.second.size ());
		lua_setfield (L, -2, kv.first.c_str ());
	}
	lua.call (1, 1);
	if (!lua_isfunction (L, -1)) {
		throw luabinder::LuaException ("the factory gives no function");
	}
}

void
SessionScripts::add (std::string const& name, std::string const& script, LuaScriptParamList const& params)
{
	add (name, script, LuaScriptParams::params_to_map (params));
}

void
SessionScripts::add (std::string const& name, std::string const& script, std::map<std::string, std::string> const& args,
                     bool files_and_programs)
{
	add_checked (name, script, args, files_and_programs, true);
}

void
SessionScripts::send_add (std::string const& name, std::string const& script, std::map<std::string, std::string> const& args,
                          bool files_and_programs)
{
	Command* c = new Command;
	c->op = Command::Add;
	c->name = name;
	c->script = script;
	c->args = args;
	c->files_and_programs = files_and_programs;
	c->why[0] = 0;
	c->ok = false;
	send (c);
}

void
SessionScripts::add_checked (std::string const& name, std::string const& script, std::map<std::string, std::string> const& args,
                             bool files_and_programs, bool run_it, bool held)
{
	if (name.empty ()) {
		throw std::runtime_error ("a session script needs a name");
	}
	{
		std::lock_guard<std::mutex> lm (_lock);
		for (auto const& e : _entries) {
			if (e.name == name) {
				throw std::runtime_error (ZELT::string_compose ("a session script named '%1' exists already", name));
			}
		}
		// Held scripts count too, so that those run_held starts later still fit: with 60 running
		// and 4 held, another is refused.
		if (_entries.size () >= max_scripts) {
			throw std::runtime_error ("too many session scripts");
		}
	}
	// The check runs with _lock released, as a trial run can take a while and other callers need
	// the list meanwhile. The entry is added after the send, so a script that fails the check or
	// finds the queue full leaves no entry behind. A held script is listed without being sent.
	test_compile (script, args, files_and_programs, run_it);
	if (!held) {
		send_add (name, script, args, files_and_programs);
	}
	{
		std::lock_guard<std::mutex> lm (_lock);
		_entries.push_back (Entry { name, script, args, files_and_programs, held });
	}
	Changed ();
}

bool
SessionScripts::remove (std::string const& name)
{
	{
		std::lock_guard<std::mutex> lm (_lock);
		auto i = std::find_if (_entries.begin (), _entries.end (), [&] (Entry const& e) { return e.name == name; });
		if (i == _entries.end ()) {
			return false;
		}
		_entries.erase (i);
	}
	// The name is gone from the list at once, the function only when the process thread takes up
	// this request. For a held script rt_remove finds no match, and the request simply comes back
	// to be freed.
	Command* c = new Command;
	c->op = Command::Remove;
	c->name = name;
	c->files_and_programs = false;
	c->why[0] = 0;
	c->ok = false;
	try {
		send (c);
	} catch (...) {
	}
	Changed ();
	return true;
}

std::vector<std::pair<std::string, std::string>>
SessionScripts::held () const
{
	std::lock_guard<std::mutex> lm (_lock);
	std::vector<std::pair<std::string, std::string>> h;
	for (auto const& e : _entries) {
		if (e.held) {
			h.push_back (std::make_pair (e.name, e.script));
		}
	}
	return h;
}

void
SessionScripts::run_held (bool with_files_and_programs)
{
	// The entries are copied under _lock and sent after its release, because send can take the
	// lock again through drop_returned. Clearing held in the same step means that a second call
	// finds nothing left to start.
	std::vector<Entry> go;
	{
		std::lock_guard<std::mutex> lm (_lock);
		for (auto& e : _entries) {
			if (e.held) {
				e.held = false;
				e.files_and_programs = with_files_and_programs;
				go.push_back (e);
			}
		}
	}
	for (auto const& e : go) {
		try {
			send_add (e.name, e.script, e.args, e.files_and_programs);
		} catch (std::exception const& x) {
			ZELT::warning << ZELT::string_compose ("Session script '%1' was not started: %2", e.name, x.what ()) << ZELT::endmsg;
		}
	}
	if (!go.empty ()) {
		Changed ();
	}
}

std::vector<std::string>
SessionScripts::names () const
{
	std::lock_guard<std::mutex> lm (_lock);
	std::vector<std::string> n;
	for (auto const& e : _entries) {
		n.push_back (e.name);
	}
	return n;
}

bool
SessionScripts::get (std::string const& name, std::string& script, std::map<std::string, std::string>& args) const
{
	std::lock_guard<std::mutex> lm (_lock);
	for (auto const& e : _entries) {
		if (e.name == name) {
			script = e.script;
			args = e.args;
			return true;
		}
	}
	return false;
}

bool
SessionScripts::has_files_and_programs (std::string const& name) const
{
	std::lock_guard<std::mutex> lm (_lock);
	for (auto const& e : _entries) {
		if (e.name == name) {
			return e.files_and_programs;
		}
	}
	return false;
}

// Held scripts are written like the others and without a mark, since holding is decided anew when
// the state is read. The node is allocated here and not kept, so freeing it is up to the caller.
XMLNode&
SessionScripts::get_state () const
{
	XMLNode* node = new XMLNode ("Scripts");
	std::lock_guard<std::mutex> lm (_lock);
	for (auto const& e : _entries) {
		XMLNode* c = node->add_child ("Script");
		c->set_property ("name", e.name);
		for (auto const& a : e.args) {
			XMLNode* an = c->add_child ("Arg");
			an->set_property ("name", a.first);
			an->set_property ("value", a.second);
		}
		XMLNode* t = c->add_child ("Text");
		t->add_content (e.script);
	}
	return *node;
}

void
SessionScripts::set_state (XMLNode const& node)
{
	// This walks a copy of the names, since remove changes _entries. The removals enter the queue
	// ahead of the additions below, so an old script is taken out before a new one of the same
	// name comes in.
	for (auto const& n : names ()) {
		remove (n);
	}
	for (XMLNode const* c : node.children ("Script")) {
		std::string name;
		if (!c->get_property ("name", name)) {
			continue;
		}
		std::map<std::string, std::string> args;
		for (XMLNode const* a : c->children ("Arg")) {
			std::string k, v;
			if (a->get_property ("name", k) && a->get_property ("value", v)) {
				args[k] = v;
			}
		}
		XMLNode const* t = c->child ("Text");
		const std::string script = t ? t->content () : std::string ();
		/* one the user has not let run yet is kept, not started */
		const bool held = ScriptHold::holds (script);
		// A TrustRequest that throws counts as a no. A held script is not asked about, because
		// run_held decides on its files and programs later.
		bool trusted = false;
		if (!held && TrustRequest) {
			try {
				trusted = TrustRequest (name, script);
			} catch (...) {
			}
		}
		// Errors are caught script by script, so one that is refused does not keep the rest from
		// loading. When a name appears twice, the script already loaded stays and the later one is
		// left out.
		try {
			add_checked (name, script, args, trusted, false, held);
		} catch (std::exception const& e) {
			ZELT::warning << ZELT::string_compose ("Session script '%1' was not loaded: %2", name, e.what ()) << ZELT::endmsg;
		}
	}
}

void
SessionScripts::drop_returned ()
{
	Command* c;
	while (_from_rt.read (&c, 1) == 1) {
		// A refused script comes back as Add with ok false, one that failed while running as
		// Failed, the op rt_add gave it. Whatever else returns is a finished removal and is only
		// freed.
		if (c->op == Command::Failed || (c->op == Command::Add && !c->ok)) {
			/* failed while running (the process thread took it out) or could
			 * not be added: so does the list of names */
			const std::string name = c->name;
			const std::string why = c->why;
			delete c;
			bool had = false;
			{
				std::lock_guard<std::mutex> lm (_lock);
				auto i = std::find_if (_entries.begin (), _entries.end (), [&] (Entry const& e) { return e.name == name; });
				if (i != _entries.end ()) {
					_entries.erase (i);
					had = true;
				}
			}
			// The warning and the signals go out after _lock is released, so a handler can call
			// names or get. If the script was already removed on request, had stays false and
			// Changed is not sent a second time, though Failed still is.
			ZELT::warning << ZELT::string_compose ("Session script '%1' failed and was removed: %2", name, why) << ZELT::endmsg;
			if (had) {
				Changed ();
			}
			Failed (name, why);
		} else {
			delete c;
		}
	}
}

void
SessionScripts::butler_work ()
{
	// The flag is cleared before the queue is drained. A notice that arrives during the drain sets
	// it again and is seen at the next call; clearing it afterwards could lose that notice.
	if (_notices.exchange (false)) {
		drop_returned ();
	}
}

size_t
SessionScripts::pool_live () const
{
	return _pool->live ();
}

/* ---- process thread */

void
SessionScripts::rt_add (Command* c)
{
	// Each way out has to leave the Lua stack as it was, because this interpreter lives on from
	// cycle to cycle. Once the chunk has run, the environment lies below the result or error
	// message, hence the pops of two.
	lua_State* L = _lua->state ();
	c->ok = false;
	if (_live.size () >= max_scripts) {
		strncpy (c->why, "too many session scripts", sizeof (c->why) - 1);
		return;
	}
	/* each script has globals of its own, over the shared ones */
	if (luaL_loadbufferx (L, c->script.data (), c->script.size (), "=session script", "t") != LUA_OK) {
		strncpy (c->why, lua_tostring (L, -1) ? lua_tostring (L, -1) : "cannot load the script", sizeof (c->why) - 1);
		lua_pop (L, 1);
		return;
	}
	lua_newtable (L); /* env */
	lua_newtable (L); /* its metatable */
	lua_rawgeti (L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
	// Reads that miss in the environment fall through to the shared globals, while assignments
	// stay in it. Two scripts can thus both define factory without one replacing the other's.
	lua_setfield (L, -2, "__index");
	lua_setmetatable (L, -2);
	lua_pushvalue (L, -1);
	if (c->files_and_programs) {
		lua_rawgeti (L, LUA_REGISTRYINDEX, _io);
		lua_setfield (L, -2, "io");
		lua_rawgeti (L, LUA_REGISTRYINDEX, _os);
		lua_setfield (L, -2, "os");
	}
	// The first upvalue of a loaded chunk is its _ENV. The call pops the copy of the environment
	// made above; the original stays on the stack, to look up factory in after the run.
	lua_setupvalue (L, -3, 1); /* the chunk's _ENV */
	lua_insert (L, -2);         /* env, chunk */
	int rc = _lua->pcall (0, 0);
	if (rc == LUA_OK) {
		lua_getfield (L, -1, "factory");
		if (!lua_isfunction (L, -1)) {
			lua_pop (L, 2);
			strncpy (c->why, "the script has no factory function", sizeof (c->why) - 1);
			return;
		}
		lua_newtable (L);
		for (auto const& kv : c->args) {
			lua_pushlstring (L, kv.second.data (), kv.second.size ());
			lua_setfield (L, -2, kv.first.c_str ());
		}
		rc = _lua->pcall (1, 1);
		if (rc == LUA_OK && !lua_isfunction (L, -1)) {
			lua_pop (L, 2);
			strncpy (c->why, "the factory gives no function", sizeof (c->why) - 1);
			return;
		}
	}
	if (rc != LUA_OK) {
		strncpy (c->why, lua_tostring (L, -1) ? lua_tostring (L, -1) : "the script failed", sizeof (c->why) - 1);
		lua_pop (L, 2);
		return;
	}
	const int ref = luaL_ref (L, LUA_REGISTRYINDEX);
	lua_pop (L, 1); /* env */
	if (ref == LUA_NOREF || ref == LUA_REFNIL) {
		strncpy (c->why, "not enough memory", sizeof (c->why) - 1);
		return;
	}
	// With ok set, run does not send the command back in this cycle; it now belongs to _live.
	c->ok = true;
	c->op = Command::Failed; /* from now on it is the notice of its failure */
	_live.push_back (Live { c, ref });
}

void
SessionScripts::rt_remove (Command* c)
{
	lua_State* L = _lua->state ();
	for (size_t i = 0; i < _live.size (); ++i) {
		if (_live[i].cmd->name == c->name) {
			luaL_unref (L, LUA_REGISTRYINDEX, _live[i].fn);
			Command* notice = _live[i].cmd;
			notice->op = Command::Remove; /* gone on request: nothing to tell */
			_live.erase (_live.begin () + i);
			_from_rt.write (&notice, 1); /* the queue has room for every live script twice */
			break;
		}
	}
}

void
SessionScripts::rt_fail (size_t i, char const* why)
{
	lua_State* L = _lua->state ();
	Command* notice = _live[i].cmd;
	// The reason is still owned by Lua and run pops it only after this returns, so it is copied
	// first. A text longer than 255 characters is cut.
	strncpy (notice->why, why ? why : "the script failed", sizeof (notice->why) - 1);
	notice->why[sizeof (notice->why) - 1] = 0;
	luaL_unref (L, LUA_REGISTRYINDEX, _live[i].fn);
	_live.erase (_live.begin () + i);
	_from_rt.write (&notice, 1);
	_notices = true;
}

bool
SessionScripts::run (pframes_t nframes)
{
	Command* c;
	bool changed = false;
	const samplecnt_t rate = _session.sample_rate ();
	// A sample rate of zero counts as a cycle of 10 ms, which avoids dividing by it.
	const double cycle = rate > 0 ? (double) nframes / rate : 0.01;
	/* a script being added runs its set-up in this cycle's share as well */
	_lua->set_time_limit (cycle * cycle_time_share / (double) std::max<size_t> (1, _live.size () + 1));
	while (_to_rt.read (&c, 1) == 1) {
		if (c->op == Command::Add) {
			rt_add (c);
			if (!c->ok) {
				/* returned as it came: the butler reports it */
				_from_rt.write (&c, 1);
				_notices = true;
			}
		} else {
			// Removing a running script sends two commands back: the one that brought it in,
			// written by rt_remove, and this request.
			rt_remove (c);
			_from_rt.write (&c, 1);
		}
		changed = true;
	}
	if (changed) {
		_notices = true;
	}
	if (_live.empty ()) {
		// With no script live, the collection step at the end is not reached, so what removed or
		// refused scripts left is collected in full here.
		if (changed) {
			lua_gc (_lua->state (), LUA_GCCOLLECT, 0);
		}
		return changed;
	}
	lua_State* L = _lua->state ();
	// At 48000 samples a second a cycle of 1024 lasts 21.3 ms and half of it is 10.7 ms, so four
	// scripts get about 2.7 ms each. The share is fixed before the loop; a script that fails
	// midway does not enlarge the others' share in this cycle.
	_lua->set_time_limit (cycle * cycle_time_share / (double) _live.size ());
	for (size_t i = 0; i < _live.size ();) {
		lua_rawgeti (L, LUA_REGISTRYINDEX, _live[i].fn);
		lua_pushinteger (L, (lua_Integer) nframes);
		if (_lua->pcall (1, 0) != LUA_OK) {
			rt_fail (i, lua_tostring (L, -1));
			lua_pop (L, 1);
			/* what the failed script held goes back to the pool */
			lua_gc (L, LUA_GCCOLLECT, 0);
			// rt_fail erased slot i, so the next script has moved into it and i must stay: when
			// the second of three fails, the third is now at index 1.
			continue;
		}
		++i;
	}
	/* a little collection each cycle keeps the pool from filling */
	lua_gc (L, LUA_GCSTEP, 0);
	++_runs;
	// The flag stays up until butler_work clears it, so later cycles that run scripts also return
	// true until then.
	return _notices.load (std::memory_order_relaxed);
}

/*
 * Runs Lua scripts under optional bounds on work, processor time and memory. Source text is loaded
 * by do_command or do_file and goes through run_chunk to call, which arms the bounds and hands
 * over to luabinder::call. While a script runs, the count hook and the pattern matcher's charge
 * both add to one work counter, and stop raises a Lua error once a bound is passed. C callbacks
 * get back to the owning object through a pointer in the state's extra space, which setup must
 * store before a script runs.
 */
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include "luabinder/lua_patterns.h"
#include "luabinder/lua_state.h"
#include "luabinder/luabinder.h"

namespace {

/* instructions between two looks at the work done */
const int hook_interval = 1000;

// Lua copies the main thread's extra space into new coroutines, so this finds the owner from those
// as well.
LuaState*
owner_of (lua_State* L)
{
	return *static_cast<LuaState**> (lua_getextraspace (L));
}

/* the processor time this thread has used: what a script costs, whatever
 * else the machine runs meanwhile */
int64_t
thread_time_ns ()
{
	struct timespec ts;
	clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
	return (int64_t) ts.tv_sec * 1000000000 + ts.tv_nsec;
}

int
panic (lua_State* L)
{
	char const* m = lua_tostring (L, -1);
	fprintf (stderr, "unprotected error in a call to Lua: %s\n", m ? m : "(no message)");
	return 0;
}

} // namespace

LuaState::LuaState (bool std_libs, bool sandbox)
	: _L (nullptr)
	, _sandboxed (false)
	, _work_limit (0)
	, _work (0)
	, _time_limit_ns (0)
	, _started_ns (0)
	, _memory (0)
	, _memory_limit (0)
{
	// Created here and not in the initializer list: limited_alloc already runs during this call
	// and needs _memory and _memory_limit set to zero.
	_L = lua_newstate (&LuaState::limited_alloc, this);
	if (_L) {
		lua_atpanic (_L, panic);
	}
	setup (std_libs, sandbox);
}

LuaState::LuaState (lua_Alloc alloc, void* alloc_data, bool std_libs, bool sandbox)
	: _L (lua_newstate (alloc, alloc_data))
	, _sandboxed (false)
	, _work_limit (0)
	, _work (0)
	, _time_limit_ns (0)
	, _started_ns (0)
	, _memory (0)
	, _memory_limit (0)
{
	setup (std_libs, sandbox);
}

void*
LuaState::limited_alloc (void* ud, void* ptr, size_t osize, size_t nsize)
{
	LuaState* s = static_cast<LuaState*> (ud);
	/* without a block, osize tells the kind of object, not a size */
	const size_t old = ptr ? osize : 0;
	if (nsize == 0) {
		free (ptr);
		s->_memory -= old;
		return nullptr;
	}
	// Only growth can be refused, since Lua relies on shrinking to succeed. With limit 1000 and
	// 900 in use, growing a block from 100 to 250 would make 1050 and fails.
	if (s->_memory_limit && nsize > old && s->_memory - old + nsize > s->_memory_limit) {
		return nullptr;
	}
	void* n = realloc (ptr, nsize);
	if (n) {
		s->_memory = s->_memory - old + nsize;
	}
	return n;
}

void
LuaState::set_memory_limit (size_t bytes)
{
	_memory_limit = bytes;
}

void
LuaState::setup (bool std_libs, bool sandbox)
{
	if (!_L) {
		throw std::bad_alloc ();
	}
	*static_cast<LuaState**> (lua_getextraspace (_L)) = this;
	if (std_libs) {
		luaL_openlibs (_L);
		/* pattern matching that the work bound reaches */
		luabinder::bound_string_patterns (_L);
	}
	lua_pushcfunction (_L, &LuaState::lua_print);
	lua_setglobal (_L, "print");
	if (sandbox) {
		this->sandbox ();
	}
}

LuaState::~LuaState ()
{
	// Finalizers and limited_alloc still use this object here, which works because members are
	// destroyed after the destructor's body.
	lua_close (_L);
}

void
LuaState::sandbox ()
{
	for (char const* g : { "io", "os", "package", "debug", "require", "load", "loadfile", "dofile" }) {
		lua_pushnil (_L);
		lua_setglobal (_L, g);
	}
	/* the libraries are still reachable through the loaded-module table */
	lua_getfield (_L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
	if (lua_istable (_L, -1)) {
		for (char const* m : { "io", "os", "package", "debug" }) {
			lua_pushnil (_L);
			lua_setfield (_L, -2, m);
		}
	}
	lua_pop (_L, 1);
	_sandboxed = true;
}

void
LuaState::print (std::string const& s)
{
	if (_print) {
		// lua_print calls this from inside the interpreter, so an exception from the callback must
		// not travel on through Lua's frames.
		try {
			_print (s);
		} catch (...) {
		}
	} else {
		std::cout << s << std::endl;
	}
}

int
LuaState::lua_print (lua_State* L)
{
	const int n = lua_gettop (L);
	luaL_Buffer b;
	luaL_buffinit (L, &b);
	for (int i = 1; i <= n; ++i) {
		if (i > 1) {
			luaL_addchar (&b, '\t');
		}
		luaL_tolstring (L, i, nullptr);
		luaL_addvalue (&b);
	}
	luaL_pushresult (&b);
	size_t len = 0;
	char const* s = lua_tolstring (L, -1, &len);
	owner_of (L)->print (std::string (s, len));
	return 0;
}

bool
LuaState::over_bounds ()
{
	if (_work_limit && _work > _work_limit) {
		return true;
	}
	/* the time counts only within a run this object started */
	return _time_limit_ns && _started_ns && thread_time_ns () - _started_ns > _time_limit_ns;
}

void
LuaState::stop (lua_State* L)
{
	/* from now on every instruction fails, so that a script that catches
	 * the error cannot go on either */
	lua_sethook (L, &LuaState::work_hook, LUA_MASKCOUNT, 1);
	luaL_error (L, "the script took too long and was stopped");
	abort (); /* luaL_error does not return */
}

void
LuaState::work_hook (lua_State* L, lua_Debug*)
{
	LuaState* s = owner_of (L);
	s->_work += hook_interval;
	if (s->over_bounds ()) {
		stop (L);
	}
}

void
LuaState::charge (lua_State* L, uint64_t steps)
{
	LuaState* s = owner_of (L);
	if (!s || (!s->_work_limit && !s->_time_limit_ns)) {
		return;
	}
	s->_work += steps;
	if (s->over_bounds ()) {
		stop (L);
	}
}

// Starts a run with a fresh budget, and puts back the normal hook interval that stop may have cut
// to 1.
void
LuaState::arm ()
{
	_work = 0;
	if (_time_limit_ns) {
		_started_ns = thread_time_ns ();
	}
	if (_work_limit || _time_limit_ns) {
		lua_sethook (_L, &LuaState::work_hook, LUA_MASKCOUNT, hook_interval);
	}
}

void
LuaState::set_work_limit (uint64_t instructions)
{
	_work_limit = instructions;
	if (_work_limit || _time_limit_ns) {
		lua_sethook (_L, &LuaState::work_hook, LUA_MASKCOUNT, hook_interval);
	} else {
		lua_sethook (_L, nullptr, 0, 0);
	}
}

void
LuaState::set_time_limit (double seconds)
{
	_time_limit_ns = seconds > 0 ? (int64_t) (seconds * 1e9) : 0;
	// Called for its effect on the hook, which must be on if either limit is set.
	set_work_limit (_work_limit);
}

// Gives the load error's code, LUA_ERRRUN if the run threw a std::exception, or 0. The message is
// printed in both failure cases, and the load error is popped after its text was used.
int
LuaState::run_chunk (int load_result)
{
	if (load_result != LUA_OK) {
		print (lua_tostring (_L, -1) ? lua_tostring (_L, -1) : "cannot load the script");
		lua_pop (_L, 1);
		return load_result;
	}
	try {
		call (0, 0);
	} catch (std::exception const& e) {
		print (e.what ());
		return LUA_ERRRUN;
	}
	return 0;
}

int
LuaState::do_command (std::string const& code)
{
	// Mode "t" accepts source text and refuses precompiled chunks. The '=' makes Lua show the name
	// as it stands in messages.
	return run_chunk (luaL_loadbufferx (_L, code.data (), code.size (), "=command", "t"));
}

int
LuaState::do_file (std::string const& path)
{
	std::ifstream f (path, std::ios::binary);
	if (!f) {
		print ("cannot open " + path);
		return LUA_ERRFILE;
	}
	std::stringstream ss;
	ss << f.rdbuf ();
	const std::string code = ss.str ();
	return run_chunk (luaL_loadbufferx (_L, code.data (), code.size (), ("@" + path).c_str (), "t"));
}

void
LuaState::call (int nargs, int nresults)
{
	arm ();
	try {
		luabinder::call (_L, nargs, nresults);
	} catch (...) {
		// Cleared on both ways out, so that over_bounds ignores the clock between runs.
		_started_ns = 0;
		throw;
	}
	_started_ns = 0;
}

void
LuaState::collect_garbage ()
{
	lua_gc (_L, LUA_GCCOLLECT, 0);
}

// Unlike call, this reports failure by its result and leaves the error value on the stack for the
// caller to pop.
int
LuaState::pcall (int nargs, int nresults)
{
	arm ();
	const int r = lua_pcall (_L, nargs, nresults, 0);
	_started_ns = 0;
	return r;
}

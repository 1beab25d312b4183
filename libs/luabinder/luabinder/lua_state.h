#pragma once

/* One Lua interpreter: standard libraries, print output to a sink of the
 * owner's choice, an optional sandbox and an optional bound on the work a
 * script may do before it is stopped. */

#include <cstdint>
#include <functional>
#include <string>

extern "C" {
#include <lua.h>
}

class LuaState
{
public:
	/* `std_libs`: open Lua's standard libraries. `sandbox`: then take away
	 * everything that reaches files, processes, modules, the debugger or
	 * compiles code at run time (io, os, package, debug, require, load,
	 * loadfile, dofile). */
	LuaState (bool std_libs = true, bool sandbox = false);
	/* The same with the interpreter's memory from `alloc` (a pool made in
	 * advance, for interpreters that run in the process thread). */
	LuaState (lua_Alloc alloc, void* alloc_data, bool std_libs, bool sandbox);
	virtual ~LuaState ();

	LuaState (LuaState const&) = delete;
	LuaState& operator= (LuaState const&) = delete;

	lua_State* state () const { return _L; }
	bool sandboxed () const { return _sandboxed; }

	/* Where "print" goes (one line per call); without a sink, to stdout. */
	void set_print (std::function<void (std::string const&)> sink) { _print = sink; }

	/* Run a chunk of text (a script file is read whole; compiled chunks are
	 * refused). 0 on success; on failure the error goes to the print sink
	 * and the result is not 0. */
	int do_command (std::string const& code);
	int do_file (std::string const& path);

	/* Call the function below `nargs` arguments (luabinder::call: throws
	 * luabinder::LuaException or the native exception of a bound call). */
	void call (int nargs, int nresults);
	/* The same as Lua's protected call, for callers that must not throw (the
	 * process thread): LUA_OK, or an error code with the error value on the
	 * stack. The work bound counts from here. */
	int pcall (int nargs, int nresults);

	/* Stop scripts that run more than about `instructions` VM instructions
	 * in one run (do_command, do_file or call); 0 takes the bound away.
	 * The steps of string pattern matching (find, match, gmatch, gsub)
	 * count as instructions. */
	void set_work_limit (uint64_t instructions);
	uint64_t work_limit () const { return _work_limit; }
	/* Stop scripts that take more than `seconds` of the calling thread's
	 * processor time in one run (checked with the work bound's count, so
	 * a little more may pass); 0 takes the bound away. Process thread safe. */
	void set_time_limit (double seconds);
	double time_limit () const { return _time_limit_ns / 1e9; }
	/* Refuse memory beyond `bytes` held by the interpreter (an allocation past it
	 * fails: the script gets a memory error); 0 takes the bound away. Only for an
	 * interpreter with its own allocator (the first constructor). */
	void set_memory_limit (size_t bytes);
	size_t memory_in_use () const { return _memory; }

	/* Work done outside the VM by a library function of ours (`steps` of
	 * about an instruction each): counted against the bounds, and raises
	 * the error of a run stopped once over them. */
	static void charge (lua_State*, uint64_t steps);

	void collect_garbage ();

	/* take the sandboxed parts away (see the constructor) */
	void sandbox ();

	void print (std::string const&);

private:
	lua_State* _L;
	bool _sandboxed;
	std::function<void (std::string const&)> _print;
	uint64_t _work_limit;
	uint64_t _work;
	int64_t _time_limit_ns;
	int64_t _started_ns;
	size_t _memory;
	size_t _memory_limit;

	void setup (bool std_libs, bool sandbox);
	int run_chunk (int load_result);
	/* a run begins: the bounds count from here */
	void arm ();
	/* true once a bound is passed */
	bool over_bounds ();
	[[noreturn]] static void stop (lua_State*);
	static int lua_print (lua_State*);
	static void work_hook (lua_State*, lua_Debug*);
	static void* limited_alloc (void* ud, void* ptr, size_t osize, size_t nsize);
};

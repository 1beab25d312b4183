/* The interpreter wrapper: print output, the sandbox and the work bound. */

#include <ctime>
#include <unistd.h>

extern "C" {
#include <lauxlib.h>
}

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "luabinder/lua_state.h"
#include "luabinder/luabinder.h"

namespace {

struct Printed {
	std::vector<std::string> lines;
	void attach (LuaState& l)
	{
		l.set_print ([this] (std::string const& s) { lines.push_back (s); });
	}
};

std::string
global_type (LuaState& l, std::string const& expr)
{
	Printed p;
	p.attach (l);
	EXPECT_EQ (0, l.do_command ("print (type (" + expr + "))")) << expr;
	l.set_print (nullptr);
	return p.lines.empty () ? std::string () : p.lines.back ();
}

} // namespace

TEST (LuaState, PrintGoesToTheSinkOneLinePerCall)
{
	LuaState l;
	Printed p;
	p.attach (l);
	EXPECT_EQ (0, l.do_command ("print ('a', 1, true, nil) print ()"));
	ASSERT_EQ (2u, p.lines.size ());
	EXPECT_EQ ("a\t1\ttrue\tnil", p.lines[0]);
	EXPECT_EQ ("", p.lines[1]);
	/* errors are reported the same way and give a result other than 0 */
	EXPECT_NE (0, l.do_command ("error ('boom')"));
	EXPECT_NE (std::string::npos, p.lines.back ().find ("boom"));
	EXPECT_NE (0, l.do_command ("this is not lua"));
	EXPECT_NE (0, l.do_file ("/this/cannot/exist.lua"));
	EXPECT_EQ (0, lua_gettop (l.state ()));
}

TEST (LuaState, SandboxTakesFilesProcessesModulesAndLoadersAway)
{
	const char* gone[] = { "io", "os", "package", "debug", "require", "load", "loadfile", "dofile",
	                       "package and package.loaded", "(package or {}).loadlib" };
	LuaState open (true, false);
	LuaState boxed (true, true);
	EXPECT_FALSE (open.sandboxed ());
	EXPECT_TRUE (boxed.sandboxed ());
	for (const char* g : { "io", "os", "package", "debug", "require", "load", "loadfile", "dofile" }) {
		EXPECT_NE ("nil", global_type (open, g)) << g;
	}
	for (const char* g : gone) {
		EXPECT_EQ ("nil", global_type (boxed, g)) << g;
	}
	/* the libraries cannot be fetched back from the loaded-module table
	 * through what is left */
	EXPECT_EQ ("nil", global_type (boxed, "rawget (_G, 'os')"));
	/* what scripts need stays */
	for (const char* g : { "string.format", "table.insert", "math.floor", "pairs", "pcall", "tostring" }) {
		EXPECT_EQ ("function", global_type (boxed, g)) << g;
	}
	/* calling what is gone is an ordinary error */
	Printed p;
	p.attach (boxed);
	EXPECT_NE (0, boxed.do_command ("os.execute ('true')"));
	EXPECT_NE (0, boxed.do_command ("io.open ('/etc/passwd')"));
}

TEST (LuaState, CompiledChunksAreRefused)
{
	char dir[] = "/tmp/luastate-XXXXXX";
	ASSERT_TRUE (mkdtemp (dir));
	const std::string path = std::string (dir) + "/dumped.lua";
	{
		LuaState l;
		ASSERT_EQ (0, l.do_command ("local f = io.open ('" + path + "', 'wb') f:write (string.dump (function () x = 1 end)) f:close ()"));
	}
	LuaState l (true, true);
	Printed p;
	p.attach (l);
	EXPECT_NE (0, l.do_file (path));
	ASSERT_FALSE (p.lines.empty ());
	EXPECT_NE (std::string::npos, p.lines.back ().find ("binary"));
	unlink (path.c_str ());
	rmdir (dir);
}

TEST (LuaState, WorkBoundStopsRunawayScripts)
{
	LuaState l (true, true);
	Printed p;
	p.attach (l);
	l.set_work_limit (1000000);
	EXPECT_NE (0, l.do_command ("while true do end"));
	EXPECT_NE (std::string::npos, p.lines.back ().find ("took too long"));
	/* catching the error does not help: the bound holds for the whole run */
	EXPECT_NE (0, l.do_command ("while true do pcall (function () while true do end end) end"));
	/* coroutines count too */
	EXPECT_NE (0, l.do_command ("coroutine.wrap (function () while true do end end) ()"));
	/* each run starts afresh */
	EXPECT_EQ (0, l.do_command ("local n = 0 for i = 1, 1000 do n = n + i end"));
	EXPECT_EQ (0, l.do_command ("local n = 0 for i = 1, 1000 do n = n + i end"));
	/* through call as well */
	ASSERT_EQ (0, l.do_command ("function spin () while true do end end"));
	lua_getglobal (l.state (), "spin");
	EXPECT_THROW (l.call (0, 0), luabinder::LuaException);
	/* without a bound a long loop finishes */
	l.set_work_limit (0);
	EXPECT_EQ (0, l.do_command ("local n = 0 for i = 1, 3000000 do n = n + 1 end"));
}

TEST (LuaState, MemoryBoundRefusesWhatIsPastIt)
{
	LuaState l (true, true);
	Printed p;
	p.attach (l);
	l.set_memory_limit (8 << 20);
	/* one string far past the bound, and a table grown until it is reached */
	EXPECT_NE (0, l.do_command ("local s = string.rep ('x', 1 << 30)"));
	EXPECT_NE (std::string::npos, p.lines.back ().find ("not enough memory")) << p.lines.back ();
	EXPECT_NE (0, l.do_command ("local t = {} for i = 1, 1e9 do t[i] = tostring (i) end"));
	EXPECT_LE (l.memory_in_use (), size_t (8 << 20));
	/* what the failed runs held goes back; real work fits */
	l.collect_garbage ();
	EXPECT_EQ (0, l.do_command ("local t = {} for i = 1, 10000 do t[i] = tostring (i) end assert (#t == 10000)"));
	/* without a bound the same string is made */
	LuaState free_state (true, true);
	EXPECT_EQ (0, free_state.do_command ("local s = string.rep ('x', 64 << 20) assert (#s == 64 << 20)"));
	EXPECT_GE (free_state.memory_in_use (), size_t (64 << 20));
}

TEST (LuaState, TimeBoundStopsScriptsThatTakeTooLong)
{
	LuaState l (true, true);
	Printed p;
	p.attach (l);
	l.set_time_limit (0.05);
	EXPECT_NE (0, l.do_command ("while true do end"));
	EXPECT_NE (std::string::npos, p.lines.back ().find ("took too long"));
	EXPECT_NE (0, l.do_command ("while true do pcall (function () while true do end end) end"));
	/* each run has its own time; what the thread does between runs is not theirs */
	for (int i = 0; i < 3; ++i) {
		EXPECT_EQ (0, l.do_command ("local n = 0 for i = 1, 1000 do n = n + i end"));
		struct timespec t0, t;
		clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t0);
		do {
			clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
		} while ((t.tv_sec - t0.tv_sec) * 1000000000L + (t.tv_nsec - t0.tv_nsec) < 80000000L);
		/* a protected call of the owner's own, outside the runs */
		ASSERT_EQ (LUA_OK, luaL_loadstring (l.state (), "local n = 0 for i = 1, 5000 do n = n + i end"));
		EXPECT_EQ (LUA_OK, lua_pcall (l.state (), 0, 0, 0));
	}
	/* the process thread's call */
	ASSERT_EQ (0, l.do_command ("function spin () while true do end end"));
	lua_getglobal (l.state (), "spin");
	EXPECT_NE (LUA_OK, l.pcall (0, 0));
	lua_pop (l.state (), 1);
	l.set_time_limit (0);
	EXPECT_EQ (0, l.do_command ("local n = 0 for i = 1, 3000000 do n = n + 1 end"));
}

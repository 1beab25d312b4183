/*
 * Runs small Lua chunks in fresh interpreters to check what LuaOS::install adds to the os table:
 * execute, which waits for the shell line to end and returns its status, and forkexec, which
 * starts a program directly and returns a boolean. Results travel from Lua to C++ through the
 * global r, read back by the Lua helper. Since forkexec does not wait, its output and the count of
 * live processes are polled from the main loop.
 */
#include <fstream>

#include <sys/stat.h>

#include <glibmm/miscutils.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "scripting/lua_os.h"

#include "../common/folders_test_env.h"

using namespace TestFolders;
using std::string;

namespace {

struct Lua {
	lua_State* L;
	Lua ()
	{
		L = luaL_newstate ();
		luaL_openlibs (L);
		LuaOS::install (L);
	}
	~Lua () { lua_close (L); }

	/* runs a chunk; its error text, or "" */
	string run (string const& code)
	{
		// On failure the message is left on the stack; it is copied into a string before the pop,
		// since Lua may free the text once nothing refers to it.
		if (luaL_dostring (L, code.c_str ())) {
			string const e = lua_tostring (L, -1);
			lua_pop (L, 1);
			return e;
		}
		return "";
	}

	lua_Integer integer (string const& global)
	{
		lua_getglobal (L, global.c_str ());
		lua_Integer const v = lua_tointeger (L, -1);
		lua_pop (L, 1);
		return v;
	}

	bool boolean (string const& global)
	{
		lua_getglobal (L, global.c_str ());
		bool const v = lua_toboolean (L, -1);
		lua_pop (L, 1);
		return v;
	}
};

} // namespace

TEST (LuaOSTest, ExecuteRunsShellLinesAndWaits)
{
	Folders folders;
	Lua lua;
	string const out = Glib::build_filename (folders.root, "out.txt");

	ASSERT_EQ (lua.run ("r = os.execute ('echo one | tr a-z A-Z > " + out + "; echo two >> " + out + "')"), "");
	EXPECT_EQ (lua.integer ("r"), 0);
	EXPECT_EQ (Folders::read (out), "ONE\ntwo\n") << "the whole line went through the shell, and it finished";

	ASSERT_EQ (lua.run ("r = os.execute ('exit 3')"), "");
	EXPECT_NE (lua.integer ("r"), 0) << "a failing command is no start failure: its status comes back";

	EXPECT_NE (lua.run ("os.execute ()"), "") << "a missing argument is an error";
}

TEST (LuaOSTest, ForkexecPassesArgumentsWithoutShell)
{
	Folders folders;
	Lua lua;
	string const out = Glib::build_filename (folders.root, "args.txt");
	string const script = folders.write (folders.root, "args.sh", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"$1\"\n");
	// The script is executed by its path and not handed to a shell, so it needs the execute bit.
	chmod (script.c_str (), 0755);

	unsigned int const before = LuaOS::live_processes ();
	ASSERT_EQ (lua.run ("r = os.forkexec ('" + script + "', '" + out + "', 'two words', '$HOME;ls', 42)"), "");
	EXPECT_TRUE (lua.boolean ("r"));

	// "[42]" is the last line the script writes, so finding it means the earlier ones are there
	// too; the Lua number arrives as text.
	ASSERT_TRUE (run_main_loop_until ([&] () { return Folders::read (out).find ("[42]") != string::npos; }, 5000));
	EXPECT_EQ (Folders::read (out), "[" + out + "]\n[two words]\n[$HOME;ls]\n[42]\n");

	/* the process object goes once the program has ended */
	EXPECT_TRUE (run_main_loop_until ([&] () { return LuaOS::live_processes () == before; }, 5000));

	string const err = lua.run ("os.forkexec ()");
	EXPECT_NE (err.find ("invalid number of arguments, forkexec (command, ...)"), string::npos) << err;

	ASSERT_EQ (lua.run ("r = os.forkexec ('/no/such/program/anywhere')"), "");
	EXPECT_FALSE (lua.boolean ("r"));
	EXPECT_EQ (LuaOS::live_processes (), before) << "a failed start leaves nothing behind";

	EXPECT_NE (lua.run ("os.forkexec ('/bin/true', {})"), "") << "a table is no argument";
}

TEST (LuaOSTest, OnlyInstalledWhereAsked)
{
	lua_State* L = luaL_newstate ();
	/* no os table yet: one is made */
	LuaOS::install (L);
	lua_getglobal (L, "os");
	ASSERT_TRUE (lua_istable (L, -1));
	lua_getfield (L, -1, "forkexec");
	EXPECT_TRUE (lua_iscfunction (L, -1));
	lua_close (L);

	/* a sandboxed state never gets them */
	lua_State* S = luaL_newstate ();
	luaL_openlibs (S);
	lua_getglobal (S, "os");
	// The standard libraries do provide an os table, so the nil below means a missing field and
	// not a missing table.
	lua_getfield (S, -1, "forkexec");
	EXPECT_TRUE (lua_isnil (S, -1));
	lua_close (S);
}

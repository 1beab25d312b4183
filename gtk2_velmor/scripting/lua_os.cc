#include <atomic>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "zelt/signals.h"
#include "zelt/system_exec.h"

#include "zedor2ezu/gtk_ui.h"

#include "scripting/lua_os.h"

namespace {

/* the termination connections of the programs that forkexec started */
ZELT::ScopedConnectionList& forkexec_connections ()
{
	static ZELT::ScopedConnectionList* l = new ZELT::ScopedConnectionList;
	return *l;
}

std::atomic<unsigned int> live (0);

void
delete_process (ZELT::SystemExec* p)
{
	delete p;
	--live;
}

/* standard error of started programs is thrown away */
const int stderr_mode = ZELT::SystemExec::IgnoreAndClose;

} // namespace

unsigned int
LuaOS::live_processes ()
{
	return live.load ();
}

int
LuaOS::execute (lua_State* L)
{
	size_t len;
	const char* cmd = luaL_checklstring (L, 1, &len);

	char** argp = (char**) calloc (4, sizeof (char*));
	argp[0] = strdup ("/bin/sh");
	argp[1] = strdup ("-c");
	argp[2] = strndup (cmd, len);
	argp[3] = nullptr;

	lua_Integer rv;
	{
		/* the process object owns argp */
		ZELT::SystemExec x ("/bin/sh", argp);
		if (x.start (stderr_mode)) {
			rv = -1;
		} else {
			rv = x.wait (0);
		}
	}

	lua_pushinteger (L, rv);
	return 1;
}

int
LuaOS::forkexec (lua_State* L)
{
	int const argc = lua_gettop (L);
	if (argc == 0) {
		return luaL_argerror (L, 1, "invalid number of arguments, forkexec (command, ...)");
	}

	/* read every argument first: a bad one raises an error before anything
	 * is allocated that the error would leak */
	for (int i = 1; i <= argc; ++i) {
		luaL_checklstring (L, i, nullptr);
	}

	char** argp = (char**) calloc (argc + 1, sizeof (char*));
	for (int i = 0; i < argc; ++i) {
		size_t len;
		const char* a = luaL_checklstring (L, i + 1, &len);
		argp[i] = strndup (a, len);
	}
	argp[argc] = nullptr;

	/* no shell: the program gets exactly these arguments */
	ZELT::SystemExec* x = new ZELT::SystemExec (argp[0], argp);
	++live;

	x->Terminated.connect (forkexec_connections (), ZELT::MISSING_INVALIDATOR,
	                       [x] () { delete_process (x); }, Zedor2ezu::UI::theGtkUI);

	if (x->start (stderr_mode)) {
		/* never started, never terminates: nothing else will delete it */
		delete_process (x);
		lua_pushboolean (L, 0);
	} else {
		lua_pushboolean (L, 1);
	}
	return 1;
}

void
LuaOS::install (lua_State* L)
{
	lua_getglobal (L, "os");
	if (!lua_istable (L, -1)) {
		lua_pop (L, 1);
		lua_newtable (L);
		lua_pushvalue (L, -1);
		lua_setglobal (L, "os");
	}

	lua_pushcfunction (L, &LuaOS::execute);
	lua_setfield (L, -2, "execute");

	lua_pushcfunction (L, &LuaOS::forkexec);
	lua_setfield (L, -2, "forkexec");

	lua_pop (L, 1);
}

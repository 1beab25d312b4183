#pragma once

/* The two functions with which GUI scripts run outside programs, in the script
 * state's table `os`:
 *   os.execute (command)          runs one command line through /bin/sh and
 *                                 waits for it; the exit status, -1 when it
 *                                 could not be started.
 *   os.forkexec (program, args...) starts a program with an argument list
 *                                 (no shell) and returns at once; true when
 *                                 it was started.
 * They are installed only into script states that are not sandboxed. */

struct lua_State;

namespace LuaOS {

/* Installs execute and forkexec into the global table `os` (made when it does
 * not exist). Call it only for a state that is not sandboxed. */
void install (lua_State*);

// the two functions as the script sees them (one result each, as above)
int execute (lua_State*);
int forkexec (lua_State*);

/* Started programs whose process objects still exist (for tests). */
unsigned int live_processes ();

} /* namespace LuaOS */

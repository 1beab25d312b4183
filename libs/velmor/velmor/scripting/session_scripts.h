#pragma once

/* The session's own scripts: each a script whose "factory", called with the
 * instance's arguments, gives a function that the process thread calls once
 * a cycle with the cycle's length in samples. They run in one interpreter
 * that allocates from a pool made in advance and is touched by the process
 * thread only; adding and removing go to it through lock-free queues. A
 * script that fails, runs too long or exhausts the pool is removed, with a
 * message, while the cycle and the others go on. Session scripts are
 * sandboxed (no files, processes or modules): they come with session files.
 * A script of a session's state that the program says may have files and
 * programs (TrustRequest: the user approved it) gets the standard "io" and
 * "os" among its own globals, it alone. A script of a state read while
 * ScriptHold holds is kept, and saved, but not started until run_held. */

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "zelt/ringbuffer.h"
#include "zelt/signals.h"

#include "velmor/scripting/lua_script_info.h"
#include "velmor/util/types.h"

class XMLNode;
class LuaState;

namespace VELMOR {

class Session;
class LuaMemoryPool;

class SessionScripts
{
public:
	static const size_t default_pool_size = 8 << 20;
	/* most scripts a session runs at once */
	static const size_t max_scripts = 64;

	SessionScripts (Session&, size_t pool_size = default_pool_size);
	~SessionScripts ();

	/* ---- not in the process thread */

	/* Adds an instance `name` of the script with the arguments. Throws
	 * luabinder::LuaException when the script does not compile or its factory
	 * gives no function, std::runtime_error when the name is empty or taken
	 * or too many scripts run. The process thread takes it up at its next
	 * cycle. */
	void add (std::string const& name, std::string const& script, std::map<std::string, std::string> const& args,
	          bool with_files_and_programs = false);
	void add (std::string const& name, std::string const& script, LuaScriptParamList const&);
	/* false when no script has that name */
	bool remove (std::string const& name);
	/* the instances' names, in the order they were added */
	std::vector<std::string> names () const;
	bool get (std::string const& name, std::string& script, std::map<std::string, std::string>& args) const;
	/* the instance has "io" and "os" */
	bool has_files_and_programs (std::string const& name) const;

	/* the scripts read with a state that wait for the user (name, text), in order */
	std::vector<std::pair<std::string, std::string>> held () const;
	/* Starts every held script, with files and programs when so said. */
	void run_held (bool with_files_and_programs);

	/* Asked (not in the process thread) for each script of a session's state
	 * being read: may it have files and programs? (name, text). Unset: no. */
	static std::function<bool (std::string const& name, std::string const& script)> TrustRequest;

	/* "Scripts" with one "Script" (name, the text, its "Arg"s) per instance */
	XMLNode& get_state () const;
	/* replaces every script by those of the node; a script that does not
	 * compile is left out with a warning. Nothing of them runs here: each is
	 * compiled only, and runs first in the process thread, in its bounds.
	 * Whether one has files and programs is asked of TrustRequest; it is not
	 * part of the node. One that ScriptHold holds is not even sent there. */
	void set_state (XMLNode const&);

	/* Takes the process thread's notices of scripts it removed (the butler
	 * calls it): each is announced (Failed) and logged. */
	void butler_work ();

	/* the set of names changed */
	ZELT::Signal<void ()> Changed;
	/* a script was removed because it failed: name, reason */
	ZELT::Signal<void (std::string, std::string)> Failed;

	/* ---- process thread: true when there is something for butler_work.
	 * The scripts share half the cycle's time (processor time of the thread):
	 * one that takes more of it is stopped and removed, as one that fails. */
	bool run (pframes_t nframes);

	/* for tests: cycles that ran scripts */
	uint64_t runs () const { return _runs.load (); }
	size_t pool_live () const;

private:
	struct Command;
	struct Live {
		Command* cmd; /* its name; sent back as the notice when it fails */
		int fn;       /* registry reference of the function */
	};
	struct Entry {
		std::string name;
		std::string script;
		std::map<std::string, std::string> args;
		bool files_and_programs;
		bool held;
	};

	Session& _session;
	std::unique_ptr<LuaMemoryPool> _pool;
	std::unique_ptr<LuaState> _lua;
	/* registry references of the standard "io" and "os", for the scripts
	 * that may have them (no global holds them) */
	int _io;
	int _os;

	mutable std::mutex _lock; /* the entries: never taken by the process thread */
	std::vector<Entry> _entries;

	ZELT::RingBuffer<Command*> _to_rt;
	ZELT::RingBuffer<Command*> _from_rt;
	std::vector<Live> _live; /* process thread only (capacity reserved) */
	std::atomic<uint64_t> _runs { 0 };
	std::atomic<bool> _notices { false };

	void send (Command*);
	/* `run_it`: its chunk and factory run here first (bounded) to tell of a script that
	 * cannot start; otherwise it is only compiled (a script a session brought) */
	void test_compile (std::string const&, std::map<std::string, std::string> const&, bool files_and_programs, bool run_it) const;
	void add_checked (std::string const& name, std::string const& script, std::map<std::string, std::string> const& args,
	                  bool files_and_programs, bool run_it, bool held = false);
	void send_add (std::string const& name, std::string const& script, std::map<std::string, std::string> const& args,
	               bool files_and_programs);
	void rt_add (Command*);
	void rt_remove (Command*);
	void rt_fail (size_t i, char const* why);
	void drop_returned ();
};

} // namespace VELMOR

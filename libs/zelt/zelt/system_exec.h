#pragma once

#include <atomic>
#include <condition_variable>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

#include "zelt/signals.h"

namespace ZELT {

/** Runs a child process from a program path and an argument list (never through a shell).
 *
 *  The child's standard output (and standard error, depending on the mode) is read by a
 *  thread of this object and handed out with `ReadStdout` in that thread; `Terminated` is
 *  emitted once, in that thread, after all output was delivered and the child has ended.
 *  The environment of the child is the process's, or what the global
 *  EnvironmentalProtectionAgency saved when there is one.
 */
class SystemExec
{
public:
	enum StdErrMode {
		ShareWithParent = 0, ///< the child writes to the program's standard error
		IgnoreAndClose = 1,  ///< standard error goes to /dev/null
		MergeWithStdin = 2,  ///< standard error is read together with standard output
	};

	/** Runs @p cmd with no arguments (argv[0] is @p cmd). */
	explicit SystemExec(const std::string& cmd);
	/** @p argv: a null-terminated array made with malloc/strdup, argv[0] included; this
	 *  object takes it over and frees it. @p supress_ld_env: remove LD_LIBRARY_PATH and
	 *  LD_PRELOAD from the child's environment. */
	SystemExec(const std::string& cmd, char** argv, bool supress_ld_env = false);
	/** Arguments as one text, split at white space, with '…' and "…" quoting and
	 *  backslash escapes (no shell expansion). */
	SystemExec(const std::string& cmd, const std::string& args, bool supress_ld_env = false);
	/** Arguments one by one (argv[0], @p cmd, is added). */
	SystemExec(const std::string& cmd, const std::vector<std::string>& args, bool supress_ld_env = false);
	SystemExec(const std::string& cmd, std::initializer_list<std::string> args, bool supress_ld_env = false)
	    : SystemExec(cmd, std::vector<std::string>(args), supress_ld_env)
	{
	}
	/** As above; then "%k" in an argument is replaced by subs[k]. */
	SystemExec(const std::string& cmd, const std::string& args, const std::map<char, std::string>& subs,
	           bool supress_ld_env = false);
	virtual ~SystemExec();

	SystemExec(const SystemExec&) = delete;
	SystemExec& operator=(const SystemExec&) = delete;

	/** Splits @p args into arguments as the text constructors do: at white space, with
	 *  '…' and "…" quoting and backslash escapes (no shell expansion). With @p subs, "%k"
	 *  (also inside quotes) becomes subs[k] within its argument, never split or
	 *  interpreted itself; "%" before any other character stays. */
	static std::vector<std::string> split_arguments(const std::string& args,
	                                                const std::map<char, std::string>* subs = nullptr);

	/** "key=value" with the value quoted for the argument splitter above. */
	static std::string format_key_value_parameter(const std::string& key, const std::string& value);

	/** The command line as text (for messages). */
	std::string to_s() const;

	/** Starts the child. @p vfork_exec_wrapper is accepted for compatibility and ignored
	 *  (the child is spawned directly). Returns 0 on success, -1 on failure (the
	 *  program cannot be run: reported on ZELT::error). */
	int start(StdErrMode stderr_mode = IgnoreAndClose, const char* vfork_exec_wrapper = nullptr);
	int start(int stderr_mode, const char* vfork_exec_wrapper = nullptr)
	{
		return start(static_cast<StdErrMode>(stderr_mode), vfork_exec_wrapper);
	}

	/** Asks the child to end (SIGTERM, then SIGKILL after a short grace time) and waits. */
	void terminate();
	/** Waits for the child (options as waitpid: 0 blocks, WNOHANG does not). Returns the
	 *  exit status (0-255), 128+signal when killed, or -1 when there is no child (or, with
	 *  WNOHANG, while it still runs). */
	int wait(int options = 0);
	bool is_running();
	pid_t pid() const { return _pid; }

	/** Writes to the child's standard input (@p len 0: the whole text). Returns the number
	 *  of bytes written. */
	size_t write_to_stdin(const std::string& text, size_t len = 0);
	size_t write_to_stdin(const char* text, size_t len = 0);
	size_t write_to_stdin(const void* data, size_t bytes);
	void close_stdin();

	/** Output of the child (text, length), in the reading thread. */
	Signal<void(std::string, size_t)> ReadStdout;
	/** The child has ended and its output was delivered (reading thread). */
	Signal<void()> Terminated;

private:
	void init(bool supress_ld_env);
	void make_argv(const std::vector<std::string>& args);
	void output_reader();

	std::string _cmd;
	char** _argv;
	char** _envp;
	pid_t _pid;
	int _stdin_fd;
	int _stdout_fd;
	std::mutex _write_lock;
	std::mutex _pid_lock;
	std::condition_variable _reaped_cond;
	std::thread _reader;
	std::atomic<bool> _reader_running;
	int _status;
	bool _reaped;
};

} // namespace ZELT

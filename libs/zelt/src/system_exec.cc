/*
 * Runs a child process with pipes on its standard input and output. The constructors build the
 * argument and environment vectors; start spawns the child and a reader thread, which hands output
 * to ReadStdout, collects the exit status and emits Terminated, so handlers of both signals are
 * called on that thread. Only the reader calls waitpid; wait and terminate learn of the end
 * through _reaped and _reaped_cond. _pid_lock guards the process state and _write_lock the input
 * descriptor.
 */
#include "zelt/system_exec.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "zelt/compose.h"
#include "zelt/epa.h"
#include "zelt/pthread_utils.h"
#include "zelt/transmitter.h"


namespace ZELT {

namespace {

// Uses malloc because free_vector releases the strings with free().
char*
dup_string(const std::string& s)
{
	char* p = static_cast<char*>(malloc(s.size() + 1));
	memcpy(p, s.c_str(), s.size() + 1);
	return p;
}

void
free_vector(char** v)
{
	if (!v) {
		return;
	}
	for (char** p = v; *p; ++p) {
		free(*p);
	}
	free(v);
}

} // namespace

// Splits much as a shell does, without expanding variables or wildcards. With f standing for "x
// y.wav", the text -o "a b" %f gives three arguments: -o, a b and x y.wav.
std::vector<std::string>
SystemExec::split_arguments(const std::string& args, const std::map<char, std::string>* subs)
{
	std::vector<std::string> out;
	std::string cur;
	// Tells an empty argument from none, so a pair of quotes with nothing between them still
	// yields an argument.
	bool in_arg = false;
	char quote = 0;
	/* "%k" at args[i]: the text of code k (inside a word, never split or
	 * interpreted itself) */
	auto substitute = [&](size_t& i) {
		// On false the caller keeps the '%' as plain text. On success i moves on to the code
		// letter, so that it is not added as well.
		if (!subs || i + 1 >= args.size()) {
			return false;
		}
		auto s = subs->find(args[i + 1]);
		if (s == subs->end()) {
			return false;
		}
		cur += s->second;
		++i;
		return true;
	};
	for (size_t i = 0; i < args.size(); ++i) {
		char c = args[i];
		// In double quotes a backslash escapes only a double quote or another backslash; in single
		// quotes it is plain text. Codes are replaced in both.
		if (quote) {
			if (c == quote) {
				quote = 0;
			} else if (c == '\\' && quote == '"' && i + 1 < args.size() && (args[i + 1] == '"' || args[i + 1] == '\\')) {
				cur += args[++i];
			} else if (!(c == '%' && substitute(i))) {
				cur += c;
			}
			continue;
		}
		if (c == '\'' || c == '"') {
			quote = c;
			in_arg = true;
			continue;
		}
		if (c == '\\' && i + 1 < args.size()) {
			cur += args[++i];
			in_arg = true;
			continue;
		}
		if (c == ' ' || c == '\t' || c == '\n') {
			if (in_arg) {
				out.push_back(cur);
				cur.clear();
				in_arg = false;
			}
			continue;
		}
		if (!(c == '%' && substitute(i))) {
			cur += c;
		}
		in_arg = true;
	}
	// A quote left open runs to the end of the text, and what it gathered still counts as an
	// argument.
	if (in_arg) {
		out.push_back(cur);
	}
	return out;
}

SystemExec::SystemExec(const std::string& cmd) : _cmd(cmd), _argv(nullptr)
{
	make_argv(std::vector<std::string>());
	init(false);
}

// A non-null argv is taken over: the destructor calls free() on each string and on the vector, so
// all of them must come from malloc and the vector must end with a null pointer.
SystemExec::SystemExec(const std::string& cmd, char** argv, bool supress_ld_env) : _cmd(cmd), _argv(argv)
{
	if (!_argv) {
		make_argv(std::vector<std::string>());
	}
	init(supress_ld_env);
}

SystemExec::SystemExec(const std::string& cmd, const std::string& args, bool supress_ld_env) : _cmd(cmd), _argv(nullptr)
{
	make_argv(split_arguments(args, nullptr));
	init(supress_ld_env);
}

SystemExec::SystemExec(const std::string& cmd, const std::vector<std::string>& args, bool supress_ld_env)
    : _cmd(cmd), _argv(nullptr)
{
	make_argv(args);
	init(supress_ld_env);
}

SystemExec::SystemExec(const std::string& cmd, const std::string& args, const std::map<char, std::string>& subs,
                       bool supress_ld_env)
    : _cmd(cmd), _argv(nullptr)
{
	make_argv(split_arguments(args, &subs));
	init(supress_ld_env);
}

void
SystemExec::make_argv(const std::vector<std::string>& args)
{
	// The two extra slots hold the command as argv[0] and the closing null pointer, which calloc
	// has already set.
	_argv = static_cast<char**>(calloc(args.size() + 2, sizeof(char*)));
	_argv[0] = dup_string(_cmd);
	for (size_t i = 0; i < args.size(); ++i) {
		_argv[i + 1] = dup_string(args[i]);
	}
}

void
SystemExec::init(bool supress_ld_env)
{
	_pid = -1;
	_stdin_fd = -1;
	_stdout_fd = -1;
	_reader_running = false;
	_status = -1;
	_reaped = false;

	// The environment is fixed at construction, so changes made to environ between then and start
	// do not reach the child.
	std::map<std::string, std::string> env;
	if (EnvironmentalProtectionAgency* epa = EnvironmentalProtectionAgency::get_global_epa()) {
		env = epa->saved();
	} else {
		for (char** e = environ; e && *e; ++e) {
			const char* eq = strchr(*e, '=');
			// Entries with no '=' or with an empty name are left out.
			if (eq && eq != *e) {
				env[std::string(static_cast<const char*>(*e), eq)] = eq + 1;
			}
		}
	}
	if (supress_ld_env) {
		env.erase("LD_LIBRARY_PATH");
		env.erase("LD_PRELOAD");
	}
	_envp = static_cast<char**>(calloc(env.size() + 1, sizeof(char*)));
	size_t n = 0;
	for (auto const& e : env) {
		_envp[n++] = dup_string(e.first + "=" + e.second);
	}
}

SystemExec::~SystemExec()
{
	terminate();
	if (_reader.joinable()) {
		// A handler may destroy this object on the reader thread, which cannot join itself.
		// Destroying a std::thread that is still joinable would end the program, hence the detach.
		if (_reader.get_id() == std::this_thread::get_id()) {
			_reader.detach();
		} else {
			_reader.join();
		}
	}
	close_stdin();
	if (_stdout_fd >= 0) {
		::close(_stdout_fd);
	}
	free_vector(_argv);
	free_vector(_envp);
}

// Writes the value so that split_arguments reads it back as one argument: a"b for key k becomes
// k="a\"b", which splits to k=a"b.
std::string
SystemExec::format_key_value_parameter(const std::string& key, const std::string& value)
{
	std::string v;
	for (char c : value) {
		if (c == '"' || c == '\\') {
			v += '\\';
		}
		v += c;
	}
	return key + "=\"" + v + "\"";
}

// Adds no quotes, so an argument with a space in it looks like two.
std::string
SystemExec::to_s() const
{
	std::string s;
	for (char** a = _argv; a && *a; ++a) {
		if (!s.empty()) {
			s += ' ';
		}
		s += *a;
	}
	return s;
}

// Returns 0 when the child was started or is already running, and -1 after a failure reported
// through ZELT::error. May be called again once a child has ended.
int
SystemExec::start(StdErrMode stderr_mode, const char*)
{
	if (is_running()) {
		return 0;
	}
	// A finished reader stays joinable until it is joined, and assigning a new thread over it
	// below would call std::terminate.
	if (_reader.joinable()) {
		_reader.join();
	}
	// A command without '/' is looked up in PATH by posix_spawnp; only one with a path can be
	// tested beforehand.
	bool search = _cmd.find('/') == std::string::npos;
	if (!search && ::access(_cmd.c_str(), X_OK) != 0) {
		ZELT::error << string_compose("cannot run %1: %2", _cmd, strerror(errno)) << endmsg;
		return -1;
	}

	int in_pipe[2], out_pipe[2];
	// O_CLOEXEC keeps the pipe ends out of programs that other threads start meanwhile. The copies
	// made by dup2 for our child do not carry the flag.
	if (pipe2(in_pipe, O_CLOEXEC) != 0) {
		ZELT::error << string_compose("cannot run %1: %2", _cmd, strerror(errno)) << endmsg;
		return -1;
	}
	if (pipe2(out_pipe, O_CLOEXEC) != 0) {
		::close(in_pipe[0]);
		::close(in_pipe[1]);
		ZELT::error << string_compose("cannot run %1: %2", _cmd, strerror(errno)) << endmsg;
		return -1;
	}

	posix_spawn_file_actions_t fa;
	posix_spawn_file_actions_init(&fa);
	// The child carries out these actions in the order they are added, so the pipe ends are in
	// place before everything from descriptor 3 up is closed.
	posix_spawn_file_actions_adddup2(&fa, in_pipe[0], 0);
	posix_spawn_file_actions_adddup2(&fa, out_pipe[1], 1);
	switch (stderr_mode) {
		case ShareWithParent:
			break;
		case IgnoreAndClose:
			posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
			break;
		case MergeWithStdin:
			// Error output joins standard output in one pipe and so arrives through ReadStdout.
			posix_spawn_file_actions_adddup2(&fa, out_pipe[1], 2);
			break;
	}
	/* the child gets its three pipes and nothing else we hold open (session
	 * files, sockets, the sound server's descriptors) */
	posix_spawn_file_actions_addclosefrom_np(&fa, 3);

	posix_spawnattr_t attr;
	posix_spawnattr_init(&attr);
	sigset_t all, none;
	sigfillset(&all);
	sigemptyset(&none);
	// Ignored signals and the signal mask outlive exec. Resetting both lets the child react to
	// signals such as the SIGTERM from terminate, whatever the calling thread has blocked.
	posix_spawnattr_setsigdefault(&attr, &all);
	posix_spawnattr_setsigmask(&attr, &none);
	posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

	pid_t pid;
	int r = search ? posix_spawnp(&pid, _cmd.c_str(), &fa, &attr, _argv, _envp)
	               : posix_spawn(&pid, _cmd.c_str(), &fa, &attr, _argv, _envp);
	// The child's pipe ends are closed on our side too: while we held the write end of its output,
	// the reader would not see the end of it.
	posix_spawn_file_actions_destroy(&fa);
	posix_spawnattr_destroy(&attr);
	::close(in_pipe[0]);
	::close(out_pipe[1]);
	// posix_spawn returns its error code instead of setting errno.
	if (r != 0) {
		::close(in_pipe[1]);
		::close(out_pipe[0]);
		ZELT::error << string_compose("cannot run %1: %2", _cmd, strerror(r)) << endmsg;
		return -1;
	}

	{
		// Stored before the reader starts, because output_reader takes the pid to wait for from
		// _pid.
		std::lock_guard<std::mutex> lm(_pid_lock);
		_pid = pid;
		_reaped = false;
		_status = -1;
	}
	{
		std::lock_guard<std::mutex> lm(_write_lock);
		_stdin_fd = in_pipe[1];
	}
	if (_stdout_fd >= 0) {
		::close(_stdout_fd);
	}
	_stdout_fd = out_pipe[0];
	_reader_running = true;
	_reader = std::thread([this] { output_reader(); });
	return 0;
}

void
SystemExec::output_reader()
{
	pthread_set_name("SystemExec");
	pid_t pid;
	{
		std::lock_guard<std::mutex> lm(_pid_lock);
		pid = _pid;
	}
	::fcntl(_stdout_fd, F_SETFL, ::fcntl(_stdout_fd, F_GETFL) | O_NONBLOCK);

	char buf[4096];
	bool eof = false;
	bool reaped = false;
	int status = 0;

	/* reads what is there; false at the end of the output */
	auto drain = [&]() {
		// The descriptor does not block, so an empty pipe makes read fail and drain return true.
		// Only a read of 0 bytes, once no process holds the write end, counts as the end.
		for (;;) {
			ssize_t n = ::read(_stdout_fd, buf, sizeof(buf));
			if (n > 0) {
				ReadStdout(std::string(buf, static_cast<size_t>(n)), static_cast<size_t>(n));
				continue;
			}
			if (n < 0 && errno == EINTR) {
				continue;
			}
			return !(n == 0);
		}
	};

	// The timeout of 100 ms lets the loop look for the child's end even when no output arrives.
	while (!eof && !reaped) {
		struct pollfd pfd = {_stdout_fd, POLLIN, 0};
		int r = ::poll(&pfd, 1, 100);
		if (r > 0) {
			eof = !drain();
		}
		if (!eof) {
			/* a child may end while something it started still holds the output open */
			pid_t w = ::waitpid(pid, &status, WNOHANG);
			if (w == pid) {
				reaped = true;
				// Picks up what the child wrote between the last read and its exit.
				drain();
			}
		}
	}
	// The output ended first. The child may have closed it and carried on, so this waits for as
	// long as it runs.
	if (!reaped) {
		pid_t w;
		do {
			w = ::waitpid(pid, &status, 0);
		} while (w < 0 && errno == EINTR);
		reaped = (w == pid);
	}
	{
		std::lock_guard<std::mutex> lm(_pid_lock);
		if (reaped && WIFEXITED(status)) {
			_status = WEXITSTATUS(status);
		} else if (reaped && WIFSIGNALED(status)) {
			// Same convention as the shell: a child ended by SIGKILL (9) gives 137.
			_status = 128 + WTERMSIG(status);
		} else {
			_status = -1;
		}
		_reaped = true;
		_pid = -1;
	}
	_reaped_cond.notify_all();
	// From here on no lock is held and the state is final, so a Terminated handler finds
	// is_running() false and can get the status from wait().
	_reader_running = false;
	Terminated();
}

bool
SystemExec::is_running()
{
	std::lock_guard<std::mutex> lm(_pid_lock);
	return _pid > 0 && !_reaped;
}

// Returns the recorded status, on repeated calls too. -1 means never started, still running when
// WNOHANG is given, or ended without a known status; other options have no effect.
int
SystemExec::wait(int options)
{
	std::unique_lock<std::mutex> lm(_pid_lock);
	if (!_reaped && _pid <= 0) {
		return -1; /* never started */
	}
	if (!_reaped) {
		if (options & WNOHANG) {
			return -1;
		}
		if (_reader.joinable() && _reader.get_id() == std::this_thread::get_id()) {
			return -1; /* the reader itself cannot wait for the end it announces */
		}
		_reaped_cond.wait(lm, [this] { return _reaped; });
	}
	return _status;
}

// Ends the child in steps: end of input and SIGTERM first, then SIGKILL if it has not been reaped
// within 500 ms. Does nothing when no child is running.
void
SystemExec::terminate()
{
	pid_t pid;
	{
		std::lock_guard<std::mutex> lm(_pid_lock);
		if (_pid <= 0 || _reaped) {
			return;
		}
		pid = _pid;
	}
	close_stdin();
	::kill(pid, SIGTERM);
	{
		std::unique_lock<std::mutex> lm(_pid_lock);
		if (!_reaped_cond.wait_for(lm, std::chrono::milliseconds(500), [this] { return _reaped; })) {
			if (!_reaped) {
				::kill(pid, SIGKILL);
			}
		}
	}
	// Waits until the child is reaped, except on the reader thread, which is the one that sets
	// _reaped and would wait for itself.
	if (_reader.joinable() && _reader.get_id() != std::this_thread::get_id()) {
		std::unique_lock<std::mutex> lm(_pid_lock);
		_reaped_cond.wait(lm, [this] { return _reaped; });
	}
}

// A len of 0, or one beyond the text, means the whole text. NUL bytes are sent as well, whereas
// the char pointer version ends at the first one.
size_t
SystemExec::write_to_stdin(const std::string& text, size_t len)
{
	if (len == 0 || len > text.size()) {
		len = text.size();
	}
	return write_to_stdin(static_cast<const void*>(text.data()), len);
}

size_t
SystemExec::write_to_stdin(const char* text, size_t len)
{
	if (!text) {
		return 0;
	}
	size_t n = strlen(text);
	if (len == 0 || len > n) {
		len = n;
	}
	return write_to_stdin(static_cast<const void*>(text), len);
}

// Returns the number of bytes written, which is less than asked for after an error and 0 when the
// input is closed. Waits while the pipe is full.
size_t
SystemExec::write_to_stdin(const void* data, size_t bytes)
{
	std::lock_guard<std::mutex> lm(_write_lock);
	if (_stdin_fd < 0) {
		return 0;
	}
	/* a child that closed its input must not kill us with SIGPIPE */
	sigset_t pipe_set, old_set;
	sigemptyset(&pipe_set);
	sigaddset(&pipe_set, SIGPIPE);
	pthread_sigmask(SIG_BLOCK, &pipe_set, &old_set);

	const char* p = static_cast<const char*>(data);
	size_t done = 0;
	bool broken = false;
	while (done < bytes) {
		ssize_t w = ::write(_stdin_fd, p + done, bytes - done);
		if (w < 0 && errno == EINTR) {
			continue;
		}
		if (w <= 0) {
			broken = errno == EPIPE;
			break;
		}
		done += static_cast<size_t>(w);
	}
	if (broken) {
		// The failed write has left a SIGPIPE pending. It is taken here without waiting, or it
		// would strike as soon as the old mask is restored.
		struct timespec zero = {0, 0};
		sigtimedwait(&pipe_set, nullptr, &zero);
	}
	pthread_sigmask(SIG_SETMASK, &old_set, nullptr);
	return done;
}

// The child then reads end of input. The lock keeps the descriptor from being closed in the middle
// of a write, and -1 makes later writes return 0 and a second close do nothing.
void
SystemExec::close_stdin()
{
	std::lock_guard<std::mutex> lm(_write_lock);
	if (_stdin_fd >= 0) {
		::close(_stdin_fd);
		_stdin_fd = -1;
	}
}

} // namespace ZELT

/* The environment the program's test programs run in: the build tree's
 * configuration and data folders, no blocking dialogs, no browser. A crash
 * (a fault, a division by zero) prints where it happened before the program
 * ends by the same signal: a rare one seen in a long run of the whole suite
 * says where it was. */

#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

/* (only what may be called in a signal handler, and backtrace, loaded beforehand) */
void
on_crash (int sig, siginfo_t* info, void*)
{
	char line[160];
	const int n = snprintf (line, sizeof (line), "\n*** signal %d, code %d, at %p; the stack:\n", sig, info ? info->si_code : 0,
	                        info ? info->si_addr : nullptr);
	if (n > 0) {
		(void) !write (2, line, (size_t) n < sizeof (line) ? (size_t) n : sizeof (line) - 1);
	}
	void* frames[64];
	backtrace_symbols_fd (frames, backtrace (frames, 64), 2);
	/* the handler is reset: the faulting instruction, run again, ends the program */
}

void
print_stack_on_crash ()
{
	void* warm[1];
	backtrace (warm, 1); /* loads the unwinder now, not inside the handler */
	struct sigaction sa;
	memset (&sa, 0, sizeof (sa));
	sa.sa_sigaction = on_crash;
	sa.sa_flags = SA_SIGINFO | SA_RESETHAND;
	sigemptyset (&sa.sa_mask);
	for (int sig : { SIGFPE, SIGSEGV, SIGBUS, SIGILL }) {
		sigaction (sig, &sa, nullptr);
	}
}

struct TestEnvironment {
	TestEnvironment ()
	{
		setenv ("VELMOR_CONFIG_PATH", PRAXEL_BUILD_DIR "/etc/praxel", 1);
		setenv ("VELMOR_DATA_PATH", PRAXEL_BUILD_DIR "/share/praxel", 1);
		setenv ("PRAXEL_NO_FAILURE_DIALOGS", "1", 1);
		setenv ("PRAXEL_URI_OPENER", "/bin/true", 1);
		setenv ("PRAXEL_BINARY", PRAXEL_BUILD_DIR "/bin/praxel", 0);
		print_stack_on_crash ();
	}
};

TestEnvironment test_environment;

} // namespace

/*
 * Opens a URI or folder by starting an external program with it as the single argument. open_uri
 * checks the string with acceptable and passes it to spawn_detached; true means that the program
 * was started, not that it managed to show anything.
 */
#include "zelt/openuri.h"

#include <cerrno>
#include <cstdlib>
#include <thread>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "zelt/compose.h"
#include "zelt/file_utils.h"
#include "zelt/transmitter.h"


namespace ZELT {

namespace {

bool
acceptable(const std::string& s)
{
	// The program would read a leading dash as an option.
	if (s.empty() || s[0] == '-') {
		return false;
	}
	// unsigned char matters: as negative values, the bytes of UTF-8 text would fall below 0x20 and
	// be refused.
	for (unsigned char c : s) {
		if (c < 0x20 || c == 0x7f) {
			return false;
		}
	}
	return true;
}

/* Starts "program arg" (no shell) and reaps it in the background, so that no zombie
 * stays behind. */
bool
spawn_detached(const std::string& program, const std::string& arg)
{
	pid_t pid;
	char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(arg.c_str()), nullptr};
	/* the viewer keeps nothing of ours open */
	posix_spawn_file_actions_t fa;
	posix_spawn_file_actions_init(&fa);
	posix_spawn_file_actions_addclosefrom_np(&fa, 3);
	// Searches PATH for the program and returns an error number instead of setting errno.
	const int r = posix_spawnp(&pid, program.c_str(), &fa, nullptr, argv, environ);
	posix_spawn_file_actions_destroy(&fa);
	if (r != 0) {
		return false;
	}
	// pid is captured by value because the thread outlives this call.
	std::thread([pid] {
		int status;
		// A signal can interrupt the wait, which is then repeated.
		while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
		}
	}).detach();
	return true;
}

std::string
opener()
{
	const char* o = getenv("PRAXEL_URI_OPENER");
	return (o && *o) ? std::string(o) : std::string("xdg-open");
}

} // namespace

bool
open_uri(const std::string& uri)
{
	if (!acceptable(uri)) {
		ZELT::warning << string_compose("not opening \"%1\"", uri) << endmsg;
		return false;
	}
	if (!spawn_detached(opener(), uri)) {
		ZELT::error << string_compose("could not open %1", uri) << endmsg;
		return false;
	}
	return true;
}

bool
open_uri(const char* uri)
{
	return open_uri(std::string(uri ? uri : ""));
}

bool
open_folder(const std::string& folder_path)
{
	if (!is_directory(folder_path)) {
		return false;
	}
	std::string p = folder_path;
	if (p[0] == '-') {
		p = "./" + p; /* never taken as an option */
	}
	return open_uri(p);
}

} // namespace ZELT

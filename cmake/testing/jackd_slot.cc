#include "jackd_slot.h"

#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <cstdio>
#include <fcntl.h>
#include <cstring>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

/* of jackd2's 8, the rest left to programs of other makers */
const int slots = 6;

/* jackd2's server names are the machine's (its files are under /dev/shm,
 * whatever the temporary folder): so are the slots, whatever TMPDIR a test
 * program sets for its own files. A slot of a folder of its own named a
 * server like another program's running one, and took its files away. */
std::string
folder ()
{
	return "/tmp/praxel-jackd-slots";
}

/* a server of the name answers on its socket */
bool
server_runs (std::string const& server)
{
	const std::string path = "/dev/shm/jack_" + server + "_" + std::to_string (getuid ()) + "_0";
	struct sockaddr_un addr;
	if (path.size () >= sizeof (addr.sun_path)) {
		return false;
	}
	/* Asked without waiting: a server stopped (a test freezes its own) keeps
	 * its socket and accepts no one, and once its queue of callers is full a
	 * waiting call would wait for as long as it stays stopped. A full queue is
	 * a server's that is there. */
	const int fd = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
	if (fd < 0) {
		return false;
	}
	memset (&addr, 0, sizeof (addr));
	addr.sun_family = AF_UNIX;
	strcpy (addr.sun_path, path.c_str ());
	const bool up = connect (fd, (struct sockaddr*) &addr, sizeof (addr)) == 0 || errno == EAGAIN;
	close (fd);
	return up;
}

} // namespace

namespace jackd_slot {

int
take (int ms)
{
	const std::string dir = folder ();
	/* the folder and its lock files are shared by every user of the machine
	 * who runs the tests: their modes are set as they stand, not narrowed by the
	 * umask (which other threads of the program use meanwhile); only their
	 * owner can set them, so a failure leaves them as another user made them */
	if (mkdir (dir.c_str (), 01777) == 0) {
		chmod (dir.c_str (), 01777);
	}
	const auto end = std::chrono::steady_clock::now () + std::chrono::milliseconds (ms);
	while (true) {
		for (int i = 0; i < slots; ++i) {
			const std::string path = dir + "/" + std::to_string (i);
			const int fd = open (path.c_str (), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
			if (fd < 0) {
				continue;
			}
			fchmod (fd, 0666);
			if (flock (fd, LOCK_EX | LOCK_NB) == 0) {
				return fd;
			}
			close (fd);
		}
		if (std::chrono::steady_clock::now () > end) {
			return -1;
		}
		std::this_thread::sleep_for (std::chrono::milliseconds (100));
	}
}

std::string
server_name (int slot)
{
	/* which of the lock files the descriptor holds */
	char link[64], path[4096];
	snprintf (link, sizeof (link), "/proc/self/fd/%d", slot);
	const ssize_t n = readlink (link, path, sizeof (path) - 1);
	const std::string p = n > 0 ? std::string (path, n) : std::string ();
	return "praxeltest" + p.substr (p.rfind ('/') + 1);
}

void
clear_leftovers (std::string const& server)
{
	if (server_runs (server)) {
		/* not left over: somebody's server of the name runs */
		return;
	}
	const std::string dir = "/dev/shm";
	/* jackd2 names its semaphores for the user running it */
	const std::string sems = "jack_sem." + std::to_string (getuid ()) + "_" + server + "_";
	const std::string sockets = "jack_" + server + "_";
	if (DIR* d = opendir (dir.c_str ())) {
		while (struct dirent* e = readdir (d)) {
			const std::string n = e->d_name;
			if (n.compare (0, sems.size (), sems) == 0 || n.compare (0, sockets.size (), sockets) == 0) {
				unlink ((dir + "/" + n).c_str ());
			}
		}
		closedir (d);
	}
}

bool
answers (std::string const& server)
{
	return server_runs (server);
}

void
give_back (int slot)
{
	if (slot >= 0) {
		close (slot);
	}
}

std::string
client_name (std::string const& base)
{
	return base + "-" + std::to_string (getpid ());
}

} // namespace jackd_slot

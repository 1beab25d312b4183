/*
 * Puts a tmpfs of limited size on a folder inside a mount namespace of the calling process, then
 * takes up or gives back its space through one filler file. Filling and freeing share nothing but
 * that file's name, so they may also run in another process that sees the same mount.
 */
#include "small_disk.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace journey {

namespace {

const char* const filler_name = ".journey-filler";

bool
write_text (std::string const& path, std::string const& text)
{
	int const fd = open (path.c_str (), O_WRONLY | O_CLOEXEC);
	if (fd < 0) {
		return false;
	}
	bool const ok = write (fd, text.data (), text.size ()) == (ssize_t) text.size ();
	close (fd);
	return ok;
}

} // namespace

bool
mount_small_disk (std::string const& folder, unsigned kb, std::string& why)
{
	// Read before unshare: in a new user namespace that has no map yet, both calls would give the
	// overflow id.
	uid_t const uid = getuid ();
	gid_t const gid = getgid ();
	if (unshare (CLONE_NEWNS) != 0) {
		/* no right to mount here: a user namespace of our own gives it */
		if (unshare (CLONE_NEWUSER | CLONE_NEWNS) != 0) {
			why = std::string ("no mount namespace: ") + strerror (errno);
			return false;
		}
		// The kernel takes a gid_map from a process without privileges only once setgroups is
		// denied, so this goes before the maps.
		write_text ("/proc/self/setgroups", "deny");
		if (!write_text ("/proc/self/uid_map", std::to_string (uid) + " " + std::to_string (uid) + " 1\n") ||
		    !write_text ("/proc/self/gid_map", std::to_string (gid) + " " + std::to_string (gid) + " 1\n")) {
			why = std::string ("cannot map the user into its namespace: ") + strerror (errno);
			return false;
		}
	}
	/* what is mounted here stays here */
	if (mount ("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
		why = std::string ("cannot make the mounts private: ") + strerror (errno);
		return false;
	}
	std::string const options = "size=" + std::to_string (kb) + "k,mode=0755";
	if (mount ("tmpfs", folder.c_str (), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str ()) != 0) {
		why = "cannot mount a tmpfs on " + folder + ": " + strerror (errno);
		return false;
	}
	return true;
}

long long
fill_disk (std::string const& folder)
{
	std::string const path = folder + "/" + filler_name;
	int const fd = open (path.c_str (), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	if (fd < 0) {
		return 0;
	}
	std::vector<char> block (64 * 1024, 'x');
	long long total = 0;
	// The size halves from 65536 down to 1 as writes are refused; the loop ends when not even one
	// byte goes in.
	for (size_t size = block.size (); size > 0;) {
		ssize_t const n = write (fd, block.data (), size);
		if (n > 0) {
			total += n;
		} else if (n < 0 && errno == EINTR) {
			continue;
		} else {
			/* the last bytes go in smaller pieces */
			size /= 2;
		}
	}
	fsync (fd);
	close (fd);
	return total;
}

void
free_disk (std::string const& folder)
{
	unlink ((folder + "/" + filler_name).c_str ());
}

} // namespace journey

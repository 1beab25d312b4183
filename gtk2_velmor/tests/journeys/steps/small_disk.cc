#include "small_disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace journey {

namespace {

const char* const filler_name = ".journey-filler";

/* the folder made read-only in place of a full file system ("" when it is one) */
std::string locked_folder;

/* `folder` and every folder in it, writable or not */
void
set_writable (std::string const& folder, bool writable)
{
	if (!writable) {
		chmod (folder.c_str (), 0555);
	}
	if (DIR* d = opendir (folder.c_str ())) {
		while (struct dirent* e = readdir (d)) {
			std::string const n = e->d_name;
			struct stat st;
			std::string const path = folder + "/" + n;
			if (n != "." && n != ".." && lstat (path.c_str (), &st) == 0 && S_ISDIR (st.st_mode)) {
				set_writable (path, writable);
			}
		}
		closedir (d);
	}
	if (writable) {
		chmod (folder.c_str (), 0755);
	}
}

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
	uid_t const uid = getuid ();
	gid_t const gid = getgid ();
	if (unshare (CLONE_NEWNS) != 0) {
		/* no right to mount here: a user namespace of our own gives it */
		if (unshare (CLONE_NEWUSER | CLONE_NEWNS) != 0) {
			why = std::string ("no mount namespace: ") + strerror (errno);
			return false;
		}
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

void
lock_instead_of_filling (std::string const& folder)
{
	locked_folder = folder;
}

std::string
full_disk_reason ()
{
	return strerror (locked_folder.empty () ? ENOSPC : EACCES);
}

long long
fill_disk (std::string const& folder, long long leave_free)
{
	if (!locked_folder.empty ()) {
		set_writable (folder, false);
		return 1;
	}
	std::string const path = folder + "/" + filler_name;
	int const fd = open (path.c_str (), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	if (fd < 0) {
		return 0;
	}
	std::vector<char> block (64 * 1024, 'x');
	long long total = 0;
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
	if (leave_free > 0) {
		/* what is to stay free given back, in the file system's own blocks */
		struct statvfs fs;
		if (fstatvfs (fd, &fs) == 0 && fs.f_frsize > 0) {
			long long const blocks = (leave_free + (long long) fs.f_frsize - 1) / (long long) fs.f_frsize;
			total = std::max (0LL, total - blocks * (long long) fs.f_frsize);
			ftruncate (fd, total);
			fsync (fd);
		}
	}
	close (fd);
	return total;
}

void
free_disk (std::string const& folder)
{
	if (!locked_folder.empty ()) {
		set_writable (folder, true);
		return;
	}
	unlink ((folder + "/" + filler_name).c_str ());
}

bool
make_read_only (std::string const& folder)
{
	if (!locked_folder.empty ()) {
		set_writable (folder, false);
		return true;
	}
	/* the folder mounted on itself, then that mount made read-only: files
	 * open for reading stay open, and every write there is refused */
	if (mount (folder.c_str (), folder.c_str (), nullptr, MS_BIND, nullptr) != 0) {
		return false;
	}
	if (mount (nullptr, folder.c_str (), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
		umount2 (folder.c_str (), MNT_DETACH);
		return false;
	}
	return true;
}

void
make_writable_again (std::string const& folder)
{
	if (!locked_folder.empty ()) {
		set_writable (folder, true);
		return;
	}
	umount2 (folder.c_str (), MNT_DETACH);
}

std::string
read_only_reason ()
{
	return strerror (locked_folder.empty () ? EROFS : EACCES);
}

} // namespace journey

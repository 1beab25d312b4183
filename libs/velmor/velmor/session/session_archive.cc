#include <archive.h>
#include <archive_entry.h>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "velmor/session/session_archive.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/util/utils.h"

using namespace VELMOR;

namespace {

/* An entry name is safe when it is relative and never climbs out. */
bool
entry_name_is_safe (std::string const& name)
{
	if (name.empty () || name[0] == '/' || name.find ('\\') != std::string::npos) {
		return false;
	}
	/* "C:" style roots */
	if (name.size () > 1 && name[1] == ':') {
		return false;
	}
	size_t start = 0;
	while (start <= name.size ()) {
		size_t slash = name.find ('/', start);
		const std::string part = name.substr (start, slash == std::string::npos ? std::string::npos : slash - start);
		if (part == "..") {
			return false;
		}
		if (slash == std::string::npos) break;
		start = slash + 1;
	}
	return true;
}

struct ArchiveReader {
	struct archive* a;
	ArchiveReader () : a (archive_read_new ())
	{
		archive_read_support_filter_all (a);
		archive_read_support_format_all (a);
	}
	~ArchiveReader () { archive_read_free (a); }
};

/* What an archive may unpack to under `target_dir`: the free space there (of the nearest
 * folder that exists), less a twentieth of it (at most 1 GiB) kept for the session's own
 * work once it is open. */
uint64_t
unpack_limit (std::string const& target_dir)
{
	std::string dir = target_dir.empty () ? std::string (".") : target_dir;
	struct statvfs vfs;
	while (statvfs (dir.c_str (), &vfs) != 0) {
		const std::string up = path_dirname (dir);
		if (up == dir || up.empty ()) {
			return 0;
		}
		dir = up;
	}
	const uint64_t avail = (uint64_t) vfs.f_bavail * (uint64_t) vfs.f_frsize;
	return avail - std::min<uint64_t> (avail / 20, 1ull << 30);
}

} // namespace

std::string
VELMOR::inflate_error (int e)
{
	switch (e) {
	case 0: return "No Error";
	case 1: return "File is not an archive";
	case -1: return "Archive could not be read";
	case -2: return "Archive holds a file that would be written outside the target folder";
	case -3: return "Archive does not contain a session";
	case -4: return "Target folder exists already";
	case -5: return "Failed to write a file of the archive";
	case -6: return "Archive holds a link, which a session archive never does";
	case -7: return "Archive holds a fifo, a device or a socket, which a session archive never does";
	case -8: return "Archive would unpack to more than the free space of the target folder allows";
	case -9: return "Target folder is a symbolic link, which an archive is never unpacked through";
	default: return "Unknown error";
	}
}

int
VELMOR::inflate_session (std::string const& zipfile, std::string const& target_dir, std::string& path, std::string& snapshot)
{
	/* first pass: everything must be safe before anything is written, and fit */
	std::string top;
	std::string state_file;
	const uint64_t room = unpack_limit (target_dir);
	uint64_t unpacked = 0;
	{
		ArchiveReader r;
		if (archive_read_open_filename (r.a, zipfile.c_str (), 16384) != ARCHIVE_OK) {
			return 1;
		}
		struct archive_entry* e;
		int n = 0;
		int res;
		while ((res = archive_read_next_header (r.a, &e)) == ARCHIVE_OK) {
			++n;
			const char* pn = archive_entry_pathname (e);
			const std::string name = pn ? pn : "";
			const mode_t type = archive_entry_filetype (e);
			if (!entry_name_is_safe (name)) {
				return -2;
			}
			/* links could point anywhere; devices and fifos have no place in a session */
			if (type == AE_IFLNK || archive_entry_hardlink (e) || archive_entry_symlink (e)) {
				return -6;
			}
			if (type != AE_IFREG && type != AE_IFDIR) {
				return -7;
			}
			/* each entry's size is in its header: a small archive claiming more than the
			 * disk can take is refused at the first such header, before a byte is written */
			if (type == AE_IFREG) {
				const uint64_t size = archive_entry_size_is_set (e) ? (uint64_t) std::max<la_int64_t> (0, archive_entry_size (e)) : 0;
				unpacked += size;
				if (size > room || unpacked > room) {
					return -8;
				}
			}
			const std::string first = name.substr (0, name.find ('/'));
			if (top.empty ()) {
				top = first;
			} else if (first != top) {
				/* a session archive holds one folder */
				return -3;
			}
			const std::string suf = statefile_suffix;
			if (type == AE_IFREG && name.size () > suf.size () && name.compare (name.size () - suf.size (), suf.size (), suf) == 0 &&
			    std::count (name.begin (), name.end (), '/') == 1) {
				state_file = name;
			}
		}
		if (res != ARCHIVE_EOF) {
			return n == 0 ? 1 : -1;
		}
		if (n == 0) {
			return 1;
		}
	}
	if (top.empty () || top == "." || state_file.empty ()) {
		return -3;
	}
	const std::string dest = path_join (target_dir, top);
	struct stat lst;
	if (lstat (dest.c_str (), &lst) == 0) {
		/* (a link there, even one to nothing, is something that exists) */
		return -4;
	}
	{
		/* the target (or the folder it names, with a slash at its end) is
		 * not a link to somewhere else: what is unpacked lands where named */
		std::string t = target_dir;
		while (t.size () > 1 && t.back () == '/') {
			t.pop_back ();
		}
		if (!t.empty () && lstat (t.c_str (), &lst) == 0 && S_ISLNK (lst.st_mode)) {
			return -9;
		}
	}
	if (!make_dirs (target_dir)) {
		return -5;
	}
	const std::string root = canonical_path (target_dir);

	/* second pass: unpack */
	ArchiveReader r;
	if (archive_read_open_filename (r.a, zipfile.c_str (), 16384) != ARCHIVE_OK) {
		return -1;
	}
	struct archive_entry* e;
	int ret = 0;
	while (archive_read_next_header (r.a, &e) == ARCHIVE_OK) {
		const std::string name = archive_entry_pathname (e);
		const std::string out = path_join (root, name);
		if (archive_entry_filetype (e) == AE_IFDIR) {
			if (!make_dirs (out)) {
				ret = -5;
				break;
			}
			continue;
		}
		if (!make_dirs (path_dirname (out))) {
			ret = -5;
			break;
		}
		/* the folder the file lands in must still be inside the target */
		const std::string real_dir = canonical_path (path_dirname (out));
		if (real_dir.compare (0, root.size (), root) != 0) {
			ret = -2;
			break;
		}
		int fd = open (out.c_str (), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
		if (fd < 0) {
			ret = -5;
			break;
		}
		if (archive_read_data_into_fd (r.a, fd) != ARCHIVE_OK) {
			close (fd);
			ret = -5;
			break;
		}
		close (fd);
	}
	if (ret) {
		remove_directory (dest);
		return ret;
	}
	path = dest;
	snapshot = basename_nosuffix (state_file);
	return 0;
}

int
VELMOR::inflate_demo_session (std::string const& archive, std::string const& target_dir)
{
	if (!file_exists (archive)) {
		return -1;
	}
	std::string path, snap;
	const int r = inflate_session (archive, target_dir, path, snap);
	if (r == -4) {
		return 1;
	}
	if (r == -3) {
		return -3;
	}
	if (r != 0) {
		return -2;
	}
	return 0;
}

/*
 * Helpers for paths, folder searches, copying, replacing and deleting files. The searches share
 * walk(), which visits a sorted listing and hands each entry to a callback, and they append to the
 * caller's result without clearing it. copy_file() and write_file_atomically() both write through
 * open_beside() and put_in_place(), so the target is replaced by a rename or stays as it was.
 * Those helpers pass the reason for a failure in errno, which is why it is saved around clean-up
 * calls.
 */
#include "zelt/file_utils.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <regex.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <vector>

#include "zelt/compose.h"
#include "zelt/strutils.h"
#include "zelt/transmitter.h"

namespace ZELT {

std::string
build_path(const std::string& dir, const std::string& name)
{
	// Joins with a single slash whichever side brings one: "a/" and "/b" give "a/b". A name with a
	// leading slash is still put under dir, so "/x" and "/y" give "/x/y".
	if (dir.empty()) {
		return name;
	}
	if (name.empty()) {
		return dir;
	}
	if (dir.back() == '/') {
		return name.front() == '/' ? dir + name.substr(1) : dir + name;
	}
	return name.front() == '/' ? dir + name : dir + "/" + name;
}

std::string
basename_nosuffix(const std::string& path)
{
	std::string::size_type slash = path.find_last_of('/');
	std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
	std::string::size_type dot = base.find_last_of('.');
	// A leading dot marks a hidden file, not a suffix, so ".profile" stays whole. Only the last
	// suffix goes: "a.tar.gz" becomes "a.tar".
	if (dot == std::string::npos || dot == 0) {
		return base;
	}
	return base.substr(0, dot);
}

bool
is_directory(const std::string& path)
{
	struct stat st;
	// stat() follows links, so a link to a folder counts as a folder; code that has to tell them
	// apart uses lstat().
	return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool
is_regular_file(const std::string& path)
{
	struct stat st;
	return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int64_t
file_size(const std::string& path)
{
	struct stat st;
	// The -1 keeps a file that can't be examined apart from an empty one.
	if (::stat(path.c_str(), &st) != 0) {
		return -1;
	}
	return static_cast<int64_t>(st.st_size);
}

namespace {

/* names in a folder, sorted; empty when it cannot be read */
std::vector<std::string>
list_folder(const std::string& dir)
{
	std::vector<std::string> names;
	DIR* d = ::opendir(dir.c_str());
	if (!d) {
		return names;
	}
	while (struct dirent* e = ::readdir(d)) {
		if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) {
			continue;
		}
		names.push_back(e->d_name);
	}
	::closedir(d);
	// readdir() promises no order, so sorting makes results repeatable. The listing is complete
	// before a caller acts on it, which lets callbacks add or remove files.
	std::sort(names.begin(), names.end());
	return names;
}

void
walk(const std::string& dir, bool recurse, const std::function<void(const std::string& path, const std::string& name, bool is_dir)>& f,
     int depth = 0)
{
	if (depth > 64) {
		return; /* loops of folder links */
	}
	for (auto const& name : list_folder(dir)) {
		std::string path = build_path(dir, name);
		bool d = is_directory(path);
		// A folder is reported before its contents. A link to a folder is reported with d true as
		// well, though it isn't entered.
		f(path, name, d);
		if (d && recurse) {
			struct stat lst;
			/* do not descend through links to folders */
			if (::lstat(path.c_str(), &lst) == 0 && !S_ISLNK(lst.st_mode)) {
				walk(path, recurse, f, depth + 1);
			}
		}
	}
}

/* Reads fd to its end (through interrupted reads), each chunk read handed to
 * take (bytes, count); false when a read fails or take returns false. */
template <class Take>
bool
read_chunks(int fd, Take take)
{
	char buf[65536];
	for (;;) {
		ssize_t n = ::read(fd, buf, sizeof(buf));
		if (n < 0 && errno == EINTR) {
			continue;
		}
		if (n < 0) {
			return false;
		}
		if (n == 0) {
			return true;
		}
		if (!take(buf, n)) {
			return false;
		}
	}
}

/* All of `n` bytes to `fd`; false (errno says why) when the file took less */
bool
write_all(int fd, const char* data, size_t n)
{
	size_t off = 0;
	while (off < n) {
		ssize_t w = ::write(fd, data + off, n - off);
		if (w < 0 && errno == EINTR) {
			continue;
		}
		if (w <= 0) {
			if (w == 0) {
				// write() gave 0 without setting errno, so a reason is supplied for callers that
				// report it.
				errno = ENOSPC;
			}
			return false;
		}
		off += static_cast<size_t>(w);
	}
	return true;
}

/* What is to take the place of `path` is written to a temporary file beside
 * it (the same file system, so that a rename puts it there whole), opened
 * here with `mode`: its descriptor, or -1 (errno says why). */
/* the process's file-creation mask, read without changing it (umask () would,
 * for a moment, for every thread) */
mode_t
current_umask()
{
	FILE* f = ::fopen("/proc/self/status", "re");
	// Used when /proc can't be read or has no such line.
	mode_t m = 022;
	if (f) {
		char line[256];
		while (::fgets(line, sizeof(line), f)) {
			unsigned int v;
			if (::sscanf(line, "Umask: %o", &v) == 1) {
				m = static_cast<mode_t>(v & 0777);
				break;
			}
		}
		::fclose(f);
	}
	return m;
}

int
open_beside(const std::string& path, mode_t mode, std::string& tmp)
{
	// mkostemp() replaces the X's in place, hence the writable, zero-terminated copy. It creates
	// the file for the owner alone, and fchmod() then sets mode exactly, without the umask; a
	// caller that wants the umask applied takes it off beforehand.
	std::string tmpl = path + ".tmp-XXXXXX";
	std::vector<char> buf(tmpl.begin(), tmpl.end());
	buf.push_back('\0');
	int fd = ::mkostemp(buf.data(), O_CLOEXEC);
	if (fd < 0) {
		return -1;
	}
	tmp = buf.data();
	::fchmod(fd, mode);
	return fd;
}

/* The temporary file of open_beside, written (`written` says whether whole),
 * on the disk, closed and renamed over `path`; false when any of that
 * failed (errno says why), and the temporary file is gone, `path` as it was. */
bool
put_in_place(int fd, bool written, const std::string& tmp, const std::string& path)
{
	bool ok = written;
	// Taken on entry because a failed write left its reason in errno, and the calls below could
	// overwrite it.
	int saved_errno = errno;
	// The data must reach the disk before the rename, or a crash could leave the new name on
	// incomplete contents.
	if (ok && ::fsync(fd) != 0) {
		ok = false;
		saved_errno = errno;
	}
	// Closes fd even after a failed write, so callers must not close it again.
	if (::close(fd) != 0 && ok) {
		ok = false;
		saved_errno = errno;
	}
	if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
		ok = false;
		saved_errno = errno;
	}
	if (!ok) {
		::unlink(tmp.c_str());
		errno = saved_errno;
	}
	return ok;
}

} // namespace

bool
find_file(const Searchpath& sp, const std::string& filename, std::string& result)
{
	// The first folder that has the name wins, so the order of the search path matters. result is
	// left alone when nothing is found.
	for (auto const& dir : sp) {
		std::string p = build_path(dir, filename);
		if (::access(p.c_str(), F_OK) == 0) {
			result = p;
			return true;
		}
	}
	return false;
}

void
find_files_matching_pattern(std::vector<std::string>& result, const Searchpath& sp, const std::string& pattern)
{
	for (auto const& dir : sp) {
		walk(dir, false, [&](const std::string& path, const std::string& name, bool d) {
			if (!d && fnmatch(pattern.c_str(), name.c_str(), 0) == 0) {
				result.push_back(path);
			}
		});
	}
}

void
find_files_matching_regex(std::vector<std::string>& result, const Searchpath& sp, const std::string& regexp, bool recurse)
{
	regex_t re;
	// The expression may match anywhere in the name unless it is anchored: "wav" also finds
	// "wave.txt". A failed regcomp() leaves nothing to free, so returning early is fine.
	if (regcomp(&re, regexp.c_str(), REG_EXTENDED | REG_NOSUB) != 0) {
		ZELT::error << string_compose("invalid file name pattern \"%1\"", regexp) << endmsg;
		return;
	}
	for (auto const& dir : sp) {
		walk(dir, recurse, [&](const std::string& path, const std::string& name, bool d) {
			if (!d && regexec(&re, name.c_str(), 0, nullptr, 0) == 0) {
				result.push_back(path);
			}
		});
	}
	regfree(&re);
}

void
find_files_matching_filter(std::vector<std::string>& result, const Searchpath& sp,
                           const std::function<bool(const std::string&)>& filter, bool match_fullpath, bool return_fullpath,
                           bool recurse)
{
	for (auto const& dir : sp) {
		walk(dir, recurse, [&](const std::string& path, const std::string& name, bool d) {
			if (d) {
				return;
			}
			// An empty std::function accepts every file. What the filter sees and what is returned
			// are chosen separately, so it can judge full paths while bare names are collected.
			if (!filter || filter(match_fullpath ? path : name)) {
				result.push_back(return_fullpath ? path : name);
			}
		});
	}
}

void
get_paths(std::vector<std::string>& result, const Searchpath& sp, bool files_only, bool recurse)
{
	for (auto const& dir : sp) {
		walk(dir, recurse, [&](const std::string& path, const std::string&, bool d) {
			if (!d || !files_only) {
				result.push_back(path);
			}
		});
	}
}

void
get_files(std::vector<std::string>& result, const Searchpath& sp)
{
	get_paths(result, sp, true, false);
}

bool
copy_file(const std::string& from_path, const std::string& to_path, std::string* why)
{
	auto fail = [&](std::string const& reason) {
		// Building or sending the message may change errno, and callers can still read it after
		// copy_file() returns false.
		const int saved_errno = errno;
		if (why) {
			*why = reason;
		} else {
			ZELT::error << reason << endmsg;
		}
		errno = saved_errno;
		return false;
	};
	int in = ::open(from_path.c_str(), O_RDONLY | O_CLOEXEC);
	if (in < 0) {
		return fail(string_compose("cannot copy %1: %2", from_path, strerror(errno)));
	}
	struct stat st;
	if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
		::close(in);
		errno = EINVAL;
		return fail(string_compose("cannot copy %1: not a file", from_path));
	}
	// For example, a source mode of 04775 with umask 022 gives 0775 & ~022 = 0755.
	std::string tmp;
	/* a copy is a new file of ours: the user's umask applies, and no
	 * set-user-id, set-group-id or sticky bit comes along */
	int out = open_beside(to_path, st.st_mode & 0777 & ~current_umask(), tmp);
	if (out < 0) {
		const int saved_errno = errno;
		::close(in);
		errno = saved_errno;
		return fail(string_compose("cannot copy %1 to %2: %3", from_path, to_path, strerror(errno)));
	}
	const bool copied = read_chunks(in, [out](const char* buf, ssize_t n) { return write_all(out, buf, static_cast<size_t>(n)); });
	const int saved_errno = errno;
	::close(in);
	// put_in_place() takes the reason for a failed copy from errno, which close() may have
	// changed.
	errno = saved_errno;
	if (!put_in_place(out, copied, tmp, to_path)) {
		return fail(string_compose("cannot copy %1 to %2: %3", from_path, to_path, strerror(errno)));
	}
	return true;
}

void
copy_files(const std::string& from_path, const std::string& to_dir)
{
	walk(from_path, false, [&](const std::string& path, const std::string& name, bool d) {
		if (!d) {
			// A file that fails is reported by copy_file() and the rest are still copied; the
			// caller gets no result.
			copy_file(path, build_path(to_dir, name));
		}
	});
}

bool
copy_recurse(const std::string& from_path, const std::string& to_dir, bool preserve_timestamps)
{
	if (!make_directories(to_dir)) {
		return false;
	}
	bool ok = true;
	for (auto const& name : list_folder(from_path)) {
		std::string src = build_path(from_path, name);
		std::string dst = build_path(to_dir, name);
		struct stat lst;
		if (::lstat(src.c_str(), &lst) != 0 || S_ISLNK(lst.st_mode)) {
			continue; /* links are not followed */
		}
		if (S_ISDIR(lst.st_mode)) {
			// The call stands before "&& ok" so that the subfolder is copied even when something
			// failed earlier.
			ok = copy_recurse(src, dst, preserve_timestamps) && ok;
		} else if (S_ISREG(lst.st_mode)) {
			if (!copy_file(src, dst)) {
				ok = false;
				continue;
			}
			// Has to follow the copy, since the new file carries the time at which it was written.
			if (preserve_timestamps) {
				struct timespec times[2] = {lst.st_atim, lst.st_mtim};
				::utimensat(AT_FDCWD, dst.c_str(), times, 0);
			}
		}
	}
	return ok;
}

bool
hard_link(const std::string& existing_file, const std::string& new_link)
{
	// Fails when new_link already exists or lies on another file system.
	return ::link(existing_file.c_str(), new_link.c_str()) == 0;
}

bool
write_file_atomically(const std::string& path, const std::string& contents)
{
	/* keep the mode of a file being replaced; new files get rw-r--r-- */
	struct stat st;
	mode_t mode = (::stat(path.c_str(), &st) == 0) ? (st.st_mode & 07777) : 0644;
	std::string tmp;
	int fd = open_beside(path, mode, tmp);
	// write_all() runs while the arguments are evaluated, so put_in_place() finds its errno. When
	// fd is negative nothing is written and the reason from open_beside() is reported.
	if (fd < 0 || !put_in_place(fd, write_all(fd, contents.data(), contents.size()), tmp, path)) {
		ZELT::error << string_compose("cannot write %1: %2", path, strerror(errno)) << endmsg;
		return false;
	}
	return true;
}

bool
read_file(const std::string& path, std::string& contents, size_t max_bytes)
{
	int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if (fd < 0) {
		return false;
	}
	std::string s;
	const bool ok = read_chunks(fd, [&s, max_bytes](const char* buf, ssize_t n) {
		s.append(buf, static_cast<size_t>(n));
		// Checked after each chunk: a file of exactly max_bytes passes, one byte more fails, and
		// no more than one 64 KiB chunk is held beyond the limit. contents changes only on
		// success.
		return s.size() <= max_bytes;
	});
	::close(fd);
	if (ok) {
		contents.swap(s);
	}
	return ok;
}

namespace {

/* removes everything inside the open folder dfd; never follows links */
bool
remove_inside(int dfd, int depth)
{
	if (depth > 256) {
		return false;
	}
	DIR* d = ::fdopendir(dfd);
	if (!d) {
		::close(dfd);
		return false;
	}
	// All names are read before anything is deleted, because changing a folder during readdir()
	// may make it skip entries.
	std::vector<std::string> names;
	while (struct dirent* e = ::readdir(d)) {
		if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) {
			continue;
		}
		names.push_back(e->d_name);
	}
	bool ok = true;
	for (auto const& n : names) {
		struct stat st;
		if (::fstatat(dfd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
			ok = false;
			continue;
		}
		if (S_ISDIR(st.st_mode)) {
			// Opened relative to dfd, so the walk stays in the folder it opened even if the path
			// is renamed. O_NOFOLLOW makes the open fail if the name has become a link since
			// fstatat().
			int sub = ::openat(dfd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
			if (sub < 0 || !remove_inside(sub, depth + 1)) {
				ok = false;
				// One failure doesn't stop the loop: whatever else can be removed goes, and the
				// false result reaches the top.
				continue;
			}
			if (::unlinkat(dfd, n.c_str(), AT_REMOVEDIR) != 0) {
				ok = false;
			}
		} else if (::unlinkat(dfd, n.c_str(), 0) != 0) {
			ok = false;
		}
	}
	::closedir(d); /* closes dfd */
	return ok;
}

} // namespace

bool
remove_directory(const std::string& dir, const std::string& confine_to)
{
	if (dir.empty()) {
		return false;
	}
	std::string cdir = canonical_path(dir);
	// The checks use the resolved path, so "x/.." or a doubled slash can't hide that the root or
	// the confining folder is meant.
	if (cdir == "/" || cdir.empty()) {
		ZELT::error << string_compose("refusing to remove %1", dir) << endmsg;
		return false;
	}
	if (!confine_to.empty()) {
		std::string cbase = canonical_path(confine_to);
		// The folder confine_to itself is refused as well, because path_is_within() counts equal
		// paths as inside.
		if (cdir == cbase || !path_is_within(cbase, cdir)) {
			ZELT::error << string_compose("refusing to remove %1: it is not inside %2", dir, confine_to) << endmsg;
			return false;
		}
	}
	struct stat lst;
	if (::lstat(dir.c_str(), &lst) != 0) {
		return false;
	}
	if (S_ISLNK(lst.st_mode)) {
		/* a link to a folder: remove the link only */
		return ::unlink(dir.c_str()) == 0;
	}
	if (!S_ISDIR(lst.st_mode)) {
		return false;
	}
	int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
	if (dfd < 0) {
		return false;
	}
	bool ok = remove_inside(dfd, 0);
	if (::rmdir(dir.c_str()) != 0) {
		ok = false;
	}
	if (!ok) {
		ZELT::error << string_compose("could not remove all of %1", dir) << endmsg;
	}
	return ok;
}

int
clear_directory(const std::string& dir, size_t* size, std::vector<std::string>* removed)
{
	int ret = 0;
	size_t total = 0;
	for (auto const& name : list_folder(dir)) {
		std::string p = build_path(dir, name);
		struct stat st;
		// Subfolders stay untouched. lstat() looks at a link itself, so the link is deleted and
		// its own size counted, not its target's.
		if (::lstat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
			continue;
		}
		if (::unlink(p.c_str()) != 0) {
			ret = -1;
			continue;
		}
		// Only files really deleted count towards the size and the list, even when others failed
		// and the result is -1.
		total += static_cast<size_t>(st.st_size);
		if (removed) {
			removed->push_back(p);
		}
	}
	if (size) {
		*size = total;
	}
	return ret;
}

std::string
canonical_path(const std::string& path)
{
	char* r = ::realpath(path.c_str(), nullptr);
	if (!r) {
		/* a path that does not exist (yet): resolve its folder and keep the name */
		std::string::size_type slash = path.find_last_of('/');
		// With /link pointing to /real, a missing "/link/new" gives "/real/new". If the folder is
		// missing too, the path comes back unchanged.
		if (slash != std::string::npos && slash > 0) {
			char* pr = ::realpath(path.substr(0, slash).c_str(), nullptr);
			if (pr) {
				std::string s = build_path(pr, path.substr(slash + 1));
				free(pr);
				return s;
			}
		}
		return path;
	}
	std::string s(r);
	free(r);
	return s;
}

bool
path_is_within(const std::string& folder, const std::string& path)
{
	std::string f = canonical_path(folder);
	std::string p = canonical_path(path);
	if (f.empty() || p.empty()) {
		return false;
	}
	if (p == f) {
		return true;
	}
	if (f == "/") {
		return p.front() == '/';
	}
	// The slash check keeps siblings apart: "/a/bc" begins with "/a/b" but isn't inside it.
	return p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/';
}

bool
exists_and_writable(const std::string& path)
{
	struct stat st;
	if (::stat(path.c_str(), &st) != 0) {
		return false;
	}
	return ::access(path.c_str(), W_OK) == 0;
}

std::vector<std::string>
parse_path(const std::string& path, bool check_if_exists)
{
	std::vector<std::string> result;
	std::vector<std::string> parts;
	// Split before variables are expanded, so a colon in a variable's value doesn't start another
	// entry.
	tokenize(path, ":", parts, true);
	for (auto p : parts) {
		if (!p.empty() && p[0] == '~' && (p.size() == 1 || p[1] == '/')) {
			const char* home = getenv("HOME");
			p = std::string(home ? home : "") + p.substr(1);
		}
		/* $VAR and ${VAR} */
		std::string out;
		for (size_t i = 0; i < p.size(); ++i) {
			if (p[i] != '$') {
				out += p[i];
				continue;
			}
			std::string name;
			size_t j = i + 1;
			if (j < p.size() && p[j] == '{') {
				size_t close = p.find('}', j);
				if (close == std::string::npos) {
					// Without a closing brace the dollar sign is kept and the rest is copied as
					// plain text.
					out += p[i];
					continue;
				}
				name = p.substr(j + 1, close - j - 1);
				i = close;
			} else {
				while (j < p.size() && (isalnum(static_cast<unsigned char>(p[j])) || p[j] == '_')) {
					name += p[j++];
				}
				// Stops on the last character of the name, as the loop's ++i moves past it; "$A/b"
				// goes on at the slash. An unset variable adds nothing.
				i = j - 1;
			}
			const char* v = name.empty() ? nullptr : getenv(name.c_str());
			if (v) {
				out += v;
			}
		}
		if (check_if_exists && !is_directory(out)) {
			continue;
		}
		result.push_back(out);
	}
	return result;
}

bool
make_directories(const std::string& dir, int mode)
{
	if (dir.empty()) {
		return false;
	}
	if (is_directory(dir)) {
		return true;
	}
	std::string::size_type pos = 0;
	for (;;) {
		// Starting at pos + 1 passes over a leading slash: "/a/b" gives "/a" and then, with pos at
		// npos, the whole path.
		pos = dir.find('/', pos + 1);
		std::string part = dir.substr(0, pos);
		if (!part.empty() && !is_directory(part)) {
			// EEXIST is accepted because another process may have made the folder since the check;
			// the final is_directory() settles whether it really is one.
			if (::mkdir(part.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) {
				return false;
			}
		}
		if (pos == std::string::npos) {
			break;
		}
	}
	return is_directory(dir);
}

std::string
make_temporary_directory(const std::string& prefix, const std::string& base)
{
	std::string b = base;
	if (b.empty()) {
		const char* t = getenv("TMPDIR");
		b = (t && *t) ? t : "/tmp";
	}
	std::string tmpl = build_path(b, (prefix.empty() ? std::string("zelt") : prefix) + "-XXXXXX");
	std::vector<char> buf(tmpl.begin(), tmpl.end());
	buf.push_back('\0');
	// mkdtemp() makes the folder for the owner alone. An empty string reports failure, and
	// deleting the folder is left to the caller.
	if (!::mkdtemp(buf.data())) {
		return std::string();
	}
	return buf.data();
}

} // namespace ZELT

namespace ZELT {

std::string
poor_mans_glob(const std::string& path)
{
	// Only "~" alone or "~/" at the start is replaced; "~name" and wildcards are returned as they
	// are.
	if (!path.empty() && path[0] == '~' && (path.size() == 1 || path[1] == '/')) {
		const char* home = getenv("HOME");
		return std::string(home ? home : "") + path.substr(1);
	}
	return path;
}

namespace {
size_t
utf8_length(const std::string& s)
{
	size_t n = 0;
	for (unsigned char c : s) {
		// Bytes of the form 10xxxxxx continue a character, so counting the others counts
		// characters: the two bytes c3 a9 count as one.
		if ((c & 0xc0) != 0x80) {
			++n;
		}
	}
	return n;
}

/* the last @p chars characters of @p s */
std::string
utf8_tail(const std::string& s, size_t chars)
{
	size_t n = 0;
	size_t i = s.size();
	while (i > 0 && n < chars) {
		--i;
		// Going backwards, a character is complete when its first byte is reached, so the cut
		// never falls inside one.
		if ((static_cast<unsigned char>(s[i]) & 0xc0) != 0x80) {
			++n;
		}
	}
	return s.substr(i);
}
} // namespace

std::string
short_path(const std::string& path, std::string::size_type target_characters)
{
	if (utf8_length(path) <= target_characters) {
		return path;
	}
	// No room for the three dots and a character besides, so the bare end of the path is returned.
	if (target_characters <= 3) {
		return utf8_tail(path, target_characters);
	}
	size_t room = target_characters - 3;
	/* whole trailing path parts that fit */
	std::string::size_type slash = std::string::npos;
	std::string::size_type pos = path.size();
	// Adds one path part at a time from the end. "/home/u/music/take.wav" with a target of 18
	// leaves room for 15: "/take.wav" has 9 and "/music/take.wav" 15, but "/u/music/take.wav" has
	// 17, so the result is ".../music/take.wav".
	while ((pos = path.find_last_of('/', pos == 0 ? 0 : pos - 1)) != std::string::npos) {
		if (utf8_length(path.substr(pos)) > room) {
			break;
		}
		slash = pos;
		if (pos == 0) {
			break;
		}
	}
	if (slash != std::string::npos) {
		return "..." + path.substr(slash);
	}
	// Even the last part is too long, so it is cut in the middle of the name.
	return "..." + utf8_tail(path, room);
}

} // namespace ZELT

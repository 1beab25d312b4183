/*
 * Makes names fit for files, URIs and ports, counts names up, takes paths apart, copies, writes,
 * hashes and removes files, and turns tagged time values into text and back. The functions build
 * on each other: basename_nosuffix rests on path_basename, the region-name functions rest on both,
 * and copy_recurse goes through make_dirs, path_join and copy_file. The only state kept between
 * calls is the table of locks in write_file_atomically. Failure comes back as a value, which is
 * false, -1, an empty string, a null pointer or the unchanged input, depending on the function.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <limits.h>
#include <stdlib.h>
#include <ftw.h>
#include <map>
#include <memory>
#include <mutex>

#include "velmor/util/utils.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/util/types.h"
#include "zelt/file_utils.h"
#include "zelt/string_convert.h"

using namespace VELMOR;

std::string
VELMOR::legalize_for_path (std::string const& str)
{
	/* "/" separates folders and "\\" does elsewhere; both become "_" */
	std::string r = str;
	for (auto& c : r) {
		if (c == '/' || c == '\\') c = '_';
	}
	return r;
}

std::string
VELMOR::legalize_for_universal_path (std::string const& str)
{
	std::string r = str;
	for (auto& c : r) {
		// The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative
		// there, compare as less than 0x20 and be replaced.
		if (strchr ("<>:\"/\\|?*", c) || (unsigned char) c < 0x20) c = '_';
	}
	return r;
}

std::string
VELMOR::legalize_for_uri (std::string const& str)
{
	std::string r = str;
	for (auto& c : r) {
		// A space may not stand in a URI and "#" would begin its fragment, so both join the set
		// used for universal paths.
		if (strchr ("<>:\"/\\|?* #", c) || (unsigned char) c < 0x20) c = '_';
	}
	return r;
}

std::string
VELMOR::legalize_for_path_2X (std::string const& str)
{
	std::string r;
	for (char c : str) {
		// This list names what is kept, not what is replaced. Bytes from 0x80 up pass, so UTF-8
		// letters stay whole; "Kick #1/a" becomes "Kick _1_a".
		if (isalnum ((unsigned char) c) || strchr ("-_.+,()[] ", c) || (unsigned char) c >= 0x80) {
			r += c;
		} else {
			r += '_';
		}
	}
	return r;
}

std::string
VELMOR::legalize_io_name (std::string const& str)
{
	/* port names may not hold ':' (the client separator) */
	std::string r = str;
	for (auto& c : r) {
		if (c == ':') c = '-';
		else if ((unsigned char) c < 0x20) c = ' ';
	}
	return r;
}

int
VELMOR::cmp_nocase (std::string const& a, std::string const& b)
{
	return strcasecmp (a.c_str (), b.c_str ());
}

int
VELMOR::cmp_nocase_utf8 (std::string const& a, std::string const& b)
{
	/* ASCII letters fold; other bytes compare as they are (stable and locale independent) */
	const size_t n = std::min (a.size (), b.size ());
	for (size_t i = 0; i < n; ++i) {
		// Unsigned, so that bytes of 0x80 and above sort after ASCII whether or not char is
		// signed.
		unsigned char ca = a[i], cb = b[i];
		if (ca < 0x80) ca = tolower (ca);
		if (cb < 0x80) cb = tolower (cb);
		if (ca != cb) return ca < cb ? -1 : 1;
	}
	// Equal as far as the shorter one goes: the shorter sorts first, so "Kick" comes before "kick
	// 2".
	return a.size () == b.size () ? 0 : (a.size () < b.size () ? -1 : 1);
}

// Counts up only when everything after the last delimiter is digits. With '.', "take.9" gives
// "take.10", while "take", "take." and "take.1b" get a new ".1" at the end.
std::string
VELMOR::bump_name_once (std::string const& name, char delimiter)
{
	const std::string::size_type delim = name.find_last_of (delimiter);
	if (delim == std::string::npos || delim + 1 >= name.size ()) {
		return name + delimiter + "1";
	}
	const std::string tail = name.substr (delim + 1);
	if (tail.find_first_not_of ("0123456789") != std::string::npos) {
		return name + delimiter + "1";
	}
	long v = strtol (tail.c_str (), nullptr, 10);
	// The number is written afresh, without leading zeros: "take.007" becomes "take.8".
	return name.substr (0, delim + 1) + std::to_string (v + 1);
}

std::string
VELMOR::bump_name_number (std::string const& name)
{
	// Walks back over the trailing digits, so pos ends at the first of them: 4 for "Bass12", which
	// gives "Bass13". If it has not moved, there is no number to raise.
	size_t pos = name.size ();
	while (pos > 0 && isdigit ((unsigned char) name[pos - 1])) --pos;
	if (pos == name.size ()) {
		return name + "1";
	}
	const long v = strtol (name.c_str () + pos, nullptr, 10);
	return name.substr (0, pos) + std::to_string (v + 1);
}

// Adds one as in a number whose digits are A to Z, carrying leftwards: "AY" gives "AZ", "AZ" gives
// "BA".
std::string
VELMOR::bump_name_abc (std::string const& s)
{
	if (s.empty ()) {
		return "A";
	}
	std::string r = s;
	int i = (int) r.size () - 1;
	while (i >= 0) {
		if (r[i] < 'A' || r[i] > 'Z') {
			// Some character is not a capital, so the name cannot be counted. The untouched s is
			// used because r may already hold carried letters: "aZ" gives "aZA".
			return s + "A";
		}
		if (r[i] != 'Z') {
			++r[i];
			return r;
		}
		r[i] = 'A';
		--i;
	}
	// The carry ran off the left end, which means every letter was Z and is now A: "ZZ" gives
	// "AAA".
	return "A" + r;
}

std::string
VELMOR::region_name_from_path (std::string path, bool strip_channels, bool add_channel_suffix, uint32_t total, uint32_t this_one)
{
	path = basename_nosuffix (path);
	if (strip_channels) {
		/* "name%L", "name%R", "name-L", "name-R" */
		const size_t len = path.size ();
		// The length test leaves at least two characters of name, so "ab%L" is cut to "ab" but
		// "a%L" stays whole.
		if (len > 3 && (path[len - 2] == '%' || path[len - 2] == '-') && (path[len - 1] == 'L' || path[len - 1] == 'R')) {
			path = path.substr (0, len - 2);
		}
	}
	if (add_channel_suffix && total > 1) {
		path += '%';
		// Two channels are told apart as L and R, more by letters from 'a': for "drums", this_one
		// 1 gives "drums%R" of 2 but "drums%b" of 4. this_one counts from 0.
		if (total > 2) {
			path += (char) ('a' + this_one);
		} else {
			path += this_one == 0 ? 'L' : 'R';
		}
	}
	return path;
}

// Uses the same test for a channel ending as region_name_from_path, so the two should change
// together. pair_base is written only when the result is true.
bool
VELMOR::path_is_paired (std::string path, std::string& pair_base)
{
	path = basename_nosuffix (path);
	const size_t len = path.size ();
	if (len > 3 && (path[len - 2] == '%' || path[len - 2] == '-') && (path[len - 1] == 'L' || path[len - 1] == 'R')) {
		pair_base = path.substr (0, len - 2);
		return true;
	}
	return false;
}

// Searches depth first, a node before its children and each child's whole subtree before the next
// child. The result points into the caller's tree, whose const is cast away, so it lives no longer
// than that node.
XMLNode*
VELMOR::find_named_node (XMLNode const& node, std::string const& name)
{
	if (node.name () == name) {
		return const_cast<XMLNode*> (&node);
	}
	for (auto c : node.children ()) {
		XMLNode* r = find_named_node (*c, name);
		if (r) return r;
	}
	return nullptr;
}

bool
VELMOR::file_exists (std::string const& path)
{
	struct stat st;
	// stat follows symbolic links, so a link whose target is gone counts as not existing.
	return stat (path.c_str (), &st) == 0;
}

bool
VELMOR::dir_exists (std::string const& path)
{
	struct stat st;
	return stat (path.c_str (), &st) == 0 && S_ISDIR (st.st_mode);
}

bool
VELMOR::make_dirs (std::string const& path)
{
	if (path.empty ()) return false;
	if (dir_exists (path)) return true;
	std::string cur;
	std::stringstream ss (path);
	std::string part;
	if (path[0] == '/') cur = "/";
	while (std::getline (ss, part, '/')) {
		if (part.empty ()) continue;
		cur += part;
		// EEXIST is let through because someone else may create the folder between the test and
		// mkdir. If a plain file has the name instead, the next mkdir or the final dir_exists
		// fails.
		if (!dir_exists (cur) && mkdir (cur.c_str (), 0755) != 0 && errno != EEXIST) {
			return false;
		}
		cur += "/";
	}
	return dir_exists (path);
}

std::string
VELMOR::path_join (std::string const& a, std::string const& b)
{
	if (a.empty ()) return b;
	if (b.empty ()) return a;
	if (a.back () == '/') return a + b;
	return a + "/" + b;
}

// Cuts at the last slash without dropping trailing ones: "/a/b" gives "/a", but "/a/b/" gives
// "/a/b". path_basename does drop them and gives "b" for both.
std::string
VELMOR::path_dirname (std::string const& path)
{
	const std::string::size_type s = path.find_last_of ('/');
	if (s == std::string::npos) return ".";
	if (s == 0) return "/";
	return path.substr (0, s);
}

std::string
VELMOR::path_basename (std::string const& path)
{
	std::string p = path;
	while (p.size () > 1 && p.back () == '/') p.pop_back ();
	const std::string::size_type s = p.find_last_of ('/');
	return s == std::string::npos ? p : p.substr (s + 1);
}

std::string
VELMOR::basename_nosuffix (std::string const& path)
{
	std::string b = path_basename (path);
	const std::string::size_type dot = b.find_last_of ('.');
	// A dot in first place starts a hidden file's name and is no suffix: ".translate" stays whole,
	// "mix.tar.gz" gives "mix.tar".
	if (dot != std::string::npos && dot > 0) {
		b = b.substr (0, dot);
	}
	return b;
}

std::string
VELMOR::canonical_path (std::string const& path)
{
	char buf[PATH_MAX];
	// realpath fails for a path that does not exist, and the caller then gets the path as it was
	// given.
	if (realpath (path.c_str (), buf)) {
		return buf;
	}
	return path;
}

std::string
VELMOR::expand_tilde (std::string const& path)
{
	if (path.empty () || path[0] != '~') return path;
	const char* home = getenv ("HOME");
	if (!home) return path;
	if (path.size () == 1) return home;
	if (path[1] == '/') return std::string (home) + path.substr (1);
	// "~name", another user's home folder, is not looked up.
	return path;
}

bool
VELMOR::copy_file (std::string const& from, std::string const& to)
{
	/* quietly: the caller says what failed, errno why (the file system's reason) */
	std::string why;
	return ZELT::copy_file (from, to, &why);
}

int
VELMOR::copy_recurse (std::string const& from, std::string const& to)
{
	struct stat st;
	// lstat, not stat: a link is seen as a link and skipped, so one that points back up the tree
	// cannot make the recursion endless.
	if (lstat (from.c_str (), &st)) return -1;
	if (S_ISDIR (st.st_mode)) {
		if (!make_dirs (to)) return -1;
		DIR* d = opendir (from.c_str ());
		if (!d) return -1;
		int ret = 0;
		while (struct dirent* e = readdir (d)) {
			if (!strcmp (e->d_name, ".") || !strcmp (e->d_name, "..")) continue;
			// One failed entry does not stop the others; the rest is still copied and the result
			// says -1.
			if (copy_recurse (path_join (from, e->d_name), path_join (to, e->d_name))) ret = -1;
		}
		closedir (d);
		return ret;
	}
	if (S_ISREG (st.st_mode)) {
		return copy_file (from, to) ? 0 : -1;
	}
	/* links and special files are not copied */
	return 0;
}

namespace {
int
rm_entry (const char* p, const struct stat*, int, struct FTW*)
{
	// A result other than 0 ends the walk, and nftw hands it on to remove_directory's caller.
	return remove (p);
}
} // namespace

int
VELMOR::remove_directory (std::string const& path)
{
	if (!dir_exists (path)) return -1;
	// FTW_DEPTH visits a folder after its contents, since remove fails on one that is not empty.
	// FTW_PHYS keeps the walk from following links, so a link is removed and its target stays. 16
	// limits the descriptors held open at a time.
	return nftw (path.c_str (), rm_entry, 16, FTW_DEPTH | FTW_PHYS);
}

bool
VELMOR::write_file_atomically (std::string const& path, std::string const& text, std::string* error, unsigned int mode)
{
	/* Two threads may write one file at once (a save from the window while
	 * the butler writes the running take's pending state): they share the
	 * temporary file, so each waits for the other, or the file that takes
	 * the old one's place could hold parts of both. */
	/* (never destroyed: a thread may still write while the program exits) */
	static std::mutex& writers_lock = *new std::mutex;
	static std::map<std::string, std::weak_ptr<std::mutex>>& writers = *new std::map<std::string, std::weak_ptr<std::mutex>>;
	// Declared ahead of one_writer, so the guard unlocks before this reference goes; the table
	// holds only weak ones, and the mutex may die with the last shared one.
	std::shared_ptr<std::mutex> mine;
	{
		std::lock_guard<std::mutex> lm (writers_lock);
		// Entries whose writers have all finished are dropped here, which keeps the table from
		// growing with each new path. The table's lock is released before the wait below, so a
		// slow write holds up only writers of the same path.
		for (auto i = writers.begin (); i != writers.end ();) {
			i = i->second.expired () ? writers.erase (i) : std::next (i);
		}
		std::weak_ptr<std::mutex>& w = writers[path];
		mine = w.lock ();
		if (!mine) {
			mine = std::make_shared<std::mutex> ();
			w = mine;
		}
	}
	std::lock_guard<std::mutex> one_writer (*mine);

	const std::string tmp = path + temp_suffix;
	// O_NOFOLLOW makes the open fail if a symbolic link stands at the temporary name, rather than
	// emptying the file it points to.
	int fd = open (tmp.c_str (), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, (mode_t) (mode & 0777));
	if (fd < 0) {
		if (error) *error = "cannot create " + tmp + ": " + strerror (errno);
		return false;
	}
	/* one left by a write cut short keeps the mode it was made with: narrow it */
	if (mode != 0644) {
		fchmod (fd, (mode_t) (mode & 0777));
	}
	size_t off = 0;
	while (off < text.size ()) {
		// write may take fewer bytes than asked, so off moves by what it took and the loop goes on
		// from there. A signal before the first byte gives EINTR and a new try.
		const ssize_t w = write (fd, text.data () + off, text.size () - off);
		if (w < 0) {
			if (errno == EINTR) continue;
			if (error) *error = "cannot write " + tmp + ": " + strerror (errno);
			close (fd);
			unlink (tmp.c_str ());
			return false;
		}
		off += w;
	}
	/* on the disk before it takes the old file's place */
	if (fsync (fd) != 0 || close (fd) != 0) {
		if (error) *error = "cannot write " + tmp + ": " + strerror (errno);
		unlink (tmp.c_str ());
		return false;
	}
	// Both names are in one folder, hence on one file system, where rename swaps the file in a
	// single step: a reader opens either the old text or the new.
	if (rename (tmp.c_str (), path.c_str ()) != 0) {
		if (error) *error = "cannot replace " + path + ": " + strerror (errno);
		unlink (tmp.c_str ());
		return false;
	}
	return true;
}

std::string
VELMOR::maybe_clean_pipewire_midi_port_name (std::string const& n)
{
	/* "Midi-Bridge:Device Name (capture): [1] Port" -> "Device Name Port" */
	std::string r = n;
	const std::string prefix = "Midi-Bridge:";
	if (r.compare (0, prefix.size (), prefix) == 0) {
		r = r.substr (prefix.size ());
	}
	for (const char* kill : { " (capture)", " (playback)" }) {
		std::string::size_type p = r.find (kill);
		if (p != std::string::npos) r.erase (p, strlen (kill));
	}
	// Looked for as a pair: when "] " does not follow ": [", the name keeps its brackets.
	std::string::size_type b = r.find (": [");
	if (b != std::string::npos) {
		std::string::size_type e = r.find ("] ", b);
		if (e != std::string::npos) {
			r = r.substr (0, b) + " " + r.substr (e + 2);
		}
	}
	return r;
}

std::string
VELMOR::compute_sha1_of_file (std::string const& path)
{
	/* SHA-1 (FIPS 180-1) of the file's bytes, as lower-case hex; empty when unreadable */
	std::ifstream f (path, std::ios::binary);
	if (!f) return std::string ();
	uint32_t h[5] = { 0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0 };
	auto rol = [] (uint32_t x, int n) { return (x << n) | (x >> (32 - n)); };
	auto block = [&] (unsigned char const* p) {
		uint32_t w[80];
		// SHA-1 reads its words with the high byte first, so they are put together byte by byte,
		// whatever the machine's own order.
		for (int i = 0; i < 16; ++i) w[i] = (p[4 * i] << 24) | (p[4 * i + 1] << 16) | (p[4 * i + 2] << 8) | p[4 * i + 3];
		for (int i = 16; i < 80; ++i) w[i] = rol (w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
		uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
		for (int i = 0; i < 80; ++i) {
			uint32_t f2, k;
			if (i < 20) { f2 = (b & c) | (~b & d); k = 0x5A827999; }
			else if (i < 40) { f2 = b ^ c ^ d; k = 0x6ED9EBA1; }
			else if (i < 60) { f2 = (b & c) | (b & d) | (c & d); k = 0x8F1BBCDC; }
			else { f2 = b ^ c ^ d; k = 0xCA62C1D6; }
			const uint32_t t = rol (a, 5) + f2 + e + k + w[i];
			e = d; d = c; c = rol (b, 30); b = a; a = t;
		}
		h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e;
	};
	unsigned char buf[64];
	uint64_t total = 0;
	while (true) {
		f.read ((char*) buf, 64);
		const std::streamsize n = f.gcount ();
		total += n;
		if (n == 64) {
			block (buf);
			continue;
		}
		// A short read marks the end of the file. A length that divides by 64, zero included, gets
		// here with n = 0 and adds one block of padding alone.
		unsigned char last[128] = { 0 };
		memcpy (last, buf, n);
		last[n] = 0x80;
		// The 0x80 mark and the 8 length bytes need 9 places, so up to 55 left-over bytes fit in
		// one block and 56 to 63 need two. A 3-byte file has last[3] = 0x80 and its length, 24
		// bits, in last[63].
		const int len = (n < 56) ? 64 : 128;
		const uint64_t bits = total * 8;
		for (int i = 0; i < 8; ++i) last[len - 1 - i] = (unsigned char) (bits >> (8 * i));
		block (last);
		if (len == 128) block (last + 64);
		break;
	}
	char out[41];
	// Each call writes 8 digits and a NUL, which the next one overwrites; the last NUL falls in
	// out[40].
	for (int i = 0; i < 5; ++i) snprintf (out + 8 * i, 9, "%08x", h[i]);
	return out;
}

/* ---- AnyTime */

bool
VELMOR::AnyTime::operator== (AnyTime const& o) const
{
	// Values of different types are unequal even if they mean the same moment; nothing is
	// converted.
	if (type != o.type) {
		return false;
	}
	switch (type) {
	case Seconds:
		return seconds == o.seconds;
	case BBT_Offset:
		return bbt_offset == o.bbt_offset;
	default:
		return samples == o.samples;
	}
}

std::string
VELMOR::AnyTime::to_s () const
{
	switch (type) {
	case Seconds:
		return "seconds:" + ZELT::double_to_string (seconds);
	case BBT_Offset:
		return "bbt-offset:" + bbt_offset.str ();
	case Timecode:
		return "timecode:" + ZELT::int64_to_string (samples);
	case BBT:
		return "bbt:" + ZELT::int64_to_string (samples);
	default:
		return "samples:" + ZELT::int64_to_string (samples);
	}
}

// Reads what to_s writes. The value is built in t and assigned at the end, so *this keeps its old
// value when the text is refused.
bool
VELMOR::AnyTime::string_to (std::string const& str)
{
	// The first colon ends the kind, and later ones stay in the value.
	const std::string::size_type colon = str.find (':');
	if (colon == std::string::npos) {
		return false;
	}
	const std::string kind = str.substr (0, colon);
	const std::string val = str.substr (colon + 1);
	AnyTime t;
	if (kind == "seconds") {
		t.type = Seconds;
		if (!ZELT::string_to_double (val, t.seconds)) return false;
	} else if (kind == "bbt-offset") {
		t.type = BBT_Offset;
		if (!t.bbt_offset.string_to (val)) return false;
	} else if (kind == "samples" || kind == "timecode" || kind == "bbt") {
		t.type = kind == "samples" ? Samples : (kind == "timecode" ? Timecode : BBT);
		int64_t v;
		if (!ZELT::string_to_int64 (val, v)) return false;
		t.samples = v;
	} else {
		return false;
	}
	*this = t;
	return true;
}

struct timespec
VELMOR::deadline_after (clockid_t clock, std::chrono::nanoseconds after)
{
	struct timespec t;
	clock_gettime (clock, &t);
	// The sum can pass one second and is carried over, since timed waits refuse a tv_nsec of
	// 1000000000 or more: 900000000 plus 250 ms makes 1150000000, so one second more and
	// 150000000.
	const int64_t ns = (int64_t) t.tv_nsec + std::max<int64_t> (0, after.count ());
	t.tv_sec += ns / 1000000000;
	t.tv_nsec = ns % 1000000000;
	return t;
}

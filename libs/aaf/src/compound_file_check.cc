/*
 * Checks the structure of a compound file and returns an empty string when it holds together,
 * otherwise one sentence naming the first problem found. The stages of run feed one another: the
 * header leads to the allocation table, that table to the directory and the mini allocation table,
 * and these to the streams. Chains of ordinary sectors share one ownership map, so a sector
 * claimed by one structure cannot turn up in a second. The order therefore matters: a table has to
 * be loaded and its entries verified before walk follows chains through it.
 */
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "byte_order.h"
#include "compound_file_check.h"

using namespace AAF;

namespace {

constexpr uint32_t ENDOFCHAIN = 0xfffffffe;
constexpr uint32_t MAXREGSECT = 0xfffffffa;
// NOSTREAM and FREESECT have the same value but different places: the first ends a link between
// directory entries, the second marks an unused slot in a sector table.
constexpr uint32_t NOSTREAM = 0xffffffff;
constexpr uint32_t FREESECT = 0xffffffff;
constexpr uint32_t DIFSECT = 0xfffffffc;
constexpr uint32_t mini_sector_size = 64;
constexpr uint32_t mini_stream_cutoff = 4096;
/* a directory larger than this is no AAF file anybody wrote (two million objects) */
constexpr uint64_t max_directory_entries = 1u << 22;

std::string
text (char const* fmt, ...)
{
	// vsnprintf cuts a longer message to 511 characters and still terminates it.
	char buf[512];
	va_list ap;
	va_start (ap, fmt);
	vsnprintf (buf, sizeof (buf), fmt, ap);
	va_end (ap);
	return buf;
}

// Succeeds only with all n bytes. pread may deliver fewer than asked, so the loop carries on from
// where it stopped; a result of 0 means the file ended first and counts as failure.
bool
read_at (int fd, uint64_t at, void* buf, size_t n)
{
	size_t done = 0;
	while (done < n) {
		const ssize_t r = pread (fd, (char*) buf + done, n - done, (off_t) (at + done));
		if (r < 0 && errno == EINTR) {
			continue;
		}
		if (r <= 0) {
			return false;
		}
		done += (size_t) r;
	}
	return true;
}

// The fields of a 128-byte directory entry that the checks need. Type 1 is a storage, 2 a stream
// and 5 the root; left and right link siblings within one storage, child leads to a storage's own
// entries.
struct DirEntry {
	uint8_t type;
	uint16_t name_length;
	uint32_t left;
	uint32_t right;
	uint32_t child;
	uint32_t start;
	uint64_t size;
};

} // namespace

std::string
CompoundFileCheck::check (std::string const& path)
{
	const int fd = ::open (path.c_str (), O_RDONLY | O_CLOEXEC);
	if (fd < 0) {
		return text ("cannot open the file: %s", strerror (errno));
	}
	struct stat st;
	if (fstat (fd, &st) != 0 || !S_ISREG (st.st_mode)) {
		::close (fd);
		return "not a regular file";
	}
	// The checker borrows the descriptor, which stays open until run has returned.
	CompoundFileCheck c (fd, (uint64_t) st.st_size);
	const std::string r = c.run ();
	::close (fd);
	return r;
}

// The header fills the place of one sector, so sector s starts at (s + 1) * _sector_size: with
// 512-byte sectors, sector 0 is at byte 512. A last sector cut short by the end of the file fails
// here, since a whole one is read.
bool
CompoundFileCheck::read_sector (uint32_t s, std::vector<uint8_t>& out, std::string& why) const
{
	out.resize (_sector_size);
	if (s >= _sectors || !read_at (_fd, (uint64_t) (s + 1) * _sector_size, out.data (), _sector_size)) {
		why = text ("sector %u lies past the end of the file", s);
		return false;
	}
	return true;
}

// Follows a chain from first, claiming its sectors in owned. A count of 0 means the length is
// unknown and the chain runs to its end mark; otherwise it must have exactly count sectors. With
// count 3, the chain 5, 6, 9, end passes, while 5, 6, end is too short and a fourth sector is too
// many. Claims stay in place after a failure, so the caller has to give up then.
bool
CompoundFileCheck::walk (std::vector<uint32_t> const& table, std::vector<uint8_t>& owned, uint32_t limit, uint32_t first, uint64_t count,
                         std::vector<uint32_t>* sectors, std::string const& what, std::string& why) const
{
	uint32_t s = first;
	uint64_t n = 0;
	while (count == 0 ? s != ENDOFCHAIN : n < count) {
		if (s == ENDOFCHAIN) {
			why = text ("the chain of %s ends after %llu of its %llu sectors", what.c_str (), (unsigned long long) n, (unsigned long long) count);
			return false;
		}
		// This also catches FREESECT and the other marks, which are larger than any sector number,
		// and it keeps the index into owned and table in range.
		if (s >= limit || s >= table.size ()) {
			why = text ("the chain of %s leaves the file (sector %u)", what.c_str (), s);
			return false;
		}
		// Refusing a claimed sector is also what makes a walk of unknown length terminate.
		if (owned[s]) {
			why = text ("the chain of %s loops or runs into another chain (sector %u)", what.c_str (), s);
			return false;
		}
		owned[s] = 1;
		if (sectors) {
			sectors->push_back (s);
		}
		++n;
		s = table[s];
	}
	if (s != ENDOFCHAIN) {
		why = text ("the chain of %s goes on past its end (sector %u)", what.c_str (), s);
		return false;
	}
	return true;
}

std::string
CompoundFileCheck::run ()
{
	static const uint8_t signature[8] = { 0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1 };
	uint8_t h[512];
	if (_size < sizeof (h) || !read_at (_fd, 0, h, sizeof (h))) {
		return "the file is too short to be a compound file";
	}
	if (memcmp (h, signature, sizeof (signature)) != 0) {
		return "not a compound file (its structured-storage signature is missing)";
	}
	const uint16_t major = le16 (h + 0x1a);
	const uint16_t shift = le16 (h + 0x1e);
	if (!((major == 3 && shift == 9) || (major == 4 && shift == 12))) {
		return text ("compound-file version %u with sectors of 2^%u bytes is not one of the two kinds", major, shift);
	}
	if (le16 (h + 0x1c) != 0xfffe) {
		return "the compound-file header has no byte-order mark";
	}
	if (le16 (h + 0x20) != 6 || le32 (h + 0x38) != mini_stream_cutoff) {
		return "the compound-file header gives a mini sector size or cutoff of another kind";
	}
	_sector_size = 1u << shift;
	if (_size < _sector_size) {
		return "the file is shorter than its header sector";
	}
	// Rounds up, so a partial last sector counts: a file of 1300 bytes with 512-byte sectors has
	// 788 bytes after the header, hence 2 sectors.
	const uint64_t sectors = (_size - _sector_size + _sector_size - 1) / _sector_size;
	// Keeps real sector numbers below the marks, and s + 1 in read_sector from wrapping.
	if (sectors >= MAXREGSECT) {
		return "the file holds more sectors than a compound file can count";
	}
	_sectors = (uint32_t) sectors;

	const uint32_t nfat = le32 (h + 0x2c);
	const uint32_t dir_first = le32 (h + 0x30);
	const uint32_t minifat_first = le32 (h + 0x3c);
	const uint32_t nminifat = le32 (h + 0x40);
	const uint32_t difat_first = le32 (h + 0x44);
	const uint32_t per_sector = _sector_size / 4;
	// The upper bound also limits the memory that _fat takes to about the size of the file.
	if (nfat == 0 || nfat > _sectors) {
		return text ("the header counts %u allocation-table sectors in a file of %u sectors", nfat, _sectors);
	}

	/* the sectors of the allocation table: 109 named in the header, the rest
	 * in the chain of DIFAT sectors */
	std::vector<uint8_t> owned (_sectors, 0);
	std::vector<uint32_t> fat_sectors;
	std::string why;
	// Claims the table's own sectors first, so that a later chain running into one is refused by
	// walk.
	auto take_fat_sector = [&] (uint32_t v) {
		if (v >= _sectors) {
			why = text ("an allocation-table sector (%u) lies past the end of the file", v);
			return false;
		}
		if (owned[v]) {
			why = text ("allocation-table sector %u is named twice", v);
			return false;
		}
		owned[v] = 1;
		fat_sectors.push_back (v);
		return true;
	};
	for (uint32_t i = 0; i < 109; ++i) {
		const uint32_t v = le32 (h + 0x4c + 4 * i);
		// The first nfat names must be usable sectors; slots after them must be free.
		if (fat_sectors.size () < nfat) {
			if (!take_fat_sector (v)) {
				return why;
			}
		} else if (v != FREESECT) {
			return "the header names more allocation-table sectors than it counts";
		}
	}
	std::vector<uint8_t> buf;
	const uint32_t ndifat = le32 (h + 0x48);
	// A DIFAT sector holds per_sector - 1 names and a link to the next. With 512-byte sectors and
	// nfat 300, 191 names are left over at 127 to a sector, which gives 2.
	const uint32_t need_difat = nfat > 109 ? (nfat - 109 + per_sector - 2) / (per_sector - 1) : 0;
	if (ndifat != need_difat) {
		return text ("the header counts %u DIFAT sectors where %u allocation-table sectors need %u", ndifat, nfat, need_difat);
	}
	uint32_t s = difat_first;
	for (uint32_t n = 0; n < need_difat; ++n) {
		if (s >= _sectors) {
			return text ("the DIFAT chain leaves the file (sector %u)", s);
		}
		if (owned[s]) {
			return text ("the DIFAT chain loops (sector %u)", s);
		}
		owned[s] = 1;
		if (!read_sector (s, buf, why)) {
			return why;
		}
		for (uint32_t j = 0; j + 1 < per_sector; ++j) {
			const uint32_t v = le32 (&buf[4 * j]);
			if (fat_sectors.size () < nfat) {
				if (!take_fat_sector (v)) {
					return why;
				}
			} else if (v != FREESECT) {
				return "a DIFAT sector names more allocation-table sectors than the header counts";
			}
		}
		s = le32 (&buf[_sector_size - 4]);
	}
	// The table sectors are joined in the order they were named, so that _fat[s] is the entry of
	// sector s.
	_fat.assign ((size_t) nfat * per_sector, 0);
	for (uint32_t i = 0; i < nfat; ++i) {
		if (!read_sector (fat_sectors[i], buf, why)) {
			return why;
		}
		for (uint32_t j = 0; j < per_sector; ++j) {
			_fat[(size_t) i * per_sector + j] = le32 (&buf[4 * j]);
		}
	}
	// The table may cover more or fewer sectors than the file has; a chain may use just those that
	// both know.
	const uint32_t limit = (uint32_t) std::min<uint64_t> (_sectors, _fat.size ());
	/* every entry names a sector of the file or is one of the marks; a sector
	 * the file does not hold is free */
	auto table_holds = [] (std::vector<uint32_t> const& table, uint32_t count) {
		for (size_t i = 0; i < table.size (); ++i) {
			const uint32_t v = table[i];
			// With count 40, an entry below 40 may hold 0 to 39 or a value from DIFSECT up, but
			// not 40; entries from 40 on must be free.
			if (i >= count ? v != FREESECT : (v >= count && v < DIFSECT)) {
				return false;
			}
		}
		return true;
	};
	if (!table_holds (_fat, _sectors)) {
		return "the allocation table names sectors the file does not hold";
	}

	/* the directory */
	std::vector<uint32_t> dir_sectors;
	if (!walk (_fat, owned, limit, dir_first, 0, &dir_sectors, "the directory", why)) {
		return why;
	}
	const uint64_t nentries = (uint64_t) dir_sectors.size () * (_sector_size / 128);
	if (nentries == 0) {
		return "the directory is empty";
	}
	// Tested before the entries are reserved and read, which bounds the memory they take.
	if (nentries > max_directory_entries) {
		return text ("the directory holds %llu entries, more than any AAF file needs", (unsigned long long) nentries);
	}
	std::vector<DirEntry> entries;
	entries.reserve ((size_t) nentries);
	for (uint32_t ds : dir_sectors) {
		if (!read_sector (ds, buf, why)) {
			return why;
		}
		for (uint32_t off = 0; off + 128 <= _sector_size; off += 128) {
			uint8_t const* e = &buf[off];
			DirEntry d;
			d.name_length = le16 (e + 0x40);
			d.type = e[0x42];
			d.left = le32 (e + 0x44);
			d.right = le32 (e + 0x48);
			d.child = le32 (e + 0x4c);
			d.start = le32 (e + 0x74);
			/* version 3 files keep only 32 bits of a stream's size */
			d.size = major == 3 ? le32 (e + 0x78) : le64 (e + 0x78);
			entries.push_back (d);
		}
	}
	if (entries[0].type != 5) {
		return "the directory's first entry is not the root storage";
	}
	// The tree walk below starts at the root's child, so siblings of the root would go unvisited.
	if (entries[0].left != NOSTREAM || entries[0].right != NOSTREAM) {
		return "the root storage has siblings";
	}

	/* the mini allocation table and the mini stream it maps */
	if (nminifat > 0 || minifat_first != ENDOFCHAIN) {
		std::vector<uint32_t> mf;
		if (!walk (_fat, owned, limit, minifat_first, 0, &mf, "the mini allocation table", why)) {
			return why;
		}
		_minifat.reserve (mf.size () * per_sector);
		for (uint32_t m : mf) {
			if (!read_sector (m, buf, why)) {
				return why;
			}
			for (uint32_t j = 0; j < per_sector; ++j) {
				_minifat.push_back (le32 (&buf[4 * j]));
			}
		}
	}
	// The root entry's size and start describe the mini stream, the container of the small
	// streams.
	const uint64_t mini_bytes = entries[0].size;
	if (mini_bytes > _size) {
		return "the mini stream claims more bytes than the file holds";
	}
	// An empty mini stream must skip walk, where a count of 0 would mean an unknown length.
	if (mini_bytes > 0) {
		const uint64_t need = (mini_bytes + _sector_size - 1) / _sector_size;
		if (!walk (_fat, owned, limit, entries[0].start, need, nullptr, "the mini stream", why)) {
			return why;
		}
	}
	const uint32_t mini_sectors = (uint32_t) ((mini_bytes + mini_sector_size - 1) / mini_sector_size);
	if (!table_holds (_minifat, mini_sectors)) {
		return "the mini allocation table names sectors the mini stream does not hold";
	}
	// Mini sectors are numbered on their own within the mini stream, so they need a separate
	// ownership map.
	std::vector<uint8_t> mini_owned (mini_sectors, 0);
	const uint32_t mini_limit = (uint32_t) std::min<uint64_t> (mini_sectors, _minifat.size ());

	/* the tree: every entry reached once, every stream's chain long enough */
	struct Step {
		// A pending visit. The index may still be NOSTREAM or out of range, as it is tested when
		// popped; depth grows with every link followed, storage_depth only on entering a storage,
		// and parent is the storage whose count the entry adds to.
		uint32_t index;
		uint32_t depth;
		uint32_t storage_depth;
		uint32_t parent;
	};
	std::vector<uint8_t> seen (entries.size (), 0);
	seen[0] = 1;
	std::vector<Step> stack;
	std::vector<uint32_t> children (entries.size (), 0);
	stack.push_back ({ entries[0].child, 1, 1, 0 });
	// An explicit stack takes the place of recursion, so a deep tree does not use up the call
	// stack.
	while (!stack.empty ()) {
		const Step st = stack.back ();
		stack.pop_back ();
		if (st.index == NOSTREAM) {
			continue;
		}
		if (st.index >= entries.size ()) {
			return text ("the directory refers to entry %u of %zu", st.index, entries.size ());
		}
		if (seen[st.index]) {
			return text ("directory entry %u is reached twice (the tree loops)", st.index);
		}
		seen[st.index] = 1;
		DirEntry const& e = entries[st.index];
		if (e.type != 1 && e.type != 2) {
			return text ("directory entry %u in the tree is neither a storage nor a stream", st.index);
		}
		// The length counts bytes of two-byte characters including the terminating null, hence
		// even, at least 2 and at most the 64 bytes of the name field.
		if (e.name_length < 2 || e.name_length > 64 || (e.name_length & 1)) {
			return text ("directory entry %u has a name of %u bytes", st.index, e.name_length);
		}
		if (st.depth > max_tree_depth) {
			return "the directory tree is too deep";
		}
		++children[st.parent];
		stack.push_back ({ e.left, st.depth + 1, st.storage_depth, st.parent });
		stack.push_back ({ e.right, st.depth + 1, st.storage_depth, st.parent });
		if (e.type == 1) {
			if (st.storage_depth >= max_storage_depth) {
				return "storages are nested too deeply";
			}
			stack.push_back ({ e.child, st.depth + 1, st.storage_depth + 1, st.index });
			continue;
		}
		if (e.child != NOSTREAM) {
			return text ("stream %u has children", st.index);
		}
		// An empty stream owns no sectors, and passing its count of 0 to walk would lift the
		// length check.
		if (e.size == 0) {
			if (e.start != ENDOFCHAIN) {
				return text ("stream %u is empty but names a first sector", st.index);
			}
			continue;
		}
		const std::string what = text ("stream %u", st.index);
		// Bounding the size first keeps the rounding up below from overflowing.
		if (e.size > _size) {
			return text ("%s claims %llu bytes in a file of %llu", what.c_str (), (unsigned long long) e.size, (unsigned long long) _size);
		}
		// The size alone decides where a stream lives: 4095 bytes take 64 mini sectors, 4096 bytes
		// go to ordinary sectors.
		if (e.size < mini_stream_cutoff) {
			if (e.size > mini_bytes) {
				return text ("%s claims more bytes than the mini stream holds", what.c_str ());
			}
			if (!walk (_minifat, mini_owned, mini_limit, e.start, (e.size + mini_sector_size - 1) / mini_sector_size, nullptr, what, why)) {
				return why;
			}
			continue;
		}
		std::vector<uint32_t> chain;
		const uint64_t need = (e.size + _sector_size - 1) / _sector_size;
		if (!walk (_fat, owned, limit, e.start, need, &chain, what, why)) {
			return why;
		}
		/* the last sector may be cut short, but not before the stream ends */
		const uint64_t tail = e.size - (need - 1) * _sector_size;
		// A stream of 5000 bytes in 512-byte sectors needs 10 and has 392 bytes in the last. If
		// that is sector 20, the file must reach byte 21 * 512 + 392 = 11144.
		if ((uint64_t) (chain.back () + 1) * _sector_size + tail > _size) {
			return text ("%s ends past the end of the file", what.c_str ());
		}
	}
	/* the compound-file reader sorts each storage's entries by inserting them
	 * one by one into a list: the work grows with the square of their count */
	double work = 0;
	uint32_t widest = 0;
	for (uint32_t n : children) {
		// One storage of 2000 entries costs 2,000,000, two of 1000 only 1,000,000 together. The
		// arithmetic is in double, so the square cannot overflow an integer.
		work += 0.5 * (double) n * n;
		widest = std::max (widest, n);
	}
	if (work > max_sorting_work) {
		return text ("the file's directory would take minutes to read (%u entries in one storage)", widest);
	}
	return std::string ();
}

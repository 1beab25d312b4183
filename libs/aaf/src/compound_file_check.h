#pragma once

/* The structured-storage layout of a file, checked against the file itself
 * before the compound-file reader walks it: the header, the allocation table
 * and its sectors, the directory, the mini stream and its table, every
 * stream's chain of sectors and the directory tree. A file that passes holds
 * no chain that loops, leaves the file or shares a sector with another chain,
 * no stream longer than its chain, no directory entry reached twice or named
 * past its table, no tree deeper than `max_tree_depth` links, and no
 * storage so full that the reader would take minutes to sort it. */

#include <cstdint>
#include <string>
#include <vector>

namespace AAF {

class CompoundFileCheck
{
public:
	/* links from the root entry to any entry, through siblings and children:
	 * the compound-file reader walks them by recursion */
	static constexpr uint32_t max_tree_depth = 200000;
	/* storages inside storages */
	static constexpr uint32_t max_storage_depth = 256;
	/* the sum over storages of half the square of their entries: the
	 * compound-file reader's steps to sort them (some 15 ns each); the bound
	 * holds a storage of 20,000 entries, or 64 of 2,500 */
	static constexpr double max_sorting_work = 2e8;

	/* Checks the file at `path`. Returns an empty text when its layout holds,
	 * else what is wrong with it. */
	static std::string check (std::string const& path);

private:
	explicit CompoundFileCheck (int fd, uint64_t size) : _fd (fd), _size (size) {}

	std::string run ();
	bool read_sector (uint32_t s, std::vector<uint8_t>& out, std::string& why) const;
	/* walks `count` sectors of a chain (all of it when count is 0), each
	 * sector claimed by this chain alone; the sectors in order */
	bool walk (std::vector<uint32_t> const& table, std::vector<uint8_t>& owned, uint32_t limit, uint32_t first, uint64_t count,
	           std::vector<uint32_t>* sectors, std::string const& what, std::string& why) const;

	int _fd;
	uint64_t _size;
	uint32_t _sector_size = 512;
	uint32_t _sectors = 0; /* in the file after the header */
	std::vector<uint32_t> _fat;
	std::vector<uint32_t> _minifat;
};

} // namespace AAF

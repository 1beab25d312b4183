#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zelt/search_path.h"

namespace ZELT {

/** File name without folder and without the last extension ("/a/b.tar.gz" gives "b.tar"). */
std::string basename_nosuffix(const std::string& path);

/** Finds @p filename in the folders of @p sp, in order; writes the full path of the first
 *  match into @p result. False when none exists. */
bool find_file(const Searchpath& sp, const std::string& filename, std::string& result);

/** Appends the full paths of the files in the folders of @p sp (not below them) whose
 *  names match the shell pattern @p pattern ("*.colors"); folder by folder, names sorted. */
void find_files_matching_pattern(std::vector<std::string>& result, const Searchpath& sp, const std::string& pattern);
/** The same with a POSIX extended regular expression matched against the name. */
void find_files_matching_regex(std::vector<std::string>& result, const Searchpath& sp, const std::string& regexp,
                               bool recurse = false);
/** Files for which @p filter(path) is true; optionally recursive. */
void find_files_matching_filter(std::vector<std::string>& result, const Searchpath& sp,
                                const std::function<bool(const std::string&)>& filter, bool match_fullpath = true,
                                bool return_fullpath = true, bool recurse = false);

/** Directory listing: the entries of the folders of @p sp (full paths, or names only),
 *  optionally with folders and recursively; sorted within a folder. */
void get_paths(std::vector<std::string>& result, const Searchpath& sp, bool files_only = true, bool recurse = false);
/** Full paths of the files (not folders) in the folders of @p sp (not below them). */
void get_files(std::vector<std::string>& result, const Searchpath& sp);

/** Copies a file (contents and permission bits) through a temporary file beside
 *  @p to_path, which takes its place once the copy is whole on the disk: @p to_path
 *  is replaced whole or left as it was. False on failure, with errno set and the
 *  reason in @p why when given (else reported on ZELT::error). */
bool copy_file(const std::string& from_path, const std::string& to_path, std::string* why = nullptr);
/** Copies the files of a folder (not recursive) into another one. */
void copy_files(const std::string& from_path, const std::string& to_dir);
/** Copies a folder tree; false on the first failure. */
bool copy_recurse(const std::string& from_path, const std::string& to_dir, bool preserve_timestamps = false);
/** Makes a hard link; false when that is impossible (other file system, …): the caller
 *  may copy instead. */
bool hard_link(const std::string& existing_file, const std::string& new_link);

/** Writes @p contents to @p path through a temporary file in the same folder, which is
 *  then renamed over @p path: readers see the old or the new file, never a part. The
 *  temporary file is removed on failure. False on failure (reported on ZELT::error). */
bool write_file_atomically(const std::string& path, const std::string& contents);
/** Reads a whole file (at most @p max_bytes). False when it cannot be read. */
bool read_file(const std::string& path, std::string& contents, size_t max_bytes = SIZE_MAX);

/** Removes the folder @p dir and everything in it. Refuses (false) an empty path, "/",
 *  and a folder that is not inside @p confine_to when that is given; never follows
 *  symbolic links out of the tree (links are removed, not their targets). */
bool remove_directory(const std::string& dir, const std::string& confine_to = std::string());
/** Removes the files directly inside @p dir (not its folders), keeps @p dir. The bytes
 *  freed go to @p size and the removed paths to @p removed when given. Returns 0, or -1
 *  when some file could not be removed. */
int clear_directory(const std::string& dir, size_t* size = nullptr, std::vector<std::string>* removed = nullptr);

/** Absolute path with "." and ".." and symbolic links resolved (the input when that
 *  fails). */
std::string canonical_path(const std::string& path);
/** True when @p path is @p folder or lies inside it (after canonicalisation). */
bool path_is_within(const std::string& folder, const std::string& path);
/** True when the path exists and the user may write it (a file, or a folder). */
bool exists_and_writable(const std::string& path);
/** Expands a leading "~" and $VARIABLES of a ':'-separated path list, then drops entries
 *  that are not existing folders. */
std::vector<std::string> parse_path(const std::string& path, bool check_if_exists = true);
/** @p path with a leading "~" replaced by the home folder. */
std::string poor_mans_glob(const std::string& path);
/** @p path shortened from the front to at most @p target_characters characters, starting
 *  with "..." when shortened ("…/folder/file"); a short path comes back unchanged. */
std::string short_path(const std::string& path, std::string::size_type target_characters);

/** A path made from @p dir and @p name ("dir/name"). */
std::string build_path(const std::string& dir, const std::string& name);
/** Makes @p dir and its parents; true when it exists afterwards. */
bool make_directories(const std::string& dir, int mode = 0755);
/** Size of a file in bytes, or -1. */
int64_t file_size(const std::string& path);
bool is_directory(const std::string& path);
bool is_regular_file(const std::string& path);

/** A new unique folder under the system's temporary folder (or @p base); "" on failure. */
std::string make_temporary_directory(const std::string& prefix, const std::string& base = std::string());

} // namespace ZELT

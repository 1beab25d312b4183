#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <time.h>

#include "zelt/xml.h"

namespace VELMOR {

/* File-name helpers: characters that a file name may not hold become "_". */
std::string legalize_for_path (std::string const& str);
/* Also safe on file systems of other systems (no "\\", ":", "*", "?", "\"", "<", ">", "|"). */
std::string legalize_for_universal_path (std::string const& str);
/* For a URI (spaces and the like become "_"). */
std::string legalize_for_uri (std::string const& str);
/* For a file name of the kind other programs import without trouble. */
std::string legalize_for_path_2X (std::string const& str);
/* Keeps only letters, digits, "-" and "_" (and "." when allowed). */
std::string legalize_io_name (std::string const& str);

/* Case-insensitive comparison (ASCII, and UTF-8 through the locale's collation). */
int cmp_nocase (std::string const& a, std::string const& b);
int cmp_nocase_utf8 (std::string const& a, std::string const& b);

/* "name" -> "name.1", "name.1" -> "name.2"; "name 1" -> "name 2" (bump_name_number). */
std::string bump_name_once (std::string const& s, char delimiter);
std::string bump_name_number (std::string const& s);
/* "A" -> "B", ..., "Z" -> "AA" */
std::string bump_name_abc (std::string const& s);

/* The name of a region made from a file: its base name without the suffix. */
std::string region_name_from_path (std::string path, bool strip_channels, bool add_channel_suffix = false, uint32_t total = 0, uint32_t this_one = 0);
bool path_is_paired (std::string path, std::string& pair_base);

/* The time `after` from now on `clock`, for a timed wait (sem_clockwait,
 * sem_timedwait); a negative `after` is now. */
struct timespec deadline_after (clockid_t clock, std::chrono::nanoseconds after);

/* The first node called `name` at any depth below (or at) `node`. */
XMLNode* find_named_node (XMLNode const& node, std::string const& name);

/* Copies of files and folders. A file is copied through a temporary file
 * beside its destination, which it replaces whole or leaves as it was; on
 * failure errno says why (nothing is logged: the caller tells what failed). */
bool copy_file (std::string const& from, std::string const& to);
int copy_recurse (std::string const& from, std::string const& to);
int remove_directory (std::string const& path);
bool file_exists (std::string const& path);
bool dir_exists (std::string const& path);
bool make_dirs (std::string const& path);
std::string canonical_path (std::string const& path);
std::string path_join (std::string const& a, std::string const& b);
std::string basename_nosuffix (std::string const& path);
std::string path_dirname (std::string const& path);
std::string path_basename (std::string const& path);
std::string expand_tilde (std::string const& path);

/* Writes `text` to `path` through a temporary file in the same folder and a
 * rename, so that `path` is replaced whole or not at all; the file gets `mode`
 * (less the umask), 0600 for one that holds secrets. */
bool write_file_atomically (std::string const& path, std::string const& text, std::string* error = 0, unsigned int mode = 0644);

/* How a MIDI port name from PipeWire reads nicer. */
std::string maybe_clean_pipewire_midi_port_name (std::string const&);

/* For the GUI's fader laws (also in automation_types.h). */
double gain_to_slider_position_with_max (double g, double max_gain);
double slider_position_to_gain_with_max (double g, double max_gain);

std::string compute_sha1_of_file (std::string const& path);

} /* namespace VELMOR */

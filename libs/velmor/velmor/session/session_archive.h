#pragma once

#include <string>

namespace VELMOR {

/* Unpacks a session archive (".tar.xz" and other formats libarchive reads)
 * into parent_dir. Every entry must stay inside parent_dir: absolute names and
 * ".." parts (-2), links (-6), fifos and device files (-7) are refused, and so is
 * an archive whose entries add up to more than the free space there allows (-8);
 * all of it before anything is unpacked. On success fills the folder of the
 * session and its name. Returns 0 on success, >0 when the file is no archive,
 * <0 on failure (inflate_error says which). */
int inflate_session (std::string const& zipfile, std::string const& target_dir, std::string& path, std::string& snapshot);
std::string inflate_error (int);
/* A demo session archive into the folder; 0 ok, -1 not found, -2 cannot unpack, -3 no state file, 1 exists */
int inflate_demo_session (std::string const& archive, std::string const& target_dir);

} /* namespace VELMOR */

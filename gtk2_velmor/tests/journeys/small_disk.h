/* A small file system of its own for a run of the program, to fill up: a
 * tmpfs mounted on a folder in the run's own mount namespace (a user
 * namespace when the test has no right to mount), so that nothing outside
 * the run sees it and it goes with the run.
 *
 *   RunOptions o;
 *   o.small_disk = home.path ("disk");   // the folder, made by run_program
 *   o.small_disk_kb = 16384;
 *   ... in the steps: fill_disk (home.path ("disk")) before a save that is to fail */

#pragma once

#include <string>

namespace journey {

/* In the child, before any thread starts: mounts the file system; false (with
 * the reason in `why`) when this machine lets no test mount one. */
bool mount_small_disk (std::string const& folder, unsigned kb, std::string& why);

/* Fills the file system that holds `folder` with a file of its own there
 * (another program taking the space); the bytes it took. */
long long fill_disk (std::string const& folder);
/* Removes that file again. */
void free_disk (std::string const& folder);

} // namespace journey

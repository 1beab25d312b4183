/* A small file system of its own for a run of the program, to fill up: a
 * tmpfs mounted on a folder in the run's own mount namespace (a user
 * namespace when the test has no right to mount), so that nothing outside
 * the run sees it and it goes with the run.
 *
 * Where the machine gives a test neither (a container without user
 * namespaces), the folder stays an ordinary one and "filling" it makes it
 * and the folders in it read-only instead: writes there fail all the same,
 * with the reason full_disk_reason () gives. PRAXEL_JOURNEY_NO_MOUNT=1 runs
 * a journey that way here too.
 *
 *   RunOptions o;
 *   o.small_disk = home.path ("disk");   // the folder, made by run_program
 *   o.small_disk_kb = 16384;
 *   ... in the steps: fill_disk (home.path ("disk")) before a save that is to fail,
 *       a message that gives full_disk_reason ()
 *   ... or make_read_only (a folder on it) for a folder that refuses writes,
 *       a message that gives read_only_reason () */

#pragma once

#include <string>

namespace journey {

/* In the child, before any thread starts: mounts the file system; false (with
 * the reason in `why`) when this machine lets no test mount one. */
bool mount_small_disk (std::string const& folder, unsigned kb, std::string& why);
/* In the child, when no file system could be mounted: `folder` is to be made
 * read-only where it would be filled. */
void lock_instead_of_filling (std::string const& folder);

/* Fills the file system that holds `folder` with a file of its own there
 * (another program taking the space), all but `leave_free` bytes of it; the
 * bytes it took. (Without a file system of the run's own: makes the folder
 * and those in it read-only; 1.) */
long long fill_disk (std::string const& folder, long long leave_free = 0);
/* Removes that file again (makes the folders writable again). */
void free_disk (std::string const& folder);
/* What the file system says to a write there once it is filled: "No space
 * left on device" (or "Permission denied" for a folder made read-only). */
std::string full_disk_reason ();

/* Makes `folder` (on the run's file system) read-only as it stands, files
 * and all, as a disk or share turned read-only under the program would;
 * false when it could not. (Without a file system of the run's own: its
 * folders made read-only.) */
bool make_read_only (std::string const& folder);
/* Makes it writable again. */
void make_writable_again (std::string const& folder);
/* What the file system says to a write there once it is read-only:
 * "Read-only file system" (or "Permission denied" without a file system of
 * the run's own). */
std::string read_only_reason ();

} // namespace journey

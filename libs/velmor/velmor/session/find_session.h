#pragma once

/* The session folder and snapshot name of a path a user chose: a state file
 * names both; a session folder is its own snapshot. */

#include <string>

namespace VELMOR {

/* 0 with `folder` and `snapshot` set; non-zero when the path is no session
 * (`isnew` says whether a session would have to be made there: never, for
 * a path that has to exist) */
int find_session (std::string const& path, std::string& folder, std::string& snapshot, bool& isnew);

} // namespace VELMOR

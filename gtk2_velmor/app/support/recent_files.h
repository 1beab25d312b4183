#pragma once

/* The files the user brings into the program (sounds imported, sessions
 * opened), entered into the desktop's list of recently used files, which the
 * file choosers show as "Recently Used". GUI thread only. */

#include <string>

namespace RecentFiles {

/* enters the file (an absolute path) as used now; a file that is not there
 * is left out */
void note (std::string const& path);

} // namespace RecentFiles

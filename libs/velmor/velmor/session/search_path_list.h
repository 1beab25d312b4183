#pragma once

/* The folder lists of a session's "audio-search-path" and "midi-search-path":
 * folders joined by ':', a ':' inside a folder's name written "\:" (and a
 * '\' before a ':' or '\' as "\\"), so that every folder survives being read
 * back. A list written without any '\' reads as it always did. */

#include <string>
#include <vector>

namespace VELMOR {

std::vector<std::string> split_search_path_list (std::string const&);
std::string join_search_path_list (std::vector<std::string> const&);

} // namespace VELMOR

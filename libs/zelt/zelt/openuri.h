#pragma once

#include <string>

namespace ZELT {

/** Opens @p uri with the desktop's default handler ("xdg-open"), started with an argument
 *  list (no shell), in the background. The environment variable PRAXEL_URI_OPENER, when
 *  set, names another program to run with the URI as its only argument. Refuses (false)
 *  an empty text, one that starts with '-', or one with control characters. */
bool open_uri(const std::string& uri);
bool open_uri(const char* uri);

/** Opens a folder in the desktop's file manager; false when it is no folder. */
bool open_folder(const std::string& folder_path);

} // namespace ZELT

#pragma once

/* Where the outside video programs are: the video server, the video monitor
 * and the transcoder (ffmpeg and ffprobe). Each is looked up in $PATH. */

#include <string>

namespace VideoToolPaths {

/* The first executable file called @p name in the folders of $PATH; empty
 * when there is none. A name with a "/" is taken as a path. */
std::string find_executable (std::string const& name);

/* The video server program; false when not found. */
bool telvaro_exe (std::string& path);
/* The video monitor program: $QVREMOTE when set, the configured one, else
 * "quivara" in $PATH; false when not found. */
bool quivara_exe (std::string& path);
/* ffmpeg and ffprobe, both needed: "ffmpeg_telvaro"/"ffprobe_telvaro" or
 * the plain names; false when one of them is missing. */
bool transcoder_exe (std::string& ffmpeg, std::string& ffprobe);

} // namespace VideoToolPaths

/*
 * Finds the outside video programs by testing files on disk, without starting any of them. The
 * three program lookups share one search, whose empty string means a miss and becomes their false
 * result. Nothing is kept between calls, so each one reads the disk afresh.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <glibmm/miscutils.h>

#include "velmor/config/rc_configuration.h"

#include "video/video_tool_paths.h"

using std::string;

namespace {

bool
is_executable_file (string const& path)
{
	// A folder that may be entered also passes X_OK, so the regular-file test is needed to rule it
	// out.
	struct stat sb;
	return !path.empty () && stat (path.c_str (), &sb) == 0 && S_ISREG (sb.st_mode) && access (path.c_str (), X_OK) == 0;
}

} // namespace

string
VideoToolPaths::find_executable (string const& name)
{
	if (name.empty ()) {
		return string ();
	}
	if (name.find ('/') != string::npos) {
		return is_executable_file (name) ? name : string ();
	}
	const char* path = getenv ("PATH");
	string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
	string::size_type start = 0;
	// With "/a:/b" start runs 0, 3, 6, and 6 is past the size of 5; empty entries are skipped.
	while (start <= dirs.size ()) {
		string::size_type end = dirs.find (':', start);
		if (end == string::npos) {
			end = dirs.size ();
		}
		const string dir = dirs.substr (start, end - start);
		if (!dir.empty ()) {
			const string candidate = Glib::build_filename (dir, name);
			if (is_executable_file (candidate)) {
				return candidate;
			}
		}
		start = end + 1;
	}
	return string ();
}

bool
VideoToolPaths::telvaro_exe (string& path)
{
	path = find_executable ("telvaro");
	return !path.empty ();
}

bool
VideoToolPaths::quivara_exe (string& path)
{
	const char* env = getenv ("QVREMOTE");
	// A non-empty $QVREMOTE decides alone, even on a miss; a configured name that misses falls
	// through to the default.
	if (env && *env) {
		path = find_executable (env);
		return !path.empty ();
	}
	if (VELMOR::Config && !VELMOR::Config->get_quivara_binary ().empty ()) {
		path = find_executable (VELMOR::Config->get_quivara_binary ());
		if (!path.empty ()) {
			return true;
		}
	}
	path = find_executable ("quivara");
	return !path.empty ();
}

bool
VideoToolPaths::transcoder_exe (string& ffmpeg, string& ffprobe)
{
	// Each tool falls back separately, so a suffixed ffmpeg can pair with a plain ffprobe.
	ffmpeg = find_executable ("ffmpeg_telvaro");
	if (ffmpeg.empty ()) {
		ffmpeg = find_executable ("ffmpeg");
	}
	ffprobe = find_executable ("ffprobe_telvaro");
	if (ffprobe.empty ()) {
		ffprobe = find_executable ("ffprobe");
	}
	return !ffmpeg.empty () && !ffprobe.empty ();
}

/*
 * Turns a source's name into a path on disk. A name that begins with a slash is tried as it
 * stands, then in the replacement folder; other names are looked for in the session's folder and
 * the search path, and a signal settles several matches.
 */
#include <algorithm>
#include <sys/stat.h>

#include "velmor/media/file_source.h"

#include "zelt/compose.h"
#include "zelt/strutils.h"

#include "velmor/media/session_media.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"

using namespace VELMOR;
using ZELT::string_compose;
using namespace Temporal;

ZELT::Signal<int (std::string, std::vector<std::string>)> FileSource::AmbiguousFileName;

FileSource::FileSource (std::string const& path, std::string const& origin, uint16_t channel, bool within_session)
	: _path (path)
	, _origin (origin)
	, _channel (channel)
	, _within_session (within_session)
{
}

bool
FileSource::find (Session& s, DataType type, std::string const& name, bool must_exist, std::string& found_path)
{
	if (!name.empty () && name[0] == '/') {
		found_path = name;
		struct stat st;
		if (!must_exist || ::stat (name.c_str (), &st) == 0) {
			return true;
		}
		/* a file given by its full path that has gone: the folder the user
		 * named for such files may hold it, under its own name */
		const std::string folder = s.media ().missing_file_replacement ();
		if (folder.empty ()) {
			return false;
		}
		// Only the file's own name is kept: "/old/kick.wav" with the folder "/new" gives
		// "/new/kick.wav".
		const std::string there = folder + "/" + name.substr (name.find_last_of ('/') + 1);
		if (::stat (there.c_str (), &st) == 0) {
			found_path = there;
			return true;
		}
		return false;
	}
	std::vector<std::string> hits;
	std::vector<std::string> dirs;
	dirs.push_back (type == DataType::MIDI ? s.session_directory ().midi_path () : s.session_directory ().sound_path ());
	for (auto const& d : s.source_search_path (type)) {
		dirs.push_back (d);
	}
	for (auto const& d : dirs) {
		const std::string p = d + "/" + name;
		struct stat st;
		// A folder listed twice yields the same path and counts once, so it raises no question.
		if (::stat (p.c_str (), &st) == 0 && std::find (hits.begin (), hits.end (), p) == hits.end ()) {
			hits.push_back (p);
		}
	}
	if (hits.empty ()) {
		// Set even when the result is false: the path the file would have in the session's folder.
		found_path = dirs.front () + "/" + name;
		return !must_exist;
	}
	if (hits.size () == 1) {
		found_path = hits.front ();
		return true;
	}
	std::optional<int> which = AmbiguousFileName (name, hits);
	// When no handler answers, the first hit wins, the session's folder coming before the search
	// path.
	int w = which ? *which : 0;
	if (w < 0 || w >= (int) hits.size ()) {
		return false;
	}
	found_path = hits[w];
	return true;
}

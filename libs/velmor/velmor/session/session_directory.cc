/*
 * Derives a session's folder paths from one stored root, computing them anew on each call. Sound,
 * MIDI and video folders lie under sources_root, the others directly under the root. Both is_valid
 * and create walk sub_directories, so a folder added there is checked as well as made.
 */
#include <string>
#include <pwd.h>

#include "velmor/session/session_directory.h"

#include "velmor/session/directory_names.h"
#include "velmor/util/utils.h"

using namespace VELMOR;

SessionDirectory::SessionDirectory (std::string const& p)
	: m_root_path (p)
{
}

SessionDirectory&
SessionDirectory::operator= (std::string const& p)
{
	m_root_path = p;
	return *this;
}

std::string
SessionDirectory::sources_root () const
{
	// The root's last component appears twice: a root ending in "Song" gives
	// "Song/interchange/Song" if legalize_for_path leaves the name unchanged. Renaming the root
	// folder therefore changes this path too.
	return path_join (path_join (m_root_path, interchange_dir_name), legalize_for_path (path_basename (m_root_path)));
}

std::string SessionDirectory::sound_path () const { return path_join (sources_root (), sound_dir_name); }

std::string SessionDirectory::midi_path () const { return path_join (sources_root (), midi_dir_name); }

std::string SessionDirectory::video_path () const { return path_join (sources_root (), video_dir_name); }

std::string SessionDirectory::peak_path () const { return path_join (m_root_path, peak_dir_name); }

std::string SessionDirectory::dead_path () const { return path_join (m_root_path, dead_dir_name); }

std::string SessionDirectory::export_path () const { return path_join (m_root_path, export_dir_name); }

std::string SessionDirectory::backup_path () const { return path_join (m_root_path, "backup"); }

std::string SessionDirectory::analysis_path () const { return path_join (m_root_path, analysis_dir_name); }

std::string SessionDirectory::plugins_path () const { return path_join (m_root_path, plugins_dir_name); }

std::string SessionDirectory::externals_path () const { return path_join (m_root_path, externals_dir_name); }

std::vector<std::string>
SessionDirectory::sub_directories () const
{
	// backup_path is left out, so create does not make that folder and is_valid does not miss it.
	return { sources_root (), sound_path (), midi_path (), video_path (), peak_path (), dead_path (), export_path (), analysis_path (), plugins_path (), externals_path () };
}

bool
SessionDirectory::is_valid () const
{
	if (!dir_exists (m_root_path)) return false;
	for (auto const& d : sub_directories ()) {
		if (!dir_exists (d)) return false;
	}
	return true;
}

bool
SessionDirectory::create ()
{
	for (auto const& d : sub_directories ()) {
		// Stops at the first failure; folders made before it stay on disk.
		if (!make_dirs (d)) return false;
	}
	return true;
}

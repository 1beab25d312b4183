#pragma once

#include <string>
#include <vector>

namespace VELMOR {

/* The layout of a session folder: "interchange/<name>/audiofiles" and
 * "midifiles", "peaks", "dead", "export", "analysis", "plugins", "externals". */
class SessionDirectory
{
public:
	/* a plain value naming the folders of the session at `session_path` (nothing is
	 * made until create) */
	SessionDirectory (std::string const& session_path);

	SessionDirectory& operator= (std::string const& newpath);

	std::string const& root_path () const { return m_root_path; }
	/* "interchange/<session folder's name>", holding the sound and MIDI folders */
	std::string sources_root () const;
	std::string sound_path () const;
	std::string midi_path () const;
	std::string video_path () const;
	std::string peak_path () const;
	std::string dead_path () const;
	std::string export_path () const;
	std::string backup_path () const;
	std::string analysis_path () const;
	std::string plugins_path () const;
	std::string externals_path () const;

	/* Whether every folder of the layout exists. */
	bool is_valid () const;
	/* Makes the missing folders; false when one could not be made. */
	bool create ();

	/* the folders create makes */
	std::vector<std::string> sub_directories () const;

private:
	std::string m_root_path;
};

} /* namespace VELMOR */

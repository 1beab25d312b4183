#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace VELMOR {

/* The tags a user gave sound files, kept in the user's configuration folder
 * (file "sfdb"). Members are keys such as "//" + the file's path. */
class AudioLibrary
{
public:
	AudioLibrary ();
	/* a library in another file (tests) */
	explicit AudioLibrary (std::string const& path);

	/* any thread (under the library's lock); changes stay in memory until save_changes */
	void set_tags (std::string const& member, std::vector<std::string> const& tags);
	std::vector<std::string> get_tags (std::string const& member);
	/* the members that carry every one of the tags (case does not matter) */
	void search_members_and (std::vector<std::string>& members, std::vector<std::string> const& tags);
	/* writes the library (through a temporary file) */
	void save_changes ();

private:
	void load ();
	std::string _path;
	bool _loaded;
	std::mutex _lock;
	std::map<std::string, std::vector<std::string>> _tags;
};

/* the program's library */
extern AudioLibrary* Library;

} /* namespace VELMOR */

/*
 * Keeps an ordered list of directories that to_string joins with ':'. Additions at the end go
 * through add_directory, which drops empty and already listed entries, so the earliest position
 * wins; prepend instead moves a known directory to the front.
 */
#include "zelt/search_path.h"

#include <algorithm>

#include "zelt/file_utils.h"
#include "zelt/strutils.h"

namespace ZELT {

Searchpath::Searchpath(const std::string& path)
{
	// Takes the directories in order without trimming them: "/a::/b:/a" ends up as /a, /b.
	std::vector<std::string> dirs;
	tokenize(path, ":", dirs, false);
	add_directories(dirs);
}

Searchpath::Searchpath(const std::vector<std::string>& paths)
{
	add_directories(paths);
}

void
Searchpath::add_directory(const std::string& directory_path)
{
	if (directory_path.empty() || contains(directory_path)) {
		return;
	}
	push_back(directory_path);
}

void
Searchpath::add_directories(const std::vector<std::string>& paths)
{
	for (auto const& p : paths) {
		add_directory(p);
	}
}

void
Searchpath::prepend(const std::string& directory_path)
{
	if (directory_path.empty()) {
		return;
	}
	// Taking out the old entry first keeps the directory listed once: prepending /b to /a:/b gives
	// /b:/a.
	remove_directory(directory_path);
	insert(begin(), directory_path);
}

std::string
Searchpath::to_string() const
{
	std::string s;
	for (auto const& d : *this) {
		if (!s.empty()) {
			s += ':';
		}
		s += d;
	}
	return s;
}

Searchpath&
Searchpath::operator+=(const Searchpath& other)
{
	add_directories(other);
	return *this;
}

Searchpath&
Searchpath::operator+=(const std::string& directory_path)
{
	add_directory(directory_path);
	return *this;
}

Searchpath
Searchpath::operator+(const Searchpath& other) const
{
	Searchpath s(*this);
	s += other;
	return s;
}

Searchpath
Searchpath::operator+(const std::string& directory_path) const
{
	Searchpath s(*this);
	s += directory_path;
	return s;
}

Searchpath&
Searchpath::add_subdirectory_to_paths(const std::string& subdir)
{
	for (auto& d : *this) {
		d = build_path(d, subdir);
	}
	return *this;
}

bool
Searchpath::contains(const std::string& directory_path) const
{
	// Entries are compared as plain text, so "/a" and "/a/" count as two directories.
	return std::find(begin(), end(), directory_path) != end();
}

void
Searchpath::remove_directory(const std::string& directory_path)
{
	erase(std::remove(begin(), end(), directory_path), end());
}

} // namespace ZELT

#pragma once

#include <string>
#include <vector>

namespace ZELT {

/** An ordered list of folders, written as one text with ':' between them. Duplicates
 *  are not added twice; empty entries are ignored. */
class Searchpath : public std::vector<std::string>
{
public:
	Searchpath() = default;
	/** From a ':'-separated text (a single folder is fine). */
	Searchpath(const std::string& search_path);
	Searchpath(const char* search_path) : Searchpath(std::string(search_path ? search_path : "")) {}
	Searchpath(const std::vector<std::string>& paths);

	/** The ':'-separated text. */
	std::string to_string() const;

	Searchpath& operator+=(const Searchpath& other);
	Searchpath& operator+=(const std::string& directory_path);
	Searchpath operator+(const Searchpath& other) const;
	Searchpath operator+(const std::string& directory_path) const;

	void add_directory(const std::string& directory_path);
	void add_directories(const std::vector<std::string>& paths);
	/** Puts @p directory_path first (moving it when already present). */
	void prepend(const std::string& directory_path);

	/** Appends @p subdir to every folder of the path. */
	Searchpath& add_subdirectory_to_paths(const std::string& subdir);

	bool contains(const std::string& directory_path) const;
	void remove_directory(const std::string& directory_path);
};

} // namespace ZELT

#pragma once

#include <map>
#include <string>

namespace ZELT {

/** Keeps a copy of the environment and puts it back later (for child processes that must
 *  not inherit what the program changed). With a name, the copy is read from the
 *  environment variable of that name (a launcher saved it there as NAME=value lines)
 *  instead of the current environment. */
class EnvironmentalProtectionAgency
{
public:
	EnvironmentalProtectionAgency(bool arm = true, const std::string& envname = std::string());
	~EnvironmentalProtectionAgency();

	/** Takes the copy now. */
	void arm();
	/** Puts the copy back into the environment (replacing it wholly). */
	void restore() const;
	/** Clears the environment. */
	static void clear();

	const std::map<std::string, std::string>& saved() const { return _envmap; }

	/** The process-wide instance (null unless the program set one). */
	static EnvironmentalProtectionAgency* get_global_epa() { return _global_epa; }
	static void set_global_epa(EnvironmentalProtectionAgency* epa) { _global_epa = epa; }
	static EnvironmentalProtectionAgency* _global_epa;

private:
	void save();

	bool _armed;
	std::string _envname;
	std::map<std::string, std::string> _envmap;
};

/** Puts @p base + @p path on the search path in environment variable @p varname (in front
 *  of what it holds). */
void export_search_path(const std::string& base, const char* varname, const char* path);

} // namespace ZELT

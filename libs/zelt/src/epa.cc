/*
 * Keeps a copy of the process environment that can be put back whole later, and adds folders to
 * search path variables. save() fills the map, either from a variable in which a launcher stored
 * the earlier environment or from the current one, and restore() replaces everything with that
 * map. The environment belongs to the whole process, so no other thread should be using it during
 * restore(), clear() or export_search_path().
 */
#include "zelt/epa.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "zelt/file_utils.h"
#include "zelt/search_path.h"
#include "zelt/strutils.h"


namespace ZELT {

EnvironmentalProtectionAgency* EnvironmentalProtectionAgency::_global_epa = nullptr;

EnvironmentalProtectionAgency::EnvironmentalProtectionAgency(bool arm_now, const std::string& envname)
    : _armed(arm_now), _envname(envname)
{
	if (_armed) {
		save();
	}
}

EnvironmentalProtectionAgency::~EnvironmentalProtectionAgency()
{
	if (_global_epa == this) {
		_global_epa = nullptr;
	}
}

void
EnvironmentalProtectionAgency::arm()
{
	_armed = true;
	save();
}

void
EnvironmentalProtectionAgency::save()
{
	_envmap.clear();
	if (!_envname.empty()) {
		/* a launcher saved the environment as NAME=value lines in one variable */
		const char* saved = getenv(_envname.c_str());
		if (saved) {
			std::vector<std::string> lines;
			split(saved, lines, '\n');
			for (auto const& l : lines) {
				std::string::size_type eq = l.find('=');
				if (eq != std::string::npos && eq > 0) {
					_envmap[l.substr(0, eq)] = l.substr(eq + 1);
				}
			}
			// The launcher's copy is used alone; nothing from the current environment is mixed in.
			return;
		}
	}
	for (char** e = environ; e && *e; ++e) {
		const char* eq = strchr(*e, '=');
		if (!eq || eq == *e) {
			continue;
		}
		_envmap[std::string(static_cast<const char*>(*e), eq)] = std::string(eq + 1);
	}
}

void
EnvironmentalProtectionAgency::restore() const
{
	// Cleared first so that variables added since save() disappear too. Without an earlier save()
	// the map is empty, and so is the environment afterwards.
	clear();
	for (auto const& e : _envmap) {
		setenv(e.first.c_str(), e.second.c_str(), 1);
	}
}

void
EnvironmentalProtectionAgency::clear()
{
	std::vector<std::string> names;
	for (char** e = environ; e && *e; ++e) {
		const char* eq = strchr(*e, '=');
		if (eq && eq != *e) {
			names.push_back(std::string(static_cast<const char*>(*e), eq));
		}
	}
	// The names were gathered beforehand because unsetenv() changes the environ array, which would
	// upset a walk still in progress.
	for (auto const& n : names) {
		unsetenv(n.c_str());
	}
}

void
export_search_path(const std::string& base, const char* varname, const char* path)
{
	if (!varname) {
		return;
	}
	// A null path counts as empty, and build_path() then gives base itself.
	std::string dir = build_path(base, path ? path : "");
	Searchpath sp;
	sp.add_directory(dir);
	const char* cur = getenv(varname);
	if (cur && *cur) {
		sp += Searchpath(std::string(cur));
	}
	setenv(varname, sp.to_string().c_str(), 1);
}

} // namespace ZELT

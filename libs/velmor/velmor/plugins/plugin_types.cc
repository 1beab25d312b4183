/*
 * Converts plug-in types to names and back through one table, so both directions agree.
 */
#include "velmor/plugins/plugin_types.h"

namespace {
struct Name {
	VELMOR::PluginType type;
	const char* short_name;
	const char* long_name;
};
// A type without a row is written as "Unknown", which plugin_type_from_name rejects.
const Name names[] = {
	{ VELMOR::AudioUnit, "AU", "AudioUnit" },
	{ VELMOR::LADSPA, "LADSPA", "LADSPA" },
	{ VELMOR::LV2, "LV2", "LV2" },
	{ VELMOR::Windows_VST, "VST", "Windows-VST" },
	{ VELMOR::LXVST, "LXVST", "Linux-VST" },
	{ VELMOR::MacVST, "MacVST", "Mac-VST" },
	{ VELMOR::Lua, "Lua", "Lua" },
	{ VELMOR::VST3, "VST3", "VST3" },
};
}

std::string
VELMOR::plugin_type_name (PluginType t, bool short_name)
{
	for (auto const& n : names) {
		if (n.type == t) {
			return short_name ? n.short_name : n.long_name;
		}
	}
	return "Unknown";
}

bool
VELMOR::plugin_type_from_name (std::string const& s, PluginType& t)
{
	// Either form matches, case-sensitively: "VST" and "Windows-VST" both give Windows_VST. `t` is
	// left untouched on failure.
	for (auto const& n : names) {
		if (s == n.short_name || s == n.long_name) {
			t = n.type;
			return true;
		}
	}
	return false;
}

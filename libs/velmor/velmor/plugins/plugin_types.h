#pragma once

#include <cstdint>
#include <string>

namespace VELMOR {

/* Plug-in formats. The numbers are kept in saved state and in the user's
 * status, tag and statistics files. AudioUnit and Mac VST exist only on
 * macOS; VST2 and VST3 are not hosted here: their lists stay empty. */
enum PluginType {
	AudioUnit = 0,
	LADSPA = 1,
	LV2 = 2,
	Windows_VST = 3,
	LXVST = 4,
	MacVST = 5,
	Lua = 6,
	VST3 = 7
};

/* "LADSPA", "LV2", ... (short: as the selector's list shows it). */
std::string plugin_type_name (PluginType, bool short_name = true);
/* The type written by plugin_type_name (either form); false for an unknown name. */
bool plugin_type_from_name (std::string const&, PluginType&);

} /* namespace VELMOR */

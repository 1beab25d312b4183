// The URID map and unmap a test host offers its plug-ins and GUIs: every URI
// gets the next number from 1 on, for the life of the map. Not locked: a
// test maps from its own thread only, and the map outlives every instance
// and GUI that was given it.
#pragma once

#include <lv2/urid/urid.h>

#include <map>
#include <string>
#include <vector>

namespace lv2_test {

// Owned by the test host's PluginWorld; its feature data stays valid (and
// every number keeps its URI) for as long as the map lives.
class UridMap {
public:
	UridMap();
	UridMap(const UridMap&) = delete;
	UridMap& operator=(const UridMap&) = delete;

	// The URI's number: the one it had, or the next one from 1 on.
	LV2_URID map(const char* uri);
	// nullptr for a number the map never gave out
	const char* unmap(LV2_URID id) const;
	// The feature data of urid:map and urid:unmap (the map itself is the handle).
	LV2_URID_Map* map_data() { return &_map; }
	LV2_URID_Unmap* unmap_data() { return &_unmap; }

private:
	static LV2_URID map_cb(LV2_URID_Map_Handle h, const char* uri);
	static const char* unmap_cb(LV2_URID_Unmap_Handle h, LV2_URID id);
	std::map<std::string, LV2_URID> _ids;
	std::vector<std::string> _names;
	LV2_URID_Map _map;
	LV2_URID_Unmap _unmap;
};

} // namespace lv2_test

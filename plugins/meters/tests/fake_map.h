// A URID map for tests that drive GUI units without a host.
#pragma once

#include "common/uri_base.h"

#include <lv2/urid/urid.h>

#include <map>
#include <string>

namespace meters_test {

// Hands out an id the first time a URI is seen and repeats it afterwards, counting from 1 because
// LV2 reserves 0 for failure; the feature's handle is the map's own address, so the map must not
// be moved or copied.
struct FakeMap {
	std::map<std::string, LV2_URID> ids;
	LV2_URID_Map feature{this, [](LV2_URID_Map_Handle h, const char* u) {
		                     auto* m = (FakeMap*)h;
		                     auto it = m->ids.find(u);
		                     if (it != m->ids.end())
			                     return it->second;
		                     return m->ids[u] = (LV2_URID)m->ids.size() + 1;
	                     }};
	LV2_URID operator()(const char* u) { return feature.map(feature.handle, u); }
	LV2_URID meter(const char* f) { return (*this)((std::string(METERS_URI) + f).c_str()); }
};

} // namespace meters_test

/*
 * Numbers URIs through two mirrored containers, one for each direction, and reaches them from C
 * through static callbacks whose handle is the map itself.
 */
#include "testhost/urid_map.h"

namespace lv2_test {

UridMap::UridMap()
{
	_map = {this, map_cb};
	_unmap = {this, unmap_cb};
}

LV2_URID UridMap::map(const char* u)
{
	auto it = _ids.find(u);
	if (it != _ids.end())
		return it->second;
	_names.push_back(u);
	// The size after the push is the number: the first URI gets 1 and sits at _names[0].
	return _ids[u] = (LV2_URID)_names.size();
}

const char* UridMap::unmap(LV2_URID id) const
{
	return id >= 1 && id <= _names.size() ? _names[id - 1].c_str() : nullptr;
}

LV2_URID UridMap::map_cb(LV2_URID_Map_Handle h, const char* u)
{
	return ((UridMap*)h)->map(u);
}

const char* UridMap::unmap_cb(LV2_URID_Unmap_Handle h, LV2_URID id)
{
	return ((UridMap*)h)->unmap(id);
}

} // namespace lv2_test

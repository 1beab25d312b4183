// The plug-ins of the meters bundle, in descriptor order.
#include "common/meter_uris.h"
#include "dsp/needle_dsp.h"
#include "dsp/ebur128_dsp.h"
#include "dsp/levels_dsp.h"
#include "dsp/stereo_dsp.h"

namespace meters {

// Built once, on the first call, and shared by reference from then on.
const std::vector<PluginInfo>& catalogue()
{
	static const std::vector<PluginInfo> all = [] {
		std::vector<PluginInfo> v;
		// The order of the calls below sets each plug-in's position, so moving or inserting a
		// group shifts those after it.
		auto add = [&v](std::vector<PluginInfo> more) { v.insert(v.end(), more.begin(), more.end()); };
		add(needle_plugins(METERS_URI, METERS_URI));
		add(ebur128_plugins(METERS_URI, METERS_URI));
		add(level_plugins(METERS_URI, METERS_URI));
		add(stereo_plugins(METERS_URI, METERS_URI));
		return v;
	}();
	return all;
}

} // namespace meters

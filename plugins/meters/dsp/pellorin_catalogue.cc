// The plug-ins of the pellorin bundle: the instrument tuner.
#include "common/meter_uris.h"
#include "dsp/tuner_dsp.h"

namespace meters {

const std::vector<PluginInfo>& catalogue()
{
	static const std::vector<PluginInfo> all = tuner_plugins(TUNER_URI, TUNER_URI);
	return all;
}

} // namespace meters

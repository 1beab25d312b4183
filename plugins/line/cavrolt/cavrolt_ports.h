// The host's expander: the compressor's ports (zindrel/zindrel_ports.h)
// under its own URI and name.
#pragma once

#include "zindrel/zindrel_ports.h"

#define CAVROLT_PATH "/lv2/orbelle-exp"

namespace cavrolt {

using namespace zindrel;

inline constexpr PortDef COMMON[] = DYN_COMMON(-40, 2);

inline constexpr PluginDef INFO = {
	"cavrolt", CAVROLT_PATH, "QAV Expander", "lv2:ExpanderPlugin",
	ports_of(COMMON), ports_of(zindrel::MONO), ports_of(zindrel::STEREO), "/mono", "/stereo",
	false, false, 0, false};

} // namespace cavrolt

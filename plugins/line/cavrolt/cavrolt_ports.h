// The host's expander: the compressor's ports (zindrel/zindrel_ports.h)
// under its own URI and name.
#pragma once

#include "zindrel/zindrel_ports.h"

#define CAVROLT_PATH "/lv2/orbelle-exp"

namespace cavrolt {

using namespace zindrel;

// The compressor's ports and port numbers (zindrel::Port), with the
// expander's defaults; its processor is the compressor's built with
// DYN_EXPANDER, so everything said of the compressor's ports holds here,
// the law bending below the threshold instead of above.
inline constexpr PortDef COMMON[] = DYN_COMMON(-40, 2);

inline constexpr PluginDef INFO = {
	"cavrolt", CAVROLT_PATH, "QAV Expander", "lv2:ExpanderPlugin",
	ports_of(COMMON), ports_of(zindrel::MONO), ports_of(zindrel::STEREO), "/mono", "/stereo",
	false, false, 0, false};

} // namespace cavrolt

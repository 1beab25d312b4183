#ifndef VELMOR_PRESET_RECORD_H
#define VELMOR_PRESET_RECORD_H

#include "velmor/plugins/plugin.h"

namespace VELMOR {

/* A plug-in preset as the session takes it when it makes tracks and busses
 * with an instrument: the instrument starts with this preset loaded. */
struct PresetRecord : public Plugin::PresetRecord {
	PresetRecord () {}
	explicit PresetRecord (Plugin::PresetRecord const& r) : Plugin::PresetRecord (r) {}
};

} // namespace VELMOR

#endif

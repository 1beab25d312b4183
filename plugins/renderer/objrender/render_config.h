// The settings a renderer is made from (rk_config). Run-time changes of the
// channel table and the speaker format move the generation counter, which
// the renderer compares at every block.
#pragma once

#include "objrender/objrender.h"

namespace objrender {

struct RenderConfig {
	// Every channel an object whose id is its index.
	RenderConfig()
	{
		for (int i = 0; i < RK_MAX_INPUTS; ++i)
			channels[i] = kit_channel_desc{(uint16_t)i, KIT_CHANNEL_OBJECT, 0, (uint16_t)i};
	}

	uint32_t rate = 48000;
	uint32_t frame = 512;
	kit_channel_desc channels[RK_MAX_INPUTS];
	uint32_t speaker_format = RK_SPEAKERS_7_1_4;
	uint32_t headphone_format = RK_HEADPHONES_BINAURAL;
	uint32_t aux_setting = RK_AUX_FOLDDOWN_5_1;
	uint32_t threads = 0;
	uint32_t threaded_option = RK_THREADED_SHARES;
	uint32_t generation = 0;
};

} // namespace objrender

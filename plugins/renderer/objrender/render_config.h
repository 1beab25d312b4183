// The settings a renderer is made from (rk_config). Run-time changes of the
// channel table and the speaker format move the generation counter, which
// the renderer compares at every block.
#pragma once

#include "objrender/objrender.h"

namespace objrender {

// Behind an rk_config handle; renderers made from it keep a reference and
// read it at every block. The setters run on the audio thread while
// renderers exist (objrender.h), so the renderer and the setters share one
// thread: nothing here is atomic.
struct RenderConfig {
	// Every channel an object whose id is its index.
	RenderConfig()
	{
		for (int i = 0; i < RK_MAX_INPUTS; ++i)
			channels[i] = kit_channel_desc{(uint16_t)i, KIT_CHANNEL_OBJECT, 0, (uint16_t)i};
	}

	uint32_t rate = 48000;   // Hz
	// frames per process call; fixed for a renderer once made
	uint32_t frame = 512;
	kit_channel_desc channels[RK_MAX_INPUTS];
	uint32_t speaker_format = RK_SPEAKERS_7_1_4;
	uint32_t headphone_format = RK_HEADPHONES_BINAURAL;
	uint32_t aux_setting = RK_AUX_FOLDDOWN_5_1;
	// 0: render in the caller's thread; 2..128: the caller and threads - 1 workers
	uint32_t threads = 0;
	uint32_t threaded_option = RK_THREADED_SHARES;
	// moved by every change of the channel table or speaker format
	uint32_t generation = 0;
};

} // namespace objrender

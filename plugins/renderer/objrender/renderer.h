// One renderer (rk_renderer): per-input panning state, binaural voices and
// the block loop. Made and destroyed on a non-real-time thread; everything
// else runs on the audio thread without allocating.
#pragma once

#include "objrender/binaural_voice.h"
#include "objrender/render_config.h"
#include "objrender/worker_pool.h"

#include <memory>

namespace objrender {

class Renderer {
public:
	explicit Renderer(const RenderConfig& config);
	~Renderer();
	Renderer(const Renderer&) = delete;
	Renderer& operator=(const Renderer&) = delete;

	// Allocates the buffers and starts the pool; false on failure.
	bool init();
	int shares() const { return _pool ? _pool->shares() : 1; }

	void set_warp_mode(uint32_t mode) { _warp_mode = mode; }
	uint32_t warp_mode() const { return _warp_mode; }
	void set_downmix(uint32_t surround_level, uint32_t top_level);
	void set_binaural_modes(const uint8_t* modes);
	void reset();
	void process(uint64_t block_pos, const float* const* in, const kit_event* events, uint32_t event_count,
	             float* const* spk, float* const* hp, float* const* aux);

	enum { MAX_BLOCK_EVENTS = 1024 };

private:
	struct Channel {
		uint8_t type = KIT_CHANNEL_OBJECT;
		PanPlace place;
		float gain = 1.0f;
		float cur[RK_MAX_SPEAKERS] = {};
		float step[RK_MAX_SPEAKERS] = {};
		float target[RK_MAX_SPEAKERS] = {};
		uint32_t ramp = 0;
		int first_event = -1, last_event = -1;
		BinauralVoice voice;
	};
	struct Share {
		float* spk[RK_MAX_SPEAKERS];
		float* hp[RK_HEADPHONE_CHANNELS];
	};

	void follow_config();
	void place_channel(int c, uint32_t ramp);
	BinauralVoice::Params binaural_params(const Channel& ch, uint8_t mode) const;
	void apply_event(int c, const kit_event& ev);
	void render_share(int share);
	void render_channel(int c, const float* in, bool silent, Share& out);
	void render_speakers(Channel& ch, const float* in, bool silent, uint32_t from, uint32_t to, Share& out);
	void fold_down(float* const* spk, float* const* aux);
	static void share_job(void* self, int share);

	const RenderConfig& _config;
	uint32_t _generation = ~0u;
	const SpeakerLayout* _layout = nullptr;
	uint32_t _frame;
	float _rate;
	uint32_t _warp_mode = 0;
	float _surround_level = 0.70710678f, _top_level = 0.70710678f;
	uint8_t _modes[RK_MAX_INPUTS] = {};
	std::unique_ptr<Channel[]> _channels;
	std::unique_ptr<float[]> _memory;
	std::unique_ptr<Share[]> _shares;
	std::unique_ptr<WorkerPool> _pool;
	int _share_count = 1;

	// Per-block work list, written before the shares run.
	const float* const* _in = nullptr;
	const kit_event* _events = nullptr;
	int _event_next[MAX_BLOCK_EVENTS];
	uint32_t _event_offset[MAX_BLOCK_EVENTS];
};

} // namespace objrender

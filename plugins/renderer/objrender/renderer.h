// One renderer (rk_renderer): per-input panning state, binaural voices and
// the block loop. Made and destroyed on a non-real-time thread; everything
// else runs on the audio thread without allocating.
#pragma once

#include "objrender/binaural_voice.h"
#include "objrender/render_config.h"
#include "objrender/worker_pool.h"

#include <memory>

namespace objrender {

// Behind an rk_renderer handle. The setters and process run on the audio
// thread, one at a time; with a pool, process runs the channel shares on
// the workers too and returns once all are done.
class Renderer {
public:
	explicit Renderer(const RenderConfig& config);
	~Renderer();
	Renderer(const Renderer&) = delete;
	Renderer& operator=(const Renderer&) = delete;

	// Allocates the buffers and starts the pool; false on failure.
	bool init();
	// How many parts the inputs are rendered in (1 without a pool).
	int shares() const { return _pool ? _pool->shares() : 1; }

	// Kept and given back; it does not change the output (objrender.h).
	void set_warp_mode(uint32_t mode) { _warp_mode = mode; }
	uint32_t warp_mode() const { return _warp_mode; }
	// The fold-down levels as indices (0..4, 0..2; larger ones are clamped).
	void set_downmix(uint32_t surround_level, uint32_t top_level);
	// 128 modes, one per input; a changed mode glides over MIN_GLIDE samples.
	void set_binaural_modes(const uint8_t* modes);
	// Ramps end at their targets and the binaural state is cleared.
	void reset();
	// One frame of the configured size: the block's records threaded onto
	// their channels (at most MAX_BLOCK_EVENTS, the rest dropped; records of
	// bed channels ignored), every share rendered into its own buffers, the
	// shares summed into spk and hp, and aux folded down from spk.
	void process(uint64_t block_pos, const float* const* in, const kit_event* events, uint32_t event_count,
	             float* const* spk, float* const* hp, float* const* aux);

	enum { MAX_BLOCK_EVENTS = 1024 };

private:
	// The state of one input channel, touched only by the share rendering it.
	struct Channel {
		uint8_t type = KIT_CHANNEL_OBJECT;   // a bed code or KIT_CHANNEL_OBJECT
		PanPlace place;
		float gain = 1.0f;   // the last record's gain, linear
		// speaker gains now, their change per sample and where they go
		float cur[RK_MAX_SPEAKERS] = {};
		float step[RK_MAX_SPEAKERS] = {};
		float target[RK_MAX_SPEAKERS] = {};
		uint32_t ramp = 0;   // samples left of the ramp to target
		// the channel's records in this block: indices into the event list
		// linked through _event_next; -1 for none
		int first_event = -1, last_event = -1;
		BinauralVoice voice;
	};
	// One share's own output buffers (a frame each), summed after the shares.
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
	// the configuration's generation the channels were last placed for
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

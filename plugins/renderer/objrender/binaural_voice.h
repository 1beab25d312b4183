// The parametric binaural render of one input channel: per-ear gain, head
// shadow shelf and interaural delay (see objrender.h for the model).
// Real-time safe: fixed-size state, no allocation.
#pragma once

#include "objrender/point_panner.h"

#include <cstdint>

namespace objrender {

// One per input channel of a Renderer, driven from the share that renders
// that channel; each voice is touched by one thread at a time. A voice whose
// input is silent and whose lines have emptied costs nothing (process
// returns early).
class BinauralVoice {
public:
	// Per-ear values; index 0 left, 1 right.
	struct Params {
		float gain[2];
		float high[2];    // level above the shelf relative to below it
		float delay[2];   // samples
	};

	// Parameters of an object or bed place seen from the room centre, for a
	// binaural render mode (0 plain stereo pan, 1 near, 2 mid, 3 far; others
	// count as 0) at the sample rate.
	static Params place_params(const PanPlace& place, uint8_t mode, float rate);
	// Parameters of the LFE: both ears, no cues.
	static Params lfe_params();

	// Sets the shelf for the sample rate and clears the state; before use
	// (allocation-free, but the renderer calls it in init).
	void init(float rate);
	// Glides to new parameters over max(ramp, MIN_GLIDE) samples.
	void set_target(const Params& p, uint32_t ramp);
	// Takes the parameters at once (a new channel table or layout).
	void jump_to(const Params& p);
	// Clears the delay lines and the filter; parameters jump to their targets.
	void reset();
	// Adds n samples of in to left and right (it never clears them). A value
	// that is not finite reaches this call's output only: it is cleared from
	// the state before the next.
	void process(const float* in, float* left, float* right, uint32_t n);
	// True while the delay lines may still hold sound.
	bool ringing() const { return _ringing > 0; }

	enum { MIN_GLIDE = 64, DELAY_SIZE = 256 };

private:
	template <bool Gliding>
	void run(const float* in, float* left, float* right, uint32_t n);
	void clear_non_finite();

	Params _cur{}, _step{}, _target{};
	uint32_t _glide = 0;
	float _lp = 0.0f, _lp_coef = 0.0f;
	float _line[2][DELAY_SIZE] = {};
	uint32_t _write = 0;
	uint32_t _ringing = 0;
};

} // namespace objrender

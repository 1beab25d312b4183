// The graphic equaliser core shared by the line's band equalisers: BANDS
// bands made from a cascade of symmetric low shelves on the band borders
// (STAGES shelves per border, each taking its share of the gain step between
// neighbouring bands), an output trim and a noise floor far below hearing
// that keeps the filters out of denormals.
#pragma once

#include "dsp/cascade.h"
#include "dsp/filter_stage.h"
#include "dsp/lv2_frame.h"

#include <cmath>
#include <cstdint>

namespace line_dsp {

// Where the band borders lie: border i at f0 * exp(step * i), and the
// damping of each shelf of a border.
template <int STAGES>
struct ShelfLayout {
	float f0, step;
	double damping[STAGES];
};

// A member of the mastering EQ's and graphic EQ's processor records (plain
// data, tens of kilobytes with its noise buffer, so it lives in the
// calloc'ed record, never on a stack). instantiate and create_sections run on the
// host's setup thread (init, activate); update, run and clear on its audio
// thread, and allocate nothing. Band gains are read from the ports at each
// update, every 64 samples (128 above 60 kHz), never between, so a host's
// change is heard within that stretch and glides in over the next updates.
// Blocks of any length work, 0 included; the update rhythm runs on across
// blocks.
template <int BANDS, int STAGES>
struct ShelfEq {
	enum { GROUPS = BANDS + 1, NOISE_LEN = 8192 };

	int64_t rate;
	FilterStage group[GROUPS][STAGES];
	float gain[GROUPS];      // dB per band; the last group's stays 0 (the border above the top band)
	float trim;              // linear output trim, gliding
	float noise[NOISE_LEN];
	float amplitude;
	int32_t noise_state;
	uint32_t counter, wrap_mask, update_mask;
	// A band gain changed and the sections still glide toward it: they are
	// designed again at each update until the glide has come to rest.
	bool settling;

	// Settings that hold for the instance's life (the memory starts zeroed).
	void instantiate(double host_rate)
	{
		rate = (int64_t)usable_rate(host_rate);
		amplitude = 9.99999994e-09f;
		noise_state = 123456;
		const bool high = rate > 60000;
		wrap_mask = high ? 2047 : 1023;
		update_mask = high ? 127 : 63;
	}

	// Flat shelves on the band borders.
	void create_sections(const ShelfLayout<STAGES>& layout)
	{
		const double T = 1.0 / (double)rate;
		for (int i = 0; i < GROUPS; ++i) {
			const float f = (float)(layout.f0 * std::exp(layout.step * i));
			for (int s = 0; s < STAGES; ++s)
				group[i][s].init(STAGE_SYM_LOW_SHELF, 0.0, f, 1.0, layout.damping[s], T);
		}
		for (int i = 0; i < BANDS; ++i)
			for (int s = 0; s < STAGES; ++s)
				group[i][s].design_bilinear();
		settling = true;
	}

	// Back to flat band gains and a silent trim that fades in; the sections
	// are created anew by the caller.
	void reset()
	{
		trim = 0.0f;
		for (int i = 0; i < GROUPS; ++i)
			gain[i] = 0.0f;
		settling = true;
	}

	// Forgets the audio (filter memories); the gains and designs stay.
	void clear()
	{
		for (auto& g : group)
			for (FilterStage& st : g)
				st.clear();
	}

	// Takes the band gains from band[0..BANDS) (the sections are designed
	// again only while a change glides in) and glides the trim toward the
	// trim port's level (held within +-20 dB). Gains outside (-16, 16) dB, or not finite, are
	// ignored without a word: this runs on the audio thread. Returns false,
	// changing nothing, while the last band port is not connected.
	bool update(float* const* band, const float* trim_port)
	{
		if (!band[BANDS - 1])
			return false;
		for (int k = 0; k < BANDS; ++k) {
			if (!band[k])
				continue;
			const float v = *band[k];
			if (std::isfinite(v) && v > -16.0f && v < 16.0f && v != gain[k]) {
				gain[k] = v;
				settling = true;
			}
		}
		// A design depends on nothing but the smoothed values: once a glide
		// leaves them as they were, every later design would too.
		if (settling) {
			bool moving = false;
			for (int i = 0; i < BANDS; ++i) {
				const double g = (gain[i] - gain[i + 1]) * (1.0 / STAGES);
				for (int s = 0; s < STAGES; ++s) {
					FilterStage& st = group[i][s];
					const double was_gain = st.gain, was_freq = st.freq, was_q = st.q;
					st.target_gain = g;
					st.design_bilinear();
					moving = moving || st.gain != was_gain || st.freq != was_freq || st.q != was_q;
				}
			}
			settling = moving;
		}
		float t = trim_port ? *trim_port : 0.0f;
		// Within the trim ports' range of +-20 dB; a value that is not a
		// number reads as 0 dB.
		t = t > 20.0f ? 20.0f : (t < -20.0f ? -20.0f : (t == t ? t : 0.0f));
		trim = (float)(0.05 * std::pow(10.0, t / 20.0) + 0.95 * trim + 1e-20);
		return true;
	}

	// Runs n samples of one or two channels. pre(x, c) shapes channel c's
	// trimmed input before the bands; update() is called every
	// update_mask + 1 samples. The bands run over the stretch of samples
	// between two updates at once (see run_cascade); flat shelves cost
	// nothing. outL/outR may be the inputs (in-place hosts).
	template <bool STEREO, class Pre, class Update>
	void run(const float* inL, float* outL, const float* inR, float* outR, uint32_t n, Pre pre, Update update)
	{
		FilterStage* chain[BANDS * STAGES];
		for (int g = 0; g < BANDS; ++g)
			for (int s = 0; s < STAGES; ++s)
				chain[g * STAGES + s] = &group[g][s];
		for (uint32_t i = 0; i < n;) {
			uint32_t m = update_mask + 1 - (counter & update_mask);
			if (m > n - i)
				m = n - i;
			for (uint32_t k = i; k < i + m; ++k) {
				// The noise buffer holds one value per sample index; longer blocks wrap.
				float& nv = noise[k & (NOISE_LEN - 1)];
				outL[k] = pre((inL[k] + nv) * trim, 0);
				if (STEREO)
					outR[k] = pre((inR[k] + nv) * trim, 1);
				noise_state = next_noise_state(noise_state);
				nv = (float)(amplitude * 4.6566e-10 * noise_state);
			}
			run_cascade(chain, BANDS * STAGES, false, outL + i, STEREO ? outR + i : nullptr, m);
			i += m;
			counter = (counter + m) & wrap_mask;
			if ((counter & update_mask) == 0)
				update();
		}
	}
};

} // namespace line_dsp

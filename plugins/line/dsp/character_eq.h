// Pieces shared by the line's pitch-tracking character equalisers: the bank
// of "Body"/"Clarity" filter pairs, one pair per note, that is faded in
// around the tracked note behind a look-ahead delay, the vote that names the
// fundamental from the notes' salience, and their noise floor.
#pragma once

#include "dsp/filter_stage.h"
#include "dsp/lv2_frame.h"
#include "dsp/lv2_plugin.h"

#include <cstdint>
#include <cstring>

namespace line_dsp {

// The ten control ports that set the Body and Clarity filters; both
// character equalisers start their port lists with them.
enum CharacterPort {
	CHAR_BODY_IN = 0, CHAR_BODY_BELL, CHAR_BODY_GAIN, CHAR_BODY_RATIO, CHAR_BODY_Q,
	CHAR_CLAR_IN, CHAR_CLAR_BELL, CHAR_CLAR_GAIN, CHAR_CLAR_RATIO, CHAR_CLAR_Q,
	CHAR_PORTS
};

// The next value of the noise floor added to the input; state is the
// generator's.
inline float next_character_noise(int32_t* state)
{
	*state = next_noise_state(*state);
	return (float)((double)(float)*state * 4.6566e-16);
}

// PAIRS filter pairs behind a look-ahead delay of up to DELAY samples.
// Part of the bass and vocal character EQs' processor records (plain data;
// with its delay line tens of kilobytes, so it lives in the calloc'ed
// record, never on a stack). init
// runs on the host's setup thread; retune, follow, process and clear on its
// audio thread, allocation- and lock-free. DELAY must be a power of two.
template <int PAIRS, int DELAY>
struct CharacterBank {
	FilterStage pair[PAIRS][2];   // Body, Clarity
	float u[PAIRS];               // follows whether the pair's note is the detected one
	float v[PAIRS];               // switched on above 0.66 and off below 0.33 of u
	float w[PAIRS];               // the cross-fade, gliding after v
	float delay[2][DELAY];

	// period: 1 / sample rate.
	void init(double period)
	{
		for (int k = 0; k < PAIRS; ++k)
			for (int s = 0; s < 2; ++s) {
				pair[k][s].init(STAGE_BELL, 0.0, 100.0, 1.0, 1.41213562, period);
				// A flat design until the parameters arrive: never a muted section.
				pair[k][s].design_bilinear();
			}
	}

	// Forgets the audio: filter memories, the delay line and the cross-fades.
	void clear()
	{
		for (int k = 0; k < PAIRS; ++k) {
			pair[k][0].clear();
			pair[k][1].clear();
			u[k] = v[k] = w[k] = 0.0f;
		}
		std::memset(delay, 0, sizeof delay);
	}

	// Applies the Body/Clarity ports (ports[CHAR_*]; an unconnected one reads
	// 0) to every pair; the filters sit at the ports' ratios times
	// freq_of(k), the frequency of pair k's note. The owners call it every
	// coef_mask + 1 samples (128, or 256 above 60 kHz), so a port change is
	// picked up there and glides in over the following calls. Gains in dB.
	template <class FreqOf>
	void retune(float* const* ports, FreqOf freq_of)
	{
		const int body_type = port_value(ports, CHAR_BODY_BELL) != 0.0f ? STAGE_BELL : STAGE_LOW_SHELF;
		const int clar_type = port_value(ports, CHAR_CLAR_BELL) != 0.0f ? STAGE_BELL : STAGE_HIGH_SHELF;
		const float body_gain = port_value(ports, CHAR_BODY_GAIN), body_ratio = port_value(ports, CHAR_BODY_RATIO),
		            body_q = port_value(ports, CHAR_BODY_Q);
		const float clar_gain = port_value(ports, CHAR_CLAR_GAIN), clar_ratio = port_value(ports, CHAR_CLAR_RATIO),
		            clar_q = port_value(ports, CHAR_CLAR_Q);
		for (int k = 0; k < PAIRS; ++k) {
			const float f = freq_of(k);
			FilterStage& b = pair[k][0];
			b.type = body_type;
			b.target_gain = body_gain;
			b.target_freq = body_ratio * f;
			b.target_q = body_q;
			FilterStage& c = pair[k][1];
			c.type = clar_type;
			c.target_gain = clar_gain;
			c.target_freq = clar_ratio * f;
			c.target_q = clar_q;
			b.design_bilinear();
			c.design_bilinear();
		}
	}

	// One sample of the cross-fades toward the detected note: u moves with
	// pole a_u and step b_u, w with pole a_w after v, which switches to b_w.
	// A section that is switched out keeps its filter dry.
	void follow(int detected, float a_u, float b_u, float a_w, float b_w, bool body_in, bool clar_in)
	{
		for (int k = 0; k < PAIRS; ++k) {
			u[k] = a_u * u[k] + (k == detected ? b_u : 1e-15f);
			if (u[k] > 0.66f)
				v[k] = b_w;
			else if (u[k] < 0.33f)
				v[k] = 1e-15f;
			w[k] = a_w * w[k] + v[k];
			const float bw = body_in ? w[k] : 0.0f;
			const float cw = clar_in ? w[k] : 0.0f;
			pair[k][0].wet = bw;
			pair[k][0].dry = 1.0f - bw;
			pair[k][1].wet = cw;
			pair[k][1].dry = 1.0f - cw;
		}
	}

	// One sample of the left (and right) channel: each input goes into the
	// delay at slot `at` and is replaced by the sample it displaces, run
	// through every pair. Both channels go through the bank together.
	template <bool STEREO>
	void process(float& l, float& r, uint32_t at)
	{
		float yl = delay[0][at];
		delay[0][at] = l;
		float yr = 0.0f;
		if (STEREO) {
			yr = delay[1][at];
			delay[1][at] = r;
		}
		// Pairs whose note is far from the detected one are faded out and
		// cost nothing (process_unless_idle).
		for (int k = 0; k < PAIRS; ++k) {
			yl = pair[k][0].process_unless_idle(yl, 0);
			yl = pair[k][1].process_unless_idle(yl, 0);
			if (STEREO) {
				yr = pair[k][0].process_unless_idle(yr, 1);
				yr = pair[k][1].process_unless_idle(yr, 1);
			}
		}
		l = yl;
		if (STEREO)
			r = yr;
	}
};

// What both character equalisers keep around their own note detectors: the
// bank with its look-ahead delay (DELAY samples above 60 kHz, half as many
// below), the rate-dependent masks, the noise floor and the sample loop.
template <int PAIRS, int DELAY>
struct CharacterCore {
	int rate;
	int32_t noise_state;
	float noise;
	uint32_t coef_mask, publish_mask, delay_mask;   // retune, note/latency publishing, delay wrap
	int detected;        // pair of the tracked note; below 0 or past PAIRS: none
	uint32_t counter;    // samples since init, wrapped at the delay length
	float threshold;
	CharacterBank<PAIRS, DELAY> bank;

	// From the processor's init (setup thread), with a usable rate. The
	// latency, and so the delay length, changes between 60 kHz and above.
	void init(double host_rate)
	{
		rate = (int)host_rate;
		const bool high = rate > 60000;
		coef_mask = high ? 255 : 127;
		publish_mask = high ? 2047 : 1023;
		delay_mask = high ? DELAY - 1 : DELAY / 2 - 1;
		bank.init(1.0 / rate);
		noise_state = 1;
		threshold = 5.0f;
	}

	// The look-ahead delay, which is the plug-in's latency.
	float latency() const { return (float)(delay_mask + 1); }

	// Runs one block. detect(x) sees each input sample (the mean of both
	// channels in stereo) with the noise floor added; then the bank follows
	// the detected note with fade = {a_u, b_u, a_w, b_w} (see
	// CharacterBank::follow) and filters the delayed audio. Audio thread;
	// any n from 0 up, the delay and counter carry across blocks. detect
	// runs inside the sample loop: it must be as real-time safe as run.
	// The in and out buffers may be the same (in-place hosts).
	template <bool STEREO, class Detect>
	void run(float* const* ports, const Audio& io, uint32_t n, const float (&fade)[4], Detect detect)
	{
		const bool body_in = port_value(ports, CHAR_BODY_IN) != 0.0f;
		const bool clar_in = port_value(ports, CHAR_CLAR_IN) != 0.0f;
		for (uint32_t i = 0; i < n; ++i) {
			const float xl = io.in[0][i] + noise;
			const float xr = STEREO ? io.in[1][i] + noise : 0.0f;
			detect(STEREO ? 0.5f * (xl + xr) : xl);
			bank.follow(detected, fade[0], fade[1], fade[2], fade[3], body_in, clar_in);
			float yl = xl, yr = xr;
			bank.template process<STEREO>(yl, yr, counter);
			io.out[0][i] = yl;
			if (STEREO)
				io.out[1][i] = yr;
			noise = next_character_noise(&noise_state);
			counter = (counter + 1) & delay_mask;
		}
	}
};

// Names the fundamental behind the strongest note j: j itself, the note an
// octave below or the one an octave and a fifth below, whichever has the
// most salience summed over the harmonics it would have. salience_at(k) is
// 0 outside the tracked notes. The result is below 0 when the winner lies
// under the lowest note.
template <class SalienceAt>
int vote_fundamental(int j, SalienceAt salience_at)
{
	const float F1 = salience_at(j) + salience_at(j + 12) + salience_at(j + 19) + salience_at(j + 24);
	const float F2 = salience_at(j - 12) + salience_at(j) + salience_at(j + 7) + salience_at(j + 12);
	const float F3 = salience_at(j - 19) + salience_at(j - 7) + salience_at(j) + salience_at(j + 5);
	float m = F1 > -1.0f ? F1 : -1.0f;
	int cand = j;
	if (F2 > m) {
		cand = j - 12;
		m = F2;
	}
	if (F3 > m)
		cand = j - 19;
	return cand;
}

} // namespace line_dsp

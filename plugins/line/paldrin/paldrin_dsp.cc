// Vocal character EQ processor: a 50-note pitch tracker places a "Body" and a
// "Clarity" filter at multiples of the tracked fundamental, behind a
// look-ahead delay. The stereo variant tracks the sum of both channels and
// applies the same filter bank to each channel.
#include "dsp/character_eq.h"
#include "dsp/filter_stage.h"
#include "dsp/lv2_frame.h"
#include "dsp/lv2_plugin.h"
#include "paldrin/paldrin_ports.h"

#include <cmath>
#include <cstdlib>

using line_dsp::FilterStage;

namespace {

using namespace paldrin;

// One tracked note. freq is fixed in init; energy sums squared detector output between analyses,
// and analyse rewrites the remaining fields from it.
struct NoteState {
	float freq, energy, envelope, level, tilted, salience;
};

struct VocalEq : line_dsp::Processor<P_COUNT, P_IN_L, P_OUT_L, P_IN_R, P_OUT_R> {
	static const line_dsp::PluginDef& info() { return INFO; }
	bool init(double rate, const char*, const LV2_Feature* const*);
	template <bool STEREO>
	void process(const line_dsp::Audio& io, uint32_t n);
	// The look-ahead delay is the latency, reported in every block.
	void unconnected(uint32_t) { publish(P_LATENCY, core.latency()); }
	// Clears filter memories and measurements but leaves freq alone, because only init computes
	// it.
	void recover()
	{
		core.bank.clear();
		line_dsp::clear_stages(detector);
		line_dsp::clear_stages(envelope);
		for (NoteState& ns : note)
			ns.energy = ns.envelope = ns.level = ns.tilted = ns.salience = 0.0f;
	}

	line_dsp::CharacterCore<NOTES, 8192> core;
	FilterStage detector[NOTES];
	FilterStage envelope[NOTES];
	NoteState note[NOTES];
	float tilt;
	float fade[4];   // a60, b60, a20, b20
};

bool VocalEq::init(double host_rate, const char*, const LV2_Feature* const*)
{
	VocalEq* p = this;
	core.init(host_rate);
	const int rate = core.rate;
	const double T = 1.0 / rate;
	for (int k = 0; k < NOTES; ++k) {
		// Semitone grid with k = 34 at 440 Hz, so k = 0 is about 61.7 Hz and k = 49 about 1046.5
		// Hz.
		const float f = (float)(440.0 * std::pow(2.0, (k - 34) / 12.0));
		p->note[k].freq = f;
		p->detector[k].init(line_dsp::STAGE_BAND_PASS, 0.0, f, 8.65, 1.41213562, T);
		p->detector[k].design_bilinear();
		// This filter is stepped once per 16 samples, hence the period 16 / rate instead of T.
		// Changing the analysis interval in process means changing it here too.
		p->envelope[k].init(line_dsp::STAGE_LP12, 0.0, 20.0, 1.0, -1.41213562, 16.0 / rate);
		p->envelope[k].design_bilinear();
	}
	p->tilt = 24.0f;
	// One-pole coefficients for 60 ms and 20 ms time constants. Each a and b pair sums to one,
	// which gives unity gain for a steady input.
	p->fade[0] = (float)std::exp(-1.0 / (rate * 0.06));
	p->fade[1] = 1.0f - p->fade[0];
	p->fade[2] = (float)std::exp(-1.0 / (rate * 0.02));
	p->fade[3] = 1.0f - p->fade[2];
	return true;
}

void InterpolateCoeffs(VocalEq* p)
{
	// Parameters are applied once the host has connected the control ports.
	if (!p->ports[line_dsp::CHAR_CLAR_Q])
		return;
	p->core.bank.retune(p->ports, [p](int k) { return p->note[k].freq; });
}

// Reads zero outside the table, so the vote can probe neighbours or multiples of a note without
// its own bounds checks.
inline float salience_at(const VocalEq* p, int k)
{
	return (k < 0 || k >= NOTES) ? 0.0f : p->note[k].salience;
}

void analyse(VocalEq* p)
{
	for (int k = 0; k < NOTES; ++k) {
		NoteState& ns = p->note[k];
		ns.envelope = p->envelope[k].process(ns.energy, 0);
		ns.level = line_dsp::approx_log2(ns.envelope);
		// With tilt at 24 the slope is about -0.332 log2 units per note, or nearly -4 per octave,
		// favouring lower notes.
		ns.tilted = ns.level + k * (-0.013842f) * p->tilt;
		ns.energy = 0.0f;
	}
	// The strongest note must be known before the salience pass, which measures against it. Ties
	// keep the lower index, and silence leaves j at 0.
	int j = 0;
	float best = 0.0f;
	for (int k = 0; k < NOTES; ++k)
		if (p->note[k].envelope > best) {
			best = p->note[k].envelope;
			j = k;
		}
	p->note[0].salience = 0.0f;
	for (int k = 1; k < NOTES; ++k) {
		const float e = p->note[k].envelope;
		const float up = k + 1 < NOTES ? p->note[k + 1].envelope : 0.0f;
		float s = 0.0f;
		// Only strict local peaks score. The top note is compared with zero above it, and note 0
		// never scores.
		if (e > p->note[k - 1].envelope && e > up) {
			// With a threshold of 6 and the strongest note at -10, a peak at -13 scores 3, while
			// one at -18 gives -2 and is clamped to 0.
			s = p->core.threshold - p->note[j].tilted + p->note[k].tilted;
			if (s < 0.0f)
				s = 0.0f;
		}
		p->note[k].salience = s;
	}
	// A negative result means no winner, and the previously detected note is then kept.
	const int cand = line_dsp::vote_fundamental(j, [p](int k) { return salience_at(p, k); });
	if (cand >= 0)
		p->core.detected = cand;
	if ((p->core.counter & p->core.publish_mask) == 0) {
		for (int k = 0; k < NOTES; ++k)
			if (p->ports[P_LEVEL0 + k])
				*p->ports[P_LEVEL0 + k] = p->note[k].level;
		if (p->ports[P_NOTE])
			*p->ports[P_NOTE] = (float)p->core.detected;
	}
	if ((p->core.counter & p->core.coef_mask) == 0)
		InterpolateCoeffs(p);
}

template <bool STEREO>
void VocalEq::process(const line_dsp::Audio& io, uint32_t n)
{
	unconnected(n);
	core.run<STEREO>(ports, io, n, fade, [this](float x) {
		for (int k = 0; k < NOTES; ++k) {
			const float y = detector[k].process(x, 0);
			note[k].energy += y * y;
		}
		if ((core.counter & 15) == 0)
			analyse(this);
	});
}

} // namespace

LINE_EXPORT_PROCESSOR(VocalEq)

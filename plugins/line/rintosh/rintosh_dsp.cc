// Bass character EQ processor: 64 quadrature note detectors track the
// fundamental; 36 pre-computed Body/Clarity filter pairs are cross-faded in
// behind a look-ahead delay. The stereo variant tracks the sum of both
// channels and applies the same filter bank to each channel.
#include "dsp/character_eq.h"
#include "dsp/lv2_frame.h"
#include "dsp/lv2_plugin.h"
#include "rintosh/rintosh_ports.h"

#include <cmath>
#include <cstdlib>

namespace {

using namespace rintosh;

// Multiplies the input by a sine and a cosine per note, smooths both products and takes their
// squared sum as that note's energy; analyse() turns the energies into log levels and peak scores,
// whose vote sets core.detected. process() passes this work to core.run() as a callback, in which
// core.counter paces the coefficient update, the analysis and the publishing. init() has to come
// first, as the callback reads the rate, the table and the note steps it sets.
enum { PAIRS = 36, TABLE = 2048 };

struct Detector {
	float in_weight, feedback;
	float freq, step, phase;
	float re, im;
	float energy, level, salience;
};

struct BassEq : line_dsp::Processor<P_COUNT, P_IN_L, P_OUT_L, P_IN_R, P_OUT_R> {
	static const line_dsp::PluginDef& info() { return INFO; }
	bool init(double rate, const char*, const LV2_Feature* const*);
	template <bool STEREO>
	void process(const line_dsp::Audio& io, uint32_t n);
	// The look-ahead delay is the latency, reported in every block.
	void unconnected(uint32_t) { publish(P_LATENCY, core.latency()); }
	// Clears the signal memory but lets the phases run on: the energy needs sine and cosine in
	// quadrature, not a given starting phase.
	void recover()
	{
		core.bank.clear();
		for (Detector& d : det)
			d.re = d.im = d.energy = d.level = d.salience = 0.0f;
	}

	line_dsp::CharacterCore<PAIRS, 4096> core;
	float table[TABLE + 1][2];    // sin, cos
	Detector det[NOTES];
	float fade[4];   // a20, b20 twice
};

bool BassEq::init(double host_rate, const char*, const LV2_Feature* const*)
{
	BassEq* p = this;
	core.init(host_rate);
	const int rate = core.rate;
	for (int k = 0; k <= TABLE; ++k) {
		const double th = 2.0 * M_PI * k / TABLE;
		p->table[k][0] = (float)std::sin(th);
		p->table[k][1] = (float)std::cos(th);
	}
	for (int k = 0; k < NOTES; ++k) {
		Detector& d = p->det[k];
		d.freq = (float)(440.0 * std::pow(2.0, (k - 44) / 12.0));
		d.step = (float)(d.freq * 2.0 * M_PI / rate);
	}
	p->fade[0] = p->fade[2] = (float)std::exp(-1.0 / (rate * 0.02));
	p->fade[1] = p->fade[3] = 1.0f - p->fade[0];
	return true;
}

void InterpolateCoeffs(BassEq* p)
{
	if (!p->ports[line_dsp::CHAR_CLAR_Q])
		return;
	for (int k = 0; k < NOTES; ++k) {
		Detector& d = p->det[k];
		// The smoothing time is four periods of the note: 440 Hz at 48 kHz gives 4 * 48000 / 440,
		// about 436 samples. in_weight is the complement, so a steady product settles at its own
		// size.
		d.feedback = (float)std::exp(-1.0 / (4.0 * p->core.rate / d.freq));
		d.in_weight = 1.0f - d.feedback;
	}
	p->core.bank.retune(p->ports, [p](int k) { return p->det[k].freq; });
}

inline float salience_at(const BassEq* p, int k)
{
	return (k < 0 || k >= NOTES) ? 0.0f : p->det[k].salience;
}

void analyse(BassEq* p)
{
	int j = 0;
	float best = 0.0f;
	for (int k = 0; k < NOTES; ++k) {
		p->det[k].level = line_dsp::approx_log2(p->det[k].energy);
		if (p->det[k].energy > best) {
			best = p->det[k].energy;
			j = k;
		}
	}
	p->det[0].salience = 0.0f;
	p->det[NOTES - 1].salience = 0.0f;
	for (int k = 1; k < NOTES - 1; ++k) {
		const float e = p->det[k].energy;
		float s = 0.0f;
		if (e > p->det[k - 1].energy && e > p->det[k + 1].energy) {
			// Only a local peak scores, by how far it stands above the point `threshold` units
			// under the loudest note: with a threshold of 8, a peak 3 units down gets 5 and one 9
			// down gets 0.
			s = p->core.threshold - p->det[j].level + p->det[k].level;
			if (s < 0.0f)
				s = 0.0f;
		}
		p->det[k].salience = s;
	}
	const int cand = line_dsp::vote_fundamental(j, [p](int k) { return salience_at(p, k); });
	if (cand >= 0)
		p->core.detected = cand;
}

template <bool STEREO>
void BassEq::process(const line_dsp::Audio& io, uint32_t n)
{
	unconnected(n);
	const double two_pi = 2.0 * M_PI;
	core.run<STEREO>(ports, io, n, fade, [this, two_pi](float x) {
		if ((core.counter & core.coef_mask) == 0)
			InterpolateCoeffs(this);
		for (int k = 0; k < NOTES; ++k) {
			Detector& d = det[k];
			d.phase += d.step;
			if ((double)d.phase >= two_pi)
				d.phase = (float)(d.phase - two_pi);
			// A phase just under a full turn can round up to index TABLE, which the table's extra
			// last entry holds.
			int j = (int)(d.phase * 0.159154943f * TABLE);
			if (j < 0)
				j = 0;
			else if (j > TABLE)
				j = TABLE;
			const float xi = x * d.in_weight;
			d.re = xi * table[j][0] + d.re * d.feedback;
			d.im = xi * table[j][1] + d.im * d.feedback;
			d.energy = d.re * d.re + d.im * d.im;
		}
		if ((core.counter & 15) == 0)
			analyse(this);
		if ((core.counter & core.publish_mask) == 0) {
			for (int k = 0; k < NOTES; ++k)
				publish(P_LEVEL0 + k, det[k].level);
			publish(P_NOTE, (float)core.detected);
		}
	});
}

} // namespace

LINE_EXPORT_PROCESSOR(BassEq)

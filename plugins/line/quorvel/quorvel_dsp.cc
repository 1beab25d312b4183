// Mastering EQ processor: 31 third-octave bands built from a cascade of
// 48 dB/octave low shelves on the band borders, a high-pass, a low-pass and
// an output trim.
#include "dsp/filter_stage.h"
#include "dsp/lv2_frame.h"
#include "dsp/lv2_plugin.h"
#include "dsp/shelf_eq.h"
#include "quorvel/quorvel_bands.h"
#include "quorvel/quorvel_ports.h"

#include <cstdlib>

using line_dsp::FilterStage;

namespace {

using namespace quorvel;

struct MasteringEq : line_dsp::Processor<P_COUNT, P_IN_L, P_OUT_L, P_IN_R, P_OUT_R> {
	static const line_dsp::PluginDef& info() { return INFO; }
	bool init(double rate, const char*, const LV2_Feature* const*);
	void activate();
	void recover()
	{
		eq.clear();
		lp.clear();
		hp.clear();
	}
	template <bool STEREO>
	void process(const line_dsp::Audio& io, uint32_t n);

	line_dsp::ShelfEq<BANDS, quorvel::STAGES> eq;
	FilterStage lp, hp;
	float lp_wet, lp_dry, hp_wet, hp_dry;
};

void create_sections(MasteringEq* p)
{
	p->eq.create_sections(quorvel::BAND_LAYOUT);
	const double T = 1.0 / (double)p->eq.rate;
	p->lp.init(line_dsp::STAGE_LP12, 0.0, 1000.0, 1.0, -1.4142135624, T);
	p->hp.init(line_dsp::STAGE_HP12, 0.0, 1000.0, 1.0, -1.4142135624, T);
	p->lp.design_bilinear();
	p->hp.design_bilinear();
}

bool MasteringEq::init(double host_rate, const char*, const LV2_Feature* const*)
{
	eq.instantiate(host_rate);
	create_sections(this);
	return true;
}

void MasteringEq::activate()
{
	MasteringEq* p = this;
	p->lp_wet = 0.0f;
	p->hp_wet = 0.0f;
	p->eq.reset();
	create_sections(p);
}

void update(MasteringEq* p)
{
	if (!p->eq.update(p->ports + P_BAND0, p->ports[P_TRIM]))
		return;
	const float lp_in = INFO.read(P_LP_IN, p->ports);
	const float hp_in = INFO.read(P_HP_IN, p->ports);
	p->lp_wet = (float)(0.05 * lp_in + 0.95 * p->lp_wet + 1e-20);
	p->lp_dry = (float)(0.05 * (1.0 - lp_in) + 0.95 * p->lp_dry + 1e-20);
	p->hp_wet = (float)(0.05 * hp_in + 0.95 * p->hp_wet + 1e-20);
	p->hp_dry = (float)(0.05 * (1.0 - hp_in) + 0.95 * p->hp_dry + 1e-20);
	if (p->ports[P_LP_FREQ])
		p->lp.target_freq = INFO.read(P_LP_FREQ, p->ports);
	if (p->ports[P_HP_FREQ])
		p->hp.target_freq = INFO.read(P_HP_FREQ, p->ports);
	p->lp.design_bilinear();
	p->hp.design_bilinear();
}

template <bool STEREO>
void MasteringEq::process(const line_dsp::Audio& io, uint32_t n)
{
	MasteringEq* p = this;
	// The low-pass and the high-pass cross-fade in ahead of the bands.
	// A filter switched out whose fade has come to rest is left out (its
	// memory cleared, so it fades in again from rest).
	auto pre = [p](float x, int c) {
		if (p->lp_dry != 1.0f || p->lp_wet > 1e-9f) {
			const float y = p->lp.filter(x, c);
			x = x * p->lp_dry + p->lp_wet * y;
		} else
			p->lp.clear();
		if (p->hp_dry != 1.0f || p->hp_wet > 1e-9f) {
			const float y = p->hp.filter(x, c);
			x = x * p->hp_dry + p->hp_wet * y;
		} else
			p->hp.clear();
		return x;
	};
	eq.run<STEREO>(io.in[0], io.out[0], io.in[1], io.out[1], n, pre, [p] { update(p); });
}

} // namespace

LINE_EXPORT_PROCESSOR(MasteringEq)

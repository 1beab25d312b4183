// De-esser processor: fourth-order Butterworth band splits follow the
// level of the sibilance band (between the Ess and High crossovers) and of
// the band below 1200 Hz; while the sibilance band is louder than the low
// band and above the threshold a steep shelving cut of the sibilance band
// (and optionally of the band above it) fades in. The stereo variant
// detects on both channels together and cuts both alike.
#include "dsp/filter_stage.h"
#include "dsp/lv2_plugin.h"
#include "hilbrek/hilbrek_ports.h"

#include <cmath>

namespace {

using namespace hilbrek;
using line_dsp::FilterStage;

const double BUTTERWORTH4[2] = {-0.7653668647, -1.847759065};
const double SHELF_DAMPING[6] = {0.261052384, 0.765366865, 1.217522858, 1.586706681, 1.847759065, 1.982889723};

struct DeEsser : line_dsp::Processor<P_COUNT, P_IN_L, P_OUT_L, P_IN_R, P_OUT_R> {
	static const line_dsp::PluginDef& info() { return INFO; }
	bool init(double rate, const char*, const LV2_Feature* const*);
	void recover();
	void update();
	template <bool STEREO>
	void process(const line_dsp::Audio& io, uint32_t n);

	uint32_t rate;
	uint32_t counter, wrap_mask, update_mask;
	FilterStage low[2];        // band A: below 1200 Hz
	FilterStage ess[4];        // band C: high-passes at the Ess crossover, low-passes at the High one
	FilterStage high[2];       // band D: above the High crossover
	FilterStage shelf[12];     // six at the Ess crossover, six at the High crossover
	float envA, envC, env_release;
	float activity, target, c, one_minus_c;
	float threshold;
	float held_activity, held_reserved, held_ess, held_input;
	float meter_decay, activity_decay;
	float w_normal, w_solo_ess, w_solo_hi, fade;
	int32_t seed;
	float dither;
};

bool DeEsser::init(double host_rate, const char*, const LV2_Feature* const*)
{
	rate = (uint32_t)host_rate;
	const bool high_rate = rate > 64000;
	wrap_mask = high_rate ? 2047 : 1023;
	update_mask = high_rate ? 127 : 63;
	seed = 123454;
	meter_decay = (float)std::pow(10.0, -1024.0 / rate);
	activity_decay = (float)std::exp(-1024.0 / (0.1 * rate));
	const double T = (float)(1.0 / rate);
	for (int k = 0; k < 2; ++k) {
		low[k].init(line_dsp::STAGE_LP12, 0, 100, 1, BUTTERWORTH4[k], T);
		ess[k].init(line_dsp::STAGE_HP12, 0, 1000, 1, BUTTERWORTH4[k], T);
		ess[2 + k].init(line_dsp::STAGE_LP12, 0, 10000, 1, BUTTERWORTH4[k], T);
		high[k].init(line_dsp::STAGE_HP12, 0, 10000, 1, BUTTERWORTH4[k], T);
	}
	for (int k = 0; k < 6; ++k) {
		shelf[k].init(line_dsp::STAGE_HIGH_SHELF_ZERO, 0, 100, 1, SHELF_DAMPING[k], T);
		shelf[6 + k].init(line_dsp::STAGE_HIGH_SHELF_ZERO, 0, 1000, 1, SHELF_DAMPING[k], T);
	}
	return true;
}

void DeEsser::recover()
{
	for (FilterStage* group : {low, high})
		for (int k = 0; k < 2; ++k)
			group[k].clear();
	line_dsp::clear_stages(ess);
	line_dsp::clear_stages(shelf);
	envA = envC = 0.0f;
	held_ess = held_input = 0.0f;
	if (!std::isfinite(activity))
		activity = held_activity = 0.0f;
}

void DeEsser::update()
{
	if (!ports[P_ATTACK])
		return;
	auto v = [this](unsigned port) { return INFO.read(port, ports); };
	const float t = v(P_ATTACK) * 0.001f * (float)rate;
	if (t > 0.0f) {
		c = std::exp(-1.0f / t);
		one_minus_c = 1.0f - c;
	}
	env_release = (float)std::exp(-1.0 / (0.002 * rate));
	threshold = (float)std::pow(10.0, 0.05 * v(P_THRESHOLD));
	const float fe = v(P_ESS_FREQ), fh = v(P_HIGH_FREQ);
	for (int k = 0; k < 2; ++k) {
		low[k].target_freq = 1200;
		ess[k].target_freq = fe;
		ess[2 + k].target_freq = fh;
		high[k].target_freq = fh;
	}
	const float depth = v(P_ESS_DEPTH);
	const float restore = v(P_HF_IN) != 0.0f ? depth - v(P_HI_DEPTH) : depth;
	for (int k = 0; k < 6; ++k) {
		shelf[k].target_freq = fe;
		shelf[k].target_gain = -depth / 6.0f;
		shelf[6 + k].target_freq = fh;
		shelf[6 + k].target_gain = restore / 6.0f;
	}
	for (FilterStage* group : {low, high})
		for (int k = 0; k < 2; ++k)
			group[k].design_bilinear();
	for (FilterStage& st : ess)
		st.design_bilinear();
	for (FilterStage& st : shelf)
		st.design_bilinear();
	const float solo_ess = v(P_SOLO_ESS), solo_hi = v(P_SOLO_HI);
	const bool normal = (int)solo_ess == 0 && (int)solo_hi == 0;
	w_normal = (float)(0.95f * w_normal + (normal ? 0.05 : 1e-24));
	w_solo_ess = (float)(0.05f * solo_ess + 0.95f * w_solo_ess + 1e-24);
	w_solo_hi = (float)(0.05f * solo_hi + 0.95f * w_solo_hi + 1e-24);
	fade = (float)(0.05 + 0.95f * fade + 1e-24);
}

template <bool STEREO>
void DeEsser::process(const line_dsp::Audio& io, uint32_t n)
{
	const int channels = STEREO ? 2 : 1;
	for (uint32_t i = 0; i < n; ++i) {
		counter = (counter + 1) & wrap_mask;
		if ((counter & update_mask) == 0)
			update();
		if (counter == 0) {
			publish(P_ACTIVITY, held_activity);
			held_activity = (float)(held_activity * activity_decay + 1e-24);
			publish(P_RESERVED, held_reserved);
			held_reserved = (float)(held_reserved * activity_decay + 1e-24);
			publish(P_ESS_LEVEL, held_ess);
			held_ess = (float)(held_ess * meter_decay + 1e-24);
			publish(P_IN_LEVEL, held_input);
			held_input = (float)(held_input * meter_decay + 1e-24);
		}
		float x[2], C[2], D[2], peakA = 0.0f, peakC = 0.0f;
		for (int ch = 0; ch < channels; ++ch) {
			x[ch] = io.in[ch][i] + dither;
			held_input = std::fabs(x[ch]) > held_input ? std::fabs(x[ch]) : held_input;
			float A = low[1].filter(low[0].filter(x[ch], ch), ch);
			float c1 = x[ch];
			for (FilterStage& st : ess)
				c1 = st.filter(c1, ch);
			C[ch] = c1;
			D[ch] = high[1].filter(high[0].filter(x[ch], ch), ch);
			peakA = std::fabs(A) > peakA ? std::fabs(A) : peakA;
			peakC = std::fabs(c1) > peakC ? std::fabs(c1) : peakC;
		}
		// One detector for both channels: they are cut alike.
		const float ra = (float)(envA * env_release + 1e-24), rc = (float)(envC * env_release + 1e-24);
		envA = peakA > ra ? peakA : ra;
		envC = peakC > rc ? peakC : rc;
		held_ess = envC > held_ess ? envC : held_ess;
		activity = (float)(one_minus_c * target + c * activity + 1e-24);
		held_activity = activity > held_activity ? activity : held_activity;
		if (envC > envA && envC > threshold)
			target = 1.0f;
		else if (envA * 0.707f > envC)
			target = 0.0f;
		else if (envC < threshold && envA < threshold)
			target = 0.0f;
		for (FilterStage& st : shelf) {
			st.wet = activity;
			st.dry = 1.0f - activity;
		}
		for (int ch = 0; ch < channels; ++ch) {
			float y = x[ch];
			for (FilterStage& st : shelf)
				y = st.process_unless_idle(y, ch);
			io.out[ch][i] = fade * (y * w_normal + C[ch] * w_solo_ess + D[ch] * w_solo_hi);
		}
		seed = line_dsp::next_noise_state(seed);
		dither = (float)seed * 4.6566e-16f;
	}
}

} // namespace

LINE_EXPORT_PROCESSOR(DeEsser)

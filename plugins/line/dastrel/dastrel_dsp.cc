// Multiband compressor processor: up to four bands, each with its own
// threshold and depth. The audio is not split and summed again: it passes
// one chain of sixth-order shelves whose gains are the band depths, and
// each band's gain computer fades its shelves in and out. Fourth-order
// Butterworth band filters serve only the detectors and the solo outputs.
#include "dsp/filter_stage.h"
#include "dsp/lv2_plugin.h"
#include "dastrel/dastrel_ports.h"

#include <cmath>

namespace {

using namespace dastrel;
using line_dsp::FilterStage;

// The damping terms of the second-order sections: 2 sin(pi/8) and 2 sin(3 pi/8) for the fourth
// order, entered here with a minus sign, and 2 sin(5 pi/12), sqrt(2) and 2 sin(pi/12) for the
// sixth. init() picks the table by a group's section count, two or three.
const double BUTTERWORTH4[2] = {-0.7653668647, -1.847759065};
const double BUTTERWORTH6[3] = {1.931851653, 1.414213562, 0.51763809};

// The sections' places in the set (see init).
enum {
	// update() addresses the sections by plain index when it sets their frequencies, so a place
	// moved here has to be moved in its lists too.
	S_DET1 = 0, S_DET2 = 4, S_DET3 = 8, S_DET4 = 12,
	S_SHELF1 = 16, S_SHELF2 = 19, S_SHELF3 = 25, S_SHELF4 = 31, S_TRIM = 34,
	SECTIONS = 40
};

struct Band {
	float envelope, target, h, dry, level_hold, amount_hold;
	float slope, offset;
	float solo;
};

// process() cuts each block into stretches that begin where an update falls. Within a stretch the
// detectors leave the input in chain[] and the four bands' fades in fade_wet and fade_dry;
// run_shelves() then filters chain[] in place, and the output mixes it with the solo sum.
// Coefficients therefore stay constant over a stretch.
struct Multiband : line_dsp::Processor<P_COUNT, P_IN_L, P_OUT_L, P_IN_R, P_OUT_R> {
	static const line_dsp::PluginDef& info() { return INFO; }
	bool init(double rate, const char*, const LV2_Feature* const*);
	void recover();
	void update();
	void meters();
	template <bool STEREO>
	void process(const line_dsp::Audio& io, uint32_t n);
	void run_shelves(int channels, uint32_t m);

	// A stretch is at most one update's samples (64, or 128 above 64 kHz).
	enum { MAX_STRETCH = 128, SHELVES = S_TRIM + 3 - S_SHELF1, TRIM_FIRST = S_TRIM - S_SHELF1 };

	uint32_t rate;
	uint32_t counter, wrap_mask, update_mask;
	FilterStage section[SECTIONS];
	Band band[4];
	float attack_a, attack_b;   // (1 - a, a)
	float r;
	float input_hold, makeup, no_solo, startup;
	float level_decay, amount_decay;
	int32_t seed;
	float noise;
	// One stretch: the shelves' signal (in, then out), the bands' fades and
	// the solo sum of each sample.
	float chain[2][MAX_STRETCH];
	double fade_wet[4][MAX_STRETCH], fade_dry[4][MAX_STRETCH];
	double trim_wet[3][MAX_STRETCH], trim_dry[3][MAX_STRETCH];
	float band_solo[2][MAX_STRETCH];
};

bool Multiband::init(double host_rate, const char*, const LV2_Feature* const*)
{
	rate = (uint32_t)host_rate;
	// The masks work as counter periods: at 48 kHz the counter wraps at 1024, calling update()
	// every 64 samples and meters() once per wrap, after 16 updates.
	const bool high = rate > 64000;
	wrap_mask = high ? 2047 : 1023;
	update_mask = high ? 127 : 63;
	const double T = 1.0 / rate;
	for (FilterStage& st : section)
		st.init(line_dsp::STAGE_FLAT, 0, 1000, 1, 1.0, T);
	const struct {
		int first, count, type;
		double freq;
	} groups[] = {
		{S_DET1, 2, line_dsp::STAGE_LP12, 100}, {S_DET2, 2, line_dsp::STAGE_HP12, 100},
		{S_DET2 + 2, 2, line_dsp::STAGE_LP12, 1000}, {S_DET3, 2, line_dsp::STAGE_HP12, 1000},
		{S_DET3 + 2, 2, line_dsp::STAGE_LP12, 10000}, {S_DET4, 2, line_dsp::STAGE_HP12, 10000},
		{S_SHELF1, 3, line_dsp::STAGE_LOW_SHELF_ZERO, 100}, {S_SHELF2, 3, line_dsp::STAGE_LOW_SHELF_ZERO, 100},
		{S_SHELF2 + 3, 3, line_dsp::STAGE_LOW_SHELF_ZERO, 1000}, {S_SHELF3, 3, line_dsp::STAGE_LOW_SHELF_ZERO, 1000},
		{S_SHELF3 + 3, 3, line_dsp::STAGE_LOW_SHELF_ZERO, 10000}, {S_SHELF4, 3, line_dsp::STAGE_HIGH_SHELF, 10000},
		{S_TRIM, 3, line_dsp::STAGE_LOW_SHELF_ZERO, 1000},
	};
	for (const auto& g : groups)
		for (int k = 0; k < g.count; ++k)
			section[g.first + k].init(g.type, 0, g.freq, 1, g.count == 2 ? BUTTERWORTH4[k] : BUTTERWORTH6[k], T);
	// The meters' fall per 1024 samples. At 48 kHz the level factor is 10^(-0.0213) = 0.952, or 20
	// dB a second; the amount factor is exp(-0.213) = 0.808, a time constant of 0.1 s.
	level_decay = (float)std::pow(10.0, -1024.0 / rate);
	amount_decay = (float)std::exp(-1024.0 / (0.1 * rate));
	seed = 123454;
	return true;
}

// Clears the signal memory (filter states, envelopes, fades and meter holds) but keeps the band
// slopes and the makeup, solo and startup glides, so the settings in force carry on.
void Multiband::recover()
{
	line_dsp::clear_stages(section);
	for (Band& b : band)
		b.envelope = b.target = b.h = b.level_hold = b.amount_hold = 0.0f;
	input_hold = 0.0f;
}

void Multiband::update()
{
	if (!ports[P_LF_TRIM])
		return;
	auto v = [this](unsigned port) { return INFO.read(port, ports); };
	const double fs = rate;
	const double A = v(P_ATTACK) * 0.001 * fs;
	if (A > 0) {
		// One-pole coefficient for a time of A samples: 5 ms at 48 kHz gives A = 240 and a =
		// 0.9958. attack_a and attack_b add up to 1, so a steady input settles at its own value.
		const float a = (float)std::exp(-1.0 / A);
		attack_a = 1.0f - a;
		attack_b = a;
	}
	const double R = v(P_RELEASE) * 0.001 * fs;
	if (R > 0)
		r = (float)std::exp(-1.0 / R);
	const float knee = v(P_KNEE), master = v(P_THRESHOLD);
	for (int b = 0; b < 4; ++b) {
		const float theta = master + v(P_OFFSET1 + b);
		// The envelope averages the rectified signal, and a sine of peak p averages 2p/pi, so the
		// dB limits are scaled alike. The line through them gives 0 at the threshold and 1 a knee
		// above it: -20 dB with a 12 dB knee gives lo = 0.0637, hi = 0.2534, slope 5.27 and offset
		// -0.335.
		const float lo = (float)(2.0 * std::pow(10.0, 0.05 * theta) / M_PI);
		const float hi = (float)(2.0 * std::pow(10.0, 0.05 * (theta + knee)) / M_PI);
		if (hi > lo) {
			band[b].slope = 1.0f / (hi - lo);
			band[b].offset = -lo / (hi - lo);
		}
	}
	const float fl = v(P_LOW_XOVER), fm = v(P_MID_XOVER), fh = v(P_HIGH_XOVER);
	for (int i : {0, 1, 4, 5, 16, 17, 18, 19, 20, 21, 34, 35, 36})
		section[i].target_freq = fl;
	for (int i = 6; i <= 9; ++i)
		section[i].target_freq = fm;
	for (int i = 22; i <= 27; ++i)
		section[i].target_freq = fm;
	for (int i = 10; i <= 13; ++i)
		section[i].target_freq = fh;
	for (int i = 28; i <= 33; ++i)
		section[i].target_freq = fh;
	auto group_gain = [this](int first, float gain) {
		// Three sections in series share the gain in dB, so a depth of 6 becomes three shelves of
		// -2 dB.
		for (int k = 0; k < 3; ++k)
			section[first + k].target_gain = gain / 3.0f;
	};
	const bool in[4] = {(int)v(P_IN1) != 0, (int)v(P_IN1 + 1) != 0, (int)v(P_IN1 + 2) != 0, (int)v(P_IN1 + 3) != 0};
	const float depth[4] = {v(P_DEPTH1), v(P_DEPTH1 + 1), v(P_DEPTH1 + 2), v(P_DEPTH1 + 3)};
	group_gain(S_SHELF1, in[0] ? -depth[0] : 0.0f);
	group_gain(S_TRIM, in[0] ? v(P_LF_TRIM) : 0.0f);
	// A middle band is cut by two low shelves of opposite gain. With depth 6 the first lifts
	// everything below the low crossover by 6 dB and the second lowers everything below the mid
	// crossover by 6 dB, which leaves -6 dB between them and 0 dB outside.
	group_gain(S_SHELF2, in[1] ? depth[1] : 0.0f);
	group_gain(S_SHELF2 + 3, in[1] ? -depth[1] : 0.0f);
	group_gain(S_SHELF3, in[2] ? depth[2] : 0.0f);
	group_gain(S_SHELF3 + 3, in[2] ? -depth[2] : 0.0f);
	group_gain(S_SHELF4, in[3] ? -depth[3] : 0.0f);
	for (FilterStage& st : section)
		st.design_bilinear();
	bool any_solo = false;
	for (int b = 0; b < 4; ++b)
		any_solo = any_solo || (int)v(P_SOLO1 + b) != 0;
	// Each update moves the glide 5% of the way to 1 (no solo) or 0 (some solo). The 1e-24 keeps a
	// value fading to zero from becoming denormal.
	no_solo = (float)(0.95 * no_solo + (any_solo ? 1e-24 : 0.05));
	for (int b = 0; b < 4; ++b)
		band[b].solo = (float)(0.05 * v(P_SOLO1 + b) + 0.95 * band[b].solo + 1e-24);
	makeup = (float)(0.05 * std::pow(10.0, v(P_MAKEUP) / 20.0) + 0.95 * makeup + 1e-24);
	startup = (float)(0.05 + 0.95 * startup + 1e-24);
}

void Multiband::meters()
{
	for (int b = 0; b < 4; ++b) {
		Band& bd = band[b];
		// pi/2 undoes the averaging factor, so a sine reads as its peak. The hold is published
		// before it decays, and process() raises it again wherever the signal is higher.
		publish(P_LEVEL1 + b, bd.level_hold * 1.570796327f);
		bd.level_hold = (float)(bd.level_hold * level_decay + 1e-24);
		publish(P_AMOUNT1 + b, bd.amount_hold);
		bd.amount_hold = (float)(bd.amount_hold * amount_decay + 1e-24);
	}
	publish(P_IN_LEVEL, input_hold);
	input_hold = (float)(input_hold * level_decay + 1e-24);
}

template <bool STEREO>
void Multiband::process(const line_dsp::Audio& io, uint32_t n)
{
	const int channels = STEREO ? 2 : 1;
	uint32_t i = 0;
	while (i < n) {
		// The detectors and the bands' gains run sample by sample up to the
		// next update (which redesigns the shelves); the shelves then run
		// over that stretch at once.
		const uint32_t start = i;
		for (; i < n && i - start < MAX_STRETCH; ++i) {
			const uint32_t next = (counter + 1) & wrap_mask;
			// Stops before the sample an update falls on, without advancing the counter. That
			// sample then opens the next stretch, where i == start lets it through and update()
			// runs before any filtering.
			if ((next & update_mask) == 0 && i > start)
				break;
			counter = next;
			if ((counter & update_mask) == 0)
				update();
			if (counter == 0)
				meters();
			const uint32_t j = i - start;
			float x[2], u[2][4];
			for (int c = 0; c < channels; ++c) {
				// The noise stays within about 1e-6 of zero and keeps the recursive filters from
				// decaying into denormals during silence.
				x[c] = io.in[c][i] + noise;
				chain[c][j] = x[c];
				input_hold = std::fabs(x[c]) > input_hold ? std::fabs(x[c]) : input_hold;
				FilterStage* s = section;
				u[c][0] = s[1].process(s[0].process(x[c], c), c);
				u[c][1] = s[7].process(s[6].process(s[5].process(s[4].process(x[c], c), c), c), c);
				u[c][2] = s[11].process(s[10].process(s[9].process(s[8].process(x[c], c), c), c), c);
				u[c][3] = s[13].process(s[12].process(x[c], c), c);
			}
			for (int b = 0; b < 4; ++b) {
				Band& bd = band[b];
				// Both channels share one gain, driven by the louder one, so the stereo image does
				// not shift.
				float m = std::fabs(u[0][b]);
				if (STEREO && std::fabs(u[1][b]) > m)
					m = std::fabs(u[1][b]);
				bd.envelope = (float)(attack_a * m + attack_b * bd.envelope + 1e-24);
				bd.level_hold = bd.envelope > bd.level_hold ? bd.envelope : bd.level_hold;
				float t = bd.offset + bd.slope * bd.envelope;
				t = t < 1.0f ? t : 1.0f;
				if (t < 1e-24f)
					t = 1e-24f;
				bd.target = attack_a * t + attack_b * bd.target;
				// The fade rises with the smoothed target but falls no faster than the release
				// factor r per sample. At h = 1 the band's shelves act in full, at h near 0 the
				// signal passes them unchanged.
				bd.h = bd.target > r * bd.h ? bd.target : r * bd.h;
				bd.amount_hold = bd.h > bd.amount_hold ? bd.h : bd.amount_hold;
				bd.dry = 1.0f - bd.h;
				if (bd.dry < 1e-24f)
					bd.dry = 1e-24f;
				fade_wet[b][j] = bd.h;
				fade_dry[b][j] = bd.dry;
			}
			for (int c = 0; c < channels; ++c) {
				float solo = 0.0f;
				for (int b = 0; b < 4; ++b)
					solo += band[b].solo * u[c][b];
				band_solo[c][j] = solo;
			}
			seed = line_dsp::next_noise_state(seed);
			noise = (float)(seed * 4.6566e-16);
		}
		const uint32_t m = i - start;
		run_shelves(channels, m);
		for (int c = 0; c < channels; ++c)
			for (uint32_t j = 0; j < m; ++j)
				io.out[c][start + j] = startup * (chain[c][j] * makeup * no_solo + band_solo[c][j]);
	}
}

// The shelves over a stretch of m samples of chain[], in place, each shelf
// a sample behind the one before it: their recursions are independent in
// each step, so the processor overlaps them rather than waiting on one
// shelf's output before it starts the next. Each shelf's arithmetic is
// FilterStage::process_unless_idle's, sample for sample.
void Multiband::run_shelves(int channels, uint32_t m)
{
	// The last index, m - 1, would wrap round at zero.
	if (m == 0)
		return;
	// The band each shelf fades with (the trim shelves keep their own fade).
	static const int fade_of[SHELVES] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, -1, -1, -1};
	double b0[SHELVES], b1[SHELVES], b2[SHELVES], a1[SHELVES], a2[SHELVES];
	double st[SHELVES][2][2];
	for (int k = 0; k < SHELVES; ++k) {
		const FilterStage& f = section[S_SHELF1 + k];
		b0[k] = f.b0;
		b1[k] = f.b1;
		b2[k] = f.b2;
		a1[k] = f.a1;
		a2[k] = f.a2;
		for (int c = 0; c < 2; ++c) {
			st[k][c][0] = f.s[c][0];
			st[k][c][1] = f.s[c][1];
		}
	}
	for (int k = 0; k < SHELVES; ++k)
		if (fade_of[k] < 0)
			for (uint32_t j = 0; j < m; ++j) {
				trim_wet[k - TRIM_FIRST][j] = section[S_SHELF1 + k].wet;
				trim_dry[k - TRIM_FIRST][j] = section[S_SHELF1 + k].dry;
			}
	const double* wet_row[SHELVES];
	const double* dry_row[SHELVES];
	for (int k = 0; k < SHELVES; ++k) {
		wet_row[k] = fade_of[k] < 0 ? trim_wet[k - TRIM_FIRST] : fade_wet[fade_of[k]];
		dry_row[k] = fade_of[k] < 0 ? trim_dry[k - TRIM_FIRST] : fade_dry[fade_of[k]];
	}
	const int steps = (int)m + SHELVES - 1;
	for (int t = 0; t < steps; ++t) {
		// Shelf k takes sample t - k, which shelf k - 1 finished one step earlier; the limits keep
		// that sample within 0..m-1. With m = 64, step 70 runs shelves 7 to 20 on samples 63 down
		// to 50.
		const int first = t - (int)m + 1 > 0 ? t - (int)m + 1 : 0;
		const int last = t < SHELVES - 1 ? t : SHELVES - 1;
		for (int k = first; k <= last; ++k) {
			const int j = t - k;
			const double wet = wet_row[k][j], dry = dry_row[k][j];
			const bool idle = wet < 1e-7 && dry > 1.0 - 1e-7;
			for (int c = 0; c < channels; ++c) {
				double* s = st[k][c];
				// A shelf that is faded out leaves chain[] untouched and drops its state, so it
				// starts from rest when the band fades in again.
				if (idle) {
					s[0] = s[1] = 0.0;
					continue;
				}
				const float x = chain[c][j];
				const float y = (float)(b0[k] * x + s[0]);
				s[0] = s[1] + b1[k] * x + a1[k] * y;
				s[1] = b2[k] * x + a2[k] * y;
				chain[c][j] = (float)(wet * y + dry * x);
			}
		}
	}
	const uint32_t last = m - 1;
	for (int k = 0; k < SHELVES; ++k) {
		FilterStage& f = section[S_SHELF1 + k];
		for (int c = 0; c < 2; ++c) {
			f.s[c][0] = st[k][c][0];
			f.s[c][1] = st[k][c][1];
		}
		// The sections keep the fade of the last sample; the trim shelves' own fade was only read
		// and needs no storing back.
		if (fade_of[k] >= 0) {
			f.wet = fade_wet[fade_of[k]][last];
			f.dry = fade_dry[fade_of[k]][last];
		}
	}
}

} // namespace

LINE_EXPORT_PROCESSOR(Multiband)

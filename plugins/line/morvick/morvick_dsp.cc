// Console compressor processor: a feed-forward compressor with a soft knee,
// a depth limit, a program-dependent release, a one-band equaliser in the
// sidechain, an external sidechain input, sidechain listen and an optional
// fixed lookahead. The level detector runs once every four samples in
// base-2 logarithmic units (one unit is 6.0206 dB).
#include "dsp/filter_stage.h"
#include "dsp/float_bits.h"
#include "dsp/lv2_plugin.h"
#include "dsp/messenger.h"
#include "morvick/morvick_ports.h"

#include <cmath>
#include <cstring>

namespace {

using namespace morvick;
using line_dsp::FilterStage;

const float DB_TO_LOG2 = 0.1660964f;   // log2(10) / 20
const uint32_t MESSAGE_MAX = 8192;     // longest block that sends its reduction history
// The smallest knee, in log2 units: a knee of 0 would make the quadratic
// part's coefficient infinite (and 0/0 with no slope).
const float MIN_KNEE = 1e-6f;

struct Compressor : line_dsp::Processor<P_COUNT, P_IN_L, P_OUT_L, P_IN_R, P_OUT_R> {
	static const line_dsp::PluginDef& info() { return INFO; }
	// The mono variant's sidechain (its port 24) sits where the stereo one has it.
	static unsigned slot(unsigned port, bool stereo) { return !stereo && port == 24 ? (unsigned)P_SIDECHAIN : port; }
	bool init(double rate, const char*, const LV2_Feature* const* features);
	void unconnected(uint32_t n);
	void recover();
	template <bool STEREO>
	void process(const line_dsp::Audio& io, uint32_t n);

	line_dsp::Messenger msg;
	LV2_URID key, samplerate_key, redux_key;

	uint32_t rate;
	// Both masks are a power of two less one, so an AND with the counter replaces a modulo. The
	// delay length is delay_mask + 1 and must not exceed the 512 rows of the buffer.
	uint32_t update_mask, delay_mask;
	uint32_t counter;
	int32_t noise_seed;
	float noise;
	float delay[512][2];
	FilterStage eq;
	float env, A, B, C, Bh, Ch, D, E;
	float gain, gain_step, meter, makeup, level, gain_floor;
	float history[MESSAGE_MAX];
};

bool Compressor::init(double host_rate, const char*, const LV2_Feature* const* features)
{
	if (!msg.init(features, LINE_URI(MORVICK_KEYS), "VQ-CC: error: Host does not support urid:map\n"))
		return false;
	key = msg.urid(LINE_URI(MORVICK_KEYS "#morvick"));
	samplerate_key = msg.urid(LINE_URI(MORVICK_KEYS "#samplerate"));
	redux_key = msg.urid(LINE_URI(MORVICK_KEYS "#redux"));
	msg.urid(LINE_URI(MORVICK_KEYS "#audio"));
	rate = (uint32_t)host_rate;
	// At 48 kHz this gives an update every 64 samples and a lookahead of 256 samples, 5.3 ms; at
	// 96 kHz it gives 128 and 512 samples, the same times.
	update_mask = rate <= 67000 ? 63 : (rate <= 135000 ? 127 : 255);
	delay_mask = rate <= 67000 ? 255 : 511;
	noise_seed = 123454;
	eq.init(line_dsp::STAGE_FLAT, 0.0, 1000.0, 1.0, 1.414213562, 1.0 / rate);
	eq.design_bilinear();
	gain = 1.0f;
	return true;
}

void Compressor::recover()
{
	std::memset(delay, 0, sizeof delay);
	eq.clear();
	env = A = B = C = Bh = Ch = D = E = 0.0f;
	gain = 1.0f;
	gain_step = 0.0f;
	// The meter keeps a usable reading; it is replaced only when infinite or NaN, which the
	// running minimum and slow recovery in process() could not be relied on to shed.
	if (!std::isfinite(meter))
		meter = 1.0f;
	level = 0.0f;
}

void Compressor::unconnected(uint32_t)
{
	// Without audio the notify port still needs its sequence opened and closed in each block.
	msg.begin(atom_out(P_NOTIFY), atom_in(P_CONTROL));
	msg.end();
}

// The control values of one block, in the detector's units.
struct BlockSettings {
	float thr, knee, slope, kq, depth;
	float c1, c2, c3, crel, c4, c5;
	float wB1, wB2, wC1, wC2, k;
	double makeup_target;
	bool process, lookahead, eq_on, listen, external;
	int eq_type;
	double eq_damping;
};

BlockSettings read_settings(const Compressor* p)
{
	auto v = [p](unsigned port) { return INFO.read(port, p->ports); };
	auto on = [&v](unsigned port) { return v(port) > 0.5f; };
	BlockSettings s;
	const double fs = p->rate;
	// For -20 dB this gives (-20 - 2.4) * 0.1660964 = -3.72 log2 units.
	s.thr = (v(P_THRESHOLD) - 2.4f) * DB_TO_LOG2;
	const float ratio = v(P_RATIO);
	// Reduction per unit above the threshold: ratio 3 gives 0.667. A ratio of 0 or less skips the
	// division, and one below 1 ends at 0, so the slope never expands.
	s.slope = ratio > 0.0f ? 1.0f - 1.0f / ratio : 0.0f;
	if (s.slope < 0.0f)
		s.slope = 0.0f;
	s.knee = v(P_KNEE) * DB_TO_LOG2;
	if (s.knee < MIN_KNEE)
		s.knee = MIN_KNEE;
	// Makes the curved part meet the straight one at twice the knee: there (2 * knee)^2 * kq =
	// slope * knee, which equals slope * (2 * knee - knee).
	s.kq = s.slope / (4.0f * s.knee);
	s.depth = v(P_DEPTH) * DB_TO_LOG2;
	const bool program = on(P_PROGRAM);
	const float attack = v(P_ATTACK), release = v(P_RELEASE);
	// Times are in ms and the coefficients step once every four samples, hence 0.00025 * fs.
	// Attack 5 at 48 kHz gives 60 steps and c1 = exp(-1/60) = 0.983. The check keeps an attack of
	// 0 out of the divisor.
	if (attack > 0.0f) {
		s.c1 = expf((float)(-1.0 / (0.00025 * fs * attack)));
		s.c2 = program ? expf((float)(-1.0 / (0.00075 * fs * attack))) : 0.0f;
		s.c3 = program ? expf((float)(-1.0 / (0.00225 * fs * attack))) : 0.0f;
		s.crel = expf((float)(-1.0 / (0.00025 * fs * release)));
		s.c4 = program ? expf((float)(-1.0 / (0.00075 * fs * release))) : 0.0f;
		s.c5 = program ? expf((float)(-1.0 / (0.00225 * fs * release))) : 0.0f;
	} else
		s.c1 = s.c2 = s.c3 = s.crel = s.c4 = s.c5 = 0.0f;
	s.makeup_target = std::pow(10.0, 0.05 * v(P_MAKEUP));
	if (program) {
		s.wB1 = s.c2;
		s.wB2 = 1.0f - s.c2;
		s.wC1 = s.c3;
		s.wC2 = 1.0f - s.c3;
		s.k = 1.4125376f;
	} else {
		// With the program release off, these weights reduce B and C to almost nothing, so the
		// maximum that forms G is left to E.
		s.wB1 = s.wB2 = s.wC1 = s.wC2 = 1e-12f;
		s.k = 2.781828f;
	}
	s.eq_type = (int)(v(P_EQ_TYPE) + 0.1f);
	s.eq_damping = s.eq_type < 5 ? -1.41213562 : 1.41213562;
	s.process = on(P_PROCESS);
	s.lookahead = on(P_LOOKAHEAD);
	s.eq_on = on(P_EQ_ON);
	s.listen = on(P_LISTEN);
	// Only exactly 0 means the internal detector source.
	s.external = p->ports[P_SIDECHAIN] && v(P_EXTERNAL) != 0.0f;
	return s;
}

template <bool STEREO>
void Compressor::process(const line_dsp::Audio& io, uint32_t n)
{
	msg.begin(atom_out(P_NOTIFY), atom_in(P_CONTROL));
	const BlockSettings s = read_settings(this);
	const float* side = ports[P_SIDECHAIN];
	const float* src[2] = {s.external ? side : io.in[0], s.external ? side : io.in[1]};
	const int channels = STEREO ? 2 : 1;
	float peak = 1e-12f;
	for (uint32_t i = 0; i < n; ++i) {
		if ((counter & update_mask) == 0) {
			// Moves 5 % of the way to the target per update, so a makeup change glides. The tiny
			// constant keeps the value off denormals.
			makeup = (float)(0.05 * s.makeup_target + 0.95 * makeup + 1e-12);
			meter = 0.9856f * meter + 0.0144f;
			eq.target_gain = INFO.read(P_EQ_GAIN, ports);
			eq.target_freq = INFO.read(P_EQ_FREQ, ports);
			eq.target_q = INFO.read(P_EQ_Q, ports);
			eq.type = s.eq_type;
			eq.damping = s.eq_damping;
			eq.wet = 0.95 * eq.wet + (s.eq_on ? 0.05 : 1e-12);
			eq.dry = 0.95 * eq.dry + (s.eq_on ? 1e-12 : 0.05);
			eq.design_bilinear();
		}
		// The slot is read before it is overwritten, so it holds the sample from delay_mask + 1
		// samples ago. It is written even with the lookahead off, so switching on finds recent
		// audio.
		const uint32_t j = counter & delay_mask;
		float e2 = 0.0f;
		for (int c = 0; c < channels; ++c) {
			const float x = io.in[c][i] + noise;
			const float sc = src[c][i] + noise;
			const float d = s.lookahead ? delay[j][c] : x;
			delay[j][c] = x;
			const float processed = d * gain * makeup;
			const float y = eq.filter(sc, c);
			const float e = (float)(eq.wet * y + eq.dry * sc);
			// The louder channel drives one shared gain, which keeps the stereo image in place.
			e2 = e * e > e2 ? e * e : e2;
			// Switched off, the output is the main input (delayed with the
			// lookahead, so switching keeps the timing), never the sidechain.
			io.out[c][i] = !s.process ? d : (s.listen ? e : processed);
		}
		peak = e2 > peak ? e2 : peak;
		peak = peak < 10.0f ? peak : 10.0f;
		if ((i & 3) == 0) {
			env = peak > s.c1 * env ? peak : s.c1 * env;
			peak = 1e-12f;
			// The bits of a float, read as an integer and scaled by 2^-23, approximate log2 plus
			// 127. Halving undoes the square in env: 0.25 gives (125 - 127) * 0.5 = -1, an
			// amplitude of 0.5.
			const float L = ((float)line_dsp::float_bits(env) * 1.1920929e-07f - 127.0f) * 0.5f;
			const float over = L - s.thr;
			const float a = over > 1e-12f ? over : 1e-12f;
			// Taking the smaller of curve and line picks the right segment. In dB, with ratio 3,
			// knee 5 and 20 over: b = 15, the line gives 10, the curve 13.3, so 10 is used, then
			// capped by depth.
			const float b = over - s.knee > s.knee ? over - s.knee : s.knee;
			float gr = a * a * s.kq;
			gr = gr < s.slope * b ? gr : s.slope * b;
			gr = gr < s.depth ? gr : s.depth;
			A = s.c1 * A + (1.0f - s.c1) * gr;
			B = s.wB1 * B + s.wB2 * gr;
			C = s.wC1 * C + s.wC2 * gr;
			Bh = B > s.c4 * Bh ? B : s.c4 * Bh;
			Ch = C > s.c5 * Ch ? C : s.c5 * Ch;
			// While A rises, D is set to k times A and E follows A. Afterwards E holds until D has
			// decayed down to it, about ln(2.78) = 1.02 release constants without the program
			// release, and then falls with D.
			if (A > E)
				D = s.k * A > s.crel * D ? s.k * A : s.crel * D;
			else
				D = A > s.crel * D ? A : s.crel * D;
			const float upper = A > E ? A : E;
			E = D < upper ? D : upper;
			float G = Bh > E ? Bh : E;
			G = Ch > G ? Ch : G;
			// The reverse of the logarithm above: G = 1 gives exponent 126, a gain of 0.5.
			float g = line_dsp::bits_float((int32_t)((127.0f - G) * 8388608.0f));
			g = g > gain_floor ? g : gain_floor;
			// A quarter of the distance per sample, so the ramp arrives just as the next detector
			// step falls due.
			gain_step = (g - gain) * 0.25f;
			meter = meter < g ? meter : g;
		}
		gain += gain_step;
		noise_seed = line_dsp::next_noise_state(noise_seed);
		noise = (float)(noise_seed * 4.6566e-16);
		++counter;
		if (i < MESSAGE_MAX)
			history[i] = meter;
		const float ae = std::sqrt(e2);
		level = 0.999930558f * level + 6.9442e-05f * ae + 1e-12f;
	}
	publish(P_LEVEL, level);
	// Without the lookahead the audio is not delayed: nothing to compensate.
	publish(P_LATENCY, s.lookahead ? (float)(delay_mask + 1) : 0.0f);
	publish(P_REDUX, meter);
	// At 8192 samples the body is 56 + 32768 = 32824 bytes, which with the header stays under the
	// 33000 declared for the notify port.
	const uint32_t body = 56 + 4 * n;
	if (n && n <= MESSAGE_MAX && msg.ui_on && msg.fits(16 + line_dsp::padded(body))) {
		LV2_Atom_Forge_Frame obj;
		LV2_Atom_Forge* f = msg.begin_object(&obj, key, samplerate_key, rate);
		lv2_atom_forge_key(f, redux_key);
		lv2_atom_forge_vector(f, sizeof(float), msg.uris.atom_Float, n, history);
		lv2_atom_forge_pop(f, &obj);
	}
	msg.end();
}

} // namespace

LINE_EXPORT_PROCESSOR(Compressor)

// Console EQ processor: two shaping sections of up to four stages, eight
// parametric bands, input trim, level meters and the input analyser that
// feeds the GUI's spectrogram.
#include "dsp/cascade.h"
#include "dsp/filter_stage.h"
#include "dsp/lv2_frame.h"
#include "dsp/lv2_plugin.h"
#include "tavrene/analyser.h"
#include "tavrene/tavrene_ports.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using line_dsp::FilterStage;

namespace {

#define ZAVU_URI LINE_URI(TAVRENE_PATH)

using namespace tavrene;

const double BAND_DAMPING = 1.41213562;

struct Section {
	bool on;
	int shape;
	float gain;
	float freq;   // after the slope scaling
	float width;
};

struct ConsoleEq : line_dsp::Processor<P_COUNT, P_IN_L, P_OUT_L, P_IN_R, P_OUT_R> {
	static const line_dsp::PluginDef& info() { return INFO; }
	bool init(double rate, const char*, const LV2_Feature* const* features);
	void release();
	void unconnected(uint32_t n);
	void recover();
	template <bool STEREO>
	void process(const line_dsp::Audio& io, uint32_t n);

	LV2_URID_Map* map;
	struct {
		LV2_URID atom_Blank, atom_Object, atom_Vector, atom_Float, atom_Int, atom_eventTransfer;
		LV2_URID key, samplerate, plot_id, plot_array, enableui, disableui;
	} uris;
	LV2_Atom_Forge forge;
	LV2_Atom_Forge_Frame notify_frame;
	bool ui_on;

	int rate;
	// The meter period is eight update periods (512 to 64, or 1024 to 128), so a meter tick falls
	// on an update sample; process relies on that when it tests for a tick once per stretch.
	uint32_t coef_mask, meter_mask;
	uint32_t counter;
	float trim_gain;
	int32_t noise_state;
	float noise;
	float decay;
	float env_in, env_out;
	float c0, c1;
	float level_in, level_out;
	Section sect[2];
	bool band_on[8];
	// 0 to 3 belong to section A, 4 to 7 to section B and 8 to 15 to the bands.
	FilterStage stage[16];
	tavrene::Analyser* analyser;
};

bool ConsoleEq::init(double host_rate, const char*, const LV2_Feature* const* features)
{
	ConsoleEq* p = this;
	p->map = line_dsp::find_urid_map(features);
	if (!p->map) {
		std::fputs("VQ-CQ error: Host does not support urid:map\n", stderr);
		return false;
	}
	lv2_atom_forge_init(&p->forge, p->map);
	LV2_URID_Map* m = p->map;
	p->uris.atom_Blank = m->map(m->handle, LV2_ATOM__Blank);
	p->uris.atom_Object = m->map(m->handle, LV2_ATOM__Object);
	p->uris.atom_Vector = m->map(m->handle, LV2_ATOM__Vector);
	p->uris.atom_Float = m->map(m->handle, LV2_ATOM__Float);
	p->uris.atom_Int = m->map(m->handle, LV2_ATOM__Int);
	p->uris.atom_eventTransfer = m->map(m->handle, LV2_ATOM__eventTransfer);
	// The GUI maps the same suffixes; a name changed on one side alone would leave the reader
	// finding nothing.
	p->uris.key = m->map(m->handle, ZAVU_URI "#tavrene");
	p->uris.samplerate = m->map(m->handle, ZAVU_URI "#samplerate");
	p->uris.plot_id = m->map(m->handle, ZAVU_URI "#plot_id");
	p->uris.plot_array = m->map(m->handle, ZAVU_URI "#plot_array");
	p->uris.enableui = m->map(m->handle, ZAVU_URI "#enableui");
	p->uris.disableui = m->map(m->handle, ZAVU_URI "#disableui");

	p->rate = (int)host_rate;
	p->coef_mask = p->rate <= 60000 ? 63 : 127;
	p->meter_mask = p->rate <= 60000 ? 511 : 1023;
	p->trim_gain = 1.0f;
	p->noise_state = 1;
	// The factor per meter tick on a power value. At 48 kHz it is about 0.976 and is applied 93.75
	// times a second, which makes a tenth, or 10 dB, per second.
	p->decay = (float)std::pow(10.0, (p->rate <= 60000 ? -512.0 : -1024.0) / p->rate);
	p->c0 = (float)std::exp(-1.0 / (0.04 * p->rate));
	p->c1 = 1.0f - p->c0;
	const double T = (float)(1.0 / p->rate);
	for (int i = 0; i < 16; ++i) {
		p->stage[i].init(0, 0.0, 1000.0, 1.0, -BAND_DAMPING, T);
		p->stage[i].design();
	}
	p->analyser = tavrene::analyser_create(p->rate);
	return p->analyser != nullptr;
}

void ConsoleEq::release()
{
	tavrene::analyser_destroy(analyser);
}

// Control values come within their ranges (see PortDef::clamp).
inline float port_value(const ConsoleEq* p, int port)
{
	return INFO.read(port, p->ports);
}

inline int code_of(float v)
{
	// Adding 0.1 before the cut to int absorbs a float just under a whole number: 8.9999 gives 9,
	// not 8.
	return (int)(v + 0.1f);
}

void read_section(ConsoleEq* p, int s, int base)
{
	Section& sec = p->sect[s];
	sec.on = code_of(port_value(p, base)) != 0;
	sec.shape = code_of(port_value(p, base + 1));
	sec.gain = port_value(p, base + 2);
	float f = port_value(p, base + 3);
	// Shape 4 set to 60 Hz tunes its stages to 42 Hz, while shape 8 at 15000 Hz would reach 22500
	// and stops at 20000. Shapes without a case keep the set frequency.
	switch (sec.shape) {
	case 2: f = f * 0.88f; break;
	case 3: f = f * 0.75f; break;
	case 4: f = f * 0.7f; break;
	case 6: f = f * 1.2f; if (f > 20000.0f) f = 20000.0f; break;
	case 7: f = f * 1.4f; if (f > 20000.0f) f = 20000.0f; break;
	case 8: f = f * 1.5f; if (f > 20000.0f) f = 20000.0f; break;
	default: break;
	}
	sec.freq = f;
	sec.width = port_value(p, base + 4);
}

// Row n - 1 serves n shelf stages, one damping per stage: 2 sin of the odd multiples of pi / 4n,
// as in a Butterworth filter of order 2n. For two stages that is 0.765 and 1.848.
const double SHELF_DAMP[4][4] = {
	{1.4142135624, 0, 0, 0},
	{0.7653668647, 1.847759065, 0, 0},
	{0.5176380902, 1.4142135624, 1.9318516526, 0},
	{0.390180644, 1.111140466, 1.6629392246, 1.9615705608},
};
// Share of the gain in dB that a shelf stage gets: 12 dB over four stages is 3 dB apiece, which
// add up along the cascade.
const float SHELF_SPLIT[4] = {1.0f, 0.5f, 0.3333f, 0.25f};

// Turns a section's shape into stage types and targets. Type and damping are written directly,
// whereas gain, frequency and Q are targets that crossfade_and_glide approaches step by step.
void setup_section_stages(ConsoleEq* p, int s)
{
	const Section& sec = p->sect[s];
	FilterStage* st = &p->stage[4 * s];
	int used = 0, type = 0;
	bool shelf = false;
	if (sec.shape >= 1 && sec.shape <= 4) {
		used = sec.shape;
		type = line_dsp::STAGE_HP12;
	} else if (sec.shape >= 5 && sec.shape <= 8) {
		used = sec.shape - 4;
		type = line_dsp::STAGE_LP12;
	} else if (sec.shape >= 9 && sec.shape <= 12) {
		used = sec.shape - 8;
		type = line_dsp::STAGE_HIGH_SHELF;
		shelf = true;
	} else if (sec.shape >= 13 && sec.shape <= 16) {
		used = sec.shape - 12;
		type = line_dsp::STAGE_LOW_SHELF;
		shelf = true;
	}
	if (sec.shape == 17) {
		const float K = sec.freq, W = sec.width;
		const float a = W * 3.9f;
		// M solves M - 1/M = 1/a, and the four notches lie evenly on a log scale around K,
		// neighbours a factor M * M apart. With W = 1 and K = 1000, M is 1.136 and they fall near
		// 681, 880, 1136 and 1468 Hz; a larger W draws them together. W has to be above 0, which
		// its port range ensures.
		const float M = (std::sqrt(4.0f * a * a + 1.0f) + 1.0f) / (2.0f * a);
		const float f[4] = {K / (M * M * M), K / M, K * M, K * M * M * M};
		const float limit = 0.45f * p->rate;
		for (int i = 0; i < 4; ++i) {
			st[i].type = line_dsp::STAGE_NOTCH;
			st[i].target_gain = sec.gain;
			st[i].target_freq = f[i] > limit ? limit : f[i];
			st[i].target_q = W;
		}
		return;
	}
	for (int i = 0; i < 4; ++i) {
		st[i].type = i < used ? type : 0;
		st[i].target_gain = shelf && used ? sec.gain * SHELF_SPLIT[used - 1] : sec.gain;
		st[i].target_freq = sec.freq;
		st[i].target_q = sec.width;
		if (shelf && i < used)
			st[i].damping = SHELF_DAMP[used - 1][i];
	}
}

// One step per coefficient update. wet and dry keep their sum at 1 if it starts there, as both
// shrink by 2 % and one of them gains 0.02. A fade is half done after about 34 steps, some 46 ms
// at 48 kHz. The 1e-20 makes a fading value settle near 5e-19 instead of sinking into denormals.
inline void crossfade_and_glide(FilterStage& st, bool on)
{
	if (on) {
		st.wet = 0.98 * st.wet + 0.02;
		st.dry = 0.98 * st.dry + 1e-20;
	} else {
		st.wet = 0.98 * st.wet + 1e-20;
		st.dry = 0.98 * st.dry + 0.02;
	}
	st.gain = 0.02 * st.target_gain + 0.98 * st.gain + 1e-20;
	st.freq = 0.02 * st.target_freq + 0.98 * st.freq + 1e-20;
	st.q = 0.02 * st.target_q + 0.98 * st.q + 1e-20;
}

void update_coefficients(ConsoleEq* p)
{
	setup_section_stages(p, 0);
	setup_section_stages(p, 1);
	// A stage switched off whose fade has come to rest is not designed
	// (nor run): its values go on gliding and it is designed again as soon
	// as it is switched on.
	for (int i = 0; i < 8; ++i)
		crossfade_and_glide(p->stage[i], p->sect[i / 4].on);
	for (int i = 0; i < 8; ++i)
		if (p->sect[i / 4].on || !line_dsp::passes_unchanged(p->stage[i], true))
			p->stage[i].design();
	for (int b = 0; b < 8; ++b) {
		FilterStage& st = p->stage[8 + b];
		crossfade_and_glide(st, p->band_on[b]);
		if (p->band_on[b] || !line_dsp::passes_unchanged(st, true))
			st.design();
	}
	const float g = (float)std::pow(10.0, port_value(p, P_TRIM) / 20.0);
	p->trim_gain = (float)(0.02 * g + 0.98 * p->trim_gain + 1e-20);
}

// Writes the notify port's sequence. reported means a meter tick fell in this block; since those
// come more often than rows, one row can go out in several blocks, under the same plot_id.
void write_notify(ConsoleEq* p, bool reported)
{
	LV2_Atom_Forge* f = &p->forge;
	if (!line_dsp::begin_notify(f, p->atom_out(P_NOTIFY), &p->notify_frame))
		return;
	if (reported && p->ui_on) {
		const tavrene::Analyser* a = p->analyser;
		lv2_atom_forge_frame_time(f, 0);
		LV2_Atom_Forge_Frame obj;
		if (lv2_atom_forge_object(f, &obj, 1, p->uris.key)) {
			lv2_atom_forge_key(f, p->uris.samplerate);
			lv2_atom_forge_int(f, p->rate);
			lv2_atom_forge_key(f, p->uris.plot_id);
			lv2_atom_forge_int(f, a->newest);
			lv2_atom_forge_key(f, p->uris.plot_array);
			lv2_atom_forge_vector(f, sizeof(float), p->uris.atom_Float, tavrene::ANALYSER_BANDS,
			                      a->rows[a->newest]);
			lv2_atom_forge_pop(f, &obj);
		}
	}
	lv2_atom_forge_pop(f, &p->notify_frame);
}

// Runs at the start of a block, before the analyser is fed, so an enable message counts from that
// same block. It fills ui_on, sect and the band targets; the section stages get theirs later, in
// update_coefficients.
void read_controls(ConsoleEq* p)
{
	line_dsp::read_handshake(p->atom_in(P_CONTROL), p->uris.atom_Blank, p->uris.atom_Object, p->uris.enableui,
	                         p->uris.disableui, &p->ui_on);
	read_section(p, 0, P_SECT_A);
	read_section(p, 1, P_SECT_B);
	for (int b = 0; b < 8; ++b) {
		const int base = P_BAND0 + 5 * b;
		FilterStage& st = p->stage[8 + b];
		st.type = code_of(port_value(p, base + 1));
		st.damping = st.type > 4 ? BAND_DAMPING : -BAND_DAMPING;
		st.target_gain = port_value(p, base + 2);
		st.target_freq = port_value(p, base + 3);
		st.target_q = port_value(p, base + 4);
		p->band_on[b] = code_of(port_value(p, base)) != 0;
	}
}

// The averages feed back into themselves and would keep a NaN for good, so they restart at 0. A
// finite trim gain stays, as resetting it would make the level jump.
void ConsoleEq::recover()
{
	line_dsp::clear_stages(stage);
	tavrene::analyser_clear(analyser);
	env_in = env_out = level_in = level_out = 0.0f;
	if (!std::isfinite(trim_gain))
		trim_gain = 1.0f;
}

void ConsoleEq::unconnected(uint32_t)
{
	read_controls(this);
	write_notify(this, false);
}

template <bool STEREO>
void ConsoleEq::process(const line_dsp::Audio& io, uint32_t n)
{
	ConsoleEq* p = this;
	const float* inL = io.in[0];
	float* outL = io.out[0];
	const float* inR = io.in[1];
	float* outR = io.out[1];
	read_controls(p);
	// Comes before the loop below writes outL, so the analyser gets the raw input even where input
	// and output share a buffer.
	if (p->ui_on && n)
		tavrene::analyser_feed(p->analyser, n, inL);
	bool reported = false;
	if (n == 0) {
		write_notify(p, false);
		return;
	}
	// The stages run at once (see run_cascade) over every sample since their
	// settings last changed: an update that leaves every stage as it was
	// does not cut the run short. The meters, whose ticks fall on update
	// samples, follow the input before and the output after them.
	struct Tick {
		uint32_t at;
		// Copied at the tick, because by the time run_pending publishes it the input envelope has
		// moved on.
		float env_in;
	} ticks[16];
	int tick_count = 0;
	uint32_t pending = 0;   // first sample whose stages have not run
	// Brings the stages and the output envelope up to sample `to`. outL already holds the trimmed
	// input, which the cascade replaces in place. The ticks lie in order between pending and `to`,
	// so one walk uses them up and the list can be emptied.
	auto run_pending = [&](uint32_t to) {
		if (to > pending)
			line_dsp::run_cascade(p->stage, true, outL + pending, STEREO ? outR + pending : nullptr, to - pending);
		// The envelope in a register (the stores to the output could
		// otherwise alias it).
		float env_out = p->env_out;
		const float c0 = p->c0, c1 = p->c1;
		int t = 0;
		for (uint32_t k = pending; k < to; ++k) {
			float osq = outL[k] * outL[k];
			if (STEREO && outR[k] * outR[k] > osq)
				osq = outR[k] * outR[k];
			env_out = c1 * osq + c0 * env_out;
			if (t < tick_count && ticks[t].at == k) {
				p->level_in = p->decay * (ticks[t].env_in > p->level_in ? ticks[t].env_in : p->level_in) + 1e-20f;
				p->level_out = p->decay * (env_out > p->level_out ? env_out : p->level_out) + 1e-20f;
				p->publish(P_IN_LEVEL, p->level_in);
				p->publish(P_OUT_LEVEL, p->level_out);
				reported = true;
				++t;
			}
		}
		p->env_out = env_out;
		tick_count = 0;
		pending = to;
	};
	for (uint32_t i = 0; i < n;) {
		if ((p->counter & p->coef_mask) == 0) {
			// The samples before the update run with the stages as they were.
			line_dsp::update_stages_after_pending(p->stage, i > pending, [&] { update_coefficients(p); }, [&] { run_pending(i); });
		}
		// Samples to the next update: with counter 100 and mask 63 that is 64 - 36 = 28. It is at
		// least 1, so the loop moves on.
		uint32_t m = p->coef_mask + 1 - (p->counter & p->coef_mask);
		if (m > n - i)
			m = n - i;
		if (tick_count == 16)
			run_pending(i);
		const bool meter_tick = (p->counter & p->meter_mask) == 0;
		// The envelope and the noise in registers for the stretch.
		float env_in = p->env_in, noise = p->noise;
		int32_t noise_state = p->noise_state;
		const float c0 = p->c0, c1 = p->c1, trim = p->trim_gain;
		for (uint32_t k = i; k < i + m; ++k) {
			const float xl = inL[k] + noise;
			const float xr = STEREO ? inR[k] + noise : 0.0f;
			float sq = xl * xl;
			if (STEREO && xr * xr > sq)
				sq = xr * xr;
			env_in = c1 * sq + c0 * env_in;
			if (k == i && meter_tick)
				ticks[tick_count++] = {k, env_in};
			outL[k] = xl * trim;
			if (STEREO)
				outR[k] = xr * trim;
			noise_state = line_dsp::next_noise_state(noise_state);
			noise = (float)(noise_state * 4.6566e-16);
		}
		p->env_in = env_in;
		p->noise = noise;
		p->noise_state = noise_state;
		i += m;
		// Wraps at 262144, a multiple of both periods, so updates and meter ticks stay evenly
		// spaced.
		p->counter = (p->counter + m) & 0x3FFFF;
	}
	// Must precede write_notify, since running the last stretch may set reported.
	run_pending(n);
	write_notify(p, reported);
}

} // namespace

LINE_EXPORT_PROCESSOR(ConsoleEq)

// Tom gate processor: opens a tom microphone only when the tom itself is
// played. The signal is split into 16 bands; two spectral profiles are
// learned on command (the tom alone, and the spill with the tom silent)
// and the gate opens when the band levels stand above the spill profile by
// as much as the tom profile does. The audio is delayed so the gate is open
// when the delayed hit arrives; the profiles are saved with the project
// through the LV2 state extension.
#include "dsp/filter_stage.h"
#include "dsp/float_bits.h"
#include "dsp/lv2_plugin.h"
#include "dsp/messenger.h"
#include "nurvell/nurvell_ports.h"

#include <lv2/state/state.h>

#include <sched.h>

#include <cmath>
#include <cstring>

namespace {

using namespace nurvell;
using line_dsp::FilterStage;

// The value of a profile as the state and the messages carry it: a vector
// atom body (child size, child type) and 16 floats.
struct ProfileBody {
	uint32_t child_size, child_type;
	float values[BANDS];
};
static_assert(sizeof(ProfileBody) == 72, "the stored profile is 72 bytes");

// Both profiles and which of them are learned, as a block left them.
struct Profiles {
	float tom[BANDS], spill[BANDS];
	uint32_t learned;   // 1 the toms, 2 the spill
};

// The profiles handed from the audio thread, which learns them, to a state
// save on another thread, without a lock: the audio thread publishes a
// finished copy at the end of a block that changed them, the sequence odd
// while it writes; a save copies the words and takes the copy when the
// sequence was even and the same before and after. Plain data (words
// reached through the compiler's atomic built-ins), zero-filled at first.
struct ProfileHandOver {
	enum { WORDS = sizeof(Profiles) / sizeof(uint32_t) };
	uint32_t sequence;
	uint32_t words[WORDS];

	// The one writer at a time: the audio thread, or restore (which the
	// host never runs beside the audio).
	void publish(const Profiles& p)
	{
		uint32_t w[WORDS];
		std::memcpy(w, &p, sizeof w);
		const uint32_t s = __atomic_load_n(&sequence, __ATOMIC_RELAXED);
		__atomic_store_n(&sequence, s + 1, __ATOMIC_RELAXED);
		__atomic_thread_fence(__ATOMIC_RELEASE);
		for (int i = 0; i < WORDS; ++i)
			__atomic_store_n(&words[i], w[i], __ATOMIC_RELAXED);
		__atomic_store_n(&sequence, s + 2, __ATOMIC_RELEASE);
	}
	// Any thread: the last finished copy. Tries again while a publish is
	// under way (it takes well under a microsecond), letting the writer run.
	Profiles read() const
	{
		uint32_t w[WORDS];
		for (unsigned tries = 0;; ++tries) {
			const uint32_t before = __atomic_load_n(&sequence, __ATOMIC_ACQUIRE);
			if (!(before & 1)) {
				for (int i = 0; i < WORDS; ++i)
					w[i] = __atomic_load_n(&words[i], __ATOMIC_RELAXED);
				__atomic_thread_fence(__ATOMIC_ACQUIRE);
				if (__atomic_load_n(&sequence, __ATOMIC_RELAXED) == before)
					break;
			}
			if (tries % 64 == 63)
				sched_yield();
		}
		Profiles p;
		std::memcpy(&p, w, sizeof p);
		return p;
	}
};
static_assert(sizeof(Profiles) % sizeof(uint32_t) == 0, "the profiles are handed over in words");

struct TomGate : line_dsp::Processor<P_COUNT, P_IN_L, P_OUT_L, P_IN_R, P_OUT_R> {
	static const line_dsp::PluginDef& info() { return INFO; }
	static const void* extension_data(const char* uri);
	bool init(double rate, const char*, const LV2_Feature* const* features);
	void unconnected(uint32_t);
	void recover();
	void update();
	void send(LV2_URID otype, const float* values);
	template <bool STEREO>
	void process(const line_dsp::Audio& io, uint32_t n);
	LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle);
	LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

	line_dsp::Messenger msg;
	struct {
		LV2_URID state_tom, state_spill, samplerate, spectrum, spectrum_input, spectrum_tom, spectrum_spill;
	} uris;

	void publish_profiles();

	float rate;
	uint32_t update_len, spectrum_len, delay_len;
	float tom[BANDS], spill[BANDS];   // the audio thread's own, learned in place
	bool tom_learned, spill_learned, was_learning_toms, was_learning_spill;
	ProfileHandOver saved_profiles;   // what a state save stores
	float factor;
	bool normalise, send_profiles;
	FilterStage bandpass[BANDS];
	float energy[BANDS][2];
	float hold_k[BANDS], peak[BANDS], level[BANDS];
	float score, gain, floor_gain;
	uint32_t hold_samples;
	int32_t hold_counter;
	float r, g, f, d;
	float P, Ls, U, V, A, q, c;
	float last_hold, last_release, last_depth;
	bool updated_once;
	float delay[4096][2];
	int32_t noise_state;
	float noise;
	uint32_t counter;
};

bool TomGate::init(double host_rate, const char*, const LV2_Feature* const* features)
{
	// No message: the tom gate refuses a host without urid:map silently.
	if (!msg.init(features, LINE_URI(NURVELL_PATH), ""))
		return false;
	uris.state_tom = msg.urid(LINE_URI(NURVELL_PATH "#state_tom"));
	uris.state_spill = msg.urid(LINE_URI(NURVELL_PATH "#state_spill"));
	uris.samplerate = msg.urid(LINE_URI(NURVELL_PATH "#samplerate"));
	uris.spectrum = msg.urid(LINE_URI(NURVELL_PATH "#spectrum"));
	uris.spectrum_input = msg.urid(LINE_URI(NURVELL_PATH "#spectrum_input"));
	uris.spectrum_tom = msg.urid(LINE_URI(NURVELL_PATH "#spectrum_tom"));
	uris.spectrum_spill = msg.urid(LINE_URI(NURVELL_PATH "#spectrum_spill"));
	rate = (float)host_rate;
	const bool high = rate > 60000;
	update_len = high ? 128 : 64;
	spectrum_len = high ? 2048 : 1024;
	delay_len = high ? 4096 : 2048;
	for (int k = 0; k < BANDS; ++k) {
		tom[k] = -10.0f;
		spill[k] = -15.0f;
		const float fc = 50.0f * std::pow(1.3150526f, (float)k);
		bandpass[k].init(line_dsp::STAGE_BAND_PASS, 0, fc, 2, 1.0, 1.0 / rate);
		bandpass[k].design_bilinear();
	}
	normalise = true;
	gain = 1.0f;
	g = (float)std::exp(-1.0 / (rate * 0.005));
	f = (float)std::exp(-1.0 / (rate * 0.05));
	d = (float)std::exp(-16.0 / (rate * 0.05));
	c = (float)std::exp(-1.0 / (rate * 0.0025));
	noise_state = 1;
	return true;
}

void TomGate::recover()
{
	std::memset(delay, 0, sizeof delay);
	for (FilterStage& st : bandpass)
		st.clear();
	std::memset(energy, 0, sizeof energy);
	for (int k = 0; k < BANDS; ++k)
		hold_k[k] = peak[k] = level[k] = 0.0f;
	P = Ls = U = V = A = q = 0.0f;
	score = 0.0f;
	if (!std::isfinite(gain))
		gain = 1.0f;
}

void TomGate::unconnected(uint32_t)
{
	msg.begin(atom_out(P_NOTIFY), atom_in(P_CONTROL));
	msg.end();
}

void TomGate::send(LV2_URID otype, const float* values)
{
	if (!msg.fits(16 + 120))
		return;
	LV2_Atom_Forge* fg = &msg.forge;
	lv2_atom_forge_frame_time(fg, 0);
	LV2_Atom_Forge_Frame obj;
	lv2_atom_forge_object(fg, &obj, 1, otype);
	lv2_atom_forge_key(fg, uris.samplerate);
	lv2_atom_forge_int(fg, (int32_t)rate);
	lv2_atom_forge_key(fg, uris.spectrum);
	lv2_atom_forge_vector(fg, sizeof(float), msg.uris.atom_Float, BANDS, values);
	lv2_atom_forge_pop(fg, &obj);
}

void TomGate::update()
{
	auto v = [this](unsigned port) { return INFO.read(port, ports); };
	const float hold = v(P_HOLD), release = v(P_RELEASE), depth = v(P_DEPTH);
	if (!updated_once || hold != last_hold)
		hold_samples = (uint32_t)(hold * 0.001f * rate);
	if (normalise) {
		float N = 0.0f;
		for (int k = 0; k < BANDS; ++k)
			N += std::max(tom[k] - spill[k], 0.0f);
		factor = N <= 0.1f ? 10.0f : 1.0f / N;
		normalise = false;
	}
	if (!updated_once || depth != last_depth)
		floor_gain = (float)std::pow(10.0, -depth * 0.05);
	if (!updated_once || release != last_release)
		r = (float)std::exp(-1.0 / (release * 0.001 * rate));
	last_hold = hold;
	last_release = release;
	last_depth = depth;
	updated_once = true;
}

template <bool STEREO>
void TomGate::process(const line_dsp::Audio& io, uint32_t n)
{
	msg.begin(atom_out(P_NOTIFY), atom_in(P_CONTROL));
	if (msg.enabled_now)
		send_profiles = true;
	const bool learn_toms = std::lround(INFO.read(P_LEARN_TOMS, ports)) > 0;
	const bool learn_spill = std::lround(INFO.read(P_LEARN_SPILL, ports)) > 0;
	const float threshold = INFO.read(P_THRESHOLD, ports);
	const int channels = STEREO ? 2 : 1;
	bool spectrum_due = false;
	const bool learning = learn_toms || learn_spill;
	q = 0.0f;
	// The sixteen band-passes side by side for the block, a lane each (the
	// arithmetic of FilterStage::filter on each band's state), their
	// coefficients, states and energies in locals: the bands are independent,
	// so each step is one vector loop across them rather than sixteen serial
	// filters, and no store to an output can make them reload.
	alignas(32) double B0[BANDS], B1[BANDS], B2[BANDS], A1[BANDS], A2[BANDS], S0[2][BANDS], S1[2][BANDS];
	alignas(32) float E[2][BANDS];
	for (int k = 0; k < BANDS; ++k) {
		const FilterStage& b = bandpass[k];
		B0[k] = b.b0, B1[k] = b.b1, B2[k] = b.b2, A1[k] = b.a1, A2[k] = b.a2;
		for (int ch = 0; ch < 2; ++ch) {
			S0[ch][k] = b.s[ch][0];
			S1[ch][k] = b.s[ch][1];
			E[ch][k] = energy[k][ch];
		}
	}
	for (uint32_t i = 0; i < n; ++i) {
		if ((counter & (update_len - 1)) == 0)
			update();
		float x[2];
		for (int ch = 0; ch < channels; ++ch) {
			x[ch] = io.in[ch][i] + noise;
			const float p2 = x[ch] * x[ch] < 10.0f ? x[ch] * x[ch] : 10.0f;
			q = p2 > q ? p2 : q;
		}
		if ((i & 3) == 0) {
			P = (1 - c) * q + c * P;
			float L = ((float)line_dsp::float_bits(P) * 1.1920929e-07f - 109.59309f) * 0.04545455f;
			L = L < 1e-12f ? 1e-12f : (L > 10.0f ? 10.0f : L);
			Ls = c * Ls + (1 - c) * L;
			const float u = Ls > U ? Ls * 2.781828f : Ls;
			V = u > V * c ? u : V * c;
			U = V < (Ls > U ? Ls : U) ? V : (Ls > U ? Ls : U);
			const float a = line_dsp::bits_float((int32_t)((127.0f - U) * 8388608.0f));
			A = a > 0.0f ? a : 0.0f;
			q = 1e-12f;
		}
		const float fe = f, fy = 1 - f;
		for (int ch = 0; ch < channels; ++ch) {
			const double xa = x[ch] * A;
			double* s0 = S0[ch];
			double* s1 = S1[ch];
			float* e = E[ch];
			for (int k = 0; k < BANDS; ++k) {
				const float y = (float)(B0[k] * xa + s0[k]);
				s0[k] = s1[k] + B1[k] * xa + A1[k] * y;
				s1[k] = B2[k] * xa + A2[k] * y;
				e[k] = fy * y * y + fe * e[k];
			}
		}
		if ((counter & 15) == 0) {
			float S = 0.0f;
			for (int k = 0; k < BANDS; ++k) {
				float e = STEREO ? (E[0][k] + E[1][k]) * 0.5f : E[0][k];
				e = e > 0.0f ? e : 0.0f;
				hold_k[k] = 2.718f * e > d * hold_k[k] ? 2.718f * e : d * hold_k[k];
				const float pk = peak[k] > e ? peak[k] : e;
				peak[k] = pk < hold_k[k] ? pk : hold_k[k];
				level[k] = (float)line_dsp::float_bits(peak[k]) * 1.1920929e-07f - 127.0f;
				S += std::max(level[k] - spill[k], 0.0f);
			}
			score = factor * S;
			if (learn_toms && !was_learning_toms)
				for (float& t : tom)
					t = -9999.0f;
			if (learn_spill && !was_learning_spill)
				for (float& s : spill)
					s = -9999.0f;
			was_learning_toms = learn_toms;
			was_learning_spill = learn_spill;
			if (learn_toms) {
				for (int k = 0; k < BANDS; ++k)
					tom[k] = std::max(tom[k], level[k]);
				tom_learned = normalise = send_profiles = true;
			}
			if (learn_spill) {
				for (int k = 0; k < BANDS; ++k)
					spill[k] = std::max(spill[k], level[k]);
				spill_learned = normalise = send_profiles = true;
			}
			if ((counter & (spectrum_len - 1)) == 0)
				spectrum_due = true;
		}
		if (score > threshold) {
			gain = (1 - g) + g * gain;
			hold_counter = (int32_t)hold_samples;
		} else if (hold_counter <= 0) {
			hold_counter = 0;
			gain = (1 - r) * floor_gain + r * gain;
		} else
			--hold_counter;
		for (int ch = 0; ch < channels; ++ch) {
			const float old = delay[counter][ch];
			delay[counter][ch] = x[ch];
			io.out[ch][i] = old * gain;
		}
		noise_state = line_dsp::next_noise_state(noise_state);
		noise = (float)noise_state * 4.6566e-16f;
		counter = (counter + 1) & (delay_len - 1);
	}
	for (int k = 0; k < BANDS; ++k)
		for (int ch = 0; ch < channels; ++ch) {
			bandpass[k].s[ch][0] = S0[ch][k];
			bandpass[k].s[ch][1] = S1[ch][k];
			energy[k][ch] = E[ch][k];
		}
	if (send_profiles && msg.ui_on && msg.open) {
		send_profiles = false;
		send(uris.spectrum_tom, tom);
		send(uris.spectrum_spill, spill);
	}
	if (spectrum_due && msg.ui_on)
		send(uris.spectrum_input, level);
	// (a block that learned changed the profiles; one that stopped learning
	// changed nothing the block before did not publish)
	if (learning)
		publish_profiles();
	publish(P_SCORE, score);
	publish(P_GAIN, gain);
	publish(P_LEARNED, (tom_learned ? 1.0f : 0.0f) + (spill_learned ? 2.0f : 0.0f));
	publish(P_LATENCY, (float)delay_len);
	msg.end();
}

void TomGate::publish_profiles()
{
	Profiles p;
	std::memcpy(p.tom, tom, sizeof tom);
	std::memcpy(p.spill, spill, sizeof spill);
	p.learned = (tom_learned ? 1u : 0u) | (spill_learned ? 2u : 0u);
	saved_profiles.publish(p);
}

// May run on any thread while the audio runs: stores the profiles as the
// last block that learned left them, never a profile half updated.
LV2_State_Status TomGate::save(LV2_State_Store_Function store, LV2_State_Handle handle)
{
	const Profiles p = saved_profiles.read();
	ProfileBody body;
	body.child_size = sizeof(float);
	body.child_type = msg.uris.atom_Float;
	const uint32_t flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
	if (p.learned & 1) {
		std::memcpy(body.values, p.tom, sizeof p.tom);
		store(handle, uris.state_tom, &body, sizeof body, msg.uris.atom_Vector, flags);
	}
	if (p.learned & 2) {
		std::memcpy(body.values, p.spill, sizeof p.spill);
		store(handle, uris.state_spill, &body, sizeof body, msg.uris.atom_Vector, flags);
	}
	return LV2_STATE_SUCCESS;
}

LV2_State_Status TomGate::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
	const struct {
		LV2_URID key;
		float* profile;
		bool* learned;
	} items[2] = {{uris.state_tom, tom, &tom_learned}, {uris.state_spill, spill, &spill_learned}};
	for (const auto& it : items) {
		size_t size = 0;
		uint32_t type = 0, flags = 0;
		const void* value = retrieve(handle, it.key, &size, &type, &flags);
		// Only a profile of the layout we store is taken: 16 finite 4-byte floats.
		if (!value || !(flags & LV2_STATE_IS_POD) || size != sizeof(ProfileBody) || type != msg.uris.atom_Vector)
			continue;
		ProfileBody body;
		std::memcpy(&body, value, sizeof body);
		if (body.child_size != sizeof(float) || body.child_type != msg.uris.atom_Float)
			continue;
		bool finite = true;
		for (float v : body.values)
			finite = finite && std::isfinite(v);
		if (!finite)
			continue;
		std::memcpy(it.profile, body.values, sizeof body.values);
		*it.learned = true;
		normalise = true;
	}
	send_profiles = true;
	publish_profiles();
	return LV2_STATE_SUCCESS;
}

LV2_State_Status state_save(LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t,
                            const LV2_Feature* const*)
{
	return ((TomGate*)h)->save(store, handle);
}

LV2_State_Status state_restore(LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                               uint32_t, const LV2_Feature* const*)
{
	return ((TomGate*)h)->restore(retrieve, handle);
}

const void* TomGate::extension_data(const char* uri)
{
	static const LV2_State_Interface state = {state_save, state_restore};
	return std::strcmp(uri, LV2_STATE__interface) == 0 ? &state : nullptr;
}

} // namespace

LINE_EXPORT_PROCESSOR(TomGate)

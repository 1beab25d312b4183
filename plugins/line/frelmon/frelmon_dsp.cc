// Drum character processor: a level detector finds each hit, a timing phase
// runs from it, and two small equalisers fade in and out with the phase: an
// attack EQ during the attack window right after the hit and a tail EQ
// during the tail window that follows. The audio is delayed by a fixed
// lookahead so the envelopes are open when the transient reaches the
// filters. After every hit the envelope of the delayed input is captured
// over 512 intervals and sent to the GUI.
#include "dsp/filter_stage.h"
#include "dsp/float_bits.h"
#include "dsp/lv2_plugin.h"
#include "dsp/messenger.h"
#include "frelmon/frelmon_ports.h"

#include <cmath>
#include <cstring>

namespace {

using namespace frelmon;
using line_dsp::FilterStage;

// Work runs at three speeds: process() handles samples, tick() moves the detector, phase and
// envelopes every tick_len samples, and update() redesigns the filters every update_len samples.
struct DrumCharacter : line_dsp::Processor<P_COUNT, P_IN_L, P_OUT_L, P_IN_R, P_OUT_R> {
	static const line_dsp::PluginDef& info() { return INFO; }
	bool init(double rate, const char*, const LV2_Feature* const* features);
	void unconnected(uint32_t);
	void recover();
	void update();
	void send_capture(int fresh);
	template <bool STEREO>
	void tick(uint32_t counter);
	template <bool STEREO>
	void process(const line_dsp::Audio& io, uint32_t n);

	line_dsp::Messenger msg;
	LV2_URID key, samplerate_key, data0_key, data1_key;

	uint32_t rate;
	// All of these are powers of two, because the counter is masked with length - 1. That also
	// keeps every cycle in step when the 32-bit counter wraps.
	uint32_t delay_len, tick_len, capture_len, update_len;
	uint32_t counter;
	// Next slot to fill in capture; equal to CAPTURE once a capture is complete, and reset to 0 by
	// a new hit.
	int capture_count;
	float in_peak, out_peak;
	float tick_power, envelope, level;
	float phase, attack_flag, tail_flag, s1, s2, attack_env, tail_env;
	float capture_peak;
	float capture[CAPTURE];
	// Sized for the longest lookahead, 512 frames of two channels; at lower rates only the first
	// 256 are used.
	float delay[512][2];
	// Block values.
	float threshold, h, attack_decay, tail_decay, gain_step, attack_share, phase_step;
	float gain;
	// Bands 0 and 1 follow the attack envelope, 2 and 3 the tail envelope, all in series.
	FilterStage band[4];
	int32_t noise_state;
	float noise;
};

bool DrumCharacter::init(double host_rate, const char*, const LV2_Feature* const* features)
{
	if (!msg.init(features, LINE_URI(FRELMON_PATH), "vq-dc error: Host does not support urid:map\n"))
		return false;
	key = msg.urid(LINE_URI(FRELMON_PATH "#id"));
	samplerate_key = msg.urid(LINE_URI(FRELMON_PATH "#samplerate"));
	data0_key = msg.urid(LINE_URI(FRELMON_PATH "#data0"));
	data1_key = msg.urid(LINE_URI(FRELMON_PATH "#data1"));
	msg.urid(LINE_URI(FRELMON_PATH "#data2"));
	msg.urid(LINE_URI(FRELMON_PATH "#data3"));
	rate = (uint32_t)host_rate;
	// Doubling the lengths keeps their duration: 256 samples at 48 kHz and 512 at 96 kHz are both
	// 5.33 ms.
	const bool high = rate > 67000;
	delay_len = high ? 512 : 256;
	tick_len = high ? 8 : 4;
	capture_len = high ? 64 : 32;
	update_len = rate <= 67000 ? 64 : (rate <= 135000 ? 128 : 256);
	noise_state = 1;
	tick_power = 1e-12f;
	for (FilterStage& st : band) {
		st.init(line_dsp::STAGE_FLAT, 0, 1000, 1, 1.414213562, 1.0 / rate);
		st.design_bilinear();
		// Fully dry, so the bands pass the signal unchanged until an envelope opens.
		st.wet = 0.0;
		st.dry = 1.0;
	}
	return true;
}

void DrumCharacter::recover()
{
	std::memset(delay, 0, sizeof delay);
	for (FilterStage& st : band)
		st.clear();
	tick_power = 1e-12f;
	envelope = level = 0.0f;
	in_peak = out_peak = capture_peak = 0.0f;
	// Finite points are kept, since a finished capture may still be sent to a GUI that opens
	// later.
	for (float& c : capture)
		if (!std::isfinite(c))
			c = 0.0f;
}

// Writes an empty sequence, so the notify port holds valid output even when no audio is processed.
void DrumCharacter::unconnected(uint32_t)
{
	msg.begin(atom_out(P_NOTIFY), atom_in(P_CONTROL));
	msg.end();
}

void DrumCharacter::send_capture(int fresh)
{
	// Counts the object header, then a key and a padded integer twice, then a key, the vector
	// header and the floats. If that does not fit, nothing is written, so no partial object
	// reaches the GUI.
	const uint32_t body = 16 + 8 + 16 + 8 + 16 + 8 + 16 + 4 * CAPTURE;
	if (!msg.fits(16 + body))
		return;
	LV2_Atom_Forge_Frame obj;
	LV2_Atom_Forge* f = msg.begin_object(&obj, key, samplerate_key, rate);
	lv2_atom_forge_key(f, data0_key);
	lv2_atom_forge_int(f, fresh);
	lv2_atom_forge_key(f, data1_key);
	lv2_atom_forge_vector(f, sizeof(float), msg.uris.atom_Float, CAPTURE, capture);
	lv2_atom_forge_pop(f, &obj);
}

void DrumCharacter::update()
{
	// One-pole smoothing towards the trim: at 0 dB gain_step is 0.05, and 0.95 * 1 + 0.05 stays at
	// 1.
	gain = (float)(0.95 * gain + gain_step + 1e-12);
	for (int b = 0; b < 4; ++b) {
		// Each band takes four consecutive ports: gain, frequency, Q and the bell switch. With the
		// switch off, even bands are low shelves and odd ones high shelves.
		const unsigned base = P_BAND0 + 4 * b;
		FilterStage& st = band[b];
		st.target_gain = INFO.read(base, ports);
		st.target_freq = INFO.read(base + 1, ports);
		st.target_q = INFO.read(base + 2, ports);
		st.type = INFO.read(base + 3, ports) != 0.0f ? line_dsp::STAGE_BELL
		                                             : (b % 2 == 0 ? line_dsp::STAGE_LOW_SHELF : line_dsp::STAGE_HIGH_SHELF);
		st.design_bilinear();
	}
	in_peak = (float)(in_peak * 0.9955654 + 1e-12);
	out_peak = (float)(out_peak * 0.9955654 + 1e-12);
}

template <bool STEREO>
void DrumCharacter::tick(uint32_t n)
{
	// Rises at once to a louder tick and otherwise decays by h.
	envelope = tick_power > h * envelope ? tick_power : h * envelope;
	// Reads the float's bits as an approximate log2 and halves it to turn power into amplitude. A
	// power of 0.25 gives (125 - 127) / 2 = -1, the log2 of 0.5. The 1e-12 floor on tick_power
	// keeps the input above zero.
	level = 0.5f * ((float)line_dsp::float_bits(envelope) * 1.192092896e-7f - 127.0f);
	if (phase <= 1.0f)
		phase += phase_step;
	// A new hit is accepted only after a quarter of the cycle, so a 40 ms cycle ignores the first
	// 10 ms. Restarting also abandons a capture still in progress.
	if (phase >= 0.25f && level > threshold) {
		capture_count = 0;
		capture_peak = 0.0f;
		phase = 0.0f;
	}
	// The phase stops just past 1, where both flags are 0. They are never 1 together, since one
	// needs the phase below attack_share and the other above it.
	attack_flag = phase < attack_share ? 1.0f : 0.0f;
	tail_flag = attack_share < phase && phase < 0.95f ? 1.0f : 0.0f;
	// The smoothed flag sets the rise, and the larger of it and the decaying old value wins, so an
	// envelope opens smoothly and closes no faster than its own decay.
	s1 = (float)((1 - h) * attack_flag + h * s1 + 1e-12);
	const float ad = (float)(attack_decay * attack_env + 1e-12);
	attack_env = s1 > ad ? s1 : ad;
	s2 = (float)((1 - h) * tail_flag + h * s2 + 1e-12);
	const float td = (float)(tail_decay * tail_env + 1e-12);
	tail_env = s2 > td ? s2 : td;
	for (int b = 0; b < 2; ++b) {
		band[b].wet = attack_env;
		band[b].dry = 1.0f - attack_env;
		band[2 + b].wet = tail_env;
		band[2 + b].dry = 1.0f - tail_env;
	}
	// Stores the peak of the delayed signal since the last point. The count advances even if
	// sending was skipped, so the finished capture stays available.
	if ((n & (capture_len - 1)) == 0 && capture_count <= CAPTURE - 1) {
		const int at = capture_count;
		capture[at] = capture_peak;
		capture_peak = 0.0f;
		if (at == CAPTURE - 1 && msg.ui_on)
			send_capture(1);
		++capture_count;
	}
	tick_power = 1e-12f;
}

template <bool STEREO>
void DrumCharacter::process(const line_dsp::Audio& io, uint32_t n)
{
	msg.begin(atom_out(P_NOTIFY), atom_in(P_CONTROL));
	// A GUI that opens gets the last complete capture at once.
	if (msg.enabled_now && capture_count == CAPTURE)
		send_capture(0);
	auto v = [this](unsigned port) { return INFO.read(port, ports); };
	const double fs = rate;
	// The per-tick constants scale with the tick length, so the windows,
	// the phase and the detector run at the same speed at every rate.
	const double ticks = tick_len / 4.0;
	const float A = v(P_ATTACK), T = v(P_TAIL);
	// Converts dB to log2 of amplitude to match level: -6.02 dB becomes -1.
	threshold = v(P_THRESHOLD) * 0.166096404f;
	h = (float)std::exp(-ticks / (fs * 0.00125));
	attack_decay = A > 0 ? (float)std::exp(-ticks / (fs * 0.00025 * A)) : 0.0f;
	tail_decay = T > 0 ? (float)std::exp(-ticks / (fs * 0.00025 * T)) : 0.0f;
	gain_step = 0.05f * (float)std::pow(10.0, v(P_TRIM) * 0.05);
	attack_share = A / (A + T + 0.001f);
	// The phase goes from 0 to 1 in A + T milliseconds. With 10 and 30 at 48 kHz the step is
	// 1/480, and 480 ticks of 4 samples are 1920 samples, or 40 ms.
	phase_step = (float)(ticks / ((A + T) * 0.001 * 0.25 * fs));
	const bool enabled = v(P_ENABLE) > 0.5f;
	const int channels = STEREO ? 2 : 1;
	for (uint32_t i = 0; i < n; ++i) {
		if ((counter & (update_len - 1)) == 0)
			update();
		const uint32_t j = counter & (delay_len - 1);
		float x[2], u[2];
		for (int c = 0; c < channels; ++c) {
			x[c] = io.in[c][i] + noise;
			in_peak = std::fabs(x[c]) > in_peak ? std::fabs(x[c]) : in_peak;
			// The old sample is read before the new one takes its slot, which makes the delay
			// exactly delay_len samples.
			u[c] = delay[j][c];
			delay[j][c] = x[c];
			// Capped at 10 so one huge sample cannot hold the detector up for long; a NaN fails
			// the comparison and also becomes 10.
			const float p2 = x[c] * x[c] < 10.0f ? x[c] * x[c] : 10.0f;
			tick_power = p2 > tick_power ? p2 : tick_power;
			capture_peak = std::fabs(u[c]) > capture_peak ? std::fabs(u[c]) : capture_peak;
		}
		// Runs after the newest input is measured and before the filters, so the envelopes react
		// to a hit while its delayed copy is still waiting.
		if ((counter & (tick_len - 1)) == 0)
			tick<STEREO>(counter);
		for (int c = 0; c < channels; ++c) {
			float y = u[c];
			for (FilterStage& st : band)
				y = st.process(y, c);
			// Bypass outputs the delayed input, so the reported latency holds in both states, and
			// the filters keep running for a smooth return.
			const float out = enabled ? gain * y : u[c];
			out_peak = std::fabs(out) > out_peak ? std::fabs(out) : out_peak;
			io.out[c][i] = out;
		}
		noise_state = line_dsp::next_noise_state(noise_state);
		// Scales the 32-bit state to about one millionth of full scale at most; it is added to the
		// next input sample, the same on both channels.
		noise = (float)noise_state * 4.6566e-16f;
		++counter;
	}
	publish(P_IN_LEVEL, in_peak);
	publish(P_OUT_LEVEL, out_peak);
	publish(P_WINDOW, attack_flag + tail_flag);
	publish(P_LATENCY, (float)delay_len);
	msg.end();
}

} // namespace

LINE_EXPORT_PROCESSOR(DrumCharacter)

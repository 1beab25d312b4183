/*
 * Measures levels sample by sample for four families of meters: true peak, third-octave spectrum,
 * K-meter, and DR14 with its true-peak and RMS sibling. In each, run passes the audio through,
 * reacts to the control input, feeds the samples to small followers that keep their state between
 * calls, and writes the results to output ports. Resets from the GUI come as changes of a control
 * value, or as an atom for DR14. level_plugins lists the variants with their ports, whose order
 * must match the indices used in run, and packs channel count and mode into the variant number
 * that the constructors unpack.
 */
#include "dsp/levels_dsp.h"
#include "dsp/loudness.h"
#include "dsp/notify.h"

#include <lv2/urid/urid.h>

#include <cstdio>

#include <algorithm>

namespace meters {

namespace {

// Calls f(c, x) for each sample x of the connected inputs in[c], channel by
// channel; a sample that is not finite comes as 0, so it never reaches a
// meter's filters. Audio thread.
template <class F>
void for_each_sample(const float* const in[2], int channels, uint32_t n, F f)
{
	for (int c = 0; c < channels; ++c) {
		if (!in[c])
			continue;
		for (uint32_t i = 0; i < n; ++i) {
			float x = in[c][i];
			if (!std::isfinite(x))
				x = 0;
			f(c, x);
		}
	}
}

// Peak follower with a log-linear fall: the level bars of the digital meters.
struct PeakFall {
	float y = 0, fall = 1;
	// Factor per sample for the wanted fall: 13.3 dB/s at 48 kHz gives about 0.999968, which over
	// 48000 samples multiplies to 0.216, or -13.3 dB.
	void setup(double rate, double db_per_s) { fall = (float)std::pow(10.0, -db_per_s / 20.0 / rate); }
	void reset() { y = 0; }
	void process(float x)
	{
		// Expects a magnitude, as a negative sample would count as silence; callers pass a true
		// peak or a fabs.
		if (x > y)
			y = x;
		else
			y *= fall;
		// Ends the fall at zero, since endless multiplying would lead into slow denormal numbers.
		if (y < 1e-12f)
			y = 0;
	}
};

// Mean square with an exponential average (time constant tau).
struct MeanSquare {
	double w = 0, y = 0;
	void setup(double rate, double tau) { w = 1.0 - std::exp(-1.0 / (tau * rate)); }
	void reset() { y = 0; }
	// The tiny constant keeps the average from decaying into denormal numbers during silence; it
	// lies far below any level shown.
	void process(float x) { y += w * ((double)x * x - y) + 1e-30; }
	float rms() const { return (float)std::sqrt(y); }
};

/* ---- digital true-peak meter ---- */

class TruePeakMeter : public Instance {
public:
	TruePeakMeter(const PluginInfo& info, double rate) : Instance(info), _channels(info.variant)
	{
		for (int c = 0; c < 2; ++c) {
			_tp[c].setup(rate);
			_fall[c].setup(rate, 13.3);
		}
	}
	void activate() override
	{
		for (int c = 0; c < 2; ++c) {
			_tp[c].reset();
			_fall[c].reset();
			_max[c] = 0;
		}
	}
	void run(uint32_t n) override
	{
		const bool stereo = _channels == 2;
		pass(1, 2, n);
		if (stereo)
			pass(4, 5, n);
		const float ctl = control(0);
		bool handshake = false;
		// Acts on a change of the value, so a click is handled once although the port keeps its
		// value. A second handshake needs the port to leave -3 in between.
		if (ctl != _last_ctl) {
			if (ctl == -3.f)
				handshake = true; // answer the GUI's handshake on the peak port
			// The GUI writes 1 and 2 alternately for each click on the meter.
			if (ctl == 1.f || ctl == 2.f)
				_max[0] = _max[1] = 0;
			_last_ctl = ctl;
		}
		const float* in[2] = {audio(1), stereo ? audio(4) : nullptr};
		for_each_sample(in, _channels, n, [this](int c, float x) {
			// The bar falls back after a peak, while _max holds the highest true peak until a
			// click or activate clears it.
			const float p = _tp[c].process(x);
			_fall[c].process(p);
			_max[c] = std::max(_max[c], p);
		});
		set_output(3, _fall[0].y);
		if (stereo) {
			set_output(6, _fall[1].y);
			// The answer lasts one run, as _last_ctl then equals the control. It cannot be
			// mistaken for a reading, because the held maximum is linear and not negative.
			set_output(7, handshake ? -500.f : _max[0]);
			set_output(8, _max[1]);
		} else {
			set_output(4, handshake ? -500.f : _max[0]);
		}
	}

private:
	int _channels;
	TruePeak _tp[2];
	PeakFall _fall[2];
	float _max[2] = {0, 0};
	float _last_ctl = 0;
};

/* ---- third-octave spectrum ---- */

struct Biquad {
	double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
	// Transposed direct form II: z1 and z2 carry the state to the next sample, so samples must
	// come in order and each filter serves one signal.
	double process(double x)
	{
		const double y = b0 * x + z1;
		z1 = b1 * x - a1 * y + z2;
		z2 = b2 * x - a2 * y;
		return y;
	}
};

class Spectrum30 : public Instance {
public:
	static constexpr int kBands = 30;
	// Port map: 0-29 band levels (dB), 30-59 band peaks (dB), 60 response
	// time (s), 61 control, 62 display offset (dB), 63 peak-hold word, then
	// the audio ports.
	Spectrum30(const PluginInfo& info, double rate) : Instance(info), _rate(rate), _channels(info.variant)
	{
		for (int b = 0; b < kBands; ++b) {
			const double fc = third_octave_centre(b);
			const double nyq = rate * 0.5;
			// Bands too close to half the sample rate are switched off and report -100 dB. The top
			// band's centre is about 20159 Hz: it is off at 44.1 kHz, where the limit is 19845 Hz,
			// and on at 48 kHz, where it is 21600 Hz.
			_active[b] = fc < nyq * 0.9;
			// Two cascaded band-passes of a third of an octave each.
			const double w0 = 2 * M_PI * std::min(fc, nyq * 0.9) / rate;
			// About 4.32, which puts one section's -3 dB edges near a sixth of an octave either
			// side of the centre; the two in cascade are about 6 dB down there.
			const double q = 1.0 / (std::pow(2.0, 1.0 / 6) - std::pow(2.0, -1.0 / 6));
			const double alpha = std::sin(w0) / (2 * q);
			const double a0 = 1 + alpha;
			for (Biquad* f : {&_f1[b], &_f2[b]}) {
				// With these coefficients the gain at the centre is 1, so a tone there keeps its
				// level through both sections.
				f->b0 = alpha / a0;
				f->b1 = 0;
				f->b2 = -alpha / a0;
				f->a1 = -2 * std::cos(w0) / a0;
				f->a2 = (1 - alpha) / a0;
			}
		}
		// Needed here too: _ms and _peak have no initial values of their own.
		reset();
	}
	void activate() override { reset(); }
	void run(uint32_t n) override
	{
		const uint32_t in0 = 64, out0 = 65;
		pass(in0, out0, n);
		if (_channels == 2)
			pass(66, 67, n);
		float response = control(60);
		// Written as a negation so that a NaN also falls back to 1 s.
		if (!(response > 0 && response < 15))
			response = 1;
		// Saves an exp per run. _response starts at -1, which the check above cannot let through,
		// so the first run sets _w. The time constant is a quarter of the response time, so a step
		// in power reaches about 98 % of its final value within that time.
		if (response != _response) {
			_response = response;
			_w = 1.0 - std::exp(-1.0 / (response * 0.25 * _rate));
		}
		const float ctl = control(61);
		bool handshake = false;
		if (ctl != _last_ctl) {
			if (ctl == -3.f)
				handshake = true;
			if (ctl == 1.f || ctl == 2.f)
				for (float& p : _peak)
					p = -100;
			_last_ctl = ctl;
		}
		const float* l = audio(in0);
		const float* r = _channels == 2 ? audio(66) : nullptr;
		for (uint32_t i = 0; i < n; ++i) {
			float x = l ? l[i] : 0.f;
			// Stereo is measured as the mean of both channels, so a signal in opposite phase
			// cancels out and reads as silence.
			if (r)
				x = .5f * (x + r[i]);
			if (!std::isfinite(x))
				x = 0;
			for (int b = 0; b < kBands; ++b) {
				if (!_active[b])
					continue;
				const double y = _f2[b].process(_f1[b].process(x));
				_ms[b] += _w * (y * y - _ms[b]) + 1e-30;
			}
		}
		// Bit 0 of the word switches holding: 1 and 3 hold, 0 and 2 do not.
		const bool hold = ((int)control(63) & 1) != 0;
		for (int b = 0; b < kBands; ++b) {
			// Report the band's RMS as the level of a sine of that RMS.
			const float db = _active[b] ? (float)(10 * std::log10(2 * _ms[b] + 1e-30)) : -100.f;
			// A sine of peak 1 has a mean square of 0.5 and so reads 0 dB at a band's centre;
			// silence is cut off at -100 dB.
			const float level = std::max(-100.f, db);
			// Without hold the peak follows the level down as well. After a click it restarts from
			// the current level within the same run.
			_peak[b] = hold ? std::max(_peak[b], level) : level;
			set_output((uint32_t)b, level);
			set_output((uint32_t)(30 + b), handshake && b == 0 ? -500.f : _peak[b]);
		}
	}

private:
	void reset()
	{
		for (int b = 0; b < kBands; ++b) {
			_f1[b].z1 = _f1[b].z2 = _f2[b].z1 = _f2[b].z2 = 0;
			_ms[b] = 0;
			_peak[b] = -100;
		}
	}
	double _rate;
	int _channels;
	Biquad _f1[kBands], _f2[kBands];
	bool _active[kBands];
	double _ms[kBands];
	float _peak[kBands];
	float _response = -1;
	double _w = 0;
	float _last_ctl = 0;
};

/* ---- K-meter ---- */

class KMeter : public Instance {
public:
	// Ports (mono): 0 control, 1 in, 2 out, 3 RMS, 4 peak, 5 peak hold.
	// Stereo: 0 control, 1/2 left, 3 RMS L, 4/5 right, 6 RMS R, 7 peak L,
	// 8 peak R, 9 peak hold. Values are linear.
	KMeter(const PluginInfo& info, double rate) : Instance(info), _channels(info.variant & 3)
	{
		for (int c = 0; c < 2; ++c) {
			// The K-system's RMS section integrates over about 600 ms.
			_ms[c].setup(rate, 0.6 / 4.6);
			_peak[c].setup(rate, 13.3);
		}
	}
	void activate() override
	{
		for (int c = 0; c < 2; ++c) {
			_ms[c].reset();
			_peak[c].reset();
		}
		_hold = 0;
	}
	void run(uint32_t n) override
	{
		const bool stereo = _channels == 2;
		pass(1, 2, n);
		if (stereo)
			pass(4, 5, n);
		// The sign is dropped, so a change from -1 to 1 is no new click.
		const float ctl = std::fabs(control(0));
		if (ctl != _last_ctl) {
			if (ctl == 1.f || ctl == 2.f)
				_hold = 0;
			_last_ctl = ctl;
		}
		const float* in[2] = {audio(1), stereo ? audio(4) : nullptr};
		for_each_sample(in, _channels, n, [this](int c, float x) {
			_ms[c].process(x);
			_peak[c].process(std::fabs(x));
			// One hold value serves both channels and keeps the louder one's sample peak.
			_hold = std::max(_hold, std::fabs(x));
		});
		if (stereo) {
			set_output(3, _ms[0].rms());
			set_output(6, _ms[1].rms());
			set_output(7, _peak[0].y);
			set_output(8, _peak[1].y);
			set_output(9, _hold);
		} else {
			set_output(3, _ms[0].rms());
			set_output(4, _peak[0].y);
			set_output(5, _hold);
		}
	}

private:
	int _channels;
	MeanSquare _ms[2];
	PeakFall _peak[2];
	float _hold = 0;
	float _last_ctl = 0;
};

/* ---- DR14 and TP+RMS ---- */

// DR14 (the "dynamic range" measurement of music releases): the signal is
// cut into 3 s blocks; each block's RMS (sqrt of twice the mean square, so
// that a sine reads its peak) and peak are kept; DR is the second highest
// block peak over the RMS of the loudest 20 % of the blocks, in dB.
class Dr14Meter : public Instance {
public:
	static constexpr int kMaxBlocks = 4800; // four hours
	Dr14Meter(const PluginInfo& info, double rate, const LV2_URID_Map* map)
	    : Instance(info), _rate(rate), _channels(info.variant & 3), _dr14(info.variant & 4)
	{
		meter_map_urids(map, &_u);
		_block_len = (uint32_t)std::lround(3.0 * rate);
		for (int c = 0; c < 2; ++c) {
			_tp[c].setup(rate);
			// A time constant of about 65 ms. After 0.3 s, 4.6 time constants have passed and the
			// mean square has covered 99 % of a step, as exp(-4.6) is about 0.01.
			_bar_ms[c].setup(rate, 0.3 / 4.6);
			_bar_peak[c].setup(rate, 13.3);
			// Full size from the start, so that finish_block, called from run, does not allocate.
			_block_rms[c].assign(kMaxBlocks, 0.f);
			_block_peak[c].assign(kMaxBlocks, 0.f);
			_scratch.resize(kMaxBlocks);
		}
		reset();
	}
	void activate() override { reset(); }

	void run(uint32_t n) override
	{
		const bool stereo = _channels == 2;
		const uint32_t inL = 2, outL = 4, inR = 11, outR = 12;
		pass(inL, outL, n);
		if (stereo)
			pass(inR, outR, n);
		for_each_object(port(0), _u, [this](const LV2_Atom_Object* obj) {
			if (obj->body.otype == _u.dr14reset)
				reset();
			else if (obj->body.otype == _u.meteron)
				_ui_on = true;
			else if (obj->body.otype == _u.meteroff)
				_ui_on = false;
		});
		const bool host_transport = _dr14 && control(1) > 0;
		// Without a transport position from the host, the meter integrates
		// while it runs; with "Use Host Transport" it waits for one.
		const bool integrating = !host_transport || _rolling;
		const float* in[2] = {audio(inL), stereo ? audio(inR) : nullptr};
		for (uint32_t i = 0; i < n; ++i) {
			for (int c = 0; c < _channels; ++c) {
				float x = in[c] ? in[c][i] : 0.f;
				if (!std::isfinite(x))
					x = 0;
				const float tp = _tp[c].process(x);
				_tp_max[c] = std::max(_tp_max[c], tp);
				_bar_ms[c].process(x);
				_bar_peak[c].process(tp);
				if (integrating) {
					_sum[c] += (double)x * x;
					// The block peak uses plain sample values, while the maximum output above uses
					// the true peak; the two can differ for the same audio.
					_peak[c] = std::max(_peak[c], std::fabs(x));
					_total_sum[c] += (double)x * x;
				}
			}
			if (integrating) {
				++_total;
				// Checked after both channels have added their sample, so blocks end at the exact
				// frame whatever n is, even several times in one run.
				if (++_pos >= _block_len)
					finish_block();
			}
		}
		// -1 tells the GUI that integration is waiting; otherwise this is the integrated time in
		// seconds.
		set_output(3, integrating ? (float)(_total / _rate) : -1.f);
		for (int c = 0; c < _channels; ++c) {
			const uint32_t base = c == 0 ? 6 : 13;
			const float tp_max = gain_to_db(_tp_max[c]);
			set_output(base + 1, std::max(-100.f, tp_max));
			if (_dr14) {
				// The factor makes a sine read its peak: a full-scale sine shows 0 dB here but
				// about -3 dB in the RMS output of the other mode below.
				set_output(base, std::max(-100.f, gain_to_db(_bar_ms[c].rms() * (float)M_SQRT2)));
				set_output(base + 2, std::max(-100.f, rms_db(c)));
				set_output(base + 3, _top20_db[c]);
				set_output(base + 4, _dr[c]);
			} else {
				set_output(base, std::max(-100.f, gain_to_db(_bar_peak[c].y)));
				set_output(base + 2, std::max(-100.f, gain_to_db(_bar_ms[c].rms())));
				set_output(base + 3, std::max(-100.f, gain_to_db(_bar_peak[c].y)));
				// 21 stands for "no DR value", as measured ones are capped at 20.
				set_output(base + 4, 21);
			}
		}
		if (stereo)
			set_output(18, _dr_total);
	}

private:
	float rms_db(int c) const
	{
		// Before the first integrated sample the mean would be 0 divided by 0.
		if (_total == 0)
			return -100.f;
		return gain_to_db((float)std::sqrt(2.0 * _total_sum[c] / (double)_total));
	}

	void reset()
	{
		for (int c = 0; c < 2; ++c) {
			_tp[c].reset();
			_tp_max[c] = 0;
			_sum[c] = _total_sum[c] = 0;
			_peak[c] = 0;
			_dr[c] = 21;
			_top20_db[c] = -100;
		}
		_dr_total = 21;
		// Enough to discard the stored blocks: compute_dr reads only the first _blocks entries,
		// and finish_block overwrites the old ones.
		_blocks = 0;
		_pos = 0;
		_total = 0;
	}

	void finish_block()
	{
		// Once the store is full, later blocks no longer enter the DR, while the overall RMS goes
		// on integrating.
		if (_blocks < kMaxBlocks) {
			for (int c = 0; c < _channels; ++c) {
				_block_rms[c][(size_t)_blocks] = (float)std::sqrt(2.0 * _sum[c] / _block_len);
				_block_peak[c][(size_t)_blocks] = _peak[c];
			}
			++_blocks;
		}
		for (int c = 0; c < _channels; ++c) {
			_sum[c] = 0;
			_peak[c] = 0;
		}
		_pos = 0;
		double dr_sum = 0;
		for (int c = 0; c < _channels; ++c) {
			compute_dr(c);
			dr_sum += _dr[c];
		}
		// Both channels need a measured value, otherwise the total keeps its last one. DRs of 9.4
		// and 12.2 average 10.8 and give 11.
		if (_channels == 2 && _dr[0] < 21 && _dr[1] < 21)
			_dr_total = (float)std::nearbyint(dr_sum / 2);
	}

	void compute_dr(int c)
	{
		const int n = _blocks;
		if (n < 1)
			return;
		// Top 20 % of the blocks by RMS (at least one).
		std::copy(_block_rms[c].begin(), _block_rms[c].begin() + n, _scratch.begin());
		// 7 blocks give 1 and 8 give 2. A single block would round to 0, hence the minimum, which
		// also keeps the division and the nth_element position below valid.
		const int top = std::max(1, (int)std::lround(n * 0.2));
		// Partial ordering is enough: the last `top` entries are then the loudest, in no
		// particular order. It works on the copy, because the stored blocks must stay in step with
		// their peaks.
		std::nth_element(_scratch.begin(), _scratch.begin() + (n - top), _scratch.begin() + n);
		double s = 0;
		for (int i = n - top; i < n; ++i)
			s += (double)_scratch[(size_t)i] * _scratch[(size_t)i];
		// The loudest blocks are averaged as powers: 0.3 and 0.4 give 0.354, not 0.35.
		const float top_rms = (float)std::sqrt(s / top);
		// Second highest peak (the highest when only one block exists).
		float p1 = 0, p2 = 0;
		// Equal peaks count separately: with 0.9, 1.0, 1.0 the last one fails the first test but
		// passes the second, so the second highest is 1.0.
		for (int i = 0; i < n; ++i) {
			const float p = _block_peak[c][(size_t)i];
			if (p > p1) {
				p2 = p1;
				p1 = p;
			} else if (p > p2) {
				p2 = p;
			}
		}
		const float peak = n > 1 ? p2 : p1;
		_top20_db[c] = std::max(-100.f, gain_to_db(top_rms));
		// Silence would mean dividing by zero or taking the log of 0, so the previous value stays,
		// 21 if there was none. A peak of 1.0 over an RMS of 0.25 gives about 12 dB.
		if (top_rms > 0 && peak > 0)
			_dr[c] = std::min(20.f, std::max(0.f, gain_to_db(peak / top_rms)));
	}

	double _rate;
	int _channels;
	bool _dr14;
	MeterUrids _u;
	uint32_t _block_len;
	TruePeak _tp[2];
	MeanSquare _bar_ms[2];
	PeakFall _bar_peak[2];
	float _tp_max[2];
	double _sum[2], _total_sum[2];
	float _peak[2];
	std::vector<float> _block_rms[2], _block_peak[2], _scratch;
	int _blocks = 0;
	uint32_t _pos = 0;
	// 64 bits wide, as 32 would wrap after about 25 hours at 48 kHz.
	uint64_t _total = 0;
	float _dr[2], _top20_db[2], _dr_total = 21;
	bool _ui_on = false, _rolling = false;
};

Instance* make_tp(const PluginInfo& i, double r, const LV2_Feature* const*) { return new TruePeakMeter(i, r); }
Instance* make_spectrum(const PluginInfo& i, double r, const LV2_Feature* const*) { return new Spectrum30(i, r); }
Instance* make_k(const PluginInfo& i, double r, const LV2_Feature* const*) { return new KMeter(i, r); }
Instance* make_dr(const PluginInfo& i, double r, const LV2_Feature* const* f)
{
	const LV2_URID_Map* map = (const LV2_URID_Map*)find_feature(f, LV2_URID__map);
	return map ? new Dr14Meter(i, r, map) : nullptr;
}

PortInfo audio_in(const char* s) { return {s, s, PortKind::AudioIn}; }
PortInfo audio_out(const char* s) { return {s, s, PortKind::AudioOut}; }
// The lower bound doubles as the default value.
PortInfo out(const char* s, float lo = 0, float hi = 1) { return {s, s, PortKind::ControlOut, lo, hi, lo}; }

} // namespace

// Band 16 is 1000 Hz and three bands make an octave, so band 0 lies at about 24.8 Hz and band 19
// at 2000 Hz.
double third_octave_centre(int band) { return 1000.0 * std::pow(2.0, (band - 16) / 3.0); }

std::vector<PluginInfo> level_plugins(const std::string& base, const std::string& gui)
{
	std::vector<PluginInfo> v;
	for (int ch : {1, 2}) {
		PluginInfo p;
		p.uri = base + (ch == 1 ? "dBTPmono" : "dBTPstereo");
		p.name = ch == 1 ? "Digital True-Peak Meter (Mono)" : "Digital True-Peak Meter (Stereo)";
		p.bundle = "meters";
		p.gui_uri = gui + "dpmpellorin";
		p.variant = ch;
		p.make = make_tp;
		p.ports = {{"control", "Control", PortKind::ControlIn, -10, 10, 0}, audio_in(ch == 1 ? "in" : "inL"),
		           audio_out(ch == 1 ? "out" : "outL"), out(ch == 1 ? "level" : "levelL", 0, 10)};
		if (ch == 1)
			p.ports.push_back(out("peak", -500, 10));
		else
			for (PortInfo pi : {audio_in("inR"), audio_out("outR"), out("levelR", 0, 10), out("peakL", -500, 10),
			                    out("peakR", 0, 10)})
				p.ports.push_back(pi);
		v.push_back(p);
	}
	for (int ch : {1, 2}) {
		PluginInfo p;
		p.uri = base + (ch == 1 ? "spectr30mono" : "spectr30stereo");
		p.name = ch == 1 ? "1/3 Octave Spectrum (Mono)" : "1/3 Octave Spectrum (Stereo)";
		p.bundle = "meters";
		p.gui_uri = gui + "dpmpellorin";
		p.variant = ch;
		p.make = make_spectrum;
		// Shared by the mono and stereo passes, which write the same names into it.
		static char names[60][8];
		for (int b = 0; b < 30; ++b) {
			snprintf(names[b], 8, "band%d", b);
			snprintf(names[30 + b], 8, "peak%d", b);
		}
		for (int b = 0; b < 60; ++b)
			p.ports.push_back({names[b], names[b], PortKind::ControlOut, -500, 20, -100});
		p.ports.push_back({"response", "Response", PortKind::ControlIn, 0.05f, 15, 1});
		p.ports.push_back({"control", "Control", PortKind::ControlIn, -10, 10, 0});
		p.ports.push_back({"offset", "Display Offset", PortKind::ControlIn, -12, 32, 0});
		p.ports.push_back({"peakhold", "Peak Hold", PortKind::ControlIn, 0, 256, 1, "lv2:integer"});
		p.ports.push_back(audio_in(ch == 1 ? "in" : "inL"));
		p.ports.push_back(audio_out(ch == 1 ? "out" : "outL"));
		if (ch == 2) {
			p.ports.push_back(audio_in("inR"));
			p.ports.push_back(audio_out("outR"));
		}
		v.push_back(p);
	}
	for (int k : {12, 14, 20})
		for (int ch : {1, 2}) {
			PluginInfo p;
			p.uri = base + "K" + std::to_string(k) + (ch == 1 ? "mono" : "stereo");
			p.name = "K-" + std::to_string(k) + " Meter " + (ch == 1 ? "(Mono)" : "(Stereo)");
			p.bundle = "meters";
			p.gui_uri = gui + "kmeterpellorin";
			// The K value sits above the two channel bits: K-12 stereo is 48 + 2 = 50, from which
			// KMeter takes 2. Its outputs are linear and do not depend on K.
			p.variant = ch | (k << 2);
			p.make = make_k;
			p.ports = {{"control", "Control", PortKind::ControlIn, -10, 10, -1}, audio_in(ch == 1 ? "in" : "inL"),
			           audio_out(ch == 1 ? "out" : "outL"), out(ch == 1 ? "rms" : "rmsL", 0, 10)};
			if (ch == 1) {
				p.ports.push_back(out("peak", 0, 10));
				p.ports.push_back(out("hold", 0, 10));
			} else {
				for (PortInfo pi : {audio_in("inR"), audio_out("outR"), out("rmsR", 0, 10), out("peakL", 0, 10),
				                    out("peakR", 0, 10), out("hold", 0, 10)})
					p.ports.push_back(pi);
			}
			v.push_back(p);
		}
	for (bool dr14 : {true, false})
		for (int ch : {1, 2}) {
			PluginInfo p;
			p.uri = base + (dr14 ? (ch == 1 ? "dr14mono" : "dr14stereo") : (ch == 1 ? "TPnRMSmono" : "TPnRMSstereo"));
			p.name = std::string(dr14 ? "DR14 Dynamic Range Meter" : "True-Peak and RMS Meter") +
			         (ch == 1 ? " (Mono)" : " (Stereo)");
			p.bundle = "meters";
			p.gui_uri = gui + "dr14meterpellorin";
			p.variant = ch | (dr14 ? 4 : 0);
			// make_dr returns null without urid:map, which the meter needs to recognise messages.
			p.needs_map = true;
			p.make = make_dr;
			p.ports = {{"control", "Control", PortKind::AtomIn},
			           {"hostTransport", "Use Host Transport", PortKind::ControlIn, 0, 1, 0, "lv2:toggled"},
			           audio_in(ch == 1 ? "in" : "inL"),
			           out("time", -1, 1e7f),
			           audio_out(ch == 1 ? "out" : "outL"),
			           out("reserved", 0, 1),
			           out("barL", -100, 10),
			           out("tpmaxL", -100, 10),
			           out("rmsL", -100, 10),
			           out("peakL", -100, 10),
			           out("drL", 0, 21)};
			// The right channel's ports start at 11, after the eleven that mono has, so the left
			// channel's indices hold for both.
			if (ch == 2)
				for (PortInfo pi : {audio_in("inR"), audio_out("outR"), out("barR", -100, 10), out("tpmaxR", -100, 10),
				                    out("rmsR", -100, 10), out("peakR", -100, 10), out("drR", 0, 21),
				                    out("dr", 0, 21)})
					p.ports.push_back(pi);
			v.push_back(p);
		}
	return v;
}

} // namespace meters

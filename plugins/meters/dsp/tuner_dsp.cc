/*
 * Estimates the pitch of a mono input and reports it as level, frequency, note, octave, cents and
 * accuracy. Input samples are cleaned of non-finite values, low-passed and decimated into a ring;
 * about every 50 ms run() calls analyse(), which unrolls that ring, gates on level and passes the
 * window to find_fundamental(). Results live in members that run() writes to the output ports in
 * each block, so they hold between analyses. The spectrum variant also keeps a ring at the full
 * input rate and sends its FFT to the GUI once the GUI has announced itself.
 */
#include "dsp/tuner_dsp.h"
#include "common/fft_analysis.h"
#include "dsp/notify.h"

#include <fftw3.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace meters {

double find_fundamental(const float* x, int n, double rate, double fmin, double fmax, double* aperiodicity,
                        std::vector<double>& d)
{
	// At 12000 Hz with fmin 25 this gives 480 + 2 = 482 lags, well under half of a 2048-sample
	// window. The cap at n / 2 keeps at least half the window for the sum.
	const int tau_max = std::min(n / 2, (int)(rate / fmin) + 2);
	const int tau_min = std::max(2, (int)(rate / fmax));
	*aperiodicity = 1;
	if (tau_max <= tau_min + 2)
		return 0;
	// The sum has the same length for each lag, so values are comparable across lags, and x[j +
	// tau] stays below n even at tau_max.
	const int w = n - tau_max;
	d.assign(2 * ((size_t)tau_max + 1), 0.0);
	double* raw = d.data() + tau_max + 1; // the difference function before normalising
	for (int tau = 1; tau <= tau_max; ++tau) {
		double s = 0;
		for (int j = 0; j < w; ++j) {
			const double diff = (double)x[j] - x[j + tau];
			s += diff * diff;
		}
		d[(size_t)tau] = s;
		raw[tau] = s;
	}
	// Cumulative mean normalised difference.
	double running = 0;
	d[0] = 1;
	// Each value is divided by the mean of the values up to its lag, so short lags start near 1
	// instead of near 0. A constant or silent input leaves running at 0 and yields 1, not 0 / 0.
	for (int tau = 1; tau <= tau_max; ++tau) {
		running += d[(size_t)tau];
		d[(size_t)tau] = running > 0 ? d[(size_t)tau] * tau / running : 1;
	}
	int best = -1;
	// The first dip below 0.15 wins, not the deepest: multiples of the period dip as well, and
	// taking one would report a pitch an octave or more too low. The inner loop then walks down to
	// the bottom of that dip.
	for (int tau = tau_min; tau < tau_max; ++tau) {
		if (d[(size_t)tau] < 0.15) {
			while (tau + 1 < tau_max && d[(size_t)tau + 1] < d[(size_t)tau])
				++tau;
			best = tau;
			break;
		}
	}
	if (best < 0) {
		// No dip below the threshold: the deepest one, if it is clear enough.
		best = tau_min;
		for (int tau = tau_min; tau < tau_max; ++tau)
			if (d[(size_t)tau] < d[(size_t)best])
				best = tau;
		if (d[(size_t)best] > 0.35)
			return 0;
	}
	*aperiodicity = d[(size_t)best];
	// Parabolic refinement on the raw difference, whose minimum the
	// normalisation would pull towards longer lags.
	double t = best;
	// Fits a parabola through three neighbouring lags. With a = 4, b = 1, c = 2 the denominator is
	// 4 and the shift 0.25, so best = 27 becomes 27.25, which at 12000 Hz is 440.4 Hz instead of
	// 444.4. Both searches stop below tau_max, so best + 1 is a computed lag.
	if (best > 1 && best < tau_max) {
		const double a = raw[best - 1], b = raw[best], c = raw[best + 1];
		const double den = a - 2 * b + c;
		if (den != 0)
			t = best + 0.5 * (a - c) / den;
	}
	return rate / t;
}

namespace {

std::mutex fftw_planner; // plans are made off the audio thread, one at a time

class Tuner : public Instance {
public:
	static constexpr int kWindow = 2048;  // analysis window at the analysis rate
	static constexpr int kFft = 8192;     // spectrum length at the input rate

	Tuner(const PluginInfo& info, double rate, const LV2_URID_Map* map) : Instance(info), _rate(rate)
	{
		_spectrum = info.variant == 2;
		meter_map_urids(map, &_u);
		_out.init(map);
		// Analyse at about 12 kHz: enough for a piano's top note's fundamental.
		_decim = std::max(1, (int)(rate / 12000));
		// 48000 Hz gives a factor of 4 and a rate of 12000; 44100 Hz gives 3 and 14700. The hop
		// below is a twentieth of a second at this rate, so successive windows overlap heavily.
		_arate = rate / _decim;
		_ring.assign(kWindow, 0.f);
		_frame.assign(kWindow, 0.f);
		_hop = (int)(_arate * 0.05);
		if (_spectrum) {
			_fft_ring.assign(kFft, 0.f);
			_fft_in = (float*)fftwf_malloc(sizeof(float) * kFft);
			_fft_out = (float*)fftwf_malloc(sizeof(float) * kFft);
			fft_planner_make_thread_safe();
			// FFTW's planner is not thread-safe, so creating and destroying plans share this lock.
			// Executing a finished plan needs no lock.
			std::lock_guard<std::mutex> g(fftw_planner);
			_plan = fftwf_plan_r2r_1d(kFft, _fft_in, _fft_out, FFTW_R2HC, FFTW_ESTIMATE);
			// Keeps bins up to 1500 Hz: at 48000 Hz a bin is 5.86 Hz wide, giving 257 of them. The
			// cap at kFft / 2 leaves out the Nyquist bin, which has no imaginary partner in the
			// half-complex output.
			const int bins = std::min(kFft / 2, (int)(1500.0 / (rate / kFft)) + 1);
			_spec_x.resize((size_t)bins);
			_spec_y.resize((size_t)bins);
		}
		// Second-order low-pass before decimation.
		const double fc = std::min(0.45 * _arate, 5000.0);
		const double w0 = 2 * M_PI * fc / rate, alpha = std::sin(w0) / (2 * 0.7071);
		const double a0 = 1 + alpha;
		_lp[0] = (1 - std::cos(w0)) / 2 / a0;
		_lp[1] = (1 - std::cos(w0)) / a0;
		_lp[2] = _lp[0];
		_lp[3] = -2 * std::cos(w0) / a0;
		_lp[4] = (1 - alpha) / a0;
	}
	~Tuner() override
	{
		if (_plan) {
			std::lock_guard<std::mutex> g(fftw_planner);
			fftwf_destroy_plan(_plan);
		}
		if (_fft_in)
			fftwf_free(_fft_in);
		if (_fft_out)
			fftwf_free(_fft_out);
	}

	void run(uint32_t n) override
	{
		pass(2, 3, n);
		for_each_object(port(0), _u, [this](const LV2_Atom_Object* obj) {
			if (obj->body.otype == _u.tuner_ui_on)
				_ui_on = true;
			else if (obj->body.otype == _u.tuner_ui_off)
				_ui_on = false;
		});
		const float* in = audio(2);
		bool analysed = false;
		for (uint32_t i = 0; i < n; ++i) {
			float x = in ? in[i] : 0.f;
			if (!std::isfinite(x))
				x = 0;
			_sum_sq += (double)x * x;
			++_sum_n;
			if (_spectrum) {
				_fft_ring[(size_t)_fft_pos] = x;
				_fft_pos = (_fft_pos + 1) % kFft;
			}
			// The filter runs on each input sample, including those the decimator drops, since its
			// state must advance at the input rate.
			const double y = _lp[0] * x + _z1;
			_z1 = _lp[1] * x - _lp[3] * y + _z2;
			_z2 = _lp[2] * x - _lp[4] * y;
			if (++_phase < _decim)
				continue;
			_phase = 0;
			_ring[(size_t)_pos] = (float)y;
			_pos = (_pos + 1) % kWindow;
			if (++_since >= _hop) {
				_since = 0;
				analyse();
				analysed = true;
			}
		}
		set_output(6, _level);
		set_output(7, _freq);
		set_output(8, _octave);
		set_output(9, _note);
		set_output(10, _cents);
		set_output(11, _accuracy);
		set_output(12, _strobe);
		_out.begin(port(1));
		if (_spectrum && _ui_on && analysed && _out.ok())
			send_spectrum();
		_out.end();
	}

private:
	void analyse()
	{
		// _pos is the next slot to write and therefore the oldest sample, so the frame comes out
		// in time order.
		for (int i = 0; i < kWindow; ++i)
			_frame[(size_t)i] = _ring[(size_t)((_pos + i) % kWindow)];
		const double ms = _sum_n ? _sum_sq / _sum_n : 0;
		_sum_sq = 0;
		_sum_n = 0;
		_level = ms > 1e-10 ? (float)(10 * std::log10(ms)) : -100.f;
		const float thr_abs = control(13), thr_rms = control(14);
		const float tuning = std::min(880.f, std::max(220.f, control(5)));
		const float mode = control(4);
		double aper = 1;
		double f = 0;
		if (_level > thr_abs && _level > thr_rms)
			f = find_fundamental(_frame.data(), kWindow, _arate, 25.0, std::min(3000.0, _arate * 0.4), &aper, _scratch);
		// Without a pitch the frequency and accuracy drop to zero, while note, octave, cents and
		// strobe keep their last values.
		if (f <= 0) {
			_freq = 0;
			_accuracy = 0;
			return;
		}
		double target_midi;
		const double midi = 69 + 12 * std::log2(f / tuning);
		// A positive mode is a target in Hz. Modes -1 to -128 select MIDI notes 0 to 127, so -70
		// means note 69. Other values track the nearest semitone.
		if (mode > 0 && mode <= 10000)
			target_midi = 69 + 12 * std::log2(mode / tuning);
		else if (mode <= -1 && mode >= -128)
			target_midi = std::trunc(-1 - mode);
		else
			target_midi = std::nearbyint(midi);
		const int nearest = (int)std::lround(target_midi);
		_freq = (float)f;
		_note = (float)(((nearest % 12) + 12) % 12);
		// Integer division truncates towards zero, so negative notes that are not multiples of 12
		// need one more subtracted: note 69 gives octave 4, note -1 gives -2.
		_octave = (float)(nearest / 12 - 1 - (nearest < 0 && nearest % 12 ? 1 : 0));
		_cents = (float)(100 * (midi - target_midi));
		// Uses the same 0.35 limit at which find_fundamental gives up: an aperiodicity of 0.07
		// reads as 80.
		_accuracy = (float)std::max(0.0, 100 * (1 - aper / 0.35));
		_strobe += 1;
	}

	void send_spectrum()
	{
		const uint32_t bins = (uint32_t)_spec_x.size();
		// Two vectors of 4-byte floats take 8 bytes per bin, and 128 bytes are set aside for the
		// atom headers. A spectrum that does not fit is skipped whole.
		if (_out.room() < bins * 8 + 128)
			return;
		// Hann-windowed magnitude spectrum of the latest samples, in dB.
		for (int i = 0; i < kFft; ++i) {
			const float w = 0.5f - 0.5f * std::cos(2 * (float)M_PI * i / (kFft - 1));
			_fft_in[i] = _fft_ring[(size_t)((_fft_pos + i) % kFft)] * w;
		}
		fftwf_execute(_plan);
		const double hz = _rate / kFft;
		for (uint32_t k = 0; k < bins; ++k) {
			// In FFTW's half-complex layout the real part of bin k is at k and the imaginary part
			// at kFft - k. The factor 4 / kFft makes up for the one-sided spectrum and the Hann
			// window's mean of one half, so a full-scale sine reads about 0 dB.
			const float re = _fft_out[k], im = k ? _fft_out[kFft - k] : 0.f;
			const float mag = std::sqrt(re * re + im * im) * 4.f / kFft;
			_spec_x[k] = (float)(k * hz);
			_spec_y[k] = std::max(-100.f, mag > 0 ? 20 * std::log10(mag) : -100.f);
		}
		LV2_Atom_Forge* fg = &_out.forge;
		lv2_atom_forge_frame_time(fg, 0);
		LV2_Atom_Forge_Frame f;
		lv2_atom_forge_object(fg, &f, 0, _u.tuner_spectrum);
		lv2_atom_forge_key(fg, _u.tuner_data_x);
		lv2_atom_forge_vector(fg, sizeof(float), _u.atom_Float, bins, _spec_x.data());
		lv2_atom_forge_key(fg, _u.tuner_data_y);
		lv2_atom_forge_vector(fg, sizeof(float), _u.atom_Float, bins, _spec_y.data());
		lv2_atom_forge_pop(fg, &f);
	}

	double _rate, _arate;
	bool _spectrum = false, _ui_on = false;
	MeterUrids _u;
	Notifier _out;
	int _decim = 1, _phase = 0, _pos = 0, _since = 0, _hop = 600;
	double _lp[5] = {1, 0, 0, 0, 0}, _z1 = 0, _z2 = 0;
	std::vector<float> _ring, _frame, _fft_ring, _spec_x, _spec_y;
	std::vector<double> _scratch;
	int _fft_pos = 0;
	float *_fft_in = nullptr, *_fft_out = nullptr;
	fftwf_plan _plan = nullptr;
	double _sum_sq = 0;
	uint64_t _sum_n = 0;
	float _level = -100, _freq = 0, _octave = 0, _note = 0, _cents = 0, _accuracy = 0, _strobe = 0;
};

Instance* make(const PluginInfo& i, double r, const LV2_Feature* const* f)
{
	const LV2_URID_Map* map = (const LV2_URID_Map*)find_feature(f, LV2_URID__map);
	return map ? new Tuner(i, r, map) : nullptr;
}

} // namespace

std::vector<PluginInfo> tuner_plugins(const std::string& base, const std::string& gui)
{
	std::vector<PluginInfo> v;
	for (int variant : {1, 2}) {
		PluginInfo p;
		p.uri = base + (variant == 1 ? "one" : "two");
		p.name = variant == 1 ? "Instrument Tuner" : "Instrument Tuner with Spectrum";
		p.bundle = "pellorin";
		p.gui_uri = gui + "pellorin";
		p.variant = variant;
		p.needs_map = true;
		p.make = make;
		// The order here is the port numbering that run() and analyse() use as literals, so a port
		// inserted in the middle would shift the ones after it.
		p.ports = {{"control", "Control", PortKind::AtomIn},
		           {"notify", "Notify", PortKind::AtomOut},
		           {"in", "In", PortKind::AudioIn},
		           {"out", "Out", PortKind::AudioOut},
		           {"mode", "Mode", PortKind::ControlIn, -128, 10000, 0},
		           {"tuning", "Tuning", PortKind::ControlIn, 220, 880, 440},
		           {"rms", "Level", PortKind::ControlOut, -100, 10, -100},
		           {"freq_out", "Frequency", PortKind::ControlOut, 0, 10000, 0},
		           {"octave", "Octave", PortKind::ControlOut, -1, 10, 0},
		           {"note", "Note", PortKind::ControlOut, 0, 11, 0},
		           {"cent", "Cent", PortKind::ControlOut, -100, 100, 0},
		           {"accuracy", "Accuracy", PortKind::ControlOut, 0, 100, 0},
		           {"strobetoui", "Strobe", PortKind::ControlOut, 0, 1e9f, 0},
		           {"t_rms", "Threshold (abs)", PortKind::ControlIn, -100, 0, -75},
		           {"t_flt", "Threshold (rms)", PortKind::ControlIn, -50, 0, -45},
		           {"t_fft", "Fund. (rms)", PortKind::ControlIn, -50, 10, -40},
		           {"t_overtone", "1st over (fund)", PortKind::ControlIn, 0, 40, 20},
		           {"t_fundamental", "1st cut (fund)", PortKind::ControlIn, 0, 60, 5},
		           {"t_filter1", "Filt 1st (fund)", PortKind::ControlIn, -100, 0, -30},
		           {"t_filtern", "Filt Nth (n-1)", PortKind::ControlIn, -100, 0, -15}};
		v.push_back(p);
	}
	return v;
}

} // namespace meters

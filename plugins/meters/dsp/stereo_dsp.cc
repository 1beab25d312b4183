/*
 * Implements the stereo and surround meters, which pass their audio through and measure it on the
 * way. They reach their GUIs by three routes: the goniometer shares a record and a lock-free ring
 * with its GUI, the phase wheel, scope, histogram and bit meter forge atom messages on a notify
 * port, and the surround meter writes plain control outputs. The messaging meters read the GUI's
 * messages first, then measure, then forge between begin and end, sending only while the GUI is on
 * and the buffer has room. The catalogue function at the end lists the ports in exactly the index
 * order the run methods use.
 */
#include "dsp/stereo_dsp.h"
#include "dsp/ballistics.h"
#include "dsp/notify.h"

#include <lv2/urid/urid.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

namespace meters {

namespace {

// The one string serves as symbol and display name. PortInfo keeps the pointer, so the text must
// live as long as the catalogue.
PortInfo audio_in(const char* s) { return {s, s, PortKind::AudioIn}; }
PortInfo audio_out(const char* s) { return {s, s, PortKind::AudioOut}; }
PortInfo ctl_in(const char* s, float lo, float hi, float def, const char* props = nullptr)
{
	return {s, s, PortKind::ControlIn, lo, hi, def, props};
}
PortInfo ctl_out(const char* s, float lo, float hi) { return {s, s, PortKind::ControlOut, lo, hi, lo}; }

/* ---- goniometer ---- */

// The DSP's own state behind the public record the GUI sees.
struct Goniometer {
	GonioDspInstance pub; // first: the LV2 handle points here
	SampleRingBuffer ring;
	float* ports[7];
	Correlation corr;
	uint32_t since_notify;
	float notify;
};

// At 48 kHz this is about 1.4 seconds of audio. One slot stays empty, so at most 65535 frames wait
// in the ring.
constexpr uint64_t kRingFrames = 1 << 16;

// Returns the address of the public record, not of the Goniometer. The other callbacks cast it
// straight back, which works only while pub is the first member. The record also points at the
// ring inside the same object, so the object must not be moved or copied.
LV2_Handle gonio_instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const*)
{
	Goniometer* g = new (std::nothrow) Goniometer();
	if (!g)
		return nullptr;
	memset(&g->pub, 0, sizeof g->pub);
	g->pub.magic = kGonioMagic;
	g->pub.version = kGonioVersion;
	g->pub.ring = &g->ring;
	g->ring.left = new float[kRingFrames]();
	g->ring.right = new float[kRingFrames]();
	g->ring.read_index = 0;
	g->ring.write_index = 0;
	g->ring.length = kRingFrames;
	// Settings the GUI finds on its first opening.
	g->pub.auto_gain = 1;
	g->pub.oversample = 0;
	g->pub.draw_lines = 0;
	g->pub.persistency = 0;
	g->pub.show_settings = 0;
	g->pub.oversampling_factor = 4;
	g->pub.line_width = 0.75f;
	g->pub.point_size = 1.75f;
	g->pub.persistence = 33;
	g->pub.fps = 50;
	g->pub.inflate = 0;
	g->pub.attack = 54;
	g->pub.decay = 58;
	g->pub.target_zoom = 40;
	g->pub.rms_peak = 50;
	g->pub.sample_rate = rate;
	// Fifty updates a second, matching fps above: 960 frames at 48 kHz.
	g->pub.samples_per_update = (uint32_t)std::lround(rate / 50);
	for (float*& p : g->ports)
		p = nullptr;
	g->corr.setup(rate);
	g->since_notify = 0;
	g->notify = 0;
	return &g->pub;
}

void gonio_connect(LV2_Handle h, uint32_t port, void* data)
{
	if (port < 7)
		((Goniometer*)h)->ports[port] = (float*)data;
}

// Copies the audio through, then feeds the correlation for each frame and the ring only while the
// GUI is active. Unconnected inputs count as silence. The correlation and notify outputs are
// written once per block, after the ring's new write index is visible to the reader.
void gonio_run(LV2_Handle h, uint32_t n)
{
	Goniometer* g = (Goniometer*)h;
	float** p = g->ports;
	for (int c = 0; c < 2; ++c)
		if (p[2 * c] && p[2 * c + 1] && p[2 * c] != p[2 * c + 1])
			memcpy(p[2 * c + 1], p[2 * c], sizeof(float) * n);
	const float* l = p[0];
	const float* r = p[2];
	SampleRingBuffer& ring = g->ring;
	const bool feed = g->pub.ui_active != 0;
	// This thread is the only writer of the write index, so a relaxed load is enough. The read
	// index moves on the GUI's side; acquiring it once per block is conservative, as slots freed
	// later in the block are simply not used until the next one.
	uint64_t w = ring.write_index.load(std::memory_order_relaxed);
	const uint64_t rd = ring.read_index.load(std::memory_order_acquire);
	for (uint32_t i = 0; i < n; ++i) {
		float a = l ? l[i] : 0.f, b = r ? r[i] : 0.f;
		if (!std::isfinite(a) || !std::isfinite(b))
			a = b = 0;
		g->corr.process(a, b);
		if (feed) {
			// The ring is full when one more step would make the indices equal, because equal
			// indices mean empty. With length 65536, a write index of 65535 and a read index of 0
			// is full.
			if ((w + 1) % ring.length == rd) {
				g->pub.overflow = 1; // the GUI did not keep up: drop the frame
			} else {
				ring.left[w] = a;
				ring.right[w] = b;
				w = (w + 1) % ring.length;
			}
		}
	}
	// The release store publishes the block: a reader that acquires this index also sees the
	// samples written before it. Storing it before the loop would expose frames not yet filled in.
	ring.write_index.store(w, std::memory_order_release);
	g->since_notify += n;
	// The count restarts at 0 instead of keeping the remainder, so the period is a whole number of
	// blocks: with 256-frame blocks and 960 frames asked for, the counter steps every 1024 frames.
	const uint32_t every = std::max<uint32_t>(64, g->pub.samples_per_update);
	if (g->since_notify >= every) {
		g->since_notify = 0;
		// Each step changes the port's value, which is what makes it a signal. After 65535 it goes
		// back to 1, so 0 appears only before the first step, and every value is exact in a float.
		g->notify = g->notify >= 65535 ? 1 : g->notify + 1;
	}
	if (p[5])
		*p[5] = g->corr.value();
	if (p[6])
		*p[6] = g->notify;
}

void gonio_cleanup(LV2_Handle h)
{
	Goniometer* g = (Goniometer*)h;
	delete[] g->ring.left;
	delete[] g->ring.right;
	delete g;
}

const void* no_extension(const char*) { return nullptr; }

// A meter of this file that talks to its GUI: the URIDs and the notify
// writer set up at instantiation, and the sample rate it sends the GUI.
class MessagingInstance : public Instance {
protected:
	// The map must not be null; the make functions below check for it before constructing.
	MessagingInstance(const PluginInfo& info, double rate, const LV2_URID_Map* map) : Instance(info), _rate(rate)
	{
		meter_map_urids(map, &_u);
		_out.init(map);
	}

	double _rate;
	MeterUrids _u;
	Notifier _out;
};

/* ---- phase wheel and stereo scope: raw stereo blocks ---- */

class RawStereo : public MessagingInstance {
public:
	RawStereo(const PluginInfo& info, double rate, const LV2_URID_Map* map) : MessagingInstance(info, rate, map)
	{
		_corr.setup(rate);
		_phasewheel = info.variant == 1;
	}
	void run(uint32_t n) override
	{
		pass(2, 3, n);
		pass(4, 5, n);
		// These meters use their own on and off message types, so they walk the objects directly
		// instead of going through read_meter_messages.
		for_each_object(port(0), _u, [this](const LV2_Atom_Object* obj) {
			if (obj->body.otype == _u.ui_on) {
				_ui_on = true;
				_send_state = true;
			} else if (obj->body.otype == _u.ui_off) {
				_ui_on = false;
			}
		});
		const float* l = audio(2);
		const float* r = audio(4);
		for (uint32_t i = 0; i < n; ++i) {
			float a = l ? l[i] : 0.f, b = r ? r[i] : 0.f;
			if (!std::isfinite(a) || !std::isfinite(b))
				a = b = 0;
			_corr.process(a, b);
		}
		// Only the phase wheel has its correlation output at index 6. In the stereo scope's table
		// that index is the fftsize input, which must not be written.
		if (_phasewheel)
			set_output(6, _corr.value());
		// The result can be ignored: after a failed begin, ok() is false, room() is 0 and end()
		// does nothing.
		_out.begin(port(1));
		if (_ui_on && _out.ok()) {
			// The flag is cleared only after the message was forged, so a cycle without room
			// leaves it for a later one. The message takes 48 bytes.
			if (_send_state && _out.room() > 64) {
				lv2_atom_forge_frame_time(&_out.forge, 0);
				LV2_Atom_Forge_Frame f;
				lv2_atom_forge_object(&_out.forge, &f, 0, _u.ui_state);
				lv2_atom_forge_key(&_out.forge, _u.samplerate);
				lv2_atom_forge_float(&_out.forge, (float)_rate);
				lv2_atom_forge_pop(&_out.forge, &f);
				_send_state = false;
			}
			// Two float vectors plus 96 bytes for the rest: event, object, key and vector headers
			// take 72 bytes, and padding an odd n adds 4 per channel. For n = 1024 that is 8192 +
			// 96 = 8288. A block that does not fit is dropped whole, never cut.
			const uint32_t need = 2 * n * sizeof(float) + 96;
			if (l && r && _out.room() > need) {
				lv2_atom_forge_frame_time(&_out.forge, 0);
				LV2_Atom_Forge_Frame f;
				lv2_atom_forge_object(&_out.forge, &f, 0, _u.rawstereo);
				lv2_atom_forge_key(&_out.forge, _u.audioleft);
				lv2_atom_forge_vector(&_out.forge, sizeof(float), _u.atom_Float, n, l);
				lv2_atom_forge_key(&_out.forge, _u.audioright);
				lv2_atom_forge_vector(&_out.forge, sizeof(float), _u.atom_Float, n, r);
				lv2_atom_forge_pop(&_out.forge, &f);
			}
		}
		_out.end();
	}

private:
	Correlation _corr;
	bool _phasewheel = false, _ui_on = false, _send_state = false;
};

/* ---- signal distribution histogram ---- */

class SigDist : public MessagingInstance {
public:
	static constexpr int kBins = 361; // -1.2 .. +1.2 in steps of 1/150
	SigDist(const PluginInfo& info, double rate, const LV2_URID_Map* map) : MessagingInstance(info, rate, map)
	{
		// Reports go out at most ten times a second: 4800 frames at 48 kHz.
		_interval = (uint32_t)(rate / 10);
		reset();
	}
	void run(uint32_t n) override
	{
		pass(2, 3, n);
		read_meter_messages(
			port(0), _u, &_ui_on, [this] { _send_config = true; },
			[this](int32_t key, float v) {
				if (!std::isfinite(v))
					return;
				switch (key) {
				case 1: _integrating = true; break;
				case 2: _integrating = false; break;
				case 3: reset(); _send_reset = true; break;
				case 4: _transport = v != 0; break;
				case 5: _reset_on_start = v != 0; break;
				case 7: _display = (int)v; break;
				default: break;
				}
			});
		const float* in = audio(2);
		// Counting does not depend on the GUI, so a GUI opened later gets everything gathered
		// since the last reset.
		if (_integrating && in)
			for (uint32_t i = 0; i < n; ++i) {
				const float x = in[i];
				if (!std::isfinite(x))
					continue; // not a value: it has no place in the histogram
				// Maps -1.2 to bin 0, 0 to bin 180, 0.5 to bin 255 and 1.2 to bin 360. Louder
				// samples pile up in the end bins, while the mean and deviation below use the
				// unclipped value.
				const int b = (int)std::lround((std::min(1.2f, std::max(-1.2f, x)) + 1.2f) * 150.f);
				++_bins[std::min(kBins - 1, std::max(0, b))];
				// Welford's running mean and squared deviations.
				++_count;
				// The first difference uses the old mean and the second the new one; using the
				// same mean twice would give a wrong sum. Samples 1 and 0 leave a mean of 0.5 and
				// a squared deviation of 0.5, a variance of 0.25 over two samples.
				const double d = x - _mean;
				_mean += d / (double)_count;
				_m2 += d * (x - _mean);
			}
		_elapsed += n;
		_out.begin(port(1));
		if (_ui_on && _out.ok()) {
			if (_send_config && _out.room() > 256) {
				send_control(7, (float)_display);
				// Two flags in one number: transport adds 1 and reset-on-start adds 2, so both on
				// sends 3.
				send_control(9, (float)((_transport ? 1 : 0) | (_reset_on_start ? 2 : 0)));
				send_control(12, (float)_rate);
				_send_config = false;
				// Makes a report due at once, so a newly opened GUI need not wait out the
				// interval.
				_elapsed = _interval;
			}
			if (_send_reset && _out.room() > 64) {
				send_control(10, 0);
				_send_reset = false;
			}
			if (_elapsed >= _interval && _out.room() > kBins * 4 + 512) {
				_elapsed = 0;
				int32_t peak = 0, max = 0;
				// The strict comparison keeps the lowest bin on a tie. With an empty histogram max
				// stays 0, and the peak position is sent as -1.
				for (int b = 0; b < kBins; ++b)
					if (_bins[b] > max) {
						max = _bins[b];
						peak = b;
					}
				LV2_Atom_Forge* fg = &_out.forge;
				lv2_atom_forge_frame_time(fg, 0);
				LV2_Atom_Forge_Frame f;
				lv2_atom_forge_object(fg, &f, 0, _u.sdh_histogram);
				lv2_atom_forge_key(fg, _u.sdh_hist_max);
				lv2_atom_forge_int(fg, max);
				lv2_atom_forge_key(fg, _u.sdh_hist_avg);
				// Mean times count is the sum of the counted samples, and the deviation sum below
				// is also sent undivided. The count itself follows in the information object.
				lv2_atom_forge_double(fg, _mean * (double)_count);
				lv2_atom_forge_key(fg, _u.sdh_hist_var);
				lv2_atom_forge_double(fg, _m2);
				lv2_atom_forge_key(fg, _u.sdh_hist_peak);
				lv2_atom_forge_int(fg, max > 0 ? peak : -1);
				lv2_atom_forge_key(fg, _u.sdh_hist_data);
				lv2_atom_forge_vector(fg, sizeof(int32_t), _u.atom_Int, kBins, _bins);
				lv2_atom_forge_pop(fg, &f);
				lv2_atom_forge_frame_time(fg, 0);
				lv2_atom_forge_object(fg, &f, 0, _u.sdh_information);
				lv2_atom_forge_key(fg, _u.ebu_integrating);
				lv2_atom_forge_bool(fg, _integrating);
				lv2_atom_forge_key(fg, _u.ebu_integr_time);
				lv2_atom_forge_long(fg, (int64_t)_count);
				lv2_atom_forge_pop(fg, &f);
			}
		}
		_out.end();
	}

private:
	// Forges one key and value message of 72 bytes. It does not check the space itself: the caller
	// must test room() first, as the three calls for the configuration do with 256 bytes for 216.
	void send_control(int key, float v)
	{
		LV2_Atom_Forge* fg = &_out.forge;
		lv2_atom_forge_frame_time(fg, 0);
		LV2_Atom_Forge_Frame f;
		lv2_atom_forge_object(fg, &f, 0, _u.control);
		lv2_atom_forge_key(fg, _u.controlkey);
		lv2_atom_forge_int(fg, key);
		lv2_atom_forge_key(fg, _u.controlval);
		lv2_atom_forge_float(fg, v);
		lv2_atom_forge_pop(fg, &f);
	}
	// Clears the measurement only; switches, pending messages and the report timer stay. The
	// constructor needs it too, because the bins have no initialiser.
	void reset()
	{
		std::fill(std::begin(_bins), std::end(_bins), 0);
		_count = 0;
		_mean = _m2 = 0;
	}
	int32_t _bins[kBins];
	uint64_t _count = 0;
	double _mean = 0, _m2 = 0;
	uint32_t _interval, _elapsed = 0;
	bool _ui_on = false, _send_config = false, _send_reset = false;
	bool _integrating = true, _transport = false, _reset_on_start = false;
	int _display = 0;
};

/* ---- bit meter ---- */

class BitMeter : public MessagingInstance {
public:
	BitMeter(const PluginInfo& info, double rate, const LV2_URID_Map* map) : MessagingInstance(info, rate, map)
	{
		_interval = (uint32_t)(rate / 10);
		reset();
	}
	void run(uint32_t n) override
	{
		pass(2, 3, n);
		read_meter_messages(
			port(0), _u, &_ui_on, [this] { _send_info = true; },
			[this](int32_t key, float) {
				// Paired keys act as switches: 2 freezes and 1 resumes, 14 turns integration on
				// and 13 off. Both pairs queue an information message, so the GUI hears the state
				// the DSP actually took.
				if (key == 1 || key == 2) {
					_frozen = key == 2;
					_send_info = true;
				} else if (key == 13 || key == 14) {
					_integrate = key == 14;
					_send_info = true;
				} else if (key == 3) {
					reset();
				}
			});
		const float* in = audio(2);
		if (!_frozen && in)
			for (uint32_t i = 0; i < n; ++i)
				count(in[i]);
		_elapsed += n;
		_out.begin(port(1));
		if (_ui_on && _out.ok()) {
			LV2_Atom_Forge* fg = &_out.forge;
			if (_send_info && _out.room() > 256) {
				LV2_Atom_Forge_Frame f;
				lv2_atom_forge_frame_time(fg, 0);
				lv2_atom_forge_object(fg, &f, 0, _u.control);
				lv2_atom_forge_key(fg, _u.controlkey);
				lv2_atom_forge_int(fg, 12);
				lv2_atom_forge_key(fg, _u.controlval);
				lv2_atom_forge_float(fg, (float)_rate);
				lv2_atom_forge_pop(fg, &f);
				lv2_atom_forge_frame_time(fg, 0);
				lv2_atom_forge_object(fg, &f, 0, _u.bim_information);
				lv2_atom_forge_key(fg, _u.ebu_integrating);
				lv2_atom_forge_bool(fg, !_frozen);
				lv2_atom_forge_key(fg, _u.bim_averaging);
				lv2_atom_forge_bool(fg, _integrate);
				lv2_atom_forge_pop(fg, &f);
				_send_info = false;
			}
			// The data vector takes 2336 bytes and the other fields 240, so 2576 in all stay below
			// the 2848 asked for. If the room is missing the timer keeps running and the report
			// goes out in the first cycle that has it.
			if (_elapsed >= _interval && _out.room() > 584 * 4 + 512) {
				_elapsed = 0;
				LV2_Atom_Forge_Frame f;
				lv2_atom_forge_frame_time(fg, 0);
				lv2_atom_forge_object(fg, &f, 0, _u.bim_stats);
				lv2_atom_forge_key(fg, _u.ebu_integr_time);
				lv2_atom_forge_long(fg, (int64_t)_count);
				lv2_atom_forge_key(fg, _u.bim_zero);
				lv2_atom_forge_int(fg, _zero);
				lv2_atom_forge_key(fg, _u.bim_pos);
				lv2_atom_forge_int(fg, _pos);
				lv2_atom_forge_key(fg, _u.bim_min);
				lv2_atom_forge_double(fg, _min);
				lv2_atom_forge_key(fg, _u.bim_max);
				lv2_atom_forge_double(fg, _max);
				lv2_atom_forge_key(fg, _u.bim_nan);
				lv2_atom_forge_int(fg, _nan);
				lv2_atom_forge_key(fg, _u.bim_inf);
				lv2_atom_forge_int(fg, _inf);
				lv2_atom_forge_key(fg, _u.bim_den);
				lv2_atom_forge_int(fg, _den);
				lv2_atom_forge_key(fg, _u.bim_data);
				lv2_atom_forge_vector(fg, sizeof(int32_t), _u.atom_Int, 584, _data);
				lv2_atom_forge_pop(fg, &f);
				// Without integration every report covers its own stretch.
				if (!_integrate)
					reset();
				else
					std::fill(_data + 398, _data + 438, 0);
			}
		}
		_out.end();
	}

private:
	// Sorts a sample into one exclusive class first: NaN, infinite and zero samples are counted
	// and leave early. Only finite nonzero values reach the sign, range, bit and magnitude
	// statistics, while the total includes every sample.
	void count(float x)
	{
		++_count;
		if (std::isnan(x)) {
			++_nan;
			return;
		}
		if (std::isinf(x)) {
			++_inf;
			return;
		}
		// Negative zero compares equal too, so it is counted here and never by its sign bit.
		if (x == 0) {
			++_zero;
			return;
		}
		if (!std::signbit(x))
			++_pos;
		const float a = std::fabs(x);
		if (std::fpclassify(a) == FP_SUBNORMAL)
			++_den;
		// Zero can stand for "no value yet" because zero samples have already returned, so a real
		// minimum is above 0.
		_min = _min == 0 ? a : std::min(_min, (double)a);
		_max = std::max(_max, (double)a);
		uint32_t bits;
		// Copies the bit pattern, as a cast would convert the value. The loop tallies the 23
		// fraction bits in elements 560 to 582; for 1.5 only bit 22 is set, so element 582 goes
		// up.
		memcpy(&bits, &x, 4);
		for (int b = 0; b < 23; ++b)
			_data[560 + b] += (int32_t)((bits >> b) & 1u); // branch-free, vectorises
		// Full-scale squares: element 150 + k counts magnitudes of 2^k
		// (k = -32 .. 7); the second set counts the current report only.
		int e;
		std::frexp(a, &e);
		// frexp returns a fraction from 0.5 up to 1, so its exponent is one above the power of two
		// wanted: 1.0 gives e = 1 and k = 0, and 0.75 gives e = 0 and k = -1. The clamp keeps the
		// two sets within elements 118 to 157 and 398 to 437, and the smallest values, subnormals
		// included, share k = -32.
		const int k = std::min(7, std::max(-32, e - 1));
		++_data[150 + k];
		++_data[430 + k];
	}
	void reset()
	{
		std::fill(std::begin(_data), std::end(_data), 0);
		_count = 0;
		_zero = _pos = _nan = _inf = _den = 0;
		_min = _max = 0;
	}
	int32_t _data[584];
	uint64_t _count = 0;
	int32_t _zero = 0, _pos = 0, _nan = 0, _inf = 0, _den = 0;
	double _min = 0, _max = 0;
	uint32_t _interval, _elapsed = 0;
	bool _ui_on = false, _send_info = false, _frozen = false, _integrate = false;
};

/* ---- surround ---- */

class Surround : public Instance {
public:
	// Ports: 0 zoom (dB), 1+3i / 2+3i the channels of pair i (4 pairs),
	// 3+3i its correlation; per channel k: 13+4k in, 14+4k out, 15+4k RMS,
	// 16+4k peak (linear).
	Surround(const PluginInfo& info, double rate) : Instance(info), _n(info.variant)
	{
		for (int i = 0; i < 4; ++i)
			_corr[i].setup(rate);
		// One-pole weight for the mean square with a time constant of 0.3 s / 4.6, about 3130
		// samples at 48 kHz. As exp(-4.6) is about 0.01, a step reaches 99 % after 0.3 s.
		_ms_w = 1.0 - std::exp(-1.0 / (0.3 * rate / 4.6));
		// Per-sample factor for a fall of 13.3 dB a second; a peak of 1 reads about 0.22 after one
		// second of silence.
		_fall = (float)std::pow(10.0, -13.3 / 20.0 / rate);
	}
	void run(uint32_t n) override
	{
		for (int k = 0; k < _n; ++k)
			pass(13 + 4 * k, 14 + 4 * k, n);
		int pa[4], pb[4];
		for (int i = 0; i < 4; ++i) {
			// Rounds the control to a channel number and clamps it, since it indexes x below: with
			// 5 channels, 2.6 selects channel 3 and 7 selects channel 4. The choice is read once
			// per block and holds for all its samples.
			pa[i] = std::min(_n - 1, std::max(0, (int)std::lround(control(1 + 3 * i))));
			pb[i] = std::min(_n - 1, std::max(0, (int)std::lround(control(2 + 3 * i))));
		}
		for (uint32_t s = 0; s < n; ++s) {
			float x[8];
			for (int k = 0; k < _n; ++k) {
				const float* in = audio(13 + 4 * k);
				x[k] = in ? in[s] : 0.f;
				if (!std::isfinite(x[k]))
					x[k] = 0;
				// The tiny constant keeps the mean square from decaying into subnormal numbers
				// during silence, which can be slow to compute. It lies far below any audible
				// level.
				_ms[k] += _ms_w * ((double)x[k] * x[k] - _ms[k]) + 1e-30;
				const float a = std::fabs(x[k]);
				// A louder sample is taken at once; otherwise the held peak decays by one step.
				_peak[k] = a > _peak[k] ? a : _peak[k] * _fall;
			}
			// Runs after all channels are loaded, because a pair may name any two of them, or the
			// same one twice.
			for (int i = 0; i < 4; ++i)
				_corr[i].process(x[pa[i]], x[pb[i]]);
		}
		for (int i = 0; i < 4; ++i)
			set_output(3 + 3 * i, _corr[i].value());
		for (int k = 0; k < _n; ++k) {
			// The square root is taken once per block, as only the mean square has to be tracked
			// per sample.
			set_output(15 + 4 * k, (float)std::sqrt(_ms[k]));
			set_output(16 + 4 * k, _peak[k]);
		}
	}

private:
	int _n;
	Correlation _corr[4];
	double _ms[8] = {0};
	float _peak[8] = {0};
	double _ms_w;
	float _fall;
};

Instance* make_raw(const PluginInfo& i, double r, const LV2_Feature* const* f)
{
	// Without the host's urid:map no message can be read or written, so instantiation fails with
	// nullptr instead of giving a mute meter. The next two functions do the same.
	const LV2_URID_Map* map = (const LV2_URID_Map*)find_feature(f, LV2_URID__map);
	return map ? new RawStereo(i, r, map) : nullptr;
}
Instance* make_sdh(const PluginInfo& i, double r, const LV2_Feature* const* f)
{
	const LV2_URID_Map* map = (const LV2_URID_Map*)find_feature(f, LV2_URID__map);
	return map ? new SigDist(i, r, map) : nullptr;
}
Instance* make_bim(const PluginInfo& i, double r, const LV2_Feature* const* f)
{
	const LV2_URID_Map* map = (const LV2_URID_Map*)find_feature(f, LV2_URID__map);
	return map ? new BitMeter(i, r, map) : nullptr;
}
Instance* make_sur(const PluginInfo& i, double r, const LV2_Feature* const*) { return new Surround(i, r); }

} // namespace

// The descriptor's URI points into the static string, which keeps it valid after the caller's
// argument is gone. A second call with another URI would change the text behind the first.
const LV2_Descriptor* goniometer_descriptor(const std::string& uri)
{
	static std::string stored;
	static LV2_Descriptor d;
	stored = uri;
	d = {stored.c_str(), gonio_instantiate, gonio_connect, nullptr, gonio_run, nullptr, gonio_cleanup, no_extension};
	return &d;
}

std::vector<PluginInfo> stereo_plugins(const std::string& base, const std::string& gui)
{
	std::vector<PluginInfo> v;
	{
		PluginInfo p;
		p.uri = base + "goniometer";
		p.name = "Stereo Phase Scope (Goniometer)";
		p.bundle = "meters";
		p.gui_uri = gui + "goniometerpellorin";
		p.gui_needs_instance_access = true;
		p.descriptor = goniometer_descriptor;
		p.ports = {audio_in("inL"), audio_out("outL"), audio_in("inR"), audio_out("outR"),
		           ctl_in("gain", 0.001f, 20, 1), ctl_out("correlation", -1, 1), ctl_out("notify", 0, 65535)};
		v.push_back(p);
	}
	for (int variant : {1, 2}) {
		PluginInfo p;
		p.uri = base + (variant == 1 ? "phasewheel" : "stereoscope");
		p.name = variant == 1 ? "Phase/Frequency Wheel" : "Stereo/Frequency Scope";
		p.bundle = "meters";
		p.gui_uri = gui + (variant == 1 ? "phasewheelpellorin" : "stereoscopepellorin");
		p.variant = variant;
		p.needs_map = true;
		p.make = make_raw;
		p.ports = {{"control", "Control", PortKind::AtomIn}, {"notify", "Notify", PortKind::AtomOut},
		           audio_in("inL"), audio_out("outL"), audio_in("inR"), audio_out("outR")};
		// The correlation output comes first so that it gets index 6, where RawStereo writes it.
		// The control inputs after it are not read by that class.
		if (variant == 1) {
			p.ports.push_back(ctl_out("correlation", -1, 1));
			p.ports.push_back(ctl_in("gain", -40, 40, 0));
			p.ports.push_back(ctl_in("threshold", -80, -10, -60));
			p.ports.push_back(ctl_in("fftsize", 128, 16384, 1024, "lv2:integer"));
			p.ports.push_back(ctl_in("bands", 0, 1, 0, "lv2:toggled"));
			p.ports.push_back(ctl_in("autogain", 0, 1, 0, "lv2:toggled"));
			p.ports.push_back(ctl_in("persistence", 0, 100, 33));
		} else {
			p.ports.push_back(ctl_in("fftsize", 128, 16384, 2048, "lv2:integer"));
			p.ports.push_back(ctl_in("bands", 0, 1, 0, "lv2:toggled"));
			p.ports.push_back(ctl_in("persistence", 0, 100, 50));
		}
		v.push_back(p);
	}
	for (int variant : {1, 2}) {
		PluginInfo p;
		p.uri = base + (variant == 1 ? "SigDistHist" : "BitMeter");
		p.name = variant == 1 ? "Signal Distribution Histogram" : "Bit Meter";
		p.bundle = "meters";
		p.gui_uri = gui + (variant == 1 ? "sdhmeterpellorin" : "bitmeterpellorin");
		p.needs_map = true;
		p.make = variant == 1 ? make_sdh : make_bim;
		p.ports = {{"control", "Control", PortKind::AtomIn}, {"notify", "Notify", PortKind::AtomOut}, audio_in("in"),
		           audio_out("out")};
		v.push_back(p);
	}
	// The variant carries the channel count. Its upper limit of 8 matches the fixed arrays in
	// Surround, so a larger meter needs those enlarged as well.
	for (int n = 3; n <= 8; ++n) {
		PluginInfo p;
		p.uri = base + "surround" + std::to_string(n);
		p.name = "Surround Meter (" + std::to_string(n) + " channels)";
		p.bundle = "meters";
		p.gui_uri = gui + "surmeterpellorin";
		p.variant = n;
		p.make = make_sur;
		static const char* names[13] = {"zoom", "pairA1", "pairB1", "corr1", "pairA2", "pairB2", "corr2",
		                                "pairA3", "pairB3", "corr3", "pairA4", "pairB4", "corr4"};
		// Default channel pairs, counted from 0 and cut to the channels present: with 3 channels
		// the last pair 3 and 4 becomes 2 and 2, with 5 it stays as it is.
		const int pairs_default[4][2] = {{0, 1}, {1, 2}, {2, 0}, {3, 4}};
		p.ports.push_back(ctl_in(names[0], -3, 15, 0));
		for (int i = 0; i < 4; ++i) {
			p.ports.push_back(ctl_in(names[1 + 3 * i], 0, (float)(n - 1), (float)std::min(n - 1, pairs_default[i][0]), "lv2:integer"));
			p.ports.push_back(ctl_in(names[2 + 3 * i], 0, (float)(n - 1), (float)std::min(n - 1, pairs_default[i][1]), "lv2:integer"));
			p.ports.push_back(ctl_out(names[3 + 3 * i], -1, 1));
		}
		// Static because the port table keeps pointers to these names. Each pass rewrites the same
		// text for a given k, so the tables built earlier stay correct. The longest name, "peak8",
		// fits in 8 bytes with its terminator.
		static char chan[8][4][8];
		for (int k = 0; k < n; ++k) {
			snprintf(chan[k][0], 8, "in%d", k + 1);
			snprintf(chan[k][1], 8, "out%d", k + 1);
			snprintf(chan[k][2], 8, "rms%d", k + 1);
			snprintf(chan[k][3], 8, "peak%d", k + 1);
			// The order in, out, RMS, peak gives the indices 13 + 4k to 16 + 4k that Surround
			// computes, after the 13 ports above.
			p.ports.push_back(audio_in(chan[k][0]));
			p.ports.push_back(audio_out(chan[k][1]));
			p.ports.push_back(ctl_out(chan[k][2], 0, 10));
			p.ports.push_back(ctl_out(chan[k][3], 0, 10));
		}
		v.push_back(p);
	}
	return v;
}

} // namespace meters

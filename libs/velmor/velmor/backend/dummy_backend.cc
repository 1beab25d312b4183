/*
 * Plays the part of a sound card without hardware: a thread paced by the monotonic clock makes
 * test signals on capture ports, calls the client's process callback and collects what reached the
 * playback ports. Ports are plain objects linked by pointers, and an input mixes its connected
 * outputs when its buffer is asked for. start () builds the system ports and generators before the
 * thread runs; stop () joins it before the system ports go. _port_lock is held for a whole cycle,
 * while the generator, probe and injection locks are only tried there, so a cycle does not wait
 * for them.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <regex>
#include <time.h>
#include <pthread.h>
#include <sched.h>

#include "velmor/process/buffer.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/backend/dsp_statistics.h"

using namespace VELMOR;

namespace {

// Microseconds on a clock that setting the wall time does not move; 3 s and 5,000,000 ns give
// 3,005,000. Cycle starts, deadlines and sleeps here all use this scale, so they can be subtracted
// from each other.
int64_t
monotonic_us ()
{
	struct timespec ts;
	clock_gettime (CLOCK_MONOTONIC, &ts);
	return (int64_t) ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

/* when the cycle run last in this thread ended (0: none yet) */
thread_local int64_t last_cycle_end_us = 0;

/* the backend's own timing figures of a cycle that ran from start to end */
void
note_cycle_times (int64_t start_us, int64_t end_us)
{
	DspStatistics& stats = DspStatistics::instance ();
	// The first cycle of a thread has no earlier end to measure from, so it adds no idle time. As
	// the end is kept per thread, cycles run by hand measure their idle time from the last one run
	// by the same caller.
	if (last_cycle_end_us) {
		stats.statistic (DspStatistics::BackendIdle).add (start_us - last_cycle_end_us);
	}
	stats.statistic (DspStatistics::BackendDSP).add (end_us - start_us);
	last_cycle_end_us = end_us;
}

// Sleeps to an absolute time, so a signal that interrupts the sleep only leads to another wait for
// the same moment, not a longer one. t = 1234567 becomes 1 s and 234567000 ns; a time already past
// returns at once.
void
sleep_until_us (int64_t t)
{
	struct timespec ts;
	ts.tv_sec = t / 1000000;
	ts.tv_nsec = (t % 1000000) * 1000;
	while (clock_nanosleep (CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
	}
}

// 131072 samples, about 2.7 s at 48 kHz. The history is a ring indexed by absolute position, so a
// loopback delay has to stay below this length to find its sample before it is overwritten.
const size_t loop_history = 1 << 17; /* samples kept for the loopback */
const char* pretty_name_key = "http://jackaudio.org/metadata/pretty-name";

// time is the sample offset within the cycle, not an absolute position, which is why events can be
// handed on from one cycle to the next unchanged.
struct MidiEvent {
	pframes_t time;
	std::vector<uint8_t> data;
};

} // namespace

// A port, either one of the system's or one registered by the engine. Directions are seen from the
// engine: a capture port is an output, since it sends into the graph, and a playback port is an
// input. Links are kept on both sides, so a and b are in each other's connections or in neither.
struct DummyBackend::DummyPort {
	/* what a cycle reads first: the kind of port, its own audio buffer, and for an
	 * input the ports connected to it (kept with the connections, under the port
	 * lock, which every cycle holds) */
	DataType type;
	PortFlags flags;
	Sample* buf = nullptr;
	/* The silence mark: how many samples from the start of buf are known silent
	 * (0: none). The engine's own outputs get it from silence_port and lose it
	 * when get_buffer hands the buffer out for writing; a capture port from its
	 * silent generator. An input summing its connections passes over the
	 * sources marked silent for the whole cycle. */
	std::atomic<pframes_t> silent_for { 0 };
	std::vector<DummyPort const*> sources;
	/* counts every mark taken away, every buffer resized and every change of
	 * connections, of any port (DummyBackend::silence_generation). Relaxed is
	 * enough, as for sources: between cycles both change only under the port
	 * lock, which the cycle holds from its start to its end; within a cycle a
	 * mark goes on a route's output before the routes reading it run, which the
	 * graph orders. */
	static std::atomic<uint64_t> changes;
	// The counter moves only if there was a mark to take. A port written in every cycle therefore
	// leaves it alone after the first time, and whoever watches the counter sees no change while
	// the set of marked ports stays the same.
	void take_mark ()
	{
		if (silent_for.load (std::memory_order_relaxed) != 0) {
			silent_for.store (0, std::memory_order_relaxed);
			changes.fetch_add (1, std::memory_order_relaxed);
		}
	}

	std::string name;
	std::string pretty_name;
	std::vector<DummyPort*> connections;
	std::vector<Sample> audio;
	// For an output, midi holds the events it sends. For an input, midi_mix holds what its
	// connections sent, rebuilt each time its buffer is asked for.
	std::vector<MidiEvent> midi;
	std::vector<MidiEvent> midi_mix;
	LatencyRange capture_latency;
	LatencyRange playback_latency;
	bool physical () const { return flags & IsPhysical; }
	bool is_input () const { return flags & IsInput; }
	bool is_output () const { return flags & IsOutput; }

	void set_audio_size (size_t n)
	{
		// assign () may move the samples, so buf has to be taken again right after it. The new
		// buffer is all zeros and is therefore marked silent over its full length.
		audio.assign (n, 0.f);
		buf = audio.data ();
		silent_for.store ((pframes_t) n, std::memory_order_relaxed);
		changes.fetch_add (1, std::memory_order_relaxed);
	}
	/* after the connections, or a connected port's buffer, changed */
	void update_sources ()
	{
		sources.assign (connections.begin (), connections.end ());
		changes.fetch_add (1, std::memory_order_relaxed);
	}
	// A mark covers every shorter request too: one of 1024 answers yes for 512 samples and no for
	// 2048.
	bool silent (pframes_t n) const { return silent_for.load (std::memory_order_relaxed) >= n; }
};

std::atomic<uint64_t> DummyBackend::DummyPort::changes { 1 };

// The signal source of one capture channel. All its state (phase, counter, filter memory, random
// state) carries over from cycle to cycle, so the signal runs on without a seam at cycle borders;
// replacing the object starts the signal again.
struct DummyBackend::Generator {
	GeneratorType type;
	float freq;
	float amplitude;
	double phase = 0;
	uint32_t rng = 0x12345678;
	double pink[7] = { 0, 0, 0, 0, 0, 0, 0 };
	samplecnt_t counter = 0;
	bool have_spare = false;
	double spare = 0;
	std::vector<Sample> history; /* loopback only: what the matching playback channel sent */

	// A xorshift generator whose state is 0 gives 0 for ever, so a zero seed is turned into 1.
	// Only the loopback pays for the history buffer.
	Generator (GeneratorType t, float f, float a, uint32_t seed)
		: type (t), freq (f), amplitude (a), rng (seed ? seed : 1)
	{
		if (t == Loopback) {
			history.assign (loop_history, 0.f);
		}
	}

	// One xorshift step, then a scaling of the 32-bit state to the range -1 to 1: a state of
	// 2147483648 gives 0. The state never becomes 0, because the constructor did not let it start
	// there.
	float white ()
	{
		rng ^= rng << 13;
		rng ^= rng >> 17;
		rng ^= rng << 5;
		return (float) ((double) rng / 4294967296.0 * 2.0 - 1.0);
	}

	// Marsaglia's polar method: a random point inside the unit circle gives two independent normal
	// values, one returned now and one kept for the next call. Points outside the circle are drawn
	// again, and so is the exact centre, where log (0) and the division would fail.
	float gauss ()
	{
		if (have_spare) {
			have_spare = false;
			return (float) spare;
		}
		double u, v, s;
		do {
			u = white ();
			v = white ();
			s = u * u + v * v;
		} while (s >= 1.0 || s == 0.0);
		s = sqrt (-2.0 * log (s) / s);
		spare = v * s;
		have_spare = true;
		return (float) (u * s);
	}

	void run (Sample* dst, pframes_t n, float rate, samplepos_t now, uint32_t loop_delay)
	{
		switch (type) {
		case Silence:
			memset (dst, 0, n * sizeof (Sample));
			break;
		case SineWave: {
			/* a rotating phasor, anchored on the exact phase at each cycle start: two
			 * sines and cosines per cycle instead of one sine per sample */
			const double inc = 2.0 * M_PI * freq / rate;
			const double rc = cos (inc), rs = sin (inc);
			double c = cos (phase), s = sin (phase);
			for (pframes_t i = 0; i < n; ++i) {
				dst[i] = amplitude * (float) s;
				// Turns the point (c, s) by the angle inc. The new cosine waits in nc because the
				// next line still needs the old c; writing c first would bend the circle.
				const double nc = c * rc - s * rs;
				s = s * rc + c * rs;
				c = nc;
			}
			// The phase is advanced from inc * n and not from the rotated values, so the rounding
			// errors of the loop end with the cycle. fmod keeps it small, which keeps sin and cos
			// exact over long runs.
			phase = fmod (phase + inc * n, 2.0 * M_PI);
			break;
		}
		case SquareWave: {
			const double inc = 2.0 * M_PI * freq / rate;
			for (pframes_t i = 0; i < n; ++i) {
				// The first half of each turn is positive and the second negative. At 440 Hz and
				// 48 kHz a turn takes about 109 samples.
				dst[i] = phase < M_PI ? amplitude : -amplitude;
				phase += inc;
				if (phase > 2.0 * M_PI) phase -= 2.0 * M_PI;
			}
			break;
		}
		case Impulses: {
			// Samples from one impulse to the next: 4 Hz at 48 kHz gives 12000. The floor under
			// freq avoids a division by zero, and the period is at least 1, so a very high freq
			// gives an impulse on each sample.
			const samplecnt_t period = std::max<samplecnt_t> (1, (samplecnt_t) lrint (rate / std::max (freq, 0.001f)));
			for (pframes_t i = 0; i < n; ++i) {
				dst[i] = (counter == 0) ? amplitude : 0.f;
				if (++counter >= period) counter = 0;
			}
			break;
		}
		case UniformWhiteNoise:
			for (pframes_t i = 0; i < n; ++i) dst[i] = amplitude * white ();
			break;
		case GaussianWhiteNoise:
			for (pframes_t i = 0; i < n; ++i) dst[i] = amplitude * 0.7071f * gauss ();
			break;
		case PinkNoise:
			for (pframes_t i = 0; i < n; ++i) {
				const double w = white ();
				// White noise goes through six one-pole filters with different time constants;
				// their sum falls off roughly as pink noise does. The final factor 0.11 brings the
				// sum back to about the range of the other signals.
				pink[0] = 0.99886 * pink[0] + w * 0.0555179;
				pink[1] = 0.99332 * pink[1] + w * 0.0750759;
				pink[2] = 0.96900 * pink[2] + w * 0.1538520;
				pink[3] = 0.86650 * pink[3] + w * 0.3104856;
				pink[4] = 0.55000 * pink[4] + w * 0.5329522;
				pink[5] = -0.7616 * pink[5] - w * 0.0168980;
				const double out = pink[0] + pink[1] + pink[2] + pink[3] + pink[4] + pink[5] + pink[6] + w * 0.5362;
				// Set after the sum was taken, so this term adds the white value of the sample
				// before, not of the current one.
				pink[6] = w * 0.115926;
				dst[i] = amplitude * (float) (out * 0.11);
			}
			break;
		case SineSweep: {
			/* logarithmic sweep 20 Hz .. 20 kHz over ten seconds, repeating */
			const samplecnt_t len = (samplecnt_t) (10 * rate);
			// The natural logarithm of 20000 / 20: at t = 0 the frequency is 20 Hz, half way 20 *
			// sqrt (1000), about 632 Hz, and towards t = 1 it nears 20 kHz.
			const double k = log (1000.0);
			for (pframes_t i = 0; i < n; ++i) {
				const double t = (double) counter / len;
				const double f = 20.0 * exp (k * t);
				// The phase is summed up step by step, because the frequency changes with every
				// sample. Working it out from the current frequency and the time would give a
				// different pitch and a jump at each restart.
				phase += 2.0 * M_PI * f / rate;
				if (phase > 2.0 * M_PI) phase -= 2.0 * M_PI;
				dst[i] = amplitude * (float) sin (phase);
				if (++counter >= len) counter = 0;
			}
			break;
		}
		case Loopback:
			for (pframes_t i = 0; i < n; ++i) {
				// With a delay of 1024, the sample played at position 0 comes back at position
				// 1024. Positions before the start of the run read as silence. The delay includes
				// a whole period because this cycle's own output is recorded only after its
				// capture: the newest sample read is then at now - 1.
				const samplepos_t t = now + i - (samplepos_t) loop_delay;
				dst[i] = t < 0 ? 0.f : history[(size_t) t % loop_history];
			}
			break;
		}
	}

	// Stores what was played under its absolute position, the same index run () reads with. It
	// expects the history to be allocated, so only a Loopback generator may be asked to record.
	void record (Sample const* src, pframes_t n, samplepos_t now)
	{
		for (pframes_t i = 0; i < n; ++i) {
			history[(size_t) (now + i) % loop_history] = src[i];
		}
	}
};

DummyBackend::DummyBackend (BackendClient& c, std::string const& client_name)
	: AudioBackend (c)
	, _instance_name (client_name.empty () ? std::string ("Praxel") : client_name)
	, _device ("Sine Wave")
	, _midi_option ("1 in, 1 out, Silence")
	, _samplerate (48000)
	, _samples_per_period (1024)
	, _n_inputs (8)
	, _n_outputs (8)
	, _n_midi_inputs (1)
	, _n_midi_outputs (1)
	, _midi_loopback (false)
	, _systemic_input_latency (0)
	, _systemic_output_latency (0)
	, _systemic_midi_input_latency (0)
	, _systemic_midi_output_latency (0)
	, _running (false)
	, _run_thread (false)
	, _freewheel (false)
	, _manual (false)
	, _in_cycle (false)
	, _dsp_load (0)
	, _cycles (0)
	, _xruns (0)
	, _extra_cycle_us (0)
	, _processed_samples (0)
	, _cycle_start_us (0)
{
	_midi_devices_enabled["Virtual MIDI"] = true;
}

DummyBackend::~DummyBackend ()
{
	// stop () ends the thread and takes the system ports away but leaves the engine's ports, which
	// are deleted here. It comes before the lock, as the thread needs that lock to finish its
	// cycle.
	stop ();
	std::lock_guard<std::recursive_mutex> lm (_port_lock);
	for (auto p : _ports) delete p;
	_ports.clear ();
	_portmap.clear ();
}

std::vector<AudioBackend::DeviceStatus>
DummyBackend::enumerate_devices () const
{
	std::vector<DeviceStatus> d;
	// These names are also the keys that set_device_name () and start () translate into a
	// generator type. A name added here alone would be accepted and then play a sine wave, the
	// default of both.
	for (auto n : { "Silence", "Sine Wave", "Square Wave", "Impulses", "Uniform White Noise", "Gaussian White Noise", "Pink Noise", "Sine Sweep", "Loopback" }) {
		d.push_back (DeviceStatus (n, true));
	}
	return d;
}

std::vector<float>
DummyBackend::available_sample_rates (std::string const&) const
{
	// A list to choose from, not the limit: set_sample_rate () takes any rate from 8000 to 384000,
	// and set_buffer_size () likewise accepts sizes that its own list does not show.
	return { 8000.f, 22050.f, 24000.f, 44100.f, 48000.f, 88200.f, 96000.f, 176400.f, 192000.f };
}

std::vector<uint32_t>
DummyBackend::available_buffer_sizes (std::string const&) const
{
	return { 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192 };
}

int
DummyBackend::set_device_name (std::string const& d)
{
	for (auto const& s : enumerate_devices ()) {
		if (s.name == d) {
			_device = d;
			// While stopped, the name is enough: start () makes the generators from it.
			if (!_running) {
				return 0;
			}
			/* a running backend switches its generators at once */
			std::lock_guard<std::mutex> lm (_gen_lock);
			GeneratorType t = SineWave;
			if (d == "Silence") t = Silence;
			else if (d == "Square Wave") t = SquareWave;
			else if (d == "Impulses") t = Impulses;
			else if (d == "Uniform White Noise") t = UniformWhiteNoise;
			else if (d == "Gaussian White Noise") t = GaussianWhiteNoise;
			else if (d == "Pink Noise") t = PinkNoise;
			else if (d == "Sine Sweep") t = SineSweep;
			else if (d == "Loopback") t = Loopback;
			for (size_t i = 0; i < _generators.size (); ++i) {
				// Each channel keeps its pitch and level and gets new state. The seed differs by
				// channel (7919, 15838, ...), so noise channels are not copies of each other, yet
				// each run repeats the same noise.
				auto g = std::make_shared<Generator> (t, _generators[i]->freq, _generators[i]->amplitude, (uint32_t) (i + 1) * 7919u);
				_generators[i] = g;
				_generator_types[i] = t;
			}
			return 0;
		}
	}
	_last_error = "Unknown device: " + d;
	return -1;
}

int
DummyBackend::set_sample_rate (float sr)
{
	if (sr < 8000 || sr > 384000) {
		return -1;
	}
	// The rate cannot change under a running thread, but setting the same rate again still
	// succeeds.
	if (_running && sr != _samplerate) {
		return -1;
	}
	_samplerate = sr;
	return 0;
}

int
DummyBackend::set_buffer_size (uint32_t bs)
{
	if (bs < 4 || bs > 16384) {
		return -1;
	}
	if (bs == _samples_per_period) {
		return 0;
	}
	if (_running) {
		/* takes effect at the next cycle; the engine resizes its buffers first */
		_client.buffer_size_change (bs);
		// Holding the port lock means no cycle is under way while the buffers are replaced. The
		// client was told before the lock was taken, and the new period is stored only once every
		// audio buffer has its new size.
		std::lock_guard<std::recursive_mutex> lm (_port_lock);
		for (auto p : _ports) {
			if (p->type == DataType::AUDIO) {
				p->set_audio_size (bs);
			}
		}
		for (auto p : _ports) {
			p->update_sources ();
		}
		_samples_per_period = bs;
		return 0;
	}
	_samples_per_period = bs;
	return 0;
}

// Only separate channel buffers exist here, so asking for interleaved ones fails and asking for
// the opposite succeeds.
int DummyBackend::set_interleaved (bool yn) { return yn ? -1 : 0; }

int
DummyBackend::set_input_channels (uint32_t n)
{
	// The count is read by start (), which sizes the ports, generators and probes from it;
	// changing it during a run would leave these out of step.
	if (_running || n > 256) return -1;
	_n_inputs = n;
	return 0;
}

int
DummyBackend::set_output_channels (uint32_t n)
{
	if (_running || n > 256) return -1;
	_n_outputs = n;
	return 0;
}

// The four latency setters work while running too: they write the value through to the system
// ports at once. The two audio values also lengthen the loopback delay, from the next cycle on.
// The MIDI setters ignore the device name, so one value holds for every MIDI port.
int DummyBackend::set_systemic_input_latency (uint32_t l) { _systemic_input_latency = l; update_latencies (); return 0; }
int DummyBackend::set_systemic_output_latency (uint32_t l) { _systemic_output_latency = l; update_latencies (); return 0; }
int DummyBackend::set_systemic_midi_input_latency (std::string const&, uint32_t l) { _systemic_midi_input_latency = l; update_latencies (); return 0; }
int DummyBackend::set_systemic_midi_output_latency (std::string const&, uint32_t l) { _systemic_midi_output_latency = l; update_latencies (); return 0; }

std::vector<std::string>
DummyBackend::enumerate_midi_options () const
{
	return { "None", "1 in, 1 out, Silence", "2 in, 2 out, Silence", "8 in, 8 out, Silence", "1 in, 1 out, Loopback" };
}

int
DummyBackend::set_midi_option (std::string const& o)
{
	// The option decides how many MIDI ports start () registers, so it is fixed during a run. An
	// unknown option changes nothing.
	if (_running) {
		return -1;
	}
	if (o == "None") {
		_n_midi_inputs = _n_midi_outputs = 0;
		_midi_loopback = false;
	} else if (o == "1 in, 1 out, Silence") {
		_n_midi_inputs = _n_midi_outputs = 1;
		_midi_loopback = false;
	} else if (o == "2 in, 2 out, Silence") {
		_n_midi_inputs = _n_midi_outputs = 2;
		_midi_loopback = false;
	} else if (o == "8 in, 8 out, Silence") {
		_n_midi_inputs = _n_midi_outputs = 8;
		_midi_loopback = false;
	} else if (o == "1 in, 1 out, Loopback") {
		_n_midi_inputs = _n_midi_outputs = 1;
		_midi_loopback = true;
	} else {
		return -1;
	}
	_midi_option = o;
	return 0;
}

std::vector<AudioBackend::DeviceStatus>
DummyBackend::enumerate_midi_devices () const
{
	std::vector<DeviceStatus> d;
	if (_n_midi_inputs || _n_midi_outputs) {
		d.push_back (DeviceStatus ("Virtual MIDI", true));
	}
	return d;
}

int
DummyBackend::set_midi_device_enabled (std::string const& dev, bool yn)
{
	_midi_devices_enabled[dev] = yn;
	return 0;
}

bool
DummyBackend::midi_device_enabled (std::string const& dev) const
{
	auto i = _midi_devices_enabled.find (dev);
	// A device that was never set counts as disabled.
	return i == _midi_devices_enabled.end () ? false : i->second;
}

/* ---- running */

int
DummyBackend::start (bool)
{
	if (_running) {
		return 0;
	}
	_last_error.clear ();
	{
		std::lock_guard<std::recursive_mutex> lm (_port_lock);
		/* ports of the engine survive a restart; their buffers follow the new size */
		for (auto p : _ports) {
			if (p->type == DataType::AUDIO) {
				p->set_audio_size (_samples_per_period);
			}
		}
		// Done after the loop above, since new ports already get their buffer at the current size.
		// The sources are then refreshed for old and new ports together.
		register_system_ports ();
		for (auto p : _ports) {
			p->update_sources ();
		}
	}
	{
		std::lock_guard<std::mutex> lm (_gen_lock);
		_generators.clear ();
		GeneratorType t = SineWave;
		if (_device == "Silence") t = Silence;
		else if (_device == "Square Wave") t = SquareWave;
		else if (_device == "Impulses") t = Impulses;
		else if (_device == "Uniform White Noise") t = UniformWhiteNoise;
		else if (_device == "Gaussian White Noise") t = GaussianWhiteNoise;
		else if (_device == "Pink Noise") t = PinkNoise;
		else if (_device == "Sine Sweep") t = SineSweep;
		else if (_device == "Loopback") t = Loopback;
		_generator_types.assign (_n_inputs, t);
		for (uint32_t i = 0; i < _n_inputs; ++i) {
			/* a different pitch per channel makes channels tell apart by ear */
			const float f = 440.f * powf (2.f, (float) i / 12.f);
			// Channel 1 plays 440 Hz and each further one a semitone more, so channel 13 plays 880
			// Hz. Impulses use 4 Hz instead, or they would blur into a tone. The level 0.125 is
			// about -18 dB.
			_generators.push_back (std::make_shared<Generator> (t, t == Impulses ? 4.f : f, 0.125f, (i + 1) * 7919u));
		}
	}
	{
		std::lock_guard<std::mutex> lm (_probe_lock);
		// The probes start empty and have one entry per playback channel. finish_playback ()
		// checks the index against these sizes.
		_probe_peak.assign (_n_outputs, 0.f);
		_probe_sumsq.assign (_n_outputs, 0.0);
		_probe_n.assign (_n_outputs, 0);
	}
	{
		std::lock_guard<std::mutex> lm (_inject_lock);
		_midi_inject.assign (_n_midi_inputs, std::vector<InjectedMidi> ());
	}
	update_latencies ();

	_cycles = 0;
	_xruns = 0;
	_dsp_load = 0;
	_processed_samples = 0;
	// Both flags are set before the thread is made: it would leave its loop at once without
	// _run_thread, and the functions that ask for _running must already answer during the first
	// cycle.
	_run_thread = true;
	_running = true;
	try {
		_thread = std::thread (&DummyBackend::main_process_thread, this);
	} catch (...) {
		_running = false;
		_run_thread = false;
		_last_error = "Cannot start the process thread";
		return -1;
	}
	/* the engine may only be told that it runs once the first cycle happened */
	const int64_t deadline = monotonic_us () + 5000000;
	// Polls every 0.2 ms for up to 5 s. The cycle count was set to 0 above, so any other value
	// comes from the new thread.
	while (_cycles == 0 && monotonic_us () < deadline) {
		struct timespec ts = { 0, 200000 };
		nanosleep (&ts, nullptr);
	}
	if (_cycles == 0) {
		_run_thread = false;
		_thread.join ();
		_running = false;
		_last_error = "The process thread did not run";
		return -1;
	}
	return 0;
}

int
DummyBackend::stop ()
{
	if (!_running) {
		return 0;
	}
	// The thread sees this at the top of its loop and ends after the cycle it is in. The join
	// comes before the port lock is taken, because that cycle may still be waiting for the lock.
	_run_thread = false;
	if (_thread.joinable ()) {
		_thread.join ();
	}
	_running = false;
	std::lock_guard<std::recursive_mutex> lm (_port_lock);
	// Only the system ports go. The engine's ports stay registered, without their links to the
	// system ports, and are used again by the next start ().
	unregister_ports (true);
	return 0;
}

int
DummyBackend::freewheel (bool yn)
{
	if (yn == _freewheel) {
		return 0;
	}
	// Only a flag: the process thread reads it after each cycle and, while it is set, starts the
	// next one without sleeping and reports a load of 0.
	_freewheel = yn;
	return 0;
}

samplepos_t
DummyBackend::sample_time ()
{
	return _processed_samples + samples_since_cycle_start ();
}

pframes_t
DummyBackend::samples_since_cycle_start ()
{
	if (!_running || _cycle_start_us == 0) {
		return 0;
	}
	// Turns the time since the cycle began into samples: 10 ms at 48 kHz gives 480. The result is
	// held within one period, so a late cycle of 30 ms gives 1024 and not 1440 with the default
	// size, and sample_time () does not run ahead of the cycle.
	const int64_t el = monotonic_us () - _cycle_start_us;
	const int64_t s = (int64_t) (el * (double) _samplerate / 1e6);
	return (pframes_t) std::max<int64_t> (0, std::min<int64_t> (s, _samples_per_period));
}

bool
DummyBackend::in_process_thread ()
{
	return _running && std::this_thread::get_id () == _thread_id;
}

void
DummyBackend::update_latencies ()
{
	// Capture ports carry only a capture latency and playback ports only a playback latency. Ports
	// of the engine are not touched here: get_latency_range () works theirs out from their
	// connections.
	std::lock_guard<std::recursive_mutex> lm (_port_lock);
	for (auto p : _system_inputs) {
		p->capture_latency.min = p->capture_latency.max = _systemic_input_latency;
	}
	for (auto p : _system_outputs) {
		p->playback_latency.min = p->playback_latency.max = _systemic_output_latency;
	}
	for (auto p : _system_midi_in) {
		p->capture_latency.min = p->capture_latency.max = _systemic_midi_input_latency;
	}
	for (auto p : _system_midi_out) {
		p->playback_latency.min = p->playback_latency.max = _systemic_midi_output_latency;
	}
}

void
DummyBackend::main_process_thread ()
{
	_thread_id = std::this_thread::get_id ();
	{
		struct sched_param sp;
		// Asks for priority 70, or the highest the system has if that is lower.
		sp.sched_priority = std::min (sched_get_priority_max (SCHED_FIFO), 70);
		/* without the right to real-time scheduling the thread keeps running at normal priority */
		pthread_setschedparam (pthread_self (), SCHED_FIFO, &sp);
	}
	_client.thread_init_callback ();

	// next is the planned start of the coming cycle. It moves on by whole periods and not from the
	// time of waking, so small delays in waking up do not add up.
	int64_t next = monotonic_us ();
	float load = 0;

	while (_run_thread) {
		/* in a cycle before looking whether the cycles are run by hand: a caller
		 * that asks for that (and then sees this thread out of its cycle) is
		 * certain the next look here sees its request */
		_in_cycle = true;
		if (_manual) {
			/* the cycles are run by hand: stay out of the way */
			_in_cycle = false;
			sleep_until_us (monotonic_us () + 1000);
			// The plan is moved along while cycles are run by hand; otherwise the time spent there
			// would count as one long overrun as soon as the thread takes over again.
			next = monotonic_us ();
			continue;
		}
		// Read once, so that the whole cycle and its accounting use one size even if the buffer
		// size is changed meanwhile.
		const pframes_t n = _samples_per_period;
		const double period_us = 1e6 * n / _samplerate;
		const int64_t t0 = monotonic_us ();
		_cycle_start_us = t0;

		one_cycle (n);

		// Stretches the cycle by spinning rather than sleeping, so it costs processor time as a
		// slow plug-in would. The port lock is already free, but the time counts towards the load,
		// the statistics and the overrun.
		if (_extra_cycle_us > 0) {
			const int64_t until = t0 + _extra_cycle_us;
			while (monotonic_us () < until) {
			}
		}
		note_cycle_times (t0, monotonic_us ());

		// Moves on only after the cycle: capture and playback of one cycle must see the same
		// position, or the loopback would record at the wrong place.
		_processed_samples += n;
		++_cycles;
		_in_cycle = false;

		const int64_t t1 = monotonic_us ();
		const float this_load = (float) ((t1 - t0) / period_us);

		if (_freewheel) {
			// The plan follows the present time, so leaving freewheel starts from now and not from
			// a plan long past.
			next = t1;
			_dsp_load = 0;
			continue;
		}

		/* the share of the period spent: rises at once, falls over about half a second */
		if (this_load > load) {
			load = this_load;
		} else {
			// With 1024 samples at 48 kHz the period is 21333 us and alpha about 0.043; after some
			// 23 cycles, half a second, about a third of the difference is left. The limit of 1
			// stops very long periods from overshooting.
			const float alpha = (float) std::min (1.0, 0.2 * period_us / 100000.0);
			load += alpha * (this_load - load);
		}
		_dsp_load = std::min (100.f, 100.f * load);

		next += (int64_t) period_us;
		if (t1 > next) {
			/* the cycle overran its period: count an xrun and, as a sound card
			 * does, lose the period: the next cycle starts a whole period from
			 * now. Starting it at once kept the port lock taken cycle after cycle
			 * while a plug-in was slower than the period, and a save (which asks
			 * the ports for their connections) waited for it without end */
			++_xruns;
			_client.xrun_callback ();
			// For example, with a period of 21333 a cycle due to end by 121333 that ends at 130000
			// is followed by one at 151333.
			next = t1 + (int64_t) period_us;
		}
		sleep_until_us (next);
	}
}


void
DummyBackend::one_cycle (pframes_t n)
{
	// Held from capture to playback, so no port or connection changes within a cycle. The lock is
	// recursive, which lets the client's callback call the port functions of this class from the
	// same thread.
	std::lock_guard<std::recursive_mutex> lm (_port_lock);
	prepare_capture (n);
	if (_client.process_callback (n)) {
		/* the engine asked to stop */
		_run_thread = false;
	}
	// Runs even if the engine asked to stop, so the last cycle is still complete; the loop ends
	// after it.
	finish_playback (n);
}

void
DummyBackend::set_manual_cycles (bool yn)
{
	// The request has to be set before _in_cycle is looked at, the reverse of the order in the
	// thread. Must not be called from within a cycle or with the port lock held: the thread could
	// then never leave its cycle and the wait below would not end.
	_manual = yn;
	if (!yn) {
		return;
	}
	/* wait until the backend's thread has left the cycle it may be in; from then
	 * on it starts none (however long a loaded machine kept it from running) */
	while (_running && _run_thread && _in_cycle) {
		sleep_until_us (monotonic_us () + 200);
	}
}

// One cycle in the caller's thread, without pacing, load figure or overrun count. It refuses
// unless cycles are run by hand, which keeps it from running beside the backend's own thread. The
// caller should have let set_manual_cycles (true) return first.
bool
DummyBackend::run_cycle ()
{
	if (!_running || !_manual) {
		return false;
	}
	const pframes_t n = _samples_per_period;
	const int64_t t0 = monotonic_us ();
	_cycle_start_us = t0;
	one_cycle (n);
	note_cycle_times (t0, monotonic_us ());
	_processed_samples += n;
	++_cycles;
	return true;
}

void
DummyBackend::prepare_capture (pframes_t n)
{
	const samplepos_t now = _processed_samples;
	const uint32_t delay = _samples_per_period + _systemic_input_latency + _systemic_output_latency;
	{
		// Tried, not waited for: while someone is changing a generator or a feed, this cycle
		// delivers silence, and the generators stand still until the next one.
		std::unique_lock<std::mutex> lm (_gen_lock, std::try_to_lock);
		for (size_t i = 0; i < _system_inputs.size (); ++i) {
			DummyPort* p = _system_inputs[i];
			// The buffer size may have been lowered between the choice of n and the taking of the
			// port lock; a buffer that is now too short is left alone.
			if (p->audio.size () < n) {
				continue;
			}
			// A feed goes before the channel's generator, which does not advance meanwhile. The
			// feed runs with _gen_lock held, so it must not call set_generator (), generator () or
			// set_capture_feed ().
			if (lm.owns_lock () && i < _feeds.size () && _feeds[i]) {
				(*_feeds[i]) (p->audio.data (), n, now);
				p->take_mark ();
			} else if (lm.owns_lock () && i < _generators.size () && _generators[i]->type != Silence) {
				_generators[i]->run (p->audio.data (), n, _samplerate, now, delay);
				p->take_mark ();
			} else if (!p->silent (n)) {
				/* silence (or a generator being changed): written once, then kept */
				memset (p->audio.data (), 0, n * sizeof (Sample));
				p->silent_for.store (n, std::memory_order_relaxed);
			}
		}
	}
	for (size_t i = 0; i < _system_midi_in.size (); ++i) {
		DummyPort* p = _system_midi_in[i];
		p->midi.clear ();
		// midi_mix still holds what finish_playback () gathered at the end of the cycle before.
		// Input i hears output i.
		if (_midi_loopback && i < _system_midi_out.size ()) {
			/* what was sent last cycle arrives now, at the same offsets */
			for (auto const& ev : _system_midi_out[i]->midi_mix) {
				p->midi.push_back (ev);
			}
		}
		// If the list is busy, nothing is lost: the injected events stay queued for the next
		// cycle.
		std::unique_lock<std::mutex> lm (_inject_lock, std::try_to_lock);
		if (lm.owns_lock () && i < _midi_inject.size ()) {
			for (auto& m : _midi_inject[i]) {
				MidiEvent ev;
				// An offset past the end moves to the last sample: 5000 in a cycle of 1024 becomes
				// 1023.
				ev.time = std::min<pframes_t> (m.offset, n > 0 ? n - 1 : 0);
				ev.data = m.data;
				p->midi.push_back (ev);
			}
			_midi_inject[i].clear ();
		}
		// Looped and injected events were added one after the other, but readers expect time
		// order. A stable sort keeps the order of events at the same offset, looped ones first.
		std::stable_sort (p->midi.begin (), p->midi.end (), [] (MidiEvent const& a, MidiEvent const& b) { return a.time < b.time; });
	}
}

void
DummyBackend::finish_playback (pframes_t n)
{
	const samplepos_t now = _processed_samples;
	std::unique_lock<std::mutex> probe (_probe_lock, std::try_to_lock);
	std::unique_lock<std::mutex> gen (_gen_lock, std::try_to_lock);
	for (size_t i = 0; i < _system_outputs.size (); ++i) {
		// A loopback channel is recorded even with nothing connected. Without that, the ring would
		// keep old sound and play it again.
		const bool loop = gen.owns_lock () && i < _generators.size () && _generators[i]->type == Loopback;
		if (_system_outputs[i]->connections.empty () && !loop) {
			/* nothing reaches it: silence, which moves a probe's sample count only */
			if (probe.owns_lock () && i < _probe_n.size ()) {
				// The sum of squares needs no change for silence, but the count does, so that
				// playback_rms () averages over the silent time as well.
				_probe_n[i] += n;
			}
			continue;
		}
		Sample const* s = (Sample const*) get_buffer (_system_outputs[i], n);
		if (probe.owns_lock () && i < _probe_peak.size ()) {
			// The peak so far is passed in, so the result spans all cycles since the last reset.
			_probe_peak[i] = compute_peak (s, n, _probe_peak[i]);
			_probe_sumsq[i] += sum_of_squares (s, n);
			_probe_n[i] += n;
		}
		if (loop) {
			_generators[i]->record (s, n, now);
		}
	}
	for (auto p : _system_midi_out) {
		get_buffer (p, n); /* collects what was sent into midi_mix */
	}
}

/* ---- ports */

void
DummyBackend::register_system_ports ()
{
	// Makes one port and enters it in both the list and the name map, which must agree. The caller
	// holds the port lock and refreshes the sources afterwards.
	auto reg = [this] (std::string const& name, DataType t, int flags, std::string const& pretty) {
		DummyPort* p = new DummyPort;
		p->name = name;
		p->pretty_name = pretty;
		p->type = t;
		p->flags = (PortFlags) flags;
		if (t == DataType::AUDIO) {
			p->set_audio_size (_samples_per_period);
		}
		_ports.push_back (p);
		_portmap[name] = p;
		return p;
	};
	for (uint32_t i = 0; i < _n_inputs; ++i) {
		_system_inputs.push_back (reg ("system:capture_" + std::to_string (i + 1), DataType::AUDIO, IsOutput | IsPhysical | IsTerminal,
		                               "Dummy in " + std::to_string (i + 1)));
	}
	for (uint32_t i = 0; i < _n_outputs; ++i) {
		_system_outputs.push_back (reg ("system:playback_" + std::to_string (i + 1), DataType::AUDIO, IsInput | IsPhysical | IsTerminal,
		                                "Dummy out " + std::to_string (i + 1)));
	}
	for (uint32_t i = 0; i < _n_midi_inputs; ++i) {
		_system_midi_in.push_back (reg ("system:midi_capture_" + std::to_string (i + 1), DataType::MIDI, IsOutput | IsPhysical | IsTerminal,
		                                "Virtual MIDI in " + std::to_string (i + 1)));
	}
	for (uint32_t i = 0; i < _n_midi_outputs; ++i) {
		_system_midi_out.push_back (reg ("system:midi_playback_" + std::to_string (i + 1), DataType::MIDI, IsInput | IsPhysical | IsTerminal,
		                                 "Virtual MIDI out " + std::to_string (i + 1)));
	}
}

// Works in two passes: first every port to be removed is disconnected, then they are deleted.
// Disconnecting finds the other port by name and checks the handle against _ports, so both must
// still be whole at that point. With system_only, ports that are not physical are kept in their
// old order.
void
DummyBackend::unregister_ports (bool system_only)
{
	std::vector<DummyPort*> keep;
	for (auto p : _ports) {
		if (system_only && !p->physical ()) {
			keep.push_back (p);
			continue;
		}
		disconnect_all (p);
	}
	for (auto p : _ports) {
		if (system_only && !p->physical ()) {
			continue;
		}
		_portmap.erase (p->name);
		delete p;
	}
	_ports = keep;
	// Unplugged MIDI inputs are not in _ports, so the loops above did not reach them. They lost
	// their connections when they were unplugged.
	for (auto p : _unplugged) {
		if (!system_only || p->physical ()) {
			delete p;
		}
	}
	_unplugged.clear ();
	_system_inputs.clear ();
	_system_outputs.clear ();
	_system_midi_in.clear ();
	_system_midi_out.clear ();
}

// Tries the name as given, then, if it has no colon, with this client's name in front: "in_1" is
// also found as "Praxel:in_1" under the default name. The callers hold the port lock.
DummyBackend::DummyPort*
DummyBackend::find_port (std::string const& name) const
{
	auto i = _portmap.find (name);
	if (i != _portmap.end ()) {
		return i->second;
	}
	/* a name without a client part is one of ours */
	if (name.find (':') == std::string::npos) {
		i = _portmap.find (_instance_name + ":" + name);
		if (i != _portmap.end ()) {
			return i->second;
		}
	}
	return nullptr;
}

bool
DummyBackend::valid_port (PortHandle h) const
{
	// Compares only the address and does not look into the object, so a handle whose port is gone
	// can be asked about. An unplugged port is not valid until it is back.
	return h && std::find (_ports.begin (), _ports.end (), (DummyPort*) h) != _ports.end ();
}

PortHandle
DummyBackend::register_port (std::string const& shortname, DataType type, PortFlags flags)
{
	if (shortname.empty () || type == DataType::NIL) {
		return nullptr;
	}
	std::lock_guard<std::recursive_mutex> lm (_port_lock);
	const std::string name = _instance_name + ":" + shortname;
	if (_portmap.find (name) != _portmap.end ()) {
		return nullptr;
	}
	DummyPort* p = new DummyPort;
	p->name = name;
	p->type = type;
	// The physical flag is taken away, so it marks system ports alone. unregister_ports () relies
	// on that to tell which ports survive a stop.
	p->flags = (PortFlags) (flags & ~IsPhysical);
	if (type == DataType::AUDIO) {
		// At least 8192 samples, whatever the period.
		p->set_audio_size (std::max<uint32_t> (_samples_per_period, 8192));
	}
	// Room for 256 events up front, so that these lists do not have to grow in the middle of a
	// cycle until there are more.
	p->midi.reserve (256);
	p->midi_mix.reserve (256);
	_ports.push_back (p);
	_portmap[name] = p;
	return p;
}

void
DummyBackend::unregister_port (PortHandle h)
{
	std::lock_guard<std::recursive_mutex> lm (_port_lock);
	if (!valid_port (h)) {
		return;
	}
	DummyPort* p = (DummyPort*) h;
	// Comes first: the connected ports hold pointers to this one, and disconnecting works only
	// while the port is still listed.
	disconnect_all (p);
	_ports.erase (std::find (_ports.begin (), _ports.end (), p));
	_portmap.erase (p->name);
	delete p;
}

int
DummyBackend::set_port_name (PortHandle h, std::string const& name)
{
	std::lock_guard<std::recursive_mutex> lm (_port_lock);
	if (!valid_port (h) || name.empty ()) {
		return -1;
	}
	DummyPort* p = (DummyPort*) h;
	// A name with a colon is taken as complete. A name in use is refused, and that includes the
	// port's present name.
	const std::string full = name.find (':') == std::string::npos ? _instance_name + ":" + name : name;
	if (find_port (full)) {
		return -1;
	}
	// The map key and the port's own name have to change together, as disconnecting and deleting
	// look ports up by that name.
	_portmap.erase (p->name);
	p->name = full;
	_portmap[full] = p;
	return 0;
}

std::string
DummyBackend::get_port_name (PortHandle h) const
{
	std::lock_guard<std::recursive_mutex> lm (_port_lock);
	return valid_port (h) ? ((DummyPort*) h)->name : std::string ();
}

PortFlags
DummyBackend::get_port_flags (PortHandle h) const
{
	std::lock_guard<std::recursive_mutex> lm (_port_lock);
	return valid_port (h) ? ((DummyPort*) h)->flags : (PortFlags) 0;
}

int
DummyBackend::get_port_property (PortHandle h, std::string const& key, std::string& value, std::string& type) const
{
	std::lock_guard<std::recursive_mutex> lm (_port_lock);
	// The pretty name is the only property kept. An empty one is reported as missing, and the type
	// comes back empty because set_port_property () does not store one.
	if (!valid_port (h) || key != pretty_name_key) {
		return -1;
	}
	DummyPort* p = (DummyPort*) h;
	if (p->pretty_name.empty ()) {
		return -1;
	}
	value = p->pretty_name;
	type.clear ();
	return 0;
}

int
DummyBackend::set_port_property (PortHandle h, std::string const& key, std::string const& value, std::string const&)
{
	std::lock_guard<std::recursive_mutex> lm (_port_lock);
	if (!valid_port (h) || key != pretty_name_key) {
		return -1;
	}
	((DummyPort*) h)->pretty_name = value;
	return 0;
}

PortHandle
DummyBackend::get_port_by_name (std::string const& name) const
{
	std::lock_guard<std::recursive_mutex> lm (_port_lock);
	return find_port (name);
}

int
DummyBackend::get_ports (std::string const& pattern, DataType type, PortFlags flags, std::vector<std::string>& out) const
{
	std::lock_guard<std::recursive_mutex> lm (_port_lock);
	std::unique_ptr<std::regex> re;
	if (!pattern.empty ()) {
		try {
			// The pattern is a POSIX extended expression and may match any part of the name. A
			// pattern that does not compile finds nothing and raises no error.
			re.reset (new std::regex (pattern, std::regex::extended));
		} catch (...) {
			return 0;
		}
	}
	int n = 0;
	for (auto p : _ports) {
		if (type != DataType::NIL && p->type != type) continue;
		// Every flag asked for must be set; with flags 0 each port passes. Names are added to out
		// without clearing it, and the return value counts only the new ones.
		if ((p->flags & flags) != flags) continue;
		if (re && !std::regex_search (p->name, *re)) continue;
		out.push_back (p->name);
		++n;
	}
	return n;
}

DataType
DummyBackend::port_data_type (PortHandle h) const
{
	std::lock_guard<std::recursive_mutex> lm (_port_lock);
	return valid_port (h) ? ((DummyPort*) h)->type : DataType (DataType::NIL);
}

bool
DummyBackend::port_is_physical (PortHandle h) const
{
	std::lock_guard<std::recursive_mutex> lm (_port_lock);
	return valid_port (h) && ((DummyPort*) h)->physical ();
}

int
DummyBackend::connect (std::string const& src, std::string const& dst)
{
	std::lock_guard<std::recursive_mutex> lm (_port_lock);
	DummyPort* s = find_port (src);
	DummyPort* d = find_port (dst);
	if (!s || !d) {
		return -1;
	}
	// Passes the full name on, so a short name given by the caller is resolved once. The handle
	// version does the checks and accepts the two ends in either order.
	return connect (s, d->name);
}

int
DummyBackend::disconnect (std::string const& src, std::string const& dst)
{
	std::lock_guard<std::recursive_mutex> lm (_port_lock);
	DummyPort* s = find_port (src);
	if (!s) {
		return -1;
	}
	return disconnect (s, dst);
}

int
DummyBackend::connect (PortHandle h, std::string const& other)
{
	std::lock_guard<std::recursive_mutex> lm (_port_lock);
	if (!valid_port (h)) {
		return -1;
	}
	DummyPort* a = (DummyPort*) h;
	DummyPort* b = find_port (other);
	if (!b || a == b || a->type != b->type) {
		return -1;
	}
	/* one side must send and the other receive */
	if (!((a->is_output () && b->is_input ()) || (a->is_input () && b->is_output ()))) {
		return -1;
	}
	if (std::find (a->connections.begin (), a->connections.end (), b) != a->connections.end ()) {
		return 0; /* already connected */
	}
	// Both sides are entered before either source list is rebuilt, and the client is told last,
	// when the link is complete. The callback runs with the port lock held.
	a->connections.push_back (b);
	b->connections.push_back (a);
	a->update_sources ();
	b->update_sources ();
	_client.port_connect_callback (a->name, b->name, true);
	return 0;
}

int
DummyBackend::disconnect (PortHandle h, std::string const& other)
{
	std::lock_guard<std::recursive_mutex> lm (_port_lock);
	if (!valid_port (h)) {
		return -1;
	}
	DummyPort* a = (DummyPort*) h;
	DummyPort* b = find_port (other);
	if (!b) {
		return -1;
	}
	auto i = std::find (a->connections.begin (), a->connections.end (), b);
	// Unlike connect (), which accepts a link that already exists, this fails if the two are not
	// connected, and the client is not told.
	if (i == a->connections.end ()) {
		return -1;
	}
	a->connections.erase (i);
	b->connections.erase (std::find (b->connections.begin (), b->connections.end (), a));
	a->update_sources ();
	b->update_sources ();
	_client.port_connect_callback (a->name, b->name, false);
	return 0;
}

int
DummyBackend::disconnect_all (PortHandle h)
{
	std::lock_guard<std::recursive_mutex> lm (_port_lock);
	if (!valid_port (h)) {
		return -1;
	}
	DummyPort* a = (DummyPort*) h;
	// A copy, because each disconnect () below removes an entry from the port's own list.
	std::vector<DummyPort*> c = a->connections;
	for (auto b : c) {
		disconnect (a, b->name);
	}
	return 0;
}

bool
DummyBackend::connected (PortHandle h, bool)
{
	std::lock_guard<std::recursive_mutex> lm (_port_lock);
	return valid_port (h) && !((DummyPort*) h)->connections.empty ();
}

bool
DummyBackend::connected_to (PortHandle h, std::string const& other, bool)
{
	std::lock_guard<std::recursive_mutex> lm (_port_lock);
	if (!valid_port (h)) {
		return false;
	}
	DummyPort* b = find_port (other);
	// An unknown name gives false, as b is checked before the search.
	auto const& c = ((DummyPort*) h)->connections;
	return b && std::find (c.begin (), c.end (), b) != c.end ();
}

bool
DummyBackend::physically_connected (PortHandle h, bool)
{
	std::lock_guard<std::recursive_mutex> lm (_port_lock);
	if (!valid_port (h)) {
		return false;
	}
	for (auto b : ((DummyPort*) h)->connections) {
		if (b->physical ()) return true;
	}
	return false;
}

int
DummyBackend::get_connections (PortHandle h, std::vector<std::string>& out, bool)
{
	std::lock_guard<std::recursive_mutex> lm (_port_lock);
	if (!valid_port (h)) {
		return 0;
	}
	for (auto b : ((DummyPort*) h)->connections) {
		out.push_back (b->name);
	}
	return (int) ((DummyPort*) h)->connections.size ();
}

void
DummyBackend::get_physical_outputs (DataType type, std::vector<std::string>& out)
{
	std::lock_guard<std::recursive_mutex> lm (_port_lock);
	/* physical outputs are where we send to: the playback ports */
	for (auto p : _ports) {
		if (p->physical () && p->is_input () && (type == DataType::NIL || p->type == type)) out.push_back (p->name);
	}
}

void
DummyBackend::get_physical_inputs (DataType type, std::vector<std::string>& out)
{
	std::lock_guard<std::recursive_mutex> lm (_port_lock);
	// The physical inputs are the capture ports, which send into the graph and therefore carry the
	// output flag.
	for (auto p : _ports) {
		if (p->physical () && p->is_output () && (type == DataType::NIL || p->type == type)) out.push_back (p->name);
	}
}

ChanCount
DummyBackend::n_physical_outputs () const
{
	std::lock_guard<std::recursive_mutex> lm (_port_lock);
	ChanCount c;
	c.set_audio (_system_outputs.size ());
	c.set_midi (_system_midi_out.size ());
	return c;
}

ChanCount
DummyBackend::n_physical_inputs () const
{
	std::lock_guard<std::recursive_mutex> lm (_port_lock);
	ChanCount c;
	c.set_audio (_system_inputs.size ());
	c.set_midi (_system_midi_in.size ());
	return c;
}

void
DummyBackend::set_latency_range (PortHandle h, bool for_playback, LatencyRange r)
{
	std::lock_guard<std::recursive_mutex> lm (_port_lock);
	if (!valid_port (h)) return;
	if (for_playback) ((DummyPort*) h)->playback_latency = r;
	else ((DummyPort*) h)->capture_latency = r;
}

LatencyRange
DummyBackend::get_latency_range (PortHandle h, bool for_playback)
{
	std::lock_guard<std::recursive_mutex> lm (_port_lock);
	if (!valid_port (h)) return LatencyRange ();
	DummyPort* p = (DummyPort*) h;
	LatencyRange r = for_playback ? p->playback_latency : p->capture_latency;
	if (p->physical ()) {
		return r;
	}
	/* a port of ours carries the latency of what it is connected to */
	for (auto b : p->connections) {
		LatencyRange o = for_playback ? b->playback_latency : b->capture_latency;
		// The largest value wins for both ends: a port set to 0..0 and connected to 64..64 and
		// 256..256 reports 256..256. Only direct connections are looked at.
		r.min = std::max (r.min, o.min);
		r.max = std::max (r.max, o.max);
	}
	return r;
}

// Takes no lock and does not check the handle beyond null, so it belongs inside a cycle, where the
// port lock is held. For audio it returns samples, for MIDI a pointer to the event list that the
// midi functions below take as port_buffer.
void*
DummyBackend::get_buffer (PortHandle h, pframes_t n)
{
	DummyPort* p = (DummyPort*) h;
	if (!p) {
		return nullptr;
	}
	if (p->type == DataType::AUDIO) {
		if (p->is_output ()) {
			if (!p->physical ()) {
				/* handed out for writing: whatever was silent may not be now */
				p->take_mark ();
			}
			return p->buf;
		}
		/* an input reads the sum of what is connected to it, less what is marked silent */
		DummyPort const* const* const src = p->sources.data ();
		const size_t nc = p->sources.size ();
		if (nc == 1) {
			// With a single connection nothing is copied: the caller gets the buffer of the
			// sending port itself and must not write to it.
			return src[0]->buf;
		}
		Sample* __restrict d = p->buf;
		bool first = true;
		for (size_t k = 0; k < nc; ++k) {
			if (k + 4 < nc) {
				/* (the mark and the buffer's address of one a little ahead) */
				__builtin_prefetch (src[k + 4]);
			}
			if (src[k]->silent (n)) {
				continue;
			}
			if (first) {
				// The first source that sounds is copied over the old contents and the others are
				// added, so the buffer needs no clearing. With three sources of which one is
				// silent, that is one copy and one mix.
				memcpy (d, src[k]->buf, n * sizeof (Sample));
				first = false;
			} else {
				mix_buffers_no_gain (d, src[k]->buf, n);
			}
		}
		// No connection, or all of them silent: the old contents must still be cleared, since
		// nothing has written here in this call.
		if (first) {
			memset (d, 0, n * sizeof (Sample));
		}
		return d;
	}
	if (p->is_output ()) {
		return &p->midi;
	}
	p->midi_mix.clear ();
	for (auto src : p->connections) {
		for (auto const& ev : src->midi) {
			p->midi_mix.push_back (ev);
		}
	}
	// One source is already in time order, because midi_event_put () refuses anything else;
	// several lists put end to end are not.
	if (p->connections.size () > 1) {
		std::stable_sort (p->midi_mix.begin (), p->midi_mix.end (), [] (MidiEvent const& a, MidiEvent const& b) { return a.time < b.time; });
	}
	return &p->midi_mix;
}

void
DummyBackend::silence_port (PortHandle h, pframes_t n)
{
	DummyPort* p = (DummyPort*) h;
	/* (only our own outputs: an input's buffer may be what is connected to it) */
	if (!p || p->type != DataType::AUDIO || !p->is_output () || p->physical () || p->silent (n)) {
		return;
	}
	// Zeros are written only if the mark does not yet cover n samples. An output that stays silent
	// and is not handed out by get_buffer () costs nothing in later cycles.
	memset (p->buf, 0, n * sizeof (Sample));
	p->silent_for.store (n, std::memory_order_relaxed);
}

// While this number stays the same, an input that input_silent () found silent is still silent for
// the same n. The reverse does not hold: a newly set mark is not counted, so an input found
// sounding may have gone silent.
uint64_t
DummyBackend::silence_generation () const
{
	return DummyPort::changes.load (std::memory_order_relaxed);
}

bool
DummyBackend::input_silent (PortHandle h, pframes_t n) const
{
	DummyPort const* p = (DummyPort const*) h;
	if (!p || p->type != DataType::AUDIO || !p->is_input () || p->physical ()) {
		return false;
	}
	// An input with no connections passes the loop and counts as silent, which agrees with the
	// cleared buffer get_buffer () gives it.
	for (DummyPort const* src : p->sources) {
		if (!src->silent (n)) {
			return false;
		}
	}
	return true;
}

int
DummyBackend::midi_event_get (pframes_t& timestamp, size_t& size, uint8_t const** buf, void* port_buffer, uint32_t event_index)
{
	std::vector<MidiEvent>* v = (std::vector<MidiEvent>*) port_buffer;
	if (!v || event_index >= v->size ()) {
		return -1;
	}
	// The bytes are not copied: the pointer handed out leads into the stored event and holds only
	// until the list is changed or cleared.
	MidiEvent const& ev = (*v)[event_index];
	timestamp = ev.time;
	size = ev.data.size ();
	*buf = ev.data.data ();
	return 0;
}

int
DummyBackend::midi_event_put (void* port_buffer, pframes_t timestamp, uint8_t const* buffer, size_t size)
{
	std::vector<MidiEvent>* v = (std::vector<MidiEvent>*) port_buffer;
	if (!v || !buffer || size == 0) {
		return -1;
	}
	// An equal time is allowed, and such events keep the order in which they were put.
	if (!v->empty () && v->back ().time > timestamp) {
		return -1; /* events must be put in time order */
	}
	MidiEvent ev;
	ev.time = timestamp;
	ev.data.assign (buffer, buffer + size);
	v->push_back (std::move (ev));
	return 0;
}

uint32_t
DummyBackend::get_midi_event_count (void* port_buffer)
{
	std::vector<MidiEvent>* v = (std::vector<MidiEvent>*) port_buffer;
	return v ? (uint32_t) v->size () : 0;
}

void
DummyBackend::midi_clear (void* port_buffer)
{
	std::vector<MidiEvent>* v = (std::vector<MidiEvent>*) port_buffer;
	if (v) v->clear ();
}

/* ---- test hooks */

void
DummyBackend::set_generator (uint32_t ch, GeneratorType t, float freq, float amplitude)
{
	std::lock_guard<std::mutex> lm (_gen_lock);
	// Channels count from 0. Before the first start () there are no generators, so the call does
	// nothing, and a later start () replaces what was set here.
	if (ch >= _generators.size ()) {
		return;
	}
	_generators[ch] = std::make_shared<Generator> (t, freq, amplitude, (ch + 1) * 7919u);
	_generator_types[ch] = t;
}

DummyBackend::GeneratorType
DummyBackend::generator (uint32_t ch) const
{
	std::lock_guard<std::mutex> lm (_gen_lock);
	return ch < _generator_types.size () ? _generator_types[ch] : Silence;
}

float
DummyBackend::playback_peak (uint32_t ch, bool reset)
{
	std::lock_guard<std::mutex> lm (_probe_lock);
	if (ch >= _probe_peak.size ()) return 0;
	float r = _probe_peak[ch];
	if (reset) {
		// Resetting the peak leaves the sums for playback_rms () alone, and the other way round.
		_probe_peak[ch] = 0;
	}
	return r;
}

float
DummyBackend::playback_rms (uint32_t ch, bool reset)
{
	std::lock_guard<std::mutex> lm (_probe_lock);
	// The count is 0 before the first cycle and right after a reset; dividing by it is avoided.
	// 1024 samples of 0.5 have a sum of squares of 256 and give 0.5.
	if (ch >= _probe_sumsq.size () || _probe_n[ch] == 0) return 0;
	float r = (float) sqrt (_probe_sumsq[ch] / (double) _probe_n[ch]);
	if (reset) {
		_probe_sumsq[ch] = 0;
		_probe_n[ch] = 0;
	}
	return r;
}

bool
DummyBackend::set_midi_input_present (uint32_t ch, bool present)
{
	{
		std::lock_guard<std::recursive_mutex> lm (_port_lock);
		if (ch >= _system_midi_in.size ()) {
			return false;
		}
		DummyPort* p = _system_midi_in[ch];
		bool const away = _unplugged.count (p) != 0;
		// Only a real change goes on: unplugging needs a port that is there, plugging in one that
		// is away. The port stays in _system_midi_in either way, so channel numbers do not shift.
		if (away != present) {
			return false;
		}
		if (present) {
			// The same object returns under its old name, but without the connections it had when
			// it was unplugged.
			_unplugged.erase (p);
			_ports.push_back (p);
			_portmap[p->name] = p;
		} else {
			/* the cycle still fills it: it only leaves the list */
			disconnect_all (p);
			_ports.erase (std::find (_ports.begin (), _ports.end (), p));
			_portmap.erase (p->name);
			_unplugged.insert (p);
		}
	}
	// Called after the port lock is released, unlike the connection callback.
	_client.port_registration_callback ();
	return true;
}

void
DummyBackend::inject_midi (uint32_t ch, uint8_t const* data, size_t size)
{
	std::lock_guard<std::mutex> lm (_inject_lock);
	if (ch >= _midi_inject.size () || !data || !size) return;
	// Offset 0 puts the message at the start of the next cycle that takes the queue. The bytes are
	// copied, so the caller may reuse its buffer.
	_midi_inject[ch].push_back (InjectedMidi { 0, std::vector<uint8_t> (data, data + size) });
}

void
DummyBackend::inject_midi (uint32_t ch, uint8_t const* data, size_t size, pframes_t offset)
{
	std::lock_guard<std::mutex> lm (_inject_lock);
	// The queue has one list per MIDI input and is made by start (); before that, or for an
	// unknown channel, the message is dropped.
	if (ch >= _midi_inject.size () || !data || !size) return;
	_midi_inject[ch].push_back (InjectedMidi { offset, std::vector<uint8_t> (data, data + size) });
}

void
DummyBackend::set_capture_feed (uint32_t ch, CaptureFeed const& f)
{
	std::lock_guard<std::mutex> lm (_gen_lock);
	// The list grows to the channel asked for, so a feed can be set before start (), which does
	// not clear it. An empty function removes the feed and lets the generator sound again.
	if (_feeds.size () <= ch) {
		_feeds.resize (ch + 1);
	}
	_feeds[ch] = f ? std::make_shared<CaptureFeed> (f) : nullptr;
}

/* The console strip's cost: tracks that each carry the full console strip (input
 * drive, denoiser, gate, EQ, compressor, de-esser, all switched in), sent to the
 * master, at 48 kHz with 128-sample cycles on the dummy backend, the cycles run
 * back to back in this thread (the routes on as many process threads as asked,
 * this one included). Figures are fractions of the cycle period.
 *
 * BM_ConsoleStripCycle/threads/tracks: each cycle timed alone, "mean" and "p95"
 * (its 95th percentile) by the clock; a count of tracks runs in real time when
 * the mean is at most 0.8 and the 95th percentile at most 1.0 ("mean_to_aim"
 * and "p95_to_aim": at most 1 meets each; "in_real_time" 1 when both do). The
 * counts on 8 threads from 384 to 1,536 (steps of 64 from 768 to 1,024, of 128
 * above) find how many run in real time ("cpu" over the tracks says what a track
 * costs once 1,024 of them no longer fit the processors' caches). Beside them, what the machine gave the
 * process threads ("process_threads" of them), by the kernel's accounts:
 * "held_up", the share of cycles in which one of them was ready to run but
 * waited for a processor for more than a twentieth of the period (woken or
 * preempted and not given one: a loaded machine, which the engine cannot
 * help), each thread's shares of the time "on_cpu" (the tracks' work and the
 * graph's own), "runq" (ready, without a processor) and "asleep" (for work or
 * for the next cycle), and "cpu", the processor time of a cycle on all of
 * them together, in periods.
 *
 * BM_TracksInRealTime: the largest count of the BM_ConsoleStripCycle rows on 8
 * threads run before it in the same program up to which every row ran in real
 * time ("tracks"),
 * against the ideal: 0.8 of the period on each of 8 threads over the bare strip's
 * time a track. "to_ideal" is the count over the ideal of the peers' host (its
 * bare strip at 16.2 us a track: 1,054 tracks), the aim at least 0.9
 * ("to_ideal_to_aim": the aim over the figure, at most 1 meets it); "own_ideal"
 * and "to_own_ideal" the same from this bench's own bare strip ("bare_us", 128
 * tracks of the plain host below), timed in each 8-thread row in turn with its
 * cycles (ten stretches of each an iteration; the row prints its own
 * "bare_us", "own_ideal" and "to_own_ideal"), the median of those stretches
 * over the rows that set the count. Run it with the rows:
 *   --benchmark_filter='ConsoleStripCycle/threads:8/|TracksInRealTime'
 *
 * BM_ParallelEfficiency/tracks/threads: the same session timed on one thread and
 * on many in turn, short stretches of each (75 cycles, which goes first
 * alternating): "speedup" is the median of the pairs' speed-ups, each from the
 * median cycles of its pair, and "efficiency" the speed-up over threads; the aim is
 * 0.85 at 8 threads with 128 tracks ("efficiency_to_aim": the aim over the
 * figure, at most 1 meets it; the 15-thread row's aim is 0.7, read its
 * "efficiency"); "held_up_one" and "held_up_many" as above, for
 * the cycles on one thread and on many, and "cpu_growth", the processor time
 * of a cycle on many threads together over that on one (what the threads
 * cost besides the work, whatever the machine's load does to the clock), the
 * aim at most 1.15 ("cpu_growth_to_aim": at most 1 meets it).
 *
 * BM_EngineAgainstBareStrip/tracks: the engine's time per track on one thread
 * (the session's cycle less that of the same session without the tracks, over
 * the tracks) against the same six processors with the same settings and a
 * signal alike, run by a plain host straight from the library ("bare_us" per
 * track); the aim is a ratio of at most 1.03 ("ratio_to_aim").
 *
 * BM_PluginScan: a full scan of the plug-ins (the build tree's LADSPA library and
 * the LV2 bundles of the build tree and of the system); aim under 2 s.
 *
 * The strips' library and bundles come from the build tree: run from the build
 * folder (or set LADSPA_PATH and LV2_PATH). */

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

#include <ladspa.h>

#include <benchmark/benchmark.h>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"
#include "velmor/mixer/track.h"
#include "velmor/util/velmor.h"
#include "velmor/util/utils.h"
#include "velmor/plugins/channel_strip.h"
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"

#include "bench_engine.h"

using namespace VELMOR;

namespace {

/* the aims */
const double mean_aim = 0.8;
const double p95_aim = 1.0;
const double efficiency_aim = 0.85;
const double cpu_growth_aim = 1.15;
const double engine_over_bare_aim = 1.03;
/* the tracks in real time on 8 threads, as a share of the ideal; the ideal of
 * the peers' host (its bare strip at 16.2 us a track) */
const double ideal_share_aim = 0.9;
const double peers_ideal_tracks = 1054;
const uint32_t ideal_threads = 8;

/* what each BM_ConsoleStripCycle row on 8 threads found, for BM_TracksInRealTime:
 * its cycles' figures and the bare strip's time a track, measured in turn with
 * its cycles (one figure a stretch) */
struct RealTimeRow {
	int tracks;
	double mean, p95;
	double period_us;
	std::vector<double> bare_us;
};
/* the tracks the bare strip is timed with for the ideal */
const int ideal_bare_tracks = 128;
std::vector<RealTimeRow> real_time_rows;

void
point_at_build_tree ()
{
	/* the benchmark runs from build/bench: the plug-ins are in build/plugins */
	if (!getenv ("LADSPA_PATH")) {
		setenv ("LADSPA_PATH", PRAXEL_BENCH_LADSPA_DIR, 1);
	}
	if (!getenv ("LV2_PATH")) {
		setenv ("LV2_PATH", PRAXEL_BENCH_LV2_DIR ":/usr/lib/lv2", 1);
	}
}

struct StripSetup : BenchEngine {
	bool
	start (int ntracks, bool strips_in, uint32_t threads)
	{
		point_at_build_tree ();
		if (!start_engine (128)) {
			return false;
		}
		AudioTrackList tracks = session->new_audio_track (1, 2, nullptr, ntracks, "T", PresentationInfo::max_order);
		int i = 0;
		for (auto const& t : tracks) {
			if (!t->channel_strip () || t->channel_strip ()->empty ()) {
				return false;
			}
			if (strips_in) {
				/* every section switched in, as on a console that is in use */
				for (int id : { 0, 14, 26, 41, 51 }) {
					if (auto c = t->strip_control (id, 0)) c->set_value (1, ZELT::Controllable::NoGroup);
				}
				if (auto c = t->strip_control (13, 0)) c->set_value (1, ZELT::Controllable::NoGroup);
				if (auto c = t->strip_control (16, 0)) c->set_value (-20, ZELT::Controllable::NoGroup);
			}
			t->gain_control ()->set_value (dB_to_coefficient (-18.f), ZELT::Controllable::NoGroup);
			t->pan_azimuth_control ()->set_value ((i % 11) / 10.0, ZELT::Controllable::NoGroup);
			++i;
		}
		session->resort_routes ();
		session->set_process_threads (threads);
		dummy->set_manual_cycles (true);
		for (int k = 0; k < 400; ++k) {
			dummy->run_cycle ();
		}
		return true;
	}
};

void
run_strip_bench (benchmark::State& state, bool strips_in, uint32_t threads)
{
	StripSetup m;
	if (!m.start ((int) state.range (0), strips_in, threads)) {
		state.SkipWithError ("the engine did not start or the console strips are missing (LADSPA_PATH)");
		return;
	}
	state.counters["threads"] = m.session->process_threads ();
	time_manual_cycles (state, m, 375);
}

/* What the machine gave the process threads, from the kernel's accounts of each
 * thread (/proc/self/task/N/schedstat: the time it ran, the time it was ready to
 * run but had no processor): the process threads are those that ran during some
 * cycles (this one among them, and any build's workers, named or not), read again
 * after each cycle. A cycle is "held up" when one of them waited that way for more
 * than a twentieth of the period: woken (or preempted) and not given a processor,
 * which a loaded machine does and the graph cannot. Per thread and cycle, the
 * shares of the time between two reads spent on a processor (the tracks' work and
 * the graph's own, spinning included), ready without one, and asleep (waiting for
 * work or for the next cycle). */
struct ThreadAccounts {
	struct Task {
		int fd;
		uint64_t run, wait;
	};
	std::vector<Task> tasks;
	std::chrono::steady_clock::time_point last;
	uint64_t held = 0, cycles = 0;
	double on_cpu = 0, runq = 0, asleep = 0;
	double cpu_us = 0; /* all of them together */

	static bool read (int fd, uint64_t& run, uint64_t& wait)
	{
		char buf[128];
		const ssize_t n = pread (fd, buf, sizeof (buf) - 1, 0);
		if (n <= 0) {
			return false;
		}
		buf[n] = 0;
		unsigned long long r = 0, w = 0;
		if (sscanf (buf, "%llu %llu", &r, &w) != 2) {
			return false;
		}
		run = r;
		wait = w;
		return true;
	}

	void close_all ()
	{
		for (Task const& t : tasks) {
			close (t.fd);
		}
		tasks.clear ();
	}

	~ThreadAccounts () { close_all (); }

	/* the threads that run the cycles: run `cycles` of them and keep this one and
	 * the `count` - 1 others that ran the longest (with many tracks the butler
	 * runs about as long as a process thread's share) */
	void find (BenchEngine& e, int cycles, uint32_t count)
	{
		close_all ();
		const pid_t self = (pid_t) syscall (SYS_gettid);
		std::vector<Task> all;
		std::vector<pid_t> ids;
		if (DIR* d = opendir ("/proc/self/task")) {
			while (dirent* de = readdir (d)) {
				if (de->d_name[0] == '.') {
					continue;
				}
				const std::string path = std::string ("/proc/self/task/") + de->d_name + "/schedstat";
				Task t { open (path.c_str (), O_RDONLY | O_CLOEXEC), 0, 0 };
				if (t.fd >= 0 && read (t.fd, t.run, t.wait)) {
					all.push_back (t);
					ids.push_back ((pid_t) atoi (de->d_name));
				} else if (t.fd >= 0) {
					close (t.fd);
				}
			}
			closedir (d);
		}
		for (int k = 0; k < cycles; ++k) {
			e.dummy->run_cycle ();
		}
		std::vector<uint64_t> ran (all.size (), 0);
		for (size_t i = 0; i < all.size (); ++i) {
			uint64_t r = 0, w = 0;
			if (read (all[i].fd, r, w)) {
				ran[i] = r - all[i].run;
			}
		}
		std::vector<size_t> order;
		for (size_t i = 0; i < all.size (); ++i) {
			if (ids[i] != self) {
				order.push_back (i);
			}
		}
		std::sort (order.begin (), order.end (), [&] (size_t a, size_t b) { return ran[a] > ran[b]; });
		std::vector<bool> keep (all.size (), false);
		for (size_t i = 0; i < all.size (); ++i) {
			keep[i] = ids[i] == self;
		}
		for (size_t k = 0; k + 1 < count && k < order.size (); ++k) {
			keep[order[k]] = ran[order[k]] > 0;
		}
		for (size_t i = 0; i < all.size (); ++i) {
			if (keep[i]) {
				tasks.push_back (all[i]);
			} else {
				close (all[i].fd);
			}
		}
		start ();
	}

	/* from now on */
	void start ()
	{
		for (Task& t : tasks) {
			read (t.fd, t.run, t.wait);
		}
		last = std::chrono::steady_clock::now ();
		held = cycles = 0;
		on_cpu = runq = asleep = 0;
		cpu_us = 0;
	}

	/* on again after a pause (what the threads did meanwhile not counted) */
	void resume ()
	{
		for (Task& t : tasks) {
			read (t.fd, t.run, t.wait);
		}
		last = std::chrono::steady_clock::now ();
	}

	/* after each cycle */
	void note (double period_us)
	{
		const auto now = std::chrono::steady_clock::now ();
		const double span_ns = std::chrono::duration<double, std::nano> (now - last).count ();
		last = now;
		uint64_t longest = 0;
		for (Task& t : tasks) {
			uint64_t r = t.run, w = t.wait;
			read (t.fd, r, w);
			const uint64_t dr = r - t.run, dw = w - t.wait;
			t.run = r;
			t.wait = w;
			longest = std::max (longest, dw);
			cpu_us += dr * 1e-3;
			if (span_ns > 0) {
				on_cpu += std::min (1.0, dr / span_ns);
				runq += std::min (1.0, dw / span_ns);
				asleep += std::max (0.0, 1.0 - (dr + dw) / span_ns);
			}
		}
		held += longest * 1e-3 > period_us / 20;
		++cycles;
	}

	double held_up () const { return cycles ? (double) held / cycles : 0; }
	/* the processor time of a cycle, all process threads together, in periods */
	double cpu (double period_us) const { return cycles ? cpu_us / cycles / period_us : 0; }
	double share (double sum) const { return cycles && !tasks.empty () ? sum / (cycles * tasks.size ()) : 0; }

	void counters (benchmark::State& state, double period_us) const
	{
		state.counters["held_up"] = held_up ();
		state.counters["on_cpu"] = share (on_cpu);
		state.counters["runq"] = share (runq);
		state.counters["asleep"] = share (asleep);
		state.counters["cpu"] = cpu (period_us);
		state.counters["process_threads"] = (double) tasks.size ();
	}
};

/* `cycles` cycles each timed by the clock, as fractions of the period (and noted
 * in `accounts` after each, outside its time) */
std::vector<double>
timed_cycles (BenchEngine& e, int cycles, ThreadAccounts* accounts = nullptr)
{
	const double period_us = e.engine->usecs_per_cycle ();
	std::vector<double> loads;
	loads.reserve (cycles);
	for (int k = 0; k < cycles; ++k) {
		const auto t0 = std::chrono::steady_clock::now ();
		e.dummy->run_cycle ();
		loads.push_back (std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now () - t0).count () / period_us);
		if (accounts) {
			accounts->note (period_us);
		}
	}
	return loads;
}

double
mean_of (std::vector<double> const& v)
{
	double s = 0;
	for (double x : v) s += x;
	return v.empty () ? 0 : s / v.size ();
}

double
percentile (std::vector<double> v, double p)
{
	if (v.empty ()) {
		return 0;
	}
	std::sort (v.begin (), v.end ());
	return v[std::min (v.size () - 1, (size_t) (p * (v.size () - 1) + 0.5))];
}

uint32_t
all_cores ()
{
	return std::max (1u, std::thread::hardware_concurrency ());
}

/* The strip's six processors run by a plain host: the library opened straight,
 * an instance of each per track with the settings the engine's strip has, run
 * in place on the track's buffer (a stereo processor's second input given the
 * track's channel too, as the engine's pin map gives it on a mono track), a
 * sine like the dummy backend's as input. */
struct BareStrips {
	struct Instance {
		LADSPA_Descriptor const* d;
		LADSPA_Handle h;
		std::vector<float> controls;
		std::vector<unsigned long> audio_in, audio_out;
	};
	struct Track {
		std::vector<Instance> chain;
		std::vector<float> sine; /* a second of input */
		size_t pos = 0;
		float left[128];
		float right[128];
	};
	std::vector<void*> libraries;
	std::vector<Track> tracks;

	bool make (std::vector<std::shared_ptr<VELMOR::AudioTrack>> const& from, uint32_t inputs)
	{
		for (size_t t = 0; t < from.size (); ++t) {
			Track tr;
			const float f = 440.f * powf (2.f, (float) (t % std::max (1u, inputs)) / 12.f);
			for (int i = 0; i < 48000; ++i) {
				tr.sine.push_back (0.125f * (float) sin (2 * M_PI * f * i / 48000.0));
			}
			for (auto const& proc : from[t]->channel_strip ()->pre_fader ()) {
				std::shared_ptr<VELMOR::PluginInsert> pi = std::dynamic_pointer_cast<VELMOR::PluginInsert> (proc);
				std::shared_ptr<VELMOR::Plugin> p = pi ? pi->plugin () : std::shared_ptr<VELMOR::Plugin> ();
				if (!p || !p->info ()) {
					return false;
				}
				void* lib = dlopen (p->info ()->path.c_str (), RTLD_NOW | RTLD_LOCAL);
				LADSPA_Descriptor_Function df = lib ? (LADSPA_Descriptor_Function) dlsym (lib, "ladspa_descriptor") : nullptr;
				if (!df) {
					return false;
				}
				libraries.push_back (lib);
				Instance in;
				in.d = df (p->info ()->index);
				if (!in.d) {
					return false;
				}
				in.h = in.d->instantiate (in.d, 48000);
				in.controls.assign (in.d->PortCount, 0.f);
				for (unsigned long q = 0; q < in.d->PortCount; ++q) {
					const LADSPA_PortDescriptor pd = in.d->PortDescriptors[q];
					if (LADSPA_IS_PORT_CONTROL (pd)) {
						if (LADSPA_IS_PORT_INPUT (pd)) {
							in.controls[q] = p->get_parameter ((uint32_t) q);
						}
					} else if (LADSPA_IS_PORT_AUDIO (pd)) {
						(LADSPA_IS_PORT_INPUT (pd) ? in.audio_in : in.audio_out).push_back (q);
					}
				}
				tr.chain.push_back (in);
			}
			tracks.push_back (std::move (tr));
		}
		/* (connected where they stay) */
		for (auto& tr : tracks) {
			for (auto& in : tr.chain) {
				for (unsigned long q = 0; q < in.d->PortCount; ++q) {
					if (LADSPA_IS_PORT_CONTROL (in.d->PortDescriptors[q])) {
						in.d->connect_port (in.h, q, &in.controls[q]);
					}
				}
				if (in.d->activate) {
					in.d->activate (in.h);
				}
				for (size_t k = 0; k < in.audio_in.size (); ++k) in.d->connect_port (in.h, in.audio_in[k], k ? tr.right : tr.left);
				for (size_t k = 0; k < in.audio_out.size (); ++k) in.d->connect_port (in.h, in.audio_out[k], k ? tr.right : tr.left);
			}
		}
		return true;
	}

	void cycle ()
	{
		for (auto& tr : tracks) {
			if (tr.pos + 128 > tr.sine.size ()) tr.pos = 0;
			memcpy (tr.left, tr.sine.data () + tr.pos, sizeof (tr.left));
			tr.pos += 128;
			for (auto& in : tr.chain) {
				if (in.audio_in.size () > 1) memcpy (tr.right, tr.left, sizeof (tr.right));
				in.d->run (in.h, 128);
			}
		}
	}

	~BareStrips ()
	{
		for (auto& tr : tracks) {
			for (auto& in : tr.chain) {
				if (in.d->deactivate) in.d->deactivate (in.h);
				in.d->cleanup (in.h);
			}
		}
		for (void* l : libraries) dlclose (l);
	}
};

/* the session's audio tracks, for BareStrips::make */
std::vector<std::shared_ptr<AudioTrack>>
session_tracks (Session& s)
{
	std::vector<std::shared_ptr<AudioTrack>> tracks;
	for (auto const& r : *s.get_routes ()) {
		if (std::shared_ptr<AudioTrack> t = std::dynamic_pointer_cast<AudioTrack> (r)) {
			tracks.push_back (t);
		}
	}
	return tracks;
}

/* the median of `cycles` cycles of the plain host, in microseconds */
double
time_bare_cycles (BareStrips& bare, int cycles)
{
	std::vector<double> b;
	for (int k = 0; k < cycles; ++k) {
		const auto t0 = std::chrono::steady_clock::now ();
		bare.cycle ();
		b.push_back (std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now () - t0).count ());
	}
	return percentile (b, 0.5);
}

} // namespace

static void
BM_ConsoleStripTracksOneThread (benchmark::State& state)
{
	run_strip_bench (state, true, 1);
}

/* the same tracks with the strips at rest (every section switched out) */
static void
BM_ConsoleStripTracksAtRestOneThread (benchmark::State& state)
{
	run_strip_bench (state, false, 1);
}

/* the first argument: how many process threads (0: one per core) */
static void
BM_ConsoleStripCycle (benchmark::State& state)
{
	const uint32_t threads = state.range (0) > 0 ? (uint32_t) state.range (0) : all_cores ();
	const int ntracks = (int) state.range (1);
	StripSetup m;
	if (!m.start (ntracks, true, threads)) {
		state.SkipWithError ("the engine did not start or the console strips are missing (LADSPA_PATH)");
		return;
	}
	/* on the threads the ideal is set for, the bare strip's time a track (the
	 * ideal's ground) is measured in turn with the row's cycles, a stretch of
	 * each: a machine whose load moves then moves both alike */
	const bool judged = m.session->process_threads () == ideal_threads;
	std::unique_ptr<BareStrips> bare;
	if (judged) {
		std::vector<std::shared_ptr<AudioTrack>> some = session_tracks (*m.session);
		some.resize (std::min<size_t> (some.size (), ideal_bare_tracks));
		bare.reset (new BareStrips);
		if ((int) some.size () < ideal_bare_tracks || !bare->make (some, m.dummy->input_channels ())) {
			state.SkipWithError ("the strip's processors could not be run by the plain host");
			return;
		}
	}
	const int stretches = judged ? 10 : 1;
	ThreadAccounts accounts;
	accounts.find (m, 50, m.session->process_threads ());
	std::vector<double> loads, bare_us;
	for (auto _ : state) {
		double w = 0;
		size_t n = 0;
		for (int k = 0; k < stretches; ++k) {
			if (bare) {
				bare_us.push_back (time_bare_cycles (*bare, 25) / ideal_bare_tracks);
				/* (the engine's state back in the caches the bare strip took, untimed) */
				for (int c = 0; c < 5; ++c) {
					m.dummy->run_cycle ();
				}
				accounts.resume ();
			}
			const std::vector<double> l = timed_cycles (m, 750 / stretches, &accounts);
			for (double x : l) w += x;
			n += l.size ();
			loads.insert (loads.end (), l.begin (), l.end ());
		}
		state.SetIterationTime (w * m.engine->usecs_per_cycle () * 1e-6 / n);
	}
	state.counters["threads"] = m.session->process_threads ();
	const double mean = mean_of (loads), p95 = percentile (loads, 0.95);
	state.counters["mean"] = mean;
	state.counters["p95"] = p95;
	state.counters["mean_to_aim"] = mean / mean_aim;
	state.counters["p95_to_aim"] = p95 / p95_aim;
	state.counters["in_real_time"] = mean <= mean_aim && p95 <= p95_aim;
	accounts.counters (state, m.engine->usecs_per_cycle ());
	if (judged) {
		const double b = percentile (bare_us, 0.5);
		const double ideal = ideal_threads * mean_aim * m.engine->usecs_per_cycle () / b;
		state.counters["bare_us"] = b;
		state.counters["own_ideal"] = ideal;
		state.counters["to_own_ideal"] = ntracks / ideal;
		real_time_rows.push_back (RealTimeRow { ntracks, mean, p95, m.engine->usecs_per_cycle (), bare_us });
	}
}

static void
BM_ParallelEfficiency (benchmark::State& state)
{
	const int ntracks = (int) state.range (0);
	const uint32_t threads = (uint32_t) state.range (1);
	StripSetup m;
	if (!m.start (ntracks, true, threads)) {
		state.SkipWithError ("the engine did not start or the console strips are missing (LADSPA_PATH)");
		return;
	}
	std::vector<double> one, many, speedups;
	uint64_t held_one = 0, held_many = 0, counted_one = 0, counted_many = 0;
	double cpu_one = 0, cpu_many = 0;
	ThreadAccounts accounts;
	/* the one-thread reference and the many threads in short turns (which goes
	 * first alternating), a speed-up from each pair: a machine whose load moves
	 * during the row moves both of a pair alike, where a reference from a
	 * stretch of its own could be slowed (or sped) alone */
	const int pairs = 4, cycles = 75;
	bool one_first = true;
	for (auto _ : state) {
		double w = 0;
		for (int k = 0; k < pairs; ++k) {
			std::vector<double> a, b;
			for (int side = 0; side < 2; ++side) {
				const bool on_one = (side == 0) == one_first;
				/* each after a few cycles to settle on its threads (in which the
				 * threads that run them are found) */
				m.session->set_process_threads (on_one ? 1 : threads);
				accounts.find (m, 50, on_one ? 1 : threads);
				const std::vector<double> l = timed_cycles (m, cycles, &accounts);
				(on_one ? held_one : held_many) += accounts.held;
				(on_one ? counted_one : counted_many) += accounts.cycles;
				(on_one ? cpu_one : cpu_many) += accounts.cpu_us;
				(on_one ? a : b) = l;
			}
			one_first = !one_first;
			speedups.push_back (percentile (a, 0.5) / percentile (b, 0.5));
			one.insert (one.end (), a.begin (), a.end ());
			many.insert (many.end (), b.begin (), b.end ());
			w += mean_of (b);
		}
		state.SetIterationTime (w / pairs * m.engine->usecs_per_cycle () * 1e-6);
	}
	state.counters["held_up_one"] = counted_one ? (double) held_one / counted_one : 0;
	state.counters["held_up_many"] = counted_many ? (double) held_many / counted_many : 0;
	/* the processor time a cycle takes on many threads, all together, over what
	 * it takes on one: the graph's own cost (waking, waiting, spinning) and the
	 * tracks' state fetched anew on another processor */
	state.counters["cpu_growth"] = counted_one && counted_many && cpu_one > 0 ? (cpu_many / counted_many) / (cpu_one / counted_one) : 0;
	/* the median of the pairs' speed-ups (each from its pair's median cycles: a
	 * cycle that the machine's other work held up moves them least) */
	const double speedup = percentile (speedups, 0.5);
	state.counters["one_thread"] = percentile (one, 0.5);
	state.counters["threads"] = threads;
	state.counters["many_threads"] = percentile (many, 0.5);
	state.counters["speedup"] = speedup;
	state.counters["efficiency"] = speedup / threads;
	state.counters["efficiency_to_aim"] = efficiency_aim / (speedup / threads);
	state.counters["cpu_growth_to_aim"] = state.counters["cpu_growth"] / cpu_growth_aim;
}

static void
BM_EngineAgainstBareStrip (benchmark::State& state)
{
	const int ntracks = (int) state.range (0);
	std::unique_ptr<StripSetup> m (new StripSetup);
	if (!m->start (ntracks, true, 1)) {
		state.SkipWithError ("the engine did not start or the console strips are missing (LADSPA_PATH)");
		return;
	}
	const double period_us = m->engine->usecs_per_cycle ();
	std::unique_ptr<BareStrips> bare (new BareStrips);
	if (!bare->make (session_tracks (*m->session), m->dummy->input_channels ())) {
		state.SkipWithError ("the strip's processors could not be run by the plain host");
		return;
	}
	std::vector<double> engine, base, plain;
	for (auto _ : state) {
		const std::vector<double> e = timed_cycles (*m, 375);
		engine.push_back (percentile (e, 0.5) * period_us);
		plain.push_back (time_bare_cycles (*bare, 375));
		state.SetIterationTime (percentile (e, 0.5) * period_us * 1e-6);
	}
	bare.reset ();
	/* the same session without the tracks: what the cycle costs besides them (one
	 * engine at a time) */
	m.reset ();
	StripSetup empty;
	if (!empty.start (0, true, 1)) {
		state.SkipWithError ("the engine did not start");
		return;
	}
	for (int k = 0; k < 3; ++k) {
		base.push_back (percentile (timed_cycles (empty, 375), 0.5) * period_us);
	}
	const double engine_per_track = (percentile (engine, 0.5) - percentile (base, 0.5)) / ntracks;
	const double bare_per_track = percentile (plain, 0.5) / ntracks;
	state.counters["engine_us"] = engine_per_track;
	state.counters["bare_us"] = bare_per_track;
	state.counters["ratio"] = engine_per_track / bare_per_track;
	state.counters["ratio_to_aim"] = engine_per_track / bare_per_track / engine_over_bare_aim;
}

static void
BM_TracksInRealTime (benchmark::State& state)
{
	if (real_time_rows.empty ()) {
		state.SkipWithError ("no ConsoleStripCycle row on 8 threads ran before this one");
		return;
	}
	/* the largest count up to which every row ran in real time (a lucky
	 * row above one that missed does not count) */
	std::vector<RealTimeRow> rows = real_time_rows;
	std::sort (rows.begin (), rows.end (), [] (RealTimeRow const& a, RealTimeRow const& b) { return a.tracks < b.tracks; });
	int tracks = 0;
	for (RealTimeRow const& r : rows) {
		if (r.mean > mean_aim || r.p95 > p95_aim) {
			break;
		}
		tracks = r.tracks;
	}
	/* the ideal from the bare strip's time a track as measured in turn with the
	 * rows that set the count (those up to the first that missed, that one
	 * included), not from a run of its own at another time */
	std::vector<double> bare_rounds;
	for (RealTimeRow const& r : rows) {
		bare_rounds.insert (bare_rounds.end (), r.bare_us.begin (), r.bare_us.end ());
		if (r.mean > mean_aim || r.p95 > p95_aim) {
			break;
		}
	}
	if (bare_rounds.empty ()) {
		state.SkipWithError ("the rows on 8 threads timed no bare strip");
		return;
	}
	const double period_us = rows.front ().period_us;
	const double bare_us = percentile (bare_rounds, 0.5);
	for (auto _ : state) {
		state.SetIterationTime (bare_us * ideal_bare_tracks * 1e-6);
	}
	const double own_ideal = ideal_threads * mean_aim * period_us / bare_us;
	state.counters["tracks"] = tracks;
	state.counters["to_ideal"] = tracks / peers_ideal_tracks;
	/* (none in real time: infinitely short of it) */
	state.counters["to_ideal_to_aim"] = tracks > 0 ? ideal_share_aim / (tracks / peers_ideal_tracks) : std::numeric_limits<double>::infinity ();
	state.counters["bare_us"] = bare_us;
	state.counters["own_ideal"] = own_ideal;
	state.counters["to_own_ideal"] = tracks / own_ideal;
}

static void
BM_PluginScan (benchmark::State& state)
{
	char tmpl[] = "/tmp/velmor-scan-bench-XXXXXX";
	const std::string dir = mkdtemp (tmpl);
	setenv ("XDG_CONFIG_HOME", (dir + "/config").c_str (), 1);
	point_at_build_tree ();
	PluginManager& pm = PluginManager::instance ();
	size_t found = 0;
	for (auto _ : state) {
		pm.reset ();
		const auto t0 = std::chrono::steady_clock::now ();
		pm.refresh (false);
		state.SetIterationTime (ms_since (t0) / 1000.0);
		found = pm.ladspa_plugin_info ().size () + pm.lv2_plugin_info ().size ();
	}
	state.counters["plugins"] = (double) found;
	pm.reset ();
	remove_directory (dir);
}

/* (16 tracks: small enough to run under callgrind, whose instruction counts per
 * cycle are steady where the clock of a shared machine is not:
 *   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='VELMOR::Session::process(*'
 *   velmor_strip_bench --benchmark_filter='OneThread/16/') */
BENCHMARK (BM_ConsoleStripTracksOneThread)->Arg (128)->Arg (16)->UseManualTime ()->Iterations (5)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ConsoleStripTracksAtRestOneThread)->Arg (128)->UseManualTime ()->Iterations (5)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ConsoleStripCycle)
    ->ArgNames ({ "threads", "tracks" })
    ->Args ({ 1, 128 })
    ->Args ({ 8, 128 })
    ->Args ({ 8, 384 })
    ->Args ({ 8, 448 })
    ->Args ({ 8, 512 })
    ->Args ({ 8, 768 })
    ->Args ({ 8, 832 })
    ->Args ({ 8, 896 })
    ->Args ({ 8, 960 })
    ->Args ({ 8, 1024 })
    ->Args ({ 8, 1152 })
    ->Args ({ 8, 1280 })
    ->Args ({ 8, 1408 })
    ->Args ({ 8, 1536 })
    ->Args ({ 8, 1664 })
    ->Args ({ 8, 1792 })
    ->Args ({ 8, 1920 })
    ->Args ({ 0, 512 })
    ->UseManualTime ()
    ->Iterations (4)
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ParallelEfficiency)->ArgNames ({ "tracks", "threads" })->Args ({ 128, 8 })->Args ({ 128, 4 })->Args ({ 128, 15 })->UseManualTime ()->Iterations (3)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EngineAgainstBareStrip)->Arg (128)->UseManualTime ()->Iterations (5)->Unit (benchmark::kMicrosecond);
/* (after the rows it reads) */
BENCHMARK (BM_TracksInRealTime)->UseManualTime ()->Iterations (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PluginScan)->UseManualTime ()->Iterations (3)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN ();

/* What the engine's benchmarks share: the engine on the dummy backend at 48 kHz
 * with a session in a folder of its own (removed afterwards), the CPU time of the
 * calling thread, and the timing of cycles run back to back in this thread. */
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <time.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"
#include "velmor/util/velmor.h"

struct BenchEngine {
	std::string dir;
	VELMOR::AudioEngine* engine = nullptr;
	VELMOR::DummyBackend* dummy = nullptr;
	std::unique_ptr<VELMOR::Session> session;

	/* false when the engine did not start; `device` is one of the dummy
	 * backend's inputs ("Sine Wave", "Silence", ...); without `with_session`
	 * the bench makes its own sessions in `dir` */
	bool start_engine (uint32_t block_size, char const* device = "Sine Wave", bool with_session = true)
	{
		char tmpl[] = "/tmp/velmor-bench-XXXXXX";
		dir = mkdtemp (tmpl);
		setenv ("XDG_CONFIG_HOME", (dir + "/config").c_str (), 1);
		setenv ("XDG_CACHE_HOME", (dir + "/cache").c_str (), 1);
		setenv ("XDG_DATA_HOME", (dir + "/data").c_str (), 1);
		VELMOR::init ();
		engine = VELMOR::AudioEngine::create ();
		engine->set_backend ("None (Dummy)", "PraxelBench");
		dummy = dynamic_cast<VELMOR::DummyBackend*> (engine->current_backend ().get ());
		dummy->set_device_name (device);
		dummy->set_sample_rate (48000);
		dummy->set_buffer_size (block_size);
		if (engine->start ()) {
			return false;
		}
		if (with_session) {
			session.reset (new VELMOR::Session (*engine, dir + "/bench", "bench"));
		}
		return true;
	}

	~BenchEngine ()
	{
		if (dummy) {
			dummy->set_manual_cycles (false);
		}
		session.reset ();
		if (engine) {
			engine->stop ();
			VELMOR::AudioEngine::destroy ();
		}
		VELMOR::cleanup ();
		if (!dir.empty ()) {
			VELMOR::remove_directory (dir);
		}
	}
};

/* milliseconds by the clock since `t0` */
inline double
ms_since (std::chrono::steady_clock::time_point t0)
{
	return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now () - t0).count ();
}

inline double
thread_cpu_us ()
{
	struct timespec ts;
	clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
	return ts.tv_sec * 1e6 + ts.tv_nsec * 1e-3;
}

/* Each iteration runs `cycles` cycles by hand in this thread (the backend's own
 * thread stands by) and reports the time per cycle as a fraction of the period:
 * "load_avg" by the clock, "load_cpu" and "load_cpu_min" by this thread's CPU time
 * (what counts on a loaded machine). */
inline void
time_manual_cycles (benchmark::State& state, BenchEngine& e, int cycles)
{
	const double period_us = e.engine->usecs_per_cycle ();
	double wall = 0, cpu = 0, best = 1e9;
	int n = 0;
	for (auto _ : state) {
		const auto t0 = std::chrono::steady_clock::now ();
		const double c0 = thread_cpu_us ();
		for (int k = 0; k < cycles; ++k) {
			if (!e.dummy->run_cycle ()) {
				state.SkipWithError ("the backend does not run cycles by hand");
				return;
			}
		}
		const double c = (thread_cpu_us () - c0) / cycles;
		const double w = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now () - t0).count () / cycles;
		state.SetIterationTime (w * 1e-6);
		wall += w;
		cpu += c;
		best = std::min (best, c);
		++n;
	}
	state.counters["load_avg"] = n ? (wall / n) / period_us : 0;
	state.counters["load_cpu"] = n ? (cpu / n) / period_us : 0;
	state.counters["load_cpu_min"] = best / period_us;
	state.counters["period_us"] = period_us;
}

/* What the engine's benchmarks share: the engine on the dummy backend at 48 kHz
 * with a session in a folder of its own (removed afterwards), and the CPU time of
 * the calling thread. */
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <time.h>
#include <unistd.h>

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

	/* false when the engine did not start */
	bool start_engine (uint32_t block_size)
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
		dummy->set_device_name ("Sine Wave");
		dummy->set_sample_rate (48000);
		dummy->set_buffer_size (block_size);
		if (engine->start ()) {
			return false;
		}
		session.reset (new VELMOR::Session (*engine, dir + "/bench", "bench"));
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

inline double
thread_cpu_us ()
{
	struct timespec ts;
	clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
	return ts.tv_sec * 1e6 + ts.tv_nsec * 1e-3;
}

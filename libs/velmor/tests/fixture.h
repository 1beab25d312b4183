#pragma once

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/session/session.h"
#include "velmor/util/velmor.h"
#include "velmor/config/rc_configuration.h"

#include "test_util.h"

/* An engine on the dummy backend and a session in a folder of its own. */
class EngineTest : public ::testing::Test
{
protected:
	void SetUp () override
	{
		_dir = VelmorTest::make_temp_dir ("engine");
		setenv ("XDG_CONFIG_HOME", (_dir + "/config").c_str (), 1);
		setenv ("XDG_CACHE_HOME", (_dir + "/cache").c_str (), 1);
		setenv ("XDG_DATA_HOME", (_dir + "/data").c_str (), 1);
		/* plug-ins only from where the test program was told to look (the plug-in
		 * tests name the build tree's), never the system's folders */
		setenv ("LADSPA_PATH", (_dir + "/no-ladspa").c_str (), 0);
		setenv ("LV2_PATH", (_dir + "/no-lv2").c_str (), 0);
		ASSERT_TRUE (VELMOR::init ());
		_engine = VELMOR::AudioEngine::create ();
		ASSERT_TRUE (_engine->set_backend ("None (Dummy)", "Praxel"));
		_dummy = dynamic_cast<VELMOR::DummyBackend*> (_engine->current_backend ().get ());
		ASSERT_NE (_dummy, nullptr);
		_dummy->set_sample_rate (48000);
		_dummy->set_buffer_size (256);
		_dummy->set_device_name ("Silence");
		ASSERT_EQ (_engine->start (), 0) << _engine->last_backend_error ();
	}

	void TearDown () override
	{
		_session.reset ();
		if (_engine) {
			_engine->stop ();
		}
		VELMOR::AudioEngine::destroy ();
		_engine = nullptr;
		VELMOR::cleanup ();
		VelmorTest::remove_tree (_dir);
	}

	void new_session (std::string const& name = "test")
	{
		_session.reset (new VELMOR::Session (*_engine, _dir + "/" + name, name));
	}

	/* Lets the engine run for some cycles (of the dummy's own clock). */
	void run_cycles (uint64_t n)
	{
		const uint64_t target = _dummy->cycle_count () + n;
		VelmorTest::wait_for ([&] () { return _dummy->cycle_count () >= target; }, 5000);
	}

	/* Peak of a playback channel over a fresh stretch of cycles. */
	float settled_peak (uint32_t ch, uint64_t settle = 8, uint64_t measure = 8)
	{
		run_cycles (settle);
		_dummy->playback_peak (ch, true);
		run_cycles (measure);
		return _dummy->playback_peak (ch, true);
	}

	static float db (float lin) { return lin > 0 ? 20.f * log10f (lin) : -INFINITY; }

	std::string _dir;
	VELMOR::AudioEngine* _engine = nullptr;
	VELMOR::DummyBackend* _dummy = nullptr;
	std::unique_ptr<VELMOR::Session> _session;
};

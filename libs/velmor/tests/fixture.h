#pragma once

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/control/automation_watch.h"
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
		VelmorTest::isolate_environment (_dir);
		ASSERT_NO_FATAL_FAILURE (VelmorTest::start_dummy_engine (_engine, _dummy, 256, "Silence"));
		/* the tests feed the inputs of tracks that are not armed and listen
		 * with the transport stopped: they hear them as talkback */
		VELMOR::Config->set_auto_input_does_talkback (true);
	}

	void TearDown () override
	{
		VELMOR::AutomationWatch::instance ()->set_session (nullptr);
		_session.reset ();
		if (_engine) {
			_engine->stop ();
		}
		VELMOR::AudioEngine::destroy ();
		_engine = nullptr;
		VELMOR::cleanup ();
		VelmorTest::remove_tree (_dir);
	}

	/* bound to the automation watcher, as the program binds the session it
	 * opens: the controls that write their automation are sampled as it rolls */
	void new_session (std::string const& name = "test")
	{
		_session.reset (new VELMOR::Session (*_engine, _dir + "/" + name, name));
		VELMOR::AutomationWatch::instance ()->set_session (_session.get ());
	}

	/* Capture 1 carries a 1 kHz tone of the generator type and amplitude,
	 * every other capture channel silence. */
	void tone_on_capture_1_only (VELMOR::DummyBackend::GeneratorType type, float amplitude)
	{
		_dummy->set_generator (0, type, 1000.f, amplitude);
		for (uint32_t i = 1; i < _dummy->input_channels (); ++i) {
			_dummy->set_generator (i, VELMOR::DummyBackend::Silence);
		}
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

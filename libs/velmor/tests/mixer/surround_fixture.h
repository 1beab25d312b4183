#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fixture.h"

#include "velmor/backend/port.h"
#include "velmor/config/session_configuration.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/meter.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/surround_send.h"

namespace SurroundSpeakers {
/* the bed's channels in their order */
enum { L, R, C, LFE, Lss, Rss, Lrs, Rrs, Ltf, Rtf, Ltr, Rtr };
}

/* A session with a surround master, channels made on it hearing a -20 dBFS sine on
 * the first capture channel. */
class SurroundSessionTest : public EngineTest
{
protected:
	/* the session `name`; `before` runs before the surround master is switched on */
	void start (std::string const& name, std::function<void ()> const& before = {})
	{
		_dummy->set_generator (0, VELMOR::DummyBackend::SineWave, 1000.f, 0.1f);
		new_session (name);
		if (before) {
			before ();
		}
		_session->config.set_use_surround_master (true);
		_srnd = _session->surround_master ();
		ASSERT_TRUE (_srnd);
	}

	void TearDown () override
	{
		_srnd.reset ();
		EngineTest::TearDown ();
	}

	/* a bus of `ins` inputs, each hearing the sine */
	std::shared_ptr<VELMOR::Route> channel (std::string const& name, int ins)
	{
		VELMOR::RouteList rl = _session->new_audio_route (ins, 2, nullptr, 1, name, VELMOR::PresentationInfo::AudioBus, VELMOR::PresentationInfo::max_order);
		EXPECT_EQ (rl.size (), 1u);
		std::shared_ptr<VELMOR::Route> r = rl.front ();
		r->input ()->disconnect (nullptr);
		for (int i = 0; i < ins; ++i) {
			r->input ()->audio (i)->connect ("system:capture_1");
		}
		return r;
	}

	/* each bed channel's level (dBFS) on the meter, highest over some cycles once the
	 * levels have settled */
	std::vector<float> settled_levels (std::shared_ptr<VELMOR::PeakMeter> const& m)
	{
		run_cycles (24);
		m->reset_max ();
		run_cycles (8);
		std::vector<float> v;
		for (uint32_t k = 0; k < VELMOR::SurroundSend::bed_channels; ++k) {
			v.push_back (m->meter_level (k, VELMOR::MeterMaxPeak));
		}
		return v;
	}
	/* the same on the surround master */
	std::vector<float> bed_levels () { return settled_levels (_srnd->peak_meter ()); }

	std::shared_ptr<VELMOR::Route> _srnd;
};

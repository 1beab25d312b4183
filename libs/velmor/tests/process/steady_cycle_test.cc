/* A route at rest gives the same samples cycle after cycle, exactly what its chain
 * works out, and every kind of change is heard in the cycles after it. */

#include <functional>

#include "fixture.h"

#include "velmor/mixer/amp.h"
#include "velmor/mixer/delivery.h"
#include "velmor/mixer/meter.h"
#include "velmor/mixer/panner.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/config/rc_configuration.h"

using namespace VELMOR;

namespace {
// A square wave has one magnitude throughout, so the peak of even a single cycle equals the level
// itself and can be compared exactly.
const float amplitude = 0.5f; /* the square wave on capture 1: every sample is +a or -a */
}

// Holds one track with a mono input and two outputs, fed by the square wave, on a backend that the
// tests step by hand. A test sets controls, runs a counted number of cycles and compares the
// playback peaks with what expected() works out.
class SteadyCycleTest : public EngineTest
{
protected:
	// The base class comes first, since the backend and session used below belong to it. Manual
	// cycles are switched on last, once the track exists; from there on the tests step the cycles
	// themselves.
	void SetUp () override
	{
		EngineTest::SetUp ();
		tone_on_capture_1_only (DummyBackend::SquareWave, amplitude);
		new_session ("steady");
		AudioTrackList tl = _session->new_audio_track (1, 2, nullptr, 1, "T", PresentationInfo::max_order);
		ASSERT_EQ (tl.size (), 1u);
		_track = tl.front ();
		// Several cases expect silence, so the tone has to be known to reach the track first;
		// otherwise they would pass for the wrong reason.
		ASSERT_TRUE (_track->input ()->connected_to ("system:capture_1"));
		_dummy->set_manual_cycles (true);
	}

	// googletest calls this even when SetUp stopped at a failed assertion, hence the test of
	// _dummy. The track reference is dropped before the base class takes the session down, so that
	// the fixture does not keep the track alive beyond it.
	void TearDown () override
	{
		if (_dummy) {
			_dummy->set_manual_cycles (false);
		}
		_track.reset ();
		EngineTest::TearDown ();
	}

	// Returns void because a googletest ASSERT can only leave a void function. A failure here ends
	// this helper, not the test that called it.
	void cycles (int n)
	{
		for (int i = 0; i < n; ++i) {
			ASSERT_TRUE (_dummy->run_cycle ());
		}
	}

	/* the peaks of both playback channels over `n` cycles */
	std::pair<float, float> peaks (int n)
	{
		// These two results are thrown away: the calls are made to clear the peaks gathered so
		// far, so that the pair returned covers just the n cycles.
		_dummy->playback_peak (0, true);
		_dummy->playback_peak (1, true);
		cycles (n);
		return { _dummy->playback_peak (0, true), _dummy->playback_peak (1, true) };
	}

	/* what the track sends to each side with these settings, worked out the way the
	 * chain does it: trim, polarity, gain, then the pan gains */
	static std::pair<float, float> expected (float trim, bool inverted, float gain, double pan)
	{
		// With trim 1, inverted polarity and gain 0.5 the sample becomes 0.5 * -1 * 0.5 = -0.25,
		// and the left peak is 0.25 * l. The sign is dropped at the end because a peak is a
		// magnitude.
		float l, r;
		Panner1in2out::gains_at (pan, l, r);
		// Float products are rounded at each step, so the order of the factors matters to the
		// callers that compare with EXPECT_EQ.
		float s = amplitude;
		if (trim != 1.f) s *= trim;
		if (inverted) s *= -1.f;
		if (gain != 1.f) s *= gain;
		return { fabsf (s * l), fabsf (s * r) };
	}

	std::shared_ptr<AudioTrack> _track;
};

TEST_F (SteadyCycleTest, CyclesAtRestGiveTheChainsSamples)
{
	// +3 dB is a factor of about 1.41 and -7 dB one of about 0.45, so the level before the panner
	// is near 0.5 * 1.41 * 0.45 = 0.32. No stage is left at unity, so one that was skipped would
	// show.
	const float trim = dB_to_coefficient (3.f);
	const float gain = dB_to_coefficient (-7.f);
	_track->trim_control ()->set_value (trim, ZELT::Controllable::NoGroup);
	_track->phase_control ()->set_phase_invert (0, true);
	_track->gain_control ()->set_value (gain, ZELT::Controllable::NoGroup);
	_track->pan_azimuth_control ()->set_value (0.3, ZELT::Controllable::NoGroup);
	const std::pair<float, float> want = expected (trim, true, gain, 0.3);

	/* the first cycle after the changes ramps to the new values; from then on every
	 * cycle gives exactly the same samples */
	cycles (2);
	// Cleared only after the ramp: a maximum kept from the time at unity gain could be as high as
	// 0.5, above the 0.32 or so that is checked at the end.
	_track->peak_meter ()->reset_max ();
	for (int i = 0; i < 48; ++i) {
		// One cycle per reading, because a peak taken over all 48 would hide a cycle that came out
		// too quiet.
		const std::pair<float, float> p = peaks (1);
		EXPECT_EQ (p.first, want.first) << "cycle " << i;
		EXPECT_EQ (p.second, want.second) << "cycle " << i;
	}
	/* the meter goes on reading what the fader gives */
	EXPECT_EQ (_track->peak_meter ()->max_peak_signal (0), amplitude * trim * gain);
}

TEST_F (SteadyCycleTest, EveryKindOfChangeIsHeardInTheCyclesAfterIt)
{
	const float gain = dB_to_coefficient (-6.f);
	_track->gain_control ()->set_value (gain, ZELT::Controllable::NoGroup);
	// The level each case starts from and must return to: no trim, normal polarity, -6 dB, pan in
	// the centre.
	const std::pair<float, float> rest = expected (1.f, false, gain, 0.5);

	AudioTrackList tl = _session->new_audio_track (1, 2, nullptr, 1, "Other", PresentationInfo::max_order);
	ASSERT_EQ (tl.size (), 1u);
	std::shared_ptr<AudioTrack> other = tl.front ();
	other->input ()->disconnect (other.get ()); /* silent, only there to be soloed */
	std::shared_ptr<VCA> vca = _session->vca_manager ().create_vca (1).front ();

	// The cases share one track and run in order, so undo has to bring back the rest level
	// completely or the next case fails at its first check.
	struct Case {
		const char* what;
		std::function<void ()> change;
		std::function<void ()> undo;
		std::pair<float, float> heard;
	};
	const float g2 = dB_to_coefficient (-12.f);
	const float t2 = dB_to_coefficient (-6.f);
	const float half = 0.5f;
	const Case cases[] = {
		{ "gain", [&] { _track->gain_control ()->set_value (g2, ZELT::Controllable::NoGroup); },
		  [&] { _track->gain_control ()->set_value (gain, ZELT::Controllable::NoGroup); }, expected (1.f, false, g2, 0.5) },
		{ "trim", [&] { _track->trim_control ()->set_value (t2, ZELT::Controllable::NoGroup); },
		  [&] { _track->trim_control ()->set_value (1.0, ZELT::Controllable::NoGroup); }, expected (t2, false, gain, 0.5) },
		{ "pan", [&] { _track->pan_azimuth_control ()->set_value (0.0, ZELT::Controllable::NoGroup); },
		  [&] { _track->pan_azimuth_control ()->set_value (0.5, ZELT::Controllable::NoGroup); }, expected (1.f, false, gain, 0.0) },
		{ "mute", [&] { _track->mute_control ()->set_value (1.0, ZELT::Controllable::NoGroup); },
		  [&] { _track->mute_control ()->set_value (0.0, ZELT::Controllable::NoGroup); }, { 0.f, 0.f } },
		{ "fader switched off", [&] { _track->amp ()->deactivate (); }, [&] { _track->amp ()->activate (); },
		  expected (1.f, false, 1.f, 0.5) },
		{ "another track soloed", [&] { other->solo_control ()->set_value (1.0, ZELT::Controllable::NoGroup); },
		  [&] { other->solo_control ()->set_value (0.0, ZELT::Controllable::NoGroup); }, { 0.f, 0.f } },
		{ "solo-mute gain while another is soloed",
		  [&] {
			  // The solo-mute gain is a global setting. Its undo puts it back to 0, the value with
			  // which the plain solo case above expects silence.
			  Config->set_solo_mute_gain (half);
			  other->solo_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
		  },
		  [&] {
			  other->solo_control ()->set_value (0.0, ZELT::Controllable::NoGroup);
			  Config->set_solo_mute_gain (0.f);
		  },
		  { rest.first * half, rest.second * half } },
		{ "VCA gain",
		  [&] {
			  // The VCA's gain multiplies the track's own: about 0.5 * 0.5 = 0.25 for two times -6
			  // dB. Undo returns the VCA to 1.0 before the track leaves it, so the next case gets
			  // it neutral.
			  _track->assign (vca);
			  vca->gain_control ()->set_value (t2, ZELT::Controllable::NoGroup);
		  },
		  [&] {
			  vca->gain_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
			  _track->unassign (vca);
		  },
		  expected (1.f, false, gain * t2, 0.5) },
		{ "VCA mute",
		  [&] {
			  _track->assign (vca);
			  vca->mute_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
		  },
		  [&] {
			  vca->mute_control ()->set_value (0.0, ZELT::Controllable::NoGroup);
			  _track->unassign (vca);
		  },
		  { 0.f, 0.f } },
		{ "panner bypassed", [&] { _track->main_outs ()->panner_shell ()->set_bypassed (true); },
		  [&] { _track->main_outs ()->panner_shell ()->set_bypassed (false); }, { amplitude * gain, amplitude * gain } },
		{ "monitoring the disk", [&] { _track->monitoring_control ()->set_value (MonitorDisk, ZELT::Controllable::NoGroup); },
		  [&] { _track->monitoring_control ()->set_value (MonitorAuto, ZELT::Controllable::NoGroup); }, { 0.f, 0.f } },
		{ "auto-input off", [&] { _session->config.set_auto_input (false); }, [&] { _session->config.set_auto_input (true); },
		  { 0.f, 0.f } },
	};

	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		/* at rest */
		cycles (40);
		std::pair<float, float> p = peaks (8);
		EXPECT_FLOAT_EQ (p.first, rest.first);
		EXPECT_FLOAT_EQ (p.second, rest.second);

		/* the change: the next cycle moves to it, the one after is there */
		c.change ();
		// One cycle is allowed for the ramp and left unmeasured; the very next one must already be
		// at the new level. The tolerance is absolute since some of the levels are 0.
		cycles (1);
		p = peaks (1);
		EXPECT_NEAR (p.first, c.heard.first, 1e-6f);
		EXPECT_NEAR (p.second, c.heard.second, 1e-6f);
		/* and it stays heard */
		p = peaks (32);
		EXPECT_NEAR (p.first, c.heard.first, 1e-6f);
		EXPECT_NEAR (p.second, c.heard.second, 1e-6f);

		// Going back is a change like any other and gets the same single cycle to arrive.
		c.undo ();
		cycles (1);
		p = peaks (1);
		EXPECT_FLOAT_EQ (p.first, rest.first);
		EXPECT_FLOAT_EQ (p.second, rest.second);
	}
}

TEST_F (SteadyCycleTest, TheTransportStartingIsHeardAtOnce)
{
	/* standing, the track hears its input; rolling, its (empty) playlist */
	cycles (40);
	EXPECT_GT (peaks (8).first, 0.1f);

	_session->request_roll ();
	// The request is taken up while cycles run, and here they run only when stepped. The bound of
	// 200 makes a transport that does not start a failure, not a hang.
	for (int i = 0; i < 200 && !_session->transport_rolling (); ++i) {
		cycles (1);
	}
	ASSERT_TRUE (_session->transport_rolling ());
	cycles (1);
	// Exactly zero over 16 cycles: once the one cycle above has passed, nothing of the input may
	// be left.
	EXPECT_EQ (peaks (16).first, 0.f);

	_session->request_stop ();
	for (int i = 0; i < 200 && _session->transport_rolling (); ++i) {
		cycles (1);
	}
	ASSERT_FALSE (_session->transport_rolling ());
	cycles (4);
	EXPECT_EQ (peaks (16).first, expected (1.f, false, 1.f, 0.5).first);
}

TEST_F (SteadyCycleTest, ARollingTrackHearingItsInputIsSteadyToo)
{
	const float gain = dB_to_coefficient (-4.f);
	_track->gain_control ()->set_value (gain, ZELT::Controllable::NoGroup);
	_track->pan_azimuth_control ()->set_value (0.8, ZELT::Controllable::NoGroup);
	// Without this a rolling track would play its empty playlist, as the transport test shows;
	// asking for the input keeps the tone audible.
	_track->monitoring_control ()->set_value (MonitorInput, ZELT::Controllable::NoGroup);
	_session->request_roll ();
	for (int i = 0; i < 200 && !_session->transport_rolling (); ++i) {
		cycles (1);
	}
	ASSERT_TRUE (_session->transport_rolling ());
	cycles (4);
	const std::pair<float, float> want = expected (1.f, false, gain, 0.8);
	for (int i = 0; i < 32; ++i) {
		const std::pair<float, float> p = peaks (1);
		EXPECT_EQ (p.first, want.first) << "cycle " << i;
		EXPECT_EQ (p.second, want.second) << "cycle " << i;
	}
	/* a change while rolling is heard as well */
	_track->gain_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	// Takes in the ramp up from -4 dB to unity, so that the peak after it is the settled level.
	cycles (1);
	EXPECT_EQ (peaks (8).first, expected (1.f, false, 1.f, 0.8).first);
}

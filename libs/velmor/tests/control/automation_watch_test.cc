#include "fixture.h"

#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/control/automation_watch.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/pannable.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/send.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"

#include <chrono>
#include <shared_mutex>
#include <thread>
#include <vector>

using namespace VELMOR;

/* The automation watcher: the controls that write their automation are
 * sampled every "automation-interval-msecs" while the transport rolls, each
 * writing the value it holds into its list, whatever owns the control. */
class AutomationWatchTest : public EngineTest
{
protected:
	void SetUp () override
	{
		EngineTest::SetUp ();
		_interval = Config->get_automation_interval_msecs ();
		Config->set_automation_interval_msecs (40);
		new_session ("watch");
		AudioTrackList tl = _session->new_audio_track (1, 2, nullptr, 2, "A", PresentationInfo::max_order);
		ASSERT_EQ (tl.size (), 2u);
		_track = tl.front ();
		_other = tl.back ();
	}

	void TearDown () override
	{
		Config->set_automation_interval_msecs (_interval);
		EngineTest::TearDown ();
	}

	void roll ()
	{
		_session->request_locate (0, false, MustRoll);
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_rolling () && _session->transport_sample () > 0; }, 10000));
	}

	/* stopped, and the stop's work on the lists done (by the butler) */
	void stop (std::vector<std::shared_ptr<AutomationControl>> const& cs)
	{
		_session->request_stop ();
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_stopped (); }, 10000));
		ASSERT_TRUE (VelmorTest::wait_for ([&] () {
			for (auto const& c : cs) {
				if (c->alist ()->in_write_pass ()) {
					return false;
				}
			}
			return true;
		}, 10000)) << "the stop did not end the write passes";
	}

	/* the points of the list: during a pass, one more for each value written
	 * (a pass keeps them all until it ends) */
	static uint64_t edits (std::shared_ptr<AutomationControl> const& c)
	{
		std::shared_lock<std::shared_mutex> lm (c->alist ()->lock ());
		return c->alist ()->size ();
	}

	/* how often each control's list was written during `ms` (and how long that was) */
	std::vector<uint64_t> writes_over (std::vector<std::shared_ptr<AutomationControl>> const& cs, int ms, double& elapsed_ms)
	{
		std::vector<uint64_t> before;
		for (auto const& c : cs) {
			before.push_back (edits (c));
		}
		const auto t0 = std::chrono::steady_clock::now ();
		std::this_thread::sleep_for (std::chrono::milliseconds (ms));
		std::vector<uint64_t> r;
		for (size_t i = 0; i < cs.size (); ++i) {
			r.push_back (edits (cs[i]) - before[i]);
		}
		elapsed_ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now () - t0).count ();
		return r;
	}

	uint64_t writes_over (std::shared_ptr<AutomationControl> const& c, int ms)
	{
		double elapsed;
		return writes_over (std::vector<std::shared_ptr<AutomationControl>> { c }, ms, elapsed).front ();
	}

	float _interval = 30.f;
	std::shared_ptr<AudioTrack> _track;
	std::shared_ptr<AudioTrack> _other;
};

/* A route's own control, its pannable's, a send's level and a VCA's master
 * gain, each in Write and held still: sampled at the interval while the
 * transport rolls (their values written along the roll), never while it stands. */
TEST_F (AutomationWatchTest, EveryKindOfControlInWriteIsSampledWhileRollingAndOnlyThen)
{
	RouteList busses = _session->new_audio_route (2, 2, nullptr, 1, "FX", PresentationInfo::AudioBus, PresentationInfo::max_order);
	ASSERT_EQ (busses.size (), 1u);
	ASSERT_EQ (_track->add_aux_send (busses.front (), std::shared_ptr<Processor> ()), 0);
	std::shared_ptr<InternalSend> send = _track->internal_send_for (busses.front ());
	ASSERT_TRUE (send);
	VCAList vcas = _session->vca_manager ().create_vca (1);
	ASSERT_EQ (vcas.size (), 1u);

	struct Kind {
		const char* what;
		std::shared_ptr<AutomationControl> control;
		double value;
	} const kinds[] = {
		{ "the track's gain", _track->gain_control (), 0.5 },
		{ "the track's pan", _track->pannable ()->pan_azimuth_control, 0.25 },
		{ "the send's level", send->gain_control (), 0.7 },
		{ "the VCA's gain", vcas.front ()->gain_control (), 0.6 },
	};
	std::vector<std::shared_ptr<AutomationControl>> cs;
	for (Kind const& k : kinds) {
		ASSERT_TRUE (k.control && k.control->alist ()) << k.what;
		k.control->set_value (k.value, ZELT::Controllable::NoGroup);
		k.control->set_automation_state (Write);
		EXPECT_TRUE (AutomationWatch::instance ()->watching (k.control)) << k.what;
		cs.push_back (k.control);
	}

	double elapsed = 0;
	std::vector<uint64_t> standing = writes_over (cs, 300, elapsed);
	for (size_t i = 0; i < cs.size (); ++i) {
		EXPECT_EQ (standing[i], 0u) << kinds[i].what << " was written while the transport stood";
	}

	ASSERT_NO_FATAL_FAILURE (roll ());
	const samplepos_t began = _session->transport_sample ();
	std::vector<uint64_t> rolling = writes_over (cs, 800, elapsed);
	const samplepos_t ended = _session->transport_sample ();
	for (size_t i = 0; i < cs.size (); ++i) {
		SCOPED_TRACE (kinds[i].what);
		/* one each 40 ms: about 20 (fewer when the machine is busy), never more
		 * than the interval allows */
		EXPECT_GE (rolling[i], 4u);
		EXPECT_LE (rolling[i], (uint64_t) (elapsed / 40.0) + 2);
	}
	ASSERT_NO_FATAL_FAILURE (stop (cs));

	for (size_t i = 0; i < cs.size (); ++i) {
		SCOPED_TRACE (kinds[i].what);
		EXPECT_NEAR (cs[i]->alist ()->eval (Temporal::timepos_t ((began + ended) / 2)), kinds[i].value, 1e-3);
	}
	standing = writes_over (cs, 300, elapsed);
	for (size_t i = 0; i < cs.size (); ++i) {
		EXPECT_EQ (standing[i], 0u) << kinds[i].what << " was written after the stop";
	}
}

/* In Touch a control (here the track's pan) is sampled only while it is held. */
TEST_F (AutomationWatchTest, ATouchedControlIsSampledOnlyWhileHeld)
{
	std::shared_ptr<AutomationControl> pan = _track->pannable ()->pan_azimuth_control;
	pan->set_automation_state (Touch);
	EXPECT_FALSE (AutomationWatch::instance ()->watching (pan));
	ASSERT_NO_FATAL_FAILURE (roll ());
	EXPECT_EQ (writes_over (pan, 300), 0u) << "sampled before it was touched";

	pan->start_touch (Temporal::timepos_t (_session->transport_sample ()));
	EXPECT_TRUE (AutomationWatch::instance ()->watching (pan));
	EXPECT_GE (writes_over (pan, 600), 4u) << "not sampled while held";

	pan->stop_touch (Temporal::timepos_t (_session->transport_sample ()));
	EXPECT_FALSE (AutomationWatch::instance ()->watching (pan));
	EXPECT_EQ (writes_over (pan, 300), 0u) << "sampled after it was let go";
	ASSERT_NO_FATAL_FAILURE (stop ({ pan }));
}

/* A control taken out of the set, or one whose route is removed, is not
 * written again, while the others go on. */
TEST_F (AutomationWatchTest, AControlRemovedOrOfARemovedRouteIsNotSampledAfter)
{
	std::shared_ptr<AutomationControl> pan = _track->pannable ()->pan_azimuth_control;
	std::shared_ptr<AutomationControl> gain = _track->gain_control ();
	std::shared_ptr<AutomationControl> gone = _other->gain_control ();
	for (auto const& c : { pan, gain, gone }) {
		c->set_automation_state (Write);
	}
	ASSERT_NO_FATAL_FAILURE (roll ());
	double elapsed;
	std::vector<uint64_t> w = writes_over ({ pan, gain, gone }, 400, elapsed);
	for (uint64_t n : w) {
		ASSERT_GE (n, 2u);
	}

	AutomationWatch::instance ()->remove_automation_watch (pan);
	EXPECT_FALSE (AutomationWatch::instance ()->watching (pan));
	_session->remove_route (_other);
	EXPECT_FALSE (AutomationWatch::instance ()->watching (gone));
	w = writes_over ({ pan, gain, gone }, 400, elapsed);
	EXPECT_EQ (w[0], 0u) << "the control taken out was written";
	EXPECT_GE (w[1], 2u) << "the control left in was not";
	EXPECT_EQ (w[2], 0u) << "the removed route's control was written";
	ASSERT_NO_FATAL_FAILURE (stop ({ gain }));
}

/* Unbound, the watcher holds nothing of the session and samples nothing of
 * it; bound again, it finds the controls that write; a session deleted while
 * bound lets go of the watcher, which then serves the next session alone. */
TEST_F (AutomationWatchTest, NothingOfASessionIsHeldOrSampledOnceItIsUnboundOrGone)
{
	AutomationWatch* watch = AutomationWatch::instance ();
	std::shared_ptr<AutomationControl> gain = _track->gain_control ();
	gain->set_automation_state (Write);
	ASSERT_NO_FATAL_FAILURE (roll ());
	ASSERT_GE (writes_over (gain, 300), 2u);

	watch->set_session (nullptr);
	EXPECT_EQ (watch->session (), nullptr);
	EXPECT_EQ (watch->n_watched (), 0u);
	EXPECT_EQ (writes_over (gain, 300), 0u) << "sampled while no session is bound";
	/* a control set to write meanwhile is not taken */
	_other->gain_control ()->set_automation_state (Write);
	EXPECT_EQ (watch->n_watched (), 0u);

	/* bound again: both writing controls are found */
	watch->set_session (_session.get ());
	EXPECT_TRUE (watch->watching (gain));
	EXPECT_TRUE (watch->watching (_other->gain_control ()));
	EXPECT_GE (writes_over (gain, 300), 2u);

	/* the session goes while bound and rolling */
	std::weak_ptr<AutomationControl> held = gain;
	gain.reset ();
	_track.reset ();
	_other.reset ();
	_session.reset ();
	EXPECT_EQ (watch->session (), nullptr);
	EXPECT_EQ (watch->n_watched (), 0u);
	EXPECT_TRUE (held.expired ()) << "the watcher kept a control of the deleted session";

	/* the next session's rounds find nothing of the old one */
	new_session ("next");
	AudioTrackList tl = _session->new_audio_track (1, 2, nullptr, 1, "B", PresentationInfo::max_order);
	ASSERT_EQ (tl.size (), 1u);
	std::shared_ptr<AutomationControl> next = tl.front ()->gain_control ();
	next->set_automation_state (Write);
	EXPECT_EQ (watch->n_watched (), 1u);
	ASSERT_NO_FATAL_FAILURE (roll ());
	EXPECT_GE (writes_over (next, 300), 2u);
	ASSERT_NO_FATAL_FAILURE (stop ({ next }));
}

/* A new interval is kept from the next sample on (here by the track's pan). */
TEST_F (AutomationWatchTest, AChangedIntervalTakesEffectAtTheNextSample)
{
	std::shared_ptr<AutomationControl> pan = _track->pannable ()->pan_azimuth_control;
	pan->set_automation_state (Write);
	Config->set_automation_interval_msecs (20);
	ASSERT_NO_FATAL_FAILURE (roll ());
	EXPECT_GE (writes_over (pan, 500), 6u);

	Config->set_automation_interval_msecs (250);
	/* (a sample already due at the old interval may still come) */
	std::this_thread::sleep_for (std::chrono::milliseconds (30));
	double elapsed;
	const uint64_t slow = writes_over (std::vector<std::shared_ptr<AutomationControl>> { pan }, 1000, elapsed).front ();
	EXPECT_GE (slow, 1u);
	EXPECT_LE (slow, (uint64_t) (elapsed / 250.0) + 2);
	ASSERT_NO_FATAL_FAILURE (stop ({ pan }));
}

/* A send that pans on its own, its pan lane in Write when the watcher is
 * bound to the session (as the program binds one it opens): the lane is
 * sampled as the transport rolls without being touched first, and the stop
 * ends its pass and turns it to Touch as it does the route's own pan lane. */
TEST_F (AutomationWatchTest, ASendsOwnPanLaneInWriteAtBindingIsSampledAndEndedAtTheStop)
{
	RouteList busses = _session->new_audio_route (2, 2, nullptr, 1, "FX", PresentationInfo::AudioBus, PresentationInfo::max_order);
	ASSERT_EQ (busses.size (), 1u);
	ASSERT_EQ (_track->add_aux_send (busses.front (), std::shared_ptr<Processor> ()), 0);
	std::shared_ptr<InternalSend> send = _track->internal_send_for (busses.front ());
	ASSERT_TRUE (send);
	send->set_panner_linked_to_route (false);
	ASSERT_FALSE (send->panner_linked_to_route ());
	std::shared_ptr<Pannable> own = send->panner_shell ()->unlinked_pannable ();
	ASSERT_TRUE (own);
	ASSERT_NE (own, _track->pannable ());

	struct Lane {
		const char* what;
		std::shared_ptr<AutomationControl> control;
		double value;
	} const lanes[] = {
		{ "the send's own pan", own->pan_azimuth_control, 0.2 },
		{ "the track's pan", _track->pannable ()->pan_azimuth_control, 0.8 },
	};
	AutomationWatch* watch = AutomationWatch::instance ();
	watch->set_session (nullptr);
	std::vector<std::shared_ptr<AutomationControl>> cs;
	for (Lane const& l : lanes) {
		l.control->set_value (l.value, ZELT::Controllable::NoGroup);
		l.control->set_automation_state (Write);
		cs.push_back (l.control);
	}
	watch->set_session (_session.get ());
	for (Lane const& l : lanes) {
		EXPECT_TRUE (watch->watching (l.control)) << l.what << " was not found at binding";
	}

	ASSERT_NO_FATAL_FAILURE (roll ());
	const samplepos_t began = _session->transport_sample ();
	double elapsed = 0;
	std::vector<uint64_t> rolling = writes_over (cs, 600, elapsed);
	const samplepos_t ended = _session->transport_sample ();
	for (size_t i = 0; i < cs.size (); ++i) {
		SCOPED_TRACE (lanes[i].what);
		EXPECT_GE (rolling[i], 3u) << "not sampled while rolling";
	}
	ASSERT_NO_FATAL_FAILURE (stop (cs));
	for (size_t i = 0; i < cs.size (); ++i) {
		SCOPED_TRACE (lanes[i].what);
		EXPECT_EQ (cs[i]->automation_state (), Touch) << "the stop left the lane in Write";
		EXPECT_FALSE (watch->watching (cs[i])) << "still sampled after the stop";
		EXPECT_NEAR (cs[i]->alist ()->eval (Temporal::timepos_t ((began + ended) / 2)), lanes[i].value, 1e-3);
	}
}

#include "fixture.h"

#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/mixer/track.h"
#include "velmor/util/utils.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/send.h"
#include "velmor/mixer/io.h"
#include "velmor/config/rc_configuration.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <shared_mutex>

using namespace VELMOR;

/* Automation states over a track's gain: play follows the list (and refuses the user's
 * values), write records while rolling, touch records only while touched, latch keeps
 * recording after the release until the transport stops. */
class AutomationTest : public EngineTest
{
protected:
	void SetUp () override
	{
		EngineTest::SetUp ();
		new_session ("automation");
		AudioTrackList tl = _session->new_audio_track (1, 2, nullptr, 1, "A", PresentationInfo::max_order);
		ASSERT_EQ (tl.size (), 1u);
		_gain = tl.front ()->gain_control ();
		ASSERT_TRUE (_gain && _gain->alist ());
	}

	void roll_from (samplepos_t pos)
	{
		_session->request_locate (pos, false, MustRoll);
		/* (the roll waits for the butler's refill after the locate, which a loaded machine gives late) */
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_rolling () && _session->transport_sample () >= pos; }, 10000));
	}

	void stop ()
	{
		_session->request_stop ();
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_stopped (); }, 10000));
		run_cycles (4);
		/* what the stop does to the gain's list (the write pass ends, a write
		 * turns into touch, a latch lets go) is done by the session's butler
		 * after the process thread stopped: a starved butler does it later */
		ASSERT_TRUE (VelmorTest::wait_for ([&] () {
			std::shared_ptr<AutomationList> l = _gain->alist ();
			const AutoState as = l->automation_state ();
			return !l->in_write_pass () && as != Write && !(as == Latch && _gain->touching ());
		}, 10000)) << "the stop's work on the gain's automation was not done";
	}

	bool wait_past (samplepos_t pos)
	{
		return VelmorTest::wait_for ([&] () { return _session->transport_sample () > pos; }, 5000);
	}

	/* what is heard lags the transport by the output's latency */
	void hear_late_by (samplecnt_t latency)
	{
		_dummy->set_systemic_output_latency (latency);
		_session->update_latency_compensation ();
	}

	/* the recorded value of the list at a position */
	double at (samplepos_t pos) { return _gain->alist ()->eval (Temporal::timepos_t (pos)); }

	std::shared_ptr<AutomationControl> _gain;
};

TEST_F (AutomationTest, PlayFollowsTheListAndRefusesTheUser)
{
	std::shared_ptr<AutomationList> l = _gain->alist ();
	l->add (Temporal::timepos_t (0), 1.0);
	l->add (Temporal::timepos_t (12000), 1.0);
	l->add (Temporal::timepos_t (12001), 0.25);
	_gain->set_automation_state (Play);
	EXPECT_EQ (_gain->automation_state (), Play);
	EXPECT_NEAR (_gain->get_value (), 1.0, 1e-6);

	roll_from (0);
	ASSERT_TRUE (wait_past (24000));
	EXPECT_NEAR (_gain->get_value (), 0.25, 1e-3);
	/* the user's value is not taken while the list plays */
	_gain->set_value (0.5, ZELT::Controllable::NoGroup);
	run_cycles (2);
	EXPECT_NEAR (_gain->get_value (), 0.25, 1e-3);
	stop ();
	/* back to the start: the value follows */
	_session->request_locate (0, false, MustStop);
	run_cycles (8);
	roll_from (0);
	run_cycles (2);
	EXPECT_NEAR (_gain->get_value (), 1.0, 1e-3);
	stop ();

	/* off: the user's value again */
	_gain->set_automation_state (Off);
	_gain->set_value (0.5, ZELT::Controllable::NoGroup);
	EXPECT_NEAR (_gain->get_value (), 0.5, 1e-6);
}

TEST_F (AutomationTest, WriteRecordsWhileRollingAndThenTouches)
{
	_gain->set_value (0.5, ZELT::Controllable::NoGroup);
	_gain->set_automation_state (Write);
	roll_from (0);
	ASSERT_TRUE (wait_past (9600));
	_gain->set_value (0.8, ZELT::Controllable::NoGroup);
	const samplepos_t changed_at = _session->transport_sample ();
	ASSERT_TRUE (wait_past (changed_at + 9600));
	stop ();
	std::shared_ptr<AutomationList> l = _gain->alist ();
	EXPECT_FALSE (l->empty ());
	EXPECT_NEAR (at (0), 0.5, 1e-3);
	EXPECT_NEAR (at (changed_at + 4800), 0.8, 1e-3);
	/* a write pass ends in touch mode, so that the next roll plays what was written */
	EXPECT_EQ (_gain->automation_state (), Touch);
}

/* A write pass that begins with the roll begins where what is heard is, as
 * its values are written: the old line keeps its course up to there. */
TEST_F (AutomationTest, AWritePassKeepsTheOldLineUpToWhereItBegan)
{
	hear_late_by (24000);
	std::shared_ptr<AutomationList> l = _gain->alist ();
	l->add (Temporal::timepos_t (0), 0.25, false, false);
	l->add (Temporal::timepos_t (480000), 1.0, false, false);
	const AutomationList old (*l);
	_gain->set_automation_state (Write);
	roll_from (96000);
	ASSERT_LT (_session->audible_sample () + 20000, _session->transport_sample ()) << "no output latency";
	/* (heard when the roll began) */
	const samplepos_t began = 96000 - 24000;
	_gain->set_value (0.125, ZELT::Controllable::NoGroup);
	const samplepos_t set_at = _session->audible_sample ();
	ASSERT_TRUE (wait_past (_session->transport_sample () + 9600));
	stop ();
	for (samplepos_t p = 2400; p + 2400 < began; p += 2400) {
		ASSERT_NEAR (at (p), old.eval (Temporal::timepos_t (p)), 1e-3) << "at " << p << ", the pass began at " << began;
	}
	EXPECT_NEAR (at (set_at + 4800), 0.125, 1e-3);
}

/* The butler begins a roll's write passes some time after the roll began (a
 * loaded machine gives it late): a value set meanwhile is the pass's first,
 * and the old line does not come back after it. Here the butler is held in
 * its announcement of a locate while the roll begins and the value is set. */
TEST_F (AutomationTest, AValueSetBeforeTheButlerBeginsThePassIsWrittenByIt)
{
	hear_late_by (24000);
	std::shared_ptr<AutomationList> l = _gain->alist ();
	l->add (Temporal::timepos_t (0), 0.25, false, false);
	l->add (Temporal::timepos_t (480000), 1.0, false, false);
	const AutomationList old (*l);
	_gain->set_automation_state (Write);

	std::mutex m;
	std::condition_variable cv;
	bool hold = true, held = false;
	ZELT::ScopedConnection c;
	_session->Located.connect_same_thread (c, [&] () {
		std::unique_lock<std::mutex> lm (m);
		held = true;
		cv.notify_all ();
		cv.wait (lm, [&] () { return !hold; });
	});
	auto let_go = [&] () {
		std::lock_guard<std::mutex> lm (m);
		hold = false;
		cv.notify_all ();
	};
	/* (the butler is let go however the test ends) */
	std::shared_ptr<void> guard (nullptr, [&] (void*) { let_go (); });

	_session->request_locate (96000, false, MustStop);
	{
		std::unique_lock<std::mutex> lm (m);
		ASSERT_TRUE (cv.wait_for (lm, std::chrono::seconds (10), [&] () { return held; })) << "the butler did not announce the locate";
	}
	_session->request_roll ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_rolling () && _session->transport_sample () >= 96000; }, 10000));
	ASSERT_LT (_session->audible_sample () + 20000, _session->transport_sample ()) << "no output latency";
	const samplepos_t began = 96000 - 24000;
	_gain->set_value (0.125, ZELT::Controllable::NoGroup);
	const samplepos_t set_at = _session->audible_sample ();
	/* the butler begins its work well after the value was set */
	ASSERT_TRUE (wait_past (_session->transport_sample () + 9600));
	let_go ();
	ASSERT_TRUE (wait_past (_session->transport_sample () + 9600));
	stop ();
	for (samplepos_t p = 2400; p + 2400 < began; p += 2400) {
		ASSERT_NEAR (at (p), old.eval (Temporal::timepos_t (p)), 1e-3) << "at " << p << ", the pass began at " << began;
	}
	/* (what was heard while the butler was held) */
	for (samplepos_t p = set_at + 2400; p <= set_at + 9600; p += 2400) {
		EXPECT_NEAR (at (p), 0.125, 1e-3) << "at " << p << ", the value was set at " << set_at;
	}
}

TEST_F (AutomationTest, TouchRecordsOnlyWhileTouchedLatchUntilStop)
{
	std::shared_ptr<AutomationList> l = _gain->alist ();
	_gain->set_value (1.0, ZELT::Controllable::NoGroup);
	_gain->set_automation_state (Touch);
	roll_from (0);
	/* untouched: nothing is written */
	_gain->set_value (0.9, ZELT::Controllable::NoGroup);
	run_cycles (4);
	EXPECT_TRUE (l->empty ());

	ASSERT_TRUE (wait_past (4800));
	_gain->start_touch (Temporal::timepos_t (_session->audible_sample ()));
	_gain->set_value (0.3, ZELT::Controllable::NoGroup);
	const samplepos_t t0 = _session->transport_sample ();
	ASSERT_TRUE (wait_past (t0 + 4800));
	_gain->stop_touch (Temporal::timepos_t (_session->audible_sample ()));
	EXPECT_FALSE (_gain->touching ());
	EXPECT_FALSE (l->empty ());
	stop ();
	EXPECT_NEAR (at (t0 + 2400), 0.3, 1e-3);

	/* latch: the release does not end the pass, the stop does */
	_gain->set_automation_state (Latch);
	roll_from (96000);
	_gain->start_touch (Temporal::timepos_t (_session->audible_sample ()));
	_gain->set_value (0.6, ZELT::Controllable::NoGroup);
	_gain->stop_touch (Temporal::timepos_t (_session->audible_sample ()));
	EXPECT_TRUE (_gain->touching ());
	const samplepos_t t1 = _session->transport_sample ();
	ASSERT_TRUE (wait_past (t1 + 9600));
	stop ();
	EXPECT_FALSE (_gain->touching ());
	EXPECT_NEAR (at (t1 + 4800), 0.6, 1e-3);
	/* released: the list plays again and writes nothing more */
	EXPECT_FALSE (_gain->alist ()->touching ());
	EXPECT_TRUE (_gain->automation_playback ());
	EXPECT_FALSE (_gain->automation_write ());
}

/* Everything a touch writes is on one clock, whatever position the caller
 * has at hand. With the output's latency, what is heard lags the transport:
 * a fader that starts its touch at the transport's position must not put the
 * value at the touch's start after the values it writes while held. */
TEST_F (AutomationTest, ATouchStartsItsLineBeforeTheValuesWrittenDuringIt)
{
	hear_late_by (24000);
	std::shared_ptr<AutomationList> l = _gain->alist ();
	_gain->set_value (0.25, ZELT::Controllable::NoGroup);
	_gain->set_automation_state (Touch);
	roll_from (0);
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->audible_sample () + 20000 < _session->transport_sample (); }, 5000))
	        << "no output latency: the transport and what is heard are on the same position";

	_gain->start_touch (Temporal::timepos_t (_session->transport_sample ()));
	for (double v : { 0.5, 0.75, 1.0 }) {
		run_cycles (4);
		_gain->set_value (v, ZELT::Controllable::NoGroup);
	}
	run_cycles (4);
	/* still held: the line so far, start first, then rising with the values set */
	std::vector<std::pair<int64_t, double>> line;
	{
		std::shared_lock<std::shared_mutex> lm (l->lock ());
		for (auto const* e : l->events ()) {
			line.emplace_back (e->when.val (), e->value);
		}
	}
	_gain->stop_touch (Temporal::timepos_t (_session->transport_sample ()));
	stop ();
	ASSERT_GE (line.size (), 4u);
	EXPECT_NEAR (line.front ().second, 0.25, 1e-6) << "the line does not start with the value at the touch";
	for (size_t i = 1; i < line.size (); ++i) {
		EXPECT_GE (line[i].second, line[i - 1].second) << "point " << i << " of " << line.size () << " falls back";
	}
	EXPECT_NEAR (line.back ().second, 1.0, 1e-6) << "the last value set is not the last written";
}

/* Let go in Touch, the line goes back at once to its old course (Touch writes
 * only while held); on a lane that was empty before the touch, to the value
 * the control had when the touch began. Before the touch the line keeps its
 * old course too. The fader starts and ends its touch at the transport's
 * position, which runs ahead of what is heard. */
TEST_F (AutomationTest, ATouchLetGoReturnsTheLineToItsOldCourse)
{
	hear_late_by (24000);
	struct Case {
		char const* lane;
		std::vector<std::pair<samplepos_t, double>> old_line;
	};
	const Case cases[] = {
		{ "empty", {} },
		{ "rising on after the pass", { { 0, 0.25 }, { 144000, 1.0 }, { 480000, 1.0 } } },
		{ "ending before the pass", { { 0, 0.25 }, { 4800, 0.5 } } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.lane);
		std::shared_ptr<AutomationList> l = _gain->alist ();
		_gain->set_automation_state (Off);
		l->clear ();
		for (auto const& p : c.old_line) {
			l->add (Temporal::timepos_t (p.first), p.second, false, false);
		}
		const AutomationList old (*l);
		_gain->set_value (0.25, ZELT::Controllable::NoGroup);
		_gain->set_automation_state (Touch);
		roll_from (0);
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->audible_sample () > 24000; }, 5000));

		const double before = _gain->get_value ();
		const samplepos_t touched = _session->audible_sample ();
		_gain->start_touch (Temporal::timepos_t (_session->transport_sample ()));
		_gain->set_value (0.125, ZELT::Controllable::NoGroup);
		const samplepos_t held = _session->audible_sample ();
		ASSERT_TRUE (wait_past (_session->transport_sample () + 9600));
		_gain->stop_touch (Temporal::timepos_t (_session->transport_sample ()));
		const samplepos_t let_go = _session->audible_sample ();
		ASSERT_TRUE (wait_past (let_go + 48000));
		if (c.old_line.size () != 3) {
			/* the control plays the line again: its value is back */
			EXPECT_NEAR (_gain->get_value (), before, 1e-3) << "the control holds the value it was let go at";
		}
		stop ();

		EXPECT_NEAR (at (held + 2400), 0.125, 1e-3) << "the touch was not written";
		for (samplepos_t p = 2400; p + 2400 < touched; p += 2400) {
			const double expected = c.old_line.empty () ? before : old.eval (Temporal::timepos_t (p));
			if (std::fabs (at (p) - expected) > 1e-3) {
				ADD_FAILURE () << "at " << p << ", touched at " << touched << ": the line before the touch holds " << at (p) << ", its old course " << expected;
				break;
			}
		}
		for (samplepos_t p = let_go + 2400; p < 240000; p += 2400) {
			const double expected = c.old_line.empty () ? before : old.eval (Temporal::timepos_t (p));
			if (std::fabs (at (p) - expected) > 1e-3) {
				ADD_FAILURE () << "at " << p << ", let go at " << let_go << ": the line holds " << at (p) << ", its old course " << expected;
				break;
			}
		}
		_session->request_locate (0, false, MustStop);
		run_cycles (8);
	}
}

/* Two writers put a touched control's value into its list: the thread that sets it and
 * the session, which goes on writing it as the transport rolls. The list holds the values
 * in the order they were set: ever larger values give a line that never falls (once the
 * session wrote a value at a position read before the user's newer one, and the line
 * fell back). */
TEST_F (AutomationTest, ValuesSetWhileTouchedAreWrittenInTheOrderTheyWereSet)
{
	std::shared_ptr<AutomationList> l = _gain->alist ();
	double v = 0.01;
	_gain->set_value (v, ZELT::Controllable::NoGroup);
	_gain->set_automation_state (Touch);
	roll_from (0);
	_gain->start_touch (Temporal::timepos_t (_session->audible_sample ()));
	/* as fast as they can be set, for a quarter of a second of rolling */
	const samplepos_t from = _session->transport_sample ();
	const auto give_up = std::chrono::steady_clock::now () + std::chrono::seconds (20);
	int sets = 0;
	while (_session->transport_sample () < from + 12000 && std::chrono::steady_clock::now () < give_up && sets < 200000) {
		v += 5e-6;
		_gain->set_value (v, ZELT::Controllable::NoGroup);
		++sets;
	}
	ASSERT_GE (_session->transport_sample (), from + 12000) << "the transport did not roll on";
	_gain->stop_touch (Temporal::timepos_t (_session->audible_sample ()));
	stop ();

	std::shared_lock<std::shared_mutex> lm (l->lock ());
	ASSERT_GT (l->size (), 3u);
	/* (the last point is where the line goes back once let go, to the value at the touch) */
	EXPECT_NEAR (l->events ().back ()->value, 0.01, 1e-6);
	double last = 0;
	int64_t last_when = 0;
	for (auto e = l->events ().begin (); std::next (e) != l->events ().end (); ++e) {
		ASSERT_GE ((*e)->when.val (), last_when) << "the points are not in time order";
		ASSERT_GE ((*e)->value, last) << "the line falls back at " << (*e)->when.samples () << " from " << last << " to " << (*e)->value;
		last = (*e)->value;
		last_when = (*e)->when.val ();
	}
	EXPECT_NEAR (last, v, 1e-3) << "the last value set is not the last written";
}

/* Values played from automation change on the process thread, but their `Changed` is
 * announced elsewhere (listeners lock and draw): every control that moved is announced,
 * once per delivery however many cycles moved it, with its current value. */
TEST_F (AutomationTest, PlaybackAnnouncesChangesOffTheProcessThread)
{
	std::shared_ptr<Route> r;
	for (auto const& x : *_session->get_routes ()) {
		if (x->gain_control () == _gain) {
			r = x;
		}
	}
	ASSERT_TRUE (r);
	struct Watched {
		char const* what;
		std::shared_ptr<AutomationControl> control;
		double start, end;
		std::atomic<int> changes { 0 };
		std::atomic<int> on_process_thread { 0 };
		std::atomic<double> last_seen { -1 };
		ZELT::ScopedConnection c;
	};
	Watched w[3];
	w[0].what = "fader";
	w[0].control = _gain;
	w[0].start = 1.0, w[0].end = 0.25;
	w[1].what = "mute (its own playback)";
	w[1].control = r->mute_control ();
	w[1].start = 0.0, w[1].end = 1.0;
	w[2].what = "pan (on the pannable)";
	w[2].control = r->pan_azimuth_control ();
	w[2].start = 0.5, w[2].end = 0.0;
	for (auto& x : w) {
		ASSERT_TRUE (x.control && x.control->alist ()) << x.what;
		std::shared_ptr<AutomationList> l = x.control->alist ();
		l->add (Temporal::timepos_t (0), x.start);
		l->add (Temporal::timepos_t (12000), x.start);
		l->add (Temporal::timepos_t (12001), x.end);
		x.control->set_automation_state (Play);
		x.control->Changed.connect_same_thread (x.c, [&x, this] (bool, ZELT::Controllable::GroupControlDisposition) {
			++x.changes;
			if (_engine->in_process_thread ()) {
				++x.on_process_thread;
			}
			x.last_seen = x.control->get_value ();
		});
	}

	roll_from (0);
	ASSERT_TRUE (wait_past (24000));
	/* the butler announces them while the transport rolls */
	for (auto& x : w) {
		EXPECT_TRUE (VelmorTest::wait_for ([&x] () { return x.changes > 0; }, 3000)) << x.what;
	}
	stop ();
	/* whatever the butler announced meanwhile, one more delivery finds nothing new */
	_session->deliver_automation_changes ();
	for (auto& x : w) {
		const int n = x.changes;
		_session->deliver_automation_changes ();
		EXPECT_EQ (x.changes, n) << x.what << ": a change is announced once";
		EXPECT_GE (n, 1) << x.what << ": the played change was announced";
		EXPECT_EQ (x.on_process_thread, 0) << x.what;
		EXPECT_NEAR (x.control->get_value (), x.end, 1e-3) << x.what;
		EXPECT_NEAR (x.last_seen, x.end, 1e-3) << x.what << ": listeners see the played value";
		EXPECT_FALSE (x.control->automation_change_pending ()) << x.what;
	}
}

/* Mute and solo played from automation act like the buttons: the route's own output
 * and the session's solo state follow and listeners hear a change of the control
 * itself; but playing is no edit, so the session stays clean. A list steps 0 -> 1 at
 * 12000 and back at 60000. */
class MuteSoloAutomationTest : public AutomationTest
{
protected:
	void SetUp () override
	{
		AutomationTest::SetUp ();
		_dummy->set_generator (0, DummyBackend::SineWave, 1000.f, 0.5f);
		for (auto const& x : *_session->get_routes ()) {
			if (x->gain_control () == _gain) {
				_track = x;
			}
		}
		ASSERT_TRUE (_track);
		ASSERT_TRUE (_track->input ()->connected_to ("system:capture_1"));
		hear_input (_track);
	}

	/* rolling, a track would play its (empty) playlist */
	static void hear_input (std::shared_ptr<Route> r)
	{
		ASSERT_TRUE (r->monitoring_control ());
		r->monitoring_control ()->set_value (MonitorInput, ZELT::Controllable::NoGroup);
	}

	static void step_list (std::shared_ptr<AutomationControl> c)
	{
		std::shared_ptr<AutomationList> l = c->alist ();
		l->add (Temporal::timepos_t (0), 0.0);
		l->add (Temporal::timepos_t (12000), 0.0);
		l->add (Temporal::timepos_t (12001), 1.0);
		l->add (Temporal::timepos_t (60000), 1.0);
		l->add (Temporal::timepos_t (60001), 0.0);
		c->set_automation_state (Play);
	}

	struct Seen {
		std::atomic<int> from_self { 0 };
		std::atomic<int> others { 0 };
		ZELT::ScopedConnection c;
	};
	static void watch (std::shared_ptr<AutomationControl> c, Seen& s)
	{
		c->Changed.connect_same_thread (s.c, [&s] (bool from_self, ZELT::Controllable::GroupControlDisposition) {
			++(from_self ? s.from_self : s.others);
		});
	}

	const float centre = 0.5f * (float) M_SQRT1_2;
	std::shared_ptr<Route> _track;
};

TEST_F (MuteSoloAutomationTest, PlayedMuteActsLikeThePress)
{
	std::shared_ptr<MuteControl> m = std::dynamic_pointer_cast<MuteControl> (_track->mute_control ());
	ASSERT_TRUE (m);
	step_list (m);
	Seen seen;
	watch (m, seen);
	_session->set_clean ();
	EXPECT_NEAR (settled_peak (0), centre, 0.01f);

	roll_from (0);
	ASSERT_TRUE (wait_past (24000));
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return seen.from_self > 0; }, 3000)) << "the mute itself changed";
	EXPECT_TRUE (m->muted_by_self ());
	EXPECT_TRUE (_track->muted ());
	EXPECT_LT (settled_peak (0, 2, 4), 1e-6f);
	EXPECT_FALSE (_session->dirty ()) << "playing automation is no edit";

	const int presses = seen.from_self;
	ASSERT_TRUE (wait_past (72000));
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return seen.from_self > presses; }, 3000));
	EXPECT_FALSE (m->muted ());
	EXPECT_NEAR (settled_peak (0, 2, 4), centre, 0.01f);
	stop ();
}

/* A soloed route silences the others, keeps what it feeds audible (soloed by upstream)
 * and, in listen mode, is heard on the monitor bus instead: the same from automation. */
TEST_F (MuteSoloAutomationTest, PlayedSoloActsLikeThePress)
{
	struct Case {
		char const* what;
		bool listen;
	} const cases[] = {
		{ "solo", false },
		{ "listen", true },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		if (c.listen) {
			Config->set_solo_control_is_listen_control (true);
			_session->add_monitor_section ();
			ASSERT_TRUE (_session->monitor_out ());
		}
		/* a second track on the same input and a bus the first one sends to */
		AudioTrackList tl = _session->new_audio_track (1, 2, nullptr, 1, std::string ("Other ") + c.what, PresentationInfo::max_order);
		ASSERT_EQ (tl.size (), 1u);
		std::shared_ptr<Route> other = tl.front ();
		other->input ()->disconnect (this);
		ASSERT_EQ (other->input ()->connect (other->input ()->nth (0), "system:capture_1", this), 0);
		hear_input (other);
		RouteList rl = _session->new_audio_route (2, 2, nullptr, 1, std::string ("Bus ") + c.what, PresentationInfo::AudioBus, PresentationInfo::max_order);
		ASSERT_EQ (rl.size (), 1u);
		std::shared_ptr<Route> bus = rl.front ();
		ASSERT_EQ (_track->add_aux_send (bus, std::shared_ptr<Processor> ()), 0);
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->route_feeds (_track.get (), bus.get ()); }, 3000));
		/* the bus is only there to be fed: it stays silent */
		ASSERT_TRUE (_track->internal_send_for (bus));
		_track->internal_send_for (bus)->gain_control ()->set_value (0.0, ZELT::Controllable::NoGroup);

		std::shared_ptr<SoloControl> s = std::dynamic_pointer_cast<SoloControl> (_track->solo_control ());
		ASSERT_TRUE (s);
		s->alist ()->clear ();
		step_list (s);
		Seen seen;
		watch (s, seen);
		std::atomic<int> active { 0 };
		ZELT::ScopedConnection ac;
		_session->SoloActive.connect_same_thread (ac, [&] (bool yn) { active += yn ? 1 : -1; });
		_session->set_clean ();
		/* both tracks are heard */
		EXPECT_NEAR (settled_peak (0), 2 * centre, 0.02f);

		roll_from (0);
		ASSERT_TRUE (wait_past (24000));
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return seen.from_self > 0; }, 3000));
		EXPECT_TRUE (s->self_soloed ());
		EXPECT_FALSE (_session->dirty ());
		EXPECT_GT (bus->solo_control ()->soloed_by_others_upstream (), 0u) << "what the soloed route feeds stays audible";
		EXPECT_FALSE (bus->muted_by_others_soloing ());
		if (c.listen) {
			EXPECT_TRUE (_session->listening ());
			EXPECT_FALSE (_session->soloing ());
			EXPECT_TRUE (_track->listening ());
			EXPECT_FALSE (other->muted_by_others_soloing ());
		} else {
			EXPECT_TRUE (_session->soloing ());
			EXPECT_EQ (active, 1);
			EXPECT_TRUE (other->muted_by_others_soloing ());
		}
		/* only the soloed (listened-to) track is heard */
		EXPECT_NEAR (settled_peak (0, 2, 4), centre, 0.01f);

		ASSERT_TRUE (wait_past (72000));
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return !s->self_soloed () && !_session->soloing () && !_session->listening (); }, 3000));
		EXPECT_EQ (bus->solo_control ()->soloed_by_others_upstream (), 0u);
		EXPECT_FALSE (other->muted_by_others_soloing ());
		EXPECT_EQ (active, 0);
		stop ();
		_session->request_locate (0, false, MustStop);
		run_cycles (8);

		s->set_automation_state (Off);
		if (c.listen) {
			_session->remove_monitor_section ();
			Config->set_solo_control_is_listen_control (false);
		}
		std::shared_ptr<RouteList> gone (new RouteList { other, bus });
		_session->remove_routes (gone);
	}
}

/* Played solo keeps the rules of a press: a solo-safe route keeps its solo as it is,
 * on or off, whatever the list says; a route that is not safe follows the list. The
 * lists hold one value, which every cycle plays (the transport stands). */
TEST_F (MuteSoloAutomationTest, PlayedSoloKeepsTheRulesOfAPress)
{
	struct Case {
		char const* what;
		bool safe;
		bool soloed;
		double played;
		bool expected;
	} const cases[] = {
		{ "solo-safe keeps its solo", true, true, 0.0, true },
		{ "solo-safe stays unsoloed", true, false, 1.0, false },
		{ "not safe: unsoloed by the list", false, true, 0.0, false },
		{ "not safe: soloed by the list", false, false, 1.0, true },
	};
	std::shared_ptr<SoloControl> s = std::dynamic_pointer_cast<SoloControl> (_track->solo_control ());
	ASSERT_TRUE (s);
	std::shared_ptr<AutomationControl> safe = _track->solo_safe_control ();
	ASSERT_TRUE (safe);
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		auto start = [&] () {
			s->set_automation_state (Off);
			safe->set_value (0.0, ZELT::Controllable::NoGroup);
			s->set_value (c.soloed ? 1.0 : 0.0, ZELT::Controllable::NoGroup);
			ASSERT_EQ (s->self_soloed (), c.soloed);
			safe->set_value (c.safe ? 1.0 : 0.0, ZELT::Controllable::NoGroup);
		};
		/* what a press does */
		start ();
		s->set_value (c.played, ZELT::Controllable::NoGroup);
		EXPECT_EQ (s->self_soloed (), c.expected) << "pressed";
		start ();
		s->alist ()->clear ();
		s->alist ()->add (Temporal::timepos_t (0), c.played);
		s->alist ()->add (Temporal::timepos_t (480000), c.played);
		s->set_automation_state (Play);
		run_cycles (8);
		EXPECT_EQ (s->self_soloed (), c.expected) << "played";
		EXPECT_TRUE (VelmorTest::wait_for ([&] () { return _session->soloing () == c.expected; }, 3000));
	}
	s->set_automation_state (Off);
	safe->set_value (0.0, ZELT::Controllable::NoGroup);
	s->set_value (0.0, ZELT::Controllable::NoGroup);
}

/* A control is gain-like exactly when it shows its value as a gain factor
 * in decibels: a gain's coefficient is; a plug-in's decibel parameter,
 * linear or logarithmic, holds the decibels themselves and is not. */
TEST_F (AutomationTest, GainLikeControlsAreThoseShownAsAGainInDecibels)
{
	struct Case {
		const char* what;
		AutomationType type;
		bool logarithmic;
		double value;
		bool gain_like;
		const char* text;
	};
	const Case cases[] = {
		{ "a gain", GainAutomation, false, 0.5, true, "-6.0 dB" },
		{ "a gain at nothing", GainAutomation, false, 0, true, "-inf" },
		{ "a plug-in's decibels", PluginAutomation, false, -6, false, "-6.0 dB" },
		{ "a plug-in's logarithmic decibels", PluginAutomation, true, -6, false, "-6.0 dB" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		const Noktal::Parameter p (c.type, 0, 7);
		ParameterDescriptor d (p);
		d.unit = ParameterDescriptor::DB;
		d.logarithmic = c.logarithmic;
		if (c.type == PluginAutomation) {
			d.lower = -24;
			d.upper = 24;
			d.normal = 0;
		}
		AutomationControl ctl (*_session, p, d, std::make_shared<AutomationList> (p, d), "probe");
		ctl.set_value_unchecked (c.value);
		EXPECT_EQ (c.gain_like, ctl.is_gain_like ());
		EXPECT_EQ (c.text, ctl.get_user_string ());
	}
}

/* The session's copy of the loop and punch ranges follows every change of their
 * locations: added, moved, unflagged, removed, or replaced by a loaded list. */

#include "fixture.h"

#include "velmor/session/location.h"
#include "zelt/xml.h"

using namespace VELMOR;
using Temporal::timepos_t;

class LoopPunchTest : public EngineTest
{
protected:
	void SetUp () override
	{
		EngineTest::SetUp ();
		new_session ("looppunch");
	}

	Location* add_range (samplepos_t s, samplepos_t e, Location::Flags f)
	{
		Location* l = new Location (*_session, timepos_t (s), timepos_t (e), f == Location::IsAutoLoop ? "Loop" : "Punch", f);
		_session->locations ()->add (l);
		return l;
	}

	/* {-1, -1} when there is no range */
	std::pair<samplepos_t, samplepos_t> punch () const
	{
		samplepos_t a = -1, b = -1;
		return _session->punch_range (a, b) ? std::make_pair (a, b) : std::make_pair<samplepos_t, samplepos_t> (-1, -1);
	}

	std::pair<samplepos_t, samplepos_t> loop () const
	{
		samplepos_t a = -1, b = -1;
		return _session->loop_range (a, b) ? std::make_pair (a, b) : std::make_pair<samplepos_t, samplepos_t> (-1, -1);
	}

	typedef std::pair<samplepos_t, samplepos_t> R;
};

TEST_F (LoopPunchTest, CachedRangesFollowTheirLocations)
{
	EXPECT_EQ (punch (), R (-1, -1));
	EXPECT_EQ (loop (), R (-1, -1));

	Location* p = add_range (1000, 2000, Location::IsAutoPunch);
	Location* l = add_range (5000, 9000, Location::IsAutoLoop);
	EXPECT_EQ (punch (), R (1000, 2000));
	EXPECT_EQ (loop (), R (5000, 9000));

	ASSERT_EQ (p->set (timepos_t (1500), timepos_t (3000)), 0);
	ASSERT_EQ (l->set_end (timepos_t (9500)), 0);
	EXPECT_EQ (punch (), R (1500, 3000)) << "moved";
	EXPECT_EQ (loop (), R (5000, 9500)) << "end moved";

	/* a location that stops being the punch range is no longer one */
	p->set_auto_punch (false, this);
	EXPECT_EQ (punch (), R (-1, -1)) << "unflagged";
	p->set_auto_punch (true, this);
	EXPECT_EQ (punch (), R (1500, 3000)) << "flagged again";

	_session->locations ()->remove (p);
	EXPECT_EQ (punch (), R (-1, -1)) << "removed";
	EXPECT_EQ (loop (), R (5000, 9500)) << "the loop stays";

	/* a loaded list replaces both: the old ranges go with it */
	XMLNode node ("Locations");
	Location fresh (*_session, timepos_t (200), timepos_t (400), "Punch", Location::IsAutoPunch);
	node.add_child_nocopy (fresh.get_state ());
	ASSERT_EQ (_session->locations ()->set_state (node, 0), 0);
	EXPECT_EQ (punch (), R (200, 400)) << "replaced";
	EXPECT_EQ (loop (), R (-1, -1)) << "replaced without a loop";

	_session->locations ()->clear ();
	EXPECT_EQ (punch (), R (-1, -1)) << "cleared";
}

/* A punch range that was removed does not start recording when the transport passes
 * where it used to be. */
TEST_F (LoopPunchTest, RemovedPunchRangeNoLongerPunches)
{
	_session->config.set_punch_in (true);
	Location* p = add_range (4800, 9600, Location::IsAutoPunch);
	/* the transport has seen the range */
	run_cycles (4);
	_session->locations ()->remove (p);
	_session->maybe_enable_record ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->record_status () == Session::Enabled; }, 3000));
	_session->request_locate (0, false, MustRoll);
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_rolling () && _session->transport_sample () > 12000; }, 5000));
	EXPECT_EQ (_session->record_status (), Session::Enabled);
	_session->request_stop ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_stopped (); }, 3000));
}

/* Removing the loop range while looping ends the loop; the transport plays on. */
TEST_F (LoopPunchTest, RemovedLoopRangeEndsTheLoop)
{
	Location* l = add_range (0, 4800, Location::IsAutoLoop);
	_session->request_play_loop (true);
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->get_play_loop () && _session->transport_rolling (); }, 3000));
	_session->locations ()->remove (l);
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return !_session->get_play_loop (); }, 3000));
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_sample () > 9600; }, 5000)) << "plays on past the old loop end";
	_session->request_stop ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_stopped (); }, 3000));
}

/* A loop range moved while looping is the one looped from the next cycle on: the
 * transport no longer wraps at the old end, plays into the new range and then stays
 * inside it. */
TEST_F (LoopPunchTest, MovedLoopRangeIsLoopedAtOnce)
{
	Location* l = add_range (0, 4800, Location::IsAutoLoop);
	_session->request_play_loop (true);
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->get_play_loop () && _session->transport_rolling (); }, 3000));
	run_cycles (40);
	EXPECT_LT (_session->transport_sample (), 4800);

	ASSERT_EQ (l->set (timepos_t (96000), timepos_t (100800)), 0);
	EXPECT_EQ (loop (), R (96000, 100800));
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_sample () >= 96000; }, 5000));
	for (int i = 0; i < 20; ++i) {
		run_cycles (3);
		const samplepos_t pos = _session->transport_sample ();
		EXPECT_GE (pos, 96000);
		EXPECT_LE (pos, 100800);
	}
	EXPECT_TRUE (_session->get_play_loop ());
	_session->request_stop ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_stopped (); }, 3000));
}

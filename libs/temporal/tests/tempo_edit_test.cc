#include <atomic>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "temporal/tempo.h"

#include "test_util.h"

using namespace Temporal;
using temporal_test::sec;
using temporal_test::ThreadMap;

namespace {

class Publication : public ::testing::Test {
protected:
	void SetUp () override
	{
		TempoMap::reset_to_default ();
		TempoMap::_tempo_map_p.reset ();
	}
	void TearDown () override
	{
		TempoMap::reset_to_default ();
		TempoMap::_tempo_map_p.reset ();
	}
};

std::shared_ptr<TempoMap>
plain_map ()
{
	return std::make_shared<TempoMap> (Tempo (120.0, 4), Meter (4, 4));
}

struct Owner : public ScopedTempoMapOwner {
	std::string scope_name () const override { return "owner"; }
};

} // namespace

TEST_F (Publication, WriteCopyUpdateAndAbort)
{
	int changes = 0;
	ZELT::ScopedConnection c;
	TempoMap::MapChanged.connect_same_thread (c, [&changes] () { ++changes; });

	TempoMap::SharedPtr const before = TempoMap::use ();
	EXPECT_NEAR (120.0, before->tempo_at (timepos_t ()).note_types_per_minute (), 1e-5);

	/* an aborted edit leaves the published map alone */
	TempoMap::WritableSharedPtr w = TempoMap::write_copy ();
	EXPECT_NE (before.get (), w.get ());
	w->set_tempo (Tempo (77.0, 4), timepos_t (Beats (4, 0)));
	EXPECT_EQ (1u, TempoMap::use ()->n_tempos ());
	TempoMap::abort_update ();
	EXPECT_EQ (1u, TempoMap::use ()->n_tempos ());
	EXPECT_EQ (0, changes);

	/* an update publishes, makes the map current here and tells listeners */
	w = TempoMap::write_copy ();
	w->set_tempo (Tempo (77.0, 4), timepos_t (Beats (4, 0)));
	EXPECT_EQ (0, TempoMap::update (w));
	EXPECT_EQ (1, changes);
	EXPECT_EQ (w.get (), TempoMap::use ().get ());
	EXPECT_EQ (2u, TempoMap::use ()->n_tempos ());

	/* another thread without a map of its own reads the published map */
	std::atomic<size_t> seen { 0 };
	std::thread t ([&seen] () { seen = TempoMap::use ()->n_tempos (); });
	t.join ();
	EXPECT_EQ (2u, seen.load ());

	/* positions convert through the published map */
	EXPECT_EQ (sec (2.0) + sec (60.0 / 77.0), timepos_t (Beats (5, 0)).superclocks ());
	EXPECT_EQ (-1, TempoMap::update (TempoMap::WritableSharedPtr ()));
}

TEST_F (Publication, EachThreadHasItsOwnCurrentMap)
{
	auto mine = plain_map ();
	mine->set_tempo (Tempo (60.0, 4), timepos_t (BeatTime));
	TempoMap::_tempo_map_p = mine;
	EXPECT_EQ (sec (1.0), timepos_t (Beats (1, 0)).superclocks ());

	std::atomic<int64_t> other { 0 };
	std::thread t ([&other] () {
		other = timepos_t (Beats (1, 0)).superclocks ();
		/* fetch makes the published map this thread's own */
		TempoMap::fetch ();
		other = other + (TempoMap::_tempo_map_p.pinned () ? 0 : 1000000);
	});
	t.join ();
	EXPECT_EQ (sec (0.5), other.load ());
	EXPECT_EQ (mine.get (), TempoMap::use ().get ());

	/* fetch puts the published map back for this thread */
	TempoMap::fetch ();
	EXPECT_EQ (sec (0.5), timepos_t (Beats (1, 0)).superclocks ());
}

TEST_F (Publication, UnpinnedThreadsFollowPublicationPinnedOnesDoNot)
{
	std::atomic<int> stage { 0 };
	std::atomic<size_t> follower_before { 0 }, follower_after { 0 }, pinned_after { 0 };
	std::thread follower ([&] () {
		/* never null, even before anything was chosen */
		follower_before = TempoMap::_tempo_map_p->n_tempos ();
		stage = 1;
		while (stage.load () < 2) {
			std::this_thread::yield ();
		}
		follower_after = TempoMap::_tempo_map_p->n_tempos ();
	});
	while (stage.load () < 1) {
		std::this_thread::yield ();
	}
	std::atomic<bool> pinned_ready { false };
	std::thread pinned ([&] () {
		TempoMap::fetch ();
		pinned_ready = true;
		while (stage.load () < 2) {
			std::this_thread::yield ();
		}
		pinned_after = TempoMap::use ()->n_tempos ();
	});
	TempoMap::WritableSharedPtr w = TempoMap::write_copy ();
	w->set_tempo (Tempo (100.0, 4), timepos_t (Beats (4, 0)));
	while (!pinned_ready.load ()) {
		std::this_thread::yield ();
	}
	TempoMap::update (w);
	stage = 2;
	follower.join ();
	pinned.join ();
	EXPECT_EQ (1u, follower_before.load ());
	EXPECT_EQ (2u, follower_after.load ());
	EXPECT_EQ (1u, pinned_after.load ());
	/* any integral sample count makes an audio position */
	EXPECT_EQ (48000, timepos_t ((uint32_t) 48000).samples ());
	EXPECT_EQ (48000, timecnt_t ((size_t) 48000).samples ());
}

TEST_F (Publication, ScopedLocalMapsNestByCounting)
{
	auto local = plain_map ();
	local->set_tempo (Tempo (60.0, 4), timepos_t (BeatTime));
	Owner o;
	{
		TempoMapScope s (o); /* no local map: nothing changes */
		EXPECT_EQ (sec (0.5), timepos_t (Beats (1, 0)).superclocks ());
	}
	o.start_local_tempo_map (local);
	EXPECT_EQ (sec (0.5), timepos_t (Beats (1, 0)).superclocks ());
	{
		TempoMapScope outer (o);
		EXPECT_EQ (sec (1.0), timepos_t (Beats (1, 0)).superclocks ());
		{
			TempoMapScope inner (o);
			EXPECT_EQ (2u, o.depth ());
			EXPECT_EQ (sec (1.0), timepos_t (Beats (1, 0)).superclocks ());
		}
		EXPECT_EQ (sec (1.0), timepos_t (Beats (1, 0)).superclocks ());
	}
	EXPECT_EQ (0u, o.depth ());
	EXPECT_FALSE (TempoMap::_tempo_map_p.pinned ());
	EXPECT_EQ (sec (0.5), timepos_t (Beats (1, 0)).superclocks ());

	/* starting and ending the local map inside an open scope */
	Owner p;
	{
		TempoMapScope s (p);
		p.start_local_tempo_map (local);
		EXPECT_EQ (sec (1.0), timepos_t (Beats (1, 0)).superclocks ());
		p.end_local_tempo_map ();
		EXPECT_EQ (sec (0.5), timepos_t (Beats (1, 0)).superclocks ());
	}
	EXPECT_EQ ("owner", p.scope_name ());
}

TEST (TempoEdits, InitialPointsStay)
{
	auto m = plain_map ();
	TempoPoint const& t0 = *m->tempos ().front ();
	MeterPoint const& m0 = *m->meters ().front ();
	EXPECT_TRUE (m->is_initial (t0));
	EXPECT_TRUE (m->is_initial (m0));
	EXPECT_FALSE (m->remove_tempo (t0));
	EXPECT_FALSE (m->remove_meter (m0));
	EXPECT_FALSE (m->move_tempo (t0, timepos_t (Beats (4, 0)), false));
	EXPECT_FALSE (m->move_meter (m0, timepos_t (Beats (4, 0)), false));
	EXPECT_FALSE (m->set_continuing (t0, true));
	EXPECT_EQ (nullptr, m->previous_tempo (t0));
	EXPECT_EQ (nullptr, m->next_tempo (t0));
	/* a tempo at zero replaces the initial tempo's speed */
	m->set_tempo (Tempo (90.0, 4), timepos_t (BeatTime));
	EXPECT_EQ (1u, m->n_tempos ());
	EXPECT_NEAR (90.0, m->tempos ().front ()->note_types_per_minute (), 1e-5);
}

TEST (TempoEdits, SetMoveAndRemove)
{
	auto m = plain_map ();
	TempoPoint& t1 = m->set_tempo (Tempo (100.0, 4), timepos_t::from_superclock (sec (4.0))); /* beat 8 */
	EXPECT_EQ (Beats (8, 0), t1.beats ());
	TempoPoint& t2 = m->set_tempo (Tempo (140.0, 4), timepos_t (Beats (16, 0)));
	EXPECT_EQ (3u, m->n_tempos ());
	/* setting again at the same place changes the point, adds none */
	m->set_tempo (Tempo (110.0, 4), timepos_t (Beats (16, 0)));
	EXPECT_EQ (3u, m->n_tempos ());
	EXPECT_NEAR (110.0, t2.note_types_per_minute (), 1e-5);
	EXPECT_EQ (&t1, m->previous_tempo (t2));
	EXPECT_EQ (&t2, m->next_tempo (t1));

	/* moves stay between the neighbours */
	EXPECT_FALSE (m->move_tempo (t1, timepos_t (Beats (16, 0)), false));
	EXPECT_FALSE (m->move_tempo (t1, timepos_t (Beats (8, 0)), false));
	EXPECT_TRUE (m->move_tempo (t1, timepos_t (Beats (10, 0)), false));
	EXPECT_EQ (Beats (10, 0), t1.beats ());
	EXPECT_EQ (sec (5.0), t1.sclock ());

	/* meters go to the nearest bar start */
	MeterPoint& m1 = m->set_meter (Meter (3, 4), timepos_t (Beats (9, 0)));
	EXPECT_EQ (Beats (8, 0), m1.beats ());
	EXPECT_EQ (BBT_Time (3, 1, 0), m1.bbt ());
	EXPECT_TRUE (m->move_meter (m1, timepos_t (Beats (14, 0)), false));
	EXPECT_EQ (Beats (16, 0), m1.beats ()); /* 4|3|0 rounds up to bar 5 */
	EXPECT_FALSE (m->move_meter (m1, timepos_t (Beats (15, 0)), false)); /* same bar */

	EXPECT_TRUE (m->remove_tempo (t1));
	EXPECT_EQ (2u, m->n_tempos ());
	EXPECT_TRUE (m->remove_meter (m1));
	EXPECT_EQ (1u, m->n_meters ());
	/* removing a point of another map that is at no point of this one */
	auto other = plain_map ();
	TempoPoint const& stranger = other->set_tempo (Tempo (50.0, 4), timepos_t (Beats (3, 0)));
	EXPECT_FALSE (m->remove_tempo (stranger));
	EXPECT_EQ (2u, m->n_tempos ());
}

TEST (TempoEdits, PointsOfAnotherCopyAreMatchedByPosition)
{
	auto m = plain_map ();
	m->set_tempo (Tempo (100.0, 4), timepos_t (Beats (8, 0)));
	TempoMap copy (*m);
	TempoPoint const& in_m = *m->tempos ()[1];
	EXPECT_TRUE (copy.set_ramped (*copy.tempos ().front (), false) == false);
	copy.change_tempo (in_m, Tempo (200.0, 4));
	EXPECT_NEAR (200.0, copy.tempos ()[1]->note_types_per_minute (), 1e-5);
	EXPECT_NEAR (100.0, in_m.note_types_per_minute (), 1e-5);
	EXPECT_TRUE (copy.remove_tempo (in_m));
	EXPECT_EQ (1u, copy.n_tempos ());
	EXPECT_EQ (2u, m->n_tempos ());
}

TEST (TempoEdits, ContinuingAndRamped)
{
	auto m = plain_map ();
	TempoPoint& a = m->set_tempo (Tempo (100.0, 4), timepos_t (Beats (8, 0)));
	TempoPoint& b = m->set_tempo (Tempo (160.0, 4), timepos_t (Beats (16, 0)));
	TempoPoint& first = *m->tempos ().front ();

	EXPECT_FALSE (m->set_ramped (b, true)); /* nothing to ramp to */
	EXPECT_TRUE (m->set_ramped (a, true));
	EXPECT_NEAR (160.0, a.end_note_types_per_minute (), 1e-5);
	EXPECT_FALSE (m->set_ramped (a, true)); /* already */
	EXPECT_TRUE (a.actually_ramped ());

	/* continuing: the start follows the previous tempo's end */
	EXPECT_TRUE (m->set_continuing (a, true));
	EXPECT_NEAR (120.0, a.note_types_per_minute (), 1e-5);
	EXPECT_NEAR (160.0, a.end_note_types_per_minute (), 1e-5);
	EXPECT_FALSE (m->set_continuing (a, true));
	m->change_tempo (first, Tempo (130.0, 4));
	EXPECT_NEAR (130.0, a.note_types_per_minute (), 1e-5);
	EXPECT_TRUE (m->set_continuing (a, false));

	EXPECT_TRUE (m->set_ramped (a, false));
	EXPECT_FALSE (a.ramped ());
	EXPECT_FALSE (m->set_ramped (a, false));
	/* a continuing tempo after a different note type keeps the same quarter-note speed */
	m->change_tempo (b, Tempo (160.0, 8));
	EXPECT_TRUE (m->set_continuing (b, true));
	EXPECT_NEAR (a.end_quarter_notes_per_minute (), b.quarter_notes_per_minute (), 1e-5);
}

TEST (TempoEdits, ReplaceTempoAndBartime)
{
	auto m = plain_map ();
	TempoPoint const& a = m->set_tempo (Tempo (100.0, 4), timepos_t (Beats (8, 0)));
	m->replace_tempo (a, Tempo (90.0, 4), timepos_t (Beats (12, 0)));
	ASSERT_EQ (2u, m->n_tempos ());
	EXPECT_EQ (Beats (12, 0), m->tempos ()[1]->beats ());
	EXPECT_NEAR (90.0, m->tempos ()[1]->note_types_per_minute (), 1e-5);

	MusicTimePoint& mt = m->set_bartime (BBT_Time (50, 1, 0), timepos_t::from_superclock (sec (20.0)), "chorus");
	EXPECT_EQ (3u, m->n_tempos ());
	EXPECT_EQ (2u, m->n_meters ());
	EXPECT_NEAR (90.0, mt.note_types_per_minute (), 1e-5);
	MusicTimePoint copy (mt);
	copy.set_name ("bridge");
	static_cast<Meter&> (copy) = Meter (5, 4);
	m->replace_bartime (copy);
	EXPECT_EQ ("bridge", m->bartimes ().front ()->name ());
	EXPECT_EQ (5, m->bartimes ().front ()->divisions_per_bar ());
	EXPECT_EQ (sec (20.0), m->bartimes ().front ()->sclock ());
	/* a marker's tempo cannot be removed as a tempo */
	EXPECT_FALSE (m->remove_tempo (*m->bartimes ().front ()));
	EXPECT_TRUE (m->remove_bartime (*m->bartimes ().front ()));
	EXPECT_EQ (2u, m->n_tempos ());
}

TEST (TempoEdits, TwistsKeepTheNextTempoInPlace)
{
	for (bool ramped : { false, true }) {
		auto m = plain_map ();
		m->set_tempo (Tempo (120.0, 4), timepos_t (Beats (8, 0)));
		m->set_tempo (Tempo (120.0, 4), timepos_t (Beats (16, 0)));
		TempoPoint const& p = *m->tempos ()[0];
		TempoPoint const& f = *m->tempos ()[1];
		TempoPoint const& n = *m->tempos ()[2];
		superclock_t const n_sc = n.sclock ();
		ASSERT_TRUE (ramped ? m->ramped_twist_tempi (p, f, n, 140.0) : m->constant_twist_tempi (p, f, n, 140.0)) << ramped;
		EXPECT_NEAR (140.0, f.note_types_per_minute (), 1e-6);
		EXPECT_NEAR ((double) n_sc, (double) n.sclock (), 2.0) << ramped;
		EXPECT_EQ (Beats (8, 0), f.beats ());
		if (!ramped) {
			/* 8 beats at 140 end 0.571 s sooner, so the first section slows down */
			EXPECT_LT (p.note_types_per_minute (), 120.0);
			EXPECT_FALSE (p.ramped ());
		} else {
			EXPECT_TRUE (p.ramped ());
			EXPECT_NEAR (120.0, p.note_types_per_minute (), 1e-5);
		}
		/* a speed that cannot fit is refused and changes nothing */
		TempoMap before (*m);
		EXPECT_FALSE (m->constant_twist_tempi (p, f, n, 10.0));
		EXPECT_TRUE (before == *m);
	}
	/* previous and focus the same: the focus ramps to reach the next tempo in time */
	auto m = plain_map ();
	m->set_tempo (Tempo (120.0, 4), timepos_t (Beats (8, 0)));
	TempoPoint const& f = *m->tempos ()[0];
	TempoPoint const& n = *m->tempos ()[1];
	ASSERT_TRUE (m->ramped_twist_tempi (f, f, n, 100.0));
	EXPECT_NEAR ((double) sec (4.0), (double) n.sclock (), 2.0);
	EXPECT_NEAR (100.0, f.note_types_per_minute (), 1e-6);
	EXPECT_GT (f.end_note_types_per_minute (), 120.0);
}

TEST (TempoEdits, ClearTemposBeforeAndAfter)
{
	auto m = plain_map ();
	m->set_tempo (Tempo (100.0, 4), timepos_t (Beats (4, 0)));
	m->set_tempo (Tempo (80.0, 4), timepos_t (Beats (8, 0)));
	m->set_tempo (Tempo (150.0, 4), timepos_t (Beats (20, 0)));
	EXPECT_FALSE (m->clear_tempos_before (timepos_t (Beats (2, 0)), false));
	EXPECT_TRUE (m->clear_tempos_before (timepos_t (Beats (10, 0)), false));
	ASSERT_EQ (2u, m->n_tempos ());
	/* the tempo in force at the position stays */
	EXPECT_NEAR (80.0, m->tempo_at (timepos_t (Beats (10, 0))).note_types_per_minute (), 1e-5);
	EXPECT_TRUE (m->clear_tempos_after (timepos_t (Beats (10, 0)), false));
	EXPECT_EQ (1u, m->n_tempos ());
	EXPECT_FALSE (m->clear_tempos_after (timepos_t (Beats (10, 0)), false));

	/* with stop_at_music_times a marker is a barrier */
	auto k = plain_map ();
	k->set_tempo (Tempo (100.0, 4), timepos_t (Beats (4, 0)));
	k->set_bartime (BBT_Time (10, 1, 0), timepos_t::from_superclock (sec (5.0)));
	k->set_tempo (Tempo (90.0, 4), timepos_t::from_superclock (sec (8.0)));
	EXPECT_TRUE (k->clear_tempos_before (timepos_t::from_superclock (sec (10.0)), true));
	EXPECT_EQ (3u, k->n_tempos ()); /* initial, 100 and the marker */
	EXPECT_EQ (1u, k->n_bartimes ());
}

TEST (TempoEdits, InsertAndRemoveTime)
{
	auto m = plain_map ();
	m->set_tempo (Tempo (100.0, 4), timepos_t (Beats (8, 0)));
	m->set_meter (Meter (3, 4), timepos_t (Beats (16, 0)));
	m->set_bartime (BBT_Time (40, 1, 0), timepos_t::from_superclock (sec (30.0)));

	/* a bar of 4/4 (2 s) inserted at beat 4 */
	m->shift (timepos_t (Beats (4, 0)), timecnt_t::from_superclock (sec (2.0), timepos_t (Beats (4, 0))));
	EXPECT_EQ (Beats (12, 0), m->tempos ()[1]->beats ());
	EXPECT_EQ (Beats (20, 0), m->meters ()[1]->beats ());
	EXPECT_EQ (sec (32.0), m->bartimes ().front ()->sclock ());

	EXPECT_FALSE (m->remove_time (timepos_t::from_superclock (sec (100.0)), timecnt_t::from_superclock (sec (1.0))));
	EXPECT_TRUE (m->remove_time (timepos_t (Beats (4, 0)), timecnt_t (Beats (4, 0), timepos_t (Beats (4, 0)))));
	EXPECT_EQ (Beats (8, 0), m->tempos ()[1]->beats ());
	EXPECT_EQ (Beats (16, 0), m->meters ()[1]->beats ());
	EXPECT_EQ (sec (30.0), m->bartimes ().front ()->sclock ());

	/* removing a range that holds a tempo change keeps the tempo in force after it */
	EXPECT_TRUE (m->remove_time (timepos_t (Beats (6, 0)), timecnt_t (Beats (4, 0), timepos_t (Beats (6, 0)))));
	EXPECT_NEAR (100.0, m->tempo_at (timepos_t (Beats (6, 0))).note_types_per_minute (), 1e-5);
	EXPECT_NEAR (120.0, m->tempo_at (timepos_t (Beats (5, 0))).note_types_per_minute (), 1e-5);
}

TEST (TempoEdits, CopyAndPaste)
{
	auto src = plain_map ();
	src->set_tempo (Tempo (90.0, 4), timepos_t (Beats (4, 0)));
	src->set_meter (Meter (6, 8), timepos_t (Beats (8, 0)));
	std::unique_ptr<TempoMapCutBuffer> cb (src->copy (timepos_t (BeatTime), timepos_t (Beats (12, 0))));
	ASSERT_TRUE (cb);
	EXPECT_FALSE (cb->empty ());
	EXPECT_EQ (2u, cb->tempos ().size ());
	EXPECT_EQ (2u, cb->meters ().size ());
	std::ostringstream dump;
	cb->dump (dump);
	EXPECT_NE (std::string::npos, dump.str ().find ("6/8"));

	auto dst = plain_map ();
	dst->set_tempo (Tempo (70.0, 4), timepos_t (Beats (2, 0)));
	dst->paste (*cb, timepos_t (Beats (16, 0)), false, "import", true);
	EXPECT_NEAR (120.0, dst->tempo_at (timepos_t (Beats (17, 0))).note_types_per_minute (), 1e-5);
	EXPECT_NEAR (90.0, dst->tempo_at (timepos_t (Beats (21, 0))).note_types_per_minute (), 1e-5);
	EXPECT_EQ (6, dst->meter_at (timepos_t (Beats (25, 0))).divisions_per_bar ());
	/* what was in force after the pasted range comes back at its end */
	EXPECT_NEAR (70.0, dst->tempo_at (timepos_t (Beats (29, 0))).note_types_per_minute (), 1e-5);
	EXPECT_EQ (4, dst->meter_at (timepos_t (Beats (29, 0))).divisions_per_bar ());

	/* without restoring, the pasted material goes on */
	auto dst2 = plain_map ();
	dst2->paste (*cb, timepos_t (BeatTime), false, "import", false);
	EXPECT_NEAR (90.0, dst2->tempo_at (timepos_t (Beats (100, 0))).note_types_per_minute (), 1e-5);
	EXPECT_EQ (6, dst2->meter_at (timepos_t (Beats (100, 0))).divisions_per_bar ());

	/* an empty range gives nothing */
	EXPECT_EQ (nullptr, src->copy (timepos_t (Beats (3, 0)), timepos_t (Beats (3, 0))));
	std::ostringstream d2;
	dst->dump (d2);
	EXPECT_NE (std::string::npos, d2.str ().find ("Meter 6/8"));
}

TEST_F (Publication, AReaderDroppingTheLastReferenceToAReplacedMapNeverFreesIt)
{
	/* a process thread keeps reading the map; the editor replaces it twice */
	std::atomic<int> stage { 0 };
	std::weak_ptr<TempoMap const> old_map;
	std::atomic<bool> alive_after_drop { false };

	std::thread reader ([&] () {
		old_map = TempoMap::use ();
		stage = 1;
		while (stage.load () < 2) {
			std::this_thread::yield ();
		}
		/* this look at the map swaps in the new one and drops the old */
		EXPECT_EQ (2u, TempoMap::use ()->n_tempos ());
		alive_after_drop = !old_map.expired ();
		stage = 3;
	});
	while (stage.load () < 1) {
		std::this_thread::yield ();
	}
	TempoMap::WritableSharedPtr w = TempoMap::write_copy ();
	w->set_tempo (Tempo (90.0, 4), timepos_t (Beats (4, 0)));
	TempoMap::update (w);
	/* the replaced map is still referenced by the reader */
	EXPECT_FALSE (old_map.expired ());
	stage = 2;
	reader.join ();
	EXPECT_TRUE (alive_after_drop.load ());

	/* the next publication, on this thread, frees what nobody holds */
	TempoMap::update (TempoMap::write_copy ());
	EXPECT_TRUE (old_map.expired ());
}

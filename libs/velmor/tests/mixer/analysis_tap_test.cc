#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "fixture.h"

#include "velmor/mixer/analysis_tap.h"
#include "velmor/mixer/delivery.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/rt_safe_delete.h"

using namespace VELMOR;

namespace {

std::shared_ptr<AnalysisTap::Rings>
make_rings (size_t n, size_t size)
{
	auto r = std::make_shared<AnalysisTap::Rings> ();
	for (size_t i = 0; i < n; ++i) {
		r->push_back (std::make_shared<AnalysisTap::Ring> (size));
	}
	return r;
}

/* Checks that a stream is an unbroken sine: s[n+1] = 2 cos (w) s[n] - s[n-1]
 * holds for every sample, which a lost, doubled or foreign sample breaks. */
struct SineChecker {
	double c;
	float a = 0, b = 0;
	size_t seen = 0;
	size_t breaks = 0;
	explicit SineChecker (double f, double rate) : c (2 * cos (2 * M_PI * f / rate)) {}
	void add (float const* s, size_t n)
	{
		for (size_t i = 0; i < n; ++i) {
			if (seen >= 2 && fabs (c * b - a - s[i]) > 2e-3) {
				++breaks;
			}
			a = b;
			b = s[i];
			++seen;
		}
	}
};

} // namespace

class AnalysisTapTest : public EngineTest
{
protected:
	void SetUp () override
	{
		EngineTest::SetUp ();
		tone_on_capture_1_only (DummyBackend::SineWave, 0.5f);
		new_session ("tap");
		AudioTrackList tl = _session->new_audio_track (1, 2, nullptr, 8, "Tone", PresentationInfo::max_order);
		ASSERT_EQ (tl.size (), 8u);
		for (auto const& t : tl) {
			_tracks.push_back (t);
			/* all of them hear the tone */
			t->input ()->disconnect (this);
			ASSERT_EQ (t->input ()->connect (t->input ()->nth (0), "system:capture_1", this), 0);
		}
	}

	std::vector<std::shared_ptr<AudioTrack>> _tracks;
};

/* Every route's tap delivers every sample of what enters its main outs. */
TEST_F (AnalysisTapTest, EveryRouteDeliversEverySampleOfItsSignal)
{
	std::vector<std::shared_ptr<AnalysisTap::Rings>> rings;
	std::vector<SineChecker> checks;
	for (auto const& t : _tracks) {
		std::shared_ptr<Delivery> d = t->main_outs ();
		ASSERT_TRUE (d);
		EXPECT_EQ (d->pans_required (), 1u);
		rings.push_back (make_rings (1, 48000));
		checks.emplace_back (1000.0, 48000.0);
		d->analysis_tap ().set_rings (rings.back ());
		EXPECT_FALSE (d->analysis_active ());
		d->set_analysis_active (true);
		EXPECT_TRUE (d->analysis_active ());
	}
	std::vector<float> buf (48000);
	const size_t want = 48000; /* a second of each */
	ASSERT_TRUE (VelmorTest::wait_for ([&] () {
		bool all = true;
		for (size_t i = 0; i < rings.size (); ++i) {
			size_t const n = (*rings[i])[0]->read (buf.data (), buf.size ());
			checks[i].add (buf.data (), n);
			all = all && checks[i].seen >= want;
		}
		return all;
	}, 10000));
	for (size_t i = 0; i < checks.size (); ++i) {
		EXPECT_EQ (checks[i].breaks, 0u) << "route " << i;
	}
	/* switched off, nothing more arrives */
	for (auto const& t : _tracks) {
		t->main_outs ()->set_analysis_active (false);
	}
	run_cycles (4);
	for (auto const& r : rings) {
		(*r)[0]->increment_read_idx ((*r)[0]->read_space ());
	}
	run_cycles (8);
	for (auto const& r : rings) {
		EXPECT_EQ ((*r)[0]->read_space (), 0u);
	}
}

/* Handing over new sets (of other channel counts) while the engine runs
 * neither stops the cycles nor crashes; rings beyond the route's channels
 * get silence, and the replaced sets are released. */
TEST_F (AnalysisTapTest, SwappingSetsWhileRunningKeepsTheEngineGoing)
{
	std::weak_ptr<AnalysisTap::Rings> first;
	for (auto const& t : _tracks) {
		t->main_outs ()->set_analysis_active (true);
	}
	uint64_t const start = _dummy->cycle_count ();
	for (int round = 0; round < 300; ++round) {
		for (auto const& t : _tracks) {
			auto r = make_rings (1 + (round % 3), 4096);
			if (round == 0 && !first.lock ()) {
				first = r;
			}
			t->main_outs ()->analysis_tap ().set_rings (r);
			t->main_outs ()->set_analysis_active (round % 5 != 0);
		}
	}
	EXPECT_TRUE (first.expired ());
	run_cycles (8);
	EXPECT_GT (_dummy->cycle_count (), start);

	/* a three-channel set on a one-channel route: the tone, then silence */
	auto r = make_rings (3, 48000);
	std::shared_ptr<Delivery> d = _tracks[0]->main_outs ();
	d->set_analysis_active (false);
	d->analysis_tap ().set_rings (r);
	d->set_analysis_active (true);
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return (*r)[2]->read_space () >= 4096; }, 5000));
	std::vector<float> a (4096), z (4096);
	(*r)[0]->read (a.data (), a.size ());
	(*r)[2]->read (z.data (), z.size ());
	float pa = 0, pz = 0;
	for (size_t i = 0; i < a.size (); ++i) {
		pa = std::max (pa, fabsf (a[i]));
		pz = std::max (pz, fabsf (z[i]));
	}
	EXPECT_GT (pa, 0.3f);
	EXPECT_EQ (pz, 0.f);
	d->analysis_tap ().set_rings (nullptr);
	EXPECT_EQ (r.use_count (), 1);
}

namespace {
struct Flagged {
	std::atomic<bool>* gone;
	std::thread::id* where;
	~Flagged ()
	{
		*where = std::this_thread::get_id ();
		gone->store (true);
	}
};
} // namespace

/* Outside the process thread the object goes at once; in it, the butler frees it. */
TEST_F (AnalysisTapTest, RtSafeDeleteDefersOnlyInTheProcessThread)
{
	std::atomic<bool> gone (false);
	std::thread::id where;
	rt_safe_delete (_session.get (), new Flagged { &gone, &where });
	EXPECT_TRUE (gone.load ());
	EXPECT_EQ (where, std::this_thread::get_id ());

	gone = false;
	std::thread::id process_thread;
	ASSERT_TRUE (_session->run_in_process_thread ([&] () {
		process_thread = std::this_thread::get_id ();
		rt_safe_delete (_session.get (), new Flagged { &gone, &where });
		/* never freed here: the butler, woken by the hand-over, may already
		 * have freed it on its own thread before this cycle ends */
		EXPECT_TRUE (!gone.load () || where != process_thread);
	}));
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return gone.load (); }, 3000));
	EXPECT_NE (where, process_thread);
	EXPECT_NE (where, std::this_thread::get_id ());
}

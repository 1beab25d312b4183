/* The polarity analysis of tracks: which channels to invert so that their
 * sum is loudest, and the level of the sum for a set of polarities. */

#include <cmath>

#include "velmor/media/audio_playlist.h"
#include "velmor/media/polarity_maximizer.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "media_fixture.h"

using namespace VELMOR;
using namespace Temporal;

namespace {

std::vector<float>
tone (size_t n, float amp, double hz)
{
	std::vector<float> v (n);
	for (size_t i = 0; i < n; ++i) {
		v[i] = amp * (float) std::sin (2 * M_PI * hz * i / 48000.0);
	}
	return v;
}

std::vector<float>
inverted (std::vector<float> v)
{
	for (float& s : v) {
		s = -s;
	}
	return v;
}

class PolarityMaximizerTest : public MediaEngineTest
{
protected:
	void SetUp () override
	{
		MediaEngineTest::SetUp ();
		new_session ("polarity");
	}

	PolarityMaximizer::Src src (std::shared_ptr<AudioTrack> t)
	{
		return PolarityMaximizer::Src (std::dynamic_pointer_cast<AudioPlaylist> (t->playlist ()), t);
	}
};

} // namespace

TEST_F (PolarityMaximizerTest, SuggestsInvertingTheChannelsThatCancel)
{
	const size_t n = 48000;
	const std::vector<float> a = tone (n, 0.25f, 220);
	/* track 1: the tone on both channels; track 2: left as it is, right inverted */
	std::shared_ptr<AudioTrack> t1 = track_playing ({ a, a }, "kick in");
	std::shared_ptr<AudioTrack> t2 = track_playing ({ a, inverted (a) }, "kick out");
	ASSERT_TRUE (t1 && t2);

	std::list<PolarityMaximizer::Src> srcs { src (t1), src (t2) };
	std::list<TimelineRange> ranges { TimelineRange (timepos_t ((samplepos_t) 4800), timepos_t ((samplepos_t) 43200), 1) };

	struct Case {
		int mode;
		float shelf_db;
	};
	/* every levelling and with or without the bass weighed, the answer is
	 * the same: invert the one channel that is against the rest */
	const Case cases[] = { { 0, 0.f }, { 1, 0.f }, { 2, 0.f }, { 2, 6.f } };
	for (Case const& c : cases) {
		PolarityMaximizer pm (48000.0);
		pm.settings.mode = c.mode;
		pm.settings.lowshelf_hz = c.shelf_db ? 160.f : 0.f;
		pm.settings.lowshelf_db = c.shelf_db;
		samplecnt_t reports = 0;
		ZELT::ScopedConnection conn;
		pm.Progress.connect_same_thread (conn, [&reports] (samplecnt_t, samplecnt_t) { ++reports; });
		ASSERT_EQ (0, pm.run (srcs, ranges)) << c.mode;
		EXPECT_GT (reports, 0);
		ASSERT_EQ (4u, pm.result ().size ());
		const std::vector<bool> expected { false, false, false, true };
		EXPECT_EQ (expected, pm.result ()) << "mode " << c.mode;

		/* four tones in phase sum to twice the level of the two that do
		 * not cancel now (+6 dB), and no other set comes near */
		const float best = pm.calc_gain (pm.result ());
		EXPECT_NEAR (6.02, best - pm.calc_gain ({ false, false, false, false }), 0.1);
		for (int m = 0; m < 16; ++m) {
			const std::vector<bool> set { (m & 1) != 0, (m & 2) != 0, (m & 4) != 0, (m & 8) != 0 };
			if (set != pm.result () && set != std::vector<bool> { true, true, true, false }) {
				EXPECT_LT (pm.calc_gain (set), best - 1.0) << m;
			}
		}
		EXPECT_EQ (-200.f, pm.calc_gain ({ false }));
	}
}

TEST_F (PolarityMaximizerTest, CancelAndNothingToRead)
{
	const std::vector<float> a = tone (48000, 0.25f, 220);
	std::shared_ptr<AudioTrack> t1 = track_playing ({ a, a }, "one");
	std::list<PolarityMaximizer::Src> srcs { src (t1) };
	std::list<TimelineRange> ranges { TimelineRange (timepos_t ((samplepos_t) 0), timepos_t ((samplepos_t) 48000), 1) };

	PolarityMaximizer pm (48000.0);
	pm.cancel ();
	EXPECT_EQ (-1, pm.run (srcs, ranges));
	EXPECT_TRUE (pm.result ().empty ());

	PolarityMaximizer none (48000.0);
	EXPECT_EQ (-1, none.run (std::list<PolarityMaximizer::Src> (), ranges));
	EXPECT_EQ (-1, none.run (srcs, std::list<TimelineRange> ()));
	EXPECT_EQ (-200.f, none.calc_gain ({ false, false }));
}

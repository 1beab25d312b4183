/* Playing a loop: what is heard where the transport wraps from the loop's end
 * to its start, for each choice of "loop-fade-choice". */

#include <algorithm>
#include <cmath>

#include "velmor/config/rc_configuration.h"
#include "velmor/media/disk_io.h"
#include "velmor/mixer/track.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "../media_fixture.h"

using namespace VELMOR;

namespace {

class LoopFadeTest : public DirectPlaybackTest
{
protected:
	void SetUp () override
	{
		MediaEngineTest::SetUp ();
		new_session ("loop-fades");
	}
};

} // namespace

/* A steady level inside the loop and a louder one after its end: no fade
 * plays the level straight through the wrap; a fade-out at the end dips to
 * silence and jumps back; fading at both ends dips and comes back smoothly;
 * the cross-fade never dips and lets the louder material past the end sound
 * briefly over the loop's start. */
TEST_F (LoopFadeTest, TheWrapSoundsAsTheFadeChoiceSays)
{
	const samplepos_t ls = 48000, le = ls + 256 * 40 + 100; /* (the wrap inside a cycle) */
	std::vector<float> data (96000, 0.25f);
	std::fill (data.begin () + le, data.end (), 0.5f);
	std::shared_ptr<AudioTrack> t = direct_track ({ data, data }, "level");
	DiskReader& dr = *t->disk_reader ();
	_session->locations ()->add (new Location (*_session, Temporal::timepos_t (ls), Temporal::timepos_t (le), "Loop", Location::IsAutoLoop));
	const pframes_t n = _engine->samples_per_cycle ();

	for (LoopFadeChoice choice : { NoLoopFade, EndLoopFade, BothLoopFade, XFadeLoop }) {
		SCOPED_TRACE ((int) choice);
		Config->set_loop_fade_choice (choice);
		/* (the buffers are read again, with this choice) */
		stand_at (0);
		_session->request_play_loop (true);
		cycles_until ([&] { return _session->transport_rolling () && _session->transport_sample () >= ls; });
		std::vector<std::vector<float>> cycles;
		int wrap = -1;
		for (int k = 0; k < 80 && (wrap < 0 || (int) cycles.size () < wrap + 4); ++k) {
			ASSERT_TRUE (MediaTest::wait_for ([&] { return dr.buffers_ready (false) && dr.buffered () >= (size_t) (4 * n); }, 10000)) << "cycle " << k;
			Cycle c = cycle ();
			if (wrap < 0 && c.after < c.at) {
				wrap = (int) cycles.size ();
			}
			cycles.push_back (c.out[0]);
		}
		ASSERT_GE (wrap, 3) << "the loop never wrapped";
		std::vector<float> heard;
		for (int k = wrap - 3; k <= wrap + 3; ++k) {
			heard.insert (heard.end (), cycles[k].begin (), cycles[k].end ());
		}
		const float lo = *std::min_element (heard.begin (), heard.end ());
		const float hi = *std::max_element (heard.begin (), heard.end ());
		float jump = 0.f;
		for (size_t i = 1; i < heard.size (); ++i) {
			jump = std::max (jump, std::fabs (heard[i] - heard[i - 1]));
		}
		switch (choice) {
		case NoLoopFade:
			EXPECT_NEAR (lo, 0.25f, 1e-6f);
			EXPECT_NEAR (hi, 0.25f, 1e-6f);
			break;
		case EndLoopFade:
			EXPECT_LT (lo, 0.01f);
			EXPECT_LE (hi, 0.25f + 1e-6f);
			EXPECT_GT (jump, 0.2f) << "the loop's start comes in at once";
			break;
		case BothLoopFade:
			EXPECT_LT (lo, 0.01f);
			EXPECT_LE (hi, 0.25f + 1e-6f);
			EXPECT_LT (jump, 0.01f) << "both sides are faded";
			break;
		case XFadeLoop:
			EXPECT_GT (lo, 0.25f - 1e-6f) << "no dip";
			/* (the material past the end goes on from where the loop's end left
			 * off: the step heard is the material's own, at full level) */
			EXPECT_GT (hi, 0.49f) << "the material past the end is heard fading out";
			break;
		}
		_session->request_play_loop (false);
		stand_at (0);
	}
}

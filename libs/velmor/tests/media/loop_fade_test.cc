/* Playing a loop: what is heard where the transport wraps from the loop's end
 * to its start, for each choice of "loop-fade-choice". */

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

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
 * briefly over the loop's start. So it sounds playing into the loop from
 * before it, and starting at the loop's start with the buffers read
 * straight on past a short loop's end while the transport stood there. */
TEST_F (LoopFadeTest, TheWrapSoundsAsTheFadeChoiceSays)
{
	struct Start {
		const char* what;
		samplepos_t ls;
		samplecnt_t length; /* (the wrap inside a cycle) */
		bool stand_at_start;
	};
	const Start starts[] = {
		{ "playing into the loop", 48000, 256 * 40 + 100, false },
		{ "starting at a short loop's start", 96000, 256 * 20 + 100, true },
	};
	/* each loop's level, louder past its end */
	std::vector<float> data (144000, 0.25f);
	for (Start const& st : starts) {
		std::fill (data.begin () + st.ls + st.length, data.begin () + st.ls + st.length + 20000, 0.5f);
	}
	std::shared_ptr<AudioTrack> t = direct_track ({ data, data }, "level");
	DiskReader& dr = *t->disk_reader ();
	Location* loop = new Location (*_session, Temporal::timepos_t (starts[0].ls), Temporal::timepos_t (starts[0].ls + starts[0].length), "Loop", Location::IsAutoLoop);
	_session->locations ()->add (loop);
	const pframes_t n = _engine->samples_per_cycle ();

	for (Start const& st : starts) {
		SCOPED_TRACE (st.what);
		const samplepos_t ls = st.ls, le = ls + st.length;
		ASSERT_EQ (loop->set (Temporal::timepos_t (ls), Temporal::timepos_t (le)), 0);
		for (LoopFadeChoice choice : { NoLoopFade, EndLoopFade, BothLoopFade, XFadeLoop }) {
			SCOPED_TRACE ((int) choice);
			Config->set_loop_fade_choice (choice);
			/* (the buffers are read again, with this choice) */
			stand_at (0);
			if (st.stand_at_start) {
				stand_at (ls);
				/* (the standing buffers hold the loop's end, read straight on) */
				ASSERT_TRUE (MediaTest::wait_for ([&] { return dr.buffers_ready (false) && dr.buffered () > (size_t) st.length; }, 10000));
			}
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
}

namespace {

/* Each sample of the material says where it lies: (index + 1) / 2^17, so
 * silence (0) is no position, and a read-back tells which sample was heard. */
float
position_sample (samplepos_t i)
{
	return (float) (i + 1) / 131072.f;
}

samplepos_t
heard_position (float v)
{
	return (samplepos_t) std::llround ((double) v * 131072.0) - 1;
}

/* a loop played without fades over a few passes, with the playback buffers
 * of this size (seconds): every sample heard is the loop's next one */
class LoopWrapTest : public DirectPlaybackTest, public ::testing::WithParamInterface<float>
{
protected:
	void SetUp () override
	{
		MediaEngineTest::SetUp ();
		/* (the engine's configuration is made afresh for each test) */
		Config->set_audio_playback_buffer_seconds (GetParam ());
		new_session ("loop-wraps");
	}

	/* a stereo track of material that says where each sample lies, played
	 * without the loop's fades */
	std::shared_ptr<AudioTrack> positions_track ()
	{
		std::vector<float> data (16 * 160 * 256);
		for (size_t i = 0; i < data.size (); ++i) {
			data[i] = position_sample ((samplepos_t) i);
		}
		Config->set_loop_fade_choice (NoLoopFade);
		return direct_track ({ data, data }, "positions");
	}
};

/* The butler caught taking over from buffers read straight on past a short
 * loop's end: once it has made the loop's jump for the reader, it is held
 * before it reads what follows the jump, and the first cycle's look for the
 * jump waits until it is held there; let go once that cycle has run. */
std::atomic<DiskReader*> midway_reader { nullptr };
enum MidwayState { Idle, Armed, Held, LetGo };
std::atomic<int> midway_state { Idle };

void
hold_after_jump (DiskReader& r)
{
	int armed = Armed;
	if (&r == midway_reader.load () && midway_state.compare_exchange_strong (armed, Held)) {
		VelmorTest::wait_for ([] { return midway_state.load () == LetGo; }, 10000);
	}
}

void
wrap_once_held (DiskReader& r)
{
	if (&r == midway_reader.load () && midway_state.load () == Armed) {
		VelmorTest::wait_for ([] { return midway_state.load () != Armed; }, 10000);
	}
}

struct ButlerMidwayThroughJump {
	explicit ButlerMidwayThroughJump (DiskReader& r)
	{
		midway_reader = &r;
		midway_state = Armed;
		DiskReader::loop_jump_hook = &hold_after_jump;
		DiskReader::wrap_hook = &wrap_once_held;
	}
	~ButlerMidwayThroughJump () { let_go (); }
	/* whether the butler was held */
	bool let_go ()
	{
		const bool held = midway_state.exchange (LetGo) == Held;
		DiskReader::wrap_hook = nullptr;
		DiskReader::loop_jump_hook = nullptr;
		midway_reader = nullptr;
		return held;
	}
};

} // namespace

/* Where the loop's end falls on a cycle's end, one sample either side of it,
 * a loop of a cycle or of a butler's read, a start on a cycle line: no pass
 * drops a cycle to silence, nor plays one twice or skips one. */
TEST_P (LoopWrapTest, EveryPassPlaysTheLoopSampleForSample)
{
	std::shared_ptr<AudioTrack> t = positions_track ();
	DiskReader& dr = *t->disk_reader ();
	const pframes_t n = _engine->samples_per_cycle ();
	ASSERT_EQ (n, 256u);
	Location* loop = new Location (*_session, Temporal::timepos_t (48000), Temporal::timepos_t (48000 + 40 * 256), "Loop", Location::IsAutoLoop);
	_session->locations ()->add (loop);

	/* each loop in a stretch of its own, so that nothing kept from the last
	 * case's playing can stand in for this one's */
	struct Case {
		const char* what;
		bool on_line; /* the start on a cycle's line */
		samplecnt_t length;
	};
	const Case cases[] = {
		{ "the end on a cycle's end", false, 40 * 256 },
		{ "the end a sample before a cycle's end", false, 40 * 256 - 1 },
		{ "the end a sample after a cycle's end", false, 40 * 256 + 1 },
		{ "a loop of one cycle", false, 256 },
		{ "a loop of a cycle and a half", false, 384 },
		{ "a loop of a butler's read", false, 4096 },
		{ "a loop of two butler's reads", false, 8192 },
		{ "the start on a cycle line, the end on one", true, 40 * 256 },
		{ "the start on a cycle line, the end off one", true, 40 * 256 + 77 },
	};
	samplepos_t stretch = 80 * 256;
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		const samplepos_t ls = stretch + (k.on_line ? 0 : 37), le = ls + k.length;
		stretch += 160 * 256;
		ASSERT_EQ (loop->set (Temporal::timepos_t (ls), Temporal::timepos_t (le)), 0);
		stand_at (0);
		_session->request_play_loop (true);
		cycles_until ([&] { return _session->transport_rolling () && _session->transport_sample () >= ls && _session->transport_sample () < le; });
		/* at least three wraps, and a little more */
		const int wanted = (int) ((3 * k.length + 4 * (samplecnt_t) n) / n);
		samplepos_t expect = -1;
		int wraps = 0;
		std::string wrong; /* (the first sample heard out of place) */
		for (int c = 0; c < wanted && wrong.empty (); ++c) {
			ASSERT_TRUE (MediaTest::wait_for ([&] { return dr.buffers_ready (false) && dr.buffered () >= (size_t) n; }, 10000)) << "cycle " << c;
			Cycle cy = cycle ();
			if (expect < 0) {
				expect = cy.at;
			}
			for (pframes_t i = 0; i < n && wrong.empty (); ++i) {
				for (uint32_t ch = 0; ch < 2 && wrong.empty (); ++ch) {
					const samplepos_t got = heard_position (cy.out[ch][i]);
					if (got != expect) {
						wrong = "cycle " + std::to_string (c) + " (from " + std::to_string (cy.at) + ") sample " + std::to_string (i) + " channel " + std::to_string (ch) + " after " + std::to_string (wraps) + " wraps: heard " + (got < 0 ? std::string ("silence") : std::to_string (got)) + " for " + std::to_string (expect);
					}
				}
				if (++expect == le) {
					expect = ls;
					++wraps;
				}
			}
		}
		EXPECT_EQ (wrong, "");
		if (wrong.empty ()) {
			EXPECT_GE (wraps, 3);
		}
		_session->request_play_loop (false);
		stand_at (0);
	}
}

/* a butler's buffers of its smallest size, of a quarter second and of the usual size */
INSTANTIATE_TEST_SUITE_P (BufferSizes, LoopWrapTest, ::testing::Values (0.05f, 0.25f, 5.f));

/* Loop play starts from wherever the transport stands: standing at the
 * loop's start the buffers already hold what follows it straight on (past
 * the loop's end, the loop being shorter than what a standing track holds),
 * and the first jump back must still play the loop's start, and the
 * fade-out before the loop's end where the loop fades there, though the
 * material was read without it. From the first sample heard, each of the
 * first two wraps goes on at the loop's start, sample for sample; so too
 * where the butler, taking over from what was read straight on, has made
 * the jump back but not yet read what follows it as the first cycle wraps. */
TEST_P (LoopWrapTest, TheFirstWrapsPlayTheLoopWhereverTheTransportStood)
{
	std::shared_ptr<AudioTrack> t = positions_track ();
	DiskReader& dr = *t->disk_reader ();
	const pframes_t n = _engine->samples_per_cycle ();
	ASSERT_EQ (n, 256u);
	/* (shorter than the smallest standing fill, which is 8192 samples) */
	const samplecnt_t length = 20 * 256 + 37;
	ASSERT_EQ (_session->sample_rate (), 48000);
	Location* loop = new Location (*_session, Temporal::timepos_t (48000), Temporal::timepos_t (48000 + length), "Loop", Location::IsAutoLoop);
	_session->locations ()->add (loop);

	struct Case {
		const char* what;
		samplecnt_t stand; /* where the transport stands, from the loop's start */
		bool at_once;      /* the buffers are ready there: the loop plays from its first cycle */
		samplecnt_t length;
		LoopFadeChoice choice;
		bool butler_midway = false; /* the butler held after the jump as the first cycle wraps */
	};
	const Case cases[] = {
		{ "standing at the loop's start", 0, true, length, NoLoopFade },
		{ "standing before the loop", -3000, false, length, NoLoopFade },
		{ "standing inside the loop", 1000, false, length, NoLoopFade },
		{ "standing at the start of a loop of a cycle", 0, true, 256, NoLoopFade },
		{ "standing at the start of a loop a little shorter than a cycle", 0, true, 250, NoLoopFade },
		{ "standing at the start of a loop a little longer than a cycle", 0, true, 262, NoLoopFade },
		{ "standing at the loop's start, fading out", 0, true, length, EndLoopFade },
		{ "standing at the start of a loop of a few cycles, fading out", 0, true, 12 * 256 + 37, EndLoopFade },
		{ "standing at the start of a loop a little shorter than a cycle, fading out", 0, true, 250, EndLoopFade },
		{ "standing at the start of a loop a little shorter than a cycle, the butler midway through the jump", 0, true, 250, NoLoopFade, true },
		{ "standing at the start of a loop a little shorter than a cycle, fading out, the butler midway through the jump", 0, true, 250, EndLoopFade, true },
		{ "standing at the start of a loop a little shorter than a cycle, fading at both ends", 0, true, 250, BothLoopFade },
		{ "standing at the start of a loop a little shorter than a cycle, cross-fading", 0, true, 250, XFadeLoop },
		{ "standing at the start of a loop a little shorter than a cycle, fading at both ends, the butler midway through the jump", 0, true, 250, BothLoopFade, true },
		{ "standing at the start of a loop of a few cycles, fading at both ends", 0, true, 12 * 256 + 37, BothLoopFade },
		{ "standing at the start of a loop of a few cycles, cross-fading", 0, true, 12 * 256 + 37, XFadeLoop },
	};
	samplepos_t stretch = 80 * 256;
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		/* each case in a stretch of its own */
		const samplepos_t ls = stretch + 37, le = ls + k.length;
		stretch += 160 * 256;
		Config->set_loop_fade_choice (k.choice);
		ASSERT_EQ (loop->set (Temporal::timepos_t (ls), Temporal::timepos_t (le)), 0);
		/* what sounds of each position in each pass: faded out over the last
		 * `fade` before the end (10 ms, at most half the loop); after a wrap
		 * faded in over the first `fade` after the start, or cross-faded
		 * there with what follows the end (the first pass starts where the
		 * transport stood, and comes in at once) */
		const samplecnt_t fade = std::min<samplecnt_t> (480, k.length / 2);
		const bool fades_out = k.choice == EndLoopFade || k.choice == BothLoopFade;
		auto sounds = [&] (samplepos_t p, int pass) {
			const float v = position_sample (p);
			if (fades_out && p >= le - fade) {
				return v * ((float) (le - p - 1) / (float) fade);
			}
			if (pass > 0 && p < ls + fade && (k.choice == BothLoopFade || k.choice == XFadeLoop)) {
				const float g = (float) (p - ls) / (float) fade;
				return v * g + (k.choice == XFadeLoop ? position_sample (le + (p - ls)) * (1.f - g) : 0.f);
			}
			return v;
		};
		stand_at (ls + k.stand);
		/* (the standing buffers hold the loop's end, read straight on) */
		ASSERT_TRUE (MediaTest::wait_for ([&] { return dr.buffers_ready (false) && dr.buffered () > (size_t) (le - (ls + k.stand)); }, 10000));
		std::unique_ptr<ButlerMidwayThroughJump> midway (k.butler_midway ? new ButlerMidwayThroughJump (dr) : nullptr);
		_session->request_play_loop (true);
		samplepos_t expect = -1;
		int wraps = 0;
		std::string wrong;
		/* (two wraps, and two cycles past the second) */
		int past = 0;
		for (int c = 0; c < 200 && wrong.empty () && past < 2; ++c) {
			past += wraps >= 2 ? 1 : 0;
			ASSERT_TRUE (MediaTest::wait_for ([&] { return dr.buffers_ready (false) && dr.buffered () >= (size_t) n; }, 10000)) << "cycle " << c;
			Cycle cy = cycle ();
			if (midway) {
				EXPECT_TRUE (midway->let_go ()) << "the butler was held after the jump as the first cycle wrapped";
				midway.reset ();
			}
			const bool rolled = _session->transport_rolling ();
			for (pframes_t i = 0; i < n && wrong.empty (); ++i) {
				const samplepos_t got = heard_position (cy.out[0][i]);
				if (expect < 0) {
					if (got < 0 && k.at_once && rolled) {
						wrong = "cycle " + std::to_string (c) + " rolled in silence";
						break;
					}
					if (got < 0) {
						continue; /* (not yet playing) */
					}
					if (got < ls || got >= le || (k.at_once && got != ls)) {
						wrong = "the first sample heard is " + std::to_string (got);
						break;
					}
					expect = got;
				}
				for (uint32_t ch = 0; ch < 2 && wrong.empty (); ++ch) {
					const float v = cy.out[ch][i];
					if (std::fabs (v - sounds (expect, wraps)) > 1e-6f) {
						const samplepos_t g = heard_position (v);
						wrong = "cycle " + std::to_string (c) + " sample " + std::to_string (i) + " channel " + std::to_string (ch) + " after " + std::to_string (wraps) + " wraps: heard " + (g < 0 ? std::string ("silence") : std::to_string (v)) + " for " + std::to_string (sounds (expect, wraps)) + " (position " + std::to_string (expect) + ")";
					}
				}
				if (++expect == le) {
					expect = ls;
					++wraps;
				}
			}
		}
		EXPECT_EQ (wrong, "");
		if (wrong.empty ()) {
			EXPECT_GE (wraps, 2);
		}
		_session->request_play_loop (false);
		stand_at (0);
	}
}

/* The loop is moved (its marker dragged) while it plays and the buffers
 * already hold the jump back at its old end: the transport plays on to the
 * new end, and from there the new range, sample for sample, with no cycle
 * of silence where the old end was. */
TEST_P (LoopWrapTest, AMovedLoopPlaysTheNewRangeFromTheNextWrap)
{
	std::shared_ptr<AudioTrack> t = positions_track ();
	DiskReader& dr = *t->disk_reader ();
	const pframes_t n = _engine->samples_per_cycle ();
	ASSERT_EQ (n, 256u);
	const samplecnt_t length = 60 * 256 + 37;
	Location* loop = new Location (*_session, Temporal::timepos_t (48000), Temporal::timepos_t (48000 + length), "Loop", Location::IsAutoLoop);
	_session->locations ()->add (loop);

	/* the new range, from the old one's start and end */
	struct Case {
		const char* what;
		samplecnt_t start, end;
		LoopFadeChoice choice;
	};
	const Case cases[] = {
		{ "the end moved later", 0, 3000, NoLoopFade },
		{ "the end moved earlier, still ahead", 0, -700, NoLoopFade },
		{ "the start moved earlier", -1000, 0, NoLoopFade },
		{ "the start moved later", 1500, 0, NoLoopFade },
		{ "both moved", 300, 1111, NoLoopFade },
		{ "the end moved later, fading out", 0, 3000, EndLoopFade },
		{ "the end moved earlier, fading out", 0, -700, EndLoopFade },
	};
	/* the fade-out over the last 10 ms before the end */
	const samplecnt_t fade = 480;
	ASSERT_EQ (_session->sample_rate (), 48000);
	samplepos_t stretch = 80 * 256;
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		const samplepos_t ls = stretch + 37, le = ls + length;
		const samplepos_t nls = ls + k.start, nle = le + k.end;
		stretch += 160 * 256;
		Config->set_loop_fade_choice (k.choice);
		ASSERT_EQ (loop->set (Temporal::timepos_t (ls), Temporal::timepos_t (le)), 0);
		auto sounds = [&] (samplepos_t p) {
			const float v = position_sample (p);
			return k.choice == EndLoopFade && p >= nle - fade ? v * ((float) (nle - p - 1) / (float) fade) : v;
		};
		stand_at (0);
		_session->request_play_loop (true);
		/* played on until the buffers reach the jump at the loop's end */
		auto jump_buffered = [&] {
			const samplepos_t at = _session->transport_sample ();
			return _session->transport_rolling () && at >= ls && at < le && dr.buffers_ready (false) && (samplepos_t) dr.buffered () > le - at;
		};
		for (int c = 0; c < 200 && !jump_buffered (); ++c) {
			ASSERT_TRUE (MediaTest::wait_for ([&] { return !_session->transport_rolling () || (dr.buffers_ready (false) && dr.buffered () >= (size_t) n); }, 10000));
			cycle ();
		}
		ASSERT_TRUE (jump_buffered ());
		const samplepos_t from = _session->transport_sample ();
		ASSERT_LT (from, nle - fade - 2 * (samplepos_t) n) << "the transport is not short of the new end";
		ASSERT_EQ (loop->set (Temporal::timepos_t (nls), Temporal::timepos_t (nle)), 0);
		samplepos_t expect = from;
		int wraps = 0;
		std::string wrong;
		int past = 0;
		for (int c = 0; c < 400 && wrong.empty () && past < 2; ++c) {
			past += wraps >= 2 ? 1 : 0;
			ASSERT_TRUE (MediaTest::wait_for ([&] { return dr.buffers_ready (false) && dr.buffered () >= (size_t) n; }, 10000)) << "cycle " << c;
			Cycle cy = cycle ();
			for (pframes_t i = 0; i < n && wrong.empty (); ++i) {
				for (uint32_t ch = 0; ch < 2 && wrong.empty (); ++ch) {
					const float v = cy.out[ch][i];
					if (std::fabs (v - sounds (expect)) > 1e-6f) {
						wrong = "cycle " + std::to_string (c) + " (from " + std::to_string (cy.at) + ") sample " + std::to_string (i) + " channel " + std::to_string (ch) + " after " + std::to_string (wraps) + " wraps: heard " + (v == 0.f ? std::string ("silence") : std::to_string (v)) + " for " + std::to_string (sounds (expect)) + " (position " + std::to_string (expect) + ")";
					}
				}
				if (++expect == nle) {
					expect = nls;
					++wraps;
				}
			}
		}
		EXPECT_EQ (wrong, "");
		if (wrong.empty ()) {
			EXPECT_GE (wraps, 2);
		}
		_session->request_play_loop (false);
		stand_at (0);
	}
}

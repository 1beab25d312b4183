#include <algorithm>
#include <cmath>
#include <functional>

#include "velmor/edit/midi_stretch.h"
#include "velmor/edit/onset_detector.h"
#include "velmor/edit/pitch.h"
#include "velmor/edit/rb_stretch.h"
#include "velmor/edit/reverse.h"
#include "velmor/edit/sp_stretch.h"
#include "velmor/edit/strip_silence.h"
#include "velmor/edit/transient_detector.h"
#include "velmor/media/audio_playlist.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/media/playlist_factory.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/session_playlists.h"
#include "velmor/media/source_factory.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"

#include "media_fixture.h"

using namespace VELMOR;
using namespace Temporal;

namespace {

const int rate = 48000;

std::vector<float>
sine (double hz, samplecnt_t n, float amp = 0.5f)
{
	std::vector<float> v (n);
	for (samplecnt_t i = 0; i < n; ++i) {
		v[i] = amp * (float) std::sin (2.0 * M_PI * hz * (double) i / rate);
	}
	return v;
}

/* the frequency of a tone from its rising zero crossings, over its middle half */
double
frequency_of (std::vector<float> const& v)
{
	const size_t a = v.size () / 4, b = 3 * v.size () / 4;
	double first = -1, last = -1;
	int count = 0;
	for (size_t i = a + 1; i < b; ++i) {
		if (v[i - 1] < 0 && v[i] >= 0) {
			const double at = (double) (i - 1) + v[i - 1] / (v[i - 1] - v[i]);
			if (first < 0) {
				first = at;
			} else {
				++count;
			}
			last = at;
		}
	}
	return count > 0 ? count * rate / (last - first) : 0;
}

/* a region's material as it is in its sources (no gain, no fades) */
std::vector<float>
material (std::shared_ptr<Region> const& r, uint32_t chan = 0)
{
	std::shared_ptr<AudioRegion> ar = std::dynamic_pointer_cast<AudioRegion> (r);
	std::vector<float> v (ar->length_samples (), 0.f);
	ar->audio_source (chan)->read (v.data (), ar->start_sample (), ar->length_samples ());
	return v;
}

class RegionFilterTest : public MediaEngineTest
{
protected:
	void SetUp () override
	{
		MediaEngineTest::SetUp ();
		new_session ("filters");
	}

	/* a mono region over the whole of a file of `data`, from `start` for `len` (all when 0) */
	std::shared_ptr<AudioRegion> region_of (std::vector<float> const& data, std::string const& name, samplepos_t start = 0, samplecnt_t len = 0,
	                                        samplepos_t pos = 0)
	{
		const std::string path = _dir + "/" + name + ".wav";
		EXPECT_TRUE (MediaTest::write_sound_file (path, { data }, rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
		std::shared_ptr<Source> src = SourceFactory::createExternal (DataType::AUDIO, *_session, path, 0, Source::Flag (0), true, false);
		_session->add_source (src);
		ZELT::PropertyList plist;
		plist.add (Properties::start, timepos_t (start));
		plist.add (Properties::length, timecnt_t (len ? len : (samplecnt_t) data.size () - start));
		plist.add (Properties::name, name);
		std::shared_ptr<AudioRegion> r = std::dynamic_pointer_cast<AudioRegion> (RegionFactory::create (src, plist, true));
		r->set_position (timepos_t (pos));
		return r;
	}

	std::string sound_dir () const { return _session->session_directory ().sound_path (); }
};

} // namespace

/* A reversed ramp reads back as the same ramp backwards, sample for sample,
 * from a new file in the session's sound folder; the region keeps its place. */
TEST_F (RegionFilterTest, ReverseTurnsTheRegionsMaterialRound)
{
	std::vector<float> ramp (20000);
	for (size_t i = 0; i < ramp.size (); ++i) {
		ramp[i] = (float) i / 20000.f;
	}
	std::shared_ptr<AudioRegion> r = region_of (ramp, "ramp", 3000, 7000, 96000);
	Reverse rev (*_session);
	ASSERT_EQ (r->apply (rev), 0);
	ASSERT_EQ (rev.results.size (), 1u);
	std::shared_ptr<AudioRegion> out = std::dynamic_pointer_cast<AudioRegion> (rev.results.front ());
	EXPECT_EQ (out->position_sample (), 96000);
	EXPECT_EQ (out->length_samples (), 7000);
	EXPECT_NE (out->name (), r->name ());
	const std::vector<float> v = material (out);
	ASSERT_EQ (v.size (), 7000u);
	for (size_t i = 0; i < v.size (); ++i) {
		ASSERT_EQ (v[i], ramp[3000 + 7000 - 1 - i]) << "at " << i;
	}
	std::shared_ptr<FileSource> fs = std::dynamic_pointer_cast<FileSource> (out->source (0));
	ASSERT_TRUE (fs);
	EXPECT_EQ (fs->path ().rfind (sound_dir (), 0), 0u) << fs->path ();
	EXPECT_NE (fs->path (), std::dynamic_pointer_cast<FileSource> (r->source (0))->path ());
	/* what is on disk is what plays */
	EXPECT_EQ (MediaTest::read_sound_file (fs->path ()).at (0).size (), 7000u);
}

/* Strip silence leaves the pieces between the silences, faded, over the same
 * material; a region without a silence, or silent all through, stays. */
TEST_F (RegionFilterTest, StripSilenceKeepsThePiecesBetweenSilences)
{
	std::vector<float> tst = sine (440, rate / 2);
	tst.resize (tst.size () + rate, 0.f);
	std::vector<float> tail = sine (440, rate / 2);
	tst.insert (tst.end (), tail.begin (), tail.end ());
	const samplecnt_t fade = 64;
	struct Case {
		const char* what;
		std::vector<float> data;
		std::vector<std::pair<samplepos_t, samplecnt_t>> pieces; /* position, length */
	};
	const samplepos_t at = 10000;
	const std::vector<Case> cases = {
		{ "tone silence tone", tst, { { at, rate / 2 + fade }, { at + rate / 2 + rate - fade, rate / 2 + fade } } },
		{ "no silence", sine (440, rate), {} },
		{ "all silent", std::vector<float> (rate, 0.f), {} },
	};
	int n = 0;
	for (auto const& c : cases) {
		std::shared_ptr<AudioRegion> r = region_of (c.data, "strip" + std::to_string (n++), 0, 0, at);
		StripSilence::SilenceMap m;
		m[r] = r->find_silence (std::pow (10.f, -60.f / 20.f), rate / 5, fade);
		StripSilence ss (*_session, m, fade);
		ASSERT_EQ (r->apply (ss), 0) << c.what;
		ASSERT_EQ (ss.results.size (), c.pieces.size ()) << c.what;
		for (size_t i = 0; i < c.pieces.size (); ++i) {
			std::shared_ptr<AudioRegion> p = std::dynamic_pointer_cast<AudioRegion> (ss.results[i]);
			/* the tone starts within a sample of where it was written */
			EXPECT_NEAR ((double) p->position_sample (), (double) c.pieces[i].first, 2) << c.what << " piece " << i;
			EXPECT_NEAR ((double) p->length_samples (), (double) c.pieces[i].second, 2) << c.what << " piece " << i;
			EXPECT_EQ (p->start_sample () - r->start_sample (), p->position_sample () - r->position_sample ()) << "material stays where it was";
			EXPECT_TRUE (p->fade_in_active () && p->fade_out_active ());
			EXPECT_EQ (p->fade_in_length (), fade);
			EXPECT_EQ (p->source (0), r->source (0));
			EXPECT_NE (p->name (), r->name ()) << "each piece has a name of its own";
		}
	}
}

/* Stretches and pitch shifts, measured: the length is the one asked for and
 * the pitch is the tone's times the pitch fraction. */
TEST_F (RegionFilterTest, StretchAndPitchShiftMeasured)
{
	enum Kind { RB, SP, PitchShift };
	struct Case {
		const char* what;
		Kind kind;
		double seconds;
		ratio_t time;
		float pitch;
		uint32_t opts;
	};
	const uint32_t finer = 0x20000000, hq_pitch = 0x02000000;
	const std::vector<Case> cases = {
		{ "rubber band by 2", RB, 1.0, ratio_t (2, 1), 1.f, finer },
		{ "rubber band 2 s by 1.5", RB, 2.0, ratio_t (3, 2), 1.f, finer },
		{ "rubber band by 0.5", RB, 1.0, ratio_t (1, 2), 1.f, finer | 0x00200000 | 0x00002000 | 0x00000200 },
		{ "alternative by 2", SP, 1.0, ratio_t (2, 1), 1.f, 0 },
		{ "alternative 2 s by 1.5", SP, 2.0, ratio_t (3, 2), 1.f, 0 },
		{ "alternative with pitch", SP, 1.0, ratio_t (1, 1), 1.5f, 0 },
		{ "pitch +12 semitones", PitchShift, 1.0, ratio_t (1, 1), 2.f, finer | hq_pitch },
		{ "pitch -12 semitones", PitchShift, 1.0, ratio_t (1, 1), 0.5f, finer | hq_pitch },
	};
	int n = 0;
	for (auto const& c : cases) {
		const samplecnt_t len = (samplecnt_t) (c.seconds * rate);
		std::shared_ptr<AudioRegion> r = region_of (sine (440, len), "tone" + std::to_string (n++));
		TimeFXRequest req;
		req.time_fraction = c.time;
		req.pitch_fraction = c.pitch;
		req.opts = c.opts;
		std::unique_ptr<Filter> f;
		switch (c.kind) {
		case RB: f.reset (new RBStretch (*_session, req)); break;
		case SP: f.reset (new SPStretch (*_session, req)); break;
		case PitchShift: f.reset (new Pitch (*_session, req)); break;
		}
		ASSERT_EQ (r->apply (*f), 0) << c.what;
		ASSERT_EQ (f->results.size (), 1u) << c.what;
		std::shared_ptr<Region> out = f->results.front ();
		EXPECT_EQ (out->length_samples (), (samplecnt_t) std::llround (len * c.time.to_double ())) << c.what;
		EXPECT_NEAR (frequency_of (material (out)), 440.0 * c.pitch, 440.0 * c.pitch * 0.01) << c.what;
		EXPECT_FLOAT_EQ (out->stretch (), (float) c.time.to_double ()) << c.what;
		/* a steady tone stays steady after the stretcher's first 50 ms: no dips
		 * or bursts, up to its very end */
		const std::vector<float> m = material (out);
		const size_t block = rate / 50;
		double lo = 1e9, hi = -1e9;
		for (size_t b = rate / 20; b + 2 * block <= m.size (); b += block) {
			double sum = 0;
			for (size_t i = b; i < b + block; ++i) {
				sum += (double) m[i] * m[i];
			}
			const double rms_db = 10 * std::log10 (sum / block + 1e-20);
			lo = std::min (lo, rms_db);
			hi = std::max (hi, rms_db);
		}
		EXPECT_LT (hi - lo, 1.5) << c.what << ": the level varies from " << lo << " to " << hi << " dB";
	}
}

/* A cancelled request makes nothing. */
TEST_F (RegionFilterTest, CancelledStretchMakesNothing)
{
	std::shared_ptr<AudioRegion> r = region_of (sine (440, rate), "cancel");
	for (int alt = 0; alt < 2; ++alt) {
		TimeFXRequest req;
		req.time_fraction = ratio_t (2, 1);
		req.cancel = true;
		std::unique_ptr<Filter> f (alt ? (Filter*) new SPStretch (*_session, req) : (Filter*) new RBStretch (*_session, req));
		EXPECT_NE (r->apply (*f), 0);
		EXPECT_TRUE (f->results.empty ());
	}
}

/* The onsets of a click train over a quiet noise floor are found within 3 ms
 * of each click, by our own detector and by the Vamp plug-in where it is
 * installed; positions are kept in source terms, inside the region only. */
TEST_F (RegionFilterTest, TransientsOfAClickTrain)
{
	const samplecnt_t tol = 3 * rate / 1000;
	for (float floor_level : { 0.001f, 0.f }) {
		std::vector<float> data (3 * rate, 0.f);
		uint32_t seed = 7;
		for (float& v : data) {
			seed = seed * 1664525u + 1013904223u;
			v = floor_level * ((float) (seed >> 8) / (float) (1 << 24) - 0.5f);
		}
		std::vector<samplepos_t> clicks;
		for (samplepos_t p = rate / 4 + 123; p + 500 < (samplepos_t) data.size (); p += rate / 4) {
			clicks.push_back (p);
			for (int i = 0; i < 200; ++i) {
				data[p + i] += 0.8f * std::exp (-i / 40.f) * (i % 2 ? -1.f : 1.f);
			}
		}
		for (int vamp = 0; vamp < 2; ++vamp) {
			TransientDetector td (rate);
			td.set_use_vamp (vamp == 1);
			const std::vector<samplepos_t> found = td.detect (data);
			if (vamp == 1 && !td.used_vamp ()) {
				continue; /* no Vamp plug-in library here */
			}
			const std::string what = std::string (vamp ? "vamp" : "own") + (floor_level > 0 ? " over noise" : " over silence");
			ASSERT_EQ (found.size (), clicks.size ()) << what;
			for (size_t i = 0; i < clicks.size (); ++i) {
				EXPECT_NEAR ((double) found[i], (double) clicks[i], (double) tol) << what << " click " << i;
			}
		}
		if (floor_level > 0) {
			/* a region over the second second: its transients in timeline terms */
			std::shared_ptr<AudioRegion> r = region_of (data, "clicks", rate, rate, 5 * rate);
			const std::vector<samplepos_t> t = TransientDetector::region_transients (r, rate);
			ASSERT_EQ (t.size (), 4u);
			for (size_t i = 0; i < t.size (); ++i) {
				EXPECT_NEAR ((double) t[i], (double) (clicks[3 + i] - rate + 5 * rate), (double) tol);
			}
			EXPECT_TRUE (r->valid_analysed_transients ());
		}
	}
}

/* Channel by channel: a stereo region whose channels carry the same clicks
 * in opposite polarity (silent in a mix) has its onsets found in each
 * channel, and clicks of one channel alone are found in that channel only;
 * the positions are then moved to the channel's attacks, sorted and thinned. */
TEST_F (RegionFilterTest, TransientsOfEachChannelOnItsOwn)
{
	const samplecnt_t tol = 3 * rate / 1000;
	std::vector<float> left (2 * rate, 0.f), right (2 * rate, 0.f);
	std::vector<samplepos_t> both, only_right;
	for (samplepos_t p = rate / 4 + 57; p + 500 < rate; p += rate / 4) {
		both.push_back (p);
		for (int i = 0; i < 200; ++i) {
			const float v = 0.8f * std::exp (-i / 40.f) * (i % 2 ? -1.f : 1.f);
			left[p + i] += v;
			right[p + i] -= v;
		}
	}
	for (samplepos_t p = rate + rate / 4 + 91; p + 500 < 2 * rate; p += rate / 4) {
		only_right.push_back (p);
		for (int i = 0; i < 200; ++i) {
			right[p + i] += 0.8f * std::exp (-i / 40.f) * (i % 2 ? -1.f : 1.f);
		}
	}
	std::shared_ptr<AudioRegion> l = region_of (left, "left");
	std::shared_ptr<AudioRegion> r = region_of (right, "right");
	SourceList sl{ l->source (0), r->source (0) };
	ZELT::PropertyList plist;
	plist.add (Properties::start, timepos_t ((samplepos_t) 0));
	plist.add (Properties::length, timecnt_t ((samplecnt_t) left.size ()));
	plist.add (Properties::name, std::string ("stereo"));
	std::shared_ptr<AudioRegion> st = std::dynamic_pointer_cast<AudioRegion> (RegionFactory::create (sl, plist, true));
	ASSERT_TRUE (st);
	ASSERT_EQ (st->n_channels (), 2u);

	TransientDetector td (rate);
	td.set_use_vamp (false);
	auto near_all = [&] (std::vector<samplepos_t> const& found, std::vector<samplepos_t> const& want, char const* what) {
		ASSERT_EQ (found.size (), want.size ()) << what;
		for (size_t i = 0; i < want.size (); ++i) {
			EXPECT_NEAR ((double) found[i], (double) want[i], (double) tol) << what << " " << i;
		}
	};
	std::vector<samplepos_t> mixed;
	ASSERT_EQ (td.run (st, mixed), 0);
	near_all (mixed, only_right, "the mix hears only the clicks that do not cancel");

	std::vector<samplepos_t> ch0, ch1, none;
	td.reset ();
	td.set_sensitivity (4, 40.f);
	ASSERT_EQ (td.run (st, 0, ch0), 0);
	near_all (ch0, both, "left");
	td.reset ();
	ASSERT_EQ (td.run (st, 1, ch1), 0);
	std::vector<samplepos_t> right_all (both);
	right_all.insert (right_all.end (), only_right.begin (), only_right.end ());
	near_all (ch1, right_all, "right");
	EXPECT_EQ (td.run (st, 2, none), -1) << "no third channel";

	/* the union, shuffled and with near twins: back in order, one per click */
	std::vector<samplepos_t> all (ch1.rbegin (), ch1.rend ());
	for (samplepos_t p : ch0) {
		all.push_back (p + 20);
	}
	td.update_positions (st, 1, all);
	near_all (all, right_all, "union");
	EXPECT_TRUE (std::is_sorted (all.begin (), all.end ()));
}

TEST (TransientCleanup, SortsAndDropsNearNeighbours)
{
	struct Case {
		std::vector<samplepos_t> in, out;
	};
	const std::vector<Case> cases = {
		{ {}, {} },
		{ { 500, 100, 300 }, { 100, 300, 500 } },
		{ { 1000, 1100, 1144, 1145, 2000 }, { 1000, 1145, 2000 } }, /* 3 ms at 48 kHz is 144 samples */
		{ { 7, 7, 7 }, { 7 } },
	};
	for (auto c : cases) {
		TransientDetector::cleanup_transients (c.in, 48000, 3.0f);
		EXPECT_EQ (c.in, c.out);
	}
}

/* Plucked notes (a tone that starts at once and dies away) over a little
 * noise: every detection function finds each start, and nothing where the
 * notes fade; louder silence thresholds hear none. */
TEST (OnsetDetectorTest, EveryFunctionFindsPluckedNotes)
{
	std::vector<float> data (3 * rate, 0.f);
	uint32_t seed = 11;
	for (float& v : data) {
		seed = seed * 1664525u + 1013904223u;
		v = 0.0005f * ((float) (seed >> 8) / (float) (1 << 24) - 0.5f);
	}
	std::vector<samplepos_t> notes;
	const double hz[] = { 440, 330, 550, 262, 392 };
	int k = 0;
	for (samplepos_t p = rate / 3 + 77; p + rate / 2 < (samplepos_t) data.size (); p += rate / 2, ++k) {
		notes.push_back (p);
		for (samplecnt_t i = 0; i < rate * 2 / 5; ++i) {
			data[p + i] += 0.6f * (float) (std::exp (-(double) i / (0.08 * rate)) * std::sin (2.0 * M_PI * hz[k % 5] * (double) i / rate));
		}
	}
	/* within a frame of the start */
	const double tol = (double) OnsetDetector::frame_size;
	for (int f = OnsetDetector::EnergyBased; f <= OnsetDetector::ModifiedKullbackLiebler; ++f) {
		OnsetDetector od (rate);
		od.set_function (f);
		od.set_peak_threshold (0.3f);
		od.set_silence_threshold (-90.f);
		std::vector<samplepos_t> found = od.detect (data);
		OnsetDetector::cleanup_onsets (found, rate, 30.f);
		ASSERT_EQ (found.size (), notes.size ()) << "function " << f;
		for (size_t i = 0; i < notes.size (); ++i) {
			EXPECT_NEAR ((double) found[i], (double) notes[i], tol) << "function " << f << " note " << i;
		}
		od.set_silence_threshold (0.f);
		EXPECT_TRUE (od.detect (data).empty ()) << "function " << f << ": nothing is as loud as 0 dB";
	}
}

TEST (OnsetDetectorTest, CleanupKeepsTheFirstOfNearNeighbours)
{
	struct Case {
		float gap_ms;
		std::vector<samplepos_t> in, out;
	};
	const std::vector<Case> cases = {
		{ 3, {}, {} },
		{ 3, { 900, 100, 500 }, { 100, 500, 900 } },
		{ 10, { 1000, 1400, 1480, 1481, 3000 }, { 1000, 1481, 3000 } }, /* 10 ms at 48 kHz is 480 samples */
		{ 0, { 5, 5, 6 }, { 5, 6 } },
	};
	for (auto c : cases) {
		OnsetDetector::cleanup_onsets (c.in, 48000, c.gap_ms);
		EXPECT_EQ (c.in, c.out) << c.gap_ms;
	}
}

/* The percussion detector's threshold drops the onsets whose attack stays quieter. */
TEST (TransientThreshold, QuietAttacksAreNoOnsets)
{
	std::vector<float> data (2 * rate, 0.f);
	const float level[] = { 0.8f, 0.05f, 0.8f, 0.05f, 0.8f, 0.05f, 0.8f };
	std::vector<samplepos_t> loud;
	int n = 0;
	for (samplepos_t p = rate / 4; p + 500 < (samplepos_t) data.size () && n < 7; p += rate / 4, ++n) {
		if (level[n] > 0.5f) {
			loud.push_back (p);
		}
		for (int i = 0; i < 200; ++i) {
			data[p + i] += level[n] * std::exp (-i / 40.f) * (i % 2 ? -1.f : 1.f);
		}
	}
	struct Case {
		float threshold;
		size_t found;
	};
	const Case cases[] = { { 0.f, 7 }, { 0.1f, loud.size () }, { 0.9f, 0 } };
	for (Case const& c : cases) {
		TransientDetector td (rate);
		td.set_use_vamp (false);
		td.set_threshold (c.threshold);
		const std::vector<samplepos_t> found = td.detect (data);
		ASSERT_EQ (found.size (), c.found) << c.threshold;
		if (c.found == loud.size ()) {
			for (size_t i = 0; i < loud.size (); ++i) {
				EXPECT_NEAR ((double) found[i], (double) loud[i], 3.0 * rate / 1000) << i;
			}
		}
	}
}

/* Placed transients are kept with the region, and removed by position. */
TEST_F (RegionFilterTest, PlacedTransientsSurviveState)
{
	std::shared_ptr<AudioRegion> r = region_of (sine (440, rate), "placed", 1000, 20000, 50000);
	r->add_transient (50000 + 400);
	r->add_transient (50000 + 100);
	EXPECT_EQ (r->transients (), (std::vector<samplepos_t> { 1100, 1400 }));
	XMLNode& state = r->get_state ();
	std::shared_ptr<Region> again = RegionFactory::create (*_session, state, false);
	delete &state;
	ASSERT_TRUE (again);
	EXPECT_EQ (again->transients (), r->transients ());
	EXPECT_TRUE (r->remove_transient (50000 + 100));
	EXPECT_FALSE (r->remove_transient (50000 + 101));
	EXPECT_EQ (r->transients (), (std::vector<samplepos_t> { 1400 }));
}

/* Moving a transient keeps it in the list it came from (a placed one stays
 * saved with the region, a found one is not); every change of the onsets,
 * found ones included, tells the region's views. */
TEST_F (RegionFilterTest, TransientsMoveAndTellTheirViews)
{
	std::shared_ptr<AudioRegion> r = region_of (sine (440, rate), "moved", 1000, 20000, 50000);
	int told = 0;
	ZELT::ScopedConnection c;
	r->PropertyChanged.connect_same_thread (c, [&told] (ZELT::PropertyChange const& what) {
		if (what.contains (Properties::valid_transients)) {
			++told;
		}
	});
	r->add_transient (50000 + 100);
	r->set_analysed_transients ({ 1000 + 700 });
	EXPECT_EQ (told, 2) << "placing and finding both redraw";
	r->set_analysed_transients ({ 1000 + 700 });
	EXPECT_EQ (told, 2) << "the same onsets again change nothing";

	struct Case {
		const char* what;
		samplepos_t from, to;
		bool moved;
		std::vector<samplepos_t> user, found; /* in the source */
	};
	const Case cases[] = {
		{ "a placed one", 50100, 50300, true, { 1300 }, { 1700 } },
		{ "a found one, past a placed one", 50700, 50200, true, { 1300 }, { 1200 } },
		{ "none there", 50150, 50400, false, { 1300 }, { 1200 } },
		{ "onto itself", 50300, 50300, true, { 1300 }, { 1200 } },
	};
	for (Case const& k : cases) {
		const int before = told;
		EXPECT_EQ (r->update_transient (k.from, k.to), k.moved) << k.what;
		EXPECT_EQ (r->user_transients (), k.user) << k.what;
		EXPECT_EQ (r->analysed_transients (), k.found) << k.what;
		EXPECT_EQ (told, before + (k.moved && k.from != k.to ? 1 : 0)) << k.what;
	}
}

/* Silences that meet sound give up a fade's length at that end; one too
 * short to hold its fades is no silence, never a range that ends before it
 * starts. */
TEST_F (RegionFilterTest, FoundSilencesAreNeverBackwards)
{
	const samplecnt_t fade = 400;
	struct Case {
		const char* what;
		samplecnt_t gap;     /* silence between two tones of 0.1 s */
		samplecnt_t min_len; /* shortest silence asked for */
		size_t found;
	};
	const Case cases[] = {
		{ "a long silence", rate / 10, 100, 1 },
		/* the second tone starts on a silent sample: the silence is one longer */
		{ "exactly two fades long", 2 * fade - 1, 100, 0 },
		{ "shorter than its fades", fade + 50, 100, 0 },
		{ "too short for the minimum", rate / 10, rate / 5, 0 },
	};
	const samplepos_t at = 5000;
	int n = 0;
	for (Case const& c : cases) {
		std::vector<float> d = sine (440, rate / 10);
		d.resize (d.size () + c.gap, 0.f);
		std::vector<float> tail = sine (440, rate / 10);
		d.insert (d.end (), tail.begin (), tail.end ());
		std::shared_ptr<AudioRegion> r = region_of (d, "gap" + std::to_string (n++), 0, 0, at);
		const auto s = r->find_silence (std::pow (10.f, -60.f / 20.f), c.min_len, fade);
		ASSERT_EQ (s.size (), c.found) << c.what;
		for (auto const& p : s) {
			EXPECT_LT (p.first, p.second) << c.what;
			/* inside the gap, a fade from each tone */
			EXPECT_NEAR ((double) p.first, (double) (at + rate / 10 + fade), 2) << c.what;
			EXPECT_NEAR ((double) p.second, (double) (at + rate / 10 + c.gap - fade), 2) << c.what;
		}
	}
}

/* A MIDI stretch scales every time and note length from the region's start
 * by the fraction, keeps only what the region plays, and writes a source of
 * its own; the region is as much longer. */
TEST_F (RegionFilterTest, MidiStretchScalesTimesFromTheRegionsStart)
{
	std::shared_ptr<MidiSource> src = _session->create_midi_source_for_session ("keys");
	ASSERT_TRUE (src);
	std::shared_ptr<MidiModel> m = VelmorTest::model_of (src);
	{
		auto lm = m->write_lock ();
		m->add_note_unlocked (MidiModel::NotePtr (new Noktal::Note<Beats> (0, Beats (0, 0), Beats (1, 0), 59, 100))); /* before the region */
		m->add_note_unlocked (MidiModel::NotePtr (new Noktal::Note<Beats> (0, Beats (1, 0), Beats (1, 0), 60, 100)));
		m->add_note_unlocked (MidiModel::NotePtr (new Noktal::Note<Beats> (3, Beats (2, 480), Beats (0, 960), 64, 90)));
		m->add_note_unlocked (MidiModel::NotePtr (new Noktal::Note<Beats> (0, Beats (6, 0), Beats (1, 0), 67, 80))); /* after it */
		m->add_patch_change_unlocked (MidiModel::PatchChangePtr (new Noktal::PatchChange<Beats> (Beats (1, 960), 0, 5, 0)));
	}
	ZELT::PropertyList plist;
	plist.add (Properties::name, std::string ("keys"));
	plist.add (Properties::start, timepos_t (Beats (1, 0)));
	plist.add (Properties::length, timecnt_t (Beats (4, 0), timepos_t (Beats (8, 0))));
	std::shared_ptr<Region> r = RegionFactory::create (std::static_pointer_cast<Source> (src), plist, true);
	ASSERT_TRUE (r);
	struct Case {
		ratio_t ratio;
		std::vector<std::pair<Beats, Beats>> notes; /* time, length */
		Beats patch;
		Beats length;
	};
	const std::vector<Case> cases = {
		/* 1920 ticks a beat: the second note starts 1:480 into the region */
		{ ratio_t (2, 1), { { Beats (0, 0), Beats (2, 0) }, { Beats (2, 960), Beats (1, 0) } }, Beats (1, 0), Beats (8, 0) },
		{ ratio_t (1, 2), { { Beats (0, 0), Beats (0, 960) }, { Beats (0, 1200), Beats (0, 480) } }, Beats (0, 480), Beats (2, 0) },
	};
	for (auto const& c : cases) {
		TimeFXRequest req;
		req.time_fraction = c.ratio;
		MidiStretch ms (*_session, req);
		ASSERT_EQ (r->apply (ms), 0);
		ASSERT_EQ (ms.results.size (), 1u);
		std::shared_ptr<MidiRegion> out = std::dynamic_pointer_cast<MidiRegion> (ms.results.front ());
		ASSERT_TRUE (out);
		EXPECT_NE (out->midi_source (0), src);
		EXPECT_EQ (out->length ().beats (), c.length);
		EXPECT_EQ (out->position (), r->position ());
		std::shared_ptr<MidiModel> om = out->model ();
		ASSERT_TRUE (om);
		ASSERT_EQ (om->notes ().size (), c.notes.size ());
		size_t i = 0;
		for (auto const& n : om->notes ()) {
			EXPECT_EQ (n->time (), c.notes[i].first) << "note " << i;
			EXPECT_EQ (n->length (), c.notes[i].second) << "note " << i;
			++i;
		}
		EXPECT_EQ ((*om->notes ().rbegin ())->channel (), 3);
		ASSERT_EQ (om->patch_changes ().size (), 1u);
		EXPECT_EQ ((*om->patch_changes ().begin ())->time (), c.patch);
	}
}

/* What a filter made is kept by the session: saved, and loaded again with
 * the same material from the files in the session's sound folder. */
TEST_F (RegionFilterTest, ResultsSurviveSaveAndReload)
{
	std::vector<float> ramp (30000);
	for (size_t i = 0; i < ramp.size (); ++i) {
		ramp[i] = (float) i / 30000.f - 0.5f;
	}
	std::shared_ptr<AudioTrack> t = track_playing ({ ramp }, "keep");
	std::shared_ptr<Playlist> pl = t->playlist ();
	ASSERT_TRUE (pl && pl->n_regions () == 1);
	std::shared_ptr<Region> r = pl->region_list ().front ();
	Reverse rev (*_session);
	ASSERT_EQ (r->apply (rev), 0);
	pl->replace_region (r, rev.results.front (), r->position ());
	const std::vector<float> made = material (rev.results.front ());
	const std::string name = rev.results.front ()->name ();
	const std::string path = std::dynamic_pointer_cast<FileSource> (rev.results.front ()->source (0))->path ();
	const ZELT::ID pid = pl->id ();
	ASSERT_EQ (_session->save_state (), 0);
	_session.reset ();
	RegionFactory::delete_all_regions ();

	new_session ("filters");
	std::shared_ptr<Playlist> again = _session->playlists ()->by_id (pid);
	ASSERT_TRUE (again);
	ASSERT_EQ (again->n_regions (), 1u);
	std::shared_ptr<Region> back = again->region_list ().front ();
	EXPECT_EQ (back->name (), name);
	EXPECT_EQ (std::dynamic_pointer_cast<FileSource> (back->source (0))->path (), path);
	EXPECT_EQ (path.rfind (sound_dir (), 0), 0u);
	EXPECT_EQ (material (back), made);
	EXPECT_EQ (made.front (), ramp.back ());
}

/* The pieces of a take cut at many silences are named as one name after
 * another always named them: the next free numbers of the take's name,
 * passing over those other regions hold; names asked for together are the
 * ones asked for one by one would be. */
TEST_F (RegionFilterTest, ManyPiecesAreNamedAsOneByOne)
{
	/* a tenth of a second of tone, then as much silence, twenty times */
	std::vector<float> data;
	for (int k = 0; k < 20; ++k) {
		std::vector<float> tone = sine (440, rate / 10);
		data.insert (data.end (), tone.begin (), tone.end ());
		data.resize (data.size () + rate / 10, 0.f);
	}
	std::shared_ptr<AudioRegion> r = region_of (data, "speech take");
	/* names another region holds already, for this stem and for a twin */
	std::vector<std::shared_ptr<AudioRegion>> others;
	for (std::string const& n : { "speech take.2", "speech take.5", "twin take.2", "twin take.5" }) {
		others.push_back (region_of (sine (440, 100), n));
	}
	ASSERT_EQ (r->name (), "speech take");

	StripSilence::SilenceMap m;
	m[r] = r->find_silence (std::pow (10.f, -60.f / 20.f), rate / 50, 64);
	ASSERT_EQ (m[r].size (), 20u);
	StripSilence ss (*_session, m, 64);
	ASSERT_EQ (r->apply (ss), 0);
	ASSERT_EQ (ss.results.size (), 20u);
	std::vector<std::string> got;
	for (auto const& p : ss.results) {
		got.push_back (p->name ());
	}
	/* as one by one gave them: the twin's names, from the same state */
	std::vector<std::string> one_by_one;
	for (size_t i = 0; i < got.size (); ++i) {
		std::string n = RegionFactory::region_name ("twin take", false);
		ASSERT_EQ (n.compare (0, 10, "twin take."), 0) << n;
		one_by_one.push_back ("speech take." + n.substr (10));
	}
	EXPECT_EQ (got, one_by_one);
	EXPECT_EQ (got.front (), "speech take.1");
	EXPECT_EQ (got[1], "speech take.3");
	EXPECT_EQ (got[3], "speech take.6");
	EXPECT_EQ (got.back (), "speech take.22");
	/* and the next name goes on after them */
	EXPECT_EQ (RegionFactory::region_name ("speech take", false), "speech take.23");
	EXPECT_EQ (RegionFactory::region_names ("speech take.9", 2), (std::vector<std::string> { "speech take.24", "speech take.25" }));
}

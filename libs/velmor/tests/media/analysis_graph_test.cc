/* Offline loudness analysis of regions and of ranges of a track. */

#include <cmath>

#include "velmor/media/analysis_graph.h"
#include "velmor/media/audio_playlist.h"
#include "velmor/mixer/track.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/import_status.h"
#include "velmor/media/region_factory.h"
#include "velmor/session/session.h"

#include "media_fixture.h"

using namespace VELMOR;
using namespace Temporal;

namespace {

// A 1 kHz tone at 48 kHz has 48 samples to a cycle, so sample 12 falls on the crest and the sample
// peak is amp itself.
std::vector<float>
sine (size_t n, float amp)
{
	std::vector<float> v (n);
	for (size_t i = 0; i < n; ++i) {
		v[i] = amp * (float) sin (2 * M_PI * 1000.0 * i / 48000.0);
	}
	return v;
}

// Gives each test a session and a four second stereo region (192000 samples) imported from a float
// file, so that the level written is the level to be measured.
class AnalysisGraphTest : public MediaEngineTest
{
protected:
	void SetUp () override
	{
		MediaEngineTest::SetUp ();
		new_session ("analysis");
		const std::string path = _dir + "/tone.wav";
		/* a 1 kHz tone, 0.1 peak on both channels: -20 LUFS */
		ASSERT_TRUE (MediaTest::write_sound_file (path, { sine (48000 * 4, 0.1f), sine (48000 * 4, 0.1f) }, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
		ImportStatus st;
		st.paths.push_back (path);
		_session->import_files (st);
		// One source for each channel of the file; the region is then built from both.
		ASSERT_EQ (st.sources.size (), 2u);
		ZELT::PropertyList plist;
		// The analysis files its result under this name: the tests look up "tone".
		plist.add (Properties::name, std::string ("tone"));
		_region = std::dynamic_pointer_cast<AudioRegion> (RegionFactory::create (st.sources, plist, true));
		// With the fades active the ends of the region would be quieter than the tone and pull the
		// measured levels down.
		_region->set_fade_in_active (false);
		_region->set_fade_out_active (false);
	}
	std::shared_ptr<AudioRegion> _region;
};

} // namespace

TEST_F (AnalysisGraphTest, RegionsAreMeasuredWithOrWithoutTheirGain)
{
	_region->set_scale_amplitude (0.5f); /* -6.02 dB */
	AnalysisGraph g (_session.get ());
	// Two passes over the same region, 2 * 192000 = 384000 samples: progress is expected to run on
	// through both and not start again with the second.
	g.set_total_samples (2 * _region->length_samples ());
	samplecnt_t last_done = 0, last_total = 0;
	ZELT::ScopedConnection c;
	g.Progress.connect_same_thread (c, [&] (samplecnt_t d, samplecnt_t t) { last_done = d; last_total = t; });
	// False measures the region with its gain, true the material without it. Both results would be
	// called "tone", so the second is told apart as "tone (2)".
	g.analyze_region (_region, false);
	g.analyze_region (_region, true);
	EXPECT_EQ (last_done, 2 * _region->length_samples ());
	EXPECT_EQ (last_total, 2 * _region->length_samples ());
	ASSERT_EQ (g.results ().size (), 2u);
	ExportAnalysisPtr with_gain = g.results ().at ("tone");
	ExportAnalysisPtr raw = g.results ().at ("tone (2)");
	ASSERT_TRUE (with_gain->loudness_valid && raw->loudness_valid);
	// By BS.1770 a 1 kHz sine of 0.1 peak in one channel reads about -23 LUFS; the same in both
	// channels adds 3 dB. The gain of 0.5 then takes -20 to -26.02.
	EXPECT_NEAR (raw->integrated_loudness, -20.f, 0.1f);
	EXPECT_NEAR (with_gain->integrated_loudness, -26.02f, 0.1f);
	EXPECT_NEAR (raw->peak_level, 0.1f, 1e-3f);
}

TEST_F (AnalysisGraphTest, RangesOfATrackAndCancel)
{
	std::shared_ptr<AudioTrack> t = _session->new_audio_track (2, 2, 0, 1, "t", PresentationInfo::max_order).front ();
	// The region covers 48000 to 240000, so the first range below lies wholly inside the tone and
	// the second ends before it starts.
	t->playlist ()->add_region (_region, timepos_t (48000));
	std::shared_ptr<AudioPlaylist> pl = std::dynamic_pointer_cast<AudioPlaylist> (t->playlist ());
	std::list<TimelineRange> ranges;
	ranges.push_back (TimelineRange (timepos_t (48000), timepos_t (48000 * 4), 0));
	ranges.push_back (TimelineRange (timepos_t (0), timepos_t (24000), 1)); /* before the region: silence */
	AnalysisGraph g (_session.get ());
	g.analyze_range (t, pl, ranges);
	ASSERT_EQ (g.results ().size (), 2u);
	// Results of ranges are keyed by the track's name and the range's start and end in samples.
	ExportAnalysisPtr tone = g.results ().at ("t (48000..192000)");
	EXPECT_TRUE (tone->loudness_valid);
	EXPECT_NEAR (tone->integrated_loudness, -20.f, 0.1f);
	ExportAnalysisPtr quiet = g.results ().at ("t (0..24000)");
	EXPECT_EQ (quiet->peak_level, 0.f);

	/* a cancel during the work leaves no result */
	AnalysisGraph g2 (_session.get ());
	ZELT::ScopedConnection c;
	// The ranges hold 144000 + 24000 samples, so passing 20000 cancels from inside the running
	// analysis. The region asked for afterwards must add nothing either.
	g2.Progress.connect_same_thread (c, [&] (samplecnt_t d, samplecnt_t) { if (d > 20000) g2.cancel (); });
	g2.analyze_range (t, pl, ranges);
	g2.analyze_region (_region);
	EXPECT_TRUE (g2.canceled ());
	EXPECT_TRUE (g2.results ().empty ());
}

TEST_F (AnalysisGraphTest, APureToneIsOneBandAtItsFrequency)
{
	/* short and long files alike: a column may hold fewer samples than
	 * a transform or many transforms' worth */
	struct Case { double hz; double seconds; } const cases[] = { { 440, 4 }, { 440, 60 }, { 5000, 2 }, { 1000, 30 } };
	for (Case const& k : cases) {
		SCOPED_TRACE (testing::Message () << k.hz << " Hz, " << k.seconds << " s");
		const size_t n = (size_t) (48000 * k.seconds);
		std::vector<float> tone (n);
		for (size_t i = 0; i < n; ++i) {
			tone[i] = 0.5f * (float) sin (2 * M_PI * k.hz * i / 48000.0);
		}
		const std::string path = _dir + "/pure.wav";
		ASSERT_TRUE (MediaTest::write_sound_file (path, { tone }, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
		ImportStatus st;
		st.paths.push_back (path);
		_session->import_files (st);
		ASSERT_EQ (st.sources.size (), 1u);
		ZELT::PropertyList plist;
		plist.add (Properties::name, std::string ("pure"));
		std::shared_ptr<AudioRegion> r = std::dynamic_pointer_cast<AudioRegion> (RegionFactory::create (st.sources, plist, true));
		r->set_fade_in_active (false);
		r->set_fade_out_active (false);
		AnalysisGraph g (_session.get ());
		g.analyze_region (r, true);
		ASSERT_EQ (g.results ().size (), 1u);
		ExportAnalysisPtr a = g.results ().begin ()->second;
		ASSERT_GT (a->column_count, 100u);
		ASSERT_EQ (a->spectrum_cells.size (), a->column_count);

		/* the tone's row on the log scale the 100 Hz and 10 kHz marks span */
		const double r100 = a->frequency_rows[0], r10k = a->frequency_rows[4];
		const double want = r100 + (r10k - r100) * log (k.hz / 100.0) / log (100.0);
		const double octave = (r100 - r10k) / log2 (100.0);
		/* from the first column whose samples fill a transform on */
		for (size_t x = a->column_count / 20; x < a->column_count; ++x) {
			std::vector<float> const& col = a->spectrum_cells[x];
			int first = -1, last = -1, runs = 0;
			float top = 0;
			int top_row = -1;
			for (int y = 0; y < (int) col.size (); ++y) {
				if (col[y] > top) {
					top = col[y];
					top_row = y;
				}
				/* above -90 dB */
				if (col[y] > 0.25f) {
					// A loud row that does not follow the last loud one opens a new run: rows 40,
					// 41, 42 and 60 make two. With exactly one run, first and last are the edges
					// of the whole band.
					if (last != y - 1) {
						++runs;
						first = y;
					}
					last = y;
				}
			}
			ASSERT_EQ (runs, 1) << "column " << x;
			/* -6 dBFS at the tone, one band a few rows high around it */
			EXPECT_NEAR (top, 0.95f, 0.02f) << "column " << x;
			EXPECT_NEAR (top_row, want, 2.0) << "column " << x;
			ASSERT_LE (first, want + 1) << "column " << x;
			ASSERT_GE (last, want - 1) << "column " << x;
			/* within an octave of the tone */
			ASSERT_GE (first, want - octave) << "column " << x;
			ASSERT_LE (last, want + octave) << "column " << x;
		}
	}
}

/* A file of another sample rate read at the session's: as long as the file
 * lasts in time, its tone at its own pitch, the same samples whether read
 * straight through or from anywhere, silence past its end. */

#include <cmath>
#include <vector>

#include <sndfile.h>

#include "zelt/failed_constructor.h"

#include "velmor/media/audiofilesource.h"
#include "velmor/media/source_factory.h"
#include "velmor/media/src_file_source.h"
#include "velmor/session/session.h"

#include "media_fixture.h"

using namespace VELMOR;

namespace {

class SrcFileSourceTest : public MediaEngineTest
{
protected:
	void SetUp () override
	{
		MediaEngineTest::SetUp ();
		new_session ();
	}

	std::shared_ptr<AudioFileSource> tone_file (int rate, double hz, double seconds)
	{
		size_t const n = (size_t) (rate * seconds);
		std::vector<float> s (n);
		for (size_t i = 0; i < n; ++i) {
			s[i] = 0.5f * (float) sin (2 * M_PI * hz * i / rate);
		}
		std::string const path = _dir + "/tone-" + std::to_string (rate) + ".wav";
		EXPECT_TRUE (MediaTest::write_sound_file (path, { s }, rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
		return std::dynamic_pointer_cast<AudioFileSource> (SourceFactory::createExternal (DataType::AUDIO, *_session, path, 0, Source::NoPeakFile, false, false));
	}
};

/* rising sign changes per second over the middle of a signal */
double
frequency_of (std::vector<Sample> const& v, double rate)
{
	size_t const a = v.size () / 4, b = 3 * v.size () / 4;
	int ups = 0;
	size_t first = 0, last = 0;
	for (size_t i = a + 1; i < b; ++i) {
		if (v[i - 1] < 0 && v[i] >= 0) {
			if (!ups) {
				first = i;
			}
			last = i;
			++ups;
		}
	}
	return ups > 1 ? (ups - 1) * rate / (double) (last - first) : 0;
}

} // namespace

TEST_F (SrcFileSourceTest, PlaysAtTheSessionRateAtItsOwnPitch)
{
	double const sr = _session->nominal_sample_rate ();
	for (int rate : { 22050, 44100, 96000 }) {
		SCOPED_TRACE (rate);
		std::shared_ptr<AudioFileSource> file = tone_file (rate, 1000, 1.0);
		ASSERT_TRUE (file);
		ASSERT_EQ (file->sample_rate (), (float) rate);
		SrcFileSource src (*_session, file, SrcGood);
		EXPECT_FLOAT_EQ (src.sample_rate (), (float) sr);
		EXPECT_NEAR ((double) src.length_samples (), sr, 1) << "one second at the session's rate";

		/* straight through, in blocks of a process cycle */
		std::vector<Sample> all (src.length_samples ());
		for (samplepos_t p = 0; p < (samplepos_t) all.size (); p += 256) {
			samplecnt_t const n = std::min<samplecnt_t> (256, all.size () - p);
			ASSERT_EQ (src.read (all.data () + p, p, n), n);
		}
		EXPECT_NEAR (frequency_of (all, sr), 1000, 2) << "the tone keeps its pitch";
		double sq = 0;
		for (size_t i = all.size () / 4; i < 3 * all.size () / 4; ++i) {
			sq += all[i] * all[i];
		}
		EXPECT_NEAR (sqrt (sq / (all.size () / 2)), 0.5 / sqrt (2.0), 0.01) << "and its level";

		/* a read from elsewhere (a seek) gives the samples of the straight
		 * read from its first one on */
		samplepos_t const at = (samplepos_t) (sr * 0.37) + 3;
		std::vector<Sample> jump (4096);
		ASSERT_EQ (src.read (jump.data (), at, 4096), 4096);
		float worst = 0;
		for (size_t i = 0; i < 4096; ++i) {
			worst = std::max (worst, std::fabs (jump[i] - all[at + i]));
		}
		EXPECT_LT (worst, 2e-3f);

		/* past the end nothing; across it the rest is silence or the file's last samples */
		std::vector<Sample> tail (512, 1.f);
		EXPECT_EQ (src.read (tail.data (), src.length_samples (), 512), 0);
		EXPECT_EQ (src.read (tail.data (), src.length_samples () - 100, 512), 100);
	}
}

TEST_F (SrcFileSourceTest, RefusesWithoutASource)
{
	EXPECT_THROW (SrcFileSource (*_session, std::shared_ptr<AudioFileSource> ()), failed_constructor);
}

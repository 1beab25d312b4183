/* Linear timecode read back from audio files that the test writes: a
 * biphase-mark signal of consecutive frames after a stretch of silence. */

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zelt/failed_constructor.h"

#include "velmor/media/ltc_file_reader.h"

#include "test_util.h"

using VELMOR::LTCFileReader;

namespace {

struct Timecode {
	int h, m, s, f;
};

/* The 80 bits of one frame, first bit sent first. */
std::vector<int>
frame_bits (Timecode tc, bool drop)
{
	std::vector<int> b (80, 0);
	auto put = [&b] (int first, int count, int v) {
		for (int i = 0; i < count; ++i) {
			b[first + i] = (v >> i) & 1;
		}
	};
	put (0, 4, tc.f % 10);
	put (8, 2, tc.f / 10);
	b[10] = drop;
	put (16, 4, tc.s % 10);
	put (24, 3, tc.s / 10);
	put (32, 4, tc.m % 10);
	put (40, 3, tc.m / 10);
	put (48, 4, tc.h % 10);
	put (56, 2, tc.h / 10);
	/* user bits carry a pattern so that they do not look like silence */
	put (4, 4, 0x5);
	put (60, 4, 0xA);
	const int sync[16] = { 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1 };
	for (int i = 0; i < 16; ++i) {
		b[64 + i] = sync[i];
	}
	return b;
}

Timecode
next (Timecode tc, int nominal, bool drop)
{
	if (++tc.f == nominal) {
		tc.f = 0;
		if (++tc.s == 60) {
			tc.s = 0;
			if (++tc.m == 60) {
				tc.m = 0;
				++tc.h;
			}
			if (drop && tc.m % 10 != 0) {
				tc.f = 2;
			}
		}
	}
	return tc;
}

/* Biphase-mark signal of @p count frames from @p start, at level @p amp,
 * after @p lead seconds of silence. */
std::vector<float>
ltc_signal (int rate, double fps, Timecode start, int count, double lead, float amp, bool drop = false)
{
	std::vector<float> out ((size_t) lrint (lead * rate), 0.f);
	const double bit_len = rate / (fps * 80.0);
	const int nominal = (int) lrint (fps);
	double pos = out.size ();
	float level = amp;
	Timecode tc = start;
	for (int n = 0; n < count; ++n) {
		for (int bit : frame_bits (tc, drop)) {
			level = -level;
			const double mid = pos + bit_len / 2;
			const double end = pos + bit_len;
			while (out.size () < mid) {
				out.push_back (level);
			}
			if (bit) {
				level = -level;
			}
			while (out.size () < end) {
				out.push_back (level);
			}
			pos = end;
		}
		tc = next (tc, nominal, drop);
	}
	out.resize (out.size () + rate / 10, 0.f);
	return out;
}


class LTCFileReaderTest : public ::testing::Test
{
protected:
	void SetUp () override
	{
		char tmpl[] = "/tmp/praxel-ltc-XXXXXX";
		ASSERT_TRUE (mkdtemp (tmpl));
		dir = tmpl;
	}
	void TearDown () override
	{
		std::string cmd = "rm -rf '" + dir + "'";
		(void) system (cmd.c_str ());
	}
	std::string dir;
};

} // namespace

TEST_F (LTCFileReaderTest, FramesAreFoundWhereTheyStartWithTheirTimecode)
{
	struct Case {
		const char* name;
		int rate;
		double fps;
		Timecode start;
		double lead;
		float amp;
		bool drop;
	};
	const Case cases[] = {
		{ "25 fps at 48k", 48000, 25.0, { 1, 0, 0, 0 }, 0.25, 0.5f, false },
		{ "24 fps at 44.1k, quiet", 44100, 24.0, { 0, 59, 59, 20 }, 0.5, 0.05f, false },
		{ "30 fps, inverted start level", 48000, 30.0, { 10, 20, 30, 1 }, 0.1, -0.8f, false },
		{ "29.97 drop frame across a minute", 48000, 30000.0 / 1001.0, { 0, 0, 59, 25 }, 0.2, 0.5f, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		const std::string path = dir + "/ltc.wav";
		const int count = 20;
		ASSERT_TRUE (VelmorTest::write_wav (path, { ltc_signal (c.rate, c.fps, c.start, count, c.lead, c.amp, c.drop) }, c.rate, 16));

		LTCFileReader reader (path, c.fps == 30000.0 / 1001.0 ? 29.97 : c.fps, LTCFileReader::TV_FILM_24);
		std::vector<LTCFileReader::Mark> marks = reader.read_ltc (0, 15);
		ASSERT_EQ (15u, marks.size ());

		const double frame_len = 1.0 / c.fps;
		LTCFileReader::Frame first = { c.start.h, c.start.m, c.start.s, c.start.f, c.drop, 0 };
		const double tc0 = LTCFileReader::timecode_seconds (first, c.fps);
		for (size_t i = 0; i < marks.size (); ++i) {
			/* each frame starts one frame length after the previous one, and
			 * its timecode advances by one frame */
			EXPECT_NEAR (c.lead + i * frame_len, marks[i].first, 2.0 / c.rate) << "frame " << i;
			EXPECT_NEAR (tc0 + i * frame_len, marks[i].second, 1e-6) << "frame " << i;
		}
		/* the offset that aligns the recording: timecode minus position */
		EXPECT_NEAR (tc0 - c.lead, marks.back ().second - marks.back ().first, 2.0 / c.rate);
	}
}

TEST_F (LTCFileReaderTest, ChannelsSilenceAndNoiseGiveNoFalseFrames)
{
	const int rate = 48000;
	std::vector<float> ltc = ltc_signal (rate, 25.0, { 2, 0, 0, 0 }, 10, 0.0, 0.5f);
	std::vector<float> silence (ltc.size (), 0.f);
	std::vector<float> noise (ltc.size ());
	srand (7);
	for (float& x : noise) {
		x = (rand () / (float) RAND_MAX - 0.5f);
	}
	const std::string path = dir + "/three.wav";
	ASSERT_TRUE (VelmorTest::write_wav (path, { silence, ltc, noise }, rate, 16));

	LTCFileReader reader (path, 25.0);
	EXPECT_EQ (3u, reader.channels ());
	EXPECT_EQ (rate, reader.sample_rate ());
	EXPECT_TRUE (reader.read_ltc (0, 15).empty ());
	EXPECT_TRUE (reader.read_ltc (2, 15).empty ());
	EXPECT_TRUE (reader.read_ltc (3, 15).empty ()) << "a channel the file does not have";

	/* all frames when no limit is given; reading again starts at the top */
	std::vector<LTCFileReader::Mark> all = reader.read_ltc (1, 0);
	ASSERT_EQ (10u, all.size ());
	EXPECT_NEAR (7200.0, all.front ().second, 1e-9);
	EXPECT_EQ (10u, reader.read_ltc (1).size ());
}

TEST_F (LTCFileReaderTest, FilesThatAreNotAudioAreRefused)
{
	const std::string text = dir + "/not-audio.wav";
	FILE* f = fopen (text.c_str (), "w");
	ASSERT_TRUE (f);
	fputs ("this is not a sound file\n", f);
	fclose (f);

	EXPECT_THROW (LTCFileReader (text, 25.0), ZELT::failed_constructor);
	EXPECT_THROW (LTCFileReader (dir + "/missing.wav", 25.0), ZELT::failed_constructor);
}

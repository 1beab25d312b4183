#include <cmath>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

#include <samplerate.h>

#include "velmor/media/audiofilesource.h"
#include "velmor/media/import_status.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"
#include "velmor/media/source_factory.h"

#include "media_fixture.h"

using namespace VELMOR;

namespace {

class ImportTest : public MediaEngineTest
{
protected:
	void SetUp () override
	{
		MediaEngineTest::SetUp ();
		new_session ();
	}

	/* the 44 bytes before the samples of a 16-bit mono WAV file */
	static std::vector<uint8_t> wav_header_16bit_mono (uint32_t rate, uint32_t data_bytes)
	{
		std::vector<uint8_t> h;
		auto tag = [&] (const char* t) { h.insert (h.end (), t, t + 4); };
		auto le = [&] (uint32_t v, int n) {
			for (int i = 0; i < n; ++i) {
				h.push_back ((uint8_t) (v >> (8 * i)));
			}
		};
		tag ("RIFF");
		le (36 + data_bytes, 4);
		tag ("WAVE");
		tag ("fmt ");
		le (16, 4);
		le (1, 2);        /* PCM */
		le (1, 2);        /* channels */
		le (rate, 4);
		le (rate * 2, 4); /* bytes per second */
		le (2, 2);        /* bytes per frame */
		le (16, 2);       /* bits */
		tag ("data");
		le (data_bytes, 4);
		return h;
	}

	size_t files_in_sound_folder ()
	{
		size_t n = 0;
		DIR* d = opendir (_session->session_directory ().sound_path ().c_str ());
		if (!d) {
			return 0;
		}
		while (struct dirent* e = readdir (d)) {
			if (e->d_name[0] != '.') {
				++n;
			}
		}
		closedir (d);
		return n;
	}
};

}

/* A file at the session's rate is copied unchanged, channel by channel, into
 * the session's folder. */
TEST_F (ImportTest, CopiesFilesAtTheSessionRate)
{
	const std::string path = _dir + "/take one.wav";
	std::vector<std::vector<float>> data { MediaTest::test_signal (30000, 48000, 21), MediaTest::test_signal (30000, 48000, 22) };
	ASSERT_TRUE (MediaTest::write_sound_file (path, data, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
	ImportStatus st;
	st.paths.push_back (path);
	_session->import_files (st);
	EXPECT_TRUE (st.done.load ());
	EXPECT_TRUE (st.error.empty ()) << st.error;
	ASSERT_EQ (st.sources.size (), 2u);
	for (int c = 0; c < 2; ++c) {
		std::shared_ptr<AudioFileSource> s = std::dynamic_pointer_cast<AudioFileSource> (st.sources[c]);
		ASSERT_TRUE (s);
		EXPECT_TRUE (s->within_session ());
		EXPECT_EQ (s->path ().find (_session->session_directory ().sound_path ()), 0u) << s->path ();
		EXPECT_EQ (s->length_samples (), 30000);
		EXPECT_EQ (_session->source_by_id (s->id ()), s);
		std::vector<Sample> buf (30000);
		ASSERT_EQ (s->read (buf.data (), 0, 30000), 30000);
		for (int i = 0; i < 30000; ++i) {
			ASSERT_EQ (buf[i], data[c][i]) << c << " " << i;
		}
	}
	EXPECT_EQ (st.progress.load (), 1.0f);
}

/* A file at another rate is converted: same duration, same pitch. */
TEST_F (ImportTest, ConvertsTheSampleRate)
{
	const std::string path = _dir + "/sine441.wav";
	const int n = 44100;
	std::vector<float> sine (n);
	for (int i = 0; i < n; ++i) {
		sine[i] = 0.5f * (float) sin (2 * M_PI * 1000.0 * i / 44100.0);
	}
	ASSERT_TRUE (MediaTest::write_sound_file (path, { sine }, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
	const SrcQuality qualities[] = { SrcBest, SrcGood, SrcQuick };
	for (SrcQuality q : qualities) {
		ImportStatus st;
		st.paths.push_back (path);
		st.quality = q;
		_session->import_files (st);
		ASSERT_EQ (st.sources.size (), 1u) << st.error;
		std::shared_ptr<AudioFileSource> s = std::dynamic_pointer_cast<AudioFileSource> (st.sources[0]);
		EXPECT_NEAR (s->length_samples (), 48000, 2);
		std::vector<Sample> buf (48000);
		s->read (buf.data (), 0, 48000);
		/* away from the edges it is the same sine at 48 kHz (up to the converter's delay-free error) */
		double err = 0;
		for (int i = 2000; i < 46000; ++i) {
			err = std::max (err, fabs (buf[i] - 0.5 * sin (2 * M_PI * 1000.0 * i / 48000.0)));
		}
		EXPECT_LT (err, q == SrcQuick ? 5e-3 : 1e-3) << (int) q;
	}
}

/* Cancelling or a bad file leaves nothing behind and says why. */
TEST_F (ImportTest, CancelAndBadFilesLeaveNothingBehind)
{
	const size_t before = files_in_sound_folder ();
	const std::string bad = _dir + "/bad.wav";
	{
		std::ofstream f (bad);
		f << "RIFF....not really";
	}
	ImportStatus st;
	st.paths.push_back (bad);
	_session->import_files (st);
	EXPECT_TRUE (st.done.load ());
	EXPECT_TRUE (st.sources.empty ());
	EXPECT_NE (st.error.find ("bad.wav"), std::string::npos) << st.error;

	/* at another rate, so that the import (with conversion) runs long enough to be cancelled while it runs */
	const std::string big = _dir + "/big.wav";
	ASSERT_TRUE (MediaTest::write_sound_file (big, { MediaTest::test_signal (44100 * 20, 44100, 3) }, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
	ImportStatus st2;
	st2.paths.push_back (big);
	st2.cancel = true;
	_session->import_files (st2);
	EXPECT_TRUE (st2.sources.empty ());
	/* cancel while it runs: the file comes through a pipe that this test
	 * feeds, so the import is surely still reading when it is cancelled */
	const std::string fifo = _dir + "/piped.wav";
	ASSERT_EQ (mkfifo (fifo.c_str (), 0600), 0);
	/* read and write: the pipe never looks closed to the import */
	const int fd = ::open (fifo.c_str (), O_RDWR);
	ASSERT_GE (fd, 0);
	auto pending = [&] {
		int n = 0;
		ioctl (fd, FIONREAD, &n);
		return n;
	};
	auto feed = [&] (std::vector<uint8_t> const& bytes) { ASSERT_EQ (::write (fd, bytes.data (), bytes.size ()), (ssize_t) bytes.size ()); };
	const uint32_t block_bytes = 8192 * 2; /* a block of the import in 16-bit mono */
	ImportStatus st3;
	st3.paths.push_back (fifo);
	std::thread t ([&] { _session->import_files (st3); });
	/* the look for a MIDI file header takes what is there: let it see no MIDI */
	feed ({ 'n', 'o', 't', ' ', 'm', 'i', 'd', 'i' });
	ASSERT_TRUE (MediaTest::wait_for ([&] { return pending () == 0; }, 20000));
	/* a file announcing 20 blocks, three of them sent */
	std::vector<uint8_t> wav = wav_header_16bit_mono (48000, 20 * block_bytes);
	wav.resize (wav.size () + 3 * block_bytes, 0x10);
	feed (wav);
	ASSERT_TRUE (MediaTest::wait_for ([&] { return st3.progress.load () > 0.f || st3.done.load (); }, 20000));
	EXPECT_FALSE (st3.done.load ());
	st3.cancel = true;
	/* enough for the import to get past the block it may wait for */
	feed (std::vector<uint8_t> (2 * block_bytes, 0x10));
	t.join ();
	::close (fd);
	EXPECT_TRUE (st3.done.load ());
	EXPECT_TRUE (st3.sources.empty ());
	EXPECT_EQ (files_in_sound_folder (), before);
}

/* Reading a stretch of a file for a clip or an import: a frame count stops
 * the read where it should (also in the middle of a block, and past the
 * file's end), channels stay apart, a conversion covers the stretch at the
 * new rate, and a taker that refuses stops it. */
TEST_F (ImportTest, ReadsAStretchOfAFileChannelByChannel)
{
	const int file_rate = 44100;
	const int n = 30000;
	auto tone = [] (double hz, double at, int rate) { return 0.5 * sin (2 * M_PI * hz * at / rate); };
	std::vector<std::vector<float>> chans (2, std::vector<float> (n));
	for (int i = 0; i < n; ++i) {
		chans[0][i] = (float) tone (500, i, file_rate);
		chans[1][i] = (float) tone (1500, i, file_rate);
	}
	const std::string path = _dir + "/stretch.wav";
	ASSERT_TRUE (MediaTest::write_sound_file (path, chans, file_rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT));

	struct Case {
		int rate;       /* what the samples are wanted at */
		int64_t offset;
		int64_t frames; /* < 0: to the end */
		int64_t expect; /* samples per channel (at `rate`) */
	};
	const Case cases[] = {
		{ 44100, 1000, 20000, 20000 },     /* ends within a block */
		{ 44100, 0, 8192, 8192 },          /* ends on a block */
		{ 44100, 25000, 10000, 5000 },     /* asks past the end */
		{ 44100, 100, -1, n - 100 },       /* to the end */
		{ 48000, 4410, 22050, 24000 },     /* converted */
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (testing::Message () << "rate " << c.rate << " offset " << c.offset << " frames " << c.frames);
		SF_INFO info;
		memset (&info, 0, sizeof (info));
		SNDFILE* sf = sf_open (path.c_str (), SFM_READ, &info);
		ASSERT_TRUE (sf);
		ASSERT_EQ (sf_seek (sf, c.offset, SEEK_SET), c.offset);
		std::vector<std::vector<float>> got (2);
		const double ratio = (double) c.rate / file_rate;
		const SoundFileRead r = read_sound_file_channels (
		        sf, 2, c.frames, ratio, SRC_SINC_MEDIUM_QUALITY,
		        [&] (int ch, float const* d, int64_t k) {
			        got[ch].insert (got[ch].end (), d, d + k);
			        return true;
		        },
		        [] (int64_t) { return true; });
		sf_close (sf);
		EXPECT_EQ (r, SoundFileRead::Done);
		for (int ch = 0; ch < 2; ++ch) {
			const double hz = ch == 0 ? 500 : 1500;
			if (ratio == 1.0) {
				ASSERT_EQ ((int64_t) got[ch].size (), c.expect);
				for (int64_t i = 0; i < c.expect; ++i) {
					ASSERT_EQ (got[ch][i], chans[ch][c.offset + i]) << "channel " << ch << " sample " << i;
				}
				continue;
			}
			EXPECT_NEAR ((double) got[ch].size (), (double) c.expect, 2.0) << "channel " << ch;
			/* away from the edges: the same tone, at the new rate, from the offset on */
			double err = 0;
			const double t0 = (double) c.offset / file_rate * c.rate;
			for (int64_t i = 1000; i < c.expect - 1000 && i < (int64_t) got[ch].size (); ++i) {
				err = std::max (err, fabs (got[ch][i] - tone (hz, t0 + i, c.rate)));
			}
			EXPECT_LT (err, 1e-3) << "channel " << ch;
		}
	}

	/* a taker that refuses the first block stops the read */
	SF_INFO info;
	memset (&info, 0, sizeof (info));
	SNDFILE* sf = sf_open (path.c_str (), SFM_READ, &info);
	ASSERT_TRUE (sf);
	int calls = 0;
	const SoundFileRead r = read_sound_file_channels (
	        sf, 2, -1, 1.0, SRC_SINC_MEDIUM_QUALITY, [&] (int, float const*, int64_t) { ++calls; return false; }, [] (int64_t) { return true; });
	sf_close (sf);
	EXPECT_EQ (r, SoundFileRead::Stopped);
	EXPECT_EQ (calls, 1);
}

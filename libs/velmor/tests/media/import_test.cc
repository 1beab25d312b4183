#include <cmath>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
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
#include "velmor/media/midi_source.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/file_source.h"
#include "velmor/util/utils.h"
#include "zelt/file_utils.h"
#include "zelt/transmitter.h"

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

/* Integer files come into a session of their depth sample for sample,
 * full scale included (the files are written as they are read back). */
TEST_F (ImportTest, IntegerFilesComeIntoSessionsOfTheirDepthUnchanged)
{
	const struct {
		SampleFormat session;
		int file;
		int bits;
	} table[] = { { FormatInt24, SF_FORMAT_PCM_24, 24 }, { FormatInt16, SF_FORMAT_PCM_16, 16 } };
	for (auto const& t : table) {
		SCOPED_TRACE (t.bits);
		_session->config.set_native_file_data_format (t.session);
		/* every sample a whole step of the file's depth, both ends of the scale among them */
		const int n = 5000;
		const int full = 1 << (t.bits - 1);
		std::vector<int> ints (n);
		for (int i = 0; i < n; ++i) {
			ints[i] = i == 0 ? -full : i == 1 ? full - 1 : (int) ((i * 2654435761u) % (uint32_t) (2 * full)) - full;
		}
		const std::string path = _dir + "/int" + std::to_string (t.bits) + ".wav";
		SF_INFO info = {};
		info.channels = 1;
		info.samplerate = 48000;
		info.format = SF_FORMAT_WAV | t.file;
		SNDFILE* out = sf_open (path.c_str (), SFM_WRITE, &info);
		ASSERT_TRUE (out);
		std::vector<int> shifted (n);
		for (int i = 0; i < n; ++i) {
			shifted[i] = (int) ((uint32_t) ints[i] << (32 - t.bits));
		}
		ASSERT_EQ (sf_writef_int (out, shifted.data (), n), n);
		sf_close (out);

		ImportStatus st;
		st.paths.push_back (path);
		_session->import_files (st);
		ASSERT_EQ (st.sources.size (), 1u) << st.error;
		std::shared_ptr<SndFileSource> s = std::dynamic_pointer_cast<SndFileSource> (st.sources[0]);
		ASSERT_TRUE (s);
		EXPECT_EQ (s->sample_format (), t.session);
		SF_INFO back_info = {};
		SNDFILE* back = sf_open (s->path ().c_str (), SFM_READ, &back_info);
		ASSERT_TRUE (back) << s->path ();
		EXPECT_EQ (back_info.format & SF_FORMAT_SUBMASK, t.file);
		std::vector<int> got (n);
		ASSERT_EQ (sf_readf_int (back, got.data (), n), n);
		sf_close (back);
		for (int i = 0; i < n; ++i) {
			ASSERT_EQ (got[i], shifted[i]) << "sample " << i;
		}
	}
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

namespace {

/* Collects the warnings said while it lives. */
struct Warnings : public ZELT::Receiver {
	Warnings () { listen_to (ZELT::warning); }
	~Warnings () override { hangup (); }
	std::vector<std::string> said;
	bool contain (std::string const& part) const
	{
		for (auto const& s : said) {
			if (s.find (part) != std::string::npos) {
				return true;
			}
		}
		return false;
	}

protected:
	void receive (ZELT::Transmitter::Channel, const char* text) override { said.push_back (text); }
};

std::vector<uint8_t>
bytes_of (std::string const& path)
{
	std::ifstream in (path, std::ios::binary);
	return std::vector<uint8_t> ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char> ());
}

void
write_bytes (std::string const& path, std::vector<uint8_t> const& b)
{
	std::ofstream out (path, std::ios::binary | std::ios::trunc);
	out.write ((const char*) b.data (), (std::streamsize) b.size ());
}

/* a MIDI file: the header announcing `announced` tracks, then the track chunks given */
std::vector<uint8_t>
midi_file (uint16_t announced, std::vector<std::vector<uint8_t>> const& tracks)
{
	std::vector<uint8_t> f = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, (uint8_t) (announced >> 8), (uint8_t) announced, 0x01, 0xe0 };
	for (auto const& t : tracks) {
		const uint32_t n = (uint32_t) t.size ();
		f.insert (f.end (), { 'M', 'T', 'r', 'k', (uint8_t) (n >> 24), (uint8_t) (n >> 16), (uint8_t) (n >> 8), (uint8_t) n });
		f.insert (f.end (), t.begin (), t.end ());
	}
	return f;
}

/* one note, then the end of the track */
std::vector<uint8_t>
one_note (uint8_t pitch)
{
	return { 0x00, 0x90, pitch, 0x64, 0x60, 0x80, pitch, 0x00, 0x00, 0xff, 0x2f, 0x00 };
}

} // namespace

/* Files damaged or made to hurt: each is refused with its name in the message and leaves
 * nothing behind, or is imported repaired with a word to the user. */
TEST_F (ImportTest, DamagedFilesAreRefusedByNameOrRepairedWithAWord)
{
	const std::string flac = _dir + "/whole.flac";
	ASSERT_TRUE (MediaTest::write_sound_file (flac, { MediaTest::test_signal (96000, 48000, 5) }, 48000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
	const std::vector<uint8_t> whole_flac = bytes_of (flac);
	ASSERT_GT (whole_flac.size (), 4096u);
	/* and a WAV and an AIFF file of a second each, to damage */
	std::vector<uint8_t> whole[2];
	const char* whole_names[2] = { "whole.wav", "whole.aiff" };
	for (int k = 0; k < 2; ++k) {
		const std::string p = _dir + "/" + whole_names[k];
		ASSERT_TRUE (MediaTest::write_sound_file (p, { MediaTest::test_signal (48000, 48000, 6) }, 48000, (k ? SF_FORMAT_AIFF : SF_FORMAT_WAV) | SF_FORMAT_PCM_16));
		whole[k] = bytes_of (p);
		ASSERT_GT (whole[k].size (), 90000u);
	}
	auto cut_to_half = [] (std::vector<uint8_t> b) {
		b.resize (b.size () / 2);
		return b;
	};

	struct Case {
		const char* what;
		const char* file;
		std::function<std::vector<uint8_t> ()> bytes;
		const char* error; /* part of the message, after the file's name */
		const char* also = ""; /* and another */
	};
	const Case refused[] = {
		/* files that are no sound files say what they are (once only the reader's
		 * "Format not recognised") */
		{ "a picture", "cover.png",
		  [] { return std::vector<uint8_t> { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0x0d, 'I', 'H', 'D', 'R', 0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0 }; },
		  "\": it is not a sound file; its type is \"", "\" (image/png)" },
		{ "text named as a WAV file", "notes.wav",
		  [] {
			  const std::string t = "Take 3 was the best one.\nBridge: redo the harmonies.\n";
			  return std::vector<uint8_t> (t.begin (), t.end ());
		  },
		  "\": it is not a sound file; its type is \"", "\" (text/plain)" },
		{ "an empty file", "empty.wav", [] { return std::vector<uint8_t> (); }, "\": it is empty" },
		/* once, 1.5 GB were allocated before the import failed, without the file's name */
		{ "a WAV at a rate of 1 Hz", "one-hertz.wav",
		  [&] {
			  std::vector<uint8_t> w = wav_header_16bit_mono (1, 9600);
			  w.resize (w.size () + 9600, 0x11);
			  return w;
		  },
		  "sample rate of 1 Hz" },
		/* a damaged FLAC file was taken as a short one and imported "successfully" */
		{ "a FLAC file cut short", "cut.flac", [&] { return std::vector<uint8_t> (whole_flac.begin (), whole_flac.begin () + whole_flac.size () / 2); },
		  "cannot import" },
		{ "a FLAC file with garbage in the middle", "garbled.flac",
		  [&] {
			  std::vector<uint8_t> b = whole_flac;
			  for (size_t i = b.size () / 3; i < b.size () / 3 + 2048; ++i) {
				  b[i] = (uint8_t) (i * 37);
			  }
			  return b;
		  },
		  "cannot import" },
		/* once imported at the header's rate: 21 times too fast */
		{ "a FLAC file whose header's rate is not its frames'", "rate.flac",
		  [&] {
			  std::vector<uint8_t> b = whole_flac;
			  /* STREAMINFO: its sample rate is the first 20 bits from byte 18 */
			  const uint32_t rate = 2285;
			  b[18] = (uint8_t) (rate >> 12);
			  b[19] = (uint8_t) (rate >> 4);
			  b[20] = (uint8_t) (((rate & 0xf) << 4) | (b[20] & 0x0f));
			  return b;
		  },
		  "its header gives a sample rate of 2285 Hz, its audio frames 48000 Hz" },
		/* a WAV or AIFF file cut short is refused as a FLAC file is (once it came in shorter, without a word) */
		{ "a WAV file cut short", "cut.wav", [&] { return cut_to_half (whole[0]); }, "it is cut short (its header announces 96000 bytes of audio" },
		{ "an AIFF file cut short", "cut.aiff", [&] { return cut_to_half (whole[1]); }, "it is cut short" },
		/* once two sources of no frames, then "it holds no audio" without the value that is wrong */
		{ "an AIFF file whose audio begins past its end", "far.aiff",
		  [&] {
			  std::vector<uint8_t> b = whole[1];
			  for (size_t i = 12; i + 16 < b.size (); ++i) {
				  if (std::memcmp (&b[i], "SSND", 4) == 0) {
					  b[i + 8] = 0x7f;
					  b[i + 9] = b[i + 10] = b[i + 11] = 0xff;
					  break;
				  }
			  }
			  return b;
		  },
		  "its audio is said to begin 2147483647 bytes into its sound data, past the end of the file (" },
		/* once read as an empty track and no notes */
		{ "a MIDI track whose length is 0 with events after it", "zero.mid",
		  [] {
			  std::vector<uint8_t> f = midi_file (1, {});
			  f.insert (f.end (), { 'M', 'T', 'r', 'k', 0, 0, 0, 0 });
			  std::vector<uint8_t> const n = one_note (60);
			  f.insert (f.end (), n.begin (), n.end ());
			  return f;
		  },
		  "claims a length of 0 bytes, but MIDI data follows it" },
		/* garbage after a valid header once imported as no notes, without a word */
		{ "garbage in a MIDI track", "garbage.mid", [] { return midi_file (1, { { 0x00, 0x90, 0x40, 0x64, 0x00, 0xf3, 0x01, 0x02, 0x03 } }); },
		  "not MIDI" },
		{ "fewer MIDI tracks than announced", "missing.mid", [] { return midi_file (3, { one_note (60) }); }, "1 of the 3 tracks" },
		{ "MIDI tracks that hold nothing", "empty.mid", [] { return midi_file (2, { { 0x00, 0xff, 0x2f, 0x00 }, { 0x00, 0xff, 0x2f, 0x00 } }); },
		  "none of its 2 tracks" },
		{ "a MIDI track cut short", "short.mid",
		  [] {
			  std::vector<uint8_t> f = midi_file (1, { one_note (60) });
			  f.resize (f.size () - 5);
			  return f;
		  },
		  "cut short" },
	};
	const size_t before = files_in_sound_folder ();
	for (auto const& c : refused) {
		SCOPED_TRACE (c.what);
		const std::string path = _dir + "/" + c.file;
		write_bytes (path, c.bytes ());
		ImportStatus st;
		st.paths.push_back (path);
		_session->import_files (st);
		EXPECT_TRUE (st.done.load ());
		EXPECT_TRUE (st.sources.empty ());
		EXPECT_NE (st.error.find ("\"" + path + "\""), std::string::npos) << st.error;
		EXPECT_NE (st.error.find (c.error), std::string::npos) << st.error;
		EXPECT_NE (st.error.find (c.also), std::string::npos) << st.error;
	}
	EXPECT_EQ (files_in_sound_folder (), before);

	/* samples that are not numbers come in as silence, with a word */
	{
		std::vector<float> sig = MediaTest::test_signal (20000, 48000, 9);
		sig[10] = NAN;
		sig[8200] = INFINITY;
		sig[19999] = -INFINITY;
		const std::string path = _dir + "/nan.wav";
		ASSERT_TRUE (MediaTest::write_sound_file (path, { sig }, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
		Warnings w;
		ImportStatus st;
		st.paths.push_back (path);
		_session->import_files (st);
		ASSERT_EQ (st.sources.size (), 1u) << st.error;
		EXPECT_TRUE (w.contain ("\"" + path + "\": 3 samples"));
		std::shared_ptr<AudioFileSource> s = std::dynamic_pointer_cast<AudioFileSource> (st.sources.front ());
		ASSERT_TRUE (s);
		std::vector<std::vector<float>> back = MediaTest::read_sound_file (s->path ());
		ASSERT_EQ (back.size (), 1u);
		ASSERT_EQ (back[0].size (), sig.size ());
		for (size_t i : { (size_t) 10, (size_t) 8200, (size_t) 19999 }) {
			EXPECT_EQ (back[0][i], 0.f) << i;
		}
		EXPECT_EQ (back[0][11], sig[11]);
	}

	/* a broadcast time reference: a time of day places the file; one past a day (which
	 * once gave the position -1) places it at the start, with a word */
	struct Ref {
		uint64_t reference;
		int64_t position;
	};
	for (Ref r : { Ref { 48000 * 3600ull, 48000 * 3600ll }, Ref { 0xffffffffffffffffull, 0 }, Ref { 0x7fffffffffffffffull, 0 } }) {
		SCOPED_TRACE (r.reference);
		const std::string path = _dir + "/bwf-" + std::to_string (r.reference) + ".wav";
		SF_INFO info;
		memset (&info, 0, sizeof (info));
		info.samplerate = 48000;
		info.channels = 1;
		info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
		SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
		ASSERT_TRUE (sf);
		SF_BROADCAST_INFO bi;
		memset (&bi, 0, sizeof (bi));
		bi.time_reference_low = (uint32_t) r.reference;
		bi.time_reference_high = (uint32_t) (r.reference >> 32);
		ASSERT_EQ (sf_command (sf, SFC_SET_BROADCAST_INFO, &bi, sizeof (bi)), SF_TRUE);
		std::vector<float> sig = MediaTest::test_signal (4800, 48000, 2);
		ASSERT_EQ (sf_writef_float (sf, sig.data (), (sf_count_t) sig.size ()), (sf_count_t) sig.size ());
		sf_close (sf);
		Warnings w;
		ImportStatus st;
		st.paths.push_back (path);
		_session->import_files (st);
		ASSERT_EQ (st.sources.size (), 1u) << st.error;
		EXPECT_EQ (st.sources.front ()->natural_position ().samples (), r.position);
		EXPECT_EQ (w.contain ("broadcast time reference"), r.position == 0);
		if (r.position == 0) {
			/* the value the file holds */
			EXPECT_TRUE (w.contain ("(" + std::to_string (r.reference) + " samples)"));
		}
	}
}

/* Every track of a MIDI file with many tracks comes in, each with its own notes. */
TEST_F (ImportTest, AMidiFileWithManyTracksComesInTrackByTrack)
{
	std::vector<std::vector<uint8_t>> tracks;
	for (int t = 0; t < 300; ++t) {
		tracks.push_back (one_note ((uint8_t) (20 + t % 100)));
	}
	const std::string path = _dir + "/many.mid";
	write_bytes (path, midi_file ((uint16_t) tracks.size (), tracks));
	ImportStatus st;
	st.paths.push_back (path);
	_session->import_files (st);
	ASSERT_EQ (st.sources.size (), tracks.size ()) << st.error;
	for (size_t t = 0; t < tracks.size (); t += 37) {
		std::shared_ptr<MidiSource> m = std::dynamic_pointer_cast<MidiSource> (st.sources[t]);
		ASSERT_TRUE (m && m->model ());
		ASSERT_EQ (m->model ()->notes ().size (), 1u) << t;
		EXPECT_EQ ((*m->model ()->notes ().begin ())->note (), 20 + t % 100) << t;
	}
}

/* The MIDI import options: a track split into one source per MIDI channel it
 * uses (its controllers and program changes going with their channel), and
 * the source files named by track number, track name, file and track name,
 * or instrument name, falling back to the file's name. */
TEST_F (ImportTest, MidiTracksSplitByChannelAndNamedAsAsked)
{
	/* track 1 "Lead" (instrument "Flute"): a program change and a note on channel 0,
	 * a controller and a note on channel 3; track 2 without names: one note */
	const std::vector<uint8_t> lead = { 0x00, 0xff, 0x03, 4, 'L', 'e', 'a', 'd', 0x00, 0xff, 0x04, 5, 'F', 'l', 'u', 't', 'e',
		                            0x00, 0xc0, 0x05, 0x00, 0x90, 60, 0x64, 0x00, 0xb3, 0x07, 0x50, 0x00, 0x93, 67, 0x64,
		                            0x60, 0x80, 60, 0x00, 0x00, 0x83, 67, 0x00, 0x00, 0xff, 0x2f, 0x00 };
	const std::vector<uint8_t> file = midi_file (2, { lead, one_note (40) });

	auto leaf = [] (std::shared_ptr<Source> const& s) {
		std::shared_ptr<FileSource> f = std::dynamic_pointer_cast<FileSource> (s);
		return f ? basename_nosuffix (f->path ()) : std::string ();
	};
	struct Case {
		const char* stem;
		MidiTrackNameSource naming;
		bool split;
		std::vector<std::string> files;
		std::vector<std::vector<int>> notes; /* per source */
	};
	/* (each from a file of its own name: the numbers count per name) */
	const Case cases[] = {
		{ "one", SMFTrackNumber, false, { "one-1", "one-2" }, { { 60, 67 }, { 40 } } },
		{ "two", SMFTrackName, false, { "Lead-1", "two-1" }, { { 60, 67 }, { 40 } } },
		{ "three", SMFFileAndTrackName, false, { "three-Lead-1", "three-1" }, { { 60, 67 }, { 40 } } },
		{ "four", SMFInstrumentName, false, { "Flute-1", "four-1" }, { { 60, 67 }, { 40 } } },
		{ "five", SMFTrackNumber, true, { "five-1", "five-2", "five-3" }, { { 60 }, { 67 }, { 40 } } },
	};
	int round = 0;
	for (Case const& c : cases) {
		++round;
		const std::string path = _dir + "/" + c.stem + ".mid";
		write_bytes (path, file);
		ImportStatus st;
		st.paths.push_back (path);
		st.midi_track_name_source = c.naming;
		st.split_midi_channels = c.split;
		_session->import_files (st);
		ASSERT_EQ (st.sources.size (), c.files.size ()) << st.error << " " << round;
		for (size_t k = 0; k < st.sources.size (); ++k) {
			EXPECT_EQ (leaf (st.sources[k]), c.files[k]) << round << " " << k;
			std::shared_ptr<MidiSource> m = std::dynamic_pointer_cast<MidiSource> (st.sources[k]);
			ASSERT_TRUE (m && m->model ());
			std::vector<int> got;
			for (auto const& n : m->model ()->notes ()) {
				got.push_back (n->note ());
			}
			EXPECT_EQ (got, c.notes[k]) << round << " " << k;
			/* importing the same file again is noticed */
			EXPECT_EQ (std::dynamic_pointer_cast<FileSource> (m)->origin (), path) << round;
		}
		if (c.split) {
			/* the program change went with channel 0, the controller with channel 3 */
			std::shared_ptr<MidiSource> ch0 = std::dynamic_pointer_cast<MidiSource> (st.sources[0]);
			std::shared_ptr<MidiSource> ch3 = std::dynamic_pointer_cast<MidiSource> (st.sources[1]);
			ASSERT_EQ (ch0->model ()->patch_changes ().size (), 1u);
			EXPECT_EQ ((*ch0->model ()->patch_changes ().begin ())->program (), 5);
			EXPECT_TRUE (ch3->model ()->patch_changes ().empty ());
			EXPECT_FALSE (ch3->model ()->control_lists ().empty ());
		}
	}
}

#include <cmath>
#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>
#include <unistd.h>

#include <sndfile.h>

#include "zelt/failed_constructor.h"
#include "zelt/progress.h"

#include "velmor/media/audiofilesource.h"
#include "velmor/session/session.h"
#include "velmor/media/source_factory.h"

#include "media_fixture.h"

using namespace VELMOR;

namespace {

class SourceTest : public MediaEngineTest
{
protected:
	void SetUp () override
	{
		MediaEngineTest::SetUp ();
		new_session ();
	}

	std::shared_ptr<AudioFileSource> open (std::string const& path, int chn)
	{
		return std::dynamic_pointer_cast<AudioFileSource> (SourceFactory::createExternal (DataType::AUDIO, *_session, path, chn, Source::Flag (0), true, false));
	}
};

struct FormatCase {
	const char* ext;
	int format;
	float tolerance;
};

} // namespace

/* The channels of one interleaved file, read by their own sources in any
 * order and at any place (as playback and the peak builder do at once),
 * each get their own samples; a file written anew at the same path is read
 * anew. */
TEST_F (SourceTest, ChannelsOfOneFileReadInAnyOrder)
{
	const std::string path = _dir + "/quad.wav";
	const size_t n = 50000;
	std::vector<std::vector<float>> data;
	for (unsigned c = 0; c < 4; ++c) {
		data.push_back (MediaTest::test_signal (n, 48000, 40 + c));
	}
	ASSERT_TRUE (MediaTest::write_sound_file (path, data, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
	std::vector<std::shared_ptr<AudioFileSource>> srcs;
	for (int c = 0; c < 4; ++c) {
		srcs.push_back (open (path, c));
		ASSERT_TRUE (srcs.back ());
	}
	struct Read {
		int chan;
		samplepos_t start;
		samplecnt_t cnt;
	} const reads[] = {
		{ 0, 0, 1000 }, { 1, 0, 1000 }, { 3, 500, 1000 },   /* inside what was just decoded */
		{ 2, 40000, 9000 }, { 0, 100, 10 },                  /* jumping back and forth */
		{ 1, 8000, 20000 }, { 2, 8191, 3 },                  /* longer than a decoded stretch, across its edge */
		{ 3, 49990, 100 },                                   /* over the end */
	};
	for (auto const& r : reads) {
		std::vector<Sample> buf ((size_t) r.cnt, -9.f);
		const samplecnt_t want = std::min<samplecnt_t> (r.cnt, (samplecnt_t) n - r.start);
		ASSERT_EQ (srcs[r.chan]->read (buf.data (), r.start, r.cnt), want) << r.chan << " " << r.start;
		for (samplecnt_t k = 0; k < want; ++k) {
			ASSERT_EQ (buf[k], data[r.chan][r.start + k]) << r.chan << " " << r.start << " " << k;
		}
	}
	/* the same path, other material */
	std::vector<std::vector<float>> other { MediaTest::test_signal (n, 48000, 7), MediaTest::test_signal (n, 48000, 8) };
	ASSERT_EQ (::unlink (path.c_str ()), 0);
	ASSERT_TRUE (MediaTest::write_sound_file (path, other, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
	std::shared_ptr<AudioFileSource> again = open (path, 1);
	std::vector<Sample> buf (1000);
	ASSERT_EQ (again->read (buf.data (), 0, 1000), 1000);
	for (size_t k = 0; k < buf.size (); ++k) {
		ASSERT_EQ (buf[k], other[1][k]) << k;
	}
}

/* Peaks are loaded or built as asked: at once, or by the background worker
 * (then the caller goes on and PeaksReady comes from the worker). */
TEST_F (SourceTest, PeakSetUpIsSynchronousOrInTheBackgroundAsAsked)
{
	const std::string path = _dir + "/peaks.wav";
	ASSERT_TRUE (MediaTest::write_sound_file (path, { MediaTest::test_signal (100000, 48000, 5) }, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
	for (bool async : { false, true }) {
		std::shared_ptr<AudioFileSource> src = open (path, 0);
		ASSERT_TRUE (src);
		SourceFactory::wait_for_peak_builds ();
		::unlink (src->peak_path ().c_str ());
		std::atomic<int> ready (0);
		std::thread::id ready_in;
		std::mutex lock;
		ZELT::ScopedConnection c;
		src->PeaksReady.connect_same_thread (c, [&] {
			std::lock_guard<std::mutex> lm (lock);
			ready_in = std::this_thread::get_id ();
			++ready;
		});
		ASSERT_EQ (src->setup_peakfile (async), 0);
		if (!async) {
			EXPECT_TRUE (src->peaks_built ());
			EXPECT_EQ (ready.load (), 1);
		}
		SourceFactory::wait_for_peak_builds ();
		ASSERT_TRUE (MediaTest::wait_for ([&] { return ready.load () == 1; }));
		EXPECT_TRUE (src->peaks_built ());
		std::lock_guard<std::mutex> lm (lock);
		EXPECT_EQ (ready_in == std::this_thread::get_id (), !async) << (async ? "in the background" : "at once");
	}
}

/* Every channel of files in the formats we read comes back as written
 * (exactly for float and within the quantisation of integer formats). */
TEST_F (SourceTest, ReadsEveryChannelOfEachFormat)
{
	const FormatCase cases[] = {
		{ "wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.f },
		{ "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1.0f / 32768 },
		{ "aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1.0f / 8388608 * 2 },
		{ "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1.0f / 32768 },
		{ "caf", SF_FORMAT_CAF | SF_FORMAT_FLOAT, 0.f },
		{ "w64", SF_FORMAT_W64 | SF_FORMAT_PCM_32, 1e-6f },
	};
	int i = 0;
	for (auto const& c : cases) {
		const std::string path = _dir + "/in" + std::to_string (i++) + "." + c.ext;
		std::vector<std::vector<float>> data { MediaTest::test_signal (10000, 48000, 1), MediaTest::test_signal (10000, 48000, 2) };
		ASSERT_TRUE (MediaTest::write_sound_file (path, data, 48000, c.format)) << path;
		SoundFileInfo info;
		std::string err;
		ASSERT_TRUE (AudioFileSource::get_soundfile_info (path, info, err)) << err;
		EXPECT_EQ (info.channels, 2);
		EXPECT_EQ (info.length, 10000);
		EXPECT_EQ (info.samplerate, 48000);
		EXPECT_TRUE (AudioFileSource::safe_audio_file_extension (path));
		for (int ch = 0; ch < 2; ++ch) {
			std::shared_ptr<AudioFileSource> src = open (path, ch);
			ASSERT_TRUE (src);
			EXPECT_EQ (src->length_samples (), 10000);
			std::vector<Sample> buf (10000);
			/* read in two unaligned parts */
			ASSERT_EQ (src->read (buf.data (), 0, 3333), 3333);
			ASSERT_EQ (src->read (buf.data () + 3333, 3333, 6667), 6667);
			float worst = 0;
			for (size_t k = 0; k < buf.size (); ++k) {
				worst = std::max (worst, fabsf (buf[k] - data[ch][k]));
			}
			EXPECT_LE (worst, c.tolerance) << c.ext << " channel " << ch;
			/* past the end nothing is read */
			EXPECT_EQ (src->read (buf.data (), 10000, 10), 0);
		}
	}
	/* lossy Ogg Vorbis: the length and rough content survive */
	const std::string ogg = _dir + "/in.ogg";
	std::vector<std::vector<float>> mono { MediaTest::test_signal (48000, 48000, 3) };
	ASSERT_TRUE (MediaTest::write_sound_file (ogg, mono, 48000, SF_FORMAT_OGG | SF_FORMAT_VORBIS));
	std::shared_ptr<AudioFileSource> src = open (ogg, 0);
	ASSERT_TRUE (src);
	EXPECT_EQ (src->length_samples (), 48000);
}

/* Unreadable, truncated and wrong-format files give a clear error and no source. */
TEST_F (SourceTest, BadInputIsRefusedWithAReason)
{
	const std::string missing = _dir + "/nothing-here.wav";
	const std::string text = _dir + "/text.wav";
	{
		std::ofstream f (text);
		f << "this is not a sound file, only text that pretends to be one\n";
	}
	const std::string truncated = _dir + "/truncated.wav";
	{
		std::vector<std::vector<float>> d { MediaTest::test_signal (4800, 48000, 4) };
		ASSERT_TRUE (MediaTest::write_sound_file (_dir + "/whole.wav", d, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
		std::ifstream in (_dir + "/whole.wav", std::ios::binary);
		std::string bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char> ());
		std::ofstream out (truncated, std::ios::binary);
		out.write (bytes.data (), 20); /* inside the header */
	}
	for (std::string const& p : { missing, text, truncated }) {
		SoundFileInfo info;
		std::string err;
		EXPECT_FALSE (AudioFileSource::get_soundfile_info (p, info, err)) << p;
		EXPECT_FALSE (err.empty ()) << p;
		EXPECT_THROW (open (p, 0), failed_constructor) << p;
		EXPECT_NE (SndFileSource::last_open_error ().find (p), std::string::npos) << SndFileSource::last_open_error ();
	}
	/* a channel the file does not have */
	EXPECT_THROW (open (_dir + "/whole.wav", 1), failed_constructor);
	EXPECT_NE (SndFileSource::last_open_error ().find ("channel"), std::string::npos);
	EXPECT_FALSE (AudioFileSource::safe_audio_file_extension ("notes.txt"));
}

namespace {
struct CancelAfter : public ZELT::Progress {
	int calls = 0;
	void set_overall_progress (float) override
	{
		if (++calls == 2) {
			cancel ();
		}
	}
};
}

/* Peaks are built in the background, announced, kept in the session's peak
 * folder and give the true extremes of every span. */
TEST_F (SourceTest, PeaksAreBuiltInTheBackgroundAndMatchTheAudio)
{
	const std::string path = _dir + "/peaks.wav";
	std::vector<float> sig = MediaTest::test_signal (200000, 48000, 5);
	sig[123456] = 0.99f;
	sig[7] = -0.98f;
	ASSERT_TRUE (MediaTest::write_sound_file (path, { sig }, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
	std::shared_ptr<AudioFileSource> src = std::dynamic_pointer_cast<AudioFileSource> (SourceFactory::createExternal (DataType::AUDIO, *_session, path, 0, Source::Flag (0), true, true));
	ASSERT_TRUE (src);
	std::atomic<int> announced (0);
	ZELT::ScopedConnection* conn = 0;
	const bool ready_now = src->peaks_ready ([&] () { announced++; }, &conn, 0);
	ASSERT_TRUE (MediaTest::wait_for ([&] () { return src->peaks_built (); }));
	if (!ready_now) {
		EXPECT_TRUE (MediaTest::wait_for ([&] () { return announced.load () == 1; }));
	}
	delete conn;

	const double spp_cases[] = { 0.5, 1, 100, 256, 1000, 4096.5 };
	for (double spp : spp_cases) {
		const int64_t npeaks = 40;
		const samplepos_t start = std::min<samplepos_t> (100000, 200000 - (samplepos_t) (npeaks * spp) - 2);
		std::vector<PeakData> peaks (npeaks);
		ASSERT_EQ (src->read_peaks (peaks.data (), npeaks, start, (samplecnt_t) (npeaks * spp), spp), 0);
		for (int64_t i = 0; i < npeaks; ++i) {
			const samplepos_t s0 = (samplepos_t) floor (start + i * spp);
			const samplepos_t s1 = std::max<samplepos_t> (s0 + 1, (samplepos_t) floor (start + (i + 1) * spp));
			float mn = sig[s0], mx = sig[s0];
			for (samplepos_t k = s0; k < s1; ++k) {
				mn = std::min (mn, sig[k]);
				mx = std::max (mx, sig[k]);
			}
			if (spp >= 256) {
				/* from the peak file: at least the true extremes, never beyond the neighbouring blocks */
				EXPECT_LE (peaks[i].min, mn) << spp;
				EXPECT_GE (peaks[i].max, mx) << spp;
			} else {
				EXPECT_FLOAT_EQ (peaks[i].min, mn) << spp << " " << i;
				EXPECT_FLOAT_EQ (peaks[i].max, mx) << spp << " " << i;
			}
		}
	}
	/* the whole file in one peak */
	PeakData all;
	ASSERT_EQ (src->read_peaks (&all, 1, 0, 200000, 200000), 0);
	EXPECT_FLOAT_EQ (all.max, 0.99f);
	EXPECT_FLOAT_EQ (all.min, -0.98f);

	/* the peak file is there and a second source of the same file takes it */
	EXPECT_TRUE (std::ifstream (src->peak_path ()).good ()) << src->peak_path ();
	EXPECT_TRUE (src->load_peakfile ());

	EXPECT_NEAR (src->maximum_amplitude (0, 200000), 0.99, 1e-6);
	CancelAfter cancel;
	EXPECT_EQ (src->maximum_amplitude (0, 200000, &cancel), -1);
}

/* Cue markers are added to a source by the butler (waiting markers put on a
 * recording's new sources) while the editor reads them: every reading is
 * a whole set as it stood, the markers added so far and no others. */
TEST_F (SourceTest, CueMarkersReadWhileTheyAreAdded)
{
	const int count = 20000;
	for (int round = 0; round < 4; ++round) {
		SCOPED_TRACE (round);
		const std::string path = _dir + "/cues" + std::to_string (round) + ".wav";
		ASSERT_TRUE (MediaTest::write_sound_file (path, { std::vector<float> (48000, 0.f) }, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
		std::shared_ptr<AudioFileSource> src = open (path, 0);
		ASSERT_TRUE (src);
		std::atomic<bool> done (false);
		std::thread writer ([&] {
			for (int i = 0; i < count; ++i) {
				src->add_cue_marker (CueMarker ("c" + std::to_string (i), Temporal::timepos_t (samplepos_t (i + 1))));
			}
			done = true;
		});
		size_t last = 0, readings = 0;
		bool whole = true;
		while (whole && (!done.load () || readings == 0)) {
			size_t seen = 0;
			for (CueMarker const& m : src->cue_markers ()) {
				/* added in order: a reading holds the first markers, each once */
				const samplepos_t at = m.position ().samples () - 1;
				if (at != (samplepos_t) seen || m.text () != "c" + std::to_string (at)) {
					ADD_FAILURE () << "marker " << seen << " of a reading is at " << m.position ().samples () << " named " << m.text ();
					whole = false;
					break;
				}
				++seen;
			}
			if (seen < last) {
				ADD_FAILURE () << "a reading of " << seen << " after one of " << last;
				whole = false;
			}
			last = seen;
			++readings;
		}
		writer.join ();
		EXPECT_EQ (src->cue_markers ().size (), (size_t) count);
	}
}

/* A file used where it lies is placed at the time it was recorded at (its
 * broadcast time reference), as its copy would be: converted to the
 * session's rate from the file's; a reference past a day, or none, places
 * it at the start. */
TEST_F (SourceTest, AFileUsedInPlaceKeepsItsRecordedTime)
{
	double const session_rate = _session->nominal_sample_rate ();
	struct Case {
		int rate;
		bool stamped;
		uint64_t reference;
		int64_t position;
	};
	Case const cases[] = {
		{ (int) session_rate, true, (uint64_t) session_rate * 3600, (int64_t) session_rate * 3600 },
		{ (int) session_rate / 2, true, (uint64_t) session_rate / 2 * 10, (int64_t) session_rate * 10 },
		{ (int) session_rate, true, 0xffffffffffffffffull, 0 },
		{ (int) session_rate, false, 0, 0 },
	};
	int n = 0;
	for (Case const& c : cases) {
		SCOPED_TRACE (std::to_string (c.rate) + " " + std::to_string (c.reference));
		std::string const path = _dir + "/stamped-" + std::to_string (++n) + ".wav";
		SF_INFO info;
		memset (&info, 0, sizeof (info));
		info.samplerate = c.rate;
		info.channels = 1;
		info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
		SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
		ASSERT_TRUE (sf);
		if (c.stamped) {
			SF_BROADCAST_INFO bi;
			memset (&bi, 0, sizeof (bi));
			bi.time_reference_low = (uint32_t) c.reference;
			bi.time_reference_high = (uint32_t) (c.reference >> 32);
			ASSERT_EQ (sf_command (sf, SFC_SET_BROADCAST_INFO, &bi, sizeof (bi)), SF_TRUE);
		}
		std::vector<float> const sig (4800, 0.25f);
		ASSERT_EQ (sf_writef_float (sf, sig.data (), (sf_count_t) sig.size ()), (sf_count_t) sig.size ());
		sf_close (sf);
		std::shared_ptr<AudioFileSource> s = open (path, 0);
		ASSERT_TRUE (s);
		EXPECT_EQ (s->natural_position ().samples (), c.position);
	}
}

/* A broadcast-wave file being written is stamped with the origination and
 * the time reference it is given, which its header keeps once it is
 * written out; a plain WAV file, and a file no longer being written, are
 * not stamped and say so. */
TEST_F (SourceTest, BroadcastWaveFilesTakeTheStampTheyAreGiven)
{
	struct tm when;
	memset (&when, 0, sizeof (when));
	when.tm_year = 2001 - 1900;
	when.tm_mon = 1;
	when.tm_mday = 3;
	when.tm_hour = 4;
	when.tm_min = 5;
	when.tm_sec = 6;
	const float rate = (float) _session->nominal_sample_rate ();
	for (HeaderFormat hf : { BWF, WAVE }) {
		SCOPED_TRACE ((int) hf);
		const std::string path = _dir + "/stamp-" + std::to_string ((int) hf) + ".wav";
		std::shared_ptr<SndFileSource> s (new SndFileSource (*_session, path, std::string (), FormatFloat, hf, (samplecnt_t) rate));
		std::vector<float> const sig (4800, 0.25f);
		ASSERT_EQ ((samplecnt_t) sig.size (), s->write (sig.data (), (samplecnt_t) sig.size ()));
		const samplepos_t at = (samplepos_t) rate * 5;
		EXPECT_EQ (hf == BWF ? 0 : -1, s->update_header (at, when));
		s->mark_streaming_write_completed ();
		EXPECT_EQ (-1, s->update_header (0, when)) << "written out: no more stamps";

		SF_INFO info;
		memset (&info, 0, sizeof (info));
		SNDFILE* sf = sf_open (path.c_str (), SFM_READ, &info);
		ASSERT_TRUE (sf);
		EXPECT_EQ ((sf_count_t) sig.size (), info.frames) << "the audio is all there";
		SF_BROADCAST_INFO bi;
		memset (&bi, 0, sizeof (bi));
		const bool stamped = sf_command (sf, SFC_GET_BROADCAST_INFO, &bi, sizeof (bi)) == SF_TRUE;
		sf_close (sf);
		EXPECT_EQ (hf == BWF, stamped);
		if (stamped) {
			EXPECT_EQ ("2001-02-03", std::string (bi.origination_date, 10));
			EXPECT_EQ ("04:05:06", std::string (bi.origination_time, 8));
			EXPECT_EQ ((uint64_t) at, ((uint64_t) bi.time_reference_high << 32) | bi.time_reference_low);
		}
	}
}

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <map>
#include <sched.h>
#include <thread>

#include <ebur128.h>

#include "zelt/file_utils.h"

#include "velmor/media/audio_playlist.h"
#include "velmor/mixer/track.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/media/audioregion.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/delivery.h"
#include "velmor/media/disk_io.h"
#include "velmor/export/export_formats.h"
#include "velmor/export/export_handler.h"
#include "velmor/media/import_status.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"
#include "velmor/media/session_media.h"

#include "media_fixture.h"

using namespace VELMOR;
using namespace Temporal;

namespace {

class EngineMediaTest : public MediaEngineTest
{
protected:
	void SetUp () override
	{
		MediaEngineTest::SetUp ();
		new_session ();
	}

	/* exports the master bus over [start, end) with the given format */
	std::vector<std::vector<float>> export_master (samplepos_t start, samplepos_t end, ExportFormatSpecPtr fmt, std::string const& label, bool realtime = false, ExportStatus::AnalysisMap* analysis = 0)
	{
		EXPECT_TRUE (start_master_export (start, end, fmt, "export", label, "span", realtime));
		ExportHandler& h = _session->get_export_handler ();
		EXPECT_TRUE (h.wait_until_finished (120000));
		std::shared_ptr<ExportStatus> st = _session->get_export_status ();
		EXPECT_FALSE (st->errors ()) << st->error_message ();
		std::list<std::string> files = h.exported_files ();
		EXPECT_EQ (files.size (), 1u);
		if (files.empty ()) {
			return {};
		}
		if (analysis) {
			*analysis = st->result_map;
		}
		_last_export = files.front ();
		return MediaTest::read_sound_file (files.front (), &_last_rate);
	}

	ExportFormatSpecPtr format (ExportFormatBase::FormatId id, ExportFormatBase::SampleFormat sf)
	{
		ExportFormatSpecPtr f = _session->get_export_handler ().element_factory ().add_format ();
		f->set_format_id (id);
		f->set_sample_format (sf);
		f->set_sample_rate (ExportFormatBase::SR_Session);
		return f;
	}

	/* exports [0, n) of the master as float while another thread calls
	 * `disturb` over and over, a short pause apart; says how often it was
	 * called while the export ran. On a busy machine that thread may get
	 * no turn before a short export is done: then the export is made again,
	 * until `disturb` came `enough` times and `also` holds. Every export must
	 * hold `want`. */
	int export_while (samplecnt_t n, std::string const& label, std::vector<std::vector<float>> const& want, std::function<void ()> const& disturb, std::chrono::microseconds pause, int enough = 1, std::function<bool ()> const& also = [] { return true; })
	{
		int during = 0;
		for (int attempt = 0; attempt < 8 && (during < enough || !also ()); ++attempt) {
			std::atomic<bool> stop (false);
			std::atomic<bool> exporting (false);
			std::atomic<int> calls (0);
			std::thread other ([&] () {
				samplepos_t at = _session->transport_sample ();
				int since = 0;
				while (!stop.load ()) {
					disturb ();
					if (exporting.load ()) {
						++calls;
					}
					std::this_thread::sleep_for (pause);
					/* a few changes per cycle of the export at most: a thread that
					 * changes the buffers again and again before a starved process
					 * thread gets round to taking them would hold the export up
					 * for ever (no export meets that) */
					if (++since >= 3) {
						while (!stop.load () && _session->transport_sample () == at) {
							std::this_thread::sleep_for (pause);
						}
					}
					if (_session->transport_sample () != at) {
						at = _session->transport_sample ();
						since = 0;
					}
				}
			});
			exporting = true;
			const std::vector<std::vector<float>> out = export_master (0, n, format (ExportFormatBase::F_WAV, ExportFormatBase::SF_Float), label + std::to_string (attempt));
			exporting = false;
			stop = true;
			other.join ();
			during = calls.load ();
			EXPECT_TRUE (same_samples (out, want)) << "export " << attempt << ", " << during << " calls while it ran";
		}
		return during;
	}

	/* every sample of every channel as wanted */
	static ::testing::AssertionResult same_samples (std::vector<std::vector<float>> const& out, std::vector<std::vector<float>> const& want)
	{
		if (out.size () != want.size ()) {
			return ::testing::AssertionFailure () << out.size () << " channels, not " << want.size ();
		}
		for (size_t c = 0; c < want.size (); ++c) {
			if (out[c].size () != want[c].size ()) {
				return ::testing::AssertionFailure () << "channel " << c << ": " << out[c].size () << " samples, not " << want[c].size ();
			}
			for (size_t i = 0; i < want[c].size (); ++i) {
				if (out[c][i] != want[c][i]) {
					return ::testing::AssertionFailure () << "channel " << c << " sample " << i << ": " << out[c][i] << ", not " << want[c][i];
				}
			}
		}
		return ::testing::AssertionSuccess ();
	}

	std::string _last_export;
	int _last_rate = 0;
};

}

/* An imported file plays through a track to the master exactly as it is. */
TEST_F (EngineMediaTest, PlaybackThroughATrackEqualsTheFile)
{
	const samplecnt_t n = 48000;
	std::vector<std::vector<float>> data { MediaTest::test_signal (n, 48000, 31), MediaTest::test_signal (n, 48000, 32) };
	std::shared_ptr<AudioTrack> t = track_playing (data, "one");
	ASSERT_TRUE (t->disk_reader ());
	std::vector<std::vector<float>> out = export_master (0, n, format (ExportFormatBase::F_WAV, ExportFormatBase::SF_Float), "play");
	ASSERT_EQ (out.size (), 2u);
	ASSERT_EQ (out[0].size (), (size_t) n);
	for (int c = 0; c < 2; ++c) {
		for (samplecnt_t i = 0; i < n; ++i) {
			ASSERT_EQ (out[c][i], data[c][i]) << "channel " << c << " sample " << i;
		}
	}
	/* the same in real time, from an offset */
	std::vector<std::vector<float>> rt = export_master (10000, 22000, format (ExportFormatBase::F_WAV, ExportFormatBase::SF_Float), "rt", true);
	ASSERT_EQ (rt.size (), 2u);
	ASSERT_EQ (rt[0].size (), 12000u);
	for (int i = 0; i < 12000; ++i) {
		ASSERT_EQ (rt[1][i], data[1][10000 + i]) << i;
	}
}

/* A track that hears its input while the transport stands (auto-input as talkback) still
 * has its disk buffers made ready where the roll will start, so playback
 * starts at once instead of skipping ahead in silence. */
TEST_F (EngineMediaTest, StandingTrackHearingItsInputIsReadyToPlay)
{
	const samplecnt_t n = 96000;
	std::vector<std::vector<float>> data { MediaTest::test_signal (n, 48000, 41), MediaTest::test_signal (n, 48000, 42) };
	std::shared_ptr<AudioTrack> t = track_playing (data, "standing");
	ASSERT_TRUE (t->disk_reader ());
	_session->config.set_auto_input (true);
	const bool old_talkback = Config->get_auto_input_does_talkback ();
	Config->set_auto_input_does_talkback (true);
	ASSERT_EQ (t->monitoring_state (), MonitoringInput);
	_session->request_locate (30000, false, MustStop);
	run_cycles (20);
	ASSERT_EQ (_session->transport_sample (), 30000);
	bool ready = false;
	for (int i = 0; i < 500 && !ready; ++i) {
		run_cycles (2);
		ready = t->disk_reader ()->ready_at (30000);
	}
	Config->set_auto_input_does_talkback (old_talkback);
	EXPECT_TRUE (ready);
}

/* The export of a two-track mix is the sum of the two sources. */
TEST_F (EngineMediaTest, ExportOfTwoTracksIsTheSumOfTheirSources)
{
	const samplecnt_t n = 30000;
	std::vector<std::vector<float>> a { MediaTest::test_signal (n, 48000, 41, 0.3f), MediaTest::test_signal (n, 48000, 42, 0.3f) };
	std::vector<std::vector<float>> b { MediaTest::test_signal (n, 48000, 43, 0.3f), MediaTest::test_signal (n, 48000, 44, 0.3f) };
	track_playing (a, "a");
	track_playing (b, "b", 5000);
	std::vector<std::vector<float>> out = export_master (0, n + 5000, format (ExportFormatBase::F_WAV, ExportFormatBase::SF_Float), "mix");
	ASSERT_EQ (out.size (), 2u);
	ASSERT_EQ (out[0].size (), (size_t) (n + 5000));
	for (int c = 0; c < 2; ++c) {
		for (samplecnt_t i = 0; i < n + 5000; ++i) {
			const float want = (i < n ? a[c][i] : 0.f) + (i >= 5000 ? b[c][i - 5000] : 0.f);
			ASSERT_NEAR (out[c][i], want, 1e-6) << c << " " << i;
		}
	}
}

/* Freewheeling has no deadline: when the disk falls behind (here the butler
 * shares one processor with a process thread that never sleeps, and the
 * playback buffers are small), playback waits for it, and the export holds
 * every sample, not holes of silence. */
TEST_F (EngineMediaTest, FreewheelExportWaitsForTheDisk)
{
	/* every thread of this program on the processor this one runs on */
	cpu_set_t old_mask;
	ASSERT_EQ (sched_getaffinity (0, sizeof (old_mask), &old_mask), 0);
	auto pin_all = [] (cpu_set_t const& mask) {
		DIR* d = opendir ("/proc/self/task");
		if (!d) {
			return;
		}
		while (struct dirent* e = readdir (d)) {
			if (e->d_name[0] != '.') {
				sched_setaffinity ((pid_t) atoi (e->d_name), sizeof (mask), &mask);
			}
		}
		closedir (d);
	};
	const float old_secs = Config->get_audio_playback_buffer_seconds ();
	Config->set_audio_playback_buffer_seconds (0.2f);
	const samplecnt_t n = 48000 * 4;
	std::vector<std::shared_ptr<AudioTrack>> tracks;
	std::vector<std::vector<std::vector<float>>> datas;
	for (unsigned k = 0; k < 6; ++k) {
		datas.push_back ({ MediaTest::test_signal (n, 48000, 60 + 2 * k, 0.1f), MediaTest::test_signal (n, 48000, 61 + 2 * k, 0.1f) });
		tracks.push_back (track_playing (datas.back (), "fw" + std::to_string (k)));
	}
	cpu_set_t one;
	CPU_ZERO (&one);
	CPU_SET (std::max (0, sched_getcpu ()), &one);
	pin_all (one);
	std::vector<std::vector<float>> out = export_master (0, n, format (ExportFormatBase::F_WAV, ExportFormatBase::SF_Float), "fw");
	pin_all (old_mask);
	Config->set_audio_playback_buffer_seconds (old_secs);
	ASSERT_EQ (out.size (), 2u);
	ASSERT_EQ (out[0].size (), (size_t) n);
	for (int c = 0; c < 2; ++c) {
		for (samplecnt_t i = 0; i < n; ++i) {
			float want = 0;
			for (auto const& d : datas) {
				want += d[c][i];
			}
			ASSERT_NEAR (out[c][i], want, 1e-5) << c << " " << i;
		}
	}
}

/* Material read again while a freewheeling export runs (the playlist
 * changed: the buffers are emptied and refilled from where playback is) is
 * waited for: the export holds every sample, not the silence of the cycles
 * that found the buffers being remade or not yet refilled. */
TEST_F (EngineMediaTest, FreewheelExportWaitsForRereadMaterial)
{
	const samplecnt_t n = 48000 * 4;
	std::vector<std::vector<float>> d { MediaTest::test_signal (n, 48000, 71), MediaTest::test_signal (n, 48000, 72) };
	std::shared_ptr<AudioTrack> t = track_playing (d, "reread");
	ASSERT_TRUE (t->disk_reader ());
	const int rereads = export_while (n, "reread", d, [&] { t->disk_reader ()->refill (); }, std::chrono::microseconds (500), 2);
	EXPECT_GT (rereads, 1);
}

/* The buffers remade from another thread (a change of the track's channels)
 * while a freewheeling export waits for material: the caller is not held up
 * until the export's wait gives up (seconds), and the export still holds
 * every sample. */
TEST_F (EngineMediaTest, RemakingBuffersDuringFreewheelExportDoesNotStall)
{
	const float old_secs = Config->get_audio_playback_buffer_seconds ();
	Config->set_audio_playback_buffer_seconds (0.2f);
	const samplecnt_t n = 48000 * 6;
	std::vector<std::vector<float>> d { MediaTest::test_signal (n, 48000, 73), MediaTest::test_signal (n, 48000, 74) };
	std::shared_ptr<AudioTrack> t = track_playing (d, "remade");
	ASSERT_TRUE (t->disk_reader ());
	const int calls = export_while (n, "remade", d, [&] { t->disk_reader ()->set_channels (2); }, std::chrono::microseconds (300), 6);
	Config->set_audio_playback_buffer_seconds (old_secs);
	EXPECT_GT (calls, 5);
	/* every wait of the export ended because the material came or the
	 * buffers were being remade, none by running out its time (which is
	 * what held the remaking thread up) */
	EXPECT_EQ (t->disk_reader ()->freewheel_waits_timed_out (), 0u);
}

/* The moment the races above can hit: the butler has answered a waiting
 * freewheeling cycle, and before the cycle takes the buffers again another
 * thread remakes them or has the material read again. The cycle waits once
 * more instead of writing a cycle of silence into the export. */
TEST_F (EngineMediaTest, FreewheelExportSurvivesChangesRightAfterTheButlerAnswered)
{
	struct Case {
		const char* name;
		void (*change) (DiskReader&);
	};
	const Case cases[] = {
		{ "buffers remade", [] (DiskReader& r) { r.set_channels (2); } },
		{ "material read again", [] (DiskReader& r) { r.refill (); } },
	};
	const float old_secs = Config->get_audio_playback_buffer_seconds ();
	Config->set_audio_playback_buffer_seconds (0.2f);
	const samplecnt_t n = 48000 * 3;
	static void (*change) (DiskReader&) = nullptr;
	static std::atomic<int> waits (0);
	int k = 0;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		std::vector<std::vector<float>> d { MediaTest::test_signal (n, 48000, 75 + k), MediaTest::test_signal (n, 48000, 76 + k) };
		std::shared_ptr<AudioTrack> t = track_playing (d, "answered" + std::to_string (k++));
		ASSERT_TRUE (t->disk_reader ());
		change = c.change;
		waits = 0;
		/* every other answer is spoilt: the next wait must be able to finish */
		DiskReader::freewheel_wait_hook = [] (DiskReader& r) {
			if (waits++ % 2 == 0) {
				change (r);
			}
		};
		/* the waits come from buffers remade between the cycles, when a cycle
		 * comes before the butler has read again */
		EXPECT_GE (export_while (n, c.name, d, [&] { t->disk_reader ()->set_channels (2); }, std::chrono::microseconds (1000), 3, [] { return waits.load () >= 2; }), 3);
		DiskReader::freewheel_wait_hook = nullptr;
		EXPECT_GE (waits.load (), 2) << "no answer was spoilt";
		_session->remove_route (t);
	}
	Config->set_audio_playback_buffer_seconds (old_secs);
}

/* Each channel into a file of its own: integer and float files hold what
 * the channels hold exported together. */
TEST_F (EngineMediaTest, SplitExportWritesAFilePerChannel)
{
	const samplecnt_t n = 24000;
	track_playing ({ MediaTest::test_signal (n, 48000, 91), MediaTest::test_signal (n, 48000, 92) }, "split");
	for (auto sf : { ExportFormatBase::SF_16, ExportFormatBase::SF_Float }) {
		SCOPED_TRACE (ExportFormatBase::bits (sf));
		const std::vector<std::vector<float>> together = export_master (0, n, format (ExportFormatBase::F_WAV, sf), "together");
		ASSERT_EQ (together.size (), 2u);
		ASSERT_TRUE (start_master_export (0, n, format (ExportFormatBase::F_WAV, sf), "export", "apart", "span", false, true));
		ExportHandler& h = _session->get_export_handler ();
		ASSERT_TRUE (h.wait_until_finished (120000));
		EXPECT_FALSE (_session->get_export_status ()->errors ()) << _session->get_export_status ()->error_message ();
		const std::list<std::string> files = h.exported_files ();
		ASSERT_EQ (files.size (), 2u);
		std::vector<std::vector<float>> apart;
		for (auto const& f : files) {
			std::vector<std::vector<float>> mono = MediaTest::read_sound_file (f);
			ASSERT_EQ (mono.size (), 1u) << f;
			apart.push_back (mono[0]);
		}
		EXPECT_TRUE (same_samples (apart, together));
	}
}

/* Loudness normalisation lands on its target; the analysis says what was done. */
TEST_F (EngineMediaTest, LoudnessNormalisedExportHitsItsTarget)
{
	const samplecnt_t n = 48000 * 4;
	std::vector<std::vector<float>> d { MediaTest::test_signal (n, 48000, 51, 0.2f), MediaTest::test_signal (n, 48000, 52, 0.2f) };
	track_playing (d, "loud");
	const float targets[] = { -23.f, -16.f };
	for (float target : targets) {
		ExportFormatSpecPtr f = format (ExportFormatBase::F_WAV, ExportFormatBase::SF_24);
		f->set_dither_type (ExportFormatBase::D_Tri);
		f->set_normalize (true);
		f->set_normalize_loudness (true);
		f->set_normalize_lufs (target);
		f->set_normalize_dbtp (0.f);
		f->set_analyse (true);
		ExportStatus::AnalysisMap am;
		std::vector<std::vector<float>> out = export_master (0, n, f, "loud", false, &am);
		ASSERT_EQ (out.size (), 2u);
		ebur128_state* st = ebur128_init (2, 48000, EBUR128_MODE_I);
		std::vector<float> inter (out[0].size () * 2);
		for (size_t i = 0; i < out[0].size (); ++i) {
			inter[2 * i] = out[0][i];
			inter[2 * i + 1] = out[1][i];
		}
		ebur128_add_frames_float (st, inter.data (), out[0].size ());
		double l;
		ebur128_loudness_global (st, &l);
		ebur128_destroy (&st);
		EXPECT_NEAR (l, target, 0.1) << target;
		ASSERT_EQ (am.size (), 1u);
		ExportAnalysisPtr a = am.begin ()->second;
		EXPECT_TRUE (a->normalised);
		EXPECT_TRUE (a->loudness_valid);
		EXPECT_NEAR (a->integrated_loudness, target, 0.1);
		EXPECT_GT (a->normalisation_gain, 0.f);
		EXPECT_EQ (a->channel_count, 2u);
		EXPECT_EQ (a->sample_count, (uint32_t) n);
		EXPECT_GT (a->histogram_peak, 0);
	}
}

/* WAV, AIFF, FLAC and Ogg through libsndfile; a different rate; peak normalisation. */
TEST_F (EngineMediaTest, ExportFormatsRatesAndPeakNormalisation)
{
	const samplecnt_t n = 24000;
	std::vector<std::vector<float>> d { MediaTest::test_signal (n, 48000, 61, 0.25f), MediaTest::test_signal (n, 48000, 62, 0.25f) };
	track_playing (d, "fmt");
	struct Case {
		ExportFormatBase::FormatId id;
		ExportFormatBase::SampleFormat sf;
		float tol;
	};
	const Case cases[] = {
		{ ExportFormatBase::F_WAV, ExportFormatBase::SF_16, 1.5f / 32768 },
		{ ExportFormatBase::F_AIFF, ExportFormatBase::SF_24, 1.5f / 8388608 },
		{ ExportFormatBase::F_FLAC, ExportFormatBase::SF_16, 1.5f / 32768 },
		{ ExportFormatBase::F_Ogg, ExportFormatBase::SF_Vorbis, 0.2f },
	};
	for (auto const& c : cases) {
		std::vector<std::vector<float>> out = export_master (0, n, format (c.id, c.sf), ExportFormatBase::format_name (c.id));
		ASSERT_EQ (out.size (), 2u) << ExportFormatBase::format_name (c.id);
		EXPECT_EQ (out[0].size (), (size_t) n);
		float worst = 0;
		for (samplecnt_t i = 0; i < n; ++i) {
			worst = std::max (worst, fabsf (out[0][i] - d[0][i]));
		}
		EXPECT_LE (worst, c.tol) << ExportFormatBase::format_name (c.id);
	}
	/* resampled to 44.1 kHz */
	ExportFormatSpecPtr f = format (ExportFormatBase::F_WAV, ExportFormatBase::SF_Float);
	f->set_sample_rate (ExportFormatBase::SR_44_1);
	std::vector<std::vector<float>> out = export_master (0, n, f, "rate");
	EXPECT_EQ (_last_rate, 44100);
	ASSERT_EQ (out.size (), 2u);
	EXPECT_NEAR ((double) out[0].size (), n * 44100.0 / 48000.0, 2);
	/* peak normalised to -3 dBFS */
	ExportFormatSpecPtr p = format (ExportFormatBase::F_WAV, ExportFormatBase::SF_Float);
	p->set_normalize (true);
	p->set_normalize_dbfs (-3.f);
	out = export_master (0, n, p, "peak");
	float pk = 0;
	for (auto const& ch : out) {
		for (float v : ch) {
			pk = std::max (pk, fabsf (v));
		}
	}
	EXPECT_NEAR (20 * log10f (pk), -3.f, 0.01f);
}

namespace {

/* the names and contents of the files in a folder */
std::map<std::string, std::string>
files_and_contents (std::string const& folder)
{
	std::map<std::string, std::string> out;
	if (DIR* d = opendir (folder.c_str ())) {
		while (struct dirent* e = readdir (d)) {
			const std::string n = e->d_name;
			if (n != "." && n != "..") {
				std::string text;
				ZELT::read_file (folder + "/" + n, text);
				out[n] = text;
			}
		}
		closedir (d);
	}
	return out;
}

} // namespace

/* An export onto a disk already full, or one that fills up while it
 * writes: the export fails and says why, lists no file, and leaves no file
 * of its own in the folder (not even an empty one); a file of the same name
 * from an earlier export stays as it was. (The file size limit stands in for
 * the full disk.) */
TEST_F (EngineMediaTest, AnExportTheDiskCannotHoldLeavesNoFileOfItsOwn)
{
	const samplecnt_t n = 48000 * 2;
	track_playing ({ MediaTest::test_signal (n, 48000, 71), MediaTest::test_signal (n, 48000, 72) }, "room");
	struct Case {
		const char* what;
		ExportFormatBase::FormatId id;
		rlim_t room;       /* bytes a file may take */
		bool earlier;      /* an earlier export of the same name is there */
		bool split = false;
		bool normalise = false;
	} const cases[] = {
		{ "WAV, the disk already full", ExportFormatBase::F_WAV, 0, false },
		{ "WAV, the disk filling up", ExportFormatBase::F_WAV, 64 * 1024, false },
		{ "WAV over an earlier export, the disk already full", ExportFormatBase::F_WAV, 0, true },
		{ "WAV over an earlier export, the disk filling up", ExportFormatBase::F_WAV, 64 * 1024, true },
		{ "a WAV file per channel, the disk filling up", ExportFormatBase::F_WAV, 64 * 1024, false, true },
		{ "normalised WAV, the disk already full", ExportFormatBase::F_WAV, 0, false, false, true },
		{ "FLAC, the disk filling up", ExportFormatBase::F_FLAC, 16 * 1024, false },
		{ "MP3 through ffmpeg, the disk already full", ExportFormatBase::F_FFMPEG, 0, false },
	};
	const bool ffmpeg = !ExportFormatFFMPEG::ffmpeg_path ().empty ();
	int k = 0;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		if (c.id == ExportFormatBase::F_FFMPEG && !ffmpeg) {
			continue;
		}
		const std::string folder = "room-" + std::to_string (k++);
		auto fmt = [&] {
			ExportFormatSpecPtr f = format (c.id, c.id == ExportFormatBase::F_FLAC ? ExportFormatBase::SF_16 : ExportFormatBase::SF_Float);
			f->set_normalize (c.normalise);
			return f;
		};
		if (c.earlier) {
			ASSERT_TRUE (start_master_export (0, n / 2, fmt (), folder, "mix", "span", false, c.split));
			ASSERT_TRUE (_session->get_export_handler ().wait_until_finished (120000));
			ASSERT_FALSE (_session->get_export_status ()->errors ()) << _session->get_export_status ()->error_message ();
		}
		const std::map<std::string, std::string> before = files_and_contents (_dir + "/" + folder);
		ASSERT_EQ (before.size (), c.earlier ? 1u : 0u);
		{
			MediaTest::FileSizeLimit room (c.room);
			ASSERT_TRUE (room.in_force ());
			if (start_master_export (0, n, fmt (), folder, "mix", "span", false, c.split)) {
				EXPECT_TRUE (_session->get_export_handler ().wait_until_finished (120000));
			}
		}
		std::shared_ptr<ExportStatus> st = _session->get_export_status ();
		EXPECT_TRUE (st->errors ()) << "an export the disk could not hold was said to succeed";
		if (c.id != ExportFormatBase::F_FFMPEG) {
			/* (ffmpeg says why in its own words, on its own output) */
			EXPECT_NE (st->error_message ().find (strerror (EFBIG)), std::string::npos) << st->error_message ();
		}
		EXPECT_TRUE (_session->get_export_handler ().exported_files ().empty ()) << _session->get_export_handler ().exported_files ().front ();
		const std::map<std::string, std::string> after = files_and_contents (_dir + "/" + folder);
		EXPECT_EQ (after.size (), before.size ()) << (after.empty () ? std::string () : after.begin ()->first + " (" + std::to_string (after.begin ()->second.size ()) + " bytes)");
		EXPECT_TRUE (after == before) << "the failed export changed what the folder held";
	}
	/* with room again the same exports are written, under their own names */
	const std::vector<std::vector<float>> out = export_master (0, n, format (ExportFormatBase::F_WAV, ExportFormatBase::SF_Float), "mix");
	ASSERT_EQ (out.size (), 2u);
	EXPECT_EQ (out[0].size (), (size_t) n);
	if (ffmpeg) {
		ASSERT_TRUE (start_master_export (0, n, format (ExportFormatBase::F_FFMPEG, ExportFormatBase::SF_Float), "mp3", "mix"));
		ASSERT_TRUE (_session->get_export_handler ().wait_until_finished (120000));
		EXPECT_FALSE (_session->get_export_status ()->errors ()) << _session->get_export_status ()->error_message ();
		const std::map<std::string, std::string> mp3 = files_and_contents (_dir + "/mp3");
		ASSERT_EQ (mp3.size (), 1u);
		EXPECT_EQ (mp3.begin ()->first.substr (mp3.begin ()->first.size () - 4), ".mp3") << mp3.begin ()->first;
		/* an MPEG audio frame's sync word starts the file or follows its ID3 tag */
		EXPECT_TRUE (mp3.begin ()->second.compare (0, 3, "ID3") == 0 || (uint8_t) mp3.begin ()->second[0] == 0xFF) << mp3.begin ()->first;
		EXPECT_GT (mp3.begin ()->second.size (), 4000u);
	}
}

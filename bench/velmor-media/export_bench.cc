/* Freewheel export of a session of 32 mono tracks, five minutes long, each
 * playing a region of recorded-like material through the master bus into a
 * 24-bit WAV file with dither. Reports how many times faster than real time
 * the export runs ("realtime_ratio"; the aim is above 200) and the processor
 * time it took, all threads ("cpu_ms_per_audio_s"), beside that of `sox`
 * mixing the same 32 files into a stereo 24-bit file with dither, each input
 * a channel of its own, all of them remixed to both sides:
 *
 *   sox -M take0.wav ... (32 inputs) -b 24 out.wav remix 1-32 1-32 dither
 *
 * ("sox_cpu_ms_per_audio_s"). Ours and sox's run in turn, three rounds:
 * "cpu_ratio" is the median of the rounds' ours over sox's, the aim at most
 * 0.3 ("cpu_ratio_to_aim": at most 1 meets it). PRAXEL_EXPORT_BENCH_SECONDS
 * sets a shorter export (the five minutes take long under callgrind, which
 * counts the instructions of ours and, with --trace-children=yes, sox's);
 * PRAXEL_EXPORT_BENCH_KEEP names a path the exported file is moved to.
 * sox's other way to the same mix, `sox -m <inputs> -b 24 -c 2 out.wav
 * dither`, costs it more (its
 * mono sum is widened to two channels by a second effect chain); it runs
 * once after the rounds, for the figures of older runs that compared against
 * it ("sox_m_cpu_ms_per_audio_s", "cpu_ratio_sox_m"). Without sox installed
 * the comparison is left out.
 *
 * The immersive export: the same 32 tracks sent to the surround master as 32
 * moving objects, one minute written as the master's ADM broadcast-wave file
 * through the surround renderer. */

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(what)
#endif
#include <sndfile.h>

#include "velmor/mixer/track.h"
#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/export/export_handler.h"
#include "velmor/mixer/surround_pannable.h"
#include "velmor/mixer/surround_send.h"
#include "velmor/plugins/lv2_world.h"
#include "velmor/media/import_status.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/session/session.h"
#include "velmor/util/velmor.h"

#include "../velmor/bench_engine.h"

using namespace VELMOR;
using namespace Temporal;

namespace {

bool
write_material (std::string const& path, int64_t frames, unsigned seed)
{
	SF_INFO info;
	memset (&info, 0, sizeof (info));
	info.channels = 1;
	info.samplerate = 48000;
	info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
	SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
	if (!sf) {
		return false;
	}
	std::mt19937 rng (seed);
	std::uniform_real_distribution<float> u (-0.02f, 0.02f);
	std::vector<float> buf (48000);
	double ph = 0;
	const double inc = 2 * M_PI * (110.0 + seed * 13.0) / 48000.0;
	for (int64_t done = 0; done < frames; done += (int64_t) buf.size ()) {
		const int64_t n = std::min<int64_t> ((int64_t) buf.size (), frames - done);
		for (int64_t i = 0; i < n; ++i) {
			buf[i] = 0.05f * (float) sin (ph) + u (rng);
			ph += inc;
		}
		sf_writef_float (sf, buf.data (), n);
	}
	sf_close (sf);
	return true;
}

/* processor time of every thread of the program so far */
double
cpu_seconds ()
{
	struct rusage ru;
	getrusage (RUSAGE_SELF, &ru);
	return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

/* `ntracks` mono tracks, each playing one of `nfiles` takes of recorded-like
 * material from the start; none when the takes could not be imported */
AudioTrackList
material_tracks (Session& session, std::string const& dir, int ntracks, int nfiles, int64_t frames)
{
	ImportStatus st;
	for (int f = 0; f < nfiles; ++f) {
		const std::string p = dir + "/take" + std::to_string (f) + ".wav";
		write_material (p, frames, (unsigned) f + 1);
		st.paths.push_back (p);
	}
	session.import_files (st);
	if (st.sources.size () != (size_t) nfiles) {
		return AudioTrackList ();
	}
	AudioTrackList tracks = session.new_audio_track (1, 2, 0, ntracks, "T", PresentationInfo::max_order, Normal, false);
	int i = 0;
	for (auto const& t : tracks) {
		ZELT::PropertyList plist;
		plist.add (Properties::name, std::string ("r") + std::to_string (i));
		std::shared_ptr<Region> r = RegionFactory::create (st.sources[i % nfiles], plist, true);
		t->playlist ()->add_region (r, timepos_t (0));
		++i;
	}
	return tracks;
}

/* Runs the export the handler holds, timed, and reports how many times faster
 * than real time it ran and the work of all threads (process, butler, export
 * writer) per second of audio, which a loaded machine changes less than the
 * ratio; false when it failed. */
bool
timed_export (Session& session, benchmark::State& state, int64_t seconds)
{
	ExportHandler& h = session.get_export_handler ();
	const double cpu0 = cpu_seconds ();
	const auto t0 = std::chrono::steady_clock::now ();
	/* under callgrind: the export's own instructions, all threads, a dump of their own */
	CALLGRIND_ZERO_STATS;
	if (h.do_export () != 0 || !h.wait_until_finished (600000) || session.get_export_status ()->errors ()) {
		state.SkipWithError ("export failed");
		return false;
	}
	CALLGRIND_DUMP_STATS_AT ("export");
	const double secs = ms_since (t0) / 1000.0;
	state.SetIterationTime (secs);
	state.counters["realtime_ratio"] = (double) seconds / secs;
	state.counters["cpu_ms_per_audio_s"] = 1000.0 * (cpu_seconds () - cpu0) / (double) seconds;
	return true;
}

/* The processor time (user and system, seconds) of `sox` run with `args`
 * (after the program's name); negative when sox is not there or failed. */
double
sox_cpu (std::vector<std::string> const& sox_args)
{
	const char* sox = "/usr/bin/sox";
	struct stat st;
	if (stat (sox, &st) != 0) {
		return -1;
	}
	std::vector<std::string> args = { sox };
	args.insert (args.end (), sox_args.begin (), sox_args.end ());
	const pid_t pid = fork ();
	if (pid == 0) {
		int devnull = open ("/dev/null", O_WRONLY);
		dup2 (devnull, 1);
		dup2 (devnull, 2);
		std::vector<char*> argv;
		for (auto const& a : args) {
			argv.push_back (const_cast<char*> (a.c_str ()));
		}
		argv.push_back (nullptr);
		execv (sox, argv.data ());
		_exit (127);
	}
	int status = 0;
	struct rusage ru;
	if (pid < 0 || wait4 (pid, &status, 0, &ru) != pid || !WIFEXITED (status) || WEXITSTATUS (status) != 0) {
		return -1;
	}
	return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

/* sox's cheaper way to the stereo mixdown: each input a channel of its own
 * (-M), every channel remixed into the left and into the right, 24 bits with
 * dither */
double
sox_merge_remix_cpu (std::vector<std::string> const& inputs, std::string const& out)
{
	std::vector<std::string> args = { "-M" };
	args.insert (args.end (), inputs.begin (), inputs.end ());
	const std::string all = "1-" + std::to_string (inputs.size ());
	for (std::string const& a : { std::string ("-b"), std::string ("24"), out, std::string ("remix"), all, all, std::string ("dither") }) {
		args.push_back (a);
	}
	return sox_cpu (args);
}

/* the dearer way: the inputs summed to one channel (-m), widened to two */
double
sox_mix_channels_cpu (std::vector<std::string> const& inputs, std::string const& out)
{
	std::vector<std::string> args = { "-m" };
	args.insert (args.end (), inputs.begin (), inputs.end ());
	for (char const* a : { "-b", "24", "-c", "2" }) {
		args.push_back (a);
	}
	args.push_back (out);
	args.push_back ("dither");
	return sox_cpu (args);
}

/* the export's length in seconds: five minutes, or what
 * PRAXEL_EXPORT_BENCH_SECONDS asks (a shorter run under callgrind) */
int64_t
export_seconds ()
{
	const char* e = getenv ("PRAXEL_EXPORT_BENCH_SECONDS");
	const long s = e ? atol (e) : 0;
	return s > 0 ? s : 300;
}

double
median (std::vector<double> v)
{
	if (v.empty ()) {
		return 0;
	}
	std::sort (v.begin (), v.end ());
	const size_t n = v.size ();
	return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

} // namespace

static void
BM_FreewheelExport32Tracks (benchmark::State& state)
{
	const int ntracks = 32;
	const int nfiles = 4; /* the tracks share a few recordings */
	const int64_t seconds = export_seconds ();
	const int64_t frames = seconds * 48000;

	BenchEngine home;
	if (!home.start_engine (1024, "Silence")) {
		state.SkipWithError ("the engine did not start");
		return;
	}
	std::unique_ptr<Session>& session = home.session;
	if (material_tracks (*session, home.dir, ntracks, nfiles, frames).empty ()) {
		state.SkipWithError ("import failed");
		return;
	}
	/* the same 32 inputs (the tracks share the takes as above), for sox */
	std::vector<std::string> inputs;
	for (int i = 0; i < ntracks; ++i) {
		inputs.push_back (home.dir + "/take" + std::to_string (i % nfiles) + ".wav");
	}
	std::vector<double> ours, theirs, ratios, speeds;
	ExportHandler& h = session->get_export_handler ();
	for (auto _ : state) {
		h.reset ();
		ExportTimespanPtr ts = h.element_factory ().add_timespan ();
		ts->set_range (0, frames);
		ts->set_name ("mix");
		ExportChannelConfigPtr cc = h.element_factory ().add_channel_config ();
		std::list<ExportChannelPtr> chans;
		PortExportChannel::create_from_outputs (chans, session->master_out ());
		for (auto const& c : chans) {
			cc->register_channel (c);
		}
		ExportFormatSpecPtr fmt = h.element_factory ().add_format ();
		fmt->set_format_id (ExportFormatBase::F_WAV);
		fmt->set_sample_format (ExportFormatBase::SF_24);
		fmt->set_dither_type (ExportFormatBase::D_Tri);
		ExportFilenamePtr fn = h.element_factory ().add_filename ();
		fn->set_folder (home.dir + "/export");
		fn->set_label ("bench");
		h.add_export_config (ts, cc, fmt, fn);
		if (!timed_export (*session, state, seconds)) {
			return;
		}
		if (const char* keep = getenv ("PRAXEL_EXPORT_BENCH_KEEP")) {
			/* the exported file kept, to hold against another build's */
			std::list<std::string> files = h.exported_files ();
			if (!files.empty () && rename (files.front ().c_str (), keep) != 0) {
				state.SkipWithError ("the exported file could not be kept");
				return;
			}
		}
		ours.push_back (state.counters["cpu_ms_per_audio_s"]);
		speeds.push_back (state.counters["realtime_ratio"]);
		/* sox in turn with ours, the same mix */
		const double sox = sox_merge_remix_cpu (inputs, home.dir + "/sox-mix.wav");
		if (sox > 0) {
			theirs.push_back (1000.0 * sox / (double) seconds);
			ratios.push_back (ours.back () / theirs.back ());
		}
	}
	state.counters["cpu_ms_per_audio_s"] = median (ours);
	state.counters["realtime_ratio"] = median (speeds);
	if (!ratios.empty () && ratios.size () == ours.size ()) {
		state.counters["sox_cpu_ms_per_audio_s"] = median (theirs);
		state.counters["cpu_ratio"] = median (ratios);
		state.counters["cpu_ratio_to_aim"] = median (ratios) / 0.3;
		const double dearer = sox_mix_channels_cpu (inputs, home.dir + "/sox-mix-c2.wav");
		if (dearer > 0) {
			state.counters["sox_m_cpu_ms_per_audio_s"] = 1000.0 * dearer / (double) seconds;
			state.counters["cpu_ratio_sox_m"] = median (ours) / (1000.0 * dearer / (double) seconds);
		}
	}
}

BENCHMARK (BM_FreewheelExport32Tracks)->Unit (benchmark::kSecond)->UseManualTime ()->Iterations (3);

static void
BM_FreewheelImmersiveExport32Objects (benchmark::State& state)
{
	const int ntracks = 32;
	const int64_t seconds = 60;
	const int64_t frames = seconds * 48000;

	/* the renderer from the build tree */
	setenv ("LV2_PATH", PRAXEL_LV2_DIR, 1);
	BenchEngine home;
	if (!home.start_engine (1024, "Silence")) {
		state.SkipWithError ("the engine did not start");
		return;
	}
	LV2World::reload ();
	std::unique_ptr<Session>& session = home.session;
	session->config.set_use_surround_master (true);
	AudioTrackList tracks = material_tracks (*session, home.dir, ntracks, 4, frames);
	if (tracks.empty () || !session->surround_master ()) {
		state.SkipWithError ("no session to export");
		return;
	}
	int i = 0;
	for (auto const& t : tracks) {
		/* each object circles the room once a minute */
		std::shared_ptr<SurroundPannable> p = t->surround_send ()->pannable (0);
		for (int k = 0; k <= 60; ++k) {
			const double a = 2 * M_PI * (k / 60.0 + i / (double) ntracks);
			p->pan_pos_x->alist ()->add (timepos_t ((samplepos_t) k * 48000), 0.5 + 0.5 * cos (a));
			p->pan_pos_y->alist ()->add (timepos_t ((samplepos_t) k * 48000), 0.5 + 0.5 * sin (a));
		}
		p->pan_pos_x->set_automation_state (Play);
		p->pan_pos_y->set_automation_state (Play);
		t->surround_send ()->activate ();
		++i;
	}
	ExportHandler& h = session->get_export_handler ();
	for (auto _ : state) {
		h.reset ();
		ExportTimespanPtr ts = h.element_factory ().add_timespan ();
		ts->set_range (0, frames);
		ts->set_name ("immersive");
		ts->set_adm_path (home.dir + "/immersive-adm.wav");
		h.add_surround_export (ts);
		if (!timed_export (*session, state, seconds)) {
			break;
		}
	}
}

BENCHMARK (BM_FreewheelImmersiveExport32Objects)->Unit (benchmark::kSecond)->UseManualTime ()->Iterations (1);
BENCHMARK_MAIN ();

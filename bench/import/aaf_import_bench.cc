/* AAF import. Reading the structure of a large composition (64 tracks of 500
 * clips each, 32,000 clips with a filler between each two, 512 source files)
 * aims under a second. Importing 16 tracks of 5 minutes of embedded audio
 * (24-bit, 48 kHz) into a new session aims at no more than twice the engine's
 * plain import of the same audio as 16 sound files into a session of the same
 * format. The two imports run the program object on the dummy backend: they
 * need an X display (xvfb-run). The files are written once, into a temporary
 * folder removed at the end. */

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <glib.h>

#include "aaf/aaf_iface.h"
#include "aaf_writer.h"

#include "velmor/backend/audioengine.h"
#include "velmor/config/session_configuration.h"
#include "velmor/media/import_status.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"

#include "program_fixture.h"
#include "test_support.h"

using namespace AAFTest;

namespace {

/* the benchmarks' files and the program's home, removed at the end */
struct Folders {
	// mkdtemp fills in the X's of the array in place. If it fails, files stays empty and the
	// destructor has nothing of its own to delete.
	Folders ()
	{
		char tmpl[] = "/tmp/praxel-aaf-bench-XXXXXX";
		if (mkdtemp (tmpl)) {
			files = tmpl;
		}
	}
	// Runs at program exit, as folders is a static object. The program is stopped first, then the
	// files go, including any round's folder that a failed import left behind.
	~Folders ()
	{
		program_fixture::stop_and_remove_home (home);
		if (!files.empty ()) {
			test_support::remove_tree (files);
		}
	}
	std::string files;
	std::string home;
} folders;

std::string const&
folder ()
{
	return folders.files;
}

VELMOR_UI* app = nullptr;

// Both import benchmarks call this, and the second finds app already set. DISPLAY is looked at
// before a home is made, so a run without a display leaves none behind.
bool
start_app ()
{
	if (app) {
		return true;
	}
	if (!getenv ("DISPLAY")) {
		return false;
	}
	return program_fixture::make_home ("praxel-bench-aaf", folders.home) && program_fixture::start_program ("praxel-bench-aaf", app);
}

/* 64 tracks of 500 clips of 8 files each (a filler between clips) */
std::string const&
large_structure ()
{
	// Kept between calls. An empty path means the file is not written yet, so a failed write is
	// tried again on the next call.
	static std::string path;
	if (!path.empty ()) {
		return path;
	}
	Composition c;
	c.has_timecode = true;
	c.timecode = { 0, 25, false, { 25, 1 }, 100000 };
	for (int t = 0; t < 64; ++t) {
		for (int k = 0; k < 8; ++k) {
			Essence e;
			e.kind = Essence::External;
			e.name = "track " + std::to_string (t) + " take " + std::to_string (k);
			e.frames = 48000 * 600;
			e.url = "file:///nonexistent/" + std::to_string (t) + "-" + std::to_string (k) + ".wav";
			e.sample = [] (int64_t, int) { return 0; };
			c.essences.push_back (e);
		}
		Track tr;
		tr.name = "Track " + std::to_string (t + 1);
		tr.number = (uint32_t) t + 1;
		for (int i = 0; i < 500; ++i) {
			// Essences were pushed eight to a track, so this index stays within the track's own
			// files: track 2, clip 11 gives 2 * 8 + 3 = 19, that track's "take 3".
			Item clip = Item::clip (t * 8 + i % 8, 24000, (int64_t) i * 1000);
			// Clips 0, 50 and so on to 450 carry a constant gain of 1/2: ten on each track, 640 in
			// the file.
			if (i % 50 == 0) {
				clip.gain.constant = true;
				clip.gain.value = { 1, 2 };
			}
			tr.items.push_back (clip);
			tr.items.push_back (Item::filler (4800));
		}
		c.tracks.push_back (tr);
	}
	for (int m = 0; m < 100; ++m) {
		c.markers.push_back ({ (int64_t) m * 480000, 0, "marker " + std::to_string (m), { 48000, 1 } });
	}
	const std::string p = folder () + "/structure.aaf";
	if (write_aaf (c, p)) {
		path = p;
	}
	return path;
}

const int64_t five_minutes = 48000 * 300;

Composition
sixteen_tracks ()
{
	Composition c;
	for (int t = 0; t < 16; ++t) {
		Essence e;
		e.name = "take " + std::to_string (t + 1);
		e.frames = five_minutes;
		// Passing t gives each take its own signal arguments, and plain_files uses the same
		// function for its sound files.
		e.sample = test_signal (24, (unsigned) t);
		c.essences.push_back (e);
		Track tr;
		tr.name = "Track " + std::to_string (t + 1);
		tr.number = (uint32_t) t + 1;
		tr.items = { Item::clip (t, five_minutes) };
		c.tracks.push_back (tr);
	}
	return c;
}

std::string const&
embedded_audio ()
{
	static std::string path;
	// Written on the first call, which the benchmark makes before its timed loop.
	if (path.empty () && write_aaf (sixteen_tracks (), folder () + "/sixteen.aaf")) {
		path = folder () + "/sixteen.aaf";
	}
	return path;
}

// Writes the essences of sixteen_tracks as mono 24-bit files, so both imports get the same audio.
// It is all or nothing: one failed write empties the list, which the caller takes as failure.
std::vector<std::string> const&
plain_files ()
{
	static std::vector<std::string> paths;
	if (paths.empty ()) {
		// The loop's reference to the member keeps the whole temporary Composition alive until the
		// loop ends.
		for (auto const& e : sixteen_tracks ().essences) {
			const std::string p = folder () + "/" + e.name + ".wav";
			if (!write_wave (p, 1, 24, 48000, e.frames, e.sample)) {
				paths.clear ();
				break;
			}
			paths.push_back (p);
		}
	}
	return paths;
}

} // namespace

static void
BM_ReadStructure64Tracks32000Clips (benchmark::State& state)
{
	std::string const& path = large_structure ();
	if (path.empty ()) {
		state.SkipWithError ("the file could not be written");
		return;
	}
	size_t clips = 0;
	for (auto _ : state) {
		AAF::AAF_Iface* aafi = AAF::aafi_alloc (nullptr);
		if (AAF::aafi_load_file (aafi, path.c_str ()) != 0) {
			state.SkipWithError ("the file could not be read");
			AAF::aafi_release (&aafi);
			break;
		}
		// Set back for each reading, so the counter shows one file's clips and not the sum of five
		// readings.
		clips = 0;
		AAF::aafiAudioTrack* t;
		AAFI_foreachAudioTrack (aafi, t) { clips += (size_t) t->clipCount; }
		AAF::aafi_release (&aafi);
	}
	state.counters["clips"] = (double) clips;
}
BENCHMARK (BM_ReadStructure64Tracks32000Clips)->Unit (benchmark::kMillisecond)->Iterations (5);

static void
BM_ImportAAF16Tracks5Minutes (benchmark::State& state)
{
	if (!start_app ()) {
		state.SkipWithError ("no X display or no program (run under xvfb-run)");
		return;
	}
	std::string const& aaf = embedded_audio ();
	if (aaf.empty ()) {
		state.SkipWithError ("the file could not be written");
		return;
	}
	int round = 0;
	for (auto _ : state) {
		state.PauseTiming ();
		// A fresh folder each round, so no import meets the session of the round before.
		const std::string target = folder () + "/aaf" + std::to_string (++round);
		g_mkdir_with_parents (target.c_str (), 0755);
		std::string path, name;
		state.ResumeTiming ();
		if (app->new_session_from_aaf (aaf, target, path, name) != 0) {
			state.SkipWithError ("the import failed");
			break;
		}
		state.PauseTiming ();
		// The session is closed before its folder is deleted, and before the next round opens
		// another in the same program.
		app->unload_session (false, true);
		test_support::remove_tree (target);
		state.ResumeTiming ();
	}
}
// Real time is reported because processor time would miss waits on the disk and work done in other
// threads.
BENCHMARK (BM_ImportAAF16Tracks5Minutes)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime ();

static void
BM_PlainImport16Files5Minutes (benchmark::State& state)
{
	if (!start_app ()) {
		state.SkipWithError ("no X display or no program (run under xvfb-run)");
		return;
	}
	std::vector<std::string> const& files = plain_files ();
	if (files.empty ()) {
		state.SkipWithError ("the files could not be written");
		return;
	}
	int round = 0;
	for (auto _ : state) {
		state.PauseTiming ();
		const std::string target = folder () + "/plain" + std::to_string (++round);
		g_mkdir_with_parents (target.c_str (), 0755);
		VELMOR::BusProfile bp;
		bp.master_out_channels = 2;
		// Made with the clock paused: only import_files is timed here, while new_session_from_aaf
		// is timed with the making of its session.
		std::unique_ptr<VELMOR::Session> s (new VELMOR::Session (*VELMOR::AudioEngine::instance (), target + "/plain", "plain", &bp));
		s->config.set_native_file_data_format (VELMOR::FormatInt24);
		VELMOR::ImportStatus st;
		st.paths = files;
		state.ResumeTiming ();
		s->import_files (st);
		// Each file should give one source, so fewer than 16 means that some were not imported.
		if (st.sources.size () != files.size ()) {
			state.SkipWithError ("the import failed");
			break;
		}
		state.PauseTiming ();
		// The session must be destroyed before the folder it lives in is removed.
		s.reset ();
		test_support::remove_tree (target);
		state.ResumeTiming ();
	}
}
BENCHMARK (BM_PlainImport16Files5Minutes)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime ();

BENCHMARK_MAIN ();

/* Importing a MIDI file of many tracks (one note each): the cost per track must not grow
 * with the number of tracks (2,000 tracks once took 18 s, 4,000 took 65 s). Reports the
 * milliseconds per track ("ms_per_track"); compare the counts. */

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "velmor/media/import_status.h"
#include "velmor/session/session.h"

#include "../velmor/bench_engine.h"

using namespace VELMOR;

namespace {

void
write_many_tracks (std::string const& path, int tracks)
{
	std::vector<uint8_t> f = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, (uint8_t) (tracks >> 8), (uint8_t) tracks, 0x01, 0xe0 };
	for (int t = 0; t < tracks; ++t) {
		const uint8_t pitch = (uint8_t) (20 + t % 100);
		const uint8_t body[] = { 0x00, 0x90, pitch, 0x64, 0x60, 0x80, pitch, 0x00, 0x00, 0xff, 0x2f, 0x00 };
		f.insert (f.end (), { 'M', 'T', 'r', 'k', 0, 0, 0, (uint8_t) sizeof (body) });
		f.insert (f.end (), body, body + sizeof (body));
	}
	std::ofstream out (path, std::ios::binary);
	out.write ((const char*) f.data (), (std::streamsize) f.size ());
}

} // namespace

static void
BM_ImportMidiTracks (benchmark::State& state)
{
	const int tracks = (int) state.range (0);
	BenchEngine home;
	if (!home.start_engine (1024, "Silence", false)) {
		state.SkipWithError ("the engine did not start");
		return;
	}
	const std::string& dir = home.dir;
	const std::string file = dir + "/many.mid";
	write_many_tracks (file, tracks);
	int round = 0;
	for (auto _ : state) {
		state.PauseTiming ();
		std::unique_ptr<Session> session (new Session (*home.engine, dir + "/s" + std::to_string (round++), "bench"));
		state.ResumeTiming ();
		ImportStatus st;
		st.paths.push_back (file);
		session->import_files (st);
		if (st.sources.size () != (size_t) tracks) {
			state.SkipWithError ("import failed");
			break;
		}
		state.PauseTiming ();
		session.reset ();
		state.ResumeTiming ();
	}
	state.SetComplexityN (tracks);
}
BENCHMARK (BM_ImportMidiTracks)->Arg (500)->Arg (1000)->Arg (2000)->Complexity ()->Unit (benchmark::kMillisecond)->Iterations (1);

BENCHMARK_MAIN ();

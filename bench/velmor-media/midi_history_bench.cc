/* Reading back a saved undo history whose steps edit every note of a large MIDI
 * region (a transpose of all notes, then their removal): the cost per note must
 * stay flat as the region grows. Reports the milliseconds to read the history
 * back ("restore_ms") and to write it ("save_ms"); compare the note counts. */

#include <chrono>
#include <cstdlib>
#include <ftw.h>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_source.h"
#include "velmor/session/session.h"
#include "velmor/util/velmor.h"

using namespace VELMOR;
using Temporal::Beats;

namespace {

int
remove_entry (const char* path, const struct stat*, int, struct FTW*)
{
	return remove (path);
}

double
ms_since (std::chrono::steady_clock::time_point t)
{
	return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now () - t).count ();
}

} // namespace

static void
BM_RestoreMidiHistory (benchmark::State& state)
{
	const int notes = (int) state.range (0);
	char tmpl[] = "/tmp/velmor-midi-history-bench-XXXXXX";
	const std::string dir = mkdtemp (tmpl);
	setenv ("XDG_CONFIG_HOME", (dir + "/config").c_str (), 1);
	setenv ("XDG_CACHE_HOME", (dir + "/cache").c_str (), 1);
	setenv ("XDG_DATA_HOME", (dir + "/data").c_str (), 1);
	VELMOR::init ();
	Config->set_save_history (true);
	Config->set_save_history_depth (10);
	AudioEngine* engine = AudioEngine::create ();
	engine->set_backend ("None (Dummy)", "PraxelBench");
	dynamic_cast<DummyBackend*> (engine->current_backend ().get ())->set_device_name ("Silence");
	if (engine->start ()) {
		state.SkipWithError ("the engine did not start");
		return;
	}
	double restore_ms = 0, save_ms = 0;
	{
		std::unique_ptr<Session> session (new Session (*engine, dir + "/s", "bench"));
		std::shared_ptr<MidiSource> src = session->create_midi_source_for_session ("keys");
		std::shared_ptr<MidiModel> m = src->model ();
		{
			auto lm = m->write_lock ();
			for (int i = 0; i < notes; ++i) {
				m->add_note_unlocked (MidiModel::NotePtr (new Noktal::Note<Beats> (0, Beats::ticks (i * 240), Beats::ticks (200), (uint8_t) (36 + i % 60), 100)));
			}
		}
		MidiModel::NoteDiffCommand* up = m->new_note_diff_command ("transpose");
		MidiModel::NoteDiffCommand* gone = m->new_note_diff_command ("delete note");
		{
			auto lm = m->read_lock ();
			for (auto const& n : m->notes ()) {
				up->change (n, MidiModel::NoteDiffCommand::NoteNumber, (uint8_t) (n->note () + 1));
				gone->remove (n);
			}
		}
		m->apply_diff_command_as_commit (*session, up);
		m->apply_diff_command_as_commit (*session, gone);
		int rounds = 0;
		for (auto _ : state) {
			auto t0 = std::chrono::steady_clock::now ();
			if (session->save_state ("") != 0) {
				state.SkipWithError ("the session was not saved");
				break;
			}
			save_ms += ms_since (t0);
			t0 = std::chrono::steady_clock::now ();
			if (session->restore_history ("") != 0 || session->undo_depth () != 2) {
				state.SkipWithError ("the history did not come back");
				break;
			}
			restore_ms += ms_since (t0);
			++rounds;
		}
		if (rounds) {
			state.counters["restore_ms"] = restore_ms / rounds;
			state.counters["save_ms"] = save_ms / rounds;
		}
	}
	state.SetComplexityN (notes);
	engine->stop ();
	AudioEngine::destroy ();
	VELMOR::cleanup ();
	nftw (dir.c_str (), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}
BENCHMARK (BM_RestoreMidiHistory)->Arg (2000)->Arg (20000)->Complexity ()->Unit (benchmark::kMillisecond)->Iterations (3);

BENCHMARK_MAIN ();

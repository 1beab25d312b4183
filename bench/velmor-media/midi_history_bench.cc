/* Reading back a saved undo history whose steps edit every note of a large MIDI
 * region (a transpose of all notes, then their removal): the cost per note must
 * stay flat as the region grows. Reports the milliseconds to read the history
 * back ("restore_ms") and to write it ("save_ms"); compare the note counts. */

#include <chrono>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "velmor/config/rc_configuration.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_source.h"
#include "velmor/session/session.h"

#include "../velmor/bench_engine.h"

using namespace VELMOR;
using Temporal::Beats;

static void
BM_RestoreMidiHistory (benchmark::State& state)
{
	const int notes = (int) state.range (0);
	BenchEngine home;
	if (!home.start_engine (1024, "Silence")) {
		state.SkipWithError ("the engine did not start");
		return;
	}
	Config->set_save_history (true);
	Config->set_save_history_depth (10);
	double restore_ms = 0, save_ms = 0;
	std::unique_ptr<Session>& session = home.session;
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
	state.SetComplexityN (notes);
}
BENCHMARK (BM_RestoreMidiHistory)->Arg (2000)->Arg (20000)->Complexity ()->Unit (benchmark::kMillisecond)->Iterations (3);

BENCHMARK_MAIN ();

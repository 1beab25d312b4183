/* The MIDI event list of a region of 20,000 notes: the time from opening
 * the list to its rows filled (one row per note), and of filling it again
 * after one of its notes changed. Aim: under 300 ms to open. */

#include <chrono>

#include <benchmark/benchmark.h>
#include <gtkmm/main.h>

#include "temporal/beats.h"

#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "editing/midi_tools/midi_list_editor.h"

#include "common/program_fixture.h"
#include "midi_bench_session.h"

namespace {

std::string home;
VELMOR_UI* app = nullptr;
VELMOR::Session* session = nullptr;
std::shared_ptr<VELMOR::MidiTrack> track;
std::shared_ptr<VELMOR::MidiRegion> region;
const int n_notes = 20000;
const Temporal::Beats region_length (n_notes / 4 + 4, 0);

bool
setup ()
{
	if (session) {
		return true;
	}
	if (!editor_bench::start_midi_session ("praxel-midilist-bench", home, app, session, track)) {
		return false;
	}
	region = editor_bench::make_dense_region (session, n_notes, region_length);
	return (bool) region;
}

} // namespace

static void
BM_MidiListFill (benchmark::State& state)
{
	if (!setup ()) {
		state.SkipWithError ("no session (run under xvfb-run)");
		return;
	}
	for (auto _ : state) {
		const auto t0 = std::chrono::steady_clock::now ();
		MidiListEditor* ed = new MidiListEditor (session, region, track);
		ed->show_all ();
		while (Gtk::Main::events_pending ()) {
			Gtk::Main::iteration (false);
		}
		const auto t1 = std::chrono::steady_clock::now ();
		state.SetIterationTime (std::chrono::duration<double> (t1 - t0).count ());
		if (ed->note_list ()->children ().size () != (size_t) n_notes) {
			state.SkipWithError ("the list does not hold every note");
		}
		delete ed;
	}
}
BENCHMARK (BM_MidiListFill)->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (5);

/* an open list after one note's velocity changed, as a typed cell changes
 * it: from the change to the rows filled again */
static void
BM_MidiListRefill (benchmark::State& state)
{
	if (!setup ()) {
		state.SkipWithError ("no session (run under xvfb-run)");
		return;
	}
	std::shared_ptr<VELMOR::MidiModel> model = region->midi_source (0)->model ();
	MidiListEditor* ed = new MidiListEditor (session, region, track);
	ed->show_all ();
	while (Gtk::Main::events_pending ()) {
		Gtk::Main::iteration (false);
	}
	int step = 0;
	for (auto _ : state) {
		VELMOR::MidiModel::NotePtr note;
		{
			auto lm = model->read_lock ();
			note = *model->notes ().begin ();
		}
		const auto t0 = std::chrono::steady_clock::now ();
		VELMOR::MidiModel::NoteDiffCommand* cmd = model->new_note_diff_command ("bench velocity");
		cmd->change (note, VELMOR::MidiModel::NoteDiffCommand::Velocity, (uint8_t) (50 + (++step % 2)));
		model->apply_diff_command_as_commit (*session, cmd);
		while (Gtk::Main::events_pending ()) {
			Gtk::Main::iteration (false);
		}
		const auto t1 = std::chrono::steady_clock::now ();
		state.SetIterationTime (std::chrono::duration<double> (t1 - t0).count ());
		if (ed->note_list ()->children ().size () != (size_t) n_notes) {
			state.SkipWithError ("the list does not hold every note");
		}
	}
	delete ed;
}
BENCHMARK (BM_MidiListRefill)->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (5);

BENCHMARK_MAIN ();

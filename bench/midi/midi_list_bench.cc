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

editor_bench::DenseRegion bench;
VELMOR::Session*& session = bench.session;
std::shared_ptr<VELMOR::MidiTrack>& track = bench.track;
std::shared_ptr<VELMOR::MidiRegion>& region = bench.region;
const int n_notes = editor_bench::DenseRegion::n_notes;

bool
setup ()
{
	return bench.make ("praxel-midilist-bench");
}

void
drain_events ()
{
	while (Gtk::Main::events_pending ()) {
		Gtk::Main::iteration (false);
	}
}

/* the list of the region opened and filled */
MidiListEditor*
open_list ()
{
	MidiListEditor* ed = new MidiListEditor (session, region, track);
	ed->show_all ();
	drain_events ();
	return ed;
}

void
check_every_note_listed (benchmark::State& state, MidiListEditor* ed)
{
	if (ed->note_list ()->children ().size () != (size_t) n_notes) {
		state.SkipWithError ("the list does not hold every note");
	}
}

} // namespace

static void
BM_MidiListFill (benchmark::State& state)
{
	if (!editor_bench::started (state, setup ())) {
		return;
	}
	for (auto _ : state) {
		const auto t0 = std::chrono::steady_clock::now ();
		MidiListEditor* ed = open_list ();
		const auto t1 = std::chrono::steady_clock::now ();
		state.SetIterationTime (std::chrono::duration<double> (t1 - t0).count ());
		check_every_note_listed (state, ed);
		delete ed;
	}
}
BENCHMARK (BM_MidiListFill)->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (5);

/* an open list after one note's velocity changed, as a typed cell changes
 * it: from the change to the rows filled again */
static void
BM_MidiListRefill (benchmark::State& state)
{
	if (!editor_bench::started (state, setup ())) {
		return;
	}
	std::shared_ptr<VELMOR::MidiModel> model = region->midi_source (0)->model ();
	MidiListEditor* ed = open_list ();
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
		drain_events ();
		const auto t1 = std::chrono::steady_clock::now ();
		state.SetIterationTime (std::chrono::duration<double> (t1 - t0).count ());
		check_every_note_listed (state, ed);
	}
	delete ed;
}
BENCHMARK (BM_MidiListRefill)->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (5);

BENCHMARK_MAIN ();

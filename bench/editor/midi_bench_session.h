/* What the MIDI editor benches share: the program on a fresh session with
 * one MIDI track, and one dense region of notes on it. */

#pragma once

#include <functional>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "temporal/beats.h"

#include "velmor/session/session.h"

class VELMOR_UI;
class Editor;
class MidiTimeAxisView;
class MidiRegionView;

namespace VELMOR {
class MidiRegion;
class MidiTrack;
} // namespace VELMOR

namespace editor_bench {

Editor* editor ();

/* The first MIDI row of the editor, or null. */
MidiTimeAxisView* first_midi_row ();

/* The view of `region` on the first MIDI row, or null. */
MidiRegionView* midi_region_view (std::shared_ptr<VELMOR::MidiRegion> const& region);

/* Runs the main loop until the editor has no idle work left. */
void settle ();

/* Runs the main loop until a pending zoom or scroll has been applied. */
void apply_view_change ();

/* Starts the program on a fresh session (`name` for its folder and client),
 * shows the editor at 1600x1000 and adds the MIDI track "Keys" into `track`,
 * waiting for its row. */
bool start_midi_session (char const* name, std::string& home, VELMOR_UI*& app, VELMOR::Session*& session,
                         std::shared_ptr<VELMOR::MidiTrack>& track);

/* A region `length` long of `n_notes` notes of every pitch from 36 to 96, a
 * quarter beat apart, of different lengths and velocities (the same notes
 * every run), made from a new source of the session. */
std::shared_ptr<VELMOR::MidiRegion> make_dense_region (VELMOR::Session* session, int n_notes, Temporal::Beats const& length);

/* Zooms so that a region `length` long fills the screen, and settles. */
void show_whole_region (std::shared_ptr<VELMOR::MidiRegion> const& region, Temporal::Beats const& length);

/* Puts `region` on the track's playlist unless it has a view already, waits
 * until `drawn` says it is drawn whole, and settles. */
void put_region (std::shared_ptr<VELMOR::MidiTrack> const& track, std::shared_ptr<VELMOR::MidiRegion> const& region,
                 std::function<bool ()> const& drawn);

/* Times each iteration: `work` (if any), then the canvas drawn. */
void time_redraws (benchmark::State& state, std::function<void ()> const& work = {});

/* Times each iteration: one zoom step (two in, two out, ...) applied, then the
 * canvas drawn; reports where a step's time goes ("layout_ms", "draw_ms"). */
void time_zoom_redraws (benchmark::State& state);

/* Times each iteration: a strip 3 pixels wide of the canvas drawn again, as
 * the moving playhead asks for, the strip stepping along the screen. */
void time_strip_redraws (benchmark::State& state);

} // namespace editor_bench

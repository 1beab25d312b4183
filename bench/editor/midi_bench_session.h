/* What the MIDI editor benches share: the program on a fresh session with
 * one MIDI track, and one dense region of notes on it. */

#pragma once

#include <functional>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "temporal/beats.h"

#include "velmor/session/session.h"

#include "large_session.h"

class VELMOR_UI;
class Editor;
class MidiTimeAxisView;
class MidiRegionView;

namespace VELMOR {
class MidiRegion;
class MidiTrack;
} // namespace VELMOR

namespace editor_bench {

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

/* What a bench of one dense region holds, made once for all its
 * benchmarks: the program on a fresh session, its MIDI track "Keys" and a
 * region of `n_notes` notes, four a beat (5,000 beats), made by
 * make_dense_region. */
struct DenseRegion
{
	static constexpr int n_notes = 20000;

	std::string home;
	VELMOR_UI* app = nullptr;
	VELMOR::Session* session = nullptr;
	std::shared_ptr<VELMOR::MidiTrack> track;
	std::shared_ptr<VELMOR::MidiRegion> region;

	Temporal::Beats length () const { return Temporal::Beats (n_notes / 4 + 4, 0); }

	/* Starts the session (`name` for its folder, start_midi_session), gives
	 * the track's row to `shape_row` (when given) and makes the region, not
	 * yet on the track. True where all went well; at once true after the
	 * first call. */
	bool make (char const* name, std::function<void (MidiTimeAxisView*)> const& shape_row = {});

	/* make, then the whole region on the screen (show_whole_region). */
	bool make_on_screen (char const* name, std::function<void (MidiTimeAxisView*)> const& shape_row = {});

	/* The region's view on the track's row, or null. */
	MidiRegionView* view () const;

	/* True, with the canvas drawn, once the view holds an item for each
	 * note and `more` (when given) says the rest is laid out too. */
	bool drawn (std::function<bool ()> const& more = {}) const;
};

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

/* Registers the redraws every dense-region bench times, named `prefix` and
 * ZoomRedraw, ModelChanged (the display pass after the region's model
 * changed), CanvasDraw (20 iterations each, in ms) and PlayheadStripDraw
 * (200, in us). Each first runs `setup` (skipping with an error where it
 * fails), then puts the bench's region on its track (put_region) and waits
 * until `drawn` says it is drawn whole. */
void register_redraws (std::string const& prefix, DenseRegion& bench, bool (*setup) (), bool (*drawn) ());

} // namespace editor_bench

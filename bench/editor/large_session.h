/* What the editor benches share: the program started on a fresh session
 * with many stereo tracks, and those tracks filled with regions. */

#pragma once

#include <string>

#include <benchmark/benchmark.h>

#include "velmor/media/import_status.h"
#include "velmor/session/session.h"

class Editor;
class VELMOR_UI;

namespace VelmorCanvas {
class GtkCanvas;
}

namespace editor_bench {

/* The program's editor. */
Editor* editor ();

/* Starts the program on a fresh session (`name` for its folder and client),
 * shows the editor at 1600x1000, imports a stereo loop of `loop_seconds`
 * into `sources` and makes `n_tracks` stereo tracks into `tracks` while the
 * editor has no session: it makes the rows when it is given the session
 * again. With `mix_busses`, the session has the console's mix busses before
 * the tracks are made, as a session the program makes has them (each track
 * then sends to every one). */
bool start_large_session (char const* name, double loop_seconds, int n_tracks, std::string& home, VELMOR_UI*& app,
                          VELMOR::Session*& session, VELMOR::SourceList& sources, VELMOR::AudioTrackList& tracks,
                          bool mix_busses = false);

/* `per_track` regions of half a second on each track, with a gap of a
 * quarter of their length between them. */
void fill_half_second_regions (VELMOR::AudioTrackList const& tracks, VELMOR::SourceList const& sources, VELMOR::samplecnt_t rate, int per_track);

/* Gives `started`; where it is false, first skips the benchmark with the
 * error that no session could be made (run under xvfb-run). */
bool started (benchmark::State& state, bool started);

/* start_large_session with a loop of two seconds, each track then filled
 * with `per_track` regions (fill_half_second_regions). */
bool start_filled_session (char const* name, int n_tracks, int per_track, std::string& home, VELMOR_UI*& app,
                           VELMOR::Session*& session, VELMOR::AudioTrackList& tracks);

/* What a bench on the filled session holds, made once for all its
 * benchmarks: the program on a fresh session of `n_tracks` stereo tracks,
 * each with `regions_per_track` half-second regions. */
struct FilledSession
{
	static constexpr int n_tracks = 200;
	static constexpr int regions_per_track = 25;

	std::string home;
	VELMOR_UI* app = nullptr;
	VELMOR::Session* session = nullptr;
	VELMOR::AudioTrackList tracks;

	/* start_filled_session (`name` for the session's folder), then, when
	 * `shown`, show_in_editor. True where that went well; at once true
	 * after the first call. */
	bool make (char const* name, bool shown);
};

/* Gives the editor the session again, so that it makes the rows, and runs
 * the main loop until it has no idle work left (`timeout_ms` at the most). */
void show_in_editor (VELMOR::Session* session, int timeout_ms = 20000);

/* The canvas drawn whole, as a window would draw it: into one image kept
 * for every pass, made again only when the canvas changes size. */
void render_canvas (VelmorCanvas::GtkCanvas*);

/* Renders the editor's canvas as it is on screen; true once every wave shown
 * has its image. `blank` (when given) counts the shown waves that drew
 * nothing (no image of their own and none standing in), and the look goes on
 * past the first such wave. */
bool draw_on_screen (Editor*, int* blank = nullptr);

} // namespace editor_bench

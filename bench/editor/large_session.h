/* What the editor benches share: the program started on a fresh session
 * with many stereo tracks, and those tracks filled with regions. */

#pragma once

#include <string>

#include "velmor/media/import_status.h"
#include "velmor/session/session.h"

class Editor;
class VELMOR_UI;

namespace VelmorCanvas {
class GtkCanvas;
}

namespace editor_bench {

/* Starts the program on a fresh session (`name` for its folder and client),
 * shows the editor at 1600x1000, imports a stereo loop of `loop_seconds`
 * into `sources` and makes `n_tracks` stereo tracks into `tracks` while the
 * editor has no session: it makes the rows when it is given the session
 * again. */
bool start_large_session (char const* name, double loop_seconds, int n_tracks, std::string& home, VELMOR_UI*& app,
                          VELMOR::Session*& session, VELMOR::SourceList& sources, VELMOR::AudioTrackList& tracks);

/* `per_track` regions of half a second on each track, with a gap of a
 * quarter of their length between them. */
void fill_half_second_regions (VELMOR::AudioTrackList const& tracks, VELMOR::SourceList const& sources, VELMOR::samplecnt_t rate, int per_track);

/* The canvas drawn whole, as a window would draw it: into one image kept
 * for every pass, made again only when the canvas changes size. */
void render_canvas (VelmorCanvas::GtkCanvas*);

/* Renders the editor's canvas as it is on screen; true once every wave shown
 * has its image. `blank` (when given) counts the shown waves that drew
 * nothing (no image of their own and none standing in), and the look goes on
 * past the first such wave. */
bool draw_on_screen (Editor*, int* blank = nullptr);

} // namespace editor_bench

/* Tempo mapping with the grid tool: a press near a beat or bar line of a
 * row stretches the tempo map from an end or twists it around the tempo
 * there, so that the grid comes to lie on the material. */

#include <cmath>
#include <memory>

#include "zelt/xml.h"

#include "temporal/tempo_map.h"

#include "velmor/session/session.h"

#include "text/i18n.h"
#include "config/ui_config.h"

#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/tempo/mapping_end_drag.h"
#include "editing/tempo/mapping_twist_drag.h"

using namespace Temporal;

// Rates a press by its nearest beat line: 0 when too far away, 1 on a bar line, 2 on another beat.
// The drag chooser combines that rating with the tempos around the press to pick two or three
// anchor tempos in a writable map. The map is opened first, its state saved next, and only then
// may a tempo be added. The undo step begins last, just before the drag is set.
int
Editor::determine_mapping_grid_snap (timepos_t const& p)
{
	const timepos_t b = snap_to_bbt_via_grid (p, RoundNearest, SnapToGrid_Unscaled, Editing::GridTypeBeat);
	const timepos_t B = snap_to_bbt_via_grid (p, RoundNearest, SnapToGrid_Unscaled, Editing::GridTypeBar);
	UIConfiguration& ui (UIConfiguration::instance ());
	// Measured in pixels, so the reach on screen is the same at any zoom; with granularity 5 and
	// scale 2, a press 10 pixels away already gives 0.
	const double dist = std::fabs (time_to_pixel_unrounded (p) - time_to_pixel_unrounded (b));
	if (dist >= ui.get_ruler_granularity () * ui.get_ui_scale ()) {
		return 0;
	}
	if (b.is_zero () && B.is_zero ()) {
		return 1;
	}
	// A bar line is a beat too: at 3|1 both snaps agree, at 3|2 they differ.
	return b == B ? 1 : 2;
}

bool
Editor::choose_mapping_drag (VelmorCanvas::Item* item, GdkEvent* ev)
{
	if (!_session || !within_track_canvas) {
		return false;
	}
	const timepos_t pos (std::max<samplepos_t> (0, window_event_sample (ev)));
	bool at_beat = false;
	// In other mouse modes the distance is not tested and at_beat stays false.
	if (current_mouse_mode () == Editing::MouseGrid) {
		const int s = determine_mapping_grid_snap (pos);
		if (s == 0) {
			return false;
		}
		at_beat = s == 2;
	}

	TempoMap::WritableSharedPtr map = begin_tempo_mapping (new DomainBounceInfo (BeatTime, AudioTime, _adjust_markers));

	TempoPoint const* T = &map->tempo_at (pos);
	TempoPoint const* P = map->previous_tempo (*T);
	TempoPoint const* N = map->next_tempo (*T);
	// Saved before a tempo may be added below, so the state given to the drag does not contain
	// that tempo.
	std::unique_ptr<XMLNode> before (&map->get_state ());
	// A following BBT marker point counts as an end, just like having no next tempo.
	const bool end_case = !N || dynamic_cast<MusicTimePoint const*> (N);
	const BBT_Time b = map->meter_at (pos).round_to_beat (map->bbt_at (pos));

	enum { None, End, Twist } kind = None;
	TempoPoint const* a1 = 0;
	TempoPoint const* a2 = 0;
	TempoPoint const* a3 = 0;
	bool ramp = at_beat;

	if (b == map->bbt_at (T->time ())) {
		if (!P) {
			abort_tempo_mapping ();
			return false;
		}
		if (end_case) {
			kind = End, a1 = T, a2 = P;
		} else {
			kind = Twist, a1 = P, a2 = T, a3 = N;
		}
	} else if (N && b == map->bbt_at (N->time ())) {
		TempoPoint const* after = map->next_tempo (*N);
		if (end_case || !after) {
			kind = End, a1 = T, a2 = N;
		} else {
			kind = Twist, a1 = T, a2 = N, a3 = after;
		}
	} else if (at_beat) {
		if (end_case) {
			kind = End, a1 = T, a2 = T;
		} else if (P) {
			kind = Twist, a1 = P, a2 = T, a3 = N;
		} else {
			kind = Twist, a1 = T, a2 = T, a3 = N, ramp = true;
		}
	} else {
		/* a new tempo at the beat, with the values of the tempo before it */
		const timepos_t at (map->quarters_at (BBT_Argument (b)));
		TempoPoint const& last = map->tempo_at (at);
		// Times outlast the change to the map: T and N are looked up again by them after
		// set_tempo.
		const superclock_t t_at = T->sclock ();
		const superclock_t n_at = N ? N->sclock () : 0;
		TempoPoint& added = map->set_tempo (Tempo (last), at);
		T = &map->tempo_at (t_at);
		N = N ? &map->tempo_at (n_at) : 0;
		reset_tempo_marks ();
		reset_bbt_marks ();
		if (end_case) {
			kind = End, a1 = T, a2 = &added;
		} else {
			kind = Twist, a1 = T, a2 = &added, a3 = N;
		}
	}

	// None cannot arrive here, as each branch above sets a kind or returns.
	if (kind == End) {
		_session->begin_reversible_command (_("tempo mapping: end-stretch"));
		_drags->set (new MappingEndDrag (*this, item, map, *a1, *a2, *before), ev);
	} else {
		_session->begin_reversible_command (_("tempo mapping: mid-twist"));
		_drags->set (new MappingTwistDrag (*this, item, map, *a1, *a2, *a3, *before, ramp), ev);
	}
	return true;
}

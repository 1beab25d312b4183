/*
 * Lets a BBT marker follow the pointer and changes its point only at the release. motion() keeps
 * the undo state on the first move, which finished() needs for the commit; a click instead drops
 * the pending map update.
 */
#include "zelt/xml.h"

#include "canvas/container.h"

#include "temporal/tempo_command.h"

#include "velmor/session/session.h"

#include "text/i18n.h"

#include "editing/tempo/bbt_marker_drag.h"
#include "editing/editor/editor.h"
#include "editing/tempo/metric_marker.h"
#include "editing/tempo/tempo_marker_drag.h"

using namespace Temporal;

BBTMarkerDrag::BBTMarkerDrag (Editor& e, VelmorCanvas::Item* i, BBTMarker* m)
	: TempoMapMarkerDrag (e, i, true)
	, _marker (m)
{
}

timepos_t
BBTMarkerDrag::grabbed_point_time () const
{
	return _marker->mt_point ().time ();
}

void
BBTMarkerDrag::motion (GdkEvent* e, bool first_move)
{
	if (first_move) {
		keep_state_before ();
	}
	timepos_t pos = adjusted_current_time (e, false);
	if (pos.is_negative ()) {
		pos = timepos_t (AudioTime);
	}
	_marker->set_position (pos);
	show_verbose_cursor_time (pos);
}

void
BBTMarkerDrag::finished (GdkEvent*, bool movement_occurred)
{
	if (!movement_occurred) {
		// Read before the map is dropped and the markers refreshed: _marker is not used after
		// that, and a double click finds its marker again by this time.
		const superclock_t at = _marker->mt_point ().sclock ();
		TempoMap::abort_update ();
		_editor.tempo_map_changed ();
		if (_double_click) {
			for (MetricMarker* mm : _editor.bbt_marks ()) {
				BBTMarker* m = static_cast<BBTMarker*> (mm);
				if (m->mt_point ().sclock () == at) {
					_editor.edit_bbt_marker (*m);
					break;
				}
			}
		}
		return;
	}
	MusicTimePoint const& p (_marker->mt_point ());
	// p refers to the point about to be removed, so its values are copied first.
	const BBT_Time bbt = p.bbt ();
	const std::string name = p.name ();
	const samplepos_t where = std::max<samplepos_t> (0, _marker->position ().samples ());
	_map->remove_bartime (p, false);
	_map->set_bartime (bbt, timepos_t (where), name);
	tempo_drag_commit (_editor, _map, _before_state.get (), _("move BBT point"), _("move BBT point"), true);
}

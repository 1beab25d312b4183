/* A region view's cue markers: the named places its source keeps, drawn
 * over the region where they fall inside it. */

#include "velmor/media/region.h"
#include "velmor/media/source.h"

#include "canvas/container.h"

#include "config/ui_config.h"

#include "editing/public_editor.h"
#include "editing/region_view.h"
#include "editing/time_axis_view.h"
#include "editing/velmor_marker.h"

using namespace Temporal;

void
RegionView::clear_cue_markers ()
{
	for (auto& m : _cue_markers) {
		delete m.first;
	}
	_cue_markers.clear ();
}

void
RegionView::update_cue_markers ()
{
	// Each marker is made anew, so a VelmorMarker pointer kept from before this call is dead
	// afterwards. Without a region or a source the view is left with no markers.
	clear_cue_markers ();
	if (!_region || !_region->source (0)) {
		return;
	}
	// The handler runs this same method, so the test keeps a rebuild from connecting again to the
	// signal that set it off.
	if (!_cue_markers_connection.connected ()) {
		std::weak_ptr<int> alive (_alive);
		_region->source (0)->CueMarkersChanged.connect (_cue_markers_connection, ZELT::invalidator (*this),
		                                                [this, alive] () {
			                                                if (!alive.expired ()) {
				                                                update_cue_markers ();
			                                                }
		                                                },
		                                                ZELT::EventLoop::get_event_loop_for_thread ());
	}
	// With a region that starts 4 seconds into its source, a cue at 6 seconds is drawn 2 seconds
	// into the region.
	const timepos_t start = _region->start ();
	const uint32_t color = UIConfiguration::instance ().color ("region mark");
	for (VELMOR::CueMarker const& cm : _region->get_cue_markers ()) {
		/* drawn at its distance from the region's start in the source */
		const timepos_t rel (start.distance (cm.position ()));
		VelmorMarker* m = new VelmorMarker (get_time_axis_view ().editor (), *group, color, cm.text (), VelmorMarker::RegionCue, rel);
		m->the_item ().Event.connect ([this, m] (GdkEvent* ev) { return CueMarkerEvent (ev, m); });
		_cue_markers.push_back (std::make_pair (m, cm));
	}
}

// Writes cm only on a match; on false the caller's value is as it was.
bool
RegionView::find_model_cue_marker (VelmorMarker* m, VELMOR::CueMarker& cm) const
{
	for (auto const& p : _cue_markers) {
		if (p.first == m) {
			cm = p.second;
			return true;
		}
	}
	return false;
}

// Removes the drawn marker and its entry here, not the cue in the source.
void
RegionView::drop_cue_marker (VelmorMarker* m)
{
	for (auto i = _cue_markers.begin (); i != _cue_markers.end (); ++i) {
		if (i->first == m) {
			delete i->first;
			_cue_markers.erase (i);
			// The erase has invalidated the iterator, so the loop must end here.
			return;
		}
	}
}

#pragma once

/* Moves the selected regions in time and across tracks, or copies them
 * when the copy modifier was held at the press. One undo operation from
 * the first move to the release; a click records nothing, an abort leaves
 * the session as it was. */

#include <map>
#include <memory>
#include <list>
#include <set>
#include <vector>

#include "editing/drags/region_motion_drag.h"

namespace VELMOR {
class Playlist;
class Session;
class Region;
}

class RouteTimeAxisView;

/* Started by a press on a selected region in the Grab, Internal Edit, draw
 * and grid modes (and by the range tool's grab of a selection's region). */
class RegionMoveDrag : public RegionMotionDrag
{
public:
	RegionMoveDrag (Editor&, VelmorCanvas::Item*, RegionView* primary, std::list<RegionView*> const&, bool copy, Temporal::TimeDomain);

	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override;
	void setup_pointer_offset () override;

	/* opens this drag's undo step: the engine's operation for copies and
	 * moves, the program's own text for a move in fixed time */
	void begin_operation (VELMOR::Session&) const;

private:
	typedef std::set<std::shared_ptr<VELMOR::Playlist>> PlaylistSet;

	void make_copies ();
	void finished_copy (bool changed_position, bool changed_tracks);
	void finished_no_copy (bool changed_position, bool changed_tracks);
	Temporal::timepos_t destination_of (DraggingView const&, bool changed_position) const;
	RouteTimeAxisView* destination_row (DraggingView const&) const;
	/* adds the region to the row's playlist at `where`, on `layer` when the
	 * row shows its layers; the view the row made for it, or null */
	RegionView* insert_region_into_playlist (std::shared_ptr<VELMOR::Region>, RouteTimeAxisView*, uint32_t layer, Temporal::timepos_t const& where, PlaylistSet&);
	void remove_region_from_playlist (std::shared_ptr<VELMOR::Region>, std::shared_ptr<VELMOR::Playlist>, PlaylistSet&);
	void clear_draggingview_list (bool drop_regions);
	typedef std::map<std::shared_ptr<VELMOR::Playlist>, std::shared_ptr<VELMOR::Playlist>> ZoneTracks;
	/* the playlist of the new track for the regions of a view's playlist
	 * dropped below the rows (made at the first call), or null */
	std::shared_ptr<VELMOR::Playlist> zone_playlist (DraggingView const&, ZoneTracks&);
	bool in_zone (DraggingView const&) const;
	void select_new_regions (std::vector<RegionView*>&, std::list<std::shared_ptr<VELMOR::Region>> const&);
	void ripple_after (PlaylistSet const&, Temporal::timepos_t const& earliest, Temporal::timecnt_t const&, std::list<std::shared_ptr<VELMOR::Region>> const& exclude);

	RegionView* _new_region_view;
	bool _copies_made;
};

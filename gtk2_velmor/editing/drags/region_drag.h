#pragma once

/* The base of every drag of region views: the views dragged, each with
 * where it started, and the editor's rows in the order that vertical
 * movement walks through. A view that goes away during the drag (its
 * playlist changed under it) leaves the list. */

#include <list>
#include <memory>
#include <set>
#include <vector>

#include "zelt/signals.h"

#include "editing/drags/editor_drag.h"

namespace VELMOR {
class Playlist;
}

class RegionView;
class TimeAxisView;
class RegionDrag;

/* One dragged region view and where it was at the start, which an abort
 * or a drop back restores. */
class DraggingView
{
public:
	DraggingView (RegionView*, RegionDrag*, TimeAxisView* initial_row_view);

	RegionView* view;
	/* index into the drag's rows of the row the view is shown on */
	int row;
	double layer;
	double initial_y;
	Temporal::timepos_t initial_position;
	Temporal::timepos_t initial_end;
	samplecnt_t fade_length;
	std::shared_ptr<VELMOR::Playlist> initial_playlist;
	TimeAxisView* initial_row_view;
};

/* Never made itself: the move, trim, fade, brush and time-stretch drags
 * derive from it. */
class RegionDrag : public EditorDrag, public sigc::trackable
{
public:
	RegionDrag (Editor&, VelmorCanvas::Item*, RegionView* primary, std::list<RegionView*> const&, Temporal::TimeDomain,
	            bool hides_snapped_cursor = true);

	int find_time_axis_view (TimeAxisView*) const;
	/* the row reached from start by delta track rows, skipping rows that
	 * are hidden or not tracks; outside 0..n-1 means outside the rows */
	int apply_track_delta (int start, int delta, int skip, bool distance_only = false) const;
	void setup_video_offset () override;
	std::list<DraggingView> const& views () const { return _views; }

protected:
	void region_going_away (RegionView*);
	void add_stateful_diff_commands_for_playlists (std::set<std::shared_ptr<VELMOR::Playlist>> const&);

	RegionView* _primary;
	std::list<DraggingView> _views;
	std::vector<TimeAxisView*> _axis_views;
	int _source_track_count;
	ZELT::ScopedConnection death_connection;
};

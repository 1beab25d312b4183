#pragma once

/* Region views following the pointer in time and across track rows: the
 * time delta snaps the primary region's sync point, the row delta counts
 * only visible track rows, and a region never moves before zero nor (when
 * rippling) before the start of the region ahead of it. The views travel
 * above the rows while dragged; nothing changes in the session until the
 * concrete drag finishes. */

#include <vector>

#include "editing/drags/region_drag.h"

class RouteTimeAxisView;
class StreamView;
class VelmorMarker;

/* What a region move and a dropped region share; never made itself. */
class RegionMotionDrag : public RegionDrag
{
public:
	RegionMotionDrag (Editor&, VelmorCanvas::Item*, RegionView* primary, std::list<RegionView*> const&, Temporal::TimeDomain);

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool) override;
	void aborted (bool) override;
	virtual bool y_movement_allowed (int delta_track, int skip) const;

	Temporal::timepos_t current_position () const { return _current_position; }

protected:
	double compute_x_delta (GdkEvent const*, Temporal::timepos_t& pending);
	/* puts every dragged view back into its own row, where it started */
	void restore_views ();
	bool view_moves (DraggingView const&) const;
	/* where a dragged view's region goes with the primary region at
	 * `primary_at`: moved by the same time, or in beat time by the same
	 * beats */
	Temporal::timepos_t moved_position (DraggingView const&, Temporal::timepos_t const& primary_at) const;
	/* the bottom of the last shown row, from the top of the rows */
	double rows_bottom () const;

	bool _move_video_locked;
	Temporal::timepos_t _current_position;
	Temporal::timepos_t _primary_initial_position;
	double _total_dx;
	/* the row under the pointer at the last move, -1 while it is below
	 * the rows, where the views wait to become new tracks */
	int _pointer_row;
	/* how many views the last move put below the rows */
	int _in_drop_zone;
	/* how many rows below the last one the pointer is, counted in rows
	 * the views moved */
	int _drop_zone_rows;
	/* the rows the pointer crossed into the zone, hidden ones not counted */
	int _drop_zone_entry;
	/* the layer under the pointer in a row that shows its layers (a half
	 * value: the gap between two); -1 before the pointer was over one */
	double _pointer_layer = -1;
	/* the rows switched from stacked to expanded layers while the regions
	 * pass over them; stacked again when the drag ends */
	std::vector<StreamView*> _expanded;
	/* switches a stacked row to expanded display, the dragged views staying
	 * where they are on the canvas */
	void expand (StreamView*);
	void collapse_expanded ();
	/* the y of a view on `layer` from the top of the row's regions */
	static double layer_y (StreamView const&, double layer);
	/* moves the views of the pointer's row between its layers by the
	 * pointer's layer `pl`; the vertical movement of each view, in its
	 * order, or false when refused */
	bool layer_motion (RouteTimeAxisView*, int current_row, double pl, std::vector<double>& dys);

	/* Rippling: the region views at or after the primary one go along (on
	 * the rows of the selected regions, or on every row when every track
	 * ripples, and then the markers from there on too). */
	void collect_ripple_views ();
	/* the markers taken along shown where they go, or back where they were */
	void move_rippled_markers ();
	void restore_rippled_markers ();
	struct RippledMarker {
		VelmorMarker* marker;
		Temporal::timepos_t position;
	};
	std::vector<RippledMarker> _markers_to_ripple;
	ZELT::ScopedConnection _marker_death;
};

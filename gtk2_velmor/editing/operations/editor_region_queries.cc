/* Which regions a region command acts on. The command sensitivity counts
 * with these same queries, so a command that is usable acts on exactly the
 * regions that made it usable: the selected region views, else the region
 * view under the pointer, else the regions at the edit point on the
 * selected rows. */

#include "velmor/media/playlist.h"

#include "editing/regions/audio_region_view.h"
#include "editing/editor/editor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/rows/stream_view.h"

using namespace Editing;
using Temporal::timepos_t;

RegionView*
Editor::entered_region_view () const
{
	return region_view_under_pointer ();
}

void
Editor::set_entered_regionview (RegionView* rv)
{
	if (rv == _entered_regionview) {
		return;
	}
	if (AudioRegionView* old = dynamic_cast<AudioRegionView*> (_entered_regionview)) {
		old->exited ();
	}
	_entered_regionview = rv;
	_entered_regionview_death.disconnect ();
	if (!rv) {
		return;
	}
	/* a view that goes away is no longer entered */
	RegionView::RegionViewGoingAway.connect_same_thread (_entered_regionview_death, [this] (RegionView* gone) {
		if (gone == _entered_regionview) {
			_entered_regionview = 0;
		}
	});
	if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv)) {
		arv->entered (current_mouse_mode () == MouseObject);
	}
}

RegionSelection
Editor::get_regions_from_selection_and_entered () const
{
	RegionSelection rs = selection->regions;
	if (!rs.empty ()) {
		return rs;
	}
	if (RegionView* rv = entered_region_view ()) {
		rs.add (rv);
	}
	return rs;
}

RegionSelection
Editor::get_regions_from_selection_and_edit_point (EditIgnoreOption ignore, bool from_context_menu, bool from_outside_canvas)
{
	return regions_from_selection_and_edit_point (_get_preferred_edit_position (ignore, from_context_menu, from_outside_canvas));
}

RegionSelection
Editor::regions_from_selection_and_edit_point (timepos_t const& where) const
{
	RegionSelection rs;
	RegionView* entered = _edit_point == EditAtMouse ? entered_region_view () : 0;
	if (entered && selection->tracks.empty () && selection->regions.empty ()) {
		rs.add (entered);
		return rs;
	}
	rs = selection->regions;
	if (rs.empty () && !selection->tracks.empty ()) {
		get_regions_at (rs, where, selection->tracks);
	}
	return rs;
}

void
Editor::get_regions_at (RegionSelection& rs, timepos_t const& where, TrackViewList const& rows) const
{
	TrackViewList const& searched = rows.empty () ? track_views : rows;
	for (TimeAxisView* tv : searched) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (!rtv || !rtv->is_track () || !rtv->view ()) {
			continue;
		}
		std::shared_ptr<VELMOR::Playlist> pl = rtv->playlist ();
		if (!pl) {
			continue;
		}
		std::shared_ptr<VELMOR::RegionList> at = pl->regions_at (where);
		for (std::shared_ptr<VELMOR::Region> const& r : *at) {
			if (RegionView* rv = rtv->view ()->find_view (r)) {
				rs.add (rv);
			}
		}
	}
}

RegionSelection
Editor::regions_to_split ()
{
	/* an unselected region under the pointer, editing at the mouse, is
	 * split alone; a selected one leaves the whole selection to split */
	RegionSelection rs;
	RegionView* entered = _edit_point == EditAtMouse ? entered_region_view () : 0;
	if (entered && !selection->selected (entered)) {
		rs.add (entered);
	} else {
		rs = selection->regions;
	}
	if (rs.empty () && !selection->tracks.empty ()) {
		get_regions_at (rs, _get_preferred_edit_position (EDIT_IGNORE_NONE, false, false), selection->tracks);
	}
	return rs;
}

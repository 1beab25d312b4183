/* Aligning regions at the edit point, each by itself or relative to each
 * other, and trimming regions to the edit point, to the loop or punch range
 * or to their neighbours. Each is one undo step under its name, none when
 * nothing qualifies. */

#include <algorithm>
#include <set>
#include <vector>

#include "zelt/stateful_diff_command.h"

#include "velmor/media/audioregion.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "text/i18n.h"

#include "editing/regions/audio_region_view.h"
#include "editing/rows/audio_time_axis_view.h"
#include "editing/editor/editor.h"
#include "editing/regions/region_view.h"
#include "editing/context/selection.h"

using Temporal::timecnt_t;
using Temporal::timepos_t;

void
Editor::align_region_internal (std::shared_ptr<VELMOR::Region> const& r, VELMOR::RegionPoint point, timepos_t const& where)
{
	r->clear_changes ();
	switch (point) {
	case VELMOR::Start:
		r->set_position (where);
		break;
	case VELMOR::End:
		/* the region ends at the edit position; one longer than that
		 * stays where it is */
		if (where > timepos_t (r->length ())) {
			r->set_position (where.earlier (r->length ()));
		}
		break;
	case VELMOR::SyncPoint:
		r->set_position (r->adjust_to_sync (where));
		break;
	}
	/* recorded also when it did not move */
	_session->add_command (new ZELT::StatefulDiffCommand (r));
}

void
Editor::align_regions (VELMOR::RegionPoint point)
{
	align_regions (point, get_preferred_edit_position ());
}

void
Editor::align_regions (VELMOR::RegionPoint point, timepos_t const& where)
{
	if (!_session) {
		return;
	}
	const std::list<std::shared_ptr<VELMOR::Region>> regions = operation_regions (where);
	if (regions.empty ()) {
		return;
	}
	_session->begin_reversible_command (_("align selection"));
	for (std::shared_ptr<VELMOR::Region> const& r : regions) {
		align_region_internal (r, point, where);
	}
	_session->commit_reversible_command ();
}

void
Editor::align_region (std::shared_ptr<VELMOR::Region> const& r, VELMOR::RegionPoint point, timepos_t const& where)
{
	if (!_session || !r) {
		return;
	}
	_session->begin_reversible_command (_("align region"));
	align_region_internal (r, point, where);
	_session->commit_reversible_command ();
}

void
Editor::trim_region (bool front)
{
	trim_region (front, get_preferred_edit_position ());
}

void
Editor::trim_region (bool front, timepos_t const& where)
{
	if (!_session) {
		return;
	}
	RegionSelection rs = regions_from_selection_and_edit_point (where);
	if (rs.empty ()) {
		return;
	}
	_session->begin_reversible_command (front ? _("trim front") : _("trim back"));
	/* each playlist frozen once, so that its rows redraw once */
	std::vector<std::shared_ptr<VELMOR::Playlist>> playlists;
	std::set<std::shared_ptr<VELMOR::Playlist>> frozen;
	const bool ripple = should_ripple ();
	for (RegionView* rv : rs.by_layer ()) {
		std::shared_ptr<VELMOR::Region> r = rv->region ();
		std::shared_ptr<VELMOR::Playlist> pl = r->playlist ();
		if (r->locked () || !pl) {
			continue;
		}
		if (frozen.insert (pl).second) {
			playlists.push_back (pl);
			pl->clear_changes ();
			pl->clear_owned_changes ();
			pl->freeze ();
		}
		r->clear_changes ();
		/* the edge goes to the edit position from either side: inwards it
		 * cuts the region, outwards it uncovers more of its source (as far
		 * as the source reaches) */
		const timepos_t edge = front ? r->position () : r->end_position ();
		if (front) {
			r->trim_front (where);
		} else {
			/* the region then ends exactly at the edit position */
			r->trim_end (where.decrement ());
		}
		/* in ripple mode what follows the old edge moves by the distance
		 * the edge really went (less than asked where the source ended) */
		const timecnt_t d = front ? r->position ().distance (edge) : edge.distance (r->end_position ());
		if (ripple && !d.is_zero ()) {
			do_ripple (pl, edge, d, nullptr, frozen);
		}
		_session->add_command (new ZELT::StatefulDiffCommand (r));
	}
	if (playlists.empty ()) {
		/* every region locked or without a playlist */
		_session->abort_reversible_command ();
		return;
	}
	for (std::shared_ptr<VELMOR::Playlist> const& pl : playlists) {
		pl->thaw (false);
		pl->rdiff_and_add_command (_session);
	}
	_session->commit_reversible_command ();
}

void
Editor::trim_to_region (bool forward)
{
	if (!_session) {
		return;
	}
	bool opened = false;
	for (RegionView* rv : get_regions_from_selection_and_entered ()) {
		/* audio regions on audio rows only */
		AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv);
		if (!arv || !dynamic_cast<AudioTimeAxisView*> (&arv->get_time_axis_view ())) {
			continue;
		}
		std::shared_ptr<VELMOR::Region> r = rv->region ();
		std::shared_ptr<VELMOR::Playlist> pl = r->playlist ();
		if (!pl || r->locked ()) {
			continue;
		}
		r->clear_changes ();
		/* forward: the nearest region starting after this one's start;
		 * backward: the nearest starting before it, at whose end this one
		 * then starts */
		std::shared_ptr<VELMOR::Region> other = pl->find_next_region (r->position (), VELMOR::Start, forward ? 1 : -1);
		if (!other || other == r) {
			continue;
		}
		if (forward) {
			r->trim_end (other->position ().decrement ());
		} else {
			r->trim_front (other->end_position ());
		}
		if (!r->changed ()) {
			continue;
		}
		if (!opened) {
			_session->begin_reversible_command (_("trim to region"));
			opened = true;
		}
		_session->add_command (new ZELT::StatefulDiffCommand (r));
	}
	if (opened) {
		_session->commit_reversible_command ();
	}
}

void
Editor::align_regions_relative (VELMOR::RegionPoint point)
{
	if (!_session) {
		return;
	}
	const timepos_t where = region_op_position ();
	std::list<std::shared_ptr<VELMOR::Region>> regions = operation_regions (where);
	if (regions.empty ()) {
		return;
	}
	std::vector<std::shared_ptr<VELMOR::Region>> ordered (regions.begin (), regions.end ());
	std::stable_sort (ordered.begin (), ordered.end (), [] (auto const& a, auto const& b) { return a->position () < b->position (); });
	std::shared_ptr<VELMOR::Region> first = ordered.front ();

	/* where the earliest region goes, and how far and which way the rest follow */
	timepos_t dest;
	timecnt_t distance;
	bool later;
	switch (point) {
	case VELMOR::Start:
		dest = where;
		later = where > first->position ();
		distance = later ? first->position ().distance (where) : where.distance (first->position ());
		break;
	case VELMOR::End: {
		const timepos_t last = first->end ();
		later = where > last;
		distance = later ? last.distance (where) : where.distance (last);
		dest = later ? first->position () + distance : first->position ().earlier (distance);
		break;
	}
	case VELMOR::SyncPoint:
	default:
		dest = first->adjust_to_sync (where);
		later = dest > first->position ();
		distance = later ? first->position ().distance (dest) : dest.distance (first->position ());
		break;
	}
	if (dest == first->position ()) {
		return;
	}
	_session->begin_reversible_command (_("align selection (relative)"));
	first->clear_changes ();
	first->set_position (dest);
	_session->add_command (new ZELT::StatefulDiffCommand (first));
	for (size_t i = 1; i < ordered.size (); ++i) {
		std::shared_ptr<VELMOR::Region> r = ordered[i];
		r->clear_changes ();
		r->set_position (later ? r->position () + distance : r->position ().earlier (distance));
		_session->add_command (new ZELT::StatefulDiffCommand (r));
	}
	_session->commit_reversible_command ();
}

void
Editor::trim_region_to_loop ()
{
	if (_session) {
		if (VELMOR::Location* l = _session->locations ()->auto_loop_location ()) {
			trim_region_to_location (*l, _("trim to loop"));
		}
	}
}

void
Editor::trim_region_to_punch ()
{
	if (_session) {
		if (VELMOR::Location* l = _session->locations ()->auto_punch_location ()) {
			trim_region_to_location (*l, _("trim to punch"));
		}
	}
}

void
Editor::trim_region_to_location (VELMOR::Location const& loc, std::string const& command)
{
	if (!_session) {
		return;
	}
	bool opened = false;
	for (std::shared_ptr<VELMOR::Region> const& r : get_regions_from_selection_and_entered ().regionlist ()) {
		/* anything that overlaps the range at all */
		if (r->end_position () <= loc.start () || loc.end () <= r->position ()) {
			continue;
		}
		const timepos_t start = std::max (loc.start (), r->position ());
		const timepos_t end = std::min (r->end_position (), loc.end ());
		if (start == r->position () && end == r->end_position ()) {
			continue;
		}
		if (!opened) {
			_session->begin_reversible_command (command);
			opened = true;
		}
		r->clear_changes ();
		r->trim_to (start, start.distance (end));
		_session->add_command (new ZELT::StatefulDiffCommand (r));
	}
	if (opened) {
		_session->commit_reversible_command ();
	}
}

void
Editor::register_align_trim_actions (Glib::RefPtr<Gtk::ActionGroup> r)
{
	reg_sens (r, "align-regions-start-relative", _("Align Start Relative"), [this] () { align_regions_relative (VELMOR::Start); });
	reg_sens (r, "align-regions-end-relative", _("Align End Relative"), [this] () { align_regions_relative (VELMOR::End); });
	reg_sens (r, "align-regions-sync-relative", _("Align Sync Relative"), [this] () { align_regions_relative (VELMOR::SyncPoint); });
	reg_sens (r, "trim-region-to-loop", _("Trim to Loop"), sigc::mem_fun (*this, &Editor::trim_region_to_loop));
	reg_sens (r, "trim-region-to-punch", _("Trim to Punch"), sigc::mem_fun (*this, &Editor::trim_region_to_punch));
}

/* Aligning regions relative to each other at the edit point, and trimming
 * regions to the loop or punch range. Each is one undo step under its name,
 * none when nothing qualifies. */

#include <algorithm>

#include "zelt/stateful_diff_command.h"

#include "velmor/media/region.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "config/i18n.h"

#include "editing/editor.h"
#include "editing/region_view.h"
#include "editing/selection.h"

using Temporal::timecnt_t;
using Temporal::timepos_t;

// Moves the earliest region so that its chosen point lands on the edit point, then shifts the
// others by the same distance, which keeps the spacing between them. Without a session or regions
// nothing happens.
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
	// The front must be the earliest region, since the shift is measured from it alone; regions at
	// equal positions keep their order.
	std::stable_sort (ordered.begin (), ordered.end (), [] (auto const& a, auto const& b) { return a->position () < b->position (); });
	std::shared_ptr<VELMOR::Region> first = ordered.front ();

	/* where the earliest region goes, and how far and which way the rest follow */
	timepos_t dest;
	// The distance is measured from the earlier to the later position, so the direction is kept
	// apart in `later`.
	timecnt_t distance;
	bool later;
	switch (point) {
	case VELMOR::Start:
		dest = where;
		later = where > first->position ();
		distance = later ? first->position ().distance (where) : where.distance (first->position ());
		break;
	// A region from 100 to 300 with the edit point at 500 gives a distance of 200 and a
	// destination of 300; with the edit point at 250 it moves 50 earlier, to 50.
	case VELMOR::End: {
		const timepos_t last = first->end ();
		later = where > last;
		distance = later ? last.distance (where) : where.distance (last);
		dest = later ? first->position () + distance : first->position ().earlier (distance);
		break;
	}
	case VELMOR::SyncPoint:
	default:
		// The shift comes from the adjusted start and not from `where`, as the sync point may lie
		// inside the region.
		dest = first->adjust_to_sync (where);
		later = dest > first->position ();
		distance = later ? first->position ().distance (dest) : dest.distance (first->position ());
		break;
	}
	if (dest == first->position ()) {
		return;
	}
	_session->begin_reversible_command (_("align selection (relative)"));
	// Cleared first, so that the diff command records this move and no older change.
	first->clear_changes ();
	first->set_position (dest);
	_session->add_command (new ZELT::StatefulDiffCommand (first));
	for (size_t i = 1; i < ordered.size (); ++i) {
		std::shared_ptr<VELMOR::Region> r = ordered[i];
		r->clear_changes ();
		// With the first region moved from 100 to 300, one at 150 goes to 350.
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

// Cuts each region down to its overlap with the location; a region is not lengthened to fill the
// range.
void
Editor::trim_region_to_location (VELMOR::Location const& loc, std::string const& command)
{
	if (!_session) {
		return;
	}
	bool opened = false;
	// A region that merely touches the range, ending where it starts or starting where it ends, is
	// passed over.
	for (std::shared_ptr<VELMOR::Region> const& r : get_regions_from_selection_and_entered ().regionlist ()) {
		/* anything that overlaps the range at all */
		if (r->end_position () <= loc.start () || loc.end () <= r->position ()) {
			continue;
		}
		const timepos_t start = std::max (loc.start (), r->position ());
		const timepos_t end = std::min (r->end_position (), loc.end ());
		// Already wholly inside the range, so there is nothing to cut or to undo.
		if (start == r->position () && end == r->end_position ()) {
			continue;
		}
		if (!opened) {
			_session->begin_reversible_command (command);
			opened = true;
		}
		r->clear_changes ();
		// A region from 100 to 500 and a range from 200 to 400 give a start of 200 and a length of
		// 200.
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
	// The align commands need lambdas to pass their region point; the trim commands take no
	// argument.
	reg_sens (r, "align-regions-start-relative", _("Align Start Relative"), [this] () { align_regions_relative (VELMOR::Start); });
	reg_sens (r, "align-regions-end-relative", _("Align End Relative"), [this] () { align_regions_relative (VELMOR::End); });
	reg_sens (r, "align-regions-sync-relative", _("Align Sync Relative"), [this] () { align_regions_relative (VELMOR::SyncPoint); });
	reg_sens (r, "trim-region-to-loop", _("Trim to Loop"), sigc::mem_fun (*this, &Editor::trim_region_to_loop));
	reg_sens (r, "trim-region-to-punch", _("Trim to Punch"), sigc::mem_fun (*this, &Editor::trim_region_to_punch));
}

/* The editor's operations on the selection that the later editing
 * commands build on: cutting, copying and deleting the selected time
 * ranges of the selected tracks (rippling in the ripple edit mode), undo
 * and redo. */

#include <set>

#include "zelt/compose.h"
#include "zelt/memento_command.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/edit/region_group_retainer.h"
#include "velmor/media/playlist.h"
#include "velmor/media/playlist_factory.h"
#include "velmor/media/region_factory.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "config/i18n.h"

#include "editing/drag_manager.h"
#include "editing/editor.h"
#include "editing/route_time_axis_view.h"
#include "editing/region_view.h"
#include "editing/selection.h"

using namespace Editing;
using Temporal::timecnt_t;
using Temporal::timepos_t;

bool
Editor::should_ripple () const
{
	if (!VELMOR::Config || VELMOR::Config->get_edit_mode () != VELMOR::Ripple) {
		return false;
	}
	/* interviewing: one selected row is edited on its own */
	return !(VELMOR::Config->get_ripple_mode () == VELMOR::RippleInterview && selection->tracks.size () == 1);
}

bool
Editor::should_ripple_all () const
{
	return should_ripple () && VELMOR::Config->get_ripple_mode () == VELMOR::RippleAll;
}

void
Editor::do_ripple (std::shared_ptr<VELMOR::Playlist> target, timepos_t const& at, timecnt_t const& distance, VELMOR::RegionList* exclude,
                   std::set<std::shared_ptr<VELMOR::Playlist>> const& affected)
{
	if (!_session || !target) {
		return;
	}
	const bool all = should_ripple_all ();
	std::set<std::shared_ptr<VELMOR::Playlist>> playlists;
	playlists.insert (target);
	if (all) {
		/* every track moves with it */
		for (TimeAxisView* tv : track_views.filter_to_unique_playlists ()) {
			RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
			if (std::shared_ptr<VELMOR::Playlist> pl = rtv && rtv->is_track () ? rtv->playlist () : std::shared_ptr<VELMOR::Playlist> ()) {
				playlists.insert (pl);
			}
		}
	}
	for (std::shared_ptr<VELMOR::Playlist> const& pl : playlists) {
		pl->freeze ();
	}
	for (std::shared_ptr<VELMOR::Playlist> const& pl : playlists) {
		if (pl == target) {
			pl->ripple (at, distance, exclude);
		} else if (affected.count (pl)) {
			/* the caller holds changes of its own here, not yet
			 * recorded: they and this ripple are recorded together */
			pl->ripple (at, distance, (VELMOR::RegionList*) 0);
		} else {
			pl->clear_changes ();
			pl->clear_owned_changes ();
			pl->ripple (at, distance, (VELMOR::RegionList*) 0);
			pl->rdiff_and_add_command (_session);
		}
	}
	for (std::shared_ptr<VELMOR::Playlist> const& pl : playlists) {
		pl->thaw (false);
	}
	if (all) {
		ripple_marks (at, distance);
	}
}

void
Editor::ripple_marks (timepos_t at, timecnt_t const& distance)
{
	VELMOR::Locations* locs = _session->locations ();
	XMLNode& before = locs->get_state ();
	locs->ripple (at, distance, false);
	XMLNode& after = locs->get_state ();
	_session->add_command (new ZELT::MementoCommand<VELMOR::Locations> (*locs, &before, &after));
}

void
Editor::cut_copy (CutCopyOp op)
{
	if (cut_copy_notes (op)) {
		return;
	}
	if (!_session) {
		return;
	}
	/* what one cut makes shares its region groups */
	VELMOR::RegionGroupRetainer retain;
	if (op != Copy && _drags->active ()) {
		/* a drag must not go on with what is about to go */
		_drags->abort ();
	}
	if (!selection->regions.empty ()) {
		/* selected regions come before a time range */
		static const char* const names[] = { N_("delete"), N_("cut"), N_("copy"), N_("clear") };
		if (op != Delete) {
			cut_buffer->clear ();
		}
		RegionSelection rs = selection->regions;
		if (op == Copy) {
			cut_copy_regions (op, rs);
		} else {
			_session->begin_reversible_command (ZELT::string_compose ("%1 %2", _(names[op]), _("objects")));
			cut_copy_regions (op, rs);
			if (op == Delete || op == Cut) {
				selection->clear_regions ();
			}
			_session->commit_reversible_command ();
		}
		_paste_count = 0;
		_last_paste_pos = Temporal::timepos_t::max (Temporal::AudioTime);
		return;
	}
	if (selection->time.empty ()) {
		return;
	}
	/* A range with no row selected: only delete acts, taking the section out of the
	 * whole session (every track, with what follows moving up). Cut, copy and clear
	 * need rows; they only empty the cut buffer. */
	if (selection->tracks.empty ()) {
		if (op != Delete) {
			cut_buffer->clear ();
			return;
		}
		/* as "Delete Range Section": asked first when the tempo map has changes */
		cut_copy_section (VELMOR::Delete);
		selection->clear_time ();
		return;
	}
	TrackViewList rows = selection->tracks;
	/* rows sharing a playlist are cut once */
	rows = rows.filter_to_unique_playlists ();
	if (op != Copy) {
		cut_buffer->clear ();
	}
	const char* names[] = { N_("delete"), N_("cut"), N_("copy"), N_("clear") };
	if (op == Copy) {
		cut_buffer->clear ();
		for (TimeAxisView* tv : rows) {
			tv->cut_copy_clear (*selection, op);
		}
		return;
	}
	_session->begin_reversible_command (_(names[op]));
	for (TimeAxisView* tv : rows) {
		tv->cut_copy_clear (*selection, op);
	}
	_session->commit_reversible_command ();
	selection->clear_time ();
}

void
Editor::cut_copy_regions (CutCopyOp op, RegionSelection& rs)
{
	struct Row {
		TimeAxisView* row;
		std::shared_ptr<VELMOR::Playlist> cut;
	};
	struct Ripple {
		std::shared_ptr<VELMOR::Playlist> pl;
		Temporal::timepos_t at;
		Temporal::timecnt_t distance;
	};
	rs.sort_by_position_and_track ();

	Temporal::timepos_t earliest = Temporal::timepos_t::max (Temporal::AudioTime);
	std::vector<std::shared_ptr<VELMOR::Playlist>> frozen;
	std::vector<Row> rows;
	for (RegionView* rv : rs) {
		std::shared_ptr<VELMOR::Region> r = rv->region ();
		earliest = std::min (earliest, r->position ());
		if (op != Copy) {
			std::shared_ptr<VELMOR::Playlist> pl = r->playlist ();
			if (pl && std::find (frozen.begin (), frozen.end (), pl) == frozen.end ()) {
				pl->clear_changes ();
				pl->clear_owned_changes ();
				pl->freeze ();
				frozen.push_back (pl);
			}
		}
		TimeAxisView* tv = &rv->get_time_axis_view ();
		if (std::find_if (rows.begin (), rows.end (), [tv] (Row const& x) { return x.row == tv; }) == rows.end ()) {
			rows.push_back (Row { tv, std::shared_ptr<VELMOR::Playlist> () });
		}
	}

	std::vector<Ripple> ripples;
	for (RegionView* rv : rs) {
		std::shared_ptr<VELMOR::Region> r = rv->region ();
		std::shared_ptr<VELMOR::Playlist> pl = r->playlist ();
		if (!pl) {
			/* a recording still under way */
			continue;
		}
		if (op != Delete) {
			TimeAxisView* tv = &rv->get_time_axis_view ();
			Row& row = *std::find_if (rows.begin (), rows.end (), [tv] (Row const& x) { return x.row == tv; });
			if (!row.cut) {
				row.cut = VELMOR::PlaylistFactory::create (pl->data_type (), *_session, "cutlist", true);
				row.cut->freeze ();
			}
			if (op == Cut || op == Copy) {
				std::shared_ptr<VELMOR::Region> copy = VELMOR::RegionFactory::create (r, false, false);
				row.cut->add_region (copy, Temporal::timepos_t (earliest.distance (r->position ())), 1, false);
				row.cut->set_layer (copy, (double) r->layer ());
			}
		}
		if (op != Copy) {
			pl->remove_region (r);
			if (should_ripple ()) {
				ripples.push_back (Ripple { pl, r->position (), -r->length () });
			}
		}
	}
	for (Ripple const& rp : ripples) {
		rp.pl->ripple (rp.at, rp.distance, (VELMOR::RegionList*) 0);
	}
	if (op != Delete) {
		PlaylistSelection cuts;
		for (Row& row : rows) {
			if (row.cut) {
				row.cut->thaw ();
				cuts.push_back (row.cut);
			}
		}
		if (!cuts.empty ()) {
			cut_buffer->set (cuts);
		}
		_last_cut_copy_source_track = rows.empty () ? 0 : rows.front ().row;
	}
	for (std::shared_ptr<VELMOR::Playlist> const& pl : frozen) {
		pl->thaw ();
		pl->rdiff_and_add_command (_session);
	}
}

void
Editor::undo (uint32_t n)
{
	do_undo (n);
}

void
Editor::redo (uint32_t n)
{
	do_redo (n);
}

/* The editor's operations on the selection that the later editing
 * commands build on: cutting, copying and deleting the marker under the
 * pointer, the selected notes, regions and control points or the selected
 * time ranges of the selected tracks (rippling in the ripple edit mode),
 * the ripple itself, undo and redo. */

#include <set>

#include "zelt/compose.h"
#include "zelt/memento_command.h"

#include "noktal/control_list.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/control/automation_list.h"
#include "velmor/edit/region_group_retainer.h"
#include "velmor/media/playlist.h"
#include "velmor/media/playlist_factory.h"
#include "velmor/media/region_factory.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "text/i18n.h"

#include "editing/automation/automation_line.h"
#include "editing/automation/control_point.h"
#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/notes/midi_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/regions/region_view.h"
#include "editing/context/selection.h"
#include "mixer/window/mixer_strip.h"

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
Editor::get_regionviews_at_or_after (timepos_t const& pos, RegionSelection& rvs)
{
	for (TimeAxisView* tv : track_views) {
		tv->get_regionviews_at_or_after (pos, rvs);
	}
}

void
Editor::do_ripple (std::shared_ptr<VELMOR::Playlist> target, timepos_t const& at, timecnt_t const& distance, VELMOR::RegionList* exclude,
                   std::set<std::shared_ptr<VELMOR::Playlist>> const& affected)
{
	if (!target) {
		return;
	}
	ripple_playlists ({ target }, at, distance, exclude, affected);
}

void
Editor::ripple_playlists (std::set<std::shared_ptr<VELMOR::Playlist>> const& targets, timepos_t const& at, timecnt_t const& distance,
                          VELMOR::RegionList* exclude, std::set<std::shared_ptr<VELMOR::Playlist>> const& affected)
{
	if (!_session || targets.empty ()) {
		return;
	}
	for (std::shared_ptr<VELMOR::Playlist> const& pl : targets) {
		pl->freeze ();
	}
	for (std::shared_ptr<VELMOR::Playlist> const& pl : targets) {
		/* the caller records these with its own changes */
		pl->ripple (at, distance, exclude);
	}
	const bool all = should_ripple_all ();
	if (all) {
		ripple_other_tracks (targets, affected, at, distance);
	}
	for (std::shared_ptr<VELMOR::Playlist> const& pl : targets) {
		pl->thaw (false);
	}
	if (all) {
		ripple_marks (at, distance);
	}
}

void
Editor::ripple_other_tracks (std::set<std::shared_ptr<VELMOR::Playlist>> const& skip, std::set<std::shared_ptr<VELMOR::Playlist>> const& held,
                             timepos_t const& at, timecnt_t const& distance)
{
	for (TimeAxisView* tv : track_views.filter_to_unique_playlists ()) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		std::shared_ptr<VELMOR::Playlist> pl = rtv && rtv->is_track () ? rtv->playlist () : std::shared_ptr<VELMOR::Playlist> ();
		if (!pl || skip.count (pl)) {
			continue;
		}
		if (held.count (pl)) {
			/* the caller holds changes of its own here, not yet
			 * recorded: they and this ripple are recorded together */
			pl->ripple (at, distance, (VELMOR::RegionList*) 0);
			continue;
		}
		pl->clear_changes ();
		pl->clear_owned_changes ();
		pl->ripple (at, distance, (VELMOR::RegionList*) 0);
		pl->rdiff_and_add_command (_session);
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

namespace {

const char* const cut_copy_names[] = { N_("delete"), N_("cut"), N_("copy"), N_("clear") };

} // namespace

/* a copy changes nothing in the session and leaves no undo step, so it
 * opens none */
void
Editor::begin_cut_copy_command (CutCopyOp op, std::string const& name)
{
	if (op != Copy) {
		_session->begin_reversible_command (name);
	}
}

void
Editor::end_cut_copy_command (CutCopyOp op)
{
	if (op != Copy) {
		_session->commit_reversible_command ();
	}
}

bool
Editor::can_cut_copy () const
{
	return !selection->time.empty () || !selection->regions.empty () || !selection->points.empty ();
}

void
Editor::delete_ ()
{
	/* with the pointer over the editor's mixer strip its selected
	 * processors go (its processor box also takes the key while it has the
	 * focus); the notes and points below go all the same */
	bool deleted_processors = false;
	if (_editor_mixer_strip && MixerStrip::entered_mixer_strip () == _editor_mixer_strip) {
		deleted_processors = _editor_mixer_strip->delete_processors ();
	}
	if (internal_editing ()) {
		if (!selection->points.empty ()) {
			if (!_session) {
				return;
			}
			_session->begin_reversible_command (_("delete control points"));
			cut_copy_points (Delete, timepos_t ());
			selection->clear_points ();
			_session->commit_reversible_command ();
		} else {
			delete_selected_notes ();
		}
		return;
	}
	if (deleted_processors) {
		return;
	}
	cut_copy (Delete);
}

void
Editor::cut_copy (CutCopyOp op)
{
	if (!_session) {
		return;
	}
	/* what one cut makes shares its region groups */
	VELMOR::RegionGroupRetainer retain;
	const std::string opname = op >= Delete && op <= Clear ? std::string (_(cut_copy_names[op])) : std::string ();
	if (op != Copy && _drags->active ()) {
		/* a drag must not go on with what is about to go */
		_drags->abort ();
	}
	if (op != Delete) {
		cut_buffer->clear ();
	}
	if (VelmorMarker* m = op != Copy ? _entered_marker : 0) {
		/* the marker under the pointer goes, and nothing else; a copy
		 * takes nothing away, so it copies the selection as ever */
		_entered_marker = 0;
		remove_marker (m);
		_drags->abort ();
		return;
	}
	if (internal_editing ()) {
		/* the note tools act on notes, whatever else is selected */
		begin_cut_copy_command (op, opname + " " + "MIDI");
		cut_copy_midi (op);
		end_cut_copy_command (op);
	} else if (!selection->regions.empty () || !selection->points.empty ()) {
		/* selected objects come before a time range */
		begin_cut_copy_command (op, ZELT::string_compose ("%1 %2", opname, _("objects")));
		if (!selection->regions.empty ()) {
			RegionSelection rs = selection->regions;
			cut_copy_regions (op, rs);
			if (op == Delete || op == Cut) {
				selection->clear_regions ();
			}
		}
		if (!selection->points.empty ()) {
			cut_copy_points (op, timepos_t ());
			if (op == Delete || op == Cut) {
				selection->clear_points ();
			}
		}
		_paste_count = 0;
		_last_paste_pos = timepos_t::max (Temporal::AudioTime);
		end_cut_copy_command (op);
	} else if (selection->time.empty ()) {
		/* nothing to cut: the edit range, if there is one, becomes the
		 * time selection for the next try */
		timepos_t start, end;
		if (get_edit_op_range (start, end)) {
			selection->set (start, end);
		}
	} else if (!selection->tracks.empty ()) {
		begin_cut_copy_command (op, ZELT::string_compose ("%1 %2", opname, _("range")));
		cut_copy_ranges (op);
		if (op == Delete || op == Cut) {
			selection->clear_time ();
		}
		_paste_count = 0;
		_last_paste_pos = timepos_t::max (Temporal::AudioTime);
		end_cut_copy_command (op);
	} else if (op == Delete) {
		/* a range with no row selected: delete takes the section out of
		 * the whole session (every track, with what follows moving up),
		 * asking first when the tempo map has changes */
		cut_copy_section (VELMOR::Delete);
		selection->clear_time ();
	}
	if (op != Copy && _drags->active ()) {
		_drags->abort ();
	}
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
	const bool ripple = op != Copy && should_ripple ();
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
			if (ripple) {
				ripples.push_back (Ripple { pl, r->position (), -r->length () });
			}
		}
	}
	/* the frozen playlists are the ones this step records below; every
	 * other track that ripples records its own move */
	const std::set<std::shared_ptr<VELMOR::Playlist>> affected (frozen.begin (), frozen.end ());
	for (Ripple const& rp : ripples) {
		do_ripple (rp.pl, rp.at, rp.distance, (VELMOR::RegionList*) 0, affected);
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
Editor::cut_copy_points (CutCopyOp op, timepos_t const& earliest_in)
{
	if (selection->points.empty () || !_session) {
		return;
	}
	struct Record {
		std::shared_ptr<VELMOR::AutomationList> list;
		XMLNode* before;
		AutomationLine* line;
		std::shared_ptr<Noktal::ControlList> copy;
		/* the points' models, which go with their events */
		std::set<Noktal::ControlEvent*> doomed;
	};
	std::vector<Record> records;
	auto record_of = [&records] (std::shared_ptr<VELMOR::AutomationList> const& l) -> Record* {
		for (Record& r : records) {
			if (r.list == l) {
				return &r;
			}
		}
		return nullptr;
	};
	if (AutomationLine* line = selection->points.front ()->line ()) {
		_last_cut_copy_source_track = line->trackview ();
	}
	/* a copy leaves the lists as they are: no state to record */
	const bool removes = (op == Delete || op == Cut);
	for (ControlPoint* cp : selection->points) {
		AutomationLine* line = cp->line ();
		std::shared_ptr<VELMOR::AutomationList> l = line ? line->the_list () : std::shared_ptr<VELMOR::AutomationList> ();
		if (l && !record_of (l)) {
			records.push_back (Record { l, removes ? &l->get_state () : nullptr, line, std::shared_ptr<Noktal::ControlList> (), {} });
		}
	}

	if (op == Cut || op == Copy) {
		timepos_t earliest = earliest_in;
		for (Record& r : records) {
			r.copy = r.list->create (r.list->parameter (), r.list->descriptor (), r.list->time_domain ());
		}
		for (ControlPoint* cp : selection->points) {
			Record* r = cp->line () ? record_of (cp->line ()->the_list ()) : nullptr;
			if (!r || !cp->model ()) {
				continue;
			}
			r->copy->fast_simple_add (cp->model ()->when, cp->model ()->value);
			earliest = std::min (earliest, cp->model ()->when);
		}
		for (Record& r : records) {
			for (Noktal::ControlEvent* ev : r.copy->events ()) {
				ev->when.shift_earlier (earliest);
			}
			cut_buffer->add (r.copy);
		}
	}

	if (removes) {
		/* the models go with their events: take them all first */
		for (ControlPoint* cp : selection->points) {
			Record* r = cp->line () ? record_of (cp->line ()->the_list ()) : nullptr;
			/* the ends of a region's line stay */
			if (r && cp->model () && can_remove_control_point (*cp)) {
				r->doomed.insert (cp->model ());
			}
		}
		for (Record& r : records) {
			r.list->freeze ();
			/* one pass over each list */
			for (Noktal::ControlList::iterator i = r.list->begin (); i != r.list->end () && !r.doomed.empty ();) {
				Noktal::ControlList::iterator next = std::next (i);
				if (r.doomed.erase (*i)) {
					r.list->erase (i);
				}
				i = next;
			}
			r.list->thaw ();
			_session->add_command (r.line->memento_command (r.before, &r.list->get_state ()));
			r.before = 0;
		}
	}
	for (Record& r : records) {
		delete r.before;
	}
}

void
Editor::cut_copy_ranges (CutCopyOp op)
{
	TrackViewList rows = selection->tracks.filter_to_unique_playlists ();
	sort_track_selection (rows);
	std::vector<TimeAxisView*> sorted (rows.begin (), rows.end ());
	if (sorted.empty ()) {
		if (TimeAxisView* entered = row_under_pointer ()) {
			sorted.push_back (entered);
		} else {
			return;
		}
	}
	for (TimeAxisView* tv : sorted) {
		tv->cut_copy_clear (*selection, op);
	}
	if (op == Copy || !should_ripple_all () || selection->time.empty ()) {
		return;
	}
	const timepos_t start = selection->time.start_time ();
	const timepos_t end = selection->time.end_time ();
	/* the rows closed up their own playlists; every other track moves up
	 * with them */
	std::set<std::shared_ptr<VELMOR::Playlist>> cut;
	for (TimeAxisView* tv : sorted) {
		if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv)) {
			cut.insert (rtv->playlist ());
		}
	}
	ripple_other_tracks (cut, {}, start, -start.distance (end));
	/* what the cut took out of the timeline goes from the markers too */
	VELMOR::Locations* locs = _session->locations ();
	XMLNode& before = locs->get_state ();
	bool changed = false;
	VELMOR::Locations::LocationList found;
	locs->find_all_between (start, end, found, VELMOR::Location::Flags (0));
	for (VELMOR::Location* l : found) {
		if (l->is_mark ()) {
			locs->remove (l);
			changed = true;
		} else if (!l->is_range_marker ()) {
			continue;
		} else if (l->end () <= end) {
			locs->remove (l);
			changed = true;
		} else {
			/* what is left of it after the cut: it starts where the cut
			 * ends, and the ripple below brings it to the cut's start */
			l->set_start (end, false);
			changed = true;
		}
	}
	for (VELMOR::Location* l : locs->list ()) {
		/* a range that ends inside the cut keeps its part before it: the
		 * ripple below takes its end back by the cut's length */
		if (l->is_range_marker () && l->start () < start && l->end () > start && l->end () < end) {
			l->set_end (end, false);
			changed = true;
		}
	}
	if (changed) {
		_session->add_command (new ZELT::MementoCommand<VELMOR::Locations> (*locs, &before, &locs->get_state ()));
	} else {
		delete &before;
	}
	ripple_marks (start, -start.distance (end));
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

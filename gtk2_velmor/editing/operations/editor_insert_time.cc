/* Inserting time into the timeline and removing it: the selected tracks'
 * playlists (the shown one or all of each track's), their routes' automation,
 * optionally the markers and ranges and the tempo map, as one undo step that
 * is opened at the first change only. */

#include <set>

#include "zelt/memento_command.h"
#include "zelt/stateful_diff_command.h"
#include "zelt/transmitter.h"

#include "temporal/tempo_command.h"
#include "temporal/tempo_map.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/media/playlist.h"
#include "velmor/media/session_playlists.h"
#include "velmor/mixer/track.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "text/i18n.h"
#include "windows/velmor_message_dialog.h"

#include "editing/context/lazy_command.h"
#include "editing/editor/editor.h"
#include "editing/dialogs/insert_remove_time_dialog.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"

using namespace Editing;
using Temporal::timecnt_t;
using Temporal::timepos_t;

namespace {

// Each direction takes the same path: the do_ command checks the session, the track selection and
// Lock edit, runs the dialog and hands its answers to insert_time or remove_time. Those walk the
// selected route rows and edit their playlists, and add_playlist_changes turns what changed into
// commands of one LazyCommand; the route's automation, the markers and the tempo map follow. For a
// playlist the order is fixed: clear its recorded changes, edit, then take the diff. Markers are
// recorded as whole states from before and after, and the tempo map is edited in a copy that is
// either published or dropped.
bool
lock_mode ()
{
	return VELMOR::Config && VELMOR::Config->get_edit_mode () == VELMOR::Lock;
}

/* what a playlist's edit changed (its regions' own changes too) as part of
 * `cmd`; nothing where it changed nothing */
void
add_playlist_changes (LazyCommand& cmd, std::shared_ptr<VELMOR::Playlist> const& pl)
{
	// Changes of the regions come from rdiff, those of the playlist itself from the
	// StatefulDiffCommand; either can be there without the other, so the edit counts as nothing
	// only when both are empty.
	std::vector<ZELT::Command*> cmds;
	pl->rdiff (cmds);
	ZELT::StatefulDiffCommand* pc = new ZELT::StatefulDiffCommand (pl);
	if (cmds.empty () && pc->empty ()) {
		delete pc;
		return;
	}
	for (ZELT::Command* c : cmds) {
		cmd.add (c);
	}
	cmd.add (pc);
}

/* the markers' change from the state `before` (taken over) as part of `cmd`,
 * where `changed` and the state differs */
void
add_locations_change (LazyCommand& cmd, VELMOR::Locations& locs, XMLNode* before, bool changed)
{
	// The trees from get_state belong to this function: either the command takes both, or both are
	// deleted here. That holds for `before` too, so a caller must not touch it afterwards.
	XMLNode* after = &locs.get_state ();
	if (changed && !(*before == *after)) {
		cmd.add (new ZELT::MementoCommand<VELMOR::Locations> (locs, before, after));
	} else {
		delete before;
		delete after;
	}
}

} // namespace

TrackViewList
Editor::time_op_routes () const
{
	TrackViewList rows;
	for (TimeAxisView* tv : selection->tracks) {
		if (dynamic_cast<RouteTimeAxisView*> (tv)) {
			rows.push_back (tv);
		}
	}
	return rows;
}

// The result holds no null and no duplicate, so a playlist is not shifted twice for one row. The
// shown playlist comes last when the track's own list lacks it. A route row without a track or
// playlist gives an empty list, yet the callers still shift its route's automation.
std::vector<std::shared_ptr<VELMOR::Playlist>>
Editor::time_op_playlists (TimeAxisView* tv, bool all_playlists) const
{
	std::vector<std::shared_ptr<VELMOR::Playlist>> out;
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
	if (!rtv) {
		return out;
	}
	std::shared_ptr<VELMOR::Track> t = rtv->track ();
	if (all_playlists && t && _session) {
		for (std::shared_ptr<VELMOR::Playlist> const& pl : _session->playlists ()->playlists_for_track (t)) {
			if (pl && std::find (out.begin (), out.end (), pl) == out.end ()) {
				out.push_back (pl);
			}
		}
	}
	std::shared_ptr<VELMOR::Playlist> shown = rtv->playlist ();
	if (shown && std::find (out.begin (), out.end (), shown) == out.end ()) {
		out.push_back (shown);
	}
	return out;
}

bool
Editor::insert_time (timepos_t const& pos, timecnt_t const& distance, InsertTimeOption opt, bool all_playlists, bool markers,
                     bool locked_markers, bool tempo)
{
	if (!_session || distance.is_zero () || lock_mode ()) {
		return false;
	}
	LazyCommand cmd (_session, _("insert time"));
	for (TimeAxisView* tv : time_op_routes ().filter_to_unique_playlists ()) {
		for (std::shared_ptr<VELMOR::Playlist> const& pl : time_op_playlists (tv, all_playlists)) {
			pl->clear_changes ();
			pl->clear_owned_changes ();
			// The split comes before the shift, so that the later piece begins at pos and moves
			// with what follows. With pos 100 and distance 50, a region from 80 to 140 becomes 80
			// to 100 and 150 to 190.
			if (opt == IntersectedSplit) {
				pl->split (pos);
			}
			pl->shift (pos, distance, opt == IntersectedMove, false);
			add_playlist_changes (cmd, pl);
		}
		if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv)) {
			// The step is opened ahead of the route's shift, so that what the shift records falls
			// into it, even when no playlist changed.
			cmd.open ();
			rtv->route ()->shift (pos, distance);
		}
	}
	if (markers) {
		VELMOR::Locations* locs = _session->locations ();
		// Read before any lock is lifted, while the second state is read after the locks are back;
		// a lock lifted for the move alone therefore makes no difference between the two.
		XMLNode* before = &locs->get_state ();
		bool moved = false;
		for (VELMOR::Location* loc : locs->list ()) {
			const bool was_locked = loc->locked ();
			if (was_locked && locked_markers) {
				loc->unlock ();
			}
			/* a range that begins before the position stays as it is */
			if (loc->start () >= pos) {
				// The end moves before the start, so the start does not pass the end in between:
				// moving 10 to 12 by 5 goes through 10 to 17, whereas start first would give 15 to
				// 12.
				if (!loc->is_mark ()) {
					loc->set_end (loc->end () + distance, false);
				}
				if (loc->set_start (loc->start () + distance, false) == 0) {
					moved = true;
				}
			}
			if (was_locked) {
				loc->lock ();
			}
		}
		add_locations_change (cmd, *locs, before, moved);
	}
	if (tempo) {
		// A write copy has to be finished in one of two ways: update publishes it, abort_update
		// gives it up. A shift that leaves the map's state the same takes the second way and
		// records nothing.
		Temporal::TempoMap::WritableSharedPtr map = Temporal::TempoMap::write_copy ();
		std::unique_ptr<XMLNode> before (&map->get_state ());
		map->shift (pos, distance);
		std::unique_ptr<XMLNode> after (&map->get_state ());
		if (*before == *after) {
			Temporal::TempoMap::abort_update ();
		} else {
			cmd.add (new Temporal::TempoCommand (_("insert time"), before.get (), after.get ()));
			Temporal::TempoMap::update (map);
		}
	}
	return cmd.changed ();
}

bool
Editor::remove_time (timepos_t const& pos, timecnt_t const& distance, bool markers, bool locked_markers)
{
	// The short form works on the shown playlists only and leaves the tempo map alone.
	return remove_time (pos, distance, IntersectedStay, false, markers, locked_markers, false);
}

bool
Editor::remove_time (timepos_t const& pos, timecnt_t const& distance, InsertTimeOption, bool all_playlists, bool markers,
                     bool locked_markers, bool tempo)
{
	if (!_session || distance.is_zero ()) {
		return false;
	}
	if (lock_mode ()) {
		ZELT::error << _("Cannot insert or delete time when in Lock edit.") << endmsg;
		return false;
	}
	LazyCommand cmd (_session, _("remove time"));
	const timepos_t end = pos + distance;
	for (TimeAxisView* tv : time_op_routes ().filter_to_unique_playlists ()) {
		for (std::shared_ptr<VELMOR::Playlist> const& pl : time_op_playlists (tv, all_playlists)) {
			pl->clear_changes ();
			pl->clear_owned_changes ();
			std::list<VELMOR::TimelineRange> ranges;
			ranges.push_back (VELMOR::TimelineRange (pos, end, 0));
			// Cutting first empties the span, and the shift then closes it. With pos 100 and
			// distance 50, a region at 180 ends up at 130; shifted before the cut, it would land
			// in the span and be cut away.
			pl->cut (ranges);
			pl->shift (end, -distance, false, false);
			add_playlist_changes (cmd, pl);
		}
		if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv)) {
			cmd.open ();
			/* the automation in the span goes, what follows moves up */
			rtv->route ()->shift (end, -distance);
		}
	}
	if (markers) {
		VELMOR::Locations* locs = _session->locations ();
		XMLNode* before = &locs->get_state ();
		bool changed = false;
		std::vector<VELMOR::Location*> gone;
		for (VELMOR::Location* loc : locs->list ()) {
			const bool was_locked = loc->locked ();
			if (was_locked && locked_markers) {
				loc->unlock ();
			}
			const timepos_t s = loc->start ();
			const timepos_t e = loc->end ();
			if (loc->locked ()) {
				/* a locked marker left locked stays */
			} else if (loc->is_mark ()) {
				if (s >= pos && s < end) {
					// Only noted here and removed after the loop, so that the list of locations is
					// not altered while it is being walked.
					gone.push_back (loc);
					changed = true;
				} else if (s >= end) {
					// The call stands left of the ||, so it is made even when `changed` is already
					// true; the other way round, only the first marker would move.
					changed = loc->set_start (s.earlier (distance), false) == 0 || changed;
				}
			} else if (s >= pos && e < end) {
				gone.push_back (loc);
				changed = true;
			} else {
				// The two ends are mapped separately: inside the span they go to pos, behind it
				// they move up by the distance, before it they stay. With a span from 100 to 150,
				// a range from 120 to 180 becomes 100 to 130, and one from 80 to 120 becomes 80 to
				// 100.
				timepos_t ns = s, ne = e;
				if (s >= pos && s < end) {
					ns = pos;
				} else if (s >= end) {
					ns = s.earlier (distance);
				}
				if (e >= pos && e < end) {
					ne = pos;
				} else if (e >= end) {
					ne = e.earlier (distance);
				}
				if (ns != s || ne != e) {
					changed = loc->set (ns, ne) == 0 || changed;
				}
			}
			if (was_locked) {
				loc->lock ();
			}
		}
		for (VELMOR::Location* loc : gone) {
			locs->remove (loc);
		}
		add_locations_change (cmd, *locs, before, changed);
	}
	if (tempo) {
		Temporal::TempoMap::WritableSharedPtr map = Temporal::TempoMap::write_copy ();
		std::unique_ptr<XMLNode> before (&map->get_state ());
		// The map itself tells whether it changed, so the second state is read only when there is
		// something to record.
		if (map->remove_time (pos, distance)) {
			std::unique_ptr<XMLNode> after (&map->get_state ());
			cmd.add (new Temporal::TempoCommand (_("remove time"), before.get (), after.get ()));
			Temporal::TempoMap::update (map);
		} else {
			Temporal::TempoMap::abort_update ();
		}
	}
	return cmd.changed ();
}

void
Editor::do_insert_time ()
{
	if (!_session) {
		return;
	}
	if (selection->tracks.empty ()) {
		show_render_message ("", _("You must first select some tracks to Insert Time."));
		return;
	}
	// insert_time refuses Lock edit too, but without a word, so the message has to be given here,
	// before the dialog is shown.
	if (lock_mode ()) {
		show_render_message ("", _("You cannot insert time in Lock Edit mode."));
		return;
	}
	InsertRemoveTimeDialog d (*this, false);
	if (run_dialog (d) != Gtk::RESPONSE_OK) {
		return;
	}
	if (d.distance ().samples () == 0) {
		return;
	}
	insert_time (d.position (), d.distance (), d.intersected_region_action (), d.all_playlists (), d.move_markers (), d.move_locked_markers (),
	             d.move_tempos ());
}

void
Editor::do_remove_time ()
{
	if (!_session) {
		return;
	}
	if (selection->tracks.empty ()) {
		show_render_message ("", _("You must first select some tracks to Remove Time."));
		return;
	}
	if (lock_mode ()) {
		show_render_message ("", _("You cannot remove time in Lock Edit mode."));
		return;
	}
	InsertRemoveTimeDialog d (*this, true);
	if (run_dialog (d) != Gtk::RESPONSE_OK) {
		return;
	}
	if (d.distance ().is_zero ()) {
		return;
	}
	remove_time (d.position (), d.distance (), d.intersected_region_action (), d.all_playlists (), d.move_markers (), d.move_locked_markers (),
	             d.move_tempos ());
}

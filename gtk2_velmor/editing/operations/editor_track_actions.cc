/* Editor commands on whole tracks and their playlists, on region groups and
 * on the view: new or copied playlists for all, armed or selected tracks,
 * moving the selected strips up and down, stepping row heights, grouping
 * and ungrouping the selected regions and the marker lines. */

#include <algorithm>

#include <gtkmm/stock.h>

#include "zelt/stateful_diff_command.h"

#include "velmor/edit/region_group_retainer.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/media/session_playlists.h"
#include "velmor/mixer/presentation_info.h"
#include "velmor/mixer/stripable.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "widgets/dialogs.h"

#include "zedor2ezu/actions.h"

#include "program/actions.h"
#include "text/i18n.h"

#include "editing/editor/editor.h"
#include "editing/context/region_selection.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"

/* ---- playlists for many tracks */

bool
Editor::stamp_new_playlist (std::string const& title, std::string& name, std::string& pgroup_id)
{
	if (!_session) {
		return false;
	}
	// One group id is made per request, before the name is asked for, and the caller gives it to
	// every new playlist. On a false return name and pgroup_id may already have been written, so
	// they count only after true.
	pgroup_id = VELMOR::Playlist::generate_pgroup_id ();
	VELMOR::SessionPlaylists& pls = *_session->playlists ();
	if (name.empty ()) {
		name = _("Take.1");
		// The suggested name is bumped only if a playlist already has it.
		if (pls.by_name (name)) {
			name = VELMOR::Playlist::bump_name (name, *_session);
		}
	}

	VelmorWidgets::Prompter prompter (true, true);
	prompter.set_title (title);
	prompter.set_prompt (_("Name for new playlist:"));
	prompter.set_initial_text (name);
	prompter.add_button (Gtk::Stock::NEW, Gtk::RESPONSE_ACCEPT);
	prompter.set_response_sensitive (Gtk::RESPONSE_ACCEPT, true);
	prompter.show ();

	// Two ways lead out: any response but accept gives false, and a name not in use gives true. An
	// empty answer asks again, and a taken one comes back with a new prompt and a bumped
	// suggestion, which is itself checked on the next round.
	for (;;) {
		if (run_dialog (prompter) != Gtk::RESPONSE_ACCEPT) {
			return false;
		}
		std::string answer;
		prompter.get_result (answer, true);
		if (answer.empty ()) {
			continue;
		}
		if (!pls.by_name (answer)) {
			name = answer;
			return true;
		}
		prompter.set_prompt (_("That name is already in use.  Use this instead?"));
		prompter.set_initial_text (VELMOR::Playlist::bump_name (answer, *_session));
	}
}

// Shared by the three commands below, which differ only in their title and in the test that picks
// rows. The name is asked for once, and a cancelled prompt leaves every track as it was.
void
Editor::new_playlists_for_rows (std::string const& title, bool copy, std::function<bool (RouteTimeAxisView&)> const& chosen)
{
	std::string name;
	std::string gid;
	if (!stamp_new_playlist (title, name, gid)) {
		return;
	}
	/* the rows first: each switch may redisplay the track list */
	std::vector<RouteTimeAxisView*> rows;
	for (TimeAxisView* tv : track_views) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		// The test for a track comes first, so chosen is called for track rows only.
		if (rtv && rtv->is_track () && chosen (*rtv)) {
			rows.push_back (rtv);
		}
	}
	// Taken once before the first switch, so each row is given the same list, without the
	// playlists made for the rows before it.
	const std::vector<std::shared_ptr<VELMOR::Playlist>> playlists = _session->playlists ()->all ();
	for (RouteTimeAxisView* rtv : rows) {
		/* each track records its own undo step */
		rtv->use_new_playlist (name, gid, playlists, copy);
	}
}

void
Editor::new_playlists_for_all_tracks (bool copy)
{
	new_playlists_for_rows (copy ? _("Copy Playlist for ALL Tracks") : _("New Playlist for ALL Tracks"), copy,
	                        [] (RouteTimeAxisView&) { return true; });
}

void
Editor::new_playlists_for_selected_tracks (bool copy)
{
	new_playlists_for_rows (copy ? _("Copy Playlist for Selected Tracks") : _("New Playlist for Selected Tracks"), copy,
	                        [this] (RouteTimeAxisView& r) { return selection->tracks.contains (&r); });
}

void
Editor::new_playlists_for_armed_tracks (bool copy)
{
	// The track pointer is tested before it is asked about recording.
	new_playlists_for_rows (copy ? _("Copy Playlist for Armed Tracks") : _("New Playlist for Armed Tracks"), copy,
	                        [] (RouteTimeAxisView& r) { return r.track () && r.track ()->record_enabled (); });
}

/* ---- the order of the strips */

void
Editor::move_selected_tracks (bool up)
{
	if (!_session) {
		return;
	}
	VELMOR::StripableList sl;
	_session->get_stripables (sl, VELMOR::PresentationInfo::MixerStripables);
	// A single strip has nowhere to go. This also keeps the subtraction for last from running
	// below zero on an empty list.
	if (sl.size () < 2) {
		return;
	}
	// The walk below relies on the order: the neighbour has to be the strip met just before a run.
	sl.sort (VELMOR::Stripable::Sorter (false));

	const VELMOR::PresentationInfo::order_t last = (VELMOR::PresentationInfo::order_t) sl.size () - 1;
	// The whole selection is checked before any order changes, so a block never moves in part.
	// With 4 strips last is 3, and a selected strip at 3 stops a move down.
	for (auto const& s : sl) {
		if (!s->is_selected ()) {
			continue;
		}
		const VELMOR::PresentationInfo::order_t o = s->presentation_info ().order ();
		if ((up && o == 0) || (!up && o >= last)) {
			/* the block would leave the list: nothing moves */
			return;
		}
	}

	struct Entry {
		std::shared_ptr<VELMOR::Stripable> s;
		// Null for a strip that has no row in this editor.
		TimeAxisView* row;
	};
	std::vector<Entry> entries;
	for (auto const& s : sl) {
		entries.push_back (Entry { s, time_axis_view_from_stripable (s) });
	}
	// Moving down is the same walk from the other end: reversed, the strip below a run is met
	// before it.
	if (!up) {
		std::reverse (entries.begin (), entries.end ());
	}

	TimeAxisView* shown = nullptr;
	// Points into entries, which is not changed during the walk, so the pointer stays valid.
	Entry const* neighbour = nullptr;
	VELMOR::PresentationInfo::suspend_change_signal ();
	for (Entry const& e : entries) {
		if (!e.s->is_selected ()) {
			// A strip without a row never becomes the neighbour, so a visible strip swaps with the
			// nearest one that has a row and the move can be seen.
			if (e.row) {
				neighbour = &e;
			}
			continue;
		}
		if (!neighbour) {
			continue;
		}
		/* the neighbour stays the same entry, so it passes a whole run
		 * of selected strips and the run moves as one block */
		const VELMOR::PresentationInfo::order_t mine = e.s->presentation_info ().order ();
		const VELMOR::PresentationInfo::order_t theirs = neighbour->s->presentation_info ().order ();
		// Both orders are read before either is written. For A at 0 and selected B and C at 1 and
		// 2, moving up swaps B with A, giving B 0 and A 1, then C with A, giving C 1 and A 2.
		e.s->set_presentation_order (theirs);
		neighbour->s->set_presentation_order (mine);
		if (!shown) {
			shown = e.row;
		}
	}
	// The swaps above run with the change signal held back, since an order is briefly shared by
	// two strips between the two writes. A new return inside the loop would leave it suspended.
	VELMOR::PresentationInfo::unsuspend_change_signal ();

	if (shown) {
		ensure_time_axis_view_is_visible (*shown, false);
	}
}

/* ---- row heights */

void
Editor::tav_zoom_step (bool coarser)
{
	enter_track_list_suspension ();
	// With no track selected every row is stepped. Either way the rows are copied, so the loop
	// does not depend on the lists it came from.
	TrackViewList rows = selection->tracks.empty () ? track_views : TrackViewList (selection->tracks);
	for (TimeAxisView* tv : rows) {
		tv->step_height (coarser);
	}
	leave_track_list_suspension ();
}

/* ---- region groups */

void
Editor::group_selected_regions ()
{
	RegionSelection rs = get_regions_from_selection_and_entered ();
	if (rs.empty ()) {
		return;
	}
	/* one group for every region of this action */
	VELMOR::RegionGroupRetainer retain;
	// A command is added for each region, changed or not, so this flag decides at the end whether
	// the undo step is kept or dropped. Grouping regions that already share the retained group
	// leaves no step.
	bool changed = false;
	begin_reversible_command (_("group regions"));
	for (RegionView* rv : rs) {
		std::shared_ptr<VELMOR::Region> r = rv->region ();
		// Earlier changes are cleared so that the diff holds only the new group.
		r->clear_changes ();
		const uint64_t g = VELMOR::Region::get_retained_group_id (true);
		if (r->region_group () != g) {
			r->set_region_group (g);
			changed = true;
		}
		add_command (new ZELT::StatefulDiffCommand (r));
	}
	if (changed) {
		commit_reversible_command ();
	} else {
		abort_reversible_command ();
	}
}

void
Editor::ungroup_selected_regions ()
{
	RegionSelection rs = get_regions_from_selection_and_entered ();
	if (rs.empty ()) {
		return;
	}
	bool changed = false;
	begin_reversible_command (_("ungroup regions"));
	for (RegionView* rv : rs) {
		std::shared_ptr<VELMOR::Region> r = rv->region ();
		r->clear_changes ();
		/* explicitly in no group, so later edits do not regroup it */
		if (r->region_group () != 1) {
			r->set_region_group ((uint64_t) 1);
			changed = true;
		}
		add_command (new ZELT::StatefulDiffCommand (r));
	}
	// Done after the loop and also when no group changed, so the command leaves no regions
	// selected in either case.
	selection->clear_regions ();
	if (changed) {
		commit_reversible_command ();
	} else {
		abort_reversible_command ();
	}
}

/* ---- registration */

void
Editor::register_track_actions ()
{
	Glib::RefPtr<Gtk::ActionGroup> g = _editor_actions;
	for (bool up : { true, false }) {
		Glib::RefPtr<Gtk::Action> a = reg_sens (g, up ? "move-selected-tracks-up" : "move-selected-tracks-down",
		                                        up ? _("Move Selected Tracks Up") : _("Move Selected Tracks Down"),
		                                        sigc::bind (sigc::mem_fun (*this, &Editor::move_selected_tracks), up));
		// Listed so that the action can follow whether any strip is selected.
		ActionManager::stripable_selection_sensitive_actions.push_back (a);
	}

	struct Plist {
		char const* name;
		char const* label;
		// The method is kept as a member pointer, so new and copy entries can share one method and
		// differ only in the bound copy flag.
		void (Editor::*op) (bool);
		bool copy;
		bool selected;
	};
	const Plist plists[] = {
		{ "new-playlists-for-armed-tracks", N_("New Playlist For Rec-Armed Tracks"), &Editor::new_playlists_for_armed_tracks, false, false },
		{ "new-playlists-for-all-tracks", N_("New Playlist For All Tracks"), &Editor::new_playlists_for_all_tracks, false, false },
		{ "new-playlists-for-selected-tracks", N_("New Playlist For Selected Tracks"), &Editor::new_playlists_for_selected_tracks, false, true },
		{ "copy-playlists-for-armed-tracks", N_("Copy Playlist For Rec-Armed Tracks"), &Editor::new_playlists_for_armed_tracks, true, false },
		{ "copy-playlists-for-all-tracks", N_("Copy Playlist For All Tracks"), &Editor::new_playlists_for_all_tracks, true, false },
		{ "copy-playlists-for-selected-tracks", N_("Copy Playlist For Selected Tracks"), &Editor::new_playlists_for_selected_tracks, true, true },
	};
	for (Plist const& p : plists) {
		// The bind stores copy by value, so the action does not refer to this local table once the
		// method has returned.
		Glib::RefPtr<Gtk::Action> a = ActionManager::register_action (g, p.name, _(p.label), sigc::bind (sigc::mem_fun (*this, p.op), p.copy));
		if (p.selected) {
			ActionManager::stripable_selection_sensitive_actions.push_back (a);
		}
	}

	reg_sens (g, "group-selected-regions", _("Group Selected Regions"), sigc::mem_fun (*this, &Editor::group_selected_regions));
	reg_sens (g, "ungroup-selected-regions", _("Ungroup Selected Regions"), sigc::mem_fun (*this, &Editor::ungroup_selected_regions));

	reg_sens (g, "expand-tracks", _("Expand Track Height"), sigc::bind (sigc::mem_fun (*this, &Editor::tav_zoom_step), false));
	reg_sens (g, "shrink-tracks", _("Shrink Track Height"), sigc::bind (sigc::mem_fun (*this, &Editor::tav_zoom_step), true));

	_show_marker_lines_action = ActionManager::register_toggle_action (g, "show-marker-lines", _("Show Marker Lines"), [this] () {
		/* the lines follow the toggle, however it was set */
		if (_show_marker_lines_action && _show_marker_lines_action->get_active () != _show_marker_lines) {
			toggle_marker_lines ();
		}
	});
}

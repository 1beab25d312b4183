/* Commands on the selected tracks and on the view: centring the view on the
 * playhead or the edit point, emptying and nudging playlists, removing the
 * last capture, record-enable, solo and mute of the selected rows, soloing
 * and playing the selection, and stepping to the next or previous strip. */

#include "velmor/config/rc_configuration.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/controls.h"
#include "velmor/media/playlist.h"
#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/cues/trigger.h"
#include "velmor/session/session.h"

#include "zelt/stateful_diff_command.h"

#include "widgets/dialogs.h"

#include "program/actions.h"
#include "text/i18n.h"

#include "editing/editor/editor.h"
#include "editing/editor/editor_cursor.h"
#include "editing/lists/editor_regions.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"

using namespace Temporal;

VELMOR::StripableList
tracklist_to_stripables (TrackViewList const& list)
{
	VELMOR::StripableList out;
	for (TimeAxisView* tv : list) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (rtv && rtv->is_track ()) {
			out.push_back (rtv->track ());
		}
	}
	return out;
}

namespace {

/* the stripable of every selected row that shows one (tracks, busses, VCAs) */
std::vector<std::shared_ptr<VELMOR::Stripable>>
selected_row_stripables (TrackSelection const& ts)
{
	std::vector<std::shared_ptr<VELMOR::Stripable>> out;
	for (TimeAxisView* tv : ts) {
		StripableTimeAxisView* stv = dynamic_cast<StripableTimeAxisView*> (tv);
		if (!stv) {
			continue;
		}
		if (std::shared_ptr<VELMOR::Stripable> s = stv->stripable ()) {
			out.push_back (s);
		}
	}
	return out;
}

/* Sets one control of every selected row that has it (`get`) to one value:
 * on when `turn_on` says so of the first row's control. `each` sees every
 * control before it is set; with none to set, `even_none` still asks the
 * session. */
template <typename Get, typename TurnOn, typename Each>
void
set_rows_control (VELMOR::Session& session, TrackSelection const& rows, Get get, TurnOn turn_on, Each each, bool even_none)
{
	std::shared_ptr<VELMOR::AutomationControlList> cl (new VELMOR::AutomationControlList);
	bool first = true;
	bool target = false;
	for (std::shared_ptr<VELMOR::Stripable> const& s : selected_row_stripables (rows)) {
		auto c = get (*s);
		if (!c) {
			continue;
		}
		if (first) {
			target = turn_on (*c);
			first = false;
		}
		each (*c);
		cl->push_back (c);
	}
	if (cl->empty () && !even_none) {
		return;
	}
	session.set_controls (cl, target ? 1.0 : 0.0, ZELT::Controllable::GroupControlDisposition (2));
}

} // namespace

/* ---- the view */

void
Editor::center_playhead ()
{
	const float page = (float) (_visible_canvas_width * _samples_per_pixel);
	center_screen_internal (_playhead_cursor ? _playhead_cursor->current_sample () : 0, page);
}

void
Editor::center_edit_point ()
{
	const float page = (float) (_visible_canvas_width * _samples_per_pixel);
	center_screen_internal (edit_position (), page);
}

/* ---- playlists */

void
Editor::clear_playlist (std::shared_ptr<VELMOR::Playlist> pl)
{
	/* the caller opens and commits the undo step */
	if (!_session || !pl) {
		return;
	}
	pl->clear_changes ();
	pl->clear ();
	_session->add_command (new ZELT::StatefulDiffCommand (pl));
}

void
Editor::nudge_track (bool use_edit, bool forwards)
{
	if (!_session) {
		return;
	}
	const timepos_t start = use_edit ? timepos_t (edit_position ()) : timepos_t ();
	timecnt_t next;
	const timecnt_t distance = get_nudge_distance (start, next);
	if (distance.is_zero () || selection->tracks.empty ()) {
		return;
	}
	bool opened = false;
	TrackViewList rows = selection->tracks.filter_to_unique_playlists ();
	for (TimeAxisView* tv : rows) {
		std::shared_ptr<VELMOR::Playlist> pl = tv->playlist ();
		if (!pl) {
			continue;
		}
		pl->clear_changes ();
		pl->clear_owned_changes ();
		pl->nudge_after (start, distance, forwards);
		if (!opened) {
			begin_reversible_command (_("nudge track"));
			opened = true;
		}
		std::vector<ZELT::Command*> cmds;
		pl->rdiff (cmds);
		add_commands (cmds);
		add_command (new ZELT::StatefulDiffCommand (pl));
	}
	if (opened) {
		commit_reversible_command ();
	}
}

/* ---- the last capture */

void
Editor::remove_last_capture ()
{
	if (!_session) {
		return;
	}
	if (VELMOR::Config && VELMOR::Config->get_verify_remove_last_capture ()) {
		std::vector<std::string> choices;
		choices.push_back (_("No, do nothing."));
		choices.push_back (_("Yes, destroy it."));
		VelmorWidgets::Choice prompter (_("Destroy last capture"),
		                                _("Do you really want to remove the last capture?\n(This is destructive, deletes recorded files,\nand cannot be undone)"),
		                                choices);
		if (run_dialog (prompter) != 1) {
			return;
		}
	}
	_session->remove_last_capture ();
	/* the take is gone: nothing is left to discard, and its regions leave
	 * the list */
	capture_sources_changed (false);
	if (_regions) {
		_regions->redisplay ();
	}
}

/* ---- record, solo and mute of the selected rows */

void
Editor::toggle_record_enable ()
{
	bool first = true;
	double target = 0.0;
	for (TimeAxisView* tv : selection->tracks) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (!rtv || !rtv->is_track () || !rtv->track ()) {
			continue;
		}
		std::shared_ptr<VELMOR::AutomationControl> rec = rtv->track ()->rec_enable_control ();
		if (!rec) {
			continue;
		}
		if (first) {
			target = rec->get_value () == 0.0 ? 1.0 : 0.0;
			first = false;
		}
		rec->set_value (target, ZELT::Controllable::GroupControlDisposition (2));
	}
}

void
Editor::toggle_solo ()
{
	if (!_session) {
		return;
	}
	set_rows_control (
	        *_session, selection->tracks, [] (VELMOR::Stripable& s) { return s.solo_control (); },
	        [] (VELMOR::SoloControl& sc) {
		        /* no solo of any kind decides for on */
		        return !sc.self_soloed () && sc.soloed_by_others_upstream () == 0 && sc.soloed_by_others_downstream () == 0 &&
		               sc.get_masters_value () == 0;
	        },
	        [] (VELMOR::SoloControl&) {}, true);
}

void
Editor::toggle_mute ()
{
	if (!_session) {
		return;
	}
	set_rows_control (
	        *_session, selection->tracks, [] (VELMOR::Stripable& s) { return s.mute_control (); },
	        [] (VELMOR::MuteControl& mc) { return !mc.muted (); },
	        [this] (VELMOR::MuteControl& mc) { mc.start_touch (timepos_t (_session->audible_sample ())); }, true);
}

void
Editor::toggle_solo_isolate ()
{
	if (!_session) {
		return;
	}
	/* the first selected strip decides: isolated ones are let go, otherwise
	 * all of them are isolated */
	set_rows_control (
	        *_session, selection->tracks, [] (VELMOR::Stripable& s) { return s.solo_isolate_control (); },
	        [] (VELMOR::SoloIsolateControl& ic) { return ic.get_value () == 0.0; }, [] (VELMOR::SoloIsolateControl&) {}, false);
}

/* ---- soloing and playing the selection */

void
Editor::play_solo_selection (bool restart)
{
	if (!_session) {
		return;
	}
	/* a solo following a new selection (restart false) never starts a
	 * stopped transport: a click that selects must not start playback */
	auto roll = [this, restart] () {
		if (restart || _session->transport_rolling ()) {
			transition_to_rolling (true);
		}
	};
	if (!selection->tracks.empty ()) {
		VELMOR::StripableList sl = tracklist_to_stripables (selection->tracks);
		const bool have_range = !selection->time.empty () && selection->time.end_sample () > selection->time.start_sample ();
		_session->solo_selection (sl, true);
		if (have_range) {
			if (restart) {
				_session->request_bounded_roll (selection->time.start_sample (), selection->time.end_sample ());
			}
		} else {
			_session->request_cancel_play_range ();
			roll ();
		}
		return;
	}
	if (!selection->triggers.empty ()) {
		/* the first selected clip slot: its track alone, and the clip fired */
		std::shared_ptr<VELMOR::Track> s;
		std::shared_ptr<VELMOR::Trigger> t = selection->first_trigger (*_session, &s);
		if (t && s) {
			VELMOR::StripableList sl;
			sl.push_back (s);
			_session->solo_selection (sl, true);
			_session->request_cancel_play_range ();
			if (restart) {
				t->bang (1.0f);
			}
		}
		return;
	}
	if (!selection->regions.empty ()) {
		/* the tracks of the selected regions */
		TrackViewList rows;
		for (RegionView* rv : selection->regions) {
			TimeAxisView* tv = &rv->get_time_axis_view ();
			if (!rows.contains (tv)) {
				rows.push_back (tv);
			}
		}
		VELMOR::StripableList sl = tracklist_to_stripables (rows);
		_session->solo_selection (sl, true);
	}
	_session->request_cancel_play_range ();
	roll ();
}

/* ---- stepping through the strips */

void
Editor::select_next_stripable (bool routes_only)
{
	if (_session) {
		_session->selection ().select_next_stripable (false, routes_only);
	}
}

void
Editor::select_prev_stripable (bool routes_only)
{
	if (_session) {
		_session->selection ().select_prev_stripable (false, routes_only);
	}
}

/* ---- the actions */

void
Editor::register_track_command_actions ()
{
	Glib::RefPtr<Gtk::ActionGroup> g = _editor_actions;
	reg_sens (g, "center-playhead", _("Center Playhead"), sigc::mem_fun (*this, &Editor::center_playhead));
	reg_sens (g, "center-edit-cursor", _("Center Edit Point"), sigc::mem_fun (*this, &Editor::center_edit_point));
	reg_sens (g, "remove-last-capture", _("Remove Last Capture"), sigc::mem_fun (*this, &Editor::remove_last_capture));
	/* only tracks record: a selected bus alone leaves it greyed out */
	ActionManager::track_selection_sensitive_actions.push_back (
	        reg_sens (g, "track-record-enable-toggle", _("Toggle Record Enable"), sigc::mem_fun (*this, &Editor::toggle_record_enable)));
	reg_sens (g, "track-solo-toggle", _("Toggle Solo"), sigc::mem_fun (*this, &Editor::toggle_solo));
	reg_sens (g, "track-mute-toggle", _("Toggle Mute"), sigc::mem_fun (*this, &Editor::toggle_mute));
	reg_sens (g, "track-solo-isolate-toggle", _("Toggle Solo Isolate"), sigc::mem_fun (*this, &Editor::toggle_solo_isolate));
	reg_sens (g, "select-next-route", _("Select Next Track or Bus"), sigc::bind (sigc::mem_fun (*this, &Editor::select_next_stripable), true));
	reg_sens (g, "select-prev-route", _("Select Previous Track or Bus"), sigc::bind (sigc::mem_fun (*this, &Editor::select_prev_stripable), true));
	reg_sens (g, "select-next-stripable", _("Select Next Strip"), sigc::bind (sigc::mem_fun (*this, &Editor::select_next_stripable), false));
	reg_sens (g, "select-prev-stripable", _("Select Previous Strip"), sigc::bind (sigc::mem_fun (*this, &Editor::select_prev_stripable), false));
}

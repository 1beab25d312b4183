#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "zelt/compose.h"
#include "zelt/transmitter.h"
#include "zelt/memento_command.h"

#include "temporal/tempo_command.h"
#include "temporal/tempo_map.h"

#include "velmor/session/location.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"
#include "velmor/mixer/track.h"
#include "velmor/transport/transport_master.h"
#include "velmor/transport/transport_master_manager.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "windows/velmor_message_dialog.h"

#include "program/actions.h"
#include "app/ui/velmor_ui.h"
#include "program/actions.h"
#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/editor/editor_cursor.h"
#include "editing/dialogs/rhythm_ferret.h"
#include "editing/notes/midi_view.h"
#include "export/analysis_window.h"
#include "export/export_dialog.h"
#include "export/simple_export_dialog.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"

using namespace VELMOR;
using Temporal::timepos_t;
using ZELT::MementoCommand;
using ZELT::string_compose;

const double Editor::nudge_seconds = 5.0;

/* The actions that need a selected track, bus, route, VCA or stripable
 * follow what is selected. */
void
Editor::selection_changed ()
{
	size_t stripables = 0, tracks = 0, busses = 0, routes = 0;
	for (auto const& s : selected_stripables ()) {
		++stripables;
		if (std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (s)) {
			++routes;
			if (std::dynamic_pointer_cast<Track> (r)) {
				++tracks;
			} else {
				++busses;
			}
		}
	}
	const size_t vcas = stripables - routes;
	ActionManager::set_sensitive (ActionManager::stripable_selection_sensitive_actions, stripables != 0);
	ActionManager::set_sensitive (ActionManager::track_selection_sensitive_actions, tracks != 0);
	ActionManager::set_sensitive (ActionManager::bus_selection_sensitive_actions, busses != 0);
	ActionManager::set_sensitive (ActionManager::route_selection_sensitive_actions, routes != 0);
	ActionManager::set_sensitive (ActionManager::vca_selection_sensitive_actions, vcas != 0);
}

samplepos_t
Editor::edit_position (Editing::EditIgnoreOption ignore) const
{
	return _session ? const_cast<Editor*> (this)->_get_preferred_edit_position (ignore, false, false).samples () : 0;
}

void
Editor::locate (samplepos_t pos)
{
	_session->request_locate (std::max<samplepos_t> (0, pos), false, RollIfAppropriate, TRS_UI);
}

void
Editor::unavailable (std::string const& what) const
{
	ZELT::warning << string_compose (_("%1 is not available in this version."), what) << endmsg;
}

/* ---- transport */

void
Editor::escape ()
{
	if (_drags->active ()) {
		/* Escape ends a drag first, leaving everything as before it */
		_drags->abort ();
	} else if (_session) {
		midi_action (&MidiView::clear_note_selection);
		deselect_all ();
		if (_session->get_play_range ()) {
			_session->request_cancel_play_range ();
		}
		if (_session->solo_selection_active ()) {
			/* the solos the selection took over come back */
			StripableList none;
			_session->solo_selection (none, false);
		}
	}
	/* the keys go to the editor again, not to a clock or entry that had them */
	if (VELMOR_UI::theVelmorUI) {
		VELMOR_UI::theVelmorUI->reset_focus (&_contents);
	}
}

void
Editor::transition_to_rolling (bool forward)
{
	if (!_session) {
		return;
	}
	if (_session->config.get_external_sync () && TransportMasterManager::exists ()) {
		/* an outside transport master drives the transport */
		std::shared_ptr<TransportMaster> tm = TransportMasterManager::instance ().current ();
		if (tm && tm->type () != Engine) {
			return;
		}
	}
	if (_session->is_auditioning ()) {
		_session->cancel_audition ();
		return;
	}
	const double speed = _session->default_play_speed ();
	_session->request_transport_speed (forward ? speed : -speed, TRS_UI);
	_session->request_roll (TRS_UI);
}

void
Editor::play_selection ()
{
	timepos_t start, end;
	if (!_session || !get_selection_extents (start, end)) {
		return;
	}
	TimeRanges r;
	r.push_back (std::make_pair (start.samples (), end.samples ()));
	_session->request_play_range (&r, true);
}

samplepos_t
Editor::preroll_start (samplepos_t pos) const
{
	pos = std::max<samplepos_t> (0, pos);
	return std::max<samplepos_t> (0, pos - _session->preroll_samples (pos));
}

void
Editor::play_with_preroll ()
{
	if (!_session) {
		return;
	}
	timepos_t start, end;
	if (UIConfiguration::instance ().get_follow_edits () && get_selection_extents (start, end)) {
		/* the selection with its pre-roll, coming back to its start */
		TimeRanges r;
		r.push_back (std::make_pair (preroll_start (start.samples ()), end.samples ()));
		_session->request_play_range (&r, true);
		_session->set_requested_return_sample (start.samples ());
		return;
	}
	const samplepos_t pos = _playhead_cursor->current_sample ();
	_session->request_locate (preroll_start (pos), false, MustRoll, TRS_UI);
	_session->set_requested_return_sample (pos);
}

void
Editor::rec_with_preroll ()
{
	if (!_session) {
		return;
	}
	/* the pre-roll is heard, the take starts at the playhead */
	const samplepos_t pos = _playhead_cursor->current_sample ();
	_session->request_preroll_record_trim (pos, _session->preroll_samples (pos));
}

void
Editor::rec_with_count_in ()
{
	if (!_session) {
		return;
	}
	_session->maybe_enable_record ();
	_session->request_count_in_record ();
}

/* ---- marks and ranges */

void
Editor::goto_nth_marker (int n)
{
	if (!_session || n < 0 || !_session->locations ()) {
		return;
	}
	Locations::LocationList ll = _session->locations ()->list_copy ();
	ll.sort ([] (Location const* a, Location const* b) { return a->start () < b->start (); });
	for (Location* l : ll) {
		if ((l->flags () & (Location::IsMark | Location::IsHidden | Location::IsSessionRange)) != Location::IsMark) {
			continue;
		}
		if (n == 0) {
			locate (l->start_sample ());
			return;
		}
		--n;
	}
}

void
Editor::jump_to_loop_marker (bool start)
{
	if (!_session || !_session->locations ()) {
		return;
	}
	if (Location* loop = _session->locations ()->auto_loop_location ()) {
		locate (start ? loop->start_sample () : loop->end_sample ());
	}
}

void
Editor::jump_forward_to_mark_flagged (Location::Flags whitelist, Location::Flags blacklist, Location::Flags equalist)
{
	if (!_session || !_session->locations ()) {
		return;
	}
	const timepos_t here (_session->transport_sample () + 1);
	const timepos_t pos = _session->locations ()->first_mark_after_flagged (here, true, whitelist, blacklist, equalist);
	if (pos == timepos_t::max (pos.time_domain ())) {
		return;
	}
	locate (pos.samples ());
}

void
Editor::jump_backward_to_mark_flagged (Location::Flags whitelist, Location::Flags blacklist, Location::Flags equalist)
{
	if (!_session || !_session->locations ()) {
		return;
	}
	Locations* locs = _session->locations ();
	const samplepos_t here = _session->audible_sample ();
	timepos_t pos = locs->first_mark_before_flagged (timepos_t (here), true, whitelist, blacklist, equalist);
	if (pos == timepos_t::max (pos.time_domain ())) {
		return;
	}
	/* while rolling, a mark the playhead has only just passed would be
	 * found again and again: go to the one before it */
	if (_session->transport_rolling () && here - pos.samples () < _session->sample_rate () / 2) {
		const timepos_t prior = locs->first_mark_before_flagged (pos, false);
		if (prior == timepos_t::max (prior.time_domain ())) {
			return;
		}
		pos = prior;
	}
	locate (pos.samples ());
}

void
Editor::add_location_from_playhead_cursor ()
{
	if (_session) {
		add_location_mark_with_flag (timepos_t (_session->audible_sample ()), Location::IsMark, 0);
	}
}

void
Editor::add_section_from_playhead ()
{
	if (_session) {
		add_location_mark_with_flag (timepos_t (_session->audible_sample ()), Location::Flags (Location::IsMark | Location::IsSection), 0);
	}
}

void
Editor::set_mark ()
{
	if (!_session || !_session->locations ()) {
		return;
	}
	/* scripting's quick mark: named if asked; like every edit, one undo step */
	const timepos_t where (_session->audible_sample ());
	std::string name;
	_session->locations ()->next_available_name (name, _("mark"));
	if (!choose_new_marker_name (name, false)) {
		return;
	}
	locations_command (_("add marker"), [this, where, name] () {
		_session->locations ()->add (new Location (*_session, where, where, name, Location::IsMark), true);
	});
}

bool
Editor::do_remove_location_at_playhead_cursor ()
{
	if (!_session || !_session->locations ()) {
		return false;
	}
	Locations* locs = _session->locations ();
	const timepos_t where (_session->audible_sample ());
	bool removed = false;
	locations_command (_("remove marker"), [locs, where, &removed] () {
		/* every mark on this very sample; ranges that start here stay */
		Locations::LocationList found;
		locs->find_all_between (where, where + Temporal::timecnt_t (1), found, Location::Flags (0));
		for (Location* l : found) {
			if (l->is_mark ()) {
				locs->remove (l);
				removed = true;
			}
		}
	});
	return removed;
}

void
Editor::remove_location_at_playhead_cursor ()
{
	do_remove_location_at_playhead_cursor ();
}

void
Editor::toggle_location_at_playhead_cursor ()
{
	if (!do_remove_location_at_playhead_cursor ()) {
		add_location_from_playhead_cursor ();
	}
}

void
Editor::set_session_extents_from_playhead (bool start)
{
	if (!_session || !_session->locations ()) {
		return;
	}
	const timepos_t where (_session->audible_sample ());
	if (Location* loc = _session->locations ()->session_range_location ()) {
		XMLNode& before = loc->get_state ();
		/* the session refuses a range that ends before it starts */
		if (start) {
			_session->set_session_extents (where, loc->end ());
		} else {
			_session->set_session_extents (loc->start (), where);
		}
		XMLNode& after = loc->get_state ();
		if (before == after) {
			delete &before;
			delete &after;
		} else {
			_session->begin_reversible_command (start ? _("Set session start") : _("Set session end"));
			_session->add_command (new MementoCommand<Location> (*loc, &before, &after));
			_session->commit_reversible_command ();
		}
	} else if (start) {
		/* a first session range: three minutes from here (undone as any edit) */
		locations_command (_("Set session start"), [this, where] () {
			_session->set_session_extents (where, where + Temporal::timecnt_t ((samplepos_t) (180 * _session->sample_rate ())));
		});
	} else {
		locations_command (_("Set session end"), [this, where] () { _session->set_session_extents (timepos_t (), where); });
	}
	_session->set_session_range_is_free (false);
}

void
Editor::set_session_start_from_playhead ()
{
	set_session_extents_from_playhead (true);
}

void
Editor::set_session_end_from_playhead ()
{
	set_session_extents_from_playhead (false);
}

void
Editor::add_tempo_from_playhead_cursor ()
{
	if (_session) {
		mouse_add_new_tempo_event (timepos_t (_session->audible_sample ()));
	}
}

void
Editor::add_meter_from_playhead_cursor ()
{
	if (_session) {
		mouse_add_new_meter_event (timepos_t (_session->audible_sample ()));
	}
}

void
Editor::unhide_markers ()
{
	/* showing a location rebuilds its markers: walk a copy */
	std::vector<Location*> shown;
	for (auto const& p : _location_markers) {
		shown.push_back (p.first);
	}
	for (Location* l : shown) {
		if (l->is_hidden () && l->is_mark ()) {
			l->set_hidden (false, this);
		}
	}
}

void
Editor::unhide_ranges ()
{
	/* showing a location rebuilds its markers: walk a copy */
	std::vector<Location*> shown;
	for (auto const& p : _location_markers) {
		shown.push_back (p.first);
	}
	for (Location* l : shown) {
		if (l->is_hidden () && l->is_range_marker ()) {
			l->set_hidden (false, this);
		}
	}
}

/* ---- nudges and grid */

/* To the next or previous line of the grid the editor shows, or without
 * a grid by a tenth of the page; the view follows a playhead that leaves
 * the page's last (first) tenth. */

void
Editor::playhead_forward_to_grid ()
{
	if (!_session) {
		return;
	}
	samplepos_t pos = _playhead_cursor->current_sample ();
	if (grid_type () != Editing::GridTypeNone) {
		pos = snap_to_grid (timepos_t (pos), Temporal::RoundUpAlways, SnapToGrid_Scaled).samples ();
	} else {
		pos += (samplepos_t) std::floor (current_page_samples () / 10.0);
	}
	_session->request_locate (pos, false, RollIfAppropriate, TRS_UI);
	const double page = current_page_samples ();
	if (pos > _leftmost_sample + 0.9 * page) {
		reset_x_origin ((samplepos_t) std::llrint (pos - 0.9 * page));
	}
}

void
Editor::playhead_backward_to_grid ()
{
	if (!_session) {
		return;
	}
	const samplepos_t here = _playhead_cursor->current_sample ();
	samplepos_t pos = here;
	if (grid_type () != Editing::GridTypeNone) {
		if (here == 0) {
			return;
		}
		pos = snap_to_grid (timepos_t (here), Temporal::RoundDownAlways, SnapToGrid_Scaled).samples ();
		if (_session->transport_rolling () && here - pos < _session->sample_rate () / 2 && pos > 0) {
			/* pressed again while playing: not back to the line just passed */
			pos = snap_to_grid (timepos_t (pos), Temporal::RoundDownAlways, SnapToGrid_Scaled).samples ();
		}
		pos = std::max<samplepos_t> (0, pos);
	} else {
		const samplepos_t step = (samplepos_t) std::floor (current_page_samples () / 10.0);
		pos = step >= here ? 0 : here - step;
	}
	_session->request_locate (pos, false, RollIfAppropriate, TRS_UI);
	const double page = current_page_samples ();
	if (pos < _leftmost_sample + 0.1 * page) {
		reset_x_origin (std::max<samplepos_t> (0, (samplepos_t) std::llrint (pos - 0.1 * page)));
	}
}

/* ---- selection */

/* a row the user sees, or will see once the rows are laid out */
static bool
shown_row (TimeAxisView* tv)
{
	std::shared_ptr<Stripable> s = tv->stripable ();
	std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (s);
	return tv->marked_for_display () && s && !s->is_hidden () && !(r && r->is_private_route ());
}

StripableList
Editor::selected_stripables () const
{
	StripableList sl;
	if (!_session) {
		return sl;
	}
	/* the engine's selection (it is what the rows follow), in the order
	 * of the rows */
	CoreSelection::StripableAutomationControls sac;
	_session->selection ().get_stripables (sac);
	for (TimeAxisView* tv : track_views) {
		std::shared_ptr<Stripable> s = tv->stripable ();
		if (s && std::any_of (sac.begin (), sac.end (), [&s] (CoreSelection::StripableAutomationControl const& c) { return c.stripable == s && !c.controllable; })) {
			sl.push_back (s);
		}
	}
	return sl;
}

PublicEditor::TimeRanges const&
Editor::time_selection () const
{
	_time_selection_cache.clear ();
	for (auto const& r : selection->time) {
		_time_selection_cache.push_back (std::make_pair (r.start ().samples (), r.end ().samples ()));
	}
	return _time_selection_cache;
}

void
Editor::deselect_all ()
{
	/* a step of its own, so that selection undo brings the selection back */
	begin_reversible_selection_op (X_("Deselect All"));
	selection->clear ();
	selection_changed ();
	commit_reversible_selection_op ();
}

timepos_t
Editor::keyboard_edit_position (Editing::EditIgnoreOption ignore)
{
	/* while rolling with the edit point at the playhead: where it is heard */
	if (_edit_point == Editing::EditAtPlayhead && _session && _session->transport_rolling ()) {
		return timepos_t (_session->audible_sample ());
	}
	return _get_preferred_edit_position (ignore, false, false);
}

void
Editor::keyboard_selection_begin (Editing::EditIgnoreOption ignore)
{
	if (!_session) {
		return;
	}
	const timepos_t start = keyboard_edit_position (ignore);
	timepos_t end = selection->time.end_time ();
	if (selection->time.empty () || start > end) {
		/* nothing to end at yet: open-ended, four hours on */
		end = start + Temporal::timecnt_t ((samplepos_t) (_session->sample_rate () * 14400));
	}
	if (selection->tracks.empty ()) {
		select_all_visible_lanes ();
	}
	selection->set (start, end);
	if (_session->get_play_range ()) {
		_session->request_cancel_play_range ();
	}
}

void
Editor::keyboard_selection_finish (bool, Editing::EditIgnoreOption ignore)
{
	if (!_session) {
		return;
	}
	timepos_t start = selection->time.start_time ();
	timepos_t end = keyboard_edit_position (ignore);
	snap_to (start, Temporal::RoundNearest, SnapToAny_Visual, false);
	if (_edit_point == Editing::EditAtPlayhead && selection->tracks.empty ()) {
		select_all_tracks ();
	}
	if (end < start) {
		/* finished before where it began: the range between the two */
		std::swap (start, end);
	}
	selection->set (start, end);
	if (_session->get_play_range ()) {
		_session->request_cancel_play_range ();
	}
}

void
Editor::loop_location_changed (Location* loop)
{
	for (char const* n : { "jump-to-loop-start", "jump-to-loop-end" }) {
		if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action (X_("Common"), n, false)) {
			a->set_sensitive (loop != 0);
		}
	}
}

void
Editor::set_range_end_from_edit_point (bool punch, bool start)
{
	if (!_session || !_session->locations ()) {
		return;
	}
	/* an end not yet there stays open: the timeline's start or its end */
	timepos_t s;
	timepos_t e = timepos_t::max (Temporal::AudioTime);
	if (Location* loc = punch ? transport_punch_location () : transport_loop_location ()) {
		if (start) {
			e = loc->end ();
		} else {
			s = loc->start ();
		}
	}
	/* while rolling with the edit point at the playhead: where it is heard */
	const timepos_t where = (_edit_point == Editing::EditAtPlayhead && _session->transport_rolling ())
	                          ? timepos_t (_session->audible_sample ())
	                          : _get_preferred_edit_position (Editing::EDIT_IGNORE_NONE, false, false);
	if (start) {
		s = where;
		if (s > e) {
			e = timepos_t::max (Temporal::AudioTime);
		}
	} else {
		e = where;
	}
	const char* undo = punch ? (start ? N_("set punch start from EP") : N_("set punch end from EP"))
	                         : (start ? N_("set loop start from EP") : N_("set loop end from EP"));
	if (punch) {
		set_punch_range (s, e, _(undo));
	} else {
		set_loop_range (s, e, _(undo));
	}
}

Location*
Editor::transport_punch_location ()
{
	return _session && _session->locations () ? _session->locations ()->auto_punch_location () : 0;
}

void
Editor::set_punch_range (timepos_t const& start, timepos_t const& end, std::string const& cmd)
{
	if (!_session || !_session->locations ()) {
		return;
	}
	set_transport_range (transport_punch_location (), start, end, cmd, _("Punch"), Location::IsAutoPunch);
}

void
Editor::set_loop_range (timepos_t const& start, timepos_t const& end, std::string const& cmd)
{
	/* the loop being recorded stays as it is */
	if (!_session || !_session->locations () || (_session->get_play_loop () && _session->actively_recording ())) {
		return;
	}
	set_transport_range (_session->locations ()->auto_loop_location (), start, end, cmd, _("Loop"), Location::IsAutoLoop);
}

/* moves the session's loop or punch range (loc), or makes it as a new
 * location with this name and flag when there is none yet */
void
Editor::set_transport_range (Location* loc, timepos_t const& start, timepos_t const& end, std::string const& cmd,
                             std::string const& name, Location::Flags flag)
{
	Locations* locs = _session->locations ();
	if (loc && flag == Location::IsAutoLoop && loc->start () == start && loc->end () == end) {
		/* the loop as it is: no undo step either (setting the punch range
		 * is a step even when it stays the same) */
		return;
	}
	if (loc) {
		XMLNode& before = loc->get_state ();
		if (loc->set (start, end) != 0) {
			/* refused (a range that ends before it starts): no step */
			delete &before;
			return;
		}
		/* a hidden range comes back into view when it is set */
		loc->set_hidden (false, this);
		_session->begin_reversible_command (cmd);
		XMLNode& after = loc->get_state ();
		_session->add_command (new MementoCommand<Location> (*loc, &before, &after));
	} else {
		_session->begin_reversible_command (cmd);
		XMLNode& before = locs->get_state ();
		locs->add (new Location (*_session, start, end, name, flag));
		XMLNode& after = locs->get_state ();
		_session->add_command (new MementoCommand<Locations> (*locs, &before, &after));
	}
	_session->commit_reversible_command ();
}

void Editor::set_punch_start_from_edit_point () { set_range_end_from_edit_point (true, true); }
void Editor::set_punch_end_from_edit_point () { set_range_end_from_edit_point (true, false); }
void Editor::set_loop_start_from_edit_point () { set_range_end_from_edit_point (false, true); }
void Editor::set_loop_end_from_edit_point () { set_range_end_from_edit_point (false, false); }

/* ---- import, export and clean-up: their dialogs are separate windows */

void
Editor::stem_export ()
{
	if (_session) {
		StemExportDialog d (*this);
		d.set_session (_session);
		const bool was = _stem_export_running;
		_stem_export_running = true;
		d.run ();
		_stem_export_running = was;
	}
}

void
Editor::quick_export ()
{
	if (_session) {
		SimpleExportDialog d (*this, false);
		d.set_session (_session);
		d.run ();
	}
}

void
Editor::export_audio ()
{
	if (_session) {
		ExportDialog d (*this, _("Export"));
		d.set_session (_session);
		d.run ();
	}
}

void
Editor::surround_export ()
{
	if (_session && _session->zephal_export_barrier ()) {
		SimpleExportDialog d (*this, true);
		d.set_session (_session);
		d.run ();
	}
}


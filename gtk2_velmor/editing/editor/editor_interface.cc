/* What other windows, scripts and control surfaces reach through the editor
 * interface: lookups of rows and region views, the group-wide playlist
 * commands, named actions, the row under the mouse, the window title and
 * what the editor's own window puts back each time it is shown, the
 * remove-last-capture sensitivity and the control surfaces' commands (zoom,
 * undo and redo, scrolling the playhead, closing the current dialog). */

#include <algorithm>
#include <iostream>
#include <limits>

#include <gdkmm/window.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/window.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>

#include "velmor/media/playlist.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/mixer/route_group.h"
#include "velmor/session/session.h"
#include "velmorcp/control_protocol.h"

#include "canvas/canvas.h"
#include "widgets/fastmeter.h"
#include "zedor2ezu/actions.h"
#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/window_title.h"

#include "app/ui/velmor_ui.h"
#include "app/shell/shell_pages.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/automation/control_point.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "editing/editor/editor_cursor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"
#include "mixer/window/mixer_strip.h"
#include "mixer/window/mixer_ui.h"
#include "plugins/processors/processor_window_proxy.h"
#include "plugins/windows/plugin_ui.h"
#include "scripting/luainstance.h"
#include "program/session_names.h"

using namespace VELMOR;
using Temporal::timepos_t;

// Gives 0 while no playhead cursor exists, so callers can't tell that case from a playhead
// standing at the very start.
samplepos_t
Editor::playhead_cursor_sample () const
{
	return _playhead_cursor ? _playhead_cursor->current_sample () : 0;
}

/* ---- playlists of a track's group */

void
Editor::clear_grouped_playlists (RouteUI* basis)
{
	// Both the starting row and a session are needed before the undo step is opened, so an early
	// return can't leave a reversible command begun and never committed.
	if (!basis || !_session) {
		return;
	}
	begin_reversible_command (_("clear playlists"));
	// The whole group is cleared between one begin and one commit, so a single undo brings back
	// the playlists of all the rows it reached.
	mapover_grouped_routes ([] (RouteUI& r) { r.clear_playlist (); }, basis, Properties::group_select.property_id);
	commit_reversible_command ();
}

void
Editor::new_playlists_for_grouped_tracks (RouteUI* basis, bool copy)
{
	if (!basis || !_session) {
		return;
	}
	// Works in two passes: the group is first gathered as a set of rows, then
	// new_playlists_for_rows asks the predicate about each row it considers. The set lives on this
	// stack frame and the predicate holds it by reference, so the predicate must not be kept
	// beyond the call.
	std::set<RouteUI*> chosen;
	mapover_grouped_routes ([&chosen] (RouteUI& r) { chosen.insert (&r); }, basis, Properties::group_select.property_id);
	new_playlists_for_rows (copy ? _("Copy Playlist for this track/group") : _("New Playlist for this track/group"), copy,
	                        [&chosen] (RouteTimeAxisView& r) { return chosen.count (&r) > 0; });
}

/* ---- rows */

void
Editor::show_track_in_display (TimeAxisView* tv, bool scroll_to_it)
{
	if (!tv) {
		return;
	}
	/* a track's, bus's or VCA's own state (its presentation or, for a
	 * mix bus, its editor flag); a lane is only scrolled to */
	if (dynamic_cast<StripableTimeAxisView*> (tv) && tv->set_marked_for_display (true)) {
		// Reached only when the row is a strip's own and setting the mark reports true; in other
		// cases no redisplay is queued from here.
		queue_redisplay_track_views ();
	}
	if (scroll_to_it) {
		ensure_time_axis_view_is_visible (*tv, false);
	}
}

void
Editor::maximise_editing_space ()
{
	if (VELMOR_UI::theVelmorUI) {
		VELMOR_UI::theVelmorUI->maximise_editing_space ();
	}
}

void
Editor::restore_editing_space ()
{
	if (VELMOR_UI::theVelmorUI) {
		VELMOR_UI::theVelmorUI->restore_editing_space ();
	}
}

void
Editor::start_updating_meters ()
{
	// Without a mapped window or a session the rows are left alone, but the running flag is still
	// set below, so the flag alone doesn't prove that any meter was reset.
	if (_contents.get_mapped () && _session) {
		for (TimeAxisView* tv : track_views) {
			RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
			if (!rtv || !rtv->level_meter ()) {
				continue;
			}
			/* a meter that starts again starts from silence */
			rtv->level_meter ()->clear_meters ();
			rtv->reset_meter ();
		}
	}
	_meters_running = true;
}

void
Editor::stop_updating_meters ()
{
	// The flag drops even when the window is unmapped or no session is open; hiding the meters is
	// the part that depends on both.
	_meters_running = false;
	if (_contents.get_mapped () && _session) {
		for (TimeAxisView* tv : track_views) {
			if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv)) {
				rtv->hide_meter ();
			}
		}
	}
}

void
Editor::toggle_meter_updating ()
{
	// Changing meters touches row after row, so it is done inside a track list suspension. Enter
	// and leave must stay paired, and the canvas is allocated again only after leaving.
	enter_track_list_suspension ();
	if (UIConfiguration::instance ().get_show_track_meters ()) {
		start_updating_meters ();
	} else {
		stop_updating_meters ();
	}
	leave_track_list_suspension ();
	/* the headers are narrower or wider now (a canvas not laid out yet
	 * has no allocation of its own to go by) */
	if (_track_canvas->get_realized ()) {
		Gtk::Allocation a = _track_canvas->get_allocation ();
		canvas_allocate (a);
	}
}

void
Editor::foreach_time_axis_view (sigc::slot<void, TimeAxisView&> sl)
{
	if (sl.empty ()) {
		return;
	}
	/* a copy: the slot may add or remove rows */
	TrackViewList rows (track_views);
	for (TimeAxisView* tv : rows) {
		sl (*tv);
	}
}

RegionView*
Editor::regionview_from_region (std::shared_ptr<Region> r) const
{
	if (!r) {
		return 0;
	}
	// A region may have several views; the first one found stands for them all, and null means
	// that none was found.
	std::vector<RegionView*> views;
	get_regionview_corresponding_to (r, views);
	return views.empty () ? 0 : views.front ();
}

RouteTimeAxisView*
Editor::rtav_from_route (std::shared_ptr<Route> r) const
{
	if (!r) {
		return 0;
	}
	for (TimeAxisView* tv : track_views) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		// Compares the shared pointers themselves, so only a row holding this very route object
		// matches. Rows that aren't route rows fail the cast and are passed over.
		if (rtv && rtv->route () == r) {
			return rtv;
		}
	}
	return 0;
}

void
Editor::get_regions_after (RegionSelection& rs, timepos_t const& where, TrackViewList const& rows) const
{
	// An empty list of rows means every row, not none, so a caller whose own filter leaves nothing
	// over must not pass the empty result on.
	TrackViewList const& searched = rows.empty () ? track_views : rows;
	// The open end is taken in the time domain of the starting position, so both bounds handed to
	// the playlist are of the same kind.
	const timepos_t end = timepos_t::max (where.time_domain ());
	for (TimeAxisView* tv : searched) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (!rtv || !rtv->is_track () || !rtv->view ()) {
			continue;
		}
		std::shared_ptr<Playlist> pl = rtv->playlist ();
		if (!pl) {
			continue;
		}
		std::shared_ptr<RegionList> touched = pl->regions_touched (where, end);
		for (std::shared_ptr<Region> const& r : *touched) {
			// The playlist works with regions and the selection with views; a region this row has
			// no view for is left out silently.
			if (RegionView* rv = rtv->view ()->find_view (r)) {
				rs.add (rv);
			}
		}
	}
}

void
Editor::set_entered_track (TimeAxisView* tv)
{
	// Moving within one row does nothing, so entered and exited come in pairs. While the old row's
	// exited() runs, _entered_track still names that row; by the time the new row's entered() runs
	// it names the new one. Null leaves the old row without entering another.
	if (tv == _entered_track) {
		return;
	}
	if (_entered_track) {
		_entered_track->exited ();
	}
	_entered_track = tv;
	if (tv) {
		tv->entered ();
	}
}

// Finds the lowest and highest order among the visible route rows. With none visible, low stays at
// the largest int and high at 0, so low > high is the sign of an empty range and callers should
// test for it before looping.
void
Editor::visible_order_range (int* low, int* high) const
{
	*low = std::numeric_limits<int>::max ();
	*high = 0;
	for (TimeAxisView* tv : track_views) {
		if (dynamic_cast<RouteTimeAxisView*> (tv) && !tv->hidden ()) {
			*low = std::min (*low, tv->order ());
			*high = std::max (*high, tv->order ());
		}
	}
}

/* ---- named actions and the pointer */

void
Editor::access_action (std::string const& group, std::string const& name)
{
	if (!_session) {
		return;
	}
	// A missing action is reported on stderr and goes no further, so a script or control surface
	// naming an unknown action can't unwind through the caller.
	try {
		Glib::RefPtr<Gtk::Action> act = ActionManager::get_action (group, name, true);
		if (act) {
			act->activate ();
		}
	} catch (ActionManager::MissingActionException const& e) {
		std::cerr << "MissingActionException:" << e.what () << std::endl;
	}
}

void
Editor::set_toggleaction (std::string const& group, std::string const& name, bool state)
{
	ActionManager::set_toggleaction_state (group, name, state);
}

void
Editor::get_pointer_position (double& x, double& y) const
{
	// Both results are set before the early return, so a canvas without a window yet yields 0, 0
	// instead of leaving the caller's variables unset.
	x = 0;
	y = 0;
	VelmorCanvas::GtkCanvas* c = get_canvas ();
	if (!c || !c->get_window ()) {
		return;
	}
	int px, py;
	c->get_pointer (px, py);
	// The pointer arrives in window pixels; the conversion turns it into canvas coordinates, which
	// is what the caller receives.
	const VelmorCanvas::Duple d = c->window_to_canvas (VelmorCanvas::Duple (px, py));
	x = d.x;
	y = d.y;
}

void
Editor::trigger_script (int slot)
{
	if (LuaInstance* lua = LuaInstance::instance ()) {
		lua->call_action (slot);
	}
}

bool
Editor::trigger_script_by_name (std::string const& name, std::string const& argument)
{
	LuaInstance* lua = LuaInstance::instance ();
	return lua && lua->call_named_action (name, argument);
}

void
Editor::focus_on_clock ()
{
	if (VELMOR_UI::theVelmorUI) {
		VELMOR_UI::theVelmorUI->focus_on_clock ();
	}
}

/* ---- the window title */

void
Editor::update_title ()
{
	if (!VELMOR_UI::theVelmorUI) {
		return;
	}
	ShellPage* page = VELMOR_UI::theVelmorUI->editor_tab ();
	Gtk::Window* own = page ? page->get (false) : 0;
	if (!own) {
		return;
	}
	/* (without a session: the window and the program alone) */
	own->set_title (session_window_title (_session, S_("Window|Editor")));
}

void
Editor::own_window_shown ()
{
	// The row heights are all reset within one suspension. There is no return between enter and
	// leave, and one added here would leave the track list suspended.
	enter_track_list_suspension ();
	apply_overview_visibility ();
	/* the toolbar's choices come and go as the toolbar's layout finds room
	 * and as "show-zoom-tools" says */
	toolbar_hbox.queue_resize ();
	for (TimeAxisView* tv : track_views) {
		tv->reset_height ();
	}
	if (_editor_mixer_strip) {
		_editor_mixer_strip->sync_rui_visibility ();
	}
	leave_track_list_suspension ();
}

/* ---- routes and captures */

void
Editor::add_instrument_routes (std::list<std::shared_ptr<Route>> const& rl)
{
	for (std::shared_ptr<Route> const& r : rl) {
		if (std::shared_ptr<MidiTrack> mt = std::dynamic_pointer_cast<MidiTrack> (r)) {
			/* the first of the batch only */
			maybe_show_instrument_plugin (mt);
			return;
		}
	}
}

void
Editor::capture_sources_changed (bool cleanup)
{
	Glib::RefPtr<Gtk::Action> act = ActionManager::get_action (X_("Editor"), X_("remove-last-capture"), false);
	if (!act) {
		return;
	}
	// The command is offered only with a session that has capture sources to remove, while it
	// isn't recording, and not when the change being reported is a cleanup. The session is tested
	// first because the later terms use it.
	act->set_sensitive (_session && _session->have_last_capture_sources () && !_session->actively_recording () && !cleanup);
}

void
Editor::maybe_show_instrument_plugin (std::shared_ptr<MidiTrack> mt)
{
	if (!mt || !UIConfiguration::instance ().get_open_gui_after_creating_instrument_track ()) {
		return;
	}
	/* the mixer makes the track's strip, and with it the window's proxy,
	 * when it hears of the track too: the window is shown after that */
	Glib::signal_idle ().connect_once (sigc::bind (sigc::mem_fun (*this, &Editor::show_instrument_window), std::weak_ptr<MidiTrack> (mt)));
}

void
Editor::show_instrument_window (std::weak_ptr<MidiTrack> wmt)
{
	// The idle callback holds only a weak pointer, so waiting for it doesn't keep the track alive.
	// If the track has gone, or its instrument isn't a plugin insert, nothing is shown.
	std::shared_ptr<MidiTrack> t = wmt.lock ();
	std::shared_ptr<PluginInsert> instrument = t ? std::dynamic_pointer_cast<PluginInsert> (t->the_instrument ()) : std::shared_ptr<PluginInsert> ();
	if (!instrument) {
		return;
	}
	/* the window's proxy is made with the track's mixer strip: the mixer,
	 * not shown yet, makes its strips when asked for */
	Mixer_UI::instance ();
	ProcessorWindowProxy* wp = ProcessorWindowProxy::find (instrument);
	if (!wp) {
		return;
	}
	/* its own editor where it has one, else the generic controls */
	wp->set_custom_ui_mode (instrument->plugin () && PluginUIWindow::has_editor (instrument->plugin ()));
	wp->show_the_right_window ();
	/* over the editor's window, not lost behind it */
	Gtk::Window* top = dynamic_cast<Gtk::Window*> (contents ().get_toplevel ());
	// GTK's get_toplevel() returns the topmost ancestor even when that isn't a window, so the
	// result counts only if it is a real toplevel.
	if (top && top->get_is_toplevel ()) {
		wp->set_transient_for (*top);
	}
}

/* ---- step entry, hidden regions, the point menu */

void
Editor::start_step_editing ()
{
	// Dropping the earlier timer first keeps one poll running however often step editing is
	// started. The new one fires about every 20 ms, some 50 times a second, until
	// stop_step_editing disconnects it.
	_step_edit_timer.disconnect ();
	_step_edit_timer = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &Editor::check_step_edit), 20);
}

void
Editor::stop_step_editing ()
{
	_step_edit_timer.disconnect ();
}

bool
Editor::check_step_edit ()
{
	TrackViewList rows (track_views);
	for (TimeAxisView* tv : rows) {
		if (MidiTimeAxisView* mtv = dynamic_cast<MidiTimeAxisView*> (tv)) {
			mtv->check_step_edit ();
		}
	}
	// True keeps the timeout alive; returning false would end the polling after one round.
	return true;
}

void
Editor::hide_a_region (std::shared_ptr<Region> r)
{
	if (r) {
		r->set_hidden (true);
	}
}

void
Editor::show_a_region (std::shared_ptr<Region> r)
{
	if (r) {
		r->set_hidden (false);
	}
}

bool
Editor::can_remove_control_point (VelmorCanvas::Item* item)
{
	// The item's data is an untyped pointer, so the cast relies on "control_point" being set to
	// nothing but a ControlPoint. An item without that data gives null and so can't be removed.
	ControlPoint* cp = item ? static_cast<ControlPoint*> (item->get_data ("control_point")) : 0;
	return cp && can_remove_control_point (*cp);
}

Gtk::MenuItem*
Editor::action_menu_item (std::string const& name)
{
	// Null comes back when the action group isn't there or doesn't know the name, so callers must
	// check before adding the item to a menu.
	Glib::RefPtr<Gtk::Action> act = editing_group ? editing_group->get_action (name) : Glib::RefPtr<Gtk::Action> ();
	if (!act) {
		return 0;
	}
	Gtk::MenuItem* item = act->create_menu_item ();
	item->show ();
	return item;
}

void
Editor::popup_control_point_context_menu (VelmorCanvas::Item* item, GdkEvent* ev)
{
	if (!item || !ev) {
		return;
	}
	if (!_point_menu) {
		_point_menu.reset (new Gtk::Menu);
		_point_menu->set_name ("VelmorContextMenu");
	}
	for (Gtk::Widget* w : _point_menu->get_children ()) {
		_point_menu->remove (*w);
		delete w;
	}
	Gtk::MenuItem* edit = Gtk::manage (new Gtk::MenuItem (_("Edit...")));
	edit->signal_activate ().connect ([this, item] () { edit_control_point (item); });
	_point_menu->append (*edit);
	Gtk::MenuItem* del = Gtk::manage (new Gtk::MenuItem (_("Delete")));
	del->signal_activate ().connect ([this, item] () { remove_control_point (item); });
	// Worked out anew at each opening, because whether the point may go can have changed since the
	// menu was last up.
	del->set_sensitive (can_remove_control_point (item));
	_point_menu->append (*del);
	_point_menu->show_all ();
	// The event is read as a button event, so this must be called with a button press or release
	// and not with a key or motion event.
	_point_menu->popup (ev->button.button, ev->button.time);
}

/* ---- control surfaces */

void
Editor::control_scroll (float fraction)
{
	if (!_session) {
		return;
	}
	const double page = (double) current_page_samples ();
	const float step = (float) page * fraction;
	// A negative target means that no scroll is under way. The first move of a burst starts from
	// the transport; later ones build on the target, since the transport itself doesn't move until
	// the locate. With a page of 48000 samples and a fraction of 0.25, a target of 96000 becomes
	// 108000.
	if (_control_scroll_target < 0) {
		_control_scroll_target = _session->transport_sample ();
		/* the playhead follows the surface, not the transport, until the locate */
		_dragging_playhead = true;
	}
	const samplepos_t largest = std::numeric_limits<samplepos_t>::max ();
	// A step back that would pass the start stops at 0: from 10000 with a step of -12000, 10000 <=
	// 12000 holds. The forward test subtracts from the largest position instead of adding to the
	// target, so the check itself can't overflow; near that limit the target is put two pages
	// short of it.
	if (fraction < 0 && _control_scroll_target <= (samplepos_t) std::fabs (step)) {
		_control_scroll_target = 0;
	} else if (fraction > 0 && (double) (largest - _control_scroll_target) < step) {
		_control_scroll_target = largest - (samplepos_t) (2 * page);
	} else {
		_control_scroll_target += (samplepos_t) step;
	}
	_playhead_cursor->set_position (_control_scroll_target);
	UpdateTransportClocks (_control_scroll_target);

	// Centres the view on the target: 108000 with a page of 48000 puts the left edge at 84000.
	// Within the first half page the edge stays at 0, as the origin can't be negative.
	const samplepos_t half_page = (samplepos_t) page / 2;
	reset_x_origin (_control_scroll_target > half_page ? _control_scroll_target - half_page : 0);

	/* a burst of moves makes one locate */
	_control_scroll_connection.disconnect ();
	// Each move drops the pending timer and starts another, so the locate happens once the surface
	// has been still for 250 ms.
	_control_scroll_connection = Glib::signal_timeout ().connect (
	        sigc::bind (sigc::mem_fun (*this, &Editor::deferred_control_scroll), _control_scroll_target), 250);
}

bool
Editor::deferred_control_scroll (samplepos_t)
{
	if (_session && _control_scroll_target >= 0) {
		_session->request_locate (_control_scroll_target, false, VELMOR::RollIfAppropriate, VELMOR::TRS_UI);
	}
	// The scroll state is cleared even if the session has gone meanwhile, so the next burst starts
	// afresh and the playhead follows the transport again. Returning false makes the timeout fire
	// once.
	_control_scroll_target = -1;
	_dragging_playhead = false;
	return false;
}

void
Editor::connect_control_surface_commands ()
{
	// The loop belongs to the thread that calls this and is handed to every connection below, so
	// call it from the GUI thread: the handlers touch widgets and editor state.
	ZELT::EventLoop* gui = ZELT::EventLoop::get_event_loop_for_thread ();
	ControlProtocol::ZoomToSession.connect (_editor_connections, ZELT::invalidator (*this), [this] () { temporal_zoom_session (); }, gui);
	// The flag of temporal_zoom_step is true for zooming out.
	ControlProtocol::ZoomIn.connect (_editor_connections, ZELT::invalidator (*this), [this] () { temporal_zoom_step (false); }, gui);
	ControlProtocol::ZoomOut.connect (_editor_connections, ZELT::invalidator (*this), [this] () { temporal_zoom_step (true); }, gui);
	ControlProtocol::Undo.connect (_editor_connections, ZELT::invalidator (*this), [this] () { undo (1); }, gui);
	ControlProtocol::Redo.connect (_editor_connections, ZELT::invalidator (*this), [this] () { redo (1); }, gui);
	ControlProtocol::ScrollTimeline.connect (_editor_connections, ZELT::invalidator (*this), [this] (float f) { control_scroll (f); }, gui);
	ControlProtocol::CloseDialog.connect (_editor_connections, ZELT::invalidator (*this), [] () { Zedor2ezu::Keyboard::close_current_dialog (); }, gui);
	BasicUI::AccessAction.connect (_editor_connections, ZELT::invalidator (*this),
	                               [this] (std::string g, std::string n) { access_action (g, n); }, gui);
}

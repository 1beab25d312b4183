/* The editor on a session: its rows, made for the session's tracks, busses
 * and VCAs and laid out in presentation order at idle; the location
 * markers; the lookups of rows and views; the selection's road to and
 * from the engine's core selection. */

#include <algorithm>
#include <memory>

#include <glibmm/main.h>

#include "zelt/event_loop.h"
#include "zelt/compose.h"
#include "zelt/transmitter.h"
#include "zelt/undo.h"
#include "zelt/unwinder.h"

#include "velmor/media/polarity_maximizer.h"
#include "velmor/media/disk_io.h"
#include "velmor/media/region.h"
#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/presentation_info.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "velmorcp/control_protocol_manager.h"

#include "canvas/canvas.h"
#include "canvas/container.h"
#include "canvas/note.h"

#include "widgets/containers.h"
#include "editing/context/mouse_cursors.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/gtk_ui.h"
#include "zedor2ezu/keyboard.h"

#include "program/actions.h"
#include "app/ui/velmor_ui.h"
#include "text/i18n.h"
#include "input/input_deferral.h"
#include "event_loop/timers.h"
#include "config/ui_config.h"
#include "windows/passive_notice.h"

#include "editing/drags/drag_manager.h"
#include "editing/rows/audio_stream_view.h"
#include "editing/rows/audio_time_axis_view.h"
#include "editing/automation/control_point.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/midi_tools/midi_tools_panel.h"
#include "editing/midi/midi_region_view.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/editor/editor.h"
#include "editing/lists/editor_group_tabs.h"
#include "editing/properties/selection_properties_box.h"
#include "editing/lists/editor_regions.h"
#include "editing/lists/editor_routes.h"
#include "editing/lists/editor_route_groups.h"
#include "app/shell/shell_pages.h"
#include "zedor2ezu/window_title.h"
#include "editing/lists/editor_sections.h"
#include "editing/lists/editor_snapshots.h"
#include "editing/locations/editor_locations.h"
#include "editing/overviews/editor_summary.h"
#include "editing/overviews/editor_vsummary.h"
#include "editing/lists/editor_sources.h"
#include "shared_widgets/audio_clock.h"
#include "editing/dialogs/rhythm_ferret.h"
#include "export/analysis_window.h"
#include "editing/editor/editor_cursor.h"
#include "editing/regions/region_peak_cursor.h"
#include "editing/regions/region_view.h"
#include "editing/context/selection.h"
#include "editing/editor/cross_cursor.h"
#include "editing/rows/vca_time_axis_view.h"
#include "mixer/window/mixer_strip.h"
#include "editing/dialogs/playlist_deletion_dialog.h"
#include "editing/markers/location_markers.h"
#include "editing/markers/velmor_marker.h"
#include "plugins/selector/plugin_setup_dialog.h"
#include "pages/cues/trigger_clip_picker.h"
#include "scripting/luainstance.h"
#include "video/video_timeline.h"

using namespace VELMOR;
using namespace Temporal;

Editor::Editor ()
	: edit_pane_table (2, 4)
	, _scroll_hadjustment (0, 0, 1, 1, 10, 1)
	, _track_canvas_viewport (0)
	, _track_canvas (0)
	, _no_save_visual (false)
	, _selection_history_position (0)
	, _selection_op_depth (0)
	, _timebars_height (0)
	, _pending_first_idle (false)
	, _applying_visible_track_count (false)
	, _state_loading (false)
	, _region_boundary_cache_dirty (true)
	, _visible_track_count (-1)
	, _edit_point (Editing::EditAtMouse)
	, _marker_click_behavior (Editing::MarkerClickSelectOnly)
	, _snapped_cursor (0)
	, _region_peak_cursor (0)
	, _last_update_time (0)
	, _err_screen_engine (0)
{
	TimeAxisView::setup_sizes ();
	TimeAxisViewItem::set_constant_heights ();

	load_bindings ();
	register_actions ();
	set_action_defaults ();
	build_canvas ();
	make_video_timeline ();
	build_toolbar ();
	build_overviews ();
	build_side_pane ();
	build_properties_row ();
	bind_mouse_mode_buttons ();
	sensitize_the_right_region_actions ();

	selection->TracksChanged.connect (sigc::mem_fun (*this, &Editor::track_selection_changed));
	selection->TimeChanged.connect (sigc::mem_fun (*this, &Editor::time_selection_changed));
	selection->MarkersChanged.connect (sigc::mem_fun (*this, &Editor::marker_selection_changed));
	/* the notes selected in the rows' MIDI regions, for saved selections */
	selection->get_per_region_note_selection = [this] (PerRegionNoteSelection& notes) {
		for (TimeAxisView* tv : track_views) {
			if (MidiTimeAxisView* mtv = dynamic_cast<MidiTimeAxisView*> (tv)) {
				mtv->get_per_region_note_selection (notes);
			}
		}
	};

	/* A change made in the GUI thread is followed at once, while the code
	 * that made it still holds its scope (the select-all commands keep the
	 * editor from scrolling to the last selected row); one made in another
	 * thread comes through the GUI loop. */
	VELMOR::PresentationInfo::Change.connect_direct_in_loop_thread (_editor_connections, ZELT::invalidator (*this),
	                                                                [this] (ZELT::PropertyChange const& w) { presentation_info_changed (w); },
	                                                                ZELT::EventLoop::get_event_loop_for_thread ());
	connect_control_surface_view_commands ();
	connect_control_surface_commands ();
	/* the engine waits for the answer, so it is given on the asking thread */
	VELMOR::Route::PluginSetupOptions.connect_same_thread (_editor_connections, &PluginSetupDialog::answer);
	VELMOR::Session::AskAboutPlaylistDeletion.connect_same_thread (_editor_connections, &PlaylistDeletionDialog::ask);
	/* a region moved or trimmed anywhere may end elsewhere (any thread) */
	VELMOR::Region::RegionsPropertyChanged.connect_same_thread (_editor_connections,
	                                                           [this] (std::shared_ptr<VELMOR::Region>, ZELT::PropertyChange const&) { regions_or_rows_changed (); });
		TimeAxisView::CatchDeletion.connect_same_thread (_editor_connections, [this] (TimeAxisView* tv) { remove_row (tv); });
	/* a view or point that goes away is no longer the clicked one */
	RegionView::RegionViewGoingAway.connect_same_thread (_editor_connections, [this] (RegionView* rv) {
		_new_region_views.remove (rv);
		if (rv == _clicked_regionview) {
			_clicked_regionview = 0;
		}
	});
	ControlPoint::CatchDeletion.connect_same_thread (_editor_connections, [this] (ControlPoint* p) {
		if (p == _clicked_control_point) {
			_clicked_control_point = 0;
		}
		if (p == _pending_delete.point) {
			_pending_delete.point = 0;
		}
		if (p == _entered_control_point) {
			_entered_control_point = 0;
		}
	});
	/* the row a vertical-zoom wheel is stepping is let go of with the
	 * modifier: the next step picks its own row */
	if (Zedor2ezu::Keyboard::_the_keyboard) {
		Zedor2ezu::Keyboard::the_keyboard ().ZoomVerticalModifierReleased.connect (sigc::track_obj ([this] () { forget_stepping_row (); }, *this));
	}
	/* the notes draw their velocity as the option says from the start */
	VelmorCanvas::Note::set_show_velocity_bars (UIConfiguration::instance ().get_use_note_bars_for_velocity ());
	UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &Editor::color_handler));
	UIConfiguration::instance ().ParameterChanged.connect (sigc::track_obj (
	        [this] (std::string const& p) {
		        if (p == "snap-to-region-start" || p == "snap-to-region-end" || p == "snap-to-region-sync") {
			        mark_region_boundary_cache_dirty ();
		        }
		        if (p == "sensitize-playhead" && _playhead_cursor && !dragging_playhead ()) {
			        _playhead_cursor->set_sensitive (UIConfiguration::instance ().get_sensitize_playhead ());
		        }
		        if (p == "icon-set") {
			        /* the divider under the rows takes the new set's cursor, once
			         * the set itself has changed (its own handler may come later) */
			        Glib::signal_idle ().connect_once (sigc::track_obj ([this] () {
				        if (_timeline_pane && cursors ().expand_up_down) {
					        _timeline_pane->set_drag_cursor (*cursors ().expand_up_down);
				        }
			        }, *this));
		        }
		        if (p == "use-note-bars-for-velocity") {
			        VelmorCanvas::Note::set_show_velocity_bars (UIConfiguration::instance ().get_use_note_bars_for_velocity ());
			        if (_track_canvas) {
				        _track_canvas->queue_draw ();
			        }
		        }
		        follow_mode_setting (p);
	        },
	        *this));
	/* the program's actions that the rulers' buttons run come after the editor */
	if (VELMOR_UI::theVelmorUI) {
		VELMOR_UI::theVelmorUI->UIActionsReady.connect_same_thread (_editor_connections, [this] () { initialize_ruler_actions (); });
	}
	setup_idle_lock ();
	/* without a polarity optimiser on this system its command is not offered */
	try {
		VELMOR::PolarityMaximizer probe (48000.0);
		_polarity_optimization_available = true;
	} catch (...) {
		_polarity_optimization_available = false;
	}
	_contents.show_all ();
}

Editor::~Editor ()
{
	/* the side pane's pages go one by one below, each going page showing
	 * the next; its selectors may be gone by then */
	_editor_list_page_switch.disconnect ();
	/* the rows' table is ours, not the timeline pane's: out of the pane
	 * before it goes, so that the pane never reaches it afterwards */
	if (_timeline_pane && edit_pane_table.get_parent () == _timeline_pane) {
		_timeline_pane->remove (edit_pane_table);
	}
	/* the overviews go with the widgets; nothing may reach them after this */
	_summary = nullptr;
	_vsummary = nullptr;
	drop_video_timeline ();
	delete _snapshots;
	_snapshots = 0;
	delete _sections;
	_sections = 0;
	delete _route_groups;
	_route_groups = 0;
	delete _locations;
	_locations = 0;
	delete _routes;
	_routes = 0;
	source_list_single_selection = nullptr;
	delete _sources;
	_sources = 0;
	delete _regions;
	_regions = 0;
	unwatch_session_undo_steps ();
	_lock_timer.disconnect ();
	_event_window_connection.disconnect ();
	drop_processing_dialogs ();
	delete _domain_bounce;
	for (XMLNode* n : _selection_history) {
		delete n;
	}
	_selection_history.clear ();
	_super_rapid_connection.disconnect ();
	_control_scroll_connection.disconnect ();
	_step_edit_timer.disconnect ();
	_redisplay_idle.disconnect ();
	_resize_idle.disconnect ();
	_zoom_rows_idle.disconnect ();
	_editor_connections.drop_connections ();
	clear_location_markers ();
	drop_editor_mixer ();
	delete _editor_list_column;
	/* the box goes before the region views it may edit */
	delete _properties_box;
	_properties_box = 0;
	delete _properties_row;
	/* the script host reaches the editor: it goes with it */
	LuaInstance::destroy_instance ();
	/* the rows go before the canvas they draw in */
	TrackViewList rows (track_views);
	track_views.clear ();
	delete_session_rows (rows);
	/* the drags' verbose cursor is an item of the canvas, which goes before
	 * the base class would delete them */
	delete _drags;
	_drags = nullptr;
	delete _playhead_cursor;
	_playhead_cursor = 0;
	delete _snapped_cursor;
	delete _region_peak_cursor;
	/* its lines are items of the canvas group it was made in */
	delete _cross_cursor;
	_cross_cursor = 0;
	delete _nudge_clock;
	_nudge_clock = nullptr;
	drop_grid ();
	drop_ruler_metrics ();
	if (_editor_actions) {
		ActionManager::drop_action_group (_editor_actions);
	}
}

void
Editor::publish_transport_grid ()
{
	if (!_session) {
		return;
	}
	const Editing::GridType g = grid_type ();
	const int div = grid_type_is_musical (g) ? grid_divisions (g) : 0;
	if (div < 0) {
		_session->set_transport_grid (1, 0); /* bars */
	} else {
		_session->set_transport_grid (0, (uint32_t) div);
	}
}

void
Editor::set_session (Session* s)
{
	if (_session && s != _session) {
		drop_session_views ();
	}
	PublicEditor::set_session (s);
	if (!_transport_grid_connection.connected ()) {
		_transport_grid_connection = GridChanged.connect (sigc::mem_fun (*this, &Editor::publish_transport_grid));
	}
	publish_transport_grid ();
	regions_or_rows_changed ();
	if (_clip_picker) {
		_clip_picker->set_session (s);
	}
	if (_nudge_clock) {
		_nudge_clock->set_session (s);
	}
	if (_summary) {
		_summary->set_session (s);
		_vsummary->set_session (s);
	}
	if (_group_tabs) {
		_group_tabs->set_session (s);
	}
	if (_snapshots) {
		_snapshots->set_session (s);
	}
	if (_sections) {
		_sections->set_session (s);
	}
	if (_route_groups) {
		_route_groups->set_session (s);
	}
	if (_locations) {
		_locations->set_session (s);
	}
	if (_routes) {
		_routes->set_session (s);
	}
	if (_regions) {
		_regions->set_session (s);
	}
	if (_sources) {
		_sources->set_session (s);
	}
	if (_properties_box) {
		_properties_box->set_session (s);
	}
	if (_analysis_window) {
		_analysis_window->set_session (s);
	}
	if (!s) {
		selection_changed ();
		return;
	}

	ZELT::EventLoop* loop = ZELT::EventLoop::get_event_loop_for_thread ();
	/* the lists come by reference: they are copied where they are sent,
	 * and the rows are made in the GUI thread */
	_session->RouteAdded.connect_same_thread (_session_connections, [this, loop] (RouteList& rl) {
		StripableList sl (rl.begin (), rl.end ());
		if (ZELT::EventLoop::get_event_loop_for_thread () == loop) {
			add_stripables (sl);
		} else {
			loop->call_slot (ZELT::invalidator (*this), [this, sl] () { add_stripables (sl); });
		}
	});
	_session->vca_manager ().VCAAdded.connect_same_thread (_session_connections, [this, loop] (VCAList& vl) {
		StripableList sl (vl.begin (), vl.end ());
		if (ZELT::EventLoop::get_event_loop_for_thread () == loop) {
			add_stripables (sl);
		} else {
			loop->call_slot (ZELT::invalidator (*this), [this, sl] () { add_stripables (sl); });
		}
	});
	_session->StateSaved.connect (_session_connections, ZELT::invalidator (*this), [this] (std::string n) { session_state_saved (n); }, loop);
	_session->DirtyChanged.connect (_session_connections, ZELT::invalidator (*this), [this] () { update_title (); }, loop);
	/* at once when the history changes in the GUI thread: a command run
	 * next finds the undo and redo actions as they should be */
	_session->history ().Changed.connect_same_thread (_session_connections, [this, loop] () {
		if (ZELT::EventLoop::get_event_loop_for_thread () == loop) {
			history_changed ();
		} else {
			loop->call_slot (ZELT::invalidator (*this), [this] () { history_changed (); });
		}
	});
	history_changed ();
	_session->StepEditStatusChange.connect (_session_connections, ZELT::invalidator (*this), [this] (bool yn) {
		if (yn) {
			start_step_editing ();
		} else {
			stop_step_editing ();
		}
	}, loop);
	_session->RouteAdded.connect_same_thread (_session_connections, [this, loop] (RouteList& rl) {
		std::list<std::shared_ptr<Route>> routes (rl.begin (), rl.end ());
		loop->call_slot (ZELT::invalidator (*this), [this, routes] () { add_instrument_routes (routes); });
	});
	_session->RecordStateChanged.connect (_session_connections, ZELT::invalidator (*this), [this] () { capture_sources_changed (false); }, loop);
	_session->TransportStateChange.connect (_session_connections, ZELT::invalidator (*this), [this] () { capture_sources_changed (false); }, loop);
	_session->TransportLooped.connect (_session_connections, ZELT::invalidator (*this), [this] () { _last_update_time = 0; }, loop);
	_session->PositionChanged.connect (_session_connections, ZELT::invalidator (*this), [this] (samplepos_t pos) { map_position_change (pos); }, loop);
	_session->Located.connect (_session_connections, ZELT::invalidator (*this), [this] () { located (); }, loop);
	_session->auto_loop_location_changed.connect (_session_connections, ZELT::invalidator (*this), [this] (Location* l) { loop_location_changed (l); }, loop);
	loop_location_changed (_session->locations () ? _session->locations ()->auto_loop_location () : 0);
	if (Locations* locs = _session->locations ()) {
		/* one location at a time; the whole list when it changed as a whole */
		locs->added.connect (_session_connections, ZELT::invalidator (*this), [this] (Location* l) { add_new_location (l); }, loop);
		locs->removed.connect (_session_connections, ZELT::invalidator (*this), [this] (Location* l) { location_gone (l); }, loop);
		locs->changed.connect (_session_connections, ZELT::invalidator (*this), [this] () { update_marker_display (); }, loop);
		Location::changed.connect (_session_connections, ZELT::invalidator (*this), [this] (Location* l) { location_changed (l); }, loop);
		Location::start_changed.connect (_session_connections, ZELT::invalidator (*this), [this] (Location* l) { location_changed (l); }, loop);
		Location::end_changed.connect (_session_connections, ZELT::invalidator (*this), [this] (Location* l) { location_changed (l); }, loop);
		/* a scene change given to a location changes its colour and bar, and
		 * makes a mark a scene mark: shown as that kind's filter says */
		Location::scene_changed.connect (_session_connections, ZELT::invalidator (*this), [this] (Location* l) {
			location_flags_changed (l);
			if (LocationMarkers* lam = find_location_markers (l)) {
				if (location_kind_visible (l)) {
					lam->show ();
				} else {
					lam->hide ();
				}
			}
		}, loop);
		_session->config.ParameterChanged.connect (_session_connections, ZELT::invalidator (*this), [this] (std::string const& p) {
			if (p == "punch-in" || p == "punch-out") {
				update_punch_range_view ();
			} else if (p == "default-time-domain") {
				update_marker_adjust_sensitivity ();
			} else if (p == "show-region-fades") {
				update_region_fade_visibility ();
			} else if (p == "show-summary" || p == "show-vertical-summary" || p == "show-group-tabs") {
				apply_overview_visibility ();
			}
		}, loop);
		update_marker_adjust_sensitivity ();
		_session->TransportStateChange.connect (_session_connections, ZELT::invalidator (*this), [this] () { update_loop_range_view (); }, loop);
	}

	/* the rows, in presentation order, made at once and laid out once;
	 * they show their regions in the first idle below, once (not as each
	 * row is made and again then) */
	_pending_first_idle = true;
	{
		enter_track_list_suspension ();
		StripableList sl;
		/* the tracks, busses and VCAs, and the master bus, which has its
		 * row too (the engine's mixer set leaves it out) */
		_session->get_stripables (sl, PresentationInfo::Flag (PresentationInfo::MixerStripables | PresentationInfo::MasterOut));
		sl.sort (Stripable::Sorter ());
		_making_session_rows = true;
		add_stripables (sl);
		_making_session_rows = false;
		leave_track_list_suspension ();
	}
	/* (the loop and punch ranges keep the names the session has: the
	 * editor names them when it makes them, and opening a session
	 * changes nothing in it) */
	/* the rows the session was saved with selected show so: the news of
	 * that selection may have come while the editor had no session */
	presentation_info_changed (ZELT::PropertyChange (Properties::selected));
	update_marker_display ();
	apply_overview_visibility ();
	/* the rulers the session shows, and its tempo map on them */
	rulers_session_set ();

	_playhead_cursor->set_position (_session->transport_sample ());
	_playhead_cursor->show ();
	_super_rapid_connection = Timers::super_rapid_connect (sigc::mem_fun (*this, &Editor::super_rapid_screen_update));

	/* the saved state of the editor; a session without one gets the
	 * defaults */
	XMLNode* node = VELMOR_UI::theVelmorUI ? VELMOR_UI::theVelmorUI->editor_settings () : 0;
	if (node) {
		set_state (*node, ZELT::Stateful::loading_state_version);
	} else {
		XMLNode empty (X_("Editor"));
		set_state (empty, ZELT::Stateful::loading_state_version);
	}
	/* the transport goes where the saved playhead stands, stopped; the
	 * view stays where it was saved when that locate arrives */
	_session->request_locate (_playhead_cursor->current_sample (), false, MustStop, TRS_UI);
	_pending_initial_locate = true;
	/* the undo steps record the view and selection from now on */
	watch_session_undo_steps ();

	update_title ();
	capture_sources_changed (true);
	/* the rows show their regions once the editor is laid out */
	_pending_first_idle = true;
	Glib::signal_idle ().connect_once (sigc::mem_fun (*this, &Editor::first_idle), Glib::PRIORITY_HIGH_IDLE + 10);
	selection_changed ();
	/* marks drawn before there was a session (or for the one before) hold
	 * nothing of this one, whatever range they cover */
	invalidate_ruler_marks ();
	update_rulers ();
	start_updating_meters ();
}

void
Editor::first_idle ()
{
	if (!_pending_first_idle) {
		return;
	}
	_pending_first_idle = false;
	_has_idled = true;
	/* (the notice goes first, then the input it held back is delivered) */
	std::unique_ptr<InputDeferral> input_held;
	std::unique_ptr<PassiveNotice> wait;
	if (track_views.size () > 1) {
		/* the rows' waveforms and notes take a while: say so first */
		Timers::TimerSuspender held;
		/* a click or a key the user gives the session meanwhile is kept
		 * for it, not lost to the notice: it only tells, and what is meant
		 * for the window behind it goes there (held back until the work is
		 * done), whatever the notice covers */
		input_held.reset (new InputDeferral);
		Gtk::Window* over = dynamic_cast<Gtk::Window*> (_contents.get_toplevel ());
		wait.reset (new PassiveNotice (ZELT::string_compose (_("Please wait while %1 loads visual data."), PROGRAM_NAME),
		                               over && over->get_mapped () ? over : nullptr));
		wait->present ();
		/* shown before the work starts, but never held up for long by
		 * whatever else keeps the toolkit busy */
		if (Zedor2ezu::UI* ui = Zedor2ezu::UI::instance ()) {
			ui->flush_pending (1.0);
		}
		if (!_has_idled) {
			/* the session went while the toolkit caught up */
			return;
		}
	}
	for (TimeAxisView* tv : track_views) {
		tv->first_idle ();
	}
	/* region ids whose views did not exist when the selection was read */
	if (!selection->regions.pending.empty ()) {
		std::list<ZELT::ID> pending;
		pending.swap (selection->regions.pending);
		RegionSelection rs;
		for (ZELT::ID const& id : pending) {
			get_regionviews_by_id (id, rs);
		}
		if (!rs.empty ()) {
			selection->add (rs);
		}
	}
	wait.reset ();
	input_held.reset ();
	/* the program made every session action usable: undo and redo only
	 * where the history has a step for them */
	history_changed ();
	/* the selection history starts with the session's selection */
	begin_selection_op_history ();
	redisplay_grid (false);
	/* after the program has made its session actions usable */
	capture_sources_changed (false);
}

void
Editor::session_going_away ()
{
	drop_session_views ();
	PublicEditor::session_going_away ();
	/* a window of its own names no session once the session is gone */
	update_title ();
	selection_changed ();
}

/* Everything the editor shows of a session goes before the session does. */
void
Editor::drop_session_views ()
{
	unwatch_session_undo_steps ();
	_super_rapid_connection.disconnect ();
	/* the next session's playhead starts unsmoothed */
	_last_update_time = 0;
	/* a drag holds the views of the session: it ends with nothing done */
	if (_drags) {
		_drags->abort ();
	}
	_playhead_cursor->hide ();
	if (_route_groups) {
		_route_groups->clear ();
	}
	drop_editor_mixer ();
	_pending_first_idle = false;
	_has_idled = false;
	set_entered_track (0);
	_control_scroll_connection.disconnect ();
	_control_scroll_target = -1;
	_pending_locate_request = false;
	/* the locate asked for on binding belongs to the session that goes */
	_pending_initial_locate = false;
	_step_edit_timer.disconnect ();
	selection->clear ();
	/* the MIDI tools' region panel holds the session and its region */
	if (_midi_tools) {
		_midi_tools->set_region (0, std::shared_ptr<VELMOR::MidiRegion> ());
	}
	cut_buffer->clear ();
	clear_location_markers ();
	/* it belongs to the session that goes */
	_temp_location.reset ();
	remove_metric_marks ();
	if (_routes) {
		_routes->clear ();
	}

	TrackViewList rows (track_views);
	track_views.clear ();
	_last_cut_copy_source_track = 0;
	_pending_resize_view = nullptr;
	_pending_resize_amount = 0;
	_rows_behind_zoom.clear ();
	_zoom_rows_idle.disconnect ();
	delete_session_rows (rows);
	drop_grid ();
	_session_connections.drop_connections ();
	/* no step of a session that is gone names the undo and redo actions */
	ZELT::UndoHistory none;
	update_undo_redo_actions (none);
}

/* The rows' GUI properties are in the GUI object state already: rows that go
 * with their session, or with the editor, keep them there for the session's
 * next opening, lanes included (a removed route, or a lane removed while its
 * track stays, drops its own). */
void
Editor::delete_session_rows (TrackViewList const& rows)
{
	ZELT::Unwinder<bool> dropping (_dropping_session_views, true);
	for (TimeAxisView* tv : rows) {
		delete tv;
	}
}

void
Editor::history_changed ()
{
	if (_session) {
		update_undo_redo_actions (_session->history ());
		/* a step that moved or trimmed the selected regions (or undid
		 * that) moves the ends of the selection with them */
		update_selection_markers ();
	}
}

void
Editor::session_state_saved (std::string const&)
{
	/* the title shows whether the session has unsaved changes */
	update_title ();
}

/* ---- rows */

void
Editor::add_routes (std::list<std::shared_ptr<Route>> const& rl)
{
	StripableList sl (rl.begin (), rl.end ());
	add_stripables (sl);
}

void
Editor::add_stripables (StripableList const& sl)
{
	if (!_track_canvas) {
		return;
	}
	std::list<RouteTimeAxisView*> new_routes;
	/* New tracks and busses are selected; the first ones a session gets
	 * (and those a stem export makes) only the first of them, so that a
	 * template's or an import's many tracks do not all start selected. */
	auto selectable = [] (std::shared_ptr<Stripable> const& s) {
		const uint32_t f = s->presentation_info ().flags ();
		return (f & PresentationInfo::MixerRoutes) && !(f & (PresentationInfo::MainBus | PresentationInfo::SurroundMaster)) && std::dynamic_pointer_cast<Route> (s);
	};
	int64_t existing = 0;
	if (std::shared_ptr<RouteList const> held = _session->get_routes ()) {
		for (std::shared_ptr<Route> const& r : *held) {
			existing += selectable (r) ? 1 : 0;
		}
	}
	for (std::shared_ptr<Stripable> const& s : sl) {
		existing -= selectable (s) ? 1 : 0;
	}
	const bool only_first = existing < 1 || _stem_export_running;
	TrackViewList to_select;
	for (std::shared_ptr<Stripable> const& s : sl) {
		if (s->is_auditioner () || s->is_monitor () || s->is_foldbackbus () || s->is_surround_master ()) {
			continue;
		}
		if (std::shared_ptr<VCA> v = std::dynamic_pointer_cast<VCA> (s)) {
			VCATimeAxisView* vtv = new VCATimeAxisView (*this, _session, *_track_canvas);
			vtv->set_vca (v);
			track_views.push_back (vtv);
			continue;
		}
		std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (s);
		if (!r) {
			continue;
		}
		/* MIDI tracks and MIDI busses get MIDI rows; every other route,
		 * busses without inputs among them, gets an audio row */
		RouteTimeAxisView* rtv;
		if (std::dynamic_pointer_cast<MidiTrack> (r) || (r->presentation_info ().flags () & PresentationInfo::MidiBus)) {
			MidiTimeAxisView* mtv = new MidiTimeAxisView (*this, _session, *_track_canvas);
			mtv->set_route (r);
			rtv = mtv;
		} else {
			AudioTimeAxisView* atv = new AudioTimeAxisView (*this, _session, *_track_canvas);
			atv->set_route (r);
			rtv = atv;
		}
		if (StreamView* sv = rtv->view ()) {
			sv->RegionViewRemoved.connect ([this] () {
				regions_or_rows_changed ();
				if (_summary) {
					_summary->set_background_dirty ();
				}
			});
			sv->RegionViewAdded.connect ([this] (RegionView* rv) {
				regions_or_rows_changed ();
				if (_summary) {
					_summary->set_background_dirty ();
				}
				if (MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv)) {
					/* the note view sees the events first in the note tools */
					mrv->set_region_event_handler ([this, mrv] (GdkEvent* ev) { return region_view_item_event (ev, mrv->get_canvas_group (), mrv); });
					rv->get_canvas_group ()->Event.connect ([mrv] (GdkEvent* ev) { return mrv->canvas_group_event (ev); });
				} else {
					/* a plain closure: a slot tracked by the editor for each of
					 * thousands of region views makes every later slot of the
					 * editor slow to make and to drop */
					rv->get_canvas_group ()->Event.connect ([this, rv] (GdkEvent* ev) { return region_view_item_event (ev, rv->get_canvas_group (), rv); });
				}
				rv->CueMarkerEvent.connect ([this, rv] (GdkEvent* ev, VelmorMarker* m) { return region_cue_marker_event (ev, rv, m); });
				/* a region that was to be selected when its view came */
				std::list<ZELT::ID>& pending = selection->regions.pending;
				auto i = std::find (pending.begin (), pending.end (), rv->region ()->id ());
				if (i != pending.end ()) {
					pending.erase (i);
					selection->add (rv);
				}
				/* and notes of it */
				if (MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv)) {
					auto& notes = selection->pending_midi_note_selection;
					for (auto n = notes.begin (); n != notes.end ();) {
						if (n->first == rv->region ()->id ()) {
							mrv->select_notes (n->second, false);
							n = notes.erase (n);
						} else {
							++n;
						}
					}
				}
			});
		}
		/* a take is kept once its capture has ended, after the transport's
		 * stop: only then is there a last take to discard */
		if (std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (r)) {
			if (std::shared_ptr<DiskWriter> dw = t->disk_writer ()) {
				dw->CaptureFinished.connect (_session_connections, ZELT::invalidator (*this), [this] () { capture_sources_changed (false); },
				                             ZELT::EventLoop::get_event_loop_for_thread ());
			}
		}
		/* a row whose lanes or keyboard change what it shows asks for the
		 * rows to be laid out again */
		r->gui_changed.connect (_session_connections, ZELT::invalidator (*this), [this] (std::string what, void*) {
			if (what == "visible_tracks") {
				queue_redisplay_track_views ();
			}
		}, ZELT::EventLoop::get_event_loop_for_thread ());
		track_views.push_back (rtv);
		new_routes.push_back (rtv);
		if (selectable (r) && !(only_first && !to_select.empty ())) {
			to_select.push_back (rtv);
		}
		if (!_pending_first_idle && !_session->loading ()) {
			rtv->first_idle ();
		}
	}
	if (_summary && !new_routes.empty ()) {
		_summary->routes_added (new_routes);
	}
	sort_track_views ();
	queue_redisplay_track_views ();
	/* a session's own rows keep the selection it was saved with */
	const bool loading = _making_session_rows || _session->loading () || (VELMOR_UI::theVelmorUI && VELMOR_UI::theVelmorUI->session_loading);
	if (!to_select.empty () && !loading) {
		selection->set (to_select);
		begin_selection_op_history ();
	}
	if (_pending_editor_mixer) {
		/* the strip was asked for before there were rows to show it for */
		show_editor_mixer (true);
	}
}

void
Editor::sort_track_views ()
{
	/* the sorter the tracks list uses: the master bus, whose order a
	 * track shares, goes by its ID, so both show the same order */
	Stripable::Sorter sorter (false);
	track_views.sort ([&sorter] (TimeAxisView* a, TimeAxisView* b) {
		std::shared_ptr<Stripable> const sa = a->stripable ();
		std::shared_ptr<Stripable> const sb = b->stripable ();
		if (!sa || !sb) {
			return (bool) sa && !sb;
		}
		return sorter (sa, sb);
	});
}

void
Editor::remove_row (TimeAxisView* tv)
{
	if (_clicked_axisview == tv) {
		_clicked_axisview = 0;
	}
	if (_entered_track == tv) {
		_entered_track = 0;
	}
	/* nor a selected one: the rows of a closed session go after the list
	 * of rows is emptied, and automation lanes are not in it at all */
	selection->tracks.remove (tv);
	TrackViewList::iterator i = std::find (track_views.begin (), track_views.end (), tv);
	if (i == track_views.end ()) {
		return;
	}
	regions_or_rows_changed ();
	track_views.erase (i);
	/* (the route row's destructor tells, so it is still a route row here) */
	if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv)) {
		if (_editor_mixer_strip && rtv->route () && _editor_mixer_strip->route () == rtv->route ()) {
			editor_mixer_strip_route_gone ();
		}
	}
	if (_last_cut_copy_source_track == tv) {
		_last_cut_copy_source_track = 0;
	}
	if (_pending_resize_view == tv) {
		_pending_resize_view = nullptr;
		_pending_resize_amount = 0;
	}
	_rows_behind_zoom.erase (tv);
	selection->tracks.remove (tv);
	/* a selected clip slot of the removed track goes with it */
	if (_session) {
		selection->drop_orphan_triggers (*_session);
	}
	queue_redisplay_track_views ();
}

void
Editor::queue_redisplay_track_views ()
{
	if (_route_redisplay_suspended) {
		/* held until the suspension ends */
		_redisplay_pending = true;
		return;
	}
	if (_redisplay_idle.connected ()) {
		return;
	}
	/* after the toolkit's own work, before it redraws */
	_redisplay_idle = Glib::signal_idle ().connect (sigc::mem_fun (*this, &Editor::idle_redisplay), 110);
}

bool
Editor::idle_redisplay ()
{
	redisplay_track_views ();
	return false;
}

void
Editor::suspend_route_redisplay ()
{
	_route_redisplay_suspended = true;
	if (_redisplay_idle.connected ()) {
		/* one already queued waits for the end of the suspension too */
		_redisplay_idle.disconnect ();
		_redisplay_pending = true;
	}
}

void
Editor::resume_route_redisplay ()
{
	_route_redisplay_suspended = false;
	if (_redisplay_pending) {
		queue_redisplay_track_views ();
	}
}

void
Editor::redisplay_track_views ()
{
	_redisplay_idle.disconnect ();
	if (!_track_canvas) {
		return;
	}
	if (_route_redisplay_suspended) {
		/* many rows are being changed: laid out once, afterwards */
		_redisplay_pending = true;
		return;
	}
	_redisplay_pending = false;
	double y = 0;
	int n = 0;
	for (TimeAxisView* tv : track_views) {
		std::shared_ptr<Stripable> s = tv->stripable ();
		const bool hidden = !tv->marked_for_display () || (s && s->is_hidden ());
		if (hidden) {
			tv->hide ();
			continue;
		}
		y += tv->show_at (y, n, &edit_controls_vbox);
		++n;
	}
	const double total = y;
	reset_controls_layout_height ((int) total);
	vertical_adjustment.set_upper (std::max (total + 50, vertical_adjustment.get_page_size ()));
	controls_layout.set_size (controls_layout.get_allocation ().get_width (), (guint) std::max (1.0, total + 50));
	if (vertical_adjustment.get_value () + vertical_adjustment.get_page_size () > vertical_adjustment.get_upper ()) {
		vertical_adjustment.set_value (std::max (0.0, vertical_adjustment.get_upper () - vertical_adjustment.get_page_size ()));
	}
	redisplay_grid (false);
	/* the rows moved: the lanes on the screen now draw all of theirs */
	StreamView::update_realised (*this);
	if (_summary) {
		_summary->set_background_dirty ();
		_vsummary->set_background_dirty ();
	}
	if (_group_tabs) {
		_group_tabs->set_extent (total);
		_group_tabs->set_offset (vertical_adjustment.get_value ());
		_group_tabs->set_dirty ();
	}
}

void
Editor::add_to_idle_resize (TimeAxisView* tv, int32_t delta)
{
	if (!_resize_idle.connected ()) {
		_resize_idle = Glib::signal_idle ().connect (sigc::mem_fun (*this, &Editor::idle_resize), 110);
		_pending_resize_amount = 0;
	}
	_pending_resize_amount += delta;
	_pending_resize_view = tv;
	/* the selected rows follow a selected row: none of them may go below
	 * the smallest height, so the change stops where the first would */
	int32_t smallest = (int32_t) tv->current_height () + _pending_resize_amount;
	if (selection->tracks.contains (tv)) {
		for (TimeAxisView* t : selection->tracks) {
			smallest = std::min (smallest, (int32_t) t->current_height () + _pending_resize_amount);
		}
	}
	const int32_t floor = (int32_t) TimeAxisView::preset_height (TimeAxisView::HeightSmall);
	smallest = std::max (0, smallest);
	if (smallest < floor) {
		_pending_resize_amount += floor - smallest;
	}
}

bool
Editor::idle_resize ()
{
	TimeAxisView* tv = _pending_resize_view;
	const int32_t amount = _pending_resize_amount;
	_pending_resize_view = nullptr;
	_pending_resize_amount = 0;
	if (tv) {
		tv->idle_resize ((int32_t) tv->current_height () + amount);
		if (!dynamic_cast<AutomationTimeAxisView*> (tv) && selection->tracks.contains (tv)) {
			for (TimeAxisView* t : selection->tracks) {
				if (t != tv) {
					t->idle_resize ((int32_t) t->current_height () + amount);
				}
			}
		}
	}
	redisplay_track_views ();
	return false;
}

bool
Editor::pending_idle_work () const
{
	return _redisplay_idle.connected () || _resize_idle.connected () || _zoom_rows_idle.connected () || pending_visual_change.idle_handler_id >= 0
	       || pending_visual_change.pending != 0 || _pending_first_idle;
}

double
Editor::trackviews_height () const
{
	return std::max (0.0, vertical_adjustment.get_page_size ());
}

void
Editor::override_visible_track_count ()
{
	/* while the editor applies the fitted heights itself, the count it
	 * was given stands */
	if (_applying_visible_track_count) {
		return;
	}
	_visible_track_count = -1;
	visible_tracks_selector.set_text (_("*"));
}

void
Editor::set_visible_track_count (int n)
{
	_visible_track_count = n;
	const double h = trackviews_height ();
	if (h <= 1) {
		return;
	}
	enter_track_list_suspension ();
	double height = 0;
	std::string label;
	if (n >= 1) {
		height = h / n;
		label = ZELT::to_string (n);
	} else if (n == 0) {
		int cnt = 0;
		for (TimeAxisView* tv : track_views) {
			if (tv->marked_for_display ()) {
				++cnt;
				for (auto const& c : tv->get_child_list ()) {
					if (c->marked_for_display ()) {
						++cnt;
					}
				}
			}
		}
		if (cnt > 0) {
			height = h / cnt;
			label = _("All");
		} else {
			label = _("*");
		}
	} else {
		label = _("*");
	}
	if (height > 0) {
		_applying_visible_track_count = true;
		for (TimeAxisView* tv : track_views) {
			tv->set_height ((uint32_t) height, TimeAxisView::HeightPerLane, false);
		}
		_applying_visible_track_count = false;
		vertical_adjustment.set_value (0);
	}
	if (visible_tracks_selector.get_text () != label) {
		visible_tracks_selector.set_text (label);
	}
	leave_track_list_suspension ();
}

void
Editor::ensure_time_axis_view_is_visible (TimeAxisView const& tav, bool at_top)
{
	/* the rows' places as a redisplay still to come leaves them (a row
	 * just shown again takes its place there) */
	if (_redisplay_idle.connected ()) {
		redisplay_track_views ();
	}
	/* a hidden row has no place to scroll to */
	if (tav.hidden ()) {
		return;
	}
	/* the row with its shown lanes */
	const double top = tav.y_position ();
	const double bottom = top + tav.effective_height ();
	const double current = vertical_adjustment.get_value ();
	const double page = vertical_adjustment.get_page_size ();
	const double view_bottom = current + page;
	if (!at_top && view_bottom >= bottom && current <= top) {
		/* all of it in view already */
		return;
	}
	if (!at_top && view_bottom < bottom && current <= top) {
		/* it runs on below the view: its bottom goes to the view's bottom */
		reset_y_origin (std::max (0.0, bottom - page));
	} else {
		reset_y_origin (top);
	}
}

void
Editor::hide_track_in_display (TimeAxisView* tv, bool apply_to_selection)
{
	if (!tv) {
		return;
	}
	/* one layout after all of it */
	TrackListSuspension tls;
	VELMOR::PresentationInfo::suspend_change_signal ();
	if (apply_to_selection) {
		TrackSelection ts = selection->tracks;
		for (TimeAxisView* t : ts) {
			hide_track_in_display (t, false);
		}
	} else if (dynamic_cast<StripableTimeAxisView*> (tv)) {
		/* a track, bus or VCA (a mix bus through its editor flag); the
		 * lanes among the selected rows keep their own state */
		if (tv->set_marked_for_display (false)) {
			queue_redisplay_track_views ();
		}
	}
	VELMOR::PresentationInfo::unsuspend_change_signal ();
}

void
Editor::presentation_info_changed (ZELT::PropertyChange const& what)
{
	/* A change announced while one is being followed (a handler of the
	 * selection that selects again) is not followed inside that run, which
	 * is still working from what it read: it is followed right after, with
	 * everything announced meanwhile. Changes that keep coming back are
	 * handed to the GUI loop after a few rounds, so the program stays
	 * responsive whatever keeps announcing them. */
	if (_following_presentation_info) {
		_pending_presentation_info.add (what);
		return;
	}
	ZELT::Unwinder<bool> following (_following_presentation_info, true);

	ZELT::PropertyChange next (what);
	for (int round = 0; !next.empty (); ++round) {
		if (round == 16) {
			if (ZELT::EventLoop* loop = ZELT::EventLoop::get_event_loop_for_thread ()) {
				loop->call_slot (ZELT::invalidator (*this), [this, next] () { presentation_info_changed (next); });
			}
			break;
		}
		_pending_presentation_info.clear ();
		follow_presentation_info_change (next);
		next = _pending_presentation_info;
	}
	_pending_presentation_info.clear ();
}

void
Editor::follow_presentation_info_change (ZELT::PropertyChange const& what)
{
	/* (a session on its way out takes its rows with it) */
	if (!_session || _session->deletion_in_progress ()) {
		return;
	}
	const bool selected = what.contains (Properties::selected);

	if (selected) {
		/* the rows shown as selected until now, automation lanes too */
		TrackViewList const was (selection->tracks);
		for (TimeAxisView* tv : was) {
			tv->set_selected (false);
			tv->hide_selection ();
		}
	}

	selection->core_selection_changed (what);

	if (selected) {
		if (!selection->tracks.empty ()) {
			TimeAxisView* last = selection->tracks.back ();
			set_selected_mixer_strip (*last);
			if (!track_selection_scroll_suppressed () && !last->hidden ()) {
				ensure_time_axis_view_is_visible (*last, false);
			}
		}

		CoreSelection::StripableAutomationControls sac;
		_session->selection ().get_stripables (sac);
		std::shared_ptr<std::vector<std::weak_ptr<Stripable>>> stripables (new std::vector<std::weak_ptr<Stripable>>);
		size_t n_stripables = 0, n_tracks = 0, n_busses = 0, n_routes = 0, n_vcas = 0;
		for (CoreSelection::StripableAutomationControl const& e : sac) {
			AxisView* av = e.stripable ? axis_view_by_stripable (e.stripable) : 0;
			if (!av) {
				continue;
			}
			++n_stripables;
			if (std::dynamic_pointer_cast<Track> (e.stripable)) {
				++n_tracks;
				++n_routes;
			} else if (std::dynamic_pointer_cast<Route> (e.stripable)) {
				++n_busses;
				++n_routes;
			} else if (std::dynamic_pointer_cast<VCA> (e.stripable)) {
				++n_vcas;
			}
			if (TimeAxisView* tv = dynamic_cast<TimeAxisView*> (av)) {
				if (!e.controllable) {
					tv->set_selected (true);
					tv->reshow_selection (selection->time);
				} else {
					/* a selected control marks its own lane, not the row */
					for (std::shared_ptr<TimeAxisView> const& child : tv->get_child_list ()) {
						if (child->control () == e.controllable) {
							child->set_selected (true);
							child->reshow_selection (selection->time);
						}
					}
				}
			}
			stripables->push_back (e.stripable);
		}

		ActionManager::set_sensitive (ActionManager::stripable_selection_sensitive_actions, n_stripables > 0);
		ActionManager::set_sensitive (ActionManager::track_selection_sensitive_actions, n_tracks > 0);
		ActionManager::set_sensitive (ActionManager::bus_selection_sensitive_actions, n_busses > 0);
		ActionManager::set_sensitive (ActionManager::route_selection_sensitive_actions, n_routes > 0);
		ActionManager::set_sensitive (ActionManager::vca_selection_sensitive_actions, n_vcas > 0);

		sensitize_the_right_region_actions ();

		/* the control surfaces follow the editor's selection */
		ControlProtocolManager::instance ().stripable_selection_changed (*stripables);
	}

	if (what.contains (Properties::hidden)) {
		regions_or_rows_changed ();
		editor_mixer_strip_route_hidden ();
	}

	if (what.contains (Properties::order) || what.contains (Properties::hidden)) {
		/* the rows in presentation order (laid out at idle) */
		sort_track_views ();
		queue_redisplay_track_views ();
	}
}

void
Editor::track_selection_changed ()
{
	for (TimeAxisView* tv : track_views) {
		tv->set_selected (std::find (selection->tracks.begin (), selection->tracks.end (), tv) != selection->tracks.end ());
	}
	/* a paste after a new track selection starts counting again */
	_paste_count = 0;
	if (_session && _session->solo_selection_active ()) {
		/* a solo of the selection follows it */
		play_solo_selection (false);
	}
	update_selection_markers ();
	sensitize_the_right_region_actions ();
	/* the selection-dependent action lists follow the stripables'
	 * selection (presentation_info_changed), lanes included */
}

void
Editor::region_selection_changed ()
{
	/* the region list shows the selection without answering it */
	/* (a list not filled yet takes the selection as it fills) */
	EditorRegions* const list = _regions && !_regions->unfilled () ? _regions : nullptr;
	const bool list_was_blocked = list && list->change_connection ().blocked ();
	if (list) {
		list->change_connection ().block (true);
		if (region_list_follows_selection) {
			list->view ().get_selection ()->unselect_all ();
		}
	}
	for (TimeAxisView* tv : track_views) {
		tv->set_selected_regionviews (selection->regions);
	}
	if (list) {
		if (region_list_follows_selection) {
			list->set_selected (selection->regions);
		}
		list->change_connection ().block (list_was_blocked);
	}
	update_selection_markers ();
	sensitize_the_right_region_actions ();
	if (_session) {
		/* the session's object selection follows (control surfaces read it) */
		if (!selection->regions.empty ()) {
			_session->set_object_selection (selection->regions.start_time (), selection->regions.end_time ());
		} else {
			_session->clear_object_selection ();
		}
		if (_session->solo_selection_active ()) {
			play_solo_selection (false);
		}
	}
	/* with nothing to nudge the nudge buttons move the playhead, and look it */
	const char* nudge_style = get_regions_from_selection_and_entered ().empty () ? "transport button" : "nudge button";
	for (VelmorWidgets::VelmorButton* b : { &_nudge_backward_button, &_nudge_forward_button }) {
		if (b->get_name () != nudge_style) {
			b->set_name (nudge_style);
		}
	}
	if (!selection->regions.empty () && !internal_editing ()) {
		/* selected regions are worked on with the object tool; the
		 * stretch tool keeps a single one */
		if (selection->regions.size () > 1 || current_mouse_mode () != Editing::MouseTimeFX) {
			set_mouse_mode (Editing::MouseObject, false);
		}
	}
	if (!selection->regions.empty ()) {
		maybe_edit_region_in_bottom_pane (*selection->regions.front ());
	}
	update_midi_tools_region ();
	/* the piano-roll window, once made, shows the selected MIDI regions */
	pianoroll_follow_region_selection ();
}

void
Editor::time_selection_changed ()
{
	for (TimeAxisView* tv : track_views) {
		tv->hide_selection ();
	}
	update_selection_markers ();
	/* the commands on the time selection are usable exactly while there is one */
	ActionManager::set_sensitive (ActionManager::time_selection_sensitive_actions, !selection->time.empty ());
	if (_session && !drag_active ()) {
		/* the session's range selection follows; an empty one clears it */
		if (selection->time.empty () || selection->time.end_sample () == selection->time.start_sample ()) {
			_session->clear_range_selection ();
		} else {
			_session->set_range_selection (selection->time.start_time (), selection->time.end_time ());
		}
	}
	if (selection->time.empty ()) {
		return;
	}
	/* the ranges show on the selected rows, or on every row when none is */
	for (TimeAxisView* tv : track_views) {
		if (selection->tracks.empty () || selection->selected (tv)) {
			tv->show_selection (selection->time);
		} else {
			/* a selected automation lane under an unselected row */
			for (std::shared_ptr<TimeAxisView> const& c : tv->get_child_list ()) {
				if (selection->selected (c.get ())) {
					c->show_selection (selection->time);
				}
			}
		}
	}
}

void
Editor::marker_selection_changed ()
{
	for (VelmorMarker* m : _location_marker_list) {
		m->set_selected (selection->selected (m));
	}
}

/* ---- lookups */

TimeAxisView*
Editor::time_axis_view_from_stripable (std::shared_ptr<Stripable> s) const
{
	for (TimeAxisView* tv : track_views) {
		if (tv->stripable () == s) {
			return tv;
		}
	}
	return 0;
}

AxisView*
Editor::axis_view_by_stripable (std::shared_ptr<Stripable> s) const
{
	return time_axis_view_from_stripable (s);
}

AxisView*
Editor::axis_view_by_control (std::shared_ptr<AutomationControl> c) const
{
	/* the automation lane of the control, under whichever row has it */
	if (!c) {
		return 0;
	}
	for (TimeAxisView* tv : track_views) {
		if (StripableTimeAxisView* stv = dynamic_cast<StripableTimeAxisView*> (tv)) {
			if (std::shared_ptr<AutomationTimeAxisView> atv = stv->automation_child (c->id ())) {
				return atv.get ();
			}
		}
	}
	return 0;
}

StripableTimeAxisView*
Editor::get_stripable_time_axis_by_id (ZELT::ID const& id) const
{
	for (TimeAxisView* tv : track_views) {
		if (tv->stripable () && tv->stripable ()->id () == id) {
			return dynamic_cast<StripableTimeAxisView*> (tv);
		}
	}
	return 0;
}

void
Editor::get_regionviews_by_id (ZELT::ID const& id, RegionSelection& regions) const
{
	for (TimeAxisView* tv : track_views) {
		if (StreamView* sv = tv->view ()) {
			for (RegionView* rv : sv->region_views ()) {
				if (rv->region ()->id () == id) {
					regions.add (rv);
				}
			}
		}
	}
}

std::pair<TimeAxisView*, double>
Editor::trackview_by_y_position (double y, bool trackview_relative_offset) const
{
	if (!trackview_relative_offset) {
		y -= _timebars_height;
		y += vertical_adjustment.get_value ();
	}
	if (y < 0) {
		return std::make_pair ((TimeAxisView*) 0, 0.0);
	}
	for (TimeAxisView* tv : track_views) {
		std::pair<TimeAxisView*, double> const r = tv->covers_y_position (y);
		if (r.first) {
			return r;
		}
	}
	return std::make_pair ((TimeAxisView*) 0, 0.0);
}

/* ---- location markers */



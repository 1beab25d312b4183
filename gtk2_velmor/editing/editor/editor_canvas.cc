/* The editor's widgets and canvas: the toolbar, the rulers, the headers'
 * column beside the canvas, the canvas's scroll groups, the playhead, the
 * view changes (zoom, scroll), snapping, the canvas events on rows,
 * regions and markers, drops of files, and the playhead's following. */

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/menu.h>
#include <gtkmm/separator.h>

#include "zelt/compose.h"
#include "zelt/file_utils.h"
#include "zelt/stateful_diff_command.h"
#include "zelt/transmitter.h"

#include "temporal/tempo_map.h"

#include "velmor/media/smf_source.h"
#include "velmor/backend/audioengine.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/track.h"
#include "velmor/session/location.h"
#include "velmor/util/velmor.h"
#include "velmor/session/operations.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "canvas/container.h"
#include "canvas/line.h"
#include "canvas/rectangle.h"
#include "canvas/ruler.h"
#include "canvas/scroll_group.h"
#include "canvas/text.h"

#include "zelt/pthread_utils.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/bindings.h"
#include "zedor2ezu/colors.h"
#include "zedor2ezu/keyboard.h"

#include "widgets/misc_widgets.h"
#include "widgets/velmor_icon.h"

#include "program/actions.h"
#include "app/shell/keyboard.h"
#include "app/ui/velmor_ui.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "mixer/window/mixer_strip.h"

#include "editing/regions/audio_region_view.h"
#include "editing/automation/control_point.h"
#include "editing/drags/drag_manager.h"
#include "editing/context/mouse_cursors.h"
#include "editing/editor/cross_cursor.h"
#include "editing/editor/editor.h"
#include "editing/notes/note_base.h"
#include "editing/lists/editor_group_tabs.h"
#include "editing/midi/midi_region_view.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/editor/editor_cursor.h"
#include "editing/overviews/editor_summary.h"
#include "editing/tempo/tempo_curve.h"
#include "editing/overviews/editor_vsummary.h"
#include "editing/regions/region_peak_cursor.h"
#include "editing/regions/region_fx_line.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/markers/section_box.h"
#include "editing/context/selection.h"
#include "editing/rows/stream_view.h"
#include "editing/markers/velmor_marker.h"

using namespace VelmorCanvas;
using namespace Temporal;
using namespace Editing;
using VELMOR::Location;
using ZELT::string_compose;

namespace {

/* a crossing straight in or out of the canvas, not one by way of an
 * unrelated window (a menu, another application's window) */
bool
linear_crossing (GdkEventCrossing const* ev)
{
	return ev->detail != GDK_NOTIFY_NONLINEAR && ev->detail != GDK_NOTIFY_NONLINEAR_VIRTUAL;
}

inline double
round_away (double x)
{
	return x < 0 ? -std::floor (-x + 0.5) : std::floor (x + 0.5);
}

/* A ruler bar lightens while the pointer is over it (its own colour,
 * modified as the bars are, made lighter by a tenth); the events go on to
 * the canvas's handlers. */
void
light_up_on_hover (Rectangle* bar, std::string const& colour)
{
	if (!bar) {
		return;
	}
	bar->Event.connect ([bar, colour] (GdkEvent* ev) {
		if ((ev->type == GDK_ENTER_NOTIFY || ev->type == GDK_LEAVE_NOTIFY) && ev->crossing.detail != GDK_NOTIFY_INFERIOR) {
			const VelmorCanvas::Color c = UIConfiguration::instance ().color_mod (colour, "marker bar");
			bar->set_fill_color (ev->type == GDK_ENTER_NOTIFY ? Zedor2ezu::HSV (c).lighter (0.1).color () : c);
		}
		return false;
	});
}

} // namespace

double Editor::timebar_height = 15;

void
Editor::build_canvas ()
{
	timebar_height = std::max (std::ceil (17.0 * UIConfiguration::instance ().get_ui_scale ()), 13.0);
	TempoCurve::setup_sizes (timebar_height);
	_track_canvas_viewport = Gtk::manage (new GtkCanvasViewport (horizontal_adjustment, vertical_adjustment));
	/* room for the rulers and a few rows at least */
	_track_canvas_viewport->set_size_request (400, 300);
	_track_canvas = _track_canvas_viewport->canvas ();
	_track_canvas->set_background_color (UIConfiguration::instance ().color ("arrange base"));
	_track_canvas->set_name ("EditorMainCanvas");
	_track_canvas->add_events (Gdk::POINTER_MOTION_HINT_MASK | Gdk::SCROLL_MASK | Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK);
	_track_canvas->set_flags (Gtk::CAN_FOCUS);
	_track_canvas->PreRender.connect (sigc::mem_fun (*this, &Editor::pre_render));

	/* two time rulers, then the location, range and arrangement bars */
	_timebars_height = 5 * timebar_height;

	/* rows and their grid scroll both ways, under the rulers */
	hv_scroll_group = new ScrollGroup (_track_canvas->root (), ScrollGroup::ScrollSensitivity (ScrollGroup::ScrollsVertically | ScrollGroup::ScrollsHorizontally));
	hv_scroll_group->set_name ("canvas hv scroll");
	hv_scroll_group->set_position (Duple (0, _timebars_height));
	_track_canvas->add_scroller (*hv_scroll_group);
	/* the loop and punch ranges, the whole height of the rows, under them */
	_global_rect_group = new Container (hv_scroll_group);
	_global_rect_group->set_name ("global rect group");
	_loop_rect = new Rectangle (_global_rect_group, Rect (0, 0, 0, COORD_MAX));
	_loop_rect->set_name ("loop rect");
	_punch_rect = new Rectangle (_global_rect_group, Rect (0, 0, 0, COORD_MAX));
	_punch_rect->set_name ("punch rect");
	for (Rectangle* r : { _loop_rect, _punch_rect }) {
		/* a click beyond the last row is the canvas's, not the band's */
		r->set_ignore_events (true);
		r->hide ();
	}
	_grid_group = new Container (hv_scroll_group);
	_grid_group->set_name ("grid lines");
	grid_container = _grid_group;
	_trackview_group = new Container (hv_scroll_group);
	_trackview_group->set_name ("trackview group");

	/* the rulers stay at the top; their marks follow the left edge */
	no_scroll_group = new Container (_track_canvas->root ());
	no_scroll_group->set_name ("canvas no scroll");
	_ruler_background = new Rectangle (no_scroll_group, Rect (0, 0, COORD_MAX, _timebars_height));
	_ruler_background->set_outline (false);
	_ruler_background->set_fill_color (UIConfiguration::instance ().color ("ruler base"));
	h_scroll_group = new ScrollGroup (_track_canvas->root (), ScrollGroup::ScrollsHorizontally);
	h_scroll_group->set_name ("canvas h scroll");
	_track_canvas->add_scroller (*h_scroll_group);
	_marker_bar = new Rectangle (h_scroll_group, Rect (0, 2 * timebar_height, COORD_MAX, 3 * timebar_height));
	_marker_bar->set_outline_what (Rectangle::BOTTOM);
	_marker_bar->set_fill_color (UIConfiguration::instance ().color_mod ("marker bar", "marker bar"));
	_marker_bar->set_outline_color (UIConfiguration::instance ().color ("marker bar separator"));
	/* at the bar's top: a marker stands a pixel below it and is two shorter */
	_marker_group = new Container (h_scroll_group, Duple (0, 2 * timebar_height));
	_marker_group->set_name ("marker group");
	build_marker_bars (timebar_height);
	/* the line under the last ruler, over the bars' own edges (the ruler
	 * layout moves it) */
	_ruler_separator = new VelmorCanvas::Line (h_scroll_group);
	_ruler_separator->set_name ("separator between ruler and main canvas");
	_ruler_separator->set (Duple (0, 0), Duple (COORD_MAX, 0));
	_ruler_separator->set_outline_width (1);
	_ruler_separator->set_ignore_events (true);
	initialize_rulers ();
	UIConfiguration::instance ().DPIReset.connect (sigc::mem_fun (*this, &Editor::dpi_reset));
	light_up_on_hover (_tempo_bar, "tempo bar");
	light_up_on_hover (_meter_bar, "meter bar");
	light_up_on_hover (_marker_bar, "marker bar");
	light_up_on_hover (_arranger_marker_bar, "arrangement marker bar");
	light_up_on_hover (_range_marker_bar, "range marker bar");

	/* the splash tells what the start-up is doing */
	VELMOR::BootMessage (_("Setting up Editor Canvas"));

	cursor_scroll_group = new ScrollGroup (_track_canvas->root (), ScrollGroup::ScrollsHorizontally);
	cursor_scroll_group->set_name ("canvas cursor scroll");
	_track_canvas->add_scroller (*cursor_scroll_group);
	_playhead_cursor = new EditorCursor (*this, cursor_scroll_group, true);
	_playhead_cursor->set_color (UIConfiguration::instance ().color ("play head"));
	_playhead_cursor->track_canvas_item ().Event.connect ([this] (GdkEvent* ev) {
		return canvas_playhead_cursor_event (ev, &_playhead_cursor->track_canvas_item ());
	});
	_playhead_cursor->set_sensitive (UIConfiguration::instance ().get_sensitize_playhead ());
	_snapped_cursor = new EditorCursor (*this, cursor_scroll_group, false);
	_snapped_cursor->set_color (UIConfiguration::instance ().color ("edit point"));
	_snapped_cursor->hide ();
	build_selection_markers ();
	/* over the rows, under the playhead */
	_section_box = new SectionBox (*this, cursor_scroll_group);
	_section_box->set_position (VelmorCanvas::Duple (0, _timebars_height));
	_section_box->lower_to_bottom ();
	_section_box->Event.connect (sigc::mem_fun (*this, &Editor::canvas_section_box_event));
	_section_box->set_fill_color (UIConfiguration::instance ().color_mod ("selection", "selection rect"));
	_section_box->set_outline_color (UIConfiguration::instance ().color ("selection"));
	build_canvas_zones ();
	/* over the rows, in window coordinates: a layer of its own, which the
	 * readout raises over everything when it shows (raising the no-scroll
	 * layer would lift the rulers' background over the marker bars) */
	Container* peak_layer = new Container (_track_canvas->root ());
	peak_layer->set_name ("region peak cursor");
	_region_peak_cursor = new RegionPeakCursor (peak_layer);
	_region_peak_cursor->hide ();
	/* the crosshair of drawing notes and automation, over everything */
	_cross_cursor = new CrossCursor (no_scroll_group);
	_cross_cursor->set_line_width (5);
	/* the theme's colour of the verbose cursor, as the verbose cursor takes it */
	_cross_cursor->set_outline_color (UIConfiguration::instance ().color_mod ("verbose canvas cursor", "verbose canvas cursor"));
	_cross_cursor->hide ();
	/* the frame of a drop the canvas would take: in window coordinates, a
	 * layer of its own over everything */
	Container* drop_layer = new Container (_track_canvas->root ());
	drop_layer->set_name ("drop highlight");
	_drop_highlight = new Rectangle (drop_layer);
	_drop_highlight->set_name ("drop highlight");
	_drop_highlight->set_fill (false);
	_drop_highlight->set_outline_width (2);
	_drop_highlight->set_ignore_events (true);
	_drop_highlight->hide ();

	color_handler ();

	/* every item event passes here: none acts without a session or while
	 * the session loads or is being taken down */
	_track_canvas->set_event_gate ([this] { return _session && !_session->loading () && !_session->deletion_in_progress (); });
	_track_canvas->root ()->Event.connect (sigc::mem_fun (*this, &Editor::track_canvas_event));
	_track_canvas->signal_scroll_event ().connect ([this] (GdkEventScroll* ev) { return canvas_scroll_event (ev, true); }, false);
	_track_canvas->signal_size_allocate ().connect (sigc::mem_fun (*this, &Editor::canvas_allocate));
	/* a key the canvas may not act on goes on to the window's bindings */
	_track_canvas->signal_key_press_event ().connect ([this] (GdkEventKey* ev) { return _track_canvas->items_take_events () && key_press_handler (ev); }, false);
	_track_canvas->signal_enter_notify_event ().connect ([this] (GdkEventCrossing* ev) {
		_pointer_event_point = VelmorCanvas::Duple (ev->x, ev->y);
		_pointer_event_point_known = true;
		if (ev->detail != GDK_NOTIFY_INFERIOR) {
			const bool was_inside = within_track_canvas;
			within_track_canvas = true;
			set_entered_track (ev->y >= _timebars_height ? trackview_by_y_position (ev->y, false).first : 0);
			reset_canvas_action_sensitivity (true);
			if (!was_inside) {
				/* the keys work on what the pointer came to, once per visit */
				_track_canvas->grab_focus ();
				sensitize_the_right_region_actions (linear_crossing (ev));
			}
		}
		return false;
	}, false);
	_track_canvas->signal_leave_notify_event ().connect ([this] (GdkEventCrossing* ev) {
		if (ev->detail != GDK_NOTIFY_INFERIOR) {
			const bool was_inside = within_track_canvas;
			within_track_canvas = false;
			_pointer_event_point_known = false;
			_snapped_cursor->hide ();
			/* the note views let go of the keys they took */
			DropDownKeys ();
			set_entered_control_point (0);
			set_entered_automation_line (std::shared_ptr<AutomationLine> ());
			set_entered_track (0);
			/* the region commands no longer act on the region the
			 * pointer was over when it left the canvas (the canvas
			 * may not tell the region of a pointer gone this way) */
			set_entered_regionview (0);
			reset_canvas_action_sensitivity (false);
			if (was_inside) {
				sensitize_the_right_region_actions (linear_crossing (ev));
			}
		}
		return false;
	}, false);
	/* A modal window that came up under the pointer (a progress window, a
	 * question) took it off the canvas; when its grab ends the pointer may
	 * be back over the canvas without a crossing of its own (the toolkit
	 * sends none when the window went while it held the grab), so the canvas
	 * looks for itself whether the pointer is on it. */
	_track_canvas->signal_grab_notify ().connect ([this] (bool was_grabbed) {
		if (!was_grabbed || within_track_canvas) {
			/* (was_grabbed false: a grab now shadows the canvas) */
			return;
		}
		Glib::RefPtr<Gdk::Window> win = _track_canvas->get_window ();
		Glib::RefPtr<Gdk::Display> display = _track_canvas->get_display ();
		if (!win || !display || !_track_canvas->get_mapped ()) {
			return;
		}
		int wx = 0, wy = 0;
		Glib::RefPtr<Gdk::Window> under = display->get_window_at_pointer (wx, wy);
		if (!under || under->get_toplevel () != win->get_toplevel ()) {
			/* another window is over the canvas there, or the pointer is elsewhere */
			return;
		}
		int x = 0, y = 0;
		Gdk::ModifierType mask;
		win->get_pointer (x, y, mask);
		Gtk::Allocation const a = _track_canvas->get_allocation ();
		if (!_track_canvas->get_has_window ()) {
			x -= a.get_x ();
			y -= a.get_y ();
		}
		if (x < 0 || y < 0 || x >= a.get_width () || y >= a.get_height ()) {
			return;
		}
		within_track_canvas = true;
		_pointer_event_point = VelmorCanvas::Duple (x, y);
		_pointer_event_point_known = true;
		set_entered_track (y >= _timebars_height ? trackview_by_y_position (y, false).first : 0);
		reset_canvas_action_sensitivity (true);
		sensitize_the_right_region_actions (true);
	});
	_track_canvas->signal_motion_notify_event ().connect ([this] (GdkEventMotion* ev) {
		_pointer_event_point = VelmorCanvas::Duple (ev->x, ev->y);
		_pointer_event_point_known = true;
		/* the row under the pointer: its keys (automation) follow it */
		set_entered_track (ev->y >= _timebars_height ? trackview_by_y_position (ev->y, false).first : 0);
		/* with the edit point at the mouse, the commands on the regions at
		 * the edit point follow the pointer onto and off their times (with
		 * nothing selected, "Choose Top..." is usable just while there are) */
		if (_edit_point == EditAtMouse && _session && !drag_active () && selection->regions.empty () && !entered_region_view () &&
		    !selection->tracks.empty ()) {
			Glib::RefPtr<Gtk::Action> top = ActionManager::get_action (X_("Region"), X_("choose-top-region"), false);
			RegionSelection at;
			get_regions_at (at, _get_preferred_edit_position (EDIT_IGNORE_NONE, false, false), selection->tracks);
			if (top && top->get_sensitive () == at.empty ()) {
				sensitize_the_right_region_actions (false);
			}
		}
		pointer_cursor_follow ((GdkEvent*) ev);
		update_cross_cursor ((GdkEvent*) ev);
		/* while a drag runs, the drag places the snapped cursor, or hid it */
		if (_edit_point == EditAtMouse && _session && UIConfiguration::instance ().get_show_snapped_cursor () && !drag_active ()) {
			timepos_t where (canvas_event_sample ((GdkEvent*) ev));
			if (ev->x >= 0) {
				where = timepos_t ((samplepos_t) ((ev->x + horizontal_adjustment.get_value ()) * _samples_per_pixel));
			}
			snap_to_with_modifier (where, (GdkEvent*) ev);
			set_snapped_cursor_position (where);
		}
		return false;
	}, false);

	/* files and regions dropped onto the canvas */
	std::vector<Gtk::TargetEntry> targets;
	targets.push_back (Gtk::TargetEntry ("x-velmor/region.zeltids", Gtk::TARGET_SAME_APP));
	targets.push_back (Gtk::TargetEntry ("x-velmor/region.zeltid", Gtk::TARGET_SAME_APP));
	targets.push_back (Gtk::TargetEntry ("text/uri-list"));
	targets.push_back (Gtk::TargetEntry ("text/plain"));
	/* what some desktops' file managers offer for a drop onto a window */
	targets.push_back (Gtk::TargetEntry ("application/x-rootwin-drop"));
	/* the motion is answered by the editor (what goes where, copy or link),
	 * not by the toolkit's default, which accepts anything anywhere */
	_track_canvas->drag_dest_set (targets, Gtk::DEST_DEFAULT_DROP, Gdk::ACTION_COPY | Gdk::ACTION_LINK);
	_track_canvas->signal_drag_motion ().connect (sigc::mem_fun (*this, &Editor::track_canvas_drag_motion), false);
	_track_canvas->signal_drag_leave ().connect ([this] (Glib::RefPtr<Gdk::DragContext> const&, guint) { show_drop_highlight (false); });
	_track_canvas->signal_drag_data_received ().connect ([this] (Glib::RefPtr<Gdk::DragContext> const& ctx, int x, int y, Gtk::SelectionData const& data, guint, guint time) {
		const std::string target = data.get_target ();
		if (target == "x-velmor/region.zeltid" || target == "x-velmor/region.zeltids") {
			if (!VELMOR::AudioEngine::instance () || !VELMOR::AudioEngine::instance ()->running ()) {
				return;
			}
			/* region ids from the region lists, joined by commas */
			std::vector<ZELT::ID> ids;
			std::string piece;
			const std::string txt = data.get_data_as_string () + ",";
			for (char c : txt) {
				if (c != ',') {
					piece += c;
				} else if (!piece.empty ()) {
					ids.push_back (ZELT::ID (piece));
					piece.clear ();
				}
			}
			if (ids.size () == 1) {
				drop_region (ids.front (), x, y);
			} else {
				drop_regions (ids, x, y);
			}
			ctx->drag_finish (true, false, time);
			return;
		}
		std::vector<std::string> uris = data.get_uris ();
		if (uris.empty ()) {
			/* text/plain: one URI per line */
			std::string txt = data.get_data_as_string ();
			std::string line;
			for (char c : txt) {
				if (c == '\n' || c == '\r') {
					if (!line.empty ()) {
						uris.push_back (line);
					}
					line.clear ();
				} else {
					line += c;
				}
			}
			if (!line.empty ()) {
				uris.push_back (line);
			}
		}
		if (!VELMOR::AudioEngine::instance () || !VELMOR::AudioEngine::instance ()->running ()) {
			/* nothing is dropped while the engine is stopped */
			return;
		}
		/* a plain copy from the source, or anything else (a move or a link) */
		const bool copy = (ctx->get_actions () & ~Gdk::ACTION_DEFAULT) == Gdk::ACTION_COPY;
		drop_uris (uris, x, y, copy);
		ctx->drag_finish (true, false, time);
	});

	/* the headers' column: a label row per ruler, then the row headers,
	 * which scroll with the rows */
	controls_layout.set_vadjustment (vertical_adjustment);
	controls_layout.put (edit_controls_vbox, 0, 0);
	controls_layout.set_size_request (260, -1);
	controls_layout.signal_size_allocate ().connect ([this] (Gtk::Allocation& a) {
		edit_controls_vbox.set_size_request (a.get_width (), -1);
	});
	edit_controls_vbox.set_spacing (0);
	/* the empty area under the row headers: a click clears the track
	 * selection, a double or context click asks for new tracks, and the
	 * wheel scrolls the rows as over the canvas */
	controls_layout.set_name ("EditControlsBase");
	controls_layout.add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::SCROLL_MASK);
	controls_layout.signal_button_press_event ().connect (sigc::mem_fun (*this, &Editor::edit_controls_button_event));
	controls_layout.signal_button_release_event ().connect (sigc::mem_fun (*this, &Editor::edit_controls_button_event));
	controls_layout.signal_scroll_event ().connect (sigc::mem_fun (*this, &Editor::control_layout_scroll), false);
	if (UIConfiguration::instance ().get_render_plus_hints ()) {
		controls_layout.signal_expose_event ().connect ([this] (GdkEventExpose* ev) {
			VelmorWidgets::VelmorIcon::expose_with_text (ev, &controls_layout, VelmorWidgets::VelmorIcon::ShadedPlusSign,
			                                             _("Right-click\nor Double-click here\nto add Track, Bus,\n or VCA."));
			return false;
		}, true);
	}
	ruler_label_event_box.add (ruler_label_vbox);
	header_column.pack_start (ruler_label_event_box, false, false);
	/* the route-group tabs, left of the row headers and scrolled with them */
	_group_tabs = Gtk::manage (new EditorGroupTabs (*this));
	_group_tabs->set_tooltip_text (_("Groups: click to (de)activate\nContext-click for other operations"));
	_group_tabs->add_events (Gdk::SCROLL_MASK);
	_group_tabs->signal_scroll_event ().connect (sigc::mem_fun (*this, &Editor::control_layout_scroll), false);
	Gtk::HBox* rows_box = Gtk::manage (new Gtk::HBox);
	rows_box->pack_start (*_group_tabs, false, false);
	rows_box->pack_start (controls_layout, true, true);
	header_column.pack_start (*rows_box, true, true);

	edit_vscrollbar.set_adjustment (vertical_adjustment);
	edit_hscrollbar.set_adjustment (horizontal_adjustment);
	horizontal_adjustment.signal_value_changed ().connect ([this] () {
		/* a drag of the scroll bar moves the left edge */
		const samplepos_t s = (samplepos_t) std::floor (horizontal_adjustment.get_value () * _samples_per_pixel);
		if (s != _leftmost_sample) {
			_leftmost_sample = s;
			update_rulers ();
			redisplay_grid (false);
			StreamView::update_realised (*this);
		}
	});
	vertical_adjustment.signal_value_changed ().connect ([this] () {
		if (pending_visual_change.idle_handler_id < 0) {
			/* the readout stood over a region that has scrolled away (a
			 * visual change under way hides it itself) */
			_region_peak_cursor->hide ();
		}
		_group_tabs->set_offset (vertical_adjustment.get_value ());
		catch_up_rows (false);
		StreamView::update_realised (*this);
		_track_canvas->zoomed ();
	});

	edit_pane_table.attach (header_column, 0, 1, 0, 1, Gtk::FILL, Gtk::FILL | Gtk::EXPAND);
	edit_pane_table.attach (*_track_canvas_viewport, 1, 2, 0, 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL | Gtk::EXPAND);
	edit_pane_table.attach (edit_vscrollbar, 3, 4, 0, 1, Gtk::FILL, Gtk::FILL | Gtk::EXPAND);
	edit_pane_table.attach (edit_hscrollbar, 1, 2, 1, 2, Gtk::FILL | Gtk::EXPAND, Gtk::FILL);
}

void
Editor::load_bindings ()
{
	own_bindings = Zedor2ezu::Bindings::get_bindings (X_("Editor"));
	if (!own_bindings) {
		/* no such set in the key-bindings file: an empty one, which the
		 * key-binding editor can fill */
		own_bindings = new Zedor2ezu::Bindings (X_("Editor"));
	}
	load_shared_bindings ();
	bindings.push_back (own_bindings);
	/* a key pressed while the editor (or a widget in it) has the focus is
	 * looked up in these sets, in this order */
	Zedor2ezu::set_widget_bindings (contents (), bindings, X_("velmor-bindings"));
}

void
Editor::register_actions ()
{
	_editor_actions = ActionManager::create_action_group (own_bindings, X_("Editor"));
	_editor_menu_actions = ActionManager::create_action_group (own_bindings, X_("EditorMenu"));
	register_menu_titles ();
	register_mouse_actions ();
	reg_sens (_editor_actions, "scroll-forward-page", _("Scroll Forward a Page"), sigc::mem_fun (*this, &Editor::scroll_right_half_page));
	reg_sens (_editor_actions, "scroll-backward-page", _("Scroll Backward a Page"), sigc::mem_fun (*this, &Editor::scroll_left_half_page));
	reg_sens (_editor_actions, "zoom-to-session", _("Zoom to Session"), sigc::mem_fun (*this, &Editor::temporal_zoom_session));
	reg_sens (_editor_actions, "zoom-to-extents", _("Zoom to Extents"), sigc::mem_fun (*this, &Editor::temporal_zoom_extents));
	reg_sens (_editor_actions, "fit-selection", _("Fit Selection (Vertical)"), sigc::mem_fun (*this, &Editor::fit_selection));
	reg_sens (_editor_actions, "step-tracks-down", _("Step Tracks Down"), [this] () { scroll_down_one_track (true); });
	reg_sens (_editor_actions, "step-tracks-up", _("Step Tracks Up"), [this] () { scroll_up_one_track (true); });
	reg_sens (_editor_actions, "scroll-backward", _("Scroll Backward"), [this] () { scroll_backward (0.8f); });
	reg_sens (_editor_actions, "scroll-forward", _("Scroll Forward"), [this] () { scroll_forward (0.8f); });
	reg_sens (_editor_actions, "cycle-edit-point", _("Change Edit Point"), sigc::bind (sigc::mem_fun (*this, &Editor::cycle_edit_point), false));
	reg_sens (_editor_actions, "cycle-edit-mode", _("Cycle Edit Mode"), sigc::mem_fun (*this, &Editor::cycle_edit_mode));
	reg_sens (_editor_actions, "loudness-analyze-region-selection", _("Loudness Analysis..."), sigc::mem_fun (*this, &Editor::loudness_analyze_region_selection));
	reg_sens (_editor_actions, "loudness-analyze-range-selection", _("Loudness Analysis..."), sigc::mem_fun (*this, &Editor::loudness_analyze_range_selection));
	/* it sets the master bus's loudness gain: a change a read-only session cannot keep */
	ActionManager::write_sensitive_actions.push_back (
	        reg_sens (_editor_actions, "LoudnessAssistant", _("Loudness Assistant..."), sigc::bind (sigc::mem_fun (*this, &Editor::loudness_assistant), false)));
	/* the commands on the time selection: usable only while there is one */
	for (Glib::RefPtr<Gtk::Action> const& act : {
	             reg_sens (_editor_actions, "editor-analyze-loudness", _("Loudness Analysis"), sigc::mem_fun (*this, &Editor::loudness_analyze_range_selection)),
	             reg_sens (_editor_actions, "editor-analyze-spectrum", _("Spectral Analysis"), sigc::mem_fun (*this, &Editor::spectral_analyze_range_selection)),
	             reg_sens (_editor_actions, "editor-loudness-assistant", _("Loudness Assistant"), sigc::bind (sigc::mem_fun (*this, &Editor::loudness_assistant), true)),
	             reg_sens (_editor_actions, "editor-polarity-optimizer", _("Optimize Polarity..."), sigc::mem_fun (*this, &Editor::try_polarity_optimize_selection)) }) {
		ActionManager::time_selection_sensitive_actions.push_back (act);
	}
	register_view_preset_actions ();
	register_mode_actions ();
	register_region_actions ();
	register_navigation_actions ();
	register_track_command_actions ();
	register_view_actions ();
	register_row_toggle_actions ();
	register_track_actions ();
	register_section_actions ();
	register_selection_actions ();
	/* the commands on the selected strips are greyed out while none is
	 * selected, and "Toggle Active" while no track or bus is */
	for (const char* name : { "show-plist-selector", "track-solo-toggle", "track-mute-toggle", "track-solo-isolate-toggle", "remove-track",
	                          "fit-selection", "track-height-largest", "track-height-larger", "track-height-large", "track-height-normal",
	                          "track-height-small" }) {
		if (Glib::RefPtr<Gtk::Action> a = _editor_actions->get_action (name)) {
			ActionManager::stripable_selection_sensitive_actions.push_back (a);
		}
	}
	if (Glib::RefPtr<Gtk::Action> a = _editor_actions->get_action ("toggle-track-active")) {
		ActionManager::route_selection_sensitive_actions.push_back (a);
	}

	reg_sens (_editor_actions, "toggle-zoom", _("Toggle Zoom State"), sigc::mem_fun (*this, &Editor::swap_visual_state));
	reg_sens (_editor_actions, "undo-last-selection-op", _("Undo Selection Change"), sigc::mem_fun (*this, &Editor::undo_selection_op));
	reg_sens (_editor_actions, "redo-last-selection-op", _("Redo Selection Change"), sigc::mem_fun (*this, &Editor::redo_selection_op));

	/* No reader of that format is built in: the action is kept (menus and key
	 * bindings may name it) but never becomes sensitive, not even with a
	 * session. */
	Glib::RefPtr<Gtk::Action> pt = ActionManager::register_action (_editor_actions, "addExistingPTFiles", _("Import PT session..."),
	                                                                sigc::mem_fun (*this, &Editor::external_pt_dialog));
	pt->set_sensitive (false);
	register_region_list_actions ();

	_touched_automation_action = ActionManager::register_toggle_action (_editor_actions, "show-touched-automation", _("Show Automation Lane on Touch"),
	                                                                    sigc::mem_fun (*this, &Editor::toggle_show_touched_automation));

	/* what other windows reach through the editor interface */
	editor_menu_actions = _editor_menu_actions;
	region_actions = ActionManager::get_action_group (X_("Region"));
	region_action_map.clear ();
	if (region_actions) {
		for (Glib::RefPtr<Gtk::Action> const& a : region_actions->get_actions ()) {
			region_action_map[a->get_name ()] = a;
		}
	}
}

void
Editor::register_menu_titles ()
{
	/* Actions without a command: the menus file names them as the titles of
	 * its menus and submenus (the menu bar's Track and Region menus among
	 * them). */
	struct Title {
		const char* name;
		const char* label;
	};
	const Title titles[] = {
		{ "AlignMenu", N_("Align") },
		{ "Autoconnect", N_("Autoconnect") },
		{ "AutomationMenu", N_("Automation") },
		{ "Crossfades", N_("Crossfades") },
		{ "Edit", N_("Edit") },
		{ "Tempo", N_("Tempo") },
		{ "EditCursorMovementOptions", N_("Move Selected Marker") },
		{ "EditSelectRangeOptions", N_("Select Range Operations") },
		{ "EditSelectRegionOptions", N_("Select Regions") },
		{ "EditPointMenu", N_("Edit Point") },
		{ "MarkerClickBehavior", N_("Marker Interaction") },
		{ "FadeMenu", N_("Fade") },
		{ "LatchMenu", N_("Latch") },
		{ "RegionMenu", N_("Region") },
		{ "RegionMenuLayering", N_("Layering") },
		{ "RegionMenuPosition", N_("Position") },
		{ "RegionMenuMarkers", N_("Markers") },
		{ "RegionMenuEdit", N_("Edit") },
		{ "RegionMenuTrim", N_("Trim") },
		{ "RegionMenuGain", N_("Gain") },
		{ "RegionMenuRanges", N_("Ranges") },
		{ "RegionMenuFades", N_("Fades") },
		{ "RegionMenuMIDI", N_("MIDI") },
		{ "RegionMenuDuplicate", N_("Duplicate") },
		{ "Link", N_("Link") },
		{ "ZoomFocusMenu", N_("Zoom Focus") },
		{ "LocateToMarker", N_("Locate to Markers") },
		{ "MarkerMenu", N_("Markers") },
		{ "CueMenu", N_("Cues") },
		{ "MeterFalloff", N_("Meter falloff") },
		{ "MeterHold", N_("Meter hold") },
		{ "MIDI", N_("MIDI Options") },
		{ "MiscOptions", N_("Misc Options") },
		{ "Monitoring", N_("Monitoring") },
		{ "MoveActiveMarkMenu", N_("Active Mark") },
		{ "MovePlayHeadMenu", N_("Playhead") },
		{ "PlayMenu", N_("Play") },
		{ "PrimaryClockMenu", N_("Primary Clock") },
		{ "Pullup", N_("Pullup / Pulldown") },
		{ "RegionEditOps", N_("Region operations") },
		{ "RegionGainMenu", N_("Gain") },
		{ "RulerMenu", N_("Rulers") },
		{ "SavedViewMenu", N_("Editor Views") },
		{ "ScrollMenu", N_("Scroll") },
		{ "SecondaryClockMenu", N_("Secondary Clock") },
		{ "Select", N_("Select") },
		{ "SelectMenu", N_("Select") },
		{ "SeparateMenu", N_("Separate") },
		{ "ConsolidateMenu", N_("Consolidate") },
		{ "AnalyzeMenu", N_("Analyze") },
		{ "SetLoopMenu", N_("Loop") },
		{ "SetPunchMenu", N_("Punch") },
		{ "Solo", N_("Solo") },
		{ "Subframes", N_("Subframes") },
		{ "SyncMenu", N_("Sync") },
		{ "TempoMenu", N_("Tempo") },
		{ "MappingMenu", N_("Mapping") },
		{ "Timecode", N_("Timecode fps") },
		{ "LayerDisplay", N_("Region Layers") },
		{ "GridChoiceTriplets", N_("Triplets") },
		{ "GridChoiceQuintuplets", N_("Quintuplets") },
		{ "GridChoiceSeptuplets", N_("Septuplets") },
		{ "TrackHeightMenu", N_("Height") },
		{ "TrackMenu", N_("Track") },
		{ "TrackPlaylistMenu", N_("Playlists") },
		{ "Tools", N_("Tools") },
		{ "View", N_("View") },
		{ "ZoomFocus", N_("Zoom Focus") },
		{ "ZoomMenu", N_("Zoom") },
		{ "LuaScripts", N_("Lua Scripts") },
		{ "GlobalQuantize", N_("Global Quantization") },
		{ "MixTools", N_("Mix Tools") },
		{ "MixSave", N_("Mixer Save/Recall") },
		{ "MixSaveLocal", N_("Local") },
		{ "MixSaveGlobal", N_("Global") },
		{ "MixScenes", N_("Scenes") },
		{ "VideoMonitorMenu", N_("Video Monitor") },
	};
	for (Title const& t : titles) {
		Glib::RefPtr<Gtk::Action> a = ActionManager::register_action (_editor_menu_actions, t.name, _(t.label));
		if (!strcmp (t.name, "TrackHeightMenu")) {
			/* the height submenu is greyed out without a selected strip */
			ActionManager::stripable_selection_sensitive_actions.push_back (a);
		}
	}
}

void
Editor::canvas_allocate (Gtk::Allocation& alloc)
{
	const double old_height = _canvas_height;
	_canvas_width = alloc.get_width ();
	_visible_canvas_width = _canvas_width;
	_canvas_height = alloc.get_height ();
	horizontal_adjustment.set_page_size (_canvas_width);
	horizontal_adjustment.set_page_increment (_canvas_width / 2);
	size_drop_zone ();
	if (_cross_cursor) {
		_cross_cursor->set_extents (_canvas_width, _canvas_height);
	}
	if (_canvas_height != old_height) {
		/* only a new height re-fits the rows to a chosen count (which
		 * scrolls them to the top); a new width leaves them as they are */
		vertical_adjustment.set_page_size (std::max (1.0, _canvas_height - _timebars_height));
		vertical_adjustment.set_page_increment (std::max (1.0, _canvas_height - _timebars_height) / 2);
		if (_visible_track_count >= 0) {
			set_visible_track_count (_visible_track_count);
		}
	}
	/* the rulers and the grid reach the new right edge */
	update_fixed_rulers ();
	update_tempo_based_rulers ();
	redisplay_grid (false);
	redisplay_track_views ();
}

/* ---- the view */

samplecnt_t
Editor::current_page_samples () const
{
	return (samplecnt_t) std::floor (_canvas_width * _samples_per_pixel);
}

std::pair<timepos_t, timepos_t>
Editor::max_zoom_extent () const
{
	if (!_session) {
		/* a minute to zoom over until there is a session */
		return std::make_pair (timepos_t (), timepos_t (60 * 48000));
	}
	return session_gui_extents (true);
}

void
Editor::set_samples_per_pixel (samplecnt_t spp)
{
	if (spp < 1) {
		return;
	}
	const samplecnt_t three_days = 3 * 24 * 60 * 60 * (_session ? _session->sample_rate () : 48000);
	const samplecnt_t lots_of_pixels = 4000;
	/* the widest zoom shows three days on a wide screen at most */
	if (spp * lots_of_pixels > three_days) {
		spp = std::max<samplecnt_t> (1, three_days / lots_of_pixels);
	}
	_samples_per_pixel = spp;
	if (_summary) {
		_summary->set_overlays_dirty ();
	}
}

void
Editor::set_horizontal_position (double p)
{
	EditingContext::set_horizontal_position (p);
	update_rulers ();
}

void
Editor::visual_changer (VisualChange const& vc)
{
	_region_peak_cursor->hide ();
	if (vc.pending & VisualChange::ZoomLevel) {
		set_samples_per_pixel (vc.samples_per_pixel);
		/* the rows on the screen follow at once, the others a little later,
		 * nearest first (or as they are scrolled into view): a zoom costs
		 * what is seen */
		_trackview_group->block_change_notifications ();
		_rows_behind_zoom.clear ();
		for (TimeAxisView* tv : track_views) {
			if (row_on_screen (tv, 0.0)) {
				tv->set_samples_per_pixel (_samples_per_pixel);
			} else {
				_rows_behind_zoom.insert (tv);
			}
		}
		/* the whole view is drawn again below */
		_trackview_group->unblock_change_notifications (false);
		if (!_rows_behind_zoom.empty () && !_zoom_rows_idle.connected ()) {
			/* not a slot tracked by the editor: making and dropping one
			 * walks every slot the editor is tracked by */
			_zoom_rows_idle = Glib::signal_idle ().connect ([this] () { return idle_zoom_rows (); }, Glib::PRIORITY_LOW);
		}
		reposition_location_markers ();
		reposition_metric_marks ();
		_playhead_cursor->reposition ();
		_snapped_cursor->reposition ();
		if (!selection->time.empty ()) {
			time_selection_changed ();
		}
		_track_canvas->zoomed ();
	}
	if (vc.pending & VisualChange::TimeOrigin) {
		/* the scroll range reaches past the furthest point in view */
		const double px = vc.time_origin / (double) _samples_per_pixel;
		horizontal_adjustment.set_upper (std::max (horizontal_adjustment.get_upper (), px + 2 * _canvas_width));
		set_horizontal_position (px);
	} else if (vc.pending & VisualChange::ZoomLevel) {
		set_horizontal_position (_leftmost_sample / (double) _samples_per_pixel);
	}
	if (vc.pending & VisualChange::YOrigin) {
		vertical_adjustment.set_value (std::max (0.0, std::min (vc.y_origin, vertical_adjustment.get_upper () - vertical_adjustment.get_page_size ())));
	}
	const double end_px = max_zoom_extent ().second.samples () / (double) _samples_per_pixel;
	horizontal_adjustment.set_upper (std::max (end_px, horizontal_adjustment.get_value () + _canvas_width));
	update_rulers ();
	redisplay_grid (false);
	StreamView::update_realised (*this);
	if (vc.pending != VisualChange::YOrigin) {
		update_video_timeline (false);
	}
	/* a render follows every change, so that the next one can come */
	_track_canvas->queue_draw ();
	if (_summary) {
		_summary->set_overlays_dirty ();
		_vsummary->set_overlays_dirty ();
	}
}

bool
Editor::row_on_screen (TimeAxisView const* tv, double margin) const
{
	if (tv->hidden ()) {
		return false;
	}
	const double page = std::max (1.0, vertical_adjustment.get_page_size ());
	const double top = vertical_adjustment.get_value () - margin * page;
	const double bottom = vertical_adjustment.get_value () + (1.0 + margin) * page;
	return tv->y_position () <= bottom && tv->y_position () + tv->effective_height () >= top;
}

void
Editor::catch_up_rows (bool all)
{
	for (auto i = _rows_behind_zoom.begin (); i != _rows_behind_zoom.end ();) {
		if (all || row_on_screen (*i)) {
			(*i)->set_samples_per_pixel (_samples_per_pixel);
			i = _rows_behind_zoom.erase (i);
		} else {
			++i;
		}
	}
}

bool
Editor::idle_zoom_rows ()
{
	/* a few rows per call, so that the GUI stays quick; those a scroll
	 * reaches first (a page above and below) before the others */
	int n = 0;
	for (auto i = _rows_behind_zoom.begin (); i != _rows_behind_zoom.end () && n < 8;) {
		if (row_on_screen (*i)) {
			(*i)->set_samples_per_pixel (_samples_per_pixel);
			i = _rows_behind_zoom.erase (i);
			++n;
		} else {
			++i;
		}
	}
	for (auto i = _rows_behind_zoom.begin (); i != _rows_behind_zoom.end () && n < 8; ++n) {
		(*i)->set_samples_per_pixel (_samples_per_pixel);
		i = _rows_behind_zoom.erase (i);
	}
	return !_rows_behind_zoom.empty ();
}

bool
Editor::canvas_renders () const
{
	return _track_canvas && _track_canvas->is_mapped () && _track_canvas->get_window ();
}

void
Editor::redisplay_grid (bool)
{
	if (!_session) {
		return;
	}
	if (grid_musical ()) {
		compute_bbt_ruler_scale (_leftmost_sample, _leftmost_sample + current_page_samples ());
	} else if (grid_type () == GridTypeTimecode) {
		/* its lines and its snapping step follow the timecode ruler's
		 * scale, shown or not */
		set_timecode_ruler_scale (_leftmost_sample, _leftmost_sample + current_page_samples ());
	}
	update_grid ();
}

void
Editor::color_handler ()
{
	UIConfiguration& ui (UIConfiguration::instance ());
	_track_canvas->set_background_color (ui.color ("arrange base"));
	_ruler_background->set_fill_color (ui.color ("ruler base"));
	for (VelmorCanvas::Ruler* r : { _timecode_ruler, _samples_ruler, _minsec_ruler, _bbt_ruler }) {
		if (r) {
			r->set_fill_color (ui.color ("ruler base"));
			r->set_outline_color (ui.color ("ruler text"));
		}
	}
	if (_section_box) {
		_section_box->set_fill_color (ui.color_mod ("selection", "selection rect"));
		_section_box->set_outline_color (ui.color ("selection"));
	}
	_playhead_cursor->set_color (ui.color ("play head"));

	/* the bars with their separating edge; the tempo bar keeps its edge */
	struct Bar {
		Rectangle* bar;
		char const* colour;
		bool edge;
	};
	const Bar bars[] = {
		{ _meter_bar, "meter bar", true },
		{ _tempo_bar, "tempo bar", false },
		{ _marker_bar, "marker bar", true },
		{ _arranger_marker_bar, "arrangement marker bar", true },
		{ _range_marker_bar, "range marker bar", true },
	};
	for (Bar const& b : bars) {
		if (!b.bar) {
			continue;
		}
		b.bar->set_fill_color (ui.color_mod (b.colour, "marker bar"));
		if (b.edge) {
			b.bar->set_outline_color (ui.color ("marker bar separator"));
		}
	}
	if (_ruler_separator) {
		_ruler_separator->set_outline_color (ui.color ("track separator"));
	}
	if (_loop_rect) {
		_loop_rect->set_fill_color (ui.color_mod ("transport loop rect", "loop rectangle"));
		_loop_rect->set_outline_color (ui.color ("transport loop rect"));
	}
	if (_punch_rect) {
		_punch_rect->set_fill_color (ui.color ("transport punch rect"));
		_punch_rect->set_outline_color (ui.color ("transport punch rect"));
	}
	if (_drop_highlight) {
		_drop_highlight->set_outline_color (ui.color ("selection"));
	}
	if (_range_drag_rect) {
		_range_drag_rect->set_fill_color (ui.color ("range drag bar rect"));
		_range_drag_rect->set_outline_color (ui.color ("range drag bar rect"));
	}

	/* the markers, the arrangement sections and the notes take theirs anew */
	if (_session) {
		clear_location_markers ();
		update_marker_display ();
		update_section_rects ();
	}
	NoteBase::set_colors ();
	_track_canvas->queue_draw ();
}

double
Editor::get_y_origin () const
{
	return vertical_adjustment.get_value ();
}

VelmorCanvas::GtkCanvas*
Editor::get_canvas () const
{
	return _track_canvas;
}

timepos_t
Editor::_get_preferred_edit_position (EditIgnoreOption ignore, bool from_context_menu, bool from_outside_canvas)
{
	if (!_session) {
		return timepos_t ();
	}
	/* a selected marker counts as the playhead unless the playhead is left out */
	EditPoint ep = _edit_point == EditAtSelectedMarker ? EditAtPlayhead : _edit_point;
	if (ep == EditAtMouse) {
		if (from_outside_canvas) {
			ep = EditAtPlayhead;
		} else if (from_context_menu) {
			/* where the menu was asked for, as clicked: not snapped */
			return timepos_t (_context_click_sample >= 0 ? _context_click_sample : _snapped_cursor->current_sample ());
		}
	}
	/* the marker under the pointer, whatever the edit point */
	if (_entered_marker) {
		return _entered_marker->position ();
	}
	if (ignore == EDIT_IGNORE_PHEAD && ep == EditAtPlayhead) {
		ep = EditAtSelectedMarker;
	}
	if (ignore == EDIT_IGNORE_MOUSE && ep == EditAtMouse) {
		ep = EditAtPlayhead;
	}
	if (ep == EditAtSelectedMarker) {
		if (!selection->markers.empty ()) {
			bool is_start = true;
			if (VELMOR::Location* loc = find_location_from_marker (selection->markers.front (), is_start)) {
				return is_start ? loc->start () : loc->end ();
			}
		}
		ep = EditAtMouse;
	}
	if (ep == EditAtMouse) {
		samplepos_t where;
		bool in_canvas = false;
		/* with the pointer away from the timeline: position 0 */
		if (!mouse_sample (where, in_canvas)) {
			return timepos_t ();
		}
		timepos_t t (std::max<samplepos_t> (0, where));
		snap_to (t);
		return t;
	}
	if (dragging_playhead () && _playhead_cursor) {
		return timepos_t (_playhead_cursor->current_sample ());
	}
	return timepos_t (_session->audible_sample ());
}

/* ---- snapping */

namespace {

/* `p` rounded to a multiple of `step` by the rounding mode; `half` is the
 * remainder above which the nearest step is the next one */
samplepos_t
round_to_step (samplepos_t p, samplepos_t step, RoundMode mode, samplepos_t half)
{
	if (step <= 0) {
		return p;
	}
	const samplepos_t r = p % step;
	const samplepos_t up = (samplepos_t) (step * std::ceil ((double) p / step));
	const samplepos_t down = (samplepos_t) (step * std::floor ((double) p / step));
	switch (mode) {
	case RoundDownMaybe:
		return r == 0 ? p : down;
	case RoundDownAlways:
		return r == 0 ? p - step : down;
	case RoundNearest:
		return r == 0 ? p : (r > half ? up : down);
	case RoundUpAlways:
		return r == 0 ? p + step : up;
	case RoundUpMaybe:
		return r == 0 ? p : up;
	}
	return (int) mode > 0 ? up : down;
}

samplepos_t
round_to_step (samplepos_t p, samplepos_t step, RoundMode mode)
{
	return round_to_step (p, step, mode, step / 2);
}

/* (a grid step before the timeline's start is its start) */
timepos_t
at_sample (samplepos_t s)
{
	return timepos_t (std::max<samplepos_t> (0, s));
}

} // namespace

timepos_t
Editor::snap_to_grid (timepos_t const& presnap, RoundMode direction, SnapPref gpref) const
{
	timepos_t ret (presnap);
	if (grid_musical ()) {
		ret = snap_to_bbt (presnap, direction, gpref);
	}
	if (!_session) {
		return ret;
	}
	switch (grid_type ()) {
	case GridTypeCDFrame:
		return snap_to_cd_frames (presnap, direction, gpref);
	case GridTypeMinSec:
		return snap_to_minsec (presnap, direction, gpref);
	case GridTypeTimecode:
		return snap_to_timecode (presnap, direction, gpref);
	default:
		return ret;
	}
}

timepos_t
Editor::snap_to_timecode (timepos_t const& presnap, RoundMode direction, SnapPref gpref) const
{
	samplepos_t p = presnap.samples ();
	const double fps = _session->timecode_frames_per_second ();
	const double frame = fps > 0 ? (double) _session->sample_rate () / fps : 0;
	const samplepos_t one_frame = (samplepos_t) frame;
	samplepos_t step = one_frame;
	if (gpref != SnapToGrid_Unscaled) {
		switch (timecode_scale) {
		case 0:
		case 1:
			break;
		case 2:
			step = (samplepos_t) (std::llround (fps) * frame);
			break;
		default:
			step = (samplepos_t) (std::llround (fps) * 60 * frame);
			break;
		}
	}
	/* seconds and minutes of timecode start where its zero is */
	const bool shifted = step != one_frame;
	const samplepos_t offset = _session->config.get_timecode_offset ();
	const bool negative = _session->config.get_timecode_offset_negative ();
	if (shifted) {
		p = negative ? p + offset : p - offset;
	}
	p = round_to_step (p, step, direction);
	if (shifted) {
		p = negative ? p - offset : p + offset;
	}
	return at_sample (p);
}

timepos_t
Editor::snap_to_minsec (timepos_t const& presnap, RoundMode direction, SnapPref gpref) const
{
	const samplecnt_t rate = _session->nominal_sample_rate ();
	samplepos_t step = rate;
	if (gpref != SnapToGrid_Unscaled) {
		switch (minsec_ruler_scale) {
		case 0:
			step = rate / 1000;
			break;
		case 1:
			step = rate / 100;
			break;
		case 2:
			step = rate / 10;
			break;
		case 3:
			step = rate;
			break;
		case 4:
			step = rate * 60;
			break;
		default:
			step = rate * 3600;
			break;
		}
	}
	return at_sample (round_to_step (presnap.samples (), step, direction));
}

timepos_t
Editor::snap_to_cd_frames (timepos_t const& presnap, RoundMode direction, SnapPref gpref) const
{
	if (gpref != SnapToGrid_Unscaled && minsec_ruler_scale >= 3) {
		/* the ruler shows whole seconds or coarser */
		return snap_to_minsec (presnap, direction, gpref);
	}
	const samplecnt_t rate = _session->nominal_sample_rate ();
	return at_sample (round_to_step (presnap.samples (), rate / 75, direction, rate / 150));
}

timepos_t
Editor::snap_to_marker (timepos_t const& presnap, RoundMode direction) const
{
	VELMOR::Locations* locs = _session ? _session->locations () : 0;
	if (!locs || locs->list ().empty ()) {
		return timepos_t (presnap.time_domain ());
	}
	if (direction == RoundNearest || direction == RoundUpMaybe || direction == RoundDownMaybe) {
		/* a position on a mark stays there */
		for (Location* l : locs->list_copy ()) {
			if (l->is_hidden () || l->is_auto_loop () || l->is_auto_punch ()) {
				continue;
			}
			if (l->start () == presnap) {
				return l->start ();
			}
			if (!l->is_mark () && l->end () == presnap) {
				return l->end ();
			}
		}
	}
	timepos_t before, after;
	locs->marks_either_side (presnap, before, after);
	const timepos_t none = timepos_t::max (presnap.time_domain ());
	if (before == none) {
		return after;
	}
	if (after == none) {
		return before;
	}
	switch (direction) {
	case RoundUpAlways:
	case RoundUpMaybe:
		return after;
	case RoundDownAlways:
	case RoundDownMaybe:
		return before;
	case RoundNearest:
		return before.distance (presnap).abs () < presnap.distance (after).abs () ? before : after;
	}
	return timepos_t (presnap.time_domain ());
}

void
Editor::snap_to_internal (timepos_t& start, RoundMode direction, SnapPref pref, bool ensure_snap) const
{
	UIConfiguration& ui (UIConfiguration::instance ());
	const timepos_t presnap = start;
	timepos_t test = timepos_t::max (start.time_domain ());
	timepos_t dist = timepos_t::max (start.time_domain ());
	timepos_t best = timepos_t::max (start.time_domain ());
	const int target = (int) ui.get_snap_target ();

	bool done = false;
	if (grid_type () != GridTypeNone && target != 1) {
		test = snap_to_grid (presnap, direction, pref);
		check_best_snap (presnap, test, dist, best);
		if (pref != SnapToAny_Visual || target == 0) {
			done = true;
		}
	} else if (pref != SnapToAny_Visual) {
		done = true;
	}
	if (!done) {
		if (ui.get_snap_to_marks ()) {
			test = snap_to_marker (presnap, direction);
			check_best_snap (presnap, test, dist, best);
		}
		if (ui.get_snap_to_playhead () && _session && !_session->transport_rolling ()) {
			test = timepos_t (_session->audible_sample ());
			check_best_snap (presnap, test, dist, best);
		}
		if (ui.get_snap_to_region_start () || ui.get_snap_to_region_end () || ui.get_snap_to_region_sync ()) {
			build_region_boundary_cache ();
			std::set<timepos_t> const& boundaries = _region_boundary_cache;
			if (!boundaries.empty ()) {
				auto next = boundaries.lower_bound (presnap);
				if (next == boundaries.end ()) {
					--next;
				}
				auto prev = next;
				if (prev != boundaries.begin ()) {
					--prev;
				}
				bool have = true;
				if (direction > 0) {
					test = *next;
				} else if (direction < 0) {
					test = *prev;
				} else if (direction == 0) {
					test = (prev->distance (presnap) < presnap.distance (*next)) ? *prev : *next;
				} else {
					have = false;
				}
				if (have) {
					check_best_snap (presnap, test, dist, best);
				}
			}
		}
	}

	if (best == timepos_t::max (best.time_domain ())) {
		return;
	}
	if (!ensure_snap) {
		const samplecnt_t threshold = (samplecnt_t) (ui.get_snap_threshold () * _samples_per_pixel);
		if (std::abs (presnap.samples () - best.samples ()) > threshold) {
			return;
		}
	}
	start = best;
}

/* ---- zoom commands */

void
Editor::set_zoom_preset (int64_t ms)
{
	if (ms <= 0) {
		temporal_zoom_session ();
		return;
	}
	const int64_t samples = (ms * (int64_t) most_recent_engine_sample_rate ()) / 1000;
	if (_visible_canvas_width <= 0) {
		return;
	}
	temporal_zoom ((samplecnt_t) (samples / _visible_canvas_width));
}

bool
Editor::canvas_scroll_event (GdkEventScroll* ev, bool from_canvas)
{
	const guint mods = ev->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK);
	if (from_canvas && ev->y >= 0 && ev->y < _timebars_height) {
		/* anywhere over the rulers and bars the wheel zooms (or steps
		 * across) as over a time ruler; it reaches the canvas's items
		 * only through this */
		VelmorCanvas::Ruler* ruler = _timecode_ruler;
		ItemType t = TimecodeRulerItem;
		switch (ruler_item_at (ev->y)) {
		case MinsecRulerItem: ruler = _minsec_ruler; t = MinsecRulerItem; break;
		case BBTRulerItem: ruler = _bbt_ruler; t = BBTRulerItem; break;
		case SamplesRulerItem: ruler = _samples_ruler; t = SamplesRulerItem; break;
		default: break;
		}
		return canvas_ruler_event ((GdkEvent*) ev, ruler, t);
	}
	if (from_canvas && _track_canvas) {
		/* the keys go where the wheel turned */
		_track_canvas->grab_focus ();
	}
	if (from_canvas && (ev->direction == GDK_SCROLL_UP || ev->direction == GDK_SCROLL_DOWN)
	    && !Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::ScrollZoomHorizontalModifier)
	    && !Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::ScrollHorizontalModifier)
	    && Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::ScrollZoomVerticalModifier)) {
		/* one step taller (up) or shorter (down) of the row under the pointer */
		return step_row_height_at (ev->y, ev->direction == GDK_SCROLL_DOWN);
	}
	if (from_canvas && Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::ScrollZoomHorizontalModifier)) {
		/* zoom around the pointer */
		if (ev->direction == GDK_SCROLL_UP) {
			temporal_zoom_step_mouse_focus (false);
			return true;
		}
		if (ev->direction == GDK_SCROLL_DOWN) {
			temporal_zoom_step_mouse_focus (true);
			return true;
		}
	}
	const bool horizontal = Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::ScrollHorizontalModifier);
	switch (ev->direction) {
	case GDK_SCROLL_UP:
		if (horizontal) {
			scroll_left_step ();
		} else {
			/* a row (or a lane of one) at a time */
			scroll_up_one_track (false);
		}
		return true;
	case GDK_SCROLL_DOWN:
		if (horizontal) {
			scroll_right_step ();
		} else {
			scroll_down_one_track (false);
		}
		return true;
	case GDK_SCROLL_LEFT:
		scroll_left_step ();
		return true;
	case GDK_SCROLL_RIGHT:
		scroll_right_step ();
		return true;
	}
	(void) mods;
	return false;
}

bool
Editor::step_row_height_at (double y, bool smaller)
{
	if (_stepping_row && std::find (track_views.begin (), track_views.end (), _stepping_row) == track_views.end ()) {
		/* (gone since the last step) */
		forget_stepping_row ();
	}
	if (!_stepping_row) {
		TimeAxisView* row = trackview_by_y_position (y, false).first;
		if (!row) {
			return false;
		}
		step_row_height (*row, smaller);
		return true;
	}
	step_row_height (*_stepping_row, smaller);
	return true;
}

void
Editor::step_row_height (TimeAxisView& under_pointer, bool smaller)
{
	if (_stepping_row && std::find (track_views.begin (), track_views.end (), _stepping_row) == track_views.end ()) {
		/* (gone since the last step) */
		forget_stepping_row ();
	}
	if (!_stepping_row) {
		/* further steps go to this row, wherever the pointer is, until the
		 * steps stop for a while */
		_stepping_row = &under_pointer;
		_height_step_timer.disconnect ();
		_height_step_timer = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &Editor::track_height_step_timeout), 500);
	}
	_last_height_step_us = ZELT::get_microseconds ();
	_stepping_row->step_height (smaller);
}

bool
Editor::track_height_step_timeout ()
{
	if (ZELT::get_microseconds () - _last_height_step_us < 250000) {
		/* still stepping */
		return true;
	}
	_stepping_row = 0;
	return false;
}

void
Editor::forget_stepping_row ()
{
	_stepping_row = 0;
	_height_step_timer.disconnect ();
}

bool
Editor::key_press_handler (GdkEventKey* ev)
{
	/* the editor's keys reach the canvas through the "Editor" bindings;
	 * during a drag, Escape cancels it and the drags see the other keys */
	if (_drags->active ()) {
		if (ev->keyval == GDK_KEY_Escape) {
			_drags->abort ();
			return true;
		}
		return _drags->mid_drag_key_event (ev);
	}
	return false;
}

/* ---- the playhead */

void
Editor::located ()
{
	if (_session) {
		_playhead_cursor->set_position (_session->audible_sample ());
		if (follow_playhead () && !_pending_initial_locate) {
			/* as the screen update follows it: when that came first the
			 * view stands where this puts it already */
			view_follows_playhead ();
		}
		update_section_box ();
	}
	_pending_locate_request = false;
	_pending_initial_locate = false;
	_last_update_time = 0;
}

void
Editor::map_position_change (samplepos_t pos)
{
	if (!_session) {
		return;
	}
	if (follow_playhead ()) {
		center_screen (pos);
	}
	if (!_session->locate_initiated ()) {
		_playhead_cursor->set_position (pos);
	}
	update_section_box ();
}

void
Editor::super_rapid_screen_update ()
{
	if (!_session || !VELMOR::AudioEngine::instance () || !VELMOR::AudioEngine::instance ()->running ()) {
		return;
	}
	/* the editor mixer strip's meters follow this tick (the rows meter on
	 * their own); with "no-strobe" nothing on the screen flickers */
	if (_editor_mixer_strip && !UIConfiguration::instance ().get_no_strobe ()) {
		_editor_mixer_strip->fast_update ();
	}
	/* a locate asked for before the position is read leaves it as it was
	 * (the position read then may be from before the locate, which may end
	 * before the check below) */
	const bool locating = _session->locate_pending ();
	bool latent_locate = false;
	samplepos_t sample = _session->audible_sample (&latent_locate);
	const int64_t now = g_get_monotonic_time ();
	double err = 0;

	if (!_session->transport_rolling () || _session->is_auditioning ()) {
		_last_update_time = 0;
		_err_screen_engine = 0;
	} else if (_last_update_time < 1) {
		_err_screen_engine = 0;
	} else {
		const double ds = (now - _last_update_time) * _session->transport_speed () * _session->sample_rate () * 1e-6;
		const double guess = std::rint (ds) + (double) _playhead_cursor->current_sample ();
		err = sample - (samplepos_t) guess;
		sample = (samplepos_t) (err * 0.12 + _err_screen_engine + (samplepos_t) guess);
		_err_screen_engine += 0.0144 * (err - _err_screen_engine);
	}
	/* a jump either way (a locate the engine made on its own, a loop, a
	 * backward jump) is followed at once, not smoothed */
	if (std::fabs (err) > 8192 || latent_locate) {
		_last_update_time = 0;
		sample = _session->audible_sample ();
	} else {
		_last_update_time = now;
	}

	if (!UIConfiguration::instance ().get_show_snapped_cursor ()) {
		_snapped_cursor->hide ();
	} else if (_edit_point == EditAtPlayhead) {
		_snapped_cursor->hide ();
	} else if (_edit_point == EditAtMouse) {
		samplepos_t ms;
		bool in_canvas = false;
		if (!drag_active ()) {
			if (mouse_sample (ms, in_canvas)) {
				_snapped_cursor->show ();
			} else {
				_snapped_cursor->hide ();
			}
		}
	}

	if (locating || _session->locate_pending () || _dragging_playhead) {
		_last_update_time = 0;
		return;
	}
	if (_playhead_cursor->current_sample () == sample) {
		return;
	}
	if (!_session->locate_initiated ()) {
		_playhead_cursor->set_position (sample);
	}
	if (_session->requested_return_sample () >= 0) {
		_last_update_time = 0;
		return;
	}
	if (!follow_playhead () || pending_visual_change.being_handled) {
		return;
	}
	view_follows_playhead ();
}

void
Editor::view_follows_playhead ()
{
	if (!stationary_playhead ()) {
		reset_x_origin_to_follow_playhead ();
	} else {
		const samplepos_t target = std::max<samplepos_t> (0, (samplepos_t) (_playhead_cursor->current_sample () - 0.5 * current_page_samples ()));
		const double old_px = _leftmost_sample / (double) _samples_per_pixel;
		const double new_px = target / (double) _samples_per_pixel;
		if (std::rint (old_px) != std::rint (new_px)) {
			reset_x_origin ((samplepos_t) (std::rint (new_px) * _samples_per_pixel));
		}
	}
}

/* ---- modes */

void
Editor::mouse_mode_chosen (MouseMode m)
{
	Glib::RefPtr<Gtk::RadioAction> act = mouse_mode_actions[m];
	if (!act || !act->get_active ()) {
		/* the radio group tells of the tool left before the one chosen */
		_previous_mouse_mode = m;
		return;
	}
	const bool was_internal = _previous_mouse_mode == MouseDraw || _previous_mouse_mode == MouseContent;
	const bool now_internal = m == MouseDraw || m == MouseContent;

	if (UIConfiguration::instance ().get_grid_follows_internal ()) {
		/* through the radio actions, so that the toolbar's selectors follow */
		if (!was_internal && now_internal) {
			set_grid_type (internal_grid_type);
			set_snap_mode (internal_snap_mode);
		} else if (was_internal && !now_internal) {
			set_grid_type (pre_internal_grid_type);
			set_snap_mode (pre_internal_snap_mode);
		}
	}

	instant_save ();

	{
		/* the regions' trim handles stand aside in note editing (before
		 * the item under the pointer is looked for again) */
		const bool handles = !internal_editing ();
		for (TimeAxisView* tv : track_views) {
			if (StreamView* sv = tv->view ()) {
				for (RegionView* rv : sv->region_views ()) {
					rv->set_trim_handles_take_events (handles);
				}
			}
		}
		/* the mode's own cursor, and the item under the pointer entered
		 * again so that it shows the new tool's cursor without a move */
		Gdk::Cursor* c = which_mode_cursor ();
		set_canvas_cursor (c == MouseCursors::invalid_cursor () ? 0 : c);
		if (_track_canvas) {
			_track_canvas->re_enter ();
		}
	}

	set_gain_envelope_visibility ();
	update_time_selection_display ();

	/* the grid may have sent the grid tool back to the object tool */
	const MouseMode now = current_mouse_mode ();
	if (grid_zone) {
		/* the grid tool's presses map the tempo wherever they land on the rows */
		grid_zone->set_ignore_events (now != MouseGrid);
	}
	/* (the note-drawing and grid-tool boxes follow the tool when the
	 * toolbar is laid out again on MouseModeChanged) */

	if (internal_editing ()) {
		/* entering note editing: the regions holding selected notes are the selection */
		catch_up_on_midi_selection ();
		if (_track_canvas) {
			_track_canvas->grab_focus ();
		}
		if (dynamic_cast<MidiTimeAxisView*> (_entered_track)) {
			enable_midi_bindings ();
		}
	} else {
		disable_midi_bindings ();
	}

	if (was_internal && !internal_editing ()) {
		/* the regions picked for their notes are not an object selection */
		selection->clear_regions ();
	}

	if (was_internal != internal_editing ()) {
		queue_redisplay_track_views ();
	}
}

void
Editor::set_edit_point_preference (EditPoint ep, bool force)
{
	/* the selected-marker edit point is taken as the playhead */
	if (ep == EditAtSelectedMarker) {
		ep = EditAtPlayhead;
	}
	const bool changed = ep != _edit_point;
	_edit_point = ep;
	/* the radio of the edit point follows, whoever chose it */
	if (Glib::RefPtr<Gtk::RadioAction> a = ActionManager::get_radio_action ("Editor", ep == EditAtPlayhead ? "edit-at-playhead" : "edit-at-mouse", false)) {
		if (!a->get_active ()) {
			a->set_active (true);
		}
	}
	const std::string name = ep == EditAtPlayhead ? _("Playhead") : _("Mouse");
	if (edit_point_selector.get_text () != name) {
		edit_point_selector.set_text (name);
	}
	if (!changed && !force) {
		return;
	}
	if (ep == EditAtPlayhead) {
		_snapped_cursor->hide ();
	}
	reset_canvas_action_sensitivity (within_track_canvas);
	sensitize_the_right_region_actions (false);
	instant_save ();
}

void
Editor::cycle_edit_point (bool)
{
	set_edit_point_preference (_edit_point == EditAtMouse ? EditAtPlayhead : EditAtMouse);
}

void
Editor::set_marker_click_behavior (MarkerClickBehavior b)
{
	if (b == _marker_click_behavior) {
		return;
	}
	_marker_click_behavior = b;
	if (Glib::RefPtr<Gtk::RadioAction> a = marker_click_behavior_action (b)) {
		if (!a->get_active ()) {
			a->set_active (true);
		}
	}
	instant_save ();
}

void
Editor::set_edit_mode (VELMOR::EditMode m)
{
	if (!VELMOR::Config || VELMOR::Config->get_edit_mode () == m) {
		return;
	}
	VELMOR::Config->set_edit_mode (m);
}

void
Editor::set_ripple_mode (VELMOR::RippleMode m)
{
	if (!VELMOR::Config || VELMOR::Config->get_ripple_mode () == m) {
		return;
	}
	VELMOR::Config->set_ripple_mode (m);
}

void
Editor::engine_parameter_changed (std::string const& p)
{
	if (!VELMOR::Config) {
		return;
	}
	follow_mode_setting (p);
	static const char* edit_modes[] = { N_("Slide"), N_("Ripple"), N_("Lock") };
	static const char* ripple_modes[] = { N_("Selected"), N_("All"), N_("Interview") };
	if (p == "edit-mode" || p == "ripple-mode") {
		const int e = (int) VELMOR::Config->get_edit_mode ();
		const int r = (int) VELMOR::Config->get_ripple_mode ();
		if (e >= 0 && e < 3) {
			edit_mode_selector.set_text (_(edit_modes[e]));
		}
		if (r >= 0 && r < 3) {
			ripple_mode_selector.set_text (_(ripple_modes[r]));
		}
		/* the ripple mode matters only while rippling */
		if (e == VELMOR::Ripple) {
			ripple_mode_selector.show ();
		} else {
			ripple_mode_selector.hide ();
		}
	}
}

void
Editor::cycle_edit_mode ()
{
	if (!VELMOR::Config) {
		return;
	}
	switch (VELMOR::Config->get_edit_mode ()) {
	case VELMOR::Slide:
		VELMOR::Config->set_edit_mode (VELMOR::Ripple);
		break;
	case VELMOR::Ripple:
		VELMOR::Config->set_edit_mode (VELMOR::Lock);
		break;
	case VELMOR::Lock:
		VELMOR::Config->set_edit_mode (VELMOR::Slide);
		break;
	default:
		break;
	}
}

/* ---- canvas events */

bool
Editor::track_canvas_event (GdkEvent* ev)
{
	switch (ev->type) {
	case GDK_BUTTON_PRESS:
	case GDK_2BUTTON_PRESS:
		if (ev->button.y < _timebars_height && _session && ruler_press (ev)) {
			/* the rulers, the marker bars and the tempo-map markers */
			return true;
		}
		/* an automation point under the pointer, or close to it (a delete
		 * click removes it) */
		if (Zedor2ezu::Keyboard::is_delete_event (&ev->button)) {
			if (ControlPoint* cp = control_point_near (ev->button.x, ev->button.y)) {
				return button_press_handler (cp->item (), ev, ControlPointItem);
			}
		}
		if (ev->button.button == 3 && ev->type == GDK_BUTTON_PRESS) {
			/* an automation point's own menu, or its editor on the edit click */
			if (ControlPoint* cp = control_point_near (ev->button.x, ev->button.y)) {
				if (Zedor2ezu::Keyboard::is_edit_event (&ev->button)) {
					return button_press_handler (cp->item (), ev, ControlPointItem);
				}
				popup_control_point_context_menu (cp->item (), ev);
				return true;
			}
			/* inside a row's time selection: the range's menu */
			for (Item* i = _track_canvas->current_item (); i; i = i->parent ()) {
				if (i->get_data ("timeselection")) {
					return selection_item_press (i, ev);
				}
			}
		}
		if (ev->button.button == 1 || ev->button.button == 2) {
			if (ControlPoint* cp = control_point_near (ev->button.x, ev->button.y)) {
				return button_press_handler (cp->item (), ev, ControlPointItem);
			}
			/* a row's time selection over its regions */
			for (Item* i = _track_canvas->current_item (); i; i = i->parent ()) {
				if (i->get_data ("timeselection")) {
					return selection_item_press (i, ev);
				}
			}
		}
		/* nothing on the canvas took the press: the keys go to the canvas,
		 * and the selection goes, as one step (the note tools keep theirs;
		 * a context click keeps it for its menu; the second press of a
		 * double click keeps what its first press made or chose) */
		_track_canvas->grab_focus ();
		if (ev->type == GDK_BUTTON_PRESS && !internal_editing () && !Zedor2ezu::Keyboard::is_context_menu_event (&ev->button)) {
			begin_reversible_selection_op (X_("Clear Selection Click (track canvas)"));
			selection->clear ();
			commit_reversible_selection_op ();
		}
		break;
	case GDK_MOTION_NOTIFY:
		return motion_handler (0, ev, false);
	case GDK_BUTTON_RELEASE:
		return button_release_handler (0, ev, NoItem);
	default:
		break;
	}
	return false;
}

bool
Editor::canvas_playhead_cursor_event (GdkEvent* ev, Item* item)
{
	/* only while the playhead takes events ("sensitize-playhead", or
	 * during its own drag) */
	if (!_session) {
		return false;
	}
	switch (ev->type) {
	case GDK_BUTTON_PRESS:
	case GDK_2BUTTON_PRESS:
		if (ev->button.button == 1) {
			return button_press_handler (item, ev, PlayheadCursorItem);
		}
		break;
	case GDK_BUTTON_RELEASE:
		if (_drags->active ()) {
			return button_release_handler (item, ev, PlayheadCursorItem);
		}
		break;
	case GDK_MOTION_NOTIFY:
		return motion_handler (item, ev, false);
	case GDK_ENTER_NOTIFY:
		if (!_drags->active ()) {
			choose_canvas_cursor_on_entry (PlayheadCursorItem);
		}
		break;
	default:
		break;
	}
	return false;
}

bool
Editor::canvas_stream_view_event (GdkEvent* ev, Item* item, RouteTimeAxisView* rtv)
{
	if (!rtv) {
		return false;
	}
	switch (ev->type) {
	case GDK_BUTTON_PRESS:
	case GDK_2BUTTON_PRESS:
		_track_canvas->grab_focus ();
		if (ev->button.button == 1) {
			return button_press_handler (item, ev, StreamItem, 0, rtv, 0);
		}
		if (ev->type != GDK_BUTTON_PRESS) {
			break;
		}
		if (ev->button.button == 3) {
			note_context_click (ev);
			const timepos_t where ((samplepos_t) ((ev->button.x + horizontal_adjustment.get_value ()) * _samples_per_pixel));
			/* inside a selected range: what to do with the range (which
			 * stays selected for it) */
			for (auto const& r : selection->time) {
				if (where >= r.start () && where < r.end () && selection->selected (rtv)) {
					popup_range_context_menu (3, ev->button.time);
					return true;
				}
			}
			/* the menu is about this row: it becomes the selection */
			button3_menu_select (rtv, ev->button.state);
			popup_track_context_menu (3, ev->button.time, rtv, where);
			return true;
		}
		break;
	default:
		break;
	}
	return false;
}

void
Editor::show_entered_region_part (AudioRegionView* arv, ItemType part, GdkEvent const* ev)
{
	/* the fade handles light up for the grab tool only */
	Rectangle const* handle = 0;
	if (current_mouse_mode () == MouseObject && arv->fade_items_made ()) {
		switch (part) {
		case FadeInHandleItem: handle = arv->fade_in_handle_item (); break;
		case FadeOutHandleItem: handle = arv->fade_out_handle_item (); break;
		case FadeInTrimHandleItem: handle = arv->fade_in_trim_handle_item (); break;
		case FadeOutTrimHandleItem: handle = arv->fade_out_trim_handle_item (); break;
		default: break;
		}
	}
	arv->set_entered_fade_handle (handle);
	VelmorCanvas::Line const* transient = 0;
	if (part == FeatureLineItem) {
		double x = 0, y = 0;
		window_event_sample (ev, &x, &y);
		transient = arv->transient_line_at (x - arv->get_canvas_group ()->canvas_origin ().x, 2.0);
	}
	arv->set_entered_transient (transient);
}

bool
Editor::region_view_item_event (GdkEvent* ev, Item* item, RegionView* rv)
{
	if (!rv->sensitive ()) {
		/* (to the row under it) */
		return false;
	}
	switch (ev->type) {
	case GDK_MOTION_NOTIFY:
		/* the peak readout in the content tool, or with the snap modifier */
		if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv)) {
			if (!drag_active () && (current_mouse_mode () == MouseContent || VelmorKeyboard::indicates_snap (ev->motion.state))) {
				const samplepos_t where = (samplepos_t) ((ev->motion.x + horizontal_adjustment.get_value ()) * _samples_per_pixel);
				_region_peak_cursor->set (arv, where, _samples_per_pixel);
			} else {
				_region_peak_cursor->hide ();
			}
			const ItemType part = drag_active () ? NoItem : region_item_type_at (rv, ev);
			/* the draw tool over the region's line shows that it takes a stroke */
			if (arv->get_fx_line ()) {
				arv->set_fx_line_entered (effective_mouse_mode () == MouseDraw && part == GainLineItem);
			}
			show_entered_region_part (arv, part, ev);
		}
		break;
	case GDK_ENTER_NOTIFY:
		set_entered_regionview (rv);
		/* the commands on the region under the pointer */
		sensitize_the_right_region_actions (true);
		break;
	case GDK_LEAVE_NOTIFY:
		_region_peak_cursor->hide ();
		if (ev->crossing.detail != GDK_NOTIFY_INFERIOR) {
			if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv)) {
				arv->set_fx_line_entered (false);
				show_entered_region_part (arv, NoItem, ev);
			}
			if (rv == _entered_regionview) {
				set_entered_regionview (0);
			} else if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv)) {
				arv->exited ();
			}
			sensitize_the_right_region_actions (true);
		}
		break;
	case GDK_BUTTON_PRESS:
	case GDK_2BUTTON_PRESS:
		_track_canvas->grab_focus ();
		if (ev->button.button == 1 || ev->button.button == 2 || Zedor2ezu::Keyboard::is_delete_event (&ev->button)
		    || Zedor2ezu::Keyboard::is_edit_event (&ev->button)) {
			/* a shown point of the region's line is the point's */
			if (ControlPoint* cp = control_point_near (ev->button.x, ev->button.y)) {
				if (dynamic_cast<RegionFxLine*> (cp->line ()) && &static_cast<RegionFxLine*> (cp->line ())->region_view () == rv) {
					return button_press_handler (cp->item (), ev, ControlPointItem);
				}
			}
			return button_press_handler (item, ev, region_item_type_at (rv, ev), rv, &rv->get_time_axis_view (), 0);
		}
		if (ev->type != GDK_BUTTON_PRESS) {
			break;
		}
		if (Zedor2ezu::Keyboard::is_edit_event (&ev->button) && region_item_type_at (rv, ev) == RegionViewNameHighlight) {
			/* the edit click on the name bar renames the region */
			set_clicked_items (rv, &rv->get_time_axis_view (), 0);
			return mouse_rename_region (item, ev);
		}
		if (ev->button.button == 3) {
			note_context_click (ev);
			/* on a fade: that fade's menu */
			if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv)) {
				const Duple p = rv->get_canvas_group ()->window_to_item (Duple (ev->button.x, ev->button.y));
				if (const int zone = fade_zone_at (*arv, p.x)) {
					popup_xfade_context_menu (3, ev->button.time, arv, zone > 0);
					return true;
				}
			}
			if (!selection->selected (rv)) {
				selection->set (rv);
			}
			popup_region_context_menu (3, ev->button.time, rv);
			return true;
		}
		break;
	default:
		break;
	}
	return false;
}

VelmorCanvas::Container*
Editor::get_cursor_scroll_group () const
{
	return cursor_scroll_group;
}

bool
Editor::marker_item_event (GdkEvent* ev, VelmorMarker* m)
{
	if (ev->type == GDK_ENTER_NOTIFY) {
		/* delete and cut act on the marker under the pointer, which shows it */
		_entered_marker = m;
		m->set_entered (true);
		return false;
	}
	if (ev->type == GDK_LEAVE_NOTIFY) {
		if (ev->crossing.detail != GDK_NOTIFY_INFERIOR) {
			m->set_entered (false);
			if (_entered_marker == m) {
				_entered_marker = 0;
			}
		}
		return false;
	}
	if ((ev->type == GDK_BUTTON_PRESS || ev->type == GDK_2BUTTON_PRESS) && (ev->button.button == 1 || Zedor2ezu::Keyboard::is_delete_event (&ev->button))) {
		/* the marker drag selects, moves, or locates on a click */
		return button_press_handler (&m->the_item (), ev, MarkerItem, 0, 0, m);
	}
	if (ev->type == GDK_BUTTON_PRESS && ev->button.button == 3) {
		marker_context_menu (&ev->button, m);
		return true;
	}
	return false;
}

void
Editor::note_context_click (GdkEvent const* ev)
{
	_context_click_sample = std::max<samplepos_t> (0, (samplepos_t) ((ev->button.x + horizontal_adjustment.get_value ()) * _samples_per_pixel));
}

void
Editor::popup_track_context_menu (int button, guint32 time, TimeAxisView* tv, timepos_t const&)
{
	build_track_context_menu (dynamic_cast<RouteTimeAxisView*> (tv))->popup (button, time);
}

void
Editor::popup_region_context_menu (int button, guint32 time, RegionView* rv)
{
	build_region_context_menu (rv)->popup (button, time);
}

Gtk::Menu*
Editor::build_region_context_menu (RegionView* rv)
{
	static Gtk::Menu* menu = 0;
	delete menu;
	menu = new Gtk::Menu;
	menu->set_name ("VelmorContextMenu");
	using namespace Gtk::Menu_Helpers;
	std::shared_ptr<VELMOR::Region> r = rv->region ();
	/* the region's own commands in a submenu named after it (or after the
	 * selection, when it holds several), then the track's */
	Gtk::Menu* region_menu = Gtk::manage (new Gtk::Menu);
	region_menu->set_name ("VelmorContextMenu");
	const bool several = selection->regions.size () > 1 && selection->selected (rv);
	/* raising and lowering mean something only where layers are not given
	 * by the regions' times (the main menu's "Layering" follows too) */
	if (Glib::RefPtr<Gtk::ActionGroup> titles = ActionManager::get_action_group (X_("EditorMenu"))) {
		if (Glib::RefPtr<Gtk::Action> layering = titles->get_action (X_("RegionMenuLayering"))) {
			layering->set_sensitive (VELMOR::Config && VELMOR::Config->get_layer_model () != VELMOR::LaterHigher);
		}
	}
	menu->items ().push_back (MenuElem (several ? _("Selected Regions") : r->name (), *region_menu));
	menu->items ().push_back (SeparatorElem ());
	add_track_context_items (menu->items (), dynamic_cast<RouteTimeAxisView*> (&rv->get_time_axis_view ()));
	MenuList& items = region_menu->items ();
	items.push_back (CheckMenuElem (_("Mute")));
	Gtk::CheckMenuItem* mute = static_cast<Gtk::CheckMenuItem*> (&items.back ());
	mute->set_active (r->muted ());
	/* each switch is one undo step */
	auto undoable = [this] (std::shared_ptr<VELMOR::Region> reg, std::string const& what, std::function<void ()> change) {
		if (!_session) {
			return;
		}
		_session->begin_reversible_command (what);
		reg->clear_changes ();
		change ();
		_session->add_command (new ZELT::StatefulDiffCommand (reg));
		_session->commit_reversible_command ();
	};
	mute->signal_toggled ().connect ([r, mute, undoable] () {
		if (r->muted () != mute->get_active ()) {
			undoable (r, mute->get_active () ? _("mute region") : _("unmute region"), [r, mute] () { r->set_muted (mute->get_active ()); });
		}
	});
	items.push_back (CheckMenuElem (_("Lock")));
	Gtk::CheckMenuItem* lock = static_cast<Gtk::CheckMenuItem*> (&items.back ());
	lock->set_active (r->locked ());
	lock->signal_toggled ().connect ([r, lock, undoable] () {
		if (r->locked () != lock->get_active ()) {
			undoable (r, _("region lock"), [r, lock] () { r->set_locked (lock->get_active ()); });
		}
	});
	items.push_back (CheckMenuElem (_("Opaque")));
	Gtk::CheckMenuItem* opaque = static_cast<Gtk::CheckMenuItem*> (&items.back ());
	opaque->set_active (r->opaque ());
	opaque->signal_toggled ().connect ([r, opaque, undoable] () {
		if (r->opaque () != opaque->get_active ()) {
			undoable (r, _("change region opacity"), [r, opaque] () { r->set_opaque (opaque->get_active ()); });
		}
	});
	items.push_back (SeparatorElem ());
	/* layering acts on the selection, which holds this region (see above) */
	items.push_back (MenuElem (_("Raise to Top"), sigc::mem_fun (*this, &Editor::raise_region_to_top)));
	ActionManager::follow_action_sensitivity (items.back (), X_("EditorMenu"), "RegionMenuLayering");
	items.push_back (MenuElem (_("Lower to Bottom"), sigc::mem_fun (*this, &Editor::lower_region_to_bottom)));
	ActionManager::follow_action_sensitivity (items.back (), X_("EditorMenu"), "RegionMenuLayering");
	add_choose_top_region_item (items, rv);
	items.push_back (SeparatorElem ());
	items.push_back (MenuElem (_("Loudness Analysis..."), sigc::mem_fun (*this, &Editor::loudness_analyze_region_selection)));
	ActionManager::follow_action_sensitivity (items.back (), X_("Region"), "loudness-analyze-region");
	items.push_back (MenuElem (_("Spectral Analysis..."), sigc::mem_fun (*this, &Editor::spectral_analyze_region_selection)));
	ActionManager::follow_action_sensitivity (items.back (), X_("Region"), "spectral-analyze-region");
	items.push_back (SeparatorElem ());
	/* region commands by their actions, usable as the actions are */
	if (Glib::RefPtr<Gtk::ActionGroup> g = ActionManager::get_action_group (X_("Region"))) {
		const char* const placing[] = { "duplicate-region", "multi-duplicate-region", "region-fill-track", "snap-regions-to-grid", "close-region-gaps",
			                        "separate-under-region", "split-multichannel-region", "", "add-range-marker-from-region",
			                        "add-range-markers-from-region", "", "set-fade-in-length", "set-fade-out-length", "", "bounce-regions-unprocessed" };
		for (const char* name : placing) {
			if (!*name) {
				items.push_back (SeparatorElem ());
				continue;
			}
			Glib::RefPtr<Gtk::Action> act = g->get_action (name);
			if (!act) {
				continue;
			}
			items.push_back (MenuElem (act->property_label ().get_value (), [act] () { act->activate (); }));
			items.back ().set_sensitive (act->get_sensitive ());
		}
		items.push_back (SeparatorElem ());
	}
	add_processing_context_items (items);
	if (dynamic_cast<MidiRegionView*> (rv)) {
		items.push_back (MenuElem (_("Insert Patch Change..."), sigc::bind (sigc::mem_fun (*this, &Editor::insert_patch_change), true)));
		items.push_back (MenuElem (_("List Editor..."), sigc::mem_fun (*this, &Editor::show_midi_list_editor)));
	}
	items.push_back (SeparatorElem ());
	/* The view is looked up again when the item is chosen: it may have gone
	 * while the menu was up. */
	std::weak_ptr<VELMOR::Region> wr (r);
	items.push_back (MenuElem (_("Properties..."), [this, wr] () {
		std::shared_ptr<VELMOR::Region> reg = wr.lock ();
		if (!reg) {
			return;
		}
		for (TimeAxisView* tv : track_views) {
			RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
			if (rtv && rtv->view ()) {
				if (RegionView* v = rtv->view ()->find_view (reg)) {
					v->show_region_editor ();
					return;
				}
			}
		}
	}));
	return menu;
}

void
Editor::popup_range_context_menu (int button, guint32 time)
{
	build_track_selection_context_menu ()->popup (button, time);
}

/* ---- the empty header area */

bool
Editor::edit_controls_button_event (GdkEventButton* ev)
{
	if (ev->type == GDK_BUTTON_RELEASE && track_dragging ()) {
		/* a header let go of over the empty area below the rows */
		end_track_drag ();
	} else if ((ev->type == GDK_BUTTON_RELEASE && Zedor2ezu::Keyboard::is_context_menu_event (ev)) || (ev->type == GDK_2BUTTON_PRESS && ev->button == 1)) {
		if (VELMOR_UI::theVelmorUI) {
			VELMOR_UI::theVelmorUI->add_route ();
		}
	} else if (ev->type == GDK_BUTTON_PRESS && ev->button == 1) {
		selection->clear_tracks (true);
	}
	return true;
}

/* ---- drops */

std::vector<std::string>
Editor::local_paths_from_uris (std::vector<std::string> const& uris)
{
	std::vector<std::string> paths;
	for (std::string const& u : uris) {
		/* only file:// URIs of this machine (no host, or localhost) */
		std::string uri = u;
		while (!uri.empty () && (uri.back () == '\r' || uri.back () == '\n' || uri.back () == ' ')) {
			uri.pop_back ();
		}
		std::string host;
		std::string path;
		if (uri.compare (0, 7, "file://") != 0) {
			continue;
		}
		const std::string rest = uri.substr (7);
		const size_t slash = rest.find ('/');
		if (slash == std::string::npos) {
			continue;
		}
		host = rest.substr (0, slash);
		if (!host.empty () && host != "localhost") {
			continue;
		}
		char* unescaped = g_uri_unescape_string (rest.substr (slash).c_str (), "/");
		if (!unescaped) {
			continue;
		}
		path = unescaped;
		g_free (unescaped);
		if (path.empty () || path.find ('\0') != std::string::npos) {
			continue;
		}
		if (!Glib::file_test (path, Glib::FILE_TEST_IS_REGULAR)) {
			continue;
		}
		paths.push_back (path);
	}
	return paths;
}

void
Editor::drop_uris (std::vector<std::string> const& uris, double x, double y, bool copy)
{
	if (!_session) {
		return;
	}
	std::vector<std::string> paths = local_paths_from_uris (uris);
	if (paths.empty ()) {
		return;
	}
	timepos_t where ((samplepos_t) std::max (0.0, (x + horizontal_adjustment.get_value ()) * _samples_per_pixel));
	snap_to (where, Temporal::RoundNearest, SnapToAny_Visual);
	/* the import runs once the drag has finished, not inside its handler */
	Glib::signal_idle ().connect_once ([this, paths, where, y, copy] () { drop_paths_part_two (paths, where, y, copy); }, Glib::PRIORITY_DEFAULT_IDLE);
}

void
Editor::drop_paths_part_two (std::vector<std::string> const& paths, timepos_t const& where, double y, bool copy)
{
	if (!_session || paths.empty ()) {
		return;
	}
	const bool import = copy || UIConfiguration::instance ().get_only_copy_imported_files ();
	/* MIDI files are always copied; audio files are embedded unless asked otherwise */
	std::vector<std::string> midi;
	std::vector<std::string> audio;
	for (std::string const& p : paths) {
		(VELMOR::SMFSource::safe_midi_file_extension (p) ? midi : audio).push_back (p);
	}
	timepos_t pos (where);
	std::pair<TimeAxisView*, double> tv = trackview_by_y_position (y, false);
	if (tv.first) {
		/* onto the track under the pointer; a bus or another row takes nothing */
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv.first);
		if (!rtv || !rtv->is_track ()) {
			return;
		}
		std::shared_ptr<VELMOR::Track> track = rtv->track ();
		do_import (midi, ImportSerializeFiles, ImportToTrack, VELMOR::SrcBest, VELMOR::SMFFileAndTrackName, VELMOR::SMFTempoIgnore, pos,
		           std::shared_ptr<VELMOR::PluginInfo> (), track, false);
		if (import) {
			do_import (audio, ImportSerializeFiles, ImportToTrack, VELMOR::SrcBest, VELMOR::SMFFileAndTrackName, VELMOR::SMFTempoIgnore, pos,
			           std::shared_ptr<VELMOR::PluginInfo> (), track, false);
		} else {
			do_embed (audio, ImportSerializeFiles, ImportToTrack, false, pos, std::shared_ptr<VELMOR::PluginInfo> (), track);
		}
		return;
	}
	/* below the last row: new tracks, one per file */
	if (!midi.empty ()) {
		do_import (midi, ImportDistinctFiles, ImportAsTrack, VELMOR::SrcBest, VELMOR::SMFFileAndTrackName, VELMOR::SMFTempoIgnore, pos,
		           default_instrument ());
	}
	if (import) {
		do_import (audio, ImportDistinctFiles, ImportAsTrack, VELMOR::SrcBest, VELMOR::SMFFileAndTrackName, VELMOR::SMFTempoIgnore, pos);
	} else {
		do_embed (audio, ImportDistinctFiles, ImportAsTrack, false, pos);
	}
}

void
Editor::set_adjust_markers (bool yn)
{
	_adjust_markers = yn;
	if (_marker_adjust_button.get_active () != yn) {
		_marker_adjust_button.set_active (yn);
	}
}

void
Editor::marker_adjust_toggled ()
{
	_adjust_markers = _marker_adjust_button.get_active ();
}

/* markers of a session in audio time have no musical place to keep */
void
Editor::update_marker_adjust_sensitivity ()
{
	_marker_adjust_button.set_sensitive (!_session || _session->config.get_default_time_domain () != Temporal::AudioTime);
}

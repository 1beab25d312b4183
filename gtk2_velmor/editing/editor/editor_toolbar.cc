/* The editor's toolbar, one row above the canvas. From the left: the edit
 * controls (edit mode, ripple mode, edit point, the mouse modes), the snap
 * controls, the nudge buttons around the nudge clock (the distance every
 * nudge moves), "Adjust Markers" and the note-drawing choices; at the right
 * end the zoom controls, the touched-automation button and the two follow
 * buttons. Also the nudge clock's part of the editor's state and the
 * touched-automation setting. */

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include <glibmm/main.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include "zelt/compose.h"

#include "temporal/timeline.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/utils.h"

#include "widgets/misc_widgets.h"
#include "widgets/velmor_icon.h"

#include "text/i18n.h"
#include "config/ui_config.h"

#include "editing/editor/editor.h"
#include "editing/rows/route_time_axis_view.h"
#include "shared_widgets/audio_clock.h"

using namespace Editing;
using Temporal::timecnt_t;
using Temporal::timepos_t;

namespace {

/* an empty label as a gap of `n` pixels */
void
spacer (Gtk::Box& box, int n)
{
	box.pack_start (*Gtk::manage (new Gtk::Label ("")), false, false, n);
}

/* Holds the toolbar strip without asking for its width. Where the window
 * is narrower than the whole strip, the groups that matter least are taken
 * out (the last in `optional` first) until the rest fits; what still does
 * not fit is cut off at the right end (clipped by the box's own window)
 * rather than squeezing every button or widening the window past the
 * screen. */
class ToolbarClip : public Gtk::EventBox
{
public:
	/* a group the strip can do without, the room it takes beside its
	 * neighbours (spacing and padding), and its rank now (the lowest is
	 * kept longest; a negative rank keeps it out, as the tool in use has
	 * no need of it) */
	void add_optional (Gtk::Widget& w, int extra, std::function<int ()> rank)
	{
		_optional.push_back (Optional { &w, extra, rank });
	}

protected:
	void on_size_request (Gtk::Requisition* r) override
	{
		Gtk::EventBox::on_size_request (r);
		r->width = std::min (r->width, min_width);
	}
	void on_size_allocate (Gtk::Allocation& a) override
	{
		set_allocation (a);
		if (get_realized ()) {
			get_window ()->move_resize (a.get_x (), a.get_y (), a.get_width (), a.get_height ());
		}
		Gtk::Widget* c = get_child ();
		if (!c) {
			return;
		}
		GtkRequisition r;
		gtk_widget_get_child_requisition (c->gobj (), &r);
		Gtk::Allocation ca (0, 0, std::max (a.get_width (), r.width), a.get_height ());
		c->size_allocate (ca);
		fit (a.get_width (), r.width);
	}

private:
	static constexpr int min_width = 200;
	struct Optional {
		Gtk::Widget* widget;
		int extra;
		std::function<int ()> rank;
	};
	std::vector<Optional> _optional;
	sigc::connection _refit;

	/* which optional groups fit into `width`: they give way in their
	 * order, the least kept first, until the rest fits (one that does not
	 * fit takes every group after it out with it, so that a group never
	 * shows while one kept longer is out); applied when idle, as the strip
	 * cannot change while it is being laid out */
	void fit (int width, int strip_width)
	{
		const size_t n = _optional.size ();
		std::vector<int> need (n);
		int base = strip_width;
		for (size_t i = 0; i < n; ++i) {
			GtkRequisition q;
			gtk_widget_size_request (_optional[i].widget->gobj (), &q);
			need[i] = q.width + _optional[i].extra;
			if (_optional[i].widget->get_visible ()) {
				base -= need[i];
			}
		}
		std::vector<size_t> order (n);
		std::vector<int> ranks (n);
		for (size_t i = 0; i < n; ++i) {
			order[i] = i;
			ranks[i] = _optional[i].rank ();
		}
		std::stable_sort (order.begin (), order.end (), [&ranks] (size_t a, size_t b) { return ranks[a] < ranks[b]; });
		std::vector<bool> show (n, false);
		int used = base;
		for (size_t i : order) {
			if (ranks[i] < 0) {
				/* the tool in use has no need of it */
				continue;
			}
			if (used + need[i] > width) {
				break;
			}
			used += need[i];
			show[i] = true;
		}
		bool change = false;
		for (size_t i = 0; i < n; ++i) {
			change = change || show[i] != _optional[i].widget->get_visible ();
		}
		if (!change || _refit.connected ()) {
			return;
		}
		_refit = Glib::signal_idle ().connect ([this, show] () {
			for (size_t i = 0; i < _optional.size (); ++i) {
				_optional[i].widget->set_visible (show[i]);
			}
			return false;
		});
	}

public:
	~ToolbarClip () override { _refit.disconnect (); }
};

} // namespace

void
Editor::build_toolbar_menus ()
{
	/* The edit and ripple modes live in the engine's configuration: the
	 * dropdowns set them there and follow it (a change made elsewhere, a
	 * key, a script, shows here too). */
	const char* edit_modes[] = { N_("Slide"), N_("Ripple"), N_("Lock") };
	for (int i = 0; i < 3; ++i) {
		edit_mode_selector.add_menu_elem (_(edit_modes[i]), [this, i] () { set_edit_mode ((VELMOR::EditMode) i); });
	}
	edit_mode_selector.set_sizing_from_items ();
	const char* ripple_modes[] = { N_("Selected"), N_("All"), N_("Interview") };
	for (int i = 0; i < 3; ++i) {
		ripple_mode_selector.add_menu_elem (_(ripple_modes[i]), [this, i] () { set_ripple_mode ((VELMOR::RippleMode) i); });
	}
	ripple_mode_selector.set_sizing_from_items ();

	/* "Marker" is never offered, yet the dropdown is wide enough for it */
	for (EditPoint ep : { EditAtPlayhead, EditAtMouse }) {
		const std::string label = ep == EditAtPlayhead ? _("Playhead") : _("Mouse");
		edit_point_selector.add_menu_elem (label, [this, ep] () { set_edit_point_preference (ep); });
	}
	edit_point_selector.set_sizing_texts ({ _("Playhead"), _("Marker"), _("Mouse") });
	edit_point_selector.set_text (_edit_point == EditAtPlayhead ? _("Playhead") : _("Mouse"));

	for (int n : { 1, 2, 4, 8, 16, 24, 32, 48 }) {
		const std::string label = n == 1 ? std::string (_("Fit 1 track")) : ZELT::string_compose (_("Fit %1 tracks"), n);
		visible_tracks_selector.add_menu_elem (label, [this, n] () { set_visible_track_count (n); });
	}
	visible_tracks_selector.add_menu_elem (_("Fit All tracks"), [this] () { set_visible_track_count (0); });
	visible_tracks_selector.add_menu_elem (_("Fit Selection"), [this] () { fit_selection (); });
	visible_tracks_selector.set_text (_("*"));

	const std::pair<char const*, int64_t> presets[] = {
		{ N_("Zoom to 10 ms"), 10 },          { N_("Zoom to 100 ms"), 100 },        { N_("Zoom to 1 sec"), 1000 },
		{ N_("Zoom to 10 sec"), 10000 },      { N_("Zoom to 1 min"), 60000 },       { N_("Zoom to 10 min"), 600000 },
		{ N_("Zoom to 1 hour"), 3600000 },    { N_("Zoom to 8 hours"), 28800000 },  { N_("Zoom to 24 hours"), 86400000 },
		{ N_("Zoom to Session"), -1 },        { N_("Zoom to Extents"), -2 },        { N_("Zoom to Range/Region Selection"), -3 },
	};
	for (auto const& p : presets) {
		const int64_t ms = p.second;
		zoom_preset_selector.add_menu_elem (_(p.first), [this, ms] () {
			if (ms == -1) {
				temporal_zoom_session ();
			} else if (ms == -2) {
				temporal_zoom_extents ();
			} else if (ms == -3) {
				temporal_zoom_selection (Horizontal);
			} else {
				set_zoom_preset (ms);
			}
		});
	}
	zoom_preset_selector.set_text (_("Zoom"));
}

void
Editor::build_toolbar ()
{
	namespace VelmorIcon = VelmorWidgets::VelmorIcon;
	using VelmorWidgets::VelmorButton;

	pack_snap_box ();
	build_grid_type_menu ();
	build_zoom_focus_menu ();
	build_toolbar_menus ();

	/* the mouse modes; smart, grab and range look like one control */
	_smart_mode_button.set_text (_("Smart"));
	if (_smart_mode_action) {
		_smart_mode_button.set_related_action (_smart_mode_action);
	}
	_smart_mode_button.set_name ("mouse mode button");
	_smart_mode_button.set_corner_mask (0x1 | 0x4);
	mouse_mode_buttons[MouseObject].set_corner_radius (0);
	mouse_mode_buttons[MouseRange].set_corner_mask (0x2 | 0x8);
	mouse_mode_hbox.set_spacing (0);
	mouse_mode_hbox.pack_start (_smart_mode_button, false, false);
	mouse_mode_hbox.pack_start (mouse_mode_buttons[MouseObject], false, false);
	mouse_mode_hbox.pack_start (mouse_mode_buttons[MouseRange], false, false);
	spacer (mouse_mode_hbox, 3);
	for (int m : { MouseCut, MouseTimeFX, MouseGrid, MouseDraw, MouseContent }) {
		mouse_mode_hbox.pack_start (mouse_mode_buttons[m], false, false, 1);
	}

	/* the edit and edit-point choices, which can give way in a narrow
	 * window, then the mouse modes, which never do */
	Gtk::HBox* edit_box = Gtk::manage (new Gtk::HBox (false, 2));
	edit_choice_box.set_spacing (2);
	edit_choice_box.pack_start (edit_mode_selector, false, false);
	edit_choice_box.pack_start (ripple_mode_selector, false, false);
	edit_choice_box.pack_start (*Gtk::manage (new VelmorWidgets::VelmorVSpacer (0.75f)), false, false, 3);
	edit_choice_box.pack_start (edit_point_selector, false, false);
	spacer (edit_choice_box, 4);
	edit_box->pack_start (edit_choice_box, false, false);
	edit_box->pack_start (mouse_mode_hbox, false, false);

	for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*> { &ripple_mode_selector, &edit_mode_selector, &_marker_adjust_button,
	                                                            &snap_mode_button, &edit_point_selector, &grid_type_selector }) {
		w->set_name ("mouse mode button");
	}
	ripple_mode_selector.set_no_show_all ();
	if (VELMOR::Config) {
		VELMOR::Config->ParameterChanged.connect (_config_connection, ZELT::invalidator (*this),
		                                          [this] (std::string p) { engine_parameter_changed (p); },
		                                          ZELT::EventLoop::get_event_loop_for_thread ());
	}
	engine_parameter_changed ("edit-mode");

	/* zoom and the number of rows that fill the height */
	zoom_preset_selector.set_name ("zoom button");
	zoom_preset_selector.set_icon (VelmorIcon::ZoomExpand);
	if (Glib::RefPtr<Gtk::Action> zs = ActionManager::get_action (X_("Editor"), X_("zoom-to-session"), false)) {
		full_zoom_button.set_related_action (zs);
	}
	visible_tracks_selector.set_name ("zoom button");
	visible_tracks_selector.set_tweaks (VelmorButton::ForceFlat);
	visible_tracks_selector.set_corner_mask (0x1 | 0x2);
	Zedor2ezu::set_size_request_to_display_given_text (visible_tracks_selector, _("All"), 30, 2);
	/* the zoom buttons, and beside them the zoom choices and the row
	 * count, which give way sooner */
	zoom_box.set_spacing (2);
	zoom_box.pack_start (zoom_out_button, false, false);
	zoom_box.pack_start (zoom_in_button, false, false);
	zoom_box.pack_start (full_zoom_button, false, false);
	zoom_choice_box.set_spacing (2);
	zoom_choice_box.pack_start (zoom_focus_selector, false, false);
	zoom_choice_box.pack_start (zoom_preset_selector, false, false);
	zoom_choice_box.pack_start (visible_tracks_selector, false, false);
	/* the two steps of every selected row's height are made ready for a
	 * place of their own; the toolbar has no room for them */
	tav_expand_button.set_name ("zoom button");
	tav_expand_button.set_icon (VelmorIcon::TimeAxisExpand);
	tav_shrink_button.set_name ("zoom button");
	tav_shrink_button.set_icon (VelmorIcon::TimeAxisShrink);
	if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action (X_("Editor"), X_("expand-tracks"), false)) {
		tav_expand_button.set_related_action (a);
	}
	if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action (X_("Editor"), X_("shrink-tracks"), false)) {
		tav_shrink_button.set_related_action (a);
	}
	track_height_box.set_spacing (2);
	track_height_box.pack_start (tav_shrink_button, false, false);
	track_height_box.pack_start (tav_expand_button, false, false);

	/* the follow buttons look like one control */
	if (Glib::RefPtr<Gtk::Action> fe = ActionManager::get_action (X_("Transport"), X_("ToggleFollowEdits"), false)) {
		follow_range_button.set_related_action (fe);
	}
	for (VelmorButton* b : { &follow_playhead_button, &follow_range_button }) {
		b->set_tweaks (VelmorButton::ForceFlat);
		b->set_corner_radius (-1);
	}
	follow_playhead_button.set_corner_mask (0x1 | 0x4);
	follow_range_button.set_corner_mask (0x2 | 0x8);

	_touched_automation_button.set_icon (VelmorIcon::AutomationTouched);
	_touched_automation_button.set_elements (VelmorButton::Element (VelmorButton::Edge | VelmorButton::Body | VelmorButton::VectorIcon));
	_touched_automation_button.set_tweaks (VelmorButton::ForceFlat);
	_touched_automation_button.set_corner_radius (-1);
	if (_touched_automation_action) {
		_touched_automation_button.set_related_action (_touched_automation_action);
	}

	/* the nudge distance */
	_nudge_clock = new AudioClock (X_("nudge"), false, X_("nudge"), true, false, true, false, false);
	_nudge_clock->ValueChanged.connect (sigc::mem_fun (*this, &Editor::instant_save));
	/* nothing is selected yet: they nudge the playhead */
	_nudge_backward_button.set_name ("transport button");
	_nudge_backward_button.set_icon (VelmorIcon::NudgeLeft);
	_nudge_forward_button.set_name ("transport button");
	_nudge_forward_button.set_icon (VelmorIcon::NudgeRight);
	for (VelmorButton* b : { &_nudge_backward_button, &_nudge_forward_button }) {
		b->set_elements (VelmorButton::Element (VelmorButton::Edge | VelmorButton::Body | VelmorButton::VectorIcon));
	}
	_nudge_forward_button.signal_button_release_event ().connect (sigc::mem_fun (*this, &Editor::nudge_forward_release), false);
	_nudge_backward_button.signal_button_release_event ().connect (sigc::mem_fun (*this, &Editor::nudge_backward_release), false);
	Gtk::HBox* nudge_box = Gtk::manage (new Gtk::HBox (false, 2));
	nudge_box->pack_start (_nudge_backward_button, false, false);
	nudge_box->pack_start (*_nudge_clock, false, false);
	nudge_box->pack_start (_nudge_forward_button, false, false);

	/* whether markers keep their musical place when the tempo is mapped */
	_marker_adjust_button.set_label (_("Adjust Markers"));
	_marker_adjust_button.set_active (_adjust_markers);
	_marker_adjust_button.signal_toggled ().connect (sigc::mem_fun (*this, &Editor::marker_adjust_toggled));
	Gtk::HBox* marker_box = Gtk::manage (new Gtk::HBox (false, 2));
	marker_box->pack_start (_marker_adjust_button, false, false, 4);

	pack_draw_box (true);

	Gtk::HBox* follow_box = Gtk::manage (new Gtk::HBox (false, 1));
	follow_box->pack_start (follow_playhead_button, false, false);
	follow_box->pack_start (follow_range_button, false, false);

	_toolbar_strip.set_spacing (2);
	_toolbar_strip.set_border_width (0);
	spacer (_toolbar_strip, 4);
	_toolbar_strip.pack_start (*edit_box, false, false);
	spacer (_toolbar_strip, 4);
	_toolbar_strip.pack_start (snap_box, false, false);
	spacer (_toolbar_strip, 4);
	_toolbar_strip.pack_start (*nudge_box, false, false);
	spacer (_toolbar_strip, 6);
	_toolbar_strip.pack_start (*marker_box, false, false);
	spacer (_toolbar_strip, 4);
	_toolbar_strip.pack_start (draw_box, false, false);
	_toolbar_strip.pack_end (*follow_box, false, false);
	_toolbar_strip.pack_end (_touched_automation_button, false, false, 2);
	_toolbar_strip.pack_end (zoom_choice_box, false, false);
	_toolbar_strip.pack_end (zoom_box, false, false, 4);

	Gtk::VBox* column = Gtk::manage (new Gtk::VBox (false, 0));
	column->pack_start (_toolbar_strip, false, false);
	Gtk::EventBox* rule = Gtk::manage (new Gtk::EventBox);
	rule->set_name ("EditorWindow");
	rule->set_size_request (-1, 4);
	column->pack_start (*rule, false, false);
	ToolbarClip* clip = Gtk::manage (new ToolbarClip);
	clip->add (*column);
	/* in a narrow window the edit choices are kept longest (the mouse modes
	 * right of them would slide under the pointer), then the box of the
	 * tool in use (the note-drawing choices with the draw tool, "Adjust
	 * Markers" with the grid tool; other tools show neither), the snap
	 * controls, the zoom buttons and the zoom choices */
	clip->add_optional (edit_choice_box, 2, [] () { return 0; });
	clip->add_optional (draw_box, 2, [this] () { return current_mouse_mode () == MouseDraw ? 1 : -1; });
	clip->add_optional (snap_box, 2, [] () { return 2; });
	/* the zoom buttons and choices stay out while the zoom tools are not wanted */
	clip->add_optional (zoom_box, 2 + 2 * 4, [] () { return UIConfiguration::instance ().get_show_zoom_tools () ? 3 : -1; });
	clip->add_optional (zoom_choice_box, 2, [] () { return UIConfiguration::instance ().get_show_zoom_tools () ? 4 : -1; });
	clip->add_optional (*marker_box, 2, [this] () { return current_mouse_mode () == MouseGrid ? 1 : -1; });
	MouseModeChanged.connect ([clip] () { clip->queue_resize (); });
	UIConfiguration::instance ().ParameterChanged.connect (sigc::track_obj (
	        [clip] (std::string const& p) {
		        if (p == "show-zoom-tools") {
			        clip->queue_resize ();
		        }
	        },
	        *clip));
	toolbar_hbox.set_border_width (0);
	toolbar_hbox.pack_start (*clip, true, true);

	/* the rows follow in the timeline pane, with the session overview */
	_contents.pack_start (toolbar_hbox, false, false);
}

/* ---- tooltips and flat buttons: set by the application once its windows
 * exist, with the tooltips of the rest of the program */

void
Editor::setup_tooltips ()
{
	VelmorWidgets::set_tooltip (_smart_mode_button, _("Smart Mode (add range functions to Grab Mode)"));
	VelmorWidgets::set_tooltip (_nudge_forward_button, _("Nudge Region/Selection Later"));
	VelmorWidgets::set_tooltip (_nudge_backward_button, _("Nudge Region/Selection Earlier"));
	VelmorWidgets::set_tooltip (zoom_preset_selector, _("Zoom to Time Scale"));
	VelmorWidgets::set_tooltip (full_zoom_button, _("Zoom to Session"));
	VelmorWidgets::set_tooltip (tav_expand_button, _("Expand Tracks"));
	VelmorWidgets::set_tooltip (tav_shrink_button, _("Shrink Tracks"));
	VelmorWidgets::set_tooltip (visible_tracks_selector, _("Number of visible tracks"));
	VelmorWidgets::set_tooltip (_marker_adjust_button, _("Move markers and ranges when stretching the Grid\n(this option is only available when session Time Domain is Beat Time)"));
	VelmorWidgets::set_tooltip (edit_point_selector, _("Edit Point"));
	VelmorWidgets::set_tooltip (edit_mode_selector, _("Edit Mode"));
	VelmorWidgets::set_tooltip (ripple_mode_selector, _("Ripple Mode"));
	VelmorWidgets::set_tooltip (*_nudge_clock, _("Nudge Clock\n(controls distance used to nudge regions and selections)"));
	VelmorWidgets::set_tooltip (follow_playhead_button, _("Scroll automatically to keep playhead visible"));
	VelmorWidgets::set_tooltip (follow_range_button, _("Playhead follows Range tool clicks, and Range selections"));
	VelmorWidgets::set_tooltip (_touched_automation_button, _("Show Automationon on touch"));

	/* flat buttons throughout */
	using VelmorWidgets::VelmorButton;
	for (VelmorButton* b : std::initializer_list<VelmorButton*> { &zoom_in_button, &zoom_out_button, &full_zoom_button, &edit_point_selector,
	                                                              &edit_mode_selector, &ripple_mode_selector, &snap_mode_button,
	                                                              &grid_type_selector, &_smart_mode_button }) {
		b->set_tweaks (VelmorButton::ForceFlat);
	}
	for (VelmorButton& b : mouse_mode_buttons) {
		b.set_tweaks (VelmorButton::ForceFlat);
	}
}

/* ---- nudging from the toolbar */

bool
Editor::nudge_forward_release (GdkEventButton* ev)
{
	nudge_forward (false, ev && Zedor2ezu::Keyboard::modifier_state_contains (ev->state, Zedor2ezu::Keyboard::PrimaryModifier));
	return false;
}

bool
Editor::nudge_backward_release (GdkEventButton* ev)
{
	nudge_backward (false, ev && Zedor2ezu::Keyboard::modifier_state_contains (ev->state, Zedor2ezu::Keyboard::PrimaryModifier));
	return false;
}

void
Editor::reset_nudge_clock ()
{
	if (!_nudge_clock || !_session) {
		return;
	}
	_nudge_clock->set_mode (AudioClock::Timecode);
	_nudge_clock->set_duration (timecnt_t ((samplecnt_t) llrint (nudge_seconds * _session->sample_rate ())), true);
}

/* ---- touched automation */

bool
Editor::show_touched_automation () const
{
	return _contents.get_mapped () && _touched_automation_action && _touched_automation_action->get_active ();
}

void
Editor::toggle_show_touched_automation ()
{
	if (_touched_automation_action && !_touched_automation_action->get_active ()) {
		/* lanes shown by a touch go away with the setting */
		RouteTimeAxisView::signal_ctrl_touched (true);
	}
	instant_save ();
}

void
Editor::set_show_touched_automation (bool yn)
{
	if (_touched_automation_action) {
		_touched_automation_action->set_active (yn);
	}
	if (!yn) {
		RouteTimeAxisView::signal_ctrl_touched (true);
	}
	instant_save ();
}

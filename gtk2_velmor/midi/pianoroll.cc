#include <algorithm>
#include <cmath>
#include <cstdio>

#include <gdk/gdkkeysyms.h>

#include "zelt/compose.h"
#include "zelt/event_loop.h"
#include "zelt/file_utils.h"

#include "temporal/tempo.h"
#include "temporal/tempo_map.h"

#include "velmor/control/automation_types.h"
#include "velmor/control/automation_list.h"
#include "velmor/cues/trigger.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "zelt/stateful_diff_command.h"

#include "widgets/tabbable.h"
#include "widgets/velmor_icon.h"

#include "canvas/canvas.h"
#include "canvas/container.h"
#include "canvas/line.h"
#include "canvas/rectangle.h"
#include "canvas/ruler.h"
#include "canvas/scroll_group.h"

#include "zedor2ezu/keyboard.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "event_loop/timers.h"

#include "editing/automation/automation_line.h"
#include "editing/automation/control_point.h"
#include "editing/context/paste_context.h"
#include "editing/context/selection.h"
#include "editing/editor/cross_cursor.h"
#include "editing/drags/drag_manager.h"
#include "editing/midi/piano_roll_header.h"
#include "text/i18n.h"
#include "editing/midi_tools/chord_box.h"
#include "editing/midi_tools/midi_tools_panel.h"
#include "editing/properties/region_editor.h"
#include "editing/notes/note_base.h"
#include "midi/end_boundary_rect.h"
#include "midi/pianoroll.h"
#include "midi/pianoroll_automation_lane.h"
#include "midi/pianoroll_midi_background.h"
#include "midi/pianoroll_midi_view.h"
#include "midi/pitch_color_dialog.h"
#include "midi/start_boundary_rect.h"

using namespace Temporal;

namespace {

std::string
color_mode_label (VELMOR::ColorMode m)
{
	switch (m) {
	case VELMOR::MeterColors:
		return _("Velocity");
	case VELMOR::ChannelColors:
		return _("Channel");
	case VELMOR::TrackColor:
		return _("Track");
	case VELMOR::PitchColors:
		return _("Pitch");
	}
	return _("Velocity");
}

} // namespace
using VelmorCanvas::Duple;
using VelmorCanvas::Rect;

Pianoroll::Pianoroll (std::string const& name, bool with_transport_controls, bool with_size_button, bool single_region)
	: CueEditor (name, with_transport_controls)
	, _with_size_button (with_size_button)
	, _single_region (single_region)
	, _header_bg (nullptr)
	, _keyboard (nullptr)
	, _bg (nullptr)
	, _lanes_group (nullptr)
	, _views_group (nullptr)
	, _velocity_lane_height (0)
	, _editing_policy (ActiveRegion)
	, _automation_button (_("A"))
	, _ignore_automation_toggles (false)
	, _note_area_height (0)
	, _visible_channel (0)
	, _ignore_channel_changes (false)
	, _inspector (nullptr)
	, _inspector_scroller (nullptr)
	, _inspector_button (_("<"))
	, _color_mode (UIConfiguration::instance ().get_default_midi_note_color_mode ())
	, _cross_cursor (nullptr)
	, _context_menu (nullptr)
	, _channel_label (_("Ch:"))
{
	if (controller_name_map.empty ()) {
		build_midi_controller_name_map ();
	}
	load_bindings ();
	register_actions ();
	_automation_button.signal_clicked.connect (sigc::mem_fun (*this, &Pianoroll::automation_button_clicked));
	_editing_policy_dropdown.add_menu_elem (_("All Regions"), [this] () { set_editing_policy (AllRegions); });
	_editing_policy_dropdown.add_menu_elem (_("Active Region"), [this] () { set_editing_policy (ActiveRegion); });
	set_editing_policy (ActiveRegion);
	_color_mode_dropdown.add_menu_elem (_("Velocity"), [this] () { set_color_mode (VELMOR::MeterColors); });
	_color_mode_dropdown.add_menu_elem (_("Channel"), [this] () { set_color_mode (VELMOR::ChannelColors); });
	_color_mode_dropdown.add_menu_elem (_("Track"), [this] () { set_color_mode (VELMOR::TrackColor); });
	_color_mode_dropdown.add_menu_elem (_("Pitch"), [this] () { set_color_mode (VELMOR::PitchColors); });
	_color_mode_dropdown.add_menu_elem (_("Setup"), [this] () { setup_colors (); });
	_color_mode_dropdown.set_active (color_mode_label (_color_mode));
	VelmorWidgets::set_tooltip (_color_mode_dropdown, _("Color Scheme for MIDI events"));
	_inspector = new MidiToolsPanel (*this);
	_inspector->chord_box ().ReplaceChord.connect (sigc::mem_fun (*this, &Pianoroll::replace_chord));
	_inspector->chord_box ().InvertChord.connect (sigc::mem_fun (*this, &Pianoroll::invert_selected_chord));
	_inspector->chord_box ().DropChord.connect (sigc::mem_fun (*this, &Pianoroll::drop_selected_chord));
	_inspector_button.signal_clicked.connect (sigc::mem_fun (*this, &Pianoroll::inspector_button_clicked));
	VelmorWidgets::set_tooltip (_inspector_button, _("Expand/Collapse MIDI tools"));
	_size_button.set_icon (VelmorWidgets::VelmorIcon::StripWidth);
	_size_button.signal_clicked.connect (sigc::mem_fun (*this, &Pianoroll::toggle_size));
	if (_with_size_button) {
		/* taken out of the bottom pane: the editor's rows come back */
		_contents.signal_parent_changed ().connect ([this] (Gtk::Widget*) {
			if (size_maximised ()) {
				restore_size ();
			}
		});
	}
	build_grid_type_menu ();
	build_draw_midi_menus ();
	build_upper_toolbar ();
	build_canvas ();
	_editor_column.pack_start (*_hscrollbar, false, false);
	set_action_defaults ();
	/* a new piano roll selects and moves what it shows; drawing is one key or button away */
	set_mouse_mode (Editing::MouseContent, true);
	set_grid_type (Editing::GridTypeBeatDiv4);
	set_snap_mode (Editing::SnapNormal);
	/* the notes' velocities are shown from the start */
	add_automation_lane (Noktal::Parameter (VELMOR::MidiVelocityAutomation));

	Temporal::TempoMap::MapChanged.connect (_tempo_map_connection, ZELT::invalidator (*this), [this] () { tempo_map_changed (); },
	                                        ZELT::EventLoop::get_event_loop_for_thread ());
}

Pianoroll::~Pianoroll ()
{
	restore_size ();
	delete _context_menu;
	delete _cross_cursor;
	_update_connection.disconnect ();
	_drags->abort ();
	for (auto& v : _views) {
		delete v.second.view;
	}
	_views.clear ();
	drop_empty_view ();
	for (auto& l : _automation_lanes) {
		delete l.second;
	}
	_automation_lanes.clear ();
	if (_inspector_scroller) {
		/* it holds the inspector */
		delete _inspector_scroller;
	} else {
		delete _inspector;
	}
	delete _keyboard;
	_keyboard = nullptr;
	delete _bg;
	_bg = nullptr;
}

void
Pianoroll::build_canvas ()
{
	UIConfiguration& ui (UIConfiguration::instance ());
	_canvas->set_background_color (ui.color ("arrange base"));
	/* a queued zoom or scroll is applied once the canvas has drawn the last */
	_canvas->PreRender.connect (sigc::mem_fun (*this, &EditingContext::pre_render));
	_canvas->set_can_focus (true);
	_canvas->add_events (Gdk::POINTER_MOTION_HINT_MASK | Gdk::SCROLL_MASK | Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK);
	_canvas->signal_key_press_event ().connect (sigc::mem_fun (*this, &Pianoroll::key_press), false);
	_canvas->signal_button_press_event ().connect ([this] (GdkEventButton*) { _canvas->grab_focus (); return false; }, false);
	_canvas->signal_enter_notify_event ().connect (sigc::mem_fun (*this, &Pianoroll::canvas_enter_leave), false);
	_canvas->signal_leave_notify_event ().connect (sigc::mem_fun (*this, &Pianoroll::canvas_enter_leave), false);
	_canvas->signal_motion_notify_event ().connect (sigc::mem_fun (*this, &Pianoroll::canvas_motion), false);
	/* a release ends whatever drag showed the crosshair */
	_canvas->signal_button_release_event ().connect ([this] (GdkEventButton*) {
		if (_cross_cursor) {
			_cross_cursor->hide ();
		}
		return false;
	}, false);

	VelmorCanvas::Item* root = _canvas->root ();

	/* the timeline scrolls sideways: rulers, notes and the playhead */
	_h_scroll_group = new VelmorCanvas::ScrollGroup (root, VelmorCanvas::ScrollGroup::ScrollsHorizontally);
	_h_scroll_group->set_name ("pianoroll h scroll");
	_canvas->add_scroller (*_h_scroll_group);

	_data_group = new VelmorCanvas::Container (_h_scroll_group);
	_data_group->set_name ("pianoroll data");
	_data_group->set_position (Duple (0, _timebar_height));
	_data_group->Event.connect (sigc::mem_fun (*this, &Pianoroll::data_group_event));
	_bg = new PianorollMidiBackground (_data_group, *this);
	_bg->set_color_mode (_color_mode);
	_lanes_group = new VelmorCanvas::Container (_data_group);
	_lanes_group->set_name ("pianoroll lanes");
	_views_group = new VelmorCanvas::Container (_data_group);
	_views_group->set_name ("pianoroll views");

	/* the ruler and the keyboard stay put */
	_no_scroll_group = new VelmorCanvas::Container (root);
	_no_scroll_group->set_name ("pianoroll no scroll");
	build_ruler_and_playhead ();

	_header_bg = new VelmorCanvas::Rectangle (_no_scroll_group);
	_header_bg->set_fill_color (ui.color ("theme:bg"));
	_header_bg->set_outline (false);
	_keyboard = new VelmorCanvas::PianoRollHeader (_no_scroll_group, *_bg);
	_keyboard->set_position (Duple (0, _timebar_height));
	_keyboard->SetNoteSelection.connect (sigc::mem_fun (*this, &Pianoroll::set_note_selection));
	_keyboard->AddNoteSelection.connect (sigc::mem_fun (*this, &Pianoroll::add_note_selection));
	_keyboard->ExtendNoteSelection.connect (sigc::mem_fun (*this, &Pianoroll::extend_note_selection));
	_keyboard->ToggleNoteSelection.connect (sigc::mem_fun (*this, &Pianoroll::toggle_note_selection));
	/* the keyboard and the ruler over the scrolled items */
	_no_scroll_group->raise_to_top ();

	_canvas_viewport->set_size_request (300, 200);
	_canvas_viewport->signal_size_allocate ().connect (sigc::mem_fun (*this, &Pianoroll::canvas_allocate));
	_editor_column.pack_start (*_canvas_viewport, true, true);
	_canvas_viewport->show_all ();
}

void
Pianoroll::pack_inner (Gtk::Box& b)
{
	/* the grid, then what a drawn note gets */
	b.pack_start (snap_box, false, false);
	b.pack_start (*Gtk::manage (new VelmorWidgets::VelmorVSpacer (0.75)), false, false, 3);
	b.pack_start (draw_box, false, false);
}

void
Pianoroll::pack_outer (Gtk::Box& b)
{
	b.pack_start (_inspector_button, false, false);
	/* next to the inspector's button, where a narrow editor still shows it
	 * (its toolbar scrolls) */
	b.pack_start (_automation_button, false, false);
	b.pack_start (_color_mode_dropdown, false, false);
	CueEditor::pack_outer (b);
	b.pack_start (_channel_label, false, false);
	b.pack_start (visible_channel_selector, false, false);
	/* wide enough for "Sustained" and "Percussive" */
	note_mode_button.set_size_request (-1, -1);
	b.pack_start (note_mode_button, false, false);
	VelmorWidgets::set_tooltip (_automation_button, _("Select visible MIDI automation"));
	if (_with_size_button) {
		b.pack_end (_size_button, false, false);
		_size_button.show ();
	}
	if (!_single_region) {
		b.pack_end (_region_dropdown, false, false);
		_region_dropdown.show ();
		b.pack_end (_editing_policy_dropdown, false, false);
		_editing_policy_dropdown.show ();
	}
}

/* ---- geometry */

void
Pianoroll::canvas_allocate (Gtk::Allocation& a)
{
	_visible_canvas_width = _canvas_width = a.get_width ();
	_canvas_height = a.get_height ();
	if (!_cross_cursor) {
		_cross_cursor = new CrossCursor (_canvas->root ());
		_cross_cursor->set_line_width (5);
		_cross_cursor->set_outline_color (UIConfiguration::instance ().color_mod (0xffffd0ff, "verbose canvas cursor"));
		_cross_cursor->hide ();
	}
	_cross_cursor->set_extents (_canvas_width, _canvas_height);
	layout ();
	if (_zoom_pending && _region) {
		_zoom_pending = false;
		show_region_view ();
		show_note_range_of_all ();
	}
}

void
Pianoroll::layout ()
{
	if (!_keyboard) {
		return;
	}
	partition_height ();
	const double h = _note_area_height;
	_bg->set_size ((int) _canvas_width, (int) h);
	double kw, kh;
	_keyboard->size_request (kw, kh);
	_keyboard->set (Rect (0, 0, kw, h));
	_header_bg->set (Rect (0, 0, kw, _canvas_height));
	_timeline_origin = kw;
	_h_scroll_group->set_position (Duple (kw, 0));
	layout_ruler_and_playhead ();
	for (auto& v : _views) {
		v.second.view->set_velocity_lane_height (_velocity_lane_height);
		v.second.view->reposition ();
	}
	update_ruler ();
	maybe_update ();
}

bool
Pianoroll::can_scroll_notes (bool down) const
{
	if (!_bg) {
		return false;
	}
	return down ? _bg->lowest_visible_note () > 0 : _bg->highest_visible_note () < 127;
}

void
Pianoroll::autoscroll_vertical_step (bool down)
{
	if (!can_scroll_notes (down)) {
		return;
	}
	const int d = down ? -1 : 1;
	_bg->apply_note_range ((uint8_t) (_bg->lowest_visible_note () + d), (uint8_t) (_bg->highest_visible_note () + d), true);
}

double
Pianoroll::time_to_canvas_x (timepos_t const& t) const
{
	return _timeline_origin + time_to_pixel (t);
}

void
Pianoroll::zoom_or_scroll_changed ()
{
	if (!_bg) {
		return;
	}
	for (auto& v : _views) {
		v.second.view->reposition ();
	}
	update_ruler ();
	maybe_update ();
}

void
Pianoroll::tempo_map_changed ()
{
	/* the notes keep their beats: their places on the timeline move */
	for (auto& v : _views) {
		v.second.view->reposition ();
		v.second.view->redisplay (false);
	}
	update_ruler ();
}

/* ---- regions */

void
Pianoroll::add_region (std::shared_ptr<VELMOR::MidiRegion> r, std::shared_ptr<VELMOR::MidiTrack> t)
{
	if (!r || _views.find (r) != _views.end ()) {
		return;
	}
	if (_single_region) {
		remove_regions ();
	}
	PianorollMidiView* v = new PianorollMidiView (t, *_views_group, *this, *_bg);
	v->set_velocity_lane_height (_velocity_lane_height);
	_views[r] = Shown { t, v };
	v->set_region (r);
	v->set_model (r->model ());
	v->set_sensitive (false);
	for (auto& l : _automation_lanes) {
		v->add_automation_lane (l.first, l.second);
	}
	v->VisibleChannelChanged.connect_same_thread (_view_connections, [this] () { visible_channel_changed (); });
	rebuild_region_dropdown ();
}

void
Pianoroll::remove_regions ()
{
	_drags->abort ();
	for (auto& v : _views) {
		delete v.second.view;
	}
	_views.clear ();
	_active.reset ();
	rebuild_region_dropdown ();
	unset_region ();
}

void
Pianoroll::replace_region (std::shared_ptr<VELMOR::MidiRegion> r, std::shared_ptr<VELMOR::MidiTrack> t)
{
	remove_regions ();
	add_region (r, t);
	set_region (r);
}

void
Pianoroll::set_region (std::shared_ptr<VELMOR::Region> r)
{
	std::shared_ptr<VELMOR::MidiRegion> mr = std::dynamic_pointer_cast<VELMOR::MidiRegion> (r);
	if (mr && _views.find (mr) == _views.end ()) {
		/* a region given alone: on the track it was last given with */
		add_region (mr, midi_track ());
	}
	const bool changed = mr != _active;
	if (mr) {
		_region_dropdown.set_active (mr->name ());
	}
	/* a region shown has a view of its own; an empty one recording keeps
	 * its notes until the recorded clip comes */
	if (mr || (_empty_view && !_empty_view->writing ())) {
		drop_empty_view ();
	}
	/* the history holds the edits of every region shown: it goes only
	 * with the last of them (remove_regions) */
	bind_region (mr);
	_active = mr;
	RegionEditor* shown = _inspector->region_editor ();
	if (!mr || !shown || shown->region () != mr) {
		/* the panel keeps the region it shows until handed none */
		_inspector->set_region (0, std::shared_ptr<VELMOR::MidiRegion> ());
		if (mr) {
			_inspector->set_region (_session, mr);
		}
	}
	set_sensitivities ();
	take_boundaries ();
	if (!mr) {
		load_note_names ();
		return;
	}
	std::map<std::shared_ptr<VELMOR::MidiRegion>, Shown>::const_iterator i = _views.find (mr);
	if (i != _views.end () && i->second.track) {
		CueEditor::set_track (i->second.track);
		/* the region is drawn as its track's notes are: hits on a drum track */
		Glib::RefPtr<Gtk::RadioAction> nm = note_mode_action (i->second.track->note_mode ());
		if (nm) {
			nm->set_active (true);
		}
	}
	/* the keyboard names the notes as the edited region's track does */
	load_note_names ();
	if (changed) {
		if (_keep_view) {
			/* a clip made where the user draws: the view stays where it is */
			_rsu_ready = true;
			instant_save ();
		} else if (_canvas_width > _timeline_origin + 1) {
			show_region_view ();
		} else {
			_zoom_pending = true;
		}
		if (_views.size () > 1) {
			show_automation_for_all ();
		}
		show_note_range_of_all ();
	}
}

void
Pianoroll::ui_parameter_changed (std::string const& key)
{
	CueEditor::ui_parameter_changed (key);
	if (key == "note-name-display") {
		load_note_names ();
	}
}

void
Pianoroll::load_note_names ()
{
	if (!_keyboard) {
		return;
	}
	Temporal::TempoMapScope scope (*this);
	_keyboard->instrument_info_change ();
	/* drawn again at once, with the names as they are now */
	_keyboard->redraw ();
}

void
Pianoroll::show_note_range_of_all ()
{
	/* the rows of every region shown, whichever of them is edited: one
	 * region's range (or the one kept for it) alone would hide the notes
	 * of the others */
	uint8_t lowest = 127;
	uint8_t highest = 0;
	for (auto const& v : _views) {
		std::shared_ptr<VELMOR::MidiModel> m = v.first->model ();
		if (!m) {
			continue;
		}
		auto lock = m->read_lock ();
		if (m->notes ().empty ()) {
			continue;
		}
		lowest = std::min (lowest, m->lowest_note ());
		highest = std::max (highest, m->highest_note ());
	}
	if (lowest > highest) {
		return;
	}
	_bg->update_data_note_range (lowest, highest);
	/* a range kept for the region stays while it shows them all */
	if (_bg->lowest_visible_note () > lowest || _bg->highest_visible_note () < highest) {
		_bg->apply_note_range (lowest, highest, true);
	}
}

void
Pianoroll::unset_region ()
{
	/* while regions are shown their tempo map, history and connections
	 * stay: the last of them to go takes them */
	if (!_views.empty ()) {
		return;
	}
	CueEditor::unset_region ();
	if (_inspector) {
		_inspector->set_region (0, std::shared_ptr<VELMOR::MidiRegion> ());
	}
}

void
Pianoroll::unset_trigger ()
{
	/* the slot's clip is shown as long as the slot is bound (also when its
	 * track has gone): its view goes first, so that the region and the
	 * history of its edits go with the slot */
	const std::weak_ptr<VELMOR::TriggerBox> none;
	if (none.owner_before (_trigger_ref.box) || _trigger_ref.box.owner_before (none)) {
		remove_regions ();
	}
	CueEditor::unset_trigger ();
}

void
Pianoroll::set_track (std::shared_ptr<VELMOR::Track> t)
{
	if (_empty_view && _empty_view->midi_track () != std::dynamic_pointer_cast<VELMOR::MidiTrack> (t)) {
		drop_empty_view ();
	}
	CueEditor::set_track (t);
}

PianorollMidiView*
Pianoroll::recording_view () const
{
	PianorollMidiView* v = active_view ();
	return v ? v : _empty_view;
}

void
Pianoroll::drop_empty_view ()
{
	delete _empty_view;
	_empty_view = nullptr;
}

void
Pianoroll::begin_write ()
{
	Temporal::TempoMapScope scope (*this);
	if (!active_view () && !_empty_view && midi_track ()) {
		/* an empty slot records: its notes need a view to be drawn in */
		_empty_view = new PianorollMidiView (midi_track (), *_views_group, *this, *_bg);
		_empty_view->set_velocity_lane_height (_velocity_lane_height);
	}
	if (PianorollMidiView* v = recording_view ()) {
		v->begin_write ();
	}
}

void
Pianoroll::end_write ()
{
	Temporal::TempoMapScope scope (*this);
	if (PianorollMidiView* v = recording_view ()) {
		v->end_write ();
	}
}

bool
Pianoroll::idle_data_captured ()
{
	Temporal::TempoMapScope scope (*this);
	if (!_trigger_ref.box.lock ()) {
		_capture_idle_pending = 0;
		return false;
	}
	CueEditor::idle_data_captured ();
	if (PianorollMidiView* v = recording_view ()) {
		v->clip_data_recorded (_captured_samples);
	}
	return false;
}

std::shared_ptr<VELMOR::MidiTrack>
Pianoroll::midi_track () const
{
	return std::dynamic_pointer_cast<VELMOR::MidiTrack> (_track);
}

std::shared_ptr<VELMOR::MidiRegion>
Pianoroll::midi_region () const
{
	return _active;
}

PianorollMidiView*
Pianoroll::view_of (std::shared_ptr<VELMOR::MidiRegion> const& r) const
{
	std::map<std::shared_ptr<VELMOR::MidiRegion>, Shown>::const_iterator i = _views.find (r);
	return i == _views.end () ? nullptr : i->second.view;
}

PianorollMidiView*
Pianoroll::active_view () const
{
	return view_of (_active);
}

std::vector<PianorollMidiView*>
Pianoroll::views () const
{
	std::vector<PianorollMidiView*> v;
	for (auto const& s : _views) {
		v.push_back (s.second.view);
	}
	return v;
}

void
Pianoroll::region_going_away ()
{
	/* the view of the region removed has gone with it */
	std::shared_ptr<VELMOR::MidiRegion> r = _active;
	if (PianorollMidiView* v = view_of (r)) {
		_drags->abort ();
		delete v;
		_views.erase (r);
		rebuild_region_dropdown ();
	}
	_active.reset ();
	_region_connections.drop_connections ();
	_region.reset ();
	if (_views.empty ()) {
		unset_region ();
	} else {
		/* another region shown becomes the one edited */
		set_region (_views.begin ()->first);
	}
}

void
Pianoroll::rebuild_region_dropdown ()
{
	_region_dropdown.clear_items ();
	for (auto const& v : _views) {
		std::weak_ptr<VELMOR::MidiRegion> w (v.first);
		_region_dropdown.add_menu_elem (v.first->name (), [this, w] () {
			if (std::shared_ptr<VELMOR::MidiRegion> r = w.lock ()) {
				set_region (r);
			}
		});
	}
	if (_active) {
		_region_dropdown.set_active (_active->name ());
	} else {
		_region_dropdown.set_text (std::string ());
	}
}

std::shared_ptr<VELMOR::MidiRegion>
Pianoroll::make_a_region ()
{
	std::shared_ptr<VELMOR::MidiTrack> mt = midi_track ();
	if (!_session || !mt) {
		return std::shared_ptr<VELMOR::MidiRegion> ();
	}
	/* the session makes the file's name safe and unique */
	std::shared_ptr<VELMOR::MidiSource> src = _session->create_midi_source_for_session (mt->name ());
	if (!src) {
		return std::shared_ptr<VELMOR::MidiRegion> ();
	}
	if (!src->model ()) {
		src->set_model (std::shared_ptr<VELMOR::MidiModel> (new VELMOR::MidiModel ()));
	}
	ZELT::PropertyList plist;
	plist.add (VELMOR::Properties::start, timepos_t (Beats ()));
	plist.add (VELMOR::Properties::length, timecnt_t (Beats::ticks (61440), timepos_t (Beats ())));
	plist.add (VELMOR::Properties::name, ZELT::basename_nosuffix (src->name ()));
	plist.add (VELMOR::Properties::whole_file, true);
	VELMOR::Region::SourceList sources;
	sources.push_back (src);
	std::shared_ptr<VELMOR::Region> whole = VELMOR::RegionFactory::create (sources, plist, true);
	if (!whole) {
		return std::shared_ptr<VELMOR::MidiRegion> ();
	}
	ZELT::PropertyList named;
	named.add (VELMOR::Properties::start, timepos_t (Beats ()));
	named.add (VELMOR::Properties::length, timecnt_t (Beats::ticks (61440), timepos_t (Beats ())));
	named.add (VELMOR::Properties::name, ZELT::basename_nosuffix (src->name ()));
	std::shared_ptr<VELMOR::MidiRegion> r
	        = std::dynamic_pointer_cast<VELMOR::MidiRegion> (VELMOR::RegionFactory::create (whole, timecnt_t (Beats ()), named, true));
	if (!r) {
		return r;
	}
	if (VELMOR::TriggerPtr t = _trigger_ref.trigger ()) {
		t->set_region (r);
	}
	add_region (r, mt);
	_keep_view = true;
	set_region (r);
	_keep_view = false;
	if (PianorollMidiView* v = active_view ()) {
		v->reposition ();
	}
	return r;
}

/* ---- how notes are coloured */

void
Pianoroll::set_color_mode (VELMOR::ColorMode m)
{
	if (m == _color_mode) {
		return;
	}
	_color_mode = m;
	_color_mode_dropdown.set_active (color_mode_label (m));
	if (_bg) {
		_bg->set_color_mode (m);
	}
	for (auto& v : _views) {
		v.second.view->color_handler ();
	}
	instant_save ();
}

void
Pianoroll::update_pitch_colors ()
{
	for (auto& v : _views) {
		v.second.view->color_handler ();
	}
	NoteBase::save_colors ();
}

void
Pianoroll::setup_colors ()
{
	PitchColorDialog d;
	d.ColorsChanged.connect (sigc::mem_fun (*this, &Pianoroll::update_pitch_colors));
	d.set_keep_above (true);
	d.present ();
	d.run ();
	/* the dropdown shows the mode, not "Setup" */
	_color_mode_dropdown.set_active (color_mode_label (_color_mode));
}

/* ---- the note area's own presses and its menus */

bool
Pianoroll::data_group_event (GdkEvent* ev)
{
	Temporal::TempoMapScope scope (*this);
	if ((ev->type == GDK_MOTION_NOTIFY || ev->type == GDK_BUTTON_RELEASE) && _drags->active ()) {
		/* the drag of a clip just made, over what its view does not cover yet */
		if (PianorollMidiView* v = active_view ()) {
			return v->midi_canvas_group_event (ev);
		}
		return false;
	}
	if (ev->type != GDK_BUTTON_PRESS) {
		return false;
	}
	GdkEventButton* b = &ev->button;
	if (Zedor2ezu::Keyboard::is_context_menu_event (b)) {
		if (ControlPoint* cp = control_point_at (b->x, b->y)) {
			/* the point clicked is the one the menu acts on */
			if (!get_selection ().selected (cp)) {
				get_selection ().set (cp);
			}
			popup_menu (build_control_point_context_menu (*cp), b);
		} else {
			popup_menu (build_region_context_menu (), b);
		}
		return true;
	}
	if (b->button != 1 || current_mouse_mode () != Editing::MouseDraw || _active || !midi_track ()) {
		return false;
	}
	/* a note drawn where there is no clip yet: the clip is made for it,
	 * and the press goes on to the new clip's note tool */
	if (!make_a_region ()) {
		return false;
	}
	if (PianorollMidiView* v = active_view ()) {
		v->midi_canvas_group_event (ev);
	}
	return true;
}

void
Pianoroll::popup_menu (Gtk::Menu* m, GdkEventButton const* b)
{
	if (!m) {
		return;
	}
	/* the menu of the last click goes with this one */
	delete _context_menu;
	_context_menu = m;
	m->popup (b ? b->button : 3, b ? b->time : gtk_get_current_event_time ());
}

Gtk::Menu*
Pianoroll::build_region_context_menu ()
{
	using namespace Gtk::Menu_Helpers;
	Gtk::Menu* m = new Gtk::Menu;
	m->set_name ("VelmorContextMenu");
	MenuList& items (m->items ());
	/* on the regions shown (by the editing policy), not the editor's selection */
	auto shown = [this] () {
		std::vector<MidiView*> v;
		for (PianorollMidiView* p : policy_views ()) {
			v.push_back (p);
		}
		return v;
	};
	items.push_back (MenuElem (_("Quantize..."), [this, shown] () { quantize_regions (shown ()); }));
	items.push_back (MenuElem (_("Legatize"), [this, shown] () { legatize_regions (shown (), false); }));
	items.push_back (MenuElem (_("Transform..."), [this, shown] () { transform_regions (shown ()); }));
	items.push_back (MenuElem (_("Remove Overlap"), [this, shown] () { legatize_regions (shown (), true); }));
	if (Gtk::Menu* a = build_automation_menu ()) {
		items.push_back (MenuElem (_("Automation"), *a));
	}
	return m;
}

Gtk::Menu*
Pianoroll::build_control_point_context_menu (ControlPoint& cp)
{
	using namespace Gtk::Menu_Helpers;
	Gtk::Menu* m = new Gtk::Menu;
	m->set_name ("VelmorContextMenu");
	MenuList& items (m->items ());
	VelmorCanvas::Item* item = cp.item ();
	items.push_back (MenuElem (_("Edit..."), [this, item] () { edit_control_point (item); }));
	items.push_back (MenuElem (_("Delete"), [this, item] () { remove_control_point_of (item); }));
	return m;
}

void
Pianoroll::remove_control_point_of (VelmorCanvas::Item* item)
{
	ControlPoint* cp = item ? static_cast<ControlPoint*> (item->get_data ("control_point")) : nullptr;
	AutomationLine* line = cp ? cp->line () : nullptr;
	std::shared_ptr<VELMOR::AutomationList> list = line ? line->the_list () : std::shared_ptr<VELMOR::AutomationList> ();
	if (!list || !cp->model ()) {
		return;
	}
	Noktal::ControlList::iterator i = std::find (list->begin (), list->end (), cp->model ());
	if (i == list->end ()) {
		return;
	}
	/* one step of the piano roll's own history */
	XMLNode* before = &list->get_state ();
	get_selection ().clear_points (true);
	list->erase (i);
	begin_reversible_command (_("remove control point"));
	add_command (line->memento_command (before, &list->get_state ()));
	commit_reversible_command ();
}

ControlPoint*
Pianoroll::control_point_at (double x, double y) const
{
	std::vector<VelmorCanvas::Item const*> items;
	_canvas->root ()->add_items_at_point (Duple (x, y), items);
	for (VelmorCanvas::Item const* i : items) {
		if (!i->visible ()) {
			continue;
		}
		if (ControlPoint* cp = static_cast<ControlPoint*> (i->get_data ("control_point"))) {
			return cp;
		}
	}
	return nullptr;
}

void
Pianoroll::note_entered ()
{
	if (_cross_cursor) {
		_cross_cursor->hide ();
	}
}

bool
Pianoroll::canvas_motion (GdkEventMotion* ev)
{
	if (!_cross_cursor) {
		return false;
	}
	if (!UIConfiguration::instance ().get_use_cross_cursor () || !_drags->active () || _drags->dragging_lollipop ()) {
		_cross_cursor->hide ();
		return false;
	}
	double x = ev->x, y = ev->y;
	/* not over the velocities */
	if (AutomationLane* l = automation_lane (Noktal::Parameter (VELMOR::MidiVelocityAutomation))) {
		const double top = _timebar_height + l->y ();
		if (y >= top && y < top + l->height ()) {
			_cross_cursor->hide ();
			return false;
		}
	}
	/* within what is dragged */
	if (VelmorCanvas::Item* i = _drags->drags ().front ()->item ()) {
		VelmorCanvas::Rect r = i->bounding_box ();
		if (r) {
			r = i->item_to_window (r);
			x = std::max (r.x0, std::min (r.x1, x));
			y = std::max (r.y0, std::min (r.y1, y));
		}
	}
	_cross_cursor->set_position (Duple (x, y));
	_cross_cursor->show ();
	return false;
}

/* ---- the clip's boundaries */

void
Pianoroll::take_boundaries ()
{
	PianorollMidiView* v = active_view ();
	if (!v) {
		return;
	}
	/* made plain by the view; a view made anew has them plain again */
	if (BoundaryRect* b = v->start_boundary_rect ()) {
		if (!b->with_handle ()) {
			b->set_with_handle (true);
			b->Event.connect ([this, b] (GdkEvent* ev) { return boundary_event (ev, *b, true); });
		}
	}
	if (BoundaryRect* b = v->end_boundary_rect ()) {
		if (!b->with_handle ()) {
			b->set_with_handle (true);
			b->Event.connect ([this, b] (GdkEvent* ev) { return boundary_event (ev, *b, false); });
		}
	}
}

timepos_t
Pianoroll::boundary_time (bool start, timepos_t t) const
{
	std::shared_ptr<VELMOR::MidiRegion> r = midi_region ();
	if (!r) {
		return t;
	}
	/* on the grid, whatever the snap mode */
	t = timepos_t (t.beats ());
	snap_to_internal (t, Temporal::RoundNearest, SnapToGrid_Scaled, true);
	const Temporal::Beats pos = r->position ().beats ();
	const Temporal::Beats end = pos + r->length ().beats ();
	const Temporal::Beats one (0, 1);
	Temporal::Beats b = t.beats ();
	if (start) {
		/* not before the source's start, nor at or past the end */
		const Temporal::Beats source_start = pos > r->start ().beats () ? pos - r->start ().beats () : Temporal::Beats ();
		b = std::max (source_start, std::min (b, end - one));
	} else {
		b = std::max (b, pos + one);
	}
	return timepos_t (b);
}

double
Pianoroll::boundary_x (bool start, double canvas_x, GdkEvent const*) const
{
	std::shared_ptr<VELMOR::MidiRegion> r = midi_region ();
	if (!r) {
		return 0;
	}
	Temporal::TempoMapScope scope (*this);
	const timepos_t t = boundary_time (start, timepos_t (pixel_to_sample (std::max (0.0, canvas_x - _timeline_origin))));
	/* the boundaries sit in the view, which starts at the region's start */
	return time_to_pixel (t) - time_to_pixel (r->position ());
}

void
Pianoroll::trim_to_boundary (bool start, double x)
{
	std::shared_ptr<VELMOR::MidiRegion> r = midi_region ();
	if (!r) {
		return;
	}
	Temporal::TempoMapScope scope (*this);
	const timepos_t t = boundary_time (start, timepos_t (pixel_to_sample (std::max (0.0, x + time_to_pixel (r->position ())))));
	const timepos_t end = r->position () + r->length ();
	if ((start && t == r->position ()) || (!start && t == end)) {
		if (PianorollMidiView* v = active_view ()) {
			v->reposition ();
		}
		return;
	}
	begin_reversible_command (start ? _("trim region front") : _("trim region end"));
	r->clear_changes ();
	if (start) {
		/* the end stays where it is */
		r->trim_front (t);
	} else {
		/* the new last position */
		r->trim_end (t.decrement ());
	}
	add_command (new ZELT::StatefulDiffCommand (r));
	commit_reversible_command ();
	if (PianorollMidiView* v = active_view ()) {
		v->reposition ();
	}
}

void
Pianoroll::shift_contents (timepos_t const& distance, bool commit)
{
	PianorollMidiView* v = active_view ();
	if (!v) {
		return;
	}
	Temporal::TempoMapScope scope (*this);
	v->shift_midi (distance, commit);
}

/* ---- the size button */

Gtk::Widget*
Pianoroll::editor_main_area () const
{
	if (!_with_size_button || !VELMOR_UI::theVelmorUI) {
		return nullptr;
	}
	VelmorWidgets::Tabbable* page = VELMOR_UI::theVelmorUI->tabbable_by_name ("editor");
	if (!page) {
		return nullptr;
	}
	/* the page's main row sits in the area above the bottom pane */
	Gtk::Widget* row = page->content_main.get_parent ();
	return row ? row->get_parent () : nullptr;
}

bool
Pianoroll::size_maximised () const
{
	Gtk::Widget* main_area = editor_main_area ();
	return main_area && !main_area->get_visible ();
}

void
Pianoroll::toggle_size ()
{
	Gtk::Widget* main_area = editor_main_area ();
	VelmorWidgets::Tabbable* page = VELMOR_UI::theVelmorUI ? VELMOR_UI::theVelmorUI->tabbable_by_name ("editor") : nullptr;
	if (!main_area || !page) {
		return;
	}
	if (size_maximised ()) {
		restore_size ();
		return;
	}
	/* the bottom pane takes the page */
	page->show_att_bottom ();
	main_area->hide ();
	_size_button.set_active_state (Zedor2ezu::ExplicitActive);
	/* the rows come back when the bottom pane goes or this piano roll
	 * leaves it */
	_size_restore_connection.disconnect ();
	_size_restore_connection = page->content_att_bottom.signal_hide ().connect (sigc::mem_fun (*this, &Pianoroll::restore_size));
}

void
Pianoroll::restore_size ()
{
	_size_restore_connection.disconnect ();
	_size_button.set_active_state (Zedor2ezu::Off);
	if (Gtk::Widget* main_area = editor_main_area ()) {
		main_area->show ();
	}
}

void
Pianoroll::region_prop_change (ZELT::PropertyChange const&)
{
	if (PianorollMidiView* v = active_view ()) {
		v->reposition ();
	}
}

/* ---- commands */

void
Pianoroll::delete_ ()
{
	cut_copy (Editing::Delete);
}

void
Pianoroll::cut_copy (Editing::CutCopyOp op)
{
	PianorollMidiView* v = active_view ();
	const bool notes = v && !v->selection ().empty ();
	const bool points = !selection->points.empty ();
	if (op != Editing::Copy) {
		/* a drag under way must not go on with what is removed */
		_drags->abort ();
	}
	if (op != Editing::Delete) {
		/* a copy or cut of nothing leaves nothing to paste, not what went
		 * before; a delete leaves the buffer as it was */
		cut_buffer->clear ();
	}
	if (!v || (!notes && !points)) {
		return;
	}
	static const char* const names[] = { N_("delete"), N_("cut"), N_("copy"), N_("clear") };
	const std::string name = op >= Editing::Delete && op <= Editing::Clear ? std::string (_(names[op])) : std::string ();
	/* notes and controller points together: one step */
	begin_reversible_command (ZELT::string_compose ("%1 MIDI", name));
	if (notes) {
		v->cut_copy_clear (op);
	}
	if (points) {
		cut_copy_points (op);
	}
	commit_reversible_command ();
}

void
Pianoroll::cut_copy_points (Editing::CutCopyOp op)
{
	std::vector<ControlPoint*> pts;
	for (ControlPoint* cp : selection->points) {
		if (cp && cp->model () && cp->line () && cp->line ()->the_list ()) {
			pts.push_back (cp);
		}
	}
	if (pts.empty ()) {
		return;
	}
	std::sort (pts.begin (), pts.end (), [] (ControlPoint* a, ControlPoint* b) { return a->model ()->when < b->model ()->when; });
	/* each list once: its state before, its line, its copy */
	struct Touched {
		XMLNode* before;
		AutomationLine* line;
		std::shared_ptr<Noktal::ControlList> copy;
	};
	std::map<std::shared_ptr<VELMOR::AutomationList>, Touched> lists;
	for (ControlPoint* cp : pts) {
		std::shared_ptr<VELMOR::AutomationList> l = cp->line ()->the_list ();
		if (lists.find (l) == lists.end ()) {
			lists[l] = Touched { &l->get_state (), cp->line (), l->create (l->parameter (), l->descriptor (), l->time_domain ()) };
		}
	}
	if (op == Editing::Cut || op == Editing::Copy) {
		/* the events keep their places */
		for (ControlPoint* cp : pts) {
			lists[cp->line ()->the_list ()].copy->fast_simple_add (cp->model ()->when, cp->model ()->value);
		}
		for (auto& t : lists) {
			cut_buffer->add (t.second.copy);
		}
	}
	if (op == Editing::Delete || op == Editing::Cut) {
		for (auto& t : lists) {
			t.first->freeze ();
		}
		for (ControlPoint* cp : pts) {
			std::shared_ptr<VELMOR::AutomationList> l = cp->line ()->the_list ();
			Noktal::ControlList::iterator i = std::find (l->begin (), l->end (), cp->model ());
			if (i != l->end ()) {
				l->erase (i);
			}
		}
		selection->clear_points (true);
		for (auto& t : lists) {
			t.first->thaw ();
			add_command (t.second.line->memento_command (t.second.before, &t.first->get_state ()));
		}
	} else {
		for (auto& t : lists) {
			delete t.second.before;
		}
	}
}

void
Pianoroll::cut ()
{
	cut_copy (Editing::Cut);
}

void
Pianoroll::copy ()
{
	cut_copy (Editing::Copy);
}

void
Pianoroll::keyboard_paste ()
{
	PianorollMidiView* v = active_view ();
	if (!v || !_region) {
		return;
	}
	Temporal::TempoMapScope scope (*this);
	/* the canvas shows the timeline: the place under the pointer is where
	 * the view pastes (no pointer over the notes: the region's start) */
	timepos_t where = get_preferred_edit_position ();
	if (where.is_zero ()) {
		where = _region->position ();
	}
	begin_reversible_command (ZELT::string_compose (_("paste %1"), "MIDI"));
	/* a first paste: at the place itself, not a selection's length after it */
	PasteContext ctx (0, 1.0f, ItemCounts (), true);
	v->paste (where, *cut_buffer, ctx);
	commit_reversible_command ();
}

std::vector<MidiView*>
Pianoroll::midiviews_from_region_selection (RegionSelection const&) const
{
	std::vector<MidiView*> v;
	for (PianorollMidiView* p : policy_views ()) {
		v.push_back (p);
	}
	return v;
}

bool
Pianoroll::key_press (GdkEventKey* ev)
{
	using Zedor2ezu::Keyboard;
	const guint mods = ev->state & Keyboard::RelevantModifierKeyMask;
	const bool primary = mods == (guint) Keyboard::PrimaryModifier;
	const bool primary_shift = mods == (guint) (Keyboard::PrimaryModifier | Keyboard::TertiaryModifier);
	/* Escape ends a drag, leaving everything as before it */
	if (ev->keyval == GDK_KEY_Escape && _drags->active ()) {
		_drags->abort ();
		return true;
	}
	/* the user's keys first (the MIDI and Editing sets); what they leave
	 * falls to the piano roll's own */
	if (activate_bindings (ev)) {
		return true;
	}
	switch (ev->keyval) {
	case GDK_KEY_Delete:
	case GDK_KEY_BackSpace:
		if (mods == 0) {
			delete_ ();
			return true;
		}
		break;
	case GDK_KEY_z:
	case GDK_KEY_Z:
		if (primary) {
			undo (1);
			return true;
		}
		if (primary_shift) {
			redo (1);
			return true;
		}
		break;
	case GDK_KEY_r:
		if (primary) {
			redo (1);
			return true;
		}
		break;
	case GDK_KEY_x:
		if (primary) {
			cut ();
			return true;
		}
		break;
	case GDK_KEY_c:
		if (primary) {
			copy ();
			return true;
		}
		break;
	case GDK_KEY_v:
		if (primary) {
			keyboard_paste ();
			return true;
		}
		break;
	case GDK_KEY_d:
		if (mods == 0) {
			set_mouse_mode (Editing::MouseDraw);
			return true;
		}
		break;
	case GDK_KEY_e:
		if (mods == 0) {
			set_mouse_mode (Editing::MouseContent);
			return true;
		}
		break;
	default:
		break;
	}
	return false;
}

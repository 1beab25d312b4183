/*
 * Holds what clip editors share: the bound region, track and trigger slot, the canvas's zoom and
 * scroll, the ruler and playhead, and the view settings kept per region. Binding a slot runs from
 * set_trigger through show_trigger_region to set_region, and unset_trigger takes it down again.
 * Zoom and scroll changes update _samples_per_pixel or _leftmost_sample and then call
 * zoom_or_scroll_changed. Edits use the editor's own history; an outermost commit, an undo or a
 * redo ends in clip_edited, which gives the region back to the slot. One timer polls a bound
 * slot's recording, another moves the playhead while there is a session.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include <glibmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>
#include <gtkmm/sizegroup.h>
#include <gtkmm/viewport.h>

#include "zelt/event_loop.h"
#include "zelt/compose.h"
#include "zelt/string_convert.h"

#include "temporal/tempo.h"
#include "temporal/tempo_map.h"

#include "velmor/control/controls.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/cues/trigger.h"
#include "velmor/media/region.h"
#include "velmor/mixer/track.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "canvas/container.h"
#include "canvas/line.h"
#include "canvas/ruler.h"
#include "canvas/scroll_group.h"
#include "canvas/text.h"

#include "widgets/velmor_icon.h"

#include "program/actions.h"
#include "text/i18n.h"
#include "event_loop/timers.h"
#include "config/ui_config.h"
#include "zedor2ezu/bindings.h"
#include "zedor2ezu/keyboard.h"

#include "editing/context/mouse_cursors.h"
#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/editor/public_editor.h"
#include "app/ui/velmor_ui.h"
#include "zedor2ezu/utils.h"
#include "windows/velmor_window.h"
#include "editing/notes/note_diff.h"
#include "editing/regions/region_ui_settings.h"
#include "midi/clip_end_drag.h"
#include "midi/clip_start_drag.h"
#include "midi/cue_editor.h"

using namespace Editing;
using namespace Temporal;

// The ruler height is 17 pixels times the GUI scale, rounded up and never under 13: a scale of 1
// gives 17, while 0.5 gives 9, which is raised to 13. The scroll groups, ruler and playhead start
// null, so methods that can run before the canvas is filled test for them.
CueEditor::CueEditor (std::string const& name, bool with_transport_controls)
	: EditingContext (name)
	, HistoryOwner (name)
	, _canvas_viewport (new VelmorCanvas::GtkCanvasViewport (horizontal_adjustment, vertical_adjustment))
	, _canvas (_canvas_viewport->canvas ())
	, _with_transport_controls (with_transport_controls)
	, _show_source (false)
	, _hscrollbar (Gtk::manage (new Gtk::HScrollbar (horizontal_adjustment)))
	, _h_scroll_group (nullptr)
	, _cursor_scroll_group (nullptr)
	, _no_scroll_group (nullptr)
	, _data_group (nullptr)
	, _record_label (_("Record:"))
	, _solo_button (S_("Solo|S"))
	, _bbt_ruler (nullptr)
	, _bbt_metric (*this)
	, _playhead (nullptr)
	, _timebar_height (std::max (std::ceil (17.0 * UIConfiguration::instance ().get_ui_scale ()), 13.0))
	, _n_timebars (0)
	, _hscroll_pressed (false)
	, _clip_mouse_mode (MouseDraw)
{
	/* the clip editors zoom samples: the minimum is a little more than a
	 * beat across the canvas */
	_samples_per_pixel = 256;
	_hscrollbar->show ();
	// Passing false connects ahead of the scrollbar's own handler, which would otherwise consume
	// the press before this one saw it. Returning false lets the scrollbar go on to handle it. The
	// flag stops follow_playhead_to from scrolling while the user holds the bar.
	_hscrollbar->signal_button_press_event ().connect ([this] (GdkEventButton*) { _hscroll_pressed = true; return false; }, false);
	_hscrollbar->signal_button_release_event ().connect ([this] (GdkEventButton*) { _hscroll_pressed = false; return false; }, false);
	_canvas->signal_scroll_event ().connect (sigc::mem_fun (*this, &CueEditor::canvas_scroll_event), true);
	horizontal_adjustment.signal_value_changed ().connect (sigc::mem_fun (*this, &CueEditor::scrolled));
	_history.Changed.connect (_history_connection, ZELT::invalidator (*this), [this] () { history_changed (); },
	                          ZELT::EventLoop::get_event_loop_for_thread ());
	/* the user's keys, changed while the editor is up, reach its copies */
	Zedor2ezu::Bindings::BindingsChanged.connect (sigc::mem_fun (*this, &CueEditor::shared_bindings_changed));
}

CueEditor::~CueEditor ()
{
	// Both callbacks capture this editor, so they are disconnected before anything they use is
	// torn down.
	_update_connection.disconnect ();
	_bindings_idle.disconnect ();
	/* what the editing context keeps on the canvas goes before the canvas */
	_drags->abort ();
	// The drag manager and grid lines belong to the base context, whose destructor still runs
	// after this one; nulling the pointers keeps it from meeting deleted objects.
	delete _drags;
	_drags = nullptr;
	delete grid_lines;
	grid_lines = nullptr;
	delete _canvas_viewport;
}

NoteEditHistory
CueEditor::note_edit_history () const
{
	return NoteEditHistory (const_cast<CueEditor*> (this));
}

void
CueEditor::commit_reversible_command (ZELT::Command* cmd)
{
	// The depth is read before the base class commits, while this command still counts. At depth 1
	// the commit closes the outermost command; a nested commit, say at depth 2, neither marks the
	// session dirty nor calls clip_edited, so a compound edit reaches the slot once, when
	// complete.
	const bool outermost = reversible_command_depth () == 1;
	HistoryOwner::commit_reversible_command (cmd);
	/* the clip's data changed: the session has something to save */
	if (outermost && _session) {
		_session->set_dirty ();
	}
	if (outermost) {
		clip_edited ();
	}
}

void
CueEditor::do_undo (unsigned n)
{
	// A running drag is aborted first, because it holds positions taken from the state that the
	// undo is about to replace.
	if (_drags->active ()) {
		_drags->abort ();
	}
	HistoryOwner::undo (n);
	if (_session) {
		_session->set_dirty ();
	}
	clip_edited ();
}

void
CueEditor::do_redo (unsigned n)
{
	// As in do_undo, no drag may outlive the state it started from.
	if (_drags->active ()) {
		_drags->abort ();
	}
	HistoryOwner::redo (n);
	if (_session) {
		_session->set_dirty ();
	}
	clip_edited ();
}

void
CueEditor::history_changed ()
{
	const std::string undo_name = _history.next_undo ();
	const std::string redo_name = _history.next_redo ();
	// The actions are looked up by this editor's name plus "Editing", and a missing one is
	// skipped, so this can run before they are registered; register_actions calls it again to set
	// the first labels. An undo step named "trim" makes the label "Undo trim", an empty name
	// leaves the plain word.
	if (Glib::RefPtr<Gtk::Action> u = ActionManager::get_action (EditingContext::_name + X_("Editing"), X_("undo"), false)) {
		u->set_sensitive (_history.undo_depth () > 0);
		u->property_label () = undo_name.empty () ? S_("Command|Undo") : ZELT::string_compose (_("Undo %1"), undo_name);
	}
	if (Glib::RefPtr<Gtk::Action> r = ActionManager::get_action (EditingContext::_name + X_("Editing"), X_("redo"), false)) {
		r->set_sensitive (_history.redo_depth () > 0);
		r->property_label () = redo_name.empty () ? _("Redo") : ZELT::string_compose (_("Redo %1"), redo_name);
	}
}

/* ---- construction */

void
CueEditor::load_shared_bindings ()
{
	copy_shared_bindings ();
}

void
CueEditor::load_bindings ()
{
	load_shared_bindings ();
	for (Zedor2ezu::Bindings* b : bindings) {
		b->associate (false);
	}
	if (_canvas) {
		Zedor2ezu::set_widget_bindings (*_canvas, bindings, X_("velmor-bindings"));
	}
}

void
CueEditor::shared_bindings_changed (Zedor2ezu::Bindings* changed)
{
	// The editor's sets are copies whose parent is the shared set, so a change matters here when
	// the changed set is the parent of one of them. A change to a copy itself is ignored.
	bool ours = false;
	for (Zedor2ezu::Bindings* b : bindings) {
		ours = ours || (b != changed && b->parent () == changed);
	}
	/* once, after the set is done changing (a file of keys changes many) */
	if (ours && !_bindings_idle.connected ()) {
		// The connection stays live until the idle handler has run, so further changes before that
		// find it connected and add no second reload. Returning false removes the handler, after
		// which a new change can schedule the next one.
		_bindings_idle = Glib::signal_idle ().connect ([this] () {
			bindings_changed ();
			return false;
		});
	}
}

void
CueEditor::bindings_changed ()
{
	// The old copies are dropped first so that the reload does not leave the same keys in the list
	// twice. The canvas is then given the new list, as it was handed the old one by load_bindings.
	bindings.clear ();
	load_shared_bindings ();
	if (_canvas) {
		Zedor2ezu::set_widget_bindings (*_canvas, bindings, X_("velmor-bindings"));
	}
}

bool
CueEditor::activate_bindings (GdkEventKey const* ev)
{
	// The sets are tried in list order. One whose action for this key is insensitive is passed
	// over, which leaves the key to a later set; the first set that activates ends the search.
	// False means that no set took the key.
	const Zedor2ezu::KeyboardKey k (ev->state, ev->keyval);
	for (Zedor2ezu::Bindings* b : bindings) {
		Zedor2ezu::Bindings::KeybindingMap const& keys = b->keys (Zedor2ezu::Bindings::Press);
		Zedor2ezu::Bindings::KeybindingMap::const_iterator i = keys.find (k);
		if (i == keys.end () || (i->second.action && !i->second.action->is_sensitive ())) {
			continue;
		}
		if (b->activate (k, Zedor2ezu::Bindings::Press)) {
			return true;
		}
	}
	return false;
}

void
CueEditor::register_actions ()
{
	/* the editing actions are the key sets' (load_bindings); a context
	 * made without them still gets its own */
	if (!editing_group) {
		register_common_actions (0, editor_name ());
	}
	bind_mouse_mode_buttons ();
	history_changed ();
}

Gtk::HBox*
CueEditor::pack_mouse_mode_box ()
{
	Gtk::HBox* b = Gtk::manage (new Gtk::HBox);
	b->set_spacing (2);
	b->pack_start (mouse_mode_buttons[MouseDraw], false, false);
	b->pack_start (mouse_mode_buttons[MouseContent], false, false);
	b->pack_start (*Gtk::manage (new VelmorWidgets::VelmorVSpacer (0.75)), false, false, 3);
	return b;
}

void
CueEditor::pack_outer (Gtk::Box& b)
{
	if (_with_transport_controls) {
		b.pack_start (_transport_box, false, false, 12);
	}
	b.pack_start (_record_box, false, false);
}

void
CueEditor::build_zoom_focus_menu ()
{
	// Entries come from zoom_focus_actions, and a focus without an action gets none, so the
	// actions have to be registered before the toolbar is built. Clearing first lets the menu be
	// rebuilt without duplicates.
	zoom_focus_selector.clear_items ();
	for (ZoomFocus f : { ZoomFocusLeft, ZoomFocusRight, ZoomFocusCenter, ZoomFocusMouse }) {
		auto i = zoom_focus_actions.find (f);
		if (i != zoom_focus_actions.end () && i->second) {
			zoom_focus_selector.append (i->second);
		}
	}
	zoom_focus_selector.set_sizing_from_items ();
}

void
CueEditor::build_upper_toolbar ()
{
	Gtk::HBox* mode_box = Gtk::manage (new Gtk::HBox);
	Gtk::HBox* toolbar_box = Gtk::manage (new Gtk::HBox);
	Gtk::HBox* zoom_box = Gtk::manage (new Gtk::HBox);
	toolbar_box->set_border_width (6);
	mode_box->set_spacing (2);
	toolbar_box->set_spacing (2);
	zoom_box->set_spacing (2);

	Gtk::HBox* mouse_mode_box = pack_mouse_mode_box ();
	pack_snap_box ();
	pack_draw_box (false);
	if (mouse_mode_box) {
		mode_box->pack_start (*mouse_mode_box, false, false);
	}
	pack_inner (*mode_box);

	VelmorWidgets::set_tooltip (full_zoom_button, _("Zoom to full clip"));
	VelmorWidgets::set_tooltip (note_mode_button, _("Toggle between drum and regular note drawing"));
	full_zoom_button.signal_clicked.connect (sigc::mem_fun (*this, &CueEditor::full_zoom_clicked));

	_play_button.set_icon (VelmorWidgets::VelmorIcon::TransportPlay);
	_play_button.set_name ("transport button");
	_play_button.show ();

	// The one play button has two roles. With transport controls it sits beside loop and solo and
	// locates the session to the clip; without them it goes into the record box and launches the
	// bound slot through bang_button_press.
	if (_with_transport_controls) {
		_loop_button.set_icon (VelmorWidgets::VelmorIcon::TransportLoop);
		_loop_button.set_name ("transport button");
		_solo_button.set_name ("solo button");
		_transport_box.set_spacing (2);
		_transport_box.pack_start (_play_button, false, false, 4);
		_transport_box.pack_start (_loop_button, false, false, 4);
		_transport_box.pack_start (_solo_button, false, false, 4);
		_loop_button.show ();
		_solo_button.show ();
		_transport_box.set_no_show_all (true);
		_transport_box.show ();
		// The size group gives the three buttons one common size, so the request set on the play
		// button below serves as the minimum for all of them: 20 pixels at scales up to 1, 40 at a
		// scale of 2.
		Glib::RefPtr<Gtk::SizeGroup> sg = Gtk::SizeGroup::create (Gtk::SIZE_GROUP_BOTH);
		sg->add_widget (_play_button);
		sg->add_widget (_loop_button);
		sg->add_widget (_solo_button);
		const int sz = std::max ((int) std::lround (20 * UIConfiguration::instance ().get_ui_scale ()), 20);
		_play_button.set_size_request (sz, sz);
		VelmorWidgets::set_tooltip (_play_button, _("Play this clip from the top"));
		VelmorWidgets::set_tooltip (_loop_button, _("Loop the range of this clip"));
		VelmorWidgets::set_tooltip (_solo_button, _("Solo the track containing this clip"));
		// Connected ahead of the button's own release handler. These handlers return true, which
		// ends the event there, so a click does not light the button: map_transport_state and
		// update_solo_display do that from the session's real state.
		_play_button.signal_button_release_event ().connect (sigc::mem_fun (*this, &CueEditor::play_button_press), false);
		_solo_button.signal_button_release_event ().connect (sigc::mem_fun (*this, &CueEditor::solo_button_press), false);
		_loop_button.signal_button_release_event ().connect (sigc::mem_fun (*this, &CueEditor::loop_button_press), false);
		/* nothing to solo until a track is given */
		_solo_button.set_sensitive (false);
	} else {
		VelmorWidgets::set_tooltip (_play_button, _("Launch selected clip"));
		_record_box.pack_start (_play_button, false, false);
		_play_button.signal_button_release_event ().connect (sigc::mem_fun (*this, &CueEditor::bang_button_press), false);
	}
	_record_box.set_spacing (2);

	/* recording into the slot: the button, how long */
	_rec_button.set_icon (VelmorWidgets::VelmorIcon::RecButton);
	_rec_button.set_name ("record enable button");
	_rec_button.set_sensitive (false);
	VelmorWidgets::set_tooltip (_rec_button, _("Record clip"));
	_rec_button.signal_button_release_event ().connect (sigc::mem_fun (*this, &CueEditor::rec_button_press), false);
	VelmorWidgets::set_tooltip (_length_selector, _("Record length"));
	// A zero offset is the value for recording until stopped; set_recording_length and set_trigger
	// both map zero bars, beats and ticks to this label. The bar counts offered below are repeated
	// in set_trigger and have to match there.
	_length_selector.add_menu_elem (_("Until Stopped"), [this] () { set_recording_length (Temporal::BBT_Offset ()); });
	for (int bars : { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 20, 24, 32 }) {
		_length_selector.add_menu_elem (recording_length_label (bars), [this, bars] () { set_recording_length (Temporal::BBT_Offset (bars, 0, 0)); });
	}
	_length_selector.set_active (_("Until Stopped"));
	_length_selector.set_sizing_text (_("Until Stopped"));
	/* room for the longest choice and the menu's arrow */
	Zedor2ezu::set_size_request_to_display_given_text (_length_selector, _("Until Stopped"), 30, 2);
	VelmorWidgets::VelmorVSpacer* rec_spacer = Gtk::manage (new VelmorWidgets::VelmorVSpacer (0));
	_record_box.pack_start (_rec_button, false, false);
	_record_box.pack_start (*rec_spacer, false, false, 6);
	_record_box.pack_start (_record_label, false, false);
	_record_box.pack_start (_length_selector, false, false);
	for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*> { &_rec_button, rec_spacer, &_record_label, &_length_selector }) {
		w->show ();
	}
	/* shown once a slot with a trigger is bound */
	_record_box.set_no_show_all (true);
	_record_box.hide ();

	pack_outer (*toolbar_box);
	toolbar_box->pack_start (*Gtk::manage (new VelmorWidgets::VelmorScalingSpacer (16, 1)), false, false);
	toolbar_box->pack_start (*mode_box, false, false);

	build_zoom_focus_menu ();
	const ZoomFocus zf = zoom_focus ();
	// The focus is used as an index into the label list, so it is checked against the list's size
	// first.
	if ((size_t) zf < zoom_focus_strings.size ()) {
		zoom_focus_selector.set_active (zoom_focus_strings[zf]);
	}

	zoom_box->pack_start (*Gtk::manage (new VelmorWidgets::VelmorScalingSpacer (16, 1)), false, false);
	zoom_box->pack_start (follow_playhead_button, false, false);
	zoom_box->pack_start (*Gtk::manage (new VelmorWidgets::VelmorVSpacer (0.75)), false, false, 3);
	zoom_box->pack_start (zoom_in_button, false, false);
	zoom_box->pack_start (zoom_out_button, false, false);
	zoom_box->pack_start (full_zoom_button, false, false);
	zoom_box->pack_start (zoom_focus_selector, false, false);
	toolbar_box->pack_end (*zoom_box, false, false);

	/* the toolbar asks for no width of its own: a narrow editor (the cue
	 * page's, beside the slot's properties) scrolls it sideways instead
	 * of pushing the window off the screen */
	Gtk::ScrolledWindow* toolbar_scroller = Gtk::manage (new Gtk::ScrolledWindow);
	toolbar_scroller->set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
	toolbar_scroller->set_shadow_type (Gtk::SHADOW_NONE);
	toolbar_scroller->add (*toolbar_box);
	if (Gtk::Viewport* vp = dynamic_cast<Gtk::Viewport*> (toolbar_scroller->get_child ())) {
		vp->set_shadow_type (Gtk::SHADOW_NONE);
	}
	_editor_column.pack_start (*toolbar_scroller, false, false);
	_editor_box.pack_start (_editor_column, true, true);
	_contents.add (_editor_box);

	// The canvas viewport is mapped and unmapped along with the contents, so it does not stay
	// mapped while the editor is hidden.
	_contents.signal_unmap ().connect ([this] () { _canvas_viewport->unmap (); });
	_contents.signal_map ().connect ([this] () { _canvas_viewport->map (); });
}

void
CueEditor::mouse_mode_chosen (MouseMode m)
{
	// Switching a radio action also reports the one being turned off. The get_active test drops
	// that report, so the mode just left is not taken for the one chosen.
	auto i = mouse_mode_actions.find (m);
	if (i == mouse_mode_actions.end () || !i->second || !i->second->get_active ()) {
		return;
	}
	if (m == MouseDraw || m == MouseContent) {
		_clip_mouse_mode = m;
		set_canvas_cursor (which_mode_cursor ());
		if (_canvas) {
			_canvas->re_enter ();
		}
		return;
	}
	/* a clip editor stays in one of its two modes */
	set_mouse_mode (_clip_mouse_mode, false);
}

/* ---- binding */

void
CueEditor::set_region (std::shared_ptr<VELMOR::Region> r)
{
	// Binding the region already bound must change nothing, as unset_region aborts the drag and
	// clears the undo history. A clip or tempo notice from the slot leads here through
	// show_trigger_region, often with the same region, and the history has to survive that.
	if (r == _region) {
		return;
	}
	unset_region ();
	bind_region (r);
}

void
CueEditor::bind_region (std::shared_ptr<VELMOR::Region> r)
{
	// Dropping the old connections first means that a second bind does not deliver each notice
	// twice. A null region leaves the editor unbound with no connections. While _rsu_ready is
	// false, instant_save writes nothing, so a new region does not inherit the view of the one
	// before.
	_region_connections.drop_connections ();
	if (r != _region) {
		/* nothing is kept for it until its view is set */
		_rsu_ready = false;
	}
	_region = r;
	if (!_region) {
		return;
	}
	_region->PropertyChanged.connect (_region_connections, ZELT::invalidator (*this),
	                                  [this] (ZELT::PropertyChange const& pc) { region_prop_change (pc); },
	                                  ZELT::EventLoop::get_event_loop_for_thread ());
	_region->DropReferences.connect (_region_connections, ZELT::invalidator (*this), [this] () { region_going_away (); },
	                                 ZELT::EventLoop::get_event_loop_for_thread ());
}

void
CueEditor::unset_region ()
{
	_region_connections.drop_connections ();
	_region.reset ();
	/* the steps recorded were edits of that clip */
	_drags->abort ();
	_history.clear ();
}

void
CueEditor::set_track (std::shared_ptr<VELMOR::Track> t)
{
	// The previous track's connections go before the new track is stored, so its solo changes no
	// longer reach the button. When the track drops its references, the handler calls this method
	// with null, which releases the pointer and disables solo.
	_track_connections.drop_connections ();
	_track = t;
	_solo_button.set_sensitive ((bool) _track);
	if (_track) {
		_track->DropReferences.connect (_track_connections, ZELT::invalidator (*this), [this] () { set_track (std::shared_ptr<VELMOR::Track> ()); },
		                                ZELT::EventLoop::get_event_loop_for_thread ());
		/* its own solo, and the solo others give it, show on the "S" */
		if (std::shared_ptr<VELMOR::SoloControl> sc = _track->solo_control ()) {
			sc->Changed.connect (_track_connections, ZELT::invalidator (*this), [this] (bool, ZELT::Controllable::GroupControlDisposition) { update_solo_display (); },
			                     ZELT::EventLoop::get_event_loop_for_thread ());
		}
	}
	update_solo_display ();
}

void
CueEditor::update_solo_display ()
{
	// A track soloed by itself shows as explicitly active. One soloed through others, or whose
	// control is nonzero for another reason, shows as implicitly active. No track, no control or a
	// control that cannot solo shows as off.
	Zedor2ezu::ActiveState s = Zedor2ezu::Off;
	std::shared_ptr<VELMOR::SoloControl> sc = _track ? _track->solo_control () : std::shared_ptr<VELMOR::SoloControl> ();
	if (sc && sc->can_solo ()) {
		if (sc->self_soloed ()) {
			s = Zedor2ezu::ExplicitActive;
		} else if (sc->soloed_by_others () || sc->get_value () != 0) {
			s = Zedor2ezu::ImplicitActive;
		}
	}
	_solo_button.set_active_state (s);
}

void
CueEditor::set_trigger (VELMOR::TriggerReference& tr)
{
	// The former slot is released completely before the new reference is stored, including its
	// timers, track, tempo map and region. An empty slot then clears the region, disables play and
	// returns with the record box as it was.
	unset_trigger ();
	_trigger_ref = tr;
	VELMOR::TriggerPtr t = tr.trigger ();
	if (!t) {
		set_region (std::shared_ptr<VELMOR::Region> ());
		_play_button.set_sensitive (false);
		return;
	}
	/* the slot's track: the owner of its box */
	std::shared_ptr<VELMOR::TriggerBox> box = tr.box.lock ();
	std::shared_ptr<VELMOR::Track> track;
	// The box does not supply its track here, so the session's tracks are searched for the one
	// that holds this same box. If none does, set_track gets null and solo stays disabled.
	if (box && _session) {
		std::shared_ptr<VELMOR::RouteList> tl = _session->get_tracks ();
		for (auto const& r : *tl) {
			std::shared_ptr<VELMOR::Track> tk = std::dynamic_pointer_cast<VELMOR::Track> (r);
			if (tk && tk->triggerbox () == box) {
				track = tk;
				break;
			}
		}
	}
	set_track (track);
	if (_track) {
		// This is a second handler on the same signal: set_track's own one lets go of the track,
		// this one releases the whole slot.
		_track->DropReferences.connect (_trigger_connections, ZELT::invalidator (*this), [this] () { unset_trigger (); },
		                                ZELT::EventLoop::get_event_loop_for_thread ());
	}
	t->PropertyChanged.connect (_trigger_connections, ZELT::invalidator (*this), [this] (ZELT::PropertyChange const& what) {
		if (what.contains (VELMOR::Properties::clip) || what.contains (VELMOR::Properties::tempo_meter)) {
			/* another clip, or the clip's tempo: its region and map again */
			show_trigger_region ();
		}
		trigger_prop_change (what);
	}, ZELT::EventLoop::get_event_loop_for_thread ());
	show_trigger_region ();
	_play_button.set_sensitive (!t->armed ());

	/* its recording */
	_record_box.show ();
	_rec_button.set_sensitive (true);
	const Temporal::BBT_Offset d = t->capture_duration ();
	const std::vector<int> bars = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 20, 24, 32 };
	if (d.bars == 0 && d.beats == 0 && d.ticks == 0) {
		_length_selector.set_active (_("Until Stopped"));
	} else if (std::find (bars.begin (), bars.end (), d.bars) != bars.end ()) {
		_length_selector.set_active (recording_length_label (d.bars));
	}
	// These copies are what poll_recording compares against. Filling them before the timer starts
	// keeps the first poll from reporting the present state as a change.
	_rec_armed = t->armed ();
	_rec_state = box ? (int) box->record_enabled () : 0;
	_length_selector.set_sensitive (!_rec_armed);
	setup_record_blink ();
	_rec_poll_connection = Timers::super_rapid_connect (sigc::mem_fun (*this, &CueEditor::poll_recording));
}

std::string
CueEditor::recording_length_label (int bars)
{
	return ZELT::string_compose ("%1 %2", bars, dngettext (GTK_VELMOR_TEXT_DOMAIN, "Bar", "Bars", (unsigned long) bars));
}

bool
CueEditor::rec_button_press (GdkEventButton* ev)
{
	if (ev->button != 1) {
		return false;
	}
	// The button toggles arming and does not set its own look: poll_recording notices the change
	// and updates the buttons through trigger_arm_change. Other mouse buttons are passed on by
	// returning false.
	if (VELMOR::TriggerPtr t = _trigger_ref.trigger ()) {
		if (t->armed ()) {
			t->disarm ();
		} else {
			t->arm (Temporal::BBT_Offset ());
		}
	}
	return true;
}

void
CueEditor::set_recording_length (Temporal::BBT_Offset const& d)
{
	// The label follows the choice even with no slot bound; the length itself is stored in the
	// slot, so without one nothing else is kept.
	_length_selector.set_active (d.bars != 0 ? recording_length_label (d.bars) : std::string (_("Until Stopped")));
	if (VELMOR::TriggerPtr t = _trigger_ref.trigger ()) {
		t->set_capture_duration (d);
	}
}

void
CueEditor::poll_recording ()
{
	// An emptied slot or a box already gone ends the poll early, so the code below can use both
	// freely. Each state is compared with its copy, and the copy is updated before the handler
	// runs, because setup_record_blink reads _rec_state.
	VELMOR::TriggerPtr t = _trigger_ref.trigger ();
	std::shared_ptr<VELMOR::TriggerBox> box = _trigger_ref.box.lock ();
	if (!t || !box) {
		return;
	}
	/* (the engine's process thread sends nothing: what it did is read here) */
	if (t->armed () != _rec_armed) {
		_rec_armed = t->armed ();
		trigger_arm_change ();
	}
	if ((int) box->record_enabled () != _rec_state) {
		_rec_state = (int) box->record_enabled ();
		rec_enable_change ();
	}
	if (_session && _rec_armed && _rec_state == VELMOR::TriggerBox::Enabled) {
		/* the beats left until the slot records */
		const samplepos_t now = _session->transport_sample ();
		const samplepos_t start = VELMOR::TriggerBox::quantized_position (now, t->quantization (), _session->sample_rate ());
		Temporal::TempoMap::SharedPtr tm = Temporal::TempoMap::read ();
		// Both positions are converted to quarter notes by the same map and subtracted, so a start
		// at quarter 16 seen from quarter 13.5 passes 2.5 beats to count_in.
		count_in (tm->quarters_at_sample (start) - tm->quarters_at_sample (now));
	} else if (_overlay_text && _overlay_text->visible ()) {
		hide_overlay_text ();
	}
	if (_rec_state == VELMOR::TriggerBox::Recording && _rec_armed) {
		const samplecnt_t n = t->captured_length ();
		// The length is passed on when it differs from the last one seen, so a poll without new
		// data schedules no work.
		if (n != _captured_samples) {
			data_captured (n);
		}
	}
}

void
CueEditor::data_captured (samplecnt_t n)
{
	// The flag is exchanged for 1, and an idle handler is added when it was 0. Several lengths
	// arriving before the handler runs therefore share one call, which reads the newest value from
	// _captured_samples.
	_captured_samples = n;
	if (_capture_idle_pending.exchange (1) == 0) {
		Glib::signal_idle ().connect (sigc::mem_fun (*this, &CueEditor::idle_data_captured), Glib::PRIORITY_DEFAULT_IDLE);
	}
}

bool
CueEditor::idle_data_captured ()
{
	// Zooms out by half once the recording covers more than 80% of the visible width. At 256
	// samples per pixel and 1000 pixels, the limit is 800 pixels or 204800 samples; the zoom
	// becomes 384, and the same recording then takes about 533 pixels.
	std::shared_ptr<VELMOR::TriggerBox> box = _trigger_ref.box.lock ();
	if (box && box->record_enabled () == VELMOR::TriggerBox::Recording) {
		/* the recording nears the right edge: the view zooms out */
		if (_samples_per_pixel > 0 && _captured_samples / (double) _samples_per_pixel > 0.8 * _visible_canvas_width) {
			set_samples_per_pixel ((samplecnt_t) (_samples_per_pixel * 1.5));
		}
	}
	/* (also when it no longer records: the next recording zooms again) */
	_capture_idle_pending = 0;
	return false;
}

void
CueEditor::trigger_arm_change ()
{
	VELMOR::TriggerPtr t = _trigger_ref.trigger ();
	if (!t) {
		_play_button.set_sensitive (false);
		_length_selector.set_sensitive (false);
		return;
	}
	// Disarming ends the writing that rec_enable_change began, whether the recording ran its full
	// length or was stopped. Play and the length choice are the reverse of armed: neither can be
	// used while a recording is pending or running.
	if (!t->armed ()) {
		end_write ();
	}
	_play_button.set_sensitive (!t->armed ());
	_length_selector.set_sensitive (!t->armed ());
	setup_record_blink ();
}

void
CueEditor::rec_enable_change ()
{
	setup_record_blink ();
	if (_rec_state == VELMOR::TriggerBox::Recording) {
		begin_write ();
	}
}

void
CueEditor::setup_record_blink ()
{
	// The old blink timer is stopped on every call, so at most one runs and none goes on flashing
	// after the state has changed. Enabled blinks just when this slot is armed, since the box's
	// state alone does not tell which slot waits.
	_rec_blink_connection.disconnect ();
	VELMOR::TriggerPtr t = _trigger_ref.trigger ();
	switch (_rec_state) {
	case VELMOR::TriggerBox::Enabled:
		if (!t || !t->armed ()) {
			_rec_button.set_active_state (Zedor2ezu::Off);
		} else if (UIConfiguration::instance ().get_no_strobe ()) {
			/* no blinking, but the slot's waiting must still show */
			_rec_button.set_active_state (Zedor2ezu::ExplicitActive);
		} else {
			_rec_blink_connection = Timers::blink_connect (sigc::mem_fun (*this, &CueEditor::blink_rec_enable));
		}
		break;
	case VELMOR::TriggerBox::Recording:
		_rec_button.set_active_state (Zedor2ezu::ExplicitActive);
		break;
	default:
		_rec_button.set_active_state (Zedor2ezu::Off);
		break;
	}
}

void
CueEditor::blink_rec_enable (bool on)
{
	_rec_button.set_active_state (on ? Zedor2ezu::ExplicitActive : Zedor2ezu::Off);
}

void
CueEditor::count_in (Temporal::Beats const& b)
{
	if (!_session || !_session->transport_rolling ()) {
		return;
	}
	if (b.to_ticks () <= 0) {
		hide_overlay_text ();
		return;
	}
	// Integer division drops the started beat: 2.5 beats left shows "2", and less than one beat
	// shows "0". At zero or below the text is hidden. While the transport stands still the method
	// returns early and the text stays as it was.
	set_overlay_text (std::to_string (b.to_ticks () / Temporal::ticks_per_beat));
}

void
CueEditor::set_overlay_text (std::string const& text)
{
	if (!_no_scroll_group) {
		return;
	}
	// Made on first use and then reused. It is centred once, by the size of "0", and later texts
	// keep that position. The text ignores events so that it does not take clicks meant for the
	// notes or shading beneath it.
	if (!_overlay_text) {
		_overlay_text = new VelmorCanvas::Text (_no_scroll_group);
		_overlay_text->set_font_description (Pango::FontDescription ("Sans 200"));
		_overlay_text->set_color (0xff000088);
		_overlay_text->set_ignore_events (true);
		_overlay_text->set ("0");
		_overlay_text->set_position (VelmorCanvas::Duple ((_visible_canvas_width - _overlay_text->text_width ()) / 2,
		                                                  (_canvas_height - _overlay_text->text_height ()) / 2));
	}
	_overlay_text->set (text);
	_overlay_text->show ();
}

void
CueEditor::hide_overlay_text ()
{
	if (_overlay_text) {
		_overlay_text->hide ();
	}
}

std::string
CueEditor::overlay_text () const
{
	return _overlay_text && _overlay_text->visible () ? _overlay_text->text () : std::string ();
}

void
CueEditor::show_trigger_region ()
{
	VELMOR::TriggerPtr t = _trigger_ref.trigger ();
	if (!t) {
		return;
	}
	/* every time of the editor in the clip's own tempo map */
	if (Temporal::TempoMap::SharedPtr map = t->tempo_map ()) {
		start_local_tempo_map (map);
	}
	set_region (t->region ());
}

void
CueEditor::unset_trigger ()
{
	// The connections and the slot reference go first, so no notice or poll can act on the old
	// slot while the rest is reset. It is harmless to call with nothing bound, as set_trigger does
	// on first use.
	_trigger_connections.drop_connections ();
	_trigger_ref = VELMOR::TriggerReference ();
	_rec_poll_connection.disconnect ();
	_rec_blink_connection.disconnect ();
	_rec_button.set_active_state (Zedor2ezu::Off);
	_rec_button.set_sensitive (false);
	_rec_armed = false;
	_rec_state = 0;
	_captured_samples = 0;
	hide_overlay_text ();
	if (local_tempo_map ()) {
		end_local_tempo_map ();
	}
	/* nothing of the slot stays bound: its track (and its solo) and its clip */
	_track_connections.drop_connections ();
	_track.reset ();
	_solo_button.set_active_state (Zedor2ezu::Off);
	_solo_button.set_sensitive (false);
	unset_region ();
}

void
CueEditor::clip_edited ()
{
	/* the slot plays the clip as edited */
	VELMOR::TriggerPtr t = _trigger_ref.trigger ();
	// The slot is given the region again after each edit. With no slot bound, as for a region
	// opened by itself, there is nothing to hand over.
	if (t && _region) {
		t->set_region (_region);
	}
}

void
CueEditor::session_going_away ()
{
	EditingContext::session_going_away ();
	// Everything that could keep a session object alive is released here: the transport
	// connections, the region, the slot and the track.
	_transport_connections.drop_connections ();
	unset_region ();
	unset_trigger ();
	set_track (std::shared_ptr<VELMOR::Track> ());
}

/* ---- transport buttons */

bool
CueEditor::play_button_press (GdkEventButton*)
{
	if (_session && _region) {
		_session->request_locate (_region->position ().samples (), true, VELMOR::LocateTransportDisposition (0),
		                          VELMOR::TransportRequestSource (5));
	}
	return true;
}

bool
CueEditor::loop_button_press (GdkEventButton*)
{
	if (!_session || !_region) {
		return true;
	}
	// A loop already playing is turned off. Otherwise the loop range is first set to the clip's
	// start and end, and then play is requested, so that the loop runs over this clip and not over
	// an earlier range.
	if (_session->get_play_loop ()) {
		_session->request_play_loop (false, false);
		return true;
	}
	if (Editor* ed = dynamic_cast<Editor*> (PublicEditor::instance ())) {
		ed->set_loop_range (_region->position (), _region->end_position (), X_("loop region"));
	}
	_session->request_play_loop (true, false);
	return true;
}

bool
CueEditor::solo_button_press (GdkEventButton*)
{
	if (!_session || !_track) {
		return true;
	}
	std::shared_ptr<VELMOR::SoloControl> sc = _track->solo_control ();
	if (sc) {
		// Solo is toggled by the control's value: 0 becomes 1 and any other value becomes 0. The
		// button changes later, when the control's Changed signal calls update_solo_display.
		_session->set_control (sc, sc->get_value () == 0 ? 1.0 : 0.0, ZELT::Controllable::GroupControlDisposition (1));
	}
	return true;
}

bool
CueEditor::bang_button_press (GdkEventButton*)
{
	if (VELMOR::TriggerPtr t = _trigger_ref.trigger ()) {
		t->bang (1.0f);
	}
	return true;
}

/* ---- zoom and scrolling */

samplepos_t
CueEditor::clip_origin_sample () const
{
	return _region ? _region->position ().samples () : 0;
}

samplecnt_t
CueEditor::current_page_samples () const
{
	// The samples across the data area, without what lies left of _timeline_origin. The cast
	// applies to the pixel count before the multiplication: 1000 pixels less an origin of 100 at
	// 256 samples per pixel gives 230400. A canvas not yet sized counts as one pixel.
	return (samplecnt_t) std::max (1.0, _visible_canvas_width - _timeline_origin) * _samples_per_pixel;
}

void
CueEditor::set_samples_per_pixel (samplecnt_t spp)
{
	if (spp < 1) {
		return;
	}
	// The upper limit is the zoom at which three hours take 4000 pixels: at 48000 Hz, 3 * 3600 *
	// 48000 / 4000 = 129600 samples per pixel. Without a session 48000 Hz is assumed. Values under
	// 1 are refused, which keeps the divisions by _samples_per_pixel elsewhere from dividing by
	// zero.
	const samplecnt_t lots = (samplecnt_t) 3 * 3600 * (_session ? _session->sample_rate () : 48000) / 4000;
	_samples_per_pixel = std::min (spp, std::max<samplecnt_t> (1, lots));
	zoom_or_scroll_changed ();
}

void
CueEditor::visual_changer (VisualChange const& vc)
{
	// Zoom is applied before the origin, because the origin's pixel position depends on it: sample
	// 512000 is at pixel 2000 at 256 samples per pixel and at 1000 at 512.
	if (vc.pending & VisualChange::ZoomLevel) {
		set_samples_per_pixel (vc.samples_per_pixel);
	}
	if (vc.pending & VisualChange::TimeOrigin) {
		const double px = vc.time_origin / (double) _samples_per_pixel;
		// An adjustment clamps its value to its range, so the range is widened before scrolling to
		// a place beyond the present end.
		horizontal_adjustment.set_upper (std::max (horizontal_adjustment.get_upper (), px + 2 * _visible_canvas_width));
		set_horizontal_position (px);
	} else if (vc.pending & VisualChange::ZoomLevel) {
		// A zoom without a new origin keeps the leftmost sample where it was by converting it to
		// pixels again at the new zoom.
		set_horizontal_position (_leftmost_sample / (double) _samples_per_pixel);
	}
	if (vc.pending & VisualChange::YOrigin) {
		vertical_adjustment.set_value (vc.y_origin);
	}
	/* the grid lines follow the zoom and the scroll, not a vertical move */
	if (vc.pending != VisualChange::YOrigin) {
		redisplay_grid (true);
	}
}

namespace {

/* where nothing (or nothing of any length) is edited: the first 32 beats */
std::pair<timepos_t, timepos_t>
default_extent ()
{
	return std::make_pair (timepos_t (Beats ()), timepos_t (Beats (32, 0)));
}

} // namespace

std::pair<timepos_t, timepos_t>
CueEditor::clip_extent (int lengths) const
{
	// Returns the clip, or its whole source when _show_source is set, with the length multiplied
	// by `lengths`. A region at 96000 that starts 24000 into a source of 192000 samples gives
	// 72000 to 264000 for the source, and 72000 to 456000 with `lengths` 2. Without a region, or
	// with an empty one, the default extent avoids a zoom to zero length.
	if (!_region) {
		return default_extent ();
	}
	TempoMapScope scope (*this);
	/* the clip lies on the canvas where it lies on the timeline; its source
	 * starts that far before it */
	if (_show_source) {
		const samplecnt_t len = _region->source_length (0).samples ();
		if (len <= 0) {
			return default_extent ();
		}
		const samplepos_t s0 = std::max<samplepos_t> (0, _region->position ().samples () - _region->start ().samples ());
		return std::make_pair (timepos_t (s0), timepos_t (s0 + lengths * len));
	}
	const samplecnt_t len = _region->length ().samples ();
	if (len <= 0) {
		return default_extent ();
	}
	const samplepos_t s0 = _region->position ().samples ();
	return std::make_pair (timepos_t (s0), timepos_t (s0 + lengths * len));
}

std::pair<timepos_t, timepos_t>
CueEditor::get_context_extent () const
{
	return clip_extent (1);
}

std::pair<timepos_t, timepos_t>
CueEditor::max_zoom_extent () const
{
	/* zooming out stops at twice the clip */
	return clip_extent (2);
}

void
CueEditor::zoom_to_show (std::pair<timepos_t, timepos_t> const& extent)
{
	const double w = _visible_canvas_width - _timeline_origin;
	if (w <= 1) {
		/* no canvas yet: its first allocation shows the clip */
		_zoom_pending = true;
		return;
	}
	TempoMapScope scope (*this);
	const samplepos_t s0 = extent.first.samples ();
	const samplepos_t s1 = extent.second.samples ();
	// With a fit factor of 1, an extent of 480000 samples over 1000 pixels gives 480 samples per
	// pixel. The result is kept at 1 or more, so a very short extent does not ask for a zoom of
	// zero.
	const samplecnt_t spp = std::max<samplecnt_t> (1, (samplecnt_t) std::floor (zoom_fit_factor () * (double) (s1 - s0) / w));
	set_samples_per_pixel (spp);
	// Divides by _samples_per_pixel and not by spp, because set_samples_per_pixel may have limited
	// the value.
	set_horizontal_position (s0 / (double) _samples_per_pixel);
}

void
CueEditor::zoom_to_show (timecnt_t const& d)
{
	const samplepos_t s0 = clip_origin_sample ();
	zoom_to_show (std::make_pair (timepos_t (s0), timepos_t (s0 + d.samples ())));
}

void
CueEditor::full_zoom ()
{
	zoom_to_show (get_context_extent ());
}

void
CueEditor::full_zoom_clicked ()
{
	/* the whole clip across the visible canvas, with no margin, from the
	 * start of the canvas's clip (where the canvas counts from the
	 * source's start, that is its 0, whatever the clip's place on the
	 * timeline) */
	const double w = _visible_canvas_width;
	if (w <= 1) {
		return;
	}
	TempoMapScope scope (*this);
	const std::pair<timepos_t, timepos_t> ext = get_context_extent ();
	// Unlike zoom_to_show, this uses the full canvas width and no fit factor: 480000 samples
	// across 1200 pixels gives 400 samples per pixel.
	const samplecnt_t spp = std::max<samplecnt_t> (1, (samplecnt_t) ((double) (ext.second.samples () - ext.first.samples ()) / w));
	set_samples_per_pixel (spp);
	set_horizontal_position (clip_origin_sample () / (double) _samples_per_pixel);
}

Gtk::Widget*
CueEditor::autoscroll_frame () const
{
	// For a widget not placed in a window, get_toplevel returns the topmost widget there is, so
	// the cast is what tells whether the canvas is in a real window.
	if (!_canvas || !_canvas_viewport || !dynamic_cast<Gtk::Window*> (_canvas_viewport->get_toplevel ())) {
		return nullptr;
	}
	return _canvas;
}

bool
CueEditor::autoscroll_area (bool h, bool v, bool, VelmorCanvas::Rect& b)
{
	if (!_canvas || !_canvas->get_realized ()) {
		return false;
	}
	const Gtk::Allocation a = _canvas->get_allocation ();
	// Coordinates are the canvas widget's own. For a canvas of 800 by 600 with the data group at y
	// 17, the vertical limits become 27 and 590. The sides are inset just when more than 20 pixels
	// are there, so the area cannot turn inside out, and after the header has been taken off.
	b = VelmorCanvas::Rect (0, 0, a.get_width (), a.get_height ());
	const int inset = 10;
	if (v) {
		/* the rulers are not where the notes scroll */
		b.y0 += _data_group ? _data_group->position ().y : 0;
		b.y0 += inset;
		b.y1 -= inset;
	}
	if (h && b.width () > 2 * inset) {
		manage_possible_header (b);
		b.x0 += inset;
		b.x1 -= inset;
	}
	return true;
}

double
CueEditor::reachable_horizontal_position (double p) const
{
	/* never left of the clip's start, nor of the canvas's */
	return std::max (0.0, std::max (p, clip_origin_sample () / (double) _samples_per_pixel));
}

void
CueEditor::set_horizontal_position (double p)
{
	// zoom_or_scroll_changed is called here as well, because an adjustment set to the value it
	// already has emits no change, and scrolled would not run. For a clip at sample 96000 and 256
	// samples per pixel, a request for 0 ends at pixel 375, the clip's start.
	EditingContext::set_horizontal_position (reachable_horizontal_position (p));
	zoom_or_scroll_changed ();
}

void
CueEditor::scrolled ()
{
	// _leftmost_sample is derived from the scroll position here and is the value the ruler and
	// ruler clicks read. It is rounded down, so a fractional pixel does not put it past the view's
	// left edge.
	_leftmost_sample = (samplepos_t) std::floor (horizontal_adjustment.get_value () * _samples_per_pixel);
	zoom_or_scroll_changed ();
}

bool
CueEditor::canvas_scroll_event (GdkEventScroll* ev)
{
	// With the modifier held, up and down zoom about the mouse, and sideways scrolling falls
	// through to the switch. A plain vertical scroll returns false and is left to other handlers.
	if (Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::ScrollZoomHorizontalModifier)) {
		if (ev->direction == GDK_SCROLL_UP) {
			temporal_zoom_step_mouse_focus (false);
			return true;
		}
		if (ev->direction == GDK_SCROLL_DOWN) {
			temporal_zoom_step_mouse_focus (true);
			return true;
		}
	}
	switch (ev->direction) {
	case GDK_SCROLL_LEFT:
		scroll_left_step ();
		return true;
	case GDK_SCROLL_RIGHT:
		scroll_right_step ();
		return true;
	default:
		return false;
	}
}

timepos_t
CueEditor::_get_preferred_edit_position (EditIgnoreOption, bool, bool)
{
	samplepos_t where;
	bool in_canvas;
	// The edit position is the mouse's, snapped to the grid; a default position is returned when
	// no mouse sample can be had.
	if (!mouse_sample (where, in_canvas)) {
		return timepos_t ();
	}
	timepos_t t (where);
	snap_to (t);
	return t;
}

void
CueEditor::snap_to_internal (timepos_t& first, RoundMode direction, SnapPref pref, bool) const
{
	first = snap_to_bbt (first, direction, pref);
}

/* ---- state */

XMLNode&
CueEditor::get_state () const
{
	XMLNode* node = new XMLNode (EditingContext::_name);
	get_common_editing_state (*node);
	return *node;
}

int
CueEditor::set_state (XMLNode const& node, int)
{
	set_common_editing_state (node);
	return 0;
}

/* ---- the ruler and the playhead */

void
CueEditor::set_session (VELMOR::Session* s)
{
	EditingContext::set_session (s);
	// The old timer and transport connections are dropped before new ones are made, so setting a
	// session twice does not double them, and setting none leaves no callback running.
	_update_connection.disconnect ();
	_transport_connections.drop_connections ();
	if (_session) {
		_update_connection = Timers::super_rapid_connect (sigc::mem_fun (*this, &CueEditor::maybe_update));
	}
	if (_with_transport_controls) {
		if (_session) {
			ZELT::EventLoop* loop = ZELT::EventLoop::get_event_loop_for_thread ();
			_session->TransportStateChange.connect (_transport_connections, ZELT::invalidator (*this), [this] () { map_transport_state (); }, loop);
			_session->Located.connect (_transport_connections, ZELT::invalidator (*this), [this] () { session_located (); }, loop);
		}
		map_transport_state ();
	}
}

bool
CueEditor::canvas_renders () const
{
	// A canvas without a GDK window has not been realized and cannot draw.
	if (!_canvas || !_canvas->get_window ()) {
		return false;
	}
	/* (a hidden window leaves its children flagged as mapped) */
	for (Gtk::Widget const* w = _canvas; w; w = w->get_parent ()) {
		if (!w->get_mapped ()) {
			return false;
		}
	}
	return true;
}

void
CueEditor::set_zoom_focus (ZoomFocus f)
{
	/* the four of the clip editors' selector */
	if (f != ZoomFocusPlayhead && f != ZoomFocusEdit) {
		EditingContext::set_zoom_focus (f);
	}
}

void
CueEditor::build_ruler_and_playhead ()
{
	UIConfiguration& ui (UIConfiguration::instance ());
	VelmorCanvas::Item* root = _canvas->root ();

	// Needs _canvas and _no_scroll_group in place. The playhead goes into a group that scrolls
	// sideways, so it is placed in canvas pixels and moves with the view. The ruler stays fixed,
	// and update_ruler gives it a new range for each scroll instead.
	_cursor_scroll_group = new VelmorCanvas::ScrollGroup (root, VelmorCanvas::ScrollGroup::ScrollsHorizontally);
	_cursor_scroll_group->set_name ("clip editor cursors");
	_canvas->add_scroller (*_cursor_scroll_group);
	_playhead = new VelmorCanvas::Line (_cursor_scroll_group);
	_playhead->set_outline_color (ui.color ("play head"));
	_playhead->set_outline_width (1.0);
	_playhead->set_ignore_events (true);
	_playhead->hide ();

	_bbt_ruler = new VelmorCanvas::Ruler (_no_scroll_group, &_bbt_metric);
	_bbt_ruler->set_name ("clip editor bbt ruler");
	_bbt_ruler->set_fill_color (ui.color ("ruler base"));
	_bbt_ruler->set_outline_color (ui.color ("ruler text"));
	_bbt_ruler->set_font_description (ui.get_small_font ());
	_bbt_ruler->Event.connect (sigc::mem_fun (*this, &CueEditor::ruler_event));
	_n_timebars = 1;
}

bool
CueEditor::ruler_event (GdkEvent* ev)
{
	// Every button release over the ruler is consumed, though button 1 alone locates. Presses and
	// motion are left to others.
	if (ev->type != GDK_BUTTON_RELEASE) {
		return false;
	}
	if (ev->button.button == 1) {
		ruler_locate (&ev->button);
	}
	return true;
}

void
CueEditor::ruler_locate (GdkEventButton const* ev)
{
	if (!_session || !_region || !ev) {
		return;
	}
	// With a slot bound, the playhead shows the slot's own progress and not the transport, so a
	// click on the ruler does not move the transport.
	if (_trigger_ref.trigger ()) {
		return;
	}
	Temporal::TempoMapScope scope (*this);
	// A click at x 110 with the origin at 10 is 100 pixels into the data; at 256 samples per pixel
	// and a leftmost sample of 24000 it falls on canvas sample 49600. If the canvas is shifted by
	// -24000, the timeline sample is 73600. Clicks left of the origin count as the origin.
	const double px = std::max (0.0, ev->x - _timeline_origin);
	const samplepos_t on_canvas = _leftmost_sample + (samplepos_t) (px * _samples_per_pixel);
	/* the canvas's time is the timeline's, shifted (by the clip's place in
	 * its source, for the audio clip editor) */
	const samplepos_t where = std::max<samplepos_t> (0, on_canvas - timeline_to_canvas_sample (0));
	_session->request_locate (where, false, VELMOR::LocateTransportDisposition (2), VELMOR::TransportRequestSource (5));
}

void
CueEditor::layout_ruler_and_playhead ()
{
	if (!_bbt_ruler) {
		return;
	}
	// The playhead's group starts where the data does, so pixel 0 of the playhead lies at
	// _timeline_origin. The ruler is kept at least one pixel wide, even when the canvas is
	// narrower than the origin.
	_cursor_scroll_group->set_position (VelmorCanvas::Duple (_timeline_origin, 0));
	_bbt_ruler->set (VelmorCanvas::Rect (_timeline_origin, 0, std::max (_timeline_origin + 1, _canvas_width), _timebar_height));
	update_ruler ();
}

void
CueEditor::update_ruler ()
{
	if (!_bbt_ruler) {
		return;
	}
	const samplepos_t lower = _leftmost_sample;
	const samplepos_t upper = lower + (samplepos_t) std::max (1.0, _canvas_width - _timeline_origin) * _samples_per_pixel;
	// The metric's scale values are set before set_range and redraw, because metric_get_bbt picks
	// its mark spacing from bbt_ruler_scale when the ruler asks for marks.
	_bbt_metric.units_per_pixel = (double) _samples_per_pixel;
	compute_bbt_ruler_scale (lower, upper);
	_bbt_ruler->set_range ((double) lower, (double) upper);
	_bbt_ruler->redraw ();
}

void
CueEditor::metric_get_bbt (std::vector<VelmorCanvas::Ruler::Mark>& marks, int64_t lower, int64_t upper, gint)
{
	using VelmorCanvas::Ruler;
	if (!_session || !_region || upper <= lower) {
		return;
	}
	/* the clip's own tempo map while it is bound (set_region) */
	TempoMapScope scope (*this);
	TempoMap::SharedPtr map = TempoMap::use ();
	const int sr = most_recent_engine_sample_rate ();
	/* the canvas's samples and the timeline's differ by a constant: the
	 * grid is the timeline's, its marks go where the canvas shows them */
	const samplepos_t shift = timeline_to_canvas_sample (0);
	const samplepos_t low = lower - shift;
	// Starting from the beat at or before the left edge keeps the mark whose label reaches into
	// the view from the left. The clamps hold the start at zero when the view begins before the
	// timeline does.
	Beats first_beat = map->quarters_at_superclock (samples_to_superclock (std::max<samplepos_t> (0, low), sr)).round_down_to_beat ();
	if (first_beat < Beats ()) {
		first_beat = Beats ();
	}
	const superclock_t s0 = std::max<superclock_t> (0, map->superclock_at (first_beat));
	const superclock_t s1 = samples_to_superclock (upper, sr);
	if (s1 <= s0) {
		return;
	}

	struct Scale {
		uint32_t bar_mod;
		uint32_t division;
	};
	// Indexed by bbt_ruler_scale. Entries 0 to 4 space the marks by bars, from 128 down to 1;
	// entries 5 to 10 have a bar_mod of 0 and divisions from 1 to 32. The range check below must
	// follow the table's length.
	static const Scale scales[] = { { 128, 1 }, { 64, 1 }, { 16, 1 }, { 4, 1 }, { 1, 1 }, { 0, 1 }, { 0, 2 }, { 0, 4 }, { 0, 8 }, { 0, 16 }, { 0, 32 } };
	const int scale = bbt_ruler_scale;
	if (scale < 0 || scale > 10) {
		return;
	}
	TempoMapPoints grid;
	grid.reserve (4096);
	map->get_grid (grid, s0, s1, scales[scale].bar_mod, scales[scale].division);
	if (grid.empty ()) {
		return;
	}

	// The vector may already hold marks, so just those added from here on are moved from timeline
	// to canvas positions.
	const size_t first_new = marks.size ();
	bbt_ruler_marks (grid, low, marks);

	for (size_t i = first_new; i < marks.size (); ++i) {
		marks[i].position += (double) shift;
	}
}

void
CueEditor::maybe_update ()
{
	if (!_playhead) {
		return;
	}
	if (!_session) {
		_playhead->hide ();
		return;
	}
	TempoMapScope scope (*this);
	/* a transport before the clip's source stands at the source's start */
	samplepos_t s = std::max<samplepos_t> (0, timeline_to_canvas_sample (_session->audible_sample ()));
	if (VELMOR::TriggerPtr t = _trigger_ref.trigger ()) {
		/* a slot's clip: where the slot plays it, the clip's start while
		 * it waits to start or does not play */
		const samplepos_t start = _region ? timeline_to_canvas_sample (_region->position ().samples ()) : 0;
		// Until the slot is found to be playing, the playhead rests at the clip's start. For a
		// clip at canvas sample 48000 with a length of 96000, a fraction of 0.25 gives sample
		// 72000, which is pixel 281.25 at 256 samples per pixel.
		s = start;
		std::shared_ptr<VELMOR::TriggerBox> box = _trigger_ref.box.lock ();
		if (box && _region && box->currently_playing () == (int32_t) t->index () && t->state () >= VELMOR::Trigger::Running) {
			s = start + (samplepos_t) (t->position_as_fraction () * _region->length ().samples ());
		}
	}
	const double x = s / (double) _samples_per_pixel;
	_playhead->set (VelmorCanvas::Duple (x, 0), VelmorCanvas::Duple (x, _canvas_height));
	/* only over the data: not over the keyboard left of it */
	const double left = horizontal_adjustment.get_value ();
	_playhead->set_visible (x >= left && x <= left + std::max (1.0, _canvas_width - _timeline_origin));
	if (_session->transport_rolling ()) {
		follow_playhead_to (x);
	}
}

void
CueEditor::follow_playhead_to (double x)
{
	// The view does not follow while the user holds the scrollbar or drags, since it would move
	// under the pointer.
	if (!follow_playhead () || _hscroll_pressed || _drags->active () || _following_playhead) {
		return;
	}
	const double left = horizontal_adjustment.get_value ();
	const double page = std::max (1.0, _canvas_width - _timeline_origin);
	/* a playhead left of where the view can go (before the clip) is
	 * followed only as far as the view goes */
	const double target = reachable_horizontal_position (x);
	// Scrolling waits until the playhead leaves the page and then puts it at the left edge: with
	// the view at 1000 and a page of 800, x = 1900 scrolls to 1900. The second test stops repeated
	// scrolling to the same place when the playhead stands before the clip and the view is already
	// at the clip's start.
	if ((x < left || x > left + page) && target != left) {
		/* the scroll lays the view out again, which draws the playhead
		 * here once more: that pass scrolls no further */
		_following_playhead = true;
		set_horizontal_position (target);
		_following_playhead = false;
	}
}

void
CueEditor::session_located ()
{
	if (!_session || !_playhead) {
		return;
	}
	// The playhead is moved first, so that its x0 is the new place. Calling follow_playhead_to
	// directly makes the view follow a locate with the transport stopped, which maybe_update
	// leaves out.
	maybe_update ();
	follow_playhead_to (_playhead->x0 ());
}

void
CueEditor::map_transport_state ()
{
	if (!_session) {
		_play_button.set_active_state (Zedor2ezu::Off);
		_loop_button.set_active_state (Zedor2ezu::Off);
		return;
	}
	// Stopped: loop is lit if looping is a mode, play is not. Rolling in a loop: loop is lit, and
	// play as well if looping is a mode. Rolling otherwise: play alone is lit.
	const bool loop_is_mode = VELMOR::Config && VELMOR::Config->get_loop_is_mode ();
	bool play = false;
	bool loop = false;
	if (!_session->transport_rolling ()) {
		loop = loop_is_mode;
	} else if (_session->get_play_loop ()) {
		play = loop_is_mode;
		loop = true;
	} else {
		play = true;
	}
	_play_button.set_active (play);
	_loop_button.set_active (loop);
}

/* ---- the region's settings */

void
CueEditor::show_region_view ()
{
	if (!_region) {
		return;
	}
	// Saving is held off while the stored view, or a full zoom for a region without one, is being
	// applied, so half-applied values are not written. The call at the end then stores the
	// finished view.
	_rsu_ready = false;
	if (!maybe_set_from_rsu (_region->id ())) {
		full_zoom ();
	}
	_rsu_ready = true;
	instant_save ();
}

void
CueEditor::initialize_region_ui_settings (RegionUISettings& rsu)
{
	rsu.follow_playhead = follow_playhead ();
	rsu.samples_per_pixel = (double) samples_per_pixel ();
	rsu.grid_type = grid_type ();
	rsu.zoom_focus = zoom_focus ();
	rsu.mouse_mode = current_mouse_mode ();
	rsu.snap_mode = snap_mode ();
	rsu.x_origin = Temporal::timepos_t (leftmost_sample ());
	Gtk::Widget* top = _contents.get_toplevel ();
	VelmorWindow* w = dynamic_cast<VelmorWindow*> (top);
	// The geometry is written when the editor is in a realized VelmorWindow; otherwise the fields
	// keep what they held. The root origin is the corner of the window manager's frame, the point
	// that move() places when the settings are applied.
	if (w && w->get_window ()) {
		int x, y;
		w->get_window ()->get_root_origin (x, y);
		rsu.width = w->get_width ();
		rsu.height = w->get_height ();
		rsu.x = x;
		rsu.y = y;
	}
}

void
CueEditor::add_region_ui_settings (ZELT::ID const& id, RegionUISettings& rsu)
{
	if (!VELMOR_UI::theVelmorUI) {
		return;
	}
	RegionUISettingsManager& m (VELMOR_UI::theVelmorUI->region_ui_settings ());
	// An existing entry is overwritten, because inserting under a key already present in a map
	// would change nothing.
	RegionUISettingsManager::iterator i = m.find (id);
	if (i == m.end ()) {
		m.insert (std::make_pair (id, rsu));
	} else {
		i->second = rsu;
	}
}

bool
CueEditor::maybe_set_from_rsu (ZELT::ID const& id)
{
	if (!VELMOR_UI::theVelmorUI) {
		return false;
	}
	RegionUISettingsManager& m (VELMOR_UI::theVelmorUI->region_ui_settings ());
	RegionUISettingsManager::iterator i = m.find (id);
	if (i == m.end ()) {
		return false;
	}
	/* a copy: applying it saves the settings as they go */
	RegionUISettings rsu (i->second);
	set_from_rsu (rsu);
	return true;
}

void
CueEditor::set_from_rsu (RegionUISettings& rsu)
{
	// The former flag is put back at the end, not simply cleared, so a nested call does not switch
	// saving on again for the outer one.
	const bool was = _applying_rsu;
	_applying_rsu = true;
	set_follow_playhead (rsu.follow_playhead, false);
	set_grid_type (rsu.grid_type);
	/* the length a bound slot records is the slot's own: viewing its clip
	 * leaves it alone */
	set_snap_mode (rsu.snap_mode);
	set_zoom_focus (rsu.zoom_focus);
	// A zoom of zero or less means that no view was stored, and zoom and position then stay as
	// they are.
	if (rsu.samples_per_pixel > 0) {
		reposition_and_zoom (rsu.x_origin.samples (), rsu.samples_per_pixel);
	}
	set_draw_length (rsu.draw_length);
	set_draw_velocity (rsu.draw_velocity);
	set_draw_channel (rsu.channel);
	set_inspector_visibility (rsu.inspector_visible);
	VelmorWindow* w = dynamic_cast<VelmorWindow*> (_contents.get_toplevel ());
	if (rsu.width > 0 && rsu.height > 0 && w) {
		w->move (rsu.x, rsu.y);
		w->set_default_size (rsu.width, rsu.height);
	}
	_applying_rsu = was;
}

void
CueEditor::instant_save ()
{
	if (!_region || !_rsu_ready || _applying_rsu || !VELMOR_UI::theVelmorUI) {
		return;
	}
	RegionUISettingsManager& m (VELMOR_UI::theVelmorUI->region_ui_settings ());
	RegionUISettingsManager::iterator i = m.find (_region->id ());
	// Starts from the stored settings, so fields that neither fill function sets keep their saved
	// values instead of going back to defaults.
	RegionUISettings rsu;
	if (i != m.end ()) {
		rsu = i->second;
	}
	initialize_region_ui_settings (rsu);
	fill_region_ui_settings (rsu);
	add_region_ui_settings (_region->id (), rsu);
}

/* ---- the clip's boundaries */

bool
CueEditor::at_clip_start () const
{
	// The half pixel allows for rounding: a clip starting at pixel 375 still counts as reached
	// with the view at 375.4.
	return horizontal_position () <= clip_origin_sample () / (double) _samples_per_pixel + 0.5;
}

Gdk::Cursor*
CueEditor::which_canvas_cursor (ItemType type) const
{
	switch (type) {
	case ClipStartItem:
	case ClipEndItem:
		return cursors ().expand_left_right;
	default:
		return which_mode_cursor ();
	}
}

void
CueEditor::item_entered (ItemType type)
{
	// During a drag the cursor belongs to the drag, so crossing other items does not change it.
	if (!_drags->active ()) {
		set_canvas_cursor (which_canvas_cursor (type));
	}
}

void
CueEditor::item_left ()
{
	if (!_drags->active ()) {
		set_canvas_cursor (which_mode_cursor ());
	}
}

bool
CueEditor::boundary_event (GdkEvent* ev, VelmorCanvas::Rectangle& boundary, bool start)
{
	switch (ev->type) {
	case GDK_ENTER_NOTIFY:
		item_entered (start ? ClipStartItem : ClipEndItem);
		return false;
	case GDK_LEAVE_NOTIFY:
		item_left ();
		return false;
	case GDK_BUTTON_PRESS:
		// A second drag is not started over a running one, and with no region there is nothing to
		// trim. Returning false leaves the press to other handlers.
		if (ev->button.button != 1 || _drags->active () || !_region) {
			return false;
		}
		if (start) {
			_drags->set (new ClipStartDrag (*this, boundary), ev);
		} else {
			_drags->set (new ClipEndDrag (*this, boundary), ev);
		}
		return true;
	case GDK_MOTION_NOTIFY:
		return _drags->active () && _drags->motion_handler (ev, false);
	case GDK_BUTTON_RELEASE:
		if (!_drags->active ()) {
			return false;
		}
		// The drag has to end before item_left, which leaves the cursor alone while a drag is
		// active. re_enter then makes the canvas report the item under the pointer again, so the
		// cursor suits it.
		_drags->end_grab (ev);
		/* the cursor of what the pointer was let go over */
		item_left ();
		if (_canvas) {
			_canvas->re_enter ();
		}
		return true;
	default:
		return false;
	}
}

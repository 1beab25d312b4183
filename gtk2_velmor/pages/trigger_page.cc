#include <algorithm>
#include <cstdint>

#include <glibmm/main.h>

#include "zelt/compose.h"
#include "zelt/xml.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/bindings.h"
#include "zedor2ezu/window_title.h"

#include "widgets/velmor_icon.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/cues/trigger.h"
#include "velmor/cues/trigger_reference.h"
#include "velmor/media/region.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/smf_source.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "event_loop/timers.h"
#include "config/ui_config.h"
#include "utils/utils.h"

#include "program/actions.h"
#include "program/program.h"
#include "app/ui/velmor_ui.h"
#include "editing/editor/public_editor.h"
#include "editing/properties/route_properties_box.h"
#include "editing/rows/time_axis_view.h"
#include "strips/console/praxel_strip.h"
#include "editing/context/selection.h"
#include "midi/audio_clip_editor.h"
#include "midi/pianoroll.h"
#include "zedor2ezu/keyboard.h"
#include "velmor/mixer/presentation_info.h"
#include "pages/trigger_page.h"
#include "pages/cues/trigger_entry.h"
#include "midi/trigger_slots_command.h"
#include "pages/cues/trigger_strip.h"
#include "input/add_channels_click.h"
#include "program/session_names.h"

TriggerPage::TriggerPage ()
	: ShellPage (_("Cues"), "trigger", "Cues", "TriggerPage",
	             VelmorWidgets::Tabbable::PaneLayout (VelmorWidgets::Tabbable::PaneRight | VelmorWidgets::Tabbable::PaneBottom))
	, _cue_area_frame (0.5, 0, 1, 0)
	, _cue_box (20, 320)
	, _master_canvas (20, 20)
	, _master (new CueMaster (_master_canvas.root ()))
	, _selection_properties (SelectionPropertiesBox::DispositionMask (SelectionPropertiesBox::ShowRoute | SelectionPropertiesBox::ShowSlot))
	, _selection (new RouteProcessorSelection (*this, *this))
	, _midi_editor (nullptr)
	, _audio_editor (nullptr)
{
	register_actions ();

	/* its own window shows the page's title */
	set_own_window_setup (X_("TriggerWindow"), nullptr, [this] (Gtk::Window&) { update_title (); });

	/* the cue column, then the strips and the empty area right of them */
	_cue_area_frame.set_padding (2, 1, 1, 1);
	_cue_area_box.pack_start (_cue_box, false, false);
	_master_canvas.set_name ("trigger stopper");
	_cue_area_box.pack_start (_master_canvas, false, false);
	_cue_area_frame.add (_cue_area_box);
	_strip_scroller.set_policy (Gtk::POLICY_ALWAYS, Gtk::POLICY_AUTOMATIC);
	_strip_scroller.add (_strip_packer);
	if (Gtk::Viewport* vp = dynamic_cast<Gtk::Viewport*> (_strip_scroller.get_child ())) {
		vp->set_shadow_type (Gtk::SHADOW_NONE);
	}
	_strip_packer.set_spacing (2);
	_strip_packer.pack_end (_no_strips, true, true);
	_no_strips.set_name ("no strips");
	_no_strips.set_can_focus (true);
	_no_strips.set_size_request (std::max (20, (int) rint (20 * UIConfiguration::instance ().get_ui_scale ())), -1);
	/* (the option is read once: a change shows at the next start) */
	if (UIConfiguration::instance ().get_render_plus_hints ()) {
		_no_strips.signal_expose_event ().connect (sigc::mem_fun (*this, &TriggerPage::no_strip_expose), true);
	}
	_no_strips.add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	_no_strips.signal_button_press_event ().connect (sigc::mem_fun (*this, &TriggerPage::no_strip_button_event), false);
	_no_strips.signal_button_release_event ().connect (sigc::mem_fun (*this, &TriggerPage::no_strip_button_event), false);
	std::vector<Gtk::TargetEntry> targets;
	targets.push_back (Gtk::TargetEntry ("x-velmor/region.zeltid", Gtk::TARGET_SAME_APP));
	targets.push_back (Gtk::TargetEntry ("text/uri-list"));
	targets.push_back (Gtk::TargetEntry ("text/plain"));
	targets.push_back (Gtk::TargetEntry ("application/x-rootwin-drop"));
	_no_strips.drag_dest_set (targets, Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_COPY);
	_no_strips.signal_drag_data_received ().connect (sigc::mem_fun (*this, &TriggerPage::no_strip_drag_data_received));
	_strip_group_box.pack_start (_cue_area_frame, false, false);
	_strip_group_box.pack_start (_strip_scroller, true, true);
	_page_box.pack_start (_strip_group_box, true, true);
	_page_box.show_all ();
	set_page_contents (_page_box, [] (XMLNode&) {});
	_page_box.signal_map ().connect ([this] () { _strip_packer.queue_resize (); });
	_strip_scroller.signal_size_allocate ().connect ([this] (Gtk::Allocation&) { sync_rui_visibility (); });

	/* the sidebar: the clip picker and the three lists, chosen with either
	 * of the two selectors above them */
	_sidebar_notebook.set_show_tabs (false);
	_sidebar_notebook.set_scrollable (true);
	_sidebar_notebook.popup_disable ();
	add_sidebar_page (_("Clips"), _("Clips"), _trigger_clip_picker);
	add_sidebar_page (_("Tracks"), _("Tracks & Busses"), _trigger_route_list.widget ());
	add_sidebar_page (_("Sources"), _("Sources"), _trigger_source_list.widget ());
	add_sidebar_page (_("Regions"), _("Regions"), _trigger_region_list.widget ());
	_sidebar_notebook.signal_switch_page ().connect ([this] (GtkNotebookPage*, guint page) { sidebar_page_switched (page); }, true);
	_sidebar_pager1.set_name ("tab button");
	_sidebar_pager2.set_name ("tab button");
	Gtk::HBox* pagers = Gtk::manage (new Gtk::HBox (true, 3));
	pagers->pack_start (_sidebar_pager1, true, true);
	pagers->pack_start (_sidebar_pager2, true, true);
	_sidebar_vbox.pack_start (*pagers, false, false, 2);
	_sidebar_vbox.pack_start (_sidebar_notebook, true, true);
	_sidebar_vbox.show_all ();
	/* pages added while hidden leave the notebook on none: the clips first */
	_sidebar_notebook.set_current_page (0);
	sidebar_page_switched (0);
	/* the second selector offers the regions */
	_sidebar_pager2.set_active (_("Regions"));
	content_att_right.add (_sidebar_vbox);

	/* the clip editors, made once and given the selected slot */
	_midi_editor = new Pianoroll (X_("MIDICueEditor"), false, false, true);
	_audio_editor = new AudioClipEditor (X_("AudioClipEditor"), false);
	for (CueEditor* e : { (CueEditor*) _midi_editor, (CueEditor*) _audio_editor }) {
		e->get_canvas_viewport ()->set_size_request (1, 1);
		e->get_canvas_viewport ()->show ();
	}

	/* the properties area: the selection's properties (the selected slot's,
	 * or the selected track's), the slot's clip properties, and its clip editor */
	_clip_editor_box.set_name ("clip editor");
	_parameter_box.set_spacing (8);
	_parameter_box.pack_start (_selection_properties, true, true);
	_parameter_box.pack_start (_midi_trig_box, false, false);
	_parameter_box.pack_start (_audio_trig_box, false, false);
	_parameter_box.pack_start (_clip_editor_box, true, true);
	_selection_properties.show ();
	_midi_trig_box.show_all ();
	_midi_trig_box.hide ();
	_audio_trig_box.show_all ();
	_audio_trig_box.hide ();
	_clip_editor_box.show ();
	_parameter_box.show ();
	/* a show of the whole page (its own window shows all it holds) leaves
	 * what the selection hides here hidden */
	_parameter_box.set_no_show_all (true);
	content_att_bottom.add (_parameter_box);

	/* (emitted by a strip as it goes, in the GUI thread: at once, while the
	 * strip is still there) */
	TriggerStrip::CatchDeletion.connect_same_thread (_page_connections, [this] (TriggerStrip* s) { remove_route (s); });
	/* a slot that has recorded shows below the grid */
	VELMOR::TriggerBox::RegionCaptured.connect (_page_connections, ZELT::invalidator (*this), [this] (VELMOR::Trigger* t) { region_captured (t); }, gui_loop ());
	/* a slot armed (or disarmed) to record is the slot selected */
	VELMOR::Trigger::TriggerArmChanged.connect (_page_connections, ZELT::invalidator (*this), [this] (VELMOR::Trigger* t) { trigger_arm_changed (t); }, gui_loop ());
}

void
TriggerPage::region_captured (VELMOR::Trigger const* t)
{
	if (!t) {
		return;
	}
	/* the slot's properties and clip below the grid; the selection stays */
	for (TriggerStrip* s : _strips) {
		for (TriggerEntry* entry : s->entries ()) {
			VELMOR::TriggerPtr tp = entry->trigger ();
			std::shared_ptr<VELMOR::TriggerBox> box = entry->trigger_reference ().box.lock ();
			if (tp.get () != t || !box) {
				continue;
			}
			_midi_trig_box.hide ();
			_audio_trig_box.hide ();
			hide_editors ();
			VELMOR::TriggerReference ref (box, tp->index ());
			/* the selection's properties show the recorded slot until the
			 * selection changes */
			gtk_box_set_child_packing (GTK_BOX (_parameter_box.gobj ()), GTK_WIDGET (_selection_properties.gobj ()), FALSE, FALSE, 0, GTK_PACK_START);
			if (SlotPropertiesBox* sp = _selection_properties.slot_box ()) {
				sp->set_slot (ref);
				sp->show ();
				_selection_properties.route_box ()->hide ();
			}
			_clip_editor_box.show ();
			const bool midi = show_in_clip_editor (ref, *box);
			if (midi) {
				_midi_trig_box.set_trigger (ref);
				_midi_trig_box.show ();
			} else {
				_audio_trig_box.set_trigger (ref);
				_audio_trig_box.show ();
			}
			/* (the area comes back for it once it has been shown or
			 * hidden through the page, as for a slot chosen) */
			if (_bottom_pane_toggled) {
				show_bottom_pane (true);
			}
			content_att_bottom.queue_resize ();
			return;
		}
	}
}

void
TriggerPage::trigger_arm_changed (VELMOR::Trigger const* t)
{
	PublicEditor* e = PublicEditor::instance ();
	if (!t || !e) {
		return;
	}
	/* (the slot is only compared with those shown: it may be gone by now) */
	for (TriggerStrip* s : _strips) {
		for (TriggerEntry* entry : s->entries ()) {
			VELMOR::TriggerPtr tp = entry->trigger ();
			if (tp.get () == t) {
				e->get_selection ().set (tp);
				return;
			}
		}
	}
}

TriggerPage::~TriggerPage ()
{
	_fast_screen_update_connection.disconnect ();
	for (sigc::connection& c : _drop_connections) {
		c.disconnect ();
	}
	_page_connections.drop_connections ();
	_selection.reset ();
	std::list<TriggerStrip*> strips;
	strips.swap (_strips);
	for (TriggerStrip* s : strips) {
		delete s;
	}
	_selection_connection.disconnect ();
	hide_editors ();
	delete _midi_editor;
	delete _audio_editor;
	/* the buttons go with the page: they let go of their actions first */
	right_attachment_button.set_related_action (Glib::RefPtr<Gtk::Action> ());
	bottom_attachment_button.set_related_action (Glib::RefPtr<Gtk::Action> ());
	if (_actions && ActionManager::get_action_group ("Cues") == _actions) {
		ActionManager::drop_action_group (_actions);
	}
}

void
TriggerPage::register_actions ()
{
	using namespace ActionManager;
	Zedor2ezu::Bindings* b = bindings ().empty () ? nullptr : bindings ().front ();
	_actions = create_action_group (b, X_("Cues"));

	_show_list = register_toggle_action (_actions, X_("ToggleTriggerList"), _("Cue Page: Show Sidebar List"),
	                                     sigc::mem_fun (*this, &VelmorWidgets::Tabbable::att_right_button_toggled));
	_show_list->set_active (att_right_visible ());
	right_attachment_button.set_related_action (_show_list);
	_show_props = register_toggle_action (_actions, X_("ToggleTriggerProps"), _("Cue Page: Show Properties Bottom"),
	                                      sigc::mem_fun (*this, &TriggerPage::props_action_toggled));
	/* (starting as the area is: not a use of the button) */
	props_action_follows ();
	bottom_attachment_button.set_related_action (_show_props);
	/* however the area is shown or hidden, its button says so */
	BottomAttachmentShown.connect (sigc::hide (sigc::mem_fun (*this, &TriggerPage::props_action_follows)));

	register_action (_actions, X_("clear-trigger-slot"), _("Clear Selected Slot"), sigc::mem_fun (*this, &TriggerPage::clear_selected_slot));
	register_action (_actions, X_("clear-trigger-slot-alt"), _("Clear Selected Slot"), sigc::mem_fun (*this, &TriggerPage::clear_selected_slot));

	/* the grid actions reach the application object, whatever page shows */
	for (int n = 0; n < action_rows; ++n) {
		register_action (_actions, string_compose (X_("trigger-cue-%1"), n), string_compose (_("Trigger Cue %1"), VELMOR::cue_marker_name (n)),
		                 [n] () { if (VELMOR_UI::theVelmorUI) VELMOR_UI::theVelmorUI->trigger_cue_row (n); });
	}
	for (int c = 0; c < action_columns; ++c) {
		for (int r = 0; r < action_rows; ++r) {
			register_action (_actions, string_compose (X_("trigger-slot-%1-%2"), c, r), string_compose (_("Trigger Slot %1/%2"), c, VELMOR::cue_marker_name (r)),
			                 [c, r] () { if (VELMOR_UI::theVelmorUI) VELMOR_UI::theVelmorUI->trigger_slot (c, r); });
		}
		register_action (_actions, string_compose (X_("stop-cues-%1-now"), c), string_compose (_("Stop Cues %1"), c),
		                 [c] () { if (VELMOR_UI::theVelmorUI) VELMOR_UI::theVelmorUI->stop_cues (c, true); });
		register_action (_actions, string_compose (X_("stop-cues-%1-soon"), c), string_compose (_("Stop Cues %1"), c),
		                 [c] () { if (VELMOR_UI::theVelmorUI) VELMOR_UI::theVelmorUI->stop_cues (c, false); });
	}
	register_action (_actions, X_("stop-all-cues-now"), _("Stop all cues now"),
	                 [] () { if (VELMOR_UI::theVelmorUI) VELMOR_UI::theVelmorUI->stop_all_cues (true); });
	register_action (_actions, X_("stop-all-cues-soon"), _("Stop all cues soon"),
	                 [] () { if (VELMOR_UI::theVelmorUI) VELMOR_UI::theVelmorUI->stop_all_cues (false); });
}

void
TriggerPage::clear_selected_slot ()
{
	PublicEditor* e = PublicEditor::instance ();
	if (!_session || !e) {
		return;
	}
	std::shared_ptr<VELMOR::Track> owner;
	std::shared_ptr<VELMOR::Trigger> t = e->get_selection ().first_trigger (*_session, &owner);
	std::shared_ptr<VELMOR::TriggerBox> box = owner ? owner->triggerbox () : std::shared_ptr<VELMOR::TriggerBox> ();
	if (!t || !box || &t->box () != box.get ()) {
		return;
	}
	TriggerSlotsCommand* cmd = new TriggerSlotsCommand (_("clear slot"), { VELMOR::TriggerReference (box, t->index ()) });
	t->clear ();
	cmd->changed ();
	_session->begin_reversible_command (_("clear slot"));
	_session->add_command (cmd);
	_session->commit_reversible_command ();
}

std::vector<TriggerStrip*>
TriggerPage::shown_strips () const
{
	std::vector<TriggerStrip*> v;
	for (Gtk::Widget* w : const_cast<Gtk::HBox&> (_strip_packer).get_children ()) {
		if (TriggerStrip* s = dynamic_cast<TriggerStrip*> (w)) {
			v.push_back (s);
		}
	}
	return v;
}

void
TriggerPage::initial_track_display ()
{
	_selection.reset (new RouteProcessorSelection (*this, *this));
	std::list<TriggerStrip*> strips;
	strips.swap (_strips);
	for (TriggerStrip* s : strips) {
		delete s;
	}
	if (!_session) {
		return;
	}
	std::shared_ptr<VELMOR::RouteList> tl = _session->get_tracks ();
	VELMOR::RouteList copy (*tl);
	add_routes (copy);
}

void
TriggerPage::add_routes (VELMOR::RouteList& routes)
{
	for (auto const& r : routes) {
		std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (r);
		if (!t || !t->triggerbox ()) {
			continue;
		}
		TriggerStrip* ts = new TriggerStrip (_session, r);
		ts->add_events (Gdk::BUTTON_RELEASE_MASK);
		ts->signal_button_release_event ().connect ([this, ts] (GdkEventButton* ev) { return strip_button_release_event (ev, ts); });
		_strips.push_back (ts);
		std::weak_ptr<VELMOR::Route> wr (r);
		r->presentation_info ().PropertyChanged.connect (_page_connections, ZELT::invalidator (*this), [this] (ZELT::PropertyChange const& what) {
			if (what.contains (VELMOR::Properties::trigger_track) || what.contains (VELMOR::Properties::hidden) || what.contains (VELMOR::Properties::order)) {
				redisplay_track_list ();
			}
		}, gui_loop ());
	}
	redisplay_track_list ();
	/* the new strips show whether their tracks are selected */
	if (_selection) {
		_selection->presentation_info_changed (ZELT::PropertyChange ());
	}
	selection_changed ();
	/* every strip fits itself to the page again */
	sync_rui_visibility ();
}

void
TriggerPage::sync_rui_visibility ()
{
	PraxelMessageReflector::MMRSignalReflector (ZELT::ID (UINT64_MAX), PraxelMessageReflector::SyncCueStripVisibility, std::string ());
}

int
TriggerPage::strip_area_height () const
{
	Gtk::Widget const* w = _strip_scroller.get_child ();
	return w ? w->get_allocation ().get_height () : 0;
}

AxisView*
TriggerPage::axis_view_by_stripable (std::shared_ptr<VELMOR::Stripable> s) const
{
	for (TriggerStrip* ts : _strips) {
		if (s && ts->stripable () == s) {
			return ts;
		}
	}
	return nullptr;
}

bool
TriggerPage::strip_button_release_event (GdkEventButton* ev, TriggerStrip* strip)
{
	if (ev->button != 1 || !strip->selects_track (ev)) {
		return false;
	}
	if (!_session || !_selection) {
		return true;
	}
	using Zedor2ezu::Keyboard;
	RouteProcessorSelection& sel = *_selection;
	if (sel.selected (strip)) {
		if (Keyboard::modifier_state_equals (ev->state, Keyboard::PrimaryModifier)) {
			sel.remove (strip, true);
		} else if (sel.axes ().size () > 1) {
			sel.set (strip);
		}
		/* the editor's mixer strip shows the track too */
		if (PublicEditor* e = PublicEditor::instance ()) {
			if (TimeAxisView* tv = e->time_axis_view_from_stripable (strip->stripable ())) {
				e->set_selected_mixer_strip (*tv);
			}
		}
		return true;
	}
	if (Keyboard::modifier_state_equals (ev->state, Keyboard::PrimaryModifier)) {
		sel.add (strip, true);
	} else if (Keyboard::modifier_state_equals (ev->state, Keyboard::RangeSelectModifier)) {
		/* from the first boundary (the clicked strip or a selected one) to
		 * the next, the strips between are added with the clicked one */
		std::vector<TriggerStrip*> collected;
		bool collecting = false;
		bool met_selected = false;
		for (TriggerStrip* s : _strips) {
			const bool boundary = s == strip || sel.selected (s);
			if (boundary) {
				met_selected = met_selected || s != strip;
				if (collecting) {
					break;
				}
				collecting = true;
				continue;
			}
			if (collecting) {
				collected.push_back (s);
			}
		}
		collected.push_back (strip);
		if (met_selected) {
			VELMOR::PresentationInfo::suspend_change_signal ();
			for (TriggerStrip* s : collected) {
				sel.add (s, true);
			}
			VELMOR::PresentationInfo::unsuspend_change_signal ();
		} else {
			sel.set (strip);
		}
	} else {
		sel.set (strip);
	}
	return true;
}

void
TriggerPage::remove_route (TriggerStrip* strip)
{
	auto i = std::find (_strips.begin (), _strips.end (), strip);
	if (i == _strips.end ()) {
		return;
	}
	_strips.erase (i);
	/* the selection lets the strip go while it is still there */
	if (_selection) {
		_selection->presentation_info_changed (ZELT::PropertyChange ());
	}
	if (strip->get_parent ()) {
		_strip_packer.remove (*strip);
	}
	redisplay_track_list ();
}

void
TriggerPage::redisplay_track_list ()
{
	/* the cue tracks in presentation order, then the empty area */
	_strips.sort ([] (TriggerStrip* a, TriggerStrip* b) {
		std::shared_ptr<VELMOR::Route> ra = a->route (), rb = b->route ();
		if (!ra || !rb) {
			return (bool) ra;
		}
		return ra->presentation_info ().order () < rb->presentation_info ().order ();
	});
	int pos = 0;
	for (TriggerStrip* s : _strips) {
		std::shared_ptr<VELMOR::Route> r = s->route ();
		std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (r);
		const bool show = t && t->triggerbox () && r->presentation_info ().trigger_track () && !r->presentation_info ().hidden ();
		if (show) {
			if (!s->get_parent ()) {
				_strip_packer.pack_start (*s, false, false);
			}
			_strip_packer.reorder_child (*s, pos++);
			s->show ();
		} else if (s->get_parent ()) {
			_strip_packer.remove (*s);
		}
	}
	/* (strips packed while the page is hidden get their room when it shows) */
	_strip_packer.queue_resize ();
}

void
TriggerPage::fast_update_strips ()
{
	if (!_session || !contents ().get_mapped ()) {
		return;
	}
	for (TriggerStrip* s : _strips) {
		if (s->get_parent ()) {
			s->fast_update ();
		}
	}
	/* a slot the process thread bound to a controller, or one that has
	 * recorded, is told about here */
	VELMOR::TriggerBox::learning ();
	VELMOR::TriggerBox::announce_captures ();
}

void
TriggerPage::add_sidebar_page (std::string const& name, std::string const& label, Gtk::Widget& w)
{
	_sidebar_notebook.append_page (w, label);
	for (VelmorWidgets::MetaButton* b : { &_sidebar_pager1, &_sidebar_pager2 }) {
		b->add_item (name, label, [this, &w] () { _sidebar_notebook.set_current_page (_sidebar_notebook.page_num (w)); });
	}
}

void
TriggerPage::sidebar_page_switched (int page)
{
	/* both selectors show the page switched to */
	if (Gtk::Widget* w = _sidebar_notebook.get_nth_page (page)) {
		const std::string label = _sidebar_notebook.get_tab_label_text (*w);
		_sidebar_pager1.set_active (label);
		_sidebar_pager2.set_active (label);
	}
}

bool
TriggerPage::no_strip_expose (GdkEventExpose* ev)
{
	/* the add hint, only where its words fit: beside many strips the area
	 * is a sliver */
	if (_no_strips.get_width () < std::max (160, (int) rint (160 * UIConfiguration::instance ().get_ui_scale ()))) {
		return false;
	}
	return VelmorWidgets::VelmorIcon::expose_with_text (ev, &_no_strips, VelmorWidgets::VelmorIcon::ShadedPlusSign, _("Drop a clip here\nto create a new Track"));
}

bool
TriggerPage::drop_paths (std::vector<std::string> const& paths)
{
	PublicEditor* e = PublicEditor::instance ();
	if (!_session || !e || paths.empty ()) {
		return false;
	}
	const size_t before = _session->get_tracks ()->size ();
	/* the MIDI files first, through the instrument the clip picker plays
	 * them with, then the sound files; each kind fills the slots of a
	 * new cue track in the order dropped */
	std::vector<std::string> midi, audio;
	for (std::string const& p : paths) {
		(VELMOR::SMFSource::safe_midi_file_extension (p) ? midi : audio).push_back (p);
	}
	if (!midi.empty ()) {
		Temporal::timepos_t pos;
		e->do_import (midi, Editing::ImportSerializeFiles, Editing::ImportAsTrigger, VELMOR::SrcBest, VELMOR::SMFFileAndTrackName, VELMOR::SMFTempoIgnore, pos,
		              _trigger_clip_picker.instrument_selector ().selected_instrument ());
	}
	if (!audio.empty ()) {
		Temporal::timepos_t pos;
		e->do_import (audio, Editing::ImportSerializeFiles, Editing::ImportAsTrigger, VELMOR::SrcBest, VELMOR::SMFFileAndTrackName, VELMOR::SMFTempoIgnore, pos);
	}
	return _session->get_tracks ()->size () > before;
}

bool
TriggerPage::drop_region (std::string id)
{
	/* a region of this program: a new track of its kind holds it */
	id = id.substr (0, id.find (','));
	std::shared_ptr<VELMOR::Region> r = VELMOR::RegionFactory::region_by_id (ZELT::ID (id));
	if (!r || !_session) {
		return false;
	}
	std::shared_ptr<VELMOR::Track> t;
	if (r->data_type () == VELMOR::DataType::MIDI) {
		VELMOR::MidiTrackList ml = _session->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), true, std::shared_ptr<VELMOR::PluginInfo> (), nullptr, nullptr, 1, r->name (), VELMOR::PresentationInfo::max_order, VELMOR::Normal, true, true);
		t = ml.empty () ? t : ml.front ();
	} else {
		/* as many outputs as the region has channels, or as the master bus has inputs when tracks feed it */
		uint32_t outs = std::max<uint32_t> (1, r->n_channels ());
		if (VELMOR::Config && (VELMOR::Config->get_output_auto_connect () & VELMOR::AutoConnectMaster) && _session->master_out ()) {
			outs = std::max<uint32_t> (1, _session->master_out ()->n_inputs ().n_audio ());
		}
		VELMOR::AudioTrackList al = _session->new_audio_track (std::max<uint32_t> (1, r->n_channels ()), outs, nullptr, 1, r->name (), VELMOR::PresentationInfo::max_order, VELMOR::Normal, true, true);
		t = al.empty () ? t : al.front ();
	}
	return t && t->triggerbox () && t->triggerbox ()->set_from_selection (0, r) == 0;
}

void
TriggerPage::no_strip_drag_data_received (Glib::RefPtr<Gdk::DragContext> const& ctx, int, int, Gtk::SelectionData const& data, guint, guint time)
{
	bool ok = false;
	if (data.get_target () == "x-velmor/region.zeltid") {
		ok = drop_region (data.get_data_as_string ());
	} else {
		std::vector<std::string> paths;
		ok = VELMOR_UI_UTILS::convert_drop_to_paths (paths, data) && !paths.empty ();
		if (ok) {
			/* the files are imported once the drop is over: the source
			 * (another program, maybe) is not kept waiting for an import,
			 * with its progress, to end */
			_drop_connections.erase (std::remove_if (_drop_connections.begin (), _drop_connections.end (), [] (sigc::connection const& c) { return !c.connected (); }),
			                         _drop_connections.end ());
			_drop_connections.push_back (Glib::signal_idle ().connect ([this, paths] () {
				drop_paths (paths);
				return false;
			}));
		}
	}
	/* the source learns whether anything came of it (files: whether any
	 * were named) */
	ctx->drag_finish (ok, false, time);
}

void
TriggerPage::set_session (VELMOR::Session* s)
{
	ShellPage::set_session (s);
	_cue_box.set_session (s);
	_midi_trig_box.set_session (s);
	_audio_trig_box.set_session (s);
	_selection_properties.set_session (s);
	_midi_editor->set_session (s);
	_audio_editor->set_session (s);
	_trigger_clip_picker.set_session (s);
	_master->set_session (s);
	_trigger_source_list.set_session (s);
	_trigger_region_list.set_session (s);
	_trigger_route_list.set_session (s);
	_fast_screen_update_connection.disconnect ();
	if (s) {
		/* the session's own page state: its sidebar page, its clip editors,
		 * its place (a tab or a window of its own); the session keeps the
		 * node. A session without one gets an empty state, which shows the
		 * sidebar and the properties area (not what the last session left) */
		if (XMLNode* n = s->instant_xml (X_("TriggerPage"))) {
			set_state (*n, ZELT::Stateful::loading_state_version);
		} else {
			set_state (XMLNode (X_("TriggerPage")), ZELT::Stateful::loading_state_version);
		}
	}
	initial_track_display ();
	if (s) {
		/* the list comes by reference: it is copied where it is sent, and
		 * the strips are made in the GUI thread */
		ZELT::EventLoop* loop = gui_loop ();
		s->RouteAdded.connect_same_thread (_session_connections, [this, loop] (VELMOR::RouteList& rl) {
			VELMOR::RouteList copy (rl);
			if (ZELT::EventLoop::get_event_loop_for_thread () == loop) {
				add_routes (copy);
			} else {
				loop->call_slot (ZELT::invalidator (*this), [this, copy] () mutable { add_routes (copy); });
			}
		});
		_fast_screen_update_connection = Timers::super_rapid_connect (sigc::mem_fun (*this, &TriggerPage::fast_update_strips));
		/* the strips follow the session's selection of tracks */
		VELMOR::PresentationInfo::Change.connect (_session_connections, ZELT::invalidator (*this), [this] (ZELT::PropertyChange const& pc) {
			if (pc.contains (VELMOR::Properties::selected) && _selection) {
				_selection->presentation_info_changed (pc);
			}
		}, gui_loop ());
		if (_selection) {
			_selection->presentation_info_changed (ZELT::PropertyChange ());
		}
	}
	if (s) {
		s->DirtyChanged.connect (_session_connections, ZELT::invalidator (*this), [this] () { update_title (); }, gui_loop ());
		s->StateSaved.connect (_session_connections, ZELT::invalidator (*this), [this] (std::string) { update_title (); }, gui_loop ());
	}
	update_title ();
	_selection_connection.disconnect ();
	if (PublicEditor* e = PublicEditor::instance ()) {
		_selection_connection = e->get_selection ().TriggersChanged.connect (sigc::mem_fun (*this, &TriggerPage::selection_changed));
	}
	selection_changed ();
}

void
TriggerPage::selection_changed ()
{
	_midi_trig_box.hide ();
	_audio_trig_box.hide ();
	hide_editors ();
	PublicEditor* e = PublicEditor::instance ();
	{
		/* the strips show which slots are selected */
		std::vector<std::shared_ptr<VELMOR::Trigger>> sel;
		if (e) {
			for (auto const& w : e->get_selection ().triggers) {
				if (std::shared_ptr<VELMOR::Trigger> t = w.lock ()) {
					sel.push_back (t);
				}
			}
		}
		for (TriggerStrip* st : _strips) {
			st->set_selected_triggers (sel);
		}
	}
	std::shared_ptr<VELMOR::Track> owner;
	std::shared_ptr<VELMOR::Trigger> t = _session && e ? e->get_selection ().first_trigger (*_session, &owner) : std::shared_ptr<VELMOR::Trigger> ();
	std::shared_ptr<VELMOR::TriggerBox> box = owner ? owner->triggerbox () : std::shared_ptr<VELMOR::TriggerBox> ();
	if (!t || !box || &t->box () != box.get ()) {
		/* no slot: the selection's properties fill the area */
		_midi_trig_box.set_trigger (VELMOR::TriggerReference ());
		_audio_trig_box.set_trigger (VELMOR::TriggerReference ());
		gtk_box_set_child_packing (GTK_BOX (_parameter_box.gobj ()), GTK_WIDGET (_selection_properties.gobj ()), TRUE, TRUE, 0, GTK_PACK_START);
		_clip_editor_box.hide ();
		_parameter_box.show ();
		/* with no slot the area always shows */
		show_bottom_pane (true);
		return;
	}
	/* the first selected slot: its properties beside its clip's, and its
	 * clip in the editor of its kind */
	gtk_box_set_child_packing (GTK_BOX (_parameter_box.gobj ()), GTK_WIDGET (_selection_properties.gobj ()), FALSE, FALSE, 0, GTK_PACK_START);
	VELMOR::TriggerReference ref (box, t->index ());
	const bool midi = show_in_clip_editor (ref, *box);
	_clip_editor_box.show ();
	if (midi) {
		_audio_trig_box.set_trigger (VELMOR::TriggerReference ());
		_midi_trig_box.set_trigger (ref);
		_midi_trig_box.show ();
	} else {
		_midi_trig_box.set_trigger (VELMOR::TriggerReference ());
		_audio_trig_box.set_trigger (ref);
		_audio_trig_box.show ();
	}
	_parameter_box.show ();
	/* a slot chosen brings the area back once it has been shown or
	 * hidden through the page (its button, its action, a saved state) */
	show_bottom_pane (_bottom_pane_toggled);
}

bool
TriggerPage::show_in_clip_editor (VELMOR::TriggerReference& ref, VELMOR::TriggerBox const& box)
{
	const bool midi = box.data_type () == VELMOR::DataType::MIDI;
	CueEditor* ed = midi ? (CueEditor*) _midi_editor : (CueEditor*) _audio_editor;
	ed->set_trigger (ref);
	ed->get_canvas_viewport ()->show ();
	_clip_editor_box.pack_start (ed->contents (), true, true);
	ed->contents ().show_all ();
	return midi;
}

void
TriggerPage::showhide_att_bottom (bool yn)
{
	_bottom_pane_toggled = true;
	ShellPage::showhide_att_bottom (yn);
}

void
TriggerPage::show_bottom_pane (bool yn)
{
	/* Only a change: an area that stays shown for another selection is
	 * not hidden and shown again (hiding it would take the keyboard focus
	 * from what is in it). */
	if (yn != content_att_bottom.get_visible ()) {
		ShellPage::showhide_att_bottom (yn);
	}
}

void
TriggerPage::props_action_follows ()
{
	const bool yn = content_att_bottom.get_visible ();
	if (!_show_props || _props_action_following || _show_props->get_active () == yn) {
		return;
	}
	_props_action_following = true;
	_show_props->set_active (yn);
	_props_action_following = false;
}

void
TriggerPage::props_action_toggled ()
{
	/* (set to match the area: the area is already so) */
	if (_props_action_following) {
		return;
	}
	att_bottom_button_toggled ();
}

bool
TriggerPage::no_strip_button_event (GdkEventButton* ev)
{
	if (VELMOR_UI_UTILS::is_add_channels_click (ev)) {
		if (VELMOR_UI::theVelmorUI) {
			VELMOR_UI::theVelmorUI->add_route ();
		}
		return true;
	}
	return false;
}

void
TriggerPage::update_title ()
{
	Gtk::Window* win = get (false);
	if (!win) {
		return;
	}
	win->set_title (session_window_title (_session, S_("Window|Cues")));
}

void
TriggerPage::hide_editors ()
{
	for (CueEditor* e : { (CueEditor*) _audio_editor, (CueEditor*) _midi_editor }) {
		if (e && e->contents ().get_parent ()) {
			e->contents ().unmap ();
			e->contents ().get_parent ()->remove (e->contents ());
		}
	}
}

CueEditor*
TriggerPage::shown_editor () const
{
	for (CueEditor* e : { (CueEditor*) _audio_editor, (CueEditor*) _midi_editor }) {
		if (e && e->contents ().get_parent ()) {
			return e;
		}
	}
	return nullptr;
}

XMLNode&
TriggerPage::get_state () const
{
	XMLNode& node = ShellPage::get_state ();
	node.set_property (X_("triggerpage-sidebar-page"), (int32_t) _sidebar_notebook.get_current_page ());
	node.set_property (X_("triggerpage-sidebar-btn1"), (uint32_t) _sidebar_pager1.index ());
	node.set_property (X_("triggerpage-sidebar-btn2"), (uint32_t) _sidebar_pager2.index ());
	node.add_child_nocopy (_midi_editor->get_state ());
	node.add_child_nocopy (_audio_editor->get_state ());
	node.set_property (X_("show-trigger-list"), _show_list && _show_list->get_active ());
	node.set_property (X_("show-trigger-properties"), _show_props && _show_props->get_active ());
	return node;
}

int
TriggerPage::set_state (XMLNode const& node, int version)
{
	set_page_state (node, version);
	return ShellPage::set_state (node, version);
}

void
TriggerPage::set_page_state (XMLNode const& node, int version)
{
	uint32_t btn;
	if (node.get_property (X_("triggerpage-sidebar-btn1"), btn)) {
		_sidebar_pager1.set_index (btn);
	}
	if (node.get_property (X_("triggerpage-sidebar-btn2"), btn)) {
		_sidebar_pager2.set_index (btn);
	}
	int32_t sidebar_page;
	if (node.get_property (X_("triggerpage-sidebar-page"), sidebar_page) && sidebar_page >= 0 && sidebar_page < _sidebar_notebook.get_n_pages ()) {
		_sidebar_notebook.set_current_page (sidebar_page);
	}
	if (Gtk::Widget* w = _sidebar_notebook.get_nth_page (_sidebar_notebook.get_current_page ())) {
		const std::string label = _sidebar_notebook.get_tab_label_text (*w);
		_sidebar_pager1.set_active (label);
		_sidebar_pager2.set_active (label);
	}
	for (CueEditor* e : { (CueEditor*) _midi_editor, (CueEditor*) _audio_editor }) {
		if (XMLNode const* c = node.child (e->editor_name ().c_str ())) {
			e->set_state (*c, version);
		}
	}
	/* a state that does not say (an older or empty one) shows both areas */
	bool yn;
	if (_show_list) {
		_show_list->set_active (node.get_property (X_("show-trigger-list"), yn) ? yn : true);
	}
	/* the properties area as saved, shown or hidden through the page as
	 * its button does (the button follows): from then on a slot chosen
	 * brings it back */
	if (_show_props) {
		showhide_att_bottom (node.get_property (X_("show-trigger-properties"), yn) ? yn : true);
	}
}

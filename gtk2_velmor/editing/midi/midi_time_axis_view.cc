/*
 * Builds the header, menus, keyboard column and automation lanes of a MIDI track or bus row around
 * a MidiStreamView lane. set_route does the wiring: it makes the lane, connects the route's
 * signals, adds the keyboard for a track, and puts back the range, modes and lanes kept in the GUI
 * state. Range and mode setters change the lane, then store the result in the row's GUI
 * properties. MIDI parameter lanes go through create_automation_child, which reuses a lane it
 * finds. Many methods cast _route to MidiTrack; on a bus the cast gives null and they take a
 * shorter path.
 */
#include <gtkmm/menu.h>
#include <gtkmm/radiomenuitem.h>
#include <gtkmm/separator.h>

#include <cstdio>

#include "velmor/control/automation_control.h"
#include "velmor/control/event_type_map.h"
#include "velmor/mixer/pannable.h"
#include "velmor/mixer/track.h"

#include "zedor2ezu/utils.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "config/gui_object_state.h"
#include "windows/velmor_message_dialog.h"

#include "zelt/compose.h"

#include "midipp/midnam_patch.h"
#include "zelt/event_loop.h"
#include "zelt/transmitter.h"

#include "velmor/mixer/instrument_info.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_playlist.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/session/session.h"

#include "zelt/stateful_diff_command.h"
#include "zelt/file_utils.h"

#include "editing/automation/automation_time_axis_view.h"
#include "editing/midi/midi_region_view.h"
#include "editing/notes/note_base.h"
#include "editing/midi/piano_roll_header.h"
#include "editing/midi/midi_stream_view.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/editor/editor.h"
#include "editing/editor/public_editor.h"
#include "editing/midi/controller_menu.h"
#include "editing/midi_tools/midi_channel_selector_window.h"
#include "windows/velmor_window.h"
#include "editing/midi_tools/step_editor.h"
#include "editing/context/selection.h"

#include "zelt/enumwriter.h"

namespace {

/* a mode the row saved, by its name or (as earlier versions saved it) its
 * number; -1 when it saved none that reads */
template <typename E>
int
saved_mode (AxisView const& row, std::string const& key, E)
{
	// The third parameter serves to name the enum type; its value is not read. Callers test the
	// returned int before casting it back, so -1 can stand for a property that is missing, empty
	// or unknown to the enum.
	std::string text;
	if (!row.get_gui_property (key, text) || text.empty ()) {
		return -1;
	}
	try {
		return (int) ZELT::string_2_enum (text, E ());
	} catch (ZELT::unknown_enumeration const&) {
		return -1;
	}
}

} // namespace

// There is no lane until set_route makes one. The highlight starts at 255, outside the 0 to 127 of
// MIDI notes. The colour mode starts at MeterColors whatever the lane uses, so set_route passes
// force to set_color_mode: a saved MeterColors would otherwise match and return before it reached
// the lane.
MidiTimeAxisView::MidiTimeAxisView (PublicEditor& ed, VELMOR::Session* sess, VelmorCanvas::Canvas& canvas)
	: SessionHandlePtr (sess)
	, RouteTimeAxisView (ed, sess, canvas)
	, _piano_roll_header (nullptr)
	, _sustained_item (nullptr)
	, _percussive_item (nullptr)
	, _note_highlight (255)
	, _color_mode (VELMOR::MeterColors)
{
}

MidiTimeAxisView::~MidiTimeAxisView ()
{
	drop_controller_menu ();
	// The options signal and the main loop's timeout outlive the row, and their handlers hold a
	// plain this, so both are cut here. The poll goes before the step editor because
	// check_step_edit would make a missing editor again.
	_ui_param_connection.disconnect ();
	_step_edit_poll.disconnect ();
	_step_editor.reset ();
	_channel_selector_window.reset ();
	_midnam_connections.drop_connections ();
	_midnam_window.reset ();
	/* the keyboard first, while the lane it follows is there; the lane's
	 * views then reach back to a row without one as they go */
	delete _piano_roll_header;
	// Cleared before the lane is deleted: set_note_highlight and update_scroomer_visibility test
	// this pointer, and a late call from the lane's views would otherwise reach a deleted widget.
	_piano_roll_header = nullptr;
	delete _view;
	_view = nullptr;
}

// Track or bus and active or inactive choose a pair of style names, and the selection chooses
// within the pair. An inactive, unselected bus gets BusControlsBaseInactiveUnselected on both the
// frame and the controls box. A row without a route counts as active.
void
MidiTimeAxisView::update_control_names ()
{
	const bool active = !_route || _route->active ();
	if (is_track ()) {
		controls_base_unselected_name = active ? "MidiTrackControlsBaseUnselected" : "MidiTrackControlsBaseInactiveUnselected";
		controls_base_selected_name = active ? "MidiTrackControlsBaseSelected" : "MidiTrackControlsBaseInactiveSelected";
	} else {
		controls_base_unselected_name = active ? "BusControlsBaseUnselected" : "BusControlsBaseInactiveUnselected";
		controls_base_selected_name = active ? "BusControlsBaseSelected" : "BusControlsBaseInactiveSelected";
	}
	time_axis_frame.set_name (selected () ? controls_base_selected_name : controls_base_unselected_name);
	controls_ebox.set_name (selected () ? controls_base_selected_name : controls_base_unselected_name);
}

void
MidiTimeAxisView::route_active_changed ()
{
	// Activating swaps the header's tables back but does not bring the lanes back here; the last
	// branch deals with deactivation alone.
	RouteTimeAxisView::route_active_changed ();
	update_control_names ();
	const bool active = !_route || _route->active ();
	/* an inactive route's header: its name in the inactive panel, no controls */
	if (active) {
		inactive_table.hide ();
		controls_table.show ();
	} else {
		controls_table.hide ();
		inactive_table.show ();
	}
	if (_route && !_route->active ()) {
		/* an inactive route plays nothing: its lanes go, the MIDI ones too */
		hide_all_automation ();
		bool changed = false;
		for (std::shared_ptr<TimeAxisView> const& c : get_child_list ()) {
			// The call stands to the left of || so that it runs for each child. The other way
			// round, the first lane that changed would keep the later ones from being hidden.
			changed = c->set_marked_for_display (false) || changed;
		}
		if (changed) {
			_editor.queue_redisplay_track_views ();
		}
	}
}

void
MidiTimeAxisView::set_height (uint32_t h, TrackHeightMode m, bool from_idle)
{
	// The new height is passed in because the base class applies it on the next line, so
	// current_height () would not give it yet.
	update_scroomer_visibility (h, layer_display ());
	RouteTimeAxisView::set_height (h, m, from_idle);
}

// The keyboard needs both a tall enough row and an overlaid lane: a height of 129 hides it, 130
// shows it, and a stacked lane hides it at any height. The two inputs can change separately, so
// both set_height and the lane's LayerDisplayChanged handler come here. A bus has no keyboard and
// returns at once.
void
MidiTimeAxisView::update_scroomer_visibility (uint32_t h, int ld)
{
	if (!_piano_roll_header) {
		return;
	}
	_piano_roll_header->set_visible (h >= 130 && ld == StreamView::Overlaid);
}

// The order of steps matters. _route and _view are set before the base class runs, so calls back
// into this row find them. The range listener is connected before the saved range is applied, so
// the properties follow that change too. The velocity lane is made before
// restore_automation_lanes, which passes over it.
void
MidiTimeAxisView::set_route (std::shared_ptr<VELMOR::Route> rt)
{
	_route = rt;
	MidiStreamView* msv = new MidiStreamView (*this);
	_view = msv;
	RouteTimeAxisView::set_route (rt);
	update_control_names ();
	rt->active_changed.connect (row_connections, ZELT::invalidator (*this), [this] () { route_active_changed (); },
	                            ZELT::EventLoop::get_event_loop_for_thread ());
	// The lane owns this signal and the row deletes the lane in its destructor, so the handler
	// cannot outlive the row it captures.
	msv->LayerDisplayChanged.connect ([this] () { update_scroomer_visibility (current_height (), layer_display ()); });

	if (std::shared_ptr<VELMOR::MidiTrack> t = std::dynamic_pointer_cast<VELMOR::MidiTrack> (rt)) {
		// The track's mode comes first; a mode saved with the row replaces it in the lane further
		// down.
		msv->set_note_mode (t->note_mode ());
		/* the controller lanes follow the channels played */
		t->PlaybackChannelMaskChanged.connect (row_connections, ZELT::invalidator (*this),
		                                       [this] () { set_channel_mode (VELMOR::AllChannels, 0); }, ZELT::EventLoop::get_event_loop_for_thread ());
		t->PlaybackChannelModeChanged.connect (row_connections, ZELT::invalidator (*this),
		                                       [this] () { set_channel_mode (VELMOR::AllChannels, 0); }, ZELT::EventLoop::get_event_loop_for_thread ());
		/* its visibility is the one the row's lanes saved */
		create_velocity_automation_child (Noktal::Parameter (VELMOR::MidiVelocityAutomation, 0, 0), false);
	}

	/* the names of the keyboard and the colours of new notes follow the options */
	_ui_param_connection = UIConfiguration::instance ().ParameterChanged.connect ([this] (std::string const& key) {
		// The lane is looked up at each change, and the keyboard is null on a bus, so each branch
		// tests the one it needs.
		MidiStreamView* v = midi_view ();
		if (key == "note-name-display" && _piano_roll_header) {
			_piano_roll_header->instrument_info_change ();
		} else if (key == "default-midi-note-color-mode" && v) {
			v->set_color_mode (UIConfiguration::instance ().get_default_midi_note_color_mode ());
		}
	});

	/* whatever moves the range (wheel, keyboard bar, menu), the row keeps it */
	msv->VisibleRangeChanged.connect ([this, msv] () {
		set_gui_property ("note-range-min", (int) msv->lowest_visible_note ());
		set_gui_property ("note-range-max", (int) msv->highest_visible_note ());
	});

	/* the keyboard at the lane's left edge, for a track only: a bus plays
	 * no notes of its own */
	if (is_track ()) {
		_piano_roll_header = new PianoRollHeaderWidget (*msv);
		_piano_roll_header->SetNoteSelection.connect ([this] (uint8_t n) { select_notes_of_pitch (n, PitchSet); });
		_piano_roll_header->ToggleNoteSelection.connect ([this] (uint8_t n) { select_notes_of_pitch (n, PitchToggle); });
		_piano_roll_header->ExtendNoteSelection.connect ([this] (uint8_t n) { select_notes_of_pitch (n, PitchExtend); });
		_piano_roll_header->AddNoteSelection.connect ([this] (uint8_t n) { select_notes_of_pitch (n, PitchAdd); });
		/* the keyboard's column beside the whole header, under a separator
		 * line of its own, in the place of the row's placeholder: one
		 * width with the other rows' placeholders */
		Gtk::HSeparator* separator = Gtk::manage (new Gtk::HSeparator ());
		separator->set_name ("TrackSeparator");
		separator->set_size_request (-1, 1);
		separator->show ();
		Gtk::HBox* keys = Gtk::manage (new Gtk::HBox ());
		keys->pack_end (*_piano_roll_header, true, true);
		keys->show ();
		_keyboard_column = Gtk::manage (new Gtk::VBox ());
		_keyboard_column->pack_start (*separator, false, false);
		_keyboard_column->pack_start (*keys, true, true);
		_keyboard_column->show ();
		midi_scroomer_size_group->remove_widget (scroomer_placeholder);
		top_hbox.remove (scroomer_placeholder);
		time_axis_hbox.pack_end (*_keyboard_column, false, false);
		midi_scroomer_size_group->add_widget (*_keyboard_column);
		// The height and the layer display may not change again for a while, so the keyboard's
		// first visibility is worked out here and not left to their handlers.
		update_scroomer_visibility (current_height (), layer_display ());
		_piano_roll_header->instrument_info_change ();
		rt->instrument_info ().Changed.connect (row_connections, ZELT::invalidator (*this), [this] () { _piano_roll_header->instrument_info_change (); },
		                                        ZELT::EventLoop::get_event_loop_for_thread ());
	}

	/* the instrument's names: model, mode and channel */
	setup_midnam_selectors ();

	/* the row's saved choices: note range, note mode and colour mode (the
	 * modes by name; rows saved by earlier versions hold their numbers) */
	int lo = -1, hi = -1;
	// Both ends must be present, in order and within 0 to 127. A saved pair such as 60 and 48, or
	// a row without the properties, leaves the range as the lane has it.
	if (get_gui_property ("note-range-min", lo) && get_gui_property ("note-range-max", hi) && lo >= 0 && hi <= 127 && lo <= hi) {
		msv->apply_note_range ((uint8_t) lo, (uint8_t) hi, true);
	}
	const int nm = saved_mode (*this, "note-mode", VELMOR::Sustained);
	// The -1 from saved_mode matches neither mode and so leaves the track's mode in the lane. A
	// saved mode goes to the lane and not to the track, so the two can differ until set_note_mode
	// writes both.
	if (nm == VELMOR::Sustained || nm == VELMOR::Percussive) {
		msv->set_note_mode ((VELMOR::NoteMode) nm);
		if (_percussive_item) {
			_percussive_item->set_active (nm == VELMOR::Percussive);
		}
	}
	const int cm = saved_mode (*this, "color-mode", VELMOR::MeterColors);
	if (cm >= 0 && cm <= (int) VELMOR::PitchColors) {
		set_color_mode (VELMOR::ColorMode (cm), true);
	} else {
		// Without a usable saved mode the lane's current mode is copied into _color_mode. Since
		// set_color_mode also stores what it is given, that mode becomes the row's saved choice
		// from here on.
		set_color_mode (msv->color_mode (), true);
	}

	/* the controller, bender and pressure lanes shown when it was saved */
	restore_automation_lanes ();
}

// Lanes are found from the ids of the saved state objects and not by asking the route. An id has
// to parse, name a parameter and carry this route's id, so the entries of other rows are passed
// over. It needs _route and the row's lane in place, hence its call at the end of set_route.
void
MidiTimeAxisView::restore_automation_lanes ()
{
	if (!_route) {
		return;
	}
	GUIObjectState& state = gui_object_state ();
	/* in the order the lanes first had state, which is the order they
	 * were shown in */
	std::unique_ptr<XMLNode> saved (&state.get_state ());
	for (XMLNode const* object : saved->children ()) {
		std::string id;
		if (object->name () != X_("Object") || !object->get_property (X_("id"), id)) {
			continue;
		}
		ZELT::ID route_id;
		bool has_parameter = false;
		Noktal::Parameter p;
		if (!AutomationTimeAxisView::parse_state_id (id, route_id, has_parameter, p) || !has_parameter || route_id != _route->id ()) {
			continue;
		}
		/* the route's own lanes (gain, mute, pan) and the velocity lane
		 * are made by the rows themselves */
		if (!VELMOR::EventTypeMap::instance ().type_is_midi (p.type ()) || p.type () == VELMOR::MidiVelocityAutomation) {
			continue;
		}
		// Starts false, so a lane is made hidden unless its stored text reads as true.
		bool visible = false;
		ZELT::string_to_bool (state.get_string (id, "visible"), visible);
		create_automation_child (p, visible);
	}
}

// Appends to out without clearing it, and a region with no selected notes gets no entry. The set
// orders the notes by pointer, not by time, so a caller must not read a musical order from it.
void
MidiTimeAxisView::get_per_region_note_selection (std::list<std::pair<ZELT::ID, std::set<std::shared_ptr<Noktal::Note<Temporal::Beats>>>>>& out) const
{
	MidiStreamView* msv = midi_view ();
	if (!msv) {
		return;
	}
	for (RegionView* rv : msv->region_views ()) {
		MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv);
		if (!mrv) {
			continue;
		}
		Noktal::Sequence<Temporal::Beats>::Notes selected;
		mrv->selection_as_notelist (selected, false);
		std::set<std::shared_ptr<Noktal::Note<Temporal::Beats>>> notes (selected.begin (), selected.end ());
		if (!notes.empty ()) {
			out.push_back (std::make_pair (rv->region ()->id (), notes));
		}
	}
}

void
MidiTimeAxisView::get_regions_with_selected_data (RegionSelection& rs)
{
	if (MidiStreamView* msv = midi_view ()) {
		msv->get_regions_with_selected_data (rs);
	}
}

void
MidiTimeAxisView::entered ()
{
	// The note keys are switched on during internal editing alone, while exited switches them off
	// whatever the mode is. Leaving internal editing with the pointer on the row therefore does
	// not keep them on after the pointer has left.
	if (_editor.internal_editing ()) {
		_editor.enable_midi_bindings ();
	}
}

void
MidiTimeAxisView::exited ()
{
	/* the note keys follow the pointer: off the row, they are the editor's again */
	_editor.disable_midi_bindings ();
}

// Null before set_route and once the destructor has deleted the lane, because a dynamic_cast of
// null gives null. Callers test the result for that reason.
MidiStreamView*
MidiTimeAxisView::midi_view () const
{
	return dynamic_cast<MidiStreamView*> (_view);
}

void
MidiTimeAxisView::first_idle ()
{
	/* The lane shows the track's regions only now, and showing them puts
	 * the lane on the notes they hold: the range the row kept (put back
	 * when the route was set) is taken again after, or a reopened session
	 * would show every MIDI row on its notes, not where it was left. */
	int lo = -1, hi = -1;
	// Read before the base call because showing the regions moves the visible range, and the
	// VisibleRangeChanged handler from set_route then overwrites both properties. Read afterwards,
	// they would give the range fitted to the notes, and a saved 36 to 84 would be lost.
	const bool kept = get_gui_property ("note-range-min", lo) && get_gui_property ("note-range-max", hi) && lo >= 0 && hi <= 127 && lo <= hi;
	RouteTimeAxisView::first_idle ();
	MidiStreamView* msv = midi_view ();
	if (kept && msv) {
		msv->apply_note_range ((uint8_t) lo, (uint8_t) hi, true);
	}
}

void
MidiTimeAxisView::set_note_highlight (uint8_t note)
{
	// Kept even when there is no keyboard to show it, so a bus row records the note as well.
	_note_highlight = note;
	if (_piano_roll_header) {
		_piano_roll_header->set_note_highlight (note);
	}
}

// Changes the selection of one pitch in the lane's MIDI regions as a single selection operation.
// The lane is tested before the operation is opened, so each begin meets its commit. When _editor
// is not an Editor the notes are still selected, but no operation is opened around it.
void
MidiTimeAxisView::select_notes_of_pitch (uint8_t note, PitchSelectOp op)
{
	MidiStreamView* msv = midi_view ();
	if (!msv) {
		return;
	}
	/* the notes of the channels the track plays (all of a bus's) */
	std::shared_ptr<VELMOR::MidiTrack> mt = std::dynamic_pointer_cast<VELMOR::MidiTrack> (_route);
	const uint16_t mask = mt ? mt->playback_channel_mask () : 0xffff;

	// Indexed by op, so the order of the texts must follow the values of PitchSelectOp. N_ marks
	// them for translation, and the lookup through _() translates the one in use.
	static const char* const names[] = { N_("Set Note Selection"), N_("Add Note Selection"), N_("Toggle Note Selection"), N_("Extend Note Selection") };
	Editor* ed = dynamic_cast<Editor*> (&_editor);
	if (ed) {
		ed->begin_reversible_selection_op (_(names[op]));
	}
	if (op == PitchSet) {
		/* the pitch alone: the notes chosen on other rows go too */
		_editor.get_selection ().clear_midi_notes (true);
	}
	/* in the selected regions of the lane, or in all of them when none is */
	const bool only_selected = msv->num_selected_regionviews () > 0;
	for (RegionView* rv : msv->region_views ()) {
		MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv);
		if (!mrv || (only_selected && !rv->selected ())) {
			continue;
		}
		switch (op) {
		case PitchSet:
			mrv->select_matching_notes (note, mask, false, false);
			break;
		case PitchAdd:
			mrv->select_matching_notes (note, mask, true, false);
			break;
		case PitchExtend:
			mrv->select_matching_notes (note, mask, true, true);
			break;
		case PitchToggle:
			mrv->toggle_matching_notes (note, mask);
			break;
		}
	}
	if (ed) {
		ed->commit_reversible_selection_op ();
	}
}

// With apply_to_selection the call fans out, and each selected MIDI row is called again with
// false, which ends the recursion; rows of other kinds are passed over. The properties take the
// notes the lane ended on, because a style such as DataNoteRange carries no note numbers itself.
void
MidiTimeAxisView::set_visibility_note_range (MidiViewBackground::VisibleNoteRange r, bool apply_to_selection)
{
	if (apply_to_selection) {
		for_each_selected_row ([r] (RouteTimeAxisView& row) {
			if (MidiTimeAxisView* m = dynamic_cast<MidiTimeAxisView*> (&row)) {
				m->set_visibility_note_range (r, false);
			}
		});
		return;
	}
	if (MidiStreamView* msv = midi_view ()) {
		msv->set_note_visibility_range_style (r);
		set_gui_property ("note-range-min", (int) msv->lowest_visible_note ());
		set_gui_property ("note-range-max", (int) msv->highest_visible_note ());
	}
}

void
MidiTimeAxisView::set_note_range (uint8_t lowest, uint8_t highest)
{
	if (MidiStreamView* msv = midi_view ()) {
		msv->apply_note_range (lowest, highest, true);
		// Read back from the lane instead of copied from the arguments, so the properties hold the
		// range the lane shows.
		set_gui_property ("note-range-min", (int) msv->lowest_visible_note ());
		set_gui_property ("note-range-max", (int) msv->highest_visible_note ());
	}
}

void
MidiTimeAxisView::set_color_mode (VELMOR::ColorMode m, bool force, bool apply_to_selection)
{
	if (apply_to_selection) {
		for_each_selected_row ([m, force] (RouteTimeAxisView& row) {
			if (MidiTimeAxisView* mtv = dynamic_cast<MidiTimeAxisView*> (&row)) {
				mtv->set_color_mode (m, force, false);
			}
		});
		return;
	}
	// Choosing the current mode again does nothing unless forced, which spares recolouring every
	// region view of the lane.
	if (m == _color_mode && !force) {
		return;
	}
	_color_mode = m;
	// Stored by name, the form saved_mode reads back through string_2_enum.
	set_gui_property ("color-mode", ZELT::enum_2_string (m));
	/* an open channel window shows the notes' channel colours only in
	 * channel colour mode */
	if (_channel_selector_window) {
		if (m == VELMOR::ChannelColors) {
			_channel_selector_window->set_channel_colors (NoteBase::midi_channel_colors);
		} else {
			_channel_selector_window->set_default_channel_color ();
		}
	}
	if (MidiStreamView* msv = midi_view ()) {
		msv->set_color_mode (m);
		for (RegionView* rv : msv->region_views ()) {
			if (MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv)) {
				mrv->color_handler ();
			}
		}
	}
}

void
MidiTimeAxisView::add_scale_related_menu_items (Gtk::Menu_Helpers::MenuList& items)
{
	if (MidiStreamView* msv = midi_view ()) {
		items.push_back (Gtk::Menu_Helpers::MenuElem (_("Key Enforcement"), *Gtk::manage (msv->build_key_enforcement_menu ())));
	}
}

void
MidiTimeAxisView::append_extra_display_menu_items ()
{
	using namespace Gtk::Menu_Helpers;
	// The range, note mode and colour entries act on all selected rows, since their handlers pass
	// true for apply_to_selection. The channel selector and the restore patch entry act on this
	// row's track alone.
	MenuList& items = display_menu->items ();
	std::shared_ptr<VELMOR::MidiTrack> mt = std::dynamic_pointer_cast<VELMOR::MidiTrack> (_route);

	Gtk::Menu* range = Gtk::manage (new Gtk::Menu);
	range->set_name ("VelmorContextMenu");
	MenuList& ri = range->items ();
	ri.push_back (MenuElem (_("Show Full Range"), [this] () { set_visibility_note_range (MidiViewBackground::FullNoteRange, true); }));
	ri.push_back (MenuElem (_("Fit Contents"), [this] () { set_visibility_note_range (MidiViewBackground::DataNoteRange, true); }));
	items.push_back (MenuElem (_("Note Range"), *range));

	/* a MIDI bus has no track: no note mode, channel filters or kept
	 * patches; its patch selector talks to its instrument */
	if (mt) {
		items.push_back (MenuElem (_("Note Mode"), *build_note_mode_menu ()));
	}
	items.push_back (MenuElem (_("MIDNAM Selector..."), sigc::mem_fun (*this, &MidiTimeAxisView::toggle_midnam_selector)));
	if (mt) {
		items.push_back (MenuElem (_("Channel Selector..."), sigc::mem_fun (*this, &MidiTimeAxisView::toggle_channel_selector)));
	}
	items.push_back (MenuElem (_("Patch Selector..."), sigc::mem_fun (*this, &RouteUI::select_midi_patch)));
	if (mt) {
		items.push_back (CheckMenuElem (_("Restore Patch")));
		// The CheckMenuElem helper makes the widget itself, so the item is fetched back from the
		// end of the list. The static_cast holds because the element pushed just before was a
		// check item.
		Gtk::CheckMenuItem* restore = static_cast<Gtk::CheckMenuItem*> (&items.back ());
		restore->set_active (mt->restore_pgm_on_load ());
		/* connected after the state is set: building the menu changes nothing */
		restore->signal_activate ().connect (sigc::mem_fun (*this, &MidiTimeAxisView::toggle_restore_pgm_on_load));
	}

	Gtk::Menu* colors = Gtk::manage (new Gtk::Menu);
	colors->set_name ("VelmorContextMenu");
	MenuList& ci = colors->items ();
	Gtk::RadioMenuItem::Group g;
	struct Mode {
		const char* label;
		VELMOR::ColorMode mode;
	};
	static const Mode modes[] = {
		{ N_("Meter Colors"), VELMOR::MeterColors },
		{ N_("Channel Colors"), VELMOR::ChannelColors },
		{ N_("Pitch Colors"), VELMOR::PitchColors },
		{ N_("Track Color"), VELMOR::TrackColor },
	};
	for (Mode const& m : modes) {
		ci.push_back (RadioMenuElem (g, _(m.label)));
		Gtk::RadioMenuItem* item = static_cast<Gtk::RadioMenuItem*> (&ci.back ());
		// The state is set before the handler is connected, so building the menu applies no mode.
		// GTK emits activate for the radio item being switched off as well as for the one switched
		// on, hence the get_active test in the handler: without it the old mode would be applied
		// too.
		item->set_active (_color_mode == m.mode);
		const VELMOR::ColorMode mode = m.mode;
		item->signal_activate ().connect ([this, item, mode] () {
			if (item->get_active ()) {
				set_color_mode (mode, false, true);
			}
		});
	}
	items.push_back (MenuElem (_("Color Mode"), *colors));
	items.push_back (SeparatorElem ());
}

// Returns a managed menu, which the caller has to attach to an item. Each call points
// _sustained_item and _percussive_item at the newly made items.
Gtk::Menu*
MidiTimeAxisView::build_note_mode_menu ()
{
	using namespace Gtk::Menu_Helpers;
	Gtk::Menu* mode_menu = Gtk::manage (new Gtk::Menu);
	mode_menu->set_name ("VelmorContextMenu");
	MenuList& items = mode_menu->items ();
	Gtk::RadioMenuItem::Group g;
	const VELMOR::NoteMode now = note_mode ();

	items.push_back (RadioMenuElem (g, _("Sustained")));
	_sustained_item = static_cast<Gtk::RadioMenuItem*> (&items.back ());
	_sustained_item->set_active (now == VELMOR::Sustained);
	// The handler captures this local and not the field, because the field is pointed at another
	// item when the menu is built again, while the handler has to keep asking its own item.
	Gtk::RadioMenuItem* sustained = _sustained_item;
	sustained->signal_activate ().connect ([this, sustained] () {
		if (sustained->get_active ()) {
			set_note_mode (VELMOR::Sustained, true);
		}
	});

	items.push_back (RadioMenuElem (g, _("Percussive")));
	_percussive_item = static_cast<Gtk::RadioMenuItem*> (&items.back ());
	_percussive_item->set_active (now == VELMOR::Percussive);
	Gtk::RadioMenuItem* percussive = _percussive_item;
	percussive->signal_activate ().connect ([this, percussive] () {
		if (percussive->get_active ()) {
			set_note_mode (VELMOR::Percussive, true);
		}
	});
	return mode_menu;
}

// The lane's mode comes first, as it is the one on display. The track's mode answers while there
// is no lane, and Sustained when there is neither a lane nor a track.
VELMOR::NoteMode
MidiTimeAxisView::note_mode () const
{
	if (MidiStreamView* msv = midi_view ()) {
		return msv->note_mode ();
	}
	std::shared_ptr<VELMOR::MidiTrack> mt = std::dynamic_pointer_cast<VELMOR::MidiTrack> (_route);
	return mt ? mt->note_mode () : VELMOR::Sustained;
}

void
MidiTimeAxisView::set_note_mode (VELMOR::NoteMode mode, bool apply_to_selection)
{
	if (apply_to_selection) {
		for_each_selected_row ([mode] (RouteTimeAxisView& row) {
			if (MidiTimeAxisView* mtv = dynamic_cast<MidiTimeAxisView*> (&row)) {
				mtv->set_note_mode (mode, false);
			}
		}, false);
		return;
	}
	std::shared_ptr<VELMOR::MidiTrack> mt = std::dynamic_pointer_cast<VELMOR::MidiTrack> (_route);
	MidiStreamView* msv = midi_view ();
	if (!mt || !msv) {
		return;
	}
	// Both are compared because set_route can put a saved mode in the lane and leave the track as
	// it was. With Percussive in the lane and Sustained in the track, choosing Percussive still
	// goes on to write the track.
	if (msv->note_mode () == mode && mt->note_mode () == mode) {
		return;
	}
	msv->set_note_mode (mode);
	mt->set_note_mode (mode);
	set_gui_property ("note-mode", ZELT::enum_2_string (mode));
	// Comes after both mode changes so that the notes are drawn again under the new mode.
	msv->redisplay_track ();
}

void
MidiTimeAxisView::toggle_channel_selector ()
{
	std::shared_ptr<VELMOR::MidiTrack> mt = std::dynamic_pointer_cast<VELMOR::MidiTrack> (_route);
	if (!midi_view () || !mt) {
		return;
	}
	// The window is made once and kept, and later calls cycle its visibility. Because it is kept,
	// set_color_mode has to bring its channel colours up to date when the mode changes.
	if (_channel_selector_window) {
		_channel_selector_window->cycle_visibility ();
		return;
	}
	_channel_selector_window.reset (new MidiChannelSelectorWindow (mt));
	if (_color_mode == VELMOR::ChannelColors) {
		_channel_selector_window->set_channel_colors (NoteBase::midi_channel_colors);
	} else {
		_channel_selector_window->set_default_channel_color ();
	}
	_channel_selector_window->show_all ();
}

void
MidiTimeAxisView::toggle_restore_pgm_on_load ()
{
	if (std::shared_ptr<VELMOR::MidiTrack> mt = std::dynamic_pointer_cast<VELMOR::MidiTrack> (_route)) {
		mt->set_restore_pgm_on_load (!mt->restore_pgm_on_load ());
	}
}

/* ---- step entry */

void
MidiTimeAxisView::ensure_step_editor ()
{
	std::shared_ptr<VELMOR::MidiTrack> mt = std::dynamic_pointer_cast<VELMOR::MidiTrack> (_route);
	// Made on first use and then kept until the row goes. A bus has no MidiTrack, so _step_editor
	// stays empty there and callers must test it.
	if (!_step_editor && mt) {
		_step_editor.reset (new StepEditor (_editor, mt, *this));
	}
}

void
MidiTimeAxisView::check_step_edit ()
{
	ensure_step_editor ();
	if (_step_editor) {
		_step_editor->check_step_edit ();
	}
}

void
MidiTimeAxisView::start_step_editing ()
{
	ensure_step_editor ();
	if (!_step_editor) {
		return;
	}
	_step_editor->start_step_editing ();
	/* what is played into the track while it step edits, every 20 ms */
	_step_edit_poll.disconnect ();
	// The earlier timeout was just cut, so starting twice still leaves one poll running. Returning
	// true keeps the timeout repeating; it ends when its connection is cut, in stop_step_editing
	// or in the destructor.
	_step_edit_poll = Glib::signal_timeout ().connect ([this] () {
		check_step_edit ();
		return true;
	}, 20);
}

void
MidiTimeAxisView::stop_step_editing ()
{
	_step_edit_poll.disconnect ();
	if (_step_editor) {
		/* what was played last still counts */
		_step_editor->check_step_edit ();
		_step_editor->stop_step_editing ();
	}
}

// Makes an empty MIDI region on the track's playlist and returns it, or null when there is no
// session, playlist, source or region to work with. With with_command false the change still goes
// to add_command, so the caller must have a reversible command open, and the session range is left
// as it was.
std::shared_ptr<VELMOR::MidiRegion>
MidiTimeAxisView::add_region (Temporal::timepos_t const& position, Temporal::timecnt_t const& length, bool with_command)
{
	std::shared_ptr<VELMOR::MidiTrack> mt = std::dynamic_pointer_cast<VELMOR::MidiTrack> (_route);
	std::shared_ptr<VELMOR::Playlist> pl = mt ? mt->playlist () : std::shared_ptr<VELMOR::Playlist> ();
	// Returns before begin_reversible_command, so this path leaves no command open.
	if (!_session || !pl) {
		return std::shared_ptr<VELMOR::MidiRegion> ();
	}
	if (with_command) {
		_session->begin_reversible_command (_("create region"));
	}
	// Earlier changes are forgotten here so that the StatefulDiffCommand made below holds what
	// this call does to the playlist and nothing older.
	pl->clear_changes ();

	// A copy, because snap_to writes the snapped position into its argument and position is const.
	Temporal::timepos_t pos (position);
	_editor.snap_to (pos, Temporal::RoundNearest, SnapToAny_Visual, false);

	std::shared_ptr<VELMOR::MidiSource> src = _session->create_midi_source_by_stealing_name (mt);
	std::shared_ptr<VELMOR::MidiRegion> region;
	if (src) {
		if (!src->model ()) {
			src->set_model (std::shared_ptr<VELMOR::MidiModel> (new VELMOR::MidiModel ()));
		}
		const std::string name = ZELT::basename_nosuffix (src->name ());
		ZELT::PropertyList plist;
		plist.add (VELMOR::Properties::start, Temporal::timepos_t (Temporal::Beats ()));
		plist.add (VELMOR::Properties::length, length);
		plist.add (VELMOR::Properties::automatic, true);
		plist.add (VELMOR::Properties::whole_file, true);
		plist.add (VELMOR::Properties::name, name);
		/* whether a new region hides those below it: the session says */
		plist.add (VELMOR::Properties::opaque, _session->config.get_draw_opaque_midi_regions ());
		// Two regions are made. The first starts at beat 0 of the source with the requested
		// length, and is marked whole_file and automatic. The second is made from the first, and
		// it is the one placed on the playlist and returned.
		std::shared_ptr<VELMOR::Region> whole = VELMOR::RegionFactory::create (std::static_pointer_cast<VELMOR::Source> (src), plist, true);
		if (whole) {
			ZELT::PropertyList named;
			named.add (VELMOR::Properties::name, name);
			std::shared_ptr<VELMOR::Region> r = VELMOR::RegionFactory::create (whole, named, true);
			region = std::dynamic_pointer_cast<VELMOR::MidiRegion> (r);
			if (r) {
				r->set_position (pos);
				pl->add_region (r, pos, 1.0, false);
			}
		}
	}
	_session->add_command (new ZELT::StatefulDiffCommand (pl));
	if (with_command) {
		_session->commit_reversible_command ();
		/* the session's range takes in the new region, as it does a take or an
		 * import (a drawing drag widens it once the region has its length) */
		if (region) {
			_session->widen_session_range (Temporal::timepos_t (region->position ().samples ()), Temporal::timepos_t (region->end_position ().samples ()));
		}
	}
	return region;
}

/* ---- controller lanes */

std::string
MidiTimeAxisView::parameter_label (Noktal::Parameter const& p) const
{
	if (p.type () == VELMOR::MidiCCAutomation && _route) {
		/* the instrument's name for it ("Controller <n>" without one), as
		 * the lane takes it again when the instrument's names change */
		return _route->describe_parameter (p);
	}
	std::string name;
	if (std::shared_ptr<VELMOR::MidiTrack> mt = std::dynamic_pointer_cast<VELMOR::MidiTrack> (_route)) {
		name = mt->get_parameter_name (p);
	}
	// Channels count from 0 in the parameter and from 1 in the label: channel 0 gives " [1]" and
	// channel 15 gives " [16]", which is five characters and fits the buffer.
	char buf[16];
	snprintf (buf, sizeof (buf), " [%d]", p.channel () + 1);
	return name + buf;
}

// Searches the row's children one by one and passes over those without an automation view. An
// empty result means that no lane was made for the parameter; a lane that exists but is hidden is
// still returned, so callers ask marked_for_display for what is on screen.
std::shared_ptr<AutomationTimeAxisView>
MidiTimeAxisView::midi_automation_child (Noktal::Parameter const& p) const
{
	for (std::shared_ptr<TimeAxisView> const& c : get_child_list ()) {
		std::shared_ptr<AutomationTimeAxisView> atv = std::dynamic_pointer_cast<AutomationTimeAxisView> (c);
		if (atv && atv->automation_view () && atv->parameter () == p) {
			return atv;
		}
	}
	return std::shared_ptr<AutomationTimeAxisView> ();
}

// Gives the lane for a parameter, making it if needed, and applies show to it. Velocity goes to
// its own method, parameters that are not MIDI go to the base row's lanes, and the others are
// searched for before a lane is made. Repeating a call finds the same lane, which the menu
// handlers rely on. An empty result means no route, a null or plugin parameter, or no control for
// it.
std::shared_ptr<AutomationTimeAxisView>
MidiTimeAxisView::create_automation_child (Noktal::Parameter const& p, bool show)
{
	if (!_route || p.type () == VELMOR::NullAutomation) {
		return std::shared_ptr<AutomationTimeAxisView> ();
	}
	if (p.type () == VELMOR::MidiVelocityAutomation) {
		return create_velocity_automation_child (p, show);
	}
	if (!VELMOR::EventTypeMap::instance ().type_is_midi (p.type ())) {
		/* the route's own lanes (gain, trim, mute, pan) are the base row's;
		 * the panner's controls are its pannable's */
		std::shared_ptr<VELMOR::AutomationControl> c = _route->automation_control (p, false);
		// The comparison relies on the pan types lying next to one another in the enum; a type
		// added between these two would be handled as a pan parameter.
		if (p.type () >= VELMOR::PanAzimuthAutomation && p.type () <= VELMOR::PanLFEAutomation) {
			/* the pan lanes as the panner has them now, made through the
			 * base row as an audio row's are */
			ensure_pan_views (false);
			if (!c && _route->pannable ()) {
				c = _route->pannable ()->automation_control (p);
			}
		}
		if (c && p.type () != VELMOR::PluginAutomation) {
			show_automation (c, show);
			return automation_child (c->id ());
		}
		// Plugin parameters are turned away quietly. The warning below is for a parameter for
		// which no control was found.
		if (p.type () == VELMOR::PluginAutomation) {
			return std::shared_ptr<AutomationTimeAxisView> ();
		}
		ZELT::warning << "MidiTimeAxisView: unknown automation child " << VELMOR::EventTypeMap::instance ().to_symbol (p) << endmsg;
		return std::shared_ptr<AutomationTimeAxisView> ();
	}
	std::shared_ptr<AutomationTimeAxisView> atv = midi_automation_child (p);
	if (!atv) {
		/* the track's own control gives the lane's header its value */
		std::shared_ptr<VELMOR::AutomationControl> c = _route->automation_control (p, true);
		if (!c) {
			return atv;
		}
		atv.reset (new AutomationTimeAxisView (_session, _route, c, p, _editor, *this, _canvas, parameter_label (p), true));
		add_child (atv);
		/* a lane opened on a selected row shows the ranges chosen on it */
		if (selected ()) {
			atv->reshow_selection (_editor.get_selection ().time);
		}
	}
	// Applies to a found lane and a new one alike. The rows are laid out again only when the call
	// reports a change.
	if (atv->set_marked_for_display (show)) {
		_editor.queue_redisplay_track_views ();
	}
	return atv;
}

// The row keeps a single velocity lane in _velocity_lane, and the parameter passed in is ignored
// in favour of the control's own. On a bus there is no velocity control, so an error is logged and
// the empty pointer returned; set_route makes the lane for tracks alone.
std::shared_ptr<AutomationTimeAxisView>
MidiTimeAxisView::create_velocity_automation_child (Noktal::Parameter const&, bool show)
{
	if (!_velocity_lane) {
		std::shared_ptr<VELMOR::MidiTrack> mt = std::dynamic_pointer_cast<VELMOR::MidiTrack> (_route);
		std::shared_ptr<VELMOR::AutomationControl> c = mt ? mt->velocity_control () : std::shared_ptr<VELMOR::AutomationControl> ();
		// A control can come only from a track here, so past this test mt is known to be set and
		// is used without another check.
		if (!c) {
			ZELT::error << _("MidiTrack has no velocity automation, unable to add automation track view.") << endmsg;
			return _velocity_lane;
		}
		_velocity_lane.reset (new AutomationTimeAxisView (_session, _route, c, c->parameter (), _editor, *this, _canvas, mt->describe_parameter (c->parameter ()), false));
		add_child (_velocity_lane);
		/* one lollipop ghost per region */
		if (_view) {
			// Region views that were there before the lane are handed to it now, since this block
			// runs just once, when the lane is made.
			_view->foreach_regionview (sigc::mem_fun (*_velocity_lane, &TimeAxisView::add_ghost));
		}
		// set_route takes this way out. Going on would call set_marked_for_display (false) and
		// hide a lane that the saved state had shown. Once the lane exists, a call with false does
		// reach that line and hides it.
		if (!show) {
			/* made hidden: whatever the row's saved state says stands */
			return _velocity_lane;
		}
	}
	if (_velocity_lane->set_marked_for_display (show)) {
		_editor.queue_redisplay_track_views ();
	}
	return _velocity_lane;
}

uint16_t
MidiTimeAxisView::playback_channel_mask () const
{
	/* a bus plays every channel */
	std::shared_ptr<VELMOR::MidiTrack> mt = std::dynamic_pointer_cast<VELMOR::MidiTrack> (_route);
	// Bit c stands for the channel labelled c + 1, so 0x0005 means channels 1 and 3, and 0xffff
	// all sixteen.
	return mt ? mt->playback_channel_mask () : 0xffff;
}

void
MidiTimeAxisView::add_parameter_check_item (Gtk::Menu_Helpers::MenuList& items, std::string const& label, Noktal::Parameter const& p, bool markup, ParameterMenuItems& kept)
{
	using namespace Gtk::Menu_Helpers;
	items.push_back (CheckMenuElem (label));
	Gtk::CheckMenuItem* item = static_cast<Gtk::CheckMenuItem*> (&items.back ());
	if (markup) {
		if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (item->get_child ())) {
			l->set_use_markup (true);
		}
	}
	std::shared_ptr<AutomationTimeAxisView> row = midi_automation_child (p);
	// The state is set before the handler is connected; the other way round, building the menu
	// would itself call create_automation_child.
	item->set_active (row && row->marked_for_display ());
	item->signal_toggled ().connect ([this, item, p] () { create_automation_child (p, item->get_active ()); });
	// The menu owns the item and the map borrows it, so the map has to be cleared whenever that
	// menu goes. build_automation_action_menu and drop_controller_menu each do this for the map
	// they look after.
	kept[p] = item;
}

// Adds nothing, one check item or a submenu, depending on how many channels are played. Mask 0
// adds nothing. Mask 0x0004 gives n = 1 and only = 2, so a plain item for channel 3. Mask 0x0005
// gives n = 2 and a submenu with channels 1 and 3.
void
MidiTimeAxisView::add_channel_command_menu_item (Gtk::Menu_Helpers::MenuList& items, std::string const& label, VELMOR::AutomationType type, uint8_t number)
{
	using namespace Gtk::Menu_Helpers;
	const uint16_t mask = playback_channel_mask ();
	int n = 0, only = 0;
	for (int c = 0; c < 16; ++c) {
		if (mask & (1 << c)) {
			++n;
			only = c;
		}
	}
	if (n == 0) {
		return;
	}
	if (n == 1) {
		add_parameter_check_item (items, label, Noktal::Parameter (type, (uint8_t) only, number), false, _channel_command_items);
		return;
	}
	Gtk::Menu* sub = Gtk::manage (new Gtk::Menu);
	sub->set_name ("VelmorContextMenu");
	// The channel 0 in this parameter is a filler: change_all_channel_tracks_visibility takes the
	// type and id from it and puts in each played channel itself.
	const Noktal::Parameter any (type, 0, number);
	sub->items ().push_back (MenuElem (_("Hide all channels"), [this, any] () { change_all_channel_tracks_visibility (false, any); }));
	sub->items ().push_back (MenuElem (_("Show all channels"), [this, any] () { change_all_channel_tracks_visibility (true, any); }));
	for (int c = 0; c < 16; ++c) {
		if (mask & (1 << c)) {
			add_parameter_check_item (sub->items (), ZELT::string_compose (_("Channel %1"), c + 1), Noktal::Parameter (type, (uint8_t) c, number), false, _channel_command_items);
		}
	}
	items.push_back (MenuElem (label, *sub));
}

void
MidiTimeAxisView::change_all_channel_tracks_visibility (bool show, Noktal::Parameter const& p)
{
	const uint16_t mask = playback_channel_mask ();
	for (int c = 0; c < 16; ++c) {
		if (mask & (1 << c)) {
			const Noktal::Parameter each ((VELMOR::AutomationType) p.type (), (uint8_t) c, p.id ());
			/* the menu's item says so too (its handler shows or hides the
			 * lane); the lane itself follows when the item already said so */
			if (Gtk::CheckMenuItem* item = automation_child_menu_item (each)) {
				// When this changes the item, its toggled handler has already made and set the
				// lane, so the call after it finds the lane in the wanted state. That call does
				// the work when the item already agreed or when there is no item.
				item->set_active (show);
			}
			create_automation_child (each, show);
		}
	}
}

namespace {

void
keep_submenu_of_item (GtkObject* item, gpointer)
{
	// Runs on the item's destroy signal, ahead of GTK's own handler, which would destroy an
	// attached submenu. With the submenu unset there is nothing for it to take along. The test
	// passes over an item that has no submenu by then.
	if (gtk_menu_item_get_submenu (GTK_MENU_ITEM (item))) {
		gtk_menu_item_set_submenu (GTK_MENU_ITEM (item), nullptr);
	}
}

} // namespace

// Null when the parameter has no item, because no menu was built yet or its channel was not played
// at the time. The result is borrowed from a menu and should not be kept beyond it.
Gtk::CheckMenuItem*
MidiTimeAxisView::automation_child_menu_item (Noktal::Parameter const& p) const
{
	if (p.type () == VELMOR::MidiVelocityAutomation) {
		return _velocity_item;
	}
	ParameterMenuItems::const_iterator i = _controller_items.find (p);
	if (i != _controller_items.end ()) {
		return i->second;
	}
	i = _channel_command_items.find (p);
	return i != _channel_command_items.end () ? i->second : nullptr;
}

void
MidiTimeAxisView::build_automation_action_menu (bool for_selection)
{
	/* the kept controller menu must not go with the old automation menu */
	if (_controller_menu) {
		Zedor2ezu::detach_menu (*_controller_menu);
	}
	// These items go with the old automation menu, so the pointers are dropped before the base
	// class builds the new one. _controller_items stays filled, because its items live in the kept
	// controller menu.
	_channel_command_items.clear ();
	_velocity_item = nullptr;
	RouteTimeAxisView::build_automation_action_menu (for_selection);
}

void
MidiTimeAxisView::drop_controller_menu ()
{
	// The map is emptied before the menu that owns its items is destroyed. The next
	// build_controller_menu fills both again.
	_controller_items.clear ();
	if (_controller_menu) {
		Zedor2ezu::detach_menu (*_controller_menu);
		_controller_menu.reset ();
	}
}

void
MidiTimeAxisView::build_controller_menu ()
{
	using namespace Gtk::Menu_Helpers;
	if (_controller_menu) {
		/* kept: its items say what the lanes show now */
		for (auto const& i : _controller_items) {
			// A lane may have been shown or hidden by other means since the menu was built, and a
			// controller without a lane counts as not shown. set_active runs the item's handler,
			// which then asks for the state the lane already has; the comparison spares that where
			// nothing differs.
			std::shared_ptr<AutomationTimeAxisView> lane = midi_automation_child (i.first);
			const bool shown = lane && lane->marked_for_display ();
			if (i.second->get_active () != shown) {
				i.second->set_active (shown);
			}
		}
		return;
	}
	// The menu is fixed to the channels played at this moment, as the mask is copied into the
	// handler below. That is why set_channel_mode drops the menu when the channels change, so that
	// it gets built anew.
	const uint16_t mask = playback_channel_mask ();
	_controller_menu.reset (new Gtk::Menu);
	_controller_menu->set_name ("VelmorContextMenu");
	::build_controller_menu (
	    *_controller_menu, _route->instrument_info (), mask,
	    [this, mask] (MenuList& target, int n, std::string const& name) {
		    // Finds the lowest played channel: with mask 0x0008 the loop stops at c = 3 and the
		    // label ends in [4]. An empty mask runs to 16 and adds no item.
		    int c = 0;
		    while (c < 16 && !(mask & (1 << c))) {
			    ++c;
		    }
		    if (c == 16) {
			    return;
		    }
		    // The label is read as markup, so the name is escaped; a bare & or < in an
		    // instrument's controller name would otherwise spoil it. Controller 7 named Volume on
		    // channel 1 reads "7: Volume [1]", with the 7 in bold.
		    add_parameter_check_item (target, ZELT::string_compose ("<b>%1</b>: %2 [%3]", n, Zedor2ezu::markup_escape_text (name), c + 1),
		                              Noktal::Parameter (VELMOR::MidiCCAutomation, (uint8_t) c, n), true, _controller_items);
	    },
	    [this] (MenuList& target, uint16_t chans, int n, std::string const& name) {
		    Gtk::Menu* sub = Gtk::manage (new Gtk::Menu);
		    sub->set_name ("VelmorContextMenu");
		    const Noktal::Parameter any (VELMOR::MidiCCAutomation, 0, n);
		    sub->items ().push_back (MenuElem (_("Hide all channels"), [this, any] () { change_all_channel_tracks_visibility (false, any); }));
		    sub->items ().push_back (MenuElem (_("Show all channels"), [this, any] () { change_all_channel_tracks_visibility (true, any); }));
		    for (int c = 0; c < 16; ++c) {
			    if (chans & (1 << c)) {
				    add_parameter_check_item (sub->items (), ZELT::string_compose (_("Channel %1"), c + 1), Noktal::Parameter (VELMOR::MidiCCAutomation, (uint8_t) c, n), false,
				                              _controller_items);
			    }
		    }
		    target.push_back (MenuElem (ZELT::string_compose ("<b>%1</b>: %2", n, Zedor2ezu::markup_escape_text (name)), *sub));
		    if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (target.back ().get_child ())) {
			    l->set_use_markup (true);
		    }
	    },
	    0);
}

void
MidiTimeAxisView::add_automation_menu_items (Gtk::Menu& menu, bool for_selection)
{
	using namespace Gtk::Menu_Helpers;
	MenuList& items = menu.items ();
	items.push_back (SeparatorElem ());
	{
		items.push_back (CheckMenuElem (_("Velocity")));
		Gtk::CheckMenuItem* item = static_cast<Gtk::CheckMenuItem*> (&items.back ());
		item->set_active (_velocity_lane && _velocity_lane->marked_for_display ());
		// Without a lane, as on a bus, the item is greyed, so that it cannot ask for a velocity
		// lane the route has no control for.
		item->set_sensitive ((bool) _velocity_lane);
		const Noktal::Parameter vp (VELMOR::MidiVelocityAutomation, 0, 0);
		item->signal_toggled ().connect ([this, item, vp] () { create_velocity_automation_child (vp, item->get_active ()); });
		_velocity_item = item;
	}

	/* read once: the engine may change it any time */
	const uint16_t mask = playback_channel_mask ();
	// With no channel played, a greyed notice takes the place of the bender, pressure and
	// controller entries, and the controller menu is neither built nor attached.
	if (mask == 0) {
		items.push_back (MenuElem ("", sigc::slot<void> ()));
		Gtk::MenuItem& none = items.back ();
		if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (none.get_child ())) {
			l->set_markup (ZELT::string_compose ("<i>%1</i>", _("No MIDI Channels selected")));
		}
		none.set_sensitive (false);
		return;
	}

	/* the per-channel entries speak for one row: from a selection's menu
	 * only when that selection is one track row */
	bool one_row = true;
	if (for_selection) {
		int rows = 0;
		for (TimeAxisView* tv : _editor.get_selection ().tracks) {
			rows += dynamic_cast<RouteTimeAxisView*> (tv) ? 1 : 0;
		}
		// Counts route rows in the selection, so the per-channel entries are greyed when it holds
		// none or several of them. Selected rows of other kinds do not count.
		one_row = rows == 1;
	}
	auto channel_command = [&] (std::string const& label, VELMOR::AutomationType type) {
		// add_channel_command_menu_item may add nothing, and items.back () would then be the entry
		// before it. Comparing the sizes keeps that entry from being greyed by mistake.
		const size_t before = items.size ();
		add_channel_command_menu_item (items, label, type, 0);
		if (items.size () > before) {
			items.back ().set_sensitive (one_row);
		}
	};

	items.push_back (SeparatorElem ());
	channel_command (_("Bender"), VELMOR::MidiPitchBenderAutomation);
	channel_command (_("Pressure"), VELMOR::MidiChannelPressureAutomation);
	build_controller_menu ();
	// A GTK menu can be attached to one item at a time, so the kept menu is taken off any earlier
	// item before it is hung on the new one.
	Zedor2ezu::detach_menu (*_controller_menu);
	items.push_back (MenuElem (_("Controllers"), *_controller_menu));
	/* an item takes its submenu with it when it goes: the row keeps this one */
	g_signal_connect (items.back ().gobj (), "destroy", G_CALLBACK (keep_submenu_of_item), nullptr);
	channel_command (_("Polyphonic Pressure"), VELMOR::MidiNotePressureAutomation);
}

// Both arguments are ignored and the mask is read from the track. Controller lanes that exist are
// shown or hidden by the mask alone, and none is made: with mask 0x0001 a lane for channel 1 is
// shown and one for channel 2 hidden. Bender and pressure lanes are not touched.
void
MidiTimeAxisView::set_channel_mode (VELMOR::ChannelMode, uint16_t)
{
	/* the controller lanes follow what the track plays now */
	const uint16_t mask = playback_channel_mask ();
	bool changed = false;
	for (int n = 0; n < 127; ++n) {
		for (int c = 0; c < 16; ++c) {
			std::shared_ptr<AutomationTimeAxisView> atv = midi_automation_child (Noktal::Parameter (VELMOR::MidiCCAutomation, (uint8_t) c, n));
			if (atv && atv->set_marked_for_display ((mask & (1 << c)) != 0)) {
				changed = true;
			}
		}
	}
	/* the controller menu is made again for the channels played now */
	drop_controller_menu ();
	// One redisplay serves the whole sweep, however many lanes changed.
	if (changed) {
		_editor.queue_redisplay_track_views ();
	}
}

// When set, this answers in place of the dialog in show_all_automation, whichever row is asked.
std::function<bool ()> MidiTimeAxisView::show_all_answer;
// Shared by the rows, so that a single yes holds while the rows of a selection are worked through.
bool MidiTimeAxisView::_all_automation_confirmed = false;

void
MidiTimeAxisView::show_existing_automation (bool apply_to_selection)
{
	if (apply_to_selection) {
		RouteTimeAxisView::show_existing_automation (true);
		return;
	}
	// Lanes for the parameters the playlist reports are made and shown here, and the base call
	// afterwards deals with the route's own. A bus, or a track whose playlist is not a MIDI one,
	// goes straight to the base call.
	if (std::shared_ptr<VELMOR::MidiTrack> mt = std::dynamic_pointer_cast<VELMOR::MidiTrack> (_route)) {
		if (std::shared_ptr<VELMOR::MidiPlaylist> pl = std::dynamic_pointer_cast<VELMOR::MidiPlaylist> (mt->playlist ())) {
			for (Noktal::Parameter const& p : pl->contained_automation ()) {
				create_automation_child (p, true);
			}
		}
	}
	RouteTimeAxisView::show_existing_automation ();
}

void
MidiTimeAxisView::show_all_automation (bool apply_to_selection)
{
	if (!_all_automation_confirmed) {
		bool yes;
		if (show_all_answer) {
			yes = show_all_answer ();
		} else {
			VelmorMessageDialog d (_("Are you sure you want to\nshow all MIDI automation lanes?"), false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_YES_NO);
			d.set_title (_("Show All Automation"));
			d.set_secondary_text (_("There are a total of 16 MIDI channels times 128 Control-Change parameters, not including other MIDI controls. Showing all will add more than 2000 automation lanes which is not generally useful. This will take some time and also slow down the GUI significantly."));
			yes = d.run () == Gtk::RESPONSE_YES;
		}
		if (!yes) {
			return;
		}
	}
	/* the rows of a selection are not asked again; the next request is */
	const bool was_confirmed = _all_automation_confirmed;
	_all_automation_confirmed = true;
	if (apply_to_selection) {
		RouteTimeAxisView::show_all_automation (true);
	} else {
		show_all_automation_of_this_row ();
	}
	_all_automation_confirmed = was_confirmed;
}

// Shows the lanes the playlist has data for, then the controllers the instrument names on each
// played channel, then the route's own. When master_controller_count is 0, no controller is added
// beyond those of the playlist. Reached through show_all_automation, which asks for confirmation
// first.
void
MidiTimeAxisView::show_all_automation_of_this_row ()
{
	if (std::shared_ptr<VELMOR::MidiTrack> mt = std::dynamic_pointer_cast<VELMOR::MidiTrack> (_route)) {
		if (std::shared_ptr<VELMOR::MidiPlaylist> pl = std::dynamic_pointer_cast<VELMOR::MidiPlaylist> (mt->playlist ())) {
			for (Noktal::Parameter const& p : pl->contained_automation ()) {
				create_automation_child (p, true);
			}
		}
		VELMOR::InstrumentInfo& info = _route->instrument_info ();
		if (info.master_controller_count () != 0) {
			const uint16_t mask = playback_channel_mask ();
			for (int c = 0; c < 16; ++c) {
				if (!(mask & (1 << c))) {
					continue;
				}
				std::shared_ptr<MIDI::Name::ControlNameList> cnl = info.control_name_list ((uint8_t) c);
				if (!cnl) {
					continue;
				}
				for (auto const& ctl : cnl->controls ()) {
					const uint16_t n = ctl.second->number ();
					// Controllers 0 and 32 are the bank select pair of the MIDI standard and get
					// no lane here, and a number above 127 is not a MIDI controller. From a list
					// of 0, 1, 7, 32 and 130, lanes are made for 1 and 7.
					if (n == 0 || n == 32 || n > 127) {
						continue;
					}
					create_automation_child (Noktal::Parameter (VELMOR::MidiCCAutomation, (uint8_t) c, n), true);
				}
			}
		}
	}
	RouteTimeAxisView::show_all_automation ();
}

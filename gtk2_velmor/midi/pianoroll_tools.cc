/* The piano roll's side tools: controller names and lanes, the keyboard's
 * selection by pitch, the chord and quantize tools of the inspector and the
 * visible channel. */

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include <gtkmm/menu.h>
#include <gtkmm/scrolledwindow.h>

#include "velmor/control/automation_types.h"
#include "velmor/media/midi_region.h"
#include "velmor/mixer/track.h"
#include "zelt/xml.h"

#include "canvas/button.h"
#include "canvas/canvas.h"
#include "canvas/container.h"
#include "canvas/rectangle.h"

#include "text/i18n.h"
#include "app_hooks/gui_shell.h"
#include "editing/editor/cross_cursor.h"
#include "config/ui_config.h"
#include "midi/canvas_icon.h"
#include "editing/midi_tools/chord_box.h"
#include "editing/context/selection.h"
#include "editing/automation/control_point.h"
#include "editing/drags/control_point_drag.h"
#include "editing/drags/drag_manager.h"
#include "editing/drags/velocity_drags.h"
#include "app/shell/keyboard.h"
#include "zedor2ezu/keyboard.h"
#include "editing/notes/note_base.h"
#include "editing/midi/controller_menu.h"
#include "editing/midi_tools/midi_tools_panel.h"
#include "editing/midi/piano_roll_header.h"
#include "app/ui/velmor_ui.h"
#include "editing/regions/region_ui_settings.h"
#include "editing/midi_tools/quantize_widget.h"
#include "editing/regions/region_ui_settings.h"
#include "midi/pianoroll_midi_background.h"
#include "editing/context/mouse_cursors.h"
#include "midi/pianoroll.h"
#include "midi/pianoroll_automation_lane.h"
#include "midi/pianoroll_midi_view.h"

// One table for all piano rolls, from the long controller names to the short ones shown in the
// interface. parameter_name () looks names up here, and a name that has no entry is shown as it
// is.
std::map<std::string, std::string> Pianoroll::controller_name_map;

void
Pianoroll::build_midi_controller_name_map ()
{
	// The left column is the key and must match the looked-up name to the last character, the
	// signs for "at most" and "at least" included, or the long name is shown instead. The right
	// column is marked for translation here and translated when it goes into the map, so the map
	// keeps the language in force when it was built.
	static const char* const names[][2] = {
		{ "Modulation Wheel or Lever", N_("Modulation") },
		{ "Breath Controller", N_("Breath Ctrlr") },
		{ "Foot Controller", N_("Foot Ctrlr") },
		{ "Portamento Time", N_("Portamento Time") },
		{ "Data Entry MSB", N_("Data Entry MSB") },
		{ "Channel Volume", N_("Channel Volume") },
		{ "Expression Controller", N_("Expression Ctrlr") },
		{ "Effect Control 1", N_("Effect Control 1") },
		{ "Effect Control 2", N_("Effect Control 2") },
		{ "General Purpose Controller 1", N_("Gen. Ctrlr 1") },
		{ "General Purpose Controller 2", N_("Gen. Ctrlr 2") },
		{ "General Purpose Controller 3", N_("Gen. Ctrlr 3") },
		{ "General Purpose Controller 4", N_("Gen. Ctrlr 4") },
		{ "LSB for Control 0 (Bank Select) (Fine)", N_("CC 0 LSB") },
		{ "LSB for Control 1 (Modulation Wheel or Lever) (Fine)", N_("Modulation LSB") },
		{ "LSB for Control 2 (Breath Controller) (Fine)", N_("Breath LSB") },
		{ "LSB for Control 3 (Undefined) (Fine)", N_("CC 3 LSB") },
		{ "LSB for Control 4 (Foot Controller) (Fine)", N_("Foot LSB") },
		{ "LSB for Control 5 (Portamento Time) (Fine)", N_("Portamento LSB") },
		{ "LSB for Control 6 (Data Entry) (Fine)", N_("Data LSB") },
		{ "LSB for Control 7 (Channel Volume) (Fine)", N_("Chn. Vol LSB") },
		{ "LSB for Control 8 (Balance) (Fine)", N_("Balance LSB") },
		{ "LSB for Control 9 (Undefined) (Fine)", N_("CC 9 LSB") },
		{ "LSB for Control 10 (Pan) (Fine)", N_("CC 10 LSB") },
		{ "LSB for Control 11 (Expression Controller) (Fine)", N_("CC 11 LSB") },
		{ "LSB for Control 12 (Effect control 1) (Fine)", N_("CC 12 LSB") },
		{ "LSB for Control 13 (Effect control 2) (Fine)", N_("CC 13 LSB") },
		{ "LSB for Control 14 (Undefined) (Fine)", N_("CC 14 LSB") },
		{ "LSB for Control 15 (Undefined) (Fine)", N_("CC 15 LSB") },
		{ "LSB for Control 16 (General Purpose Controller 1) (Fine)", N_("CC 16 LSB") },
		{ "LSB for Control 17 (General Purpose Controller 2) (Fine)", N_("CC 17 LSB") },
		{ "LSB for Control 18 (General Purpose Controller 3) (Fine)", N_("CC 18 LSB") },
		{ "LSB for Control 19 (General Purpose Controller 4) (Fine)", N_("CC 19 LSB") },
		{ "LSB for Control 20 (Undefined) (Fine)", N_("CC 20 LSB") },
		{ "LSB for Control 21 (Undefined) (Fine)", N_("CC 21 LSB") },
		{ "LSB for Control 22 (Undefined) (Fine)", N_("CC 22 LSB") },
		{ "LSB for Control 23 (Undefined) (Fine)", N_("CC 23 LSB") },
		{ "LSB for Control 24 (Undefined) (Fine)", N_("CC 24 LSB") },
		{ "LSB for Control 25 (Undefined) (Fine)", N_("CC 25 LSB") },
		{ "LSB for Control 26 (Undefined) (Fine)", N_("CC 26 LSB") },
		{ "LSB for Control 27 (Undefined) (Fine)", N_("CC 27 LSB") },
		{ "LSB for Control 28 (Undefined) (Fine)", N_("CC 28 LSB") },
		{ "LSB for Control 29 (Undefined) (Fine)", N_("CC 29 LSB") },
		{ "LSB for Control 30 (Undefined) (Fine)", N_("CC 30 LSB") },
		{ "LSB for Control 31 (Undefined) (Fine)", N_("CC 31 LSB") },
		{ "Damper Pedal on/off (Sustain) \u226463 off, \u226564 on", N_("Sustain on/off") },
		{ "Portamento On/Off \u226463 off, \u226564 on", N_("Portamento on/off") },
		{ "Sostenuto On/Off \u226463 off, \u226564 on", N_("Sostenuto on/off") },
		{ "Soft Pedal On/Off \u226463 off, \u226564 on", N_("Soft Pedal on/off") },
		{ "Legato Footswitch \u226463 Normal, \u226564 Legato", N_("Legato Footswitch") },
		{ "Hold 2 \u226463 off, \u226564 on", N_("Hold 2 \u226463 off, \u226564 on") },
		{ "Sound Controller 1 (default: Sound Variation) (Fine)", N_("Sound Ctrlr 1") },
		{ "Sound Controller 2 (default: Timbre/Harmonic Intens.) (Fine)", N_("Sound Ctrlr 2") },
		{ "Sound Controller 3 (default: Release Time) (Fine)", N_("Sound Ctrlr 3") },
		{ "Sound Controller 4 (default: Attack Time) (Fine)", N_("Sound Ctrlr 4") },
		{ "Sound Controller 5 (default: Brightness) (Fine)", N_("Sound Ctrlr 5") },
		{ "Sound Controller 6 (default: Decay Time) (Fine)", N_("Sound Ctrlr 6") },
		{ "Sound Controller 7 (default: Vibrato Rate) (Fine)", N_("Sound Ctrlr 7") },
		{ "Sound Controller 8 (default: Vibrato Depth) (Fine)", N_("Sound Ctrlr 8") },
		{ "Sound Controller 9 (default: Vibrato Delay) (Fine)", N_("Sound Ctrlr 9") },
		{ "Sound Controller 10 (default undefined) (Fine)", N_("Sound Ctrlr 10") },
		{ "General Purpose Controller 5 (Fine)", N_("Gen. Ctrlr 5 LSB") },
		{ "General Purpose Controller 6 (Fine)", N_("Gen. Ctrlr 6 LSB") },
		{ "General Purpose Controller 7 (Fine)", N_("Gen. Ctrlr 7 LSB") },
		{ "General Purpose Controller 8 (Fine)", N_("Gen. Ctrlr 8 LSB") },
		{ "Portamento Control (Fine)", N_("Portamento (Fine)") },
		{ "High Resolution Velocity Prefix (Velocity LSB)", N_("Hi-Res Velo. Prefix") },
		{ "Effects 1 Depth (default: Reverb Send Level)", N_("Effects 1 Depth") },
		{ "Data Increment (Data Entry +1)", N_("Data Increment") },
		{ "Data Decrement (Data Entry -1)", N_("Data Decrement") },
		{ "Non-Registered Parameter Number LSB", N_("NRPN LSB") },
		{ "Non-Registered Parameter Number MSB", N_("NPRN MSB") },
		{ "Registered Parameter Number LSB", N_("RPN LSB") },
		{ "Registered Parameter Number MSB", N_("RPN MSB") },
	};
	for (auto const& n : names) {
		/* an existing entry keeps its value */
		controller_name_map.insert (std::make_pair (std::string (n[0]), std::string (_(n[1]))));
	}
}

// Takes the name from the track where there is one, otherwise from the fixed list below, then
// swaps it for the short form if controller_name_map has one. Without a track a parameter of any
// type not listed is named by its number, so id 7 gives "Controller 7".
std::string
Pianoroll::parameter_name (Noktal::Parameter const& p) const
{
	Temporal::TempoMapScope scope (*this);
	std::string name;
	if (std::shared_ptr<VELMOR::MidiTrack> mt = midi_track ()) {
		name = mt->get_parameter_name (p);
	} else {
		/* no track to ask: the engine's names of a MIDI track's parameters */
		switch ((VELMOR::AutomationType) p.type ()) {
		case VELMOR::MidiVelocityAutomation: name = "Velocity"; break;
		case VELMOR::MidiPitchBenderAutomation: name = "Bender"; break;
		case VELMOR::MidiChannelPressureAutomation: name = "Pressure"; break;
		case VELMOR::MidiNotePressureAutomation: name = "Polyphonic Pressure"; break;
		default: name = "Controller " + std::to_string (p.id ()); break;
		}
	}
	std::map<std::string, std::string>::const_iterator i = controller_name_map.find (name);
	return i == controller_name_map.end () ? name : i->second;
}

/* ---- controller lanes */

double
Pianoroll::header_width () const
{
	if (!_keyboard) {
		return 0;
	}
	double kw, kh;
	_keyboard->size_request (kw, kh);
	return kw;
}

double
Pianoroll::note_area_height () const
{
	return _note_area_height;
}

Pianoroll::AutomationLane*
Pianoroll::automation_lane (Noktal::Parameter const& p) const
{
	std::map<Noktal::Parameter, AutomationLane*>::const_iterator i = _automation_lanes.find (p);
	return i == _automation_lanes.end () ? nullptr : i->second;
}

// Divides the canvas below the time bar between the note rows and the controller lanes. Without
// lanes the notes get all of it. Otherwise they get two thirds, rounded down to a whole pixel, and
// the lanes share the rest equally, in the map's order and not the order in which they were added.
void
Pianoroll::partition_height ()
{
	/* the range scroller beside the keys stands with the lanes; without
	 * them the note-name option decides */
	if (_keyboard) {
		_keyboard->set_force_show_scroomer (!_automation_lanes.empty ());
	}
	const double all = std::max (0.0, _canvas_height - _timebar_height);
	if (_automation_lanes.empty ()) {
		_note_area_height = all;
	} else {
		_note_area_height = std::floor (all * 2.0 / 3.0);
	}
	// With a canvas of 660 and a time bar of 60, 600 remain: the notes take 400 and two lanes get
	// 100 each, at 400 and 500 below the time bar, which is 460 and 560 on the canvas. The test
	// for an empty map also keeps the division from a zero count.
	const double lane = _automation_lanes.empty () ? 0 : (all - _note_area_height) / _automation_lanes.size ();
	int k = 0;
	for (auto& l : _automation_lanes) {
		const double y = _note_area_height + k * lane;
		l.second->place (y, _timebar_height + y, lane);
		++k;
	}
	std::map<Noktal::Parameter, AutomationLane*>::const_iterator v = _automation_lanes.find (Noktal::Parameter (VELMOR::MidiVelocityAutomation));
	// All lanes are equally high, so the velocity lane's height is the common one, or 0 while that
	// lane is not shown.
	_velocity_lane_height = v == _automation_lanes.end () ? 0 : lane;
}

// The colour follows from a lane's position in the map. A lane added or removed shifts the ones
// behind it, so all of them are coloured again after each change.
void
Pianoroll::recolor_lanes ()
{
	unsigned int i = 0;
	for (auto& l : _automation_lanes) {
		l.second->deduce_color (i++);
	}
}

// Shows a lane for the parameter; one already shown is left alone, so callers need not check. The
// lane goes into the map before layout (), which then already finds it there, and only after that
// do the views get it and draw their part in it.
void
Pianoroll::add_automation_lane (Noktal::Parameter const& p)
{
	if (_automation_lanes.find (p) != _automation_lanes.end () || !_lanes_group) {
		return;
	}
	Temporal::TempoMapScope scope (*this);
	AutomationLane* lane = new AutomationLane (p, *this, _lanes_group, 0);
	lane->rect->Event.connect ([this, p] (GdkEvent* ev) { return automation_group_event (ev, p); });
	lane->close_icon->Event.connect ([this, p] (GdkEvent* ev) { return automation_close_event (ev, p); });
	// Not every lane has a clear button. The handlers hold their own copy of the parameter, since
	// the reference passed in need not outlive this call.
	if (lane->clear_button) {
		lane->clear_button->Event.connect ([this, p] (GdkEvent* ev) { return automation_clear_event (ev, p); });
	}
	_automation_lanes[p] = lane;
	layout ();
	for (auto& v : _views) {
		v.second.view->add_automation_lane (p, lane);
	}
	recolor_lanes ();
	instant_save ();
}

void
Pianoroll::remove_automation_lane (Noktal::Parameter const& p)
{
	std::map<Noktal::Parameter, AutomationLane*>::iterator i = _automation_lanes.find (p);
	if (i == _automation_lanes.end ()) {
		return;
	}
	Temporal::TempoMapScope scope (*this);
	AutomationLane* lane = i->second;
	// The order matters: the lane leaves the map first, then each view lets go of it, and only
	// then is it deleted. The views keep a plain pointer to the lane in their ShownLane entries,
	// which would dangle if the deletion came sooner. The layout then runs on the lanes that
	// remain.
	_automation_lanes.erase (i);
	for (auto& v : _views) {
		v.second.view->remove_automation_lane (p, lane);
	}
	delete lane;
	layout ();
	recolor_lanes ();
	instant_save ();
}

// Handler of the menu's check items: hides the lane if it is shown and shows it if not. The map of
// lanes decides, not the item's check mark. It does nothing while a menu being built sets its
// marks.
void
Pianoroll::toggle_automation (Noktal::Parameter p)
{
	if (_ignore_automation_toggles) {
		return;
	}
	if (_automation_lanes.find (p) != _automation_lanes.end ()) {
		remove_automation_lane (p);
	} else {
		add_automation_lane (p);
	}
}

void
Pianoroll::clear_automation_lane (Noktal::Parameter const& p)
{
	if (_automation_lanes.find (p) == _automation_lanes.end ()) {
		return;
	}
	Temporal::TempoMapScope scope (*this);
	// Only the regions the editing policy reaches lose their events: all shown ones under "All
	// Regions", otherwise just the active one. The lane itself stays.
	for (PianorollMidiView* v : policy_views ()) {
		v->clear_automation_lane (p);
	}
}

// Tells every view which lane the pointer is in. A leave with the detail "inferior" means the
// pointer went on to something inside the lane, such as a point, so the lane stays active. The
// event is never claimed, so presses on the lane still reach other handlers.
bool
Pianoroll::automation_group_event (GdkEvent* ev, Noktal::Parameter p)
{
	Temporal::TempoMapScope scope (*this);
	if (ev->type == GDK_ENTER_NOTIFY) {
		for (auto& v : _views) {
			v.second.view->set_active_automation (p);
		}
	} else if (ev->type == GDK_LEAVE_NOTIFY && ev->crossing.detail != GDK_NOTIFY_INFERIOR) {
		for (auto& v : _views) {
			v.second.view->set_active_automation (Noktal::Parameter ());
		}
	}
	return false;
}

bool
Pianoroll::automation_close_event (GdkEvent* ev, Noktal::Parameter p)
{
	if (ev->type == GDK_BUTTON_PRESS) {
		return true;
	}
	// The parameter is copied into the idle call. If a second release queues another removal
	// before the first has run, the later one finds no lane and returns.
	if (ev->type == GDK_BUTTON_RELEASE) {
		/* the lane goes with its items: not while they handle this event */
		Glib::signal_idle ().connect_once ([this, p] () { remove_automation_lane (p); });
		return true;
	}
	return false;
}

// Clears at the release of any button. It claims every event on the button, so none goes on to the
// lane behind it.
bool
Pianoroll::automation_clear_event (GdkEvent* ev, Noktal::Parameter p)
{
	if (ev->type == GDK_BUTTON_RELEASE) {
		clear_automation_lane (p);
	}
	return true;
}

void
Pianoroll::automation_button_clicked ()
{
	if (Gtk::Menu* m = build_automation_menu ()) {
		m->popup (1, 0);
	}
}

// Makes a fresh menu at each call, with its check marks set from the lanes now shown. Without a
// track there is no menu and the result is null. The menu stays owned here and lives until the
// next one is built, so callers must not delete it or keep the pointer.
Gtk::Menu*
Pianoroll::build_automation_menu ()
{
	std::shared_ptr<VELMOR::MidiTrack> mt = midi_track ();
	if (!mt) {
		return nullptr;
	}
	/* the menu of the last click goes with this one */
	static std::unique_ptr<Gtk::Menu> last;
	Gtk::Menu* menu = new Gtk::Menu;
	menu->set_name ("VelmorContextMenu");
	Gtk::Menu_Helpers::MenuList& items (menu->items ());

	const VELMOR::AutomationType kinds[] = { VELMOR::MidiVelocityAutomation, VELMOR::MidiPitchBenderAutomation,
		                                     VELMOR::MidiChannelPressureAutomation, VELMOR::MidiNotePressureAutomation };
	for (VELMOR::AutomationType t : kinds) {
		const Noktal::Parameter p (t, 0, 0);
		items.push_back (Gtk::Menu_Helpers::CheckMenuElem (parameter_name (p), [this, p] () { toggle_automation (p); }));
		Gtk::CheckMenuItem* ci = dynamic_cast<Gtk::CheckMenuItem*> (&items.back ());
		const bool was = _ignore_automation_toggles;
		// Setting the mark fires the item's handler just as a click does, which would toggle the
		// lane of every item marked here. The flag holds toggle_automation () back, and its
		// earlier value is put back rather than false, so that an outer use of the flag survives.
		_ignore_automation_toggles = true;
		ci->set_active (_automation_lanes.find (p) != _automation_lanes.end ());
		_ignore_automation_toggles = was;
	}

	// A mask with one bit, that of the visible channel: channel 9, counted from 0, gives 0x200.
	// The & 0xf keeps the shift within the sixteen channels.
	const uint16_t mask = (uint16_t) (1u << (_visible_channel & 0xf));
	build_controller_menu (*menu, mt->instrument_info (), mask,
	                       [this] (Gtk::Menu_Helpers::MenuList& l, int c, std::string const& n) { add_single_controller_item (l, c, n); },
	                       [this] (Gtk::Menu_Helpers::MenuList& l, uint16_t ch, int c, std::string const& n) { add_multi_controller_item (l, ch, c, n); },
	                       20);
	last.reset (menu);
	return menu;
}

// Adds one check item for a controller. The name passed in is not used: parameter_name () gives
// the short form, as on the other items. The parameter is made with channel 0, whatever channel is
// visible.
void
Pianoroll::add_single_controller_item (Gtk::Menu_Helpers::MenuList& items, int controller, std::string const&)
{
	const Noktal::Parameter p (VELMOR::MidiCCAutomation, 0, (uint32_t) controller);
	items.push_back (Gtk::Menu_Helpers::CheckMenuElem (ZELT::string_compose ("%1: %2", controller, parameter_name (p)), [this, p] () { toggle_automation (p); }));
	Gtk::CheckMenuItem* ci = dynamic_cast<Gtk::CheckMenuItem*> (&items.back ());
	const bool was = _ignore_automation_toggles;
	_ignore_automation_toggles = true;
	ci->set_active (_automation_lanes.find (p) != _automation_lanes.end ());
	_ignore_automation_toggles = was;
}

// Adds a submenu with one check item for each channel set in the mask. Unlike the single items,
// each stands for a lane of its own channel, so one controller can be shown in several lanes at
// once. Channels count from 0 in the parameter and from 1 in the label: mask 0x0005 gives "Channel
// 1" and "Channel 3".
void
Pianoroll::add_multi_controller_item (Gtk::Menu_Helpers::MenuList& items, uint16_t channels, int controller, std::string const& name)
{
	Gtk::Menu* sub = Gtk::manage (new Gtk::Menu);
	Gtk::Menu_Helpers::MenuList& chn (sub->items ());
	for (uint8_t c = 0; c < 16; ++c) {
		if (!(channels & (1u << c))) {
			continue;
		}
		const Noktal::Parameter p (VELMOR::MidiCCAutomation, c, (uint32_t) controller);
		chn.push_back (Gtk::Menu_Helpers::CheckMenuElem (ZELT::string_compose (_("Channel %1"), c + 1), [this, p] () { toggle_automation (p); }));
		Gtk::CheckMenuItem* ci = dynamic_cast<Gtk::CheckMenuItem*> (&chn.back ());
		const bool was = _ignore_automation_toggles;
		_ignore_automation_toggles = true;
		ci->set_active (_automation_lanes.find (p) != _automation_lanes.end ());
		_ignore_automation_toggles = was;
	}
	items.push_back (Gtk::Menu_Helpers::MenuElem (ZELT::string_compose ("%1: %2", controller, name), *sub));
}

/* ---- selection by pitch */

void
Pianoroll::pitch_selection (uint8_t note, int how)
{
	PianorollMidiView* v = active_view ();
	if (!v) {
		return;
	}
	Temporal::TempoMapScope scope (*this);
	std::shared_ptr<VELMOR::MidiTrack> mt = midi_track ();
	const uint16_t mask = mt ? mt->playback_channel_mask () : 0xffff;
	switch (how) {
	case 0: v->select_matching_notes (note, mask, false, false); break;
	case 1: v->select_matching_notes (note, mask, true, false); break;
	case 2: v->select_matching_notes (note, mask, true, true); break;
	default: v->toggle_matching_notes (note, mask); break;
	}
}

void
Pianoroll::set_note_selection (uint8_t note)
{
	pitch_selection (note, 0);
}

void
Pianoroll::add_note_selection (uint8_t note)
{
	pitch_selection (note, 1);
}

void
Pianoroll::extend_note_selection (uint8_t note)
{
	pitch_selection (note, 2);
}

void
Pianoroll::toggle_note_selection (uint8_t note)
{
	pitch_selection (note, 3);
}

/* ---- chords */

std::vector<PianorollMidiView*>
Pianoroll::policy_views () const
{
	std::vector<PianorollMidiView*> r;
	if (_editing_policy == AllRegions) {
		return views ();
	}
	if (PianorollMidiView* v = active_view ()) {
		r.push_back (v);
	}
	return r;
}

void
Pianoroll::set_editing_policy (EditingPolicy p)
{
	// Narrowing the policy would leave notes selected in views that edits no longer reach, so
	// every view but the active one drops its selection first. Widening the policy leaves the
	// selections alone.
	if (p == ActiveRegion && _editing_policy == AllRegions) {
		PianorollMidiView* a = active_view ();
		for (auto& v : _views) {
			if (v.second.view != a) {
				v.second.view->clear_note_selection_and_report ();
			}
		}
	}
	// Set before set_sensitivities (), which reads it to decide which views take edits.
	_editing_policy = p;
	_editing_policy_dropdown.set_text (p == ActiveRegion ? _("Active Region") : _("All Regions"));
	set_sensitivities ();
}

void
Pianoroll::set_sensitivities ()
{
	/* every view is edited under "All Regions", without the clip bounds
	 * of any one of them */
	PianorollMidiView* a = active_view ();
	for (auto& v : _views) {
		if (_editing_policy == AllRegions) {
			v.second.view->set_sensitive (true);
			v.second.view->show_start (false);
			v.second.view->show_end (false);
		} else {
			v.second.view->set_sensitive (v.second.view == a);
		}
	}
}

// Goes to the active view only, even under "All Regions", while inverting and dropping below
// follow the editing policy.
void
Pianoroll::replace_chord (std::vector<int> const& intervals)
{
	if (PianorollMidiView* v = active_view ()) {
		Temporal::TempoMapScope scope (*this);
		v->replace_chord (intervals);
	}
}

void
Pianoroll::invert_selected_chord (bool up)
{
	for (PianorollMidiView* v : policy_views ()) {
		v->invert_selected_chord (up);
	}
}

void
Pianoroll::drop_selected_chord (std::vector<int> const& indices)
{
	for (PianorollMidiView* v : policy_views ()) {
		v->drop_selected_chord (indices);
	}
}

VELMOR::Quantize*
Pianoroll::get_quantize_op ()
{
	Temporal::TempoMapScope scope (*this);
	return _inspector->quantize_widget ().make_quantize ();
}

/* ---- the visible channel */

/* a press or release of the middle button, as the first button's */
GdkEvent
Pianoroll::as_first_button (GdkEvent const* ev)
{
	// The caller's event stays untouched. The copy is a shallow one: it shares the window and the
	// other pointers of the original without holding references, so it is good only as long as the
	// original is.
	GdkEvent e = *ev;
	if ((e.type == GDK_BUTTON_PRESS || e.type == GDK_BUTTON_RELEASE) && e.button.button == 2) {
		e.button.button = 1;
		// GDK reports the button state from just before the event. A release of the middle button
		// therefore still carries that button's bit, which must become the first button's, while a
		// plain press carries none and keeps its state.
		if (e.button.state & GDK_BUTTON2_MASK) {
			e.button.state = (e.button.state & ~GDK_BUTTON2_MASK) | GDK_BUTTON1_MASK;
		}
	} else if (e.type == GDK_MOTION_NOTIFY && (e.motion.state & GDK_BUTTON2_MASK)) {
		e.motion.state = (e.motion.state & ~GDK_BUTTON2_MASK) | GDK_BUTTON1_MASK;
	}
	return e;
}

Gdk::Cursor*
Pianoroll::which_mode_cursor () const
{
	switch (current_mouse_mode ()) {
	case Editing::MouseDraw:
		return cursors ().pencil;
	case Editing::MouseContent:
		return cursors ().grabber;
	default:
		return MouseCursors::invalid_cursor ();
	}
}

// Cursor for the kind of item under the pointer. Only the draw and content modes look at the item;
// other modes get the mode's own cursor. Points, notes and velocities look the same in both modes,
// while for most other kinds drawing keeps the pencil. A region in content mode gives null, which
// is not the same as invalid_cursor (), so callers must tell the two apart.
Gdk::Cursor*
Pianoroll::which_canvas_cursor (ItemType type) const
{
	MouseCursors& mc = cursors ();
	const Editing::MouseMode mode = current_mouse_mode ();
	if (mode != Editing::MouseDraw && mode != Editing::MouseContent) {
		return which_mode_cursor ();
	}
	const bool draw = mode == Editing::MouseDraw;
	switch (type) {
	case RegionItem:
		return draw ? mc.pencil : nullptr;
	case ClipStartItem:
	case ClipEndItem:
		return draw ? mc.pencil : mc.expand_left_right;
	case ControlPointItem:
		return mc.fader;
	case NoteItem:
		return mc.grabber_note;
	case VelocityItem:
		return mc.up_down;
	case PlayheadCursorItem:
		return draw ? which_mode_cursor () : mc.grabber;
	case SelectionItem:
		return draw ? which_mode_cursor () : mc.i_beam;
	case GainLineItem:
	case EditorAutomationLineItem:
		return draw ? which_mode_cursor () : mc.cross_hair;
	case StartSelectionTrimItem:
		return draw ? which_mode_cursor () : mc.trim_left;
	case EndSelectionTrimItem:
		return draw ? which_mode_cursor () : mc.trim_right;
	case AutomationTrackItem:
		return draw ? which_mode_cursor () : mc.grabber;
	default:
		return which_mode_cursor ();
	}
}

// Keeps track of the entered item for the cursor, then passes the event on with a middle button
// turned into the first. Middle-button drags on notes therefore run through the same code as
// ordinary ones.
bool
Pianoroll::canvas_note_event (GdkEvent* ev, VelmorCanvas::Item* item)
{
	if (ev->type == GDK_ENTER_NOTIFY) {
		item_entered (NoteItem);
	} else if (ev->type == GDK_LEAVE_NOTIFY) {
		item_left ();
	}
	GdkEvent e = as_first_button (ev);
	return CueEditor::canvas_note_event (&e, item);
}

bool
Pianoroll::canvas_velocity_event (GdkEvent* ev, VelmorCanvas::Item* item)
{
	if (ev->type == GDK_ENTER_NOTIFY) {
		item_entered (VelocityItem);
	} else if (ev->type == GDK_LEAVE_NOTIFY) {
		item_left ();
	}
	GdkEvent e = as_first_button (ev);
	return CueEditor::canvas_velocity_event (&e, item);
}

bool
Pianoroll::canvas_velocity_base_event (GdkEvent* ev, VelmorCanvas::Item* item)
{
	// Only a press of the first or middle button in content mode, with no drag under way and on an
	// item that carries the velocity display, starts a selection drag here; the rest goes to the
	// base class. The type is tested first because the button field has a meaning only in button
	// events.
	GdkEvent e = as_first_button (ev);
	if (e.type != GDK_BUTTON_PRESS || e.button.button != 1 || current_mouse_mode () != Editing::MouseContent || _drags->active () || !item
	    || !item->get_data ("velocitydisplay")) {
		return CueEditor::canvas_velocity_base_event (&e, item);
	}
	/* a click without a drag lets the notes go, in every view the
	 * editing policy reaches */
	auto click = [this] (GdkEvent*, Temporal::timepos_t const&) {
		for (PianorollMidiView* v : policy_views ()) {
			v->clear_note_selection ();
		}
		return true;
	};
	Temporal::TempoMapScope scope (*this);
	_drags->set (new MidiLollipopsSelectDrag (*this, item, click), &e);
	return true;
}

bool
Pianoroll::allow_trim_cursors () const
{
	const Editing::MouseMode m = current_mouse_mode ();
	return m == Editing::MouseTimeFX || m == Editing::MouseContent;
}

// Presses and releases of control points, with the first, middle or delete button. True means the
// event is used up; false leaves it to others, as for a press beside every point. The pressed
// point is remembered between the two events, so that the release can be matched to it.
bool
Pianoroll::control_point_button (GdkEvent* ev)
{
	if (ev->type != GDK_BUTTON_PRESS && ev->type != GDK_BUTTON_RELEASE) {
		return false;
	}
	GdkEventButton* b = &ev->button;
	if (b->button != 1 && b->button != 2 && !Zedor2ezu::Keyboard::is_delete_event (b)) {
		return false;
	}
	Temporal::TempoMapScope scope (*this);
	ControlPoint* cp = control_point_at (b->x, b->y);
	const VELMOR::SelectionOperation op = (VELMOR::SelectionOperation) VelmorKeyboard::selection_type (b->state);
	if (ev->type == GDK_BUTTON_PRESS) {
		// Stored even when it is null, so that a press on empty ground forgets the point of an
		// earlier click.
		set_clicked_control_point (cp);
		if (!cp) {
			return false;
		}
		// Notes and control points are not meant to be selected together: picking a point lets the
		// notes go, and midi_view_selection_changed () drops the points when notes form a chord.
		for (PianorollMidiView* v : policy_views ()) {
			v->clear_note_selection ();
		}
		/* a delete click removes the point at the release */
		if (Zedor2ezu::Keyboard::is_delete_event (b)) {
			return true;
		}
		if (set_selected_control_point_from_click (true, op)) {
			point_selection_changed ();
		}
		/* the point (with the others selected) follows the pointer; a
		 * release without moving is the click's release */
		if (!_drags->active ()) {
			_drags->set (new ControlPointDrag (*this, cp), ev);
		}
		return true;
	}
	// With a drag running, the release belongs to the drag and must not be taken for a click as
	// well, so the remembered point is dropped and nothing more is done.
	if (_drags->active ()) {
		_drags->end_grab (ev);
		set_clicked_control_point (nullptr);
		return true;
	}
	/* the release of a press on a point, over that point */
	ControlPoint* clicked = clicked_control_point ();
	set_clicked_control_point (nullptr);
	// A release away from the pressed point does nothing, but it still counts as used, because its
	// press was. A release with no point pressed before it is passed on.
	if (!clicked || cp != clicked) {
		return clicked != nullptr;
	}
	if (Zedor2ezu::Keyboard::is_delete_event (b)) {
		remove_control_point_of (cp->item ());
		return true;
	}
	// The point was forgotten above so that the early returns leave none behind. The selection
	// call takes no point as an argument and works from the clicked one, so it is set again for
	// just that call.
	set_clicked_control_point (cp);
	if (set_selected_control_point_from_click (false, op)) {
		point_selection_changed ();
	}
	set_clicked_control_point (nullptr);
	return true;
}

void
Pianoroll::point_selection_changed ()
{
	for (PianorollMidiView* v : policy_views ()) {
		v->point_selection_changed ();
	}
}

// Selects the control points inside a rubber band over the controller lanes. Velocity lanes are
// passed over, as they hold lollipops and not points. The points of all lanes and all reached
// views are gathered first and then applied as one selection step, so a single undo takes the
// whole band back.
void
Pianoroll::select_all_within (Temporal::timepos_t const& start, Temporal::timepos_t const& end, double y0, double y1,
                              std::list<SelectableOwner*> const&, VELMOR::SelectionOperation op, bool keep_if_all_selected)
{
	Temporal::TempoMapScope scope (*this);
	const std::vector<PianorollMidiView*> views = policy_views ();
	if (views.empty () || !_data_group) {
		return;
	}
	std::list<Selectable*> found;
	for (auto const& l : _automation_lanes) {
		const Noktal::Parameter& p (l.first);
		if (p.type () == VELMOR::NullAutomation || p.type () == VELMOR::MidiVelocityAutomation || !l.second->rect) {
			continue;
		}
		/* the lane where the band is measured: below the rulers */
		VelmorCanvas::Rectangle* rect = l.second->rect;
		const VelmorCanvas::Rect r = _data_group->canvas_to_item (rect->item_to_canvas (rect->get ()));
		const double h = r.height ();
		if (h <= 0 || std::max (r.y0, y0) >= std::min (r.y1, y1)) {
			/* a band that only touches the lane's edge selects nothing there */
			continue;
		}
		/* the band as fractions of the lane's height, 1 at its top */
		const double upper = std::min (1.0, (r.y0 - y0) / h + 1);
		// For a lane from 100 to 200 and a band from 120 to 150, upper is (100 - 120) / 100 + 1 =
		// 0.8 and lower is (100 - 150) / 100 + 1 = 0.5. A band from 50 to 250 would give 1.5 and
		// -0.5, which the limits bring back to 1 and 0, the whole lane.
		const double lower = std::max (0.0, (r.y0 - y1) / h + 1);
		for (PianorollMidiView* v : views) {
			v->get_selectables (p, start, end, lower, upper, found, false);
		}
	}
	Selection& sel = get_selection ();
	// An empty band that would replace the selection clears it, notes and points alike, and
	// records no selection step.
	if (op == VELMOR::SelectionSet && found.empty ()) {
		for (PianorollMidiView* v : views) {
			v->clear_note_selection ();
		}
		sel.clear_points ();
		point_selection_changed ();
		return;
	}
	// Setting or adding what is already selected can be left out on request, but toggling cannot,
	// since it would deselect. The test also holds for an empty list, so adding nothing ends here
	// too when the caller asked for this.
	if (keep_if_all_selected && op != VELMOR::SelectionToggle
	    && std::all_of (found.begin (), found.end (), [] (Selectable* s) { return s->selected (); })) {
		return;
	}
	switch (op) {
	case VELMOR::SelectionSet:
		begin_reversible_selection_op (X_("select all within"));
		sel.set (found);
		break;
	case VELMOR::SelectionToggle:
		begin_reversible_selection_op (X_("toggle select all within"));
		sel.toggle (found);
		break;
	case VELMOR::SelectionAdd:
		begin_reversible_selection_op (X_("add select all within"));
		/* a point already selected is not selected twice */
		found.remove_if ([] (Selectable* s) { return s->selected (); });
		sel.add (found);
		break;
	default:
		// No selection step was begun for this operation, so the commit below must not be reached.
		return;
	}
	commit_reversible_selection_op ();
	point_selection_changed ();
}

// Keyboard focus and the MIDI key bindings follow the pointer: entering takes both, leaving gives
// them back. Each step on the way in has its counterpart on the way out, so a new one should be
// added to both branches.
bool
Pianoroll::canvas_enter_leave (GdkEventCrossing* ev)
{
	/* into or out of a child window: still over the canvas */
	if (ev->detail == GDK_NOTIFY_INFERIOR) {
		return false;
	}
	if (ev->type == GDK_ENTER_NOTIFY) {
		within_track_canvas = true;
		set_canvas_cursor (which_mode_cursor ());
		_canvas->grab_focus ();
		enable_midi_bindings ();
		_midi_note_actions_enabled = true;
	} else {
		within_track_canvas = false;
		disable_midi_bindings ();
		_midi_note_actions_enabled = false;
		// The hook may be unset, and the viewport has a window only once it is realized, so both
		// are tested. The empty set_cursor () drops the piano roll's cursor from that window.
		if (GUIShell::reset_focus) {
			GUIShell::reset_focus (_canvas_viewport);
		}
		if (_canvas_viewport && _canvas_viewport->get_window ()) {
			_canvas_viewport->get_window ()->set_cursor ();
		}
		if (_cross_cursor) {
			_cross_cursor->hide ();
		}
	}
	return false;
}

// Runs the operation once for each view the editing policy reaches, and not at all when there is
// none.
void
Pianoroll::midi_action (std::function<void (MidiView&)> const& op)
{
	Temporal::TempoMapScope scope (*this);
	for (PianorollMidiView* v : policy_views ()) {
		op (*v);
	}
}

void
Pianoroll::escape ()
{
	Temporal::TempoMapScope scope (*this);
	for (PianorollMidiView* v : policy_views ()) {
		v->clear_note_selection ();
	}
	if (!get_selection ().points.empty ()) {
		get_selection ().clear_points ();
	}
}

void
Pianoroll::note_mode_chosen (VELMOR::NoteMode mode)
{
	Temporal::TempoMapScope scope (*this);
	Glib::RefPtr<Gtk::RadioAction> a = note_mode_action (mode);
	// Choosing one radio action also fires the one that loses the choice. Only the action that is
	// now active goes on, so a change is handled once.
	if (!a || !a->get_active () || !_bg) {
		return;
	}
	if (mode != _bg->note_mode ()) {
		_bg->set_note_mode (mode);
		note_mode_button.set_active (mode == VELMOR::Percussive);
		note_mode_button.set_text (mode == VELMOR::Percussive ? _("Percussive") : _("Sustained"));
	}
	instant_save ();
}

VELMOR::NoteMode
Pianoroll::note_mode () const
{
	return _bg ? _bg->note_mode () : VELMOR::Sustained;
}

// Shows the name of the chord selected in the active view; the set passed in is not used. Fewer
// than two notes make no chord, and the display is emptied.
void
Pianoroll::midi_view_selection_changed (std::set<NoteBase*> const&)
{
	/* named for the active view, whichever view's selection changed */
	if (!_inspector) {
		return;
	}
	ChordBox& box = _inspector->chord_box ();
	PianorollMidiView* v = active_view ();
	if (!v || v->selection ().size () < 2) {
		box.show_chord (std::string ());
		return;
	}
	std::vector<int> numbers;
	for (NoteBase* n : v->selection ()) {
		numbers.push_back (n->note ()->note ());
	}
	// Lowest note first, whatever order the selection has. Notes of the same pitch stay in the
	// list as duplicates.
	std::sort (numbers.begin (), numbers.end ());
	box.show_chord (box.identify_chord (numbers));
	/* selecting notes deselects control points */
	if (!get_selection ().points.empty ()) {
		get_selection ().clear_points ();
	}
}

// Gives false without an active view or an inspector, and then leaves the caller's notes and
// arpeggio setting as they were.
bool
Pianoroll::get_midi_chord (int root, std::vector<int>& notes, bool& arpeggiate) const
{
	return active_view () && _inspector && _inspector->chord_box ().get_midi_chord (root, notes, arpeggiate);
}

// Moves a time to the grid, but only if it is near enough, unless ensure_snap demands it. Nearness
// is measured on the screen: a threshold of 10 pixels at 256 samples per pixel is 2560 samples, so
// a time 2560 away still snaps and one 3000 away stays. Zooming in narrows the reach in time.
void
Pianoroll::snap_to_internal (Temporal::timepos_t& first, Temporal::RoundMode direction, SnapPref pref, bool ensure_snap) const
{
	Temporal::TempoMapScope scope (*this);
	const Temporal::timepos_t snapped = snap_to_bbt (first, direction, pref);
	if (!ensure_snap) {
		const samplecnt_t threshold = (samplecnt_t) (UIConfiguration::instance ().get_snap_threshold () * _samples_per_pixel);
		if (std::abs (first.samples () - snapped.samples ()) > threshold) {
			return;
		}
	}
	first = snapped;
}

void
Pianoroll::bindings_changed ()
{
	/* the actions are made anew with the copies: what the user chose in
	 * them (tools, grid, note mode, chord) stays as it was */
	std::unique_ptr<XMLNode> state (&get_state ());
	const Editing::MouseMode mode = current_mouse_mode ();
	const VELMOR::NoteMode notes = note_mode ();
	const std::string chord = current_draw_chord ();
	CueEditor::bindings_changed ();
	set_state (*state, 0);
	set_mouse_mode (mode, true);
	if (Glib::RefPtr<Gtk::RadioAction> a = note_mode_action (notes)) {
		a->set_active (true);
	}
	// The chord is found again by name, and its position in the list picks the action: the fourth
	// name gives draw_chord_action (3). A name no longer in the list falls back to drawing no
	// chord.
	const auto c = std::find (_chord_name_list.begin (), _chord_name_list.end (), chord);
	Glib::RefPtr<Gtk::RadioAction> ca = c == _chord_name_list.end () ? no_draw_chord () : draw_chord_action ((int) (c - _chord_name_list.begin ()));
	if (ca) {
		ca->set_active (true);
	}
}

// Shows one channel in all views, whatever the editing policy, and moves their controller lanes to
// it. Channels are 0 to 15 here and limited to that, so 20 becomes 15, which the selector shows as
// 16.
void
Pianoroll::set_visible_channel (int channel)
{
	Temporal::TempoMapScope scope (*this);
	const bool was = _ignore_channel_changes;
	// Holds back visible_channel_changed () while the views are switched one by one. A report
	// arriving before the active view had its turn would read that view's old channel back into
	// _visible_channel.
	_ignore_channel_changes = true;
	_visible_channel = std::max (0, std::min (15, channel));
	visible_channel_selector.set_text (std::to_string (_visible_channel + 1));
	for (auto& v : _views) {
		v.second.view->set_visible_channel (_visible_channel, true);
		v.second.view->swap_automation_channel (_visible_channel);
	}
	if (_keyboard) {
		_keyboard->instrument_info_change ();
	}
	_ignore_channel_changes = was;
}

// The other direction: the active view changed its channel, and the piano roll follows. A view
// without a channel of its own, given as a negative number, counts as channel 0.
void
Pianoroll::visible_channel_changed ()
{
	PianorollMidiView* v = active_view ();
	if (_ignore_channel_changes || !v) {
		return;
	}
	_visible_channel = std::max (0, v->visible_channel ());
	visible_channel_selector.set_text (std::to_string (_visible_channel + 1));
}

/* ---- the inspector */

bool
Pianoroll::inspector_visible () const
{
	return _inspector_scroller && _inspector_scroller->get_parent () && _inspector_scroller->get_visible ();
}

void
Pianoroll::inspector_button_clicked ()
{
	set_inspector_visibility (!_inspector_scroller || !_inspector_scroller->get_visible ());
}

// The scroller around the inspector is made the first time it is to be shown; a request to hide it
// before then does nothing. Hiding takes it out of the box but keeps it, so showing it again only
// packs it back, in first place. The parent tests make repeated calls harmless to the packing.
void
Pianoroll::set_inspector_visibility (bool yn)
{
	if (!_inspector_scroller) {
		if (!yn) {
			return;
		}
		_inspector_scroller = new Gtk::ScrolledWindow;
		_inspector_scroller->add (*_inspector);
		_inspector_scroller->set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
		_inspector_scroller->set_name ("pianoroll inspector");
		UIConfiguration::instance ().DPIReset.connect (sigc::mem_fun (*_inspector_scroller, &Gtk::Widget::queue_resize));
		_inspector->show_all ();
	}
	if (!yn) {
		if (_inspector_scroller->get_parent ()) {
			_editor_box.remove (*_inspector_scroller);
		}
		_inspector_scroller->hide ();
		instant_save ();
		return;
	}
	if (!_inspector_scroller->get_parent ()) {
		_editor_box.pack_start (*_inspector_scroller, false, false);
		_editor_box.reorder_child (*_inspector_scroller, 0);
	}
	_inspector_scroller->show ();
	instant_save ();
}

/* ---- what a region's settings keep of the piano roll */

namespace {

/* the controller lanes a region's settings name; unknown or damaged entries
 * (a settings file from elsewhere) are left out */
std::set<Noktal::Parameter>
saved_lanes (XMLNode const& lanes)
{
	std::set<Noktal::Parameter> want;
	for (XMLNode const* n : lanes.children ()) {
		uint32_t type = 0, id = 0;
		int channel = 0;
		if (n->name () != X_("Lane") || !n->get_property (X_("type"), type) || !n->get_property (X_("id"), id)) {
			continue;
		}
		n->get_property (X_("channel"), channel);
		const VELMOR::AutomationType t = (VELMOR::AutomationType) type;
		const bool known = t == VELMOR::MidiVelocityAutomation || t == VELMOR::MidiCCAutomation || t == VELMOR::MidiPitchBenderAutomation
		                   || t == VELMOR::MidiChannelPressureAutomation || t == VELMOR::MidiNotePressureAutomation;
		// Checked before the channel is narrowed to eight bits, where 300 would turn into 44 and
		// pass for another number. An entry that names no channel counts as channel 0.
		if (known && channel >= 0 && channel < 16 && id < 128) {
			want.insert (Noktal::Parameter (type, (uint8_t) channel, id));
		}
	}
	return want;
}

} // namespace

// Makes the shown lanes exactly the wanted ones. Lanes in both sets are not touched, because
// add_automation_lane () passes over those already there.
void
Pianoroll::show_lanes (std::set<Noktal::Parameter> const& want)
{
	// Collected as copies first: each removal erases an entry from the map, which would break the
	// loop over it, and remove_automation_lane () still uses the parameter after its entry is
	// gone.
	std::vector<Noktal::Parameter> gone;
	for (auto const& l : _automation_lanes) {
		if (want.find (l.first) == want.end ()) {
			gone.push_back (l.first);
		}
	}
	for (Noktal::Parameter const& p : gone) {
		remove_automation_lane (p);
	}
	for (Noktal::Parameter const& p : want) {
		add_automation_lane (p);
	}
}

// Shows the lanes named by any of the shown regions: if one names velocity and another velocity
// and a controller, both lanes appear, each once.
void
Pianoroll::show_automation_for_all ()
{
	if (!VELMOR_UI::theVelmorUI) {
		return;
	}
	RegionUISettingsManager& m (VELMOR_UI::theVelmorUI->region_ui_settings ());
	std::set<Noktal::Parameter> want;
	bool saved = false;
	for (auto const& v : _views) {
		RegionUISettingsManager::iterator i = m.find (v.first->id ());
		if (i == m.end () || !i->second.lanes) {
			continue;
		}
		// A region saved with no lanes differs from one never saved. The first counts, so if all
		// saved regions name none, the lanes go; with only the second kind, nothing changes.
		saved = true;
		const std::set<Noktal::Parameter> own = saved_lanes (*i->second.lanes);
		want.insert (own.begin (), own.end ());
	}
	/* regions never shown name no lanes: the ones shown stay */
	if (saved) {
		show_lanes (want);
	}
}

// Writes the present display into the settings. Without a note background the note range already
// there stays. The lanes node is written even when no lane is shown, which show_automation_for_all
// () reads as a choice of no lanes, and its property names must agree with those in saved_lanes
// ().
void
Pianoroll::fill_region_ui_settings (RegionUISettings& rsu)
{
	rsu.draw_length = draw_length ();
	rsu.draw_velocity = draw_velocity ();
	rsu.channel = draw_channel ();
	rsu.inspector_visible = inspector_visible ();
	rsu.color_mode = _color_mode;
	if (_bg) {
		rsu.note_min = _bg->lowest_visible_note ();
		rsu.note_max = _bg->highest_visible_note ();
	}
	XMLNode* lanes = new XMLNode (X_("lanes"));
	for (auto const& l : _automation_lanes) {
		XMLNode* n = lanes->add_child (X_("Lane"));
		n->set_property (X_("type"), (uint32_t) l.first.type ());
		n->set_property (X_("channel"), (int) l.first.channel ());
		n->set_property (X_("id"), (uint32_t) l.first.id ());
	}
	rsu.lanes.reset (lanes);
}

void
Pianoroll::set_from_rsu (RegionUISettings& rsu)
{
	// Marks that the changes below come from stored settings. The former value is put back at the
	// end, so a nested call does not end the mark too early.
	const bool was = _applying_rsu;
	_applying_rsu = true;
	CueEditor::set_from_rsu (rsu);
	set_color_mode (rsu.color_mode);
	// Only a proper range within 0 to 127 is used, which also makes the casts to eight bits exact.
	// A range of one note, such as 60 to 60, is passed over and the view keeps its own.
	if (_bg && rsu.note_min >= 0 && rsu.note_max <= 127 && rsu.note_min < rsu.note_max) {
		_bg->apply_note_range ((uint8_t) rsu.note_min, (uint8_t) rsu.note_max, true);
	}
	/* with several regions shown the lanes are those of all of them
	 * (set_region), which one region's settings must not narrow */
	if (rsu.lanes && _views.size () <= 1) {
		show_lanes (saved_lanes (*rsu.lanes));
	}
	_applying_rsu = was;
}

/*
 * Builds a plug-in editor out of stock widgets: one row for each shown parameter or property, laid
 * out in frames for switches, controls and meters. The constructor calls build (), which makes and
 * binds the rows and then passes them to automatic_layout () for placing. User input goes from a
 * row's widget to its control, and the control's change signal brings the value back to the row
 * through an idle refresh. Meters and polled properties are refreshed by a timer that runs only
 * while the editor is mapped. On-screen keys and program choices go to the owning MIDI track when
 * there is one, otherwise straight to the insert.
 */
#include "plugins/windows/generic_pluginui.h"

#include <algorithm>
#include <cmath>

#include <gtkmm/menuitem.h>
#include <gtkmm/separator.h>
#include <gtkmm/viewport.h>

#include "zelt/compose.h"
#include "zelt/transmitter.h"

#include "midipp/midi_patch_manager.h"

#include "velmor/control/automation_control.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/lv2_plugin.h"
#include "velmor/plugins/plug_insert_base.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/read_only_control.h"

#include "zedor2ezu/utils.h"

#include "widgets/misc_widgets.h"

#include "widgets/fastmeter.h"
#include "widgets/slider_controller.h"
#include "widgets/velmor_button.h"
#include "widgets/velmor_ctrl_base.h"
#include "text/control_names.h"
#include "text/control_value_format.h"
#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "event_loop/timers.h"
#include "config/ui_config.h"
#include "shared_widgets/piano_keyboard.h"
#include "plugins/selector/instrument_selector.h"
#include "plugins/windows/plugin_display.h"
#include "plugins/windows/plugin_presets_ui.h"
#include "shared_widgets/automation_controller.h"

using namespace VELMOR;

namespace {

// The states offered in each row's own menu, in menu order. The "All Automation" buttons use a
// shorter list without Latch.
VELMOR::AutoState const automation_states[] = { Off, Play, Write, Touch, Latch };

} // namespace

// Gives the translated captions of the "All Automation" buttons; Off reads as "Manual" there. The
// rows and their menu take their texts from ControlNames instead.
std::string
GenericPluginUI::automation_state_name (AutoState s)
{
	switch (s) {
	case Off: return _("Manual");
	case Play: return _("Play");
	case Write: return _("Write");
	case Touch: return _("Touch");
	case Latch: return _("Latch");
	}
	// Reached only by a value outside the five cases, which gets an empty caption.
	return std::string ();
}

// The order matters: build () fills control_area first, so the program table lands after the
// plug-in's own controls. Since pack_end () stacks from the bottom, the first expander packed ends
// up lowest. With only_controls set, the header, the program table, the keyboard and the expanders
// are left out, and scroll then also selects the compact row style.
GenericPluginUI::GenericPluginUI (std::shared_ptr<PlugInsertBase> insert, bool scroll, bool only_controls)
	: PlugUIBase (insert)
	, scrollable (scroll)
	, controls_only (only_controls)
	, keyboard_expander (_("MIDI Keyboard (audition only)"))
	, keyboard_box (false, 4)
	, velocity_adjustment (100, 1, 127, 1, 16)
	, channel_adjustment (1, 1, 16, 1, 1)
	, velocity_spin (velocity_adjustment, 1.0, 0)
	, channel_spin (channel_adjustment, 1.0, 0)
{
	set_name ("PluginEditor");
	set_border_width (6);
	pack_start (content_box, true, true);

	Gtk::HBox* toolbar = Gtk::manage (new Gtk::HBox (false, 6));
	if (_insert->ui_elements () != PlugInsertBase::NoGUIToolbar) {
		add_common_widgets (toolbar, false);
	} else {
		toolbar->pack_start (*Gtk::manage (new Gtk::Label ("")), true, true);
	}
	header_box.pack_start (*toolbar, false, false);

	// The bulk buttons act through set_all_automation () on the rows gathered in
	// _automatable_rows, which build () fills further down. Connecting them earlier works because
	// the list is read at click time.
	if (_plugin_insert && _plugin_insert->has_automatables ()) {
		Gtk::HBox* all = Gtk::manage (new Gtk::HBox (false, 6));
		Gtk::Label* l = Gtk::manage (new Gtk::Label (_("All Automation")));
		l->set_alignment (1.0, 0.5);
		all->pack_start (*l, true, true);
		for (AutoState s : { Off, Play, Write, Touch }) {
			VelmorWidgets::VelmorButton* b = Gtk::manage (new VelmorWidgets::VelmorButton (automation_state_name (s)));
			b->set_name ("generic button");
			b->signal_clicked.connect (sigc::bind (sigc::mem_fun (*this, &GenericPluginUI::set_all_automation), s));
			all->pack_start (*b, false, false);
		}
		header_box.pack_start (*all, false, false, 6);
	}
	if (!controls_only) {
		content_box.pack_start (header_box, false, false);
	}

	// A plain box cannot scroll by itself, so add () wraps it in a viewport. The cast below
	// fetches that wrapper in order to drop its frame.
	control_scroller.add (control_area);
	/* (the controls' own width is what the scroller asks for: no border) */
	if (Gtk::Viewport* v = dynamic_cast<Gtk::Viewport*> (control_scroller.get_child ())) {
		v->set_shadow_type (Gtk::SHADOW_NONE);
	}
	content_box.pack_start (control_scroller, true, true);
	build ();
	/* a program table for a plug-in that takes MIDI and keeps its programs */
	if (!controls_only && _plugin && _plugin->input_streams ().n_midi () > 0 && _plugin->knows_bank_patch ()) {
		build_midi_table ();
	}
	if (!controls_only) {
		/* from the bottom up: keyboard (or analysis), CPU profile, description */
		if (_insert->ui_elements () & PlugInsertBase::MIDIKeyboard) {
			build_keyboard ();
		} else if (_plugin_insert && _plugin_insert->input_streams ().n_audio () > 0 && _plugin_insert->output_streams ().n_audio () > 0) {
			/* the analysis measures audio through a plug-in insert */
			pack_end (_analysis_expander, false, false);
		}
		if (_insert->provides_stats ()) {
			pack_end (_cpu_profile_expander, false, false);
		}
		/* only a plug-in that tells about itself has a description to open */
		if (_plugin && !_plugin->get_docs ().empty ()) {
			pack_end (_description_expander, false, false);
		}
	}
	// A scrollable editor is as wide as its controls and scrolls vertically. Otherwise the height
	// is fixed by the controls, and a horizontal bar appears only when scroller_size_request ()
	// has capped the width.
	if (scrollable) {
		control_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
		control_scroller.set_name ("PluginEditor");
	} else {
		control_scroller.signal_size_request ().connect (sigc::mem_fun (*this, &GenericPluginUI::scroller_size_request));
		// The first size request comes before there is a window, so it cannot know the monitor.
		// Asking again once realized replaces the fallback limit with the real one.
		control_scroller.signal_realize ().connect ([this] () { control_scroller.queue_resize (); });
		control_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
	}
	content_box.show_all ();
	// The expanders are packed into the outer box and not into content_box, so the show_all ()
	// above does not reach them.
	_description_expander.show ();
	_cpu_profile_expander.show ();
	_analysis_expander.show ();

	/* (a box has no window of its own: no map events, but map and unmap) */
	signal_map ().connect ([this] () { start_updating (nullptr); });
	signal_unmap ().connect ([this] () { stop_updating (nullptr); });
}

// Overrides the width the scroller asks for. On a 1920 pixel wide monitor the limit is 1728:
// controls needing 1500 get 1500, while controls needing 1900 first have their automation buttons
// shortened, are measured again, and get at most 1728.
void
GenericPluginUI::scroller_size_request (Gtk::Requisition* r)
{
	/* as wide as the controls, up to most of the monitor: narrower rows
	 * (one-letter automation states) before a horizontal scroll bar */
	int w = control_area.size_request ().width;
	Glib::RefPtr<Gdk::Window> win = control_scroller.get_window ();
	if (!win || !win->get_screen ()) {
		// No window yet, so no monitor to measure: a fixed cap stands in until the realize handler
		// asks for a new size.
		r->width = std::min (w, 1024);
		return;
	}
	Glib::RefPtr<Gdk::Screen> screen = win->get_screen ();
	// The lower bound keeps a negative index from reaching get_monitor_geometry ().
	int const monitor = std::max (0, screen->get_monitor_at_window (win));
	Gdk::Rectangle geometry;
	screen->get_monitor_geometry (monitor, geometry);
	int const limit = (int) (0.9 * geometry.get_width ());
	if (w > limit) {
		for (ControlUI* row : _input_rows) {
			// Rows already shortened are left alone. Setting the text again at each request would
			// ask for yet another resize from within a size request. Nothing here turns a row back
			// to the long form.
			if (!row->short_autostate ()) {
				row->set_short_autostate (true);
			}
		}
		w = control_area.size_request ().width;
	}
	r->width = std::min (w, limit);
}

GenericPluginUI::~GenericPluginUI ()
{
	// The timer calls output_update () on this object, so it has to stop before the rows go.
	meter_timer_connection.disconnect ();
	delete _automation_state_menu;
	if (piano_keyboard) {
		/* the box may be outside the expander (closed): it holds the keyboard */
		keyboard_box.remove (*piano_keyboard);
		// build_keyboard () creates the keyboard without Gtk::manage (), so it belongs to this
		// object and has to leave its container before it is deleted.
		delete piano_keyboard;
	}
}

// Sets up the audition keyboard under a closed expander. keyboard_box is filled here but not put
// into the expander; toggle_pianokeyboard () adds it on opening and takes it out on closing.
void
GenericPluginUI::build_keyboard ()
{
	piano_keyboard = new APianoKeyboard ();
	// Without this flag the grab_focus () in note_on_event_handler () would have no effect.
	piano_keyboard->set_flags (Gtk::CAN_FOCUS);
	piano_keyboard->NoteOn.connect (sigc::mem_fun (*this, &GenericPluginUI::note_on_event_handler));
	piano_keyboard->NoteOff.connect (sigc::mem_fun (*this, &GenericPluginUI::note_off_event_handler));

	Gtk::HBox* row = Gtk::manage (new Gtk::HBox (false, 0));
	row->pack_start (*Gtk::manage (new Gtk::Label (_("Channel:"))), false, false);
	row->pack_start (channel_spin, false, false);
	row->pack_start (*Gtk::manage (new Gtk::Label (_("Velocity:"))), false, false);
	row->pack_start (velocity_spin, false, false);
	Gtk::HBox* centre = Gtk::manage (new Gtk::HBox (false, 0));
	centre->pack_start (*row, true, false);

	keyboard_box.pack_start (*centre, true, true);
	keyboard_box.pack_start (*piano_keyboard, true, true);

	keyboard_expander.set_expanded (false);
	keyboard_expander.property_expanded ().signal_changed ().connect (sigc::mem_fun (*this, &GenericPluginUI::toggle_pianokeyboard));
	pack_end (keyboard_expander, false, false);
	keyboard_expander.show ();
}

// Runs after each change of the expanded property. The box is a child of the expander only while
// that is open, so a closed keyboard asks for no room.
void
GenericPluginUI::toggle_pianokeyboard ()
{
	if (keyboard_expander.get_expanded ()) {
		keyboard_expander.add (keyboard_box);
		keyboard_box.show_all ();
		return;
	}
	// Closing when the box is not inside leaves nothing to remove and no height to give back.
	if (keyboard_expander.get_child () != &keyboard_box) {
		return;
	}
	// The height has to be read while the box is still laid out, before it is hidden and removed.
	int const h = keyboard_box.get_allocation ().get_height ();
	keyboard_box.hide ();
	keyboard_expander.remove ();
	/* the window gives the keyboard's room back */
	Gtk::Window* win = dynamic_cast<Gtk::Window*> (keyboard_expander.get_toplevel ());
	if (win && win->get_realized ()) {
		int w, wh;
		win->get_size (w, wh);
		// A window 600 high with a keyboard box of 120 shrinks to 480. A window cannot be resized
		// to less than one pixel, hence the lower bound.
		win->resize (w, std::max (1, wh - h));
	}
}

// Builds a three-byte note-on from the spin buttons; the velocity the keyboard reports is ignored
// in favour of the spinner's.
void
GenericPluginUI::note_on_event_handler (int note, int /*velocity*/)
{
	piano_keyboard->grab_focus ();
	uint8_t msg[3];
	// The spinner counts channels from 1 and the status byte from 0: channel 1 gives 0x90, channel
	// 10 gives 0x99.
	msg[0] = 0x90 + (uint8_t) (channel_spin.get_value_as_int () - 1);
	msg[1] = (uint8_t) note;
	// The adjustment starts at 1 because MIDI reads a note-on with velocity 0 as a note-off.
	msg[2] = (uint8_t) velocity_spin.get_value_as_int ();
	send_to_plugin (msg, 3);
}

void
GenericPluginUI::note_off_event_handler (int note)
{
	uint8_t msg[3];
	msg[0] = 0x80 + (uint8_t) (channel_spin.get_value_as_int () - 1);
	msg[1] = (uint8_t) note;
	msg[2] = 0;
	send_to_plugin (msg, 3);
}

// Null when there is no plug-in insert or when its owner is not a MIDI track. Callers use that to
// choose between the track's path and the insert's.
MidiTrack*
GenericPluginUI::midi_track () const
{
	return _plugin_insert ? dynamic_cast<MidiTrack*> (_plugin_insert->owner ()) : nullptr;
}

// The common way out for raw MIDI from the keyboard and, off a MIDI track, from the program table.
// Without a track or an insert the message is dropped silently.
void
GenericPluginUI::send_to_plugin (uint8_t const* msg, uint32_t size)
{
	/* on a MIDI track the track's own immediate input carries it, so that
	 * what the track records and passes on sees it too */
	if (MidiTrack* mt = midi_track ()) {
		mt->write_user_immediate_event (size, msg);
	} else if (_plugin_insert) {
		_plugin_insert->write_immediate_event (size, msg);
	}
}

/* ---- MIDI programs */

std::string
GenericPluginUI::program_table_title () const
{
	return program_frame ? std::string (program_frame->get_label ()) : std::string ();
}

// Makes one dropdown per MIDI channel, reads the plug-in's names, fills the lists and only then
// subscribes to later changes. The title tells whether a choice goes through the track's controls
// or only to the plug-in.
void
GenericPluginUI::build_midi_table ()
{
	Gtk::Table* table = Gtk::manage (new Gtk::Table (8, 5, false));
	table->set_row_spacings (2);
	table->set_col_spacings (2);
	table->set_col_spacing (2, 10);
	table->set_border_width (5);

	program_frame = Gtk::manage (new Gtk::Frame (midi_track () ? _("MIDI Programs (sent to track)") : _("MIDI Programs (volatile)")));
	program_frame->set_name ("BaseFrame");
	program_frame->add (*table);
	/* after the plug-in's own controls (the meters stay last) */
	control_area.pack_start (*program_frame, false, false);

	for (uint8_t i = 0; i < 16; ++i) {
		VelmorWidgets::VelmorDropdown* dd = Gtk::manage (new VelmorWidgets::VelmorDropdown ());
		dd->set_sizing_text ("Stereo Grand Piano");
		dd->set_text_ellipsize (Pango::ELLIPSIZE_END);
		dd->set_layout_ellipsize_width ((int) (114688 * UIConfiguration::instance ().get_ui_scale ()));
		// The index in this vector is the zero-based channel. midi_refill_patches () reads entries
		// 0 to 15 without a check, so all sixteen must exist before it is called.
		program_selectors.push_back (dd);

		Gtk::Label* l = Gtk::manage (new Gtk::Label (ZELT::string_compose (_("C%1:"), (int) i + 1)));
		l->set_alignment (1.0, 0.5);
		// Two blocks of eight with column 2 left empty between them. Channel index 11 goes to
		// column 3, row 3, with the label "C12:" and its list in column 4.
		int const col = 3 * (i / 8);
		int const row = i % 8;
		table->attach (*l, col, col + 1, row, row + 1, Gtk::FILL, Gtk::SHRINK);
		table->attach (*dd, col + 1, col + 2, row, row + 1, Gtk::SHRINK, Gtk::SHRINK);
	}

	if (scrollable) {
		program_frame->show_all ();
		// The table sits beside the controls, so the taller of the two decides the height.
		preferred_height = std::max (preferred_height, program_frame->size_request ().height);
	}

	// The names have to be read before the first fill, which looks them up by the plug-in's model.
	_plugin->read_midnam ();
	midi_refill_patches ();

	_plugin->BankPatchChange.connect (midi_signal_connections, ZELT::invalidator (*this),
	                                  [this] (uint8_t chn) { midi_bank_patch_change (chn); }, gui_loop ());
	_plugin->UpdatedMidnam.connect (midi_signal_connections, ZELT::invalidator (*this),
	                                [this] () { midi_refill_patches (); }, gui_loop ());
}

// Rebuilds all sixteen lists and the key-to-name map; run once at build time and again whenever
// the plug-in reports updated names. The mode stays empty if the model is empty, unknown or has no
// modes, and then the lists stay empty while the channels still show their current program by
// number.
void
GenericPluginUI::midi_refill_patches ()
{
	if (!_plugin) {
		/* the plug-in went: its names with it */
		return;
	}
	MIDI::Name::MidiPatchManager& pm = MIDI::Name::MidiPatchManager::instance ();
	patch_names.clear ();

	std::string const model = _plugin->midnam_model ();
	std::string mode;
	if (!model.empty () && pm.master_device_by_model (model)) {
		std::list<std::string> const modes = pm.custom_device_mode_names_by_model (model);
		if (!modes.empty ()) {
			// Only the first of the model's modes is used.
			mode = modes.front ();
		}
	}
	/* a General MIDI synthesizer: its drum kits (bank 120) first */
	bool const gm_synth = _plugin_insert && _plugin_insert->type () == LV2 && _plugin->unique_id () == InstrumentSelector::general_midi_synth_uri ();

	for (uint8_t i = 0; i < 16; ++i) {
		VelmorWidgets::VelmorDropdown* dd = program_selectors[i];
		dd->clear_items ();
		std::shared_ptr<MIDI::Name::ChannelNameSet> cns;
		if (!mode.empty ()) {
			cns = pm.find_channel_name_set (model, mode, i);
		}
		if (cns) {
			auto add = [this, dd, i] (std::shared_ptr<MIDI::Name::Patch> const& patch) {
				// Bank and program packed into one number, the same form _plugin->bank_patch ()
				// returns. Program 5 in bank 120 gives 120 * 128 + 5 = 15365.
				uint32_t const key = patch->bank_number () * 128u + patch->program_number ();
				// The channel and the key are captured by value, since the menu entry outlives
				// this loop.
				dd->add_menu_elem (patch->name (), [this, i, key] () { midi_bank_patch_select (i, key); });
				patch_names[key] = patch->name ();
			};
			// The drum kits are listed twice for this synthesizer: once above the separator for
			// quick reach, and again at their normal place in the full list below.
			if (gm_synth) {
				for (auto const& bank : cns->patch_banks ()) {
					if (bank->number () != 120) {
						continue;
					}
					for (auto const& patch : bank->patch_name_list ()) {
						add (patch);
					}
				}
				dd->add_separator ();
			}
			for (auto const& bank : cns->patch_banks ()) {
				for (auto const& patch : bank->patch_name_list ()) {
					add (patch);
				}
			}
		}
		// Clearing the items does not pick a new text, so each channel's current program is shown
		// again, this time with the new names.
		midi_bank_patch_change (i);
	}
}

// Shows a channel's current program in its dropdown without sending anything. It uses the patch's
// name if the map knows the key, otherwise bank and program numbers.
void
GenericPluginUI::midi_bank_patch_change (uint8_t channel)
{
	// The channel may come from the plug-in's signal, so it is checked against the number of
	// selectors before it is used as an index.
	if (channel >= program_selectors.size () || !_plugin) {
		return;
	}
	uint32_t const key = _plugin->bank_patch (channel);
	VelmorWidgets::VelmorDropdown* dd = program_selectors[channel];
	// This value means that no program has been set on the channel.
	if (key == UINT32_MAX) {
		dd->set_text (_("--Unset--"));
		return;
	}
	auto i = patch_names.find (key);
	if (i != patch_names.end ()) {
		dd->set_text (i->second);
		return;
	}
	// Takes the packed key apart and shows each part counted from 1. Key 15365 gives msb 0, lsb
	// 120 and program 5, so the text reads "Bank 1,121 Pgm 6".
	uint32_t const msb = key / 16384;
	uint32_t const lsb = (key / 128) % 128;
	uint32_t const pgm = key % 128;
	dd->set_text (ZELT::string_compose (_("Bank %1,%2 Pgm %3"), msb + 1, lsb + 1, pgm + 1));
}

// Sends the chosen program as bank MSB, bank LSB and program change. The order matters, because in
// MIDI a bank select takes effect only with the program change that follows it.
void
GenericPluginUI::midi_bank_patch_select (uint8_t channel, uint32_t key)
{
	// The reverse of the packing in midi_refill_patches (). Program 5 in bank 130 has key 16645:
	// 16645 / 16384 = 1, 130 % 128 = 2, and the program is 5. Each part fits the seven bits of a
	// MIDI data byte.
	uint8_t const msb = (uint8_t) ((key / 16384) & 0x7f);
	uint8_t const lsb = (uint8_t) ((key / 128) % 128);
	uint8_t const pgm = (uint8_t) (key % 128);
	channel &= 0x0f;

	if (MidiTrack* mt = midi_track ()) {
		/* through the track's controls, so that they show and can be automated */
		struct {
			AutomationType type;
			uint32_t id;
			uint8_t value;
		} const controls[] = { { MidiCCAutomation, 0, msb }, { MidiCCAutomation, 32, lsb }, { MidiPgmChangeAutomation, 0, pgm } };
		// The array keeps the bank-before-program order. A control the track does not have is
		// skipped and the others are still set.
		for (auto const& c : controls) {
			std::shared_ptr<AutomationControl> ac = mt->automation_control (Noktal::Parameter (c.type, channel, c.id), true);
			if (ac) {
				ac->set_value (c.value, ZELT::Controllable::NoGroup);
			}
		}
		// The track's controls have carried the change, so the raw messages below must not be sent
		// as well.
		return;
	}

	// The same three steps as plain messages: controllers 0x00 and 0x20 select the bank, and the
	// 0xc0 message carries only one data byte.
	uint8_t const bank_msb[3] = { (uint8_t) (0xb0 + channel), 0x00, msb };
	uint8_t const bank_lsb[3] = { (uint8_t) (0xb0 + channel), 0x20, lsb };
	uint8_t const program[2] = { (uint8_t) (0xc0 + channel), pgm };
	send_to_plugin (bank_msb, 3);
	send_to_plugin (bank_lsb, 3);
	send_to_plugin (program, 2);
}

// Decides which frame a row goes to. Call it only after binding, since bind_input () is what marks
// a toggled parameter as a switch. The switch test comes first because such a row would otherwise
// count as an ordinary control.
GenericPluginUI::LayoutRow
GenericPluginUI::layout_row (ControlUI* r)
{
	return { r, r->label (), r->is_switch () ? LayoutRow::Switch : (r->is_input () ? LayoutRow::Control : LayoutRow::Meter) };
}

// Makes and binds one row per usable parameter, adds the LV2 property rows after them and hands
// the whole list to the layout. A plug-in insert with no rows shows its preset browser instead, if
// its presets have descriptions.
void
GenericPluginUI::build ()
{
	std::vector<LayoutRow> rows;
	if (_plugin) {
		for (uint32_t i = 0; i < _plugin->parameter_count (); ++i) {
			if (!_plugin->parameter_is_control (i) || _plugin->parameter_is_hidden (i)) {
				continue;
			}
			std::string const name = _plugin->parameter_name (i);
			if (name == "latency" || name == "hidden") {
				continue;
			}
			// Only inputs have a settable control. For an output this stays null on purpose, and a
			// read-only control is fetched below.
			std::shared_ptr<AutomationControl> c = _plugin->parameter_is_input (i) ? _insert->plugin_control (i) : std::shared_ptr<AutomationControl> ();
			if (c && (c->flags () & ZELT::Controllable::HiddenControl)) {
				/* kept out of the generic editor */
				continue;
			}
			ControlUI* row = Gtk::manage (new ControlUI (*this, i, name));
			if (_plugin->parameter_is_input (i)) {
				if (!c) {
					// The row is managed but has no parent yet, so no container would delete it.
					delete row;
					continue;
				}
				row->bind_input (c);
				_input_rows.push_back (row);
				// Only rows that keep automation go on this list, which is what the "All
				// Automation" buttons work through. bind_input () settles the answer, so it has to
				// come first.
				if (row->automatable ()) {
					_automatable_rows.push_back (row);
				}
			} else {
				std::shared_ptr<ReadOnlyControl> c = _insert->control_output (i);
				if (!c) {
					delete row;
					continue;
				}
				row->bind_output (c);
				_output_rows.push_back (row);
			}
			/* what the plug-in tells of the parameter */
			std::string const docs = _plugin->get_parameter_docs (i);
			if (!docs.empty ()) {
				VelmorWidgets::set_tooltip (*row, docs);
			}
			rows.push_back (layout_row (row));
		}
		build_property_rows (rows);
	}
	if (!rows.empty () || !_plugin_insert) {
		automatic_layout (rows);
	} else if (has_descriptive_presets ()) {
		_preset_browser = new PluginPresetsUI (_insert);
		control_area.pack_start (*_preset_browser, true, true);
		if (scrollable) {
			_preset_browser->show_all ();
			preferred_height = std::max (preferred_height, _preset_browser->size_request ().height);
		}
	}
	// Gives the meters a first value at once; the timer starts only when the editor is mapped.
	output_update ();
	if (_plugin) {
		// A preset may change many parameters, so all input rows are read again once it has
		// loaded.
		_plugin->PresetLoaded.connect (_control_connections, ZELT::invalidator (*this), std::bind (&GenericPluginUI::update_input_displays, this), gui_loop ());
	}
}

namespace {

/* the number a label carries (from its first digit on); -1 without one */
long
label_number (std::string const& l)
{
	for (size_t i = 0; i < l.size (); ++i) {
		if (isdigit ((unsigned char) l[i])) {
			return strtol (l.c_str () + i, nullptr, 10);
		}
	}
	return -1;
}

// Any digit matches any other, so "Osc 1" and "Osc 2" compare as the same name.
bool
same_char (char a, char b)
{
	return a == b || (isdigit ((unsigned char) a) && isdigit ((unsigned char) b));
}

} // namespace

// Scores each label against the one before it: characters shared at the start plus those shared at
// the end, plus one, over the summed lengths. "Attack" after "Release" shares nothing and gets
// 1/13, about 0.08. "EQ1 Freq" after "EQ1 Gain" shares four leading characters, giving 5/16, and
// one more for the common number, about 1.31. The first label has no neighbour and gets 1.
std::vector<float>
GenericPluginUI::label_similarity (std::vector<std::string> const& labels)
{
	std::vector<float> scores;
	for (size_t i = 0; i < labels.size (); ++i) {
		if (i == 0) {
			scores.push_back (1.f);
			continue;
		}
		std::string const& a = labels[i];
		std::string const& b = labels[i - 1];
		size_t const n = std::min (a.size (), b.size ());
		size_t head = 0, tail = 0;
		while (head < n && same_char (a[head], b[head])) {
			++head;
		}
		// The tail is counted separately and may overlap the head, so identical names score a
		// little above 1 even without a number.
		while (tail < n && same_char (a[a.size () - 1 - tail], b[b.size () - 1 - tail])) {
			++tail;
		}
		float score = (float) (head + tail + 1) / (float) (a.size () + b.size ());
		long const num = label_number (a);
		if (num != -1 && num == label_number (b)) {
			score += 1.f;
		}
		scores.push_back (score);
	}
	return scores;
}

// A label scoring at or below the result starts a new group. A best score of 1.31 gives the fixed
// 0.3, and a best of 0.8 gives 0.1. When no pair reaches 0.7 the result is negative, no score can
// be that low, and the names are not split. The first score is a fixed 1 and says nothing, so it
// is left out.
float
GenericPluginUI::group_threshold (std::vector<float> const& scores)
{
	float most = 0.f;
	for (size_t i = 1; i < scores.size (); ++i) {
		most = std::max (most, scores[i]);
	}
	/* names that share a number group strongly: a fixed line between groups */
	return most > 1.f ? 0.3f : most - 0.7f;
}

// Sorts the rows into a switch table, one or more control columns and a row of meters. The frames
// for switches and controls are made first, to fix their order from left to right, and are removed
// again if they stay empty.
void
GenericPluginUI::automatic_layout (std::vector<LayoutRow> const& rows)
{
	bool const compact = scrollable && controls_only;
	Gtk::Table* switches = Gtk::manage (new Gtk::Table (12, 1, false));
	switches->set_spacings (2);
	switches->set_border_width (compact ? 1 : 5);
	Gtk::Table* meters = Gtk::manage (new Gtk::Table (1, 4, true));
	meters->set_spacings (2);
	meters->set_border_width (5);
	control_area.set_spacing (compact ? 5 : 10);
	control_area.set_border_width (compact ? 0 : 10);

	Gtk::Frame* switch_frame = Gtk::manage (new Gtk::Frame (_("Switches")));
	switch_frame->set_name ("BaseFrame");
	switch_frame->add (*switches);
	control_area.pack_start (*switch_frame, true, true);

	// Adds a fresh "Controls" frame to the right of the earlier ones and returns it with the box
	// that takes its rows.
	auto new_column = [this, compact] () {
		Gtk::Frame* f = Gtk::manage (new Gtk::Frame (_("Controls")));
		f->set_name ("BaseFrame");
		Gtk::VBox* b = Gtk::manage (new Gtk::VBox (false, compact ? 2 : 1));
		b->set_border_width (compact ? 1 : 5);
		f->add (*b);
		control_area.pack_start (*f, true, true);
		return std::make_pair (f, b);
	};
	std::pair<Gtk::Frame*, Gtk::VBox*> column = new_column ();

	uint32_t sw_col = 0, sw_row = 0, meter_col = 0, n_switches = 0, n_meters = 0;
	// Pointers into rows, which stays unchanged for the whole call.
	std::vector<LayoutRow const*> controls;
	for (LayoutRow const& e : rows) {
		if (e.place == LayoutRow::Switch) {
			// A fixed editor breaks the switches into columns of twelve: the 13th starts column 1
			// and widens the table. A scrollable one keeps a single column and grows downwards.
			if (sw_row >= 12 && !scrollable) {
				sw_row = 0;
				++sw_col;
				if (sw_col == switches->property_n_columns ()) {
					switches->resize (12, sw_col + 2);
				}
			}
			if (scrollable && sw_row >= switches->property_n_rows ()) {
				switches->resize (sw_row + 1, 1);
			}
			switches->attach (*e.widget, sw_col, sw_col + 1, sw_row, sw_row + 1, Gtk::EXPAND | Gtk::FILL, Gtk::FILL);
			++sw_row;
			++n_switches;
		} else if (e.place == LayoutRow::Control) {
			// Controls are only collected here, since grouping needs all their labels first.
			controls.push_back (&e);
		} else if (!controls_only) {
			meters->attach (*e.widget, meter_col, meter_col + 1, 0, 1, Gtk::EXPAND | Gtk::FILL, Gtk::FILL);
			++meter_col;
			++n_meters;
			if (meter_col == meters->property_n_columns ()) {
				meters->resize (1, meter_col + 1);
			}
		}
	}

	/* controls whose names look alike stay together: a line between
	 * groups, a new column at a group's start once a column is long */
	std::vector<std::string> labels;
	for (LayoutRow const* e : controls) {
		labels.push_back (e->label);
	}
	std::vector<float> const scores = label_similarity (labels);
	float const threshold = group_threshold (scores);
	uint32_t n = 0;
	for (size_t i = 0; i < controls.size (); ++i) {
		// A scrollable editor does not count, so n stays 0 and its controls remain in one column
		// however many there are.
		if (!scrollable) {
			++n;
		}
		if (!compact) {
			bool const group_start = scores[i] <= threshold;
			// n already includes the current control. The first column therefore takes at most 24,
			// and a group that begins at the 18th control or later moves to a new column instead
			// of being split by a line.
			if (n > 24 || (group_start && n >= 18)) {
				column = new_column ();
				n = 0;
			} else if (group_start) {
				Gtk::HSeparator* line = Gtk::manage (new Gtk::HSeparator);
				line->set_size_request (-1, 5);
				column.second->pack_start (*line, false, false);
			}
		}
		column.second->pack_start (*controls[i]->widget, false, false);
	}
	if (scrollable && !controls.empty ()) {
		preferred_height = (int) (30 * controls.size () * UIConfiguration::instance ().get_ui_scale ());
	}
	// Only the first column can be empty: a later one is made just before a control is put into
	// it.
	if (column.second->get_children ().empty ()) {
		control_area.remove (*column.first);
	}
	if (n_switches == 0) {
		control_area.remove (*switch_frame);
	}
	if (n_meters > 0) {
		Gtk::Frame* f = Gtk::manage (new Gtk::Frame (_("Meters")));
		f->set_name ("BaseFrame");
		f->add (*meters);
		// Packed from the end, so the meters stay rightmost even when the program table is added
		// afterwards. The inline display, packed from the end next, lands to their left.
		control_area.pack_end (*f, true, true);
	} else {
		// This table was not put into a container, so nothing else would free it.
		delete meters;
	}
	/* a plug-in that draws a picture of itself and wants it in its editor */
	if (!controls_only && _plugin && _plugin->inline_display_in_gui ()) {
		_inline_display = Gtk::manage (new PluginDisplay (_plugin, 300));
		control_area.pack_end (*_inline_display, true, true);
	}
	control_area.show_all ();
}

// Appends rows for the properties of an LV2 plug-in; for other kinds it does nothing. Numbers get
// a normal ControlUI row, text an entry, and the remaining types a file button.
void
GenericPluginUI::build_property_rows (std::vector<LayoutRow>& rows)
{
	std::shared_ptr<LV2Plugin> lv2 = std::dynamic_pointer_cast<LV2Plugin> (_plugin);
	if (!lv2) {
		return;
	}
	/* by key, as the plug-in's property table holds them */
	std::vector<LV2Plugin::PropertyDescriptor const*> by_key;
	for (LV2Plugin::PropertyDescriptor const& d : lv2->property_descriptors ()) {
		by_key.push_back (&d);
	}
	std::stable_sort (by_key.begin (), by_key.end (), [] (LV2Plugin::PropertyDescriptor const* a, LV2Plugin::PropertyDescriptor const* b) {
		return a->key < b->key;
	});
	for (LV2Plugin::PropertyDescriptor const* pd : by_key) {
		LV2Plugin::PropertyDescriptor const& d (*pd);
		if (d.label == "hidden") {
			/* the plug-in keeps it for itself */
			continue;
		}
		if (d.numeric ()) {
			/* a number: a row like a parameter's, on the insert's control */
			std::shared_ptr<AutomationControl> c = _insert->property_control (d.key);
			if (!c) {
				ZELT::error << ZELT::string_compose (_("Plugin Editor: no control for property %1"), d.key) << ZELT::endmsg;
				continue;
			}
			// The property key takes the place of the port number here, and the automation type
			// marks the row as a property.
			ControlUI* row = Gtk::manage (new ControlUI (*this, d.key, d.label, PluginPropertyAutomation));
			row->bind_input (c);
			_input_rows.push_back (row);
			if (row->automatable ()) {
				_automatable_rows.push_back (row);
			}
			rows.push_back (layout_row (row));
			// Makes start_updating () run the timer even without meters, and output_update ()
			// collect the plug-in's property notes.
			_polls_properties = true;
			continue;
		}
		Gtk::HBox* row = Gtk::manage (new Gtk::HBox (false, 4));
		Gtk::Label* name = Gtk::manage (new Gtk::Label (d.label));
		name->set_alignment (Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER);
		row->pack_start (*name, false, true);
		uint32_t const key = d.key;
		Variant const now = lv2->get_property (key);
		if (d.datatype == Variant::STRING) {
			Gtk::Entry* e = Gtk::manage (new Gtk::Entry ());
			if (now.type () == Variant::STRING) {
				e->set_text (now.get_string ());
			}
			// Connected after the initial text is set, so that filling the entry does not send the
			// value back to the plug-in.
			e->signal_changed ().connect ([this, key, e] () { set_string_property (key, e); });
			row->pack_start (*e, true, true);
			_string_entries[key] = e;
		} else {
			Gtk::FileChooserButton* b = Gtk::manage (new Gtk::FileChooserButton (d.label, Gtk::FILE_CHOOSER_ACTION_OPEN));
			Zedor2ezu::add_volume_shortcuts (*b);
			if (now.type () == Variant::PATH && !now.get_path ().empty ()) {
				b->set_filename (now.get_path ());
			}
			b->signal_file_set ().connect ([this, key, b] () { set_path_property (key, b); });
			row->pack_start (*b, true, true);
			_path_choosers[key] = b;
		}
		/* in its key's place among the numbers: a text entry with the
		 * controls, a file button with the switches */
		rows.push_back ({ row, d.label, d.datatype == Variant::STRING ? LayoutRow::Control : LayoutRow::Switch });
		// These two vectors run in parallel: row_label () finds a plain box in the first and its
		// name at the same index in the second.
		_property_rows.push_back (row);
		_property_labels.push_back (d.label);
	}
	if (by_key.empty ()) {
		return;
	}
	// Has to be connected before announce_properties () below, otherwise the plug-in's answers
	// could arrive with nobody listening.
	lv2->PropertyChanged.connect (_property_connection, ZELT::invalidator (*this), [this] (uint32_t k, Variant const& v) { string_property_changed (k, v); }, gui_loop ());
	/* the rows start from what the plug-in holds now, not from what this
	 * host last sent it */
	lv2->announce_properties ();
}

// Runs at each edit of the entry. The flag is up while string_property_changed () writes to the
// entry, so a value that came from the plug-in is not sent back to it.
void
GenericPluginUI::set_string_property (uint32_t key, Gtk::Entry* e)
{
	if (_ignore_property_change) {
		return;
	}
	if (std::shared_ptr<LV2Plugin> lv2 = std::dynamic_pointer_cast<LV2Plugin> (_plugin)) {
		lv2->set_property (key, Variant (Variant::STRING, e->get_text ()));
	}
}

void
GenericPluginUI::set_path_property (uint32_t key, Gtk::FileChooserButton* b)
{
	if (_ignore_property_change) {
		return;
	}
	if (std::shared_ptr<LV2Plugin> lv2 = std::dynamic_pointer_cast<LV2Plugin> (_plugin)) {
		lv2->set_property (key, Variant (Variant::PATH, b->get_filename ()));
	}
}

// Brings a property value from the plug-in into its entry or file button. A key without a widget
// is ignored.
void
GenericPluginUI::string_property_changed (uint32_t key, Variant const& v)
{
	/* what this editor itself set comes back here too: the widgets keep
	 * their text, no new message goes out */
	_ignore_property_change = true;
	if (v.type () == Variant::STRING) {
		auto i = _string_entries.find (key);
		// An equal text is left alone, so the entry the user is typing in is not rewritten by the
		// echo of its own change. When set_text () does run, it emits the changed signal before
		// returning, which is why the flag has to be up around it.
		if (i != _string_entries.end () && i->second->get_text () != v.get_string ()) {
			i->second->set_text (v.get_string ());
		}
	} else if (v.type () == Variant::PATH) {
		auto i = _path_choosers.find (key);
		if (i != _path_choosers.end () && i->second->get_filename () != v.get_path ()) {
			i->second->set_filename (v.get_path ());
		}
	}
	_ignore_property_change = false;
}

// The titles of the frames now in control_area. Children that are not frames, such as the preset
// browser, are passed over.
std::vector<std::string>
GenericPluginUI::frame_labels () const
{
	std::vector<std::string> v;
	for (Gtk::Widget const* w : const_cast<Gtk::HBox&> (control_area).get_children ()) {
		if (Gtk::Frame const* f = dynamic_cast<Gtk::Frame const*> (w)) {
			v.push_back (const_cast<Gtk::Frame*> (f)->get_label ());
		}
	}
	return v;
}

// Reads the finished layout back as one list of labels per column, with "-" for a separator line.
// Columns are recognized by their translated title, so it has to match the one automatic_layout ()
// gives them.
std::vector<std::vector<std::string>>
GenericPluginUI::control_columns () const
{
	std::vector<std::vector<std::string>> columns;
	for (Gtk::Widget const* w : const_cast<Gtk::HBox&> (control_area).get_children ()) {
		Gtk::Frame const* f = dynamic_cast<Gtk::Frame const*> (w);
		if (!f || const_cast<Gtk::Frame*> (f)->get_label () != _("Controls")) {
			continue;
		}
		Gtk::Container const* box = dynamic_cast<Gtk::Container const*> (f->get_child ());
		std::vector<std::string> column;
		for (Gtk::Widget const* c : const_cast<Gtk::Container*> (box)->get_children ()) {
			column.push_back (dynamic_cast<Gtk::HSeparator const*> (c) ? std::string ("-") : row_label (c));
		}
		columns.push_back (column);
	}
	return columns;
}

// Reads the switch labels back column by column, from top to bottom.
std::vector<std::string>
GenericPluginUI::switch_rows () const
{
	std::vector<std::string> v;
	for (Gtk::Widget const* w : const_cast<Gtk::HBox&> (control_area).get_children ()) {
		Gtk::Frame* f = const_cast<Gtk::Frame*> (dynamic_cast<Gtk::Frame const*> (w));
		Gtk::Table* t = f && f->get_label () == _("Switches") ? dynamic_cast<Gtk::Table*> (f->get_child ()) : nullptr;
		if (!t) {
			continue;
		}
		std::vector<std::pair<std::pair<guint, guint>, std::string>> placed;
		for (Gtk::Widget* c : t->get_children ()) {
			guint col = 0, row = 0;
			// The table does not hand out its children in layout order, so each one's cell is
			// queried and the list sorted. The pair puts the column first, so column 0, row 11
			// comes before column 1, row 0.
			gtk_container_child_get (GTK_CONTAINER (t->gobj ()), c->gobj (), "left-attach", &col, "top-attach", &row, nullptr);
			placed.push_back ({ { col, row }, row_label (c) });
		}
		std::sort (placed.begin (), placed.end ());
		for (auto const& p : placed) {
			v.push_back (p.second);
		}
	}
	return v;
}

// Works for both kinds of row: a ControlUI knows its own label, and a text or file property is
// looked up in the parallel vectors. Any other widget gives an empty string.
std::string
GenericPluginUI::row_label (Gtk::Widget const* w) const
{
	if (ControlUI const* r = dynamic_cast<ControlUI const*> (w)) {
		return r->label ();
	}
	for (size_t i = 0; i < _property_rows.size (); ++i) {
		if (_property_rows[i] == w) {
			return _property_labels[i];
		}
	}
	return std::string ();
}

// Property rows sit in the same list and keep their key where others keep the port, so equal
// numbers may mean different things. The property test keeps them apart, and row_for_property ()
// makes the opposite one.
GenericPluginUI::ControlUI*
GenericPluginUI::row_for_port (uint32_t p) const
{
	for (ControlUI* r : _input_rows) {
		if (r->port () == p && !r->is_property ()) {
			return r;
		}
	}
	for (ControlUI* r : _output_rows) {
		if (r->port () == p) {
			return r;
		}
	}
	return nullptr;
}

GenericPluginUI::ControlUI*
GenericPluginUI::row_for_property (uint32_t key) const
{
	for (ControlUI* r : _input_rows) {
		if (r->port () == key && r->is_property ()) {
			return r;
		}
	}
	return nullptr;
}

// Called on mapping. Without meters or polled properties there is nothing to refresh and no timer
// is started.
bool
GenericPluginUI::start_updating (GdkEventAny*)
{
	if (!_output_rows.empty () || _polls_properties) {
		// Dropping an earlier connection first keeps a second map from leaving two timers running.
		meter_timer_connection.disconnect ();
		meter_timer_connection = Timers::super_rapid_connect (sigc::mem_fun (*this, &GenericPluginUI::output_update));
	}
	return false;
}

bool
GenericPluginUI::stop_updating (GdkEventAny*)
{
	meter_timer_connection.disconnect ();
	return false;
}

// The timer's work, also called once by build (). Property notes are taken before the meters are
// read.
void
GenericPluginUI::output_update ()
{
	if (_polls_properties) {
		/* the rows follow their controls, which follow what the plug-in said */
		if (std::shared_ptr<LV2Plugin> lv2 = std::dynamic_pointer_cast<LV2Plugin> (_plugin)) {
			lv2->take_property_notes ();
		}
	}
	for (ControlUI* r : _output_rows) {
		r->output_update ();
	}
}

void
GenericPluginUI::update_input_displays ()
{
	for (ControlUI* r : _input_rows) {
		r->control_changed ();
	}
}

// Rows that cannot be automated are not on the list and keep their state. Each button text follows
// when its automation list signals the change.
void
GenericPluginUI::set_all_automation (AutoState s)
{
	if (!_plugin_insert) {
		return;
	}
	for (ControlUI* r : _automatable_rows) {
		_plugin_insert->set_parameter_automation_state (r->parameter (), s);
	}
}

// Reports Off where no automation can exist: without a plug-in insert, or for an output row.
AutoState
GenericPluginUI::automation_state_of (ControlUI const* row) const
{
	if (!_plugin_insert || !row->is_input ()) {
		return Off;
	}
	return _plugin_insert->get_parameter_automation_state (row->parameter ());
}

// Opens the state menu for a row on a single left press. Other button events are swallowed too,
// since the handler runs before the button's own and returns true.
bool
GenericPluginUI::astate_button_event (GdkEventButton* ev, ControlUI* row)
{
	if (ev->button != 1 || ev->type != GDK_BUTTON_PRESS) {
		return true;
	}
	if (!_automation_state_menu) {
		_automation_state_menu = new Gtk::Menu;
		_automation_state_menu->set_name ("VelmorContextMenu");
		_automation_state_menu->set_reserve_toggle_size (false);
	}
	// The menu is shared by all rows and its entries are bound to one of them, so they are made
	// anew each time. The children are copied first because remove () changes the list being
	// walked, and they are deleted by hand because they are not managed.
	for (Gtk::Widget* w : std::vector<Gtk::Widget*> (_automation_state_menu->get_children ())) {
		_automation_state_menu->remove (*w);
		delete w;
	}
	for (AutoState s : automation_states) {
		Gtk::MenuItem* mi = new Gtk::MenuItem (ControlNames::astate_string (s));
		mi->signal_activate ().connect (sigc::bind (sigc::mem_fun (*this, &GenericPluginUI::set_automation_state), s, row));
		_automation_state_menu->append (*mi);
	}
	_automation_state_menu->show_all ();
	Zedor2ezu::anchored_menu_popup (_automation_state_menu, &row->automation_button (), ControlNames::astate_string (automation_state_of (row)), 1, ev->time);
	return true;
}

// The menu's choice. The row's button is not touched here; the automation list's signal updates
// it.
void
GenericPluginUI::set_automation_state (AutoState s, ControlUI* row)
{
	if (_plugin_insert) {
		_plugin_insert->set_parameter_automation_state (row->parameter (), s);
	}
}

/* ---- rows */

GenericPluginUI::ControlUI::ControlUI (GenericPluginUI& ui, uint32_t port, std::string const& label, AutomationType type)
	: Gtk::HBox (false, 5)
	, _ui (ui)
	, _port (port)
	, _type (type)
	, _label (label)
{
	_label.set_name ("PluginParameterLabel");
	_label.set_alignment (0.0, 0.5);
	_value.set_width_chars (10);
	_value.set_alignment (0.0, 0.5);
}

// The meter is made without Gtk::manage (), so the row owns it and must take it out of its box
// before deleting it. Rows without a meter have a null pointer here.
GenericPluginUI::ControlUI::~ControlUI ()
{
	if (_meter.first) {
		if (Gtk::Container* p = _meter.first->get_parent ()) {
			p->remove (*_meter.first);
		}
		delete _meter.first;
	}
}

// Turns the row into an input: a dropdown for named values, otherwise a controller for a switch,
// knob or slider, plus the automation button. The change signals are connected near the end, after
// the widgets they update exist.
void
GenericPluginUI::ControlUI::bind_input (std::shared_ptr<AutomationControl> c)
{
	_control = c;
	ParameterDescriptor const& d = c->desc ();
	/* named values: a list, when they are a choice or name every step */
	bool choice = false;
	if (!d.scale_points.empty ()) {
		if (d.enumeration) {
			choice = true;
		} else if (d.integer_step) {
			/* (whole numbers step by one) */
			int const steps = (int) (d.upper - d.lower + 1);
			// An integer range is a list only if every step has a name. A range of 0 to 3 has 4
			// steps: four scale points make a dropdown, three leave a slider, because a list could
			// not reach the unnamed value.
			choice = steps != 0 && (size_t) steps == d.scale_points.size ();
		}
	}
	bool const compact = _ui.scrollable && _ui.controls_only;
	if (choice) {
		pack_start (_label, true, true);
		_choices = Gtk::manage (new VelmorWidgets::VelmorDropdown);
		/* the control, for binding and learning on the list: a click only
		 * opens the list, the choices set it */
		_choices->set_controllable (c);
		_choices->set_click_sets_controllable (false);
		for (auto const& sp : d.scale_points) {
			_choices->add_menu_elem (sp.first, sigc::bind (sigc::mem_fun (*this, &ControlUI::choose), sp.second));
		}
		pack_start (*_choices, false, true);
	} else {
		_controller = AutomationController::create (c->parameter (), d, c, compact);
		/* the row refreshes it, once for any burst of changes */
		_controller->stop_updating ();
		VelmorWidgets::VelmorButton* button = dynamic_cast<VelmorWidgets::VelmorButton*> (_controller->widget ());
		VelmorWidgets::VelmorKnob* knob = dynamic_cast<VelmorWidgets::VelmorKnob*> (_controller->widget ());
		if (d.toggled) {
			if (button) {
				button->set_tweaks (VelmorWidgets::VelmorButton::Square);
				button->set_name ("pluginui toggle");
			}
			// Read later by layout_row (). A toggled parameter shown as a dropdown does not get
			// here and is placed among the controls.
			_is_switch = true;
		} else if (compact) {
			_controller->signal_size_request ().connect (sigc::mem_fun (*this, &ControlUI::knob_size_request));
		} else {
			_controller->set_size_request (200, -1);
			_controller->set_name ("ProcessorControlSlider");
			if (d.integer_step) {
				if (VelmorWidgets::BarController* bar = dynamic_cast<VelmorWidgets::BarController*> (_controller->widget ())) {
					bar->set_digits (0);
				}
			}
		}
		// The adjustment works on the interface scale, so the control's own value has to be
		// converted.
		_controller->adjustment ()->set_value (c->internal_to_interface (c->get_value ()));
		if (knob) {
			knob->set_tooltip_prefix (_label.get_text () + ": ");
		}
		if (!compact) {
			pack_start (_label, true, true);
			pack_start (*_controller, false, false);
		} else if (d.toggled || !d.integer_step) {
			pack_start (_label, true, true);
			Gtk::Alignment* a = Gtk::manage (new Gtk::Alignment (0.5, 0.5, 0, 0));
			a->add (*_controller);
			pack_start (*a, false, d.toggled);
		} else {
			pack_start (_label, true, true);
			pack_start (*_controller, false, true);
		}
	}
	_automation.set_name ("plugin automation state button");
	_automation.unset_flags (Gtk::CAN_FOCUS);
	/* a compact row gives it the row's height */
	pack_end (_automation, false, compact);
	_automatable = false;
	// no_show_all is needed as well as hide (), since the later show_all () on the control area
	// would bring the button back.
	if (!_ui._plugin_insert) {
		/* only a plug-in insert keeps automation of its parameters */
		_automation.set_no_show_all (true);
		_automation.hide ();
	} else if (c->flags () & ZELT::Controllable::NotAutomatable) {
		_automation.set_sensitive (false);
		VelmorWidgets::set_tooltip (_automation, _("This control cannot be automated"));
	} else {
		VelmorWidgets::set_tooltip (_automation, _("Automation control"));
		_automation.signal_button_press_event ().connect ([this] (GdkEventButton* ev) { return _ui.astate_button_event (ev, this); }, false);
		_automatable = true;
	}

	if (_ui.scrollable && _ui.controls_only) {
		/* compact: one-letter states, short names; a list has no button */
		_label.set_ellipsize (Pango::ELLIPSIZE_END);
		_label.set_max_width_chars (11);
		if (_choices) {
			_automation.set_no_show_all (true);
			_automation.hide ();
		}
		set_short_autostate (true);
	} else {
		set_short_autostate (false);
	}

	// Changes go through ui_parameter_changed (), which merges bursts, and not directly to
	// control_changed ().
	c->Changed.connect (_connections, ZELT::invalidator (*this), std::bind (&ControlUI::ui_parameter_changed, this), gui_loop ());
	if (std::shared_ptr<AutomationList> l = c->alist ()) {
		l->automation_state_changed.connect (_connections, ZELT::invalidator (*this), std::bind (&ControlUI::automation_state_changed, this), gui_loop ());
	}
	// The first display; a dropdown has no text from the value until this runs.
	control_changed ();
}

// Turns the row into a display for an output. output_update () fills it in, called by the timer
// and not by a signal.
void
GenericPluginUI::ControlUI::bind_output (std::shared_ptr<ReadOnlyControl> c)
{
	_output = c;
	_value_box = Gtk::manage (new Gtk::EventBox);
	_value_box->set_name ("ParameterValueDisplay");
	_value.set_name ("ParameterValueDisplay");
	// Lifts the fixed width set in the constructor. The box around the label is sized by a sample
	// text instead, so the display does not jump as the value changes length.
	_value.set_width_chars (-1);
	_value.set_alignment (0.5, 0.5);
	_value_box->add (_value);
	Zedor2ezu::set_size_request_to_display_given_text (*_value_box, "-888.8g", 2, 6);
	_value_box->show_all ();
	Gtk::VBox* b = Gtk::manage (new Gtk::VBox (false, 3));
	ParameterDescriptor const& d = c->desc ();
	_label.set_alignment (0.5, 0.5);
	if (d.unit == ParameterDescriptor::MIDI_NOTE || d.integer_step || d.enumeration) {
		/* a note, a count or a choice: its value alone, under its name */
		b->pack_end (*_value_box, false, false);
		// Packed from the end after the value, so the name stands above it.
		b->pack_end (_label, false, false);
	} else {
		UIConfiguration& ui = UIConfiguration::instance ();
		_meter.first = new VelmorWidgets::FastMeter (5, 5, VelmorWidgets::FastMeter::Vertical, 0,
		                                             0x0000aaff, 0x008800ff, 0x008800ff, 0x00ff00ff, 0x00ff00ff,
		                                             0xcccc00ff, 0xcccc00ff, 0xffaa00ff, 0xffaa00ff, 0xff0000ff,
		                                             ui.color ("meter background bottom"), ui.color ("meter background top"),
		                                             0x991122ff, 0x551111ff, 55.0, 77.5, 92.5, 100.0, 3);
		/* the name reads upwards beside the meter */
		_label.set_angle (90);
		Gtk::HBox* lm = Gtk::manage (new Gtk::HBox (false, 1));
		lm->pack_start (_label, false, false);
		lm->pack_start (*_meter.first, false, false);
		_meter_row = Gtk::manage (new Gtk::HBox);
		_meter_row->pack_start (*lm, true, false);
		b->pack_start (*_meter_row, false, false);
		b->pack_start (*_value_box, false, false);
		_meter.first->show ();
		_meter.second = true;
	}
	pack_start (*b, true, true);
}

// Control changes may come much faster than the screen needs. The first one schedules an idle call
// and later ones return early until it has run; the refresh reads the value then, so the latest
// one is shown.
void
GenericPluginUI::ControlUI::ui_parameter_changed ()
{
	/* any number of changes before the refresh runs: one refresh (dropped
	 * with the row) */
	if (_display_pending) {
		return;
	}
	_display_pending = true;
	Glib::signal_idle ().connect_once (sigc::mem_fun (*this, &ControlUI::control_changed));
}

// Brings the control's current value into the dropdown or controller. It runs from the idle call,
// after a preset load and once at binding.
void
GenericPluginUI::ControlUI::control_changed ()
{
	// Cleared before the value is read, so that a change arriving afterwards schedules a new
	// refresh and is not lost.
	_display_pending = false;
	++_display_refreshes;
	// The row holds only a weak reference; once the control is gone it keeps its last display.
	std::shared_ptr<AutomationControl> c = _control.lock ();
	if (!c) {
		return;
	}
	// While this is set, choose () returns at once, so showing a value cannot write it back to the
	// control.
	_ignore = true;
	double const v = c->get_value ();
	if (_choices) {
		for (auto const& sp : c->desc ().scale_points) {
			// Compared in float precision, the type choose () takes. If no scale point matches,
			// the dropdown keeps its earlier text.
			if (sp.second == (float) v) {
				_choices->set_active (sp.first);
				break;
			}
		}
	} else if (_controller) {
		_controller->display_effective_value ();
	}
	_ignore = false;
}

// Shows the state on the button, lit for anything but Off, in the long or the one-letter form.
void
GenericPluginUI::ControlUI::automation_state_changed ()
{
	AutoState const st = _ui.automation_state_of (this);
	_automation.set_active (st != Off);
	_automation.set_text (_short_automation_text ? ControlNames::short_astate_string (st) : ControlNames::astate_string (st));
	/* while automation plays the row follows it and cannot be moved */
	if (_controller) {
		_controller->automation_state_changed ();
	}
}

// Sets the form first, then the text the button's width is reserved for, and last refreshes the
// caption, which reads the form. bind_input () also relies on this for the first caption.
void
GenericPluginUI::ControlUI::set_short_autostate (bool yn)
{
	_short_automation_text = yn;
	_automation.set_sizing_text (yn ? std::string ("M") : std::string (_("Mgnual")));
	automation_state_changed ();
}

void
GenericPluginUI::ControlUI::knob_size_request (Gtk::Requisition* r)
{
	/* a knob at least half as big again as the automation button is high */
	Gtk::Requisition const br = _automation.size_request ();
	// With a button 20 pixels high the knob gets at least 30 by 30; a larger request is left as it
	// is.
	int const m = (int) (1.5 * br.height);
	r->width = std::max (r->width, m);
	r->height = std::max (r->height, m);
}

// The dropdown's choice. It does nothing while control_changed () is updating the list or once the
// control is gone.
void
GenericPluginUI::ControlUI::choose (float v)
{
	std::shared_ptr<AutomationControl> c = _control.lock ();
	if (_ignore || !c) {
		return;
	}
	c->set_value (v, ZELT::Controllable::NoGroup);
}

// Writes the output's current value into the text and, where the row has one, the meter. Once the
// control is gone the last value stays.
void
GenericPluginUI::ControlUI::output_update ()
{
	std::shared_ptr<ReadOnlyControl> c = _output.lock ();
	if (!c) {
		return;
	}
	float const v = c->get_parameter ();
	ParameterDescriptor const& d = c->desc ();
	/* the value as the parameter reads (its unit, its steps), in the
	 * display's 31 characters */
	std::string text = format_control_value (d, v);
	if (text.size () > 31) {
		text.resize (31);
	}
	_value.set_text (text);
	// Rows for notes, counts and choices have no meter and stop at the text.
	if (_meter.first && _meter.second) {
		/* the meter deflects as the parameter's own scale says */
		_meter.first->set (d.to_interface (v, false), -1);
	}
}

/*
 * Lets the user pick channel, bank and program for a route and hear the result. A choice from the
 * grid goes through select_bank or select_program to the MIDI track's controls, or as raw MIDI
 * bytes to the instrument; changes reported by controls or plug-in come back through refill_banks
 * or set_active_pgm. The shown channel, _channel, is shared by nearly all methods, and values
 * above 15 make them do nothing. Choosing a program also starts the audition, a timeout that plays
 * the notes of a range one by one.
 */
#include <cstdio>

#include <glibmm/main.h>
#include <gtkmm/alignment.h>
#include <gtkmm/label.h>

#include "zelt/compose.h"
#include "zelt/event_loop.h"

#include "midipp/midnam_patch.h"

#include "velmor/control/automation_control.h"
#include "velmor/control/automation_types.h"
#include "velmor/mixer/instrument_info.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/session/session_object.h"

#include "text/i18n.h"
#include "strips/route/patch_change_widget.h"

using namespace VELMOR;

// _info is a bare pointer obtained from the route, which _route holds on to. _channel starts at
// 255, so the first select_channel is not taken for a repeat. The velocity range starts at 1
// because a MIDI note on with velocity 0 means note off.
PatchChangeWidget::PatchChangeWidget (std::shared_ptr<Route> r)
	: _route (r)
	, _info (&r->instrument_info ())
	, _channel (255)
	, _no_notifications (false)
	, _audition_enable (_("Audition on Change"), VelmorWidgets::VelmorButton::led_default_elements)
	, _audition_start (48, 0, 127, 1, 16)
	, _audition_end (60, 0, 127, 1, 16)
	, _audition_velocity_adj (100, 1, 127, 1, 16)
	, _audition_start_spin (_audition_start)
	, _audition_end_spin (_audition_end)
	, _audition_velocity (_audition_velocity_adj)
	, _audition_note_num (0)
	, _audition_note_on (false)
{
	set_spacing (4);

	Gtk::HBox* bank_box = Gtk::manage (new Gtk::HBox);
	bank_box->set_border_width (2);
	bank_box->set_spacing (4);
	bank_box->pack_start (*Gtk::manage (new Gtk::Label (_("Channel:"))), false, false);
	bank_box->pack_start (_channel_select, false, false);
	bank_box->pack_start (*Gtk::manage (new Gtk::Label (_("Bank:"))), false, false);
	bank_box->pack_start (_bank_dropdown, true, true);
	bank_box->pack_start (*Gtk::manage (new Gtk::Label (_("MSB:"))), false, false);
	bank_box->pack_start (_bank_msb_spin, false, false);
	bank_box->pack_start (*Gtk::manage (new Gtk::Label (_("LSB:"))), false, false);
	bank_box->pack_start (_bank_lsb_spin, false, false);
	pack_start (*bank_box, false, false);

	pack_start (_program_table, true, true);

	if (!midi_track ()) {
		pack_start (*Gtk::manage (new Gtk::Label (_("Note: Patch Selection is volatile (only Midi-Tracks retain bank/patch selection)."))), false, false);
	}

	Gtk::HBox* audition_box = Gtk::manage (new Gtk::HBox);
	audition_box->set_spacing (4);
	audition_box->pack_start (_audition_enable, false, false);
	audition_box->pack_start (*Gtk::manage (new Gtk::Label (_("Start Note:"))), false, false);
	audition_box->pack_start (_audition_start_spin, false, false);
	audition_box->pack_start (*Gtk::manage (new Gtk::Label (_("End Note:"))), false, false);
	audition_box->pack_start (_audition_end_spin, false, false);
	audition_box->pack_start (*Gtk::manage (new Gtk::Label (_("Velocity:"))), false, false);
	audition_box->pack_start (_audition_velocity, false, false);

	Gtk::HBox* outer = Gtk::manage (new Gtk::HBox);
	outer->set_border_width (2);
	outer->pack_start (*audition_box, true, false);
	pack_start (*outer, false, false);

	// One note at a time: _audition_note_num has room for a single sounding note, and that is the
	// one that gets its note off.
	_piano.set_monophonic (true);
	_piano.set_flags (Gtk::CAN_FOCUS);
	_piano.set_size_request (-1, 80);
	pack_start (_piano, false, false);

	// The entry shows 1 to 16, while the captured c is the 0 to 15 that goes into the status
	// bytes.
	for (uint8_t c = 0; c < 16; ++c) {
		char buf[8];
		snprintf (buf, sizeof (buf), "%d", c + 1);
		_channel_select.add_menu_elem (buf, [this, c] () { select_channel (c); });
	}

	_piano.NoteOn.connect (sigc::mem_fun (*this, &PatchChangeWidget::_note_on_event_handler));
	_piano.NoteOff.connect (sigc::mem_fun (*this, &PatchChangeWidget::note_off_event_handler));
	_audition_enable.signal_clicked.connect (sigc::mem_fun (*this, &PatchChangeWidget::audition_toggle));
	_audition_start_spin.signal_value_changed ().connect ([this] () { check_note_range (false); });
	_audition_end_spin.signal_value_changed ().connect ([this] () { check_note_range (true); });

	ZELT::EventLoop* loop = ZELT::EventLoop::get_event_loop_for_thread ();
	_info->Changed.connect (_route_connections, ZELT::invalidator (*this), [this] () { instrument_info_changed (); }, loop);

	// The audition button starts off; audition_toggle keeps both spinners in step with it from
	// then on.
	_audition_start_spin.set_sensitive (false);
	_audition_end_spin.set_sensitive (false);

	// Elsewhere than on a MIDI track the plug-in is the only receiver, so the widget follows the
	// processors and is greyed once no instrument is left.
	if (!midi_track ()) {
		std::weak_ptr<Route> wr (_route);
		_route->processors_changed.connect (_route_connections, ZELT::invalidator (*this), [this] (RouteProcessorChange) { processors_changed (); }, loop);
		processors_changed ();
	}

	// This shows the box itself too, which runs on_show and selects channel 1. It has to come
	// after the set-up above, which that call relies on.
	show_all ();
}

PatchChangeWidget::~PatchChangeWidget ()
{
	// Sends the note off of a sounding note while _route and _piano still exist; otherwise the
	// note would hang.
	cancel_audition ();
}

std::shared_ptr<MidiTrack>
PatchChangeWidget::midi_track () const
{
	return std::dynamic_pointer_cast<MidiTrack> (_route);
}

std::shared_ptr<PluginInsert>
PatchChangeWidget::instrument () const
{
	return std::dynamic_pointer_cast<PluginInsert> (_route->the_instrument ());
}

bool
PatchChangeWidget::instrument_reports () const
{
	std::shared_ptr<PluginInsert> pi = instrument ();
	return pi && pi->plugin () && pi->plugin ()->knows_bank_patch ();
}

std::shared_ptr<AutomationControl>
PatchChangeWidget::control (int type, uint8_t id, uint8_t channel, bool create) const
{
	return _route->automation_control (Noktal::Parameter ((AutomationType) type, channel, id), create);
}

void
PatchChangeWidget::send (size_t size, uint8_t const* buf) const
{
	// The track comes first: a MIDI track that also has an instrument gets the event itself. With
	// neither, the event is dropped.
	if (std::shared_ptr<MidiTrack> mt = midi_track ()) {
		mt->write_immediate_event ((uint32_t) size, buf);
	} else if (std::shared_ptr<PluginInsert> pi = instrument ()) {
		pi->write_immediate_event (size, buf);
	}
}

void
PatchChangeWidget::refresh ()
{
	if (!is_visible ()) {
		return;
	}
	// select_channel ignores the current channel, so it is set to 255 first to force a full
	// reread. If no channel was selected yet, c is 255 itself and nothing happens.
	const uint8_t c = _channel;
	_channel = 255;
	select_channel (c);
}

void
PatchChangeWidget::on_show ()
{
	Gtk::VBox::on_show ();
	// on_hide dropped the control connections but left _channel as it was. Without the 255,
	// select_channel (0) could return early and the widget would no longer follow the controls.
	_channel = 255;
	select_channel (0);
}

void
PatchChangeWidget::on_hide ()
{
	Gtk::VBox::on_hide ();
	_ac_connections.drop_connections ();
	cancel_audition ();
}

// Picks one of three ways to follow the channel: the plug-in's own reports, the controls of a MIDI
// track, or nothing at all. The grid is filled last, from whatever is then in force.
void
PatchChangeWidget::select_channel (uint8_t chn)
{
	if (chn == _channel || chn > 15) {
		return;
	}
	// The note off goes out on _channel, so a note begun on the old channel has to end before
	// _channel moves on.
	cancel_audition ();
	_channel_select.set_text (ZELT::string_compose ("%1", (int) chn + 1));
	_channel = chn;
	_no_notifications = false;
	_ac_connections.drop_connections ();

	ZELT::EventLoop* loop = ZELT::EventLoop::get_event_loop_for_thread ();

	if (instrument_reports ()) {
		instrument ()->plugin ()->BankPatchChange.connect (_ac_connections, ZELT::invalidator (*this), [this] (uint8_t c) { bankpatch_changed (c); }, loop);
	} else {
		// No bank control on this channel yet means that no bank was chosen, so the first named
		// bank is taken. The test must come before the calls below that create the control. On a
		// MIDI track it therefore applies once per channel, and a bank set earlier is not
		// overwritten.
		if (!control (MidiCCAutomation, 0, chn, false)) {
			std::shared_ptr<MIDI::Name::ChannelNameSet> cns = _info->get_patches (chn);
			/* the first bank of the names: an unnumbered bank has no
			 * bank of its own (0xffff fits no data byte), its first patch
			 * says which one it is in */
			if (cns && !cns->patch_banks ().empty ()) {
				std::shared_ptr<MIDI::Name::PatchBank> first = cns->patch_banks ().front ();
				uint32_t n = first->number ();
				if (n == MIDI::Name::PatchBank::no_number) {
					n = first->patch_name_list ().empty () ? 0 : first->patch_name_list ().front ()->bank_number ();
				}
				// An unnumbered first bank whose first patch lies in bank 2 selects bank 2. This
				// happens before the controls are connected below, and an audition it starts is
				// ended by refill_banks.
				select_bank (n);
			}
		}
		if (midi_track ()) {
			std::shared_ptr<AutomationControl> msb = control (MidiCCAutomation, 0, chn, true);
			std::shared_ptr<AutomationControl> lsb = control (MidiCCAutomation, 32, chn, true);
			std::shared_ptr<AutomationControl> pgm = control (MidiPgmChangeAutomation, 0, chn, true);
			msb->Changed.connect (_ac_connections, ZELT::invalidator (*this), [this] (bool, ZELT::Controllable::GroupControlDisposition) { bank_changed (); }, loop);
			lsb->Changed.connect (_ac_connections, ZELT::invalidator (*this), [this] (bool, ZELT::Controllable::GroupControlDisposition) { bank_changed (); }, loop);
			pgm->Changed.connect (_ac_connections, ZELT::invalidator (*this), [this] (bool, ZELT::Controllable::GroupControlDisposition) { program_changed (); }, loop);
		} else {
			_no_notifications = true;
		}
	}

	refill_banks ();
}

void
PatchChangeWidget::refill_banks ()
{
	cancel_audition ();
	if (_channel > 15) {
		return;
	}
	// Names first, then the active button. The bank is read afresh instead of being passed in, so
	// the grid shows what is in force, not what was asked for.
	refill (_info->get_patches (_channel), bank (_channel));
	set_active_pgm (program (_channel));
}

int
PatchChangeWidget::bank (uint8_t chn) const
{
	if (instrument_reports ()) {
		// The plug-in packs both values as bank x 128 + program: 1293 is bank 10, program 13.
		// UINT32_MAX means it has nothing to report, and the track's controls are asked instead.
		const uint32_t bp = instrument ()->plugin ()->bank_patch (chn);
		if (bp != UINT32_MAX) {
			return (int) (bp / 128);
		}
	}
	if (midi_track ()) {
		std::shared_ptr<AutomationControl> msb = control (MidiCCAutomation, 0, chn, true);
		std::shared_ptr<AutomationControl> lsb = control (MidiCCAutomation, 32, chn, true);
		return ((int) msb->get_value () & 0x7f) * 128 + ((int) lsb->get_value () & 0x7f);
	}
	// Neither a report nor a track: bank 0 is shown, as nothing records what was sent to the
	// instrument.
	return 0;
}

uint8_t
PatchChangeWidget::program (uint8_t chn) const
{
	if (instrument_reports ()) {
		const uint32_t bp = instrument ()->plugin ()->bank_patch (chn);
		if (bp != UINT32_MAX) {
			return (uint8_t) (bp % 128);
		}
	}
	if (midi_track ()) {
		std::shared_ptr<AutomationControl> pgm = control (MidiPgmChangeAutomation, 0, chn, true);
		return (uint8_t) ((int) pgm->get_value () & 0xff);
	}
	// 255 lies outside the programs, so set_active_pgm marks no button and select_program sends
	// nothing.
	return 255;
}

void
PatchChangeWidget::select_bank (uint32_t bank)
{
	cancel_audition ();
	if (_channel > 15) {
		return;
	}
	/* banks are 14 bits: nothing else fits the two data bytes */
	if (bank > 16383) {
		return;
	}
	// Bank 130 splits into MSB 1 and LSB 2. A track gets them as values of controllers 0 and 32,
	// an instrument as two control change messages, the MSB first.
	if (std::shared_ptr<MidiTrack> mt = midi_track ()) {
		control (MidiCCAutomation, 0, _channel, true)->set_value (bank / 128, ZELT::Controllable::NoGroup);
		control (MidiCCAutomation, 32, _channel, true)->set_value (bank % 128, ZELT::Controllable::NoGroup);
	} else if (instrument ()) {
		uint8_t event[3];
		event[0] = 0xb0 | _channel;
		event[1] = 0x00;
		event[2] = (uint8_t) (bank / 128);
		send (3, event);
		event[1] = 0x20;
		event[2] = (uint8_t) (bank % 128);
		send (3, event);
	}
	// A MIDI bank select takes effect only with the next program change, so the current program is
	// sent again. Where program gives 255, only the bank goes out.
	select_program (program (_channel));
}

void
PatchChangeWidget::select_program (uint8_t pgm)
{
	cancel_audition ();
	if (_channel > 15) {
		return;
	}
	if (_no_notifications) {
		set_active_pgm (program (_channel));
	}
	if (pgm > 127) {
		return;
	}
	if (std::shared_ptr<MidiTrack> mt = midi_track ()) {
		control (MidiPgmChangeAutomation, 0, _channel, true)->set_value (pgm, ZELT::Controllable::NoGroup);
	} else if (instrument ()) {
		// A program change has one data byte: on _channel 2, the button "Pgm-6" sends 0xc2 0x05.
		uint8_t event[2];
		event[0] = 0xc0 | _channel;
		event[1] = pgm;
		send (2, event);
	}
	audition ();
}

void
PatchChangeWidget::bank_changed ()
{
	// Another bank brings other names, so the whole grid is filled again; a program change only
	// moves the active button.
	refill_banks ();
}

void
PatchChangeWidget::program_changed ()
{
	set_active_pgm (program (_channel));
}

void
PatchChangeWidget::bankpatch_changed (uint8_t chn)
{
	// The plug-in reports for any channel, but only the shown one affects the grid.
	if (chn == _channel) {
		refill_banks ();
	}
}

void
PatchChangeWidget::instrument_info_changed ()
{
	refill_banks ();
}

void
PatchChangeWidget::processors_changed ()
{
	set_sensitive ((bool) _route->the_instrument ());
}

/* ---- audition */

void
PatchChangeWidget::audition ()
{
	if (!midi_track () && !instrument ()) {
		return;
	}
	if (_channel > 15) {
		return;
	}
	// A run still in progress is replaced, not joined: its timeout and its sounding note end
	// before the new one starts.
	if (_audition_connection.connected ()) {
		_audition_connection.disconnect ();
		if (_audition_note_on) {
			note_off_event_handler (_audition_note_num);
			_piano.set_note_off (_audition_note_num);
		}
	}
	if (!_audition_enable.get_active ()) {
		return;
	}
	// The start note is read once, here, and first sounds 250 ms later, when the timeout fires.
	_audition_note_num = (uint8_t) _audition_start_spin.get_value_as_int ();
	_audition_connection = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &PatchChangeWidget::audition_next), 250);
}

bool
PatchChangeWidget::audition_next ()
{
	if (_audition_note_on) {
		note_off_event_handler (_audition_note_num);
		_piano.set_note_off (_audition_note_num);
		// The end note is read at each step, so it can be moved during a run. With end note 127
		// the counter reaches 128, which still fits its type, and the run stops. Returning false
		// removes the timeout.
		return (++_audition_note_num <= _audition_end_spin.get_value_as_int () && _audition_enable.get_active ());
	}
	note_on_event_handler (_audition_note_num, true);
	_piano.set_note_on (_audition_note_num);
	return true;
}

void
PatchChangeWidget::cancel_audition ()
{
	// The timeout goes first, so no further step can start a note. The note ended below may also
	// be one played by hand on the keyboard, since both kinds set _audition_note_on.
	_audition_connection.disconnect ();
	if (_audition_note_on) {
		note_off_event_handler (_audition_note_num);
		_piano.set_note_off (_audition_note_num);
	}
}

void
PatchChangeWidget::audition_toggle ()
{
	// The click handler flips the button itself. Switching on plays nothing yet; the next program
	// choice does.
	_audition_enable.set_active (!_audition_enable.get_active ());
	const bool on = _audition_enable.get_active ();
	if (!on) {
		cancel_audition ();
	}
	_audition_start_spin.set_sensitive (on);
	_audition_end_spin.set_sensitive (on);
}

// Keeps start <= end by moving the spinner that was not touched: with start 48, lowering the end
// to 40 pulls the start down to 40. That set_value calls this method again through the other
// spinner, where the range is already in order, so it returns at once.
void
PatchChangeWidget::check_note_range (bool upper)
{
	const int s = _audition_start_spin.get_value_as_int ();
	const int e = _audition_end_spin.get_value_as_int ();
	if (e >= s) {
		return;
	}
	if (upper) {
		_audition_start_spin.set_value (e);
	} else {
		_audition_end_spin.set_value (s);
	}
}

// The keyboard's own velocity is ignored; notes go out with the velocity of the spinner.
void
PatchChangeWidget::_note_on_event_handler (int note, int)
{
	note_on_event_handler (note, false);
}

void
PatchChangeWidget::note_on_event_handler (int note, bool for_audition)
{
	// A note played by hand ends a running audition; a note of the audition itself must not, or
	// the run would stop at its first step.
	if (!for_audition) {
		cancel_audition ();
		_piano.grab_focus ();
	}
	if (_channel > 15) {
		return;
	}
	uint8_t event[3];
	event[0] = 0x90 | _channel;
	event[1] = (uint8_t) (note & 0x7f);
	event[2] = (uint8_t) (_audition_velocity.get_value_as_int () & 0x7f);
	send (3, event);
	// Set for notes played by hand as well, so that hiding the widget or changing the channel ends
	// those too.
	_audition_note_on = true;
	_audition_note_num = event[1];
}

void
PatchChangeWidget::note_off_event_handler (int note)
{
	// Cleared before the channel check, so the state is reset even if no channel is selected and
	// nothing is sent.
	_audition_note_on = false;
	if (_channel > 15) {
		return;
	}
	uint8_t event[3];
	event[0] = 0x80 | _channel;
	event[1] = (uint8_t) (note & 0x7f);
	event[2] = 0;
	send (3, event);
}

#pragma once

/* The patch selector of a track or bus: the MIDI channel, bank and program
 * it plays with, and an audition of the choice. On a MIDI track the bank and
 * program are the track's own controls of the channel (controllers 0 and
 * 32, the program), which the track keeps and sends; on any other route the
 * messages go straight to its instrument plug-in and nothing is kept.
 * Channels are 0 to 15, shown 1 to 16. */

#include <cstdint>
#include <memory>

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/spinbutton.h>

#include "zelt/signals.h"

#include "widgets/velmor_button.h"
#include "widgets/velmor_dropdown.h"

#include "strips/route/patch_bank_list.h"
#include "shared_widgets/piano_keyboard.h"

namespace VELMOR {
class AutomationControl;
class InstrumentInfo;
class MidiTrack;
class PluginInsert;
class Route;
}

// Made by the patch selector dialog of a route (PatchChangeGridDialog), which
// holds it; GUI thread. Notes and patch messages are written to the track or
// the instrument as immediate events, sent in the engine's next cycle.
class PatchChangeWidget : public Gtk::VBox, public PatchBankList
{
public:
	// Greyed while the route has no instrument.
	explicit PatchChangeWidget (std::shared_ptr<VELMOR::Route>);
	~PatchChangeWidget () override;

	// Shows a channel (0..15; other values and the current one do nothing): ends
	// an audition, follows that channel's bank and program controls (or the
	// plug-in's own reports), and refills the grid.
	void select_channel (uint8_t);
	uint8_t channel () const { return _channel; }
	/* everything read again (while shown): after the names changed */
	void refresh ();

	/* the bank (MSB x 128 + LSB) and program in force on a channel; program
	 * 255 when none is known */
	int bank (uint8_t channel) const;
	uint8_t program (uint8_t channel) const;

	VelmorWidgets::VelmorDropdown& channel_dropdown () { return _channel_select; }
	VelmorWidgets::VelmorButton& audition_button () { return _audition_enable; }
	Gtk::SpinButton& audition_start_spin () { return _audition_start_spin; }
	Gtk::SpinButton& audition_end_spin () { return _audition_end_spin; }
	Gtk::SpinButton& audition_velocity () { return _audition_velocity; }
	APianoKeyboard& keyboard () { return _piano; }
	bool auditioning () const { return _audition_connection.connected (); }

	/* the grid's choices: the bank (refused past 14 bits) sends the
	 * program again; a program of 128 or more is never sent */
	void select_bank (uint32_t) override;
	void select_program (uint8_t) override;

	// Turns the audition button over; off ends a running audition.
	void audition_toggle ();
	/* one step of the audition run; false when it is over */
	// One 250 ms step: a note on, then at the next step its note off and on to
	// the next note, up to the end note. Called from a timeout.
	bool audition_next ();
	// Stops the audition and ends the note it holds, if any.
	void cancel_audition ();

protected:
	// Showing starts at channel 1; hiding stops listening and auditioning.
	void on_show () override;
	void on_hide () override;

	void instrument_info_changed () override;

private:
	std::shared_ptr<VELMOR::MidiTrack> midi_track () const;
	std::shared_ptr<VELMOR::PluginInsert> instrument () const;
	// the plug-in reports its own bank and program changes
	/* the first plug-in of the instrument when it reports banks and programs */
	bool instrument_reports () const;
	// the route's control of (type, id, channel), made when `create` and missing;
	// nullptr otherwise
	std::shared_ptr<VELMOR::AutomationControl> control (int type, uint8_t id, uint8_t channel, bool create) const;
	// an immediate event to the track, or else to the instrument plug-in
	void send (size_t size, uint8_t const* buf) const;

	void refill_banks ();
	void bank_changed ();
	void program_changed ();
	void bankpatch_changed (uint8_t channel);
	void processors_changed ();
	void audition ();
	void check_note_range (bool upper);
	void note_on_event_handler (int note, bool for_audition);
	void _note_on_event_handler (int note, int velocity);
	void note_off_event_handler (int note);

	std::shared_ptr<VELMOR::Route> _route;
	VELMOR::InstrumentInfo* _info;
	// the channel shown, 0..15; 255 forces the next select_channel to refill
	uint8_t _channel;
	// not a MIDI track: no controls to follow, nothing is kept
	bool _no_notifications;

	VelmorWidgets::VelmorDropdown _channel_select;
	VelmorWidgets::VelmorButton _audition_enable;
	Gtk::Adjustment _audition_start;
	Gtk::Adjustment _audition_end;
	Gtk::Adjustment _audition_velocity_adj;
	Gtk::SpinButton _audition_start_spin;
	Gtk::SpinButton _audition_end_spin;
	Gtk::SpinButton _audition_velocity;
	// the note an audition is on (or last played)
	uint8_t _audition_note_num;
	bool _audition_note_on;
	APianoKeyboard _piano;

	sigc::connection _audition_connection;
	ZELT::ScopedConnectionList _ac_connections;
	ZELT::ScopedConnectionList _route_connections;
};

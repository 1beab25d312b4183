#pragma once

/* Edits one MIDI patch change: its time (with a region), channel, program
 * and 14-bit bank (as MSB and LSB), with lists of the bank and patch names
 * the track's instrument offers on the channel. Lists and numbers follow
 * each other; the caller reads the result with patch(). */

#include <memory>

#include <gtkmm/adjustment.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/stockid.h>

#include "zelt/signals.h"

#include "noktal/patch_change.h"
#include "temporal/beats.h"

#include "windows/velmor_dialog.h"
#include "shared_widgets/audio_clock.h"

namespace MIDI {
namespace Name {
class ChannelNameSet;
class PatchBank;
}
}
namespace VELMOR {
class InstrumentInfo;
class Region;
class Session;
}

// Made on the stack and run by a note view (editing a flag) or the editor
// (inserting a patch change); GUI thread only. It changes nothing itself.
class PatchChangeDialog : public VelmorDialog
{
public:
	// accept: the stock button that answers accept (Apply, Add); allow_delete
	// adds a Delete button; region: shows the time row (in bars and beats)
	PatchChangeDialog (VELMOR::Session*, Noktal::PatchChange<Temporal::Beats> const&, VELMOR::InstrumentInfo&, Gtk::StockID const& accept,
	                   bool allow_delete = false, bool modal = true, std::shared_ptr<VELMOR::Region> region = std::shared_ptr<VELMOR::Region> ());
	~PatchChangeDialog () override;

	// the values shown: the time in the region's source beats (zero without a
	// region), channel 0..15, program 0..127, the 14-bit bank
	Noktal::PatchChange<Temporal::Beats> patch () const;
	// MSB x 128 + LSB
	int get_14bit_bank () const;
	// a non-modal dialog stays open on a response
	void on_response (int) override;

	/* for the tests and the owner */
	Gtk::SpinButton& channel_spin () { return _channel; }
	Gtk::SpinButton& program_spin () { return _program; }
	Gtk::SpinButton& bank_msb_spin () { return _bank_msb; }
	Gtk::SpinButton& bank_lsb_spin () { return _bank_lsb; }
	Gtk::ComboBoxText& bank_combo () { return _bank_combo; }
	Gtk::ComboBoxText& patch_combo () { return _patch_combo; }
	AudioClock& time_clock () { return _time; }
	bool has_time_row () const { return (bool) _region; }

private:
	// the instrument's banks and patches for the channel shown
	std::shared_ptr<MIDI::Name::ChannelNameSet> channel_banks () const;
	void fill_bank_combo ();
	void set_active_bank_combo ();
	void bank_combo_changed ();
	void fill_patch_combo ();
	void set_active_patch_combo ();
	void patch_combo_changed ();
	void channel_changed ();
	void program_changed ();
	void bank_changed ();
	// the instrument's names changed: the lists are filled again
	void instrument_info_changed ();

	std::shared_ptr<VELMOR::Region> _region;
	VELMOR::InstrumentInfo& _info;
	AudioClock _time;
	// channel 1..16 and program 1..128 as shown; bank MSB and LSB 0..127
	Gtk::Adjustment _channel_adj;
	Gtk::SpinButton _channel;
	Gtk::Adjustment _program_adj;
	Gtk::SpinButton _program;
	Gtk::Adjustment _bank_msb_adj;
	Gtk::SpinButton _bank_msb;
	Gtk::Adjustment _bank_lsb_adj;
	Gtk::SpinButton _bank_lsb;
	Gtk::ComboBoxText _bank_combo;
	Gtk::ComboBoxText _patch_combo;
	// the name set's bank the lists show, if any
	std::shared_ptr<MIDI::Name::PatchBank> _current_patch_bank;
	// set while the dialog itself moves the widgets
	bool _ignore_signals;
	bool _keep_open;
	ZELT::ScopedConnection _info_changed_connection;
};

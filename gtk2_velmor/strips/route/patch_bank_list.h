#pragma once

/* The bank and program chooser that the patch selectors share: a dropdown
 * of the instrument's named banks, the bank select MSB and LSB, and a grid
 * of 128 program buttons named after the patches of the shown bank (from a
 * MIDNAM channel name set). What a choice does is up to the chooser that
 * derives from it. Banks are 14-bit (MSB x 128 + LSB), programs 0 to 127,
 * both shown counted from 1. */

#include <cstdint>
#include <memory>

#include <gtkmm/adjustment.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/table.h>

#include "widgets/velmor_button.h"
#include "widgets/velmor_dropdown.h"

namespace MIDI {
namespace Name {
class ChannelNameSet;
class PatchBank;
}
}

// A base of PatchChangeWidget and PatchChangeTab, owned with them; GUI thread
// only.
class PatchBankList
{
public:
	PatchBankList ();
	virtual ~PatchBankList ();

	/* the banks of `cns` (none: only `bank`) in the dropdown and the names
	 * of the programs of `bank` on the buttons */
	void refill (std::shared_ptr<MIDI::Name::ChannelNameSet> cns, int bank);
	/* the program whose button is active (128 or more: none) */
	void set_active_pgm (uint8_t program);

	VelmorWidgets::VelmorDropdown& bank_dropdown () { return _bank_dropdown; }
	Gtk::SpinButton& bank_msb_spin () { return _bank_msb_spin; }
	Gtk::SpinButton& bank_lsb_spin () { return _bank_lsb_spin; }
	Gtk::Table& program_table () { return _program_table; }
	VelmorWidgets::VelmorButton& program_button (uint8_t p) { return *_program_btn[p & 0x7f]; }

protected:
	// A choice: a bank (from the dropdown or the spinners, MSB x 128 + LSB) or a
	// program button (0..127). instrument_info_changed: the names changed.
	virtual void select_bank (uint32_t bank) = 0;
	virtual void select_program (uint8_t program) = 0;
	virtual void instrument_info_changed () = 0;

	// the named banks of the channel name set
	VelmorWidgets::VelmorDropdown _bank_dropdown;
	// bank select MSB and LSB, 0..127 each
	Gtk::Adjustment _bank_msb_adj;
	Gtk::Adjustment _bank_lsb_adj;
	Gtk::SpinButton _bank_msb_spin;
	Gtk::SpinButton _bank_lsb_spin;
	// 16 rows by 8 columns of program buttons, numbered down the columns
	Gtk::Table _program_table;
	// owned by the list, deleted with it; a program without a name shows
	// "Pgm-N"
	VelmorWidgets::VelmorButton* _program_btn[128];
	// the bank whose names the buttons show, if it is one of the name set's
	std::shared_ptr<MIDI::Name::PatchBank> _current_patch_bank;
	// set while refill moves the spinners (their change is no choice)
	bool _ignore_spin_btns;

private:
	// the spinners' bank as a choice
	void select_bank_spin ();
};

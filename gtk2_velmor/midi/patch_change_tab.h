#pragma once

/* One MIDI channel's page of the clip patch window: "Override Patch
 * Changes" gives the clip a patch of its own on the channel, which then
 * stands in for the patch changes of the clip's data there; the bank and
 * program grid chooses it, named from the route's instrument. Everything is
 * written into the clip; the tab follows the clip's changes. GUI thread. */

#include <cstdint>
#include <memory>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "zelt/properties.h"
#include "zelt/signals.h"

#include "widgets/velmor_button.h"

#include "strips/route/patch_bank_list.h"

namespace VELMOR {
class MIDITrigger;
class Route;
}

// Made by the clip patch window, sixteen of them, one per MIDI channel, and
// owned by it.
class PatchChangeTab : public Gtk::VBox, public PatchBankList
{
public:
	// `channel` is 0..15; the tab is one page of the clip's patch window, which
	// owns it.
	explicit PatchChangeTab (int channel);

	/* the route names the patches, the clip holds them (either none: unbound) */
	void reset (std::shared_ptr<VELMOR::Route>, std::shared_ptr<VELMOR::MIDITrigger>);
	// the grid again from the route's patch names, the clip's choice marked
	void refill_banks ();
	void refresh () { refill_banks (); }

	/* the clip's program and bank on the channel (0, and the bank chosen
	 * here, when it has none) */
	uint8_t program () const;
	uint32_t bank () const;
	int channel () const { return _channel; }

	VelmorWidgets::VelmorButton& override_button () { return _enable_btn; }

protected:
	// A choice in the grid writes the clip's patch change on this channel (bank
	// kept to 14 bits); nothing without a clip or for a program of 128 or more.
	void select_bank (uint32_t bank) override;
	void select_program (uint8_t program) override;
	void instrument_info_changed () override;

private:
	VelmorWidgets::VelmorButton _enable_btn;
	int _channel;
	// the bank chosen here, used while the clip has none of its own
	uint32_t _bank;
	// set while the tab itself changes the button
	bool _ignore_callback;
	std::shared_ptr<VELMOR::Route> _route;
	std::shared_ptr<VELMOR::MIDITrigger> _trigger;
	ZELT::ScopedConnectionList _connections;
	Gtk::HBox _bank_row;
	Gtk::Label _bank_label;
	Gtk::Label _msb_label;
	Gtk::Label _lsb_label;

	void update_sensitivity ();
	void enable_toggle ();
	void trigger_property_changed (ZELT::PropertyChange const&);
};

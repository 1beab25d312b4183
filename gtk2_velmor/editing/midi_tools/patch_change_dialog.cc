/*
 * Edits a patch change by number or by name. The spin buttons hold the values that patch()
 * returns; the two combos are a view of them through the instrument's names for the chosen
 * channel. Picking a name writes numbers, and changing a number looks the name up again, with
 * _current_patch_bank linking the bank combo to the list of patches. _ignore_signals mutes the
 * handlers while code changes a widget, which keeps the two directions from setting each other
 * off.
 */
#include <algorithm>

#include <gtkmm/label.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "zelt/event_loop.h"

#include "midipp/midnam_patch.h"

#include "velmor/media/region.h"
#include "velmor/mixer/instrument_info.h"
#include "velmor/session/session.h"

#include "text/i18n.h"
#include "editing/midi_tools/patch_change_dialog.h"

using namespace Temporal;

namespace {

/* names are shown (and compared) with spaces for underscores */
std::string
shown (std::string s)
{
	std::replace (s.begin (), s.end (), '_', ' ');
	return s;
}

} // namespace

PatchChangeDialog::PatchChangeDialog (VELMOR::Session* session, Noktal::PatchChange<Beats> const& p, VELMOR::InstrumentInfo& info,
                                      Gtk::StockID const& accept, bool allow_delete, bool modal, std::shared_ptr<VELMOR::Region> region)
	: VelmorDialog (_("Patch Change"), modal, false)
	, _region (region)
	, _info (info)
	, _time (X_("patchchangetime"), true, "", true, false, false, false, false)
	, _channel_adj (1, 1, 16, 1, 4, 0)
	, _channel (_channel_adj, 0, 0)
	, _program_adj (1, 1, 128, 1, 16, 0)
	, _program (_program_adj, 0, 0)
	, _bank_msb_adj (0, 0, 127, 1, 16, 0)
	, _bank_msb (_bank_msb_adj, 0, 0)
	, _bank_lsb_adj (0, 0, 127, 1, 16, 0)
	, _bank_lsb (_bank_lsb_adj, 0, 0)
	, _ignore_signals (false)
	, _keep_open (!modal)
{
	Gtk::Table* t = Gtk::manage (new Gtk::Table (1, 2));
	t->set_spacings (6);
	int r = 0;
	auto row = [&] (std::string const& label, Gtk::Widget& w) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (label));
		l->set_alignment (0, 0.5);
		t->attach (*l, 0, 1, r, r + 1);
		t->attach (w, 1, 2, r, r + 1);
		++r;
	};
	// Without a region there is no time row, and patch() returns a default-constructed time.
	if (_region) {
		row (_("Time"), _time);
		_time.set_session (session);
		_time.set_mode (AudioClock::BBT);
		_time.set (_region->source_beats_to_absolute_time (p.time ()), true);
	}
	row (_("Patch Bank"), _bank_combo);
	row (_("Patch"), _patch_combo);
	row (_("Channel"), _channel);
	row (_("Program"), _program);
	row (_("Bank MSB"), _bank_msb);
	row (_("Bank LSB"), _bank_lsb);

	/* the numbers of the patch change (a patch change without a bank shows bank 0) */
	const int bank = std::max (0, p.bank ());
	// Channel and program count from 0 in the patch change and from 1 in the fields. The bank is
	// split into two 7-bit halves: 300 shows as MSB 2 and LSB 44.
	_channel.set_value (1 + (p.channel () & 0xf));
	_program.set_value (1 + (p.program () & 0x7f));
	_bank_msb.set_value (bank / 128);
	_bank_lsb.set_value (bank % 128);

	// Connected after the values are set, so that filling in the starting numbers runs no handler.
	_bank_combo.signal_changed ().connect (sigc::mem_fun (*this, &PatchChangeDialog::bank_combo_changed));
	_patch_combo.signal_changed ().connect (sigc::mem_fun (*this, &PatchChangeDialog::patch_combo_changed));
	_channel.signal_changed ().connect (sigc::mem_fun (*this, &PatchChangeDialog::channel_changed));
	_program.signal_changed ().connect (sigc::mem_fun (*this, &PatchChangeDialog::program_changed));
	_bank_msb.signal_changed ().connect (sigc::mem_fun (*this, &PatchChangeDialog::bank_changed));
	_bank_lsb.signal_changed ().connect (sigc::mem_fun (*this, &PatchChangeDialog::bank_changed));

	get_vbox ()->add (*t);
	if (modal) {
		add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	}
	add_button (accept, Gtk::RESPONSE_ACCEPT);
	if (allow_delete) {
		add_button (Gtk::Stock::DELETE, Gtk::RESPONSE_REJECT);
	}
	set_default_response (Gtk::RESPONSE_ACCEPT);

	// The bank is selected with the handlers muted, so bank_combo_changed is called by hand to
	// fill the patch combo and select the patch.
	fill_bank_combo ();
	set_active_bank_combo ();
	bank_combo_changed ();

	_info.Changed.connect (_info_changed_connection, ZELT::invalidator (*this), [this] () { instrument_info_changed (); },
	                       ZELT::EventLoop::get_event_loop_for_thread ());
	show_all ();
}

PatchChangeDialog::~PatchChangeDialog ()
{
	_info_changed_connection.disconnect ();
}

int
PatchChangeDialog::get_14bit_bank () const
{
	// The inverse of the split in the constructor: 2 and 44 give 300. The largest bank is 127 *
	// 128 + 127 = 16383.
	return (int) _bank_msb.get_value () * 128 + (int) _bank_lsb.get_value ();
}

Noktal::PatchChange<Beats>
PatchChangeDialog::patch () const
{
	Beats t;
	if (_region) {
		t = _region->absolute_time_to_source_beats (_time.last_when ());
	}
	// Takes off the 1 added for display, so channel 10 on screen goes out as 9.
	return Noktal::PatchChange<Beats> (t, (uint8_t) (_channel.get_value () - 1), (uint8_t) (_program.get_value () - 1), get_14bit_bank ());
}

void
PatchChangeDialog::on_response (int response)
{
	/* a number typed into a field and not yet confirmed there (no Enter,
	 * the focus never left it) counts: the spin buttons read their text */
	for (Gtk::SpinButton* s : { &_channel, &_program, &_bank_msb, &_bank_lsb }) {
		s->update ();
	}
	// GTK's own response handler does not hide the dialog, so a non-modal one can give several
	// responses.
	if (_keep_open) {
		Gtk::Dialog::on_response (response);
	} else {
		VelmorDialog::on_response (response);
	}
}

std::shared_ptr<MIDI::Name::ChannelNameSet>
PatchChangeDialog::channel_banks () const
{
	// May be null, which the callers take as an instrument without names for this channel; the
	// numbers can still be edited.
	return _info.get_patches ((uint8_t) (_channel.get_value () - 1));
}

void
PatchChangeDialog::fill_bank_combo ()
{
	// A plain flag, not a counter: each method that sets it also clears it at its end. Calling one
	// of them while another has the flag set would unmute the handlers too early.
	_ignore_signals = true;
	_bank_combo.clear_items ();
	if (std::shared_ptr<MIDI::Name::ChannelNameSet> cns = channel_banks ()) {
		for (std::shared_ptr<MIDI::Name::PatchBank> const& b : cns->patch_banks ()) {
			_bank_combo.append_text (shown (b->name ()));
		}
	}
	_ignore_signals = false;
}

void
PatchChangeDialog::set_active_bank_combo ()
{
	_current_patch_bank.reset ();
	std::shared_ptr<MIDI::Name::ChannelNameSet> cns = channel_banks ();
	if (!cns) {
		return;
	}
	_ignore_signals = true;
	// With no bank of this number the combo stays unselected and _current_patch_bank null, so
	// fill_patch_combo then leaves an empty list. The typed number itself is not touched.
	_bank_combo.set_active (-1);
	for (std::shared_ptr<MIDI::Name::PatchBank> const& b : cns->patch_banks ()) {
		if (b->number () == get_14bit_bank ()) {
			_current_patch_bank = b;
			_bank_combo.set_active_text (shown (b->name ()));
			break;
		}
	}
	_ignore_signals = false;
}

void
PatchChangeDialog::bank_combo_changed ()
{
	if (_ignore_signals) {
		return;
	}
	_current_patch_bank.reset ();
	std::shared_ptr<MIDI::Name::ChannelNameSet> cns = channel_banks ();
	if (!cns) {
		return;
	}
	const std::string active = _bank_combo.get_active_text ();
	/* of banks with one shown name, the last */
	for (std::shared_ptr<MIDI::Name::PatchBank> const& b : cns->patch_banks ()) {
		if (shown (b->name ()) == active) {
			_current_patch_bank = b;
		}
	}
	if (!_current_patch_bank) {
		return;
	}
	fill_patch_combo ();
	set_active_patch_combo ();
	// A bank without a number leaves the fields alone; picking one of its patches sets them from
	// the patch's own key.
	if (_current_patch_bank->number () != MIDI::Name::PatchBank::no_number) {
		// Muted because the two halves change one after the other. Going from bank 300 (2, 44) to
		// bank 5 (0, 5), the fields pass through 0 and 44, and bank_changed would look up bank 44.
		_ignore_signals = true;
		_bank_msb.set_value (_current_patch_bank->number () / 128);
		_bank_lsb.set_value (_current_patch_bank->number () % 128);
		_ignore_signals = false;
	}
}

void
PatchChangeDialog::fill_patch_combo ()
{
	_ignore_signals = true;
	_patch_combo.clear_items ();
	if (_current_patch_bank) {
		for (std::shared_ptr<MIDI::Name::Patch> const& p : _current_patch_bank->patch_name_list ()) {
			_patch_combo.append_text (shown (p->name ()));
		}
	}
	_ignore_signals = false;
}

void
PatchChangeDialog::set_active_patch_combo ()
{
	if (_ignore_signals) {
		return;
	}
	_ignore_signals = true;
	// Cleared first, so that a program without a name in this bank shows no patch rather than the
	// previous one.
	_patch_combo.set_active (-1);
	if (_current_patch_bank) {
		// Program numbers in the name list count from 0: 25 in the field looks for 24. If several
		// patches share a number, the first is taken.
		const int program = (int) _program.get_value () - 1;
		for (std::shared_ptr<MIDI::Name::Patch> const& p : _current_patch_bank->patch_name_list ()) {
			if (p->program_number () == program) {
				_patch_combo.set_active_text (shown (p->name ()));
				break;
			}
		}
	}
	_ignore_signals = false;
}

void
PatchChangeDialog::patch_combo_changed ()
{
	if (_ignore_signals || !_current_patch_bank) {
		return;
	}
	const std::string active = _patch_combo.get_active_text ();
	for (std::shared_ptr<MIDI::Name::Patch> const& p : _current_patch_bank->patch_name_list ()) {
		if (shown (p->name ()) == active) {
			// Muted so that bank_changed does not rebuild the list the user is picking from, and
			// program_changed does not switch to another patch with the same program number.
			_ignore_signals = true;
			_program.set_value (p->program_number () + 1);
			// The bank comes from the patch's own key, not from the number of the bank it is
			// listed in.
			_bank_msb.set_value (p->patch_primary_key ().bank () / 128);
			_bank_lsb.set_value (p->patch_primary_key ().bank () % 128);
			_ignore_signals = false;
			break;
		}
	}
}

void
PatchChangeDialog::channel_changed ()
{
	// The same bank and program numbers are looked up among the new channel's names. No check of
	// _ignore_signals is needed, as none of the handlers sets the channel field.
	fill_bank_combo ();
	set_active_bank_combo ();
	fill_patch_combo ();
	set_active_patch_combo ();
}

void
PatchChangeDialog::program_changed ()
{
	if (_ignore_signals) {
		return;
	}
	// The bank is unchanged, so the list of patches stays and only its selection moves.
	set_active_patch_combo ();
}

void
PatchChangeDialog::bank_changed ()
{
	if (_ignore_signals) {
		return;
	}
	// The order matters: this call chooses _current_patch_bank, the next lists its patches, and
	// the last selects the one with the current program.
	set_active_bank_combo ();
	fill_patch_combo ();
	set_active_patch_combo ();
}

void
PatchChangeDialog::instrument_info_changed ()
{
	_bank_combo.clear_items ();
	_patch_combo.clear_items ();
	fill_bank_combo ();
	fill_patch_combo ();
	// The new names are matched against the bank number in the fields. That selection is muted, so
	// bank_combo_changed has to be called to bring the patches in line.
	set_active_bank_combo ();
	bank_combo_changed ();
}

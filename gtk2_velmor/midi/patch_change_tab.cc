#include "zelt/event_loop.h"

#include "velmor/cues/midi_trigger.h"
#include "velmor/mixer/instrument_info.h"
#include "velmor/mixer/route.h"

#include "text/i18n.h"
#include "midi/patch_change_tab.h"

PatchChangeTab::PatchChangeTab (int channel)
	: _enable_btn (_("Override Patch Changes"), VelmorWidgets::VelmorButton::led_default_elements)
	, _channel (channel & 0x0f)
	, _bank (0)
	, _ignore_callback (false)
	, _bank_label (_("Bank:"))
	, _msb_label (_("MSB:"))
	, _lsb_label (_("LSB:"))
{
	_bank_row.set_border_width (2);
	_bank_row.set_spacing (4);
	_bank_row.pack_start (_enable_btn, false, false);
	_bank_row.pack_start (_bank_label, false, false);
	_bank_row.pack_start (_bank_dropdown, true, true);
	_bank_row.pack_start (_msb_label, false, false);
	_bank_row.pack_start (_bank_msb_spin, false, false);
	_bank_row.pack_start (_lsb_label, false, false);
	_bank_row.pack_start (_bank_lsb_spin, false, false);
	pack_start (_bank_row, false, false);
	pack_start (_program_table, true, true);
	set_spacing (4);
	show_all ();
	_enable_btn.signal_clicked.connect (sigc::mem_fun (*this, &PatchChangeTab::enable_toggle));
	reset (std::shared_ptr<VELMOR::Route> (), std::shared_ptr<VELMOR::MIDITrigger> ());
}

void
PatchChangeTab::reset (std::shared_ptr<VELMOR::Route> r, std::shared_ptr<VELMOR::MIDITrigger> t)
{
	_route = r;
	_trigger = t;
	_connections.drop_connections ();
	if (r && t) {
		const bool set = t->patch_change_set ((uint8_t) _channel);
		_enable_btn.set_active (set);
		if (set) {
			_bank = (uint32_t) std::max (0, t->patch_change ((uint8_t) _channel).bank ());
		}
		ZELT::EventLoop* loop = ZELT::EventLoop::get_event_loop_for_thread ();
		r->instrument_info ().Changed.connect (_connections, ZELT::invalidator (*this), [this] () { instrument_info_changed (); }, loop);
		t->PatchPropertyChanged.connect (_connections, ZELT::invalidator (*this), [this] (ZELT::PropertyChange const& pc) { trigger_property_changed (pc); },
		                                 loop);
	} else {
		_enable_btn.set_active (false);
	}
	refill_banks ();
}

void
PatchChangeTab::refill_banks ()
{
	std::shared_ptr<MIDI::Name::ChannelNameSet> cns;
	if (_route) {
		cns = _route->instrument_info ().get_patches ((uint8_t) _channel);
	}
	update_sensitivity ();
	refill (cns, (int) bank ());
	set_active_pgm (program ());
}

void
PatchChangeTab::update_sensitivity ()
{
	const bool set = _trigger && _trigger->patch_change_set ((uint8_t) _channel);
	_enable_btn.set_sensitive ((bool) _trigger);
	_program_table.set_sensitive (set);
	_bank_dropdown.set_sensitive (set);
	_bank_msb_spin.set_sensitive (set);
	_bank_lsb_spin.set_sensitive (set);
}

void
PatchChangeTab::enable_toggle ()
{
	if (_ignore_callback || !_trigger) {
		return;
	}
	if (_enable_btn.get_active ()) {
		_trigger->unset_patch_change ((uint8_t) _channel);
	} else {
		select_program (program ());
	}
	update_sensitivity ();
}

void
PatchChangeTab::select_bank (uint32_t b)
{
	_bank = b;
	select_program (program ());
}

void
PatchChangeTab::select_program (uint8_t p)
{
	if (p >= 128 || !_trigger) {
		return;
	}
	_trigger->set_patch_change (VELMOR::MIDITrigger::PatchChange (Temporal::Beats (), (uint8_t) _channel, p, (int) (_bank & 0x3fff)));
}

void
PatchChangeTab::trigger_property_changed (ZELT::PropertyChange const& what)
{
	if (!what.contains (VELMOR::Properties::patch_change)) {
		return;
	}
	const bool was = _ignore_callback;
	_ignore_callback = true;
	_enable_btn.set_active (_trigger && _trigger->patch_change_set ((uint8_t) _channel));
	_ignore_callback = was;
	refill_banks ();
}

uint8_t
PatchChangeTab::program () const
{
	if (!_trigger || !_trigger->patch_change_set ((uint8_t) _channel)) {
		return 0;
	}
	return _trigger->patch_change ((uint8_t) _channel).program () & 0x7f;
}

uint32_t
PatchChangeTab::bank () const
{
	if (!_trigger || !_trigger->patch_change_set ((uint8_t) _channel)) {
		return _bank;
	}
	const int b = _trigger->patch_change ((uint8_t) _channel).bank ();
	return b < 0 ? _bank : (uint32_t) b;
}

void
PatchChangeTab::instrument_info_changed ()
{
	refill_banks ();
}

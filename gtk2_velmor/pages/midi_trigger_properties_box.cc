/*
 * Edits two switches of a MIDI clip, one for patch changes and one for controller data, through a
 * pair of stacked buttons. A click flips the flag on the trigger itself and leaves the button
 * alone; on_trigger_changed then sets how both buttons look from the trigger's flags. The box
 * keeps no copy of either flag.
 */
#include "velmor/cues/midi_trigger.h"

#include "widgets/misc_widgets.h"

#include "text/i18n.h"
#include "pages/midi_trigger_properties_box.h"

MidiTriggerPropertiesBox::MidiTriggerPropertiesBox ()
	: _patch_enable_button ("Send Patches", VelmorWidgets::VelmorButton::led_default_elements)
	, _cc_enable_button ("Send CCs", VelmorWidgets::VelmorButton::led_default_elements)
	, _midi_table (1, 1, true)
{
	_patch_enable_button.set_name ("generic button");
	_cc_enable_button.set_name ("generic button");

	_midi_table.set_spacings (4);
	_midi_table.set_homogeneous (true);
	// The table starts as one cell; attaching the second button at row 1 makes GTK grow it to two
	// rows.
	_midi_table.attach (_patch_enable_button, 0, 1, 0, 1, Gtk::SHRINK, Gtk::SHRINK);
	_midi_table.attach (_cc_enable_button, 0, 1, 1, 2, Gtk::SHRINK, Gtk::SHRINK);

	attach (_midi_table, 0, 1, 0, 1, Gtk::SHRINK, Gtk::SHRINK);

	VelmorWidgets::set_tooltip (_patch_enable_button, _("Allow this slot to send MIDI patches to a synth"));
	_patch_enable_button.signal_clicked.connect (sigc::mem_fun (*this, &MidiTriggerPropertiesBox::toggle_patches));
	VelmorWidgets::set_tooltip (_cc_enable_button, _("Allow this slot to send the MIDI controller data of its clip"));
	_cc_enable_button.signal_clicked.connect (sigc::mem_fun (*this, &MidiTriggerPropertiesBox::toggle_ccs));
	// Gives both buttons their first state; without a MIDI trigger they start greyed out and
	// unlit.
	on_trigger_changed (ZELT::PropertyChange ());
}

MidiTriggerPropertiesBox::~MidiTriggerPropertiesBox ()
{
}

void
MidiTriggerPropertiesBox::toggle_patches ()
{
	// The cast gives null for an empty slot or another kind of trigger, so the click then does
	// nothing.
	if (std::shared_ptr<VELMOR::MIDITrigger> mt = std::dynamic_pointer_cast<VELMOR::MIDITrigger> (trigger ())) {
		mt->set_allow_patch_changes (!mt->allow_patch_changes ());
	}
}

void
MidiTriggerPropertiesBox::toggle_ccs ()
{
	if (std::shared_ptr<VELMOR::MIDITrigger> mt = std::dynamic_pointer_cast<VELMOR::MIDITrigger> (trigger ())) {
		mt->set_allow_ccs (!mt->allow_ccs ());
	}
}

void
MidiTriggerPropertiesBox::on_trigger_changed (ZELT::PropertyChange const&)
{
	// The change's contents are not looked at: whatever changed, both flags are read again.
	std::shared_ptr<VELMOR::MIDITrigger> mt = std::dynamic_pointer_cast<VELMOR::MIDITrigger> (trigger ());
	_patch_enable_button.set_sensitive ((bool) mt);
	_patch_enable_button.set_active (mt && mt->allow_patch_changes ());
	_cc_enable_button.set_sensitive ((bool) mt);
	_cc_enable_button.set_active (mt && mt->allow_ccs ());
}

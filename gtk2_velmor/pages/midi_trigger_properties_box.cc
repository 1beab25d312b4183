#include "pages/midi_trigger_properties_box.h"

MidiTriggerPropertiesBox::MidiTriggerPropertiesBox ()
	: _patch_enable_button ("Send Patches")
	, _cc_enable_button ("Send CCs")
	, _midi_table (1, 1, true)
{
	_patch_enable_button.set_name ("generic button");
	_cc_enable_button.set_name ("generic button");

	_midi_table.set_spacings (4);
	_midi_table.set_homogeneous (true);
	_midi_table.attach (_patch_enable_button, 0, 1, 0, 1, Gtk::SHRINK, Gtk::SHRINK);
	_midi_table.attach (_cc_enable_button, 0, 1, 1, 2, Gtk::SHRINK, Gtk::SHRINK);

	attach (_midi_table, 0, 1, 0, 1, Gtk::SHRINK, Gtk::SHRINK);
}

MidiTriggerPropertiesBox::~MidiTriggerPropertiesBox ()
{
}

void
MidiTriggerPropertiesBox::on_trigger_changed (ZELT::PropertyChange const&)
{
}

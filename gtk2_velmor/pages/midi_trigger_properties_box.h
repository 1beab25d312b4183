#pragma once

/* The property box of a MIDI clip in a cue slot: "Send Patches" turns the
 * sending of the clip's patch changes on and off and shows whether it is
 * on; "Send CCs" does the same for the controller data of the clip. */

#include <gtkmm/table.h>

#include "widgets/velmor_button.h"
#include "pages/trigger_properties_box.h"

// Held by the cue page and shown for the selected slot when its clip is MIDI;
// each click reaches the clip at once.
class MidiTriggerPropertiesBox : public TriggerPropertiesBox
{
public:
	MidiTriggerPropertiesBox ();
	~MidiTriggerPropertiesBox () override;

	VelmorWidgets::VelmorButton& patch_button () { return _patch_enable_button; }
	VelmorWidgets::VelmorButton& cc_button () { return _cc_enable_button; }
	Gtk::Table& button_table () { return _midi_table; }

protected:
	void on_trigger_changed (ZELT::PropertyChange const&) override;

private:
	void toggle_patches ();
	void toggle_ccs ();

	VelmorWidgets::VelmorButton _patch_enable_button;
	VelmorWidgets::VelmorButton _cc_enable_button;
	Gtk::Table _midi_table;
};

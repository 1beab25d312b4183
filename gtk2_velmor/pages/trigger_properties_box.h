#pragma once

/* Base of the clip property boxes: a table bound to one cue slot. */

#include <gtkmm/table.h>

#include "velmor/session/session_handle.h"
#include "pages/trigger_ui.h"

// Not made on its own: the audio and MIDI clip boxes derive from it. GUI
// thread only.
class TriggerPropertiesBox : public Gtk::Table, public VELMOR::SessionHandlePtr, public TriggerUI
{
public:
	TriggerPropertiesBox ();
	~TriggerPropertiesBox () override;
};

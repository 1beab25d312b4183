#pragma once

/* The MIDI input that cue boxes are connected to. */

#include "preferences/rc/port_select_option.h"

// On the preferences' "Triggering" page; owned by the editor, GUI thread.
class TriggerPortSelectOption : public PortSelectOption
{
public:
	// the hardware MIDI sources (terminal outputs), stored as
	// "default-trigger-input-port"
	TriggerPortSelectOption (VELMOR::RCConfiguration*, VELMOR::SessionHandlePtr*);
};

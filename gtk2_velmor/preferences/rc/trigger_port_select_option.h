#pragma once

/* The MIDI input that cue boxes are connected to. */

#include "preferences/rc/port_select_option.h"

class TriggerPortSelectOption : public PortSelectOption
{
public:
	TriggerPortSelectOption (VELMOR::RCConfiguration*, VELMOR::SessionHandlePtr*);
};

/*
 * Binds a MIDI port chooser to one configuration value through a getter and a setter handed to the
 * base class.
 */
#include "velmor/config/rc_configuration.h"

#include "widgets/misc_widgets.h"

#include "text/i18n.h"

#include "preferences/rc/trigger_port_select_option.h"

// Both lambdas copy the pointer c, so the configuration must outlive this row; IsOutput, since a
// trigger input is fed from a port that emits data.
TriggerPortSelectOption::TriggerPortSelectOption (VELMOR::RCConfiguration* c, VELMOR::SessionHandlePtr* s)
	: PortSelectOption (c, s, "default-trigger-input-port", _("Default trigger input:"), VELMOR::DataType::MIDI,
	                    VELMOR::PortFlags (VELMOR::IsOutput | VELMOR::IsTerminal),
	                    [c] () { return c->get_default_trigger_input_port (); },
	                    [c] (std::string p) { return c->set_default_trigger_input_port (p); })
{
	VelmorWidgets::set_tooltip (_combo, _("TriggerBoxes will be connected to this port when it is set."));
}

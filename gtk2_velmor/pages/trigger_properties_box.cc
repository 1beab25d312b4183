/*
 * Starts the table as a single cell, with homogeneous sizing off.
 */
#include "pages/trigger_properties_box.h"

TriggerPropertiesBox::TriggerPropertiesBox ()
	: Gtk::Table (1, 1, false)
{
}

TriggerPropertiesBox::~TriggerPropertiesBox ()
{
}

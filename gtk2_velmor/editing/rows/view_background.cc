/*
 * Connects each lane background to the option store at construction; sigc::trackable ends both
 * connections when the object goes.
 */
#include "config/ui_config.h"

#include "editing/rows/view_background.h"

ViewBackground::ViewBackground ()
	: _region_color (0x808080ff)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	ui.ColorsChanged.connect (sigc::mem_fun (*this, &ViewBackground::color_handler));
	ui.ParameterChanged.connect (sigc::mem_fun (*this, &ViewBackground::parameter_changed));
}

ViewBackground::~ViewBackground ()
{
}

/* Colours and scale of the widget set, taken from the program's GUI option
 * store when there is one. */
#pragma once

#include <string>

#include "zedor2ezu/colors.h"

namespace VelmorWidgets {

/* The theme colour `name`, or `fallback` without a store or colour. */
Zedor2ezu::Color theme_color (std::string const& name, Zedor2ezu::Color fallback);
/* The GUI scale (1.0 without a store). */
float ui_scale ();

} // namespace VelmorWidgets

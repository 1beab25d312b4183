#pragma once

/* The translated names the GUI shows for the engine's automation states and
 * meter types, in menus, buttons and option rows: one place, so that the
 * strips, panners, plug-in editors and preferences name them alike. */

#include <string>

#include "velmor/util/types.h"

namespace ControlNames {

/* "Manual", "Play", "Write", "Touch", "Latch"; the short form is one letter
 * for the automation buttons ("M", "P", ...); "???" for a value that names
 * none. */
std::string astate_string (VELMOR::AutoState);
std::string short_astate_string (VELMOR::AutoState);

/* The name of a meter type as menus show it ("Peak (+6dBFS)", "K20/RMS",
 * ...; "???" for a value that names none). */
std::string meter_type_string (VELMOR::MeterType);

/* A translated text without its context prefix: "Monitor|In" → "In". */
std::string strip_context (char const*);

} /* namespace ControlNames */

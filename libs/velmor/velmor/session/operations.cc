/*
 * Interns the texts in GLib's quark table during static initialisation, so that a step is compared
 * as an integer and not as a string.
 */
#include <glib.h>

#include "velmor/session/operations.h"

namespace VELMOR {
namespace Operations {

/* the texts are the steps' names in the undo list */
const GQuark insert_file = g_quark_from_static_string ("insert file");
// GLib keeps the pointer and makes no copy, so the text must stay valid for good, as a string
// literal does.
const GQuark insert_region = g_quark_from_static_string ("insert region");
const GQuark region_fill = g_quark_from_static_string ("fill region");
const GQuark region_copy = g_quark_from_static_string ("region copy");
const GQuark region_drag = g_quark_from_static_string ("region drag");
const GQuark create_region = g_quark_from_static_string ("create region");
const GQuark selection_grab = g_quark_from_static_string ("selection grab");
const GQuark duplicate_region = g_quark_from_static_string ("duplicate region");
const GQuark fixed_time_region_copy = g_quark_from_static_string ("fixed time region copy");
const GQuark paste = g_quark_from_static_string ("paste");

} // namespace Operations
} // namespace VELMOR

#pragma once

/* The names of the undo steps that other parts of the program ask about while
 * they are open (an import that is running, a drag of regions, a paste), as
 * GLib quarks: `Session::begin_reversible_command` takes them, and
 * `Session::current_operations_contains` tells whether one is open. */

/* a GLib quark */
typedef unsigned int GQuark;

namespace VELMOR {
namespace Operations {

extern const GQuark insert_file;
extern const GQuark insert_region;
extern const GQuark region_fill;
extern const GQuark region_copy;
extern const GQuark region_drag;
extern const GQuark create_region;
extern const GQuark selection_grab;
extern const GQuark duplicate_region;
extern const GQuark fixed_time_region_copy;
extern const GQuark paste;

} // namespace Operations
} // namespace VELMOR

/* What the MIDI editor tests share: finding a MIDI track's row. */

#pragma once

#include <string>

class MidiTimeAxisView;

namespace midi_test {

/* The row of the MIDI track of that name, or null. */
MidiTimeAxisView* midi_row_of (std::string const& name);

} // namespace midi_test

/* What the MIDI editor tests share: finding a MIDI track's row, and the
 * program started on a session with one MIDI track in the editor. */

#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

class MidiTimeAxisView;
class VELMOR_UI;
namespace VELMOR {
class MidiTrack;
class Session;
}

namespace midi_test {

/* The row of the MIDI track of that name, or null. */
MidiTimeAxisView* midi_row_of (std::string const& name);

/* The program on a new session (see program_fixture::start_with_session),
 * its editor page shown in a 1400x900 window, and one MIDI track "Keys"
 * whose row is there. */
::testing::AssertionResult start_with_keys_track (char const* prefix, char const* client, std::string& dir, VELMOR_UI*& app,
                                                  VELMOR::Session*& session, std::shared_ptr<VELMOR::MidiTrack>& track);

} // namespace midi_test

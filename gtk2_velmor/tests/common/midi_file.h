#pragma once

/* Standard MIDI Files for tests, written by the MIDI file library. */

#include <cstdint>
#include <string>
#include <vector>

namespace test_midi {

/* a MIDI message `delta` ticks after the one before it in its track */
struct Event {
	uint32_t delta;
	std::vector<uint8_t> bytes;
};

/* A file of `ppqn` ticks per quarter at `path`, one track per entry of
 * `tracks` (several: format 1); the first track also sets the tempo to
 * `bpm` quarters per minute when it is > 0. Whether it was written. */
bool write_file (std::string const& path, std::vector<std::vector<Event>> const& tracks, double bpm = 0, uint16_t ppqn = 480);

/* `count` notes of `note` on `channel` (0 to 15), `ticks` long each, one
 * after another from the start */
std::vector<Event> notes (int count, uint8_t note, uint8_t velocity, uint8_t channel, uint32_t ticks);

} // namespace test_midi

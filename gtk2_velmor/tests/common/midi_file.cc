/*
 * Writes test MIDI files through Noktal::SMF, track by track, from events that carry their delta
 * times; notes () builds such a track.
 */
#include "midi_file.h"

#include <cmath>

#include "noktal/smf.h"

namespace test_midi {

bool
write_file (std::string const& path, std::vector<std::vector<Event>> const& tracks, double bpm, uint16_t ppqn)
{
	Noktal::SMF smf;
	if (tracks.empty () || smf.create (path, (int) tracks.size (), ppqn) != 0) {
		return false;
	}
	for (size_t k = 0; k < tracks.size (); ++k) {
		if (smf.seek_to_track ((int) k + 1) != 0) {
			return false;
		}
		smf.begin_write ();
		if (k == 0 && bpm > 0) {
			// Microseconds per quarter, stored as three bytes, high one first: 120 bpm gives
			// 500000, or 07 A1 20.
			const uint32_t us = (uint32_t) std::lrint (60000000.0 / bpm);
			const uint8_t tempo[3] = { (uint8_t) (us >> 16), (uint8_t) (us >> 8), (uint8_t) us };
			if (!smf.append_meta_event_delta (0, 0x51, tempo, 3)) {
				return false;
			}
		}
		for (Event const& e : tracks[k]) {
			if (!smf.append_event_delta (e.delta, (uint32_t) e.bytes.size (), e.bytes.data ())) {
				return false;
			}
		}
	}
	return smf.end_write (path) == 0;
}

// Each note-on has delta 0 and so falls on the previous note-off: two notes of 480 ticks start at
// 0 and 480.
std::vector<Event>
notes (int count, uint8_t note, uint8_t velocity, uint8_t channel, uint32_t ticks)
{
	std::vector<Event> v;
	for (int n = 0; n < count; ++n) {
		v.push_back ({ 0, { (uint8_t) (0x90 | channel), note, velocity } });
		v.push_back ({ ticks, { (uint8_t) (0x80 | channel), note, 0 } });
	}
	return v;
}

} // namespace test_midi

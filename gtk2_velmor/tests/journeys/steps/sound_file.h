/* What a sound file holds, as a journey checks a recorded, imported or
 * exported file: its length, channels and rate, and the peak and RMS of
 * each channel; and files for a journey to import. */

#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace journey {

struct SoundFile {
	bool ok = false;     /* it could be read */
	long long frames = 0;
	int channels = 0;
	int rate = 0;
	std::vector<double> peak; /* per channel */
	std::vector<double> rms;

	static SoundFile read (std::string const& path);
};

/* The samples of channel `channel` of a sound file, as floats in -1..1
 * (none when it cannot be read or has no such channel). */
std::vector<float> channel_samples (std::string const& path, int channel);

/* The files under `folder` (and its subfolders) whose names end in `suffix`. */
std::vector<std::string> files_in (std::string const& folder, std::string const& suffix);

/* The WAV files directly in `dir` (not below it). */
std::vector<std::string> wav_files_in (std::string const& dir);

/* What a command-line tool prints, its errors included (paths quoted for
 * the shell by the caller; the journeys' paths hold no single quotes). */
std::string tool (std::string const& command);

/* The number after `key` in a tool's output (NAN when it is not there). */
double value_after (std::string const& text, std::string const& key);

/* Writes a stereo WAV of `seconds` with a sine of `hz` on each channel
 * (amplitude `left` and `right`), at 48 kHz; whether it was written. */
bool write_stereo_tone (std::string const& path, double seconds, double hz, double left, double right);

/* Writes a standard MIDI file of one track, 480 ticks a beat, holding
 * `events` (delta times and messages as the file stores them) and then the
 * track's end; whether it was written. */
bool write_midi_track (std::string const& path, std::string const& events);

/* Writes a standard MIDI file (one track, 480 ticks a beat) of `notes`
 * quarter notes from `first` (middle C) up, one a beat, from its start, at
 * `velocity`. */
bool write_midi_notes (std::string const& path, int notes, int first = 60, int velocity = 100);

/* The note-ons of a standard MIDI file as (tick, note), in file order
 * (none when it cannot be read). */
std::vector<std::pair<uint64_t, int>> note_ons (std::string const& path);
/* ... those of the last of `files` that has any (none when none has) */
std::vector<std::pair<uint64_t, int>> last_note_ons (std::vector<std::string> const& files);
/* The note-ons of a standard MIDI file as (note, velocity), in file order
 * (none when it cannot be read). */
std::vector<std::pair<int, int>> note_on_velocities (std::string const& path);
/* The channel-pressure messages of a standard MIDI file as (tick, value),
 * in file order (none when it cannot be read). */
std::vector<std::pair<uint64_t, int>> channel_pressures (std::string const& path);

} // namespace journey

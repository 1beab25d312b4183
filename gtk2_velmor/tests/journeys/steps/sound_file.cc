/*
 * Measures sound files with libsndfile, lists files in folders, runs shell commands, and writes
 * and reads back small WAV and MIDI files. write_midi_notes builds the event bytes and hands them
 * to write_midi_track, which puts the header before them and the track's end after. In the other
 * direction note_on_events does the decoding, and note_ons and note_on_velocities each narrow its
 * result to pairs. The functions that return lists give an empty one when a file or folder cannot
 * be opened, so a caller cannot tell that from one with nothing to report.
 */
#include "sound_file.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include <cstdlib>

#include <glib.h>
#include <glibmm/fileutils.h>
#include <sndfile.h>

#include "noktal/smf.h"

namespace journey {

SoundFile
SoundFile::read (std::string const& path)
{
	SoundFile f;
	// libsndfile wants the format field zero when it opens a file for reading.
	SF_INFO info = {};
	SNDFILE* sf = sf_open (path.c_str (), SFM_READ, &info);
	if (!sf) {
		return f;
	}
	f.frames = info.frames;
	f.channels = info.channels;
	f.rate = info.samplerate;
	f.peak.assign (info.channels, 0.0);
	std::vector<double> sum (info.channels, 0.0);
	// Samples come interleaved, so frame i of channel c is at i * channels + c: in a stereo file,
	// frame 3 of channel 1 is buf[7].
	std::vector<float> buf (4096 * info.channels);
	sf_count_t n;
	while ((n = sf_readf_float (sf, buf.data (), 4096)) > 0) {
		for (sf_count_t i = 0; i < n; ++i) {
			for (int c = 0; c < info.channels; ++c) {
				double const v = buf[i * info.channels + c];
				f.peak[c] = std::max (f.peak[c], std::fabs (v));
				sum[c] += v * v;
			}
		}
	}
	sf_close (sf);
	for (int c = 0; c < info.channels; ++c) {
		// A sine of amplitude 0.5 gives about 0.354 here; a file of no frames gives 0 instead of a
		// division by zero.
		f.rms.push_back (f.frames ? std::sqrt (sum[c] / f.frames) : 0.0);
	}
	f.ok = true;
	return f;
}

std::vector<float>
channel_samples (std::string const& path, int channel)
{
	std::vector<float> out;
	SF_INFO info = {};
	SNDFILE* sf = sf_open (path.c_str (), SFM_READ, &info);
	if (!sf) {
		return out;
	}
	// Channels count from 0; one out of range skips the reading but still reaches sf_close.
	if (channel >= 0 && channel < info.channels) {
		out.reserve ((size_t) info.frames);
		std::vector<float> buf (4096 * info.channels);
		sf_count_t n;
		while ((n = sf_readf_float (sf, buf.data (), 4096)) > 0) {
			for (sf_count_t i = 0; i < n; ++i) {
				out.push_back (buf[i * info.channels + channel]);
			}
		}
	}
	sf_close (sf);
	return out;
}

std::vector<std::string>
files_in (std::string const& folder, std::string const& suffix)
{
	std::vector<std::string> out;
	GDir* d = g_dir_open (folder.c_str (), 0, nullptr);
	if (!d) {
		return out;
	}
	while (char const* n = g_dir_read_name (d)) {
		std::string const path = folder + "/" + n;
		// A folder is searched but never listed itself, even when its own name ends in the suffix.
		if (g_file_test (path.c_str (), G_FILE_TEST_IS_DIR)) {
			std::vector<std::string> const below = files_in (path, suffix);
			out.insert (out.end (), below.begin (), below.end ());
		} else if (std::string (n).size () >= suffix.size () && std::string (n).compare (std::string (n).size () - suffix.size (), suffix.size (), suffix) == 0) {
			out.push_back (path);
		}
	}
	g_dir_close (d);
	return out;
}

bool
write_stereo_tone (std::string const& path, double seconds, double hz, double left, double right)
{
	SF_INFO info = {};
	info.samplerate = 48000;
	info.channels = 2;
	info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
	SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
	if (!sf) {
		return false;
	}
	// The cast drops a part frame; 0.5 s gives 24000 frames, thus 48000 floats in the buffer.
	long long const frames = (long long) (seconds * info.samplerate);
	std::vector<float> buf (2 * frames);
	for (long long i = 0; i < frames; ++i) {
		double const s = std::sin (2 * M_PI * hz * i / info.samplerate);
		buf[2 * i] = (float) (left * s);
		buf[2 * i + 1] = (float) (right * s);
	}
	bool const ok = sf_writef_float (sf, buf.data (), frames) == frames;
	sf_close (sf);
	return ok;
}

bool
write_midi_track (std::string const& path, std::string const& events)
{
	// The explicit length keeps the zero bytes, at which a plain C string would end. The bytes are
	// a delta of 0 and the end-of-track event.
	std::string const track = events + std::string ("\x00\xff\x2f\x00", 4);
	// Header of 6 bytes: format 0, one track, and 0x01e0 = 480 ticks a beat.
	std::string file ("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0", 14);
	file += "MTrk";
	uint32_t const n = (uint32_t) track.size ();
	// The length goes high byte first and counts the end event: one note of write_midi_notes is 9
	// bytes, plus 4 gives 00 00 00 0d.
	file += (char) (n >> 24);
	file += (char) (n >> 16);
	file += (char) (n >> 8);
	file += (char) n;
	file += track;
	FILE* f = fopen (path.c_str (), "wb");
	if (!f) {
		return false;
	}
	bool const ok = fwrite (file.data (), 1, file.size (), f) == file.size ();
	// fclose comes first so that the file is closed even after a short write; it also reports
	// buffered data that could not be written out.
	return fclose (f) == 0 && ok;
}

bool
write_midi_notes (std::string const& path, int notes, int first, int velocity)
{
	std::string track;
	for (int i = 0; i < notes; ++i) {
		// Wraps past the top MIDI note: 4 notes from 126 are 126, 127, 0 and 1.
		unsigned char const note = (unsigned char) ((first + i) & 0x7f);
		/* on at once, off a beat (480 ticks: 0x83 0x60) later */
		track += std::string ("\x00\x90", 2) + (char) note + (char) (velocity & 0x7f);
		track += std::string ("\x83\x60\x80", 3) + (char) note + (char) 64;
	}
	return write_midi_track (path, track);
}

std::vector<std::string>
wav_files_in (std::string const& dir)
{
	std::vector<std::string> out;
	if (Glib::file_test (dir, Glib::FILE_TEST_IS_DIR)) {
		for (auto const& n : Glib::Dir (dir)) {
			if (n.size () > 4 && n.compare (n.size () - 4, 4, ".wav") == 0) {
				out.push_back (dir + "/" + n);
			}
		}
	}
	return out;
}

std::string
tool (std::string const& command)
{
	std::string out;
	// The exit status is dropped, so a command that fails shows it only in the text it printed.
	if (FILE* p = popen ((command + " 2>&1").c_str (), "r")) {
		char buf[4096];
		size_t n;
		while ((n = fread (buf, 1, sizeof (buf), p)) > 0) {
			out.append (buf, n);
		}
		pclose (p);
	}
	return out;
}

double
value_after (std::string const& text, std::string const& key)
{
	const size_t p = text.find (key);
	// Uses the first match of the key; atof skips blanks and stops after the number. Text there
	// that is no number gives 0, not NAN.
	return p == std::string::npos ? NAN : atof (text.c_str () + p + key.size ());
}

namespace {

/* a note-on of a MIDI file: its tick, note and velocity */
struct NoteOn {
	uint64_t tick;
	int note;
	int velocity;
};

/* the note-ons (velocity above 0) of a standard MIDI file in file order,
 * none when it cannot be read */
std::vector<NoteOn>
note_on_events (std::string const& path)
{
	std::vector<NoteOn> v;
	Noktal::SMF smf;
	if (smf.open (path) != 0) {
		return v;
	}
	uint64_t t = 0;
	uint32_t delta, size;
	const uint8_t* buf;
	Noktal::event_id_t id;
	while (smf.read_event (delta, buf, size, id)) {
		// Deltas count from the event before, of whatever kind, so skipped events must be added
		// too or later ticks come out early.
		t += delta;
		if (size == 3 && (buf[0] & 0xf0) == 0x90 && buf[2] != 0) {
			v.push_back (NoteOn { t, buf[1], buf[2] });
		}
	}
	return v;
}

} // namespace

std::vector<std::pair<uint64_t, int>>
note_ons (std::string const& path)
{
	std::vector<std::pair<uint64_t, int>> v;
	for (NoteOn const& n : note_on_events (path)) {
		v.emplace_back (n.tick, n.note);
	}
	return v;
}

std::vector<std::pair<int, int>>
note_on_velocities (std::string const& path)
{
	std::vector<std::pair<int, int>> v;
	for (NoteOn const& n : note_on_events (path)) {
		v.emplace_back (n.note, n.velocity);
	}
	return v;
}

std::vector<std::pair<uint64_t, int>>
channel_pressures (std::string const& path)
{
	std::vector<std::pair<uint64_t, int>> v;
	Noktal::SMF smf;
	if (smf.open (path) != 0) {
		return v;
	}
	uint64_t t = 0;
	uint32_t delta, size;
	const uint8_t* buf;
	Noktal::event_id_t id;
	while (smf.read_event (delta, buf, size, id)) {
		t += delta;
		// Channel pressure has a single data byte, hence size 2; the mask accepts it on any of the
		// 16 channels.
		if (size == 2 && (buf[0] & 0xf0) == 0xd0) {
			v.emplace_back (t, buf[1]);
		}
	}
	return v;
}

std::vector<std::pair<uint64_t, int>>
last_note_ons (std::vector<std::string> const& files)
{
	std::vector<std::pair<uint64_t, int>> notes;
	for (std::string const& f : files) {
		std::vector<std::pair<uint64_t, int>> n = note_ons (f);
		// A later file without notes leaves the earlier result standing.
		if (!n.empty ()) {
			notes = n;
		}
	}
	return notes;
}

} // namespace journey

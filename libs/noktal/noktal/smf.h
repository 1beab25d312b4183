#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "noktal/types.h"

namespace Temporal {
class TempoMap;
}

namespace Noktal {

/** A Standard MIDI File (formats 0, 1 and 2), read whole into memory and
 *  written back whole.
 *
 *  Reading: open() parses every track; one track is "selected" and read event
 *  by event with read_event(). Meta events are not returned by read_event()
 *  (their time is carried into the next event); tempo and time-signature
 *  events of the file are collected into a tempo list (num_tempos()/nth_tempo(),
 *  tempo_map()), track and instrument names and markers into lists of their own.
 *
 *  Writing: create() (or open(), or create_unwritten()) then begin_write(), append_event_delta() for
 *  each event and end_write(path), which writes the whole file to a temporary
 *  file beside @p path and renames it over @p path, so a failed write never
 *  leaves a half file behind.
 *
 *  Note ids: append_event_delta() stores an event id (when >= 0) in a
 *  sequencer-specific meta event in front of the event; read_event() gives it
 *  back, so note ids survive a save and load.
 *
 *  Not thread-safe: one thread at a time.
 */
class SMF
{
public:
	struct Tempo {
		uint64_t time_pulses = 0;               ///< position in ticks
		int microseconds_per_quarter_note = 500000;
		int numerator = 4;                      ///< time signature in force
		int denominator = 4;
		int clocks_per_click = 24;
		int notes_per_note = 8;                 ///< 32nd notes per MIDI quarter note

		double quarter_notes_per_minute() const { return 60000000.0 / microseconds_per_quarter_note; }
	};

	struct MarkerAt {
		std::string text;
		uint64_t time_pulses = 0;
	};

	SMF();
	virtual ~SMF();

	SMF(const SMF&) = delete;
	SMF& operator=(const SMF&) = delete;

	/** True when @p path can be read and begins with a MIDI file header. */
	static bool test(const std::string& path);

	/** Reads the file at @p path and selects track @p track (1 is the first).
	 *  With @p scan, also counts the channels, note-ons and program changes of
	 *  the whole file. Returns 0 on success, -1 when the file cannot be read or
	 *  is not a MIDI file, -2 when it has no track @p track (the file stays
	 *  open with no track selected). On failure last_error() says why and any
	 *  earlier contents are gone. */
	int open(const std::string& path, int track = 1, bool scan = true);

	/** Starts a new, empty file of one track with @p ppqn ticks per quarter
	 *  note and writes it to @p path at once. Returns 0 on success, -1 when the
	 *  file cannot be written. */
	int create(const std::string& path, int track = 1, uint16_t ppqn = 1920);

	/** As create(), but nothing is written until end_write(): a file that is
	 *  to replace another, or to be there only when whole, starts so. Returns
	 *  0, or -1 for a @p ppqn no file can hold. */
	int create_unwritten(int track = 1, uint16_t ppqn = 1920);

	/** Forgets the contents (nothing is written). */
	void close();

	bool is_open() const { return _open; }
	const std::string& file_path() const { return _file_path; }
	const std::string& last_error() const { return _error; }
	/** What is wrong with a file that opened all the same (empty when it is whole): a
	 *  track that holds bytes which are not MIDI (the rest of the track is left out), a
	 *  chunk cut short, fewer tracks than the header announces. */
	const std::string& damage() const { return _damage; }

	/** 0, 1 or 2. */
	int smf_format() const { return _format; }
	bool is_type0() const { return _format == 0; }
	uint16_t num_tracks() const { return (uint16_t)_tracks.size(); }
	/** Ticks per quarter note. Files timed in SMPTE frames are given the tick
	 *  rate they would have at 120 quarter notes per minute. */
	uint16_t ppqn() const { return _ppqn; }
	/** True when the selected track holds no MIDI event. */
	bool is_empty() const;

	/** Selects track @p track (1 is the first) and rewinds to its start;
	 *  returns 0, or -1 when there is no such track. */
	int seek_to_track(int track);
	/** Rewinds the selected track. */
	void seek_to_start() const;

	/** Reads the next MIDI event (channel message or system exclusive) of the
	 *  selected track. @p delta_t receives the ticks since the previous event
	 *  returned (meta events in between included); @p buf points into the
	 *  file's memory and stays valid until the file is changed or closed;
	 *  @p note_id receives the stored event id or -1. Returns false at the end
	 *  of the track. */
	bool read_event(uint32_t& delta_t, const uint8_t*& buf, uint32_t& size, event_id_t& note_id) const;

	/** Length of the longest track, in ticks (its end-of-track time). */
	uint64_t duration_pulses() const;

	/* Counted over all tracks when the file was opened with scan. */
	uint16_t used_channels() const { return _used_channels; }
	int num_channels() const;
	uint64_t n_note_on_events() const { return _n_note_on_events; }
	bool has_pgm_change() const { return _has_pgm_change; }

	/** Tempo and meter changes of the file, in time order, each carrying the
	 *  tempo and meter in force from it on. Empty when the file has neither a
	 *  tempo nor a time-signature event. */
	size_t num_tempos() const { return _tempos.size(); }
	const Tempo* nth_tempo(size_t n) const { return n < _tempos.size() ? &_tempos[n] : nullptr; }
	/** The tempo in force at @p pulses (a 120 quarter notes per minute, 4/4
	 *  default when the file has none). */
	Tempo tempo_at(uint64_t pulses) const;
	/** Seconds from the start of the file to @p pulses, through the tempo list. */
	double seconds_at(uint64_t pulses) const;

	/** The file's tempo map as a map of the time library (audio-time tempo and
	 *  meter points), or null when the file has no tempo data. */
	std::shared_ptr<Temporal::TempoMap> tempo_map(bool& provided) const;
	std::shared_ptr<Temporal::TempoMap> tempo_map() const
	{
		bool p;
		return tempo_map(p);
	}

	const std::vector<MarkerAt>& markers() const { return _markers; }
	/** Track names (meta 0x03), one entry per track that has one, in track order. */
	const std::vector<std::string>& track_names() const { return _track_names; }
	/** Instrument names (meta 0x04), likewise. */
	const std::vector<std::string>& instrument_names() const { return _instrument_names; }
	/** Name of the selected track, or empty. */
	std::string track_name() const;

	/* Writing (into the selected track). */

	/** Empties the selected track, ready for appending. */
	void begin_write();
	/** Appends one MIDI event @p delta_t ticks after the previous one. Events
	 *  that are not well-formed MIDI messages are refused (false). */
	bool append_event_delta(uint32_t delta_t, uint32_t size, const uint8_t* buf, event_id_t note_id = -1);
	/** Appends a meta event (type below 0x80; not end-of-track). */
	bool append_meta_event_delta(uint32_t delta_t, uint8_t meta_type, const uint8_t* data, uint32_t size);
	/** Sets the selected track's name (written first in the track). */
	void set_track_name(const std::string& name);
	/** Ends the selected track at @p pulses (its end-of-track event there), or
	 *  at its last event when that comes later. */
	void set_end_of_track(uint64_t pulses);
	/** Writes the whole file to @p path (temporary file, then rename); the
	 *  file path becomes @p path. Returns 0, or -1 with last_error() set. */
	int end_write(const std::string& path);

private:
	struct TrackEvent {
		uint64_t time;     ///< absolute ticks
		uint32_t offset;   ///< into Track::data
		uint32_t size;
		event_id_t id;
		uint8_t meta_type; ///< 0xFF for MIDI events, else the meta type
	};
	struct Track {
		std::vector<uint8_t> data;
		std::vector<TrackEvent> events;
		std::string name;
		uint64_t end_time = 0;
	};

	bool parse(const std::vector<uint8_t>& file, bool scan);
	/* returns the offset (from p) where bytes that are not MIDI stop the track, or len */
	size_t parse_track(Track& t, const uint8_t* p, size_t len);
	void collect_tempos();
	bool write_file(const std::string& path);
	void fail(const std::string& why);

	std::string _file_path;
	std::string _error;
	std::string _damage;
	bool _open = false;
	int _format = 0;
	uint16_t _ppqn = 1920;
	std::vector<Track> _tracks;
	int _track = -1; ///< index of the selected track, -1 for none
	mutable size_t _read_pos = 0;
	mutable uint64_t _last_read_time = 0;
	uint64_t _write_time = 0;

	uint16_t _used_channels = 0;
	uint64_t _n_note_on_events = 0;
	bool _has_pgm_change = false;
	std::vector<Tempo> _tempos;
	std::vector<MarkerAt> _markers;
	std::vector<std::string> _track_names;
	std::vector<std::string> _instrument_names;
};

} // namespace Noktal

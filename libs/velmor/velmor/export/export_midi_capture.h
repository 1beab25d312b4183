#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "velmor/export/export_channel_configuration.h"
#include "velmor/util/types.h"

namespace VELMOR {

class MidiBuffer;

/* One MIDI file of an export: the events of its MIDI channels over the time
 * span, kept by the process thread in room made before the span starts, and
 * written by the export thread once the span has played, as a Standard MIDI
 * File of one track (the channels' events merged in time order). */
class ExportMidiCapture
{
public:
	/* `channels` with how late each carries the timeline; `path` is where the
	 * file goes; `room` bytes are kept for the events */
	ExportMidiCapture (std::vector<ExportChannelPtr> const& channels, std::vector<samplecnt_t> const& latencies, std::string const& path, size_t room = 4 << 20);

	std::string const& path () const { return _path; }
	samplecnt_t latest () const;

	/* process thread: the events of this cycle, from transport sample `pos`,
	 * for the span [start, start + length). Real-time safe: what does not fit
	 * in the room is dropped and remembered (`overflowed`). */
	void capture (pframes_t nframes, samplepos_t pos, samplepos_t start, samplecnt_t length);
	bool overflowed () const { return _overflow; }
	size_t n_events () const { return _count; }

	/* export thread, after the span: writes the file, timed at the tempo in
	 * force at the span's start (`quarters_per_minute`) and the sample rate.
	 * It is as long as the span (`length` samples), as the audio files of the
	 * span are: it ends there, and the notes still sounding there end there.
	 * False with `error` set when it cannot be written. */
	bool write (int rate, double quarters_per_minute, samplecnt_t length, std::string const& track_name, std::string& error) const;

private:
	std::vector<ExportChannelPtr> _channels;
	std::vector<samplecnt_t> _latencies;
	std::string _path;
	/* [time from the span's start (int64)][size (uint32)][bytes] ... */
	std::vector<uint8_t> _data;
	size_t _used = 0;
	size_t _count = 0;
	bool _overflow = false;
};

} /* namespace VELMOR */

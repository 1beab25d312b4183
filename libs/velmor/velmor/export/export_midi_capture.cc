/*
 * Events are packed into one byte buffer, sized before the span plays, and turned into a MIDI file
 * afterwards. capture() appends a record for each event that falls inside the span, after taking
 * the channel's latency off its time; write() walks the same records, sorts them and converts
 * samples to ticks. Neither method takes a lock, so write() has to run after the last capture():
 * both use the buffer, its fill level and the event count.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "noktal/smf.h"

#include "velmor/export/export_midi_capture.h"
#include "velmor/process/buffer.h"

namespace VELMOR {

namespace {

// bytes points into the capture buffer, so a Kept is valid only while that buffer is left alone.
struct Kept {
	int64_t time;
	size_t order;
	uint8_t const* bytes;
	uint32_t size;
};

} // namespace

ExportMidiCapture::ExportMidiCapture (std::vector<ExportChannelPtr> const& channels, std::vector<samplecnt_t> const& latencies, std::string const& path, size_t room)
	: _channels (channels)
	, _latencies (latencies)
	, _path (path)
	, _data (room)
{
	// capture() indexes both lists with the same number: a missing latency becomes 0, a surplus
	// one is dropped.
	_latencies.resize (_channels.size (), 0);
}

samplecnt_t
ExportMidiCapture::latest () const
{
	samplecnt_t l = 0;
	for (samplecnt_t x : _latencies) {
		l = std::max (l, x);
	}
	return l;
}

void
ExportMidiCapture::capture (pframes_t nframes, samplepos_t pos, samplepos_t start, samplecnt_t length)
{
	for (size_t c = 0; c < _channels.size (); ++c) {
		MidiBuffer const* mb = _channels[c]->read_midi (nframes);
		if (!mb) {
			continue;
		}
		/* channel c carries timeline sample t at transport sample t + its latency */
		const samplepos_t base = start + _latencies[c];
		for (MidiBuffer::const_iterator i = mb->begin (); i != mb->end (); ++i) {
			MidiBuffer::Event const e = *i;
			// With pos 1000, an event at 20, start 900 and latency 64, base is 964 and t is 56.
			// What a late channel plays before its base gives a negative t and is left out.
			const int64_t t = pos + (int64_t) e.time - base;
			if (t < 0 || t >= length || e.size == 0) {
				continue;
			}
			const size_t need = sizeof (int64_t) + sizeof (uint32_t) + e.size;
			// An event is skipped whole, so the buffer never ends in half a record; a shorter one
			// may still fit later.
			if (_used + need > _data.size ()) {
				_overflow = true;
				continue;
			}
			uint8_t* d = _data.data () + _used;
			std::memcpy (d, &t, sizeof (int64_t));
			std::memcpy (d + sizeof (int64_t), &e.size, sizeof (uint32_t));
			std::memcpy (d + sizeof (int64_t) + sizeof (uint32_t), e.buffer, e.size);
			_used += need;
			++_count;
		}
	}
}

bool
ExportMidiCapture::write (int rate, double quarters_per_minute, samplecnt_t length, std::string const& track_name, std::string& error) const
{
	if (rate <= 0 || !(quarters_per_minute > 0)) {
		error = "the export has no sample rate or tempo to time its MIDI file by";
		return false;
	}
	std::vector<Kept> kept;
	kept.reserve (_count);
	for (size_t off = 0; off + sizeof (int64_t) + sizeof (uint32_t) <= _used;) {
		Kept k;
		std::memcpy (&k.time, _data.data () + off, sizeof (int64_t));
		std::memcpy (&k.size, _data.data () + off + sizeof (int64_t), sizeof (uint32_t));
		k.bytes = _data.data () + off + sizeof (int64_t) + sizeof (uint32_t);
		k.order = kept.size ();
		kept.push_back (k);
		off += sizeof (int64_t) + sizeof (uint32_t) + k.size;
	}
	/* the channels one after the other in each cycle: in time order, and in
	 * the order they came at the same time */
	std::stable_sort (kept.begin (), kept.end (), [] (Kept const& a, Kept const& b) { return a.time < b.time; });

	const uint16_t ppqn = 1920;
	Noktal::SMF smf;
	/* (nothing is on the disk until the file is written whole) */
	if (smf.create_unwritten (1, ppqn)) {
		error = smf.last_error ();
		return false;
	}
	smf.begin_write ();
	if (!track_name.empty ()) {
		smf.set_track_name (track_name);
	}
	// 120 quarters per minute give 500000 microseconds, 0x07a120, stored high byte first as 07 a1
	// 20.
	const uint32_t us = (uint32_t) std::lround (60000000.0 / quarters_per_minute);
	const uint8_t tempo[3] = { (uint8_t) (us >> 16), (uint8_t) (us >> 8), (uint8_t) us };
	smf.append_meta_event_delta (0, 0x51, tempo, 3);
	// 120 quarters per minute at 48000 Hz give 0.08 ticks per sample, so one second is 3840 ticks,
	// two quarters.
	const double ticks_per_sample = quarters_per_minute * ppqn / (60.0 * rate);
	const uint64_t end = (uint64_t) std::llround ((double) std::max<samplecnt_t> (length, 0) * ticks_per_sample);
	/* the notes sounding, per channel and key */
	std::vector<int> sounding (16 * 128, 0);
	uint64_t last = 0;
	for (Kept const& k : kept) {
		const uint64_t at = (uint64_t) std::llround ((double) k.time * ticks_per_sample);
		const uint64_t when = std::max (at, last);
		/* (a message the file cannot hold is left out; the others keep their times) */
		if (!smf.append_event_delta ((uint32_t) (when - last), k.size, k.bytes)) {
			continue;
		}
		last = when;
		if (k.size == 3 && (k.bytes[0] & 0xe0) == 0x80) {
			// A count and not a flag, since merged channels can start the same key twice and then
			// need two note-offs. A note-on with velocity 0 counts as a note-off, and a stray
			// note-off leaves the count at 0.
			int& n = sounding[(k.bytes[0] & 0x0f) * 128 + (k.bytes[1] & 0x7f)];
			const bool on = (k.bytes[0] & 0xf0) == 0x90 && k.bytes[2] > 0;
			n = on ? n + 1 : std::max (0, n - 1);
		}
	}
	// The deltas are unsigned, so stop must not lie before the last event written.
	const uint64_t stop = std::max (end, last);
	for (size_t i = 0; i < sounding.size (); ++i) {
		for (int n = 0; n < sounding[i]; ++n) {
			const uint8_t off[3] = { (uint8_t) (0x80 | (i / 128)), (uint8_t) (i % 128), 0 };
			// The first note-off carries the remaining time; the others follow with a delta of 0.
			smf.append_event_delta ((uint32_t) (stop - last), 3, off);
			last = stop;
		}
	}
	smf.set_end_of_track (end);
	if (smf.end_write (_path)) {
		error = smf.last_error ();
		return false;
	}
	return true;
}

} /* namespace VELMOR */

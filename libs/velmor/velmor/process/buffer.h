#pragma once

#include <cstdlib>
#include <cstring>
#include <vector>

#include "velmor/util/types.h"
#include "velmor/process/chan_count.h"

namespace VELMOR {

/* The mixer's sample loops, four samples at a time. dst and src may be the same buffer but
 * must not overlap otherwise. */
void mix_buffers_no_gain (Sample* dst, Sample const* src, samplecnt_t n);
void mix_buffers_with_gain (Sample* dst, Sample const* src, samplecnt_t n, gain_t gain);
void apply_gain_to_buffer (Sample* buf, samplecnt_t n, gain_t gain);
/* dst = src * gain */
void copy_with_gain (Sample* dst, Sample const* src, samplecnt_t n, gain_t gain);
/* The larger of `current` and the largest absolute value in buf; infinite when buf holds a
 * value that is not finite (a meter shows it as over). */
float compute_peak (Sample const* buf, samplecnt_t n, float current);
/* The sum of the squares of buf's samples (partial sums of up to 64 samples in floats). */
double sum_of_squares (Sample const* buf, samplecnt_t n);

/* One channel of audio for one cycle. The buffer either owns its memory or
 * points at memory that a port or another buffer owns for the cycle. Used by one
 * thread at a time; only resize allocates (never in the process thread). */
class AudioBuffer
{
public:
	/* owns `capacity` zeroed samples, 64-byte aligned (throws std::bad_alloc) */
	explicit AudioBuffer (size_t capacity = 0);
	~AudioBuffer ();
	AudioBuffer (AudioBuffer const&) = delete;
	AudioBuffer& operator= (AudioBuffer const&) = delete;

	/* owned memory of at least `capacity` samples (zeroed when new); foreign memory is let go */
	void resize (size_t capacity);
	size_t capacity () const { return _capacity; }

	Sample* data (samplecnt_t offset = 0) { return _data + offset; }
	Sample const* data (samplecnt_t offset = 0) const { return _data + offset; }

	/* Point at foreign memory for this cycle (no copy). */
	void set_data (Sample* d, size_t cap)
	{
		if (_owns) {
			release ();
		}
		_data = d;
		_capacity = (uint32_t) cap;
		_owns = false;
		_silent = false;
	}
	bool owns_data () const { return _owns; }

	/* zeroes [offset, offset + len); marked silent when from the start */
	void silence (samplecnt_t len, samplecnt_t offset = 0);
	void read_from (Sample const* src, samplecnt_t len, samplecnt_t dst_offset = 0, samplecnt_t src_offset = 0)
	{
		if (_data + dst_offset != src + src_offset) {
			memcpy (_data + dst_offset, src + src_offset, len * sizeof (Sample));
		}
		_silent = false;
	}
	void read_from (AudioBuffer const& src, samplecnt_t len) { read_from (src.data (), len); }
	void merge_from (AudioBuffer const& src, samplecnt_t len) { accumulate_from (src.data (), len); }
	/* adds `src` (with `gain`) into the buffer */
	void accumulate_from (Sample const* src, samplecnt_t len, samplecnt_t dst_offset = 0);
	void accumulate_with_gain_from (Sample const* src, samplecnt_t len, gain_t gain, samplecnt_t dst_offset = 0);
	void apply_gain (gain_t gain, samplecnt_t len);

	/* a hint that the buffer holds silence, so that work on it can be skipped */
	bool silent () const { return _silent; }
	void set_silent (bool yn) { _silent = yn; }

private:
	/* 16 bytes: a port keeps one next to what fetching it reads (see Port) */
	Sample*  _data;
	uint32_t _capacity;
	bool     _owns;
	bool     _silent;
	bool     _mapped = false; /* owned pages of its own (resize) */

	void release ();
};

/* One channel of MIDI for one cycle: events ordered by time (sample offset
 * in the cycle), each with its raw bytes. */
class MidiBuffer
{
public:
	struct Event {
		uint32_t time;
		uint32_t size;
		uint8_t const* buffer;
	};

	/* `capacity` bytes of events (each takes 8 bytes more than its data) */
	explicit MidiBuffer (size_t capacity = 8192);
	~MidiBuffer ();
	MidiBuffer (MidiBuffer const&) = delete;
	MidiBuffer& operator= (MidiBuffer const&) = delete;

	/* grows only, and allocates: not in the process thread */
	void resize (size_t capacity);
	size_t capacity () const { return _capacity; }
	size_t size () const { return _size; }
	bool empty () const { return _size == 0; }

	void clear () { _size = 0; _count = 0; }
	void silence (samplecnt_t, samplecnt_t = 0) { clear (); }

	/* Append an event; events must come in time order. Returns false when full. */
	bool push_back (uint32_t time, uint32_t size, uint8_t const* data);
	/* Insert an event at its time, keeping the order. Returns false when full. */
	bool insert_event (uint32_t time, uint32_t size, uint8_t const* data);
	/* inserts every event of `other` in time order; false when some did not fit */
	bool merge_from (MidiBuffer const& other);
	/* a copy of `other` (growing the buffer when it must) */
	void read_from (MidiBuffer const& other);

	uint32_t event_count () const { return _count; }

	/* walks the events in their stored order; an Event points into the buffer */
	class const_iterator {
	public:
		const_iterator (MidiBuffer const* b, size_t off) : _buf (b), _off (off) {}
		Event operator* () const;
		const_iterator& operator++ ();
		bool operator== (const_iterator const& o) const { return _off == o._off; }
		bool operator!= (const_iterator const& o) const { return _off != o._off; }
	private:
		MidiBuffer const* _buf;
		size_t _off;
	};

	const_iterator begin () const { return const_iterator (this, 0); }
	const_iterator end () const { return const_iterator (this, _size); }

	/* the stored bytes: per event its time, size and data */
	uint8_t const* raw () const { return _data; }

private:
	friend class const_iterator;
	uint8_t* _data;
	size_t   _capacity;
	size_t   _size;
	uint32_t _count;
};

/* The buffers of a route (or processor) for one cycle: audio channels first
 * by index, then MIDI channels by index. */
class BufferSet
{
public:
	BufferSet ();
	~BufferSet ();
	BufferSet (BufferSet const&) = delete;
	BufferSet& operator= (BufferSet const&) = delete;

	/* Make room for at least `count` channels of the given capacity.
	 * allocates: not in the process thread. The count in use is set apart (set_count). */
	void ensure_buffers (ChanCount const& count, size_t audio_capacity);
	void ensure_buffers (DataType t, size_t num, size_t capacity);

	/* the channels in use this cycle; available () is how many there are */
	ChanCount const& count () const { return _count; }
	ChanCount available () const { return ChanCount (DataType::AUDIO, (uint32_t) _audio.size ()) + ChanCount (DataType::MIDI, (uint32_t) _midi.size ()); }
	void set_count (ChanCount const& c) { _count = c; }

	AudioBuffer& get_audio (size_t i) { return *_audio[i]; }
	AudioBuffer const& get_audio (size_t i) const { return *_audio[i]; }
	MidiBuffer& get_midi (size_t i) { return *_midi[i]; }
	MidiBuffer const& get_midi (size_t i) const { return *_midi[i]; }

	/* the channels in use: audio zeroed, MIDI cleared */
	void silence (samplecnt_t nframes, samplecnt_t offset = 0);
	/* Copy the first count channels of src, type by type. */
	void read_from (BufferSet const& src, samplecnt_t nframes);
	/* adds src's audio and merges its MIDI into the channels both have in use */
	void merge_from (BufferSet const& src, samplecnt_t nframes);

	size_t audio_capacity () const { return _audio_capacity; }

private:
	std::vector<AudioBuffer*> _audio;
	std::vector<MidiBuffer*>  _midi;
	ChanCount _count;
	size_t _audio_capacity;
};

} /* namespace VELMOR */

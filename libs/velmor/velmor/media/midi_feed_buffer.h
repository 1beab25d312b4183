#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace VELMOR {

/* MIDI events handed from a recording to the GUI, one entry after another:
 * a 64-bit time (a timeline sample), a 32-bit event type, the message bytes
 * (as many as the status byte says), padded to a multiple of 4 bytes. */
class MidiFeedBuffer
{
public:
	/* one entry as the iterator gives it; `buffer` points into the feed */
	struct Event {
		int64_t time;
		uint32_t type;
		uint32_t size;
		uint8_t const* buffer;
	};

	/* entry header: time and type */
	static const size_t header_size = 12;
	/* bytes of a message with this status byte (0 for one whose length is
	 * not fixed by its status: system exclusive, or a data byte) */
	static uint32_t message_size (uint8_t status);
	/* bytes an entry for a message of that size takes */
	static size_t entry_size (uint32_t msg_size) { return (header_size + msg_size + 3) & ~(size_t) 3; }
	/* writes an entry into `dst` (entry_size bytes); returns its size, or 0
	 * for a message the feed does not carry */
	static size_t encode (uint8_t* dst, int64_t time, uint32_t type, uint32_t size, uint8_t const* msg);

	/* Owned by one thread at a time: the recording track fills one, the GUI thread
	 * takes a copy (MidiTrack::get_gui_feed_buffer). */
	MidiFeedBuffer () {}

	bool empty () const { return _data.empty (); }
	size_t size () const { return _data.size (); }
	uint8_t const* data () const { return _data.data (); }
	void clear () { _data.clear (); }

	/* false for a message the feed does not carry (see encode) */
	bool push_back (int64_t time, uint32_t type, uint32_t size, uint8_t const* msg);
	/* appends raw entries (whole ones only: a cut-off tail is dropped) */
	void append_raw (uint8_t const* src, size_t bytes);

	class const_iterator {
	public:
		const_iterator (MidiFeedBuffer const* b, size_t off) : _buf (b), _off (off) {}
		Event operator* () const;
		const_iterator& operator++ ();
		bool operator== (const_iterator const& o) const { return _off == o._off; }
		bool operator!= (const_iterator const& o) const { return _off != o._off; }
	private:
		MidiFeedBuffer const* _buf;
		size_t _off;
	};
	const_iterator begin () const { return const_iterator (this, 0); }
	const_iterator end () const { return const_iterator (this, _data.size ()); }

private:
	std::vector<uint8_t> _data;
};

} /* namespace VELMOR */

#pragma once

#include <memory>
#include <vector>

#include "velmor/process/chan_count.h"
#include "velmor/backend/port.h"

namespace VELMOR {

/* The ports of an IO, audio first, then MIDI. */
class PortSet
{
public:
	PortSet () {}

	size_t num_ports () const { return _all.size (); }
	size_t num_ports (DataType t) const { return t == DataType::NIL ? _all.size () : _ports[(uint32_t) t].size (); }
	ChanCount count () const { return _count; }

	/* add keeps audio before MIDI; remove gives false for a port not in the set */
	void add (std::shared_ptr<Port>);
	bool remove (std::shared_ptr<Port>);
	void clear ();
	bool contains (std::shared_ptr<const Port>) const;
	bool empty () const { return _all.empty (); }

	/* n-th port overall (audio first), or of a type
	 * null past the end */
	std::shared_ptr<Port> port (size_t n) const;
	std::shared_ptr<Port> port (DataType t, size_t n) const;
	std::shared_ptr<AudioPort> nth_audio_port (size_t n) const;
	std::shared_ptr<MidiPort> nth_midi_port (size_t n) const;
	/* for the process thread: no reference counting */
	Port* raw_port (DataType t, size_t n) const { return _ports[(uint32_t) t][n].get (); }

	typedef std::vector<std::shared_ptr<Port>>::const_iterator const_iterator;
	const_iterator begin () const { return _all.begin (); }
	const_iterator end () const { return _all.end (); }

private:
	std::vector<std::shared_ptr<Port>> _ports[DataType::num_types];
	std::vector<std::shared_ptr<Port>> _all;
	ChanCount _count;
};

} /* namespace VELMOR */

/*
 * Keeps ports in one list per data type and in a flat list, _all, that joins those lists in
 * DataType order. Lookups by type use the former; contains, iteration and overall lookups use
 * _all. That is why add, remove and clear change both, and _count, together.
 */
#include <algorithm>
#include <cstdio>

#include "velmor/backend/port_set.h"

using namespace VELMOR;

void
PortSet::add (std::shared_ptr<Port> p)
{
	if (!p || contains (p)) return;
	const uint32_t t = p->type ();
	_ports[t].push_back (p);
	_count.set (p->type (), _ports[t].size ());
	// A new port goes to the end of its type, not of _all, hence the rebuild: with audio A1, A2
	// and MIDI M1, adding audio A3 gives A1, A2, A3, M1.
	_all.clear ();
	for (uint32_t i = 0; i < DataType::num_types; ++i) {
		_all.insert (_all.end (), _ports[i].begin (), _ports[i].end ());
	}
}

bool
PortSet::remove (std::shared_ptr<Port> p)
{
	if (!p) return false;
	const uint32_t t = p->type ();
	auto i = std::find (_ports[t].begin (), _ports[t].end (), p);
	if (i == _ports[t].end ()) return false;
	_ports[t].erase (i);
	_count.set (p->type (), _ports[t].size ());
	// Erasing keeps the order of the rest, so no rebuild is needed here.
	_all.erase (std::find (_all.begin (), _all.end (), p));
	return true;
}

void
PortSet::clear ()
{
	for (uint32_t i = 0; i < DataType::num_types; ++i) _ports[i].clear ();
	_all.clear ();
	_count.reset ();
}

bool
PortSet::contains (std::shared_ptr<const Port> p) const
{
	for (auto const& q : _all) {
		if (q == p) return true;
	}
	return false;
}

std::shared_ptr<Port>
PortSet::port (size_t n) const
{
	return n < _all.size () ? _all[n] : std::shared_ptr<Port> ();
}

std::shared_ptr<Port>
PortSet::port (DataType t, size_t n) const
{
	if (t == DataType::NIL) return port (n);
	return n < _ports[(uint32_t) t].size () ? _ports[(uint32_t) t][n] : std::shared_ptr<Port> ();
}

std::shared_ptr<AudioPort>
PortSet::nth_audio_port (size_t n) const
{
	/* the audio list holds audio ports only */
	return n < _ports[DataType::AUDIO].size () ? std::static_pointer_cast<AudioPort> (_ports[DataType::AUDIO][n]) : std::shared_ptr<AudioPort> ();
}

std::shared_ptr<MidiPort>
PortSet::nth_midi_port (size_t n) const
{
	return n < _ports[DataType::MIDI].size () ? std::static_pointer_cast<MidiPort> (_ports[DataType::MIDI][n]) : std::shared_ptr<MidiPort> ();
}

/*
 * Holds the shared limit constants and prints a count as text, such as AUDIO=2:MIDI=1.
 */
#include <ostream>
#include <sstream>

#include "velmor/process/chan_count.h"

using namespace VELMOR;

// Each operand is 0 in the other's type, so neither sum wraps.
const ChanCount ChanCount::INFINITE = ChanCount (DataType::AUDIO, UINT32_MAX) + ChanCount (DataType::MIDI, UINT32_MAX);

const ChanCount ChanCount::ZERO = ChanCount ();

std::string
ChanCount::to_string () const
{
	std::stringstream s;
	s << *this;
	return s.str ();
}

std::ostream&
VELMOR::operator<< (std::ostream& o, const ChanCount& c)
{
	return o << "AUDIO=" << c.n_audio () << ":MIDI=" << c.n_midi ();
}

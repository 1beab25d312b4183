/*
 * Reads and writes bar, beat and tick triples as text such as "3|2|960". Positions and offsets
 * share one parser and one layout, so what operator<< writes, operator>> reads back.
 */
#include <cerrno>
#include <cstdlib>
#include <istream>
#include <sstream>

#include "temporal/bbt_time.h"

using namespace Temporal;

BBT_Time
BBT_Time::checked (int32_t ba, int32_t be, int32_t t)
{
	// Bars and beats have no zero, though negative values pass.
	if (ba == 0 || be == 0 || t < 0 || t >= ticks_per_beat) {
		throw IllegalBBTTimeException ();
	}
	return BBT_Time (ba, be, t);
}

static bool
parse_three (std::string const& s, int32_t& a, int32_t& b, int32_t& c)
{
	long v[3];
	char const* p = s.c_str ();
	for (int i = 0; i < 3; ++i) {
		char* end = nullptr;
		// strtol reports overflow only through errno and does not clear it, so an old error would
		// otherwise fail good input.
		errno = 0;
		v[i] = std::strtol (p, &end, 10);
		if (end == p || errno || v[i] > INT32_MAX || v[i] < INT32_MIN) {
			return false;
		}
		if (i < 2) {
			if (*end != '|') {
				return false;
			}
			p = end + 1;
		} else if (*end != '\0') {
			// Text after the third number makes the whole string invalid.
			return false;
		}
	}
	// Assigned only once all three numbers are good, so a failed parse leaves the caller's value
	// alone.
	a = (int32_t) v[0];
	b = (int32_t) v[1];
	c = (int32_t) v[2];
	return true;
}

std::string
BBT_Time::str () const
{
	std::ostringstream os;
	os << *this;
	return os.str ();
}

bool
BBT_Time::string_to (std::string const& s)
{
	return parse_three (s, bars, beats, ticks);
}

std::string
BBT_Offset::str () const
{
	std::ostringstream os;
	os << *this;
	return os.str ();
}

bool
BBT_Offset::string_to (std::string const& s)
{
	return parse_three (s, bars, beats, ticks);
}

std::ostream&
Temporal::operator<< (std::ostream& o, BBT_Time const& t)
{
	return o << t.bars << '|' << t.beats << '|' << t.ticks;
}

std::ostream&
Temporal::operator<< (std::ostream& o, BBT_Offset const& t)
{
	return o << t.bars << '|' << t.beats << '|' << t.ticks;
}

std::istream&
Temporal::operator>> (std::istream& i, BBT_Time& t)
{
	std::string s;
	// Stops at white space, which the written form does not contain.
	i >> s;
	if (!t.string_to (s)) {
		i.setstate (std::ios::failbit);
	}
	return i;
}

std::istream&
Temporal::operator>> (std::istream& i, BBT_Offset& t)
{
	std::string s;
	i >> s;
	if (!t.string_to (s)) {
		i.setstate (std::ios::failbit);
	}
	return i;
}

#pragma once

#include <set>
#include <string>

#include "temporal/timeline.h"

namespace VELMOR {

/* A named position inside a source (kept with the source, so every region
 * using it shows it). The session also keeps the ones added while it
 * records, at timeline positions, until the captures take them. */
class CueMarker
{
public:
	/* a plain value; ordered by position, then text */
	CueMarker (std::string const& text, Temporal::timepos_t const& pos) : _text (text), _position (pos) {}

	std::string text () const { return _text; }
	void set_text (std::string const& t) { _text = t; }
	Temporal::timepos_t position () const { return _position; }
	void set_position (Temporal::timepos_t const& p) { _position = p; }

	bool operator== (CueMarker const& o) const { return _text == o._text && _position == o._position; }
	bool operator< (CueMarker const& o) const { return _position < o._position || (_position == o._position && _text < o._text); }

private:
	std::string _text;
	Temporal::timepos_t _position;
};

typedef std::set<CueMarker> CueMarkers;

} // namespace VELMOR

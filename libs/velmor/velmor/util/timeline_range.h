#pragma once

#include <list>

#include "temporal/timeline.h"

namespace VELMOR {

/* A stretch of the timeline [start, end) with the id of the selection it came from. */
class TimelineRange
{
public:
	/* a plain value; `i` is the id of the selection the range belongs to */
	TimelineRange (Temporal::timepos_t const& s, Temporal::timepos_t const& e, uint32_t i) : _start (s), _end (e), id (i) {}

	Temporal::timepos_t start () const { return _start; }
	Temporal::timepos_t end () const { return _end; }
	Temporal::timecnt_t length () const { return _start.distance (_end); }
	void set_start (Temporal::timepos_t const& s) { _start = s; }
	void set_end (Temporal::timepos_t const& e) { _end = e; }
	bool equal (TimelineRange const& o) const { return _start == o._start && _end == o._end && id == o.id; }
	bool operator== (TimelineRange const& o) const { return equal (o); }

private:
	Temporal::timepos_t _start;
	Temporal::timepos_t _end;

public:
	uint32_t id;
};

} /* namespace VELMOR */

#pragma once

/* Ordered lists of rows (not owned) and the selected time ranges. */

#include <list>
#include <memory>

#include "velmor/util/timeline_range.h"
#include "velmor/util/types.h"

using VELMOR::samplecnt_t;
using VELMOR::samplepos_t;

namespace VELMOR {
class Route;
}

class TimeAxisView;

// A value type: the rows it lists belong to the editor. GUI thread only.
class TrackViewList : public std::list<TimeAxisView*>
{
public:
	TrackViewList () {}
	TrackViewList (std::list<TimeAxisView*> const& l) : std::list<TimeAxisView*> (l) {}
	virtual ~TrackViewList () {}

	/* Appends the rows of `other` not yet here, in its order; returns the
	 * rows appended. */
	virtual TrackViewList add (TrackViewList const& other);
	bool contains (TimeAxisView const*) const;
	/* the routes of the route rows, in list order */
	std::list<std::shared_ptr<VELMOR::Route>> routelist () const;
	/* the list without rows whose track's playlist came earlier */
	TrackViewList filter_to_unique_playlists ();
};

// the rows of a Selection (see Selection::tracks)
class TrackSelection : public TrackViewList
{
public:
	TrackSelection () {}
	explicit TrackSelection (TrackViewList const& t) : TrackViewList (t) {}
};

// the ranges of a Selection, with ids that only grow (see Selection::set)
class TimeSelection : public std::list<VELMOR::TimelineRange>
{
public:
	/* The range with the id, or null: rows and drags keep ids of ranges
	 * that a merge may have removed since. */
	VELMOR::TimelineRange* find (uint32_t id);
	/* merges overlapping ranges (not ranges that only touch); true when
	 * something merged */
	bool consolidate ();

	// the earliest start and the latest end of the ranges (zero when empty),
	// as times or samples
	Temporal::timepos_t start_time () const;
	Temporal::timepos_t end_time () const;
	samplepos_t start_sample () const;
	samplepos_t end_sample () const;
	// from the earliest start to the latest end, gaps included (zero when empty)
	Temporal::timecnt_t length () const;
	samplecnt_t length_samples () const;
};

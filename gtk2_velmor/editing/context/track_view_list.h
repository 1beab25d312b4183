#pragma once

/* Ordered lists of rows (not owned); the selected time ranges are
 * TimeSelection (selection/time_selection.h). */

#include <list>
#include <memory>

#include "velmor/util/types.h"

#include "selection/time_selection.h"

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

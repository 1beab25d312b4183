#pragma once

/* The selection of a page of strips (the mixer, the cue page): the
 * processors of its base (the processor clipboard) and the strips shown as
 * selected. The strips mirror the session's one selection of stripables:
 * add, remove, set and clear_routes change that selection, and the set of
 * selected strips is rebuilt from it when the owner reports a change of the
 * stripables' selected property (presentation_info_changed), so that every
 * view following the session's selection agrees with the page.
 * GUI thread only; nothing happens without a session. */

#include <set>

#include "zelt/properties.h"

#include "plugins/processors/processor_selection.h"

namespace VELMOR {
class SessionHandlePtr;
}

class AxisView;
class AxisViewProvider;

/* Owned by the mixer window or the cue page, which finds the strips for it
 * through its AxisViewProvider. */
class RouteProcessorSelection : public ProcessorSelection
{
public:
	RouteProcessorSelection (VELMOR::SessionHandlePtr&, AxisViewProvider&);

	/* the processors, then the strips */
	void clear ();
	void clear_routes ();

	/* with `with_group` the stripable's route group goes along */
	void add (AxisView*, bool with_group);
	void remove (AxisView*, bool with_group);
	/* the strip's stripable is the only one selected, with its group */
	void set (AxisView*);

	/* the strips as the session's selection has them now */
	void presentation_info_changed (ZELT::PropertyChange const&);

	/* the strip is among those shown as selected */
	bool selected (AxisView*) const;
	/* neither processors nor strips */
	bool empty () const;

	std::set<AxisView*> const& axes () const { return _axes; }

	friend bool operator== (RouteProcessorSelection const&, RouteProcessorSelection const&);

private:
	std::set<AxisView*> _axes;
	VELMOR::SessionHandlePtr& _shp;
	AxisViewProvider& _avp;
};

bool operator== (RouteProcessorSelection const&, RouteProcessorSelection const&);

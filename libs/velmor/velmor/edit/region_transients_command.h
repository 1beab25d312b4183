#pragma once

/* One undo step over a region's transients: the lists the user placed and an
 * analysis found, before and after a move or removal. Saved with the history
 * under the region's id, so that it comes back when the session is opened again. */

#include <memory>

#include "zelt/command.h"
#include "zelt/id.h"

#include "velmor/media/region.h"

class XMLNode;

namespace VELMOR {

/* The undo step of an edit of a region's transients: both lists before and after.
 * Held by the session's history; it holds the region weakly (a region gone makes
 * it do nothing). */
class RegionTransientsCommand : public ZELT::Command
{
public:
	RegionTransientsCommand (std::string const& name, std::shared_ptr<Region> region, Region::TransientState const& before, Region::TransientState const& after);
	~RegionTransientsCommand () override;

	/* Rebuilt from a saved "RegionTransientsCommand" for `region`; null when the
	 * node is no such command or lacks either state. */
	static RegionTransientsCommand* from_state (XMLNode const&, std::shared_ptr<Region> region);

	/* puts the "after" (undo: the "before") state back on the region, GUI thread */
	void operator() () override;
	void undo () override;
	bool empty () const override { return _before == _after; }

	/* "RegionTransientsCommand" with "name" and "obj-id" (the region), and a
	 * "Before" and an "After" child */
	XMLNode& get_state () const override;

	Region::TransientState const& before () const { return _before; }
	Region::TransientState const& after () const { return _after; }

private:
	void region_going ();

	std::weak_ptr<Region> _region;
	ZELT::ID _region_id;
	Region::TransientState _before;
	Region::TransientState _after;
};

} /* namespace VELMOR */

#pragma once

/* An ordered list of region views without duplicates, with the ids of
 * regions that are to be selected once their views exist. */

#include <list>
#include <memory>
#include <set>

#include "zelt/id.h"

#include "temporal/timeline.h"

namespace VELMOR {
class Playlist;
class Region;
}

class RegionView;
class TimeAxisView;

// A value type; Selection holds the editor's, and commands take copies. It
// does not own the views. GUI thread only.
class RegionSelection : public std::list<RegionView*>
{
public:
	RegionSelection () : _dirty (false) {}
	RegionSelection (RegionSelection const&);
	RegionSelection& operator= (RegionSelection const&);

	/* false when already there or when the view's region is in no playlist */
	bool add (RegionView*);
	// adds to the layer-ordered list only
	void add_to_layer (RegionView*);
	// also forgets the region's pending id; false when the view was not there
	bool remove (RegionView*);
	bool remove (std::vector<RegionView*>);
	// empties the list, the layer order and the pending ids
	void clear_all ();
	bool contains (RegionView*) const;
	// whether a view of that region is in the selection
	bool contains (std::shared_ptr<VELMOR::Region>) const;
	// whether any view is on that row
	bool involves (TimeAxisView const&) const;

	// the views sorted by their regions' layers, lowest first
	std::list<RegionView*> const& by_layer ();
	// the views by position, or by row order and then position, into the list
	// given
	void by_position (std::list<RegionView*>&) const;
	void by_track (std::list<RegionView*>&) const;
	// sorts the selection itself by row order, then position
	void sort_by_position_and_track ();

	// the earliest region start and the latest end; zero when empty
	Temporal::timepos_t start_time () const;
	Temporal::timepos_t end_time () const;
	// the playlists of the selected regions, and the regions in selection order
	std::set<std::shared_ptr<VELMOR::Playlist>> playlists () const;
	std::list<std::shared_ptr<VELMOR::Region>> regionlist () const;

	// ids of regions to select once their views exist
	std::list<ZELT::ID> pending;

private:
	// the views in the order of their layers (sorted on demand)
	std::list<RegionView*> _bylayer;
	// the layer order needs sorting
	bool _dirty;
};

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

class RegionSelection : public std::list<RegionView*>
{
public:
	RegionSelection () : _dirty (false) {}
	RegionSelection (RegionSelection const&);
	RegionSelection& operator= (RegionSelection const&);

	/* false when already there or when the view's region is in no playlist */
	bool add (RegionView*);
	void add_to_layer (RegionView*);
	bool remove (RegionView*);
	bool remove (std::vector<RegionView*>);
	void clear_all ();
	bool contains (RegionView*) const;
	bool contains (std::shared_ptr<VELMOR::Region>) const;
	bool involves (TimeAxisView const&) const;

	std::list<RegionView*> const& by_layer ();
	void by_position (std::list<RegionView*>&) const;
	void by_track (std::list<RegionView*>&) const;
	void sort_by_position_and_track ();

	Temporal::timepos_t start_time () const;
	Temporal::timepos_t end_time () const;
	std::set<std::shared_ptr<VELMOR::Playlist>> playlists () const;
	std::list<std::shared_ptr<VELMOR::Region>> regionlist () const;

	std::list<ZELT::ID> pending;

private:
	std::list<RegionView*> _bylayer;
	bool _dirty;
};

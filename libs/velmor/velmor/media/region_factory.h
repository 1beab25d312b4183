#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "zelt/id.h"
#include "zelt/properties.h"
#include "zelt/signals.h"

#include "velmor/media/region.h"

namespace VELMOR {

class Session;
class AudioRegion;

/* Regions whose change announcements wait until release(). */
class ThawList : public std::vector<std::shared_ptr<Region>>
{
public:
	~ThawList () { release (); }
	void add (std::shared_ptr<Region>);
	void release ();
};

/* Makes every region and keeps them by id (for undo, state and the region
 * list); groups the parts of compound regions.
 * All static; the map is under its own lock, so any thread may look up. Regions
 * are made in the GUI thread, or by the butler and workers (captures, imports).
 * Announcing a new region (CheckNewRegion) lets the region list show it. */
class RegionFactory
{
public:
	typedef std::map<ZELT::ID, std::shared_ptr<Region>> RegionMap;
	typedef std::map<std::shared_ptr<Region>, std::shared_ptr<Region>> CompoundAssociations;

	/* a copy of `other`; fork: new sources are not made, but the copy is independent */
	static std::shared_ptr<Region> create (std::shared_ptr<const Region> other, bool announce = false, bool fork = false, ThawList* tl = 0);
	/* a copy of `other` starting `offset` into it, with properties applied */
	static std::shared_ptr<Region> create (std::shared_ptr<const Region> other, Temporal::timecnt_t const& offset, ZELT::PropertyList const& plist, bool announce = false, ThawList* tl = 0);
	static std::shared_ptr<Region> create (std::shared_ptr<const Region> other, ZELT::PropertyList const& plist, bool announce = true, ThawList* tl = 0);
	static std::shared_ptr<Region> create (std::shared_ptr<const Region> other, Region::SourceList const& srcs, ZELT::PropertyList const& plist, bool announce = true, ThawList* tl = 0);
	static std::shared_ptr<Region> create (std::shared_ptr<Source> src, ZELT::PropertyList const& plist, bool announce = true, ThawList* tl = 0);
	static std::shared_ptr<Region> create (Region::SourceList const& srcs, ZELT::PropertyList const& plist, bool announce = true, ThawList* tl = 0);
	/* from session state; sources looked up in the session. Null when a source is unknown. */
	static std::shared_ptr<Region> create (Session&, XMLNode const&, bool yn = false);

	/* null when there is none */
	static std::shared_ptr<Region> region_by_id (ZELT::ID const&);
	static std::shared_ptr<Region> region_by_name (std::string const&);
	/* the whole-file region of the source, if there is one */
	static std::shared_ptr<Region> get_whole_region_for_source (std::shared_ptr<Source>);
	/* The region covering the whole of new files, named `name`: the region
	 * list shows it and the session keeps it (it need not be on a playlist).
	 * Made once; later calls return the one there is. */
	static std::shared_ptr<Region> ensure_whole_file_region (Region::SourceList const&, std::string const& name);
	static void get_regions_using_source (std::shared_ptr<Source>, std::set<std::shared_ptr<Region>>&);
	static std::vector<std::shared_ptr<Region>> regions_of_session (Session const&);
	static RegionMap region_map ();
	static std::mutex& region_map_lock () { return _region_map_lock; }
	static uint32_t nregions ();

	/* the factory's map holds every region made; delete_all_regions empties it (a
	 * session that closes) */
	static void map_add (std::shared_ptr<Region>);
	static void map_remove (std::weak_ptr<Region>);
	static void delete_all_regions ();
	static void remove_regions_of_session (Session const&);

	/* "base.N" names, one number higher each time */
	static std::string region_name (std::string const& base, bool newlevel = false);
	static int region_name (std::string& result, std::string const& base, bool newlevel);
	static std::string new_region_name (std::string const& old);
	/** `count` names for new regions of one base, the names `count` calls of
	 *  region_name (base, newlevel) would give in turn (while no other region
	 *  is made or renamed meanwhile), the regions looked through once: a cut
	 *  into thousands of pieces costs the same per piece as a cut into two. */
	static std::vector<std::string> region_names (std::string const& base, size_t count, bool newlevel = false);
	static std::string compound_region_name (std::string const& playlist, uint32_t compound_ops, uint32_t depth, bool whole_source);

	static void add_compound_association (std::shared_ptr<Region> orig, std::shared_ptr<Region> copy);
	static CompoundAssociations& compound_associations () { return _compound_associations; }

	/* a region was made: the region list shows it */
	static ZELT::Signal<void (std::shared_ptr<Region>)> CheckNewRegion;
	static ZELT::Signal<void (std::shared_ptr<RegionList>)> RegionsAdded;
	static ZELT::Signal<void (std::shared_ptr<RegionList>)> RegionsRemoved;

private:
	static void post_create (std::shared_ptr<Region>, bool announce, ThawList*);
	static std::mutex _region_map_lock;
	static RegionMap _region_map;
	static std::map<std::string, uint32_t> _region_name_numbers;
	static CompoundAssociations _compound_associations;
};

} /* namespace VELMOR */

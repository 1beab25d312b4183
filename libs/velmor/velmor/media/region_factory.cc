/*
 * Builds audio and MIDI regions from another region, a list of sources or saved XML, and keeps
 * them in one static map by id. A new region gets its properties and name first, then enters the
 * map, then joins the caller's thaw list if there is one, and is announced last, so listeners meet
 * a finished region they can look up. The map, the per-stem name counters and the compound
 * associations share one mutex. Lookups scan or index the map under it, and teardown empties the
 * tables under it but tells the regions to drop their references after letting go.
 */
#include <algorithm>
#include <cstdlib>
#include <unordered_set>

#include "zelt/compose.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/media/audioregion.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/region_factory.h"
#include "velmor/session/session.h"
#include "velmor/media/session_media.h"

using namespace VELMOR;
using ZELT::string_compose;
using namespace Temporal;

// Not recursive: a method holding it must not call another that locks, such as map_add or
// region_name, or the thread blocks on itself.
std::mutex RegionFactory::_region_map_lock;
RegionFactory::RegionMap RegionFactory::_region_map;
// Last number tried for each stem. A stem not seen yet starts at 0, so its first name ends in
// ".1".
std::map<std::string, uint32_t> RegionFactory::_region_name_numbers;
RegionFactory::CompoundAssociations RegionFactory::_compound_associations;
ZELT::Signal<void (std::shared_ptr<Region>)> RegionFactory::CheckNewRegion;
ZELT::Signal<void (std::shared_ptr<RegionList>)> RegionFactory::RegionsAdded;
ZELT::Signal<void (std::shared_ptr<RegionList>)> RegionFactory::RegionsRemoved;

void
ThawList::add (std::shared_ptr<Region> r)
{
	// A region is suspended once however often it is added, because release resumes it once per
	// entry.
	if (std::find (begin (), end (), r) == end ()) {
		r->suspend_property_changes ();
		push_back (r);
	}
}

void
ThawList::release ()
{
	for (auto const& r : *this) {
		r->resume_property_changes ();
	}
	// Emptying the list keeps the destructor's own release from resuming the same regions a second
	// time.
	clear ();
}

void
RegionFactory::post_create (std::shared_ptr<Region> r, bool announce, ThawList* tl)
{
	map_add (r);
	// Suspended ahead of the signals, so property changes made by listeners are held back until
	// the list is released.
	if (tl) {
		tl->add (r);
	}
	if (announce) {
		CheckNewRegion (r);
		std::shared_ptr<RegionList> rl (new RegionList);
		rl->push_back (r);
		RegionsAdded (rl);
	}
}

std::shared_ptr<Region>
RegionFactory::create (std::shared_ptr<const Region> other, bool announce, bool, ThawList* tl)
{
	std::shared_ptr<Region> ret;
	if (std::shared_ptr<const AudioRegion> ar = std::dynamic_pointer_cast<const AudioRegion> (other)) {
		ret.reset (new AudioRegion (ar));
	} else if (std::shared_ptr<const MidiRegion> mr = std::dynamic_pointer_cast<const MidiRegion> (other)) {
		ret.reset (new MidiRegion (mr));
	} else {
		// A null `other` also ends here, since the casts then give null. Nothing has been put in
		// the map or announced.
		return ret;
	}
	ret->_name = other->name ();
	post_create (ret, announce, tl);
	return ret;
}

std::shared_ptr<Region>
RegionFactory::create (std::shared_ptr<const Region> other, timecnt_t const& offset, ZELT::PropertyList const& plist, bool announce, ThawList* tl)
{
	std::shared_ptr<Region> ret;
	if (std::shared_ptr<const AudioRegion> ar = std::dynamic_pointer_cast<const AudioRegion> (other)) {
		ret.reset (new AudioRegion (ar, offset));
	} else if (std::shared_ptr<const MidiRegion> mr = std::dynamic_pointer_cast<const MidiRegion> (other)) {
		ret.reset (new MidiRegion (mr, offset));
	} else {
		return ret;
	}
	ret->set_properties (plist);
	post_create (ret, announce, tl);
	return ret;
}

std::shared_ptr<Region>
RegionFactory::create (std::shared_ptr<const Region> other, ZELT::PropertyList const& plist, bool announce, ThawList* tl)
{
	// Made silently and without the thaw list, so that listeners don't see the region before its
	// properties are set. The inner call has already put it in the map, which is why post_create
	// isn't called again below.
	std::shared_ptr<Region> ret = create (other, false, false, 0);
	if (!ret) {
		return ret;
	}
	ret->set_properties (plist);
	if (std::shared_ptr<AudioRegion> ar = std::dynamic_pointer_cast<AudioRegion> (ret)) {
		// Comes after set_properties so that it works on the new values.
		ar->recompute_at_end ();
	}
	if (tl) {
		tl->add (ret);
	}
	if (announce) {
		CheckNewRegion (ret);
	}
	return ret;
}

std::shared_ptr<Region>
RegionFactory::create (std::shared_ptr<const Region> other, Region::SourceList const& srcs, ZELT::PropertyList const& plist, bool announce, ThawList* tl)
{
	std::shared_ptr<Region> ret;
	if (std::shared_ptr<const AudioRegion> ar = std::dynamic_pointer_cast<const AudioRegion> (other)) {
		ret.reset (new AudioRegion (ar, srcs));
	} else {
		// For a region that isn't audio, nothing is taken over from `other`: the new one is built
		// from `srcs` and `plist` alone.
		return create (srcs, plist, announce, tl);
	}
	ret->set_properties (plist);
	post_create (ret, announce, tl);
	return ret;
}

std::shared_ptr<Region>
RegionFactory::create (std::shared_ptr<Source> src, ZELT::PropertyList const& plist, bool announce, ThawList* tl)
{
	Region::SourceList srcs;
	srcs.push_back (src);
	return create (srcs, plist, announce, tl);
}

std::shared_ptr<Region>
RegionFactory::create (Region::SourceList const& srcs, ZELT::PropertyList const& plist, bool announce, ThawList* tl)
{
	std::shared_ptr<Region> ret;
	if (srcs.empty ()) {
		return ret;
	}
	// The first source decides the type and the session for the whole list.
	if (srcs.front ()->type () == DataType::AUDIO) {
		ret.reset (new AudioRegion (srcs.front ()->session (), srcs));
	} else {
		ret.reset (new MidiRegion (srcs.front ()->session (), srcs));
	}
	ret->set_properties (plist);
	// A region still carrying this placeholder gets a numbered name from its first source: "take"
	// gives "take.1" if that stem is new. It happens before post_create, so the region is
	// announced under its final name.
	if (ret->name () == "toBeRenamed") {
		ret->_name = region_name (srcs.front ()->name (), false);
	}
	post_create (ret, announce, tl);
	return ret;
}

std::shared_ptr<Region>
RegionFactory::create (Session& s, XMLNode const& node, bool)
{
	Region::SourceList srcs;
	Region::SourceList masters;
	// Reads source-0, source-1 and so on until a number is absent. With source-0 and source-2 but
	// no source-1, just the first is read.
	for (int i = 0;; ++i) {
		ZELT::ID sid;
		std::string key = std::string ("source-") + std::to_string (i);
		std::string str;
		if (!node.get_property (key.c_str (), str)) {
			break;
		}
		std::shared_ptr<Source> src = s.media ().source_by_id (ZELT::ID (str));
		if (!src) {
			ZELT::error << string_compose ("a region refers to the unknown source %1", str) << ZELT::endmsg;
			return std::shared_ptr<Region> ();
		}
		srcs.push_back (src);
	}
	for (int i = 0;; ++i) {
		std::string key = std::string ("master-source-") + std::to_string (i);
		std::string str;
		if (!node.get_property (key.c_str (), str)) {
			break;
		}
		// Unlike the sources above, a master source that can't be found is skipped and the region
		// still loads.
		if (std::shared_ptr<Source> src = s.media ().source_by_id (ZELT::ID (str))) {
			masters.push_back (src);
		}
	}
	if (srcs.empty ()) {
		return std::shared_ptr<Region> ();
	}
	std::shared_ptr<Region> ret;
	if (srcs.front ()->type () == DataType::AUDIO) {
		ret.reset (new AudioRegion (s, srcs));
	} else {
		ret.reset (new MidiRegion (s, srcs));
	}
	if (!masters.empty ()) {
		ret->_master_sources = masters;
	}
	ZELT::PropertyChange what;
	// Non-zero means failure. Returning before map_add keeps a half-loaded region out of the map.
	if (ret->_set_state (node, ZELT::Stateful::loading_state_version, what, false)) {
		return std::shared_ptr<Region> ();
	}
	// Values just read from state should not count as edits.
	ret->clear_changes ();
	// Goes straight to the map rather than through post_create, so loading sends no signals.
	map_add (ret);
	return ret;
}

std::shared_ptr<Region>
RegionFactory::region_by_id (ZELT::ID const& id)
{
	std::lock_guard<std::mutex> lm (_region_map_lock);
	auto i = _region_map.find (id);
	return i == _region_map.end () ? std::shared_ptr<Region> () : i->second;
}

// A linear scan in id order: if several regions share the name, the first by id is returned.
std::shared_ptr<Region>
RegionFactory::region_by_name (std::string const& name)
{
	std::lock_guard<std::mutex> lm (_region_map_lock);
	for (auto const& r : _region_map) {
		if (r.second->name () == name) {
			return r.second;
		}
	}
	return std::shared_ptr<Region> ();
}

std::shared_ptr<Region>
RegionFactory::get_whole_region_for_source (std::shared_ptr<Source> s)
{
	std::lock_guard<std::mutex> lm (_region_map_lock);
	for (auto const& r : _region_map) {
		if (r.second->whole_file () && r.second->uses_source (s)) {
			return r.second;
		}
	}
	return std::shared_ptr<Region> ();
}

std::shared_ptr<Region>
RegionFactory::ensure_whole_file_region (Region::SourceList const& srcs, std::string const& name)
{
	if (srcs.empty ()) {
		return std::shared_ptr<Region> ();
	}
	{
		// The lock ends with this block because create takes it again through map_add. A match
		// needs the same sources in the same order; `name` plays no part when a region is found.
		std::lock_guard<std::mutex> lm (_region_map_lock);
		for (auto const& r : _region_map) {
			if (r.second->whole_file () && r.second->sources () == srcs) {
				return r.second;
			}
		}
	}
	ZELT::PropertyList plist;
	plist.add (Properties::whole_file, true);
	plist.add (Properties::name, name);
	/* the map holds it from here on */
	return create (srcs, plist, true);
}

// Adds to `out` without clearing it, so results for several sources can be gathered in one set.
void
RegionFactory::get_regions_using_source (std::shared_ptr<Source> s, std::set<std::shared_ptr<Region>>& out)
{
	std::lock_guard<std::mutex> lm (_region_map_lock);
	for (auto const& r : _region_map) {
		if (r.second->uses_source (s)) {
			out.insert (r.second);
		}
	}
}

std::vector<std::shared_ptr<Region>>
RegionFactory::regions_of_session (Session const& s)
{
	std::vector<std::shared_ptr<Region>> ret;
	std::lock_guard<std::mutex> lm (_region_map_lock);
	for (auto const& r : _region_map) {
		if (&r.second->session () == &s) {
			ret.push_back (r.second);
		}
	}
	return ret;
}

// Returns a copy, so the caller can walk it without the lock. The copy also keeps its regions
// alive while it exists.
RegionFactory::RegionMap
RegionFactory::region_map ()
{
	std::lock_guard<std::mutex> lm (_region_map_lock);
	return _region_map;
}

uint32_t
RegionFactory::nregions ()
{
	std::lock_guard<std::mutex> lm (_region_map_lock);
	return (uint32_t) _region_map.size ();
}

void
RegionFactory::map_add (std::shared_ptr<Region> r)
{
	std::lock_guard<std::mutex> lm (_region_map_lock);
	// A region with an id already in the map replaces the earlier entry.
	_region_map[r->id ()] = r;
}

void
RegionFactory::map_remove (std::weak_ptr<Region> w)
{
	// An expired pointer needs no work, since the map's own reference would have kept the region
	// alive. `r` outlives the lock, so erasing the entry can't run the region's destructor while
	// the mutex is held.
	std::shared_ptr<Region> r = w.lock ();
	if (!r) {
		return;
	}
	std::lock_guard<std::mutex> lm (_region_map_lock);
	_region_map.erase (r->id ());
}

void
RegionFactory::delete_all_regions ()
{
	RegionMap copy;
	{
		std::lock_guard<std::mutex> lm (_region_map_lock);
		// Swapping leaves the shared map empty at once and moves the references to `copy`. The
		// loop below then runs unlocked, so code reached from drop_references may call back into
		// the factory without blocking.
		copy.swap (_region_map);
		_compound_associations.clear ();
		_region_name_numbers.clear ();
	}
	for (auto& r : copy) {
		r.second->drop_references ();
	}
}

void
RegionFactory::remove_regions_of_session (Session const& s)
{
	std::vector<std::shared_ptr<Region>> gone;
	{
		std::lock_guard<std::mutex> lm (_region_map_lock);
		for (auto i = _region_map.begin (); i != _region_map.end ();) {
			if (&i->second->session () == &s) {
				// Held here so the region survives the erase and can be told to let go once the
				// lock is released.
				gone.push_back (i->second);
				i = _region_map.erase (i);
			} else {
				++i;
			}
		}
		for (auto i = _compound_associations.begin (); i != _compound_associations.end ();) {
			// The session of the key, the copy, decides; the original isn't looked at.
			if (&i->first->session () == &s) {
				i = _compound_associations.erase (i);
			} else {
				++i;
			}
		}
		/* names are counted per session: the next one counts from 1 again
		 * (a name still held by a region left open elsewhere is skipped) */
		_region_name_numbers.clear ();
	}
	for (auto& r : gone) {
		r->drop_references ();
		r->drop_sources ();
	}
}

namespace {

/* the part of a name that numbers count on: "take.3" counts on "take" */
std::string
name_stem (std::string const& base, bool newlevel)
{
	// With `newlevel` the whole base is kept, so "take.3" leads to "take.3.1" instead of "take.4".
	// Without it, a suffix is cut only if it is digits to the end: "take.3b" and "take." stay as
	// they are.
	if (!newlevel) {
		const std::string::size_type dot = base.find_last_of ('.');
		if (dot != std::string::npos && dot + 1 < base.size () && base.find_first_not_of ("0123456789", dot + 1) == std::string::npos) {
			return base.substr (0, dot);
		}
	}
	return base;
}

} // namespace

std::vector<std::string>
RegionFactory::region_names (std::string const& base, size_t count, bool newlevel)
{
	std::vector<std::string> out;
	if (count == 0) {
		return out;
	}
	out.reserve (count);
	const std::string stem = name_stem (base, newlevel);
	std::lock_guard<std::mutex> lm (_region_map_lock);
	// Collecting the names once makes each candidate a hash lookup instead of another walk through
	// the map.
	std::unordered_set<std::string> taken;
	taken.reserve (_region_map.size ());
	for (auto const& r : _region_map) {
		taken.insert (r.second->name ());
	}
	/* numbers only grow: a name given here is never met again below */
	uint32_t& n = _region_name_numbers[stem];
	while (out.size () < count) {
		// Taken numbers are used up too. With the counter at 4, "take.5" in use and two names
		// wanted, this gives "take.6" and "take.7" and leaves the counter at 7.
		++n;
		std::string result = stem + "." + std::to_string (n);
		if (!taken.count (result)) {
			out.push_back (std::move (result));
		}
	}
	return out;
}

int
RegionFactory::region_name (std::string& result, std::string const& base, bool newlevel)
{
	// Copied before `result` is written, so both arguments may be the same string.
	const std::string stem = name_stem (base, newlevel);
	std::lock_guard<std::mutex> lm (_region_map_lock);
	uint32_t& n = _region_name_numbers[stem];
	for (;;) {
		// The advanced counter is what keeps two calls from giving the same name, as the name
		// isn't in the map until a region carries it.
		++n;
		result = stem + "." + std::to_string (n);
		bool taken = false;
		for (auto const& r : _region_map) {
			if (r.second->name () == result) {
				taken = true;
				break;
			}
		}
		if (!taken) {
			return 0;
		}
	}
}

std::string
RegionFactory::region_name (std::string const& base, bool newlevel)
{
	std::string r;
	region_name (r, base, newlevel);
	return r;
}

std::string
RegionFactory::new_region_name (std::string const& old)
{
	return region_name (old, false);
}

// Both counts are passed from 0 and shown from 1: ("Drums", 0, 0) gives "Drums compound-1 (1)" for
// the whole source and "Drums compound-1.1 (1)" otherwise.
std::string
RegionFactory::compound_region_name (std::string const& playlist, uint32_t compound_ops, uint32_t depth, bool whole_source)
{
	if (whole_source) {
		return string_compose ("%1 compound-%2 (%3)", playlist, compound_ops + 1, depth + 1);
	}
	return string_compose ("%1 compound-%2.1 (%3)", playlist, compound_ops + 1, depth + 1);
}

void
RegionFactory::add_compound_association (std::shared_ptr<Region> orig, std::shared_ptr<Region> copy)
{
	std::lock_guard<std::mutex> lm (_region_map_lock);
	// Keyed by the copy, so adding the same copy again replaces its original. The entry holds
	// strong references to both regions until it is erased.
	_compound_associations[copy] = orig;
}

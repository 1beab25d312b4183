#pragma once

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "zelt/command.h"
#include "zelt/properties.h"
#include "zelt/signals.h"
#include "temporal/timeline.h"

#include "velmor/process/data_type.h"
#include "velmor/media/region.h"
#include "velmor/session/session_object.h"
#include "velmor/util/timeline_range.h"
#include "velmor/util/types.h"

namespace VELMOR {

class Playlist;
class Session;
class ThawList;

namespace Properties {
	/* the id of the region list's changes */
	extern ZELT::PropertyDescriptor<bool> regions;
}

/* The list of a playlist's regions as one property: its changes (regions
 * added and removed) are recorded for undo like any other property, and the
 * regions' own changes come with rdiff(). */
class RegionListProperty : public ZELT::PropertyBase
{
public:
	RegionListProperty (Playlist&);
	RegionListProperty (RegionListProperty const&);

	/* write() records the old list (once per change set) before the caller changes it */
	RegionList const& val () const { return _val; }
	RegionList& write () { about_to_change (); return _val; }
	void about_to_change ();

	RegionListProperty* clone () const override;
	void clear_changes () override { _have_old = false; _old.clear (); }
	bool changed () const override { return _have_old; }
	void invert () override;
	void get_changes_as_xml (XMLNode* changes) const override;
	void get_changes_as_properties (ZELT::PropertyList& changes, ZELT::Command*) const override;
	void get_value (XMLNode&) const override {}
	bool set_value (XMLNode const&) override { return false; }
	ZELT::PropertyBase* clone_from_xml (XMLNode const& changes) const override;
	void apply_change (ZELT::PropertyBase const* other) override;
	void clear_owned_changes () override;
	void rdiff (std::vector<ZELT::Command*>&) const override;

	RegionList const& old_value () const { return _old; }

private:
	Playlist* _playlist;
	RegionList _val;
	RegionList _old;
	bool _have_old;
};

/* An ordered set of regions of one data type that a track plays: the
 * editing operations, layering, freezing and the undo records. Made by
 * PlaylistFactory, kept by the session's playlists and shared by the tracks
 * that use it. Edits come from the GUI thread; the butler's reads take the
 * same region lock. */
class Playlist : public SessionObject, public std::enable_shared_from_this<Playlist>
{
public:
	/* a new empty playlist; from saved state; a copy under a new name; a copy of
	 * the part [start, start + cnt) of another, its regions cut at the edges */
	Playlist (Session&, std::string const& name, DataType type, bool hidden = false);
	Playlist (Session&, XMLNode const&, DataType type, bool hidden = false);
	Playlist (std::shared_ptr<const Playlist>, std::string const& name, bool hidden = false);
	Playlist (std::shared_ptr<const Playlist>, Temporal::timepos_t const& start, Temporal::timecnt_t const& cnt, std::string const& name, bool hidden = false);
	virtual ~Playlist ();

	DataType data_type () const { return _type; }
	bool hidden () const { return _hidden; }
	bool set_name (std::string const&) override;

	/* ---- regions */
	/* a copy of the list, taken under the region lock */
	RegionList region_list () const;
	std::shared_ptr<RegionList> region_list_copy () const { return std::shared_ptr<RegionList> (new RegionList (region_list ())); }
	uint32_t n_regions () const;
	bool empty () const { return n_regions () == 0; }
	void foreach_region (std::function<void (std::shared_ptr<Region>)>);
	std::shared_ptr<Region> region_by_id (ZELT::ID const&) const;
	bool region_is_in (std::shared_ptr<Region>) const;

	/* ---- editing */
	/* Adds the region at `position` `times` times (copies after the first, and a
	 * shortened copy for the fraction); a region of another data type is refused.
	 * With `auto_partition` and times 1, what lies under the new region goes. */
	void add_region (std::shared_ptr<Region>, Temporal::timepos_t const& position, float times = 1, bool auto_partition = false, ThawList* = 0);
	void remove_region (std::shared_ptr<Region>);
	/* `newr` takes the place of `old`, at `pos` */
	void replace_region (std::shared_ptr<Region> old, std::shared_ptr<Region> newr, Temporal::timepos_t const& pos);
	/* splits the region at `position` into two new regions (left and right of
	 * the split), which keep its layer; the original leaves the playlist. Nothing for
	 * a locked region or a position outside it */
	void split_region (std::shared_ptr<Region>, Temporal::timepos_t const& position);
	/* splits every region crossing `at` */
	void split (Temporal::timepos_t const& at);
	/* cuts every region crossing start or end there; with `cut`, the parts inside go */
	void partition (Temporal::timepos_t const& start, Temporal::timepos_t const& end, bool cut = false);
	/* cut and copy give a new playlist (hidden unless asked otherwise) holding the
	 * ranges' material, starting at 0; cut also takes it out of this one. No
	 * ranges gives none. */
	std::shared_ptr<Playlist> cut (std::list<TimelineRange>&, bool result_is_hidden = true);
	std::shared_ptr<Playlist> copy (std::list<TimelineRange>&, bool result_is_hidden = true);
	std::shared_ptr<Playlist> cut (Temporal::timepos_t const& start, Temporal::timecnt_t const& cnt, bool result_is_hidden = true);
	std::shared_ptr<Playlist> copy (Temporal::timepos_t const& start, Temporal::timecnt_t const& cnt, bool result_is_hidden = true);
	/* copies of the other playlist's regions at `position`, `times` times one after
	 * the other, layered above what is here and grouped as pasted copies; -1 for a
	 * playlist of another data type, 0 otherwise */
	int paste (std::shared_ptr<Playlist>, Temporal::timepos_t const& position, float times);
	/* removes every region (announcing each unless told not to) */
	void clear (bool with_signals = true);

	/* copies of the region one after the other from `position` (with a gap between
	 * them, or until `end`); `position` ends up after the last copy */
	void duplicate (std::shared_ptr<Region>, Temporal::timepos_t& position, float times);
	void duplicate (std::shared_ptr<Region>, Temporal::timepos_t& position, Temporal::timecnt_t const& gap, float times);
	void duplicate_until (std::shared_ptr<Region>, Temporal::timepos_t& position, Temporal::timecnt_t const& gap, Temporal::timepos_t const& end);
	/* the material of a range copied after the range */
	void duplicate_range (TimelineRange&, float times);
	void duplicate_ranges (std::list<TimelineRange>&, float times);

	/* moves every region starting at or after `start` by `distance` (not before 0) */
	void nudge_after (Temporal::timepos_t const& start, Temporal::timecnt_t const& distance, bool forwards);
	/* the same from `at`, also regions crossing `at` with `move_intersected` */
	void shift (Temporal::timepos_t const& at, Temporal::timecnt_t const& distance, bool move_intersected, bool ignore_music_glue);
	/* moves every region from `at` on by `distance`, except the excluded ones */
	void ripple (Temporal::timepos_t const& at, Temporal::timecnt_t const& distance, RegionList* exclude);
	void ripple (Temporal::timepos_t const& at, Temporal::timecnt_t const& distance, std::shared_ptr<Region> exclude);
	/* closes each gap between regions wider than `gap_threshold` down to `leave_gap`,
	 * moving what follows; `gap_callback` is told where and by how much, so that
	 * markers and automation can follow */
	void remove_gaps (Temporal::timecnt_t const& gap_threshold, Temporal::timecnt_t const& leave_gap, std::function<void (Temporal::timepos_t, Temporal::timecnt_t)> gap_callback);

	/* a compound region holding the given regions (of this playlist) */
	virtual std::shared_ptr<Region> combine (RegionList const&, std::shared_ptr<class Track> = std::shared_ptr<class Track> ());
	/* puts the regions of a compound region back in its place */
	virtual void uncombine (std::shared_ptr<Region>);
	uint32_t combine_ops () const { return _combine_ops; }

	virtual void fade_range (std::list<TimelineRange>&) {}

	/* ---- layering */
	void raise_region (std::shared_ptr<Region>);
	void lower_region (std::shared_ptr<Region>);
	void raise_region_to_top (std::shared_ptr<Region>);
	void lower_region_to_bottom (std::shared_ptr<Region>);
	/* moves the region to the layer given; the fraction places it between two layers */
	void set_layer (std::shared_ptr<Region>, double);
	uint32_t top_layer () const;

	/* ---- queries */
	/* The queries take the region lock and give new lists the caller owns. */
	std::shared_ptr<RegionList> regions_at (Temporal::timepos_t const&);
	uint32_t count_regions_at (Temporal::timepos_t const&) const;
	std::shared_ptr<Region> top_region_at (Temporal::timepos_t const&);
	std::shared_ptr<Region> top_unmuted_region_at (Temporal::timepos_t const&);
	std::shared_ptr<RegionList> regions_touched (Temporal::timepos_t const& start, Temporal::timepos_t const& end);
	std::shared_ptr<RegionList> regions_with_start_within (Temporal::timepos_t const& start, Temporal::timepos_t const& end);
	std::shared_ptr<RegionList> regions_with_end_within (Temporal::timepos_t const& start, Temporal::timepos_t const& end);
	/* the next region whose start, end or sync point lies after (dir 1) or before
	 * (dir -1) the position; none when there is none */
	std::shared_ptr<Region> find_next_region (Temporal::timepos_t const&, RegionPoint, int dir);
	Temporal::timepos_t find_next_region_boundary (Temporal::timepos_t const&, int dir);
	Temporal::timepos_t find_next_transient (Temporal::timepos_t const&, int dir);
	/* true when the region covers the position, is not muted, and no unmuted opaque
	 * region on a higher layer covers it there */
	bool region_is_audible_at (std::shared_ptr<Region>, Temporal::timepos_t const&);
	/* first and last position of all the regions ((max, 0) when empty); with endspace, the end includes the
	 * room kept after the last region */
	std::pair<Temporal::timepos_t, Temporal::timepos_t> get_extent () const;
	std::pair<Temporal::timepos_t, Temporal::timepos_t> get_extent_with_endspace () const;
	/* the regions of this playlist equivalent to the given one, by the
	 * "region-equivalence" option, by list equivalence or by sharing a source */
	void get_equivalent_regions (std::shared_ptr<Region>, std::vector<std::shared_ptr<Region>>&);
	void get_region_list_equivalent_regions (std::shared_ptr<Region>, std::vector<std::shared_ptr<Region>>&);
	void get_source_equivalent_regions (std::shared_ptr<Region>, std::vector<std::shared_ptr<Region>>&);
	bool uses_source (std::shared_ptr<const Source>, bool shallow = false) const;

	/* ---- batches and undo */
	/* Batches: while frozen (freeze nests), additions, removals and contents changes
	 * are held back and announced once by the last thaw, after relayering. */
	void freeze ();
	void thaw (bool from_undo = false);
	bool frozen () const { return _frozen > 0; }
	void clear_owned_changes () override;
	void rdiff (std::vector<ZELT::Command*>&) const override;
	/* adds the differences since clear_changes()/clear_owned_changes() to the session's current command */
	void rdiff_and_add_command (Session*);

	/* ---- naming, sharing and takes */
	/* the name with its number raised until no playlist of the session has it */
	static std::string bump_name (std::string old_name, Session&);
	/* a new id for a group of playlists: the time and a random number */
	static std::string generate_pgroup_id ();
	std::string pgroup_id () const { return _pgroup_id; }
	void set_pgroup_id (std::string const& s) { _pgroup_id = s; }
	/* the track this playlist was made for */
	ZELT::ID orig_track_id () const { return _orig_track_id; }
	void set_orig_track_id (ZELT::ID const& id) { _orig_track_id = id; }
	/* the tracks that use this playlist too */
	bool shared () const { return !_shared_with_ids.empty (); }
	void share_with (ZELT::ID const&);
	void unshare_with (ZELT::ID const&);
	bool shared_with (ZELT::ID const&) const;
	std::list<ZELT::ID> shared_with_ids () const { return _shared_with_ids; }
	void reset_shares () { _shared_with_ids.clear (); }

	/* how many tracks use it
	 * InUse is emitted when the first user comes and when the last one goes */
	void use ();
	void release ();
	bool used () const { return _refcnt > 0; }
	uint32_t refcnt () const { return _refcnt; }

	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;
	virtual XMLNode& state (bool full) const;

	/* ContentsChanged: what the playlist plays changed (regions, their lengths,
	 * fades and gains); RegionsExtended: the ranges by which regions grew */
	ZELT::Signal<void ()> ContentsChanged;
	ZELT::Signal<void (std::weak_ptr<Region>)> RegionAdded;
	ZELT::Signal<void (std::weak_ptr<Region>)> RegionRemoved;
	ZELT::Signal<void ()> LayeringChanged;
	ZELT::Signal<void (bool)> InUse;
	ZELT::Signal<void ()> NameChanged;
	ZELT::Signal<void (std::list<std::pair<Temporal::timepos_t, Temporal::timepos_t>> const&)> RegionsExtended;

	/* tells the regions that they belong here (after loading) */
	void claim_regions ();
	/* the region list was put back by undo or redo */
	void set_region_list (RegionList const&);

protected:
	friend class RegionListProperty;

	bool apply_change (ZELT::PropertyBase const&) override;

	void add_region_internal (std::shared_ptr<Region>, Temporal::timepos_t const& position, ThawList* tl = 0);
	bool remove_region_internal (std::shared_ptr<Region>);
	/* the regions for which `pred` holds, in playlist order */
	std::shared_ptr<RegionList> regions_where (std::function<bool (std::shared_ptr<Region> const&)> const& pred);
	void region_changed (ZELT::PropertyChange const&, std::weak_ptr<Region>);
	void connect_region (std::shared_ptr<Region>);
	void disconnect_region (std::shared_ptr<Region>);
	void notify_contents_changed ();
	void notify_region_added (std::shared_ptr<Region>);
	void notify_region_removed (std::shared_ptr<Region>);
	void relayer ();
	void renumber_layering (std::vector<std::shared_ptr<Region>> const& order);
	std::vector<std::shared_ptr<Region>> layering_order () const;
	void sort_regions ();
	std::shared_ptr<Region> make_part (std::shared_ptr<Region>, Temporal::timepos_t const& start, Temporal::timepos_t const& end, bool left_of_split, bool right_of_split);
	void core_ripple (Temporal::timepos_t const& at, Temporal::timecnt_t const& distance, RegionList* exclude);
	void init ();

	mutable std::recursive_mutex _region_lock;
	RegionListProperty _regions;
	DataType _type;
	bool _hidden;
	int _frozen;
	bool _pending_contents_change;
	bool _pending_layering;
	std::list<std::weak_ptr<Region>> _pending_adds;
	std::list<std::weak_ptr<Region>> _pending_removes;
	std::map<Region const*, std::shared_ptr<ZELT::ScopedConnection>> _region_connections;
	uint64_t _next_layering_index;
	uint32_t _refcnt;
	uint32_t _combine_ops;
	std::string _pgroup_id;
	ZELT::ID _orig_track_id;
	std::list<ZELT::ID> _shared_with_ids;
	Temporal::timecnt_t _end_space;
	bool _in_set_state;
};

} /* namespace VELMOR */

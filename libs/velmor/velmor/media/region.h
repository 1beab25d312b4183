#pragma once

#include <map>
#include <memory>
#include <optional>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "zelt/properties.h"
#include "zelt/signals.h"
#include "temporal/timeline.h"
#include "temporal/beats.h"

#include "temporal/tempo.h"
#include "velmor/process/data_type.h"
#include "velmor/mixer/presentation_info.h"
#include "velmor/session/session_object.h"
#include "velmor/media/source.h"
#include "velmor/util/types.h"

namespace VELMOR {

class Playlist;

/* A duration property that also counts a change of its position as a
 * change (durations alone compare by length). */
class TimecntProperty : public ZELT::Property<Temporal::timecnt_t>
{
public:
	TimecntProperty (ZELT::PropertyDescriptor<Temporal::timecnt_t> p, Temporal::timecnt_t const& v) : ZELT::Property<Temporal::timecnt_t> (p, v) {}

	TimecntProperty& operator= (Temporal::timecnt_t const& v)
	{
		force_set (v);
		return *this;
	}
	static bool identical (Temporal::timecnt_t const& a, Temporal::timecnt_t const& b)
	{
		return a.distance () == b.distance () && a.position () == b.position () && a.time_domain () == b.time_domain ();
	}
	void force_set (Temporal::timecnt_t const& v)
	{
		if (identical (v, _current)) {
			return;
		}
		if (!_have_old) {
			_old = _current;
			_have_old = true;
		} else if (identical (v, _old)) {
			_have_old = false;
		}
		_current = v;
	}
	bool set_value (XMLNode const& node) override;
	void apply_change (ZELT::PropertyBase const* other) override
	{
		auto const* pt = dynamic_cast<ZELT::PropertyTemplate<Temporal::timecnt_t> const*> (other);
		if (pt) {
			force_set (pt->val ());
		}
	}
};

/* The ids of a region's properties, as change sets and its saved state name them. */
namespace Properties {
	extern ZELT::PropertyDescriptor<bool> muted;
	extern ZELT::PropertyDescriptor<bool> opaque;
	extern ZELT::PropertyDescriptor<bool> locked;
	extern ZELT::PropertyDescriptor<bool> video_locked;
	extern ZELT::PropertyDescriptor<bool> automatic;
	extern ZELT::PropertyDescriptor<bool> whole_file;
	extern ZELT::PropertyDescriptor<bool> import;
	extern ZELT::PropertyDescriptor<bool> external;
	extern ZELT::PropertyDescriptor<bool> sync_marked;
	extern ZELT::PropertyDescriptor<bool> left_of_split;
	extern ZELT::PropertyDescriptor<bool> right_of_split;
	extern ZELT::PropertyDescriptor<bool> valid_transients;
	extern ZELT::PropertyDescriptor<Temporal::timepos_t> start;
	extern ZELT::PropertyDescriptor<Temporal::timecnt_t> length;
	extern ZELT::PropertyDescriptor<Temporal::timepos_t> sync_position;
	extern ZELT::PropertyDescriptor<layer_t> layer;
	extern ZELT::PropertyDescriptor<Temporal::timepos_t> ancestral_start;
	extern ZELT::PropertyDescriptor<Temporal::timecnt_t> ancestral_length;
	extern ZELT::PropertyDescriptor<float> stretch;
	extern ZELT::PropertyDescriptor<float> shift;
	extern ZELT::PropertyDescriptor<uint64_t> layering_index;
	extern ZELT::PropertyDescriptor<std::string> tags;
	extern ZELT::PropertyDescriptor<uint64_t> reg_group;
	extern ZELT::PropertyDescriptor<bool> contents;
	extern ZELT::PropertyDescriptor<bool> region_fx_changed;
	extern ZELT::PropertyDescriptor<Temporal::TimeDomain> time_domain;
	/* change ids only: a region's own tempo and meter */
	extern ZELT::PropertyDescriptor<bool> region_tempo;
	extern ZELT::PropertyDescriptor<bool> region_meter;
}

class RegionFxPlugin;
class Filter;
}
namespace ZELT {
class Progress;
}
namespace VELMOR {

/* A stretch of one or more sources placed on the timeline: its position,
 * length and the offset into its sources (start), with flags for muting,
 * locking and layering. Made only by RegionFactory and held by shared
 * pointers (the playlists, the factory's map, undo steps); GUI thread, except
 * that the butler and exports read it. Every change is announced through
 * `PropertyChanged`, and through the class-wide `RegionsPropertyChanged`. */
class Region : public SessionObject, public std::enable_shared_from_this<Region>
{
public:
	/* one per channel; the master sources are those of the region it was first made from */
	typedef std::vector<std::shared_ptr<Source>> SourceList;

	/* How a copy made by an operation keeps its region group. */
	enum RegionOperationFlag {
		LeftOfSplit = 0,
		InnerSplit = 1,
		RightOfSplit = 2,
		Paste = 4
	};

	/* registers the property ids with the change system; called once by the library's init */
	static void make_property_quarks ();

	virtual ~Region ();

	/* ---- time */
	Temporal::timepos_t position () const { return _length.val ().position (); }
	Temporal::timecnt_t length () const { return _length.val (); }
	/* one past the last position */
	Temporal::timepos_t end_position () const { return _length.val ().end (); }
	/* the last position */
	Temporal::timepos_t end () const { return end_position ().decrement (); }
	Temporal::timepos_t nt_last () const { return end (); }
	/* offset into the sources */
	Temporal::timepos_t start () const { return _start.val (); }
	Temporal::TimeDomain time_domain () const { return position ().time_domain (); }

	/* the same in samples, at the tempo map in use */
	samplepos_t position_sample () const { return position ().samples (); }
	samplecnt_t length_samples () const { return _length.val ().samples (); }
	samplepos_t start_sample () const { return _start.val ().samples (); }
	samplepos_t last_sample () const { return position_sample () + length_samples () - 1; }

	/* where the source's start would lie on the timeline */
	Temporal::timepos_t source_position () const;
	Temporal::timecnt_t source_length (uint32_t n) const;
	/* a timeline position as a distance from the source's start, or from the region's position */
	Temporal::timepos_t source_relative_position (Temporal::timepos_t const&) const;
	Temporal::timepos_t region_relative_position (Temporal::timepos_t const&) const;

	/* beat conversions for MIDI: source beats run from the source's start, region beats from the position */
	Temporal::Beats source_beats_to_absolute_beats (Temporal::Beats) const;
	Temporal::timepos_t source_beats_to_absolute_time (Temporal::Beats) const;
	Temporal::Beats absolute_time_to_source_beats (Temporal::timepos_t const&) const;
	Temporal::timepos_t region_beats_to_absolute_time (Temporal::Beats) const;
	Temporal::Beats region_distance_to_region_beats (Temporal::timecnt_t const&) const;

	/* the sync point on the timeline (the position when none is marked) */
	Temporal::timepos_t sync_position () const;
	/* distance from the position to the sync point; dir 1 after, -1 before, 0 none */
	Temporal::timecnt_t sync_offset (int& dir) const;
	/* where the region must go for its sync point to lie at `pos` (not before 0) */
	Temporal::timepos_t adjust_to_sync (Temporal::timepos_t const&) const;
	/* `absolute_pos` is a timeline position; it is kept relative to the source */
	void set_sync_position (Temporal::timepos_t const& absolute_pos);
	void clear_sync_position ();
	bool sync_marked () const { return _sync_marked; }

	/* ---- flags */
	/* The flags; each setter announces the change, and does nothing when the value is already so.
	 * Locked regions neither move nor trim; opaque ones hide what lies under them. */
	bool muted () const { return _muted; }
	bool opaque () const { return _opaque; }
	bool locked () const { return _locked; }
	bool position_locked () const { return _locked; }
	bool video_locked () const { return _video_locked; }
	bool automatic () const { return _automatic; }
	bool whole_file () const { return _whole_file; }
	/* not imported and not an external file: recorded in this session */
	bool captured () const { return !(_import || _external); }
	bool can_move () const { return !_locked; }
	bool hidden () const { return _hidden; }
	bool import () const { return _import; }
	bool external () const { return _external; }
	void set_muted (bool yn);
	void set_opaque (bool yn);
	void set_locked (bool yn);
	void set_video_locked (bool yn);
	void set_hidden (bool yn);
	void set_whole_file (bool yn);
	void set_automatic (bool yn);
	void set_import (bool yn);
	void set_external (bool yn);

	/* the layer in its playlist, 0 at the bottom; the playlist sets it as its layering model says */
	layer_t layer () const { return _layer; }
	void set_layer (layer_t);
	uint64_t layering_index () const { return _layering_index; }
	void set_layering_index (uint64_t i) { _layering_index = i; }

	/* move the region a layer, or to the top or bottom, through its playlist (none: nothing) */
	void raise ();
	void lower ();
	void raise_to_top ();
	void lower_to_bottom ();

	/* Every edit below does nothing on a locked region, or when the result
	 * would leave the sources; a change is announced as a property change. */
	/* ---- editing */
	/* moves the region (not before 0); a locked region stays */
	void set_position (Temporal::timepos_t const&);
	/* moves it even when locked (a new region's first place) */
	void set_initial_position (Temporal::timepos_t const&);
	/* moves it without announcing the change */
	void special_set_position (Temporal::timepos_t const&);
	/* to where its sources were recorded */
	void move_to_natural_position ();
	/* by a distance, forwards or back (not before 0) */
	void nudge_position (Temporal::timecnt_t const&);
	/* keeps the position; shortened to what the sources hold */
	void set_length (Temporal::timecnt_t const&);
	void set_start (Temporal::timepos_t const&);
	/* moves the start inside the sources by `distance`, keeping the position */
	void move_start (Temporal::timecnt_t const& distance);
	/* the front to `new_position`, the start moving with it and the end staying;
	 * never before the source's start */
	void trim_front (Temporal::timepos_t const& new_position);
	/* `new_endpoint` is the new last position */
	void trim_end (Temporal::timepos_t const& new_endpoint);
	/* both edges at once, the start following the position */
	void trim_to (Temporal::timepos_t const& position, Temporal::timecnt_t const& length);
	/* as trim_front and trim_end; the fade-reset argument of modify_* is not used */
	void cut_front (Temporal::timepos_t const& new_position);
	void cut_end (Temporal::timepos_t const& new_endpoint);
	void modify_front (Temporal::timepos_t const& new_position, bool reset_fade);
	void modify_end (Temporal::timepos_t const& new_endpoint, bool reset_fade);
	/* Puts the region at `position` with `length` (both taken into the
	 * region's time domain) whatever its locks: a change of the tempo map
	 * re-expresses where it already sounds, it does not move it. */
	void retime (Temporal::timepos_t const& position, Temporal::timecnt_t const& length);

	/* ---- queries */
	bool covers (Temporal::timepos_t const& pos) const { return position () <= pos && pos < end_position (); }
	/* how [start, end] (both inclusive) overlaps the region */
	Temporal::OverlapType coverage (Temporal::timepos_t const& start, Temporal::timepos_t const& end) const;
	/* the equivalences of a selection across tracks (see RegionEquivalence) */
	bool overlap_equivalent (std::shared_ptr<const Region>) const;
	bool enclosed_equivalent (std::shared_ptr<const Region>) const;
	bool exact_equivalent (std::shared_ptr<const Region>) const;
	bool size_equivalent (std::shared_ptr<const Region>) const;
	bool layer_and_time_equivalent (std::shared_ptr<const Region>) const;
	bool source_equivalent (std::shared_ptr<const Region>) const;
	bool any_source_equivalent (std::shared_ptr<const Region>) const;
	/* in the region's sources or its master sources */
	bool uses_source (std::shared_ptr<const Source>, bool shallow = false) const;
	/* Plays a file used only for now: it is not saved with the session. */
	bool uses_temporary_source () const;
	bool region_list_equivalent (std::shared_ptr<const Region>) const;

	/* ---- sources */
	uint32_t n_channels () const { return (uint32_t) _sources.size (); }
	/* channel n, or the last channel when there are fewer; none for a region without sources */
	std::shared_ptr<Source> source (uint32_t n = 0) const { return n < _sources.size () ? _sources[n] : _sources.empty () ? std::shared_ptr<Source> () : _sources.back (); }
	SourceList const& sources () const { return _sources; }
	SourceList const& master_sources () const { return _master_sources; }
	/* One new region per channel, each playing one of this region's sources
	 * over the same stretch, appended to `out`; none for a one-channel region.
	 * The new regions are announced but placed on no playlist. */
	virtual void separate_by_channel (std::vector<std::shared_ptr<Region>>& out) const;
	DataType data_type () const { return _type; }
	/* the markers of the region's first source that lie inside the region */
	CueMarkers get_cue_markers () const;
	/* The xruns captured while the region's first source was recorded:
	 * with `abs` every one, as positions in the source; otherwise those
	 * inside the region, from its start */
	void captured_xruns (XrunPositions&, bool abs) const;
	/* A cue marker of the region's first source moved to `region_relative`
	 * (a distance from the region's start in its source, inside the region),
	 * or renamed; false when there is no such marker or the place is outside. */
	bool move_cue_marker (CueMarker const&, Temporal::timepos_t const& region_relative);
	bool rename_cue_marker (CueMarker&, std::string const&);

	/* the loudest sample the region's sources hold (0 where not known) */
	virtual double max_source_level () const { return 0; }
	/* Transients, as positions in the sources (timeline position = position
	 * + t - start): those the user placed and those an analysis found. */
	std::vector<samplepos_t> transients () const;
	void set_transients (std::vector<samplepos_t> const& t) { _transients = t; }
	std::vector<samplepos_t> const& user_transients () const { return _transients; }
	std::vector<samplepos_t> const& analysed_transients () const { return _analysed_transients; }
	/* what an analysis found: not saved, as it can be found again, until the
	 * user moves or removes one of them (then the edited list is saved) */
	void set_analysed_transients (std::vector<samplepos_t> const& t);
	bool valid_analysed_transients () const { return _transients_analysed; }
	bool analysed_transients_edited () const { return _analysed_edited; }
	/* both lists at once, as an undo step keeps them */
	struct TransientState {
		std::vector<samplepos_t> user;
		std::vector<samplepos_t> found;
		bool analysed = false;
		bool edited = false;
		bool operator== (TransientState const& o) const
		{
			return user == o.user && found == o.found && analysed == o.analysed && edited == o.edited;
		}
		bool operator!= (TransientState const& o) const { return !(*this == o); }
	};
	TransientState transient_state () const;
	void set_transient_state (TransientState const&);
	/* a transient the user placed, at a timeline sample; saved with the region */
	void add_transient (samplepos_t where);
	/* the one (placed or found) at a timeline sample; false when there is none */
	bool remove_transient (samplepos_t where);
	/* moves the one (placed or found) at timeline sample `from` to `to`,
	 * kept in the list it came from; false when there is none at `from` */
	bool update_transient (samplepos_t from, samplepos_t to);

	/* Runs a filter over the region: 0 on success, with the filter's results
	 * in the filter (the caller puts them in the playlist). */
	int apply (Filter&, ZELT::Progress* progress = 0);

	/* words the user tagged the region with */
	std::string tags () const { return _tags; }
	void set_tags (std::string const& t) { _tags = t; }

	/* how far the material was stretched and shifted from the recording */
	float stretch () const { return _stretch; }
	float shift () const { return _shift; }
	void set_stretch (float s) { _stretch = s; }
	void set_shift (float s) { _shift = s; }

	/* ---- playlist */
	/* the playlist it lies on, if any (held weakly) */
	std::shared_ptr<Playlist> playlist () const { return _playlist.lock (); }

	/* The tempo and meter the material was made at (clips, loops), when known. */
	std::optional<Temporal::Tempo> tempo () const { return _tempo; }
	std::optional<Temporal::Meter> meter () const { return _meter; }
	void set_tempo (Temporal::Tempo const&);
	void set_meter (Temporal::Meter const&);
	/* set by the playlist that adds or removes it */
	virtual void set_playlist (std::weak_ptr<Playlist>);

	/* ---- region groups (copies made by one operation stay grouped) */
	/* The region's group: copies made by one operation share one, so a selection
	 * of one selects them all; 0 is ungrouped, the low bit set marks a group the user made. */
	uint64_t region_group () const { return _reg_group; }
	void set_region_group (uint64_t rg) { _reg_group = rg; }
	void set_region_group (bool explicitly) { _reg_group = get_retained_group_id (explicitly); }
	void unset_region_group () { _reg_group = 0; }
	bool is_explicitly_grouped () const { return (_reg_group & 1) != 0; }
	bool is_implicitly_ungrouped () const { return _reg_group.val () == 0; }
	/* the group of the operation under way (see RegionGroupRetainer), or a new one */
	static uint64_t get_retained_group_id (bool explicitly = false);
	/* the group that copies of a region of `old_region_group` get in this operation (0 stays 0) */
	static uint64_t get_region_operation_group_id (uint64_t old_region_group, RegionOperationFlag);

	static std::mutex _operation_rgroup_mutex;
	static std::map<std::pair<uint64_t, int>, uint64_t> _operation_rgroup_map;
	static uint64_t _retained_group_id;
	static uint64_t _retained_take_cnt;
	static uint64_t _next_group_id;

	/* the properties that a copy made from this region should keep */
	ZELT::PropertyList derive_properties (bool with_times = true, bool with_envelope = false) const;
	/* puts v into the list in place of what the list holds under that id
	 * (the list's own add keeps the first value it was given) */
	template <typename T, typename V>
	static void override_property (ZELT::PropertyList& plist, ZELT::PropertyDescriptor<T> pid, V const& v)
	{
		auto i = plist.find (pid.property_id);
		if (i != plist.end ()) {
			delete i->second;
			plist.erase (i);
		}
		plist.add (pid, v);
	}

	/* ---- effects on the region (see RegionFxPlugin), in the order they run. GUI
	 * thread; the thread that reads the region walks them under the effects' lock. */
	/* false (nothing added) when the effect cannot run over the region's channels */
	bool add_plugin (std::shared_ptr<RegionFxPlugin>, std::shared_ptr<RegionFxPlugin> before = std::shared_ptr<RegionFxPlugin> ());
	bool remove_plugin (std::shared_ptr<RegionFxPlugin>);
	/* Runs the region's effects in the order given, the same objects (their
	 * state, windows and automation kept). False, and the order unchanged,
	 * unless `order` holds exactly the region's effects. */
	bool reorder_plugins (std::vector<std::shared_ptr<RegionFxPlugin>> const& order);
	void foreach_plugin (std::function<void (std::weak_ptr<RegionFxPlugin>)>) const;
	bool has_region_fx () const;

	/* ---- state */
	/* get_state/set_state hold the whole region; the virtual state/_set_state are
	 * what subclasses extend */
	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;
	virtual XMLNode& state () const;
	virtual int _set_state (XMLNode const&, int version, ZELT::PropertyChange& what_changed, bool send_signal);
	/* takes the values of a property list (as given to the factory) */
	void set_properties (ZELT::PropertyList const&);

	/* Every region's property changes, announced once they happen (class-wide). */
	static ZELT::Signal<void (std::shared_ptr<Region>, ZELT::PropertyChange const&)> RegionsPropertyChanged;

	/* gives up the sources (their use counts go down); the region is useless after */
	virtual void drop_sources ();

protected:
	friend class RegionFactory;
	/* only the factory makes regions */
	Region (Session&, DataType, SourceList const&);
	Region (std::shared_ptr<const Region>, Temporal::timecnt_t const& offset = Temporal::timecnt_t ());
	Region (std::shared_ptr<const Region>, SourceList const&);

	void register_properties ();
	void connect_own_signals ();
	bool apply_change (ZELT::PropertyBase const&) override;
	virtual void set_position_internal (Temporal::timepos_t const&);
	virtual void set_length_internal (Temporal::timecnt_t const&);
	virtual void set_start_internal (Temporal::timepos_t const&);
	void trim_to_internal (Temporal::timepos_t const& position, Temporal::timecnt_t const& length);
	void use_sources (SourceList const&);
	bool verify_start_and_length (Temporal::timepos_t const& new_start, Temporal::timecnt_t& new_length);
	virtual void recompute_at_start () {}
	virtual void recompute_at_end () {}

	DataType _type;

	ZELT::Property<bool> _sync_marked;
	ZELT::Property<bool> _left_of_split;
	ZELT::Property<bool> _right_of_split;
	ZELT::Property<bool> _valid_transients;
	ZELT::Property<Temporal::timepos_t> _start;
	TimecntProperty _length;
	ZELT::Property<Temporal::timepos_t> _sync_position;
	ZELT::Property<bool> _muted;
	ZELT::Property<bool> _opaque;
	ZELT::Property<bool> _locked;
	ZELT::Property<bool> _video_locked;
	ZELT::Property<bool> _automatic;
	ZELT::Property<bool> _whole_file;
	ZELT::Property<bool> _import;
	ZELT::Property<bool> _external;
	ZELT::Property<bool> _hidden;
	ZELT::Property<Temporal::timepos_t> _ancestral_start;
	TimecntProperty _ancestral_length;
	ZELT::Property<float> _stretch;
	ZELT::Property<float> _shift;
	ZELT::Property<uint64_t> _layering_index;
	ZELT::Property<std::string> _tags;
	ZELT::Property<uint64_t> _reg_group;
	ZELT::Property<bool> _contents;

	layer_t _layer;
	SourceList _sources;
	SourceList _master_sources;
	std::weak_ptr<Playlist> _playlist;
	std::optional<Temporal::Tempo> _tempo;
	std::optional<Temporal::Meter> _meter;
	std::vector<samplepos_t> _transients; /* placed by the user */
	std::vector<samplepos_t> _analysed_transients;
	bool _transients_analysed = false; /* a cache: not part of the region's state... */
	bool _analysed_edited = false;     /* ...unless the user edited what it holds */
	ZELT::ScopedConnection _own_change_connection;
	mutable std::shared_mutex _fx_lock;
	std::vector<std::shared_ptr<RegionFxPlugin>> _plugins; /* under _fx_lock */
	/* the effects as saved, of a session opened in safe mode (none is created): saved back so */
	std::vector<XMLNode> _fx_kept; /* under _fx_lock */
	void copy_plugins (Region const&);
};

typedef std::list<std::shared_ptr<Region>> RegionList;

} /* namespace VELMOR */

#pragma once

#include <functional>

#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "zelt/signals.h"
#include "zelt/stateful.h"
#include "temporal/timeline.h"

#include "velmor/util/types.h"
#include "velmor/session/session_object.h"

namespace VELMOR {

class SceneChange;
class Session;

/* A marker (start only) or a range on the timeline, with its kind in flags.
 * A marker (start only) or a range on the timeline, with its kind in flags.
 * Owned by the session's Locations, which deletes it on removal; GUI thread
 * (the process thread reads the loop, punch and skip ranges the session keeps
 * of them). A marker's end is its start. */
class Location : public SessionObject
{
public:
	/* what kind of location it is; a location can be several (a CD range marker) */
	enum Flags {
		IsMark = 0x1,
		IsAutoPunch = 0x2,
		IsAutoLoop = 0x4,
		IsHidden = 0x8,
		IsCDMarker = 0x10,
		IsRangeMarker = 0x20,
		IsSessionRange = 0x40,
		IsSkip = 0x80,
		IsSkipping = 0x100, /* skipping is active */
		IsClockOrigin = 0x200,
		IsXrun = 0x400,
		IsCueMarker = 0x800,
		IsSection = 0x1000,
		IsScene = 0x2000
	};

	/* an empty location; one with its times, name and kind (cue_id for cue markers); a copy
	 * (signals off when asked); one from saved state */
	Location (Session&);
	Location (Session&, Temporal::timepos_t const& start, Temporal::timepos_t const& end, std::string const& name, Flags bits = Flags (0), int32_t cue_id = 0);
	Location (Location const& other, bool no_signal);
	Location (Session&, XMLNode const&);
	~Location ();

	/* the same times, name and flags */
	bool operator== (Location const& other) const;

	/* a locked location refuses every change of its times */
	bool locked () const { return _locked; }
	void lock ();
	void unlock ();

	Temporal::timepos_t start () const { return _start; }
	Temporal::timepos_t end () const { return _end; }
	Temporal::timecnt_t length () const { return _start.distance (_end); }
	samplepos_t start_sample () const { return _start.samples (); }
	samplepos_t end_sample () const { return _end.samples (); }

	/* Each returns 0 when done, -1 when refused (locked, or end before start). */
	int set_start (Temporal::timepos_t const& s, bool force = false);
	int set_end (Temporal::timepos_t const& e, bool force = false);
	/* set moves both ends at once (one signal); move_to keeps the length */
	int set (Temporal::timepos_t const& start, Temporal::timepos_t const& end);
	int move_to (Temporal::timepos_t const& pos);

	bool set_name (std::string const& str) override;

	/* the flag setters announce a change of flags; `src` (who asked) is not used */
	void set_hidden (bool yn, void* src);
	void set_cd (bool yn, void* src);
	void set_is_range_marker (bool yn, void* src);
	void set_is_clock_origin (bool yn, void* src);
	void set_skip (bool yn);
	void set_skipping (bool yn);
	void set_section (bool yn);
	void set_auto_punch (bool yn, void* src);
	void set_auto_loop (bool yn, void* src);
	void set_cue_id (int32_t);
	/* The scene change sent when playback passes the location (null:
	 * none); saved with it, copied with it. Announced by scene_changed. */
	std::shared_ptr<SceneChange> scene_change () const { return _scene_change; }
	void set_scene_change (std::shared_ptr<SceneChange>);

	bool is_auto_punch () const { return _flags & IsAutoPunch; }
	bool is_auto_loop () const { return _flags & IsAutoLoop; }
	bool is_mark () const { return _flags & IsMark; }
	bool is_hidden () const { return _flags & IsHidden; }
	bool is_cd_marker () const { return _flags & IsCDMarker; }
	bool is_cue_marker () const { return _flags & IsCueMarker; }
	bool is_session_range () const { return _flags & IsSessionRange; }
	bool is_range_marker () const { return _flags & IsRangeMarker; }
	bool is_skip () const { return _flags & IsSkip; }
	bool is_clock_origin () const { return _flags & IsClockOrigin; }
	bool is_skipping () const { return (_flags & IsSkip) && (_flags & IsSkipping); }
	bool is_xrun () const { return _flags & IsXrun; }
	bool is_section () const { return _flags & IsSection; }
	bool is_scene () const { return _flags & IsScene; }
	/* a range: a range marker, CD range, loop, punch or the session range */
	bool is_range () const { return _flags & (IsSessionRange | IsRangeMarker | IsAutoLoop | IsAutoPunch | IsCDMarker); }
	/* true when any of the flags given is set */
	bool matches (Flags f) const { return _flags & f; }

	Flags flags () const { return _flags; }
	int32_t cue_id () const { return _cue; }
	/* when it was made (seconds since the epoch) */
	int64_t timestamp () const { return _timestamp; }

	/* The CD track details of a CD marker, by key ("isrc", "performer",
	 * "composer", "scms", "preemph"); saved with the location. */
	std::map<std::string, std::string> cd_info;

	/* Signals are held while suspended and sent once at resume. */
	void suspend_signals ();
	void resume_signals ();

	/* per-object signals
	 * Per-object signals, sent in the thread that changed the location. */
	ZELT::Signal<void ()> Changed;
	ZELT::Signal<void ()> NameChanged;
	ZELT::Signal<void ()> EndChanged;
	ZELT::Signal<void ()> StartChanged;
	ZELT::Signal<void ()> FlagsChanged;
	ZELT::Signal<void ()> LockChanged;
	ZELT::Signal<void ()> CueChanged;
	ZELT::Signal<void ()> TimeDomainChanged;

	/* class-wide signals (with the location) */
	static ZELT::Signal<void (Location*)> name_changed;
	static ZELT::Signal<void (Location*)> end_changed;
	static ZELT::Signal<void (Location*)> start_changed;
	static ZELT::Signal<void (Location*)> flags_changed;
	static ZELT::Signal<void (Location*)> lock_changed;
	static ZELT::Signal<void (Location*)> cue_change;
	static ZELT::Signal<void (Location*)> scene_changed;
	static ZELT::Signal<void (Location*)> time_domain_changed;
	/* start and end changed together */
	static ZELT::Signal<void (Location*)> changed;

	/* the "Location" node */
	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;

	/* the time domain its times are kept in; setting it converts them */
	Temporal::TimeDomain position_time_domain () const { return _start.time_domain (); }
	void set_position_time_domain (Temporal::TimeDomain);

private:
	void set_flag_internal (bool yn, Flags flag);
	void emit_signal (int which);

	Temporal::timepos_t _start;
	Temporal::timepos_t _end;
	Flags _flags;
	bool _locked;
	int64_t _timestamp;
	int32_t _cue;
	int _signals_suspended;
	int _pending_signals;
	std::shared_ptr<SceneChange> _scene_change;
};

/* All the locations of a session, with the special ones (session range, loop, punch).
 * The list and each location register with the session's memento command factory,
 * so that marker edits saved in the history can be undone after a reload. */
class Locations : public ZELT::StatefulDestructible
{
public:
	/* the list holds raw pointers that this object owns; take list_copy() (under the
	 * lock) to walk it from another thread */
	typedef std::list<Location*> LocationList;

	Locations (Session&);
	~Locations ();

	LocationList const& list () const { return _locations; }
	LocationList list_copy () const;

	/* Takes ownership and announces it; `make_current` makes it the current
	 * location. A second session range is refused (it stays the caller's). */
	void add (Location*, bool make_current = false);
	/* any location but the session range, which remove () keeps
	 * deletes it after announcing it (removed, then current_changed when it was current) */
	void remove (Location*);
	/* takes the session range away (the session's own, when an operation
	 * that made it is dropped) */
	void remove_session_range ();
	/* clear leaves the session range; clear_markers only markers; clear_ranges
	 * keeps loop and punch too; clear_xrun_markers the xrun markers; the cue and
	 * scene variants those starting in [start, end) */
	void clear ();
	void clear_markers ();
	void clear_ranges ();
	void clear_xrun_markers ();
	void clear_cue_markers (samplepos_t start, samplepos_t end);
	void clear_scene_markers (samplepos_t start, samplepos_t end);

	/* the "Locations" node, one child per location */
	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;
	/* null when there is none with that id */
	Location* get_location_by_id (ZELT::ID) const;

	/* the special locations, or null when the session has none such */
	Location* auto_loop_location () const;
	Location* auto_punch_location () const;
	Location* session_range_location () const;
	Location* clock_origin_location () const;
	/* make one location the origin that clocks measure from; no other
	 * keeps the flag */
	void set_clock_origin (Location*, void* src);

	/* a name `base` followed by the first number no location of that name prefix has
	 * ("mark" when `base` is empty); returns 1, or 0 when every number is taken */
	int next_available_name (std::string& result, std::string base);
	/* how many range markers (not loop, punch or the session range) */
	uint32_t num_range_markers () const;

	/* the location the user last chose; announced by current_changed */
	int set_current (Location*, bool want_lock = true);
	Location* current () const { return _current_location; }

	/* the marker nearest to the position within `slop` (with any of `flags` and the
	 * cue id, when given); null when none */
	Location* mark_at (Temporal::timepos_t const&, Temporal::timecnt_t const& slop = Temporal::timecnt_t (), Location::Flags flags = Location::Flags (0), int32_t cue_id = 0) const;

	/* The nearest start or end of a visible location before (or after) the position,
	 * max when none; loop, punch and the session range only when asked. A location
	 * passes with any white flag, no black flag, and all its flags equal to
	 * `equalist` when that is given; `retval` gets the location found. */
	Temporal::timepos_t first_mark_before_flagged (Temporal::timepos_t const&, bool include_special_ranges = false, Location::Flags whitelist = Location::Flags (0), Location::Flags blacklist = Location::Flags (0), Location::Flags equalist = Location::Flags (0), Location** retval = 0);
	Temporal::timepos_t first_mark_after_flagged (Temporal::timepos_t const&, bool include_special_ranges = false, Location::Flags whitelist = Location::Flags (0), Location::Flags blacklist = Location::Flags (0), Location::Flags equalist = Location::Flags (0), Location** retval = 0);
	Temporal::timepos_t first_mark_after (Temporal::timepos_t const& t, bool include_special_ranges = false)
	{
		return first_mark_after_flagged (t, include_special_ranges);
	}
	Temporal::timepos_t first_mark_before (Temporal::timepos_t const& t, bool include_special_ranges = false)
	{
		return first_mark_before_flagged (t, include_special_ranges);
	}
	/* the nearest location edges before and after the position (max when none),
	 * loop and punch left out */
	void marks_either_side (Temporal::timepos_t const&, Temporal::timepos_t& before, Temporal::timepos_t& after) const;

	/* Sections: the ranges between section markers (and the session start).
	 * next_section gives the section after `l` (the first with null) and its
	 * bounds; the _iter form walks them with a cache the caller keeps; section_at
	 * the section holding the position; null past the last */
	Location* next_section (Location*, Temporal::timepos_t& start, Temporal::timepos_t& end) const;
	Location* next_section_iter (Location*, Temporal::timepos_t& start, Temporal::timepos_t& end, std::vector<std::pair<Temporal::timepos_t, Location*>>& cache) const;
	Location* section_at (Temporal::timepos_t const&, Temporal::timepos_t& start, Temporal::timepos_t& end) const;

	/* the locations (with any of `flags`, or all) starting in [start, end) */
	void find_all_between (Temporal::timepos_t const& start, Temporal::timepos_t const& end, LocationList&, Location::Flags);
	/* a range marker starting within `slop` of the position (with `incl`, any range) */
	Location* range_starts_at (Temporal::timepos_t const&, Temporal::timecnt_t slop = Temporal::timecnt_t (), bool incl = false) const;

	/* Moves every location starting at or after `at` by `distance` (ranges that
	 * cross `at` lose or gain at their end); locked ones only with `include_locked`,
	 * the session range never. */
	void ripple (Temporal::timepos_t const& at, Temporal::timecnt_t const& distance, bool include_locked);

	/* the first location that pred accepts, or null */
	Location* find_first (std::function<bool (Location const*)> const& pred) const;

	/* calls `f` with the list under the lock: `f` must not add or remove locations */
	void apply (std::function<void (LocationList const&)> f) const
	{
		std::lock_guard<std::recursive_mutex> lm (_lock);
		f (_locations);
	}

	/* current_changed: the current location; changed: many locations at once; added
	 * and removed: one, announced before it is deleted */
	ZELT::Signal<void (Location*)> current_changed;
	ZELT::Signal<void ()> changed;
	ZELT::Signal<void (Location*)> added;
	ZELT::Signal<void (Location*)> removed;

	/* the session's time domain changed: nothing to do, each location keeps its own */
	void time_domain_changed ();

private:
	/* removes (announces and deletes) every location that pred accepts */
	void remove_matching (std::function<bool (Location const*)> const& pred);
	Session& _session;
	LocationList _locations;
	Location* _current_location;
	mutable std::recursive_mutex _lock;
};

} /* namespace VELMOR */

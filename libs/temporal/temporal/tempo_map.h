#pragma once

/* The tempo map itself; temporal/tempo.h includes this, and including this
 * alone brings in temporal/tempo.h first. */

#include "temporal/tempo.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "zelt/signals.h"

class XMLNode;

namespace Temporal {

/** The type of TempoMap::_tempo_map_p, a thread's current map. It never
 *  reads as null: a thread that has not chosen a map (or whose choice was
 *  reset) follows the newest published map; assigning a map pins the thread
 *  to it until the next assignment, fetch(), update() or abort_update(). */
class ThreadMapPointer {
public:
	typedef std::shared_ptr<TempoMap const> SharedPtr;

	constexpr ThreadMapPointer () : _map (), _pinned (false), _generation (0) {}
	ThreadMapPointer (ThreadMapPointer const&) = default;
	ThreadMapPointer& operator= (ThreadMapPointer const&) = default;

	/** Pins the thread to a map (a null map means: follow the published map). */
	ThreadMapPointer& operator= (SharedPtr m)
	{
		_pinned = (bool) m;
		_map = std::move (m);
		_generation = 0;
		return *this;
	}
	/** Follow the published map again. */
	void reset ()
	{
		_pinned = false;
		_map.reset ();
		_generation = 0;
	}

	/** Whether the thread is pinned to a map of its own choice. */
	bool pinned () const { return _pinned; }

	SharedPtr const& get () const;
	operator SharedPtr () const { return get (); }
	TempoMap const* operator-> () const { return get ().get (); }
	TempoMap const& operator* () const { return *get (); }
	explicit operator bool () const { return true; }

private:
	mutable SharedPtr _map;
	bool _pinned;
	mutable uint64_t _generation;
};

/** Tempo, meter and bars-and-beats points along the timeline, and every
 *  conversion between superclocks, quarter notes and bars|beats|ticks.
 *
 *  Publication: readers use a shared, read-only map. Each thread has a current
 *  map (`use()`, the thread-local `_tempo_map_p`); a thread without one uses
 *  the published map. A writer takes a writable copy (`write_copy()`), changes
 *  it and publishes it (`update(map)`, which emits `MapChanged`) or drops it
 *  (`abort_update()`).
 *
 *  The first tempo and the first meter sit at zero and cannot be removed or
 *  moved. Tempo and meter points keep their quarter-note position when earlier
 *  parts of the map change; bars-and-beats markers keep their audio time. */
class TempoMap {
public:
	typedef std::shared_ptr<TempoMap const> SharedPtr;
	typedef std::shared_ptr<TempoMap> WritableSharedPtr;
	typedef std::vector<TempoPoint*> Tempos;
	typedef std::vector<MeterPoint*> Meters;
	typedef std::vector<MusicTimePoint*> MusicTimes;
	typedef std::vector<Point*> Points;

	/** A map with one tempo and one meter at zero. */
	TempoMap (Tempo const& initial_tempo, Meter const& initial_meter);
	TempoMap (TempoMap const&);
	TempoMap& operator= (TempoMap const&);
	~TempoMap ();

	/* --- publication and the per-thread current map --- */

	/** The calling thread's current map (the published map when the thread
	 *  has none of its own yet). Never null. */
	static SharedPtr use ();
	/** The newest published map, made the calling thread's current map. */
	static SharedPtr fetch ();
	/** The newest published map, leaving the calling thread's current map as it is. */
	static SharedPtr read ();
	/** A writable copy of the published map. */
	static WritableSharedPtr write_copy ();
	/** Publishes a map (normally from write_copy), makes it the calling
	 *  thread's current map and emits MapChanged. Returns 0. */
	static int update (WritableSharedPtr m);
	/** Drops a write copy: the calling thread's current map becomes the
	 *  published map again. */
	static void abort_update ();
	/** Puts back the default published map (120 quarter notes per minute, 4/4)
	 *  and makes it the calling thread's current map. */
	static void reset_to_default ();

	/** The calling thread's current map (see ThreadMapPointer: never null). */
	static thread_local ThreadMapPointer _tempo_map_p;

	/** Emitted by update() in the publishing thread. */
	static ZELT::Signal<void ()> MapChanged;

	/* --- points --- */

	Tempos const& tempos () const { return _tempos; }
	Meters const& meters () const { return _meters; }
	MusicTimes const& bartimes () const { return _bartimes; }
	/** Every point once, in time order. */
	Points const& points () const { return _points; }

	size_t n_tempos () const { return _tempos.size (); }
	size_t n_meters () const { return _meters.size (); }
	size_t n_bartimes () const { return _bartimes.size (); }

	bool is_initial (TempoPoint const&) const;
	bool is_initial (MeterPoint const&) const;

	TempoPoint const& tempo_at (timepos_t const&) const;
	TempoPoint const& tempo_at (superclock_t) const;
	TempoPoint const& tempo_at (Beats const&) const;
	TempoPoint const& tempo_at (BBT_Argument const&) const;
	MeterPoint const& meter_at (timepos_t const&) const;
	MeterPoint const& meter_at (superclock_t) const;
	MeterPoint const& meter_at (Beats const&) const;
	MeterPoint const& meter_at (BBT_Argument const&) const;
	TempoMetric metric_at (timepos_t const&) const;
	TempoMetric metric_at (superclock_t) const;
	TempoMetric metric_at (Beats const&) const;
	/** The metric at a bars|beats|ticks position. `can_match` has no effect:
	 *  a point exactly at the position is always the one in force. */
	TempoMetric metric_at (BBT_Argument const&, bool can_match = true) const;

	/** The tempo before / after a tempo point of this map (null at either end,
	 *  or when the point is not of this map). */
	TempoPoint const* previous_tempo (TempoPoint const&) const;
	TempoPoint const* next_tempo (TempoPoint const&) const;
	MeterPoint const* previous_meter (MeterPoint const&) const;
	MeterPoint const* next_meter (MeterPoint const&) const;

	/** Highest and lowest speed (note types per minute, start and end values). */
	double max_notes_per_minute () const;
	double min_notes_per_minute () const;

	/* --- conversions --- */

	Beats quarters_at (timepos_t const&) const;
	Beats quarters_at (BBT_Argument const&) const;
	Beats quarters_at_superclock (superclock_t) const;
	Beats quarters_at_sample (samplepos_t s) const { return quarters_at_superclock (samples_to_superclock (s, most_recent_engine_sample_rate ())); }

	superclock_t superclock_at (Beats const&) const;
	superclock_t superclock_at (BBT_Argument const&) const;
	superclock_t superclock_at (timepos_t const&) const;
	samplepos_t sample_at (Beats const& b) const { return superclock_to_samples (superclock_at (b), most_recent_engine_sample_rate ()); }
	samplepos_t sample_at (timepos_t const& t) const { return superclock_to_samples (superclock_at (t), most_recent_engine_sample_rate ()); }
	samplepos_t sample_at (BBT_Argument const& b) const { return superclock_to_samples (superclock_at (b), most_recent_engine_sample_rate ()); }

	/** Bars|beats|ticks at a position; the reference of the result is the last
	 *  bars-and-beats marker at or before it (zero when there is none). */
	BBT_Argument bbt_at (timepos_t const&) const;
	BBT_Argument bbt_at (Beats const&) const;
	BBT_Argument bbt_at_superclock (superclock_t) const;

	/** The last bars-and-beats reference at or before a superclock: the time of
	 *  the bars-and-beats marker there, or zero. */
	timepos_t previous_bbt_reference_at_superclock (superclock_t) const;

	/** The position bars|beats|ticks from `pos` (the offset may be negative),
	 *  walking the meters of the map. */
	BBT_Argument bbt_walk (BBT_Argument const& pos, BBT_Offset const&) const;
	Beats bbtwalk_to_quarters (Beats const& start, BBT_Offset const&) const;
	/** The duration of a bars|beats|ticks offset that starts at `pos`, in pos's domain. */
	timecnt_t bbt_duration_at (timepos_t const& pos, BBT_Offset const&) const;

	/** A duration re-expressed in another domain at its position. */
	timecnt_t convert_duration (timecnt_t const& duration, timepos_t const& new_position, TimeDomain) const;

	/** Grid points from `start` (inclusive) to `end` (exclusive), in time
	 *  order, appended to `points`. With a bar modulo m > 0 only bar starts
	 *  whose number b has (b − 1) mod m = 0 are given; with m = 0 every beat,
	 *  divided into `beat_div` steps (1920 ÷ beat_div ticks each). */
	void get_grid (TempoMapPoints& points, superclock_t start, superclock_t end, uint32_t bar_mod = 0, uint32_t beat_div = 1) const;

	/* --- editing (on a writable copy) ---
	 * Points passed in may come from another copy of the map: they are matched
	 * to this map's points by kind and position. */

	/** Sets the tempo at a position: a tempo point already there takes the new
	 *  values, otherwise a new point is added. */
	TempoPoint& set_tempo (Tempo const&, timepos_t const&);
	TempoPoint& set_tempo (Tempo const&, BBT_Argument const&);
	/** Sets the meter at the bar start nearest a position. */
	MeterPoint& set_meter (Meter const&, timepos_t const&);
	MeterPoint& set_meter (Meter const&, BBT_Argument const&);
	/** Adds (or, at the same audio time, replaces) a bars-and-beats marker:
	 *  the tempo and meter in force there, bars|beats restarting at `bbt`. */
	MusicTimePoint& set_bartime (BBT_Time const& bbt, timepos_t const& pos, std::string const& name = std::string ());

	/** Removal; the initial tempo and meter are never removed. The flag is
	 *  accepted for callers that batch removals and has no further effect:
	 *  the map is always consistent afterwards. Return whether a point went. */
	bool remove_tempo (TempoPoint const&, bool with_reset = true);
	bool remove_meter (MeterPoint const&, bool with_reset = true);
	bool remove_bartime (MusicTimePoint const&, bool with_reset = true);

	/** Replaces a tempo point by another tempo at another position. */
	void replace_tempo (TempoPoint const& old, Tempo const& thenew, timepos_t const& pos);
	/** Puts the values of a (changed copy of a) bars-and-beats marker into the
	 *  marker of this map at the same audio time. */
	void replace_bartime (MusicTimePoint const& tp, bool with_reset = true);

	/** The tempo takes (or no longer takes) its start speed from the end of the
	 *  previous tempo. False when nothing changed or there is no previous tempo. */
	bool set_continuing (TempoPoint const&, bool yn);
	/** Ramped: the end speed becomes the next tempo's start speed; constant:
	 *  the end speed becomes the start speed. False when nothing changed. */
	bool set_ramped (TempoPoint const&, bool yn);
	/** New speeds, note type and flags for a tempo point; its position stays. */
	void change_tempo (TempoPoint const&, Tempo const&);
	/** Moves a tempo point to the beat of a position, between its neighbours.
	 *  False when the point is the initial one, the position is unchanged or
	 *  not strictly between the neighbouring tempo points (push is not supported). */
	bool move_tempo (TempoPoint const&, timepos_t const&, bool push);
	/** Moves a meter point to the bar start nearest a position, between its
	 *  neighbouring meters. False when refused or unchanged. */
	bool move_meter (MeterPoint const&, timepos_t const&, bool push);

	/** Sets the focus tempo to `npm` while the previous tempo's start and the
	 *  next tempo's audio time stay: the previous section takes the speed
	 *  (constant) that fits. False when no speed fits. */
	bool constant_twist_tempi (TempoPoint const& prev, TempoPoint const& focus, TempoPoint const& next, double npm);
	/** As constant_twist_tempi, with ramps: the focus ramps from `npm` to the
	 *  next tempo and the previous section ramps from its start speed to the
	 *  end speed that fits. */
	bool ramped_twist_tempi (TempoPoint const& prev, TempoPoint const& focus, TempoPoint const& next, double npm);

	/** Removes tempo points before (after) a position, keeping the tempo in
	 *  force at the position; with `stop_at_music_times` not across a
	 *  bars-and-beats marker. True when something was removed. */
	bool clear_tempos_before (timepos_t const&, bool stop_at_music_times);
	bool clear_tempos_after (timepos_t const&, bool stop_at_music_times);

	/** Moves every point at or after `at` by `by` (insert time). */
	void shift (timepos_t const& at, timecnt_t const& by);
	/** Removes the points in [pos, pos + duration) (never the initial ones)
	 *  and moves later points back by the duration. True when anything changed. */
	bool remove_time (timepos_t const& pos, timecnt_t const& duration);

	/** The points in [start, end) as a cut buffer (owned by the caller). */
	TempoMapCutBuffer* copy (timepos_t const& start, timepos_t const& end) const;
	TempoMapCutBuffer* copy (superclock_t start, superclock_t end) const { return copy (timepos_t::from_superclock (start), timepos_t::from_superclock (end)); }
	/** As copy, then removes the points (moving later points back with ripple). */
	TempoMapCutBuffer* cut (timepos_t const& start, timepos_t const& end, bool ripple);
	/** Inserts a cut buffer's points at a position (moving later points by its
	 *  duration with ripple); bars-and-beats markers that it creates are named
	 *  `name` when they have no name. With `restore_after` the tempo and meter
	 *  in force at the end of the pasted range before the paste are put back
	 *  there, so that later material keeps them. */
	void paste (TempoMapCutBuffer const&, timepos_t const& position, bool ripple, std::string const& name = std::string (), bool restore_after = true);

	/** A human readable listing of the points. */
	void dump (std::ostream&) const;

	/* --- state --- */

	/** Element "TempoMap" with "Tempos", "Meters" and "MusicTimes" children. */
	XMLNode& get_state () const;
	/** Replaces the map by a saved state. A malformed state is reported on
	 *  ZELT::error, leaves the map as it was and returns -1; 0 on success. */
	int set_state (XMLNode const&, int version);

	/** Same points with the same values. */
	bool operator== (TempoMap const&) const;
	bool operator!= (TempoMap const& o) const { return !(*this == o); }

private:
	typedef std::vector<std::unique_ptr<TempoPoint>> OwnedTempos;
	typedef std::vector<std::unique_ptr<MeterPoint>> OwnedMeters;
	typedef std::vector<std::unique_ptr<MusicTimePoint>> OwnedMusicTimes;

	/* Points are owned here; tempo and meter points (not markers) are kept in
	 * quarter-note order, markers in superclock order. Index 0 of the first
	 * two lists is the initial point. */
	OwnedTempos _own_tempos;
	OwnedMeters _own_meters;
	OwnedMusicTimes _own_bartimes;

	/* derived by reset(), in time order */
	Tempos _tempos;
	Meters _meters;
	MusicTimes _bartimes;
	Points _points;

	void copy_points (TempoMap const&);
	void reset ();

	TempoPoint* own_tempo (TempoPoint const&) const;
	MeterPoint* own_meter (MeterPoint const&) const;
	MusicTimePoint* own_bartime (MusicTimePoint const&) const;

	size_t tempo_index_at_superclock (superclock_t) const;
	size_t tempo_index_at_quarters (Beats const&) const;
	size_t meter_index_at_quarters (Beats const&) const;
	size_t meter_index_at_bbt (BBT_Argument const&) const;
	size_t segment_start_for (superclock_t) const;

	Beats quarters_for_position (timepos_t const&) const;
	TempoPoint& add_tempo_at_quarters (Tempo const&, Beats const&);
	MeterPoint& add_meter_at_quarters (Meter const&, Beats const&);
	void set_section_end_tempo (TempoPoint&, superclock_t end_scpnt);
	bool twist (TempoPoint const& prev, TempoPoint const& focus, TempoPoint const& next, double npm, bool ramped);
	void remove_range (superclock_t start, superclock_t end, Beats const& qstart, Beats const& qend, bool ripple);
	bool parse_state (XMLNode const&, int version, std::string& error);
};

/** Owner of a local tempo map (a clip editor's own map). While a TempoMapScope
 *  of the owner is open, the owner's map is the thread's current map; the
 *  previous map comes back when the outermost scope closes. Scopes nest by
 *  counting. Without a local map, scopes change nothing. */
class ScopedTempoMapOwner {
public:
	ScopedTempoMapOwner () : _depth (0) {}
	virtual ~ScopedTempoMapOwner () {}

	/** Makes `map` the owner's local map (and the current map at once when
	 *  a scope is open). */
	void start_local_tempo_map (TempoMap::SharedPtr map);
	/** Drops the local map (putting back the thread's previous map when a
	 *  scope is open). */
	void end_local_tempo_map ();

	TempoMap::SharedPtr local_tempo_map () const { return _local_tempo_map; }
	uint64_t depth () const { return _depth; }

	/** The name of the scope's owner (for diagnostics). */
	virtual std::string scope_name () const { return std::string (); }

private:
	friend class TempoMapScope;
	void in () const;
	void out () const;

	TempoMap::SharedPtr _local_tempo_map;
	mutable uint64_t _depth;
	mutable ThreadMapPointer _saved;
	mutable bool _swapped = false;
};

/** Opens a scope of a ScopedTempoMapOwner for its lifetime. */
class TempoMapScope {
public:
	explicit TempoMapScope (ScopedTempoMapOwner const& o) : _owner (o) { _owner.in (); }
	~TempoMapScope () { _owner.out (); }
	TempoMapScope (TempoMapScope const&) = delete;
	TempoMapScope& operator= (TempoMapScope const&) = delete;

private:
	ScopedTempoMapOwner const& _owner;
};

std::ostream& operator<< (std::ostream&, Tempo const&);
std::ostream& operator<< (std::ostream&, Meter const&);
std::ostream& operator<< (std::ostream&, Point const&);
std::ostream& operator<< (std::ostream&, TempoPoint const&);
std::ostream& operator<< (std::ostream&, MeterPoint const&);
std::ostream& operator<< (std::ostream&, MusicTimePoint const&);

} // namespace Temporal

#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "noktal/parameter.h"
#include "noktal/parameter_descriptor.h"
#include "temporal/domain_provider.h"
#include "temporal/timeline.h"
#include "zelt/signals.h"

class XMLNode;

namespace Noktal {

class Curve;

/** One point of a control list: a time and a value. */
struct ControlEvent {
	ControlEvent(const Temporal::timepos_t& w, double v) : when(w), value(v) {}

	Temporal::timepos_t when;
	double value;
	/** Cubic coefficients of the segment that starts here (Curved style only;
	 *  maintained by the list). */
	double coeff[3] = {0.0, 0.0, 0.0};
};

/** A time-ordered list of (time, value) points describing how a parameter
 *  changes over time, evaluated by interpolation between the points.
 *
 *  Threads. The list has one reader/writer lock (lock()).
 *  - Audio thread: rt_safe_eval() and rt_safe_earliest_event() only try the
 *    read lock and never block or allocate; when the lock is busy they say so
 *    (the caller keeps its previous value for this cycle).
 *  - Editors (GUI, automation recording): every editing operation takes the
 *    write lock itself and announces the change on Dirty (unless frozen). Code
 *    that walks events() or iterates must hold the read lock
 *    (`std::shared_lock<std::shared_mutex> lm (list.lock ());`) and may then use
 *    unlocked_eval().
 *  - Iterators (into events()) stay valid until their own event is erased.
 *
 *  Times are positions in the list's time domain (audio or beat time); a
 *  position of the other domain given to an operation is converted through
 *  the tempo map first. Values are kept inside the descriptor's range.
 *
 *  Several points may share a time (a vertical step); evaluation at that time
 *  gives the value of the last of them.
 */
class ControlList
{
public:
	typedef std::list<ControlEvent*> EventList;
	typedef EventList::iterator iterator;
	typedef EventList::reverse_iterator reverse_iterator;
	typedef EventList::const_iterator const_iterator;
	typedef EventList::const_reverse_iterator const_reverse_iterator;

	/** How values between points are found. The numbers are stored in
	 *  session files. */
	enum InterpolationStyle {
		Discrete = 0,    ///< the value of the point at or before the time (steps)
		Linear = 1,      ///< straight lines
		Curved = 2,      ///< smooth monotone cubic through the points
		Logarithmic = 3, ///< straight lines on a logarithmic value scale (positive ranges)
		Exponential = 4  ///< straight lines in decibels (gain-like ranges from 0); 0 is reached exactly
	};

	/** A point to insert, for editor_add_ordered() and drawn lines. */
	struct OrderedPoint {
		OrderedPoint() : value(0.0) {}
		OrderedPoint(const Temporal::timepos_t& w, double v) : when(w), value(v) {}
		Temporal::timepos_t when;
		double value;
	};
	typedef std::vector<OrderedPoint> OrderedPoints;

	ControlList(const Parameter& param, const ParameterDescriptor& desc, Temporal::TimeDomain domain);
	/** As above, in the current domain of @p tdp (the list keeps its own
	 *  domain afterwards; set_time_domain() changes it). */
	ControlList(const Parameter& param, const ParameterDescriptor& desc, const Temporal::TimeDomainProvider& tdp)
	    : ControlList(param, desc, tdp.time_domain())
	{
	}
	/** A copy of @p other's points, parameter, descriptor, domain and styles. */
	ControlList(const ControlList& other);
	virtual ~ControlList();

	/** Replaces the points (and styles) with a copy of @p other's; the
	 *  parameter and descriptor stay. Announced on Dirty. */
	ControlList& operator=(const ControlList& other);
	/** Same points (times and values). */
	bool operator==(const ControlList& other) const;
	bool operator!=(const ControlList& other) const { return !(*this == other); }

	/** A new, empty list of the same kind (subclasses return their own type). */
	virtual std::shared_ptr<ControlList> create(const Parameter& param, const ParameterDescriptor& desc, Temporal::TimeDomain domain) const;

	const Parameter& parameter() const { return _parameter; }
	void set_parameter(const Parameter& p) { _parameter = p; }
	const ParameterDescriptor& descriptor() const { return _desc; }
	/** New value range and law; existing values are clamped into it. */
	void set_descriptor(const ParameterDescriptor& d);

	Temporal::TimeDomain time_domain() const { return _time_domain; }
	/** Converts every point to @p domain (through the tempo map). */
	void set_time_domain(Temporal::TimeDomain domain);

	/* Reading. Hold the read lock while using the results. */
	std::shared_mutex& lock() const { return _lock; }
	/** Counts the edits of the points (read with the read lock held): a
	 *  reader that kept an iterator while it let go of the lock finds it out
	 *  of date when the count moved. */
	uint64_t edit_count() const { return _edit_count.load(std::memory_order_acquire); }
	const EventList& events() const { return _events; }
	EventList::size_type size() const { return _events.size(); }
	bool empty() const { return _events.empty(); }
	iterator begin() { return _events.begin(); }
	iterator end() { return _events.end(); }
	const_iterator begin() const { return _events.begin(); }
	const_iterator end() const { return _events.end(); }
	reverse_iterator rbegin() { return _events.rbegin(); }
	reverse_iterator rend() { return _events.rend(); }
	const_reverse_iterator rbegin() const { return _events.rbegin(); }
	const_reverse_iterator rend() const { return _events.rend(); }
	ControlEvent* front() { return _events.empty() ? nullptr : _events.front(); }
	ControlEvent* back() { return _events.empty() ? nullptr : _events.back(); }
	const ControlEvent* front() const { return _events.empty() ? nullptr : _events.front(); }
	const ControlEvent* back() const { return _events.empty() ? nullptr : _events.back(); }

	/** The value at @p when (takes the read lock). An empty list gives the
	 *  descriptor's normal value. */
	double eval(const Temporal::timepos_t& when) const;
	/** As eval(), for callers that hold the lock already. */
	double unlocked_eval(const Temporal::timepos_t& when) const;
	/** Audio-thread evaluation: never blocks, never allocates. @p ok is false
	 *  (and 0 returned) when an editor holds the lock right now. */
	double rt_safe_eval(const Temporal::timepos_t& when, bool& ok) const;
	/** Audio-thread search for the first point at or after @p start (strictly
	 *  after when @p inclusive is false) and before @p end: its time and value
	 *  go to @p x and @p y. False when there is none or the lock is busy. */
	bool rt_safe_earliest_event(const Temporal::timepos_t& start, const Temporal::timepos_t& end, Temporal::timepos_t& x, double& y, bool inclusive = true) const;

	/** True when a point lies exactly at @p when (takes the read lock). */
	bool has_event_at(const Temporal::timepos_t& when) const;
	/** First and last point times; false for an empty list. */
	bool extent(Temporal::timepos_t& first, Temporal::timepos_t& last) const;

	/* Editing. Each takes the write lock and announces the change on Dirty
	 * (after releasing the lock), or once at thaw() while frozen. */

	/** Removes every point. */
	void clear();

	/** Call after changing points' times or values in place through
	 *  iterators (keeping their order): refreshes what the list derives
	 *  from its points and announces the change. Takes the write lock. */
	void points_changed();

	/** Adds a point for automation recording and programmatic building.
	 *  Values are clamped into the range. A point already at @p when takes the
	 *  new value. On an empty list, @p with_initial also adds a point at zero
	 *  with the same value (so the line is flat before the first point).
	 *  @p with_guards keeps the shape of the old line around a point added
	 *  between two others (guard points one guard interval before and after,
	 *  holding the old values); a point added before the first or after the
	 *  last gets none, so building a list point by point adds nothing else. During a write pass, points between the
	 *  previous written point and @p when are replaced (see start_write_pass()). */
	void add(const Temporal::timepos_t& when, double value, bool with_guards = true, bool with_initial = true);

	/** Adds one point for an editor (a click on a line). Refused (false) when
	 *  a point lies exactly at @p when already, when @p when is negative or
	 *  @p value is not a number. An empty list also gets a point at zero with
	 *  the same value. With @p with_guard, guard points hold the old line's
	 *  values one guard interval before and after the new point. */
	bool editor_add(const Temporal::timepos_t& when, double value, bool with_guard);

	/** Merges a drawn line: the points between the first and the last of
	 *  @p points are replaced by @p points (sorted by time here). With
	 *  @p with_guard, guard points just outside that range hold the old
	 *  line's values, so the line outside is unchanged. False when nothing
	 *  was added (no valid point). */
	bool editor_add_ordered(const OrderedPoints& points, bool with_guard);

	/** Appends a point without guard or initial points, for building a list
	 *  in time order (a point out of order is still put in its place). */
	void fast_simple_add(const Temporal::timepos_t& when, double value);

	/** Removes the point at @p i. */
	void erase(iterator i);
	/** Removes the points [@p start, @p end). */
	void erase(iterator start, iterator end);
	/** Removes the first point with exactly this time and value; false when there is none. */
	bool erase(const Temporal::timepos_t& when, double value);
	/** Removes every point with start <= time <= end; true when any was removed. */
	bool erase_range(const Temporal::timepos_t& start, const Temporal::timepos_t& end);

	/** Moves the point at @p i to @p when (kept in time order) with @p value (clamped). */
	void modify(iterator i, const Temporal::timepos_t& when, double value);

	/** Removes points that add little to the line's shape: a point goes when
	 *  the triangle it forms with its kept neighbours is smaller than
	 *  @p thinning_factor / 1000 in (milliseconds x fraction of the value
	 *  range) -- beat time counts 1920 ticks as 500 ms; the range is taken
	 *  on a logarithmic scale for Logarithmic lists and in decibels (down to
	 *  -100 dB) for Exponential ones. The first and last
	 *  points, steps (points sharing a time) and every point of a Discrete
	 *  list stay. A factor of 0 or less does nothing. */
	void thin(double thinning_factor);

	/** Moves every point at or after @p before by @p distance (later when
	 *  positive); points pushed below zero are dropped. With a negative
	 *  distance, points in [before - |distance|, before) are removed first. */
	void shift(const Temporal::timepos_t& before, const Temporal::timecnt_t& distance);
	/** Scales every point's time by @p factor (> 0). */
	void x_scale(Temporal::ratio_t const& factor);
	/** Replaces each value v by f(v) (clamped). */
	void y_transform(const std::function<double(double)>& f);

	/** Removes the points after @p last and ends the list there with the
	 *  value it had at @p last. */
	void truncate_end(const Temporal::timepos_t& last);
	/** Makes the list @p overall_length long by dropping points from its
	 *  start (the value at the new start is kept as a point at zero) or, when
	 *  it is shorter, by moving every point later. */
	void truncate_start(const Temporal::timecnt_t& overall_length);
	/** Adds a point at @p end with the last value when the list ends earlier; false when nothing changed. */
	bool extend_to(const Temporal::timepos_t& end);

	/** A new list with the points between @p start and @p end (ends
	 *  included), times made relative to @p start, and points at 0 and at
	 *  end - start with the line's values there when no point lies exactly on
	 *  them. Null when the list is empty or end <= start. */
	std::shared_ptr<ControlList> copy(const Temporal::timepos_t& start, const Temporal::timepos_t& end);
	/** As copy(), and removes those points; points at @p start and @p end
	 *  holding the old values keep the line outside the range as it was. */
	std::shared_ptr<ControlList> cut(const Temporal::timepos_t& start, const Temporal::timepos_t& end);
	/** As cut(), without returning the points. */
	void clear(const Temporal::timepos_t& start, const Temporal::timepos_t& end);
	/** Puts @p alist's points at @p position onwards, replacing the points
	 *  of that range; guard points keep the line outside the range. Values
	 *  are @p alist's own model values: when the two lists have different
	 *  ranges they are mapped across proportionally (on the lists' own
	 *  linear or logarithmic scale). False when @p alist is empty. */
	bool paste(const ControlList& alist, const Temporal::timepos_t& position);

	/* Write passes: recording automation while the transport rolls. */

	/** Begins a pass at @p when: from now on add() overwrites, and a guard
	 *  point just before @p when keeps the old line before it
	 *  (= set_in_write_pass(true, true, when)). */
	void start_write_pass(const Temporal::timepos_t& when);
	/** Starts (or stops, without the closing guard of write_pass_finished())
	 *  overwriting. With @p yn and @p add_point, a guard point one guard
	 *  interval before @p when keeps the old line before it. */
	void set_in_write_pass(bool yn, bool add_point = false, const Temporal::timepos_t& when = Temporal::timepos_t());
	/** Ends the pass at @p when: a guard point after the last written point
	 *  lets the old line resume where it goes on after the pass, and the
	 *  written part is thinned by @p thinning_factor (0: no thinning). With
	 *  @p back_to_old_line (a touch let go) the line always returns to its old
	 *  course after the last written point: the old line's value there, or,
	 *  when the line was empty before the pass, the first value the pass
	 *  wrote. */
	void write_pass_finished(const Temporal::timepos_t& when, double thinning_factor = 0.0, bool back_to_old_line = false);
	bool in_write_pass() const { return _in_write_pass; }
	bool writing() const { return _in_write_pass; }

	/* Interpolation. */
	InterpolationStyle interpolation() const { return _interpolation; }
	virtual InterpolationStyle default_interpolation() const { return _default_interpolation; }
	/** Changes the style; false when it is already in force or not usable
	 *  for this range (see interpolation_ok()). Announced on InterpolationChanged. */
	virtual bool set_interpolation(InterpolationStyle s);
	/** Toggles allow only Discrete; Logarithmic needs a range above zero;
	 *  Exponential a range that is not negative. */
	bool interpolation_ok(InterpolationStyle s) const;
	static const char* interpolation_name(InterpolationStyle s);

	/* Batched edits: announcements wait until the last thaw(). freeze()
	 * takes no lock (it may be called while holding the read lock); thaw()
	 * takes the write lock when it ends the last freeze. */
	virtual void freeze();
	virtual void thaw();
	bool frozen() const { return _frozen > 0; }

	/** The curve view of the list (vector rendering). */
	Curve& curve() { return *_curve; }
	const Curve& curve() const { return *_curve; }

	/* State. The points are written as the content of an "events" node, one
	 * "time value" pair a line (times in the time library's text form). */

	/** A new node "events" with the points (the caller owns it). */
	XMLNode& serialize_events() const;
	/** Replaces the points with those of an "events" node. On malformed text
	 *  nothing changes, the reason goes to @p error (and the error channel)
	 *  and the result is false. */
	bool set_events_from_xml(const XMLNode& node, std::string& error);

	/** A new node "ControlList" with the styles, the domain and an "events"
	 *  child (the caller owns it). */
	virtual XMLNode& get_state() const;
	/** Restores get_state()'s node. Malformed state changes nothing and
	 *  returns -1 (the reason on the error channel and in last_error()). */
	virtual int set_state(const XMLNode& node, int version);
	const std::string& last_error() const { return _last_error; }

	/** The list's change (no arguments); emitted in the editing thread. */
	ZELT::Signal<void()> Dirty;
	ZELT::Signal<void(InterpolationStyle)> InterpolationChanged;

	/** Distance used for guard points around @p when (64 samples' worth). */
	static Temporal::timecnt_t guard_distance(const Temporal::timepos_t& when);

	void dump(std::ostream& o) const;

protected:
	/** Called (without the lock) after a change, unless frozen. Emits Dirty. */
	virtual void maybe_signal_changed();
	/** Marks derived data (search index, curve) stale; call with the write lock held. */
	void mark_dirty();
	/** Sets the natural style of this kind of list (ignored when it does not suit the range). */
	void set_default_interpolation(InterpolationStyle s)
	{
		if (interpolation_ok(s)) {
			_default_interpolation = s;
		}
	}

	/* Unlocked helpers for subclasses (write lock held). */
	void unlocked_add(const Temporal::timepos_t& when, double value, bool with_guards, bool with_initial);
	iterator unlocked_insert(const Temporal::timepos_t& when, double value);
	void unlocked_clear();

	Temporal::timepos_t to_domain(const Temporal::timepos_t& t) const;

	Parameter _parameter;
	ParameterDescriptor _desc;
	Temporal::TimeDomain _time_domain;
	EventList _events;
	mutable std::shared_mutex _lock;
	std::atomic<int> _frozen{0};
	std::atomic<uint64_t> _edit_count{0};
	std::atomic<bool> _changed_when_frozen{false};
	InterpolationStyle _interpolation;
	InterpolationStyle _default_interpolation;
	std::string _last_error;

private:
	friend class Curve;

	void rebuild_index();
	const ControlEvent* const* index_lower_bound(int64_t val) const;
	double interpolate(const ControlEvent* a, const ControlEvent* b, double x) const;
	double unlocked_eval_same_domain(const Temporal::timepos_t& when) const;
	iterator lower_bound(const Temporal::timepos_t& when);
	iterator upper_bound(const Temporal::timepos_t& when);
	void copy_events(const ControlList& other);
	void solve_curve();
	void unlocked_erase_range(const Temporal::timepos_t& start, const Temporal::timepos_t& end);
	double map_value_from(const ControlList& other, double v) const;
	bool thin_range(const Temporal::timepos_t& start, const Temporal::timepos_t& end, double thinning_factor);
	double old_line_value(int64_t t) const;
	Temporal::timepos_t position_of(int64_t val) const;
	int64_t distance_in_domain(const Temporal::timecnt_t& d) const;

	/* Search index: the events in order, rebuilt when the list changes
	 * (while not frozen). While stale, lookups walk the list. */
	std::vector<const ControlEvent*> _index;
	bool _index_valid = false;
	bool _curve_valid = false;

	/* write pass */
	bool _in_write_pass = false;
	bool _have_last_written = false;
	Temporal::timepos_t _last_written;
	Temporal::timepos_t _first_written;
	double _first_written_value = 0.0; ///< the first value the pass wrote
	std::vector<std::pair<int64_t, double>> _write_old; ///< the line before the pass

	std::unique_ptr<Curve> _curve;
};

} // namespace Noktal

/*
 * Stores a parameter's automation as time-ordered points owned by the list, and evaluates the line
 * between them. Editing methods convert times to the list's domain, change _events under the write
 * lock, normally call mark_dirty() there, and emit Dirty only after unlocking. mark_dirty()
 * rebuilds the flat _index used for searching and then the Curved tangents, or leaves both stale
 * until the last thaw(). Recording goes from start_write_pass() through the adds to
 * write_pass_finished(), which joins the new stretch to a snapshot of the old line.
 */
#include "noktal/control_list.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <sstream>

#include "noktal/curve.h"
#include "zelt/compose.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

using Temporal::timecnt_t;
using Temporal::timepos_t;

namespace Noktal {

typedef std::unique_lock<std::shared_mutex> WriteLock;
typedef std::shared_lock<std::shared_mutex> ReadLock;

namespace {

/* Floor of the decibel scale used by Exponential interpolation, relative to
 * the top of the range (-100 dB). */
const double exp_floor_ratio = 1e-5;

// A toggle must step, and a logarithmic law works with ratios, so it needs both bounds above zero.
// A logarithmic range that starts at 0 therefore falls through to Linear.
ControlList::InterpolationStyle
natural_interpolation(const ParameterDescriptor& d)
{
	if (d.toggled) {
		return ControlList::Discrete;
	}
	if (d.logarithmic && d.lower > 0.0f && d.upper > 0.0f) {
		return ControlList::Logarithmic;
	}
	return ControlList::Linear;
}

} // namespace

/* ------------------------------------------------------------------ */

ControlList::ControlList(const Parameter& param, const ParameterDescriptor& desc, Temporal::TimeDomain domain)
    : _parameter(param)
    , _desc(desc)
    , _time_domain(domain)
    , _interpolation(natural_interpolation(desc))
    , _default_interpolation(natural_interpolation(desc))
    , _last_written(domain)
    , _curve(new Curve(*this))
{
	// Marks the still empty index as valid, so that fast_simple_add() can extend it from the first
	// point on.
	rebuild_index();
}

// The copy gets points and a Curve of its own. A freeze or a write pass running on the source is
// not carried over.
ControlList::ControlList(const ControlList& other)
    : _parameter(other._parameter)
    , _desc(other._desc)
    , _time_domain(other._time_domain)
    , _interpolation(other._interpolation)
    , _default_interpolation(other._default_interpolation)
    , _last_written(other._time_domain)
    , _curve(new Curve(*this))
{
	ReadLock lm(other._lock);
	copy_events(other);
	// The index comes first, because solve_curve() reads the points through it.
	rebuild_index();
	solve_curve();
}

ControlList::~ControlList()
{
	for (ControlEvent* e : _events) {
		delete e;
	}
}

std::shared_ptr<ControlList>
ControlList::create(const Parameter& param, const ParameterDescriptor& desc, Temporal::TimeDomain domain) const
{
	return std::make_shared<ControlList>(param, desc, domain);
}

// Replaces the points with new ones in this list's time domain. Values are not clamped here: the
// copy constructor shares the source's range, and operator= clamps afterwards. The caller holds
// the locks and must rebuild the index.
void
ControlList::copy_events(const ControlList& other)
{
	for (ControlEvent* e : _events) {
		delete e;
	}
	_events.clear();
	for (const ControlEvent* e : other._events) {
		_events.push_back(new ControlEvent(to_domain(e->when), e->value));
	}
}

ControlList&
ControlList::operator=(const ControlList& other)
{
	// Without this test one thread would lock the same mutex twice, which std::shared_mutex does
	// not allow.
	if (this == &other) {
		return *this;
	}
	{
		/* lock in address order to avoid lock-order inversion */
		std::shared_mutex* a = &_lock;
		std::shared_mutex* b = &other._lock;
		if (a < b) {
			a->lock();
			b->lock_shared();
		} else {
			b->lock_shared();
			a->lock();
		}
		copy_events(other);
		// Parameter, range and time domain stay as they are, so the other list's style is taken
		// only if it suits this range. A Logarithmic source assigned to a list that starts at 0
		// leaves the default style here.
		_interpolation = interpolation_ok(other._interpolation) ? other._interpolation : _default_interpolation;
		for (ControlEvent* e : _events) {
			e->value = _desc.clamp(e->value);
		}
		mark_dirty();
		b->unlock_shared();
		a->unlock();
	}
	maybe_signal_changed();
	return *this;
}

// Only the times and values of the points count; parameter, range and style are not compared. The
// locks are deferred so that they can be taken in address order, as in operator=, and still be
// released on each return.
bool
ControlList::operator==(const ControlList& other) const
{
	if (this == &other) {
		return true;
	}
	ReadLock l1(_lock, std::defer_lock);
	ReadLock l2(other._lock, std::defer_lock);
	if (&_lock < &other._lock) {
		l1.lock();
		l2.lock();
	} else {
		l2.lock();
		l1.lock();
	}
	if (_events.size() != other._events.size()) {
		return false;
	}
	for (auto a = _events.begin(), b = other._events.begin(); a != _events.end(); ++a, ++b) {
		if ((*a)->when != (*b)->when || (*a)->value != (*b)->value) {
			return false;
		}
	}
	return true;
}

void
ControlList::set_descriptor(const ParameterDescriptor& d)
{
	{
		WriteLock lm(_lock);
		_desc = d;
		// The default style is checked first, because the current style may fall back to it. If
		// the new range starts at 0 and is not a toggle, a Logarithmic list becomes Linear in
		// both.
		if (!interpolation_ok(_default_interpolation)) {
			_default_interpolation = natural_interpolation(d);
		}
		if (!interpolation_ok(_interpolation)) {
			_interpolation = _default_interpolation;
		}
		for (ControlEvent* e : _events) {
			e->value = _desc.clamp(e->value);
		}
		mark_dirty();
	}
	maybe_signal_changed();
}

// Much of the code compares the bare numbers from val(), which are ticks in beat time and
// superclocks in audio time. A time from outside has to pass through here before such a
// comparison.
timepos_t
ControlList::to_domain(const timepos_t& t) const
{
	if (t.time_domain() == _time_domain) {
		return t;
	}
	timepos_t c(t);
	c.set_time_domain(_time_domain);
	return c;
}

void
ControlList::set_time_domain(Temporal::TimeDomain domain)
{
	{
		WriteLock lm(_lock);
		if (domain == _time_domain) {
			return;
		}
		_time_domain = domain;
		for (ControlEvent* e : _events) {
			e->when.set_time_domain(domain);
		}
		/* conversion keeps the order, but rounding may make neighbours equal: that is allowed */
		mark_dirty();
	}
	maybe_signal_changed();
}

/* ------------------------------------------------------------------ */
/* change tracking */

void
ControlList::mark_dirty()
{
	// Called with the write lock held, once the points have changed. The count rises while frozen
	// too.
	_edit_count.fetch_add(1, std::memory_order_release);
	// While these are false, evaluation walks the list instead of searching the index, and Curved
	// segments are drawn as straight lines.
	_index_valid = false;
	_curve_valid = false;
	if (_frozen) {
		_changed_when_frozen = true;
		return;
	}
	rebuild_index();
	solve_curve();
}

// Gathers the points' addresses in one block of memory, so that evaluation can use a binary
// search, which a linked list does not offer. The addresses are valid only until a point is
// deleted.
void
ControlList::rebuild_index()
{
	_index.clear();
	_index.reserve(_events.size());
	for (const ControlEvent* e : _events) {
		_index.push_back(e);
	}
	_index_valid = true;
}

// To be called without the lock: a handler that evaluates the list would otherwise wait for a lock
// its own thread holds. While frozen the change is only noted, and thaw() sends one Dirty for all
// the edits.
void
ControlList::maybe_signal_changed()
{
	if (_frozen) {
		_changed_when_frozen = true;
		return;
	}
	Dirty();
}

// Freezes nest. After two calls, the first thaw() only lowers the count to 1; the second rebuilds
// and signals.
void
ControlList::freeze()
{
	++_frozen;
}

void
ControlList::thaw()
{
	// A thaw() without a freeze() must not take the count below 0. When the exchange fails, f
	// receives the current count, so the loop tests it for 0 again before the next try.
	int f = _frozen.load();
	do {
		if (f == 0) {
			return;
		}
	} while (!_frozen.compare_exchange_weak(f, f - 1));
	if (f - 1 > 0) {
		return;
	}
	bool changed = false;
	{
		WriteLock lm(_lock);
		if (!_index_valid) {
			rebuild_index();
		}
		if (!_curve_valid) {
			solve_curve();
		}
		changed = _changed_when_frozen;
		_changed_when_frozen = false;
	}
	// If another freeze() has come in since, maybe_signal_changed() sets the flag again and the
	// signal waits for that freeze to end.
	if (changed) {
		maybe_signal_changed();
	}
}

/* ------------------------------------------------------------------ */
/* interpolation */

bool
ControlList::interpolation_ok(InterpolationStyle s) const
{
	// Logarithmic divides one value by another, so the lower bound must be above 0. Exponential
	// may start at 0, because interpolate() lifts values to a floor first. A range of 0 to 2 thus
	// allows Exponential but not Logarithmic.
	switch (s) {
	case Discrete:
		return true;
	case Linear:
	case Curved:
		return !_desc.toggled;
	case Logarithmic:
		return !_desc.toggled && _desc.lower > 0.0f && _desc.upper > 0.0f;
	case Exponential:
		return !_desc.toggled && _desc.lower >= 0.0f && _desc.upper > 0.0f;
	}
	return false;
}

// False means that nothing changed, either because the style was already set or because it does
// not suit the range. The points stay as they are and the index remains usable, so only the curve
// is solved again.
bool
ControlList::set_interpolation(InterpolationStyle s)
{
	{
		WriteLock lm(_lock);
		if (s == _interpolation || !interpolation_ok(s)) {
			return false;
		}
		_interpolation = s;
		_curve_valid = false;
		if (!_frozen) {
			solve_curve();
		}
	}
	// Sent at once even while frozen, whereas Dirty is held back until thaw().
	InterpolationChanged(s);
	maybe_signal_changed();
	return true;
}

const char*
ControlList::interpolation_name(InterpolationStyle s)
{
	switch (s) {
	case Discrete:
		return "Discrete";
	case Linear:
		return "Linear";
	case Curved:
		return "Curved";
	case Logarithmic:
		return "Logarithmic";
	case Exponential:
		return "Exponential";
	}
	return "Unknown";
}

void
ControlList::solve_curve()
{
	// The other styles do not use the coefficients, so there is nothing to work out for them.
	if (_interpolation != Curved) {
		_curve_valid = true;
		return;
	}
	/* Monotone cubic (Fritsch-Carlson): no overshoot, so the curve stays
	 * inside the range of its points. Tangents are kept per segment in
	 * normalised segment units (slope x segment length). */
	const size_t n = _index.size();
	if (n < 2) {
		_curve_valid = true;
		return;
	}
	std::vector<double> x(n), y(n), d(n - 1), m(n);
	for (size_t i = 0; i < n; ++i) {
		x[i] = (double)_index[i]->when.val();
		y[i] = _index[i]->value;
	}
	// Slope of each segment. Two points at the same time form a step with no width, and its slope
	// is set to 0 to avoid dividing by zero.
	for (size_t i = 0; i + 1 < n; ++i) {
		const double h = x[i + 1] - x[i];
		d[i] = h > 0 ? (y[i + 1] - y[i]) / h : 0.0;
	}
	// An end point has one neighbour and takes that segment's slope. With just two points both
	// tangents equal the only slope, which gives a straight line.
	m[0] = d[0];
	m[n - 1] = d[n - 2];
	for (size_t i = 1; i + 1 < n; ++i) {
		// A peak, a valley, a flat side or a step gets a level tangent, so the curve turns at the
		// point and not beyond it. Slopes 2 and -1 give 0; slopes 2 and 4 give 3.
		if (x[i] == x[i - 1] || x[i] == x[i + 1] || d[i - 1] * d[i] <= 0.0) {
			m[i] = 0.0;
		} else {
			m[i] = (d[i - 1] + d[i]) * 0.5;
		}
	}
	for (size_t i = 0; i + 1 < n; ++i) {
		// A flat segment needs level tangents at both ends to stay flat. Leaving here also keeps
		// the divisions below away from zero.
		if (d[i] == 0.0) {
			m[i] = 0.0;
			m[i + 1] = (i + 2 < n) ? m[i + 1] : 0.0;
			if (x[i + 1] > x[i]) {
				m[i + 1] = 0.0;
			}
			continue;
		}
		const double a = m[i] / d[i];
		const double b = m[i + 1] / d[i];
		const double s = a * a + b * b;
		// Limits the two tangents to a circle of radius 3 around the segment's slope. A segment of
		// slope 1 between two of slope 5 has tangents 3 and 3, so s = 18, tau is about 0.707 and
		// both shrink to about 2.12.
		if (s > 9.0) {
			const double tau = 3.0 / std::sqrt(s);
			m[i] = tau * a * d[i];
			m[i + 1] = tau * b * d[i];
		}
	}
	for (size_t i = 0; i + 1 < n; ++i) {
		// The index hands out const pointers, but the points belong to this list and were created
		// non-const. A segment's two tangents are kept in its left point; the last point starts no
		// segment, so its coefficients are not read.
		ControlEvent* e = const_cast<ControlEvent*>(_index[i]);
		const double h = x[i + 1] - x[i];
		e->coeff[0] = m[i] * h;
		e->coeff[1] = m[i + 1] * h;
		e->coeff[2] = 0.0;
	}
	_curve_valid = true;
}

double
ControlList::interpolate(const ControlEvent* a, const ControlEvent* b, double x) const
{
	const double x0 = (double)a->when.val();
	const double x1 = (double)b->when.val();
	// Points at the same time have no length to divide by; the later one gives the value.
	if (x1 <= x0) {
		return b->value;
	}
	const double f = (x - x0) / (x1 - x0);
	const double y0 = a->value;
	const double y1 = b->value;

	switch (_interpolation) {
	case Discrete:
		return y0;
	case Linear:
		break;
	case Curved:
		if (_curve_valid) {
			// Cubic Hermite form, with f running from 0 to 1 along the segment. With y0 = 0, y1 =
			// 10 and level tangents, f = 0.25 gives 1.5625, where a straight line gives 2.5. The
			// bounds in the return keep rounding from leaving the two end values.
			const double f2 = f * f;
			const double f3 = f2 * f;
			const double v = (2 * f3 - 3 * f2 + 1) * y0 + (f3 - 2 * f2 + f) * a->coeff[0] + (-2 * f3 + 3 * f2) * y1 + (f3 - f2) * a->coeff[1];
			return std::max(std::min(y0, y1), std::min(std::max(y0, y1), v));
		}
		break;
	case Logarithmic:
		// Equal times give equal ratios: halfway from 100 to 10000 lies 1000. Values of 0 or below
		// have no such ratio and take the straight line at the end.
		if (y0 > 0.0 && y1 > 0.0) {
			return y0 * std::pow(y1 / y0, f);
		}
		break;
	case Exponential: {
		// With an upper bound of 2 the floor is 0.00002. A fade from 2 to 0 runs down towards that
		// floor, passing about 0.0063 halfway, and gives the true 0 only at the end point, where
		// y1 itself is returned.
		const double floor = std::max((double)_desc.upper, 1e-12) * exp_floor_ratio;
		if (f <= 0.0) {
			return y0;
		}
		if (f >= 1.0) {
			return y1;
		}
		const double a0 = std::max(y0, floor);
		const double a1 = std::max(y1, floor);
		return a0 * std::pow(a1 / a0, f);
	}
	}
	return y0 + f * (y1 - y0);
}

/* ------------------------------------------------------------------ */
/* evaluation */

const ControlEvent* const*
ControlList::index_lower_bound(int64_t val) const
{
	// Needs a valid index. Gives one past the last entry when no point lies at or after val.
	return std::lower_bound(_index.data(), _index.data() + _index.size(), val,
	                        [](const ControlEvent* e, int64_t v) { return e->when.val() < v; });
}

// The caller holds the lock and has already converted the time. The line is flat before the first
// point and after the last, and an empty list gives the parameter's normal value.
double
ControlList::unlocked_eval_same_domain(const timepos_t& when) const
{
	const size_t n = _events.size();
	if (n == 0) {
		return _desc.normal;
	}
	if (n == 1) {
		return _events.front()->value;
	}
	const int64_t t = when.val();

	if (_index_valid) {
		const ControlEvent* const* first = _index.data();
		const ControlEvent* const* last = first + _index.size();
		if (t < (*first)->when.val()) {
			return (*first)->value;
		}
		// This test and the one before it leave only times that have a point on each side, so *ub
		// and ub[-1] below both exist.
		if (t >= last[-1]->when.val()) {
			return last[-1]->value;
		}
		/* first point after t */
		const ControlEvent* const* ub = std::upper_bound(first, last, t, [](int64_t v, const ControlEvent* e) { return v < e->when.val(); });
		const ControlEvent* b = *ub;
		const ControlEvent* a = ub[-1];
		// Of several points at one time the last one counts: with (5, 1) and (5, 3) the value at 5
		// is 3. The walk below gives the same answer.
		if (a->when.val() == t) {
			return a->value;
		}
		return interpolate(a, b, (double)t);
	}

	/* the index is stale (frozen edits): walk the list */
	const ControlEvent* prev = nullptr;
	for (const ControlEvent* e : _events) {
		if (e->when.val() > t) {
			if (!prev) {
				return e->value;
			}
			if (prev->when.val() == t) {
				return prev->value;
			}
			return interpolate(prev, e, (double)t);
		}
		prev = e;
	}
	// Not null, because at least two points are present here.
	return prev->value;
}

double
ControlList::unlocked_eval(const timepos_t& when) const
{
	return unlocked_eval_same_domain(to_domain(when));
}

double
ControlList::eval(const timepos_t& when) const
{
	ReadLock lm(_lock);
	return unlocked_eval(when);
}

double
ControlList::rt_safe_eval(const timepos_t& when, bool& ok) const
{
	ReadLock lm(_lock, std::try_to_lock);
	if (!lm.owns_lock()) {
		ok = false;
		return 0.0;
	}
	ok = true;
	return unlocked_eval(when);
}

// Looks for the first point from start up to, but not including, end; inclusive decides whether a
// point exactly at start counts. With points at 10 and 20, start 10 and end 20, it finds 10 when
// inclusive and nothing otherwise. False can also mean that the lock was taken; x and y are then
// left alone.
bool
ControlList::rt_safe_earliest_event(const timepos_t& start, const timepos_t& end, timepos_t& x, double& y, bool inclusive) const
{
	ReadLock lm(_lock, std::try_to_lock);
	if (!lm.owns_lock() || _events.empty()) {
		return false;
	}
	const timepos_t s = to_domain(start);
	const timepos_t e = to_domain(end);
	const ControlEvent* found = nullptr;
	if (_index_valid) {
		const ControlEvent* const* first = _index.data();
		const ControlEvent* const* last = first + _index.size();
		const ControlEvent* const* i;
		if (inclusive) {
			i = index_lower_bound(s.val());
		} else {
			i = std::upper_bound(first, last, s.val(), [](int64_t v, const ControlEvent* ev) { return v < ev->when.val(); });
		}
		if (i != last) {
			found = *i;
		}
	} else {
		for (const ControlEvent* ev : _events) {
			if (inclusive ? ev->when.val() >= s.val() : ev->when.val() > s.val()) {
				found = ev;
				break;
			}
		}
	}
	if (!found || found->when.val() >= e.val()) {
		return false;
	}
	x = found->when;
	y = found->value;
	return true;
}

bool
ControlList::has_event_at(const timepos_t& when) const
{
	ReadLock lm(_lock);
	const int64_t t = to_domain(when).val();
	for (const ControlEvent* e : _events) {
		if (e->when.val() == t) {
			return true;
		}
		if (e->when.val() > t) {
			break;
		}
	}
	return false;
}

bool
ControlList::extent(timepos_t& first, timepos_t& last) const
{
	ReadLock lm(_lock);
	if (_events.empty()) {
		return false;
	}
	first = _events.front()->when;
	last = _events.back()->when;
	return true;
}

/* ------------------------------------------------------------------ */
/* low level editing (write lock held) */

ControlList::iterator
ControlList::lower_bound(const timepos_t& when)
{
	const int64_t t = when.val();
	return std::find_if(_events.begin(), _events.end(), [t](const ControlEvent* e) { return e->when.val() >= t; });
}

ControlList::iterator
ControlList::upper_bound(const timepos_t& when)
{
	const int64_t t = when.val();
	/* search from the back: additions are mostly at the end */
	auto r = std::find_if(_events.rbegin(), _events.rend(), [t](const ControlEvent* e) { return e->when.val() <= t; });
	// base() refers to the element after the one found, which is the place behind the points at or
	// before t, or the beginning when there are none.
	return r.base();
}

// The new point goes behind others of the same time, and so wins there in evaluation. The index
// does not know it until the caller runs mark_dirty(), which must happen before the lock is
// released.
ControlList::iterator
ControlList::unlocked_insert(const timepos_t& when, double value)
{
	_edit_count.fetch_add(1, std::memory_order_release);
	return _events.insert(upper_bound(when), new ControlEvent(when, value));
}

void
ControlList::unlocked_clear()
{
	_edit_count.fetch_add(1, std::memory_order_release);
	for (ControlEvent* e : _events) {
		delete e;
	}
	_events.clear();
}

// Both ends are included: 10 to 20 removes points at 10, 15 and 20, and equal ends remove the
// points at that one time. The index still holds the addresses of deleted points afterwards, so
// callers must evaluate the old line before this call and run mark_dirty() after it.
void
ControlList::unlocked_erase_range(const timepos_t& start, const timepos_t& end)
{
	_edit_count.fetch_add(1, std::memory_order_release);
	const int64_t s = start.val();
	const int64_t e = end.val();
	for (auto i = _events.begin(); i != _events.end();) {
		const int64_t t = (*i)->when.val();
		if (t > e) {
			break;
		}
		if (t >= s) {
			delete *i;
			i = _events.erase(i);
		} else {
			++i;
		}
	}
}

// How far from an edited point the guards stand. Guards are extra points that pin the old line, so
// that a new point bends it only close by.
timecnt_t
ControlList::guard_distance(const timepos_t& when)
{
	if (when.time_domain() == Temporal::BeatTime) {
		/* about 64 samples at 48 kHz and 120 quarter notes per minute */
		return timecnt_t::from_ticks(4, when);
	}
	return timecnt_t::from_superclock(Temporal::samples_to_superclock(64, Temporal::most_recent_engine_sample_rate()), when);
}

namespace {
// Tells callers whether a point is already close enough to do a guard's work. With a guard due at
// 96 for a new point at 100, a point at 96 or 98 makes it unnecessary, while one at 100 does not
// count.
bool
any_in(const ControlList::EventList& l, int64_t lo, int64_t hi, bool lo_inclusive, bool hi_inclusive)
{
	for (const ControlEvent* e : l) {
		const int64_t t = e->when.val();
		if ((lo_inclusive ? t >= lo : t > lo) && (hi_inclusive ? t <= hi : t < hi)) {
			return true;
		}
		if (t > hi) {
			break;
		}
	}
	return false;
}
} // namespace

// In a write pass the point overwrites the stretch just passed; otherwise it starts an empty list,
// replaces a point at the same time or is inserted, with guards if asked. The caller holds the
// write lock and runs mark_dirty() afterwards.
void
ControlList::unlocked_add(const timepos_t& when_in, double value, bool with_guards, bool with_initial)
{
	timepos_t when = to_domain(when_in);
	if (when.is_negative()) {
		when = timepos_t(_time_domain);
	}
	value = _desc.clamp(value);

	if (_in_write_pass) {
		if (!_have_last_written || when < _last_written) {
			/* first point of this pass (or the transport jumped back) */
			if (!_have_last_written) {
				// write_pass_finished() goes back to this value when no old line existed before
				// the pass.
				_first_written_value = value;
			}
			// Nothing has been passed over yet, so only points at exactly this time give way.
			unlocked_erase_range(when, when);
		} else {
			const int64_t lo = _last_written.val();
			const int64_t hi = when.val();
			// Removes the old points the pass has moved over, keeping the one written last. With
			// 100 written last and 150 now, points from 101 to 150 go. A second value at 100
			// removes nothing and is placed behind the first.
			for (auto i = _events.begin(); i != _events.end();) {
				const int64_t t = (*i)->when.val();
				if (t > hi) {
					break;
				}
				if (t > lo) {
					delete *i;
					i = _events.erase(i);
				} else {
					++i;
				}
			}
		}
		unlocked_insert(when, value);
		_last_written = when;
		_have_last_written = true;
		return;
	}

	if (_events.empty()) {
		// A first point of 0.5 at 100 gives two points, (0, 0.5) and (100, 0.5).
		if (with_initial && when.is_positive()) {
			_events.push_back(new ControlEvent(timepos_t(_time_domain), value));
		}
		_events.push_back(new ControlEvent(when, value));
		return;
	}

	/* a point at exactly this time takes the value */
	for (auto r = _events.rbegin(); r != _events.rend(); ++r) {
		if ((*r)->when.val() == when.val()) {
			(*r)->value = value;
			return;
		}
		if ((*r)->when.val() < when.val()) {
			break;
		}
	}

	const bool has_before = _events.front()->when.val() < when.val();
	const bool has_after = _events.back()->when.val() > when.val();
	/* guards only for a point that lands inside the line: building a list
	 * point by point (appending) must not gain extra points */
	if (with_guards && (has_before && has_after)) {
		// On a Linear line from (0, 0) to (1000, 1) in ticks, a point at 500 gets guards (496,
		// 0.496) and (504, 0.504), so the line outside them keeps its shape. Both values are read
		// before anything is inserted.
		const timecnt_t gd = guard_distance(when);
		const timepos_t before = when.earlier(gd);
		const timepos_t after = when + gd;
		const double vb = unlocked_eval_same_domain(before);
		const double va = unlocked_eval_same_domain(after);
		if (has_before && !before.is_negative() && !any_in(_events, before.val(), when.val(), true, false)) {
			unlocked_insert(before, vb);
		}
		if (has_after && !any_in(_events, when.val(), after.val(), false, true)) {
			unlocked_insert(after, va);
		}
	}
	unlocked_insert(when, value);
}

/* ------------------------------------------------------------------ */
/* public editing */

void
ControlList::clear()
{
	{
		WriteLock lm(_lock);
		if (_events.empty()) {
			return;
		}
		unlocked_clear();
		mark_dirty();
	}
	maybe_signal_changed();
}

// For callers that have changed points in place. The list sort is stable and only relinks nodes,
// so points of equal time keep their order and iterators remain valid.
void
ControlList::points_changed()
{
	{
		WriteLock lm(_lock);
		/* keep the time order even if the caller did not */
		_events.sort([](const ControlEvent* a, const ControlEvent* b) { return a->when.val() < b->when.val(); });
		mark_dirty();
	}
	maybe_signal_changed();
}

void
ControlList::add(const timepos_t& when, double value, bool with_guards, bool with_initial)
{
	// NaN is dropped without a signal; infinities are left to clamp().
	if (std::isnan(value)) {
		return;
	}
	{
		WriteLock lm(_lock);
		unlocked_add(when, value, with_guards, with_initial);
		mark_dirty();
	}
	maybe_signal_changed();
}

// Stricter than add(): a value that is not finite, a negative time or a time that already has a
// point returns false and changes nothing, where add() would adapt the point or replace the old
// value.
bool
ControlList::editor_add(const timepos_t& when_in, double value, bool with_guard)
{
	if (!std::isfinite(value)) {
		return false;
	}
	{
		WriteLock lm(_lock);
		const timepos_t when = to_domain(when_in);
		if (when.is_negative()) {
			return false;
		}
		for (const ControlEvent* e : _events) {
			if (e->when.val() == when.val()) {
				return false;
			}
			if (e->when.val() > when.val()) {
				break;
			}
		}
		value = _desc.clamp(value);
		if (_events.empty()) {
			if (when.is_positive()) {
				_events.push_back(new ControlEvent(timepos_t(_time_domain), value));
			}
			_events.push_back(new ControlEvent(when, value));
		} else {
			if (with_guard) {
				/* the user asked for guards: keep the old line on each side
				 * that has one, also at the ends of the line */
				const timecnt_t gd = guard_distance(when);
				// With the last point at (100, 0.2), a new point at 200 ticks gets a guard (196,
				// 0.2): the line stays flat up to there and only then moves to the new value.
				const timepos_t before = when.earlier(gd);
				const timepos_t after = when + gd;
				const bool has_before = _events.front()->when.val() < when.val();
				const bool has_after = _events.back()->when.val() > when.val();
				const double vb = unlocked_eval_same_domain(before);
				const double va = unlocked_eval_same_domain(after);
				if (has_before && !before.is_negative() && !any_in(_events, before.val(), when.val(), true, false)) {
					unlocked_insert(before, vb);
				}
				if (has_after && !any_in(_events, when.val(), after.val(), false, true)) {
					unlocked_insert(after, va);
				}
			}
			unlocked_insert(when, value);
		}
		mark_dirty();
	}
	maybe_signal_changed();
	return true;
}

// Replaces the old line from the earliest to the latest given point as a whole, so no old point is
// left between the new ones. Unusable points are skipped; false means that none was left.
bool
ControlList::editor_add_ordered(const OrderedPoints& points, bool with_guard)
{
	OrderedPoints valid;
	valid.reserve(points.size());
	for (const OrderedPoint& p : points) {
		if (!std::isfinite(p.value)) {
			continue;
		}
		const timepos_t w = to_domain(p.when);
		if (w.is_negative()) {
			continue;
		}
		valid.emplace_back(w, _desc.clamp(p.value));
	}
	if (valid.empty()) {
		return false;
	}
	// A stable sort, so that of two points given for one time the later one still comes last and
	// wins in evaluation.
	std::stable_sort(valid.begin(), valid.end(), [](const OrderedPoint& a, const OrderedPoint& b) { return a.when.val() < b.when.val(); });

	{
		WriteLock lm(_lock);
		const timepos_t first = valid.front().when;
		const timepos_t last = valid.back().when;

		if (!_events.empty() && with_guard) {
			const timecnt_t gd = guard_distance(first);
			const timepos_t before = first.earlier(gd);
			const timepos_t after = last + guard_distance(last);
			const bool has_before = _events.front()->when.val() < first.val();
			const bool has_after = _events.back()->when.val() > last.val();
			// Must be read before the erase below, which deletes points the index refers to.
			const double vb = unlocked_eval_same_domain(before);
			const double va = unlocked_eval_same_domain(after);
			unlocked_erase_range(first, last);
			if (has_before && !before.is_negative() && !any_in(_events, before.val(), first.val(), true, false)) {
				unlocked_insert(before, vb);
			}
			if (has_after && !any_in(_events, last.val(), after.val(), false, true)) {
				unlocked_insert(after, va);
			}
		} else {
			unlocked_erase_range(first, last);
		}
		for (const OrderedPoint& p : valid) {
			unlocked_insert(p.when, p.value);
		}
		mark_dirty();
	}
	maybe_signal_changed();
	return true;
}

// Plain storing: no guards, no start point and no overwriting, even in a write pass. A point
// already at this time stays, and the new one behind it wins.
void
ControlList::fast_simple_add(const timepos_t& when_in, double value)
{
	if (std::isnan(value)) {
		return;
	}
	{
		WriteLock lm(_lock);
		timepos_t when = to_domain(when_in);
		if (when.is_negative()) {
			when = timepos_t(_time_domain);
		}
		value = _desc.clamp(value);
		if (_events.empty() || _events.back()->when.val() <= when.val()) {
			_events.push_back(new ControlEvent(when, value));
			// A Curved list has to be solved again, since a new end point changes the tangent of
			// the one before it. A frozen list needs mark_dirty() to note the change.
			if (_index_valid && !_frozen && _interpolation != Curved) {
				/* appending keeps the index in step without a rebuild, so
				 * building a long list point by point stays linear */
				_index.push_back(_events.back());
			} else {
				mark_dirty();
			}
		} else {
			unlocked_insert(when, value);
			mark_dirty();
		}
	}
	maybe_signal_changed();
}

void
ControlList::erase(iterator i)
{
	{
		WriteLock lm(_lock);
		if (i == _events.end()) {
			return;
		}
		// The node holds only the address, so erasing it next does not touch the freed point.
		delete *i;
		_events.erase(i);
		mark_dirty();
	}
	maybe_signal_changed();
}

// Here end itself is not erased, as usual with iterators, whereas erase_range() includes the
// points at its end time.
void
ControlList::erase(iterator start, iterator end)
{
	{
		WriteLock lm(_lock);
		if (start == end) {
			return;
		}
		for (auto i = start; i != end; ++i) {
			delete *i;
		}
		_events.erase(start, end);
		mark_dirty();
	}
	maybe_signal_changed();
}

bool
ControlList::erase(const timepos_t& when_in, double value)
{
	{
		WriteLock lm(_lock);
		const timepos_t when = to_domain(when_in);
		// Time and value must both match exactly, and only the first match is removed.
		auto i = std::find_if(_events.begin(), _events.end(), [&](const ControlEvent* e) { return e->when.val() == when.val() && e->value == value; });
		if (i == _events.end()) {
			return false;
		}
		delete *i;
		_events.erase(i);
		mark_dirty();
	}
	maybe_signal_changed();
	return true;
}

bool
ControlList::erase_range(const timepos_t& start, const timepos_t& end)
{
	{
		WriteLock lm(_lock);
		const size_t before = _events.size();
		unlocked_erase_range(to_domain(start), to_domain(end));
		if (_events.size() == before) {
			return false;
		}
		mark_dirty();
	}
	maybe_signal_changed();
	return true;
}

void
ControlList::modify(iterator i, const timepos_t& when_in, double value)
{
	if (std::isnan(value)) {
		return;
	}
	{
		WriteLock lm(_lock);
		if (i == _events.end()) {
			return;
		}
		timepos_t when = to_domain(when_in);
		if (when.is_negative()) {
			when = timepos_t(_time_domain);
		}
		ControlEvent* e = *i;
		e->when = when;
		e->value = _desc.clamp(value);

		/* keep the order: move the node (its iterator stays valid) */
		auto next = std::next(i);
		const bool after_prev = (i == _events.begin()) || (*std::prev(i))->when.val() <= when.val();
		const bool before_next = (next == _events.end()) || (*next)->when.val() >= when.val();
		if (!after_prev || !before_next) {
			// The search skips the moved point, whose time has already changed, and stops at the
			// first later one, so it lands behind points of equal time. With points at 10, 20 and
			// 30, moving the first to 25 puts it between the other two.
			auto pos = _events.begin();
			while (pos != _events.end() && (pos == i || (*pos)->when.val() <= when.val())) {
				++pos;
			}
			_events.splice(pos, _events, i);
		}
		mark_dirty();
	}
	maybe_signal_changed();
}

/* ------------------------------------------------------------------ */
/* thinning */

namespace {

// Beats count as 500 ms per quarter note whatever the tempo; the result only sets a scale for
// thinning.
double
time_ms(const timepos_t& t)
{
	if (t.is_beats()) {
		return (double)t.val() * (500.0 / Temporal::ticks_per_beat);
	}
	return (double)t.val() * (1000.0 / (double)Temporal::superclock_ticks_per_second());
}

} // namespace

void
ControlList::thin(double thinning_factor)
{
	bool changed = false;
	{
		WriteLock lm(_lock);
		if (_events.empty()) {
			return;
		}
		changed = thin_range(_events.front()->when, _events.back()->when, thinning_factor);
		if (changed) {
			mark_dirty();
		}
	}
	if (changed) {
		maybe_signal_changed();
	}
}

// Drops a point when the triangle it forms with its neighbours is small, taking time in
// milliseconds and value as a fraction of the range. A point 1% off the line with neighbours 10 ms
// away on each side has area 0.1: a factor of 200 (threshold 0.2) removes it, 20 (0.02) keeps it.
// The first and last points of the list stay. The caller runs mark_dirty().
bool
ControlList::thin_range(const timepos_t& start, const timepos_t& end, double thinning_factor)
{
	if (thinning_factor <= 0.0 || _interpolation == Discrete || _events.size() < 3) {
		return false;
	}
	bool changed = false;
	const double threshold = thinning_factor / 1000.0;
	/* judge the shape on the scale the values are heard on: logarithmic
	 * for Logarithmic lists, decibels (down to the floor) for Exponential */
	const double floor = (_interpolation == Exponential) ? std::max((double)_desc.upper, 1e-12) * exp_floor_ratio
	                                                     : std::max((double)_desc.lower, 1e-30);
	const bool log_scale = (_interpolation == Logarithmic && _desc.lower > 0.0f) || (_interpolation == Exponential && _desc.upper > 0.0f);
	const double lo = log_scale ? std::log(floor) : (double)_desc.lower;
	const double hi = log_scale ? std::log((double)_desc.upper) : (double)_desc.upper;
	const double range = (hi - lo) != 0.0 ? (hi - lo) : 1.0;
	auto frac = [&](double v) { return ((log_scale ? std::log(std::max(v, floor)) : v) - lo) / range; };

	auto prev = _events.begin();
	auto cur = std::next(prev);
	while (cur != _events.end()) {
		auto nxt = std::next(cur);
		if (nxt == _events.end()) {
			break;
		}
		const ControlEvent* p = *prev;
		const ControlEvent* c = *cur;
		const ControlEvent* n = *nxt;
		// Points outside the range stay, and so do points that share their time with a neighbour:
		// without one of the two, a step would turn into a ramp.
		if (c->when.val() < start.val() || c->when.val() > end.val() || c->when.val() == p->when.val() || c->when.val() == n->when.val()) {
			prev = cur;
			cur = nxt;
			continue;
		}
		const double xp = time_ms(p->when), xc = time_ms(c->when), xn = time_ms(n->when);
		const double yp = frac(p->value), yc = frac(c->value), yn = frac(n->value);
		const double area = 0.5 * std::fabs(xp * (yc - yn) + xc * (yn - yp) + xn * (yp - yc));
		if (area < threshold) {
			// prev stays in place after a removal, so the next point is judged against the last
			// one kept, and the triangle widens with each point dropped.
			delete c;
			_events.erase(cur);
			changed = true;
		} else {
			prev = cur;
		}
		cur = nxt;
	}
	return changed;
}

/* ------------------------------------------------------------------ */
/* time transformations */

int64_t
ControlList::distance_in_domain(const timecnt_t& d) const
{
	return _time_domain == Temporal::BeatTime ? d.ticks() : d.superclocks();
}

// Moves the points at or after the given time. With a time of 100 and a distance of -30, points
// from 70 to 99 are deleted and one at 110 moves to 80, so the order holds without sorting.
void
ControlList::shift(const timepos_t& before_in, const timecnt_t& distance)
{
	{
		WriteLock lm(_lock);
		const int64_t before = to_domain(before_in).val();
		const int64_t d = distance_in_domain(distance);
		if (d == 0) {
			return;
		}
		for (auto i = _events.begin(); i != _events.end();) {
			ControlEvent* e = *i;
			const int64_t t = e->when.val();
			if (d < 0 && t >= before + d && t < before) {
				/* the room the shift closes */
				delete e;
				i = _events.erase(i);
				continue;
			}
			if (t >= before) {
				// A point that would land before time 0 is deleted, not moved to 0.
				if (t + d < 0) {
					delete e;
					i = _events.erase(i);
					continue;
				}
				e->when = position_of(t + d);
			}
			++i;
		}
		mark_dirty();
	}
	maybe_signal_changed();
}

void
ControlList::x_scale(Temporal::ratio_t const& factor)
{
	// A factor of zero or below would collapse the points or reverse their order.
	if (factor.numerator() <= 0 || factor.denominator() <= 0) {
		return;
	}
	{
		WriteLock lm(_lock);
		for (ControlEvent* e : _events) {
			e->when = e->when.scale(factor);
		}
		mark_dirty();
	}
	maybe_signal_changed();
}

// f runs with the write lock held, so it must not call methods of this list that lock. Where it
// gives NaN, the old value stays.
void
ControlList::y_transform(const std::function<double(double)>& f)
{
	{
		WriteLock lm(_lock);
		for (ControlEvent* e : _events) {
			const double v = f(e->value);
			if (!std::isnan(v)) {
				e->value = _desc.clamp(v);
			}
		}
		mark_dirty();
	}
	maybe_signal_changed();
}

void
ControlList::truncate_end(const timepos_t& last_in)
{
	{
		WriteLock lm(_lock);
		if (_events.empty()) {
			return;
		}
		const timepos_t last = to_domain(last_in);
		// Read before points are deleted. When last lies beyond the final point nothing is
		// removed, and the line is carried on flat up to last.
		const double v = unlocked_eval_same_domain(last);
		bool have_point = false;
		for (auto i = _events.begin(); i != _events.end();) {
			if ((*i)->when.val() > last.val()) {
				delete *i;
				i = _events.erase(i);
			} else {
				if ((*i)->when.val() == last.val()) {
					have_point = true;
				}
				++i;
			}
		}
		if (!have_point) {
			_events.push_back(new ControlEvent(last, v));
		}
		mark_dirty();
	}
	maybe_signal_changed();
}

// Sets the length of the line by changing its start, taking the last point's time as the current
// length. With the last point at 100, a length of 60 cuts 40: a point at 70 moves to 30 and the
// old value at 40 becomes the start. A length of 130 moves all points 30 later.
void
ControlList::truncate_start(const timecnt_t& overall_length)
{
	{
		WriteLock lm(_lock);
		if (_events.empty()) {
			return;
		}
		const int64_t len = std::max<int64_t>(0, distance_in_domain(overall_length));
		const int64_t current = _events.back()->when.val();
		if (len == current) {
			return;
		}
		if (len < current) {
			/* drop the first (current - len) and keep the value there as the new start */
			const int64_t cut = current - len;
			const double first_value = unlocked_eval_same_domain(position_of(cut));
			for (auto i = _events.begin(); i != _events.end() && (*i)->when.val() < cut;) {
				delete *i;
				i = _events.erase(i);
			}
			for (ControlEvent* e : _events) {
				e->when = position_of(e->when.val() - cut);
			}
			// A point that stood exactly at the cut is now at 0 and serves as the start, so no
			// second one is added.
			if (_events.empty() || _events.front()->when.val() != 0) {
				_events.push_front(new ControlEvent(timepos_t(_time_domain), first_value));
			}
		} else {
			const int64_t grow = len - current;
			for (ControlEvent* e : _events) {
				e->when = position_of(e->when.val() + grow);
			}
		}
		mark_dirty();
	}
	maybe_signal_changed();
}

// Adds a point with the last value, which evaluation already gave there, so the line keeps its
// shape. False when the list is empty or already reaches that far.
bool
ControlList::extend_to(const timepos_t& end_in)
{
	{
		WriteLock lm(_lock);
		const timepos_t end = to_domain(end_in);
		if (_events.empty() || _events.back()->when.val() >= end.val()) {
			return false;
		}
		_events.push_back(new ControlEvent(end, _events.back()->value));
		mark_dirty();
	}
	maybe_signal_changed();
	return true;
}

/* ------------------------------------------------------------------ */
/* cut, copy, paste */

std::shared_ptr<ControlList>
ControlList::copy(const timepos_t& start_in, const timepos_t& end_in)
{
	// The copy starts at time 0 and gets points at both ends, read from the line where none exist.
	// From a Linear line (0, 0) to (100, 1), the stretch 20 to 60 gives (0, 0.2) and (40, 0.6). An
	// empty list or a range without length gives null.
	ReadLock lm(_lock);
	const timepos_t start = to_domain(start_in);
	const timepos_t end = to_domain(end_in);
	if (_events.empty() || end.val() <= start.val()) {
		return std::shared_ptr<ControlList>();
	}
	// Nobody else holds nl yet, so its points are filled in without taking its lock.
	std::shared_ptr<ControlList> nl = create(_parameter, _desc, _time_domain);
	nl->_interpolation = _interpolation;
	EventList& out = nl->_events;
	const timepos_t zero(_time_domain);

	bool have_start = false;
	bool have_end = false;
	for (const ControlEvent* e : _events) {
		const int64_t t = e->when.val();
		if (t < start.val()) {
			continue;
		}
		if (t > end.val()) {
			break;
		}
		have_start = have_start || t == start.val();
		have_end = have_end || t == end.val();
		out.push_back(new ControlEvent(zero + start.distance(e->when), e->value));
	}
	if (!have_start) {
		out.push_front(new ControlEvent(zero, unlocked_eval_same_domain(start)));
	}
	if (!have_end) {
		out.push_back(new ControlEvent(zero + start.distance(end), unlocked_eval_same_domain(end)));
	}
	nl->rebuild_index();
	nl->solve_curve();
	return nl;
}

std::shared_ptr<ControlList>
ControlList::cut(const timepos_t& start_in, const timepos_t& end_in)
{
	// copy() takes the read lock itself, so it has to run before the write lock is taken here.
	std::shared_ptr<ControlList> nl = copy(start_in, end_in);
	if (!nl) {
		return nl;
	}
	{
		WriteLock lm(_lock);
		const timepos_t start = to_domain(start_in);
		const timepos_t end = to_domain(end_in);
		const double vs = unlocked_eval_same_domain(start);
		const double ve = unlocked_eval_same_domain(end);
		// A point is put back at an end of the cut only if the line goes on beyond it. Cutting 20
		// to 60 from the Linear line (0, 0) to (100, 1) leaves points at 0, 20, 60 and 100 with
		// their old values.
		const bool has_before = _events.front()->when.val() < start.val();
		const bool has_after = _events.back()->when.val() > end.val();
		unlocked_erase_range(start, end);
		if (has_before) {
			unlocked_insert(start, vs);
		}
		if (has_after) {
			unlocked_insert(end, ve);
		}
		mark_dirty();
	}
	maybe_signal_changed();
	return nl;
}

// Unlike erase_range(), this keeps the line outside the range in shape, through the points cut()
// puts at its ends.
void
ControlList::clear(const timepos_t& start, const timepos_t& end)
{
	cut(start, end);
}

// Carries a value over by its place in the other range, each side following its own law. In a
// logarithmic range of 20 to 20000, 200 lies at f = 1/3, which gives 1 in a linear range of 0 to
// 3. Equal ranges skip this, so values suffer no rounding.
double
ControlList::map_value_from(const ControlList& other, double v) const
{
	const ParameterDescriptor& s = other._desc;
	const ParameterDescriptor& d = _desc;
	if (s.lower == d.lower && s.upper == d.upper && s.logarithmic == d.logarithmic && s.toggled == d.toggled) {
		return d.clamp(v);
	}
	double f;
	if (s.logarithmic && s.lower > 0.0f && s.upper > s.lower && v > 0.0) {
		f = std::log(v / s.lower) / std::log((double)s.upper / s.lower);
	} else {
		const double r = (double)s.upper - s.lower;
		f = r != 0.0 ? (v - s.lower) / r : 0.0;
	}
	f = std::max(0.0, std::min(1.0, f));
	double out;
	if (d.logarithmic && d.lower > 0.0f && d.upper > d.lower) {
		out = d.lower * std::pow((double)d.upper / d.lower, f);
	} else {
		out = d.lower + f * ((double)d.upper - d.lower);
	}
	return d.clamp(out);
}

bool
ControlList::paste(const ControlList& alist, const timepos_t& position)
{
	if (&alist == this) {
		/* pasting a list into itself: work from a copy */
		ControlList tmp(alist);
		return paste(tmp, position);
	}
	// The points are gathered under the source's lock, which is released before this list's lock
	// is taken. Two lists pasted into each other therefore cannot block one another.
	std::vector<std::pair<timepos_t, double>> pts;
	{
		ReadLock lm(alist._lock);
		if (alist._events.empty()) {
			return false;
		}
		const timepos_t pos = to_domain(position);
		for (const ControlEvent* e : alist._events) {
			// Source times count from 0, as copy() leaves them: within one time domain, a point at
			// 40 pasted at 1000 lands at 1040.
			timepos_t w = pos + timecnt_t(timepos_t(e->when), pos);
			w = to_domain(w);
			pts.emplace_back(w, map_value_from(alist, e->value));
		}
	}
	{
		WriteLock lm(_lock);
		const timepos_t first = pts.front().first;
		const timepos_t last = pts.back().first;
		if (!_events.empty()) {
			const timepos_t before = first.earlier(guard_distance(first));
			const timepos_t after = last + guard_distance(last);
			const bool has_before = _events.front()->when.val() < first.val();
			const bool has_after = _events.back()->when.val() > last.val();
			const double vb = unlocked_eval_same_domain(before);
			const double va = unlocked_eval_same_domain(after);
			// Old points under the pasted stretch give way, after the guard values have been read
			// from them.
			unlocked_erase_range(first, last);
			if (has_before && !before.is_negative() && !any_in(_events, before.val(), first.val(), true, false)) {
				unlocked_insert(before, vb);
			}
			if (has_after && !any_in(_events, last.val(), after.val(), false, true)) {
				unlocked_insert(after, va);
			}
		}
		for (const auto& p : pts) {
			unlocked_insert(p.first, p.second);
		}
		mark_dirty();
	}
	maybe_signal_changed();
	return true;
}

/* ------------------------------------------------------------------ */
/* write passes */

void
ControlList::start_write_pass(const timepos_t& when)
{
	{
		WriteLock lm(_lock);
		// set_in_write_pass() returns early when a pass is already running, so the reset is done
		// here too; the next point then counts as the first of a new pass.
		_have_last_written = false;
	}
	set_in_write_pass(true, true, when);
}

void
ControlList::set_in_write_pass(bool yn, bool add_point, const timepos_t& when_in)
{
	bool changed = false;
	{
		WriteLock lm(_lock);
		if (yn == _in_write_pass) {
			return;
		}
		const timepos_t when = to_domain(when_in);
		if (yn) {
			_have_last_written = false;
					if (add_point && !_events.empty()) {
				const timepos_t guard = when.earlier(guard_distance(when));
				// Pins the old line just before the pass, so that the first written value does not
				// bend the stretch leading up to it. A line that starts later than the guard needs
				// none.
				const bool has_before = _events.front()->when.val() < guard.val();
				/* a point at exactly `when` does not count: the pass overwrites it */
				if (has_before && !guard.is_negative() && !any_in(_events, guard.val(), when.val(), true, false)) {
					unlocked_insert(guard, unlocked_eval_same_domain(guard));
					changed = true;
				}
			}
			/* the value to come back to where the pass ends comes from the
			 * line as it was before the pass: keep a copy of the old points */
			_in_write_pass = true;
			_write_old.clear();
			_write_old.reserve(_events.size());
			for (const ControlEvent* e : _events) {
				_write_old.emplace_back(e->when.val(), e->value);
			}
			// Lower end of the stretch that write_pass_finished() thins.
			_first_written = when;
		} else {
			_in_write_pass = false;
		}
		if (changed) {
			mark_dirty();
		}
	}
	if (changed) {
		maybe_signal_changed();
	}
}

// The reverse of val(): turns a bare number back into a position in the list's own domain.
timepos_t
ControlList::position_of(int64_t val) const
{
	return _time_domain == Temporal::BeatTime ? timepos_t::from_ticks(val) : timepos_t::from_superclock(val);
}

// Reads the snapshot by the same rules as unlocked_eval_same_domain(): flat outside the points,
// the last of equal times winning, the normal value when empty. Temporary points are built because
// interpolate() takes ControlEvents.
double
ControlList::old_line_value(int64_t t) const
{
	const auto& o = _write_old;
	if (o.empty()) {
		return _desc.normal;
	}
	auto ub = std::upper_bound(o.begin(), o.end(), t, [](int64_t v, const std::pair<int64_t, double>& p) { return v < p.first; });
	if (ub == o.begin()) {
		return o.front().second;
	}
	if (ub == o.end()) {
		return o.back().second;
	}
	const auto& a = ub[-1];
	if (a.first == t) {
		return a.second;
	}
	const ControlEvent ea(position_of(a.first), a.second);
	const ControlEvent eb(position_of(ub->first), ub->second);
	return interpolate(&ea, &eb, (double)t);
}

void
ControlList::write_pass_finished(const timepos_t& when_in, double thinning_factor, bool back_to_old_line)
{
	bool changed = false;
	{
		WriteLock lm(_lock);
		// A pass in which nothing was written ends without counting an edit or sending Dirty.
		const bool had_written = _have_last_written;
		if (had_written) {
			const timepos_t last = _last_written;
			const timepos_t resume = last + guard_distance(last);
			const bool has_after = !_events.empty() && _events.back()->when.val() > last.val();
			// Joins the recorded stretch to the old line. With the last write at 100 ticks, a
			// point at 104 takes the value the old line had there. When no points follow, this
			// happens only if back_to_old_line asks for it, and an existing point within that
			// distance makes it unnecessary.
			if ((has_after || back_to_old_line) && !any_in(_events, last.val(), resume.val(), false, true)) {
				const double old = back_to_old_line && _write_old.empty() ? _first_written_value : old_line_value(resume.val());
				unlocked_insert(resume, _desc.clamp(old));
			}
			changed = true;
		}
		_in_write_pass = false;
		_have_last_written = false;
		_write_old.clear();
		_write_old.shrink_to_fit();

		// Thins only what the pass wrote, and before mark_dirty(), so that the index is rebuilt
		// once for both changes.
		if (had_written && thinning_factor > 0.0) {
			thin_range(_first_written, _last_written, thinning_factor);
		}
		if (changed) {
			mark_dirty();
		}
	}
	if (changed) {
		maybe_signal_changed();
	}
}

/* ------------------------------------------------------------------ */
/* state */

namespace {

// std::to_chars gives the shortest text that reads back as the same double, and ignores the
// locale, so no decimal comma can get into a file.
std::string
format_double(double v)
{
	char buf[64];
	auto r = std::to_chars(buf, buf + sizeof(buf), v);
	return std::string(buf, r.ptr);
}

bool
parse_double(const std::string& s, double& v)
{
	const char* b = s.data();
	const char* e = b + s.size();
	auto r = std::from_chars(b, e, v);
	// The whole token must be used up, so "0.5x" is refused. from_chars also accepts "inf" and
	// "nan", which the last test keeps out.
	return r.ec == std::errc() && r.ptr == e && std::isfinite(v);
}

const char*
domain_name(Temporal::TimeDomain d)
{
	return d == Temporal::BeatTime ? "BeatTime" : "AudioTime";
}

// Besides the names that domain_name() gives, the numbers 0 and 1 are understood. d is unchanged
// when the result is false.
bool
parse_domain(const std::string& s, Temporal::TimeDomain& d)
{
	if (s == "AudioTime" || s == "0") {
		d = Temporal::AudioTime;
		return true;
	}
	if (s == "BeatTime" || s == "1") {
		d = Temporal::BeatTime;
		return true;
	}
	return false;
}

/* Reads the "time value" lines of an events node. */
bool
parse_events(const std::string& text, std::vector<std::pair<timepos_t, double>>& out, std::string& error)
{
	size_t pos = 0;
	int line = 0;
	timepos_t previous;
	bool have_previous = false;
	// Text that ends in a newline yields one last empty row, which is skipped like other blank
	// lines. Blank lines are still counted, so the numbers in messages match the text.
	while (pos <= text.size()) {
		size_t nl = text.find('\n', pos);
		if (nl == std::string::npos) {
			nl = text.size();
		}
		const std::string row = text.substr(pos, nl - pos);
		pos = nl + 1;
		++line;

		std::vector<std::string> tok;
		size_t i = 0;
		while (i < row.size()) {
			while (i < row.size() && std::isspace((unsigned char)row[i])) {
				++i;
			}
			size_t j = i;
			while (j < row.size() && !std::isspace((unsigned char)row[j])) {
				++j;
			}
			if (j > i) {
				tok.push_back(row.substr(i, j - i));
			}
			i = j;
		}
		if (tok.empty()) {
			continue;
		}
		if (tok.size() != 2) {
			error = ZELT::string_compose("line %1 of the control events holds %2 fields instead of a time and a value", line, tok.size());
			return false;
		}
		timepos_t t;
		if (!t.string_to(tok[0])) {
			error = ZELT::string_compose("line %1 of the control events has an unreadable time \"%2\"", line, tok[0]);
			return false;
		}
		if (t.is_negative()) {
			error = ZELT::string_compose("line %1 of the control events has a negative time \"%2\"", line, tok[0]);
			return false;
		}
		double v;
		if (!parse_double(tok[1], v)) {
			error = ZELT::string_compose("line %1 of the control events has an unreadable value \"%2\"", line, tok[1]);
			return false;
		}
		// Equal times are accepted, since two points at one time make a step; only going back is
		// an error. On failure out still holds the lines read before, so callers must not use it
		// then.
		if (have_previous && t < previous) {
			error = ZELT::string_compose("line %1 of the control events is earlier than the line before it", line);
			return false;
		}
		previous = t;
		have_previous = true;
		out.emplace_back(t, v);
	}
	return true;
}

} // namespace

// The node is newly allocated and whoever calls takes it over, as get_state() does by handing it
// to its own node.
XMLNode&
ControlList::serialize_events() const
{
	XMLNode* node = new XMLNode("events");
	std::string text;
	{
		ReadLock lm(_lock);
		text.reserve(_events.size() * 24);
		for (const ControlEvent* e : _events) {
			text += e->when.str();
			text += ' ';
			text += format_double(e->value);
			text += '\n';
		}
	}
	node->add_content(text);
	return *node;
}

bool
ControlList::set_events_from_xml(const XMLNode& node, std::string& error)
{
	if (node.name() != "events") {
		error = ZELT::string_compose("control events are expected in an \"events\" node, not \"%1\"", node.name());
		ZELT::error << error << ZELT::endmsg;
		return false;
	}
	std::vector<std::pair<timepos_t, double>> pts;
	// Everything is read before the list is touched, so a bad line leaves the old points in place.
	if (!parse_events(node.content(), pts, error)) {
		ZELT::error << error << ZELT::endmsg;
		return false;
	}
	{
		WriteLock lm(_lock);
		unlocked_clear();
		for (const auto& p : pts) {
			_events.push_back(new ControlEvent(to_domain(p.first), _desc.clamp(p.second)));
		}
		mark_dirty();
	}
	maybe_signal_changed();
	return true;
}

XMLNode&
ControlList::get_state() const
{
	XMLNode* node = new XMLNode("ControlList");
	// Stored as a number, so the order of the styles in the enum is part of the file format;
	// set_state() accepts 0 to 4.
	node->set_property("interpolation-style", (int)_interpolation);
	node->set_property("time-domain", std::string(domain_name(_time_domain)));
	node->add_child_nocopy(serialize_events());
	return *node;
}

// All parts are read into local variables first, so an error returns -1 with points, style and
// domain unchanged. A missing property keeps the current setting, but a missing events node leaves
// the list empty.
int
ControlList::set_state(const XMLNode& node, int /*version*/)
{
	std::string error;
	InterpolationStyle style = _interpolation;
	Temporal::TimeDomain domain = _time_domain;

	if (const XMLProperty* p = node.property("interpolation-style")) {
		int32_t s;
		if (!ZELT::string_to_int32(p->value(), s) || s < 0 || s > 4) {
			error = ZELT::string_compose("the control list state has an unknown interpolation style \"%1\"", p->value());
		} else if (!interpolation_ok((InterpolationStyle)s)) {
			error = ZELT::string_compose("the interpolation style \"%1\" does not suit this parameter's range", interpolation_name((InterpolationStyle)s));
		} else {
			style = (InterpolationStyle)s;
		}
	}
	if (error.empty()) {
		if (const XMLProperty* p = node.property("time-domain")) {
			if (!parse_domain(p->value(), domain)) {
				error = ZELT::string_compose("the control list state has an unknown time domain \"%1\"", p->value());
			}
		}
	}
	std::vector<std::pair<timepos_t, double>> pts;
	const XMLNode* events = node.child("events");
	if (error.empty() && events) {
		parse_events(events->content(), pts, error);
	}
	if (!error.empty()) {
		_last_error = error;
		ZELT::error << error << ZELT::endmsg;
		return -1;
	}

	bool style_changed = false;
	{
		WriteLock lm(_lock);
		// Set before the points are added, because to_domain() converts them to whatever
		// _time_domain holds.
		_time_domain = domain;
		unlocked_clear();
		for (const auto& p : pts) {
			_events.push_back(new ControlEvent(to_domain(p.first), _desc.clamp(p.second)));
		}
		// Compared before the new style is stored, so that InterpolationChanged is sent only for a
		// real change, after the lock is released.
		style_changed = style != _interpolation;
		_interpolation = style;
		_last_error.clear();
		mark_dirty();
	}
	if (style_changed) {
		InterpolationChanged(style);
	}
	maybe_signal_changed();
	return 0;
}

void
ControlList::dump(std::ostream& o) const
{
	ReadLock lm(_lock);
	o << "ControlList " << _parameter << ", " << _events.size() << " points, style " << interpolation_name(_interpolation) << '\n';
	for (const ControlEvent* e : _events) {
		o << "  " << e->when << ' ' << e->value << '\n';
	}
}

} // namespace Noktal

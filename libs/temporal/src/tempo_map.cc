/*
 * Keeps a musical timeline that converts between superclocks, quarter notes and bars, beats and
 * ticks, and publishes it to the threads that read it. Three owning lists hold tempos, meters and
 * bars-and-beats markers; reset() works out their derived positions and rebuilds the sorted
 * pointer views that lookups, conversions and the grid use. Edits change the owning lists first
 * and call reset() afterwards, and the views are stale in between. A writer edits the result of
 * write_copy() and hands it to update(), or gives up with abort_update(). Readers go through a
 * per-thread pointer, which ScopedTempoMapOwner can swap for a local map.
 */
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <vector>
#include <ostream>

#include "temporal/tempo.h"

#include "arith.h"

using namespace Temporal;
using Temporal::detail::floor_div;

/* ------------------------------------------------------------------ */
/* publication                                                          */

namespace {

// Guards published_map() and retired_maps(). Being a function-local static, it is constructed on
// first use and so does not depend on the order in which static objects are initialised.
std::mutex&
publication_mutex ()
{
	static std::mutex m;
	return m;
}

TempoMap::SharedPtr
make_default_map ()
{
	return std::make_shared<TempoMap const> (Tempo (120.0, 4), Meter (4, 4));
}

// Returns a reference to the shared pointer itself, so callers must hold publication_mutex() for
// as long as they use it. Code that only wants the map goes through read_published(), which copies
// the pointer under the lock.
TempoMap::SharedPtr&
published_map ()
{
	static TempoMap::SharedPtr p (make_default_map ());
	return p;
}

/* bumped at every publication; threads that follow the published map compare it */
std::atomic<uint64_t> publication_generation { 1 };

TempoMap::SharedPtr
read_published ()
{
	std::lock_guard<std::mutex> lm (publication_mutex ());
	return published_map ();
}

/* Maps replaced by a publication. Process threads drop their reference to an
 * old map when they next look at the map; if that were the last reference the
 * map would be freed on that thread. This list keeps one reference to every
 * replaced map, and the publishing thread frees those nobody else holds any
 * more, so maps are only ever freed where they are published. */
std::vector<TempoMap::SharedPtr>&
retired_maps ()
{
	static std::vector<TempoMap::SharedPtr> r;
	return r;
}

// Makes m the published map. The lock covers the sweep of the retired list, the swap and the new
// generation number, so readers see them as one step.
void
publish (TempoMap::SharedPtr m)
{
	std::vector<TempoMap::SharedPtr> unused;
	{
		std::lock_guard<std::mutex> lm (publication_mutex ());
		std::vector<TempoMap::SharedPtr>& retired (retired_maps ());
		for (auto i = retired.begin (); i != retired.end ();) {
			// A count of one means that this list holds the last reference. The map is no longer
			// published, so no reader can pick up a new reference to it through read_published(),
			// and it can go.
			if (i->use_count () == 1) {
				unused.push_back (std::move (*i));
				i = retired.erase (i);
			} else {
				++i;
			}
		}
		// Publishing the map that is already current must not retire it, or the list would hold a
		// map that is still in use as the published one.
		if (published_map () && published_map () != m) {
			retired.push_back (published_map ());
		}
		published_map () = m;
		// Bumped after the pointer has changed. A thread that sees the new number and then takes
		// the lock is sure to find the new map or a later one.
		publication_generation.fetch_add (1);
	}
	/* `unused` frees the maps here, outside the lock */
}

} // namespace

// Returns this thread's map, looking for a newer one unless the pointer is pinned. As long as the
// generation is unchanged this costs one atomic load and no lock.
ThreadMapPointer::SharedPtr const&
ThreadMapPointer::get () const
{
	if (!_pinned) {
		// The number is read before the map. If a publication slips in between, a newer map is
		// stored with an older number and the next call merely reads again. In the other order an
		// old map could be stored with the new number and stay there until the next publication.
		uint64_t const g = publication_generation.load ();
		if (g != _generation || !_map) {
			_map = read_published ();
			_generation = g;
		}
	}
	return _map;
}

thread_local ThreadMapPointer TempoMap::_tempo_map_p;
ZELT::Signal<void ()> TempoMap::MapChanged;

TempoMap::SharedPtr
TempoMap::use ()
{
	return _tempo_map_p.get ();
}

// Unlike read(), which leaves the thread's pointer alone, this also points the thread at the
// published map.
TempoMap::SharedPtr
TempoMap::fetch ()
{
	_tempo_map_p = read_published ();
	return _tempo_map_p.get ();
}

TempoMap::SharedPtr
TempoMap::read ()
{
	return read_published ();
}

// The copy starts from the published map, not from the one this thread happens to be using, so a
// local or older map does not leak into an edit.
TempoMap::WritableSharedPtr
TempoMap::write_copy ()
{
	SharedPtr p (read_published ());
	return std::make_shared<TempoMap> (*p);
}

// Publishes an edited copy, moves the calling thread to it and then emits MapChanged, so handlers
// run on this thread already see the new map. After this call other threads may be reading the
// map, so the caller must stop editing it through m. A null pointer is refused with -1.
int
TempoMap::update (WritableSharedPtr m)
{
	if (!m) {
		return -1;
	}
	publish (m);
	_tempo_map_p = SharedPtr (m);
	MapChanged ();
	return 0;
}

// Undoes nothing in the published map, which was never touched; it only points this thread back at
// it. The abandoned copy goes away with the caller's last reference.
void
TempoMap::abort_update ()
{
	_tempo_map_p = read_published ();
}

void
TempoMap::reset_to_default ()
{
	SharedPtr m (make_default_map ());
	publish (m);
	_tempo_map_p = m;
	MapChanged ();
}

/* ------------------------------------------------------------------ */
/* helpers over the point lists                                         */

namespace {

// Markers are both tempo points and meter points and appear in both views, so code holding a plain
// TempoPoint or MeterPoint needs this test before it treats the point as an ordinary one.
template <typename P>
bool
is_marker (P const* p)
{
	return dynamic_cast<MusicTimePoint const*> (p) != nullptr;
}

/* p itself when it is one of pts, else the point of pts of the same kind
 * (bars-and-beats marker or not) at p's position */
template <typename P>
P*
find_own (std::vector<P*> const& pts, P const& p)
{
	for (P* x : pts) {
		if (x == &p) {
			return x;
		}
	}
	// Callers often hold a point from another copy of the map, whose address means nothing here,
	// so the position decides. The kind has to match too, because a marker and a plain tempo or
	// meter can share a position.
	bool const marker = is_marker (&p);
	for (P* x : pts) {
		if (x->sclock () == p.sclock () && is_marker (x) == marker) {
			return x;
		}
	}
	return nullptr;
}

/* the point just before (step -1) or just after (step 1) p in pts */
template <typename P>
P const*
neighbour (std::vector<P*> const& pts, P const* p, int step)
{
	// A null p, as own_tempo() and own_meter() return for an unknown point, is simply not found
	// and gives null again.
	auto const i = std::find (pts.begin (), pts.end (), p);
	if (i == pts.end ()) {
		return nullptr;
	}
	size_t const n = (size_t) (i - pts.begin ());
	if (step < 0) {
		return n > 0 ? pts[n - 1] : nullptr;
	}
	return n + 1 < pts.size () ? pts[n + 1] : nullptr;
}

/* index of the last point of pts at or before v, by position_of (point);
 * 0 when there is none */
template <typename P, typename V, typename PositionOf>
size_t
index_at (std::vector<P*> const& pts, V const& v, PositionOf position_of)
{
	// The points must be sorted by the same position that position_of returns. With points at 0, 4
	// and 8, v = 4 gives index 1 and v = 3 gives index 0. Where several points share a position
	// the last one wins.
	auto const i = std::upper_bound (pts.begin (), pts.end (), v, [&] (V const& x, P const* p) { return x < position_of (p); });
	return i == pts.begin () ? 0 : (size_t) (i - pts.begin ()) - 1;
}

/* removes the point own from the owning list */
template <typename Owned, typename P>
bool
erase_owned (Owned& owned, P const* own)
{
	for (auto i = owned.begin (); i != owned.end (); ++i) {
		if (i->get () == own) {
			owned.erase (i);
			return true;
		}
	}
	return false;
}

/* drops the points of owned, from index first on, whose position
 * (position_of (point), a reference) lies in [from, to); with ripple, the
 * later ones move back by to - from */
template <typename Owned, typename T, typename PositionOf>
void
remove_span (Owned& owned, size_t first, T const& from, T const& to, bool ripple, PositionOf position_of)
{
	// With from = 4, to = 8 and ripple, a point at 3 stays, 5 is dropped, 8 moves to 4 and 10
	// moves to 6. The start is included and the end is not, so a point exactly at the end
	// survives.
	T const d = to - from;
	for (auto i = owned.begin () + first; i != owned.end ();) {
		auto& pos = position_of (**i);
		if (pos >= from && pos < to) {
			i = owned.erase (i);
			continue;
		}
		if (ripple && pos >= to) {
			pos -= d;
		}
		++i;
	}
}

/* drops the points of owned after the first (which always stays) for
 * which doomed (point) holds; true when any went */
template <typename Owned, typename Doomed>
bool
erase_later_points (Owned& owned, Doomed doomed)
{
	// Starts at the second element, so the list must not be empty; the tempo and meter lists hold
	// at least their initial point.
	bool removed = false;
	for (auto i = owned.begin () + 1; i != owned.end ();) {
		if (doomed (**i)) {
			i = owned.erase (i);
			removed = true;
		} else {
			++i;
		}
	}
	return removed;
}

/* equal points at equal musical positions */
template <typename Owned>
bool
same_points (Owned const& a, Owned const& b)
{
	if (a.size () != b.size ()) {
		return false;
	}
	for (size_t i = 0; i < a.size (); ++i) {
		// The position is compared separately from the value. Superclocks are left out because
		// reset() derives them for tempos and meters.
		if (!(*a[i] == *b[i]) || a[i]->beats () != b[i]->beats ()) {
			return false;
		}
	}
	return true;
}

/* a marker names a beat of a bar */
BBT_Time
marker_bbt (BBT_Time bbt)
{
	// Only beats and ticks are corrected, and the bar number is kept: 5|0|-3 becomes 5|1|0.
	if (bbt.beats < 1) {
		bbt.beats = 1;
	}
	if (bbt.ticks < 0 || bbt.ticks >= ticks_per_beat) {
		bbt.ticks = 0;
	}
	return bbt;
}

} // namespace

/* ------------------------------------------------------------------ */
/* construction                                                         */

TempoMap::TempoMap (Tempo const& t, Meter const& m)
{
	// The first tempo and the first meter sit at zero and are never removed. Much of the code
	// relies on this when it calls front() or starts a loop at begin() + 1.
	_own_tempos.emplace_back (new TempoPoint (t, 0, Beats (), BBT_Time (1, 1, 0)));
	_own_meters.emplace_back (new MeterPoint (m, 0, Beats (), BBT_Time (1, 1, 0)));
	reset ();
}

TempoMap::TempoMap (TempoMap const& other)
{
	copy_points (other);
}

TempoMap&
TempoMap::operator= (TempoMap const& other)
{
	if (this != &other) {
		copy_points (other);
	}
	return *this;
}

TempoMap::~TempoMap ()
{
}

// The new points are all built before anything is swapped in, so an allocation failure while
// copying leaves this map intact. The final reset() is essential: the views hold raw pointers,
// which must refer to this map's points and not to the old ones, freed on return.
void
TempoMap::copy_points (TempoMap const& other)
{
	OwnedTempos t;
	OwnedMeters m;
	OwnedMusicTimes b;
	for (auto const& p : other._own_tempos) {
		t.emplace_back (new TempoPoint (*p));
	}
	for (auto const& p : other._own_meters) {
		m.emplace_back (new MeterPoint (*p));
	}
	for (auto const& p : other._own_bartimes) {
		b.emplace_back (new MusicTimePoint (*p));
	}
	_own_tempos.swap (t);
	_own_meters.swap (m);
	_own_bartimes.swap (b);
	reset ();
}

/* ------------------------------------------------------------------ */
/* recomputing positions                                                */

/* Average superclocks per quarter note over a section that goes from spq0 to
 * spq1 with speed changing linearly in beats. */
static double
average_spq (double spq0, double spq1)
{
	// The general formula would be zero divided by zero here; the limit is the constant value
	// itself.
	if (spq0 == spq1) {
		return spq0;
	}
	// Speed is 1 / spq, and integrating its inverse over the section gives a logarithm. Going from
	// 2 to 1 superclocks per quarter averages ln (2) / (1 - 0.5), about 1.386, and not 1.5,
	// because more of the change in time falls at the slow end.
	return std::log (spq0 / spq1) / (1.0 / spq1 - 1.0 / spq0);
}

// Rebuilds all that is derived from the owning lists and must follow every change to them. Tempos
// and meters are fixed in quarters and get their superclocks here; markers are fixed in
// superclocks and get their quarters here. The loop walks forward from the initial pair, each time
// placing the nearer of the next tempo and the next marker, along with the meters that come before
// it. A point can only be placed once the one before it is final, so the work is done in one
// ordered pass.
void
TempoMap::reset ()
{
	auto by_quarters = [] (auto const& a, auto const& b) { return a->_quarters < b->_quarters; };
	// The initial point is left out of the sort so that it stays in front. A stable sort keeps
	// points at equal positions in their existing order. Markers are sorted by superclock, the
	// only position that is fixed for them.
	std::stable_sort (_own_tempos.begin () + 1, _own_tempos.end (), by_quarters);
	std::stable_sort (_own_meters.begin () + 1, _own_meters.end (), by_quarters);
	std::stable_sort (_own_bartimes.begin (), _own_bartimes.end (), [] (auto const& a, auto const& b) { return a->_sclock < b->_sclock; });

	_tempos.clear ();
	_meters.clear ();
	_bartimes.clear ();
	_points.clear ();

	TempoPoint* cur_t = _own_tempos.front ().get ();
	MeterPoint* cur_m = _own_meters.front ().get ();
	cur_t->_sclock = 0;
	cur_t->_quarters = Beats ();
	cur_t->_bbt = BBT_Time (1, 1, 0);
	cur_m->_sclock = 0;
	cur_m->_quarters = Beats ();
	cur_m->_bbt = BBT_Time (1, 1, 0);

	_tempos.push_back (cur_t);
	_meters.push_back (cur_m);
	_points.push_back (cur_t);
	_points.push_back (cur_m);

	size_t const nt = _own_tempos.size ();
	size_t const nm = _own_meters.size ();
	size_t const nb = _own_bartimes.size ();
	size_t it = 1;
	size_t im = 1;
	size_t ib = 0;

	for (;;) {
		TempoPoint* tn = it < nt ? _own_tempos[it].get () : nullptr;
		MusicTimePoint* bn = ib < nb ? _own_bartimes[ib].get () : nullptr;

		double const spq0 = cur_t->superclocks_per_quarter_note ();
		double const spq1 = cur_t->end_superclocks_per_quarter_note ();
		double const avg = average_spq (spq0, spq1);
		double const inf = std::numeric_limits<double>::infinity ();
		// Both distances are in quarters from cur_t so that they can be compared. A marker's
		// distance comes from time: 2500 superclocks at an average of 1000 per quarter is 2.5
		// quarters. A missing candidate is infinitely far away and loses.
		double const dq_t = tn ? (double) (tn->_quarters - cur_t->_quarters).to_ticks () / ticks_per_beat : inf;
		double const dq_b = bn ? (double) (bn->_sclock - cur_t->_sclock) / avg : inf;

		enum { None, NextTempo, NextMarker } next = None;
		if (tn || bn) {
			// On a tie the tempo is placed first, which leaves the marker as the later point and
			// so the one in force from there on.
			next = (dq_t <= dq_b) ? NextTempo : NextMarker;
		}

		double const dq_end = (next == NextTempo) ? dq_t : dq_b;
		// Change of speed per quarter. From 2 to 1 superclocks per quarter over 4 quarters it is
		// (1 - 0.5) / 4 = 0.125. Without a following point, or with no distance to it, there is
		// nothing to ramp over and the section is constant. It is set before any later position is
		// computed from cur_t.
		if (next != None && spq0 != spq1 && dq_end > 0.0) {
			cur_t->_omega = (1.0 / spq1 - 1.0 / spq0) / dq_end;
		} else {
			cur_t->_omega = 0.0;
		}

		Beats q_end;
		if (next == NextTempo) {
			q_end = tn->_quarters;
		} else if (next == NextMarker) {
			// Rounded to a whole tick, so converting the marker's quarters back need not give its
			// exact superclock; _sclock remains the authority.
			q_end = cur_t->_quarters + Beats::ticks ((int64_t) std::llround (dq_b * ticks_per_beat));
		}

		/* meters before the next tempo-bearing point */
		while (im < nm) {
			MeterPoint* mn = _own_meters[im].get ();
			/* a meter at the same place as the next tempo point goes first (it
			 * gives that point its bar), one at a marker's place after it */
			if ((next == NextTempo && mn->_quarters > q_end) || (next == NextMarker && mn->_quarters >= q_end)) {
				break;
			}
			mn->_sclock = cur_t->superclock_at (mn->_quarters);
			BBT_Time b = cur_m->bbt_at (mn->_quarters);
			if (!b.is_bar ()) {
				/* a meter always starts a bar; the bar it interrupts is short */
				b = BBT_Time (b.bars + 1, 1, 0);
			}
			mn->_bbt = b;
			cur_m = mn;
			_meters.push_back (mn);
			_points.push_back (mn);
			++im;
		}

		if (next == None) {
			break;
		}

		TempoPoint* np;
		if (next == NextTempo) {
			tn->_sclock = cur_t->superclock_at (tn->_quarters);
			tn->_bbt = cur_m->bbt_at (tn->_quarters);
			np = tn;
			++it;
		} else {
			// The marker keeps its own _bbt and _sclock and becomes the current meter as well as
			// the current tempo, so the bar count restarts from it.
			bn->_quarters = q_end;
			np = bn;
			cur_m = bn;
			++ib;
		}

		if (np->_continuing) {
			/* starts where the previous tempo ends */
			bool const was_ramped = np->ramped ();
			double const spq = cur_t->end_superclocks_per_quarter_note ();
			// Converts from quarters to the point's own note type: 1000 superclocks per quarter is
			// 500 per eighth note (1000 * 4 / 8). The floor of 1 keeps the value usable as a
			// divisor. A constant tempo has its end moved along with its start, while a ramp keeps
			// the end it was given.
			superclock_t const spnt = std::max<superclock_t> (1, std::llround (spq * 4.0 / np->_note_type));
			np->set_superclocks_per_note_type (spnt);
			if (!was_ramped) {
				np->set_end_superclocks_per_note_type (spnt);
			}
		}

		// Done only now, when the speeds of np are final, because the next round measures its
		// distances from them.
		cur_t = np;
		_tempos.push_back (np);
		if (next == NextMarker) {
			_meters.push_back (bn);
			_bartimes.push_back (bn);
		}
		_points.push_back (np);
	}
}

/* ------------------------------------------------------------------ */
/* lookups                                                              */

size_t
TempoMap::tempo_index_at_superclock (superclock_t s) const
{
	return index_at (_tempos, s, [] (TempoPoint const* p) { return p->sclock (); });
}

size_t
TempoMap::tempo_index_at_quarters (Beats const& q) const
{
	return index_at (_tempos, q, [] (TempoPoint const* p) { return p->beats (); });
}

size_t
TempoMap::meter_index_at_quarters (Beats const& q) const
{
	return index_at (_meters, q, [] (MeterPoint const* p) { return p->beats (); });
}

size_t
TempoMap::segment_start_for (superclock_t s) const
{
	/* index in _meters of the last marker at or before s (0 when none) */
	auto b = std::upper_bound (_bartimes.begin (), _bartimes.end (), s, [] (superclock_t v, MusicTimePoint const* p) { return v < p->sclock (); });
	if (b == _bartimes.begin ()) {
		return 0;
	}
	MeterPoint const* marker = *(b - 1);
	// A plain meter at the marker's place is listed after the marker, so the index found by
	// position may be too far on and the loop steps back to the marker itself.
	size_t i = meter_index_at_quarters (marker->beats ());
	while (i > 0 && _meters[i] != marker) {
		--i;
	}
	return _meters[i] == marker ? i : 0;
}

// Bar numbers are not unique across the map, since a marker can restart them. The search therefore
// begins at the segment named by the argument's reference position and moves forward while the
// next meter starts at or before the wanted bar.
size_t
TempoMap::meter_index_at_bbt (BBT_Argument const& bbt) const
{
	size_t i = segment_start_for (superclock_at (bbt.reference ()));
	while (i + 1 < _meters.size ()) {
		MeterPoint const* n = _meters[i + 1];
		if (n->bbt () > bbt) {
			break;
		}
		if (dynamic_cast<MusicTimePoint const*> (n) && n->bbt () < _meters[i]->bbt ()) {
			/* the bar count starts again: later bars belong to the next reference */
			break;
		}
		++i;
	}
	return i;
}

Beats
TempoMap::quarters_for_position (timepos_t const& p) const
{
	return p.is_beats () ? p.beats () : quarters_at_superclock (p.val ());
}

TempoPoint*
TempoMap::own_tempo (TempoPoint const& p) const
{
	return find_own (_tempos, p);
}

MeterPoint*
TempoMap::own_meter (MeterPoint const& p) const
{
	return find_own (_meters, p);
}

MusicTimePoint*
TempoMap::own_bartime (MusicTimePoint const& p) const
{
	return find_own (_bartimes, p);
}

bool
TempoMap::is_initial (TempoPoint const& p) const
{
	// A point that is not in this map gives null from own_tempo(), which never equals the front
	// pointer, so the answer is false.
	return own_tempo (p) == _own_tempos.front ().get ();
}

bool
TempoMap::is_initial (MeterPoint const& p) const
{
	return own_meter (p) == _own_meters.front ().get ();
}

TempoPoint const&
TempoMap::tempo_at (superclock_t s) const
{
	return *_tempos[tempo_index_at_superclock (s)];
}

TempoPoint const&
TempoMap::tempo_at (Beats const& q) const
{
	return *_tempos[tempo_index_at_quarters (q)];
}

TempoPoint const&
TempoMap::tempo_at (timepos_t const& t) const
{
	return t.is_beats () ? tempo_at (t.beats ()) : tempo_at (t.val ());
}

TempoPoint const&
TempoMap::tempo_at (BBT_Argument const& b) const
{
	return tempo_at (quarters_at (b));
}

MeterPoint const&
TempoMap::meter_at (Beats const& q) const
{
	return *_meters[meter_index_at_quarters (q)];
}

// Goes through quarters instead of comparing superclocks, so a meter is found by the same position
// as in the Beats overload.
MeterPoint const&
TempoMap::meter_at (superclock_t s) const
{
	return meter_at (quarters_at_superclock (s));
}

MeterPoint const&
TempoMap::meter_at (timepos_t const& t) const
{
	return meter_at (quarters_for_position (t));
}

MeterPoint const&
TempoMap::meter_at (BBT_Argument const& b) const
{
	return *_meters[meter_index_at_bbt (b)];
}

TempoMetric
TempoMap::metric_at (timepos_t const& t) const
{
	return metric_at (quarters_for_position (t));
}

TempoMetric
TempoMap::metric_at (superclock_t s) const
{
	return metric_at (quarters_at_superclock (s));
}

TempoMetric
TempoMap::metric_at (Beats const& q) const
{
	MeterPoint const& m (meter_at (q));
	// The reference is looked up at the meter's own position and not at q, because the bar count
	// of the metric starts from there.
	return TempoMetric (tempo_at (q), m, previous_bbt_reference_at_superclock (m.sclock ()));
}

TempoMetric
TempoMap::metric_at (BBT_Argument const& b, bool) const
{
	MeterPoint const& m (*_meters[meter_index_at_bbt (b)]);
	return TempoMetric (tempo_at (m.quarters_at (b)), m, previous_bbt_reference_at_superclock (m.sclock ()));
}

TempoPoint const*
TempoMap::previous_tempo (TempoPoint const& p) const
{
	return neighbour<TempoPoint> (_tempos, own_tempo (p), -1);
}

TempoPoint const*
TempoMap::next_tempo (TempoPoint const& p) const
{
	return neighbour<TempoPoint> (_tempos, own_tempo (p), 1);
}

MeterPoint const*
TempoMap::previous_meter (MeterPoint const& p) const
{
	return neighbour<MeterPoint> (_meters, own_meter (p), -1);
}

MeterPoint const*
TempoMap::next_meter (MeterPoint const& p) const
{
	return neighbour<MeterPoint> (_meters, own_meter (p), 1);
}

double
TempoMap::max_notes_per_minute () const
{
	// Speed changes steadily along a ramp, so its extremes lie at its two ends and no point in
	// between needs looking at.
	double r = 0.0;
	for (TempoPoint const* t : _tempos) {
		r = std::max (r, t->note_types_per_minute ());
		if (t->actually_ramped ()) {
			r = std::max (r, t->end_note_types_per_minute ());
		}
	}
	return r;
}

double
TempoMap::min_notes_per_minute () const
{
	// Starts at the largest double so that the first tempo replaces it; the view holds at least
	// the initial tempo.
	double r = std::numeric_limits<double>::max ();
	for (TempoPoint const* t : _tempos) {
		r = std::min (r, t->note_types_per_minute ());
		if (t->actually_ramped ()) {
			r = std::min (r, t->end_note_types_per_minute ());
		}
	}
	return r;
}

/* ------------------------------------------------------------------ */
/* conversions                                                          */

Beats
TempoMap::quarters_at_superclock (superclock_t s) const
{
	return _tempos[tempo_index_at_superclock (s)]->quarters_at_superclock (s);
}

Beats
TempoMap::quarters_at (timepos_t const& t) const
{
	return quarters_for_position (t);
}

Beats
TempoMap::quarters_at (BBT_Argument const& b) const
{
	return _meters[meter_index_at_bbt (b)]->quarters_at (b);
}

superclock_t
TempoMap::superclock_at (Beats const& q) const
{
	return _tempos[tempo_index_at_quarters (q)]->superclock_at (q);
}

superclock_t
TempoMap::superclock_at (BBT_Argument const& b) const
{
	return superclock_at (quarters_at (b));
}

superclock_t
TempoMap::superclock_at (timepos_t const& t) const
{
	return t.is_beats () ? superclock_at (t.beats ()) : t.val ();
}

BBT_Argument
TempoMap::bbt_at (Beats const& q) const
{
	MeterPoint const* m = _meters[meter_index_at_quarters (q)];
	// The same bar number can occur after several markers, so the result carries the position of
	// the last marker at or before q, or the start of the timeline when there is none.
	auto b = std::upper_bound (_bartimes.begin (), _bartimes.end (), q, [] (Beats const& v, MusicTimePoint const* p) { return v < p->beats (); });
	timepos_t const ref = (b == _bartimes.begin ()) ? timepos_t () : (*(b - 1))->time ();
	return BBT_Argument (ref, m->bbt_at (q));
}

BBT_Argument
TempoMap::bbt_at (timepos_t const& t) const
{
	return bbt_at (quarters_for_position (t));
}

BBT_Argument
TempoMap::bbt_at_superclock (superclock_t s) const
{
	return bbt_at (quarters_at_superclock (s));
}

timepos_t
TempoMap::previous_bbt_reference_at_superclock (superclock_t s) const
{
	auto b = std::upper_bound (_bartimes.begin (), _bartimes.end (), s, [] (superclock_t v, MusicTimePoint const* p) { return v < p->sclock (); });
	return (b == _bartimes.begin ()) ? timepos_t () : (*(b - 1))->time ();
}

BBT_Argument
TempoMap::bbt_walk (BBT_Argument const& pos, BBT_Offset const& o) const
{
	/* bars first (a bar is a bar whatever the meter), then beats and ticks
	 * in the meter in force at that bar */
	BBT_Argument const at_bar (pos.reference (), BBT_Time (pos.bars + o.bars, 1, 0));
	// Going 2 bars and 1 beat from 3|2|0, the meter is looked up at 5|1|0 and the beat is then
	// added to 5|2|0. The reference is passed along unchanged, so the bars are counted from the
	// same marker as before.
	MeterPoint const& m (*_meters[meter_index_at_bbt (at_bar)]);
	BBT_Time const r = m.bbt_add (BBT_Time (pos.bars + o.bars, pos.beats, pos.ticks), BBT_Offset (0, o.beats, o.ticks));
	return BBT_Argument (pos.reference (), r);
}

Beats
TempoMap::bbtwalk_to_quarters (Beats const& start, BBT_Offset const& o) const
{
	return quarters_at (bbt_walk (bbt_at (start), o));
}

timecnt_t
TempoMap::bbt_duration_at (timepos_t const& pos, BBT_Offset const& o) const
{
	BBT_Argument const start (bbt_at (pos));
	// The start is converted back from its bar position instead of being taken from pos, so both
	// ends have gone through the same rounding before they are subtracted.
	Beats const q0 = quarters_at (start);
	Beats const q1 = quarters_at (bbt_walk (start, o));
	if (pos.is_beats ()) {
		return timecnt_t (q1 - q0, pos);
	}
	return timecnt_t::from_superclock (superclock_at (q1) - superclock_at (q0), pos);
}

// A length has no fixed counterpart in the other domain, since that depends on the tempos it
// covers. It is measured from pos: both ends are converted and subtracted. When the domain already
// matches, only the position it is anchored to changes.
timecnt_t
TempoMap::convert_duration (timecnt_t const& d, timepos_t const& pos, TimeDomain domain) const
{
	if (d.time_domain () == domain) {
		return timecnt_t (d.distance (), pos);
	}
	if (domain == BeatTime) {
		superclock_t const s0 = superclock_at (pos);
		Beats const q = quarters_at_superclock (s0 + d.magnitude ()) - quarters_at_superclock (s0);
		return timecnt_t (q, pos);
	}
	Beats const q0 = quarters_for_position (pos);
	return timecnt_t::from_superclock (superclock_at (q0 + Beats::ticks (d.magnitude ())) - superclock_at (q0), pos);
}

/* ------------------------------------------------------------------ */
/* grid                                                                 */

static inline int32_t
division_tick (int64_t k, uint32_t div)
{
	// Multiplying before dividing keeps rounding errors from adding up: the third division of
	// three lands exactly on the next beat even if a third of a beat is not a whole number of
	// ticks. The 64-bit k keeps the product from overflowing.
	return (int32_t) ((k * ticks_per_beat) / div);
}

// Appends the grid points in [start, end) to ret without clearing it. With bar_mod above zero it
// gives every bar_mod-th bar line, otherwise each beat split into beat_div parts. It walks the
// meters in turn, so the spacing starts afresh at each one.
void
TempoMap::get_grid (TempoMapPoints& ret, superclock_t start, superclock_t end, uint32_t bar_mod, uint32_t beat_div) const
{
	if (end <= start) {
		return;
	}
	if (beat_div < 1) {
		beat_div = 1;
	}
	if (beat_div > (uint32_t) ticks_per_beat) {
		beat_div = ticks_per_beat;
	}

	Beats const q_start = quarters_at_superclock (start);
	// Only ever moves forward, in step with the rising positions, which saves a tempo search for
	// each point.
	size_t ti = tempo_index_at_quarters (q_start);
	/* guards against ranges that run off the end of the timeline */
	size_t const max_points = ret.size () + (size_t (1) << 20);
	superclock_t last_s = std::numeric_limits<superclock_t>::min ();

	for (size_t mi = meter_index_at_quarters (q_start); mi < _meters.size (); ++mi) {
		MeterPoint const* m = _meters[mi];
		bool const last = (mi + 1 == _meters.size ());
		Beats const seg_end = last ? Beats::max () : _meters[mi + 1]->beats ();
		Beats const q0 = std::max (q_start, m->beats ());
		BBT_Time const b0 = m->bbt_at (q0);

		// Returns 0 to go on, 1 when the point belongs to the next meter and 2 when the whole grid
		// is finished. Points before start are skipped without stopping, since the first division
		// can round to just before it.
		auto emit = [&] (BBT_Time const& bt) -> int {
			Beats const q = m->quarters_at (bt);
			if (q >= seg_end) {
				return 1; /* next meter */
			}
			while (ti + 1 < _tempos.size () && _tempos[ti + 1]->beats () <= q) {
				++ti;
			}
			superclock_t const s = _tempos[ti]->superclock_at (q);
			if (s >= end || s < last_s || s >= timepos_t::max_value || ret.size () >= max_points) {
				return 2; /* done */
			}
			last_s = s;
			if (s >= start) {
				ret.push_back (TempoMapPoint (TempoMetric (*_tempos[ti], *m), s, q, bt));
			}
			return 0;
		};

		if (bar_mod > 0) {
			// The first candidate is the next whole bar, then the next one on the pattern 1, 1 +
			// bar_mod, and so on. With bar_mod = 4, a start at 6|2|0 gives bar 7, off = 5, and so
			// bar 9; a start at 5|1|0 stays at bar 5.
			int64_t bar = b0.is_bar () ? b0.bars : (int64_t) b0.bars + 1;
			int64_t const off = floor_div (bar - 1, bar_mod) * (int64_t) bar_mod + 1;
			if (off < bar) {
				bar = off + bar_mod;
			} else {
				bar = off;
			}
			for (;; bar += bar_mod) {
				int r = emit (BBT_Time ((int32_t) bar, 1, 0));
				if (r == 1) {
					break;
				}
				if (r == 2) {
					return;
				}
			}
		} else {
			int64_t bar = b0.bars;
			int64_t beat = b0.beats;
			// Rounds the start down to a division and then up by one if that lies before it, so
			// the first point is the first division at or after the start within this meter.
			int64_t k = ((int64_t) b0.ticks * beat_div) / ticks_per_beat;
			if (division_tick (k, beat_div) < b0.ticks) {
				++k;
			}
			int const dpb = m->divisions_per_bar ();
			for (;;) {
				// Carries divisions into beats before beats into bars. In the other order a beat
				// just raised past the bar's end would be emitted as it is.
				if (k >= beat_div) {
					k = 0;
					++beat;
				}
				if (beat > dpb) {
					beat = 1;
					++bar;
				}
				int r = emit (BBT_Time ((int32_t) bar, (int32_t) beat, division_tick (k, beat_div)));
				if (r == 1) {
					break;
				}
				if (r == 2) {
					return;
				}
				++k;
			}
		}
	}
}

/* ------------------------------------------------------------------ */
/* editing                                                              */

/* the furthest position a point may take (state files refuse anything beyond) */
static Beats
clamp_point_position (Beats const& q)
{
	Beats const lim = Beats::beats (INT64_C (1) << 40);
	return q > lim ? lim : q;
}

// Sets the tempo at q, reusing a tempo or marker that already sits there so that positions do not
// pile up with duplicates. Positions at or below zero change the initial tempo, which can't
// continue from anything and has its flag cleared. The reference returned points into this map and
// lasts until that point is removed.
TempoPoint&
TempoMap::add_tempo_at_quarters (Tempo const& t, Beats const& q_in)
{
	Beats const q = clamp_point_position (q_in);
	if (q <= Beats ()) {
		TempoPoint* init = _own_tempos.front ().get ();
		static_cast<Tempo&> (*init) = t;
		init->_continuing = false;
		reset ();
		return *init;
	}
	for (auto& p : _own_tempos) {
		if (p->_quarters == q) {
			static_cast<Tempo&> (*p) = t;
			reset ();
			return *p;
		}
	}
	for (auto& p : _own_bartimes) {
		if (p->_quarters == q) {
			static_cast<Tempo&> (*p) = t;
			reset ();
			return *p;
		}
	}
	TempoPoint* np = new TempoPoint (t, 0, q, BBT_Time ());

	/* inside a ramp: the part of the ramp before the new point stays as it
	 * was; a new point that copies the ramp's tempo carries the rest of it */
	TempoPoint* governing = _tempos[tempo_index_at_quarters (q)];
	if (governing->actually_ramped () && governing->beats () < q) {
		// Read from the ramp while it is still whole. If a ramp from 60 to 120 is split half way
		// in beats, the first part ends at 90, and a copy of the ramp's tempo starts at 90 and
		// still ends at 120, so the curve is unchanged. A different tempo keeps its own values.
		superclock_t const here = governing->superclocks_per_note_type_at (timepos_t (q));
		bool const copy_of_ramp = (static_cast<Tempo const&> (*governing) == t);
		if (copy_of_ramp) {
			superclock_t const spnt = std::max<superclock_t> (1, std::llround ((double) here * governing->note_type () / np->note_type ()));
			np->set_superclocks_per_note_type (spnt);
			np->_continuing = false;
		}
		governing->set_end_superclocks_per_note_type (here);
	}

	_own_tempos.emplace_back (np);
	reset ();
	return *np;
}

TempoPoint&
TempoMap::set_tempo (Tempo const& t, timepos_t const& pos)
{
	// A marker's exact place is its superclock, while its quarters are rounded to a tick. Matching
	// by superclock first keeps a tempo meant for the marker from landing as a new point a tick
	// away.
	if (pos.is_superclock ()) {
		for (auto& p : _own_bartimes) {
			if (p->_sclock == pos.val ()) {
				static_cast<Tempo&> (*p) = t;
				reset ();
				return *p;
			}
		}
	}
	return add_tempo_at_quarters (t, quarters_for_position (pos));
}

TempoPoint&
TempoMap::set_tempo (Tempo const& t, BBT_Argument const& b)
{
	return add_tempo_at_quarters (t, quarters_at (b));
}

// The meter lands on a bar line and not always where it was asked for: in 4/4 from the start,
// quarter 5 is 2|2|0 and the meter goes to quarter 4. Callers that need the final place must read
// it from the returned point.
MeterPoint&
TempoMap::add_meter_at_quarters (Meter const& m, Beats const& q_in)
{
	/* the nearest bar start in the meter in force */
	MeterPoint const& prev (meter_at (q_in));
	Beats q = clamp_point_position (prev.quarters_at (prev.round_to_bar (prev.bbt_at (q_in))));

	if (q <= Beats ()) {
		MeterPoint* init = _own_meters.front ().get ();
		static_cast<Meter&> (*init) = m;
		reset ();
		return *init;
	}
	for (auto& p : _own_meters) {
		if (p->_quarters == q) {
			static_cast<Meter&> (*p) = m;
			reset ();
			return *p;
		}
	}
	for (auto& p : _own_bartimes) {
		if (p->_quarters == q) {
			static_cast<Meter&> (*p) = m;
			reset ();
			return *p;
		}
	}
	MeterPoint* np = new MeterPoint (m, 0, q, BBT_Time ());
	_own_meters.emplace_back (np);
	reset ();
	return *np;
}

MeterPoint&
TempoMap::set_meter (Meter const& m, timepos_t const& pos)
{
	return add_meter_at_quarters (m, quarters_for_position (pos));
}

MeterPoint&
TempoMap::set_meter (Meter const& m, BBT_Argument const& b)
{
	return add_meter_at_quarters (m, quarters_at (b));
}

// Puts a marker at the superclock of pos, kept at zero or above and below half of the largest
// position. A marker already there gets only the new bar position and name; its tempo and meter
// stay.
MusicTimePoint&
TempoMap::set_bartime (BBT_Time const& bbt_in, timepos_t const& pos, std::string const& name)
{
	superclock_t sc = superclock_at (pos);
	if (sc < 0) {
		sc = 0;
	}
	if (sc >= timepos_t::max_value / 2) {
		sc = timepos_t::max_value / 2 - 1;
	}
	BBT_Time const bbt (marker_bbt (bbt_in));
	for (auto& p : _own_bartimes) {
		if (p->_sclock == sc) {
			p->_bbt = bbt;
			p->set_name (name);
			reset ();
			return *p;
		}
	}
	Beats const q = quarters_at_superclock (sc);
	// A new marker is a tempo and a meter in its own right, so it copies those in force. Both
	// flags are dropped so that the copy keeps its own speed instead of taking one from the point
	// before.
	Tempo t (tempo_at (sc));
	t._continuing = false;
	t._locked_to_meter = false;
	Meter const m (meter_at (q));
	MusicTimePoint* np = new MusicTimePoint (sc, q, bbt, t, m, name);
	_own_bartimes.emplace_back (np);
	reset ();
	return *np;
}

bool
TempoMap::remove_tempo (TempoPoint const& tp, bool)
{
	TempoPoint* own = own_tempo (tp);
	// The initial tempo must stay, and a marker goes only through remove_bartime(), since it
	// carries a meter too. erase_owned() comes last because it already changes the list.
	if (!own || own == _own_tempos.front ().get () || dynamic_cast<MusicTimePoint*> (own) || !erase_owned (_own_tempos, own)) {
		return false;
	}
	reset ();
	return true;
}

bool
TempoMap::remove_meter (MeterPoint const& mp, bool)
{
	MeterPoint* own = own_meter (mp);
	if (!own || own == _own_meters.front ().get () || dynamic_cast<MusicTimePoint*> (own) || !erase_owned (_own_meters, own)) {
		return false;
	}
	reset ();
	return true;
}

bool
TempoMap::remove_bartime (MusicTimePoint const& p, bool)
{
	// Removing a marker takes its tempo, meter and bar count away together, and the following
	// points are renumbered by reset() from whatever came before.
	MusicTimePoint* own = own_bartime (p);
	if (!own || !erase_owned (_own_bartimes, own)) {
		return false;
	}
	reset ();
	return true;
}

void
TempoMap::replace_tempo (TempoPoint const& old, Tempo const& thenew, timepos_t const& pos)
{
	TempoPoint* own = own_tempo (old);
	if (!own) {
		set_tempo (thenew, pos);
		return;
	}
	// These points can't move, so only the tempo is replaced and pos is ignored.
	if (own == _own_tempos.front ().get () || dynamic_cast<MusicTimePoint*> (own)) {
		static_cast<Tempo&> (*own) = thenew;
		reset ();
		return;
	}
	// Frees the point, so neither own nor an old that refers to the same point may be used after
	// this line.
	remove_tempo (*own, false);
	set_tempo (thenew, pos);
}

void
TempoMap::replace_bartime (MusicTimePoint const& tp, bool)
{
	MusicTimePoint* own = own_bartime (tp);
	if (!own) {
		own = &set_bartime (tp.bbt (), tp.time (), tp.name ());
	}
	// Copies the tempo and meter parts, bar position and name but no timeline position, so an
	// existing marker stays at its superclock.
	static_cast<Tempo&> (*own) = static_cast<Tempo const&> (tp);
	static_cast<Meter&> (*own) = static_cast<Meter const&> (tp);
	own->_bbt = marker_bbt (tp.bbt ());
	own->set_name (tp.name ());
	reset ();
}

bool
TempoMap::set_continuing (TempoPoint const& tp, bool yn)
{
	TempoPoint* own = own_tempo (tp);
	if (!own || own == _own_tempos.front ().get () || own->_continuing == yn) {
		return false;
	}
	own->_continuing = yn;
	reset ();
	return true;
}

// Turning a ramp on aims its end at the start speed of the next tempo, so a next point must exist.
// Turning it off makes the end equal to the start. False means that nothing changed, which
// includes a next tempo at the same speed.
bool
TempoMap::set_ramped (TempoPoint const& tp, bool yn)
{
	TempoPoint* own = own_tempo (tp);
	if (!own) {
		return false;
	}
	if (yn) {
		TempoPoint const* next = next_tempo (*own);
		if (!next) {
			return false;
		}
		// The next speed is restated in this point's note type: 600 superclocks per quarter become
		// 300 for an eighth-note tempo.
		superclock_t const e = std::max<superclock_t> (1, std::llround (next->superclocks_per_quarter_note () * 4.0 / own->note_type ()));
		if (e == own->_end_superclocks_per_note_type) {
			return false;
		}
		own->set_end_superclocks_per_note_type (e);
	} else {
		if (!own->ramped ()) {
			return false;
		}
		own->set_end_superclocks_per_note_type (own->_superclocks_per_note_type);
	}
	reset ();
	return true;
}

void
TempoMap::change_tempo (TempoPoint const& tp, Tempo const& t)
{
	TempoPoint* own = own_tempo (tp);
	if (!own) {
		return;
	}
	static_cast<Tempo&> (*own) = t;
	reset ();
}

bool
TempoMap::move_tempo (TempoPoint const& tp, timepos_t const& pos, bool)
{
	TempoPoint* own = own_tempo (tp);
	if (!own || own == _own_tempos.front ().get () || dynamic_cast<MusicTimePoint*> (own)) {
		return false;
	}
	Beats const q = quarters_for_position (pos);
	if (q == own->_quarters) {
		return false;
	}
	TempoPoint const* prev = previous_tempo (*own);
	TempoPoint const* next = next_tempo (*own);
	// The point has to stay strictly between its neighbours, markers included, so a move never
	// changes the order of the tempos or puts two at one place.
	if ((prev && q <= prev->beats ()) || (next && q >= next->beats ()) || q <= Beats ()) {
		return false;
	}
	own->_quarters = q;
	reset ();
	return true;
}

bool
TempoMap::move_meter (MeterPoint const& mp, timepos_t const& pos, bool)
{
	MeterPoint* own = own_meter (mp);
	if (!own || own == _own_meters.front ().get () || dynamic_cast<MusicTimePoint*> (own)) {
		return false;
	}
	MeterPoint const* prev = previous_meter (*own);
	MeterPoint const* next = next_meter (*own);
	if (!prev) {
		return false;
	}
	Beats const q_in = quarters_for_position (pos);
	// Rounded to a bar of the previous meter, which will govern the stretch up to the new place;
	// the meter being moved has no say in where it can start.
	Beats const q = prev->quarters_at (prev->round_to_bar (prev->bbt_at (q_in)));
	if (q == own->_quarters || q <= prev->beats () || (next && q >= next->beats ())) {
		return false;
	}
	own->_quarters = q;
	reset ();
	return true;
}

/* the end superclocks per quarter that makes a section of `dq` quarters
 * starting at spq0 last `target` superclocks (speed linear in beats) */
static double
solve_end_spq (double spq0, double dq, double target)
{
	double const avg = target / dq;
	// Close to equal speeds the average formula divides two tiny differences, so a constant
	// section is returned instead.
	if (std::fabs (avg - spq0) < 1e-9 * spq0) {
		return spq0;
	}
	// Bisection works because the average rises with the end value. The midpoint is geometric
	// since the range spans twelve powers of ten; the first probe is the start speed itself and
	// settles whether the section slows down or speeds up. dq must be above zero.
	double lo = spq0 * 1e-6;
	double hi = spq0 * 1e6;
	for (int i = 0; i < 200; ++i) {
		double const mid = std::sqrt (lo * hi);
		if (average_spq (spq0, mid) < avg) {
			lo = mid;
		} else {
			hi = mid;
		}
	}
	return std::sqrt (lo * hi);
}

static bool
sane_spnt (double spnt)
{
	/* between 0.01 and 100000 note types per minute */
	double const sps = (double) superclock_ticks_per_second ();
	// Superclocks per note type fall as the speed rises, so the fastest allowed tempo gives the
	// lower bound and the slowest the upper one.
	return std::isfinite (spnt) && spnt >= sps * 60.0 / 100000.0 && spnt <= sps * 60.0 / 0.01;
}

// Gives the focus a new speed and adjusts the tempo before it so that the next tempo stays at its
// time. The sums treat the stretches from prev to focus and from focus to next as one section
// each. prev and focus may be the same point. Nothing is changed unless all new values are usable.
bool
TempoMap::twist (TempoPoint const& prev, TempoPoint const& focus, TempoPoint const& next, double npm, bool ramped)
{
	TempoPoint* p = own_tempo (prev);
	TempoPoint* f = own_tempo (focus);
	TempoPoint* n = own_tempo (next);
	if (!p || !f || !n || f == n || !(npm > 0.0) || !std::isfinite (npm)) {
		return false;
	}
	if (!(p->beats () <= f->beats () && f->beats () < n->beats ())) {
		return false;
	}

	// Taken before any speed changes: s_n is the time that the adjusted sections have to hit.
	superclock_t const s_p = p->sclock ();
	superclock_t const s_n = n->sclock ();
	double const dq_fn = (double) (n->beats () - f->beats ()).to_ticks () / ticks_per_beat;
	double const dq_pf = (double) (f->beats () - p->beats ()).to_ticks () / ticks_per_beat;

	superclock_t const f_spnt = Tempo::double_npm_to_scpn (npm);
	double const f_spq = (double) f_spnt * f->note_type () / 4.0;

	/* new values, applied only when all of them are usable */
	superclock_t f_start = f_spnt;
	superclock_t f_end = f_spnt;
	superclock_t p_start = p->_superclocks_per_note_type;
	superclock_t p_end = p->_end_superclocks_per_note_type;

	if (!ramped) {
		if (p != f) {
			// Works back from the next tempo. With s_p = 0, s_n = 8000, 4 quarters on each side
			// and a focus speed of 1500 per quarter, the focus must start at 8000 - 6000 = 2000,
			// so the previous tempo becomes 2000 / 4 = 500 per quarter. A focus so slow that it
			// would start at or before prev is refused.
			double const s_f = (double) s_n - dq_fn * f_spq;
			if (s_f <= (double) s_p) {
				return false;
			}
			double const spq = (s_f - (double) s_p) / dq_pf;
			double const spnt = spq * 4.0 / p->note_type ();
			// Also catches prev and focus at the same quarter, where the division by zero gives
			// infinity.
			if (!sane_spnt (spnt)) {
				return false;
			}
			p_start = p_end = std::llround (spnt);
		}
	} else {
		double const n_spq = n->superclocks_per_quarter_note ();
		if (p != f) {
			/* the focus ramps to the next tempo */
			f_end = std::max<superclock_t> (1, std::llround (n_spq * 4.0 / f->note_type ()));
			double const s_f = (double) s_n - dq_fn * average_spq (f_spq, n_spq);
			if (s_f <= (double) s_p) {
				return false;
			}
			// The previous tempo keeps its start speed; only its end is solved for, so that the
			// ramp takes exactly the time left before the focus.
			double const e_spq = solve_end_spq (p->superclocks_per_quarter_note (), dq_pf, s_f - (double) s_p);
			double const spnt = e_spq * 4.0 / p->note_type ();
			if (!sane_spnt (spnt)) {
				return false;
			}
			p_end = std::llround (spnt);
		} else {
			/* the focus starts at the new speed and ramps to whatever reaches the next tempo in time */
			double const e_spq = solve_end_spq (f_spq, dq_fn, (double) (s_n - f->sclock ()));
			double const spnt = e_spq * 4.0 / f->note_type ();
			if (!sane_spnt (spnt)) {
				return false;
			}
			f_end = std::llround (spnt);
		}
	}

	if (!sane_spnt ((double) f_start) || !sane_spnt ((double) f_end)) {
		return false;
	}

	// When prev and focus are the same point the focus values are written last and win, so this
	// order matters.
	p->set_superclocks_per_note_type (p_start);
	p->set_end_superclocks_per_note_type (p_end);
	f->set_superclocks_per_note_type (f_start);
	f->set_end_superclocks_per_note_type (f_end);
	if (p != f) {
		/* the twist sets the focus speed itself */
		f->_continuing = false;
	}
	reset ();
	return true;
}

bool
TempoMap::constant_twist_tempi (TempoPoint const& prev, TempoPoint const& focus, TempoPoint const& next, double npm)
{
	return twist (prev, focus, next, npm, false);
}

bool
TempoMap::ramped_twist_tempi (TempoPoint const& prev, TempoPoint const& focus, TempoPoint const& next, double npm)
{
	return twist (prev, focus, next, npm, true);
}

// Removes the tempos before pos, going back only to the last marker when stop_at_music_times is
// set. If the tempo in force at pos is among them, its values move to the keeper, which is that
// marker or the initial tempo.
bool
TempoMap::clear_tempos_before (timepos_t const& pos, bool stop_at_music_times)
{
	superclock_t const sc = superclock_at (pos);
	superclock_t limit = -1;
	TempoPoint* keeper = _own_tempos.front ().get ();
	if (stop_at_music_times) {
		for (auto& b : _own_bartimes) {
			if (b->_sclock < sc) {
				limit = b->_sclock;
				keeper = b.get ();
			}
		}
	}
	// A copy, because the point it comes from may be erased below.
	Tempo const in_force (tempo_at (sc));
	TempoPoint const* governing = &tempo_at (sc);
	bool governing_removed = false;
	bool const removed = erase_later_points (_own_tempos, [&] (TempoPoint const& t) {
		if (t._sclock >= sc || t._sclock <= limit) {
			return false;
		}
		if (&t == governing) {
			governing_removed = true;
		}
		return true;
	});
	if (!removed) {
		return false;
	}
	if (governing_removed) {
		static_cast<Tempo&> (*keeper) = in_force;
		keeper->_continuing = false;
	}
	reset ();
	return true;
}

bool
TempoMap::clear_tempos_after (timepos_t const& pos, bool stop_at_music_times)
{
	superclock_t const sc = superclock_at (pos);
	superclock_t limit = std::numeric_limits<superclock_t>::max ();
	if (stop_at_music_times) {
		// The list is in superclock order after reset(), so the first marker past pos is the
		// nearest one.
		for (auto& b : _own_bartimes) {
			if (b->_sclock > sc) {
				limit = b->_sclock;
				break;
			}
		}
	}
	bool const removed = erase_later_points (
	        _own_tempos, [&] (TempoPoint const& t) { return t._sclock > sc && t._sclock < limit; });
	if (!removed) {
		return false;
	}
	reset ();
	/* a ramp with nothing left to ramp to becomes constant */
	TempoPoint* last = _tempos.back ();
	// The tempo it was heading for may be gone. The check needs the rebuilt view to know which
	// point is now last, hence a second reset() after the change.
	if (last->ramped ()) {
		last->set_end_superclocks_per_note_type (last->_superclocks_per_note_type);
		reset ();
	}
	return true;
}

// Moves everything at or after a position, the initial tempo and meter excepted. The amount is
// worked out in both domains on the unshifted map, because tempos and meters are stored in
// quarters and markers in superclocks.
void
TempoMap::shift (timepos_t const& at, timecnt_t const& by)
{
	if (by.is_zero ()) {
		return;
	}
	superclock_t const s_at = superclock_at (at);
	Beats const q_at = quarters_for_position (at);
	Beats dq;
	superclock_t ds;
	if (by.time_domain () == BeatTime) {
		dq = by.distance ().beats ();
		ds = superclock_at (q_at + dq) - s_at;
	} else {
		ds = by.magnitude ();
		dq = quarters_at_superclock (s_at + ds) - q_at;
	}
	for (auto i = _own_tempos.begin () + 1; i != _own_tempos.end (); ++i) {
		if ((*i)->_quarters >= q_at) {
			(*i)->_quarters += dq;
		}
	}
	for (auto i = _own_meters.begin () + 1; i != _own_meters.end (); ++i) {
		if ((*i)->_quarters >= q_at) {
			(*i)->_quarters += dq;
		}
	}
	for (auto& b : _own_bartimes) {
		if (b->_sclock >= s_at) {
			b->_sclock += ds;
		}
	}
	reset ();
}

// Each list is cut in the domain its points are fixed in, so both pairs must describe the same
// range. The views are left pointing at erased points; the caller has to call reset() before any
// lookup.
void
TempoMap::remove_range (superclock_t s0, superclock_t s1, Beats const& q0, Beats const& q1, bool ripple)
{
	/* the initial tempo and meter stay */
	auto quarters_of = [] (Point& p) -> Beats& { return p._quarters; };
	remove_span (_own_tempos, 1, q0, q1, ripple, quarters_of);
	remove_span (_own_meters, 1, q0, q1, ripple, quarters_of);
	remove_span (_own_bartimes, 0, s0, s1, ripple, [] (Point& p) -> superclock_t& { return p._sclock; });
}

// Cuts out a stretch of time and closes the gap. Returns false when no point other than the
// initial ones lies at or after pos, since moving nothing back would leave the map as it is.
bool
TempoMap::remove_time (timepos_t const& pos, timecnt_t const& duration)
{
	if (!duration.is_positive ()) {
		return false;
	}
	superclock_t const s0 = superclock_at (pos);
	Beats const q0 = quarters_for_position (pos);
	superclock_t s1;
	Beats q1;
	if (duration.time_domain () == BeatTime) {
		q1 = q0 + duration.distance ().beats ();
		s1 = superclock_at (q1);
	} else {
		s1 = s0 + duration.magnitude ();
		q1 = quarters_at_superclock (s1);
	}

	bool changed = false;
	for (TempoPoint const* t : _tempos) {
		if (t != _tempos.front () && (t->beats () >= q0 || t->sclock () >= s0)) {
			changed = true;
		}
	}
	for (MeterPoint const* m : _meters) {
		if (m != _meters.front () && (m->beats () >= q0 || m->sclock () >= s0)) {
			changed = true;
		}
	}
	if (!changed) {
		return false;
	}

	/* what is in force at the end of the removed range carries on from pos */
	Tempo const end_tempo (tempo_at (q1));
	Meter const end_meter (meter_at (q1));
	bool const tempo_changes = &tempo_at (q1) != &tempo_at (q0);
	bool const meter_changes = &meter_at (q1) != &meter_at (q0);

	remove_range (s0, s1, q0, q1, true);
	reset ();
	if (tempo_changes && !(static_cast<Tempo const&> (tempo_at (q0)) == end_tempo)) {
		add_tempo_at_quarters (end_tempo, q0);
	}
	if (meter_changes && !(static_cast<Meter const&> (meter_at (q0)) == end_meter)) {
		add_meter_at_quarters (end_meter, q0);
	}
	return true;
}

// Returns a new buffer, which the caller owns, or null when the range is empty or reversed.
// Positions in it are relative to start, so a point at start is stored at zero, while bar
// positions are kept as they were. The map itself is not changed.
TempoMapCutBuffer*
TempoMap::copy (timepos_t const& start, timepos_t const& end) const
{
	superclock_t const s0 = superclock_at (start);
	superclock_t const s1 = superclock_at (end);
	Beats const q0 = quarters_for_position (start);
	Beats const q1 = quarters_for_position (end);
	if (s1 <= s0) {
		return nullptr;
	}
	TempoMapCutBuffer* cb = new TempoMapCutBuffer (start.is_beats () ? timecnt_t (q1 - q0, start) : timecnt_t::from_superclock (s1 - s0, start));
	cb->_start_tempo.reset (new Tempo (tempo_at (q0)));
	cb->_start_meter.reset (new Meter (meter_at (q0)));
	cb->_end_tempo.reset (new Tempo (tempo_at (q1)));
	cb->_end_meter.reset (new Meter (meter_at (q1)));

	for (Point const* p : _points) {
		if (p->sclock () < s0 || p->sclock () >= s1) {
			continue;
		}
		superclock_t const rs = p->sclock () - s0;
		Beats const rq = p->beats () - q0;
		// A marker is also a tempo point and a meter point, so it must be tested for first or it
		// would be stored as a plain tempo.
		if (MusicTimePoint const* m = dynamic_cast<MusicTimePoint const*> (p)) {
			cb->_bartimes.push_back (new MusicTimePoint (rs, rq, m->bbt (), *m, *m, m->name ()));
		} else if (TempoPoint const* t = dynamic_cast<TempoPoint const*> (p)) {
			cb->_tempos.push_back (new TempoPoint (*t, rs, rq, t->bbt ()));
		} else if (MeterPoint const* mp = dynamic_cast<MeterPoint const*> (p)) {
			cb->_meters.push_back (new MeterPoint (*mp, rs, rq, mp->bbt ()));
		}
	}
	return cb;
}

TempoMapCutBuffer*
TempoMap::cut (timepos_t const& start, timepos_t const& end, bool ripple)
{
	// The copy is made first, while the points still exist. Without ripple the later points keep
	// their places and the range is left with a gap.
	TempoMapCutBuffer* cb = copy (start, end);
	if (!cb) {
		return nullptr;
	}
	if (ripple) {
		remove_time (start, start.distance (end));
	} else {
		remove_range (superclock_at (start), superclock_at (end), quarters_for_position (start), quarters_for_position (end), false);
		reset ();
	}
	return cb;
}

void
TempoMap::paste (TempoMapCutBuffer const& cb, timepos_t const& position, bool ripple, std::string const& name, bool restore_after)
{
	if (cb.empty ()) {
		return;
	}
	Beats const q_pos = quarters_for_position (position);
	superclock_t const s_pos = superclock_at (position);

	/* the length of the pasted range, in quarters */
	Beats q_len;
	if (cb.duration ().time_domain () == BeatTime) {
		q_len = cb.duration ().distance ().beats ();
	} else {
		q_len = quarters_at_superclock (s_pos + cb.duration ().magnitude ()) - q_pos;
	}

	Tempo const after_tempo (tempo_at (q_pos + q_len));
	Meter const after_meter (meter_at (q_pos + q_len));

	if (ripple) {
		shift (position, timecnt_t (q_len, position));
	}

	for (TempoPoint const* t : cb.tempos ()) {
		add_tempo_at_quarters (*t, q_pos + t->beats ());
	}
	for (MeterPoint const* m : cb.meters ()) {
		// Goes through the bar rounding, so a pasted meter may end up at a different distance from
		// position than it had in the buffer.
		add_meter_at_quarters (*m, q_pos + m->beats ());
	}
	for (MusicTimePoint const* b : cb.bartimes ()) {
		MusicTimePoint& np = set_bartime (b->bbt (), timepos_t::from_superclock (s_pos + b->sclock ()), b->name ().empty () ? name : b->name ());
		// set_bartime() fills a new marker with the tempo and meter of its surroundings, or keeps
		// those of a marker already there. The pasted ones have to replace them, and positions are
		// then worked out again.
		static_cast<Tempo&> (np) = static_cast<Tempo const&> (*b);
		static_cast<Meter&> (np) = static_cast<Meter const&> (*b);
		reset ();
	}

	if (restore_after) {
		Beats const q_end = q_pos + q_len;
		if (!(static_cast<Tempo const&> (tempo_at (q_end)) == after_tempo)) {
			add_tempo_at_quarters (after_tempo, q_end);
		}
		if (!(static_cast<Meter const&> (meter_at (q_end)) == after_meter)) {
			add_meter_at_quarters (after_meter, q_end);
		}
	}
}

void
TempoMap::dump (std::ostream& o) const
{
	o << "TempoMap @ " << (void const*) this << " (" << _tempos.size () << " tempos, " << _meters.size () << " meters, " << _bartimes.size () << " bars-and-beats markers)\n";
	for (Point const* p : _points) {
		if (MusicTimePoint const* m = dynamic_cast<MusicTimePoint const*> (p)) {
			o << "  " << *m << "\n";
		} else if (TempoPoint const* t = dynamic_cast<TempoPoint const*> (p)) {
			o << "  " << *t << "\n";
		} else if (MeterPoint const* mp = dynamic_cast<MeterPoint const*> (p)) {
			o << "  " << *mp << "\n";
		}
	}
}

bool
TempoMap::operator== (TempoMap const& o) const
{
	// Compares what the map is built from, not the derived views. The markers are left to their
	// own comparison instead of same_points(), which compares quarters, a derived value for them.
	if (!same_points (_own_tempos, o._own_tempos) || !same_points (_own_meters, o._own_meters) || _own_bartimes.size () != o._own_bartimes.size ()) {
		return false;
	}
	for (size_t i = 0; i < _own_bartimes.size (); ++i) {
		if (!(*_own_bartimes[i] == *o._own_bartimes[i])) {
			return false;
		}
	}
	return true;
}

/* ------------------------------------------------------------------ */
/* local maps                                                           */

void
ScopedTempoMapOwner::in () const
{
	// Calls may be nested: only the outermost one swaps the map, and _saved keeps what the thread
	// had before. The pointer is thread-local, so in() and out() must be paired on the same
	// thread.
	if (_depth == 0 && _local_tempo_map) {
		_saved = TempoMap::_tempo_map_p;
		TempoMap::_tempo_map_p = _local_tempo_map;
		_swapped = true;
	}
	++_depth;
}

void
ScopedTempoMapOwner::out () const
{
	if (_depth == 0) {
		return;
	}
	// _swapped, not the presence of a local map, decides whether to restore, because the local map
	// may have been started or ended since in().
	if (--_depth == 0 && _swapped) {
		TempoMap::_tempo_map_p = _saved;
		_saved.reset ();
		_swapped = false;
	}
}

void
ScopedTempoMapOwner::start_local_tempo_map (TempoMap::SharedPtr map)
{
	_local_tempo_map = map;
	// When already inside a scope the thread changes over at once. The saved map is recorded only
	// the first time, or replacing one local map with another would lose the map to return to.
	if (_depth > 0 && map) {
		if (!_swapped) {
			_saved = TempoMap::_tempo_map_p;
			_swapped = true;
		}
		TempoMap::_tempo_map_p = map;
	}
}

void
ScopedTempoMapOwner::end_local_tempo_map ()
{
	_local_tempo_map.reset ();
	// Ending the map inside a scope restores the thread's earlier map right away. Clearing
	// _swapped keeps the later out() from restoring a second time from an empty _saved.
	if (_swapped) {
		TempoMap::_tempo_map_p = _saved;
		_saved.reset ();
		_swapped = false;
	}
}

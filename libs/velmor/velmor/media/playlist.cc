/*
 * Holds a list of regions of one data type and carries out the edits on it: adding, cutting,
 * pasting, moving, stacking, and joining audio regions into one. Edits run under the recursive
 * _region_lock, and most put their steps between freeze and thaw, so that the notify methods only
 * queue; the last thaw works out the layers once and then sends the signals. Layers are derived:
 * relayer computes them from the regions' layering indices and spans. RegionListProperty keeps the
 * list's old and new value for undo, while rdiff gathers the changes of the regions themselves,
 * which go to the session before the list's own change.
 */
#include <unordered_set>
#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <sstream>

#include "zelt/compose.h"
#include "zelt/failed_constructor.h"
#include "zelt/stateful_diff_command.h"
#include "zelt/strutils.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/media/audioregion.h"
#include "velmor/media/playlist.h"
#include "velmor/media/audio_playlist_source.h"
#include "velmor/media/audio_playlist.h"
#include "velmor/media/playlist_factory.h"
#include "velmor/media/region_factory.h"
#include "velmor/session/session.h"
#include "velmor/media/session_media.h"
#include "velmor/media/session_playlists.h"
#include "velmor/util/utils.h"
#include "velmor/config/rc_configuration.h"

using namespace VELMOR;
using ZELT::string_compose;
using namespace Temporal;

namespace VELMOR {
namespace Properties {
	ZELT::PropertyDescriptor<bool> regions ("regions");
}
}

namespace {

/* `p` moved by `distance`; a move back stops at zero */
timepos_t
moved_by (timepos_t const& p, timecnt_t const& distance)
{
	if (distance.is_negative ()) {
		// Moving 100 back by 150, or by exactly 100, gives zero in the position's own time domain;
		// only a position greater than the distance is subtracted from.
		const timecnt_t back = -distance;
		return p > back ? p.earlier (back) : timepos_t (p.time_domain ());
	}
	return p + distance;
}

/* whether a region's end lies past the last position the timeline has (a length no
 * edit makes: only a damaged state holds one) */
bool
reaches_past_the_timeline (Region const& r)
{
	// The sum of position and length is never formed, since it could overflow: the length is first
	// tested alone, then against what the position leaves of the range. The position is read in
	// the length's own time domain.
	const timepos_t d = r.length ().distance ();
	if (d.val () > timepos_t::max_value) {
		return true;
	}
	const int64_t at = d.is_beats () ? r.position ().ticks () : r.position ().superclocks ();
	return at > 0 && d.val () > timepos_t::max_value - at;
}

/* how much of its sources lies from a region's start on: the least of them, zero when
 * one has nothing there */
timecnt_t
source_left_from_start (Region const& r)
{
	// The `first` flag lets the first source set the value, so the default-made `left` never takes
	// part in the comparison. With a start of 100 and sources of 500 and 300, the distances are
	// 400 and 200 and the result is 200.
	timecnt_t left;
	bool first = true;
	for (auto const& s : r.sources ()) {
		const timepos_t end (s->length ());
		const timecnt_t here = r.start () < end ? r.start ().distance (end) : timecnt_t (r.start ().time_domain ());
		if (first || here < left) {
			left = here;
			first = false;
		}
	}
	return left;
}

} // namespace

/* ---- RegionListProperty */

RegionListProperty::RegionListProperty (Playlist& pl)
	: ZELT::PropertyBase (Properties::regions.property_id)
	, _playlist (&pl)
	, _have_old (false)
{
}

// The copy points at the same playlist and shares the region pointers; the regions are not copied.
// It carries the old and the new list, so it can stand for a change on its own.
RegionListProperty::RegionListProperty (RegionListProperty const& o)
	: ZELT::PropertyBase (o.property_id ())
	, _playlist (o._playlist)
	, _val (o._val)
	, _old (o._old)
	, _have_old (o._have_old)
{
}

// Keeps the list as it was before the first change. Later calls leave _old alone until the record
// is cleared, so one undo goes back past a whole series of changes. It has to run before _val is
// altered.
void
RegionListProperty::about_to_change ()
{
	if (!_have_old) {
		_old = _val;
		_have_old = true;
	}
}

RegionListProperty*
RegionListProperty::clone () const
{
	return new RegionListProperty (*this);
}

// Swapping is enough to undo, because apply_change installs _val. After an edit from {A, B} to
// {A}, the inverted property has {A, B} as its _val.
void
RegionListProperty::invert ()
{
	std::swap (_old, _val);
}

// Writes the two lists as region IDs with a space after each, the form clone_from_xml reads back.
// Only IDs are written, so the regions have to be found by ID at that time. Without a recorded
// change no child is added.
void
RegionListProperty::get_changes_as_xml (XMLNode* changes) const
{
	if (!_have_old) {
		return;
	}
	XMLNode* c = changes->add_child (property_name ());
	std::string from, to;
	for (auto const& r : _old) {
		from += r->id ().to_s () + " ";
	}
	for (auto const& r : _val) {
		to += r->id ().to_s () + " ";
	}
	c->set_property ("from", from);
	c->set_property ("to", to);
}

void
RegionListProperty::get_changes_as_properties (ZELT::PropertyList& changes, ZELT::Command*) const
{
	if (_have_old) {
		// A clone is handed over because this object goes on changing with the playlist.
		changes.add (clone ());
	}
}

// Rebuilds a change from its two ID lists. The result is null when the node has no such child or
// when an ID has no region; otherwise the caller gets a new object.
ZELT::PropertyBase*
RegionListProperty::clone_from_xml (XMLNode const& changes) const
{
	XMLNode* c = changes.child (property_name ());
	if (!c) {
		return 0;
	}
	RegionListProperty* p = new RegionListProperty (*_playlist);
	std::string from, to;
	c->get_property ("from", from);
	c->get_property ("to", to);
	std::istringstream fs (from), ts (to);
	std::string id;
	/* a list missing one of its regions would undo to something that never was */
	while (fs >> id) {
		std::shared_ptr<Region> r = RegionFactory::region_by_id (ZELT::ID (id));
		if (!r) {
			delete p;
			return 0;
		}
		p->_old.push_back (r);
	}
	while (ts >> id) {
		std::shared_ptr<Region> r = RegionFactory::region_by_id (ZELT::ID (id));
		if (!r) {
			delete p;
			return 0;
		}
		p->_val.push_back (r);
	}
	// The lists were filled directly and not through about_to_change, so the flag is set by hand;
	// without it get_changes_as_xml would write nothing for this property.
	p->_have_old = true;
	return p;
}

void
RegionListProperty::apply_change (ZELT::PropertyBase const* other)
{
	RegionListProperty const* o = dynamic_cast<RegionListProperty const*> (other);
	if (o) {
		// Goes through set_region_list and not a plain assignment, so that regions coming and
		// going are connected or disconnected and the signals are sent.
		_playlist->set_region_list (o->_val);
	}
}

// The old list is walked too, because a region that the edit took out is found only there. `seen`
// keeps a region in both lists from being handled twice.
void
RegionListProperty::clear_owned_changes ()
{
	std::set<Region*> seen;
	for (auto const& r : _val) {
		r->clear_changes ();
		seen.insert (r.get ());
	}
	for (auto const& r : _old) {
		if (seen.insert (r.get ()).second) {
			r->clear_changes ();
		}
	}
}

// Appends one command for each region of the new or old list whose recorded change is not empty,
// then clears that region's record. A region that was changed and then removed in the same edit is
// still found through _old. Clearing as it goes means a second call finds nothing until there are
// new changes.
void
RegionListProperty::rdiff (std::vector<ZELT::Command*>& cmds) const
{
	std::set<Region*> seen;
	auto one = [&] (std::shared_ptr<Region> const& r) {
		if (!seen.insert (r.get ()).second) {
			return;
		}
		if (r->changed ()) {
			ZELT::StatefulDiffCommand* c = new ZELT::StatefulDiffCommand (r);
			if (c->empty ()) {
				delete c;
			} else {
				cmds.push_back (c);
			}
		}
		r->clear_changes ();
	};
	for (auto const& r : _val) {
		one (r);
	}
	for (auto const& r : _old) {
		one (r);
	}
}

/* ---- Playlist */

static bool
region_position_less (std::shared_ptr<Region> const& a, std::shared_ptr<Region> const& b)
{
	// The layering index decides between regions that start together, so the list order is
	// definite: two regions at 480 with indices 7 and 3 are listed 3 first.
	if (a->position () == b->position ()) {
		return a->layering_index () < b->layering_index ();
	}
	return a->position () < b->position ();
}

// Each constructor runs this before it touches the regions, since freezing, layering and the undo
// record depend on these values. The end space starts empty in the playlist's own time domain:
// beats for MIDI, audio time otherwise.
void
Playlist::init ()
{
	add_property (_regions);
	_frozen = 0;
	_pending_contents_change = false;
	_pending_layering = false;
	_next_layering_index = 0;
	_refcnt = 0;
	_combine_ops = 0;
	_in_set_state = false;
	_end_space = timecnt_t (_type == DataType::MIDI ? BeatTime : AudioTime);
}

Playlist::Playlist (Session& s, std::string const& name, DataType type, bool hidden)
	: SessionObject (s, name)
	, _regions (*this)
	, _type (type)
	, _hidden (hidden)
{
	init ();
}

Playlist::Playlist (Session& s, XMLNode const& node, DataType type, bool hidden)
	: SessionObject (s, "unnamed playlist")
	, _regions (*this)
	, _type (type)
	, _hidden (hidden)
{
	init ();
	// A refused node ends the construction, so no caller receives a playlist that was not
	// restored.
	if (set_state (node, ZELT::Stateful::loading_state_version)) {
		throw failed_constructor ();
	}
}

// Copies the regions through the factory, so the new playlist has regions of its own, stacked as
// in the other one. The end space and the next layering index are taken over as well.
Playlist::Playlist (std::shared_ptr<const Playlist> other, std::string const& name, bool hidden)
	: SessionObject (other->session (), name)
	, _regions (*this)
	, _type (other->data_type ())
	, _hidden (hidden)
{
	init ();
	_pgroup_id = other->_pgroup_id;
	_orig_track_id = other->_orig_track_id;
	// No relayer may run between the adds. It would raise _next_layering_index above the indices
	// seen so far, and add_region_internal would then renumber a copy with a lower one: after
	// index 5 the next free index would be 6, and a region with index 2 would become 6 and land on
	// top.
	freeze ();
	for (auto const& r : other->region_list ()) {
		std::shared_ptr<Region> copy = RegionFactory::create (r, true);
		copy->set_layering_index (r->layering_index ());
		add_region_internal (copy, r->position ());
	}
	_next_layering_index = other->_next_layering_index;
	_end_space = other->_end_space;
	// The copied regions are the starting state and not an edit, so the record made while adding
	// them is dropped.
	_regions.clear_changes ();
	thaw ();
}

// Takes what lies between start and start + cnt and moves it so that the range begins at zero.
// With start 100 and cnt 100, a region from 50 to 150 gives a part of 50 placed at 0, and one from
// 180 to 260 gives a part of 20 placed at 80.
Playlist::Playlist (std::shared_ptr<const Playlist> other, timepos_t const& start, timecnt_t const& cnt, std::string const& name, bool hidden)
	: SessionObject (other->session (), name)
	, _regions (*this)
	, _type (other->data_type ())
	, _hidden (hidden)
{
	init ();
	_orig_track_id = other->_orig_track_id;
	const timepos_t end = start + cnt;
	freeze ();
	for (auto const& r : other->region_list ()) {
		// The end position is one past the last place a region covers, so a region ending exactly
		// at `start` or beginning exactly at `end` has nothing in the range.
		if (r->end_position () <= start || r->position () >= end) {
			continue;
		}
		const timepos_t s = std::max (r->position (), start);
		const timepos_t e = std::min (r->end_position (), end);
		std::shared_ptr<Region> part = make_part (r, s, e, false, false);
		if (!part) {
			continue;
		}
		part->set_layering_index (r->layering_index ());
		add_region_internal (part, timepos_t (start.distance (s)));
	}
	/* the copy keeps the whole range: what follows its last region */
	const std::pair<timepos_t, timepos_t> ext = get_extent ();
	// If cnt is 400 and the last region ends at 300, the end space becomes 100. With no regions
	// the measure is taken from zero, so an empty range keeps its whole length.
	const timepos_t last = n_regions () ? ext.second : timepos_t (start.time_domain ());
	_end_space = timecnt_t (last.distance (timepos_t (cnt)).distance (), last);
	// A negative end space would pull the extent in before the end of the last region.
	if (_end_space.is_negative ()) {
		_end_space = timecnt_t (start.time_domain ());
	}
	_regions.clear_changes ();
	thaw ();
}

// Regions are shared and can outlive the playlist, so their link back is cleared here. The
// connections go as well, because their handlers hold a bare `this`.
Playlist::~Playlist ()
{
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	for (auto const& r : _regions.val ()) {
		r->set_playlist (std::weak_ptr<Playlist> ());
	}
	_region_connections.clear ();
}

bool
Playlist::set_name (std::string const& str)
{
	if (!SessionObject::set_name (str)) {
		return false;
	}
	NameChanged ();
	return true;
}

// Hands out a copy made under the lock, so a caller can walk it while the playlist is edited. The
// regions in it are the shared ones.
RegionList
Playlist::region_list () const
{
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	return _regions.val ();
}

uint32_t
Playlist::n_regions () const
{
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	return (uint32_t) _regions.val ().size ();
}

// Walks a copy with the lock released, so `fn` may add or remove regions; this walk does not see
// such changes.
void
Playlist::foreach_region (std::function<void (std::shared_ptr<Region>)> fn)
{
	for (auto const& r : region_list ()) {
		fn (r);
	}
}

std::shared_ptr<Region>
Playlist::region_by_id (ZELT::ID const& id) const
{
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	for (auto const& r : _regions.val ()) {
		if (r->id () == id) {
			return r;
		}
	}
	return std::shared_ptr<Region> ();
}

// Compares pointers: a copy of a region does not count as the region, however alike they are.
bool
Playlist::region_is_in (std::shared_ptr<Region> r) const
{
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	return std::find (_regions.val ().begin (), _regions.val ().end (), r) != _regions.val ().end ();
}

/* ---- notification */

void
Playlist::connect_region (std::shared_ptr<Region> r)
{
	std::shared_ptr<ZELT::ScopedConnection> c (new ZELT::ScopedConnection);
	// The handler gets a weak pointer. A strong one, stored in the region's own signal, would keep
	// the region alive through itself.
	std::weak_ptr<Region> w (r);
	r->PropertyChanged.connect_same_thread (*c, [this, w] (ZELT::PropertyChange const& what) { region_changed (what, w); });
	_region_connections[r.get ()] = c;
	// While a constructor runs, no shared_ptr owns the playlist and shared_from_this throws.
	// claim_regions makes the missing link once there is an owner.
	try {
		r->set_playlist (shared_from_this ());
	} catch (std::bad_weak_ptr&) {
		/* still being made: the owner sets it */
	}
}

void
Playlist::disconnect_region (std::shared_ptr<Region> r)
{
	_region_connections.erase (r.get ());
	// Only a link that still points here is cleared, so a region already taken over by another
	// playlist keeps its new one.
	if (r->playlist ().get () == this) {
		r->set_playlist (std::weak_ptr<Playlist> ());
	}
}

void
Playlist::notify_contents_changed ()
{
	if (_frozen) {
		_pending_contents_change = true;
		return;
	}
	ContentsChanged ();
}

// Layers are worked out before RegionAdded, so listeners find the region on its final layer. While
// frozen, the layering and both signals are left for thaw.
void
Playlist::notify_region_added (std::shared_ptr<Region> r)
{
	if (_frozen) {
		_pending_adds.push_back (r);
		_pending_contents_change = true;
		_pending_layering = true;
		return;
	}
	relayer ();
	RegionAdded (r);
	ContentsChanged ();
}

void
Playlist::notify_region_removed (std::shared_ptr<Region> r)
{
	if (_frozen) {
		// The queue holds weak pointers, so by the time thaw sends RegionRemoved the region may be
		// gone. Listeners have to expect an expired pointer.
		_pending_removes.push_back (r);
		_pending_contents_change = true;
		_pending_layering = true;
		return;
	}
	relayer ();
	RegionRemoved (r);
	ContentsChanged ();
}

// Sorts changes by their effect: a new length, start or layering index can alter which regions
// overlap, so the layers are redone; these and the muting, opacity, gain and fade properties alter
// what is heard, so the contents change is announced. Changes made inside set_state are ignored,
// since it asks for one relayer at its end.
void
Playlist::region_changed (ZELT::PropertyChange const& what, std::weak_ptr<Region> w)
{
	std::shared_ptr<Region> r = w.lock ();
	if (!r || _in_set_state) {
		return;
	}
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	if (what.contains (Properties::length) || what.contains (Properties::start) || what.contains (Properties::layering_index)) {
		if (_frozen) {
			_pending_layering = true;
		} else {
			relayer ();
		}
	}
	if (what.contains (Properties::length) || what.contains (Properties::start) || what.contains (Properties::muted) || what.contains (Properties::opaque) ||
	    what.contains (Properties::scale_amplitude) || what.contains (Properties::fade_in) || what.contains (Properties::fade_out) ||
	    what.contains (Properties::envelope_active) || what.contains (Properties::fade_in_active) || what.contains (Properties::fade_out_active)) {
		notify_contents_changed ();
	}
}

// Calls nest and each needs its own thaw. split, for example, freezes and then calls split_region,
// which freezes again; only the outermost thaw sends the signals.
void
Playlist::freeze ()
{
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	++_frozen;
}

// Sends what was held back, in a fixed order: layering, removals, additions, contents. The queues
// are swapped out first, so a handler that freezes and edits the playlist again starts with empty
// ones. Edits such as split call this with the recursive lock held, so handlers then run under it.
void
Playlist::thaw (bool)
{
	std::list<std::weak_ptr<Region>> adds, removes;
	bool contents = false;
	{
		std::lock_guard<std::recursive_mutex> lm (_region_lock);
		// A thaw without a matching freeze returns here and leaves the count at zero.
		if (_frozen == 0 || --_frozen > 0) {
			return;
		}
		// The count is already zero at this point, so relayer sends LayeringChanged itself, ahead
		// of the region signals.
		if (_pending_layering) {
			relayer ();
			_pending_layering = false;
		}
		adds.swap (_pending_adds);
		removes.swap (_pending_removes);
		contents = _pending_contents_change;
		_pending_contents_change = false;
	}
	for (auto const& w : removes) {
		RegionRemoved (w);
	}
	/* what the playlist holds, looked up once: thousands of regions added in one
	 * freeze are not each searched for in the whole list */
	std::unordered_set<Region const*> held;
	if (!adds.empty ()) {
		std::lock_guard<std::recursive_mutex> lm (_region_lock);
		for (auto const& r : _regions.val ()) {
			held.insert (r.get ());
		}
	}
	for (auto const& w : adds) {
		std::shared_ptr<Region> r = w.lock ();
		// A region that was added and removed again within one freeze is no longer held, so no
		// RegionAdded is sent for it.
		if (r && held.count (r.get ())) {
			RegionAdded (w);
		}
	}
	if (contents) {
		ContentsChanged ();
	}
}

/* ---- layering */

std::vector<std::shared_ptr<Region>>
Playlist::layering_order () const
{
	std::vector<std::shared_ptr<Region>> v (_regions.val ().begin (), _regions.val ().end ());
	// Lowest index first. Regions may share an index, as the repeats of one paste do; these go by
	// position, and the stable sort leaves the remaining ties in list order.
	std::stable_sort (v.begin (), v.end (), [] (std::shared_ptr<Region> const& a, std::shared_ptr<Region> const& b) {
		if (a->layering_index () != b->layering_index ()) {
			return a->layering_index () < b->layering_index ();
		}
		return a->position () < b->position ();
	});
	return v;
}

void
Playlist::sort_regions ()
{
	// Regions can move while they are in the list. This brings back the order that the binary
	// search in add_region_internal depends on.
	RegionList& l = const_cast<RegionList&> (_regions.val ());
	l.sort (region_position_less);
}

namespace {

/* Region i's layer: one above the highest of the regions before it in the
 * order that overlap it (starts[j] < ends[i] && starts[i] < ends[j]), 0 where
 * none does. The span of each region placed so far raises a floor over the
 * stretches of the timeline it covers; the next region's layer is the highest
 * floor within its span: a playlist cut into thousands of pieces is layered
 * in n log n, not n squared. */
std::vector<layer_t>
stacked_layers (std::vector<samplepos_t> const& starts, std::vector<samplepos_t> const& ends)
{
	const size_t n = starts.size ();
	std::vector<layer_t> layers (n, 0);
	bool empty_span = false;
	for (size_t i = 0; i < n; ++i) {
		// A single span without length sends the whole set down the pairwise path, since the tree
		// below needs spans that cover at least one stretch.
		empty_span = empty_span || ends[i] <= starts[i];
	}
	if (empty_span) {
		/* a region of no length overlaps one whose inside holds its position:
		 * no stretch of the timeline stands for that, so each pair is looked at */
		for (size_t i = 0; i < n; ++i) {
			layer_t l = 0;
			for (size_t j = 0; j < i; ++j) {
				if (starts[j] < ends[i] && starts[i] < ends[j]) {
					l = std::max<layer_t> (l, layers[j] + 1);
				}
			}
			layers[i] = l;
		}
		return layers;
	}
	/* the stretches between the region boundaries, in time order */
	std::vector<samplepos_t> edges (starts);
	// Spans 0 to 100 and 50 to 150 give the edges 0, 50, 100 and 150, and so three stretches.
	// Equal edges are merged, which leaves no stretch without length.
	edges.insert (edges.end (), ends.begin (), ends.end ());
	std::sort (edges.begin (), edges.end ());
	edges.erase (std::unique (edges.begin (), edges.end ()), edges.end ());
	// With no regions there are no edges, and the unsigned size minus one would wrap round; one
	// stretch is used instead.
	const size_t stretches = edges.size () > 1 ? edges.size () - 1 : 1;
	/* a tree over the stretches: `whole` is the floor raised over all of a
	 * node's stretches at once, `top` the highest floor anywhere below it
	 * (its own `whole` included); floors are layer + 1, 0 where nothing lies */
	size_t size = 1;
	// Rounding up to a power of two puts stretch k at node size + k and the children of node k at
	// 2k and 2k + 1. Five stretches give a size of 8 and arrays of 16.
	while (size < stretches) {
		size <<= 1;
	}
	std::vector<layer_t> whole (2 * size, 0), top (2 * size, 0);
	auto raise = [&] (size_t lo, size_t hi, layer_t v) {
		/* iterative, bottom up: [lo, hi) of the leaves */
		size_t l = lo + size, r = hi + size;
		// The outermost leaves are kept because l and r are about to climb. A node set in the loop
		// has its ancestors among those of these two leaves, so only they need a new `top`
		// afterwards. This relies on lo < hi.
		const size_t l0 = l, r0 = r - 1;
		while (l < r) {
			// An odd l is a right child, whose parent would reach left of the span, so the node is
			// taken by itself and l steps past it. As r is one past the end, an odd r means in the
			// same way that node r - 1 has to be taken alone.
			if (l & 1) {
				whole[l] = std::max (whole[l], v);
				top[l] = std::max (top[l], v);
				++l;
			}
			if (r & 1) {
				--r;
				whole[r] = std::max (whole[r], v);
				top[r] = std::max (top[r], v);
			}
			l >>= 1;
			r >>= 1;
		}
		for (size_t k = l0 >> 1; k; k >>= 1) {
			top[k] = std::max ({ top[k], whole[k], top[2 * k], top[2 * k + 1] });
		}
		// The ancestors common to both leaves are computed again here, now that the right side is
		// up to date as well.
		for (size_t k = r0 >> 1; k; k >>= 1) {
			top[k] = std::max ({ top[k], whole[k], top[2 * k], top[2 * k + 1] });
		}
	};
	// Combines two things: `top` of the nodes that tile the span, which sums up what lies below
	// them, and `whole` of the nodes above, since raise leaves a floor on a high node without
	// passing it down.
	auto highest = [&] (size_t lo, size_t hi) {
		layer_t m = 0;
		size_t l = lo + size, r = hi + size;
		const size_t l0 = l, r0 = r - 1;
		while (l < r) {
			if (l & 1) {
				m = std::max (m, top[l++]);
			}
			if (r & 1) {
				m = std::max (m, top[--r]);
			}
			l >>= 1;
			r >>= 1;
		}
		/* a floor raised over a node above the span covers it too */
		for (size_t k = l0 >> 1; k; k >>= 1) {
			m = std::max (m, whole[k]);
		}
		for (size_t k = r0 >> 1; k; k >>= 1) {
			m = std::max (m, whole[k]);
		}
		return m;
	};
	// Only region boundaries are asked for, and these are all in `edges`, so the search finds an
	// exact match.
	auto stretch_of = [&] (samplepos_t t) { return (size_t) (std::lower_bound (edges.begin (), edges.end (), t) - edges.begin ()); };
	// For spans 0 to 100 and 50 to 150 in this order: the first covers stretches 0 and 1, finds no
	// floor, gets layer 0 and raises them to 1. The second covers stretches 1 and 2, finds floor
	// 1, gets layer 1 and raises them to 2. A third from 100 to 150 would find 2 and get layer 2.
	for (size_t i = 0; i < n; ++i) {
		const size_t lo = stretch_of (starts[i]);
		const size_t hi = stretch_of (ends[i]);
		const layer_t l = highest (lo, hi);
		layers[i] = l;
		raise (lo, hi, l + 1);
	}
	return layers;
}

} // namespace

// Puts the list in order and derives the layers anew from the layering order and the spans. It
// takes no lock of its own, so callers hold _region_lock. LayeringChanged is sent only when some
// layer differs and the playlist is not frozen.
void
Playlist::relayer ()
{
	sort_regions ();
	std::vector<std::shared_ptr<Region>> order = layering_order ();
	/* each region goes just above the highest earlier region it overlaps */
	std::vector<samplepos_t> starts (order.size ()), ends (order.size ());
	for (size_t i = 0; i < order.size (); ++i) {
		// Superclocks give beat-time and audio-time regions one integer scale, so their ends can
		// be compared directly.
		starts[i] = order[i]->position ().superclocks ();
		ends[i] = order[i]->end_position ().superclocks ();
	}
	const std::vector<layer_t> layers = stacked_layers (starts, ends);
	bool changed = false;
	for (size_t i = 0; i < order.size (); ++i) {
		if (order[i]->layer () != layers[i]) {
			changed = true;
		}
		order[i]->set_layer (layers[i]);
		// Keeps the next index above those in use, which is what makes a region given that index
		// land on top.
		if (order[i]->layering_index () >= _next_layering_index) {
			_next_layering_index = order[i]->layering_index () + 1;
		}
	}
	if (changed && !_frozen) {
		LayeringChanged ();
	}
}

void
Playlist::renumber_layering (std::vector<std::shared_ptr<Region>> const& order)
{
	uint64_t n = 0;
	for (auto const& r : order) {
		if (r->layering_index () != n) {
			r->clear_changes ();
			r->set_layering_index (n);
		}
		++n;
	}
	_next_layering_index = n;
}

uint32_t
Playlist::top_layer () const
{
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	uint32_t t = 0;
	for (auto const& r : _regions.val ()) {
		t = std::max (t, r->layer ());
	}
	return t;
}

static void
set_layering_index_recorded (std::shared_ptr<Region> const& r, uint64_t n)
{
	// Regions whose index stays the same are not touched, so renumbering does not add needless
	// changes to the undo step.
	if (r->layering_index () != n) {
		r->set_layering_index (n);
	}
}

// A layer cannot be set directly, since relayer derives it. The wish is turned into a place in the
// layering order instead: the region is taken out, put back right after the last overlapping
// region that should lie below it, and the whole order is numbered from 0. A region not in the
// playlist is ignored.
void
Playlist::set_layer (std::shared_ptr<Region> region, double new_layer)
{
	{
		std::lock_guard<std::recursive_mutex> lm (_region_lock);
		std::vector<std::shared_ptr<Region>> order = layering_order ();
		auto me = std::find (order.begin (), order.end (), region);
		if (me == order.end ()) {
			return;
		}
		order.erase (me);
		/* place it above every overlapping region whose layer is below the target */
		size_t insert_at = 0;
		for (size_t i = 0; i < order.size (); ++i) {
			// Regions that do not overlap this one have no effect on its layer and must not push
			// the insertion point up.
			if (order[i]->coverage (region->position (), region->end ()) == Temporal::OverlapNone) {
				continue;
			}
			// Raising a region from layer 1 asks for 2.5: overlapping regions on layers 0 and 2
			// stay below and one on layer 3 stays above. Lowering one from layer 2 asks for 0.5,
			// so only layer 0 stays below.
			if ((double) order[i]->layer () < new_layer || (new_layer >= (double) top_layer () && order[i]->layer () <= region->layer ())) {
				insert_at = i + 1;
			}
		}
		order.insert (order.begin () + insert_at, region);
		uint64_t n = 0;
		for (auto const& r : order) {
			set_layering_index_recorded (r, n++);
		}
		_next_layering_index = n;
		relayer ();
	}
	notify_contents_changed ();
}

void
Playlist::raise_region (std::shared_ptr<Region> r)
{
	// The test in set_layer is "strictly below", so a step of 1 would stop level with the region
	// above and change nothing; the extra half gets past it.
	set_layer (r, r->layer () + 1.5);
}

void
Playlist::lower_region (std::shared_ptr<Region> r)
{
	/* below the region under it, as raising goes above the one over it */
	set_layer (r, (double) r->layer () - 1.5);
}

void
Playlist::raise_region_to_top (std::shared_ptr<Region> r)
{
	{
		std::lock_guard<std::recursive_mutex> lm (_region_lock);
		// One new index is enough here, as it lies above those in use. Gaps left in the numbering
		// do no harm, because only the order of the indices counts.
		set_layering_index_recorded (r, _next_layering_index++);
		relayer ();
	}
	notify_contents_changed ();
}

// Nothing can be numbered below 0, so in contrast to raising to the top, the whole order is
// numbered again with this region first.
void
Playlist::lower_region_to_bottom (std::shared_ptr<Region> r)
{
	{
		std::lock_guard<std::recursive_mutex> lm (_region_lock);
		std::vector<std::shared_ptr<Region>> order = layering_order ();
		auto me = std::find (order.begin (), order.end (), r);
		if (me == order.end ()) {
			return;
		}
		order.erase (me);
		order.insert (order.begin (), r);
		uint64_t n = 0;
		for (auto const& x : order) {
			set_layering_index_recorded (x, n++);
		}
		_next_layering_index = n;
		relayer ();
	}
	notify_contents_changed ();
}

/* ---- adding and removing */

void
Playlist::add_region_internal (std::shared_ptr<Region> region, timepos_t const& position, ThawList* tl)
{
	if (tl) {
		tl->add (region);
	}
	region->set_position (position);
	// If set_position left the region somewhere else, special_set_position puts it where it was
	// asked to be. The position has to be settled before the region goes into the list, which is
	// ordered by it.
	if (region->position () != position) {
		region->special_set_position (position);
	}
	// An index at or above _next_layering_index was chosen by the caller and is kept, as paste
	// relies on. A lower one, or 0, on a region not yet tied to this playlist is replaced by the
	// next free index.
	if (region->layering_index () == 0 || region->layering_index () < _next_layering_index) {
		/* later additions go on top */
		if (!region->playlist () || region->playlist ().get () != this) {
			region->set_layering_index (_next_layering_index++);
		}
	}
	RegionList& l = _regions.write ();
	if (l.empty () || !region_position_less (region, l.back ())) {
		/* regions given in their order (the pieces of a cut) go on at the end at once */
		l.push_back (region);
	} else {
		l.insert (std::upper_bound (l.begin (), l.end (), region, region_position_less), region);
	}
	connect_region (region);
	notify_region_added (region);
}

// Places the region itself once, then copies end to end, then a shortened copy for the fraction.
// At position 0 with length 100 and times 2.5, the region lies at 0, a copy at 100 and a part of
// 50 at 200. With times 0.5 only the part is added and not the region itself. A negative count is
// taken by its size, auto_partition acts only when times is exactly 1, and a null region or one of
// another data type is ignored.
void
Playlist::add_region (std::shared_ptr<Region> region, timepos_t const& position, float times, bool auto_partition, ThawList* tl)
{
	if (!region || region->data_type () != _type) {
		return;
	}
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	times = fabs (times);
	int itimes = (int) floor (times);
	timepos_t pos = position;
	if (times == 1 && auto_partition) {
		/* what lies under the new region goes; what lies before its first
		 * sample (and after its last) stays, to the sample */
		partition (pos, pos + region->length (), true);
	}
	if (itimes >= 1) {
		add_region_internal (region, pos, tl);
		pos = pos + region->length ();
		--itimes;
	}
	while (itimes--) {
		std::shared_ptr<Region> copy = RegionFactory::create (region, true, false, tl);
		add_region_internal (copy, pos, tl);
		pos = pos + region->length ();
	}
	const double frac = times - floor (times);
	if (frac > 0) {
		// The fraction becomes a ratio in millionths: 0.25 is 250000 to 1000000.
		const timecnt_t len = region->length ().scale (ratio_t ((int64_t) llrint (frac * 1000000), 1000000));
		// A fraction too small to leave any length adds nothing.
		if (!len.is_zero ()) {
			ZELT::PropertyList plist;
			plist.add (Properties::length, timecnt_t (len.distance (), pos));
			plist.add (Properties::name, RegionFactory::region_name (region->name (), false));
			std::shared_ptr<Region> part = RegionFactory::create (region, plist, true, tl);
			if (part) {
				add_region_internal (part, pos, tl);
			}
		}
	}
}

// The region is looked up before the list is opened for writing, so asking for one that is not
// there changes nothing and returns false. `region` is held by value and so stays alive while the
// list lets go of it.
bool
Playlist::remove_region_internal (std::shared_ptr<Region> region)
{
	RegionList const& cur = _regions.val ();
	auto i = std::find (cur.begin (), cur.end (), region);
	if (i == cur.end ()) {
		return false;
	}
	RegionList& l = _regions.write ();
	l.remove (region);
	disconnect_region (region);
	notify_region_removed (region);
	return true;
}

void
Playlist::remove_region (std::shared_ptr<Region> region)
{
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	remove_region_internal (region);
}

void
Playlist::replace_region (std::shared_ptr<Region> old, std::shared_ptr<Region> newr, timepos_t const& pos)
{
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	if (!region_is_in (old)) {
		return;
	}
	const uint64_t li = old->layering_index ();
	remove_region_internal (old);
	newr->set_layering_index (li);
	add_region_internal (newr, pos);
}

void
Playlist::clear (bool with_signals)
{
	RegionList gone;
	{
		std::lock_guard<std::recursive_mutex> lm (_region_lock);
		// The copy keeps the regions alive until their signals are sent, which happens after this
		// method's lock is released.
		gone = _regions.val ();
		_regions.write ().clear ();
		for (auto const& r : gone) {
			disconnect_region (r);
		}
	}
	if (with_signals) {
		for (auto const& r : gone) {
			RegionRemoved (r);
		}
		ContentsChanged ();
	}
}

// Makes the list equal to `nl`, the way undo, redo and a restored state come in. Only the regions
// that differ are connected, disconnected and announced; those in both lists keep their
// connection.
void
Playlist::set_region_list (RegionList const& nl)
{
	std::vector<std::shared_ptr<Region>> added, removed;
	{
		std::lock_guard<std::recursive_mutex> lm (_region_lock);
		RegionList const cur = _regions.val ();
		for (auto const& r : cur) {
			if (std::find (nl.begin (), nl.end (), r) == nl.end ()) {
				removed.push_back (r);
			}
		}
		for (auto const& r : nl) {
			if (std::find (cur.begin (), cur.end (), r) == cur.end ()) {
				added.push_back (r);
			}
		}
		// The list is taken in the order given. relayer sorts it, either below or in the thaw that
		// ends the freeze.
		_regions.write () = nl;
		for (auto const& r : removed) {
			disconnect_region (r);
		}
		for (auto const& r : added) {
			connect_region (r);
		}
		if (_frozen) {
			for (auto const& r : removed) _pending_removes.push_back (r);
			for (auto const& r : added) _pending_adds.push_back (r);
			_pending_layering = true;
			_pending_contents_change = true;
			return;
		}
		relayer ();
	}
	for (auto const& r : removed) {
		RegionRemoved (r);
	}
	for (auto const& r : added) {
		RegionAdded (r);
	}
	ContentsChanged ();
}

bool
Playlist::apply_change (ZELT::PropertyBase const& p)
{
	// The region list takes its own path, because applying it has to reconnect regions and send
	// signals.
	if (p.property_id () == Properties::regions.property_id) {
		_regions.apply_change (&p);
		return true;
	}
	return SessionObject::apply_change (p);
}

/* ---- cutting regions up */

std::shared_ptr<Region>
Playlist::make_part (std::shared_ptr<Region> r, timepos_t const& s, timepos_t const& e, bool left, bool right)
{
	// An empty stretch gives null, as does a failure of the factory, so callers have to test the
	// result.
	if (e <= s) {
		return std::shared_ptr<Region> ();
	}
	// Where the part begins inside the region: for a region at 100 and a part from 130 to 180 the
	// offset is 30 and the length 50. The region itself is left as it is; placing the part and
	// removing the original is up to the caller.
	const timecnt_t offset = r->position ().distance (s);
	ZELT::PropertyList plist;
	plist.add (Properties::length, timecnt_t (s.distance (e).distance (), s));
	plist.add (Properties::name, RegionFactory::region_name (r->name (), false));
	plist.add (Properties::left_of_split, left);
	plist.add (Properties::right_of_split, right);
	plist.add (Properties::reg_group, Region::get_region_operation_group_id (r->region_group (), left ? Region::LeftOfSplit : right ? Region::RightOfSplit : Region::InnerSplit));
	std::shared_ptr<Region> part = RegionFactory::create (r, offset, plist, true);
	if (!part) {
		return part;
	}
	if (std::shared_ptr<AudioRegion> ap = std::dynamic_pointer_cast<AudioRegion> (part)) {
		std::shared_ptr<AudioRegion> ar = std::dynamic_pointer_cast<AudioRegion> (r);
		/* fresh edges get default fades; an edge kept from the original keeps its fade */
		if (s == r->position ()) {
			ap->set_fade_in (ar->fade_in_shape (), ar->fade_in_length ());
		} else {
			ap->set_default_fade_in ();
		}
		if (e == r->end_position ()) {
			ap->set_fade_out (ar->fade_out_shape (), ar->fade_out_length ());
		} else {
			ap->set_default_fade_out ();
		}
	}
	// Setting up the part is not a change to undo; undo takes the part out of the list as a whole.
	part->clear_changes ();
	return part;
}

void
Playlist::split_region (std::shared_ptr<Region> region, timepos_t const& at)
{
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	// A cut at the region's own start would leave nothing on the left, so it is refused, as is a
	// cut outside the region. Locked regions stay whole.
	if (!region_is_in (region) || !region->covers (at) || at == region->position () || region->locked ()) {
		return;
	}
	const uint64_t li = region->layering_index ();
	// Both parts are made before anything is removed, so if one cannot be made the playlist stays
	// as it was.
	std::shared_ptr<Region> left = make_part (region, region->position (), at, true, false);
	std::shared_ptr<Region> right = make_part (region, at, region->end_position (), false, true);
	if (!left || !right) {
		return;
	}
	freeze ();
	remove_region_internal (region);
	left->set_layering_index (li);
	right->set_layering_index (li);
	add_region_internal (left, region->position ());
	add_region_internal (right, at);
	thaw ();
}

void
Playlist::split (timepos_t const& at)
{
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	// split_region changes the list, so the walk goes over a copy. The outer freeze gathers all
	// the splits into one round of signals.
	RegionList copy = _regions.val ();
	freeze ();
	for (auto const& r : copy) {
		if (r->covers (at) && r->position () != at) {
			split_region (r, at);
		}
	}
	thaw ();
}

// Cuts the regions at `start` and `end`, and with `cut` also drops what lies between. For a range
// of 100 to 200, a region from 0 to 300 becomes 0 to 100, 100 to 200 and 200 to 300; with `cut`
// the middle one is missing. Nothing after the range moves up, locked regions are passed over, and
// an empty range does nothing.
void
Playlist::partition (timepos_t const& start, timepos_t const& end, bool cut)
{
	if (end <= start) {
		return;
	}
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	RegionList copy = _regions.val ();
	freeze ();
	for (auto const& r : copy) {
		const timepos_t rs = r->position ();
		const timepos_t re = r->end_position ();
		if (re <= start || rs >= end) {
			continue;
		}
		if (r->locked ()) {
			continue;
		}
		if (rs >= start && re <= end) {
			/* wholly inside */
			if (cut) {
				remove_region_internal (r);
			}
			continue;
		}
		const uint64_t li = r->layering_index ();
		std::vector<std::pair<std::shared_ptr<Region>, timepos_t>> parts;
		if (rs < start) {
			parts.push_back (std::make_pair (make_part (r, rs, start, true, false), rs));
		}
		if (!cut) {
			const timepos_t is = std::max (rs, start);
			const timepos_t ie = std::min (re, end);
			// The middle piece counts as a left one if the region begins inside the range, and as
			// a right one if it ends there. It cannot be both, since regions wholly inside were
			// dealt with above; a region cut on both sides gives an inner piece.
			parts.push_back (std::make_pair (make_part (r, is, ie, rs >= start, re <= end), is));
		}
		if (re > end) {
			parts.push_back (std::make_pair (make_part (r, end, re, false, true), end));
		}
		remove_region_internal (r);
		for (auto& p : parts) {
			if (p.first) {
				p.first->set_layering_index (li);
				add_region_internal (p.first, p.second);
			}
		}
	}
	thaw ();
}

std::shared_ptr<Playlist>
Playlist::copy (timepos_t const& start, timecnt_t const& cnt, bool hidden)
{
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	const std::string name = string_compose ("%1.copy", this->name ());
	std::shared_ptr<Playlist> pl = PlaylistFactory::create (shared_from_this (), start, cnt, name, hidden);
	return pl;
}

// The copy has to come first, since partition takes the material away. Locked regions appear in
// the copy but also stay in the playlist, because partition passes them over.
std::shared_ptr<Playlist>
Playlist::cut (timepos_t const& start, timecnt_t const& cnt, bool hidden)
{
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	std::shared_ptr<Playlist> pl = copy (start, cnt, hidden);
	partition (start, start + cnt, true);
	return pl;
}

// Gathers the ranges into one playlist and keeps their distances: 100 to 200 and 400 to 500 land
// at 0 and 300. Distances are measured from the first range in the list, not from the earliest. An
// empty list gives null.
std::shared_ptr<Playlist>
Playlist::copy (std::list<TimelineRange>& ranges, bool hidden)
{
	if (ranges.empty ()) {
		return std::shared_ptr<Playlist> ();
	}
	std::shared_ptr<Playlist> ret;
	const timepos_t first = ranges.front ().start ();
	for (auto& r : ranges) {
		std::shared_ptr<Playlist> pl = copy (r.start (), r.length (), hidden);
		if (!ret) {
			ret = pl;
		} else {
			ret->paste (pl, timepos_t (first.distance (r.start ())), 1);
		}
	}
	return ret;
}

std::shared_ptr<Playlist>
Playlist::cut (std::list<TimelineRange>& ranges, bool hidden)
{
	if (ranges.empty ()) {
		return std::shared_ptr<Playlist> ();
	}
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	// All ranges are copied before the first is cut. The cuts move nothing, so the later ranges
	// still point at the same places.
	std::shared_ptr<Playlist> ret = copy (ranges, hidden);
	freeze ();
	for (auto& r : ranges) {
		partition (r.start (), r.end (), true);
	}
	thaw ();
	return ret;
}

// Pastes at least once and drops any fraction: 0.5 gives one copy and 2.7 gives two. A missing
// playlist or one of another data type returns -1 and changes nothing.
int
Playlist::paste (std::shared_ptr<Playlist> other, timepos_t const& position, float times)
{
	if (!other || other->data_type () != _type) {
		return -1;
	}
	const int itimes = std::max (1, (int) floor (fabs (times)));
	// The end space is part of the step from one repeat to the next: a copied range of 400 whose
	// last region ends at 300 repeats after 400.
	const std::pair<timepos_t, timepos_t> ext = other->get_extent_with_endspace ();
	const timecnt_t span = timepos_t (position.time_domain ()).distance (ext.second);
	RegionList src = other->region_list ();
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	freeze ();
	timepos_t pos = position;
	const uint64_t top = _next_layering_index;
	for (int i = 0; i < itimes; ++i) {
		for (auto const& r : src) {
			std::shared_ptr<Region> copy = RegionFactory::create (r, true);
			copy->set_region_group (Region::get_region_operation_group_id (r->region_group (), Region::Paste));
			// `top` was read before the first copy, and the 1 keeps even a source index of 0 above
			// it. With top 8, source indices 0 and 3 become 9 and 12, so the pasted regions lie
			// over what was here and keep their own stacking.
			copy->set_layering_index (top + r->layering_index () + 1);
			// The region's position in the other playlist is used as a distance from `pos`.
			add_region_internal (copy, pos + timecnt_t (r->position (), pos));
		}
		pos = pos + timecnt_t (span.distance (), pos);
	}
	thaw ();
	return 0;
}

void
Playlist::duplicate (std::shared_ptr<Region> region, timepos_t& position, float times)
{
	// A step of the region's own length sets the copies end to end.
	duplicate (region, position, region->length (), times);
}

// `gap` is the step from one copy's start to the next, not the space between them. From position
// 100 with gap 80 and times 2, copies land at 100 and 180 and `position` comes back as 260. A
// fraction adds a shortened copy at that final position without moving it on.
void
Playlist::duplicate (std::shared_ptr<Region> region, timepos_t& position, timecnt_t const& gap, float times)
{
	times = fabs (times);
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	freeze ();
	int itimes = (int) floor (times);
	while (itimes--) {
		std::shared_ptr<Region> copy = RegionFactory::create (region, true);
		add_region_internal (copy, position);
		position = position + timecnt_t (gap.distance (), position);
	}
	const double frac = times - floor (times);
	if (frac > 0) {
		const timecnt_t len = region->length ().scale (ratio_t ((int64_t) llrint (frac * 1000000), 1000000));
		if (!len.is_zero ()) {
			ZELT::PropertyList plist;
			plist.add (Properties::length, timecnt_t (len.distance (), position));
			plist.add (Properties::name, RegionFactory::region_name (region->name (), false));
			if (std::shared_ptr<Region> part = RegionFactory::create (region, plist, true)) {
				add_region_internal (part, position);
			}
		}
	}
	thaw ();
}

// Sets copies at steps of `gap` as long as they begin before `end`, and moves `position` on for
// the caller. If `position` is already at or past `end`, nothing is added.
void
Playlist::duplicate_until (std::shared_ptr<Region> region, timepos_t& position, timecnt_t const& gap, timepos_t const& end)
{
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	freeze ();
	while (position < end) {
		std::shared_ptr<Region> copy = RegionFactory::create (region, true);
		add_region_internal (copy, position);
		if (copy->end_position () > end) {
			// trim_end is given the last position to keep, so it gets the one just before `end`.
			copy->trim_end (end.decrement ());
		}
		position = position + timecnt_t (gap.distance (), position);
		// A zero step would never bring `position` to `end`, so the loop stops after one copy.
		if (gap.is_zero ()) {
			break;
		}
	}
	thaw ();
}

void
Playlist::duplicate_range (TimelineRange& range, float times)
{
	// Regions that cross the edges of the range are cut in the copy, so only what lies inside is
	// repeated.
	std::shared_ptr<Playlist> pl = copy (range.start (), range.length (), true);
	paste (pl, range.end (), times);
}

// Repeats the ranges as a group, moved by the group's whole span. Ranges 100 to 200 and 300 to 400
// give an offset of 300, so the first repeat begins at 400 and 600. The ranges may come in any
// order, and at least one repeat is made.
void
Playlist::duplicate_ranges (std::list<TimelineRange>& ranges, float times)
{
	if (ranges.empty ()) {
		return;
	}
	timepos_t min_pos = ranges.front ().start ();
	timepos_t max_pos = ranges.front ().end ();
	for (auto const& r : ranges) {
		min_pos = std::min (min_pos, r.start ());
		max_pos = std::max (max_pos, r.end ());
	}
	const timecnt_t offset = min_pos.distance (max_pos);
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	freeze ();
	const int count = std::max (1, (int) floor (fabs (times)));
	for (int i = 0; i < count; ++i) {
		for (auto const& r : ranges) {
			// Each paste begins at or after max_pos, so the later rounds still copy the original
			// material and not earlier repeats.
			std::shared_ptr<Playlist> pl = copy (r.start (), r.length (), true);
			paste (pl, r.start () + offset * (i + 1), 1);
		}
	}
	thaw ();
}

/* ---- moving */

void
Playlist::nudge_after (timepos_t const& start, timecnt_t const& distance, bool forwards)
{
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	freeze ();
	RegionList copy = _regions.val ();
	for (auto const& r : copy) {
		if (r->position () < start) {
			continue;
		}
		// `distance` gives the size and `forwards` the direction. Moving back stops at zero, so
		// regions nearer to zero than the distance all end up there and lose their spacing.
		if (forwards) {
			r->set_position (r->position () + distance);
		} else if (r->position () > distance) {
			r->set_position (r->position ().earlier (distance));
		} else {
			r->set_position (timepos_t (r->position ().time_domain ()));
		}
	}
	thaw ();
}

// Here the sign of the distance gives the direction. A region that begins before `at` but covers
// it either moves as a whole or stays, depending on move_intersected; it is not split.
void
Playlist::shift (timepos_t const& at, timecnt_t const& distance, bool move_intersected, bool)
{
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	freeze ();
	RegionList copy = _regions.val ();
	for (auto const& r : copy) {
		if (r->position () >= at || (move_intersected && r->covers (at))) {
			r->set_position (moved_by (r->position (), distance));
		}
	}
	thaw ();
}

// Leaves locking and freezing to its callers, ripple and remove_gaps. The start decides: a region
// that begins before `at` stays put even if it reaches past it.
void
Playlist::core_ripple (timepos_t const& at, timecnt_t const& distance, RegionList* exclude)
{
	RegionList copy = _regions.val ();
	for (auto const& r : copy) {
		if (r->position () < at) {
			continue;
		}
		if (exclude && std::find (exclude->begin (), exclude->end (), r) != exclude->end ()) {
			continue;
		}
		r->set_position (moved_by (r->position (), distance));
	}
}

void
Playlist::ripple (timepos_t const& at, timecnt_t const& distance, RegionList* exclude)
{
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	freeze ();
	core_ripple (at, distance, exclude);
	thaw ();
}

void
Playlist::ripple (timepos_t const& at, timecnt_t const& distance, std::shared_ptr<Region> exclude)
{
	RegionList el;
	if (exclude) {
		el.push_back (exclude);
	}
	ripple (at, distance, &el);
}

// Shortens gaps to `leave`, but only those larger than both `threshold` and `leave`. With
// threshold 100 and leave 20, a gap of 500 moves what follows back by 480, and the callback is
// told where the gap ended and -480. Space before the first region is not a gap. The callback runs
// with the lock held and the playlist frozen.
void
Playlist::remove_gaps (timecnt_t const& threshold, timecnt_t const& leave, std::function<void (timepos_t, timecnt_t)> callback)
{
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	if (_regions.val ().size () < 2) {
		return;
	}
	freeze ();
	bool again = true;
	while (again) {
		again = false;
		RegionList l = _regions.val ();
		l.sort (region_position_less);
		// This is the furthest end reached so far and not the end of the previous region, so a
		// short region lying under a long one does not show a gap that is not there.
		timepos_t covered_to = l.front ()->end_position ();
		for (auto i = std::next (l.begin ()); i != l.end (); ++i) {
			std::shared_ptr<Region> r = *i;
			if (r->position () > covered_to) {
				const timecnt_t gap = covered_to.distance (r->position ());
				if (gap > threshold && gap > leave) {
					const timecnt_t shift_by = gap - leave;
					const timepos_t at = r->position ();
					core_ripple (at, -shift_by, 0);
					if (callback) {
						callback (at, -shift_by);
					}
					// Positions have changed, so the scan starts again from the front. It comes to
					// an end because a shortened gap equals `leave` and no longer passes the test.
					again = true;
					break;
				}
			}
			covered_to = std::max (covered_to, r->end_position ());
		}
	}
	thaw ();
}

/* ---- compound regions */

std::shared_ptr<Region>
Playlist::combine (RegionList const& rl, std::shared_ptr<Track>)
{
	/* compound regions are made of audio: a playlist read as a source */
	if (data_type () != DataType::AUDIO || rl.size () < 2) {
		return std::shared_ptr<Region> ();
	}
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	std::vector<std::shared_ptr<Region>> sel;
	for (auto const& r : rl) {
		// Regions that are not in this playlist are left out, which is why the number is tested
		// again below.
		if (region_is_in (r)) {
			sel.push_back (r);
		}
	}
	if (sel.size () < 2) {
		return std::shared_ptr<Region> ();
	}
	/* lowest layer first, so that the copies stack as the originals did */
	std::stable_sort (sel.begin (), sel.end (), [] (std::shared_ptr<Region> const& a, std::shared_ptr<Region> const& b) { return a->layer () < b->layer (); });
	// Collects the span of the selection and its largest channel count: regions 100 to 300 and 250
	// to 600 give 100 and 600.
	samplepos_t from = INT64_MAX, to = 0;
	uint32_t nchans = 0;
	for (auto const& r : sel) {
		from = std::min (from, r->position_sample ());
		to = std::max (to, r->position_sample () + r->length_samples ());
		nchans = std::max (nchans, r->n_channels ());
	}
	/* a name no source has (the count is not part of the playlist's undoable state) */
	uint32_t ops = _combine_ops;
	std::string pname;
	{
		std::set<std::string> taken;
		for (auto const& s : _session.get_sources ()) {
			taken.insert (s.second->name ());
		}
		do {
			// The name with "-1" is tested as well, because the first source of a compound with
			// several channels is called that.
			pname = RegionFactory::compound_region_name (name (), ops++, 0, true);
		} while (taken.count (pname) || taken.count (pname + "-1"));
		// The loop has gone one past the number used in `pname`; stepping back gives the compound
		// region below the same number as its sources.
		--ops;
	}
	std::shared_ptr<AudioPlaylist> inner = std::dynamic_pointer_cast<AudioPlaylist> (PlaylistFactory::create (DataType::AUDIO, _session, pname, true));
	if (!inner) {
		return std::shared_ptr<Region> ();
	}
	inner->freeze ();
	for (auto const& r : sel) {
		std::shared_ptr<Region> copy = RegionFactory::create (r, false);
		inner->add_region (copy, timepos_t (r->position_sample () - from), 1, false);
		copy->raise_to_top ();
		RegionFactory::add_compound_association (r, copy);
	}
	inner->thaw ();

	Region::SourceList srcs;
	for (uint32_t c = 0; c < nchans; ++c) {
		// There is one source per channel, all reading the same inner playlist. The channel number
		// is added to the name only when there are several.
		std::shared_ptr<Source> src (new AudioPlaylistSource (_session, pname + (nchans > 1 ? "-" + std::to_string (c + 1) : std::string ()), inner, c, 0, to - from));
		_session.add_source (src);
		srcs.push_back (src);
	}
	ZELT::PropertyList plist;
	plist.add (Properties::start, timepos_t (0));
	plist.add (Properties::length, timecnt_t (to - from));
	plist.add (Properties::name, RegionFactory::compound_region_name (name (), ops, 0, false));
	std::shared_ptr<Region> compound = RegionFactory::create (srcs, plist, true);
	if (std::shared_ptr<AudioRegion> ar = std::dynamic_pointer_cast<AudioRegion> (compound)) {
		/* the regions inside keep their own fades */
		ar->set_fade_in_active (false);
		ar->set_fade_out_active (false);
	}
	freeze ();
	for (auto const& r : sel) {
		remove_region (r);
	}
	add_region (compound, timepos_t (from), 1, false);
	compound->raise_to_top ();
	thaw ();
	return compound;
}

// Puts back copies of the inner regions, cut to what the compound shows now, so trimming done to
// the compound is respected. A region whose first source is not a playlist is left alone.
void
Playlist::uncombine (std::shared_ptr<Region> compound)
{
	if (!compound || !region_is_in (compound)) {
		return;
	}
	std::shared_ptr<AudioPlaylistSource> ps = std::dynamic_pointer_cast<AudioPlaylistSource> (compound->source (0));
	if (!ps || !ps->playlist ()) {
		return;
	}
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	/* what of the inner playlist the compound shows, and where */
	const samplepos_t shown_from = compound->start_sample () + ps->playlist_offset ();
	const samplepos_t shown_to = shown_from + compound->length_samples ();
	// If the compound lies at 1000 and shows 50 to 250 of the inner playlist, an inner region from
	// 0 to 100 is trimmed to 50 to 100 and placed at 1000, and one at 120 is placed at 1070.
	const samplepos_t at = compound->position_sample ();
	std::vector<std::shared_ptr<Region>> inner;
	for (auto const& r : ps->playlist ()->region_list ()) {
		inner.push_back (r);
	}
	std::stable_sort (inner.begin (), inner.end (), [] (std::shared_ptr<Region> const& a, std::shared_ptr<Region> const& b) { return a->layer () < b->layer (); });
	freeze ();
	remove_region (compound);
	for (auto const& r : inner) {
		const samplepos_t rs = r->position_sample ();
		const samplepos_t re = rs + r->length_samples ();
		if (re <= shown_from || rs >= shown_to) {
			continue;
		}
		// The copy is trimmed in the inner playlist's time, so this has to happen before
		// add_region moves it to its place here.
		std::shared_ptr<Region> copy = RegionFactory::create (r, true);
		/* trimmed to what the compound showed */
		if (rs < shown_from) {
			copy->trim_front (timepos_t (shown_from));
		}
		if (re > shown_to) {
			copy->trim_end (timepos_t (shown_to - 1));
		}
		add_region (copy, timepos_t (at + (std::max (rs, shown_from) - shown_from)), 1, false);
		copy->raise_to_top ();
	}
	thaw ();
}

/* ---- queries */

std::shared_ptr<RegionList>
Playlist::regions_at (timepos_t const& pos)
{
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	std::shared_ptr<RegionList> ret (new RegionList);
	for (auto const& r : _regions.val ()) {
		if (r->covers (pos)) {
			ret->push_back (r);
		}
	}
	return ret;
}

uint32_t
Playlist::count_regions_at (timepos_t const& pos) const
{
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	uint32_t n = 0;
	for (auto const& r : _regions.val ()) {
		if (r->covers (pos)) {
			++n;
		}
	}
	return n;
}

std::shared_ptr<Region>
Playlist::top_region_at (timepos_t const& pos)
{
	std::shared_ptr<RegionList> rl = regions_at (pos);
	std::shared_ptr<Region> top;
	for (auto const& r : *rl) {
		// Overlapping regions have different layers once relayer has run, so the strict comparison
		// is enough. Null comes back where no region lies.
		if (!top || r->layer () > top->layer ()) {
			top = r;
		}
	}
	return top;
}

// Muted regions are passed over, so below a muted region the next one down is found.
std::shared_ptr<Region>
Playlist::top_unmuted_region_at (timepos_t const& pos)
{
	std::shared_ptr<RegionList> rl = regions_at (pos);
	std::shared_ptr<Region> top;
	for (auto const& r : *rl) {
		if (!r->muted () && (!top || r->layer () > top->layer ())) {
			top = r;
		}
	}
	return top;
}

// The test runs with the lock held. The result is a new list in playlist order, empty but not null
// when nothing matches.
std::shared_ptr<RegionList>
Playlist::regions_where (std::function<bool (std::shared_ptr<Region> const&)> const& pred)
{
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	std::shared_ptr<RegionList> ret (new RegionList);
	for (auto const& r : _regions.val ()) {
		if (pred (r)) {
			ret->push_back (r);
		}
	}
	return ret;
}

std::shared_ptr<RegionList>
Playlist::regions_touched (timepos_t const& start, timepos_t const& end)
{
	return regions_where ([&] (std::shared_ptr<Region> const& r) { return r->coverage (start, end) != Temporal::OverlapNone; });
}

// Both limits are included: a region that begins exactly at `end` is in the result.
std::shared_ptr<RegionList>
Playlist::regions_with_start_within (timepos_t const& start, timepos_t const& end)
{
	return regions_where ([&] (std::shared_ptr<Region> const& r) { return r->position () >= start && r->position () <= end; });
}

std::shared_ptr<RegionList>
Playlist::regions_with_end_within (timepos_t const& start, timepos_t const& end)
{
	return regions_where ([&] (std::shared_ptr<Region> const& r) { return r->end () >= start && r->end () <= end; });
}

// A positive `dir` looks strictly after `pos`, a negative one strictly before it, and 0 takes the
// nearest on either side, `pos` itself included. At equal distance the first in the list wins.
// Null means there is none.
std::shared_ptr<Region>
Playlist::find_next_region (timepos_t const& pos, RegionPoint point, int dir)
{
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	std::shared_ptr<Region> best;
	superclock_t best_dist = INT64_MAX;
	const superclock_t p = pos.superclocks ();
	for (auto const& r : _regions.val ()) {
		timepos_t t;
		switch (point) {
		case Start: t = r->position (); break;
		case End: t = r->end (); break;
		case SyncPoint: t = r->sync_position (); break;
		}
		const superclock_t s = t.superclocks ();
		superclock_t d;
		if (dir > 0) {
			if (s <= p) continue;
			d = s - p;
		} else if (dir < 0) {
			if (s >= p) continue;
			d = p - s;
		} else {
			d = s > p ? s - p : p - s;
		}
		if (d < best_dist) {
			best_dist = d;
			best = r;
		}
	}
	return best;
}

// Takes starts and end positions alike, and leaves out a boundary exactly at `pos`. A `dir` of 0
// looks backwards here. When nothing is found the answer is the largest position, which callers
// have to test for.
timepos_t
Playlist::find_next_region_boundary (timepos_t const& pos, int dir)
{
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	timepos_t ret = timepos_t::max (pos.time_domain ());
	bool found = false;
	superclock_t best = INT64_MAX;
	const superclock_t p = pos.superclocks ();
	for (auto const& r : _regions.val ()) {
		for (timepos_t const& t : { r->position (), r->end_position () }) {
			const superclock_t s = t.superclocks ();
			superclock_t d;
			if (dir > 0) {
				if (s <= p) continue;
				d = s - p;
			} else {
				if (s >= p) continue;
				d = p - s;
			}
			if (d < best) {
				best = d;
				ret = t;
				found = true;
			}
		}
	}
	if (!found) {
		return timepos_t::max (pos.time_domain ());
	}
	return ret;
}

timepos_t
Playlist::find_next_transient (timepos_t const& pos, int dir)
{
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	const samplepos_t p = pos.samples ();
	samplepos_t best = -1;
	for (auto const& r : _regions.val ()) {
		std::shared_ptr<AudioRegion> ar = std::dynamic_pointer_cast<AudioRegion> (r);
		for (samplepos_t t : ar ? ar->get_transients () : r->transients ()) {
			// Transients are counted in the source, so they are moved to the timeline: with the
			// region at 1000 and its start at 200, one at 350 falls on 1150.
			const samplepos_t abs_t = r->position_sample () + t - r->start_sample ();
			if (dir > 0 ? abs_t > p && (best < 0 || abs_t < best) : abs_t < p && (best < 0 || abs_t > best)) {
				best = abs_t;
			}
		}
	}
	if (best < 0) {
		return timepos_t::max (pos.time_domain ());
	}
	return timepos_t (best);
}

// A region is hidden only by one on a higher layer that is opaque and not muted; a transparent or
// muted one above lets it through.
bool
Playlist::region_is_audible_at (std::shared_ptr<Region> region, timepos_t const& pos)
{
	if (!region->covers (pos) || region->muted ()) {
		return false;
	}
	std::shared_ptr<RegionList> rl = regions_at (pos);
	for (auto const& r : *rl) {
		if (r != region && r->layer () > region->layer () && r->opaque () && !r->muted ()) {
			return false;
		}
	}
	return true;
}

std::pair<timepos_t, timepos_t>
Playlist::get_extent () const
{
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	const TimeDomain td = _type == DataType::MIDI ? BeatTime : AudioTime;
	if (_regions.val ().empty ()) {
		// The start of an empty playlist is the largest position and its end is zero, so it does
		// not disturb a minimum and maximum taken over several extents.
		return std::make_pair (timepos_t::max (td), timepos_t (td));
	}
	timepos_t s = _regions.val ().front ()->position ();
	timepos_t e = _regions.val ().front ()->end_position ();
	for (auto const& r : _regions.val ()) {
		s = std::min (s, r->position ());
		e = std::max (e, r->end_position ());
	}
	return std::make_pair (s, e);
}

std::pair<timepos_t, timepos_t>
Playlist::get_extent_with_endspace () const
{
	std::pair<timepos_t, timepos_t> e = get_extent ();
	// The inverted extent of an empty playlist is turned into one from zero to the end space, so
	// paste can use it as a span.
	if (n_regions () == 0) {
		e.first = timepos_t (e.second.time_domain ());
	}
	e.second = e.second + _end_space;
	return e;
}

void
Playlist::get_equivalent_regions (std::shared_ptr<Region> other, std::vector<std::shared_ptr<Region>>& results)
{
	// The user's setting picks the test, with Exact when there is no configuration. Matches are
	// added to `results` without clearing it.
	const RegionEquivalence eq = Config ? Config->get_region_equivalence () : Exact;
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	for (auto const& r : _regions.val ()) {
		bool match = false;
		switch (eq) {
		case Exact: match = r->exact_equivalent (other); break;
		case Enclosed: match = r->enclosed_equivalent (other); break;
		case Overlap: match = r->overlap_equivalent (other); break;
		case LayerTime: match = r->layer_and_time_equivalent (other); break;
		}
		if (match) {
			results.push_back (r);
		}
	}
}

void
Playlist::get_region_list_equivalent_regions (std::shared_ptr<Region> other, std::vector<std::shared_ptr<Region>>& results)
{
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	for (auto const& r : _regions.val ()) {
		if (r && r->region_list_equivalent (other)) {
			results.push_back (r);
		}
	}
}

void
Playlist::get_source_equivalent_regions (std::shared_ptr<Region> other, std::vector<std::shared_ptr<Region>>& results)
{
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	for (auto const& r : _regions.val ()) {
		if (r && r->any_source_equivalent (other)) {
			results.push_back (r);
		}
	}
}

bool
Playlist::uses_source (std::shared_ptr<const Source> src, bool shallow) const
{
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	for (auto const& r : _regions.val ()) {
		if (r->uses_source (src, shallow)) {
			return true;
		}
	}
	return false;
}

/* ---- undo */

void
Playlist::clear_owned_changes ()
{
	// Changes recorded earlier would otherwise turn up in the next rdiff and become part of a
	// later undo step.
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	_regions.clear_owned_changes ();
}

void
Playlist::rdiff (std::vector<ZELT::Command*>& cmds) const
{
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	_regions.rdiff (cmds);
}

// Hands the session the commands for the regions first and then the one for the playlist; a
// playlist without changes adds none of its own. Clearing at the end makes the next edit start a
// fresh record.
void
Playlist::rdiff_and_add_command (Session* session)
{
	std::vector<ZELT::Command*> cmds;
	rdiff (cmds);
	for (auto* c : cmds) {
		session->add_command (c);
	}
	ZELT::StatefulDiffCommand* pc = new ZELT::StatefulDiffCommand (shared_from_this ());
	if (pc->empty ()) {
		delete pc;
	} else {
		session->add_command (pc);
	}
	clear_changes ();
}

/* ---- naming, sharing */

std::string
Playlist::bump_name (std::string name, Session& s)
{
	std::string newname = name;
	// The name is bumped at least once, even if it was free, and then until no playlist has it.
	do {
		newname = bump_name_once (newname, '.');
	} while (s.media ().playlists ()->by_name (newname));
	return newname;
}

std::string
Playlist::generate_pgroup_id ()
{
	static std::mt19937_64 rng (std::random_device {} ());
	static std::mutex lock;
	std::lock_guard<std::mutex> lm (lock);
	char buf[64];
	// The time in seconds is followed by a random number of four digits, padded with zeros (42
	// becomes 0042), to tell IDs made in the same second apart. The generator is shared, hence the
	// lock.
	snprintf (buf, sizeof (buf), "%lld%04u", (long long) time (0), (unsigned) (rng () % 10000));
	return buf;
}

void
Playlist::share_with (ZELT::ID const& id)
{
	if (!shared_with (id)) {
		_shared_with_ids.push_back (id);
	}
}

void
Playlist::unshare_with (ZELT::ID const& id)
{
	_shared_with_ids.remove (id);
}

bool
Playlist::shared_with (ZELT::ID const& id) const
{
	return std::find (_shared_with_ids.begin (), _shared_with_ids.end (), id) != _shared_with_ids.end ();
}

// InUse (true) goes out for the first user only. release does the reverse for the last one and
// ignores a call that has no matching use.
void
Playlist::use ()
{
	if (++_refcnt == 1) {
		InUse (true);
	}
}

void
Playlist::release ()
{
	if (_refcnt > 0 && --_refcnt == 0) {
		InUse (false);
	}
}

// Makes the links that connect_region could not make during construction. A shared_ptr has to own
// the playlist by now, or shared_from_this throws.
void
Playlist::claim_regions ()
{
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	for (auto const& r : _regions.val ()) {
		r->set_playlist (shared_from_this ());
	}
}

/* ---- state */

XMLNode&
Playlist::get_state () const
{
	return state (true);
}

// Without `full` only the playlist's own properties are written and the regions are left out. The
// node is newly allocated, and the caller takes it over.
XMLNode&
Playlist::state (bool full) const
{
	XMLNode* node = new XMLNode ("Playlist");
	node->set_property ("id", id ());
	node->set_property ("name", name ());
	node->set_property ("type", std::string (_type.to_string ()));
	node->set_property ("orig-track-id", _orig_track_id);
	node->set_property ("pgroup-id", _pgroup_id);
	node->set_property ("combine-ops", _combine_ops);
	if (!_end_space.is_zero ()) {
		node->set_property ("end-space", _end_space.distance ());
	}
	std::string shared;
	for (auto const& i : _shared_with_ids) {
		// The comma after the last ID yields an empty piece when read back, which set_state skips.
		shared += i.to_s () + ",";
	}
	if (!shared.empty ()) {
		node->set_property ("shared-with-ids", shared);
	}
	if (full) {
		std::lock_guard<std::recursive_mutex> lm (_region_lock);
		for (auto const& r : _regions.val ()) {
			// A region on a temporary source is not saved, as its source is not there to last.
			if (r->uses_temporary_source ()) {
				continue;
			}
			node->add_child_nocopy (r->get_state ());
		}
	}
	return *node;
}

// Works in two ways. While the session loads, regions are checked and put straight into the list
// without signals; in a live session they are gathered and given to set_region_list, which
// announces only those that came or went. A node of another name returns -1 before anything is
// touched.
int
Playlist::set_state (XMLNode const& node, int version)
{
	if (node.name () != "Playlist") {
		return -1;
	}
	// Keeps region_changed quiet while the regions are set one after the other.
	_in_set_state = true;
	freeze ();
	set_id (node);
	std::string str;
	if (node.get_property ("name", str)) {
		_name = str;
	}
	node.get_property ("orig-track-id", _orig_track_id);
	node.get_property ("pgroup-id", _pgroup_id);
	node.get_property ("combine-ops", _combine_ops);
	timepos_t es;
	if (node.get_property ("end-space", es)) {
		_end_space = timecnt_t (es);
	}
	if (node.get_property ("shared-with-ids", str)) {
		_shared_with_ids.clear ();
		std::vector<std::string> ids;
		ZELT::split (str, ids, ',');
		for (auto const& i : ids) {
			if (!i.empty ()) {
				_shared_with_ids.push_back (ZELT::ID (i));
			}
		}
	}
	/* restoring a state of a live session (undo, redo) tells the views which
	 * regions went and came; loading a session announces nothing */
	const bool announce = !_session.loading ();
	RegionList restored;
	if (!announce) {
		clear (false);
	}
	for (auto const* child : node.children ("Region")) {
		std::string rid;
		child->get_property ("id", rid);
		// A region that still exists is set back in place, so whoever holds it goes on with the
		// same object. Only an unknown ID leads to a new region.
		std::shared_ptr<Region> r = RegionFactory::region_by_id (ZELT::ID (rid));
		if (r) {
			ZELT::PropertyChange what;
			r->_set_state (*child, version, what, false);
		} else {
			r = RegionFactory::create (_session, *child, true);
		}
		if (!r) {
			ZELT::warning << string_compose ("playlist %1: a region could not be restored", name ()) << ZELT::endmsg;
			continue;
		}
		if (!announce) {
			/* what no edit can make: said, and left out or put where it can be */
			const std::string what = "playlist \"" + name () + "\", region \"" + r->name () + "\": ";
			if (!r->length ().is_positive ()) {
				_session.note_load_problem (what + "its length (" + child->attribute_value ("length") + ") is not above zero; it was left out");
				continue;
			}
			if (r->start ().is_negative ()) {
				_session.note_load_problem (what + "it starts before the beginning of its source (" + child->attribute_value ("start") + "); it starts at the beginning");
				r->set_start (Temporal::timepos_t::zero (r->start ().is_beats ()));
			}
			if (r->position ().is_negative ()) {
				_session.note_load_problem (what + "it lies before the session's start (" + child->attribute_value ("length") + "); it was moved to the start");
				r->set_position (Temporal::timepos_t::zero (r->position ().is_beats ()));
			}
			// The start and the position are put right before this test, because the test counts
			// from the position and the length left over is measured from the start.
			if (reaches_past_the_timeline (*r)) {
				/* it plays at most what its sources hold */
				const timecnt_t left = source_left_from_start (*r);
				const std::string told = what + "its length (" + child->attribute_value ("length") + ") reaches past the end of the timeline; ";
				if (!left.is_positive ()) {
					_session.note_load_problem (told + "it was left out");
					continue;
				}
				r->set_length (timecnt_t (left.distance (), r->position ()));
				_session.note_load_problem (told + "it was cut to where its source ends (" + std::to_string (r->length_samples ()) + " samples)");
			}
		}
		if (announce) {
			restored.push_back (r);
		} else {
			// Regions go in as the node lists them; the relayer asked for below sorts them.
			_regions.write ().push_back (r);
			connect_region (r);
		}
		if (r->layering_index () >= _next_layering_index) {
			_next_layering_index = r->layering_index () + 1;
		}
	}
	if (announce) {
		set_region_list (restored);
	}
	// Restoring a state is not an edit, so it leaves no undo record behind.
	_regions.clear_changes ();
	if (!announce) {
		_pending_adds.clear ();
	}
	// Asks the thaw for one relayer, since the changes to single regions were ignored above. The
	// flag is lifted before the thaw, so changes made by signal handlers are noticed again.
	_pending_layering = true;
	_in_set_state = false;
	thaw ();
	return 0;
}

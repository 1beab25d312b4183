/*
 * Keeps the selected region views in two lists: the object itself, in selection order, and
 * _bylayer, which is sorted only when by_layer asks for it. add and remove keep the two in step,
 * and adding sets _dirty. The queries walk one list or the other and read positions, layers and
 * playlists from the regions at that moment, so the views have to be alive.
 */
#include <algorithm>

#include "velmor/media/playlist.h"
#include "velmor/media/region.h"

#include "editing/context/region_selection.h"
#include "editing/regions/region_view.h"
#include "editing/rows/time_axis_view.h"

using namespace Temporal;

// Goes through add, so the layer list is built anew and a view whose region has left its playlist
// is not taken over. The pending ids are not copied.
RegionSelection::RegionSelection (RegionSelection const& other)
	: std::list<RegionView*> ()
	, _dirty (false)
{
	for (RegionView* rv : other) {
		add (rv);
	}
}

RegionSelection&
RegionSelection::operator= (RegionSelection const& other)
{
	// Without this test, assigning a selection to itself would clear the source before it is read.
	if (this != &other) {
		clear_all ();
		for (RegionView* rv : other) {
			add (rv);
		}
	}
	return *this;
}

bool
RegionSelection::add (RegionView* rv)
{
	if (!rv->region ()->playlist ()) {
		return false;
	}
	if (contains (rv)) {
		return false;
	}
	push_back (rv);
	_bylayer.push_back (rv);
	_dirty = true;
	return true;
}

void
RegionSelection::add_to_layer (RegionView* rv)
{
	// There is no check for duplicates. by_position and by_track read _bylayer, so they include a
	// view added here, while contains and the times do not see it.
	_bylayer.push_back (rv);
	_dirty = true;
}

bool
RegionSelection::remove (RegionView* rv)
{
	iterator r = std::find (begin (), end (), rv);
	if (r == end ()) {
		return false;
	}
	// Taking an entry out leaves the rest in order, so _dirty needs no change.
	_bylayer.remove (rv);
	const ZELT::ID id = rv->region ()->id ();
	pending.remove (id);
	erase (r);
	return true;
}

bool
RegionSelection::remove (std::vector<RegionView*> rvs)
{
	bool removed = false;
	for (RegionView* rv : rvs) {
		if (remove (rv)) {
			removed = true;
		}
	}
	return removed;
}

void
RegionSelection::clear_all ()
{
	clear ();
	pending.clear ();
	_bylayer.clear ();
	_dirty = false;
}

bool
RegionSelection::contains (RegionView* rv) const
{
	return std::find (begin (), end (), rv) != end ();
}

bool
RegionSelection::contains (std::shared_ptr<VELMOR::Region> region) const
{
	for (RegionView* rv : *this) {
		if (rv->region () == region) {
			return true;
		}
	}
	return false;
}

bool
RegionSelection::involves (TimeAxisView const& tv) const
{
	for (RegionView* rv : *this) {
		if (&rv->get_time_axis_view () == &tv) {
			return true;
		}
	}
	return false;
}

std::list<RegionView*> const&
RegionSelection::by_layer ()
{
	if (_dirty) {
		// The sort is stable: views on the same layer stay in the order they were added.
		_bylayer.sort ([] (RegionView* a, RegionView* b) { return a->region ()->layer () < b->region ()->layer (); });
		_dirty = false;
	}
	return _bylayer;
}

void
RegionSelection::by_position (std::list<RegionView*>& foo) const
{
	// The views are appended, and the sort then covers whatever the caller's list already held as
	// well.
	foo.insert (foo.end (), _bylayer.begin (), _bylayer.end ());
	foo.sort ([] (RegionView* a, RegionView* b) { return a->region ()->position () < b->region ()->position (); });
}

namespace {

bool
track_then_position (RegionView* a, RegionView* b)
{
	const int oa = a->get_time_axis_view ().order ();
	const int ob = b->get_time_axis_view ().order ();
	// Row 1 comes before row 2 whatever the positions; positions decide only within equal orders.
	if (oa != ob) {
		return oa < ob;
	}
	return a->region ()->position () < b->region ()->position ();
}

} // namespace

void
RegionSelection::by_track (std::list<RegionView*>& foo) const
{
	foo.insert (foo.end (), _bylayer.begin (), _bylayer.end ());
	foo.sort (track_then_position);
}

void
RegionSelection::sort_by_position_and_track ()
{
	sort (track_then_position);
}

timepos_t
RegionSelection::start_time () const
{
	if (empty ()) {
		return timepos_t ();
	}
	// The search starts from the largest time in the first region's time domain; positions 480,
	// 100 and 300 give 100.
	const timepos_t largest = timepos_t::max (front ()->region ()->position ().time_domain ());
	timepos_t s = largest;
	for (RegionView* rv : *this) {
		if (rv->region ()->position () < s) {
			s = rv->region ()->position ();
		}
	}
	return s == largest ? timepos_t () : s;
}

timepos_t
RegionSelection::end_time () const
{
	if (empty ()) {
		return timepos_t ();
	}
	timepos_t e (front ()->region ()->position ().time_domain ());
	for (RegionView* rv : *this) {
		if (rv->region ()->end () > e) {
			e = rv->region ()->end ();
		}
	}
	return e;
}

std::set<std::shared_ptr<VELMOR::Playlist>>
RegionSelection::playlists () const
{
	std::set<std::shared_ptr<VELMOR::Playlist>> pl;
	for (RegionView* rv : *this) {
		pl.insert (rv->region ()->playlist ());
	}
	return pl;
}

std::list<std::shared_ptr<VELMOR::Region>>
RegionSelection::regionlist () const
{
	std::list<std::shared_ptr<VELMOR::Region>> rl;
	for (RegionView* rv : *this) {
		rl.push_back (rv->region ());
	}
	return rl;
}

/*
 * Keeps an ordered list of bundle records and tells listeners when the list or a bundle in it
 * changes. The public `add_bundle` forms meet in `add_bundle_internal`, which refuses null and
 * duplicate bundles and ties the bundle's change signal to the new record. The group owns its
 * records, so deleting one also ends that connection, while the bundle lives on with its other
 * holders.
 */
#include "routing/port_group.h"

#include "velmor/mixer/io.h"

#include "event_loop/gui_loop.h"

using namespace VELMOR;

PortGroup::BundleRecord::BundleRecord (std::shared_ptr<Bundle> b, std::shared_ptr<IO> i, Gdk::Color c, bool has_c)
	: bundle (b)
	, io (i)
	, colour (c)
	, has_colour (has_c)
{
}

PortGroup::BundleRecord::~BundleRecord ()
{
	changed_connection.disconnect ();
}

PortGroup::PortGroup (std::string const& n)
	: name (n)
{
}

PortGroup::~PortGroup ()
{
	for (BundleRecord* r : _bundles) {
		delete r;
	}
	_bundles.clear ();
}

void
PortGroup::add_bundle (std::shared_ptr<Bundle> b, bool allow_dups)
{
	add_bundle_internal (b, std::shared_ptr<IO> (), false, Gdk::Color (), allow_dups);
}

void
PortGroup::add_bundle (std::shared_ptr<Bundle> b, std::shared_ptr<IO> io)
{
	add_bundle_internal (b, io, false, Gdk::Color (), false);
}

void
PortGroup::add_bundle (std::shared_ptr<Bundle> b, std::shared_ptr<IO> io, Gdk::Color c)
{
	add_bundle_internal (b, io, true, c, false);
}

void
PortGroup::add_bundle_internal (std::shared_ptr<Bundle> b, std::shared_ptr<IO> io, bool has_colour, Gdk::Color colour, bool allow_dups)
{
	if (!b) {
		return;
	}
	if (!allow_dups) {
		for (BundleRecord const* r : _bundles) {
			// Compares ports, not pointers: a differently named bundle with the same ports is
			// refused too, and the one added first stays.
			if (b->has_same_ports (r->bundle)) {
				return;
			}
		}
	}
	// The record must exist before connecting, as it stores the connection.
	BundleRecord* r = new BundleRecord (b, io, colour, has_colour);
	b->Changed.connect (r->changed_connection, ZELT::invalidator (*this), [this] (Bundle::Change c) { bundle_changed (c); }, gui_loop ());
	_bundles.push_back (r);
	Changed ();
}

void
PortGroup::remove_bundle (std::shared_ptr<Bundle> b)
{
	for (auto i = _bundles.begin (); i != _bundles.end (); ++i) {
		// Matches the pointer and removes the first record found; a bundle added twice with
		// `allow_dups` needs two calls.
		if ((*i)->bundle == b) {
			delete *i;
			_bundles.erase (i);
			Changed ();
			return;
		}
	}
}

void
PortGroup::clear ()
{
	for (BundleRecord* r : _bundles) {
		delete r;
	}
	_bundles.clear ();
	Changed ();
}

void
PortGroup::bundle_changed (Bundle::Change c)
{
	BundleChanged (c);
}

bool
PortGroup::has_port (std::string const& p) const
{
	for (BundleRecord const* r : _bundles) {
		if (r->bundle->offers_port_alone (p)) {
			return true;
		}
	}
	return false;
}

std::shared_ptr<Bundle>
PortGroup::only_bundle ()
{
	if (_bundles.empty ()) {
		return std::shared_ptr<Bundle> ();
	}
	return _bundles.front ()->bundle;
}

ChanCount
PortGroup::total_channels () const
{
	ChanCount n;
	for (BundleRecord const* r : _bundles) {
		n += r->bundle->nchannels ();
	}
	return n;
}

std::shared_ptr<IO>
PortGroup::io_from_bundle (std::shared_ptr<Bundle> b) const
{
	for (BundleRecord const* r : _bundles) {
		if (r->bundle == b) {
			// The first record decides, even when its IO has expired and the result is null.
			return r->io.lock ();
		}
	}
	return std::shared_ptr<IO> ();
}

namespace {

/* at least as many channels of every type, and not the same counts */
bool
strictly_larger (ChanCount const& a, ChanCount const& b)
{
	return a >= b && a != b;
}

} // namespace

// With a bundle of port A and another of ports A and B, the first goes; a bundle of port C stays.
// A bundle never rules itself out, since it is not strictly larger than itself. Emits no
// `Changed`.
void
PortGroup::remove_duplicates ()
{
	for (auto i = _bundles.begin (); i != _bundles.end ();) {
		// Taken before the erase, which invalidates only the erased list iterator.
		auto next = i;
		++next;
		std::shared_ptr<Bundle> const& r = (*i)->bundle;
		bool remove = false;
		for (BundleRecord const* j : _bundles) {
			if (!strictly_larger (j->bundle->nchannels (), r->nchannels ())) {
				continue;
			}
			bool all = true;
			for (uint32_t k = 0; k < r->n_total () && all; ++k) {
				bool matched = false;
				for (uint32_t l = 0; l < j->bundle->n_total () && !matched; ++l) {
					// The port lists must be equal: a channel carrying A and B does not match one
					// carrying A alone.
					matched = r->channel_ports (k) == j->bundle->channel_ports (l);
				}
				all = matched;
			}
			if (all) {
				remove = true;
				break;
			}
		}
		if (remove) {
			// Deleted after the search, because `r` refers into this record.
			delete *i;
			_bundles.erase (i);
		}
		i = next;
	}
}

#pragma once

/* One tab of a routing grid: a named, ordered collection of bundles, each
 * with the IO whose ports it is made of (when there is one) and an optional
 * label colour. A group relays the change signal of every bundle it holds. */

#include <list>
#include <memory>
#include <string>

#include <gdkmm/color.h>
#include <sigc++/trackable.h>

#include "zelt/signals.h"

#include "velmor/backend/bundle.h"
#include "velmor/process/chan_count.h"

namespace VELMOR {
class IO;
}

// Made by PortGroupList::gather and held by shared pointer in that list; GUI
// thread only.
class PortGroup : public sigc::trackable
{
public:
	PortGroup (std::string const& n);
	// Deletes its records; the bundles themselves are shared.
	~PortGroup ();

	// A bundle of the group, the IO it is made of (when any), its label
	// colour, and the connection to its change signal.
	struct BundleRecord {
		BundleRecord (std::shared_ptr<VELMOR::Bundle>, std::shared_ptr<VELMOR::IO>, Gdk::Color, bool has_colour);
		~BundleRecord ();

		std::shared_ptr<VELMOR::Bundle> bundle;
		// the IO the bundle is made of, held weakly; expired or empty for others
		std::weak_ptr<VELMOR::IO> io;
		Gdk::Color colour;
		bool has_colour;
		ZELT::ScopedConnection changed_connection;
	};

	typedef std::list<BundleRecord*> BundleList;

	// Appends a bundle (a null one is ignored) and follows its changes in the
	// GUI thread; unless `allow_dups`, one with the same ports as a bundle held
	// already is not added. Each addition or removal emits Changed.
	void add_bundle (std::shared_ptr<VELMOR::Bundle>, bool allow_dups = false);
	void add_bundle (std::shared_ptr<VELMOR::Bundle>, std::shared_ptr<VELMOR::IO>);
	void add_bundle (std::shared_ptr<VELMOR::Bundle>, std::shared_ptr<VELMOR::IO>, Gdk::Color);
	void remove_bundle (std::shared_ptr<VELMOR::Bundle>);
	void clear ();

	// whether one of the bundles offers the port alone on one of its channels
	bool has_port (std::string const&) const;
	// the first bundle; null when the group is empty
	std::shared_ptr<VELMOR::Bundle> only_bundle ();
	// the channels of all the bundles, by type
	VELMOR::ChanCount total_channels () const;
	// the IO of the record holding `b`; null when none does or it has gone
	std::shared_ptr<VELMOR::IO> io_from_bundle (std::shared_ptr<VELMOR::Bundle>) const;
	// Drops each bundle whose every channel is also a channel of a bundle with
	// strictly more channels.
	void remove_duplicates ();

	BundleList const& bundles () const { return _bundles; }

	std::string name;

	ZELT::Signal<void ()> Changed;
	// relays a change of any bundle held
	ZELT::Signal<void (VELMOR::Bundle::Change)> BundleChanged;

private:
	void bundle_changed (VELMOR::Bundle::Change);
	void add_bundle_internal (std::shared_ptr<VELMOR::Bundle>, std::shared_ptr<VELMOR::IO>, bool, Gdk::Color, bool);

	BundleList _bundles;
};

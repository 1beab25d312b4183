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

class PortGroup : public sigc::trackable
{
public:
	PortGroup (std::string const& n);
	~PortGroup ();

	struct BundleRecord {
		BundleRecord (std::shared_ptr<VELMOR::Bundle>, std::shared_ptr<VELMOR::IO>, Gdk::Color, bool has_colour);
		~BundleRecord ();

		std::shared_ptr<VELMOR::Bundle> bundle;
		std::weak_ptr<VELMOR::IO> io;
		Gdk::Color colour;
		bool has_colour;
		ZELT::ScopedConnection changed_connection;
	};

	typedef std::list<BundleRecord*> BundleList;

	void add_bundle (std::shared_ptr<VELMOR::Bundle>, bool allow_dups = false);
	void add_bundle (std::shared_ptr<VELMOR::Bundle>, std::shared_ptr<VELMOR::IO>);
	void add_bundle (std::shared_ptr<VELMOR::Bundle>, std::shared_ptr<VELMOR::IO>, Gdk::Color);
	void remove_bundle (std::shared_ptr<VELMOR::Bundle>);
	void clear ();

	bool has_port (std::string const&) const;
	std::shared_ptr<VELMOR::Bundle> only_bundle ();
	VELMOR::ChanCount total_channels () const;
	std::shared_ptr<VELMOR::IO> io_from_bundle (std::shared_ptr<VELMOR::Bundle>) const;
	void remove_duplicates ();

	BundleList const& bundles () const { return _bundles; }

	std::string name;

	ZELT::Signal<void ()> Changed;
	ZELT::Signal<void (VELMOR::Bundle::Change)> BundleChanged;

private:
	void bundle_changed (VELMOR::Bundle::Change);
	void add_bundle_internal (std::shared_ptr<VELMOR::Bundle>, std::shared_ptr<VELMOR::IO>, bool, Gdk::Color, bool);

	BundleList _bundles;
};

#pragma once

/* One axis of a routing grid: the groups (tabs) of bundles gathered from the
 * session and the audio engine, sources or destinations. */

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <sigc++/trackable.h>

#include "zelt/signals.h"

#include "velmor/backend/bundle.h"
#include "velmor/process/chan_count.h"
#include "velmor/process/data_type.h"

#include "routing/port_group.h"

namespace VELMOR {
class IO;
class Processor;
class Route;
class Session;
}

class PortGroupList : public sigc::trackable
{
public:
	PortGroupList ();
	~PortGroupList ();

	typedef std::vector<std::shared_ptr<PortGroup>> List;

	void add_group (std::shared_ptr<PortGroup>);
	void add_group_if_not_empty (std::shared_ptr<PortGroup>);
	void gather (VELMOR::Session*, VELMOR::DataType, bool inputs, bool allow_dups, bool all_session_bundles);
	void clear ();
	void remove_bundle (std::shared_ptr<VELMOR::Bundle>);

	/* every record of every group, groups in order; rebuilt at each call */
	PortGroup::BundleList const& bundles () const;
	VELMOR::ChanCount total_channels () const;
	std::shared_ptr<VELMOR::IO> io_from_bundle (std::shared_ptr<VELMOR::Bundle>) const;

	List::size_type size () const { return _groups.size (); }
	bool empty () const { return _groups.empty (); }
	List::const_iterator begin () const { return _groups.begin (); }
	List::const_iterator end () const { return _groups.end (); }

	void suspend_signals ();
	void resume_signals ();

	/* loose port names as bundles, split where their prefixes change */
	static std::string common_prefix (std::vector<std::string> const&);
	static std::string common_prefix_before (std::vector<std::string> const&, std::string const&);
	static bool port_has_prefix (std::string const&, std::string const&);

	ZELT::Signal<void ()> Changed;
	ZELT::Signal<void (VELMOR::Bundle::Change)> BundleChanged;

private:
	struct RouteIoEntry {
		std::shared_ptr<VELMOR::Route> route;
		std::vector<std::shared_ptr<VELMOR::IO>> ios;
	};

	void emit_changed ();
	void emit_bundle_changed (VELMOR::Bundle::Change);
	void maybe_add_processor_to_list (std::weak_ptr<VELMOR::Processor>, std::vector<std::shared_ptr<VELMOR::IO>>*, bool inputs,
	                                  std::set<std::shared_ptr<VELMOR::IO>>& used) const;
	void add_bundles_for_ports (VELMOR::Session*, std::vector<std::string> const&, VELMOR::DataType, bool inputs, bool allow_dups,
	                            std::shared_ptr<PortGroup>) const;
	std::shared_ptr<VELMOR::Bundle> make_bundle_from_ports (VELMOR::Session*, std::vector<std::string> const&, VELMOR::DataType, bool inputs,
	                                                        std::string const& bundle_name = std::string ()) const;

	mutable PortGroup::BundleList _bundles;
	List _groups;
	ZELT::ScopedConnectionList _changed_connections;
	ZELT::ScopedConnectionList _bundle_changed_connections;
	bool _signals_suspended;
	bool _pending_change;
	VELMOR::Bundle::Change _pending_bundle_change;
};

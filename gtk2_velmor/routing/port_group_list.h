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

// Owned by its PortMatrix, one per axis, gathered anew by the grid's
// setup_ports (setup_all_ports does both axes) when the engine's ports,
// routes or bundles change; GUI thread only.
class PortGroupList : public sigc::trackable
{
public:
	PortGroupList ();
	~PortGroupList ();

	typedef std::vector<std::shared_ptr<PortGroup>> List;

	// Appends a group and relays its changes (GUI thread); the _if_not_empty
	// form skips a group without bundles.
	void add_group (std::shared_ptr<PortGroup>);
	void add_group_if_not_empty (std::shared_ptr<PortGroup>);
	// Clears the list and fills it from the session, leaving out empty groups:
	// busses, tracks (each with the IOs of its processors, in presentation
	// order), sidechains, the I/O plug-ins before and after, the program's
	// other ports, the other programs' ports and the hardware. `type` NIL
	// gathers every type; `inputs` picks the input side. Nothing without a
	// session.
	void gather (VELMOR::Session*, VELMOR::DataType, bool inputs, bool allow_dups, bool all_session_bundles);
	// Drops every group; emits Changed.
	void clear ();
	// Takes the bundle out of every group.
	void remove_bundle (std::shared_ptr<VELMOR::Bundle>);

	/* every record of every group, groups in order; rebuilt at each call */
	PortGroup::BundleList const& bundles () const;
	// the channels of every group, by type
	VELMOR::ChanCount total_channels () const;
	// the IO behind a bundle of any group; null when none
	std::shared_ptr<VELMOR::IO> io_from_bundle (std::shared_ptr<VELMOR::Bundle>) const;

	List::size_type size () const { return _groups.size (); }
	bool empty () const { return _groups.empty (); }
	List::const_iterator begin () const { return _groups.begin (); }
	List::const_iterator end () const { return _groups.end (); }

	// While suspended, Changed and BundleChanged are held back; resuming emits
	// each one that was held (the last bundle change only) once.
	void suspend_signals ();
	void resume_signals ();

	/* loose port names as bundles, split where their prefixes change */
	// the first name's text up to and including its first "/" (else ":") when
	// every name starts with it; "" otherwise
	static std::string common_prefix (std::vector<std::string> const&);
	static std::string common_prefix_before (std::vector<std::string> const&, std::string const&);
	// whether a name starts with the prefix
	static bool port_has_prefix (std::string const&, std::string const&);

	ZELT::Signal<void ()> Changed;
	ZELT::Signal<void (VELMOR::Bundle::Change)> BundleChanged;

private:
	// A route and the IOs of it that go on this axis: its own input or
	// output first, then those of its processors.
	struct RouteIoEntry {
		std::shared_ptr<VELMOR::Route> route;
		std::vector<std::shared_ptr<VELMOR::IO>> ios;
	};

	void emit_changed ();
	void emit_bundle_changed (VELMOR::Bundle::Change);
	// Appends the IO of a processor that has one (its input or output side),
	// once.
	void maybe_add_processor_to_list (std::weak_ptr<VELMOR::Processor>, std::vector<std::shared_ptr<VELMOR::IO>>*, bool inputs,
	                                  std::set<std::shared_ptr<VELMOR::IO>>& used) const;
	// Makes bundles of loose port names, one per run of names with the same
	// prefix when every name has a "/" (else a ":"), or one of all of them.
	void add_bundles_for_ports (VELMOR::Session*, std::vector<std::string> const&, VELMOR::DataType, bool inputs, bool allow_dups,
	                            std::shared_ptr<PortGroup>) const;
	// One channel per port, named by the engine's pretty name or the name
	// without the common prefix; the bundle is named by that prefix unless a
	// name is given.
	std::shared_ptr<VELMOR::Bundle> make_bundle_from_ports (VELMOR::Session*, std::vector<std::string> const&, VELMOR::DataType, bool inputs,
	                                                        std::string const& bundle_name = std::string ()) const;

	// what `bundles` returned last
	mutable PortGroup::BundleList _bundles;
	List _groups;
	ZELT::ScopedConnectionList _changed_connections;
	ZELT::ScopedConnectionList _bundle_changed_connections;
	bool _signals_suspended;
	bool _pending_change;
	VELMOR::Bundle::Change _pending_bundle_change;
};

#pragma once

/* The routing grid of the bundle editor: the edited bundle's channels on one
 * axis, the session's and the system's ports and bundles on the other; a cell
 * is associated when every port of the other side's channel belongs to the
 * edited channel. Its menus add, remove and rename the edited bundle's
 * channels. */

#include <functional>
#include <memory>

#include "routing/port_matrix.h"

class PortGroup;

// Held by the bundle editor for the bundle it edits; GUI thread only. A click
// changes the bundle's ports at once.
class BundleEditorMatrix : public PortMatrix
{
public:
	// Owned by the bundle editor; GUI thread only. Changes go to the bundle at once.
	BundleEditorMatrix (Gtk::Window*, VELMOR::Session*, std::shared_ptr<VELMOR::Bundle>);

	// associates (or not) the other side's channel's ports with the edited channel
	void set_state (PortMatrixChannel c[2], bool) override;
	PortMatrixNode::State get_state (PortMatrixChannel c[2]) const override;
	bool list_is_global (int axis) const override { return axis == OTHER; }

	bool can_add_channels (std::shared_ptr<VELMOR::Bundle>) const override;
	void add_channel (std::shared_ptr<VELMOR::Bundle>, VELMOR::DataType) override;
	bool can_remove_channels (std::shared_ptr<VELMOR::Bundle>) const override;
	void remove_channel (PortMatrixChannel) override;
	bool can_rename_channels (std::shared_ptr<VELMOR::Bundle>) const override;
	bool can_add_port (std::shared_ptr<VELMOR::Bundle>, VELMOR::DataType) const override { return true; }
	// asks for the name (ask_name, or a modal NameChannelDialog); add_channel likewise
	void rename_channel (PortMatrixChannel) override;
	std::string disassociation_verb () const override;

	void setup_ports (int) override;

	/* the answer a channel-name question gets (for tests: no modal run) */
	std::function<bool (std::string&)> ask_name;

private:
	// the grid's axes: the ports and bundles to choose from, the edited bundle
	enum { OTHER = 0, OURS = 1 };

	std::shared_ptr<PortGroup> _port_group;
	std::shared_ptr<VELMOR::Bundle> _bundle;
};

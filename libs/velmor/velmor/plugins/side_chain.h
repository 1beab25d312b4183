#pragma once

#include <memory>
#include <string>

#include "velmor/mixer/io_processor.h"

namespace VELMOR {

/* The side-chain input of a plug-in insert: an input of its own (ports that
 * other routes' sends or any other port can feed) whose channels the insert
 * adds after the route's own, for its pin map to route to the plug-ins'
 * side-chain pins. It is owned by the insert and never sits in a route's
 * processor list: the insert reads its ports itself, every cycle. */
class SideChain : public IOProcessor
{
public:
	/* an input IO of its own (named `name`), no outputs; not shown in the strip */
	SideChain (Session&, std::string const& name);
	~SideChain ();

	/* the insert reads the ports (IO::collect_input) when it runs */
	void run (BufferSet&, samplepos_t, samplepos_t, double, pframes_t, bool) override {}
	bool can_support_io_configuration (ChanCount const& in, ChanCount& out) override
	{
		out = in;
		return true;
	}
	bool display_to_user () const override { return false; }

	XMLNode& state () const override;
	int set_state (XMLNode const&, int version) override;

	static const std::string state_node_name;
};

} /* namespace VELMOR */

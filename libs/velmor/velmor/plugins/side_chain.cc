/*
 * Sets up an IOProcessor that is hidden from the user and saves its state under a node name and
 * type of its own, leaving the rest to the base class.
 */
#include "velmor/plugins/side_chain.h"


using namespace VELMOR;

const std::string SideChain::state_node_name = "Sidechain";

SideChain::SideChain (Session& s, std::string const& name)
	: IOProcessor (s, true, false, name, "", DataType::AUDIO, true)
{
	set_display_to_user (false);
}

SideChain::~SideChain ()
{
	// The input may be null, so it is checked first.
	if (_input) {
		_input->disconnect (this);
	}
}

XMLNode&
SideChain::state () const
{
	XMLNode& node = IOProcessor::state ();
	node.set_name (state_node_name);
	node.set_property ("type", std::string ("sidechain"));
	return node;
}

int
SideChain::set_state (XMLNode const& node, int version)
{
	return IOProcessor::set_state (node, version);
}

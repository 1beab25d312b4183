/*
 * An undoable change of a region's transients that holds the whole state before and after, so that
 * doing and undoing each just set one of them. get_state writes both states as XML and from_state
 * rebuilds the command from that for a region the caller supplies. The command does not keep the
 * region alive, and asks to be dropped when the region goes.
 */
#include <sstream>

#include "zelt/xml.h"

#include "velmor/edit/region_transients_command.h"

using namespace VELMOR;

namespace {

std::string
list_text (std::vector<samplepos_t> const& list)
{
	std::string t;
	for (samplepos_t p : list) {
		t += (t.empty () ? "" : " ") + std::to_string (p);
	}
	return t;
}

bool
list_from_text (std::string const& t, std::vector<samplepos_t>& list)
{
	list.clear ();
	std::istringstream in (t);
	long long v;
	// Empty text reads as an empty list. In "12 x" reading stops at the x, before the end of the
	// text, so the list is refused.
	while (in >> v) {
		list.push_back (v);
	}
	/* anything left that is not a number is damage */
	return in.eof ();
}

XMLNode*
state_node (char const* name, Region::TransientState const& s)
{
	XMLNode* n = new XMLNode (name);
	n->set_property ("user", list_text (s.user));
	n->set_property ("found", list_text (s.found));
	n->set_property ("analysed", s.analysed);
	n->set_property ("edited", s.edited);
	return n;
}

bool
read_state (XMLNode const* n, Region::TransientState& s)
{
	std::string user, found;
	// All four properties must be there; a missing one makes the whole state invalid.
	if (!n || !n->get_property ("user", user) || !n->get_property ("found", found) || !n->get_property ("analysed", s.analysed) || !n->get_property ("edited", s.edited)) {
		return false;
	}
	return list_from_text (user, s.user) && list_from_text (found, s.found);
}

} // namespace

RegionTransientsCommand::RegionTransientsCommand (std::string const& name, std::shared_ptr<Region> region, Region::TransientState const& before, Region::TransientState const& after)
	: ZELT::Command (name)
	, _region (region)
	, _region_id (region ? region->id () : ZELT::ID (uint64_t (0)))
	, _before (before)
	, _after (after)
{
	if (region) {
		// Connected only when there is a region; without one, doing and undoing have no effect.
		region->DropReferences.connect_same_thread (*this, [this] () { region_going (); });
	}
}

RegionTransientsCommand::~RegionTransientsCommand ()
{
	drop_connections ();
}

RegionTransientsCommand*
RegionTransientsCommand::from_state (XMLNode const& node, std::shared_ptr<Region> region)
{
	if (node.name () != "RegionTransientsCommand" || !region) {
		return nullptr;
	}
	Region::TransientState before, after;
	if (!read_state (node.child ("Before"), before) || !read_state (node.child ("After"), after)) {
		return nullptr;
	}
	std::string name;
	node.get_property ("name", name);
	// The command is returned without being run, and the caller owns it.
	return new RegionTransientsCommand (name, region, before, after);
}

void
RegionTransientsCommand::region_going ()
{
	// Disconnecting comes first because the next call may delete this object, after which none of
	// its members may be touched.
	drop_connections ();
	/* the transaction holding this command drops (and deletes) it */
	drop_references ();
}

void
RegionTransientsCommand::operator() ()
{
	// The lock keeps the region alive during the call, and gives null if it has already gone.
	if (std::shared_ptr<Region> r = _region.lock ()) {
		r->set_transient_state (_after);
	}
}

void
RegionTransientsCommand::undo ()
{
	if (std::shared_ptr<Region> r = _region.lock ()) {
		r->set_transient_state (_before);
	}
}

XMLNode&
RegionTransientsCommand::get_state () const
{
	XMLNode* node = new XMLNode ("RegionTransientsCommand");
	node->set_property ("name", _name);
	// The id was stored at construction, so it can be written even after the region has gone.
	node->set_property ("obj-id", _region_id.to_s ());
	node->add_child_nocopy (*state_node ("Before", _before));
	node->add_child_nocopy (*state_node ("After", _after));
	return *node;
}

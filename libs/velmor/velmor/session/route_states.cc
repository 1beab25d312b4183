/* Route states: strip templates written from routes of a session, the routes
 * of a strip template, a session file or a session template read back, and
 * their states (name, gain, pan, plug-ins, presentation, group) applied to
 * routes of this session or to new tracks made from them. */


#include "zelt/compose.h"
#include "zelt/file_utils.h"
#include "zelt/progress.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include <set>

#include "velmor/control/controls.h"
#include "velmor/mixer/pannable.h"
#include "velmor/process/processor.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/session/route_states.h"
#include "velmor/session/session.h"

using namespace VELMOR;
using ZELT::string_compose;

namespace {

/* the largest route-state file read (a session file of many routes fits) */
size_t const max_route_state_file = 256 * 1024 * 1024;

char const* const route_states_root = "RouteStates";

/* the route nodes of a route-state file, a session file or a template */
std::vector<XMLNode const*>
route_nodes (XMLNode const& root)
{
	std::vector<XMLNode const*> out;
	XMLNode const* holder = nullptr;
	if (root.name () == route_states_root) {
		holder = &root;
	} else if (root.name () == "Session") {
		holder = root.child ("Routes");
	}
	if (!holder) {
		return out;
	}
	for (XMLNode const* c : holder->children ()) {
		if (c->name () == "Route") {
			out.push_back (c);
		}
	}
	return out;
}

bool
read_states (std::string const& path, XMLTree& tree)
{
	if (path.empty () || !ZELT::is_regular_file (path)) {
		return false;
	}
	std::string text;
	if (!ZELT::read_file (path, text, max_route_state_file + 1) || text.size () > max_route_state_file) {
		ZELT::error << string_compose ("Route states: \"%1\" cannot be read", path) << ZELT::endmsg;
		return false;
	}
	if (!tree.read_buffer (text) || !tree.root ()) {
		ZELT::error << string_compose ("Route states: \"%1\" is not a state file", path) << ZELT::endmsg;
		return false;
	}
	return true;
}

ZELT::ID
id_of (XMLNode const& n)
{
	std::string s;
	return n.get_property ("id", s) ? ZELT::ID (s) : ZELT::ID (0);
}

/* the identities in a copy of a node taken away: what another route takes of
 * it must not carry the identities of the objects it came from */
void
strip_ids (XMLNode& n)
{
	n.remove_property ("id");
	for (XMLNode* c : n.children ()) {
		strip_ids (*c);
	}
}

std::string
processor_type (XMLNode const& n)
{
	std::string t;
	n.get_property ("type", t);
	return t;
}

/* processors a route keeps of its own when it takes another's plug-ins:
 * they belong to its connections and metering */
bool
kept_by_target (std::string const& type)
{
	return type == "meter" || type == "main-outs" || type == "intreturn" || type == "delay" || type == "monitor" || type == "main-volume";
}

/* processors that lead to other routes or ports: only a route's own state brings them */
bool
leads_elsewhere (std::string const& type)
{
	return type == "send" || type == "intsend" || type == "foldback" || type == "bus-send" || type == "port" || type == "return" ||
	       type == "surround-send" || type == "surround-return" || type == "listen";
}

} // namespace

bool
VELMOR::export_route_state (Session&, std::shared_ptr<RouteList> routes, std::string const& folder, bool /*with_sources*/)
{
	if (!routes || folder.empty ()) {
		return false;
	}
	if (!ZELT::make_directories (folder)) {
		ZELT::error << string_compose ("Route states: the folder \"%1\" cannot be made", folder) << ZELT::endmsg;
		return false;
	}
	XMLNode* root = new XMLNode (route_states_root);
	root->set_property ("version", ZELT::Stateful::current_state_version);
	for (auto const& r : *routes) {
		if (r) {
			root->add_child_nocopy (r->state (false));
		}
	}
	XMLTree tree (root);
	std::string leaf = folder;
	while (leaf.size () > 1 && leaf.back () == '/') {
		leaf.pop_back ();
	}
	leaf = leaf.substr (leaf.find_last_of ('/') + 1);
	std::string const path = ZELT::build_path (folder, leaf + routestate_suffix);
	if (!ZELT::write_file_atomically (path, tree.write_buffer ())) {
		ZELT::error << string_compose ("Route states: \"%1\" cannot be written", path) << ZELT::endmsg;
		return false;
	}
	return true;
}

std::map<ZELT::ID, RouteStateInfo>
VELMOR::parse_route_state (Session& session, std::string const& path, bool& match_by_id)
{
	std::map<ZELT::ID, RouteStateInfo> out;
	match_by_id = false;
	XMLTree tree;
	if (!read_states (path, tree)) {
		return out;
	}
	int version = ZELT::Stateful::current_state_version;
	tree.root ()->get_property ("version", version);
	for (XMLNode const* n : route_nodes (*tree.root ())) {
		ZELT::ID const id = id_of (*n);
		if (id == ZELT::ID (0)) {
			continue;
		}
		RouteStateInfo info;
		n->get_property ("name", info.name);
		if (XMLNode const* pi = n->child (PresentationInfo::state_node_name.c_str ())) {
			info.presentation_info.set_state (*pi, version);
		}
		uint32_t bus = 0;
		if (n->get_property ("praxel-bus-number", bus)) {
			info.bus_number = (int32_t) bus;
		}
		out[id] = info;
		/* routes of this very session (its own file, a template made here) are
		 * found again by identity; those of others by name */
		if (session.route_by_id (id)) {
			match_by_id = true;
		}
	}
	return out;
}

int
VELMOR::import_route_state (Session& session, std::string const& path, std::map<ZELT::ID, ZELT::ID> const& target_to_source, RouteGroupImportMode groups,
                            ZELT::Progress* progress)
{
	XMLTree tree;
	if (!read_states (path, tree)) {
		return -1;
	}
	int version = ZELT::Stateful::current_state_version;
	tree.root ()->get_property ("version", version);
	std::map<ZELT::ID, XMLNode const*> sources;
	for (XMLNode const* n : route_nodes (*tree.root ())) {
		sources[id_of (*n)] = n;
	}

	size_t done = 0;
	int failed = 0;
	for (auto const& m : target_to_source) {
		if (progress) {
			progress->set_progress ((float) done / (float) target_to_source.size ());
		}
		++done;
		auto const s = sources.find (m.second);
		if (m.second == ZELT::ID (0) || s == sources.end ()) {
			ZELT::warning << string_compose ("Route states: \"%1\" holds no route %2", path, m.second.to_s ()) << ZELT::endmsg;
			++failed;
			continue;
		}
		XMLNode state (*s->second);
		std::string group;
		state.get_property ("route-group", group);

		std::shared_ptr<Route> target = session.route_by_id (m.first);
		if (!target) {
			/* a key that names no route here: a new track of that state */
			RouteList made = session.new_route_from_template (1, PresentationInfo::max_order, state, "", NewPlaylist);
			if (made.empty ()) {
				++failed;
				continue;
			}
			target = made.front ();
		} else {
			bool const same = target->id () == m.second;
			if (!same) {
				strip_ids (state);
			}
			std::string name;
			if (state.get_property ("name", name) && !name.empty () && name != target->name ()) {
				target->set_name (name);
			}
			for (XMLNode const* c : state.children ()) {
				std::string cname;
				if (c->name () == "Controllable" && c->get_property ("name", cname) && target->gain_control () && cname == target->gain_control ()->name ()) {
					target->gain_control ()->set_state (*c, version);
				} else if (c->name () == "Pannable" && target->pannable ()) {
					target->pannable ()->set_state (*c, version);
				} else if (c->name () == PresentationInfo::state_node_name) {
					PresentationInfo pi (PresentationInfo::Flag (0));
					pi.set_state (*c, version);
					/* the kind of route stays what it is; hidden, colour and order follow */
					target->presentation_info ().set_color (pi.color ());
					target->presentation_info ().set_hidden (pi.hidden ());
					target->set_presentation_order (pi.order ());
				}
			}
			/* the plug-ins and the levels of the state; what leads to other
			 * routes or ports only when the route takes its own state again */
			XMLNode processors ("Route");
			XMLNode& own = target->state (false);
			std::set<std::string> kept;
			for (XMLNode const* c : state.children ()) {
				if (c->name () != Processor::state_node_name) {
					continue;
				}
				std::string const type = processor_type (*c);
				if (!same && leads_elsewhere (type)) {
					continue;
				}
				if (!same && kept_by_target (type)) {
					for (XMLNode const* o : own.children ()) {
						if (o->name () == Processor::state_node_name && processor_type (*o) == type) {
							processors.add_child_copy (*o);
							kept.insert (type);
							break;
						}
					}
					continue;
				}
				processors.add_child_copy (*c);
			}
			if (!same) {
				/* the route's own sends and metering the other state did not place */
				for (XMLNode const* o : own.children ()) {
					if (o->name () == Processor::state_node_name) {
						std::string const type = processor_type (*o);
						if ((kept_by_target (type) && !kept.count (type)) || leads_elsewhere (type)) {
							processors.add_child_copy (*o);
						}
					}
				}
			}
			target->set_processor_state (processors, version);
			delete &own;
		}

		if (!group.empty () && groups != IgnoreRouteGroups) {
			RouteGroup* rg = groups == UseExistingRouteGroups ? session.route_group_by_name (group) : nullptr;
			if (!rg) {
				rg = session.new_route_group (group);
			}
			if (rg && target->route_group () != rg) {
				rg->add (target);
			}
		}
	}
	if (progress) {
		progress->set_progress (1.0);
	}
	session.set_dirty ();
	return failed ? -1 : 0;
}

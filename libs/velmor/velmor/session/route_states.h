#pragma once

/* Strip templates and the strips of other sessions: the states of routes
 * written to a folder, read back from a route-state file, a session file or
 * a session template, and applied to routes of a session or to new tracks.
 * GUI thread (or whichever thread owns the session's route list). */

#include <list>
#include <map>
#include <memory>
#include <string>

#include "zelt/id.h"

#include "velmor/mixer/presentation_info.h"
#include "velmor/util/types.h"

namespace ZELT {
class Progress;
}

namespace VELMOR {

class Route;
class Session;
typedef std::list<std::shared_ptr<Route>> RouteList;

/* one route of a source, as its state describes it */
struct RouteStateInfo {
	std::string name;
	PresentationInfo presentation_info = PresentationInfo (PresentationInfo::Flag (0));
	/* > 0: one of the console's numbered busses, matched by that number */
	int32_t bus_number = 0;
};

/* what becomes of a route's group: none, always a new group, or the
 * session's group of that name (made when there is none) */
enum RouteGroupImportMode { IgnoreRouteGroups = 0, CreateNewRouteGroups = 1, UseExistingRouteGroups = 2 };

/* Writes the routes' states into the folder `folder` (made when missing) as
 * the file named after the folder with routestate_suffix; whether it was
 * written. */
bool export_route_state (Session&, std::shared_ptr<RouteList> routes, std::string const& folder, bool with_sources);

/* The routes of a route-state file, a session file or a session template,
 * by their identities; empty when the file cannot be read or holds none.
 * `match_by_id` tells whether they are routes of this session (found again
 * by identity) or of another (found by name). */
std::map<ZELT::ID, RouteStateInfo> parse_route_state (Session&, std::string const& path, bool& match_by_id);

/* Applies the source routes' states to the targets (target -> source): a
 * route of the session takes name, gain, pan, plug-ins, presentation and
 * group; a key that names no route of the session becomes a new track of
 * the source's state. 0 when every pair was applied, -1 otherwise. */
int import_route_state (Session&, std::string const& path, std::map<ZELT::ID, ZELT::ID> const& target_to_source, RouteGroupImportMode,
                        ZELT::Progress* = nullptr);

} // namespace VELMOR

#pragma once

#include <functional>

namespace VELMOR {

class Automatable;
class Route;

/* Each set of pan controls a route owns: its pannable, the pannables of its
 * sends that pan on their own (those made so far: a send that always
 * followed its route has none) and those of its surround send. For what
 * must reach every pan lane of the route (the automation watcher, a
 * transport stop). Not the process thread. */
void foreach_route_pannable (Route const&, std::function<void (Automatable&)> const&);

} /* namespace VELMOR */

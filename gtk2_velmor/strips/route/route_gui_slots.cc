/*
 * Keeps the slots in one map made on first use; looking up an unknown ID adds an empty entry.
 */
#include "strips/route/route_gui_slots.h"

#include <map>

namespace {
std::map<ZELT::ID, RouteGuiSlots>&
slots ()
{
	static std::map<ZELT::ID, RouteGuiSlots> s;
	return s;
}
} // namespace

RouteGuiSlots&
route_gui_slots (ZELT::ID const& id)
{
	// In a std::map this reference stays valid while other routes come and go.
	return slots ()[id];
}

void
prune_route_gui_slots (ZELT::ID const& id)
{
	auto i = slots ().find (id);
	if (i != slots ().end () && i->second.empty ()) {
		slots ().erase (i);
	}
}

/* Route: the instrument it plays and that instrument's MIDI names. */

#include <cstdio>

#include "velmor/control/automation_types.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/instrument_info.h"
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/plugin_info.h"
#include "velmor/plugins/plugin_insert.h"

using namespace VELMOR;

// Hands back the first processor in chain order whose plug-in reports itself as an instrument, or
// null when there is none. It takes _processor_lock shared, and std::shared_mutex is not
// recursive, so a thread that already holds that lock must not call this, nor instrument_info ()
// or update_instrument_info (), which can lead here.
std::shared_ptr<Processor>
Route::the_instrument () const
{
	std::shared_lock<std::shared_mutex> lm (_processor_lock);
	for (auto const& p : _processors) {
		std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (p);
		if (!pi || !pi->plugin ()) {
			continue;
		}
		std::shared_ptr<PluginInfo const> info = pi->plugin ()->info ();
		if (info && info->is_instrument ()) {
			return p;
		}
	}
	return std::shared_ptr<Processor> ();
}

InstrumentInfo&
Route::instrument_info ()
{
	if (!_instrument_info) {
		_instrument_info.reset (new InstrumentInfo);
		/* it follows the instrument plug-in as the processors change */
		processors_changed.connect_same_thread (_route_connections, [this] (RouteProcessorChange) { update_instrument_info (); });
		// The signal tells only of later changes, so the plug-in already in the chain is read once
		// here.
		update_instrument_info ();
	}
	return *_instrument_info;
}

void
Route::update_instrument_info ()
{
	if (!_instrument_info) {
		return;
	}
	std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (the_instrument ());
	_instrument_info->set_internal_instrument (pi ? pi->plugin () : std::shared_ptr<Plugin> ());
}

std::string
Route::describe_parameter (Noktal::Parameter const& p)
{
	if (p.type () != MidiCCAutomation) {
		return Automatable::describe_parameter (p);
	}
	char channel[16];
	// Channels count from 0 inside and from 1 for the user: channel 0 gives " [1]", while
	// get_controller_name still gets 0.
	snprintf (channel, sizeof (channel), " [%u]", (unsigned) p.channel () + 1);
	return instrument_info ().get_controller_name (p.channel (), (uint16_t) p.id ()) + channel;
}

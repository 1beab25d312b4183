/*
 * Translates between signal numbers and the names scripts use, in both directions, through one
 * table indexed by number.
 */
#include "scripting/lua_signal.h"

#include <cstdlib>

#include "zelt/compose.h"
#include "zelt/transmitter.h"

#include "text/i18n.h"

// The order must match the enum: entry 0 is ConfigChanged, entry 35 RouteAdded. The compiler
// rejects a surplus entry but not a missing one, which would shift later names and leave a null
// inside the range name() accepts.
char const* const LuaSignal::luasignalstr[LuaSignal::LAST_SIGNAL + 1] = {
	"ConfigChanged", "EngineRunning", "EngineStopped", "EngineHalted", "EngineDeviceListChanged", "BufferSizeChanged",
	"SampleRateChanged", "PortRegisteredOrUnregistered", "PortConnectedOrDisconnected", "FeedbackDetected", "SuccessfulGraphSort",
	"StartTimeChanged", "EndTimeChanged", "Exported", "Change", "SessionConfigChanged", "TransportStateChange", "DirtyChanged",
	"StateSaved", "Xrun", "TransportLooped", "SoloActive", "SoloChanged", "IsolatedChanged", "MonitorChanged", "RecordStateChanged",
	"RecordArmStateChanged", "AudioLoopLocationChanged", "AudioPunchLocationChanged", "LocationsModified", "AuditionActive",
	"BundleAddedOrRemoved", "PositionChanged", "Located", "RoutesReconnected", "RouteAdded", "RouteGroupPropertyChanged",
	"RouteAddedToRouteGroup", "RouteRemovedFromRouteGroup", "StepEditStatusChange", "RouteGroupAdded", "RouteGroupRemoved",
	"RouteGroupsReordered", "RouteProcessorsChanged", "PluginListChanged", "PluginStatusChanged", "DiskOverrun", "DiskUnderrun",
	"RegionsPropertyChanged", "LuaTimerS", "LuaTimerDS", "SetSession", "SelectionChanged", nullptr,
};


std::string
LuaSignal::name (int n)
{
	if (n < 0 || n >= LAST_SIGNAL) {
		return std::string ();
	}
	return luasignalstr[n];
}

LuaSignal::LuaSignal
LuaSignal::str2luasignal (std::string const& str)
{
	// The null entry ends the search; an unknown name falls through to the fatal message and
	// abort().
	for (int n = 0; luasignalstr[n]; ++n) {
		if (str == luasignalstr[n]) {
			return (LuaSignal) n;
		}
	}
	ZELT::fatal << ZELT::string_compose (_("programming error: %1: %2"), "Impossible LuaSignal type", str) << ZELT::endmsg;
	abort (); /*NOTREACHED*/
}

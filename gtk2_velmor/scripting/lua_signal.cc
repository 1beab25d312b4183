#include "scripting/lua_signal.h"

namespace {

char const* const names[] = {
	"ConfigChanged", "EngineRunning", "EngineStopped", "EngineHalted", "EngineDeviceListChanged", "BufferSizeChanged",
	"SampleRateChanged", "PortRegisteredOrUnregistered", "PortConnectedOrDisconnected", "FeedbackDetected", "SuccessfulGraphSort",
	"StartTimeChanged", "EndTimeChanged", "Exported", "Change", "SessionConfigChanged", "TransportStateChange", "DirtyChanged",
	"StateSaved", "Xrun", "TransportLooped", "SoloActive", "SoloChanged", "IsolatedChanged", "MonitorChanged", "RecordStateChanged",
	"RecordArmStateChanged", "AudioLoopLocationChanged", "AudioPunchLocationChanged", "LocationsModified", "AuditionActive",
	"BundleAddedOrRemoved", "PositionChanged", "Located", "RoutesReconnected", "RouteAdded", "RouteGroupPropertyChanged",
	"RouteAddedToRouteGroup", "RouteRemovedFromRouteGroup", "StepEditStatusChange", "RouteGroupAdded", "RouteGroupRemoved",
	"RouteGroupsReordered", "RouteProcessorsChanged", "PluginListChanged", "PluginStatusChanged", "DiskOverrun", "DiskUnderrun",
	"RegionsPropertyChanged", "LuaTimerS", "LuaTimerDS", "SetSession", "SelectionChanged",
};

static_assert (sizeof (names) / sizeof (names[0]) == LuaSignal::LAST_SIGNAL, "a name for every hook signal");

} // namespace

std::string
LuaSignal::name (int n)
{
	if (n < 0 || n >= LAST_SIGNAL) {
		return std::string ();
	}
	return names[n];
}

#pragma once

/* The signals hook scripts can listen to, by number. Saved hooks keep their
 * set of signals by these numbers: never renumber. Scripts see them in the
 * table "LuaSignal" (LuaSignal.RouteAdded, ...) and sets of them as
 * LuaSignal.Set. */

#include <bitset>
#include <string>

namespace LuaSignal {

enum LuaSignal {
	ConfigChanged = 0,
	EngineRunning,
	EngineStopped,
	EngineHalted,
	EngineDeviceListChanged,
	BufferSizeChanged,
	SampleRateChanged,
	PortRegisteredOrUnregistered,
	PortConnectedOrDisconnected,
	FeedbackDetected,
	SuccessfulGraphSort,
	StartTimeChanged,
	EndTimeChanged,
	Exported,
	Change,
	SessionConfigChanged,
	TransportStateChange,
	DirtyChanged,
	StateSaved,
	Xrun,
	TransportLooped,
	SoloActive,
	SoloChanged,
	IsolatedChanged,
	MonitorChanged,
	RecordStateChanged,
	RecordArmStateChanged,
	AudioLoopLocationChanged,
	AudioPunchLocationChanged,
	LocationsModified,
	AuditionActive,
	BundleAddedOrRemoved,
	PositionChanged,
	Located,
	RoutesReconnected,
	RouteAdded,
	RouteGroupPropertyChanged,
	RouteAddedToRouteGroup,
	RouteRemovedFromRouteGroup,
	StepEditStatusChange,
	RouteGroupAdded,
	RouteGroupRemoved,
	RouteGroupsReordered,
	RouteProcessorsChanged,
	PluginListChanged,
	PluginStatusChanged,
	DiskOverrun,
	DiskUnderrun,
	RegionsPropertyChanged,
	LuaTimerS,
	LuaTimerDS,
	SetSession,
	SelectionChanged,
	LAST_SIGNAL
};

/* the names by number, then a null entry */
extern char const* const luasignalstr[LAST_SIGNAL + 1];

/* the name scripts use, or an empty text for a number that names none */
std::string name (int);

/* the number of a name the program holds (case-sensitive); any other name is
 * a programming error that ends the program. Never for outside text: saved
 * hooks keep numbers. */
LuaSignal str2luasignal (std::string const&);

} // namespace LuaSignal

typedef std::bitset<LuaSignal::LAST_SIGNAL> HookSignalSet;

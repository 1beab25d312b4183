/* The vector icons of the widget set. */
#pragma once

#include <string>

#include <cairomm/context.h>
#include <gtkmm/widget.h>

#include "zedor2ezu/colors.h"
#include "zedor2ezu/widget_state.h"

namespace VelmorWidgets {
namespace VelmorIcon {

/* The numbers are stable: the program refers to icons by value. */
enum Icon {
	RecButton = 0,
	RecTapeMode = 1,
	DinMidi = 2,
	StripWidth = 3,
	TransportPanic = 4,
	TransportStop = 5,
	TransportPlay = 6,
	TransportLoop = 7,
	TransportRange = 8,
	TransportStart = 9,
	TransportEnd = 10,
	TransportMetronom = 11,
	ZoomIn = 12,
	ZoomOut = 13,
	ZoomFull = 14,
	ZoomExpand = 15,
	AutomationTouched = 16,
	ToolGrab = 17,
	ToolRange = 18,
	ToolCut = 19,
	ToolStretch = 20,
	ToolAudition = 21,
	ToolDraw = 22,
	ToolContent = 23,
	ToolGrid = 24,
	TimeAxisFit = 25,
	TimeAxisShrink = 26,
	TimeAxisExpand = 27,
	Lock = 28,
	CloseCross = 29,
	HideEye = 30,
	PlusSign = 31,
	ScrollPrevious = 32,
	ScrollNext = 33,
	NudgeLeft = 34,
	NudgeRight = 35,
	TriangleLeft = 36,
	TriangleRight = 37,
	MidiInput = 38,
	PsetAdd = 39,
	PsetSave = 40,
	PsetDelete = 41,
	PluginGui = 42,
	PsetBrowse = 43,
	PowerOnOff = 44,
	PluginReset = 45,
	Latency = 46,
	PinMode = 47,
	Config = 48,
	ConfigReset = 49,
	Attachment = 50,
	ShadedPlusSign = 51,
	Folder = 52,
	TriangleUp = 53,
	TriangleDown = 54,
	Record = 55,
	Varispeed = 56,
	Metronome = 57,
	TailTime = 58,
	NoIcon = 59
};

/* Draws `icon` to fill (0, 0)-(width, height) of the context in `fg`; the
 * active state changes the look of icons that have an "on" form. Returns
 * false for an unknown icon (nothing drawn). */
bool render (Cairo::RefPtr<Cairo::Context> const&, Icon, int width, int height, Zedor2ezu::ActiveState, Zedor2ezu::Color fg);

/* Draws an icon centred in the widget with a caption under it (used for
 * empty areas that tell the user what to do there). */
bool expose_with_text (GdkEventExpose*, Gtk::Widget*, Icon, std::string const& caption);

} // namespace VelmorIcon
} // namespace VelmorWidgets

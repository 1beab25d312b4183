#pragma once

/* A control surface: a BasicUI with a name that can be switched on and off, and the
 * requests that surfaces make of the program's windows (zoom, scroll, step through
 * tracks, undo, views) and the plug-in that the GUI has selected. The requests are
 * class-wide signals: any surface may emit them, from any thread; the editor and the
 * mixer connect to them (through their event loops). */

#include <cstdint>
#include <memory>
#include <string>

#include "zelt/signals.h"

#include "velmorcp/basic_ui.h"

namespace VELMOR {

class PluginInsert;

class ControlProtocol : public BasicUI
{
public:
	ControlProtocol (Session&, std::string const& name);
	virtual ~ControlProtocol ();

	std::string name () const { return _name; }

	bool active () const { return _active; }
	/* 0 when done; a surface that cannot start says why with a non-zero result */
	virtual int set_active (bool yn);
	ZELT::Signal<void ()> ActiveChanged;

	/* ---- what surfaces ask of the program's windows */
	static ZELT::Signal<void ()> ZoomToSession;
	static ZELT::Signal<void ()> ZoomIn;
	static ZELT::Signal<void ()> ZoomOut;
	static ZELT::Signal<void ()> Undo;
	static ZELT::Signal<void ()> Redo;
	/* the timeline moves by this fraction of the visible width (negative: earlier) */
	static ZELT::Signal<void (float)> ScrollTimeline;
	static ZELT::Signal<void ()> StepTracksUp;
	static ZELT::Signal<void ()> StepTracksDown;
	/* the stored view with this index */
	static ZELT::Signal<void (uint32_t)> GotoView;
	static ZELT::Signal<void ()> CloseDialog;
	static ZELT::Signal<void ()> VerticalZoomInAll;
	static ZELT::Signal<void ()> VerticalZoomOutAll;
	static ZELT::Signal<void ()> VerticalZoomInSelected;
	static ZELT::Signal<void ()> VerticalZoomOutSelected;

	/* the plug-in insert selected in the GUI (surfaces that show plug-ins follow it) */
	static ZELT::Signal<void (std::weak_ptr<PluginInsert>)> PluginSelected;

private:
	std::string _name;
	bool _active;
};

} /* namespace VELMOR */

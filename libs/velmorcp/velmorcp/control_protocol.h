#pragma once

/* A control surface: a BasicUI with a name that can be switched on and off, and the
 * requests that surfaces make of the program's windows (zoom, scroll, step through
 * tracks, undo, views) and the plug-in that the GUI has selected. The requests are
 * class-wide signals: any surface may emit them, from any thread; the editor and the
 * mixer connect to them (through their event loops). */

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "zelt/signals.h"

#include "velmorcp/basic_ui.h"

class XMLNode;

namespace VELMOR {

class Bundle;
class PluginInsert;
class Stripable;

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

	/* ---- what the control-protocol manager asks of a surface (GUI thread) */
	/* its settings editor: whether it has one, and the toolkit widget
	 * (made on first request, may be null) */
	virtual bool has_editor () const { return false; }
	virtual void* get_gui () const { return nullptr; }
	virtual void tear_down_gui () {}
	/* the ports it offers, for the routing grid */
	virtual std::list<std::shared_ptr<Bundle>> bundles () { return std::list<std::shared_ptr<Bundle>> (); }
	/* the editor's selection of strips changed */
	virtual void stripable_selection_changed (std::vector<std::weak_ptr<Stripable>> const&) {}
	/* what it keeps between runs */
	virtual XMLNode& get_state () const;
	virtual int set_state (XMLNode const&, int version);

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

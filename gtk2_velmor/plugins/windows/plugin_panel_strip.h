#pragma once

/* The generic editors of a list of plug-ins, side by side in a box that the
 * owner places and frames, and their rebuild: at once, or queued from an idle
 * callback so that a burst of changes (adding, removing, reordering) is one
 * rebuild. GUI thread only. */

#include <functional>
#include <memory>
#include <vector>

namespace Gtk {
class Box;
class Widget;
}
namespace VELMOR {
class PlugInsertBase;
}
class GenericPluginUI;

/* A member of the route properties box and of the region effects properties
 * box; it lives and dies with its owner, which must keep `box` alive as long. */
class PluginPanelStrip
{
public:
	/* `fill` adds a rebuild's panels (through add_panel) and packs them into
	 * `box`; `keep`, when given, is a child of `box` that is no panel and
	 * stays through rebuilds */
	PluginPanelStrip (Gtk::Box& box, std::function<void ()> fill, Gtk::Widget* keep = nullptr);
	~PluginPanelStrip ();

	PluginPanelStrip (PluginPanelStrip const&) = delete;
	PluginPanelStrip& operator= (PluginPanelStrip const&) = delete;

	/* the insert's editor, kept as the next panel; null (and nothing kept)
	 * when the plug-in has nothing to control. The caller packs it. */
	GenericPluginUI* add_panel (std::shared_ptr<VELMOR::PlugInsertBase>);
	/* asks the box for the height of the tallest panel, within bounds */
	// (the tallest panel plus a margin, 100 to 300 pixels at the UI scale)
	void fit_height ();

	// drops the panels and fills them again now (a queued rebuild is cancelled)
	void rebuild ();
	// one rebuild at the next idle, however often it is asked for
	void queue_rebuild ();
	bool rebuild_pending () const { return _idle_rebuild_id >= 0; }
	/* removes the panels and a queued rebuild */
	void drop ();

	/* the panels shown, in the order they were added */
	std::vector<GenericPluginUI*> const& panels () const { return _panels; }

private:
	void drop_panels ();
	void cancel_queued_rebuild ();
	static int idle_rebuild (void*);

	Gtk::Box& _box;
	std::function<void ()> _fill;
	Gtk::Widget* _keep;
	// owned by the strip
	std::vector<GenericPluginUI*> _panels;
	// the queued idle source, -1 when none
	int _idle_rebuild_id;
};

#pragma once

/* The inline control panels of every effect plug-in on one region, side by
 * side in a horizontally scrolling strip; rebuilt (once per burst, from an
 * idle callback) whenever the region's list of effects changes. Made for one
 * region and never re-targeted. */

#include <memory>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include "zelt/properties.h"
#include "zelt/signals.h"

#include "plugins/windows/plugin_panel_strip.h"

namespace VELMOR {
class Region;
class RegionFxPlugin;
}
class GenericPluginUI;

/* Made by the selection properties pane for the selected audio region and
 * deleted when that pane shows another region or none. */
class RegionFxPropertiesBox : public Gtk::HBox
{
public:
	explicit RegionFxPropertiesBox (std::shared_ptr<VELMOR::Region>);
	~RegionFxPropertiesBox () override;

	void redisplay_plugins ();
	void idle_redisplay_plugins ();

	std::shared_ptr<VELMOR::Region> region () const { return _region; }
	/* the panels shown, in the region's effect order */
	std::vector<GenericPluginUI*> const& panels () const { return _panels.panels (); }
	bool redisplay_pending () const { return _panels.rebuild_pending (); }
	Gtk::HBox& strip () { return _box; }
	Gtk::ScrolledWindow& scroller () { return _scroller; }

private:
	void region_property_changed (ZELT::PropertyChange const&);
	void fill_plugins ();
	void add_fx_to_display (std::weak_ptr<VELMOR::RegionFxPlugin>);

	Gtk::ScrolledWindow _scroller;
	Gtk::HBox _box;
	std::shared_ptr<VELMOR::Region> _region;
	PluginPanelStrip _panels;
	ZELT::ScopedConnection _region_connection;
	std::shared_ptr<int> _alive;
};

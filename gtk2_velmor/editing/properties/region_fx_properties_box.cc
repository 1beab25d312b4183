/*
 * Fills a horizontally scrolling strip with framed control panels for the effect plug-ins of one
 * region and keeps it in step with the region's effect list. A change arrives as the region's
 * PropertyChanged signal on this thread's event loop and only queues a rebuild in _panels; the
 * rebuild calls back into fill_plugins, which walks the region's plug-ins and adds their frames.
 * The constructor ends with a direct rebuild, so the box starts out filled.
 */
#include "editing/properties/region_fx_properties_box.h"

#include <gtkmm/viewport.h>

#include "zelt/event_loop.h"
#include "velmor/media/region.h"
#include "velmor/plugins/region_fx_plugin.h"

#include "widgets/misc_widgets.h"

#include "plugins/windows/generic_pluginui.h"

RegionFxPropertiesBox::RegionFxPropertiesBox (std::shared_ptr<VELMOR::Region> r)
	: Gtk::HBox (false, 0)
	, _box (false, 4)
	, _region (r)
	, _panels (_box, [this] () { fill_plugins (); })
	, _alive (new int (0))
{
	_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
	_scroller.set_shadow_type (Gtk::SHADOW_NONE);
	_scroller.set_border_width (0);
	_scroller.add (_box);
	_box.set_spacing (4);

	pack_start (_scroller, true, true, 0);
	show_all ();

	if (Gtk::Viewport* vp = dynamic_cast<Gtk::Viewport*> (_scroller.get_child ())) {
		vp->set_shadow_type (Gtk::SHADOW_NONE);
		vp->set_border_width (0);
	}

	if (_region) {
		/* the change may come from any thread; the token keeps a call
		 * queued before our destruction from reaching a dead box */
		std::weak_ptr<int> alive (_alive);
		_region->PropertyChanged.connect (_region_connection, ZELT::invalidator (*this),
		                                  [this, alive] (ZELT::PropertyChange const& what) {
			                                  if (!alive.expired ()) {
				                                  region_property_changed (what);
			                                  }
		                                  },
		                                  ZELT::EventLoop::get_event_loop_for_thread ());
	}
	// Comes after show_all, since fill_plugins hides the scroller when the region has no effects
	// and a later show_all would bring it back.
	redisplay_plugins ();
}

RegionFxPropertiesBox::~RegionFxPropertiesBox ()
{
	_panels.drop ();
	_region_connection.disconnect ();
	_alive.reset ();
	_region.reset ();
}

void
RegionFxPropertiesBox::region_property_changed (ZELT::PropertyChange const& what)
{
	if (what.contains (VELMOR::Properties::region_fx_changed)) {
		idle_redisplay_plugins ();
	}
}

void
RegionFxPropertiesBox::idle_redisplay_plugins ()
{
	_panels.queue_rebuild ();
}

void
RegionFxPropertiesBox::redisplay_plugins ()
{
	_panels.rebuild ();
}

void
RegionFxPropertiesBox::fill_plugins ()
{
	if (_region) {
		_region->foreach_plugin ([this] (std::weak_ptr<VELMOR::RegionFxPlugin> fx) { add_fx_to_display (fx); });
	}
	if (_panels.panels ().empty ()) {
		_scroller.hide ();
	} else {
		_panels.fit_height ();
		_scroller.show_all ();
	}
}

void
RegionFxPropertiesBox::add_fx_to_display (std::weak_ptr<VELMOR::RegionFxPlugin> wfx)
{
	std::shared_ptr<VELMOR::RegionFxPlugin> fx = wfx.lock ();
	// The plug-in may have gone since the weak pointer was handed out, or have no first instance
	// to control; either way it gets no frame.
	if (!fx || !fx->plugin (0)) {
		return;
	}
	GenericPluginUI* ui = _panels.add_panel (fx);
	if (!ui) {
		return;
	}

	VelmorWidgets::Frame* f = new VelmorWidgets::Frame (0, false);
	f->set_label (fx->name ());
	f->add (*ui);
	f->set_padding (0);
	f->set_edge_color (0x000000ff);
	_box.pack_start (*f, false, false, 0);
	// Only the panel is shown here; its frame becomes visible with the show_all in fill_plugins.
	ui->show ();
}

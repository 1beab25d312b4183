/*
 * Shows one region's effects as a row of generic plug-in editors, each in a frame labelled with
 * its effect's name. When the region reports a change to its effects, one idle call is queued, and
 * that call tears down the whole row and builds it again from the region's current list. The box
 * holds the frames and _proc_uis the editors inside them, so the two are filled and emptied
 * together.
 */
#include "editing/region_fx_properties_box.h"

#include <algorithm>

#include <glib.h>
#include <gtkmm/viewport.h>

#include "zelt/event_loop.h"
#include "velmor/media/region.h"
#include "velmor/plugins/region_fx_plugin.h"

#include "widgets/misc_widgets.h"

#include "config/ui_config.h"
#include "plugins/generic_pluginui.h"

RegionFxPropertiesBox::RegionFxPropertiesBox (std::shared_ptr<VELMOR::Region> r)
	: Gtk::HBox (false, 0)
	, _box (false, 4)
	, _region (r)
	, _idle_redisplay_plugins_id (-1)
	, _alive (new int (0))
{
	_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
	_scroller.set_shadow_type (Gtk::SHADOW_NONE);
	_scroller.set_border_width (0);
	_scroller.add (_box);
	_box.set_spacing (4);

	pack_start (_scroller, true, true, 0);
	show_all ();

	// The scrolled window wraps a plain box in a viewport of its own, whose shadow would otherwise
	// still be drawn round the row.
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
	redisplay_plugins ();
}

RegionFxPropertiesBox::~RegionFxPropertiesBox ()
{
	drop_plugin_uis ();
	// A queued idle call holds a bare pointer to this box, so it has to leave the main loop before
	// the box does.
	if (_idle_redisplay_plugins_id >= 0) {
		if (GSource* src = g_main_context_find_source_by_id (g_main_context_default (), _idle_redisplay_plugins_id)) {
			g_source_destroy (src);
		}
		_idle_redisplay_plugins_id = -1;
	}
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
	/* a burst of changes (adding, removing, reordering) is one rebuild */
	if (_idle_redisplay_plugins_id < 0) {
		_idle_redisplay_plugins_id = (int) g_idle_add_full (110, &RegionFxPropertiesBox::_idle_redisplay_processors, this, nullptr);
	}
}

int
RegionFxPropertiesBox::_idle_redisplay_processors (void* arg)
{
	static_cast<RegionFxPropertiesBox*> (arg)->redisplay_plugins ();
	// FALSE makes GLib drop the source. The stored id is already back at -1 by then, so the next
	// change can queue a new rebuild.
	return FALSE;
}

void
RegionFxPropertiesBox::redisplay_plugins ()
{
	drop_plugin_uis ();
	if (_region) {
		_region->foreach_plugin ([this] (std::weak_ptr<VELMOR::RegionFxPlugin> fx) { add_fx_to_display (fx); });
	}
	if (_proc_uis.empty ()) {
		_scroller.hide ();
	} else {
		// The scroller never scrolls vertically, so the row must ask for its height: the tallest
		// editor plus 30, kept between 100 and 300, with these constants multiplied by the scale.
		// At scale 1 an editor of 180 gives 210, while one of 400 gives 430 and is cut to 300.
		const float scale = std::max (1.f, UIConfiguration::instance ().get_ui_scale ());
		int h = (int) (scale * 100);
		for (GenericPluginUI* ui : _proc_uis) {
			h = std::max (h, (int) (scale * 30.f + (float) ui->get_preferred_height ()));
		}
		_box.set_size_request (-1, std::min ((int) (scale * 300), h));
		_scroller.show_all ();
	}
	_idle_redisplay_plugins_id = -1;
}

void
RegionFxPropertiesBox::add_fx_to_display (std::weak_ptr<VELMOR::RegionFxPlugin> wfx)
{
	std::shared_ptr<VELMOR::RegionFxPlugin> fx = wfx.lock ();
	// The effect may have gone by the time its weak pointer is locked, or have no first plug-in;
	// either way it gets no panel.
	if (!fx || !fx->plugin (0)) {
		return;
	}
	GenericPluginUI* ui = new GenericPluginUI (std::static_pointer_cast<VELMOR::PlugInsertBase> (fx), true, true);
	if (ui->input_rows ().empty () && ui->output_rows ().empty ()) {
		/* nothing to control: no panel */
		delete ui;
		return;
	}
	_proc_uis.push_back (ui);

	VelmorWidgets::Frame* f = new VelmorWidgets::Frame (0, false);
	f->set_label (fx->name ());
	f->add (*ui);
	f->set_padding (0);
	f->set_edge_color (0x000000ff);
	_box.pack_start (*f, false, false, 0);
	ui->show ();
}

void
RegionFxPropertiesBox::drop_plugin_uis ()
{
	for (Gtk::Widget* w : _box.get_children ()) {
		w->hide ();
		_box.remove (*w);
		if (Gtk::Bin* b = dynamic_cast<Gtk::Bin*> (w)) {
			/* the panel is deleted below, not with its frame */
			if (b->get_child ()) {
				b->remove ();
			}
		}
		delete w;
	}
	// The editors were taken out of their frames above, so each is deleted once, here.
	for (GenericPluginUI* ui : _proc_uis) {
		ui->stop_updating (nullptr);
		delete ui;
	}
	_proc_uis.clear ();
}

/*
 * Keeps a row of plug-in editors in a box it does not own, and rebuilds the row by deleting it and
 * calling the owner's fill callback, which adds panels back through add_panel. A rebuild runs at
 * once or from a single idle source, whose stored id merges repeated requests and lets a pending
 * one be cancelled.
 */
#include "plugins/windows/plugin_panel_strip.h"

#include <algorithm>

#include <glib.h>
#include <gtkmm/bin.h>
#include <gtkmm/box.h>

#include "config/ui_config.h"
#include "plugins/windows/generic_pluginui.h"

PluginPanelStrip::PluginPanelStrip (Gtk::Box& box, std::function<void ()> fill, Gtk::Widget* keep)
	: _box (box)
	, _fill (std::move (fill))
	, _keep (keep)
	, _idle_rebuild_id (-1)
{
}

PluginPanelStrip::~PluginPanelStrip ()
{
	drop ();
}

GenericPluginUI*
PluginPanelStrip::add_panel (std::shared_ptr<VELMOR::PlugInsertBase> insert)
{
	GenericPluginUI* ui = new GenericPluginUI (insert, true, true);
	if (ui->input_rows ().empty () && ui->output_rows ().empty ()) {
		/* nothing to control: no panel */
		delete ui;
		return nullptr;
	}
	_panels.push_back (ui);
	return ui;
}

void
PluginPanelStrip::fit_height ()
{
	// At scale 2 the bounds are 200 and 600, and a panel that prefers 250 asks for 310.
	const float scale = std::max (1.f, UIConfiguration::instance ().get_ui_scale ());
	int h = (int) (scale * 100);
	for (GenericPluginUI* ui : _panels) {
		h = std::max (h, (int) (scale * 30.f + (float) ui->get_preferred_height ()));
	}
	_box.set_size_request (-1, std::min ((int) (scale * 300), h));
}

void
PluginPanelStrip::rebuild ()
{
	/* a rebuild at once makes a queued one needless (and the queued call
	 * must not outlive the strip) */
	cancel_queued_rebuild ();
	drop_panels ();
	_fill ();
}

void
PluginPanelStrip::queue_rebuild ()
{
	if (_idle_rebuild_id < 0) {
		_idle_rebuild_id = (int) g_idle_add_full (110, &PluginPanelStrip::idle_rebuild, this, nullptr);
	}
}

int
PluginPanelStrip::idle_rebuild (void* arg)
{
	PluginPanelStrip* strip = static_cast<PluginPanelStrip*> (arg);
	/* this call is the queued one: it ends with FALSE */
	strip->_idle_rebuild_id = -1;
	// With the id already cleared, a queue_rebuild made by the fill callback gets a source of its
	// own instead of being taken for this one.
	strip->rebuild ();
	return FALSE;
}

void
PluginPanelStrip::drop ()
{
	drop_panels ();
	cancel_queued_rebuild ();
}

void
PluginPanelStrip::cancel_queued_rebuild ()
{
	if (_idle_rebuild_id >= 0) {
		if (GSource* src = g_main_context_find_source_by_id (g_main_context_default (), _idle_rebuild_id)) {
			g_source_destroy (src);
		}
		_idle_rebuild_id = -1;
	}
}

// Each panel must be packed inside a bin, such as a frame: the first loop deletes the box's
// children, the second the panels themselves, so a panel must not be a direct child.
void
PluginPanelStrip::drop_panels ()
{
	for (Gtk::Widget* w : _box.get_children ()) {
		if (w == _keep) {
			continue;
		}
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
	for (GenericPluginUI* ui : _panels) {
		ui->stop_updating (nullptr);
		delete ui;
	}
	_panels.clear ();
}

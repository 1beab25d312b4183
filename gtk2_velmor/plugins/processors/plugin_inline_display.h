#pragma once

/* The inline display of a processor row: the plug-in's picture of itself,
 * under the row's name, at the row's narrow width. It grows with what the
 * plug-in draws up to its maximum height, and stops growing once the
 * processor list starts to scroll; it is drawn in a rounded frame. A double
 * click on it acts as one on the row's name: with the tertiary modifier it
 * hides the display, with the secondary one it opens the generic editor,
 * plain it opens the plug-in's editor. GUI thread only. */

#include <memory>

#include "plugins/processors/processor_entry.h"
#include "plugins/windows/plugin_display.h"

namespace VELMOR {
class Plugin;
}

/* Made by a processor row whose plug-in has an inline display, and deleted
 * with the row. It shows at first as the "Show Plugin Inline Display on Mixer
 * Strip by default" preference says, then as the row's saved state says; a
 * Tertiary double click on the row toggles it. */
class ProcessorEntry::PluginInlineDisplay : public PluginDisplay
{
public:
	PluginInlineDisplay (ProcessorEntry&, std::shared_ptr<VELMOR::Plugin>, uint32_t max_height);

	/* the height the display may grow to now, and at most */
	uint32_t configured_max_height () const { return _configured_max_height; }

protected:
	void on_size_request (Gtk::Requisition*) override;
	bool on_button_press_event (GdkEventButton*) override;
	void update_height_alloc (uint32_t inline_height) override;
	void display_frame (cairo_t*, double w, double h) override;

private:
	ProcessorEntry& _entry;
	bool _scroll_seen;
	uint32_t _configured_max_height;
};

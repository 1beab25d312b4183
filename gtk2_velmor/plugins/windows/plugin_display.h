#pragma once

/* A plug-in's inline display: the small picture the plug-in draws of its
 * state, shown in processor rows and editors. Redrawn when the plug-in asks;
 * the plug-in is dropped when it goes away. */

#include <memory>

#include <gtkmm/drawingarea.h>

#include "zelt/signals.h"

namespace VELMOR {
class Plugin;
}

/* The base of the processor rows' inline displays (PluginInlineDisplay,
 * LuaPluginDisplay); the row that makes one owns it. The plug-in draws into
 * it on the GUI thread, from the expose; when it draws nothing (or has gone)
 * the display hides itself. */
class PluginDisplay : public Gtk::DrawingArea
{
public:
	// max_height in pixels; the plug-in's redraw requests reach it in the GUI thread
	PluginDisplay (std::shared_ptr<VELMOR::Plugin>, uint32_t max_height = 80);
	~PluginDisplay () override;

	// pixels; the current height is what the plug-in last drew, capped at the maximum
	uint32_t max_height () const { return _max_height; }
	uint32_t current_height () const { return _cur_height; }
	/* how often the plug-in drew for this display */
	uint64_t renders () const { return _renders; }
	/* the frame's colour: the theme's "<name>: fill active" of this widget */
	uint32_t frame_color () const;

protected:
	bool on_expose_event (GdkEventExpose*) override;
	void on_size_request (Gtk::Requisition*) override;
	bool on_button_press_event (GdkEventButton*) override { return false; }
	bool on_button_release_event (GdkEventButton*) override { return false; }

	// asks for the drawn height (capped), resizing only when it changes
	virtual void update_height_alloc (uint32_t inline_height);
	// has the plug-in draw at width (pixels) and paints that; gives the height
	// drawn, 0 when the plug-in drew nothing or is gone
	virtual uint32_t render_inline (cairo_t*, uint32_t width);
	virtual void display_frame (cairo_t*, double w, double h);

	void plugin_going_away ();

	std::shared_ptr<VELMOR::Plugin> _plug;
	ZELT::ScopedConnectionList _qdraw_connection;
	ZELT::ScopedConnection _death_connection;
	// the plug-in's last picture, copied; owned
	cairo_surface_t* _surf = nullptr;
	uint32_t _max_height;
	uint32_t _cur_height = 1;
	uint64_t _renders = 0;
};

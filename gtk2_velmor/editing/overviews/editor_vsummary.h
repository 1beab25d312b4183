#pragma once

/* The narrow strip beside the editor's canvas: every shown row stacked top
 * to bottom as a bar as thick as its share of the editor's scrolling
 * height, in its kind's or its own colour, with marks for route groups at
 * the left, and a translucent band for the rows the editor shows now.
 * Dragging the band or clicking elsewhere scrolls the editor. The bars are
 * drawn into a cached image only when it is marked dirty; the band is
 * painted over it on every redraw. */

#include <cstdint>
#include <string>
#include <utility>

#include <cairomm/surface.h>

#include "zelt/signals.h"

#include "velmor/session/session_handle.h"

#include "widgets/cairo_widget.h"

#include "editing/editor/editor_component.h"

namespace ZELT {
class PropertyChange;
}

/* Made by the editor with its overviews, managed by its packing; the editor
 * marks it dirty when rows or their regions change. */
class EditorVSummary : public CairoWidget, public EditorComponent, public VELMOR::SessionHandlePtr, public ZELT::ScopedConnectionList
{
public:
	EditorVSummary (Editor&);
	~EditorVSummary () override;

	void set_session (VELMOR::Session*) override;
	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override;

	void set_background_dirty ();
	void set_overlays_dirty ();

	double editor_y_to_summary (double y) const;
	/* the band's top and bottom in summary pixels */
	void get_editor (std::pair<double, double>* y) const;
	/* scrolls the editor so that the band's top is at summary y */
	void set_editor (double y);

	int content_height () const { return _content_height; }
	double view_top () const { return _view_top; }
	double view_bottom () const { return _view_bottom; }
	bool moving () const { return _moving; }
	bool background_dirty () const { return _background_dirty; }
	/* how often the background image was rendered */
	unsigned background_renders () const { return _background_renders; }

protected:
	void on_size_allocate (Gtk::Allocation&) override;
	bool on_button_press_event (GdkEventButton*) override;
	bool on_button_release_event (GdkEventButton*) override;
	bool on_motion_notify_event (GdkEventMotion*) override;

private:
	void parameter_changed (std::string const&);
	void presentation_info_changed (ZELT::PropertyChange const&);
	void set_colors ();
	void render_background_image ();
	void compute_content_height ();

	int _last_mouse_y;
	int _grab_offset;
	double _last_editor_y;
	bool _moving;
	double _view_top;
	double _view_bottom;
	uint32_t _view_rect_color;
	uint32_t _base_color;
	uint32_t _audio_track_color;
	uint32_t _midi_track_color;
	uint32_t _bus_color;
	uint32_t _vca_color;
	int _content_height;
	Cairo::RefPtr<Cairo::ImageSurface> _image;
	bool _background_dirty;
	unsigned _background_renders;

	sigc::connection _colors_connection;
	ZELT::ScopedConnection _presentation_info_connection;
};

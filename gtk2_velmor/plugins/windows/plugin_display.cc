/*
 * Paints the picture a plug-in renders of its state, puts a frame round it and fits the widget's
 * height to it. A redraw request queues an expose through the GUI loop; the expose fills the
 * background, has render_inline copy and paint the picture inside the frame's clip, then passes
 * the drawn height to update_height_alloc. A height of 0 hides the widget instead.
 */
#include "plugins/windows/plugin_display.h"

#include "zelt/compose.h"

#include "velmor/plugins/plugin.h"

#include "event_loop/gui_loop.h"
#include "config/ui_config.h"

#include "zedor2ezu/colors.h"

using namespace VELMOR;

PluginDisplay::PluginDisplay (std::shared_ptr<Plugin> p, uint32_t max_height)
	: _plug (p)
	, _max_height (max_height)
{
	add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	_plug->QueueDraw.connect (_qdraw_connection, ZELT::invalidator (*this), [this] () { queue_draw (); }, gui_loop ());
	_plug->DropReferences.connect (_death_connection, ZELT::invalidator (*this), [this] () { plugin_going_away (); }, gui_loop ());
}

PluginDisplay::~PluginDisplay ()
{
	if (_surf) {
		cairo_surface_destroy (_surf);
	}
}

void
PluginDisplay::plugin_going_away ()
{
	/* its redraw requests no longer reach this display; the plug-in itself is
	 * kept until the display goes */
	_qdraw_connection.drop_connections ();
}

void
PluginDisplay::on_size_request (Gtk::Requisition* req)
{
	req->width = 300;
	req->height = _cur_height;
}

void
PluginDisplay::update_height_alloc (uint32_t inline_height)
{
	// With a maximum of 80, a picture 120 high gives 80. The next expose finds 80 again and asks
	// for nothing, so drawing does not set off an endless run of resizes.
	uint32_t const h = std::min (inline_height, _max_height);
	if (h != _cur_height) {
		_cur_height = h;
		queue_resize ();
	}
}

uint32_t
PluginDisplay::render_inline (cairo_t* cr, uint32_t width)
{
	if (!_plug) {
		return 0;
	}
	Plugin::DisplayImageSurface* dis = _plug->render_inline_display (width, _max_height);
	if (!dis) {
		return 0;
	}
	++_renders;
	// The surface is kept between exposes and made anew only when the picture's size changes.
	if (!_surf || dis->width != cairo_image_surface_get_width (_surf) || dis->height != cairo_image_surface_get_height (_surf)) {
		if (_surf) {
			cairo_surface_destroy (_surf);
		}
		_surf = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, dis->width, dis->height);
	}
	cairo_surface_flush (_surf);
	unsigned char* dst = cairo_image_surface_get_data (_surf);
	int const dst_stride = cairo_image_surface_get_stride (_surf);
	// Copied row by row because the two strides may differ; an ARGB32 pixel takes 4 bytes. Writing
	// to the pixels directly needs the flush before and the mark_dirty after, or cairo may paint
	// stale contents.
	for (int y = 0; y < dis->height; ++y) {
		memcpy (dst + y * dst_stride, dis->data + y * dis->stride, dis->width * 4);
	}
	cairo_surface_mark_dirty (_surf);
	/* a picture wider than asked is centred too (its left edge left of ours) */
	double const xc = floor (((int) width - dis->width) * .5);
	// Asked for 100 and given 60, xc is 20; given 121 it is floor (-10.5), so -11, a whole pixel.
	cairo_set_source_surface (cr, _surf, xc, 0);
	cairo_paint (cr);
	return dis->height;
}

uint32_t
PluginDisplay::frame_color () const
{
	/* the theme's active fill of the widget's kind (the processor rows name
	 * their displays as their buttons); a plain grey without one */
	bool failed = false;
	Zedor2ezu::Color const c = UIConfiguration::instance ().color (ZELT::string_compose ("%1: fill active", get_name ()), &failed);
	return failed ? 0xbfbfbfff : c;
}

void
PluginDisplay::display_frame (cairo_t* cr, double w, double h)
{
	cairo_rectangle (cr, 0.0, 0.0, w, h);
}

bool
PluginDisplay::on_expose_event (GdkEventExpose* ev)
{
	Gtk::Allocation const a = get_allocation ();
	double const width = a.get_width ();
	double const height = a.get_height ();
	cairo_t* cr = gdk_cairo_create (get_window ()->gobj ());
	cairo_rectangle (cr, ev->area.x, ev->area.y, ev->area.width, ev->area.height);
	cairo_clip (cr);
	Gdk::Color const bg = get_style ()->get_bg (Gtk::STATE_NORMAL);
	cairo_set_source_rgb (cr, bg.get_red_p (), bg.get_green_p (), bg.get_blue_p ());
	cairo_rectangle (cr, 0, 0, width, height);
	cairo_fill (cr);

	cairo_save (cr);
	display_frame (cr, width, height);
	cairo_clip (cr);
	cairo_new_path (cr);
	uint32_t const ht = render_inline (cr, (uint32_t) width);
	cairo_restore (cr);

	if (ht == 0) {
		hide ();
		if (_cur_height != 1) {
			_cur_height = 1;
			queue_resize ();
		}
	} else {
		update_height_alloc (ht);
		// The earlier frame path was used up by the clip, so it is traced again. The stroke comes
		// after the picture and lies on top of it.
		display_frame (cr, width, height);
		cairo_set_line_width (cr, 1.0);
		Zedor2ezu::set_source_rgba (cr, frame_color ());
		cairo_stroke (cr);
	}
	cairo_destroy (cr);
	return true;
}

/*
 * Draws three kinds of tree view cell: an image picked by a state number, a colour swatch and a
 * push button. GTK first asks get_size_vfunc for the room a cell needs, then calls render_vfunc
 * with the area it really got, which may be larger. Both sides read the same padding properties,
 * so a change to the size sums has to match the drawing sums. The image and the button answer a
 * click by emitting a signal with the row's path; they leave the model to whoever is connected.
 */
#include "zedor2ezu/cell_renderers.h"

#include <gtkmm/widget.h>

namespace Zedor2ezu {

namespace {

/* fills the size request's out-parameters that the caller asked for: no
 * offset, width w and height h */
void
report_size(int* x_offset, int* y_offset, int* width, int* height, int w, int h)
{
	if (x_offset) {
		*x_offset = 0;
	}
	if (y_offset) {
		*y_offset = 0;
	}
	if (width) {
		*width = w;
	}
	if (height) {
		*height = h;
	}
}

} // namespace

/* ------------------------------------------------------------ pixbuf multi */

CellRendererPixbufMulti::CellRendererPixbufMulti()
	: Glib::ObjectBase(typeid(CellRendererPixbufMulti))
	, Gtk::CellRenderer()
	, _property_state(*this, "state", 0)
{
	// GTK calls activate_vfunc only for a cell in activatable mode, so without this
	// _signal_changed would not fire.
	property_mode() = Gtk::CELL_RENDERER_MODE_ACTIVATABLE;
	property_xpad() = 2;
	property_ypad() = 2;
}

// A second call with the same state replaces the earlier image. A null image may be stored:
// drawing and measuring both pass over it. No redraw is queued here.
void
CellRendererPixbufMulti::set_pixbuf(uint32_t state, Glib::RefPtr<Gdk::Pixbuf> pixbuf)
{
	_pixbufs[state] = pixbuf;
}

void
CellRendererPixbufMulti::render_vfunc(Glib::RefPtr<Gdk::Drawable> const& window, Gtk::Widget&,
                                      Gdk::Rectangle const&, Gdk::Rectangle const& cell_area,
                                      Gdk::Rectangle const&, Gtk::CellRendererState)
{
	// find() is used because operator[] would add an empty entry for a state that has no image;
	// such a state leaves the cell blank.
	auto i = _pixbufs.find(_property_state.get_value());
	if (i == _pixbufs.end() || !i->second) {
		return;
	}
	Glib::RefPtr<Gdk::Pixbuf> pb = i->second;
	// Centres the image in the cell: a 16 pixel image in a cell at x 10 that is 30 wide starts at
	// 10 + (30 - 16) / 2 = 17.
	int const x = cell_area.get_x() + (cell_area.get_width() - pb->get_width()) / 2;
	int const y = cell_area.get_y() + (cell_area.get_height() - pb->get_height()) / 2;
	cairo_t* cr = gdk_cairo_create(window->gobj());
	gdk_cairo_set_source_pixbuf(cr, pb->gobj(), x, y);
	cairo_paint(cr);
	cairo_destroy(cr);
}

void
CellRendererPixbufMulti::get_size_vfunc(Gtk::Widget&, Gdk::Rectangle const*, int* x_offset, int* y_offset, int* width, int* height) const
{
	int w = 0, h = 0;
	// Takes the largest width and the largest height over all the images, not those of the current
	// state, so a row keeps its size when its state changes. Without images only the padding
	// remains, 4 by 4 with the default of 2.
	for (auto const& p : _pixbufs) {
		if (p.second) {
			w = std::max(w, p.second->get_width());
			h = std::max(h, p.second->get_height());
		}
	}
	int const xpad = property_xpad();
	int const ypad = property_ypad();
	report_size(x_offset, y_offset, width, height, w + 2 * xpad, h + 2 * ypad);
}

// Reports the click and returns true to mark it as handled. The state property is not touched, so
// the image changes only once a handler changes the value behind it.
bool
CellRendererPixbufMulti::activate_vfunc(GdkEvent*, Gtk::Widget&, Glib::ustring const& path,
                                        Gdk::Rectangle const&, Gdk::Rectangle const&, Gtk::CellRendererState)
{
	_signal_changed(path);
	return true;
}

/* ------------------------------------------------------------ colour swatch */

CellRendererColorSelector::CellRendererColorSelector()
	: Glib::ObjectBase(typeid(CellRendererColorSelector))
	, Gtk::CellRenderer()
	, _property_color(*this, "color")
{
	property_mode() = Gtk::CELL_RENDERER_MODE_ACTIVATABLE;
	property_sensitive() = false;
	property_xpad() = 2;
	property_ypad() = 2;
}

void
CellRendererColorSelector::render_vfunc(Glib::RefPtr<Gdk::Drawable> const& window, Gtk::Widget&,
                                        Gdk::Rectangle const&, Gdk::Rectangle const& cell_area,
                                        Gdk::Rectangle const&, Gtk::CellRendererState)
{
	Gdk::Color const c = _property_color.get_value();
	if (!c.gobj()) {
		/* a row without a colour (a group's heading) shows no swatch */
		return;
	}
	int const xpad = property_xpad();
	int const ypad = property_ypad();
	cairo_t* cr = gdk_cairo_create(window->gobj());
	// The padding is taken off both sides, hence twice: the requested 24 by 16 cell with a padding
	// of 2 gives a swatch of 20 by 12.
	cairo_rectangle(cr, cell_area.get_x() + xpad, cell_area.get_y() + ypad,
	                cell_area.get_width() - 2 * xpad, cell_area.get_height() - 2 * ypad);
	cairo_set_source_rgb(cr, c.get_red_p(), c.get_green_p(), c.get_blue_p());
	// The path has to survive the fill, since the stroke below outlines the same rectangle; a
	// plain cairo_fill would clear it and no border would appear.
	cairo_fill_preserve(cr);
	cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
	cairo_set_line_width(cr, 1);
	cairo_stroke(cr);
	cairo_destroy(cr);
}

void
CellRendererColorSelector::get_size_vfunc(Gtk::Widget&, Gdk::Rectangle const*, int* x_offset, int* y_offset, int* width, int* height) const
{
	// The size is fixed and already includes the padding, unlike in the other two renderers, which
	// add it to their content.
	report_size(x_offset, y_offset, width, height, 24, 16);
}

/* ------------------------------------------------------------ button */

CellRendererButton::CellRendererButton()
	: Glib::ObjectBase(typeid(CellRendererButton))
	, Gtk::CellRenderer()
	, _property_text(*this, "text")
{
	property_mode() = Gtk::CELL_RENDERER_MODE_ACTIVATABLE;
	property_xpad() = 2;
	property_ypad() = 2;
}

void
CellRendererButton::render_vfunc(Glib::RefPtr<Gdk::Drawable> const& window, Gtk::Widget& widget,
                                 Gdk::Rectangle const&, Gdk::Rectangle const& cell_area,
                                 Gdk::Rectangle const& expose_area, Gtk::CellRendererState flags)
{
	int const xpad = property_xpad();
	int const ypad = property_ypad();
	// The button's frame fills the cell less its padding, and the label is centred in this same
	// rectangle.
	GdkRectangle area = { cell_area.get_x() + xpad, cell_area.get_y() + ypad,
	                      cell_area.get_width() - 2 * xpad, cell_area.get_height() - 2 * ypad };
	GdkRectangle expose = *expose_area.gobj();
	// Only the pointer hovering over the cell changes the look; the other flags, such as
	// selection, are ignored.
	GtkStateType const state = (flags & Gtk::CELL_RENDERER_PRELIT) ? GTK_STATE_PRELIGHT : GTK_STATE_NORMAL;
	gtk_paint_box(widget.get_style()->gobj(), GDK_WINDOW(window->gobj()), state, GTK_SHADOW_OUT, &expose,
	              widget.gobj(), "button", area.x, area.y, area.width, area.height);
	Glib::RefPtr<Pango::Layout> layout = widget.create_pango_layout(_property_text.get_value());
	int tw, th;
	layout->get_pixel_size(tw, th);
	// Half of the spare room goes on each side: a label 40 pixels wide in a 52 pixel frame starts
	// 6 pixels in. The label is painted after the box, which would otherwise cover it.
	gtk_paint_layout(widget.get_style()->gobj(), GDK_WINDOW(window->gobj()), state, TRUE, &expose, widget.gobj(),
	                 "cellrenderertext", area.x + (area.width - tw) / 2, area.y + (area.height - th) / 2, layout->gobj());
}

void
CellRendererButton::get_size_vfunc(Gtk::Widget& widget, Gdk::Rectangle const*, int* x_offset, int* y_offset, int* width, int* height) const
{
	Glib::RefPtr<Pango::Layout> layout = widget.create_pango_layout(_property_text.get_value());
	int tw, th;
	layout->get_pixel_size(tw, th);
	int const xpad = property_xpad();
	int const ypad = property_ypad();
	// Leaves 6 pixels beside the label and 3 above and below it inside the frame. A 40 by 14 label
	// with a padding of 2 asks for 40 + 12 + 4 = 56 by 14 + 6 + 4 = 24.
	report_size(x_offset, y_offset, width, height, tw + 12 + 2 * xpad, th + 6 + 2 * ypad);
}

bool
CellRendererButton::activate_vfunc(GdkEvent*, Gtk::Widget&, Glib::ustring const& path,
                                   Gdk::Rectangle const&, Gdk::Rectangle const&, Gtk::CellRendererState)
{
	_signal_clicked(path);
	return true;
}

} // namespace Zedor2ezu

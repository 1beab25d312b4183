/*
 * Base for widgets that draw themselves with cairo, plus horizontal and vertical boxes that paint
 * their own background. An expose sets up a context whose origin is the widget's corner, fills the
 * background if wanted, calls render() and then passes the event to the child. Drawing goes
 * straight to the window or through an off-screen image that is copied over afterwards. Changes of
 * state or size lead to set_dirty(), which queues the next expose.
 */
#include "widgets/cairo_widget.h"

#include <cstdlib>
#include <string>

#include <gdkmm/general.h>

sigc::slot<void, Gtk::Widget*> CairoWidget::_focus_handler;

CairoWidget::CairoWidget ()
	: _active_state (Zedor2ezu::Off)
	, _visual_state (Zedor2ezu::NoVisualState)
	, _draw_bg (true)
	, _use_image_surface (false)
{
	// An unset or empty variable, or exactly "0", leaves drawing direct; other values, even "no",
	// switch to the off-screen image.
	if (const char* e = getenv ("VELMOR_IMAGE_SURFACE")) {
		_use_image_surface = (*e != '\0' && std::string (e) != "0");
	}
	set_visible_window (false);
	set_app_paintable (true);
}

CairoWidget::~CairoWidget ()
{
}

void
CairoWidget::set_focus_handler (sigc::slot<void, Gtk::Widget*> s)
{
	_focus_handler = s;
}

void
CairoWidget::focus_handler (Gtk::Widget* w)
{
	// An empty slot is skipped, so presses work before a handler has been set.
	if (_focus_handler) {
		_focus_handler (w);
	}
}

bool
CairoWidget::on_button_press_event (GdkEventButton* ev)
{
	focus_handler (this);
	return Gtk::EventBox::on_button_press_event (ev);
}

Zedor2ezu::Color
CairoWidget::background_color () const
{
	// A window-less parent shows its own ancestor's background, so the search climbs to the
	// nearest ancestor with a window. Without one, the widget's own style is used.
	Gtk::Widget const* p = get_parent ();
	while (p && !p->get_has_window ()) {
		p = p->get_parent ();
	}
	Glib::RefPtr<const Gtk::Style> st = p ? p->get_style () : get_style ();
	Gdk::Color c = st->get_bg (get_state ());
	return Zedor2ezu::rgba_to_color (c.get_red_p (), c.get_green_p (), c.get_blue_p (), 1.0);
}

bool
CairoWidget::on_expose_event (GdkEventExpose* ev)
{
	/* the contexts go (and what they drew reaches the window) before a
	 * child draws over it */
	{
		Cairo::RefPtr<Cairo::Context> win = get_window ()->create_cairo_context ();
		Gtk::Allocation a = get_allocation ();
		// A window-less widget gets event areas in its parent window's coordinates. With the
		// allocation at x = 100, an area starting at 110 becomes 10 in the widget's own
		// coordinates, which is what render() is given.
		const double ox = get_has_window () ? 0 : a.get_x ();
		const double oy = get_has_window () ? 0 : a.get_y ();
		cairo_rectangle_t expose;
		expose.x = ev->area.x - ox;
		expose.y = ev->area.y - oy;
		expose.width = ev->area.width;
		expose.height = ev->area.height;

		Cairo::RefPtr<Cairo::Context> cr;
		if (_use_image_surface) {
			// The image is kept between exposes and made anew only when the size changes. Since
			// the clip below limits clearing and drawing to the exposed part, the rest keeps its
			// earlier pixels.
			if (!_image || _image->get_width () != a.get_width () || _image->get_height () != a.get_height ()) {
				_image = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, std::max (1, a.get_width ()), std::max (1, a.get_height ()));
			}
			cr = Cairo::Context::create (_image);
		} else {
			/* a window-less widget draws in its parent's window */
			cr = win;
			cr->translate (ox, oy);
		}
		cr->rectangle (expose.x, expose.y, expose.width, expose.height);
		cr->clip ();
		if (_use_image_surface) {
			/* start from nothing: what is not drawn shows what is behind */
			cr->save ();
			cr->set_operator (Cairo::OPERATOR_CLEAR);
			cr->paint ();
			cr->restore ();
		}

		if (_draw_bg) {
			Zedor2ezu::set_source_rgba (cr, background_color ());
			cr->rectangle (0, 0, a.get_width (), a.get_height ());
			cr->fill ();
		}
		render (cr, &expose);

		if (_use_image_surface) {
			_image->flush ();
			win->rectangle (ev->area.x, ev->area.y, ev->area.width, ev->area.height);
			win->clip ();
			win->set_source (_image, ox, oy);
			win->paint ();
		}
		win->get_target ()->flush ();
	}
	/* a child (the buttons of an overview, say) draws over what was rendered */
	if (Gtk::Widget* child = get_child ()) {
		propagate_expose (*child, ev);
	}
	return true;
}

void
CairoWidget::set_dirty (cairo_rectangle_t* area)
{
	// Nothing is lost by returning here: there is no window to redraw yet, and showing the widget
	// brings its own expose.
	if (!get_realized ()) {
		return;
	}
	if (!area) {
		queue_draw ();
		return;
	}
	Gtk::Allocation a = get_allocation ();
	// The caller's area is relative to the widget, while queue_draw_area() wants window
	// coordinates; this is the reverse of the shift made in on_expose_event().
	int ox = get_has_window () ? 0 : a.get_x ();
	int oy = get_has_window () ? 0 : a.get_y ();
	queue_draw_area ((int) area->x + ox, (int) area->y + oy, (int) (area->width + 1), (int) (area->height + 1));
}

void
CairoWidget::on_size_allocate (Gtk::Allocation& a)
{
	Gtk::EventBox::on_size_allocate (a);
	set_dirty ();
}

void
CairoWidget::set_active_state (Zedor2ezu::ActiveState s)
{
	// Setting the same state again neither emits StateChanged nor redraws, so listeners may set it
	// back without causing a loop.
	if (_active_state != s) {
		_active_state = s;
		StateChanged ();
		set_dirty ();
	}
}

void
CairoWidget::set_visual_state (Zedor2ezu::VisualState s)
{
	if (_visual_state != s) {
		_visual_state = s;
		StateChanged ();
		set_dirty ();
	}
}

void
CairoWidget::set_active (bool yn)
{
	set_active_state (yn ? Zedor2ezu::ExplicitActive : Zedor2ezu::Off);
}

void
CairoWidget::on_state_changed (Gtk::StateType prev)
{
	Gtk::EventBox::on_state_changed (prev);
	/* follow sensitivity */
	int vs = _visual_state;
	// Only the Insensitive bit is touched, so other visual state bits survive a change of
	// sensitivity. set_visual_state() then ignores the call if the bit was already right.
	if (get_state () == Gtk::STATE_INSENSITIVE) {
		vs |= Zedor2ezu::Insensitive;
	} else {
		vs &= ~Zedor2ezu::Insensitive;
	}
	set_visual_state (Zedor2ezu::VisualState (vs));
}

/* ---------------------------------------------------------------- packers */

static bool
paint_packer_bg (Gtk::Widget& w, Gdk::Color const& c, GdkEventExpose* ev)
{
	Cairo::RefPtr<Cairo::Context> cr = w.get_window ()->create_cairo_context ();
	cr->rectangle (ev->area.x, ev->area.y, ev->area.width, ev->area.height);
	cr->clip ();
	cr->set_source_rgb (c.get_red_p (), c.get_green_p (), c.get_blue_p ());
	// A box has no window of its own, so its allocation is already in the coordinates of the
	// window being drawn on.
	Gtk::Allocation a = w.get_allocation ();
	cr->rectangle (a.get_x (), a.get_y (), a.get_width (), a.get_height ());
	cr->fill ();
	return false;
}

CairoHPacker::CairoHPacker ()
{
	set_app_paintable (true);
}

Gdk::Color
CairoHPacker::get_bg () const
{
	return get_style ()->get_bg (Gtk::STATE_NORMAL);
}

void
CairoHPacker::on_realize ()
{
	Gtk::HBox::on_realize ();
}

bool
CairoHPacker::on_expose_event (GdkEventExpose* ev)
{
	// The background has to go first, because the base class handler draws the children, which
	// would otherwise be painted over.
	paint_packer_bg (*this, get_bg (), ev);
	return Gtk::HBox::on_expose_event (ev);
}

CairoVPacker::CairoVPacker ()
{
	set_app_paintable (true);
}

Gdk::Color
CairoVPacker::get_bg () const
{
	return get_style ()->get_bg (Gtk::STATE_NORMAL);
}

void
CairoVPacker::on_realize ()
{
	Gtk::VBox::on_realize ();
}

bool
CairoVPacker::on_expose_event (GdkEventExpose* ev)
{
	// Painted before the base handler for the same reason as in the horizontal box.
	paint_packer_bg (*this, get_bg (), ev);
	return Gtk::VBox::on_expose_event (ev);
}

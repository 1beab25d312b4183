/*
 * Holds what the boxes derived from it share: two text layouts, the requested size, the rounded
 * background and a record of the last value and colour drawn. A derived draw first asks
 * blank_without_session whether to go on, then paints the background, then its text.
 */
#include "pages/rec_info_box.h"

#include "zedor2ezu/colors.h"
#include "zedor2ezu/utils.h"

#include "velmor/session/session.h"

#include "config/ui_config.h"

RecInfoBox::RecInfoBox ()
	: _req_width (0)
	, _req_height (0)
	, _background (0)
{
	set_name ("RecInfoBox");
	_label_layout = Pango::Layout::create (get_pango_context ());
	_value_layout = Pango::Layout::create (get_pango_context ());
	// dpi_reset is virtual, so the signal reaches the derived box's version.
	_dpi_connection = UIConfiguration::instance ().DPIReset.connect (sigc::mem_fun (*this, &RecInfoBox::dpi_reset));
}

RecInfoBox::~RecInfoBox ()
{
	_dpi_connection.disconnect ();
}

void
RecInfoBox::set_session (VELMOR::Session* s)
{
	SessionHandlePtr::set_session (s);
	if (s) {
		update ();
	}
}

void
RecInfoBox::update ()
{
	set_dirty ();
}

void
RecInfoBox::on_size_request (Gtk::Requisition* r)
{
	r->width = _req_width;
	// At least 12 pixels high: a _req_height of 0 asks for 12, one of 30 for 30.
	r->height = std::max (_req_height, 12);
}

void
RecInfoBox::on_size_allocate (Gtk::Allocation& a)
{
	CairoWidget::on_size_allocate (a);
}

void
RecInfoBox::paint_background (Cairo::RefPtr<Cairo::Context> const& cr, cairo_rectangle_t* r, uint32_t color, double w, double h)
{
	if (r) {
		cr->rectangle (r->x, r->y, r->width, r->height);
		cr->clip ();
	}
	cr->set_operator (Cairo::OPERATOR_OVER);
	Zedor2ezu::set_source_rgb_a (cr, color, 0.7);
	Zedor2ezu::rounded_rectangle (cr, 1, 1, w, h, 4);
	cr->fill ();
	_background = color;
	// Leaves the foreground colour as the source, so text drawn next needs no colour of its own.
	Zedor2ezu::set_source_rgba (cr, UIConfiguration::instance ().color ("neutral:foreground"));
}

void
RecInfoBox::set_value_text (std::string const& t)
{
	_value_text = t;
	_value_layout->set_text (t);
}

bool
RecInfoBox::blank_without_session ()
{
	if (_session) {
		return false;
	}
	_value_text.clear ();
	_background = 0;
	return true;
}

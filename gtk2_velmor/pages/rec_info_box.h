#pragma once

/* The base of the recording page's three information boxes (take length,
 * x-runs, remaining disk time): a cairo-drawn, read-only box that paints a
 * rounded translucent background whose colour tells a state and one or two
 * centred lines of text. A box takes no input; session signals and GUI
 * timers ask it to redraw. GUI thread only. */

#include <pangomm/layout.h>

#include "velmor/session/session_handle.h"

#include "widgets/cairo_widget.h"

// Not made on its own: DurationInfoBox, XrunInfoBox and RemainInfoBox derive
// from it.
class RecInfoBox : public CairoWidget, public VELMOR::SessionHandlePtr
{
public:
	RecInfoBox ();
	~RecInfoBox () override;

	/* binds the session (and redraws with one); the boxes add their signals */
	void set_session (VELMOR::Session*) override;
	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override = 0;
	/* fonts, sizing texts and the requested size */
	virtual void dpi_reset () {}
	/* a redraw of the whole box */
	virtual void update ();

	/* the value text drawn last (for looking at); empty when none was drawn */
	std::string const& value_text () const { return _value_text; }
	/* the background colour of the last draw (0 when none was drawn) */
	uint32_t background () const { return _background; }

protected:
	void on_size_request (Gtk::Requisition*) override;
	void on_size_allocate (Gtk::Allocation&) override;

	/* the common start of a draw: clip, the rounded background of the given size */
	void paint_background (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*, uint32_t color, double w, double h);
	/* sets the value text and remembers it */
	void set_value_text (std::string const&);
	/* with no session the box draws nothing and shows no value (true, the
	 * draw is over); false with a session */
	bool blank_without_session ();

	Glib::RefPtr<Pango::Layout> _label_layout;
	Glib::RefPtr<Pango::Layout> _value_layout;
	int _req_width;
	int _req_height;
	std::string _value_text;
	uint32_t _background;

private:
	sigc::connection _dpi_connection;
};

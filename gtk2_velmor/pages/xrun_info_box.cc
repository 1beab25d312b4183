/*
 * Shows the capture x-run count of the session as one centred text in a box. The session's Xrun
 * and RecordStateChanged signals reach update through the GUI loop; it only marks the box dirty,
 * and render then reads count, record state and take length afresh.
 */
#include "pages/xrun_info_box.h"

#include "zelt/compose.h"

#include "velmor/session/session.h"

#include "event_loop/gui_loop.h"
#include "config/ui_config.h"

using namespace VELMOR;

XrunInfoBox::XrunInfoBox ()
{
	// Sizes the box before it is realized, so no resize is queued here.
	dpi_reset ();
}

void
XrunInfoBox::set_session (Session* s)
{
	RecInfoBox::set_session (s);
	if (!s) {
		return;
	}
	s->Xrun.connect (_session_connections, ZELT::invalidator (*this), [this] (samplepos_t) { update (); }, gui_loop ());
	s->RecordStateChanged.connect (_session_connections, ZELT::invalidator (*this), [this] () { update (); }, gui_loop ());
}

void
XrunInfoBox::update ()
{
	set_dirty ();
}

void
XrunInfoBox::dpi_reset ()
{
	_value_layout->set_font_description (UIConfiguration::instance ().get_normal_font ());
	// The widest text xrun_text returns, so a growing count never changes the requested size.
	_value_layout->set_text ("<99+>");
	int w, h;
	_value_layout->get_pixel_size (w, h);
	_req_width = w + 8;
	_req_height = h + 8;
	if (is_realized ()) {
		queue_resize ();
	}
}

// Three while recording gives "3", after the take "<3>", with no take "-". From 99 on with no take
// it is empty, and render leaves just the background.
std::string
XrunInfoBox::xrun_text (uint32_t n, bool recording, bool have_take)
{
	if (n >= 99) {
		if (recording) {
			return "99+";
		}
		return have_take ? "<99+>" : std::string ();
	}
	if (recording) {
		return ZELT::string_compose ("%1", n);
	}
	return have_take ? ZELT::string_compose ("<%1>", n) : std::string ("-");
}

void
XrunInfoBox::render (Cairo::RefPtr<Cairo::Context> const& cr, cairo_rectangle_t* r)
{
	if (blank_without_session ()) {
		return;
	}
	const int w = get_width ();
	const int h = get_height ();
	const uint32_t n = _session->capture_xruns ();
	UIConfiguration& ui (UIConfiguration::instance ());
	paint_background (cr, r, n > 0 ? ui.color ("alert:red") : ui.color ("widget:bg"), w - 2, h - 2);
	const std::string t = xrun_text (n, _session->record_status () == Session::Recording, _session->capture_duration () >= 1);
	set_value_text (t);
	if (t.empty ()) {
		return;
	}
	int tw, th;
	_value_layout->get_pixel_size (tw, th);
	cr->move_to ((w - tw) * 0.5, (h - th) * 0.5);
	_value_layout->show_in_cairo_context (cr);
}

/*
 * Shows how long the session's capture is and decides when to redraw it. Changes of record or arm
 * state each cause one redraw, and a rapid timer adds more for as long as the session records.
 * render asks the session anew each time, so no length is kept between draws.
 */
#include "pages/duration_info_box.h"

#include "zelt/compose.h"

#include "velmor/session/session.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "event_loop/timers.h"
#include "config/ui_config.h"
#include "shared_widgets/audio_clock.h"

using namespace VELMOR;

DurationInfoBox::DurationInfoBox ()
{
	dpi_reset ();
}

DurationInfoBox::~DurationInfoBox ()
{
	_rapid_conn.disconnect ();
}

void
DurationInfoBox::set_session (Session* s)
{
	RecInfoBox::set_session (s);
	if (!s) {
		_rapid_conn.disconnect ();
		return;
	}
	s->RecordStateChanged.connect (_session_connections, ZELT::invalidator (*this), [this] () { rec_state_changed (); }, gui_loop ());
	s->RecordArmStateChanged.connect (_session_connections, ZELT::invalidator (*this), [this] () { update (); }, gui_loop ());
}

void
DurationInfoBox::update ()
{
	set_dirty ();
}

void
DurationInfoBox::rec_state_changed ()
{
	if (_session && _session->record_status () == Session::Recording) {
		// The signal may come again during one recording; a second timer would overwrite the
		// handle of the first, which could then no longer be stopped.
		if (!_rapid_conn.connected ()) {
			_rapid_conn = Timers::rapid_connect (sigc::mem_fun (*this, &DurationInfoBox::update));
		}
	} else {
		_rapid_conn.disconnect ();
	}
	update ();
}

void
DurationInfoBox::dpi_reset ()
{
	_value_layout->set_font_description (UIConfiguration::instance ().get_normal_monospace_font ());
	// A sample with as many characters as the real text, in a monospace font, so the box keeps its
	// size while the digits run.
	_value_layout->set_text ("<00:00:00:0>");
	int w, h;
	_value_layout->get_pixel_size (w, h);
	_req_width = w + 8;
	_req_height = h + 4;
	if (is_realized ()) {
		queue_resize ();
	}
}

std::string
DurationInfoBox::duration_text (samplecnt_t length, float rate, bool recording)
{
	// No take yet, or a rate that cannot be divided by: twelve characters, as many as the sample
	// in dpi_reset.
	if (length < 1 || rate <= 0) {
		return " --:--:--:- ";
	}
	char buf[32];
	AudioClock::print_minsec (length, buf, sizeof (buf), rate, 1);
	/* the first character is the sign */
	const std::string t (buf[0] ? buf + 1 : buf);
	// 4003200 samples at 48000 are 83.4 seconds: "<00:01:23.4>" when stopped, with blanks for the
	// brackets while recording, so the digits stay in place.
	return ZELT::string_compose (recording ? " %1 " : "<%1>", t);
}

void
DurationInfoBox::render (Cairo::RefPtr<Cairo::Context> const& cr, cairo_rectangle_t* r)
{
	const int w = get_width ();
	const int h = get_height ();
	const bool recording = _session && _session->record_status () == Session::Recording;
	UIConfiguration& ui (UIConfiguration::instance ());
	paint_background (cr, r, recording ? ui.color ("alert:red") : ui.color ("widget:bg"), w - 1, h - 1);
	if (!_session) {
		_value_text.clear ();
		return;
	}
	set_value_text (duration_text (_session->capture_duration (), (float) _session->sample_rate (), recording));
	int tw, th;
	_value_layout->get_pixel_size (tw, th);
	cr->move_to ((w - tw) * 0.5, h / 2 - th / 2);
	_value_layout->show_in_cairo_context (cr);
}

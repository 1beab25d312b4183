/*
 * Turns the engine's free capture length into a short text on a coloured background. The second
 * timer and the session's arming signal both end in update(), which just marks the box dirty; the
 * work waits for render(). There the armed input ports are counted afresh into
 * _armed_stream_count, remain_text() divides the free samples among them, and its alert flag picks
 * the background colour. The count read from outside is thus as old as the last drawing.
 */
#include "pages/remain_info_box.h"

#include <cstdio>

#include "velmor/mixer/io.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "event_loop/timers.h"
#include "config/ui_config.h"

using namespace VELMOR;

RemainInfoBox::RemainInfoBox ()
	: _armed_stream_count (0)
{
	dpi_reset ();
}

RemainInfoBox::~RemainInfoBox ()
{
	_second_conn.disconnect ();
}

void
RemainInfoBox::set_session (Session* s)
{
	RecInfoBox::set_session (s);
	if (!s) {
		_second_conn.disconnect ();
		return;
	}
	// Assigning a new connection does not end the old one, so without this a second call with a
	// session would leave two timers running.
	_second_conn.disconnect ();
	_second_conn = Timers::second_connect (sigc::mem_fun (*this, &RemainInfoBox::update));
	s->RecordArmStateChanged.connect (_session_connections, ZELT::invalidator (*this), [this] () { update (); }, gui_loop ());
}

void
RemainInfoBox::update ()
{
	set_dirty ();
}

void
RemainInfoBox::dpi_reset ()
{
	UIConfiguration& ui (UIConfiguration::instance ());
	_label_layout->set_font_description (ui.get_normal_font ());
	_value_layout->set_font_description (ui.get_normal_monospace_font ());
	_label_layout->set_text (_("Disk Space:"));
	_value_layout->set_text (_(">24h"));
	int lw, lh, vw, vh;
	_label_layout->get_pixel_size (lw, lh);
	_value_layout->get_pixel_size (vw, vh);
	_req_width = std::max (lw, vw) + 8;
	_req_height = lh + vh + 6;
	if (is_realized ()) {
		queue_resize ();
	}
}

void
RemainInfoBox::count_recenabled_streams (Route& r)
{
	Track* t = dynamic_cast<Track*> (&r);
	if (!t || !t->rec_enable_control () || t->rec_enable_control ()->get_value () == 0) {
		return;
	}
	// Audio and MIDI ports weigh the same: an armed track with two audio inputs and one MIDI input
	// adds 3.
	const ChanCount c = t->input ()->n_ports ();
	_armed_stream_count += c.n_audio () + c.n_midi ();
}

std::string
RemainInfoBox::remain_text (std::optional<samplecnt_t> available, uint32_t streams, samplecnt_t rate, bool flac, bool& alert)
{
	alert = false;
	if (!available) {
		return _("Unknown");
	}
	// The largest position stands for "no limit" and must be caught before the division, which
	// would turn it into an ordinary figure.
	if (*available == max_samplepos) {
		return _(">24h");
	}
	samplecnt_t left = *available;
	if (streams > 0) {
		left /= streams;
	}
	const float t = rate > 0 ? (float) left / (float) rate : 0.f;
	const char* prefix = flac ? "\u2265" : "";
	char buf[32];
	// With 691200000 samples, 4 streams and a rate of 48000, t is 3600 seconds and the text "60m".
	// Minutes run up to 5940 seconds ("99m"); just above that it changes to hours with one decimal
	// ("1.7h"), and above nine hours to whole hours.
	if (t > 86400.f) {
		return _(">24h");
	} else if (t > 32400.f) {
		snprintf (buf, sizeof (buf), "%s%.0f", prefix, t * (1.f / 3600.f));
		return std::string (buf) + S_("hours|h");
	} else if (t > 5940.f) {
		snprintf (buf, sizeof (buf), "%s%.1f", prefix, t * (1.f / 3600.f));
		return std::string (buf) + S_("hours|h");
	} else if (t > 180.f) {
		snprintf (buf, sizeof (buf), "%s%.0f", prefix, t * (1.f / 60.f));
		return std::string (buf) + S_("minutes|m");
	}
	alert = true;
	snprintf (buf, sizeof (buf), "%s%.0f", prefix, t * (1.f / 60.f));
	return std::string (buf) + S_("minutes|m");
}

void
RemainInfoBox::render (Cairo::RefPtr<Cairo::Context> const& cr, cairo_rectangle_t* r)
{
	if (blank_without_session ()) {
		return;
	}
	const int w = get_width ();
	const int h = get_height ();
	const std::optional<samplecnt_t> available = _session->available_capture_duration ();
	// count_recenabled_streams() only adds, so each drawing has to start from zero.
	_armed_stream_count = 0;
	if (available && *available != max_samplepos) {
		std::shared_ptr<RouteList const> routes = _session->get_routes ();
		for (auto const& rt : *routes) {
			count_recenabled_streams (*rt);
		}
	}
	bool alert = false;
	const std::string t = remain_text (available, _armed_stream_count, _session->sample_rate (), _session->config.get_native_file_header_format () == FLAC, alert);
	UIConfiguration& ui (UIConfiguration::instance ());
	paint_background (cr, r, alert ? ui.color ("alert:red") : ui.color ("widget:bg"), w - 2, h - 2);
	set_value_text (t);
	int lw, lh, vw, vh;
	_label_layout->get_pixel_size (lw, lh);
	_value_layout->get_pixel_size (vw, vh);
	cr->move_to ((w - lw) * 0.5, 4);
	_label_layout->show_in_cairo_context (cr);
	cr->move_to ((w - vw) * 0.5, h - vh - 4);
	_value_layout->show_in_cairo_context (cr);
}

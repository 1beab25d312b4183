/*
 * Turns a span of samples into labelled clock ticks, and a click into a request to move the
 * playhead. The setters take the span and the right edge, and mark the widget dirty just on a real
 * change, so repeated calls with the same values cost no redraw. render asks the static ticks for
 * positions, scales them to pixels and keeps the drawn labels.
 */
#include "pages/recorder_ruler.h"

#include <cmath>

#include "zedor2ezu/colors.h"

#include "velmor/session/session.h"

#include "config/ui_config.h"
#include "shared_widgets/audio_clock.h"

using namespace VELMOR;

RecorderUI::RecRuler::RecRuler ()
	: _time_width (0)
	, _time_height (0)
	, _right_edge (200)
	, _start (0)
	, _end (0)
{
	// One sample label is measured here: its width sets the tick spacing in ticks, its height the
	// ruler's height.
	_layout = Pango::Layout::create (get_pango_context ());
	_layout->set_font_description (UIConfiguration::instance ().get_small_font ());
	_layout->set_text ("88:88:88");
	_layout->get_pixel_size (_time_width, _time_height);
}

RecorderUI::RecRuler::~RecRuler () {}

void
RecorderUI::RecRuler::set_gui_extents (samplepos_t start, samplepos_t end)
{
	if (start == _start && end == _end) {
		return;
	}
	_start = start;
	_end = end;
	set_dirty ();
}

void
RecorderUI::RecRuler::set_right_edge (int x)
{
	if (x == _right_edge) {
		return;
	}
	_right_edge = x;
	set_dirty ();
}

void
RecorderUI::RecRuler::on_size_request (Gtk::Requisition* r)
{
	r->width = 200;
	r->height = _time_height + 4;
}

RecorderUI::RecRuler::Ticks
RecorderUI::RecRuler::ticks (samplepos_t start, samplepos_t end, samplecnt_t rate, int width, int label_width)
{
	Ticks t;
	if (end <= start || rate <= 0 || width <= 0) {
		return t;
	}
	const samplecnt_t span = end - start;
	const int n = label_width > 0 ? (int) floor (width / (1.75 * label_width)) : 0;
	if (n < 1) {
		/* no room for two labels: the start alone */
		t.at.push_back (start);
		return t;
	}
	// The step is rounded up to whole seconds. With 600 s at 48000 Hz, 800 pixels and 50-pixel
	// labels, n is floor (800 / 87.5) = 9, and 600 / 9 = 66.7 gives a 67 s step.
	t.step = rate * (samplecnt_t) ceil ((double) span / ((double) rate * n));
	if (t.step <= 0) {
		t.step = rate;
	}
	const samplepos_t first = (start / t.step) * t.step;
	// The first tick may lie before the start, so two extra ones reach past the end; render drops
	// what falls outside.
	for (int i = 0; i < n + 2; ++i) {
		t.at.push_back (first + i * t.step);
	}
	return t;
}

void
RecorderUI::RecRuler::render (Cairo::RefPtr<Cairo::Context> const& cr, cairo_rectangle_t* r)
{
	_labels.clear ();
	if (r) {
		cr->rectangle (r->x, r->y, r->width, r->height);
		cr->clip ();
	}
	if (!_session || _end <= _start) {
		return;
	}
	const int W = std::min (get_width (), _right_edge);
	const int H = get_height ();
	const samplecnt_t R = _session->sample_rate ();
	const double D = (double) (_end - _start);
	Zedor2ezu::set_source_rgba (cr, UIConfiguration::instance ().color ("ruler text"));
	cr->set_line_width (1);
	const Ticks t = ticks (_start, _end, R, W, _time_width);
	for (samplepos_t tick : t.at) {
		const int x = (int) (W * (double) (tick - _start) / D);
		if (x < 0) {
			continue;
		}
		char buf[32];
		AudioClock::print_minsec (tick, buf, sizeof (buf), (float) R, 0);
		const std::string label (buf[0] ? buf + 1 : buf);
		_layout->set_text (label);
		int lw, lh;
		_layout->get_pixel_size (lw, lh);
		// Ticks ascend, so once a label does not fit, no later one can.
		if (x + lw > W) {
			break;
		}
		cr->move_to (x + 0.5, 0);
		cr->line_to (x + 0.5, H);
		cr->stroke ();
		cr->move_to (x + 2, H - 3 - _time_height);
		_layout->show_in_cairo_context (cr);
		_labels.push_back (label);
	}
}

bool
RecorderUI::RecRuler::on_button_press_event (GdkEventButton* ev)
{
	if (!_session || _session->record_status () == Session::Recording) {
		return false;
	}
	const int w = std::max (1, get_width ());
	const samplepos_t pos = _start + (samplepos_t) (ev->x * (double) (_end - _start) / w);
	_session->request_locate (pos, false, RollIfAppropriate, TRS_UI);
	return true;
}

#include <algorithm>
#include <cmath>

#include <gtkmm/menu.h>
#include <gtkmm/radiomenuitem.h>

#include "temporal/timecode.h"

#include "velmor/config/session_configuration.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "zedor2ezu/gtk_ui.h"
#include "zedor2ezu/keyboard.h"

#include "widgets/misc_widgets.h"

#include "app/ui/velmor_ui.h"
#include "config/i18n.h"
#include "config/timers.h"
#include "config/ui_config.h"
#include "transport/audio_clock.h"
#include "transport/main_clock.h"
#include "transport/mini_timeline.h"

using namespace VELMOR;

namespace {

void
set_rgb (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t c)
{
	cr->set_source_rgb (((c >> 24) & 0xff) / 255.0, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0);
}

AudioClock::Mode
time_mode ()
{
	return VELMOR_UI::theVelmorUI && VELMOR_UI::theVelmorUI->primary () ? VELMOR_UI::theVelmorUI->primary ()->mode () : AudioClock::MinSec;
}

} // namespace

MiniTimeline::MiniTimeline ()
	: _label_width (0)
	, _label_height (0)
	, _label_count (0)
	, _label_step (0)
	, _span_samples (0)
	, _pixels_per_sample (0)
	, _drawn_playhead (0)
	, _span_menu (nullptr)
{
	add_events (Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::SCROLL_MASK);
	set_name ("MiniTimeline");
	_layout = Pango::Layout::create (get_pango_context ());
	/* measured now: a width of 0 would make the label count a division by zero */
	calculate_time_width ();
	VelmorWidgets::set_tooltip (*this, ZELT::string_compose (_("<b>Navigation Timeline</b>. Use left-click to locate to time position or marker; scroll-wheel to jump, hold %1 for fine grained and %2 + %3 for extra-fine grained control. Right-click to set display range. The display unit is defined by the primary clock."),
	                                                         Zedor2ezu::Keyboard::primary_modifier_name (), Zedor2ezu::Keyboard::primary_modifier_name (), Zedor2ezu::Keyboard::secondary_modifier_name ()));
}

MiniTimeline::~MiniTimeline ()
{
	_rapid_connection.disconnect ();
	delete _span_menu;
}

void
MiniTimeline::calculate_time_width ()
{
	switch (time_mode ()) {
	case AudioClock::Timecode: _layout->set_text (" 88:88:88,88 "); break;
	case AudioClock::BBT: _layout->set_text (" 888|88|8888 "); break;
	case AudioClock::MinSec: _layout->set_text (" 88:88:88,888 "); break;
	case AudioClock::Seconds: _layout->set_text (" 8888888888 "); break;
	case AudioClock::Samples: _layout->set_text (" 88888888888 "); break;
	}
	_layout->get_pixel_size (_label_width, _label_height);
}

void
MiniTimeline::calculate_time_spacing ()
{
	_label_count = _label_width > 0 ? (int) floor (get_width () / (_label_width * 1.15)) : 0;
	if (_label_count <= 0 || !_session) {
		return;
	}
	const int64_t half = std::max<int64_t> (1, _session->config.get_minitimeline_span () / 2);
	const double rate = _session->nominal_sample_rate ();
	_span_samples = (samplecnt_t) (half * rate);
	/* whole seconds between labels, never none */
	_label_step = (samplecnt_t) (std::max (1.0, ceil (2.0 * half / _label_count)) * rate);
	_pixels_per_sample = get_width () / (2.0 * _span_samples);
}

void
MiniTimeline::on_size_request (Gtk::Requisition* req)
{
	/* as small as its place needs: it takes what width it is given */
	req->width = 1;
	req->height = 20;
}

void
MiniTimeline::on_size_allocate (Gtk::Allocation& a)
{
	CairoWidget::on_size_allocate (a);
	calculate_time_spacing ();
}

void
MiniTimeline::set_session (Session* s)
{
	SessionHandlePtr::set_session (s);
	_rapid_connection.disconnect ();
	_click_targets.clear ();
	if (!_session) {
		return;
	}
	_rapid_connection = Timers::super_rapid_connect (sigc::mem_fun (*this, &MiniTimeline::super_rapid_update));
	_session->config.ParameterChanged.connect (_session_connections, ZELT::invalidator (*this), std::bind (&MiniTimeline::parameter_changed, this, std::placeholders::_1), Zedor2ezu::UI::instance ());
	_session->locations_modified.connect (_session_connections, ZELT::invalidator (*this), [this] () { queue_draw (); }, Zedor2ezu::UI::instance ());
	calculate_time_spacing ();
	queue_draw ();
}

void
MiniTimeline::parameter_changed (std::string p)
{
	if (p == "minitimeline-span") {
		calculate_time_spacing ();
		queue_draw ();
	} else if (p == "cue-behavior") {
		queue_draw ();
	}
}

void
MiniTimeline::super_rapid_update ()
{
	if (!_session || !is_mapped ()) {
		return;
	}
	if (_session->audible_sample () != _drawn_playhead) {
		queue_draw ();
	}
}

double
MiniTimeline::sample_to_x (samplepos_t t) const
{
	return get_width () / 2.0 + _pixels_per_sample * (double) (t - _drawn_playhead);
}

samplepos_t
MiniTimeline::x_to_sample (double x) const
{
	if (_pixels_per_sample <= 0) {
		return _drawn_playhead;
	}
	return std::max<samplepos_t> (0, (samplepos_t) (_drawn_playhead + (x - get_width () / 2.0) / _pixels_per_sample));
}

std::string
MiniTimeline::format_time (samplepos_t t) const
{
	char buf[64];
	if (!_session) {
		return std::string ();
	}
	switch (time_mode ()) {
	case AudioClock::Timecode: {
		Timecode::Time tc;
		_session->timecode_time (t, tc);
		return Timecode::timecode_format_time (tc);
	}
	case AudioClock::BBT: {
		Temporal::BBT_Argument b = Temporal::TempoMap::use ()->bbt_at (Temporal::timepos_t (t));
		snprintf (buf, sizeof (buf), " %03d|%02d|%04d", b.bars, b.beats, b.ticks);
		return buf;
	}
	case AudioClock::Seconds:
		snprintf (buf, sizeof (buf), " %.1f", (double) t / _session->sample_rate ());
		return buf;
	case AudioClock::Samples:
		snprintf (buf, sizeof (buf), " %lld", (long long) t);
		return buf;
	case AudioClock::MinSec:
	default:
		AudioClock::print_minsec (t, buf, sizeof (buf), (float) _session->sample_rate (), 0);
		return buf;
	}
}

void
MiniTimeline::render (Cairo::RefPtr<Cairo::Context> const& cr, cairo_rectangle_t*)
{
	UIConfiguration& uic = UIConfiguration::instance ();
	const double W = get_width (), H = get_height ();
	set_rgb (cr, uic.color ("ruler base"));
	cr->rectangle (0, 0, W, H);
	cr->fill ();
	_click_targets.clear ();
	if (!_session || _label_count <= 0 || _label_step <= 0 || _pixels_per_sample <= 0) {
		return;
	}
	_drawn_playhead = _session->audible_sample ();

	/* the time labels, on whole steps */
	set_rgb (cr, uic.color ("ruler text"));
	const samplepos_t t0 = (std::max<samplepos_t> (0, _drawn_playhead - _span_samples) / _label_step) * _label_step;
	for (int i = 0; i < _label_count + 2; ++i) {
		const samplepos_t t = t0 + i * _label_step;
		_layout->set_text (format_time (t));
		int lw, lh;
		_layout->get_pixel_size (lw, lh);
		const double x = sample_to_x (t) - lw / 2.0;
		if (x + lw < 0 || x > W) {
			continue;
		}
		cr->move_to (floor (x), H - 3 - _label_height);
		_layout->show_in_cairo_context (cr);
	}

	/* the marks in view */
	if (Locations* locs = _session->locations ()) {
		for (Location* l : locs->list ()) {
			std::vector<std::pair<std::string, samplepos_t>> marks;
			if (l->is_session_range ()) {
				marks.push_back ({ _("start"), l->start_sample () });
				marks.push_back ({ _("end"), l->end_sample () });
			} else if (l->is_mark () && l->name ().compare (0, 4, "xrun") != 0) {
				marks.push_back ({ l->name (), l->start_sample () });
			}
			for (auto const& m : marks) {
				const double x = floor (sample_to_x (m.second));
				if (x < 0 || x > W) {
					continue;
				}
				set_rgb (cr, uic.color ("location marker"));
				cr->rectangle (x, 3, 1, H - 6);
				cr->fill ();
				_layout->set_text (m.first);
				int lw, lh;
				_layout->get_pixel_size (lw, lh);
				cr->set_source_rgb (0.9, 0.9, 0.9);
				cr->move_to (x + 3, 3);
				_layout->show_in_cairo_context (cr);
				_click_targets.push_back ({ x - 2, x + 3 + lw, m.second });
			}
		}
	}

	/* the playhead, always in the middle */
	set_rgb (cr, uic.color ("play head"));
	cr->rectangle (floor (W / 2), 0, 1, H);
	cr->fill ();
}

bool
MiniTimeline::on_button_press_event (GdkEventButton* ev)
{
	if (_session && Zedor2ezu::Keyboard::is_context_menu_event (ev)) {
		if (!_span_menu) {
			build_minitl_context_menu ();
		}
		_span_menu->popup (ev->button, ev->time);
	}
	return true;
}

bool
MiniTimeline::on_button_release_event (GdkEventButton* ev)
{
	if (!_session || _session->actively_recording () || ev->x < 0 || ev->x > get_width () || ev->y < 0 || ev->y > get_height ()) {
		return true;
	}
	for (auto const& t : _click_targets) {
		if (ev->x >= t.left && ev->x <= t.right) {
			_session->request_locate (t.where, false, RollIfAppropriate, TRS_UI);
			return true;
		}
	}
	if (ev->button == 1) {
		_session->request_locate (x_to_sample (ev->x), false, RollIfAppropriate, TRS_UI);
	}
	return true;
}

samplepos_t
MiniTimeline::scroll_target (bool up, unsigned state) const
{
	if (!_session) {
		return 0;
	}
	double step = _session->config.get_minitimeline_span () / 60.0;
	if (state & Zedor2ezu::Keyboard::GainFineScaleModifier) {
		step = (state & Zedor2ezu::Keyboard::GainExtraFineScaleModifier) ? 0.1 : 0.5;
	}
	const double d = step * _session->nominal_sample_rate ();
	return std::max<samplepos_t> (0, (samplepos_t) (_session->audible_sample () + (up ? d : -d)));
}

bool
MiniTimeline::on_scroll_event (GdkEventScroll* ev)
{
	if (!_session || _session->actively_recording ()) {
		return true;
	}
	switch (ev->direction) {
	case GDK_SCROLL_UP:
	case GDK_SCROLL_RIGHT:
		_session->request_locate (scroll_target (true, ev->state), false, RollIfAppropriate, TRS_UI);
		break;
	case GDK_SCROLL_DOWN:
	case GDK_SCROLL_LEFT:
		_session->request_locate (scroll_target (false, ev->state), false, RollIfAppropriate, TRS_UI);
		break;
	default:
		break;
	}
	return true;
}

void
MiniTimeline::set_span (int64_t seconds)
{
	if (!_session || _session->config.get_minitimeline_span () == seconds) {
		return;
	}
	_session->config.set_minitimeline_span (seconds);
	calculate_time_spacing ();
	queue_draw ();
}

void
MiniTimeline::build_minitl_context_menu ()
{
	_span_menu = new Gtk::Menu;
	Gtk::RadioMenuItem::Group g;
	const std::pair<char const*, int64_t> spans[] = { { _("30 sec"), 30 }, { _("1 min"), 60 }, { _("2 mins"), 120 }, { _("5 mins"), 300 }, { _("10 mins"), 600 }, { _("20 mins"), 1200 } };
	for (auto const& sp : spans) {
		Gtk::RadioMenuItem* mi = Gtk::manage (new Gtk::RadioMenuItem (g, sp.first));
		const int64_t v = sp.second;
		if (_session && _session->config.get_minitimeline_span () == v) {
			mi->set_active (true);
		}
		mi->signal_activate ().connect ([this, mi, v] () { if (mi->get_active ()) set_span (v); });
		_span_menu->append (*mi);
	}
	_span_menu->show_all ();
}

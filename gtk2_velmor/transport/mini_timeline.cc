/*
 * Draws a strip of time centred on the playhead, with time labels, marks and cues, and turns
 * clicks and scrolls on it into locate requests. calculate_time_spacing derives the scale from the
 * width, the label size and the session's span, and drawing and clicks share it. A timer takes the
 * editor's playhead into _drawn_playhead and asks for a redraw; render draws around that value and
 * rebuilds _click_targets. The pointer handlers work on the targets of the last drawing, so a mark
 * can be hovered or clicked only after render has run.
 */
#include <algorithm>
#include <climits>
#include <cmath>

#include <gtkmm/menu.h>
#include <gtkmm/radiomenuitem.h>

#include "temporal/timecode.h"
#include "temporal/tempo.h"

#include "velmor/backend/audioengine.h"
#include "velmor/config/session_configuration.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "zedor2ezu/gtk_ui.h"
#include "zedor2ezu/keyboard.h"

#include "widgets/misc_widgets.h"

#include "velmor/cues/trigger.h"
#include "zedor2ezu/cairo_theme.h"
#include "zedor2ezu/colors.h"
#include "zedor2ezu/utils.h"
#include "utils/utils.h"
#include "app/ui/velmor_ui.h"
#include "editing/editor/public_editor.h"
#include "text/i18n.h"
#include "event_loop/timers.h"
#include "config/ui_config.h"
#include "shared_widgets/audio_clock.h"
#include "transport/main_clock.h"
#include "transport/mini_timeline.h"
#include "transport/mini_mark_flag.h"
#include "transport/mini_playhead.h"
#include "transport/mini_time_label.h"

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

// The scale starts at 0, which render and x_to_sample take as no usable scale. A hover of -1 lies
// outside the strip.
MiniTimeline::MiniTimeline ()
	: _label_width (0)
	, _label_height (0)
	, _label_count (0)
	, _label_step (0)
	, _span_samples (0)
	, _pixels_per_sample (0)
	, _drawn_playhead (-1)
	, _span_menu (nullptr)
	, _time_mode (AudioClock::Timecode)
	, _marker_row_height (0)
	, _hover_x (-1)
	, _hover_y (-1)
	, _playhead_color (0)
{
	add_events (Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::SCROLL_MASK);
	_layout = Pango::Layout::create (get_pango_context ());
	UIConfiguration& uic = UIConfiguration::instance ();
	_colors_connection = uic.ColorsChanged.connect (sigc::mem_fun (*this, &MiniTimeline::set_colors));
	_dpi_connection = uic.DPIReset.connect (sigc::mem_fun (*this, &MiniTimeline::dpi_changed));
	_gui_parameter_connection = uic.ParameterChanged.connect (sigc::mem_fun (*this, &MiniTimeline::parameter_changed));
	set_name ("minitimeline");

	// The location signals are static members, shared by all locations, so they are connected once
	// here and not for each session.
	auto redraw = [this] (Location*) { update_minitimeline (); };
	for (ZELT::Signal<void (Location*)>* sig : { &Location::cue_change, &Location::name_changed, &Location::end_changed, &Location::start_changed, &Location::changed, &Location::flags_changed }) {
		sig->connect (_location_connections, ZELT::invalidator (*this), redraw, Zedor2ezu::UI::instance ());
	}
	Temporal::TempoMap::MapChanged.connect (_tempo_connections, ZELT::invalidator (*this), [this] () { update_minitimeline (); }, Zedor2ezu::UI::instance ());

	VelmorWidgets::set_tooltip (*this, ZELT::string_compose (_("<b>Navigation Timeline</b>. Use left-click to locate to time position or marker; scroll-wheel to jump, hold %1 for fine grained and %2 + %3 for extra-fine grained control. Right-click to set display range. The display unit is defined by the primary clock."),
	                                                         Zedor2ezu::Keyboard::primary_modifier_name (), Zedor2ezu::Keyboard::primary_modifier_name (), Zedor2ezu::Keyboard::secondary_modifier_name ()));
	_playhead_color = uic.color ("play head");
	/* measured now: a width of 0 would make the label count a division by zero */
	calculate_time_width ();
}

MiniTimeline::~MiniTimeline ()
{
	_rapid_connection.disconnect ();
	_colors_connection.disconnect ();
	_dpi_connection.disconnect ();
	_gui_parameter_connection.disconnect ();
	delete _span_menu;
	_click_targets.clear ();
}

void
MiniTimeline::set_colors ()
{
	_playhead_color = UIConfiguration::instance ().color ("play head");
}

// The font is set before the measuring, which uses the layout. The allocation that follows the
// resize request recounts the labels.
void
MiniTimeline::dpi_changed ()
{
	_layout->set_font_description (VELMOR_UI_UTILS::get_font_for_style ("MarkerText"));
	calculate_time_width ();
	if (get_realized ()) {
		queue_resize ();
	}
}

void
MiniTimeline::update_minitimeline ()
{
	set_dirty ();
}

void
MiniTimeline::calculate_time_width ()
{
	measure_reference_time_label (_layout, _time_mode, _label_width, _label_height);
}

// For 600 pixels, a label of 80 and a span of 60 seconds at 48000: 600 / 92 gives 6 labels, the
// half span is 30 seconds or 1440000 samples, the step is 60 / 6 = 10 seconds, and a pixel covers
// 4800 samples. When no label fits or no session is set, the old scale stays.
void
MiniTimeline::calculate_time_spacing ()
{
	_label_count = _label_width > 0 ? (int) floor (get_width () / (_label_width * 1.15)) : 0;
	if (_label_count <= 0 || !_session) {
		return;
	}
	/* (a span under two seconds would leave no time between labels) */
	const int64_t half = std::max<int64_t> (1, _session->config.get_minitimeline_span () / 2);
	const double rate = _session->nominal_sample_rate ();
	_span_samples = (samplecnt_t) (half * rate);
	// Rounded up to whole seconds, so that _label_count steps cover at least the whole span;
	// render relies on this to reach the right edge.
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
	if (!_session) {
		return;
	}
	_rapid_connection.disconnect ();
	_rapid_connection = Timers::super_rapid_connect (sigc::mem_fun (*this, &MiniTimeline::super_rapid_update));
	_session->config.ParameterChanged.connect (_session_connections, ZELT::invalidator (*this), std::bind (&MiniTimeline::parameter_changed, this, std::placeholders::_1), Zedor2ezu::UI::instance ());
	if (Locations* l = _session->locations ()) {
		l->added.connect (_session_connections, ZELT::invalidator (*this), [this] (Location*) { update_minitimeline (); }, Zedor2ezu::UI::instance ());
		l->removed.connect (_session_connections, ZELT::invalidator (*this), [this] (Location*) { update_minitimeline (); }, Zedor2ezu::UI::instance ());
		l->changed.connect (_session_connections, ZELT::invalidator (*this), [this] () { update_minitimeline (); }, Zedor2ezu::UI::instance ());
	}
	// Targets of an earlier session must not stay clickable until the next drawing.
	_click_targets.clear ();
	calculate_time_spacing ();
	update_minitimeline ();
}

// Stops the timer and the signals before the base class lets go of the session. The menu goes too,
// as its radio items show the old session's span; the next right-click builds it anew.
void
MiniTimeline::session_going_away ()
{
	_rapid_connection.disconnect ();
	_session_connections.drop_connections ();
	SessionHandlePtr::session_going_away ();
	_click_targets.clear ();
	delete _span_menu;
	_span_menu = nullptr;
}

// Connected to both the GUI's and the session's configuration, so names from either arrive here.
// The cue behaviour changes just colours and needs no new scale.
void
MiniTimeline::parameter_changed (std::string p)
{
	if (p == "minitimeline-span") {
		calculate_time_spacing ();
		update_minitimeline ();
	} else if (p == "cue-behavior") {
		update_minitimeline ();
	}
}

// Redraws only when the clock mode has changed or the playhead has moved by at least a pixel. At
// 4800 samples to a pixel and 48000 a second, that is about ten redraws a second in normal play.
void
MiniTimeline::super_rapid_update ()
{
	if (!_session || !_session->engine ().running () || !is_mapped ()) {
		return;
	}
	/* the playhead where the editor shows it (its cursor moves smoothly
	 * between the engine's cycles, and ahead of the transport while a
	 * control surface scrolls it) */
	PublicEditor* const editor = PublicEditor::instance ();
	if (!editor) {
		return;
	}
	const samplepos_t pos = editor->playhead_cursor_sample ();
	const int mode = time_mode ();
	if (mode != _time_mode) {
		_time_mode = mode;
		calculate_time_width ();
	} else if (fabs (_pixels_per_sample * (double) (_drawn_playhead - pos)) < 1.0) {
		return;
	}
	_drawn_playhead = pos;
	update_minitimeline ();
}

double
MiniTimeline::sample_to_x (samplepos_t t) const
{
	return get_width () / 2.0 + _pixels_per_sample * (double) (t - _drawn_playhead);
}

// Inverse of sample_to_x, held at 0 because the left half reaches before the session's zero when
// the playhead is near it. Without a scale it returns the playhead, which avoids a division by
// zero.
samplepos_t
MiniTimeline::x_to_sample (double x) const
{
	if (_pixels_per_sample <= 0) {
		return _drawn_playhead;
	}
	return std::max<samplepos_t> (0, (samplepos_t) (_drawn_playhead + (x - get_width () / 2.0) / _pixels_per_sample));
}

// In BBT mode just the bar number varies, since render has moved t to the start of a bar. Seconds
// shows sample 72000 at 48000 as 1.5.
std::string
MiniTimeline::format_time (samplepos_t t) const
{
	char buf[64];
	if (!_session) {
		return std::string ();
	}
	switch (_time_mode) {
	case AudioClock::Timecode: {
		Timecode::Time tc;
		_session->timecode_time (t, tc);
		/* (without the sign's place) */
		const std::string s = Timecode::timecode_format_time (tc);
		return s.empty () ? s : s.substr (1);
	}
	case AudioClock::BBT: {
		Temporal::BBT_Argument b = Temporal::TempoMap::use ()->bbt_at (Temporal::timepos_t (t));
		snprintf (buf, sizeof (buf), "%d|00|00", b.bars);
		return buf;
	}
	case AudioClock::MinSec:
		AudioClock::print_minsec (t, buf, sizeof (buf), (float) _session->sample_rate (), 3);
		return buf[0] ? std::string (buf + 1) : std::string ();
	case AudioClock::Seconds:
		snprintf (buf, sizeof (buf), "%.1f", (double) t / _session->sample_rate ());
		return buf;
	case AudioClock::Samples:
		snprintf (buf, sizeof (buf), "%lld", (long long) t);
		return buf;
	default:
		return _layout->get_text ();
	}
}

samplepos_t
MiniTimeline::sample_of (Temporal::timepos_t const& p)
{
	return p.samples ();
}

// Looks the colour up on each call, so a theme change shows at the next drawing. Cue colours are
// darkened while the session does not follow cues.
uint32_t
MiniTimeline::marker_color (bool hovered, bool cue) const
{
	uint32_t c = UIConfiguration::instance ().color (hovered ? "entered marker" : "location marker");
	if (cue && _session && !(_session->config.get_cue_behavior () & FollowCues)) {
		c = Zedor2ezu::HSV (c).darker (0.5).color ();
	}
	return c;
}

void
MiniTimeline::draw_dots (Cairo::RefPtr<Cairo::Context> const& cr, int left, int right, int y, uint32_t color)
{
	if (left + 1 >= right) {
		return;
	}
	cr->move_to (left + .5, y + .5);
	cr->line_to (right - .5, y + .5);
	Zedor2ezu::set_source_rgb_a (cr, color, 0.3);
	// Dashes of length 0 show just their round caps, which makes the line dotted. The dash is
	// unset afterwards so that later strokes are solid.
	const std::vector<double> dashes { 0, 1 };
	cr->set_dash (dashes, 1);
	cr->set_line_cap (Cairo::LINE_CAP_ROUND);
	cr->set_line_width (1.0);
	cr->stroke ();
	cr->unset_dash ();
}

// The box ends after the name or at limit, whichever comes first: x = 100, d = 4 and a name of 50
// pixels give 156, but a limit of 130 cuts it there. The hover is settled before the colour is
// chosen, so the highlight shows in the same drawing.
int
MiniTimeline::draw_mark (Cairo::RefPtr<Cairo::Context> const& cr, int x, int limit, std::string const& name, bool& hovered)
{
	const double scale = UIConfiguration::instance ().get_ui_scale ();
	const int mh = _marker_row_height;
	const int d = (mh - 1) / 4;
	int lw, lh;
	_layout->set_text (name);
	_layout->get_pixel_size (lw, lh);
	const int end = std::min (x + d + lw + 2, limit);
	if (_hover_y >= 0 && _hover_y <= mh + 3 && _hover_x >= x - d && _hover_x <= end) {
		hovered = true;
	}
	const uint32_t c = marker_color (hovered, false);
	/* the flag */
	draw_mini_mark_flag (cr, x - .5, 3.5, d, mh, c);
	if (end < x) {
		return limit;
	}
	const int h = (int) (mh - 4 * scale);
	cr->rectangle (x - 5 * scale, 3, 4 * scale + end - x, h);
	Zedor2ezu::set_source_rgba (cr, c);
	cr->fill_preserve ();
	// Clips to the box, whose path fill_preserve kept, so that a cut-off name does not run into
	// the next mark.
	cr->save ();
	cr->clip ();
	cr->set_source_rgb (0, 0, 0);
	cr->move_to (x + d - 4 * scale, 3 + (h - lh) / 2);
	_layout->show_in_cairo_context (cr);
	cr->restore ();
	cr->rectangle (end - 2 * scale, 3, scale, h);
	cr->set_source_rgba (0, 0, 0, .7);
	cr->fill ();
	return end;
}

// The hover area is the square round the marker and the returned edge is x + r, so a click on the
// bar does not count as a click on the cue.
int
MiniTimeline::draw_cue (Cairo::RefPtr<Cairo::Context> const& cr, int x, int limit, int cue, bool& hovered)
{
	const double scale = UIConfiguration::instance ().get_ui_scale ();
	const int mh = _marker_row_height;
	const int r = mh / 2;
	// The row below the marks: at scale 1 with mh = 17, r is 8 and the centre lies at 2 + 17 + 3 +
	// 8 = 30.
	const int cy = (int) (2 * scale + mh + 3 + r);
	if (_hover_y >= cy - r && _hover_y <= cy + r && _hover_x >= x - r && _hover_x <= x + r) {
		hovered = true;
	}
	const uint32_t c = marker_color (hovered, true);
	if (cue == INT32_MAX) {
		const float outer = mh - 4.f * scale;
		const float inner = mh - 5.f * scale;
		cr->rectangle (x - outer / 2, cy - outer / 2, outer, outer);
		cr->set_source_rgb (0, 0, 0);
		cr->fill ();
		cr->rectangle (x - inner / 2, cy - inner / 2, inner, inner);
		Zedor2ezu::set_source_rgba (cr, c);
		cr->fill ();
	} else {
		/* the bar to the next cue marker */
		cr->rectangle (x, cy - 2 * scale, limit - x, 4 * scale);
		Zedor2ezu::set_source_rgba (cr, c);
		cr->fill ();
		cr->arc (x, cy, r, 0, 2 * M_PI);
		cr->set_source_rgb (0, 0, 0);
		cr->fill ();
		cr->arc (x, cy, r - scale, 0, 2 * M_PI);
		Zedor2ezu::set_source_rgba (cr, c);
		cr->fill ();
		int lw, lh;
		_layout->set_text (cue_marker_name (cue));
		_layout->get_pixel_size (lw, lh);
		cr->set_source_rgb (0, 0, 0);
		cr->move_to (x - lw / 2, cy - lh / 2);
		_layout->show_in_cairo_context (cr);
	}
	return x + r;
}

// Draws an arrow for a mark beyond one end of the strip, with its name when that fits between x0
// and x1. Without room for the arrow it draws nothing and returns the edge it started from, x0 on
// the left or x1 on the right, which render tests for; otherwise it returns the inner edge of what
// it drew.
int
MiniTimeline::draw_edge (Cairo::RefPtr<Cairo::Context> const& cr, int x0, int x1, bool left, std::string const& name, bool& hovered)
{
	const double scale = UIConfiguration::instance ().get_ui_scale ();
	const int h = (int) (_marker_row_height - 4 * scale);
	const int d = (h - 1) / 4;
	int lw, lh;
	_layout->set_text (name);
	_layout->get_pixel_size (lw, lh);
	int label_x;
	bool fits;
	int from, to;
	if (left) {
		// With d = 3 and x0 = 4, a name of 30 pixels starts at 10 and ends at 42, which must lie
		// before x1. If it does not, just the arrow's 6 pixels are taken.
		label_x = x0 + 2 * d;
		fits = x0 + 2 * d + lw + 2 < x1;
		const int end = fits ? x0 + 2 * d + lw + 2 : std::min (x0 + 2 * d, x1);
		if (end - x0 < 2 * d) {
			return x0;
		}
		from = x0;
		to = end;
	} else {
		label_x = x1 - 2 * d - lw - 2;
		fits = label_x > x0;
		const int start = fits ? label_x : std::max (x1 - 2 * d, x0);
		if (x1 - start < 2 * d) {
			return x1;
		}
		from = start;
		to = x1;
	}
	if (_hover_y >= 0 && _hover_y <= h + 3 && _hover_x >= from && _hover_x <= to) {
		hovered = true;
	}
	const uint32_t c = marker_color (hovered, false);
	if (fits) {
		cr->rectangle (label_x, 3, lw + 2, h);
		Zedor2ezu::set_source_rgba (cr, c);
		cr->fill_preserve ();
		cr->save ();
		cr->clip ();
		cr->set_source_rgb (0, 0, 0);
		cr->move_to (label_x + 1, 3 + (h - lh) / 2);
		_layout->show_in_cairo_context (cr);
		cr->restore ();
	}
	/* the arrow, its tip on the edge */
	const double tip = left ? x0 : x1;
	cr->move_to (tip - scale / 2, 3 + h / 2 - scale / 2);
	cr->rel_line_to (left ? 2 * d : -2 * d, h / 2);
	cr->rel_line_to (0, -h);
	cr->close_path ();
	Zedor2ezu::set_source_rgba (cr, c);
	cr->set_line_width (1.0);
	cr->stroke_preserve ();
	cr->fill ();
	return left ? to : from;
}

void
MiniTimeline::render (Cairo::RefPtr<Cairo::Context> const& cr, cairo_rectangle_t*)
{
	if (_label_count <= 0) {
		return;
	}
	UIConfiguration& uic = UIConfiguration::instance ();
	const int W = get_width ();
	const int H = get_height ();
	const double scale = uic.get_ui_scale ();
	// The drawing is collected in a group and painted in one step; a return after this must pop
	// the group first, as the one below does.
	cr->push_group ();
	Zedor2ezu::rounded_rectangle (cr, 0, 0, W, H, 4);
	Zedor2ezu::set_source_rgba (cr, uic.color ("ruler base"));
	cr->fill ();
	Zedor2ezu::rounded_rectangle (cr, 3, 3, W - 6, H - 6, 4);
	cr->clip ();
	if (!_session || _label_step <= 0 || _pixels_per_sample <= 0) {
		cr->pop_group_to_source ();
		cr->paint ();
		return;
	}

	/* where the tick last took the editor's playhead */
	const samplepos_t phead = _drawn_playhead;
	auto x_of = [&] (samplepos_t t) { return W / 2.0 + _pixels_per_sample * (double) (t - phead); };
	const uint32_t text = uic.color ("ruler text");
	const int dots_y = (int) (H - 3 - _label_height / 2);

	/* the time labels, dotted runs between them */
	Temporal::TempoMap::SharedPtr tmap (Temporal::TempoMap::use ());
	// Rounded down to a whole step, so labels keep to the same times and slide along as the
	// playhead moves. With the playhead at 103 seconds, a half span of 30 and a step of 10, the
	// first label is at 70.
	const samplepos_t t0 = (std::max<samplepos_t> (0, phead - _span_samples) / _label_step) * _label_step;
	int prev_right = (int) x_of (t0);
	// Two more than the count, because t0 may lie almost a step before the left edge. In the same
	// example eight labels run from 70 to 140 while the strip ends at 133.
	for (int i = 0; i < _label_count + 2; ++i) {
		samplepos_t t = t0 + i * _label_step;
		if (_time_mode == AudioClock::BBT) {
			/* at a bar's start */
			Temporal::BBT_Argument bbt = tmap->bbt_at (Temporal::timepos_t (t));
			Temporal::TempoMetric m = tmap->metric_at (bbt, true);
			Temporal::BBT_Argument bar (m.round_to_bar (bbt));
			t = Temporal::superclock_to_samples (tmap->superclock_at (bar), Temporal::most_recent_engine_sample_rate ());
		}
		_layout->set_text (format_time (t));
		int lw, lh;
		_layout->get_pixel_size (lw, lh);
		const double left = x_of (t) - lw / 2.0;
		const int left_int = (int) left;
		draw_dots (cr, prev_right, left_int, dots_y, text);
		Zedor2ezu::set_source_rgba (cr, text);
		cr->move_to ((int) left, H - 3 - _label_height);
		_layout->show_in_cairo_context (cr);
		prev_right = left_int + lw;
	}
	draw_dots (cr, prev_right, W, dots_y, text);

	/* the playhead, in the middle */
	draw_mini_playhead (cr, (int) (W * .5f), H, _playhead_color);

	/* the markers */
	_layout->set_text ("Marker@");
	int tw, th;
	_layout->get_pixel_size (tw, th);
	_marker_row_height = th + 2;
	const int mh = _marker_row_height;
	const int d = (mh - 1) / 4;
	const int g = (mh - 1) / 8;

	// A cue of -1 stands for an ordinary mark, 0 and above for a cue. The session range gives two
	// entries, so each end can be clicked.
	std::vector<MarkerEntry> entries;
	if (Locations* locs = _session->locations ()) {
		for (Location* l : locs->list ()) {
			if (l->is_session_range ()) {
				entries.push_back (MarkerEntry { -1, _("start"), l->start () });
				entries.push_back (MarkerEntry { -1, _("end"), l->end () });
			} else if (l->is_cue_marker ()) {
				/* cue markers (the cue engine's own carry no mark flag) */
				entries.push_back (MarkerEntry { l->cue_id (), l->name (), l->start () });
			} else if (l->is_mark () && l->name ().compare (0, 4, "xrun") != 0) {
				entries.push_back (MarkerEntry { l->is_cue_marker () ? l->cue_id () : -1, l->name (), l->start () });
			}
		}
	}
	// Rebuilt with each drawing, as the targets' pixels hold just for this playhead position.
	_click_targets.clear ();
	// The code below relies on this order: the band search and the main loop stop at the first
	// entry past their range, and each limit comes from the next entry of its kind. Entries at one
	// place keep the list's order.
	std::stable_sort (entries.begin (), entries.end (), [] (MarkerEntry const& a, MarkerEntry const& b) { return a.position < b.position; });
	auto mx = [&] (MarkerEntry const& e) { return (int) floor (x_of (sample_of (e.position))); };

	/* the band of the cue that plays */
	{
		// The last cue left of the strip is still in force, so its bar runs from the left edge to
		// the first cue in view, or across the full width. The main loop skips cues at or before
		// low and would not draw it.
		MarkerEntry const* active = nullptr;
		int band_end = W;
		for (auto const& e : entries) {
			if (e.cue < 0) {
				continue;
			}
			const int x = mx (e);
			if (x < 0) {
				active = &e;
				continue;
			}
			band_end = std::min (x, W);
			break;
		}
		if (active && active->cue != INT32_MAX) {
			const int y = (int) (2 * scale + mh + 3 + mh / 2) - 2 * scale;
			cr->rectangle (0, y, band_end, 4 * scale);
			Zedor2ezu::set_source_rgba (cr, marker_color (false, true));
			cr->fill ();
		}
	}

	// Widened by d pixels on both sides, so that a flag partly in view is still drawn: d = 4 at
	// 4800 samples to a pixel adds 19200. Near the session's zero low is negative, which keeps a
	// mark at 0 in view.
	const samplepos_t low = (samplepos_t) (std::max<samplepos_t> (0, phead - _span_samples) - d / _pixels_per_sample);
	const samplepos_t high = (samplepos_t) (phead + _span_samples + d / _pixels_per_sample);
	// These bound the room left for the arrows at the ends. rightmost starts just past the
	// playhead, 304 for W = 600 and d = 4, so the right arrow and its name do not cover it.
	int leftmost = W;
	int rightmost = (int) (W / 2 + d);
	MarkerEntry const* before = nullptr;
	MarkerEntry const* after = nullptr;
	for (size_t i = 0; i < entries.size (); ++i) {
		MarkerEntry const& e = entries[i];
		const samplepos_t p = sample_of (e.position);
		const int x = mx (e);
		// The last mark before low is the nearest on the left; the first past high is the nearest
		// on the right and ends the loop. Cues get no arrows.
		if (e.cue < 0 && p < low) {
			before = &e;
			continue;
		}
		if (e.cue < 0 && p > high) {
			after = &e;
			break;
		}
		// Marks and cues lie on separate rows, so each is limited by the next of its own kind. A
		// next mark at x = 300 with d = 4 gives 295, just short of its flag.
		int mark_limit = W, cue_limit = W;
		for (size_t k = i + 1; k < entries.size (); ++k) {
			if (entries[k].cue < 0) {
				mark_limit = mx (entries[k]) - 1 - d;
				break;
			}
		}
		for (size_t k = i + 1; k < entries.size (); ++k) {
			if (entries[k].cue >= 0) {
				cue_limit = mx (entries[k]) - 1 - d;
				break;
			}
		}
		if (p <= low) {
			continue;
		}
		bool hovered = false;
		const int target_left = x - g;
		int end;
		if (e.cue >= 0) {
			end = draw_cue (cr, x, cue_limit, e.cue, hovered);
		} else {
			end = draw_mark (cr, x, mark_limit, e.name, hovered);
			leftmost = std::min (leftmost, target_left);
			rightmost = std::max (rightmost, end);
		}
		_click_targets.push_back (ClickTarget { target_left, end, p, hovered });
	}
	// The left arrow needs more than three times d free before the first mark. Its right edge
	// counts into rightmost, so the right arrow keeps clear of it.
	if (leftmost > 3 * d && before) {
		bool hovered = false;
		const int r = draw_edge (cr, 4, leftmost, true, before->name, hovered);
		if (r != 4) {
			_click_targets.push_back (ClickTarget { 4, r, sample_of (before->position), hovered });
			rightmost = std::max (rightmost, r);
		}
	}
	if (after && rightmost + 3 < W - 3 * d) {
		bool hovered = false;
		const int r = draw_edge (cr, rightmost, W - 3, false, after->name, hovered);
		if (r != W - 3) {
			_click_targets.push_back (ClickTarget { r, W - 3, sample_of (after->position), hovered });
		}
	}
	if (!Zedor2ezu::CairoTheme::flat_buttons ()) {
		Zedor2ezu::add_reflection (cr, W, H);
	}
	cr->pop_group_to_source ();
	cr->paint ();
}

// Asks for a redraw only when the pointer has entered or left a target since the last drawing, not
// on each move. render works out the new hover from the stored position.
bool
MiniTimeline::on_motion_notify_event (GdkEventMotion* ev)
{
	if (!_session || _session->actively_recording ()) {
		return true;
	}
	_hover_x = (int) ev->x;
	_hover_y = (int) ev->y;
	for (auto const& t : _click_targets) {
		const bool inside = t.left < ev->x && ev->x < t.right && ev->y <= 3 * _marker_row_height + 3;
		if (inside != t.hovered) {
			update_minitimeline ();
			break;
		}
	}
	return true;
}

// A position of -1 fails the hover tests of the draw functions, so the redraw removes the
// highlight.
bool
MiniTimeline::on_leave_notify_event (GdkEventCrossing* ev)
{
	CairoWidget::on_leave_notify_event (ev);
	_hover_x = _hover_y = -1;
	for (auto const& t : _click_targets) {
		if (t.hovered) {
			update_minitimeline ();
			break;
		}
	}
	return true;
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
	// A release outside the strip does nothing, so a press can be called off by dragging away.
	if (!_session || _session->actively_recording () || ev->x < 0 || ev->x > get_width () || ev->y < 0 || ev->y > get_height ()) {
		return true;
	}
	// The highlighted item wins, so the locate goes to the mark's exact position and not to the
	// time under the pointer.
	for (auto const& t : _click_targets) {
		if (t.hovered) {
			_session->request_locate (t.position, false, RollIfAppropriate, TRS_UI);
			return true;
		}
	}
	if (ev->button == 1) {
		_session->request_locate (x_to_sample (ev->x), false, RollIfAppropriate, TRS_UI);
	}
	return true;
}

// A step is a sixtieth of the span: one second for 60, twenty for 1200. The fine modifier makes it
// half a second and both together a tenth. It counts from the audible sample, not the drawn
// playhead, and stops at 0.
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
	update_minitimeline ();
}

void
MiniTimeline::build_minitl_context_menu ()
{
	_span_menu = new Gtk::Menu;
	Gtk::RadioMenuItem::Group g;
	const std::pair<char const*, int64_t> spans[] = { { _("30 sec"), 30 }, { _("1 min"), 60 }, { _("2 mins"), 120 }, { _("5 mins"), 300 }, { _("10 mins"), 600 }, { _("20 mins"), 1200 } };
	for (auto const& sp : spans) {
		// Sharing one group makes choosing an item clear the others. The managed items belong to
		// the menu and are freed with it.
		Gtk::RadioMenuItem* mi = Gtk::manage (new Gtk::RadioMenuItem (g, sp.first));
		const int64_t v = sp.second;
		// Set before the signal is connected, so marking the current span does not call set_span.
		if (_session && _session->config.get_minitimeline_span () == v) {
			mi->set_active (true);
		}
		// GTK also activates the item that loses the choice, so the handler acts only for the one
		// now active.
		mi->signal_activate ().connect ([this, mi, v] () { if (mi->get_active ()) set_span (v); });
		_span_menu->append (*mi);
	}
	_span_menu->show_all ();
}

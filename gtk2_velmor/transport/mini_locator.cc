#include <algorithm>
#include <climits>
#include <cmath>

#include "temporal/tempo.h"

#include "velmor/backend/audioengine.h"
#include "velmor/config/session_configuration.h"
#include "velmor/cues/trigger.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "zedor2ezu/colors.h"
#include "zedor2ezu/gtk_ui.h"
#include "zedor2ezu/utils.h"

#include "app/ui/velmor_ui.h"
#include "editing/editor/public_editor.h"
#include "text/i18n.h"
#include "event_loop/timers.h"
#include "config/ui_config.h"
#include "shared_widgets/audio_clock.h"
#include "transport/main_clock.h"
#include "transport/mini_locator.h"
#include "transport/mini_mark_flag.h"
#include "transport/mini_playhead.h"
#include "transport/mini_time_label.h"

using namespace VELMOR;

namespace {

void
set_rgb (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t c, double alpha = 1.0)
{
	cr->set_source_rgba (((c >> 24) & 0xff) / 255.0, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0, alpha);
}

/* the display mode of the program's primary clock */
int
time_mode ()
{
	return VELMOR_UI::theVelmorUI && VELMOR_UI::theVelmorUI->primary () ? VELMOR_UI::theVelmorUI->primary ()->mode () : AudioClock::MinSec;
}

struct Entry {
	std::string name;
	samplepos_t where;
	int cue;
	bool section;
	size_t listed; ///< its place in the session's location list
};

} // namespace

MiniLocator::MiniLocator ()
	: _time_mode (AudioClock::Timecode)
	, _label_width (0)
	, _label_height (0)
	, _label_count (0)
	, _samples_per_pixel (0)
	, _start (0)
	, _drawn_playhead (-1)
	, _marker_row_height (0)
	, _hover_x (-1)
	, _hover_y (-1)
	, _playhead_color (0)
	, _hover_taken (false)
{
	add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::SCROLL_MASK);
	_layout = Pango::Layout::create (get_pango_context ());
	UIConfiguration& uic = UIConfiguration::instance ();
	_colors_connection = uic.ColorsChanged.connect (sigc::mem_fun (*this, &MiniLocator::set_colors));
	_dpi_connection = uic.DPIReset.connect (sigc::mem_fun (*this, &MiniLocator::dpi_changed));
	_gui_parameter_connection = uic.ParameterChanged.connect (sigc::mem_fun (*this, &MiniLocator::parameter_changed));
	set_name ("MiniLocator");

	/* any mark of the session moved, renamed, re-flagged or given another
	 * cue, and the tempo map (marks in music time move with it) */
	auto redraw = [this] (Location*) { update_mini_locator (); };
	for (ZELT::Signal<void (Location*)>* sig : { &Location::cue_change, &Location::name_changed, &Location::end_changed, &Location::start_changed, &Location::changed, &Location::flags_changed }) {
		sig->connect (_location_connections, ZELT::invalidator (*this), redraw, Zedor2ezu::UI::instance ());
	}
	Temporal::TempoMap::MapChanged.connect (_tempo_connections, ZELT::invalidator (*this), [this] () { update_mini_locator (); }, Zedor2ezu::UI::instance ());
	_playhead_color = uic.color ("play head");
	/* measured now: the label count divides by it */
	calculate_time_width ();
}

MiniLocator::~MiniLocator ()
{
	_rapid_connection.disconnect ();
	_colors_connection.disconnect ();
	_dpi_connection.disconnect ();
	_gui_parameter_connection.disconnect ();
	_click_targets.clear ();
}

void
MiniLocator::set_colors ()
{
	/* (the other colours are read as the strip is drawn; the new theme's
	 * styles draw every widget again) */
	_playhead_color = UIConfiguration::instance ().color ("play head");
}

void
MiniLocator::dpi_changed ()
{
	calculate_time_width ();
	if (get_realized ()) {
		queue_resize ();
	}
}

void
MiniLocator::calculate_time_width ()
{
	measure_reference_time_label (_layout, _time_mode, _label_width, _label_height);
}

void
MiniLocator::on_size_request (Gtk::Requisition* req)
{
	/* as small as the bar needs: it takes what width the bar has to spare */
	req->width = 1;
	req->height = 20;
}

void
MiniLocator::on_size_allocate (Gtk::Allocation& a)
{
	CairoWidget::on_size_allocate (a);
	calculate_spacing ();
}

void
MiniLocator::calculate_spacing ()
{
	_label_count = _label_width > 0 ? (int) floor (get_width () / (_label_width * 1.15)) : 0;
	if (_label_count <= 0) {
		return;
	}
	_samples_per_pixel = 0;
	if (!_session) {
		return;
	}
	_start = _session->current_start_sample ();
	const double span = (double) (_session->current_end_sample () - _start);
	/* a whole number of samples per pixel, at least one: a session shorter
	 * than the strip still gets a finite scale */
	_samples_per_pixel = std::max (1.0, (double) llround (span / get_width ()));
}

double
MiniLocator::sample_to_x (samplepos_t p) const
{
	if (_samples_per_pixel <= 0) {
		return -1;
	}
	return floor ((p - _start) / _samples_per_pixel);
}

samplepos_t
MiniLocator::x_to_sample (double x) const
{
	if (_samples_per_pixel <= 0) {
		return 0;
	}
	return std::max<samplepos_t> (0, (samplepos_t) (_start + x * _samples_per_pixel));
}

samplepos_t
MiniLocator::click_target (double x) const
{
	/* the item the pointer lit when the strip was last drawn, wherever the
	 * click falls; else the time under the pointer */
	for (auto const& t : _click_targets) {
		if (t.hovered) {
			return t.where;
		}
	}
	return x_to_sample (x);
}

void
MiniLocator::set_session (Session* s)
{
	/* (the base drops the last session's connections) */
	SessionHandlePtr::set_session (s);
	_rapid_connection.disconnect ();
	if (!_session) {
		_click_targets.clear ();
		queue_draw ();
		return;
	}
	Zedor2ezu::UI* gui = Zedor2ezu::UI::instance ();
	_session->config.ParameterChanged.connect (_session_connections, ZELT::invalidator (*this), std::bind (&MiniLocator::parameter_changed, this, std::placeholders::_1), gui);
	_session->locations_modified.connect (_session_connections, ZELT::invalidator (*this), std::bind (&MiniLocator::update_mini_locator, this), gui);
	/* a mark or range added or removed (the session range a first import makes too) */
	if (Locations* l = _session->locations ()) {
		l->added.connect (_session_connections, ZELT::invalidator (*this), [this] (Location*) { update_mini_locator (); }, gui);
		l->removed.connect (_session_connections, ZELT::invalidator (*this), [this] (Location*) { update_mini_locator (); }, gui);
		l->changed.connect (_session_connections, ZELT::invalidator (*this), [this] () { update_mini_locator (); }, gui);
	}
	_click_targets.clear ();
	_rapid_connection = Timers::super_rapid_connect (sigc::mem_fun (*this, &MiniLocator::super_rapid_update));
	calculate_spacing ();
	queue_draw ();
}

void
MiniLocator::parameter_changed (std::string const& p)
{
	if (p == "cue-behavior") {
		queue_draw ();
	} else if (p == "MiniLocator-span") {
		calculate_spacing ();
		queue_draw ();
	}
}

uint32_t
MiniLocator::marker_color (bool hovered, bool cue_or_section) const
{
	uint32_t c = UIConfiguration::instance ().color (hovered ? "entered marker" : "location marker");
	if (cue_or_section && _session && !(_session->config.get_cue_behavior () & FollowCues)) {
		c = Zedor2ezu::HSV (c).darker (0.5).color ();
	}
	return c;
}

void
MiniLocator::take_hover (bool& hovered, bool inside)
{
	if (!_hover_taken && inside) {
		hovered = true;
		_hover_taken = true;
	}
}

int
MiniLocator::draw_mark (Cairo::RefPtr<Cairo::Context> const& cr, int x, int limit, std::string const& name, bool& hovered)
{
	const double scale = UIConfiguration::instance ().get_ui_scale ();
	const int mh = _marker_row_height;
	const int d = (mh - 1) / 4;
	int lw, lh;
	_layout->set_text (name);
	_layout->get_pixel_size (lw, lh);
	const int end = std::min (x + d + lw + 2, limit);
	take_hover (hovered, _hover_y >= 0 && _hover_y <= mh + 3 && _hover_x >= x - d && _hover_x <= end);
	const uint32_t c = marker_color (hovered, false);
	/* the flag, pointing down at the mark's place, on whole pixels */
	draw_mini_mark_flag (cr, floor (x - .5), 3, d, mh, c);
	if (end < x) {
		/* the next mark stands too close for a name */
		return limit;
	}
	/* the name in black on a box of the marker colour, a dark bar closing it */
	const int h = (int) (mh - 4 * scale);
	cr->rectangle (floor (x - 5 * scale), 3, floor (4 * scale + end - x), h);
	Zedor2ezu::set_source_rgba (cr, c);
	cr->fill_preserve ();
	cr->save ();
	cr->clip ();
	cr->set_source_rgb (0, 0, 0);
	cr->move_to (floor (x + d - 4 * scale), floor (3 + (h - lh) / 2));
	_layout->show_in_cairo_context (cr);
	cr->restore ();
	cr->rectangle (end - 2 * scale, 3, scale, h);
	cr->set_source_rgba (0, 0, 0, .7);
	cr->fill ();
	return end;
}

int
MiniLocator::draw_section (Cairo::RefPtr<Cairo::Context> const& cr, int x, int limit, bool& hovered)
{
	const double scale = UIConfiguration::instance ().get_ui_scale ();
	const int mh = _marker_row_height;
	const int r = mh / 2;
	const int cy = (int) (2 * scale + mh + 3 + (3 * mh) / 2);
	/* the section is taken at its head, not along its bar */
	take_hover (hovered, _hover_y >= cy - r && _hover_y <= cy + r && _hover_x >= x - r && _hover_x <= x + r);
	Zedor2ezu::set_source_rgba (cr, marker_color (hovered, true));
	cr->rectangle (x, cy - mh / 2, limit - x, mh);
	cr->fill ();
	return x + r;
}

int
MiniLocator::draw_cue (Cairo::RefPtr<Cairo::Context> const& cr, int x, int limit, int cue, bool& hovered)
{
	const double scale = UIConfiguration::instance ().get_ui_scale ();
	const int mh = _marker_row_height;
	const int r = mh / 2;
	const int cy = (int) (2 * scale + mh + 3 + r);
	take_hover (hovered, _hover_y >= cy - r && _hover_y <= cy + r && _hover_x >= x - r && _hover_x <= x + r);
	const uint32_t c = marker_color (hovered, true);
	if (cue == INT32_MAX) {
		/* the stop-all cue: a square */
		const float outer = mh - 4.f * scale;
		const float inner = mh - 5.f * scale;
		cr->rectangle (x - outer / 2, cy - outer / 2, outer, outer);
		cr->set_source_rgb (0, 0, 0);
		cr->fill ();
		cr->rectangle (x - inner / 2, cy - inner / 2, inner, inner);
		Zedor2ezu::set_source_rgba (cr, c);
		cr->fill ();
		return x + r;
	}
	/* the bar to the next cue marker, then the disc with the cue's letter */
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
	return x + r;
}

int
MiniLocator::draw_edge (Cairo::RefPtr<Cairo::Context> const& cr, int x0, int x1, std::string const& name, bool& hovered)
{
	const double scale = UIConfiguration::instance ().get_ui_scale ();
	const int h = (int) (_marker_row_height - 4 * scale);
	const int d = (h - 1) / 4;
	int lw, lh;
	_layout->set_text (name);
	_layout->get_pixel_size (lw, lh);
	const int label_x = x0 + 2 * d;
	const bool fits = x0 + 2 * d + lw + 2 < x1;
	const int end = fits ? x0 + 2 * d + lw + 2 : std::min (x0 + 2 * d, x1);
	if (end - x0 < 2 * d) {
		return x0;
	}
	take_hover (hovered, _hover_y >= 0 && _hover_y <= h + 3 && _hover_x >= x0 && _hover_x <= end);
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
	cr->move_to (x0 - scale / 2, 3 + h / 2 - scale / 2);
	cr->rel_line_to (2 * d, h / 2);
	cr->rel_line_to (0, -h);
	cr->close_path ();
	Zedor2ezu::set_source_rgba (cr, c);
	cr->set_line_width (1.0);
	cr->stroke_preserve ();
	cr->fill ();
	return end;
}

void
MiniLocator::update_mini_locator ()
{
	queue_draw ();
}

void
MiniLocator::super_rapid_update ()
{
	if (!_session || !_session->engine ().running () || !is_mapped ()) {
		return;
	}
	/* the playhead where the editor shows it (its cursor moves smoothly
	 * between the engine's cycles) */
	PublicEditor* const editor = PublicEditor::instance ();
	if (!editor) {
		return;
	}
	const samplepos_t p = editor->playhead_cursor_sample ();
	/* a change of the primary clock's unit measures the reference label
	 * again (the label count follows when the strip is next drawn) */
	const int mode = time_mode ();
	if (mode != _time_mode) {
		_time_mode = mode;
		calculate_time_width ();
	} else if (sample_to_x (p) == sample_to_x (_drawn_playhead)) {
		return;
	}
	_drawn_playhead = p;
	queue_draw ();
}

void
MiniLocator::render (Cairo::RefPtr<Cairo::Context> const& cr, cairo_rectangle_t*)
{
	UIConfiguration& uic = UIConfiguration::instance ();
	const int W = get_width (), H = get_height ();
	_hover_taken = false;
	if (_label_count <= 0) {
		/* narrower than 1.15 reference labels: nothing at all */
		_click_targets.clear ();
		return;
	}
	set_rgb (cr, uic.color ("mini locator bg"));
	cr->rectangle (0, 0, W, H);
	cr->fill ();
	Zedor2ezu::rounded_rectangle (cr, 3, 3, W - 6, H - 6, 4);
	cr->clip ();
	_click_targets.clear ();
	if (!_session) {
		return;
	}
	calculate_spacing ();
	if (_samples_per_pixel <= 0) {
		return;
	}
	const samplepos_t end = _session->current_end_sample ();
	auto x_of = [this] (samplepos_t p) { return (int) sample_to_x (p); };

	/* the playhead where the tick last took it from the editor (not drawn
	 * at the very start), its pointer at the foot of the strip */
	const int px = x_of (_drawn_playhead);
	if (px >= 1) {
		draw_mini_playhead (cr, px, H, _playhead_color);
	}

	_layout->set_text ("Marker@");
	int lw, lh;
	_layout->get_pixel_size (lw, lh);
	_marker_row_height = lh + 2;
	const int mh = _marker_row_height;
	const double scale = uic.get_ui_scale ();
	const int d = (mh - 1) / 4;
	const int g = (mh - 1) / 8;

	/* the marks, in time order */
	std::vector<Entry> entries;
	if (Locations* locs = _session->locations ()) {
		for (Location* l : locs->list ()) {
			const size_t n = entries.size ();
			if (l->is_session_range ()) {
				entries.push_back ({ _("start"), l->start_sample (), -1, false, n });
				entries.push_back ({ _("end"), l->end_sample (), -1, false, n });
			} else if (l->is_auto_loop () || l->is_auto_punch () || l->name ().compare (0, 4, "xrun") == 0) {
				continue;
			} else if (l->is_cue_marker ()) {
				/* the cue engine's own cue markers carry no mark flag */
				entries.push_back ({ l->name (), l->start_sample (), l->cue_id (), false, n });
			} else if (l->is_mark ()) {
				entries.push_back ({ l->name (), l->start_sample (), -1, l->is_section (), n });
			} else {
				entries.push_back ({ l->name (), l->start_sample (), -1, false, n });
			}
		}
	}
	/* of marks at one place the one listed first comes last: the others end
	 * before its place, so it alone keeps its name (and is drawn on top), as
	 * on the editor's marker bars */
	std::sort (entries.begin (), entries.end (), [] (Entry const& a, Entry const& b) { return a.where < b.where || (a.where == b.where && a.listed > b.listed); });

	/* the band of the cue that plays: from the left edge to the first cue
	 * marker in view, when one lies before it */
	{
		Entry const* active = nullptr;
		int band_end = W;
		for (auto const& e : entries) {
			if (e.cue < 0) {
				continue;
			}
			const int x = x_of (e.where);
			if (x < 0) {
				active = &e;
				continue;
			}
			band_end = std::min (x, W);
			break;
		}
		if (active && active->cue != INT32_MAX) {
			const double y = (int) (2 * scale + mh + 3 + mh / 2) - 2 * scale;
			set_rgb (cr, marker_color (false, true));
			cr->rectangle (0, y, band_end, 4 * scale);
			cr->fill ();
		}
	}

	/* where the next entry of a kind stands: d short of a pixel before it */
	auto limit_of = [&] (size_t i, auto kind) {
		for (size_t j = i + 1; j < entries.size (); ++j) {
			if (kind (entries[j])) {
				return x_of (entries[j].where) - 1 - d;
			}
		}
		return W;
	};
	auto is_mark = [] (Entry const& n) { return n.cue < 0; };
	auto is_cue = [] (Entry const& n) { return n.cue >= 0; };
	auto is_section = [] (Entry const& n) { return n.cue < 0 && n.section; };

	Entry const* before = nullptr; ///< the last mark at or before the start
	int leftmost = W;
	for (size_t i = 0; i < entries.size (); ++i) {
		Entry const& e = entries[i];
		if (e.cue < 0 && e.where <= _start) {
			before = &e;
			continue;
		}
		if (e.cue < 0 && e.where >= end) {
			break;
		}
		if (e.where <= _start) {
			continue;
		}
		const int x = x_of (e.where);
		const int target_left = x - g;
		bool hovered = false;
		int right;
		if (e.cue >= 0) {
			right = draw_cue (cr, x, limit_of (i, is_cue), e.cue, hovered);
		} else if (e.section) {
			/* its bar runs to the next section or the right edge */
			right = draw_section (cr, x, limit_of (i, is_section), hovered);
		} else {
			right = draw_mark (cr, x, limit_of (i, is_mark), e.name, hovered);
			leftmost = std::min (leftmost, target_left);
		}
		_click_targets.push_back ({ (double) target_left, (double) right, e.where, hovered });
	}

	/* the left edge: an arrow to the mark at the start (usually the
	 * session's own "start"), named when there is room */
	if (before && leftmost > 3 * d) {
		bool hovered = false;
		const int r = draw_edge (cr, 4, leftmost, before->name, hovered);
		if (r != 4) {
			_click_targets.push_back ({ 4., (double) r, before->where, hovered });
		}
	}
}

bool
MiniLocator::on_button_press_event (GdkEventButton*)
{
	return true;
}

bool
MiniLocator::on_scroll_event (GdkEventScroll*)
{
	return true;
}

bool
MiniLocator::on_button_release_event (GdkEventButton* ev)
{
	if (!_session || ev->button != 1 || _session->actively_recording ()) {
		return true;
	}
	/* a press here let go over another widget (the press grabs the
	 * pointer, so the release still comes here) is no click */
	if (ev->x < 0 || ev->x > get_width () || ev->y < 0 || ev->y > get_height ()) {
		return true;
	}
	if (_label_count <= 0) {
		/* a strip too narrow to draw shows nothing to aim at */
		return true;
	}
	_session->request_locate (click_target (ev->x), false, RollIfAppropriate, TRS_UI);
	return true;
}

bool
MiniLocator::on_motion_notify_event (GdkEventMotion* ev)
{
	if (!_session || _session->actively_recording ()) {
		return true;
	}
	_hover_x = (int) ev->x;
	_hover_y = (int) ev->y;
	/* drawn again only when the pointer enters or leaves an item's hot
	 * area on the rows of marks, cues and sections (the drawing then
	 * decides which item it lights) */
	for (auto const& t : _click_targets) {
		const bool inside = t.left < ev->x && ev->x < t.right && ev->y <= 3 * _marker_row_height + 3;
		if (inside != t.hovered) {
			queue_draw ();
			break;
		}
	}
	return true;
}

bool
MiniLocator::on_leave_notify_event (GdkEventCrossing* ev)
{
	const bool ret = CairoWidget::on_leave_notify_event (ev);
	_hover_x = _hover_y = -1;
	for (auto const& t : _click_targets) {
		if (t.hovered) {
			queue_draw ();
			break;
		}
	}
	return ret;
}

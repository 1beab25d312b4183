#include <algorithm>
#include <climits>
#include <cmath>

#include "velmor/config/session_configuration.h"
#include "velmor/cues/trigger.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "zedor2ezu/colors.h"
#include "zedor2ezu/gtk_ui.h"
#include "zedor2ezu/utils.h"

#include "text/i18n.h"
#include "event_loop/timers.h"
#include "config/ui_config.h"
#include "transport/mini_locator.h"
#include "editing/markers/marker_labels.h"

using namespace VELMOR;

namespace {

void
set_rgb (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t c, double alpha = 1.0)
{
	cr->set_source_rgba (((c >> 24) & 0xff) / 255.0, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0, alpha);
}

struct Entry {
	std::string name;
	samplepos_t where;
	int cue;
	bool section;
};

} // namespace

MiniLocator::MiniLocator ()
	: _samples_per_pixel (0)
	, _start (0)
	, _drawn_playhead (-1)
	, _marker_row_height (0)
	, _hover_x (-1)
	, _hover_y (-1)
{
	set_name ("MiniLocator");
	_layout = Pango::Layout::create (get_pango_context ());
	add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::SCROLL_MASK);
}

MiniLocator::~MiniLocator ()
{
	_rapid_connection.disconnect ();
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
	_samples_per_pixel = 0;
	if (!_session || get_width () <= 0) {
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
	for (auto const& t : _click_targets) {
		if (x >= t.left && x <= t.right) {
			return t.where;
		}
	}
	return x_to_sample (x);
}

void
MiniLocator::set_session (Session* s)
{
	SessionHandlePtr::set_session (s);
	_location_connections.drop_connections ();
	_rapid_connection.disconnect ();
	if (!_session) {
		queue_draw ();
		return;
	}
	Zedor2ezu::UI* gui = Zedor2ezu::UI::instance ();
	for (auto* sig : { &Location::name_changed, &Location::start_changed, &Location::end_changed, &Location::flags_changed }) {
		sig->connect (_location_connections, ZELT::invalidator (*this), std::bind (&MiniLocator::update_mini_locator, this), gui);
	}
	_session->config.ParameterChanged.connect (_location_connections, ZELT::invalidator (*this), std::bind (&MiniLocator::parameter_changed, this, std::placeholders::_1), gui);
	_session->locations_modified.connect (_location_connections, ZELT::invalidator (*this), std::bind (&MiniLocator::update_mini_locator, this), gui);
	/* a mark or range added or removed (the session range a first import makes too) */
	if (Locations* l = _session->locations ()) {
		l->added.connect (_location_connections, ZELT::invalidator (*this), [this] (Location*) { update_mini_locator (); }, gui);
		l->removed.connect (_location_connections, ZELT::invalidator (*this), [this] (Location*) { update_mini_locator (); }, gui);
		l->changed.connect (_location_connections, ZELT::invalidator (*this), [this] () { update_mini_locator (); }, gui);
	}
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

int
MiniLocator::draw_cue (Cairo::RefPtr<Cairo::Context> const& cr, int x, int limit, int cue, bool hovered)
{
	const double scale = UIConfiguration::instance ().get_ui_scale ();
	const int mh = _marker_row_height;
	const int r = mh / 2;
	const int cy = (int) (2 * scale + mh + 3 + r);
	const uint32_t c = marker_color (hovered, true);
	if (cue == INT32_MAX) {
		/* the stop-all cue: a square */
		const double outer = mh - 4 * scale;
		const double inner = mh - 5 * scale;
		cr->rectangle (x - outer / 2, cy - outer / 2, outer, outer);
		cr->set_source_rgb (0, 0, 0);
		cr->fill ();
		cr->rectangle (x - inner / 2, cy - inner / 2, inner, inner);
		set_rgb (cr, c);
		cr->fill ();
		return x + r;
	}
	/* the bar to the next cue marker, then the disc with the cue's letter */
	cr->rectangle (x, cy - 2 * scale, limit - x, 4 * scale);
	set_rgb (cr, c);
	cr->fill ();
	cr->arc (x, cy, r, 0, 2 * M_PI);
	cr->set_source_rgb (0, 0, 0);
	cr->fill ();
	cr->arc (x, cy, r - scale, 0, 2 * M_PI);
	set_rgb (cr, c);
	cr->fill ();
	int lw, lh;
	_layout->set_text (cue_marker_name (cue));
	_layout->get_pixel_size (lw, lh);
	cr->set_source_rgb (0, 0, 0);
	cr->move_to (x - lw / 2, cy - lh / 2);
	_layout->show_in_cairo_context (cr);
	return x + r;
}

void
MiniLocator::update_mini_locator ()
{
	queue_draw ();
}

void
MiniLocator::super_rapid_update ()
{
	if (!_session || !is_mapped ()) {
		return;
	}
	const samplepos_t p = _session->audible_sample ();
	if (sample_to_x (p) != sample_to_x (_drawn_playhead)) {
		queue_draw ();
	}
}

void
MiniLocator::render (Cairo::RefPtr<Cairo::Context> const& cr, cairo_rectangle_t*)
{
	UIConfiguration& uic = UIConfiguration::instance ();
	const double W = get_width (), H = get_height ();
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

	/* the marks, in time order */
	std::vector<Entry> entries;
	if (Locations* locs = _session->locations ()) {
		for (Location* l : locs->list ()) {
			if (l->is_session_range ()) {
				entries.push_back ({ _("start"), l->start_sample (), -1, false });
				entries.push_back ({ _("end"), l->end_sample (), -1, false });
			} else if (l->is_auto_loop () || l->is_auto_punch () || l->name ().compare (0, 4, "xrun") == 0) {
				continue;
			} else if (l->is_cue_marker ()) {
				/* the cue engine's own cue markers carry no mark flag */
				entries.push_back ({ l->name (), l->start_sample (), l->cue_id (), false });
			} else if (l->is_mark ()) {
				entries.push_back ({ l->name (), l->start_sample (), -1, l->is_section () });
			} else {
				entries.push_back ({ l->name (), l->start_sample (), -1, false });
			}
		}
	}
	std::stable_sort (entries.begin (), entries.end (), [] (Entry const& a, Entry const& b) { return a.where < b.where; });

	_layout->set_text ("Marker@");
	int lw, lh;
	_layout->get_pixel_size (lw, lh);
	_marker_row_height = lh + 2;
	const double mh = _marker_row_height;
	const double scale = uic.get_ui_scale ();
	const int eh = (int) (mh - 4 * scale);
	const int ed = (eh - 1) / 4;
	const int d = (_marker_row_height - 1) / 4;
	const int g = (_marker_row_height - 1) / 8;
	bool hover_taken = false;

	/* the band of the cue that plays: from the left edge to the first cue
	 * marker in view, when one lies before it */
	{
		Entry const* active = nullptr;
		double band_end = W;
		for (auto const& e : entries) {
			if (e.cue < 0) {
				continue;
			}
			const double x = sample_to_x (e.where);
			if (x < 0) {
				active = &e;
				continue;
			}
			band_end = std::min (x, W);
			break;
		}
		if (active && active->cue != INT32_MAX) {
			const double y = (int) (2 * scale + mh + 3 + _marker_row_height / 2) - 2 * scale;
			set_rgb (cr, marker_color (false, true));
			cr->rectangle (0, y, band_end, 4 * scale);
			cr->fill ();
		}
	}
	/* the last mark at or before the start, shown at the left edge */
	Entry const* before = nullptr;
	double leftmost = W;
	for (size_t i = 0; i < entries.size (); ++i) {
		Entry const& e = entries[i];
		if (e.where <= _start) {
			if (e.cue < 0) {
				before = &e;
			}
			continue;
		}
		if (e.where >= end) {
			continue;
		}
		const double x = sample_to_x (e.where);
		if (e.cue >= 0) {
			/* a cue marker: on the lower row, its bar to the next cue */
			double cue_limit = W;
			for (size_t j = i + 1; j < entries.size (); ++j) {
				if (entries[j].cue >= 0) {
					cue_limit = sample_to_x (entries[j].where) - 1 - d;
					break;
				}
			}
			const int r = _marker_row_height / 2;
			const int cy = (int) (2 * scale + _marker_row_height + 3 + r);
			const bool hovered = !hover_taken && _hover_y >= cy - r && _hover_y <= cy + r && _hover_x >= x - r && _hover_x <= x + r;
			hover_taken = hover_taken || hovered;
			const int right = draw_cue (cr, (int) x, (int) cue_limit, e.cue, hovered);
			_click_targets.push_back ({ x - g, (double) right, e.where });
			continue;
		}
		if (!e.section) {
			leftmost = std::min (leftmost, x - (int) ((mh - 1) / 8));
		}
		double limit = W;
		for (size_t j = i + 1; j < entries.size (); ++j) {
			if (entries[j].cue < 0 && entries[j].where > e.where) {
				limit = sample_to_x (entries[j].where) - 1;
				break;
			}
		}
		/* marks and ranges at one place: only the first is named (their names
		 * would be drawn over each other), as on the editor's marker bars */
		if (!e.section && !MarkerLabels::label_drawn (i, [&] (size_t j) { return entries[j].where; }, [] (size_t) { return false; }, [&] (size_t j) { return !entries[j].section && entries[j].cue < 0; })) {
			limit = x;
		}
		const bool hovered = !hover_taken && _hover_x >= x - 2 && _hover_x <= std::min (limit, x + lw) && _hover_y >= 0;
		hover_taken = hover_taken || hovered;
		set_rgb (cr, marker_color (hovered, e.section));
		if (e.section) {
			cr->rectangle (x, 3 + mh + 2, limit - x, mh / 2);
			cr->fill ();
			_click_targets.push_back ({ x, limit, e.where });
			continue;
		}
		/* the flag and the name beside it, as far as the next mark */
		cr->rectangle (floor (x - 0.5), 3, 1, H - 6);
		cr->fill ();
		cr->move_to (x + 2, 3);
		cr->line_to (x + 2 + mh * 0.4, 3 + mh * 0.3);
		cr->line_to (x + 2, 3 + mh * 0.6);
		cr->close_path ();
		cr->fill ();
		_layout->set_text (e.name);
		cr->save ();
		cr->rectangle (x, 0, std::max (0.0, limit - x), H);
		cr->clip ();
		cr->set_source_rgb (0.9, 0.9, 0.9);
		cr->move_to (x + 4 + mh * 0.4, 3);
		_layout->show_in_cairo_context (cr);
		cr->restore ();
		int tw, th;
		_layout->get_pixel_size (tw, th);
		_click_targets.push_back ({ x - 2, std::min (limit, x + 4 + mh * 0.4 + tw), e.where });
	}

	/* the left edge: an arrow to the mark at the start (usually the
	 * session's own "start"), named when there is room */
	if (before && leftmost > 3 * ed && ed > 0) {
		const double x0 = 4;
		_layout->set_text (before->name);
		int tw, th;
		_layout->get_pixel_size (tw, th);
		const double label_x = x0 + 2 * ed;
		const bool fits = x0 + 2 * ed + tw + 2 < leftmost;
		const double edge_end = fits ? x0 + 2 * ed + tw + 2 : std::min (x0 + 2 * ed, leftmost);
		if (edge_end - x0 >= 2 * ed) {
			const bool hovered = !hover_taken && _hover_y >= 0 && _hover_y <= eh + 3 && _hover_x >= x0 && _hover_x <= edge_end;
			hover_taken = hover_taken || hovered;
			const uint32_t c = uic.color (hovered ? "entered marker" : "location marker");
			if (fits) {
				set_rgb (cr, c);
				cr->save ();
				cr->rectangle (label_x, 3, tw + 2, eh);
				cr->fill_preserve ();
				cr->clip ();
				cr->set_source_rgb (0, 0, 0);
				cr->move_to (label_x + 1, 3 + (eh - th) / 2);
				_layout->show_in_cairo_context (cr);
				cr->restore ();
			}
			set_rgb (cr, c);
			cr->move_to (x0 - scale / 2, 3 + eh / 2.0 - scale / 2);
			cr->rel_line_to (2 * ed, eh / 2.0);
			cr->rel_line_to (0, -eh);
			cr->close_path ();
			cr->set_line_width (1);
			cr->stroke_preserve ();
			cr->fill ();
			_click_targets.push_back ({ x0, edge_end, before->where });
		}
	}

	/* the playhead, where it stands (not drawn at the very start) */
	_drawn_playhead = _session->audible_sample ();
	const double px = sample_to_x (_drawn_playhead);
	if (px >= 1) {
		set_rgb (cr, uic.color ("play head"));
		cr->rectangle (px, 0, 1, H);
		cr->fill ();
		cr->move_to (px - 4, 3);
		cr->line_to (px + 5, 3);
		cr->line_to (px + 0.5, 8);
		cr->close_path ();
		cr->fill ();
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
	_session->request_locate (click_target (ev->x), false, RollIfAppropriate, TRS_UI);
	return true;
}

bool
MiniLocator::on_motion_notify_event (GdkEventMotion* ev)
{
	if (!_session || _session->actively_recording ()) {
		return true;
	}
	_hover_x = ev->x;
	_hover_y = ev->y;
	queue_draw ();
	return true;
}

bool
MiniLocator::on_leave_notify_event (GdkEventCrossing* ev)
{
	_hover_x = _hover_y = -1;
	queue_draw ();
	return CairoWidget::on_leave_notify_event (ev);
}

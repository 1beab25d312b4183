/*
 * Draws the analyser window and handles its pointer, key and settings input. RTAManager does the
 * analysis: the window's mapped and freeze states together switch it on or off, its ready signal
 * queues a redraw, and the expose handler reads the bin levels and paints them. Painting relies on
 * cached pieces (grid, bin positions, legend) which other handlers clear when size, range, theme
 * or warp change; the expose handler rebuilds what it finds empty. The dB limits are shared by
 * drawing, dragging, scrolling and session restore, which keep them between -80 and 6 dB and at
 * least 24 dB apart.
 */
#include "export/rta_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glibmm/miscutils.h>
#include <pangomm/layout.h>

#include "text/i18n.h"
#include "zelt/compose.h"
#include "zelt/string_convert.h"
#include "zelt/xml.h"

#include "zedor2ezu/colors.h"
#include "zedor2ezu/gtk_ui.h"
#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/utils.h"
#include "zedor2ezu/window_title.h"

#include "widgets/misc_widgets.h"

#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/session/session.h"

#include "event_loop/gui_loop.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "export/rta_manager.h"
#include "program/session_names.h"

using namespace VELMOR;
using VELMOR::DSP::PerceptualAnalyzer;

namespace {

void
set_source (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t c, double alpha)
{
	Zedor2ezu::set_source_rgb_a (cr, c, alpha);
}

/* the drawing area's size, the plot's margin, the plot's size inside it
 * and its right and bottom edges */
struct PlotFrame {
	int W, H, m, PW, PH, R, B;
};

// Works out the plot's geometry in whole pixels. For an area of 560 x 296 with a margin of 24 the
// plot is 512 x 248, its right edge is at 536 and its bottom edge at 272.
PlotFrame
plot_frame (Gtk::Widget const& area, int margin)
{
	Gtk::Allocation const a = area.get_allocation ();
	int const W = a.get_width ();
	int const H = a.get_height ();
	return PlotFrame { W, H, margin, W - 2 * margin, H - 2 * margin, W - margin, H - margin };
}

} // namespace

RTAWindow::RTAWindow ()
	: VelmorWindow (_("Realtime Perceptual Analyzer"))
	, _range_span_dB (86.f)
	, _min_span_dB (24.f)
	, _floor_dB (-80.f)
	, _ctrl_box (false, 4)
	, _freeze_button (_("Freeze"), VelmorWidgets::VelmorButton::default_elements)
	, _clear_button (_("Clear"))
	, _mapped (false)
	, _color_base (0)
	, _color_grid (0)
	, _color_text (0)
	, _margin (24)
	, _size_scale (1.f)
	, _min_dB (-60)
	, _max_dB (0)
	, _hover_range_bar (false)
	, _range_drag (NoDrag)
	, _drag_start_y (0)
	, _drag_start_dB (0)
	, _cursor_x (-1)
	, _cursor_y (-1)
{
	_freeze_button.signal_clicked.connect (sigc::mem_fun (*this, &RTAWindow::pause_toggled));
	_freeze_button.set_name ("rta freeze button");
	_clear_button.signal_clicked.connect (sigc::mem_fun (*this, &RTAWindow::clear_clicked));
	/* a key pressed here reaches the main window's bindings (space rolls the transport) */
	_freeze_button.set_can_focus (false);
	_clear_button.set_can_focus (false);
	_speed_dropdown.set_can_focus (false);
	_warp_dropdown.set_can_focus (false);

	_darea.add_events (Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::LEAVE_NOTIFY_MASK);
	/* every expose is composed off the screen and copied in one go: the
	 * toolkit's own buffer would be a second copy of the same pixels */
	_darea.set_double_buffered (false);
	_darea.signal_size_request ().connect (sigc::mem_fun (*this, &RTAWindow::darea_size_request));
	_darea.signal_size_allocate ().connect (sigc::mem_fun (*this, &RTAWindow::darea_size_allocate));
	_darea.signal_expose_event ().connect (sigc::mem_fun (*this, &RTAWindow::darea_expose_event));
	_darea.signal_button_press_event ().connect (sigc::mem_fun (*this, &RTAWindow::darea_button_press_event));
	_darea.signal_button_release_event ().connect (sigc::mem_fun (*this, &RTAWindow::darea_button_release_event));
	_darea.signal_motion_notify_event ().connect (sigc::mem_fun (*this, &RTAWindow::darea_motion_notify_event));
	_darea.signal_scroll_event ().connect (sigc::mem_fun (*this, &RTAWindow::darea_scroll_event));
	_darea.signal_leave_notify_event ().connect (sigc::mem_fun (*this, &RTAWindow::darea_leave_notify_event));
	_darea.signal_grab_broken_event ().connect (sigc::mem_fun (*this, &RTAWindow::darea_grab_broken_event));
	_darea.signal_grab_notify ().connect (sigc::mem_fun (*this, &RTAWindow::darea_grab_notify));

	RTAManager* mgr = RTAManager::instance ();

	// The order must match the analyser's Speed values: the position in this list is cast to a
	// Speed for the menu action, and the manager's current speed is used as an index back into it.
	_speed_labels = { _("Rapid"), _("Fast"), _("Moderate"), _("Slow"), _("Noise Measurement") };
	for (size_t k = 0; k < _speed_labels.size (); ++k) {
		_speed_dropdown.add_menu_elem (_speed_labels[k], sigc::bind (sigc::mem_fun (*this, &RTAWindow::set_rta_speed), (PerceptualAnalyzer::Speed) k));
	}
	_speed_dropdown.set_sizing_from_items ();
	_speed_dropdown.set_text (_speed_labels[mgr->rta_speed ()]);

	// Same rule as the speed labels: the position in the list is the Warp value.
	_warp_labels = { _("Bark"), _("Medium"), _("High") };
	for (size_t k = 0; k < _warp_labels.size (); ++k) {
		_warp_dropdown.add_menu_elem (_warp_labels[k], sigc::bind (sigc::mem_fun (*this, &RTAWindow::set_rta_warp), (PerceptualAnalyzer::Warp) k));
	}
	_warp_dropdown.set_sizing_from_items ();
	_warp_dropdown.set_text (_warp_labels[mgr->rta_warp ()]);

	Gtk::Label* l;
	// Managed labels belong to the box they are packed into, so the pointer can be reused for the
	// next one.
	l = Gtk::manage (new Gtk::Label (_("Speed:")));
	_ctrl_box.pack_start (*l, false, false);
	_ctrl_box.pack_start (_speed_dropdown, false, false);
	l = Gtk::manage (new Gtk::Label (_("Warp:")));
	_ctrl_box.pack_start (*l, false, false);
	_ctrl_box.pack_start (_warp_dropdown, false, false);
	_ctrl_box.pack_start (_pointer_info, false, false, 5);
	_ctrl_box.pack_end (_freeze_button, false, false);
	_ctrl_box.pack_end (_clear_button, false, false);

	_vbox.pack_start (_darea, true, true);
	_vbox.pack_start (_ctrl_box, false, false, 5);
	add (_vbox);
	set_border_width (4);
	_vbox.show_all ();

	if (Zedor2ezu::UI* ui = Zedor2ezu::UI::instance ()) {
		ui->theme_changed.connect (sigc::mem_fun (*this, &RTAWindow::on_theme_changed));
	}
	// Colours, fonts and UI scale all feed the cached surfaces and the margin, so one handler
	// serves a theme, a colour and a DPI change.
	UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &RTAWindow::on_theme_changed));
	UIConfiguration::instance ().DPIReset.connect (sigc::mem_fun (*this, &RTAWindow::on_theme_changed));

	VelmorWidgets::set_tooltip (_clear_button, _("Clear current set of analyzed signals (except for the master bus)."));
	VelmorWidgets::set_tooltip (_freeze_button, _("Toggle analysis enable, pause the visual update. Left mouse press on the analysis area can temporarily freeze the display"));
	VelmorWidgets::set_tooltip (_speed_dropdown, _("Set analysis return time. Noise Measurement has a fallback time of 1dB in 2 seconds. Slow mode falls 5dB/s, Moderate 48dB/sec. Fast and Rapid mode are fast enough to be frequency dependent with Fast mode falling 96dB/s."));
	VelmorWidgets::set_tooltip (_warp_dropdown, _("Frequency warp the spectrum to focus on given range. A high warp factor increases resolution in the low frequency range, while the Bark scale is a frequency scale on which equal distances correspond with perceptually equal distances."));

	// Replaces the zero colours and the unscaled margin from the initialiser list with the
	// configured ones before anything is drawn.
	on_theme_changed ();
}

RTAWindow::~RTAWindow ()
{
	_connections.drop_connections ();
}

// The property names are the ones set_session looks up, so both places have to change together.
XMLNode*
RTAWindow::get_state () const
{
	XMLNode* node = new XMLNode ("RTAWindow");
	node->set_property ("min-dB", _min_dB);
	node->set_property ("max-dB", _max_dB);
	return node;
}

void
RTAWindow::set_session (Session* s)
{
	// A null session changes nothing here; letting go of a session is the work of
	// session_going_away.
	if (!s) {
		return;
	}
	VelmorWindow::set_session (s);

	if (XMLNode* node = _session->instant_xml ("RTAWindow")) {
		int v;
		if (node->get_property ("min-dB", v)) {
			_min_dB = v;
		}
		if (node->get_property ("max-dB", v)) {
			_max_dB = v;
		}
		// Stored limits are forced into the allowed range before use. A maximum of 20 becomes 6
		// (-80 + 86) and a minimum of -100 becomes -80. If less than 24 dB is left between them,
		// as with -10 and 0 or with swapped values, both fall back to -60 and 0.
		if (_max_dB > _floor_dB + _range_span_dB) {
			_max_dB = (int) (_floor_dB + _range_span_dB);
		}
		if (_min_dB < _floor_dB) {
			_min_dB = (int) _floor_dB;
		}
		if (_max_dB - _min_dB < _min_span_dB) {
			_min_dB = -60;
			_max_dB = 0;
		}
		// The grid has the dB lines drawn in, so a new range needs a new grid.
		_grid_surface.clear ();
	}

	update_title ();
	_session->DirtyChanged.connect (_session_connections, ZELT::invalidator (*this), [this] () { update_title (); }, gui_loop ());

	_freeze_button.set_active_state (Zedor2ezu::Off);

	RTAManager* mgr = RTAManager::instance ();
	// These two go into _connections, which session_going_away empties, so after a session has
	// gone the window stops following the manager until the next set_session.
	mgr->SignalReady.connect_same_thread (_connections, [this] () { _darea.queue_draw (); });
	mgr->SettingsChanged.connect_same_thread (_connections, [this] () { rta_settings_changed (); });
}

void
RTAWindow::session_going_away ()
{
	_connections.drop_connections ();
	/* (the base would ask set_session for none, which keeps the session) */
	_session_connections.drop_connections ();
	_session = nullptr;
	update_title ();
	_darea.queue_draw ();
}

void
RTAWindow::update_title ()
{
	set_title (session_window_title (_session, _("Realtime Perceptual Analyzer")));
}

// Reads colours and scale again, then drops the caches built from them. The margin is twice a
// rounded-up number and therefore even, so halving it for the range bar loses nothing: scale 1
// gives 24, scale 1.25 gives 30. The size factor grows with the square root of the scale and never
// falls below 1. A resize is queued as well as a redraw because the size request depends on both
// values.
void
RTAWindow::on_theme_changed ()
{
	UIConfiguration& uic = UIConfiguration::instance ();
	_color_base = uic.color ("gtk_bases");
	_color_grid = uic.color ("gtk_background");
	_color_text = uic.color ("gtk_foreground");
	float const scale = uic.get_ui_scale ();
	_margin = (int) (2 * ceilf (12.f * scale));
	_size_scale = std::max (sqrtf (scale), 1.f);
	_grid_surface.clear ();
	_legend_surface.clear ();
	_bin_x.clear ();
	_darea.queue_resize ();
	_darea.queue_draw ();
}

void
RTAWindow::rta_settings_changed ()
{
	RTAManager* mgr = RTAManager::instance ();
	// The index is capped at the last label, so a speed value beyond the list shows the last entry
	// instead of reading past the end.
	_speed_dropdown.set_text (_speed_labels[std::min<size_t> (mgr->rta_speed (), _speed_labels.size () - 1)]);
	_warp_dropdown.set_text (_warp_labels[std::min<size_t> (mgr->rta_warp (), _warp_labels.size () - 1)]);
	// Warp decides which frequency a bin stands for, so the x positions are stale. The grid is
	// laid out by frequency alone and can stay.
	_bin_x.clear ();
	_darea.queue_draw ();
}

/* ---- activity */

int
RTAWindow::freeze_state () const
{
	// Callers rely on the numbers: 0 is running, and 2 is the temporary hold that a press on the
	// plot sets as ImplicitActive and the button release looks for. A click on the button sets
	// ExplicitActive, which the release leaves alone.
	return (int) _freeze_button.active_state ();
}

void
RTAWindow::on_map ()
{
	_mapped = true;
	// A window frozen before it was hidden stays frozen when it is shown again, since hiding it
	// does not touch the button.
	RTAManager::instance ()->set_active (freeze_state () == 0);
	VelmorWindow::on_map ();
}

void
RTAWindow::on_unmap ()
{
	_mapped = false;
	RTAManager::instance ()->set_active (false);
	VelmorWindow::on_unmap ();
}

void
RTAWindow::pause_toggled ()
{
	// Any state other than running goes back to running, so a click also ends a temporary hold.
	_freeze_button.set_active_state (freeze_state () == 0 ? Zedor2ezu::ExplicitActive : Zedor2ezu::Off);
	// The mapped test keeps the analysis from starting for a window that is not on screen.
	RTAManager::instance ()->set_active (_mapped && freeze_state () == 0);
}

void
RTAWindow::clear_clicked ()
{
	RTAManager::instance ()->clear ();
}

void
RTAWindow::set_rta_speed (PerceptualAnalyzer::Speed s)
{
	// The dropdown's text is not set here; it follows in rta_settings_changed when the manager
	// signals the change.
	RTAManager::instance ()->set_rta_speed (s);
}

void
RTAWindow::set_rta_warp (PerceptualAnalyzer::Warp w)
{
	RTAManager::instance ()->set_rta_warp (w);
}

/* The focus widget and its parents first (not the window's own bindings,
 * which take space for the focus widget even when there is none), then the
 * main window's keys: space rolls the transport from here too. */
bool
RTAWindow::on_key_press_event (GdkEventKey* ev)
{
	// A handled key stops here, so a focused widget that uses it keeps it from also triggering a
	// main window binding.
	if (gtk_window_propagate_key_event (gobj (), ev)) {
		return true;
	}
	return VELMOR_UI_UTILS::relay_key_press (ev, this);
}

bool
RTAWindow::on_key_release_event (GdkEventKey* ev)
{
	if (gtk_window_propagate_key_event (gobj (), ev)) {
		return true;
	}
	return VELMOR_UI_UTILS::relay_key_press (ev, this);
}

/* ---- drawing */

float
RTAWindow::freq_to_x (float f) const
{
	int const m = _margin;
	int const pw = _darea.get_allocation ().get_width () - 2 * m;
	// 0.05 is 1/20 and 0.14476483 is 1/ln(1000), so 20 Hz lands on the left margin and 20 kHz on
	// the right edge. In a plot 600 pixels wide 200 Hz is a third of the way, 200 pixels in.
	// Frequencies below 20 Hz give an x left of the margin, which the expose handler clamps. The
	// motion handler holds the inverse formula, so the two must stay in step.
	return m + truncf ((float) pw) * logf (f * 0.05f) * 0.14476483f;
}

void
RTAWindow::darea_size_request (GtkRequisition* req)
{
	// At scale 1 this asks for 48 + 512 = 560 pixels in width and 560 * 9 / 17 = 296 in height.
	req->width = (int) (2 * _margin + 512 * _size_scale);
	req->height = req->width * 9 / 17;
}

void
RTAWindow::darea_size_allocate (Gtk::Allocation&)
{
	// The plot surface and the legend need no clearing here: the expose handler compares the plot
	// surface's size with the area's, and the legend's key contains the size.
	_grid_surface.clear ();
	_bin_x.clear ();
}

void
RTAWindow::draw_grid ()
{
	Gtk::Allocation const a = _darea.get_allocation ();
	int const W = a.get_width ();
	int const H = a.get_height ();
	int const m = _margin;
	int const PH = H - 2 * m;
	int const R = W - m;
	int const B = H - m;

	_grid_surface = Cairo::ImageSurface::create (Cairo::FORMAT_RGB24, std::max (1, W), std::max (1, H));
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (_grid_surface);
	set_source (cr, _color_base, 1.0);
	cr->paint ();
	cr->set_line_width (1.0);
	set_source (cr, _color_grid, 1.0);

	Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (_darea.get_pango_context ());
	layout->set_font_description (UIConfiguration::instance ().get_small_monospace_font ());

	struct Tick {
		float f;
		char const* label;
	};
	// Third-octave steps. An entry with a label gets a line over the full plot height and a text
	// below it, one without gets a 4 pixel mark under the plot.
	static Tick const ticks[] = {
		{ 20, "20" }, { 25, 0 }, { 31.5, 0 }, { 40, "40" }, { 50, 0 }, { 63, 0 }, { 80, "80" }, { 100, 0 },
		{ 125, 0 }, { 160, "160" }, { 200, 0 }, { 250, 0 }, { 315, "315" }, { 400, 0 }, { 500, 0 }, { 630, "630" },
		{ 800, 0 }, { 1000, 0 }, { 1250, "1K25" }, { 1600, 0 }, { 2000, 0 }, { 2500, "2K5" }, { 3150, 0 }, { 4000, 0 },
		{ 5000, "5K" }, { 6300, 0 }, { 8000, 0 }, { 10000, "10K" }, { 12500, 0 }, { 16000, 0 }, { 20000, "20K" },
	};
	for (Tick const& t : ticks) {
		// Rounding and adding a half puts a one pixel wide line on the centre of a pixel column,
		// so it is drawn sharp instead of smeared over two.
		double const x = rint (freq_to_x (t.f)) + 0.5;
		if (t.label) {
			cr->move_to (x, m);
			cr->line_to (x, B + 5);
			cr->stroke ();
			int lw, lh;
			layout->set_text (t.label);
			layout->get_pixel_size (lw, lh);
			cr->save ();
			set_source (cr, _color_text, 0.75);
			cr->move_to (x - lw / 2, B + 5);
			layout->show_in_cairo_context (cr);
			cr->restore ();
		} else {
			cr->move_to (x, B);
			cr->line_to (x, B + 4);
			cr->stroke ();
		}
	}

	float const span = (float) (_max_dB - _min_dB);
	for (int i = _min_dB; i <= _max_dB; ++i) {
		// The remainder of a negative number is zero or negative in C++, so comparing with 0 also
		// works below 0 dB.
		if (i % 6 != 0) {
			continue;
		}
		double const y = rint (B + PH * (_min_dB - i) / span) + 0.5;
		// Dash, line cap and text colour are undone at the end of the round, otherwise they would
		// carry over to the next line and to the frame drawn last.
		cr->save ();
		cr->set_line_cap (Cairo::LINE_CAP_ROUND);
		// Multiples of 12 get an even dash and a label on both sides, the other multiples of 6 a
		// sparser dash without one. The upper limit is labelled too if it is a multiple of 6.
		if (i % 12 == 0 || i == _max_dB) {
			std::vector<double> dash (1, 2.0);
			cr->set_dash (dash, 0);
			cr->move_to (m - 5, y);
			cr->line_to (R + 5, y);
			cr->stroke ();
			// Two-digit levels lose their minus sign, so a label has at most two characters in the
			// margin: -60 is shown as 60, while -6 stays -6.
			int const shown = abs (i) > 9 ? abs (i) : i;
			int lw, lh;
			layout->set_text (ZELT::to_string (shown));
			layout->get_pixel_size (lw, lh);
			set_source (cr, _color_text, 0.75);
			cr->move_to (R + 5, y - lh / 2);
			layout->show_in_cairo_context (cr);
			cr->move_to (m - 5 - lw, y - lh / 2);
			layout->show_in_cairo_context (cr);
		} else {
			std::vector<double> dash;
			dash.push_back (3.0);
			dash.push_back (5.0);
			cr->set_dash (dash, 0);
			cr->move_to (m, y);
			cr->line_to (R, y);
			cr->stroke ();
		}
		cr->restore ();
	}

	cr->move_to (m, m + 0.5);
	cr->line_to (R, m + 0.5);
	cr->stroke ();
	cr->move_to (m, B + 0.5);
	cr->line_to (R, B + 0.5);
	cr->stroke ();
}

// Takes the positions from the first route that has an analyser and uses them for all routes,
// which relies on the analysers sharing one warp setting. If no route has one yet, the map stays
// empty and the next expose tries again. Bins a little outside 20 Hz to 20 kHz are kept so that
// the curves run right up to the plot's edges.
void
RTAWindow::build_bin_x ()
{
	for (RTAManager::RTA const& r : RTAManager::instance ()->rta_list ()) {
		if (r.analyzers ().empty ()) {
			continue;
		}
		PerceptualAnalyzer const* a = r.analyzers ().front ();
		_bin_x_row.assign (PerceptualAnalyzer::n_bins, -1.f);
		for (uint32_t i = 0; i < PerceptualAnalyzer::n_bins; ++i) {
			float const f = a->freq_at_bin (i);
			_bin_x[i] = (f >= 15.f && f <= 22000.f) ? freq_to_x (f) + 0.5f : -1.f;
			_bin_x_row[i] = _bin_x[i];
		}
		return;
	}
}

namespace {

/* `c` (0x00RRGGBB) over the pixel at `a` of 256 */
inline void
blend (uint32_t& px, uint32_t c, uint32_t a)
{
	// Red and blue are blended in one multiplication because the empty byte between them takes the
	// carry. With `a` at most 256 the weights add up to 256, so the sum still fits 32 bits.
	// Example: 255 over 0 with a = 90 gives 255 * 90 / 256 = 89.
	uint32_t const rb = ((((c & 0xff00ff) * a) + ((px & 0xff00ff) * (256 - a))) >> 8) & 0xff00ff;
	uint32_t const g = ((((c & 0x00ff00) * a) + ((px & 0x00ff00) * (256 - a))) >> 8) & 0x00ff00;
	px = rb | g;
}

} // namespace

// Writes straight into the surface memory, so the caller must flush the surface first and mark it
// dirty afterwards. Nothing here checks a column or row against the surface except `clip`, which
// therefore has to lie inside it. The points must run from left to right, as each outline run
// starts at the previous point's height.
void
RTAWindow::draw_curve (uint32_t rgba, PixelClip const& clip)
{
	if (_curve.empty () || clip.x1 <= clip.x0 || clip.y1 <= clip.y0) {
		return;
	}
	unsigned char* data = _plot_surface->get_data ();
	int const stride = _plot_surface->get_stride ();
	uint32_t const c = rgba >> 8;
	int const B = _plot_surface->get_height () - _margin;
	uint32_t const area_a = (uint32_t) lrintf (0.35f * 256.f);

	float prev_y = _curve.front ().y;
	for (CurvePoint const& p : _curve) {
		int const col = (int) floorf (p.x);
		float const y = p.y;
		float const top = std::min (prev_y, y) - 0.75f;
		float const bottom = std::max (prev_y, y) + 0.75f;
		// Updated before the column test, so a point left of the clip still gives the first
		// visible column its starting height.
		prev_y = y;
		if (col < clip.x0 || col >= clip.x1) {
			continue;
		}
		/* the area: from below the outline to the bottom of the plot */
		int const area_from = std::max (clip.y0, (int) ceilf (y));
		int const area_to = std::min (clip.y1, B + 1);
		for (int row = area_from; row < area_to; ++row) {
			blend (*((uint32_t*) (data + row * stride) + col), c, area_a);
		}
		/* the outline: each pixel of the run covered by its share of it */
		int const from = std::max (clip.y0, (int) floorf (top));
		int const to = std::min (clip.y1, (int) ceilf (bottom));
		for (int row = from; row < to; ++row) {
			// For a level curve at y = 100 the outline covers 99.25 to 100.75, so rows 99 and 100
			// are each covered by 0.75 and blended with 192 of 256.
			float const cover = std::min (bottom, (float) row + 1.f) - std::max (top, (float) row);
			if (cover > 0.f) {
				blend (*((uint32_t*) (data + row * stride) + col), c, (uint32_t) lrintf (std::min (cover, 1.f) * 256.f));
			}
		}
	}
}

bool
RTAWindow::darea_expose_event (GdkEventExpose* ev)
{
	auto const [W, H, m, PW, PH, R, B] = plot_frame (_darea, _margin);

	if (!_grid_surface) {
		draw_grid ();
	}
	RTAManager* mgr = RTAManager::instance ();
	// The map is empty after a resize, a theme change or a settings change, and before the first
	// analyser exists.
	if (_bin_x.empty () && !mgr->rta_list ().empty ()) {
		build_bin_x ();
	}

	/* drawn off the screen and copied in one go: the curves' many points are
	 * cheaper to fill and stroke in memory than through the window system */
	if (!_plot_surface || _plot_surface->get_width () != W || _plot_surface->get_height () != H) {
		_plot_surface = Cairo::ImageSurface::create (Cairo::FORMAT_RGB24, std::max (1, W), std::max (1, H));
	}
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (_plot_surface);
	// Just the exposed part is painted and later copied; the rest of the surface keeps older
	// pixels until it is exposed itself.
	cr->rectangle (ev->area.x, ev->area.y, ev->area.width, ev->area.height);
	cr->clip ();
	cr->set_source (_grid_surface, 0, 0);
	cr->paint ();

	struct LegendEntry {
		std::string name;
		uint32_t color;
	};
	std::vector<LegendEntry> legend;
	float const span = (float) (_max_dB - _min_dB);

	cr->save ();
	/* the curves: inside the plot and the exposed area */
	PixelClip clip;
	// Starts one column inside the plot. Bins below 20 Hz are clamped into column m, which is not
	// drawn but still sets the height the outline starts from.
	clip.x0 = std::max (m + 1, ev->area.x);
	clip.x1 = std::min (m + PW, ev->area.x + ev->area.width);
	clip.y0 = std::max (m, ev->area.y);
	clip.y1 = std::min (m + PH, ev->area.y + ev->area.height);
	// Cairo must finish its pending drawing before the pixels are written directly, and mark_dirty
	// after the loop tells it that they changed.
	_plot_surface->flush ();
	for (RTAManager::RTA const& r : mgr->rta_list ()) {
		std::vector<PerceptualAnalyzer*> const& an = r.analyzers ();
		if (an.empty () || _bin_x.empty ()) {
			continue;
		}
		std::shared_ptr<Route> route = r.route ();
		uint32_t color;
		// Routes with one of these flags take the theme's text colour; the others use their
		// group's colour if the group shares one, else their own.
		if (route->presentation_info ().flags () & (0x20 | 0x40 | 0x8000)) {
			color = _color_text | 0xff;
		} else if (route->route_group () && route->route_group ()->is_color () && route->route_group ()->has_color ()) {
			color = route->route_group ()->rgba ();
		} else {
			color = route->presentation_info ().color ();
		}
		legend.push_back (LegendEntry { route->name (), color });

		/* bins that fall into the same pixel column are one point, the highest:
		 * what shows is the same, the path far shorter */
		_curve.clear ();
		float col_x = -1, col_y = 0;
		// Runs one round past the last bin. That extra round has no level of its own and just
		// stores the column still being collected.
		for (uint32_t i = 0; i <= PerceptualAnalyzer::n_bins; ++i) {
			float x = -1, y = 0;
			if (i < PerceptualAnalyzer::n_bins) {
				float const bx = i < _bin_x_row.size () ? _bin_x_row[i] : -1.f;
				if (bx < 0) {
					continue;
				}
				float L = -200.f;
				// With several analysers for one route the loudest decides. The start value of
				// -200 is far below the lowest level shown.
				for (PerceptualAnalyzer const* p : an) {
					L = std::max (L, p->power_at_bin (i, 1.f, true));
				}
				x = std::min<float> (std::max<float> (bx, m), R);
				// The lower limit falls on B and the upper one on the top margin: with limits -60
				// and 0 and a plot 300 pixels high, -30 dB is 150 pixels above B. Clamping one
				// pixel outside the plot hides the outline of a level beyond the limits, while one
				// above the maximum still fills its column.
				y = B + PH * (_min_dB - L) / span;
				y = std::min<float> (std::max<float> (y, m - 1), B + 1);
				// Assumes that x does not decrease from bin to bin. The smaller y is the higher
				// level, so min keeps the column's peak.
				if (col_x >= 0 && floorf (x) == floorf (col_x)) {
					col_y = std::min (col_y, y);
					continue;
				}
			}
			if (col_x >= 0) {
				_curve.push_back (CurvePoint { col_x, col_y });
			}
			col_x = x;
			col_y = y;
		}
		if (_curve.empty ()) {
			continue;
		}
		/* The curve holds one point per pixel column, so it is drawn as
		 * columns straight into the plot's pixels: under each point the
		 * translucent area down to the bottom, and the outline as the run
		 * from the previous point's height to this one's, 1.5 pixels thick
		 * with smoothed ends. This is what stroking and filling the path
		 * would show, at a fraction of their cost. */
		draw_curve (color, clip);
	}
	_plot_surface->mark_dirty ();
	cr->restore ();

	if (_hover_range_bar || _range_drag != NoDrag) {
		cr->rectangle (R + m / 2, 0, m / 2, H);
		set_source (cr, _color_text, 0.3);
		cr->fill ();
		// The bar maps the whole 86 dB span to the plot height, independent of the range shown.
		// With limits -60 and 0 the thumb reaches from 20/86 to 80/86 of the height above B.
		double const y1 = rint (B + PH * (_floor_dB - _max_dB) / _range_span_dB) + 0.5;
		double const y2 = rint (B + PH * (_floor_dB - _min_dB) / _range_span_dB) + 0.5;
		Zedor2ezu::rounded_rectangle (cr, R + m / 2.0 + m / 8.0, y1, m / 4.0, y2 - y1, m / 8.0);
		set_source (cr, _color_text, 0.5);
		cr->fill ();
	}

	if (_cursor_x > 0 && _cursor_y > 0) {
		set_source (cr, _color_text, 0.75);
		cr->set_line_width (1.0);
		cr->move_to (_cursor_x + 0.5, m);
		cr->line_to (_cursor_x + 0.5, B);
		cr->stroke ();
		cr->move_to (m, _cursor_y + 0.5);
		cr->line_to (R, _cursor_y + 0.5);
		cr->stroke ();
	}

	if (!legend.empty ()) {
		/* the legend changes only with the routes, their names and colours:
		 * laid out and drawn once for each such change, painted otherwise */
		std::string key = ZELT::string_compose ("%1 %2 %3", W, H, m);
		for (LegendEntry const& e : legend) {
			key += ZELT::string_compose ("\n%1 %2", e.color, e.name);
		}
		// Fonts and the theme's text colour are not part of the key; on_theme_changed drops the
		// surface for those.
		if (!_legend_surface || key != _legend_key) {
			Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (_darea.get_pango_context ());
			layout->set_font_description (UIConfiguration::instance ().get_small_font ());
			layout->set_alignment (Pango::ALIGN_LEFT);
			// The width of this sample text fixes the legend's width, and longer route names are
			// cut with an ellipsis.
			layout->set_text ("8|gGTrackorBusName");
			int tw, th;
			layout->get_pixel_size (tw, th);
			layout->set_ellipsize (Pango::ELLIPSIZE_END);
			layout->set_width (tw * Pango::SCALE);

			double const x0 = R - (tw + 10 + m / 2);
			double const y0 = m - m / 2.0;
			double const lh = (th + 5) * legend.size () + 5;
			/* drawn at the same fraction of a pixel as on the plot */
			_legend_x = (int) floor (x0) - 1;
			_legend_y = (int) floor (y0) - 1;
			// Has an alpha channel, unlike the plot surface, so the grid and curves show through
			// the half-transparent box and around its round corners.
			_legend_surface = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, tw + 13, (int) ceil (lh) + 3);
			Cairo::RefPtr<Cairo::Context> lc = Cairo::Context::create (_legend_surface);
			// Shifts the origin so that the code below can use the plot's coordinates.
			lc->translate (-_legend_x, -_legend_y);
			lc->set_line_width (1.0);
			Zedor2ezu::rounded_rectangle (lc, x0, y0, tw + 10, lh, 10);
			set_source (lc, _color_text, 0.8);
			// The same path is outlined, filled and then used as the clip, so no text can run over
			// the rounded box.
			lc->stroke_preserve ();
			lc->set_source_rgba (0, 0, 0, 0.5);
			lc->fill_preserve ();
			lc->clip ();
			for (size_t k = 0; k < legend.size (); ++k) {
				layout->set_text (legend[k].name);
				lc->move_to (x0 + 5, y0 + 5 + k * (th + 5));
				set_source (lc, legend[k].color, 1.0);
				layout->show_in_cairo_context (lc);
			}
			_legend_surface->flush ();
			_legend_key = key;
		}
		cr->set_source (_legend_surface, _legend_x, _legend_y);
		cr->paint ();
	}
	_plot_surface->flush ();
	Cairo::RefPtr<Cairo::Context> wcr = _darea.get_window ()->create_cairo_context ();
	wcr->rectangle (ev->area.x, ev->area.y, ev->area.width, ev->area.height);
	wcr->clip ();
	wcr->set_source (_plot_surface, 0, 0);
	wcr->paint ();
	return true;
}

/* ---- pointer */

bool
RTAWindow::darea_motion_notify_event (GdkEventMotion* ev)
{
	auto const [W, H, m, PW, PH, R, B] = plot_frame (_darea, _margin);
	double const px = ev->x;
	double const py = ev->y;

	if (_range_drag != NoDrag) {
		// Upward movement raises the level, with the plot height standing for 86 dB: at 860
		// pixels, 50 pixels up add 5 dB. It is measured from the press position, so rounding to
		// whole dB does not add up over many events.
		float const v = _drag_start_dB + _range_span_dB * (_drag_start_y - py) / PH;
		int const old_min = _min_dB;
		int const old_max = _max_dB;
		switch (_range_drag) {
		case DragUpper:
			// The upper limit stays between the lower limit plus 24 dB and 6 dB.
			_max_dB = (int) nearbyintf (std::min (std::max (v, (float) _min_dB + _min_span_dB), _floor_dB + _range_span_dB));
			break;
		case DragLower:
			_min_dB = (int) nearbyintf (std::max (std::min (v, (float) _max_dB - _min_span_dB), _floor_dB));
			break;
		case DragRange: {
			int const dmin = (int) nearbyintf (std::max (std::min (v, (float) _max_dB + 1 - _min_span_dB), _floor_dB)) - _min_dB;
			int const dmax = (int) nearbyintf (std::min (std::max ((float) (_max_dB + dmin), (float) _min_dB + _min_span_dB), _floor_dB + _range_span_dB)) - _max_dB;
			// Both limits move by the same amount, so the span is kept. Taking the smaller step
			// stops the range at the top: from -54 to 6 a wish for 4 more gives dmin = 4 but dmax
			// = 0, and nothing moves. At the bottom dmin is already held at -80.
			int const d = std::min (dmin, dmax);
			_min_dB += d;
			_max_dB += d;
			break;
		}
		default:
			break;
		}
		if (_min_dB != old_min || _max_dB != old_max) {
			_grid_surface.clear ();
			_darea.queue_draw ();
		}
		return true;
	}

	bool changed;
	// The strict comparisons also mean that the plot has a width and height above zero here, which
	// the divisions below need.
	if (px > m && px < R && py > m && py < B) {
		// Inverse of freq_to_x: 200 pixels into a 600 pixel plot is 20 * 1000^(1/3) = 200 Hz.
		float const f = 20.f * powf (1000.f, truncf ((float) (px - m)) / truncf ((float) PW));
		float const L = (B - py) * (_max_dB - _min_dB) / PH + _min_dB;
		char buf[64];
		if (f >= 10000) {
			snprintf (buf, sizeof (buf), "%.1fkHz %+6.1fdB", f / 1000.f, L);
		} else if (f >= 1000) {
			snprintf (buf, sizeof (buf), "%.2fkHz %+6.1fdB", f / 1000.f, L);
		} else {
			snprintf (buf, sizeof (buf), "%.0fHz %+6.1fdB", f, L);
		}
		_pointer_info.set_text (buf);
		changed = (int) px != _cursor_x || (int) py != _cursor_y;
		_cursor_x = (int) px;
		_cursor_y = (int) py;
	} else {
		_pointer_info.set_text ("");
		changed = _cursor_x >= 0 || _cursor_y >= 0;
		_cursor_x = _cursor_y = -1;
	}
	// The whole right margin counts as the bar, at any height.
	bool const hover = px > R;
	// Saves a redraw when neither the crosshair's pixel nor the bar's visibility has changed.
	if (!changed && hover == _hover_range_bar) {
		return true;
	}
	_hover_range_bar = hover;
	_darea.queue_draw ();
	return true;
}

bool
RTAWindow::darea_button_press_event (GdkEventButton* ev)
{
	// Double and triple clicks arrive as further event types and are passed on.
	if (ev->button != 1 || ev->type != GDK_BUTTON_PRESS) {
		return false;
	}
	if (!_hover_range_bar) {
		/* held while the button is down, unless frozen already */
		if (freeze_state () == 0) {
			_freeze_button.set_active_state (Zedor2ezu::ImplicitActive);
			RTAManager::instance ()->set_active (_mapped && freeze_state () == 0);
		}
		return true;
	}
	Gtk::Allocation const a = _darea.get_allocation ();
	int const H = a.get_height ();
	int const m = _margin;
	int const PH = H - 2 * m;
	int const B = H - m;
	float const yT = B - PH * (_max_dB - _floor_dB) / _range_span_dB;
	float const yB = B - PH * (_min_dB - _floor_dB) / _range_span_dB;
	float const c = (yT + yB) / 2.f;
	// The inner 80% of the thumb drags the whole range; its outer tenths, and the space above and
	// below it, drag one limit. With the thumb from B - 800 to B - 200, a press above B - 740
	// takes the upper limit and one below B - 260 the lower.
	float const b = 0.8f * (yB - yT) / 2.f;
	if (ev->y < c - b) {
		_range_drag = DragUpper;
		_drag_start_dB = _max_dB;
	} else if (ev->y > c + b) {
		_range_drag = DragLower;
		_drag_start_dB = _min_dB;
	} else {
		_range_drag = DragRange;
		_drag_start_dB = _min_dB;
	}
	_drag_start_y = ev->y;
	// The grab sends pointer events here while the drag lasts. It has to be paired with a removal,
	// which the button release or end_drag does.
	_darea.add_modal_grab ();
	_darea.queue_draw ();
	return true;
}

bool
RTAWindow::darea_button_release_event (GdkEventButton* ev)
{
	if (ev->button != 1) {
		return false;
	}
	// Ends just the temporary hold; a freeze set with the button stays.
	if (freeze_state () == 2) {
		_freeze_button.set_active_state (Zedor2ezu::Off);
		RTAManager::instance ()->set_active (_mapped && freeze_state () == 0);
	}
	if (_range_drag != NoDrag) {
		_range_drag = NoDrag;
		_darea.remove_modal_grab ();
		// Hides the bar even if the pointer is still over it; the next motion there brings it
		// back.
		_hover_range_bar = false;
		_darea.queue_draw ();
	} else if (_hover_range_bar) {
		_hover_range_bar = false;
		_darea.queue_draw ();
	}
	return true;
}

void
RTAWindow::end_drag ()
{
	// Also reached from darea_grab_notify without a drag, when there is no grab of ours to remove.
	if (_range_drag != NoDrag) {
		_darea.remove_modal_grab ();
	}
	_range_drag = NoDrag;
	_darea.queue_draw ();
}

bool
RTAWindow::darea_grab_broken_event (GdkEventGrabBroken*)
{
	if (_range_drag == NoDrag) {
		return false;
	}
	end_drag ();
	return true;
}

void
RTAWindow::darea_grab_notify (bool was_grabbed)
{
	// GTK passes false when another widget's grab shuts this one out, so the release that would
	// end the drag may not arrive here.
	if (!was_grabbed) {
		end_drag ();
	}
}

bool
RTAWindow::darea_scroll_event (GdkEventScroll* ev)
{
	if (!_hover_range_bar || _range_drag != NoDrag) {
		return true;
	}
	int s;
	if (ev->direction == GDK_SCROLL_UP) {
		s = 1;
	} else if (ev->direction == GDK_SCROLL_DOWN) {
		s = -1;
	} else {
		return true;
	}
	float const top = _floor_dB + _range_span_dB;
	// With the modifier the wheel widens or narrows the range at both ends: from -60 and 0, one
	// step up gives -61 and 1. The lower limit is set first and the upper one is then held at
	// least 24 dB above the new value.
	if (Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::ScrollHorizontalModifier)) {
		_min_dB = (int) nearbyintf (std::max (std::min ((float) _max_dB - _min_span_dB, (float) (_min_dB - s)), _floor_dB));
		_max_dB = (int) nearbyintf (std::min (std::max ((float) (_max_dB + s), (float) _min_dB + _min_span_dB), top));
	} else {
		// Without the modifier the range moves as a whole, limited as in a range drag: -60 and 0
		// become -59 and 1, while -54 and 6 stay put.
		float const v = _min_dB + s;
		int const dmin = (int) nearbyintf (std::max (std::min (v, (float) _max_dB + 1 - _min_span_dB), _floor_dB)) - _min_dB;
		int const dmax = (int) nearbyintf (std::min (std::max ((float) (_max_dB + dmin), (float) _min_dB + _min_span_dB), top)) - _max_dB;
		int const d = std::min (dmin, dmax);
		_min_dB += d;
		_max_dB += d;
	}
	_grid_surface.clear ();
	_darea.queue_draw ();
	return true;
}

bool
RTAWindow::darea_leave_notify_event (GdkEventCrossing*)
{
	// A bar kept up by a running drag remains visible, since the expose handler also checks
	// _range_drag.
	if (_hover_range_bar) {
		_hover_range_bar = false;
		_darea.queue_draw ();
	} else if (_cursor_x >= 0 || _cursor_y >= 0) {
		_darea.queue_draw ();
	}
	_pointer_info.set_text ("");
	_cursor_x = _cursor_y = -1;
	return false;
}

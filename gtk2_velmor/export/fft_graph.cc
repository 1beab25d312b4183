/*
 * Maps transform bins to pixels on a logarithmic axis, renders scales and curves into an image and
 * lays a frequency readout over it at expose time. A size allocation runs update_size, which
 * rebuilds the bin positions and the image and ends in redraw. A new window size replaces the
 * transform and the position table, whose entries stay zero until update_size fills them. The
 * pointer handlers just record the cursor and queue areas; the expose handler draws the text and
 * stores its rectangle for the next invalidation.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "zelt/locks.h"

#include "velmor/session/session.h"
#include "velmor/util/velmor.h"

#include "text/i18n.h"

#include "editing/editor/public_editor.h"
#include "export/analysis_window.h"
#include "export/fft.h"
#include "export/fft_graph.h"
#include "export/fft_result.h"

namespace {

void
grey (Cairo::RefPtr<Cairo::Context> const& cr, double v)
{
	cr->set_source_rgba (v, v, v, 1.0);
}

} // namespace

FFTGraph::FFTGraph (int window_size)
{
	setWindowSize_internal (window_size);
	add_events (Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::LEAVE_NOTIFY_MASK);
}

FFTGraph::~FFTGraph ()
{
	// Size 0 clears the track list, whose results point to this graph, and frees the transform and
	// the position table without making new ones.
	if (_analysis_window) {
		ZELT::Mutex::Lock lm (_analysis_window->track_list_lock ());
		setWindowSize_internal (0);
	} else {
		setWindowSize_internal (0);
	}
	_surface.clear ();
	_layout.clear ();
}

void
FFTGraph::set_analysis_window (AnalysisWindow* w)
{
	_analysis_window = w;
}

void
FFTGraph::setWindowSize (int ws)
{
	if (_analysis_window) {
		ZELT::Mutex::Lock lm (_analysis_window->track_list_lock ());
		setWindowSize_internal (ws);
	} else {
		setWindowSize_internal (ws);
	}
}

// The caller holds the track-list lock when a window is attached; this method takes none itself.
// The list is cleared first because its results were sized for the old transform. Negative sizes
// count as 0, and below 2 both the transform and the table stay null.
void
FFTGraph::setWindowSize_internal (int ws)
{
	if (_analysis_window) {
		_analysis_window->clear_tracklist ();
	}
	ws = std::max (0, ws);
	_window_size = ws;
	_bins = ws / 2;

	_fft.reset ();
	delete[] _bin_x;
	_bin_x = nullptr;

	if (ws < 2) {
		return;
	}

	_fft.reset (new GTKVelmor::FFT ((uint32_t) ws));
	_bin_x = new int[_bins] ();
}

FFTResult*
FFTGraph::prepareResult (Gdk::Color colour, std::string name)
{
	return new FFTResult (this, colour, name);
}

void
FFTGraph::on_size_request (Gtk::Requisition* req)
{
	Gtk::DrawingArea::on_size_request (req);
	req->width = std::max (req->width, 564);
	req->height = std::max (req->height, 446);
	_width = req->width;
	_height = req->height;
}

void
FFTGraph::on_size_allocate (Gtk::Allocation& a)
{
	// The new size has to be stored before update_size, which derives the plot width and the image
	// from it.
	_width = a.get_width ();
	_height = a.get_height ();
	update_size ();
	Gtk::DrawingArea::on_size_allocate (a);
}

bool
FFTGraph::on_button_press_event (GdkEventButton*)
{
	return true;
}

void
FFTGraph::update_size ()
{
	/* Without a session the last rate (48 kHz at first) keeps the axis sensible. */
	VELMOR::Session* s = PublicEditor::instance () ? PublicEditor::instance ()->session () : nullptr;
	if (!s && _analysis_window) {
		s = _analysis_window->session ();
	}
	if (s && s->sample_rate () > 0) {
		_rate = (double) s->sample_rate ();
	}
	// The margins take 41 pixels to the left of the plot and 11 to the right.
	_plot_width = _width - 52;
	if (_bins >= 2) {
		// The axis starts at bin 2, since bins lie rate / (2 * _bins) apart, and spans a factor of
		// _bins / 2. With 4096 bins at 48 kHz it runs from 11.72 Hz to 24 kHz.
		_min_freq = (float) (_rate / _bins);
		_max_freq = (float) (_rate / 2.0);
		_log_range = logf ((float) _bins / 2.f);
		_bin_x[0] = 0;
		for (int i = 1; i < _bins; ++i) {
			// With 4096 bins and a plot 512 pixels wide, bin 2 lands at 0, bin 4 at 46 and bin 8
			// at 93. Bin 1 gets a negative position, which the clip in draw_curves cuts off. Bin 0
			// has no logarithm and is set to 0 above.
			_bin_x[i] = (int) floor (log (i / 2.0) * _plot_width / _log_range);
		}
	}
	if (_width > 0 && _height > 0) {
		_surface = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, _width, _height);
	} else {
		_surface.clear ();
	}
	redraw ();
}

// Paints the background, the frame and the frequency labels, and returns the y at which the plot
// may begin: 12, or more when the labels are taller.
int
FFTGraph::draw_scales (Cairo::RefPtr<Cairo::Context> const& cr)
{
	cr->set_source_rgb (0, 0, 0);
	cr->paint ();

	cr->set_source_rgb (1, 1, 1);
	cr->set_line_width (1.0);
	cr->move_to (3, 12.5);
	cr->line_to (40.5, 12.5);
	cr->line_to (40.5, _height - 11.5);
	cr->line_to (_width - 10.5, _height - 11.5);
	cr->line_to (_width - 10.5, 12.5);
	cr->line_to (_width - 3, 12.5);
	cr->stroke ();

	// Made before the early return below, because draw_curves and the readout use the same layout.
	if (!_layout) {
		_layout = create_pango_layout ("");
	}

	int scale_top = 12;
	if (_bins < 2 || _log_range <= 0.f || _plot_width <= 0) {
		return scale_top;
	}

	// Gives positions in the image, not in the plot, hence the 40 added. With 4096 bins at 48 kHz
	// and a plot width of 512, 1000 Hz lands at 338.
	auto label_x = [this] (float f) { return (int) floor (log (f / _min_freq) * _plot_width / _log_range + 40); };
	auto label_text = [] (float f) {
		char buf[32];
		if (f < 1000.f) {
			snprintf (buf, sizeof (buf), "%.0fHz", f);
		} else if (f < 10000.f) {
			snprintf (buf, sizeof (buf), "%.2fk", f / 1000.f);
		} else {
			snprintf (buf, sizeof (buf), "%.1fk", f / 1000.f);
		}
		return std::string (buf);
	};
	auto draw_label = [&] (int x, int tw, int th) {
		grey (cr, 0.2);
		cr->move_to (x, 12);
		cr->line_to (x, _height - 13);
		cr->stroke ();
		cr->set_source_rgb (1, 1, 1);
		cr->move_to (x - tw / 2.0, 6);
		_layout->show_in_cairo_context (cr);
		scale_top = std::max (scale_top, th + 6);
	};

	int right = 0;
	// Goes up from 1 kHz in third octaves. A label is dropped when its tick falls within the
	// previous label's full width plus 3 pixels; as labels are centred on their ticks, this keeps
	// them apart. The first one that would reach the right edge ends the pass.
	for (int i = 0; i <= 26; ++i) {
		const float f = 1000.f * powf (2.f, i / 3.f);
		if (f <= _min_freq) {
			continue;
		}
		if (f >= _max_freq) {
			break;
		}
		const int x = label_x (f);
		if (x < right) {
			continue;
		}
		int tw, th;
		_layout->set_text (label_text (f));
		_layout->get_pixel_size (tw, th);
		if (x + tw / 2 > _width - 14) {
			break;
		}
		draw_label (x, tw, th);
		right = x + tw + 3;
	}

	int left = _width;
	// Goes down from 1 kHz in the same way. Step 0 is measured to find where the next label may
	// end, but not drawn, as the upward pass has handled it.
	for (int n = 0; n >= -23; --n) {
		const float f = 1000.f * powf (2.f, n / 3.f);
		if (f >= _max_freq) {
			continue;
		}
		if (f <= _min_freq) {
			break;
		}
		const int x = label_x (f);
		if (n != 0 && x > left) {
			continue;
		}
		int tw, th;
		_layout->set_text (label_text (f));
		_layout->get_pixel_size (tw, th);
		if (x - tw / 2 < 42) {
			break;
		}
		if (n != 0) {
			draw_label (x, tw, th);
		}
		left = x - tw - 3;
	}
	return scale_top;
}

void
FFTGraph::redraw ()
{
	_lower_db = _upper_db = 0.f;
	if (!_surface) {
		queue_draw ();
		return;
	}
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (_surface);
	// The scales come first: they cover the old picture and give the top margin that draw_curves
	// shifts its plot by.
	_scale_top = draw_scales (cr);
	if (_analysis_window && _bins >= 2) {
		ZELT::Mutex::Lock lm (_analysis_window->track_list_lock ());
		if (_analysis_window->track_list_ready ()) {
			draw_curves (cr);
		}
	}
	queue_draw ();
}

void
FFTGraph::draw_curves (Cairo::RefPtr<Cairo::Context> const& cr)
{
	Glib::RefPtr<Gtk::ListStore> model = _analysis_window->track_list_model ();
	AnalysisWindow::TrackListColumns const& cols = _analysis_window->track_list_columns ();

	// Picks the plain or the proportional range. Equal limits mean there is nothing to scale, as
	// with a result that got no blocks (0 and 0) or one at -200 dB throughout.
	auto range_of = [this] (FFTResult const* r, float& lo, float& hi) {
		lo = show_proportional ? r->prop_range_min () : r->range_min ();
		hi = show_proportional ? r->prop_range_max () : r->range_max ();
		return lo != hi;
	};
	std::vector<FFTResult const*> shown;
	for (Gtk::TreeModel::Row row : model->children ()) {
		FFTResult const* r = row[cols.graph];
		float lo, hi;
		// The bin count must match, because the curves are indexed together with _bin_x.
		if (row[cols.visible] && r && (int) r->bins () == _bins && range_of (r, lo, hi)) {
			shown.push_back (r);
		}
	}

	float top, bottom;
	if (show_normalized) {
		// These start values are inverted, so with no curve to show top stays below bottom and the
		// method returns early. The fixed range in the other branch still gets its dB axis.
		top = -999.f;
		bottom = 999.f;
		for (FFTResult const* r : shown) {
			float lo, hi;
			range_of (r, lo, hi);
			bottom = std::min (bottom, lo);
			top = std::max (top, hi);
		}
	} else {
		top = 0.f;
		bottom = -108.f;
	}
	bottom = std::max (bottom, -200.f);
	if (top <= bottom) {
		return;
	}
	float upper = top, lower = bottom;
	// A narrow range is widened to 24 dB: curves between -30 and -20 dB are drawn on a scale from
	// -38 to -14.
	if (top - bottom < 24.f) {
		upper = top + 6.f;
		lower = top - 18.f;
	}
	_lower_db = lower;
	_upper_db = upper;

	cr->save ();
	cr->set_line_width (1.5);
	cr->translate (41, _scale_top);
	const double g = _height - _scale_top - 13;
	const double u = _width - 52;
	const double t = g / (upper - lower);
	auto y = [&] (float v) { return g + 1.5 - t * (v - lower); };

	int tw, th;
	_layout->set_text (_("dBFS"));
	_layout->get_pixel_size (tw, th);
	const int dbfs_h = th;
	grey (cr, 0.8);
	cr->move_to (-2 - tw, g - th / 2.0);
	_layout->show_in_cairo_context (cr);

	// Grid lines every 12 dB from -6 down; those that would touch the dBFS caption or the top edge
	// are left out.
	for (int n = -6; n >= -198; n -= 12) {
		char buf[16];
		snprintf (buf, sizeof (buf), "%d", n);
		_layout->set_text (buf);
		_layout->get_pixel_size (tw, th);
		const double ly = (g + 1.5) - rint (t * (n - lower));
		if (ly + 2 + th / 2.0 > (double) (int) (g - dbfs_h) || ly < th / 2.0 + 2) {
			continue;
		}
		grey (cr, 0.8);
		cr->move_to (-2 - tw, ly - th / 2.0);
		_layout->show_in_cairo_context (cr);
		grey (cr, 0.2);
		cr->move_to (0, ly);
		cr->line_to (u, ly);
		cr->stroke ();
	}

	cr->rectangle (1, 1, u, g);
	cr->clip ();
	cr->set_line_cap (Cairo::LINE_CAP_BUTT);
	cr->set_line_join (Cairo::LINE_JOIN_ROUND);

	for (FFTResult const* r : shown) {
		std::vector<float> const& avg = show_proportional ? r->prop_average () : r->average ();
		std::vector<float> const& mx = show_proportional ? r->prop_maximum () : r->maximum ();
		std::vector<float> const& mn = show_proportional ? r->prop_minimum () : r->minimum ();
		const int n = (int) r->bins ();
		auto x = [this] (int i) { return _bin_x[i] + 0.5; };
		Gdk::Color const& c = r->colour ();

		// The band runs rightwards along the maxima and back along the minima. Bins that share a
		// pixel column are merged into one point holding their extreme value, and the accumulator
		// then restarts at the opposite limit. Both loops stop before the last bin, which the
		// results never fill.
		if (show_minmax) {
			cr->move_to (x (0), y (mx[0]));
			float acc = lower;
			for (int i = 1; i <= n - 2; ++i) {
				acc = std::max (acc, mx[i]);
				if (_bin_x[i] != _bin_x[i + 1]) {
					cr->line_to (x (i), y (std::min (acc, upper)));
					acc = lower;
				}
			}
			acc = upper;
			for (int i = n - 2; i >= 0; --i) {
				acc = std::min (acc, mn[i]);
				if (_bin_x[i] != _bin_x[i + 1]) {
					cr->line_to (x (i), y (std::max (acc, lower)));
					acc = upper;
				}
			}
			cr->close_path ();
			cr->set_source_rgba (c.get_red_p (), c.get_green_p (), c.get_blue_p (), 0.3);
			cr->fill ();
		}

		cr->move_to (x (0), y (avg[0]));
		float acc = lower;
		// The line also takes the highest average in each pixel column, so a narrow peak among
		// crowded high bins stays visible.
		for (int i = 0; i <= n - 2; ++i) {
			acc = std::max (acc, avg[i]);
			if (_bin_x[i] != _bin_x[i + 1]) {
				cr->line_to (x (i), y (std::min (std::max (acc, lower), upper)));
				acc = lower;
			}
		}
		cr->set_source_rgba (c.get_red_p (), c.get_green_p (), c.get_blue_p (), 1.0);
		cr->stroke ();
	}
	cr->restore ();
}

bool
FFTGraph::on_expose_event (GdkEventExpose* ev)
{
	Cairo::RefPtr<Cairo::Context> cr = get_window ()->create_cairo_context ();
	cr->rectangle (ev->area.x, ev->area.y, ev->area.width, ev->area.height);
	cr->clip ();
	if (_surface) {
		cr->set_source (_surface, 0, 0);
		cr->paint ();
	}
	if (_cursor_x >= 1 && _cursor_y >= 1 && _layout && _plot_width > 0) {
		// The inverse of the label mapping: x 40 gives _min_freq and x 40 + _plot_width gives
		// _max_freq.
		const float f = _min_freq * expf (_log_range * (_cursor_x - 40) / (float) _plot_width);
		char buf[32];
		if (f >= 10000.f) {
			snprintf (buf, sizeof (buf), "%.1f kHz", f * 0.001f);
		} else if (f >= 1000.f) {
			snprintf (buf, sizeof (buf), "%.2f kHz", f * 0.001f);
		} else {
			snprintf (buf, sizeof (buf), "%.0f Hz", f);
		}
		_layout->set_text (buf);
		int w, h;
		_layout->get_pixel_size (w, h);
		w |= 1;
		h |= 1;
		const int ty = _cursor_y - h - 7;
		_readout_x = _cursor_x - 1 - w / 2.0;
		_readout_y = ty - 1;
		_readout_w = w + 3;
		// The 8 extra pixels cover the box's border and the small triangle pointing at the cursor.
		_readout_h = h + 8;

		cr->set_source_rgba (1, 1, 1, 0.7);
		cr->rectangle (_cursor_x - 1 - w / 2.0, ty - 1, w + 2, h + 2);
		cr->fill ();
		cr->move_to (_cursor_x, _cursor_y - 0.5);
		cr->rel_line_to (-3, -5.5);
		cr->rel_line_to (6, 0);
		cr->close_path ();
		cr->fill ();
		cr->set_source_rgba (0, 0, 0, 1);
		cr->move_to (_cursor_x - w / 2, ty);
		_layout->show_in_cairo_context (cr);
	}
	return true;
}

void
FFTGraph::invalidate_readout ()
{
	if (!get_window ()) {
		return;
	}
	if (get_width () == 0 || get_height () == 0) {
		queue_draw ();
		return;
	}
	// Covers the readout as last drawn, rounded outwards so that no fractional edge is left
	// behind.
	queue_draw_area ((int) floor (_readout_x), (int) floor (_readout_y), (int) ceil (_readout_w) + 1, (int) ceil (_readout_h) + 2);
}

bool
FFTGraph::on_motion_notify_event (GdkEventMotion* ev)
{
	int x = (int) floor (ev->x);
	int y = (int) floor (ev->y);
	// Outside the plot a coordinate becomes -1, which hides the readout; moves that stay outside
	// then compare equal and repaint nothing.
	if (x < 42 || x >= _width - 12) {
		x = -1;
	}
	if (y <= _scale_top || y >= _height - 13) {
		y = -1;
	}
	if (x == _cursor_x && y == _cursor_y) {
		return true;
	}
	_cursor_x = x;
	_cursor_y = y;
	invalidate_readout ();
	if (x >= 1 && y >= 1) {
		const int w = (int) _readout_w;
		const int h = (int) _readout_h;
		if (w == 0 || h == 0) {
			/* no readout drawn yet, so its size is unknown */
			queue_draw ();
		} else {
			// The new text may be wider than the old one, so twice the last width is queued around
			// the cursor.
			queue_draw_area (x - w, y - h - 1, 2 * w, h + 2);
		}
	}
	return true;
}

bool
FFTGraph::on_leave_notify_event (GdkEventCrossing*)
{
	if (_cursor_x == -1 && _cursor_y == -1) {
		return true;
	}
	_cursor_x = _cursor_y = -1;
	invalidate_readout ();
	// Cleared after the old area has been queued; a size of 0 makes the next motion into the plot
	// repaint everything.
	_readout_w = _readout_h = 0;
	return false;
}

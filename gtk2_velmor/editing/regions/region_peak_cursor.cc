/*
 * Measures an audio region's waveform at one sample and shows the result beside an arrow as tall
 * as the region view. Each set () reads one peak per channel, merges them, rewrites the text and
 * moves both items, or hides them when the position lies outside the region. Both items ignore
 * events, so the pointer still reaches what lies under them.
 */
#include <cmath>
#include <cstdio>

#include "velmor/media/audioregion.h"

#include "canvas/arrow.h"
#include "canvas/container.h"
#include "canvas/text.h"

#include "text/i18n.h"
#include "config/ui_config.h"

#include "editing/regions/audio_region_view.h"
#include "editing/regions/region_peak_cursor.h"

using namespace VelmorCanvas;

RegionPeakCursor::RegionPeakCursor (Item* parent)
{
	_canvas_text = new Text (parent);
	_canvas_text->set_outline (true);
	_canvas_text->set_font_description (UIConfiguration::instance ().get_normal_monospace_font ());
	_canvas_text->set_ignore_events (true);
	_canvas_arrow = new Arrow (parent);
	_canvas_arrow->set_show_head (0, true);
	_canvas_arrow->set_show_head (1, true);
	_canvas_arrow->set_ignore_events (true);
	color_handler ();
	UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &RegionPeakCursor::color_handler));
}

void
RegionPeakCursor::color_handler ()
{
	_canvas_text->set_color (UIConfiguration::instance ().color ("gtk_foreground"));
	_canvas_arrow->set_color (UIConfiguration::instance ().color ("gtk_foreground"));
}

void
RegionPeakCursor::set (AudioRegionView* arv, samplepos_t where, samplecnt_t spp)
{
	std::shared_ptr<VELMOR::AudioRegion> ar = arv->audio_region ();
	const samplepos_t offset = where - ar->position_sample ();
	// The end itself still counts as inside: with a length of 1000, offsets 0 to 1000 pass and
	// 1001 hides the readout.
	if (offset < 0 || offset > ar->length_samples ()) {
		hide ();
		return;
	}
	float mx = 0, mn = 0;
	for (uint32_t c = 0; c < ar->n_channels (); ++c) {
		VelmorWaveView::PeakData p;
		p.min = p.max = 0;
		ar->read_peaks (&p, 1, offset, std::max<samplecnt_t> (1, spp), c, (double) std::max<samplecnt_t> (1, spp));
		// The first channel seeds both values. Starting from 0 would be wrong for peaks below
		// zero: maxima of -0.3 and -0.2 have to give -0.2, not 0.
		if (c == 0) {
			mx = p.max;
			mn = p.min;
		} else {
			mx = std::max (mx, p.max);
			mn = std::min (mn, p.min);
		}
	}
	// The sign is dropped, so 0.5 and -0.5 both give about -6.0; near zero the logarithm is
	// replaced by minus infinity.
	auto level = [] (float v) { return std::fabs ((double) v) < 1e-15 ? -INFINITY : 20.f * std::log10 (std::fabs (v)); };
	char buf[128];
	snprintf (buf, sizeof (buf), "%s %+.2f %5.1f %s\n%s %+.2f %5.1f %s\n", _("Max:"), mx, level (mx), _("dBFS"), _("Min:"), mn, level (mn), _("dBFS"));
	_canvas_text->set (buf);

	const Duple w = arv->get_canvas_group ()->item_to_window (Duple (0, 0), true);
	// Whole pixels from the region's left edge: offset 1000 at 256 samples per pixel gives 3. The
	// lower bound of 1 keeps the divisor from being zero.
	const double x = w.x + std::floor (offset / (double) std::max<samplecnt_t> (1, spp));
	_canvas_text->set_position (Duple (x + 3, w.y + 3));
	_canvas_arrow->set_x (x + 0.5);
	_canvas_arrow->set_y0 (w.y);
	_canvas_arrow->set_y1 (w.y + arv->height ());
	// Raising the items is left to the change from hidden to shown, not repeated at each pointer
	// move.
	if (!_canvas_text->visible ()) {
		show ();
	}
}

void
RegionPeakCursor::show ()
{
	_canvas_arrow->show ();
	_canvas_arrow->raise_to_top ();
	_canvas_text->show ();
	_canvas_text->raise_to_top ();
	if (_canvas_text->parent ()) {
		_canvas_text->parent ()->raise_to_top ();
	}
}

void
RegionPeakCursor::hide ()
{
	_canvas_text->hide ();
	_canvas_arrow->hide ();
}

bool
RegionPeakCursor::visible () const
{
	return _canvas_text->visible ();
}

std::string
RegionPeakCursor::text () const
{
	return _canvas_text->text ();
}

/*
 * Draws a region's waveforms as a ghost on another lane, stacked from top to bottom, and lets
 * clicks through to that lane. Waves arrive one at a time through add_wave, and each arrival lays
 * out and colours the whole stack again. An automation lane uses the configured ghost colours; on
 * other lanes the fill comes from the source row's colour.
 */
#include "canvas/container.h"
#include "canvas/rectangle.h"

#include "waveview/wave_view.h"

#include "config/ui_config.h"

#include "editing/automation/automation_time_axis_view.h"
#include "editing/regions/audio_ghost_region.h"
#include "editing/regions/audio_region_view.h"
#include "editing/rows/time_axis_view.h"

using VelmorWaveView::WaveView;

AudioGhostRegion::AudioGhostRegion (AudioRegionView& rv, TimeAxisView& tv, TimeAxisView& source_tv, double initial_pos)
	: GhostRegion (rv, tv.ghost_display (), tv, source_tv, initial_pos)
{
	group->set_name ("ghost region group");
	base_rect->set_name ("ghost region rect");
	base_rect->set_y0 (1);
	/* clicks go through to the lane (a click on an automation row adds a
	 * point there) */
	group->set_ignore_events (true);
	base_rect->set_ignore_events (true);
	set_colors ();
}

bool
AudioGhostRegion::is_automation_ghost () const
{
	return dynamic_cast<AutomationTimeAxisView*> (&trackview) != 0;
}

uint32_t
AudioGhostRegion::source_track_color (uint8_t alpha) const
{
	// The lowest byte is the alpha: a row colour of 0x336699ff with alpha 200 gives 0x336699c8.
	return (source_trackview.color () & 0xffffff00) | alpha;
}

void
AudioGhostRegion::add_wave (WaveView* w)
{
	_waves.push_back (w);
	set_height ();
	set_colors ();
}

void
AudioGhostRegion::drop_waves ()
{
	std::vector<WaveView*> w;
	// The member list is emptied before the first delete, so it never holds a pointer to a deleted
	// wave.
	w.swap (_waves);
	for (WaveView* wave : w) {
		delete wave;
	}
}

void
AudioGhostRegion::set_samples_per_pixel (double spp)
{
	for (WaveView* w : _waves) {
		w->set_samples_per_pixel (spp);
	}
}

void
AudioGhostRegion::set_height ()
{
	GhostRegion::set_height ();
	if (_waves.empty ()) {
		return;
	}
	// The lane is shared out evenly: two waves on a lane 60 high get 30 each, at 0 and 30.
	const double ht = trackview.current_height () / (double) _waves.size ();
	for (size_t n = 0; n < _waves.size (); ++n) {
		_waves[n]->set_height (ht);
		_waves[n]->set_y_position (n * ht);
	}
}

void
AudioGhostRegion::set_colors ()
{
	if (is_automation_ghost ()) {
		GhostRegion::set_colors ();
	} else {
		base_rect->set_fill (false);
	}
	if (_waves.empty ()) {
		return;
	}
	UIConfiguration& ui (UIConfiguration::instance ());
	const uint32_t fill = is_automation_ghost () ? ui.color_mod ("ghost track wave fill", "region alpha") : source_track_color (200);
	for (WaveView* w : _waves) {
		w->set_outline_color (ui.color_mod ("ghost track wave", "region alpha"));
		w->set_fill_color (fill);
		w->set_clip_color (ui.color ("ghost track wave clip"));
		w->set_zero_color (ui.color ("ghost track zero line"));
	}
}

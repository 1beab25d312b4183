#pragma once

/* The shadow of an audio region on its track's automation rows: the
 * region's waveforms, one per channel, drawn behind the automation line so
 * that a fade or a gain ride can be drawn against the material. */

#include <vector>

#include "editing/regions/ghost_region.h"

namespace VelmorWaveView {
class WaveView;
}

class AudioRegionView;

/* Made by its audio region view for each automation row of the track. */
class AudioGhostRegion : public GhostRegion
{
public:
	AudioGhostRegion (AudioRegionView&, TimeAxisView& tv, TimeAxisView& source_tv, double initial_unit_pos);

	void set_samples_per_pixel (double) override;
	void set_height () override;
	void set_colors () override;

	/* the waveform of each channel (made by the region view once the peaks
	 * are ready; the ghost's group owns them) */
	void add_wave (VelmorWaveView::WaveView*);
	/* the waveforms go with the region view's (while it is not realised) */
	void drop_waves ();
	std::vector<VelmorWaveView::WaveView*> const& waves () const { return _waves; }

	bool is_automation_ghost () const;
	/* the region's row colour with the given alpha */
	uint32_t source_track_color (uint8_t alpha) const;

private:
	std::vector<VelmorWaveView::WaveView*> _waves;
};

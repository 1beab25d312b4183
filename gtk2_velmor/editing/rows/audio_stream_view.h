#pragma once

/* The lane of an audio track: audio region views in a container of their
 * own (drawn with the theme's region alpha), and the recording display. */

#include <list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "zelt/signals.h"

#include "editing/rows/stream_view.h"

class AudioRegionView;

namespace VELMOR {
class AudioFileSource;
class AudioRegion;
class Source;
}

/* Made and owned by its audio row; the playlist's region signals reach it
 * in the GUI thread. */
class AudioStreamView : public StreamView
{
public:
	explicit AudioStreamView (RouteTimeAxisView&);
	~AudioStreamView () override;

	VelmorCanvas::Container* region_container () const override { return _region_container; }
	void redisplay_track () override;
	void set_layer_display (LayerDisplay) override;
	/* the region views draw their fades again, shown or hidden as the
	 * session's "show-region-fades" says */
	void show_all_fades ();
	void hide_all_fades ();
	/* the waveforms' vertical zoom for every view of the lane, now and
	 * later; below 1.0 it is refused (-1), else 0 */
	int set_amplitude_above_axis (double);
	double get_amplitude_above_axis () const { return _amplitude_above_axis; }
	/* every view makes its waveforms again (the track's channels changed) */
	void reload_waves ();
	/* The crossfades of every view whose region overlaps `r` hidden, for
	 * what is drawn over them; the views whose start and whose end
	 * crossfade were shown, in the lane's order. */
	std::pair<std::list<AudioRegionView*>, std::list<AudioRegionView*>> hide_xfades_with (std::shared_ptr<VELMOR::AudioRegion> r);

protected:
	RegionView* add_region_view_internal (std::shared_ptr<VELMOR::Region>, bool wait_for_waves, bool recording = false) override;
	RegionView* create_region_view (std::shared_ptr<VELMOR::Region>, bool wait_for_waves, bool recording) override;
	void setup_rec_box () override;
	void update_rec_regions () override;
	void color_handler () override;

	/* the recording regions follow the engine's reports of what it has
	 * written to the track's files (every channel reports before they move) */
	void rec_peak_range_ready (samplepos_t start, samplecnt_t cnt, std::weak_ptr<VELMOR::Source>);
	void update_rec_regions (samplepos_t start, samplecnt_t cnt);

private:
	bool prepare_rec_region ();

	VelmorCanvas::Container* _region_container;
	double _amplitude_above_axis;
	ZELT::ScopedConnection _input_connection;
	/* the track's files that reported new material since the recording
	 * regions last moved */
	std::map<std::shared_ptr<VELMOR::Source>, bool> _peak_ready_sources;
	/* a recording region waits for the files of the pass being recorded */
	bool _rec_region_wanted = false;
};

#pragma once

/* The lane of an audio track: audio region views in a container of their
 * own (drawn with the theme's region alpha), and the recording display. */

#include "editing/stream_view.h"

class AudioRegionView;

class AudioStreamView : public StreamView
{
public:
	explicit AudioStreamView (RouteTimeAxisView&);
	~AudioStreamView () override;

	VelmorCanvas::Container* region_container () const override { return _region_container; }
	void redisplay_track () override;
	void set_layer_display (LayerDisplay) override;

protected:
	RegionView* add_region_view_internal (std::shared_ptr<VELMOR::Region>, bool wait_for_waves, bool recording = false) override;
	RegionView* create_region_view (std::shared_ptr<VELMOR::Region>, bool wait_for_waves, bool recording);
	void setup_rec_box () override;
	void color_handler () override;

private:
	VelmorCanvas::Container* _region_container;
};

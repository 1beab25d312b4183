#pragma once

/* The row of an audio track or bus, with its audio lane. */

#include "editing/rows/route_time_axis_view.h"

class AudioStreamView;

class AudioTimeAxisView : public RouteTimeAxisView
{
public:
	AudioTimeAxisView (PublicEditor&, VELMOR::Session*, VelmorCanvas::Canvas&);
	~AudioTimeAxisView () override;

	void set_route (std::shared_ptr<VELMOR::Route>) override;
	AudioStreamView* audio_view () const;
	void first_idle () override;
};

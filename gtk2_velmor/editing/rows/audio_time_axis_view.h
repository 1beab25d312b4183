#pragma once

/* The row of an audio track or bus, with its audio lane. */

#include "editing/rows/route_time_axis_view.h"

class AudioStreamView;

/* Made by the editor for each audio track or bus the session adds, and kept
 * in the editor's row list. */
class AudioTimeAxisView : public RouteTimeAxisView
{
public:
	AudioTimeAxisView (PublicEditor&, VELMOR::Session*, VelmorCanvas::Canvas&);
	~AudioTimeAxisView () override;

	void set_route (std::shared_ptr<VELMOR::Route>) override;
	AudioStreamView* audio_view () const;
	void first_idle () override;
};

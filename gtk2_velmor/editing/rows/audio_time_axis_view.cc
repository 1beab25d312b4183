#include "velmor/mixer/track.h"

#include "editing/rows/audio_stream_view.h"
#include "editing/rows/audio_time_axis_view.h"
#include "editing/editor/public_editor.h"

AudioTimeAxisView::AudioTimeAxisView (PublicEditor& ed, VELMOR::Session* sess, VelmorCanvas::Canvas& canvas)
	: SessionHandlePtr (sess)
	, RouteTimeAxisView (ed, sess, canvas)
{
}

AudioTimeAxisView::~AudioTimeAxisView ()
{
}

void
AudioTimeAxisView::set_route (std::shared_ptr<VELMOR::Route> rt)
{
	/* the lane first: the route's saved layer display applies to it */
	_route = rt;
	_view = new AudioStreamView (*this);
	RouteTimeAxisView::set_route (rt);
	if (is_track ()) {
		controls_base_unselected_name = "AudioTrackControlsBaseUnselected";
		controls_base_selected_name = "AudioTrackControlsBaseSelected";
	} else {
		controls_base_unselected_name = "AudioBusControlsBaseUnselected";
		controls_base_selected_name = "AudioBusControlsBaseSelected";
	}
	time_axis_frame.set_name (controls_base_unselected_name);
}

AudioStreamView*
AudioTimeAxisView::audio_view () const
{
	return static_cast<AudioStreamView*> (_view);
}

void
AudioTimeAxisView::first_idle ()
{
	RouteTimeAxisView::first_idle ();
}

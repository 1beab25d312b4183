#pragma once

/* The editor as the video timeline sees it: a small interface the editor
 * implements, so that it needs only this header and not the whole timeline. */

#include <string>

#include "velmor/util/types.h"

typedef union _GdkEvent GdkEvent;

namespace VelmorCanvas {
class Container;
class Item;
}

/* What the video timeline asks of the editor (its video ruler and the video
 * monitor actions). */
class VideoTimelineEditor
{
public:
	virtual ~VideoTimelineEditor () {}

	virtual void queue_visual_videotimeline_update () = 0;
	/* The ruler height in timebar rows. */
	virtual int get_videotl_bar_height () const = 0;
	virtual void set_video_timeline_height (int rows, bool force) = 0;
	virtual void set_close_video_sensitive (bool) = 0;
	virtual void toggle_quivara_proc (int) = 0;
	virtual void toggle_quivara_viewoption (int what, int state) = 0;
	virtual void set_quivara_sensitive (bool) = 0;
	virtual void toggle_ruler_video (bool) = 0;
	/* Imports the audio of a video as a track at @p pos; @p lock_to_video
	 * locks its region to the video. */
	virtual void embed_audio_from_video (std::string path, VELMOR::samplepos_t pos, bool lock_to_video) = 0;
	/* While one of these holds the video monitor is not moved along. */
	virtual bool dragging_playhead () const { return false; }
	virtual bool preview_video_drag_active () const { return false; }
	virtual bool locate_request_pending () const { return false; }

	/* The view the thumbnails are laid out for: samples per pixel, the
	 * sample at the left edge and the samples of one page. */
	virtual VELMOR::samplecnt_t get_current_zoom () const { return 1; }
	virtual VELMOR::samplepos_t leftmost_sample () const { return 0; }
	virtual VELMOR::samplecnt_t current_page_samples () const { return 0; }
	/* Events on a thumbnail, with the thumbnails' container as the item. */
	virtual bool canvas_videotl_bar_event (GdkEvent*, VelmorCanvas::Item*) { return false; }
};

#pragma once

/* One thumbnail of the video ruler: a canvas image of fixed size showing one
 * frame of the session's video. It paints a placeholder at once and fetches
 * the frame's pixels ("format=bgra") from the video server in a worker
 * thread of its own, so the GUI never waits for the server.
 *
 * Threads: construct, delete, place and re-target it in the GUI thread. The
 * worker hands its pictures to the image item (which shows them later in
 * the GUI thread) and emits `ImgChanged`; connect that through the GUI
 * event loop. Deleting a thumbnail waits for its worker. */

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include <sigc++/trackable.h>

#include "zelt/signals.h"

#include "canvas/image.h"

#include "velmor/util/types.h"

namespace VelmorCanvas {
class Container;
}

class VideoTimelineEditor;

// Made and deleted by the video timeline, one per thumbnail of the ruler.
class VideoImageFrame : public sigc::trackable
{
public:
	VideoImageFrame (VideoTimelineEditor& editor, VelmorCanvas::Container& parent, int width, int height, std::string const& server_url, std::string const& filename);
	virtual ~VideoImageFrame ();

	/* Places the item at the pixel of @p pos at the editor's zoom, rounded
	 * half away from zero. */
	void set_position (VELMOR::samplepos_t pos);
	/* Places it again at the stored sample position (after a zoom). */
	void reposition () { set_position (sample_position); }
	/* Shows frame @p frame; @p rightend is the pixel column where the video
	 * ends inside the thumbnail (-1: it does not). The same frame and cut
	 * again change nothing. */
	void set_videoframe (int64_t frame, int rightend = -1);

	int64_t get_video_frame_number () const { return video_frame_number; }
	int get_rightend () const { return rightend.load (); }
	VELMOR::samplepos_t get_sample_position () const { return sample_position; }
	double get_unit_position () const { return unit_position; }
	int width () const { return clip_width; }
	int height () const { return clip_height; }
	VelmorCanvas::Image* image () const { return _image; }

	void exposeimg ();

	/* Painting, on a buffer of this thumbnail's size; any thread. */
	void fill_frame (VelmorCanvas::Image::Data&, uint8_t r, uint8_t g, uint8_t b) const;
	void draw_line (VelmorCanvas::Image::Data&) const;
	void draw_x (VelmorCanvas::Image::Data&) const;
	void cut_rightend (VelmorCanvas::Image::Data&) const;

	/* Starts fetching @p frame, or queues it while a fetch runs (only the
	 * newest queued frame is kept). GUI thread. */
	void http_get (int64_t frame);

	/* After every new picture; emitted by the worker too. */
	ZELT::Signal<void ()> ImgChanged;

	/* The pause after each new picture before a queued frame is fetched. */
	static constexpr int redraw_pause_ms = 40;
	/* The wait between two answers "busy" (503) of the server, and how often
	 * the server is asked at most for one frame. */
	static constexpr int busy_retry_ms = 5;
	static constexpr int max_fetches = 1000;

	static constexpr uint32_t fetching_colour = 0xFF000000;
	static constexpr uint32_t failed_colour = 0xFF800000;
	static constexpr uint32_t cross_colour = 0xFFC0C0C0;
	static constexpr uint32_t edge_colour = 0xFFFFFFFF;

private:
	VideoTimelineEditor& editor;
	VelmorCanvas::Container& _parent;
	VelmorCanvas::Image* _image;

	const int clip_width;
	const int clip_height;
	const std::string video_server_url;
	const std::string video_filename;

	double unit_position;
	VELMOR::samplepos_t sample_position;
	int64_t video_frame_number;
	/* written in the GUI thread, read by the worker */
	std::atomic<int> rightend;

	/* guarded by queue_lock, as is the claim below */
	std::mutex queue_lock;
	int64_t req_video_frame_number;
	int64_t want_video_frame_number;
	bool queued_request;

	/* Taken in the GUI thread when a fetch starts, given back by the worker
	 * when it has nothing more to do. Taken and given back under queue_lock,
	 * so that a frame asked for while the worker ends is never lost. */
	std::atomic<bool> in_flight;
	/* set by the destructor: the worker stops retrying and draws no more */
	std::atomic<bool> dying;

	std::thread worker;
	bool thread_active;

	void run_worker ();
	/* Fetches the requested frame; null (with a message) on failure. */
	char* fetch (int64_t frame);
	/* Shows @p answer (owned; null for a failure) unless a newer frame is
	 * queued. True when the caller is to fetch the queued frame next; false
	 * when the claim was given back. */
	bool http_download_done (char* answer);
	void paint_placeholder (uint8_t r, uint8_t g, uint8_t b);
};

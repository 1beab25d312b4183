/*
 * Paints one thumbnail and fills it with a picture that a worker thread gets from the video
 * server. A new frame first paints a placeholder; then http_get either claims in_flight and starts
 * the worker, or leaves the frame queued for the one that runs. The worker loops between fetch and
 * http_download_done, which shows or drops the answer and decides whether another round follows.
 * Both threads meet in the request fields under queue_lock, and the claim is given back under that
 * same lock.
 */
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include <sigc++/bind.h>

#include "canvas/container.h"

#include "network/http_get.h"

#include "video/video_image_frame.h"
#include "video/video_timeline.h"

namespace {

/* the release function of a buffer that holds the server's answer */
void
release_answer (uint8_t* d)
{
	free (d);
}

inline uint32_t*
row_of (VelmorCanvas::Image::Data& d, int y)
{
	// The stride counts bytes, so the row is found on the byte pointer before the cast; size_t
	// keeps the product from overflowing an int.
	return reinterpret_cast<uint32_t*> (d.data + (size_t) y * (size_t) d.stride);
}

} // namespace

// Frame number -1 stands for no frame yet, so the first set_videoframe is not taken for a repeat,
// even for frame 0.
VideoImageFrame::VideoImageFrame (VideoTimelineEditor& ed, VelmorCanvas::Container& parent, int w, int h, std::string const& url, std::string const& file)
	: editor (ed)
	, _parent (parent)
	, _image (nullptr)
	, clip_width (w)
	, clip_height (h)
	, video_server_url (url)
	, video_filename (file)
	, unit_position (0)
	, sample_position (0)
	, video_frame_number (-1)
	, rightend (-1)
	, req_video_frame_number (0)
	, want_video_frame_number (0)
	, queued_request (false)
	, in_flight (false)
	, dying (false)
	, thread_active (false)
{
	_image = new VelmorCanvas::Image (&parent, Cairo::FORMAT_ARGB32, clip_width, clip_height);

	std::shared_ptr<VelmorCanvas::Image::Data> d = _image->get_image (true);
	fill_frame (*d, 0, 0, 0);
	draw_line (*d);
	draw_x (*d);
	_image->put_image (d);

	// The handler is given the parent container as the item, not this image.
	_image->Event.connect (sigc::bind (sigc::mem_fun (editor, &VideoTimelineEditor::canvas_videotl_bar_event), static_cast<VelmorCanvas::Item*> (&_parent)));
}

VideoImageFrame::~VideoImageFrame ()
{
	{
		// The flag is set under the lock, but the join below must happen outside it: the worker
		// takes queue_lock to finish and would otherwise never end.
		std::lock_guard<std::mutex> lm (queue_lock);
		dying = true;
		queued_request = false;
	}
	if (thread_active) {
		worker.join ();
		thread_active = false;
	}
	// Deleted only after the join, since the worker may still be putting a picture into the image.
	delete _image;
	_image = nullptr;
}

void
VideoImageFrame::set_position (VELMOR::samplepos_t pos)
{
	VELMOR::samplecnt_t spp = editor.get_current_zoom ();
	if (spp <= 0) {
		spp = 1;
	}
	/* std::round takes halves away from zero: 150 at 100 per pixel is 2, -150 is -2 */
	const double x = std::round ((double) pos / (double) spp);
	// The item is moved by a difference, so unit_position must hold the place reached so far:
	// going from pixel 2 to pixel 5 moves it by 3.
	_image->move (VelmorCanvas::Duple (x - unit_position, 0));
	unit_position = x;
	sample_position = pos;
}

void
VideoImageFrame::set_videoframe (int64_t frame, int cut)
{
	if (frame == video_frame_number && cut == rightend.load ()) {
		return;
	}
	video_frame_number = frame;
	// Stored before painting, because cut_rightend reads it for the placeholder as well as for the
	// worker's picture.
	rightend = cut;

	/* black with the cross until the server's picture arrives */
	paint_placeholder (0, 0, 0);

	exposeimg ();
	http_get (frame);
}

void
VideoImageFrame::exposeimg ()
{
	ImgChanged ();
}

void
VideoImageFrame::fill_frame (VelmorCanvas::Image::Data& d, uint8_t r, uint8_t g, uint8_t b) const
{
	if (!d.data) {
		return;
	}
	// Opaque alpha on top, then red, green and blue: (128, 0, 0) gives 0xFF800000.
	const uint32_t c = 0xFF000000u | ((uint32_t) r << 16) | ((uint32_t) g << 8) | (uint32_t) b;
	for (int y = 0; y < d.height; ++y) {
		uint32_t* row = row_of (d, y);
		for (int x = 0; x < d.width; ++x) {
			row[x] = c;
		}
	}
}

void
VideoImageFrame::draw_line (VelmorCanvas::Image::Data& d) const
{
	if (!d.data || d.width < 1) {
		return;
	}
	for (int y = 0; y < d.height; ++y) {
		row_of (d, y)[0] = edge_colour;
	}
}

void
VideoImageFrame::draw_x (VelmorCanvas::Image::Data& d) const
{
	if (!d.data || d.width < 1) {
		return;
	}
	for (int x = 0; x < d.width; ++x) {
		// Scales the column to a row, in 64 bits so the product cannot overflow. At 100 by 50,
		// column 10 falls on row 5, and the mirrored stroke marks column 89 of that row.
		const int y = (int) ((int64_t) x * d.height / d.width);
		if (y >= d.height) {
			continue;
		}
		uint32_t* row = row_of (d, y);
		row[x] = cross_colour;
		row[d.width - 1 - x] = cross_colour;
	}
}

void
VideoImageFrame::cut_rightend (VelmorCanvas::Image::Data& d) const
{
	// Read once, so that the whole buffer is cut at one column even if the GUI thread sets another
	// meanwhile. With width 80 and cut 60, column 60 gets the line and columns 61 to 79 become
	// fully transparent.
	const int cut = rightend.load ();
	if (!d.data || cut < 0 || cut >= d.width) {
		return;
	}
	for (int y = 0; y < d.height; ++y) {
		uint32_t* row = row_of (d, y);
		row[cut] = cross_colour;
		for (int x = cut + 1; x < d.width; ++x) {
			row[x] = 0;
		}
	}
}

void
VideoImageFrame::http_get (int64_t frame)
{
	{
		std::lock_guard<std::mutex> lm (queue_lock);
		if (in_flight.load ()) {
			/* a fetch runs: it takes this frame when it is done; a frame
			 * queued before is dropped */
			queued_request = true;
			// Overwrites an earlier wish: if 11 and then 12 are asked for while 10 is being
			// fetched, only 12 follows.
			want_video_frame_number = frame;
			return;
		}
		in_flight = true;
	}

	// A std::thread that is still joinable must not be assigned to, as that ends the program; so
	// the finished worker is joined first.
	if (thread_active) {
		/* it gave the claim back: it has ended or is about to */
		worker.join ();
		thread_active = false;
	}

	{
		std::lock_guard<std::mutex> lm (queue_lock);
		queued_request = false;
		// Set before the thread starts, because the worker reads its first frame from here.
		req_video_frame_number = frame;
	}

	try {
		worker = std::thread ([this] () { run_worker (); });
		thread_active = true;
	} catch (std::system_error const& e) {
		thread_active = false;
		printf ("thread creation failed. %i\n", e.code ().value ());
		fflush (stdout);
		// Runs in the calling thread here: it paints the failure colour and gives the claim back,
		// so a later request can try again.
		http_download_done (nullptr);
	}
}

char*
VideoImageFrame::fetch (int64_t frame)
{
	char url[2048];
	snprintf (url, sizeof (url), "%s?frame=%li&w=%d&h=%d&file=%s&format=bgra", video_server_url.c_str (), (long) frame, clip_width, clip_height, video_filename.c_str ());

	int status = 0;
	size_t length = 0;
	char* answer = nullptr;
	// Only a 503 is repeated. The waits add up to at most 1000 times 5 ms, or 5 seconds, besides
	// the time of the requests themselves.
	for (int n = 0; n < max_fetches; ++n) {
		status = 0;
		answer = VelmorCurl::http_get (url, &status, &length, false);
		if (status != 503) {
			break;
		}
		/* the server is still decoding: ask again in a moment */
		free (answer);
		answer = nullptr;
		usleep (busy_retry_ms * 1000);
		// Leaves with a null answer, so the destructor's join does not have to sit through the
		// remaining retries.
		if (dying) {
			break;
		}
	}

	if (!answer || status != 200) {
		free (answer);
		printf ("no-video frame: video-server returned http-status: %d\n", status);
		fflush (stdout);
		return nullptr;
	}

	/* the pixels are used in place: never read past what arrived */
	const size_t expected = (size_t) clip_width * (size_t) clip_height * 4;
	// An 80 by 60 thumbnail needs exactly 19200 bytes; a longer answer is refused just like a
	// shorter one.
	if (length != expected) {
		free (answer);
		printf ("no-video frame: video-server returned %zu bytes, not %zu\n", length, expected);
		fflush (stdout);
		return nullptr;
	}
	return answer;
}

void
VideoImageFrame::run_worker ()
{
	for (;;) {
		int64_t frame;
		{
			std::lock_guard<std::mutex> lm (queue_lock);
			frame = req_video_frame_number;
		}
		char* answer = fetch (frame);
		if (!http_download_done (answer)) {
			return;
		}
	}
}

void
VideoImageFrame::paint_placeholder (uint8_t r, uint8_t g, uint8_t b)
{
	// The fill comes first as it covers everything, and the cut last so that it also clears the
	// cross beyond the video's end.
	std::shared_ptr<VelmorCanvas::Image::Data> d = _image->get_image (true);
	fill_frame (*d, r, g, b);
	draw_x (*d);
	draw_line (*d);
	cut_rightend (*d);
	_image->put_image (d);
}

bool
VideoImageFrame::http_download_done (char* answer)
{
	bool stale;
	{
		std::lock_guard<std::mutex> lm (queue_lock);
		stale = queued_request;
		if (dying) {
			/* the thumbnail is being deleted: nothing more is shown */
			free (answer);
			in_flight = false;
			return false;
		}
	}

	if (stale) {
		/* a newer frame is wanted: this answer is not shown */
		free (answer);
	} else {
		if (answer) {
			std::shared_ptr<VelmorCanvas::Image::Data> d = _image->get_image (false);
			// The buffer now owns the answer and releases it through release_answer, so it is not
			// freed here.
			d->data = reinterpret_cast<uint8_t*> (answer);
			d->destroy = release_answer;
			draw_line (*d);
			cut_rightend (*d);
			_image->put_image (d);
		} else {
			paint_placeholder (128, 0, 0);
		}
		exposeimg ();

		usleep (redraw_pause_ms * 1000);

		std::lock_guard<std::mutex> lm (queue_lock);
		// The queue is looked at again after the pause, as a frame may have been asked for
		// meanwhile.
		if (!queued_request || dying) {
			in_flight = false;
			return false;
		}
	}

	std::lock_guard<std::mutex> lm (queue_lock);
	// The lock was released in between, so the destructor may have begun and emptied the queue.
	if (dying) {
		in_flight = false;
		return false;
	}
	queued_request = false;
	req_video_frame_number = want_video_frame_number;
	return true;
}

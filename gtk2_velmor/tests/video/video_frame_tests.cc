/* The video ruler's thumbnails: one thumbnail against a small frame server
 * written here (a socket thread answering frame requests with BGRA pixels
 * whose colour tells the frame number, or with 503, errors and short
 * answers on demand), drawn into an image canvas; and the video timeline
 * laying thumbnails out for a session's video at two zoom levels. */

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "canvas/canvas.h"
#include "canvas/container.h"

#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"

#include "video/video_image_frame.h"
#include "video/video_timeline.h"
#include "quiet_editor.h"

#include "../common/program_fixture.h"
#include "../common/test_support.h"

using std::string;

namespace {

/* The colour (as the canvas reports it, 0xAARRGGBB) of frame @p n in the
 * answers of the server below: blue and green carry the number. */
uint32_t
frame_colour (int64_t n)
{
	return 0xFF400000u | (uint32_t) ((n >> 8) & 0xff) << 8 | (uint32_t) (n & 0xff);
}

const uint32_t background = 0xFFFF00FF; /* what shows through transparent pixels */
const uint32_t black = VideoImageFrame::fetching_colour;
const uint32_t dark_red = VideoImageFrame::failed_colour;
const uint32_t grey = VideoImageFrame::cross_colour;
const uint32_t white = VideoImageFrame::edge_colour;

/* Answers "status", "info/?file=..&format=csv" (a video of `video_frames`
 * frames at 25 fps, aspect 5:4) and frame requests
 * "?frame=..&w=..&h=..&file=..&format=bgra". */
class FrameServer
{
public:
	FrameServer ()
	{
		fd = socket (AF_INET, SOCK_STREAM, 0);
		int one = 1;
		setsockopt (fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof (one));
		port = test_support::bind_loopback (fd);
		listen (fd, 64);
		thread = std::thread ([this] { serve (); });
	}
	~FrameServer ()
	{
		{
			std::lock_guard<std::mutex> lm (lock);
			stop = true;
			held = false;
		}
		cond.notify_all ();
		shutdown (fd, SHUT_RDWR);
		close (fd);
		thread.join ();
	}

	string url () const { return "http://127.0.0.1:" + std::to_string (port) + "/"; }

	/* the next @p n frame requests are answered 503 (always with -1) */
	void set_busy (int n)
	{
		std::lock_guard<std::mutex> lm (lock);
		busy = n;
	}
	/* frame requests wait (after being noted) while held */
	void set_held (bool yn)
	{
		{
			std::lock_guard<std::mutex> lm (lock);
			held = yn;
		}
		cond.notify_all ();
	}
	void set_status (int s)
	{
		std::lock_guard<std::mutex> lm (lock);
		status = s;
	}
	/* frame answers one pixel short */
	void set_short (bool yn)
	{
		std::lock_guard<std::mutex> lm (lock);
		short_answers = yn;
	}

	/* every frame request so far, in order (503s included) */
	std::vector<int64_t> requests () const
	{
		std::lock_guard<std::mutex> lm (lock);
		return frames;
	}
	size_t count_of (int64_t n) const
	{
		auto r = requests ();
		return (size_t) std::count (r.begin (), r.end (), n);
	}
	string last_query () const
	{
		std::lock_guard<std::mutex> lm (lock);
		return query;
	}
	void forget ()
	{
		std::lock_guard<std::mutex> lm (lock);
		frames.clear ();
	}

	int64_t video_frames = 250;

private:
	int fd;
	int port;
	std::thread thread;
	mutable std::mutex lock;
	std::condition_variable cond;
	bool stop = false;
	bool held = false;
	int busy = 0;
	int status = 200;
	bool short_answers = false;
	std::vector<int64_t> frames;
	string query;

	static void send_all (int c, string const& s)
	{
		size_t off = 0;
		while (off < s.size ()) {
			ssize_t n = ::send (c, s.data () + off, s.size () - off, MSG_NOSIGNAL);
			if (n <= 0) {
				return;
			}
			off += (size_t) n;
		}
	}

	static void reply (int c, int code, string const& body)
	{
		const char* what = code == 200 ? "OK" : (code == 503 ? "Service Unavailable" : "Not Found");
		send_all (c, "HTTP/1.1 " + std::to_string (code) + " " + what + "\r\nContent-Length: " + std::to_string (body.size ()) + "\r\nConnection: close\r\n\r\n" + body);
	}

	static long arg (string const& q, string const& key)
	{
		const string::size_type p = q.find (key + "=");
		return p == string::npos ? -1 : atol (q.c_str () + p + key.size () + 1);
	}

	void serve ()
	{
		for (;;) {
			const int c = accept (fd, nullptr, nullptr);
			if (c < 0) {
				std::lock_guard<std::mutex> lm (lock);
				if (stop) {
					return;
				}
				continue;
			}
			handle (c);
			close (c);
		}
	}

	void handle (int c)
	{
		string req;
		char buf[4096];
		while (req.find ("\r\n\r\n") == string::npos) {
			const ssize_t n = recv (c, buf, sizeof (buf), 0);
			if (n <= 0) {
				return;
			}
			req.append (buf, (size_t) n);
		}
		const string path = req.substr (4, req.find (' ', 4) - 4);
		if (path == "/status") {
			reply (c, 200, "status: ok, online.");
			return;
		}
		if (path.compare (0, 6, "/info/") == 0) {
			reply (c, 200, "1,clip.mov,0,1.25,25.000," + std::to_string (video_frames) + "\n");
			return;
		}
		if (path.find ("format=bgra") == string::npos) {
			reply (c, 404, "no");
			return;
		}

		const long frame = arg (path, "frame");
		const long w = arg (path, "w");
		const long h = arg (path, "h");
		std::unique_lock<std::mutex> lm (lock);
		frames.push_back (frame);
		query = path;
		cond.wait (lm, [this] { return !held || stop; });
		if (busy != 0) {
			if (busy > 0) {
				--busy;
			}
			lm.unlock ();
			reply (c, 503, "busy");
			return;
		}
		const int code = status;
		const bool cut_short = short_answers;
		lm.unlock ();
		if (code != 200) {
			reply (c, code, "no such frame");
			return;
		}
		/* B, G, R, A */
		string px (4, '\0');
		px[0] = (char) (frame & 0xff);
		px[1] = (char) ((frame >> 8) & 0xff);
		px[2] = (char) 0x40;
		px[3] = (char) 0xff;
		string body;
		body.reserve ((size_t) (w * h * 4));
		for (long i = 0; i < w * h; ++i) {
			body += px;
		}
		if (cut_short) {
			body.resize (body.size () - 4);
		}
		reply (c, 200, body);
	}
};

/* An editor with a view that the tests set; it notes in which thread the
 * video ruler was asked to redraw. */
struct ViewEditor : public video_test::QuietEditor {
	void queue_visual_videotimeline_update () override
	{
		++redraws;
		if (std::this_thread::get_id () != gui_thread) {
			++redraws_off_gui;
		}
	}

	VELMOR::samplecnt_t get_current_zoom () const override { return spp; }
	VELMOR::samplepos_t leftmost_sample () const override { return leftmost; }
	VELMOR::samplecnt_t current_page_samples () const override { return page; }
	bool canvas_videotl_bar_event (GdkEvent*, VelmorCanvas::Item* i) override
	{
		event_item = i;
		return true;
	}

	VELMOR::samplecnt_t spp = 100;
	VELMOR::samplepos_t leftmost = 0;
	VELMOR::samplecnt_t page = 0;
	std::atomic<int> redraws { 0 };
	std::atomic<int> redraws_off_gui { 0 };
	VelmorCanvas::Item* event_item = nullptr;
	std::thread::id gui_thread = std::this_thread::get_id ();
};

string tmpdir;
VELMOR_UI* app = nullptr;
VELMOR::Session* session = nullptr;

using program_fixture::wait_for;

class VideoFrames : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::start_with_session ("praxel-video-frames", "praxel-video-frames-test", tmpdir, app, session));
	}
	static void TearDownTestSuite ()
	{
		program_fixture::stop_and_remove_home (tmpdir);
	}

protected:
	VideoFrames () : canvas (400, 100)
	{
		canvas.set_background_color (0xff00ffff);
		group = new VelmorCanvas::Container (canvas.root ());
	}

	/* a thumbnail of 80 x 60 at the canvas's left edge that counts its
	 * pictures */
	std::unique_ptr<VideoImageFrame> make_frame (string const& url)
	{
		std::unique_ptr<VideoImageFrame> f (new VideoImageFrame (editor, *group, 80, 60, url, "clip.mov"));
		f->ImgChanged.connect_same_thread (connections, [this] () { ++pictures; });
		return f;
	}

	/* what the canvas shows now */
	uint32_t pixel (int x, int y)
	{
		test_support::drain_events ();
		canvas.render_all ();
		return canvas.pixel (x, y);
	}

	/* waits until @p n pictures were made and the last one is shown */
	bool wait_pictures (int n)
	{
		const bool ok = wait_for ([this, n] { return pictures.load () >= n; }, 60000);
		test_support::drain_events ();
		return ok;
	}

	FrameServer server;
	ViewEditor editor;
	VelmorCanvas::ImageCanvas canvas;
	VelmorCanvas::Container* group;
	std::atomic<int> pictures { 0 };
	ZELT::ScopedConnectionList connections;
};

} // namespace

TEST_F (VideoFrames, ANewThumbnailShowsThePlaceholderAndFetchesNothing)
{
	auto f = make_frame (server.url ());
	EXPECT_EQ (-1, f->get_video_frame_number ());
	EXPECT_EQ (-1, f->get_rightend ());
	EXPECT_EQ (white, pixel (0, 10)) << "the left edge";
	EXPECT_EQ (black, pixel (40, 10));
	EXPECT_EQ (black, pixel (70, 5));
	/* the cross: (x, x * 60 / 80) and its mirror */
	for (int x : { 1, 20, 41, 79 }) {
		const int y = x * 60 / 80;
		EXPECT_EQ (grey, pixel (x, y)) << x;
		EXPECT_EQ (grey, pixel (79 - x, y)) << x;
	}
	EXPECT_EQ (background, pixel (80, 10)) << "80 pixels wide";
	EXPECT_EQ (background, pixel (10, 60)) << "60 pixels high";
	EXPECT_TRUE (server.requests ().empty ());

	/* events on it go to the editor with the thumbnails' container */
	GdkEvent ev {};
	ev.type = GDK_BUTTON_PRESS;
	EXPECT_TRUE (f->image ()->Event (&ev));
	EXPECT_EQ (group, editor.event_item);
}

TEST_F (VideoFrames, AFrameIsFetchedOnceAndShownInPlaceOfThePlaceholder)
{
	auto f = make_frame (server.url ());
	f->set_videoframe (7, -1);
	EXPECT_EQ (7, f->get_video_frame_number ());
	ASSERT_TRUE (wait_pictures (2));
	EXPECT_EQ (frame_colour (7), pixel (40, 30));
	EXPECT_EQ (frame_colour (7), pixel (79, 0));
	EXPECT_EQ (white, pixel (0, 30));
	EXPECT_EQ ("/?frame=7&w=80&h=60&file=clip.mov&format=bgra", server.last_query ());

	/* the same frame and cut again: nothing; the next frame is the one
	 * fetched after it */
	f->set_videoframe (7, -1);
	EXPECT_EQ (2, pictures.load ());
	f->set_videoframe (300, -1);
	ASSERT_TRUE (wait_pictures (4));
	EXPECT_EQ (frame_colour (300), pixel (40, 30));
	EXPECT_EQ ((std::vector<int64_t> { 7, 300 }), server.requests ());
}

TEST_F (VideoFrames, OnlyTheNewestFrameAskedForDuringAFetchIsFetchedAndTheStaleAnswerIsDropped)
{
	auto f = make_frame (server.url ());
	server.set_held (true);
	f->set_videoframe (1, -1);
	ASSERT_TRUE (wait_for ([this] { return server.requests ().size () == 1; }, 60000));
	f->set_videoframe (2, -1);
	f->set_videoframe (3, -1);
	f->set_videoframe (4, -1);
	EXPECT_EQ (4, pictures.load ()) << "each shows its placeholder at once";
	EXPECT_EQ (black, pixel (40, 10));
	server.set_held (false);

	/* the answer for 1 makes no picture: five pictures, the last frame 4 */
	ASSERT_TRUE (wait_pictures (5));
	EXPECT_EQ (frame_colour (4), pixel (40, 30));
	f->set_videoframe (5, -1);
	ASSERT_TRUE (wait_pictures (7));
	EXPECT_EQ (frame_colour (5), pixel (40, 30));
	EXPECT_EQ (7, pictures.load ()) << "no picture of frame 1 came in between";
	EXPECT_EQ ((std::vector<int64_t> { 1, 4, 5 }), server.requests ());
}

TEST_F (VideoFrames, ABusyServerIsAskedAgainUntilItAnswers)
{
	auto f = make_frame (server.url ());
	server.set_busy (25);
	f->set_videoframe (9, -1);
	ASSERT_TRUE (wait_pictures (2));
	EXPECT_EQ (frame_colour (9), pixel (40, 30));
	EXPECT_EQ (26u, server.count_of (9));
	EXPECT_EQ (26u, server.requests ().size ());
}

TEST_F (VideoFrames, AServerBusyForLongerThanTheRetriesGivesTheFailurePicture)
{
	auto f = make_frame (server.url ());
	server.set_busy (-1);
	testing::internal::CaptureStdout ();
	f->set_videoframe (3, -1);
	const bool done = wait_pictures (2);
	const string out = testing::internal::GetCapturedStdout ();
	ASSERT_TRUE (done);
	EXPECT_EQ ((size_t) VideoImageFrame::max_fetches, server.count_of (3));
	EXPECT_NE (string::npos, out.find ("no-video frame: video-server returned http-status: 503\n")) << out;
	EXPECT_EQ (dark_red, pixel (40, 10));
	EXPECT_EQ (grey, pixel (40, 30));
	EXPECT_EQ (white, pixel (0, 10));
}

TEST_F (VideoFrames, FailedAndShortAnswersGiveTheFailurePicture)
{
	struct {
		const char* what;
		int status;
		bool short_answer;
		bool reachable;
		const char* message;
	} const cases[] = {
		{ "not found", 404, false, true, "http-status: 404\n" },
		{ "server error", 500, false, true, "http-status: 500\n" },
		{ "one pixel short", 200, true, true, "returned 19196 bytes, not 19200" },
		{ "no server", 200, false, false, "http-status: 0\n" },
	};
	for (auto const& c : cases) {
		pictures = 0;
		server.set_status (c.status);
		server.set_short (c.short_answer);
		string url = server.url ();
		const test_support::ReservedPort nobody;
		if (!c.reachable) {
			url = nobody.url ();
		}
		auto f = make_frame (url);
		testing::internal::CaptureStdout ();
		f->set_videoframe (12, -1);
		const bool done = wait_pictures (2);
		const string out = testing::internal::GetCapturedStdout ();
		ASSERT_TRUE (done) << c.what;
		EXPECT_NE (string::npos, out.find (c.message)) << c.what << ": " << out;
		EXPECT_EQ (dark_red, pixel (40, 10)) << c.what;
		EXPECT_EQ (grey, pixel (40, 30)) << c.what;
		EXPECT_EQ (white, pixel (0, 10)) << c.what;
		f.reset ();
	}

	/* the next frame is tried again, and shown */
	server.set_status (200);
	server.set_short (false);
	pictures = 0;
	auto f = make_frame (server.url ());
	f->set_videoframe (12, -1);
	ASSERT_TRUE (wait_pictures (2));
	EXPECT_EQ (frame_colour (12), pixel (40, 10));
}

TEST_F (VideoFrames, TheRightEndCutOfThePlaceholderAndOfTheFrame)
{
	struct {
		int cut;
		int grey_at; /* -1: no cut drawn */
	} const cases[] = {
		{ 0, 0 }, { 30, 30 }, { 79, 79 }, { -1, -1 }, { 80, -1 }, { 200, -1 },
	};
	int frame = 20;
	for (auto const& c : cases) {
		pictures = 0;
		server.set_held (true);
		auto f = make_frame (server.url ());
		f->set_videoframe (++frame, c.cut);
		EXPECT_EQ (c.cut, f->get_rightend ());
		/* the placeholder, then the frame, are cut alike */
		for (bool fetched : { false, true }) {
			if (fetched) {
				server.set_held (false);
				ASSERT_TRUE (wait_pictures (2)) << c.cut;
			}
			const uint32_t inside = fetched ? frame_colour (frame) : black;
			for (int y : { 10, 50 }) {
				if (c.grey_at < 0) {
					EXPECT_EQ (white, pixel (0, y)) << c.cut;
					EXPECT_EQ (inside, pixel (60, y)) << c.cut;
					EXPECT_EQ (inside, pixel (79, y)) << c.cut;
					continue;
				}
				EXPECT_EQ (grey, pixel (c.grey_at, y)) << c.cut << " fetched " << fetched;
				for (int x = c.grey_at + 1; x < 80; x += 7) {
					EXPECT_EQ (background, pixel (x, y)) << c.cut << " at " << x;
				}
				if (c.grey_at > 1) {
					EXPECT_EQ (white, pixel (0, y)) << c.cut;
					EXPECT_EQ (inside, pixel (c.grey_at - 1, y)) << c.cut;
				}
			}
		}
		/* the same frame with another cut is a new picture */
		if (c.cut == 30) {
			f->set_videoframe (frame, 40);
			ASSERT_TRUE (wait_pictures (4));
			EXPECT_EQ (frame_colour (frame), pixel (35, 10));
			EXPECT_EQ (grey, pixel (40, 10));
			EXPECT_EQ (2u, server.count_of (frame));
		}
	}
}

TEST_F (VideoFrames, PositionsRoundHalvesAwayFromZero)
{
	auto f = make_frame (server.url ());
	struct {
		VELMOR::samplecnt_t spp;
		VELMOR::samplepos_t pos;
		double x;
	} const cases[] = {
		{ 100, 150, 2 }, { 100, -150, -2 }, { 100, 149, 1 }, { 100, -149, -1 }, { 100, 250, 3 }, { 100, 0, 0 }, { 7, 100, 14 }, { 1, -3, -3 },
	};
	for (auto const& c : cases) {
		editor.spp = c.spp;
		f->set_position (c.pos);
		EXPECT_EQ (c.x, f->get_unit_position ()) << c.pos << " at " << c.spp;
		EXPECT_EQ (c.x, f->image ()->position ().x) << c.pos << " at " << c.spp;
		EXPECT_EQ (c.pos, f->get_sample_position ());
	}
	/* a new zoom: the stored sample position, placed again */
	editor.spp = 100;
	f->set_position (1000);
	editor.spp = 40;
	f->reposition ();
	EXPECT_EQ (25, f->image ()->position ().x);
	EXPECT_EQ (0, f->image ()->position ().y);
}

TEST_F (VideoFrames, DeletingAThumbnailStopsItsRetries)
{
	auto f = make_frame (server.url ());
	server.set_busy (-1);
	testing::internal::CaptureStdout ();
	f->set_videoframe (2, -1);
	ASSERT_TRUE (wait_for ([this] { return server.requests ().size () >= 3; }, 60000));
	f.reset ();
	testing::internal::GetCapturedStdout ();
	const size_t asked = server.requests ().size ();
	EXPECT_LT (asked, (size_t) VideoImageFrame::max_fetches);
	/* the worker was joined: nothing asks any more */
	server.set_busy (0);
	auto g = make_frame (server.url ());
	pictures = 0;
	g->set_videoframe (6, -1);
	ASSERT_TRUE (wait_pictures (2));
	EXPECT_EQ (asked + 1, server.requests ().size ());
}

namespace {

/* the thumbnails placed in the view: (frame, cut) by sample position */
std::map<VELMOR::samplepos_t, std::pair<int64_t, int>>
placed (VideoTimeLine const& vtl, VELMOR::samplepos_t parked)
{
	std::map<VELMOR::samplepos_t, std::pair<int64_t, int>> m;
	for (VideoImageFrame* f : vtl.frames ()) {
		if (f->get_sample_position () != parked) {
			m[f->get_sample_position ()] = std::make_pair (f->get_video_frame_number (), f->get_rightend ());
		}
	}
	return m;
}

} // namespace

TEST_F (VideoFrames, TheTimelineLaysOutReusesAndShowsThumbnailsAtTwoZoomLevels)
{
	ASSERT_EQ (48000, session->nominal_sample_rate ()) << "the numbers below are for 48 kHz";
	session->config.set_use_video_file_fps (true);
	session->config.set_videotimeline_pullup (false);
	server.video_frames = 245;

	VelmorCanvas::ImageCanvas wide (2000, 64);
	wide.set_background_color (0xff00ffff);
	VelmorCanvas::Container* thumbs = new VelmorCanvas::Container (wide.root ());
	auto shown = [&wide] (int x, int y) {
		test_support::drain_events ();
		wide.render_all ();
		return wide.pixel (x, y);
	};

	/* no session: nothing is laid out */
	{
		VideoTimeLine none (&editor, thumbs, 64, false);
		none.update_video_timeline ();
		EXPECT_TRUE (none.frames ().empty ());
	}

	VideoTimeLine vtl (&editor, thumbs, 64, false);
	vtl.set_session (session);
	vtl.set_video_server_url (server.url ());
	ASSERT_TRUE (vtl.video_file_info ("/videos/clip.mov", false));
	ASSERT_DOUBLE_EQ (1920.0, vtl.get_apv ());
	ASSERT_EQ (245 * 1920, vtl.video_duration ());

	/* 80 x 64 pixels; at 48 samples per pixel one spans two video frames */
	editor.spp = 48;
	editor.leftmost = 0;
	editor.page = 800 * 48;
	vtl.update_video_timeline ();
	ASSERT_EQ (24u, vtl.frames ().size ()) << "the view and the page after it (none before the video)";
	std::map<VELMOR::samplepos_t, std::pair<int64_t, int>> expected;
	for (int i = 0; i < 24; ++i) {
		expected[i * 3840] = std::make_pair ((int64_t) 2 * i, -1);
	}
	EXPECT_EQ (expected, placed (vtl, -1));
	ASSERT_TRUE (wait_for ([this] { return server.requests ().size () == 24; }, 60000));
	const std::vector<int64_t> first_asked = server.requests ();
	const std::set<int64_t> asked (first_asked.begin (), first_asked.end ());
	EXPECT_EQ (24u, asked.size ()) << "each frame once";
	for (int i = 0; i < 24; ++i) {
		const int64_t n = 2 * i;
		const int x = 80 * i;
		EXPECT_TRUE (wait_for ([&] { return shown (x + 40, 30) == frame_colour (n); }, 60000)) << "frame " << n << " at " << x;
		EXPECT_EQ (white, shown (x, 30));
	}
	EXPECT_TRUE (wait_for ([this] { return editor.redraws.load () > 0; }, 60000));
	EXPECT_EQ (0, editor.redraws_off_gui.load ()) << "the ruler is redrawn from the GUI thread only";

	/* the same view again: nothing moves, nothing is fetched */
	server.forget ();
	vtl.update_video_timeline ();
	EXPECT_EQ (expected, placed (vtl, -1));

	/* at 240 samples per pixel one spans ten frames; scrolled towards the
	 * end, the last thumbnail is cut where the video ends */
	editor.spp = 240;
	editor.leftmost = 300000;
	editor.page = 800 * 240;
	vtl.update_video_timeline ();
	ASSERT_EQ (24u, vtl.frames ().size ()) << "the list is never shortened";
	const VELMOR::samplepos_t parked = 300000 - 2 * 19200;
	expected.clear ();
	for (int i = 0; i < 22; ++i) {
		expected[57600 + 19200 * i] = std::make_pair ((int64_t) 30 + 10 * i, i == 21 ? 40 : -1);
	}
	EXPECT_EQ (expected, placed (vtl, parked));
	ASSERT_TRUE (wait_for ([this] { return server.requests ().size () == 20; }, 60000));
	EXPECT_EQ (0u, server.count_of (30)) << "kept from the first zoom";
	EXPECT_EQ (0u, server.count_of (40)) << "kept from the first zoom";
	/* those in the view (from pixel 1250 on; the two parked ones lie left of it) */
	for (int i = 13; i < 22; ++i) {
		const int64_t n = 30 + 10 * i;
		const int x = (57600 + 19200 * i) / 240;
		EXPECT_TRUE (wait_for ([&] { return shown (x + 20, 30) == frame_colour (n); }, 60000)) << "frame " << n << " at " << x;
	}
	EXPECT_EQ (grey, shown (1920 + 40, 30)) << "the end of the video";
	EXPECT_EQ (background, shown (1920 + 41, 30));

	/* the reuse search: within the tolerance, the same cut */
	struct {
		int64_t frame;
		int64_t tolerance;
		int cut;
		int64_t found; /* -1: none */
	} const lookups[] = {
		{ 31, 1, -1, 30 }, { 29, 1, -1, 30 }, { 31, 0, -1, -1 }, { 32, 1, -1, -1 }, { 240, 0, 40, 240 }, { 240, 0, -1, -1 }, { 239, 1, 40, 240 },
	};
	for (auto const& l : lookups) {
		VideoImageFrame* f = vtl.get_video_frame (l.frame, l.tolerance, l.cut);
		EXPECT_EQ (l.found, f ? f->get_video_frame_number () : -1) << l.frame << " within " << l.tolerance << " cut " << l.cut;
	}

	/* a video offset right of the view's start: the first thumbnail is at the
	 * offset itself */
	vtl.set_video_offset (50001);
	editor.spp = 48;
	editor.leftmost = 0;
	editor.page = 800 * 48;
	vtl.update_video_timeline ();
	auto const at = placed (vtl, -2 * 3840);
	ASSERT_EQ (10u, at.size ()) << "the slots before the video are not used";
	EXPECT_EQ (50001, at.begin ()->first);
	EXPECT_EQ (0, at.begin ()->second.first);
	EXPECT_EQ (50001 + 9 * 3840, at.rbegin ()->first);
	EXPECT_EQ (18, at.rbegin ()->second.first);

	/* closing drops them all */
	vtl.close_session ();
	EXPECT_TRUE (vtl.frames ().empty ());
	vtl.set_session (nullptr);
}

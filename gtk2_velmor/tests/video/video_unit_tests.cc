/* The video helpers, the server's file-information query against the
 * stand-in server, and the transcoder's probe parsing, command lines and
 * progress reports. */

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gdkmm/pixbuf.h>
#include <glibmm/fileutils.h>
#include <gdkmm/wrap_init.h>
#include <glibmm/init.h>
#include <gtest/gtest.h>

#include "velmor/config/rc_configuration.h"
#include "velmor/util/velmor.h"

#include "video/transcode_ffmpeg.h"
#include "video/transcode_video_dialog.h"
#include "video/video_timeline.h"
#include "video/video_utils.h"

#include "video_test_util.h"
#include "quiet_editor.h"

using namespace std;
using namespace video_test;

namespace {

class VideoUnit : public ::testing::Test
{
protected:
	void SetUp () override
	{
		dir = test_support::make_temp_dir ("praxel-video-unit");
		// A fatal failure here keeps the test body from running. With an empty dir, touch
		// ("in.mov") would write to "/in.mov", outside any temporary folder.
		ASSERT_FALSE (dir.empty ());
	}
	void TearDown () override
	{
		test_support::remove_tree (dir);
	}
	void touch (std::string const& rel)
	{
		const std::string p = dir + "/" + rel;
		g_mkdir_with_parents (Glib::path_get_dirname (p).c_str (), 0755);
		std::ofstream (p) << "x";
	}
	std::string dir;
};

} // namespace

TEST (VideoUtils, ParseCSV)
{
	typedef vector<vector<string>> Table;
	struct Case {
		const char* name;
		string text;
		Table expected;
	};
	// Two pairs of cases mark the borders. An empty last field counts when a line feed ends it
	// ("a,b,\n" has three fields) but not when the text just stops ("a,b," has two). A line feed
	// at the very start gives a row with one empty field, while blank lines after a row give none.
	// A doubled quote is dropped, not turned into a quote character.
	const Case cases[] = {
		{ "quoted comma", "a,\"b,c\",d", { { "a", "b,c", "d" } } },
		{ "trailing comma then line feed", "a,b,\n", { { "a", "b", "" } } },
		{ "trailing comma at the end", "a,b,", { { "a", "b" } } },
		{ "leading line feed", "\na", { { "" }, { "a" } } },
		{ "CR LF line ends", "a,b\r\nc\r\n", { { "a", "b" }, { "c" } } },
		{ "line feed inside quotes", "\"x\ny\",z", { { "x\ny", "z" } } },
		{ "doubled quote", "\"a\"\"b\"", { { "ab" } } },
		{ "blank lines", "a\n\n\nb", { { "a" }, { "b" } } },
		{ "empty", "", {} },
		{ "fields not trimmed", " a , b ", { { " a ", " b " } } },
	};
	for (Case const& c : cases) {
		// The table starts with a row in it, so a parser that appends instead of replacing fails,
		// the empty text included.
		Table t = { { "left over" } };
		VideoUtils::ParseCSV (c.text, t);
		EXPECT_EQ (c.expected, t) << c.name;
	}
}

TEST (VideoUtils, PathsNamesAndRequests)
{
	// The document root is cut off the front and the rest is escaped as one word, slashes
	// included: "a b/c.mov" becomes "a%20b%2Fc.mov". A path outside the root, or an empty root,
	// keeps the whole path with its leading slash.
	EXPECT_EQ ("a%20b%2Fc.mov", VideoUtils::video_map_path ("/srv/video/", "/srv/video/a b/c.mov"));
	EXPECT_EQ ("%2Fsrv%2Fvideo%2Fx.mov", VideoUtils::video_map_path ("", "/srv/video/x.mov"));
	EXPECT_EQ ("%2Fother%2Fx.mov", VideoUtils::video_map_path ("/srv/video/", "/other/x.mov"));

	struct Ext {
		const char* path;
		const char* stripped;
		const char* ext;
	};
	// An extension starts at the last dot, but only if no slash follows it: "/a.b/c" has none. A
	// hidden file's name counts as all extension, so stripping "/v/.hidden" leaves just the
	// folder. Upper case is kept.
	const Ext exts[] = {
		{ "/a.b/c", "/a.b/c", "" },
		{ "c.tar.gz", "c.tar", "gz" },
		{ "/v/.hidden", "/v/", "hidden" },
		{ "a.MOV", "a", "MOV" },
		{ "noext", "noext", "" },
	};
	for (Ext const& e : exts) {
		EXPECT_EQ (e.stripped, VideoUtils::strip_file_extension (e.path)) << e.path;
		EXPECT_EQ (e.ext, VideoUtils::get_file_extension (e.path)) << e.path;
	}

	// Only the base name of the source survives: its folder is replaced by the first argument and
	// its extension by "avi".
	EXPECT_EQ ("/v/clip.avi", VideoUtils::video_dest_file ("/v", "/in/clip.mov"));

	// Exactly one slash joins the two parts, whether or not the address ends in one.
	EXPECT_EQ ("http://h:1/status", VideoUtils::server_request ("http://h:1", "status"));
	EXPECT_EQ ("http://h:1/status", VideoUtils::server_request ("http://h:1/", "status"));
	EXPECT_EQ ("/status", VideoUtils::server_request ("", "status"));
	// A request is cut to 1023 characters; uncut, this one would have 2000 + 7 = 2007.
	EXPECT_EQ (1023u, VideoUtils::server_request (string (2000, 'x'), "status").size ());
}

TEST (VideoUtils, ServerAddressFollowsTheAdvancedSetup)
{
	// The configuration object is used right below, so the test cannot go on if init failed.
	ASSERT_TRUE (VELMOR::init (false, "/this/cannot/exist"));
	VELMOR::Config->set_video_advanced_setup (false);
	VELMOR::Config->set_video_server_url ("http://example.invalid:9/");
	VELMOR::Config->set_video_server_docroot ("/srv/video/");
	// While the advanced setup is off, the address and root stored above are ignored and fixed
	// local ones are answered. The stored values are not lost: they come back as soon as the flag
	// is set.
	EXPECT_EQ ("http://127.0.0.1:1554", VideoUtils::video_get_server_url (VELMOR::Config));
	EXPECT_EQ ("/", VideoUtils::video_get_docroot (VELMOR::Config));
	VELMOR::Config->set_video_advanced_setup (true);
	EXPECT_EQ ("http://example.invalid:9/", VideoUtils::video_get_server_url (VELMOR::Config));
	EXPECT_EQ ("/srv/video/", VideoUtils::video_get_docroot (VELMOR::Config));
	// The configuration outlives this test. With the flag off again, the invalid address set above
	// has no effect on later users of these getters.
	VELMOR::Config->set_video_advanced_setup (false);
}

TEST_F (VideoUnit, DestinationFolderIsMadeAndEndsInASlash)
{
	const string session_video = dir + "/sess/video";
	// The root "/" holds every absolute path, so the session's own folder is used. It does not
	// exist yet, nor does its parent "sess"; the call makes both.
	EXPECT_EQ (session_video + "/", VideoUtils::video_dest_dir (session_video, "/"));
	EXPECT_TRUE (Glib::file_test (session_video, Glib::FILE_TEST_IS_DIR));
	/* a docroot that does not hold the session gets the new files */
	EXPECT_EQ (dir + "/served/", VideoUtils::video_dest_dir (session_video, dir + "/served"));
	EXPECT_TRUE (Glib::file_test (dir + "/served", Glib::FILE_TEST_IS_DIR));
	// With no document root there is nothing to compare the session folder with, and the session
	// folder is the answer again.
	EXPECT_EQ (session_video + "/", VideoUtils::video_dest_dir (session_video, ""));
}

TEST (VideoUtils, PlaceholderCross)
{
	Glib::init ();
	// Registers gdkmm's wrapper types, which the RefPtr returned by Pixbuf::create relies on. It
	// needs no display.
	Gdk::wrap_init ();
	for (bool alpha : { true, false }) {
		Glib::RefPtr<Gdk::Pixbuf> p = Gdk::Pixbuf::create (Gdk::COLORSPACE_RGB, alpha, 8, 8, 4);
		// Everything starts at zero, alpha too, so the 255 expected below can only come from the
		// drawing.
		p->fill (0x00000000);
		VideoUtils::video_draw_cross (p);
		// Goes by the row stride and the channel count, as a row may be padded and a pixel has
		// four bytes with alpha but three without.
		auto px = [&p] (int x, int y) { return p->get_pixels () + y * p->get_rowstride () + x * p->get_n_channels (); };
		for (int x = 0; x < 8; ++x) {
			// The picture is twice as wide as high, so each line of the cross moves down one row
			// every two columns: x = 0..7 gives y = 0, 0, 1, 1, 2, 2, 3, 3. The other line is its
			// mirror image, at 7 - x.
			const int y = x * 4 / 8;
			EXPECT_EQ (192, px (x, y)[0]) << x;
			EXPECT_EQ (192, px (7 - x, y)[2]) << x;
			if (alpha) {
				EXPECT_EQ (255, px (x, y)[3]);
			}
		}
		// Column 4 is crossed at row 2 by one line and at row 1 by the other, so (4, 3) lies off
		// both. Column 3 is crossed at rows 1 and 2, so (3, 0) does as well.
		EXPECT_EQ (0, px (4, 3)[0]) << "the rest is left alone";
		EXPECT_EQ (0, px (3, 0)[1]);
	}
}

TEST_F (VideoUnit, FileInformationFromTheServer)
{
	// "missing.mov" from the cases below is left out here on purpose.
	for (const char* f : { "clip.mov", "a b/c@29.97.mp4", "seven.mov", "version2.mov", "zerofps.mov" }) {
		touch (f);
	}
	FakeServer server (dir + "/");
	// The constructor stops waiting after a number of tries without reporting it, so whether the
	// server came up has to be asked here.
	ASSERT_TRUE (server.answers ());

	struct Case {
		const char* file;
		bool ok;
		bool written;
		double fps;
	};
	// Success and written outputs are separate columns because they can differ: for "zerofps.mov"
	// the query fails, yet its outputs have been filled in, with a rate of 0. The other failures
	// leave the outputs as they were.
	const Case cases[] = {
		{ "clip.mov", true, true, 25.0 },
		{ "a b/c@29.97.mp4", true, true, 29.97 },
		{ "seven.mov", false, false, 0 },
		{ "version2.mov", false, false, 0 },
		{ "zerofps.mov", false, true, 0.0 },
		{ "missing.mov", false, false, 0 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.file);
		// No answer expected below is -1, so a value still at -1 shows that the query did not
		// write it.
		double fps = -1, start = -1, aspect = -1;
		long long duration = -1;
		const bool ok = VideoUtils::video_query_info (server.url (), VideoUtils::video_map_path (dir + "/", dir + "/" + c.file), fps, duration, start, aspect);
		EXPECT_EQ (c.ok, ok);
		if (c.written) {
			EXPECT_DOUBLE_EQ (c.fps, fps);
			EXPECT_EQ (250, duration);
			EXPECT_EQ (0.0, start);
			EXPECT_NEAR (16.0 / 9.0, aspect, 1e-5);
		} else {
			EXPECT_EQ (-1, fps) << "outputs untouched";
			EXPECT_EQ (-1, duration);
		}
	}

	/* nobody listening */
	double fps = -1, start = -1, aspect = -1;
	long long duration = -1;
	const ReservedPort nobody;
	EXPECT_FALSE (VideoUtils::video_query_info ("http://127.0.0.1:" + std::to_string (nobody.port ()), "clip.mov", fps, duration, start, aspect));
}

namespace {

// Rows of comma-separated key=value fields, one per stream after the container's row. The second
// video stream differs from the first in size and rate, so mixing them up shows. Audio streams sit
// at indices 1 and 3, so position in the audio list and stream index differ. The last row is cut
// short and must not disturb the rest.
const char* probe_output =
	"format,filename=/in/clip.mov,nb_streams=4,format_name=mov,duration=12.500000\n"
	"stream,index=0,codec_name=h264,codec_long_name=H.264 / AVC,profile=High,codec_type=video,codec_tag_string=avc1,width=640,height=480,sample_aspect_ratio=1:1,display_aspect_ratio=0:1,r_frame_rate=25/1,avg_frame_rate=25/1\n"
	"stream,index=1,codec_name=aac,codec_long_name=AAC (Advanced Audio Coding),profile=LC,codec_type=audio,sample_fmt=fltp,sample_rate=48000,channels=2\n"
	"stream,index=2,codec_name=mpeg4,codec_long_name=MPEG-4,profile=x,codec_type=video,width=320,height=240,r_frame_rate=30000/1001\n"
	"stream,index=3,codec_name=pcm_s16le,codec_long_name=PCM,profile=x,codec_type=audio,sample_fmt=s16,sample_rate=44100,channels=1\n"
	"stream,index=4,short\n";

} // namespace

TEST (Transcoder, ProbeOutputIsReadLikeTheToolWritesIt)
{
	Glib::init ();
	TranscodeFfmpeg t ("");
	// Made before the parsing, since the message about the container's duration is given while
	// parse_probe runs.
	video_test::Messages messages;
	ASSERT_TRUE (t.parse_probe (probe_output));

	/* only the first video stream counts */
	EXPECT_EQ (640, t.width ());
	EXPECT_EQ (480, t.height ());
	EXPECT_DOUBLE_EQ (25.0, t.frame_rate ());
	EXPECT_EQ ("25/1", t.get_fps_text ());
	EXPECT_EQ ("h264 [H.264 / AVC] (avc1)", t.codec_description ());
	EXPECT_EQ ("1/1", t.get_sar ());
	EXPECT_DOUBLE_EQ (640.0 / 480.0, t.aspect ()) << "0:1 leaves the aspect to width / height";
	/* no stream duration: the container's, 12.5 s at 25 fps */
	EXPECT_EQ (312, t.duration ());
	EXPECT_TRUE (messages.has ("using video-duration from format (container)."));

	// Streams 1 and 3 are listed; the video rows and the cut-short row are not. The two entries
	// are read by position next, hence the fatal check.
	ASSERT_EQ (2u, t.audio_streams ().size ());
	EXPECT_EQ ("aac AAC (Advanced Audio Coding) FMT:fltp SR:48000", t.audio_streams ()[0].description);
	EXPECT_EQ (2, t.audio_streams ()[0].channels);
	EXPECT_EQ ("3", t.audio_streams ()[1].index_text);

	// The number passed is a position in audio_streams (), not the tool's stream index: position 1
	// is the stream with index 3, which gives "0:3" and its single channel, "-ac 1".
	vector<string> a = t.extract_audio_args ("/out/a.wav", 1);
	EXPECT_EQ ((vector<string> { "-i", "", "-ac", "1", "-map", "0:3", "-vn", "-acodec", "pcm_f32le", "-y", "/out/a.wav" }), a);

	// A parse that fails also drops the earlier result: audio stream 0 existed a moment ago, yet
	// extracting it is now refused.
	EXPECT_FALSE (t.parse_probe (""));
	EXPECT_FALSE (t.extract_audio ("/out/a.wav", 0)) << "nothing probed: nothing runs";
	EXPECT_FALSE (t.transcode ("/out/v.avi"));
}

TEST (Transcoder, TranscodeSizesAndBitrates)
{
	struct Case {
		int width, height;
		double fps;
		int outw, outh, kbit;
		const char* size;
		const char* bitrate;
	};
	// With no size asked for, the source's is used, and a width beyond the source's (4000 for
	// 1920) is not scaled up. A smaller width sets the height by the aspect: 852 * 1080 / 1920 =
	// 479.25, so 479. Without a bitrate, one is worked out from the picture, and 1920x1080 reaches
	// the ceiling of 10000k. A given rate of 2000 is kept, while 50 and 5 are raised to 100k.
	const Case cases[] = {
		{ 1920, 1080, 25, 0, 0, 0, "1920x1080", "10000k" },
		{ 640, 480, 25, 0, 0, 0, "640x480", "5370k" },
		{ 1920, 1080, 25, 4000, 0, 0, "1920x1080", "10000k" },
		{ 1920, 1080, 25, 852, 0, 2000, "852x479", "2000k" },
		{ 640, 480, 25, 0, 0, 50, "640x480", "100k" },
		{ 640, 480, 25, 0, 0, 5, "640x480", "100k" },
	};
	for (Case const& c : cases) {
		TranscodeFfmpeg t ("");
		std::ostringstream probe;
		// The a=b pairs only take up the place of fields that do not matter here. The rate is
		// written as a plain "25", so this form is read as well as "25/1".
		probe << "stream,index=0,a=b,c=d,e=f,codec_type=video,width=" << c.width << ",height=" << c.height << ",r_frame_rate=" << c.fps << ",duration=10\n";
		ASSERT_TRUE (t.parse_probe (probe.str ()));
		vector<string> a = t.transcode_args ("/out/v.avi", c.outw, c.outh, c.kbit);
		// The checks below index into the list and take everything from word 6 on, so its length
		// must be certain first.
		ASSERT_EQ (13u, a.size ());
		EXPECT_EQ (c.bitrate, a[3]) << c.width << " " << c.kbit;
		EXPECT_EQ (c.size, a[5]) << c.width << " " << c.outw;
		EXPECT_EQ ((vector<string> { "-y", "-vcodec", "mjpeg", "-an", "-g", "0", "/out/v.avi" }), vector<string> (a.begin () + 6, a.end ()));
	}
}

TEST (Transcoder, EncodeCommandLine)
{
	TranscodeFfmpeg t ("");
	ASSERT_TRUE (t.parse_probe ("stream,index=1,a=b,c=d,e=f,codec_type=video,width=320,height=240,r_frame_rate=25/1,sample_aspect_ratio=1:1,duration=4\n"));

	// A bar before each word shows where arguments begin, so two words run together or one split
	// in two changes the text.
	auto joined = [] (vector<string> const& v) {
		string s;
		for (auto const& a : v) {
			s += "|" + a;
		}
		return s;
	};

	const TranscodeFfmpeg::FfmpegOptions opts = TranscodeFfmpeg::default_encoder_settings ();
	// The last argument asks for explicit stream maps. The video has stream index 1 in the first
	// input, hence "0:1"; the sound is the first stream of the second input, "1:0".
	vector<string> a = t.encode_args ("/o.mov", "/a.wav", "/v.mov", opts, {}, true);
	EXPECT_EQ ("|-i|/v.mov|-i|/a.wav|-acodec|ac3|-b:a|160k|-b:v|5000k|-vcodec|mpeg4|-map|0:1|-map|1:0|-y|/o.mov", joined (a));

	t.set_av_offset (-1.5);
	// Both settings are read when the arguments are built, so they come before encode_args. The
	// whole frames turn back into seconds for the filter: 12 / 25 = 0.48 and 1 / 25 = 0.04.
	t.set_lead_in_out (0.5, 0.03);
	a = t.encode_args ("/o.mov", "/a.wav", "/v.mov", {}, TranscodeFfmpeg::default_meta_data (), false);
	const string s = joined (a);
	// The offset and seek words must stand before "-i /v.mov", since ffmpeg applies such options
	// to the input that follows them.
	EXPECT_EQ (0u, s.find ("|-accurate_seek|-itsoffset|-1.5|-ss|0|-i|/v.mov")) << s;
	EXPECT_NE (string::npos, s.find ("|-metadata|comment=")) << s;
	/* lead-in and lead-out become whole frames: 12.5 frames round to 12 (half
	 * to even), 0.75 frames to 1 */
	EXPECT_NE (string::npos, s.find ("|-vf|color=c=black:s=320x240:r=25/1:d=0.48:sar=1/1 [pre]; color=c=black:s=320x240:r=25/1:d=0.04:sar=1/1 [post]; [pre] [in] [post] concat=n=3|")) << s;
	EXPECT_EQ (string::npos, s.find ("-map"));
}

/* Paths and numbers reach the tools whole: a name starting with "-" is
 * not taken for an option, and no value is cut to a fixed width. */
TEST (Transcoder, ArgumentsAreNeverOptionsOrCut)
{
	TranscodeFfmpeg t ("");
	// The sizes, the stream index and the channel count are unusually long numbers, to show that
	// each one reaches the command line with all its digits.
	ASSERT_TRUE (t.parse_probe ("stream,index=3,a=b,c=d,e=f,codec_type=video,width=12345,height=12000,r_frame_rate=25/1,duration=4\n"
	                            "stream,index=12345678,a=b,c=d,e=f,codec_type=audio,channels=128,codec_name=pcm_f32le\n"));

	struct Case {
		const char* path;
		const char* arg;
	} const cases[] = {
		{ "-y.mov", "./-y.mov" },
		{ "-", "./-" },
		{ "/abs/-x.mov", "/abs/-x.mov" },
		{ "rel/x.mov", "rel/x.mov" },
		{ "x-.mov", "x-.mov" },
	};
	// The same path is used in every place that takes one. In encode_args it is the output, the
	// sound and the video at once, and without options, metadata or maps only these three remain,
	// so the whole list can be compared.
	for (Case const& c : cases) {
		SCOPED_TRACE (c.path);
		EXPECT_EQ (c.arg, TranscodeFfmpeg::tool_path (c.path));
		vector<string> a = t.transcode_args (c.path, 0, 0, 0);
		EXPECT_EQ (c.arg, a.back ());
		a = t.extract_audio_args (c.path, 0);
		EXPECT_EQ (c.arg, a.back ());
		a = t.encode_args (c.path, c.path, c.path, {}, {}, false);
		EXPECT_EQ ((vector<string> { "-i", c.arg, "-i", c.arg, "-y", c.arg }), a);
	}

	vector<string> a = t.transcode_args ("/v.avi", 0, 0, 0);
	EXPECT_EQ ("12345x12000", a[5]);
	EXPECT_EQ ("10000k", a[3]);
	a = t.extract_audio_args ("/a.wav", 0);
	EXPECT_EQ ((vector<string> { "-i", "", "-ac", "128", "-map", "0:12345678" }), vector<string> (a.begin (), a.begin () + 6));
}

TEST (Transcoder, ProgressAndErrorsFromTheToolsOutput)
{
	TranscodeFfmpeg t ("");
	ASSERT_TRUE (t.parse_probe ("stream,index=0,a=b,c=d,e=f,codec_type=video,width=320,height=240,r_frame_rate=25/1,duration=4\n"));
	// 4 s at 25 fps: the total that the progress pairs below count towards.
	ASSERT_EQ (100, t.duration ());
	video_test::Messages messages;

	struct Case {
		bool audio;
		const char* chunk;
		int64_t pos, total;
	};
	// The video parser takes the frame count as it stands; the audio parser turns a time into
	// video frames: 2.5 s * 25 = 62.5, so 62. One minute would be 1500 frames and is held to the
	// total of 100. The order matters: the last case follows a full 100 / 100, so it shows that a
	// chunk without a position sets the progress back to 0 / 0.
	const Case cases[] = {
		{ false, "frame=   50 fps=0.0 q=2.0", 50, 100 },
		{ false, "frame=    0 fps=0.0", 0, 0 },
		{ false, "Stream mapping:", 0, 0 },
		{ true, "size= 1kB time=00:00:02.50 bitrate=", 62, 100 },
		{ true, "size= 1kB time=00:01:00.00 bitrate=", 100, 100 },
		{ true, "no time here", 0, 0 },
	};
	for (Case const& c : cases) {
		if (c.audio) {
			t.ffmpegparse_a (c.chunk, 0);
		} else {
			t.ffmpegparse_v (c.chunk, 0);
		}
		EXPECT_EQ (std::make_pair (c.pos, c.total), t.last_progress ()) << c.chunk;
	}

	t.ffmpegparse_v ("frame= 60", 0);
	t.ffmpegparse_v ("/x.mov: Invalid argument", 0);
	EXPECT_EQ (std::make_pair ((int64_t) 60, (int64_t) 100), t.last_progress ()) << "an error chunk reports no progress";
	EXPECT_TRUE (messages.has ("ffmpeg-error: /x.mov: Invalid argument"));
}

TEST (Transcoder, DurationTexts)
{
	EXPECT_EQ ("01:00:00:00", TranscodeVideoDialog::duration_text (90000, 25));
	EXPECT_EQ ("00:00:49:09", TranscodeVideoDialog::duration_text (1234, 25));
	EXPECT_EQ ("??", TranscodeVideoDialog::duration_text (0, 25));
	EXPECT_EQ ("??", TranscodeVideoDialog::duration_text (100, 0));
}

namespace {

void
write_script (std::string const& path, std::string const& text)
{
	// The temporary stream is closed at the end of this statement. That matters to a test that
	// runs the script next: a file still open for writing cannot be executed.
	std::ofstream (path) << text;
	chmod (path.c_str (), 0755);
}

/* Puts the test's own bin folder first in $PATH while it lives. */
struct PathFirst {
	explicit PathFirst (std::string const& dir)
		: old (getenv ("PATH") ? getenv ("PATH") : "")
	{
		// The old $PATH is already saved by the initializer above, before this call changes it.
		bin = video_test::bin_dir_first_in_path (dir);
	}
	// Runs as the test body ends, before the fixture removes the folder, so $PATH does not go on
	// naming a folder that is gone.
	~PathFirst () { setenv ("PATH", old.c_str (), 1); }
	std::string old, bin;
};

} // namespace

/* The version checks at start-up: each way the monitor program can fail
 * warns with its own text (and where to get a good one), and leaves no
 * monitor; a server program that cannot be started says nothing. */
TEST_F (VideoUnit, ToolChecksWarnEachFailureInItsOwnWords)
{
	Glib::init ();
	PathFirst path (dir);
	QuietEditor editor;
	struct Case {
		char const* what;
		char const* script; /* the monitor program's text; null: none there */
		char const* warning;
		bool project_page;
	} const cases[] = {
		{ "not there", nullptr, "Video-monitor 'quivara' was not found.", true },
		{ "cannot start", "#!/nonexistent/interpreter\n", "Video-monitor 'quivara' cannot be launched.", false },
		{ "too old", "#!/bin/sh\necho 'quivara version 0.7.6'\n", "Video-monitor 'quivara' is too old. Please install quivara version 0.7.7 or later.", true },
		{ "no version", "#!/bin/sh\necho 'quivara'\n", "Video-monitor 'quivara' is too old.", true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		// The distance from the array's start numbers the cases, so each gets a file name of its
		// own and the first, which writes no script, cannot find another's.
		std::string const exe = path.bin + "/monitor-" + std::to_string (&c - cases);
		if (c.script) {
			write_script (exe, c.script);
		}
		// Names the monitor program to try, so one installed on the system does not decide the
		// result.
		setenv ("QVREMOTE", exe.c_str (), 1);
		VideoTimeLine tl (&editor, 4, false);
		// Made after the timeline, so that the single warning counted below comes from
		// find_quivara and not from the construction.
		video_test::Messages m;
		tl.find_quivara ();
		EXPECT_FALSE (tl.monitor_program_found ());
		ASSERT_EQ (1u, m.warning.size ());
		EXPECT_NE (std::string::npos, m.warning[0].find (c.warning)) << m.warning[0];
		EXPECT_EQ (c.project_page, m.warning[0].find ("quivara's project page") != std::string::npos) << m.warning[0];
	}

	/* a good one is kept, with its version on the info channel */
	std::string const good = path.bin + "/monitor-good";
	write_script (good, "#!/bin/sh\necho 'quivara version 0.8.1'\n");
	setenv ("QVREMOTE", good.c_str (), 1);
	{
		VideoTimeLine tl (&editor, 4, false);
		video_test::Messages m;
		tl.find_quivara ();
		EXPECT_TRUE (tl.monitor_program_found ());
		EXPECT_TRUE (m.warning.empty ());
		EXPECT_TRUE (m.has ("quivara version: 0.8.1"));
	}
	// The variable would otherwise stay set for the tests that follow in this process.
	unsetenv ("QVREMOTE");

	write_script (path.bin + "/telvaro", "#!/nonexistent/interpreter\n");
	// Cleared first, as an earlier check in the same process may have stored a version; the 0
	// expected below then means that nothing was found out.
	VideoUtils::telvaro_version = 0;
	{
		VideoTimeLine tl (&editor, 4, false);
		video_test::Messages m;
		tl.find_telvaro ();
		// The text after << is evaluated only when the check fails, so front () is not called on
		// an empty list.
		EXPECT_TRUE (m.warning.empty ()) << m.warning.front ();
		EXPECT_EQ (0, VideoUtils::telvaro_version);
	}
}

/* With debug on, each ffmpeg run prints its heading and then its command
 * line, every word followed by a blank; the probe prints nothing. */
TEST_F (VideoUnit, DebugOutputHeadsEachRun)
{
	Glib::init ();
	PathFirst path (dir);
	/* stand-ins: a probe that finds a video with one audio stream, an
	 * ffmpeg that does nothing */
	write_script (path.bin + "/ffprobe_telvaro",
	              "#!/bin/sh\n"
	              "echo 'stream,index=0,a=b,c=d,e=f,codec_type=video,width=320,height=240,r_frame_rate=25/1,duration=4'\n"
	              "echo 'stream,index=1,a=b,c=d,e=f,codec_type=audio,channels=2,codec_name=pcm_s16le'\n");
	write_script (path.bin + "/ffmpeg_telvaro", "#!/bin/sh\nexit 0\n");
	std::string const in = dir + "/in.mov";
	touch ("in.mov");

	// Each run is paired with the function that builds its arguments, given the same values. The
	// expected line then follows the argument builders, whose words other tests check, and this
	// test looks only at what is printed.
	struct Case {
		char const* heading;
		std::function<bool (TranscodeFfmpeg&)> run;
		std::function<std::vector<std::string> (TranscodeFfmpeg&)> args;
	} const cases[] = {
		{ "TRANSCODE VIDEO:", [&] (TranscodeFfmpeg& t) { return t.transcode (dir + "/v.avi"); },
		  [&] (TranscodeFfmpeg& t) { return t.transcode_args (dir + "/v.avi", 0, 0, 0); } },
		{ "EXTRACT AUDIO:", [&] (TranscodeFfmpeg& t) { return t.extract_audio (dir + "/a.wav", 0); },
		  [&] (TranscodeFfmpeg& t) { return t.extract_audio_args (dir + "/a.wav", 0); } },
		{ "EXPORT ENCODE:", [&] (TranscodeFfmpeg& t) { return t.encode (dir + "/o.mov", dir + "/a.wav", in, TranscodeFfmpeg::default_encoder_settings (), {}, true); },
		  [&] (TranscodeFfmpeg& t) { return t.encode_args (dir + "/o.mov", dir + "/a.wav", in, TranscodeFfmpeg::default_encoder_settings (), {}, true); } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.heading);
		// Starts before the transcoder is made, so output from the probe would land in the
		// compared text too.
		testing::internal::CaptureStdout ();
		std::string out;
		{
			TranscodeFfmpeg t (in);
			t.set_debug (true);
			if (!t.probe_succeeded ()) {
				// The capture has to be ended before FAIL leaves the test: googletest allows one
				// at a time, and the next CaptureStdout would abort the program.
				testing::internal::GetCapturedStdout ();
				FAIL () << "the stand-in probe";
			}
			EXPECT_TRUE (c.run (t));
			std::string want = std::string (c.heading) + "\n" + path.bin + "/ffmpeg_telvaro ";
			for (auto const& a : c.args (t)) {
				want += a + " ";
			}
			want += "\n";
			// Taken without a turn of the event loop, so the heading and the command line must be
			// printed by the time the run function returns.
			out = testing::internal::GetCapturedStdout ();
			EXPECT_EQ (want, out);
		}
	}

	/* without debug, nothing */
	testing::internal::CaptureStdout ();
	{
		TranscodeFfmpeg t (in);
		EXPECT_TRUE (t.transcode (dir + "/v.avi"));
	}
	EXPECT_EQ ("", testing::internal::GetCapturedStdout ());
}

/* Cancelling asks the tool to quit and returns at once; a tool that does
 * not quit is ended a second later. Either way the end is announced. */
TEST_F (VideoUnit, CancelAsksTheToolToQuitWithoutWaiting)
{
	Glib::init ();
	PathFirst path (dir);
	write_script (path.bin + "/ffprobe_telvaro",
	              "#!/bin/sh\n"
	              "echo 'stream,index=0,a=b,c=d,e=f,codec_type=video,width=320,height=240,r_frame_rate=25/1,duration=4'\n");
	std::string const in = dir + "/in.mov";
	touch ("in.mov");

	// The first tool exits with 7 only if the first byte it reads is "q", and with 1 otherwise, so
	// the status proves what was written to it. The second uses exec so that sleep is the started
	// process itself, and ending that process leaves no sleep behind.
	struct Case {
		const char* what;
		const char* tool;
		bool quits;
	} const cases[] = {
		/* reads its standard input and quits on "q" with status 7 */
		{ "quits on q", "#!/bin/sh\nc=$(head -c 1)\n[ \"$c\" = q ] && exit 7\nexit 1\n", true },
		/* deaf to its input */
		{ "deaf", "#!/bin/sh\nexec sleep 60 </dev/null\n", false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		// Written before the transcoder is made, since that is when the tools are looked up.
		write_script (path.bin + "/ffmpeg_telvaro", c.tool);
		TranscodeFfmpeg t (in);
		ASSERT_TRUE (t.probe_succeeded ());
		bool finished = false;
		int status = -1;
		t.ProcessDone.connect ([&] (int32_t s) { finished = true; status = s; });
		ASSERT_TRUE (t.transcode (dir + "/v.avi"));
		ASSERT_TRUE (t.running ());

		t.cancel ();
		/* cancel did not wait for the tool's end: its end is still to come
		 * through the event loop */
		EXPECT_FALSE (finished);
		EXPECT_TRUE (t.running ());
		EXPECT_TRUE (t.cancelling ());
		/* a second request does not write again nor wait */
		t.cancel ();

		Glib::RefPtr<Glib::MainContext> ctx = Glib::MainContext::get_default ();
		// The limit leaves ample room for the one-second grace period, yet is well below the deaf
		// tool's 60 seconds, so that tool cannot pass by simply running out.
		const gint64 until = g_get_monotonic_time () + 20 * G_USEC_PER_SEC;
		while (!finished && g_get_monotonic_time () < until) {
			ctx->iteration (true);
		}
		ASSERT_TRUE (finished);
		EXPECT_FALSE (t.running ());
		EXPECT_FALSE (t.cancelling ());
		if (c.quits) {
			EXPECT_EQ (7, status);
		} else {
			// Only "not a success" is required, as the tool was ended from outside and did not
			// choose its status.
			EXPECT_NE (0, status);
		}
	}

	/* with nothing running it does nothing */
	TranscodeFfmpeg idle (in);
	idle.cancel ();
	EXPECT_FALSE (idle.cancelling ());
}

/* A tool that cannot be started: each run reports false, and by then its
 * end has been announced, once, with a status that is no success; nothing
 * more comes later, and the transcoder is free for the next run. */
TEST_F (VideoUnit, ARunWhoseToolCannotStartHasAnnouncedItsEnd)
{
	Glib::init ();
	PathFirst path (dir);
	write_script (path.bin + "/ffprobe_telvaro",
	              "#!/bin/sh\n"
	              "echo 'stream,index=0,a=b,c=d,e=f,codec_type=video,width=320,height=240,r_frame_rate=25/1,duration=4'\n"
	              "echo 'stream,index=1,a=b,c=d,e=f,codec_type=audio,channels=2,codec_name=pcm_s16le'\n");
	std::string const ffmpeg = path.bin + "/ffmpeg_telvaro";
	std::string const in = dir + "/in.mov";
	touch ("in.mov");

	struct Case {
		char const* what;
		std::function<bool (TranscodeFfmpeg&)> run;
	} const cases[] = {
		{ "transcode", [&] (TranscodeFfmpeg& t) { return t.transcode (dir + "/v.avi"); } },
		{ "extract audio", [&] (TranscodeFfmpeg& t) { return t.extract_audio (dir + "/a.wav", 0); } },
		{ "encode", [&] (TranscodeFfmpeg& t) { return t.encode (dir + "/o.mov", dir + "/a.wav", in, TranscodeFfmpeg::default_encoder_settings (), {}, true); } },
	};
	Glib::RefPtr<Glib::MainContext> ctx = Glib::MainContext::get_default ();
	// Handles whatever is pending without blocking and sleeps 2 ms between rounds, so it returns
	// on time even when no event comes. The clock counts microseconds, hence ms * 1000.
	auto iterate_ms = [&] (int ms) {
		const gint64 until = g_get_monotonic_time () + ms * 1000;
		while (g_get_monotonic_time () < until) {
			while (ctx->iteration (false)) {
			}
			g_usleep (2000);
		}
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		write_script (ffmpeg, "#!/bin/sh\nexit 0\n");
		TranscodeFfmpeg t (in);
		ASSERT_TRUE (t.probe_succeeded ());
		std::vector<int32_t> ends;
		t.ProcessDone.connect ([&] (int32_t s) { ends.push_back (s); });

		/* found when the transcoder was made, no longer runnable now */
		ASSERT_EQ (0, chmod (ffmpeg.c_str (), 0644));
		{
			// Takes up the messages of the failed start, which are not checked here.
			video_test::Messages m;
			EXPECT_FALSE (c.run (t));
		}
		// No event loop has run since the start was tried, so the one entry can only have been
		// announced from within the run.
		ASSERT_EQ (1u, ends.size ()) << "announced before the run returned";
		EXPECT_NE (0, ends[0]);
		EXPECT_FALSE (t.running ());
		// Gives a second, late announcement the chance to show up before the count is checked
		// again.
		iterate_ms (100);
		EXPECT_EQ (1u, ends.size ()) << "and only then";

		// The same transcoder is used again, not a new one: the failed start must have left
		// neither a running mark nor a stale tool behind.
		ASSERT_EQ (0, chmod (ffmpeg.c_str (), 0755));
		EXPECT_TRUE (c.run (t));
		const gint64 until = g_get_monotonic_time () + 10 * G_USEC_PER_SEC;
		while (ends.size () < 2 && g_get_monotonic_time () < until) {
			ctx->iteration (true);
		}
		ASSERT_EQ (2u, ends.size ());
		EXPECT_EQ (0, ends[1]);
	}
}

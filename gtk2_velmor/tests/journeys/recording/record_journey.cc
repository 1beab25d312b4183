/* Recording as a user records: a new audio track armed with its header's
 * button, the transport armed with a click on its record button, roll, stop;
 * the take is a region as long as the recording, its audio is on disk, and
 * one undo step takes it away. On a display without a desktop's screen-saver
 * service the X server's own saver does not start while the take records
 * (the program keeps the display awake while recording, its default), and
 * starts again once the recording is over. */

#include <algorithm>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

using namespace journey;

namespace {


/* the regions on the playlist of the session's first track: where each
 * starts and how long it is, in samples */
std::vector<std::pair<long long, long long>>
takes ()
{
	std::vector<std::pair<long long, long long>> out;
	for (std::shared_ptr<VELMOR::Track> const& t : tracks_with_playlists ()) {
		for (auto const& reg : t->playlist ()->region_list ()) {
			out.push_back (std::make_pair ((long long) reg->position ().samples (), (long long) reg->length ().samples ()));
		}
		break;
	}
	return out;
}

/* how much of an area is the record button's red */
double
red_fraction (User& u, Area const& a)
{
	GdkPixbuf* pb = u.grab (a);
	if (!pb) {
		return 0;
	}
	int const w = gdk_pixbuf_get_width (pb), h = gdk_pixbuf_get_height (pb);
	int const stride = gdk_pixbuf_get_rowstride (pb), n = gdk_pixbuf_get_n_channels (pb);
	guchar const* px = gdk_pixbuf_get_pixels (pb);
	int red = 0;
	for (int y = 0; y < h; ++y) {
		for (int x = 0; x < w; ++x) {
			guchar const* p = px + y * stride + x * n;
			red += (p[0] > 180 && p[1] < 90 && p[2] < 90) ? 1 : 0;
		}
	}
	g_object_unref (pb);
	return w * h > 0 ? (double) red / (w * h) : 0;
}

/* the name of the first track's first region */
std::string
take_name ()
{
	for (auto const& r : *program_session ()->get_routes ()) {
		std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (r);
		if (t && t->playlist () && !t->playlist ()->region_list ().empty ()) {
			return t->playlist ()->region_list ().front ()->name ();
		}
	}
	return std::string ();
}

/* The X server's own screen saver as the journey's connection of its own
 * sees it: set to start after a second of idle time, and whether it is on. */
class ServerScreenSaver
{
public:
	ServerScreenSaver () : _dpy (XOpenDisplay (nullptr)), _info (XScreenSaverAllocInfo ()) {}
	~ServerScreenSaver ()
	{
		if (_dpy) {
			/* as the server had it: never by itself */
			XForceScreenSaver (_dpy, ScreenSaverReset);
			XSetScreenSaver (_dpy, 0, 0, DontPreferBlanking, AllowExposures);
			XCloseDisplay (_dpy);
		}
		XFree (_info);
	}
	bool ok () const { return _dpy && _info; }
	void start_after_a_second ()
	{
		XSetScreenSaver (_dpy, 1, 0, DontPreferBlanking, AllowExposures);
		XSync (_dpy, False);
	}
	bool on ()
	{
		XScreenSaverQueryInfo (_dpy, DefaultRootWindow (_dpy), _info);
		return _info->state == ScreenSaverOn;
	}
	unsigned long idle_ms ()
	{
		XScreenSaverQueryInfo (_dpy, DefaultRootWindow (_dpy), _info);
		return _info->idle;
	}

private:
	Display* _dpy;
	XScreenSaverInfo* _info;
};

} // namespace

TEST (Journeys, RecordATakeWithTheButtons)
{
	JourneyHome home ("record");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "take"));

		/* an audio track, stereo as the dialog offers it, recording a tone
		 * played into the sound card's first inputs: armed with its header's
		 * button and the transport's, then rolled */
		ASSERT_TRUE (start_recording_with_the_buttons (u));
		long long const start = u.gui ([] { return (long long) program_session ()->transport_sample (); });

		/* no input for well over the saver's second, and the saver stays off */
		ServerScreenSaver saver;
		ASSERT_TRUE (saver.ok ());
		saver.start_after_a_second ();
		bool saver_came_on = false;
		ASSERT_TRUE (u.wait_until ("two seconds of recording, and no input for as long", [&] {
			saver_came_on = saver_came_on || saver.on ();
			return saver.idle_ms () > 2000 && u.gui ([] { return (long long) program_session ()->transport_sample (); }) > start + 2 * 48000;
		}, 10000));
		EXPECT_FALSE (saver_came_on) << "the X server's screen saver started while recording";
		Look const rec_button = Look::action ("Transport/Record").in_main_window ();
		Area const rec_area = u.area_of (rec_button);
		EXPECT_TRUE (u.wait_until ("the record button lit while recording", [&] { return red_fraction (u, rec_area) > 0.02; }, 3000));
		ASSERT_TRUE (u.click (Look::action ("Transport/Stop").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the transport stopped", [&] { return u.gui ([] { return program_session ()->transport_stopped (); }); }, 5000));
		long long const end = u.gui ([] { return (long long) program_session ()->transport_sample (); });

		/* the stop disengages master record (it is not latched by default),
		 * and the transport's record button goes dark */
		EXPECT_TRUE (u.wait_until ("master record off after the stop", [&] { return u.gui ([] { return program_session ()->record_status () == VELMOR::Session::Disabled; }); }, 3000));
		EXPECT_TRUE (u.wait_until ("the record button dark", [&] { return red_fraction (u, rec_area) < 0.005; }, 3000));

		/* the take: one region as long as the recording (within a cycle) */
		ASSERT_TRUE (u.wait_until ("a region of the take", [&] { return u.gui ([] { return takes ().size (); }) == 1; }, 5000));
		std::pair<long long, long long> const take = u.gui ([] { return takes ().front (); });
		/* the capture began at the region's start, a moment before the
		 * journey read the playhead; it ran to the stop */
		EXPECT_LE (take.first, start);
		EXPECT_NEAR ((double) take.second, (double) (end - take.first), 2048.0) << "the recorded region is not as long as the recording";
		EXPECT_GE (take.second, 2 * 48000) << "the take is shorter than the two seconds recorded";
		/* named after its files, without their extension: the track's
		 * "Audio 1-1" and the take's number */
		EXPECT_EQ (u.gui ([] { return take_name (); }), "Audio 1-1.1");
		/* ... shown on the track's row */
		EXPECT_TRUE (u.wait_for (Look::named ("AudioTrackControlsBase*").in_main_window ()));

		/* its audio is on disk, a file per channel, each with its input's tone */
		std::vector<std::string> files = files_in (home.home () + "/take/interchange", ".wav");
		std::sort (files.begin (), files.end ());
		ASSERT_EQ (files.size (), 2u) << "the take is not a file per channel: " << ::testing::PrintToString (files);
		double const levels[] = { 0.5, 0.25 }; /* "...L.wav" after "...R.wav" in name order */
		for (size_t i = 0; i < files.size (); ++i) {
			SoundFile const f = SoundFile::read (files[i]);
			ASSERT_TRUE (f.ok) << files[i];
			EXPECT_NEAR ((double) f.frames, (double) take.second, 2048.0) << files[i];
			ASSERT_EQ (f.channels, 1) << files[i];
			bool const left = files[i].find ("L.wav") != std::string::npos;
			EXPECT_NEAR (f.peak[0], levels[left ? 0 : 1], 0.03) << files[i] << " does not hold its input's tone";
		}

		/* one undo step takes the take away */
		EXPECT_EQ (u.gui ([] { return program_session ()->undo_depth (); }), 1u);
		ASSERT_TRUE (u.key ("<Control>z"));
		EXPECT_TRUE (u.wait_until ("the take undone", [&] { return u.gui ([] { return takes ().empty (); }); }, 5000));

		/* the session is left as it is */
		ASSERT_TRUE (u.key ("<Control>s"));

		/* not recording now: the display may sleep again */
		EXPECT_TRUE (u.wait_until ("the X server's screen saver on after the recording", [&] { return saver.on (); }, 10000));
		ASSERT_TRUE (u.quit ());
	};
	/* a desktop without a screen-saver service: no session bus to ask */
	RunOptions run;
	run.environment.push_back (std::make_pair ("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.home () + "/no-bus"));
	EXPECT_TRUE (run_program (home, { "-N", "take" }, steps, run));
}

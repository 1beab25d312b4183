/* The real-time analyser as a user reaches it: a track plays a 1 kHz tone;
 * its strip's RTA button in the mixer attaches an analyser and opens the
 * analyser window; closed and opened again from Window > Realtime Analyzer,
 * space in it rolls the transport and the plot rises to a peak at 1 kHz (read
 * from the screen). Closing the window while rolling leaves the audio
 * playing. */

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "../../common/test_support.h"
#include "common_steps.h"
#include "journey.h"

#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "windows/window_manager.h"
#include "export/rta_manager.h"
#include "export/rta_window.h"
#include "mixer/window/mixer_strip.h"
#include "mixer/sections/praxel_strip_fader.h"
#include "strips/console/praxel_toggles.h"


using namespace journey;

namespace {

std::string const window_title = "Realtime Perceptual Analyzer";

/* GUI thread: where the RTA switch of the track's strip is on the screen */
Area
rta_switch_of (std::string const& name)
{
	for (MixerStrip* s : shown_mixer_strips ()) {
		if (!s || !s->route () || s->route ()->name () != name || !s->fader_canvas ()) {
			continue;
		}
		PraxelButton* b = s->fader_canvas ()->fader ()->rta;
		if (!b) {
			return Area ();
		}
		VelmorCanvas::Rect const r = b->item_to_window (b->bounding_box ());
		return on_screen (GTK_WIDGET (s->fader_canvas ()->gobj ()), Area { (int) r.x0, (int) r.y0, (int) r.width (), (int) r.height () });
	}
	return Area ();
}

/* GUI thread: the analyser window, when it exists */
RTAWindow*
rta_window ()
{
	WM::ProxyBase* p = VELMOR_UI::theVelmorUI ? VELMOR_UI::theVelmorUI->window_proxy ("rtawindow") : nullptr;
	return p ? dynamic_cast<RTAWindow*> (p->get (false)) : nullptr;
}

/* The column of the highest point drawn in colour `c` (nearer to it than
 * the plot's background `base` is), or -1. */
int
peak_column (GdkPixbuf* now, uint32_t c, uint32_t base, int x_from, int x_to, int y_from, int y_to)
{
	int const stride = gdk_pixbuf_get_rowstride (now);
	int const n = gdk_pixbuf_get_n_channels (now);
	guint8 const* a = gdk_pixbuf_get_pixels (now);
	auto dist = [] (int r, int g, int b, uint32_t k) {
		return abs (r - (int) (k >> 24)) + abs (g - (int) ((k >> 16) & 0xff)) + abs (b - (int) ((k >> 8) & 0xff));
	};
	int const far = dist ((int) (base >> 24), (int) ((base >> 16) & 0xff), (int) ((base >> 8) & 0xff), c);
	for (int y = y_from; y < y_to; ++y) {
		for (int x = x_from; x < x_to; ++x) {
			guint8 const* p = a + y * stride + x * n;
			if (dist (p[0], p[1], p[2], c) * 2 < far) {
				return x;
			}
		}
	}
	return -1;
}

int
count_of (std::string const& text, std::string const& what)
{
	int n = 0;
	for (size_t p = text.find (what); p != std::string::npos; p = text.find (what, p + 1)) {
		++n;
	}
	return n;
}

} // namespace

TEST (Journeys, RealtimeAnalyzerShowsATracksToneAtItsFrequency)
{
	JourneyHome home ("rta");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const media = home.media ();
	ASSERT_TRUE (write_stereo_tone (media + "/tone.wav", 60.0, 1000, 0.5, 0.5));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "rta"));
		/* nothing comes in: the track monitors its input until it plays */
		u.play_into_input (0, 1000, 0.f);
		u.play_into_input (1, 1000, 0.f);
		ASSERT_TRUE (import_files (u, "media", { "tone.wav" }));
		ASSERT_TRUE (u.wait_until ("the tone's track", [&] { return u.gui ([] { return (bool) route_named ("tone"); }); }));

		/* the strip's RTA button: the track is analysed and the window opens */
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the tone's RTA switch", [&] { return !u.gui ([] { return rta_switch_of ("tone"); }).empty (); }));
		u.click_point (u.gui ([] { return rta_switch_of ("tone"); }).centre ());
		ASSERT_TRUE (u.wait_until ("the track analysed", [&] {
			return u.gui ([] { return RTAManager::instance ()->attached (route_named ("tone")); });
		}, 5000));
		ASSERT_TRUE (u.wait_for_window (window_title));

		/* closed, and opened again from its menu */
		ASSERT_TRUE (u.menu ({ "Window", "Realtime Analyzer" }));
		ASSERT_TRUE (u.wait_for_window_gone (window_title));
		ASSERT_TRUE (u.menu ({ "Window", "Realtime Analyzer" }));
		ASSERT_TRUE (u.wait_for_window (window_title));
		ASSERT_TRUE (u.wait_until ("the analysis running", [&] { return u.gui ([] { return RTAManager::instance ()->active (); }); }));

		/* the plot before anything plays: the grid and the legend */
		Area const plot = u.gui ([] {
			RTAWindow* w = rta_window ();
			return w ? on_screen (GTK_WIDGET (w->drawing_area ().gobj ())) : Area ();
		});
		ASSERT_FALSE (plot.empty ());
		u.move_pointer (Point { plot.x + plot.width + 100, plot.y - 100 });
		ASSERT_TRUE (u.wait_until ("the plot drawn", [&] { return u.drawn_fraction (plot) > 0.02; }));
		/* the track's curve is drawn in its colour */
		uint32_t const colour = u.gui ([] { return route_named ("tone")->presentation_info ().color (); });
		uint32_t const base = u.gui ([] { return UIConfiguration::instance ().color ("gtk_bases"); });

		/* space in the analyser window rolls the transport */
		ASSERT_TRUE (u.key ("space", window_title));
		ASSERT_TRUE (u.wait_until ("the transport rolling", [&] {
			return u.gui ([] { return program_session () && program_session ()->transport_rolling (); });
		}, 5000));

		/* the curves rise, highest at 1 kHz */
		float const x1k = u.gui ([] { return rta_window () ? rta_window ()->freq_to_x (1000.f) : -1.f; });
		float const x_legend = u.gui ([] { return rta_window () ? rta_window ()->freq_to_x (2500.f) : -1.f; });
		ASSERT_GT (x1k, 0.f);
		int const m = 24;
		int column = -1;
		ASSERT_TRUE (u.wait_until ("the plot's peak at 1 kHz", [&] {
			GdkPixbuf* now = u.grab (plot);
			if (!now) {
				return false;
			}
			column = peak_column (now, colour, base, m + 2, (int) x_legend, m, plot.height / 2);
			g_object_unref (now);
			return column >= 0 && fabsf (column - x1k) <= 8.f;
		}, 1000)) << "within a second of rolling, the highest drawn column is " << column << ", 1 kHz is at " << x1k;
		u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/rta-plot.png");

		/* closing the window leaves the audio running */
		ASSERT_TRUE (u.menu ({ "Window", "Realtime Analyzer" }));
		ASSERT_TRUE (u.wait_for_window_gone (window_title));
		EXPECT_FALSE (u.gui ([] { return RTAManager::instance ()->active (); })) << "nothing is analysed for a closed window";
		EXPECT_TRUE (u.gui ([] { return program_session ()->transport_rolling (); }));
		u.playback_peak (0);
		ASSERT_TRUE (u.wait_until ("the tone on the outputs", [&] { return u.playback_peak (0) > 0.2f; }, 5000));

		ASSERT_TRUE (u.key ("space"));
		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "rta" }, steps));

	/* the analysed routes and the window's range are kept with the session */
	std::string const instant = test_support::read_file (home.home () + "/rta/instant.xml");
	EXPECT_NE (instant.find ("<RTAManager"), std::string::npos) << instant;
	EXPECT_EQ (count_of (instant, "<RouteID"), 2) << "the master and the tone's track";
	EXPECT_NE (instant.find ("<RTAWindow min-dB=\"-60\" max-dB=\"0\""), std::string::npos) << instant;
}

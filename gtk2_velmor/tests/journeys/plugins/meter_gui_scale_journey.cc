/* Meters that ship with the program, their own GUIs opened from the mixer
 * strip: the third-octave spectrum meter's window made twice as large
 * draws its controls twice as large (its offset slider's trough twice as
 * wide), not a stretched meter beside controls left at their first size;
 * the correlation meter's scale shows its yellow middle. */

#include <array>

#include <gtkmm/window.h>

#include "journey.h"
#include "editor_steps.h"

#include "plugins/windows/lv2_plugin_ui.h"

using namespace journey;

namespace {

char const* const spectrum = "urn:praxel:lv2/oss/lv2/meters#spectr30mono";
std::string const name = "1/3 Octave Spectrum (Mono)";

/* the plug-in's entry in the track's strip opened, its window up */
::testing::AssertionResult
open_own_gui (User& u, std::string const& track, std::string const& name)
{
	::testing::AssertionResult r = u.wait_until ("its entry in the strip", [&] { return !u.gui ([&] { return plugin_entry_of (track, name); }).empty (); });
	if (r) {
		u.click_point (u.gui ([&] { return plugin_entry_of (track, name); }).centre (), 1, 2);
		r = u.wait_for_window (track + ": " + name);
	}
	return r;
}

/* the width of the offset slider's green trough: the green pixels on the
 * row at a fifth of the GUI's height, in its right-hand part where the
 * controls stand */
int
trough_width (User& u, Area const& gui)
{
	Area const row { gui.x + gui.width * 6 / 10, gui.y + gui.height / 5, gui.width - gui.width * 6 / 10, 1 };
	GdkPixbuf* p = u.grab (row);
	if (!p) {
		return 0;
	}
	int n = 0;
	int const channels = gdk_pixbuf_get_n_channels (p);
	guchar const* px = gdk_pixbuf_get_pixels (p);
	for (int x = 0; x < gdk_pixbuf_get_width (p); ++x) {
		int const r = px[x * channels], g = px[x * channels + 1], b = px[x * channels + 2];
		n += g > r + 25 && g > b + 25;
	}
	g_object_unref (p);
	return n;
}

} // namespace

TEST (Journeys, AThirdOctaveMeterWindowMadeLargerDrawsItsControlsLarger)
{
	JourneyHome home ("meter-scale");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "spectrum"));
		std::string track;
		ASSERT_TRUE (add_audio_track (u, track));
		ASSERT_TRUE (u.gui ([&] { return put_lv2_plugin_on (track, spectrum); })) << "no spectrum meter put on the track";
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (open_own_gui (u, track, name));
		std::string const window = track + ": " + name;
		Area first;
		int t0 = 0;
		ASSERT_TRUE (u.wait_until ("its own GUI drawn with its controls", [&] {
			first = u.gui ([&] { return own_plugin_gui (window); });
			t0 = first.empty () ? 0 : trough_width (u, first);
			return t0 > 4;
		}, 15000));

		/* the window made twice as large, as the user's window manager would */
		ASSERT_TRUE (u.gui ([&] {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				if (w->get_title ().find (window) == 0) {
					int ww = 0, wh = 0;
					w->get_size (ww, wh);
					w->resize (ww + first.width, wh + first.height);
					return true;
				}
			}
			return false;
		}));
		ASSERT_TRUE (u.wait_until ("the GUI twice as large", [&] {
			Area const now = u.gui ([&] { return own_plugin_gui (window); });
			return now.width >= 2 * first.width - 4 && now.height >= 2 * first.height - 4;
		}, 10000));
		int t1 = 0;
		EXPECT_TRUE (u.wait_until ("the slider's trough twice as wide", [&] {
			t1 = trough_width (u, u.gui ([&] { return own_plugin_gui (window); }));
			return t1 >= 2 * t0 - 2;
		}, 10000)) << t1 << " px wide at first " << t0;
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/spectrum-meter-larger.png");
		ASSERT_TRUE (u.close_window (window));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "spectrum" }, steps));
}

TEST (Journeys, TheCorrelationMetersScaleShowsItsYellowMiddle)
{
	JourneyHome home ("correlation-face");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const cor = "Stereo Phase Correlation Meter";
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "phase"));
		std::string track;
		ASSERT_TRUE (add_audio_track (u, track));
		ASSERT_TRUE (u.gui ([&] { return put_lv2_plugin_on (track, "urn:praxel:lv2/oss/lv2/meters#COR"); })) << "no correlation meter put on the track";
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (open_own_gui (u, track, cor));
		std::string const window = track + ": " + cor;
		/* The face is 300 x 170 at scale 1, shown as large as fits and
		 * centred. Near the outer edge of the scale at -0.35 and +0.35 the
		 * highlight lies over the red and the green band; at -0.75 and
		 * +0.75 the bands show. */
		auto colour_at = [&] (double fx, double fy) {
			Area const gui = u.gui ([&] { return own_plugin_gui (window); });
			if (gui.empty ()) {
				return std::array<int, 3> { { -1, -1, -1 } };
			}
			double const s = std::min (gui.width / 300.0, gui.height / 170.0);
			int const x = gui.x + (int)((gui.width - 300 * s) / 2 + fx * s), y = gui.y + (int)((gui.height - 170 * s) / 2 + fy * s);
			std::array<int, 3> rgb { { -1, -1, -1 } };
			if (GdkPixbuf* p = u.grab (Area { x, y, 1, 1 })) {
				guchar const* px = gdk_pixbuf_get_pixels (p);
				rgb = { { px[0], px[1], px[2] } };
				g_object_unref (p);
			}
			return rgb;
		};
		auto yellow = [] (std::array<int, 3> const& c) { return c[0] > 200 && c[1] > 200 && c[2] < 60; };
		std::array<int, 3> left, right;
		EXPECT_TRUE (u.wait_until ("the highlight on both sides of the middle", [&] {
			left = colour_at (104.5, 48.5);
			right = colour_at (195.5, 48.5);
			return yellow (left) && yellow (right);
		}, 15000)) << left[0] << "," << left[1] << "," << left[2] << " and " << right[0] << "," << right[1] << "," << right[2];
		std::array<int, 3> const red = colour_at (58.5, 72.5), green = colour_at (241.5, 72.5);
		EXPECT_TRUE (red[0] > 200 && red[1] < 80) << red[0] << "," << red[1] << "," << red[2];
		EXPECT_TRUE (green[1] > 200 && green[0] < 80) << green[0] << "," << green[1] << "," << green[2];
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/correlation-meter-face.png");
		ASSERT_TRUE (u.close_window (window));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "phase" }, steps));
}

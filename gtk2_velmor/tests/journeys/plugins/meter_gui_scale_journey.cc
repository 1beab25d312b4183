/* A meter that ships with the program, its own GUI opened from the mixer
 * strip: the third-octave spectrum meter's window made twice as large
 * draws its controls twice as large (its offset slider's trough twice as
 * wide), not a stretched meter beside controls left at their first size. */

#include <gtkmm/window.h>

#include "journey.h"
#include "editor_steps.h"

#include "plugins/windows/lv2_plugin_ui.h"

using namespace journey;

namespace {

char const* const spectrum = "urn:praxel:lv2/oss/lv2/meters#spectr30mono";
std::string const name = "1/3 Octave Spectrum (Mono)";

/* GUI thread: where the plug-in's own GUI is on the screen */
Area
own_gui_area (std::string const& window)
{
	for (GtkWidget* w : Look::of<Gtk::VBox> ().in (window).find_all ()) {
		if (LV2PluginUI* ui = dynamic_cast<LV2PluginUI*> (Glib::wrap (w))) {
			if (ui->gui_widget () && ui->gui_widget ()->get_mapped ()) {
				return on_screen (GTK_WIDGET (ui->gui_widget ()->gobj ()));
			}
		}
	}
	return Area ();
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
		ASSERT_TRUE (u.wait_until ("its entry in the strip", [&] { return !u.gui ([&] { return plugin_entry_of (track, name); }).empty (); }));
		u.click_point (u.gui ([&] { return plugin_entry_of (track, name); }).centre (), 1, 2);
		std::string const window = track + ": " + name;
		ASSERT_TRUE (u.wait_for_window (window));
		Area first;
		int t0 = 0;
		ASSERT_TRUE (u.wait_until ("its own GUI drawn with its controls", [&] {
			first = u.gui ([&] { return own_gui_area (window); });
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
			Area const now = u.gui ([&] { return own_gui_area (window); });
			return now.width >= 2 * first.width - 4 && now.height >= 2 * first.height - 4;
		}, 10000));
		int t1 = 0;
		EXPECT_TRUE (u.wait_until ("the slider's trough twice as wide", [&] {
			t1 = trough_width (u, u.gui ([&] { return own_gui_area (window); }));
			return t1 >= 2 * t0 - 2;
		}, 10000)) << t1 << " px wide at first " << t0;
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/spectrum-meter-larger.png");
		ASSERT_TRUE (u.close_window (window));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "spectrum" }, steps));
}

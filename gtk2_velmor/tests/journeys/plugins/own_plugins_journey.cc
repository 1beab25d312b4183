/* Our own LV2 EQ as a user meets it: the plug-in menus list it under its
 * maker "Praxel" (not "Unknown"); put on a track, its window shows its
 * own GUI and is titled "... (by Praxel) [LV2]"; saved with the window open
 * and the program started again with the session, the window opens with
 * its own GUI again, not the generic controls. Our drum character's own
 * GUI: dragging its output trim changes the trim and the reading above the
 * slider with it. */

#include "journey.h"

#include "velmor/mixer/route.h"
#include "velmor/plugins/plugin_insert.h"

#include "mixer/window/mixer_strip.h"
#include "plugins/processors/processor_box.h"
#include "plugins/processors/processor_entry.h"
#include "plugins/windows/lv2_plugin_ui.h"
#include "plugins/windows/plugin_ui.h"

#include <cstring>

#include <gtkmm/box.h>

using namespace journey;

namespace {

char const* const eq = "QAV EQ (Mono)";

/* GUI thread: where the track's first plug-in's row is on the screen */
Area
eq_row (std::string const& track)
{
	MixerStrip* s = mixer_strip_of (track);
	std::shared_ptr<VELMOR::Route> r = route_named (track);
	std::shared_ptr<VELMOR::Processor> p = r ? r->nth_plugin (0) : std::shared_ptr<VELMOR::Processor> ();
	ProcessorEntry* e = s && p ? s->processor_box ()->entry_of (p) : nullptr;
	return e ? on_screen (GTK_WIDGET (e->action_widget ().gobj ())) : Area ();
}

/* GUI thread: the plug-in window shown whose title holds `title` (null when none) */
PluginUIWindow*
plugin_window (std::string const& title)
{
	GtkWidget* w = Look ().in (title).kind (GTK_TYPE_WINDOW).find ();
	PluginUIWindow* pw = w ? dynamic_cast<PluginUIWindow*> (Glib::wrap (GTK_WINDOW (w))) : nullptr;
	return pw && pw->get_mapped () ? pw : nullptr;
}

/* the EQ's window shown with its own GUI, titled as the plug-in window of
 * `track` by its maker */
::testing::AssertionResult
shows_its_own_gui (User& u, std::string const& track)
{
	std::string const title = track + ": " + eq + " (by Praxel) [LV2]";
	::testing::AssertionResult r = u.wait_until ("the window \"" + title + "\"", [&] { return u.gui ([&] { return plugin_window (title) != nullptr; }); }, 10000);
	if (r && u.gui ([&] { return plugin_window (title)->is_generic (); })) {
		return ::testing::AssertionFailure () << "the window shows the generic controls, not the EQ's own GUI";
	}
	return r;
}

} // namespace

TEST (Journeys, OurOwnEqNamesItsMakerAndOpensItsOwnGuiAgainAfterARestart)
{
	JourneyHome home ("own-eq");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string track;

	Steps const first = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "eq"));
		ASSERT_TRUE (add_audio_track (u, track));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the track's strip", [&] { return !u.gui ([&] { return processor_list_of (track); }).empty (); }));
		u.click_point (u.gui ([&] { return processor_list_of (track); }).at (0.5, 0.95), 1, 2);
		ASSERT_TRUE (insert_from_plugin_selector (u, "QAV EQ", eq));
		ASSERT_TRUE (u.wait_until ("the EQ on the track", [&] { return u.gui ([&] { return (bool) route_named (track)->nth_plugin (0); }); }));
		/* the plug-in menus' "By Creator" lists it under its maker */
		EXPECT_EQ ("Praxel", u.gui ([] { return menu_creator_of (eq); }));
		/* its window, as it opens for a plug-in just put in, or by a double click */
		if (!u.gui ([&] { return plugin_window (track + ": " + eq) != nullptr; })) {
			u.click_point (u.gui ([&] { return eq_row (track); }).centre (), 1, 2);
		}
		ASSERT_TRUE (shows_its_own_gui (u, track));
		/* saved with the window open: the next start opens it again */
		ASSERT_TRUE (save_with_the_keys (u));
	};
	ASSERT_TRUE (run_program (home, { "-N", "eq" }, first));

	Steps const again = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "eq"));
		ASSERT_TRUE (shows_its_own_gui (u, track));
	};
	EXPECT_TRUE (run_program (home, { home.home () + "/eq/eq.praxel" }, again));
}

namespace {

char const* const drum = "VQ-DC Drum Character (Mono)";
/* the drum character's output trim, -18 to 6 dB */
uint32_t const trim_port = 5;

/* GUI thread: the track's first plug-in's value of a control port (-100 when there is none) */
double
control_of (std::string const& track, uint32_t port)
{
	std::shared_ptr<VELMOR::Route> r = route_named (track);
	std::shared_ptr<VELMOR::PluginInsert> pi = r ? std::dynamic_pointer_cast<VELMOR::PluginInsert> (r->nth_plugin (0)) : nullptr;
	return pi && pi->plugin_control (port) ? pi->plugin_control (port)->get_value () : -100;
}

/* A point of the drum character's GUI given in its own units (y from -1 at
 * the bottom to 1 at the top): the GUI fills the place the plug-in window
 * gives it and draws its 600 x 475 design letterboxed in the middle. */
Point
in_drum_gui (Area const& place, double gx, double gy)
{
	int const w = place.width, h = place.height;
	double const aspect = 600.0 / 475;
	int const vw = (double) w / h <= aspect ? w : (int) (aspect * h);
	int const vh = (double) w / h <= aspect ? (int) (w / aspect) : h;
	int const x0 = place.x + (w - vw) / 2, y0 = place.y + (h - vh) / 2;
	return Point { x0 + (int) ((gx + aspect) / (2 * aspect) * vw), y0 + (int) ((1.0 - gy) / 2.0 * vh) };
}

bool
same_pixels (GdkPixbuf* a, GdkPixbuf* b)
{
	if (!a || !b || gdk_pixbuf_get_width (a) != gdk_pixbuf_get_width (b) || gdk_pixbuf_get_height (a) != gdk_pixbuf_get_height (b)) {
		return false;
	}
	int const w = gdk_pixbuf_get_width (a), h = gdk_pixbuf_get_height (a), n = gdk_pixbuf_get_n_channels (a);
	for (int y = 0; y < h; ++y) {
		guchar const* pa = gdk_pixbuf_get_pixels (a) + y * gdk_pixbuf_get_rowstride (a);
		guchar const* pb = gdk_pixbuf_get_pixels (b) + y * gdk_pixbuf_get_rowstride (b);
		if (memcmp (pa, pb, (size_t) w * n) != 0) {
			return false;
		}
	}
	return true;
}

} // namespace

TEST (Journeys, OurDrumCharactersTrimReadingFollowsItsSlider)
{
	JourneyHome home ("own-drum");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string track;

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "drum"));
		ASSERT_TRUE (add_audio_track (u, track));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the track's strip", [&] { return !u.gui ([&] { return processor_list_of (track); }).empty (); }));
		u.click_point (u.gui ([&] { return processor_list_of (track); }).at (0.5, 0.95), 1, 2);
		ASSERT_TRUE (insert_from_plugin_selector (u, "Drum Character", drum));
		ASSERT_TRUE (u.wait_until ("the drum character on the track", [&] { return u.gui ([&] { return control_of (track, trim_port); }) > -99; }));
		if (u.gui ([] { return own_plugin_gui (); }).empty ()) {
			u.click_point (u.gui ([&] { return eq_row (track); }).centre (), 1, 2);
		}
		ASSERT_TRUE (u.wait_until ("its own GUI drawn", [&] {
			Area const g = u.gui ([] { return own_plugin_gui (); });
			return !g.empty () && u.drawn_fraction (g) > 0.05;
		}, 10000));
		Area const gui = u.gui ([] { return own_plugin_gui (); });
		EXPECT_NEAR (u.gui ([&] { return control_of (track, trim_port); }), 0.0, 1e-6);
		/* the reading "0.0 dB" above the trim slider */
		Point const reading = in_drum_gui (gui, 1.101, -0.178);
		Area const around { reading.x - 30, reading.y - 8, 60, 16 };
		ASSERT_TRUE (u.wait_until ("the trim's reading drawn", [&] { return u.drawn_fraction (around) > 0.02; }, 5000));
		GdkPixbuf* const before = u.grab (around);
		ASSERT_NE (nullptr, before);

		/* the trim slider dragged down (again while nothing moves: a GUI
		 * still starting up on a busy machine misses what comes too early) */
		Point const slider = in_drum_gui (gui, 1.101, -0.471);
		int polls = 0;
		ASSERT_TRUE (u.wait_until ("the trim lowered", [&] {
			if (u.gui ([&] { return control_of (track, trim_port); }) < -1.0) {
				return true;
			}
			if (polls++ % 50 == 0) {
				u.drag_points (slider, Point { slider.x, slider.y + 80 });
			}
			return false;
		}, 20000)) << "the trim is " << u.gui ([&] { return control_of (track, trim_port); });
		EXPECT_TRUE (u.wait_until ("the reading changed with it", [&] {
			GdkPixbuf* now = u.grab (around);
			bool const same = same_pixels (before, now);
			if (now) {
				g_object_unref (now);
			}
			return !same;
		}, 5000)) << "the reading above the slider still shows 0.0 dB at a trim of " << u.gui ([&] { return control_of (track, trim_port); });
		g_object_unref (before);
		ASSERT_TRUE (save_with_the_keys (u));
	};
	EXPECT_TRUE (run_program (home, { "-N", "drum" }, steps));
}

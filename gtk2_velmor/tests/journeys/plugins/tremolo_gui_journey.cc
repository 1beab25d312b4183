/* Our own tremolo's GUI as a user meets it: put on a track, its window
 * shows its own GUI; a click on the "Gated" shape and on the step-count
 * chip "16" sets the plug-in's shape and step count, and the chip of the
 * count in use is the one drawn lit; the saved session keeps the count. */

#include <algorithm>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/plugins/plugin.h"
#include "velmor/plugins/plugin_insert.h"

#include "plugins/windows/lv2_plugin_ui.h"

using namespace journey;

namespace {

char const* const tremolo = "ZP Tremolo (Mono)";
uint32_t const shape_port = 5;
uint32_t const steps_port = 9;

/* GUI thread: a control port's value of the track's tremolo (-1 when none) */
double
control (std::string const& track, uint32_t port)
{
	std::shared_ptr<VELMOR::PluginInsert> pi = plugin_on (track, tremolo);
	return pi && pi->plugin () ? pi->plugin ()->get_parameter (port) : -1;
}

/* A point of the GUI's 550 x 315 design on the screen: the GUI keeps its
 * shape in its widget, scaled to fit and centred. */
Point
at (Area const& gui, double x, double y)
{
	double const s = std::min (gui.width / 550.0, gui.height / 315.0);
	return Point { gui.x + (int) ((gui.width - 550 * s) / 2 + x * s), gui.y + (int) ((gui.height - 315 * s) / 2 + y * s) };
}

/* The brightest pixel (r + g + b) of the screen's square of 13 pixels
 * around the GUI's point (x, y). */
int
brightest (User& u, Area const& gui, int x, int y)
{
	Point const c = at (gui, x, y);
	GdkPixbuf* p = u.grab (Area { c.x - 6, c.y - 6, 13, 13 });
	if (!p) {
		return -1;
	}
	int m = 0;
	int const n = gdk_pixbuf_get_n_channels (p), stride = gdk_pixbuf_get_rowstride (p);
	guchar const* px = gdk_pixbuf_get_pixels (p);
	for (int r = 0; r < gdk_pixbuf_get_height (p); ++r) {
		for (int c = 0; c < gdk_pixbuf_get_width (p); ++c) {
			guchar const* q = px + r * stride + c * n;
			m = std::max (m, q[0] + q[1] + q[2]);
		}
	}
	g_object_unref (p);
	return m;
}

} // namespace

TEST (Journeys, TremoloGuiSetsTheStepCountAndLightsItsChip)
{
	JourneyHome home ("tremolo-gui");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string track;

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "trem"));
		ASSERT_TRUE (add_audio_track (u, track));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the track's strip", [&] { return !u.gui ([&] { return processor_list_of (track); }).empty (); }));
		u.click_point (u.gui ([&] { return processor_list_of (track); }).at (0.5, 0.95), 1, 2);
		ASSERT_TRUE (insert_from_plugin_selector (u, "ZP Tremolo", tremolo));
		ASSERT_TRUE (u.wait_until ("the tremolo on the track", [&] { return u.gui ([&] { return (bool) plugin_on (track, tremolo); }); }));
		if (u.gui ([] { return own_plugin_gui (); }).empty ()) {
			u.click_point (u.gui ([&] { return plugin_entry_of (track, tremolo); }).centre (), 1, 2);
		}
		ASSERT_TRUE (u.wait_until ("the tremolo's own GUI", [&] { return !u.gui ([] { return own_plugin_gui (); }).empty (); }, 10000));
		ASSERT_TRUE (u.wait_until ("its own GUI drawn", [&] { return u.drawn_fraction (u.gui ([] { return own_plugin_gui (); })) > 0.05; }, 10000));
		Area const gui = u.gui ([] { return own_plugin_gui (); });

		/* "Gated" (second shape column, third row) and the chip "16" (second
		 * column, fourth row), at their places in the 550 x 315 window */
		u.click_point (at (gui, 185, 315 - 205));
		ASSERT_TRUE (u.wait_until ("the Gated shape", [&] { return u.gui ([&] { return control (track, shape_port); }) == 6; }, 5000))
		        << "the shape is " << u.gui ([&] { return control (track, shape_port); });
		u.click_point (at (gui, 297, 135));
		ASSERT_TRUE (u.wait_until ("sixteen steps", [&] { return u.gui ([&] { return control (track, steps_port); }) == 16; }, 5000))
		        << "the step count is " << u.gui ([&] { return control (track, steps_port); });
		/* away from the chips, which shrink under the pointer */
		u.move_pointer (at (gui, 500, 300));
		/* the chip "16" lit, "6" (first column, first row) not */
		EXPECT_TRUE (u.wait_until ("the chip of the count in use lit", [&] {
			return brightest (u, gui, 297, 135) > brightest (u, gui, 272, 60) + 100;
		}, 5000)) << "chip 16: " << brightest (u, gui, 297, 135) << ", chip 6: " << brightest (u, gui, 272, 60);
		ASSERT_TRUE (save_with_the_keys (u));
	};
	ASSERT_TRUE (run_program (home, { "-N", "trem" }, steps));
	/* the saved session keeps the count the chip set */
	std::string const saved = test_support::read_file (home.home () + "/trem/trem.praxel");
	EXPECT_NE (std::string::npos, saved.find ("symbol=\"steps\" value=\"16\"")) << "the saved session has no step count of 16";
}

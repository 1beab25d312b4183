/* The polarity optimiser as a user reaches it: two tracks play the same
 * tone, the second one inverted; a range dragged across both with the Range
 * Tool and Editor > Tools > "Optimize Polarity..." open "Polarity Optimization
 * Results", which lists every channel and the approximate gains, and has
 * already applied its first set: the tracks now play in phase. */

#include <algorithm>

#include <glib/gstdio.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/control/controls.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "editing/rows/route_time_axis_view.h"
#include "export/pol_max_result.h"

using namespace journey;

namespace {

std::string const results = "Polarity Optimization Results";

Editor*
editor ()
{
	return dynamic_cast<Editor*> (PublicEditor::instance ());
}

/* GUI thread: where a track's row is on the screen */
Area
row_of (std::string const& name)
{
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (!rtv || !rtv->route () || rtv->route ()->name () != name) {
			continue;
		}
		Area const canvas = on_screen (GTK_WIDGET (editor ()->get_canvas ()->gobj ()));
		VelmorCanvas::Rect const r = rtv->canvas_display ()->item_to_window (VelmorCanvas::Rect (0, 0, canvas.width, rtv->current_height ()));
		return on_screen (GTK_WIDGET (editor ()->get_canvas ()->gobj ()), Area { (int) r.x0, (int) r.y0, (int) r.width (), (int) r.height () });
	}
	return Area ();
}

/* GUI thread: the results window, when it is up */
PolMaxResult*
results_window ()
{
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		if (PolMaxResult* r = dynamic_cast<PolMaxResult*> (w)) {
			if (r->get_mapped ()) {
				return r;
			}
		}
	}
	return nullptr;
}

bool
inverted (std::string const& name)
{
	std::shared_ptr<VELMOR::Route> r = route_named (name);
	return r && r->phase_control ()->inverted (0) && r->phase_control ()->inverted (1);
}

bool
upright (std::string const& name)
{
	std::shared_ptr<VELMOR::Route> r = route_named (name);
	return r && !r->phase_control ()->inverted (0) && !r->phase_control ()->inverted (1);
}

} // namespace

TEST (Journeys, PolarityOptimizerResultsShowTheChannelsAndPutThemInPhase)
{
	JourneyHome home ("polarity");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const media = home.media ();
	ASSERT_TRUE (write_stereo_tone (media + "/a.wav", 4.0, 220, 0.3, 0.3));
	ASSERT_TRUE (write_stereo_tone (media + "/b.wav", 4.0, 220, -0.3, -0.3));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "pol"));
		ASSERT_TRUE (import_files (u, "media", { "a.wav", "b.wav" }));
		ASSERT_TRUE (u.wait_until ("both tracks", [&] { return u.gui ([] { return route_named ("a") && route_named ("b"); }); }));
		ASSERT_TRUE (u.click (Look::tooltip ("Zoom to Session").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("both rows", [&] {
			return u.gui ([] { return !row_of ("a").empty () && !row_of ("b").empty (); });
		}));
		EXPECT_TRUE (u.gui ([] { return upright ("a") && upright ("b"); }));

		/* the Range Tool, and a range over both tracks' first seconds */
		ASSERT_TRUE (u.key ("r"));
		Area const a = u.gui ([] { return row_of ("a"); });
		Area const b = u.gui ([] { return row_of ("b"); });
		u.drag_points (a.at (0.15, 0.5), b.at (0.6, 0.5));
		ASSERT_TRUE (u.wait_until ("a range on two tracks", [&] {
			return u.gui ([] { return !editor ()->get_selection ().time.empty () && editor ()->get_selection ().tracks.size () == 2; });
		}, 5000));

		ASSERT_TRUE (u.menu ({ "Editor", "Tools", "Optimize Polarity..." }));
		ASSERT_TRUE (u.wait_for_window (results, 30000));
		ASSERT_TRUE (u.wait_until ("its rows", [&] { return u.gui ([] { return results_window () && results_window ()->n_channels () == 4; }); }));
		u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/polarity-results.png");

		/* every channel is listed by its track, and the gains follow them */
		for (char const* row : { "a chn 1", "a chn 2", "b chn 1", "b chn 2" }) {
			EXPECT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in (results), row)) << row << " is not listed";
		}
		/* the first set is applied as the window opens: one track turned over */
		EXPECT_TRUE (u.gui ([] { return (inverted ("a") && upright ("b")) || (upright ("a") && inverted ("b")); }))
		        << "the tracks still play against each other";
		EXPECT_EQ (0, u.gui ([] { return results_window () ? results_window ()->applied_set () : -1; }));

		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "pol" }, steps));
}

/* Layers and locks as a user meets them: a first take recorded with the
 * buttons and locked from the Region menu stays where it is when dragged;
 * the row's header menu stacks its layers, and a second take recorded over
 * the first climbs to a layer of its own while it records, showing the
 * first one's covered stretch. The saved session holds the lock and the
 * layers. */

#include <algorithm>

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "journey.h"

#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "editing/drags/drag_manager.h"
#include "canvas/container.h"

#include "app/ui/velmor_ui.h"
#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"

using namespace journey;

namespace {

RouteTimeAxisView*
row_of (std::shared_ptr<VELMOR::Track> const& t)
{
	return t ? dynamic_cast<RouteTimeAxisView*> (program_editor ()->time_axis_view_from_stripable (t)) : nullptr;
}

/* GUI thread: the first track of the session */
std::shared_ptr<VELMOR::Track>
first_track ()
{
	if (!program_session ()) {
		return std::shared_ptr<VELMOR::Track> ();
	}
	for (auto const& r : *program_session ()->get_routes ()) {
		if (std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (r)) {
			return t;
		}
	}
	return std::shared_ptr<VELMOR::Track> ();
}

struct Take {
	long long start = 0;
	long long length = 0;
	unsigned layer = 0;
	bool locked = false;
	Area area;
};

/* GUI thread: the takes on the first track, by layer, with where they show */
std::vector<Take>
takes ()
{
	std::vector<Take> out;
	std::shared_ptr<VELMOR::Track> t = first_track ();
	if (!t || !t->playlist ()) {
		return out;
	}
	RouteTimeAxisView* rtv = row_of (t);
	for (auto const& r : t->playlist ()->region_list ()) {
		Take k { (long long) r->position_sample (), (long long) r->length_samples (), r->layer (), r->locked (), Area () };
		if (rtv && rtv->view ()) {
			if (RegionView* rv = rtv->view ()->find_view (r)) {
				VelmorCanvas::Rect const a = rv->get_canvas_group ()->item_to_window (VelmorCanvas::Rect (0, 0, rv->width (), rv->height ()));
				k.area = on_screen (editor_canvas (), Area { (int) a.x0, (int) a.y0, (int) a.width (), (int) a.height () });
			}
		}
		out.push_back (k);
	}
	std::sort (out.begin (), out.end (), [] (Take const& a, Take const& b) { return a.layer < b.layer; });
	return out;
}

StreamView*
lane ()
{
	RouteTimeAxisView* rtv = row_of (first_track ());
	return rtv ? rtv->view () : nullptr;
}

long long
transport ()
{
	return (long long) program_session ()->transport_sample ();
}

::testing::AssertionResult
stop (User& u)
{
	::testing::AssertionResult r = u.click (Look::action ("Transport/Stop").in_main_window ());
	if (r) {
		r = u.wait_until ("the transport stopped", [&] { return u.gui ([] { return program_session ()->transport_stopped (); }); }, 5000);
	}
	return r;
}

} // namespace

TEST (Journeys, StackedTakeClimbsOverALockedTake)
{
	JourneyHome home ("stacked");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "stack"));

		/* the first take, two seconds long */
		ASSERT_TRUE (start_recording_with_the_buttons (u));
		ASSERT_TRUE (u.wait_until ("two seconds recorded", [&] { return u.gui ([] { return transport (); }) > 2 * 48000; }, 10000));
		ASSERT_TRUE (stop (u));
		ASSERT_TRUE (u.wait_until ("the first take", [&] { return u.gui ([] { return takes ().size (); }) == 1; }, 5000));
		ASSERT_TRUE (u.click (Look::tooltip ("Zoom to Session").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the take across the timeline", [&] { return u.gui ([] { return takes (); }).front ().area.width > 400; }));

		/* selected with a click, locked from the Region menu */
		Take first = u.gui ([] { return takes (); }).front ();
		u.click_point (first.area.at (0.5, 0.3));
		ASSERT_TRUE (u.wait_until ("the take selected", [&] { return u.gui ([] { return program_editor ()->get_selection ().regions.size (); }) == 1; }));
		ASSERT_TRUE (u.menu ({ "Region", "Position", "Lock" }));
		ASSERT_TRUE (u.wait_until ("the take locked", [&] { return u.gui ([] { return takes (); }).front ().locked; }));

		/* a drag of a locked take leaves it where it is */
		Point const from = first.area.at (0.4, 0.7);
		u.drag_points (from, Point { from.x + 120, from.y });
		ASSERT_TRUE (u.wait_until ("the drag done", [&] { return u.gui ([] { return !program_editor ()->drags ()->active (); }); }));
		EXPECT_EQ (first.start, u.gui ([] { return takes (); }).front ().start) << "a locked take moved";

		/* the row's layers stacked from its header menu */
		ASSERT_TRUE (u.click (Look::named ("AudioTrackControlsBase*").in_main_window (), 3));
		ASSERT_TRUE (u.wait_for (Look::text ("Layers")));
		/* a click on "Layers" opens its submenu, whatever submenu the way
		 * to it passed over */
		ASSERT_TRUE (u.popup_entry ({ "Layers" }));
		ASSERT_TRUE (u.popup_entry ({ "Stacked" }));
		ASSERT_TRUE (u.wait_until ("the lane stacked", [&] { return u.gui ([] { return lane ()->layer_display () == StreamView::Stacked; }); }));

		/* the second take from the start, over the first: while it records
		 * it has a band of its own above the first */
		ASSERT_TRUE (u.key ("Home"));
		ASSERT_TRUE (u.wait_until ("the playhead at the start", [&] { return u.gui ([] { return transport (); }) == 0; }));
		/* the transport may have stayed armed after the first take */
		if (u.gui ([] { return program_session ()->record_status () != VELMOR::Session::Enabled; })) {
			ASSERT_TRUE (u.click (Look::action ("Transport/Record").in_main_window ()));
		}
		ASSERT_TRUE (u.wait_until ("the transport armed", [&] { return u.gui ([] { return program_session ()->record_status () == VELMOR::Session::Enabled; }); }, 5000));
		ASSERT_TRUE (u.click (Look::action ("Transport/Roll").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("recording", [&] { return u.gui ([] { return program_session ()->actively_recording (); }); }, 5000));
		ASSERT_TRUE (u.wait_until ("the take being recorded on a layer of its own", [&] {
			return u.gui ([] { return lane ()->layers () == 2 && lane ()->region_views ().size () == 2; });
		}, 5000));
		ASSERT_TRUE (u.wait_until ("a second recorded", [&] { return u.gui ([] { return transport (); }) > 48000; }, 10000));
		ASSERT_TRUE (stop (u));
		ASSERT_TRUE (u.wait_until ("the second take", [&] { return u.gui ([] { return takes ().size (); }) == 2; }, 5000));
		std::vector<Take> const both = u.gui ([] { return takes (); });
		EXPECT_EQ (0u, both[0].layer);
		EXPECT_EQ (1u, both[1].layer);
		EXPECT_TRUE (both[0].locked);
		EXPECT_LT (both[1].area.y + both[1].area.height, both[0].area.y + 2) << "the upper take is not drawn above the lower one";
		/* the lower take shows where the upper one hides it */
		EXPECT_EQ (1u, u.gui ([] {
			for (RegionView* rv : lane ()->region_views ()) {
				if (rv->region ()->layer () == 0) {
					return rv->coverage_frame ().size ();
				}
			}
			return (size_t) 0;
		}));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/stacked-takes.png");
		/* a picture of the strip-silence preview over the upper take */
		u.gui ([] {
			for (RegionView* rv : lane ()->region_views ()) {
				if (rv->region ()->layer () == 1) {
					const VELMOR::samplepos_t p = rv->region ()->position_sample ();
					rv->set_silent_frames ({ { p + 4800, p + 14400 }, { p + 24000, p + 30000 } }, -40);
				}
			}
			return true;
		});
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/silent-frames.png");
		u.gui ([] {
			for (RegionView* rv : lane ()->region_views ()) {
				rv->drop_silent_frames ();
			}
			return true;
		});

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "stack" }, steps));

	/* the saved session: a locked region on layer 0, and one on layer 1 */
	std::string const state = test_support::read_file (home.home () + "/stack/stack.praxel");
	EXPECT_NE (std::string::npos, state.find ("locked=\"1\"")) << "the lock is not saved";
	EXPECT_NE (std::string::npos, state.find ("layer=\"1\"")) << "the second take's layer is not saved";
}

/* A named range swept with Ctrl along the range bar over the tone's
 * region: it is made from "unnamed" and saved with the session, while a
 * plain press there only moves the playhead. A Ctrl+click inside the range
 * then selects the time between its two ends in the range tool, and the
 * region under them in the grab tool. */

#include <string>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "../../common/test_support.h"
#include "common_steps.h"
#include "editor_steps.h"
#include "journey.h"

#include "editing/context/selection.h"
#include "editing/regions/region_view.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

using namespace journey;

namespace {

/* GUI thread: the range markers of the session, as name, start and end */
struct Range {
	std::string name;
	long long start = -1;
	long long end = -1;
};

std::vector<Range>
ranges ()
{
	std::vector<Range> r;
	VELMOR::Session* s = program_session ();
	if (!s || !s->locations ()) {
		return r;
	}
	for (VELMOR::Location* l : s->locations ()->list_copy ()) {
		if (l->is_range_marker ()) {
			r.push_back (Range { l->name (), (long long) l->start_sample (), (long long) l->end_sample () });
		}
	}
	return r;
}

/* GUI thread: the time selection ({-1, -1} for none) and how many regions are selected */
std::pair<long long, long long>
time_selected ()
{
	Selection const& s = program_editor ()->get_selection ();
	if (s.time.empty ()) {
		return std::make_pair (-1LL, -1LL);
	}
	return std::make_pair ((long long) s.time.start_time ().samples (), (long long) s.time.end_time ().samples ());
}

size_t
regions_selected ()
{
	return program_editor ()->get_selection ().regions.size ();
}

} // namespace

TEST (Journeys, ARangeSweptOnTheRangeBarAndAClickBetweenItsEnds)
{
	JourneyHome home ("rangebar");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (tone_in_media (home));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "rangebar"));
		ASSERT_TRUE (tone_across_the_timeline (u));
		std::vector<PlacedRegion> const regions = u.gui ([] { return first_track_regions (); });
		ASSERT_EQ (1u, regions.size ());
		Area const frame = regions.front ().area;
		Area const bar = u.gui ([] { return ruler_bar (Editor::RulerRange); });
		ASSERT_FALSE (bar.empty ());
		int const y = bar.y + bar.height / 2;
		Point const from { frame.x + frame.width / 5, y };
		Point const to { frame.x + frame.width * 4 / 5, y };

		/* a plain drag on the bar adds no range */
		u.drag_points (Point { frame.x + frame.width / 3, y }, Point { frame.x + frame.width / 2, y });
		ASSERT_TRUE (u.wait_until ("the playhead moved", [&] { return u.gui ([] { return (long long) program_session ()->transport_sample (); }) > regions.front ().start; }, 5000));
		EXPECT_TRUE (u.gui ([] { return ranges (); }).empty ());

		/* with Ctrl: a new range from the press to the release; while the
		 * button is held the swept span shows on the bar, and only there */
		Area const span { from.x + 10, bar.y + 2, to.x - from.x - 20, bar.height - 4 };
		Area const beyond { to.x + 150, bar.y + 2, 40, bar.height - 4 };
		GdkPixbuf* span_before = u.grab (span);
		GdkPixbuf* beyond_before = u.grab (beyond);
		ASSERT_TRUE (span_before && beyond_before);
		int span_changed = -1, beyond_changed = -1;
		u.drag_points_holding (from, to, [&] {
			/* the bar draws once the motion is in */
			u.wait_until ("the span on the bar", [&] {
				GdkPixbuf* now = u.grab (span);
				span_changed = pixels_apart (span_before, now);
				g_object_unref (now);
				return span_changed > span.width * span.height / 2;
			}, 5000);
			GdkPixbuf* now = u.grab (beyond);
			beyond_changed = pixels_apart (beyond_before, now);
			g_object_unref (now);
		}, 1, "<Control>");
		g_object_unref (span_before);
		g_object_unref (beyond_before);
		EXPECT_GT (span_changed, span.width * span.height / 2) << "the swept span is drawn over the bar";
		EXPECT_EQ (0, beyond_changed) << "nothing past the pointer";
		ASSERT_TRUE (u.wait_until ("a new range", [&] { return u.gui ([] { return ranges (); }).size () == 1; }, 5000));
		Range const r = u.gui ([] { return ranges (); }).front ();
		EXPECT_EQ ("unnamed1", r.name);
		EXPECT_NEAR (regions.front ().start + regions.front ().length / 5, r.start, regions.front ().length / 50);
		EXPECT_NEAR (regions.front ().start + regions.front ().length * 4 / 5, r.end, regions.front ().length / 50);
		u.save_screen (home.path ("range-bar-sweep.png"));

		/* a Ctrl+click inside it in the range tool: the time between its ends */
		Point const inside { frame.x + frame.width / 2, y };
		ASSERT_TRUE (u.click (Look::tooltip ("Range Mode (select time ranges)").in_main_window ()));
		u.click_point (inside, 1, 1, "<Control>");
		EXPECT_TRUE (u.wait_until ("the range's time selected", [&] { return u.gui ([] { return time_selected (); }) == std::make_pair (r.start, r.end); }, 5000));
		EXPECT_EQ (1u, u.gui ([] { return ranges (); }).size ()) << "a click adds no range";

		/* in the grab tool: the region under them */
		ASSERT_TRUE (u.click (Look::tooltip ("Grab Mode (select/move objects)").in_main_window ()));
		u.click_point (inside, 1, 1, "<Control>");
		EXPECT_TRUE (u.wait_until ("the region selected", [&] { return u.gui ([] { return regions_selected (); }) == 1; }, 5000));

		ASSERT_TRUE (save_with_the_keys (u));
		std::string const state = test_support::read_file (home.home () + "/rangebar/rangebar.praxel");
		EXPECT_NE (std::string::npos, state.find ("name=\"unnamed1\"")) << "the range is saved";
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "rangebar" }, steps));
}

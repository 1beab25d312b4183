/* Editing as a user edits on the timeline: an imported region dragged later,
 * its start trimmed, split under the pointer with "s"; undo and redo step
 * back and forth; a part duplicated with Alt+d, its copy selected again by
 * redo; a click on the "Location Markers" bar adds a mark there;
 * a range made with a Ctrl-drag on the "Range Markers" bar has its start
 * dragged, and only the start moves; one part's polarity is inverted from
 * the Region menu, whose entry greys out once both parts, one inverted and
 * one not, are selected. The saved session holds the result. */

#include <algorithm>

#include <glib/gstdio.h>

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "journey.h"

#include "velmor/media/audioregion.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/mixer/track.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "editing/markers/velmor_marker.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"

using namespace journey;

namespace {

long long
spp ()
{
	return (long long) program_editor ()->get_current_zoom ();
}

/* GUI thread: the marks and ranges the user made (not the session range) */
struct Loc {
	std::string name;
	bool mark = false;
	long long start = 0;
	long long end = 0;
};

std::vector<Loc>
locations ()
{
	std::vector<Loc> out;
	for (VELMOR::Location* l : program_session ()->locations ()->list ()) {
		if (l->is_session_range () || l->is_auto_loop () || l->is_auto_punch ()) {
			continue;
		}
		out.push_back (Loc { l->name (), l->is_mark (), (long long) l->start ().samples (), (long long) l->end ().samples () });
	}
	return out;
}

size_t
undo_depth ()
{
	return program_session ()->undo_depth ();
}

/* GUI thread: how many region views are selected */
size_t
selected_regions ()
{
	return program_editor ()->get_selection ().regions.size ();
}

/* GUI thread: the gains of the first track's regions, in time order; a
 * negative one plays inverted */
std::vector<float>
first_track_gains ()
{
	std::vector<float> out;
	std::shared_ptr<VELMOR::Playlist> pl = tracks_with_playlists ().front ()->playlist ();
	VELMOR::RegionList const held = pl->region_list ();
	std::vector<std::shared_ptr<VELMOR::Region>> rs (held.begin (), held.end ());
	std::sort (rs.begin (), rs.end (), [] (auto const& a, auto const& b) { return a->position () < b->position (); });
	for (auto const& r : rs) {
		if (auto ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (r)) {
			out.push_back (ar->scale_amplitude ());
		}
	}
	return out;
}

/* GUI thread: whether Region > Gain > Invert Polarity can be chosen */
bool
polarity_entry_sensitive ()
{
	for (MenuEntry const& e : main_menu_entries ()) {
		if (e.path == std::vector<std::string> { "Region", "Gain", "Invert Polarity" }) {
			return e.sensitive;
		}
	}
	return false;
}

/* GUI thread: where the selected regions start, in time order */
std::vector<long long>
selected_starts ()
{
	std::vector<long long> out;
	for (RegionView* rv : program_editor ()->get_selection ().regions) {
		out.push_back ((long long) rv->region ()->position_sample ());
	}
	std::sort (out.begin (), out.end ());
	return out;
}

} // namespace

TEST (Journeys, EditRegionsAndMarkersOnTheTimeline)
{
	JourneyHome home ("editing");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const media = home.media ();
	ASSERT_TRUE (write_stereo_tone (media + "/tone.wav", 4.0, 440, 0.5, 0.5));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "edit"));
		/* wide enough to work on */
		ASSERT_TRUE (tone_across_the_timeline (u));
		long long const px = u.gui ([] { return spp (); });
		std::vector<PlacedRegion> r = u.gui ([] { return first_track_regions (); });
		long long const length = r[0].length;
		ASSERT_EQ (0, r[0].start);

		/* a drag of the region 80 pixels later */
		size_t depth = u.gui ([] { return undo_depth (); });
		Point from = r[0].area.at (0.3, 0.7);
		u.drag_points (from, Point { from.x + 80, from.y });
		ASSERT_TRUE (u.wait_until ("the region moved", [&] { return u.gui ([] { return first_track_regions (); }).front ().start > 0; }, 5000));
		r = u.gui ([] { return first_track_regions (); });
		EXPECT_NEAR ((double) r[0].start, 80.0 * px, 2.0 * px) << "the region is not where it was dropped";
		EXPECT_EQ (length, r[0].length);
		EXPECT_EQ (depth + 1, u.gui ([] { return undo_depth (); })) << "the move is not one undo step";
		long long const moved_to = r[0].start;

		/* its start trimmed 60 pixels later: a drag from just inside its left
		 * edge, in the lower half (the object tool's half in smart mode) */
		depth = u.gui ([] { return undo_depth (); });
		from = Point { r[0].area.x + 4, r[0].area.y + r[0].area.height * 2 / 3 };
		u.drag_points (from, Point { from.x + 60, from.y });
		ASSERT_TRUE (u.wait_until ("the region trimmed", [&] { return u.gui ([] { return first_track_regions (); }).front ().length < length; }, 5000));
		r = u.gui ([] { return first_track_regions (); });
		EXPECT_EQ (moved_to + length, r[0].start + r[0].length) << "trimming the start moved the end";
		EXPECT_NEAR ((double) (r[0].start - moved_to), 60.0 * px, 2.0 * px);
		EXPECT_EQ (depth + 1, u.gui ([] { return undo_depth (); }));
		long long const trimmed_to = r[0].start;
		long long const trimmed = r[0].length;

		/* split with "s" under the pointer, in the middle of it */
		Point const middle = r[0].area.at (0.5, 0.5);
		u.move_pointer (Point { middle.x - 1, middle.y });
		u.move_pointer (middle);
		ASSERT_TRUE (u.key ("s"));
		ASSERT_TRUE (u.wait_until ("two regions", [&] { return u.gui ([] { return first_track_regions (); }).size () == 2; }, 5000));
		r = u.gui ([] { return first_track_regions (); });
		EXPECT_EQ (trimmed_to, r[0].start);
		EXPECT_EQ (r[0].start + r[0].length, r[1].start) << "the parts do not meet";
		EXPECT_EQ (trimmed, r[0].length + r[1].length) << "the parts are not the region";
		long long const cut = r[1].start;

		/* undo joins them, redo splits them again */
		ASSERT_TRUE (u.key ("<Control>z"));
		ASSERT_TRUE (u.wait_until ("one region again", [&] { return u.gui ([] { return first_track_regions (); }).size () == 1; }, 5000));
		EXPECT_EQ (trimmed, u.gui ([] { return first_track_regions (); }).front ().length);
		ASSERT_TRUE (u.key ("<Control>r"));
		ASSERT_TRUE (u.wait_until ("two regions again", [&] { return u.gui ([] { return first_track_regions (); }).size () == 2; }, 5000));
		EXPECT_EQ (cut, u.gui ([] { return first_track_regions (); })[1].start);

		/* the later part clicked and duplicated with Alt+d: the copy follows
		 * it, selected; undone and redone, the copy comes back selected */
		r = u.gui ([] { return first_track_regions (); });
		long long const copy_at = r[1].start + r[1].length;
		u.click_point (r[1].area.at (0.5, 0.7));
		ASSERT_TRUE (u.wait_until ("the later part selected", [&] { return u.gui ([] { return selected_starts (); }) == std::vector<long long> { cut }; }, 5000));
		ASSERT_TRUE (u.key ("<Alt>d"));
		ASSERT_TRUE (u.wait_until ("the copy, selected", [&] {
			return u.gui ([] { return first_track_regions (); }).size () == 3 && u.gui ([] { return selected_starts (); }) == std::vector<long long> { copy_at };
		}, 5000));
		ASSERT_TRUE (u.key ("<Control>z"));
		ASSERT_TRUE (u.wait_until ("the copy gone", [&] { return u.gui ([] { return first_track_regions (); }).size () == 2; }, 5000));
		ASSERT_TRUE (u.key ("<Control>r"));
		EXPECT_TRUE (u.wait_until ("the copy back, selected", [&] {
			return u.gui ([] { return first_track_regions (); }).size () == 3 && u.gui ([] { return selected_starts (); }) == std::vector<long long> { copy_at };
		}, 5000)) << "selected after redo: " << u.gui ([] { return selected_starts ().size (); });
		ASSERT_TRUE (u.key ("Escape"));

		/* a click on the "Location Markers" bar adds a mark there */
		Area const marker_bar = u.area_of (Look::text ("Location Markers").in_main_window ());
		ASSERT_FALSE (marker_bar.empty ()) << "the Location Markers bar is not shown";
		int const mark_x = u.gui ([] { return timeline_x (2 * 48000); });
		u.click_point (Point { mark_x, marker_bar.y + marker_bar.height / 2 });
		ASSERT_TRUE (u.wait_until ("a mark", [&] { return u.gui ([] { return locations (); }).size () == 1; }, 5000));
		std::vector<Loc> l = u.gui ([] { return locations (); });
		EXPECT_TRUE (l[0].mark);
		/* where it was clicked, to a pixel, or on the grid nearby */
		EXPECT_NEAR ((double) l[0].start, 2.0 * 48000, 48000.0 / 4) << "the mark is not where the bar was clicked";

		/* a range: Ctrl-drag on the "Range Markers" bar */
		Area const range_bar = u.area_of (Look::text ("Range Markers").in_main_window ());
		ASSERT_FALSE (range_bar.empty ()) << "the Range Markers bar is not shown";
		int const rx0 = u.gui ([] { return timeline_x (48000 / 2); });
		int const rx1 = u.gui ([] { return timeline_x (3 * 48000); });
		int const ry = range_bar.y + range_bar.height / 2;
		u.drag_points (Point { rx0, ry }, Point { rx1, ry }, 1, "<Control>");
		ASSERT_TRUE (u.wait_until ("a range", [&] { return u.gui ([] { return locations (); }).size () == 2; }, 5000));
		Loc range;
		for (Loc const& x : u.gui ([] { return locations (); })) {
			if (!x.mark) {
				range = x;
			}
		}
		ASSERT_GT (range.end, range.start) << "no range was made";

		/* its start dragged later: only the start moves */
		Point const grip = u.gui ([&] { return marker_grip (range.name); });
		ASSERT_GE (grip.x, 0) << "the range's start marker is not on the screen";
		u.drag_points (grip, Point { grip.x + 40, grip.y });
		ASSERT_TRUE (u.wait_until ("the range's start moved", [&] {
			for (Loc const& x : u.gui ([] { return locations (); })) {
				if (x.name == range.name && x.start > range.start) {
					return true;
				}
			}
			return false;
		}, 5000));
		for (Loc const& x : u.gui ([] { return locations (); })) {
			if (x.name == range.name) {
				EXPECT_NEAR ((double) (x.start - range.start), 40.0 * px, 2.0 * px);
				EXPECT_EQ (range.end, x.end) << "the range's end followed its start";
			}
		}
		std::vector<Loc> const made = u.gui ([] { return locations (); });
		ASSERT_GE (made.size (), 2u) << "the mark and the range are not both in the session";

		/* the first part's polarity inverted from the Region menu; with the
		 * second part selected too the two differ, and the menu entry is
		 * greyed out */
		r = u.gui ([] { return first_track_regions (); });
		ASSERT_EQ (3u, r.size ()) << "the two parts and the copy";
		u.click_point (r[0].area.at (0.5, 0.8));
		ASSERT_TRUE (u.wait_until ("the first part selected", [&] { return u.gui ([] { return selected_regions (); }) == 1; }, 5000));
		ASSERT_TRUE (u.menu ({ "Region", "Gain", "Invert Polarity" }));
		ASSERT_TRUE (u.wait_until ("the first part inverted", [&] { return u.gui ([] { return first_track_gains (); }).front () < 0; }, 5000));
		EXPECT_GT (u.gui ([] { return first_track_gains (); })[1], 0) << "the second part was inverted too";
		EXPECT_TRUE (u.gui ([] { return polarity_entry_sensitive (); })) << "one region: its polarity can be inverted back";
		u.click_point (r[1].area.at (0.5, 0.8), 1, 1, "<Control>");
		ASSERT_TRUE (u.wait_until ("both parts selected", [&] { return u.gui ([] { return selected_regions (); }) == 2; }, 5000));
		EXPECT_FALSE (u.gui ([] { return polarity_entry_sensitive (); })) << "the parts differ: one inverted, one not";

		/* the session as saved: the mark and the range as they were left
		 * (read here: the steps run apart from the test's own process) */
		ASSERT_TRUE (u.key ("<Control>s"));
		std::string const file = home.home () + "/edit/edit.praxel";
		for (Loc const& l : made) {
			EXPECT_TRUE (u.wait_until (l.name + " in the saved session", [&] {
				return test_support::read_file (file).find ("name=\"" + l.name + "\"") != std::string::npos;
			}, 5000));
		}
		EXPECT_TRUE (u.wait_until ("the inverted part in the saved session", [&] {
			return test_support::read_file (file).find ("scale-amplitude=\"-1\"") != std::string::npos;
		}, 5000));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "edit" }, steps));
}

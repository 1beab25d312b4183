/* A cue marker added to a region (Region > Markers > "Add Region Cue
 * Marker", named in its dialog) is drawn where it is in the region, and
 * stays there when the editor zooms in and out: once it stayed on the pixel
 * where it was first drawn. */

#include <cmath>

#include <gtkmm/entry.h>

#include "journey.h"

#include "velmor/media/region.h"
#include "velmor/session/session.h"

#include "canvas/container.h"
#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "editing/markers/velmor_marker.h"
#include "editing/regions/region_view.h"

#include "editor_steps.h"

using namespace journey;

namespace {

struct Drawn {
	bool found = false;
	int x = 0;        /* where the marker is on the screen */
	int expected = 0; /* where its place in the region is */
};

/* GUI thread: the one region's first cue marker, where it is drawn and
 * where the timeline puts its place */
Drawn
cue_marker_drawn ()
{
	Drawn d;
	RegionView* rv = only_region_view ();
	if (!rv || rv->cue_markers ().empty ()) {
		return d;
	}
	auto const& m = rv->cue_markers ().front ();
	VelmorCanvas::Container& item = m.first->the_item ();
	if (!item.visible ()) {
		return d;
	}
	VelmorCanvas::Duple const at = item.item_to_window (VelmorCanvas::Duple (0, 0));
	Area const canvas = on_screen (editor_canvas ());
	d.found = true;
	d.x = canvas.x + (int) std::lround (at.x);
	std::shared_ptr<VELMOR::Region> r = rv->region ();
	d.expected = timeline_x (r->position_sample () + (m.second.position ().samples () - r->start_sample ()));
	return d;
}

} // namespace

TEST (Journeys, ARegionCueMarkerStaysInPlaceThroughZooms)
{
	JourneyHome home ("cue-zoom");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (tone_in_media (home));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "cues"));
		ASSERT_TRUE (tone_across_the_timeline (u));
		/* the region selected with a click, the playhead in its middle */
		Area const region = u.gui ([] { return region_view_area (only_region_view ()); });
		u.click_point (region.at (0.5, 0.3));
		ASSERT_TRUE (u.wait_until ("the region selected", [&] { return u.gui ([] { return program_editor ()->get_selection ().regions.size (); }) == 1; }));
		ASSERT_TRUE (u.gui ([] {
			program_session ()->request_locate (program_session ()->sample_rate () * 3 / 2, false, VELMOR::MustStop);
			return true;
		}));
		ASSERT_TRUE (u.menu ({ "Region", "Markers", "Add Region Cue Marker" }));
		ASSERT_TRUE (u.wait_for_window ("New Cue Marker Name"));
		ASSERT_TRUE (u.type ("hit", "New Cue Marker Name"));
		ASSERT_TRUE (u.key ("Return", "New Cue Marker Name"));
		ASSERT_TRUE (u.wait_for_window_gone ("New Cue Marker Name"));
		Drawn d;
		ASSERT_TRUE (u.wait_until ("the cue marker on the region", [&] { d = u.gui ([] { return cue_marker_drawn (); }); return d.found; }));
		EXPECT_NEAR (d.x, d.expected, 1) << "drawn at " << d.x << ", its place is at " << d.expected;
		u.save_screen (home.path ("cue-marker.png"));

		for (char const* zoom : { "Zoom to 10 sec", "Zoom to 1 min", "Zoom to 10 sec" }) {
			SCOPED_TRACE (zoom);
			double const spp = u.gui ([] { return program_editor ()->samples_per_pixel (); });
			ASSERT_TRUE (u.menu ({ "View", "Zoom", zoom }));
			ASSERT_TRUE (u.wait_until ("the zoom changed", [&] { return u.gui ([] { return program_editor ()->samples_per_pixel (); }) != spp; }));
			EXPECT_TRUE (u.wait_until ("the cue marker at its place", [&] {
				d = u.gui ([] { return cue_marker_drawn (); });
				return d.found && std::abs (d.x - d.expected) <= 1;
			}, 5000)) << "drawn at " << d.x << ", its place is at " << d.expected;
		}
		u.save_screen (home.path ("cue-marker-zoomed.png"));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "cues" }, steps));
}

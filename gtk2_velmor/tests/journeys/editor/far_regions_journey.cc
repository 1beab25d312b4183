/* Working along a long track: an imported tone made a row of regions with
 * Alt+D reaching far past the screen, zoomed in; the Right key scrolls to
 * the last of them, which is drawn there with its waveform as the first one
 * was (and the first one's waves are let go on the way); the last region is
 * dragged later with the mouse and the saved session has it where it was
 * dropped. */

#include <glib/gstdio.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "zelt/xml.h"

#include "editor_steps.h"
#include "journey.h"

#include "velmor/media/region.h"

#include "canvas/canvas.h"
#include "editing/editor/editor.h"
#include "editing/regions/audio_region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"

using namespace journey;

namespace {

struct Placed {
	long long start = 0;
	Area area;          /* where its view is on the screen (the part shown) */
	bool whole = false; /* the whole of its view is shown */
	bool waves = false; /* its view has its waveforms */
};

/* GUI thread: the regions of the track, in time order, with their views */
std::vector<Placed>
regions ()
{
	std::vector<Placed> out;
	RouteTimeAxisView* rtv = editor_row ("tone");
	if (!rtv || !rtv->view ()) {
		return out;
	}
	for (RegionView* rv : rtv->view ()->region_views ()) {
		Placed p;
		p.start = rv->region ()->position ().samples ();
		p.area = region_view_area (rv);
		p.whole = !p.area.empty () && p.area.width >= (int) rv->width () - 1;
		AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv);
		p.waves = arv && !arv->waveviews ().empty ();
		out.push_back (p);
	}
	std::sort (out.begin (), out.end (), [] (Placed const& a, Placed const& b) { return a.start < b.start; });
	return out;
}

long long
page_samples ()
{
	return (long long) program_editor ()->current_page_samples ();
}

long long
spp ()
{
	return (long long) program_editor ()->get_current_zoom ();
}

/* the positions (samples) of the regions of the saved playlists, in order */
std::vector<long long>
saved_region_positions (std::string const& state_file)
{
	std::vector<long long> out;
	/* the length holds where it starts: "<length>@<position>" */
	for (std::string const& length : saved_region_lengths (state_file)) {
		if (length.find ('@') != std::string::npos) {
			out.push_back (samples_of (length.substr (length.find ('@') + 1)));
		}
	}
	std::sort (out.begin (), out.end ());
	return out;
}

} // namespace

TEST (Journeys, FarRegionsAreDrawnWhenScrolledToAndEditedThere)
{
	JourneyHome home ("far");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const media = home.media ();
	ASSERT_TRUE (write_stereo_tone (media + "/tone.wav", 2.0, 440, 0.5, 0.5));
	const size_t n_regions = 16;

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "far"));
		ASSERT_TRUE (import_files (u, "media", { "tone.wav" }));
		ASSERT_TRUE (u.wait_until ("the region", [&] { return u.gui ([] { return regions (); }).size () == 1; }));

		/* a row of copies: the copy made last is the one selected */
		ASSERT_TRUE (u.wait_until ("the region on the screen", [&] { return !u.gui ([] { return regions (); }).front ().area.empty (); }));
		u.click_point (u.gui ([] { return regions (); }).front ().area.at (0.5, 0.7));
		for (size_t n = 2; n <= n_regions; ++n) {
			ASSERT_TRUE (u.key ("<Alt>d"));
			ASSERT_TRUE (u.wait_until ("another copy", [&] { return u.gui ([] { return regions (); }).size () == n; }, 5000));
		}
		/* nothing selected (a selected region keeps all it draws) */
		ASSERT_TRUE (u.key ("Escape"));
		/* zoomed in until the screen shows a little more than one region
		 * (each step halves the page: it comes to between two and four
		 * seconds, whatever the canvas's width) */
		for (int i = 0; i < 20 && u.gui ([] { return page_samples (); }) > 4 * 48000; ++i) {
			long long const before = u.gui ([] { return spp (); });
			ASSERT_TRUE (u.key ("equal"));
			ASSERT_TRUE (u.wait_until ("the zoom in", [&] { return u.gui ([] { return spp (); }) < before; }, 5000));
		}
		ASSERT_LE (u.gui ([] { return page_samples (); }), 4 * 48000);
		ASSERT_GT (u.gui ([] { return page_samples (); }), 2 * 48000);
		ASSERT_TRUE (u.key ("Home"));
		ASSERT_TRUE (u.wait_until ("the first region whole on the screen", [&] {
			std::vector<Placed> const r = u.gui ([] { return regions (); });
			return r.front ().whole && r.front ().waves;
		}, 10000));
		Placed const first = u.gui ([] { return regions (); }).front ();
		ASSERT_TRUE (u.wait_until ("the first region's waveform drawn", [&] { return u.drawn_fraction (first.area) > 0.05; }, 10000));
		double const first_drawn = u.drawn_fraction (first.area);
		EXPECT_FALSE (u.gui ([] { return regions (); }).back ().waves) << "a region far from the screen has its waves made";

		/* scrolled along with the Right key until the last region is
		 * whole on the screen (a sliver of it at the canvas's edge is not
		 * there yet: a drag from it runs off the canvas and scrolls) */
		for (int i = 0; i < 400 && !u.gui ([] { return regions (); }).back ().whole; ++i) {
			long long const left = u.gui ([] { return (long long) program_editor ()->leftmost_sample (); });
			ASSERT_TRUE (u.key ("Right"));
			ASSERT_TRUE (u.wait_until ("the scroll", [&] { return u.gui ([] { return (long long) program_editor ()->leftmost_sample (); }) != left; }, 5000));
		}
		Placed const last = u.gui ([] { return regions (); }).back ();
		ASSERT_TRUE (last.whole) << "the Right key did not reach the last region";
		ASSERT_TRUE (u.wait_until ("the last region's waveform drawn", [&] {
			return std::fabs (u.drawn_fraction (last.area) - first_drawn) < 0.1 * first_drawn + 0.02;
		}, 10000)) << "drawn: " << u.drawn_fraction (last.area) << ", the first region drew " << first_drawn;
		EXPECT_FALSE (u.gui ([] { return regions (); }).front ().waves) << "the first region, far behind, kept its waves";

		/* dragged 100 pixels later and saved */
		long long const px = u.gui ([] { return spp (); });
		Point const from = last.area.at (0.5, 0.7);
		u.drag_points (from, Point { from.x + 100, from.y });
		ASSERT_TRUE (u.wait_until ("the last region moved", [&] { return u.gui ([] { return regions (); }).back ().start > last.start; }, 5000));
		long long const dropped_at = u.gui ([] { return regions (); }).back ().start;
		EXPECT_NEAR ((double) (dropped_at - last.start), 100.0 * px, 3.0 * px) << "the region is not where it was dropped";
		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.wait_until ("saved", [&] {
			std::vector<long long> const saved = saved_region_positions (home.home () + "/far/far.praxel");
			return saved.size () == n_regions && saved.back () == dropped_at;
		}, 5000)) << "the saved session has the last region elsewhere";
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "far" }, steps));
	/* the copies two seconds apart, the last one dropped later */
	std::vector<long long> const saved = saved_region_positions (home.home () + "/far/far.praxel");
	ASSERT_EQ (saved.size (), n_regions);
	EXPECT_EQ (saved[n_regions - 2], (long long) (n_regions - 2) * 2 * 48000);
	EXPECT_GT (saved.back (), (long long) (n_regions - 1) * 2 * 48000);
}

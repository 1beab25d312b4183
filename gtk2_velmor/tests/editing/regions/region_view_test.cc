/* What every region view does on an imported stereo track of a session of
 * the dummy backend: the sync mark and its line at the region's sync point
 * (hidden where that point is the start or lies outside the region) and
 * the line following the view's height. */

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "velmor/media/playlist.h"
#include "velmor/media/region.h"

#include "canvas/container.h"
#include "canvas/line.h"
#include "canvas/polygon.h"

#include "config/ui_config.h"
#include "editing/editor/editor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"

#include "../../common/program_fixture.h"
#include "../editor_test_util.h"

using namespace Temporal;

namespace {

using editor_test::editor;

class RegionViewTest : public editor_test::ImportedTrackTest
{
public:
	static void SetUpTestSuite () { start ("region-view", "Sync"); }

	/* one piece of a second, half a second into the material, at 5 s */
	RegionView* one_view ()
	{
		a = piece (sr / 2, sr, 5 * sr);
		if (!shows_views (1)) {
			return nullptr;
		}
		return view_of (a);
	}

	double spp () const { return editor ()->get_current_zoom (); }
};

} // namespace

/* The mark is a downward triangle 8 pixels wide from y 1 to y 8 with a
 * line down to the name band, at the sync point's offset; a sync point at
 * the start, before it or past the end shows neither. */
TEST_F (RegionViewTest, SyncMarkShowsOnlyForASyncPointInsideTheRegion)
{
	RegionView* v = one_view ();
	ASSERT_TRUE (v);
	struct Case {
		char const* what;
		samplecnt_t off; /* the sync point less the region's position */
		bool shown;
	} const cases[] = {
		{ "a quarter in", sr / 4, true },
		{ "at the end", sr, true },
		{ "at the start", 0, false },
		{ "before the start", -sr / 8, false },
		{ "past the end", sr + sr / 8, false },
	};
	for (Case const& c : cases) {
		const samplecnt_t off = c.off;
		a->set_sync_position (timepos_t (a->position_sample () + off));
		ASSERT_TRUE (editor_test::wait_for ([v, &c] {
			VelmorCanvas::Polygon* m = v->sync_mark_item ();
			return c.shown ? (m && m->visible ()) : (!m || !m->visible ());
		})) << c.what;
		if (!c.shown) {
			if (v->sync_line_item ()) {
				EXPECT_FALSE (v->sync_line_item ()->visible ()) << c.what;
			}
			continue;
		}
		const double x = std::round (off / spp ());
		VelmorCanvas::Points const& p = v->sync_mark_item ()->get ();
		ASSERT_GE (p.size (), 3u) << c.what;
		EXPECT_DOUBLE_EQ (p[0].x, x - 4) << c.what;
		EXPECT_DOUBLE_EQ (p[0].y, 1) << c.what;
		EXPECT_DOUBLE_EQ (p[1].x, x + 4) << c.what;
		EXPECT_DOUBLE_EQ (p[1].y, 1) << c.what;
		EXPECT_DOUBLE_EQ (p[2].x, x) << c.what;
		EXPECT_DOUBLE_EQ (p[2].y, 8) << c.what;
		VelmorCanvas::Line* l = v->sync_line_item ();
		ASSERT_TRUE (l) << c.what;
		EXPECT_TRUE (l->visible ()) << c.what;
		EXPECT_DOUBLE_EQ (l->x0 (), x) << c.what;
		EXPECT_DOUBLE_EQ (l->x1 (), x) << c.what;
		EXPECT_DOUBLE_EQ (l->y0 (), 0) << c.what;
		EXPECT_DOUBLE_EQ (l->y1 (), v->height_above_name ()) << c.what;
		EXPECT_EQ (v->sync_mark_item ()->fill_color (), UIConfiguration::instance ().color ("sync mark")) << c.what;
		EXPECT_EQ (l->outline_color (), UIConfiguration::instance ().color ("sync mark")) << c.what;
	}
}

/* The sync line spans the new height above the name band after a height
 * change, with and without room for a name band. */
TEST_F (RegionViewTest, SyncLineFollowsTheHeight)
{
	RegionView* v = one_view ();
	ASSERT_TRUE (v);
	a->set_sync_position (timepos_t (a->position_sample () + sr / 2));
	ASSERT_TRUE (editor_test::wait_for ([v] { return v->sync_line_item () && v->sync_line_item ()->visible (); }));
	std::vector<double> ends;
	for (double h : { 120.0, 60.0, 30.0 }) {
		v->set_height (h);
		EXPECT_DOUBLE_EQ (v->sync_line_item ()->y0 (), 0) << h;
		EXPECT_DOUBLE_EQ (v->sync_line_item ()->y1 (), v->height_above_name ()) << h;
		EXPECT_LT (v->sync_line_item ()->y1 (), v->height () + 1) << h;
		ends.push_back (v->sync_line_item ()->y1 ());
	}
	EXPECT_DOUBLE_EQ (ends[0] - ends[1], 60) << "the line grows and shrinks with the view";
	EXPECT_LT (ends[2], ends[1]);
}

/* What region views draw over their contents and how their items keep to
 * their bounds, on an imported stereo track of a session of the dummy
 * backend: the coverage frame of stacked layers, the strip-silence preview
 * with its text, the lock and its toggle, the duration bounds and position
 * lock of an item, the waveforms of an audio region's ghost on the gain
 * row (made once the row is first shown), the arrows at captured xruns,
 * the cue markers of the source, the name a removed region covered, and
 * the layer a take gets while it records over a stacked lane. */

#include <algorithm>
#include <cmath>
#include <functional>
#include <list>
#include <tuple>

#include <glibmm/main.h>

#include <gtest/gtest.h>

#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/media/region_factory.h"
#include "velmor/session/session.h"

#include "canvas/arrow.h"
#include "canvas/container.h"
#include "canvas/rectangle.h"
#include "canvas/text.h"
#include "waveview/wave_view.h"

#include "zedor2ezu/colors.h"

#include "zelt/transmitter.h"

#include "config/ui_config.h"

#include "app/ui/velmor_ui.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/editor/editor.h"
#include "editing/regions/audio_ghost_region.h"
#include "editing/regions/audio_region_view.h"
#include "editing/markers/velmor_marker.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"

#include "../../common/program_fixture.h"
#include "../editor_test_util.h"

using namespace Temporal;

namespace {

using editor_test::editor;

class RegionOverlaysTest : public editor_test::ImportedTrackTest
{
public:
	static void SetUpTestSuite () { start ("overlays", "Over"); }

	void SetUp () override
	{
		ASSERT_NO_FATAL_FAILURE (ImportedTrackTest::SetUp ());
		rtv->view ()->set_layer_display (StreamView::Overlaid);
	}

	void TearDown () override
	{
		if (rtv && rtv->view ()) {
			rtv->view ()->set_layer_display (StreamView::Overlaid);
		}
	}

	double spp () const { return editor ()->samples_per_pixel (); }
};

/* a timeline item of its own on a row, at 1 s */
class PlainItem : public TimeAxisViewItem
{
public:
	PlainItem (std::string const& name, RouteTimeAxisView& tv, double spp, timecnt_t const& len)
		: TimeAxisViewItem (name, *tv.canvas_display (), tv, spp, 0x808080ff, timepos_t ((samplepos_t) 48000), len)
	{
	}
	std::shared_ptr<VELMOR::Region> slip_region () const override { return std::shared_ptr<VELMOR::Region> (); }
};

} // namespace

/* Stacked, a region shows where a region above hides it; overlaid it shows
 * nothing, and a region above nothing shows nothing either. */
TEST_F (RegionOverlaysTest, CoverageFrameMarksTheStretchesRegionsAboveHide)
{
	a = cut (0, sr, sr);          /* 1 s .. 2 s, below */
	b = cut (0, sr / 4, sr + sr / 2); /* 1.5 s .. 1.75 s, above */
	ASSERT_TRUE (shows_views (2));
	ASSERT_GT (b->layer (), a->layer ());
	RegionView* av = view_of (a);
	RegionView* bv = view_of (b);
	ASSERT_TRUE (av && bv);
	EXPECT_TRUE (av->coverage_frame ().empty ()) << "overlaid shows no coverage";

	rtv->view ()->set_layer_display (StreamView::Stacked);
	ASSERT_EQ (1u, av->coverage_frame ().size ());
	VelmorCanvas::Rectangle const* r = av->coverage_frame ().front ();
	EXPECT_NEAR (r->x0 (), (sr / 2) / spp (), 1.5);
	EXPECT_NEAR (r->x1 (), (sr / 2 + sr / 4) / spp (), 1.5);
	EXPECT_EQ (1, r->y0 ());
	EXPECT_DOUBLE_EQ (av->height () + 1, r->y1 ());
	EXPECT_TRUE (bv->coverage_frame ().empty ()) << "nothing lies above the upper region";

	/* moving the upper region away uncovers the lower one */
	b->set_position (timepos_t (3 * sr));
	ASSERT_TRUE (editor_test::wait_for ([av] { return av->coverage_frame ().empty (); }));

	rtv->view ()->set_layer_display (StreamView::Overlaid);
	EXPECT_TRUE (av->coverage_frame ().empty ());
}

/* Stacked, the frame of a lower region follows the trim of the upper one
 * while the trim is dragged, not only at the release. */
TEST_F (RegionOverlaysTest, CoverageFrameFollowsATrimWhileItIsDragged)
{
	ASSERT_TRUE (editor_test::start_view (Editing::MouseObject));
	a = cut (0, sr, sr);              /* 1 s .. 2 s, below */
	b = cut (0, sr / 2, sr + sr / 4); /* 1.25 s .. 1.75 s, above */
	ASSERT_TRUE (shows_views (2));
	ASSERT_GT (b->layer (), a->layer ());
	rtv->view ()->set_layer_display (StreamView::Stacked);
	ASSERT_TRUE (editor_test::settle ());
	RegionView* av = view_of (a);
	RegionView* bv = view_of (b);
	ASSERT_TRUE (av && bv);
	ASSERT_EQ (1u, av->coverage_frame ().size ());
	EXPECT_NEAR ((sr / 4) / spp (), av->coverage_frame ().front ()->x0 (), 1.5);

	/* the upper region's start taken 20 px later */
	guint32 clock = 1000;
	const VelmorCanvas::Duple from = bv->get_canvas_group ()->item_to_window (VelmorCanvas::Duple (1, bv->height () * 0.5));
	editor_test::canvas_pointer (GDK_MOTION_NOTIFY, from, 0, clock);
	editor_test::canvas_pointer (GDK_BUTTON_PRESS, from, 0, clock, 500);
	ASSERT_TRUE (editor ()->drag_active ());
	for (int i = 1; i <= 4; ++i) {
		editor_test::canvas_pointer (GDK_MOTION_NOTIFY, VelmorCanvas::Duple (from.x + 5 * i, from.y), 0, clock);
	}
	const samplepos_t moved_to = b->position_sample ();
	ASSERT_GT (moved_to, sr + sr / 4) << "the drag trims the start";
	/* before the release the lower region's frame starts where the upper one now does */
	ASSERT_FALSE (av->coverage_frame ().empty ());
	EXPECT_NEAR ((moved_to - sr) / spp (), av->coverage_frame ().front ()->x0 (), 1.5);
	editor_test::canvas_pointer (GDK_BUTTON_RELEASE, VelmorCanvas::Duple (from.x + 20, from.y), 0, clock);
	EXPECT_FALSE (editor ()->drag_active ());
	ASSERT_EQ (1u, av->coverage_frame ().size ());
	EXPECT_NEAR ((moved_to - sr) / spp (), av->coverage_frame ().front ()->x0 (), 1.5);
	editor ()->undo ();
	EXPECT_EQ (sr + sr / 4, b->position_sample ());
}

/* The xruns captured while a region's source was recorded are arrows at
 * their places in the source: shown where they lie inside the region (one
 * at its start is, one at its end is not), all hidden while the option
 * "show-region-xrun-markers" is off, moved with the zoom and the region's
 * start. */
TEST_F (RegionOverlaysTest, XrunArrowsMarkTheDropoutsInsideTheRegion)
{
	std::shared_ptr<VELMOR::Source> src = material->source (0);
	const samplepos_t s0 = sr / 2;
	struct Case {
		samplepos_t at; /* in the source */
		bool shown;
		bool shown_after_trim; /* the region's start moved to s0 + sr / 8 */
	} const cases[] = {
		{ s0 - 10, false, false },
		{ s0, true, false },
		{ s0 + sr / 4, true, true },
		{ s0 + sr, false, false },
	};
	VELMOR::XrunPositions xr;
	for (Case const& c : cases) {
		xr.push_back (c.at);
	}
	src->set_captured_xruns (xr);
	a = cut (s0, sr, sr);
	ASSERT_TRUE (shows_views (1));
	RegionView* av = view_of (a);
	ASSERT_TRUE (av);
	ASSERT_EQ (av->xrun_markers ().size (), 4u);

	auto check = [&] (samplepos_t start, bool after_trim, bool option) {
		size_t k = 0;
		for (auto const& m : av->xrun_markers ()) {
			Case const& c = cases[k++];
			EXPECT_EQ (m.first, c.at);
			EXPECT_EQ (m.second->visible (), option && (after_trim ? c.shown_after_trim : c.shown)) << "xrun at " << c.at;
			EXPECT_FLOAT_EQ ((float) m.second->x (), (float) std::round ((c.at - start) / spp ())) << "xrun at " << c.at;
		}
	};
	ASSERT_TRUE (UIConfiguration::instance ().get_show_region_xrun_markers ());
	check (s0, false, true);
	/* a small arrow at the top, an even number of pixels tall */
	VelmorCanvas::Arrow const* first = av->xrun_markers ().front ().second;
	EXPECT_DOUBLE_EQ (first->y0 (), first->y1 ());
	EXPECT_EQ (((int) first->y1 ()) % 2, 0);
	EXPECT_GT (first->y1 (), 0);

	UIConfiguration::instance ().set_show_region_xrun_markers (false);
	check (s0, false, false);
	UIConfiguration::instance ().set_show_region_xrun_markers (true);
	check (s0, false, true);

	editor ()->reset_zoom (spp () * 2);
	ASSERT_TRUE (editor_test::settle ());
	check (s0, false, true);

	a->trim_front (timepos_t (a->position_sample () + sr / 8));
	ASSERT_TRUE (editor_test::wait_for ([&] { return a->start_sample () == s0 + sr / 8; }));
	ASSERT_TRUE (editor_test::settle ());
	check (s0 + sr / 8, true, true);

	src->set_captured_xruns (VELMOR::XrunPositions ());
}

/* The preview of strip silence: a rectangle per silent stretch from the
 * region's start and a text of their count, the shortest silence and the
 * shortest audible stretch between and after them. */
TEST_F (RegionOverlaysTest, SilentFramesDrawEachStretchAndTellTheShortest)
{
	a = cut (0, 2 * sr, sr);
	ASSERT_TRUE (shows_views (1));
	RegionView* av = view_of (a);
	ASSERT_TRUE (av);
	const samplepos_t p = a->position_sample ();
	/* 0.2 s .. 0.4 s and 1.0 s .. 1.12 s into a 2 s region: audible 0.2 s,
	 * 0.6 s and the tail of 0.88 s */
	av->set_silent_frames ({ { p + sr / 5, p + 2 * sr / 5 }, { p + sr, p + sr + 3 * sr / 25 } }, -40);
	ASSERT_EQ (2u, av->silent_frames ().size ());
	VelmorCanvas::Rectangle const* first = av->silent_frames ().front ();
	EXPECT_DOUBLE_EQ (std::round ((sr / 5) / spp ()), first->x0 ());
	EXPECT_DOUBLE_EQ (std::round ((2 * sr / 5) / spp ()), first->x1 ());
	EXPECT_DOUBLE_EQ (av->height () - 2, first->y1 ());
	ASSERT_TRUE (av->silence_text ());
	EXPECT_EQ ("2 silent segments, shortest = 120 msecs\n  (shortest audible segment = 200 msecs)", av->silence_text ()->text ());
	EXPECT_DOUBLE_EQ (std::round ((sr / 5) / spp ()) + 10, av->silence_text ()->position ().x);

	av->set_height (80);
	EXPECT_DOUBLE_EQ (av->height () + 1, first->y1 ()) << "a new height reaches one pixel below the item";

	/* the tail counts to the region's last sample */
	av->set_silent_frames ({ { p, p + sr / 2 } }, -40);
	ASSERT_EQ (1u, av->silent_frames ().size ());
	EXPECT_EQ ("1 silent segment, shortest = 500 msecs\n  (shortest audible segment = 1.49998 secs)", av->silence_text ()->text ());

	av->set_silent_frames ({}, -40);
	EXPECT_TRUE (av->silent_frames ().empty ()) << "an empty list only takes the old preview away";
	EXPECT_EQ (nullptr, av->silence_text ());
}

TEST (RegionSilenceUnits, LengthsAreToldInTheirUnit)
{
	struct Case {
		samplecnt_t len;
		float value;
		std::string unit;
	} const cases[] = {
		{ 60000, 1.f, "minutes" }, { 59500, 59.5f, "secs" }, { 250, 250.f, "msecs" }, { 1000, 1.f, "secs" }, { 90000, 1.5f, "minutes" },
	};
	for (Case const& c : cases) {
		const std::pair<float, std::string> got = RegionView::silence_length_text (c.len, 1000);
		EXPECT_FLOAT_EQ (c.value, got.first) << c.len;
		EXPECT_EQ (c.unit, got.second) << c.len;
	}
}

/* A locked region says so in its name, keeps its bounds against trims and
 * moves, and a release on its lock mark toggles the lock. */
TEST_F (RegionOverlaysTest, LockToggleLocksAndTheLockedRegionStays)
{
	a = cut (0, sr, sr);
	ASSERT_TRUE (shows_views (1));
	RegionView* av = view_of (a);
	ASSERT_TRUE (av);
	a->set_name ("Gtr");
	av->lock_toggle ();
	EXPECT_TRUE (a->locked ());
	ASSERT_TRUE (editor_test::wait_for ([av] { return av->get_item_name () == "\u2629 Gtr"; }));

	const double x = av->get_canvas_group ()->position ().x;
	av->move (40, 0);
	EXPECT_EQ (x, av->get_canvas_group ()->position ().x);
	EXPECT_FALSE (av->trim_front (timepos_t (sr + sr / 4), false));
	EXPECT_FALSE (av->trim_end (timepos_t (sr + sr / 2), false));
	EXPECT_EQ (sr, a->position_sample ());
	EXPECT_EQ (sr, a->length_samples ());

	GdkEvent press {};
	press.type = GDK_BUTTON_PRESS;
	EXPECT_FALSE (RegionView::_lock_toggle (nullptr, &press, av));
	EXPECT_TRUE (a->locked ()) << "a press does not toggle";
	GdkEvent release {};
	release.type = GDK_BUTTON_RELEASE;
	EXPECT_TRUE (RegionView::_lock_toggle (nullptr, &release, av));
	EXPECT_FALSE (a->locked ());
	ASSERT_TRUE (editor_test::wait_for ([av] { return av->get_item_name () == "Gtr"; }));
	EXPECT_TRUE (av->trim_front (timepos_t (sr + sr / 4), false));
}

/* Sliding the contents moves the region's start in its source, not the
 * region. */
TEST_F (RegionOverlaysTest, MoveContentsSlidesTheMaterialUnderTheRegion)
{
	a = cut (sr / 4, sr, sr);
	ASSERT_TRUE (shows_views (1));
	RegionView* av = view_of (a);
	ASSERT_TRUE (av);
	av->move_contents (timecnt_t (sr / 10));
	EXPECT_EQ (sr / 4 + sr / 10, a->start_sample ());
	EXPECT_EQ (sr, a->position_sample ());
}

/* An item keeps to its duration bounds (each bound itself accepted) and a
 * position-locked item does not move. */
TEST_F (RegionOverlaysTest, ItemBoundsAndPositionLock)
{
	a = cut (0, sr, sr);
	ASSERT_TRUE (shows_views (1));
	RegionView* av = view_of (a);
	ASSERT_TRUE (av);
	EXPECT_TRUE (av->get_min_duration ().is_zero ());
	EXPECT_EQ (timecnt_t::max (AudioTime), av->get_max_duration ());

	av->set_max_duration (timecnt_t (2 * sr), nullptr);
	av->set_min_duration (timecnt_t (sr / 2), nullptr);
	struct Case {
		samplecnt_t len;
		bool ok;
	} const cases[] = { { 2 * sr, true }, { 2 * sr + 1, false }, { sr / 2, true }, { sr / 2 - 1, false }, { sr, true } };
	for (Case const& c : cases) {
		EXPECT_EQ (c.ok, av->set_duration (timecnt_t (c.len), nullptr)) << c.len;
	}
	EXPECT_EQ (sr, av->get_duration ().samples ()) << "a refused duration changes nothing";

	av->set_position_locked (true, nullptr);
	const double x = av->get_canvas_group ()->position ().x;
	EXPECT_FALSE (av->set_position (timepos_t (3 * sr), nullptr));
	EXPECT_EQ (x, av->get_canvas_group ()->position ().x);
	EXPECT_EQ (sr, av->get_position ().samples ());
	av->set_position_locked (false, nullptr);
	double delta = -1;
	EXPECT_TRUE (av->set_position (timepos_t (sr), nullptr, &delta));
	EXPECT_EQ (0, delta) << "a position where the item is moves nothing";
}

/* An item of no length is built anyway and reported as such. Without name
 * bands the name sits at the item's top and shows whenever the item is
 * wide enough for a pixel of it, however low the item is. */
TEST_F (RegionOverlaysTest, ItemOfNoLengthIsReportedAndLowItemsKeepTheirName)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	const bool bands = ui.get_show_name_highlight ();
	ui.set_show_name_highlight (false);
	TimeAxisViewItem::set_constant_heights ();
	std::string heard;
	ZELT::ScopedConnection c;
	ZELT::warning.sender ().connect_same_thread (c, [&heard] (ZELT::Transmitter::Channel, char const* text) { heard += text; });
	{
		PlainItem none ("none", *rtv, spp (), timecnt_t ((samplepos_t) 0));
		EXPECT_NE (std::string::npos, heard.find ("Time Axis Item Duration == 0")) << heard;
		EXPECT_TRUE (none.get_canvas_group ());
	}
	heard.clear ();
	PlainItem item ("low", *rtv, spp (), timecnt_t ((samplepos_t) sr));
	EXPECT_TRUE (heard.empty ()) << "an item with a length is no news: " << heard;
	item.set_name_text ("a name");
	ASSERT_TRUE (item.get_name_text_item ());
	struct Case {
		double height, width;
		bool shown;
	} const cases[] = {
		{ 10, 100, true }, { 4, 100, true }, { 10, TimeAxisViewItem::NAME_X_OFFSET + 1, true },
		{ 10, TimeAxisViewItem::NAME_X_OFFSET, false }, { 80, 100, true },
	};
	for (Case const& k : cases) {
		item.set_height (k.height);
		item.reset_width_dependent_items (k.width);
		EXPECT_EQ (k.shown, item.get_name_text_item ()->visible ()) << k.height << " high, " << k.width << " wide";
		EXPECT_DOUBLE_EQ (TimeAxisViewItem::NAME_Y_OFFSET, item.get_name_text_item ()->position ().y);
	}
	ui.set_show_name_highlight (bands);
	TimeAxisViewItem::set_constant_heights ();
}

/* The name fits when the item is wide and high enough; the option
 * "show-region-name" hides and shows it. */
TEST_F (RegionOverlaysTest, NameFollowsItsRoomAndTheOption)
{
	a = cut (0, sr, sr);
	ASSERT_TRUE (shows_views (1));
	RegionView* av = view_of (a);
	ASSERT_TRUE (av && av->get_name_text_item ());
	UIConfiguration& ui (UIConfiguration::instance ());
	if (ui.get_show_name_highlight ()) {
		av->set_height (TimeAxisViewItem::NAME_HIGHLIGHT_THRESH - 1);
		EXPECT_FALSE (av->name_fits_height ());
		EXPECT_FALSE (av->get_name_text_item ()->visible ());
		av->set_height (TimeAxisViewItem::NAME_HIGHLIGHT_THRESH + 20);
		EXPECT_TRUE (av->name_fits_height ());
	}
	av->set_height (80);
	EXPECT_TRUE (av->name_fits_width ());
	EXPECT_TRUE (av->get_name_text_item ()->visible ());
	ui.set_show_region_name (false);
	EXPECT_FALSE (av->get_name_text_item ()->visible ());
	ui.set_show_region_name (true);
	EXPECT_TRUE (av->get_name_text_item ()->visible ());
}

/* The gain row shows the region's ghost with one waveform per channel,
 * splitting the row's height between them. */
TEST_F (RegionOverlaysTest, AudioGhostDrawsTheWaveformsOnTheGainRow)
{
	rtv->show_gain_automation (true);
	AutomationTimeAxisView* gain = rtv->gain_automation_row ().get ();
	ASSERT_TRUE (gain);
	a = cut (0, sr, sr);
	ASSERT_TRUE (shows_views (1));
	RegionView* av = view_of (a);
	ASSERT_TRUE (av);
	auto ghost = [av, gain] () -> AudioGhostRegion* {
		for (GhostRegion* g : av->get_ghosts ()) {
			if (&g->trackview == gain) {
				return dynamic_cast<AudioGhostRegion*> (g);
			}
		}
		return nullptr;
	};
	ASSERT_TRUE (editor_test::wait_for ([&] { return ghost () && ghost ()->waves ().size () == 2; }, 5000));
	AudioGhostRegion* g = ghost ();
	EXPECT_TRUE (g->is_automation_ghost ());
	gain->set_height (60);
	ASSERT_TRUE (editor_test::wait_for ([g] { return g->waves ()[1]->height () == 30; }));
	EXPECT_EQ (0, g->waves ()[0]->position ().y);
	EXPECT_EQ (30, g->waves ()[1]->position ().y);
	EXPECT_EQ (30, g->waves ()[0]->height ());
	EXPECT_NEAR (sr / spp (), g->base_rect->x1 (), 1.0);
	rtv->show_gain_automation (false);
}

/* The ghost's waveforms follow a trim of either end of the region as the
 * region's own do: they span what the region's waves span, not what the
 * region held before. */
TEST_F (RegionOverlaysTest, AudioGhostWavesFollowATrim)
{
	rtv->show_gain_automation (true);
	AutomationTimeAxisView* gain = rtv->gain_automation_row ().get ();
	ASSERT_TRUE (gain);
	a = cut (0, sr, sr);
	ASSERT_TRUE (shows_views (1));
	AudioRegionView* av = dynamic_cast<AudioRegionView*> (view_of (a));
	ASSERT_TRUE (av);
	auto ghost = [av, gain] () -> AudioGhostRegion* {
		for (GhostRegion* g : av->get_ghosts ()) {
			if (&g->trackview == gain) {
				return dynamic_cast<AudioGhostRegion*> (g);
			}
		}
		return nullptr;
	};
	ASSERT_TRUE (editor_test::wait_for ([&] { return ghost () && ghost ()->waves ().size () == 2 && !av->wave_views ().empty (); }, 5000));
	AudioGhostRegion* g = ghost ();

	struct Case {
		const char* what;
		std::function<void ()> trim;
	} const cases[] = {
		{ "the end trimmed", [this] { a->trim_end (timepos_t (a->position_sample () + sr / 2)); } },
		{ "the front trimmed", [this] { a->trim_front (timepos_t (a->position_sample () + sr / 4)); } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		/* as they were last drawn */
		for (VelmorWaveView::WaveView* w : g->waves ()) {
			w->bounding_box ();
		}
		const samplecnt_t before = a->length_samples ();
		c.trim ();
		ASSERT_LT (a->length_samples (), before);
		VelmorWaveView::WaveView* own = av->wave_views ().front ();
		const double want = std::ceil (a->length_samples () / own->samples_per_pixel ());
		ASSERT_TRUE (editor_test::wait_for ([&] { return own->bounding_box ().width () == want; })) << own->bounding_box ().width () << " wide, not " << want;
		for (VelmorWaveView::WaveView* w : g->waves ()) {
			EXPECT_EQ (want, w->bounding_box ().width ()) << "the ghost's wave spans the region as it was";
		}
	}
	rtv->show_gain_automation (false);
}

/* Stacked, the fade and trim handles lie over the stretches a region above
 * covers, and waves that come later under those marks. */
TEST_F (RegionOverlaysTest, FadeHandlesLieOverTheCoveredStretches)
{
	a = cut (0, sr, sr);              /* 1 s .. 2 s, below */
	b = cut (0, sr / 4, sr + sr / 2); /* 1.5 s .. 1.75 s, above */
	ASSERT_TRUE (shows_views (2));
	ASSERT_GT (b->layer (), a->layer ());
	AudioRegionView* av = dynamic_cast<AudioRegionView*> (view_of (a));
	ASSERT_TRUE (av);
	ASSERT_TRUE (editor_test::wait_for ([av] { return !av->wave_views ().empty (); }));
	VelmorCanvas::Rectangle* const handles[] = { av->fade_in_handle_item (), av->fade_out_handle_item (), av->fade_in_trim_handle_item (),
		                                     av->fade_out_trim_handle_item () };
	VelmorCanvas::Item* fades = handles[0] ? handles[0]->parent () : nullptr;
	ASSERT_TRUE (fades);
	for (VelmorCanvas::Rectangle* h : handles) {
		ASSERT_TRUE (h);
		ASSERT_EQ (fades, h->parent ());
	}
	/* where an item of the view lies, from its bottom */
	auto place = [av] (VelmorCanvas::Item const* i) {
		std::list<VelmorCanvas::Item*> const& items = av->get_canvas_group ()->items ();
		return std::distance (items.begin (), std::find (items.begin (), items.end (), i));
	};

	struct Case {
		const char* what;
		std::function<void ()> act;
	} const cases[] = {
		{ "stacked", [this] { rtv->view ()->set_layer_display (StreamView::Stacked); } },
		{ "the waves made again", [av] { av->reload_waves (); } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		c.act ();
		ASSERT_TRUE (editor_test::wait_for ([av] { return !av->wave_views ().empty () && !av->coverage_frame ().empty (); }));
		for (VelmorCanvas::Rectangle const* r : av->coverage_frame ()) {
			ASSERT_EQ (r->parent (), av->get_canvas_group ());
			EXPECT_LT (place (r), place (fades)) << "a covered stretch over the handles";
			for (VelmorWaveView::WaveView* w : av->wave_views ()) {
				EXPECT_LT (place (w), place (r)) << "a wave over the covered stretch";
			}
		}
	}
}

/* Stacked, a take being recorded moves to a layer of its own on top once
 * it reaches a region of the top layer. */
TEST_F (RegionOverlaysTest, RecordingClimbsOnTopWhenItReachesTheTopLayer)
{
	StreamView* lane = rtv->view ();
	a = cut (0, sr, sr);
	ASSERT_TRUE (shows_views (1));
	std::shared_ptr<VELMOR::Region> take = VELMOR::RegionFactory::create (material, true);
	take->set_position (timepos_t (sr / 2));

	lane->set_layer_display (StreamView::Overlaid);
	lane->setup_new_rec_layer_time (take);
	EXPECT_EQ (std::numeric_limits<samplepos_t>::max (), lane->new_rec_layer_time ()) << "only a stacked lane gives new layers";

	lane->set_layer_display (StreamView::Stacked);
	take->set_layer (0);
	lane->setup_new_rec_layer_time (take);
	EXPECT_EQ (sr, lane->new_rec_layer_time ());
	const uint32_t layers = lane->layers ();
	lane->check_record_layers (take, sr - 1);
	EXPECT_EQ (0u, take->layer ()) << "not yet over the region";
	lane->check_record_layers (take, sr + 10);
	EXPECT_EQ (layers, take->layer ());
	EXPECT_EQ (layers + 1, lane->layers ());
	lane->check_record_layers (take, 2 * sr);
	EXPECT_EQ (layers + 1, lane->layers ()) << "one new layer per take";
}

/* An automation row holds no ghosts of audio regions until it is first
 * shown (most of a large session's rows never are); shown, it has one for
 * every region view of its track, and a region made after gets one there
 * at once, shown or hidden again. */
TEST_F (RegionOverlaysTest, AudioGhostsComeWhenTheirRowIsFirstShown)
{
	a = cut (0, sr, sr);
	ASSERT_TRUE (shows_views (1));
	std::shared_ptr<AutomationTimeAxisView> row;
	for (std::shared_ptr<TimeAxisView> const& c : rtv->get_child_list ()) {
		std::shared_ptr<AutomationTimeAxisView> atv = std::dynamic_pointer_cast<AutomationTimeAxisView> (c);
		if (atv && atv->hidden () && !atv->audio_ghosts_made () && !atv->automation_view ()) {
			row = atv;
			break;
		}
	}
	ASSERT_TRUE (row) << "an automation row never shown";
	auto ghosts_on_row = [&row] (RegionView* rv) {
		size_t n = 0;
		for (GhostRegion* g : rv->get_ghosts ()) {
			n += &g->trackview == row.get () ? 1 : 0;
		}
		return n;
	};
	EXPECT_EQ (0u, ghosts_on_row (view_of (a))) << "a hidden row holds none";

	struct Step {
		const char* what;
		bool shown;
	} const steps[] = { { "shown", true }, { "hidden again", false } };
	size_t views = 1;
	for (Step const& s : steps) {
		SCOPED_TRACE (s.what);
		row->set_marked_for_display (s.shown);
		editor ()->queue_redisplay_track_views ();
		ASSERT_TRUE (editor_test::wait_for ([&] { return row->hidden () != s.shown; }));
		EXPECT_TRUE (row->audio_ghosts_made ());
		std::shared_ptr<VELMOR::Region> more = cut (0, sr / 2, (3 + 2 * views) * sr);
		++views;
		ASSERT_TRUE (shows_views (views));
		for (RegionView* rv : rtv->view ()->region_views ()) {
			EXPECT_EQ (1u, ghosts_on_row (rv)) << rv->region ()->name ();
		}
	}
}

/* A region's frame is filled from its colour at the top to darker by the
 * option "timeline-item-gradient-depth" at the bottom (the same colour
 * down at 0), following the option and the frame's colour as they change;
 * the regions also follow the option that colours them by their track. */
TEST_F (RegionOverlaysTest, FrameDarkensTowardItsBottomByTheGradientDepth)
{
	a = cut (0, sr, sr);
	ASSERT_TRUE (shows_views (1));
	RegionView* av = view_of (a);
	ASSERT_TRUE (av && av->get_canvas_frame ());
	UIConfiguration& ui (UIConfiguration::instance ());
	const float was_depth = ui.get_timeline_item_gradient_depth ();
	const bool was_track_colour = ui.get_color_regions_using_track_color ();
	VelmorCanvas::Rectangle* frame = av->get_canvas_frame ();
	/* the frame alone, drawn where it is on the canvas; the pixels just
	 * inside its top and bottom edges, clear of its side lines */
	auto top_and_bottom = [&] () {
		const VelmorCanvas::Rect r = frame->item_to_window (frame->get ());
		const int w = (int) r.x1 + 10, h = (int) r.y1 + 10;
		Cairo::RefPtr<Cairo::ImageSurface> img = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, w, h);
		Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (img);
		frame->render (VelmorCanvas::Rect (0, 0, w, h), cr);
		img->flush ();
		const int x = (int) r.x0 + 5;
		return std::make_pair (editor_test::rgb_at (img, x, (int) r.y0 + 1), editor_test::rgb_at (img, x, (int) r.y1 - 2));
	};
	auto value_of = [] (uint32_t rgb) {
		double h, s, v;
		Zedor2ezu::color_to_hsv ((rgb << 8) | 0xff, h, s, v);
		return v;
	};
	struct Case {
		const char* what;
		float depth;
		bool selected;
	};
	const Case cases[] = {
		{ "no gradient", 0.f, false },
		{ "the default depth", 0.4f, false },
		{ "deeper", 0.8f, false },
		{ "selected", 0.5f, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ui.set_timeline_item_gradient_depth (c.depth);
		av->set_selected (c.selected);
		const std::pair<uint32_t, uint32_t> tb = top_and_bottom ();
		const uint32_t fill = av->get_fill_color () >> 8;
		EXPECT_NEAR (value_of (fill), value_of (tb.first), 0.03) << std::hex << fill << " " << tb.first;
		/* a frame 1 - depth as bright at its bottom (less the last row's share of the ramp) */
		EXPECT_NEAR (value_of (fill) * (1 - c.depth), value_of (tb.second), 0.05) << std::hex << fill << " " << tb.second;
	}
	av->set_selected (false);

	/* colours by the track's, or the regions' own colour, as the option says at once */
	ui.set_color_regions_using_track_color (true);
	const uint32_t by_track = frame->fill_color ();
	ui.set_color_regions_using_track_color (false);
	EXPECT_NE (by_track, frame->fill_color ()) << "the frame follows the option";
	EXPECT_EQ (av->get_fill_color (), frame->fill_color ());
	ui.set_color_regions_using_track_color (was_track_colour);
	ui.set_timeline_item_gradient_depth (was_depth);
}

/* An item removed at idle time says so, with its name and the source
 * given, before it is deleted. */
TEST_F (RegionOverlaysTest, AnItemRemovedAtIdleTellsItsNameFirst)
{
	a = cut (0, sr, sr);
	ASSERT_TRUE (shows_views (1));
	/* a view of the region the lane does not keep */
	RegionView* v = rtv->view ()->create_region_view (a, false, false);
	ASSERT_TRUE (v);
	const std::string name = v->get_item_name ();
	std::vector<std::string> told;
	bool gone = false;
	bool gone_before_told = false;
	int source = 0;
	void* src_told = nullptr;
	ZELT::ScopedConnection telling;
	v->AboutToBeRemoved.connect_same_thread (telling, [&] (std::string n, void* src) {
		gone_before_told = gone;
		told.push_back (n);
		src_told = src;
	});
	ZELT::ScopedConnection going;
	RegionView::RegionViewGoingAway.connect_same_thread (going, [&] (RegionView* rv) {
		if (rv == v) {
			gone = true;
		}
	});
	Glib::signal_idle ().connect (sigc::bind (sigc::ptr_fun (&TimeAxisViewItem::idle_remove_this_item), v, (void*) &source));
	ASSERT_TRUE (program_fixture::wait_for ([&] { return gone; }, 3000));
	EXPECT_EQ (std::vector<std::string> { name }, told);
	EXPECT_EQ ((void*) &source, src_told);
	EXPECT_FALSE (gone_before_told);
	EXPECT_EQ (1u, rtv->view ()->region_views ().size ()) << "the lane's own view stays";
}

/* A region that goes from over another (the last take removed) gives the
 * name it covered back: the name below shows whole at once. */
TEST_F (RegionOverlaysTest, NameCoveredByARemovedRegionShowsWholeAgain)
{
	a = cut (0, 2 * sr, sr);
	b = cut (0, sr, sr); /* over a's start, and so over its name */
	ASSERT_TRUE (shows_views (2));
	ASSERT_GT (b->layer (), a->layer ());
	RegionView* av = view_of (a);
	ASSERT_TRUE (av && av->get_name_text_item ());
	ASSERT_TRUE (editor_test::wait_for ([&] { return av->name_limit () == b->position_sample (); }));
	EXPECT_FALSE (av->get_name_text_item ()->visible ()) << "a name under a region over all of it shows nothing";

	pl->remove_region (b);
	ASSERT_TRUE (shows_views (1));
	EXPECT_EQ (-1, av->name_limit ());
	EXPECT_TRUE (av->get_name_text_item ()->visible ());
	b.reset ();
}

/* The cue markers of a region's source inside the region, each drawn at
 * its distance from the region's start at the zoom shown: one at the start
 * is, one at the end is not; they follow a zoom and a trim, hide and show
 * with "show-region-cue-markers", keep their canvas markers while their
 * text and place stay, and a renamed one is drawn once, under its new name. */
TEST_F (RegionOverlaysTest, CueMarkersFollowTheRegionTheZoomAndTheOption)
{
	std::shared_ptr<VELMOR::Source> src = material->source (0);
	src->clear_cue_markers ();
	const samplepos_t s0 = sr / 2;
	struct Case {
		const char* text;
		samplepos_t at; /* in the source */
	} const cases[] = {
		{ "before", s0 - 10 },
		{ "start", s0 },
		{ "inside", s0 + sr / 4 },
		{ "end", s0 + sr },
	};
	for (Case const& c : cases) {
		ASSERT_TRUE (src->add_cue_marker (VELMOR::CueMarker (c.text, timepos_t (c.at))));
	}
	UIConfiguration& ui (UIConfiguration::instance ());
	ui.set_show_region_cue_markers (true);
	a = cut (s0, sr, sr);
	ASSERT_TRUE (shows_views (1));
	RegionView* av = view_of (a);
	ASSERT_TRUE (av);

	/* what is drawn, in the source's order: text, x, shown */
	typedef std::vector<std::tuple<std::string, double, bool>> Drawn;
	auto drawn = [&] () {
		Drawn v;
		for (auto const& m : av->cue_markers ()) {
			v.emplace_back (m.second.text (), m.first->the_item ().position ().x, m.first->the_item ().visible ());
		}
		return v;
	};
	auto expected = [&] (samplepos_t start, bool shown, std::vector<Case> const& which) {
		Drawn v;
		for (Case const& c : which) {
			v.emplace_back (c.text, std::round ((c.at - start) / spp ()), shown);
		}
		return v;
	};
	const std::vector<Case> inside = { cases[1], cases[2] };
	EXPECT_EQ (expected (s0, true, inside), drawn ());

	std::vector<VelmorMarker*> first;
	for (auto const& m : av->cue_markers ()) {
		first.push_back (m.first);
	}

	editor ()->reset_zoom (spp () * 2);
	ASSERT_TRUE (editor_test::settle ());
	EXPECT_EQ (expected (s0, true, inside), drawn ()) << "the markers follow the zoom";

	ui.set_show_region_cue_markers (false);
	EXPECT_EQ (expected (s0, false, inside), drawn ()) << "the option off hides them";
	ui.set_show_region_cue_markers (true);
	EXPECT_EQ (expected (s0, true, inside), drawn ());

	/* a trim at the end keeps both: the same canvas markers */
	a->trim_end (timepos_t (a->position_sample () + sr / 2));
	ASSERT_TRUE (editor_test::wait_for ([&] { return a->length_samples () < sr; }));
	ASSERT_TRUE (editor_test::settle ());
	std::vector<VelmorMarker*> after;
	for (auto const& m : av->cue_markers ()) {
		after.push_back (m.first);
	}
	EXPECT_EQ (first, after) << "unchanged markers are kept, not made again";

	/* renamed: once, by its new name */
	VELMOR::CueMarker renamed ("inside", timepos_t (s0 + sr / 4));
	ASSERT_TRUE (src->rename_cue_marker (renamed, "chorus"));
	ASSERT_TRUE (editor_test::wait_for ([&] { return av->cue_markers ().size () == 2 && av->cue_markers ().back ().second.text () == "chorus"; }));
	const Case chorus = { "chorus", s0 + sr / 4 };
	EXPECT_EQ (expected (s0, true, { cases[1], chorus }), drawn ());

	/* the start trimmed past the first marker: it goes */
	a->trim_front (timepos_t (a->position_sample () + sr / 8));
	ASSERT_TRUE (editor_test::wait_for ([&] { return a->start_sample () == s0 + sr / 8; }));
	ASSERT_TRUE (editor_test::settle ());
	EXPECT_EQ (expected (s0 + sr / 8, true, { chorus }), drawn ());

	src->clear_cue_markers ();
}

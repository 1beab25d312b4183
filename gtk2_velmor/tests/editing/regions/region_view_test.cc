/* What every region view does on an imported stereo track of a session of
 * the dummy backend: the sync mark and its line at the region's sync point
 * (hidden where that point is the start or lies outside the region), the
 * line following the view's height, and the name cut at the item's end. */

#include <algorithm>
#include <cmath>
#include <functional>
#include <list>
#include <vector>

#include <gtest/gtest.h>

#include "velmor/media/audioregion.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/session/session.h"

#include "canvas/container.h"
#include "canvas/line.h"
#include "canvas/polygon.h"
#include "canvas/rectangle.h"
#include "canvas/text.h"

#include "waveview/wave_view.h"
#include "zedor2ezu/colors.h"

#include "config/ui_config.h"
#include "editing/editor/editor.h"
#include "editing/context/selection.h"
#include "editing/regions/audio_region_view.h"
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
		a = cut (sr / 2, sr, 5 * sr);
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

/* The name starts 15 pixels in and is cut at the item's end: a whole pixel
 * of room shows, less hides it; a name that fits shows whole. The band
 * under it stays inside the frame's side lines. */
TEST_F (RegionViewTest, NameIsCutAtTheItemsEnd)
{
	RegionView* v = one_view ();
	ASSERT_TRUE (v);
	a->set_name ("A region with a name far wider than the cases below");
	ASSERT_TRUE (editor_test::wait_for ([v] { return v->get_item_name ().find ("far wider") != std::string::npos; }));
	v->set_height (120);
	VelmorCanvas::Text* name = v->get_name_text_item ();
	ASSERT_TRUE (name);
	/* with room to spare the whole name shows */
	v->reset_width_dependent_items (2000);
	ASSERT_TRUE (name->visible ());
	const double whole = name->clamped_width ();
	ASSERT_GT (whole, 60);
	ASSERT_LT (whole, 1000);
	struct Case {
		double width;
		bool shown;
		double shows; /* pixels of the name */
	} const cases[] = {
		{ 20, true, 5 },
		{ 20.7, true, 5 },
		{ 16, true, 1 },
		{ 15.5, false, 0 },
		{ 40, true, 25 },
	};
	for (Case const& c : cases) {
		v->reset_width_dependent_items (c.width);
		EXPECT_EQ (c.shown, name->visible ()) << c.width;
		if (c.shown) {
			EXPECT_DOUBLE_EQ (c.shows, name->clamped_width ()) << c.width;
		}
		if (VelmorCanvas::Rectangle* band = v->get_name_highlight ()) {
			if (band->visible ()) {
				EXPECT_DOUBLE_EQ (1, band->get ().x0) << c.width;
				EXPECT_DOUBLE_EQ (c.width - 1, band->get ().x1) << c.width;
			}
		}
	}
	v->reset_width_dependent_items (whole + 15);
	EXPECT_TRUE (name->visible ());
	EXPECT_DOUBLE_EQ (whole, name->clamped_width ()) << "just room for the whole name";
}

/* The trim handles: clear bands GRAB_HANDLE_WIDTH wide at both ends, the
 * row's height, shown only on items at least 30 pixels wide, with the end
 * handle at the item's end; an item under 2 pixels also loses its side
 * lines. The selection frame lies a pixel outside the frame when the item
 * is selected and just inside its top and bottom lines once the item is
 * reshaped. */
TEST_F (RegionViewTest, TrimHandlesAndSelectionFrameFollowTheItemsSize)
{
	RegionView* v = one_view ();
	ASSERT_TRUE (v);
	VelmorCanvas::Rectangle* start = v->get_frame_handle_start ();
	VelmorCanvas::Rectangle* end = v->get_frame_handle_end ();
	VelmorCanvas::Rectangle* frame = v->get_canvas_frame ();
	ASSERT_TRUE (start && end && frame);
	EXPECT_EQ (start->name, "TAVI frame handle start");
	EXPECT_EQ (end->name, "TAVI frame handle end");
	for (VelmorCanvas::Rectangle* h : { start, end }) {
		EXPECT_FALSE (h->outline ());
		EXPECT_EQ (h->fill_color (), 0u) << "the handles draw nothing";
		EXPECT_EQ (editor ()->internal_editing (), h->ignore_events ()) << "in note editing presses reach what lies under the handles";
	}

	struct Case {
		double width;
		bool handles, side_lines;
		double frame_right;
	};
	const Case cases[] = {
		{ 0.5, false, false, 1.0 }, { 1.5, false, false, 1.5 }, { 2.0, false, true, 2.0 },
		{ 29.0, false, true, 29.0 }, { 30.0, true, true, 30.0 }, { 200.0, true, true, 200.0 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.width);
		v->reset_width_dependent_items (c.width);
		EXPECT_EQ (start->visible (), c.handles);
		EXPECT_EQ (end->visible (), c.handles);
		EXPECT_EQ (frame->outline (), c.side_lines);
		EXPECT_DOUBLE_EQ (frame->get ().x1, c.frame_right);
		if (c.handles) {
			EXPECT_EQ (start->get (), VelmorCanvas::Rect (0, TimeAxisViewItem::GRAB_HANDLE_TOP, TimeAxisViewItem::GRAB_HANDLE_WIDTH, v->height ()));
			EXPECT_EQ (end->get (), VelmorCanvas::Rect (c.width - TimeAxisViewItem::GRAB_HANDLE_WIDTH, TimeAxisViewItem::GRAB_HANDLE_TOP, c.width, v->height ()));
		}
	}
	const double h = v->height ();
	v->set_height (h + 20);
	const double taller = v->height ();
	ASSERT_GT (taller, h);
	EXPECT_DOUBLE_EQ (start->get ().y1, taller);
	EXPECT_DOUBLE_EQ (end->get ().y1, taller);

	/* selecting: a pixel outside the frame all round, in the selected frame colour */
	editor ()->get_selection ().set (v);
	VelmorCanvas::Rectangle* sel = v->get_selection_frame ();
	ASSERT_TRUE (sel);
	EXPECT_TRUE (sel->visible ());
	EXPECT_EQ (sel->outline_color (), UIConfiguration::instance ().color ("selected time axis frame"));
	EXPECT_FALSE (sel->fill ());
	EXPECT_EQ (frame->outline_color (), UIConfiguration::instance ().color ("time axis frame")) << "the frame keeps its own outline";
	ASSERT_NE (UIConfiguration::instance ().color ("time axis frame"), UIConfiguration::instance ().color ("selected time axis frame"));
	EXPECT_EQ (sel->get (), VelmorCanvas::Rect (-1, -1, 201, taller + 1));
	/* reshaped: the frame's width, a pixel inside its top and bottom */
	v->set_height (h);
	EXPECT_EQ (sel->get (), VelmorCanvas::Rect (0, 1, 200, v->height () - 1));
	v->reset_width_dependent_items (120);
	EXPECT_EQ (sel->get (), VelmorCanvas::Rect (0, 1, 120, v->height () - 1));
	editor ()->get_selection ().clear ();
	EXPECT_FALSE (sel->visible ());
	v->set_samples_per_pixel (v->get_samples_per_pixel ());
}

/* A change of the theme reaches the region views at once, with nothing
 * else drawing them again: the body and the name bar take the new region
 * colour (with regions not in their track's colour the row items' base,
 * "time axis view item base"; the selected one when selected; a muted
 * region through the changed "transparent region base" modifier), the
 * frame its new outline, the name
 * a text colour that reads on the new bar, and the waves the new waveform,
 * clip and zero-line colours as the view's state picks them. */
TEST_F (RegionViewTest, ThemeChangeRecoloursBodyFrameNameAndWaves)
{
	RegionView* v = one_view ();
	ASSERT_TRUE (v);
	AudioRegionView* av = dynamic_cast<AudioRegionView*> (v);
	ASSERT_TRUE (av);
	ASSERT_TRUE (editor_test::wait_for ([av] { return av->all_peaks_ready (); }));
	UIConfiguration& ui = UIConfiguration::instance ();
	const bool by_track = ui.get_color_regions_using_track_color ();
	ui.set_color_regions_using_track_color (false);
	/* the palette colours behind the names the views use */
	const char* const palette[] = { "theme:bg1", "region:base", "region:selected", "region:waveform", "alert:ruddy", "alert:blue", "neutral:midground", "neutral:foregroundest" };
	std::vector<uint32_t> old;
	for (const char* n : palette) {
		old.push_back (ui.color (n));
	}
	const Zedor2ezu::SVAModifier old_transparent = ui.modifier ("transparent region base");
	/* the program's theme put back however the test ends, a failed
	 * assertion too: the tests after this one read it */
	struct AtEnd {
		std::function<void ()> f;
		~AtEnd () { f (); }
	} const theme_kept { [&] {
		for (size_t k = 0; k < old.size (); ++k) {
			ui.set_color (palette[k], old[k]);
		}
		ui.set_modifier ("transparent region base", old_transparent);
		ui.set_color_regions_using_track_color (by_track);
	} };
	auto alpha = [] (uint32_t c, uint32_t a) { return (c & 0xffffff00) | a; };

	struct Case {
		const char* what;
		bool selected;
		bool muted;
		uint32_t flip; /* what the new palette differs by */
		const char* transparent;
	} const cases[] = {
		{ "unselected", false, false, 0x3c5a7800, "= alpha:0.5" },
		{ "selected", true, false, 0x5a1e3c00, "= alpha:0.5" },
		{ "muted", false, true, 0x1e3c5a00, "= alpha:0.2" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		v->set_selected (c.selected);
		a->set_muted (c.muted);
		ASSERT_TRUE (editor_test::wait_for ([&] { return v->get_canvas_frame ()->fill_color () == av->get_fill_color (); }));
		const uint32_t body_before = av->get_fill_color ();
		const uint32_t wave_before = av->wave_views ().front ()->fill_color ();

		for (size_t k = 0; k < old.size (); ++k) {
			ui.set_color (palette[k], old[k] ^ c.flip);
		}
		ui.set_modifier ("transparent region base", c.transparent);

		const uint32_t body = av->get_fill_color ();
		ASSERT_NE (body, body_before) << "the theme change reaches the region colour";
		if (!c.selected && !c.muted) {
			/* not by the track's colour: the row item's theme colour */
			EXPECT_EQ (body, ui.color ("time axis view item base"));
		}
		uint32_t fill = ui.color_mod ("waveform fill", "waveform alpha");
		uint32_t outline = ui.color ("waveform outline");
		if (c.selected) {
			fill = alpha (ui.color ("selected waveform fill"), 0xc0);
			outline = alpha (ui.color ("selected waveform outline"), 0xc0);
		} else if (c.muted) {
			outline = alpha (outline, 0x40);
		}
		EXPECT_TRUE (editor_test::wait_for ([&] { return v->get_canvas_frame ()->fill_color () == body; })) << "the body";
		EXPECT_EQ (v->get_canvas_frame ()->outline_color (), ui.color ("time axis frame")) << "the frame";
		/* (a name bar only with "show-name-highlight" on: in the base
		 * colour, and the name on it reads against that) */
		VelmorCanvas::Rectangle* band = v->get_name_highlight ();
		if (band) {
			EXPECT_EQ (band->fill_color (), av->get_fill_color_value ()) << "the name bar";
		}
		ASSERT_TRUE (v->get_name_text_item ());
		EXPECT_EQ (v->get_name_text_item ()->color (), Zedor2ezu::contrasting_text_color (band ? av->get_fill_color_value () : body)) << "the name";
		ASSERT_FALSE (av->wave_views ().empty ());
		for (VelmorWaveView::WaveView* w : av->wave_views ()) {
			if (c.muted) {
				/* the muted mix of "covered region" and the track's colour, faint */
				EXPECT_NE (w->fill_color (), wave_before) << "the wave's fill";
				EXPECT_EQ (w->fill_color () & 0xff, 0x40u);
			} else {
				EXPECT_EQ (w->fill_color (), fill) << "the wave's fill";
				EXPECT_NE (w->fill_color (), wave_before);
			}
			EXPECT_EQ (w->outline_color (), outline) << "the wave's outline";
			EXPECT_EQ (w->clip_color (), ui.color ("clipped waveform")) << "the clip marks";
			EXPECT_EQ (w->zero_color (), ui.color ("zero line")) << "the zero line";
		}

		for (size_t k = 0; k < old.size (); ++k) {
			ui.set_color (palette[k], old[k]);
		}
		ui.set_modifier ("transparent region base", old_transparent);
	}
	v->set_selected (false);
	a->set_muted (false);
}

/* A view still waiting for its peaks (a recording's, before its first
 * data) shows a rectangle filled with a repeating checkerboard of 4-pixel
 * squares, black at alpha 64 and 160, shared by every view. */
TEST_F (RegionViewTest, WaitingForPeaksShowsACheckerboard)
{
	RegionView* v = one_view ();
	ASSERT_TRUE (v);
	std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (v->region ());
	ASSERT_TRUE (ar);
	AudioRegionView rec (rtv->view ()->region_container (), *rtv, ar, spp (), 0x808080ff, true);
	rec.init ();
	VelmorCanvas::Rectangle* waiting = nullptr;
	for (VelmorCanvas::Item* i : rec.get_canvas_group ()->items ()) {
		if (i->name == "pending peak rectangle for " + ar->name ()) {
			waiting = dynamic_cast<VelmorCanvas::Rectangle*> (i);
		}
	}
	ASSERT_TRUE (waiting);
	EXPECT_TRUE (waiting->has_pattern ()) << "filled with the pattern, not a plain colour";
	EXPECT_EQ (0u, waiting->outline_color ());

	Cairo::RefPtr<Cairo::Pattern> p = AudioRegionView::pending_peak_pattern ();
	ASSERT_TRUE (p);
	EXPECT_TRUE (p == AudioRegionView::pending_peak_pattern ()) << "one pattern for all";
	ASSERT_EQ (CAIRO_PATTERN_TYPE_SURFACE, cairo_pattern_get_type (p->cobj ()));
	EXPECT_EQ (CAIRO_EXTEND_REPEAT, cairo_pattern_get_extend (p->cobj ()));
	cairo_surface_t* s = nullptr;
	ASSERT_EQ (CAIRO_STATUS_SUCCESS, cairo_pattern_get_surface (p->cobj (), &s));
	ASSERT_EQ (8, cairo_image_surface_get_width (s));
	ASSERT_EQ (8, cairo_image_surface_get_height (s));
	cairo_surface_flush (s);
	unsigned char const* data = cairo_image_surface_get_data (s);
	const int stride = cairo_image_surface_get_stride (s);
	for (int y = 0; y < 8; ++y) {
		for (int x = 0; x < 8; ++x) {
			const uint32_t px = reinterpret_cast<uint32_t const*> (data + y * stride)[x];
			EXPECT_EQ ((y < 4) == (x < 4) ? 0x40000000u : 0xA0000000u, px) << "at " << x << "," << y;
		}
	}
}

/* The waves lie over the region's body and under its fade extents and
 * handles, so that the handles can be seen and grabbed over the peaks:
 * waves made with the view and waves made again later alike. */
TEST_F (RegionViewTest, WavesLieBetweenTheBodyAndTheFadeHandles)
{
	RegionView* v = one_view ();
	ASSERT_TRUE (v);
	AudioRegionView* av = dynamic_cast<AudioRegionView*> (v);
	ASSERT_TRUE (av);
	ASSERT_TRUE (editor_test::wait_for ([av] { return av->all_peaks_ready () && !av->wave_views ().empty (); }));
	VelmorCanvas::Rectangle* handle = av->fade_in_handle_item ();
	ASSERT_TRUE (handle);
	VelmorCanvas::Item* fades = handle->parent ();
	ASSERT_TRUE (fades);
	ASSERT_EQ (fades->parent (), av->get_canvas_group ()) << "the handles' container is one of the view's items";
	ASSERT_EQ (fades, av->start_xfade_rect_item ()->parent ());

	/* where an item lies among the view's items, from the bottom */
	auto place = [av] (VelmorCanvas::Item const* i) {
		std::list<VelmorCanvas::Item*> const& items = av->get_canvas_group ()->items ();
		return std::distance (items.begin (), std::find (items.begin (), items.end (), i));
	};
	struct Case {
		const char* what;
		std::function<void ()> act;
	} const cases[] = {
		{ "made with the view", [] {} },
		{ "made again", [av] { av->reload_waves (); } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		c.act ();
		ASSERT_TRUE (editor_test::wait_for ([av] { return av->all_peaks_ready () && !av->wave_views ().empty (); }));
		for (VelmorWaveView::WaveView* w : av->wave_views ()) {
			ASSERT_EQ (w->parent (), av->get_canvas_group ());
			EXPECT_LT (place (av->get_canvas_frame ()), place (w)) << "the wave under the body";
			EXPECT_LT (place (w), place (fades)) << "the wave over the fade handles";
		}
	}
}

/* With name bands shown, the band keeps the region's base colour (its
 * track's) and the name reads against it, whatever colour the body takes:
 * not coloured by the track, selected, muted or dragged. */
TEST_F (RegionViewTest, NameBandKeepsTheBaseColour)
{
	UIConfiguration& ui = UIConfiguration::instance ();
	const bool bands = ui.get_show_name_highlight ();
	const bool by_track = ui.get_color_regions_using_track_color ();
	/* the program's settings put back however the test ends */
	struct AtEnd {
		std::function<void ()> f;
		~AtEnd () { f (); }
	} const settings_kept { [&] {
		ui.set_show_name_highlight (bands);
		TimeAxisViewItem::set_constant_heights ();
		ui.set_color_regions_using_track_color (by_track);
	} };
	ui.set_show_name_highlight (true);
	TimeAxisViewItem::set_constant_heights ();
	RegionView* v = one_view ();
	ASSERT_TRUE (v);
	VelmorCanvas::Rectangle* band = v->get_name_highlight ();
	ASSERT_TRUE (band);
	ASSERT_TRUE (v->get_name_text_item ());

	struct Case {
		const char* what;
		bool by_track;
		bool selected;
		bool muted;
		bool dragged;
	} const cases[] = {
		{ "by the track's colour", true, false, false, false },
		{ "not by the track's colour", false, false, false, false },
		{ "selected", true, true, false, false },
		{ "muted", false, false, true, false },
		{ "dragged", false, false, false, true },
	};
	int body_differs = 0;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ui.set_color_regions_using_track_color (c.by_track);
		v->set_selected (c.selected);
		a->set_muted (c.muted);
		if (c.dragged) {
			v->drag_start ();
		}
		ASSERT_TRUE (editor_test::wait_for ([v] { return v->get_canvas_frame ()->fill_color () == v->get_fill_color (); }));
		static_cast<TimeAxisViewItem*> (v)->set_colors ();
		const uint32_t base = v->get_fill_color_value ();
		body_differs += v->get_fill_color () != base;
		EXPECT_EQ (band->fill_color (), base) << "the band in the body's colour";
		EXPECT_EQ (v->get_name_text_item ()->color (), Zedor2ezu::contrasting_text_color (base));
		if (c.dragged) {
			v->drag_end ();
		}
	}
	v->set_selected (false);
	a->set_muted (false);
	/* the cases in question did occur */
	EXPECT_GE (body_differs, 3);
}

/* The handles shown while the pointer is on a view follow what a drag made
 * of the region once the drag ends: the front's trim handle shows where
 * the front can move earlier, and goes where it cannot. */
TEST_F (RegionViewTest, ShownHandlesFollowTheRegionAfterADrag)
{
	/* the whole material: wide enough at this zoom, trimmed too, for the
	 * handles (a view of 20 px or less has none) */
	a = cut (0, 2 * sr, 5 * sr);
	ASSERT_TRUE (shows_views (1));
	AudioRegionView* av = dynamic_cast<AudioRegionView*> (view_of (a));
	ASSERT_TRUE (av);
	ASSERT_TRUE (editor_test::wait_for ([av] { return av->all_peaks_ready (); }));
	std::shared_ptr<VELMOR::AudioRegion> ar = av->audio_region ();
	/* a fade short enough that only the start decides */
	ar->set_fade_in_length (64);
	ASSERT_EQ (64, ar->fade_in_length ());
	editor ()->set_mouse_mode (Editing::MouseObject, true);
	av->entered (true);
	ASSERT_TRUE (av->fade_in_handle_item ()->visible ());
	ASSERT_FALSE (av->fade_in_trim_handle_item ()->visible ()) << "at the start of its file the front cannot move earlier";

	struct Case {
		const char* what;
		samplepos_t front; /* the new front, from the region's position */
		bool trim_handle;
	} const cases[] = {
		{ "front moved later", sr / 4, true },
		{ "front back at the file's start", -sr / 4, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		av->drag_start ();
		a->trim_front (timepos_t (a->position_sample () + c.front));
		program_fixture::iterate_for (20);
		av->drag_end ();
		EXPECT_TRUE (av->fade_in_handle_item ()->visible ());
		EXPECT_EQ (c.trim_handle, av->fade_in_trim_handle_item ()->visible ());
	}
	EXPECT_EQ (0, a->start_sample ());
	av->exited ();
}

/* The handles shown while the pointer is over a view go when the view is
 * made too narrow (20 px or less) or too low (under 5 px) to take them, or
 * when fades are not shown; wider than 20 px and high enough they stay. */
TEST_F (RegionViewTest, FadeHandlesGoWhenTheViewIsTooSmallOrFadesAreHidden)
{
	a = cut (sr / 2, sr, 5 * sr);
	ASSERT_TRUE (shows_views (1));
	AudioRegionView* av = dynamic_cast<AudioRegionView*> (view_of (a));
	ASSERT_TRUE (av);
	ASSERT_TRUE (editor_test::wait_for ([av] { return av->all_peaks_ready (); }));
	editor ()->set_mouse_mode (Editing::MouseObject, true);
	VELMOR::SessionConfiguration& config = a->session ().config;
	ASSERT_TRUE (config.get_show_region_fades ());
	const double height = std::max (30.0, (double) av->get_time_axis_view ().current_height ());

	struct Case {
		const char* what;
		double width;
		double height;
		bool fades_shown;
		bool handles_stay;
	} const cases[] = {
		{ "wide and high", 200, height, true, true },
		{ "just over 20 px", 20.5, height, true, true },
		{ "20 px", 20, height, true, false },
		{ "10 px", 10, height, true, false },
		{ "4 px high", 200, 4, true, false },
		{ "5 px high", 200, 5, true, true },
		{ "fades not shown", 200, height, false, false },
	};
	/* the view's own height: what the row gives it less the gap between regions */
	av->set_height (100);
	const double gap = 100 - av->height ();
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		av->set_height (c.height + gap);
		ASSERT_EQ (c.height, av->height ());
		av->reset_width_dependent_items (300);
		av->entered (true);
		ASSERT_TRUE (av->fade_in_handle_item ()->visible ());
		ASSERT_TRUE (av->fade_out_handle_item ()->visible ());
		ASSERT_TRUE (av->start_xfade_rect_item ()->outline ());
		config.set_show_region_fades (c.fades_shown);
		av->reset_width_dependent_items (c.width);
		for (VelmorCanvas::Rectangle* r : { av->fade_in_handle_item (), av->fade_out_handle_item (),
		                                    av->fade_in_trim_handle_item (), av->fade_out_trim_handle_item () }) {
			if (!c.handles_stay) {
				EXPECT_FALSE (r->visible ()) << r->name;
			}
		}
		EXPECT_EQ (c.handles_stay, av->fade_in_handle_item ()->visible ());
		EXPECT_EQ (c.handles_stay, av->fade_out_handle_item ()->visible ());
		EXPECT_EQ (c.handles_stay, av->start_xfade_rect_item ()->outline ());
		EXPECT_EQ (c.handles_stay, av->end_xfade_rect_item ()->outline ());
		config.set_show_region_fades (true);
		av->exited ();
	}
	av->set_height (height);
}

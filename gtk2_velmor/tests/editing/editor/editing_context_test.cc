/* The editing context on its own (a small concrete context over a session
 * of the dummy backend): time to pixels and back, snapping to bars and
 * beats and to the grid's own divisions at 44.1 and 48 kHz, grid lengths
 * as beats, the rulers' scales, zoom around each focus, and the pending
 * view change applied once. */

#include <cmath>

#include <gtest/gtest.h>

#include <gtkmm/window.h>

#include "temporal/tempo_map.h"

#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "preferences/rc/rc_option_editor.h"
#include "zedor2ezu/actions.h"

#include "editing/context/editing_context.h"
#include "editing/editor/editor_cursor.h"
#include "config/ui_config.h"
#include "editing/editor/grid_lines.h"

#include "canvas/canvas.h"
#include "canvas/container.h"
#include "canvas/line_set.h"

#include "zedor2ezu/keyboard.h"

#include "../../common/program_fixture.h"

using namespace Editing;
using namespace Temporal;

namespace {

std::string tmpdir;
VELMOR::Session* session = nullptr;

/* A context with a canvas width and a page of its own, recording what the
 * pending view changes bring. */
class TestContext : public EditingContext
{
public:
	TestContext () : EditingContext ("EditingTest")
	{
		register_common_actions (0, editor_name ());
		set_action_defaults ();
		_canvas_width = _visible_canvas_width = 1000;
	}

	samplecnt_t current_page_samples () const override { return (samplecnt_t) (_canvas_width * _samples_per_pixel); }
	std::pair<timepos_t, timepos_t> max_zoom_extent () const override { return std::make_pair (timepos_t (), timepos_t ((samplepos_t) 48000 * 3600)); }
	void visual_changer (VisualChange const& vc) override
	{
		++changes;
		last = vc;
		if (vc.pending & VisualChange::ZoomLevel) {
			set_samples_per_pixel (vc.samples_per_pixel);
		}
		if (vc.pending & VisualChange::TimeOrigin) {
			set_horizontal_position (vc.time_origin / (double) _samples_per_pixel);
		}
	}
	void set_samples_per_pixel (samplecnt_t spp) override { _samples_per_pixel = spp; }
	timepos_t _get_preferred_edit_position (EditIgnoreOption, bool, bool) override { return timepos_t (edit_position); }
	VelmorCanvas::GtkCanvas* get_canvas () const override { return nullptr; }
	VelmorCanvas::GtkCanvasViewport* get_canvas_viewport () const override { return nullptr; }
	double get_y_origin () const override { return 0; }
	void snap_to_internal (timepos_t& first, RoundMode direction, SnapPref pref, bool) const override
	{
		first = snap_to_bbt (first, direction, pref);
	}
	void redisplay_grid (bool) override {}
	void instant_save () override { ++saves; }

	/* drives the pending change as the main loop would */
	void run_idle () { while (g_main_context_iteration (nullptr, false)) {} }
	void set_spp_now (samplecnt_t s) { _samples_per_pixel = s; }
	void set_left_now (samplepos_t s) { _leftmost_sample = s; }
	void set_width (double w) { _canvas_width = _visible_canvas_width = w; }
	void set_bbt_scale (int s) { bbt_ruler_scale = s; }
	/* a chord left behind while "No Chord" stays on */
	void set_chord_now (std::string const& c) { _current_chord = c; }
	/* a press of a mouse button on the snap button */
	bool press_snap_button (guint button)
	{
		GdkEventButton ev = {};
		ev.type = GDK_BUTTON_PRESS;
		ev.button = button;
		return snap_mode_button_clicked (&ev);
	}

	int changes = 0;
	int saves = 0;
	VisualChange last;
	samplepos_t edit_position = 0;
};

class EditingContextTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		VELMOR_UI* app = nullptr;
		ASSERT_TRUE (program_fixture::start_with_session ("praxel-ectx", "praxel-ectx-test", tmpdir, app, session));
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

protected:
	void SetUp () override
	{
		ctx.reset (new TestContext);
		ctx->set_session (session);
	}
	void TearDown () override
	{
		ctx.reset ();
		set_most_recent_engine_sample_rate (session->sample_rate ());
	}
	std::unique_ptr<TestContext> ctx;
};

} // namespace

TEST_F (EditingContextTest, TimeToPixelsAndBackAtBothRates)
{
	struct Case {
		samplecnt_t spp;
		samplepos_t sample;
		double px;
		double unrounded;
	};
	/* halves round away from zero; the sample rate only changes how a
	 * position is stored, never the pixel of a sample */
	const Case cases[] = {
		{ 2048, 3072, 2, 1.5 }, { 2048, 1023, 0, 1023 / 2048.0 }, { 2048, 1024, 1, 0.5 }, { 1, 44100, 44100, 44100 },
		{ 100, 44149, 441, 441.49 }, { 100, 44150, 442, 441.5 }, { 512, 48000, 94, 93.75 },
	};
	for (int rate : { 44100, 48000 }) {
		set_most_recent_engine_sample_rate (rate);
		for (Case const& c : cases) {
			ctx->set_spp_now (c.spp);
			const timepos_t pos (c.sample);
			EXPECT_EQ (c.px, ctx->time_to_pixel (pos)) << rate << " " << c.sample;
			EXPECT_DOUBLE_EQ (c.unrounded, ctx->time_to_pixel_unrounded (pos)) << rate << " " << c.sample;
			EXPECT_EQ (c.px, ctx->sample_to_pixel (c.sample));
			EXPECT_EQ (c.px, ctx->duration_to_pixels (timecnt_t (c.sample)));
		}
		ctx->set_spp_now (2048);
		EXPECT_EQ (3891, ctx->pixel_to_sample (1.9));
		/* truncated towards zero */
		EXPECT_EQ (-3891, ctx->pixel_to_sample (-1.9));
		/* each end is rounded on its own: 0.5 and 1.5 become 1 and 2 */
		EXPECT_EQ (1, ctx->time_delta_to_pixel (timepos_t ((samplepos_t) 1024), timepos_t ((samplepos_t) 3072)));
	}
}

TEST_F (EditingContextTest, EventsLeftOfTheTimelineMapToZero)
{
	ctx->set_spp_now (100);
	GdkEvent ev;
	ev.type = GDK_BUTTON_PRESS;
	ev.button.x = 12.5;
	ev.button.y = 3;
	double x = -1, y = -1;
	EXPECT_EQ (1250, ctx->canvas_event_sample (&ev, &x, &y));
	EXPECT_EQ (12.5, x);
	EXPECT_EQ (3, y);
	ev.button.x = -4;
	EXPECT_EQ (0, ctx->canvas_event_sample (&ev));
	GdkEvent other;
	other.type = GDK_NOTHING;
	EXPECT_EQ (0, ctx->canvas_event_sample (&other));
}

TEST_F (EditingContextTest, SnapToBarsAndBeatsAtBothRates)
{
	/* the session's tempo map: 120 quarters a minute in 4/4 */
	for (int rate : { 44100, 48000 }) {
		set_most_recent_engine_sample_rate (rate);
		TempoMap::SharedPtr tmap (TempoMap::use ());
		const samplepos_t beat = tmap->sample_at (Beats (1, 0));
		ASSERT_EQ (rate / 2, beat) << rate;
		struct Case {
			GridType grid;
			double at_beats;
			RoundMode mode;
			double expected_beats;
		};
		const Case cases[] = {
			{ GridTypeBeat, 1.3, RoundNearest, 1 }, { GridTypeBeat, 1.3, RoundUpAlways, 2 }, { GridTypeBeat, 1.7, RoundNearest, 2 },
			{ GridTypeBeat, 2.0, RoundDownAlways, 1 }, { GridTypeBeat, 2.0, RoundDownMaybe, 2 },
			{ GridTypeBeatDiv4, 1.3, RoundNearest, 1.25 }, { GridTypeBeatDiv4, 1.3, RoundUpMaybe, 1.5 },
			{ GridTypeBeatDiv3, 0.4, RoundNearest, 1.0 / 3 }, { GridTypeBar, 5.0, RoundNearest, 4 }, { GridTypeBar, 6.5, RoundNearest, 8 },
			{ GridTypeBar, 5.0, RoundUpAlways, 8 },
		};
		for (Case const& c : cases) {
			const timepos_t pos ((samplepos_t) std::llround (c.at_beats * beat));
			const timepos_t snapped = ctx->snap_to_bbt_via_grid (pos, c.mode, SnapToGrid_Unscaled, c.grid);
			EXPECT_NEAR (c.expected_beats * beat, snapped.samples (), 1) << rate << " grid " << c.grid << " at " << c.at_beats << " mode " << c.mode;
		}
		/* no grid leaves the position as it is */
		const timepos_t pos ((samplepos_t) 12345);
		EXPECT_EQ (pos, ctx->snap_to_bbt_via_grid (pos, RoundNearest, SnapToAny_Visual, GridTypeNone));
	}
}

TEST_F (EditingContextTest, ScaledSnapFollowsTheRulersDensity)
{
	TempoMap::SharedPtr tmap (TempoMap::use ());
	const samplepos_t beat = tmap->sample_at (Beats (1, 0));
	const timepos_t pos ((samplepos_t) (beat + beat * 3 / 10));
	struct Case {
		int scale;
		GridType grid;
		double expected_beats;
	};
	/* bar levels snap to bars, 5 to beats, 6 to the grid's base, higher
	 * scales to finer divisions of it */
	const Case cases[] = { { 3, GridTypeBeatDiv2, 0 }, { 5, GridTypeBeatDiv2, 1 }, { 6, GridTypeBeatDiv2, 1.5 }, { 7, GridTypeBeatDiv2, 1.25 },
		               { 6, GridTypeBeatDiv3, 1 + 1.0 / 3 }, { 8, GridTypeBeatDiv2, 1.25 } };
	for (Case const& c : cases) {
		ctx->set_bbt_scale (c.scale);
		const timepos_t snapped = ctx->snap_to_bbt_via_grid (pos, RoundNearest, SnapToAny_Visual, c.grid);
		EXPECT_NEAR (c.expected_beats * beat, snapped.samples (), 1) << "scale " << c.scale << " grid " << c.grid;
	}
	ctx->set_bbt_scale (11);
	EXPECT_EQ (pos, ctx->snap_to_bbt_via_grid (pos, RoundNearest, SnapToAny_Visual, GridTypeBeat));
}

TEST_F (EditingContextTest, SnapModeAndModifier)
{
	const samplepos_t beat = TempoMap::use ()->sample_at (Beats (1, 0));
	ctx->set_grid_type (GridTypeBeat);
	ctx->set_bbt_scale (5);
	const timepos_t off_grid ((samplepos_t) (beat + beat / 5));

	GdkEvent ev;
	ev.type = GDK_BUTTON_PRESS;
	ev.button.state = 0;
	ev.button.x = ev.button.y = 0;

	/* magnetic: plain snaps, the snap modifier turns snapping off */
	ctx->set_snap_mode (SnapMagnetic);
	timepos_t p = off_grid;
	ctx->snap_to (p);
	EXPECT_EQ (beat, p.samples ());
	p = off_grid;
	ctx->snap_to_with_modifier (p, &ev);
	EXPECT_EQ (beat, p.samples ());
	ev.button.state = Zedor2ezu::Keyboard::snap_mod;
	p = off_grid;
	ctx->snap_to_with_modifier (p, &ev);
	EXPECT_EQ (off_grid, p);

	/* off: only the modifier (or ensure) snaps */
	ctx->set_snap_mode (SnapOff);
	p = off_grid;
	ctx->snap_to (p);
	EXPECT_EQ (off_grid, p);
	ctx->snap_to (p, RoundNearest, SnapToAny_Visual, true);
	EXPECT_EQ (beat, p.samples ());
	p = off_grid;
	ctx->snap_to_with_modifier (p, &ev);
	EXPECT_EQ (beat, p.samples ());

	/* "normal" is magnetic: what is stored and lit agrees with the mode */
	ctx->set_snap_mode (SnapNormal);
	EXPECT_EQ (SnapNormal, ctx->snap_mode ());
	EXPECT_TRUE (ctx->snap_mode_button.get_active ());
	XMLNode n ("Test");
	ctx->get_common_editing_state (n);
	std::string s;
	ASSERT_TRUE (n.get_property ("pre-internal-snap-mode", s));
	EXPECT_EQ ("SnapMagnetic", s);
}

/* Two quick clicks on "Snap" are a double click to the toolkit (press,
 * release, press, double press, release): they turn snapping on and off
 * again, and the button is dark after them, as after any click that turned
 * it off. */
TEST_F (EditingContextTest, TwoQuickClicksOnSnapTurnItOnAndOffAgain)
{
	/* the button in a window of its own (this context has no toolbar) */
	Gtk::Window w;
	ASSERT_FALSE (ctx->snap_mode_button.get_parent ());
	w.add (ctx->snap_mode_button);
	w.show_all ();
	ctx->run_idle ();
	ctx->set_snap_mode (SnapOff);
	ASSERT_FALSE (ctx->snap_mode_button.get_active ());
	auto button = [&] (GdkEventType t) {
		GdkEvent* ev = gdk_event_new (t);
		ev->button.window = GDK_WINDOW (g_object_ref (w.get_window ()->gobj ()));
		ev->button.button = 1;
		ev->button.send_event = TRUE;
		ctx->snap_mode_button.event (ev);
		gdk_event_free (ev);
	};
	button (GDK_BUTTON_PRESS);
	button (GDK_BUTTON_RELEASE);
	EXPECT_EQ (SnapMagnetic, ctx->snap_mode ());
	EXPECT_TRUE (ctx->snap_mode_button.get_active ()) << "lit after the first click";
	button (GDK_BUTTON_PRESS);
	button (GDK_2BUTTON_PRESS);
	button (GDK_BUTTON_RELEASE);
	EXPECT_EQ (SnapOff, ctx->snap_mode ());
	EXPECT_FALSE (ctx->snap_mode_button.get_active ()) << "dark after the click that turned it off";
	w.remove ();
}

TEST_F (EditingContextTest, BestSnapKeepsTheFirstOfEqualCandidates)
{
	const timepos_t presnap ((samplepos_t) 1000);
	timepos_t dist = timepos_t::max (AudioTime);
	timepos_t best = timepos_t::max (AudioTime);
	timepos_t test ((samplepos_t) 900);
	ctx->check_best_snap (presnap, test, dist, best);
	EXPECT_EQ (900, best.samples ());
	EXPECT_EQ (timepos_t::max (AudioTime), test);
	test = timepos_t ((samplepos_t) 1100);
	ctx->check_best_snap (presnap, test, dist, best);
	EXPECT_EQ (900, best.samples ());
	test = timepos_t ((samplepos_t) 1050);
	ctx->check_best_snap (presnap, test, dist, best);
	EXPECT_EQ (1050, best.samples ());

	/* a relative snap never lands before its origin */
	ctx->set_snap_mode (SnapMagnetic);
	ctx->set_grid_type (GridTypeBeat);
	ctx->set_bbt_scale (5);
	const samplepos_t beat = TempoMap::use ()->sample_at (Beats (1, 0));
	const timepos_t origin ((samplepos_t) (beat + beat / 4));
	const timecnt_t rel = ctx->snap_relative_time_to_relative_time (origin, timecnt_t ((samplepos_t) (beat / 8)), false);
	EXPECT_EQ (2 * beat - origin.samples (), rel.samples ());
}

TEST_F (EditingContextTest, GridTypesAsBeats)
{
	struct Case {
		GridType grid;
		int64_t ticks;
		bool ok;
	};
	const Case cases[] = { { GridTypeBeatDiv2, 960, true }, { GridTypeBeatDiv3, 640, true }, { GridTypeBeatDiv7, 274, true },
		               { GridTypeBeatDiv28, 68, true }, { GridTypeBeat, 1920, true }, { GridTypeBar, 4 * 1920, true },
		               { GridTypeNone, 0, false }, { GridTypeTimecode, 0, false }, { GridTypeCDFrame, 0, false } };
	for (Case const& c : cases) {
		bool ok = !c.ok;
		const Beats b = ctx->get_a_grid_type_as_beats (c.grid, ok, timepos_t ());
		EXPECT_EQ (c.ok, ok) << c.grid;
		EXPECT_EQ (c.ticks, b.to_ticks ()) << c.grid;
	}
	EXPECT_EQ (-1, EditingContext::grid_divisions (GridTypeBar));
	EXPECT_EQ (16, EditingContext::grid_divisions (GridTypeBeatDiv16));
	EXPECT_EQ (0, EditingContext::grid_divisions (GridType (21)));
}

TEST_F (EditingContextTest, RulerScales)
{
	const samplepos_t r = session->sample_rate ();
	ctx->set_spp_now (1);
	/* the span includes a margin of 128 pixels each side (none below 0) */
	struct Case {
		samplepos_t span;
		int scale;
		int modulo;
	};
	const Case cases[] = { { r / 20, 0, 10 }, { r, 2, 200 }, { r + 1, 2, 500 }, { 10 * r, 3, 2 }, { 30 * 60 * r, 4, 5 } };
	for (Case const& c : cases) {
		ctx->set_minsec_ruler_scale (0, c.span - 128);
		EXPECT_EQ (c.scale, ctx->minsec_ruler_scale_value ()) << c.span;
		EXPECT_EQ (c.modulo, ctx->minsec_mark_modulo_value ()) << c.span;
	}
	std::vector<VelmorCanvas::Ruler::Mark> marks;
	ctx->set_minsec_ruler_scale (0, 10 * r);
	ctx->metric_get_minsec (marks, 0, 10 * r, 12);
	ASSERT_GE (marks.size (), 10u);
	EXPECT_EQ ("00:00:00", marks.front ().label);
	EXPECT_EQ (VelmorCanvas::Ruler::Mark::Major, marks.front ().style);

	/* a visible range of under two bars is short; the bar grid keeps to
	 * bar levels and the beat grid to beats */
	const samplepos_t beat = TempoMap::use ()->sample_at (Beats (1, 0));
	ctx->set_width (1000);
	ctx->set_grid_type (GridTypeBar);
	ctx->compute_bbt_ruler_scale (0, 3 * beat);
	EXPECT_EQ (1, ctx->bbt_short_range_value ());
	EXPECT_LE (ctx->bbt_ruler_scale_value (), 4);
	ctx->set_grid_type (GridTypeBeat);
	ctx->compute_bbt_ruler_scale (0, 3 * beat);
	EXPECT_LE (ctx->bbt_ruler_scale_value (), 5);
	ctx->set_grid_type (GridTypeBeatDiv32);
	ctx->compute_bbt_ruler_scale (0, 3 * beat);
	EXPECT_GE (ctx->bbt_ruler_scale_value (), 8);
}

TEST_F (EditingContextTest, ZoomAroundEachFocus)
{
	struct Case {
		ZoomFocus focus;
		samplecnt_t from;
		samplecnt_t to;
		samplepos_t left;
		samplepos_t expected_left;
	};
	/* page 1000 px: 1000 x spp samples; the playhead and edit point at 600000 */
	const Case cases[] = {
		{ ZoomFocusLeft, 1000, 500, 200000, 200000 },
		{ ZoomFocusRight, 1000, 500, 200000, 700000 },
		{ ZoomFocusRight, 1000, 4000, 200000, 0 },
		{ ZoomFocusCenter, 1000, 500, 200000, 450000 },
		{ ZoomFocusPlayhead, 1000, 500, 0, 600000 - 250000 },
		{ ZoomFocusEdit, 1000, 500, 200000, 600000 - 200000 },
		/* the pointer is nowhere near the canvas: the playhead is centred */
		{ ZoomFocusMouse, 1000, 500, 0, 600000 - 250000 },
	};
	session->request_locate (600000, false, VELMOR::MustStop, VELMOR::TRS_UI);
	ASSERT_TRUE (program_fixture::wait_for ([] { return session->transport_sample () == 600000; }, 3000));
	ctx->edit_position = 600000;
	/* each change is drawn before the next comes */
	auto apply = [this] () {
		ctx->run_idle ();
		ctx->pre_render ();
	};
	for (Case const& c : cases) {
		ctx->set_zoom_focus (c.focus);
		ctx->set_spp_now (c.from);
		ctx->set_left_now (c.left);
		ctx->changes = 0;
		ctx->temporal_zoom (c.to);
		apply ();
		EXPECT_EQ (1, ctx->changes) << c.focus;
		EXPECT_EQ (c.to, ctx->samples_per_pixel ()) << c.focus;
		EXPECT_EQ (c.expected_left, ctx->last.time_origin) << c.focus;
	}
	/* the current zoom changes nothing; limits at both ends */
	ctx->changes = 0;
	ctx->temporal_zoom (ctx->samples_per_pixel ());
	apply ();
	EXPECT_EQ (0, ctx->changes);
	ctx->set_zoom_focus (ZoomFocusLeft);
	ctx->temporal_zoom (5000000);
	apply ();
	EXPECT_EQ (2592000, ctx->samples_per_pixel ());
	ctx->temporal_zoom (0);
	apply ();
	EXPECT_EQ (1, ctx->samples_per_pixel ());

	/* stepping: the fallback when a step changes nothing */
	ctx->temporal_zoom_step (false);
	apply ();
	EXPECT_EQ (1, ctx->samples_per_pixel ());
	ctx->set_spp_now (3);
	ctx->temporal_zoom_to_sample (true, 0);
	apply ();
	EXPECT_EQ (4, ctx->samples_per_pixel ());
	ctx->set_spp_now (3);
	ctx->temporal_zoom_to_sample (false, 0);
	apply ();
	EXPECT_EQ (2, ctx->samples_per_pixel ());
}

TEST_F (EditingContextTest, ViewRequestsBeforeTheIdleApplyOnce)
{
	ctx->set_spp_now (1000);
	ctx->changes = 0;
	ctx->reset_x_origin (48000);
	ctx->reset_zoom (500);
	ctx->reset_y_origin (20);
	EXPECT_GE (ctx->pending_visual_change_record ().idle_handler_id, 0);
	ctx->run_idle ();
	EXPECT_EQ (1, ctx->changes);
	EXPECT_EQ ((uint32_t) 7, ctx->last.pending);
	EXPECT_EQ (500, ctx->samples_per_pixel ());
	EXPECT_EQ (48000, ctx->leftmost_sample ());

	/* after a change and before the next render, a request waits */
	ctx->reset_x_origin (96000);
	ctx->run_idle ();
	EXPECT_EQ (1, ctx->changes);
	ctx->pre_render ();
	ctx->run_idle ();
	EXPECT_EQ (2, ctx->changes);
	EXPECT_EQ (96000, ctx->leftmost_sample ());

	/* scrolling stops at zero */
	ctx->pre_render ();
	ctx->set_left_now (1000);
	ctx->scroll_left_step ();
	ctx->run_idle ();
	EXPECT_EQ (0, ctx->leftmost_sample ());
}

TEST_F (EditingContextTest, CommonEditingStateRoundTrips)
{
	ctx->set_grid_type (GridTypeBeatDiv16);
	ctx->set_snap_mode (SnapOff);
	ctx->set_mouse_mode (MouseRange);
	XMLNode n ("Test");
	ctx->get_common_editing_state (n);
	n.set_property ("mouse-mode", std::string ("MouseRange"));

	TestContext other;
	other.set_session (session);
	other.set_common_editing_state (n);
	EXPECT_EQ (GridTypeBeatDiv16, other.grid_type ());
	EXPECT_EQ (SnapOff, other.snap_mode ());
	EXPECT_EQ (MouseRange, other.current_mouse_mode ());
	XMLNode again ("Test");
	other.get_common_editing_state (again);
	again.set_property ("mouse-mode", std::string ("MouseRange"));
	EXPECT_EQ (n, again);

	/* absent and foreign values give their fallbacks */
	XMLNode bad ("Test");
	bad.set_property ("grid-type", std::string ("GridTypeWobbly"));
	bad.set_property ("mouse-mode", std::string ("MouseAudition"));
	bad.set_property ("left-frame", std::string ("-200"));
	other.set_common_editing_state (bad);
	EXPECT_EQ (SnapOff, other.snap_mode ());
	EXPECT_EQ (MouseObject, other.current_mouse_mode ());
	EXPECT_EQ (0, other.pending_visual_change_record ().time_origin);
}

/* One line at every mark the ruler gives, in one line set, however close
 * the marks stand: 2 px apart at the finest level as well as 64. */
TEST_F (EditingContextTest, GridLinesStandAtEveryMark)
{
	ctx->set_samples_per_pixel (100);
	struct Case {
		int micro_px;
		int minor_px;
	};
	const Case cases[] = { { 8, 32 }, { 2, 32 }, { 2, 4 }, { 1, 2 } };
	VelmorCanvas::Container root (static_cast<VelmorCanvas::Canvas*> (nullptr));
	for (Case const& c : cases) {
		std::vector<VelmorCanvas::Ruler::Mark> marks;
		for (int px = 0; px <= 640; px += c.micro_px) {
			VelmorCanvas::Ruler::Mark m;
			m.position = px * 100;
			m.style = px % 64 == 0 ? VelmorCanvas::Ruler::Mark::Major
			          : px % c.minor_px == 0 ? VelmorCanvas::Ruler::Mark::Minor : VelmorCanvas::Ruler::Mark::Micro;
			marks.push_back (m);
		}
		GridLines g (&root);
		g.draw (marks, *ctx);
		ASSERT_EQ (marks.size (), g.lines ()->lines ().size ()) << c.micro_px << "/" << c.minor_px;
		size_t i = 0;
		for (VelmorCanvas::LineSet::Line const& l : g.lines ()->lines ()) {
			EXPECT_DOUBLE_EQ (marks[i].position / 100, l.pos) << c.micro_px << "/" << c.minor_px << " line " << i;
			++i;
		}
	}
}

/* Each line takes its rank's colour under the grid modifier: bars, beats,
 * and every finer style alike; a mark between whole samples stands at the
 * sample before it. */
TEST_F (EditingContextTest, GridLinesTakeTheirRanksColour)
{
	ctx->set_samples_per_pixel (256);
	UIConfiguration& ui (UIConfiguration::instance ());
	struct Case {
		int style;
		double position;
		char const* colour;
		double x;
	} const cases[] = {
		{ VelmorCanvas::Ruler::Mark::Major, 384, "grid line major", 2 },
		{ VelmorCanvas::Ruler::Mark::Minor, 383.9, "grid line minor", 1 },
		{ VelmorCanvas::Ruler::Mark::Micro, 2560, "grid line micro", 10 },
		{ 3, 5120, "grid line micro", 20 },
	};
	VelmorCanvas::Container root (static_cast<VelmorCanvas::Canvas*> (nullptr));
	GridLines g (&root);
	for (Case const& c : cases) {
		VelmorCanvas::Ruler::Mark m;
		m.position = c.position;
		m.style = (VelmorCanvas::Ruler::Mark::Style) c.style;
		g.draw (std::vector<VelmorCanvas::Ruler::Mark> (1, m), *ctx);
		ASSERT_EQ (1u, g.lines ()->lines ().size ()) << c.position;
		VelmorCanvas::LineSet::Line const& l = g.lines ()->lines ().front ();
		EXPECT_EQ (ui.color_mod (c.colour, "grid line"), l.color) << c.colour << " style " << c.style;
		EXPECT_DOUBLE_EQ (c.x, l.pos) << c.position;
	}
	g.draw (std::vector<VelmorCanvas::Ruler::Mark> (), *ctx);
	EXPECT_TRUE (g.lines ()->lines ().empty ()) << "no marks, no grid";
}

/* A new session closes the piano roll of the one before; a right click on
 * the snap button shows the snap preferences and leaves the snap mode
 * alone, a left click cycles it. */
TEST_F (EditingContextTest, SessionChangeAndTheSnapButton)
{
	ctx->pianoroll_edit ();
	ASSERT_NE (nullptr, ctx->pianoroll_window ());
	ctx->set_session (session);
	EXPECT_EQ (nullptr, ctx->pianoroll_window ());

	ctx->set_snap_mode (SnapMagnetic);
	EXPECT_TRUE (ctx->press_snap_button (3));
	EXPECT_EQ (SnapMagnetic, ctx->snap_mode ());
	RCOptionEditor* rc = dynamic_cast<RCOptionEditor*> (VELMOR_UI::theVelmorUI->page_by_name ("preferences", false));
	ASSERT_NE (nullptr, rc);
	EXPECT_EQ ("Snap", rc->current_page ());
	EXPECT_EQ (rc, VELMOR_UI::theVelmorUI->tabbable_by_name ("preferences"));
	EXPECT_EQ ("preferences", VELMOR_UI::theVelmorUI->current_tab_name ());
	EXPECT_TRUE (ctx->press_snap_button (1));
	EXPECT_EQ (SnapOff, ctx->snap_mode ());
	EXPECT_TRUE (ctx->press_snap_button (1));
	EXPECT_EQ (SnapMagnetic, ctx->snap_mode ());
}

/* Grid stepping goes through the straight divisions and "No Grid" between
 * the finest and a bar; from any other grid it stays put. */
TEST_F (EditingContextTest, GridSteppingFollowsTheStraightDivisions)
{
	struct Case {
		GridType from, next, prev;
	};
	const Case cases[] = {
		{ GridTypeNone, GridTypeBar, GridTypeBeatDiv32 },           { GridTypeBar, GridTypeBeat, GridTypeNone },
		{ GridTypeBeat, GridTypeBeatDiv2, GridTypeBar },            { GridTypeBeatDiv4, GridTypeBeatDiv8, GridTypeBeatDiv2 },
		{ GridTypeBeatDiv16, GridTypeBeatDiv32, GridTypeBeatDiv8 }, { GridTypeBeatDiv32, GridTypeNone, GridTypeBeatDiv16 },
		{ GridTypeBeatDiv3, GridTypeBeatDiv3, GridTypeBeatDiv3 },   { GridTypeBeatDiv20, GridTypeBeatDiv20, GridTypeBeatDiv20 },
		{ GridTypeBeatDiv28, GridTypeBeatDiv28, GridTypeBeatDiv28 }, { GridTypeTimecode, GridTypeTimecode, GridTypeTimecode },
		{ GridTypeMinSec, GridTypeMinSec, GridTypeMinSec },         { GridTypeCDFrame, GridTypeCDFrame, GridTypeCDFrame },
	};
	for (Case const& c : cases) {
		ctx->set_grid_type (c.from);
		ASSERT_EQ (c.from, ctx->grid_type ());
		ctx->next_grid_choice ();
		EXPECT_EQ (c.next, ctx->grid_type ()) << "next of " << c.from;
		ctx->set_grid_type (c.from);
		ctx->prev_grid_choice ();
		EXPECT_EQ (c.prev, ctx->grid_type ()) << "previous of " << c.from;
	}
	/* through the actions */
	ctx->set_grid_type (GridTypeBeatDiv32);
	ActionManager::get_action (ctx->editor_name () + "Editing", std::string ("next-grid-choice"))->activate ();
	EXPECT_EQ (GridTypeNone, ctx->grid_type ());
	ActionManager::get_action (ctx->editor_name () + "Editing", std::string ("next-grid-choice"))->activate ();
	EXPECT_EQ (GridTypeBar, ctx->grid_type ());
}

/* The defaults run their handlers even where the action is in its
 * default state already: the widgets follow. */
TEST_F (EditingContextTest, DefaultsRunTheirHandlers)
{
	ASSERT_EQ (GridTypeBeat, ctx->grid_type ());
	ASSERT_EQ (SnapMagnetic, ctx->snap_mode ());
	ASSERT_EQ (ZoomFocusLeft, ctx->zoom_focus ());
	ctx->grid_type_selector.set_text ("stale");
	ctx->zoom_focus_selector.set_text ("stale");
	ctx->snap_mode_button.set_active (false);
	const int saves = ctx->saves;
	ctx->set_action_defaults ();
	EXPECT_EQ ("1/4 Note", ctx->grid_type_selector.get_text ());
	EXPECT_EQ ("Left", ctx->zoom_focus_selector.get_text ());
	EXPECT_TRUE (ctx->snap_mode_button.get_active ());
	EXPECT_GT (ctx->saves, saves);
	EXPECT_TRUE (ctx->follow_playhead ());
	EXPECT_FALSE (ctx->stationary_playhead ());
	EXPECT_EQ (GridTypeBeat, ctx->grid_type ());
	EXPECT_EQ (SnapMagnetic, ctx->snap_mode ());
	EXPECT_EQ (MouseObject, ctx->current_mouse_mode ());
}

/* The note-drawing defaults (length, velocity and channel "Auto", no
 * chord) run their handlers too where their actions are on already: the
 * drop-downs read "Auto" again and a chord left behind is dropped. */
TEST_F (EditingContextTest, DrawDefaultsRunTheirHandlers)
{
	ctx->register_midi_actions (0, ctx->editor_name ());
	ctx->set_action_defaults ();
	ASSERT_EQ (GridTypeNone, ctx->draw_length ());
	ASSERT_EQ (-1, ctx->draw_velocity ());
	ASSERT_EQ (-1, ctx->draw_channel ());
	ASSERT_TRUE (ctx->no_draw_chord ());
	ASSERT_TRUE (ctx->no_draw_chord ()->get_active ());

	ctx->draw_length_selector.set_text ("stale");
	ctx->draw_velocity_selector.set_text ("stale");
	ctx->draw_channel_selector.set_text ("stale");
	ctx->set_chord_now ("Major");
	const int saves = ctx->saves;
	ctx->set_action_defaults ();
	EXPECT_EQ ("Auto", ctx->draw_length_selector.get_text ());
	EXPECT_EQ ("Auto", ctx->draw_velocity_selector.get_text ());
	EXPECT_EQ ("Auto", ctx->draw_channel_selector.get_text ());
	EXPECT_EQ ("", ctx->current_draw_chord ()) << "no chord is drawn";
	EXPECT_TRUE (ctx->no_draw_chord ()->get_active ());
	EXPECT_GT (ctx->saves, saves);

	/* from other choices the defaults come back the same */
	ctx->set_draw_length (GridTypeBeatDiv4);
	ctx->set_draw_velocity (100);
	ctx->set_draw_channel (9);
	ASSERT_TRUE (ctx->draw_chord_action (0));
	ctx->draw_chord_action (0)->set_active (true);
	ASSERT_FALSE (ctx->no_draw_chord ()->get_active ());
	ctx->set_action_defaults ();
	EXPECT_EQ (GridTypeNone, ctx->draw_length ());
	EXPECT_EQ (-1, ctx->draw_velocity ());
	EXPECT_EQ (-1, ctx->draw_channel ());
	EXPECT_EQ ("Auto", ctx->draw_length_selector.get_text ());
	EXPECT_EQ ("Auto", ctx->draw_velocity_selector.get_text ());
	EXPECT_EQ ("Auto", ctx->draw_channel_selector.get_text ());
	EXPECT_TRUE (ctx->no_draw_chord ()->get_active ());
	EXPECT_EQ ("", ctx->current_draw_chord ());
}

/* A region's editable lines on the real canvas, driven with synthetic
 * pointer events on a session of the dummy backend: the gain envelope's
 * points dragged, added and removed (each one undo step that undoes to the
 * same saved session), the ends of the line kept, the envelope switched on
 * by an edit and heard through the region's own read, the line following
 * trims, a press on the line selecting the points beside it, and a region
 * effect's parameter shown and edited in its place. */

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zelt/xml.h"

#include <glibmm/miscutils.h>
#include <gtkmm/menu.h>
#include <gtkmm/radiomenuitem.h>
#include <gtkmm/toggleaction.h>
#include <gtkmm/window.h>

#include "velmor/config/rc_configuration.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/plugins/region_fx_plugin.h"
#include "velmor/session/session.h"

#include "zedor2ezu/actions.h"

#include "widgets/velmor_dropdown.h"
#include "zedor2ezu/keyboard.h"

#include "canvas/canvas.h"
#include "canvas/container.h"
#include "canvas/poly_line.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "editing/properties/audio_region_editor.h"
#include "editing/regions/audio_region_gain_line.h"
#include "editing/regions/audio_region_view.h"
#include "editing/automation/control_point.h"
#include "editing/editor/editor.h"
#include "editing/regions/region_fx_line.h"
#include "editing/properties/region_fx_properties_box.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/properties/selection_properties_box.h"
#include "editing/rows/stream_view.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"

using namespace Editing;
using namespace Temporal;
using VelmorCanvas::Duple;

namespace {

guint32 event_time = 1000;

void
button (GdkEventType type, Duple const& w, guint b = 1, guint state = 0)
{
	GdkEvent ev = {};
	ev.button.type = type;
	ev.button.time = (event_time += (type == GDK_BUTTON_PRESS ? 500 : 10));
	ev.button.x = w.x;
	ev.button.y = w.y;
	ev.button.button = b;
	ev.button.state = state | (type == GDK_BUTTON_RELEASE ? (b == 1 ? GDK_BUTTON1_MASK : (b == 3 ? GDK_BUTTON3_MASK : GDK_BUTTON2_MASK)) : 0);
	editor ()->get_canvas ()->handle_event (&ev);
}

void
drag (Duple const& from, Duple const& to)
{
	button (GDK_BUTTON_PRESS, from);
	for (int i = 1; i <= 4; ++i) {
		editor_test::canvas_pointer (GDK_MOTION_NOTIFY, Duple (from.x + (to.x - from.x) * i / 4.0, from.y + (to.y - from.y) * i / 4.0), 0, event_time);
	}
	button (GDK_BUTTON_RELEASE, to);
}

void
click (Duple const& w, guint state = 0)
{
	button (GDK_BUTTON_PRESS, w, 1, state);
	button (GDK_BUTTON_RELEASE, w, 1, state);
}

void
delete_click (Duple const& w)
{
	button (GDK_BUTTON_PRESS, w, Zedor2ezu::Keyboard::delete_but, Zedor2ezu::Keyboard::delete_mod);
	button (GDK_BUTTON_RELEASE, w, Zedor2ezu::Keyboard::delete_but, Zedor2ezu::Keyboard::delete_mod);
}

std::string
saved_session ()
{
	return editor_test::saved_session_text (*session);
}

/* the envelope's events: sample and value */
std::vector<std::pair<samplepos_t, double>>
events_of (std::shared_ptr<VELMOR::AutomationList> const& l)
{
	std::vector<std::pair<samplepos_t, double>> v;
	for (auto const* e : l->events ()) {
		v.emplace_back (e->when.samples (), e->value);
	}
	return v;
}

/* the level (RMS, dB) of `n` samples of channel 0 from `offset` into the
 * region, as the region plays them */
double
level_db (VELMOR::AudioRegion const& ar, samplepos_t offset, samplecnt_t n)
{
	std::vector<float> buf (n, 0.f);
	if (ar.read (buf.data (), offset, n, 0) != n) {
		return -INFINITY;
	}
	double sum = 0;
	for (float s : buf) {
		sum += (double) s * s;
	}
	return 10.0 * std::log10 (std::max (1e-30, sum / n));
}

class RegionGainLineTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		/* the build tree's LADSPA library: effects for the regions (and only
		 * the build tree's plug-ins) */
		setenv ("LADSPA_PATH", PRAXEL_BUILD_DIR "/plugins/ladspa", 1);
		setenv ("LV2_PATH", PRAXEL_BUILD_DIR "/plugins/lv2", 1);
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-gainline", "praxel-gainline-test", tmpdir, app, session, 1200, 900));
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	void SetUp () override
	{
		VELMOR::Config->set_edit_mode (VELMOR::Slide);
		ASSERT_TRUE (editor_test::start_view (MouseDraw));
	}

	/* A new track of that name with one two-second region, its view with
	 * the pointer inside (the draw tool shows the points then) and, unless
	 * `points` is empty, an inactive envelope through those points
	 * (fractions of the region's length, at unity). */
	AudioRegionView* region_view (std::string const& name, std::vector<double> const& points = { 0.0, 0.5, 1.0 })
	{
		if (!editor_test::import_stereo_track (tmpdir, name, session->sample_rate ())) {
			return nullptr;
		}
		RouteTimeAxisView* rtv = row_of (name);
		if (!rtv || rtv->playlist ()->region_list ().size () != 1) {
			return nullptr;
		}
		ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (rtv->playlist ()->region_list ().front ());
		if (!ar) {
			return nullptr;
		}
		/* away from the canvas's left edge */
		ar->set_position (timepos_t ((samplepos_t) (session->sample_rate () / 2)));
		env = ar->envelope ();
		env->clear ();
		for (double f : points) {
			env->add (timepos_t ((samplepos_t) std::llround (f * ar->length_samples ())), 1.0, false, false);
		}
		ar->set_envelope_active (false);
		AudioRegionView* v = nullptr;
		wait_for ([&] { return (v = dynamic_cast<AudioRegionView*> (rtv->view ()->find_view (ar))) != nullptr; });
		if (!v) {
			return nullptr;
		}
		v->entered (false);
		wait_for ([&] { return v->get_fx_line () && v->get_fx_line ()->npoints () == points.size (); });
		/* a track added starts selected: these cases start with nothing
		 * selected, and some compare whole saved sessions */
		editor ()->get_selection ().clear ();
		settle ();
		return v;
	}

	/* where a point of the view's line is, in the canvas window */
	static Duple point_at (AudioRegionView* v, uint32_t i)
	{
		std::shared_ptr<RegionFxLine> l = v->get_fx_line ();
		ControlPoint* cp = l->nth (i);
		return l->canvas_group ()->item_to_window (Duple (cp->get_x (), cp->get_y ()));
	}

	/* a spot of the region view's lane, fractions of its width and of its
	 * content height */
	static Duple on_view (AudioRegionView* v, double fx, double fy)
	{
		return v->get_canvas_group ()->item_to_window (Duple (v->width () * fx, v->content_height () * fy));
	}

	std::shared_ptr<VELMOR::AudioRegion> ar;
	std::shared_ptr<VELMOR::AutomationList> env;
};

} // namespace

/* Dragging the middle point down by N pixels gives it the value the line
 * shows there, the envelope comes on in the same step, and the region plays
 * that much quieter there; undo puts back both the point and the switch. */
TEST_F (RegionGainLineTest, PointDraggedDownIsHeardQuieterByItsValue)
{
	AudioRegionView* v = region_view ("Drag");
	ASSERT_TRUE (v);
	std::shared_ptr<RegionFxLine> line = v->get_fx_line ();
	ASSERT_TRUE (dynamic_cast<AudioRegionGainLine*> (line.get ()));
	EXPECT_EQ ("Drag:gain", line->name ());
	ASSERT_TRUE (line->nth (1)->visible ());

	const samplepos_t mid = ar->length_samples () / 2;
	const double before_db = level_db (*ar, mid - 24, 48);
	const uint32_t depth = session->undo_depth ();
	const double y0 = line->nth (1)->get_y ();
	const Duple from = point_at (v, 1);

	for (int pixels : { 10, 25 }) {
		SCOPED_TRACE (pixels);
		drag (from, Duple (from.x, from.y + pixels));
		ASSERT_TRUE (settle ());
		/* the point's value scaled as the line's heights say: from where
		 * it was drawn to where it was dropped */
		const double expected = line->view_to_model_fraction (line->fraction_of_y (y0 + pixels)) / line->view_to_model_fraction (line->fraction_of_y (y0));
		ASSERT_LT (expected, 1.0);
		std::vector<std::pair<samplepos_t, double>> ev = events_of (env);
		ASSERT_EQ (3u, ev.size ());
		EXPECT_EQ (mid, ev[1].first) << "straight down: the point stays in time";
		EXPECT_NEAR (expected, ev[1].second, 1e-6);
		EXPECT_EQ (1.0, ev[0].second);
		EXPECT_EQ (1.0, ev[2].second);
		EXPECT_TRUE (ar->envelope_active ());
		EXPECT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ ("automation event move", session->next_undo ());
		/* heard: the region's own read at the point */
		EXPECT_NEAR (20.0 * std::log10 (expected), level_db (*ar, mid - 24, 48) - before_db, 0.05);

		editor ()->undo ();
		ASSERT_TRUE (settle ());
		EXPECT_FALSE (ar->envelope_active ());
		EXPECT_EQ (1.0, events_of (env)[1].second);
		EXPECT_NEAR (0.0, level_db (*ar, mid - 24, 48) - before_db, 1e-6);
		editor ()->redo ();
		ASSERT_TRUE (settle ());
		EXPECT_TRUE (ar->envelope_active ());
		EXPECT_NEAR (expected, events_of (env)[1].second, 1e-6);
		editor ()->undo ();
		ASSERT_TRUE (settle ());
	}

	/* on an active envelope the drag adds no record of the region's state */
	ar->set_envelope_active (true);
	drag (from, Duple (from.x, from.y + 10));
	ASSERT_TRUE (settle ());
	editor ()->undo ();
	EXPECT_TRUE (ar->envelope_active ());
	EXPECT_EQ (1.0, events_of (env)[1].second);
}

/* The ends of a region's line stay where the region ends: they move in
 * value only, a delete click leaves them, and deleting every selected point
 * takes only those between them. */
TEST_F (RegionGainLineTest, FirstAndLastPointsStay)
{
	AudioRegionView* v = region_view ("Ends", { 0.0, 0.25, 0.5, 1.0 });
	ASSERT_TRUE (v);
	std::shared_ptr<RegionFxLine> line = v->get_fx_line ();
	const samplecnt_t len = ar->length_samples ();

	struct Case {
		uint32_t index;
		samplepos_t when;
	};
	for (Case c : { Case { 0, 0 }, Case { 3, len } }) {
		SCOPED_TRACE (c.index);
		const Duple w = point_at (v, c.index);
		/* sideways and down: only down counts */
		drag (w, Duple (w.x + (c.index ? -30 : 30), w.y + 12));
		ASSERT_TRUE (settle ());
		EXPECT_EQ (c.when, events_of (env)[c.index].first);
		EXPECT_LT (events_of (env)[c.index].second, 1.0);
		editor ()->undo ();
		ASSERT_TRUE (settle ());

		const uint32_t depth = session->undo_depth ();
		delete_click (point_at (v, c.index));
		ASSERT_TRUE (settle ());
		EXPECT_EQ (4u, env->events ().size ());
		EXPECT_EQ (depth, session->undo_depth ());
	}
	/* an inner point slides in time (the ends pressed before are no
	 * longer selected with it) */
	const Duple inner = point_at (v, 1);
	drag (inner, Duple (inner.x + 20, inner.y));
	ASSERT_TRUE (settle ());
	EXPECT_EQ (len / 4 + 20 * editor ()->samples_per_pixel (), events_of (env)[1].first);
	editor ()->undo ();
	ASSERT_TRUE (settle ());
	/* every point selected, then deleted: the two inner ones go */
	std::vector<ControlPoint*> all;
	for (uint32_t i = 0; i < line->npoints (); ++i) {
		all.push_back (line->nth (i));
	}
	editor ()->get_selection ().clear_points ();
	editor ()->get_selection ().add (all);
	session->begin_reversible_command ("delete");
	editor ()->cut_copy_points (Delete, timepos_t ());
	session->commit_reversible_command ();
	ASSERT_TRUE (settle ());
	EXPECT_EQ ((std::vector<std::pair<samplepos_t, double>> { { 0, 1.0 }, { len, 1.0 } }), events_of (env));
	editor ()->undo ();
	EXPECT_EQ (4u, env->events ().size ());
}

/* A click adds a gain point, a delete click removes one; each is one step,
 * and undo and redo give back the saved session as it was, byte for byte.
 * Two ways to click: the draw tool on the region, the content tool on the
 * line. */
TEST_F (RegionGainLineTest, AddedAndRemovedPointsUndoToTheSameSession)
{
	struct Case {
		char const* name;
		MouseMode mode;
	};
	for (Case c : { Case { "ClickDraw", MouseDraw }, Case { "ClickLine", MouseContent } }) {
		SCOPED_TRACE (c.name);
		editor ()->set_mouse_mode (c.mode, true);
		/* a fresh region's envelope has no points: the line lies at unity */
		AudioRegionView* v = region_view (c.name, {});
		ASSERT_TRUE (v);
		std::shared_ptr<RegionFxLine> line = v->get_fx_line ();
		ASSERT_EQ (0u, line->npoints ());
		ASSERT_TRUE (line->line_item ()->visible ());
		const std::string s0 = saved_session ();
		const uint32_t depth = session->undo_depth ();
		const samplecnt_t len = ar->length_samples ();

		/* on the line itself (unity, at its own height) or lower in the region */
		const double unity_y = line->y_of_fraction (line->model_to_view_fraction (1.0));
		auto spot = [&] (double fx) {
			return c.mode == MouseContent ? line->canvas_group ()->item_to_window (Duple (v->width () * fx, unity_y)) : on_view (v, fx, 0.6);
		};
		click (spot (0.25));
		ASSERT_TRUE (settle ());
		ASSERT_EQ (2u, env->events ().size ()) << "the point and one at the start";
		EXPECT_NEAR (0.25 * len, (double) env->events ().back ()->when.samples (), editor ()->samples_per_pixel ());
		EXPECT_TRUE (ar->envelope_active ());
		EXPECT_EQ ("add gain control point", session->next_undo ());
		EXPECT_EQ (depth + 1, session->undo_depth ());
		/* the new point is the selection */
		ASSERT_EQ (1u, editor ()->get_selection ().points.size ());
		EXPECT_EQ (line.get (), editor ()->get_selection ().points.front ()->line ());
		click (spot (0.75));
		ASSERT_TRUE (settle ());
		ASSERT_EQ (3u, env->events ().size ());
		const std::string s2 = saved_session ();

		/* the middle one (not an end) goes with a delete click */
		ASSERT_TRUE (wait_for ([&] { return line->npoints () == 3 && line->nth (1)->visible (); }));
		delete_click (point_at (v, 1));
		ASSERT_TRUE (settle ());
		EXPECT_EQ (2u, env->events ().size ());
		EXPECT_EQ ("remove control point", session->next_undo ());
		EXPECT_EQ (depth + 3, session->undo_depth ());
		const std::string s3 = saved_session ();
		EXPECT_NE (s2, s3);

		editor ()->undo ();
		EXPECT_EQ (s2, saved_session ());
		editor ()->undo ();
		editor ()->undo ();
		ASSERT_TRUE (settle ());
		EXPECT_TRUE (env->events ().empty ());
		EXPECT_FALSE (ar->envelope_active ());
		EXPECT_EQ (s0, saved_session ());
		editor ()->redo ();
		editor ()->redo ();
		EXPECT_EQ (s2, saved_session ());
		editor ()->redo ();
		EXPECT_EQ (s3, saved_session ());
	}
}

/* A selected point of a region's line is saved with the selection by its
 * region and place, and found again from there. */
TEST_F (RegionGainLineTest, SelectedPointIsSavedWithTheSelection)
{
	AudioRegionView* v = region_view ("Saved");
	ASSERT_TRUE (v);
	std::shared_ptr<RegionFxLine> line = v->get_fx_line ();
	Selection& sel = editor ()->get_selection ();
	sel.clear ();
	std::vector<ControlPoint*> one { line->nth (1) };
	sel.add (one);
	XMLNode& state = sel.get_state ();
	XMLNode* cp = state.child ("ControlPoint");
	ASSERT_TRUE (cp);
	std::string type, region_id, index;
	EXPECT_TRUE (cp->get_property ("type", type));
	EXPECT_EQ ("region", type);
	EXPECT_TRUE (cp->get_property ("region-id", region_id));
	EXPECT_EQ (ar->id ().to_s (), region_id);
	EXPECT_TRUE (cp->get_property ("view-index", index));
	EXPECT_EQ ("1", index);
	sel.clear ();
	ASSERT_TRUE (sel.points.empty ());
	sel.set_state (state, 0);
	ASSERT_EQ (1u, sel.points.size ());
	EXPECT_EQ (line->nth (1), sel.points.front ());
	EXPECT_TRUE (line->nth (1)->selected ());
	delete &state;
	sel.clear ();
}

/* A band drawn while editing inside regions takes the points of the
 * region's envelope that lie in it, in time and in height; with the grab
 * tool it takes the region itself. */
TEST_F (RegionGainLineTest, BandInsideRegionsTakesTheEnvelopesPoints)
{
	AudioRegionView* v = region_view ("Band");
	ASSERT_TRUE (v);
	std::shared_ptr<RegionFxLine> line = v->get_fx_line ();
	ASSERT_EQ (3u, line->npoints ());
	RouteTimeAxisView* rtv = row_of ("Band");
	ASSERT_TRUE (rtv);
	const double top = rtv->y_position ();
	const double bottom = top + rtv->current_height ();
	/* the points' y as the row counts it */
	const double point_y = top + line->canvas_group ()->item_to_canvas (Duple (0, line->nth (0)->get_y ())).y
	                       - rtv->canvas_display ()->item_to_canvas (Duple (0, 0)).y;
	const timepos_t start = ar->position ();
	const timepos_t mid = ar->position () + timecnt_t ((samplepos_t) (ar->length_samples () / 2 + 10), ar->position ());
	const timepos_t end = ar->end_position ();
	struct Case {
		char const* what;
		Editing::MouseMode mode;
		timepos_t from, to;
		double y0, y1;
		size_t points; /* control points found */
		bool region;   /* the region view found */
	} const cases[] = {
		{ "the whole lane", MouseContent, start, end, top, bottom, 3, false },
		{ "its first half", MouseContent, start, mid, top, bottom, 2, false },
		{ "below the points", MouseContent, start, end, point_y + 3, bottom, 0, false },
		{ "just the points' height", MouseContent, start, end, point_y - 1, point_y + 1, 3, false },
		{ "with the grab tool", MouseObject, start, end, top, bottom, 0, true },
	};
	for (Case const& c : cases) {
		editor ()->set_mouse_mode (c.mode, true);
		std::list<Selectable*> found;
		rtv->_get_selectables (c.from, c.to, c.y0, c.y1, found, false);
		size_t points = 0;
		bool region = false;
		for (Selectable* s : found) {
			if (ControlPoint* cp = dynamic_cast<ControlPoint*> (s)) {
				EXPECT_EQ (cp->line (), line.get ()) << c.what;
				++points;
			} else if (s == v) {
				region = true;
			}
		}
		EXPECT_EQ (c.points, points) << c.what;
		EXPECT_EQ (c.region, region) << c.what;
	}
	ASSERT_TRUE (editor_test::start_view (MouseDraw));
}

/* A click past the region's end adds nothing and leaves no step. */
TEST_F (RegionGainLineTest, ClickOutsideTheRegionAddsNothing)
{
	AudioRegionView* v = region_view ("Outside", {});
	ASSERT_TRUE (v);
	const uint32_t depth = session->undo_depth ();
	GdkEvent ev = {};
	ev.button.type = GDK_BUTTON_RELEASE;
	const Duple past = on_view (v, 1.2, 0.5);
	ev.button.x = past.x;
	ev.button.y = past.y;
	v->add_gain_point_event (v->get_fx_line ()->canvas_group (), &ev, false);
	EXPECT_TRUE (env->events ().empty ());
	EXPECT_EQ (depth, session->undo_depth ());
}

/* The line rebuilds when the region's start or length changes (a trim), and
 * its extent follows the length; a rename leaves it alone. */
TEST_F (RegionGainLineTest, LineFollowsTrims)
{
	AudioRegionView* v = region_view ("Trim");
	ASSERT_TRUE (v);
	std::shared_ptr<RegionFxLine> line = v->get_fx_line ();
	const samplecnt_t len = ar->length_samples ();
	EXPECT_EQ (timepos_t (ar->length ()), line->maximum_time ());

	uint64_t r = line->rebuilds ();
	ar->set_name ("Trim renamed");
	program_fixture::iterate_for (100);
	EXPECT_EQ (r, line->rebuilds ());

	/* shorter at the end: the extent and the line's last point with it */
	ar->trim_end (ar->position () + timecnt_t ((samplepos_t) (len / 2)));
	ASSERT_TRUE (wait_for ([&] { return line->rebuilds () > r; }));
	EXPECT_EQ (timepos_t (ar->length ()), line->maximum_time ());
	EXPECT_EQ (ar->length_samples (), events_of (env).back ().first);
	ASSERT_TRUE (settle ());
	const double right = line->line_item ()->get ().back ().x;
	EXPECT_NEAR (ar->length_samples () / (double) editor ()->samples_per_pixel (), right, 1.0);

	/* a trim drag of the end in the object tool (the line shown there by
	 * the option): hidden while it moves, drawn again to the new end */
	editor ()->set_mouse_mode (MouseObject, true);
	UIConfiguration::instance ().set_show_region_gain (true);
	ASSERT_TRUE (wait_for ([&] { return (line->visibility () & AutomationLine::Line) != 0; }));
	const samplecnt_t before_trim = ar->length_samples ();
	const Duple edge = v->get_canvas_group ()->item_to_window (Duple (v->width () - 3, v->content_height () * 0.5));
	button (GDK_BUTTON_PRESS, edge);
	for (int i = 1; i <= 4; ++i) {
		GdkEvent ev = {};
		ev.motion.type = GDK_MOTION_NOTIFY;
		ev.motion.time = (event_time += 10);
		ev.motion.x = edge.x - 10 * i;
		ev.motion.y = edge.y;
		ev.motion.state = GDK_BUTTON1_MASK;
		editor ()->get_canvas ()->handle_event (&ev);
	}
	EXPECT_EQ (0u, line->visibility () & AutomationLine::Line) << "hidden during the trim";
	button (GDK_BUTTON_RELEASE, Duple (edge.x - 40, edge.y));
	ASSERT_TRUE (settle ());
	EXPECT_EQ (before_trim - 40 * editor ()->samples_per_pixel (), ar->length_samples ());
	EXPECT_NE (0u, line->visibility () & AutomationLine::Line);
	ASSERT_TRUE (wait_for ([&] { return line->maximum_time () == timepos_t (ar->length ()); }));
	UIConfiguration::instance ().set_show_region_gain (false);
	editor ()->set_mouse_mode (MouseDraw, true);

	/* later at the front: rebuilt again */
	r = line->rebuilds ();
	ar->trim_front (ar->position () + timecnt_t ((samplepos_t) (len / 8)));
	ASSERT_TRUE (wait_for ([&] { return line->rebuilds () > r; }));
	EXPECT_EQ (ar->position (), line->get_origin ());
}

/* A region effect's parameter shown instead of the envelope: chosen by the
 * effect's place and the parameter, announced once, refused while the view
 * ignores changes; an edit of it makes the parameter play back; the effect
 * going away brings the envelope back. The points of both kinds of line
 * select their region in the properties pane. */
TEST_F (RegionGainLineTest, RegionEffectParameterLine)
{
	using namespace VELMOR;
	AudioRegionView* v = region_view ("Effect");
	ASSERT_TRUE (v);
	/* the channel strip's panner: a gain and a pan */
	PluginInfoPtr info = PluginManager::instance ().find_plugin (LADSPA, "9396");
	ASSERT_TRUE (info);
	std::shared_ptr<RegionFxPlugin> fx (new RegionFxPlugin (*session, Temporal::AudioTime, info->load (*session)));
	ASSERT_TRUE (ar->add_plugin (fx));
	/* the first automatable input */
	uint32_t param = UINT32_MAX;
	std::shared_ptr<Plugin> p = fx->plugin (0);
	ASSERT_TRUE (p);
	for (uint32_t i = 0; i < p->parameter_count () && param == UINT32_MAX; ++i) {
		std::shared_ptr<AutomationControl> pc = fx->plugin_control (i);
		if (p->parameter_is_control (i) && p->parameter_is_input (i) && pc && !pc->desc ().toggled && !pc->desc ().enumeration
		    && !pc->desc ().integer_step && pc->desc ().upper > pc->desc ().lower) {
			param = i;
		}
	}
	ASSERT_NE (UINT32_MAX, param);
	std::shared_ptr<AutomationControl> c = fx->plugin_control (param);
	fx->set_default_automation (timepos_t (ar->length ()));
	c->set_automation_state (Off);

	int announced = 0;
	ZELT::ScopedConnection conn;
	v->region_line_changed.connect_same_thread (conn, [&announced] () { ++announced; });

	v->ignore_line_change = true;
	EXPECT_FALSE (v->set_region_fx_line (0, param));
	v->ignore_line_change = false;
	EXPECT_FALSE (v->set_region_fx_line (1, param)) << "no second effect";
	EXPECT_EQ (0, announced);
	ASSERT_TRUE (v->set_region_fx_line (0, param));
	ZELT::ID id (0);
	uint32_t shown = 0;
	EXPECT_TRUE (v->get_region_fx_line (id, shown));
	EXPECT_EQ (fx->id (), id);
	EXPECT_EQ (param, shown);
	EXPECT_EQ (1, announced);
	ASSERT_TRUE (v->set_region_fx_line (0, param));
	EXPECT_EQ (1, announced) << "the same line again is no change";
	std::shared_ptr<RegionFxLine> line = v->get_fx_line ();
	EXPECT_FALSE (dynamic_cast<AudioRegionGainLine*> (line.get ()));
	EXPECT_EQ (c, line->fx_control ());
	/* by the control, as a touch finds it */
	v->set_region_gain_line ();
	EXPECT_EQ (2, announced);
	EXPECT_TRUE (v->set_region_fx_line (std::weak_ptr<ZELT::Controllable> (c)));
	EXPECT_EQ (3, announced);
	line = v->get_fx_line ();

	/* the audio region editor's line menu names the effect's parameter */
	{
		AudioRegionEditor are (session, v);
		EXPECT_EQ (fx->name () + ": " + (c->desc ().label.empty () ? fx->describe_parameter (Noktal::Parameter (PluginAutomation, 0, param)) : c->desc ().label),
		           are.region_line_text ());
		EXPECT_TRUE (are.show_on_touch_sensitive ());
		/* one radio group for the menu; the line shown is its active item */
		{
			Gtk::Menu& menu = are.region_line_dropdown ().menu ();
			ASSERT_GE (menu.items ().size (), 2u);
			Gtk::RadioMenuItem* gain = dynamic_cast<Gtk::RadioMenuItem*> (&menu.items ().front ());
			ASSERT_TRUE (gain);
			EXPECT_EQ ("Gain Envelope", gain->get_label ());
			EXPECT_FALSE (gain->get_active ()) << "the envelope is not the line shown";
			const std::string want = c->desc ().label.empty () ? fx->describe_parameter (Noktal::Parameter (PluginAutomation, 0, param)) : c->desc ().label;
			std::vector<std::string> active;
			for (Gtk::MenuItem& i : menu.items ()) {
				Gtk::Menu* sub = i.get_submenu ();
				if (!sub) {
					continue;
				}
				for (Gtk::MenuItem& j : sub->items ()) {
					Gtk::RadioMenuItem* r = dynamic_cast<Gtk::RadioMenuItem*> (&j);
					ASSERT_TRUE (r) << j.get_label ();
					EXPECT_EQ (gtk_radio_menu_item_get_group (gain->gobj ()), gtk_radio_menu_item_get_group (r->gobj ())) << j.get_label ();
					if (r->get_active ()) {
						active.push_back (r->get_label ());
					}
				}
			}
			EXPECT_EQ (std::vector<std::string> { want }, active);
		}
		/* a long name is shortened in its middle, not the pane widened */
		VelmorWidgets::VelmorDropdown& dd = are.region_line_dropdown ();
		dd.set_text ("Short");
		const int narrow = dd.size_request ().width;
		dd.set_text (fx->name () + ": " + std::string (400, 'W'));
		const int wide = dd.size_request ().width;
		EXPECT_LE (wide - narrow, 240) << "the text stops at 240 pixels";
		EXPECT_GT (wide, narrow);
	}

	/* a drag of its first point, in value: the parameter now plays */
	ASSERT_TRUE (wait_for ([&] { return line->npoints () == 2 && line->nth (0)->visible (); }));
	const std::vector<std::pair<samplepos_t, double>> before = events_of (c->alist ());
	const Duple w = point_at (v, 0);
	/* towards the middle of the range */
	const bool up = line->model_to_view_fraction (before.front ().second) < 0.5;
	drag (w, Duple (w.x, w.y + (up ? -15 : 15)));
	ASSERT_TRUE (settle ());
	EXPECT_NE (before, events_of (c->alist ()));
	EXPECT_EQ (Play, c->automation_state ());
	EXPECT_EQ ("automation event move", session->next_undo ());

	/* a selected point of the line shows its region in the pane */
	SelectionPropertiesBox& box = editor ()->selection_properties_box ();
	Glib::RefPtr<Gtk::ToggleAction> props = ActionManager::get_toggle_action ("Editor", "show-editor-props", false);
	ASSERT_TRUE (props);
	props->set_active (true);
	ASSERT_TRUE (wait_for ([&box] { return box.get_mapped (); }));
	editor ()->get_selection ().clear ();
	std::vector<ControlPoint*> one { line->nth (1) };
	editor ()->get_selection ().add (one);
	ASSERT_TRUE (wait_for ([&box] { return box.region_fx_box () != nullptr; }));
	EXPECT_EQ (ar, box.region_fx_box ()->region ());
	editor ()->get_selection ().clear ();
	props->set_active (false);

	/* the effect goes (and is gone before the GUI hears of it): back to
	 * the envelope */
	ASSERT_TRUE (ar->remove_plugin (fx));
	fx.reset ();
	c.reset ();
	line.reset ();
	ASSERT_TRUE (wait_for ([v] { return dynamic_cast<AudioRegionGainLine*> (v->get_fx_line ().get ()) != nullptr; }));
	EXPECT_FALSE (v->get_region_fx_line (id, shown));
	EXPECT_EQ (4, announced);
	{
		AudioRegionEditor are (session, v);
		Gtk::Menu& menu = are.region_line_dropdown ().menu ();
		ASSERT_EQ (1u, menu.items ().size ());
		Gtk::RadioMenuItem* gain = dynamic_cast<Gtk::RadioMenuItem*> (&menu.items ().front ());
		ASSERT_TRUE (gain);
		EXPECT_TRUE (gain->get_active ()) << "the envelope shown";
	}
}

/* A press on the envelope's line between two points selects those two
 * (the toggle modifier flips them) in the tools that show the line, the
 * drag that follows in the internal-edit tool moves them and leaves them
 * selected; a click without a move adds a point there, which becomes the
 * selection. */
TEST_F (RegionGainLineTest, PressOnTheLineSelectsThePointsBesideIt)
{
	Selection& sel = editor ()->get_selection ();
	struct Case {
		const char* name;
		MouseMode mode;
	};
	for (Case c : { Case { "PickDraw", MouseDraw }, Case { "PickContent", MouseContent } }) {
		SCOPED_TRACE (c.name);
		editor ()->set_mouse_mode (c.mode, true);
		AudioRegionView* v = region_view (c.name, { 0.0, 0.25, 0.5, 1.0 });
		ASSERT_TRUE (v);
		std::shared_ptr<RegionFxLine> line = v->get_fx_line ();
		sel.clear ();
		/* the places in the envelope of the selected points' events */
		auto selected = [&] () {
			std::vector<int> v;
			for (ControlPoint* cp : sel.points) {
				auto const& events = env->events ();
				auto i = std::find (events.begin (), events.end (), cp->model ());
				v.push_back (i == events.end () ? -1 : (int) std::distance (events.begin (), i));
			}
			std::sort (v.begin (), v.end ());
			return v;
		};
		/* the drawn line halfway between two points */
		auto between = [&] (uint32_t a, uint32_t b) {
			ControlPoint* p = line->nth (a);
			ControlPoint* q = line->nth (b);
			return line->canvas_group ()->item_to_window (Duple ((p->get_x () + q->get_x ()) / 2, (p->get_y () + q->get_y ()) / 2));
		};
		const guint primary = Zedor2ezu::Keyboard::PrimaryModifier;
		struct Press {
			uint32_t a, b;
			guint state;
			std::vector<int> expected;
			const char* what;
		} const presses[] = {
			{ 1, 2, 0, { 1, 2 }, "the pair beside the pointer" },
			{ 0, 1, primary, { 0, 2 }, "toggled: the first on, the second off" },
			{ 0, 1, 0, { 0, 1 }, "set again" },
		};
		for (Press const& p : presses) {
			SCOPED_TRACE (p.what);
			const Duple at = between (p.a, p.b);
			button (GDK_BUTTON_PRESS, at, 1, p.state);
			EXPECT_EQ (p.expected, selected ());
			if (c.mode == MouseDraw) {
				/* the draw tool's click adds a point there at the release */
				button (GDK_BUTTON_RELEASE, at, 1, p.state);
				ASSERT_TRUE (settle ());
				break;
			}
			/* dragged down: those two move, the others stay */
			const std::vector<std::pair<samplepos_t, double>> before = events_of (env);
			GdkEvent ev = {};
			ev.motion.type = GDK_MOTION_NOTIFY;
			ev.motion.state = GDK_BUTTON1_MASK;
			ev.motion.x = at.x;
			for (int dy : { 5, 10, 15 }) {
				ev.motion.time = (event_time += 10);
				ev.motion.y = at.y + dy;
				editor ()->get_canvas ()->handle_event (&ev);
			}
			button (GDK_BUTTON_RELEASE, Duple (at.x, at.y + 15), 1, p.state);
			const std::vector<std::pair<samplepos_t, double>> after = events_of (env);
			ASSERT_EQ (before.size (), after.size ());
			for (size_t i = 0; i < after.size (); ++i) {
				EXPECT_EQ (before[i].first, after[i].first);
				if (i == p.a || i == p.b) {
					EXPECT_LT (after[i].second, before[i].second) << "point " << i;
				} else {
					EXPECT_EQ (before[i].second, after[i].second) << "point " << i;
				}
			}
			EXPECT_EQ (p.expected, selected ());
			ASSERT_TRUE (settle ());
		}
	}

	/* a click without a move: the point it adds is the selection */
	AudioRegionView* v = region_view ("PickClick", { 0.0, 0.5, 1.0 });
	ASSERT_TRUE (v);
	std::shared_ptr<RegionFxLine> line = v->get_fx_line ();
	const Duple at = line->canvas_group ()->item_to_window (Duple ((line->nth (0)->get_x () + line->nth (1)->get_x ()) / 2, line->nth (0)->get_y ()));
	click (at);
	ASSERT_TRUE (settle ());
	ASSERT_EQ (4u, env->events ().size ());
	ASSERT_EQ (1u, sel.points.size ());
	EXPECT_EQ (*std::next (env->events ().begin ()), sel.points.front ()->model ());
	sel.clear ();
	editor ()->set_mouse_mode (MouseDraw, true);
}

/* A stroke of the draw tool across a region (either way) becomes envelope
 * points at the region-relative times and the heights drawn, switches the
 * envelope on, leaves the region where it is, and is one undo step that
 * undoes to the same saved session. */
TEST_F (RegionGainLineTest, StrokeDrawnOverTheRegionBecomesTheEnvelope)
{
	struct Case {
		char const* name;
		double from, to;
	};
	for (Case c : { Case { "DrawRight", 0.2, 0.8 }, Case { "DrawLeft", 0.8, 0.2 } }) {
		SCOPED_TRACE (c.name);
		editor ()->set_mouse_mode (MouseDraw, true);
		AudioRegionView* v = region_view (c.name, {});
		ASSERT_TRUE (v);
		std::shared_ptr<RegionFxLine> line = v->get_fx_line ();
		const std::string s0 = saved_session ();
		const uint32_t depth = session->undo_depth ();
		const timepos_t pos = ar->position ();
		const samplecnt_t len = ar->length_samples ();
		const double spp = editor ()->samples_per_pixel ();

		const Duple a = on_view (v, c.from, 0.3);
		const Duple b = on_view (v, c.to, 0.3);
		drag (a, b);
		ASSERT_TRUE (settle ());

		EXPECT_EQ (pos, ar->position ()) << "the region did not move";
		EXPECT_EQ ("draw automation", session->next_undo ());
		EXPECT_EQ (depth + 1, session->undo_depth ());
		EXPECT_TRUE (ar->envelope_active ());
		auto ev = events_of (env);
		ASSERT_GE (ev.size (), 2u);
		/* the value the line shows two pixels either side of the stroke */
		const double ly = line->canvas_group ()->window_to_item (a).y;
		const double hi = line->view_to_model_fraction (line->fraction_of_y (ly - 2));
		const double lo = line->view_to_model_fraction (line->fraction_of_y (ly + 2));
		ASSERT_LT (lo, hi);
		for (auto const& e : ev) {
			EXPECT_GE ((double) e.first, 0.2 * len - 2 * spp);
			EXPECT_LE ((double) e.first, 0.8 * len + 2 * spp);
			EXPECT_GE (e.second, lo);
			EXPECT_LE (e.second, hi);
		}
		EXPECT_NEAR (0.2 * len, (double) ev.front ().first, 2 * spp);
		EXPECT_NEAR (0.8 * len, (double) ev.back ().first, 2 * spp);
		EXPECT_FALSE (editor ()->get_selection ().points.empty ());

		editor ()->undo ();
		ASSERT_TRUE (settle ());
		EXPECT_TRUE (env->events ().empty ());
		EXPECT_FALSE (ar->envelope_active ());
		EXPECT_EQ (s0, saved_session ());
	}
}

/* Moving over the line with the draw tool gives it the hover colour, which
 * goes when the pointer leaves the line; other tools leave its colour. */
TEST_F (RegionGainLineTest, DrawToolOverTheLineShowsItsHoverColour)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	const uint32_t entered = ui.color ("entered gain line");
	struct Case {
		char const* name;
		MouseMode mode;
		bool lights;
	};
	for (Case c : { Case { "HoverDraw", MouseDraw, true }, Case { "HoverObject", MouseObject, false } }) {
		SCOPED_TRACE (c.name);
		editor ()->set_mouse_mode (c.mode, true);
		AudioRegionView* v = region_view (c.name);
		ASSERT_TRUE (v);
		std::shared_ptr<RegionFxLine> line = v->get_fx_line ();
		const uint32_t normal = line->line_item ()->outline_color ();
		ASSERT_NE (entered, normal);
		auto move = [&] (Duple const& w) {
			GdkEvent ev = {};
			ev.motion.type = GDK_MOTION_NOTIFY;
			ev.motion.time = (event_time += 10);
			ev.motion.x = w.x;
			ev.motion.y = w.y;
			editor ()->get_canvas ()->handle_event (&ev);
		};
		const double unity_y = line->y_of_fraction (line->model_to_view_fraction (1.0));
		move (line->canvas_group ()->item_to_window (Duple (v->width () * 0.3, unity_y)));
		EXPECT_EQ (c.lights, v->fx_line_entered ());
		EXPECT_EQ (c.lights ? entered : normal, line->line_item ()->outline_color ());
		/* lower in the region, away from the line */
		move (on_view (v, 0.3, 0.8));
		EXPECT_FALSE (v->fx_line_entered ());
		EXPECT_EQ (normal, line->line_item ()->outline_color ());
	}
}

/* A colour chosen for the gain line in the theme shows on a region's gain
 * line and stays through a later theme change (never turning into the
 * lanes' automation line colour); a line of an envelope that is off takes
 * the inactive line's colour under its modifier. */
TEST_F (RegionGainLineTest, AThemeColourReachesTheGainLineByItsName)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	editor ()->set_mouse_mode (MouseObject, true);
	AudioRegionView* v = region_view ("Themed");
	ASSERT_TRUE (v);
	std::shared_ptr<RegionFxLine> line = v->get_fx_line ();
	ASSERT_TRUE (line);

	ar->set_envelope_active (true);
	ASSERT_TRUE (wait_for ([&] { return line->line_item ()->outline_color () == ui.color ("gain line"); }));
	auto const alias = ui.alias_table ().find ("gain line");
	ASSERT_NE (ui.alias_table ().end (), alias) << "the theme names no colour for it";
	const std::string was = alias->second;
	const std::string other = was == "alert:red" ? "alert:green" : "alert:red";
	ui.set_alias ("gain line", other);
	ASSERT_EQ (ui.color (other), ui.color ("gain line")) << "the theme took no new colour";
	ASSERT_NE (ui.color ("automation line"), ui.color ("gain line"));
	EXPECT_EQ (ui.color ("gain line"), line->line_item ()->outline_color ());
	/* another change of the theme, of a colour the line does not use */
	const uint32_t ruddy = ui.color ("alert:ruddy");
	ui.set_color ("alert:ruddy", (ruddy ^ 0x40808000) | 0xff);
	EXPECT_EQ (ui.color ("gain line"), line->line_item ()->outline_color ());
	ui.set_color ("alert:ruddy", ruddy);
	ui.set_alias ("gain line", was);
	EXPECT_EQ (ui.color ("gain line"), line->line_item ()->outline_color ());

	ar->set_envelope_active (false);
	EXPECT_TRUE (wait_for ([&] { return line->line_color_name () == "gain line inactive"; })) << line->line_color_name ();
	EXPECT_EQ (ui.color_mod ("gain line inactive", "gain line inactive"), line->line_item ()->outline_color ());
}

/* A region put far from the screen gets its line when the view scrolls to
 * it: drawn through its envelope's points, and its middle point dragged down
 * changes the envelope as on a region made on the screen. Asked for before
 * that (as a paste into the shown line does), the line is there too. */
TEST_F (RegionGainLineTest, ARegionFarFromTheScreenGetsItsLineWhenScrolledTo)
{
	AudioRegionView* first = region_view ("Far");
	ASSERT_TRUE (first);
	RouteTimeAxisView* rtv = row_of ("Far");
	ASSERT_TRUE (rtv);
	const samplepos_t far = 600 * session->sample_rate ();
	struct Case {
		const char* what;
		bool scrolled;
	};
	const Case cases[] = { { "scrolled to", true }, { "asked for", false } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		editor ()->reset_x_origin (0);
		ASSERT_TRUE (settle ());
		const samplepos_t at = far + (c.scrolled ? 0 : 60 * session->sample_rate ());
		std::shared_ptr<VELMOR::Region> copy = VELMOR::RegionFactory::create (ar, true);
		rtv->playlist ()->add_region (copy, timepos_t (at));
		AudioRegionView* v = nullptr;
		ASSERT_TRUE (wait_for ([&] { return (v = dynamic_cast<AudioRegionView*> (rtv->view ()->find_view (copy))) != nullptr; }));
		ASSERT_TRUE (settle ());
		std::shared_ptr<VELMOR::AutomationList> copy_env = std::dynamic_pointer_cast<VELMOR::AudioRegion> (copy)->envelope ();
		ASSERT_EQ (3u, copy_env->events ().size ());
		EXPECT_FALSE (v->realised ()) << "ten minutes along is far from the screen";
		if (!c.scrolled) {
			std::shared_ptr<RegionFxLine> l = v->get_fx_line ();
			ASSERT_TRUE (l);
			EXPECT_EQ (copy_env, l->the_list ());
			EXPECT_EQ (3u, l->npoints ());
			continue;
		}
		editor ()->reset_x_origin (at - session->sample_rate () / 2);
		ASSERT_TRUE (wait_for ([&] { return v->realised (); }));
		ASSERT_TRUE (settle ());
		/* drawn with nothing asking for it */
		EXPECT_TRUE (v->gain_line_item () && v->gain_line_item ()->visible ());
		v->entered (false);
		std::shared_ptr<RegionFxLine> l = v->get_fx_line ();
		ASSERT_TRUE (l);
		ASSERT_TRUE (wait_for ([&] { return l->npoints () == 3 && l->nth (1)->visible (); }));
		const Duple from = point_at (v, 1);
		drag (from, Duple (from.x, from.y + 20));
		ASSERT_TRUE (settle ());
		std::vector<std::pair<samplepos_t, double>> ev = events_of (copy_env);
		ASSERT_EQ (3u, ev.size ());
		EXPECT_LT (ev[1].second, 1.0);
		EXPECT_TRUE (std::dynamic_pointer_cast<VELMOR::AudioRegion> (copy)->envelope_active ());
		editor ()->undo ();
		ASSERT_TRUE (settle ());
	}
}

/* The editor's rulers and the tempo map on them, on a session of the dummy
 * backend: the stack of rulers and which are shown (kept through a save
 * and a reload of the session), the marks of the time rulers at several
 * zooms with labels that never run into each other, the tempo, meter and
 * bars-and-beats markers following the engine's map, and the edits of the
 * map from the rulers, the markers' menus and drags, each one undo step
 * that undo and redo take back and forth to the same session file. */

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include <glibmm/miscutils.h>
#include <gdk/gdkkeysyms.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menu.h>

#include <gtest/gtest.h>

#include "zelt/xml.h"

#include "temporal/tempo_map.h"

#include "velmor/backend/audioengine.h"
#include "velmor/config/runtime_profile.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/control/controls.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_source.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/region.h"
#include "velmor/mixer/track.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "canvas/container.h"
#include "canvas/curve.h"
#include "canvas/ruler.h"
#include "canvas/text.h"

#include "zedor2ezu/keyboard.h"

#include "app/shell/keyboard.h"
#include "config/ui_config.h"
#include "app/ui/velmor_ui.h"
#include "editing/markers/velmor_marker.h"
#include "editing/markers/location_markers.h"
#include "editing/tempo/bbt_marker_dialog.h"
#include "editing/editor/editor.h"
#include "editing/drags/drag_manager.h"
#include "editing/tempo/meter_marker_drag.h"
#include "editing/tempo/meter_dialog.h"
#include "editing/tempo/tempo_map_change.h"
#include "editing/tempo/metric_marker.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"
#include "editing/tempo/tempo_curve.h"
#include "editing/tempo/tempo_dialog.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"

using namespace Editing;
using namespace Temporal;
using VelmorCanvas::Duple;
using VelmorCanvas::Ruler;

namespace {

std::shared_ptr<VELMOR::Region> region;

std::string
saved_session ()
{
	return editor_test::saved_session_text (*session);
}

using editor_test::first_difference;

const samplecnt_t sr = 48000;
/* one bar of 4/4 at 120 quarter notes per minute */
const samplepos_t bar = 2 * sr;

std::vector<std::string>
menu_labels (Gtk::Menu* m)
{
	std::vector<std::string> v;
	for (Gtk::MenuItem& i : m->items ()) {
		v.push_back (i.get_label ());
	}
	return v;
}

Gtk::MenuItem*
menu_item (Gtk::Menu* m, std::string const& label)
{
	return editor_test::menu_item (*m, label);
}

TempoMarker*
tempo_marker (size_t n)
{
	Editor::Marks const& l = editor ()->tempo_marks ();
	if (n >= l.size ()) {
		return nullptr;
	}
	return static_cast<TempoMarker*> (*std::next (l.begin (), n));
}

size_t
tempo_marks_size ()
{
	return editor ()->tempo_marks ().size ();
}

MeterMarker*
meter_marker (size_t n)
{
	Editor::Marks const& l = editor ()->meter_marks ();
	if (n >= l.size ()) {
		return nullptr;
	}
	return static_cast<MeterMarker*> (*std::next (l.begin (), n));
}

/* ---- synthetic pointer events in the canvas window's coordinates */

guint32 event_time = 1000;

void
press (Duple const& w, guint state = 0, GdkEventType type = GDK_BUTTON_PRESS)
{
	editor_test::canvas_pointer (type, w, state, event_time, 500);
}

void
release (Duple const& w, guint state = 0)
{
	editor_test::canvas_pointer (GDK_BUTTON_RELEASE, w, state, event_time);
}

void
move_to (Duple const& from, Duple const& to, guint state = 0)
{
	for (int i = 1; i <= 4; ++i) {
		editor_test::canvas_pointer (GDK_MOTION_NOTIFY, Duple (from.x + (to.x - from.x) * i / 4.0, from.y + (to.y - from.y) * i / 4.0), state, event_time);
	}
}

/* a press at `w`, the pointer 10 pixels to the left and the release
 * there, with `state` held throughout */
void
pull_left (Duple const& w, guint state)
{
	const Duple to (w.x - 10, w.y);
	press (w, state);
	move_to (w, to, state);
	release (to, state);
}

void
escape ()
{
	editor_test::canvas_escape (event_time);
}

/* the window point on a marker's flag */
Duple
on_marker (MetricMarker* m)
{
	return m->the_item ().item_to_window (Duple (2, 4));
}

double
npm (TempoPoint const& t)
{
	return t.note_types_per_minute ();
}

class EditorTempoTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::start_with_session ("praxel-tempo", "praxel-tempo-test", tmpdir, app, session));
		ASSERT_TRUE (editor ());
		ASSERT_EQ (sr, session->sample_rate ());
		app->main_window_ref ().resize (1200, 800);
		app->show_tabbable (app->tabbable_by_name ("editor"));
		program_fixture::iterate_for (300);
		/* a region at the start of bar 5, in audio time */
		const std::string path = Glib::build_filename (tmpdir, "Beat.wav");
		ASSERT_TRUE (editor_test::write_stereo_wav (path, (int) sr, 1.0, 0.25, 0.25));
		editor ()->do_import (std::vector<std::string> (1, path), ImportAsTrack, nullptr, timepos_t (4 * bar));
		ASSERT_TRUE (wait_for ([] {
			for (TimeAxisView* tv : editor ()->get_track_views ()) {
				if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv)) {
					if (rtv->track () && !rtv->track ()->playlist ()->region_list ().empty ()) {
						region = rtv->track ()->playlist ()->region_list ().front ();
						return true;
					}
				}
			}
			return false;
		}));
	}
	static void TearDownTestSuite ()
	{
		region.reset ();
		program_fixture::stop_and_remove_home (tmpdir);
	}

	void SetUp () override
	{
		/* every case starts from the default map, with the tempo rows shown */
		editor ()->tempo_dialog_answer = nullptr;
		editor ()->meter_dialog_answer = nullptr;
		editor ()->bbt_dialog_answer = nullptr;
		editor_test::reset_tempo_map ();
		session->history ().clear ();
		for (Editor::RulerRow r : { Editor::RulerBBT, Editor::RulerTempo, Editor::RulerMeter }) {
			editor ()->ruler_action (r)->set_active (true);
		}
		editor ()->set_snap_mode (SnapOff);
		editor ()->reset_zoom (480);
		editor ()->reset_x_origin (0);
		ASSERT_TRUE (settle ());
		ASSERT_EQ (1u, editor ()->tempo_marks ().size ());
	}

	/* the bars|beats of the region's start in the map now */
	static BBT_Time region_bbt ()
	{
		return TempoMap::use ()->bbt_at (region->position ());
	}

	/* the names the map's records of the last undo step carry in the saved
	 * history */
	static std::vector<std::string> saved_tempo_command_names ()
	{
		std::vector<std::string> names;
		std::unique_ptr<XMLNode> h (&session->history ().get_state (1));
		std::function<void (XMLNode const&)> walk = [&] (XMLNode const& n) {
			std::string name;
			if (n.name () == "TempoCommand" && n.get_property ("name", name)) {
				names.push_back (name);
			}
			for (XMLNode const* c : n.children ()) {
				walk (*c);
			}
		};
		walk (*h);
		return names;
	}

	/* the edit's single undo step and its name; undo gives back `before`,
	 * redo `after` */
	static void expect_one_step (std::string const& name, std::string const& before)
	{
		ASSERT_EQ (1u, session->undo_depth ()) << name;
		EXPECT_EQ (name, session->next_undo ());
		const std::string after = saved_session ();
		EXPECT_NE (before, after) << name;
		session->undo (1);
		ASSERT_TRUE (settle ());
		EXPECT_EQ ("", first_difference (before, saved_session ())) << name << " undone";
		session->redo (1);
		ASSERT_TRUE (settle ());
		EXPECT_EQ ("", first_difference (after, saved_session ())) << name << " redone";
	}
};

} // namespace

/* The rows stack from the top in their fixed order without gaps, each
 * one time-bar high; the tracks start right below the last one. */
TEST_F (EditorTempoTest, RowsStackInOrderWithoutGaps)
{
	Editor* ed = editor ();
	const double h = Editor::timebar_height;
	struct Case {
		std::vector<Editor::RulerRow> shown;
	};
	const Case cases[] = {
		{ { Editor::RulerMinsec, Editor::RulerTimecode, Editor::RulerRange, Editor::RulerMarker } },
		{ { Editor::RulerBBT, Editor::RulerTempo, Editor::RulerMeter, Editor::RulerRange, Editor::RulerMarker, Editor::RulerArrangement } },
		{ { Editor::RulerMinsec, Editor::RulerBBT } },
		{ { Editor::RulerSamples, Editor::RulerMarker, Editor::RulerArrangement } },
		{ {} },
	};
	for (Case const& c : cases) {
		for (int r = 0; r < Editor::RulerVideo; ++r) {
			ed->ruler_action ((Editor::RulerRow) r)->set_active (std::find (c.shown.begin (), c.shown.end (), (Editor::RulerRow) r) != c.shown.end ());
		}
		ASSERT_TRUE (settle ());
		double y = 0;
		for (int r = 0; r < Editor::RulerVideo; ++r) {
			const Editor::RulerRow row = (Editor::RulerRow) r;
			if (std::find (c.shown.begin (), c.shown.end (), row) != c.shown.end ()) {
				EXPECT_EQ (y, ed->ruler_row_y (row)) << r << " of " << c.shown.size ();
				EXPECT_TRUE (ed->ruler_label_box (row)->is_visible ()) << r;
				EXPECT_EQ (ed->ruler_item_at (y + h / 2), ed->ruler_item_at (y + 1)) << r;
				y += h;
			} else {
				EXPECT_EQ (-1, ed->ruler_row_y (row)) << r;
				EXPECT_FALSE (ed->ruler_label_box (row)->is_visible ()) << r;
			}
		}
		/* all hidden: 2 - 1 pixels */
		EXPECT_EQ (std::max (2.0, y) - 1, ed->ruler_height ()) << c.shown.size ();
		EXPECT_EQ (NoItem, ed->ruler_item_at (y + 1));
	}
	/* hiding the timecode ruler moves the bars-and-beats ruler up one row */
	for (int r = 0; r < Editor::RulerVideo; ++r) {
		ed->ruler_action ((Editor::RulerRow) r)->set_active (r == Editor::RulerMinsec || r == Editor::RulerTimecode || r == Editor::RulerBBT);
	}
	ASSERT_TRUE (settle ());
	EXPECT_EQ (2 * h, ed->ruler_row_y (Editor::RulerBBT));
	EXPECT_EQ (BBTRulerItem, ed->ruler_item_at (2 * h + 3));
	ed->ruler_action (Editor::RulerTimecode)->set_active (false);
	ASSERT_TRUE (settle ());
	EXPECT_EQ (h, ed->ruler_row_y (Editor::RulerBBT));
	EXPECT_EQ (BBTRulerItem, ed->ruler_item_at (h + 3));
}

/* An edition whose run-time profile has no arrangement bar never lays the
 * bar out, though its toggle stays on (and is saved so); clearing the
 * flag brings it back under the location markers. */
TEST_F (EditorTempoTest, ProfileWithoutArrangementBarLeavesItOut)
{
	Editor* ed = editor ();
	const double h = Editor::timebar_height;
	for (int r = 0; r < Editor::RulerVideo; ++r) {
		ed->ruler_action ((Editor::RulerRow) r)->set_active (r == Editor::RulerBBT || r == Editor::RulerMarker || r == Editor::RulerArrangement);
	}
	ASSERT_TRUE (settle ());
	ASSERT_EQ (2 * h, ed->ruler_row_y (Editor::RulerArrangement));
	struct Case {
		bool flag;
		double arrangement_y;
		double height;
	};
	const Case cases[] = { { true, -1, 2 * h - 1 }, { false, 2 * h, 3 * h - 1 } };
	for (Case const& c : cases) {
		VELMOR::Profile->set_no_arrangement_bar (c.flag);
		ed->update_ruler_visibility ();
		ASSERT_TRUE (settle ());
		EXPECT_EQ (c.arrangement_y, ed->ruler_row_y (Editor::RulerArrangement)) << c.flag;
		EXPECT_EQ (!c.flag, ed->ruler_label_box (Editor::RulerArrangement)->is_visible ()) << c.flag;
		EXPECT_EQ (c.height, ed->ruler_height ()) << c.flag;
		EXPECT_EQ (c.flag ? NoItem : SectionMarkerBarItem, ed->ruler_item_at (2 * h + 3)) << c.flag;
		EXPECT_TRUE (ed->ruler_visible (Editor::RulerArrangement)) << c.flag;
		EXPECT_EQ (h, ed->ruler_row_y (Editor::RulerMarker)) << c.flag;
	}
}

/* Which rows are shown is saved in the session file and comes back when
 * the session's state is read again; a session without it shows the rows
 * of its time domain, and an old one without the arrangement flag shows
 * the arrangement bar. */
TEST_F (EditorTempoTest, VisibilitySurvivesSaveAndReload)
{
	Editor* ed = editor ();
	const bool wanted[Editor::RulerVideo] = { false, true, true, true, false, true, true, false, true };
	for (int r = 0; r < Editor::RulerVideo; ++r) {
		ed->ruler_action ((Editor::RulerRow) r)->set_active (wanted[r]);
	}
	ASSERT_TRUE (settle ());
	saved_session ();
	XMLTree tree (Glib::build_filename (session->path (), session->snap_name () + ".praxel"));
	ASSERT_TRUE (tree.read ());
	XMLNode const* extra = tree.root ()->child ("Extra");
	ASSERT_TRUE (extra);
	XMLNode const* rv = extra->child ("RulerVisibility");
	ASSERT_TRUE (rv);
	bool yn;
	ASSERT_TRUE (rv->get_property ("samples", yn));
	EXPECT_TRUE (yn);
	ASSERT_TRUE (rv->get_property ("minsec", yn));
	EXPECT_FALSE (yn);

	/* the user changes them, then the saved state is read back */
	for (int r = 0; r < Editor::RulerVideo; ++r) {
		ed->ruler_action ((Editor::RulerRow) r)->set_active (!wanted[r]);
	}
	ASSERT_TRUE (settle ());
	session->add_extra_xml (*new XMLNode (*rv));
	ed->restore_ruler_visibility ();
	ASSERT_TRUE (settle ());
	for (int r = 0; r < Editor::RulerVideo; ++r) {
		EXPECT_EQ (wanted[r], ed->ruler_visible ((Editor::RulerRow) r)) << r;
		EXPECT_EQ (wanted[r], ed->ruler_row_y ((Editor::RulerRow) r) >= 0) << r;
	}

	/* a node without the arrangement attribute shows the arrangement bar */
	XMLNode* old = new XMLNode (*rv);
	old->remove_property ("arrangement");
	ed->ruler_action (Editor::RulerArrangement)->set_active (false);
	session->add_extra_xml (*old);
	ed->restore_ruler_visibility ();
	EXPECT_TRUE (ed->ruler_visible (Editor::RulerArrangement));

	/* without a node: the time domain's rows */
	XMLNode* extra_root = session->extra_xml ("RulerVisibility");
	ASSERT_TRUE (extra_root);
	const_cast<XMLNode*> (session->extra_xml_root ())->remove_nodes_and_delete ("RulerVisibility");
	ed->restore_ruler_visibility ();
	const bool audio[Editor::RulerVideo] = { true, true, false, false, false, false, true, true, false };
	for (int r = 0; r < Editor::RulerVideo; ++r) {
		EXPECT_EQ (audio[r], ed->ruler_visible ((Editor::RulerRow) r)) << r;
	}
	EXPECT_EQ (4 * Editor::timebar_height - 1, ed->ruler_height ());

	/* a session in beat time: the musical rows */
	session->config.set_default_time_domain (BeatTime);
	ASSERT_TRUE (settle ());
	const bool beat[Editor::RulerVideo] = { false, false, false, true, true, true, true, true, true };
	for (int r = 0; r < Editor::RulerVideo; ++r) {
		EXPECT_EQ (beat[r], ed->ruler_visible ((Editor::RulerRow) r)) << r;
	}
	/* once saved, the rows stay what they are whatever the time domain */
	ed->ruler_action (Editor::RulerSamples)->set_active (true);
	session->config.set_default_time_domain (AudioTime);
	ASSERT_TRUE (settle ());
	EXPECT_TRUE (ed->ruler_visible (Editor::RulerSamples));
	EXPECT_TRUE (ed->ruler_visible (Editor::RulerBBT));
	EXPECT_FALSE (ed->ruler_visible (Editor::RulerMinsec));
}

/* The scales of the fixed rulers at their boundaries, and the marks the
 * rulers then carry. */
TEST_F (EditorTempoTest, FixedRulerScalesAndMarks)
{
	Editor* ed = editor ();
	ed->reset_zoom (1);
	ASSERT_TRUE (settle ());
	const int64_t margin = 128;
	/* the span R is the range plus a margin on the right (the left one is cut at zero) */
	struct TC {
		int64_t span;
		int scale;
		int count;
	};
	const int64_t F = sr / 30; /* the session's frames per second */
	const double fps = session->timecode_frames_per_second ();
	ASSERT_EQ (1600, (int64_t) (sr / fps)) << fps;
	const int S = (int) session->config.get_subframes_per_frame ();
	const TC tcs[] = {
		{ 2 * F - 1, 0, 2 + 2 * S },
		{ 2 * F, 1, (int) (2 + 2 * F / F) },
		{ 2 * sr, 1, (int) (2 + 2 * sr / F) },
		{ 2 * sr + 1, 2, (int) (2 + (2 * sr + 1) / sr) },
		{ 240 * sr, 2, 242 },
		{ 240 * sr + 1, 3, 12 },
		{ 3600 * sr, 3, 62 },
		{ 20000 * sr, 4, 10 },
	};
	for (TC const& c : tcs) {
		ed->set_timecode_ruler_scale (0, c.span - margin);
		EXPECT_EQ (c.scale, ed->timecode_ruler_scale ()) << c.span;
		EXPECT_EQ (c.count, ed->timecode_ruler_mark_count ()) << c.span;
	}

	/* timecode marks at 30 fps over two seconds: frames, each labelled */
	ed->set_timecode_ruler_scale (0, 2 * sr - margin);
	std::vector<Ruler::Mark> marks;
	ed->metric_get_timecode (marks, 0, 2 * sr - margin, 0);
	ASSERT_EQ ((size_t) ed->timecode_ruler_mark_count (), marks.size ());
	EXPECT_EQ ("00:00:00:00", marks[0].label);
	EXPECT_EQ (Ruler::Mark::Major, marks[0].style);
	EXPECT_EQ ("00:00:00:01", marks[1].label);
	EXPECT_EQ (Ruler::Mark::Minor, marks[1].style);
	EXPECT_DOUBLE_EQ ((double) F, marks[1].position);
	EXPECT_EQ ("00:00:01:00", marks[30].label);
	EXPECT_EQ (Ruler::Mark::Major, marks[30].style);

	/* seconds over a minute */
	marks.clear ();
	ed->set_timecode_ruler_scale (0, 60 * sr);
	ed->metric_get_timecode (marks, 0, 60 * sr, 0);
	ASSERT_GT (marks.size (), 60u);
	EXPECT_EQ ("00:00:59:00", marks[59].label);
	EXPECT_DOUBLE_EQ (59.0 * sr, marks[59].position);

	/* samples: five marks a fifth of the page apart */
	marks.clear ();
	ed->set_samples_ruler_scale (0, 1000);
	ed->metric_get_samples (marks, 0, 1000, 0);
	ASSERT_EQ (5u, marks.size ());
	for (int i = 0; i < 5; ++i) {
		EXPECT_DOUBLE_EQ (200.0 * i, marks[i].position);
		EXPECT_EQ (std::to_string (200 * i), marks[i].label);
	}
}

/* At three zooms every shown time ruler carries marks, and no label that
 * is drawn runs into another (on the rendered canvas). */
TEST_F (EditorTempoTest, LabelsNeverOverlapAtAnyZoom)
{
	Editor* ed = editor ();
	for (int r = 0; r < Editor::RulerVideo; ++r) {
		ed->ruler_action ((Editor::RulerRow) r)->set_active (r <= Editor::RulerBBT);
	}
	VelmorCanvas::GtkCanvas* canvas = ed->get_canvas ();
	for (samplecnt_t spp : { (samplecnt_t) 20, (samplecnt_t) 600, (samplecnt_t) 30000 }) {
		ed->reset_zoom (spp);
		ASSERT_TRUE (settle ());
		program_fixture::iterate_for (100);
		Gtk::Allocation a = canvas->get_allocation ();
		editor_test::render (*canvas, a.get_width (), a.get_height ());
		for (Ruler* ruler : { ed->minsec_ruler (), ed->timecode_ruler (), ed->samples_ruler (), ed->bbt_ruler () }) {
			EXPECT_FALSE (ruler->marks ().empty ()) << ruler->name << " at " << spp;
			auto const& ext = ruler->label_extents ();
			EXPECT_FALSE (ext.empty ()) << ruler->name << " at " << spp;
			for (size_t i = 1; i < ext.size (); ++i) {
				EXPECT_GE (ext[i].first, ext[i - 1].second) << ruler->name << " at " << spp << " label " << i;
			}
		}
	}
	ed->reset_zoom (480);
}

/* The BBT ruler's levels: which bars carry marks and labels. */
TEST_F (EditorTempoTest, BarsAndBeatsLevels)
{
	Editor* ed = editor ();
	/* 100 bars in view at a zoom where the bars need a level of their own */
	ed->reset_zoom (100 * bar / 1000);
	ASSERT_TRUE (settle ());
	TempoMapPoints pts;
	ed->compute_current_bbt_points (pts, 0, 100 * bar);
	ASSERT_FALSE (pts.empty ());
	for (TempoMapPoint const& p : pts) {
		if (ed->bbt_ruler_scale_value () >= 1 && ed->bbt_ruler_scale_value () <= 4) {
			EXPECT_EQ (1, p.bbt ().beats);
		}
	}
	/* a beat-level zoom gives every beat, and the bar starts are major */
	ed->reset_zoom (bar / 400);
	ASSERT_TRUE (settle ());
	ASSERT_GE (ed->bbt_ruler_scale_value (), 5);
	std::vector<Ruler::Mark> marks;
	ed->metric_get_bbt (marks, 0, 2 * bar, 0);
	bool saw_bar2 = false;
	for (Ruler::Mark const& m : marks) {
		if (m.position == (double) bar) {
			EXPECT_EQ (Ruler::Mark::Major, m.style);
			EXPECT_EQ ("2", m.label);
			saw_bar2 = true;
		}
	}
	EXPECT_TRUE (saw_bar2);
	ed->reset_zoom (480);
}

/* The bars-and-beats marks at a zoom of a thousand bars (every 16th bar
 * marked, every 64th labelled) and at a few beats with the edge label of
 * the beat before the view. */
TEST_F (EditorTempoTest, BarsAndBeatsMarksAtTheExtremes)
{
	Editor* ed = editor ();
	const double width = ed->visible_canvas_width ();
	ASSERT_GT (width, 500);
	/* about 1000 bars in view, of a session that long */
	session->set_session_extents (timepos_t (AudioTime), timepos_t (1100 * bar));
	ed->reset_zoom ((samplecnt_t) (1000 * bar / width));
	ASSERT_TRUE (settle ());
	const samplepos_t upper = ed->leftmost_sample () + ed->current_page_samples ();
	ed->compute_bbt_ruler_scale (0, upper);
	ASSERT_EQ (2, ed->bbt_ruler_scale_value ());
	std::vector<Ruler::Mark> marks;
	ed->metric_get_bbt (marks, 0, upper, 0);
	struct Expect {
		int bar;
		const char* label;
		Ruler::Mark::Style style;
	};
	const Expect expect[] = {
		{ 1, "1", Ruler::Mark::Major }, { 17, "", Ruler::Mark::Micro }, { 33, "", Ruler::Mark::Minor },
		{ 49, "", Ruler::Mark::Micro }, { 65, "65", Ruler::Mark::Major }, { 97, "", Ruler::Mark::Minor },
	};
	for (Expect const& e : expect) {
		const double pos = (double) ((e.bar - 1) * bar);
		auto m = std::find_if (marks.begin (), marks.end (), [pos] (Ruler::Mark const& m) { return m.position == pos; });
		ASSERT_NE (marks.end (), m) << e.bar;
		EXPECT_EQ (e.label, m->label) << e.bar;
		EXPECT_EQ (e.style, m->style) << e.bar;
	}
	/* nothing between the 16ths */
	EXPECT_EQ (marks.end (), std::find_if (marks.begin (), marks.end (), [] (Ruler::Mark const& m) { return m.position == (double) (2 * bar); }));

	/* three and a half beats from just after bar 3 beat 2 */
	const samplepos_t left = 2 * bar + sr / 2 + 100;
	ed->reset_zoom ((samplecnt_t) (7 * (sr / 4) / width));
	ed->reset_x_origin (left);
	ASSERT_TRUE (settle ());
	const samplepos_t l = ed->leftmost_sample ();
	const samplepos_t u = l + ed->current_page_samples ();
	ed->compute_bbt_ruler_scale (l, u);
	ASSERT_GE (ed->bbt_ruler_scale_value (), 5);
	ASSERT_TRUE (ed->bbt_short_range_value ());
	marks.clear ();
	ed->metric_get_bbt (marks, l, u, 0);
	ASSERT_FALSE (marks.empty ());
	EXPECT_EQ ("<3|2", marks[0].label);
	EXPECT_DOUBLE_EQ ((double) l, marks[0].position);
	auto bar4 = std::find_if (marks.begin (), marks.end (), [] (Ruler::Mark const& m) { return m.position == (double) (3 * bar); });
	ASSERT_NE (marks.end (), bar4);
	EXPECT_EQ ("4", bar4->label);
	EXPECT_EQ (Ruler::Mark::Major, bar4->style);
	ed->reset_x_origin (0);
	ed->reset_zoom (480);
}

/* The marker bars' menu: what to add and remove, and the cue submenu with
 * "Stop All Cues" and sixteen cues; the video timeline's sizes stack. */
TEST_F (EditorTempoTest, MarkerBarMenuAndVideoRowSizes)
{
	Editor* ed = editor ();
	Gtk::Menu* m = ed->build_ruler_context_menu (timepos_t (bar), MarkerBarItem);
	std::vector<std::string> labels = menu_labels (m);
	ASSERT_GE (labels.size (), 5u);
	EXPECT_EQ ("Add...", labels[0]);
	EXPECT_EQ ("Remove...", labels[1]);
	EXPECT_EQ ("Show Locations...", labels[3]);
	EXPECT_EQ ("Show Ranges...", labels[4]);
	Gtk::Menu* add = m->items ()[0].get_submenu ();
	ASSERT_TRUE (add);
	Gtk::MenuItem* cue = menu_item (add, "Cue Marker...");
	ASSERT_TRUE (cue && cue->get_submenu ());
	std::vector<std::string> cues = menu_labels (cue->get_submenu ());
	ASSERT_EQ (17u, cues.size ());
	EXPECT_EQ ("Stop All Cues", cues[0]);

	/* a location marker from the menu: one step */
	session->history ().clear ();
	const size_t n = session->locations ()->list ().size ();
	menu_item (add, "Location Marker")->activate ();
	ASSERT_TRUE (settle ());
	EXPECT_EQ (n + 1, session->locations ()->list ().size ());
	EXPECT_EQ (1u, session->undo_depth ());
	session->undo (1);
	ASSERT_TRUE (settle ());
	EXPECT_EQ (n, session->locations ()->list ().size ());

	/* the video timeline at its large size is six rows high */
	for (int r = 0; r < Editor::RulerCount; ++r) {
		ed->ruler_action ((Editor::RulerRow) r)->set_active (r == Editor::RulerMinsec || r == Editor::RulerVideo);
	}
	m = ed->build_ruler_context_menu (timepos_t (AudioTime), VideoBarItem);
	ASSERT_TRUE (menu_item (m, "Large"));
	menu_item (m, "Large")->activate ();
	ASSERT_TRUE (settle ());
	EXPECT_EQ (7 * Editor::timebar_height - 1, ed->ruler_height ());
	m = ed->build_ruler_context_menu (timepos_t (AudioTime), VideoBarItem);
	menu_item (m, "Normal")->activate ();
	ASSERT_TRUE (settle ());
	EXPECT_EQ (5 * Editor::timebar_height - 1, ed->ruler_height ());
	ed->ruler_action (Editor::RulerVideo)->set_active (false);
}

/* Adding, editing and removing tempos and time signatures changes the
 * engine's map and the bars|beats of material in audio time; each is one
 * undo step named as the user sees it, and undo and redo bring back the
 * session file exactly. */
TEST_F (EditorTempoTest, TempoAndMeterEditsAreOneUndoStepEach)
{
	Editor* ed = editor ();
	EXPECT_EQ (BBT_Time (5, 1, 0), region_bbt ());

	/* a new tempo keeps the tempo in force: bars stay where they are */
	std::string before = saved_session ();
	ed->mouse_add_new_tempo_event (timepos_t (2 * bar));
	ASSERT_TRUE (settle ());
	ASSERT_EQ (2u, TempoMap::use ()->n_tempos ());
	ASSERT_EQ (2u, ed->tempo_marks ().size ());
	EXPECT_EQ (2 * bar, tempo_marker (1)->position ().samples ());
	EXPECT_DOUBLE_EQ (120.0, npm (tempo_marker (1)->tempo ()));
	EXPECT_EQ (BBT_Time (5, 1, 0), region_bbt ());
	expect_one_step ("add tempo mark", before);
	EXPECT_EQ (std::vector<std::string> { "tempo map change" }, saved_tempo_command_names ());

	/* a tempo at zero is refused */
	ed->mouse_add_new_tempo_event (timepos_t (AudioTime));
	EXPECT_EQ (1u, session->undo_depth ());

	/* the new tempo at 60: bar 3 onwards is twice as long, the region
	 * (at 8 s) now starts in bar 4 */
	session->history ().clear ();
	before = saved_session ();
	ed->tempo_dialog_answer = [] (TempoDialog& d) {
		d.set_bpm (60);
		return true;
	};
	ed->edit_tempo_section (tempo_marker (1)->tempo ());
	ASSERT_TRUE (settle ());
	EXPECT_DOUBLE_EQ (60.0, npm (TempoMap::use ()->tempo_at (timepos_t (3 * bar))));
	EXPECT_EQ (BBT_Time (4, 1, 0), region_bbt ());
	expect_one_step ("edit tempo", before);
	EXPECT_EQ (BBT_Time (4, 1, 0), region_bbt ());
	session->undo (1);
	ASSERT_TRUE (settle ());
	EXPECT_EQ (BBT_Time (5, 1, 0), region_bbt ());
	session->redo (1);
	ASSERT_TRUE (settle ());

	/* a cancelled dialog changes nothing */
	session->history ().clear ();
	ed->tempo_dialog_answer = [] (TempoDialog&) { return false; };
	ed->edit_tempo_section (tempo_marker (1)->tempo ());
	EXPECT_EQ (0u, session->undo_depth ());

	/* a 3/4 time signature from bar 2: the region moves to bar 5 beat 2 of
	 * the new counting (2 s of 4/4, then 2 s + 4 s at 60 in 3/4...) */
	session->history ().clear ();
	before = saved_session ();
	ed->meter_dialog_answer = [] (MeterDialog& d) {
		d.set_bpb (3);
		d.set_note_type (4);
		d.set_bar (2);
		return true;
	};
	const BBT_Time was = region_bbt ();
	ed->mouse_add_new_meter_event (timepos_t (bar + bar / 3));
	ASSERT_TRUE (settle ());
	ASSERT_EQ (2u, TempoMap::use ()->n_meters ());
	ASSERT_EQ (2u, ed->meter_marks ().size ());
	EXPECT_EQ ("3/4", meter_marker (1)->name ());
	/* placed at bar 2 as entered, not at the click */
	EXPECT_EQ (bar, meter_marker (1)->position ().samples ());
	EXPECT_NE (was, region_bbt ());
	expect_one_step ("add time signature", before);

	/* removing the time signature from its menu (at idle) */
	session->history ().clear ();
	before = saved_session ();
	ed->remove_meter_marker (&meter_marker (1)->the_item ());
	ASSERT_TRUE (wait_for ([] { return TempoMap::use ()->n_meters () == 1; }));
	ASSERT_TRUE (settle ());
	EXPECT_EQ (was, region_bbt ());
	expect_one_step ("remove tempo mark", before);

	/* the first meter and the first tempo are never removed */
	session->history ().clear ();
	ed->remove_meter_marker (&meter_marker (0)->the_item ());
	ed->remove_tempo_marker (&tempo_marker (0)->the_item ());
	program_fixture::iterate_for (100);
	EXPECT_EQ (0u, session->undo_depth ());
	EXPECT_EQ (1u, TempoMap::use ()->n_meters ());

	/* removing the second tempo: back to 120 throughout */
	before = saved_session ();
	ed->remove_tempo_marker (&tempo_marker (1)->the_item ());
	ASSERT_TRUE (wait_for ([] { return TempoMap::use ()->n_tempos () == 1; }));
	ASSERT_TRUE (settle ());
	EXPECT_EQ (BBT_Time (5, 1, 0), region_bbt ());
	expect_one_step ("remove tempo change", before);
}

/* A tempo-map edit made to begin later: never begun it opens nothing and
 * records nothing; begun, it is one step as any other; aborted, nothing
 * stays. One that publishes another map in place of its copy is undone
 * back to the map it began on. */
TEST_F (EditorTempoTest, TempoMapChangeBegunLaterOrPublishingAnotherMap)
{
	Editor* ed = editor ();
	session->history ().clear ();
	const timepos_t at (2 * bar);
	auto npm_after = [] () { return npm (TempoMap::use ()->tempo_at (timepos_t (3 * bar))); };
	ASSERT_DOUBLE_EQ (120.0, npm_after ());
	const std::string start = saved_session ();

	{
		TempoMapChange idle (*ed, "never begun", true, TempoMapChange::Begin::Later);
		EXPECT_FALSE (idle.begun ());
		EXPECT_FALSE (session->collected_undo_commands ());
		idle.abort ();
		EXPECT_FALSE (idle.aborted ()) << "nothing to abort";
	}
	ASSERT_TRUE (settle ());
	EXPECT_EQ (0u, session->undo_depth ());
	EXPECT_EQ ("", first_difference (start, saved_session ()));

	{
		TempoMapChange later (*ed, "begun later", true, TempoMapChange::Begin::Later);
		later.begin ();
		EXPECT_TRUE (later.begun ());
		later.map ().set_tempo (Tempo (90, 4), at);
	}
	ASSERT_TRUE (settle ());
	EXPECT_DOUBLE_EQ (90.0, npm_after ());
	expect_one_step ("begun later", start);
	EXPECT_EQ (std::vector<std::string> { "tempo map change" }, saved_tempo_command_names ());
	session->undo (1);
	ASSERT_TRUE (settle ());
	session->history ().clear ();

	{
		TempoMapChange dropped (*ed, "aborted", true, TempoMapChange::Begin::Later);
		dropped.begin ();
		dropped.map ().set_tempo (Tempo (70, 4), at);
		dropped.abort ();
		EXPECT_TRUE (dropped.aborted ());
		dropped.abort ();
	}
	ASSERT_TRUE (settle ());
	EXPECT_EQ (0u, session->undo_depth ());
	EXPECT_DOUBLE_EQ (120.0, npm_after ());
	EXPECT_EQ ("", first_difference (start, saved_session ()));

	{
		TempoMapChange replaced (*ed, "another map");
		replaced.map ().set_tempo (Tempo (80, 4), at);
		TempoMap::WritableSharedPtr other = TempoMap::write_copy ();
		other->set_tempo (Tempo (60, 4), at);
		replaced.use_new_map (other);
	}
	ASSERT_TRUE (settle ());
	EXPECT_DOUBLE_EQ (60.0, npm_after ()) << "the map given last is the one published";
	ASSERT_EQ (1u, session->undo_depth ());
	EXPECT_EQ ("another map", session->next_undo ());
	session->undo (1);
	ASSERT_TRUE (settle ());
	EXPECT_DOUBLE_EQ (120.0, npm_after ());
	EXPECT_EQ ("", first_difference (start, saved_session ())) << "undo goes back to where the edit began";
	session->history ().clear ();
}

/* The tempo menu's commands, the clearing of earlier and later tempos and the
 * bars-and-beats points: each a single named step, none when nothing
 * changes. */
TEST_F (EditorTempoTest, MenusAndClearingAndBBTPoints)
{
	Editor* ed = editor ();
	ed->mouse_add_new_tempo_event (timepos_t (2 * bar));
	ed->mouse_add_new_tempo_event (timepos_t (4 * bar));
	ASSERT_TRUE (settle ());
	ASSERT_EQ (3u, ed->tempo_marks ().size ());

	/* the first tempo: no continue item, and it cannot be removed */
	Gtk::Menu* m = ed->build_tempo_marker_menu (tempo_marker (0), false);
	std::vector<std::string> labels = menu_labels (m);
	EXPECT_EQ (labels.end (), std::find (labels.begin (), labels.end (), "Continue"));
	ASSERT_TRUE (menu_item (m, "Remove"));
	EXPECT_FALSE (menu_item (m, "Remove")->is_sensitive ());
	/* a constant tempo whose next has the same speed: continue, then edit and remove */
	m = ed->build_tempo_marker_menu (tempo_marker (1), true);
	EXPECT_EQ ((std::vector<std::string> { "Continue", "", "Edit...", "Remove" }), menu_labels (m));

	/* ramped: "Set Constant" is one step */
	ed->tempo_dialog_answer = [] (TempoDialog& d) {
		d.set_bpm (90);
		return true;
	};
	ed->edit_tempo_section (tempo_marker (2)->tempo ());
	ASSERT_TRUE (settle ());
	m = ed->build_tempo_marker_menu (tempo_marker (1), true);
	ASSERT_TRUE (menu_item (m, "Ramp to Next"));
	session->history ().clear ();
	std::string before = saved_session ();
	ed->set_tempo_menu_marker (tempo_marker (1));
	ed->ramp_to_next_tempo ();
	ASSERT_TRUE (settle ());
	EXPECT_TRUE (tempo_marker (1)->tempo ().ramped ());
	expect_one_step ("set tempo to ramp to next", before);
	/* already ramped: nothing */
	session->history ().clear ();
	ed->set_tempo_menu_marker (tempo_marker (1));
	ed->ramp_to_next_tempo ();
	EXPECT_EQ (0u, session->undo_depth ());
	m = ed->build_tempo_marker_menu (tempo_marker (1), true);
	ASSERT_TRUE (menu_item (m, "Set Constant"));
	before = saved_session ();
	ed->set_tempo_menu_marker (tempo_marker (1));
	ed->toggle_tempo_type ();
	ASSERT_TRUE (settle ());
	EXPECT_FALSE (tempo_marker (1)->tempo ().ramped ());
	expect_one_step ("set tempo to constant", before);

	/* clearing the tempos before bar 4 takes the one at bar 3 away in one step */
	m = ed->build_ruler_context_menu (timepos_t (3 * bar), TempoBarItem);
	session->history ().clear ();
	before = saved_session ();
	ASSERT_TRUE (menu_item (m, "Clear All Earlier Tempos"));
	menu_item (m, "Clear All Earlier Tempos")->activate ();
	ASSERT_TRUE (settle ());
	EXPECT_EQ (2u, TempoMap::use ()->n_tempos ());
	EXPECT_EQ (2u, ed->tempo_marks ().size ());
	expect_one_step ("clear earlier tempos", before);
	EXPECT_EQ (std::vector<std::string> { "clear earlier tempos" }, saved_tempo_command_names ());
	session->history ().clear ();
	ed->clear_tempo_markers_before (timepos_t (3 * bar), true);
	EXPECT_EQ (0u, session->undo_depth ());

	/* the tempo bar's menu, and clearing the later tempos from bar 2 on */
	m = ed->build_ruler_context_menu (timepos_t (bar), TempoBarItem);
	labels = menu_labels (m);
	ASSERT_GE (labels.size (), 9u);
	EXPECT_EQ ("Add New Tempo", labels[0]);
	EXPECT_EQ ("Clear All Later Tempos", labels[5]);
	session->history ().clear ();
	before = saved_session ();
	menu_item (m, "Clear All Later Tempos")->activate ();
	ASSERT_TRUE (settle ());
	EXPECT_EQ (1u, TempoMap::use ()->n_tempos ());
	EXPECT_EQ (1u, ed->tempo_marks ().size ());
	expect_one_step ("clear later tempos", before);
	EXPECT_EQ (std::vector<std::string> { "clear later tempos" }, saved_tempo_command_names ());
	/* nothing left to clear: no step */
	session->history ().clear ();
	ed->clear_tempo_markers_after (timepos_t (bar), true);
	EXPECT_EQ (0u, session->undo_depth ());

	/* a bars-and-beats point from the BBT ruler's menu: the time there
	 * becomes bar 10 */
	ed->bbt_dialog_answer = [] (BBTMarkerDialog& d) {
		d.set_bbt (BBT_Time (10, 1, 0));
		d.set_name ("Verse");
		return true;
	};
	m = ed->build_ruler_context_menu (timepos_t (2 * bar), BBTRulerItem);
	ASSERT_EQ ("Add BBT Marker", menu_labels (m)[0]);
	before = saved_session ();
	m->items ()[0].activate ();
	ASSERT_TRUE (settle ());
	ASSERT_EQ (1u, ed->bbt_marks ().size ());
	BBTMarker* bm = static_cast<BBTMarker*> (ed->bbt_marks ().front ());
	EXPECT_EQ ("Verse", bm->name ());
	EXPECT_EQ (2 * bar, bm->position ().samples ());
	/* the region two bars later is in bar 12 */
	EXPECT_EQ (BBT_Time (12, 1, 0), region_bbt ());
	expect_one_step ("add BBT marker", before);
	/* its dialog confirmed unchanged: no step */
	session->history ().clear ();
	ed->bbt_dialog_answer = [] (BBTMarkerDialog&) { return true; };
	ed->edit_bbt (*static_cast<BBTMarker*> (ed->bbt_marks ().front ()));
	EXPECT_EQ (0u, session->undo_depth ());
}

/* Drags of the tempo markers and curves through the canvas: a tempo's
 * speed with the primary modifier, a time signature to another bar; one
 * step each; Escape in the middle leaves the session file and the history
 * as they were. */
TEST_F (EditorTempoTest, MarkerDragsAndEscape)
{
	Editor* ed = editor ();
	ed->mouse_add_new_tempo_event (timepos_t (2 * bar));
	ed->meter_dialog_answer = [] (MeterDialog& d) {
		d.set_bpb (3);
		d.set_bar (3);
		return true;
	};
	ed->mouse_add_new_meter_event (timepos_t (2 * bar));
	ASSERT_TRUE (settle ());
	session->history ().clear ();
	program_fixture::iterate_for (100);
	const guint primary = Zedor2ezu::Keyboard::PrimaryModifier;

	/* 10 pixels left with the primary modifier: 120 becomes 122 */
	std::string before = saved_session ();
	Duple p = on_marker (tempo_marker (1));
	pull_left (p, primary);
	ASSERT_TRUE (settle ());
	EXPECT_NEAR (122.0, npm (TempoMap::use ()->tempo_at (timepos_t (2 * bar))), 1e-6);
	ASSERT_EQ (2u, ed->tempo_marks ().size ());
	EXPECT_NEAR (122.0, npm (tempo_marker (1)->tempo ()), 1e-6);
	expect_one_step ("move tempo mark", before);

	/* the meter from bar 3 to bar 4 (at 122 after bar 2) */
	session->history ().clear ();
	before = saved_session ();
	program_fixture::iterate_for (100);
	p = on_marker (meter_marker (1));
	const samplepos_t bar4 = TempoMap::use ()->sample_at (BBT_Argument (BBT_Time (4, 1, 0)));
	const double dx = (bar4 - meter_marker (1)->position ().samples ()) / (double) ed->samples_per_pixel ();
	const GridType grid = ed->grid_type ();
	MeterMarker* pressed = meter_marker (1);
	const size_t on_bar = ed->meter_group ()->items ().size ();
	press (p);
	move_to (p, Duple (p.x + dx, p.y));
	EXPECT_EQ (GridTypeBar, ed->grid_type ());
	{
		/* the drag holds a hidden copy of the marker on the meter bar, with
		 * the grab; the pressed marker stays shown */
		ASSERT_EQ (1u, ed->drags ()->drags ().size ());
		MeterMarkerDrag* md = dynamic_cast<MeterMarkerDrag*> (ed->drags ()->drags ().front ());
		ASSERT_TRUE (md);
		MeterMarker* held = md->held_marker ();
		ASSERT_TRUE (held);
		EXPECT_NE (pressed, held);
		EXPECT_EQ (&pressed->meter (), &held->meter ());
		EXPECT_EQ (ed->meter_group (), held->the_item ().parent ());
		EXPECT_FALSE (held->the_item ().visible ());
		EXPECT_EQ (&held->the_item (), md->item ());
		EXPECT_EQ (on_bar + 1, ed->meter_group ()->items ().size ());
		EXPECT_TRUE (pressed->the_item ().visible ());
	}
	release (Duple (p.x + dx, p.y));
	EXPECT_EQ (on_bar, ed->meter_group ()->items ().size ()) << "the copy went with the drag";
	ASSERT_TRUE (settle ());
	EXPECT_EQ (grid, ed->grid_type ());
	ASSERT_EQ (2u, ed->meter_marks ().size ());
	EXPECT_EQ (4, TempoMap::use ()->bbt_at (meter_marker (1)->meter ().time ()).bars);
	expect_one_step ("move time signature", before);

	/* Escape mid-drag: nothing changed, nothing recorded */
	session->history ().clear ();
	before = saved_session ();
	program_fixture::iterate_for (100);
	for (bool tempo : { true, false }) {
		for (guint state : { 0u, primary }) {
			/* the markers are built anew after each edit */
			MetricMarker* mm = tempo ? (MetricMarker*) tempo_marker (1) : (MetricMarker*) meter_marker (1);
			p = on_marker (mm);
			press (p, state);
			move_to (p, Duple (p.x + 60, p.y), state);
			escape ();
			release (Duple (p.x + 60, p.y), state);
			ASSERT_TRUE (settle ());
			EXPECT_EQ (0u, session->undo_depth ());
			EXPECT_EQ ("", first_difference (before, saved_session ())) << tempo << " " << state;
			program_fixture::iterate_for (50);
		}
	}
	EXPECT_EQ (grid, ed->grid_type ());

	/* the primary modifier on the tempo bar changes the section under the
	 * pointer: 10 pixels left of a point in the second section */
	session->history ().clear ();
	const double row = ed->ruler_row_y (Editor::RulerTempo);
	const double x0 = on_marker (tempo_marker (1)).x;
	const Duple q (x0 + 200, ed->get_canvas ()->root ()->item_to_window (Duple (0, row + 5)).y);
	pull_left (q, primary);
	ASSERT_TRUE (settle ());
	EXPECT_NEAR (124.0, npm (tempo_marker (1)->tempo ()), 1e-6);
	EXPECT_DOUBLE_EQ (120.0, npm (tempo_marker (0)->tempo ()));
	EXPECT_EQ ("change tempo", session->next_undo ());

	/* a primary click on the tempo bar adds a tempo there; on the meter
	 * bar it opens the time-signature dialog there */
	session->history ().clear ();
	const Duple c (x0 + 300, q.y);
	press (c, primary);
	release (c, primary);
	ASSERT_TRUE (settle ());
	ASSERT_EQ (3u, tempo_marks_size ());
	EXPECT_EQ ("add tempo mark", session->next_undo ());
	int asked = 0;
	ed->meter_dialog_answer = [&asked] (MeterDialog&) {
		++asked;
		return false;
	};
	const Duple mc (c.x, ed->get_canvas ()->root ()->item_to_window (Duple (0, ed->ruler_row_y (Editor::RulerMeter) + 5)).y);
	press (mc, primary);
	release (mc, primary);
	ASSERT_TRUE (settle ());
	EXPECT_EQ (1, asked);

	/* the delete click removes a point */
	session->history ().clear ();
	program_fixture::iterate_for (50);
	{
		const size_t n = tempo_marks_size ();
		const Duple d = on_marker (tempo_marker (n - 1));
		/* the default delete click */
		editor_test::canvas_button (GDK_BUTTON_PRESS, d, 3, GDK_SHIFT_MASK, event_time, 500);
		ASSERT_TRUE (wait_for ([n] { return tempo_marks_size () == n - 1; }));
		EXPECT_EQ ("remove tempo change", session->next_undo ());
	}

	/* the first tempo does not move; a plain drag of it records nothing */
	session->history ().clear ();
	program_fixture::iterate_for (50);
	p = on_marker (tempo_marker (0));
	press (p);
	move_to (p, Duple (p.x + 80, p.y));
	release (Duple (p.x + 80, p.y));
	ASSERT_TRUE (settle ());
	EXPECT_EQ (0u, session->undo_depth ());
	EXPECT_EQ (0, tempo_marker (0)->position ().samples ());
}

/* The Delete key pressed and let go with the pointer over a tempo or a
 * time signature (the canvas holding the keyboard) removes that point as
 * one undo step; the first ones stay. */
TEST_F (EditorTempoTest, DeleteKeyOverATempoOrMeterMarkerRemovesIt)
{
	Editor* ed = editor ();
	ed->mouse_add_new_tempo_event (timepos_t (4 * bar));
	ed->meter_dialog_answer = [] (MeterDialog& d) {
		d.set_bpb (3);
		d.set_bar (4);
		return true;
	};
	ed->mouse_add_new_meter_event (timepos_t (3 * bar));
	ASSERT_TRUE (settle ());
	ASSERT_EQ (2u, tempo_marks_size ());
	ASSERT_EQ (2u, ed->meter_marks ().size ());

	/* the key as the program's main window gets it */
	auto key = [] (GdkEventType type) {
		GdkEvent ev = {};
		ev.key.type = type;
		ev.key.window = editor ()->get_canvas ()->get_window ()->gobj ();
		ev.key.keyval = GDK_KEY_Delete;
		ev.key.time = (event_time += 10);
		gtk_main_do_event (&ev);
	};
	struct {
		bool tempo;
		char const* step;
	} const cases[] = { { true, "remove tempo change" }, { false, "remove tempo mark" } };
	for (auto const& c : cases) {
		SCOPED_TRACE (c.step);
		session->history ().clear ();
		program_fixture::iterate_for (50);
		MetricMarker* m = c.tempo ? (MetricMarker*) tempo_marker (1) : (MetricMarker*) meter_marker (1);
		ASSERT_TRUE (m);
		const Duple at = on_marker (m);
		ASSERT_TRUE (editor_test::pointer_over (at));
		editor_test::canvas_button (GDK_MOTION_NOTIFY, at, 0, 0, event_time, 10);
		ed->get_canvas ()->grab_focus ();
		key (GDK_KEY_PRESS);
		key (GDK_KEY_RELEASE);
		auto count = [&c, ed] () { return c.tempo ? tempo_marks_size () : ed->meter_marks ().size (); };
		EXPECT_TRUE (wait_for ([&count] { return count () == 1; }));
		EXPECT_EQ (1u, session->undo_depth ());
		EXPECT_EQ (c.step, session->next_undo ());
	}
	EXPECT_EQ (1u, tempo_marks_size ());
	EXPECT_EQ (1u, ed->meter_marks ().size ());

	/* over the first tempo the key removes nothing */
	session->history ().clear ();
	const Duple first = on_marker (tempo_marker (0));
	ASSERT_TRUE (editor_test::pointer_over (first));
	editor_test::canvas_button (GDK_MOTION_NOTIFY, first, 0, 0, event_time, 10);
	key (GDK_KEY_PRESS);
	key (GDK_KEY_RELEASE);
	ASSERT_TRUE (settle ());
	EXPECT_EQ (1u, tempo_marks_size ());
	EXPECT_EQ (0u, session->undo_depth ());
}

/* A bars-and-beats point dragged to another time: the marker follows the
 * pointer unsnapped, with the tempo and meter markers of its point, and
 * the map changes at the release only; the tempo menu's continue item
 * clamps a tempo to the previous one's end. */
TEST_F (EditorTempoTest, BBTPointDragAndContinue)
{
	Editor* ed = editor ();
	ed->bbt_dialog_answer = [] (BBTMarkerDialog& d) {
		d.set_bbt (BBT_Time (9, 1, 0));
		d.set_name ("B");
		return true;
	};
	ed->mouse_add_bbt_marker_event (timepos_t (2 * bar));
	ASSERT_TRUE (settle ());
	ASSERT_EQ (1u, ed->bbt_marks ().size ());
	session->history ().clear ();
	program_fixture::iterate_for (100);
	std::string before = saved_session ();
	BBTMarker* bm = static_cast<BBTMarker*> (ed->bbt_marks ().front ());
	const Duple p = on_marker (bm);
	const double dx = bar / (double) ed->samples_per_pixel ();
	press (p);
	move_to (p, Duple (p.x + dx, p.y));
	/* during the drag only the markers move */
	EXPECT_EQ (2 * bar, TempoMap::use ()->bartimes ().front ()->sample (sr));
	EXPECT_NEAR ((double) (3 * bar), (double) bm->position ().samples (), ed->samples_per_pixel ());
	if (bm->tempo_marker ()) {
		EXPECT_EQ (bm->position (), bm->tempo_marker ()->position ());
	}
	release (Duple (p.x + dx, p.y));
	ASSERT_TRUE (settle ());
	ASSERT_EQ (1u, TempoMap::use ()->n_bartimes ());
	EXPECT_NEAR ((double) (3 * bar), (double) TempoMap::use ()->bartimes ().front ()->sample (sr), ed->samples_per_pixel ());
	EXPECT_EQ (9, TempoMap::use ()->bartimes ().front ()->bbt ().bars);
	EXPECT_EQ ("B", TempoMap::use ()->bartimes ().front ()->name ());
	expect_one_step ("move BBT point", before);

	/* continue: the tempo takes its start from the end of the one before */
	session->history ().clear ();
	ed->mouse_add_new_tempo_event (timepos_t (6 * bar));
	ed->tempo_dialog_answer = [] (TempoDialog& d) {
		d.set_bpm (100);
		return true;
	};
	ed->edit_tempo_section (tempo_marker (tempo_marks_size () - 1)->tempo ());
	ASSERT_TRUE (settle ());
	session->history ().clear ();
	before = saved_session ();
	TempoMarker* last = tempo_marker (tempo_marks_size () - 1);
	ASSERT_FALSE (last->tempo ().continuing ());
	Gtk::Menu* m = ed->build_tempo_marker_menu (last, true);
	ASSERT_TRUE (menu_item (m, "Continue"));
	ed->set_tempo_menu_marker (last);
	ed->toggle_tempo_continues ();
	ASSERT_TRUE (settle ());
	last = tempo_marker (tempo_marks_size () - 1);
	EXPECT_TRUE (last->tempo ().continuing ());
	EXPECT_DOUBLE_EQ (120.0, npm (last->tempo ()));
	expect_one_step ("clamp tempo to previous", before);
}

/* The tempo curves span their sections and are drawn within a range of
 * at least 40 to 200; tempo markers after an equal tempo take the
 * "music" colour. */
TEST_F (EditorTempoTest, CurvesAndColours)
{
	Editor* ed = editor ();
	ed->mouse_add_new_tempo_event (timepos_t (2 * bar));
	ASSERT_TRUE (settle ());
	TempoCurve& c0 = tempo_marker (0)->curve ();
	EXPECT_EQ (2 * bar, c0.duration ());
	EXPECT_EQ ((samplecnt_t) 4294967295LL, tempo_marker (1)->curve ().duration ());
	EXPECT_DOUBLE_EQ (200.0, c0.max_tempo ());
	EXPECT_DOUBLE_EQ (40.0, c0.min_tempo ());
	ed->tempo_dialog_answer = [] (TempoDialog& d) {
		d.set_bpm (300);
		return true;
	};
	ed->edit_tempo_section (tempo_marker (1)->tempo ());
	ASSERT_TRUE (settle ());
	EXPECT_DOUBLE_EQ (300.0, tempo_marker (0)->curve ().max_tempo ());
	/* the markers follow the zoom */
	for (samplecnt_t spp : { (samplecnt_t) 100, (samplecnt_t) 2000 }) {
		ed->reset_zoom (spp);
		ASSERT_TRUE (settle ());
		EXPECT_NEAR (2.0 * bar / spp, tempo_marker (1)->the_item ().position ().x, 1.0) << spp;
	}
	ed->reset_zoom (480);
	ASSERT_TRUE (settle ());
	/* a faster tempo stands higher on the bar */
	EXPECT_LT (tempo_marker (1)->curve ().points ().at (1).y, tempo_marker (0)->curve ().points ().at (1).y);
}

/* The tempo curve fills most of the tempo bar and answers there as the
 * tempo row does, not as the marker it starts at: a plain drag over it
 * moves the playhead and leaves the tempo where it is, a drag with the
 * primary modifier changes the tempo of its own section, a click with the
 * primary modifier adds a tempo there, and a drag with the constraint
 * modifier does nothing at all. */
TEST_F (EditorTempoTest, APressOnATempoCurveDoesWhatItDoesOnTheBar)
{
	Editor* ed = editor ();
	ed->mouse_add_new_tempo_event (timepos_t (2 * bar));
	ASSERT_TRUE (settle ());
	session->history ().clear ();
	program_fixture::iterate_for (100);
	const guint primary = Zedor2ezu::Keyboard::PrimaryModifier;
	/* a window point inside the drawn curve of a section, `x` pixels into
	 * it, halfway between the tempo's height and the curve's floor */
	auto on_curve = [] (size_t n, double x) {
		TempoCurve& c = tempo_marker (n)->curve ();
		EXPECT_TRUE (c.visible ());
		EXPECT_GT (c.points ().back ().x, x);
		return c.the_item ()->item_to_window (Duple (x, (c.points ().at (1).y + TempoCurve::curve_height) / 2));
	};
	/* a plain drag: the playhead goes where it ends */
	Duple p = on_curve (0, 200);
	const Duple to (p.x + 60, p.y);
	press (p);
	move_to (p, to);
	release (to);
	ASSERT_TRUE (settle ());
	const samplepos_t there = (samplepos_t) (ed->tempo_bar_item ()->window_to_item (to).x * ed->samples_per_pixel ());
	EXPECT_TRUE (wait_for ([there] { return std::abs (session->transport_sample () - there) <= 2 * 480; })) << session->transport_sample () << " for " << there;
	EXPECT_EQ (0u, session->undo_depth ());
	ASSERT_EQ (2u, tempo_marks_size ());
	EXPECT_EQ (2 * bar, tempo_marker (1)->position ().samples ()) << "the tempos where they were";
	EXPECT_DOUBLE_EQ (120.0, npm (tempo_marker (1)->tempo ()));

	/* with the primary modifier, 10 pixels left: the second section from 120 to 122 */
	program_fixture::iterate_for (50);
	p = on_curve (1, 200);
	pull_left (p, primary);
	ASSERT_TRUE (settle ());
	EXPECT_NEAR (122.0, npm (tempo_marker (1)->tempo ()), 1e-6);
	EXPECT_DOUBLE_EQ (120.0, npm (tempo_marker (0)->tempo ()));
	EXPECT_EQ ("change tempo", session->next_undo ());

	/* a click with the primary modifier: a tempo there */
	session->history ().clear ();
	program_fixture::iterate_for (50);
	p = on_curve (0, 200);
	press (p, primary);
	release (p, primary);
	ASSERT_TRUE (settle ());
	EXPECT_EQ (3u, tempo_marks_size ());
	EXPECT_EQ ("add tempo mark", session->next_undo ());

	/* the constraint modifier (not the primary one alone): neither the
	 * playhead nor the tempo moves */
	guint constraint = VelmorKeyboard::constraint_modifier ();
	if (constraint == primary) {
		constraint |= Zedor2ezu::Keyboard::TertiaryModifier;
	}
	session->history ().clear ();
	program_fixture::iterate_for (50);
	const samplepos_t playhead = session->transport_sample ();
	const double tempo = npm (tempo_marker (0)->tempo ());
	p = on_curve (0, 100);
	press (p, constraint);
	move_to (p, Duple (p.x + 80, p.y), constraint);
	release (Duple (p.x + 80, p.y), constraint);
	ASSERT_TRUE (settle ());
	program_fixture::iterate_for (100);
	EXPECT_EQ (playhead, session->transport_sample ());
	EXPECT_DOUBLE_EQ (tempo, npm (tempo_marker (0)->tempo ()));
	EXPECT_EQ (3u, tempo_marks_size ());
	EXPECT_EQ (0u, session->undo_depth ());
}

/* A tempo curve spans its section at the editor's zoom, its height the
 * tempo within the range of all curves: flat for a constant tempo, the
 * map's own ramp sampled at every fifth of the section (kept inside the
 * curve area) for a ramped one. The tempo at its start is written at its
 * left end and the tempo at its end at its right end; both go when the
 * section is too short for them and come back when a zoom widens it. */
TEST_F (EditorTempoTest, TempoCurvesDrawTheirSectionsAndWriteTheirTempos)
{
	Editor* ed = editor ();
	const double scale = UIConfiguration::instance ().get_ui_scale ();
	const double H = std::floor (Editor::timebar_height) - 2.5 * scale;
	EXPECT_DOUBLE_EQ (H, TempoCurve::curve_height);
	/* the tempo marker's width: its shape is ten pixels wide at the UI scale */
	const double w = std::max (std::rint (10 * scale), 2.0);

	ed->mouse_add_new_tempo_event (timepos_t (2 * bar));
	ASSERT_TRUE (settle ());
	ASSERT_EQ (2u, ed->tempo_marks ().size ());
	{
		TempoCurve& c = tempo_marker (0)->curve ();
		EXPECT_EQ (Duple (w + 1, 1), c.the_item ()->position ());
		const double l = std::round (2.0 * bar / ed->samples_per_pixel ());
		/* 120 in the range 40 to 200: halfway up */
		const VelmorCanvas::Points flat { Duple (0, H), Duple (0, H / 2), Duple (l - w - 1, H / 2) };
		EXPECT_EQ (flat, c.points ());
		EXPECT_EQ (flat, c.curve ().get ());
		EXPECT_EQ ("120", c.start_text ().text ());
		EXPECT_EQ ("120", c.end_text ().text ());
		EXPECT_TRUE (c.start_text ().visible () && c.end_text ().visible ());
		EXPECT_EQ (Duple (10 * scale, 0.5 * scale), c.start_text ().position ());
		EXPECT_NEAR (l - 10 * scale - w, c.end_text ().position ().x + c.end_text ().text_width (), 1e-9);
		EXPECT_EQ (0xffffffffu, c.start_text ().color ());
	}

	/* 20 pixels leave no room for the texts; zoomed in, the same section
	 * is redrawn ten times as wide and they come back */
	{
		TempoCurve& c = tempo_marker (0)->curve ();
		const samplecnt_t d = c.duration ();
		c.set_duration (20 * 480);
		EXPECT_FALSE (c.start_text ().visible ());
		EXPECT_FALSE (c.end_text ().visible ());
		ed->reset_zoom (48);
		ASSERT_TRUE (settle ());
		EXPECT_EQ (200.0 - w - 1, c.points ().back ().x);
		EXPECT_TRUE (c.start_text ().visible ());
		EXPECT_TRUE (c.end_text ().visible ());
		c.set_duration (d);
		ed->reset_zoom (480);
		ASSERT_TRUE (settle ());
	}

	/* from 60 ramping to the next tempo's 120 */
	{
		TempoMap::WritableSharedPtr m = TempoMap::write_copy ();
		m->change_tempo (m->tempo_at (timepos_t ()), Tempo (60, 4));
		ASSERT_TRUE (m->set_ramped (m->tempo_at (timepos_t ()), true));
		TempoMap::update (m);
	}
	ASSERT_TRUE (settle ());
	ASSERT_EQ (2u, ed->tempo_marks ().size ());
	TempoCurve& c = tempo_marker (0)->curve ();
	ASSERT_TRUE (c.tempo ().ramped ());
	EXPECT_EQ ("60", c.start_text ().text ());
	EXPECT_EQ ("120", c.end_text ().text ());
	const samplecnt_t d = c.duration ();
	{
		VelmorCanvas::Points const& p = c.points ();
		const size_t offsets = (size_t) ((d + d / 5 - 1) / (d / 5));
		ASSERT_EQ (offsets + 2, p.size ());
		EXPECT_EQ (Duple (0, H), p.front ());
		EXPECT_NEAR (H * 7 / 8, p[1].y, 1e-6) << "60 at the start";
		EXPECT_NEAR (H / 2, p.back ().y, 0.01) << "120 at the end";
		EXPECT_EQ (std::round (d / (double) ed->samples_per_pixel ()) - w - 1, p.back ().x);
		for (size_t i = 2; i + 1 < p.size (); ++i) {
			EXPECT_LT (p[i].y, p[i - 1].y) << "a rising tempo climbs, at " << i;
			EXPECT_GT (p[i].x, p[i - 1].x) << i;
		}
	}
	/* every fifth of the section: six offsets once it does not divide */
	struct Steps {
		samplecnt_t d;
		std::vector<samplecnt_t> offsets;
	};
	for (Steps const& k : { Steps { 1000, { 0, 200, 400, 600, 800 } }, Steps { 1003, { 0, 200, 400, 600, 800, 1000 } },
	                        Steps { 8, { 0, 1, 2, 3, 4, 5, 6, 7 } }, Steps { 0, {} } }) {
		c.set_duration (k.d);
		VelmorCanvas::Points const& p = c.points ();
		ASSERT_EQ (k.offsets.size () + 2, p.size ()) << k.d;
		for (size_t i = 0; i < k.offsets.size (); ++i) {
			EXPECT_EQ (std::round (k.offsets[i] / (double) ed->samples_per_pixel ()), p[i + 1].x) << k.d;
		}
		EXPECT_EQ (k.d, c.duration ());
	}
	/* tempos outside the range stay inside the curve area */
	c.set_min_tempo (80);
	c.set_max_tempo (100);
	c.set_duration (d);
	for (Duple const& p : c.points ()) {
		EXPECT_GE (p.y, 0.0);
		EXPECT_LE (p.y, H);
	}
	EXPECT_EQ (H, c.points ()[1].y);
	EXPECT_EQ (0.0, c.points ().back ().y);
}

/* The tempo as the curves write it: whole within a tenth, else with one
 * decimal; the note type after it where non-quarter pulses are allowed. */
TEST (TempoCurveText, WholeWithinATenthAndTheNoteTypeWhereAllowed)
{
	struct Case {
		double tempo;
		int note_type;
		bool non_quarter;
		char const* text;
	};
	const Case cases[] = {
		{ 120, 4, false, "120" },        { 120.5, 4, false, "120.5" },   { 120.05, 4, false, "120" },
		{ 120.09, 4, false, "120" },     { 120.3, 4, false, "120.3" },   { 96, 8, false, "96" },
		{ 96, 8, true, "96/8" },         { 120.5, 4, true, "120.5/4" }, { 59.99, 4, false, "60.0" },
	};
	UIConfiguration& ui (UIConfiguration::instance ());
	const bool was = ui.get_allow_non_quarter_pulse ();
	for (Case const& c : cases) {
		ui.set_allow_non_quarter_pulse (c.non_quarter);
		char buf[32];
		TempoCurve::format_tempo (c.tempo, c.note_type, buf, sizeof (buf));
		EXPECT_STREQ (c.text, buf) << c.tempo << " " << c.note_type << " " << c.non_quarter;
	}
	ui.set_allow_non_quarter_pulse (was);
}

/* The grid tool maps the tempo onto the material: a press near a beat line
 * stretches from the end (the speed rises 0.0004 notes per minute for each
 * sample the pointer moves left) or twists between two tempos; each is one
 * step; a press far from the grid starts nothing; the end drag of a tempo
 * marker changes nothing and records nothing. */
TEST_F (EditorTempoTest, GridToolStretchesAndTwists)
{
	Editor* ed = editor ();
	RouteTimeAxisView* rtv = nullptr;
	for (TimeAxisView* tv : ed->get_track_views ()) {
		if ((rtv = dynamic_cast<RouteTimeAxisView*> (tv)) && rtv->track ()) {
			break;
		}
	}
	ASSERT_TRUE (rtv && rtv->view ());
	ed->reset_zoom (500);
	ed->set_mouse_mode (MouseGrid, true);
	ASSERT_TRUE (settle ());
	auto at_sample = [rtv] (samplepos_t s) {
		return rtv->view ()->canvas_item ()->item_to_window (Duple (s / 500.0, rtv->current_height () / 2.0));
	};

	/* between beats, far from any line: nothing (a beat is 240 pixels) */
	ed->reset_zoom (100);
	ASSERT_TRUE (settle ());
	const std::string before = saved_session ();
	Duple p = rtv->view ()->canvas_item ()->item_to_window (Duple (sr / 4 / 100.0, rtv->current_height () / 2.0));
	press (p);
	move_to (p, Duple (p.x - 10, p.y));
	release (Duple (p.x - 10, p.y));
	ASSERT_TRUE (settle ());
	EXPECT_EQ (0u, session->undo_depth ());
	EXPECT_DOUBLE_EQ (120.0, npm (TempoMap::use ()->tempo_at (timepos_t (AudioTime))));

	ed->reset_zoom (500);
	ASSERT_TRUE (settle ());
	/* at beat 2 of the only tempo: the end stretch, 10 pixels left at 500
	 * samples per pixel is 2 notes per minute faster */
	p = at_sample (sr / 2);
	press (p);
	move_to (p, Duple (p.x - 10, p.y));
	release (Duple (p.x - 10, p.y));
	ASSERT_TRUE (settle ());
	EXPECT_NEAR (122.0, npm (TempoMap::use ()->tempo_at (timepos_t (AudioTime))), 1e-3);
	EXPECT_FALSE (ed->in_tempo_mapping ());
	expect_one_step ("tempo mapping: end-stretch", before);

	/* Escape in the middle: nothing changed, nothing recorded */
	session->history ().clear ();
	std::string now = saved_session ();
	p = at_sample (sr);
	press (p);
	move_to (p, Duple (p.x - 30, p.y));
	escape ();
	release (Duple (p.x - 30, p.y));
	ASSERT_TRUE (settle ());
	EXPECT_EQ (0u, session->undo_depth ());
	EXPECT_EQ ("", first_difference (now, saved_session ()));

	/* with a second tempo after bar 3 a press on bar 2 twists around a new
	 * tempo there, keeping the second one where it is */
	ed->set_mouse_mode (MouseObject, true);
	ed->mouse_add_new_tempo_event (timepos_t (TempoMap::use ()->sample_at (BBT_Argument (BBT_Time (3, 1, 0)))));
	ASSERT_TRUE (settle ());
	ASSERT_EQ (2u, TempoMap::use ()->n_tempos ());
	const samplepos_t second = tempo_marker (1)->position ().samples ();
	ed->set_mouse_mode (MouseGrid, true);
	session->history ().clear ();
	now = saved_session ();
	const samplepos_t bar2 = TempoMap::use ()->sample_at (BBT_Argument (BBT_Time (2, 1, 0)));
	p = at_sample (bar2);
	press (p);
	move_to (p, Duple (p.x - 15, p.y));
	release (Duple (p.x - 15, p.y));
	ASSERT_TRUE (settle ());
	ASSERT_EQ (1u, session->undo_depth ());
	EXPECT_EQ ("tempo mapping: mid-twist", session->next_undo ());
	EXPECT_EQ (second, TempoMap::use ()->tempos ().back ()->sample (sr));
	session->undo (1);
	ASSERT_TRUE (settle ());
	EXPECT_EQ ("", first_difference (now, saved_session ()));
	ed->set_mouse_mode (MouseObject, true);

	/* the end drag of a tempo marker records nothing */
	session->history ().clear ();
	now = saved_session ();
	program_fixture::iterate_for (100);
	p = on_marker (tempo_marker (1));
	/* the primary modifier alone changes the tempo */
	guint constraint = VelmorKeyboard::constraint_modifier ();
	if (constraint == Zedor2ezu::Keyboard::PrimaryModifier) {
		constraint |= Zedor2ezu::Keyboard::TertiaryModifier;
	}
	press (p, constraint);
	move_to (p, Duple (p.x + 20, p.y), constraint);
	release (Duple (p.x + 20, p.y), constraint);
	ASSERT_TRUE (settle ());
	EXPECT_EQ (0u, session->undo_depth ());
	EXPECT_EQ ("", first_difference (now, saved_session ()));
	ed->reset_zoom (480);
}

/* The dialogs' values as the edits store them: a tempo moved to bar 3
 * beat 2 lands on the nearest whole beat, and a speed of 0 is kept as
 * 0.01; a double click on a tempo marker opens its dialog and a click
 * changes nothing. */
TEST_F (EditorTempoTest, DialogValuesAsStored)
{
	Editor* ed = editor ();
	ed->mouse_add_new_tempo_event (timepos_t (bar));
	ASSERT_TRUE (settle ());
	struct Case {
		int32_t ticks;
		BBT_Time expected;
		bool changes;
	};
	const Case cases[] = {
		{ 1000, BBT_Time (3, 3, 0), true },
		{ 959, BBT_Time (3, 2, 0), true },
		/* already there: no step */
		{ 0, BBT_Time (3, 2, 0), false },
	};
	for (Case const& c : cases) {
		const int32_t ticks = c.ticks;
		ed->tempo_dialog_answer = [ticks] (TempoDialog& d) {
			d.set_bbt_time (BBT_Time (3, 2, ticks));
			return true;
		};
		session->history ().clear ();
		ed->edit_tempo_section (tempo_marker (1)->tempo ());
		ASSERT_TRUE (settle ());
		EXPECT_EQ (c.expected, TempoMap::use ()->bbt_at (tempo_marker (1)->tempo ().time ())) << ticks;
		EXPECT_EQ (c.changes ? 1u : 0u, session->undo_depth ()) << ticks;
		if (c.changes) {
			EXPECT_EQ ("edit tempo", session->next_undo ()) << ticks;
		}
	}
	/* a tempo typed as 0 is refused, not taken as another one */
	const double kept = npm (tempo_marker (1)->tempo ());
	session->history ().clear ();
	ed->tempo_dialog_answer = [] (TempoDialog& d) {
		d.tempo_field ().set_text ("0");
		EXPECT_FALSE (d.apply_sensitive ());
		return true;
	};
	ed->edit_tempo_section (tempo_marker (1)->tempo ());
	ASSERT_TRUE (settle ());
	EXPECT_NEAR (kept, npm (tempo_marker (1)->tempo ()), 1e-6);
	EXPECT_EQ (0u, session->undo_depth ());

	/* a click, then a double click on the marker */
	session->history ().clear ();
	int asked = 0;
	ed->tempo_dialog_answer = [&asked] (TempoDialog&) {
		++asked;
		return false;
	};
	program_fixture::iterate_for (50);
	const Duple p = on_marker (tempo_marker (0));
	press (p);
	release (p);
	ASSERT_TRUE (settle ());
	EXPECT_EQ (0, asked);
	press (p);
	press (p, 0, GDK_2BUTTON_PRESS);
	release (p);
	ASSERT_TRUE (settle ());
	EXPECT_EQ (1, asked);
	EXPECT_EQ (0u, session->undo_depth ());
	ed->tempo_dialog_answer = nullptr;
}

/* Material in beat time keeps its bar and beat when the tempo changes:
 * its view moves to the new audio time. */
TEST_F (EditorTempoTest, BeatTimeMaterialFollowsTheTempo)
{
	Editor* ed = editor ();
	RouteTimeAxisView* rtv = nullptr;
	for (TimeAxisView* tv : ed->get_track_views ()) {
		if ((rtv = dynamic_cast<RouteTimeAxisView*> (tv)) && rtv->view () && rtv->view ()->find_view (region)) {
			break;
		}
	}
	ASSERT_TRUE (rtv);
	/* a copy of the region at bar 3, counted in beats */
	ZELT::PropertyList plist;
	plist.add (VELMOR::Properties::start, timepos_t (AudioTime));
	plist.add (VELMOR::Properties::length, timecnt_t (Beats (2, 0), timepos_t (Beats (8, 0))));
	plist.add (VELMOR::Properties::name, std::string ("beats"));
	std::shared_ptr<VELMOR::Region> r = VELMOR::RegionFactory::create (region, plist, true);
	std::shared_ptr<VELMOR::Playlist> pl = rtv->track ()->playlist ();
	pl->add_region (r, timepos_t (Beats (8, 0)));
	ASSERT_EQ (BeatTime, r->position ().time_domain ());
	RegionView* rv = nullptr;
	ASSERT_TRUE (wait_for ([&] { return (rv = rtv->view ()->find_view (r)) != nullptr; }));
	ASSERT_TRUE (settle ());
	const double spp = (double) ed->samples_per_pixel ();
	EXPECT_NEAR (2 * bar / spp, rv->get_canvas_group ()->position ().x, 1.0);

	/* 60 from bar 2: bar 3 is now a bar of 120 and one of 60 away */
	ed->mouse_add_new_tempo_event (timepos_t (bar));
	ed->tempo_dialog_answer = [] (TempoDialog& d) {
		d.set_bpm (60);
		return true;
	};
	ed->edit_tempo_section (tempo_marker (1)->tempo ());
	ASSERT_TRUE (settle ());
	EXPECT_EQ (3 * bar, r->position ().samples ());
	EXPECT_NEAR (3 * bar / spp, rv->get_canvas_group ()->position ().x, 1.0);
	session->undo (1);
	ASSERT_TRUE (settle ());
	EXPECT_NEAR (2 * bar / spp, rv->get_canvas_group ()->position ().x, 1.0);
	pl->remove_region (r);
	ASSERT_TRUE (settle ());
}

/* The grid tool re-shapes the map under the material: a beat-time region,
 * beat-time gain automation and (with the marker-adjust switch on) a
 * beat-time marker stay where they sound and take new bars and beats; audio
 * time material does not move; map and re-timing are one undo step, and
 * undo puts every bar and beat back. */
TEST_F (EditorTempoTest, MappingHoldsBeatTimeMaterialWhereItSounds)
{
	Editor* ed = editor ();
	RouteTimeAxisView* rtv = nullptr;
	for (TimeAxisView* tv : ed->get_track_views ()) {
		if ((rtv = dynamic_cast<RouteTimeAxisView*> (tv)) && rtv->view () && rtv->view ()->find_view (region)) {
			break;
		}
	}
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::Playlist> pl = rtv->track ()->playlist ();
	ZELT::PropertyList plist;
	plist.add (VELMOR::Properties::start, timepos_t (AudioTime));
	plist.add (VELMOR::Properties::length, timecnt_t (Beats (2, 0), timepos_t (Beats (8, 0))));
	plist.add (VELMOR::Properties::name, std::string ("beats"));
	std::shared_ptr<VELMOR::Region> r = VELMOR::RegionFactory::create (region, plist, true);
	pl->add_region (r, timepos_t (Beats (8, 0)));
	ASSERT_EQ (BeatTime, r->position ().time_domain ());
	session->locations ()->add (new VELMOR::Location (*session, timepos_t (Beats (12, 0)), timepos_t (Beats (12, 0)), "on the beat", VELMOR::Location::IsMark));
	/* undo gives the locations new objects: find it by its name each time */
	auto the_mark = [] () -> VELMOR::Location* {
		for (VELMOR::Location* l : session->locations ()->list ()) {
			if (l->name () == "on the beat") {
				return l;
			}
		}
		return nullptr;
	};
	ASSERT_TRUE (the_mark ());
	std::shared_ptr<VELMOR::AutomationList> gain = rtv->route ()->gain_control ()->alist ();
	gain->set_time_domain (BeatTime);
	gain->add (timepos_t (Beats (4, 0)), 0.5, false, false);
	gain->add (timepos_t (Beats (20, 0)), 1.0, false, false);
	ASSERT_EQ (2u, gain->events ().size ());
	ASSERT_TRUE (settle ());

	ed->reset_zoom (500);
	ed->set_mouse_mode (MouseGrid, true);
	ASSERT_TRUE (settle ());
	auto gain_samples = [&gain] {
		std::vector<samplepos_t> v;
		for (Noktal::ControlEvent const* e : gain->events ()) {
			v.push_back (e->when.samples ());
		}
		return v;
	};
	auto gain_beats = [&gain] {
		std::vector<Beats> v;
		for (Noktal::ControlEvent const* e : gain->events ()) {
			v.push_back (e->when.beats ());
		}
		return v;
	};
	/* a position in beats is rounded to a tick: 25 samples at 120, less at 122 */
	const samplecnt_t tick = sr / 2 / Beats::PPQN + 1;

	struct Case {
		bool adjust_markers;
		bool marker_stays;
	};
	const Case cases[] = { { true, true }, { false, false } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.adjust_markers);
		session->history ().clear ();
		/* the toolbar's switch, as a user sets it */
		ed->marker_adjust_button ().set_active (c.adjust_markers);
		ASSERT_EQ (c.adjust_markers, ed->adjust_markers ());
		const std::string before = saved_session ();
		const samplepos_t audio_at = region->position ().samples ();
		const samplepos_t r_at = r->position ().samples ();
		const samplepos_t r_end = r->end_position ().samples ();
		const Beats r_beats = r->position ().beats ();
		const samplepos_t mark_at = the_mark ()->start ().samples ();
		const Beats mark_beats = the_mark ()->start ().beats ();
		const std::vector<samplepos_t> gain_at = gain_samples ();
		const std::vector<Beats> gain_was = gain_beats ();

		/* the end stretch from beat 2: 10 pixels left is 2 notes per minute faster */
		const Duple p = rtv->view ()->canvas_item ()->item_to_window (Duple (sr / 2 / 500.0, rtv->current_height () / 2.0));
		press (p);
		move_to (p, Duple (p.x - 10, p.y));
		release (Duple (p.x - 10, p.y));
		ASSERT_TRUE (settle ());
		ASSERT_NEAR (122.0, npm (TempoMap::use ()->tempo_at (timepos_t (AudioTime))), 1e-3);
		ASSERT_EQ (1u, session->undo_depth ());
		EXPECT_EQ ("tempo mapping: end-stretch", session->next_undo ());

		EXPECT_EQ (audio_at, region->position ().samples ());
		EXPECT_EQ (BeatTime, r->position ().time_domain ());
		EXPECT_NEAR (r_at, r->position ().samples (), tick);
		EXPECT_NEAR (r_end, r->end_position ().samples (), tick);
		/* the same place is later in the music at the faster tempo */
		EXPECT_GT (r->position ().beats (), r_beats);
		EXPECT_NEAR (r_beats.to_double () * 122.0 / 120.0, r->position ().beats ().to_double (), 0.01);
		for (size_t n = 0; n < gain_at.size (); ++n) {
			EXPECT_NEAR (gain_at[n], gain_samples ()[n], tick) << n;
			EXPECT_GT (gain_beats ()[n], gain_was[n]) << n;
		}
		ASSERT_TRUE (the_mark ());
		if (c.marker_stays) {
			EXPECT_NEAR (mark_at, the_mark ()->start ().samples (), tick);
			EXPECT_GT (the_mark ()->start ().beats (), mark_beats);
		} else {
			EXPECT_EQ (mark_beats, the_mark ()->start ().beats ());
			EXPECT_LT (the_mark ()->start ().samples (), mark_at);
		}
		/* the region's view stands where the region sounds */
		RegionView* rv = rtv->view ()->find_view (r);
		ASSERT_TRUE (rv);
		EXPECT_NEAR (r->position ().samples () / 500.0, rv->get_canvas_group ()->position ().x, 1.0);

		const std::string after = saved_session ();
		session->undo (1);
		ASSERT_TRUE (settle ());
		EXPECT_DOUBLE_EQ (120.0, npm (TempoMap::use ()->tempo_at (timepos_t (AudioTime))));
		EXPECT_EQ (r_beats, r->position ().beats ());
		EXPECT_EQ (r_at, r->position ().samples ());
		ASSERT_TRUE (the_mark ());
		EXPECT_EQ (mark_beats, the_mark ()->start ().beats ());
		EXPECT_EQ (gain_was, gain_beats ());
		EXPECT_EQ ("", first_difference (before, saved_session ()));
		session->redo (1);
		ASSERT_TRUE (settle ());
		EXPECT_EQ ("", first_difference (after, saved_session ()));
		session->undo (1);
		ASSERT_TRUE (settle ());
	}
	ed->set_adjust_markers (true);
	EXPECT_TRUE (ed->marker_adjust_button ().get_active ());
	/* the switch is offered only where markers have a musical place to keep */
	const Temporal::TimeDomain domain = session->config.get_default_time_domain ();
	for (Temporal::TimeDomain td : { BeatTime, AudioTime, BeatTime }) {
		session->config.set_default_time_domain (td);
		EXPECT_TRUE (wait_for ([&] { return ed->marker_adjust_button ().get_sensitive () == (td == BeatTime); })) << (int) td;
	}
	session->config.set_default_time_domain (domain);
	ed->set_mouse_mode (MouseObject, true);
	session->locations ()->remove (the_mark ());
	gain->clear ();
	gain->set_time_domain (AudioTime);
	pl->remove_region (r);
	session->history ().clear ();
	ed->reset_zoom (480);
	ASSERT_TRUE (settle ());
}

/* While a mapping drag runs, a marker it holds (markers adjusted, or a
 * locked one) stays where it sounds, as it will when the drag ends: it does
 * not follow the grid and jump back at the release. One it does not hold
 * follows the grid and stays there. Escape puts every marker back. */
TEST_F (EditorTempoTest, MarkersHeldByAMappingStayPutDuringTheDrag)
{
	Editor* ed = editor ();
	RouteTimeAxisView* rtv = nullptr;
	for (TimeAxisView* tv : ed->get_track_views ()) {
		if ((rtv = dynamic_cast<RouteTimeAxisView*> (tv)) && rtv->view () && rtv->view ()->find_view (region)) {
			break;
		}
	}
	ASSERT_TRUE (rtv);
	session->locations ()->add (new VELMOR::Location (*session, timepos_t (Beats (12, 0)), timepos_t (Beats (12, 0)), "held", VELMOR::Location::IsMark));
	/* undo gives the locations new objects: found by its name each time */
	auto the_mark = [] () -> VELMOR::Location* {
		for (VELMOR::Location* l : session->locations ()->list ()) {
			if (l->name () == "held") {
				return l;
			}
		}
		return nullptr;
	};
	ASSERT_TRUE (the_mark ());
	ASSERT_TRUE (wait_for ([&] { return ed->find_location_markers (the_mark ()) != nullptr; }));
	ed->reset_zoom (500);
	ed->set_mouse_mode (MouseGrid, true);
	ASSERT_TRUE (settle ());
	auto marker_x = [&, the_mark] () {
		LocationMarkers* lm = the_mark () ? ed->find_location_markers (the_mark ()) : nullptr;
		return lm ? lm->start->the_item ().item_to_window (Duple (0, 0)).x : -1.0;
	};
	const double px_per_tick = (sr / 2.0 / Beats::PPQN) / 500.0 + 0.5;

	struct Case {
		bool adjust_markers;
		bool locked;
		bool held;
		bool escape;
	} const cases[] = {
		{ true, false, true, false },
		{ false, true, true, false },
		{ false, false, false, false },
		{ true, false, true, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (testing::Message () << "adjust " << c.adjust_markers << " locked " << c.locked << " escape " << c.escape);
		session->history ().clear ();
		ed->marker_adjust_button ().set_active (c.adjust_markers);
		c.locked ? the_mark ()->lock () : the_mark ()->unlock ();
		ASSERT_TRUE (settle ());
		const double x0 = marker_x ();
		ASSERT_GT (x0, 0);
		const Beats beats0 = the_mark ()->start ().beats ();

		const Duple p = rtv->view ()->canvas_item ()->item_to_window (Duple (sr / 2 / 500.0, rtv->current_height () / 2.0));
		press (p);
		move_to (p, Duple (p.x - 10, p.y));
		ASSERT_TRUE (ed->drag_active ());
		ASSERT_TRUE (settle ());
		const double x_mid = marker_x ();
		/* 12 beats at 122 instead of 120: about 9 pixels earlier */
		const double followed = x0 - 12.0 * (sr / 2.0) * (1.0 - 120.0 / 122.0) / 500.0;
		if (c.held) {
			EXPECT_NEAR (x0, x_mid, 1.0) << "held where it sounds";
		} else {
			EXPECT_NEAR (followed, x_mid, 1.0) << "follows the grid";
		}
		if (c.escape) {
			escape ();
		}
		release (Duple (p.x - 10, p.y));
		ASSERT_TRUE (settle ());
		if (c.escape) {
			EXPECT_EQ (0u, session->undo_depth ());
			EXPECT_EQ (beats0, the_mark ()->start ().beats ());
			EXPECT_NEAR (x0, marker_x (), 0.5) << "back where it was";
			continue;
		}
		ASSERT_EQ (1u, session->undo_depth ());
		EXPECT_NEAR (x_mid, marker_x (), px_per_tick) << "no jump at the release";
		if (c.held) {
			EXPECT_GT (the_mark ()->start ().beats (), beats0);
		} else {
			EXPECT_EQ (beats0, the_mark ()->start ().beats ());
		}
		EXPECT_EQ (c.locked, the_mark ()->locked ());
		session->undo (1);
		ASSERT_TRUE (settle ());
		EXPECT_EQ (beats0, the_mark ()->start ().beats ());
	}
	the_mark ()->unlock ();
	ed->set_adjust_markers (true);
	ed->set_mouse_mode (MouseObject, true);
	session->locations ()->remove (the_mark ());
	session->history ().clear ();
	ed->reset_zoom (480);
	ASSERT_TRUE (settle ());
}

/* The notes of a beat-time MIDI region keep sounding where they did across
 * a tempo mapping, in the mapping's one undo step. */
TEST_F (EditorTempoTest, MappingHoldsTheNotesOfAMidiRegion)
{
	Editor* ed = editor ();
	VELMOR::MidiTrackList mt = session->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), true,
	                                                    std::shared_ptr<VELMOR::PluginInfo> (), nullptr, nullptr, 1, "Keys", VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (1u, mt.size ());
	std::shared_ptr<VELMOR::MidiSource> src = session->create_midi_source_for_session ("keys");
	std::shared_ptr<VELMOR::MidiModel> m (new VELMOR::MidiModel ());
	src->set_model (m);
	{
		auto lm = m->write_lock ();
		m->add_note_unlocked (VELMOR::MidiModel::NotePtr (new Noktal::Note<Beats> (0, Beats (0, 0), Beats (1, 0), 60, 100)));
		m->add_note_unlocked (VELMOR::MidiModel::NotePtr (new Noktal::Note<Beats> (0, Beats (2, 0), Beats (1, 0), 64, 100)));
	}
	ZELT::PropertyList plist;
	plist.add (VELMOR::Properties::name, std::string ("keys"));
	plist.add (VELMOR::Properties::start, timepos_t (Beats ()));
	plist.add (VELMOR::Properties::length, timecnt_t (Beats (4, 0), timepos_t (Beats (8, 0))));
	std::shared_ptr<VELMOR::Region> r = VELMOR::RegionFactory::create (std::static_pointer_cast<VELMOR::Source> (src), plist, true);
	mt.front ()->playlist ()->add_region (r, timepos_t (Beats (8, 0)));
	ASSERT_TRUE (settle ());
	/* where each note sounds: the region's start plus its offset */
	auto sounding = [&r, &m] () {
		std::vector<samplepos_t> v;
		auto lm = m->read_lock ();
		for (VELMOR::MidiModel::NotePtr const& n : m->notes ()) {
			const Beats abs = r->position ().beats () + (n->time () - r->start ().beats ());
			v.push_back (TempoMap::use ()->sample_at (abs));
			v.push_back (TempoMap::use ()->sample_at (abs + n->length ()));
		}
		return v;
	};
	auto times = [&m] () {
		std::vector<Beats> v;
		auto lm = m->read_lock ();
		for (VELMOR::MidiModel::NotePtr const& n : m->notes ()) {
			v.push_back (n->time ());
		}
		return v;
	};
	const std::vector<samplepos_t> before = sounding ();
	const std::vector<Beats> was = times ();
	ASSERT_EQ (4u, before.size ());

	RouteTimeAxisView* rtv = nullptr;
	for (TimeAxisView* tv : ed->get_track_views ()) {
		if ((rtv = dynamic_cast<RouteTimeAxisView*> (tv)) && rtv->view () && rtv->view ()->find_view (region)) {
			break;
		}
	}
	ASSERT_TRUE (rtv);
	ed->reset_zoom (500);
	ed->set_mouse_mode (MouseGrid, true);
	ASSERT_TRUE (settle ());
	session->history ().clear ();
	const Duple p = rtv->view ()->canvas_item ()->item_to_window (Duple (sr / 2 / 500.0, rtv->current_height () / 2.0));
	press (p);
	move_to (p, Duple (p.x - 10, p.y));
	release (Duple (p.x - 10, p.y));
	ASSERT_TRUE (settle ());
	ASSERT_NEAR (122.0, npm (TempoMap::use ()->tempo_at (timepos_t (AudioTime))), 1e-3);
	ASSERT_EQ (1u, session->undo_depth ());
	const samplecnt_t tick = sr / 2 / Beats::PPQN + 1;
	const std::vector<samplepos_t> after = sounding ();
	ASSERT_EQ (before.size (), after.size ());
	for (size_t n = 0; n < before.size (); ++n) {
		/* within a tick of the region's start and of the note's own position */
		EXPECT_NEAR (before[n], after[n], 2 * tick) << n;
	}
	EXPECT_NE (was, times ());
	session->undo (1);
	ASSERT_TRUE (settle ());
	EXPECT_EQ (was, times ());
	EXPECT_EQ (before, sounding ());
	ed->set_mouse_mode (MouseObject, true);
	ed->reset_zoom (480);
}

/* Last: the session closed and opened again shows the rows it was saved
 * with and the tempo map's markers. */
TEST_F (EditorTempoTest, ZReloadedSessionKeepsItsRulersAndTempos)
{
	Editor* ed = editor ();
	ed->mouse_add_new_tempo_event (timepos_t (3 * bar));
	ASSERT_TRUE (settle ());
	const bool wanted[Editor::RulerVideo] = { false, false, true, true, true, false, true, false, false };
	for (int r = 0; r < Editor::RulerVideo; ++r) {
		ed->ruler_action ((Editor::RulerRow) r)->set_active (wanted[r]);
	}
	ASSERT_TRUE (settle ());
	ASSERT_EQ (0, session->save_state (""));
	const std::string path = session->path ();
	region.reset ();
	app->unload_session (false, true);
	program_fixture::iterate_for (200);
	/* another view meanwhile: the saved one must win */
	for (int r = 0; r < Editor::RulerVideo; ++r) {
		ed->ruler_action ((Editor::RulerRow) r)->set_active (!wanted[r]);
	}
	session = new VELMOR::Session (*VELMOR::AudioEngine::instance (), path, "sess");
	app->set_session (session);
	ASSERT_TRUE (wait_for ([] { return editor ()->session () == session; }));
	ASSERT_TRUE (settle ());
	for (int r = 0; r < Editor::RulerVideo; ++r) {
		EXPECT_EQ (wanted[r], ed->ruler_visible ((Editor::RulerRow) r)) << r;
	}
	ASSERT_EQ (2u, ed->tempo_marks ().size ());
	EXPECT_EQ (3 * bar, tempo_marker (1)->position ().samples ());
}

/* The label column and the canvas agree: each shown row's label box sits
 * at its row's y, and the first track header starts where the tracks do. */
TEST_F (EditorTempoTest, LabelsLineUpWithTheirRows)
{
	Editor* ed = editor ();
	for (int r = 0; r < Editor::RulerVideo; ++r) {
		ed->ruler_action ((Editor::RulerRow) r)->set_active (r != Editor::RulerSamples && r != Editor::RulerArrangement);
	}
	ASSERT_TRUE (settle ());
	program_fixture::iterate_for (200);
	Gtk::Widget* first = ed->ruler_label_box (Editor::RulerMinsec);
	ASSERT_TRUE (first->is_visible ());
	const int top = first->get_allocation ().get_y ();
	for (int r = 0; r < Editor::RulerVideo; ++r) {
		Gtk::Widget* box = ed->ruler_label_box ((Editor::RulerRow) r);
		if (ed->ruler_row_y ((Editor::RulerRow) r) < 0) {
			continue;
		}
		EXPECT_EQ ((int) ed->ruler_row_y ((Editor::RulerRow) r), box->get_allocation ().get_y () - top) << r;
	}
	/* the column of labels is exactly as high as the rulers */
	int bottom = 0;
	for (int r = 0; r < Editor::RulerVideo; ++r) {
		Gtk::Widget* box = ed->ruler_label_box ((Editor::RulerRow) r);
		if (box->is_visible ()) {
			bottom = std::max (bottom, box->get_allocation ().get_y () + box->get_allocation ().get_height () - top);
		}
	}
	EXPECT_EQ ((int) ed->ruler_height (), bottom);
}

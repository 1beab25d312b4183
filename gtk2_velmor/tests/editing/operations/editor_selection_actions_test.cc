/* The editor's selection and range actions, run through the action table
 * on a small session: what each selects, the loop, punch and session
 * ranges and regions each one leaves, its single undo step and undo and
 * redo bringing back the state before and after. */

#include <algorithm>
#include <functional>
#include <tuple>

#include <glibmm/miscutils.h>
#include <gtkmm/dialog.h>
#include <gtkmm/spinbutton.h>

#include <gtest/gtest.h>

#include "velmor/config/rc_configuration.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/region_solo_selection.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "zedor2ezu/actions.h"

#include "app/ui/velmor_ui.h"
#include "editing/editor/editor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/markers/location_markers.h"
#include "editing/rows/stream_view.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"

using namespace Editing;
using namespace Temporal;

namespace {

/* position, length and fade lengths of each region, in time order */
typedef std::tuple<samplepos_t, samplecnt_t, samplecnt_t, samplecnt_t> RegionState;

/* a location's start and end, or (-1, -1) when there is none */
typedef std::pair<samplepos_t, samplepos_t> Span;

Span
span_of (VELMOR::Location* l)
{
	return l ? Span (l->start ().samples (), l->end ().samples ()) : Span (-1, -1);
}

/* every range the actions can touch, with the regions */
struct World {
	std::vector<RegionState> regions;
	Span loop, punch, session_range;
	bool operator== (World const& o) const
	{
		return regions == o.regions && loop == o.loop && punch == o.punch && session_range == o.session_range;
	}
};

std::ostream&
operator<< (std::ostream& os, World const& w)
{
	for (RegionState const& r : w.regions) {
		os << "[" << std::get<0> (r) << "+" << std::get<1> (r) << " in " << std::get<2> (r) << " out " << std::get<3> (r) << "] ";
	}
	return os << "loop " << w.loop.first << "-" << w.loop.second << " punch " << w.punch.first << "-" << w.punch.second << " session "
	          << w.session_range.first << "-" << w.session_range.second;
}

class EditorSelectionActionsTest : public editor_test::TrackRowTest
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-selacts", "praxel-selacts-test", tmpdir, app, session));
		ASSERT_TRUE (editor_test::import_stereo_track (tmpdir, "Sel", session->sample_rate ()));
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	/* A: 1 s at 1 s, B: 1 s at 3 s; no loop or punch range, object tool,
	 * edit point at the playhead, the playhead at 0 */
	void SetUp () override
	{
		VELMOR::Config->set_edit_mode (VELMOR::Slide);
		ASSERT_NO_FATAL_FAILURE (take_row ("Sel"));
		editor ()->set_mouse_mode (MouseObject, true);
		editor ()->set_edit_point_preference (EditAtPlayhead);
		session->config.set_punch_in (false);
		session->config.set_punch_out (false);
		VELMOR::Locations* locs = session->locations ();
		if (VELMOR::Location* l = locs->auto_loop_location ()) {
			locs->remove (l);
		}
		if (VELMOR::Location* l = locs->auto_punch_location ()) {
			locs->remove (l);
		}
		pl->clear ();
		a = cut (sr, sr);
		b = cut (3 * sr, sr);
		ASSERT_TRUE (shows_views (2));
		locate (0);
	}

	std::shared_ptr<VELMOR::Region> cut (samplepos_t at, samplecnt_t len)
	{
		std::shared_ptr<VELMOR::Region> r = editor_test::add_cut (pl, material, 0, len, at);
		std::dynamic_pointer_cast<VELMOR::AudioRegion> (r)->set_fade_in_length (64);
		std::dynamic_pointer_cast<VELMOR::AudioRegion> (r)->set_fade_out_length (64);
		return r;
	}

	void locate (samplepos_t s)
	{
		session->request_locate (s, false, VELMOR::MustStop, VELMOR::TRS_UI);
		ASSERT_TRUE (program_fixture::wait_for ([s] { return session->audible_sample () == s; }, 5000));
	}

	void select_row ()
	{
		editor ()->get_selection ().set (rtv);
		ASSERT_TRUE (program_fixture::wait_for ([this] { return editor ()->get_selection ().selected (rtv); }, 5000));
	}

	/* the selected regions as "A", "B" or "?" (any other), in time order */
	std::string selected () const
	{
		std::vector<std::pair<samplepos_t, char>> v;
		for (RegionView* rv : editor ()->get_selection ().regions) {
			v.emplace_back (rv->region ()->position_sample (), rv->region () == a ? 'A' : rv->region () == b ? 'B' : '?');
		}
		std::sort (v.begin (), v.end ());
		std::string s;
		for (auto const& p : v) {
			s += p.second;
		}
		return s;
	}

	Span time_selection () const
	{
		Selection const& sel = editor ()->get_selection ();
		return sel.time.empty () ? Span (-1, -1) : Span (sel.time.start_sample (), sel.time.end_sample ());
	}

	World world () const
	{
		World w;
		for (std::shared_ptr<VELMOR::Region> const& r : pl->region_list ()) {
			std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (r);
			w.regions.emplace_back (r->position_sample (), r->length_samples (), ar->fade_in_length (), ar->fade_out_length ());
		}
		std::sort (w.regions.begin (), w.regions.end ());
		VELMOR::Locations* locs = session->locations ();
		w.loop = span_of (locs->auto_loop_location ());
		w.punch = span_of (locs->auto_punch_location ());
		w.session_range = span_of (locs->session_range_location ());
		return w;
	}
};

} // namespace

TEST_F (EditorSelectionActionsTest, SelectionActionsSelectWhatTheirRangeHolds)
{
	typedef std::function<void (EditorSelectionActionsTest&)> Setup;
	auto loop = [] (double s, double e) {
		return [s, e] (EditorSelectionActionsTest& t) { editor ()->set_loop_range (timepos_t (samplepos_t (s * t.sr)), timepos_t (samplepos_t (e * t.sr)), "loop"); };
	};
	auto punch = [] (samplecnt_t s, samplecnt_t e) {
		return [s, e] (EditorSelectionActionsTest& t) { editor ()->set_punch_range (timepos_t (s), timepos_t (e), "punch"); };
	};
	auto range = [] (double s, double e, MouseMode m) {
		return [s, e, m] (EditorSelectionActionsTest& t) {
			editor ()->set_mouse_mode (m, true);
			editor ()->get_selection ().set (timepos_t (samplepos_t (s * t.sr)), timepos_t (samplepos_t (e * t.sr)));
		};
	};
	auto sel_b = [] (EditorSelectionActionsTest& t) { t.select ({ t.b }); };
	struct Case {
		const char* action;
		Setup setup;
		std::string regions; /* selected afterwards */
		double t0, t1;       /* time selection afterwards, seconds; -1: none */
		bool step;           /* a selection step is recorded */
		samplecnt_t end_less = 0; /* the time selection ends this much before t1 */
		bool range_tool = false;  /* the range tool is on afterwards, the row selected */
	};
	const Case cases[] = {
		{ "select-all-in-loop-range", loop (0.5, 2.5), "A", -1, -1, true },
		{ "select-all-in-loop-range", loop (0.5, 3.5), "AB", -1, -1, true },
		/* no loop range: what was selected stays */
		{ "select-all-in-loop-range", sel_b, "B", -1, -1, false },
		{ "select-all-in-punch-range", [punch] (EditorSelectionActionsTest& t) { punch (2 * t.sr, 5 * t.sr) (t); }, "B", -1, -1, true },
		/* a punch range of one sample holds nothing; two samples touch A's start */
		{ "select-all-in-punch-range", [punch, sel_b] (EditorSelectionActionsTest& t) { sel_b (t); punch (t.sr, t.sr + 1) (t); }, "B", -1, -1, false },
		{ "select-all-in-punch-range", [punch] (EditorSelectionActionsTest& t) { punch (t.sr - 1, t.sr + 1) (t); }, "A", -1, -1, true },
		{ "select-all-between-cursors", range (1.5, 3.5, MouseRange), "AB", -1, -1, true },
		/* nothing inside: the time selection stays */
		{ "select-all-within-cursors", range (1.5, 3.5, MouseRange), "", 1.5, 3.5, true },
		{ "select-all-within-cursors", range (0.5, 3.5, MouseRange), "A", -1, -1, true },
		/* with the object tool (no smart mode) the edit range is not there */
		{ "select-all-between-cursors", range (0.5, 3.5, MouseObject), "", 0.5, 3.5, false },
		{ "alternate-select-all-after-edit-cursor", [] (EditorSelectionActionsTest& t) { t.locate (2 * t.sr); }, "B", -1, -1, true },
		{ "alternate-select-all-before-edit-cursor", [] (EditorSelectionActionsTest& t) { t.locate (2 * t.sr); }, "A", -1, -1, true },
		/* up to the end of the last region, its last sample included */
		{ "select-from-regions", [] (EditorSelectionActionsTest& t) { t.select ({ t.a, t.b }); }, "", 1, 4, false, 0, true },
		{ "select-loop-range", loop (0.5, 2.5), "", 0.5, 2.5, true, 0, true },
		{ "select-loop-range", sel_b, "B", -1, -1, false },
		{ "select-punch-range", [punch] (EditorSelectionActionsTest& t) { punch (t.sr / 2, 2 * t.sr) (t); }, "", 0.5, 2, true, 0, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::string (c.action) + " -> " + c.regions);
		SetUp ();
		c.setup (*this);
		const size_t history = editor ()->selection_history_size ();
		const uint32_t depth = session->undo_depth ();
		ASSERT_TRUE (ActionManager::do_action ("Editor", c.action));
		EXPECT_EQ (c.regions, selected ());
		const Span want = c.t0 < 0 ? Span (-1, -1) : Span (samplepos_t (c.t0 * sr), samplepos_t (c.t1 * sr) - c.end_less);
		EXPECT_EQ (want, time_selection ());
		if (c.step) {
			EXPECT_EQ (history + 1, editor ()->selection_history_size ());
		}
		if (c.range_tool) {
			EXPECT_EQ (MouseRange, editor ()->current_mouse_mode ());
			EXPECT_TRUE (program_fixture::wait_for ([this] { return editor ()->get_selection ().selected (rtv); }, 5000));
		}
		/* selecting never touches the session's history */
		EXPECT_EQ (depth, session->undo_depth ());
	}
	editor ()->set_mouse_mode (MouseObject, true);
}

/* "Select Range Between Playhead and Edit Point": the span from the
 * playhead to the edit point (here a selected marker), in either order,
 * replaces the time selection and the range tool takes over; with both at
 * one place the old range just goes. One selection step each time. */
TEST_F (EditorSelectionActionsTest, RangeBetweenThePlayheadAndTheEditPoint)
{
	VELMOR::Location* mark = new VELMOR::Location (*session, timepos_t (3 * sr), timepos_t (3 * sr), "edit here", VELMOR::Location::IsMark);
	session->locations ()->add (mark);
	LocationMarkers* lam = nullptr;
	ASSERT_TRUE (program_fixture::wait_for ([&] { return (lam = editor ()->find_location_markers (mark)) != nullptr; }, 5000));
	const struct {
		const char* what;
		double playhead, mark_at;
		bool had_range; /* 0.5-3.5 s selected with the range tool before */
		double t0, t1;  /* time selection afterwards, seconds; -1: none */
		bool step;
		MouseMode mode; /* afterwards */
	} cases[] = {
		{ "playhead before the mark", 1, 3, false, 1, 3, true, MouseRange },
		{ "playhead after the mark", 4, 3, false, 3, 4, true, MouseRange },
		{ "an older range is replaced", 1, 2, true, 1, 2, true, MouseRange },
		{ "the mark at the playhead clears the range", 3, 3, true, -1, -1, true, MouseRange },
		{ "nothing to clear and nothing between", 3, 3, false, -1, -1, false, MouseObject },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		SetUp ();
		mark->set (timepos_t (samplepos_t (c.mark_at * sr)), timepos_t (samplepos_t (c.mark_at * sr)));
		editor ()->set_edit_point_preference (EditAtSelectedMarker);
		editor ()->get_selection ().set (lam->start);
		locate (samplepos_t (c.playhead * sr));
		if (c.had_range) {
			editor ()->set_mouse_mode (MouseRange, true);
			editor ()->get_selection ().set (timepos_t (sr / 2), timepos_t (sr * 7 / 2));
		}
		ASSERT_FALSE (editor ()->get_selection ().markers.empty ());
		const size_t history = editor ()->selection_history_size ();
		ASSERT_TRUE (ActionManager::do_action ("Editor", "select-range-between-cursors"));
		const Span want = c.t0 < 0 ? Span (-1, -1) : Span (samplepos_t (c.t0 * sr), samplepos_t (c.t1 * sr));
		EXPECT_EQ (want, time_selection ());
		EXPECT_EQ (c.t0 < 0 ? 0u : 1u, editor ()->get_selection ().time.size ());
		EXPECT_EQ (c.step ? history + 1 : history, editor ()->selection_history_size ());
		EXPECT_EQ (c.mode, editor ()->current_mouse_mode ());
	}
	editor ()->set_mouse_mode (MouseObject, true);
	editor ()->set_edit_point_preference (EditAtPlayhead);
	session->locations ()->remove (mark);
}

/* Deselecting everything is a selection step that selection undo takes
 * back; a range selected by span replaces every other range, adds the
 * clicked row and tells of the new range once. */
TEST_F (EditorSelectionActionsTest, DeselectAllAndSelectRangeAreSelectionSteps)
{
	Editor* ed = editor ();
	ed->begin_reversible_selection_op ("select A");
	select ({ a });
	ed->commit_reversible_selection_op ();
	ASSERT_EQ ("A", selected ());
	size_t history = ed->selection_history_size ();
	ASSERT_TRUE (ActionManager::do_action ("Common", "deselect-all"));
	EXPECT_EQ ("", selected ());
	EXPECT_EQ (history + 1, ed->selection_history_size ());
	ed->undo_selection_op ();
	EXPECT_EQ ("A", selected ());

	SetUp ();
	/* (a fresh history: the undone step above would go with the next one) */
	ed->begin_selection_op_history ();
	ed->get_selection ().set (timepos_t (sr / 2), timepos_t (sr));
	ed->get_selection ().add (timepos_t (4 * sr), timepos_t (5 * sr));
	ASSERT_EQ (2u, ed->get_selection ().time.size ());
	ed->set_clicked_axisview (rtv);
	int told = 0;
	sigc::connection c = ed->get_selection ().TimeChanged.connect ([&told] { ++told; });
	history = ed->selection_history_size ();
	ed->select_range (timepos_t (2 * sr), timepos_t (3 * sr));
	c.disconnect ();
	EXPECT_EQ (1, told);
	EXPECT_EQ (1u, ed->get_selection ().time.size ());
	EXPECT_EQ (Span (2 * sr, 3 * sr), time_selection ());
	EXPECT_EQ (history + 1, ed->selection_history_size ());
	EXPECT_TRUE (program_fixture::wait_for ([this] { return editor ()->get_selection ().selected (rtv); }, 5000));
	ed->set_clicked_axisview (nullptr);
}

/* A region is marked selected for solo exactly while its view is selected,
 * however the selection changes (set, added, toggled, by the actions, and
 * cleared), and not after its view has gone. */
TEST_F (EditorSelectionActionsTest, SelectedRegionsAreMarkedSelectedForSolo)
{
	Selection& sel = editor ()->get_selection ();
	auto marked = [this] () {
		std::string s;
		for (std::shared_ptr<VELMOR::Region> const& r : { a, b }) {
			s += VELMOR::selected_for_solo (*r) ? (r == a ? "A" : "B") : "";
		}
		return s;
	};
	typedef std::function<void (EditorSelectionActionsTest&)> Step;
	struct Case {
		char const* what;
		Step step;
		char const* marked;
	} const cases[] = {
		{ "A set", [] (EditorSelectionActionsTest& t) { t.select ({ t.a }); }, "A" },
		{ "B set in its place", [] (EditorSelectionActionsTest& t) { t.select ({ t.b }); }, "B" },
		{ "A added", [] (EditorSelectionActionsTest& t) { editor ()->get_selection ().add (t.view_of (t.a)); }, "AB" },
		{ "B toggled off", [] (EditorSelectionActionsTest& t) { editor ()->get_selection ().toggle (t.view_of (t.b)); }, "A" },
		{ "cleared", [] (EditorSelectionActionsTest&) { editor ()->get_selection ().clear_regions (); }, "" },
		{ "all selected", [] (EditorSelectionActionsTest&) { ActionManager::do_action ("Editor", "select-all-objects"); }, "AB" },
		{ "none selected", [] (EditorSelectionActionsTest&) { ActionManager::do_action ("Common", "deselect-all"); }, "" },
	};
	ASSERT_EQ (marked (), "");
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		c.step (*this);
		EXPECT_EQ (marked (), c.marked);
		EXPECT_EQ (selected (), c.marked) << "the marks follow the selection";
	}
	/* a selected region whose view goes is no longer marked */
	select ({ a, b });
	ASSERT_EQ (marked (), "AB");
	pl->remove_region (a);
	ASSERT_TRUE (shows_views (1));
	EXPECT_EQ (marked (), "B");
	sel.clear_regions ();
	EXPECT_EQ (marked (), "");
}

TEST_F (EditorSelectionActionsTest, SelectTopmostSelectsTheFirstShownRow)
{
	editor ()->vertical_adjustment.set_value (0);
	ASSERT_TRUE (ActionManager::do_action ("Editor", "select-topmost"));
	/* the track selection comes back from the session's selection */
	ASSERT_TRUE (program_fixture::wait_for ([] { return !editor ()->get_selection ().tracks.empty (); }, 5000));
	ASSERT_EQ (1u, editor ()->get_selection ().tracks.size ());
	EXPECT_EQ (editor ()->get_track_views ().front (), editor ()->get_selection ().tracks.front ());
}

TEST_F (EditorSelectionActionsTest, RangeActionsAreOneUndoStepRestoredExactly)
{
	typedef std::function<void (EditorSelectionActionsTest&)> Setup;
	typedef std::function<void (World&, samplecnt_t)> Expect;
	auto time_on_row = [] (double s, double e) {
		return [s, e] (EditorSelectionActionsTest& t) {
			t.select_row ();
			editor ()->get_selection ().set (timepos_t (samplepos_t (s * t.sr)), timepos_t (samplepos_t (e * t.sr)));
		};
	};
	/* A and B each cut at 1.5 s and 3.5 s */
	auto cut = [] (World& w, samplecnt_t sr) {
		w.regions = { RegionState (sr, sr / 2, 64, 64), RegionState (sr * 3 / 2, sr / 2, 64, 64), RegionState (3 * sr, sr / 2, 64, 64),
			          RegionState (sr * 7 / 2, sr / 2, 64, 64) };
	};
	struct Case {
		const char* action;
		const char* step;
		Setup setup;
		Expect expect; /* applied to the state before */
	};
	const Case cases[] = {
		{ "set-loop-from-edit-range", "set loop range from selection", time_on_row (1, 2),
		  [] (World& w, samplecnt_t sr) { w.loop = Span (sr, 2 * sr); } },
		{ "set-punch-from-edit-range", "set punch range from selection", time_on_row (1, 2),
		  [] (World& w, samplecnt_t sr) { w.punch = Span (sr, 2 * sr); } },
		{ "set-session-from-edit-range", "set session start/end from selection",
		  [time_on_row] (EditorSelectionActionsTest& t) {
			  session->set_session_extents (timepos_t (0), timepos_t (10 * t.sr));
			  time_on_row (0.5, 4.5) (t);
		  },
		  [] (World& w, samplecnt_t sr) { w.session_range = Span (sr / 2, sr * 9 / 2); } },
		{ "editor-separate", "separate", time_on_row (1.5, 3.5), cut },
		{ "separate-from-loop", "separate",
		  [] (EditorSelectionActionsTest& t) {
			  t.select_row ();
			  editor ()->set_loop_range (timepos_t (t.sr * 3 / 2), timepos_t (t.sr * 7 / 2), "loop");
		  },
		  cut },
		{ "separate-from-punch", "separate",
		  [] (EditorSelectionActionsTest& t) {
			  t.select_row ();
			  editor ()->set_punch_range (timepos_t (t.sr * 3 / 2), timepos_t (t.sr * 7 / 2), "punch");
		  },
		  cut },
		/* A lies wholly inside and keeps its fades; B fades in to the range's end */
		{ "editor-fade-range", "fade range", time_on_row (0.5, 3.5),
		  [] (World& w, samplecnt_t sr) {
			  w.regions = { RegionState (sr, sr, 64, 64), RegionState (3 * sr, sr, sr / 2, 64) };
		  } },
		{ "editor-fade-range", "fade range", time_on_row (1.5, 3.5),
		  [] (World& w, samplecnt_t sr) {
			  w.regions = { RegionState (sr, sr, 64, sr / 2), RegionState (3 * sr, sr, sr / 2, 64) };
		  } },
		{ "multi-duplicate", "duplicate region",
		  [] (EditorSelectionActionsTest& t) {
			  t.select ({ t.a });
			  editor ()->dialog_answer = [] (Gtk::Dialog& d) {
				  std::function<Gtk::SpinButton*(Gtk::Widget&)> find = [&find] (Gtk::Widget& w) -> Gtk::SpinButton* {
					  if (Gtk::SpinButton* s = dynamic_cast<Gtk::SpinButton*> (&w)) {
						  return s;
					  }
					  if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
						  for (Gtk::Widget* k : c->get_children ()) {
							  if (Gtk::SpinButton* s = find (*k)) {
								  return s;
							  }
						  }
					  }
					  return nullptr;
				  };
				  Gtk::SpinButton* spin = find (d);
				  EXPECT_TRUE (spin);
				  if (spin) {
					  spin->set_text ("2");
				  }
				  return int (Gtk::RESPONSE_ACCEPT);
			  };
		  },
		  [] (World& w, samplecnt_t sr) { w.regions = { RegionState (sr, sr, 64, 64), RegionState (2 * sr, sr, 64, 64), RegionState (3 * sr, sr, 64, 64), RegionState (3 * sr, sr, 64, 64) }; } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.action);
		SetUp ();
		c.setup (*this);
		const World before = world ();
		World want = before;
		c.expect (want, sr);
		const uint32_t depth = session->undo_depth ();
		ASSERT_TRUE (ActionManager::do_action ("Editor", c.action));
		editor ()->dialog_answer = nullptr;
		ASSERT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ (c.step, session->next_undo ());
		const World after = world ();
		EXPECT_EQ (want, after);
		session->undo (1);
		EXPECT_EQ (before, world ());
		session->redo (1);
		EXPECT_EQ (after, world ());
	}
}

TEST_F (EditorSelectionActionsTest, RangeActionsWithoutTheirRangeRecordNothing)
{
	struct Case {
		const char* action;
		std::function<void (EditorSelectionActionsTest&)> setup;
	};
	const Case cases[] = {
		{ "editor-separate", [] (EditorSelectionActionsTest& t) { t.select_row (); } },
		{ "separate-from-loop", [] (EditorSelectionActionsTest& t) { t.select_row (); } },
		{ "separate-from-punch", [] (EditorSelectionActionsTest& t) { t.select_row (); } },
		{ "set-loop-from-edit-range", [] (EditorSelectionActionsTest&) {} },
		{ "set-punch-from-edit-range", [] (EditorSelectionActionsTest&) {} },
		{ "set-session-from-edit-range", [] (EditorSelectionActionsTest&) {} },
		/* a range that cuts no region, and a fade with no track selected */
		{ "editor-separate",
		  [] (EditorSelectionActionsTest& t) {
			  t.select_row ();
			  editor ()->get_selection ().set (timepos_t (5 * t.sr), timepos_t (6 * t.sr));
		  } },
		{ "editor-fade-range", [] (EditorSelectionActionsTest& t) { editor ()->get_selection ().set (timepos_t (t.sr / 2), timepos_t (3 * t.sr)); } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.action);
		SetUp ();
		c.setup (*this);
		const World before = world ();
		const uint32_t depth = session->undo_depth ();
		ASSERT_TRUE (ActionManager::do_action ("Editor", c.action));
		EXPECT_EQ (depth, session->undo_depth ());
		EXPECT_EQ (before, world ());
	}
}

TEST_F (EditorSelectionActionsTest, AutoPunchStepsThroughInInOutAndOff)
{
	VELMOR::SessionConfiguration& cfg = session->config;
	session->set_session_extents (timepos_t (0), timepos_t (10 * sr));
	const samplepos_t end = session->current_end_sample ();
	ASSERT_EQ (10 * sr, end);
	struct Step {
		samplepos_t playhead;
		const char* undo; /* the step recorded, or "" for none */
		bool in, out;
		Span punch;
	};
	const Step steps[] = {
		{ 2 * sr, "Auto Punch In", true, false, Span (2 * sr, end) },
		/* before the punch start: a new start, punch-out stays off */
		{ sr, "Auto Punch In/Out", true, false, Span (sr, end) },
		{ 3 * sr, "Auto Punch In/Out", true, true, Span (sr, 3 * sr) },
		/* both on: both off and the range goes */
		{ 3 * sr, "", false, false, Span (-1, -1) },
	};
	for (Step const& s : steps) {
		SCOPED_TRACE (std::to_string (s.playhead) + " " + s.undo);
		locate (s.playhead);
		const uint32_t depth = session->undo_depth ();
		ASSERT_TRUE (ActionManager::do_action ("Editor", "set-auto-punch-range"));
		if (*s.undo) {
			ASSERT_EQ (depth + 1, session->undo_depth ());
			EXPECT_EQ (s.undo, session->next_undo ());
		}
		EXPECT_EQ (s.in, cfg.get_punch_in ());
		EXPECT_EQ (s.out, cfg.get_punch_out ());
		EXPECT_EQ (s.punch, span_of (session->locations ()->auto_punch_location ()));
	}
	/* punch-in on with no range: punch-in goes off, nothing else */
	cfg.set_punch_in (true);
	const uint32_t depth = session->undo_depth ();
	ASSERT_TRUE (ActionManager::do_action ("Editor", "set-auto-punch-range"));
	EXPECT_FALSE (cfg.get_punch_in ());
	EXPECT_EQ (Span (-1, -1), span_of (session->locations ()->auto_punch_location ()));
	EXPECT_EQ (depth, session->undo_depth ());
}

TEST_F (EditorSelectionActionsTest, RangeLoudnessFollowsTheTimeSelection)
{
	Glib::RefPtr<Gtk::Action> act = ActionManager::get_action ("Editor", "editor-analyze-loudness", false);
	ASSERT_TRUE (act);
	editor ()->get_selection ().set (timepos_t (sr), timepos_t (2 * sr));
	EXPECT_TRUE (act->get_sensitive ());
	editor ()->get_selection ().clear_time ();
	EXPECT_FALSE (act->get_sensitive ());
	ASSERT_TRUE (ActionManager::get_action ("Editor", "editor-separate", false));
}

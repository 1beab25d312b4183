/* Cut, copy, delete, paste, duplicate and removal in the editor, on a
 * session of three tracks of the dummy backend: what lands in the cut
 * buffer, where the material and the markers go (rippling on one track or
 * on all of them), the single undo step each leaves under its name, and
 * undo bringing back exactly what was there before. */

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>

#include <glibmm/main.h>

#include <gtest/gtest.h>

#include "velmor/config/rc_configuration.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/route.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "editing/automation/automation_line.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/automation/control_point.h"
#include "editing/editor/editor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/rows/stream_view.h"
#include "editing/markers/location_markers.h"
#include "editing/markers/velmor_marker.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"

#include <gdk/gdk.h>
#include "canvas/canvas.h"
#include "canvas/container.h"

using namespace Editing;
using namespace Temporal;

namespace {

/* (position, length) of every region of a playlist, in samples, in time order */
typedef std::vector<std::pair<samplepos_t, samplecnt_t>> Layout;

Layout
layout (std::shared_ptr<VELMOR::Playlist> const& pl)
{
	Layout v;
	for (std::shared_ptr<VELMOR::Region> const& r : pl->region_list ()) {
		v.emplace_back (r->position_sample (), r->length_samples ());
	}
	std::sort (v.begin (), v.end ());
	return v;
}

/* every location but the session range: (start, end, is a mark) */
typedef std::vector<std::tuple<samplepos_t, samplepos_t, bool>> Markers;

Markers
markers ()
{
	Markers v;
	for (VELMOR::Location* l : session->locations ()->list ()) {
		if (!l->is_session_range ()) {
			v.emplace_back (l->start ().samples (), l->end ().samples (), l->is_mark ());
		}
	}
	std::sort (v.begin (), v.end ());
	return v;
}

const char* const track_names[] = { "T1", "T2", "T3" };

class EditorCutPasteTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-cutpaste", "praxel-cutpaste-test", tmpdir, app, session, 1200, 800));
		for (const char* n : track_names) {
			ASSERT_TRUE (editor_test::import_stereo_track (tmpdir, n, session->sample_rate ()));
		}
	}
	static void TearDownTestSuite ()
	{
		material.reset ();
		program_fixture::stop_and_remove_home (tmpdir);
	}

	samplecnt_t sr = 0;
	RouteTimeAxisView* rows[3] = {};
	std::shared_ptr<VELMOR::Playlist> pls[3];
	/* the imported region, the source of every piece (the tracks are
	 * emptied before each case) */
	static std::shared_ptr<VELMOR::Region> material;

	void SetUp () override
	{
		VELMOR::Config->set_edit_mode (VELMOR::Slide);
		VELMOR::Config->set_ripple_mode (VELMOR::RippleSelected);
		editor ()->set_mouse_mode (MouseObject, true);
		sr = session->sample_rate ();
		editor ()->get_selection ().clear ();
		ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->get_selection ().tracks.empty (); }, 5000));
		for (int i = 0; i < 3; ++i) {
			rows[i] = row_of (track_names[i]);
			ASSERT_TRUE (rows[i]);
			pls[i] = rows[i]->playlist ();
			if (!material) {
				ASSERT_FALSE (pls[i]->region_list ().empty ());
				material = pls[i]->region_list ().front ();
			}
			pls[i]->clear ();
		}
		editor_test::remove_locations (*session, [] (VELMOR::Location const& l) { return !l.is_session_range (); });
	}

	void TearDown () override
	{
		VELMOR::Config->set_edit_mode (VELMOR::Slide);
		VELMOR::Config->set_ripple_mode (VELMOR::RippleSelected);
	}

	/* a region of `len` samples of the material at `at` on track i */
	std::shared_ptr<VELMOR::Region> cut (int i, samplepos_t at, samplecnt_t len)
	{
		ZELT::PropertyList plist;
		plist.add (VELMOR::Properties::start, timepos_t (0));
		plist.add (VELMOR::Properties::length, timecnt_t (len));
		plist.add (VELMOR::Properties::name, std::string ("piece"));
		std::shared_ptr<VELMOR::Region> r = VELMOR::RegionFactory::create (material, plist, true);
		pls[i]->add_region (r, timepos_t (at));
		return r;
	}

	void mark (samplepos_t at) { session->locations ()->add (new VELMOR::Location (*session, timepos_t (at), timepos_t (at), "m", VELMOR::Location::IsMark)); }
	void range (samplepos_t from, samplepos_t to)
	{
		session->locations ()->add (new VELMOR::Location (*session, timepos_t (from), timepos_t (to), "r", VELMOR::Location::IsRangeMarker));
	}

	RegionView* view_of (std::shared_ptr<VELMOR::Region> const& r)
	{
		for (RouteTimeAxisView* rtv : rows) {
			if (RegionView* rv = rtv->view () ? rtv->view ()->find_view (r) : nullptr) {
				return rv;
			}
		}
		return nullptr;
	}

	/* the region views of these regions, once they show */
	RegionSelection views (std::vector<std::shared_ptr<VELMOR::Region>> const& rs)
	{
		RegionSelection out;
		EXPECT_TRUE (program_fixture::wait_for (
		        [&] {
			        for (auto const& r : rs) {
				        if (!view_of (r)) {
					        return false;
				        }
			        }
			        return true;
		        },
		        5000));
		for (auto const& r : rs) {
			if (RegionView* rv = view_of (r)) {
				out.add (rv);
			}
		}
		return out;
	}

	void select_rows (std::vector<int> const& which)
	{
		TrackViewList tl;
		for (int i : which) {
			tl.push_back (rows[i]);
		}
		editor ()->get_selection ().set (tl);
		ASSERT_TRUE (program_fixture::wait_for ([&] { return editor ()->get_selection ().tracks.size () == which.size (); }, 5000));
	}

	std::vector<Layout> all () const { return { layout (pls[0]), layout (pls[1]), layout (pls[2]) }; }
};

std::shared_ptr<VELMOR::Region> EditorCutPasteTest::material;

} // namespace

/* With the pointer over a marker, delete, cut and clear take that marker
 * away and nothing else (cut and clear empty the cut buffer, delete leaves
 * it); a copy leaves the marker and copies the selected region as ever. */
TEST_F (EditorCutPasteTest, AMarkerUnderThePointerGoesOnlyWithAnOpThatRemoves)
{
	struct Case {
		Editing::CutCopyOp op;
		bool marker_goes;
		size_t buffer_after; /* playlists in the cut buffer */
	};
	const Case cases[] = {
		{ Editing::Delete, true, 1 },
		{ Editing::Cut, true, 0 },
		{ Editing::Clear, true, 0 },
		{ Editing::Copy, false, 1 },
	};
	auto marks = [this] {
		size_t n = 0;
		for (VELMOR::Location* l : session->locations ()->list ()) {
			n += l->is_mark () ? 1 : 0;
		}
		return n;
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (int (c.op));
		SetUp ();
		std::shared_ptr<VELMOR::Region> r = cut (0, sr, sr);
		mark (3 * sr);
		VELMOR::Location* loc = nullptr;
		for (VELMOR::Location* l : session->locations ()->list ()) {
			loc = l->is_mark () ? l : loc;
		}
		ASSERT_TRUE (program_fixture::wait_for ([&] { return editor ()->find_location_markers (loc) != nullptr; }, 5000));
		RegionSelection rs = views ({ r });
		ASSERT_EQ (1u, rs.size ());
		editor ()->get_selection ().set (rs);
		/* something copied before, from another region */
		editor ()->get_cut_buffer ().clear ();
		editor ()->cut_copy (Editing::Copy);
		ASSERT_EQ (1u, editor ()->get_cut_buffer ().playlists.size ());
		editor ()->get_cut_buffer ().playlists.front ()->clear ();

		GdkEvent ev = {};
		ev.type = GDK_ENTER_NOTIFY;
		VelmorMarker* m = editor ()->find_location_markers (loc)->start;
		editor ()->canvas_marker_event (&ev, nullptr, m);
		ASSERT_EQ (m, editor ()->entered_marker ());
		const uint32_t depth = session->undo_depth ();
		editor ()->cut_copy (c.op);

		/* the marker goes on an idle of the default priority: one queued
		 * after it has run once it would have */
		bool idled = false;
		Glib::signal_idle ().connect_once ([&idled] { idled = true; });
		ASSERT_TRUE (program_fixture::wait_for ([&] { return idled; }, 5000));
		EXPECT_EQ (c.marker_goes ? 0u : 1u, marks ());
		EXPECT_EQ (1u, pls[0]->n_regions ()) << "the region stays";
		ASSERT_EQ (c.buffer_after, editor ()->get_cut_buffer ().playlists.size ());
		if (c.op == Editing::Copy) {
			EXPECT_EQ (1u, editor ()->get_cut_buffer ().playlists.front ()->n_regions ()) << "the selected region is copied";
			EXPECT_EQ (depth, session->undo_depth ());
		}
		ev.type = GDK_LEAVE_NOTIFY;
		if (editor ()->entered_marker ()) {
			editor ()->canvas_marker_event (&ev, nullptr, m);
		}
	}
}

/* Duplicating regions on two tracks while rippling: the duplicated
 * regions stay, later material on their playlists makes room by the whole
 * copies, and in ripple-all the third track's material and the markers move
 * by the same distance once (not once per duplicated playlist). */
TEST_F (EditorCutPasteTest, DuplicateRipplesEveryOtherTrackAndTheMarkersOnce)
{
	struct Case {
		VELMOR::EditMode edit;
		VELMOR::RippleMode ripple;
		float times;
		int moved_spans_own;   /* how far the later regions of T1 and T2 move, in spans */
		int moved_spans_other; /* how far T3's region and the mark move */
	};
	const Case cases[] = {
		{ VELMOR::Slide, VELMOR::RippleAll, 1, 0, 0 },
		{ VELMOR::Ripple, VELMOR::RippleSelected, 1, 1, 0 },
		{ VELMOR::Ripple, VELMOR::RippleAll, 1, 1, 1 },
		{ VELMOR::Ripple, VELMOR::RippleAll, 2, 2, 2 },
		/* a part copy makes no room of its own */
		{ VELMOR::Ripple, VELMOR::RippleAll, 1.5, 1, 1 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (testing::Message () << int (c.edit) << "/" << int (c.ripple) << " x" << c.times);
		SetUp ();
		/* T1: a (1..2 s) and later x (6 s); T2: b (1.5..3 s) and later y (7 s);
		 * T3 (not selected): z at 5 s; a mark at 5.5 s */
		std::shared_ptr<VELMOR::Region> a = cut (0, sr, sr);
		std::shared_ptr<VELMOR::Region> x = cut (0, 6 * sr, sr / 2);
		std::shared_ptr<VELMOR::Region> b = cut (1, sr * 3 / 2, sr * 3 / 2);
		std::shared_ptr<VELMOR::Region> y = cut (1, 7 * sr, sr / 2);
		std::shared_ptr<VELMOR::Region> z = cut (2, 5 * sr, sr / 2);
		mark (sr * 11 / 2);
		VELMOR::Config->set_edit_mode (c.edit);
		VELMOR::Config->set_ripple_mode (c.ripple);
		const std::vector<Layout> before = all ();
		const Markers marks_before = markers ();
		RegionSelection rs = views ({ a, b });
		ASSERT_EQ (2u, rs.size ());
		const uint32_t depth = session->undo_depth ();

		editor ()->duplicate_some_regions (rs, c.times);

		ASSERT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ ("duplicate region", session->next_undo ());
		/* the span runs from 1 s to 3 s */
		const samplecnt_t span = 2 * sr;
		EXPECT_EQ (sr, a->position_sample ());
		EXPECT_EQ (sr * 3 / 2, b->position_sample ());
		EXPECT_EQ (6 * sr + c.moved_spans_own * span, x->position_sample ());
		EXPECT_EQ (7 * sr + c.moved_spans_own * span, y->position_sample ());
		EXPECT_EQ (5 * sr + c.moved_spans_other * span, z->position_sample ());
		EXPECT_EQ ((Markers { std::make_tuple (sr * 11 / 2 + c.moved_spans_other * span, sr * 11 / 2 + c.moved_spans_other * span, true) }), markers ());
		/* the first copies follow the span, keeping their offsets */
		EXPECT_TRUE (pls[0]->top_region_at (timepos_t (3 * sr + sr / 2)));
		EXPECT_EQ (3 * sr, pls[0]->top_region_at (timepos_t (3 * sr + sr / 2))->position_sample ());
		EXPECT_EQ (sr * 7 / 2, pls[1]->top_region_at (timepos_t (4 * sr))->position_sample ());
		/* the copies end up selected */
		const size_t copies = c.times == 1.5f ? 4 : 2 * (size_t) c.times;
		EXPECT_TRUE (program_fixture::wait_for ([&] { return editor ()->get_selection ().regions.size () == copies; }, 5000))
		        << editor ()->get_selection ().regions.size ();

		session->undo (1);
		EXPECT_EQ (before, all ());
		EXPECT_EQ (marks_before, markers ());
		/* redo, once the rows show the undone state, selects the copies again */
		ASSERT_TRUE (program_fixture::wait_for ([&] {
			for (int i = 0; i < 2; ++i) {
				if (rows[i]->view ()->region_views ().size () != pls[i]->n_regions ()) {
					return false;
				}
			}
			return true;
		}, 5000));
		session->redo (1);
		EXPECT_EQ (5 * sr + c.moved_spans_other * span, z->position_sample ());
		EXPECT_TRUE (program_fixture::wait_for ([&] { return editor ()->get_selection ().regions.size () == copies; }, 5000))
		        << "after redo: " << editor ()->get_selection ().regions.size ();
		session->undo (1);
		EXPECT_EQ (before, all ());
	}
}

/* Pasting regions copied from two tracks onto the two selected tracks
 * while rippling all: the receiving tracks make room by the pasted length,
 * the unselected track and the markers move by it once, one "paste" step. */
TEST_F (EditorCutPasteTest, PasteRipplesEveryOtherTrackAndTheMarkersOnce)
{
	struct Case {
		VELMOR::RippleMode ripple;
		bool other_moves;
	};
	const Case cases[] = { { VELMOR::RippleSelected, false }, { VELMOR::RippleAll, true } };
	for (Case const& c : cases) {
		SCOPED_TRACE (int (c.ripple));
		SetUp ();
		/* copy a (T1, 1..2 s) and b (T2, 1.5..2.5 s): 1.5 s of material */
		std::shared_ptr<VELMOR::Region> a = cut (0, sr, sr);
		std::shared_ptr<VELMOR::Region> b = cut (1, sr * 3 / 2, sr);
		std::shared_ptr<VELMOR::Region> x = cut (0, 8 * sr, sr / 2);
		std::shared_ptr<VELMOR::Region> z = cut (2, 8 * sr, sr / 2);
		mark (9 * sr);
		RegionSelection rs = views ({ a, b });
		editor ()->get_selection ().set (rs);
		editor ()->cut_copy (Copy);
		ASSERT_EQ (2u, editor ()->get_cut_buffer ().playlists.size ());
		EXPECT_EQ (rows[0], editor ()->last_cut_copy_source_track ());
		editor ()->get_selection ().clear ();
		select_rows ({ 0, 1 });
		VELMOR::Config->set_edit_mode (VELMOR::Ripple);
		VELMOR::Config->set_ripple_mode (c.ripple);
		const std::vector<Layout> before = all ();
		const Markers marks_before = markers ();
		const uint32_t depth = session->undo_depth ();

		ASSERT_TRUE (editor ()->paste_internal (timepos_t (5 * sr), 1));

		ASSERT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ ("paste", session->next_undo ());
		const samplecnt_t len = sr * 3 / 2;
		/* each row's copy keeps its distance from the earliest copied region */
		EXPECT_EQ (5 * sr, pls[0]->top_region_at (timepos_t (5 * sr))->position_sample ());
		EXPECT_EQ (5 * sr + sr / 2, pls[1]->top_region_at (timepos_t (6 * sr))->position_sample ());
		EXPECT_EQ (8 * sr + len, x->position_sample ());
		EXPECT_EQ (c.other_moves ? 8 * sr + len : 8 * sr, z->position_sample ());
		const samplepos_t m = c.other_moves ? 9 * sr + len : 9 * sr;
		EXPECT_EQ ((Markers { std::make_tuple (m, m, true) }), markers ());
		session->undo (1);
		EXPECT_EQ (before, all ());
		EXPECT_EQ (marks_before, markers ());
	}
}

/* What cut, copy, clear and delete of regions leave: the cut buffer holds
 * one "cutlist" per row (upper row first, the earliest region at zero), or
 * empty ones after clear; delete leaves the buffer and the source track. */
TEST_F (EditorCutPasteTest, RegionOperationsFillTheCutBufferPerRow)
{
	struct Case {
		CutCopyOp op;
		const char* undo; /* null: no undo step */
		bool removed;
		size_t buffered; /* regions in the two cut lists */
	};
	const Case cases[] = {
		{ Copy, nullptr, false, 3 },
		{ Cut, "cut objects", true, 3 },
		{ Clear, "clear objects", true, 0 },
		{ Delete, "delete objects", true, 3 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (int (c.op));
		SetUp ();
		/* something else in the buffer first: a copy of one region of T3 */
		std::shared_ptr<VELMOR::Region> w = cut (2, 0, sr);
		editor ()->get_selection ().set (views ({ w }));
		editor ()->cut_copy (Copy);
		editor ()->get_selection ().clear ();
		std::shared_ptr<VELMOR::Region> a = cut (0, 2 * sr, sr);
		std::shared_ptr<VELMOR::Region> a2 = cut (0, 4 * sr, sr);
		std::shared_ptr<VELMOR::Region> b = cut (1, sr + sr / 2, sr);
		/* a third to be buffered by the preceding cases' delete check */
		if (c.op == Delete) {
			editor ()->get_selection ().set (views ({ a, a2, b }));
			editor ()->cut_copy (Copy);
		}
		TimeAxisView* source = editor ()->last_cut_copy_source_track ();
		const std::vector<Layout> before = all ();
		editor ()->get_selection ().set (views ({ a, a2, b }));
		const uint32_t depth = session->undo_depth ();

		editor ()->cut_copy (c.op);

		EXPECT_EQ (c.undo ? depth + 1 : depth, session->undo_depth ());
		if (c.undo) {
			EXPECT_EQ (c.undo, session->next_undo ());
		}
		EXPECT_EQ (c.removed ? 0u : 2u, pls[0]->n_regions ());
		EXPECT_EQ (c.removed ? 0u : 1u, pls[1]->n_regions ());
		PlaylistSelection const& buf = editor ()->get_cut_buffer ().playlists;
		ASSERT_EQ (2u, buf.size ());
		size_t n = 0;
		for (auto const& p : buf) {
			EXPECT_EQ ("cutlist", p->name ().substr (0, 7));
			n += p->n_regions ();
		}
		EXPECT_EQ (c.buffered, n);
		if (c.buffered) {
			/* the upper row first; b (1.5 s) is the earliest of them all */
			EXPECT_EQ ((Layout { { sr / 2, sr }, { 2 * sr + sr / 2, sr } }), layout (buf.front ()));
			EXPECT_EQ ((Layout { { 0, sr } }), layout (buf.back ()));
		}
		EXPECT_EQ (c.op == Delete ? source : rows[0], editor ()->last_cut_copy_source_track ());
		if (c.undo) {
			session->undo (1);
		}
		EXPECT_EQ (before, all ());
	}
}

/* A range cut while rippling all: the tracks' material is cut, marks in
 * the range go, ranges inside it go, a range reaching out of its end keeps
 * the part after it (now starting at the cut), one ending inside it keeps
 * the part before it, and everything after moves up; one undo brings all back. */
TEST_F (EditorCutPasteTest, RangeCutRipplingAllTrimsAndMovesTheMarkers)
{
	cut (0, 0, sr);
	cut (0, 5 * sr, sr);
	/* an unselected track's later material moves up with the cut track's */
	std::shared_ptr<VELMOR::Region> z = cut (2, 5 * sr, sr);
	mark (3 * sr);      /* inside the cut: goes */
	mark (8 * sr);      /* after: moves up */
	range (sr, 3 * sr); /* ends inside: keeps 1..2 s */
	range (sr * 5 / 2, sr * 7 / 2); /* inside: goes */
	range (3 * sr, 6 * sr);         /* reaches out: 4..6 s, moved to 2..4 s */
	range (0, 9 * sr);              /* spans it: 0..7 s */
	select_rows ({ 0 });
	VELMOR::Config->set_edit_mode (VELMOR::Ripple);
	VELMOR::Config->set_ripple_mode (VELMOR::RippleAll);
	const std::vector<Layout> before = all ();
	const Markers marks_before = markers ();
	editor ()->get_selection ().set (timepos_t (2 * sr), timepos_t (4 * sr));
	const uint32_t depth = session->undo_depth ();

	editor ()->cut_copy (Cut);

	ASSERT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ ("cut range", session->next_undo ());
	EXPECT_TRUE (editor ()->get_selection ().time.empty ());
	/* the cut ran through nothing on the track; what followed moved up */
	EXPECT_EQ ((Layout { { 0, sr }, { 3 * sr, sr } }), layout (pls[0]));
	EXPECT_EQ (3 * sr, z->position_sample ());
	const Markers expected = {
		std::make_tuple (0, 7 * sr, false),
		std::make_tuple (sr, 2 * sr, false),
		std::make_tuple (2 * sr, 4 * sr, false),
		std::make_tuple (6 * sr, 6 * sr, true),
	};
	EXPECT_EQ (expected, markers ());
	session->undo (1);
	EXPECT_EQ (before, all ());
	EXPECT_EQ (marks_before, markers ());
}

/* A range cut or delete on two selected tracks closes the gap once: the
 * piece of a region reaching out of the range and the regions after it move
 * up by the range's length on the cut tracks (and, rippling all, on the
 * unselected track), never twice; sliding moves nothing. */
TEST_F (EditorCutPasteTest, RangeCutMovesLaterMaterialUpOnce)
{
	struct Case {
		CutCopyOp op;
		VELMOR::EditMode edit;
		VELMOR::RippleMode ripple;
		bool cut_rows_move;
		bool other_row_moves;
	};
	const Case cases[] = {
		{ Cut, VELMOR::Slide, VELMOR::RippleAll, false, false },
		{ Cut, VELMOR::Ripple, VELMOR::RippleSelected, true, false },
		{ Cut, VELMOR::Ripple, VELMOR::RippleAll, true, true },
		{ Delete, VELMOR::Ripple, VELMOR::RippleSelected, true, false },
		{ Delete, VELMOR::Ripple, VELMOR::RippleAll, true, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (testing::Message () << int (c.op) << "/" << int (c.edit) << "/" << int (c.ripple));
		SetUp ();
		for (int i = 0; i < 2; ++i) {
			cut (i, 0, sr);          /* before the range: stays */
			cut (i, 3 * sr, 2 * sr); /* 4..5 s is left after the cut */
			cut (i, 6 * sr, sr);     /* after it */
		}
		cut (2, 6 * sr, sr);
		select_rows ({ 0, 1 });
		VELMOR::Config->set_edit_mode (c.edit);
		VELMOR::Config->set_ripple_mode (c.ripple);
		const std::vector<Layout> before = all ();
		editor ()->get_selection ().set (timepos_t (2 * sr), timepos_t (4 * sr));

		editor ()->cut_copy (c.op);

		const samplecnt_t up = c.cut_rows_move ? 2 * sr : 0;
		const Layout cut_row = { { 0, sr }, { 4 * sr - up, sr }, { 6 * sr - up, sr } };
		EXPECT_EQ (cut_row, layout (pls[0]));
		EXPECT_EQ (cut_row, layout (pls[1]));
		EXPECT_EQ ((Layout { { (c.other_row_moves ? 4 : 6) * sr, sr } }), layout (pls[2]));
		session->undo (1);
		EXPECT_EQ (before, all ());
		TearDown ();
	}
}

/* Selected control points: copy puts copies of them (at their session
 * times) into the cut buffer, cut and delete take them out of the list
 * in one "objects" step that undo brings back; both points and regions
 * selected go in one step. */
TEST_F (EditorCutPasteTest, ControlPointsAreCutCopiedAndDeleted)
{
	std::shared_ptr<VELMOR::AutomationControl> gc = rows[0]->route ()->gain_control ();
	std::shared_ptr<AutomationTimeAxisView> lane = rows[0]->automation_child (gc->id ());
	ASSERT_TRUE (lane);
	lane->set_marked_for_display (true);
	editor ()->queue_redisplay_track_views ();
	std::shared_ptr<VELMOR::AutomationList> list = gc->alist ();
	auto events = [&] () {
		std::vector<std::pair<samplepos_t, double>> e;
		for (Noktal::ControlEvent* ev : list->events ()) {
			e.emplace_back (ev->when.samples (), ev->value);
		}
		return e;
	};
	struct Case {
		CutCopyOp op;
		const char* undo;
		bool with_region;
	};
	const Case cases[] = { { Copy, nullptr, false }, { Cut, "cut objects", false }, { Delete, "delete objects", false }, { Cut, "cut objects", true } };
	for (Case const& c : cases) {
		SCOPED_TRACE (int (c.op) * 10 + c.with_region);
		SetUp ();
		list->clear ();
		for (int i = 0; i < 4; ++i) {
			list->add (timepos_t ((samplepos_t) (i + 1) * sr), 0.25 * (i + 1), false, false);
		}
		ASSERT_TRUE (program_fixture::wait_for ([&] { return lane->line () && lane->line ()->npoints () == 4; }, 5000));
		const auto original = events ();
		std::shared_ptr<VELMOR::Region> a = cut (1, 0, sr);
		RegionSelection rs = views ({ a });
		Selection& sel = editor ()->get_selection ();
		sel.clear ();
		if (c.with_region) {
			sel.set (rs);
		}
		sel.add (lane->line ()->nth (1));
		sel.add (lane->line ()->nth (2));
		ASSERT_EQ (2u, sel.points.size ());
		const uint32_t depth = session->undo_depth ();

		editor ()->cut_copy (c.op);

		EXPECT_EQ (c.undo ? depth + 1 : depth, session->undo_depth ());
		if (c.undo) {
			EXPECT_EQ (c.undo, session->next_undo ());
			EXPECT_EQ ((std::vector<std::pair<samplepos_t, double>> { { sr, 0.25 }, { 4 * sr, 1.0 } }), events ());
			EXPECT_TRUE (sel.points.empty ());
			EXPECT_EQ (c.with_region ? 0u : 1u, pls[1]->n_regions ());
		} else {
			EXPECT_EQ (original, events ());
		}
		if (c.op != Delete) {
			Selection const& buf = editor ()->get_cut_buffer ();
			ASSERT_EQ (1u, buf.lines.size ());
			std::vector<std::pair<samplepos_t, double>> copied;
			for (Noktal::ControlEvent* ev : buf.lines.front ()->events ()) {
				copied.emplace_back (ev->when.samples (), ev->value);
			}
			EXPECT_EQ ((std::vector<std::pair<samplepos_t, double>> { { 2 * sr, 0.5 }, { 3 * sr, 0.75 } }), copied);
			EXPECT_EQ (c.with_region ? 1u : 0u, buf.playlists.size ());
			/* regions go first, then the points, whose lane is the source */
			EXPECT_EQ ((TimeAxisView*) lane.get (), editor ()->last_cut_copy_source_track ());
		}
		if (c.undo) {
			session->undo (1);
			EXPECT_EQ (original, events ());
			EXPECT_EQ (1u, pls[1]->n_regions ());
		}
	}
	/* the copied points pasted with no row selected and no region under the
	 * pointer go nowhere: no undo step, but each paste still counts */
	ASSERT_TRUE (program_fixture::wait_for ([&] { return lane->line ()->npoints () == 4; }, 5000));
	editor ()->get_selection ().set (lane->line ()->nth (0));
	editor ()->cut_copy (Copy);
	ASSERT_TRUE (editor ()->get_cut_buffer ().playlists.empty ());
	editor ()->get_selection ().clear ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->get_selection ().tracks.empty (); }, 5000));
	ASSERT_EQ (1u, editor ()->get_cut_buffer ().lines.size ());
	{
		GdkDisplay* d = gdk_display_get_default ();
		gdk_display_warp_pointer (d, gdk_display_get_default_screen (d), 1, 1);
		gdk_display_sync (d);
		program_fixture::iterate_for (50);
	}
	const uint32_t depth = session->undo_depth ();
	const auto kept = events ();
	for (uint32_t n = 1; n <= 2; ++n) {
		EXPECT_FALSE (editor ()->paste_internal (timepos_t (8 * sr), 1));
		EXPECT_EQ (n, editor ()->paste_count ());
	}
	EXPECT_EQ (depth, session->undo_depth ());
	EXPECT_EQ (kept, events ());
	list->clear ();
	lane->set_marked_for_display (false);
}

/* What cut and copy can act on. */
TEST_F (EditorCutPasteTest, CanCutCopyOnlyWithARangeARegionOrAPoint)
{
	std::shared_ptr<VELMOR::Region> a = cut (0, 0, sr);
	RegionSelection rs = views ({ a });
	mark (sr);
	struct Case {
		const char* what;
		std::function<void (Selection&)> select;
		bool can;
	};
	const Case cases[] = {
		{ "nothing", [] (Selection&) {}, false },
		{ "a row", [this] (Selection&) { select_rows ({ 0 }); }, false },
		{ "a region", [&rs] (Selection& s) { s.set (rs); }, true },
		{ "a range", [this] (Selection& s) { s.set (timepos_t (0), timepos_t (sr)); }, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		editor ()->get_selection ().clear ();
		ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->get_selection ().tracks.empty (); }, 5000));
		c.select (editor ()->get_selection ());
		EXPECT_EQ (c.can, editor ()->can_cut_copy ());
	}
}

/* A delete click's removal ripples as the edit mode says, in one step. */
TEST_F (EditorCutPasteTest, ClickedRegionRemovalRipples)
{
	struct Case {
		VELMOR::EditMode edit;
		VELMOR::RippleMode ripple;
		samplepos_t b_at, z_at;
	};
	const Case cases[] = {
		{ VELMOR::Slide, VELMOR::RippleAll, 3, 3 },
		{ VELMOR::Ripple, VELMOR::RippleSelected, 2, 3 },
		{ VELMOR::Ripple, VELMOR::RippleAll, 2, 2 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (int (c.edit) * 10 + int (c.ripple));
		SetUp ();
		std::shared_ptr<VELMOR::Region> a = cut (0, sr, sr);
		std::shared_ptr<VELMOR::Region> b = cut (0, 3 * sr, sr);
		std::shared_ptr<VELMOR::Region> z = cut (2, 3 * sr, sr);
		VELMOR::Config->set_edit_mode (c.edit);
		VELMOR::Config->set_ripple_mode (c.ripple);
		const std::vector<Layout> before = all ();
		RegionSelection rs = views ({ a });
		ASSERT_EQ (1u, rs.size ());
		const uint32_t depth = session->undo_depth ();
		editor ()->remove_clicked_region (rows[0], rs.front ());
		ASSERT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ ("remove region", session->next_undo ());
		EXPECT_FALSE (pls[0]->region_by_id (a->id ()));
		EXPECT_EQ (c.b_at * sr, b->position_sample ());
		EXPECT_EQ (c.z_at * sr, z->position_sample ());
		session->undo (1);
		EXPECT_EQ (before, all ());
	}
}

/* Paste at the mouse: once, at the pointer's snapped position, onto the
 * row under it when editing at the mouse; nothing while the pointer is
 * off the editor's canvas. */
TEST_F (EditorCutPasteTest, MousePasteGoesWhereThePointerIs)
{
	std::shared_ptr<VELMOR::Region> a = cut (0, 0, sr / 2);
	std::shared_ptr<VELMOR::Region> q = cut (2, 4 * sr, sr / 4);
	editor ()->get_selection ().set (views ({ a }));
	editor ()->cut_copy (Copy);
	editor ()->get_selection ().clear ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->get_selection ().tracks.empty (); }, 5000));
	const Editing::EditPoint ep = editor ()->edit_point ();
	editor ()->set_edit_point_preference (EditAtMouse);
	auto pointer_to = [] (int x, int y) {
		GdkDisplay* d = gdk_display_get_default ();
		gdk_display_warp_pointer (d, gdk_display_get_default_screen (d), x, y);
		gdk_display_sync (d);
		program_fixture::iterate_for (100);
	};

	/* off the canvas: nothing */
	pointer_to (1, 1);
	uint32_t depth = session->undo_depth ();
	editor ()->mouse_paste ();
	EXPECT_EQ (depth, session->undo_depth ());
	EXPECT_EQ (1u, pls[2]->n_regions ());

	/* over q's row, a little into q */
	RegionView* qv = view_of (q);
	ASSERT_TRUE (qv);
	int ox = 0, oy = 0;
	editor ()->get_canvas ()->get_window ()->get_origin (ox, oy);
	const VelmorCanvas::Duple w = qv->get_canvas_group ()->item_to_window (VelmorCanvas::Duple (3, 5));
	pointer_to (ox + (int) w.x, oy + (int) w.y);
	samplepos_t where = 0;
	bool in_canvas = false;
	ASSERT_TRUE (editor ()->mouse_sample (where, in_canvas));
	timepos_t expected (where);
	editor ()->snap_to (expected, Temporal::RoundNearest, SnapToAny_Visual, false);
	depth = session->undo_depth ();
	editor ()->mouse_paste ();
	ASSERT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ ("paste", session->next_undo ());
	EXPECT_EQ (0u, pls[1]->n_regions ());
	ASSERT_EQ (2u, pls[2]->n_regions ());
	std::vector<samplepos_t> at;
	for (auto const& r : pls[2]->region_list ()) {
		at.push_back (r->position_sample ());
	}
	std::sort (at.begin (), at.end ());
	EXPECT_EQ ((std::vector<samplepos_t> { 4 * sr, expected.samples () }), at);
	session->undo (1);
	EXPECT_EQ (1u, pls[2]->n_regions ());
	pointer_to (1, 1);
	editor ()->set_edit_point_preference (ep);
}

/* Duplicating a time selection of two ranges on the selected track: both
 * are copied after themselves; with one copy the selection follows the
 * copy, ranges kept apart; with two it stays. */
TEST_F (EditorCutPasteTest, DuplicatedRangesMoveTheSelectionAfterOneCopy)
{
	struct Case {
		float times;
		bool clicked_second; /* the second range was the one clicked */
		samplepos_t shift;   /* how far the selection moves (half seconds) */
		Layout after;        /* the track's regions after (half seconds) */
	};
	const Case cases[] = {
		/* both ranges (0 to 0.5 s and 1 to 2 s) copied after the span of both */
		{ 1, false, 4, { { 0, 4 }, { 4, 1 }, { 6, 2 } } },
		{ 2, false, 0, { { 0, 4 }, { 4, 1 }, { 6, 2 }, { 8, 1 }, { 10, 2 } } },
		/* only the clicked range, after itself */
		{ 1, true, 2, { { 0, 4 }, { 4, 2 } } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (testing::Message () << c.times << " " << c.clicked_second);
		SetUp ();
		cut (0, 0, 2 * sr);
		select_rows ({ 0 });
		Selection& sel = editor ()->get_selection ();
		sel.set (timepos_t (0), timepos_t (sr / 2));
		const uint32_t second = sel.add (timepos_t (sr), timepos_t (2 * sr));
		editor ()->set_clicked_selection (c.clicked_second ? second : 0);
		ASSERT_EQ (2u, sel.time.size ());
		const uint32_t depth = session->undo_depth ();
		const std::vector<Layout> before = all ();
		editor ()->duplicate_selection (c.times);
		ASSERT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ ("duplicate range selection", session->next_undo ());
		ASSERT_EQ (2u, sel.time.size ());
		std::vector<samplepos_t> starts;
		for (auto const& r : sel.time) {
			starts.push_back (r.start ().samples ());
		}
		std::sort (starts.begin (), starts.end ());
		EXPECT_EQ ((std::vector<samplepos_t> { c.shift * sr / 2, (2 + c.shift) * sr / 2 }), starts);
		Layout secs;
		for (auto const& r : layout (pls[0])) {
			secs.emplace_back (r.first / (sr / 2), r.second / (sr / 2));
		}
		EXPECT_EQ (c.after, secs);
		session->undo (1);
		editor ()->set_clicked_selection (0);
		EXPECT_EQ (before, all ());
	}
}

/* In the note tools, delete takes the selected control points in a step
 * of its own, and cut acts through the notes' worker, which then takes
 * the selected points too (the step named for MIDI); the regions stay. */
TEST_F (EditorCutPasteTest, NoteToolsDeleteAndCutTheSelectedPoints)
{
	std::shared_ptr<VELMOR::AutomationControl> gc = rows[0]->route ()->gain_control ();
	std::shared_ptr<AutomationTimeAxisView> lane = rows[0]->automation_child (gc->id ());
	ASSERT_TRUE (lane);
	lane->set_marked_for_display (true);
	editor ()->queue_redisplay_track_views ();
	std::shared_ptr<VELMOR::AutomationList> list = gc->alist ();
	auto events = [&] () {
		std::vector<samplepos_t> e;
		for (Noktal::ControlEvent* ev : list->events ()) {
			e.push_back (ev->when.samples ());
		}
		return e;
	};
	struct Case {
		std::function<void (Editor&)> run;
		const char* undo;
		size_t buffered; /* lines in the cut buffer after */
	};
	const Case cases[] = {
		{ [] (Editor& e) { e.delete_ (); }, "delete control points", 0 },
		{ [] (Editor& e) { e.cut_copy (Cut); }, "cut MIDI", 1 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.undo);
		SetUp ();
		editor ()->get_cut_buffer ().clear ();
		list->clear ();
		for (int i = 0; i < 3; ++i) {
			list->add (timepos_t ((samplepos_t) (i + 1) * sr), 0.5, false, false);
		}
		ASSERT_TRUE (program_fixture::wait_for ([&] { return lane->line () && lane->line ()->npoints () == 3; }, 5000));
		std::shared_ptr<VELMOR::Region> a = cut (0, 0, sr);
		RegionSelection rs = views ({ a });
		editor ()->set_mouse_mode (MouseContent, true);
		Selection& sel = editor ()->get_selection ();
		sel.set (lane->line ()->nth (1));
		ASSERT_EQ (1u, sel.points.size ());
		const uint32_t depth = session->undo_depth ();

		c.run (*editor ());

		editor ()->set_mouse_mode (MouseObject, true);
		ASSERT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ (c.undo, session->next_undo ());
		EXPECT_EQ ((std::vector<samplepos_t> { sr, 3 * sr }), events ());
		EXPECT_TRUE (sel.points.empty ());
		EXPECT_EQ (1u, pls[0]->n_regions ());
		EXPECT_EQ (c.buffered, editor ()->get_cut_buffer ().lines.size ());
		session->undo (1);
		EXPECT_EQ ((std::vector<samplepos_t> { sr, 2 * sr, 3 * sr }), events ());
	}
	list->clear ();
	lane->set_marked_for_display (false);
}

/* With the pointer over a marker, delete removes that marker and nothing
 * else, leaving the cut buffer as it was; cut removes it too and empties
 * the cut buffer. The selected region stays either way. */
TEST_F (EditorCutPasteTest, DeleteAndCutOverAMarkerRemoveOnlyIt)
{
	struct Case {
		CutCopyOp op;
		size_t buffered; /* cut lists in the buffer after */
	};
	for (Case const& c : { Case { Delete, 1 }, Case { Cut, 0 } }) {
		SCOPED_TRACE (int (c.op));
		SetUp ();
		std::shared_ptr<VELMOR::Region> a = cut (0, 0, sr);
		mark (2 * sr);
		mark (4 * sr);
		VELMOR::Location* doomed = nullptr;
		for (VELMOR::Location* l : session->locations ()->list ()) {
			if (l->is_mark () && l->start ().samples () == 2 * sr) {
				doomed = l;
			}
		}
		ASSERT_TRUE (doomed);
		const ZELT::ID id = doomed->id ();
		VelmorMarker* m = nullptr;
		ASSERT_TRUE (program_fixture::wait_for ([&] { return (m = editor ()->find_marker_from_location_id (id, true)) != nullptr; }, 5000));
		editor ()->get_selection ().set (views ({ a }));
		editor ()->cut_copy (Copy);
		ASSERT_EQ (1u, editor ()->get_cut_buffer ().playlists.size ());

		/* the pointer comes onto the marker (as the canvas tells its items) */
		auto crossing = [m] (GdkEventType type) {
			GdkEvent ev;
			memset (&ev, 0, sizeof (ev));
			ev.crossing.type = type;
			ev.crossing.detail = GDK_NOTIFY_NONLINEAR;
			m->the_item ().Event (&ev);
		};
		crossing (GDK_ENTER_NOTIFY);
		editor ()->cut_copy (c.op);

		EXPECT_TRUE (program_fixture::wait_for ([&] { return markers ().size () == 1; }, 5000));
		EXPECT_EQ ((Markers { std::make_tuple (4 * sr, 4 * sr, true) }), markers ());
		EXPECT_EQ (1u, pls[0]->n_regions ());
		EXPECT_EQ (c.buffered, editor ()->get_cut_buffer ().playlists.size ());
	}
}

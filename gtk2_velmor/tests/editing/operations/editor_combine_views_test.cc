/* Compound regions from the editor (the sound kept, the parts back exactly),
 * media brought into the session folder, and the view commands: row height
 * presets, fitting rows, saved views and zooming to the selection, finding a
 * track, the rows' layer display and automation toggles, and the lock. */

#include <algorithm>
#include <functional>
#include <tuple>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <gtest/gtest.h>

#include "zedor2ezu/actions.h"

#include "velmor/media/audio_playlist.h"
#include "velmor/media/audio_playlist_source.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/file_source.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "windows/velmor_message_dialog.h"
#include "editing/editor/editor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/rows/stream_view.h"
#include "editing/rows/time_axis_view.h"
#include "editing/automation/automation_time_axis_view.h"
#include "widgets/velmor_button.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"

using namespace Editing;
using namespace Temporal;

namespace {

typedef std::tuple<samplepos_t, samplecnt_t, samplepos_t, bool> Part;

/* position, length, start and whether compound, per region in time order */
std::vector<Part>
layout (std::shared_ptr<VELMOR::Playlist> const& pl)
{
	std::vector<Part> v;
	for (std::shared_ptr<VELMOR::Region> const& r : pl->region_list ()) {
		const bool compound = (bool) std::dynamic_pointer_cast<VELMOR::AudioPlaylistSource> (r->source (0));
		v.emplace_back (r->position_sample (), r->length_samples (), r->start_sample (), compound);
	}
	std::sort (v.begin (), v.end ());
	return v;
}

/* what the playlist plays over its first `n` samples, both channels */
std::vector<std::vector<VELMOR::Sample>>
render (std::shared_ptr<VELMOR::Playlist> const& pl, samplecnt_t n)
{
	std::shared_ptr<VELMOR::AudioPlaylist> apl = std::dynamic_pointer_cast<VELMOR::AudioPlaylist> (pl);
	std::vector<std::vector<VELMOR::Sample>> out (2, std::vector<VELMOR::Sample> (n));
	std::vector<VELMOR::Sample> mix (n);
	std::vector<float> gain (n);
	for (uint32_t c = 0; c < 2 && apl; ++c) {
		apl->read (out[c].data (), mix.data (), gain.data (), (samplepos_t) 0, n, c);
	}
	return out;
}

class EditorCombineViewsTest : public editor_test::TrackRowTest
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-combine", "praxel-combine-test", tmpdir, app, session));
		/* different levels left and right, so that a channel mix-up shows */
		const std::string path = Glib::build_filename (tmpdir, "Comb.wav");
		ASSERT_TRUE (editor_test::write_stereo_wav (path, session->sample_rate (), 2.0, 0.5, 0.125));
		editor ()->do_import (std::vector<std::string> (1, path), ImportAsTrack, nullptr, timepos_t ());
		ASSERT_TRUE (program_fixture::wait_for ([] { return row_of ("Comb") != nullptr; }, 5000));
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	std::shared_ptr<VELMOR::Region> c;

	void SetUp () override
	{
		ASSERT_NO_FATAL_FAILURE (take_row ("Comb"));
		/* A 1 s at 1 s; B 1 s at 1.5 s over it, from 0.5 s into the file,
		 * at half gain; C 0.5 s at 4 s */
		pl->clear ();
		a = cut (0, sr, sr);
		b = cut (sr / 2, sr, sr * 3 / 2);
		std::dynamic_pointer_cast<VELMOR::AudioRegion> (b)->set_scale_amplitude (0.5);
		c = cut (sr / 4, sr / 2, 4 * sr);
		ASSERT_TRUE (shows_views (3));
	}

	void select (std::vector<std::shared_ptr<VELMOR::Region>> const& rs) { ASSERT_TRUE (editor_test::select_in (*rtv->view (), rs, 5000)); }

	std::shared_ptr<VELMOR::Region> only_compound () const
	{
		for (auto const& r : pl->region_list ()) {
			if (std::dynamic_pointer_cast<VELMOR::AudioPlaylistSource> (r->source (0))) {
				return r;
			}
		}
		return std::shared_ptr<VELMOR::Region> ();
	}
};

} // namespace

/* Combining keeps every sample the track plays; uncombining gives back the
 * parts exactly; each is one undo step taken back and forth exactly. A
 * compound combined again with another region comes apart level by level. */
TEST_F (EditorCombineViewsTest, CombineKeepsTheSoundAndUncombineRestoresTheParts)
{
	const samplecnt_t n = 5 * sr;
	const std::vector<std::vector<VELMOR::Sample>> sound = render (pl, n);
	ASSERT_NE (sound[0], sound[1]);
	const std::vector<Part> parts = layout (pl);

	struct Step {
		const char* name;
		std::function<void (EditorCombineViewsTest&)> select;
		std::function<void (Editor&)> run;
		std::vector<Part> expected; /* empty: the parts of the fixture */
	};
	const Step steps[] = {
		{ "combine regions", [] (EditorCombineViewsTest& t) { t.select ({ t.a, t.b }); }, [] (Editor& e) { e.combine_regions (); },
		  { Part (sr, 3 * sr / 2, 0, true), Part (4 * sr, sr / 2, sr / 4, false) } },
		/* the compound and C: a compound inside a compound */
		{ "combine regions",
		  [] (EditorCombineViewsTest& t) { t.select ({ t.only_compound (), t.c }); }, [] (Editor& e) { e.combine_regions (); },
		  { Part (sr, 7 * sr / 2, 0, true) } },
		{ "uncombine regions", [] (EditorCombineViewsTest& t) { t.select ({ t.only_compound () }); }, [] (Editor& e) { e.uncombine_regions (); },
		  { Part (sr, 3 * sr / 2, 0, true), Part (4 * sr, sr / 2, sr / 4, false) } },
		{ "uncombine regions", [] (EditorCombineViewsTest& t) { t.select ({ t.only_compound () }); }, [] (Editor& e) { e.uncombine_regions (); },
		  {} },
	};
	for (Step const& s : steps) {
		SCOPED_TRACE (s.name);
		s.select (*this);
		const std::vector<Part> before = layout (pl);
		const uint32_t depth = session->undo_depth ();
		s.run (*editor ());
		ASSERT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ (s.name, session->next_undo ());
		const std::vector<Part> after = layout (pl);
		EXPECT_EQ (s.expected.empty () ? parts : s.expected, after);
		EXPECT_EQ (sound, render (pl, n));
		editor ()->undo (1);
		EXPECT_EQ (before, layout (pl));
		EXPECT_EQ (sound, render (pl, n));
		editor ()->redo (1);
		EXPECT_EQ (after, layout (pl));
		ASSERT_TRUE (settle (5000));
	}
	/* the uncombined parts are the originals' equals, gain included */
	for (auto const& r : pl->region_list ()) {
		const double g = std::dynamic_pointer_cast<VELMOR::AudioRegion> (r)->scale_amplitude ();
		EXPECT_DOUBLE_EQ (r->position_sample () == sr * 3 / 2 ? 0.5 : 1.0, g);
	}
}

/* The new compound region is what is selected after combining; a single
 * region or none selected changes nothing and records nothing. */
TEST_F (EditorCombineViewsTest, CombineSelectsTheCompoundAndNeedsTwoRegions)
{
	select ({ a, c });
	editor ()->combine_regions ();
	std::shared_ptr<VELMOR::Region> compound = only_compound ();
	ASSERT_TRUE (compound);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return editor ()->get_selection ().regions.size () == 1; }, 5000));
	EXPECT_EQ (compound, editor ()->get_selection ().regions.front ()->region ());
	editor ()->undo (1);

	for (std::vector<std::shared_ptr<VELMOR::Region>> const& sel : { std::vector<std::shared_ptr<VELMOR::Region>> { a },
	                                                                 std::vector<std::shared_ptr<VELMOR::Region>> {} }) {
		select (sel);
		const uint32_t depth = session->undo_depth ();
		const std::vector<Part> before = layout (pl);
		editor ()->combine_regions ();
		editor ()->uncombine_regions ();
		EXPECT_EQ (depth, session->undo_depth ()) << sel.size ();
		EXPECT_EQ (before, layout (pl));
	}
}

/* A file used from outside is copied into the session folder, the window
 * naming it as it goes. */
TEST_F (EditorCombineViewsTest, BringingMediaInCopiesOutsideFiles)
{
	const std::string outside = Glib::build_filename (tmpdir, "Outside.wav");
	ASSERT_TRUE (editor_test::write_stereo_wav (outside, session->sample_rate (), 0.5, 0.25, 0.25));
	timepos_t pos (8 * sr);
	editor ()->do_embed (std::vector<std::string> (1, outside), ImportAsTrack, nullptr, pos);
	ASSERT_TRUE (program_fixture::wait_for ([] { return row_of ("Outside") != nullptr; }, 5000));
	/* the embedded region reads the file outside, and the session lists it */
	auto uses_outside = [&] () {
		RouteTimeAxisView* row = row_of ("Outside");
		if (!row || !row->playlist () || row->playlist ()->region_list ().empty ()) {
			return false;
		}
		std::shared_ptr<VELMOR::Region> r = row->playlist ()->region_list ().front ();
		for (uint32_t n = 0; n < r->n_channels (); ++n) {
			std::shared_ptr<VELMOR::FileSource> fs = std::dynamic_pointer_cast<VELMOR::FileSource> (r->source (n));
			if (!fs || fs->within_session () || fs->path () != outside || !session->get_sources ().count (r->source (n)->id ())) {
				return false;
			}
		}
		return true;
	};
	ASSERT_TRUE (program_fixture::wait_for (uses_outside, 5000));
	editor ()->bring_all_sources_into_session ();
	EXPECT_FALSE (uses_outside ());
	std::shared_ptr<VELMOR::Region> r = row_of ("Outside")->playlist ()->region_list ().front ();
	std::shared_ptr<VELMOR::FileSource> fs = std::dynamic_pointer_cast<VELMOR::FileSource> (r->source (0));
	ASSERT_TRUE (fs);
	EXPECT_TRUE (fs->within_session ());
	EXPECT_TRUE (Glib::file_test (fs->path (), Glib::FILE_TEST_IS_REGULAR)) << fs->path ();
	ASSERT_FALSE (editor ()->bring_in_messages ().empty ());
	EXPECT_EQ ("Copying Outside.wav, 1 of 1", editor ()->bring_in_messages ().back ());
}

/* The presets give each selected row its height, others keep theirs. */
TEST_F (EditorCombineViewsTest, HeightPresetsApplyToTheSelectedRows)
{
	const uint32_t before = rtv->current_height ();
	const char* actions[] = { "track-height-largest", "track-height-larger", "track-height-large", "track-height-normal", "track-height-small" };
	editor ()->get_selection ().set (rtv);
	ASSERT_TRUE (program_fixture::wait_for ([this] { return editor ()->get_selection ().selected (rtv); }, 5000));
	for (int h = 0; h < 5; ++h) {
		ASSERT_TRUE (ActionManager::do_action ("Editor", actions[h])) << actions[h];
		EXPECT_EQ (TimeAxisView::preset_height ((TimeAxisView::Height) h), rtv->current_height ()) << actions[h];
	}
	/* nothing selected: nothing changes */
	editor ()->get_selection ().clear ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->get_selection ().tracks.empty (); }, 5000));
	const uint32_t small = rtv->current_height ();
	editor ()->set_track_height (0);
	EXPECT_EQ (small, rtv->current_height ());
	rtv->set_height (before);
}

/* Fitting: the chosen rows share the visible height, the rows between them
 * are hidden and the first fitted row comes to the top; too many rows get
 * the least height with a message. */
TEST_F (EditorCombineViewsTest, FitTracksSharesTheVisibleHeight)
{
	/* the rows of the suite's own tracks alone */
	editor_test::MasterRowHidden const no_master;
	VELMOR::RouteList made;
	for (auto const& t : session->new_audio_track (1, 2, 0, 6, "Fit", VELMOR::PresentationInfo::max_order)) {
		made.push_back (t);
	}
	std::vector<RouteTimeAxisView*> rows;
	for (auto const& r : made) {
		const std::string rn = r->name ();
		ASSERT_TRUE (program_fixture::wait_for ([rn] { return row_of (rn) != nullptr; }, 5000));
		rows.push_back (row_of (rn));
	}
	ASSERT_TRUE (settle (5000));
	TrackViewList two;
	two.push_back (rows[1]);
	two.push_back (rows[4]);
	editor ()->fit_tracks (two);
	ASSERT_TRUE (settle (5000));
	const uint32_t h = (uint32_t) (editor ()->trackviews_height () / 2);
	EXPECT_EQ (h, rows[1]->current_height ());
	EXPECT_EQ (h, rows[4]->current_height ());
	EXPECT_FALSE (rows[2]->marked_for_display ());
	EXPECT_FALSE (rows[3]->marked_for_display ());
	EXPECT_TRUE (rows[0]->marked_for_display ());
	EXPECT_TRUE (rows[5]->marked_for_display ());
	EXPECT_DOUBLE_EQ (std::floor (rows[1]->y_position ()), editor ()->get_y_origin ());
	EXPECT_EQ ("Sel", editor ()->visible_tracks_text ());
	EXPECT_FALSE (editor ()->fit_message () && editor ()->fit_message ()->get_visible ());
	/* the view before the fit is one step back */
	EXPECT_GE (editor ()->visual_undo_depth (), 1u);

	/* more rows than fit */
	for (RouteTimeAxisView* r : rows) {
		r->set_marked_for_display (true);
	}
	editor ()->redisplay_track_views ();
	TrackViewList all;
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		all.push_back (tv);
	}
	VELMOR::RouteList many;
	const uint32_t small = TimeAxisView::preset_height (TimeAxisView::HeightSmall);
	for (auto const& t : session->new_audio_track (1, 2, 0, (int) (editor ()->trackviews_height () / small) + 2, "Many",
	                                               VELMOR::PresentationInfo::max_order)) {
		const std::string rn = t->name ();
		ASSERT_TRUE (program_fixture::wait_for ([rn] { return row_of (rn) != nullptr; }, 5000));
		all.push_back (row_of (rn));
	}
	editor ()->fit_tracks (all);
	ASSERT_TRUE (editor ()->fit_message ());
	EXPECT_TRUE (editor ()->fit_message ()->get_visible ());
	EXPECT_EQ ("There are too many tracks to fit in the current window", Glib::ustring (editor ()->fit_message ()->property_text ().get_value ()));
	for (TimeAxisView* tv : all) {
		EXPECT_EQ (small, tv->current_height ());
	}
	editor ()->fit_message ()->hide ();

	/* two regions on one track, nothing else selected: that track alone */
	editor ()->get_selection ().clear ();
	select ({ a, b });
	ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->get_selection ().regions.size () == 2; }, 5000));
	editor ()->fit_selection ();
	ASSERT_TRUE (settle (5000));
	EXPECT_EQ ((uint32_t) (editor ()->trackviews_height () - (rtv->effective_height () - rtv->current_height ())), rtv->current_height ());

	/* back to a usable layout for what follows */
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		tv->set_marked_for_display (true);
		tv->set_height (TimeAxisView::preset_height (TimeAxisView::HeightNormal));
	}
	editor ()->redisplay_track_views ();
	ASSERT_TRUE (settle (5000));
}

/* Saving view 3 into no views makes three slots, the first two empty, and
 * says so; going to an empty slot does nothing; going to view 3 brings back
 * its zoom, left edge, scroll and row heights. */
TEST_F (EditorCombineViewsTest, SavedViewsComeBack)
{
	Editor& e = *editor ();
	ASSERT_EQ (0u, e.saved_view_slots ());
	e.reset_zoom (300);
	e.reset_x_origin (3 * sr);
	ASSERT_TRUE (settle (5000));
	rtv->set_height (TimeAxisView::preset_height (TimeAxisView::HeightLarger));
	const double y = e.get_y_origin ();
	ASSERT_TRUE (ActionManager::do_action ("Editor", "save-visual-state-3"));
	EXPECT_EQ (3u, e.saved_view_slots ());
	EXPECT_FALSE (e.saved_view_in (0));
	EXPECT_FALSE (e.saved_view_in (1));
	EXPECT_TRUE (e.saved_view_in (2));
	EXPECT_EQ ("Saved view 3", e.last_view_popup_text ());

	e.reset_zoom (1200);
	e.reset_x_origin (0);
	rtv->set_height (TimeAxisView::preset_height (TimeAxisView::HeightSmall));
	ASSERT_TRUE (settle (5000));
	ASSERT_TRUE (ActionManager::do_action ("Editor", "goto-visual-state-1"));
	ASSERT_TRUE (settle (5000));
	EXPECT_EQ (1200, e.samples_per_pixel ());
	EXPECT_EQ (TimeAxisView::preset_height (TimeAxisView::HeightSmall), rtv->current_height ());

	ASSERT_TRUE (ActionManager::do_action ("Editor", "goto-visual-state-3"));
	ASSERT_TRUE (settle (5000));
	EXPECT_EQ (300, e.samples_per_pixel ());
	EXPECT_NEAR ((double) (3 * sr), (double) e.leftmost_sample (), 300.0);
	EXPECT_DOUBLE_EQ (y, e.get_y_origin ());
	EXPECT_EQ (TimeAxisView::preset_height (TimeAxisView::HeightLarger), rtv->current_height ());

	/* saving again into a slot replaces it */
	e.reset_zoom (600);
	ASSERT_TRUE (settle (5000));
	e.save_visual_state (2);
	e.reset_zoom (100);
	ASSERT_TRUE (settle (5000));
	e.goto_visual_state (2);
	ASSERT_TRUE (settle (5000));
	EXPECT_EQ (600, e.samples_per_pixel ());
	rtv->set_height (TimeAxisView::preset_height (TimeAxisView::HeightNormal));
}

/* Saved views are part of the editor's saved state: read back into an editor
 * whose views were replaced, each slot brings back its zoom, left edge and row
 * heights, an empty slot stays empty, and a view that does not read is left out. */
TEST_F (EditorCombineViewsTest, SavedViewsSurviveTheEditorsSavedState)
{
	Editor& e = *editor ();
	const uint32_t larger = TimeAxisView::preset_height (TimeAxisView::HeightLarger);
	const uint32_t small = TimeAxisView::preset_height (TimeAxisView::HeightSmall);
	const uint32_t normal = TimeAxisView::preset_height (TimeAxisView::HeightNormal);
	e.reset_zoom (300);
	e.reset_x_origin (3 * sr);
	rtv->set_height (larger);
	ASSERT_TRUE (settle (5000));
	e.save_visual_state (0);
	e.reset_zoom (900);
	e.reset_x_origin (sr);
	rtv->set_height (small);
	ASSERT_TRUE (settle (5000));
	e.save_visual_state (4);
	XMLNode& saved = e.get_state ();

	/* other views meanwhile, then the saved state read back */
	e.reset_zoom (100);
	ASSERT_TRUE (settle (5000));
	e.save_visual_state (0);
	e.save_visual_state (1);
	rtv->set_height (normal);
	ASSERT_EQ (0, e.set_state (saved, 0));
	ASSERT_TRUE (settle (5000));
	EXPECT_EQ (5u, e.saved_view_slots ());
	EXPECT_FALSE (e.saved_view_in (1));

	struct Want {
		unsigned slot;
		samplecnt_t spp;
		samplepos_t left;
		uint32_t height;
	};
	const Want wants[] = { { 0, 300, 3 * sr, larger }, { 4, 900, sr, small } };
	for (Want const& w : wants) {
		SCOPED_TRACE (w.slot);
		rtv->set_height (normal);
		e.reset_zoom (100);
		ASSERT_TRUE (settle (5000));
		e.goto_visual_state (w.slot);
		ASSERT_TRUE (settle (5000));
		EXPECT_EQ (w.spp, e.samples_per_pixel ());
		EXPECT_NEAR ((double) w.left, (double) e.leftmost_sample (), (double) w.spp);
		EXPECT_EQ (w.height, rtv->current_height ());
	}

	/* damaged views: a slot past the keys, no zoom, a zoom that is no number */
	XMLNode* views = saved.child ("SavedViews");
	ASSERT_TRUE (views);
	for (char const* bad : { "slot=99", "no-zoom", "zoom=abc" }) {
		XMLNode* v = views->add_child ("View");
		v->set_property ("slot", std::string (bad) == "slot=99" ? "99" : "2");
		v->set_property ("leftmost-sample", "0");
		if (std::string (bad) != "no-zoom") {
			v->set_property ("samples-per-pixel", std::string (bad) == "zoom=abc" ? "abc" : "64");
		}
	}
	ASSERT_EQ (0, e.set_state (saved, 0));
	EXPECT_EQ (5u, e.saved_view_slots ());
	EXPECT_FALSE (e.saved_view_in (2));
	delete &saved;
	rtv->set_height (normal);
	ASSERT_TRUE (settle (5000));
}

/* Zoom to selection shows the selected region and leaves nothing selected. */
TEST_F (EditorCombineViewsTest, ZoomToSelectionShowsTheRegion)
{
	Editor& e = *editor ();
	e.reset_zoom (4096);
	e.reset_x_origin (0);
	ASSERT_TRUE (settle (5000));
	select ({ c });
	ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->get_selection ().regions.size () == 1; }, 5000));
	ASSERT_TRUE (ActionManager::do_action ("Editor", "zoom-to-selection-horiz"));
	ASSERT_TRUE (settle (5000));
	EXPECT_TRUE (e.get_selection ().regions.empty ());
	const samplepos_t left = e.leftmost_sample ();
	const samplepos_t right = left + e.current_page_samples ();
	EXPECT_LE (left, 4 * sr);
	EXPECT_GE (right, 4 * sr + sr / 2);
	/* the region fills most of the page */
	EXPECT_LT (e.current_page_samples (), 2 * sr);
}

/* Finding a track by name scrolls its row to the top; the entry completes
 * from the session's names; an unknown name or Cancel changes nothing. */
TEST_F (EditorCombineViewsTest, FindTrackScrollsItIntoView)
{
	for (auto const& t : session->new_audio_track (1, 2, 0, 12, "Find", VELMOR::PresentationInfo::max_order)) {
		const std::string rn = t->name ();
		ASSERT_TRUE (program_fixture::wait_for ([rn] { return row_of (rn) != nullptr; }, 5000));
	}
	ASSERT_TRUE (settle (5000));
	RouteTimeAxisView* target = row_of ("Find 3");
	ASSERT_TRUE (target);
	struct Case {
		std::string typed;
		int response;
		bool scrolls;
	};
	const Case cases[] = { { "Nowhere", Gtk::RESPONSE_OK, false }, { "Find 3", Gtk::RESPONSE_CANCEL, false }, { "Find 3", Gtk::RESPONSE_OK, true } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.typed + (c.response == Gtk::RESPONSE_OK ? " OK" : " Cancel"));
		editor ()->reset_y_origin (0);
		ASSERT_TRUE (settle (5000));
		std::string title;
		editor ()->dialog_answer = [&] (Gtk::Dialog& d) {
			title = d.get_title ();
			std::vector<Gtk::Widget*> stack (1, d.get_vbox ());
			while (!stack.empty ()) {
				Gtk::Widget* w = stack.back ();
				stack.pop_back ();
				if (Gtk::Entry* e = dynamic_cast<Gtk::Entry*> (w)) {
					e->set_text (c.typed);
				}
				if (Gtk::Container* k = dynamic_cast<Gtk::Container*> (w)) {
					for (Gtk::Widget* ch : k->get_children ()) {
						stack.push_back (ch);
					}
				}
			}
			return c.response;
		};
		editor ()->find_and_display_track ();
		editor ()->dialog_answer = nullptr;
		EXPECT_EQ ("Find Track/Bus", title);
		ASSERT_TRUE (settle (5000));
		if (c.scrolls) {
			EXPECT_NEAR (target->y_position (), editor ()->get_y_origin (), 1.0);
		} else {
			EXPECT_EQ (0.0, editor ()->get_y_origin ());
		}
	}
}

/* The zoom focus "edit point" means the mouse while the edit point is the mouse. */
TEST_F (EditorCombineViewsTest, EffectiveZoomFocusFollowsTheEditPoint)
{
	Editor& e = *editor ();
	struct Case {
		ZoomFocus focus;
		EditPoint ep;
		ZoomFocus expected;
	};
	const Case cases[] = {
		{ ZoomFocusEdit, EditAtMouse, ZoomFocusMouse },
		{ ZoomFocusEdit, EditAtPlayhead, ZoomFocusEdit },
		{ ZoomFocusLeft, EditAtMouse, ZoomFocusLeft },
		{ ZoomFocusPlayhead, EditAtMouse, ZoomFocusPlayhead },
	};
	for (Case const& c : cases) {
		e.set_zoom_focus (c.focus);
		e.set_edit_point_preference (c.ep);
		EXPECT_EQ (c.expected, e.effective_zoom_focus ()) << c.focus << " " << c.ep;
	}
	e.set_zoom_focus (ZoomFocusLeft);
}

/* Layer display: mixed rows all become overlaid, then all stacked; the two
 * explicit commands set every row. */
TEST_F (EditorCombineViewsTest, LayerDisplayTogglesFollowTheRows)
{
	VELMOR::RouteList made;
	for (auto const& t : session->new_audio_track (1, 2, 0, 2, "Layers", VELMOR::PresentationInfo::max_order)) {
		made.push_back (t);
	}
	std::vector<RouteTimeAxisView*> rows;
	for (auto const& r : made) {
		const std::string rn = r->name ();
		ASSERT_TRUE (program_fixture::wait_for ([rn] { return row_of (rn) != nullptr; }, 5000));
		rows.push_back (row_of (rn));
	}
	TrackViewList tl;
	tl.push_back (rows[0]);
	tl.push_back (rows[1]);
	editor ()->get_selection ().set (tl);
	ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->get_selection ().tracks.size () == 2; }, 5000));
	rows[0]->set_layer_display (StreamView::Stacked);
	rows[1]->set_layer_display (StreamView::Overlaid);
	struct Step {
		const char* action;
		int expected;
	};
	const Step steps[] = {
		{ "toggle-layer-display", StreamView::Overlaid },
		{ "toggle-layer-display", StreamView::Stacked },
		{ "layer-display-overlaid", StreamView::Overlaid },
		{ "layer-display-stacked", StreamView::Stacked },
	};
	for (Step const& s : steps) {
		ASSERT_TRUE (ActionManager::do_action ("Editor", s.action)) << s.action;
		EXPECT_EQ (s.expected, rows[0]->layer_display ()) << s.action;
		EXPECT_EQ (s.expected, rows[1]->layer_display ()) << s.action;
	}
	/* rows not selected are left alone */
	EXPECT_EQ (StreamView::Overlaid, rtv->layer_display ());
}

/* Shown automation is hidden by the toggle. */
TEST_F (EditorCombineViewsTest, ToggleAllAutomationHidesShownLanes)
{
	editor ()->get_selection ().set (rtv);
	ASSERT_TRUE (program_fixture::wait_for ([this] { return editor ()->get_selection ().selected (rtv); }, 5000));
	rtv->show_gain_automation (true);
	ASSERT_TRUE (rtv->gain_automation_row ()->marked_for_display ());
	editor ()->toggle_all_existing_automation ();
	EXPECT_FALSE (rtv->gain_automation_row ()->marked_for_display ());
}

/* Locking disables every action behind a window that refuses to close; its
 * button unlocks. Locking twice still needs one unlock only. */
TEST_F (EditorCombineViewsTest, LockDisablesTheActionsUntilTheButtonIsClicked)
{
	Glib::RefPtr<Gtk::Action> zoom = ActionManager::get_action ("Editor", "zoom-to-session");
	ASSERT_TRUE (zoom);
	ASSERT_TRUE (zoom->get_sensitive ());
	editor ()->lock ();
	ASSERT_TRUE (editor ()->lock_window ());
	EXPECT_EQ ("Praxel: Locked", editor ()->lock_window ()->get_title ());
	EXPECT_TRUE (editor ()->lock_window ()->get_visible ());
	EXPECT_FALSE (zoom->get_sensitive ());
	editor ()->lock ();
	EXPECT_FALSE (zoom->get_sensitive ());

	/* the window manager's close does nothing */
	program_fixture::iterate_for (50);
	GdkEvent* ev = gdk_event_new (GDK_DELETE);
	ev->any.window = GDK_WINDOW (g_object_ref (editor ()->lock_window ()->get_window ()->gobj ()));
	gtk_main_do_event (ev);
	gdk_event_free (ev);
	EXPECT_TRUE (editor ()->lock_window ()->get_visible ());
	EXPECT_FALSE (zoom->get_sensitive ());

	ASSERT_TRUE (editor ()->lock_button ());
	editor ()->lock_button ()->signal_clicked ();
	EXPECT_FALSE (editor ()->lock_window ()->get_visible ());
	EXPECT_TRUE (zoom->get_sensitive ());
}

/* The idle lock: pointer and key input in the editor's window counts while
 * the page shows, not while it is hidden; the check locks only once the idle
 * time passed the setting and then stops; unlocking starts it again; a
 * setting of 0 ends the checks without locking. */
TEST_F (EditorCombineViewsTest, IdleLockLocksOnlyAfterTheSetTimeWithoutInput)
{
	Editor& e = *editor ();
	UIConfiguration& ui = UIConfiguration::instance ();
	const uint32_t was = ui.get_lock_gui_after_seconds ();
	Gtk::Window* win = dynamic_cast<Gtk::Window*> (e.contents ().get_toplevel ());
	ASSERT_TRUE (win && win->get_window ());
	auto send = [&] (GdkEventType type) {
		GdkEvent* ev = gdk_event_new (type);
		ev->any.window = GDK_WINDOW (g_object_ref (win->get_window ()->gobj ()));
		if (type == GDK_LEAVE_NOTIFY || type == GDK_ENTER_NOTIFY) {
			ev->crossing.detail = GDK_NOTIFY_INFERIOR;
		}
		gtk_widget_event (GTK_WIDGET (win->gobj ()), ev);
		gdk_event_free (ev);
	};
	/* whether an event of that type moves the last input time on */
	auto counts = [&] (GdkEventType type) {
		const int64_t before = e.last_user_event_time ();
		EXPECT_TRUE (program_fixture::wait_for ([&] { return g_get_monotonic_time () > before; }, 1000));
		send (type);
		return e.last_user_event_time () > before;
	};
	auto locked = [&] { return e.lock_window () && e.lock_window ()->get_visible (); };

	const std::pair<GdkEventType, bool> kinds[] = {
		{ GDK_MOTION_NOTIFY, true }, { GDK_BUTTON_RELEASE, true }, { GDK_KEY_RELEASE, true },
		{ GDK_ENTER_NOTIFY, false }, { GDK_LEAVE_NOTIFY, false }, { GDK_FOCUS_CHANGE, false },
	};
	for (auto const& k : kinds) {
		EXPECT_EQ (k.second, counts (k.first)) << "event type " << k.first;
	}
	/* while the page is not shown, nothing the window sees is the user working in it */
	e.contents ().hide ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return !e.contents ().get_mapped (); }, 5000));
	EXPECT_FALSE (counts (GDK_MOTION_NOTIFY));
	e.contents ().show ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return e.contents ().get_mapped (); }, 5000));

	ui.set_lock_gui_after_seconds (1);
	e.start_lock_event_timing ();
	EXPECT_TRUE (e.lock_check_running ());
	ASSERT_TRUE (counts (GDK_MOTION_NOTIFY));
	EXPECT_TRUE (e.lock_timeout_callback ()) << "locked before the idle time passed";
	EXPECT_FALSE (locked ());
	const int64_t last = e.last_user_event_time ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return g_get_monotonic_time () - last > 1100000; }, 5000));
	EXPECT_FALSE (e.lock_timeout_callback ());
	EXPECT_TRUE (locked ());
	EXPECT_FALSE (e.lock_check_running ());

	/* unlocking counts again */
	ASSERT_TRUE (e.lock_button ());
	e.lock_button ()->signal_clicked ();
	EXPECT_FALSE (locked ());
	EXPECT_TRUE (e.lock_check_running ());
	/* the idle time starts again at the unlock, though no input reached the editor's window */
	EXPECT_TRUE (e.lock_timeout_callback ()) << "locked again at once after the unlock";
	EXPECT_FALSE (locked ());
	EXPECT_TRUE (e.lock_check_running ());

	/* switched off while checking: the next check ends without locking */
	ui.set_lock_gui_after_seconds (0);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return g_get_monotonic_time () - e.last_user_event_time () > 1100000; }, 5000));
	EXPECT_FALSE (e.lock_timeout_callback ());
	EXPECT_FALSE (locked ());
	EXPECT_FALSE (e.lock_check_running ());
	ui.set_lock_gui_after_seconds (was);
}

/* Muting flips each selected region on its own; the step is named by the
 * number of regions only, and undo takes it back. */
TEST_F (EditorCombineViewsTest, RegionMuteFlipsEachRegion)
{
	b->set_muted (true);
	struct Case {
		std::vector<std::shared_ptr<VELMOR::Region>> regions;
		const char* name;
	};
	const Case cases[] = { { { a }, "mute region" }, { { a, b, c }, "mute regions" } };
	for (Case const& k : cases) {
		SCOPED_TRACE (k.name);
		select (k.regions);
		std::vector<bool> before;
		for (auto const& r : k.regions) {
			before.push_back (r->muted ());
		}
		const uint32_t depth = session->undo_depth ();
		editor ()->toggle_region_mute ();
		ASSERT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ (k.name, session->next_undo ());
		for (size_t i = 0; i < k.regions.size (); ++i) {
			EXPECT_EQ (!before[i], k.regions[i]->muted ()) << i;
		}
		editor ()->undo (1);
		for (size_t i = 0; i < k.regions.size (); ++i) {
			EXPECT_EQ (before[i], k.regions[i]->muted ()) << i;
		}
	}
	/* through the region's action */
	select ({ c });
	ASSERT_TRUE (ActionManager::do_action ("Region", "toggle-region-mute"));
	EXPECT_TRUE (c->muted ());
	/* nothing selected: nothing recorded */
	editor ()->get_selection ().clear ();
	const uint32_t depth = session->undo_depth ();
	editor ()->toggle_region_mute ();
	EXPECT_EQ (depth, session->undo_depth ());
}

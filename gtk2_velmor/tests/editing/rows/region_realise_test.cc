/* Which region views of a lane draw all of their content: on an imported
 * stereo track of a session of the dummy backend, views near the screen
 * are realised (their waves made, their ghosts' waves too, their names laid
 * out), views far from it are not; scrolling and moving regions realise
 * and let go, a selected view stays whole, a view asked for by its
 * region is realised wherever it lies, a session handed to the editor
 * again gets each view made once, and rebuilt peak files bring new waves
 * to the views near the screen only. */

#include <glibmm/fileutils.h>
#include <gtkmm/action.h>
#include <gtest/gtest.h>

#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"

#include "zedor2ezu/actions.h"

#include "canvas/container.h"
#include "canvas/rectangle.h"
#include "canvas/text.h"
#include "waveview/wave_view.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "editing/regions/audio_ghost_region.h"
#include "editing/regions/audio_region_view.h"
#include "editing/regions/region_fx_line.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"

#include "../../common/program_fixture.h"
#include "../editor_test_util.h"

using namespace Temporal;

namespace {

using editor_test::editor;

class RegionRealiseTest : public editor_test::ImportedTrackTest
{
public:
	static void SetUpTestSuite () { start ("realise", "Far"); }

	void SetUp () override
	{
		ASSERT_NO_FATAL_FAILURE (ImportedTrackTest::SetUp ());
		scroll_to (0);
		page = editor ()->current_page_samples ();
		ASSERT_GT (page, sr);
	}

	/* the editor's left edge at `s`, as a scroll puts it there */
	void scroll_to (samplepos_t s)
	{
		editor ()->reset_x_origin (s);
		ASSERT_TRUE (editor_test::wait_for ([s] { return editor ()->leftmost_sample () == s; }));
		ASSERT_TRUE (editor_test::settle ());
	}

	AudioRegionView* audio_view (std::shared_ptr<VELMOR::Region> const& r) const { return dynamic_cast<AudioRegionView*> (view_of (r)); }

	/* `a` on the screen with its waves, `b` ten pages away, and their views */
	void near_and_far (AudioRegionView*& av, AudioRegionView*& bv)
	{
		a = cut (0, sr, sr / 4);
		b = cut (0, sr, 10 * page);
		ASSERT_TRUE (shows_views (2));
		av = audio_view (a);
		bv = audio_view (b);
		ASSERT_TRUE (av && bv);
		ASSERT_TRUE (editor_test::wait_for ([av] { return has_waves (av); }));
	}

	/* a view's waves are all there: one per channel */
	static bool has_waves (AudioRegionView* v) { return v && v->waveviews ().size () == 2; }

	samplecnt_t page = 0;
};

} // namespace

/* A view is made realised when it lies on the screen or within a page of
 * it, and not beyond; the far one has no waves, on the view or on its ghost
 * on the gain row, and its name is not laid out. */
TEST_F (RegionRealiseTest, ViewsAreMadeWholeOnlyNearTheScreen)
{
	rtv->show_gain_automation (true);
	struct Case {
		double pages; /* its start beyond the screen's right edge */
		bool realised;
	} const cases[] = {
		{ -1.0, true }, /* on the screen */
		{ 0.5, true },
		{ 1.5, false },
		{ 5.0, false },
	};
	std::vector<std::shared_ptr<VELMOR::Region>> regions;
	for (Case const& c : cases) {
		regions.push_back (cut (0, sr, (samplepos_t) (page + c.pages * page)));
	}
	ASSERT_TRUE (shows_views (regions.size ()));
	for (size_t k = 0; k < regions.size (); ++k) {
		AudioRegionView* v = audio_view (regions[k]);
		ASSERT_TRUE (v);
		EXPECT_EQ (v->realised (), cases[k].realised) << cases[k].pages << " pages away";
		if (cases[k].realised) {
			EXPECT_TRUE (editor_test::wait_for ([v] { return has_waves (v); })) << cases[k].pages << " pages away";
			EXPECT_TRUE (v->get_name_text_item ()->visible ());
		} else {
			EXPECT_TRUE (v->waveviews ().empty ()) << cases[k].pages << " pages away";
			EXPECT_FALSE (v->get_name_text_item ()->visible ());
		}
		for (GhostRegion* g : v->get_ghosts ()) {
			AudioGhostRegion* ag = dynamic_cast<AudioGhostRegion*> (g);
			ASSERT_TRUE (ag);
			if (!cases[k].realised) {
				EXPECT_TRUE (ag->waves ().empty ()) << cases[k].pages << " pages away";
			} else {
				EXPECT_TRUE (editor_test::wait_for ([ag] { return ag->waves ().size () == 2; }));
			}
		}
	}
	rtv->show_gain_automation (false);
}

/* Scrolled to, a far view gets its waves and its name; the views left
 * more than three pages behind let theirs go, and get them again when the
 * view comes back. A view between one and three pages away keeps what it
 * has. */
TEST_F (RegionRealiseTest, ScrollingRealisesWhatComesNearAndLetsGoWhatIsLeftFarBehind)
{
	AudioRegionView* av = nullptr;
	AudioRegionView* bv = nullptr;
	ASSERT_NO_FATAL_FAILURE (near_and_far (av, bv));
	ASSERT_FALSE (bv->realised ());

	scroll_to (10 * page - page / 2);
	EXPECT_TRUE (bv->realised ());
	EXPECT_TRUE (editor_test::wait_for ([bv] { return has_waves (bv); }));
	EXPECT_TRUE (bv->get_name_text_item ()->visible ());
	EXPECT_FALSE (av->realised ());
	EXPECT_TRUE (av->waveviews ().empty ());

	/* two pages past the first one's end: neither made nor let go */
	scroll_to (sr / 4 + sr + 2 * page);
	EXPECT_FALSE (av->realised ());
	scroll_to (0);
	EXPECT_TRUE (av->realised ());
	EXPECT_TRUE (editor_test::wait_for ([av] { return has_waves (av); }));
	scroll_to (sr / 4 + sr + 2 * page);
	EXPECT_TRUE (av->realised ()) << "within three pages a view keeps its waves";
	EXPECT_TRUE (has_waves (av));
}

/* A region that moves from far away onto the screen has its waves there,
 * and the name it was given while far away; one moved far away lets them
 * go. */
TEST_F (RegionRealiseTest, ARegionMovedOntoTheScreenShowsItsWavesAndItsNewName)
{
	a = cut (0, sr, 10 * page);
	ASSERT_TRUE (shows_views (1));
	AudioRegionView* av = audio_view (a);
	ASSERT_TRUE (av && !av->realised ());
	a->set_name ("renamed far away");
	a->set_position (timepos_t (sr / 4));
	ASSERT_TRUE (editor_test::wait_for ([av] { return av->realised (); }));
	EXPECT_TRUE (editor_test::wait_for ([av] { return has_waves (av); }));
	EXPECT_EQ (av->get_name_text_item ()->text (), "renamed far away");
	EXPECT_TRUE (av->get_name_text_item ()->visible ());

	a->set_position (timepos_t (20 * page));
	EXPECT_TRUE (editor_test::wait_for ([av] { return !av->realised (); }));
	EXPECT_TRUE (av->waveviews ().empty ());
}

/* Handed the session again (as when it is opened), the editor makes each
 * region's view once, when it first idles, whole near the screen and not
 * far from it: no view is made and dropped on the way. */
TEST_F (RegionRealiseTest, ASessionHandedOverMakesEachViewOnce)
{
	a = cut (0, sr, sr / 4);
	b = cut (0, sr, 10 * page);
	ASSERT_TRUE (shows_views (2));
	VELMOR::Session* session = editor ()->session ();
	editor ()->set_session (nullptr);
	ASSERT_TRUE (editor_test::settle ());

	int dropped = 0;
	ZELT::ScopedConnection going;
	RegionView::RegionViewGoingAway.connect_same_thread (going, [&dropped] (RegionView*) { ++dropped; });
	editor ()->set_session (session);
	ASSERT_TRUE (editor_test::settle ());
	going.disconnect ();
	EXPECT_EQ (0, dropped) << "views made and dropped while the rows came";

	ASSERT_NO_FATAL_FAILURE (take_row ("Far"));
	ASSERT_TRUE (shows_views (2));
	AudioRegionView* av = audio_view (a);
	AudioRegionView* bv = audio_view (b);
	ASSERT_TRUE (av && bv);
	EXPECT_TRUE (av->realised ());
	EXPECT_TRUE (editor_test::wait_for ([av] { return has_waves (av); }));
	EXPECT_TRUE (av->get_name_text_item ()->visible ());
	EXPECT_FALSE (bv->realised ());
	EXPECT_TRUE (bv->waveviews ().empty ());
}

/* A selected view keeps its waves however far the editor scrolls (it may
 * be dragged back or edited from there); a view asked for by its region is
 * realised where it lies. */
TEST_F (RegionRealiseTest, SelectedAndAskedForViewsAreWhole)
{
	AudioRegionView* av = nullptr;
	AudioRegionView* bv = nullptr;
	ASSERT_NO_FATAL_FAILURE (near_and_far (av, bv));
	select ({ a });
	scroll_to (20 * page);
	EXPECT_TRUE (av->realised ());
	EXPECT_TRUE (has_waves (av));
	editor ()->get_selection ().clear_regions ();
	scroll_to (20 * page + page);
	EXPECT_FALSE (av->realised ()) << "let go once no longer selected";

	scroll_to (0);
	ASSERT_FALSE (bv->realised ());
	EXPECT_EQ (rtv->view ()->find_realised_view (b), bv);
	EXPECT_TRUE (bv->realised ());
	EXPECT_TRUE (editor_test::wait_for ([bv] { return has_waves (bv); }));
}

namespace {

/* what each of a view's items is, from its bottom to its top (but its
 * line, which a view realised after it was made puts over its name) */
std::vector<std::string>
layers (AudioRegionView* v)
{
	VelmorCanvas::Item* fades = v->fade_in_handle_item ()->parent ();
	std::shared_ptr<RegionFxLine> line = v->get_fx_line ();
	std::vector<std::string> out;
	if (!line) {
		out.push_back ("no line");
	}
	for (VelmorCanvas::Item* i : v->get_canvas_group ()->items ()) {
		std::vector<VelmorWaveView::WaveView*> const& w = v->waveviews ();
		if (i == v->get_canvas_frame ()) {
			out.push_back ("frame");
		} else if (i == v->get_name_highlight ()) {
			out.push_back ("band");
		} else if (i == v->get_name_text_item ()) {
			out.push_back ("name");
		} else if (i == fades) {
			out.push_back ("fades");
		} else if (std::find (w.begin (), w.end (), i) != w.end ()) {
			out.push_back ("wave");
		} else if (line && i == line->canvas_group ()) {
			continue;
		} else {
			out.push_back ("other");
		}
	}
	return out;
}

} // namespace

/* A view made far from the screen holds its frame and the (empty) place of
 * its fade items alone; brought near, it has its name band and name where
 * a view made near has them, over its waves, in the view's colour, and
 * its fade items over the waves. The fade extents and handles of neither
 * are made until the pointer comes onto the view in the object tool (or
 * they are asked for); then they lie in their place, the handles shown. */
TEST_F (RegionRealiseTest, AViewMadeFarAwayHoldsItsNameAndFadesWhereANearOneHasThem)
{
	AudioRegionView* av = nullptr;
	AudioRegionView* bv = nullptr;
	ASSERT_NO_FATAL_FAILURE (near_and_far (av, bv));
	EXPECT_FALSE (av->fade_items_made ());
	EXPECT_FALSE (bv->fade_items_made ());
	EXPECT_EQ (bv->get_canvas_group ()->items ().size (), 4u) << "the frame, the two trim handles and the place of the fade items";
	for (VelmorCanvas::Item* h : { static_cast<VelmorCanvas::Item*> (bv->get_frame_handle_start ()), static_cast<VelmorCanvas::Item*> (bv->get_frame_handle_end ()) }) {
		ASSERT_TRUE (h);
		EXPECT_EQ (h->parent (), bv->get_canvas_group ());
	}

	scroll_to (10 * page - page / 2);
	ASSERT_TRUE (editor_test::wait_for ([bv] { return has_waves (bv); }));
	EXPECT_FALSE (bv->fade_items_made ());
	VelmorCanvas::Rectangle* band = bv->get_name_highlight ();
	if (UIConfiguration::instance ().get_show_name_highlight ()) {
		ASSERT_TRUE (band);
		EXPECT_EQ (band->fill_color (), av->get_name_highlight ()->fill_color ());
		EXPECT_EQ (band->get_data ("regionview"), static_cast<RegionView*> (bv)) << "a click on the band finds its view";
		EXPECT_EQ (band->visible (), av->get_name_highlight ()->visible ());
	}
	ASSERT_TRUE (bv->get_name_text_item ());
	EXPECT_EQ (bv->get_name_text_item ()->text (), bv->region ()->name ());
	EXPECT_TRUE (bv->get_name_text_item ()->visible ());

	/* the pointer on the view in the object tool makes the handles */
	bv->entered (true);
	EXPECT_TRUE (bv->fade_items_made ());
	EXPECT_TRUE (bv->fade_in_handle_item ()->visible ());
	EXPECT_TRUE (bv->fade_out_handle_item ()->visible ());
	bv->exited ();
	EXPECT_FALSE (bv->fade_in_handle_item ()->visible ());
	const std::vector<std::string> brought_near = layers (bv);

	scroll_to (0);
	ASSERT_TRUE (editor_test::wait_for ([av] { return has_waves (av); }));
	const std::vector<std::string> near = layers (av);
	EXPECT_EQ (brought_near, near);
	const auto fades = std::find (near.begin (), near.end (), "fades");
	const auto wave = std::find (near.begin (), near.end (), "wave");
	EXPECT_TRUE (wave < fades) << "the fade items lie over the waves";
	EXPECT_TRUE (std::find (near.begin (), near.end (), "name") > wave) << "the name lies over them";
}

/* Rebuilding the peak files takes every near view's waves down before the
 * files go and makes new ones, which wait for the rebuilt peaks; the old
 * waves would go on drawing from files being rewritten. A far view gets
 * no waves from it. */
TEST_F (RegionRealiseTest, RebuiltPeakFilesGiveTheNearViewsNewWaves)
{
	AudioRegionView* av = nullptr;
	AudioRegionView* bv = nullptr;
	ASSERT_NO_FATAL_FAILURE (near_and_far (av, bv));
	static char old_wave;
	for (VelmorWaveView::WaveView* w : av->waveviews ()) {
		w->set_data ("made before the rebuild", &old_wave);
	}
	auto none_old = [av] {
		for (VelmorWaveView::WaveView* w : av->waveviews ()) {
			if (w->get_data ("made before the rebuild")) {
				return false;
			}
		}
		return true;
	};

	Glib::RefPtr<Gtk::Action> rebuild = ActionManager::get_action ("Main", "CleanupPeakFiles", false);
	ASSERT_TRUE (rebuild);
	ASSERT_TRUE (rebuild->get_sensitive ());
	rebuild->activate ();
	EXPECT_TRUE (none_old ()) << "the waves of before the rebuild are still shown";
	EXPECT_TRUE (bv->waveviews ().empty ());

	EXPECT_TRUE (editor_test::wait_for ([av] { return has_waves (av); }));
	EXPECT_TRUE (none_old ());
	EXPECT_TRUE (av->realised ());
	EXPECT_FALSE (bv->realised ());
	EXPECT_TRUE (bv->waveviews ().empty ()) << "a far view made its waves";

	/* the peak files are there again */
	VELMOR::SessionDirectory sdir (editor ()->session ()->path ());
	EXPECT_TRUE (editor_test::wait_for ([&sdir] {
		return Glib::file_test (sdir.peak_path (), Glib::FILE_TEST_IS_DIR) && !Glib::Dir (sdir.peak_path ()).read_name ().empty ();
	}));
}

/* The ghosts of MIDI regions on the automation rows of their track: one bar
 * per note at the canvas x of the note item and the height of its pitch on
 * the row, following notes as they are added, removed and selected, and the
 * zoom and row height as they change. */

#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "noktal/note.h"
#include "temporal/beats.h"

#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "canvas/container.h"
#include "canvas/fill.h"
#include "canvas/outline.h"
#include "canvas/rectangle.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/editor/editor.h"
#include "editing/midi/midi_ghost_region.h"
#include "editing/midi/midi_region_view.h"
#include "editing/midi/midi_stream_view.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/notes/note_base.h"
#include "editing/velocity/velocity_ghost_region.h"

#include "../../common/program_fixture.h"
#include "../editor_test_util.h"
#include "../midi_test_util.h"

using namespace Temporal;
using VELMOR::MidiModel;

namespace {

using editor_test::editor;
using midi_test::midi_row_of;

struct NoteSpec {
	Beats time;
	Beats length;
	int pitch;
};

class GhostRegionTest : public midi_test::KeysProgramTest
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (start_suite ("praxel-ghosts", "praxel-ghosts-test"));
	}

	AutomationTimeAxisView* fader = nullptr;

	void SetUp () override
	{
		ASSERT_NO_FATAL_FAILURE (take_keys_row ());
		fader = row->gain_automation_row ().get ();
		ASSERT_TRUE (fader);
		/* ghosts are drawn on the rows that are shown */
		row->show_gain_automation (true);
		ASSERT_TRUE (clear_track ());
		row->set_height (300);
		lane->apply_note_range (48, 71, true);
		program_fixture::iterate_for (50);
	}

	std::shared_ptr<VELMOR::MidiRegion> add_region (std::vector<NoteSpec> const& notes, samplepos_t at, Beats len)
	{
		std::vector<midi_test::NoteSpec> specs;
		for (NoteSpec const& n : notes) {
			specs.push_back ({ 0, n.time, n.length, n.pitch, 100 });
		}
		std::shared_ptr<VELMOR::MidiRegion> r = midi_test::add_notes_region (*session, *track, specs, at, len);
		EXPECT_TRUE (program_fixture::wait_for ([this, r] { return view_of (r) != nullptr; }, 5000));
		return r;
	}

	/* the ghost of the region view on the fader row */
	MidiGhostRegion* ghost_on_fader (MidiRegionView* mrv) const
	{
		for (GhostRegion* g : mrv->get_ghosts ()) {
			if (&g->trackview == fader) {
				return dynamic_cast<MidiGhostRegion*> (g);
			}
		}
		return nullptr;
	}

	/* the bar of each note must span the note item's canvas x; its top
	 * edge is at the pitch's share of the row's height (notes 48 to 71: 24
	 * pitches) and it is one pixel shorter than that share */
	void expect_bars_match (MidiRegionView* mrv, MidiGhostRegion* g)
	{
		ASSERT_EQ (g->n_events (), mrv->events ().size ());
		const double h = fader->current_height ();
		const double share = h / 24.0;
		for (auto const& e : mrv->events ()) {
			VelmorCanvas::Rectangle* bar = dynamic_cast<VelmorCanvas::Rectangle*> (g->event_item (e.second));
			ASSERT_TRUE (bar) << "note " << int (e.first->note ());
			EXPECT_TRUE (bar->visible ());
			const VelmorCanvas::Rect on_canvas = bar->item_to_canvas (bar->get ());
			const VelmorCanvas::Duple note_at = e.second->item ()->parent ()->item_to_canvas (VelmorCanvas::Duple (e.second->x0 (), 0));
			EXPECT_DOUBLE_EQ (on_canvas.x0, note_at.x) << "note " << int (e.first->note ());
			EXPECT_DOUBLE_EQ (bar->get ().x1 - bar->get ().x0, std::max (1.0, e.second->x1 () - e.second->x0 ()));
			const double top = h - share * (e.first->note () - 48 + 1);
			EXPECT_DOUBLE_EQ (bar->get ().y0, top) << "note " << int (e.first->note ());
			EXPECT_DOUBLE_EQ (bar->get ().y1, top + std::max (std::floor (share - 1.0), 1.0)) << "note " << int (e.first->note ());
		}
	}
};


} // namespace

TEST_F (GhostRegionTest, OneBarPerNoteAtItsTimeAndPitch)
{
	const samplepos_t at = session->sample_rate ();
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { Beats (0, 0), Beats (1, 0), 48 }, { Beats (1, 0), Beats (0, 960), 60 }, { Beats (2, 480), Beats (1, 0), 71 } }, at, Beats (4, 0));
	MidiRegionView* mrv = view_of (r);
	ASSERT_TRUE (mrv);
	MidiGhostRegion* g = ghost_on_fader (mrv);
	ASSERT_TRUE (g) << "the fader row of a MIDI track shows its regions' notes";
	EXPECT_EQ (ghost_on_fader (mrv), g);
	/* the region's own row draws the notes, not a ghost of them */
	for (GhostRegion* x : mrv->get_ghosts ()) {
		EXPECT_NE (&x->trackview, row);
	}
	/* the base spans the region */
	const VelmorCanvas::Rect base = g->base_rect->item_to_canvas (g->base_rect->get ());
	EXPECT_DOUBLE_EQ (base.x0, mrv->get_canvas_group ()->item_to_canvas (VelmorCanvas::Duple (0, 0)).x);
	EXPECT_DOUBLE_EQ (g->base_rect->get ().x1, mrv->width ());
	expect_bars_match (mrv, g);

	/* a note outside the shown range has no visible bar */
	lane->apply_note_range (55, 71, true);
	program_fixture::iterate_for (50);
	EXPECT_FALSE (g->event_item (item_of_pitch (mrv, 48))->visible ());
	lane->apply_note_range (48, 71, true);
	program_fixture::iterate_for (50);
	expect_bars_match (mrv, g);
}

/* Where a bar sits and how tall it is, for lane heights and shown ranges
 * worked out by hand: the highest shown pitch touches the lane's top, the
 * lowest ends one pitch's share above its bottom, and a lane too small for
 * its range still draws bars one pixel high. */
TEST_F (GhostRegionTest, BarTopAndHeightFollowThePitchShare)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { Beats (0, 0), Beats (1, 0), 0 }, { Beats (1, 0), Beats (1, 0), 60 }, { Beats (2, 0), Beats (1, 0), 71 }, { Beats (3, 0), Beats (1, 0), 127 } }, 0, Beats (4, 0));
	MidiRegionView* mrv = view_of (r);
	ASSERT_TRUE (mrv);
	MidiGhostRegion* g = ghost_on_fader (mrv);
	ASSERT_TRUE (g);
	struct Case {
		uint32_t lane;
		int lowest, highest, pitch;
		double top, height;
	};
	const Case cases[] = {
		{ 100, 60, 71, 71, 0.0, 7.0 },
		{ 100, 60, 71, 60, 100.0 - 100.0 / 12.0, 7.0 },
		{ 300, 48, 71, 60, 137.5, 11.0 },
		{ 100, 0, 127, 127, 0.0, 1.0 },
		{ 100, 0, 127, 0, 100.0 - 100.0 / 128.0, 1.0 },
	};
	/* a row low enough that the note lane keeps the narrow ranges asked for */
	row->set_height (100);
	for (Case const& c : cases) {
		fader->set_height (c.lane);
		lane->apply_note_range (c.lowest, c.highest, true);
		program_fixture::iterate_for (50);
		ASSERT_EQ (fader->current_height (), c.lane);
		ASSERT_EQ (lane->lowest_visible_note (), c.lowest);
		ASSERT_EQ (lane->highest_visible_note (), c.highest);
		VelmorCanvas::Rectangle* bar = dynamic_cast<VelmorCanvas::Rectangle*> (g->event_item (item_of_pitch (mrv, c.pitch)));
		ASSERT_TRUE (bar) << c.pitch;
		EXPECT_TRUE (bar->visible ()) << c.pitch;
		EXPECT_DOUBLE_EQ (bar->get ().y0, c.top) << "lane " << c.lane << " range " << c.lowest << ".." << c.highest << " note " << c.pitch;
		EXPECT_DOUBLE_EQ (bar->get ().y1 - bar->get ().y0, c.height) << "lane " << c.lane << " range " << c.lowest << ".." << c.highest << " note " << c.pitch;
	}
}

TEST_F (GhostRegionTest, BarsFollowAddedRemovedAndSelectedNotes)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { Beats (0, 0), Beats (1, 0), 50 }, { Beats (2, 0), Beats (1, 0), 62 } }, 0, Beats (4, 0));
	MidiRegionView* mrv = view_of (r);
	ASSERT_TRUE (mrv);
	MidiGhostRegion* g = ghost_on_fader (mrv);
	ASSERT_TRUE (g);
	ASSERT_EQ (g->n_events (), 2u);

	mrv->start_note_diff_command ("add note");
	mrv->note_diff_add_note (MidiModel::NotePtr (new Noktal::Note<Beats> (0, Beats (1, 0), Beats (0, 480), 66, 90)), false);
	mrv->apply_note_diff ();
	ASSERT_TRUE (program_fixture::wait_for ([mrv] { return mrv->events ().size () == 3; }, 5000));
	expect_bars_match (mrv, g);
	ASSERT_TRUE (g->event_item (item_of_pitch (mrv, 66)));

	/* selecting marks the bar with the selection outline, and unselecting
	 * takes it off */
	NoteBase* n62 = item_of_pitch (mrv, 62);
	VelmorCanvas::Outline* bar62 = dynamic_cast<VelmorCanvas::Outline*> (g->event_item (n62));
	ASSERT_TRUE (bar62);
	const VelmorCanvas::Color plain = bar62->outline_color ();
	/* the bars take the notes' colours, lightened for the lane */
	for (int pitch : { 50, 62, 66 }) {
		NoteBase* n = item_of_pitch (mrv, pitch);
		VelmorCanvas::Fill* f = dynamic_cast<VelmorCanvas::Fill*> (g->event_item (n));
		ASSERT_TRUE (f) << pitch;
		EXPECT_EQ (f->fill_color (), UIConfiguration::instance ().color_mod (n->base_color (), "ghost track midi fill")) << pitch;
		EXPECT_NE (f->fill_color (), n->base_color ()) << pitch;
	}
	mrv->add_to_selection (n62);
	EXPECT_EQ (bar62->outline_color (), NoteBase::selected_outline ());
	mrv->clear_note_selection_and_report ();
	EXPECT_EQ (bar62->outline_color (), plain);

	mrv->start_note_diff_command ("delete note");
	mrv->note_diff_remove_note (item_of_pitch (mrv, 50));
	mrv->apply_note_diff ();
	ASSERT_TRUE (program_fixture::wait_for ([mrv] { return mrv->events ().size () == 2; }, 5000));
	EXPECT_EQ (g->n_events (), 2u);
	expect_bars_match (mrv, g);

	/* undo brings the note and its bar back */
	editor ()->undo (1);
	ASSERT_TRUE (program_fixture::wait_for ([mrv] { return mrv->events ().size () == 3; }, 5000));
	expect_bars_match (mrv, g);
	ASSERT_TRUE (g->event_item (item_of_pitch (mrv, 50)));
}

TEST_F (GhostRegionTest, BarsFollowZoomAndRowHeight)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { Beats (1, 0), Beats (1, 0), 60 }, { Beats (3, 0), Beats (0, 960), 52 } }, 4800, Beats (4, 0));
	MidiRegionView* mrv = view_of (r);
	ASSERT_TRUE (mrv);
	MidiGhostRegion* g = ghost_on_fader (mrv);
	ASSERT_TRUE (g);
	const samplecnt_t zoom = editor ()->samples_per_pixel ();
	editor ()->temporal_zoom (zoom * 2);
	ASSERT_TRUE (program_fixture::wait_for ([mrv, zoom] { return mrv->get_samples_per_pixel () == zoom * 2; }, 5000));
	expect_bars_match (mrv, g);
	EXPECT_DOUBLE_EQ (g->base_rect->get ().x1, mrv->width ());
	editor ()->temporal_zoom (zoom);
	ASSERT_TRUE (program_fixture::wait_for ([mrv, zoom] { return mrv->get_samples_per_pixel () == zoom; }, 5000));
	expect_bars_match (mrv, g);

	const double h = fader->current_height ();
	fader->set_height (h * 2);
	program_fixture::iterate_for (50);
	ASSERT_NE (fader->current_height (), h);
	expect_bars_match (mrv, g);
	fader->set_height (h);
	program_fixture::iterate_for (50);
	expect_bars_match (mrv, g);
}

/* A region view made while the row exists gets a ghost on every automation
 * row of the track; a row made later picks up the regions already there. */
TEST_F (GhostRegionTest, EveryAutomationRowShowsTheRegions)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { Beats (0, 0), Beats (2, 0), 64 } }, 0, Beats (4, 0));
	MidiRegionView* mrv = view_of (r);
	ASSERT_TRUE (mrv);
	size_t automation_rows = 0;
	for (std::shared_ptr<TimeAxisView> const& c : row->get_child_list ()) {
		if (std::dynamic_pointer_cast<AutomationTimeAxisView> (c)) {
			++automation_rows;
		}
	}
	ASSERT_GT (automation_rows, 1u);
	EXPECT_EQ (mrv->get_ghosts ().size (), automation_rows);
	/* (a MIDI row asks first: yes) */
	MidiTimeAxisView::show_all_answer = [] () { return true; };
	row->show_all_automation ();
	MidiTimeAxisView::show_all_answer = nullptr;
	const Noktal::Parameter velocity (VELMOR::MidiVelocityAutomation, 0, 0);
	row->create_velocity_automation_child (velocity, true);
	program_fixture::iterate_for (100);
	size_t lollipop_ghosts = 0;
	for (GhostRegion* g : mrv->get_ghosts ()) {
		MidiGhostRegion* m = dynamic_cast<MidiGhostRegion*> (g);
		ASSERT_TRUE (m);
		/* the velocity lane draws the note as a lollipop, the others as a bar */
		if (VelocityGhostRegion* v = dynamic_cast<VelocityGhostRegion*> (g)) {
			++lollipop_ghosts;
			EXPECT_EQ (v->n_lollipops (), 1u);
			EXPECT_EQ (m->n_events (), 0u);
		} else {
			EXPECT_EQ (m->n_events (), 1u);
		}
	}
	EXPECT_EQ (lollipop_ghosts, 1u);
	/* when the region goes its ghosts go from the rows */
	track->playlist ()->clear ();
	ASSERT_TRUE (program_fixture::wait_for ([this] { return lane->region_views ().empty (); }, 5000));
	row->hide_all_automation ();
	row->create_velocity_automation_child (velocity, false);
	program_fixture::iterate_for (100);
}

/* A hidden row's ghost keeps no bars while the notes, zoom and range
 * change; shown again it has one bar per note, laid out as they are now. */
TEST_F (GhostRegionTest, HiddenRowsCatchUpWhenShown)
{
	row->show_gain_automation (false);
	program_fixture::iterate_for (50);
	ASSERT_TRUE (fader->hidden ());
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { Beats (0, 0), Beats (1, 0), 50 }, { Beats (2, 0), Beats (1, 0), 62 } }, 0, Beats (4, 0));
	MidiRegionView* mrv = view_of (r);
	ASSERT_TRUE (mrv);
	MidiGhostRegion* g = ghost_on_fader (mrv);
	ASSERT_TRUE (g);
	EXPECT_EQ (g->n_events (), 0u) << "nothing laid out on a hidden row";
	mrv->start_note_diff_command ("add note");
	mrv->note_diff_add_note (MidiModel::NotePtr (new Noktal::Note<Beats> (0, Beats (1, 0), Beats (0, 480), 66, 90)), false);
	mrv->apply_note_diff ();
	editor ()->temporal_zoom_step (true);
	program_fixture::iterate_for (50);
	EXPECT_EQ (g->n_events (), 0u);

	row->show_gain_automation (true);
	ASSERT_TRUE (program_fixture::wait_for ([this] { return !fader->hidden (); }, 5000));
	program_fixture::iterate_for (50);
	expect_bars_match (mrv, g);
	editor ()->temporal_zoom_step (false);
	program_fixture::iterate_for (50);
	expect_bars_match (mrv, g);
}

/* The region and note dialogs in the editor, on a session of the dummy
 * backend: the transpose and transform dialogs asked by the region commands
 * and their notes changed as one undo step, legatize and remove overlap,
 * the note menu and its note properties dialog, and the "Choose Top
 * Region" window listing and raising stacked regions. */

#include <algorithm>
#include <functional>
#include <set>
#include <tuple>
#include <vector>

#include <glibmm/main.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/window.h>

#include <gtest/gtest.h>

#include "noktal/note.h"
#include "temporal/beats.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "program/actions.h"
#include "app/ui/velmor_ui.h"
#include "editing/editor/editor.h"
#include "editing/midi/midi_region_view.h"
#include "editing/midi/midi_stream_view.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/notes/note_base.h"
#include "shared_widgets/audio_clock.h"
#include "editing/context/selection.h"
#include "editing/dialogs/edit_note_dialog.h"
#include "editing/dialogs/region_layering_order_editor.h"
#include "editing/dialogs/transform_dialog.h"
#include "editing/dialogs/transpose_dialog.h"

#include "../common/program_fixture.h"
#include "../editing/editor_suite.h"
#include "../editing/midi_test_util.h"

using namespace Temporal;
using VELMOR::MidiModel;
using VELMOR::Transform;
typedef MidiModel::NoteDiffCommand NDC;

namespace {

using midi_test::midi_row_of;
using midi_test::start_with_keys_track;

/* start, length (ticks), pitch, velocity */
typedef std::tuple<int64_t, int64_t, int, int> N;
typedef std::vector<N> Ns;

/* Answers the first dialog of type D that shows while in scope: `set`
 * fills it, then it ends with `response`. `asked` counts the dialogs. */
template <typename D>
class DialogAnswer
{
public:
	DialogAnswer (int response, std::function<void (D&)> set = nullptr)
		: _response (response)
		, _set (set)
	{
		_poll = Glib::signal_timeout ().connect (
		        [this] () {
			        for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				        D* d = dynamic_cast<D*> (w);
				        if (d && d->is_visible () && d != _last) {
					        _last = d;
					        ++asked;
					        if (_set) {
						        _set (*d);
					        }
					        d->response (_response);
				        }
			        }
			        return true;
		        },
		        20);
	}
	~DialogAnswer () { _poll.disconnect (); }
	int asked = 0;

private:
	int _response;
	std::function<void (D&)> _set;
	D* _last = nullptr;
	sigc::connection _poll;
};

class RegionDialogsTest : public midi_test::KeysTrackTest
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (start_with_keys_track ("praxel-regiondialogs", "praxel-regiondialogs-test", tmpdir, app, session, track));
	}
	static void TearDownTestSuite ()
	{
		track.reset ();
		program_fixture::stop_and_remove_home (tmpdir);
	}


	void SetUp () override
	{
		ASSERT_NO_FATAL_FAILURE (take_keys_row ());
		editor ()->get_selection ().clear_regions ();
		ASSERT_TRUE (clear_track ());
		row->set_height (300);
		program_fixture::iterate_for (30);
	}

	/* a region of 8 beats at `at` (samples) holding the notes */
	/* `channels`: of each note in turn, channel 0 for the rest */
	std::shared_ptr<VELMOR::MidiRegion> add_region (Ns const& notes, samplepos_t at = 0, std::string const& name = "keys", Beats len = Beats (8, 0),
	                                                std::vector<int> const& channels = {})
	{
		std::vector<midi_test::NoteSpec> specs;
		size_t k = 0;
		for (N const& n : notes) {
			const int channel = k < channels.size () ? channels[k] : 0;
			++k;
			specs.push_back ({ channel, Beats::ticks (std::get<0> (n)), Beats::ticks (std::get<1> (n)), (int) std::get<2> (n), (int) std::get<3> (n) });
		}
		std::shared_ptr<VELMOR::MidiRegion> r = midi_test::add_notes_region (*session, *track, specs, at, len, Beats (), name);
		EXPECT_TRUE (program_fixture::wait_for ([this, r, &notes] {
			MidiRegionView* v = view_of (r);
			return v && v->events ().size () == notes.size ();
		}, 5000));
		return r;
	}

	static Ns notes_of (std::shared_ptr<VELMOR::MidiRegion> const& r)
	{
		Ns v;
		auto lm = r->model ()->read_lock ();
		for (auto const& n : r->model ()->notes ()) {
			v.emplace_back (n->time ().to_ticks (), n->length ().to_ticks (), n->note (), n->velocity ());
		}
		std::sort (v.begin (), v.end ());
		return v;
	}

	/* the region selected, and in it the notes of these pitches (none: no note selected) */
	void select (std::shared_ptr<VELMOR::MidiRegion> const& r, std::vector<int> const& pitches)
	{
		MidiRegionView* mrv = view_of (r);
		ASSERT_TRUE (mrv);
		editor ()->get_selection ().set (mrv);
		mrv->clear_note_selection_and_report ();
		for (auto const& e : mrv->events ()) {
			if (std::find (pitches.begin (), pitches.end (), e.first->note ()) != pitches.end ()) {
				mrv->note_selected (e.second, true);
			}
		}
		ASSERT_EQ (pitches.size (), mrv->selection ().size ());
	}

	static void run_region_action (char const* name)
	{
		Glib::RefPtr<Gtk::Action> a = Glib::RefPtr<Gtk::ActionGroup> (ActionManager::get_action_group ("Region"))->get_action (name);
		ASSERT_TRUE (a) << name;
		a->activate ();
		program_fixture::iterate_for (20);
	}
};


} // namespace

TEST_F (RegionDialogsTest, TransposeDialogCountsOctavesAndSemitones)
{
	Gtk::Window& parent = app->main_window_ref ();
	struct Case {
		double octaves, semitones;
		int expected;
	};
	const Case cases[] = {
		{ 0, 0, 0 }, { -4, -12, -60 }, { 4, 12, 60 }, { 1, -12, 0 }, { 2, 3, 27 },
		/* held to -4..4 and -12..12 */
		{ -9, 20, -36 }, { 7, -13, 36 },
	};
	for (Case const& c : cases) {
		TransposeDialog d (parent);
		d.octaves_spinner ().set_value (c.octaves);
		d.semitones_spinner ().set_value (c.semitones);
		EXPECT_EQ (c.expected, d.semitones ()) << c.octaves << " octaves, " << c.semitones << " semitones";
	}
	/* typed text beyond the range is held too */
	TransposeDialog d (parent);
	d.octaves_spinner ().set_text ("9");
	d.octaves_spinner ().update ();
	EXPECT_EQ (48, d.semitones ());
}

TEST_F (RegionDialogsTest, TransposeRegionMovesTheSelectedNotesAndUndoes)
{
	const Ns before = { N (0, 960, 60, 100), N (960, 960, 64, 90), N (1920, 960, 67, 80) };
	std::shared_ptr<VELMOR::MidiRegion> r = add_region (before);
	select (r, { 60, 67 });

	const uint32_t depth = session->undo_depth ();
	{
		/* cancelled: nothing changes, no step */
		DialogAnswer<TransposeDialog> answer (Gtk::RESPONSE_CANCEL, [] (TransposeDialog& d) { d.octaves_spinner ().set_value (1); });
		run_region_action ("transpose-region");
		EXPECT_EQ (1, answer.asked);
	}
	EXPECT_EQ (before, notes_of (r));
	EXPECT_EQ (depth, session->undo_depth ());

	{
		DialogAnswer<TransposeDialog> answer (Gtk::RESPONSE_ACCEPT, [] (TransposeDialog& d) {
			d.octaves_spinner ().set_value (1);
			d.semitones_spinner ().set_value (2);
		});
		run_region_action ("transpose-region");
		EXPECT_EQ (1, answer.asked);
	}
	const Ns moved = { N (0, 960, 74, 100), N (960, 960, 64, 90), N (1920, 960, 81, 80) };
	EXPECT_EQ (moved, notes_of (r));
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ ("transpose", session->next_undo ());
	editor ()->undo ();
	EXPECT_EQ (before, notes_of (r));

	/* no note selected: every note of the region moves */
	select (r, {});
	{
		DialogAnswer<TransposeDialog> answer (Gtk::RESPONSE_ACCEPT, [] (TransposeDialog& d) { d.semitones_spinner ().set_value (-12); });
		run_region_action ("transpose-region");
	}
	const Ns down = { N (0, 960, 48, 100), N (960, 960, 52, 90), N (1920, 960, 55, 80) };
	EXPECT_EQ (down, notes_of (r));
	editor ()->undo ();
	EXPECT_EQ (before, notes_of (r));
}

TEST_F (RegionDialogsTest, TransformDialogBuildsTheProgramOfItsRows)
{
	Gtk::Window& parent = app->main_window_ref ();
	typedef std::tuple<int, int, int, double> Op; /* operator, source, property, literal */
	auto program = [] (TransformDialog const& d) {
		std::vector<Op> v;
		for (Transform::Operation const& o : d.get ().ops) {
			v.emplace_back (o.op, o.arg.source, o.arg.prop, o.arg.value.to_double ());
		}
		return v;
	};
	auto set_source = [] (TransformDialog::ValueChooser& vc, int row) { vc.source_combo.set_active (row); };
	const int PUSH = Transform::Operation::PUSH, ADD = Transform::Operation::ADD, SUB = Transform::Operation::SUB,
	          MULT = Transform::Operation::MULT, DIV = Transform::Operation::DIV;
	const int THIS = Transform::Value::THIS_NOTE, LIT = Transform::Value::LITERAL, RND = Transform::Value::RANDOM,
	          IDX = Transform::Value::INDEX, NN = Transform::Value::N_NOTES, NONE = Transform::Value::NOWHERE;
	const int VEL = NDC::Velocity;

	{
		/* the defaults: this note's velocity, no rows */
		TransformDialog d (parent);
		EXPECT_EQ (NDC::Velocity, d.get ().prop);
		EXPECT_EQ (std::vector<Op> ({ Op (PUSH, THIS, VEL, 0) }), program (d));
		EXPECT_FALSE (d.value_chooser ().value_spinner.is_visible ());
		EXPECT_TRUE (d.value_chooser ().property_combo.is_visible ());
	}
	{
		/* channels are shown from 1 and counted from 0 */
		TransformDialog d (parent);
		d.property_combo ().set_active (4);
		set_source (d.value_chooser (), 4); /* exactly */
		d.value_chooser ().value_spinner.set_value (16);
		EXPECT_EQ (NDC::Channel, d.get ().prop);
		EXPECT_TRUE (d.value_chooser ().value_spinner.is_visible ());
		EXPECT_FALSE (d.value_chooser ().property_combo.is_visible ());
		const std::list<Transform::Operation> ops = d.get ().ops;
		ASSERT_EQ (1u, ops.size ());
		EXPECT_EQ (VELMOR::Variant::INT, ops.front ().arg.value.type ());
		EXPECT_EQ (15, ops.front ().arg.value.get_long ());
	}
	{
		/* a random number from 100 to 20 is one from 20 to 100 */
		TransformDialog d (parent);
		set_source (d.value_chooser (), 5);
		EXPECT_TRUE (d.value_chooser ().max_spinner.is_visible ());
		d.value_chooser ().value_spinner.set_value (100);
		d.value_chooser ().max_spinner.set_value (20);
		const std::vector<Op> expected = { Op (PUSH, RND, VEL, 0), Op (PUSH, LIT, VEL, 80), Op (MULT, NONE, VEL, 0), Op (PUSH, LIT, VEL, 20), Op (ADD, NONE, VEL, 0) };
		EXPECT_EQ (expected, program (d));
		d.value_chooser ().value_spinner.set_value (20);
		d.value_chooser ().max_spinner.set_value (100);
		EXPECT_EQ (expected, program (d));
	}
	{
		/* equal steps: a + i (b - a) / (n - 1) */
		TransformDialog d (parent);
		set_source (d.value_chooser (), 6);
		d.value_chooser ().value_spinner.set_value (10);
		d.value_chooser ().max_spinner.set_value (70);
		const std::vector<Op> expected = { Op (PUSH, IDX, VEL, 0), Op (PUSH, LIT, VEL, 60), Op (MULT, NONE, VEL, 0), Op (PUSH, NN, VEL, 0),
			                           Op (PUSH, LIT, VEL, 1), Op (SUB, NONE, VEL, 0), Op (DIV, NONE, VEL, 0), Op (PUSH, LIT, VEL, 10),
			                           Op (ADD, NONE, VEL, 0) };
		EXPECT_EQ (expected, program (d));
	}
	{
		/* rows follow the property being set: the range and the literal's type */
		TransformDialog d (parent);
		d.property_combo ().set_active (3); /* length */
		double lo, hi;
		d.value_chooser ().value_spinner.get_range (lo, hi);
		EXPECT_DOUBLE_EQ (1.0 / 64.0, lo);
		EXPECT_DOUBLE_EQ (32, hi);
		EXPECT_EQ (2u, d.value_chooser ().value_spinner.get_digits ());
		d.add_button ().clicked ();
		d.add_button ().clicked ();
		ASSERT_EQ (2u, d.operation_rows ().size ());
		TransformDialog::OperationChooser* first = d.operation_rows ().front ();
		first->value_chooser.value_spinner.get_range (lo, hi);
		EXPECT_DOUBLE_EQ (1.0 / 64.0, lo);
		EXPECT_DOUBLE_EQ (32, hi);
		/* "* exactly 0.5" as a beat literal */
		first->operator_combo.set_active (2);
		first->value_chooser.source_combo.set_active (4);
		first->value_chooser.value_spinner.set_value (0.5);
		/* the second row goes; the seed and the first stay */
		d.operation_rows ().back ()->remove_button.clicked ();
		EXPECT_EQ (1u, d.operation_rows ().size ());
		const std::list<Transform::Operation> ops = d.get ().ops;
		ASSERT_EQ (3u, ops.size ());
		EXPECT_EQ (NDC::Length, d.get ().prop);
		auto lit = std::next (ops.begin ());
		EXPECT_EQ (VELMOR::Variant::BEATS, lit->arg.value.type ());
		EXPECT_EQ (960, lit->arg.value.get_long ());
		EXPECT_EQ (Transform::Operation::MULT, ops.back ().op);
		/* the removed row's widgets go once the click is over */
		program_fixture::iterate_for (20);
		first->remove_button.clicked ();
		EXPECT_EQ (std::vector<Op> ({ Op (PUSH, THIS, VEL, 0) }), program (d));
		program_fixture::iterate_for (20);
		EXPECT_TRUE (d.operation_rows ().empty ());
	}
}

TEST_F (RegionDialogsTest, TransformRegionSetsVelocitiesByTheProgram)
{
	const Ns before = { N (0, 480, 60, 100), N (480, 480, 62, 100), N (960, 480, 64, 100), N (1440, 480, 65, 100) };
	std::shared_ptr<VELMOR::MidiRegion> r = add_region (before);
	select (r, { 60, 62, 64, 65 });
	const uint32_t depth = session->undo_depth ();

	/* velocity = equal steps from 20 to 80, then - 5 */
	DialogAnswer<TransformDialog> answer (Gtk::RESPONSE_OK, [] (TransformDialog& d) {
		d.value_chooser ().source_combo.set_active (6);
		d.value_chooser ().value_spinner.set_value (20);
		d.value_chooser ().max_spinner.set_value (80);
		d.add_button ().clicked ();
		TransformDialog::OperationChooser* row = d.operation_rows ().front ();
		row->operator_combo.set_active (1); /* - */
		row->value_chooser.source_combo.set_active (4);
		row->value_chooser.value_spinner.set_value (5);
	});
	run_region_action ("transform-region");
	EXPECT_EQ (1, answer.asked);
	const Ns after = { N (0, 480, 60, 15), N (480, 480, 62, 35), N (960, 480, 64, 55), N (1440, 480, 65, 75) };
	EXPECT_EQ (after, notes_of (r));
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ ("transform", session->next_undo ());
	editor ()->undo ();
	EXPECT_EQ (before, notes_of (r));
}

/* Rows aimed at start times and lengths take beat values, and equal steps
 * over a single note give it the first value; each run is one step that
 * undo takes back. */
TEST_F (RegionDialogsTest, TransformRowsSetStartTimesLengthsAndSingleNotes)
{
	const int64_t q = Temporal::Beats::PPQN;
	const Ns before = { N (0, q, 60, 100), N (q, q, 62, 90), N (2 * q, q, 64, 80) };
	struct Case {
		const char* what;
		std::vector<int> selected;
		std::function<void (TransformDialog&)> set;
		Ns after;
	};
	const Case cases[] = {
		{ "length: this note's length * 0.5", { 60, 62, 64 },
		  [] (TransformDialog& d) {
			  d.property_combo ().set_active (3); /* length */
			  d.value_chooser ().source_combo.set_active (0);
			  d.value_chooser ().property_combo.set_active (3);
			  d.add_button ().clicked ();
			  TransformDialog::OperationChooser* row = d.operation_rows ().front ();
			  row->operator_combo.set_active (2); /* * */
			  row->value_chooser.source_combo.set_active (4);
			  row->value_chooser.value_spinner.set_value (0.5);
		  },
		  { N (0, q / 2, 60, 100), N (q, q / 2, 62, 90), N (2 * q, q / 2, 64, 80) } },
		{ "start time: this note's start + 0.25 beats", { 62, 64 },
		  [] (TransformDialog& d) {
			  d.property_combo ().set_active (2); /* start time */
			  d.value_chooser ().source_combo.set_active (0);
			  d.value_chooser ().property_combo.set_active (2);
			  d.add_button ().clicked ();
			  TransformDialog::OperationChooser* row = d.operation_rows ().front ();
			  row->operator_combo.set_active (0); /* + */
			  row->value_chooser.source_combo.set_active (4);
			  row->value_chooser.value_spinner.set_value (0.25);
		  },
		  { N (0, q, 60, 100), N (q + q / 4, q, 62, 90), N (2 * q + q / 4, q, 64, 80) } },
		{ "velocity: equal steps 20 to 80 over one note", { 62 },
		  [] (TransformDialog& d) {
			  d.value_chooser ().source_combo.set_active (6);
			  d.value_chooser ().value_spinner.set_value (20);
			  d.value_chooser ().max_spinner.set_value (80);
		  },
		  { N (0, q, 60, 100), N (q, q, 62, 20), N (2 * q, q, 64, 80) } },
	};
	for (Case const& c : cases) {
		std::shared_ptr<VELMOR::MidiRegion> r = add_region (before);
		select (r, c.selected);
		const uint32_t depth = session->undo_depth ();
		DialogAnswer<TransformDialog> answer (Gtk::RESPONSE_OK, c.set);
		run_region_action ("transform-region");
		EXPECT_EQ (1, answer.asked) << c.what;
		EXPECT_EQ (c.after, notes_of (r)) << c.what;
		EXPECT_EQ (depth + 1, session->undo_depth ()) << c.what;
		editor ()->undo ();
		EXPECT_EQ (before, notes_of (r)) << c.what;
		ASSERT_TRUE (clear_track ());
	}
}

TEST_F (RegionDialogsTest, LegatizeAndRemoveOverlapSetNoteLengths)
{
	struct Case {
		const char* action;
		Ns before;
		Ns after;
		const char* step;
	};
	const Case cases[] = {
		/* each note lasts until the next one starts; the last keeps its length */
		{ "legatize-region", { N (0, 100, 60, 100), N (960, 1920, 62, 100), N (1440, 200, 64, 100) },
		  { N (0, 960, 60, 100), N (960, 480, 62, 100), N (1440, 200, 64, 100) }, "legatize" },
		/* only overlaps are cut; a short note before a gap stays */
		{ "remove-overlap", { N (0, 100, 60, 100), N (960, 1920, 62, 100), N (1440, 200, 64, 100) },
		  { N (0, 100, 60, 100), N (960, 480, 62, 100), N (1440, 200, 64, 100) }, "remove overlap" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.action);
		ASSERT_TRUE (clear_track ());
		std::shared_ptr<VELMOR::MidiRegion> r = add_region (c.before);
		select (r, { 60, 62, 64 });
		const uint32_t depth = session->undo_depth ();
		run_region_action (c.action);
		EXPECT_EQ (c.after, notes_of (r));
		EXPECT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ (c.step, session->next_undo ());
		editor ()->undo ();
		EXPECT_EQ (c.before, notes_of (r));
		/* nothing to change: no step */
		select (r, { 64 });
		run_region_action (c.action);
		EXPECT_EQ (depth, session->undo_depth ());
	}
}

TEST_F (RegionDialogsTest, TwoViewsOfTheSameNotesChangeOnce)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ N (0, 960, 60, 100) });
	/* a second region on the same source at the same start */
	std::shared_ptr<VELMOR::Region> twin = VELMOR::RegionFactory::create (r, true);
	track->playlist ()->add_region (twin, timepos_t (Beats (16, 0)));
	ASSERT_TRUE (program_fixture::wait_for ([this, twin] { return view_of (twin) != nullptr; }, 5000));
	RegionSelection rs;
	rs.add (view_of (r));
	rs.add (view_of (twin));
	ASSERT_EQ (2u, editor ()->midiviews_from_region_selection (rs).size ());
	EXPECT_EQ (1u, editor ()->filter_to_unique_midi_region_views (rs).size ());
	const uint32_t depth = session->undo_depth ();
	VELMOR::Transpose up (5);
	editor ()->apply_midi_note_edit_op (up, rs);
	EXPECT_EQ (Ns ({ N (0, 960, 65, 100) }), notes_of (r));
	EXPECT_EQ (depth + 1, session->undo_depth ());
}

/* A note command over two selected views of the same notes (a region and
 * its copy on the same source) runs in one of them only, or it would move
 * those notes twice; over two regions of their own it runs in each. */
TEST_F (RegionDialogsTest, NoteCommandsRunOnceForViewsOfTheSameNotes)
{
	struct Case {
		const char* what;
		bool shared;
		size_t runs;
	};
	const Case cases[] = { { "the same notes", true, 1 }, { "notes of their own", false, 2 } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ASSERT_TRUE (clear_track ());
		std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ N (0, 960, 60, 100) });
		std::shared_ptr<VELMOR::MidiRegion> other;
		if (c.shared) {
			other = std::dynamic_pointer_cast<VELMOR::MidiRegion> (VELMOR::RegionFactory::create (r, true));
			track->playlist ()->add_region (other, timepos_t (Beats (16, 0)));
		} else {
			other = add_region ({ N (0, 960, 60, 100) }, 10 * session->sample_rate (), "other");
		}
		ASSERT_TRUE (other);
		ASSERT_TRUE (program_fixture::wait_for ([this, other] { return view_of (other) != nullptr; }, 5000));
		editor ()->get_selection ().set (view_of (r));
		editor ()->get_selection ().add (view_of (other));
		ASSERT_EQ (2u, editor ()->get_selection ().regions.size ());

		std::vector<MidiView*> ran;
		editor ()->midi_action ([&ran] (MidiView& v) { ran.push_back (&v); });
		EXPECT_EQ (c.runs, ran.size ());
		ASSERT_FALSE (ran.empty ());
		EXPECT_EQ ((MidiView*) view_of (r), ran.front ()) << "in the selection's order";
	}
}

/* An interval added with one region selected is the view's own step; with
 * several selected, one step of its own name covers them all. */
TEST_F (RegionDialogsTest, AnIntervalAddedToSeveralRegionsIsOneStep)
{
	std::shared_ptr<VELMOR::MidiRegion> a = add_region ({ N (0, 960, 60, 100) }, 0, "a");
	std::shared_ptr<VELMOR::MidiRegion> b = add_region ({ N (480, 480, 64, 90) }, 10 * session->sample_rate (), "b");
	struct Case {
		bool both;
		const char* step;
	};
	const Case cases[] = { { false, "add interval" }, { true, "Add note interval of 3 semitones" } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.step);
		/* a note of the first region selected; the second region added to
		 * the selection has none (notes selected in a view select that
		 * region alone), so it adds nothing */
		select (a, { 60 });
		if (c.both) {
			editor ()->get_selection ().add (view_of (b));
			ASSERT_EQ (2u, editor ()->get_selection ().regions.size ());
		}
		ASSERT_EQ (1u, view_of (a)->selection ().size ());
		const uint32_t depth = session->undo_depth ();
		editor ()->add_semitone_interval (3);
		EXPECT_EQ (Ns ({ N (0, 960, 60, 100), N (0, 960, 63, 100) }), notes_of (a));
		EXPECT_EQ (Ns ({ N (480, 480, 64, 90) }), notes_of (b));
		EXPECT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ (c.step, session->next_undo ());
		editor ()->undo ();
		EXPECT_EQ (Ns ({ N (0, 960, 60, 100) }), notes_of (a));
		EXPECT_EQ (Ns ({ N (480, 480, 64, 90) }), notes_of (b));
		EXPECT_EQ (depth, session->undo_depth ());
		ASSERT_TRUE (program_fixture::wait_for ([this, a, b] { return view_of (a) && view_of (a)->events ().size () == 1 && view_of (b)->events ().size () == 1; }, 5000));
	}
	/* nothing selected in any view: no note and no step */
	editor ()->get_selection ().clear_regions ();
	const uint32_t depth = session->undo_depth ();
	editor ()->add_semitone_interval (3);
	EXPECT_EQ (depth, session->undo_depth ());
}

TEST_F (RegionDialogsTest, ChooseTopRegionListsTopmostFirstAndRaisesWithUndo)
{
	/* three regions stacked over the start, each on a layer of its own */
	std::shared_ptr<VELMOR::MidiRegion> a = add_region ({ N (0, 960, 60, 100) }, 0, "alpha");
	std::shared_ptr<VELMOR::MidiRegion> b = add_region ({ N (0, 960, 62, 100) }, 0, "bravo", Beats (6, 0));
	std::shared_ptr<VELMOR::MidiRegion> c = add_region ({ N (0, 960, 64, 100) }, 0, "charlie", Beats (4, 0));
	/* layers: alpha 0, charlie 1, bravo 2 */
	track->playlist ()->raise_region_to_top (b);
	program_fixture::iterate_for (30);
	ASSERT_EQ (0u, a->layer ());
	ASSERT_EQ (1u, c->layer ());
	ASSERT_EQ (2u, b->layer ());

	editor ()->set_edit_point_preference (Editing::EditAtPlayhead);
	editor ()->set_clicked_routeview (row);
	editor ()->change_region_layering_order (false);
	RegionLayeringOrderEditor* w = editor ()->layering_window ();
	ASSERT_TRUE (w);
	ASSERT_TRUE (program_fixture::wait_for ([w] { return w->is_visible (); }, 5000));
	EXPECT_EQ ("Choose Top Region", w->get_title ());
	EXPECT_EQ ("Keys", w->track_name_label ().get_text ());

	auto names = [w] {
		std::vector<std::string> v;
		for (RegionView* rv : w->listed ()) {
			v.push_back (rv->region ()->name ());
		}
		return v;
	};
	/* the row selected in the list, counted from the top */
	auto selected_row = [w] () -> int {
		std::vector<Gtk::TreeModel::Path> p = w->list_view ().get_selection ()->get_selected_rows ();
		return p.size () == 1 ? p.front ()[0] : -1;
	};
	EXPECT_EQ (std::vector<std::string> ({ "bravo", "charlie", "alpha" }), names ());
	/* the topmost is selected, and nothing was raised for it */
	const uint32_t depth = session->undo_depth ();
	program_fixture::iterate_for (30);
	EXPECT_EQ (0, selected_row ());
	EXPECT_EQ (depth, session->undo_depth ());
	EXPECT_EQ (2u, b->layer ());

	/* choosing the second raises it; the list follows */
	Gtk::TreeModel::Children rows = w->list_view ().get_model ()->children ();
	w->list_view ().get_selection ()->select (*std::next (rows.begin ()));
	ASSERT_TRUE (program_fixture::wait_for ([&] { return names ().front () == "charlie"; }, 5000));
	EXPECT_EQ (2u, c->layer ());
	EXPECT_EQ (std::vector<std::string> ({ "charlie", "bravo", "alpha" }), names ());
	EXPECT_EQ (0, selected_row ());
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ ("raise region to top", session->next_undo ());

	editor ()->undo ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return names ().front () == "bravo"; }, 5000));
	EXPECT_EQ (2u, b->layer ());
	EXPECT_EQ (1u, c->layer ());

	/* a region's menu offers "Choose Top..." only with manual layering and
	 * while the window is down */
	auto menu_offers_choose_top = [&] () {
		Gtk::Menu* m = editor ()->build_region_context_menu (view_of (a));
		for (Gtk::Widget* w : m->get_children ()) {
			Gtk::MenuItem* top = dynamic_cast<Gtk::MenuItem*> (w);
			Gtk::Menu* sub = top ? top->get_submenu () : nullptr;
			if (!sub) {
				continue;
			}
			for (Gtk::Widget* c : sub->get_children ()) {
				Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (c);
				Gtk::Label* l = mi ? dynamic_cast<Gtk::Label*> (mi->get_child ()) : nullptr;
				if (l && l->get_text () == "Choose Top...") {
					return true;
				}
			}
		}
		return false;
	};
	const VELMOR::LayerModel saved_model = VELMOR::Config->get_layer_model ();
	VELMOR::Config->set_layer_model (VELMOR::Manual);
	EXPECT_FALSE (menu_offers_choose_top ()) << "the window is up";
	w->hide ();
	EXPECT_TRUE (menu_offers_choose_top ());
	VELMOR::Config->set_layer_model (VELMOR::LaterHigher);
	EXPECT_FALSE (menu_offers_choose_top ());
	VELMOR::Config->set_layer_model (saved_model);
	editor ()->change_region_layering_order (false);
	ASSERT_TRUE (program_fixture::wait_for ([w] { return w->is_visible (); }, 5000));

	/* a position with one region: the window hides and stops following */
	track->playlist ()->remove_region (b);
	track->playlist ()->remove_region (c);
	ASSERT_TRUE (program_fixture::wait_for ([w] { return !w->is_visible (); }, 5000));
	EXPECT_FALSE (w->follows_playlist ());
}

TEST_F (RegionDialogsTest, NoteMenuOffersTheNoteOperations)
{
	const Ns before = { N (0, 100, 60, 100), N (960, 1920, 62, 100), N (1440, 200, 64, 100) };
	std::shared_ptr<VELMOR::MidiRegion> r = add_region (before);
	MidiRegionView* mrv = view_of (r);
	ASSERT_TRUE (mrv);
	NoteBase* clicked = nullptr;
	for (auto const& e : mrv->events ()) {
		if (e.first->note () == 62) {
			clicked = e.second;
		}
	}
	ASSERT_TRUE (clicked);

	/* label and sensitivity of each item */
	typedef std::vector<std::pair<std::string, bool>> Items;
	auto popup = [clicked] () {
		GdkEvent ev = {};
		ev.button.type = GDK_BUTTON_RELEASE;
		ev.button.button = 3;
		ev.button.time = GDK_CURRENT_TIME;
		editor ()->popup_note_context_menu (clicked->item (), &ev);
		Items items;
		Gtk::Menu* m = editor ()->note_menu ();
		EXPECT_TRUE (m);
		if (m) {
			for (Gtk::Widget* w : m->get_children ()) {
				Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
				Gtk::Label* l = mi ? dynamic_cast<Gtk::Label*> (mi->get_child ()) : nullptr;
				items.emplace_back (l ? std::string (l->get_text ()) : std::string (), w->is_sensitive ());
			}
			m->popdown ();
		}
		return items;
	};
	auto activate = [] (std::string const& label) {
		Gtk::MenuItem* mi = editor_test::menu_item_showing (editor ()->note_menu (), label);
		if (mi) {
			mi->activate ();
		}
		return mi != nullptr;
	};

	/* the region is not selected and no note is: no "Delete", the
	 * operations on several notes are off */
	editor ()->get_selection ().clear_regions ();
	mrv->clear_note_selection_and_report ();
	EXPECT_EQ (Items ({ { "Edit...", true }, { "Transpose...", true }, { "Legatize", false }, { "Quantize...", true }, { "Remove Overlap", false },
	                    { "Transform...", true }, { "Strum Forward", false }, { "Strum Backward", false } }),
	           popup ());
	/* one selected note: still off */
	mrv->note_selected (clicked, false);
	Items one = popup ();
	ASSERT_FALSE (one.empty ());
	EXPECT_EQ (std::make_pair (std::string ("Delete"), true), one.front ());
	EXPECT_FALSE (one[3].second);

	/* two selected notes in the clicked note's view, whose region is not
	 * selected: the view is still worked on */
	for (auto const& e : mrv->events ()) {
		if (e.first->note () == 64) {
			mrv->note_selected (e.second, true);
		}
	}
	Items two = popup ();
	ASSERT_EQ (9u, two.size ());
	for (auto const& i : two) {
		EXPECT_TRUE (i.second) << i.first;
	}
	const uint32_t depth = session->undo_depth ();
	ASSERT_TRUE (activate ("Remove Overlap"));
	EXPECT_EQ (Ns ({ N (0, 100, 60, 100), N (960, 480, 62, 100), N (1440, 200, 64, 100) }), notes_of (r));
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ ("remove overlap", session->next_undo ());
	editor ()->undo ();
	EXPECT_EQ (before, notes_of (r));
}

/* A region whose track shares selection with its route group raises its
 * twins on the group's other tracks too, in the same undo step. */
TEST_F (RegionDialogsTest, ChoosingATopRegionRaisesItsGroupTwins)
{
	VELMOR::MidiTrackList mt = session->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), true,
	                                                    std::shared_ptr<VELMOR::PluginInfo> (), nullptr, nullptr, 1, "Keys Twin", VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (1u, mt.size ());
	std::shared_ptr<VELMOR::MidiTrack> other = mt.front ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return midi_row_of ("Keys Twin") != nullptr; }, 5000));
	VELMOR::RouteGroup* g = session->new_route_group ("pair");
	ASSERT_TRUE (g);
	g->set_select (true);
	g->add (track);
	g->add (other);

	std::shared_ptr<VELMOR::MidiRegion> a = add_region ({ N (0, 960, 60, 100) }, 0, "alpha");
	std::shared_ptr<VELMOR::MidiRegion> b = add_region ({ N (0, 960, 62, 100) }, 0, "bravo", Beats (6, 0));
	/* the twins: copies at the same places on the other track, stacked the same */
	std::shared_ptr<VELMOR::Region> a2 = VELMOR::RegionFactory::create (a, true);
	std::shared_ptr<VELMOR::Region> b2 = VELMOR::RegionFactory::create (b, true);
	other->playlist ()->add_region (a2, a->position ());
	other->playlist ()->add_region (b2, b->position ());
	MidiTimeAxisView* other_row = midi_row_of ("Keys Twin");
	ASSERT_TRUE (program_fixture::wait_for ([other_row] { return other_row->midi_view ()->region_views ().size () == 2; }, 5000));
	ASSERT_EQ (1u, b->layer ());
	ASSERT_EQ (1u, b2->layer ());

	/* twins by the session's rule of equivalence: here the same place and length */
	const VELMOR::RegionEquivalence saved_equivalence = VELMOR::Config->get_region_equivalence ();
	VELMOR::Config->set_region_equivalence (VELMOR::Exact);
	std::vector<RegionView*> eq;
	editor ()->get_equivalent_regions (view_of (a), eq, VELMOR::Properties::group_select.property_id);
	ASSERT_EQ (2u, eq.size ());
	EXPECT_EQ (a2, eq.front ()->region ());
	EXPECT_EQ (a, eq.back ()->region ());

	editor ()->set_edit_point_preference (Editing::EditAtPlayhead);
	editor ()->set_clicked_routeview (row);
	editor ()->change_region_layering_order (false);
	RegionLayeringOrderEditor* w = editor ()->layering_window ();
	ASSERT_TRUE (w);
	ASSERT_TRUE (program_fixture::wait_for ([w] { return w->is_visible () && w->listed ().size () == 2; }, 5000));
	const uint32_t depth = session->undo_depth ();
	Gtk::TreeModel::Children rows = w->list_view ().get_model ()->children ();
	w->list_view ().get_selection ()->select (*std::next (rows.begin ()));
	ASSERT_TRUE (program_fixture::wait_for ([&] { return a->layer () == 1u && a2->layer () == 1u; }, 5000));
	EXPECT_EQ (0u, b2->layer ());
	EXPECT_EQ (depth + 1, session->undo_depth ());
	editor ()->undo ();
	EXPECT_EQ (1u, b->layer ());
	EXPECT_EQ (1u, b2->layer ());

	/* without selection sharing only the chosen one rises */
	g->set_select (false);
	eq.clear ();
	editor ()->get_equivalent_regions (view_of (a), eq, VELMOR::Properties::group_select.property_id);
	EXPECT_EQ (1u, eq.size ());

	VELMOR::Config->set_region_equivalence (saved_equivalence);
	w->hide ();
	g->remove (track);
	g->remove (other);
	other->playlist ()->clear ();
}

/* ---- the note properties dialog */

namespace {

/* channel, start, length (ticks), pitch, velocity */
typedef std::tuple<int, int64_t, int64_t, int, int> CN;
typedef std::vector<CN> CNs;

CNs
channel_notes_of (std::shared_ptr<VELMOR::MidiRegion> const& r)
{
	CNs v;
	auto lm = r->model ()->read_lock ();
	for (auto const& n : r->model ()->notes ()) {
		v.emplace_back (n->channel (), n->time ().to_ticks (), n->length ().to_ticks (), n->note (), n->velocity ());
	}
	std::sort (v.begin (), v.end ());
	return v;
}

std::set<int>
selected_pitches (MidiRegionView const& v)
{
	std::set<int> p;
	for (NoteBase* nb : v.selection ()) {
		p.insert (nb->note ()->note ());
	}
	return p;
}

} // namespace

/* Every property starts as the first note's; a property's button is offered
 * exactly when the selected notes disagree on it. */
TEST_F (RegionDialogsTest, EditNoteDialogOffersTheButtonsOfDisagreeingProperties)
{
	/* pitch 60 and 72 differ only in channel, 64 in start, velocity and length */
	const Ns notes = { N (0, 960, 60, 100), N (960, 480, 64, 90), N (0, 960, 72, 100) };
	std::shared_ptr<VELMOR::MidiRegion> r = add_region (notes, 0, "keys", Beats (8, 0), { 0, 0, 5 });
	MidiRegionView* mrv = view_of (r);
	ASSERT_TRUE (mrv);
	Gtk::Window& parent = app->main_window_ref ();

	struct Case {
		std::vector<int> pitches;
		bool channel, pitch, velocity, time, length;
	};
	const Case cases[] = {
		{ { 64 }, false, false, false, false, false },
		{ { 60, 72 }, true, true, false, false, false },
		{ { 60, 64 }, false, true, true, true, true },
		{ { 60, 64, 72 }, true, true, true, true, true },
	};
	for (Case const& c : cases) {
		select (r, c.pitches);
		const std::set<NoteBase*> sel (mrv->selection ().begin (), mrv->selection ().end ());
		EditNoteDialog d (&parent, mrv, sel);
		EXPECT_EQ ("Note", d.get_title ());
		EXPECT_FALSE (d.get_modal ());
		EXPECT_EQ (c.channel, d.channel_all ().is_sensitive ()) << c.pitches.size () << " notes from " << c.pitches.front ();
		EXPECT_EQ (c.pitch, d.pitch_all ().is_sensitive ()) << c.pitches.front ();
		EXPECT_EQ (c.velocity, d.velocity_all ().is_sensitive ()) << c.pitches.front ();
		EXPECT_EQ (c.time, d.time_all ().is_sensitive ()) << c.pitches.front ();
		EXPECT_EQ (c.length, d.length_all ().is_sensitive ()) << c.pitches.front ();
		for (Gtk::CheckButton* b : { &d.channel_all (), &d.pitch_all (), &d.velocity_all (), &d.time_all (), &d.length_all () }) {
			EXPECT_FALSE (b->get_active ());
		}
		/* the values of the set's first note; the channel counted from 1 */
		MidiView::NoteType const& first = *(*sel.begin ())->note ();
		EXPECT_EQ (first.channel () + 1, d.channel_spinner ().get_value_as_int ());
		EXPECT_EQ (first.note (), d.pitch_spinner ().get_value_as_int ());
		EXPECT_EQ (first.velocity (), d.velocity_spinner ().get_value_as_int ());
		EXPECT_EQ (first.time (), d.time_clock ().last_when ().beats ());
		EXPECT_EQ (first.length (), d.length_clock ().current_duration (timepos_t ()).beats ());
		EXPECT_EQ (AudioClock::BBT, d.time_clock ().mode ());
		EXPECT_TRUE (d.length_clock ().is_duration ());
		EXPECT_FALSE (d.time_clock ().is_duration ());
	}
}

/* What Apply changes, as one undo step "edit note" that undo takes back
 * exactly; with nothing to change no step at all. The notes stay selected. */
TEST_F (RegionDialogsTest, EditNoteDialogAppliesAgreedAndTickedProperties)
{
	/* two beats into the timeline at 120 bpm: the time clock counts from there */
	const samplepos_t at = session->sample_rate ();
	const Ns notes = { N (0, 960, 60, 100), N (960, 960, 64, 90), N (1920, 480, 67, 100) };
	typedef std::function<void (EditNoteDialog&)> Set;
	struct Case {
		char const* what;
		std::vector<int> pitches;
		Set set;
		CNs expected; /* empty: unchanged, and no undo step */
	};
	const Case cases[] = {
		{ "one note, every property", { 64 },
		  [at] (EditNoteDialog& d) {
			  d.channel_spinner ().set_value (3);
			  d.pitch_spinner ().set_value (62);
			  d.velocity_spinner ().set_value (50);
			  d.time_clock ().set (timepos_t (Beats (4, 0)), true);
			  d.length_clock ().set_duration (timecnt_t (Beats (0, 240), timepos_t (Beats ())), true);
		  },
		  { CN (0, 0, 960, 60, 100), CN (0, 1920, 480, 67, 100), CN (2, 3840, 240, 62, 50) } },
		{ "typed text is taken over", { 60 },
		  [] (EditNoteDialog& d) {
			  d.pitch_spinner ().set_text ("70");
		  },
		  { CN (0, 0, 960, 70, 100), CN (0, 960, 960, 64, 90), CN (0, 1920, 480, 67, 100) } },
		{ "disagreeing velocity unticked: only the agreed channel applies", { 60, 64 },
		  [] (EditNoteDialog& d) {
			  d.velocity_spinner ().set_value (30);
			  d.channel_spinner ().set_value (16);
		  },
		  { CN (0, 1920, 480, 67, 100), CN (15, 0, 960, 60, 100), CN (15, 960, 960, 64, 90) } },
		{ "disagreeing velocity ticked", { 60, 64 },
		  [] (EditNoteDialog& d) {
			  d.velocity_spinner ().set_value (30);
			  d.velocity_all ().set_active (true);
		  },
		  { CN (0, 0, 960, 60, 30), CN (0, 960, 960, 64, 30), CN (0, 1920, 480, 67, 100) } },
		{ "agreed length of two notes applies to both", { 60, 64 },
		  [] (EditNoteDialog& d) {
			  d.length_clock ().set_duration (timecnt_t (Beats (1, 0), timepos_t (Beats ())), true);
		  },
		  { CN (0, 0, 1920, 60, 100), CN (0, 960, 1920, 64, 90), CN (0, 1920, 480, 67, 100) } },
		{ "disagreeing length ticked", { 64, 67 },
		  [] (EditNoteDialog& d) {
			  d.length_clock ().set_duration (timecnt_t (Beats (0, 120), timepos_t (Beats ())), true);
			  d.length_all ().set_active (true);
		  },
		  { CN (0, 0, 960, 60, 100), CN (0, 960, 120, 64, 90), CN (0, 1920, 120, 67, 100) } },
		{ "nothing changed", { 60, 64, 67 }, [] (EditNoteDialog&) {}, {} },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		std::shared_ptr<VELMOR::MidiRegion> r = add_region (notes, at);
		MidiRegionView* mrv = view_of (r);
		ASSERT_TRUE (mrv);
		select (r, c.pitches);
		const CNs before = channel_notes_of (r);
		const uint32_t depth = session->undo_depth ();
		{
			EditNoteDialog d (&app->main_window_ref (), mrv, std::set<NoteBase*> (mrv->selection ().begin (), mrv->selection ().end ()));
			c.set (d);
			d.done (Gtk::RESPONSE_ACCEPT);
		}
		program_fixture::iterate_for (20);
		if (c.expected.empty ()) {
			EXPECT_EQ (before, channel_notes_of (r));
			EXPECT_EQ (depth, session->undo_depth ());
		} else {
			EXPECT_EQ (c.expected, channel_notes_of (r));
			ASSERT_EQ (depth + 1, session->undo_depth ());
			EXPECT_EQ ("edit note", session->next_undo ());
		}
		/* the same notes selected again, by what they now are */
		std::set<int> expected_selection;
		for (int p : c.pitches) {
			expected_selection.insert (p);
		}
		if (std::string (c.what) == "one note, every property") {
			expected_selection = { 62 };
		} else if (std::string (c.what) == "typed text is taken over") {
			expected_selection = { 70 };
		}
		EXPECT_TRUE (program_fixture::wait_for ([&] { return selected_pitches (*mrv) == expected_selection; }, 5000));
		if (!c.expected.empty ()) {
			editor ()->undo ();
			EXPECT_EQ (before, channel_notes_of (r));
			editor ()->redo ();
			EXPECT_EQ (c.expected, channel_notes_of (r));
		}
		editor ()->get_selection ().clear_regions ();
		ASSERT_TRUE (clear_track ());
	}
}

/* "Edit..." of the note menu opens the dialog on the clicked note's view;
 * Cancel changes nothing and leaves the selection, Apply is one undo step,
 * and the dialog goes away after either. */
TEST_F (RegionDialogsTest, NoteMenuEditOpensTheNoteDialog)
{
	const Ns before = { N (0, 960, 60, 100), N (960, 960, 64, 90) };
	std::shared_ptr<VELMOR::MidiRegion> r = add_region (before);
	select (r, { 60, 64 });
	MidiRegionView* mrv = view_of (r);
	NoteBase* clicked = *mrv->selection ().begin ();

	auto open_dialog = [&] () -> EditNoteDialog* {
		GdkEvent ev = {};
		ev.button.type = GDK_BUTTON_RELEASE;
		ev.button.button = 3;
		ev.button.time = GDK_CURRENT_TIME;
		editor ()->popup_note_context_menu (clicked->item (), &ev);
		Gtk::Menu* m = editor ()->note_menu ();
		EditNoteDialog* found = nullptr;
		if (Gtk::MenuItem* mi = editor_test::menu_item_showing (m, "Edit...")) {
			mi->activate ();
		}
		m->popdown ();
		program_fixture::wait_for ([&found] {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				if (EditNoteDialog* d = dynamic_cast<EditNoteDialog*> (w)) {
					if (d->is_visible ()) {
						found = d;
					}
				}
			}
			return found != nullptr;
		}, 5000);
		return found;
	};
	auto dialogs_left = [] () {
		int n = 0;
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			n += dynamic_cast<EditNoteDialog*> (w) ? 1 : 0;
		}
		return n;
	};

	const uint32_t depth = session->undo_depth ();
	EditNoteDialog* d = open_dialog ();
	ASSERT_TRUE (d);
	EXPECT_EQ (&app->main_window_ref (), d->get_transient_for ());
	d->velocity_spinner ().set_value (10);
	d->velocity_all ().set_active (true);
	d->response (Gtk::RESPONSE_CANCEL);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return dialogs_left () == 0; }, 5000));
	EXPECT_EQ (before, notes_of (r));
	EXPECT_EQ (depth, session->undo_depth ());
	EXPECT_EQ (std::set<int> ({ 60, 64 }), selected_pitches (*mrv));

	d = open_dialog ();
	ASSERT_TRUE (d);
	d->velocity_spinner ().set_value (10);
	d->velocity_all ().set_active (true);
	d->response (Gtk::RESPONSE_ACCEPT);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return dialogs_left () == 0; }, 5000));
	EXPECT_EQ (Ns ({ N (0, 960, 60, 10), N (960, 960, 64, 10) }), notes_of (r));
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ ("edit note", session->next_undo ());
	editor ()->undo ();
	EXPECT_EQ (before, notes_of (r));

	/* a view without selected notes opens nothing */
	mrv->clear_note_selection_and_report ();
	editor ()->edit_notes (mrv);
	program_fixture::iterate_for (50);
	EXPECT_EQ (0, dialogs_left ());
}

/* The dialog is not modal: the region may go while it is open, and its
 * notes may be redrawn. Apply then changes only the notes still there, and
 * nothing once the view is gone; closing the window changes nothing. */
TEST_F (RegionDialogsTest, EditNoteDialogOutlivesItsNotesAndView)
{
	const Ns before = { N (0, 960, 60, 100), N (960, 960, 64, 90) };
	std::shared_ptr<VELMOR::MidiRegion> r = add_region (before);
	select (r, { 60, 64 });
	MidiRegionView* mrv = view_of (r);
	const uint32_t depth = session->undo_depth ();

	{
		EditNoteDialog d (&app->main_window_ref (), mrv, std::set<NoteBase*> (mrv->selection ().begin (), mrv->selection ().end ()));
		d.velocity_spinner ().set_value (20);
		d.velocity_all ().set_active (true);
		d.done (Gtk::RESPONSE_DELETE_EVENT);
		EXPECT_EQ (before, notes_of (r));
		EXPECT_EQ (depth, session->undo_depth ());

		/* the note of pitch 60 is removed meanwhile (its item deleted) */
		mrv->clear_note_selection_and_report ();
		for (auto const& e : mrv->events ()) {
			if (e.first->note () == 60) {
				mrv->note_selected (e.second, false);
			}
		}
		mrv->delete_selection ();
		ASSERT_TRUE (program_fixture::wait_for ([mrv] { return mrv->events ().size () == 1; }, 5000));
		d.done (Gtk::RESPONSE_ACCEPT);
		EXPECT_EQ (Ns ({ N (960, 960, 64, 20) }), notes_of (r));
		EXPECT_EQ ("edit note", session->next_undo ());
	}

	select (r, { 64 });
	EditNoteDialog d (&app->main_window_ref (), mrv, std::set<NoteBase*> (mrv->selection ().begin (), mrv->selection ().end ()));
	d.velocity_spinner ().set_value (70);
	const uint32_t with_edits = session->undo_depth ();
	editor ()->get_selection ().clear_regions ();
	track->playlist ()->clear ();
	ASSERT_TRUE (program_fixture::wait_for ([this] { return lane->region_views ().empty (); }, 5000));
	d.done (Gtk::RESPONSE_ACCEPT);
	EXPECT_EQ (with_edits, session->undo_depth ());
	EXPECT_EQ (Ns ({ N (960, 960, 64, 20) }), notes_of (r));
}

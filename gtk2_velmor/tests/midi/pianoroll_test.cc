/* The piano roll on a session of one MIDI track (dummy backend, the real
 * editor): notes drawn with clicks on its canvas land on the beats under
 * the pointer, also past a change of tempo; its edits are steps of its own
 * undo history, which leaves the session's alone; the editor opens it in
 * its window on the selected MIDI region and it follows the selection; the
 * selection's properties pane shows one on the MIDI regions selected. */

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/window.h>

#include <gtest/gtest.h>

#include "noktal/note.h"
#include "temporal/beats.h"
#include "temporal/tempo.h"
#include "temporal/tempo_map.h"
#include "velmor/control/controls.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/playlist.h"
#include "velmor/mixer/track.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "zedor2ezu/bindings.h"

#include "canvas/canvas.h"
#include "canvas/lollipop.h"
#include "canvas/poly_line.h"
#include "canvas/ruler.h"
#include "canvas/fill.h"

#include "app/ui/velmor_ui.h"
#include "editing/context/selection.h"
#include "editing/drags/drag_manager.h"
#include "editing/drags/rubberband_select_drag.h"
#include "editing/drags/verbose_cursor.h"
#include "editing/editor/editor.h"
#include "editing/midi/midi_stream_view.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/notes/hit.h"
#include "editing/notes/midi_cut_buffer.h"
#include "editing/notes/note_base.h"
#include "editing/properties/region_editor.h"
#include "editing/properties/selection_properties_box.h"
#include "editing/automation/automation_line.h"
#include "editing/automation/control_point.h"
#include "editing/midi_tools/chord_box.h"
#include "editing/midi_tools/midi_tools_panel.h"
#include "editing/midi/piano_roll_header.h"
#include "editing/regions/region_ui_settings.h"
#include "velmor/control/automation_list.h"
#include "velmor/control/automation_types.h"
#include "canvas/button.h"
#include "midi/canvas_icon.h"
#include "midi/clip_end_drag.h"
#include "midi/clip_start_drag.h"
#include "midi/end_boundary_rect.h"
#include "midi/pianoroll.h"
#include "midi/pianoroll_automation_lane.h"
#include "midi/pianoroll_midi_background.h"
#include "midi/pianoroll_midi_view.h"
#include "midi/start_boundary_rect.h"
#include "midi/pianoroll_velocity_display.h"
#include "midi/pianoroll_window.h"
#include "midi/pitch_color_dialog.h"
#include "editing/editor/cross_cursor.h"
#include "editing/context/mouse_cursors.h"
#include "config/ui_config.h"
#include "velmor/cues/trigger.h"
#include "velmor/config/rc_configuration.h"
#include "zedor2ezu/actions.h"
#include "zedor2ezu/bindings.h"
#include "zedor2ezu/colors.h"

#include "widgets/tabbable.h"

#include "../common/program_fixture.h"
#include "../common/x_pointer.h"
#include "../editing/editor_suite.h"
#include "../editing/midi_test_util.h"

using namespace Temporal;
using VELMOR::MidiModel;

namespace {

using midi_test::NoteSpec;

/* start, note number of every note of a model, sorted by start */
std::vector<std::pair<Beats, int>>
notes_of (std::shared_ptr<MidiModel> const& m)
{
	std::vector<std::pair<Beats, int>> v;
	auto lm = m->read_lock ();
	for (auto const& n : m->notes ()) {
		v.push_back (std::make_pair (n->time (), (int) n->note ()));
	}
	return v;
}

class PianorollTest : public midi_test::KeysTrackTest
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (midi_test::start_with_keys_track ("praxel-pianoroll", "praxel-pianoroll-test", tmpdir, app, session, track));
	}
	static void TearDownTestSuite ()
	{
		track.reset ();
		program_fixture::stop_and_remove_home (tmpdir);
	}

	void SetUp () override
	{
		ASSERT_NO_FATAL_FAILURE (take_keys_row ());
		ASSERT_TRUE (clear_track ());
		original_map = TempoMap::use ();
	}
	void TearDown () override
	{
		window.reset ();
		pr.reset ();
		TempoMap::update (std::make_shared<TempoMap> (*original_map));
		editor ()->get_selection ().clear ();
		program_fixture::iterate_for (20);
	}

	/* a piano roll in a window of its own on the region */
	void open (std::shared_ptr<VELMOR::MidiRegion> const& r)
	{
		pr.reset (new Pianoroll ("Test Pianoroll", true));
		pr->set_session (session);
		window.reset (new Gtk::Window);
		window->set_default_size (1000, 600);
		window->add (pr->contents ());
		window->show_all ();
		pr->add_region (r, track);
		pr->set_region (r);
		ASSERT_TRUE (program_fixture::wait_for ([this] { return pr->get_canvas ()->get_width () > 500 && pr->active_view (); }, 5000));
		program_fixture::iterate_for (50);
	}

	/* the canvas window's point of a time and a pitch */
	VelmorCanvas::Duple point_of (timepos_t const& t, int pitch) const
	{
		PianorollMidiBackground& bg = pr->background ();
		const double x = pr->time_to_canvas_x (t) - pr->horizontal_adjustment.get_value ();
		const double y = pr->timebar_height () + bg.note_to_y ((uint8_t) pitch) + bg.note_height () / 2;
		return VelmorCanvas::Duple (x, y);
	}

	void pointer (GdkEventType type, VelmorCanvas::Duple const& w, guint state = 0)
	{
		editor_test::canvas_pointer (*pr->get_canvas (), type, w, state, clock);
	}

	/* the draw tool, chosen as the toolbar's button chooses it (a new piano
	 * roll starts with the content tool) */
	void take_draw_tool ()
	{
		ASSERT_EQ (Editing::MouseContent, pr->current_mouse_mode ()) << "a new piano roll starts with the content tool";
		pr->set_mouse_mode (Editing::MouseDraw);
		program_fixture::iterate_for (10);
		ASSERT_EQ (Editing::MouseDraw, pr->current_mouse_mode ());
	}

	/* a click of the draw tool at a time and pitch, scrolled into view */
	void click (timepos_t const& t, int pitch)
	{
		pr->set_horizontal_position (std::max (0.0, pr->time_to_pixel (t) - 200));
		program_fixture::iterate_for (10);
		const VelmorCanvas::Duple p = point_of (t, pitch);
		pointer (GDK_MOTION_NOTIFY, p, 0);
		pointer (GDK_BUTTON_PRESS, p);
		pointer (GDK_BUTTON_RELEASE, p);
		program_fixture::iterate_for (10);
	}

	std::shared_ptr<VELMOR::MidiRegion> add_region (std::vector<NoteSpec> const& notes, samplepos_t at, Beats len)
	{
		return midi_test::add_notes_region (*session, *track, notes, at, len);
	}

	/* a press and release on a canvas item's middle */
	void click_item (VelmorCanvas::Item* item, guint state = 0)
	{
		const VelmorCanvas::Rect r = item->item_to_canvas (item->bounding_box ());
		button (VelmorCanvas::Duple ((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2), state);
	}
	void button (VelmorCanvas::Duple const& w, guint state = 0)
	{
		pointer (GDK_MOTION_NOTIFY, w, state);
		pointer (GDK_BUTTON_PRESS, w, state);
		pointer (GDK_BUTTON_RELEASE, w, state);
		program_fixture::iterate_for (10);
	}
	/* a press of button `b` at `from`, eight moves holding it to `to` and
	 * its release there */
	void drag_with (guint b, VelmorCanvas::Duple const& from, VelmorCanvas::Duple const& to)
	{
		const guint mask = b == 1 ? GDK_BUTTON1_MASK : b == 2 ? GDK_BUTTON2_MASK : GDK_BUTTON3_MASK;
		auto send = [this, b] (GdkEventType t, VelmorCanvas::Duple const& w, guint state) {
			GdkEvent ev = {};
			ev.type = t;
			if (t == GDK_MOTION_NOTIFY) {
				ev.motion.time = (clock += 10);
				ev.motion.x = w.x;
				ev.motion.y = w.y;
				ev.motion.state = state;
			} else {
				ev.button.time = (clock += 10);
				ev.button.x = w.x;
				ev.button.y = w.y;
				ev.button.button = b;
				ev.button.state = state;
			}
			pr->get_canvas ()->handle_event (&ev);
		};
		send (GDK_MOTION_NOTIFY, from, 0);
		send (GDK_BUTTON_PRESS, from, 0);
		for (int i = 1; i <= 8; ++i) {
			send (GDK_MOTION_NOTIFY, VelmorCanvas::Duple (from.x + (to.x - from.x) * i / 8, from.y + (to.y - from.y) * i / 8), mask);
		}
		send (GDK_BUTTON_RELEASE, to, mask);
		program_fixture::iterate_for (10);
	}
	/* a point of the active view's velocity lane in the canvas window: a
	 * beat and a fraction of the lane's height */
	VelmorCanvas::Duple velocity_at (double beat, double up) const
	{
		VelmorCanvas::Rectangle& base = pr->active_view ()->velocity_display ()->base ();
		const VelmorCanvas::Rect b = base.item_to_canvas (base.get ());
		const timepos_t t (Beats::ticks ((int64_t) std::llround (beat * Beats::PPQN)));
		return VelmorCanvas::Duple (pr->time_to_canvas_x (t) - pr->horizontal_adjustment.get_value (), b.y0 + (b.y1 - b.y0) * (1 - up));
	}
	/* a context click (the third button pressed and released) at a point
	 * of the canvas window, and what it opens given its moment */
	void context_click (VelmorCanvas::Duple const& w)
	{
		GdkEvent ev = {};
		ev.type = GDK_BUTTON_PRESS;
		ev.button.time = (clock += 10);
		ev.button.x = w.x;
		ev.button.y = w.y;
		ev.button.button = 3;
		pr->get_canvas ()->handle_event (&ev);
		ev.type = GDK_BUTTON_RELEASE;
		ev.button.state = GDK_BUTTON3_MASK;
		pr->get_canvas ()->handle_event (&ev);
		program_fixture::iterate_for (10);
	}
	/* the (pitch, channel) of the active view's selected notes, sorted */
	std::vector<std::pair<int, int>> selected () const
	{
		std::vector<std::pair<int, int>> v;
		for (NoteBase* n : pr->active_view ()->selection ()) {
			v.push_back (std::make_pair ((int) n->note ()->note (), (int) n->note ()->channel ()));
		}
		std::sort (v.begin (), v.end ());
		return v;
	}
	/* a key of the canvas keyboard, pressed with `state` */
	void click_key (int pitch, guint state = 0)
	{
		PianorollMidiBackground& bg = pr->background ();
		const double x = pr->header_width () - 4;
		const double y = pr->timebar_height () + bg.note_to_y ((uint8_t) pitch) + bg.note_height () / 2;
		button (VelmorCanvas::Duple (x, y), state);
	}

	TempoMap::SharedPtr original_map;
	std::unique_ptr<Pianoroll> pr;
	std::unique_ptr<Gtk::Window> window;
	guint32 clock = 1000;
};

} // namespace

/* A click of the draw tool makes a note at the grid point under the
 * pointer, in beats of the tempo map: at 120 bpm, then at 60 bpm after a
 * change at the fourth bar, the same pixel distance is half as many beats.
 * The ruler marks the bars at their samples under the map. */
TEST_F (PianorollTest, DrawnNotesLandOnTheBeatsUnderThePointerPastATempoChange)
{
	{
		TempoMap::WritableSharedPtr map = TempoMap::write_copy ();
		map->set_tempo (Tempo (60, 4), timepos_t (Beats (12, 0)));
		TempoMap::update (map);
	}
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({}, 0, Beats (24, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	ASSERT_NO_FATAL_FAILURE (take_draw_tool ());
	/* close enough for the grid of sixteenths to stand */
	pr->set_samples_per_pixel (200);

	struct Case {
		Beats at;
		int pitch;
	};
	/* before the change, on it, after it (off the beat: a sixteenth) */
	const Case cases[] = { { Beats (2, 0), 60 }, { Beats (5, 480), 62 }, { Beats (12, 0), 64 }, { Beats (14, 0), 65 }, { Beats (17, 1440), 67 } };
	for (Case const& c : cases) {
		click (timepos_t (c.at), c.pitch);
	}
	std::vector<std::pair<Beats, int>> expected;
	for (Case const& c : cases) {
		expected.push_back (std::make_pair (c.at, c.pitch));
	}
	EXPECT_EQ (expected, notes_of (r->model ()));

	/* a drag draws a note as long as the drag, from grid point to grid point */
	{
		const timepos_t from (Beats (20, 0));
		const timepos_t to (Beats (22, 960));
		pr->set_horizontal_position (std::max (0.0, pr->time_to_pixel (from) - 100));
		program_fixture::iterate_for (10);
		const VelmorCanvas::Duple a = point_of (from, 70);
		const VelmorCanvas::Duple b = point_of (to, 70);
		pointer (GDK_MOTION_NOTIFY, a, 0);
		pointer (GDK_BUTTON_PRESS, a);
		for (int i = 1; i <= 10; ++i) {
			pointer (GDK_MOTION_NOTIFY, VelmorCanvas::Duple (a.x + (b.x - a.x) * i / 10, a.y));
		}
		pointer (GDK_BUTTON_RELEASE, b);
		program_fixture::iterate_for (10);
		bool found = false;
		auto lm = r->model ()->read_lock ();
		for (auto const& n : r->model ()->notes ()) {
			if (n->note () == 70) {
				found = true;
				EXPECT_EQ (Beats (20, 0), n->time ());
				EXPECT_EQ (Beats (2, 960), n->length ());
			}
		}
		EXPECT_TRUE (found) << "no note drawn by the drag";
	}

	/* a beat after the change is twice as wide as one before it */
	const double before = pr->time_to_canvas_x (timepos_t (Beats (3, 0))) - pr->time_to_canvas_x (timepos_t (Beats (2, 0)));
	const double after = pr->time_to_canvas_x (timepos_t (Beats (15, 0))) - pr->time_to_canvas_x (timepos_t (Beats (14, 0)));
	EXPECT_NEAR (2.0 * before, after, 1.0);

	/* the bar marks sit at the samples of the bars */
	const int sr = session->sample_rate ();
	std::vector<VelmorCanvas::Ruler::Mark> marks;
	pr->metric_get_bbt (marks, 0, 18 * sr, 0);
	std::vector<double> bars;
	for (VelmorCanvas::Ruler::Mark const& m : marks) {
		if (m.style == VelmorCanvas::Ruler::Mark::Major) {
			bars.push_back (m.position);
		}
	}
	ASSERT_GE (bars.size (), 5u);
	EXPECT_DOUBLE_EQ (0, bars[0]);
	EXPECT_DOUBLE_EQ (2.0 * sr, bars[1]);
	EXPECT_DOUBLE_EQ (6.0 * sr, bars[3]);
	EXPECT_DOUBLE_EQ (10.0 * sr, bars[4]);
}

/* Drawing, deleting, undo and redo in the piano roll are steps of its own
 * history, named after the edit; the session's history keeps its depth
 * through all of them, and the model follows each step. */
TEST_F (PianorollTest, EditsAreUndoneInItsOwnHistoryAndLeaveTheSessionsAlone)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 60, 100 } }, 0, Beats (16, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	ASSERT_NO_FATAL_FAILURE (take_draw_tool ());
	const size_t session_depth = session->undo_history ().undo_depth ();
	const std::vector<std::pair<Beats, int>> start = notes_of (r->model ());
	ASSERT_EQ (1u, start.size ());

	click (timepos_t (Beats (4, 0)), 64);
	const std::vector<std::pair<Beats, int>> drawn = notes_of (r->model ());
	ASSERT_EQ (2u, drawn.size ());
	EXPECT_EQ (1u, pr->undo_history ().undo_depth ());
	EXPECT_EQ (session_depth, session->undo_history ().undo_depth ());

	/* the drawn note is selected: delete takes it */
	pr->set_mouse_mode (Editing::MouseContent);
	PianorollMidiView* v = pr->active_view ();
	ASSERT_TRUE (v);
	v->clear_note_selection ();
	for (auto const& e : v->events ()) {
		if (e.first->note () == 64) {
			v->note_selected (e.second, false);
		}
	}
	ASSERT_EQ (1u, v->selection ().size ());
	pr->delete_ ();
	EXPECT_EQ (start, notes_of (r->model ()));
	EXPECT_EQ (2u, pr->undo_history ().undo_depth ());
	EXPECT_EQ ("delete MIDI", pr->undo_history ().next_undo ());

	struct Step {
		bool undo;
		std::vector<std::pair<Beats, int>> expected;
		size_t undo_depth;
	};
	const Step steps[] = { { true, drawn, 1 }, { true, start, 0 }, { false, drawn, 1 }, { false, start, 2 } };
	for (Step const& s : steps) {
		SCOPED_TRACE (s.undo_depth);
		if (s.undo) {
			pr->undo (1);
		} else {
			pr->redo (1);
		}
		program_fixture::iterate_for (10);
		EXPECT_EQ (s.expected, notes_of (r->model ()));
		EXPECT_EQ (s.undo_depth, pr->undo_history ().undo_depth ());
		EXPECT_EQ (session_depth, session->undo_history ().undo_depth ());
	}
	/* a copied note pasted back: one step of its own, "paste MIDI" */
	v->clear_note_selection ();
	for (auto const& e : v->events ()) {
		v->note_selected (e.second, false);
	}
	ASSERT_EQ (1u, v->selection ().size ());
	pr->copy ();
	const size_t before_paste = pr->undo_history ().undo_depth ();
	pr->keyboard_paste ();
	EXPECT_EQ (before_paste + 1, pr->undo_history ().undo_depth ());
	EXPECT_EQ ("paste MIDI", pr->undo_history ().next_undo ());
	pr->undo (1);
	program_fixture::iterate_for (10);
	EXPECT_EQ (start, notes_of (r->model ()));
	EXPECT_EQ (session_depth, session->undo_history ().undo_depth ());

	/* a press of another tool leaves the piano roll in its note tools */
	pr->set_mouse_mode (Editing::MouseObject);
	EXPECT_EQ (Editing::MouseContent, pr->current_mouse_mode ());

	/* no region left: no steps left to undo */
	pr->remove_regions ();
	EXPECT_EQ (0u, pr->undo_history ().undo_depth ());
	EXPECT_EQ (0u, pr->undo_history ().redo_depth ());
}

/* The piano roll's keys are the shared MIDI and Editing sets, a key the
 * user gave among them: pressed on its canvas they act on the piano roll
 * (its notes, its own history), never on the editor's. */
TEST_F (PianorollTest, KeysOfTheSharedSetsAndTheUsersActOnThePianoroll)
{
	Zedor2ezu::Bindings* editing = Zedor2ezu::Bindings::get_bindings ("Editing");
	ASSERT_TRUE (editing);
	const Zedor2ezu::KeyboardKey user_undo (0, GDK_KEY_F9);
	ASSERT_FALSE (editing->is_bound (user_undo, Zedor2ezu::Bindings::Press)) << "F9 is free in the shipped keys";
	ASSERT_TRUE (editing->add (user_undo, Zedor2ezu::Bindings::Press, "Editing/undo"));

	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 60, 100 } }, 0, Beats (16, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	EXPECT_TRUE (Zedor2ezu::get_widget_bindings (*pr->get_canvas (), "velmor-bindings")) << "the canvas carries the editor's sets";
	const size_t session_depth = session->undo_history ().undo_depth ();
	pr->set_mouse_mode (Editing::MouseContent);
	PianorollMidiView* v = pr->active_view ();
	ASSERT_TRUE (v);
	v->clear_note_selection ();
	for (auto const& e : v->events ()) {
		v->note_selected (e.second, false);
	}
	ASSERT_EQ (1u, v->selection ().size ());

	auto key = [this] (guint keyval, guint state) {
		GdkEventKey ev = {};
		ev.type = GDK_KEY_PRESS;
		ev.window = pr->get_canvas ()->get_window ()->gobj ();
		ev.keyval = keyval;
		ev.state = state;
		ev.time = (clock += 10);
		pr->get_canvas ()->grab_focus ();
		pr->get_canvas ()->event ((GdkEvent*) &ev);
		program_fixture::iterate_for (10);
	};
	/* Up of the MIDI set: the note a semitone up, one step of the piano roll's */
	key (GDK_KEY_Up, 0);
	ASSERT_EQ (1u, notes_of (r->model ()).size ());
	EXPECT_EQ (61, notes_of (r->model ()).front ().second);
	EXPECT_EQ (1u, pr->undo_history ().undo_depth ());
	EXPECT_EQ (session_depth, session->undo_history ().undo_depth ());
	/* the user's key for undo takes it back */
	key (GDK_KEY_F9, 0);
	EXPECT_EQ (60, notes_of (r->model ()).front ().second);
	EXPECT_EQ (0u, pr->undo_history ().undo_depth ());
	EXPECT_EQ (session_depth, session->undo_history ().undo_depth ());

	editing->remove (user_undo, Zedor2ezu::Bindings::Press, false);
}

/* A piano roll that goes takes its own copies of the note, editing and
 * automation commands with it (their handlers call on it); those of the
 * editor stay. */
TEST_F (PianorollTest, ItsOwnCommandGroupsGoWithIt)
{
	const std::string name = "Passing Pianoroll";
	pr.reset (new Pianoroll (name, true));
	pr->set_session (session);
	for (const char* g : { "Notes", "Editing", "Automation" }) {
		EXPECT_TRUE (ActionManager::get_action_group (name + g)) << name + g;
	}
	pr.reset ();
	for (const char* g : { "Notes", "Editing", "Automation" }) {
		EXPECT_FALSE (ActionManager::get_action_group (name + g)) << name + g << " outlives its piano roll";
	}
	EXPECT_TRUE (ActionManager::get_action_group ("Notes")) << "the editor's own";
	EXPECT_TRUE (ActionManager::get_action_group ("Editing"));
}

/* "Edit in separate window..." on a selected MIDI region opens the piano
 * roll window on it, titled after the region; a change of the selection
 * moves it to the newly selected region; closing it only hides it. */
TEST_F (PianorollTest, EditorOpensItsWindowOnTheSelectedRegionAndFollowsTheSelection)
{
	std::shared_ptr<VELMOR::MidiRegion> a = add_region ({ { 0, Beats (0, 0), Beats (1, 0), 60, 100 } }, 0, Beats (8, 0));
	std::shared_ptr<VELMOR::MidiRegion> b = add_region ({ { 0, Beats (0, 0), Beats (1, 0), 72, 100 } }, 48000 * 8, Beats (8, 0));
	ASSERT_TRUE (a && b);
	b->set_name ("second");
	ASSERT_TRUE (editor_test::select_in (*lane, { a }, 3000));
	editor ()->edit_region_in_dedicated_window ();
	PianorollWindow* w = editor ()->pianoroll_window ();
	ASSERT_TRUE (w);
	ASSERT_TRUE (program_fixture::wait_for ([w] { return w->get_mapped (); }, 5000));
	EXPECT_EQ (a, w->pianoroll ().midi_region ());
	EXPECT_EQ (track, w->pianoroll ().midi_track ());
	EXPECT_EQ ("Praxel Pianoroll: " + a->name (), w->get_title ());

	ASSERT_TRUE (editor_test::select_in (*lane, { b }, 3000));
	program_fixture::iterate_for (20);
	EXPECT_EQ (b, w->pianoroll ().midi_region ());
	EXPECT_EQ ("Praxel Pianoroll: second", w->get_title ());

	GdkEvent del = {};
	del.type = GDK_DELETE;
	del.any.window = w->get_window ()->gobj ();
	gtk_main_do_event (&del);
	ASSERT_TRUE (program_fixture::wait_for ([w] { return !w->get_mapped (); }, 5000));
	EXPECT_EQ (w, editor ()->pianoroll_window ());
	EXPECT_EQ (b, w->pianoroll ().midi_region ());
}

/* The selection's properties pane shows a piano roll of the selected MIDI
 * regions that start together, with all of them; of regions that start
 * apart only the last selected; nothing once no region is selected. */
TEST_F (PianorollTest, SelectionPaneShowsThePianorollOfRegionsThatStartTogether)
{
	std::shared_ptr<VELMOR::MidiRegion> a = add_region ({ { 0, Beats (0, 0), Beats (1, 0), 60, 100 } }, 0, Beats (8, 0));
	std::shared_ptr<VELMOR::MidiRegion> b = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 64, 100 } }, 0, Beats (4, 0));
	std::shared_ptr<VELMOR::MidiRegion> c = add_region ({ { 0, Beats (0, 0), Beats (1, 0), 67, 100 } }, 48000 * 10, Beats (4, 0));
	ASSERT_TRUE (a && b && c);
	SelectionPropertiesBox box (SelectionPropertiesBox::ShowRegion);
	box.set_session (session);
	Gtk::Window w;
	w.set_default_size (900, 500);
	w.add (box);
	w.show_all ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return box.get_mapped (); }, 5000));

	struct Case {
		std::vector<std::shared_ptr<VELMOR::Region>> selected;
		size_t shown;
		std::shared_ptr<VELMOR::MidiRegion> active;
	};
	const Case cases[] = { { { a }, 1, a }, { { a, b }, 2, b }, { { a, c }, 1, c } };
	for (Case const& k : cases) {
		SCOPED_TRACE (k.shown);
		ASSERT_TRUE (editor_test::select_in (*lane, k.selected, 3000));
		box.selection_changed ();
		ASSERT_TRUE (box.pianoroll ());
		EXPECT_EQ ("region editor pianoroll", box.pianoroll ()->editor_name ());
		EXPECT_EQ (k.shown, box.pianoroll ()->views ().size ());
		EXPECT_EQ (k.active, box.pianoroll ()->midi_region ());
		EXPECT_TRUE (box.region_box ().get_visible ());
	}
	/* a selection of something else drops it */
	editor ()->get_selection ().set (static_cast<TimeAxisView*> (row));
	box.selection_changed ();
	EXPECT_EQ (nullptr, box.pianoroll ());

	/* and so does the removal of the region it shows */
	ASSERT_TRUE (editor_test::select_in (*lane, { c }, 3000));
	box.selection_changed ();
	ASSERT_TRUE (box.pianoroll ());
	ASSERT_EQ (c, box.pianoroll ()->midi_region ());
	c->playlist ()->remove_region (c);
	EXPECT_TRUE (program_fixture::wait_for ([&box] { return box.pianoroll () == nullptr; }, 5000)) << "the piano roll still shows a removed region";
	EXPECT_FALSE (box.region_box ().get_visible ());
}

/* The velocity lane below the notes has a lollipop per note, under its
 * note and as high as its velocity; it follows drawn and undone notes. */
TEST_F (PianorollTest, VelocityLaneShowsTheVelocitiesOfTheNotes)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 60, 40 }, { 0, Beats (2, 0), Beats (1, 0), 62, 127 } }, 0, Beats (8, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	ASSERT_NO_FATAL_FAILURE (take_draw_tool ());
	PianorollMidiView* v = pr->active_view ();
	ASSERT_TRUE (v && v->velocity_display ());
	EXPECT_GT (pr->velocity_lane_height (), 20.0);
	PianorollVelocityDisplay* d = v->velocity_display ();
	EXPECT_EQ (2u, d->n_lollipops ());
	const double lane = d->base ().get ().height ();
	EXPECT_DOUBLE_EQ (pr->velocity_lane_height (), lane);
	for (auto const& e : v->events ()) {
		SCOPED_TRACE ((int) e.first->note ());
		GhostEvent* g = d->find (e.second);
		ASSERT_TRUE (g && g->item->visible ());
		EXPECT_DOUBLE_EQ (e.second->item ()->item_to_canvas (VelmorCanvas::Duple (e.second->x0 (), 0)).x,
		                  g->item->item_to_canvas (g->item->top ()).x);
		EXPECT_NEAR (lane * e.first->velocity () / 127.0, g->item->length (), 1e-9);
	}
	click (timepos_t (Beats (4, 0)), 64);
	EXPECT_EQ (3u, d->n_lollipops ());
	pr->undo (1);
	program_fixture::iterate_for (10);
	EXPECT_EQ (2u, d->n_lollipops ());
}


/* The engine's controller names are shortened by the piano roll's table,
 * whole names only; a name the table does not know stays as it is, and
 * building the table again changes nothing. */
TEST_F (PianorollTest, ControllerNamesAreShortenedByTheTable)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({}, 0, Beats (4, 0));
	ASSERT_NO_FATAL_FAILURE (open (r));
	struct Case {
		uint32_t type;
		uint32_t id;
		const char* shown;
	};
	const Case cases[] = {
		{ VELMOR::MidiCCAutomation, 1, "Modulation" },
		{ VELMOR::MidiCCAutomation, 74, "Sound Ctrlr 5" },
		{ VELMOR::MidiCCAutomation, 39, "Chn. Vol LSB" },
		{ VELMOR::MidiCCAutomation, 64, "Sustain on/off" },
		{ VELMOR::MidiCCAutomation, 69, "Hold 2 \u226463 off, \u226564 on" },
		{ VELMOR::MidiCCAutomation, 7, "Channel Volume" },
		/* names the table does not hold */
		{ VELMOR::MidiCCAutomation, 3, "Controller 3" },
		{ VELMOR::MidiCCAutomation, 10, "Pan" },
		{ VELMOR::MidiPitchBenderAutomation, 0, "Bender" },
		{ VELMOR::MidiVelocityAutomation, 0, "Velocity" },
		{ VELMOR::MidiChannelPressureAutomation, 0, "Pressure" },
		/* as the automation menu lists it */
		{ VELMOR::MidiNotePressureAutomation, 0, "Polyphonic Pressure" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.shown);
		EXPECT_EQ (c.shown, pr->parameter_name (Noktal::Parameter (c.type, 0, c.id)));
	}
	EXPECT_EQ (74u, Pianoroll::controller_name_map.size ());
	const std::map<std::string, std::string> before = Pianoroll::controller_name_map;
	Pianoroll::build_midi_controller_name_map ();
	EXPECT_EQ (before, Pianoroll::controller_name_map);
}

/* Lanes come from the "A" menu and go with their close icon; they share a
 * third of the height and alternate their fill from a lighter top one; a
 * click in a controller lane adds a point at the value under the pointer,
 * "Clear" removes the lane's events, each one step of the piano roll's own
 * history. Velocity's lane has no "Clear". */
TEST_F (PianorollTest, LanesComeFromTheMenuAndTakePointsAsUndoableSteps)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 60, 100 } }, 0, Beats (8, 0));
	ASSERT_NO_FATAL_FAILURE (open (r));
	const Noktal::Parameter vel (VELMOR::MidiVelocityAutomation);
	const Noktal::Parameter mod (VELMOR::MidiCCAutomation, 0, 1);
	const Noktal::Parameter bend (VELMOR::MidiPitchBenderAutomation);
	ASSERT_EQ (1u, pr->automation_lanes ().size ());
	ASSERT_TRUE (pr->automation_lane (vel));
	EXPECT_FALSE (pr->automation_lane (vel)->clear_button);

	/* the menu: the four kinds first, checked as their lanes are shown */
	Gtk::Menu* m = pr->build_automation_menu ();
	ASSERT_TRUE (m);
	std::vector<Gtk::Widget*> kids = m->get_children ();
	ASSERT_GE (kids.size (), 5u);
	Gtk::CheckMenuItem* vi = dynamic_cast<Gtk::CheckMenuItem*> (kids[0]);
	ASSERT_TRUE (vi);
	EXPECT_EQ ("Velocity", vi->get_label ());
	EXPECT_TRUE (vi->get_active ());
	EXPECT_TRUE (pr->automation_lane (vel)) << "checking the shown lane's item removed it";
	/* the modulation wheel's item, in whatever submenu the builder put it */
	std::function<Gtk::MenuItem* (Gtk::Menu&, std::string const&)> find = [&find] (Gtk::Menu& menu, std::string const& label) -> Gtk::MenuItem* {
		for (Gtk::Widget* w : menu.get_children ()) {
			Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
			if (!mi) {
				continue;
			}
			if (mi->get_label () == label) {
				return mi;
			}
			if (Gtk::Menu* sub = mi->get_submenu ()) {
				if (Gtk::MenuItem* f = find (*sub, label)) {
					return f;
				}
			}
		}
		return nullptr;
	};
	Gtk::MenuItem* modi = find (*m, "1: Modulation");
	ASSERT_TRUE (modi);
	modi->activate ();
	dynamic_cast<Gtk::CheckMenuItem*> (kids[1])->activate ();
	program_fixture::iterate_for (10);
	ASSERT_EQ (3u, pr->automation_lanes ().size ());
	ASSERT_TRUE (pr->automation_lane (mod) && pr->automation_lane (bend));
	EXPECT_TRUE (pr->automation_lane (mod)->clear_button);

	/* two thirds for the notes, the rest shared; colours alternate */
	const double all = pr->get_canvas ()->get_height () - pr->timebar_height ();
	EXPECT_DOUBLE_EQ (std::floor (all * 2 / 3), pr->note_area_height ());
	std::vector<uint32_t> fills;
	for (auto const& l : pr->automation_lanes ()) {
		EXPECT_NEAR ((all - pr->note_area_height ()) / 3, l.second->height (), 1e-9);
		fills.push_back (l.second->rect->fill_color ());
	}
	EXPECT_NE (fills[0], fills[1]);
	EXPECT_EQ (fills[0], fills[2]);

	/* a click in the modulation lane, three quarters up, at beat 2 */
	PianorollMidiView* v = pr->active_view ();
	VelmorCanvas::Rectangle* band = v->automation_band (mod);
	ASSERT_TRUE (band && v->automation_line (mod));
	Pianoroll::AutomationLane* ml = pr->automation_lane (mod);
	const VelmorCanvas::Duple at = band->item_to_canvas (VelmorCanvas::Duple (pr->time_to_pixel (timepos_t (Beats (2, 0))) - pr->time_to_pixel (r->position ()),
	                                                                          ml->y () + ml->height () * 0.25));
	std::shared_ptr<VELMOR::AutomationList> list = v->automation_line (mod)->the_list ();
	ASSERT_TRUE (list);
	const size_t depth = pr->undo_history ().undo_depth ();
	button (at);
	const size_t n = list->size ();
	ASSERT_GE (n, 1u);
	EXPECT_EQ (timepos_t (Beats (2, 0)), list->events ().back ()->when);
	/* the line keeps a margin of two pixels: about three quarters of 127 */
	EXPECT_NEAR (95, list->events ().back ()->value, 3);
	EXPECT_EQ (depth + 1, pr->undo_history ().undo_depth ());
	EXPECT_EQ (n, v->automation_line (mod)->npoints ());

	click_item (ml->clear_button);
	EXPECT_EQ (0u, list->size ());
	EXPECT_EQ ("Clear automation", pr->undo_history ().next_undo ());
	pr->undo (1);
	program_fixture::iterate_for (10);
	EXPECT_EQ (n, list->size ());
	pr->undo (1);
	program_fixture::iterate_for (10);
	EXPECT_EQ (0u, list->size ());

	/* the middle lane closed: the others recoloured as the first and second */
	click_item (pr->automation_lane (mod)->close_icon);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return !pr->automation_lane (mod); }, 2000));
	ASSERT_EQ (2u, pr->automation_lanes ().size ());
	EXPECT_EQ (fills[0], pr->automation_lanes ().begin ()->second->rect->fill_color ());
	EXPECT_EQ (fills[1], pr->automation_lanes ().rbegin ()->second->rect->fill_color ());
	EXPECT_FALSE (v->automation_line (mod));

	/* without the velocity lane the notes take the whole height */
	pr->toggle_automation (vel);
	pr->toggle_automation (bend);
	program_fixture::iterate_for (10);
	EXPECT_TRUE (pr->automation_lanes ().empty ());
	EXPECT_DOUBLE_EQ (all, pr->note_area_height ());
	EXPECT_FALSE (v->velocity_display ()->base ().visible ());
}

/* A click on a key selects the notes of its pitch on the channels the
 * track plays, Shift adds them, Ctrl toggles them. */
TEST_F (PianorollTest, KeyboardSelectsAPitchOnTheChannelsTheTrackPlays)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 60, 100 },
	                                                      { 1, Beats (2, 0), Beats (1, 0), 60, 100 },
	                                                      { 2, Beats (3, 0), Beats (1, 0), 60, 100 },
	                                                      { 0, Beats (4, 0), Beats (1, 0), 64, 100 } },
	                                                    0, Beats (8, 0));
	ASSERT_NO_FATAL_FAILURE (open (r));
	const uint16_t mask = track->playback_channel_mask ();
	track->set_playback_channel_mask (0x3);
	click_key (60);
	const std::vector<std::pair<int, int>> c60 = { { 60, 0 }, { 60, 1 } };
	EXPECT_EQ (c60, selected ());
	click_key (64, GDK_SHIFT_MASK);
	const std::vector<std::pair<int, int>> both = { { 60, 0 }, { 60, 1 }, { 64, 0 } };
	EXPECT_EQ (both, selected ());
	click_key (60, GDK_CONTROL_MASK);
	const std::vector<std::pair<int, int>> c64 = { { 64, 0 } };
	EXPECT_EQ (c64, selected ());
	track->set_playback_channel_mask (mask);
}

/* The notes an operation on all notes takes from the piano roll are those
 * of the channel it shows; the channels it reports are the track's. */
TEST_F (PianorollTest, AllTheNotesAreThoseOfTheVisibleChannel)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 60, 100 },
	                                                      { 1, Beats (2, 0), Beats (1, 0), 62, 100 },
	                                                      { 1, Beats (3, 0), Beats (1, 0), 64, 100 },
	                                                      { 2, Beats (4, 0), Beats (1, 0), 65, 100 } },
	                                                    0, Beats (8, 0));
	ASSERT_NO_FATAL_FAILURE (open (r));
	struct Case {
		int channel;
		std::vector<int> pitches;
	};
	for (Case const& c : { Case { 1, { 62, 64 } }, Case { 0, { 60 } }, Case { 2, { 65 } }, Case { 3, {} } }) {
		SCOPED_TRACE (c.channel);
		pr->set_visible_channel (c.channel);
		program_fixture::iterate_for (10);
		Noktal::Sequence<Beats>::Notes got;
		pr->active_view ()->notes_as_notelist (got);
		std::vector<int> pitches;
		for (auto const& n : got) {
			pitches.push_back (n->note ());
		}
		EXPECT_EQ (c.pitches, pitches);
	}
	const uint16_t mask = track->playback_channel_mask ();
	track->set_playback_channel_mask (0x0006);
	EXPECT_EQ (0x0006, pr->active_view ()->get_selected_channels ());
	track->set_playback_channel_mask (mask);
	pr->set_visible_channel (0);
}

/* The inspector shows at the left of the canvas on "<"; its chord box
 * replaces the selected chord with the one clicked, and inverts it. */
TEST_F (PianorollTest, InspectorsChordBoxRewritesTheSelectedChord)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 60, 100 },
	                                                      { 0, Beats (1, 0), Beats (1, 0), 64, 100 },
	                                                      { 0, Beats (1, 0), Beats (1, 0), 67, 100 } },
	                                                    0, Beats (8, 0));
	ASSERT_NO_FATAL_FAILURE (open (r));
	EXPECT_FALSE (pr->inspector_visible ());
	pr->set_inspector_visibility (false);
	EXPECT_FALSE (pr->inspector_visible ());
	pr->inspector_button ().signal_clicked ();
	program_fixture::iterate_for (20);
	ASSERT_TRUE (pr->inspector_visible ());
	EXPECT_TRUE (pr->inspector ().chord_box ().is_visible ());

	auto pitches = [&r] () {
		std::vector<int> p;
		for (auto const& n : notes_of (r->model ())) {
			p.push_back (n.second);
		}
		std::sort (p.begin (), p.end ());
		return p;
	};
	pr->active_view ()->select_all_notes ();
	/* a minor triad on the same root */
	pr->inspector ().chord_box ().ReplaceChord (std::vector<int> { 0, 3, 7 });
	program_fixture::iterate_for (10);
	EXPECT_EQ ((std::vector<int> { 60, 63, 67 }), pitches ());
	/* "Move Up": the lowest note goes an octave up */
	std::vector<VelmorWidgets::VelmorButton*> const& ops = pr->inspector ().chord_box ().operation_buttons ();
	ASSERT_GE (ops.size (), 1u);
	pr->active_view ()->select_all_notes ();
	ops[0]->signal_clicked ();
	program_fixture::iterate_for (10);
	EXPECT_EQ ((std::vector<int> { 63, 67, 72 }), pitches ());
	/* both are steps of the piano roll's history */
	pr->undo (2);
	program_fixture::iterate_for (10);
	EXPECT_EQ ((std::vector<int> { 60, 64, 67 }), pitches ());

	pr->inspector_button ().signal_clicked ();
	program_fixture::iterate_for (10);
	EXPECT_FALSE (pr->inspector_visible ());
}

/* The note mode chosen by its action reaches what the views draw: hits in
 * percussive mode, notes again in sustained mode, and the mode button says
 * which; a region of a drum track is shown in its track's mode. */
TEST_F (PianorollTest, PercussiveModeDrawsTheNotesAsHits)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 60, 100 }, { 0, Beats (2, 0), Beats (1, 0), 64, 100 } }, 0, Beats (8, 0));
	ASSERT_NO_FATAL_FAILURE (open (r));
	auto hits = [this] () {
		size_t n = 0;
		for (auto const& e : pr->active_view ()->events ()) {
			n += dynamic_cast<Hit*> (e.second) != 0;
		}
		return n;
	};
	ASSERT_EQ (VELMOR::Sustained, pr->note_mode ());
	ASSERT_EQ (0u, hits ());

	ASSERT_TRUE (pr->note_mode_action (VELMOR::Percussive));
	pr->note_mode_button.signal_clicked ();
	program_fixture::iterate_for (10);
	EXPECT_EQ (VELMOR::Percussive, pr->note_mode ());
	EXPECT_EQ (VELMOR::Percussive, pr->background ().note_mode ());
	EXPECT_EQ (2u, hits ());
	EXPECT_TRUE (pr->note_mode_button.get_active ());

	pr->note_mode_action (VELMOR::Sustained)->set_active (true);
	program_fixture::iterate_for (10);
	EXPECT_EQ (VELMOR::Sustained, pr->note_mode ());
	EXPECT_EQ (0u, hits ());
	EXPECT_FALSE (pr->note_mode_button.get_active ());

	/* a drum track's region */
	const VELMOR::NoteMode was = track->note_mode ();
	track->set_note_mode (VELMOR::Percussive);
	std::shared_ptr<VELMOR::MidiRegion> d = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 36, 100 } }, 48000 * 20, Beats (8, 0));
	pr->set_region (d);
	program_fixture::iterate_for (10);
	EXPECT_EQ (VELMOR::Percussive, pr->note_mode ());
	EXPECT_EQ (1u, hits ());
	track->set_note_mode (was);
	pr->note_mode_action (was)->set_active (true);
}

/* The chord box names the chord of the selected notes (nothing for one
 * note), and drawing with a chord chosen draws the whole chord. */
TEST_F (PianorollTest, ChordBoxNamesTheSelectedChordAndDrawsTheChordChosen)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 60, 100 },
	                                                      { 0, Beats (1, 0), Beats (1, 0), 64, 100 },
	                                                      { 0, Beats (1, 0), Beats (1, 0), 67, 100 } },
	                                                    0, Beats (8, 0));
	ASSERT_NO_FATAL_FAILURE (open (r));
	ChordBox& box = pr->inspector ().chord_box ();
	pr->active_view ()->select_all_notes ();
	program_fixture::iterate_for (10);
	EXPECT_EQ ("Cmaj", box.shown_chord ());
	NoteBase* c4 = 0;
	for (auto const& e : pr->active_view ()->events ()) {
		if (e.first->note () == 60) {
			c4 = e.second;
		}
	}
	ASSERT_TRUE (c4);
	pr->active_view ()->note_selected (c4, false);
	program_fixture::iterate_for (10);
	ASSERT_EQ (1u, pr->active_view ()->selection ().size ());
	EXPECT_EQ ("", box.shown_chord ()) << "one note is no chord";

	/* the note tools' actions, as the key-binding sets give them */
	pr->bindings_changed ();
	ASSERT_TRUE (pr->draw_chord_action (1));
	pr->draw_chord_action (1)->set_active (true);
	ASSERT_EQ (EditingContext::_chord_name_list[1], pr->current_draw_chord ());
	box.arpeggiate_button ().set_active (false);
	ASSERT_NO_FATAL_FAILURE (take_draw_tool ());
	click (timepos_t (Beats (4, 0)), 62);
	std::vector<int> at4;
	for (auto const& n : notes_of (r->model ())) {
		if (n.first == Beats (4, 0)) {
			at4.push_back (n.second);
		}
	}
	std::sort (at4.begin (), at4.end ());
	EXPECT_EQ ((std::vector<int> { 62, 65, 69 }), at4) << "a minor triad on the note drawn";
	pr->no_draw_chord ()->set_active (true);
}

/* Snapping to the grid only pulls a position within the snap threshold
 * (pixels at the zoom) to the grid line, unless the snap is ensured. */
TEST_F (PianorollTest, SnapPullsOnlyWithinTheThreshold)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({}, 0, Beats (32, 0));
	ASSERT_NO_FATAL_FAILURE (open (r));
	UIConfiguration& ui = UIConfiguration::instance ();
	const uint32_t threshold_was = ui.get_snap_threshold ();
	ui.set_snap_threshold (25);
	pr->set_samples_per_pixel (100);
	timepos_t line (Beats (8, 0));
	pr->snap_to_internal (line, RoundNearest, SnapToAny_Visual, true);
	const samplepos_t g = line.samples ();

	struct Case {
		samplecnt_t offset;
		bool ensure;
		bool snaps;
	};
	const Case cases[] = { { 2400, false, true }, { -2400, false, true }, { 2600, false, false }, { -2600, false, false }, { 2600, true, true } };
	for (Case const& c : cases) {
		SCOPED_TRACE (std::to_string (c.offset) + (c.ensure ? " ensured" : ""));
		timepos_t ensured (g + c.offset);
		pr->snap_to_internal (ensured, RoundNearest, SnapToAny_Visual, true);
		ASSERT_EQ (g, ensured.samples ()) << "the nearest grid line is the one measured from";
		timepos_t p (g + c.offset);
		pr->snap_to_internal (p, RoundNearest, SnapToAny_Visual, c.ensure);
		EXPECT_EQ (c.snaps ? g : g + c.offset, p.samples ());
	}
	ui.set_snap_threshold (threshold_was);
}

/* How a region was shown comes back when it is shown again: grid, zoom,
 * scroll, lanes and the inspector, kept per region in the program's region
 * settings; a region never shown before is shown whole, with the velocity
 * lane alone. (Regions shown together share the lanes of all of them: the
 * next test.) */
TEST_F (PianorollTest, EachRegionIsShownAgainAsItWasLastShown)
{
	std::shared_ptr<VELMOR::MidiRegion> a = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 60, 100 } }, 0, Beats (32, 0));
	std::shared_ptr<VELMOR::MidiRegion> b = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 62, 100 } }, 48000 * 20, Beats (8, 0));
	ASSERT_TRUE (a && b);
	ASSERT_NO_FATAL_FAILURE (open (a));
	const Noktal::Parameter vel (VELMOR::MidiVelocityAutomation);
	const Noktal::Parameter mod (VELMOR::MidiCCAutomation, 0, 1);

	pr->set_grid_type (Editing::GridTypeBar);
	pr->set_samples_per_pixel (300);
	pr->set_horizontal_position (400);
	pr->add_automation_lane (mod);
	pr->set_inspector_visibility (true);
	program_fixture::iterate_for (20);
	const samplepos_t left = pr->leftmost_sample ();
	EXPECT_GT (left, 0);

	/* another region shown in its place (as the window shows one selected
	 * region after another): whole, and as a new one */
	pr->replace_region (b, track);
	program_fixture::iterate_for (20);
	EXPECT_EQ (b, pr->midi_region ());
	EXPECT_NE (300, pr->samples_per_pixel ());
	pr->set_grid_type (Editing::GridTypeBeatDiv2);
	pr->set_inspector_visibility (false);
	pr->remove_automation_lane (mod);
	program_fixture::iterate_for (20);

	/* back: as it was */
	pr->replace_region (a, track);
	program_fixture::iterate_for (20);
	EXPECT_EQ (Editing::GridTypeBar, pr->grid_type ());
	EXPECT_EQ (300, pr->samples_per_pixel ());
	EXPECT_EQ (left, pr->leftmost_sample ());
	EXPECT_TRUE (pr->automation_lane (vel) && pr->automation_lane (mod));
	EXPECT_TRUE (pr->inspector_visible ());
	/* and b as it was left */
	pr->replace_region (b, track);
	program_fixture::iterate_for (20);
	EXPECT_EQ (Editing::GridTypeBeatDiv2, pr->grid_type ());
	EXPECT_FALSE (pr->inspector_visible ());
	EXPECT_FALSE (pr->automation_lane (mod));

	/* what the program saves with the session holds both */
	RegionUISettingsManager& m (app->region_ui_settings ());
	ASSERT_TRUE (m.find (a->id ()) != m.end ());
	ASSERT_TRUE (m.find (b->id ()) != m.end ());
	EXPECT_EQ (Editing::GridTypeBar, m.find (a->id ())->second.grid_type);
	EXPECT_TRUE (m.find (a->id ())->second.inspector_visible);
}

/* Regions shown together show the lanes that any of them was last shown
 * with, each once, whichever of them is edited; a region's own settings do
 * not narrow them while the others are shown. */
TEST_F (PianorollTest, RegionsShownTogetherShowTheLanesOfAllOfThem)
{
	std::shared_ptr<VELMOR::MidiRegion> a = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 60, 100 } }, 0, Beats (8, 0));
	std::shared_ptr<VELMOR::MidiRegion> b = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 62, 100 } }, 48000 * 20, Beats (8, 0));
	std::shared_ptr<VELMOR::MidiRegion> c = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 64, 100 } }, 48000 * 40, Beats (8, 0));
	ASSERT_TRUE (a && b && c);
	const Noktal::Parameter vel (VELMOR::MidiVelocityAutomation);
	const Noktal::Parameter mod (VELMOR::MidiCCAutomation, 0, 1);
	const Noktal::Parameter bend (VELMOR::MidiPitchBenderAutomation, 0, 0);
	auto lanes = [this] () {
		std::vector<Noktal::Parameter> v;
		for (auto const& l : pr->automation_lanes ()) {
			v.push_back (l.first);
		}
		return v;
	};

	/* each shown alone once: a with the modulation lane, b with pitch bend
	 * and no velocity lane */
	ASSERT_NO_FATAL_FAILURE (open (a));
	pr->add_automation_lane (mod);
	program_fixture::iterate_for (20);
	pr->replace_region (b, track);
	program_fixture::iterate_for (20);
	pr->remove_automation_lane (mod);
	pr->remove_automation_lane (vel);
	pr->add_automation_lane (bend);
	program_fixture::iterate_for (20);
	ASSERT_EQ ((std::vector<Noktal::Parameter> { bend }), lanes ());

	/* both shown, and c never shown before: a's and b's lanes, each once */
	const std::vector<Noktal::Parameter> all = { mod, bend, vel };
	pr->remove_regions ();
	for (auto const& r : { a, b, c }) {
		pr->add_region (r, track);
	}
	pr->set_region (b);
	program_fixture::iterate_for (20);
	EXPECT_EQ (all, lanes ()) << "b edited";
	for (auto const& r : { a, c, b }) {
		pr->set_region (r);
		program_fixture::iterate_for (20);
		EXPECT_EQ (all, lanes ()) << r->name () << " edited";
	}
	/* the lines of every view follow the lanes */
	ASSERT_EQ (3u, pr->views ().size ());
	for (PianorollMidiView* v : pr->views ()) {
		EXPECT_TRUE (v->automation_line (mod) && v->automation_line (bend));
	}

	/* b alone again: as it was last shown, with the others' lanes */
	pr->replace_region (b, track);
	program_fixture::iterate_for (20);
	EXPECT_EQ (all, lanes ());
}

/* The keyboard beside the notes names them from the moment a region is
 * shown (light text on the dark column left of the keys), and still does
 * after the note-name option changes, which reloads the names. */
TEST_F (PianorollTest, KeyboardNamesTheNotesFromTheStart)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 60, 100 } }, 0, Beats (8, 0));
	ASSERT_TRUE (r);
	UIConfiguration& ui (UIConfiguration::instance ());
	const Editing::NoteNameDisplay was = ui.get_note_name_display ();
	ui.set_note_name_display (Editing::Always);
	ASSERT_NO_FATAL_FAILURE (open (r));
	/* light pixels of the names' column (the keys, 20 pixels a scale, left out) */
	auto lit = [this] () {
		GdkWindow* w = pr->get_canvas ()->get_window () ? pr->get_canvas ()->get_window ()->gobj () : nullptr;
		const int names = (int) (pr->header_width () - 25 * UIConfiguration::instance ().get_ui_scale ());
		GdkPixbuf* pb = w && names > 0 ? gdk_pixbuf_get_from_drawable (nullptr, w, nullptr, 0, (int) pr->timebar_height (), 0, 0, names, (int) pr->note_area_height ()) : nullptr;
		if (!pb) {
			return -1;
		}
		const int n = gdk_pixbuf_get_n_channels (pb);
		const int stride = gdk_pixbuf_get_rowstride (pb);
		const guint8* d = gdk_pixbuf_get_pixels (pb);
		int count = 0;
		for (int y = 0; y < gdk_pixbuf_get_height (pb); ++y) {
			for (int x = 0; x < gdk_pixbuf_get_width (pb); ++x) {
				const guint8* p = d + y * stride + x * n;
				count += (p[0] + p[1] + p[2]) / 3 > 0xa0;
			}
		}
		g_object_unref (pb);
		return count;
	};
	ASSERT_GT (pr->header_width (), 40);
	/* a dozen names at the least: each takes tens of light pixels */
	EXPECT_TRUE (program_fixture::wait_for ([&] { return lit () > 200; }, 3000)) << lit () << " light pixels";
	ui.set_note_name_display (Editing::WithMIDNAM);
	program_fixture::iterate_for (20);
	ui.set_note_name_display (Editing::Always);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return lit () > 200; }, 3000)) << lit () << " light pixels after the option changed";
	ui.set_note_name_display (was);
}

/* Without lanes the notes take the whole height below the ruler and the
 * keyboard shows its names' column as the note-name option says, at once
 * when the option changes; with a lane the column stands whatever it says. */
TEST_F (PianorollTest, WithoutLanesTheKeyboardFollowsTheNoteNameOption)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 60, 100 } }, 0, Beats (8, 0));
	ASSERT_TRUE (r);
	UIConfiguration& ui (UIConfiguration::instance ());
	const Editing::NoteNameDisplay was = ui.get_note_name_display ();
	ui.set_note_name_display (Editing::Always);
	ASSERT_NO_FATAL_FAILURE (open (r));
	const Noktal::Parameter vel (VELMOR::MidiVelocityAutomation);
	auto keys_width = [this] () { return pr->keyboard ()->get ().width (); };
	const double named = keys_width ();
	pr->remove_automation_lane (vel);
	program_fixture::iterate_for (10);
	ASSERT_TRUE (pr->automation_lanes ().empty ());
	EXPECT_DOUBLE_EQ (pr->get_canvas ()->get_height () - pr->timebar_height (), pr->note_area_height ());
	EXPECT_DOUBLE_EQ (named, keys_width ()) << "names shown: the column stays";

	ui.set_note_name_display (Editing::Never);
	program_fixture::iterate_for (10);
	EXPECT_LT (keys_width (), named - 50) << "no names: no column";
	EXPECT_DOUBLE_EQ (keys_width (), pr->header_width ());
	ui.set_note_name_display (Editing::Always);
	program_fixture::iterate_for (10);
	EXPECT_DOUBLE_EQ (named, keys_width ());

	ui.set_note_name_display (Editing::Never);
	pr->add_automation_lane (vel);
	program_fixture::iterate_for (10);
	EXPECT_DOUBLE_EQ (named, keys_width ()) << "a lane: the column stands";
	EXPECT_LT (pr->note_area_height (), pr->get_canvas ()->get_height () - pr->timebar_height ());
	ui.set_note_name_display (was);
}

namespace {

/* the fill of every note item of the active view */
std::vector<uint32_t>
note_fills (Pianoroll& pr)
{
	std::vector<uint32_t> v;
	for (auto const& e : pr.active_view ()->events ()) {
		VelmorCanvas::Fill* f = dynamic_cast<VelmorCanvas::Fill*> (e.second->item ());
		v.push_back (f ? f->fill_color () : 0);
	}
	std::sort (v.begin (), v.end ());
	return v;
}

/* the labels of a menu's items */
std::vector<std::string>
menu_labels (Gtk::Menu& m)
{
	std::vector<std::string> v;
	for (Gtk::Widget* w : m.get_children ()) {
		if (Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w)) {
			if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (mi->get_child ())) {
				v.push_back (l->get_text ());
			}
		}
	}
	return v;
}

void
activate_menu_item (Gtk::Menu& m, std::string const& label)
{
	for (Gtk::Widget* w : m.get_children ()) {
		Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
		Gtk::Label* l = mi ? dynamic_cast<Gtk::Label*> (mi->get_child ()) : nullptr;
		if (l && l->get_text () == label) {
			mi->activate ();
			return;
		}
	}
	ADD_FAILURE () << "no item " << label;
}

} // namespace

/* The colour dropdown offers the four ways of colouring notes and the
 * pitch colours' set-up: each mode recolours the notes at once (by pitch:
 * the colour of the note's pitch class), the dropdown shows it, and the
 * region is shown in it again when it comes back. */
TEST_F (PianorollTest, ColourDropdownRecoloursTheNotesAndTheRegionKeepsItsMode)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 3, Beats (1, 0), Beats (1, 0), 62, 40 }, { 0, Beats (2, 0), Beats (1, 0), 65, 120 } }, 0, Beats (8, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	VelmorWidgets::VelmorDropdown& dd = pr->color_mode_dropdown ();
	EXPECT_EQ ((std::vector<std::string> { "Velocity", "Channel", "Track", "Pitch", "Setup" }), dd.item_texts ());
	EXPECT_EQ ("Color Scheme for MIDI events", std::string (dd.get_tooltip_text ()));
	EXPECT_TRUE (dd.get_mapped ());

	const std::vector<uint32_t> saved_pitch_colors = NoteBase::pitch_colors;
	NoteBase::pitch_colors.assign (12, 0x10101080);
	NoteBase::pitch_colors[62 % 12] = 0x204060ff;
	NoteBase::pitch_colors[65 % 12] = 0x608020ff;

	struct Case {
		int item;
		VELMOR::ColorMode mode;
		char const* shown;
	};
	const Case cases[] = { { 3, VELMOR::PitchColors, "Pitch" }, { 1, VELMOR::ChannelColors, "Channel" }, { 0, VELMOR::MeterColors, "Velocity" }, { 2, VELMOR::TrackColor, "Track" },
		               { 1, VELMOR::ChannelColors, "Channel" } };
	std::vector<uint32_t> before = note_fills (*pr);
	for (Case const& c : cases) {
		SCOPED_TRACE (c.shown);
		dd.menu ().items ()[c.item].activate ();
		program_fixture::iterate_for (5);
		EXPECT_EQ (c.mode, pr->color_mode ());
		EXPECT_EQ (c.mode, pr->background ().color_mode ());
		EXPECT_EQ (c.shown, dd.get_active ());
		const std::vector<uint32_t> now = note_fills (*pr);
		ASSERT_EQ (2u, now.size ());
		EXPECT_NE (before, now) << "the notes kept their colours";
		if (c.mode == VELMOR::PitchColors) {
			/* the channel-4 note is off the channel shown (the lowest with
			 * notes, channel 1): faint */
			EXPECT_EQ ((std::vector<uint32_t> { 0x20406026, 0x608020ff }), now);
		}
		before = now;
	}
	/* the same mode again changes nothing */
	dd.menu ().items ()[1].activate ();
	EXPECT_EQ (before, note_fills (*pr));

	/* a new piano roll on the region: by channel, as it was left */
	ASSERT_NO_FATAL_FAILURE (open (r));
	EXPECT_EQ (VELMOR::ChannelColors, pr->color_mode ());
	EXPECT_EQ ("Channel", pr->color_mode_dropdown ().get_active ());
	NoteBase::pitch_colors = saved_pitch_colors;
}

/* "Setup" runs the pitch colour dialog: a colour chosen there recolours
 * the notes of that pitch at once and is kept in the program's state, the
 * dialog grows the colour list to its cycle (every pitch of it with a
 * colour), and the dropdown goes on showing the mode. */
TEST_F (PianorollTest, PitchColourDialogFromSetupRecoloursAndKeepsTheColours)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 13, 100 } }, 0, Beats (8, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	const std::vector<uint32_t> saved_pitch_colors = NoteBase::pitch_colors;
	NoteBase::pitch_colors.assign (12, 0x808080ff);
	pr->color_mode_dropdown ().menu ().items ()[3].activate ();
	ASSERT_EQ (VELMOR::PitchColors, pr->color_mode ());

	/* in the dialog: 14 pitches, a colour for the 14th (note 13) */
	bool seen = false;
	std::vector<std::string> labels;
	sigc::connection c = Glib::signal_timeout ().connect ([&] () {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			PitchColorDialog* d = dynamic_cast<PitchColorDialog*> (w);
			if (!d || !d->get_mapped ()) {
				continue;
			}
			EXPECT_EQ ("Pitch Color Dialog", d->get_title ());
			EXPECT_EQ (12u, d->color_buttons ().size ());
			d->note_cycle ().set_value (14);
			EXPECT_EQ (14u, d->color_buttons ().size ());
			for (Gtk::ColorButton* b : d->color_buttons ()) {
				Gtk::HBox* row = dynamic_cast<Gtk::HBox*> (b->get_parent ());
				std::vector<Gtk::Widget*> kids;
				if (row) {
					kids = row->get_children ();
				}
				Gtk::Label* l = kids.size () == 2 ? dynamic_cast<Gtk::Label*> (kids[1]) : nullptr;
				labels.push_back (l ? std::string (l->get_text ()) : std::string ());
			}
			Gtk::ColorButton* b = d->color_buttons ()[13];
			b->set_color (Zedor2ezu::gdk_color_from_rgba (0x3366ccff));
			g_signal_emit_by_name (b->gobj (), "color-set");
			d->response (Gtk::RESPONSE_ACCEPT);
			seen = true;
			return false;
		}
		return true;
	}, 50);
	pr->color_mode_dropdown ().menu ().items ()[4].activate ();
	c.disconnect ();
	ASSERT_TRUE (seen) << "no pitch colour dialog";
	ASSERT_EQ (14u, labels.size ());
	EXPECT_EQ ("1 (C)", labels[0]);
	EXPECT_EQ ("2 (C\u266f)", labels[1]);
	EXPECT_EQ ("13 (C)", labels[12]);

	/* the list: the cycle of 14, the new 13th with the colour it showed, none without one */
	ASSERT_EQ (14u, NoteBase::pitch_colors.size ());
	EXPECT_EQ (0x3366ccffu, NoteBase::pitch_colors[13]);
	for (uint32_t col : NoteBase::pitch_colors) {
		EXPECT_NE (0u, col & 0xff) << "a pitch without a colour";
	}
	EXPECT_EQ ((std::vector<uint32_t> { 0x3366ccff }), note_fills (*pr));
	EXPECT_EQ ("Pitch", pr->color_mode_dropdown ().get_active ());
	/* kept where the program keeps it */
	XMLNode* kept = VELMOR::Config->instant_xml ("PitchColors");
	ASSERT_TRUE (kept);
	std::string colors;
	ASSERT_TRUE (kept->get_property ("colors", colors));
	EXPECT_EQ (NoteBase::pitch_colors_to_string (), colors);
	NoteBase::pitch_colors = saved_pitch_colors;
}

/* The window of several regions lists them by name in its region
 * dropdown: choosing one makes it the one edited; a region that goes leaves
 * the list and another becomes active. The cue page's piano roll (one
 * region) has no such dropdown. */
TEST_F (PianorollTest, RegionDropdownChoosesTheActiveRegionOfThoseShown)
{
	std::shared_ptr<VELMOR::MidiRegion> a = midi_test::add_notes_region (*session, *track, { { 0, Beats (0, 0), Beats (1, 0), 60, 100 } }, 0, Beats (4, 0), Beats (), "alpha");
	std::shared_ptr<VELMOR::MidiRegion> b = midi_test::add_notes_region (*session, *track, { { 0, Beats (0, 0), Beats (1, 0), 64, 100 } }, 0, Beats (4, 0), Beats (), "beta");
	ASSERT_TRUE (a && b);
	ASSERT_NO_FATAL_FAILURE (open (a));
	pr->add_region (b, track);
	program_fixture::iterate_for (10);
	VelmorWidgets::VelmorDropdown& dd = pr->region_dropdown ();
	EXPECT_TRUE (dd.get_mapped ());
	std::vector<std::string> names = dd.item_texts ();
	std::sort (names.begin (), names.end ());
	EXPECT_EQ ((std::vector<std::string> { a->name (), b->name () }), names);
	EXPECT_EQ (a->name (), dd.get_active ());

	const size_t bi = std::find (dd.item_texts ().begin (), dd.item_texts ().end (), b->name ()) - dd.item_texts ().begin ();
	dd.menu ().items ()[bi].activate ();
	program_fixture::iterate_for (10);
	EXPECT_EQ (b, pr->midi_region ());
	EXPECT_EQ (b->name (), dd.get_active ());

	/* b goes: a is edited again, alone in the list */
	track->playlist ()->remove_region (b);
	b->drop_references ();
	b.reset ();
	ASSERT_TRUE (program_fixture::wait_for ([this, a] { return pr->midi_region () == a; }, 3000));
	EXPECT_EQ ((std::vector<std::string> { a->name () }), pr->region_dropdown ().item_texts ());

	Pianoroll cue ("MIDICueEditor", false, false, true);
	Gtk::Window w;
	w.add (cue.contents ());
	w.show_all ();
	program_fixture::iterate_for (10);
	EXPECT_FALSE (cue.region_dropdown ().get_mapped ());
	EXPECT_FALSE (cue.editing_policy_dropdown ().get_mapped ());
	EXPECT_TRUE (cue.color_mode_dropdown ().get_mapped ());
}

/* The pointer entering the canvas gives it the keys and turns the note
 * commands on; leaving it turns them off and gives the keys back; crossing
 * into a child window of the canvas changes nothing. */
TEST_F (PianorollTest, NoteCommandsWorkWhileThePointerIsOverTheCanvas)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 60, 100 } }, 0, Beats (8, 0));
	ASSERT_NO_FATAL_FAILURE (open (r));
	pr->bindings_changed ();
	ASSERT_TRUE (pr->notes_action_group ());
	auto cross = [this] (GdkEventType t, GdkNotifyType detail) {
		GdkEvent e = {};
		e.type = t;
		e.crossing.window = pr->get_canvas ()->get_window ()->gobj ();
		e.crossing.x = 100;
		e.crossing.y = 100;
		e.crossing.detail = detail;
		e.crossing.time = (clock += 10);
		gtk_widget_event (GTK_WIDGET (pr->get_canvas ()->gobj ()), &e);
		program_fixture::iterate_for (5);
	};
	/* the keys nowhere in the window first */
	window->unset_focus ();
	ASSERT_FALSE (pr->get_canvas ()->is_focus ());

	cross (GDK_ENTER_NOTIFY, GDK_NOTIFY_NONLINEAR);
	EXPECT_TRUE (pr->get_canvas ()->is_focus ()) << "the canvas takes the keys";
	EXPECT_TRUE (pr->notes_action_group ()->get_sensitive ());
	EXPECT_TRUE (pr->midi_note_actions_enabled ());

	cross (GDK_LEAVE_NOTIFY, GDK_NOTIFY_INFERIOR);
	EXPECT_TRUE (pr->notes_action_group ()->get_sensitive ()) << "still over the canvas";
	EXPECT_TRUE (pr->get_canvas ()->is_focus ());

	cross (GDK_LEAVE_NOTIFY, GDK_NOTIFY_NONLINEAR);
	EXPECT_FALSE (pr->notes_action_group ()->get_sensitive ());
	EXPECT_FALSE (pr->midi_note_actions_enabled ());
	EXPECT_FALSE (pr->get_canvas ()->is_focus ()) << "the keys go back to the window";
}

/* A note dragged with the middle button moves as with the first: two rows
 * up, two semitones higher, one step of the piano roll's history. */
TEST_F (PianorollTest, MiddleButtonDragsANoteAsTheFirstDoes)
{
	for (guint button : { 1u, 2u }) {
		SCOPED_TRACE (button);
		std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (2, 0), Beats (1, 0), 60, 100 } }, 0, Beats (8, 0));
		ASSERT_TRUE (r);
		ASSERT_NO_FATAL_FAILURE (open (r));
		pr->set_mouse_mode (Editing::MouseContent);
		program_fixture::iterate_for (10);
		const size_t depth = pr->undo_history ().undo_depth ();
		const VelmorCanvas::Duple from = point_of (timepos_t (Beats (2, 240)), 60);
		const VelmorCanvas::Duple to (from.x, from.y - 2 * pr->background ().note_height ());
		const guint mask = button == 1 ? GDK_BUTTON1_MASK : GDK_BUTTON2_MASK;
		auto send = [this] (GdkEventType t, VelmorCanvas::Duple const& w, guint b, guint state) {
			GdkEvent ev = {};
			ev.type = t;
			if (t == GDK_MOTION_NOTIFY) {
				ev.motion.time = (clock += 10);
				ev.motion.x = w.x;
				ev.motion.y = w.y;
				ev.motion.state = state;
			} else {
				ev.button.time = (clock += 10);
				ev.button.x = w.x;
				ev.button.y = w.y;
				ev.button.button = b;
				ev.button.state = state;
			}
			pr->get_canvas ()->handle_event (&ev);
			program_fixture::iterate_for (5);
		};
		send (GDK_MOTION_NOTIFY, from, 0, 0);
		send (GDK_BUTTON_PRESS, from, button, 0);
		send (GDK_MOTION_NOTIFY, VelmorCanvas::Duple (from.x, from.y - 4), 0, mask);
		send (GDK_MOTION_NOTIFY, to, 0, mask);
		send (GDK_BUTTON_RELEASE, to, button, mask);
		program_fixture::iterate_for (10);
		EXPECT_EQ ((std::vector<std::pair<Beats, int>> { { Beats (2, 0), 62 } }), notes_of (r->model ()));
		EXPECT_EQ (depth + 1, pr->undo_history ().undo_depth ());
		window.reset ();
		pr.reset ();
		ASSERT_TRUE (clear_track ());
	}
}

/* A new piano roll starts with the content tool, its toolbar button lit:
 * a click on empty space draws nothing and lets the selection go, a click
 * on a note selects it and a drag on it moves it, as one step. */
TEST_F (PianorollTest, ANewPianorollStartsWithTheContentTool)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (2, 0), Beats (1, 0), 60, 100 } }, 0, Beats (8, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	ASSERT_EQ (Editing::MouseContent, pr->current_mouse_mode ());
	EXPECT_EQ (Zedor2ezu::ExplicitActive, pr->mouse_mode_buttons[Editing::MouseContent].active_state ());
	EXPECT_NE (Zedor2ezu::ExplicitActive, pr->mouse_mode_buttons[Editing::MouseDraw].active_state ());
	PianorollMidiView* v = pr->active_view ();
	ASSERT_TRUE (v);
	const std::vector<std::pair<Beats, int>> one = { { Beats (2, 0), 60 } };

	/* the note clicked: selected, nothing drawn */
	button (point_of (timepos_t (Beats (2, 240)), 60));
	EXPECT_EQ (1u, v->selection ().size ());
	/* empty space clicked: no note there, the selection gone */
	ASSERT_EQ (0, pr->horizontal_adjustment.get_value ());
	button (point_of (timepos_t (Beats (5, 0)), 64));
	EXPECT_EQ (one, notes_of (r->model ())) << "the content tool draws no note";
	EXPECT_TRUE (v->selection ().empty ());
	EXPECT_EQ (0u, pr->undo_history ().undo_depth ());

	/* a drag on the note: two semitones up */
	const VelmorCanvas::Duple from = point_of (timepos_t (Beats (2, 240)), 60);
	const VelmorCanvas::Duple to (from.x, from.y - 2 * pr->background ().note_height ());
	for (VelmorCanvas::Duple const& at : { from, VelmorCanvas::Duple (from.x, from.y - 4), to }) {
		pointer (GDK_MOTION_NOTIFY, at);
		if (at.y == from.y) {
			pointer (GDK_BUTTON_PRESS, at);
		}
		program_fixture::iterate_for (5);
	}
	pointer (GDK_BUTTON_RELEASE, to);
	program_fixture::iterate_for (10);
	EXPECT_EQ ((std::vector<std::pair<Beats, int>> { { Beats (2, 0), 62 } }), notes_of (r->model ()));
	EXPECT_EQ (1u, pr->undo_history ().undo_depth ());
}

/* Cutting or deleting while a note is dragged ends the drag first: the
 * note goes as one step and the release moves nothing; copying leaves the
 * drag going, and the release moves the note. */
TEST_F (PianorollTest, CutOrDeleteDuringADragEndsTheDragFirst)
{
	struct Case {
		const char* what;
		std::function<void (Pianoroll&)> op;
		bool removes;
	};
	const Case cases[] = {
		{ "cut", [] (Pianoroll& p) { p.cut (); }, true },
		{ "delete", [] (Pianoroll& p) { p.delete_ (); }, true },
		{ "copy", [] (Pianoroll& p) { p.copy (); }, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (2, 0), Beats (1, 0), 60, 100 } }, 0, Beats (8, 0));
		ASSERT_TRUE (r);
		ASSERT_NO_FATAL_FAILURE (open (r));
		ASSERT_EQ (Editing::MouseContent, pr->current_mouse_mode ());
		const VelmorCanvas::Duple from = point_of (timepos_t (Beats (2, 240)), 60);
		const VelmorCanvas::Duple to (from.x, from.y - 2 * pr->background ().note_height ());
		pointer (GDK_MOTION_NOTIFY, from);
		pointer (GDK_BUTTON_PRESS, from);
		program_fixture::iterate_for (5);
		pointer (GDK_MOTION_NOTIFY, VelmorCanvas::Duple (from.x, from.y - 4));
		pointer (GDK_MOTION_NOTIFY, to);
		program_fixture::iterate_for (5);
		ASSERT_TRUE (pr->drags ()->active ());
		ASSERT_EQ (1u, pr->active_view ()->selection ().size ());
		c.op (*pr);
		program_fixture::iterate_for (5);
		EXPECT_EQ (!c.removes, pr->drags ()->active ());
		const size_t depth = pr->undo_history ().undo_depth ();
		pointer (GDK_BUTTON_RELEASE, to);
		program_fixture::iterate_for (10);
		if (c.removes) {
			EXPECT_TRUE (notes_of (r->model ()).empty ());
			EXPECT_EQ (depth, pr->undo_history ().undo_depth ()) << "the release recorded a step";
			pr->undo (1);
			program_fixture::iterate_for (10);
			EXPECT_EQ ((std::vector<std::pair<Beats, int>> { { Beats (2, 0), 60 } }), notes_of (r->model ())) << "undone: the note where it was";
		} else {
			EXPECT_EQ ((std::vector<std::pair<Beats, int>> { { Beats (2, 0), 62 } }), notes_of (r->model ()));
			EXPECT_EQ (depth + 1, pr->undo_history ().undo_depth ());
		}
		window.reset ();
		pr.reset ();
		ASSERT_TRUE (clear_track ());
	}
}

/* Each operation on the selected notes is one step of the piano roll's
 * history named after it; a delete keeps what the cut buffer held, a clear
 * empties it, a cut or copy leaves the notes taken in it. */
TEST_F (PianorollTest, EachCutOperationIsAStepNamedAfterIt)
{
	struct Case {
		Editing::CutCopyOp op;
		const char* step; /* null: no step */
		bool removes;
		int buffered_pitch; /* the note the cut buffer holds after, -1 none */
	};
	const Case cases[] = {
		{ Editing::Delete, "delete MIDI", true, 72 },
		{ Editing::Cut, "cut MIDI", true, 60 },
		{ Editing::Copy, nullptr, false, 60 },
		{ Editing::Clear, "clear MIDI", true, -1 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE ((int) c.op);
		std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (2, 0), Beats (1, 0), 60, 100 }, { 0, Beats (3, 0), Beats (1, 0), 72, 100 } }, 0, Beats (8, 0));
		ASSERT_TRUE (r);
		ASSERT_NO_FATAL_FAILURE (open (r));
		PianorollMidiView* v = pr->active_view ();
		ASSERT_TRUE (v);
		/* the buffer holding the other note before */
		auto select = [&] (int pitch) {
			v->clear_note_selection ();
			for (auto const& e : v->events ()) {
				if (e.first->note () == pitch) {
					v->note_selected (e.second, false);
				}
			}
			ASSERT_EQ (1u, v->selection ().size ());
		};
		ASSERT_NO_FATAL_FAILURE (select (72));
		pr->copy ();
		ASSERT_NO_FATAL_FAILURE (select (60));
		const size_t depth = pr->undo_history ().undo_depth ();

		pr->cut_copy (c.op);
		program_fixture::iterate_for (10);

		const std::vector<std::pair<Beats, int>> both = { { Beats (2, 0), 60 }, { Beats (3, 0), 72 } };
		const std::vector<std::pair<Beats, int>> one = { { Beats (3, 0), 72 } };
		EXPECT_EQ (c.removes ? one : both, notes_of (r->model ()));
		if (c.step) {
			EXPECT_EQ (depth + 1, pr->undo_history ().undo_depth ());
			EXPECT_EQ (c.step, pr->undo_history ().next_undo ());
			pr->undo (1);
			program_fixture::iterate_for (10);
			EXPECT_EQ (both, notes_of (r->model ()));
		} else {
			EXPECT_EQ (depth, pr->undo_history ().undo_depth ());
		}
		if (c.buffered_pitch < 0) {
			EXPECT_TRUE (pr->get_cut_buffer ().midi_notes.empty ());
		} else {
			ASSERT_EQ (1u, pr->get_cut_buffer ().midi_notes.size ());
			std::vector<int> held;
			for (auto const& n : pr->get_cut_buffer ().midi_notes.front ()->notes ()) {
				held.push_back (n->note ());
			}
			EXPECT_EQ ((std::vector<int> { c.buffered_pitch }), held);
		}
		window.reset ();
		pr.reset ();
		ASSERT_TRUE (clear_track ());
	}
}

/* A copy with nothing selected empties the cut buffer, so that a paste
 * after it pastes nothing rather than what was copied before; a delete
 * keeps what the buffer holds. */
TEST_F (PianorollTest, CopyingNothingLeavesNothingToPaste)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (2, 0), Beats (1, 0), 60, 100 } }, 0, Beats (8, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	PianorollMidiView* v = pr->active_view ();
	ASSERT_TRUE (v);
	v->select_all_notes ();
	ASSERT_EQ (1u, v->selection ().size ());
	pr->copy ();
	ASSERT_EQ (1u, pr->get_cut_buffer ().midi_notes.size ());
	v->clear_note_selection ();
	pr->delete_ ();
	EXPECT_EQ (1u, pr->get_cut_buffer ().midi_notes.size ()) << "a delete of nothing emptied the buffer";
	pr->copy ();
	EXPECT_TRUE (pr->get_cut_buffer ().midi_notes.empty ());
	const size_t depth = pr->undo_history ().undo_depth ();
	pr->keyboard_paste ();
	program_fixture::iterate_for (10);
	EXPECT_EQ ((std::vector<std::pair<Beats, int>> { { Beats (2, 0), 60 } }), notes_of (r->model ()));
	EXPECT_EQ (depth, pr->undo_history ().undo_depth ());
}

/* A paste lands under the pointer, in a region that lies later on the
 * timeline too: the copied note goes to the beat pointed at, not the
 * note's length after it. */
TEST_F (PianorollTest, APasteLandsUnderThePointerInARegionLaterOnTheTimeline)
{
	if (!ServerPointer::available ()) {
		GTEST_SKIP () << "needs the XTest extension";
	}
	/* the region at beat 8 of the session (120 bpm) */
	const samplepos_t at = 4 * session->sample_rate ();
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 60, 100 } }, at, Beats (8, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	PianorollMidiView* v = pr->active_view ();
	ASSERT_TRUE (v);
	v->select_all_notes ();
	pr->copy ();
	ASSERT_EQ (1u, pr->get_cut_buffer ().midi_notes.size ());
	pr->set_horizontal_position (0);
	program_fixture::iterate_for (10);
	/* the pointer over beat 4 of the region's notes */
	const VelmorCanvas::Duple p = point_of (r->source_beats_to_absolute_time (Beats (4, 0)), 64);
	ASSERT_TRUE (ServerPointer::move_to (*pr->get_canvas (), (int) p.x, (int) p.y));
	ASSERT_TRUE (program_fixture::wait_for ([this] {
		samplepos_t where;
		bool in;
		return pr->mouse_sample (where, in) && in;
	}, 5000)) << "the pointer is over the canvas";
	const size_t depth = pr->undo_history ().undo_depth ();
	pr->keyboard_paste ();
	program_fixture::iterate_for (10);
	EXPECT_EQ (depth + 1, pr->undo_history ().undo_depth ());
	const std::vector<std::pair<Beats, int>> notes = notes_of (r->model ());
	ASSERT_EQ (2u, notes.size ()) << "the copy was pasted into the region";
	EXPECT_EQ (Beats (1, 0), notes[0].first);
	/* within a pixel's time of the beat pointed at (the grid may snap it there) */
	const Beats slack = Beats::ticks (Beats::PPQN / 8);
	EXPECT_GE (notes[1].first, Beats (4, 0) - slack) << notes[1].first.str ();
	EXPECT_LE (notes[1].first, Beats (4, 0) + slack) << notes[1].first.str ();
	EXPECT_EQ (60, notes[1].second);
}

/* The draw tool dragged across a controller lane draws a line into it: the
 * points land between the beats dragged over, in the region's source beats,
 * as one step of the piano roll's history ("draw automation") and none of
 * the session's. */
TEST_F (PianorollTest, DrawingAcrossALaneDrawsItsLine)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({}, 48000 * 2, Beats (16, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	ASSERT_NO_FATAL_FAILURE (take_draw_tool ());
	const Noktal::Parameter mod (VELMOR::MidiCCAutomation, 0, 1);
	pr->add_automation_lane (mod);
	program_fixture::iterate_for (10);
	PianorollMidiView* v = pr->active_view ();
	VelmorCanvas::Rectangle* band = v->automation_band (mod);
	Pianoroll::AutomationLane* ml = pr->automation_lane (mod);
	ASSERT_TRUE (band && ml && v->automation_line (mod));
	std::shared_ptr<VELMOR::AutomationList> list = v->automation_line (mod)->the_list ();
	ASSERT_TRUE (list);
	ASSERT_EQ (0u, list->size ());
	v->set_active_automation (mod);

	const Beats from_beats (r->position ().beats () + Beats (2, 0));
	const Beats to_beats (r->position ().beats () + Beats (5, 0));
	/* in the canvas window, as the pointer is: scrolled to the region */
	auto at = [&] (Beats const& b, double up) {
		const double y = band->item_to_canvas (VelmorCanvas::Duple (0, ml->y () + ml->height () * (1 - up))).y;
		return VelmorCanvas::Duple (pr->time_to_canvas_x (timepos_t (b)) - pr->horizontal_adjustment.get_value (), y);
	};
	const size_t depth = pr->undo_history ().undo_depth ();
	const size_t session_depth = session->undo_history ().undo_depth ();
	pointer (GDK_MOTION_NOTIFY, at (from_beats, 0.25), 0);
	pointer (GDK_BUTTON_PRESS, at (from_beats, 0.25), 0);
	for (int i = 1; i <= 12; ++i) {
		const Beats b = Beats::ticks (from_beats.to_ticks () + (to_beats - from_beats).to_ticks () * i / 12);
		pointer (GDK_MOTION_NOTIFY, at (b, 0.25 + 0.5 * i / 12), GDK_BUTTON1_MASK);
	}
	pointer (GDK_BUTTON_RELEASE, at (to_beats, 0.75), GDK_BUTTON1_MASK);
	program_fixture::iterate_for (10);

	ASSERT_GE (list->size (), 2u) << "a line, not a point";
	for (auto const& e : list->events ()) {
		EXPECT_GE (e->when, timepos_t (Beats (1, 1800))) << "in source beats, from about beat 2";
		EXPECT_LE (e->when, timepos_t (Beats (5, 120)));
	}
	EXPECT_LT (list->events ().front ()->value, list->events ().back ()->value) << "drawn rising";
	EXPECT_EQ (depth + 1, pr->undo_history ().undo_depth ());
	EXPECT_EQ ("draw automation", pr->undo_history ().next_undo ());
	EXPECT_EQ (session_depth, session->undo_history ().undo_depth ());
	pr->undo (1);
	program_fixture::iterate_for (10);
	EXPECT_EQ (0u, list->size ());
}

/* A line drawn across the lane of a region far along the timeline, either
 * way, draws there: the lane's columns count from the region's start. */
TEST_F (PianorollTest, DrawingAcrossTheLaneOfALaterRegionDrawsItsLine)
{
	struct Case {
		const char* what;
		double from, to;
	};
	const Case cases[] = { { "rightwards", 0.5, 3.5 }, { "leftwards", 3.5, 0.5 } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		std::shared_ptr<VELMOR::MidiRegion> r = add_region ({}, 48000 * 10, Beats (4, 0));
		ASSERT_TRUE (r);
		ASSERT_NO_FATAL_FAILURE (open (r));
		ASSERT_NO_FATAL_FAILURE (take_draw_tool ());
		const Noktal::Parameter mod (VELMOR::MidiCCAutomation, 0, 1);
		pr->add_automation_lane (mod);
		pr->set_horizontal_position (std::max (0.0, pr->time_to_pixel (r->position ()) - 100));
		program_fixture::iterate_for (10);
		PianorollMidiView* v = pr->active_view ();
		VelmorCanvas::Rectangle* band = v->automation_band (mod);
		Pianoroll::AutomationLane* ml = pr->automation_lane (mod);
		ASSERT_TRUE (band && ml && v->automation_line (mod));
		std::shared_ptr<VELMOR::AutomationList> list = v->automation_line (mod)->the_list ();
		ASSERT_TRUE (list);
		v->set_active_automation (mod);
		auto at = [&] (double beat, double up) {
			const double y = band->item_to_canvas (VelmorCanvas::Duple (0, ml->y () + ml->height () * (1 - up))).y;
			const timepos_t t (r->position ().beats () + Beats::ticks ((int64_t) std::llround (beat * Beats::PPQN)));
			return VelmorCanvas::Duple (pr->time_to_canvas_x (t) - pr->horizontal_adjustment.get_value (), y);
		};
		ASSERT_LT (at (4, 0).x, pr->get_canvas ()->get_width ()) << "the region is not in view";
		const size_t depth = pr->undo_history ().undo_depth ();
		drag_with (1, at (c.from, 0.25), at (c.to, 0.75));
		EXPECT_GE (list->size (), 2u) << "a line, not a point";
		EXPECT_EQ (depth + 1, pr->undo_history ().undo_depth ());
		EXPECT_EQ ("draw automation", pr->undo_history ().next_undo ());
		window.reset ();
		pr.reset ();
		ASSERT_TRUE (clear_track ());
	}
}

/* A velocity line drawn either way sets every note it crosses, the one just
 * after the region's start too. */
TEST_F (PianorollTest, VelocityLinesDrawnEitherWayReachTheRegionsStart)
{
	struct Case {
		const char* what;
		double from, to;
	};
	const Case cases[] = { { "rightwards", 0.05, 3.5 }, { "leftwards", 3.5, 0.05 } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats::from_double (0.25), Beats::from_double (0.5), 60, 100 }, { 0, Beats (2, 0), Beats (1, 0), 62, 100 } }, 0, Beats (4, 0));
		ASSERT_TRUE (r);
		ASSERT_NO_FATAL_FAILURE (open (r));
		ASSERT_NO_FATAL_FAILURE (take_draw_tool ());
		pr->set_samples_per_pixel (400);
		pr->set_horizontal_position (0);
		program_fixture::iterate_for (20);
		ASSERT_TRUE (pr->active_view ()->velocity_display ());
		drag_with (1, velocity_at (c.from, 0.25), velocity_at (c.to, 0.25));
		std::vector<int> velocities;
		{
			auto lock = r->model ()->read_lock ();
			for (auto const& n : r->model ()->notes ()) {
				velocities.push_back ((int) n->velocity ());
			}
		}
		ASSERT_EQ (2u, velocities.size ());
		EXPECT_NEAR (32, velocities[0], 8) << "the note just after the start";
		EXPECT_NEAR (32, velocities[1], 8);
		window.reset ();
		pr.reset ();
		ASSERT_TRUE (clear_track ());
	}
}

/* A click on a controller point selects it and draws no note there, the
 * primary modifier toggles it (an unselected point at the press, a selected
 * one at the release), the middle button acts as the first, and a delete
 * click removes the point as one step of the piano roll's history. */
TEST_F (PianorollTest, ClicksOnControllerPointsSelectThemAndDrawNoNotes)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({}, 0, Beats (8, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	ASSERT_NO_FATAL_FAILURE (take_draw_tool ());
	const Noktal::Parameter mod (VELMOR::MidiCCAutomation, 0, 1);
	pr->add_automation_lane (mod);
	program_fixture::iterate_for (10);
	PianorollMidiView* v = pr->active_view ();
	for (int b : { 2, 3, 5 }) {
		ASSERT_TRUE (v->add_automation_event (mod, timepos_t (Beats (b, 0)), 0.5));
	}
	std::shared_ptr<AutomationLine> line = v->automation_line (mod);
	ASSERT_TRUE (line);
	v->set_active_automation (mod);
	program_fixture::iterate_for (10);
	auto point_at = [&] (int beat) -> ControlPoint* {
		for (uint32_t i = 0; i < line->npoints (); ++i) {
			ControlPoint* cp = line->nth (i);
			if (cp && cp->model () && cp->model ()->when == timepos_t (Beats (beat, 0))) {
				return cp;
			}
		}
		return nullptr;
	};
	auto selected_beats = [&] () {
		std::vector<int> b;
		for (int beat : { 2, 3, 5 }) {
			if (point_at (beat) && pr->get_selection ().selected (point_at (beat))) {
				b.push_back (beat);
			}
		}
		return b;
	};
	auto press_release = [&] (int beat, guint button, guint state) {
		ControlPoint* cp = point_at (beat);
		ASSERT_TRUE (cp);
		const VelmorCanvas::Rect rc = cp->item ()->item_to_canvas (cp->item ()->bounding_box ());
		const VelmorCanvas::Duple w ((rc.x0 + rc.x1) / 2, (rc.y0 + rc.y1) / 2);
		pointer (GDK_MOTION_NOTIFY, w, state);
		GdkEvent ev = {};
		ev.type = GDK_BUTTON_PRESS;
		ev.button.time = (clock += 10);
		ev.button.x = w.x;
		ev.button.y = w.y;
		ev.button.button = button;
		ev.button.state = state;
		pr->get_canvas ()->handle_event (&ev);
		ev.type = GDK_BUTTON_RELEASE;
		ev.button.time = (clock += 10);
		ev.button.state = state | (button == 1 ? GDK_BUTTON1_MASK : button == 2 ? GDK_BUTTON2_MASK : GDK_BUTTON3_MASK);
		pr->get_canvas ()->handle_event (&ev);
		program_fixture::iterate_for (10);
	};
	const guint primary = Zedor2ezu::Keyboard::PrimaryModifier;
	press_release (3, 1, 0);
	EXPECT_EQ ((std::vector<int> { 3 }), selected_beats ());
	EXPECT_TRUE (notes_of (r->model ()).empty ()) << "no note drawn on the point";
	press_release (5, 1, primary);
	EXPECT_EQ ((std::vector<int> { 3, 5 }), selected_beats ()) << "toggled on";
	press_release (3, 1, primary);
	EXPECT_EQ ((std::vector<int> { 5 }), selected_beats ()) << "toggled off";
	press_release (2, 2, 0);
	EXPECT_EQ ((std::vector<int> { 2 }), selected_beats ()) << "the middle button as the first";
	EXPECT_TRUE (notes_of (r->model ()).empty ());

	const size_t depth = pr->undo_history ().undo_depth ();
	guint delete_state = 0;
	guint delete_button = 3;
	{
		/* the delete click as the keyboard settings make it */
		GdkEventButton probe = {};
		probe.type = GDK_BUTTON_RELEASE;
		for (guint b : { 1u, 2u, 3u }) {
			for (guint m : { 0u, (guint) GDK_SHIFT_MASK, (guint) GDK_CONTROL_MASK, (guint) GDK_MOD1_MASK, (guint) (GDK_SHIFT_MASK | GDK_CONTROL_MASK) }) {
				probe.button = b;
				probe.state = m;
				if (Zedor2ezu::Keyboard::is_delete_event (&probe)) {
					delete_button = b;
					delete_state = m;
				}
			}
		}
	}
	press_release (5, delete_button, delete_state);
	EXPECT_FALSE (point_at (5)) << "deleted";
	EXPECT_TRUE (point_at (2) && point_at (3));
	EXPECT_EQ (depth + 1, pr->undo_history ().undo_depth ());
}

/* The controller lanes' points and lines under the pointer as the editor
 * has them: a point dragged in either mouse mode (taking the other selected
 * points along), a line's segment dragged in Content mode, a band swept over
 * a lane in Content mode selecting its points, each edit one step of the
 * piano roll's own history. */
class PianorollLaneDragTest : public PianorollTest
{
public:
	const Noktal::Parameter mod = Noktal::Parameter (VELMOR::MidiCCAutomation, 0, 1);

	void TearDown () override
	{
		/* the line's items go with the canvas */
		line.reset ();
		v = nullptr;
		PianorollTest::TearDown ();
	}

	/* a region (with `notes`) with a modulation lane holding points at
	 * `beats`, half up */
	void open_with_points (std::vector<int> const& beats, double fraction = 0.5, std::vector<NoteSpec> const& notes = {})
	{
		r = add_region (notes, 0, Beats (8, 0));
		ASSERT_TRUE (r);
		ASSERT_NO_FATAL_FAILURE (open (r));
		pr->add_automation_lane (mod);
		program_fixture::iterate_for (10);
		v = pr->active_view ();
		ASSERT_TRUE (v);
		for (int b : beats) {
			ASSERT_TRUE (v->add_automation_event (mod, timepos_t (Beats (b, 0)), fraction));
		}
		line = v->automation_line (mod);
		ASSERT_TRUE (line && line->the_list ());
		v->set_active_automation (mod);
		program_fixture::iterate_for (10);
	}
	/* the canvas window's point of a beat and a fraction of the lane's height */
	VelmorCanvas::Duple lane_at (double beat, double up) const
	{
		VelmorCanvas::Rectangle* band = v->automation_band (mod);
		Pianoroll::AutomationLane* ml = pr->automation_lane (mod);
		const double y = band->item_to_canvas (VelmorCanvas::Duple (0, ml->y () + ml->height () * (1 - up))).y;
		const timepos_t t (Beats::ticks ((int64_t) std::llround (beat * Beats::PPQN)));
		return VelmorCanvas::Duple (pr->time_to_canvas_x (t) - pr->horizontal_adjustment.get_value (), y);
	}
	ControlPoint* point_at (int beat) const
	{
		for (uint32_t i = 0; i < line->npoints (); ++i) {
			ControlPoint* cp = line->nth (i);
			if (cp && cp->model () && cp->model ()->when == timepos_t (Beats (beat, 0))) {
				return cp;
			}
		}
		return nullptr;
	}
	VelmorCanvas::Duple window_of (ControlPoint* cp) const
	{
		const VelmorCanvas::Rect rc = cp->item ()->item_to_canvas (cp->item ()->bounding_box ());
		return VelmorCanvas::Duple ((rc.x0 + rc.x1) / 2, (rc.y0 + rc.y1) / 2);
	}
	/* the list's value at a beat (-1 when it has no event there) */
	double value_at (int beat) const
	{
		for (auto const& e : line->the_list ()->events ()) {
			if (e->when == timepos_t (Beats (beat, 0))) {
				return e->value;
			}
		}
		return -1;
	}
	std::vector<int> selected_beats () const
	{
		std::vector<int> b;
		for (ControlPoint* cp : pr->get_selection ().points) {
			if (cp->model ()) {
				b.push_back ((int) cp->model ()->when.beats ().get_beats ());
			}
		}
		std::sort (b.begin (), b.end ());
		return b;
	}
	/* a press at `from`, moves in steps to `to` and the release there */
	void drag (VelmorCanvas::Duple const& from, VelmorCanvas::Duple const& to, guint state = 0)
	{
		pointer (GDK_MOTION_NOTIFY, from, state);
		pointer (GDK_BUTTON_PRESS, from, state);
		for (int i = 1; i <= 8; ++i) {
			pointer (GDK_MOTION_NOTIFY, VelmorCanvas::Duple (from.x + (to.x - from.x) * i / 8, from.y + (to.y - from.y) * i / 8), state | GDK_BUTTON1_MASK);
		}
		pointer (GDK_BUTTON_RELEASE, to, state | GDK_BUTTON1_MASK);
		program_fixture::iterate_for (10);
	}

	std::shared_ptr<VELMOR::MidiRegion> r;
	PianorollMidiView* v = nullptr;
	std::shared_ptr<AutomationLine> line;
};

TEST_F (PianorollLaneDragTest, APointDraggedUpTakesTheSelectedPointsAlongAsOneStep)
{
	for (Editing::MouseMode mode : { Editing::MouseDraw, Editing::MouseContent }) {
		SCOPED_TRACE (mode == Editing::MouseDraw ? "Draw" : "Content");
		ASSERT_NO_FATAL_FAILURE (open_with_points ({ 2, 3, 5 }));
		pr->set_mouse_mode (mode);
		program_fixture::iterate_for (10);
		const double before = value_at (3);
		const size_t depth = pr->undo_history ().undo_depth ();
		const size_t session_depth = session->undo_history ().undo_depth ();
		const size_t notes = notes_of (r->model ()).size ();
		const size_t points = line->the_list ()->size ();

		const VelmorCanvas::Duple w = window_of (point_at (3));
		drag (w, VelmorCanvas::Duple (w.x, w.y - 20));
		EXPECT_GT (value_at (3), before) << "dragged up";
		EXPECT_DOUBLE_EQ (before, value_at (2)) << "not selected";
		EXPECT_DOUBLE_EQ (before, value_at (5));
		EXPECT_EQ (points, line->the_list ()->size ()) << "moved, not drawn";
		EXPECT_EQ (notes, notes_of (r->model ()).size ()) << "no note drawn";
		EXPECT_EQ (depth + 1, pr->undo_history ().undo_depth ());
		EXPECT_EQ ("automation event move", pr->undo_history ().next_undo ());
		EXPECT_EQ (session_depth, session->undo_history ().undo_depth ()) << "the session's history is left alone";
		EXPECT_EQ ((std::vector<int> { 3 }), selected_beats ());

		/* with the point at beat 5 added to the selection both move */
		const double moved = value_at (3);
		ControlPoint* five = point_at (5);
		ASSERT_TRUE (five);
		const VelmorCanvas::Duple w5 = window_of (five);
		pointer (GDK_MOTION_NOTIFY, w5, Zedor2ezu::Keyboard::PrimaryModifier);
		pointer (GDK_BUTTON_PRESS, w5, Zedor2ezu::Keyboard::PrimaryModifier);
		pointer (GDK_BUTTON_RELEASE, w5, Zedor2ezu::Keyboard::PrimaryModifier | GDK_BUTTON1_MASK);
		program_fixture::iterate_for (10);
		ASSERT_EQ ((std::vector<int> { 3, 5 }), selected_beats ());
		const VelmorCanvas::Duple w3 = window_of (point_at (3));
		drag (w3, VelmorCanvas::Duple (w3.x, w3.y + 30));
		EXPECT_LT (value_at (3), moved);
		EXPECT_LT (value_at (5), before) << "the other selected point went along";
		EXPECT_DOUBLE_EQ (before, value_at (2));
		EXPECT_EQ ((std::vector<int> { 3, 5 }), selected_beats ()) << "a drag keeps the selection";

		pr->undo (2);
		program_fixture::iterate_for (10);
		EXPECT_DOUBLE_EQ (before, value_at (3));
		EXPECT_DOUBLE_EQ (before, value_at (5));
		pr->get_selection ().clear_points ();
		line.reset ();
		pr.reset ();
		window.reset ();
	}
}

/* Over an automation point the pointer shows the control-point cursor, in
 * both tools; over the line beside it the line's, and away from both the
 * tool's own. */
TEST_F (PianorollLaneDragTest, CursorOverAPointIsTheControlPointCursor)
{
	ASSERT_NO_FATAL_FAILURE (open_with_points ({ 2, 5 }));
	MouseCursors& mc = pr->cursors ();
	auto shown = [this] () { return gdk_window_get_cursor (pr->get_canvas ()->get_window ()->gobj ()); };
	ASSERT_TRUE (point_at (2));
	const VelmorCanvas::Duple on_point = window_of (point_at (2));
	const VelmorCanvas::Duple on_line = lane_at (3.5, 0.5);
	const VelmorCanvas::Duple in_lane = lane_at (3.5, 0.9);
	struct Case {
		const char* what;
		Editing::MouseMode mode;
		VelmorCanvas::Duple at;
		Gdk::Cursor* cursor;
	} const cases[] = {
		{ "drawing, over a point", Editing::MouseDraw, on_point, mc.fader },
		{ "drawing, over the line", Editing::MouseDraw, on_line, mc.pencil },
		{ "editing, over a point", Editing::MouseContent, on_point, mc.fader },
		{ "editing, over the line", Editing::MouseContent, on_line, mc.cross_hair },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ASSERT_TRUE (c.cursor);
		pr->set_mouse_mode (c.mode);
		program_fixture::iterate_for (5);
		/* into the lane away from its line, then onto the place a pixel at a time */
		pointer (GDK_MOTION_NOTIFY, in_lane, 0);
		pointer (GDK_MOTION_NOTIFY, VelmorCanvas::Duple (c.at.x - 1, c.at.y), 0);
		pointer (GDK_MOTION_NOTIFY, c.at, 0);
		program_fixture::iterate_for (5);
		EXPECT_EQ (c.cursor->gobj (), shown ());
		/* and away again: the tool's own */
		pointer (GDK_MOTION_NOTIFY, in_lane, 0);
		program_fixture::iterate_for (5);
		EXPECT_EQ ((c.mode == Editing::MouseDraw ? mc.pencil : mc.grabber)->gobj (), shown ()) << "back in the lane";
	}
}

/* A value shown beside the pointer while it is over a point goes when the
 * pointer leaves the point: here the velocity shown when the selected
 * notes' velocity is raised with the pointer resting on a point. (The
 * content tool: the draw tool shows its ghost note's own text in the lane.) */
TEST_F (PianorollLaneDragTest, LeavingAPointHidesTheValueBesideThePointer)
{
	ASSERT_NO_FATAL_FAILURE (open_with_points ({ 2, 5 }, 0.5, { { 0, Beats (1, 0), Beats (1, 0), 60, 100 } }));
	ASSERT_EQ (Editing::MouseContent, pr->current_mouse_mode ());
	ASSERT_TRUE (point_at (2));
	const VelmorCanvas::Duple on_point = window_of (point_at (2));
	VerboseCursor* vc = pr->drags ()->verbose_cursor ();
	ASSERT_TRUE (vc);
	struct Case {
		const char* what;
		VelmorCanvas::Duple to;
	} const cases[] = {
		{ "into the lane", lane_at (3.5, 0.9) },
		{ "onto the line", lane_at (3.5, 0.5) },
		{ "onto the other point", window_of (point_at (5)) },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		pointer (GDK_MOTION_NOTIFY, lane_at (3.5, 0.9), 0);
		pointer (GDK_MOTION_NOTIFY, VelmorCanvas::Duple (on_point.x - 1, on_point.y), 0);
		pointer (GDK_MOTION_NOTIFY, on_point, 0);
		program_fixture::iterate_for (5);
		ASSERT_EQ (pr->cursors ().fader->gobj (), gdk_window_get_cursor (pr->get_canvas ()->get_window ()->gobj ())) << "over the point";
		v->select_all_notes ();
		pr->midi_action ([] (MidiView& mv) { mv.change_velocities (true, false, false, false); });
		program_fixture::iterate_for (5);
		ASSERT_TRUE (vc->visible ()) << "the new velocity is shown";
		EXPECT_EQ (0u, vc->text ().find ("Vel ")) << vc->text ();
		/* a move on the point keeps it */
		pointer (GDK_MOTION_NOTIFY, VelmorCanvas::Duple (on_point.x + 1, on_point.y), 0);
		program_fixture::iterate_for (5);
		EXPECT_TRUE (vc->visible ()) << "still on the point";
		pointer (GDK_MOTION_NOTIFY, c.to, 0);
		program_fixture::iterate_for (5);
		EXPECT_FALSE (vc->visible ()) << "off the point the value goes: " << vc->text ();
	}
}

/* A point looks selected exactly while the piano roll's selection holds it,
 * whatever empties that selection: Escape, or the selection itself cleared
 * from outside the lane (an undone selection, a note selected). */
TEST_F (PianorollLaneDragTest, PointsLookDeselectedWhenTheSelectionLetsThemGo)
{
	const std::vector<std::pair<const char*, std::function<void (Pianoroll&)>>> cases = {
		{ "Escape", [] (Pianoroll& p) { p.escape (); } },
		{ "the program's Escape", [] (Pianoroll&) {
			 Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Main", "Escape", false);
			 ASSERT_TRUE (a);
			 a->activate ();
		 } },
		{ "selection cleared", [] (Pianoroll& p) { p.get_selection ().clear_points (); } },
		{ "everything cleared", [] (Pianoroll& p) { p.get_selection ().clear (); } },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.first);
		ASSERT_NO_FATAL_FAILURE (open_with_points ({ 2, 3, 5 }));
		ControlPoint* three = point_at (3);
		ASSERT_TRUE (three);
		const VelmorCanvas::Duple w = window_of (three);
		pointer (GDK_MOTION_NOTIFY, w, 0);
		pointer (GDK_BUTTON_PRESS, w, 0);
		pointer (GDK_BUTTON_RELEASE, w, GDK_BUTTON1_MASK);
		program_fixture::iterate_for (10);
		ASSERT_EQ ((std::vector<int> { 3 }), selected_beats ());
		ASSERT_TRUE (three->selected ());

		c.second (*pr);
		program_fixture::iterate_for (10);
		EXPECT_TRUE (selected_beats ().empty ());
		EXPECT_FALSE (three->selected ()) << "the point is drawn as selected after the selection let it go";
		line.reset ();
		pr.reset ();
		window.reset ();
	}
}

TEST_F (PianorollLaneDragTest, ContentModeDragOnALineMovesItsSegmentAndAClickAddsAPoint)
{
	ASSERT_NO_FATAL_FAILURE (open_with_points ({ 2, 5 }));
	pr->set_mouse_mode (Editing::MouseContent);
	program_fixture::iterate_for (10);
	const double before = value_at (2);
	const size_t depth = pr->undo_history ().undo_depth ();
	const size_t points = line->the_list ()->size ();
	const VelmorCanvas::Duple on = lane_at (3.5, 0.5);
	drag (on, VelmorCanvas::Duple (on.x, on.y + 20));
	EXPECT_LT (value_at (2), before) << "the segment went down";
	EXPECT_DOUBLE_EQ (value_at (2), value_at (5)) << "both ends by the same amount";
	EXPECT_EQ (points, line->the_list ()->size ());
	EXPECT_EQ (depth + 1, pr->undo_history ().undo_depth ());
	EXPECT_EQ ("automation range move", pr->undo_history ().next_undo ());

	/* a click on the lane away from the line adds a point there */
	button (lane_at (7, 0.9));
	EXPECT_EQ (points + 1, line->the_list ()->size ());
	EXPECT_GT (value_at (7), value_at (5));
	EXPECT_EQ (depth + 2, pr->undo_history ().undo_depth ());
}

TEST_F (PianorollLaneDragTest, BandOverALaneSelectsItsPointsInContentMode)
{
	ASSERT_NO_FATAL_FAILURE (open_with_points ({ 2, 3, 5 }));
	pr->set_mouse_mode (Editing::MouseContent);
	program_fixture::iterate_for (10);
	const size_t depth = pr->undo_history ().undo_depth ();
	const size_t points = line->the_list ()->size ();
	drag (lane_at (1.5, 0.95), lane_at (3.5, 0.05));
	EXPECT_EQ ((std::vector<int> { 2, 3 }), selected_beats ());
	EXPECT_EQ (points, line->the_list ()->size ()) << "a band adds no point";
	EXPECT_EQ (depth, pr->undo_history ().undo_depth ());
	/* the lines show what is selected */
	ASSERT_TRUE (point_at (2) && point_at (5));
	EXPECT_TRUE (point_at (2)->selected ());
	EXPECT_FALSE (point_at (5)->selected ());
	/* a band above the line (its points at half height) selects none */
	drag (lane_at (1.5, 0.95), lane_at (5.5, 0.7));
	EXPECT_TRUE (selected_beats ().empty ());

	/* the band in the data group's heights, as the drag gives it */
	Pianoroll::AutomationLane* ml = pr->automation_lane (mod);
	VelmorCanvas::Container* g = pr->get_trackview_group ();
	const VelmorCanvas::Rect lr = g->canvas_to_item (ml->rect->item_to_canvas (ml->rect->get ()));
	/* from after the line's first point at zero */
	const timepos_t from (Beats (1, 0));
	const timepos_t to (Beats (8, 0));
	struct Case {
		const char* what;
		std::vector<int> before;
		double y0, y1;
		VELMOR::SelectionOperation op;
		bool keep;
		std::vector<int> after;
	};
	const Case cases[] = {
		{ "set over the lane", {}, lr.y0, lr.y1, VELMOR::SelectionSet, false, { 2, 3, 5 } },
		{ "set over nothing clears", { 2, 3 }, lr.y0, lr.y0 + 2, VELMOR::SelectionSet, false, {} },
		{ "touching the top edge only", { 2 }, lr.y0 - 10, lr.y0, VELMOR::SelectionSet, false, {} },
		{ "add", { 5 }, lr.y0, lr.y1, VELMOR::SelectionAdd, false, { 2, 3, 5 } },
		{ "toggle", { 5 }, lr.y0, lr.y1, VELMOR::SelectionToggle, false, { 2, 3 } },
		{ "all selected are kept", { 2, 3, 5 }, lr.y0, lr.y1, VELMOR::SelectionSet, true, { 2, 3, 5 } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		pr->get_selection ().clear_points ();
		for (int b : c.before) {
			pr->get_selection ().add (point_at (b));
		}
		pr->select_all_within (from, to, c.y0, c.y1, pr->selectable_owners (), c.op, c.keep);
		EXPECT_EQ (c.after, selected_beats ());
	}
}

/* The middle button works on a lane as the first does: with the content
 * tool a band over the lane selects its points, with the draw tool a line
 * drawn across it is one step of the piano roll's history. */
TEST_F (PianorollLaneDragTest, MiddleButtonSelectsAndDrawsOnALaneAsTheFirstDoes)
{
	for (guint b : { 1u, 2u }) {
		SCOPED_TRACE (b);
		ASSERT_NO_FATAL_FAILURE (open_with_points ({ 2, 3, 5 }));
		pr->set_mouse_mode (Editing::MouseContent);
		program_fixture::iterate_for (10);
		drag_with (b, lane_at (1.5, 0.95), lane_at (3.5, 0.05));
		EXPECT_EQ ((std::vector<int> { 2, 3 }), selected_beats ()) << "a band over the lane";
		pr->get_selection ().clear_points ();

		pr->set_mouse_mode (Editing::MouseDraw);
		program_fixture::iterate_for (10);
		const size_t depth = pr->undo_history ().undo_depth ();
		const size_t points = line->the_list ()->size ();
		drag_with (b, lane_at (5.5, 0.2), lane_at (7.5, 0.8));
		EXPECT_GT (line->the_list ()->size (), points) << "a line drawn";
		EXPECT_EQ (depth + 1, pr->undo_history ().undo_depth ());
		EXPECT_EQ ("draw automation", pr->undo_history ().next_undo ());
		line.reset ();
		pr.reset ();
		window.reset ();
	}
}

/* In Content mode a band over the velocity lane selects the notes whose
 * velocities it spans; a click there clears the note selection. */
TEST_F (PianorollTest, BandOverTheVelocityLaneSelectsNotesByVelocity)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 60, 30 }, { 0, Beats (2, 0), Beats (1, 0), 62, 120 },
	                                                      { 0, Beats (3, 0), Beats (1, 0), 64, 110 } },
	                                                    0, Beats (8, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	pr->set_mouse_mode (Editing::MouseContent);
	program_fixture::iterate_for (10);
	PianorollMidiView* v = pr->active_view ();
	ASSERT_TRUE (v && v->velocity_display ());
	VelmorCanvas::Rectangle& base = v->velocity_display ()->base ();
	const VelmorCanvas::Rect b = base.item_to_canvas (base.get ());
	auto at = [&] (double beat, double up) {
		const timepos_t t (Beats::ticks ((int64_t) std::llround (beat * Beats::PPQN)));
		return VelmorCanvas::Duple (pr->time_to_canvas_x (t) - pr->horizontal_adjustment.get_value (), b.y0 + (b.y1 - b.y0) * (1 - up));
	};
	/* from above the loud notes' tops down to half the lane's height */
	const VelmorCanvas::Duple from = at (0.5, 0.98);
	const VelmorCanvas::Duple to = at (4.5, 0.5);
	pointer (GDK_MOTION_NOTIFY, from, 0);
	pointer (GDK_BUTTON_PRESS, from, 0);
	for (int i = 1; i <= 8; ++i) {
		pointer (GDK_MOTION_NOTIFY, VelmorCanvas::Duple (from.x + (to.x - from.x) * i / 8, from.y + (to.y - from.y) * i / 8), GDK_BUTTON1_MASK);
	}
	pointer (GDK_BUTTON_RELEASE, to, GDK_BUTTON1_MASK);
	program_fixture::iterate_for (10);
	EXPECT_EQ ((std::vector<std::pair<int, int>> { { 62, 0 }, { 64, 0 } }), selected ()) << "the loud ones";

	button (at (6, 0.5));
	EXPECT_TRUE (selected ().empty ()) << "a click clears the notes' selection";
}

/* The middle button works on the velocity lane as the first does: with
 * the content tool a band selects the notes by velocity, with the draw tool
 * a line sets the velocities of the notes it crosses, as one step. */
TEST_F (PianorollTest, MiddleButtonSelectsAndDrawsOnTheVelocityLaneAsTheFirstDoes)
{
	for (guint b : { 1u, 2u }) {
		SCOPED_TRACE (b);
		std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 60, 30 }, { 0, Beats (2, 0), Beats (1, 0), 62, 120 },
		                                                      { 0, Beats (3, 0), Beats (1, 0), 64, 110 } },
		                                                    0, Beats (8, 0));
		ASSERT_TRUE (r);
		ASSERT_NO_FATAL_FAILURE (open (r));
		pr->set_mouse_mode (Editing::MouseContent);
		program_fixture::iterate_for (10);
		ASSERT_TRUE (pr->active_view ()->velocity_display ());
		drag_with (b, velocity_at (0.5, 0.98), velocity_at (4.5, 0.5));
		EXPECT_EQ ((std::vector<std::pair<int, int>> { { 62, 0 }, { 64, 0 } }), selected ()) << "the loud ones";

		pr->set_mouse_mode (Editing::MouseDraw);
		program_fixture::iterate_for (10);
		const size_t depth = pr->undo_history ().undo_depth ();
		drag_with (b, velocity_at (0.5, 0.25), velocity_at (4.5, 0.25));
		std::vector<int> velocities;
		{
			auto lock = r->model ()->read_lock ();
			for (auto const& n : r->model ()->notes ()) {
				velocities.push_back ((int) n->velocity ());
			}
		}
		ASSERT_EQ (3u, velocities.size ());
		for (int v : velocities) {
			EXPECT_NEAR (32, v, 8) << "a quarter of the lane's height";
		}
		EXPECT_EQ (depth + 1, pr->undo_history ().undo_depth ());
		window.reset ();
		pr.reset ();
		ASSERT_TRUE (clear_track ());
	}
}

/* A click on the velocity lane with the content tool lets go of the notes
 * of every view the editing policy reaches, whichever view's lane it is. */
TEST_F (PianorollTest, ClickOnAVelocityLaneLetsTheNotesOfThePolicysViewsGo)
{
	std::shared_ptr<VELMOR::MidiRegion> a = midi_test::add_notes_region (*session, *track, { { 0, Beats (1, 0), Beats (1, 0), 60, 100 } }, 0, Beats (4, 0), Beats (), "alpha");
	std::shared_ptr<VELMOR::MidiRegion> b = midi_test::add_notes_region (*session, *track, { { 0, Beats (1, 0), Beats (1, 0), 60, 100 } }, 48000 * 3, Beats (4, 0), Beats (), "beta");
	ASSERT_TRUE (a && b);
	ASSERT_NO_FATAL_FAILURE (open (a));
	pr->add_region (b, track);
	pr->set_region (a);
	pr->set_editing_policy (Pianoroll::AllRegions);
	pr->set_mouse_mode (Editing::MouseContent);
	/* both regions across the canvas */
	pr->set_samples_per_pixel (400);
	pr->set_horizontal_position (0);
	program_fixture::iterate_for (20);
	ASSERT_EQ (2u, pr->views ().size ());
	PianorollMidiView* va = pr->active_view ();
	ASSERT_TRUE (va && va->midi_region () == a);
	PianorollMidiView* vb = pr->views ()[0] == va ? pr->views ()[1] : pr->views ()[0];

	for (PianorollMidiView* clicked : { va, vb }) {
		SCOPED_TRACE (clicked == va ? "the active view's lane" : "the other view's lane");
		va->select_all_notes ();
		vb->select_all_notes ();
		ASSERT_EQ (1u, va->selection ().size ());
		ASSERT_EQ (1u, vb->selection ().size ());
		/* past the lane's note, halfway up */
		VelmorCanvas::Rectangle& base = clicked->velocity_display ()->base ();
		const VelmorCanvas::Rect r = base.item_to_canvas (base.get ());
		const double left = pr->horizontal_adjustment.get_value ();
		ASSERT_LT (r.x1 - left, pr->get_canvas ()->get_width ()) << "the lane is not in view";
		button (VelmorCanvas::Duple (r.x1 - left - 5, (r.y0 + r.y1) / 2));
		EXPECT_TRUE (va->selection ().empty ());
		EXPECT_TRUE (vb->selection ().empty ());
	}
	pr->set_editing_policy (Pianoroll::ActiveRegion);
}

/* The pitch band of a note view (the range tool's, started as a press of
 * that tool on the view starts it) picks rows of pitches, whatever the
 * time: it is drawn 10 px wide however far the pointer goes sideways, and
 * selects the notes of the rows in its height. */
TEST_F (PianorollTest, PitchBandIsNarrowAndSelectsTheRowsItSpans)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 60, 100 }, { 0, Beats (3, 0), Beats (1, 0), 62, 100 },
	                                                      { 0, Beats (2, 0), Beats (1, 0), 65, 100 } },
	                                                    0, Beats (8, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	PianorollMidiView* v = pr->active_view ();
	ASSERT_TRUE (v);
	ASSERT_TRUE (MidiView::drags.vertical_select);
	/* from the row of 63 down to that of 59, and 100 px later */
	const VelmorCanvas::Duple from = point_of (timepos_t (Beats (0, 480)), 63);
	const VelmorCanvas::Duple below = point_of (timepos_t (Beats (0, 480)), 59);
	const VelmorCanvas::Duple to (from.x + 100, below.y);
	pointer (GDK_MOTION_NOTIFY, from, 0);
	GdkEvent press = {};
	press.type = GDK_BUTTON_PRESS;
	press.button.time = (clock += 10);
	press.button.x = from.x;
	press.button.y = from.y;
	press.button.button = 1;
	pr->drags ()->set (MidiView::drags.vertical_select (*pr, *v), &press);
	for (int i = 1; i <= 8; ++i) {
		pointer (GDK_MOTION_NOTIFY, VelmorCanvas::Duple (from.x + (to.x - from.x) * i / 8, from.y + (to.y - from.y) * i / 8), GDK_BUTTON1_MASK);
	}
	ASSERT_TRUE (pr->drags ()->active ());
	RubberbandSelectDrag* d = dynamic_cast<RubberbandSelectDrag*> (pr->drags ()->drags ().front ());
	ASSERT_TRUE (d);
	ASSERT_TRUE (d->rect ()->visible ());
	const VelmorCanvas::Rect band = d->rect ()->get ();
	EXPECT_EQ (10.0, band.x1 - band.x0);
	EXPECT_NEAR (to.y - from.y, band.y1 - band.y0, 1.0);
	pointer (GDK_BUTTON_RELEASE, to, GDK_BUTTON1_MASK);
	program_fixture::iterate_for (10);
	EXPECT_FALSE (pr->drags ()->active ());
	EXPECT_EQ ((std::vector<std::pair<int, int>> { { 60, 0 }, { 62, 0 } }), selected ());
}

/* With two regions shown, a rubber band or a velocity selection made in the
 * active view selects in both under "All Regions" and in the active one
 * alone under "Active Region". */
TEST_F (PianorollTest, SelectionsReachTheViewsOfTheEditingPolicy)
{
	std::shared_ptr<VELMOR::MidiRegion> a = midi_test::add_notes_region (*session, *track, { { 0, Beats (1, 0), Beats (1, 0), 60, 100 } }, 0, Beats (8, 0), Beats (), "alpha");
	std::shared_ptr<VELMOR::MidiRegion> b = midi_test::add_notes_region (*session, *track, { { 0, Beats (1, 0), Beats (1, 0), 60, 40 } }, 0, Beats (8, 0), Beats (), "beta");
	ASSERT_TRUE (a && b);
	ASSERT_NO_FATAL_FAILURE (open (a));
	pr->add_region (b, track);
	program_fixture::iterate_for (10);
	ASSERT_EQ (2u, pr->views ().size ());
	PianorollMidiView* va = pr->active_view ();
	ASSERT_TRUE (va);
	ASSERT_EQ (a, va->midi_region ());
	PianorollMidiView* vb = pr->views ()[0] == va ? pr->views ()[1] : pr->views ()[0];

	PianorollMidiBackground& bg = pr->background ();
	const double y0 = bg.note_to_y (61);
	const double y1 = bg.note_to_y (59) + bg.note_height ();
	const timepos_t from (Beats (0, 0));
	const timepos_t to (Beats (4, 0));
	struct Case {
		Pianoroll::EditingPolicy policy;
		size_t in_other;
	};
	const Case cases[] = { { Pianoroll::AllRegions, 1 }, { Pianoroll::ActiveRegion, 0 } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.policy == Pianoroll::AllRegions ? "All Regions" : "Active Region");
		pr->set_editing_policy (c.policy);
		va->clear_note_selection ();
		vb->clear_note_selection ();
		EXPECT_TRUE (va->update_drag_selection (from, to, y0, y1, false, false));
		EXPECT_EQ (1u, va->selection ().size ());
		EXPECT_EQ (c.in_other, vb->selection ().size ()) << "rubber band";

		va->clear_note_selection ();
		vb->clear_note_selection ();
		va->update_vertical_drag_selection (y0, y1, false);
		EXPECT_EQ (1u, va->selection ().size ());
		EXPECT_EQ (c.in_other, vb->selection ().size ()) << "rows of the keyboard";

		/* the quiet note is only in the other region */
		va->clear_note_selection ();
		vb->clear_note_selection ();
		EXPECT_EQ (c.in_other == 1, va->select_notes_by_velocity (from, to, 20, 60, false));
		EXPECT_EQ (0u, va->selection ().size ());
		EXPECT_EQ (c.in_other, vb->selection ().size ()) << "velocities";
	}
	pr->set_editing_policy (Pianoroll::ActiveRegion);
}

/* The lollipops of a view not edited keep their notes' colours, as its
 * notes do, and its velocity lane keeps the colours and the top edge it was
 * drawn with, whichever view is edited. */
TEST_F (PianorollTest, VelocityLaneOfARegionNotEditedKeepsItsColours)
{
	std::shared_ptr<VELMOR::MidiRegion> a = midi_test::add_notes_region (*session, *track, { { 0, Beats (1, 0), Beats (1, 0), 60, 100 } }, 0, Beats (8, 0), Beats (), "alpha");
	std::shared_ptr<VELMOR::MidiRegion> b = midi_test::add_notes_region (*session, *track, { { 0, Beats (1, 0), Beats (1, 0), 62, 40 }, { 0, Beats (2, 0), Beats (1, 0), 64, 120 } }, 0, Beats (8, 0), Beats (), "beta");
	ASSERT_TRUE (a && b);
	ASSERT_NO_FATAL_FAILURE (open (a));
	pr->add_region (b, track);
	program_fixture::iterate_for (10);
	ASSERT_EQ (2u, pr->views ().size ());
	const VelmorCanvas::Rectangle::What edges = pr->active_view ()->velocity_display ()->base ().outline_what ();
	const uint32_t base_fill = pr->active_view ()->velocity_display ()->base ().fill_color ();
	const uint32_t base_outline = pr->active_view ()->velocity_display ()->base ().outline_color ();
	for (std::shared_ptr<VELMOR::MidiRegion> const& edited : { a, b, a }) {
		pr->set_region (edited);
		program_fixture::iterate_for (10);
		for (PianorollMidiView* v : pr->views ()) {
			SCOPED_TRACE (v->midi_region ()->name () + (v == pr->active_view () ? " edited" : " not edited"));
			PianorollVelocityDisplay* d = v->velocity_display ();
			ASSERT_TRUE (d);
			EXPECT_EQ (v->midi_region () == edited, d->sensitive ());
			EXPECT_EQ (edges, d->base ().outline_what ());
			EXPECT_EQ (base_fill, d->base ().fill_color ());
			EXPECT_EQ (base_outline, d->base ().outline_color ());
			ASSERT_EQ (v->events ().size (), d->n_lollipops ());
			for (auto const& e : v->events ()) {
				GhostEvent* g = d->find (e.second);
				ASSERT_TRUE (g);
				EXPECT_EQ (e.second->base_color (), g->item->fill_color ()) << (int) e.first->note ();
			}
		}
	}
}

/* The lines of the controller lanes are drawn in the track's colour, a
 * fifth as strong in a view that is not the one edited; the theme names
 * the faint colours of the four common controllers. */
TEST_F (PianorollTest, LaneLinesTakeTheTracksColourFaintWhereNotEdited)
{
	std::shared_ptr<VELMOR::MidiRegion> a = midi_test::add_notes_region (*session, *track, { { 0, Beats (1, 0), Beats (1, 0), 60, 100 } }, 0, Beats (8, 0), Beats (), "alpha");
	std::shared_ptr<VELMOR::MidiRegion> b = midi_test::add_notes_region (*session, *track, { { 0, Beats (1, 0), Beats (1, 0), 62, 100 } }, 0, Beats (8, 0), Beats (), "beta");
	ASSERT_TRUE (a && b);
	const uint32_t colour_was = track->presentation_info ().color ();
	track->presentation_info ().set_color (0x20c040ff);
	ASSERT_NO_FATAL_FAILURE (open (a));
	pr->add_region (b, track);
	const Noktal::Parameter mod (VELMOR::MidiCCAutomation, 0, 1);
	pr->add_automation_lane (mod);
	program_fixture::iterate_for (10);
	ASSERT_EQ (2u, pr->views ().size ());
	for (PianorollMidiView* v : pr->views ()) {
		SCOPED_TRACE (v->midi_region ()->name ());
		std::shared_ptr<AutomationLine> l = v->automation_line (mod);
		ASSERT_TRUE (l);
		EXPECT_EQ (v == pr->active_view () ? 0x20c040ffu : Zedor2ezu::change_alpha (0x20c040ff, 0.2), l->line_item ()->outline_color ());
	}
	/* the other region edited: the colours change places */
	pr->set_region (b);
	program_fixture::iterate_for (10);
	for (PianorollMidiView* v : pr->views ()) {
		EXPECT_EQ (v->midi_region () == b ? 0x20c040ffu : Zedor2ezu::change_alpha (0x20c040ff, 0.2), v->automation_line (mod)->line_item ()->outline_color ());
	}

	UIConfiguration& ui = UIConfiguration::instance ();
	PianorollMidiView* v = pr->active_view ();
	struct Case {
		Noktal::Parameter p;
		uint32_t colour;
	};
	const Case cases[] = {
		{ mod, ui.color ("pianoroll: insensitive modulation line") },
		{ Noktal::Parameter (VELMOR::MidiCCAutomation, 0, 11), ui.color ("pianoroll: insensitive expression line") },
		{ Noktal::Parameter (VELMOR::MidiPitchBenderAutomation, 0, 0), ui.color ("pianoroll: insensitive bender line") },
		{ Noktal::Parameter (VELMOR::MidiChannelPressureAutomation, 0, 0), ui.color ("pianoroll: insensitive pressure line") },
		{ Noktal::Parameter (VELMOR::MidiCCAutomation, 0, 7), 0xff0000ff },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.p.id ());
		EXPECT_EQ (c.colour, v->line_color_for (c.p));
	}
	track->presentation_info ().set_color (colour_was);
}

/* The lanes of a region shown but not edited are insensitive: their lines
 * are, and a click there adds no point (nor a note), until that region is
 * edited. */
TEST_F (PianorollTest, LanesOfARegionNotEditedTakeNoPoints)
{
	std::shared_ptr<VELMOR::MidiRegion> a = midi_test::add_notes_region (*session, *track, {}, 0, Beats (8, 0), Beats (), "alpha");
	std::shared_ptr<VELMOR::MidiRegion> b = midi_test::add_notes_region (*session, *track, {}, 48000 * 5, Beats (8, 0), Beats (), "beta");
	ASSERT_TRUE (a && b);
	ASSERT_NO_FATAL_FAILURE (open (a));
	pr->add_region (b, track);
	const Noktal::Parameter mod (VELMOR::MidiCCAutomation, 0, 1);
	pr->add_automation_lane (mod);
	program_fixture::iterate_for (10);
	ASSERT_EQ (2u, pr->views ().size ());
	PianorollMidiView* va = pr->active_view ();
	ASSERT_TRUE (va && va->midi_region () == a);
	PianorollMidiView* vb = pr->views ()[0] == va ? pr->views ()[1] : pr->views ()[0];
	ASSERT_TRUE (va->automation_line (mod) && vb->automation_line (mod));
	EXPECT_TRUE (va->automation_line (mod)->sensitive ());
	EXPECT_FALSE (vb->automation_line (mod)->sensitive ());

	/* a click of the draw tool on the second region's lane, scrolled to it */
	Pianoroll::AutomationLane* ml = pr->automation_lane (mod);
	auto click_lane = [&] () {
		const timepos_t t (b->position () + timecnt_t (Beats (2, 0), b->position ()));
		pr->set_horizontal_position (std::max (0.0, pr->time_to_pixel (t) - 200));
		program_fixture::iterate_for (10);
		const double y = vb->automation_band (mod)->item_to_canvas (VelmorCanvas::Duple (0, ml->y () + ml->height () * 0.5)).y;
		button (VelmorCanvas::Duple (pr->time_to_canvas_x (t) - pr->horizontal_adjustment.get_value (), y));
	};
	std::shared_ptr<VELMOR::AutomationList> lb = vb->automation_line (mod)->the_list ();
	ASSERT_TRUE (lb);
	const size_t depth = pr->undo_history ().undo_depth ();
	click_lane ();
	EXPECT_EQ (0u, lb->size ()) << "not the region edited";
	EXPECT_TRUE (notes_of (b->model ()).empty ()) << "nor a note";
	EXPECT_EQ (depth, pr->undo_history ().undo_depth ());

	pr->set_region (b);
	program_fixture::iterate_for (10);
	ASSERT_EQ (vb, pr->active_view ());
	EXPECT_TRUE (vb->automation_line (mod)->sensitive ());
	EXPECT_FALSE (va->automation_line (mod)->sensitive ());
	click_lane ();
	EXPECT_LT (0u, lb->size ()) << "edited now";
}

/* Replacing the region of the piano-roll window shows the new region alone
 * and edits it, whatever was shown before; replacing it with none empties
 * the piano roll. */
TEST_F (PianorollTest, WindowReplacesAllRegionsShownByOne)
{
	std::shared_ptr<VELMOR::MidiRegion> a = midi_test::add_notes_region (*session, *track, { { 0, Beats (0, 0), Beats (1, 0), 60, 100 } }, 0, Beats (4, 0), Beats (), "alpha");
	std::shared_ptr<VELMOR::MidiRegion> b = midi_test::add_notes_region (*session, *track, { { 0, Beats (0, 0), Beats (1, 0), 64, 100 } }, 0, Beats (4, 0), Beats (), "beta");
	std::shared_ptr<VELMOR::MidiRegion> c = midi_test::add_notes_region (*session, *track, { { 0, Beats (0, 0), Beats (1, 0), 67, 100 } }, 0, Beats (4, 0), Beats (), "gamma");
	ASSERT_TRUE (a && b && c);
	PianorollWindow w ("Test Pianoroll Window", *session);
	w.show ();
	w.add_region (track, b);
	w.set_region (track, a);
	ASSERT_TRUE (program_fixture::wait_for ([&w] { return w.pianoroll ().views ().size () == 2; }, 3000));

	w.replace_region (track, c);
	program_fixture::iterate_for (10);
	Pianoroll& p = w.pianoroll ();
	ASSERT_EQ (1u, p.views ().size ());
	EXPECT_EQ (c, p.midi_region ());
	ASSERT_TRUE (p.active_view ());
	EXPECT_EQ (c, p.active_view ()->midi_region ());
	EXPECT_EQ ((std::vector<std::string> { c->name () }), p.region_dropdown ().item_texts ());

	w.replace_region (track, std::shared_ptr<VELMOR::MidiRegion> ());
	program_fixture::iterate_for (10);
	EXPECT_TRUE (p.views ().empty ());
	EXPECT_FALSE (p.midi_region ());
	w.hide ();
}

/* A key given to the shared MIDI set after the piano roll was made reaches
 * the piano roll once the binding sets change, and runs its note command on
 * its own notes. */
TEST_F (PianorollTest, KeysGivenToTheSharedSetsReachItWhenTheBindingsChange)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 60, 100 }, { 0, Beats (2, 0), Beats (1, 0), 64, 100 } }, 0, Beats (8, 0));
	ASSERT_NO_FATAL_FAILURE (open (r));
	Zedor2ezu::Bindings* midi = Zedor2ezu::Bindings::get_bindings ("MIDI");
	ASSERT_TRUE (midi);
	const Zedor2ezu::KeyboardKey key (GDK_CONTROL_MASK | GDK_MOD1_MASK, GDK_KEY_F9);
	ASSERT_FALSE (midi->is_bound (key, Zedor2ezu::Bindings::Press)) << "a key nothing else uses";
	ASSERT_TRUE (midi->add (key, Zedor2ezu::Bindings::Press, "Notes/invert-selection"));
	ASSERT_TRUE (selected ().empty ());

	pr->bindings_changed ();
	ASSERT_EQ (3u, pr->bindings.size ()) << "automation, MIDI and editing, once each";
	Zedor2ezu::Bindings* copy = 0;
	for (Zedor2ezu::Bindings* b : pr->bindings) {
		EXPECT_EQ (pr->editor_name (), b->name ());
		if (b->parent () == midi) {
			copy = b;
		}
	}
	ASSERT_TRUE (copy);
	EXPECT_TRUE (copy->activate (key, Zedor2ezu::Bindings::Press));
	const std::vector<std::pair<int, int>> all = { { 60, 0 }, { 64, 0 } };
	EXPECT_EQ (all, selected ()) << "the piano roll's own notes";
	pr->escape ();
	EXPECT_TRUE (selected ().empty ()) << "escape deselects";

	pr->bindings_changed ();
	EXPECT_EQ (3u, pr->bindings.size ()) << "the old copies are not kept";
	midi->remove (key, Zedor2ezu::Bindings::Press, false);
}

/* Unsetting the region while regions are shown changes nothing: the
 * region stays edited and the steps of its history stay undoable. Once the
 * regions are removed the history goes with them. */
TEST_F (PianorollTest, UnsettingTheRegionWhileRegionsAreShownKeepsItsHistory)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 60, 100 } }, 0, Beats (16, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	ASSERT_NO_FATAL_FAILURE (take_draw_tool ());
	const std::vector<std::pair<Beats, int>> start = notes_of (r->model ());
	click (timepos_t (Beats (4, 0)), 64);
	ASSERT_EQ (2u, notes_of (r->model ()).size ());
	ASSERT_EQ (1u, pr->undo_history ().undo_depth ());

	pr->unset_region ();
	program_fixture::iterate_for (10);
	EXPECT_EQ (r, pr->midi_region ());
	EXPECT_EQ (1u, pr->undo_history ().undo_depth ());
	pr->undo (1);
	program_fixture::iterate_for (10);
	EXPECT_EQ (start, notes_of (r->model ())) << "the step was still there to undo";
	pr->redo (1);
	program_fixture::iterate_for (10);
	EXPECT_EQ (2u, notes_of (r->model ()).size ());

	pr->remove_regions ();
	program_fixture::iterate_for (10);
	EXPECT_FALSE (pr->midi_region ());
	EXPECT_EQ (0u, pr->undo_history ().undo_depth ());
	EXPECT_EQ (0u, pr->undo_history ().redo_depth ());
}

/* The inspector's Region Properties show the region being edited: the one
 * opened, the one chosen in the region dropdown next, the one left when the
 * chosen one goes, none once the regions are removed; the cue page's piano roll
 * shows none for a slot whose clip has no region. */
TEST_F (PianorollTest, InspectorsRegionPropertiesFollowTheRegionEdited)
{
	std::shared_ptr<VELMOR::MidiRegion> a = midi_test::add_notes_region (*session, *track, { { 0, Beats (0, 0), Beats (1, 0), 60, 100 } }, 0, Beats (4, 0), Beats (), "alpha");
	std::shared_ptr<VELMOR::MidiRegion> b = midi_test::add_notes_region (*session, *track, { { 0, Beats (0, 0), Beats (1, 0), 64, 100 } }, 0, Beats (4, 0), Beats (), "beta");
	ASSERT_TRUE (a && b);
	ASSERT_NO_FATAL_FAILURE (open (a));
	pr->add_region (b, track);
	pr->inspector_button ().signal_clicked ();
	program_fixture::iterate_for (10);
	ASSERT_TRUE (pr->inspector_visible ());
	MidiToolsPanel& panel = pr->inspector ();
	panel.region_expander ().set_expanded (true);
	ASSERT_TRUE (program_fixture::wait_for ([&panel] { return panel.region_editor () && panel.region_editor ()->get_mapped (); }, 3000));

	/* what the section shows: its region and the name in its name entry */
	auto shown = [&panel] (int line) -> std::shared_ptr<VELMOR::Region> {
		SCOPED_TRACE (line);
		RegionEditor* e = panel.region_editor ();
		if (!e) {
			EXPECT_EQ (nullptr, panel.region_expander ().get_child ());
			return std::shared_ptr<VELMOR::Region> ();
		}
		EXPECT_EQ (e, panel.region_expander ().get_child ());
		EXPECT_TRUE (e->get_mapped ());
		EXPECT_EQ (e->region ()->name (), e->name_text ());
		return e->region ();
	};
	EXPECT_EQ (a, shown (__LINE__));

	VelmorWidgets::VelmorDropdown& dd = pr->region_dropdown ();
	auto choose = [&dd] (std::string const& name) {
		std::vector<std::string> const t = dd.item_texts ();
		const size_t i = std::find (t.begin (), t.end (), name) - t.begin ();
		ASSERT_LT (i, t.size ());
		dd.menu ().items ()[i].activate ();
		program_fixture::iterate_for (10);
	};
	ASSERT_NO_FATAL_FAILURE (choose (b->name ()));
	EXPECT_EQ (b, pr->midi_region ());
	EXPECT_EQ (b, shown (__LINE__));
	EXPECT_EQ ("beta", panel.region_editor ()->name_text ());
	/* chosen again: the same panel stays */
	RegionEditor* kept = panel.region_editor ();
	ASSERT_NO_FATAL_FAILURE (choose (b->name ()));
	EXPECT_EQ (kept, panel.region_editor ());
	ASSERT_NO_FATAL_FAILURE (choose (a->name ()));
	EXPECT_EQ (a, shown (__LINE__));
	ASSERT_NO_FATAL_FAILURE (choose (b->name ()));
	EXPECT_EQ (b, shown (__LINE__));

	/* b goes: a is edited and shown again */
	track->playlist ()->remove_region (b);
	b->drop_references ();
	b.reset ();
	ASSERT_TRUE (program_fixture::wait_for ([this, a] { return pr->midi_region () == a; }, 3000));
	program_fixture::iterate_for (10);
	EXPECT_EQ (a, shown (__LINE__));

	/* unsetting the region while regions are shown leaves it edited */
	pr->unset_region ();
	program_fixture::iterate_for (10);
	EXPECT_EQ (a, shown (__LINE__));
	pr->set_region (a);
	program_fixture::iterate_for (10);
	EXPECT_EQ (a, shown (__LINE__));
	pr->remove_regions ();
	program_fixture::iterate_for (10);
	EXPECT_FALSE (shown (__LINE__));

	/* the cue page's piano roll on a slot whose clip has no region */
	std::shared_ptr<VELMOR::TriggerBox> box = track->triggerbox ();
	ASSERT_TRUE (box);
	box->trigger (6)->clear ();
	VELMOR::TriggerReference ref (box, 6);
	Pianoroll cue ("MIDICueEditor", false, false, true);
	cue.set_session (session);
	Gtk::Window w;
	w.set_default_size (1000, 600);
	w.add (cue.contents ());
	w.show_all ();
	cue.add_region (a, track);
	cue.set_region (a);
	program_fixture::iterate_for (10);
	ASSERT_TRUE (cue.inspector ().region_editor ());
	EXPECT_EQ (a, cue.inspector ().region_editor ()->region ());
	cue.set_trigger (ref);
	program_fixture::iterate_for (10);
	EXPECT_FALSE (cue.midi_region ());
	EXPECT_FALSE (cue.inspector ().region_editor ());
	EXPECT_EQ (nullptr, cue.inspector ().region_expander ().get_child ());
}

/* The record-length selector is as wide as its longest choice ("Until
 * Stopped") with room for the menu's arrow, so that no choice is cut. */
TEST_F (PianorollTest, RecordLengthSelectorHoldsItsLongestChoice)
{
	pr.reset (new Pianoroll ("MIDICueEditor", false, false, true));
	VelmorWidgets::VelmorDropdown& sel = pr->length_selector ();
	EXPECT_EQ ("Until Stopped", sel.get_text ());
	Glib::RefPtr<Pango::Layout> l = sel.create_pango_layout ("Until Stopped");
	int tw = 0, th = 0;
	l->get_pixel_size (tw, th);
	int w = 0, h = 0;
	sel.get_size_request (w, h);
	EXPECT_EQ (tw + 30, w);
	EXPECT_EQ (th + 2, h);
	const Gtk::Requisition req = sel.size_request ();
	EXPECT_GE (req.width, tw + 30);
}

/* A slot armed while its box waits to record blinks the record button,
 * unless "no-strobe" is on: then the button stays off. While armed the
 * length selector is insensitive. */
TEST_F (PianorollTest, RecordButtonBlinksWhileTheSlotWaitsOrStaysLitWithStrobingOff)
{
	std::shared_ptr<VELMOR::TriggerBox> box = track->triggerbox ();
	ASSERT_TRUE (box);
	box->trigger (6)->clear ();
	pr.reset (new Pianoroll ("MIDICueEditor", false, false, true));
	pr->set_session (session);
	window.reset (new Gtk::Window);
	window->add (pr->contents ());
	window->show_all ();
	VELMOR::TriggerReference ref (box, 6);
	pr->set_trigger (ref);
	program_fixture::iterate_for (30);
	UIConfiguration& ui (UIConfiguration::instance ());
	/* (the option as it was after, however the test ends) */
	struct Strobe {
		bool was = UIConfiguration::instance ().get_no_strobe ();
		~Strobe () { UIConfiguration::instance ().set_no_strobe (was); }
	} const strobe;
	VelmorWidgets::VelmorButton& rec = pr->rec_button ();
	for (bool no_strobe : { false, true }) {
		SCOPED_TRACE (no_strobe ? "no-strobe" : "strobing");
		ui.set_no_strobe (no_strobe);
		EXPECT_TRUE (pr->length_selector ().get_sensitive ());
		box->set_record_enabled (true);
		box->trigger (6)->arm ();
		ASSERT_TRUE (program_fixture::wait_for ([&] { return box->trigger (6)->armed () && !pr->length_selector ().get_sensitive (); }, 10000));
		/* over two blinks and more: lit and dark again, or lit throughout
		 * (a loaded machine's blinks may come late: up to 4 s) */
		bool lit = false, dark = false, dark_after = false;
		for (int i = 0; i < 200 && !(lit && dark_after); ++i) {
			program_fixture::iterate_for (20);
			if (rec.active_state () == Zedor2ezu::ExplicitActive) {
				lit = true;
			} else {
				dark = true;
				dark_after = dark_after || lit;
			}
		}
		EXPECT_EQ (!no_strobe, lit && dark_after);
		if (no_strobe) {
			EXPECT_TRUE (lit) << "with strobing off the waiting slot does not show";
			EXPECT_FALSE (dark) << "the button went dark with strobing off";
		}
		box->trigger (6)->disarm ();
		box->set_record_enabled (false);
		ASSERT_TRUE (program_fixture::wait_for ([&] { return !box->trigger (6)->armed () && pr->length_selector ().get_sensitive (); }, 10000));
		EXPECT_EQ (Zedor2ezu::Off, rec.active_state ());
	}
}

namespace {

/* a piano roll shown in the record state of the box given (what the poll
 * of the box would read) */
class RecordStatePianoroll : public Pianoroll
{
public:
	RecordStatePianoroll () : Pianoroll ("MIDICueEditor", false, false, true) {}
	void show_record_state (int s)
	{
		_rec_state = s;
		setup_record_blink ();
	}
};

} // namespace

/* The record button by the box's record state, the slot's arming and the
 * strobe option: dark while nothing is to record, lit while the armed slot
 * waits with strobing off, lit whenever the box records. (Blinking is the
 * test above.) */
TEST_F (PianorollTest, RecordButtonShowsTheBoxsRecordState)
{
	std::shared_ptr<VELMOR::TriggerBox> box = track->triggerbox ();
	ASSERT_TRUE (box);
	box->trigger (6)->clear ();
	RecordStatePianoroll* p = new RecordStatePianoroll;
	pr.reset (p);
	pr->set_session (session);
	window.reset (new Gtk::Window);
	window->add (pr->contents ());
	window->show_all ();
	VELMOR::TriggerReference ref (box, 6);
	pr->set_trigger (ref);
	program_fixture::iterate_for (30);
	struct Strobe {
		bool was = UIConfiguration::instance ().get_no_strobe ();
		~Strobe () { UIConfiguration::instance ().set_no_strobe (was); }
	} const strobe;
	struct Case {
		int state;
		bool armed;
		bool no_strobe;
		Zedor2ezu::ActiveState shown;
	};
	const Case cases[] = {
		{ 0, false, false, Zedor2ezu::Off },
		{ 0, true, true, Zedor2ezu::Off },
		{ 1, false, false, Zedor2ezu::Off },
		{ 1, false, true, Zedor2ezu::Off },
		{ 1, true, true, Zedor2ezu::ExplicitActive },
		{ 2, true, false, Zedor2ezu::ExplicitActive },
		{ 2, true, true, Zedor2ezu::ExplicitActive },
		{ 2, false, false, Zedor2ezu::ExplicitActive },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::to_string (c.state) + (c.armed ? " armed" : " not armed") + (c.no_strobe ? " no-strobe" : " strobing"));
		UIConfiguration::instance ().set_no_strobe (c.no_strobe);
		if (c.armed) {
			box->trigger (6)->arm ();
		} else {
			box->trigger (6)->disarm ();
		}
		ASSERT_EQ (c.armed, box->trigger (6)->armed ());
		/* from the other side first, so that each case sets the button */
		pr->rec_button ().set_active_state (c.shown == Zedor2ezu::Off ? Zedor2ezu::ExplicitActive : Zedor2ezu::Off);
		p->show_record_state (c.state);
		EXPECT_EQ (c.shown, pr->rec_button ().active_state ());
	}
	box->trigger (6)->disarm ();
	program_fixture::iterate_for (30);
}

/* Drawing into the cue page's piano roll of an empty slot makes the slot a
 * clip: a region of 32 beats from the clip's start on a new MIDI file
 * named after the track, holding the note drawn, given to the slot. */
TEST_F (PianorollTest, DrawingIntoAnEmptySlotMakesItAClipOfThirtyTwoBeats)
{
	std::shared_ptr<VELMOR::TriggerBox> box = track->triggerbox ();
	ASSERT_TRUE (box);
	box->trigger (5)->clear ();
	VELMOR::TriggerReference ref (box, 5);
	pr.reset (new Pianoroll ("MIDICueEditor", false, false, true));
	pr->set_session (session);
	window.reset (new Gtk::Window);
	window->set_default_size (1000, 600);
	window->add (pr->contents ());
	window->show_all ();
	pr->set_trigger (ref);
	ASSERT_TRUE (program_fixture::wait_for ([this] { return pr->get_canvas ()->get_width () > 500; }, 5000));
	program_fixture::iterate_for (30);
	ASSERT_FALSE (pr->midi_region ());
	ASSERT_FALSE (box->trigger (5)->has_data ());

	/* the content tool draws nothing: no clip */
	pr->set_mouse_mode (Editing::MouseContent);
	button (VelmorCanvas::Duple (pr->header_width () + 100, pr->timebar_height () + 100));
	EXPECT_FALSE (pr->midi_region ());

	pr->set_mouse_mode (Editing::MouseDraw);
	pr->set_samples_per_pixel (400);
	program_fixture::iterate_for (10);
	click (timepos_t (Beats (2, 0)), 60);
	std::shared_ptr<VELMOR::MidiRegion> r = pr->midi_region ();
	ASSERT_TRUE (r);
	EXPECT_EQ (Beats (), r->start ().beats ());
	EXPECT_EQ (61440, r->length ().beats ().to_ticks ());
	EXPECT_EQ (0, r->name ().compare (0, track->name ().size (), track->name ()));
	EXPECT_EQ ((std::vector<std::pair<Beats, int>> { { Beats (2, 0), 60 } }), notes_of (r->model ()));
	/* the slot plays it */
	ASSERT_TRUE (program_fixture::wait_for ([&] { return box->trigger (5)->has_data (); }, 3000));
	std::shared_ptr<VELMOR::MidiRegion> held = std::dynamic_pointer_cast<VELMOR::MidiRegion> (box->trigger (5)->region ());
	ASSERT_TRUE (held);
	EXPECT_EQ (1u, held->model ()->notes ().size ());
	/* (not on the track's playlist) */
	EXPECT_FALSE (r->playlist ());
	pr.reset ();
	box->trigger (5)->clear ();
}

/* The context-menu click on the note area opens the region's menu (the
 * note tools and the lanes' menu), made anew each time; its "Legatize"
 * makes the selected notes reach the next. */
TEST_F (PianorollTest, ContextMenuOfTheNoteAreaHoldsTheNoteToolsAndTheLanes)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (0, 0), Beats (0, 960), 60, 100 }, { 0, Beats (2, 0), Beats (0, 960), 62, 100 } }, 0, Beats (8, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	const VelmorCanvas::Duple at = point_of (timepos_t (Beats (5, 0)), 70);
	auto right_click = [&] () { context_click (at); };
	right_click ();
	Gtk::Menu* first = pr->context_menu ();
	ASSERT_TRUE (first);
	EXPECT_EQ ((std::vector<std::string> { "Quantize...", "Legatize", "Transform...", "Remove Overlap", "Automation" }), menu_labels (*first));
	first->popdown ();
	right_click ();
	ASSERT_TRUE (pr->context_menu ());
	Gtk::Menu& m (*pr->context_menu ());
	m.popdown ();

	pr->active_view ()->select_all_notes ();
	activate_menu_item (m, "Legatize");
	program_fixture::iterate_for (10);
	std::vector<Beats> lengths;
	{
		auto lm = r->model ()->read_lock ();
		for (auto const& n : r->model ()->notes ()) {
			lengths.push_back (n->length ());
		}
	}
	ASSERT_EQ (2u, lengths.size ());
	EXPECT_EQ (Beats (2, 0), lengths[0]) << "the first note does not reach the second";
	/* one step of the piano roll's own history */
	EXPECT_GE (pr->undo_history ().undo_depth (), 1u);
}

/* A click on the ruler moves the playhead of the session there, for a
 * region of the timeline; with a cue slot's clip, whose time is the
 * slot's, it does not. */
TEST_F (PianorollTest, RulerClickLocatesTheTransportForARegionNotForASlot)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({}, 48000 * 4, Beats (16, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	session->request_locate (0);
	ASSERT_TRUE (program_fixture::wait_for ([] { return session->transport_sample () == 0; }, 3000));

	auto ruler_click = [&] (timepos_t const& t) {
		const double x = pr->time_to_canvas_x (t) - pr->horizontal_adjustment.get_value ();
		GdkEvent ev = {};
		ev.type = GDK_BUTTON_PRESS;
		ev.button.x = x;
		ev.button.y = pr->timebar_height () / 2;
		ev.button.button = 1;
		ev.button.time = (clock += 10);
		pr->get_canvas ()->handle_event (&ev);
		ev.type = GDK_BUTTON_RELEASE;
		ev.button.time = (clock += 10);
		ev.button.state = GDK_BUTTON1_MASK;
		pr->get_canvas ()->handle_event (&ev);
	};
	const timepos_t where (r->position ().samples () + 48000);
	ruler_click (where);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return std::abs (session->transport_sample () - where.samples ()) <= pr->samples_per_pixel (); }, 3000))
	        << session->transport_sample () << " for " << where.samples ();

	/* a slot's clip */
	std::shared_ptr<VELMOR::TriggerBox> box = track->triggerbox ();
	ASSERT_EQ (0, box->set_from_selection (6, r));
	VELMOR::TriggerReference ref (box, 6);
	pr->set_trigger (ref);
	program_fixture::iterate_for (30);
	session->request_locate (0);
	ASSERT_TRUE (program_fixture::wait_for ([] { return session->transport_sample () == 0; }, 3000));
	ruler_click (timepos_t (pr->leftmost_sample () + 100 * pr->samples_per_pixel ()));
	program_fixture::iterate_for (100);
	EXPECT_EQ (0, session->transport_sample ());
	pr.reset ();
	box->trigger (6)->clear ();
}

/* A note drawn past the right edge scrolls the piano roll while the
 * option to scroll during drags is on; off, the view stays; it never
 * scrolls left of the clip's start. */
TEST_F (PianorollTest, DrawingPastTheEdgeScrollsOnlyWithAutoscrollOn)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({}, 0, Beats (64, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	UIConfiguration& ui (UIConfiguration::instance ());
	const bool was = ui.get_autoscroll_editor ();
	for (bool on : { false, true }) {
		SCOPED_TRACE (on ? "on" : "off");
		ui.set_autoscroll_editor (on);
		pr->set_samples_per_pixel (300);
		pr->set_horizontal_position (0);
		program_fixture::iterate_for (10);
		const samplepos_t left = pr->leftmost_sample ();
		const VelmorCanvas::Duple from = point_of (timepos_t (Beats (1, 0)), 60);
		pointer (GDK_MOTION_NOTIFY, from, 0);
		pointer (GDK_BUTTON_PRESS, from);
		const VelmorCanvas::Duple edge (pr->get_canvas ()->get_width () - 2, from.y);
		pointer (GDK_MOTION_NOTIFY, edge);
		if (on) {
			EXPECT_TRUE (program_fixture::wait_for ([&] { return pr->leftmost_sample () > left; }, 3000)) << "no scroll";
		} else {
			program_fixture::iterate_for (200);
			EXPECT_EQ (left, pr->leftmost_sample ());
		}
		pointer (GDK_BUTTON_RELEASE, edge);
		program_fixture::iterate_for (10);
		EXPECT_FALSE (pr->drags ()->active ());
		EXPECT_GE (pr->leftmost_sample (), 0);
	}
	ui.set_autoscroll_editor (was);
}

/* A band swept in Content mode and held above the notes scrolls them up a
 * note at a time (so the band reaches higher notes), held below them down;
 * it stops at the ends of the note range. */
TEST_F (PianorollTest, BandHeldAboveOrBelowTheNotesScrollsThem)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 60, 100 } }, 0, Beats (16, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	UIConfiguration& ui (UIConfiguration::instance ());
	const bool was = ui.get_autoscroll_editor ();
	ui.set_autoscroll_editor (true);
	pr->set_mouse_mode (Editing::MouseContent);
	program_fixture::iterate_for (10);
	PianorollMidiBackground& bg = pr->background ();
	const double top = pr->get_trackview_group ()->position ().y;
	struct Case {
		const char* what;
		bool up;
	};
	for (Case const& c : { Case { "above", true }, Case { "below", false } }) {
		SCOPED_TRACE (c.what);
		const int low = bg.lowest_visible_note ();
		const int high = bg.highest_visible_note ();
		ASSERT_TRUE (low > 0 && high < 127) << "room both ways";
		const VelmorCanvas::Duple from = point_of (timepos_t (Beats (3, 0)), (low + high) / 2);
		pointer (GDK_MOTION_NOTIFY, from, 0);
		pointer (GDK_BUTTON_PRESS, from);
		pointer (GDK_MOTION_NOTIFY, VelmorCanvas::Duple (from.x + 20, from.y), GDK_BUTTON1_MASK);
		const VelmorCanvas::Duple out (from.x + 40, c.up ? top + 2 : pr->get_canvas ()->get_height () - 2);
		pointer (GDK_MOTION_NOTIFY, out, GDK_BUTTON1_MASK);
		EXPECT_TRUE (program_fixture::wait_for ([&] { return c.up ? bg.highest_visible_note () > high : bg.lowest_visible_note () < low; }, 5000))
		        << "the notes did not scroll";
		EXPECT_EQ (high - low, bg.highest_visible_note () - bg.lowest_visible_note ()) << "scrolled, not zoomed";
		pointer (GDK_BUTTON_RELEASE, out, GDK_BUTTON1_MASK);
		program_fixture::iterate_for (10);
		EXPECT_FALSE (pr->drags ()->active ());
	}
	ui.set_autoscroll_editor (was);
}

/* A piano roll that does not scroll across (or up and down) by itself
 * never starts autoscroll that way, whatever the drag allows; allowed
 * again, the same drag scrolls at once. */
TEST_F (PianorollTest, AutoscrollKeepsToTheDirectionsThePianorollAllows)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({}, 0, Beats (64, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	UIConfiguration& ui (UIConfiguration::instance ());
	const bool was = ui.get_autoscroll_editor ();
	ui.set_autoscroll_editor (true);
	PianorollMidiBackground& bg = pr->background ();
	const double top = pr->get_trackview_group ()->position ().y;
	struct Case {
		const char* what;
		bool across;
	};
	for (Case const& c : { Case { "across", true }, Case { "down", false } }) {
		for (bool allowed : { false, true }) {
			SCOPED_TRACE (testing::Message () << c.what << (allowed ? ", allowed" : ", not allowed"));
			pr->autoscroll_h_allowed = !c.across || allowed;
			pr->autoscroll_v_allowed = c.across || allowed;
			/* drawing scrolls across, a band in Content mode up and down */
			pr->set_mouse_mode (c.across ? Editing::MouseDraw : Editing::MouseContent);
			pr->set_samples_per_pixel (300);
			pr->set_horizontal_position (0);
			program_fixture::iterate_for (10);
			const samplepos_t left = pr->leftmost_sample ();
			const int low = bg.lowest_visible_note ();
			ASSERT_GT (low, 0) << "room to go down";
			const VelmorCanvas::Duple from = point_of (timepos_t (Beats (3, 0)), (low + bg.highest_visible_note ()) / 2);
			pointer (GDK_MOTION_NOTIFY, from, 0);
			pointer (GDK_BUTTON_PRESS, from);
			pointer (GDK_MOTION_NOTIFY, VelmorCanvas::Duple (from.x + 20, from.y), GDK_BUTTON1_MASK);
			const VelmorCanvas::Duple out = c.across ? VelmorCanvas::Duple (pr->get_canvas ()->get_width () - 2, from.y)
			                                         : VelmorCanvas::Duple (from.x + 40, pr->get_canvas ()->get_height () - 2);
			ASSERT_GT (out.y, top);
			pointer (GDK_MOTION_NOTIFY, out, GDK_BUTTON1_MASK);
			ASSERT_TRUE (pr->drags ()->active ());
			EXPECT_EQ (allowed, pr->autoscroll_active ());
			if (allowed) {
				EXPECT_TRUE (program_fixture::wait_for ([&] { return c.across ? pr->leftmost_sample () > left : bg.lowest_visible_note () < low; }, 5000))
				        << "did not scroll";
			} else {
				EXPECT_EQ (left, pr->leftmost_sample ());
				EXPECT_EQ (low, bg.lowest_visible_note ());
			}
			pointer (GDK_BUTTON_RELEASE, out, GDK_BUTTON1_MASK);
			program_fixture::iterate_for (10);
			EXPECT_FALSE (pr->drags ()->active ());
			EXPECT_FALSE (pr->autoscroll_active ());
			bg.apply_note_range ((uint8_t) low, (uint8_t) (low + (bg.highest_visible_note () - bg.lowest_visible_note ())), true);
		}
	}
	pr->autoscroll_h_allowed = true;
	pr->autoscroll_v_allowed = true;
	ui.set_autoscroll_editor (was);
}

/* After each autoscroll step that scrolled, the drag is handed the pointer
 * held at the area's edge, not where it is beyond it: the note being drawn
 * ends at the edge of what is shown. */
TEST_F (PianorollTest, AutoscrollHoldsTheDraggedPointerAtTheEdgeOfTheArea)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({}, 0, Beats (64, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	UIConfiguration& ui (UIConfiguration::instance ());
	const bool was = ui.get_autoscroll_editor ();
	ui.set_autoscroll_editor (true);
	pr->set_samples_per_pixel (300);
	pr->set_horizontal_position (0);
	program_fixture::iterate_for (10);
	const VelmorCanvas::Duple from = point_of (timepos_t (Beats (1, 0)), 60);
	pointer (GDK_MOTION_NOTIFY, from, 0);
	pointer (GDK_BUTTON_PRESS, from);
	pointer (GDK_MOTION_NOTIFY, VelmorCanvas::Duple (from.x + 20, from.y), GDK_BUTTON1_MASK);
	const VelmorCanvas::Duple out (pr->get_canvas ()->get_width () - 2, from.y);
	pointer (GDK_MOTION_NOTIFY, out, GDK_BUTTON1_MASK);
	ASSERT_TRUE (pr->autoscroll_active ());
	/* the steps taken by hand from here */
	pr->stop_canvas_autoscroll ();
	const VelmorCanvas::Rect b = pr->autoscroll_boundary ();
	ASSERT_GT (out.x, b.x1);
	for (int step = 0; step < 3; ++step) {
		SCOPED_TRACE (step);
		const samplepos_t left = pr->leftmost_sample ();
		ASSERT_TRUE (pr->autoscroll_canvas ());
		ASSERT_GT (pr->leftmost_sample (), left) << "it scrolled";
		EXPECT_DOUBLE_EQ (b.x1, pr->drags ()->current_pointer_x () - pr->drag_scroll_offset ().x);
		EXPECT_DOUBLE_EQ (from.y, pr->drags ()->current_pointer_y () - pr->drag_scroll_offset ().y);
	}
	pr->stop_canvas_autoscroll ();
	pointer (GDK_BUTTON_RELEASE, out, GDK_BUTTON1_MASK);
	program_fixture::iterate_for (10);
	EXPECT_FALSE (pr->drags ()->active ());
	ui.set_autoscroll_editor (was);
}

/* A queued change of the vertical origin scrolls the canvas vertically and
 * leaves the time origin and the zoom as they were. */
TEST_F (PianorollTest, AQueuedVerticalOriginScrollsOnlyVertically)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({}, 0, Beats (16, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	pr->set_horizontal_position (40);
	program_fixture::iterate_for (10);
	const samplepos_t left = pr->leftmost_sample ();
	const samplecnt_t spp = pr->samples_per_pixel ();
	pr->vertical_adjustment.set_upper (pr->vertical_adjustment.get_page_size () + 300);
	EditingContext::VisualChange vc;
	vc.add (EditingContext::VisualChange::YOrigin);
	vc.y_origin = 120;
	pr->visual_changer (vc);
	program_fixture::iterate_for (10);
	EXPECT_DOUBLE_EQ (120, pr->vertical_adjustment.get_value ());
	EXPECT_EQ (left, pr->leftmost_sample ());
	EXPECT_EQ (spp, pr->samples_per_pixel ());
	pr->vertical_adjustment.set_value (0);
}

/* What the piano roll zooms to: the clip, with a fifth more after it when
 * shown whole; zooming out stops at twice the clip; without a clip (or
 * one of no length) the first 32 beats. */
TEST_F (PianorollTest, ZoomExtentsFollowTheClip)
{
	pr.reset (new Pianoroll ("Extent Pianoroll", true));
	pr->set_session (session);
	const std::pair<timepos_t, timepos_t> none = pr->get_context_extent ();
	EXPECT_EQ (Beats (), none.first.beats ());
	EXPECT_EQ (Beats (32, 0), none.second.beats ());
	EXPECT_EQ (Beats (32, 0), pr->max_zoom_extent ().second.beats ());
	pr.reset ();

	const samplepos_t at = 48000 * 4;
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 60, 100 } }, at, Beats (16, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	const samplecnt_t len = r->length ().samples ();
	const std::pair<timepos_t, timepos_t> ctx = pr->get_context_extent ();
	EXPECT_EQ (r->position ().samples (), ctx.first.samples ());
	EXPECT_EQ (r->position ().samples () + len, ctx.second.samples ());
	const std::pair<timepos_t, timepos_t> most = pr->max_zoom_extent ();
	EXPECT_EQ (r->position ().samples (), most.first.samples ());
	EXPECT_EQ (r->position ().samples () + 2 * len, most.second.samples ());

	/* shown whole: 1.2 times the clip across the canvas right of the keys */
	const double w = pr->visible_canvas_width () - pr->timeline_origin ();
	ASSERT_GT (w, 1.0);
	EXPECT_EQ ((samplecnt_t) std::floor (1.2 * len / w), pr->samples_per_pixel ());
	EXPECT_EQ (r->position ().samples (), pr->leftmost_sample ());
	/* "Zoom to full clip": the clip across the whole canvas, no margin */
	pr->set_samples_per_pixel (7);
	pr->full_zoom_button.signal_clicked ();
	EXPECT_EQ ((samplecnt_t) (len / pr->visible_canvas_width ()), pr->samples_per_pixel ());
}

/* The bars-and-beats ruler marks what its scale asks: bars in groups of 4,
 * 16 or 64 (a label every fourth group), every bar, or beats and their
 * parts with the beats numbered; too many bars to mark says so. */
TEST_F (PianorollTest, RulerMarksFollowTheRulersScale)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({}, 0, Beats (4 * 2048, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	const samplecnt_t bar = 2 * session->sample_rate (); /* 4/4 at 120 */
	std::set<int> seen;
	for (samplecnt_t span = bar / 4; span <= bar * 4096; span *= 2) {
		pr->compute_bbt_ruler_scale (0, span);
		const int scale = pr->bbt_ruler_scale_value ();
		seen.insert (scale);
		std::vector<VelmorCanvas::Ruler::Mark> marks;
		pr->metric_get_bbt (marks, 0, span, 0);
		SCOPED_TRACE ("scale " + std::to_string (scale) + ", " + std::to_string (span / bar) + " bars");
		ASSERT_FALSE (marks.empty ());
		if (scale == 0) {
			ASSERT_EQ (1u, marks.size ());
			EXPECT_EQ (0u, marks[0].label.find ("cannot handle "));
			continue;
		}
		if (scale >= 1 && scale <= 3) {
			const int group = scale == 1 ? 64 : (scale == 2 ? 16 : 4);
			const double origin = marks[0].position;
			EXPECT_EQ ("1", marks[0].label);
			for (VelmorCanvas::Ruler::Mark const& m : marks) {
				const double bars = (m.position - origin) / bar;
				EXPECT_NEAR (0.0, std::fmod (bars, group), 1e-6) << "every " << group << " bars";
				const int n = (int) std::lround (bars) + 1;
				if (n % (4 * group) == 1) {
					EXPECT_EQ (std::to_string (n), m.label);
				} else {
					EXPECT_TRUE (m.label.empty ()) << n;
				}
			}
			continue;
		}
		if (scale == 4) {
			for (size_t i = 0; i < marks.size (); ++i) {
				EXPECT_EQ (std::to_string (i + 1), marks[i].label);
				EXPECT_EQ (VelmorCanvas::Ruler::Mark::Major, marks[i].style);
			}
			continue;
		}
		/* beats: a mark where the ruler starts, then beat 2 after bar 1 */
		ASSERT_GE (marks.size (), 3u);
		if (scale >= 6 && span >= bar) {
			bool beat_two = false;
			for (VelmorCanvas::Ruler::Mark const& m : marks) {
				beat_two = beat_two || (m.label == "2" && m.style == VelmorCanvas::Ruler::Mark::Minor);
			}
			EXPECT_TRUE (beat_two) << "beats numbered";
		}
	}
	EXPECT_TRUE (seen.count (3) || seen.count (2) || seen.count (1)) << "groups of bars at some span";
	EXPECT_TRUE (seen.count (4) || seen.count (5)) << "bars or beats at some span";
}

/* A context-menu click on a controller point opens the point's menu
 * ("Edit...", "Delete") with the point selected; "Delete" removes it as one
 * step of the piano roll's own history, which the session's does not see. */
TEST_F (PianorollTest, ControlPointMenuDeletesThePointAsOneStepOfItsOwnHistory)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (0, 0), Beats (1, 0), 60, 100 } }, 0, Beats (8, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	const Noktal::Parameter mod (VELMOR::MidiCCAutomation, 0, 1);
	pr->add_automation_lane (mod);
	program_fixture::iterate_for (10);
	PianorollMidiView* v = pr->active_view ();
	ASSERT_TRUE (v->add_automation_event (mod, timepos_t (Beats (2, 0)), 0.5));
	ASSERT_TRUE (v->add_automation_event (mod, timepos_t (Beats (4, 0)), 0.75));
	std::shared_ptr<AutomationLine> line = v->automation_line (mod);
	ASSERT_TRUE (line);
	std::shared_ptr<VELMOR::AutomationList> list = line->the_list ();
	const size_t n = list->size ();
	ASSERT_GE (n, 2u);
	/* the lane under the pointer shows its points */
	v->set_active_automation (mod);
	program_fixture::iterate_for (10);
	ControlPoint* first = nullptr;
	for (uint32_t i = 0; i < line->npoints (); ++i) {
		ControlPoint* cp = line->nth (i);
		if (cp && cp->model () && cp->model ()->when == timepos_t (Beats (2, 0))) {
			first = cp;
		}
	}
	ASSERT_TRUE (first && first->item () && first->item ()->visible ());
	const VelmorCanvas::Rect b = first->item ()->item_to_canvas (first->item ()->bounding_box ());
	const VelmorCanvas::Duple at ((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2);
	ASSERT_EQ (first, pr->control_point_at (at.x, at.y));

	const size_t depth = pr->undo_history ().undo_depth ();
	const unsigned session_depth = session->undo_depth ();
	context_click (at);
	Gtk::Menu* m = pr->context_menu ();
	ASSERT_TRUE (m);
	EXPECT_EQ ((std::vector<std::string> { "Edit...", "Delete" }), menu_labels (*m));
	EXPECT_TRUE (pr->get_selection ().selected (first));
	m->popdown ();
	activate_menu_item (*m, "Delete");
	program_fixture::iterate_for (10);
	ASSERT_EQ (n - 1, list->size ());
	for (auto const& e : list->events ()) {
		EXPECT_NE (timepos_t (Beats (2, 0)), e->when) << "the point is still there";
	}
	EXPECT_EQ (depth + 1, pr->undo_history ().undo_depth ());
	EXPECT_EQ (session_depth, session->undo_depth ());
	pr->undo (1);
	program_fixture::iterate_for (10);
	EXPECT_EQ (n, list->size ());
}

/* Selected controller points: copied into the cut buffer at their times,
 * cut out of their lists as one step of the piano roll's own history (the
 * selection of points empty afterwards), deleted with Delete. */
TEST_F (PianorollTest, SelectedControllerPointsAreCopiedCutAndDeleted)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({}, 0, Beats (8, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	const Noktal::Parameter mod (VELMOR::MidiCCAutomation, 0, 1);
	pr->add_automation_lane (mod);
	program_fixture::iterate_for (10);
	PianorollMidiView* v = pr->active_view ();
	for (int b : { 2, 3, 5 }) {
		ASSERT_TRUE (v->add_automation_event (mod, timepos_t (Beats (b, 0)), 0.5));
	}
	std::shared_ptr<AutomationLine> line = v->automation_line (mod);
	ASSERT_TRUE (line);
	v->set_active_automation (mod);
	program_fixture::iterate_for (10);
	auto point_at = [&] (int beat) -> ControlPoint* {
		for (uint32_t i = 0; i < line->npoints (); ++i) {
			ControlPoint* cp = line->nth (i);
			if (cp && cp->model () && cp->model ()->when == timepos_t (Beats (beat, 0))) {
				return cp;
			}
		}
		return nullptr;
	};
	auto times = [&] () {
		std::vector<timepos_t> t;
		for (auto const& e : line->the_list ()->events ()) {
			t.push_back (e->when);
		}
		return t;
	};
	const std::vector<timepos_t> all = times ();
	ASSERT_TRUE (point_at (2) && point_at (3) && point_at (5));

	/* copy 2 and 3: the buffer keeps their times, the lane keeps them */
	pr->get_selection ().set (point_at (2));
	pr->get_selection ().add (point_at (3));
	const size_t depth = pr->undo_history ().undo_depth ();
	pr->copy ();
	ASSERT_EQ (1u, pr->get_cut_buffer ().lines.size ());
	std::vector<timepos_t> copied;
	for (auto const& e : pr->get_cut_buffer ().lines.front ()->events ()) {
		copied.push_back (e->when);
	}
	EXPECT_EQ ((std::vector<timepos_t> { timepos_t (Beats (2, 0)), timepos_t (Beats (3, 0)) }), copied);
	EXPECT_EQ (all, times ());
	EXPECT_EQ (depth, pr->undo_history ().undo_depth ());

	/* cut them: gone, one step, the selection of points empty */
	pr->cut ();
	EXPECT_TRUE (pr->get_selection ().points.empty ());
	EXPECT_EQ (all.size () - 2, times ().size ());
	EXPECT_EQ (depth + 1, pr->undo_history ().undo_depth ());
	EXPECT_EQ ("cut MIDI", pr->undo_history ().next_undo ());
	pr->undo (1);
	program_fixture::iterate_for (10);
	EXPECT_EQ (all, times ());

	/* Delete removes the one selected */
	ControlPoint* five = point_at (5);
	ASSERT_TRUE (five);
	pr->get_selection ().set (five);
	pr->delete_ ();
	const std::vector<timepos_t> left = times ();
	EXPECT_EQ (left.end (), std::find (left.begin (), left.end (), timepos_t (Beats (5, 0))));
	EXPECT_NE (left.end (), std::find (left.begin (), left.end (), timepos_t (Beats (2, 0))));
	EXPECT_NE (left.end (), std::find (left.begin (), left.end (), timepos_t (Beats (3, 0))));
	/* (the cut was undone: this is the one step after the copy) */
	EXPECT_EQ (depth + 1, pr->undo_history ().undo_depth ());
	EXPECT_EQ ("delete MIDI", pr->undo_history ().next_undo ());
}

/* The crosshair follows the pointer while a note is drawn, within what is
 * dragged, and hides when the drag ends; with the option off it never
 * shows. The drag of the region's end shows it too, and its release
 * hides it, before the pointer moves again. */
TEST_F (PianorollTest, CrosshairShowsOnlyWhileDrawing)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({}, 0, Beats (16, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	ASSERT_TRUE (pr->cross_cursor ());
	UIConfiguration& ui (UIConfiguration::instance ());
	const bool was = ui.get_use_cross_cursor ();
	/* a motion as the canvas widget gets it */
	auto move = [&] (VelmorCanvas::Duple const& w, bool held) {
		GdkEvent ev = {};
		ev.type = GDK_MOTION_NOTIFY;
		ev.motion.window = pr->get_canvas ()->get_window ()->gobj ();
		ev.motion.time = (clock += 10);
		ev.motion.x = w.x;
		ev.motion.y = w.y;
		ev.motion.state = held ? GDK_BUTTON1_MASK : 0;
		pr->get_canvas ()->event (&ev);
	};
	for (bool on : { true, false }) {
		SCOPED_TRACE (on ? "on" : "off");
		ui.set_use_cross_cursor (on);
		const VelmorCanvas::Duple a = point_of (timepos_t (Beats (1, 0)), 60);
		const VelmorCanvas::Duple b = point_of (timepos_t (Beats (3, 0)), 60);
		move (a, false);
		EXPECT_FALSE (pr->cross_cursor ()->vertical_a ().visible ()) << "shown without a drag";
		pointer (GDK_BUTTON_PRESS, a);
		pointer (GDK_MOTION_NOTIFY, b);
		move (b, true);
		EXPECT_EQ (on, pr->cross_cursor ()->vertical_a ().visible ());
		pointer (GDK_BUTTON_RELEASE, b);
		move (b, false);
		EXPECT_FALSE (pr->cross_cursor ()->vertical_a ().visible ());
	}

	/* the end's edge dragged left, released as the canvas widget gets it */
	ui.set_use_cross_cursor (true);
	ASSERT_TRUE (pr->background ().note_visible (62));
	const VelmorCanvas::Duple edge = point_of (timepos_t (Beats (16, 0)), 62);
	const VelmorCanvas::Duple to = point_of (timepos_t (Beats (14, 0)), 62);
	pointer (GDK_MOTION_NOTIFY, VelmorCanvas::Duple (edge.x - 2, edge.y), 0);
	pointer (GDK_BUTTON_PRESS, VelmorCanvas::Duple (edge.x - 2, edge.y));
	for (int i = 1; i <= 8; ++i) {
		pointer (GDK_MOTION_NOTIFY, VelmorCanvas::Duple (edge.x - 2 + (to.x - edge.x + 2) * i / 8.0, edge.y));
	}
	move (to, true);
	ASSERT_TRUE (pr->drags ()->active ());
	EXPECT_TRUE (pr->cross_cursor ()->vertical_a ().visible ());
	GdkEvent rel = {};
	rel.type = GDK_BUTTON_RELEASE;
	rel.button.window = pr->get_canvas ()->get_window ()->gobj ();
	rel.button.time = (clock += 10);
	rel.button.x = to.x;
	rel.button.y = to.y;
	rel.button.button = 1;
	rel.button.state = GDK_BUTTON1_MASK;
	pr->get_canvas ()->event (&rel);
	program_fixture::iterate_for (10);
	EXPECT_FALSE (pr->drags ()->active ());
	EXPECT_FALSE (pr->cross_cursor ()->vertical_a ().visible ()) << "left shown after the release";
	EXPECT_EQ (Beats (14, 0), r->length ().beats ());
	ui.set_use_cross_cursor (was);
}

/* A note the pointer comes onto while a note is drawn is not covered by
 * the crosshair; leaving it changes nothing more. */
TEST_F (PianorollTest, EnteringANoteHidesTheCrosshair)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (6, 0), Beats (1, 0), 64, 100 } }, 0, Beats (16, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	ASSERT_NO_FATAL_FAILURE (take_draw_tool ());
	ASSERT_TRUE (pr->cross_cursor ());
	UIConfiguration& ui (UIConfiguration::instance ());
	const bool was = ui.get_use_cross_cursor ();
	ui.set_use_cross_cursor (true);
	PianorollMidiView* v = pr->active_view ();
	ASSERT_TRUE (v);
	NoteBase* note = nullptr;
	for (auto const& e : v->events ()) {
		note = e.second;
	}
	ASSERT_TRUE (note);

	const VelmorCanvas::Duple a = point_of (timepos_t (Beats (1, 0)), 60);
	const VelmorCanvas::Duple b = point_of (timepos_t (Beats (3, 0)), 60);
	GdkEvent ev = {};
	ev.type = GDK_MOTION_NOTIFY;
	ev.motion.window = pr->get_canvas ()->get_window ()->gobj ();
	ev.motion.time = (clock += 10);
	ev.motion.x = b.x;
	ev.motion.y = b.y;
	ev.motion.state = GDK_BUTTON1_MASK;
	pointer (GDK_BUTTON_PRESS, a);
	pointer (GDK_MOTION_NOTIFY, b);
	pr->get_canvas ()->event (&ev);
	ASSERT_TRUE (pr->cross_cursor ()->vertical_a ().visible ());
	v->note_entered (note);
	EXPECT_FALSE (pr->cross_cursor ()->vertical_a ().visible ());
	v->note_left (note);
	EXPECT_FALSE (pr->cross_cursor ()->vertical_a ().visible ());
	pointer (GDK_BUTTON_RELEASE, b);
	ui.set_use_cross_cursor (was);
}

/* The shading before and after the active region: its edges, dragged,
 * trim the region's start and end to the grid (snapped even with the snap
 * off), each one step of the piano roll's own history; a click trims
 * nothing. */
TEST_F (PianorollTest, DraggingTheBoundariesTrimsTheRegion)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 60, 100 }, { 0, Beats (6, 0), Beats (1, 0), 64, 100 } }, 0, Beats (8, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	pr->set_snap_mode (Editing::SnapOff);
	PianorollMidiView* v = pr->active_view ();
	BoundaryRect* start = dynamic_cast<BoundaryRect*> (v->start_boundary_rect ());
	BoundaryRect* end = dynamic_cast<BoundaryRect*> (v->end_boundary_rect ());
	ASSERT_TRUE (start && end);
	EXPECT_TRUE (start->with_handle ());
	EXPECT_TRUE (end->with_handle ());
	pr->set_horizontal_position (0);
	program_fixture::iterate_for (20);
	const size_t session_depth = session->undo_history ().undo_depth ();

	/* a pitch shown with no notes, so that the edges are what is pressed */
	ASSERT_TRUE (pr->background ().note_visible (62));
	auto drag = [this] (Beats from, double from_dx, Beats to, double to_dx) {
		VelmorCanvas::Duple a = point_of (timepos_t (from), 62);
		VelmorCanvas::Duple b = point_of (timepos_t (to), 62);
		a.x += from_dx;
		b.x += to_dx;
		pointer (GDK_MOTION_NOTIFY, a, 0);
		pointer (GDK_BUTTON_PRESS, a);
		for (int i = 1; i <= 8; ++i) {
			pointer (GDK_MOTION_NOTIFY, VelmorCanvas::Duple (a.x + (b.x - a.x) * i / 8.0, a.y));
		}
		pointer (GDK_BUTTON_RELEASE, b);
		program_fixture::iterate_for (20);
	};
	const double quarter = pr->time_to_pixel (timepos_t (Beats (0, 480)));
	ASSERT_GT (quarter, 4.0) << "zoomed in enough to tell grid points apart";

	struct Step {
		const char* what;
		bool start_edge;
		Beats from, to;
		double to_dx;
		Beats position, length;
		size_t depth;
	};
	const Step steps[] = {
		/* a little past the second beat: the nearest grid point */
		{ "start to beat 2", true, Beats (0, 0), Beats (2, 0), quarter / 3, Beats (2, 0), Beats (6, 0), 1 },
		{ "end to beat 7", false, Beats (8, 0), Beats (7, 0), -quarter / 3, Beats (2, 0), Beats (5, 0), 2 },
		/* back to a little past the source's start (further left is the
		 * keyboard, where the contents move instead) */
		{ "start to the source's start", true, Beats (2, 0), Beats (0, 0), quarter / 3, Beats (0, 0), Beats (7, 0), 3 },
	};
	for (Step const& s : steps) {
		SCOPED_TRACE (s.what);
		drag (s.from, s.start_edge ? 2 : -2, s.to, s.to_dx);
		EXPECT_EQ (s.position, r->position ().beats ());
		EXPECT_EQ (s.length, r->length ().beats ());
		EXPECT_EQ (s.depth, pr->undo_history ().undo_depth ());
		EXPECT_EQ (pr->undo_history ().next_undo (), s.start_edge ? "trim region front" : "trim region end");
		EXPECT_EQ (session_depth, session->undo_history ().undo_depth ());
		/* the shading follows: its edges at the region's start and end */
		const double x0 = pr->time_to_pixel (r->position ());
		EXPECT_NEAR (0.0, v->start_boundary_rect ()->x1 (), 1.0);
		EXPECT_NEAR (pr->time_to_pixel (r->position () + r->length ()) - x0, v->end_boundary_rect ()->x0 (), 1.0);
	}
	/* the notes stay where they are in time */
	EXPECT_EQ (Beats (1, 0), r->source_beats_to_absolute_time (Beats (1, 0)).beats ());

	/* the release of an edge drag that moved is not told as the end of a
	 * moving drag: the piano roll handles it as after a click */
	{
		const VelmorCanvas::Duple a = point_of (timepos_t (Beats (7, 0)), 62);
		const VelmorCanvas::Duple b = point_of (timepos_t (Beats (6, 0)), 62);
		pointer (GDK_MOTION_NOTIFY, VelmorCanvas::Duple (a.x - 2, a.y), 0);
		pointer (GDK_BUTTON_PRESS, VelmorCanvas::Duple (a.x - 2, a.y));
		for (int i = 1; i <= 8; ++i) {
			pointer (GDK_MOTION_NOTIFY, VelmorCanvas::Duple (a.x - 2 + (b.x - a.x + 2) * i / 8.0, a.y));
		}
		ASSERT_TRUE (pr->drags ()->active ());
		GdkEvent release = {};
		release.type = GDK_BUTTON_RELEASE;
		release.button.time = (clock += 10);
		release.button.x = b.x;
		release.button.y = b.y;
		release.button.button = 1;
		release.button.state = GDK_BUTTON1_MASK;
		EXPECT_FALSE (pr->drags ()->end_grab (&release));
		program_fixture::iterate_for (20);
		EXPECT_EQ (Beats (6, 0), r->length ().beats ()) << "the end trimmed all the same";
		EXPECT_EQ (4u, pr->undo_history ().undo_depth ());
		pr->undo (1);
		program_fixture::iterate_for (20);
		EXPECT_EQ (Beats (7, 0), r->length ().beats ());
	}

	/* a click on an edge changes nothing */
	drag (Beats (0, 0), 2, Beats (0, 0), 2);
	EXPECT_EQ (3u, pr->undo_history ().undo_depth ());
	EXPECT_EQ (Beats (0, 0), r->position ().beats ());

	/* undone in the piano roll's history: the region as it was */
	pr->undo (3);
	program_fixture::iterate_for (20);
	EXPECT_EQ (Beats (0, 0), r->position ().beats ());
	EXPECT_EQ (Beats (8, 0), r->length ().beats ());
	EXPECT_EQ (Beats (0, 0), r->start ().beats ());
}

/* Both edge drags run in beat time, as the piano roll's notes do: the time
 * they take from the pointer is a position in beats (the same point as the
 * pointer's samples under the tempo map), so a later tempo change does not
 * move what they were given. They leave the snapped line alone. */
TEST_F (PianorollTest, BoundaryDragsTakeThePointersTimeInBeats)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 60, 100 } }, 0, Beats (8, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	PianorollMidiView* v = pr->active_view ();
	ASSERT_TRUE (v && v->start_boundary_rect () && v->end_boundary_rect ());
	ClipStartDrag start (*pr, *v->start_boundary_rect ());
	ClipEndDrag end (*pr, *v->end_boundary_rect ());
	Temporal::TempoMapScope scope (*pr);
	const timepos_t at (samplepos_t (session->sample_rate () * 3 + 17));
	ASSERT_EQ (Temporal::AudioTime, at.time_domain ());
	const struct {
		const char* what;
		Drag& drag;
	} drags[] = { { "start", start }, { "end", end } };
	for (auto const& d : drags) {
		SCOPED_TRACE (d.what);
		const timepos_t p = d.drag.adjusted_time (at, nullptr, false);
		EXPECT_EQ (Temporal::BeatTime, p.time_domain ());
		EXPECT_EQ (at.beats (), p.beats ());
		/* the edge is all the drag shows; the snapped line stays as it is */
		EXPECT_FALSE (d.drag.hides_snapped_cursor ());
	}
}

/* The start edge dragged on over the keyboard moves the region's contents
 * later by the pointer's distance from the keyboard's edge: shown while
 * dragging (the model untouched, the shading a line at the clip's start),
 * one step of the piano roll's history at the release, the region itself
 * where it was. Escape, or a return over the timeline before the release,
 * shows the notes where they are again and moves nothing. */
TEST_F (PianorollTest, DraggingTheStartIntoTheKeyboardShiftsTheNotesLater)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 60, 100 }, { 0, Beats (3, 0), Beats (1, 0), 64, 100 } }, 0, Beats (8, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	pr->set_snap_mode (Editing::SnapOff);
	pr->set_horizontal_position (0);
	program_fixture::iterate_for (20);
	PianorollMidiView* v = pr->active_view ();
	ASSERT_TRUE (v);
	std::shared_ptr<MidiModel> m = v->model ();
	VelmorCanvas::Rectangle* start = v->start_boundary_rect ();
	ASSERT_TRUE (start);
	const double start_x0 = start->x0 (), start_x1 = start->x1 ();
	const std::vector<std::pair<Beats, int>> before = notes_of (m);
	const size_t session_depth = session->undo_history ().undo_depth ();
	const double origin = pr->timeline_origin ();
	ASSERT_GT (origin, 60.0) << "a keyboard wide enough to drag into";
	ASSERT_TRUE (pr->background ().note_visible (62));

	/* the canvas x of a note's item */
	auto item_x = [&] (int pitch) {
		auto lm = m->read_lock ();
		for (auto const& n : m->notes ()) {
			if (n->note () == pitch) {
				NoteBase* nb = v->find_canvas_note (n);
				return nb ? nb->item ()->item_to_canvas (VelmorCanvas::Duple (nb->x0 (), 0)).x : -1.0;
			}
		}
		return -1.0;
	};
	const double x60 = item_x (60), x64 = item_x (64);
	ASSERT_GE (x60, origin);

	/* from the start edge to `to` (window x over the note rows) */
	const VelmorCanvas::Duple edge = point_of (timepos_t (Beats (0, 0)), 62);
	auto press_and_move = [&] (double to) {
		pointer (GDK_MOTION_NOTIFY, VelmorCanvas::Duple (edge.x + 2, edge.y), 0);
		pointer (GDK_BUTTON_PRESS, VelmorCanvas::Duple (edge.x + 2, edge.y));
		for (int i = 1; i <= 8; ++i) {
			pointer (GDK_MOTION_NOTIFY, VelmorCanvas::Duple (edge.x + 2 + (to - edge.x - 2) * i / 8.0, edge.y));
		}
	};
	/* the distance for a pointer `px` pixels over the keyboard */
	auto distance = [&] (double px) {
		Temporal::TempoMapScope scope (*pr);
		return timepos_t (samplepos_t (px * pr->samples_per_pixel ())).beats ();
	};

	struct Case {
		const char* what;
		double over; /* pixels left of the keyboard's edge */
	};
	const Case cases[] = { { "a little over the keyboard", 10 }, { "far over it", 50 } };
	size_t depth = pr->undo_history ().undo_depth ();
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		const Beats d = distance (c.over);
		ASSERT_GT (d, Beats ());
		const double d_px = pr->time_to_pixel (timepos_t (d));
		press_and_move (origin - c.over);
		ASSERT_TRUE (pr->drags ()->active ());
		/* shown moved, the model as it was */
		EXPECT_NEAR (x60 + d_px, item_x (60), 1.0);
		EXPECT_NEAR (x64 + d_px, item_x (64), 1.0);
		EXPECT_EQ (before, notes_of (m));
		EXPECT_NEAR (start_x0 + 1, start->x1 (), 0.01);

		pointer (GDK_BUTTON_RELEASE, VelmorCanvas::Duple (origin - c.over, edge.y));
		program_fixture::iterate_for (20);
		EXPECT_FALSE (pr->drags ()->active ());
		const std::vector<std::pair<Beats, int>> shifted = { { Beats (1, 0) + d, 60 }, { Beats (3, 0) + d, 64 } };
		EXPECT_EQ (shifted, notes_of (m));
		EXPECT_EQ (++depth, pr->undo_history ().undo_depth ());
		EXPECT_EQ (0u, pr->undo_history ().next_undo ().find ("Shift MIDI by ")) << pr->undo_history ().next_undo ();
		EXPECT_EQ (session_depth, session->undo_history ().undo_depth ());
		/* the region where it was, its shading too; the notes drawn at their new times */
		EXPECT_EQ (Beats (0, 0), r->position ().beats ());
		EXPECT_EQ (Beats (8, 0), r->length ().beats ());
		EXPECT_EQ (Beats (0, 0), r->start ().beats ());
		EXPECT_NEAR (start_x1, start->x1 (), 0.01);
		EXPECT_NEAR (x60 + d_px, item_x (60), 1.0);

		/* one undo: where they were */
		pr->undo (1);
		program_fixture::iterate_for (20);
		EXPECT_EQ (before, notes_of (m));
		EXPECT_NEAR (x60, item_x (60), 1.0);
		--depth;
	}

	/* Escape over the keyboard: nothing moved, nothing in the history */
	press_and_move (origin - 30);
	ASSERT_NE (x60, item_x (60));
	GdkEventKey esc = {};
	esc.type = GDK_KEY_PRESS;
	esc.window = pr->get_canvas ()->get_window ()->gobj ();
	esc.keyval = GDK_KEY_Escape;
	esc.time = (clock += 10);
	pr->get_canvas ()->event ((GdkEvent*) &esc);
	program_fixture::iterate_for (20);
	EXPECT_FALSE (pr->drags ()->active ());
	EXPECT_NEAR (x60, item_x (60), 1.0);
	EXPECT_NEAR (x64, item_x (64), 1.0);
	EXPECT_NEAR (start_x1, start->x1 (), 0.01);
	EXPECT_EQ (before, notes_of (m));
	EXPECT_EQ (depth, pr->undo_history ().undo_depth ());

	/* over the keyboard and back over the timeline: a trim, the notes where they are */
	press_and_move (origin - 30);
	const VelmorCanvas::Duple beat2 = point_of (timepos_t (Beats (2, 0)), 62);
	for (int i = 1; i <= 8; ++i) {
		pointer (GDK_MOTION_NOTIFY, VelmorCanvas::Duple (origin - 30 + (beat2.x - origin + 30) * i / 8.0, edge.y));
	}
	EXPECT_NEAR (x60, item_x (60), 1.0);
	pointer (GDK_BUTTON_RELEASE, beat2);
	program_fixture::iterate_for (20);
	EXPECT_EQ (Beats (2, 0), r->position ().beats ());
	EXPECT_EQ (before, notes_of (m));
	EXPECT_EQ (depth + 1, pr->undo_history ().undo_depth ());
}

/* The size button of the piano roll below the editor's rows gives the
 * editor page to the bottom pane and gives it back; hiding the bottom
 * pane or closing the piano roll gives the rows back too. */
TEST_F (PianorollTest, SizeButtonGivesTheEditorPageToTheBottomPane)
{
	VelmorWidgets::Tabbable* page = app->tabbable_by_name ("editor");
	ASSERT_TRUE (page);
	Gtk::Widget* main_area = page->content_main.get_parent ()->get_parent ();
	ASSERT_TRUE (main_area);
	ASSERT_TRUE (main_area->get_visible ());
	const bool bottom_was = page->att_bottom_visible ();
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (0, 0), Beats (1, 0), 60, 100 } }, 0, Beats (4, 0));
	pr.reset (new Pianoroll ("region editor pianoroll", true, true, false));
	pr->set_session (session);
	window.reset (new Gtk::Window);
	window->add (pr->contents ());
	window->show_all ();
	pr->add_region (r, track);
	pr->set_region (r);
	program_fixture::iterate_for (50);
	ASSERT_TRUE (pr->size_button ().get_visible ());
	ASSERT_TRUE (pr->size_button ().get_mapped ());

	pr->size_button ().signal_clicked ();
	program_fixture::iterate_for (20);
	EXPECT_FALSE (main_area->get_visible ());
	EXPECT_TRUE (page->att_bottom_visible ());
	EXPECT_TRUE (pr->size_maximised ());
	EXPECT_EQ (Zedor2ezu::ExplicitActive, pr->size_button ().active_state ());

	pr->size_button ().signal_clicked ();
	program_fixture::iterate_for (20);
	EXPECT_TRUE (main_area->get_visible ());
	EXPECT_FALSE (pr->size_maximised ());
	EXPECT_EQ (Zedor2ezu::Off, pr->size_button ().active_state ());

	/* the bottom pane hidden: the rows come back */
	pr->size_button ().signal_clicked ();
	ASSERT_FALSE (main_area->get_visible ());
	page->showhide_att_bottom (false);
	program_fixture::iterate_for (20);
	EXPECT_TRUE (main_area->get_visible ());

	/* the piano roll gone: the rows come back */
	page->showhide_att_bottom (true);
	pr->size_button ().signal_clicked ();
	ASSERT_FALSE (main_area->get_visible ());
	window.reset ();
	pr.reset ();
	EXPECT_TRUE (main_area->get_visible ());
	page->showhide_att_bottom (bottom_was);

	/* a piano roll without the button leaves the page alone */
	Pianoroll plain ("Test Pianoroll", true);
	plain.toggle_size ();
	EXPECT_TRUE (main_area->get_visible ());
}

/* The piano-roll window's transport buttons: play plays from the clip's
 * start, loop loops over the clip and, pressed again, stops
 * looping with the range kept, solo solos the clip's track and back; each
 * says so in its tooltip, as the note-mode button says what it switches. */
TEST_F (PianorollTest, WindowsTransportButtonsPlayLoopAndSoloTheClip)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (0, 0), Beats (1, 0), 60, 100 } }, 48000 * 2, Beats (8, 0));
	ASSERT_TRUE (r);
	ASSERT_TRUE (editor_test::select_in (*lane, { r }, 3000));
	editor ()->edit_region_in_dedicated_window ();
	PianorollWindow* w = editor ()->pianoroll_window ();
	ASSERT_TRUE (w);
	ASSERT_TRUE (program_fixture::wait_for ([w] { return w->get_mapped (); }, 5000));
	Pianoroll& p = w->pianoroll ();
	ASSERT_EQ (r, p.midi_region ());
	ASSERT_TRUE (program_fixture::wait_for ([&] { return p.play_button ().get_mapped () && p.loop_button ().get_mapped () && p.solo_button ().get_mapped (); }, 3000));
	EXPECT_EQ ("Play this clip from the top", p.play_button ().get_tooltip_text ());
	EXPECT_EQ ("Loop the range of this clip", p.loop_button ().get_tooltip_text ());
	EXPECT_EQ ("Solo the track containing this clip", p.solo_button ().get_tooltip_text ());
	EXPECT_EQ ("Toggle between drum and regular note drawing", p.note_mode_button.get_tooltip_text ());
	EXPECT_EQ ("Zoom to full clip", p.full_zoom_button.get_tooltip_text ());
	auto release = [] (Gtk::Widget& b) {
		GdkEventButton ev = {};
		ev.type = GDK_BUTTON_RELEASE;
		ev.window = b.get_window ()->gobj ();
		ev.send_event = TRUE;
		ev.button = 1;
		ev.x = 2;
		ev.y = 2;
		ev.time = GDK_CURRENT_TIME;
		gtk_widget_event (b.gobj (), (GdkEvent*) &ev);
	};

	session->request_locate (0);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return session->transport_sample () == 0; }, 5000));
	release (p.play_button ());
	/* it plays from the clip's start */
	EXPECT_TRUE (program_fixture::wait_for ([&] { return session->transport_rolling () && session->transport_sample () >= r->position ().samples (); }, 5000))
	        << session->transport_sample ();
	EXPECT_LT (session->transport_sample (), r->position ().samples () + 48000 * 5);
	session->request_stop ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return !session->transport_rolling (); }, 5000));

	ASSERT_FALSE (session->get_play_loop ());
	release (p.loop_button ());
	EXPECT_TRUE (program_fixture::wait_for ([&] { return session->get_play_loop (); }, 5000));
	VELMOR::Location* loop = session->locations ()->auto_loop_location ();
	ASSERT_TRUE (loop);
	EXPECT_EQ (r->position (), loop->start ());
	EXPECT_EQ (r->end_position (), loop->end ());
	release (p.loop_button ());
	EXPECT_TRUE (program_fixture::wait_for ([&] { return !session->get_play_loop (); }, 5000));
	ASSERT_TRUE (session->locations ()->auto_loop_location ());
	EXPECT_EQ (r->position (), session->locations ()->auto_loop_location ()->start ()) << "the range is kept";

	ASSERT_TRUE (p.solo_button ().get_sensitive ());
	for (double soloed : { 1.0, 0.0 }) {
		release (p.solo_button ());
		EXPECT_TRUE (program_fixture::wait_for ([&] { return track->solo_control ()->get_value () == soloed; }, 3000)) << soloed;
		/* the "S" shows the track's solo, however it was set */
		const Zedor2ezu::ActiveState lit = soloed ? Zedor2ezu::ExplicitActive : Zedor2ezu::Off;
		EXPECT_TRUE (program_fixture::wait_for ([&] { return p.solo_button ().active_state () == lit; }, 3000)) << soloed;
	}
	session->set_control (track->solo_control (), 1.0, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return p.solo_button ().active_state () == Zedor2ezu::ExplicitActive; }, 3000)) << "soloed elsewhere";
	session->set_control (track->solo_control (), 0.0, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return p.solo_button ().active_state () == Zedor2ezu::Off; }, 3000));
	/* a solo others give it (a track it feeds soloed): dimly lit */
	track->solo_control ()->set_soloed_by_others (1, 0);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return p.solo_button ().active_state () == Zedor2ezu::ImplicitActive; }, 3000));
	track->solo_control ()->set_soloed_by_others (0, 0);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return p.solo_button ().active_state () == Zedor2ezu::Off; }, 3000));
	w->hide ();
	session->request_stop ();
}

/* Unbinding a clip slot lets go of all it bound: the slot, its track (the
 * "S" is off, insensitive and no longer follows the track's solo) and its
 * clip's region. */
TEST_F (PianorollTest, UnbindingASlotReleasesItsTrackAndClip)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 60, 100 } }, 0, Beats (8, 0));
	ASSERT_TRUE (r);
	std::shared_ptr<VELMOR::TriggerBox> box = track->triggerbox ();
	ASSERT_TRUE (box);
	ASSERT_EQ (0, box->trigger (5)->set_region (r));
	VELMOR::TriggerReference ref (box, 5);
	pr.reset (new Pianoroll ("Test Pianoroll", true));
	pr->set_session (session);
	window.reset (new Gtk::Window);
	window->set_default_size (1000, 600);
	window->add (pr->contents ());
	window->show_all ();
	pr->set_trigger (ref);
	ASSERT_TRUE (program_fixture::wait_for ([this] { return pr->midi_region () && pr->active_view (); }, 5000));
	ASSERT_EQ (std::shared_ptr<VELMOR::Track> (track), pr->track ());
	ASSERT_TRUE (pr->solo_button ().get_sensitive ());
	session->set_control (track->solo_control (), 1.0, ZELT::Controllable::NoGroup);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return pr->solo_button ().active_state () == Zedor2ezu::ExplicitActive; }, 3000));
	ASSERT_TRUE (pr->region ());

	pr->unset_trigger ();
	program_fixture::iterate_for (10);
	EXPECT_FALSE (pr->track ());
	EXPECT_FALSE (pr->region ()) << "the clip's region is not bound any more";
	EXPECT_FALSE (pr->solo_button ().get_sensitive ());
	EXPECT_EQ (Zedor2ezu::Off, pr->solo_button ().active_state ());
	/* the track's solo changing reaches it no more */
	session->set_control (track->solo_control (), 0.0, ZELT::Controllable::NoGroup);
	session->set_control (track->solo_control (), 1.0, ZELT::Controllable::NoGroup);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return track->solo_control ()->get_value () == 1.0; }, 3000));
	program_fixture::iterate_for (20);
	EXPECT_EQ (Zedor2ezu::Off, pr->solo_button ().active_state ());
	session->set_control (track->solo_control (), 0.0, ZELT::Controllable::NoGroup);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return track->solo_control ()->get_value () == 0.0; }, 3000));
	box->trigger (5)->clear ();
}

/* Following the playhead of a transport that rolls from before the clip:
 * the view cannot go left of the clip's start, so it stays there while the
 * playhead comes (once reaching for it without end overflowed the GUI
 * thread's stack at the first redraw); a playhead past the right edge of
 * the view is followed as before. */
TEST_F (PianorollTest, FollowingAPlayheadBeforeTheClipKeepsTheViewAtTheClipsStart)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (0, 0), Beats (1, 0), 60, 100 } }, 48000 * 4, Beats (8, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	pr->set_follow_playhead (true, false);
	ASSERT_TRUE (pr->follow_playhead ());
	const double spp = (double) pr->samples_per_pixel ();
	const double clip_start = r->position ().samples () / spp;
	ASSERT_GT (clip_start, 0.0);
	EXPECT_DOUBLE_EQ (clip_start, pr->horizontal_adjustment.get_value ());

	session->request_locate (0);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return session->transport_sample () == 0; }, 5000));
	session->request_roll ();
	const samplepos_t half_way = r->position ().samples () / 2;
	ASSERT_TRUE (program_fixture::wait_for ([&] { return session->transport_rolling () && session->audible_sample () > half_way; }, 5000));
	program_fixture::iterate_for (100);
	EXPECT_TRUE (session->audible_sample () < r->position ().samples ()) << "the playhead passed the clip's start too soon to see the view wait";
	EXPECT_DOUBLE_EQ (clip_start, pr->horizontal_adjustment.get_value ()) << "the view left the clip's start for a playhead before it";

	/* past the right edge of the view: the view goes after it */
	const samplepos_t beyond = r->position ().samples () + (samplepos_t) ((pr->get_canvas ()->get_width () + 200) * spp);
	session->request_locate (beyond, false, VELMOR::MustRoll);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return session->transport_rolling () && session->audible_sample () >= beyond; }, 5000));
	EXPECT_TRUE (program_fixture::wait_for ([&] { return pr->horizontal_adjustment.get_value () > clip_start + pr->get_canvas ()->get_width () / 2.0; }, 3000))
	        << pr->horizontal_adjustment.get_value ();
	session->request_stop ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return !session->transport_rolling (); }, 5000));
}

/* The window's play and loop buttons light as the transport goes, however
 * it was started: play while it rolls, loop while it loops; with looping
 * as a mode of its own, loop stays lit while stopped and play is lit while
 * looping only as that mode. */
TEST_F (PianorollTest, WindowsPlayAndLoopButtonsLightAsTheTransportGoes)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (0, 0), Beats (1, 0), 60, 100 } }, 0, Beats (8, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	ASSERT_TRUE (VELMOR::Config);
	const bool was_mode = VELMOR::Config->get_loop_is_mode ();
	auto lit = [] (bool on) { return on ? Zedor2ezu::ExplicitActive : Zedor2ezu::Off; };
	auto stop = [&] () {
		session->request_play_loop (false, false);
		session->request_stop ();
		return program_fixture::wait_for ([&] { return !session->transport_rolling () && !session->get_play_loop (); }, 5000);
	};
	/* the loop range: the clip's */
	Editor* ed = editor ();
	ed->set_loop_range (r->position (), r->end_position (), "loop region");

	for (bool loop_is_mode : { false, true }) {
		SCOPED_TRACE (loop_is_mode ? "loop is a mode" : "loop is a play");
		VELMOR::Config->set_loop_is_mode (loop_is_mode);
		ASSERT_TRUE (stop ());
		EXPECT_TRUE (program_fixture::wait_for ([&] {
			return pr->play_button ().active_state () == Zedor2ezu::Off && pr->loop_button ().active_state () == lit (loop_is_mode);
		}, 3000)) << "stopped: " << pr->play_button ().active_state () << " " << pr->loop_button ().active_state ();

		session->request_roll ();
		ASSERT_TRUE (program_fixture::wait_for ([&] { return session->transport_rolling (); }, 5000));
		EXPECT_TRUE (program_fixture::wait_for ([&] {
			return pr->play_button ().active_state () == Zedor2ezu::ExplicitActive && pr->loop_button ().active_state () == Zedor2ezu::Off;
		}, 3000)) << "rolling: " << pr->play_button ().active_state () << " " << pr->loop_button ().active_state ();

		ASSERT_TRUE (stop ());
		session->request_play_loop (true, false);
		if (loop_is_mode) {
			ASSERT_TRUE (program_fixture::wait_for ([&] { return session->get_play_loop (); }, 5000));
			session->request_roll ();
		}
		ASSERT_TRUE (program_fixture::wait_for ([&] { return session->transport_rolling () && session->get_play_loop (); }, 5000));
		EXPECT_TRUE (program_fixture::wait_for ([&] {
			return pr->play_button ().active_state () == lit (loop_is_mode) && pr->loop_button ().active_state () == Zedor2ezu::ExplicitActive;
		}, 3000)) << "looping: " << pr->play_button ().active_state () << " " << pr->loop_button ().active_state ();
	}
	EXPECT_TRUE (stop ());
	VELMOR::Config->set_loop_is_mode (was_mode);
}

/* The clip editors zoom about the left, the right, the centre or the
 * mouse: asking for the playhead keeps the focus there is, and stepping
 * through the foci goes round those four. */
TEST_F (PianorollTest, ZoomFocusKeepsToTheClipEditorsFour)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (0, 0), Beats (1, 0), 60, 100 } }, 0, Beats (8, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	using namespace Editing;
	struct Case {
		ZoomFocus from;
		ZoomFocus asked;
		ZoomFocus stays;
		ZoomFocus next;
	};
	const Case cases[] = {
		{ ZoomFocusLeft, ZoomFocusRight, ZoomFocusRight, ZoomFocusCenter },
		{ ZoomFocusRight, ZoomFocusCenter, ZoomFocusCenter, ZoomFocusMouse },
		{ ZoomFocusCenter, ZoomFocusMouse, ZoomFocusMouse, ZoomFocusLeft },
		{ ZoomFocusMouse, ZoomFocusLeft, ZoomFocusLeft, ZoomFocusRight },
		{ ZoomFocusCenter, ZoomFocusPlayhead, ZoomFocusCenter, ZoomFocusMouse },
		{ ZoomFocusMouse, ZoomFocusPlayhead, ZoomFocusMouse, ZoomFocusLeft },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (testing::Message () << "from " << (int) c.from << " asked " << (int) c.asked);
		pr->set_zoom_focus (c.from);
		ASSERT_EQ (c.from, pr->zoom_focus ());
		pr->set_zoom_focus (c.asked);
		EXPECT_EQ (c.stays, pr->zoom_focus ());
		pr->cycle_zoom_focus ();
		EXPECT_EQ (c.next, pr->zoom_focus ());
	}
}

/* The note rows of a window showing several regions run from the lowest
 * note of any of them to the highest, whichever is edited: one region's
 * range alone would hide the others' notes. */
TEST_F (PianorollTest, NoteRowsSpanTheNotesOfEveryRegionShown)
{
	std::shared_ptr<VELMOR::MidiRegion> low = add_region ({ { 0, Beats (0, 0), Beats (1, 0), 40, 100 }, { 0, Beats (1, 0), Beats (1, 0), 72, 100 } }, 0, Beats (8, 0));
	std::shared_ptr<VELMOR::MidiRegion> high = add_region ({ { 0, Beats (0, 0), Beats (1, 0), 55, 100 }, { 0, Beats (1, 0), Beats (1, 0), 90, 100 } }, 48000 * 8, Beats (8, 0));
	ASSERT_TRUE (low && high);
	ASSERT_NO_FATAL_FAILURE (open (low));
	pr->add_region (high, track);
	for (std::shared_ptr<VELMOR::MidiRegion> const& active : { high, low, high }) {
		SCOPED_TRACE (active->name ());
		pr->set_region (active);
		program_fixture::iterate_for (20);
		ASSERT_EQ (active, pr->midi_region ());
		EXPECT_LE (pr->background ().lowest_visible_note (), 40);
		EXPECT_GE (pr->background ().highest_visible_note (), 90);
	}
}

/* A locate while the transport is stopped brings a view that follows the
 * playhead to it, and leaves a view that does not follow where it is. */
TEST_F (PianorollTest, ALocateWhileStoppedBringsAFollowingViewToThePlayhead)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (0, 0), Beats (1, 0), 60, 100 } }, 0, Beats (64, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	session->request_stop ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return !session->transport_rolling (); }, 5000));
	for (bool follow : { false, true }) {
		SCOPED_TRACE (follow ? "following" : "not following");
		pr->set_follow_playhead (follow, false);
		/* zoomed in: the clip runs far past the view's right edge */
		pr->set_samples_per_pixel (64);
		pr->set_horizontal_position (0);
		session->request_locate (0);
		ASSERT_TRUE (program_fixture::wait_for ([&] { return session->transport_sample () == 0; }, 5000));
		program_fixture::iterate_for (20);
		const double spp = (double) pr->samples_per_pixel ();
		const samplepos_t beyond = (samplepos_t) ((pr->get_canvas ()->get_width () + 300) * spp);
		ASSERT_LT (beyond, r->position ().samples () + r->length ().samples ());
		session->request_locate (beyond);
		ASSERT_TRUE (program_fixture::wait_for ([&] { return session->transport_sample () == beyond; }, 5000));
		const bool moved = program_fixture::wait_for ([&] { return pr->horizontal_adjustment.get_value () > 300; }, follow ? 3000 : 500);
		EXPECT_EQ (follow, moved) << pr->horizontal_adjustment.get_value ();
		EXPECT_FALSE (session->transport_rolling ());
	}
}

/* A velocity line drawn over the velocity lane of a region that is not
 * edited (under "Active Region") leaves its notes alone; under "All
 * Regions", where every region is edited, it sets them. */
TEST_F (PianorollTest, VelocityLinesDrawOnlyOverTheRegionsEdited)
{
	std::shared_ptr<VELMOR::MidiRegion> a = midi_test::add_notes_region (*session, *track, { { 0, Beats (1, 0), Beats (1, 0), 60, 100 } }, 0, Beats (4, 0), Beats (), "alpha");
	std::shared_ptr<VELMOR::MidiRegion> b = midi_test::add_notes_region (*session, *track, { { 0, Beats (1, 0), Beats (1, 0), 60, 100 } }, 48000 * 3, Beats (4, 0), Beats (), "beta");
	ASSERT_TRUE (a && b);
	ASSERT_NO_FATAL_FAILURE (open (a));
	pr->add_region (b, track);
	pr->set_region (a);
	pr->set_mouse_mode (Editing::MouseDraw);
	/* both regions across the canvas */
	pr->set_samples_per_pixel (400);
	pr->set_horizontal_position (0);
	program_fixture::iterate_for (20);
	ASSERT_EQ (2u, pr->views ().size ());
	PianorollMidiView* vb = pr->views ()[0]->midi_region () == b ? pr->views ()[0] : pr->views ()[1];
	ASSERT_EQ (b, vb->midi_region ());
	auto velocity_of_b = [&] () {
		auto lock = b->model ()->read_lock ();
		return b->model ()->notes ().empty () ? -1 : (int) (*b->model ()->notes ().begin ())->velocity ();
	};

	struct Case {
		Pianoroll::EditingPolicy policy;
		bool sets;
	};
	const Case cases[] = { { Pianoroll::ActiveRegion, false }, { Pianoroll::AllRegions, true } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.policy == Pianoroll::AllRegions ? "All Regions" : "Active Region");
		pr->set_editing_policy (c.policy);
		program_fixture::iterate_for (10);
		ASSERT_EQ (100, velocity_of_b ());
		VelmorCanvas::Rectangle& base = vb->velocity_display ()->base ();
		const VelmorCanvas::Rect r = base.item_to_canvas (base.get ());
		const double left = pr->horizontal_adjustment.get_value ();
		ASSERT_GT (r.x1 - left, r.x0 - left + 20) << "the other region's lane is not in view";
		ASSERT_LT (r.x1 - left, pr->get_canvas ()->get_width ());
		const double y = r.y0 + (r.y1 - r.y0) * 0.8;
		const VelmorCanvas::Duple from (r.x0 - left + 3, y);
		const VelmorCanvas::Duple to (r.x1 - left - 3, y);
		pointer (GDK_MOTION_NOTIFY, from, 0);
		pointer (GDK_BUTTON_PRESS, from, 0);
		for (int i = 1; i <= 8; ++i) {
			pointer (GDK_MOTION_NOTIFY, VelmorCanvas::Duple (from.x + (to.x - from.x) * i / 8, y), GDK_BUTTON1_MASK);
		}
		pointer (GDK_BUTTON_RELEASE, to, GDK_BUTTON1_MASK);
		program_fixture::iterate_for (10);
		if (c.sets) {
			EXPECT_NE (100, velocity_of_b ()) << "the line over its lane set no velocity";
		} else {
			EXPECT_EQ (100, velocity_of_b ()) << "a region not edited took the line";
		}
		while (pr->undo_history ().undo_depth () > 0) {
			pr->do_undo (1);
		}
	}
	pr->set_editing_policy (Pianoroll::ActiveRegion);
}

/* The canvas cursor says what a press would do: the pencil while drawing,
 * the grabber while editing, the note grabber over a note in either mode
 * (by its ends the trim arrows while editing, never while drawing), and
 * over the clip's end the left-right arrow it is dragged with while editing
 * (the pencil while drawing). */
TEST_F (PianorollTest, CursorFollowsTheToolAndWhatThePointerIsOver)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 60, 100 } }, 0, Beats (8, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	pr->set_horizontal_position (0);
	program_fixture::iterate_for (20);
	MouseCursors& mc = pr->cursors ();
	ASSERT_TRUE (pr->background ().note_visible (62));
	const VelmorCanvas::Duple empty = point_of (timepos_t (Beats (4, 0)), 62);
	const VelmorCanvas::Duple on_note = point_of (timepos_t (Beats (1, 480)), 60);
	VelmorCanvas::Duple past_end = point_of (timepos_t (Beats (8, 0)), 62);
	past_end.x += 3;
	ASSERT_LT (past_end.x, pr->get_canvas ()->get_width ());
	/* just inside the note's two ends (it is wide enough to be trimmed) */
	VelmorCanvas::Duple near_start = point_of (timepos_t (Beats (1, 0)), 60);
	VelmorCanvas::Duple near_end = point_of (timepos_t (Beats (2, 0)), 60);
	ASSERT_GT (near_end.x - near_start.x, 30);
	near_start.x += 2;
	near_end.x -= 2;
	auto shown = [this] () { return gdk_window_get_cursor (pr->get_canvas ()->get_window ()->gobj ()); };

	struct Case {
		const char* what;
		Editing::MouseMode mode;
		VelmorCanvas::Duple at;
		Gdk::Cursor* cursor;
	};
	const Case cases[] = {
		{ "drawing, nothing under it", Editing::MouseDraw, empty, mc.pencil },
		{ "drawing, over a note", Editing::MouseDraw, on_note, mc.grabber_note },
		{ "drawing, over the clip's end", Editing::MouseDraw, past_end, mc.pencil },
		{ "drawing, by a note's start", Editing::MouseDraw, near_start, mc.grabber_note },
		{ "drawing, by a note's end", Editing::MouseDraw, near_end, mc.grabber_note },
		{ "editing, nothing under it", Editing::MouseContent, empty, mc.grabber },
		{ "editing, over a note", Editing::MouseContent, on_note, mc.grabber_note },
		{ "editing, over the clip's end", Editing::MouseContent, past_end, mc.expand_left_right },
		{ "editing, by a note's start", Editing::MouseContent, near_start, mc.trim_left },
		{ "editing, by a note's end", Editing::MouseContent, near_end, mc.trim_right },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ASSERT_TRUE (c.cursor);
		/* from where nothing is, to the place */
		pointer (GDK_MOTION_NOTIFY, empty, 0);
		pr->set_mouse_mode (c.mode);
		program_fixture::iterate_for (5);
		/* onto the item, then a pixel further, as a pointer moves */
		pointer (GDK_MOTION_NOTIFY, VelmorCanvas::Duple (c.at.x - 1, c.at.y), 0);
		pointer (GDK_MOTION_NOTIFY, c.at, 0);
		program_fixture::iterate_for (5);
		EXPECT_EQ (c.cursor->gobj (), shown ());
		/* and back: the tool's own */
		pointer (GDK_MOTION_NOTIFY, empty, 0);
		program_fixture::iterate_for (5);
		EXPECT_EQ ((c.mode == Editing::MouseDraw ? mc.pencil : mc.grabber)->gobj (), shown ()) << "back over nothing";
	}
}

/* The wheel over the notes with the horizontal-scroll modifier moves the
 * view a step sideways (down to the right, up to the left); with the
 * primary modifier it zooms a step about the mouse. */
TEST_F (PianorollTest, WheelOverTheNotesScrollsSidewaysOrZoomsByItsModifier)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 60, 100 } }, 0, Beats (64, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	auto wheel = [this] (GdkScrollDirection d, guint state) {
		/* over the notes' rows, within the view */
		const VelmorCanvas::Duple at (pr->header_width () + 200, point_of (timepos_t (Beats (4, 0)), 62).y);
		pointer (GDK_MOTION_NOTIFY, at, 0);
		GdkEvent ev = {};
		ev.type = GDK_SCROLL;
		ev.scroll.window = pr->get_canvas ()->get_window ()->gobj ();
		ev.scroll.time = (clock += 10);
		ev.scroll.x = at.x;
		ev.scroll.y = at.y;
		ev.scroll.direction = d;
		ev.scroll.state = state;
		pr->get_canvas ()->handle_event (&ev);
		program_fixture::iterate_for (10);
	};
	const guint sideways = Zedor2ezu::Keyboard::ScrollHorizontalModifier;
	const guint zoom = Zedor2ezu::Keyboard::PrimaryModifier;
	struct Case {
		const char* what;
		GdkScrollDirection direction;
		guint state;
		int moves;  /* the view's left edge: +1 right, -1 left, 0 stays */
		int zooms;  /* samples per pixel: +1 out, -1 in, 0 stays */
	};
	const Case cases[] = {
		{ "sideways, down", GDK_SCROLL_DOWN, sideways, 1, 0 },
		{ "sideways, up", GDK_SCROLL_UP, sideways, -1, 0 },
		{ "zoom, down", GDK_SCROLL_DOWN, zoom, 0, 1 },
		{ "zoom, up", GDK_SCROLL_UP, zoom, 0, -1 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		/* zoomed in, a little way into the clip: room both ways */
		pr->set_samples_per_pixel (256);
		pr->set_horizontal_position (400);
		program_fixture::iterate_for (10);
		const double left = pr->horizontal_adjustment.get_value ();
		const samplecnt_t spp = pr->samples_per_pixel ();
		wheel (c.direction, c.state);
		/* (a change waits for the canvas to draw the one before) */
		if (c.moves) {
			EXPECT_TRUE (program_fixture::wait_for ([&] { return pr->horizontal_adjustment.get_value () != left; }, 3000)) << "the view did not move";
			const double now = pr->horizontal_adjustment.get_value ();
			EXPECT_EQ (c.moves > 0, now > left) << left << " -> " << now;
			EXPECT_EQ (spp, pr->samples_per_pixel ()) << "a sideways step zooms nothing";
		}
		if (c.zooms) {
			EXPECT_TRUE (program_fixture::wait_for ([&] { return pr->samples_per_pixel () != spp; }, 3000)) << "no zoom";
			EXPECT_EQ (c.zooms > 0, pr->samples_per_pixel () > spp) << spp << " -> " << pr->samples_per_pixel ();
		}
	}
}

/* The zoom buttons zoom every time they are pressed, not only the first:
 * each press of "+" halves the samples per pixel, each press of "-"
 * doubles it again. */
TEST_F (PianorollTest, ZoomButtonsZoomAtEveryPress)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 60, 100 } }, 0, Beats (64, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	ASSERT_TRUE (pr->zoom_in_button.get_related_action ());
	ASSERT_TRUE (pr->zoom_out_button.get_related_action ());
	pr->set_samples_per_pixel (1024);
	program_fixture::iterate_for (10);
	struct Press {
		bool in;
		samplecnt_t spp;
	};
	const Press presses[] = { { true, 512 }, { true, 256 }, { true, 128 }, { false, 256 }, { false, 512 } };
	for (Press const& p : presses) {
		SCOPED_TRACE (testing::Message () << (p.in ? "+" : "-") << " to " << p.spp);
		(p.in ? pr->zoom_in_button : pr->zoom_out_button).get_related_action ()->activate ();
		EXPECT_TRUE (program_fixture::wait_for ([&] { return pr->samples_per_pixel () == p.spp; }, 3000)) << pr->samples_per_pixel ();
	}
}

/* A piano roll that is not on the screen (its window hidden) still zooms
 * at every step asked for: with no drawing to wait for, a queued step is
 * applied at once. */
TEST_F (PianorollTest, AHiddenPianorollZoomsAtEveryStep)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, Beats (1, 0), Beats (1, 0), 60, 100 } }, 0, Beats (64, 0));
	ASSERT_TRUE (r);
	ASSERT_NO_FATAL_FAILURE (open (r));
	pr->set_samples_per_pixel (1024);
	window->hide ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return !window->get_mapped (); }, 3000));
	for (samplecnt_t want : { 512, 256, 128 }) {
		SCOPED_TRACE (want);
		pr->temporal_zoom_step (false);
		EXPECT_TRUE (program_fixture::wait_for ([&] { return pr->samples_per_pixel () == want; }, 3000)) << pr->samples_per_pixel ();
	}
}

/* A lane's line under the pointer takes the entered colour (and, while
 * editing, the line cursor) and gives it back when the pointer leaves. */
TEST_F (PianorollLaneDragTest, ALineUnderThePointerStandsOut)
{
	ASSERT_NO_FATAL_FAILURE (open_with_points ({ 2, 5 }));
	pr->set_mouse_mode (Editing::MouseContent);
	program_fixture::iterate_for (10);
	const uint32_t entered = UIConfiguration::instance ().color ("entered automation line");
	const uint32_t plain = line->line_item ()->outline_color ();
	ASSERT_NE (entered, plain) << "the theme tells the two apart";
	auto shown = [this] () { return gdk_window_get_cursor (pr->get_canvas ()->get_window ()->gobj ()); };
	struct Step {
		const char* what;
		VelmorCanvas::Duple at;
		bool on_line;
	};
	const Step steps[] = {
		{ "on the line", lane_at (3.5, 0.5), true },
		{ "off it, in the lane", lane_at (3.5, 0.9), false },
		{ "on it again", lane_at (4, 0.5), true },
	};
	for (Step const& s : steps) {
		SCOPED_TRACE (s.what);
		pointer (GDK_MOTION_NOTIFY, s.at, 0);
		program_fixture::iterate_for (5);
		EXPECT_EQ (s.on_line ? entered : plain, line->line_item ()->outline_color ());
		if (s.on_line) {
			EXPECT_EQ (pr->cursors ().cross_hair->gobj (), shown ());
		}
	}
}

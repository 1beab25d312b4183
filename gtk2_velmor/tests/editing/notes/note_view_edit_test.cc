/* Note edits through the note view of a MIDI region in the editor, on a
 * session of the dummy backend: drawing, moving, resizing and deleting notes
 * are one undo step each and the saved file holds the result; quantizing,
 * transposing, selecting, copying and pasting. */

#include <functional>
#include <map>

#include <glibmm/main.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/rc.h>
#include <gtkmm/window.h>

#include <gtest/gtest.h>

#include "noktal/note.h"
#include "temporal/beats.h"
#include "temporal/tempo_map.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_operator.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/smf_source.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "zedor2ezu/actions.h"

#include "velmor/backend/audioengine.h"
#include "velmor/session/filename_extensions.h"

#include "app/ui/velmor_ui.h"
#include "widgets/dialogs.h"
#include "widgets/tabbable.h"

#include "canvas/canvas.h"
#include "canvas/container.h"
#include "canvas/item.h"
#include "canvas/note.h"

#include "zelt/xml.h"

#include "config/ui_config.h"
#include "utils/utils.h"
#include "text/natural_compare.h"
#include "editing/midi_tools/chord_box.h"
#include "editing/midi_tools/chord_dialog.h"
#include "editing/context/mouse_cursors.h"
#include "editing/drags/drag_manager.h"
#include "editing/drags/note_brush_drag.h"
#include "editing/drags/note_create_drag.h"
#include "editing/editor/editor.h"
#include "mixer/window/mixer_strip.h"
#include "editing/notes/midi_cut_buffer.h"
#include "editing/midi_tools/midi_tools_panel.h"
#include "editing/midi/midi_region_view.h"
#include "editing/midi/midi_stream_view.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/notes/note_base.h"
#include "editing/notes/patch_change.h"
#include "editing/lists/editor_snapshots.h"
#include "editing/midi_tools/quantize_widget.h"
#include "editing/properties/region_editor.h"
#include "editing/drags/note_drag.h"
#include "editing/drags/note_resize_drag.h"
#include "shared_widgets/audio_clock.h"
#include "shared_widgets/note_select_dialog.h"
#include "editing/context/selection.h"

#include "../../common/program_fixture.h"
#include "../editor_test_util.h"
#include "../midi_test_util.h"

using namespace Temporal;
using VELMOR::MidiModel;

namespace {

using editor_test::editor;
using midi_test::midi_row_of;

/* start, length (ticks), pitch, velocity, channel */
typedef std::tuple<int64_t, int64_t, int, int, int> Values;
typedef std::vector<Values> ModelValues;

ModelValues
values_of (MidiModel const& m)
{
	ModelValues v;
	auto lm = m.read_lock ();
	for (auto const& n : m.notes ()) {
		v.emplace_back (n->time ().to_ticks (), n->length ().to_ticks (), n->note (), n->velocity (), n->channel ());
	}
	std::sort (v.begin (), v.end ());
	return v;
}

class NoteViewEditTest : public midi_test::KeysProgramTest
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (start_suite ("praxel-noteedit", "praxel-noteedit-test"));
	}

	void SetUp () override
	{
		ASSERT_NO_FATAL_FAILURE (take_keys_row ());
		ASSERT_TRUE (clear_track ());
		row->set_height (400);
		editor ()->set_snap_mode (Editing::SnapOff);
		editor ()->reset_zoom (480);
		editor ()->reset_x_origin (0);
		editor ()->get_selection ().clear ();
		editor ()->get_cut_buffer ().clear ();
		program_fixture::iterate_for (50);
	}

	struct Spec {
		int64_t start, length;
		int pitch, velocity;
	};

	/* a region of `len` beats at the session's start holding the notes */
	std::shared_ptr<VELMOR::MidiRegion> add_region (std::vector<Spec> const& notes, Beats len)
	{
		std::vector<midi_test::NoteSpec> specs;
		for (Spec const& n : notes) {
			specs.push_back ({ 0, Beats::ticks (n.start), Beats::ticks (n.length), n.pitch, n.velocity });
		}
		std::shared_ptr<VELMOR::MidiRegion> r = midi_test::add_notes_region (*session, *track, specs, 0, len);
		EXPECT_TRUE (program_fixture::wait_for ([this, r, &notes] { return view_of (r) && view_of (r)->n_events () == notes.size (); }, 5000));
		return r;
	}

	static NoteBase* item_of (MidiRegionView* v, int pitch)
	{
		for (auto const& e : v->events ()) {
			if (e.first->note () == pitch) {
				return e.second;
			}
		}
		return nullptr;
	}

	static std::vector<int> selected_pitches (MidiRegionView* v)
	{
		std::vector<int> p;
		for (NoteBase* nb : v->selection ()) {
			p.push_back (nb->note ()->note ());
		}
		std::sort (p.begin (), p.end ());
		return p;
	}
};


guint32 event_time = 1000;

/* a press at `from` (window coordinates), motion to `to`, release there */
void
drag_through_manager (Drag* d, VelmorCanvas::Duple const& from, VelmorCanvas::Duple const& to, guint state = 0)
{
	DragManager* dm = editor ()->drags ();
	GdkEvent press = {};
	press.button.type = GDK_BUTTON_PRESS;
	press.button.time = (event_time += 500);
	press.button.x = from.x;
	press.button.y = from.y;
	press.button.button = 1;
	press.button.state = state;
	dm->set (d, &press);
	GdkEvent motion = {};
	motion.motion.type = GDK_MOTION_NOTIFY;
	motion.motion.state = state | GDK_BUTTON1_MASK;
	for (int i = 1; i <= 4; ++i) {
		motion.motion.time = (event_time += 20);
		motion.motion.x = from.x + (to.x - from.x) * i / 4;
		motion.motion.y = from.y + (to.y - from.y) * i / 4;
		dm->motion_handler (&motion, false);
	}
	GdkEvent release = {};
	release.button.type = GDK_BUTTON_RELEASE;
	release.button.time = (event_time += 20);
	release.button.x = to.x;
	release.button.y = to.y;
	release.button.button = 1;
	release.button.state = state | GDK_BUTTON1_MASK;
	dm->end_grab (&release);
}

/* the same gesture as real pointer events on the editor's canvas */
void
drag_on_canvas (VelmorCanvas::Duple const& from, VelmorCanvas::Duple const& to, guint state = 0)
{
	VelmorCanvas::GtkCanvas* c = editor ()->get_canvas ();
	GdkEvent m = {};
	m.motion.type = GDK_MOTION_NOTIFY;
	m.motion.time = (event_time += 20);
	m.motion.x = from.x;
	m.motion.y = from.y;
	m.motion.state = state;
	c->handle_event (&m);
	GdkEvent press = {};
	press.button.type = GDK_BUTTON_PRESS;
	press.button.time = (event_time += 500);
	press.button.x = from.x;
	press.button.y = from.y;
	press.button.button = 1;
	press.button.state = state;
	c->handle_event (&press);
	for (int i = 1; i <= 4; ++i) {
		m.motion.time = (event_time += 20);
		m.motion.x = from.x + (to.x - from.x) * i / 4;
		m.motion.y = from.y + (to.y - from.y) * i / 4;
		m.motion.state = state | GDK_BUTTON1_MASK;
		c->handle_event (&m);
	}
	GdkEvent release = {};
	release.button.type = GDK_BUTTON_RELEASE;
	release.button.time = (event_time += 20);
	release.button.x = to.x;
	release.button.y = to.y;
	release.button.button = 1;
	release.button.state = state | GDK_BUTTON1_MASK;
	c->handle_event (&release);
	program_fixture::iterate_for (20);
}

/* the window point inside a note item, `xfrac` of the way along it */
VelmorCanvas::Duple
window_point_of (NoteBase* nb, double xfrac = 0.5)
{
	const double x = nb->x0 () + (nb->x1 () - nb->x0 ()) * xfrac;
	const double y = (nb->y0 () + nb->y1 ()) / 2;
	return nb->item ()->parent ()->item_to_window (VelmorCanvas::Duple (x, y));
}

} // namespace

TEST_F (NoteViewEditTest, DrawMoveResizeDeleteAreOneStepEachAndTheFileAgrees)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({}, Beats (8, 0));
	MidiRegionView* v = view_of (r);
	ASSERT_TRUE (v);
	std::shared_ptr<MidiModel> m = v->model ();
	ASSERT_TRUE (m);
	const uint32_t depth = session->undo_depth ();

	/* drawn a beat in, on the row of 60 */
	const double y = v->midi_context ().note_to_y (60) + v->midi_context ().note_height () / 2;
	v->create_note_at (timepos_t (Beats (1, 0)), y, Beats (1, 0), 0, false, true);
	EXPECT_EQ ((ModelValues { Values (1920, 1920, 60, 64, 0) }), values_of (*m));
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ ("add note", session->next_undo ());
	ASSERT_TRUE (program_fixture::wait_for ([v] { return v->n_events () == 1; }, 3000));
	EXPECT_EQ ((std::vector<int> { 60 }), selected_pitches (v));
	/* a second one on the same place is the same note: nothing */
	v->create_note_at (timepos_t (Beats (1, 0)), y, Beats (1, 0), 0, false, true);
	EXPECT_EQ (depth + 1, session->undo_depth ());

	/* moved a beat later and two semitones up */
	NoteBase* nb = item_of (v, 60);
	ASSERT_TRUE (nb);
	v->note_dropped (nb, timecnt_t (Beats (1, 0), timepos_t (Beats ())), 2, false);
	EXPECT_EQ ((ModelValues { Values (3840, 1920, 62, 64, 0) }), values_of (*m));
	EXPECT_EQ (depth + 2, session->undo_depth ());
	EXPECT_EQ ("move notes", session->next_undo ());
	/* the same item, still selected, at its new row */
	nb = item_of (v, 62);
	ASSERT_TRUE (nb);
	EXPECT_TRUE (nb->selected ());
	EXPECT_DOUBLE_EQ (v->midi_context ().note_to_y (62) + 1, nb->y0 ());

	/* its end dragged half a beat later (as the resize drag does) */
	const double half_beat = editor ()->duration_to_pixels (timecnt_t (Beats (0, 960), r->source_beats_to_absolute_time (Beats (5, 960))));
	session->begin_reversible_command ("resize notes");
	v->begin_resizing (false);
	v->update_resizing (nb, false, half_beat, true, 0, false);
	v->finish_resizing (nb, false, half_beat, true, 0, false);
	session->commit_reversible_command ();
	ASSERT_EQ (1u, values_of (*m).size ());
	EXPECT_NEAR (2880, std::get<1> (values_of (*m).front ()), 1);
	EXPECT_EQ (depth + 3, session->undo_depth ());
	EXPECT_EQ ("resize notes", session->next_undo ());

	/* the saved file holds the note as it is now */
	ASSERT_EQ (0, session->save_state ());
	std::shared_ptr<VELMOR::FileSource> fs = std::dynamic_pointer_cast<VELMOR::FileSource> (r->midi_source (0));
	ASSERT_TRUE (fs);
	{
		VELMOR::SMFSource again (*session, fs->path ());
		ASSERT_EQ (0, again.load_model ());
		ASSERT_TRUE (again.model ());
		ModelValues saved = values_of (*again.model ());
		ASSERT_EQ (1u, saved.size ());
		EXPECT_EQ (3840, std::get<0> (saved.front ()));
		EXPECT_NEAR (2880, std::get<1> (saved.front ()), 1);
		EXPECT_EQ (62, std::get<2> (saved.front ()));
	}

	/* deleted */
	v->delete_selection ();
	EXPECT_TRUE (values_of (*m).empty ());
	EXPECT_EQ (depth + 4, session->undo_depth ());
	EXPECT_EQ ("delete selection", session->next_undo ());
	ASSERT_TRUE (program_fixture::wait_for ([v] { return v->n_events () == 0; }, 3000));

	/* undone step by step back to nothing, and redone to the end */
	editor ()->undo ();
	EXPECT_EQ (1u, values_of (*m).size ());
	editor ()->undo ();
	EXPECT_EQ ((ModelValues { Values (3840, 1920, 62, 64, 0) }), values_of (*m));
	editor ()->undo ();
	EXPECT_EQ ((ModelValues { Values (1920, 1920, 60, 64, 0) }), values_of (*m));
	editor ()->undo ();
	EXPECT_TRUE (values_of (*m).empty ());
	for (int i = 0; i < 4; ++i) {
		editor ()->redo ();
	}
	EXPECT_TRUE (values_of (*m).empty ());
	EXPECT_EQ (depth + 4, session->undo_depth ());
}

TEST_F (NoteViewEditTest, QuantizeLandsOffGridNotesOnTheGrid)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 190, 960, 60, 100 }, { 2100, 900, 64, 100 } }, Beats (8, 0));
	MidiRegionView* v = view_of (r);
	ASSERT_TRUE (v);
	v->select_all_notes ();
	ASSERT_EQ (2u, v->selection ().size ());
	const uint32_t depth = session->undo_depth ();
	VELMOR::Quantize q (true, true, Beats (1, 0), Beats (1, 0), 1.0, 0, Beats ());
	v->apply_note_operator (q);
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ ((ModelValues { Values (0, 1920, 60, 100, 0), Values (1920, 1920, 64, 100, 0) }), values_of (*v->model ()));
	editor ()->undo ();
	EXPECT_EQ ((ModelValues { Values (190, 960, 60, 100, 0), Values (2100, 900, 64, 100, 0) }), values_of (*v->model ()));
}

TEST_F (NoteViewEditTest, TransposeVelocityAndTheSelectionAfterwards)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, 960, 60, 100 }, { 960, 960, 64, 120 }, { 1920, 960, 67, 40 } }, Beats (8, 0));
	MidiRegionView* v = view_of (r);
	ASSERT_TRUE (v);
	v->note_selected (item_of (v, 60), false);
	v->note_selected (item_of (v, 67), true);
	EXPECT_EQ ((std::vector<int> { 60, 67 }), selected_pitches (v));

	const uint32_t depth = session->undo_depth ();
	v->transpose (true, false, false);
	EXPECT_EQ ((ModelValues { Values (0, 960, 72, 100, 0), Values (960, 960, 64, 120, 0), Values (1920, 960, 79, 40, 0) }), values_of (*v->model ()));
	EXPECT_EQ ("transpose", session->next_undo ());
	/* the moved notes are still the selection */
	EXPECT_EQ ((std::vector<int> { 72, 79 }), selected_pitches (v));
	EXPECT_LE (v->midi_context ().highest_visible_note (), 127);
	EXPECT_GE (v->midi_context ().highest_visible_note (), 79);

	v->change_velocities (true, false, false, false);
	EXPECT_EQ ((ModelValues { Values (0, 960, 72, 110, 0), Values (960, 960, 64, 120, 0), Values (1920, 960, 79, 50, 0) }), values_of (*v->model ()));
	EXPECT_EQ (depth + 2, session->undo_depth ());

	/* a tertiary click extends by time over what lies between */
	v->note_selected (item_of (v, 72), false);
	v->note_selected (item_of (v, 79), false, true);
	EXPECT_EQ ((std::vector<int> { 64, 72, 79 }), selected_pitches (v));
	v->invert_selection ();
	EXPECT_TRUE (v->selection ().empty ());
	/* stepping: from nothing to the first, then on; each step is one entry
	 * of the selection history, the wrap from nothing included */
	const size_t steps = editor ()->selection_history_size ();
	v->goto_next_note (false);
	EXPECT_EQ ((std::vector<int> { 72 }), selected_pitches (v));
	EXPECT_EQ (steps + 1, editor ()->selection_history_size ());
	v->goto_next_note (true);
	EXPECT_EQ ((std::vector<int> { 64, 72 }), selected_pitches (v));
	EXPECT_EQ (steps + 2, editor ()->selection_history_size ());
	/* undoing the step gives the one note back */
	editor ()->undo_selection_op ();
	EXPECT_EQ ((std::vector<int> { 72 }), selected_pitches (v));
	editor ()->redo_selection_op ();
	EXPECT_EQ ((std::vector<int> { 64, 72 }), selected_pitches (v));
	/* back from the last: the nearest earlier one; from the earliest: round to the last */
	v->note_selected (item_of (v, 79), false);
	v->goto_previous_note (false);
	EXPECT_EQ ((std::vector<int> { 64 }), selected_pitches (v));
	v->note_selected (item_of (v, 72), false);
	v->goto_previous_note (false);
	EXPECT_EQ ((std::vector<int> { 79 }), selected_pitches (v));

	/* the selection as a list of model notes, or every note when none is selected and asked */
	auto pitches_of = [] (Noktal::Sequence<Beats>::Notes const& notes) {
		std::vector<int> p;
		for (auto const& n : notes) {
			p.push_back (n->note ());
		}
		return p;
	};
	Noktal::Sequence<Beats>::Notes listed;
	v->selection_as_notelist (listed, true);
	EXPECT_EQ ((std::vector<int> { 79 }), pitches_of (listed));
	v->clear_note_selection ();
	listed.clear ();
	v->selection_as_notelist (listed, false);
	EXPECT_TRUE (listed.empty ());
	v->selection_as_notelist (listed, true);
	EXPECT_EQ ((std::vector<int> { 72, 64, 79 }), pitches_of (listed));
}

TEST_F (NoteViewEditTest, RegionFrameTakesTheTracksColourOnlyWhereAsked)
{
	UIConfiguration& ui = UIConfiguration::instance ();
	const bool by_track = ui.get_color_regions_using_track_color ();
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, 960, 60, 100 } }, Beats (4, 0));
	MidiRegionView* v = view_of (r);
	ASSERT_TRUE (v && v->get_canvas_frame ());
	const uint32_t own = v->get_fill_color_value ();
	const uint32_t theme = ui.color ("time axis view item base");
	ASSERT_NE (own, theme) << "the track's colour differs from the theme's";

	struct Case {
		const char* what;
		bool by_track, selected;
		uint32_t expected;
	} const table[] = {
		{ "coloured by its track", true, false, own },
		{ "not coloured by its track: the theme's base", false, false, theme },
		{ "selected, either way", false, true, ui.color ("selected region base") },
		{ "selected, coloured by its track", true, true, ui.color ("selected region base") },
	};
	editor ()->set_mouse_mode (Editing::MouseObject, true);
	for (Case const& c : table) {
		SCOPED_TRACE (c.what);
		ui.set_color_regions_using_track_color (c.by_track);
		v->set_selected (c.selected);
		/* (the region is opaque on its own layer: no modifier) */
		EXPECT_EQ (c.expected, v->get_fill_color ());
		EXPECT_EQ (c.expected, v->get_canvas_frame ()->fill_color ());
	}
	v->set_selected (false);
	ui.set_color_regions_using_track_color (by_track);
	EXPECT_EQ (by_track ? own : theme, v->get_canvas_frame ()->fill_color ());
}

TEST_F (NoteViewEditTest, NudgeMovesByTheNudgeClockOrElseByTheGrid)
{
	AudioClock& nudge = editor ()->nudge_clock ();
	const AudioClock::Mode old_mode = nudge.mode ();
	const timecnt_t old_distance = nudge.current_duration ();
	nudge.set_mode (AudioClock::Samples);
	const samplecnt_t two_beats = timecnt_t (Beats (2, 0), timepos_t (Beats ())).samples ();
	editor ()->set_grid_type (Editing::GridTypeBeat);

	struct Case {
		const char* what;
		samplecnt_t nudge;
		Editing::SnapMode snap;
		bool forward, fine;
		int64_t start; /* of the nudged note afterwards, ticks */
	} const table[] = {
		{ "the nudge clock's two beats", two_beats, Editing::SnapNormal, true, false, 1920 + 3840 },
		{ "a quarter of them back", two_beats, Editing::SnapNormal, false, true, 1920 - 960 },
		{ "the clock, not the grid, with snapping off", two_beats, Editing::SnapOff, true, false, 1920 + 3840 },
		{ "no nudge distance: the grid's beat", 0, Editing::SnapNormal, true, false, 1920 + 1920 },
		{ "no nudge distance, a quarter of the beat back", 0, Editing::SnapNormal, false, true, 1920 - 480 },
		{ "no nudge distance and no snapping: nothing", 0, Editing::SnapOff, true, false, 1920 },
	};
	for (Case const& c : table) {
		SCOPED_TRACE (c.what);
		ASSERT_TRUE (clear_track ());
		std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, 480, 60, 100 }, { 1920, 480, 64, 100 } }, Beats (8, 0));
		MidiRegionView* v = view_of (r);
		ASSERT_TRUE (v);
		nudge.set_duration (timecnt_t (c.nudge), true);
		editor ()->set_snap_mode (c.snap);
		v->note_selected (item_of (v, 64), false);
		const uint32_t depth = session->undo_depth ();
		v->nudge_notes (c.forward, c.fine);
		EXPECT_EQ ((ModelValues { Values (0, 480, 60, 100, 0), Values (c.start, 480, 64, 100, 0) }), values_of (*v->model ()));
		EXPECT_EQ (depth + (c.start != 1920 ? 1 : 0), session->undo_depth ());
		if (c.start != 1920) {
			EXPECT_EQ ("nudge", session->next_undo ());
		}
	}
	nudge.set_mode (old_mode);
	nudge.set_duration (old_distance, true);
	editor ()->set_grid_type (Editing::GridTypeNone);
	editor ()->set_snap_mode (Editing::SnapOff);
}

TEST_F (NoteViewEditTest, CopyAndPasteLengthensTheRegion)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, 960, 60, 100 }, { 960, 1920, 62, 90 } }, Beats (4, 0));
	MidiRegionView* v = view_of (r);
	ASSERT_TRUE (v);
	v->select_all_notes ();
	::Selection& clip = editor ()->get_cut_buffer ();
	v->cut_copy_clear (Editing::Copy);
	ASSERT_EQ (1u, clip.midi_notes.size ());
	EXPECT_EQ (2u, clip.midi_notes.front ()->notes ().size ());
	/* a copy changes nothing */
	EXPECT_EQ (2u, v->model ()->notes ().size ());

	/* pasted at beat 3 (the span, 1.5 beats, rounds to 2 with a one-beat grid), twice */
	editor ()->set_grid_type (Editing::GridTypeBeat);
	const uint32_t depth = session->undo_depth ();
	size_t index = 0;
	session->begin_reversible_command ("paste");
	EXPECT_TRUE (v->paste (r->source_beats_to_absolute_time (Beats (3, 0)), clip, index, 0, 2.0f));
	session->commit_reversible_command ();
	EXPECT_EQ (1u, index);
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ ((ModelValues { Values (0, 960, 60, 100, 0), Values (960, 1920, 62, 90, 0), Values (5760, 960, 60, 100, 0), Values (6720, 1920, 62, 90, 0),
	                          Values (9600, 960, 60, 100, 0), Values (10560, 1920, 62, 90, 0) }),
	           values_of (*v->model ()));
	/* the region reaches the end of the last pasted note */
	EXPECT_EQ (r->source_beats_to_absolute_time (Beats::ticks (12480)), r->end_position ());
	/* the pasted notes are the selection */
	ASSERT_TRUE (program_fixture::wait_for ([v] { return v->selection ().size () == 4; }, 3000));
	/* a second view of the same paste finds no buffer left */
	EXPECT_FALSE (v->paste (r->position (), clip, index, 0, 1.0f));

	editor ()->undo ();
	EXPECT_EQ (2u, v->model ()->notes ().size ());
	EXPECT_EQ (r->source_beats_to_absolute_time (Beats (4, 0)), r->end_position ());

	/* cut: the clipboard gets them and they go, as one step */
	v->select_all_notes ();
	v->cut_copy_clear (Editing::Cut);
	EXPECT_EQ (2u, clip.midi_notes.size ());
	EXPECT_TRUE (v->model ()->notes ().empty ());
	EXPECT_EQ ("Cut", session->next_undo ());
	editor ()->undo ();
	EXPECT_EQ (2u, v->model ()->notes ().size ());
	editor ()->set_grid_type (Editing::GridTypeNone);
}

TEST_F (NoteViewEditTest, NoteDragMovesBySnappedBeatsAndWholeRows)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, 960, 60, 100 }, { 1920, 960, 64, 100 } }, Beats (8, 0));
	MidiRegionView* v = view_of (r);
	ASSERT_TRUE (v);
	editor ()->set_mouse_mode (Editing::MouseContent, true);
	editor ()->set_grid_type (Editing::GridTypeBeat);
	editor ()->set_snap_mode (Editing::SnapNormal);
	const double beat_px = editor ()->duration_to_pixels (timecnt_t (Beats (1, 0), timepos_t (Beats ())));
	const double row = v->midi_context ().note_height ();
	ASSERT_GT (beat_px, 20);

	struct Case {
		const char* what;
		double beats;   /* pointer movement */
		int rows;       /* up */
		guint state;
		ModelValues expected;
		const char* step;
	};
	const std::vector<Case> cases {
		{ "1.4 beats later, two rows up: one beat", 1.4, 2, 0,
		  { Values (1920, 960, 62, 100, 0), Values (1920, 960, 64, 100, 0) }, "move notes" },
		{ "1.6 beats later: two beats", 1.6, 0, 0,
		  { Values (3840, 960, 60, 100, 0), Values (1920, 960, 64, 100, 0) }, "move notes" },
		{ "earlier than the region start stops at it", -3.0, 0, 0,
		  { Values (0, 960, 60, 100, 0), Values (1920, 960, 64, 100, 0) }, nullptr },
		{ "copy modifier copies", 2.0, 1, GDK_MOD1_MASK,
		  { Values (0, 960, 60, 100, 0), Values (3840, 960, 61, 100, 0), Values (1920, 960, 64, 100, 0) }, "copy notes" },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		const ModelValues before = values_of (*v->model ());
		const uint32_t depth = session->undo_depth ();
		NoteBase* nb = item_of (v, 60);
		ASSERT_TRUE (nb);
		const VelmorCanvas::Duple from = window_point_of (nb, 0.3);
		const VelmorCanvas::Duple to (from.x + c.beats * beat_px, from.y - c.rows * row);
		drag_through_manager (new NoteDrag (*editor (), nb->item ()), from, to, c.state);
		ModelValues expected = c.expected;
		std::sort (expected.begin (), expected.end ());
		EXPECT_EQ (expected, values_of (*v->model ()));
		if (!c.step) {
			EXPECT_EQ (before, values_of (*v->model ()));
			continue;
		}
		EXPECT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ (c.step, session->next_undo ());
		/* the grabbed note (or its copy) is the selection */
		EXPECT_EQ (1u, v->selection ().size ());
		editor ()->undo ();
		EXPECT_EQ (before, values_of (*v->model ()));
		ASSERT_TRUE (program_fixture::wait_for ([v, &before] { return v->n_events () == before.size (); }, 3000));
	}

	/* a click in the content mode picks the note alone */
	v->select_all_notes ();
	NoteBase* nb = item_of (v, 64);
	const VelmorCanvas::Duple p = window_point_of (nb);
	drag_through_manager (new NoteDrag (*editor (), nb->item ()), p, p);
	EXPECT_EQ ((std::vector<int> { 64 }), selected_pitches (v));
	/* with the primary modifier a click on a selected note drops it */
	drag_through_manager (new NoteDrag (*editor (), nb->item ()), p, p, GDK_CONTROL_MASK);
	EXPECT_TRUE (v->selection ().empty ());

	editor ()->set_snap_mode (Editing::SnapOff);
	editor ()->set_grid_type (Editing::GridTypeNone);
	editor ()->set_mouse_mode (Editing::MouseObject, true);
}

TEST_F (NoteViewEditTest, NoteResizeDragMovesTheEndOfEverySelectedNote)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, 960, 60, 100 }, { 1920, 1920, 64, 100 } }, Beats (8, 0));
	MidiRegionView* v = view_of (r);
	ASSERT_TRUE (v);
	editor ()->set_mouse_mode (Editing::MouseContent, true);
	editor ()->set_snap_mode (Editing::SnapOff);
	const double beat_px = editor ()->duration_to_pixels (timecnt_t (Beats (1, 0), timepos_t (Beats ())));
	v->select_all_notes ();
	const uint32_t depth = session->undo_depth ();

	NoteBase* nb = item_of (v, 60);
	ASSERT_TRUE (nb);
	const VelmorCanvas::Duple from = window_point_of (nb, 0.9);
	NoteResizeDrag* d = new NoteResizeDrag (*editor (), nb->item ());
	drag_through_manager (d, from, VelmorCanvas::Duple (from.x + beat_px, from.y));
	EXPECT_FALSE (d == nullptr);
	/* both ends a beat later (within a pixel), as one step */
	ModelValues now = values_of (*v->model ());
	ASSERT_EQ (2u, now.size ());
	const int64_t px_ticks = (int64_t) (1920 / beat_px) + 1;
	EXPECT_NEAR (960 + 1920, std::get<1> (now[0]), px_ticks);
	EXPECT_NEAR (1920 + 1920, std::get<1> (now[1]), px_ticks);
	EXPECT_EQ (0, std::get<0> (now[0]));
	EXPECT_EQ (1920, std::get<0> (now[1]));
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ ("resize notes", session->next_undo ());
	editor ()->undo ();
	EXPECT_EQ ((ModelValues { Values (0, 960, 60, 100, 0), Values (1920, 1920, 64, 100, 0) }), values_of (*v->model ()));

	/* an end dragged before the start: one tick long */
	ASSERT_TRUE (program_fixture::wait_for ([v] { return v->n_events () == 2; }, 3000));
	nb = item_of (v, 64);
	v->unique_select (nb);
	const VelmorCanvas::Duple f2 = window_point_of (nb, 0.9);
	drag_through_manager (new NoteResizeDrag (*editor (), nb->item ()), f2, VelmorCanvas::Duple (f2.x - 3 * beat_px, f2.y));
	EXPECT_EQ ((ModelValues { Values (0, 960, 60, 100, 0), Values (1920, 1, 64, 100, 0) }), values_of (*v->model ()));
	editor ()->undo ();

	/* the press shows the edge that moves in the pointer, whatever it
	 * showed before: the start near the note's start, else its end */
	ASSERT_TRUE (program_fixture::wait_for ([v] { return v->n_events () == 2; }, 3000));
	MouseCursors const& mc = editor ()->cursors ();
	struct {
		double fx;
		Gdk::Cursor* cursor;
	} const edges[] = { { 0.1, mc.trim_left }, { 0.9, mc.trim_right } };
	for (auto const& c : edges) {
		SCOPED_TRACE (c.fx);
		ASSERT_TRUE (c.cursor && mc.grabber);
		nb = item_of (v, 60);
		ASSERT_TRUE (nb);
		const VelmorCanvas::Duple p = window_point_of (nb, c.fx);
		/* the pointer over the note tells it where along it the press is */
		GdkEvent m = {};
		m.motion.type = GDK_MOTION_NOTIFY;
		m.motion.time = (event_time += 20);
		m.motion.x = p.x;
		m.motion.y = p.y;
		editor ()->get_canvas ()->handle_event (&m);
		editor ()->get_canvas ()->get_window ()->set_cursor (*mc.grabber);
		GdkEvent press = {};
		press.button.type = GDK_BUTTON_PRESS;
		press.button.time = (event_time += 500);
		press.button.x = p.x;
		press.button.y = p.y;
		press.button.button = 1;
		editor ()->drags ()->set (new NoteResizeDrag (*editor (), nb->item ()), &press);
		EXPECT_EQ (c.cursor->gobj (), gdk_window_get_cursor (editor ()->get_canvas ()->get_window ()->gobj ()));
		editor ()->drags ()->abort ();
	}
	editor ()->set_mouse_mode (Editing::MouseObject, true);
}

TEST_F (NoteViewEditTest, NotesDrawnAndDraggedWithThePointer)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({}, Beats (8, 0));
	MidiRegionView* v = view_of (r);
	ASSERT_TRUE (v);
	editor ()->set_grid_type (Editing::GridTypeBeat);
	editor ()->set_snap_mode (Editing::SnapNormal);
	const double beat_px = editor ()->duration_to_pixels (timecnt_t (Beats (1, 0), timepos_t (Beats ())));
	MidiViewBackground& bg = v->midi_context ();
	auto row_point = [&] (int pitch, double beats) {
		return v->note_group ()->item_to_window (VelmorCanvas::Duple (beats * beat_px, bg.note_to_y (pitch) + bg.note_height () / 2));
	};
	const uint32_t depth = session->undo_depth ();

	/* the draw tool: pressed a beat in on the row of 67, dragged two beats on */
	editor ()->set_mouse_mode (Editing::MouseDraw, true);
	program_fixture::iterate_for (20);
	drag_on_canvas (row_point (67, 1.0), row_point (67, 3.1));
	EXPECT_EQ ((ModelValues { Values (1920, 3840, 67, 64, 0) }), values_of (*v->model ()));
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ ("add note", session->next_undo ());
	ASSERT_TRUE (program_fixture::wait_for ([v] { return v->n_events () == 1; }, 3000));

	/* the content tool: the note grabbed in its middle, a beat later and a row down */
	editor ()->set_mouse_mode (Editing::MouseContent, true);
	program_fixture::iterate_for (20);
	NoteBase* nb = item_of (v, 67);
	ASSERT_TRUE (nb);
	const VelmorCanvas::Duple from = window_point_of (nb, 0.5);
	drag_on_canvas (from, VelmorCanvas::Duple (from.x + beat_px, from.y + bg.note_height ()));
	EXPECT_EQ ((ModelValues { Values (3840, 3840, 66, 64, 0) }), values_of (*v->model ()));
	EXPECT_EQ (depth + 2, session->undo_depth ());
	EXPECT_EQ ("move notes", session->next_undo ());

	/* grabbed near its end: the end moves, a beat later */
	ASSERT_TRUE (program_fixture::wait_for ([v, &bg] { return item_of (v, 66) && item_of (v, 66)->y0 () == bg.note_to_y (66) + 1; }, 3000));
	nb = item_of (v, 66);
	const VelmorCanvas::Duple end = window_point_of (nb, 0.95);
	drag_on_canvas (end, VelmorCanvas::Duple (end.x + beat_px, end.y));
	EXPECT_EQ ((ModelValues { Values (3840, 5760, 66, 64, 0) }), values_of (*v->model ()));
	EXPECT_EQ ("resize notes", session->next_undo ());

	for (int i = 0; i < 3; ++i) {
		editor ()->undo ();
	}
	EXPECT_TRUE (values_of (*v->model ()).empty ());
	editor ()->set_snap_mode (Editing::SnapOff);
	editor ()->set_grid_type (Editing::GridTypeNone);
	editor ()->set_mouse_mode (Editing::MouseObject, true);
}

TEST_F (NoteViewEditTest, RubberBandSelectsTheNotesInside)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, 960, 60, 100 }, { 1920, 960, 64, 100 }, { 3840, 960, 72, 100 } }, Beats (8, 0));
	MidiRegionView* v = view_of (r);
	ASSERT_TRUE (v);
	editor ()->set_mouse_mode (Editing::MouseContent, true);
	editor ()->set_snap_mode (Editing::SnapOff);
	program_fixture::iterate_for (20);
	const double beat_px = editor ()->duration_to_pixels (timecnt_t (Beats (1, 0), timepos_t (Beats ())));
	MidiViewBackground& bg = v->midi_context ();
	auto at = [&] (double beats, int pitch) {
		return v->note_group ()->item_to_window (VelmorCanvas::Duple (beats * beat_px, bg.note_to_y (pitch) + bg.note_height () / 2));
	};
	/* from above 66 at half a beat before... to below 58 at 3.5 beats: 60 and 64 */
	drag_on_canvas (at (0.1, 66), at (3.5, 58));
	EXPECT_EQ ((std::vector<int> { 60, 64 }), selected_pitches (v));
	/* a band over 72 alone, extending with the tertiary modifier */
	drag_on_canvas (at (1.8, 74), at (2.8, 70), GDK_SHIFT_MASK);
	EXPECT_EQ ((std::vector<int> { 60, 64, 72 }), selected_pitches (v));
	/* a band over 64 alone without it: 64 only */
	const uint32_t depth = session->undo_depth ();
	drag_on_canvas (at (0.9, 65), at (1.8, 63));
	EXPECT_EQ ((std::vector<int> { 64 }), selected_pitches (v));
	/* selecting changes no note */
	EXPECT_EQ (depth, session->undo_depth ());
	EXPECT_EQ (3u, v->model ()->notes ().size ());
	editor ()->set_mouse_mode (Editing::MouseObject, true);
}

TEST_F (NoteViewEditTest, EditorCopyPasteAndDeleteReachTheNoteSelection)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, 960, 60, 100 }, { 1920, 960, 64, 100 } }, Beats (8, 0));
	MidiRegionView* v = view_of (r);
	ASSERT_TRUE (v);
	editor ()->set_mouse_mode (Editing::MouseContent, true);
	editor ()->set_grid_type (Editing::GridTypeBeat);
	v->note_selected (item_of (v, 60), false);
	const uint32_t depth = session->undo_depth ();

	editor ()->copy ();
	ASSERT_EQ (1u, editor ()->get_cut_buffer ().midi_notes.size ());
	EXPECT_EQ (depth, session->undo_depth ());

	/* pasted at beat 4, then again: the second a grid span later */
	const timepos_t at = r->source_beats_to_absolute_time (Beats (4, 0));
	EXPECT_TRUE (editor ()->paste_internal (at, 1));
	EXPECT_TRUE (editor ()->paste_internal (at, 1));
	EXPECT_EQ ((ModelValues { Values (0, 960, 60, 100, 0), Values (1920, 960, 64, 100, 0), Values (7680, 960, 60, 100, 0), Values (9600, 960, 60, 100, 0) }),
	           values_of (*v->model ()));
	EXPECT_EQ (depth + 2, session->undo_depth ());
	EXPECT_EQ ("paste", session->next_undo ());
	/* the regions' playlists are untouched: one region still */
	EXPECT_EQ (1u, track->playlist ()->n_regions ());

	/* the Delete key's operation removes the selected notes only */
	ASSERT_TRUE (program_fixture::wait_for ([v] { return v->n_events () == 4; }, 3000));
	v->note_selected (item_of (v, 64), false);
	editor ()->delete_ ();
	EXPECT_EQ (3u, v->model ()->notes ().size ());
	EXPECT_EQ (depth + 3, session->undo_depth ());
	EXPECT_EQ (1u, track->playlist ()->n_regions ());
	for (int i = 0; i < 3; ++i) {
		editor ()->undo ();
	}
	EXPECT_EQ (2u, v->model ()->notes ().size ());
	editor ()->set_grid_type (Editing::GridTypeNone);
	editor ()->set_mouse_mode (Editing::MouseObject, true);
}

TEST_F (NoteViewEditTest, PatchChangesEditedThroughTheirFlags)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, 960, 60, 100 } }, Beats (8, 0));
	MidiRegionView* v = view_of (r);
	ASSERT_TRUE (v);
	std::shared_ptr<MidiModel> m = v->model ();
	const uint32_t depth = session->undo_depth ();

	/* added two beats in: a flag shows it */
	v->add_patch_change (timecnt_t (Beats (2, 0), r->position ()), Noktal::PatchChange<Beats> (Beats (), 0, 10, 3 * 128 + 1));
	ASSERT_EQ (1u, m->patch_changes ().size ());
	auto pc = *m->patch_changes ().begin ();
	EXPECT_EQ (Beats (2, 0), pc->time ());
	EXPECT_EQ (10, pc->program ());
	EXPECT_EQ (385, pc->bank ());
	EXPECT_EQ ("add patch change", session->next_undo ());
	ASSERT_TRUE (program_fixture::wait_for ([v] { return v->patch_changes ().size () == 1; }, 3000));
	PatchChange* flag = v->patch_changes ().begin ()->second.get ();
	ASSERT_TRUE (flag);

	MIDI::Name::PatchPrimaryKey k;
	v->get_patch_key_at (Beats (3, 0), 0, k);
	EXPECT_EQ (10, k.program ());
	v->get_patch_key_at (Beats (1, 0), 0, k);
	EXPECT_EQ (0, k.program ());

	/* the program stepped up, then the bank down */
	v->step_patch (*flag, false, 1);
	EXPECT_EQ (11, pc->program ());
	ASSERT_TRUE (program_fixture::wait_for ([v] { return v->patch_changes ().size () == 1; }, 3000));
	flag = v->patch_changes ().begin ()->second.get ();
	v->step_patch (*flag, true, -1);
	EXPECT_EQ (384, pc->bank ());
	EXPECT_EQ (depth + 3, session->undo_depth ());
	EXPECT_EQ ("alter patch change", session->next_undo ());

	/* moved, then deleted with its flag */
	ASSERT_TRUE (program_fixture::wait_for ([v] { return v->patch_changes ().size () == 1; }, 3000));
	flag = v->patch_changes ().begin ()->second.get ();
	v->move_patch_change (*flag, Beats (4, 0));
	EXPECT_EQ (Beats (4, 0), pc->time ());
	ASSERT_TRUE (program_fixture::wait_for ([v] { return v->patch_changes ().size () == 1; }, 3000));
	v->delete_patch_change (v->patch_changes ().begin ()->second.get ());
	EXPECT_TRUE (m->patch_changes ().empty ());
	ASSERT_TRUE (program_fixture::wait_for ([v] { return v->patch_changes ().empty (); }, 3000));
	EXPECT_EQ (depth + 5, session->undo_depth ());

	/* all undone, one step each */
	editor ()->undo ();
	ASSERT_EQ (1u, m->patch_changes ().size ());
	EXPECT_EQ (Beats (4, 0), (*m->patch_changes ().begin ())->time ());
	for (int i = 0; i < 4; ++i) {
		editor ()->undo ();
	}
	EXPECT_TRUE (m->patch_changes ().empty ());
	EXPECT_EQ (depth, session->undo_depth ());
}

TEST_F (NoteViewEditTest, BrushLaysNotesAtEveryQuantizationStepAsOneStep)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({}, Beats (10, 0));
	MidiRegionView* v = view_of (r);
	ASSERT_TRUE (v);
	/* the brush's stride is the global quantization, whatever the editor's
	 * grid; the notes take the draw length, a beat */
	editor ()->set_grid_type (Editing::GridTypeBeatDiv2);
	editor ()->set_draw_length (Editing::GridTypeBeat);
	editor ()->set_snap_mode (Editing::SnapNormal);
	editor ()->set_mouse_mode (Editing::MouseDraw, true);
	program_fixture::iterate_for (20);
	const double beat_px = editor ()->duration_to_pixels (timecnt_t (Beats (1, 0), timepos_t (Beats ())));
	MidiViewBackground& bg = v->midi_context ();
	auto at = [&] (double beats, int pitch) {
		return v->note_group ()->item_to_window (VelmorCanvas::Duple (beats * beat_px, bg.note_to_y (pitch) + bg.note_height () / 2));
	};
	VELMOR::AnyTime const saved = VELMOR::Config->get_default_quantization ();
	struct Case {
		Temporal::BBT_Offset quantization;
		guint state;
		double to_beats;
		std::vector<int64_t> starts;
		int track_pitch;
		int pitch;
	} const table[] = {
		/* quarter notes; the tertiary modifier makes the draw tool a brush, moving left lays nothing more;
		 * the track's brush pitch counts only with Caps Lock */
		{ Temporal::BBT_Offset (0, 1, 0), GDK_SHIFT_MASK, 3.2, { 0, 1920, 3840, 5760 }, 72, 60 },
		/* taken twice with the secondary modifier */
		{ Temporal::BBT_Offset (0, 1, 0), GDK_SHIFT_MASK | GDK_MOD1_MASK, 4.2, { 0, 3840, 7680 }, -1, 60 },
		/* one bar of 4/4 */
		{ Temporal::BBT_Offset (1, 0, 0), GDK_SHIFT_MASK, 8.5, { 0, 7680, 15360 }, -1, 60 },
		/* a sixteenth is shorter than the one-beat draw length, which wins */
		{ Temporal::BBT_Offset (0, 0, 480), GDK_SHIFT_MASK, 2.2, { 0, 1920, 3840 }, -1, 60 },
		/* Caps Lock paints the pitch the track keeps, wherever the pointer is */
		{ Temporal::BBT_Offset (0, 1, 0), GDK_SHIFT_MASK | GDK_LOCK_MASK, 2.2, { 0, 1920, 3840 }, 72, 72 },
		/* and the pitch under the pointer while the track keeps none */
		{ Temporal::BBT_Offset (0, 1, 0), GDK_SHIFT_MASK | GDK_LOCK_MASK, 2.2, { 0, 1920, 3840 }, -1, 60 },
	};
	ASSERT_TRUE (v->midi_track ());
	for (Case const& c : table) {
		SCOPED_TRACE (c.quantization.str ());
		VELMOR::Config->set_default_quantization (VELMOR::AnyTime (c.quantization));
		v->midi_track ()->set_brush_pitch (c.track_pitch);
		const uint32_t depth = session->undo_depth ();
		drag_on_canvas (at (0.1, 60), at (c.to_beats, 61), c.state);
		ModelValues expected;
		for (int64_t s : c.starts) {
			expected.push_back (Values (s, 1920, c.pitch, 64, 0));
		}
		EXPECT_EQ (expected, values_of (*v->model ()));
		EXPECT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ ("brush notes", session->next_undo ());
		editor ()->undo ();
		EXPECT_TRUE (values_of (*v->model ()).empty ());
		/* the next stroke starts where these notes were drawn */
		ASSERT_TRUE (program_fixture::wait_for ([v] { return v->n_events () == 0; }, 3000));
	}
	VELMOR::Config->set_default_quantization (saved);
	v->midi_track ()->set_brush_pitch (-1);
	editor ()->set_draw_length (Editing::GridTypeNone);
	editor ()->set_snap_mode (Editing::SnapOff);
	editor ()->set_grid_type (Editing::GridTypeNone);
	editor ()->set_mouse_mode (Editing::MouseObject, true);
}

TEST_F (NoteViewEditTest, BrushAbortedMidStrokeLeavesNoNotesAndNoStep)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({}, Beats (10, 0));
	MidiRegionView* v = view_of (r);
	ASSERT_TRUE (v);
	editor ()->set_mouse_mode (Editing::MouseDraw, true);
	program_fixture::iterate_for (20);
	const double beat_px = editor ()->duration_to_pixels (timecnt_t (Beats (1, 0), timepos_t (Beats ())));
	MidiViewBackground& bg = v->midi_context ();
	auto at = [&] (double beats) {
		return v->note_group ()->item_to_window (VelmorCanvas::Duple (beats * beat_px, bg.note_to_y (60) + bg.note_height () / 2));
	};
	VELMOR::AnyTime const saved = VELMOR::Config->get_default_quantization ();
	VELMOR::Config->set_default_quantization (VELMOR::AnyTime (Temporal::BBT_Offset (0, 1, 0)));
	const uint32_t depth = session->undo_depth ();
	DragManager* dm = editor ()->drags ();
	GdkEvent press = {};
	press.button.type = GDK_BUTTON_PRESS;
	press.button.time = (event_time += 500);
	press.button.x = at (0.1).x;
	press.button.y = at (0.1).y;
	press.button.button = 1;
	press.button.state = GDK_SHIFT_MASK;
	dm->set (new NoteBrushDrag (*editor (), v->drag_group (), *v, Beats (), 1, -1), &press);
	GdkEvent motion = {};
	motion.motion.type = GDK_MOTION_NOTIFY;
	motion.motion.state = GDK_SHIFT_MASK | GDK_BUTTON1_MASK;
	for (double b : { 1.0, 2.2, 3.3 }) {
		motion.motion.time = (event_time += 20);
		motion.motion.x = at (b).x;
		motion.motion.y = at (b).y;
		dm->motion_handler (&motion, false);
	}
	/* the stroke laid notes before Escape */
	ASSERT_FALSE (values_of (*v->model ()).empty ());
	dm->abort ();
	EXPECT_TRUE (values_of (*v->model ()).empty ());
	EXPECT_EQ (depth, session->undo_depth ());
	EXPECT_FALSE (session->operation_in_progress ());
	/* and the notes' views go with them */
	EXPECT_TRUE (program_fixture::wait_for ([v] { return v->n_events () == 0; }, 3000));
	VELMOR::Config->set_default_quantization (saved);
	editor ()->set_mouse_mode (Editing::MouseObject, true);
}

/* The brush lays notes only while the pointer goes right, its first move
 * too: a stroke that starts leftwards lays nothing until it turns, then
 * starts at the snapped press; one that only goes left leaves no step. */
TEST_F (NoteViewEditTest, BrushLaysNothingWhileMovingLeft)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({}, Beats (10, 0));
	MidiRegionView* v = view_of (r);
	ASSERT_TRUE (v);
	editor ()->set_grid_type (Editing::GridTypeBeat);
	editor ()->set_draw_length (Editing::GridTypeBeat);
	editor ()->set_snap_mode (Editing::SnapNormal);
	editor ()->set_mouse_mode (Editing::MouseDraw, true);
	program_fixture::iterate_for (20);
	const double beat_px = editor ()->duration_to_pixels (timecnt_t (Beats (1, 0), timepos_t (Beats ())));
	/* a third of a beat is well past the drag's threshold */
	ASSERT_GT (beat_px / 3, 12.0);
	MidiViewBackground& bg = v->midi_context ();
	auto at = [&] (double beats) {
		return v->note_group ()->item_to_window (VelmorCanvas::Duple (beats * beat_px, bg.note_to_y (60) + bg.note_height () / 2));
	};
	VELMOR::AnyTime const saved = VELMOR::Config->get_default_quantization ();
	VELMOR::Config->set_default_quantization (VELMOR::AnyTime (Temporal::BBT_Offset (0, 1, 0)));
	VelmorCanvas::GtkCanvas* c = editor ()->get_canvas ();
	const guint state = GDK_SHIFT_MASK;
	auto button = [&] (GdkEventType type, double beats) {
		GdkEvent ev = {};
		ev.button.type = type;
		ev.button.time = (event_time += type == GDK_BUTTON_PRESS ? 500 : 20);
		ev.button.x = at (beats).x;
		ev.button.y = at (beats).y;
		ev.button.button = 1;
		ev.button.state = state | (type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0);
		c->handle_event (&ev);
	};
	auto move = [&] (double beats, guint held) {
		GdkEvent ev = {};
		ev.motion.type = GDK_MOTION_NOTIFY;
		ev.motion.time = (event_time += 20);
		ev.motion.x = at (beats).x;
		ev.motion.y = at (beats).y;
		ev.motion.state = state | held;
		c->handle_event (&ev);
	};
	auto starts = [v] () {
		std::vector<int64_t> s;
		for (Values const& n : values_of (*v->model ())) {
			s.push_back (std::get<0> (n));
		}
		return s;
	};

	/* pressed at 1.45 beats (the brush starts at beat 1), first moved left */
	const uint32_t depth = session->undo_depth ();
	move (1.45, 0);
	button (GDK_BUTTON_PRESS, 1.45);
	move (1.1, GDK_BUTTON1_MASK);
	ASSERT_TRUE (dynamic_cast<NoteBrushDrag*> (editor ()->drags ()->drags ().empty () ? nullptr : editor ()->drags ()->drags ().front ()));
	ASSERT_TRUE (editor ()->drags ()->drags ().front ()->movement_occurred ());
	EXPECT_EQ (std::vector<int64_t> {}, starts ()) << "the first move went left";
	move (1.05, GDK_BUTTON1_MASK);
	EXPECT_EQ (std::vector<int64_t> {}, starts ());
	/* turned right: the notes from the snapped press on */
	move (1.2, GDK_BUTTON1_MASK);
	EXPECT_EQ (std::vector<int64_t> { 1920 }, starts ());
	move (2.2, GDK_BUTTON1_MASK);
	button (GDK_BUTTON_RELEASE, 2.2);
	program_fixture::iterate_for (20);
	EXPECT_EQ ((std::vector<int64_t> { 1920, 3840 }), starts ());
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ ("brush notes", session->next_undo ());
	editor ()->undo ();
	EXPECT_TRUE (starts ().empty ());
	ASSERT_TRUE (program_fixture::wait_for ([v] { return v->n_events () == 0; }, 3000));

	/* a stroke that only goes left */
	move (2.45, 0);
	button (GDK_BUTTON_PRESS, 2.45);
	move (2.1, GDK_BUTTON1_MASK);
	move (1.5, GDK_BUTTON1_MASK);
	button (GDK_BUTTON_RELEASE, 1.5);
	program_fixture::iterate_for (20);
	EXPECT_TRUE (starts ().empty ());
	EXPECT_EQ (depth, session->undo_depth ());

	VELMOR::Config->set_default_quantization (saved);
	editor ()->set_draw_length (Editing::GridTypeNone);
	editor ()->set_snap_mode (Editing::SnapOff);
	editor ()->set_grid_type (Editing::GridTypeNone);
	editor ()->set_mouse_mode (Editing::MouseObject, true);
}

TEST_F (NoteViewEditTest, BrushStrideFollowsTheMeterOfItsStart)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({}, Beats (4, 0));
	MidiRegionView* v = view_of (r);
	ASSERT_TRUE (v);
	{
		Temporal::TempoMap::WritableSharedPtr m = Temporal::TempoMap::write_copy ();
		m->set_meter (Temporal::Meter (3, 4), timepos_t (Beats (8, 0)));
		Temporal::TempoMap::update (m);
	}
	NoteBrushDrag brush (*editor (), v->drag_group (), *v, Beats (), 2, -1);
	struct Case {
		Beats at;
		Temporal::BBT_Offset grid;
		int64_t ticks;
	} const table[] = {
		{ Beats (0, 0), Temporal::BBT_Offset (-1, 0, 0), 0 },
		{ Beats (0, 0), Temporal::BBT_Offset (0, -1, 0), 0 },
		{ Beats (0, 0), Temporal::BBT_Offset (0, 0, -5), 0 },
		{ Beats (0, 0), Temporal::BBT_Offset (0, 1, 0), 3840 },
		{ Beats (0, 0), Temporal::BBT_Offset (0, 0, 480), 960 },
		{ Beats (0, 0), Temporal::BBT_Offset (1, 0, 0), 15360 },
		/* a meter takes over only after its own position */
		{ Beats (8, 0), Temporal::BBT_Offset (1, 0, 0), 15360 },
		{ Beats (9, 0), Temporal::BBT_Offset (1, 0, 0), 11520 },
		{ Beats (9, 0), Temporal::BBT_Offset (2, 1, 0), 26880 },
	};
	for (Case const& c : table) {
		SCOPED_TRACE (c.grid.str () + " at " + std::to_string (c.at.to_ticks ()));
		EXPECT_EQ (c.ticks, brush.get_stride (c.at, c.grid).to_ticks ());
	}
	{
		Temporal::TempoMap::WritableSharedPtr m = Temporal::TempoMap::write_copy ();
		m->remove_meter (m->meter_at (Beats (8, 0)));
		Temporal::TempoMap::update (m);
	}
	EXPECT_EQ (1u, Temporal::TempoMap::use ()->n_meters ());
}

/* The drags that draw notes (a note, a hit, a brush stroke), started by a
 * press on the view, measure the pointer from the rows' group, as the
 * editor's other drags do, not from the canvas's corner above the rulers. */
TEST_F (NoteViewEditTest, NoteDrawingDragsMeasureThePointerFromTheRows)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({}, Beats (8, 0));
	MidiRegionView* v = view_of (r);
	ASSERT_TRUE (v);
	VelmorCanvas::Container* rows = editor ()->get_trackview_group ();
	ASSERT_TRUE (rows);
	const VelmorCanvas::Duple o = rows->canvas_origin ();
	ASSERT_NE (0.0, o.y) << "the rows start at the canvas's top: the two measures agree";
	const double beat_px = editor ()->duration_to_pixels (timecnt_t (Beats (1, 0), timepos_t (Beats ())));
	editor ()->set_mouse_mode (Editing::MouseDraw, true);
	program_fixture::iterate_for (20);
	struct Case {
		char const* what;
		VELMOR::NoteMode mode;
		guint state;
		std::function<bool (Drag*)> is;
	} const cases[] = {
		{ "note", VELMOR::Sustained, 0, [] (Drag* d) { return dynamic_cast<NoteCreateDrag*> (d) != nullptr; } },
		{ "hit", VELMOR::Percussive, 0, [] (Drag* d) { return dynamic_cast<HitCreateDrag*> (d) != nullptr; } },
		{ "brush", VELMOR::Sustained, GDK_SHIFT_MASK, [] (Drag* d) { return dynamic_cast<NoteBrushDrag*> (d) != nullptr; } },
	};
	DragManager* dm = editor ()->drags ();
	VelmorCanvas::GtkCanvas* c = editor ()->get_canvas ();
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		row->set_note_mode (k.mode);
		program_fixture::iterate_for (20);
		v = view_of (r);
		ASSERT_TRUE (v);
		MidiViewBackground& bg = v->midi_context ();
		const VelmorCanvas::Duple at = v->note_group ()->item_to_window (VelmorCanvas::Duple (1.5 * beat_px, bg.note_to_y (64) + bg.note_height () / 2));
		GdkEvent m = {};
		m.motion.type = GDK_MOTION_NOTIFY;
		m.motion.time = (event_time += 20);
		m.motion.x = at.x;
		m.motion.y = at.y;
		m.motion.state = k.state;
		c->handle_event (&m);
		GdkEvent press = {};
		press.button.type = GDK_BUTTON_PRESS;
		press.button.time = (event_time += 500);
		press.button.x = at.x;
		press.button.y = at.y;
		press.button.button = 1;
		press.button.state = k.state;
		c->handle_event (&press);
		ASSERT_TRUE (dm->active ());
		ASSERT_EQ (1u, dm->drags ().size ());
		Drag* d = dm->drags ().front ();
		EXPECT_TRUE (k.is (d)) << "another drag began";
		EXPECT_DOUBLE_EQ (dm->current_pointer_x () - o.x, d->current_pointer_x ());
		EXPECT_DOUBLE_EQ (dm->current_pointer_y () - o.y, d->current_pointer_y ());
		dm->abort ();
		program_fixture::iterate_for (20);
		EXPECT_TRUE (values_of (*v->model ()).empty ()) << "the aborted drag drew a note";
	}
	row->set_note_mode (VELMOR::Sustained);
	editor ()->set_mouse_mode (Editing::MouseObject, true);
}

TEST_F (NoteViewEditTest, StepEntryInsertsNotesAtTheirTimesAndGrowsTheRegion)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({}, Beats (2, 0));
	MidiRegionView* v = view_of (r);
	ASSERT_TRUE (v);
	const uint32_t depth = session->undo_depth ();

	/* a C major arpeggio of quarter notes, as a step editor enters it */
	struct Step {
		int pitch;
		int64_t at, length;
	};
	const std::vector<Step> steps { { 60, 0, 1920 }, { 64, 1920, 1920 }, { 67, 3840, 960 }, { 72, 4800, 960 } };
	for (Step const& s : steps) {
		v->step_add_note (2, s.pitch, 90, Beats::ticks (s.at), Beats::ticks (s.length));
		/* the note just entered is the only one selected */
		ASSERT_TRUE (program_fixture::wait_for ([v, &s] { return v->selection ().size () == 1 && (*v->selection ().begin ())->note ()->note () == s.pitch; }, 3000));
		EXPECT_EQ ("step add", session->next_undo ());
	}
	EXPECT_EQ ((ModelValues { Values (0, 1920, 60, 90, 2), Values (1920, 1920, 64, 90, 2), Values (3840, 960, 67, 90, 2), Values (4800, 960, 72, 90, 2) }),
	           values_of (*v->model ()));
	EXPECT_EQ (depth + 4, session->undo_depth ());
	/* the region grew to the end of the last note (it was two beats long) */
	EXPECT_EQ (r->source_beats_to_absolute_time (Beats::ticks (5760)), r->end_position ());

	/* sustain lengthens the note just entered */
	v->step_sustain (Beats (0, 960));
	EXPECT_EQ ((ModelValues { Values (0, 1920, 60, 90, 2), Values (1920, 1920, 64, 90, 2), Values (3840, 960, 67, 90, 2), Values (4800, 1920, 72, 90, 2) }),
	           values_of (*v->model ()));
	EXPECT_EQ ("change note lengths", session->next_undo ());

	editor ()->undo ();
	editor ()->undo ();
	EXPECT_EQ (3u, v->model ()->notes ().size ());
	/* the growth of the region goes with the step that made it */
	EXPECT_EQ (r->source_beats_to_absolute_time (Beats::ticks (4800)), r->end_position ());
	for (int i = 0; i < 3; ++i) {
		editor ()->undo ();
	}
	EXPECT_TRUE (v->model ()->notes ().empty ());
	EXPECT_EQ (r->source_beats_to_absolute_time (Beats (2, 0)), r->end_position ());
}

TEST_F (NoteViewEditTest, StepEntryCursorKeepsItsBeatThroughZoomAndHeight)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({}, Beats (8, 0));
	MidiRegionView* v = view_of (r);
	ASSERT_TRUE (v);
	v->show_step_edit_cursor (Beats (2, 0));
	v->set_step_edit_cursor_width (Beats (1, 0));
	VelmorCanvas::Rectangle const* c = v->step_edit_cursor ();
	ASSERT_TRUE (c);
	auto x_of = [&] (Beats b) { return editor ()->time_to_pixel (r->region_beats_to_absolute_time (b)) - editor ()->time_to_pixel (r->position ()); };

	/* samples per pixel */
	for (samplecnt_t spp : { 240, 960, 120, 480 }) {
		SCOPED_TRACE (spp);
		editor ()->reset_zoom (spp);
		ASSERT_TRUE (program_fixture::wait_for ([&] { return editor ()->get_current_zoom () == spp; }, 3000));
		program_fixture::iterate_for (20);
		EXPECT_DOUBLE_EQ (c->get ().x0, x_of (Beats (2, 0)));
		EXPECT_NEAR (c->get ().x1, x_of (Beats (3, 0)), 1.0);
	}
	/* a taller or lower row: the cursor spans the lane's notes */
	for (int h : { 200, 500, 400 }) {
		SCOPED_TRACE (h);
		row->set_height (h);
		ASSERT_TRUE (program_fixture::wait_for ([&] { return c->get ().y1 == lane->contents_height (); }, 3000)) << c->get ().y1 << " not " << lane->contents_height ();
	}
	v->hide_step_edit_cursor ();
}

TEST_F (NoteViewEditTest, DuplicateSplitAndJoinThroughTheView)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, 1920, 60, 100 } }, Beats (1, 0));
	MidiRegionView* v = view_of (r);
	ASSERT_TRUE (v);
	const uint32_t depth = session->undo_depth ();

	/* duplicated after itself: the region reaches the copy's end, the copy is the selection */
	v->select_all_notes ();
	v->duplicate_selection ();
	EXPECT_EQ ((ModelValues { Values (0, 1920, 60, 100, 0), Values (1920, 1920, 60, 100, 0) }), values_of (*v->model ()));
	EXPECT_EQ (r->source_beats_to_absolute_time (Beats (2, 0)), r->end_position ());
	EXPECT_EQ ("duplicate notes", session->next_undo ());
	ASSERT_TRUE (program_fixture::wait_for ([v] { return v->selection ().size () == 1 && (*v->selection ().begin ())->note ()->time () == Beats (1, 0); }, 3000));

	/* the copy split into more and more pieces, each step re-splitting it */
	v->split_notes_more ();
	v->split_notes_more ();
	EXPECT_EQ ((ModelValues { Values (0, 1920, 60, 100, 0), Values (1920, 640, 60, 100, 0), Values (2560, 640, 60, 100, 0), Values (3200, 640, 60, 100, 0) }),
	           values_of (*v->model ()));
	EXPECT_EQ (3u, v->selection ().size ());
	v->split_notes_less ();
	EXPECT_EQ ((ModelValues { Values (0, 1920, 60, 100, 0), Values (1920, 960, 60, 100, 0), Values (2880, 960, 60, 100, 0) }), values_of (*v->model ()));

	/* joined again into one */
	v->join_notes ();
	EXPECT_EQ ((ModelValues { Values (0, 1920, 60, 100, 0), Values (1920, 1920, 60, 100, 0) }), values_of (*v->model ()));
	EXPECT_EQ (depth + 5, session->undo_depth ());
	for (int i = 0; i < 5; ++i) {
		editor ()->undo ();
	}
	EXPECT_EQ ((ModelValues { Values (0, 1920, 60, 100, 0) }), values_of (*v->model ()));
	EXPECT_EQ (r->source_beats_to_absolute_time (Beats (1, 0)), r->end_position ());
}

TEST_F (NoteViewEditTest, MovingNotesPastTheEndLengthensTheRegionInTheSameStep)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, 960, 60, 100 }, { 960, 960, 62, 100 } }, Beats (2, 0));
	MidiRegionView* v = view_of (r);
	ASSERT_TRUE (v);
	v->select_all_notes ();
	const uint32_t depth = session->undo_depth ();
	v->note_dropped (item_of (v, 60), timecnt_t (Beats (3, 0), timepos_t (Beats ())), 0, false);
	EXPECT_EQ ((ModelValues { Values (5760, 960, 60, 100, 0), Values (6720, 960, 62, 100, 0) }), values_of (*v->model ()));
	EXPECT_EQ (r->source_beats_to_absolute_time (Beats::ticks (7680)), r->end_position ());
	EXPECT_EQ (depth + 1, session->undo_depth ());
	editor ()->undo ();
	EXPECT_EQ (r->source_beats_to_absolute_time (Beats (2, 0)), r->end_position ());
	EXPECT_EQ ((ModelValues { Values (0, 960, 60, 100, 0), Values (960, 960, 62, 100, 0) }), values_of (*v->model ()));
}

TEST_F (NoteViewEditTest, SelectByVelocityAndByPitchUnderThePointer)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, 960, 60, 30 }, { 1920, 960, 64, 90 }, { 3840, 960, 67, 120 } }, Beats (8, 0));
	MidiRegionView* v = view_of (r);
	ASSERT_TRUE (v);
	const timepos_t from = r->position ();
	const timepos_t to = r->source_beats_to_absolute_time (Beats (3, 0));
	struct { int low, high; std::vector<int> selected; } const table[] { { 80, 127, { 64, 67 } }, { 0, 40, { 60 } }, { 91, 119, {} }, { 0, 127, { 60, 64, 67 } } };
	for (auto const& t : table) {
		EXPECT_EQ (!t.selected.empty (), v->select_notes_by_velocity (from, to, t.low, t.high, false));
		EXPECT_EQ (t.selected, selected_pitches (v)) << t.low << ".." << t.high;
	}
	/* a time range leaves out what starts after it */
	v->select_notes_by_velocity (from, r->source_beats_to_absolute_time (Beats (1, 0)), 0, 127, false);
	EXPECT_EQ ((std::vector<int> { 60, 64 }), selected_pitches (v));

	v->clear_note_selection ();
	MidiViewBackground& bg = v->midi_context ();
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_PRESS;
	ev.state = GDK_SHIFT_MASK;
	v->maybe_select_by_position (&ev, 0, bg.note_to_y (64) + bg.note_height () / 2);
	EXPECT_EQ ((std::vector<int> { 64, 67 }), selected_pitches (v));
	ev.state = GDK_CONTROL_MASK;
	v->maybe_select_by_position (&ev, 0, bg.note_to_y (60) + bg.note_height () / 2);
	EXPECT_EQ ((std::vector<int> { 60, 64, 67 }), selected_pitches (v));
	/* any other modifier: nothing */
	v->clear_note_selection ();
	ev.state = 0;
	v->maybe_select_by_position (&ev, 0, bg.note_to_y (60) + bg.note_height () / 2);
	EXPECT_TRUE (v->selection ().empty ());
}

TEST_F (NoteViewEditTest, ShiftMidiMovesEverythingLaterAsOneStep)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, 960, 60, 100 }, { 1920, 960, 64, 100 } }, Beats (8, 0));
	MidiRegionView* v = view_of (r);
	ASSERT_TRUE (v);
	std::shared_ptr<MidiModel> m = v->model ();
	{
		auto lm = m->write_lock ();
		m->add_patch_change_unlocked (std::make_shared<Noktal::PatchChange<Beats>> (Beats (0, 480), 0, 5, 0));
	}
	const double beat_px = editor ()->duration_to_pixels (timecnt_t (Beats (1, 0), timepos_t (Beats ())));
	NoteBase* nb = item_of (v, 60);
	const double x0 = nb->x0 ();

	/* while dragging only the items move */
	v->shift_midi (timepos_t (Beats (1, 0)), false);
	EXPECT_NEAR (x0 + beat_px, nb->x0 (), 1.0);
	EXPECT_EQ ((ModelValues { Values (0, 960, 60, 100, 0), Values (1920, 960, 64, 100, 0) }), values_of (*m));

	const uint32_t depth = session->undo_depth ();
	v->shift_midi (timepos_t (Beats (1, 960)), true);
	EXPECT_EQ ((ModelValues { Values (2880, 960, 60, 100, 0), Values (4800, 960, 64, 100, 0) }), values_of (*m));
	EXPECT_EQ (Beats (1, 1440), (*m->patch_changes ().begin ())->time ());
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ ("Shift MIDI by 1:960", session->next_undo ());
	editor ()->undo ();
	EXPECT_EQ ((ModelValues { Values (0, 960, 60, 100, 0), Values (1920, 960, 64, 100, 0) }), values_of (*m));
	EXPECT_EQ (Beats (0, 480), (*m->patch_changes ().begin ())->time ());
}

/* Quantizing the selected MIDI regions asks the quantize dialog and works
 * on all their notes with what it was given, one undo step; the dialog keeps
 * its settings for the next time; cancelling it, or settings that snap
 * nothing, leave no step. */
TEST_F (NoteViewEditTest, QuantizeRegionAsksTheDialog)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 100, 900, 60, 100 }, { 2000, 960, 64, 100 }, { 3700, 300, 67, 90 } }, Beats (8, 0));
	MidiRegionView* v = view_of (r);
	ASSERT_TRUE (v);
	std::shared_ptr<MidiModel> m = v->model ();
	const ModelValues before = values_of (*m);
	std::vector<RegionView*> views { v };
	editor ()->get_selection ().set (views);
	/* one note selected inside the region: all of them are quantized still */
	v->note_selected (item_of (v, 60), false);
	editor ()->show_editor_list (false);
	struct Case {
		const char* what;
		bool start, end;
		double strength; /* percent */
		ModelValues expected;
	};
	const Case cases[] = {
		/* the starts move, the ends stay where they were */
		{ "starts on the beat", true, false, 100, { Values (0, 1000, 60, 100, 0), Values (1920, 1040, 64, 100, 0), Values (3840, 160, 67, 90, 0) } },
		{ "half way there", true, false, 50, { Values (50, 950, 60, 100, 0), Values (1960, 1000, 64, 100, 0), Values (3770, 230, 67, 90, 0) } },
	};
	for (Case const& c : cases) {
		editor_test::QuantizeAnswer answer (Gtk::RESPONSE_OK, [&c] (QuantizeWidget& w) {
			w.snap_start_button.set_active (c.start);
			w.snap_end_button.set_active (c.end);
			w.start_grid_combo.set_active_text ("1/4 Note");
			w.strength_adjustment.set_value (c.strength);
		});
		const uint32_t depth = session->undo_depth ();
		ASSERT_TRUE (ActionManager::do_action ("Region", "quantize-region"));
		EXPECT_EQ (1, answer.asked) << c.what;
		EXPECT_EQ (c.expected, values_of (*m)) << c.what;
		EXPECT_EQ (depth + 1, session->undo_depth ()) << c.what;
		EXPECT_EQ ("quantize", session->next_undo ()) << c.what;
		session->undo (1);
		EXPECT_EQ (before, values_of (*m)) << c.what;
	}
	ASSERT_TRUE (editor ()->quantize_dialog ());
	QuantizeWidget& kept = editor ()->quantize_dialog ()->widget ();
	EXPECT_DOUBLE_EQ (50, kept.strength_adjustment.get_value ()) << "the dialog keeps what it was given";
	EXPECT_EQ ("1/4 Note", kept.start_grid_combo.get_active_text ());
	EXPECT_FALSE (editor ()->quantize_dialog ()->is_visible ());

	const uint32_t depth = session->undo_depth ();
	{
		/* cancelled: no operation, no step */
		editor_test::QuantizeAnswer answer (Gtk::RESPONSE_CANCEL);
		EXPECT_EQ (nullptr, editor ()->get_quantize_op ());
		editor ()->quantize_region ();
		EXPECT_EQ (2, answer.asked);
		EXPECT_EQ (depth, session->undo_depth ());
		EXPECT_EQ (before, values_of (*m));
	}
	{
		/* nothing to snap: no step */
		editor_test::QuantizeAnswer answer (Gtk::RESPONSE_OK, [] (QuantizeWidget& w) {
			w.snap_start_button.set_active (false);
			w.snap_end_button.set_active (false);
		});
		editor ()->quantize_region ();
		EXPECT_EQ (1, answer.asked);
		EXPECT_EQ (depth, session->undo_depth ());
		EXPECT_EQ (before, values_of (*m));
	}
	kept.snap_start_button.set_active (true);
	kept.strength_adjustment.set_value (100);
	kept.start_grid_combo.set_active_text (QuantizeWidget::grid_strings.front ());
}

/* The quantize dialog, modal, opens over the window the user works in (a
 * clip editor's window, say), not behind it over the editor's. */
TEST_F (NoteViewEditTest, TheQuantizeDialogOpensOverTheWindowInUse)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 100, 900, 60, 100 } }, Beats (4, 0));
	MidiRegionView* v = view_of (r);
	ASSERT_TRUE (v);
	std::vector<RegionView*> views { v };
	editor ()->get_selection ().set (views);
	Gtk::Window in_use;
	in_use.set_title ("in use");
	in_use.set_default_size (300, 200);
	in_use.show ();
	in_use.present ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return (bool) in_use.property_is_active (); }, 3000)) << "the window does not take the focus";
	{
		editor_test::QuantizeAnswer answer (Gtk::RESPONSE_CANCEL);
		editor ()->quantize_region ();
		EXPECT_EQ (1, answer.asked);
		EXPECT_EQ (&in_use, answer.parent) << "the dialog is shown over another window than the one in use";
	}
	in_use.hide ();
}

/* The editor hands chord edits to every selected MIDI region's note view,
 * each acting on its own selected notes. */
TEST_F (NoteViewEditTest, EditorForwardsChordEditsToTheSelectedRegions)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, 960, 60, 100 }, { 0, 960, 64, 100 }, { 0, 960, 67, 100 } }, Beats (4, 0));
	MidiRegionView* v = view_of (r);
	ASSERT_TRUE (v);
	std::shared_ptr<MidiModel> m = v->model ();
	const ModelValues before = values_of (*m);
	std::vector<RegionView*> views { v };
	editor ()->get_selection ().set (views);
	for (int p : { 60, 64, 67 }) {
		v->note_selected (item_of (v, p), true);
	}
	const uint32_t depth = session->undo_depth ();
	editor ()->invert_selected_chord (true);
	EXPECT_EQ ((ModelValues { Values (0, 960, 64, 100, 0), Values (0, 960, 67, 100, 0), Values (0, 960, 72, 100, 0) }), values_of (*m));
	EXPECT_EQ (depth + 1, session->undo_depth ());
	session->undo (1);
	EXPECT_EQ (before, values_of (*m));
	/* with no region selected nothing changes */
	editor ()->get_selection ().clear ();
	editor ()->invert_selected_chord (true);
	EXPECT_EQ (before, values_of (*m));
	EXPECT_EQ (depth, session->undo_depth ());
}

/* A press and release of mouse button 1 near the bottom of a key of the
 * keyboard, where no black key lies over a white one. */
void
click_key (APianoKeyboard& kb, int note)
{
	const Gdk::Rectangle k = kb.key_rect (note);
	ASSERT_GT (k.get_width (), 0) << "key " << note << " not shown";
	for (GdkEventType type : { GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE }) {
		GdkEventButton ev = {};
		ev.type = type;
		ev.window = kb.get_window ()->gobj ();
		ev.send_event = TRUE;
		ev.time = GDK_CURRENT_TIME;
		ev.x = k.get_x () + k.get_width () / 2;
		ev.y = k.get_y () + k.get_height () - 3;
		ev.x_root = ev.x;
		ev.y_root = ev.y;
		ev.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
		ev.button = 1;
		ev.device = gdk_device_get_core_pointer ();
		gtk_widget_event (GTK_WIDGET (kb.gobj ()), (GdkEvent*) &ev);
	}
}

/* The note-select dialog picks a pitch by clicking keys of its keyboard
 * (the last key clicked counts, 60 untouched); the pitch picked selects the
 * region's notes of that pitch. Cancelling selects nothing. */
TEST_F (NoteViewEditTest, NoteSelectDialogPicksThePitchToSelect)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, 960, 60, 100 }, { 960, 960, 64, 100 }, { 1920, 960, 67, 100 },
	                                                     { 2880, 960, 64, 90 }, { 3840, 960, 60, 80 } },
	                                                   Beats (8, 0));
	MidiRegionView* v = view_of (r);
	ASSERT_TRUE (v);
	struct Case {
		const char* what;
		std::vector<int> keys;
		int response;
		int picked;
		std::vector<int> selected;
	};
	const Case cases[] = {
		{ "untouched", {}, Gtk::RESPONSE_OK, 60, { 60, 60 } },
		{ "one key", { 64 }, Gtk::RESPONSE_OK, 64, { 64, 64 } },
		{ "two keys in turn", { 64, 67 }, Gtk::RESPONSE_OK, 67, { 67 } },
		{ "a key nothing plays", { 62 }, Gtk::RESPONSE_OK, 62, {} },
		{ "cancelled", { 67 }, Gtk::RESPONSE_CANCEL, 67, {} },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		v->clear_note_selection ();
		NoteSelectDialog d;
		EXPECT_EQ ("Select Note", d.get_title ());
		EXPECT_FALSE (d.get_modal ());
		EXPECT_TRUE (d.keyboard ().sustain_pressed ());
		bool clicked = false;
		/* once the dialog runs and its keyboard has its size: click, then answer */
		sigc::connection tick = Glib::signal_timeout ().connect ([&d, &c, &clicked] () {
			APianoKeyboard& kb = d.keyboard ();
			if (!d.is_visible () || !kb.get_realized () || kb.key_rect (60).get_width () == 0) {
				return true;
			}
			for (int k : c.keys) {
				click_key (kb, k);
			}
			clicked = true;
			d.response (c.response);
			return false;
		}, 20);
		const int response = d.run ();
		tick.disconnect ();
		d.hide ();
		ASSERT_TRUE (clicked);
		EXPECT_EQ (c.response, response);
		EXPECT_EQ (c.picked, d.note_number ());
		/* monophonic: only the last key stays lit */
		for (int k : c.keys) {
			EXPECT_EQ (k == c.picked, d.keyboard ().note_pressed (k) || d.keyboard ().note_sounding (k)) << "key " << k;
		}
		if (response == Gtk::RESPONSE_OK) {
			v->select_matching_notes (d.note_number (), 0xffff, false, false);
		}
		EXPECT_EQ (c.selected, selected_pitches (v));
	}
}

/* Dragging a velocity bar shows the dragged velocity on every selected note
 * and on no other, and records nothing. */
TEST_F (NoteViewEditTest, VelocityDragShowsOnTheSelectedNotesOnly)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, 960, 60, 32 }, { 960, 960, 64, 64 }, { 1920, 960, 67, 100 } }, Beats (4, 0));
	MidiRegionView* v = view_of (r);
	ASSERT_TRUE (v);
	const bool bars = VelmorCanvas::Note::show_velocity_bars ();
	VelmorCanvas::Note::set_show_velocity_bars (true);
	const ModelValues before = values_of (*v->model ());
	const uint32_t depth = session->undo_depth ();
	v->note_selected (item_of (v, 60), false);
	v->note_selected (item_of (v, 67), true);
	std::map<int, double> shown;
	for (int p : { 60, 64, 67 }) {
		shown[p] = item_of (v, p)->visual_velocity ();
	}
	struct { double fraction, expected; } const table[] { { 0.5, 0.5 }, { 0.125, 0.125 }, { 1.0, 1.0 }, { 1.5, 1.0 }, { -0.25, 0.0 } };
	for (auto const& t : table) {
		v->sync_velocity_drag (t.fraction);
		EXPECT_DOUBLE_EQ (t.expected, item_of (v, 60)->visual_velocity ()) << t.fraction;
		EXPECT_DOUBLE_EQ (t.expected, item_of (v, 67)->visual_velocity ()) << t.fraction;
		EXPECT_DOUBLE_EQ (shown[64], item_of (v, 64)->visual_velocity ()) << "not selected, " << t.fraction;
	}
	EXPECT_NE (shown[60], item_of (v, 60)->visual_velocity ()) << "the drag shows, not the note's own";
	EXPECT_EQ (before, values_of (*v->model ()));
	EXPECT_EQ (depth, session->undo_depth ());
	VelmorCanvas::Note::set_show_velocity_bars (bars);
}

/* The draw chord is chosen by the "Chords" radio actions (the chord box's
 * draw buttons are bound to them): a note drawn then brings the chord's
 * notes in one undo step, and the chord box names the chord the drawn,
 * selected notes form. Clicking the lit draw button turns chord drawing
 * off again. */
TEST_F (NoteViewEditTest, DrawnNotesBringTheChosenChordAndTheBoxNamesIt)
{
	const std::string group = editor ()->editor_name () + "Chords";
	Glib::RefPtr<Gtk::Action> none = ActionManager::get_action (group, "no-draw-chord", false);
	ASSERT_TRUE (none);
	EXPECT_TRUE (Glib::RefPtr<Gtk::RadioAction>::cast_dynamic (none)->get_active ()) << "no chord at first";
	EXPECT_EQ ("", editor ()->current_draw_chord ());
	EXPECT_TRUE (ActionManager::get_action (group, "draw-chord-29", false));
	EXPECT_FALSE (ActionManager::get_action (group, "draw-chord-30", false));
	EXPECT_EQ ("Draw Chord #30", ActionManager::get_action (group, "draw-chord-29", false)->get_label ());
	std::vector<int> out { 1 };
	bool arp = false;
	EXPECT_FALSE (editor ()->get_midi_chord (60, out, arp));
	EXPECT_EQ ((std::vector<int> { 1 }), out) << "untouched without a chord";

	ChordBox& box = editor ()->midi_tools ().chord_box ();
	struct Case {
		int index;
		bool arpeggiate;
		const char* shown;
		ModelValues expected;
	};
	const Case cases[] = {
		{ 0, false, "Cmaj", { Values (1920, 1920, 60, 64, 0), Values (1920, 1920, 64, 64, 0), Values (1920, 1920, 67, 64, 0) } },
		{ 1, false, "Cmin", { Values (1920, 1920, 60, 64, 0), Values (1920, 1920, 63, 64, 0), Values (1920, 1920, 67, 64, 0) } },
		{ 6, false, "Cmaj7",
		  { Values (1920, 1920, 60, 64, 0), Values (1920, 1920, 64, 64, 0), Values (1920, 1920, 67, 64, 0), Values (1920, 1920, 71, 64, 0) } },
		/* arpeggiated: one after the other, a note length apart */
		{ 0, true, "Cmaj", { Values (1920, 1920, 60, 64, 0), Values (3840, 1920, 64, 64, 0), Values (5760, 1920, 67, 64, 0) } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.index);
		std::shared_ptr<VELMOR::MidiRegion> r = add_region ({}, Beats (8, 0));
		MidiRegionView* v = view_of (r);
		ASSERT_TRUE (v);
		ActionManager::get_action (group, ("draw-chord-" + std::to_string (c.index)).c_str (), false)->activate ();
		EXPECT_EQ (EditingContext::_chord_name_list[c.index], editor ()->current_draw_chord ());
		box.arpeggiate_button ().set_active (c.arpeggiate);
		const uint32_t depth = session->undo_depth ();
		const double y = v->midi_context ().note_to_y (60) + v->midi_context ().note_height () / 2;
		v->create_note_at (timepos_t (Beats (1, 0)), y, Beats (1, 0), 0, false, true);
		EXPECT_EQ (c.expected, values_of (*v->model ()));
		EXPECT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ ("add chord", session->next_undo ());
		/* the drawn chord is selected, and the box names it */
		ASSERT_TRUE (program_fixture::wait_for ([v, &c] { return v->selection ().size () == c.expected.size (); }, 3000));
		EXPECT_EQ (c.shown, box.shown_chord ());
		/* one note selected: no chord to show */
		v->note_selected (item_of (v, 60), false);
		EXPECT_EQ ("", box.shown_chord ());
		ASSERT_TRUE (clear_track ());
	}
	box.arpeggiate_button ().set_active (false);

	/* the lit draw button of the chosen chord turns chord drawing off */
	ActionManager::get_action (group, "draw-chord-0", false)->activate ();
	ChordBox::Entry const* lit = nullptr;
	for (ChordBox::Entry const& e : box.entries ()) {
		if (e.index == 0) {
			lit = &e;
		}
	}
	ASSERT_TRUE (lit);
	EXPECT_TRUE (lit->draw->get_active ()) << "lights while its chord is the one drawn";
	GdkEventButton release = {};
	release.type = GDK_BUTTON_RELEASE;
	release.button = 1;
	EXPECT_TRUE (box.radio_velmor_button_hack (&release, lit->draw));
	EXPECT_TRUE (Glib::RefPtr<Gtk::RadioAction>::cast_dynamic (none)->get_active ());
	EXPECT_EQ ("", editor ()->current_draw_chord ());
	EXPECT_FALSE (lit->draw->get_active ());
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({}, Beats (8, 0));
	MidiRegionView* v = view_of (r);
	ASSERT_TRUE (v);
	v->create_note_at (timepos_t (Beats (1, 0)), v->midi_context ().note_to_y (60) + 1, Beats (1, 0), 0, false, true);
	EXPECT_EQ ((ModelValues { Values (1920, 1920, 60, 64, 0) }), values_of (*v->model ()));
	EXPECT_EQ ("add note", session->next_undo ());
	/* an unlit draw button is left to choose its chord */
	EXPECT_FALSE (box.radio_velmor_button_hack (&release, lit->draw));
}

/* Replacing the entry of the chord being drawn draws the new chord from the
 * next note on; replacing another entry leaves the drawn chord alone. */
TEST_F (NoteViewEditTest, ReplacingTheDrawnChordsEntryDrawsTheNewChord)
{
	const std::string group = editor ()->editor_name () + "Chords";
	const std::vector<std::string> saved = EditingContext::_chord_name_list;
	ActionManager::get_action (group, "draw-chord-0", false)->activate ();
	ASSERT_EQ ("maj", editor ()->current_draw_chord ());
	struct Case {
		size_t index;
		const char* name;
		const char* drawn; /* the chord drawn afterwards */
		std::vector<int> notes; /* drawn at C */
	};
	const Case cases[] = {
		{ 0, "min", "min", { 60, 63, 67 } },
		{ 1, "maj7", "min", { 60, 63, 67 } },
		{ 0, "maj7", "maj7", { 60, 64, 67, 71 } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::to_string (c.index) + " to " + c.name);
		EditingContext::change_chord_list (c.index, c.name);
		EXPECT_EQ (c.drawn, editor ()->current_draw_chord ());
		std::shared_ptr<VELMOR::MidiRegion> r = add_region ({}, Beats (8, 0));
		MidiRegionView* v = view_of (r);
		ASSERT_TRUE (v);
		const double y = v->midi_context ().note_to_y (60) + v->midi_context ().note_height () / 2;
		v->create_note_at (timepos_t (Beats (1, 0)), y, Beats (1, 0), 0, false, true);
		std::vector<int> drawn;
		for (Values const& n : values_of (*v->model ())) {
			drawn.push_back (std::get<2> (n));
		}
		std::sort (drawn.begin (), drawn.end ());
		EXPECT_EQ (c.notes, drawn);
		ASSERT_TRUE (clear_track ());
	}
	for (size_t i = 0; i < saved.size (); ++i) {
		EditingContext::change_chord_list (i, saved[i]);
	}
	EXPECT_EQ ("maj", editor ()->current_draw_chord ());
	ActionManager::get_action (group, "no-draw-chord", false)->activate ();
	EXPECT_EQ ("", editor ()->current_draw_chord ());
}

/* Selecting the notes of a chord shows the chord's name; fewer than two
 * notes, or notes that form no chord, show nothing. */
TEST_F (NoteViewEditTest, TheChordBoxNamesTheSelectedNotes)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, 960, 60, 100 }, { 0, 960, 64, 100 }, { 0, 960, 67, 100 }, { 960, 960, 69, 100 },
	                                                     { 1920, 960, 61, 100 }, { 1920, 960, 62, 100 } },
	                                                   Beats (4, 0));
	MidiRegionView* v = view_of (r);
	ASSERT_TRUE (v);
	ChordBox& box = editor ()->midi_tools ().chord_box ();
	struct Case {
		std::vector<int> pitches;
		const char* shown;
	};
	const Case cases[] = {
		{ { 60, 64, 67 }, "Cmaj" },
		{ { 64, 67, 60 }, "Cmaj" },      /* the order of selecting does not count */
		{ { 60, 64, 69 }, "Amin/C" },    /* an inversion names its bass */
		{ { 60 }, "" },
		{ { 60, 61, 62 }, "" },
	};
	for (Case const& c : cases) {
		v->clear_note_selection_and_report ();
		for (size_t i = 0; i < c.pitches.size (); ++i) {
			v->note_selected (item_of (v, c.pitches[i]), i > 0);
		}
		EXPECT_EQ (c.shown, box.shown_chord ()) << c.pitches.size () << " notes from " << c.pitches.front ();
	}
}

/* The chord named over the tables is in the big bold font option, as the
 * font helper makes it of the option's text. */
TEST_F (NoteViewEditTest, TheChordNameIsInTheBigBoldFont)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	auto set_font = [&ui] (std::string const& value) {
		XMLNode canvas ("Canvas");
		XMLNode* opt = canvas.add_child ("Option");
		opt->set_property ("name", std::string ("big bold font"));
		opt->set_property ("value", value);
		ui.set_variables (canvas);
	};
	const std::string was = ui.get_big_bold_font_name ();
	for (std::string const& font : { std::string ("Serif Bold Italic 23"), std::string ("Monospace 7") }) {
		SCOPED_TRACE (font);
		set_font (font);
		ASSERT_EQ (font, ui.get_big_bold_font_name ());
		ChordBox box (*editor ());
		Glib::RefPtr<Gtk::RcStyle> style = box.chord_label ().get_modifier_style ();
		ASSERT_TRUE (style);
		const Pango::FontDescription want = VELMOR_UI_UTILS::sanitized_font (font);
		EXPECT_EQ (want.to_string (), style->get_font ().to_string ());
	}
	set_font (was);
}

/* The chord box's own buttons leave as signals the editor applies to the
 * selected notes of the selected MIDI regions: a chord entry replaces the
 * selected chord, "Move Up" inverts it, "Drop 2 + 4" drops the second and
 * fourth notes an octave. */
TEST_F (NoteViewEditTest, ChordBoxButtonsEditTheSelectedChord)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, 960, 60, 100 }, { 0, 960, 64, 100 }, { 0, 960, 67, 100 }, { 0, 960, 71, 100 } }, Beats (4, 0));
	MidiRegionView* v = view_of (r);
	ASSERT_TRUE (v);
	std::vector<RegionView*> views { v };
	editor ()->get_selection ().set (views);
	ChordBox& box = editor ()->midi_tools ().chord_box ();
	std::vector<std::vector<int>> drops;
	sigc::connection spy = box.DropChord.connect ([&drops] (std::vector<int> const& d) { drops.push_back (d); });
	const ModelValues before = values_of (*v->model ());
	auto select_all = [&] () {
		v->clear_note_selection_and_report ();
		for (int p : { 60, 64, 67, 71 }) {
			v->note_selected (item_of (v, p), true);
		}
	};
	struct Case {
		const char* button;
		std::vector<int> pitches;
	};
	const Case cases[] = {
		{ "Move Up", { 64, 67, 71, 72 } },
		{ "Move Down", { 59, 60, 64, 67 } },
		/* counted from the top: the second and fourth voices drop */
		{ "Drop 2 + 4", { 48, 55, 64, 71 } },
	};
	std::vector<VelmorWidgets::VelmorButton*> const& ops = box.operation_buttons ();
	ASSERT_EQ (5u, ops.size ());
	for (Case const& c : cases) {
		VelmorWidgets::VelmorButton* b = nullptr;
		for (VelmorWidgets::VelmorButton* o : ops) {
			if (o->get_text () == c.button) {
				b = o;
			}
		}
		ASSERT_TRUE (b) << c.button;
		select_all ();
		const uint32_t depth = session->undo_depth ();
		b->signal_clicked ();
		std::vector<int> pitches;
		for (Values const& n : values_of (*v->model ())) {
			pitches.push_back (std::get<2> (n));
		}
		std::sort (pitches.begin (), pitches.end ());
		EXPECT_EQ (c.pitches, pitches) << c.button;
		EXPECT_EQ (depth + 1, session->undo_depth ()) << c.button;
		session->undo (1);
		EXPECT_EQ (before, values_of (*v->model ())) << c.button;
	}
	ASSERT_EQ (1u, drops.size ());
	EXPECT_EQ ((std::vector<int> { 1, 3 }), drops.front ()) << "in this order";
	spy.disconnect ();

	/* the "min" entry replaces the selected chord by a minor triad on its root */
	ChordBox::Entry const* minor = nullptr;
	for (ChordBox::Entry const& e : box.entries ()) {
		if (EditingContext::_chord_name_list[e.index] == "min") {
			minor = &e;
		}
	}
	ASSERT_TRUE (minor);
	select_all ();
	minor->chord->signal_clicked ();
	std::vector<int> pitches;
	for (Values const& n : values_of (*v->model ())) {
		pitches.push_back (std::get<2> (n));
	}
	std::sort (pitches.begin (), pitches.end ());
	EXPECT_EQ ((std::vector<int> { 60, 63, 67 }), pitches);
	EXPECT_EQ ("replace chord", session->next_undo ());
	session->undo (1);
}

/* The chord tables follow the chord name list: each known name is one entry
 * in the table of its size (two to a row, in list order), each bound to the
 * draw action of its own index; a changed name rebuilds every box. */
TEST_F (NoteViewEditTest, ChordTablesFollowTheChordNameList)
{
	ChordBox& box = editor ()->midi_tools ().chord_box ();
	std::vector<std::string> const saved = EditingContext::_chord_name_list;
	auto table_of = [&box] (ChordBox::Entry const& e) -> Gtk::Table* {
		for (Gtk::Table* t : { &box.triads_table (), &box.tetrads_table (), &box.extended_table () }) {
			for (Gtk::Widget* w : t->get_children ()) {
				if (e.chord->get_parent () == w) {
					return t;
				}
			}
		}
		return nullptr;
	};
	/* every listed name the engine knows has an entry; the two "sus2/7" entries have their own actions */
	std::vector<size_t> sus27;
	for (ChordBox::Entry const& e : box.entries ()) {
		if (EditingContext::_chord_name_list[e.index] == "sus2/7") {
			sus27.push_back (e.index);
			EXPECT_EQ (Glib::RefPtr<Gtk::Action> (editor ()->draw_chord_action ((int) e.index)), e.draw->get_related_action ());
		}
	}
	EXPECT_EQ ((std::vector<size_t> { 12, 23 }), sus27);
	for (ChordBox::Entry const& e : box.entries ()) {
		VELMOR::ChordProvider::ChordInfo const* c = VELMOR::ChordProvider::by_short_name (EditingContext::_chord_name_list[e.index]);
		ASSERT_TRUE (c);
		Gtk::Table* expected = c->size () == 3 ? &box.triads_table () : c->size () == 4 ? &box.tetrads_table () : &box.extended_table ();
		EXPECT_EQ (expected, table_of (e)) << EditingContext::_chord_name_list[e.index];
	}

	/* a name out of range changes nothing and says nothing */
	int emitted = 0;
	ZELT::ScopedConnection spy;
	EditingContext::ChordsChanged.connect_same_thread (spy, [&emitted] () { ++emitted; });
	EditingContext::change_chord_list (EditingContext::_chord_name_list.size (), "min");
	EXPECT_EQ (0, emitted);
	EXPECT_EQ (saved, EditingContext::_chord_name_list);

	/* five tetrads only: three rows, filled left to right */
	for (size_t i = 0; i < EditingContext::_chord_name_list.size (); ++i) {
		EditingContext::change_chord_list (i, i < 5 ? "maj7" : "no such chord");
	}
	EXPECT_EQ ((int) EditingContext::_chord_name_list.size (), emitted);
	ASSERT_TRUE (program_fixture::wait_for ([&box] { return box.entries ().size () == 5; }, 3000));
	EXPECT_TRUE (box.triads_table ().get_children ().empty ());
	EXPECT_TRUE (box.extended_table ().get_children ().empty ());
	Gtk::Table& t4 = box.tetrads_table ();
	EXPECT_EQ (3u, t4.property_n_rows ().get_value ());
	const std::pair<int, int> cells[] = { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 }, { 0, 2 } };
	for (size_t i = 0; i < 5; ++i) {
		ChordBox::Entry const& e = box.entries ()[i];
		EXPECT_EQ (i, e.index);
		Gtk::Widget* cell = e.chord->get_parent ();
		ASSERT_TRUE (cell);
		guint left = 0, top = 0;
		gtk_container_child_get (GTK_CONTAINER (t4.gobj ()), cell->gobj (), "left-attach", &left, "top-attach", &top, NULL);
		EXPECT_EQ (cells[i], std::make_pair ((int) left, (int) top)) << i;
	}
	/* the list back as it was */
	for (size_t i = 0; i < saved.size (); ++i) {
		EditingContext::change_chord_list (i, saved[i]);
	}
	ASSERT_TRUE (program_fixture::wait_for ([&box, &sus27] { return box.entries ().size () > 5; }, 3000));
}

/* The quantize panel's defaults and grid lengths, and the editor's use of
 * it: while the side pane shows the MIDI tools, a quantize takes the panel's
 * settings (strength in percent) without asking. */
TEST_F (NoteViewEditTest, QuantizeFromTheMidiToolsPanel)
{
	QuantizeWidget& q = editor ()->midi_tools ().quantize_widget ();
	EXPECT_TRUE (q.snap_start_button.get_active ());
	EXPECT_FALSE (q.snap_end_button.get_active ());
	EXPECT_FLOAT_EQ (100.f, q.strength ());
	EXPECT_FLOAT_EQ (0.f, q.swing ()) << "the spinner shows 100 but Swing is off";
	EXPECT_EQ (Beats (), q.threshold ());
	struct Grid {
		const char* text;
		int64_t ticks;
	};
	const Grid grids[] = { { "1/4 Note", 1920 }, { "1/16 Note", 480 }, { "1/128 Note", 60 }, { "1/3 (8th triplet)", 640 },
		               { "1/7 (8th septuplet)", 274 }, { "1/14 (16th septuplet)", 137 }, { "1/28 (32nd septuplet)", 69 }, { "no such grid", 1920 } };
	for (Grid const& g : grids) {
		EXPECT_EQ (g.ticks, q.grid_size_to_musical_time (g.text).to_ticks ()) << g.text;
	}
	editor ()->set_grid_type (Editing::GridTypeBeatDiv4);
	EXPECT_EQ (480, q.start_grid_size ().to_ticks ()) << "Main Grid is the editor's grid";
	editor ()->set_grid_type (Editing::GridTypeNone);
	EXPECT_EQ (1920, q.start_grid_size ().to_ticks ()) << "a grid of no musical length counts as a beat";
	q.swing_adjustment.set_value (-250);
	q.swing_button.set_active (true);
	EXPECT_FLOAT_EQ (-250.f, q.swing ());
	q.swing_button.set_active (false);
	q.swing_adjustment.set_value (100);
	q.threshold_adjustment.set_value (-1920);
	EXPECT_EQ (-1920, q.threshold ().to_ticks ());
	q.threshold_adjustment.set_value (0);

	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 100, 1000, 60, 100 }, { 1880, 1040, 64, 100 } }, Beats (4, 0));
	MidiRegionView* v = view_of (r);
	ASSERT_TRUE (v);
	std::shared_ptr<MidiModel> m = v->model ();
	const ModelValues before = values_of (*m);
	std::vector<RegionView*> views { v };
	editor ()->get_selection ().set (views);
	q.start_grid_combo.set_active_text ("1/4 Note");
	q.strength_adjustment.set_value (50);

	/* the side pane hidden: the quantize dialog asks, here cancelled */
	editor ()->show_editor_list (false);
	EXPECT_FALSE (editor ()->midi_tools_shown ());
	{
		editor_test::QuantizeAnswer answer (Gtk::RESPONSE_CANCEL);
		EXPECT_EQ (nullptr, editor ()->get_quantize_op ());
		EXPECT_EQ (1, answer.asked);
	}

	/* the side pane shown on another page: it asks too */
	editor ()->show_editor_list (true);
	EXPECT_TRUE (ActionManager::get_toggle_action ("Editor", "show-editor-list")->get_active ());
	Gtk::Notebook& pages = editor ()->editor_list_notebook ();
	const int shown_before = pages.get_current_page ();
	pages.set_current_page (pages.page_num (editor ()->snapshots ().widget ()));
	EXPECT_FALSE (editor ()->midi_tools_shown ());
	{
		editor_test::QuantizeAnswer answer (Gtk::RESPONSE_CANCEL);
		EXPECT_EQ (nullptr, editor ()->get_quantize_op ());
		EXPECT_EQ (1, answer.asked);
	}

	/* on the MIDI tools page: half way to the beat */
	pages.set_current_page (pages.page_num (*editor ()->midi_tools ().get_parent ()->get_parent ()));
	EXPECT_TRUE (editor ()->midi_tools_shown ());
	const uint32_t depth = session->undo_depth ();
	editor_test::QuantizeAnswer no_dialog (Gtk::RESPONSE_CANCEL);
	editor ()->quantize_region ();
	EXPECT_EQ (0, no_dialog.asked) << "the shown panel is used without a dialog";
	/* the starts move, the ends stay */
	EXPECT_EQ ((ModelValues { Values (50, 1050, 60, 100, 0), Values (1900, 1020, 64, 100, 0) }), values_of (*m));
	EXPECT_EQ (depth + 1, session->undo_depth ());
	session->undo (1);
	EXPECT_EQ (before, values_of (*m));
	pages.set_current_page (shown_before);
	editor ()->show_editor_list (false);
	q.strength_adjustment.set_value (100);
	q.start_grid_combo.set_active_text (QuantizeWidget::grid_strings.front ());
}

/* The MIDI tools show the first selected MIDI region's properties until it
 * goes or a selection without one comes; a second MIDI region selected
 * meanwhile is not shown. */
TEST_F (NoteViewEditTest, MidiToolsShowTheFirstSelectedMidiRegion)
{
	std::shared_ptr<VELMOR::MidiRegion> a = add_region ({ { 0, 960, 60, 100 } }, Beats (4, 0));
	MidiRegionView* va = view_of (a);
	ASSERT_TRUE (va);
	MidiToolsPanel& mi = editor ()->midi_tools ();
	mi.set_region (session, std::shared_ptr<VELMOR::MidiRegion> ());
	EXPECT_FALSE (mi.region_editor ());
	std::vector<RegionView*> views { va };
	editor ()->get_selection ().set (views);
	ASSERT_TRUE (mi.region_editor ());
	EXPECT_EQ (a, mi.region_editor ()->region ());
	/* another MIDI region handed in while one is shown: the first stays */
	std::shared_ptr<VELMOR::MidiRegion> b = std::dynamic_pointer_cast<VELMOR::MidiRegion> (VELMOR::RegionFactory::create (a, true));
	ASSERT_TRUE (b);
	mi.set_region (session, b);
	EXPECT_EQ (a, mi.region_editor ()->region ());
	/* an empty region empties the section; the next one is shown */
	mi.set_region (session, std::shared_ptr<VELMOR::MidiRegion> ());
	EXPECT_FALSE (mi.region_editor ());
	mi.set_region (session, b);
	ASSERT_TRUE (mi.region_editor ());
	EXPECT_EQ (b, mi.region_editor ()->region ());
	/* the shown region going away empties it */
	b->drop_references ();
	ASSERT_TRUE (program_fixture::wait_for ([&mi] { return mi.region_editor () == nullptr; }, 3000));
	/* the panel is as wide as its widest section, closed or open */
	const int closed = mi.size_request ().width;
	EXPECT_GE (closed, editor ()->midi_tools ().chord_box ().size_request ().width);
	mi.chord_expander ().set_expanded (true);
	EXPECT_EQ (closed, mi.size_request ().width);
	mi.chord_expander ().set_expanded (false);
}

/* A selected MIDI region makes the MIDI region commands usable and the
 * audio-only ones not. */
TEST_F (NoteViewEditTest, MidiRegionCommandsNeedAMidiRegion)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, 960, 60, 100 } }, Beats (4, 0));
	MidiRegionView* v = view_of (r);
	ASSERT_TRUE (v);
	auto sensitive = [] (const char* name) { return ActionManager::get_action ("Region", name)->is_sensitive (); };
	editor ()->get_selection ().clear ();
	EXPECT_FALSE (sensitive ("quantize-region"));
	std::vector<RegionView*> views { v };
	editor ()->get_selection ().set (views);
	EXPECT_TRUE (sensitive ("quantize-region"));
	EXPECT_FALSE (sensitive ("show-rhythm-ferret"));
	EXPECT_FALSE (sensitive ("strip-region-silence"));
	EXPECT_FALSE (sensitive ("pitch-shift-region"));
	editor ()->get_selection ().clear ();
}

/* The chord dialog lists the chords of one size by canonical name in
 * natural order; picking one shows its intervals read-only, "Add a new
 * chord" takes a new one from the interval buttons and the names. */
TEST_F (NoteViewEditTest, ChordDialogShowsAndTakesChords)
{
	ChordBox& box = editor ()->midi_tools ().chord_box ();
	ChordDialog d (*editor (), box, 3);
	Gtk::ListViewText& list = d.chord_list ();
	size_t triads = 0;
	for (VELMOR::ChordProvider::ChordInfo const& c : VELMOR::ChordProvider::chord_info) {
		triads += c.size () == 3;
	}
	ASSERT_EQ (triads, list.size ());
	int major_row = -1;
	for (guint i = 0; i < list.size (); ++i) {
		const std::string name = list.get_text (i, 0);
		if (i > 0) {
			EXPECT_LE (natural_compare (list.get_text (i - 1, 0).c_str (), name.c_str ()), 0) << name;
		}
		if (major_row < 0 && name == box.canonical_name ({ 0, 4, 7 })) {
			major_row = (int) i;
		}
	}
	ASSERT_GE (major_row, 0);
	EXPECT_FALSE (d.editor ().get_visible ()) << "the list first";

	/* a listed chord: its intervals lit, read-only, its names shown */
	list.get_selection ()->select (list.get_model ()->children ()[major_row]);
	ChordEditor& e = d.editor ();
	EXPECT_TRUE (e.get_visible ());
	EXPECT_TRUE (d.is_protected ());
	std::vector<std::string> lit;
	for (VelmorWidgets::VelmorButton* b : e.interval_buttons ()) {
		if (b->get_active ()) {
			lit.push_back (b->get_text ());
		}
		EXPECT_FALSE (b->is_sensitive ());
	}
	EXPECT_EQ ((std::vector<std::string> { "4", "7" }), lit);
	EXPECT_EQ (22u, e.interval_buttons ().size ());
	EXPECT_FALSE (e.canonical_entry ().get_editable ());
	EXPECT_TRUE (e.short_entry ().get_editable ());
	EXPECT_EQ (box.short_name ({ 0, 4, 7 }), e.short_entry ().get_text ());
	EXPECT_EQ ((std::vector<int> { 0, 4, 7 }), d.get_chord ().intervals);

	/* a new chord from the buttons and the names */
	d.add_chord ();
	EXPECT_FALSE (d.is_protected ());
	EXPECT_FALSE (d.list_scroller ().get_visible ());
	EXPECT_FALSE (d.new_chord_button ().get_visible ());
	for (VelmorWidgets::VelmorButton* b : e.interval_buttons ()) {
		const std::string t = b->get_text ();
		b->set_active (t == "3" || t == "7" || t == "13");
	}
	e.canonical_entry ().set_text ("Minor add flat nine");
	e.short_entry ().set_text ("minaddb9");
	e.other_entry ().set_text ("a,b,c");
	const VELMOR::ChordProvider::ChordInfo c = d.get_chord ();
	EXPECT_EQ ((std::vector<int> { 0, 3, 7, 13 }), c.intervals);
	EXPECT_EQ ("Minor add flat nine", c.canonical_name);
	EXPECT_EQ ("minaddb9", c.short_name);
	EXPECT_EQ ((std::vector<std::string> { "a", "b", "c" }), c.other_names);
	EXPECT_EQ (VELMOR::ChordProvider::hash_intervals ({ 0, 3, 7, 13 }), c.hash);
}

/* The snapshot page lists the session's saved states with the current one
 * marked and selected; removing and renaming are offered only for another
 * snapshot than the current one or the one named like the session, ask
 * first and change the list; "No" and an empty name change nothing; a
 * double click on the current snapshot asks nothing. */
TEST_F (NoteViewEditTest, SnapshotPageListsRemovesAndRenames)
{
	EditorSnapshots& snaps = editor ()->snapshots ();
	ASSERT_EQ (0, session->save_state (""));
	ASSERT_EQ (0, session->save_state ("take two"));
	ASSERT_EQ (0, session->save_state ("take three"));
	snaps.redisplay ();
	auto rows = [&snaps] () {
		std::vector<std::pair<std::string, std::string>> v;
		for (Gtk::TreeModel::Row const& r : snaps.model ()->children ()) {
			const std::string mark = r[snaps.columns ().current];
			const std::string name = r[snaps.columns ().snapshot_name];
			v.emplace_back (mark, name);
		}
		return v;
	};
	const std::string current = session->snap_name ();
	std::vector<std::pair<std::string, std::string>> expected { { "", "take three" }, { "", "take two" }, { "\u25B6", current } };
	std::sort (expected.begin (), expected.end (), [] (auto const& x, auto const& y) { return x.second < y.second; });
	EXPECT_EQ (expected, rows ());
	for (Gtk::TreeModel::Row const& r : snaps.model ()->children ()) {
		const std::string name = r[snaps.columns ().snapshot_name];
		const std::string when = r[snaps.columns ().modified];
		EXPECT_EQ (16u, when.size ()) << name << ": " << when;
		EXPECT_EQ (name == current, snaps.view ().get_selection ()->is_selected (r)) << name;
	}

	/* what the context menu offers for each */
	auto offered = [&snaps] (std::string const& name) {
		snaps.popup_context_menu (3, GDK_CURRENT_TIME, name);
		std::vector<bool> v;
		for (Gtk::Widget* w : snaps.context_menu ().get_children ()) {
			v.push_back (w->is_sensitive ());
		}
		snaps.context_menu ().popdown ();
		return v;
	};
	EXPECT_EQ ((std::vector<bool> { false, false }), offered (current));
	EXPECT_EQ ((std::vector<bool> { true, true }), offered ("take two"));

	/* the next dialog of the program answered */
	auto answer = [] (std::function<void (Gtk::Dialog&)> how) {
		auto done = std::make_shared<bool> (false);
		Glib::signal_timeout ().connect (
		        [how, done] () {
			        for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				        Gtk::Dialog* d = dynamic_cast<Gtk::Dialog*> (w);
				        if (d && d->get_modal () && d->is_visible ()) {
					        how (*d);
					        *done = true;
					        return false;
				        }
			        }
			        return true;
		        },
		        50);
		return done;
	};
	auto state_exists = [] (std::string const& n) {
		return Glib::file_test (Glib::build_filename (session->path (), n + VELMOR::statefile_suffix), Glib::FILE_TEST_EXISTS);
	};
	auto said = answer ([] (Gtk::Dialog& d) { d.response (0); });
	snaps.remove ("take two");
	EXPECT_TRUE (*said);
	EXPECT_TRUE (state_exists ("take two")) << "no, do nothing";
	said = answer ([] (Gtk::Dialog& d) { d.response (1); });
	snaps.remove ("take two");
	EXPECT_TRUE (*said);
	EXPECT_FALSE (state_exists ("take two"));
	EXPECT_EQ (2u, rows ().size ());

	said = answer ([] (Gtk::Dialog& d) {
		VelmorWidgets::Prompter& p = dynamic_cast<VelmorWidgets::Prompter&> (d);
		EXPECT_EQ ("take three", p.entry ().get_text ());
		p.entry ().set_text ("   ");
		d.response (Gtk::RESPONSE_ACCEPT);
	});
	snaps.rename ("take three");
	EXPECT_TRUE (*said);
	EXPECT_TRUE (state_exists ("take three")) << "an empty name renames nothing";
	said = answer ([] (Gtk::Dialog& d) {
		dynamic_cast<VelmorWidgets::Prompter&> (d).entry ().set_text ("the keeper");
		d.response (Gtk::RESPONSE_ACCEPT);
	});
	snaps.rename ("take three");
	EXPECT_TRUE (*said);
	EXPECT_FALSE (state_exists ("take three"));
	EXPECT_TRUE (state_exists ("the keeper"));
	expected = { { "", "the keeper" }, { "\u25B6", current } };
	std::sort (expected.begin (), expected.end (), [] (auto const& x, auto const& y) { return x.second < y.second; });
	EXPECT_EQ (expected, rows ());

	/* a double click on the current snapshot asks nothing and loads nothing */
	Gtk::TreeModel::Path path;
	for (Gtk::TreeModel::iterator i = snaps.model ()->children ().begin (); i != snaps.model ()->children ().end (); ++i) {
		const std::string n = (*i)[snaps.columns ().snapshot_name];
		if (n == current) {
			path = snaps.model ()->get_path (i);
		}
	}
	ASSERT_FALSE (path.empty ());
	/* the page shown, as a user would see it */
	editor ()->show_editor_list (true);
	Gtk::Notebook& nb = editor ()->editor_list_notebook ();
	const int midi_page = nb.get_current_page ();
	nb.set_current_page (nb.page_num (snaps.widget ()));
	ASSERT_TRUE (program_fixture::wait_for ([&snaps] { return (bool) snaps.view ().get_bin_window (); }, 5000)) << "the page is shown";
	Gdk::Rectangle cell;
	snaps.view ().get_cell_area (path, *snaps.view ().get_column (1), cell);
	GdkEventButton dbl = {};
	dbl.type = GDK_2BUTTON_PRESS;
	dbl.button = 1;
	dbl.x = cell.get_x () + 2;
	dbl.y = cell.get_y () + cell.get_height () / 2;
	said = answer ([] (Gtk::Dialog& d) { d.response (Gtk::RESPONSE_CANCEL); });
	EXPECT_FALSE (snaps.button_press (&dbl));
	program_fixture::iterate_for (150);
	EXPECT_FALSE (*said);
	EXPECT_EQ (session, editor ()->session ());
	/* on another one it asks; cancelled, it stays */
	path.next ();
	if (path.back () >= (int) snaps.model ()->children ().size ()) {
		path.prev ();
		path.prev ();
	}
	snaps.view ().get_cell_area (path, *snaps.view ().get_column (1), cell);
	dbl.y = cell.get_y () + cell.get_height () / 2;
	EXPECT_FALSE (snaps.button_press (&dbl));
	EXPECT_TRUE (*said);
	EXPECT_EQ (session, editor ()->session ());
	session->remove_state ("the keeper");
	nb.set_current_page (midi_page);
	editor ()->show_editor_list (false);
}

/* Last, as it opens the session again: the side pane (shown, its page, its
 * selectors, its width) and the chord drawn with each note are saved with
 * the editor's state and come back with the session; another choice made
 * meanwhile does not win. */
TEST_F (NoteViewEditTest, ZSidePaneAndChordComeBackWithTheSession)
{
	const std::string group = editor ()->editor_name () + "Chords";
	VelmorWidgets::Tabbable* page = app->tabbable_by_name ("editor");
	ASSERT_TRUE (page);
	editor ()->show_editor_list (true);
	ASSERT_TRUE (program_fixture::wait_for ([page] { return page->att_right_visible () && page->right_pane_position () > 0; }, 5000));
	/* the editor's strip on the page's left side, as a session has it */
	ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->editor_mixer_strip () && editor ()->editor_mixer_strip ()->get_mapped (); }, 5000));
	/* the side pane a good deal wider than it came, as far as the page
	 * lets it beside the editor's strip: the divider half way there, where
	 * it could go either way */
	const int first = page->right_pane_position ();
	page->set_right_pane_position (first - 120);
	program_fixture::iterate_for (300);
	const int pos = (first + page->right_pane_position ()) / 2;
	ASSERT_LT (pos, first - 20) << "the divider moves";
	page->set_right_pane_position (pos);
	ASSERT_TRUE (program_fixture::wait_for ([page, pos] { return page->right_pane_position () == pos; }, 5000));
	ActionManager::get_action (group, "draw-chord-6", false)->activate ();
	ASSERT_EQ ("maj7", editor ()->current_draw_chord ());
	/* from the MIDI tools page, the snapshot page shown */
	Gtk::Notebook& nb = editor ()->editor_list_notebook ();
	nb.set_current_page (nb.page_num (*editor ()->midi_tools ().get_parent ()->get_parent ()));
	ASSERT_TRUE (editor ()->midi_tools_shown ());
	const int snaps = nb.page_num (editor ()->snapshots ().widget ());
	ASSERT_GE (snaps, 0);
	nb.set_current_page (snaps);
	EXPECT_FALSE (editor ()->midi_tools_shown ());

	app->save_state ("", false);
	XMLNode* saved = app->editor_settings ();
	ASSERT_TRUE (saved);
	std::string v;
	EXPECT_TRUE (saved->get_property ("draw-chord", v) && v == "6") << v;
	EXPECT_TRUE (saved->get_property ("show-editor-list", v) && v == "1") << v;
	EXPECT_TRUE (saved->get_property ("editor-list-page", v) && v == std::to_string (snaps)) << v;
	EXPECT_TRUE (saved->get_property ("editor-list-btn1", v));
	EXPECT_EQ (1u, saved->children ("Window").size ()) << "one node for the editor page";

	const std::string path = session->path ();
	const std::string name = session->name ();
	track.reset ();
	app->unload_session (false, true);
	program_fixture::iterate_for (200);
	/* other choices meanwhile: the saved ones must win */
	ActionManager::get_action (group, "no-draw-chord", false)->activate ();
	editor ()->show_editor_list (false);
	nb.set_current_page (nb.page_num (*editor ()->midi_tools ().get_parent ()->get_parent ()));
	page->set_right_pane_position (pos + 80);
	session = new VELMOR::Session (*VELMOR::AudioEngine::instance (), path, name);
	app->set_session (session);
	ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->session () == session; }, 10000));
	program_fixture::iterate_for (200);

	EXPECT_EQ ("maj7", editor ()->current_draw_chord ());
	EXPECT_TRUE (Glib::RefPtr<Gtk::RadioAction>::cast_dynamic (ActionManager::get_action (group, "draw-chord-6", false))->get_active ());
	EXPECT_TRUE (editor ()->editor_list_shown ());
	EXPECT_TRUE (page->att_right_visible ());
	EXPECT_EQ (snaps, nb.get_current_page ()) << "the snapshot page again";
	EXPECT_FALSE (editor ()->midi_tools_shown ());
	EXPECT_TRUE (program_fixture::wait_for ([page, pos] { return page->right_pane_position () == pos; }, 5000)) << page->right_pane_position () << " for " << pos;

	/* a damaged state leaves the pane and the chord as they are */
	XMLNode bad ("Editor");
	bad.set_property ("draw-chord", "many");
	bad.set_property ("editor-list-page", "99");
	bad.set_property ("editor-list-btn1", "-3");
	bad.set_property ("show-editor-list", "1");
	editor ()->set_state (bad, 0);
	EXPECT_EQ ("maj7", editor ()->current_draw_chord ());
	EXPECT_EQ (snaps, nb.get_current_page ());
	ActionManager::get_action (group, "no-draw-chord", false)->activate ();
	editor ()->show_editor_list (false);
}

/* The stretch tool, pressed near the end of a note long enough to trim,
 * resizes that note as the note tools would; the region keeps its length. */
TEST_F (NoteViewEditTest, TheStretchToolOnANoteResizesTheNote)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ { 0, 1920, 60, 100 } }, Beats (8, 0));
	MidiRegionView* v = view_of (r);
	ASSERT_TRUE (v);
	editor ()->set_snap_mode (Editing::SnapOff);
	editor ()->set_mouse_mode (Editing::MouseTimeFX, true);
	program_fixture::iterate_for (20);
	const double beat_px = editor ()->duration_to_pixels (timecnt_t (Beats (1, 0), timepos_t (Beats ())));
	const samplecnt_t region_len = r->length_samples ();
	const uint32_t depth = session->undo_depth ();
	NoteBase* nb = item_of (v, 60);
	ASSERT_TRUE (nb && nb->big_enough_to_trim ());
	const VelmorCanvas::Duple from = window_point_of (nb, 0.9);
	drag_on_canvas (from, VelmorCanvas::Duple (from.x + beat_px, from.y));
	ModelValues now = values_of (*v->model ());
	ASSERT_EQ (1u, now.size ());
	const int64_t px_ticks = (int64_t) (1920 / beat_px) + 1;
	EXPECT_EQ (0, std::get<0> (now[0]));
	EXPECT_NEAR (1920 + 1920, std::get<1> (now[0]), px_ticks);
	EXPECT_EQ (region_len, r->length_samples ());
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ ("resize notes", session->next_undo ());
	editor ()->undo ();
	EXPECT_EQ ((ModelValues { Values (0, 1920, 60, 100, 0) }), values_of (*v->model ()));
	editor ()->set_mouse_mode (Editing::MouseObject, true);
}

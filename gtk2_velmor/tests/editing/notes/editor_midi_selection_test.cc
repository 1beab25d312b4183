/* The selection commands in note editing, on a session with one MIDI
 * track: select all picks the notes of the selected MIDI regions, spans
 * before and after the playhead pick notes, entering note editing
 * turns the regions that hold selected notes into the region selection,
 * and the delete click removes a note. */

#include <memory>
#include <vector>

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

#include "canvas/item.h"

#include "app/ui/velmor_ui.h"
#include "editing/editor/editor.h"
#include "editing/editor/editor_cursor.h"
#include "editing/midi/midi_region_view.h"
#include "editing/midi/midi_stream_view.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/notes/midi_cut_buffer.h"
#include "editing/notes/note_base.h"
#include "editing/context/selection.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"
#include "../midi_test_util.h"

using namespace Editing;
using namespace Temporal;
using VELMOR::MidiModel;

namespace {

std::shared_ptr<VELMOR::MidiTrack> track;

class EditorMidiSelectionTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (midi_test::start_with_keys_track ("praxel-midisel", "praxel-midisel-test", tmpdir, app, session, track));
	}
	static void TearDownTestSuite ()
	{
		track.reset ();
		program_fixture::stop_and_remove_home (tmpdir);
	}

	MidiTimeAxisView* row = nullptr;
	std::shared_ptr<VELMOR::MidiRegion> first, second;

	/* two regions of four beats, each with a note on every beat */
	void SetUp () override
	{
		row = midi_test::midi_row_of ("Keys");
		ASSERT_TRUE (row && row->midi_view ());
		editor ()->set_mouse_mode (MouseObject, true);
		editor ()->get_selection ().clear ();
		track->playlist ()->clear ();
		ASSERT_TRUE (program_fixture::wait_for ([this] { return row->midi_view ()->region_views ().empty (); }, 5000));
		const samplecnt_t sr = session->sample_rate ();
		first = add_region (0);
		second = add_region (4 * sr);
	}

	std::shared_ptr<VELMOR::MidiRegion> add_region (samplepos_t at)
	{
		std::vector<midi_test::NoteSpec> notes;
		for (int b = 0; b < 4; ++b) {
			notes.push_back ({ 0, Beats (b, 0), Beats (0, 960), 60 + b, 100 });
		}
		std::shared_ptr<VELMOR::MidiRegion> r = midi_test::add_notes_region (*session, *track, notes, at, Beats (4, 0), Beats (), "keys");
		EXPECT_TRUE (program_fixture::wait_for ([this, r] { return view_of (r) != nullptr; }, 5000));
		/* the view draws its notes */
		program_fixture::iterate_for (50);
		return r;
	}

	MidiRegionView* view_of (std::shared_ptr<VELMOR::Region> const& r) const
	{
		for (RegionView* rv : row->midi_view ()->region_views ()) {
			if (rv->region () == r) {
				return dynamic_cast<MidiRegionView*> (rv);
			}
		}
		return nullptr;
	}

	size_t selected_notes (std::shared_ptr<VELMOR::MidiRegion> const& r) const
	{
		MidiRegionView* v = view_of (r);
		return v ? v->selected_notes ().size () : 0;
	}
};

} // namespace

TEST_F (EditorMidiSelectionTest, SelectAllInNoteEditingPicksTheNotes)
{
	Editor* ed = editor ();
	/* note editing, then the first region selected (entering note editing
	 * drops a region selection) */
	ed->set_mouse_mode (MouseContent, true);
	ASSERT_TRUE (ed->internal_editing ());
	ed->get_selection ().set (view_of (first), true);
	ASSERT_TRUE (ed->select_all_internal_edit (VELMOR::SelectionSet));
	EXPECT_EQ (4u, selected_notes (first));
	EXPECT_EQ (0u, selected_notes (second));
	view_of (first)->clear_note_selection ();

	/* select all objects does the same, with no selection step */
	ed->get_selection ().set (view_of (first), true);
	const size_t steps = ed->selection_history_size ();
	ed->select_all_objects (VELMOR::SelectionSet);
	EXPECT_EQ (4u, selected_notes (first));
	EXPECT_EQ (0u, selected_notes (second));
	EXPECT_EQ (steps, ed->selection_history_size ());
	view_of (first)->clear_note_selection ();

	/* after the playhead at beat 2: the notes from there on, in the selected region only */
	const samplepos_t two = timepos_t (Beats (2, 0)).samples ();
	session->request_locate (two, false, VELMOR::MustStop, VELMOR::TRS_UI);
	ASSERT_TRUE (program_fixture::wait_for ([ed, two] { return ed->playhead_cursor ()->current_sample () == two; }, 5000));
	ed->get_selection ().set (view_of (first), true);
	ed->select_all_selectables_using_cursor (ed->playhead_cursor (), true);
	EXPECT_EQ (2u, selected_notes (first));
	EXPECT_EQ (0u, selected_notes (second));
	EXPECT_EQ (steps, ed->selection_history_size ());
	ed->set_mouse_mode (MouseObject, true);
}

TEST_F (EditorMidiSelectionTest, EnteringNoteEditingSelectsTheRegionsHoldingSelectedNotes)
{
	Editor* ed = editor ();
	/* no region holds selected notes: the region selection stays */
	ed->get_selection ().set (view_of (first), true);
	ed->catch_up_on_midi_selection ();
	ASSERT_EQ (1u, ed->get_selection ().regions.size ());
	EXPECT_EQ (view_of (first), ed->get_selection ().regions.front ());

	/* the second region's notes are selected: entering note editing selects it */
	view_of (second)->select_all_notes ();
	ASSERT_EQ (4u, selected_notes (second));
	ed->set_mouse_mode (MouseContent, true);
	ASSERT_TRUE (program_fixture::wait_for ([ed, this] { return ed->get_selection ().regions.size () == 1 && ed->get_selection ().regions.front () == view_of (second); }, 5000));
	ed->set_mouse_mode (MouseObject, true);
}

namespace {

/* the pitches of a region's notes, in time order */
std::vector<int>
pitches_of (std::shared_ptr<VELMOR::MidiRegion> const& r)
{
	std::vector<int> v;
	for (auto const& n : r->model ()->notes ()) {
		v.push_back (n->note ());
	}
	return v;
}

} // namespace

/* The delete click (shift and the third button) on a note in note editing
 * takes that note alone away; in the grab tool the same click is the
 * region's and takes the region. Either is one undo step. */
TEST_F (EditorMidiSelectionTest, DeleteClickRemovesTheNoteUnderIt)
{
	Editor* ed = editor ();
	guint32 clock = 5000;
	struct Case {
		MouseMode mode;
		std::vector<int> left;
		uint32_t regions;
	};
	const Case cases[] = {
		{ MouseContent, { 60, 62, 63 }, 2 },
		{ MouseObject, { 60, 61, 62, 63 }, 1 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.mode);
		ed->set_mouse_mode (c.mode, true);
		MidiRegionView* v = view_of (first);
		ASSERT_TRUE (v);
		ASSERT_TRUE (program_fixture::wait_for ([v] { return v->n_events () == 4; }, 5000));
		NoteBase* nb = nullptr;
		for (auto const& e : v->events ()) {
			if (e.first->note () == 61) {
				nb = e.second;
			}
		}
		ASSERT_TRUE (nb && nb->item ());
		const VelmorCanvas::Duple w = nb->item ()->parent ()->item_to_window (
		        VelmorCanvas::Duple ((nb->x0 () + nb->x1 ()) / 2, (nb->y0 () + nb->y1 ()) / 2));
		const uint32_t depth = session->undo_depth ();
		editor_test::canvas_pointer (GDK_MOTION_NOTIFY, w, 0, clock);
		editor_test::canvas_button (GDK_BUTTON_PRESS, w, 3, GDK_SHIFT_MASK, clock, 500);
		editor_test::canvas_button (GDK_BUTTON_RELEASE, w, 3, GDK_SHIFT_MASK | GDK_BUTTON3_MASK, clock, 10);
		program_fixture::iterate_for (50);
		EXPECT_EQ (c.left, pitches_of (first));
		EXPECT_EQ (c.regions, track->playlist ()->n_regions ());
		ASSERT_EQ (depth + 1, session->undo_depth ());
		session->undo (1);
		EXPECT_EQ ((std::vector<int> { 60, 61, 62, 63 }), pitches_of (first));
		EXPECT_EQ (2u, track->playlist ()->n_regions ());
	}
	ed->set_mouse_mode (MouseObject, true);
}

namespace {

/* a clipboard buffer that tells when it is deleted */
struct CountedBuffer : public MidiCutBuffer {
	explicit CountedBuffer (int& g)
		: gone (g)
	{
	}
	~CountedBuffer () override { ++gone; }
	int& gone;
};

} // namespace

/* The note buffers of a selection: the selection owns those it holds and
 * deletes those it lets go by toggling, removing one or clearing, but hands
 * back those removed as a list; a list given to set that holds buffers
 * already there keeps them alive. Lists take the object prelude (time
 * ranges go); a single buffer does not. Only internal editing counts the
 * buffers as a selection. */
TEST_F (EditorMidiSelectionTest, NoteBufferListsAreOwnedTakenAndHandedBack)
{
	Selection& sel = editor ()->get_selection ();
	int gone = 0;
	int told = 0;
	sigc::connection c = sel.MidiNotesChanged.connect ([&told] { ++told; });
	auto held = [&sel] () { return std::vector<MidiCutBuffer*> (sel.midi_notes.begin (), sel.midi_notes.end ()); };

	MidiCutBuffer* a = new CountedBuffer (gone);
	sel.add (a);
	sel.add (a);
	EXPECT_EQ (std::vector<MidiCutBuffer*> { a }, held ()) << "held once";
	EXPECT_EQ (1, told);
	EXPECT_TRUE (sel.empty (false)) << "note buffers alone are no selection outside note editing";
	EXPECT_FALSE (sel.empty (true));

	/* one buffer toggled twice: in, then out and deleted */
	MidiCutBuffer* b = new CountedBuffer (gone);
	sel.toggle (b);
	EXPECT_EQ ((std::vector<MidiCutBuffer*> { a, b }), held ());
	sel.toggle (b);
	EXPECT_EQ (1, gone);
	EXPECT_EQ (std::vector<MidiCutBuffer*> { a }, held ());
	EXPECT_EQ (3, told);

	/* a time range drops the buffers (deleted); then a single buffer
	 * leaves the ranges, a list drops them */
	sel.set (timepos_t (0), timepos_t (48000));
	ASSERT_FALSE (sel.time.empty ());
	EXPECT_EQ (2, gone);
	EXPECT_TRUE (held ().empty ());
	MidiCutBuffer* d = new CountedBuffer (gone);
	sel.add (d);
	EXPECT_FALSE (sel.time.empty ()) << "one buffer leaves the ranges";
	MidiCutBuffer* e = new CountedBuffer (gone);
	MidiCutBuffer* f = new CountedBuffer (gone);
	told = 0;
	sel.add (MidiNoteSelection { e, f });
	EXPECT_TRUE (sel.time.empty ());
	EXPECT_EQ ((std::vector<MidiCutBuffer*> { d, e, f }), held ());
	EXPECT_EQ (1, told);

	/* removed as a list: handed back alive, one signal */
	told = 0;
	sel.remove (MidiNoteSelection { e, f, b /* not held */ });
	EXPECT_EQ (std::vector<MidiCutBuffer*> { d }, held ());
	EXPECT_EQ (2, gone) << "the caller has them back";
	EXPECT_EQ (1, told);
	sel.remove (MidiNoteSelection { e });
	EXPECT_EQ (1, told) << "nothing held: nothing said";

	/* removed alone: deleted */
	sel.add (f);
	sel.remove (f);
	EXPECT_EQ (3, gone);
	EXPECT_EQ (std::vector<MidiCutBuffer*> { d }, held ());

	/* set: what is held and not in the list goes; what is in it stays alive */
	MidiCutBuffer* h = new CountedBuffer (gone);
	sel.add (h);
	sel.set (MidiNoteSelection { d, e });
	EXPECT_EQ (4, gone) << "only the buffer left out is deleted";
	EXPECT_EQ ((std::vector<MidiCutBuffer*> { d, e }), held ());

	/* a list toggled: one signal per buffer, the held one deleted */
	MidiCutBuffer* g = new CountedBuffer (gone);
	told = 0;
	sel.toggle (MidiNoteSelection { d, g });
	EXPECT_EQ (5, gone);
	EXPECT_EQ ((std::vector<MidiCutBuffer*> { e, g }), held ());
	EXPECT_EQ (2, told);

	sel.clear ();
	EXPECT_EQ (7, gone) << "a clear deletes every buffer held";
	EXPECT_TRUE (sel.midi_notes.empty ());
	c.disconnect ();
}

/* The MIDI views among the selected regions, in selection order, and the
 * layers of the selected regions written out one a line. */
TEST_F (EditorMidiSelectionTest, MidiRegionsAndTheLayerDump)
{
	Selection& sel = editor ()->get_selection ();
	EXPECT_TRUE (sel.midi_regions ().empty ());
	MidiRegionView* a = view_of (first);
	MidiRegionView* b = view_of (second);
	ASSERT_TRUE (a && b);
	sel.set (b);
	sel.add (a);
	MidiRegionSelection ms = sel.midi_regions ();
	EXPECT_EQ ((std::vector<RegionView*> { b, a }), std::vector<RegionView*> (ms.begin (), ms.end ()));

	testing::internal::CaptureStderr ();
	sel.dump_region_layers ();
	const std::string out = testing::internal::GetCapturedStderr ();
	const std::string want = "region selection layer dump\nlayer: " + std::to_string (second->layer ()) + "\nlayer: " + std::to_string (first->layer ()) + "\n";
	EXPECT_NE (std::string::npos, out.find (want)) << out;
	sel.clear ();
}

/* Delete, cut and copy in the note tools, on a session of one MIDI track:
 * they act on the selected notes, never on the regions, each as one undo
 * step that undo takes back; copy leaves no step. */

#include <algorithm>
#include <functional>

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

#include "app/ui/velmor_ui.h"
#include "editing/editor/editor.h"
#include "editing/midi/midi_region_view.h"
#include "editing/midi/midi_stream_view.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/notes/note_base.h"
#include "editing/context/selection.h"

#include "../../common/program_fixture.h"
#include "../editor_test_util.h"
#include "../midi_test_util.h"

using namespace Temporal;
using VELMOR::MidiModel;

namespace {

using editor_test::editor;

class EditorCutNotesTest : public midi_test::KeysProgramTest
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (start_suite ("praxel-cutnotes", "praxel-cutnotes-test"));
	}

	void SetUp () override
	{
		ASSERT_NO_FATAL_FAILURE (take_keys_row ());
		ASSERT_TRUE (clear_track ());
	}

	/* a region of four beats at 1 s holding one note per pitch, a beat each */
	std::shared_ptr<VELMOR::MidiRegion> add_region (std::vector<int> const& pitches)
	{
		std::vector<midi_test::NoteSpec> notes;
		int beat = 0;
		for (int p : pitches) {
			notes.push_back ({ 0, Beats (beat++, 0), Beats (1, 0), p, 100 });
		}
		std::shared_ptr<VELMOR::MidiRegion> r = midi_test::add_notes_region (*session, *track, notes, session->sample_rate (), Beats (4, 0));
		EXPECT_TRUE (program_fixture::wait_for ([this, r] { return view_of (r) != nullptr; }, 5000));
		return r;
	}

	static std::vector<int> pitches (std::shared_ptr<VELMOR::MidiRegion> const& r)
	{
		std::vector<int> v;
		for (auto const& n : r->model ()->notes ()) {
			v.push_back (n->note ());
		}
		std::sort (v.begin (), v.end ());
		return v;
	}
};


} // namespace

TEST_F (EditorCutNotesTest, NoteToolsActOnTheSelectedNotesOnly)
{
	struct Case {
		const char* what;
		std::function<void (Editor&)> run;
		const char* undo; /* null: no undo step */
		std::vector<int> left;
		size_t buffered; /* note cut buffers after */
	};
	const Case cases[] = {
		{ "delete", [] (Editor& e) { e.delete_ (); }, "delete selection", { 60, 67 }, 1 },
		{ "cut", [] (Editor& e) { e.cut_copy (Editing::Cut); }, "cut MIDI", { 60, 67 }, 1 },
		{ "copy", [] (Editor& e) { e.cut_copy (Editing::Copy); }, nullptr, { 60, 64, 65, 67 }, 1 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		SetUp ();
		editor ()->set_mouse_mode (Editing::MouseContent, true);
		/* something of the right kind in the cut buffer first */
		std::shared_ptr<VELMOR::MidiRegion> r = add_region ({ 60, 64, 65, 67 });
		MidiRegionView* v = view_of (r);
		ASSERT_TRUE (v);
		editor ()->get_selection ().clear ();
		editor ()->get_cut_buffer ().clear ();
		if (std::string (c.what) == "delete") {
			/* delete leaves the cut buffer alone */
			v->select_all_notes ();
			editor ()->cut_copy (Editing::Copy);
			v->clear_note_selection_and_report ();
		}
		ASSERT_TRUE (program_fixture::wait_for ([v] { return v->n_events () >= 4; }, 5000));
		for (auto const& n : r->model ()->notes ()) {
			if (n->note () == 64 || n->note () == 65) {
				if (NoteBase* nb = v->find_canvas_note (n)) {
					v->add_to_selection (nb);
				}
			}
		}
		ASSERT_EQ (2u, v->selection ().size ());
		const uint32_t depth = session->undo_depth ();

		c.run (*editor ());

		editor ()->set_mouse_mode (Editing::MouseObject, true);
		EXPECT_EQ (c.left, pitches (r));
		EXPECT_EQ (1u, track->playlist ()->n_regions ());
		EXPECT_EQ (c.buffered, editor ()->get_cut_buffer ().midi_notes.size ());
		if (!c.undo) {
			EXPECT_EQ (depth, session->undo_depth ());
			continue;
		}
		ASSERT_EQ (depth + 1, session->undo_depth ());
		if (*c.undo) {
			EXPECT_EQ (c.undo, session->next_undo ());
		}
		session->undo (1);
		EXPECT_EQ ((std::vector<int> { 60, 64, 65, 67 }), pitches (r));
	}
}

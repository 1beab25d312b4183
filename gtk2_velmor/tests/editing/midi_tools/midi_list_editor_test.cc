/* The note list window of a MIDI region, on a session of the dummy backend:
 * the rows it lists (the region's part of its source only, names of note
 * lengths), cell edits typed into the real cell entries, wheel steps over
 * cells, the keys (delete, insert, undo, moving between cells), every
 * change one undo step, and the rows following changes made elsewhere. */

#include <algorithm>
#include <map>
#include <tuple>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/combobox.h>
#include <gtkmm/entry.h>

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

#include "zedor2ezu/actions.h"
#include "zedor2ezu/keyboard.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "editing/editor/editor.h"
#include "editing/midi_tools/midi_list_editor.h"
#include "editing/midi/midi_region_view.h"
#include "editing/midi/midi_stream_view.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/notes/note_player.h"
#include "editing/context/selection.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"
#include "../midi_test_util.h"

using namespace Temporal;
using VELMOR::MidiModel;

namespace {

using midi_test::midi_row_of;

/* start and length in ticks, note number, velocity, channel (0 to 15) */
typedef std::tuple<int64_t, int64_t, int, int, int> NoteValues;

class MidiListEditorTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-midilist", "praxel-midilist-test", tmpdir, app, session, 1200, 800));
		ASSERT_TRUE (midi_test::add_midi_track (*session, "Listed", track));
	}
	static void TearDownTestSuite ()
	{
		track.reset ();
		program_fixture::stop_and_remove_home (tmpdir);
	}

	static std::shared_ptr<VELMOR::MidiTrack> track;

	MidiStreamView* lane = nullptr;
	std::shared_ptr<VELMOR::MidiRegion> region;
	std::shared_ptr<MidiModel> model;
	MidiListEditor* ed = nullptr;

	void SetUp () override
	{
		MidiTimeAxisView* row = midi_row_of ("Listed");
		ASSERT_TRUE (row);
		lane = row->midi_view ();
		ASSERT_TRUE (lane);
		track->playlist ()->clear ();
		editor ()->get_selection ().clear ();
		ASSERT_TRUE (program_fixture::wait_for ([this] { return lane->region_views ().empty (); }, 5000));
		UIConfiguration::instance ().set_sound_midi_notes (false);
	}

	void TearDown () override
	{
		UIConfiguration::instance ().set_sound_midi_notes (true);
		NotePlayer::set_writer (NotePlayer::Writer ());
	}

	/* a region of `len` beats from `start` beats into its source, at
	 * sample 48000, over the notes (times counted in the source) */
	void add_region (std::vector<NoteValues> const& notes, Beats len = Beats (8, 0), Beats start = Beats ())
	{
		std::shared_ptr<VELMOR::MidiSource> src = session->create_midi_source_for_session ("listed");
		ASSERT_TRUE (src);
		model = src->model ();
		if (!model) {
			model.reset (new MidiModel ());
			src->set_model (model);
		}
		{
			auto lm = model->write_lock ();
			for (NoteValues const& n : notes) {
				model->add_note_unlocked (MidiModel::NotePtr (new Noktal::Note<Beats> (std::get<4> (n), Beats::ticks (std::get<0> (n)), Beats::ticks (std::get<1> (n)),
				                                                                      std::get<2> (n), std::get<3> (n))));
			}
		}
		ZELT::PropertyList plist;
		plist.add (VELMOR::Properties::name, std::string ("listed"));
		plist.add (VELMOR::Properties::start, timepos_t (start));
		plist.add (VELMOR::Properties::length, timecnt_t (len, timepos_t (start)));
		region = std::dynamic_pointer_cast<VELMOR::MidiRegion> (VELMOR::RegionFactory::create (std::static_pointer_cast<VELMOR::Source> (src), plist, true));
		ASSERT_TRUE (region);
		track->playlist ()->add_region (region, timepos_t ((samplepos_t) 48000));
		ASSERT_TRUE (program_fixture::wait_for ([this] { return view () != nullptr; }, 5000));
		view ()->show_list_editor ();
		ed = view ()->list_editor ();
		ASSERT_TRUE (ed);
		ASSERT_TRUE (program_fixture::wait_for ([this] { return ed->get_mapped (); }, 3000));
	}

	MidiRegionView* view () const
	{
		for (RegionView* rv : lane->region_views ()) {
			if (rv->region () == region) {
				return dynamic_cast<MidiRegionView*> (rv);
			}
		}
		return nullptr;
	}

	/* every note of the model, sorted */
	std::vector<NoteValues> values () const
	{
		std::vector<NoteValues> v;
		auto lm = model->read_lock ();
		for (auto const& n : model->notes ()) {
			v.emplace_back (n->time ().to_ticks (), n->length ().to_ticks (), n->note (), n->velocity (), n->channel ());
		}
		std::sort (v.begin (), v.end ());
		return v;
	}

	size_t rows () const { return ed->note_list ()->children ().size (); }

	Gtk::TreeModel::Row row (int i) const { return ed->note_list ()->children ()[i]; }

	std::string text (int r, int col) const
	{
		MidiListEditor::MidiListModelColumns const& c = ed->columns ();
		Gtk::TreeModel::Row rw = row (r);
		switch (col) {
		case MidiListEditor::StartColumn: return rw[c.start];
		case MidiListEditor::ChannelColumn: return std::to_string ((int) (unsigned char) rw[c.channel]);
		case MidiListEditor::NumColumn: return std::to_string ((int) (unsigned char) rw[c.note]);
		case MidiListEditor::NameColumn: return rw[c.note_name];
		case MidiListEditor::VelocityColumn: return std::to_string ((int) (unsigned char) rw[c.velocity]);
		default: return rw[c.length];
		}
	}

	/* the rebuild a change queues has run */
	void settle ()
	{
		program_fixture::iterate_for (30);
	}

	void select_rows (std::vector<int> const& which)
	{
		ed->view ().get_selection ()->unselect_all ();
		for (int i : which) {
			ed->view ().get_selection ()->select (Gtk::TreeModel::Path (std::to_string (i)));
		}
	}

	/* the cell entry (or combo box) open on row `r`, column `col` */
	GtkCellEditable* start_edit (int r, int col)
	{
		ed->view ().set_cursor (Gtk::TreeModel::Path (std::to_string (r)), *ed->view ().get_column (col), true);
		program_fixture::iterate_for (10);
		return ed->edit_widget ();
	}

	/* types `t` into a cell opened on row `r`, column `col` with the rows
	 * `sel` selected, and commits it */
	void type_and_commit (std::vector<int> const& sel, int r, int col, std::string const& t)
	{
		Gtk::Entry* e = entry_of (start_edit (r, col));
		ASSERT_TRUE (e) << "no entry open on " << r << ":" << col;
		/* the cursor set to open the cell selected its row alone */
		select_rows (sel);
		e->set_text (t);
		e->activate ();
		settle ();
	}

	static Gtk::Entry* entry_of (GtkCellEditable* ce) { return ce && GTK_IS_ENTRY (ce) ? Glib::wrap (GTK_ENTRY (ce)) : nullptr; }

	bool key (Gtk::Widget& w, guint keyval, guint state, bool press)
	{
		GdkEventKey ev = {};
		ev.type = press ? GDK_KEY_PRESS : GDK_KEY_RELEASE;
		ev.window = w.get_window () ? w.get_window ()->gobj () : nullptr;
		ev.send_event = TRUE;
		ev.keyval = keyval;
		ev.state = state;
		return w.event ((GdkEvent*) &ev);
	}

	bool scroll (int r, int col, GdkScrollDirection dir, guint state = 0)
	{
		Gdk::Rectangle rect;
		ed->view ().get_cell_area (Gtk::TreeModel::Path (std::to_string (r)), *ed->view ().get_column (col), rect);
		return scroll_at (rect.get_x () + rect.get_width () / 2, rect.get_y () + rect.get_height () / 2, dir, state);
	}

	bool scroll_at (int x, int y, GdkScrollDirection dir, guint state = 0)
	{
		GdkEventScroll ev = {};
		ev.type = GDK_SCROLL;
		ev.window = ed->view ().get_bin_window ()->gobj ();
		ev.send_event = TRUE;
		ev.x = x;
		ev.y = y;
		ev.direction = dir;
		ev.state = state;
		return ed->view ().event ((GdkEvent*) &ev);
	}
};

std::shared_ptr<VELMOR::MidiTrack> MidiListEditorTest::track;

} // namespace

TEST_F (MidiListEditorTest, ListsTheRegionsNotesInTimeOrderWithNamedLengths)
{
	/* the region plays beats 1 to 5 of its source */
	add_region ({
		            NoteValues { 1920 * 5, 1920, 70, 90, 0 },     /* at the end: not listed */
		            NoteValues { 1920 * 3, 1280, 64, 80, 3 },     /* a triplet */
		            NoteValues { 1920, 1920, 60, 100, 0 },        /* at the region's first beat */
		            NoteValues { 1920 * 2, 1921, 62, 64, 15 },    /* no named length */
		            NoteValues { 1920 * 4 + 5, 7680, 127, 1, 9 }, /* a whole */
		            NoteValues { 0, 480, 50, 10, 0 },             /* before the region */
	            },
	            Beats (4, 0), Beats (1, 0));
	ASSERT_EQ (4u, rows ());
	EXPECT_EQ (region->name (), ed->get_title ());

	struct Row {
		const char* start;
		int channel_shown;
		int note;
		int velocity;
		const char* length;
	};
	/* the region sits at sample 48000 (beat 2 at 120 per minute): its first
	 * listed note starts on bar 1, beat 3 */
	const Row expected[] = {
		{ "1|3|0", 1, 60, 100, "Quarter" },
		{ "1|4|0", 16, 62, 64, "1921" },
		{ "2|1|0", 4, 64, 80, "Triplet" },
		{ "2|2|5", 10, 127, 1, "Whole" },
	};
	for (int i = 0; i < 4; ++i) {
		SCOPED_TRACE (i);
		EXPECT_EQ (expected[i].start, text (i, MidiListEditor::StartColumn));
		EXPECT_EQ (std::to_string (expected[i].channel_shown), text (i, MidiListEditor::ChannelColumn));
		EXPECT_EQ (std::to_string (expected[i].note), text (i, MidiListEditor::NumColumn));
		EXPECT_EQ (VELMOR::ParameterDescriptor::midi_note_name (expected[i].note, true, true, false), text (i, MidiListEditor::NameColumn));
		EXPECT_EQ (std::to_string (expected[i].velocity), text (i, MidiListEditor::VelocityColumn));
		EXPECT_EQ (expected[i].length, text (i, MidiListEditor::LengthColumn));
	}

	/* asked again, the same window comes back */
	view ()->show_list_editor ();
	EXPECT_EQ (ed, view ()->list_editor ());
}

TEST_F (MidiListEditorTest, TypedCellsChangeTheSelectedNotesAsOneStep)
{
	add_region ({
		NoteValues { 0, 1920, 60, 90, 0 },
		NoteValues { 1920, 1920, 62, 70, 1 },
		NoteValues { 3840, 1920, 64, 20, 2 },
	});
	ASSERT_EQ (3u, rows ());

	struct Case {
		const char* what;
		std::vector<int> selected;
		int row;
		int column;
		std::string typed;
		const char* step; /* nullptr: nothing committed */
		std::vector<NoteValues> after;
	};
	const std::string e4 = VELMOR::ParameterDescriptor::midi_note_name (64, true, true, false);
	const std::vector<Case> cases = {
		{ "channel typed as shown, counted from 1", { 0 }, 0, MidiListEditor::ChannelColumn, "3", "change note channel",
		  { NoteValues { 0, 1920, 60, 90, 2 }, NoteValues { 1920, 1920, 62, 70, 1 }, NoteValues { 3840, 1920, 64, 20, 2 } } },
		{ "the value shown again", { 0 }, 0, MidiListEditor::ChannelColumn, "1", nullptr, {} },
		{ "no number", { 0 }, 0, MidiListEditor::VelocityColumn, "loud", nullptr, {} },
		{ "three selected move by the edited row's change", { 0, 1, 2 }, 0, MidiListEditor::VelocityColumn, "100", "change note velocity",
		  { NoteValues { 0, 1920, 60, 100, 0 }, NoteValues { 1920, 1920, 62, 80, 1 }, NoteValues { 3840, 1920, 64, 30, 2 } } },
		{ "velocities stay note-ons", { 0, 2 }, 2, MidiListEditor::VelocityColumn, "0", "change note velocity",
		  { NoteValues { 0, 1920, 60, 70, 0 }, NoteValues { 1920, 1920, 62, 70, 1 }, NoteValues { 3840, 1920, 64, 1, 2 } } },
		{ "channel 0 is no channel", { 1 }, 1, MidiListEditor::ChannelColumn, "0", "change note channel",
		  { NoteValues { 0, 1920, 60, 90, 0 }, NoteValues { 1920, 1920, 62, 70, 0 }, NoteValues { 3840, 1920, 64, 20, 2 } } },
		{ "number with trailing text", { 1 }, 1, MidiListEditor::NumColumn, "67 (G)", "change note number",
		  { NoteValues { 0, 1920, 60, 90, 0 }, NoteValues { 1920, 1920, 67, 70, 1 }, NoteValues { 3840, 1920, 64, 20, 2 } } },
		{ "a note name", { 0 }, 0, MidiListEditor::NameColumn, e4, "change note number",
		  { NoteValues { 0, 1920, 64, 90, 0 }, NoteValues { 1920, 1920, 62, 70, 1 }, NoteValues { 3840, 1920, 64, 20, 2 } } },
		{ "no note name", { 0 }, 0, MidiListEditor::NameColumn, "Q#", nullptr, {} },
	};
	const std::vector<NoteValues> original = values ();
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		const uint32_t depth = session->undo_depth ();
		type_and_commit (c.selected, c.row, c.column, c.typed);
		EXPECT_EQ (-1, ed->edit_column ());
		if (!c.step) {
			EXPECT_EQ (depth, session->undo_depth ());
			EXPECT_EQ (original, values ());
			continue;
		}
		EXPECT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ (c.step, session->next_undo ());
		EXPECT_EQ (c.after, values ());
		/* the list shows the change */
		EXPECT_EQ (std::to_string (std::get<4> (c.after[c.row]) + 1), text (c.row, MidiListEditor::ChannelColumn));
		EXPECT_EQ (std::to_string (std::get<2> (c.after[c.row])), text (c.row, MidiListEditor::NumColumn));
		EXPECT_EQ (std::to_string (std::get<3> (c.after[c.row])), text (c.row, MidiListEditor::VelocityColumn));
		session->undo (1);
		settle ();
		ASSERT_EQ (original, values ());
	}
}

TEST_F (MidiListEditorTest, LengthChosenFromTheNamedLengths)
{
	add_region ({
		NoteValues { 0, 1921, 60, 90, 0 },
		NoteValues { 1920, 100, 62, 70, 0 },
	});
	GtkCellEditable* ce = start_edit (0, MidiListEditor::LengthColumn);
	ASSERT_TRUE (ce && GTK_IS_COMBO_BOX (ce));
	select_rows ({ 0, 1 });
	GtkComboBox* combo = GTK_COMBO_BOX (ce);
	/* ascending ticks: the "Eighth" is the fourth choice */
	ASSERT_EQ (8, gtk_tree_model_iter_n_children (gtk_combo_box_get_model (combo), nullptr));
	/* as a choice from the popup does */
	gtk_combo_box_set_active (combo, 3);
	g_object_set (combo, "editing-canceled", FALSE, NULL);
	const uint32_t depth = session->undo_depth ();
	ed->stop_editing (false);
	settle ();
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ ("change note length", session->next_undo ());
	/* 1921 to 960 ticks is 961 less: the other note would go below 1 tick */
	EXPECT_EQ ((std::vector<NoteValues> { NoteValues { 0, 960, 60, 90, 0 }, NoteValues { 1920, 1, 62, 70, 0 } }), values ());
	EXPECT_EQ ("Eighth", text (0, MidiListEditor::LengthColumn));
	EXPECT_EQ ("1", text (1, MidiListEditor::LengthColumn));
}

TEST_F (MidiListEditorTest, WheelStepsTheFieldUnderThePointer)
{
	add_region ({
		NoteValues { 20, 1920, 60, 90, 0 },
		NoteValues { 1000, 1, 62, 70, 1 },
		NoteValues { 3840, 1, 64, 20, 2 },
	});
	ASSERT_EQ (3u, rows ());
	const guint fine = Zedor2ezu::Keyboard::GainFineScaleModifier;

	struct Case {
		const char* what;
		std::vector<int> selected;
		int row;
		int column;
		GdkScrollDirection dir;
		guint state;
		const char* step;
		NoteValues first, second, third; /* by start time */
	};
	const Case cases[] = {
		{ "start never before 0", {}, 0, MidiListEditor::StartColumn, GDK_SCROLL_DOWN, 0, "edit note start",
		  { 0, 1920, 60, 90, 0 }, { 1000, 1, 62, 70, 1 }, { 3840, 1, 64, 20, 2 } },
		{ "fine step back", {}, 1, MidiListEditor::StartColumn, GDK_SCROLL_DOWN, fine, "edit note start",
		  { 20, 1920, 60, 90, 0 }, { 970, 1, 62, 70, 1 }, { 3840, 1, 64, 20, 2 } },
		{ "beat forward", {}, 1, MidiListEditor::StartColumn, GDK_SCROLL_UP, 0, "edit note start",
		  { 20, 1920, 60, 90, 0 }, { 2920, 1, 62, 70, 1 }, { 3840, 1, 64, 20, 2 } },
		{ "crushed selected notes come back to a beat", { 1, 2 }, 1, MidiListEditor::LengthColumn, GDK_SCROLL_UP, 0, "edit note length",
		  { 20, 1920, 60, 90, 0 }, { 1000, 1920, 62, 70, 1 }, { 3840, 1920, 64, 20, 2 } },
		{ "an unselected crushed note grows by a beat", { 0 }, 1, MidiListEditor::LengthColumn, GDK_SCROLL_UP, 0, "edit note length",
		  { 20, 1920, 60, 90, 0 }, { 1000, 1921, 62, 70, 1 }, { 3840, 1, 64, 20, 2 } },
		{ "length never below 1 tick", {}, 0, MidiListEditor::LengthColumn, GDK_SCROLL_DOWN, 0, "edit note length",
		  { 20, 1, 60, 90, 0 }, { 1000, 1, 62, 70, 1 }, { 3840, 1, 64, 20, 2 } },
		{ "the name column steps the note", {}, 2, MidiListEditor::NameColumn, GDK_SCROLL_UP, 0, "edit note number",
		  { 20, 1920, 60, 90, 0 }, { 1000, 1, 62, 70, 1 }, { 3840, 1, 65, 20, 2 } },
		{ "every selected velocity", { 0, 2 }, 2, MidiListEditor::VelocityColumn, GDK_SCROLL_DOWN, 0, "edit note velocity",
		  { 20, 1920, 60, 89, 0 }, { 1000, 1, 62, 70, 1 }, { 3840, 1, 64, 19, 2 } },
		{ "channel", {}, 0, MidiListEditor::ChannelColumn, GDK_SCROLL_RIGHT, 0, "edit note channel",
		  { 20, 1920, 60, 90, 1 }, { 1000, 1, 62, 70, 1 }, { 3840, 1, 64, 20, 2 } },
	};
	const std::vector<NoteValues> original = values ();
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		select_rows (c.selected);
		const uint32_t depth = session->undo_depth ();
		EXPECT_TRUE (scroll (c.row, c.column, c.dir, c.state));
		settle ();
		EXPECT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ (c.step, session->next_undo ());
		EXPECT_EQ ((std::vector<NoteValues> { c.first, c.second, c.third }), values ());
		session->undo (1);
		settle ();
		ASSERT_EQ (original, values ());
	}

	/* the selection is kept over the rebuild: a second step moves the same notes */
	select_rows ({ 0, 2 });
	EXPECT_TRUE (scroll (0, MidiListEditor::VelocityColumn, GDK_SCROLL_UP));
	settle ();
	EXPECT_TRUE (scroll (0, MidiListEditor::VelocityColumn, GDK_SCROLL_UP));
	settle ();
	EXPECT_EQ ((std::vector<NoteValues> { { 20, 1920, 60, 92, 0 }, { 1000, 1, 62, 70, 1 }, { 3840, 1, 64, 22, 2 } }), values ());
	session->undo (2);
	settle ();

	/* below the last row the list scrolls and nothing changes */
	Gdk::Rectangle last;
	ed->view ().get_cell_area (Gtk::TreeModel::Path ("2"), *ed->view ().get_column (MidiListEditor::VelocityColumn), last);
	const uint32_t depth = session->undo_depth ();
	EXPECT_FALSE (scroll_at (last.get_x () + 2, last.get_y () + last.get_height () * 3, GDK_SCROLL_UP));
	EXPECT_EQ (depth, session->undo_depth ());
	EXPECT_EQ (original, values ());
}

/* A wheel turned at a note's limit, a value typed past the limit the note is
 * at, the note's own name and the length it has: each is still one named
 * undo step (the notes stay as they were). A channel, number or velocity
 * typed as shown is no step (TypedCellsChangeTheSelectedNotesAsOneStep). */
TEST_F (MidiListEditorTest, EditsThatLeaveTheNotesAsTheyWereAreStillOneStep)
{
	add_region ({
		NoteValues { 0, 1920, 127, 127, 15 },
		NoteValues { 1920, 1920, 60, 90, 0 },
	});
	ASSERT_EQ (2u, rows ());
	const std::vector<NoteValues> original = values ();

	struct Wheel {
		const char* what;
		int column;
		GdkScrollDirection dir;
		const char* step;
	};
	const Wheel wheels[] = {
		{ "velocity up at 127", MidiListEditor::VelocityColumn, GDK_SCROLL_UP, "edit note velocity" },
		{ "number up at 127", MidiListEditor::NumColumn, GDK_SCROLL_UP, "edit note number" },
		{ "channel up at 16", MidiListEditor::ChannelColumn, GDK_SCROLL_RIGHT, "edit note channel" },
		{ "start back at 0", MidiListEditor::StartColumn, GDK_SCROLL_DOWN, "edit note start" },
	};
	for (Wheel const& w : wheels) {
		SCOPED_TRACE (w.what);
		select_rows ({});
		const uint32_t depth = session->undo_depth ();
		EXPECT_TRUE (scroll (0, w.column, w.dir));
		settle ();
		EXPECT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ (w.step, session->next_undo ());
		EXPECT_EQ (original, values ());
	}

	/* typed past the limit the note is at already */
	{
		const uint32_t depth = session->undo_depth ();
		type_and_commit ({ 0 }, 0, MidiListEditor::VelocityColumn, "200");
		EXPECT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ ("change note velocity", session->next_undo ());
		EXPECT_EQ (original, values ());
	}

	/* the note's own name, typed or stepped through with Tab */
	{
		const uint32_t depth = session->undo_depth ();
		type_and_commit ({ 1 }, 1, MidiListEditor::NameColumn, VELMOR::ParameterDescriptor::midi_note_name (60, true, true, false));
		EXPECT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ ("change note number", session->next_undo ());
		EXPECT_EQ (original, values ());
	}
	{
		Gtk::Entry* e = entry_of (start_edit (1, MidiListEditor::NameColumn));
		ASSERT_TRUE (e);
		const uint32_t depth = session->undo_depth ();
		EXPECT_TRUE (key (*e, GDK_Tab, 0, true));
		settle ();
		EXPECT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ ("change note number", session->next_undo ());
		EXPECT_EQ (original, values ());
		/* and the edit moved on to the velocity */
		EXPECT_EQ (MidiListEditor::VelocityColumn, ed->edit_column ());
	}

	/* the length list closed on the length the note has */
	{
		ed->stop_editing (true);
		settle ();
		GtkCellEditable* ce = start_edit (1, MidiListEditor::LengthColumn);
		ASSERT_TRUE (ce && GTK_IS_COMBO_BOX (ce));
		g_object_set (ce, "editing-canceled", FALSE, NULL);
		const uint32_t depth = session->undo_depth ();
		ed->stop_editing (false);
		settle ();
		EXPECT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ ("change note length", session->next_undo ());
		EXPECT_EQ (original, values ());
	}

	/* each of them is undone as a step of its own, changing nothing */
	session->undo (8);
	settle ();
	EXPECT_EQ (original, values ());
}

TEST_F (MidiListEditorTest, KeysDeleteInsertAndUndo)
{
	add_region ({
		            NoteValues { 1920, 960, 62, 70, 1 },
		            NoteValues { 3840, 480, 64, 20, 2 },
		            NoteValues { 5760, 480, 65, 30, 0 },
	            },
	            Beats (8, 0), Beats (1, 0));
	Gtk::TreeView& v = ed->view ();
	const uint32_t depth = session->undo_depth ();

	/* Delete while a cell is open deletes nothing */
	select_rows ({ 0, 2 });
	Gtk::Entry* entry = entry_of (start_edit (0, MidiListEditor::VelocityColumn));
	ASSERT_TRUE (entry);
	EXPECT_TRUE (key (*entry, GDK_Delete, 0, false));
	EXPECT_EQ (depth, session->undo_depth ());
	ed->stop_editing (true);
	program_fixture::iterate_for (10);
	EXPECT_EQ (-1, ed->edit_column ());

	/* idle, it deletes the selected rows' notes as one step */
	select_rows ({ 0, 2 });
	EXPECT_TRUE (key (v, GDK_Delete, 0, false));
	settle ();
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ ("delete notes (from list)", session->next_undo ());
	EXPECT_EQ ((std::vector<NoteValues> { NoteValues { 3840, 480, 64, 20, 2 } }), values ());
	ASSERT_EQ (1u, rows ());

	/* z alone is not taken; with the primary modifier it undoes, also
	 * from an open cell */
	EXPECT_FALSE (key (v, GDK_z, 0, false));
	EXPECT_EQ (depth + 1, session->undo_depth ());
	entry = entry_of (start_edit (0, MidiListEditor::NumColumn));
	ASSERT_TRUE (entry);
	EXPECT_TRUE (key (*entry, GDK_z, Zedor2ezu::Keyboard::PrimaryModifier, false));
	settle ();
	EXPECT_EQ (depth, session->undo_depth ());
	EXPECT_EQ (3u, values ().size ());
	EXPECT_EQ (3u, rows ());
	EXPECT_TRUE (key (v, GDK_r, Zedor2ezu::Keyboard::PrimaryModifier, false));
	settle ();
	EXPECT_EQ (1u, values ().size ());
	session->undo (1);
	settle ();
	/* the rows made again took the open cell with them */
	EXPECT_EQ (-1, ed->edit_column ());
	EXPECT_FALSE (ed->edit_widget ());

	/* with the cursor on a row: a copy of its note, and the note number of
	 * the next row opened */
	v.set_cursor (Gtk::TreeModel::Path ("1"));
	key (v, GDK_Insert, 0, false);
	settle ();
	EXPECT_EQ ("insert new note", session->next_undo ());
	std::vector<NoteValues> after = values ();
	EXPECT_EQ (2, std::count (after.begin (), after.end (), NoteValues { 3840, 480, 64, 20, 2 }));
	EXPECT_EQ (4u, rows ());
	EXPECT_EQ (MidiListEditor::NumColumn, ed->edit_column ());
	Gtk::TreeModel::Path cursor;
	Gtk::TreeViewColumn* col = nullptr;
	v.get_cursor (cursor, col);
	EXPECT_EQ ("2", cursor.to_string ());
	ed->stop_editing (true);
	session->undo (1);
	settle ();
	EXPECT_EQ (3u, values ().size ());

	/* Insert in an empty list: a beat of note 60 at the region's start,
	 * shown on the first row, no cell opened */
	add_region ({}, Beats (4, 0), Beats (2, 0));
	ASSERT_EQ (0u, rows ());
	key (ed->view (), GDK_Insert, 0, false);
	settle ();
	EXPECT_EQ ("insert new note", session->next_undo ());
	ASSERT_EQ ((std::vector<NoteValues> { NoteValues { 3840, 1920, 60, 100, 0 } }), values ());
	ASSERT_EQ (1u, rows ());
	EXPECT_EQ ("1", text (0, MidiListEditor::ChannelColumn));
	EXPECT_EQ ("Quarter", text (0, MidiListEditor::LengthColumn));
	EXPECT_EQ (-1, ed->edit_column ());
}

TEST_F (MidiListEditorTest, NavigationKeysCommitAndMoveTheEdit)
{
	add_region ({
		NoteValues { 0, 1920, 60, 90, 0 },
		NoteValues { 1920, 1920, 62, 70, 1 },
	});
	Gtk::TreeView& v = ed->view ();
	Gtk::TreeModel::Path cursor;
	Gtk::TreeViewColumn* col = nullptr;

	/* Tab from "Vel" opens "Length" on the same row, committing the typed velocity */
	Gtk::Entry* e = entry_of (start_edit (0, MidiListEditor::VelocityColumn));
	ASSERT_TRUE (e);
	e->set_text ("91");
	const uint32_t depth = session->undo_depth ();
	EXPECT_TRUE (key (*e, GDK_Tab, 0, true));
	settle ();
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ (91, std::get<3> (values ()[0]));
	/* the edit goes on over the rebuild the change brought */
	EXPECT_EQ (MidiListEditor::LengthColumn, ed->edit_column ());
	v.get_cursor (cursor, col);
	EXPECT_EQ ("0", cursor.to_string ());

	/* Tab from "Length" goes to "Start" of the next row, where nothing opens */
	ASSERT_TRUE (ed->edit_widget ());
	EXPECT_TRUE (key (v, GDK_Tab, 0, true));
	settle ();
	EXPECT_EQ (-1, ed->edit_column ());
	v.get_cursor (cursor, col);
	EXPECT_EQ ("1", cursor.to_string ());
	EXPECT_EQ (v.get_column (MidiListEditor::StartColumn), col);

	/* Up on the first row commits and opens the same cell again; Down moves on */
	e = entry_of (start_edit (0, MidiListEditor::NumColumn));
	ASSERT_TRUE (e);
	e->set_text ("61");
	EXPECT_TRUE (key (*e, GDK_Up, 0, true));
	settle ();
	EXPECT_EQ (61, std::get<2> (values ()[0]));
	EXPECT_EQ (MidiListEditor::NumColumn, ed->edit_column ());
	v.get_cursor (cursor, col);
	EXPECT_EQ ("0", cursor.to_string ());
	e = entry_of (ed->edit_widget ());
	ASSERT_TRUE (e);
	EXPECT_TRUE (key (*e, GDK_Down, 0, true));
	settle ();
	v.get_cursor (cursor, col);
	EXPECT_EQ ("1", cursor.to_string ());
	EXPECT_EQ (MidiListEditor::NumColumn, ed->edit_column ());

	/* Escape cancels: nothing committed */
	e = entry_of (ed->edit_widget ());
	ASSERT_TRUE (e);
	e->set_text ("99");
	const uint32_t before = session->undo_depth ();
	key (*e, GDK_Escape, 0, true);
	settle ();
	EXPECT_EQ (-1, ed->edit_column ());
	EXPECT_EQ (before, session->undo_depth ());
	EXPECT_EQ (62, std::get<2> (values ()[1]));
}

TEST_F (MidiListEditorTest, FollowsChangesMadeElsewhereAndAuditionsSelections)
{
	add_region ({
		NoteValues { 0, 1920, 60, 90, 0 },
		NoteValues { 1920, 1920, 62, 70, 1 },
	});
	/* a change through the model (as the piano roll makes them) */
	MidiModel::NoteDiffCommand* cmd = model->new_note_diff_command ("elsewhere");
	cmd->add (MidiModel::NotePtr (new Noktal::Note<Beats> (0, Beats (3, 0), Beats (1, 0), 72, 50)));
	model->apply_diff_command_as_commit (*session, cmd);
	ASSERT_TRUE (program_fixture::wait_for ([this] { return rows () == 3; }, 3000));
	EXPECT_EQ ("72", text (2, MidiListEditor::NumColumn));

	/* the region shortened: its last note is no longer listed */
	region->set_length (timecnt_t (Beats (3, 0), region->position ()));
	ASSERT_TRUE (program_fixture::wait_for ([this] { return rows () == 2; }, 3000));
	session->undo (1);
	settle ();

	/* a selection plays its notes on the track when notes are to be heard */
	const int players = NotePlayer::instances ();
	std::vector<std::vector<uint8_t>> sent;
	NotePlayer::set_writer ([&sent] (uint32_t size, uint8_t const* b) {
		sent.emplace_back (b, b + size);
		return true;
	});
	select_rows ({ 1 });
	EXPECT_TRUE (sent.empty ());
	/* the window's toggle is the option */
	Gtk::ToggleButton& toggle = ed->sound_notes_button ();
	EXPECT_FALSE (toggle.get_active ());
	EXPECT_FALSE (toggle.get_label ().empty ());
	toggle.set_active (true);
	EXPECT_TRUE (UIConfiguration::instance ().get_sound_midi_notes ());
	select_rows ({ 0, 1 });
	ASSERT_FALSE (sent.empty ());
	std::vector<uint8_t> const& last_on = sent.back ();
	ASSERT_EQ (3u, last_on.size ());
	EXPECT_EQ (0x91, last_on[0]);
	EXPECT_EQ (62, last_on[1]);
	EXPECT_EQ (70, last_on[2]);
	ASSERT_TRUE (program_fixture::wait_for ([players] { return NotePlayer::instances () == players; }, 3000));
	UIConfiguration::instance ().set_sound_midi_notes (false);
	EXPECT_FALSE (toggle.get_active ()) << "the toggle follows the option";
}

TEST_F (MidiListEditorTest, RegionActionOpensTheSelectedRegionsList)
{
	add_region ({ NoteValues { 0, 1920, 60, 90, 0 } });
	ed->hide ();
	program_fixture::iterate_for (20);
	editor ()->get_selection ().set (view ());
	ASSERT_TRUE (ActionManager::do_action ("Region", "show-region-list-editor"));
	ASSERT_TRUE (program_fixture::wait_for ([this] { return ed->get_mapped (); }, 3000));
	EXPECT_EQ (ed, view ()->list_editor ());
}

/* The rows are made again at every change of the notes, and no row is
 * selected then: after a change made elsewhere, after a deletion, and after
 * an edit typed into one row of several selected, which leaves that row
 * alone with the cursor on it. A wheel step selects its rows again (by their
 * places: WheelStepsTheFieldUnderThePointer). */
TEST_F (MidiListEditorTest, ARebuildLeavesNoRowSelected)
{
	add_region ({
		NoteValues { 1920, 960, 60, 90, 0 },
		NoteValues { 3840, 960, 62, 70, 0 },
		NoteValues { 5760, 960, 64, 50, 0 },
	});
	ASSERT_EQ (3u, rows ());
	auto selected_paths = [this] () {
		std::vector<std::string> paths;
		for (Gtk::TreeModel::Path const& p : ed->view ().get_selection ()->get_selected_rows ()) {
			paths.push_back (p.to_string ());
		}
		return paths;
	};

	/* a note made elsewhere */
	select_rows ({ 0, 2 });
	ASSERT_EQ ((std::vector<std::string> { "0", "2" }), selected_paths ());
	MidiModel::NoteDiffCommand* cmd = model->new_note_diff_command ("elsewhere");
	cmd->add (MidiModel::NotePtr (new Noktal::Note<Beats> (0, Beats (), Beats (0, 960), 48, 100)));
	model->apply_diff_command_as_commit (*session, cmd);
	ASSERT_TRUE (program_fixture::wait_for ([this] { return rows () == 4; }, 3000));
	EXPECT_TRUE (selected_paths ().empty ());

	/* an open cell goes with the rows it was in */
	ASSERT_TRUE (entry_of (start_edit (1, MidiListEditor::VelocityColumn)));
	session->undo (1);
	ASSERT_TRUE (program_fixture::wait_for ([this] { return rows () == 3; }, 3000));
	EXPECT_EQ (-1, ed->edit_column ());
	EXPECT_FALSE (ed->edit_widget ());
	EXPECT_TRUE (selected_paths ().empty ());

	/* one row of three edited: that row alone, the cursor on its cell */
	type_and_commit ({ 0, 1, 2 }, 1, MidiListEditor::VelocityColumn, "80");
	EXPECT_EQ ((std::vector<NoteValues> { { 1920, 960, 60, 100, 0 }, { 3840, 960, 62, 80, 0 }, { 5760, 960, 64, 60, 0 } }), values ());
	EXPECT_EQ ((std::vector<std::string> { "1" }), selected_paths ());
	Gtk::TreeModel::Path cursor;
	Gtk::TreeViewColumn* col = nullptr;
	ed->view ().get_cursor (cursor, col);
	EXPECT_EQ ("1", cursor.to_string ());
	EXPECT_EQ (ed->view ().get_column (MidiListEditor::VelocityColumn), col);
	EXPECT_EQ (-1, ed->edit_column ());
	session->undo (1);
	settle ();

	/* the selected notes deleted: nothing selected in what is left */
	select_rows ({ 0, 1 });
	EXPECT_TRUE (key (ed->view (), GDK_Delete, 0, false));
	settle ();
	ASSERT_EQ (1u, rows ());
	EXPECT_TRUE (selected_paths ().empty ());
	session->undo (1);
	settle ();
}

/* Every column is as wide as the widest text it shows and its title, in
 * the font the list is drawn in, over a region of thousands of notes. */
TEST_F (MidiListEditorTest, ColumnsHoldTheirWidestTexts)
{
	std::vector<NoteValues> notes;
	/* every note number, channel and named length, starts up to bar 1000 */
	const std::vector<int64_t> lengths = { 120, 240, 480, 960, 1280, 1920, 3840, 7680, 1921, 12345678 };
	for (int i = 0; i < 4000; ++i) {
		notes.emplace_back ((int64_t) i * 1919, lengths[i % lengths.size ()], i % 128, 1 + i % 127, i % 16);
	}
	add_region (notes, Beats (4000, 0));
	ASSERT_EQ (notes.size (), rows ());
	program_fixture::iterate_for (50);

	Gtk::TreeView& v = ed->view ();
	Glib::RefPtr<Pango::Layout> layout = v.create_pango_layout ("");
	auto width_of = [&layout] (std::string const& t) {
		int w, h;
		layout->set_text (t);
		layout->get_pixel_size (w, h);
		return w;
	};
	int widest[MidiListEditor::LengthColumn + 1] = {};
	for (size_t r = 0; r < rows (); ++r) {
		for (int col = MidiListEditor::StartColumn; col <= MidiListEditor::LengthColumn; ++col) {
			widest[col] = std::max (widest[col], width_of (text (r, col)));
		}
	}
	for (int col = MidiListEditor::StartColumn; col <= MidiListEditor::LengthColumn; ++col) {
		SCOPED_TRACE (col);
		Gtk::TreeViewColumn* c = v.get_column (col);
		Gdk::Rectangle cell;
		v.get_cell_area (Gtk::TreeModel::Path ("0"), *c, cell);
		EXPECT_GE (cell.get_width (), widest[col]);
		EXPECT_GE (c->get_width (), width_of (c->get_title ()));
	}
	/* the last rows are there and drawn like the first */
	const size_t last = rows () - 1;
	v.scroll_to_row (Gtk::TreeModel::Path (std::to_string (last)));
	program_fixture::iterate_for (50);
	Gdk::Rectangle first_cell, last_cell;
	v.get_cell_area (Gtk::TreeModel::Path ("0"), *v.get_column (MidiListEditor::NumColumn), first_cell);
	v.get_cell_area (Gtk::TreeModel::Path (std::to_string (last)), *v.get_column (MidiListEditor::NumColumn), last_cell);
	EXPECT_EQ (first_cell.get_height (), last_cell.get_height ());
	EXPECT_EQ (std::to_string ((int) (last % 128)), text (last, MidiListEditor::NumColumn));
}

/* The note keys as a user presses them: a MIDI region drawn on a new MIDI
 * track with the draw tool and a note drawn in it, the content tool ("e")
 * and the note clicked; Up and Down move the selected note a semitone, Ctrl
 * with them an octave, Alt+Up and Alt+Down raise and lower its velocity.
 * Ctrl+S: the saved MIDI file holds the note at its new pitch and
 * velocity. */

#include <sstream>
#include <string>

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "journey.h"
#include "midi_steps.h"
#include "sound_file.h"

#include "velmor/media/file_source.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"

#include "canvas/canvas.h"
#include "canvas/item.h"

#include "editing/editor/editor.h"
#include "editing/midi/midi_region_view.h"
#include "editing/midi/midi_stream_view.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/notes/note_base.h"

using namespace journey;

namespace {

/* GUI thread: the only note of the region on "Keys" as (pitch, velocity),
 * { -1, -1 } unless it holds one note */
std::pair<int, int>
only_note ()
{
	std::shared_ptr<VELMOR::MidiRegion> r = midi_region_on ("Keys");
	if (!r || !r->model ()) {
		return { -1, -1 };
	}
	auto lm = r->model ()->read_lock ();
	if (r->model ()->notes ().size () != 1) {
		return { -1, -1 };
	}
	auto const& n = *r->model ()->notes ().begin ();
	return { (int) n->note (), (int) n->velocity () };
}

/* GUI thread: how many notes of the region on "Keys" are selected */
int
selected_notes ()
{
	std::shared_ptr<VELMOR::MidiRegion> r = midi_region_on ("Keys");
	MidiTimeAxisView* row = first_midi_row ();
	MidiRegionView* v = r && row && row->midi_view () ? dynamic_cast<MidiRegionView*> (row->midi_view ()->find_view (r)) : nullptr;
	return v ? (int) v->selection ().size () : -1;
}

/* GUI thread: the screen point in the middle of the only note's rectangle
 * ({ -1, -1 } while none is drawn) */
Point
on_the_note ()
{
	std::shared_ptr<VELMOR::MidiRegion> r = midi_region_on ("Keys");
	MidiTimeAxisView* row = first_midi_row ();
	MidiRegionView* v = r && row && row->midi_view () ? dynamic_cast<MidiRegionView*> (row->midi_view ()->find_view (r)) : nullptr;
	if (!v || !r->model ()) {
		return Point { -1, -1 };
	}
	NoteBase* n = nullptr;
	{
		auto lm = r->model ()->read_lock ();
		if (r->model ()->notes ().size () == 1) {
			n = v->find_canvas_note (*r->model ()->notes ().begin ());
		}
	}
	if (!n || !n->item ()) {
		return Point { -1, -1 };
	}
	VelmorCanvas::Rect const b = n->item ()->item_to_window (n->item ()->bounding_box ());
	Area const a = on_screen (GTK_WIDGET (program_editor ()->get_canvas ()->gobj ()), Area { (int) ((b.x0 + b.x1) / 2), (int) ((b.y0 + b.y1) / 2), 1, 1 });
	return a.empty () ? Point { -1, -1 } : Point { a.x, a.y };
}

} // namespace

TEST (Journeys, NoteKeysTransposeAndChangeVelocity)
{
	JourneyHome home ("notekeys");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	/* the steps run in the program's process: what they read is told through a file */
	std::string const told = home.path ("drawn");
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		Point from;
		ASSERT_TRUE (draw_a_midi_region (u, "Keys", from));
		/* a note, drawn with the draw tool inside the region */
		Point const in_region { from.x + 100, from.y };
		u.click_point (in_region);
		ASSERT_TRUE (u.wait_until ("a note drawn", [&] { return u.gui ([] { return only_note ().first; }) >= 0; }, 5000));
		std::pair<int, int> const drawn = u.gui ([] { return only_note (); });
		/* (high enough for the octave down, low enough for the octave up) */
		ASSERT_GE (drawn.first, 12);
		ASSERT_LE (drawn.first, 127 - 14);
		ASSERT_LE (drawn.second, 127 - 20);

		/* the content tool over the region, the note clicked: the note keys
		 * act on it */
		ASSERT_TRUE (u.key ("e"));
		ASSERT_TRUE (u.wait_until ("the content tool", [&] { return u.gui ([] { return program_editor ()->current_mouse_mode () == Editing::MouseContent; }); }));
		Point const note = u.gui ([] { return on_the_note (); });
		ASSERT_GE (note.x, 0) << "the note is not drawn";
		u.click_point (note);
		ASSERT_TRUE (u.wait_until ("the note selected", [&] { return u.gui ([] { return selected_notes (); }) == 1; }));

		struct Press {
			const char* key;
			int pitch, velocity; /* from the drawn note's */
		};
		const Press presses[] = {
			{ "Up", 1, 0 },          { "Up", 2, 0 },         { "<Control>Up", 14, 0 },  { "Down", 13, 0 },
			{ "<Control>Down", 1, 0 }, { "<Alt>Up", 1, 10 }, { "<Alt>Up", 1, 20 },      { "<Alt>Down", 1, 10 },
		};
		for (Press const& p : presses) {
			SCOPED_TRACE (p.key);
			ASSERT_TRUE (u.key (p.key));
			std::pair<int, int> const want { drawn.first + p.pitch, drawn.second + p.velocity };
			ASSERT_TRUE (u.wait_until ("the note moved by the key", [&] { return u.gui ([] { return only_note (); }) == want; }, 5000))
			        << "now " << u.gui ([] { return only_note (); }).first << " at velocity " << u.gui ([] { return only_note (); }).second;
		}

		ASSERT_TRUE (save_with_the_keys (u));
		std::string const file = u.gui ([] {
			std::shared_ptr<VELMOR::MidiRegion> r = midi_region_on ("Keys");
			std::shared_ptr<VELMOR::FileSource> fs = r ? std::dynamic_pointer_cast<VELMOR::FileSource> (r->midi_source (0)) : nullptr;
			return fs ? fs->path () : std::string ();
		});
		test_support::write_file (told, std::to_string (drawn.first) + " " + std::to_string (drawn.second) + "\n" + file);
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));

	int pitch = -1, velocity = -1;
	std::string file;
	std::istringstream in (test_support::read_file (told));
	in >> pitch >> velocity;
	in.ignore (1);
	std::getline (in, file);
	ASSERT_GE (pitch, 0) << "the steps did not get to the saved note";
	std::vector<std::pair<int, int>> const saved = note_on_velocities (file);
	ASSERT_EQ (1u, saved.size ()) << file;
	EXPECT_EQ (pitch + 1, saved[0].first) << "the saved note's pitch";
	EXPECT_EQ (velocity + 10, saved[0].second) << "the saved note's velocity";
}

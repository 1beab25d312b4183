/* A session whose MIDI region plays a file outside the session's folders
 * (as a session someone sent may name one of the user's files by its path):
 * a note drawn into the region and Ctrl+S leave that file as it was to the
 * byte; the region's notes are in a copy in the session's own MIDI folder,
 * and the session opened again plays them from there. */

#include <glib/gstdio.h>

#include "../../common/test_support.h"
#include "common_steps.h"
#include "editor_steps.h"
#include "journey.h"
#include "midi_steps.h"
#include "sound_file.h"

#include "zelt/xml.h"

#include "velmor/media/file_source.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"

#include "editing/editor/editor.h"

using namespace journey;

namespace {

std::string
file_of (std::shared_ptr<VELMOR::MidiRegion> const& r)
{
	std::shared_ptr<VELMOR::FileSource> fs = r ? std::dynamic_pointer_cast<VELMOR::FileSource> (r->midi_source (0)) : nullptr;
	return fs ? fs->path () : std::string ();
}

size_t
notes_of (std::shared_ptr<VELMOR::MidiRegion> const& r)
{
	std::shared_ptr<VELMOR::MidiModel> m = r ? r->model () : nullptr;
	return m ? m->notes ().size () : 0;
}

/* the draw tool in hand, over the row of `track`; where the row starts */
::testing::AssertionResult
draw_tool_over (User& u, std::string const& track, Point& from)
{
	from = u.gui ([&] { return on_editor_row (track, program_editor ()->leftmost_sample ()); });
	if (from.x < 0) {
		return ::testing::AssertionFailure () << "the row of \"" << track << "\" is not on the screen";
	}
	u.move_pointer (Point { from.x + 5, from.y });
	::testing::AssertionResult r = u.key ("d");
	return r ? u.wait_until ("the draw tool", [&] { return u.gui ([] { return program_editor ()->current_mouse_mode () == Editing::MouseDraw; }); }) : r;
}

} // namespace

TEST (Journeys, NotesDrawnIntoARegionOfAMidiFileOutsideTheSessionLeaveThatFileAlone)
{
	JourneyHome home ("outsidemidi");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	const std::string folder = home.home () + "/sketch";
	const std::string state = folder + "/sketch.praxel";
	const std::string told = home.path ("the-file");

	Steps const making = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "sketch"));
		Point from;
		ASSERT_TRUE (draw_a_midi_region (u, "Keys", from));
		u.click_point (Point { from.x + 100, from.y });
		ASSERT_TRUE (u.wait_until ("a note", [&] { return u.gui ([] { return notes_of (midi_region_on ("Keys")); }) == 1; }, 5000));
		ASSERT_TRUE (save_with_the_keys (u));
		test_support::write_file (told, u.gui ([] { return file_of (midi_region_on ("Keys")); }));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "sketch" }, making));
	const std::string inside = test_support::read_file (told);
	ASSERT_FALSE (inside.empty ());
	const std::string bytes = test_support::read_file (inside);
	ASSERT_EQ (note_ons (inside).size (), 1u);

	/* the user's file outside; the session names it by its path */
	const std::string outside = home.home () + "/my-midi/riff.mid";
	ASSERT_EQ (g_mkdir_with_parents ((home.home () + "/my-midi").c_str (), 0755), 0);
	test_support::write_file (outside, bytes);
	ASSERT_EQ (g_unlink (inside.c_str ()), 0);
	{
		XMLTree t;
		ASSERT_TRUE (t.read (state));
		std::function<void (XMLNode*)> rename = [&] (XMLNode* n) {
			std::string type;
			if (n->name () == "Source" && n->get_property ("type", type) && type == "midi") {
				n->set_property ("name", outside);
			}
			for (XMLNode* k : n->children ()) {
				rename (k);
			}
		};
		rename (t.root ());
		ASSERT_TRUE (t.write ());
	}

	Steps const editing = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "sketch"));
		ASSERT_EQ (u.gui ([] { return file_of (midi_region_on ("Keys")); }), outside);
		ASSERT_EQ (u.gui ([] { return notes_of (midi_region_on ("Keys")); }), 1u);
		Point from;
		ASSERT_TRUE (draw_tool_over (u, "Keys", from));
		u.click_point (Point { from.x + 250, from.y });
		ASSERT_TRUE (u.wait_until ("a second note", [&] { return u.gui ([] { return notes_of (midi_region_on ("Keys")); }) == 2; }, 5000));
		ASSERT_TRUE (save_with_the_keys (u));
		test_support::write_file (told, u.gui ([] { return file_of (midi_region_on ("Keys")); }));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { folder }, editing));
	EXPECT_TRUE (test_support::read_file (outside) == bytes) << "the file outside the session was written";
	const std::string copy = test_support::read_file (told);
	EXPECT_EQ (copy.rfind (folder + "/", 0), 0u) << "the edited notes are not in the session: " << copy;
	EXPECT_EQ (note_ons (copy).size (), 2u);

	Steps const reopening = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "sketch"));
		EXPECT_EQ (u.gui ([] { return file_of (midi_region_on ("Keys")); }), copy);
		EXPECT_EQ (u.gui ([] { return notes_of (midi_region_on ("Keys")); }), 2u);
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { folder }, reopening));
	EXPECT_TRUE (test_support::read_file (outside) == bytes);
}

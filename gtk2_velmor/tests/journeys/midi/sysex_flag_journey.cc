/* A system-exclusive message in an imported MIDI file, as a user clears it
 * out: its flag shows on the region; the delete gesture on the flag
 * (Shift and the right button) takes the message and its flag away as one
 * step "delete sysex", and after Ctrl+S the region's MIDI file holds its
 * notes but no longer the message. */

#include <glib/gstdio.h>

#include <cstdio>
#include <string>

#include "canvas/flag.h"

#include "velmor/media/file_source.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/session/session.h"

#include "editing/editor/editor.h"
#include "editing/midi/midi_region_view.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/notes/sys_ex.h"
#include "editing/rows/stream_view.h"

#include "../../common/test_support.h"
#include "common_steps.h"
#include "editor_steps.h"
#include "journey.h"
#include "midi_steps.h"

using namespace journey;

namespace {

/* The message's bytes after its F0, as a file holds them */
const std::string message ("\x7e\x7f\x09\x01\xf7", 5);

/* A MIDI file of one track: a note of a beat at the start, the message
 * half a beat on. */
bool
write_notes_and_sysex (std::string const& path)
{
	std::string track;
	track += std::string ("\x00\x90\x3c\x64", 4);
	track += std::string ("\x81\x70\xf0\x05", 4) + message;
	track += std::string ("\x81\x70\x80\x3c\x40", 5);
	return write_midi_track (path, track);
}

/* GUI thread: the view of the first MIDI row's one region */
MidiRegionView*
the_view ()
{
	MidiTimeAxisView* row = first_midi_row ();
	if (!row || !row->view () || row->view ()->region_views ().size () != 1) {
		return nullptr;
	}
	return dynamic_cast<MidiRegionView*> (row->view ()->region_views ().front ());
}

/* GUI thread: where the first flag of a message is on the screen (empty
 * while there is none) */
Area
flag_area ()
{
	MidiRegionView* v = the_view ();
	if (!v || v->sys_exes ().empty ()) {
		return Area {};
	}
	VelmorCanvas::Flag* f = v->sys_exes ().begin ()->second->flag ();
	if (!f->visible ()) {
		return Area {};
	}
	VelmorCanvas::Rect const r = f->item_to_window (VelmorCanvas::Rect (0, 0, f->width (), 12));
	return on_screen (editor_canvas (), Area { (int) r.x0, (int) r.y0, (int) r.width (), (int) r.height () });
}

size_t
messages ()
{
	MidiRegionView* v = the_view ();
	std::shared_ptr<VELMOR::MidiModel> m = v ? v->midi_region ()->model () : nullptr;
	return m ? m->sysexes ().size () : 0;
}

size_t
notes ()
{
	MidiRegionView* v = the_view ();
	std::shared_ptr<VELMOR::MidiModel> m = v ? v->midi_region ()->model () : nullptr;
	return m ? m->notes ().size () : 0;
}

std::string
file_of_the_region ()
{
	MidiRegionView* v = the_view ();
	std::shared_ptr<VELMOR::FileSource> fs = v ? std::dynamic_pointer_cast<VELMOR::FileSource> (v->midi_region ()->midi_source (0)) : nullptr;
	return fs ? fs->path () : std::string ();
}

} // namespace

TEST (Journeys, ASysExMessageIsDeletedFromItsFlag)
{
	JourneyHome home ("sysex-flag");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (write_notes_and_sysex (home.media () + "/sysex.mid"));
	/* the steps run in the program's process: what they read is told through files */
	std::string const told_undo = home.path ("undo");
	std::string const told_file = home.path ("file");

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "sx"));
		ASSERT_TRUE (import_files (u, "media", { "sysex.mid" }));
		ASSERT_TRUE (the_splash_gone (u));
		ASSERT_TRUE (u.wait_until ("the message's flag on the region", [&] { return !u.gui ([] { return flag_area (); }).empty (); }));
		ASSERT_EQ (1u, u.gui ([] { return messages (); }));
		Area const flag = u.gui ([] { return flag_area (); });
		EXPECT_GT (u.drawn_fraction (flag), 0.05) << "the flag is drawn";

		/* the delete gesture on it */
		u.click_point (flag.at (0.3, 0.5), 3, 1, "<Shift>");
		ASSERT_TRUE (u.wait_until ("the message gone", [&] { return u.gui ([] { return messages (); }) == 0; }));
		EXPECT_TRUE (u.wait_until ("its flag gone", [&] { return u.gui ([] { return flag_area (); }).empty (); }));
		EXPECT_EQ (1u, u.gui ([] { return notes (); })) << "the note stays";
		test_support::write_file (told_undo, u.gui ([] { return program_session ()->next_undo (); }));
		ASSERT_TRUE (save_with_the_keys (u));
		test_support::write_file (told_file, u.gui ([] { return file_of_the_region (); }));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "sx" }, steps));
	EXPECT_EQ ("delete sysex", test_support::read_file (told_undo));
	std::string const file = test_support::read_file (told_file);
	ASSERT_FALSE (file.empty ());
	std::string const saved = test_support::read_file (file);
	ASSERT_FALSE (saved.empty ()) << file;
	EXPECT_EQ (std::string::npos, saved.find (message)) << "the saved file still holds the message";
	EXPECT_NE (std::string::npos, saved.find (std::string ("\x90\x3c", 2))) << "the note is still in the file";
}

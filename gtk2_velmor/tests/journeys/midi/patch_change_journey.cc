/* A patch change moved as a user moves it: a MIDI track from the add-track
 * dialog, a region drawn on its row with the draw tool, the region's context
 * menu "Insert Patch Change..." and the dialog's "Add" put a patch change
 * where the menu was opened; in the content mode ("e") its flag dragged
 * later with the pointer. Ctrl+S: the saved MIDI file holds the program
 * change later by the dragged distance. The move is one undo step: Ctrl+Z
 * puts it back where it was (saved again), the Editor menu's redo moves it
 * once more. */

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "noktal/smf.h"

#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "canvas/flag.h"

#include "editing/editor/editor.h"
#include "editing/midi/midi_region_view.h"
#include "editing/midi/midi_stream_view.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/notes/patch_change.h"

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "journey.h"
#include "midi_steps.h"

using namespace journey;

namespace {

/* GUI thread: the name of the first MIDI track */
std::string
midi_track_name ()
{
	MidiTimeAxisView* row = first_midi_row ();
	return row && row->route () ? row->route ()->name () : std::string ();
}

/* GUI thread: the region's view on the first MIDI row */
MidiRegionView*
region_view (std::shared_ptr<VELMOR::MidiRegion> const& r)
{
	MidiTimeAxisView* row = first_midi_row ();
	return r && row && row->midi_view () ? dynamic_cast<MidiRegionView*> (row->midi_view ()->find_view (r)) : nullptr;
}

/* GUI thread: the patch changes of the region's model */
size_t
patch_changes_in (std::shared_ptr<VELMOR::MidiRegion> const& r)
{
	return r && r->model () ? r->model ()->patch_changes ().size () : 0;
}

/* GUI thread: the time of the region's only patch change, in source ticks
 * (-1 without one) */
long long
patch_ticks (std::shared_ptr<VELMOR::MidiRegion> const& r)
{
	if (patch_changes_in (r) != 1) {
		return -1;
	}
	return (long long) (*r->model ()->patch_changes ().begin ())->time ().to_ticks ();
}

/* GUI thread: a point on the label of the shown flag of the region's only
 * patch change, a few pixels into it, where it hangs at the foot of its
 * pole ({ -1, -1 } while none is drawn) */
Point
on_the_flag (std::shared_ptr<VELMOR::MidiRegion> const& r)
{
	MidiRegionView* v = region_view (r);
	Editor* e = program_editor ();
	if (!v || !e || patch_changes_in (r) != 1) {
		return Point { -1, -1 };
	}
	std::shared_ptr<PatchChange> pc = v->find_canvas_patch_change (*r->model ()->patch_changes ().begin ());
	if (!pc || !pc->flag () || !pc->flag ()->visible ()) {
		return Point { -1, -1 };
	}
	VelmorCanvas::Duple const at = pc->flag ()->item_to_window (VelmorCanvas::Duple (4, pc->flag ()->flag_height () - 6));
	Area const a = on_screen (GTK_WIDGET (e->get_canvas ()->gobj ()), Area { (int) at.x, (int) at.y, 1, 1 });
	return a.empty () ? Point { -1, -1 } : Point { a.x, a.y };
}

/* The first program change of the newest MIDI file of the session, in the
 * file's ticks scaled to the editor's (-1 without one); `found` tells why. */
long long
saved_program_change_ticks (std::string const& session_dir, std::string& found)
{
	std::vector<std::string> const files = files_in (session_dir + "/interchange/song/midifiles", ".mid");
	if (files.empty ()) {
		found = "no MIDI file saved";
		return -1;
	}
	std::string newest;
	long long newest_time = -1;
	for (std::string const& f : files) {
		struct stat st;
		if (stat (f.c_str (), &st) == 0 && (long long) st.st_mtime * 1000000000LL + st.st_mtim.tv_nsec > newest_time) {
			newest_time = (long long) st.st_mtime * 1000000000LL + st.st_mtim.tv_nsec;
			newest = f;
		}
	}
	Noktal::SMF smf;
	if (smf.open (newest) != 0) {
		found = newest + ": " + smf.last_error ();
		return -1;
	}
	for (int t = 1; t <= smf.num_tracks (); ++t) {
		if (smf.seek_to_track (t) != 0) {
			continue;
		}
		unsigned long long when = 0;
		uint32_t delta = 0;
		uint32_t size = 0;
		const uint8_t* buf = nullptr;
		Noktal::event_id_t id = -1;
		while (smf.read_event (delta, buf, size, id)) {
			when += delta;
			if (size >= 2 && (buf[0] & 0xf0) == 0xc0) {
				found = newest;
				return (long long) (when * (unsigned long long) Temporal::Beats::PPQN / smf.ppqn ());
			}
		}
	}
	found = newest + " holds no program change";
	return -1;
}

} // namespace

TEST (Journeys, DragAPatchChangeAlongItsRegion)
{
	JourneyHome home ("patchdrag");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	std::string const session_dir = home.home () + "/song";
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (add_midi_track (u));
		std::string const name = u.gui ([] { return midi_track_name (); });
		ASSERT_FALSE (name.empty ());

		/* a region drawn with the draw tool, from the left of the view */
		Point const from = u.gui ([&] { return on_editor_row (name, program_editor ()->leftmost_sample ()); });
		ASSERT_GE (from.x, 0) << "the MIDI track's row is not on the screen";
		u.move_pointer (Point { from.x + 5, from.y });
		ASSERT_TRUE (u.key ("d"));
		ASSERT_TRUE (u.wait_until ("the draw tool", [&] { return u.gui ([] { return program_editor ()->current_mouse_mode () == Editing::MouseDraw; }); }));
		u.drag_points (Point { from.x + 2, from.y }, Point { from.x + 500, from.y });
		ASSERT_TRUE (u.wait_until ("a MIDI region drawn", [&] { return u.gui ([&] { return (bool) midi_region_on (name); }); }, 5000));
		/* (looked up each time: the steps keep no reference to the program's objects) */
		auto patch_at = [&] { return u.gui ([&] { return patch_ticks (midi_region_on (name)); }); };
		std::string const region_name = u.gui ([&] { return midi_region_on (name)->name (); });

		/* the region's context menu, opened a hundred pixels in: a patch change there */
		ASSERT_TRUE (u.key ("g"));
		ASSERT_TRUE (u.wait_until ("the grab tool", [&] { return u.gui ([] { return program_editor ()->current_mouse_mode () == Editing::MouseObject; }); }));
		u.click_point (Point { from.x + 100, from.y }, 3);
		ASSERT_TRUE (u.wait_for (Look::text (region_name)));
		ASSERT_TRUE (u.popup_entry ({ region_name, "Insert Patch Change..." }));
		std::string const dialog = "Patch Change";
		ASSERT_TRUE (u.wait_for_window (dialog));
		ASSERT_TRUE (u.click (Look::text ("Add").in (dialog).kind (GTK_TYPE_BUTTON)));
		ASSERT_TRUE (u.wait_for_window_gone (dialog));
		ASSERT_TRUE (u.wait_until ("a patch change in the region", [&] { return u.gui ([&] { return patch_changes_in (midi_region_on (name)); }) == 1; }, 5000));

		ASSERT_TRUE (save_with_the_keys (u));
		std::string file;
		long long const added_at = saved_program_change_ticks (session_dir, file);
		ASSERT_GE (added_at, 0) << file;
		EXPECT_EQ (added_at, patch_at ()) << "the saved program change is not where the patch change is";
		/* where the menu was opened (the pointer's pixel, or the grid line it snaps to) */
		long long const spp = u.gui ([] { return (long long) program_editor ()->get_current_zoom (); });
		long long const ticks_per_pixel = u.gui ([&] {
			return (long long) Temporal::timepos_t ((Temporal::samplepos_t) spp * 100).beats ().to_ticks () / 100;
		});
		ASSERT_GT (ticks_per_pixel, 0);

		/* the content mode: the flag dragged 150 pixels later */
		ASSERT_TRUE (u.key ("e"));
		ASSERT_TRUE (u.wait_until ("the content tool", [&] { return u.gui ([] { return program_editor ()->current_mouse_mode () == Editing::MouseContent; }); }));
		Point flag {};
		ASSERT_TRUE (u.wait_until ("the patch change's flag on the screen", [&] { return (flag = u.gui ([&] { return on_the_flag (midi_region_on (name)); })).x >= 0; }));
		const int dragged = 150;
		const size_t depth = u.gui ([] { return (size_t) program_session ()->undo_depth (); });
		u.drag_points (flag, Point { flag.x + dragged, flag.y });
		ASSERT_TRUE (u.wait_until ("the patch change moved", [&] { return patch_at () > added_at; }, 5000));
		EXPECT_EQ (depth + 1, u.gui ([] { return (size_t) program_session ()->undo_depth (); })) << "the move is not one undo step";
		EXPECT_EQ ("move patch change", u.gui ([] { return program_session ()->next_undo (); }));
		ASSERT_TRUE (u.wait_until ("the flag drawn where it was let go", [&] { return std::abs (u.gui ([&] { return on_the_flag (midi_region_on (name)); }).x - (flag.x + dragged)) <= 2; }));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/patch-change-dragged.png");

		ASSERT_TRUE (save_with_the_keys (u));
		long long const moved_to = saved_program_change_ticks (session_dir, file);
		ASSERT_GE (moved_to, 0) << file;
		/* later by the dragged distance, give or take the pointer's rounding or a grid step */
		const long long grid = u.gui ([] { return program_editor ()->snap_mode () == Editing::SnapOff ? 0LL : (long long) Temporal::Beats::PPQN; });
		EXPECT_NEAR ((double) (dragged * ticks_per_pixel), (double) (moved_to - added_at), (double) std::max (3 * ticks_per_pixel, grid))
		        << "ticks per pixel " << ticks_per_pixel << ", saved in " << file;

		/* one undo step: Ctrl+Z puts it back, the menu's redo moves it again */
		ASSERT_TRUE (u.key ("<Control>z"));
		ASSERT_TRUE (u.wait_until ("the patch change back", [&] { return patch_at () == added_at; }, 5000));
		ASSERT_TRUE (save_with_the_keys (u));
		EXPECT_EQ (added_at, saved_program_change_ticks (session_dir, file)) << file;
		ASSERT_TRUE (u.menu ({ "Editor", "Redo (move patch change)" }));
		ASSERT_TRUE (u.wait_until ("the patch change moved again", [&] { return patch_at () == moved_to; }, 5000));
		ASSERT_TRUE (save_with_the_keys (u));
		EXPECT_EQ (moved_to, saved_program_change_ticks (session_dir, file)) << file;
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}

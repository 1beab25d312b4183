/* The import window as a new user meets it: it opens with the keys in the
 * list of files (arrow keys and Return move and take a row, not the page
 * tabs), and a folder's path typed key by key after Ctrl+L is taken as it is
 * typed, though the chooser first shows its "Recently Used" files (a new
 * user's machine has no folder to start from); the typed folder opens on
 * Return and its file, typed the same way, imports itself. */

#include <glib/gstdio.h>
#include <gtkmm/dialog.h>
#include <gtkmm/treeview.h>

#include "journey.h"

#include "import/sound_file_omega.h"

using namespace journey;

namespace {

/* GUI thread: the kind of widget that has the import window's keys */
std::string
focus_kind ()
{
	SoundFileOmega* w = import_window ();
	Gtk::Widget* f = w ? w->get_focus () : nullptr;
	return f ? std::string (G_OBJECT_TYPE_NAME (f->gobj ())) : std::string ("nothing");
}

::testing::AssertionResult
keys_in_the_file_list (User& u)
{
	return u.wait_until ("the file list has the keys", [&] {
		return u.gui ([] {
			SoundFileOmega* w = import_window ();
			return w && w->file_list_view () && w->get_focus () == w->file_list_view ();
		});
	});
}

} // namespace

TEST (Journeys, ImportWindowStartsInTheFileListAndAPathTypedFromRecentlyUsedIsKept)
{
	JourneyHome home ("import-location");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const takes = write_two_takes (home, "vox.wav");
	ASSERT_FALSE (takes.empty ());
	/* a folder of one file, which the entry offers as soon as the folder is typed */
	std::string const guide = home.media () + "/guide";
	ASSERT_EQ (0, g_mkdir_with_parents (guide.c_str (), 0755));
	ASSERT_TRUE (write_stereo_tone (guide + "/click.wav", 1.0, 880, 0.5, 0.5));
	std::string const dialog = "Add Existing Media";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "located"));
		ASSERT_TRUE (u.menu ({ "Editor", "Import Audio/MIDI files..." }));
		ASSERT_TRUE (u.wait_for_window (dialog));

		/* the keys start in the chooser's list of files */
		EXPECT_TRUE (keys_in_the_file_list (u)) << u.gui ([] { return focus_kind (); }) << " has them";

		/* a new user's chooser shows its recently used files: no folder */
		ASSERT_TRUE (u.gui ([] { return import_window ()->chooser.get_current_folder ().empty (); }));

		/* the location asked for and the home folder's "media/guide/"
		 * typed a key at a time, from "~" (a path from "/" lists the whole
		 * of a busy /tmp for completions on the way) */
		ASSERT_TRUE (u.key ("<Control>l", dialog));
		ASSERT_TRUE (u.type ("~/media/guide/", dialog));
		/* the entry offers the folder's one file after what was typed */
		ASSERT_TRUE (u.wait_until ("the entry offering the folder's file", [&] {
			return u.gui ([] { return import_location_typed (); }) == "~/media/guide/click.wav";
		})) << "the entry holds \"" << u.gui ([] { return import_location_typed (); }) << "\"";
		/* Return opens the folder typed and imports nothing */
		ASSERT_TRUE (u.key ("Return", dialog));
		ASSERT_TRUE (u.wait_until ("the chooser in the folder typed", [&] {
			return u.gui ([&] { return import_window ()->chooser.get_current_folder () == guide; });
		})) << u.gui ([] { return import_window ()->chooser.get_current_folder (); });
		EXPECT_TRUE (u.gui ([] { return tracks_with_playlists ().empty () && !import_window ()->importing (); }))
		        << "the file the entry offered was imported";

		/* then "media/takes/" the same way */
		ASSERT_TRUE (open_a_typed_folder (u, "~/media/takes/", takes));

		/* the file, typed key by key, imports itself */
		ASSERT_TRUE (import_a_typed_file (u, "vox.wav", 2, 1));
		ASSERT_TRUE (u.key ("Escape", dialog));
		ASSERT_TRUE (u.wait_for_window_gone (dialog));

		/* opened again, with Ctrl+I, the keys are in the list again */
		ASSERT_TRUE (u.key ("<Control>i"));
		ASSERT_TRUE (u.wait_for_window (dialog));
		EXPECT_TRUE (keys_in_the_file_list (u)) << u.gui ([] { return focus_kind (); }) << " has them";
		ASSERT_TRUE (u.key ("Escape", dialog));
		ASSERT_TRUE (u.wait_for_window_gone (dialog));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "located" }, steps));

	/* the saved session holds the typed file's region, 1.5 s, and no other */
	std::string const state_file = home.home () + "/located/located.praxel";
	EXPECT_TRUE (saved_only_regions_of (state_file, 72000, "vox", "a_room"));
}
